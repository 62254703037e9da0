// The window manager the placement tests run under: it must really take
// the display, or those tests would pass without one, as on plain Xvfb.
#include "tests/TestSupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

void processUntil(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

TEST(ScopedWindowManagerTest, ManagesWindowsWhileItLivesAndLeavesTheDisplayAfter)
{
    {
        testsupport::ScopedWindowManager manager;
        ASSERT_TRUE(manager.running()) << "openbox did not take the test display";
        QWidget window;
        window.resize(200, 120);
        window.show();
        // A managed top-level window is reparented into a frame: its
        // client area lies inside the frame the manager drew around it.
        processUntil([&] { return window.frameGeometry() != window.geometry(); }, 5000);
        EXPECT_NE(window.frameGeometry(), window.geometry()) << "the window got no frame";
    }
    QWidget window;
    window.resize(200, 120);
    window.show();
    processUntil([&] { return window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed(); },
                 3000);
    EXPECT_EQ(window.frameGeometry(), window.geometry()) << "the manager outlived its scope";
}
