// The score canvas: its keys, width, end time, clicks between bars, its
// pixels, and the bar drags of the gesture object, each compared after
// do, undo and redo.
#include "tests/Timeline/TimelineWindowTestSupport.h"
#include "Classes/Inspector/GVInspectorStagePage.h"

#include "Classes/Timeline/GVSpriteBarGesture.h"
#include "Classes/Timeline/RulerView.h"

#include <QDir>

using namespace timelinetest;

namespace {

class ScoreCanvasTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        load(Array{leaf("A", 20, 100), leaf("B", 5, 50), leaf("C", 50, 100), leaf("D", 200, 100)});
        show();
    }
    void pressKey(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(view()->viewport(), k, mods);
    }
    // A drag of a bar with real mouse events, from one frame to another.
    void drag(const QString& name, double fromFrame, double toFrame, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        GVSprite* s = byName(name);
        const int row = s->mItemRow();
        QWidget* vp = view()->viewport();
        const QPoint a = scorePoint(fromFrame, row);
        const QPoint b = scorePoint(toFrame, row);
        QTest::mousePress(vp, Qt::LeftButton, mods, a);
        QMouseEvent move(QEvent::MouseMove, b, vp->mapToGlobal(b), Qt::NoButton, Qt::LeftButton, mods);
        QApplication::sendEvent(vp, &move);
        QTest::mouseRelease(vp, Qt::LeftButton, mods, b);
    }
    QRectF frameOf(const QString& name) const { return byName(name)->frame(); }
};

TEST_F(ScoreCanvasTest, KeysMoveThePlayHead)
{
    // Keyframe markers at 10, 40 and 90.
    for (float t : {10.0f, 40.0f, 90.0f})
        view()->AddKeyFrameMarkerAtLocation(t);
    struct Case {
        int from;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int to;
    };
    const std::vector<Case> cases{
        {600, Qt::Key_Right, Qt::NoModifier, 0},    {0, Qt::Key_Left, Qt::NoModifier, 600},
        {595, Qt::Key_Right, Qt::AltModifier, 0},   {20, Qt::Key_Right, Qt::MetaModifier, 30},
        {23, Qt::Key_Right, Qt::MetaModifier, 30},  {23, Qt::Key_Left, Qt::MetaModifier, 20},
        {20, Qt::Key_Left, Qt::MetaModifier, 10},   {5, Qt::Key_Left, Qt::MetaModifier, 0},
        {0, Qt::Key_Left, Qt::MetaModifier, 600},   {40, Qt::Key_Tab, Qt::NoModifier, 90},
        {95, Qt::Key_Tab, Qt::NoModifier, 10},      {10, Qt::Key_Backtab, Qt::ShiftModifier, 90},
        {5, Qt::Key_Backtab, Qt::ShiftModifier, 5}, {41, Qt::Key_Backtab, Qt::ShiftModifier, 40},
        {300, Qt::Key_Home, Qt::NoModifier, 0},     {3, Qt::Key_End, Qt::NoModifier, 600},
    };
    for (const Case& c : cases) {
        setPlayHead(c.from);
        pressKey(c.key, c.mods);
        EXPECT_EQ(playHead(), c.to) << "from " << c.from << " key " << c.key << " mods " << c.mods;
        EXPECT_EQ(view()->gTimeMarker()->markerLocation(), c.to);
    }
    // Space plays, with Option it does not.
    pressKey(Qt::Key_Space, Qt::AltModifier);
    EXPECT_FALSE(mDoc->mAnimationObj()->mAnimationOn());
    pressKey(Qt::Key_Space);
    EXPECT_TRUE(mDoc->mAnimationObj()->mAnimationOn());
    pressKey(Qt::Key_Space);
    EXPECT_FALSE(mDoc->mAnimationObj()->mAnimationOn());
}

