// The extruded solid: closed 2D outlines given depth, as a front cap, a
// back cap and the walls between them (faces "Front", "Back",
// "Extrusion"), cast kind 16.
//
// Built from the outline dictionaries of the SVG reader ("gPaths"):
// duplicates dropped, every outline split into subpaths (dictionaries
// with "path" and the colours as colour strings), the subpaths flattened
// into cap outlines and into wall outlines with a direction per vertex
// (hard corners where lines meet or curves turn by more than 45 degrees),
// everything moved and scaled into the box -1..1, the caps tessellated.
// The cap and wall outlines are stored in the cast dictionary
// ("mFaceArray", "mExtrudeArray"), so a loaded object is not flattened or
// scaled again until its slice count changes.
//
// Geometry is made on the CPU (caps: unique vertices and triangle
// indices; walls: two vertices per outline vertex and quad indices) and
// then put into static vertex buffers drawn through one display list per
// face. GVGLPathExtrude.cpp holds the outline pipeline and the
// dictionaries, GVGLPathExtrudeGeometry.cpp the cap and wall geometry,
// the GL side and the copy as a mesh.
#pragma once

#include "Classes/Objects/KeyedCast.h"
#include "Classes/Paths/OutlineWalls.h"
#include "Platform/BezierPath.h"
#include "Platform/Value.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>


class GVGLPathExtrude : public KeyedCast<GVGLPathExtrude> {
public:
    using WallVertex = OutlineWallVertex;
    using CapOutline = std::vector<std::array<float, 2>>;
    using WallOutline = std::vector<WallVertex>;

    static int GetCastKind() { return kCastKindPathExtrude; }
    // Slots 0-16 and 75.
    static void GetCastParameterFlags(GVParameterFlags& flags);
    static void RegisterCastClass();
    // Its own stored keys (the base keys are the object's).
    static const CastKeyTable<GVGLPathExtrude>& KeyTable();

    GVGLPathExtrude();
    ~GVGLPathExtrude() override;

    // Fails without usable "gPaths" (logged) and when nothing can be
    // built of them.
    bool initWithSprite(GVSprite* sprite, platform::Dict& castDict) override;

    bool CanMapFace(int face) const override { return face >= 0 && face < 3; }
    bool AcceptsValuesOnPos(int pos) const override { return (pos >= 0 && pos <= 16) || pos == 1306; }
    bool CanSmoothSurface() const override { return false; }
    // The flattening depends on the slice count: a built object is built
    // again (outlines, scaling, lists).
    void SetSlices(int slices) override;
    void CreateLists() override;
    void DrawFaces() override;
    void DrawFace(int face) override;
    void DrawSelectedFaces(const std::vector<int>& faces) override;

    // ---- outlines
    // Two outline dictionaries are equal when their paths have the same
    // element kinds and end points at a resolution of 0.01 (control points
    // are not compared).
    static bool Path(const platform::Dict& path, const platform::Dict& isEqualToPath);
    // Drops every outline equal to an earlier one, handing its colours to
    // that one where it has none, and gives outlines with a fill but no
    // stroke their fill as stroke. The dictionaries are changed in place
    // and the kept ones returned in order.
    static platform::Array FilterPaths(platform::Array& outlines);
    // The flatness the outlines are flattened with: 12.8 / slices.
    float Flatness() const;

    // ---- the build
    void CreateListWithPaths();
    void EliminateDuplicatedPaths();
    void EliminateUnclosedPaths();
    void MakeFaceArrayWithPaths();
    void MakeExtrudeArrayWithPaths();
    void RescaleAndCenter();
    // The cap and wall geometry from the outlines, then (with GL) their
    // buffers and display lists.
    void CreateFillListWithVertex();
    void CreateExtrudeListWithVertex();

    // Bounds and centre of the cap outlines in outline units; either
    // out-parameter may be null.
    float GetDeltaX(float* min, float* max) const;
    float GetDeltaY(float* min, float* max) const;

    void ReleaseVBOBuffers();

    // The chosen faces as meshes ("vertexes", "faces", "texCoords",
    // "normals", "mDrawPrimitive" in each face dictionary of
    // "mSurfacesArray"); nothing for an empty list.
    std::optional<platform::Dict> CopySurfaces(const std::vector<int>& faces) const;
    void CopySurface(int face, platform::Dict& intoDict) const;

    // ---- what was built
    const platform::Array& gPaths() const { return m_gPaths; }
    const std::vector<CapOutline>& mFaceArray() const { return m_mFaceArray; }
    const std::vector<WallOutline>& mExtrudeArray() const { return m_mExtrudeArray; }
    bool mRescaled() const { return m_mRescaled; }
    float mMinX() const { return m_mMinX; }
    float mMaxX() const { return m_mMaxX; }
    float mMinY() const { return m_mMinY; }
    float mMaxY() const { return m_mMaxY; }
    uint32_t mTotFrontIndex() const { return static_cast<uint32_t>(mFrontIndices.size()); }
    uint32_t mTotFrontVertex() const { return static_cast<uint32_t>(mFrontVertices.size() / 2); }
    uint32_t mTotExtrudeIndex() const { return static_cast<uint32_t>(mExtrudeIndices.size()); }
    uint32_t mTotExtrudeVertex() const { return static_cast<uint32_t>(mExtrudeVertices.size() / 3); }
    // Cap: x, y per unique vertex; front texture coordinates u, v per
    // vertex; one index per tessellated corner (triangles).
    const std::vector<float>& FrontVertices() const { return mFrontVertices; }
    const std::vector<float>& FrontTexCoords() const { return mFrontTexCoords; }
    const std::vector<uint32_t>& FrontIndices() const { return mFrontIndices; }
    // Walls: x, y, z and normals per vertex, u, v per vertex, quads.
    const std::vector<float>& ExtrudeVertices() const { return mExtrudeVertices; }
    const std::vector<float>& ExtrudeNormals() const { return mExtrudeNormals; }
    const std::vector<float>& ExtrudeTexCoords() const { return mExtrudeTexCoords; }
    const std::vector<uint32_t>& ExtrudeIndices() const { return mExtrudeIndices; }

private:
    bool ReadStoredOutlines(const platform::Dict& castDict);
    void SetSizeParametersFromOutlines();
    // Caps and walls into buffers and lists (needs GL).
    void UploadCaps();
    void UploadWalls();

    platform::Array m_gPaths;
    std::vector<CapOutline> m_mFaceArray;
    std::vector<WallOutline> m_mExtrudeArray;
    float m_mMinX = 0.0f;
    float m_mMaxX = 0.0f;
    float m_mMinY = 0.0f;
    float m_mMaxY = 0.0f;
    bool m_mRescaled = false;

    std::vector<float> mFrontVertices;
    std::vector<float> mFrontTexCoords;
    std::vector<uint32_t> mFrontIndices;
    std::vector<float> mExtrudeVertices;
    std::vector<float> mExtrudeNormals;
    std::vector<float> mExtrudeTexCoords;
    std::vector<uint32_t> mExtrudeIndices;

    unsigned m_extrudeIndexBuffer = 0;
    unsigned m_extrudeVertexBuffer = 0;
    unsigned m_extrudeNormalBuffer = 0;
    unsigned m_extrudeTexCoordsBuffer = 0;
    unsigned m_frontIndexBuffer = 0;
    unsigned m_frontVertexBuffer = 0;
    unsigned m_frontNormalBuffer = 0;
    unsigned m_frontTexCoordsBuffer = 0;
    unsigned m_backNormalBuffer = 0;
    unsigned m_backTexCoordsBuffer = 0;
};
