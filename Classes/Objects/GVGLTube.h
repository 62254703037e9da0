// The tube (cast kind 6): a hollow cylinder around the z axis with ring
// caps, an outer and an inner side. Its inner radius (channel 57) is an
// absolute length, so the wall keeps its thickness when the tube is
// resized.
#pragma once

#include "Classes/Objects/GVGLPrimitive.h"

class GVGLTube : public GVGLPrimitive {
public:
    enum Face { kFront = 0, kBack = 1, kExternal = 2, kInternal = 3 };
    static constexpr int kInnerRadiusChannel = 57;

    static int GetCastKind() { return kCastKindTube; }
    static void GetCastParameterFlags(GVParameterFlags& flags);
    static void RegisterCastClass();

    QString KindClassName() const override { return QStringLiteral("GVGLTube"); }
    QStringList FaceNames() const override;
    // Lists are built between z = 0 and z = 2; drawing moves them back by
    // one.
    void BuildFace(int face, GeometrySink& sink) override;

    bool CanMapFace(int face) const override { return face >= 0 && face <= 3; }
    bool AcceptsValuesOnPos(int code) const override
    {
        return (code >= 0 && code <= 16) || code == kInnerRadiusChannel || code == 1306;
    }
    void SetDefaultFillMode() override;

    void CreateLists() override;
    void CreateExternList();
    void CreateInternList();
    void CreateFrontList();
    void CreateBackList();
    void DrawFaces() override;
    void DrawSelectedFaces(const std::vector<int>& faces) override;

    // The inner radius in the unit box: channel 57 over the half width, 0
    // when the tube has no width.
    float InnerRadius() const;
    float gOldParameter1() const { return m_gOldParameter1; }
    float gOldSideSizeW2() const { return m_gOldSideSizeW2; }

protected:
    void InitKind(platform::Dict& castDict) override;

private:
    float SideS(int face, float a, int step) const;
    void BuildSide(int face, GeometrySink& sink, float radius);
    void BuildRing(int face, GeometrySink& sink);

    float m_gOldParameter1 = 0.0f;
    float m_gOldSideSizeW2 = 0.0f;
};
