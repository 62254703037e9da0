// The curve editor window under real Qt events: its canvas, key points and
// handles, the curve list, keys, zoom, copy and paste, undo, and the shown
// sprite going away.
#include "tests/Document/GVSpriteTestSupport.h"
#include "tests/TestSupport.h"

#include "Classes/Document/ANPasteboardTypes.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Inspector/GVBezierView.h"
#include "Classes/Inspector/GVBeziers.h"
#include "Classes/Inspector/GVBeziersRulerView.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/Archive.h"
#include "Platform/UndoManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using platform::Array;
using platform::Dict;

namespace {

// Drives the open editor window with synthetic mouse, key, clipboard and drop events, then reads
// the outcome from the sprites' curves, the editor's key point records and grabbed pixels. The
// timeline, the editor and the undo object are joined through mMain, so an edit in the view
// reaches the sprite and an undo comes back to the view. Each test starts with sprite A selected
// and shown, its first frame at the left edge. Automatic undo grouping is off: drag() and
// typeKey() open and close a group themselves, while tests that call mouse() for an edit they want
// to undo must do so by hand.
class GVBezierViewTest : public spritetest::SpriteFixture {
protected:
    void SetUp() override
    {
        // The base comes first because mMain, used from the next line on, is set up there.
        SpriteFixture::SetUp();
        mSprites = std::make_unique<GVSprites>(mMain.get());
        mBeziers = std::make_unique<GVBeziers>(mMain.get());
        // mMain must know both objects before sprites are loaded and selected, since it is what
        // joins the timeline to the editor.
        mMain->setOSpritesObj(mSprites.get());
        mMain->setMBeziersObj(mBeziers.get());
        mUndo = std::make_unique<ANUndo>(mMain.get());
        mMain->setMANUndoObj(mUndo.get());
        um = ANUndo::sharedUndoManager();
        // With grouping by event off, a step ends where a test says so, and one undo() takes back
        // exactly one bracketed gesture.
        um->setGroupsByEvent(false);
        // A: channel 0 (0,0) (50,40) (90,-30) and channel 3 (0,20) (40,60),
        // from frame 100 for 200 frames. B: channel 0 (0,7) (20,8), channel 3
        // fixed, from 0.
        Dict curves{{key(0), curveValue({{0, 0}, {50, 40}, {90, -30}})}, {key(3), curveValue({{0, 20}, {40, 60}})}};
        // B lists channel 0 alone, so curve(mB, 3) is null until a test pastes something there.
        Dict tree{{"subItems",
                   Array{Dict{{"kind", 4}, {"name", "A"}, {"spriteDict", spriteDict(spritetest::kGeneric, 100, 200, curves)}},
                         Dict{{"kind", 4},
                              {"name", "B"},
                              {"spriteDict", spriteDict(spritetest::kGeneric, 0, 300, Dict{{key(0), curveValue({{0, 7}, {20, 8}})}})}}}}};
        ASSERT_TRUE(mSprites->LoadSpritesDict(tree));
        // Both pointers are borrowed from the timeline's tree. A test that deletes the sprite or
        // releases the tree must not use them afterwards.
        mA = mSprites->mRootNode()->childAtIndex(0)->mSpriteOfItem();
        mB = mSprites->mRootNode()->childAtIndex(1)->mSpriteOfItem();
        // A is selected before the window opens, so the editor opens on it.
        mSprites->SelectSprite(mA, false);
        mBeziers->OpenBezierWindow(nullptr);
        // The canvas and viewport coordinates used by the tests depend on the real window size, so
        // the window has to be on screen before they are computed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mBeziers->beziersWindow()));
        view = mBeziers->oBeziersView();
        // Keys in view: the time origin at the left, values around 0.
        view->scrollToCanvasOrigin(QPointF(0, -view->visibleCanvasRect().height() / 2));
    }
    void TearDown() override
    {
        // The window closes first, while the objects it shows still exist. Each pointer held by
        // mMain is then cleared before its object is destroyed, and the base, which provides
        // mMain, goes last.
        mBeziers->CloseBeziersWindow();
        mMain->setMANUndoObj(nullptr);
        mUndo.reset();
        mMain->setOSpritesObj(nullptr);
        mMain->setMBeziersObj(nullptr);
        mBeziers.reset();
        mSprites.reset();
        SpriteFixture::TearDown();
    }

    // Maps a canvas point (local frame, value) to the viewport as it is scrolled and zoomed at the
    // moment of the call, so a point has to be mapped again after either changes. Adding to the
    // result moves by screen points; adding to the arguments moves by frames and values.
    QPointF at(double x, double y) const { return view->canvasToViewport(QPointF(x, y)); }
    // Sends one left-button event straight to the viewport. sendEvent returns after the event is
    // handled, so the caller can check the result at once. It opens no undo group.
    void mouse(QEvent::Type type, QPointF pos, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // Qt's convention: buttons() no longer holds the button on its release, and button() is
        // empty on a move while buttons() still holds it.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, pos, view->viewport()->mapToGlobal(pos), button, held, m);
        QApplication::sendEvent(view->viewport(), &e);
    }
    // A press, two moves and a release, as one undo group.
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // The group stays open until after the release, so work done on the press, the moves or
        // the release lands in the same step. The move through the midpoint makes the target
        // depend on the start of the drag and not on a single jump.
        um->beginUndoGrouping();
        mouse(QEvent::MouseButtonPress, from, m);
        mouse(QEvent::MouseMove, (from + to) / 2, m);
        mouse(QEvent::MouseMove, to, m);
        mouse(QEvent::MouseButtonRelease, to, m);
        um->endUndoGrouping();
    }
    // The key goes to the view itself, not to its viewport as the mouse events do. Sign and letter
    // keys also pass their text, as a real key press would.
    void typeKey(int k, Qt::KeyboardModifiers m = Qt::NoModifier, const QString& text = QString())
    {
        um->beginUndoGrouping();
        QKeyEvent press(QEvent::KeyPress, k, m, text);
        QApplication::sendEvent(view, &press);
        um->endUndoGrouping();
    }
    // Null when the channel is fixed. Fetch the curve again after an undo or redo, because the
    // sprite's curves are restored as new objects.
    ANBezierPath* curve(GVSprite* s, int channel) const { return s->mParams()->mDynamicParameters(channel); }
    // Keeps the order of the records, so comparing the result also checks where a rebuilt curve
    // was put.
    std::vector<int> recordChannels() const
    {
        std::vector<int> out;
        for (const auto& r : mBeziers->CurveSpotList())
            out.push_back(r.mBPIndex);
        return out;
    }

