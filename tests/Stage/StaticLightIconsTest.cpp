// The selected fixed light's icons on the stage: drawn only while the light
// is selected and on, hit by presses (the target icon of every kind), and
// dragged with real mouse events through the handle drag, without undo.
#include "Classes/Document/AnimoraAdditions.h"
#include "Classes/Stage/GVHandleDragGesture.h"
#include "tests/Stage/StageInteractionSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace stagetest;

QString four(double a, double b, double c, double d)
{
    return AnimoraAdditions::StringFromRect(QRectF(a, b, c, d));
}

class StaticLightIconsTest : public InteractionFixture {
protected:
    // One light of a kind at (px, py, 0) aiming at (tx, ty, 0), selected,
    // seen through the front view.
    void lightAt(int kind, double px, double py, double tx, double ty)
    {
        if (!mOpened) {
            ASSERT_TRUE(open({}));
            mOpened = true;
        }
        Dict d = GVStaticLights::DefaultStaticLight1();
        d["kind"] = kind;
        d["spotAngle"] = 60.0;
        d["position"] = four(px, py, 0, 1);
        d["target"] = four(tx, ty, 0, 0);
        ASSERT_TRUE(lights->SetStaticLightsFromDocumentFile({d}));
        lights->setMSelectedRow(0);
        view->CameraSetView(kViewFront);
        view->drawRect(QRect());
        settle();
    }
    std::array<double, 4> point(const char* key) const
    {
        const QRectF r = AnimoraAdditions::RectFromString(
            lights->GetStaticLights()[0].toDict().at(QString::fromLatin1(key)).toString());
        return {r.x(), r.y(), r.width(), r.height()};
    }
    bool mOpened = false;
    // Whether anything is drawn in a 5x5 square around a widget point.
    bool drawnAround(const QImage& img, QPoint p) const
    {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if ((img.pixel(p.x() + dx, p.y() + dy) & 0xFFFFFF) != 0)
                    return true;
        return false;
    }
};

TEST_F(StaticLightIconsTest, IconsShowForTheSelectedLightWhileItIsOn)
{
    STAGE_REQUIRE_GL(view);
    lightAt(0, 60, 40, -60, -40);
    // The light icon is centred on the light's place, the target's on the
    // target, and the yellow line joins them through the middle.
    EXPECT_NEAR(lights->SourceIconRect().center().x(), kWidth / 2.0 + 60, 1.0);
    EXPECT_NEAR(lights->SourceIconRect().center().y(), kHeight / 2.0 + 40, 1.0);
    EXPECT_NEAR(lights->TargetIconRect().center().x(), kWidth / 2.0 - 60, 1.0);
    QImage img = frame();
    EXPECT_TRUE(drawnAround(img, at(60, 40)));
    EXPECT_TRUE(drawnAround(img, at(-60, -40)));
    bool yellow = false;
    for (int dy = -2; dy <= 2 && !yellow; ++dy)
        for (int dx = -2; dx <= 2 && !yellow; ++dx) {
            const QRgb p = img.pixel(at(0, 0) + QPoint(dx, dy));
            yellow = qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 60;
        }
    EXPECT_TRUE(yellow);
    EXPECT_EQ(lights->IconAtPoint(at(60, 40), view), 0);
    EXPECT_EQ(lights->IconAtPoint(at(-60, -40), view), 1);
    EXPECT_EQ(lights->IconAtPoint(at(0, 80), view), -1);

    // Switched off, or not selected: nothing is drawn and nothing is hit.
    Dict off = lights->GetStaticLights()[0].toDict();
    off["on"] = false;
    ASSERT_TRUE(lights->SetStaticLightsFromDocumentFile({off}));
    lights->setMSelectedRow(0);
    view->drawRect(QRect());
    img = frame();
    EXPECT_FALSE(drawnAround(img, at(60, 40)));
    EXPECT_FALSE(lights->ClickedOnSourceIcon(at(60, 40), view));
    lightAt(0, 60, 40, -60, -40);
    lights->setMSelectedRow(-1);
    view->drawRect(QRect());
    EXPECT_FALSE(drawnAround(frame(), at(60, 40)));
    EXPECT_FALSE(lights->ClickedOnSourceIcon(at(60, 40), view));
}

TEST_F(StaticLightIconsTest, DraggingTheLightIconMovesTheLightWithoutUndo)
{
    STAGE_REQUIRE_GL(view);
    lightAt(1, 50, 30, 0, 0);
    // A bulb draws no target line: the middle stays black.
    EXPECT_EQ(frame().pixel(at(0, 0)) & 0xFFFFFF, 0u);
    press(at(50, 30));
    moveTo(at(51, 30));
    ASSERT_NE(dynamic_cast<GVHandleDragGesture*>(view->activeGesture()), nullptr);
    moveTo(at(90, 10));
    release(at(90, 10));
    EXPECT_EQ(view->activeGesture(), nullptr);
    EXPECT_NEAR(point("position")[0], 90.0, 1.01);
    EXPECT_NEAR(point("position")[1], 10.0, 1.01);
    EXPECT_EQ(point("position")[2], 0.0);
    EXPECT_EQ(point("position")[3], 1.0);
    EXPECT_FALSE(undo()->canUndo());
    // GL has the new place (through the front view's model-view, so only
    // the record is compared).
    EXPECT_NEAR(lights->mGVLights()[0].position[0], 90.0f, 1.01f);

    // Shift: the dominant direction of the mouse only.
    view->drawRect(QRect());
    const QPoint from = at(point("position")[0], point("position")[1]);
    const double y0 = point("position")[1];
    press(from);
    moveTo(from + QPoint(1, 0), Qt::LeftButton, Qt::ShiftModifier);
    moveTo(from + QPoint(8, -30), Qt::LeftButton, Qt::ShiftModifier);
    release(from + QPoint(8, -30), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_NEAR(point("position")[1], y0 + 30, 1.01);
    EXPECT_NEAR(point("position")[0], from.x() - kWidth / 2.0, 1.01);

    // Command snaps what moved toward zero to multiples of 10.
    view->drawRect(QRect());
    const QPoint again = at(point("position")[0], point("position")[1]);
    press(again);
    moveTo(again + QPoint(1, 0), Qt::LeftButton, Qt::ControlModifier);
    moveTo(at(-27, 33), Qt::LeftButton, Qt::ControlModifier);
    release(at(-27, 33), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(point("position")[0], -20.0);
    EXPECT_EQ(point("position")[1], 30.0);
}

TEST_F(StaticLightIconsTest, ABulbsUnseenTargetIconStartsATargetDrag)
{
    STAGE_REQUIRE_GL(view);
    lightAt(1, 50, 30, -40, -20);
    press(at(-40, -20));
    moveTo(at(-39, -20));
    auto* gesture = dynamic_cast<GVHandleDragGesture*>(view->activeGesture());
    ASSERT_NE(gesture, nullptr);
    EXPECT_TRUE(gesture->isFixedLight());
    EXPECT_EQ(gesture->handle(), 1);
    moveTo(at(-10, -20));
    release(at(-10, -20));
    EXPECT_NEAR(point("target")[0], -10.0, 1.01);
    EXPECT_NEAR(point("position")[0], 50.0, 1e-6);
}

} // namespace
