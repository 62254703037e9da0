// Light objects: the GL light they drive (read back from the context),
// their parameters and dictionaries, the GL light units they share with
// the fixed lights, and links tied into a loop.
#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/GVLightUnits.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Stage/GVGLCamera.h"
#include "Classes/Stage/GVGLLight.h"
#include "tests/Stage/StageInteractionSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace stagetest;

struct LightSetup {
    int kind;
    float source[3];
    float target[3];
    float angle, focus;
};

Dict lightItem(const QString& name, const LightSetup& s, Dict cast = {})
{
    Dict time{{QStringLiteral("kTimeLigSouX"), Value(double(s.source[0]))},
              {QStringLiteral("kTimeLigSouY"), Value(double(s.source[1]))},
              {QStringLiteral("kTimeLigSouZ"), Value(double(s.source[2]))},
              {QStringLiteral("kTimeLigTarX"), Value(double(s.target[0]))},
              {QStringLiteral("kTimeLigTarY"), Value(double(s.target[1]))},
              {QStringLiteral("kTimeLigTarZ"), Value(double(s.target[2]))},
              {QStringLiteral("kTimeLigAngl"), Value(double(s.angle))},
              {QStringLiteral("kTimeLigFocu"), Value(double(s.focus))},
              {QStringLiteral("kTimeLigColAmbR"), Value(10.0)},
              {QStringLiteral("kTimeLigColAmbA"), Value(100.0)},
              {QStringLiteral("kTimeLigColDifR"), Value(50.0)},
              {QStringLiteral("kTimeLigColDifG"), Value(50.0)},
              {QStringLiteral("kTimeLigColDifB"), Value(50.0)},
              {QStringLiteral("kTimeLigColDifA"), Value(100.0)},
              {QStringLiteral("kTimeGenFade"), Value(100.0)},
              {QStringLiteral("kTimeGenVolu"), Value(255.0)}};
    cast[QStringLiteral("className")] = QStringLiteral("GVGLLight");
    cast[QStringLiteral("kind")] = s.kind;
    Dict sprite{{QStringLiteral("start"), Value(0.0)},
                {QStringLiteral("duration"), Value(1000.0)},
                {QStringLiteral("gTimeDict"), time},
                {QStringLiteral("castDict"), cast}};
    return Dict{{QStringLiteral("kind"), Value(21)},
                {QStringLiteral("name"), Value(name)},
                {QStringLiteral("onOff"), Value(true)},
                {QStringLiteral("spriteDict"), sprite}};
}

class LightObjectTest : public StageFixture {
protected:
    GVSprite* spriteAt(int index) const
    {
        GVTreeNode* node = mSprites->mRootNode() ? mSprites->mRootNode()->childAtIndex(index) : nullptr;
        return node ? node->mSpriteOfItem() : nullptr;
    }
    GVGLLight* lightAt(int index) const
    {
        GVSprite* s = spriteAt(index);
        return s ? dynamic_cast<GVGLLight*>(s->mCastOfSprite()) : nullptr;
    }
    // Places the light under an identity model-view in the view's context
    // and reads one GL light parameter back.
    std::array<float, 4> placeAndRead(GVGLLight* light, GLenum pname)
    {
        view->makeCurrent();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        light->SetSpriteTime(-1);
        DrawPass pass;
        light->PlaceObjectAtSpriteTime(0, pass);
        std::array<float, 4> v{-1, -1, -1, -1};
        if (light->LightUnit() >= 0)
            glGetLightfv(GL_LIGHT0 + static_cast<GLenum>(light->LightUnit()), pname, v.data());
        return v;
    }
};

