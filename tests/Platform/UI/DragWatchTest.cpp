// The watch over a widget's drag: each way a release can be lost tells the
// owner once, the widget's own move and grab inside their event, the rest
// on the next pass of the event loop; the drag's own events, a stopped
// watch and a drag begun since tell nothing.
#include "Platform/UI/DragWatch.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QTest::qWait(5);
    }
}

bool activate(QWidget* w)
{
    w->show();
    w->raise();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

// A window with the dragged widget and a neighbour, pressed on the widget
// with the left button through the window, as the window system does.
class DragWatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(300, 200);
        dragged = new QWidget(window.get());
        dragged->setGeometry(10, 10, 120, 80);
        neighbour = new QWidget(window.get());
        neighbour->setGeometry(160, 10, 120, 80);
        watch = std::make_unique<platform::DragWatch>(dragged, [this] { ++lost; });
        ASSERT_TRUE(activate(window.get()));
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, QPoint(40, 40));
        watch->start(Qt::LeftButton);
    }
    void TearDown() override
    {
        QTestPrivate::qtestMouseButtons = Qt::NoButton;
        watch.reset();
        window.reset();
    }

    std::unique_ptr<QWidget> window;
    QWidget* dragged = nullptr;
    QWidget* neighbour = nullptr;
    std::unique_ptr<platform::DragWatch> watch;
    int lost = 0;
};

} // namespace

TEST_F(DragWatchTest, EachWayOutTellsOnceOnTheNextPass)
{
    QWidget other;
    other.resize(100, 100);
    struct Case {
        const char* what;
        std::function<void()> happen;
    };
    const Case cases[] = {
        {"a move without the button (released elsewhere)",
         [] {
             QTestPrivate::qtestMouseButtons = Qt::NoButton;
             QTest::mouseMove(QGuiApplication::focusWindow(), QPoint(200, 150));
         }},
        {"the button released on another widget",
         [this] {
             QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), neighbour->mapToGlobal(QPointF(5, 5)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
             // Delivered as the window system's events are.
             QSpontaneKeyEvent::setSpontaneous(&up);
             qApp->notify(neighbour, &up);
         }},
        {"the widget hidden", [this] { dragged->hide(); }},
        {"its window closed", [this] { window->hide(); }},
        {"another window takes the focus", [&other] { ASSERT_TRUE(activate(&other)); }},
        {"its mouse grab taken",
         [this] {
             QEvent ungrab(QEvent::UngrabMouse);
             QApplication::sendEvent(dragged, &ungrab);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        other.hide();
        dragged->show();
        ASSERT_TRUE(activate(window.get()));
        settle();
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, QPoint(40, 40));
        watch->start(Qt::LeftButton);
        lost = 0;
        c.happen();
        EXPECT_FALSE(watch->isWatching());
        settle();
        EXPECT_EQ(lost, 1);
        // Nothing more comes of what follows.
        QTestPrivate::qtestMouseButtons = Qt::NoButton;
        QTest::mouseMove(window->windowHandle(), QPoint(250, 150));
        settle();
        EXPECT_EQ(lost, 1);
    }
}

TEST_F(DragWatchTest, TheDragsOwnEventsTellNothing)
{
    QTest::mouseMove(window->windowHandle(), QPoint(60, 45));
    QTest::mouseMove(window->windowHandle(), QPoint(250, 150)); // dragged out of the widget
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, QPoint(250, 150));
    // The release reached the widget that took the press.
    watch->stop();
    QTest::mouseMove(window->windowHandle(), QPoint(20, 20));
    settle();
    EXPECT_EQ(lost, 0);
}

TEST_F(DragWatchTest, NewsOfADragThatEndedOrWasFollowedIsDropped)
{
    // Lost, then ended by its owner before the news came.
    dragged->hide();
    watch->stop();
    settle();
    EXPECT_EQ(lost, 0);
    // Lost, then a new drag began before the news came.
    dragged->show();
    watch->start(Qt::LeftButton);
    dragged->hide();
    dragged->show();
    watch->start(Qt::LeftButton);
    settle();
    EXPECT_EQ(lost, 0);
    EXPECT_TRUE(watch->isWatching());
}

// The widget's own signs end the drag inside their event, as the release
// they stand for would: a move it is handed without the drag's button
// (it follows the mouse, or another button is held), its grab taken.
TEST_F(DragWatchTest, TheWidgetsOwnMoveAndGrabTellAtOnce)
{
    const auto handMove = [this](Qt::MouseButtons held) {
        QMouseEvent move(QEvent::MouseMove, QPointF(50, 30), dragged->mapToGlobal(QPointF(50, 30)), Qt::NoButton,
                         held, Qt::NoModifier);
        QApplication::sendEvent(dragged, &move);
    };
    struct Case {
        const char* what;
        bool followsMouse;
        std::function<void()> happen;
    };
    const Case cases[] = {
        {"a move without buttons, the widget following the mouse", true, [&] { handMove(Qt::NoButton); }},
        {"a move with only another button held", false, [&] { handMove(Qt::RightButton); }},
        {"its mouse grab taken", false,
         [this] {
             QEvent ungrab(QEvent::UngrabMouse);
             QApplication::sendEvent(dragged, &ungrab);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dragged->setMouseTracking(c.followsMouse);
        watch->start(Qt::LeftButton);
        lost = 0;
        c.happen();
        EXPECT_FALSE(watch->isWatching());
        EXPECT_EQ(lost, 1);
        settle();
        EXPECT_EQ(lost, 1);
    }
}

// Moves the program makes up elsewhere, or without buttons for a widget
// that does not follow the mouse (Qt does not hand it those), tell
// nothing: they carry the buttons the program believes held.
TEST_F(DragWatchTest, MadeUpMovesTheWidgetIsNotHandedTellNothing)
{
    const auto madeUpMove = [](QWidget* to) {
        QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), to->mapToGlobal(QPointF(20, 20)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(to, &move);
    };
    neighbour->setMouseTracking(true);
    madeUpMove(neighbour);
    madeUpMove(dragged);
    settle();
    EXPECT_EQ(lost, 0);
    EXPECT_TRUE(watch->isWatching());
}

// The focus leaving the widget says the release was lost only when no
// button of the drag is down any more; held down, the release still comes.
TEST_F(DragWatchTest, TheFocusLeavingTellsOnlyWithTheButtonUp)
{
    dragged->setFocusPolicy(Qt::StrongFocus);
    neighbour->setFocusPolicy(Qt::StrongFocus);
    const auto focusOnDragged = [this] {
        watch->stop();
        dragged->setFocus();
        watch->start(Qt::LeftButton);
        lost = 0;
    };
    // Held down since the press through the window.
    focusOnDragged();
    ASSERT_TRUE(QGuiApplication::mouseButtons() & Qt::LeftButton);
    neighbour->setFocus();
    settle();
    EXPECT_EQ(lost, 0);
    EXPECT_TRUE(watch->isWatching());
    // Up: the window system took the button up while the watch was off.
    watch->stop();
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, QPoint(40, 40));
    ASSERT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton);
    focusOnDragged();
    neighbour->setFocus();
    EXPECT_FALSE(watch->isWatching());
    EXPECT_EQ(lost, 0) << "on the next pass";
    settle();
    EXPECT_EQ(lost, 1);
}
