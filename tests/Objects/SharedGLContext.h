// A GL context of the stage views' share group on an offscreen surface,
// made current for one test.
#pragma once

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <GL/gl.h>

namespace texturetest {

class SharedGLContext {
public:
    // False when this display has no OpenGL (the test then skips).
    bool makeCurrent()
    {
        mSurface.setFormat(QSurfaceFormat::defaultFormat());
        mSurface.create();
        mContext.setFormat(QSurfaceFormat::defaultFormat());
        mContext.setShareContext(QOpenGLContext::globalShareContext());
        if (!mContext.create() || !mContext.makeCurrent(&mSurface))
            return false;
        while (glGetError() != GL_NO_ERROR) {
        }
        return true;
    }
    QOpenGLFunctions* functions() { return mContext.functions(); }
    void release()
    {
        if (QOpenGLContext::currentContext() == &mContext)
            mContext.doneCurrent();
    }

private:
    QOffscreenSurface mSurface;
    QOpenGLContext mContext;
};

} // namespace texturetest
