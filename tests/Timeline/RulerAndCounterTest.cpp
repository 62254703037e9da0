// The score ruler (jumps, marker moves with Command and Control, marker
// bounds, drag-off deletion), the frame counter, scrubbing, zoom, fast
// forward and the split between outline and score.
#include "tests/Timeline/TimelineWindowTestSupport.h"

#include "Classes/Timeline/ANDisplayCounterFrameImageView.h"
#include "Classes/Timeline/ANScrub.h"
#include "Classes/Timeline/ANSplitView.h"
#include "Classes/Timeline/GVSpriteOutlineView.h"
#include "Classes/Timeline/GVSpritesRulerView.h"
#include "Classes/Timeline/GVSpritesView.h"

#include <QLabel>

using namespace timelinetest;

namespace {

// Two sprites, K and L, both start at frame 100, last 100 frames and carry the same keys, so a
// marker on the ruler can stand for keys of both. K alone is selected at the start of each test.
class RulerAndCounterTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        Dict time;
        // Key times count from the sprite's own start: the key at 20 in a sprite starting at 100
        // shows its marker at frame 120.
        time[key(0)] = curveValue({{0, 0}, {20, 1}, {50, 2}, {80, 3}});
        load(Array{leaf("K", 100, 100, time), leaf("L", 100, 100, time)});
        show();
        mTimeline->SelectSprite(byName("K"), false);
    }
    RulerView* ruler() const { return view()->rulerView(); }
    // Rounds to the nearest pixel. The default y of 12 lies on the ruler; the drag-off tests use a
    // y of 80 instead.
    QPoint rulerPoint(double frame, int y = 12) const
    {
        return QPoint(static_cast<int>(std::lround(ruler()->xForLocation(frame))), y);
    }
    // Drags a marker with real events to a frame (or off the ruler).
    void dragMarker(RulerMarker* m, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const QRectF r = m->imageRectInRuler();
        // The press lands at the marker's frame, not at the middle of its image, which gives only
        // the height.
        const QPoint from = QPoint(static_cast<int>(ruler()->xForLocation(m->markerLocation())),
                                   static_cast<int>(r.center().y()));
        QTest::mousePress(ruler(), Qt::LeftButton, mods, from);
        // The move is built by hand because QTest::mouseMove takes no modifiers, and the drag
        // needs both them and the held left button in the event.
        QMouseEvent move(QEvent::MouseMove, to, ruler()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, mods);
        QApplication::sendEvent(ruler(), &move);
        QTest::mouseRelease(ruler(), Qt::LeftButton, mods, to);
    }
};

TEST_F(RulerAndCounterTest, PressesJumpWithinTheAnimation)
{
    ruler()->setOffset(0);
    // Frame 250 lies inside the animation and is taken as it is; 900 stops at the end, 600, and -3
    // at 0.
    for (auto [frame, expected] : std::vector<std::pair<double, int>>{{250, 250}, {900, 600}, {-3, 0}}) {
        view()->horizontalScrollBar()->setValue(frame < 0 ? 10 : 0);
        QTest::mouseClick(ruler(), Qt::LeftButton, Qt::NoModifier, rulerPoint(frame));
        EXPECT_EQ(playHead(), expected) << frame;
    }
}

TEST_F(RulerAndCounterTest, PlayHeadDragsByTensWithCommandAndSnapsToKeysWithControl)
{
    ASSERT_EQ(view()->gKeyFramesMarkers().size(), 4u) << "markers at 100, 120, 150, 180";
    RulerView* r = ruler();
    RulerMarker* head = view()->gTimeMarker();
    struct Case {
        double proposed;
        Qt::KeyboardModifiers mods;
        double expected;
    };
    // On the Mac Qt reports Command as ControlModifier and Control as MetaModifier. Command rounds
    // down, so 137 gives 130 and not 140. Control snaps to a key 6 frames away (126 to 120, 144 to
    // 150) but not to one 7 away (127 and 143 stay).
    for (const Case& c : std::vector<Case>{{137, Qt::ControlModifier, 130},
                                           {126, Qt::MetaModifier, 120},
                                           {127, Qt::MetaModifier, 127},
                                           {144, Qt::MetaModifier, 150},
                                           {143, Qt::MetaModifier, 143},
                                           {5000, Qt::NoModifier, 600},
                                           {-20, Qt::NoModifier, 0}}) {
        EXPECT_EQ(view()->rulerViewWillMoveMarker(r, head, c.proposed, c.mods), c.expected) << c.proposed;
        // The will-move call itself already sets the play head; no did-move call is needed for it.
        EXPECT_EQ(playHead(), static_cast<int>(c.expected));
    }
}