    std::unique_ptr<GVSprites> mSprites;
    std::unique_ptr<GVBeziers> mBeziers;
    std::unique_ptr<ANUndo> mUndo;
    platform::UndoManager* um = nullptr;
    GVSprite* mA = nullptr;
    GVSprite* mB = nullptr;
    GVBezierView* view = nullptr;
};

TEST_F(GVBezierViewTest, OpensOnTheCurrentSpriteAndPaintsItsCurves)
{
    // The editor's own title and the title of the real window must agree.
    EXPECT_EQ(mBeziers->windowTitle(), QStringLiteral("Bezier - A"));
    EXPECT_EQ(mBeziers->beziersWindow()->windowTitle(), QStringLiteral("Bezier - A"));
    EXPECT_EQ(recordChannels(), (std::vector<int>{0, 3}));
    // The width is A's duration of 200; its start at frame 100 adds nothing. The ruler carries the
    // start instead: global frame 150 with the offset of -100 is canvas x 50.
    EXPECT_EQ(view->canvasWidth(), 200.0);
    EXPECT_EQ(view->mViewHeight(), 7990.0);
    EXPECT_EQ(mBeziers->RulerOriginOffset(), -100.0);

    const QImage grab = view->viewport()->grab().toImage();
    // Background 0.2 grey between grid lines, away from the curves.
    const QPoint probe = at(13, -33).toPoint();
    // Guards the pixel reads: a probe outside the grab would give a meaningless colour.
    ASSERT_TRUE(grab.rect().contains(probe));
    const QColor bg = grab.pixelColor(probe);
    // 0.2 * 255 = 51, with a little room for rounding.
    EXPECT_NEAR(bg.red(), 51, 2);
    EXPECT_NEAR(bg.green(), 51, 2);
    // Key points are drawn where their keys are: blue (curve not selected).
    const QColor spot = grab.pixelColor(at(50, 40).toPoint());
    EXPECT_GT(spot.blue(), 200);
    EXPECT_LT(spot.red(), 60);
    // The curve of channel 0 (red) passes between its keys.
    int red = 0;
    // Frame 70 lies midway between the keys at 50 and 90. The whole column is searched because the
    // curve's height there depends on its handles, and the colour limits are loose enough for
    // smoothed edges.
    for (int y = 0; y < grab.height(); ++y) {
        const QColor c = grab.pixelColor(at(70, 0).toPoint().x(), y);
        red += c.red() > 180 && c.green() < 90 ? 1 : 0;
    }
    EXPECT_GT(red, 0);
}

