// The curve editor's time ruler under real mouse and key events: presses
// move the play head within the shown sprite, the play head snaps to key
// frames with Control (6 frames away, not 7) and follows modifier changes
// during the drag, a key-frame marker stops at its neighbours, and a
// Command drag off the ruler deletes the key frame; each edit is compared
// in the document after do, undo and redo.
#include "tests/Timeline/TimelineWindowTestSupport.h"

#include "Classes/Inspector/GVBezierView.h"
#include "Classes/Inspector/GVBeziersRulerView.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Timeline/GVTimelineImages.h"

#include <map>

using namespace timelinetest;

namespace {

class CurveRulerMarkersTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        // K: channel 0 keys at 100, 120, 150, 180 and channel 3 keys at
        // 100, 120, 135 (global frames); L: channel 0 as K's.
        Dict k{{key(0), curveValue({{0, 0}, {20, 1}, {50, 2}, {80, 3}})},
               {key(3), curveValue({{0, 5}, {20, 6}, {35, 7}})}};
        Dict l{{key(0), curveValue({{0, 0}, {20, 1}, {50, 2}, {80, 3}})}};
        load(Array{leaf("K", 100, 100, k), leaf("L", 100, 100, l)});
        show();
        mTimeline->SelectSprite(byName("K"), false);
        mBeziers->OpenBezierWindow(nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mBeziers->beziersWindow()));
        canvas = mBeziers->oBeziersView();
        canvas->scrollToCanvasOrigin(QPointF(0, -canvas->visibleCanvasRect().height() / 2));
        QApplication::processEvents();
        ASSERT_EQ(mBeziers->keyFrameMarkerObjects().size(), 5u) << "100, 120, 135, 150, 180";
    }

    RulerView* ruler() const { return mBeziers->CurveTimeRuler(); }
    RulerMarker* keyMarker(double globalFrame) const
    {
        for (RulerMarker* m : mBeziers->keyFrameMarkerObjects())
            if (m->markerLocation() == globalFrame)
                return m;
        return nullptr;
    }
    QPoint rulerPoint(double globalFrame, int y = 12) const
    {
        return QPoint(static_cast<int>(std::lround(ruler()->xForLocation(globalFrame))), y);
    }
    void mouse(QEvent::Type type, QPoint at, Qt::KeyboardModifiers mods)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, ruler()->mapToGlobal(at), button, held, mods);
        QApplication::sendEvent(ruler(), &e);
    }
    void pressMarker(RulerMarker* m, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const QRectF r = m->imageRectInRuler();
        mouse(QEvent::MouseButtonPress,
              QPoint(static_cast<int>(std::lround(ruler()->xForLocation(m->markerLocation()))),
                     static_cast<int>(r.center().y())),
              mods);
    }
    // A marker dragged to a point with real events, as one user action.
    void dragMarker(RulerMarker* m, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        pressMarker(m, mods);
        mouse(QEvent::MouseMove, to, mods);
        mouse(QEvent::MouseButtonRelease, to, mods);
        QApplication::processEvents();
    }
    // A modifier key pressed or let go, delivered as the window system
    // would: to whoever holds the keyboard, with the modifiers held before
    // the key (the event reports those after it).
    void modifierKey(QEvent::Type type, int key, Qt::KeyboardModifiers before)
    {
        QWindow* window = ruler()->window()->windowHandle();
        if (type == QEvent::KeyPress)
            QTest::keyPress(window, static_cast<Qt::Key>(key), before);
        else
            QTest::keyRelease(window, static_cast<Qt::Key>(key), before);
        QApplication::processEvents();
    }
    Dict document() const { return *mTimeline->GetSpritesDict(); }

    GVBezierView* canvas = nullptr;
};

TEST_F(CurveRulerMarkersTest, PressesMoveThePlayHeadWithinTheShownSprite)
{
    struct Case {
        double frame;
        int expected;
    };
    // K runs from 100 for 100 frames.
    for (const Case& c : std::vector<Case>{{150, 150}, {260, 200}, {90, 100}}) {
        mouse(QEvent::MouseButtonPress, rulerPoint(c.frame), Qt::NoModifier);
        mouse(QEvent::MouseButtonRelease, rulerPoint(c.frame), Qt::NoModifier);
        EXPECT_EQ(playHead(), c.expected) << c.frame;
        EXPECT_EQ(view()->gTimeMarker()->markerLocation(), c.expected) << "the score follows";
        EXPECT_EQ(mBeziers->timeMarkerObject()->markerLocation(), c.expected);
    }
    // A drag from the bare ruler scrubs.
    mouse(QEvent::MouseButtonPress, rulerPoint(110), Qt::NoModifier);
    mouse(QEvent::MouseMove, rulerPoint(140), Qt::NoModifier);
    EXPECT_EQ(playHead(), 140);
    mouse(QEvent::MouseButtonRelease, rulerPoint(140), Qt::NoModifier);
    {
        ScopedExportRunning exporting;
        mouse(QEvent::MouseButtonPress, rulerPoint(170), Qt::NoModifier);
        mouse(QEvent::MouseButtonRelease, rulerPoint(170), Qt::NoModifier);
        EXPECT_EQ(playHead(), 140) << "no presses during an export";
    }
}