TEST_F(RulerAndCounterTest, KeyMarkersStayBetweenNeighboursAndCommandDragOffDeletes)
{
    RulerMarker* m = view()->gKeyFramesMarkers()[1]; // 120
    ASSERT_EQ(m->markerLocation(), 120);
    // Asking whether the marker may move also sets its bounds, the neighbouring keys at 100 and
    // 150, so it comes before the will-move calls that are held to them.
    ASSERT_TRUE(view()->rulerViewShouldMoveMarker(ruler(), m));
    EXPECT_EQ(view()->mMinMarkerLoc(), 100);
    EXPECT_EQ(view()->mMaxMarkerLoc(), 150);
    EXPECT_EQ(view()->rulerViewWillMoveMarker(ruler(), m, 175, Qt::NoModifier), 150) << "not past the next key";
    EXPECT_EQ(view()->rulerViewWillMoveMarker(ruler(), m, 40, Qt::NoModifier), 100) << "nor the previous one";
    // Back to 120 before the move is closed, so the marker ends where it began.
    EXPECT_EQ(view()->rulerViewWillMoveMarker(ruler(), m, 120, Qt::NoModifier), 120);
    view()->rulerViewDidMoveMarker(ruler(), m);
    undo();
    // Markers are fetched from the view again after an undo or a drag, so the test doesn't rely on
    // an old pointer outliving a change of the keys.
    m = view()->gKeyFramesMarkers()[1];
    dragMarker(m, rulerPoint(140));
    // keyTimes gives frames of the animation, not times within the sprite: the key moved from 20
    // to 40 after the start reads as 140.
    EXPECT_EQ(keyTimes(*byName("K"), 0), (std::vector<int>{100, 140, 150, 180}));
    EXPECT_EQ(um->undoActionName(), "Move KeyFrame");
    undo();
    EXPECT_EQ(keyTimes(*byName("K"), 0), (std::vector<int>{100, 120, 150, 180}));

    // Selected K and L both lose their key at 150 with Command.
    mTimeline->SelectSprites({byName("L"), byName("K")}, false);
    m = view()->gKeyFramesMarkers()[2];
    dragMarker(m, QPoint(static_cast<int>(ruler()->xForLocation(150)), 80), Qt::NoModifier);
    EXPECT_EQ(keyTimes(*byName("K"), 0).size(), 4u) << "without Command the key stays";
    m = view()->gKeyFramesMarkers()[2];
    dragMarker(m, QPoint(static_cast<int>(ruler()->xForLocation(150)), 80), Qt::ControlModifier);
    EXPECT_EQ(keyTimes(*byName("K"), 0), (std::vector<int>{100, 120, 180}));
    EXPECT_EQ(keyTimes(*byName("L"), 0), (std::vector<int>{100, 120, 180}));
    EXPECT_EQ(um->undoActionName(), "Delete KeyFrame");
    // One undo must bring back the key in both sprites, as the deletion is a single step however
    // many sprites lose a key.
    undo();
    EXPECT_EQ(keyTimes(*byName("K"), 0), (std::vector<int>{100, 120, 150, 180}));
    EXPECT_EQ(keyTimes(*byName("L"), 0), (std::vector<int>{100, 120, 150, 180}));
    redo();
    EXPECT_EQ(keyTimes(*byName("L"), 0), (std::vector<int>{100, 120, 180}));
}

TEST_F(RulerAndCounterTest, DragOffDeletesTheKeysOfThePulledMarkerNotOfTheLastOneMoved)
{
    dragMarker(view()->gKeyFramesMarkers()[1], rulerPoint(140)); // 120 -> 140
    QApplication::processEvents(); // the next drag is another user action
    ASSERT_EQ(keyTimes(*byName("K"), 0), (std::vector<int>{100, 140, 150, 180}));
    // The earlier drag moved marker 1 to 140, and this one pulls marker 3. A deletion that still
    // used the earlier drag's time would take the key at 140 and leave 180.
    RulerMarker* last = view()->gKeyFramesMarkers()[3];
    ASSERT_EQ(last->markerLocation(), 180);
    // Straight down off the ruler, never moved sideways.
    dragMarker(last, QPoint(static_cast<int>(ruler()->xForLocation(180)), 80), Qt::ControlModifier);
    EXPECT_EQ(keyTimes(*byName("K"), 0), (std::vector<int>{100, 140, 150}));
    // Only the deletion is undone: the key at 180 returns while the earlier move to 140 stays,
    // which shows that the two drags are separate steps.
    undo();
    EXPECT_EQ(keyTimes(*byName("K"), 0), (std::vector<int>{100, 140, 150, 180}));
}

