// The source and target icons of a selected light object: drawn where the
// light's last draw projected them, hit by presses, dragged with real mouse
// events into one undo step per drag.
#include "Classes/Document/GVSprite.h"
#include "Classes/Stage/GVGLLight.h"
#include "Classes/Objects/ANHandleLinks.h"
#include "Classes/Stage/GVHandleDragGesture.h"
#include "Platform/PlayerFlavour.h"
#include "tests/Stage/StageInteractionSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace stagetest;

// A light of a kind with its source at (sx, sy, 0) and its target at
// (tx, ty, 0).
Dict lightAt(const QString& name, int kind, float sx, float sy, float tx, float ty)
{
    Dict time{{QStringLiteral("kTimeLigSouX"), Value(double(sx))}, {QStringLiteral("kTimeLigSouY"), Value(double(sy))},
              {QStringLiteral("kTimeLigTarX"), Value(double(tx))}, {QStringLiteral("kTimeLigTarY"), Value(double(ty))},
              {QStringLiteral("kTimeLigAngl"), Value(40.0)},       {QStringLiteral("kTimeLigColDifR"), Value(50.0)},
              {QStringLiteral("kTimeLigColDifA"), Value(100.0)},   {QStringLiteral("kTimeGenFade"), Value(100.0)},
              {QStringLiteral("kTimeGenVolu"), Value(255.0)}};
    Dict cast{{QStringLiteral("className"), QStringLiteral("GVGLLight")}, {QStringLiteral("kind"), kind}};
    Dict sprite{{QStringLiteral("start"), Value(0.0)},
                {QStringLiteral("duration"), Value(1000.0)},
                {QStringLiteral("gTimeDict"), time},
                {QStringLiteral("castDict"), cast}};
    return Dict{{QStringLiteral("kind"), Value(21)},
                {QStringLiteral("name"), Value(name)},
                {QStringLiteral("onOff"), Value(true)},
                {QStringLiteral("spriteDict"), sprite}};
}

// Whether a pixel within 3 rows of the stage point (x, y) of the front
// view passes the test.
template <class Test>
bool colourNear(const QImage& img, int x, int y, Test test)
{
    for (int dy = -3; dy <= 3; ++dy)
        if (test(img.pixel(320 / 2 + x, 240 / 2 - y + dy)))
            return true;
    return false;
}

class LightHandleTest : public InteractionFixture {
protected:
    void TearDown() override
    {
        mSprites->SelectSprite(nullptr, false);
        InteractionFixture::TearDown();
    }
    // Opens the lights, selects the first one and shows the front view.
    void openLights(const Array& items)
    {
        ASSERT_TRUE(open(items));
        mLightSprite = spriteNamed(platform::dictGet(items[0].toDict(), QStringLiteral("name")).toString());
        ASSERT_NE(mLightSprite, nullptr);
        mLight = dynamic_cast<GVGLLight*>(mLightSprite->mCastOfSprite());
        ASSERT_NE(mLight, nullptr);
        mSprites->SelectSprites({mLightSprite}, false);
        view->CameraSetView(kViewFront);
        view->drawRect(QRect());
        settle();
    }
    std::array<float, 3> point(int first) const
    {
        return {mLightSprite->GetTimeParameter(first), mLightSprite->GetTimeParameter(first + 1),
                mLightSprite->GetTimeParameter(first + 2)};
    }
    std::array<float, 3> source() const { return point(25); }
    std::array<float, 3> target() const { return point(28); }
    // The GL window point of a stage point of the front view.
    QPointF glPoint(double x, double y) const
    {
        return QPointF(view->mViewportOriginX() + view->mViewportWidth() / 2.0 + x,
                       view->mViewportOriginY() + view->mViewportHeight() / 2.0 + y);
    }

    GVSprite* mLightSprite = nullptr;
    GVGLLight* mLight = nullptr;
};

TEST_F(LightHandleTest, ASelectedSpotShowsBothIconsAndItsBeam)
{
    STAGE_REQUIRE_GL(view);
    openLights({lightAt(QStringLiteral("Spot"), 2, 100, 50, -100, 0)});
    ASSERT_TRUE(mLight->mIconsDrawn());
    const QPointF s = mLight->HandleIconRect(0).center();
    const QPointF t = mLight->HandleIconRect(1).center();
    EXPECT_NEAR(s.x(), glPoint(100, 50).x(), 1.0);
    EXPECT_NEAR(s.y(), glPoint(100, 50).y(), 1.0);
    EXPECT_NEAR(t.x(), glPoint(-100, 0).x(), 1.0);
    EXPECT_NEAR(t.y(), glPoint(-100, 0).y(), 1.0);
    const QImage img = frame();
    // The beam's outline (light green) runs from the source over the middle.
    EXPECT_TRUE(colourNear(img, 0, 25, [](QRgb p) { return qRed(p) > 100 && qRed(p) < 160 && qGreen(p) > 200; }));
    // The icons cover their handles' places.
    const QPoint sw = at(100, 50), tw = at(-100, 0);
    EXPECT_NE(img.pixel(sw) & 0xFFFFFF, 0u);
    EXPECT_NE(img.pixel(tw) & 0xFFFFFF, 0u);
    EXPECT_TRUE(mLight->ClickedOnEyeIcon(at(100, 50), view));
    EXPECT_TRUE(mLight->ClickedOnTargetIcon(at(-100, 0), view));
    EXPECT_FALSE(mLight->ClickedOnEyeIcon(at(-100, 0), view));
    EXPECT_FALSE(mLight->ClickedOnTargetIcon(at(0, -60), view));
    // Deselected: no icons, nothing drawn where they were.
    mSprites->SelectSprite(nullptr, false);
    EXPECT_FALSE(mLight->ClickedOnEyeIcon(at(100, 50), view));
    EXPECT_FALSE(mLight->mIconsDrawn());
    EXPECT_EQ(frame().pixel(sw) & 0xFFFFFF, 0u);
}

