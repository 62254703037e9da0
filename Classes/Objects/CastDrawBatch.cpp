/*
 * Builds the shared float array of a frame's batches and avoids rewriting what the last frame
 * already left there. BatchGeometrySink collects begin, vertex and end calls, and finish() turns
 * them into one quad or triangle list. CastDrawBatch::add compares each member with last frame's
 * entry at the same position and only moves forward while they match. At the first difference it
 * cuts the old tail and appends from then on. beginFrame has to precede the members of a frame and
 * endFrame has to follow them.
 */
#include "Classes/Objects/CastDrawBatch.h"

#include "Classes/Objects/GVGLPrimitive.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <GL/gl.h>

#include <algorithm>
#include <utility>

void CastDrawBatch::clear()
{
    // The first member no longer waits in a batch.
    if (first)
        first->mBatchedIn = nullptr;
    first = nullptr;
    stateFace = -1;
    members = 0;
    mode = 0;
    units.clear();
    // The floats written stay where they are (the arrays still describe
    // them); the next batch starts after them.
    start = end;
    hasNormal = false;
    coords.clear();
}

void CastDrawBatch::beginFrame()
{
    // Only the positions are rewound; the floats and entries stay in storage, because add()
    // compares against them.
    start = end = 0;
    mMembersWritten = 0;
    mUnchanged = true;
}

void CastDrawBatch::add(const void* member, unsigned long long id, const std::vector<float>& geometry)
{
    CastBatchStorage& s = storage;
    const CastBatchStorage::Entry entry{member, id};
    const size_t n = geometry.size();
    // If last frame wrote A and B with 12 floats each and this one brings A and C, A just moves
    // end to 12. C differs, so the arrays are cut to one entry and 12 floats before C is appended.
    // A following B is appended too, since mUnchanged stays false until the next beginFrame.
    if (mUnchanged && mMembersWritten < s.written.size() && s.written[mMembersWritten] == entry
        && end + n <= s.vertices.size()) {
        end += n;
        ++mMembersWritten;
        return;
    }
    if (mUnchanged) {
        // From here on the frame writes its own: last frame's floats after
        // this place are dropped, and the buffer holds at most those before.
        mUnchanged = false;
        s.written.resize(mMembersWritten);
        s.vertices.resize(end);
        s.bufferFloats = std::min(s.bufferFloats, end);
    }
    s.vertices.insert(s.vertices.end(), geometry.begin(), geometry.end());
    s.written.push_back(entry);
    end += n;
    ++mMembersWritten;
}

void CastDrawBatch::endFrame()
{
    clear();
    // A frame whose members all matched but were fewer than last time still has the old tail,
    // which is cut here. This must come before beginFrame, which zeroes the counts used.
    storage.written.resize(std::min(storage.written.size(), mMembersWritten));
    storage.vertices.resize(std::min(storage.vertices.size(), end));
    storage.bufferFloats = std::min(storage.bufferFloats, end);
    beginFrame();
}

void CastBatchStorage::releaseBuffer()
{
    // glDeleteBuffers acts on the current context, so under another one the same number could name
    // a different buffer.
    if (buffer && bufferContext && QOpenGLContext::currentContext() == bufferContext)
        bufferContext->functions()->glDeleteBuffers(1, &buffer);
    buffer = 0;
    bufferContext = nullptr;
    bufferFloats = 0;
}

// ---- the geometry of a run ----------------------------------------------------

BatchGeometrySink::BatchGeometrySink(std::vector<int> units)
    : mUnits(std::move(units))
    , mStride(3 + 2 * static_cast<int>(mUnits.size()))
{
}

void BatchGeometrySink::begin(unsigned primitive)
{
    switch (primitive) {
    case GL_QUADS:
    case GL_QUAD_STRIP:
    case GL_TRIANGLES:
    case GL_TRIANGLE_STRIP:
    case GL_TRIANGLE_FAN:
    case GL_POLYGON: break;
    default: mUsable = false; break;
    }
    if (mInside)
        mUsable = false;
    mInside = true;
    // The start is a vertex index, not a float offset: with two units the stride is 7, so 28
    // floats already stored give 4.
    mPrimitives.push_back(Primitive{primitive, mVertices.size() / static_cast<size_t>(mStride), 0});
}

void BatchGeometrySink::end()
{
    if (!mInside)
        mUsable = false;
    mInside = false;
}