TEST_F(RulerAndCounterTest, EndMarkerStaysWithinTheFrameRangeAndItsDragUndoes)
{
    RulerMarker* end = view()->gEndMarker();
    // The end may go past the present 600 but not outside 0 to 16777216, and a fraction is
    // dropped, not rounded: 250.7 gives 250.
    for (auto [proposed, expected] : std::vector<std::pair<double, double>>{
             {-50, 0}, {3.0e7, 16777216}, {250.7, 250}}) {
        EXPECT_EQ(view()->rulerViewWillMoveMarker(ruler(), end, proposed, Qt::NoModifier), expected) << proposed;
    }
    // An end in sight, then a real drag of its marker.
    mDoc->setMEndTime(400);
    // The test sets the end time and its marker separately, so that both agree on 400 before the
    // drag starts.
    end->setMarkerLocation(400);
    view()->SetWidth();
    view()->horizontalScrollBar()->setValue(0);
    dragMarker(end, rulerPoint(250));
    EXPECT_EQ(mDoc->mEndTime(), 250);
    EXPECT_EQ(end->markerLocation(), 250);
    EXPECT_EQ(um->undoActionName(), "Modify Animation Duration");
    undo();
    EXPECT_EQ(mDoc->mEndTime(), 400);
    EXPECT_EQ(view()->gEndMarker()->markerLocation(), 400);
}

TEST_F(RulerAndCounterTest, CounterShowsFramesOrSeconds)
{
    setPlayHead(125);
    EXPECT_EQ(view()->counterText(), "0000125");
    EXPECT_EQ(view()->counter_indexes(), (std::array<int, 7>{0, 0, 0, 0, 1, 2, 5}));
    // In seconds the counter counts 60 frames to a second: 125 / 60 = 2.083 shows as 0002.08. In
    // the index list 10 stands for the point, and the other values are the digits themselves.
    mTimeline->SetSpriteRulerUnits(1);
    EXPECT_EQ(DefaultSpriteDuration, 720);
    EXPECT_EQ(mBeziers->curveRulerUnits(), 1);
    EXPECT_EQ(view()->counterText(), "0002.08");
    EXPECT_EQ(view()->counter_indexes(), (std::array<int, 7>{0, 0, 0, 2, 10, 0, 8}));
    // The end is raised first because the next play head, 9999 * 60 + 30 = 599970, lies far beyond
    // 600.
    mDoc->setMEndTime(16777216);
    setPlayHead(9999 * 60 + 30);
    EXPECT_EQ(view()->counterText(), "9999.50");
    mTimeline->SetSpriteRulerUnits(0);
    setPlayHead(16777216);
    // A frame number too long for seven digits shows as all nines instead of losing its leading
    // digits.
    EXPECT_EQ(view()->counterText(), "9999999");
}

TEST_F(RulerAndCounterTest, ScrubSpeedsFollowTheDragAndOption)
{
    auto* counter = mTimeline->oDisplayCounterCenter();
    ANScrub* scrub = counter->scrub();
    QLabel* speed = mTimeline->oXSpeedField();
    struct Case {
        int direction;
        bool option;
        double distance;
        int speed;
        const char* shown;
    };
    // The speed is the direction, doubled with Option, plus one for each full ten points dragged,
    // cut toward zero: direction -1 with -15 points gives -1 - 1 = -2. Speed 0 shows an empty
    // text.
    for (const Case& c : std::vector<Case>{{1, false, 0, 1, "x1"},  {1, true, 0, 2, "x2"},    {1, false, 25, 3, "x3"},
                                           {1, false, -10, 0, ""},  {1, false, -20, -1, "x-1"}, {-1, false, -15, -2, "x-2"},
                                           {0, false, 35, 3, "x3"}}) {
        // Starting from 300 leaves room on both sides, so neither end of the animation cuts a step
        // short.
        setPlayHead(300);
        scrub->begin(c.direction, c.option);
        // With no distance the speed of the press alone is checked, before any drag call.
        if (c.distance != 0)
            scrub->drag(c.distance);
        EXPECT_EQ(scrub->speed(), c.speed);
        EXPECT_EQ(speed->text(), c.shown);
        scrub->pass();
        EXPECT_EQ(playHead(), 300 + c.speed);
        scrub->end();
        EXPECT_FALSE(speed->isVisible());
    }
    scrub->begin(0, false);
    scrub->drag(35);
    scrub->setOption(true);
    // The 35 points are cut to 3 before doubling; doubling 3.5 first would give 7.
    EXPECT_EQ(scrub->speed(), 6) << "Option doubles at once";
    scrub->end();
}

