// A GL context of the stage views' share group on an offscreen surface,
// made current for one test.
#pragma once

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include "Platform/GLContext.h"

#include <GL/gl.h>

namespace texturetest {

class SharedGLContext {
public:
    // False when this display has no OpenGL (the test then skips).
    // asStageContext: drawn with as a stage view's context is.
    bool makeCurrent(bool asStageContext = false)
    {
        mSurface.setFormat(QSurfaceFormat::defaultFormat());
        mSurface.create();
        mContext.setFormat(QSurfaceFormat::defaultFormat());
        mContext.setShareContext(QOpenGLContext::globalShareContext());
        if (!mContext.create() || !mContext.makeCurrent(&mSurface))
            return false;
        while (glGetError() != GL_NO_ERROR) {
        }
        if (asStageContext)
            platform::gl::noteCurrentContext();
        return true;
    }
    QOpenGLFunctions* functions() { return mContext.functions(); }
    void release()
    {
        platform::gl::forgetContext(&mContext);
        if (QOpenGLContext::currentContext() == &mContext)
            mContext.doneCurrent();
    }

private:
    QOffscreenSurface mSurface;
    QOpenGLContext mContext;
};

} // namespace texturetest