TEST_F(ScoreCanvasTest, OptionTabMovesTheSelectionOrCyclesTheWorkingViewInFourViews)
{
    struct Case {
        bool fourViews;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* selected; // after the key, with "B" selected before
        std::vector<int> steps;
    };
    const std::vector<Case> cases{
        {false, Qt::Key_Tab, Qt::AltModifier, "C", {}},
        {false, Qt::Key_Backtab, Qt::AltModifier | Qt::ShiftModifier, "A", {}},
        {true, Qt::Key_Tab, Qt::AltModifier, "B", {1}},
        {true, Qt::Key_Backtab, Qt::AltModifier | Qt::ShiftModifier, "B", {-1}},
    };
    const bool wasFourViews = gFourViewsLayout;
    for (const Case& c : cases) {
        gFourViewsLayout = c.fourViews;
        mMain->workingViewSteps.clear();
        mTimeline->SelectSprite(byName("B"), false);
        setPlayHead(77);
        pressKey(c.key, c.mods);
        EXPECT_EQ(currentName(), c.selected) << c.fourViews << " " << c.key;
        EXPECT_EQ(mMain->workingViewSteps, c.steps) << c.fourViews << " " << c.key;
        EXPECT_EQ(playHead(), 77) << "Option+Tab never jumps to a key";
    }
    gFourViewsLayout = wasFourViews;
}

TEST_F(ScoreCanvasTest, WidthReachesEndTimeSpritesAndTheVisibleArea)
{
    struct Case {
        int end;
        double longestEnd; // top-level sprite end
        double zoom;
    };
    for (const Case& c : std::vector<Case>{{600, 300, 20}, {2000, 300, 20}, {100, 5000, 20}, {600, 300, 25},
                                           {600, 300, 15}}) {
        mDoc->setMEndTime(c.end);
        QRectF f = byName("D")->frame();
        f.setWidth(c.longestEnd - f.x());
        byName("D")->setFrame(f);
        ScoreZoom = c.zoom;
        mTimeline->SetZoomSpriteView();
        const double frames = static_cast<double>(mTimeline->mEndSpritesViewWidth()) * ScoreScale;
        EXPECT_GE(frames + ScoreScale, c.end + 50.0) << c.end;
        EXPECT_GE(frames + ScoreScale, c.longestEnd + 1.0) << c.end;
        EXPECT_GE(mTimeline->mEndSpritesViewWidth() + 1, view()->viewport()->width() - 15) << "never narrower";
        EXPECT_EQ(view()->frameWidth(), mTimeline->mEndSpritesViewWidth());
        EXPECT_DOUBLE_EQ(view()->darkView().frame().x(), c.end);
    }
}

TEST_F(ScoreCanvasTest, EndTimeChangesWithUndoAndStaysInRange)
{
    setPlayHead(500);
    view()->SetEndTime(300);
    EXPECT_EQ(mDoc->mEndTime(), 300);
    EXPECT_EQ(playHead(), 300) << "the play head follows a shorter end";
    EXPECT_EQ(view()->gEndMarker()->markerLocation(), 300);
    EXPECT_EQ(mInspector->stagePage()->animationDurationField(), 300.0f);
    EXPECT_EQ(um->undoActionName(), "Modify Animation Duration");
    const std::int64_t width300 = mTimeline->mEndSpritesViewWidth();
    QApplication::processEvents(); // each change is its own user action
    view()->SetEndTime(5000);
    undo();
    EXPECT_EQ(mDoc->mEndTime(), 300);
    EXPECT_EQ(view()->gEndMarker()->markerLocation(), 300);
    EXPECT_EQ(mTimeline->mEndSpritesViewWidth(), width300);
    redo();
    EXPECT_EQ(mDoc->mEndTime(), 5000);
    for (float e : {-40.0f, 3.0e7f}) {
        view()->SetEndTime(e);
        EXPECT_GE(mDoc->mEndTime(), 0);
        EXPECT_LE(mDoc->mEndTime(), 16777216);
    }
}

TEST_F(ScoreCanvasTest, APlayHeadLeavingTheVisibleFramesScrollsItToTheLeftEdge)
{
    mDoc->setMEndTime(5000);
    view()->SetWidth();
    QScrollBar* h = view()->horizontalScrollBar();
    h->setValue(0);
    setPlayHead(0);
    view()->ScrollSpriteViewDuringAnimation();
    const double visible = view()->visibleRect().width();
    ASSERT_GT(visible, 100);
    EXPECT_EQ(view()->mLeftMarginSpriteView(), 0);
    EXPECT_EQ(view()->mRightMarginSpriteView(), static_cast<int>(visible));
    struct Step {
        int time;
        int left; // visible left frame afterwards
    };
    const std::vector<Step> steps{
        {100, 0},                               // inside: stays
        {2000, 2000},                           // past the right edge: to the left edge
        {2000 + static_cast<int>(visible) - 5, 2000}, // still inside
        {1500, 1500},                           // before the left edge
    };
    for (const Step& s : steps) {
        setPlayHead(s.time);
        EXPECT_NEAR(view()->visibleRect().x(), s.left, 1.0) << s.time;
        EXPECT_EQ(view()->mLeftMarginSpriteView(), s.left) << s.time;
    }
    // The vertical position is kept.
    EXPECT_EQ(view()->verticalScrollBar()->value(), 0);
}

