#include "Classes/Objects/GeometrySink.h"

#include "Classes/Objects/GVGLObjectRecords.h"

#include <GL/gl.h>

GeometrySink::~GeometrySink() = default;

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

void CompileDisplayList(unsigned list, const std::function<void(GeometrySink&)>& build)
{
    if (list == 0 || !build)
        return;
    glNewList(list, GL_COMPILE);
    GLGeometrySink sink;
    build(sink);
    glEndList();
}

void EmitFaceTexCoords(GeometrySink& sink, const GVFaceRecord& face, float s, float t)
{
    for (int u : face.mappedSlots) {
        if (u < 0 || u >= static_cast<int>(face.texSlots.size()))
            continue;
        const GVTextureSlot& slot = face.texSlots[static_cast<size_t>(u)];
        if (slot.on && slot.texture)
            sink.texCoord(u, s, t);
    }
}

// ---- recording --------------------------------------------------------------

void RecordingGeometrySink::begin(unsigned primitive)
{
    if (mInside)
        ++mMisuse;
    mInside = true;
    Primitive p;
    p.mode = primitive;
    p.winding = mWinding;
    mPrimitives.push_back(std::move(p));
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
    mNormal = {x, y, z};
}

void RecordingGeometrySink::texCoord(int unit, float s, float t)
{
    mTexCoords[unit] = {s, t};
}

void RecordingGeometrySink::vertex(float x, float y, float z)
{
    if (!mInside || mPrimitives.empty()) {
        ++mMisuse;
        return;
    }
    Vertex v;
    v.position = {x, y, z};
    v.normal = mNormal;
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
    mNormal = {0.0f, 0.0f, 1.0f};
    mTexCoords.clear();
    mWinding = 0;
    mInside = false;
    mMisuse = 0;
}
