// Where the scene objects' geometry goes.
//
// Kinds emit their faces (primitives, normals, texture coordinates per
// texture unit, vertices, windings, and the moves and turns a list makes
// around its vertices) through this small interface rather than calling
// GL directly: GLGeometrySink forwards every call to the fixed-function GL
// (used while a display list compiles), RecordingGeometrySink keeps what
// was emitted so tests can check the geometry without a GL context, and
// ArrayGeometrySink collects the vertices into the arrays that fill a
// vertex buffer.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <vector>

struct GVFaceRecord;

class GeometrySink {
public:
    virtual ~GeometrySink();

    // GL primitive (GL_TRIANGLES, GL_QUADS, GL_TRIANGLE_STRIP, ...).
    virtual void begin(unsigned primitive) = 0;
    virtual void end() = 0;
    // The current normal, used by the vertices that follow.
    virtual void normal(float x, float y, float z) = 0;
    // The current texture coordinate of texture unit `unit` (0-based).
    virtual void texCoord(int unit, float s, float t) = 0;
    virtual void vertex(float x, float y, float z) = 0;
    // GL_CCW or GL_CW, for faces whose lists set their own winding.
    virtual void frontFace(unsigned winding) = 0;
    // Moves and turns of the model frame (glTranslatef, glRotatef) that
    // apply to the vertices emitted after them. Lists undo their own.
    virtual void translate(float x, float y, float z) = 0;
    virtual void rotate(float degrees, float x, float y, float z) = 0;
    virtual void scale(float x, float y, float z) = 0;

    void normal(const float n[3]) { normal(n[0], n[1], n[2]); }
    void vertex(const float v[3]) { vertex(v[0], v[1], v[2]); }

    // A run of a face's vertices in one call, for builders that make them
    // a run at a time. It stands for these calls, vertex by vertex: before
    // the first vertex of each group of `normalEvery` (vertices 0,
    // normalEvery, 2 normalEvery ...), that vertex's normal (none at all
    // when `normals` is null: the current normal stays); the vertex's
    // coordinate on each unit of `units` in turn (the units
    // EmitFaceTexCoords gives on); the vertex. The vertices of a group
    // carry their group's normal.
    struct FaceRun {
        const float* points = nullptr;  // 3 floats a vertex
        const float* coords = nullptr;  // 2 floats a vertex (read only when units are given)
        const float* normals = nullptr; // 3 floats a vertex, or null
        size_t count = 0;
        size_t normalEvery = 1;
        const int* units = nullptr;
        size_t unitCount = 0;
    };
    // Gives the calls the run stands for; sinks that keep arrays take it
    // a run at a time.
    virtual void faceRun(const FaceRun& run);
    // A run with a normal for every vertex.
    void faceVertices(const float* normals, const float* coords, const float* points, size_t count,
                      const int* units, size_t unitCount)
    {
        faceRun(FaceRun{points, coords, normals, count, 1, units, unitCount});
    }
    // faceVertices on unit 0: normal, texCoord(0, ...), vertex for each
    // vertex in turn.
    void attributedVertices(const float* normals, const float* coords, const float* points, size_t count)
    {
        static constexpr int kUnit0 = 0;
        faceVertices(normals, coords, points, count, &kUnit0, 1);
    }
};

// One primitive of a face, its vertices collected on the stack a chunk at
// a time and handed to the sink as runs (GeometrySink::faceRun): the sink
// sees the calls of giving them one by one, and an array sink copies them
// without a call per vertex. The builder names the face's coordinate units
// and its normal grouping once, gives each group's normal before the
// group's first vertex, and ends the primitive (or lets it end with the
// writer).
class FaceRunWriter {
public:
    // Begins `primitive` on the sink. normalEvery: how many vertices share
    // each normal given (1 to 8); 0 when the face gave its normal before
    // and the run gives none.
    FaceRunWriter(GeometrySink& sink, unsigned primitive, std::vector<int> units, size_t normalEvery)
        : mSink(sink)
        , mUnits(std::move(units))
        , mNormalEvery(std::min<size_t>(normalEvery, 8))
        , mChunk(mNormalEvery > 0 ? kChunk - kChunk % mNormalEvery : kChunk)
    {
        mSink.begin(primitive);
    }
    FaceRunWriter(const FaceRunWriter&) = delete;
    FaceRunWriter& operator=(const FaceRunWriter&) = delete;
    ~FaceRunWriter() { end(); }

