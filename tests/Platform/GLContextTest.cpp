// The GL context module: guards put back the context and surface that were
// current, the offscreen context belongs to the share group, and context
// listeners see a first use once and every later switch.
#include "Platform/GLContext.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

#define GLCONTEXT_REQUIRE_GL(ok)                                                                                  \
    do {                                                                                                         \
        if (!(ok)) {                                                                                             \
            if (std::getenv("ANIMORA_REQUIRE_GL"))                                                               \
                FAIL() << "no OpenGL context";                                                                   \
            GTEST_SKIP() << "no OpenGL context on this display";                                                 \
        }                                                                                                        \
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

} // namespace
