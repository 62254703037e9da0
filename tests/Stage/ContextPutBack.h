// Checks that calls which switch to a stage view's context put back the
// context and surface that were current before them: another context of
// the share group, or none.
#pragma once

#include "Platform/GLContext.h"

#include <gtest/gtest.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <functional>
#include <memory>
#include <vector>

namespace stagetest {

struct ContextCall {
    const char* name;
    std::function<void()> call;
};

class ContextPutBack {
public:
    // False when no second context can be made (no display).
    bool create()
    {
        surface.setFormat(QSurfaceFormat::defaultFormat());
        surface.create();
        other.setShareContext(platform::gl::sharedContext());
        other.setFormat(QSurfaceFormat::defaultFormat());
        return surface.isValid() && other.create();
    }

    // Runs each call, in order, once with the second context current and
    // once with none, and checks what is current after it.
    void check(const std::vector<ContextCall>& calls)
    {
        for (const ContextCall& c : calls) {
            for (QOpenGLContext* before : {&other, static_cast<QOpenGLContext*>(nullptr)}) {
                SCOPED_TRACE(testing::Message() << c.name << (before ? ", another context current" : ", none current"));
                if (before) {
                    ASSERT_TRUE(other.makeCurrent(&surface));
                } else if (QOpenGLContext* current = QOpenGLContext::currentContext()) {
                    current->doneCurrent();
                }
                c.call();
                QOpenGLContext* after = QOpenGLContext::currentContext();
                EXPECT_EQ(after, before);
                if (before && after == before) {
                    EXPECT_EQ(after->surface(), &surface);
                }
            }
        }
        other.doneCurrent();
    }

    QOffscreenSurface surface;
    QOpenGLContext other;
};

} // namespace stagetest
