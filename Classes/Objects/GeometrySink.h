// Where the scene objects' geometry goes.
//
// Kinds emit their faces (primitives, normals, texture coordinates per
// texture unit, vertices, windings) through this small interface rather
// than calling GL directly: GLGeometrySink forwards every call to the
// fixed-function GL (used while a display list compiles), and
// RecordingGeometrySink keeps what was emitted so tests can check the
// geometry without a GL context.
#pragma once

#include <array>
#include <functional>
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

    void normal(const float n[3]) { normal(n[0], n[1], n[2]); }
    void vertex(const float v[3]) { vertex(v[0], v[1], v[2]); }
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
    using GeometrySink::normal;
    using GeometrySink::vertex;
};

// Keeps everything emitted, in order.
class RecordingGeometrySink : public GeometrySink {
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

// Compiles what `build` emits into display list `list` (GL_COMPILE, never
// executed while compiling). Needs a current compatibility context; a list
// of 0 does nothing.
void CompileDisplayList(unsigned list, const std::function<void(GeometrySink&)>& build);

// The texture coordinate of a vertex of a face, on each texture unit u in
// the face's mapped slots whose slot is on and holds a texture (kinds call
// it before each vertex).
void EmitFaceTexCoords(GeometrySink& sink, const GVFaceRecord& face, float s, float t);