TEST_F(LightHandleTest, ABulbHasNoTargetIcon)
{
    STAGE_REQUIRE_GL(view);
    openLights({lightAt(QStringLiteral("Bulb"), 1, 100, 50, -100, 0)});
    ASSERT_TRUE(mLight->mIconsDrawn());
    EXPECT_TRUE(mLight->HandleIconRect(1).isEmpty());
    EXPECT_TRUE(mLight->ClickedOnEyeIcon(at(100, 50), view));
    EXPECT_FALSE(mLight->ClickedOnTargetIcon(at(-100, 0), view));
    EXPECT_EQ(frame().pixel(at(-100, 0)) & 0xFFFFFF, 0u);
}

TEST_F(LightHandleTest, KeyedHandlesShowTheMarkerBesideTheirIcons)
{
    STAGE_REQUIRE_GL(view);
    KeyedInspector keys;
    const InspectorSwap swap(*mMain, &keys, mInspector.get());
    // The source's marker sits (icon width, 5) from the source icon's
    // corner, the target's (icon width - 3, 2) from its own; the icons are
    // 16 pixels square. The target lies straight below the source, away
    // from both markers.
    const QPointF sourceMarker = glPoint(100, 50) + QPointF(-8 + 16 + 8.5, -8 + 5 + 7.5);
    const QPointF targetMarker = glPoint(100, -50) + QPointF(-8 + 13 + 8.5, -8 + 2 + 7.5);
    const struct {
        int kind;
        std::vector<int> keyed;
        bool source, target;
    } cases[] = {
        {0, {}, false, false},
        {0, {25, 26, 27}, true, false},
        {0, {25, 26, 28, 29, 30}, false, true},
        {0, {25, 26, 27, 28, 29, 30}, true, true},
        {1, {25, 26, 27, 28, 29, 30}, true, false}, // a bulb has no target icon
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.keyed.size() << " keyed");
        keys.keyed = c.keyed;
        openLights({lightAt(QStringLiteral("Light"), c.kind, 100, 50, 100, -50)});
        const QImage image = frame();
        ASSERT_TRUE(mLight->mIconsDrawn());
        EXPECT_EQ(markerAt(image, sourceMarker), c.source);
        EXPECT_EQ(markerAt(image, targetMarker), c.target);
    }
}

