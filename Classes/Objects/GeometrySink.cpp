/*
 * Turns one stream of drawing calls (primitives, normals, texture coordinates, vertices and matrix
 * moves) into GL calls, a flattened stream for another sink, recorded primitives or plain float
 * arrays. Sinks that do not draw through GL directly keep a matrix on the CPU, multiply moves into
 * it and apply it to vertices as they arrive. Normals and texture coordinates are current state,
 * as in GL, so they have to be given before the vertex that is to carry them. The flattening sink
 * also needs finish() after its last primitive, to hand on values still waiting.
 */
#include "Classes/Objects/GeometrySink.h"

#include "Classes/Objects/GVGLObjectRecords.h"

#include "Platform/GLContext.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

GeometrySink::~GeometrySink() = default;

// Plays the run through the single-vertex calls, state before vertex because a vertex takes the
// values current when it is issued. The normals array is indexed by vertex even when normals are
// sent less often: with count 6 and normalEvery 3, the normals at i = 0 and 3 are sent, read from
// floats 0 and 9.
void GeometrySink::faceRun(const FaceRun& run)
{
    // A normalEvery of 0 counts as 1, which keeps the remainder below from dividing by zero.
    const size_t every = std::max<size_t>(run.normalEvery, 1);
    for (size_t i = 0; i < run.count; ++i) {
        if (run.normals && i % every == 0)
            normal(run.normals[3 * i], run.normals[3 * i + 1], run.normals[3 * i + 2]);
        // Every listed unit gets the same coordinate pair; coords is not read when unitCount is 0.
        for (size_t u = 0; u < run.unitCount; ++u)
            texCoord(run.units[u], run.coords[2 * i], run.coords[2 * i + 1]);
        vertex(run.points[3 * i], run.points[3 * i + 1], run.points[3 * i + 2]);
    }
}

// ---- GL ---------------------------------------------------------------------

void GLGeometrySink::begin(unsigned primitive)
{
    glBegin(primitive);
}

void GLGeometrySink::end()
{
    glEnd();
}

void GLGeometrySink::normal(float x, float y, float z)
{
    glNormal3f(x, y, z);
}

void GLGeometrySink::texCoord(int unit, float s, float t)
{
    // The GL_TEXTUREi constants are consecutive, so unit 2 gives GL_TEXTURE2.
    glMultiTexCoord2f(GL_TEXTURE0 + static_cast<GLenum>(unit), s, t);
}

void GLGeometrySink::vertex(float x, float y, float z)
{
    glVertex3f(x, y, z);
}

void GLGeometrySink::frontFace(unsigned winding)
{
    glFrontFace(winding);
}

void GLGeometrySink::translate(float x, float y, float z)
{
    glTranslatef(x, y, z);
}

void GLGeometrySink::rotate(float degrees, float x, float y, float z)
{
    glRotatef(degrees, x, y, z);
}

void GLGeometrySink::scale(float x, float y, float z)
{
    glScalef(x, y, z);
}

// ---- the frame kept on the CPU ------------------------------------------------

namespace {

using Frame = std::array<double, 16>;

// A list that undoes its moves and turns usually comes back to exactly
// this frame (a half turn and its undoing multiply out to exact ones and
// zeros): its vertices then take the identity's short path again, with
// the values the product would give (a zero may keep its sign).
const Frame kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Answers a b for column-major frames (row r, column c at 4c + r). Callers pass the current frame
// as a, so the newest move acts on a point first, as on the GL matrix stack: after translate(1, 0,
// 0) and scale(2, 2, 2), the point (1, 0, 0) is doubled to 2, then moved to 3.
Frame multiply(const Frame& a, const Frame& b)
{
    Frame out{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a[static_cast<size_t>(4 * k + r)] * b[static_cast<size_t>(4 * c + k)];
            out[static_cast<size_t>(4 * c + r)] = sum;
        }
    return out;
}

} // namespace