TEST_F(GVBezierViewTest, RulersFollowTheCanvas)
{
    GVBeziersRulerView* time = mBeziers->CurveTimeRuler();
    GVBeziersRulerView* value = mBeziers->CurveValueRuler();
    ASSERT_TRUE(time && value);
    EXPECT_EQ(value->orientation(), Qt::Vertical);
    EXPECT_EQ(value->measurementUnits(), QStringLiteral("Points"));
    EXPECT_EQ(value->width(), RulerView::kRulerHeight);
    // Run before and after zooming and scrolling. at() is worked out anew in each run, so the
    // rulers must follow the canvas and not just match its first position.
    const auto check = [&] {
        // Value 40 level with the canvas's 40; time reads global frames (start 100).
        EXPECT_NEAR(value->xForLocation(40), at(0, 40).y(), 1e-6);
        EXPECT_NEAR(value->locationForX(at(0, -25).y()), -25, 1e-6);
        // A starts at global frame 100, so 150 on the time ruler stands over canvas x 50.
        EXPECT_NEAR(time->xForLocation(150), at(50, 0).x(), 1e-6);
    };
    check();
    typeKey(Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"));
    view->scrollToCanvasOrigin(QPointF(20, -30));
    check();
    // Ticks are drawn along the vertical ruler's canvas edge.
    const QImage ruler = value->grab().toImage();
    int ink = 0;
    // Counts dark pixels down one column near the ruler's right edge. More than four are asked
    // for, so a lone stroke of one or two pixels does not pass for ticks.
    for (int y = 0; y < ruler.height(); ++y)
        ink += qGray(ruler.pixel(ruler.width() - 2, y)) < 120 ? 1 : 0;
    EXPECT_GT(ink, 4);
    mBeziers->SetCurveRulerUnits(1);
    EXPECT_EQ(time->measurementUnits(), QStringLiteral("Seconds"));
    mBeziers->SetCurveRulerUnits(0);
    EXPECT_EQ(time->measurementUnits(), QStringLiteral("Ticks"));
}

TEST_F(GVBezierViewTest, AKeyDragIsOneUndoStepAndUndoRebuildsTheKeyPoints)
{
    // A copy of the whole path, so the comparison after the undo covers the handles as well as the
    // key.
    const platform::BezierPath before = curve(mA, 0)->mBP();
    drag(at(50, 40), at(60, 55));
    EXPECT_EQ(curve(mA, 0)->GetSpotPoint(1), QPointF(60, 55));
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Move Key Point"));
    // The dragged key stays selected after the release.
    ASSERT_EQ(mBeziers->SelectedKeyPoints().size(), 1u);
    const platform::BezierPath after = curve(mA, 0)->mBP();

    um->undo();
    EXPECT_EQ(curve(mA, 0)->mBP(), before);
    // The registry follows the restored sprite and the selection comes back.
    EXPECT_EQ(recordChannels(), (std::vector<int>{0, 3}));
    // The key points of channel 0 must again be three, one for each key of the restored curve.
    EXPECT_EQ(mBeziers->CurveSpotList()[0].mSpots.size(), 3u);
    // The curve is fetched again here too and compared with the copy taken after the drag.
    um->redo();
    EXPECT_EQ(curve(mA, 0)->mBP(), after);
    // Painting after redo reads the live sprite.
    view->viewport()->grab();
}

TEST_F(GVBezierViewTest, KeyDragModifiersAndLimits)
{
    // Shift locks to the axis moved more; Command lands on the grid of 10.
    drag(at(50, 40), at(53, 52), Qt::ShiftModifier);
    // The pointer moved 3 frames and 12 values, so the frame stays at 50 and the value follows.
    EXPECT_EQ(curve(mA, 0)->GetSpotPoint(1), QPointF(50, 52));
    drag(at(50, 52), at(69, 52), Qt::ControlModifier);
    // The target (69, 52) is cut down to tens on both axes: 69 gives 60 and 52 gives 50, so the
    // value changes although the pointer moved sideways.
    EXPECT_EQ(curve(mA, 0)->GetSpotPoint(1), QPointF(60, 50));
    // Time is held to 0..the sprite's duration.
    drag(at(60, 50), at(-40, 50));
    // Frame -40 is held at 0, the frame of the first key, and the dragged key still has index 1.
    EXPECT_EQ(curve(mA, 0)->GetSpotPoint(1).x(), 0.0);
}

TEST_F(GVBezierViewTest, ArrowsMoveKeysThenCurvesThenNothing)
{
    // Nothing selected: nothing moves and no step is registered.
    const platform::BezierPath before = curve(mA, 0)->mBP();
    typeKey(Qt::Key_Up);
    EXPECT_EQ(curve(mA, 0)->mBP(), before);
    // typeKey() opened and closed a group around nothing, and an empty group must not count as a
    // step.
    EXPECT_FALSE(um->canUndo());

    // A press and release with no move selects the key and leaves it in place.
    mouse(QEvent::MouseButtonPress, at(50, 40));
    mouse(QEvent::MouseButtonRelease, at(50, 40));
    ASSERT_EQ(mBeziers->SelectedKeyPoints().size(), 1u);
    typeKey(Qt::Key_Up);
    // Up adds 1 to the value; with Shift it adds 10, so 41 becomes 51.
    EXPECT_EQ(curve(mA, 0)->GetSpotPoint(1), QPointF(50, 41));
    typeKey(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(curve(mA, 0)->GetSpotPoint(1), QPointF(50, 51));

    // Only a curve selected: Up translates it whole.
    mBeziers->deselectAllSpots();
    // The key selection had to be cleared first, because selected keys take the arrows before
    // selected curves do.
    mBeziers->setSelectedCurves({3});
    typeKey(Qt::Key_Up);
    // Both keys of channel 3 go up by 1, from 20 to 21 and from 60 to 61, and their frames stay.
    EXPECT_EQ(curve(mA, 3)->GetSpotPoint(0), QPointF(0, 21));
    EXPECT_EQ(curve(mA, 3)->GetSpotPoint(1), QPointF(40, 61));
}

TEST_F(GVBezierViewTest, ClicksSelectCurvesAndCommandClickInsertsAKey)
{
    // A click on the line of channel 3 between its keys selects it.
    const QPointF onCurve(20, curve(mA, 3)->mAnimationCode()[20]);
    // The y of this point is read from the baked table at local frame 20, so the click lands on
    // the line whatever shape the handles give it.
    mouse(QEvent::MouseButtonPress, at(onCurve.x(), onCurve.y()));
    mouse(QEvent::MouseButtonRelease, at(onCurve.x(), onCurve.y()));
    EXPECT_EQ(mBeziers->mSelectedBezierPaths(), (std::vector<int>{3}));
    // A click on empty canvas clears both selections.
    mouse(QEvent::MouseButtonPress, at(150, -500));
    // Frame 150 is past the last keys of both curves and -500 is far below them, so the click
    // meets neither.
    mouse(QEvent::MouseButtonRelease, at(150, -500));
    EXPECT_TRUE(mBeziers->mSelectedBezierPaths().empty());

    // Command-click inserts at the global frame start + x.
    um->beginUndoGrouping();
    // The group is opened by hand since mouse() opens none; the insertion is then a step with a
    // name.
    mouse(QEvent::MouseButtonPress, at(onCurve.x(), onCurve.y()), Qt::ControlModifier);
    mouse(QEvent::MouseButtonRelease, at(onCurve.x(), onCurve.y()), Qt::ControlModifier);
    um->endUndoGrouping();
    ASSERT_EQ(curve(mA, 3)->mTotKeyFrames(), 3);
    // The click at local frame 20 becomes global frame 100 + 20 = 120. It falls between the keys
    // at 0 and 40, so the new key gets index 1 and the old one moves to 2.
    EXPECT_EQ(curve(mA, 3)->GetGlobalTimeFromKeyFrameIndex(1), 120);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Insert Point"));
    EXPECT_EQ(mBeziers->CurveSpotList().back().mSpots.size(), 3u) << "the key points follow the new key";
}

TEST_F(GVBezierViewTest, RubberBandSelectsKeysAndDeleteRemovesThem)
{
    // The press lands on empty canvas, so the drag draws a band over frames 40..95 and values
    // -40..70. The first keys, (0, 0) and (0, 20), stay outside it.
    drag(at(40, 70), at(95, -40));
    ASSERT_EQ(mBeziers->SelectedKeyPoints().size(), 3u); // (50,40) (90,-30) of 0, (40,60) of 3
    typeKey(Qt::Key_Backspace);
    // One key press removes keys from two channels as a single step; the name is plural because
    // several keys went.
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Remove Points"));
    EXPECT_EQ(curve(mA, 0)->mTotKeyFrames(), 1);
    // Channel 3 keeps its key at (0, 20), so the curve must still exist before its count is read.
    ASSERT_NE(curve(mA, 3), nullptr);
    EXPECT_EQ(curve(mA, 3)->mTotKeyFrames(), 1);
    EXPECT_TRUE(mBeziers->SelectedKeyPoints().empty());
    EXPECT_EQ(mBeziers->CurveSpotList()[0].mSpots.size(), 1u) << "the key points follow the removal";
    // The last key of a channel goes and the channel becomes fixed.
    mouse(QEvent::MouseButtonPress, at(0, 20));
    mouse(QEvent::MouseButtonRelease, at(0, 20));
    typeKey(Qt::Key_Backspace);
    // A channel with no keys left has no curve object, so the accessor gives null.
    EXPECT_EQ(curve(mA, 3), nullptr);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Remove Point"));
    // The two deletions are two groups. The first undo brings back channel 3 with its one key, the
    // second the three keys taken by the band.
    um->undo();
    um->undo();
    EXPECT_EQ(curve(mA, 0)->mTotKeyFrames(), 3);
    ASSERT_NE(curve(mA, 3), nullptr);
    EXPECT_EQ(curve(mA, 3)->mTotKeyFrames(), 2);
    EXPECT_EQ(recordChannels().size(), 2u);
}

TEST_F(GVBezierViewTest, HandleDragsKeepTheTangentOrBreakIt)
{
    // The click selects the key, and the drags below start on its handles.
    mouse(QEvent::MouseButtonPress, at(50, 40));
    mouse(QEvent::MouseButtonRelease, at(50, 40));
    ANBezierPath* c = curve(mA, 0);
    // Kind 1 is the incoming handle and kind 2 the outgoing one. Both are copied, because the drag
    // changes the curve they come from.
    const QPointF in0 = *c->HandlePoint(1, 1);
    const QPointF out0 = *c->HandlePoint(1, 2);
    // The other handle may turn but not stretch, so its distance from the key is what has to
    // survive the drag.
    const double inLength = std::hypot(in0.x() - 50, in0.y() - 40);
    // Outgoing handle dragged up: the incoming one turns opposite, same length.
    drag(at(out0.x(), out0.y()), at(out0.x(), out0.y() + 20));
    EXPECT_EQ(*c->HandlePoint(1, 2), out0 + QPointF(0, 20));
    const QPointF in1 = *c->HandlePoint(1, 1);
    EXPECT_NEAR(std::hypot(in1.x() - 50, in1.y() - 40), inLength, 1e-6);
    // The outgoing handle went up, so the incoming one, opposite to it, has to end below the key's
    // value of 40.
    EXPECT_LT(in1.y(), 40.0);
    EXPECT_EQ(c->GetSpotPoint(1), QPointF(50, 40));
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Move Control Point"));
    // With Control (Meta) the incoming handle stays.
    const QPointF out1 = *c->HandlePoint(1, 2);
    drag(at(out1.x(), out1.y()), at(out1.x() + 5, out1.y()), Qt::MetaModifier);
    // The incoming handle is compared with its place after the first drag, not with the start of
    // the test.
    EXPECT_EQ(*c->HandlePoint(1, 1), in1);
}

// The key points' menu, opened by a right click or a Control-click on a
// key point, and its items picked by their text.
TEST_F(GVBezierViewTest, TheKeyPointsMenuSetsTheHandlesOfTheSelectedKeys)
{
    ANBezierPath* c = curve(mA, 0);
    // Picks a menu item by its text with a real click. It needs the menu to be open already, and
    // it returns nothing, which the ASSERT macros require of the function they are used in.
    const auto pick = [&](const QString& text) {
        QMenu* menu = mBeziers->spotPopUpMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(QApplication::activePopupWidget(), menu);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == text)
                item = a;
        ASSERT_NE(item, nullptr) << text.toStdString();
        // Clicking the item's rectangle runs the same path as a user's choice, including the
        // closing of the menu.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        // The menu may close a little later, so this keeps handling events until no popup is left;
        // the next click would otherwise go to the popup.
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    };
    // A handle is collapsed when it lies exactly on its key, which is how the curve stores a key
    // without that handle.
    const auto collapsed = [&](int key, int kind) { return *c->HandlePoint(key, kind) == c->GetSpotPoint(key); };

    // A right click on empty canvas opens nothing and selects nothing.
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at(20, -60).toPoint());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(mBeziers->SelectedKeyPoints().empty());

    // A right click on the middle key selects it and opens the menu.
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at(50, 40).toPoint());
    ASSERT_EQ(mBeziers->SelectedKeyPoints().size(), 1u);
    // Index 1 is the middle key at (50, 40), so the click picked the key under the pointer.
    EXPECT_EQ(mBeziers->SelectedKeyPoints()[0]->elemIndex(), 1);
    pick(QStringLiteral("No Handles"));
    EXPECT_TRUE(collapsed(1, 1));
    EXPECT_TRUE(collapsed(1, 2));
    EXPECT_EQ(c->GetSpotPoint(1), QPointF(50, 40)) << "the key stays";
    // A collapsed handle is not drawn and cannot be dragged.
    ASSERT_TRUE(mBeziers->SelectedKeyPoints()[0]->mHandle1());
    EXPECT_FALSE(mBeziers->SelectedKeyPoints()[0]->mHandle1()->TestVisibility());
    const platform::BezierPath before = c->mBP();
    // The offset is in screen points, added after the mapping. The key and both its handles share
    // this spot, so the drag shows which of them the press picks up.
    drag(at(50, 40), at(50, 40) + QPointF(0, 30));
    EXPECT_NE(c->GetSpotPoint(1), QPointF(50, 40)) << "the drag takes the key itself";
    um->undo();
    c = curve(mA, 0); // the undo restores the sprite's curves as new ones
    EXPECT_EQ(c->mBP(), before);

    // Control-click (Meta) on the first key too, with Shift: both keys.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::MetaModifier, at(50, 40).toPoint());
    pick(QStringLiteral("Both Handles"));
    // Each handle goes 50 frames out at the key's value: 50 - 50 = 0 and 50 + 50 = 100.
    EXPECT_EQ(*c->HandlePoint(1, 1), QPointF(0, 40));
    EXPECT_EQ(*c->HandlePoint(1, 2), QPointF(100, 40));
    // Shift adds the first key to the selection, so the next menu choice must act on both keys.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::MetaModifier | Qt::ShiftModifier, at(0, 0).toPoint());
    ASSERT_EQ(mBeziers->SelectedKeyPoints().size(), 2u);
    // Frame 70 lies between the keys at 50 and 90, where the outgoing handle of key 1 shapes the
    // curve. Folding that handle must change the baked value there.
    const float between = c->mAnimationCode()[70];
    pick(QStringLiteral("Incoming Handle"));
    // The incoming handle stays out, the outgoing ones fold away.
    EXPECT_EQ(*c->HandlePoint(1, 1), QPointF(0, 40));
    EXPECT_TRUE(collapsed(1, 2));
    EXPECT_TRUE(collapsed(0, 2)) << "the first key has only an outgoing handle";
    // The table follows the handles at once.
    EXPECT_NE(c->mAnimationCode()[70], between);
}

