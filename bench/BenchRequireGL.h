// For benchmarks whose documents make textures (pictures, texts): without
// an OpenGL context every texture load fails, and what would be measured
// is an open that skips the work the editor does. The editor itself does
// not start without a display, so such a benchmark refuses to run too.
#pragma once

#include "Platform/GLContext.h"

#include <cstdio>

namespace benchfigures {

// Whether a context of the stage's share group can be made; when not,
// says why on stderr, naming the program.
inline bool requireStageGL(const char* program)
{
    if (platform::gl::offscreenContext(nullptr))
        return true;
    std::fprintf(stderr,
                 "%s: no OpenGL context (no X display, or no GL on it): the documents' pictures could not become "
                 "textures, so the figures would not be the editor's. Not run; run it under an X display "
                 "(scripts/own-display).\n",
                 program);
    return false;
}

} // namespace benchfigures
