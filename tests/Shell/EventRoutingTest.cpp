/*
 * Sends mouse, key and wheel events into a launched editor and checks who ends up with each: Qt,
 * the stage view or the document. The mPassEvent flag of the main object tells, after an event,
 * whether it was left to Qt or consumed. Events go in through QTest, through qApp->notify with the
 * spontaneous mark set by hand, or straight into sendEvent, which skips the check for that mark.
 * The fixture launches a recording subclass of GVMain, so the calls meant for the document land in
 * a list that the tests compare whole, order included.
 */
#include "tests/Shell/GVMainTestSupport.h"

#include "Classes/Objects/GeometryHelpers.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Platform/UndoManager.h"

#include <QAction>
#include <QMenuBar>

using namespace shelltest;

namespace {

// Records what routing hands to the neighbours.
class RecordingMain : public GVMain {
public:
    QStringList calls;
    // The overrides record without calling the base class, so a key sent here has no further
    // effect on the document or the play head.
    void SendKeyDownToDocument(QKeyEvent* e) override { calls << QStringLiteral("keyDown:%1").arg(e->key()); }
    void SendKeyUpToDocument(QKeyEvent* e) override { calls << QStringLiteral("keyUp:%1").arg(e->key()); }
    void SpritesGoToTheEnd() override { calls << QStringLiteral("GoToTheEnd"); }
    void SpritesGoToTheBeginning() override { calls << QStringLiteral("GoToTheBeginning"); }
};

class EventRoutingTest : public ShellFixture {
protected:
    // The fixture builds the editor through this hook, which is what makes the static_cast in
    // rec() valid.
    std::unique_ptr<GVMain> makeMain() override { return std::make_unique<RecordingMain>(); }
    RecordingMain& rec() { return static_cast<RecordingMain&>(*mMain); }
    void SetUp() override
    {
        ShellFixture::SetUp();
        launch();
        mMain->SetDocumentState(QStringLiteral("/tmp/x.anm"), true, true, false);
        view = mMain->workingView();
    }
    // Goes back to windowed before the base fixture takes the editor down. The null check covers a
    // view that was never found.
    void TearDown() override
    {
        if (view && view->mFullScreen())
            view->GoWindowedScreen();
        ShellFixture::TearDown();
    }
    GVGLView* view = nullptr;
    RoutingFilter filter;
};

TEST_F(EventRoutingTest, WindowedEverythingPassesAndTheCursorFollows)
{
    // Both are globals, so they are set to a known start: the depth checked below is a sum of
    // steps, and each step is measured from the last y.
    gStageCursorDepth = 0.0f;
    gStageCursorLastY = 0.0f;
    QMouseEvent first(QEvent::MouseMove, QPointF(30, 40), view->mapToGlobal(QPointF(30, 40)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&first);
    qApp->notify(view, &first);
    EXPECT_TRUE(mMain->mPassEvent());
    EXPECT_FLOAT_EQ(float(gStageCursorPoint.x()), 30.0f);
    // Stage points count y from the bottom while widget events count from the top, hence height
    // minus 40.
    EXPECT_FLOAT_EQ(float(gStageCursorPoint.y()), float(view->height() - 40));
    EXPECT_FLOAT_EQ(gStageCursorDepth, 0.0f); // no Option: depth untouched
    EXPECT_FLOAT_EQ(gStageCursorLastY, float(view->height() - 40));

    // With Option held, moving up 10 lowers the depth by 100.
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 30), view->mapToGlobal(QPointF(30, 30)), Qt::NoButton,
                     Qt::NoButton, Qt::AltModifier);
    // The last y is height - 40 from the first event and the new one is height - 30, a step of +10
    // that gives -100. Sent directly, the event needs no spontaneous mark.
    mMain->sendEvent(view, &move);
    EXPECT_FLOAT_EQ(gStageCursorDepth, -100.0f);

    QTest::keyClick(view, Qt::Key_A);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(mMain->mPassEvent());
    // Qt delivers the click to the view itself, once.
    EXPECT_EQ(view->handledInput().mouseDown, 1);
    // The stage window hands plain keys to the document's shortcuts.
    EXPECT_TRUE(rec().calls.contains(QStringLiteral("keyDown:%1").arg(Qt::Key_A)));
}

