// The pie (cast kind 8, class GVGLCake): a cylinder sector around the z
// axis from a start angle over a sweep, with an optional hollow core whose
// radius (channel 53) is an absolute length.
#pragma once

#include "Classes/Objects/GVGLPrimitive.h"
#include "Classes/Objects/KeyedCast.h"

class GVGLCake : public KeyedCast<GVGLCake, GVGLPrimitive> {
public:
    enum Face { kFront = 0, kBack = 1, kRight = 2, kLeft = 3, kExternal = 4, kInternal = 5 };
    static constexpr int kStartChannel = 51;
    static constexpr int kSweepChannel = 52;
    static constexpr int kInnerRadiusChannel = 53;

    static int GetCastKind() { return kCastKindCake; }
    static void GetCastParameterFlags(GVParameterFlags& flags);
    static void RegisterCastClass();

    QString KindClassName() const override { return QStringLiteral("GVGLCake"); }
    QStringList FaceNames() const override;
    void BuildFace(int face, GeometrySink& sink) override;

    bool CanMapFace(int face) const override { return face >= 0 && face <= 5; }
    bool AcceptsValuesOnPos(int code) const override { return (code >= 0 && code <= 16) || code == 1306; }
    void SetDefaultFillMode() override;
    // No keys of its own: the limits of its channels.
    static const CastKeyTable<GVGLCake>& KeyTable();

    // Wraps the angles, then builds faces 0, 1, 2, 3, 4, 5.
    void CreateLists() override;
    void CreateFrontList();
    void CreateBackList();
    // The cut at the start angle (face 2, "Right").
    void CreateLeftList();
    // The cut at the end angle (face 3, "Left").
    void CreateRightList();
    void CreateExternList();
    // The inner side (face 5).
    void CreateBottomList();
    void DrawFaces() override;
    void DrawSelectedFaces(const std::vector<int>& faces) override;

    // The inner radius in the unit box: channel 53 over the half width, 0
    // when the pie has no width.
    float InnerRadius() const;

private:
    void BuildCap(int face, GeometrySink& sink);
    void BuildCut(int face, GeometrySink& sink);
    void BuildSide(int face, GeometrySink& sink);

    float mCakeStartAngle = 0.0f;
    float mCakeSweepAngle = 0.0f;
    float mCakeInternalRadius = 0.0f;
    float mXSize = 0.0f;
};
