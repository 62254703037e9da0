// The launched editor under a window manager, driven by the pointer and
// the keyboard as the window system drives them: events go to the window
// under the pointer (or holding the keyboard focus) and Qt hands them on
// to its widgets and shortcuts, as it does with the X server's.
#pragma once

#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Shell/GVStageWindow.h"
#include "tests/TestSupport.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

namespace realinput {

inline QWindow* windowOf(const QWidget* w) { return w->window()->windowHandle(); }
inline QPoint inWindow(const QWidget* w, QPoint p) { return w->mapTo(w->window(), p); }
inline void press(QWidget* w, Qt::MouseButton b, QPoint p) { QTest::mousePress(windowOf(w), b, {}, inWindow(w, p)); }
inline void move(QWidget* w, QPoint p) { QTest::mouseMove(windowOf(w), inWindow(w, p)); }
inline void release(QWidget* w, Qt::MouseButton b, QPoint p) { QTest::mouseRelease(windowOf(w), b, {}, inWindow(w, p)); }
inline void click(QWidget* w, QPoint p)
{
    press(w, Qt::LeftButton, p);
    release(w, Qt::LeftButton, p);
    shelltest::settle();
}
// The button came up over another program: no release reaches the
// application, and its next moves come without the button.
inline void releasedElsewhere() { QTestPrivate::qtestMouseButtons = Qt::NoButton; }
// A key typed in whichever window has the keyboard focus.
inline void type(int key, Qt::KeyboardModifiers modifiers = {})
{
    QWindow* focus = QGuiApplication::focusWindow();
    ASSERT_NE(focus, nullptr) << "no window has the keyboard focus";
    QTest::keyClick(focus, Qt::Key(key), modifiers);
    shelltest::settle();
}

// The editor with an untitled document, its stage window in front, under
// openbox.
class Fixture : public filetest::FileCommandsFixture {
protected:
    void SetUp() override
    {
        FileCommandsFixture::SetUp();
        ASSERT_TRUE(mManager.running()) << "openbox did not take the test display";
        ASSERT_TRUE(shelltest::bringToFront(mMain->oStageWindow()));
    }
    void TearDown() override
    {
        releasedElsewhere();
        FileCommandsFixture::TearDown();
    }

    testsupport::ScopedWindowManager mManager;
    shelltest::RoutingFilter mFilter;
};

} // namespace realinput