TEST_F(CurveRulerMarkersTest, ThePlayHeadSnapsWithControlAtSixFramesNotSeven)
{
    struct Case {
        double to;
        Qt::KeyboardModifiers mods;
        int expected;
    };
    // Control is the Meta key; Command (Control key) lands on tens.
    for (const Case& c : std::vector<Case>{{126, Qt::MetaModifier, 120},
                                           {127, Qt::MetaModifier, 127},
                                           {114, Qt::MetaModifier, 120},
                                           {113, Qt::MetaModifier, 113},
                                           {156, Qt::MetaModifier, 150},
                                           {126, Qt::NoModifier, 126},
                                           {137, Qt::ControlModifier, 130},
                                           {400, Qt::NoModifier, 400}}) {
        // From a frame without a key, so that the press takes the play head.
        setPlayHead(110);
        dragMarker(mBeziers->timeMarkerObject(), rulerPoint(c.to), c.mods);
        EXPECT_EQ(playHead(), c.expected) << c.to;
        EXPECT_EQ(mBeziers->timeMarkerObject()->markerLocation(), c.expected) << c.to;
        EXPECT_EQ(view()->gTimeMarker()->markerLocation(), c.expected) << c.to;
    }
    // The play head never runs past the document's end.
    mTimeline->SelectSprite(nullptr, false);
    dragMarker(mBeziers->timeMarkerObject(), rulerPoint(900));
    EXPECT_EQ(playHead(), 600);
}

TEST_F(CurveRulerMarkersTest, TheDragHoldsTheKeyboardAndFollowsModifierChanges)
{
    RulerMarker* head = mBeziers->timeMarkerObject();
    setPlayHead(110);
    pressMarker(head);
    mouse(QEvent::MouseMove, rulerPoint(124), Qt::NoModifier);
    ASSERT_EQ(playHead(), 124);
    EXPECT_EQ(QWidget::keyboardGrabber(), ruler());
    // Control down without moving: onto the key at 120; up: back to 124.
    modifierKey(QEvent::KeyPress, Qt::Key_Meta, Qt::NoModifier);
    EXPECT_EQ(playHead(), 120);
    EXPECT_EQ(head->markerLocation(), 120);
    modifierKey(QEvent::KeyRelease, Qt::Key_Meta, Qt::MetaModifier);
    EXPECT_EQ(playHead(), 124);
    // Other keys do nothing while the mouse is down.
    QTest::keyClick(ruler()->window()->windowHandle(), Qt::Key_Space);
    EXPECT_FALSE(mDoc->mAnimationObj()->mAnimationOn());
    mouse(QEvent::MouseButtonRelease, rulerPoint(124), Qt::NoModifier);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);

    // A lost grab ends the drag where it was.
    setPlayHead(165);
    pressMarker(head);
    mouse(QEvent::MouseMove, rulerPoint(160), Qt::NoModifier);
    QEvent ungrab(QEvent::UngrabMouse);
    QApplication::sendEvent(ruler(), &ungrab);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    mouse(QEvent::MouseMove, rulerPoint(190), Qt::NoModifier);
    EXPECT_EQ(playHead(), 160);
}

