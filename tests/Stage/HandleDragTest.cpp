// The eye and target icons of a selected camera: drawn outside the
// sprites' view, hit by presses, dragged with real mouse events into one
// undo step per drag.
#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Stage/GVGLCamera.h"
#include "Classes/Stage/GVHandleDragGesture.h"
#include "Platform/Archive.h"
#include "tests/Stage/StageInteractionSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace stagetest;

// A camera with its eye at (ex, ey, 0) and its target at (tx, ty, 0).
Dict cameraAt(float ex, float ey, float tx, float ty)
{
    return cameraItemAt(QStringLiteral("Cam"), {ex, ey, 0}, {tx, ty, 0});
}

class HandleDragTest : public InteractionFixture {
protected:
    void openCamera()
    {
        ASSERT_TRUE(open({cameraAt(100, 50, -100, 0)}));
        mCamSprite = spriteNamed(QStringLiteral("Cam"));
        ASSERT_NE(mCamSprite, nullptr);
        mCamera = dynamic_cast<GVGLCamera*>(mCamSprite->mCastOfSprite());
        ASSERT_NE(mCamera, nullptr);
        gSpritesSelectedSprite = mCamSprite;
        view->CameraSetView(kViewFront);
        view->drawRect(QRect());
        settle();
    }
    std::array<float, 3> eye() const
    {
        return {mCamSprite->GetTimeParameter(17), mCamSprite->GetTimeParameter(18), mCamSprite->GetTimeParameter(19)};
    }
    GVSprite* mCamSprite = nullptr;
    GVGLCamera* mCamera = nullptr;
};

TEST_F(HandleDragTest, IconsShowOutsideTheSpritesViewOnly)
{
    STAGE_REQUIRE_GL(view);
    openCamera();
    ASSERT_TRUE(mCamera->mIconsDrawn());
    // The eye icon is centred on the eye's place in the front view.
    const QPointF centre = mCamera->HandleIconRect(0).center();
    EXPECT_NEAR(centre.x(), view->mViewportOriginX() + view->mViewportWidth() / 2.0 + 100, 1.0);
    EXPECT_NEAR(centre.y(), view->mViewportOriginY() + view->mViewportHeight() / 2.0 + 50, 1.0);
    // The orange line from eye to target crosses the middle of the stage.
    const QImage img = frame();
    bool orange = false;
    for (int dy = -3; dy <= 3 && !orange; ++dy) {
        const QRgb p = img.pixel(kWidth / 2, kHeight / 2 - 25 + dy);
        orange = qRed(p) > 200 && qGreen(p) > 100 && qGreen(p) < 160 && qBlue(p) < 60;
    }
    EXPECT_TRUE(orange);
    EXPECT_TRUE(mCamera->ClickedOnEyeIcon(at(100, 50), view));
    EXPECT_TRUE(mCamera->ClickedOnTargetIcon(at(-100, 0), view));
    EXPECT_FALSE(mCamera->ClickedOnEyeIcon(at(0, 0), view));
    // Seen through the cameras: no icons to hit.
    view->CameraSetView(kViewSprites);
    EXPECT_FALSE(mCamera->ClickedOnEyeIcon(at(100, 50), view));
    EXPECT_FALSE(mCamera->mIconsDrawn());
}

TEST_F(HandleDragTest, DraggingTheEyeIsOneUndoStep)
{
    STAGE_REQUIRE_GL(view);
    openCamera();
    press(at(100, 50));
    moveTo(at(110, 50));
    ASSERT_NE(dynamic_cast<GVHandleDragGesture*>(view->activeGesture()), nullptr);
    moveTo(at(130, 40));
    release(at(130, 40));
    EXPECT_EQ(view->activeGesture(), nullptr);
    EXPECT_NEAR(eye()[0], 130.0f, 1.01f);
    EXPECT_NEAR(eye()[1], 40.0f, 1.01f);
    EXPECT_EQ(eye()[2], 0.0f);
    ASSERT_TRUE(undo()->canUndo());
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Change Camera Eye"));
    undo()->undo();
    EXPECT_FLOAT_EQ(eye()[0], 100.0f);
    EXPECT_FLOAT_EQ(eye()[1], 50.0f);
    EXPECT_FALSE(undo()->canUndo());
}