// A key point checked against its curve: one within the curve says
// nothing, one whose element is gone says so with the shown sprite.
TEST_F(GVBezierViewTest, AKeyPointBeyondItsCurveIsLoggedWhenTheCurveChanges)
{
    // Declared outside the inner block so that the lines outlive the capture, which ends before
    // the checks run.
    QStringList spotLog;
    {
        testsupport::LogLines log;
        // All key points of A lie within their curves, so this must add no line; the count of two
        // below depends on it.
        mBeziers->UpdateAllSpotPositions();
        // Channel 0 has three elements, 0 to 2, so element 9 cannot be found.
        GVSpot stale(mBeziers.get(), 0, 9);
        stale.UpdatePosition();
        spotLog = log.lines();
    }
    ASSERT_EQ(spotLog.size(), 2) << spotLog.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(spotLog[0], QStringLiteral("UpdatePosition err. mElemIndex 9, eCount 3"));
    // The second line has to name the shown sprite, so the message can be traced to it.
    EXPECT_TRUE(spotLog[1].contains(mA->name())) << spotLog[1].toStdString();
}

// Key points and handles by their own operations: each writes the curve.
TEST_F(GVBezierViewTest, KeyPointsAndHandlesWriteTheirCurve)
{
    ASSERT_EQ(mBeziers->CurveSpotList()[0].mBPIndex, 0);
    const auto& spots = mBeziers->CurveSpotList()[0].mSpots;
    ANBezierPath* c = curve(mA, 0);
    // These pointers belong to the record of channel 0 and stay usable while that record is not
    // rebuilt; the operations below move points without changing the number of keys.
    GVSpot* first = spots[0].get();
    GVSpot* middle = spots[1].get();
    GVSpot* last = spots[2].get();
    EXPECT_FALSE(first->mHandle1()) << "no element before the first key";
    EXPECT_FALSE(last->mHandle2()) << "no element after the last key";
    // Handles come back as optional values, empty where the key has no neighbour on that side.
    const std::optional<GVHandle> in = middle->mHandle1();
    const std::optional<GVHandle> out = middle->mHandle2();
    ASSERT_TRUE(in && out);
    // The two handles of a key are each other's brother, so the lookup has to work both ways.
    EXPECT_EQ(middle->mHandleBrotherOf(*in), out);
    EXPECT_EQ(middle->mHandleBrotherOf(*out), in);
    EXPECT_EQ(in->mHandleColor(), QColor(Qt::green));
    EXPECT_EQ(in->mHandleOrigin(), *c->HandlePoint(1, 1));

    // Hidden: onto the key; shown again: 50 units out; showing a shown
    // handle leaves it where it is.
    out->SetHandleVisible(false);
    EXPECT_EQ(*c->HandlePoint(1, 2), QPointF(50, 40));
    // A handle lying on its key counts as not visible.
    EXPECT_FALSE(out->TestVisibility());
    out->SetHandleVisible(true);
    // Showing a folded handle puts it 50 + 50 = 100 frames along, level with the key.
    EXPECT_EQ(*c->HandlePoint(1, 2), QPointF(100, 40));
    out->OffsetHandlePointTo(QPointF(-10, 5));
    // The argument is an offset: (100 - 10, 40 + 5) = (90, 45).
    EXPECT_EQ(out->mHandleOrigin(), QPointF(90, 45));
    out->SetHandleVisible(true);
    EXPECT_EQ(out->mHandleOrigin(), QPointF(90, 45));
    // This one takes an absolute position, unlike the offset above.
    in->SetHandleAndBezierPointTo(QPointF(30, 30));
    EXPECT_EQ(*c->HandlePoint(1, 1), QPointF(30, 30));

    // The key with its handles, rigidly; the curve list shows its value.
    middle->SetSelected(true);
    EXPECT_EQ(mBeziers->SelectedKeyPoints(), (std::vector<GVSpot*>{middle}));
    // The argument is again an offset. The key goes from (50, 40) to (52, 36), the incoming handle
    // from (30, 30) to (32, 26) and the outgoing one from (90, 45) to (92, 41).
    middle->MoveSpotAndHandlesTo(QPointF(2, -4));
    EXPECT_EQ(c->GetSpotPoint(1), QPointF(52, 36));
    EXPECT_EQ(*c->HandlePoint(1, 1), QPointF(32, 26));
    EXPECT_EQ(*c->HandlePoint(1, 2), QPointF(92, 41));
    auto* field = qobject_cast<QLineEdit*>(mBeziers->GetDrawerObject(0, QStringLiteral("Field")));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("36.00"));
    // The table is indexed by local frame, so the key's new value is looked for at its new frame,
    // 52.
    EXPECT_FLOAT_EQ(c->mAnimationCode()[52], 36.0f) << "baked";
    EXPECT_EQ(mBeziers->GetDrawerObject(0, QStringLiteral("Label")),
              mBeziers->drawerScrollContentView()->findChild<QWidget*>(QStringLiteral("Label0")));
    EXPECT_EQ(mBeziers->GetDrawerObject(0, QStringLiteral("Row")), nullptr) << "not a control the row names";
    EXPECT_EQ(mBeziers->GetDrawerObject(9, QStringLiteral("Field")), nullptr) << "no row";
    // The rows by channel, each with its four controls.
    const auto rows = mBeziers->CurveListRows();
    // The rows are keyed by the channel number written as text, and there is one for each listed
    // channel.
    ASSERT_EQ(rows.size(), mBeziers->drawerChannels().size());
    for (int channel : mBeziers->drawerChannels()) {
        const auto row = rows.find(QString::number(channel));
        ASSERT_NE(row, rows.end()) << channel;
        EXPECT_EQ(row->second.size(), 4u) << channel;
        for (const QString& name : {QStringLiteral("Label"), QStringLiteral("Field"), QStringLiteral("CheckBox"),
                                    QStringLiteral("ColorWell")})
            EXPECT_EQ(row->second.at(name), mBeziers->GetDrawerObject(channel, name)) << channel;
    }
    EXPECT_EQ(rows.at(QStringLiteral("0")).at(QStringLiteral("Field")), field);
}

