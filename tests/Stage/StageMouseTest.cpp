// Clicks, drags and the wheel on the stage, through real Qt mouse, key and
// wheel events under the virtual display.
#include "tests/Stage/StageInteractionSupport.h"

#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLText.h"
#include "Classes/Stage/GVLocalAxisGesture.h"
#include "Classes/Stage/GVObjectDragGesture.h"
#include "Classes/Stage/GVStageGesture.h"
#include "Platform/Text/ANAttributedString.h"

#include <QTimer>
#include <QWheelEvent>

using namespace stagetest;

namespace {

// A wheel gesture ends this long after its last turn (GVGLView::scrollWheel).
constexpr int kWheelGestureEndMs = 100;

class StageMouseTest : public InteractionFixture {
protected:
    // Outer folder G holds folder H, which holds quad A; quad B stands
    // apart.
    void openGroups()
    {
        ASSERT_TRUE(open({folderItem("G", {folderItem("H", {quadItem("A", -60, 0, 40, QColor(255, 0, 0))})}),
                          quadItem("B", 60, 0, 40, QColor(0, 255, 0))}));
        view->CameraSetView(0);
    }
    QStringList selectedNames() const
    {
        QStringList names;
        for (GVSprite* s : selection())
            names << s->name();
        return names;
    }
};

TEST_F(StageMouseTest, ClickDispatchTable)
{
    STAGE_REQUIRE_GL(view);
    openGroups();
    ASSERT_NE(spriteNamed("A"), nullptr);
    struct Step {
        const char* what;
        QPoint point;
        Qt::KeyboardModifiers mods;
        bool quick; // within the double-click time of the previous click
        QStringList selected;
    };
    const Step steps[] = {
        {"a child selects its top-level group", at(-60, 0), Qt::NoModifier, false, {"G"}},
        {"double click steps into the group", at(-60, 0), Qt::NoModifier, true, {"H"}},
        {"the next double click goes deeper", at(-60, 0), Qt::NoModifier, true, {"A"}},
        {"Shift adds another object", at(60, 0), Qt::ShiftModifier, false, {"A", "B"}},
        {"Shift on a selected object removes it", at(60, 0), Qt::ShiftModifier, false, {"A"}},
        {"Option selects the child itself", at(-60, 0), Qt::AltModifier, false, {"A"}},
        {"empty stage clears the selection", at(0, 100), Qt::NoModifier, false, {}},
        {"a double click on an unselected object only selects it", at(60, 0), Qt::NoModifier, true, {"B"}},
    };
    // Each step's first click is a single click.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        click(s.point, s.mods, s.quick);
        EXPECT_EQ(selectedNames(), s.selected);
    }
}

TEST_F(StageMouseTest, HeldKeysAndToolsStopThePress)
{
    STAGE_REQUIRE_GL(view);
    openGroups();
    struct Case {
        signed char held;
        int tool;
        Qt::KeyboardModifiers mods;
        bool selects;
    };
    const Case cases[] = {
        {-1, 0, Qt::NoModifier, true},  {'e', 0, Qt::NoModifier, false}, {-1, 3, Qt::NoModifier, false},
        {-1, 5, Qt::NoModifier, false}, {-1, 0, Qt::MetaModifier, false}, {-1, 0, Qt::ControlModifier, false},
        {'x', 0, Qt::NoModifier, true}, {'q', 5, Qt::NoModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.held) << " tool " << c.tool << " mods " << int(c.mods));
        mSprites->SelectSprite(nullptr, false);
        // An area zoom of the case before moved the camera.
        view->InitCamera(0);
        view->CameraSetView(0);
        mDoc->setMCharCurrentlyPressed(c.held);
        mMain->selector = c.tool;
        click(at(60, 0), c.mods);
        EXPECT_EQ(selectedNames(), c.selects ? QStringList{"B"} : QStringList{});
    }
}