TEST_F(ScoreCanvasTest, ClicksBetweenBarsSelectRowsAndBelowTheLastRowNothing)
{
    QWidget* vp = view()->viewport();
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, scorePoint(400, 1)); // B's row, right of its bar
    EXPECT_EQ(currentName(), "B");
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, scorePoint(400, 2));
    EXPECT_EQ(selectedNames(), (std::vector<QString>{"B", "C"}));
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, QPoint(50, 6 * 20 + 5)); // below the last row
    EXPECT_TRUE(SelectedSprites.empty());
}

TEST_F(ScoreCanvasTest, PixelsShowBackgroundGridShadeAndTheCurrentBorder)
{
    mTimeline->SelectSprite(byName("A"), false);
    setPlayHead(0);
    mDoc->setMEndTime(300);
    view()->SetWidth();
    view()->viewport()->repaint();
    const QImage img = grabScore();
    auto grey = [&](int x, int y) { return qGray(img.pixel(x, y)); };
    // B's row right of its bar, before the end time.
    const int xEmpty = static_cast<int>(view()->viewportXForFrame(150));
    EXPECT_NEAR(grey(xEmpty, 1 * 20 + 8), 179, 2) << "background";
    EXPECT_NEAR(grey(xEmpty, 2 * 20 - 1), 209, 2) << "grid line";
    const int xDark = static_cast<int>(view()->viewportXForFrame(320));
    EXPECT_NEAR(grey(xDark, 1 * 20 + 8), 125, 2) << "shade past the end";
    // The current sprite's bar is framed in orange.
    const QRectF bar = view()->barRectInViewport(byName("A"));
    const QColor border = img.pixelColor(static_cast<int>(bar.x() + bar.width() / 2), static_cast<int>(bar.y()));
    EXPECT_EQ(border, QColor(255, 140, 0));
    // Kept beside the test program, in the build folder, for a look by eye.
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/grabs");
    QDir().mkpath(dir);
    EXPECT_TRUE(mTimeline->oSpritesWindow()->grab().save(dir + QStringLiteral("/timeline.png")));
}

// The shade past the end time is laid in bands: every scan line of the
// page is darkened exactly once, the lines where bands meet too.
TEST_F(ScoreCanvasTest, TheShadeDarkensEveryScanLineOnce)
{
    mDoc->setMEndTime(300);
    view()->SetWidth();
    view()->viewport()->repaint();
    const QImage img = grabScore();
    ASSERT_GT(img.height(), 3 * 64) << "a page of several bands";
    const int xLight = static_cast<int>(view()->viewportXForFrame(170)); // no bar, before the end
    const int xDark = static_cast<int>(view()->viewportXForFrame(320));  // no bar, past it
    ASSERT_LT(xDark, img.width());
    for (int y = 0; y < img.height(); ++y) {
        const QColor light = img.pixelColor(xLight, y);
        const QColor dark = img.pixelColor(xDark, y);
        // 77 of 255 black over the page.
        const std::pair<int, int> channels[] = {
            {light.red(), dark.red()}, {light.green(), dark.green()}, {light.blue(), dark.blue()}};
        for (auto [l, d] : channels)
            ASSERT_NEAR(d, l * 178 / 255, 2) << "scan line " << y;
    }
}