TEST_F(RulerAndCounterTest, ZoomAndFastForwardTables)
{
    // Zoom 20 is 1:1. Above it the scale is zoom - 19, so 22 gives 3, up to 1000; below it the
    // scale is 1 / (21 - zoom), so 17 gives 1/4. Zooms under 0 count as 0, which makes -50 end at
    // 1/21.
    for (auto [zoom, label, scale] : std::vector<std::tuple<double, const char*, double>>{
             {20, "Scale: 1:1", 1.0}, {22, "Scale: 1:3", 3.0}, {17, "Scale: 4:1", 0.25}, {-50, "Scale: 21:1", 1.0 / 21},
             {5000, "Scale: 1:1000", 1000.0}}) {
        ScoreZoom = zoom;
        mTimeline->SetZoomSpriteView();
        EXPECT_EQ(mTimeline->oSpritesZoomViewField()->text(), label);
        EXPECT_DOUBLE_EQ(ScoreScale, scale);
    }
    ScoreZoom = 20;
    mTimeline->SetZoomSpriteView();
    // A step past an end stops there, or with looping jumps to the opposite end without carrying
    // the rest over: 590 + 30 gives 0, not 20.
    for (auto [from, by, loop, to] : std::vector<std::tuple<int, float, bool, int>>{
             {590, 30, false, 600}, {590, 30, true, 0}, {10, -30, false, 0}, {10, -30, true, 600}}) {
        mDoc->setMPlayInLoop(loop);
        setPlayHead(from);
        mTimeline->GoFastRewindForward(by);
        EXPECT_EQ(playHead(), to);
    }
}

TEST_F(RulerAndCounterTest, SplitKeepsTheDividerInside)
{
    ANSplitView* split = mTimeline->oSpriteSplitView();
    const int width = split->width();
    split->SetLeftSideWidthTo(-5);
    EXPECT_EQ(split->GetLeftSideWidth(), 0);
    split->SetLeftSideWidthTo(width * 3);
    EXPECT_EQ(split->GetLeftSideWidth(), width - ANSplitView::kDividerThickness);
    // Converting a float this large to int is undefined in C++, so the limit has to be applied
    // before the conversion.
    split->SetLeftSideWidthTo(3.0e10f); // beyond any int
    EXPECT_EQ(split->GetLeftSideWidth(), width - ANSplitView::kDividerThickness);
    // Restoring treats a width too large for the split differently from setting one: it falls back
    // to half the split instead of the far edge. A negative width still becomes 0.
    split->RestoreLeftSideWidth(Value(width + 100));
    EXPECT_EQ(split->GetLeftSideWidth(), width / 2);
    split->RestoreLeftSideWidth(Value(-30));
    EXPECT_EQ(split->GetLeftSideWidth(), 0);
}

TEST_F(RulerAndCounterTest, TheDividerDraggedBetweenOutlineAndScoreSizesThePanes)
{
    ANSplitView* split = mTimeline->oSpriteSplitView();
    ASSERT_NE(split->oLeftView(), nullptr);
    ASSERT_NE(split->oRightView(), nullptr);
    EXPECT_TRUE(split->oLeftView()->isAncestorOf(mTimeline->oSpritesOutlineView()));
    EXPECT_TRUE(split->oRightView()->isAncestorOf(mTimeline->oSpritesScrollView())
                || split->oRightView() == mTimeline->oSpritesScrollView());
    QSplitterHandle* divider = split->oDividerView();
    ASSERT_NE(divider, nullptr);
    split->SetLeftSideWidthTo(100);
    QApplication::processEvents();
    // A drag of the divider 40 points to the right; the mouse is placed in
    // the split's coordinates, as the divider moves under it.
    const QPoint grab = divider->geometry().center();
    // Each position is turned into the divider's coordinates at the moment of sending, since an
    // earlier move may have shifted the divider.
    const auto send = [&](QEvent::Type type, QPoint inSplit, Qt::MouseButtons held) {
        const QPoint global = split->mapToGlobal(inSplit);
        QMouseEvent e(type, divider->mapFromGlobal(global), global, Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(divider, &e);
    };
    send(QEvent::MouseButtonPress, grab, Qt::LeftButton);
    send(QEvent::MouseMove, grab + QPoint(20, 0), Qt::LeftButton);
    // Both moves are measured from the grab point, so the total is 40 points, not 60, and the left
    // pane goes from 100 to 140.
    send(QEvent::MouseMove, grab + QPoint(40, 0), Qt::LeftButton);
    // Qt leaves the released button out of the held buttons, hence NoButton here.
    send(QEvent::MouseButtonRelease, grab + QPoint(40, 0), Qt::NoButton);
    QApplication::processEvents();
    // The toolkit widens the divider's grab area by a point either side.
    const int left = int(split->GetLeftSideWidth());
    EXPECT_NEAR(left, 140, 1);
    // The left pane, divider and right pane must fill the split exactly, so these checks use the
    // measured width and not the nominal 140.
    EXPECT_EQ(split->oLeftView()->width(), left);
    EXPECT_EQ(split->oRightView()->x(), left + ANSplitView::kDividerThickness);
    EXPECT_EQ(split->oRightView()->width(), split->width() - left - ANSplitView::kDividerThickness);
}

} // namespace
