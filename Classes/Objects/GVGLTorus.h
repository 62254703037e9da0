// The torus (cast kind 13): a torus or torus segment around the z axis
// from a start angle (channel 61) over a sweep (62), with a tube whose
// diameter is a percentage of the half size (63), drawn as one surface.
#pragma once

#include "Classes/Objects/GVGLPrimitive.h"

class GVGLTorus : public GVGLPrimitive {
public:
    enum Face { kExternal = 0 };
    static constexpr int kStartChannel = 61;
    static constexpr int kSweepChannel = 62;
    static constexpr int kThicknessChannel = 63;

    static int GetCastKind() { return kCastKindTorus; }
    static void GetCastParameterFlags(GVParameterFlags& flags);
    static void RegisterCastClass();

    QString KindClassName() const override { return QStringLiteral("GVGLTorus"); }
    QStringList FaceNames() const override;
    void BuildFace(int face, GeometrySink& sink) override;

    bool CanMapFace(int face) const override { return face == kExternal; }
    bool AcceptsValuesOnPos(int code) const override
    {
        return (code >= 0 && code <= 16) || (code >= kStartChannel && code <= kThicknessChannel) || code == 1306;
    }
    void SetDefaultFillMode() override;

    // Wraps the angles, then builds the surface.
    void CreateLists() override;
    void CreateExternList();
    void DrawFaces() override;
    void DrawSelectedFaces(const std::vector<int>& faces) override;

    // Tube segments for a slice count: 6 below 12 slices, else half.
    static int TubeSegments(int slices) { return slices < 12 ? 6 : slices / 2; }

private:
    float gTorusStartAngle = 0.0f;
    float gTorusSweepAngle = 0.0f;
    float gTorusInternalRadius = 0.0f;
};