void BatchGeometrySink::normal(float x, float y, float z)
{
    mNormal = {x, y, z};
    mHasNormal = true;
}

void BatchGeometrySink::texCoord(int unit, float s, float t)
{
    mCoords[unit] = {s, t};
}

void BatchGeometrySink::vertex(float x, float y, float z)
{
    if (!mInside || mPrimitives.empty()) {
        mUsable = false;
        return;
    }
    mVertices.insert(mVertices.end(), {x, y, z});
    for (int u : mUnits) {
        // A unit that never had a coordinate would draw with whatever the
        // GL had before; the list draws the same, the array cannot.
        const auto found = mCoords.find(u);
        if (found == mCoords.end()) {
            mUsable = false;
            // Zeros fill the gap so that each vertex keeps the full stride and the indexes stay
            // right.
            mVertices.insert(mVertices.end(), {0.0f, 0.0f});
            continue;
        }
        mVertices.insert(mVertices.end(), {found->second[0], found->second[1]});
    }
    ++mPrimitives.back().count;
}

void BatchGeometrySink::frontFace(unsigned)
{
    mUsable = false;
}

void BatchGeometrySink::translate(float, float, float)
{
    mUsable = false;
}

void BatchGeometrySink::rotate(float, float, float, float)
{
    mUsable = false;
}

void BatchGeometrySink::scale(float, float, float)
{
    mUsable = false;
}

void BatchGeometrySink::finish()
{
    mOut.clear();
    if (mInside)
        mUsable = false;
    // An empty run also counts as all quads and yields GL_QUADS with no vertices.
    const bool allQuads = std::all_of(mPrimitives.begin(), mPrimitives.end(),
                                      [](const Primitive& p) { return p.mode == GL_QUADS; });
    mMode = allQuads ? GL_QUADS : GL_TRIANGLES;
    const size_t stride = static_cast<size_t>(mStride);
    const auto put = [&](size_t vertex) {
        const float* v = mVertices.data() + vertex * stride;
        mOut.insert(mOut.end(), v, v + stride);
    };
    const auto triangle = [&](size_t a, size_t b, size_t c) {
        put(a);
        put(b);
        put(c);
    };
    for (const Primitive& p : mPrimitives) {
        const size_t f = p.first, n = p.count;
        switch (p.mode) {
        case GL_QUADS:
            // Vertices short of a full quad are dropped: 6 vertices give one quad.
            for (size_t q = 0; q + 3 < n; q += 4) {
                if (allQuads) {
                    for (size_t k = 0; k < 4; ++k)
                        put(f + q + k);
                } else {
                    triangle(f + q, f + q + 1, f + q + 2);
                    triangle(f + q, f + q + 2, f + q + 3);
                }
            }
            break;
        case GL_QUAD_STRIP:
            // Quad i is 2i, 2i+1, 2i+3, 2i+2 (its winding as GL sees it).
            for (size_t i = 0; 2 * i + 3 < n; ++i) {
                triangle(f + 2 * i, f + 2 * i + 1, f + 2 * i + 3);
                triangle(f + 2 * i, f + 2 * i + 3, f + 2 * i + 2);
            }
            break;
        case GL_TRIANGLES:
            for (size_t t = 0; t + 2 < n; t += 3)
                triangle(f + t, f + t + 1, f + t + 2);
            break;
        case GL_TRIANGLE_STRIP:
            // Odd triangles swap their first two vertices to keep the strip's winding: 4 vertices
            // give 0,1,2 and 2,1,3.
            for (size_t i = 0; i + 2 < n; ++i) {
                if (i % 2 == 0)
                    triangle(f + i, f + i + 1, f + i + 2);
                else
                    triangle(f + i + 1, f + i, f + i + 2);
            }
            break;
        case GL_TRIANGLE_FAN:
        case GL_POLYGON:
            // Each triangle shares the first vertex: 5 vertices give 0,1,2, then 0,2,3, then
            // 0,3,4.
            for (size_t i = 1; i + 1 < n; ++i)
                triangle(f, f + i, f + i + 1);
            break;
        default: break;
        }
    }
    // The collected input is dropped, while the result, the normal and the coordinates stay
    // readable.
    mVertices.clear();
    mVertices.shrink_to_fit();
    mPrimitives.clear();
}
