// The revolved solid: one 2D profile swept around the vertical axis (a
// vase, a ring, or with a vertical step a spiral), one face "External",
// cast kind 17.
//
// The profile ("gPath": "vertexOfPath", an array of {"x", "y"} points,
// and "strokeColorString") is scaled once at creation into profile
// records: x by the largest distance from the axis, y about the profile's
// mean height; each record carries a 2D normal and the fraction of the
// profile's length. The surface is swept from the sprite's start angle
// (slot 65), sweep (66) and vertical step (67) and rebuilt whenever one of
// them, the slice count or the radius changes.
#pragma once

#include "Classes/Objects/KeyedCast.h"
#include "Platform/Value.h"

#include <vector>

class GeometrySink;


class GVGLPathRevolve : public KeyedCast<GVGLPathRevolve> {
public:
    // x, y (scaled), the profile normal nx, ny and v, the fraction of the
    // profile's length from its first point.
    struct ProfilePoint {
        double x = 0, y = 0, nx = 0, ny = 0, v = 0;
    };

    // More corners than this in one surface are not built (a sweep of
    // millions of degrees from a damaged document).
    static constexpr double kMaxSurfaceVertices = 16.0e6;

    static int GetCastKind() { return kCastKindPathRevolve; }
    // Slots 0-16, 65-67 and 75.
    static void GetCastParameterFlags(GVParameterFlags& flags);
    static void RegisterCastClass();
    // Its own stored keys (the base keys are the object's).
    static const CastKeyTable<GVGLPathRevolve>& KeyTable();

    GVGLPathRevolve();
    ~GVGLPathRevolve() override;

    // Fails (logged) without a "gPath" dictionary.
    bool initWithSprite(GVSprite* sprite, platform::Dict& castDict) override;

    bool CanMapFace(int face) const override { return face == 0; }
    bool AcceptsValuesOnPos(int pos) const override
    {
        return (pos >= 0 && pos <= 16) || pos == 65 || pos == 66 || pos == 67 || pos == 1306;
    }
    void Init3DParametersArray() override;
    bool CanSmoothSurface() const override { return false; }
    void SetSlices(int slices) override;
    void SetRadius(float radius) override;
    float GetRadius() const override { return mRadius; }
    void CreateLists() override;
    void DrawFaces() override;
    void DrawSelectedFaces(const std::vector<int>& faces) override;
    void DrawBoundingBoxObjectList() override;

    void CreateListWithPath();
    // Compiles the surface into the face's display list (needs GL).
    void RevolvePath();
    // The surface for the stored angles: one quad strip per profile
    // segment.
    void EmitSurface(GeometrySink& sink) const;
    // Angular steps of the sweep (0 draws nothing).
    int RevolveSteps() const;

    // The solid stands on the axis: no x offset, the out-parameters are
    // left as they are.
    float GetDeltaX(float* min, float* max) const;
    float GetDeltaY(float* min, float* max) const;
    void DrawSubObjectDetectionQuads(int index);
    void DrawStrokeSubObject(int) {}
    void ReleaseVBOBuffers();

    const platform::Dict& gPath() const { return m_gPath; }
    const std::vector<ProfilePoint>& mRevolvePathPoints() const { return m_mRevolvePathPoints; }
    unsigned mTotVertex() const { return static_cast<unsigned>(m_mRevolvePathPoints.size()); }
    float mMinX() const { return m_mMinX; }
    float mMaxX() const { return m_mMaxX; }
    float mMinY() const { return m_mMinY; }
    float mMaxY() const { return m_mMaxY; }
    float mRevolveStartAngle() const { return m_mRevolveStartAngle; }
    float mRevolveAngle() const { return m_mRevolveAngle; }
    float mRevolveVerticalStep() const { return m_mRevolveVerticalStep; }
    // Sets the values the surface is built with (what the drawing takes
    // from slots 65-67).
    void SetRevolveValues(float startAngle, float angle, float verticalStep);

private:
    // Takes slots 65-67 and rebuilds when one of them changed.
    void UpdateFromParameters();

    platform::Dict m_gPath;
    std::vector<ProfilePoint> m_mRevolvePathPoints;
    float m_mMinX = 0.0f;
    float m_mMaxX = 0.0f;
    float m_mMinY = 0.0f;
    float m_mMaxY = 0.0f;
    float m_mRevolveStartAngle = 0.0f;
    float m_mRevolveAngle = 0.0f;
    float m_mRevolveVerticalStep = 0.0f;
};
