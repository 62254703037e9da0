// What the extruded solids (paths and 3D text) share when they fill their
// vertex buffers.
#pragma once

#include "Classes/Objects/GVGLObjectRecords.h"

#include <QOpenGLFunctions>

#include <vector>

namespace extrusion {

// Texture coordinates of the face's mapped texture units that are on and
// hold a texture, from one buffer.
inline std::vector<int> texturedUnits(const GVFaceRecord& face)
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

inline void uploadArray(QOpenGLFunctions* gl, unsigned& name, unsigned target, const void* data, size_t bytes)
{
    if (name == 0)
        gl->glGenBuffers(1, &name);
    gl->glBindBuffer(target, name);
    gl->glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
}

} // namespace extrusion