TEST_F(StageMouseTest, FaceChoiceWithQHeld)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({withClass(quadItem("Faces", 0, 0, 200, QColor(255, 255, 255)), kTwoFaceClass)}));
    view->CameraSetView(0);
    GVGLObject* object = spriteNamed("Faces")->mCastOfSprite();
    mDoc->setMCharCurrentlyPressed('q');
    // With the point tool chosen and nothing selected, "q" still picks.
    mMain->selector = 4;
    click(at(50, 0));
    EXPECT_EQ(selectedNames(), QStringList{"Faces"});
    EXPECT_EQ(object->FaceSelected(), 1);
    mMain->selector = 0;
    click(at(-50, 0));
    EXPECT_EQ(object->FaceSelected(), 0);
    // Shift with "q" keeps the object selected.
    click(at(-50, 0), Qt::ShiftModifier);
    EXPECT_EQ(selectedNames(), QStringList{"Faces"});
    // "i" held: the image slot of the face, only while no slot is chosen.
    mDoc->setMCharCurrentlyPressed('i');
    object->SelectTexture(-1, -1);
    click(at(50, 0));
    EXPECT_EQ(object->FaceSelected(), 1);
    EXPECT_EQ(object->TextureSelected(), 0);
}

TEST_F(StageMouseTest, InteractivePlaybackReportsTheClickedSpriteAndKeepsTheSelection)
{
    STAGE_REQUIRE_GL(view);
    openGroups();
    mSprites->SelectSprite(spriteNamed("B"), false);
    mDoc->setMAllowInteractivity(true);
    mDoc->mAnimationObj()->setMAnimationOn(true);
    // No action object anywhere: the climb ends on the top-level group.
    GVSprite* reported = nullptr;
    mDoc->setMInteractivitySpriteClicked(nullptr);
    press(at(-60, 0));
    // Read before the next frame, which hands them to the action objects
    // and clears them.
    reported = mDoc->mInteractivitySpriteClicked();
    EXPECT_TRUE(mDoc->mUserPressedMouse());
    release(at(-60, 0));
    EXPECT_EQ(reported, spriteNamed("G"));
    press(at(0, 100));
    EXPECT_EQ(mDoc->mInteractivitySpriteClicked(), nullptr);
    release(at(0, 100));
    EXPECT_EQ(selectedNames(), QStringList{"B"});
    mDoc->mAnimationObj()->setMAnimationOn(false);
    mDoc->setMAllowInteractivity(false);
}