// The list's background, where no row lies, is a mid grey.
TEST_F(GVBezierViewTest, TheCurveListShowsItsGreyWhereNoRowLies)
{
    QWidget* list = mBeziers->drawerScrollContentView();
    const QImage shot = list->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    int bare = 0;
    // Samples every seventh pixel both ways and skips points covered by a child widget, so what is
    // left is the list's own background.
    for (int y = 0; y < shot.height(); y += 7)
        for (int x = 0; x < shot.width(); x += 7)
            if (!list->childAt(x, y)) {
                ++bare;
                ASSERT_EQ(QColor(shot.pixel(x, y)), QColor(153, 153, 153)) << x << "," << y;
            }
    // Without a bare sample the loop would check nothing and still pass.
    EXPECT_GT(bare, 0) << "the rows leave some of the list bare";
}

// A click on a curve list row selects its curve; Shift adds or removes.
TEST_F(GVBezierViewTest, ClickingACurveListRowSelectsItsCurve)
{
    QWidget* label0 = mBeziers->GetDrawerObject(0, QStringLiteral("Label"));
    QWidget* label3 = mBeziers->GetDrawerObject(3, QStringLiteral("Label"));
    ASSERT_TRUE(label0 && label3);
    // The click goes to whichever child of the list lies over the label's centre, as a user's
    // click would, and not to the label by name.
    const auto click = [&](QWidget* label, Qt::KeyboardModifiers m) {
        QWidget* list = mBeziers->drawerScrollContentView();
        QTest::mouseClick(list->childAt(label->geometry().center()), Qt::LeftButton, m,
                          QPoint(label->geometry().center().x(), 10));
    };
    click(label0, {});
    EXPECT_EQ(mBeziers->mSelectedBezierPaths(), (std::vector<int>{0}));
    // The label's text colour shows the selection: white while the curve is selected, black once
    // it is not.
    EXPECT_EQ(label0->palette().color(QPalette::WindowText), QColor(Qt::white));
    click(label3, Qt::ShiftModifier);
    EXPECT_EQ(mBeziers->mSelectedBezierPaths(), (std::vector<int>{0, 3}));
    // Shift on a curve already selected takes it out and leaves the other one.
    click(label0, Qt::ShiftModifier);
    EXPECT_EQ(mBeziers->mSelectedBezierPaths(), (std::vector<int>{3}));
    EXPECT_EQ(label0->palette().color(QPalette::WindowText), QColor(Qt::black));
    click(label3, {});
    EXPECT_TRUE(mBeziers->mSelectedBezierPaths().empty()) << "a selected curve clicked alone is dropped";
}

