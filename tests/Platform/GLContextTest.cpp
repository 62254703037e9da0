// The GL context module: guards put back the context and surface that were
// current, the offscreen context belongs to the share group, and context
// listeners see a first use once and every later switch.
#include "Platform/GLContext.h"
#include "tests/TestSupport.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

namespace {

#define GLCONTEXT_REQUIRE_GL(ok)                                                                                  \
    do {                                                                                                         \
        if (!(ok))                                                                                               \
            ANIMORA_NO_GL("no OpenGL context on this display");                                                  \
    } while (0)

TEST(GLContext, GuardsRestoreThePreviousContextAndSurface)
{
    QSurface* shared = nullptr;
    QOpenGLContext* offscreen = platform::gl::offscreenContext(&shared);
    GLCONTEXT_REQUIRE_GL(offscreen && shared);
    EXPECT_TRUE(platform::gl::belongsToShareGroup(offscreen));

    // A context of its own, outside the share group.
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext own;
    ASSERT_TRUE(own.create());
    ASSERT_TRUE(own.makeCurrent(&surface));
    {
        platform::gl::SharedContextScope scope;
        ASSERT_TRUE(scope.isValid());
        EXPECT_EQ(QOpenGLContext::currentContext(), offscreen);
        {
            platform::gl::ScopedContext inner(&own, &surface);
            EXPECT_TRUE(inner.isValid());
            EXPECT_EQ(QOpenGLContext::currentContext(), &own);
        }
        EXPECT_EQ(QOpenGLContext::currentContext(), offscreen);
    }
    EXPECT_EQ(QOpenGLContext::currentContext(), &own);
    EXPECT_EQ(own.surface(), &surface);
    own.doneCurrent();

    // Nothing current before: nothing current after.
    {
        platform::gl::SharedContextScope scope;
        EXPECT_TRUE(scope.isValid());
    }
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    // A context that cannot be used leaves the current one alone.
    {
        platform::gl::ScopedContext nothing(nullptr, nullptr);
        EXPECT_FALSE(nothing.isValid());
    }
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
}

// A guard that switches nothing itself puts back the context current
// before, whatever the code in its life switched to; with none current
// before it releases or leaves the last one as asked; a context that went
// away meanwhile is not touched.
TEST(GLContext, KeepGuardPutsBackWhatCodeInsideSwitched)
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext before, inside;
    GLCONTEXT_REQUIRE_GL(before.create() && inside.create());
    using Keep = platform::gl::ScopedContext::Keep;
    struct Case {
        const char* name;
        QOpenGLContext* current; // before the guard; null for none
        Keep keep;
        QOpenGLContext* after; // expected after the guard
    };
    const Case cases[] = {
        {"previous back, releasing", &before, Keep::ReleaseIfNoneWas, &before},
        {"previous back, leaving", &before, Keep::LeaveIfNoneWas, &before},
        {"none before, released", nullptr, Keep::ReleaseIfNoneWas, nullptr},
        {"none before, left as switched", nullptr, Keep::LeaveIfNoneWas, &inside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.current) {
            ASSERT_TRUE(c.current->makeCurrent(&surface));
        } else if (QOpenGLContext* now = QOpenGLContext::currentContext()) {
            now->doneCurrent();
        }
        {
            const platform::gl::ScopedContext guard(c.keep);
            EXPECT_TRUE(guard.isValid());
            ASSERT_TRUE(inside.makeCurrent(&surface));
        }
        EXPECT_EQ(QOpenGLContext::currentContext(), c.after);
        if (c.after) {
            EXPECT_EQ(c.after->surface(), &surface);
        }
    }
    // Nothing switched inside: the current context stays, not made
    // current again.
    ASSERT_TRUE(before.makeCurrent(&surface));
    {
        const platform::gl::ScopedContext guard(Keep::ReleaseIfNoneWas);
    }
    EXPECT_EQ(QOpenGLContext::currentContext(), &before);

    // The context current before goes away inside: the guard touches it
    // not, releasing what is current or leaving it.
    for (Keep keep : {Keep::ReleaseIfNoneWas, Keep::LeaveIfNoneWas}) {
        auto* doomed = new QOpenGLContext;
        ASSERT_TRUE(doomed->create());
        ASSERT_TRUE(doomed->makeCurrent(&surface));
        {
            const platform::gl::ScopedContext guard(keep);
            ASSERT_TRUE(inside.makeCurrent(&surface));
            delete doomed;
        }
        EXPECT_EQ(QOpenGLContext::currentContext(), keep == Keep::ReleaseIfNoneWas ? nullptr : &inside);
    }
    if (QOpenGLContext* now = QOpenGLContext::currentContext())
        now->doneCurrent();
}