TEST_F(LightHandleTest, DraggingEachHandleIsOneNamedUndoStep)
{
    STAGE_REQUIRE_GL(view);
    openLights({lightAt(QStringLiteral("Sun"), 0, 100, 50, -100, 0)});
    // A sun shows the yellow line from source to target.
    EXPECT_TRUE(colourNear(frame(), 0, 25, [](QRgb p) { return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 60; }));
    const struct {
        QPoint from, to;
        int first;
        const char* name;
    } cases[] = {{at(100, 50), at(130, 40), 25, "Change Light Source"},
                 {at(-100, 0), at(-60, -30), 28, "Change Light Target"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::array<float, 3> before = point(c.first);
        press(c.from);
        moveTo(c.from + QPoint(2, 0));
        auto* gesture = dynamic_cast<GVHandleDragGesture*>(view->activeGesture());
        ASSERT_NE(gesture, nullptr);
        EXPECT_TRUE(gesture->isLightObject());
        moveTo(c.to);
        release(c.to);
        EXPECT_EQ(view->activeGesture(), nullptr);
        const std::array<float, 3> after = point(c.first);
        EXPECT_NEAR(after[0], float(c.to.x() - kWidth / 2), 1.01f);
        EXPECT_NEAR(after[1], float(kHeight / 2 - c.to.y()), 1.01f);
        EXPECT_EQ(after[2], 0.0f);
        // The icon follows the handle.
        view->drawRect(QRect());
        EXPECT_NEAR(mLight->HandleIconRect(c.first == 25 ? 0 : 1).center().x(), glPoint(after[0], after[1]).x(), 1.0);
        ASSERT_TRUE(undo()->canUndo());
        EXPECT_EQ(undo()->undoActionName(), QString::fromLatin1(c.name));
        undo()->undo();
        EXPECT_EQ(point(c.first), before);
        EXPECT_FALSE(undo()->canUndo());
    }
    // A click on an icon without motion changes nothing and registers nothing.
    click(at(100, 50));
    EXPECT_FALSE(undo()->canUndo());
    EXPECT_EQ(source(), (std::array<float, 3>{100, 50, 0}));
}

TEST_F(LightHandleTest, AnAxisKeyPutsTheTargetBackButLeavesTheSource)
{
    STAGE_REQUIRE_GL(view);
    openLights({lightAt(QStringLiteral("Spot"), 2, 100, 50, -100, 0)});
    // The target: 'x' puts y back to its value at the press.
    press(at(-100, 0));
    moveTo(at(-99, 0));
    moveTo(at(-80, 20));
    ASSERT_NE(view->activeGesture(), nullptr);
    QTest::keyPress(view, Qt::Key_X);
    EXPECT_FLOAT_EQ(target()[1], 0.0f);
    moveTo(at(-60, 40));
    QTest::keyRelease(view, Qt::Key_X);
    release(at(-60, 40));
    EXPECT_NEAR(target()[0], -60.0f, 1.01f);
    EXPECT_FLOAT_EQ(target()[1], 0.0f);
    // The source: the same key only picks the axis; x and y stay.
    press(at(100, 50));
    moveTo(at(101, 50));
    moveTo(at(120, 60));
    QTest::keyPress(view, Qt::Key_X);
    EXPECT_NEAR(source()[0], 120.0f, 1.01f);
    EXPECT_NEAR(source()[1], 60.0f, 1.01f);
    moveTo(at(140, 80));
    QTest::keyRelease(view, Qt::Key_X);
    release(at(140, 80));
    EXPECT_NEAR(source()[0], 140.0f, 1.01f);
    EXPECT_NEAR(source()[1], 60.0f, 1.01f);
}

TEST_F(LightHandleTest, AReleaseOutsideTheViewEndsTheDrag)
{
    STAGE_REQUIRE_GL(view);
    openLights({lightAt(QStringLiteral("Spot"), 2, 100, 50, -100, 0)});
    press(at(100, 50));
    moveTo(at(120, 50));
    moveTo(QPoint(kWidth + 30, 20));
    release(QPoint(kWidth + 30, 20));
    EXPECT_EQ(view->activeGesture(), nullptr);
    EXPECT_NEAR(source()[0], 120.0f, 1.01f);
    ASSERT_TRUE(undo()->canUndo());
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Change Light Source"));
    // Away from the icons a press on the selected light starts no handle drag.
    press(at(0, -80));
    moveTo(at(10, -80));
    EXPECT_EQ(dynamic_cast<GVHandleDragGesture*>(view->activeGesture()), nullptr);
    release(at(10, -80));
}

// Linking an end of a camera or a light (as the link fields do) shows the
// linked sprite in the inspector's field of that end, and a deleted sprite
// clears the field of the end that followed it; the player has no fields.
TEST_F(LightHandleTest, LinksOfCamerasAndLightsShowInTheInspectorsLinkFields)
{
    STAGE_REQUIRE_GL(view);
    using Handle = ANHandleLinks::Handle;
    using Link = RecordingInspector::Link;
    const struct {
        const char* name;
        Dict item;
        int eyeField, targetField;
    } cases[] = {
        {"camera", cameraItemAt(QStringLiteral("Obj"), {0, 0, 928}, {0, 0, 0}), 7011, 7012},
        {"light", lightAt(QStringLiteral("Obj"), 2, 100, 50, -100, 0), 5002, 5003},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingInspector recorder;
        const InspectorSwap swap(*mMain, &recorder, mInspector.get());
        ASSERT_TRUE(open({c.item, quadItem(QStringLiteral("Q"), 0, 0, 40, QColor(255, 0, 0)),
                          quadItem(QStringLiteral("R"), 60, 0, 40, QColor(0, 255, 0))}));
        GVSprite* q = spriteNamed(QStringLiteral("Q"));
        GVSprite* r = spriteNamed(QStringLiteral("R"));
        auto* links = dynamic_cast<ANHandleLinks*>(spriteNamed(QStringLiteral("Obj"))->mCastOfSprite());
        ASSERT_NE(links, nullptr);
        recorder.links.clear();
        links->LinkHandleToSprite(Handle::Eye, q);
        links->LinkHandleToSprite(Handle::Target, r);
        EXPECT_EQ(recorder.links, (std::vector<Link>{{q, c.eyeField}, {r, c.targetField}}));
        recorder.links.clear();
        mSprites->DeleteItem(q->mItem());
        EXPECT_EQ(recorder.links, (std::vector<Link>{{nullptr, c.eyeField}}));
        recorder.links.clear();
        platform::setPlayer(true);
        links->LinkHandleToSprite(Handle::Target, nullptr);
        platform::setPlayer(false);
        EXPECT_TRUE(recorder.links.empty());
    }
}

} // namespace
