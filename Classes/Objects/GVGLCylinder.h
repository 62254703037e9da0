// The cylinder (cast kind 5): a solid cylinder around the z axis with two
// disc caps and a side whose geometry is prepared in vertex buffers and
// recorded into its display list.
#pragma once

#include "Classes/Objects/GVGLPrimitive.h"

class GVGLCylinder : public GVGLPrimitive {
public:
    enum Face { kFront = 0, kBack = 1, kExternal = 2 };

    static int GetCastKind() { return kCastKindCylinder; }
    static void GetCastParameterFlags(GVParameterFlags& flags);
    static void RegisterCastClass();

    ~GVGLCylinder() override;

    QString KindClassName() const override { return QStringLiteral("GVGLCylinder"); }
    QStringList FaceNames() const override;
    // Faces 0 and 1 as compiled; face 2 replays the side's arrays (its
    // list draws them from the vertex buffers).
    void BuildFace(int face, GeometrySink& sink) override;

    bool CanMapFace(int face) const override { return face >= 0 && face <= 2; }
    bool AcceptsValuesOnPos(int code) const override { return (code >= 0 && code <= 16) || code == 1306; }
    void SetDefaultFillMode() override;

    void CreateLists() override;
    void CreateFrontList();
    void CreateBackList();
    // The side's arrays and buffers.
    void CreateExternalFace();
    void CreateExternalList();
    void DrawFaces() override;
    void DrawFace(int face) override;
    void DrawSelectedFaces(const std::vector<int>& faces) override;
    void ReleaseVBOBuffers();

    // The side as emitted: a quad strip when smooth, quads when flat.
    void BuildExternalSide(GeometrySink& sink) const;
    // The side's arrays as last built.
    const ArrayGeometrySink& ExternalArrays() const
    {
        EnsureGeometry();
        return mExternalArrays;
    }
    unsigned DrawMode() const
    {
        EnsureGeometry();
        return gExtrudeDrawMode;
    }
    unsigned IndexCount() const
    {
        EnsureGeometry();
        return mTotExtrudeIndex;
    }
    unsigned VertexCount() const
    {
        EnsureGeometry();
        return mTotExtrudeVertex;
    }
    // Whether the side's buffers exist (they are made with a GL context).
    bool HasBuffers() const
    {
        EnsureGeometry();
        return m_extrudeVertexBuffer != 0;
    }

protected:
    // Face 2's list draws the side from its buffers.
    void CompileFaceList(int face) override;

private:
    // s of the side at an angle step: by face 2's projection.
    float SideS(float a, int step) const;

    unsigned m_extrudeIndexBuffer = 0;
    unsigned m_extrudeVertexBuffer = 0;
    unsigned m_extrudeNormalBuffer = 0;
    unsigned m_extrudeTexCoordsBuffer = 0;
    unsigned mTotExtrudeIndex = 0;
    unsigned mTotExtrudeVertex = 0;
    unsigned gExtrudeDrawMode = 0x0008; // GL_QUAD_STRIP
    ArrayGeometrySink mExternalArrays;
};
