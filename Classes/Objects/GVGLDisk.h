// The disc ("Circle"): a flat disc of `mSlices` segments in the plane
// z = 0 with a front and a back face. It ignores the depth size and draws
// the flat bounding box.
#pragma once

#include "Classes/Objects/GVGLPrimitive.h"

class GVGLDisk : public GVGLPrimitive {
public:
    enum Face { kFront = 0, kBack = 1 };

    static int GetCastKind() { return kCastKindDisk; }
    // Channels 0-16 except 8 (the depth), and 75.
    static void GetCastParameterFlags(GVParameterFlags& flags);
    static void RegisterCastClass();

    QString KindClassName() const override { return QStringLiteral("GVGLDisk"); }
    QStringList FaceNames() const override;
    void BuildFace(int face, GeometrySink& sink) override;

    bool CanMapFace(int face) const override { return face == kFront || face == kBack; }
    bool AcceptsValuesOnPos(int code) const override;
    bool CanSmoothSurface() const override { return false; }

    void CreateLists() override;
    void CreateList(int face);
    void ApplyTransformation() override;
    void DrawBoundingBoxObjectList() override;
    void DrawFaces() override;
    void DrawSelectedFaces(const std::vector<int>& faces) override;
};