TEST_F(CurveRulerMarkersTest, AKeyFrameMarkerStopsAtItsNeighbourAndTheMoveUndoes)
{
    const Dict before = document();
    // 120 dragged right stops on the next marker, 135 (channel 3's key).
    dragMarker(keyMarker(120), rulerPoint(170));
    EXPECT_EQ(keyTimes(*byName("K"), 0), (std::vector<int>{100, 135, 150, 180}));
    EXPECT_EQ(keyTimes(*byName("K"), 3), (std::vector<int>{100, 135, 135}));
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Move KeyFrame"));
    EXPECT_EQ(keyTimes(*byName("L"), 0), (std::vector<int>{100, 120, 150, 180})) << "L is not selected";
    // The score's markers follow the keys.
    std::vector<double> score;
    for (RulerMarker* m : view()->gKeyFramesMarkers())
        score.push_back(m->markerLocation());
    EXPECT_EQ(score, (std::vector<double>{100, 135, 150, 180}));
    const Dict after = document();
    undo();
    EXPECT_EQ(document(), before);
    redo();
    EXPECT_EQ(document(), after);
    undo();
    EXPECT_EQ(document(), before);

    // Channel 3 hidden: its key at 120 still moves along, and its next key
    // still stops the drag, so that its keys keep their order.
    mBeziers->TurnBezierOnOff(3, false, false);
    ASSERT_EQ(mBeziers->keyFrameMarkerObjects().size(), 4u);
    dragMarker(keyMarker(120), rulerPoint(170));
    EXPECT_EQ(keyTimes(*byName("K"), 0), (std::vector<int>{100, 135, 150, 180}));
    EXPECT_EQ(keyTimes(*byName("K"), 3), (std::vector<int>{100, 135, 135}));
    undo();
    // Leftward it stops on the key at 100.
    dragMarker(keyMarker(120), rulerPoint(20));
    EXPECT_EQ(keyTimes(*byName("K"), 0), (std::vector<int>{100, 100, 150, 180}));
    undo();
    EXPECT_EQ(document(), before);

    // A locked sprite's markers do not move.
    byName("K")->SetLocked(true);
    const Dict locked = document();
    dragMarker(keyMarker(150), rulerPoint(160));
    EXPECT_EQ(document(), locked);
}

TEST_F(CurveRulerMarkersTest, CommandDragOffTheRulerDeletesTheKeyFrameOfEverySelectedSprite)
{
    mTimeline->SelectSprites({byName("L"), byName("K")}, false);
    ASSERT_EQ(CurrentSprite, byName("K"));
    const Dict before = document();
    // Without Command the marker comes back and nothing changes.
    dragMarker(keyMarker(150), QPoint(rulerPoint(150).x(), 90));
    EXPECT_EQ(keyTimes(*byName("K"), 0).size(), 4u);
    ASSERT_NE(keyMarker(150), nullptr);

    dragMarker(keyMarker(150), QPoint(rulerPoint(150).x(), 90), Qt::ControlModifier);
    EXPECT_EQ(keyTimes(*byName("K"), 0), (std::vector<int>{100, 120, 180}));
    EXPECT_EQ(keyTimes(*byName("L"), 0), (std::vector<int>{100, 120, 180}));
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Delete KeyFrame"));
    EXPECT_EQ(keyMarker(150), nullptr);
    for (const GVBeziers::CurveRecord& r : mBeziers->CurveSpotList()) {
        if (r.mBPIndex == 0) {
            EXPECT_EQ(r.mSpots.size(), 3u) << "the key points follow";
        }
    }
    const Dict after = document();
    undo();
    EXPECT_EQ(document(), before);
    ASSERT_NE(keyMarker(150), nullptr);
    redo();
    EXPECT_EQ(document(), after);

    // Moved first, then pulled off: the keys of the new frame go.
    undo();
    dragMarker(keyMarker(180), rulerPoint(190));
    ASSERT_EQ(keyTimes(*byName("K"), 0), (std::vector<int>{100, 120, 150, 190}));
    ASSERT_NE(keyMarker(190), nullptr);
    dragMarker(keyMarker(190), QPoint(rulerPoint(190).x(), -60), Qt::ControlModifier);
    EXPECT_EQ(keyTimes(*byName("K"), 0), (std::vector<int>{100, 120, 150}));
}

} // namespace

TEST_F(CurveRulerMarkersTest, TheTimeRulerShowsTheScoreRulersPatternFixedToTheWindow)
{
    const QImage pattern = timelineimages::image(QStringLiteral("ruler_backcolor"));
    ASSERT_FALSE(pattern.isNull());
    const QImage shot = ruler()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const int top = ruler()->mapTo(ruler()->window(), QPoint(0, 0)).y();
    // Ticks and labels cover part of each row: the colour most of the row
    // has is the background. The lowest row is the ruler's edge line.
    int rowsChecked = 0;
    for (int y = 0; y + 1 < shot.height(); ++y) {
        std::map<QRgb, int> counts;
        for (int x = 0; x < shot.width(); ++x)
            ++counts[shot.pixel(x, y)];
        const auto most = std::max_element(counts.begin(), counts.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        if (most->second * 2 < shot.width())
            continue;
        const int patternRow = ((y + top) % pattern.height() + pattern.height()) % pattern.height();
        EXPECT_EQ(QColor(most->first), QColor(pattern.pixel(0, patternRow))) << "row " << y;
        ++rowsChecked;
    }
    EXPECT_GE(rowsChecked, shot.height() / 2);
}