TEST_F(HandleDragTest, ModifiersConstrainAndSnapTheMove)
{
    STAGE_REQUIRE_GL(view);
    openCamera();
    // Shift: a move of (30, 5) pixels stays on the horizontal.
    press(at(100, 50));
    moveTo(at(101, 50), Qt::LeftButton, Qt::ShiftModifier);
    moveTo(at(130, 55), Qt::LeftButton, Qt::ShiftModifier);
    release(at(130, 55), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_NEAR(eye()[0], 130.0f, 1.01f);
    EXPECT_FLOAT_EQ(eye()[1], 50.0f);
    // Command: coordinates snap toward zero to multiples of 10.
    view->drawRect(QRect());
    const QPoint from = at(eye()[0], eye()[1]);
    press(from);
    moveTo(from + QPoint(1, 0), Qt::LeftButton, Qt::ControlModifier);
    moveTo(at(-7, -47), Qt::LeftButton, Qt::ControlModifier);
    release(at(-7, -47), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(eye()[0], 0.0f);
    EXPECT_EQ(eye()[1], -40.0f);
}

TEST_F(HandleDragTest, EachIconTakesOnlyThePressesOnItAndTheViewRunsItsDrag)
{
    STAGE_REQUIRE_GL(view);
    openCamera();
    // Off its icon: refused, and nothing started.
    EXPECT_FALSE(mCamera->CheckDragEyeIcon(at(0, 0), view));
    EXPECT_FALSE(mCamera->CheckDragTargetIcon(at(100, 50), view));
    EXPECT_EQ(view->activeGesture(), nullptr);
    // On the target icon: the target's drag, run by the view's own events.
    ASSERT_TRUE(mCamera->CheckDragTargetIcon(at(-100, 0), view));
    auto* gesture = dynamic_cast<GVHandleDragGesture*>(view->activeGesture());
    ASSERT_NE(gesture, nullptr);
    EXPECT_EQ(gesture->handle(), 1);
    moveTo(at(-80, 10));
    release(at(-80, 10));
    EXPECT_EQ(view->activeGesture(), nullptr);
    EXPECT_NEAR(mCamSprite->GetTimeParameter(20), -80.0f, 1.01f);
    EXPECT_NEAR(mCamSprite->GetTimeParameter(21), 10.0f, 1.01f);
    EXPECT_FLOAT_EQ(eye()[0], 100.0f) << "the eye stays";
    ASSERT_TRUE(undo()->canUndo());
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Change Camera Target"));
    // On the eye icon: the eye's drag.
    view->drawRect(QRect());
    ASSERT_TRUE(mCamera->CheckDragEyeIcon(at(100, 50), view));
    gesture = dynamic_cast<GVHandleDragGesture*>(view->activeGesture());
    ASSERT_NE(gesture, nullptr);
    EXPECT_EQ(gesture->handle(), 0);
    moveTo(at(120, 60));
    release(at(120, 60));
    EXPECT_NEAR(eye()[0], 120.0f, 1.01f);
    EXPECT_NEAR(eye()[1], 60.0f, 1.01f);
}

TEST_F(HandleDragTest, AClickWithoutMotionAndAReleaseOutsideTheView)
{
    STAGE_REQUIRE_GL(view);
    openCamera();
    click(at(100, 50));
    EXPECT_FALSE(undo()->canUndo());
    EXPECT_FLOAT_EQ(eye()[0], 100.0f);
    // Dragged out of the view and released there: the drag ends at once
    // and keeps the last move inside.
    press(at(100, 50));
    moveTo(at(120, 50));
    moveTo(QPoint(kWidth + 30, 20));
    release(QPoint(kWidth + 30, 20));
    EXPECT_EQ(view->activeGesture(), nullptr);
    EXPECT_NEAR(eye()[0], 120.0f, 1.01f);
    ASSERT_TRUE(undo()->canUndo());
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Change Camera Eye"));
}

TEST_F(HandleDragTest, APressOnAnIconCountsForItsOwnClickOnly)
{
    STAGE_REQUIRE_GL(view);
    openCamera();
    // A click on the eye, then a drag from empty stage: the drag starts
    // from its own press, not from the earlier one on the icon.
    click(at(100, 50));
    press(at(0, -80));
    moveTo(at(10, -80));
    moveTo(at(40, -90));
    EXPECT_EQ(dynamic_cast<GVHandleDragGesture*>(view->activeGesture()), nullptr);
    release(at(40, -90));
    EXPECT_FLOAT_EQ(eye()[0], 100.0f);
    EXPECT_FLOAT_EQ(eye()[1], 50.0f);
    EXPECT_FALSE(undo()->canUndo());
    // The next press on the icon (the empty press may have cleared the
    // selection) drags it again.
    gSpritesSelectedSprite = mCamSprite;
    view->drawRect(QRect());
    settle();
    press(at(100, 50));
    moveTo(at(110, 50));
    ASSERT_NE(dynamic_cast<GVHandleDragGesture*>(view->activeGesture()), nullptr);
    release(at(110, 50));
    EXPECT_NEAR(eye()[0], 110.0f, 1.01f);
}

TEST_F(HandleDragTest, AHeldAxisKeyPutsTheOtherAxesBack)
{
    STAGE_REQUIRE_GL(view);
    openCamera();
    press(at(100, 50));
    moveTo(at(101, 50));
    moveTo(at(120, 60));
    ASSERT_NE(view->activeGesture(), nullptr);
    QTest::keyPress(view, Qt::Key_X);
    // y is back at its value at the press; only x follows the mouse now.
    EXPECT_FLOAT_EQ(eye()[1], 50.0f);
    moveTo(at(140, 80));
    QTest::keyRelease(view, Qt::Key_X);
    release(at(140, 80));
    EXPECT_NEAR(eye()[0], 140.0f, 1.01f);
    EXPECT_FLOAT_EQ(eye()[1], 50.0f);
}

TEST_F(HandleDragTest, EverySelectedCameraShowsAndDragsItsIcons)
{
    STAGE_REQUIRE_GL(view);
    Dict second = cameraAt(-80, 60, 0, -70);
    second[QStringLiteral("name")] = QStringLiteral("Cam2");
    ASSERT_TRUE(open({cameraAt(100, 50, -100, 0), second}));
    GVSprite* one = spriteNamed(QStringLiteral("Cam"));
    GVSprite* two = spriteNamed(QStringLiteral("Cam2"));
    ASSERT_TRUE(one && two);
    // Cam2 is current, Cam selected beside it.
    mSprites->SelectSprites({one, two}, false);
    ASSERT_EQ(gSpritesSelectedSprite, two);
    view->CameraSetView(kViewFront);
    view->drawRect(QRect());
    settle();
    auto* camOne = dynamic_cast<GVGLCamera*>(one->mCastOfSprite());
    ASSERT_NE(camOne, nullptr);
    EXPECT_TRUE(camOne->mIconsDrawn());
    // The eye of the camera that is not current follows a drag.
    press(at(100, 50));
    moveTo(at(101, 50));
    moveTo(at(100, 80));
    release(at(100, 80));
    EXPECT_NEAR(one->GetTimeParameter(18), 80.0f, 1.01f);
    EXPECT_FLOAT_EQ(two->GetTimeParameter(18), 60.0f);
    // With the first camera deselected its icons are gone.
    mSprites->SelectSprites({two}, false);
    EXPECT_FALSE(camOne->ClickedOnEyeIcon(at(100, 80), view));
    EXPECT_FALSE(camOne->mIconsDrawn());
}

TEST_F(HandleDragTest, AHandleKeyedOnItsThreeChannelsShowsTheMarkerWhileStopped)
{
    STAGE_REQUIRE_GL(view);
    KeyedInspector keys;
    const InspectorSwap swap(*mMain, &keys, mInspector.get());
    openCamera();
    // The marker's middle: its corner lies (icon width - 3, 2) from the
    // handle icon's.
    const auto markerMiddle = [&](int handle) {
        const QRectF icon = mCamera->HandleIconRect(handle);
        return QPointF(icon.left() + icon.width() - 3 + 8.5, icon.top() + 2 + 7.5);
    };
    const struct {
        std::vector<int> keyed;
        bool playing;
        bool eyeMarker, targetMarker;
    } cases[] = {
        {{}, false, false, false},
        {{17, 18, 19}, false, true, false},
        {{17, 18, 20, 21, 22}, false, false, true},
        {{17, 18, 19, 20, 21, 22}, false, true, true},
        {{17, 18, 19, 20, 21, 22}, true, false, false},
    };
    ANAnimation* clock = mDoc->mAnimationObj();
    ASSERT_NE(clock, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keyed.size() << " keyed, playing " << c.playing);
        keys.keyed = c.keyed;
        clock->setMAnimationOn(c.playing);
        const QImage image = frame();
        clock->setMAnimationOn(false);
        ASSERT_TRUE(mCamera->mIconsDrawn());
        EXPECT_EQ(markerAt(image, markerMiddle(0)), c.eyeMarker);
        EXPECT_EQ(markerAt(image, markerMiddle(1)), c.targetMarker);
    }
}

TEST_F(HandleDragTest, TheInspectorLightsTheMarkerOfAHandleKeyedAtThePlayHead)
{
    STAGE_REQUIRE_GL(view);
    GVInspector inspector(mMain.get());
    const InspectorSwap swap(*mMain, &inspector, mInspector.get());
    // The eye keyed at frames 0 and 20 on its three channels, and at 30 on
    // x and y only; the target not keyed.
    const auto curve = [](std::initializer_list<double> frames, double value) {
        ANBezierPath c(0, nullptr, std::nullopt, nullptr);
        for (double f : frames)
            c.InsertKeyFrameAtPoint(QPointF(f, value), false);
        return platform::archive::encodeBezierPath(c.mBP());
    };
    Dict item = cameraAt(100, 50, -100, 0);
    Dict sprite = item[QStringLiteral("spriteDict")].toDict();
    Dict time = sprite[QStringLiteral("gTimeDict")].toDict();
    time[QStringLiteral("kTimeCamEyeX")] = curve({0, 20, 30}, 100);
    time[QStringLiteral("kTimeCamEyeY")] = curve({0, 20, 30}, 50);
    time[QStringLiteral("kTimeCamEyeZ")] = curve({0, 20}, 0);
    sprite[QStringLiteral("gTimeDict")] = time;
    item[QStringLiteral("spriteDict")] = sprite;
    ASSERT_TRUE(open({item}));
    mCamSprite = spriteNamed(QStringLiteral("Cam"));
    ASSERT_NE(mCamSprite, nullptr);
    mCamera = dynamic_cast<GVGLCamera*>(mCamSprite->mCastOfSprite());
    ASSERT_NE(mCamera, nullptr);
    gSpritesSelectedSprite = mCamSprite;
    view->CameraSetView(kViewFront);
    ANAnimation* clock = mDoc->mAnimationObj();
    ASSERT_NE(clock, nullptr);
    const auto markerMiddle = [&](int handle) {
        const QRectF icon = mCamera->HandleIconRect(handle);
        return QPointF(icon.left() + icon.width() - 3 + 8.5, icon.top() + 2 + 7.5);
    };
    const struct {
        int frame;
        bool eyeMarker;
    } cases[] = {{0, true}, {10, false}, {20, true}, {30, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame);
        clock->setMPlayBackTime(c.frame);
        const QImage image = frame();
        ASSERT_TRUE(mCamera->mIconsDrawn());
        EXPECT_EQ(inspector.IsKeyFrameOnNow(19), c.eyeMarker);
        EXPECT_EQ(markerAt(image, markerMiddle(0)), c.eyeMarker);
        EXPECT_FALSE(markerAt(image, markerMiddle(1)));
    }
    EXPECT_TRUE(inspector.IsKeyFrameOnNow(17));
    EXPECT_FALSE(inspector.IsKeyFrameOnNow(20));
    // Without a current sprite nothing is lit.
    gSpritesSelectedSprite = nullptr;
    EXPECT_FALSE(inspector.IsKeyFrameOnNow(17));
    clock->setMPlayBackTime(0);
}

} // namespace
