// The star (cast kind 20): a star prism with `mSlices` points whose front
// and back rise (or sink) towards the centre by an emboss height, joined
// by a side wall of adjustable depth. Its shape values are percentages:
// inner radius (channel 58), emboss (59) and extrusion (60).
#pragma once

#include "Classes/Objects/GVGLPrimitive.h"

class GVGLStar : public GVGLPrimitive {
public:
    enum Face { kFront = 0, kBack = 1, kExtrusion = 2 };
    static constexpr int kInnerRadiusChannel = 58;
    static constexpr int kEmbossChannel = 59;
    static constexpr int kExtrusionChannel = 60;

    static int GetCastKind() { return kCastKindStar; }
    static void GetCastParameterFlags(GVParameterFlags& flags);
    static void RegisterCastClass();

    QString KindClassName() const override { return QStringLiteral("GVGLStar"); }
    QStringList FaceNames() const override;
    // Lists are built for the wall from z = 0 to z = 2x; drawing moves
    // them back by x.
    void BuildFace(int face, GeometrySink& sink) override;

    bool CanMapFace(int face) const override { return face >= 0 && face <= 3; }
    bool AcceptsValuesOnPos(int code) const override
    {
        return (code >= 0 && code <= 16) || (code >= kInnerRadiusChannel && code <= kExtrusionChannel) || code == 1306;
    }
    bool CanSmoothSurface() const override { return false; }
    // The base's undo snapshot plus "className".
    platform::Dict GetUndoCastDictWithKeys(const QStringList& keys) const override;

    void CreateLists() override;
    void CreateFrontList();
    void CreateBackList();
    void CreateExtrusionList();
    void DrawFaces() override;
    void DrawSelectedFaces(const std::vector<int>& faces) override;

    float mInternalRadius() const { return m_mInternalRadius; }
    float mEmboss() const { return m_mEmboss; }
    float mExtrusion() const { return m_mExtrusion; }

private:
    void BuildTop(int face, GeometrySink& sink);
    void BuildWall(GeometrySink& sink);
    float HalfDepth() const { return Finite(m_mExtrusion) / 100.0f; }

    float m_mInternalRadius = 0.0f;
    float m_mEmboss = 0.0f;
    float m_mExtrusion = 0.0f;
    float mOldInternalRadius = 0.0f;
    float mOldEmboss = 0.0f;
    float mOldExtrusion = 0.0f;
    float mOldSideSizeW2 = 0.0f;
};
