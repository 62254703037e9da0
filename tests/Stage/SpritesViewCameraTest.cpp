// The sprites view's camera gestures move the camera object that shows the
// scene: the wheel and the camera drag, through real Qt events, write the
// camera sprite's values as one undo step, and leave the view cameras
// alone.
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVCastParameterCodes.h"
#include "Classes/Stage/GVGLCamera.h"
#include "tests/Stage/StageInteractionSupport.h"

#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace stagetest;

class SpritesViewCameraTest : public InteractionFixture {
protected:
    void SetUp() override
    {
        InteractionFixture::SetUp();
        if (HasFatalFailure())
            return;
        mSwap = std::make_unique<InspectorSwap>(*mMain, &mRecorder, mInspector.get());
    }
    void TearDown() override
    {
        mSwap.reset();
        InteractionFixture::TearDown();
    }
    // Cameras A and B looking at the origin from z 928 and z 500, and a
    // quad; the sprites view shows them.
    void openCameras()
    {
        ASSERT_TRUE(open({cameraItemAt(QStringLiteral("A"), {0, 0, 928}, {0, 0, 0}),
                          cameraItemAt(QStringLiteral("B"), {0, 0, 500}, {0, 0, 0}),
                          quadItem(QStringLiteral("Q"), 0, 0, 40, QColor(255, 0, 0))}));
        view->CameraSetView(kViewSprites);
        settle();
    }
    // Only camera A plays: B is switched off.
    void openOneCamera()
    {
        openCameras();
        spriteNamed(QStringLiteral("B"))->mItem()->SetOnOff(false);
    }
    std::array<float, 6> eyeAndTarget(const QString& name) const
    {
        GVSprite* s = spriteNamed(name);
        std::array<float, 6> v{};
        for (int i = 0; i < 6; ++i)
            v[size_t(i)] = s->GetTimeParameter(17 + i);
        return v;
    }
    void wheel(int notches)
    {
        QWheelEvent e(QPointF(at(0, 0)), view->mapToGlobal(QPointF(at(0, 0))), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &e);
        settle();
    }
    void endWheel() { QTRY_VERIFY_WITH_TIMEOUT(!view->scrollWheelGestureActive(), 1000); }
    static void expectSame(const GVCamera& a, const GVCamera& b)
    {
        EXPECT_EQ(a.ex, b.ex);
        EXPECT_EQ(a.ey, b.ey);
        EXPECT_EQ(a.ez, b.ez);
        EXPECT_EQ(a.tx, b.tx);
        EXPECT_EQ(a.di, b.di);
        EXPECT_EQ(a.th, b.th);
    }

    RecordingInspector mRecorder;
    std::unique_ptr<InspectorSwap> mSwap;
};

TEST_F(SpritesViewCameraTest, TheWheelZoomsTheCameraObjectAsOneStep)
{
    STAGE_REQUIRE_GL(view);
    openOneCamera();
    const GVCamera seven = view->camera(kViewDefault);
    const GVCamera eight = view->camera(kViewSprites);
    wheel(1);
    // 25 units a notch at the preset distance: the eye backs off along z.
    EXPECT_NEAR(eyeAndTarget(QStringLiteral("A"))[2], 953.0f, 0.01f);
    EXPECT_EQ(view->mCurrCamIdx(), kViewSprites);
    EXPECT_GT(mRecorder.valueReloads, 0);
    expectSame(view->camera(kViewDefault), seven);
    expectSame(view->camera(kViewSprites), eight);
    ASSERT_TRUE(undo()->canUndo());
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Camera Change"));
    undo()->undo();
    EXPECT_FLOAT_EQ(eyeAndTarget(QStringLiteral("A"))[2], 928.0f);
    endWheel();
    EXPECT_EQ(view->mCurrCamIdx(), kViewSprites);
}

TEST_F(SpritesViewCameraTest, TheCurrentCameraSpriteIsTheOneMovedAndSeveralOthersRefuse)
{
    STAGE_REQUIRE_GL(view);
    openCameras();
    const GVCamera seven = view->camera(kViewDefault);
    // Both cameras play and the current sprite is not a camera: nothing
    // moves, nothing is undoable.
    mSprites->SelectSprite(spriteNamed(QStringLiteral("Q")), false);
    const auto a = eyeAndTarget(QStringLiteral("A"));
    const auto b = eyeAndTarget(QStringLiteral("B"));
    wheel(1);
    mDoc->setMCharCurrentlyPressed('2');
    press(at(0, 0));
    moveTo(at(0, 10));
    release(at(0, 10));
    mDoc->setMCharCurrentlyPressed(-1);
    EXPECT_EQ(eyeAndTarget(QStringLiteral("A")), a);
    EXPECT_EQ(eyeAndTarget(QStringLiteral("B")), b);
    expectSame(view->camera(kViewDefault), seven);
    EXPECT_FALSE(view->cameraDragActive());
    EXPECT_FALSE(undo()->canUndo());
    endWheel();
    // The current camera sprite is the one the wheel moves.
    mSprites->SelectSprite(spriteNamed(QStringLiteral("B")), false);
    wheel(1);
    EXPECT_EQ(eyeAndTarget(QStringLiteral("A")), a);
    EXPECT_NEAR(eyeAndTarget(QStringLiteral("B"))[2], 500.0f + 25.0f * 500.0f / 928.0f, 0.01f);
    endWheel();
}