    // The normal of the group whose first vertex comes next (ignored when
    // the run gives no normals).
    void normal(float x, float y, float z) { mNormal = {x, y, z}; }
    void normal(const float n[3]) { normal(n[0], n[1], n[2]); }
    // A vertex and its texture coordinate.
    void vertex(float x, float y, float z, float s, float t)
    {
        if (mCount == mChunk)
            flush();
        float* p = mPoints + 3 * mCount;
        p[0] = x;
        p[1] = y;
        p[2] = z;
        // What the run does not give is not kept.
        if (!mUnits.empty()) {
            float* c = mCoords + 2 * mCount;
            c[0] = s;
            c[1] = t;
        }
        if (mNormalEvery > 0) {
            float* n = mNormals + 3 * mCount;
            n[0] = mNormal[0];
            n[1] = mNormal[1];
            n[2] = mNormal[2];
        }
        ++mCount;
    }
    void vertex(const float v[3], float s, float t) { vertex(v[0], v[1], v[2], s, t); }
    // Hands on what is still collected and ends the primitive (once).
    void end()
    {
        if (mEnded)
            return;
        flush();
        mSink.end();
        mEnded = true;
    }

private:
    // Small enough to stay in the first-level cache while the sink copies
    // it; a writer's chunk is the largest multiple of its group size below
    // it, so a chunk ends where a group does and each group's normal goes
    // with its vertices.
    static constexpr size_t kChunk = 120;

    void flush()
    {
        if (mCount > 0) {
            GeometrySink::FaceRun run;
            run.points = mPoints;
            run.coords = mCoords;
            run.normals = mNormalEvery > 0 ? mNormals : nullptr;
            run.count = mCount;
            run.normalEvery = mNormalEvery > 0 ? mNormalEvery : 1;
            run.units = mUnits.data();
            run.unitCount = mUnits.size();
            mSink.faceRun(run);
        }
        mCount = 0;
    }

    GeometrySink& mSink;
    std::vector<int> mUnits;
    size_t mNormalEvery;
    size_t mChunk;
    size_t mCount = 0;
    bool mEnded = false;
    std::array<float, 3> mNormal{0.0f, 0.0f, 1.0f};
    float mPoints[3 * kChunk];
    float mCoords[2 * kChunk];
    float mNormals[3 * kChunk];
};

// Immediate-mode GL; needs a current compatibility context.
class GLGeometrySink : public GeometrySink {
public:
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
};

// Keeps the model frame of the moves and turns on the CPU, as the GL
// matrix stack would: positions are transformed by it, normals by its
// linear part (exact for moves and turns; the scaled frames, such as the
// background's tiles, carry no normals).
class TransformingGeometrySink : public GeometrySink {
public:
    void translate(float x, float y, float z) override;
    void rotate(float degrees, float x, float y, float z) override;
    void scale(float x, float y, float z) override;
    // Back to the identity frame.
    void resetFrame();
    // Whether the frame is the identity (a list that undid all its moves).
    bool frameIsIdentity(double tolerance = 1e-6) const;

protected:
    // Inline: sinks call them for every vertex, and most frames are the
    // identity.
    std::array<float, 3> transformPoint(float x, float y, float z) const
    {
        if (mIdentity)
            return {x, y, z};
        const auto& m = mFrame;
        // A frame that only moves (a face put in place): the sums below
        // with their zero terms left out.
        if (mMoveOnly)
            return {static_cast<float>(x + m[12]), static_cast<float>(y + m[13]), static_cast<float>(z + m[14])};
        return {static_cast<float>(m[0] * x + m[4] * y + m[8] * z + m[12]),
                static_cast<float>(m[1] * x + m[5] * y + m[9] * z + m[13]),
                static_cast<float>(m[2] * x + m[6] * y + m[10] * z + m[14])};
    }
    std::array<float, 3> transformNormal(float x, float y, float z) const
    {
        if (mIdentity || mMoveOnly)
            return {x, y, z};
        const auto& m = mFrame;
        return {static_cast<float>(m[0] * x + m[4] * y + m[8] * z),
                static_cast<float>(m[1] * x + m[5] * y + m[9] * z),
                static_cast<float>(m[2] * x + m[6] * y + m[10] * z)};
    }

private:
    // Column-major, as GL keeps it.
    std::array<double, 16> mFrame{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool mIdentity = true;
    // Not the identity, but only a move (its linear part is the identity).
    bool mMoveOnly = false;
    void frameChanged();
};

// Hands what is emitted to another sink with the moves and turns done on
// the CPU, so the list it fills holds no matrix calls and the renderer
// can draw its consecutive primitives as one. A normal or texture
// coordinate given outside a primitive is given again at the start of the
// next one (a normal after a turn, turned), so the list never sets an
// attribute both outside and inside its primitives: the software renderer
// replays such a list with new fragment state every time. Frames with a
// scale must carry no normals (as in TransformingGeometrySink).
class FlatteningGeometrySink : public TransformingGeometrySink {
public:
    explicit FlatteningGeometrySink(GeometrySink& out)
        : mOut(out)
    {
    }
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
    // Gives what is still waiting after the last primitive, so the current
    // values after the list are what the builder left.
    void finish();

private:
    void emitNormal();