TEST_F(StageMouseTest, ObjectDragEditsByModifiersAsOneUndoStep)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({quadItem("Q", 0, 0, 40, QColor(255, 0, 0))}));
    view->CameraSetView(0);
    GVSprite* q = spriteNamed("Q");
    struct Case {
        const char* what;
        Qt::KeyboardModifiers mods;
        std::vector<std::pair<int, float>> expected; // parameter, value after moving (+10, +4 up)
    };
    const Case cases[] = {
        {"move", Qt::NoModifier, {{0, 10}, {1, 4}, {2, 0}}},
        {"depth", Qt::AltModifier, {{0, 0}, {2, -20}}},
        {"rotate x and y", Qt::MetaModifier, {{3, -2}, {4, 5}}},
        {"rotate z", Qt::MetaModifier | Qt::AltModifier, {{5, 5}}},
        {"resize", Qt::ControlModifier, {{6, 50}, {7, 44}, {8, 40}}},
        {"uniform resize", Qt::ControlModifier | Qt::MetaModifier, {{6, 50}, {7, 50}, {8, 50}}},
        {"depth resize", Qt::ControlModifier | Qt::AltModifier, {{6, 40}, {8, 32}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mSprites->SelectSprite(q, false);
        settle();
        const QPoint start = at(0, 0);
        press(start);
        moveTo(start); // the first drag event is where the drag starts
        ASSERT_NE(view->activeGesture(), nullptr);
        moveTo(start + QPoint(10, -4), Qt::LeftButton, c.mods);
        release(start + QPoint(10, -4), Qt::LeftButton, c.mods);
        EXPECT_EQ(view->activeGesture(), nullptr);
        for (const auto& [code, value] : c.expected)
            EXPECT_NEAR(q->GetTimeParameter(code), value, 1e-3) << code;
        // One step undoes the whole drag.
        ASSERT_TRUE(undo()->canUndo());
        EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Geometric Change"));
        undo()->undo();
        settle();
        EXPECT_FLOAT_EQ(q->GetTimeParameter(0), 0.0f);
        EXPECT_FLOAT_EQ(q->GetTimeParameter(2), 0.0f);
        EXPECT_FLOAT_EQ(q->GetTimeParameter(6), 40.0f);
        EXPECT_FLOAT_EQ(q->GetTimeParameter(3), 0.0f);
        EXPECT_FALSE(undo()->canUndo());
    }
    // The inspector followed the changed parameters.
    EXPECT_FALSE(mInspector->refreshedTags.empty());
}

TEST_F(StageMouseTest, A2DTextLaysItsTextOutAgainAfterADragThatResizedIt)
{
    STAGE_REQUIRE_GL(view);
    const bool registered = GVCastRegistry::castClass(QStringLiteral("GVGLText")) != nullptr;
    if (!registered)
        GVGLText::RegisterCastClass();
    platform::TextAttributes a;
    a.font = platform::TextFont{QStringLiteral("DejaVu Sans"), 18.0, false, false};
    a.foregroundColor = QColor(Qt::white);
    const ANAttributedString words(QStringLiteral("News"), a);
    Dict item = withClass(quadItem("T", 0, 0, 40, QColor(0, 0, 0)), QStringLiteral("GVGLText"));
    Dict sprite = item[QStringLiteral("spriteDict")].toDict();
    Dict cast = sprite[QStringLiteral("castDict")].toDict();
    cast[QStringLiteral("textData")] = words.RTFFromRange(words.fullRange());
    sprite[QStringLiteral("castDict")] = cast;
    item[QStringLiteral("spriteDict")] = sprite;
    item[QStringLiteral("kind")] = 12;
    ASSERT_TRUE(open({item}));
    view->CameraSetView(0);
    GVSprite* t = spriteNamed("T");
    ASSERT_NE(t, nullptr);
    auto* text = dynamic_cast<GVGLText*>(t->mCastOfSprite());
    ASSERT_NE(text, nullptr);
    // Only the edits that change size x or y lay the text out again, once,
    // at the size the drag ended with: the drag widens the box by 10, and
    // the text is laid out 10 wider than its box.
    const float size = t->GetTimeParameter(6);
    ASSERT_FLOAT_EQ(text->mLarghezzaTesto(), size + 10);
    const struct {
        const char* what;
        Qt::KeyboardModifiers mods;
        int captures;
        float width;
    } cases[] = {
        {"resize", Qt::ControlModifier, 1, size + 20},
        {"uniform resize", Qt::ControlModifier | Qt::MetaModifier, 1, size + 20},
        {"depth resize", Qt::ControlModifier | Qt::AltModifier, 0, size + 10},
        {"move", Qt::NoModifier, 0, size + 10},
        {"rotate", Qt::MetaModifier, 0, size + 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mSprites->SelectSprite(t, false);
        settle();
        const int before = text->captureCount();
        const QPoint start = at(0, 0);
        press(start);
        moveTo(start);
        ASSERT_NE(view->activeGesture(), nullptr);
        moveTo(start + QPoint(5, -2), Qt::LeftButton, c.mods);
        moveTo(start + QPoint(10, -4), Qt::LeftButton, c.mods);
        release(start + QPoint(10, -4), Qt::LeftButton, c.mods);
        EXPECT_EQ(text->captureCount() - before, c.captures);
        EXPECT_FLOAT_EQ(text->mLarghezzaTesto(), c.width);
        undo()->undo();
        settle();
        EXPECT_FLOAT_EQ(t->GetTimeParameter(6), size);
        EXPECT_FLOAT_EQ(text->mLarghezzaTesto(), size + 10) << "undo lays it out at the old size";
    }
    mSprites->SelectSprite(nullptr, false);
    if (!registered)
        GVCastRegistry::unregisterCastClass(QStringLiteral("GVGLText"));
}

TEST_F(StageMouseTest, ShiftKeepsTheLargerMotionAndViewsMapTheMotion)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({withClass(quadItem("Q", 0, 0, 40, QColor(255, 0, 0)), kBoxClass)}));
    GVSprite* q = spriteNamed("Q");
    struct Case {
        int camera;
        Qt::KeyboardModifiers mods;
        QPoint motion;
        float x, y, z;
    };
    const Case cases[] = {
        {0, Qt::ShiftModifier, QPoint(3, -12), 0, 12, 0},  // mostly up: only vertical
        {0, Qt::ShiftModifier, QPoint(9, -2), 9, 0, 0},
        {4, Qt::NoModifier, QPoint(10, -6), 10, 0, -6},    // top view: up lowers z
        {1, Qt::NoModifier, QPoint(10, -6), -10, 6, 0},    // back view
        {7, Qt::NoModifier, QPoint(10, -6), 10, 6, 0},     // perspective, depth 0: a unit per pixel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "camera " << c.camera);
        view->CameraSetView(c.camera);
        mSprites->SelectSprite(q, false);
        const QPoint start = at(0, 0);
        press(start);
        moveTo(start);
        moveTo(start + c.motion, Qt::LeftButton, c.mods);
        release(start + c.motion, Qt::LeftButton, c.mods);
        EXPECT_NEAR(q->GetTimeParameter(0), c.x, 1e-3);
        EXPECT_NEAR(q->GetTimeParameter(1), c.y, 1e-3);
        EXPECT_NEAR(q->GetTimeParameter(2), c.z, 1e-3);
        undo()->undo();
        settle();
    }
}