TEST_F(ScoreCanvasTest, ThreeLevelTreeGrabPlacesEveryBarOnItsIndentedRow)
{
    load(Array{folder("Top", true, Array{folder("Mid", true, Array{leaf("Deep", 40, 60)}), leaf("Side", 10, 30)}),
               leaf("Last", 0, 50)});
    mTimeline->SelectSprite(byName("Deep"), false);
    view()->viewport()->repaint();
    const QImage img = grabScore();
    const std::vector<QString> rows{"Top", "Mid", "Deep", "Side", "Last"};
    int lastIndent = -1;
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const QString& name = rows[static_cast<size_t>(row)];
        GVSprite* s = byName(name);
        ASSERT_EQ(s->mItemRow(), row) << name.toStdString();
        // Each bar is drawn on its own row: its outline is dark or orange,
        // never the row's background.
        const QRectF bar = view()->barRectInViewport(s);
        EXPECT_NEAR(bar.y(), row * 20.0, 1.0);
        const QColor top = img.pixelColor(static_cast<int>(bar.center().x()), static_cast<int>(bar.y()));
        EXPECT_LT(qGray(top.rgb()), 179 - 20) << name.toStdString();
        if (row < 3) {
            const int indent = outline()->visualRect(mTimeline->outlineModel()->indexOf(s->mItem(), 2)).x();
            EXPECT_GT(indent, lastIndent) << "each level sits further right";
            lastIndent = indent;
        }
    }
    const QRectF deep = view()->barRectInViewport(byName("Deep"));
    EXPECT_EQ(img.pixelColor(static_cast<int>(deep.center().x()), static_cast<int>(deep.y())), QColor(255, 140, 0));
    // Kept beside the test program, in the build folder, for a look by eye.
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/grabs");
    QDir().mkpath(dir);
    EXPECT_TRUE(mTimeline->oSpritesWindow()->grab().save(dir + QStringLiteral("/timeline-three-levels.png")));
}

TEST_F(ScoreCanvasTest, DragModesFollowTheClickZoneAndModifiers)
{
    // A is 20-120; edges are 10 points wide at 1:1.
    struct Case {
        double frame;
        Qt::KeyboardModifiers mods;
        GVSpriteBarGesture::Mode mode;
    };
    const std::vector<Case> cases{
        {22, Qt::NoModifier, GVSpriteBarGesture::StartEdge}, {115, Qt::NoModifier, GVSpriteBarGesture::EndEdge},
        {70, Qt::NoModifier, GVSpriteBarGesture::Move},      {70, Qt::MetaModifier, GVSpriteBarGesture::EndEdge},
        {70, Qt::AltModifier, GVSpriteBarGesture::InsertFrames},
        {22, Qt::AltModifier, GVSpriteBarGesture::StartEdge},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view()->barGesture()->zoneAt(scorePoint(c.frame, 0), c.mods), c.mode) << c.frame << " " << c.mods;
}

TEST_F(ScoreCanvasTest, DragsKeepTheirLimitsAndUndoAsOneStep)
{
    // The start edge stops at a duration of 4.
    const QRectF a0 = frameOf("A");
    drag("A", 22, 400);
    EXPECT_EQ(frameOf("A").width(), 4.0);
    EXPECT_EQ(frameOf("A").right(), a0.right());
    EXPECT_EQ(um->undoActionName(), "Resize Sprite");
    undo();
    EXPECT_EQ(frameOf("A"), a0);
    redo();
    EXPECT_EQ(frameOf("A").width(), 4.0);
    undo();

    // Sprites at 5 and 50 moved by -30 together stop with the first at 0.
    mTimeline->SelectSprites({byName("B"), byName("C")}, false);
    drag("C", 100, 70);
    EXPECT_EQ(frameOf("B").x(), 0.0);
    EXPECT_EQ(frameOf("C").x(), 45.0);
    EXPECT_EQ(um->undoActionName(), "Move Sprite");
    undo();
    EXPECT_EQ(frameOf("B").x(), 5.0);
    EXPECT_EQ(frameOf("C").x(), 50.0);
    redo();
    EXPECT_EQ(frameOf("C").x(), 45.0);
}

TEST_F(ScoreCanvasTest, CommandSnapsToNearEdgesElseToTens)
{
    mTimeline->SelectSprite(byName("D"), false);
    // D (200-300) moved so its start comes 2 frames after C's end (150):
    // it snaps onto 150. From row 3 the pointer stays on D's own row.
    drag("D", 250, 202, Qt::ControlModifier);
    EXPECT_EQ(frameOf("D").x(), 150.0);
    undo();
    drag("D", 250, 427, Qt::ControlModifier);
    EXPECT_EQ(frameOf("D").x(), 370.0) << "far from every edge: back to a multiple of ten";
}

