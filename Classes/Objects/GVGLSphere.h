// The sphere (cast kind 2): a band of longitudes from a horizontal start
// angle over a sweep (channels 46, 47), cut to a band of latitudes from a
// vertical start angle over a sweep (48, 49), optionally hollow with an
// inner sphere (50, percent of the outer radius). The outer and inner
// surfaces are drawn from vertex buffers (the inner one reuses the outer
// vertices, scaled); the four cut faces are display lists. Spheres of the
// same shape share the surface's arrays and buffers.
#pragma once

#include "Classes/Objects/GVGLPrimitive.h"
#include "Classes/Objects/KeyedCast.h"

#include <memory>

class GVGLSphere : public KeyedCast<GVGLSphere, GVGLPrimitive> {
public:
    enum Face { kExternal = 0, kInternal = 1, kLeft = 2, kRight = 3, kTop = 4, kBottom = 5 };
    static constexpr int kStartHChannel = 46;
    static constexpr int kSweepHChannel = 47;
    static constexpr int kStartVChannel = 48;
    static constexpr int kSweepVChannel = 49;
    static constexpr int kInnerRadiusChannel = 50;

    static int GetCastKind() { return kCastKindSphere; }
    static void GetCastParameterFlags(GVParameterFlags& flags);
    static void RegisterCastClass();

    ~GVGLSphere() override;

    QString KindClassName() const override { return QStringLiteral("GVGLSphere"); }
    QStringList FaceNames() const override;
    // Faces 2-5 as compiled; faces 0 and 1 replay the surface arrays (the
    // outer normals and coordinates, or the back ones scaled by the inner
    // radius).
    void BuildFace(int face, GeometrySink& sink) override;

    bool CanMapFace(int face) const override { return face >= 0 && face <= 5; }
    bool AcceptsValuesOnPos(int code) const override
    {
        return (code >= 0 && code <= 16) || (code >= kStartHChannel && code <= kInnerRadiusChannel) || code == 1306;
    }
    void SetDefaultFillMode() override;
    // No keys of its own: the limits of its channels.
    static const CastKeyTable<GVGLSphere>& KeyTable();

    void CreateLists() override;
    // The surface's arrays and buffers.
    void CreateSphereList();
    void CreateLeftList();
    void CreateRightList();
    void CreateTopList();
    void CreateBottomList();
    void DrawFaces() override;
    void DrawFace(int face) override;
    void DrawSelectedFaces(const std::vector<int>& faces) override;
    void ReleaseVBOBuffers();

    // The outer surface as emitted into the buffers: n m separate quads.
    void BuildSurface(GeometrySink& sink) const;
    struct SurfaceArrays {
        std::vector<float> vertices;   // 3 floats a vertex
        std::vector<float> normals;    // 3 floats a vertex
        std::vector<float> texCoords;  // 2 floats a vertex
        std::vector<float> normalsBack;
        std::vector<float> texCoordsBack;
    };
    const SurfaceArrays& Surface() const;
    // The arrays and buffers of one shape, shared by the spheres of that
    // shape and given back with the last of them (GVGLSphere.cpp).
    struct SharedSurface;
    // The vertex buffer of the outer surface, 0 when none was made.
    unsigned SurfaceVertexBuffer() const;
    unsigned mTotVertex() const
    {
        EnsureGeometry();
        return m_mTotVertex;
    }
    unsigned mTotIndex() const
    {
        EnsureGeometry();
        return m_mTotIndex;
    }
    bool HasBuffers() const { return SurfaceVertexBuffer() != 0; }
    // Latitude segments for a slice count: half, rounded up.
    static int LatitudeSegments(int slices) { return (slices + 1) / 2; }
    // The inner radius as a fraction of the outer one (the clamped copy).
    float InnerRadius() const { return mCakeInternalRadius / 100.0f; }

protected:
    // The surfaces draw from the buffers: their lists stay empty.
    void CompileFaceList(int face) override;

private:
    void BuildMeridianCut(int face, GeometrySink& sink);
    void BuildLatitudeCut(int face, GeometrySink& sink);
    void UploadBuffers();

    float mCakeStartAngleH = 0.0f;
    float mCakeSweepAngleH = 0.0f;
    float mCakeStartAngleV = 0.0f;
    float mCakeSweepAngleV = 0.0f;
    float mCakeInternalRadius = 0.0f;
    unsigned m_mTotIndex = 0;
    unsigned m_mTotVertex = 0;
    std::shared_ptr<SharedSurface> mShared;
};
