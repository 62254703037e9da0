// The cone (cast kind 9): a cone or frustum sector around the z axis. The
// base at z = -1 has radius 1, the top at z = 1 a radius given in percent
// (channel 56), so it can be pointed, a frustum, a cylinder sector or
// wider at the top.
#pragma once

#include "Classes/Objects/GVGLPrimitive.h"

class GVGLCone : public GVGLPrimitive {
public:
    enum Face { kTop = 0, kBase = 1, kLeft = 2, kRight = 3, kExternal = 4 };
    static constexpr int kStartChannel = 54;
    static constexpr int kSweepChannel = 55;
    static constexpr int kSmallRadiusChannel = 56;

    static int GetCastKind() { return kCastKindCone; }
    static void GetCastParameterFlags(GVParameterFlags& flags);
    static void RegisterCastClass();

    QString KindClassName() const override { return QStringLiteral("GVGLCone"); }
    QStringList FaceNames() const override;
    void BuildFace(int face, GeometrySink& sink) override;

    bool CanMapFace(int face) const override { return face >= 0 && face <= 4; }
    bool AcceptsValuesOnPos(int code) const override { return (code >= 0 && code <= 16) || code == 1306; }
    void SetDefaultFillMode() override;

    // Wraps the angles, keeps the top radius at least 0, then builds faces
    // 0, 1, 3, 2, 4.
    void CreateLists() override;
    void CreateFrontList();
    void CreateBackList();
    // The cut at the start angle (face 3, "Right").
    void CreateRightList();
    // The cut at the end angle (face 2, "Left").
    void CreateLeftList();
    void CreateExternList();
    void DrawFaces() override;
    void DrawSelectedFaces(const std::vector<int>& faces) override;

    // The top radius in the unit box.
    float TopRadius() const { return Finite(mParameter3) / 100.0f; }

private:
    void BuildCap(int face, GeometrySink& sink);
    void BuildCut(int face, GeometrySink& sink);
    void BuildSide(GeometrySink& sink);

    float mConeStartAngle = 0.0f;
    float mConeSweepAngle = 0.0f;
    float mConeSmallRadius = 0.0f;
};