TEST_F(ScoreCanvasTest, EndResizeStretchesKeysUnlessOptionAndDeletingStopsAtTheStart)
{
    Dict time;
    time[key(0)] = curveValue({{0, 0}, {50, 5}, {100, 10}});
    load(Array{leaf("K", 0, 100, time)});
    mTimeline->SelectSprite(byName("K"), false);
    drag("K", 98, 198);
    EXPECT_EQ(frameOf("K").width(), 200.0);
    EXPECT_EQ(keyTimes(*byName("K"), 0), (std::vector<int>{0, 100, 200})) << "stretched";
    undo();
    EXPECT_EQ(keyTimes(*byName("K"), 0), (std::vector<int>{0, 50, 100}));
    drag("K", 98, 198, Qt::AltModifier);
    EXPECT_EQ(frameOf("K").width(), 200.0);
    EXPECT_EQ(keyTimes(*byName("K"), 0), (std::vector<int>{0, 50, 100})) << "Option keeps the key frames";
    undo();

    // Deleting frames by dragging left from inside never reaches before
    // the start.
    drag("K", 30, -200, Qt::AltModifier);
    EXPECT_GE(frameOf("K").x(), 0.0);
    EXPECT_EQ(frameOf("K").width(), 70.0);
    EXPECT_EQ(um->undoActionName(), "Delete Frames");
    undo();
    EXPECT_EQ(frameOf("K").width(), 100.0);
}

TEST_F(ScoreCanvasTest, DeletingFramesKeepsSpritesDraggedAlongAtFourFramesOrMore)
{
    // E (40-60) lies inside the span deleted from A (20-120) and ends in it.
    load(Array{leaf("A", 20, 100), leaf("E", 40, 20), leaf("G", 10, 40)});
    mTimeline->SelectSprites({byName("E"), byName("G"), byName("A")}, false);
    drag("A", 100, 30, Qt::AltModifier);
    for (const char* n : {"A", "E", "G"})
        EXPECT_GE(frameOf(n).width(), 4.0) << n;
}

TEST_F(ScoreCanvasTest, ASpriteThatGoesDuringADragEndsItAndIsNeverTouchedAgain)
{
    // Ways a sprite the drag holds can go while the button is still down.
    struct Case {
        const char* what;
        const char* pressed;             // the bar under the pointer
        const char* along;               // also selected, dragged along (or null)
        std::function<void()> removal;
        std::vector<const char*> gone;   // no longer in the tree afterwards
        const char* survivor;            // a sprite of the drag that stays (or null)
        const char* dragAfter;           // a bar dragged afterwards
    };
    const auto deleteItem = [this](const char* name) { mTimeline->DeleteItem(byName(name)->mItem()); };
    const Case cases[] = {
        {"the selection deleted by the timeline", "A", nullptr, [this] { mTimeline->DeleteSelectedItems(); }, {"A"},
         nullptr, "D"},
        {"a sprite dragged along deleted by the timeline", "C", "B", [&] { deleteItem("B"); }, {"B"}, "C", "D"},
        {"the dragged sprite deleted by the timeline", "C", "B", [&] { deleteItem("C"); }, {"C"}, "B", "D"},
        {"a new tree", "D", nullptr, [this] { load(Array{leaf("N", 0, 100)}); }, {"A", "B", "C", "D"}, nullptr, "N"},
    };
    QWidget* vp = view()->viewport();
    const auto moveTo = [vp](QPoint p) {
        QMouseEvent move(QEvent::MouseMove, p, vp->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(Array{leaf("A", 20, 100), leaf("B", 5, 50), leaf("C", 50, 100), leaf("D", 200, 100)});
        QApplication::processEvents();
        um->removeAllActions();
        std::vector<GVSprite*> selection{byName(c.pressed)};
        if (c.along)
            selection.insert(selection.begin(), byName(c.along));
        mTimeline->SelectSprites(selection, false);

        const QRectF f = frameOf(c.pressed);
        const int row = byName(c.pressed)->mItemRow();
        const double middle = f.x() + f.width() / 2;
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, scorePoint(middle, row));
        moveTo(scorePoint(middle + 20, row));
        ASSERT_TRUE(view()->barGesture()->isDragging());
        ASSERT_EQ(frameOf(c.pressed).x(), f.x() + 20);

        c.removal();
        for (const char* name : c.gone)
            ASSERT_EQ(byName(name), nullptr) << name;
        EXPECT_FALSE(view()->barGesture()->isDragging());
        EXPECT_EQ(view()->barGesture()->draggedSprite(), nullptr);
        EXPECT_TRUE(um->isUndoRegistrationEnabled()) << "the drag gave registration back";
        const QRectF survivorFrame = c.survivor ? frameOf(c.survivor) : QRectF();

        // The rest of the gesture moves nothing and records nothing.
        moveTo(scorePoint(middle + 60, row));
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, scorePoint(middle + 60, row));
        if (c.survivor) {
            EXPECT_EQ(frameOf(c.survivor), survivorFrame);
        }
        EXPECT_NE(um->undoActionName(), "Move Sprite");

        // The next drag is an ordinary one.
        const QRectF next = frameOf(c.dragAfter);
        mTimeline->SelectSprite(byName(c.dragAfter), false);
        drag(c.dragAfter, next.x() + next.width() / 2, next.x() + next.width() / 2 + 10);
        EXPECT_EQ(frameOf(c.dragAfter).x(), next.x() + 10);
        EXPECT_EQ(um->undoActionName(), "Move Sprite");
    }
}