TEST_F(LightObjectTest, DrivesItsGLLightByKind)
{
    const Dict attenuation{{QStringLiteral("decayLinear"), 1.0}, {QStringLiteral("decayQuadratic"), 1.0}};
    ASSERT_TRUE(open({lightItem(QStringLiteral("Sun"), {0, {1000, 1000, 0}, {0, 0, 0}, 60, 5}, attenuation),
                      lightItem(QStringLiteral("Spot"), {2, {0, 0, 100}, {0, 0, 0}, 60, 7})}));
    STAGE_REQUIRE_GL(view);
    GVGLLight* sun = lightAt(0);
    GVGLLight* spot = lightAt(1);
    ASSERT_TRUE(sun && spot);
    // A sun shines from the source side: a direction with w = 0.
    const auto position = placeAndRead(sun, GL_POSITION);
    EXPECT_NEAR(position[0], 0.7071f, 1e-4f);
    EXPECT_NEAR(position[1], 0.7071f, 1e-4f);
    EXPECT_NEAR(position[2], 0.0f, 1e-6f);
    EXPECT_EQ(position[3], 0.0f);
    const auto diffuse = placeAndRead(sun, GL_DIFFUSE);
    EXPECT_FLOAT_EQ(diffuse[0], 0.5f);
    EXPECT_FLOAT_EQ(diffuse[3], 1.0f);
    EXPECT_NEAR(placeAndRead(sun, GL_LINEAR_ATTENUATION)[0], 0.00001f, 1e-9f);
    EXPECT_NEAR(placeAndRead(sun, GL_QUADRATIC_ATTENUATION)[0], 0.0000001f, 1e-11f);
    EXPECT_EQ(placeAndRead(sun, GL_SPOT_CUTOFF)[0], 180.0f);
    // A spot: GL gets half the full angle, the focus and the beam.
    EXPECT_EQ(placeAndRead(spot, GL_SPOT_CUTOFF)[0], 30.0f);
    EXPECT_EQ(placeAndRead(spot, GL_SPOT_EXPONENT)[0], 7.0f);
    const auto beam = placeAndRead(spot, GL_SPOT_DIRECTION);
    EXPECT_NEAR(beam[2], -1.0f, 1e-6f);
    EXPECT_EQ(placeAndRead(spot, GL_POSITION)[3], 1.0f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0 + static_cast<GLenum>(spot->LightUnit())));
    // Kind 2 -> 0 turns the light directional at once.
    spot->SetFixedParameter(5001, 0);
    EXPECT_EQ(spot->sourcePos()[3], 0.0f);
    EXPECT_EQ(spot->gLight().position[3], 0.0f);
    EXPECT_EQ(spot->GetMax(31), 360.0f);
    spot->SetFixedParameter(5001, 2);
    EXPECT_EQ(spot->GetMax(31), 180.0f);
    view->doneCurrent();
}

TEST_F(LightObjectTest, LightsTakeDistinctUnitsAboveTheFixedLightsAndGiveThemBack)
{
    lights->SetDefaultLights();
    ASSERT_TRUE(open({lightItem(QStringLiteral("A"), {1, {0, 0, 100}, {0, 0, 0}, 0, 0}),
                      lightItem(QStringLiteral("B"), {1, {0, 0, 100}, {0, 0, 0}, 0, 0})}));
    STAGE_REQUIRE_GL(view);
    view->drawRect(QRect());
    GVGLLight* a = lightAt(0);
    GVGLLight* b = lightAt(1);
    ASSERT_TRUE(a && b);
    const int fixed = GVLightUnits::forDocument(mDoc.get()).fixedLights();
    EXPECT_GE(a->LightUnit(), fixed);
    EXPECT_GE(b->LightUnit(), fixed);
    EXPECT_NE(a->LightUnit(), b->LightUnit());
    EXPECT_TRUE(a->mCastMediaIsAnimating());
    // Switched off: its unit is off in the view's context.
    const int unit = a->LightUnit();
    a->StopMedia();
    view->makeCurrent();
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + static_cast<GLenum>(unit)));
    view->doneCurrent();
}

TEST_F(LightObjectTest, FixedParametersAndDictionary)
{
    ASSERT_TRUE(open({lightItem(QStringLiteral("L"), {2, {0, 0, 100}, {0, 0, 0}, 60, 7},
                                Dict{{QStringLiteral("decayConstant"), 2.0},
                                     {QStringLiteral("size"), 3.0},
                                     {QStringLiteral("onStage"), true}})}));
    GVGLLight* light = lightAt(0);
    ASSERT_NE(light, nullptr);
    // 33 is the constant attenuation, like 1608, but never animated.
    light->SetFixedParameter(33, 4);
    EXPECT_EQ(light->GetFixedParameter(1608), 4.0f);
    EXPECT_FALSE(light->AcceptsValuesOnPos(33));
    EXPECT_TRUE(light->AcceptsValuesOnPos(1614));
    EXPECT_FALSE(light->AcceptsValuesOnPos(46));
    light->SetFixedParameter(38, 50);
    EXPECT_FLOAT_EQ(light->gLight().diffuse[0], 0.5f);
    EXPECT_FLOAT_EQ(light->GetFixedParameter(38), 50.0f);
    const Dict d = light->GetCastDict();
    EXPECT_EQ(platform::dictGet(d, QStringLiteral("kind")).intValue(), 2);
    EXPECT_EQ(platform::dictGet(d, QStringLiteral("decayConstant")).doubleValue(), 4.0);
    EXPECT_EQ(platform::dictGet(d, QStringLiteral("size")).doubleValue(), 3.0);
    EXPECT_TRUE(platform::dictGet(d, QStringLiteral("onStage")).boolValue());
    const Dict undo = light->GetUndoCastDictWithKeys({QStringLiteral("kind"), QStringLiteral("targetSpriteHierarchicalIndex")});
    EXPECT_TRUE(platform::dictGet(undo, QStringLiteral("targetSpriteHierarchicalIndex")).isNull());
    light->SetFixedParameter(5001, 1);
    light->SetUndoCastDictWithDict(undo);
    EXPECT_EQ(light->GetFixedParameter(5001), 2.0f);
}

