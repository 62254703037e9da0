/*
 * Builds a cylinder's two disc caps and its side, which passes through arrays and vertex buffers
 * on its way to a display list. CreateExternalFace fills the arrays, the totals and the draw mode,
 * then uploads them if a GL context is available; CreateExternalList has to follow it, since the
 * list is recorded from that data. CompileFaceList draws the side from the buffers when they exist
 * and otherwise leaves it to the base class, while BuildFace replays the arrays into a sink.
 */
#include "Classes/Objects/GVGLCylinder.h"

#include "Classes/Objects/GVCastParameterFlags.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLTexture.h"
#include "Classes/Objects/VertexBufferArrays.h"
#include "Platform/GLContext.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

void GVGLCylinder::GetCastParameterFlags(GVParameterFlags& flags)
{
    castparameterflags::SetGeneral(flags);
}

void GVGLCylinder::RegisterCastClass()
{
    GVCastRegistry::registerCastClass<GVGLCylinder>(QStringLiteral("GVGLCylinder"));
}

// The buffer names are members of this class, so they are released here, before the base
// destructor runs.
GVGLCylinder::~GVGLCylinder()
{
    mCanDraw = false;
    ReleaseVBOBuffers();
}

QStringList GVGLCylinder::FaceNames() const
{
    return {QStringLiteral("Front"), QStringLiteral("Back"), QStringLiteral("External")};
}

void GVGLCylinder::SetDefaultFillMode()
{
    SetRepeatFillMode(kExternal);
}

void GVGLCylinder::CreateLists()
{
    if (!mEndMakeObject)
        return;
    CreateFrontList();
    CreateBackList();
    CreateExternalFace();
    CreateExternalList();
}

void GVGLCylinder::CreateFrontList()
{
    CompileFace(kFront);
}

void GVGLCylinder::CreateBackList()
{
    CompileFace(kBack);
}

float GVGLCylinder::SideS(float a, int step) const
{
    const unsigned projection = ValidFace(kExternal) ? FaceRecord(kExternal).projection : 0;
    if (projection == 1)
        return 0.5f + std::sin(a) / 2.0f;
    if (projection == 2)
        return 0.5f + std::cos(a) / 2.0f;
    return static_cast<float>(step) / static_cast<float>(mSlices);
}

void GVGLCylinder::BuildExternalSide(GeometrySink& sink) const
{
    const int n = mSlices;
    const float twoPi = static_cast<float>(2.0 * kPi);
    const float halfPi = static_cast<float>(kPi / 2.0);
    const float sign = mFrontNormalFace();
    // Sampling starts at 90 degrees, the highest point in y, which puts the seam there. The caps
    // use the same formula, so their rims meet the side.
    const auto angle = [&](int i) { return static_cast<float>(i) * twoPi / static_cast<float>(n) + halfPi; };
    // The side's arrays take their coordinates on unit 0 whatever the
    // face maps.
    FaceRunWriter side(sink, mSmoothSurface ? GL_QUAD_STRIP : GL_QUADS, {0}, mSmoothSurface ? 2 : 4);
    if (mSmoothSurface) {
        for (int i = 0; i <= n; ++i) {
            const float a = angle(i);
            const float s = SideS(a, i);
            side.normal(std::cos(a) * sign, std::sin(a) * sign, 0.0f);
            side.vertex(std::cos(a), std::sin(a), 1.0f, s, 1.0f);
            side.vertex(std::cos(a), std::sin(a), -1.0f, s, 0.0f);
        }
    } else {
        for (int i = 0; i < n; ++i) {
            const float a0 = angle(i), a1 = angle(i + 1);
            // A flat segment has one normal, taken at its middle angle, so neighbours cannot share
            // vertices: 4 slices give 16 vertices where a smooth side has 10.
            const float m = a0 + twoPi / (2.0f * static_cast<float>(n));
            const float s0 = SideS(a0, i), s1 = SideS(a1, i + 1);
            side.normal(std::cos(m) * sign, std::sin(m) * sign, 0.0f);
            side.vertex(std::cos(a0), std::sin(a0), 1.0f, s0, 1.0f);
            side.vertex(std::cos(a0), std::sin(a0), -1.0f, s0, 0.0f);
            side.vertex(std::cos(a1), std::sin(a1), -1.0f, s1, 0.0f);
            side.vertex(std::cos(a1), std::sin(a1), 1.0f, s1, 1.0f);
        }
    }
    side.end();
}

void GVGLCylinder::BuildFace(int face, GeometrySink& sink)
{
    const int n = mSlices;
    const float twoPi = static_cast<float>(2.0 * kPi);
    const float halfPi = static_cast<float>(kPi / 2.0);
    switch (face) {
    case kFront:
    case kBack: {
        // The back cap is the front disc turned half round about y, so normal and winding need no
        // case of their own and the image reads the right way from behind. The turn must be undone
        // in reverse order, rotation before translation.
        if (face == kFront) {
            sink.translate(0.0f, 0.0f, 1.0f);
        } else {
            sink.translate(0.0f, 0.0f, -1.0f);
            sink.rotate(180.0f, 0.0f, 1.0f, 0.0f);
        }
        sink.normal(0.0f, 0.0f, mFrontNormalFace());
        {
            FaceRunWriter strip(sink, GL_TRIANGLE_STRIP, CoordUnits(face), 0);
            for (int i = 0; i <= n; ++i) {
                const float a = static_cast<float>(i) * twoPi / static_cast<float>(n) + halfPi;
                const float c = std::cos(a), s = std::sin(a);
                strip.vertex(0.0f, 0.0f, 0.0f, 0.5f, 0.5f);
                strip.vertex(c, s, 0.0f, 0.5f + c / 2.0f, 0.5f + s / 2.0f);
            }
        }
        if (face == kFront) {
            sink.translate(0.0f, 0.0f, -1.0f);
        } else {
            sink.rotate(-180.0f, 0.0f, 1.0f, 0.0f);
            sink.translate(0.0f, 0.0f, 1.0f);
        }
        break;
    }
    case kExternal: {
        // The side as the list draws it from the buffers: the arrays'
        // vertices with their coordinate on every mapped slot.
        const ArrayGeometrySink& a = mExternalArrays;
        const std::vector<int> units = CoordUnits(kExternal);
        // gExtrudeDrawMode and the arrays are set together by CreateExternalFace and must stay
        // matched: strip data drawn as separate quads would leave gaps.
        sink.begin(gExtrudeDrawMode);
        sink.faceVertices(a.normals.data(), a.texCoords.data(), a.positions.data(),
                          static_cast<size_t>(a.vertexCount()), units.data(), units.size());
        sink.end();
        break;
    }
    default:
        break;
    }
}