// Qt composes windows with contexts of the share group whose state is
// its own: resources are made in a stage context instead.
TEST(GLContext, SharedScopeUsesOnlyStageContexts)
{
    QSurface* shared = nullptr;
    QOpenGLContext* offscreen = platform::gl::offscreenContext(&shared);
    GLCONTEXT_REQUIRE_GL(offscreen && shared);
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext foreign, stage;
    for (QOpenGLContext* c : {&foreign, &stage}) {
        c->setShareContext(platform::gl::sharedContext());
        ASSERT_TRUE(c->create());
    }
    ASSERT_TRUE(stage.makeCurrent(&surface));
    platform::gl::noteCurrentContext();
    const struct {
        QOpenGLContext* current;
        QOpenGLContext* used;
    } cases[] = {{&foreign, offscreen}, {&stage, &stage}, {offscreen, offscreen}};
    for (const auto& c : cases) {
        QSurface* s = c.current == offscreen ? shared : &surface;
        ASSERT_TRUE(c.current->makeCurrent(s));
        EXPECT_EQ(platform::gl::isStageContext(c.current), c.used == c.current);
        {
            platform::gl::SharedContextScope scope;
            ASSERT_TRUE(scope.isValid());
            EXPECT_EQ(QOpenGLContext::currentContext(), c.used);
        }
        EXPECT_EQ(QOpenGLContext::currentContext(), c.current);
    }
    platform::gl::forgetContext(&stage);
    EXPECT_FALSE(platform::gl::isStageContext(&stage));
    QOpenGLContext::currentContext()->doneCurrent();
}

// Inside the guard no client array is on; afterwards every one is back
// with its pointer.
TEST(GLContext, ClientArraysScopeSwitchesEveryArrayOffAndBack)
{
    QSurface* shared = nullptr;
    QOpenGLContext* offscreen = platform::gl::offscreenContext(&shared);
    GLCONTEXT_REQUIRE_GL(offscreen && shared);
    platform::gl::ScopedContext current(offscreen, shared);
    ASSERT_TRUE(current.isValid());
    QOpenGLExtraFunctions* gl = offscreen->extraFunctions();
    std::vector<float> data(64, 0.5f);
    gl->glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, data.data());
    gl->glEnableVertexAttribArray(0);
    gl->glEnableVertexAttribArray(3);
    glColorPointer(4, GL_FLOAT, 0, data.data());
    glEnableClientState(GL_COLOR_ARRAY);
    glClientActiveTexture(GL_TEXTURE2);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    const auto attribute = [gl](GLuint a) {
        GLint on = 0;
        gl->glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
        return on != 0;
    };
    const auto coordsOn = [](GLenum unit) {
        GLint previous = 0;
        glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &previous);
        glClientActiveTexture(unit);
        const bool on = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
        glClientActiveTexture(static_cast<GLenum>(previous));
        return on;
    };
    {
        const platform::gl::ClientArraysScope arrays;
        EXPECT_FALSE(attribute(0));
        EXPECT_FALSE(attribute(3));
        EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
        EXPECT_FALSE(coordsOn(GL_TEXTURE2));
        GLint unit = 0;
        glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &unit);
        EXPECT_EQ(unit, GL_TEXTURE0);
    }
    EXPECT_TRUE(attribute(0));
    EXPECT_TRUE(attribute(3));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_TRUE(coordsOn(GL_TEXTURE2));
    void* pointer = nullptr;
    gl->glGetVertexAttribPointerv(0, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, data.data());
    gl->glDisableVertexAttribArray(0);
    gl->glDisableVertexAttribArray(3);
    glDisableClientState(GL_COLOR_ARRAY);
    glClientActiveTexture(GL_TEXTURE2);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glClientActiveTexture(GL_TEXTURE0);
}

TEST(GLContext, ListenersSeeFirstUseAndSwitches)
{
    QSurface* shared = nullptr;
    QOpenGLContext* offscreen = platform::gl::offscreenContext(&shared);
    GLCONTEXT_REQUIRE_GL(offscreen);
    QOpenGLContext other;
    ASSERT_TRUE(other.create());
    std::vector<std::pair<QOpenGLContext*, bool>> seen;
    const int id = platform::gl::addContextListener(
        [&seen](QOpenGLContext* c, bool first) { seen.emplace_back(c, first); });
    platform::gl::forgetContext(offscreen);
    platform::gl::forgetContext(&other);
    EXPECT_TRUE(platform::gl::noteDrawingContext(offscreen));
    EXPECT_FALSE(platform::gl::noteDrawingContext(offscreen)); // no change
    EXPECT_TRUE(platform::gl::noteDrawingContext(&other));
    EXPECT_TRUE(platform::gl::noteDrawingContext(offscreen));
    platform::gl::forgetContext(&other);
    EXPECT_TRUE(platform::gl::noteDrawingContext(&other)); // a new context again
    platform::gl::removeContextListener(id);
    EXPECT_TRUE(platform::gl::noteDrawingContext(offscreen));
    const std::vector<std::pair<QOpenGLContext*, bool>> expected{
        {offscreen, true}, {&other, true}, {offscreen, false}, {&other, true}};
    EXPECT_EQ(seen, expected);
    platform::gl::forgetContext(&other);
}