TEST_F(StageMouseTest, ReleaseOutsideTheViewEndsTheDrag)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({quadItem("Q", 0, 0, 40, QColor(255, 0, 0))}));
    view->CameraSetView(0);
    GVSprite* q = spriteNamed("Q");
    mSprites->SelectSprite(q, false);
    press(at(0, 0));
    moveTo(at(0, 0));
    moveTo(QPoint(kWidth + 50, -30));
    ASSERT_NE(view->activeGesture(), nullptr);
    release(QPoint(kWidth + 50, -30));
    EXPECT_EQ(view->activeGesture(), nullptr);
    EXPECT_FALSE(view->mLeftMouseIsDownFlag());
    const float x = q->GetTimeParameter(0);
    EXPECT_NE(x, 0.0f);
    // A later plain move changes nothing.
    QTest::mouseMove(view, at(-50, -50));
    EXPECT_FLOAT_EQ(q->GetTimeParameter(0), x);
    undo()->undo();
    settle();
    // A move without buttons (the release went to another window) ends a
    // drag as well.
    press(at(0, 0));
    moveTo(at(0, 0));
    ASSERT_NE(view->activeGesture(), nullptr);
    moveTo(at(5, 5), Qt::NoButton);
    EXPECT_EQ(view->activeGesture(), nullptr);
}

TEST_F(StageMouseTest, KeyTwoDuringAnObjectDragHandsOverToTheCameraDrag)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({quadItem("Q", 0, 0, 40, QColor(255, 0, 0))}));
    view->CameraSetView(7);
    mSprites->SelectSprite(spriteNamed("Q"), false);
    press(at(0, 0));
    moveTo(at(0, 0));
    ASSERT_NE(view->activeGesture(), nullptr);
    QTest::keyPress(view, Qt::Key_2);
    EXPECT_EQ(view->activeGesture(), nullptr);
    EXPECT_TRUE(view->cameraDragActive());
    const float distance = view->CameraGetDistance();
    moveTo(at(0, 10));
    EXPECT_NE(view->CameraGetDistance(), distance);
    QTest::keyRelease(view, Qt::Key_2);
    release(at(0, 10));
    EXPECT_FALSE(view->cameraDragActive());
}

TEST_F(StageMouseTest, LocalAxisMoveFollowsTheRotatedAxis)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({withClass(quadItem("Q", 0, 0, 40, QColor(255, 0, 0)), kBoxClass)}));
    view->CameraSetView(0);
    GVSprite* q = spriteNamed("Q");
    q->SetTimeParameter(4, 90.0f);
    mSprites->SelectSprite(q, false);
    mDoc->setMCharCurrentlyPressed('z');
    press(at(0, 0));
    moveTo(at(0, 0));
    ASSERT_NE(dynamic_cast<GVLocalAxisGesture*>(view->activeGesture()), nullptr);
    moveTo(at(30, 10)); // 10 up, horizontal motion ignored
    release(at(30, 10));
    // -0.5 x 10 along 5 x (rotated z axis = world x).
    EXPECT_NEAR(q->GetTimeParameter(0), -25.0f, 1e-3);
    EXPECT_NEAR(q->GetTimeParameter(1), 0.0f, 1e-3);
    EXPECT_NEAR(q->GetTimeParameter(2), 0.0f, 1e-3);
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Geometric Change"));
    const auto d = GVLocalAxisGesture::Direction(0, 0, 90, 0);
    EXPECT_NEAR(d[0], 0.0f, 1e-5);
    EXPECT_NEAR(d[1], 5.0f, 1e-5);
}