// The press and the grab land on the score's viewport: a grab taken from
// it ends the bar drag where it was, with its one step, and the moves and
// release that come later change nothing.
TEST_F(ScoreCanvasTest, AGrabTakenFromTheViewportEndsTheBarDrag)
{
    load(Array{leaf("A", 20, 100), leaf("D", 200, 100)});
    QApplication::processEvents();
    um->removeAllActions();
    mTimeline->SelectSprite(byName("A"), false);
    QWidget* vp = view()->viewport();
    const QRectF f = frameOf("A");
    const int row = byName("A")->mItemRow();
    const double middle = f.x() + f.width() / 2;
    const auto moveTo = [vp](QPoint p) {
        QMouseEvent move(QEvent::MouseMove, p, vp->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
    };
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, scorePoint(middle, row));
    moveTo(scorePoint(middle + 20, row));
    ASSERT_TRUE(view()->barGesture()->isDragging());
    QEvent ungrab(QEvent::UngrabMouse);
    QApplication::sendEvent(vp, &ungrab);
    EXPECT_FALSE(view()->barGesture()->isPressed());
    EXPECT_EQ(frameOf("A").x(), f.x() + 20);
    EXPECT_EQ(um->undoActionName(), "Move Sprite");
    EXPECT_TRUE(um->isUndoRegistrationEnabled());
    moveTo(scorePoint(middle + 60, row));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, scorePoint(middle + 60, row));
    EXPECT_EQ(frameOf("A").x(), f.x() + 20);
    um->undo();
    EXPECT_EQ(frameOf("A").x(), f.x());
}

// The score's keys during a bar drag: the drag takes none of them, and
// their commands (the delete key's deletion, the play head's moves) wait
// for its release.
TEST_F(ScoreCanvasTest, KeysWaitForTheDragsRelease)
{
    load(Array{leaf("A", 20, 100), leaf("D", 200, 100)});
    QApplication::processEvents();
    um->removeAllActions();
    mTimeline->SelectSprite(byName("A"), false);
    QWidget* vp = view()->viewport();
    const QRectF f = frameOf("A");
    const int row = byName("A")->mItemRow();
    const double middle = f.x() + f.width() / 2;
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, scorePoint(middle, row));
    QMouseEvent move(QEvent::MouseMove, scorePoint(middle + 20, row), vp->mapToGlobal(scorePoint(middle + 20, row)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    ASSERT_TRUE(view()->barGesture()->isDragging());
    for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Home, Qt::Key_End, Qt::Key_Down})
        QTest::keyClick(vp, key);
    ASSERT_NE(byName("A"), nullptr);
    EXPECT_TRUE(view()->barGesture()->isDragging());
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, scorePoint(middle + 20, row));
    EXPECT_EQ(frameOf("A").x(), f.x() + 20);
    EXPECT_EQ(um->undoActionName(), "Move Sprite");
    // After the release the delete key deletes.
    QTest::keyClick(vp, Qt::Key_Backspace);
    EXPECT_EQ(byName("A"), nullptr);
}

} // namespace
