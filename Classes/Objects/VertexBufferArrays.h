// Geometry drawn from vertex buffers: the buffers' upload, and the
// texture-coordinate arrays of a face (one per texture unit the face maps
// that is on and holds a texture, all read from one buffer).
#pragma once

#include "Classes/Objects/GVGLObjectRecords.h"

#include <QOpenGLFunctions>

#include <GL/gl.h>

#include <vector>

namespace vertexbuffers {

// Fills the buffer (made on first use) with the bytes, bound to target.
inline void Upload(QOpenGLFunctions* gl, unsigned& name, unsigned target, const void* data, size_t bytes)
{
    if (name == 0)
        gl->glGenBuffers(1, &name);
    gl->glBindBuffer(target, name);
    gl->glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
}

// The same for a whole array.
template <class T>
inline void Upload(QOpenGLFunctions* gl, unsigned& name, unsigned target, const std::vector<T>& values)
{
    Upload(gl, name, target, values.data(), values.size() * sizeof(T));
}

// An element buffer of the indexes 0 .. count - 1 (geometry drawn in the
// order it was emitted).
inline void UploadSequentialIndexes(QOpenGLFunctions* gl, unsigned& name, unsigned count)
{
    std::vector<unsigned> indexes(count);
    for (unsigned i = 0; i < count; ++i)
        indexes[i] = i;
    Upload(gl, name, GL_ELEMENT_ARRAY_BUFFER, indexes);
}

// The face's mapped units that are on and hold a texture, in mapping
// order; slots past the face's list are skipped.
inline std::vector<int> TexturedUnits(const GVFaceRecord& face)
{
    std::vector<int> units;
    for (int u : face.mappedSlots) {
        if (u < 0 || u >= static_cast<int>(face.texSlots.size()))
            continue;
        const GVTextureSlot& slot = face.texSlots[static_cast<size_t>(u)];
        if (slot.on && slot.texture)
            units.push_back(u);
    }
    return units;
}

// On each unit, the coordinate array from the buffer (two floats a
// vertex). The buffer stays bound to GL_ARRAY_BUFFER.
inline void EnableTexCoords(QOpenGLFunctions* gl, const std::vector<int>& units, unsigned buffer)
{
    for (int u : units) {
        glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl->glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
    }
}

// Turns the units' arrays off and leaves unit 0 the client's active unit.
inline void DisableTexCoords(const std::vector<int>& units)
{
    for (int u : units) {
        glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glClientActiveTexture(GL_TEXTURE0);
}

} // namespace vertexbuffers
