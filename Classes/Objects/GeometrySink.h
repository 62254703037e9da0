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
    // For each of `count` vertices in turn (3 floats a normal and a
    // position, 2 a coordinate): its normal, its coordinate on each of the
    // `unitCount` units given, then the vertex. For builders that make a
    // face's vertices a run at a time (the units are the ones
    // EmitFaceTexCoords gives on).
    virtual void faceVertices(const float* normals, const float* coords, const float* points, size_t count,
                              const int* units, size_t unitCount);
    // faceVertices on unit 0: normal, texCoord(0, ...), vertex for each
    // vertex in turn.
    void attributedVertices(const float* normals, const float* coords, const float* points, size_t count)
    {
        static constexpr int kUnit0 = 0;
        faceVertices(normals, coords, points, count, &kUnit0, 1);
    }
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
    void faceVertices(const float* normals, const float* coords, const float* points, size_t count, const int* units,
                      size_t unitCount) override;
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