void GVGLCylinder::CreateExternalFace()
{
    mExternalArrays.clear();
    // The side's vertex count: a pair a step round a smooth side, four a
    // flat segment.
    const size_t n = static_cast<size_t>(std::max(mSlices, 0));
    // For 32 slices this is 66 vertices when smooth and 128 when flat. The clamp above matters
    // because a negative count would turn into a huge size_t.
    mExternalArrays.reserve(mSmoothSurface ? 2 * (n + 1) : 4 * n);
    BuildExternalSide(mExternalArrays);
    gExtrudeDrawMode = mSmoothSurface ? GL_QUAD_STRIP : GL_QUADS;
    mTotExtrudeVertex = static_cast<unsigned>(mExternalArrays.vertexCount());
    // The indexes simply count 0, 1, 2 and so on, one for each vertex, so both totals are equal.
    mTotExtrudeIndex = mTotExtrudeVertex;

    // The arrays and totals above are ready even when there is no context; the upload alone
    // depends on one.
    GVGLTexture::SharedContextScope scope;
    QOpenGLContext* context = scope.isValid() ? QOpenGLContext::currentContext() : nullptr;
    if (!context)
        return;
    QOpenGLFunctions* gl = context->functions();
    vertexbuffers::UploadSequentialIndexes(gl, m_extrudeIndexBuffer, mTotExtrudeIndex);
    vertexbuffers::Upload(gl, m_extrudeVertexBuffer, GL_ARRAY_BUFFER, mExternalArrays.positions);
    vertexbuffers::Upload(gl, m_extrudeNormalBuffer, GL_ARRAY_BUFFER, mExternalArrays.normals);
    vertexbuffers::Upload(gl, m_extrudeTexCoordsBuffer, GL_ARRAY_BUFFER, mExternalArrays.texCoords);
    // With a buffer left bound, later pointer calls would take client addresses as offsets into
    // it.
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void GVGLCylinder::CreateExternalList()
{
    CompileFace(kExternal);
}

void GVGLCylinder::CompileFaceList(int face)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (face != kExternal || !context || m_extrudeVertexBuffer == 0) {
        GVGLPrimitive::CompileFaceList(face);
        return;
    }
    // The list records one indexed draw of the whole side from the
    // buffers, with the coordinates on every mapped slot of the face.
    QOpenGLExtraFunctions* gl = context->extraFunctions();
    const GVFaceRecord& record = FaceRecord(kExternal);
    // The list takes its vertices from every enabled array at compile
    // time: only the side's own may be on.
    const platform::gl::ClientArraysScope arrays;
    glNewList(mSurfacesList + kExternal, GL_COMPILE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    // A pointer call captures the buffer bound at that moment, so the bind has to come first, and
    // nullptr then means offset 0 in that buffer. Bindings and array state are not stored in the
    // list, but the vertices read by the draw are copied into it, so changed buffers need a new
    // compile.
    gl->glBindBuffer(GL_ARRAY_BUFFER, m_extrudeVertexBuffer);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    gl->glBindBuffer(GL_ARRAY_BUFFER, m_extrudeNormalBuffer);
    glNormalPointer(GL_FLOAT, 0, nullptr);
    const std::vector<int> units = vertexbuffers::TexturedUnits(record);
    vertexbuffers::EnableTexCoords(gl, units, m_extrudeTexCoordsBuffer);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_extrudeIndexBuffer);
    // The range end is inclusive, 0 to 65 for 66 vertices. At a count of 0 the unsigned
    // subtraction would wrap round, so the draw is skipped and the list stays empty.
    if (mTotExtrudeIndex > 0)
        gl->glDrawRangeElements(gExtrudeDrawMode, 0, mTotExtrudeIndex - 1, static_cast<GLsizei>(mTotExtrudeIndex),
                                GL_UNSIGNED_INT, nullptr);
    vertexbuffers::DisableTexCoords(units);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glEndList();
}

void GVGLCylinder::ReleaseVBOBuffers()
{
    ReleaseVertexBuffers({&m_extrudeIndexBuffer, &m_extrudeVertexBuffer, &m_extrudeNormalBuffer, &m_extrudeTexCoordsBuffer});
}

void GVGLCylinder::DrawFaces()
{
    SetWinding(mFrontFace());
    for (int face : {kBack, kExternal, kFront}) {
        if (!FaceOn(face))
            continue;
        // The texture is made ready first because calling the list draws at once.
        MakeTextureForFace(face);
        DrawFace(face);
    }
}

void GVGLCylinder::DrawFace(int face)
{
    CallFaceList(face);
}

void GVGLCylinder::DrawSelectedFaces(const std::vector<int>& faces)
{
    SetWinding(mFrontFace());
    for (int face : faces) {
        if (FaceOn(face))
            DrawFace(face);
    }
}
