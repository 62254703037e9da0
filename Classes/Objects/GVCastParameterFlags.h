// The channels most cast kinds animate: the general ones (position,
// rotation, size, centre, anchor, fade and volume: 0 to 16) and the link
// offset (75). Flat kinds have no depth (size Z, 8). A kind adds its own
// shape channels after these.
#pragma once

#include "Classes/Objects/GVGLObject.h"

namespace castparameterflags {

enum Depth { kWithDepth, kFlat };

inline void SetGeneral(GVParameterFlags& flags, Depth depth = kWithDepth)
{
    flags.fill(0);
    for (int n = 0; n <= 16; ++n)
        flags[static_cast<size_t>(n)] = depth == kFlat && n == 8 ? 0 : 1;
    flags[75] = 1;
}

// Channels first to last, both included.
inline void Add(GVParameterFlags& flags, int first, int last)
{
    for (int n = first; n <= last; ++n)
        flags[static_cast<size_t>(n)] = 1;
}

} // namespace castparameterflags