// A guard that switches through a function (a widget's own makeCurrent)
// puts back what was current, or none; when the function leaves another
// context current the guard is not valid and restores at once. Drawing
// that resumes in a stage context is told to the listeners, so state
// cached for the context switched to is not taken for it.
TEST(GLContext, GuardsSwitchingThroughAFunctionPutBackAndTellTheResumedContext)
{
    QSurface* shared = nullptr;
    QOpenGLContext* offscreen = platform::gl::offscreenContext(&shared);
    GLCONTEXT_REQUIRE_GL(offscreen && shared);
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext inside;
    inside.setShareContext(platform::gl::sharedContext());
    ASSERT_TRUE(inside.create());
    const auto switchInside = [&] { inside.makeCurrent(&surface); };
    for (QOpenGLContext* before : {offscreen, static_cast<QOpenGLContext*>(nullptr)}) {
        SCOPED_TRACE(before ? "offscreen before" : "none before");
        if (before)
            ASSERT_TRUE(before->makeCurrent(shared));
        else if (QOpenGLContext* c = QOpenGLContext::currentContext())
            c->doneCurrent();
        {
            const platform::gl::ScopedContext guard(&inside, switchInside);
            EXPECT_TRUE(guard.isValid());
            EXPECT_EQ(QOpenGLContext::currentContext(), &inside);
        }
        EXPECT_EQ(QOpenGLContext::currentContext(), before);
        if (before) {
            EXPECT_EQ(QOpenGLContext::currentContext()->surface(), shared);
        }
        {
            // The function switched to something else: refused, put back.
            const platform::gl::ScopedContext guard(offscreen, switchInside);
            EXPECT_FALSE(guard.isValid());
            EXPECT_EQ(QOpenGLContext::currentContext(), before);
        }
        EXPECT_EQ(QOpenGLContext::currentContext(), before);
    }

    // Drawing moves to `inside` and comes back to the offscreen context.
    std::vector<QOpenGLContext*> told;
    const int id = platform::gl::addContextListener([&told](QOpenGLContext* c, bool) { told.push_back(c); });
    ASSERT_TRUE(offscreen->makeCurrent(shared));
    platform::gl::noteDrawingContext(offscreen);
    told.clear();
    {
        const platform::gl::ScopedContext guard(&inside, [&] {
            switchInside();
            platform::gl::noteCurrentContext();
        });
        ASSERT_TRUE(guard.isValid());
    }
    platform::gl::removeContextListener(id);
    EXPECT_EQ(told, (std::vector<QOpenGLContext*>{&inside, offscreen}));
    EXPECT_EQ(platform::gl::lastDrawingContext(), offscreen);
    platform::gl::forgetContext(&inside);
    offscreen->doneCurrent();
}

// A job on a context of its own: the caller goes on while it runs (the job
// waits for the caller here), and what it makes is there, whole, for the
// group's other contexts once waited for.
TEST(GLContext, BackgroundJobMakesWhatTheGroupsContextsRead)
{
    QSurface* shared = nullptr;
    QOpenGLContext* offscreen = platform::gl::offscreenContext(&shared);
    GLCONTEXT_REQUIRE_GL(offscreen && shared);
    if (!QOpenGLContext::supportsThreadedOpenGL())
        GTEST_SKIP() << "no threaded OpenGL on this display";
    ASSERT_TRUE(offscreen->makeCurrent(shared));
    const std::vector<uint32_t> texels{0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
    std::promise<void> go;
    std::shared_future<void> started = go.get_future().share();
    GLuint texture = 0;
    std::thread::id ranOn;
    platform::gl::BackgroundJob job([&] {
        // Run by the constructor itself, it would find the caller not gone on.
        if (started.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
            return;
        ranOn = std::this_thread::get_id();
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    });
    // Still waiting for the caller: the constructor did not run it.
    EXPECT_EQ(texture, 0u);
    go.set_value();
    job.wait();
    EXPECT_TRUE(job.ranInBackground());
    EXPECT_NE(ranOn, std::this_thread::get_id());
    ASSERT_NE(texture, 0u);

    QOpenGLExtraFunctions* f = offscreen->extraFunctions();
    GLuint fbo = 0;
    f->glGenFramebuffers(1, &fbo);
    f->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    ASSERT_EQ(f->glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    std::vector<uint32_t> read(4, 0);
    glReadPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
    EXPECT_EQ(read, texels);
    f->glBindFramebuffer(GL_FRAMEBUFFER, offscreen->defaultFramebufferObject());
    f->glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &texture);
    offscreen->doneCurrent();
}

// Off the main thread no surface can be made: the job runs in wait(), on
// the caller's thread, and never before.
TEST(GLContext, BackgroundJobOffTheMainThreadRunsWhenWaitedFor)
{
    std::thread::id ranOn;
    int runs = 0;
    std::thread::id caller;
    std::thread([&] {
        caller = std::this_thread::get_id();
        platform::gl::BackgroundJob job([&] {
            ranOn = std::this_thread::get_id();
            ++runs;
        });
        EXPECT_EQ(runs, 0);
        job.wait();
        job.wait();
        EXPECT_FALSE(job.ranInBackground());
    }).join();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranOn, caller);
}

} // namespace
