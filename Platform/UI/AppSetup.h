// Process set-up that must happen around the creation of the
// QApplication (or QGuiApplication). Header-only: programs and test mains
// that link no widgets set up the same way.
#pragma once

#if defined(__GLIBC__) || defined(__linux__)
#include <malloc.h>
#endif

#include <QCoreApplication>
#include <QSurfaceFormat>

#include <clocale>

namespace platform {

// Before the application object: the default OpenGL format (compatibility
// profile with deprecated functions, depth 24, stencil 8) and shared
// contexts between all GL widgets.
inline void prepareApplicationAttributes()
{
    // The software renderer allocates and frees large vertex buffers for
    // every display list it replays. With glibc's moving mmap and trim
    // thresholds, how those buffers are served depends on the allocation
    // history of the process: in some processes each one was mapped or
    // grown afresh and zero-filled by the kernel, and a frame of 1,000
    // objects took 0.45-2 s instead of 50 ms. Fixed thresholds keep them in
    // the heap for every process.
#ifdef M_MMAP_THRESHOLD
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    // A 2.1 request gives a compatibility context on Mesa; asking for a
    // newer compatibility context without DeprecatedFunctions yields Core.
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setOption(QSurfaceFormat::DeprecatedFunctions);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setAlphaBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
}

// After the application object: it sets the C library locale from the
// environment, which would make number parsing (libplist, strtod) depend
// on the user's locale. Numbers are always read and written in the C
// locale.
inline void finishApplicationSetup()
{
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace platform