TEST_F(LightObjectTest, SourceAndTargetTiedInALoopLoadAndDraw)
{
    STAGE_REQUIRE_GL(view);
    // A light whose source and target follow a camera, drawn before it,
    // and the camera's eye and target following the light back: the load
    // keeps the light's links and refuses the camera's.
    const Array light{Value(0)}, camera{Value(1)};
    ASSERT_TRUE(open({lightItem(QStringLiteral("L"), {1, {10, 20, 30}, {-5, 0, 7}, 0, 0},
                                Dict{{QStringLiteral("eyeSpriteHierarchicalIndex"), camera},
                                     {QStringLiteral("targetSpriteHierarchicalIndex"), camera}}),
                      cameraItemAt(QStringLiteral("C"), {0, 0, 500}, {0, 0, 0},
                                   Dict{{QStringLiteral("eyeSpriteHierarchicalIndex"), light},
                                        {QStringLiteral("targetSpriteHierarchicalIndex"), light}})}));
    GVGLLight* l = lightAt(0);
    auto* c = dynamic_cast<GVGLCamera*>(spriteAt(1)->mCastOfSprite());
    ASSERT_TRUE(l && c);
    l->LinkMeToSprites();
    c->LinkMeToSprites();
    EXPECT_EQ(l->mSourceSprite(), spriteAt(1));
    EXPECT_EQ(l->mTargetSprite(), spriteAt(1));
    EXPECT_EQ(c->mEyeSprite(), nullptr);
    EXPECT_EQ(c->mTargetSprite(), nullptr);
    const auto source = [l] { return Point3{l->sourcePos()[0], l->sourcePos()[1], l->sourcePos()[2]}; };
    const auto draw = [this](int frame) {
        mDoc->mAnimationObj()->setMPlayBackTime(frame);
        view->drawRect(QRect());
    };
    // Source and target are their own values plus the camera's point.
    view->CameraSetView(kViewSprites);
    draw(10);
    draw(20);
    expectNearPoint(c->GetAbsolutePoint(), Point3{0, 0, 500}, "C drawn");
    expectNearPoint(source(), Point3{10, 20, 530}, "L's source");
    expectNearPoint(l->targetPos(), Point3{-5, 0, 507}, "L's target");

    // Tied by hand into a loop (the camera's target asks the light one
    // frame ahead), each linked end is still its own values plus the point
    // of the object it follows: the camera placed at the frame, and the
    // light, reached again from the camera while it is being placed, where
    // it was last placed (its source): the light is placed once.
    c->LinkEyeToSprite(spriteAt(0));
    c->LinkTargetToSprite(spriteAt(0));
    for (int frame : {30, 40, 50}) {
        SCOPED_TRACE(frame);
        const Point3 lBefore = l->GetAbsolutePoint();
        draw(frame);
        expectNearPoint(c->mEye(), plus({0, 0, 500}, lBefore), "C's eye");
        expectNearPoint(c->mTarget(), lBefore, "C's target");
        expectNearPoint(c->GetAbsolutePoint(), c->mEye(), "C drawn");
        expectNearPoint(source(), plus({10, 20, 30}, c->mEye()), "L's source");
        expectNearPoint(l->targetPos(), plus({-5, 0, 7}, c->mEye()), "L's target");
        expectNearPoint(l->GetAbsolutePoint(), source(), "L placed");
    }

    // Selected, the light draws its paths, placing the camera at every
    // frame of its sprite, and then shows its source icon where its source
    // is: a camera asking the light back leaves the light's source as it
    // was at the play head, where it stands when the camera is put there
    // without that link.
    ASSERT_NE(spriteAt(0)->mParams(), nullptr);
    ASSERT_TRUE(spriteAt(0)->mParams()->AddKeyFrameToAxis(25, 0, 10.0f, false));
    ASSERT_TRUE(spriteAt(0)->mParams()->AddKeyFrameToAxis(25, 999, 1000.0f, false));
    mSprites->SelectSprite(spriteAt(0), false);
    // The camera at the play head: its own eye plus the light's point.
    const Point3 cameraEye = plus({0, 0, 500}, l->GetAbsolutePoint());
    draw(60);
    ASSERT_TRUE(l->isSelected());
    const QRectF looped = l->HandleIconRect(0);
    ASSERT_FALSE(looped.isEmpty());
    c->LinkEyeToSprite(nullptr);
    c->LinkTargetToSprite(nullptr);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(spriteAt(1)->mParams()->AddKeyFrameToAxis(17 + i, 60, cameraEye[size_t(i)], false));
    draw(60);
    draw(60);
    EXPECT_EQ(l->HandleIconRect(0), looped);
    mSprites->SelectSprite(nullptr, false);
}

} // namespace