    GeometrySink& mOut;
    bool mInside = false;
    bool mHasNormal = false;
    bool mNormalWaiting = false;
    // The frame changed since the normal was last given on.
    bool mFrameMoved = false;
    std::array<float, 3> mNormal{0.0f, 0.0f, 1.0f};
    std::map<int, std::array<float, 2>> mWaitingTexCoords;
};

// Keeps everything emitted, in order. Positions and normals are recorded
// in the frame the moves and turns put them in (the object's own space).
class RecordingGeometrySink : public TransformingGeometrySink {
public:
    struct Vertex {
        std::array<float, 3> position{};
        std::array<float, 3> normal{};
        // The current coordinate of each unit that received one since the
        // primitive began (texture-coordinate state carries over between
        // vertices, as in GL).
        std::map<int, std::array<float, 2>> texCoords;
    };
    struct Primitive {
        unsigned mode = 0;
        unsigned winding = 0; // the last frontFace before begin; 0 when never set
        std::vector<Vertex> vertices;
    };

    void begin(unsigned primitive) override;
    void end() override;
    void normal(float x, float y, float z) override;
    void texCoord(int unit, float s, float t) override;
    void vertex(float x, float y, float z) override;
    void frontFace(unsigned winding) override;
    using GeometrySink::normal;
    using GeometrySink::vertex;

    const std::vector<Primitive>& primitives() const { return mPrimitives; }
    // Every vertex of every primitive, in order.
    std::vector<Vertex> allVertices() const;
    int vertexCount() const;
    // Calls that broke the begin/end pairing (a vertex outside a
    // primitive, a nested begin, an end without begin).
    int misuseCount() const { return mMisuse; }
    void clear();

private:
    std::vector<Primitive> mPrimitives;
    std::array<float, 3> mNormal{0.0f, 0.0f, 1.0f};
    std::map<int, std::array<float, 2>> mTexCoords;
    unsigned mWinding = 0;
    bool mInside = false;
    int mMisuse = 0;
};

// Collects what is emitted into flat arrays for a vertex buffer: every
// vertex with the current normal and the current coordinate of texture
// unit 0, in order. Primitives and windings are not kept.
class ArrayGeometrySink : public TransformingGeometrySink {
public:
    void begin(unsigned) override {}
    void end() override {}
    void normal(float x, float y, float z) override;
    void texCoord(int unit, float s, float t) override;
    void vertex(float x, float y, float z) override;
    void frontFace(unsigned) override {}
    void faceRun(const FaceRun& run) override;
    using GeometrySink::normal;
    using GeometrySink::vertex;

    int vertexCount() const { return static_cast<int>(positions.size() / 3); }
    void clear();
    // Room for that many more vertices, for a builder that knows its
    // count: the arrays are then filled without growing.
    void reserve(size_t vertices);

    std::vector<float> positions; // 3 floats a vertex
    std::vector<float> normals;   // 3 floats a vertex
    std::vector<float> texCoords; // 2 floats a vertex

private:
    void put(float x, float y, float z);

    std::array<float, 3> mNormal{0.0f, 0.0f, 1.0f};
    std::array<float, 2> mTexCoord{0.0f, 0.0f};
};

// Compiles what `build` emits into display list `list` (GL_COMPILE, never
// executed while compiling). Needs a current compatibility context; a list
// of 0 does nothing.
void CompileDisplayList(unsigned list, const std::function<void(GeometrySink&)>& build);

// Deletes the vertex buffers named, in the shared context, after unbinding
// the buffer targets and turning the client arrays off; each name becomes
// 0 (without a context the buffers went with it).
void ReleaseVertexBuffers(std::initializer_list<unsigned*> names);

// The texture coordinate of a vertex of a face, on each texture unit u in
// the face's mapped slots whose slot is on and holds a texture (kinds call
// it before each vertex).
void EmitFaceTexCoords(GeometrySink& sink, const GVFaceRecord& face, float s, float t);