void TransformingGeometrySink::translate(float x, float y, float z)
{
    Frame t{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    mFrame = multiply(mFrame, t);
    frameChanged();
}

void TransformingGeometrySink::rotate(float degrees, float x, float y, float z)
{
    // The rotation matrix glRotate documents, about the normalised axis.
    const double length = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    // An axis without a usable length leaves the frame as it was; dividing by it would put
    // non-numbers into the frame and so into later vertices.
    if (length == 0.0 || !std::isfinite(length))
        return;
    const double ax = x / length, ay = y / length, az = z / length;
    const double radians = double(degrees) * 3.141592653589793 / 180.0;
    const double c = std::cos(radians), s = std::sin(radians), k = 1.0 - c;
    // Written column by column, so each source line is one column. For 90 degrees about z, c is
    // about 0 and s is 1: the first column becomes (0, 1, 0), turning +x into +y.
    Frame r{ax * ax * k + c,      ay * ax * k + az * s, az * ax * k - ay * s, 0,
            ax * ay * k - az * s, ay * ay * k + c,      az * ay * k + ax * s, 0,
            ax * az * k + ay * s, ay * az * k - ax * s, az * az * k + c,      0,
            0,                    0,                    0,                    1};
    mFrame = multiply(mFrame, r);
    frameChanged();
}

void TransformingGeometrySink::scale(float x, float y, float z)
{
    Frame s{x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1};
    mFrame = multiply(mFrame, s);
    frameChanged();
}

// Has to follow each change of mFrame, since the two flags are derived from it and would otherwise
// describe the previous frame.
void TransformingGeometrySink::frameChanged()
{
    const Frame& m = mFrame;
    // The comparison is exact, except that a negative zero equals zero; a frame off by one
    // rounding error counts as neither identity nor move-only.
    mIdentity = m == kIdentity;
    // Entries 12 to 14, the translation, are left out of the test because they may hold anything
    // here. The flags are never both true.
    mMoveOnly = !mIdentity && m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 0 && m[4] == 0 && m[5] == 1
                && m[6] == 0 && m[7] == 0 && m[8] == 0 && m[9] == 0 && m[10] == 1 && m[11] == 0 && m[15] == 1;
}

void TransformingGeometrySink::resetFrame()
{
    // Sets the flags directly to what frameChanged() would derive from this frame.
    mFrame = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    mIdentity = true;
    mMoveOnly = false;
}

// Compares entry by entry, translation included; a tolerance of 0 asks for exact equality.
bool TransformingGeometrySink::frameIsIdentity(double tolerance) const
{
    static const Frame identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (size_t i = 0; i < 16; ++i)
        if (std::abs(mFrame[i] - identity[i]) > tolerance)
            return false;
    return true;
}

// Records what build emits into the list without drawing it (GL_COMPILE). It needs a current GL
// context, and build must not open another list, because GL does not nest glNewList.
void CompileDisplayList(unsigned list, const std::function<void(GeometrySink&)>& build)
{
    // 0 is not a valid list name for GL, and calling an empty std::function would throw.
    if (list == 0 || !build)
        return;
    glNewList(list, GL_COMPILE);
    GLGeometrySink sink;
    build(sink);
    glEndList();
}

// Sends one coordinate pair to each mapped slot that is switched on and has a texture, the slot
// index serving as the texture unit. With mappedSlots {0, 2} and slot 2 off, only unit 0 receives
// it.
void EmitFaceTexCoords(GeometrySink& sink, const GVFaceRecord& face, float s, float t)
{
    for (int u : face.mappedSlots) {
        // Slot numbers outside texSlots are passed over, so the index below stays in range.
        if (u < 0 || u >= static_cast<int>(face.texSlots.size()))
            continue;
        const GVTextureSlot& slot = face.texSlots[static_cast<size_t>(u)];
        if (slot.on && slot.texture)
            sink.texCoord(u, s, t);
    }
}

// ---- flattening --------------------------------------------------------------

void FlatteningGeometrySink::begin(unsigned primitive)
{
    mInside = true;
    mOut.begin(primitive);
    // A normal is sent again even if it was not given anew when the frame has changed since it was
    // last sent: the target sees no matrix moves, so its current normal would still point along
    // the old frame.
    if (mNormalWaiting || (mHasNormal && mFrameMoved))
        emitNormal();
    for (const auto& [unit, st] : mWaitingTexCoords)
        mOut.texCoord(unit, st[0], st[1]);
    mWaitingTexCoords.clear();
}

void FlatteningGeometrySink::end()
{
    mInside = false;
    mOut.end();
}

void FlatteningGeometrySink::normal(float x, float y, float z)
{
    // Kept in the model frame: GL turns the current normal with the matrix
    // of the vertices that use it.
    mNormal = {x, y, z};
    mHasNormal = true;
    if (mInside)
        emitNormal();
    else
        mNormalWaiting = true;
}

// Turns the stored model-frame normal with the frame of this moment and clears both reasons for
// sending it again.
void FlatteningGeometrySink::emitNormal()
{
    const std::array<float, 3> n = transformNormal(mNormal[0], mNormal[1], mNormal[2]);
    mOut.normal(n[0], n[1], n[2]);
    mNormalWaiting = false;
    mFrameMoved = false;
}

void FlatteningGeometrySink::texCoord(int unit, float s, float t)
{
    if (mInside)
        mOut.texCoord(unit, s, t);
    else
        mWaitingTexCoords[unit] = {s, t};
}

// The target receives finished positions, which is why the moves below change only the frame here
// and are not passed on.
void FlatteningGeometrySink::vertex(float x, float y, float z)
{
    const std::array<float, 3> p = transformPoint(x, y, z);
    mOut.vertex(p[0], p[1], p[2]);
}

void FlatteningGeometrySink::frontFace(unsigned winding)
{
    mOut.frontFace(winding);
}

void FlatteningGeometrySink::translate(float x, float y, float z)
{
    TransformingGeometrySink::translate(x, y, z);
    mFrameMoved = true;
}

void FlatteningGeometrySink::rotate(float degrees, float x, float y, float z)
{
    TransformingGeometrySink::rotate(degrees, x, y, z);
    mFrameMoved = true;
}

void FlatteningGeometrySink::scale(float x, float y, float z)
{
    TransformingGeometrySink::scale(x, y, z);
    mFrameMoved = true;
}

// Call once the last primitive has ended; without it, a normal or coordinates given after that
// primitive never reach the target. The waiting normal is turned by the frame in force now.
void FlatteningGeometrySink::finish()
{
    // Only a normal given after the last primitive: a turn alone changes
    // no current value.
    if (mNormalWaiting)
        emitNormal();
    for (const auto& [unit, st] : mWaitingTexCoords)
        mOut.texCoord(unit, st[0], st[1]);
    mWaitingTexCoords.clear();
}

// ---- recording --------------------------------------------------------------

void RecordingGeometrySink::begin(unsigned primitive)
{
    if (mInside)
        ++mMisuse;
    mInside = true;
    Primitive p;
    p.mode = primitive;
    // The winding is fixed here for the whole primitive; a later frontFace() affects only
    // primitives begun after it.
    p.winding = mWinding;
    mPrimitives.push_back(std::move(p));
    // Coordinates given before begin() are dropped, so a vertex carries only those given within
    // its own primitive.
    mTexCoords.clear();
}

void RecordingGeometrySink::end()
{
    if (!mInside)
        ++mMisuse;
    mInside = false;
}

void RecordingGeometrySink::normal(float x, float y, float z)
{
    // GL keeps the current normal untransformed and transforms it with the
    // vertex.
    mNormal = {x, y, z};
}

void RecordingGeometrySink::texCoord(int unit, float s, float t)
{
    mTexCoords[unit] = {s, t};
}

void RecordingGeometrySink::vertex(float x, float y, float z)
{
    // A vertex outside a primitive is counted and not recorded, as there is no primitive it
    // belongs to.
    if (!mInside || mPrimitives.empty()) {
        ++mMisuse;
        return;
    }
    Vertex v;
    v.position = transformPoint(x, y, z);
    // Position and normal are both transformed by the frame at this vertex, so later moves do not
    // alter what is recorded.
    v.normal = transformNormal(mNormal[0], mNormal[1], mNormal[2]);
    v.texCoords = mTexCoords;
    mPrimitives.back().vertices.push_back(std::move(v));
}

void RecordingGeometrySink::frontFace(unsigned winding)
{
    // glFrontFace is not allowed between begin and end.
    if (mInside)
        ++mMisuse;
    mWinding = winding;
}

// Copies the vertices in drawing order, dropping the borders between primitives.
std::vector<RecordingGeometrySink::Vertex> RecordingGeometrySink::allVertices() const
{
    std::vector<Vertex> out;
    for (const Primitive& p : mPrimitives)
        out.insert(out.end(), p.vertices.begin(), p.vertices.end());
    return out;
}

int RecordingGeometrySink::vertexCount() const
{
    int n = 0;
    for (const Primitive& p : mPrimitives)
        n += static_cast<int>(p.vertices.size());
    return n;
}

void RecordingGeometrySink::clear()
{
    mPrimitives.clear();
    // (0, 0, 1) is GL's initial current normal.
    mNormal = {0.0f, 0.0f, 1.0f};
    mTexCoords.clear();
    mWinding = 0;
    mInside = false;
    mMisuse = 0;
    resetFrame();
}

// ---- arrays -----------------------------------------------------------------

void ArrayGeometrySink::normal(float x, float y, float z)
{
    mNormal = {x, y, z};
}

void ArrayGeometrySink::texCoord(int unit, float s, float t)
{
    // There is a single coordinate array, so pairs for other units are ignored.
    if (unit == 0)
        mTexCoord = {s, t};
}

// Appends 3 position, 3 normal and 2 coordinate floats for each vertex. The arrays have to grow in
// step: vertex n is found at 3n, 3n and 2n.
inline void ArrayGeometrySink::put(float x, float y, float z)
{
    const std::array<float, 3> p = transformPoint(x, y, z);
    const std::array<float, 3> n = transformNormal(mNormal[0], mNormal[1], mNormal[2]);
    // Element by element: a range insert of three floats goes through
    // memmove, and a resize through an out-of-line append that clears
    // what it adds.
    positions.push_back(p[0]);
    positions.push_back(p[1]);
    positions.push_back(p[2]);
    normals.push_back(n[0]);
    normals.push_back(n[1]);
    normals.push_back(n[2]);
    texCoords.push_back(mTexCoord[0]);
    texCoords.push_back(mTexCoord[1]);
}

void ArrayGeometrySink::vertex(float x, float y, float z)
{
    put(x, y, z);
}

namespace {

// Appends `count` copies of the pattern, a block at a time.
template <size_t N>
void appendRepeated(std::vector<float>& out, const std::array<float, N>& pattern, size_t count)
{
    // The block is filled only as far as needed, and no insert reads beyond that. A count of 150
    // goes out as 64, 64 and 22 copies.
    constexpr size_t kBlock = 64;
    float block[N * kBlock];
    for (size_t i = 0; i < std::min(count, kBlock); ++i)
        std::copy(pattern.begin(), pattern.end(), block + N * i);
    out.reserve(out.size() + N * count);
    for (size_t left = count; left > 0;) {
        const size_t k = std::min(left, kBlock);
        out.insert(out.end(), block, block + N * k);
        left -= k;
    }
}

} // namespace

// Gives the arrays and the current state that vertex-by-vertex calls would leave, but copies whole
// runs. It relies on run.normals holding a normal for every vertex, equal within each group of
// normalEvery.
void ArrayGeometrySink::faceRun(const FaceRun& run)
{
    const size_t count = run.count;
    // Without this, count - 1 below would wrap around.
    if (count == 0)
        return;
    const size_t last = count - 1;
    // Copied as given, then moved and turned in place as vertex() would:
    // the identity frame (most lists undo their moves) leaves them be.
    const bool moved = !frameIsIdentity(0.0);
    const size_t p0 = positions.size();
    positions.insert(positions.end(), run.points, run.points + 3 * count);
    if (moved) {
        float* p = positions.data() + p0;
        for (size_t i = 0; i < count; ++i, p += 3) {
            const std::array<float, 3> q = transformPoint(p[0], p[1], p[2]);
            p[0] = q[0];
            p[1] = q[1];
            p[2] = q[2];
        }
    }
    if (run.normals) {
        const size_t n0 = normals.size();
        normals.insert(normals.end(), run.normals, run.normals + 3 * count);
        if (moved) {
            float* n = normals.data() + n0;
            for (size_t i = 0; i < count; ++i, n += 3) {
                const std::array<float, 3> q = transformNormal(n[0], n[1], n[2]);
                n[0] = q[0];
                n[1] = q[1];
                n[2] = q[2];
            }
        }
        // The last normal given: the one of the last group.
        const float* g = run.normals + 3 * (last - last % std::max<size_t>(run.normalEvery, 1));
        // Kept untransformed, because later vertices turn it with their own frame.
        mNormal = {g[0], g[1], g[2]};
    } else {
        // One normal and one frame serve the whole run, so a single transformation is enough.
        appendRepeated(normals, transformNormal(mNormal[0], mNormal[1], mNormal[2]), count);
    }
    // Coordinates: unit 0's when the run gives them, else the current one
    // throughout. Only unit 0's are kept.
    if (std::find(run.units, run.units + run.unitCount, 0) != run.units + run.unitCount) {
        texCoords.insert(texCoords.end(), run.coords, run.coords + 2 * count);
        // The run's last pair stays current for vertices that follow.
        mTexCoord = {run.coords[2 * last], run.coords[2 * last + 1]};
    } else {
        appendRepeated(texCoords, mTexCoord, count);
    }
}

// The number is of vertices still to come, on top of those already held.
void ArrayGeometrySink::reserve(size_t vertices)
{
    positions.reserve(positions.size() + 3 * vertices);
    normals.reserve(normals.size() + 3 * vertices);
    texCoords.reserve(texCoords.size() + 2 * vertices);
}

void ArrayGeometrySink::clear()
{
    positions.clear();
    normals.clear();
    texCoords.clear();
    mNormal = {0.0f, 0.0f, 1.0f};
    mTexCoord = {0.0f, 0.0f};
    resetFrame();
}

// Deletes the named buffers and sets the names to 0, so a repeated call does nothing. The pointers
// themselves must not be null.
void ReleaseVertexBuffers(std::initializer_list<unsigned*> names)
{
    bool any = false;
    for (unsigned* name : names)
        any = any || *name != 0;
    // With nothing to delete, no GL context is made current.
    if (!any)
        return;
    platform::gl::SharedContextScope scope;
    QOpenGLContext* context = scope.isValid() ? QOpenGLContext::currentContext() : nullptr;
    if (context) {
        QOpenGLFunctions* gl = context->functions();
        // Unbinding and switching the client arrays off first keeps later drawing in this context
        // from reading through arrays whose buffers are gone.
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        for (unsigned* name : names)
            if (*name != 0)
                gl->glDeleteBuffers(1, name);
    }
    // Done with or without a context, so no caller goes on using an old name.
    for (unsigned* name : names)
        *name = 0;
}