TEST_F(SpritesViewCameraTest, CameraDragModesMoveTheCameraObject)
{
    STAGE_REQUIRE_GL(view);
    constexpr double kPi = 3.14159265358979;
    // Pixels per unit at distance 1 of the 240-pixel-high view, 45 degrees.
    const double perUnit = 240.0 / (2.0 * std::tan(22.5 * kPi / 180.0));
    const struct {
        const char* name;
        signed char held; // -1: a right-button drag
        QPoint to;        // from the stage's middle
        Qt::KeyboardModifiers mods;
        std::array<float, 6> eyeAndTarget;
        float originX;
    } cases[] = {
        // Orbit by 10 degrees to the right (0.25 degree a pixel).
        {"right drag rotates", -1, at(40, 0), Qt::NoModifier,
         {float(928 * std::cos(100 * kPi / 180)), 0, float(928 * std::sin(100 * kPi / 180)), 0, 0, 0}, 0},
        // Four units a pixel upwards, in proportion to the distance: 20
        // units at 928, then at 948.
        {"2 changes the distance", '2', at(0, 10), Qt::NoModifier, {0, 0, 948 + 20 * 948 / 928.0f, 0, 0, 0}, 0},
        // One pixel is 928 / perUnit units at the target.
        {"3 pans", '3', at(10, 0), Qt::NoModifier,
         {float(-10 * 928 / perUnit), 0, 928, float(-10 * 928 / perUnit), 0, 0}, 0},
        // Command moves the viewport on the stage instead.
        {"Command 3 moves the viewport", '3', at(10, 0), Qt::ControlModifier, {0, 0, 928, 0, 0, 0}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openOneCamera();
        GVSprite* a = spriteNamed(QStringLiteral("A"));
        const GVCamera seven = view->camera(kViewDefault);
        const Qt::MouseButton button = c.held < 0 ? Qt::RightButton : Qt::LeftButton;
        mDoc->setMCharCurrentlyPressed(c.held);
        press(at(0, 0), button, c.mods);
        ASSERT_TRUE(view->cameraDragActive());
        // Two drag events, half the way each.
        const QPoint half((at(0, 0).x() + c.to.x()) / 2, (at(0, 0).y() + c.to.y()) / 2);
        moveTo(half, button, c.mods);
        moveTo(c.to, button, c.mods);
        release(c.to, button, c.mods);
        mDoc->setMCharCurrentlyPressed(-1);
        EXPECT_FALSE(view->cameraDragActive());
        EXPECT_EQ(view->mCurrCamIdx(), kViewSprites);
        const auto got = eyeAndTarget(QStringLiteral("A"));
        for (size_t i = 0; i < 6; ++i)
            EXPECT_NEAR(got[i], c.eyeAndTarget[i], 0.05f) << i;
        EXPECT_EQ(a->GetTimeParameter(castparam::kCameraOriginX), c.originX);
        expectSame(view->camera(kViewDefault), seven);
        ASSERT_TRUE(undo()->canUndo());
        EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Modify Camera"));
        undo()->undo();
        EXPECT_EQ(eyeAndTarget(QStringLiteral("A")), (std::array<float, 6>{0, 0, 928, 0, 0, 0}));
        EXPECT_EQ(a->GetTimeParameter(castparam::kCameraOriginX), 0.0f);
        undo()->removeAllActions();
    }
}

TEST_F(SpritesViewCameraTest, WithoutACameraSpriteTheDragMovesTheDefaultViewForTheDragOnly)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({quadItem(QStringLiteral("Q"), 0, 0, 40, QColor(255, 0, 0))}));
    view->CameraSetView(kViewSprites);
    const GVCamera seven = view->camera(kViewDefault);
    press(at(0, 0), Qt::RightButton);
    moveTo(at(40, 0), Qt::RightButton);
    release(at(40, 0), Qt::RightButton);
    EXPECT_EQ(view->mCurrCamIdx(), kViewSprites);
    EXPECT_NE(view->camera(kViewDefault).ex, seven.ex);
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Modify View"));
}

} // namespace