TEST_F(StageMouseTest, TimeScrubStaysWithinTheDocument)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({quadItem("Q", 0, 0, 40, QColor(255, 0, 0))}));
    ANAnimation* clock = mDoc->mAnimationObj();
    const int end = mDoc->mEndTime();
    ASSERT_GT(end, 10);
    clock->setMPlayBackTime(5);
    mDoc->setMCharCurrentlyPressed('e');
    press(at(0, 0));
    moveTo(at(0, 0));
    moveTo(at(-3, 0));
    EXPECT_EQ(clock->mPlayBackTime(), 2);
    moveTo(at(-100, 0));
    EXPECT_EQ(clock->mPlayBackTime(), 0);
    moveTo(at(100, 0));
    moveTo(at(100 + end, 0));
    EXPECT_EQ(clock->mPlayBackTime(), end);
    release(at(100 + end, 0));
    EXPECT_EQ(view->activeGesture(), nullptr);
}

TEST_F(StageMouseTest, QuickWheelTurnsFormOneGesture)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({quadItem("Q", 0, 0, 40, QColor(255, 0, 0))}));
    view->CameraSetView(8);
    const float before = view->camera(7).di;
    auto wheel = [&](int notches) {
        QWheelEvent e(QPointF(at(0, 0)), view->mapToGlobal(QPointF(at(0, 0))), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &e);
    };
    wheel(1);
    // Due when the first turn's gesture would end, had nothing restarted
    // it (timers fire in the order they are due): the gesture is looked
    // at then.
    QTimer firstEnd;
    firstEnd.setSingleShot(true);
    firstEnd.setTimerType(Qt::PreciseTimer);
    bool looked = false, activeThen = false;
    QObject::connect(&firstEnd, &QTimer::timeout, [&] {
        looked = true;
        activeThen = view->scrollWheelGestureActive();
    });
    firstEnd.start(kWheelGestureEndMs);
    EXPECT_TRUE(view->scrollWheelGestureActive());
    EXPECT_EQ(view->mLastCameraSelected(), 8);
    EXPECT_EQ(view->mCurrCamIdx(), 7); // the sprites view zooms the default view
    QTest::qWait(40);
    wheel(1);
    EXPECT_TRUE(view->scrollWheelGestureActive());
    EXPECT_NE(view->camera(7).di, before);
    ASSERT_TRUE(QTest::qWaitFor([&] { return looked; }, 5000));
    EXPECT_TRUE(activeThen); // the second turn restarted the timer
    QTRY_VERIFY_WITH_TIMEOUT(!view->scrollWheelGestureActive(), 1000);
    EXPECT_EQ(view->mCurrCamIdx(), 8);
    EXPECT_EQ(view->handledInput().zoom, 2);
}

TEST_F(StageMouseTest, RightDragMovesTheCameraAsOneModifyViewStep)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({quadItem("Q", 0, 0, 40, QColor(255, 0, 0))}));
    view->CameraSetView(7);
    const GVCamera before = view->camera(7);
    press(at(0, 0), Qt::RightButton);
    moveTo(at(20, 0), Qt::RightButton);
    moveTo(at(40, 10), Qt::RightButton);
    release(at(40, 10), Qt::RightButton);
    EXPECT_FALSE(view->cameraDragActive());
    EXPECT_NE(view->camera(7).ex, before.ex);
    ASSERT_TRUE(undo()->canUndo());
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Modify View"));
    undo()->undo();
    EXPECT_FLOAT_EQ(view->camera(7).ex, before.ex);
    EXPECT_FLOAT_EQ(view->camera(7).ez, before.ez);
    EXPECT_FALSE(undo()->canUndo());
}

} // namespace
