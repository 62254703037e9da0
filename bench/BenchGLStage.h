// What the offscreen stage benchmarks share: a context drawing into a
// square framebuffer with the texture-unit cache the casts draw through,
// the start of a frame, the stage's traversal, the placement of object
// i of a 10 x 10 x 10 block in front of the camera, the checker picture
// the objects wear, and the program's main.
#pragma once

#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Objects/GVTextureUnitState.h"
#include "Classes/Objects/GeometryHelpers.h"
#include "Platform/UI/AppSetup.h"

#include "bench/BenchReporter.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

#include <GL/gl.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <memory>

namespace benchstage {

class GLStage {
public:
    explicit GLStage(int frameSize)
        : mFrameSize(frameSize)
    {
    }

    // Makes the context current on an offscreen surface, binds a
    // framebuffer of frameSize squared and installs the texture units.
    // Textures made afterwards live in the stage's share group.
    bool open()
    {
        mSurface.setFormat(QSurfaceFormat::defaultFormat());
        mSurface.create();
        mContext.setFormat(QSurfaceFormat::defaultFormat());
        mContext.setShareContext(QOpenGLContext::globalShareContext());
        if (!mContext.create() || !mContext.makeCurrent(&mSurface))
            return false;
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        mPreviousFramebuffer = static_cast<GLuint>(previous);
        mFbo = std::make_unique<QOpenGLFramebufferObject>(mFrameSize, mFrameSize,
                                                          QOpenGLFramebufferObject::CombinedDepthStencil);
        mFbo->bind();
        mUnits = std::make_unique<GVTextureUnitState>(8);
        mUnits->InitTexturesUnits();
        mPass.texOld = mUnits.get();
        return true;
    }

    // Undoes open; the casts drawn through the units must be gone first.
    void close()
    {
        mPass.texOld = nullptr;
        mUnits.reset();
    }
    // Unbinds the framebuffer and releases the context, after the
    // textures made in it are gone.
    void closeContext()
    {
        if (mFbo) {
            mContext.functions()->glBindFramebuffer(GL_FRAMEBUFFER, mPreviousFramebuffer);
            mFbo.reset();
        }
        mContext.doneCurrent();
    }

    // Clears the frame, sets the projection and the camera 30 units back,
    // depth on, blending off, fade and volume full.
    void beginFrame() const
    {
        glViewport(0, 0, mFrameSize, mFrameSize);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-1, 1, -1, 1, 2, 200);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0, 0, -30);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
    }
    // Ends beginFrame once the caller's own state is set.
    void storeView()
    {
        mPass.viewMatrix.StoreViewMatrix();
        gGlobalFade = 1.0f;
        gGlobalVolume = 255.0f;
    }
    // The drawing pass the stage's casts draw in.
    DrawPass& pass() { return mPass; }

    int frameSize() const { return mFrameSize; }
    GVTextureUnitState* units() const { return mUnits.get(); }

private:
    int mFrameSize;
    QOffscreenSurface mSurface;
    QOpenGLContext mContext;
    std::unique_ptr<QOpenGLFramebufferObject> mFbo;
    GLuint mPreviousFramebuffer = 0;
    std::unique_ptr<GVTextureUnitState> mUnits;
    DrawPass mPass;
};

// The stage's traversal: matrices pushed and popped around each live
// node, fade and volume restored after each, the whole walk one pass of
// the tree as the stage's (objects may leave their texture units to the
// next one).
inline void playTree(GVTreeNode* node, int frame, DrawPass& pass)
{
    struct TreePlay {
        DrawPass& pass;
        explicit TreePlay(DrawPass& p)
            : pass(p)
        {
            pass.BeginTree();
        }
        ~TreePlay() { pass.EndTree(); }
    } play(pass);
    GVSprite* s = node->mSpriteOfItem();
    if (!s) {
        for (int i = 0; i < std::max(0, node->numberOfChildren()); ++i)
            playTree(node->childAtIndex(i), frame, pass);
        return;
    }
    if (!s->ShouldPlayFrame(frame))
        return;
    const float fade = gGlobalFade;
    const float volume = gGlobalVolume;
    glPushMatrix();
    if (s->PlaceObjectAtTime(frame, pass)) {
        for (int i = 0; i < std::max(0, node->numberOfChildren()); ++i)
            playTree(node->childAtIndex(i), frame, pass);
    }
    glPopMatrix();
    gGlobalFade = fade;
    gGlobalVolume = volume;
}

// Grid position of object i, in a 10 x 10 x 10 block in front of the camera.
inline void blockPosition(int i, float out[3])
{
    out[0] = static_cast<float>(i % 10) * 2.0f - 9.0f;
    out[1] = static_cast<float>((i / 10) % 10) * 2.0f - 9.0f;
    out[2] = -static_cast<float>(i / 100) * 2.0f;
}

// Object i's channels: its block position, a turn of its own, scale 1.2,
// full material and opacity.
inline void placeInBlock(int i, float* p)
{
    blockPosition(i, p);
    p[3] = static_cast<float>(i * 7 % 360);
    p[4] = static_cast<float>(i * 13 % 360);
    p[6] = p[7] = p[8] = 1.2f;
    p[12] = p[13] = p[14] = 50.0f;
    p[15] = 100.0f;
    p[16] = 255.0f;
}

// A 64 x 64 checker of 8-pixel squares, orange and blue, saved at path
// from an image of that format; whether it was written.
inline bool saveCheckerPicture(const QString& path, QImage::Format format)
{
    QImage checker(64, 64, format);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            checker.setPixel(x, y, ((x / 8 + y / 8) % 2) ? qRgb(230, 120, 40) : qRgb(40, 90, 200));
    return checker.save(path);
}

// The main of a program whose benchmarks share one stage: the stage is
// opened once (global points at it while it is open; benchmarks skip when
// it is null) and closed after the run.
// With a summary, the runs' CPU times are kept and the summary is called
// with them after the run (while the stage is still open), to print ratios.
template <class Stage>
int runWithStage(int argc, char** argv, Stage*& global, const char* program, const char* about,
                 const std::function<void(const benchfigures::MedianCpuReporter&)>& summary = {})
{
    benchoptions::Options options(program, std::string(about) + " Needs a GL context (an X display).");
    benchfigures::withGoogleBenchmark(options).parse(argc, argv);
    platform::prepareApplicationAttributes();
    QGuiApplication app(argc, argv);
    platform::finishApplicationSetup();

    Stage stage;
    if (stage.open())
        global = &stage;
    else
        std::fprintf(stderr, "%s: no OpenGL context or stage could be made\n", program);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchfigures::MedianCpuReporter reporter;
    if (summary)
        benchmark::RunSpecifiedBenchmarks(&reporter);
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (summary)
        summary(reporter);

    global = nullptr;
    stage.close();
    return 0;
}

} // namespace benchstage
