// Consecutive sibling casts drawn with one draw call.
//
// The software renderer's cost is mostly per draw: a thousand cubes that
// each call one display list under their own matrix cost far more than the
// same triangles in one array. While the sprite tree plays, a primitive
// that draws with one run of faces, unlit, opaque, in fill mode and with
// still pictures only, may leave its geometry here instead of drawing:
// its faces' vertices are placed on the CPU into its parent's frame and
// added to the batch. The next cast that draws the same way (the same face
// state, units and run structure) adds its own; the first cast of the
// batch sets the state exactly as its own draw would and the whole batch
// is drawn with one glDrawArrays.
//
// Each drawing pass has its own batch (DrawPass::batch).
//
// The batches of one frame are written one after another into one array
// (CastBatchStorage), which a stage view lends to each of its frames.
// A still stage gives the same members with the same placed geometry
// frame after frame: a member found at its place in last frame's array
// with the same geometry writes nothing, and batches whose whole range is
// as it was are drawn from a vertex buffer uploaded once, instead of
// every frame copying half a megabyte and the GL copying it again.
//
// Whatever else draws or changes GL state first flushes the batch: a cast
// that does not join, the end of a folder's members, the end of the tree
// pass. So the draw order, and with it every depth and blending result,
// stays that of the casts drawn one by one, and the matrices in force at a
// flush are those of the members' parent.
#pragma once

#include "Classes/Objects/GeometrySink.h"

#include <array>
#include <map>
#include <vector>

class GVGLPrimitive;
class QOpenGLContext;

// The arrays of a frame's batches and what they were written from, kept
// from one frame to the next by whoever lends them to its passes.
struct CastBatchStorage {
    // One member's geometry in the array: the member and the identity of
    // its placed geometry (a new one each time it is placed anew).
    struct Entry {
        const void* member = nullptr;
        unsigned long long geometry = 0;
        bool operator==(const Entry& o) const { return member == o.member && geometry == o.geometry; }
    };
    // Every batch of the frame, one after another, and the members that
    // wrote them, in order.
    std::vector<float> vertices;
    std::vector<Entry> written;
    // Only storage kept between frames of one context makes a buffer; its
    // owner deletes it with releaseBuffer while that context is current.
    bool mayUseBuffer = false;
    unsigned buffer = 0;
    QOpenGLContext* bufferContext = nullptr;
    // How many floats at the start of `vertices` the buffer holds as they
    // are.
    size_t bufferFloats = 0;
    // Deletes the buffer (its context current) or forgets it (the context
    // is gone).
    void releaseBuffer();
};

class CastDrawBatch {
public:
    // Draw calls made for batches and the casts drawn in them (tests and
    // benchmarks).
    struct Counts {
        int draws = 0;
        int casts = 0;
        // Draws whose arrays were all as the frame before left them.
        int kept = 0;
    };

    // A pass's batch (DrawPass::batch); DrawPass::FlushCastBatch draws it.
    CastDrawBatch() = default;
    ~CastDrawBatch() { clear(); }
    CastDrawBatch(const CastDrawBatch&) = delete;
    CastDrawBatch& operator=(const CastDrawBatch&) = delete;

    // ---- what the members fill in
    // The first member: it sets the state and draws the batch.
    GVGLPrimitive* first = nullptr;
    // The face whose state the first member sets.
    int stateFace = -1;
    int members = 0;
    // GL_QUADS or GL_TRIANGLES.
    unsigned mode = 0;
    // The texture units whose coordinates follow each position, in order.
    std::vector<int> units;
    // The frame's arrays: position (three floats) then two floats per
    // unit; this batch is the floats from `start` to `end`.
    CastBatchStorage storage;
    size_t start = 0;
    size_t end = 0;
    // The current normal and texture coordinates the last member's face
    // lists would have left.
    bool hasNormal = false;
    std::array<float, 3> normal{};
    std::map<int, std::array<float, 2>> coords;

    int stride() const { return 3 + 2 * static_cast<int>(units.size()); }
    // Empties the batch without drawing it.
    void clear();

    // ---- the frame's arrays
    // Starts a frame in `storage`: what it holds is last frame's.
    void beginFrame();
    // Adds a member's placed geometry, `id` naming it: written only when
    // last frame's array does not hold it at this place.
    void add(const void* member, unsigned long long id, const std::vector<float>& geometry);
    // Whether this batch's floats are all as last frame left them.
    bool unchangedSinceLastFrame() const { return mUnchanged; }
    // Ends the frame: the arrays keep this frame's members only.
    void endFrame();

private:
    // Members added in this frame, and whether every one of them so far
    // found its geometry in place.
    size_t mMembersWritten = 0;
    bool mUnchanged = true;
};

// Collects a run of flattened faces as one array for the batch: each vertex
// is its position and the current coordinates of the given units, in the
// order GL would draw them. Quads stay quads when every primitive is one;
// any other mix is cut into triangles with the windings GL gives them.
// Geometry the batch cannot draw that way (points, lines, moves or turns,
// a winding of its own, a unit without a coordinate) makes it unusable.
class BatchGeometrySink : public GeometrySink {
public:
    explicit BatchGeometrySink(std::vector<int> units);
    void begin(unsigned primitive) override;
    void end() override;
    void normal(float x, float y, float z) override;
    void texCoord(int unit, float s, float t) override;
    void vertex(float x, float y, float z) override;
    void frontFace(unsigned winding) override;
    void translate(float x, float y, float z) override;
    void rotate(float degrees, float x, float y, float z) override;
    void scale(float x, float y, float z) override;
    using GeometrySink::normal;
    using GeometrySink::vertex;

    // Ends the collection: the mode and vertices of the whole run.
    void finish();
    bool usable() const { return mUsable; }
    unsigned mode() const { return mMode; }
    const std::vector<float>& vertices() const { return mOut; }
    bool hasNormal() const { return mHasNormal; }
    const std::array<float, 3>& currentNormal() const { return mNormal; }
    const std::map<int, std::array<float, 2>>& currentCoords() const { return mCoords; }

private:
    struct Primitive {
        unsigned mode = 0;
        size_t first = 0; // index of its first vertex in mVertices
        size_t count = 0;
    };
    std::vector<int> mUnits;
    int mStride = 3;
    bool mUsable = true;
    bool mInside = false;
    bool mHasNormal = false;
    std::array<float, 3> mNormal{0.0f, 0.0f, 1.0f};
    std::map<int, std::array<float, 2>> mCoords;
    std::vector<float> mVertices;
    std::vector<Primitive> mPrimitives;
    unsigned mMode = 0;
    std::vector<float> mOut;
};