TEST_F(EventRoutingTest, FullScreenInputIsHandedToTheStageOnce)
{
    view->GoFullScreen();
    ASSERT_TRUE(view->mFullScreen());
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(view, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_FALSE(mMain->mPassEvent());
    // A reference to the view's own counters, so the drag and the wheel below show up in it too. A
    // count of 2 would mean the stage got the click from both routing and Qt.
    const auto& in = view->handledInput();
    EXPECT_EQ(in.mouseDown, 1);
    EXPECT_EQ(in.mouseUp, 1);
    EXPECT_EQ(in.rightMouseDown, 1);
    EXPECT_EQ(in.rightMouseUp, 1);

    // A move with no button of its own but the left one held down is what counts as a drag.
    QMouseEvent drag(QEvent::MouseMove, QPointF(8, 8), view->mapToGlobal(QPointF(8, 8)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&drag);
    qApp->notify(view, &drag);
    EXPECT_EQ(in.mouseDragged, 1);
    QMouseEvent moved(QEvent::MouseMove, QPointF(9, 9), view->mapToGlobal(QPointF(9, 9)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    mMain->sendEvent(view, &moved);
    EXPECT_TRUE(mMain->mPassEvent()); // a plain move is Qt's

    // One wheel notch is 120 in Qt, so 240 is two notches and the zoom delta is 2.
    QWheelEvent wheel(QPointF(5, 5), view->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    mMain->sendEvent(view, &wheel);
    EXPECT_FALSE(mMain->mPassEvent());
    EXPECT_EQ(in.zoom, 1);
    EXPECT_FLOAT_EQ(in.lastZoomDelta, 2.0f);
}

TEST_F(EventRoutingTest, FullScreenKeysGoToTheDocumentAndCommandKeysAreConsumed)
{
    view->GoFullScreen();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QStringList calls;
    };
    const Case cases[] = {
        {Qt::Key_Right, Qt::ControlModifier, {QStringLiteral("GoToTheEnd")}},
        {Qt::Key_Left, Qt::ControlModifier, {QStringLiteral("GoToTheBeginning")}},
        {Qt::Key_B, Qt::ControlModifier, {}},
        // Command-F is a key equivalent windowed; here it is consumed.
        {Qt::Key_F, Qt::ControlModifier, {}},
        {Qt::Key_A, Qt::NoModifier,
         {QStringLiteral("keyDown:%1").arg(Qt::Key_A), QStringLiteral("keyUp:%1").arg(Qt::Key_A)}},
        {Qt::Key_Escape, Qt::NoModifier,
         {QStringLiteral("keyDown:%1").arg(Qt::Key_Escape), QStringLiteral("keyUp:%1").arg(Qt::Key_Escape)}},
    };
    for (const Case& c : cases) {
        rec().calls.clear();
        QTest::keyPress(view, c.key, c.modifiers);
        EXPECT_FALSE(mMain->mPassEvent());
        // The cases with Control held are pressed without a release, and their expected lists hold
        // no keyUp.
        if (c.modifiers == Qt::NoModifier)
            QTest::keyRelease(view, c.key, c.modifiers);
        EXPECT_EQ(rec().calls, c.calls) << c.key;
    }
    // The full-screen item's key equivalent did not fire.
    EXPECT_TRUE(view->mFullScreen());
}

TEST_F(EventRoutingTest, CommandZUndoesInFullScreen)
{
    platform::UndoManager* manager = ANUndo::sharedUndoManager();
    ASSERT_NE(manager, nullptr);
    // With grouping by event off, the explicit begin and end below make exactly one undo step.
    manager->setGroupsByEvent(false);
    int value = 1;
    manager->beginUndoGrouping();
    manager->registerUndo(this, [&value] { value = 0; });
    manager->endUndoGrouping();
    view->GoFullScreen();
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(manager->canUndo());
    // The undo manager is shared and outlives this test, while the registered action refers to the
    // local value.
    manager->removeAllActions();
}

TEST_F(EventRoutingTest, PlayerFullScreenKeys)
{
    platform::setPlayer(true);
    view->GoFullScreen();
    gPlayerSettingsOn = true;
    gPlayerFullScreen = true;
    rec().calls.clear();
    QTest::keyPress(view, Qt::Key_Escape);
    EXPECT_TRUE(rec().calls.isEmpty()); // a full-screen player stays full screen
    QTest::keyPress(view, Qt::Key_Space);
    EXPECT_EQ(rec().calls, QStringList{QStringLiteral("keyDown:%1").arg(Qt::Key_Space)});
    gPlayerFullScreen = false;
    rec().calls.clear();
    QTest::keyPress(view, Qt::Key_Escape);
    EXPECT_EQ(rec().calls, QStringList{QStringLiteral("keyDown:%1").arg(Qt::Key_Escape)});
    // The player passes the wheel on.
    QWheelEvent wheel(QPointF(5, 5), view->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    mMain->sendEvent(view, &wheel);
    EXPECT_TRUE(mMain->mPassEvent());
    EXPECT_EQ(view->handledInput().zoom, 0);
}

// A GVMain that was never launched has no document to route to, so a key and a press must both be
// left to Qt.
TEST(EventRoutingEarly, EventsBeforeTheDocumentControllerArePassed)
{
    shelltest::resetShellState();
    GVMain main;
    QWidget w;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    main.sendEvent(&w, &key);
    EXPECT_TRUE(main.mPassEvent());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    main.sendEvent(&w, &press);
    EXPECT_TRUE(main.mPassEvent());
}

TEST(EventRoutingEarly, OnlySpontaneousInputIsRouted)
{
    GVMain main;
    QWidget w;
    QKeyEvent synthetic(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    EXPECT_FALSE(ANApp::ShouldRoute(&w, &synthetic));
    QKeyEvent real(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&real);
    EXPECT_TRUE(ANApp::ShouldRoute(&w, &real));
    QEvent paint(QEvent::Paint);
    EXPECT_FALSE(ANApp::ShouldRoute(&w, &paint));
}

} // namespace
