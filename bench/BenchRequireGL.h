// For benchmarks of what the editor draws or textures (stage views,
// pictures, texts): without an OpenGL context a stage view cannot be made
// (Qt crashes in it) and every texture load fails, so what would be
// measured is not the editor's work. The editor itself does not start
// without a display, so such a benchmark refuses to run too.
#pragma once

#include "Platform/GLContext.h"

#include <cstdio>

namespace benchfigures {

// Whether a context of the stage's share group can be made; when not,
// says why on stderr, naming the program. Such a program ends with status 2.
inline bool requireStageGL(const char* program)
{
    if (platform::gl::offscreenContext(nullptr))
        return true;
    std::fprintf(stderr,
                 "%s: no OpenGL context (no X display, or no GL on it): no stage view could draw and no picture "
                 "could become a texture, so the figures would not be the editor's. Not run; run it under an X "
                 "display (scripts/own-display).\n",
                 program);
    return false;
}

} // namespace benchfigures