TEST_F(GVBezierViewTest, ALostGrabEndsTheGestureOnce)
{
    // One group spans the whole gesture and the events after its end, so the undo below takes back
    // everything that was written.
    um->beginUndoGrouping();
    mouse(QEvent::MouseButtonPress, at(50, 40));
    mouse(QEvent::MouseMove, at(55, 45));
    ASSERT_TRUE(view->hasGesture());
    // Qt sends this event when a widget loses the mouse grab, after which the release may not
    // arrive.
    QEvent ungrab(QEvent::UngrabMouse);
    QApplication::sendEvent(view->viewport(), &ungrab);
    EXPECT_FALSE(view->hasGesture());
    // Later moves and the release change nothing more.
    mouse(QEvent::MouseMove, at(80, 80));
    mouse(QEvent::MouseButtonRelease, at(80, 80));
    um->endUndoGrouping();
    // The last move before the lost grab counts; the later one to (80, 80) does not.
    EXPECT_EQ(curve(mA, 0)->GetSpotPoint(1), QPointF(55, 45));
    um->undo();
    EXPECT_EQ(curve(mA, 0)->GetSpotPoint(1), QPointF(50, 40));
}

TEST_F(GVBezierViewTest, VisibilityKeysZoomKeysAndTheSlider)
{
    // A selection is made so that the key press can be seen to clear it.
    mBeziers->setSelectedCurves({0});
    typeKey(Qt::Key_P, Qt::NoModifier, QStringLiteral("p"));
    EXPECT_EQ(recordChannels(), (std::vector<int>{0})) << "only the position curves the sprite animates";
    EXPECT_TRUE(mBeziers->mSelectedBezierPaths().empty());
    EXPECT_FALSE(mBeziers->CurveVisibility()[3]);
    // The editor's key-frame markers show the visible curves' keys only.
    EXPECT_EQ(mBeziers->keyFrameMarkers(), (std::vector<double>{0, 50, 90}));
    // The other key brings the hidden channel back, in the same record order as at the start.
    typeKey(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_EQ(recordChannels(), (std::vector<int>{0, 3}));

    // The slider's lowest step gives zoom 0 or close to it, which is held at 0.01.
    mBeziers->beziersZoomViewSlider()->setValue(0);
    EXPECT_EQ(mBeziers->beziersZoomViewField()->text(), QStringLiteral("Scale: x0.01"));
    EXPECT_DOUBLE_EQ(view->CurveZoom(), 0.01);
    mBeziers->beziersZoomViewSlider()->setValue(GVBeziers::kZoomSliderSteps);
    // The top of the slider is a zoom of 1, so one press of plus doubles it to 2. The field goes
    // on showing the slider's own scale.
    typeKey(Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"));
    EXPECT_DOUBLE_EQ(view->CurveZoom(), 2.0);
    EXPECT_EQ(mBeziers->beziersZoomViewField()->text(), QStringLiteral("Scale: x1.00")) << "+ leaves the field";
    // More presses than are needed to reach the bound, which is 2^20 = 1048576.
    for (int i = 0; i < 130; ++i)
        typeKey(Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"));
    EXPECT_TRUE(std::isfinite(view->CurveZoom()));
    EXPECT_LE(view->CurveZoom(), 1048576.0);
    view->viewport()->grab(); // paints at the bound
    typeKey(Qt::Key_Equal, Qt::NoModifier, QStringLiteral("="));
    EXPECT_DOUBLE_EQ(view->CurveZoom(), 1.0);

    // Option-drag zoom stays within 0.05..20.
    view->scrollToCanvasOrigin(QPointF(0, -view->visibleCanvasRect().height() / 2));
    // 500 screen points down would take the zoom from 1 to 1 - 5 = -4, so it stops at 0.05.
    drag(at(50, 0), at(50, 0) + QPointF(0, 500), Qt::AltModifier);
    EXPECT_DOUBLE_EQ(view->CurveZoom(), 0.05);
}

TEST_F(GVBezierViewTest, CurvesPasteOntoAnotherSpriteAsOneStep)
{
    // Chosen against channel order, so the check on the first record tells selection order from
    // sorted order.
    mBeziers->setSelectedCurves({3, 0});
    // Cleared first, so what is found afterwards can only come from this copy.
    QApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime->hasFormat(ANPasteboardTypes::GVBezierPboardType));
    const std::optional<platform::Value> payload =
        platform::archive::unarchiveObjectWithData(mime->data(ANPasteboardTypes::GVBezierPboardType));
    ASSERT_TRUE(payload && payload->isArray());
    ASSERT_EQ(payload->toArray().size(), 2u);
    EXPECT_EQ(payload->toArray()[0]["pathIndex"].intValue(), 3) << "in selection order";

    // Copies by value, taken before the paste, so they still hold the old shapes when B is
    // compared with them.
    const platform::BezierPath a0 = curve(mA, 0)->mBP();
    const platform::BezierPath a3 = curve(mA, 3)->mBP();
    const platform::BezierPath b0 = curve(mB, 0)->mBP();
    mSprites->SelectSprite(mB, false);
    ASSERT_EQ(curve(mB, 3), nullptr);
    // Two curves are pasted inside one group, so a single undo has to take both back.
    um->beginUndoGrouping();
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    um->endUndoGrouping();
    ASSERT_NE(curve(mB, 3), nullptr);
    EXPECT_EQ(curve(mB, 3)->mBP().elements(), a3.elements());
    // B already had a curve on channel 0; the paste replaces it and does not merge the keys.
    EXPECT_EQ(curve(mB, 0)->mBP().elements(), a0.elements());
    EXPECT_TRUE(mBeziers->mSelectedBezierPaths().empty());
    EXPECT_TRUE(mBeziers->SelectedKeyPoints().empty());
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Paste Curves"));
    um->undo();
    // Undo makes channel 3 fixed again and gives channel 0 its own old path back.
    EXPECT_EQ(curve(mB, 3), nullptr);
    ASSERT_NE(curve(mB, 0), nullptr);
    EXPECT_EQ(curve(mB, 0)->mBP().elements(), b0.elements());

    // A channel past 75 stops the paste there; the records before it stay.
    Array records{Dict{{"bezierPath", platform::archive::encodeBezierPath(a0)}, {"pathIndex", 7}},
                  Dict{{"bezierPath", platform::archive::encodeBezierPath(a0)}, {"pathIndex", 80}},
                  Dict{{"bezierPath", platform::archive::encodeBezierPath(a0)}, {"pathIndex", 9}}};
    // The clipboard takes ownership of the data object, so the test must not delete it.
    auto* data = new QMimeData;
    data->setData(ANPasteboardTypes::GVBezierPboardType, platform::archive::archivedDataWithRootObject(records));
    QApplication::clipboard()->setMimeData(data);
    um->beginUndoGrouping();
    ASSERT_TRUE(mBeziers->pasteCurves());
    um->endUndoGrouping();
    // Channel 7 comes before the bad record and is pasted; 9 is a valid channel but comes after
    // 80, so it is not reached.
    EXPECT_NE(curve(mB, 7), nullptr);
    EXPECT_EQ(curve(mB, 9), nullptr);
    // The singular name fits the one curve that was pasted.
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Paste Curve"));

    // Damaged data pastes nothing and registers nothing.
    auto* junk = new QMimeData;
    junk->setData(ANPasteboardTypes::GVBezierPboardType, QByteArray("not an archive"));
    QApplication::clipboard()->setMimeData(junk);
    EXPECT_FALSE(mBeziers->pasteCurves());
    // The clipboard is shared by the whole process, so it is emptied for the tests that follow.
    QApplication::clipboard()->clear();
}

TEST_F(GVBezierViewTest, TheCurveListAndItsVisibilityBoxes)
{
    // Channels animated as 0, 17, 5 are listed 0, 5, 17.
    ANSpriteAnimation* anim = mB->mParams();
    // B animates channel 0 already; 17 and then 5 follow.
    anim->AddKeyFrameToAxis(17, 10, 1.0f, false);
    anim->AddKeyFrameToAxis(5, 10, 1.0f, false);
    // B is selected after its channels were added, so the list is built from all three.
    mSprites->SelectSprite(mB, false);
    EXPECT_EQ(mBeziers->drawerChannels(), (std::vector<int>{0, 5, 17}));
    QWidget* list = mBeziers->drawerScrollContentView();
    QWidget* row0 = list->findChild<QWidget*>(QStringLiteral("Label0"));
    QWidget* row17 = list->findChild<QWidget*>(QStringLiteral("Label17"));
    ASSERT_TRUE(row0 && row17);
    EXPECT_LT(row0->y(), row17->y()) << "rows from the top";

    // Option-click on a box: that curve alone; again: all of them.
    auto* box5 = list->findChild<QAbstractButton*>(QStringLiteral("CheckBox5"));
    ASSERT_NE(box5, nullptr);
    QTest::mouseClick(box5, Qt::LeftButton, Qt::AltModifier, QPoint(9, 9));
    EXPECT_EQ(recordChannels(), (std::vector<int>{5}));
    QTest::mouseClick(box5, Qt::LeftButton, Qt::AltModifier, QPoint(9, 9));
    // The records follow the order in which the channels were animated, while the list above is
    // sorted by channel.
    EXPECT_EQ(recordChannels(), (std::vector<int>{0, 17, 5}));
    // Hiding a curve takes its key times off the markers.
    QTest::mouseClick(box5, Qt::LeftButton, Qt::NoModifier, QPoint(9, 9));
    EXPECT_FALSE(mBeziers->CurveVisibility()[5]);
    EXPECT_EQ(recordChannels(), (std::vector<int>{0, 17}));
    // Channel 0 gives 0 and 20. The marker at 10 stays because channel 17 has a key there too,
    // although the key of channel 5 no longer counts.
    EXPECT_EQ(mBeziers->keyFrameMarkers(), (std::vector<double>{0, 10, 20}));
}

TEST_F(GVBezierViewTest, TheShownSpriteGoingAwayLeavesNothingBehind)
{
    // No release is sent, so the gesture is still running when the sprite goes.
    mouse(QEvent::MouseButtonPress, at(50, 40));
    mouse(QEvent::MouseMove, at(52, 41));
    ASSERT_TRUE(view->hasGesture());
    // The document is closed while a drag runs.
    mSprites->ReleaseRootNode();
    EXPECT_EQ(mBeziers->mSprite(), nullptr);
    EXPECT_FALSE(view->hasGesture());
    EXPECT_TRUE(mBeziers->CurveSpotList().empty());
    // Events that arrive late, after the sprite is gone, must find neither a gesture nor a sprite
    // to act on.
    mouse(QEvent::MouseMove, at(60, 50));
    mouse(QEvent::MouseButtonRelease, at(60, 50));
    view->viewport()->grab();
    EXPECT_EQ(mBeziers->windowTitle(), QStringLiteral("Bezier"));
}

TEST_F(GVBezierViewTest, TheRegistryFollowsTheModel)
{
    // A rebuilt curve has exactly one record, at the end of the list.
    mBeziers->RebuildSpotsFromCurve(0);
    // Channel 0 was first; rebuilding it removes the old record and puts the new one behind
    // channel 3.
    EXPECT_EQ(recordChannels(), (std::vector<int>{3, 0}));
    // A value set from the inspector or the score moves the key point and
    // refits the height.
    curve(mA, 0)->SetValueAtGlobalTime(150, 5000.0f);
    // Channel 0 is now the last record, and global frame 150 is local frame 50, the key with index
    // 1.
    GVSpot* spot = mBeziers->CurveSpotList().back().mSpots[1].get();
    EXPECT_EQ(spot->mSpotOrigin(), QPointF(50, 5000));
    // A value of 5000 on a canvas that reaches equally far both ways needs at least 2 * 5000.
    EXPECT_GE(view->mViewHeight(), 10000.0);
    // A key count changed by the model gives the curve fresh key points.
    curve(mA, 3)->ShiftKeyFramesAfterGlobalTime(140, -5);
    ASSERT_EQ(curve(mA, 3)->mTotKeyFrames(), 1);
    // Channel 3 was rebuilt in turn and so moves behind channel 0.
    EXPECT_EQ(mBeziers->CurveSpotList().back().mBPIndex, 3);
    EXPECT_EQ(mBeziers->CurveSpotList().back().mSpots.size(), 1u);
}

TEST_F(GVBezierViewTest, ADeletedSpriteIsDroppedAtOnce)
{
    mBeziers->setSelectedCurves({0});
    // Leaves both a curve and a key selected, so the deletion has something to clear.
    mouse(QEvent::MouseButtonPress, at(50, 40));
    mouse(QEvent::MouseButtonRelease, at(50, 40));
    ASSERT_FALSE(mBeziers->SelectedKeyPoints().empty());
    mSprites->DeleteSelectedItems();
    // The timeline makes the next sprite current; the editor follows it and
    // keeps nothing of the deleted one.
    ASSERT_EQ(gSpritesSelectedSprite, mB);
    EXPECT_EQ(mBeziers->mSprite(), mB);
    EXPECT_EQ(mBeziers->EditedSpriteAnimation(), mB->mParams());
    EXPECT_EQ(recordChannels(), (std::vector<int>{0}));
    EXPECT_TRUE(mBeziers->SelectedKeyPoints().empty());
    EXPECT_TRUE(mBeziers->mSelectedBezierPaths().empty());
    // Keys, clicks and painting reach only the new sprite.
    typeKey(Qt::Key_Up);
    // This was the place of A's middle key. B's keys are at (0, 7) and (20, 8), so the press meets
    // nothing left over from A.
    mouse(QEvent::MouseButtonPress, at(50, 40));
    mouse(QEvent::MouseMove, at(60, 40));
    mouse(QEvent::MouseButtonRelease, at(60, 40));
    view->viewport()->grab();
    // Neither entry fits B: it has no curve on channel 3, and its channel 0 has two keys, so index
    // 2 is out of range. Both must be passed over without selecting anything.
    mBeziers->SelectSpotsFromIndexesArray(Array{Dict{{"axis", 3}, {"elem", 1}}, Dict{{"axis", 0}, {"elem", 2}}});
    EXPECT_TRUE(mBeziers->SelectedKeyPoints().empty());
    EXPECT_EQ(curve(mB, 0)->mTotKeyFrames(), 2);
}

TEST_F(GVBezierViewTest, ColourDropsAndExportRefusals)
{
    {
        // The flag lasts until the end of this block, so the same call after it can open the
        // window again.
        ScopedExportRunning exporting;
        // The window is closed first; otherwise it would be visible whether or not the opening was
        // refused.
        mBeziers->CloseBeziersWindow();
        mBeziers->OpenBezierWindow(nullptr);
        EXPECT_FALSE(mBeziers->isWindowVisible());
    }
    mBeziers->OpenBezierWindow(nullptr);
    auto* mime = new QMimeData;
    mime->setColorData(QColor(Qt::green));
    // Option goes with both the enter and the drop, and makes the colour go to the small grid; the
    // background must stay as it was.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::AltModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    EXPECT_TRUE(view->mHighlightView());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::AltModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    // The highlight has to end with the drop as well as begin with the enter.
    EXPECT_FALSE(view->mHighlightView());
    EXPECT_EQ(view->SmallGridColor(), QColor(Qt::green));
    EXPECT_NE(view->BackgroundColor(), QColor(Qt::green));
    // A drag event does not own its data, unlike the clipboard, so the test deletes it.
    delete mime;
}

} // namespace

// The colour tables, without a window.
TEST(GVBeziersColorsTest, DefaultsAndSavedTables)
{
    const std::vector<QColor> any = GVBeziers::CreateBezierColorsArray();
    // One colour for each channel from 0 to 75; the size is asserted first because the lines below
    // index into the table.
    ASSERT_EQ(any.size(), 76u);
    EXPECT_EQ(any[6], QColor::fromRgbF(0.5f, 0.0f, 0.5f)) << "purple";
    EXPECT_EQ(any[7], QColor::fromRgbF(0.6f, 0.4f, 0.2f)) << "brown";
    EXPECT_EQ(any[8], QColor::fromRgbF(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f)) << "dark grey";
    EXPECT_EQ(any[16], QColor::fromRgbF(1.0f, 0.5f, 0.0f)) << "orange";
    EXPECT_EQ(any[40], QColor::fromRgbF(0.5f, 0.5f, 0.5f)) << "grey";
    EXPECT_EQ(any[68], QColor::fromRgbF(1.0f, 0.5f, 0.0f));
    EXPECT_EQ(any[72], QColor::fromRgbF(0.0f, 1.0f, 1.0f)) << "cyan";
    const std::vector<QColor> light = GVBeziers::CreateBezierColorsForSpriteLightArray();
    EXPECT_EQ(light[12], QColor::fromRgbF(0.66f, 0.66f, 0.66f));
    EXPECT_EQ(light[20], QColor::fromRgbF(0.66f, 0.66f, 0.66f));
    EXPECT_EQ(light[21], QColor::fromRgbF(0.5f, 0.5f, 0.5f));

    GVBeziers beziers;
    // A saved table shorter than the 76 channels, with a colour found in none of the padding.
    Array twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back(platform::archive::encodeColor(QColor::fromRgbF(1.0f, 0.0f, 0.0f)));
    beziers.SetBezierColorsForAnySpriteArray(platform::archive::archivedDataWithRootObject(twenty));
    ASSERT_EQ(beziers.anySpriteColors().size(), 76u);
    EXPECT_EQ(beziers.anySpriteColors()[19], QColor::fromRgbF(1.0f, 0.0f, 0.0f));
    // Missing entries become mid grey and are not taken from the defaults: channel 68 is orange by
    // default but grey here.
    for (size_t i = 20; i < 76; ++i)
        EXPECT_EQ(beziers.anySpriteColors()[i], QColor::fromRgbF(0.5f, 0.5f, 0.5f)) << i;
    // Unreadable or empty data gives the defaults.
    beziers.SetBezierColorsForAnySpriteArray(QByteArray("junk"));
    EXPECT_EQ(beziers.anySpriteColors(), any);
    beziers.SetBezierColorsForAnySpriteArray(platform::archive::archivedDataWithRootObject(Array{}));
    // An empty array can be read, yet it gives the defaults and not 76 greys, so padding applies
    // when at least some colours were saved.
    EXPECT_EQ(beziers.anySpriteColors(), any);
}
