// Windows kept whole on the screen, under a window manager that frames
// and places them as on a desktop.
#include "Platform/UI/ScreenFitting.h"
#include "tests/TestSupport.h"
#include "tests/XFrames.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

TEST(FrameFittedInto, MovesInByTheShortestWayAndShrinksOnlyWhatIsTooLarge)
{
    const QRect area(0, 20, 1000, 700);
    struct Case {
        const char* what;
        QRect frame;
        QSize minimum;
        QRect fitted;
    };
    const Case cases[] = {
        {"inside", {100, 100, 300, 200}, {}, {100, 100, 300, 200}},
        {"touching every edge", area, {}, area},
        {"past the bottom", {100, 600, 300, 200}, {}, {100, 520, 300, 200}},
        {"past the right", {900, 100, 300, 200}, {}, {700, 100, 300, 200}},
        {"above the top", {100, 0, 300, 200}, {}, {100, 20, 300, 200}},
        {"far off to the top left", {-5000, -4000, 300, 200}, {}, {0, 20, 300, 200}},
        {"far off to the bottom right", {9000, 9000, 300, 200}, {}, {700, 520, 300, 200}},
        {"taller than the area", {100, 300, 300, 900}, {}, {100, 20, 300, 700}},
        {"wider than the area", {-50, 100, 1200, 200}, {}, {0, 100, 1000, 200}},
        {"larger both ways", {500, 500, 2000, 2000}, {}, area},
        // A window that cannot be that small keeps its title bar on screen.
        {"minimum larger than the area", {500, 500, 2000, 2000}, {1100, 800}, {0, 20, 1100, 800}},
        {"minimum smaller than the area", {100, 300, 300, 900}, {100, 400}, {100, 20, 300, 700}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::frameFittedInto(c.frame, area, c.minimum), c.fitted) << c.what;
    // Nothing to fit into: the frame stays.
    EXPECT_EQ(platform::frameFittedInto({5, 5, 10, 10}, QRect()), QRect(5, 5, 10, 10));
}

class ScreenFittingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mManager.running()) << "openbox did not take the test display";
        platform::keepWindowsOnScreen();
    }
    static QRect area() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // The window's frame as the window manager drew it, none before.
    static std::optional<QRect> frameOf(QWidget* window)
    {
        return xframes::frameOnRoot(connection(), xcb_window_t(window->winId()));
    }
    static xcb_connection_t* connection()
    {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        return x11 ? x11->connection() : nullptr;
    }
    // Whether the window manager has answered everything the program asked
    // of it about the window so far (within a bounded time).
    static bool managerCaughtUp(QWidget* window)
    {
        return xframes::managerCaughtUp(connection(), xcb_window_t(window->winId()));
    }
    // Once the window manager has made what the program asked (a show, a
    // move or a resize), runs events until the window is framed and its
    // frame lies within the screen; whether it still does once the manager
    // has answered everything asked of it by then (nothing moves it out
    // again), and the program has taken the place the server gives it.
    static bool framedWithin(QWidget* window)
    {
        const auto within = [&] {
            const std::optional<QRect> frame = frameOf(window);
            return frame && area().contains(*frame);
        };
        const auto taken = [&] {
            return xframes::placeOnRoot(connection(), xcb_window_t(window->winId())) == window->geometry();
        };
        return managerCaughtUp(window) && testsupport::waitFor(within, 8000) && managerCaughtUp(window) && within()
               && testsupport::waitFor(taken, 8000);
    }
    static std::string describe(QWidget* window)
    {
        const QRect f = frameOf(window).value_or(QRect());
        const QRect a = area();
        return QStringLiteral("frame %1,%2 %3x%4 on %5,%6 %7x%8")
            .arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height())
            .arg(a.x()).arg(a.y()).arg(a.width()).arg(a.height())
            .toStdString();
    }

    testsupport::ScopedWindowManager mManager;
};

TEST_F(ScreenFittingTest, ShownWindowsLieWhollyOnTheScreenFrameIncluded)
{
    struct Case {
        const char* what;
        bool placed;  // by the program before show()
        QPoint at;    // its client area's top left
        QSize size;
        bool shrinks; // larger than the screen
    };
    const QRect a = area();
    const Case cases[] = {
        {"left to the system, taller than the screen", false, {}, {500, a.height() + 300}, true},
        {"left to the system, wider than the screen", false, {}, {a.width() + 300, 400}, true},
        {"placed past the bottom right", true, a.bottomRight() - QPoint(200, 150), {400, 300}, false},
        // The client area at the very top: its title bar would be above it.
        {"placed at the top left corner", true, a.topLeft(), {400, 300}, false},
        {"a saved place off every screen", true, {-5000, -4000}, {300, 200}, false},
        {"placed, and larger than the screen", true, {200, 200}, {a.width() + 50, a.height() + 50}, true},
    };
    for (const Case& c : cases) {
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle(QString::fromLatin1(c.what));
        if (c.placed)
            window->setGeometry(QRect(c.at, c.size));
        else
            window->resize(c.size);
        window->show();
        EXPECT_TRUE(framedWithin(window.get())) << c.what << ": " << describe(window.get());
        if (c.shrinks)
            EXPECT_NE(window->size(), c.size) << c.what;
        else
            EXPECT_EQ(window->size(), c.size) << c.what;
    }
}

TEST_F(ScreenFittingTest, AShownWindowTheProgramMovesOrEnlargesOutIsBroughtBack)
{
    QWidget window;
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(framedWithin(&window)) << describe(&window);
    const QRect a = area();
    // A frame put back after show(), as a saved one is, past the bottom.
    window.setGeometry(QRect(a.center().x(), a.bottom() - 100, 400, 300));
    EXPECT_TRUE(framedWithin(&window)) << describe(&window);
    EXPECT_EQ(window.size(), QSize(400, 300));
    // Made taller than the screen.
    window.resize(400, a.height() + 200);
    EXPECT_TRUE(framedWithin(&window)) << describe(&window);
    EXPECT_LT(window.height(), a.height());
    // Hidden, then shown again where the window manager places it anew.
    window.hide();
    QApplication::processEvents();
    window.move(a.right() - 10, a.bottom() - 10);
    window.show();
    EXPECT_TRUE(framedWithin(&window)) << describe(&window);
}

TEST_F(ScreenFittingTest, PopUpsAndFramelessWindowsKeepTheirPlace)
{
    const QRect a = area();
    // A frameless window the program lays over another at an exact place,
    // partly past the screen's edge.
    QWidget overlay(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    const QRect place(a.right() - 50, 100, 200, 100);
    overlay.setGeometry(place);
    overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));
    // A framed window shown after it, partly past the screen's edge too,
    // is brought back: the fitter has looked at the windows since both
    // were placed, and the window manager has made what it asked.
    QWidget framed;
    framed.setGeometry(QRect(a.right() - 50, 300, 200, 100));
    framed.show();
    ASSERT_TRUE(framedWithin(&framed)) << describe(&framed);
    ASSERT_TRUE(managerCaughtUp(&overlay));
    EXPECT_EQ(xframes::placeOnRoot(connection(), xcb_window_t(overlay.winId())), std::optional<QRect>(place));
    EXPECT_EQ(overlay.geometry(), place);
}

} // namespace
