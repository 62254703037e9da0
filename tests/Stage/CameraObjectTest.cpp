// Camera objects: their fixed parameters and dictionaries, the moves the
// stage applies to them, and two cameras drawing into bordered viewports
// of the sprites' view, read back from the stage.
#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVCastParameterCodes.h"
#include "Classes/Stage/GVGLCamera.h"
#include "tests/Stage/StageInteractionSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using namespace stagetest;

// A camera sprite item: eye (0, 0, eyeZ) looking at the origin, lens 45,
// fade 100, with the cast keys given.
Dict cameraItem(const QString& name, float eyeZ, Dict cast, double start = 0, double duration = 1000)
{
    Dict time{{QStringLiteral("kTimeCamEyeZ"), Value(double(eyeZ))},
              {QStringLiteral("kTimeCamLens"), Value(45.0)},
              {QStringLiteral("kTimeCamFade"), Value(100.0)},
              {QStringLiteral("kTimeGenFade"), Value(100.0)},
              {QStringLiteral("kTimeGenVolu"), Value(255.0)}};
    cast[QStringLiteral("className")] = QStringLiteral("GVGLCamera");
    Dict sprite{{QStringLiteral("start"), Value(start)},
                {QStringLiteral("duration"), Value(duration)},
                {QStringLiteral("gTimeDict"), time},
                {QStringLiteral("castDict"), cast}};
    return Dict{{QStringLiteral("kind"), Value(18)},
                {QStringLiteral("name"), Value(name)},
                {QStringLiteral("onOff"), Value(true)},
                {QStringLiteral("spriteDict"), sprite}};
}

class CameraObjectTest : public StageFixture {
protected:
    GVSprite* spriteAt(int index) const
    {
        GVTreeNode* node = mSprites->mRootNode() ? mSprites->mRootNode()->childAtIndex(index) : nullptr;
        return node ? node->mSpriteOfItem() : nullptr;
    }
    GVGLCamera* cameraAt(int index) const
    {
        GVSprite* s = spriteAt(index);
        return s ? dynamic_cast<GVGLCamera*>(s->mCastOfSprite()) : nullptr;
    }
    // Pixels of a colour (within a small tolerance) in a frame.
    static QRect boxOf(const QImage& image, QRgb colour)
    {
        int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (std::abs(qRed(p) - qRed(colour)) < 8 && std::abs(qGreen(p) - qGreen(colour)) < 8 &&
                    std::abs(qBlue(p) - qBlue(colour)) < 8) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
            }
        if (x1 < 0)
            return QRect();
        return QRect(x0, image.height() - 1 - y1, x1 - x0 + 1, y1 - y0 + 1);
    }
};

TEST_F(CameraObjectTest, ViewportParametersAreStagePixelsKeptAsFractions)
{
    mDoc->SetStageWindowSize(QSizeF(640, 480));
    ASSERT_TRUE(open({cameraItem(QStringLiteral("Cam"), 928,
                                 Dict{{QStringLiteral("originX"), 320}, {QStringLiteral("originY"), 0},
                                      {QStringLiteral("width"), 320}, {QStringLiteral("height"), 240}})}));
    GVGLCamera* cam = cameraAt(0);
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->GetFixedParameter(castparam::kCameraOriginX), 320.0f);
    EXPECT_EQ(cam->GetFixedParameter(castparam::kCameraWidth), 320.0f);
    // Truncated pixels, fraction of the stage width.
    cam->SetFixedParameter(castparam::kCameraWidth, 100.7f);
    EXPECT_EQ(cam->GetFixedParameter(castparam::kCameraWidth), 100.0f);
    EXPECT_FLOAT_EQ(cam->ViewportFractions()[2], 100.0f / 640.0f);
    cam->SetFixedParameter(castparam::kCameraWidth, 320);
    // The stage doubles: the camera keeps the same part of it.
    mDoc->SetStageWindowSize(QSizeF(1280, 960));
    int vp[4];
    cam->GetViewPort(vp);
    EXPECT_EQ(vp[0], 640);
    EXPECT_EQ(vp[1], 0);
    EXPECT_EQ(vp[2], 640);
    EXPECT_EQ(vp[3], 480);
    // The border is stored as given; its limits are the inspector's.
    cam->SetFixedParameter(castparam::kCameraBorder, -10);
    EXPECT_EQ(cam->GetFixedParameter(castparam::kCameraBorder), -10.0f);
    EXPECT_EQ(cam->GetMin(castparam::kCameraBorder), -128.0f);
    EXPECT_EQ(cam->GetMax(24), 100.0f);
    EXPECT_TRUE(cam->AcceptsValuesOnPos(68));
    EXPECT_FALSE(cam->AcceptsValuesOnPos(25));
    EXPECT_FALSE(cam->AcceptsValuesOnPos(castparam::kCameraDistance));
}

TEST_F(CameraObjectTest, AStageResizeShowsTheCurrentCamerasViewportInTheInspector)
{
    RecordingInspector recorder;
    const InspectorSwap swap(*mMain, &recorder, mInspector.get());
    mDoc->SetStageWindowSize(QSizeF(640, 480));
    ASSERT_TRUE(open({cameraItem(QStringLiteral("Cam"), 928,
                                 Dict{{QStringLiteral("originX"), 320}, {QStringLiteral("originY"), 0},
                                      {QStringLiteral("width"), 320}, {QStringLiteral("height"), 240}}),
                      cameraItem(QStringLiteral("Other"), 928, Dict())}));
    gSpritesSelectedSprite = spriteAt(0);
    mDoc->SetStageWindowSize(QSizeF(1280, 960));
    // Only the current camera's, in the new stage's pixels.
    EXPECT_EQ(recorder.viewports, std::vector<QRectF>{QRectF(640, 0, 640, 480)});
    gSpritesSelectedSprite = nullptr;
    mDoc->SetStageWindowSize(QSizeF(640, 480));
    EXPECT_EQ(recorder.viewports.size(), 1u);
}

TEST_F(CameraObjectTest, CastDictionaryRoundTripsAndUndoOfAnotherClassOnlyTouchesTheBase)
{
    mDoc->SetStageWindowSize(QSizeF(640, 480));
    const Dict keys{{QStringLiteral("originX"), 10},         {QStringLiteral("originY"), 20},
                    {QStringLiteral("width"), 300},          {QStringLiteral("height"), 200},
                    {QStringLiteral("border"), -6.5},        {QStringLiteral("ortho"), true},
                    {QStringLiteral("depth"), false},        {QStringLiteral("clearDepthBuffer"), true},
                    {QStringLiteral("borderColorStr"), QStringLiteral("{{0.25, 0.5}, {0.75, 1}}")}};
    ASSERT_TRUE(open({cameraItem(QStringLiteral("Cam"), 928, keys), quadItem(QStringLiteral("Q"), 0, 0, 10, Qt::red)}));
    GVGLCamera* cam = cameraAt(0);
    ASSERT_NE(cam, nullptr);
    const Dict d = cam->GetCastDict();
    EXPECT_EQ(platform::dictGet(d, QStringLiteral("className")).toString(), QStringLiteral("GVGLCamera"));
    for (const auto& [key, value] : keys) {
        SCOPED_TRACE(key.toStdString());
        if (key == QLatin1String("borderColorStr")) {
            const QColor c = cam->GetBorderColor();
            EXPECT_NEAR(c.redF(), 0.25f, 1e-4f); // colours keep 16 bits a component
            EXPECT_NEAR(c.blueF(), 0.75f, 1e-4f);
        } else {
            EXPECT_EQ(platform::dictGet(d, key).doubleValue(), value.doubleValue());
        }
    }
    EXPECT_FALSE(d.count(QStringLiteral("eyeSpriteHierarchicalIndex")));

    // Undo of the camera's own keys, then a dictionary of another class.
    Dict undo = cam->GetUndoCastDictWithKeys({QStringLiteral("ortho"), QStringLiteral("width"),
                                              QStringLiteral("eyeSpriteHierarchicalIndex")});
    EXPECT_TRUE(platform::dictGet(undo, QStringLiteral("eyeSpriteHierarchicalIndex")).isNull());
    cam->SetOrtho(false);
    cam->SetFixedParameter(castparam::kCameraWidth, 50);
    cam->SetUndoCastDictWithDict(undo);
    EXPECT_TRUE(cam->GetOrtho());
    EXPECT_EQ(cam->GetFixedParameter(castparam::kCameraWidth), 300.0f);
    undo[QStringLiteral("className")] = QStringLiteral("GVGLCube");
    undo[QStringLiteral("ortho")] = false;
    cam->SetUndoCastDictWithDict(undo);
    EXPECT_TRUE(cam->GetOrtho());

    // The eye follows the quad; the link is written as an index path and
    // comes back from a dictionary.
    cam->LinkEyeToSprite(spriteAt(1));
    EXPECT_EQ(cam->GetEyeLinkedSpriteName(), QStringLiteral("Q"));
    const Dict linked = cam->GetCastDict();
    EXPECT_EQ(platform::dictGet(linked, QStringLiteral("eyeSpriteHierarchicalIndex")).toArray(), (Array{Value(1)}));
    cam->SetUndoCastDictWithDict(Dict{{QStringLiteral("className"), QStringLiteral("GVGLCamera")},
                                      {QStringLiteral("eyeSpriteHierarchicalIndex"), Value()}});
    EXPECT_EQ(cam->mEyeSprite(), nullptr);
    ASSERT_NE(spriteAt(1), nullptr);
    EXPECT_EQ(spriteAt(1)->mOwners() ? spriteAt(1)->mOwners()->size() : 0u, 0u);
}

TEST_F(CameraObjectTest, MovesOrbitDollyAndWriteTheEyeAsKeyframes)
{
    ASSERT_TRUE(open({cameraItem(QStringLiteral("Cam"), 928, Dict{})}));
    GVGLCamera* cam = cameraAt(0);
    GVSprite* sprite = spriteAt(0);
    ASSERT_TRUE(cam && sprite);
    mDoc->mAnimationObj()->setMPlayBackTime(10);
    ASSERT_TRUE(cam->CameraUpdateValues());
    EXPECT_FLOAT_EQ(cam->CameraGetDistance(), 928.0f);
    // Perspective dolly of +928 at 928: the distance doubles, the eye is
    // written to the sprite.
    cam->CameraAddDistance(928, false);
    EXPECT_NEAR(cam->CameraGetDistance(), 1856.0f, 0.01f);
    EXPECT_NEAR(sprite->GetTimeParameter(19), 1856.0f, 0.05f);
    // Orbit the eye up past the pole: the turn-over angle gains pi.
    ASSERT_TRUE(cam->CameraUpdateValues());
    const float before = cam->cameraRecord().wh;
    cam->CameraRotateEyeX(0, 100);
    EXPECT_NEAR(cam->cameraRecord().wh, before + 3.14159265f, 1e-4f);
    cam->CameraRotateEyeX(0, -100);
    EXPECT_NEAR(cam->cameraRecord().wh, before, 1e-4f);
    // Orthographic dolly of 1000: the zoom stops at the smallest zoom the
    // view cameras keep (never 0, which no dolly could leave), nothing is
    // written, and a dolly the other way zooms back out.
    cam->SetOrtho(true);
    const float z = sprite->GetTimeParameter(19);
    cam->CameraAddDistance(1000, false);
    EXPECT_EQ(cam->CameraGetDistance(), gvcamera::kMinZoom);
    EXPECT_EQ(sprite->GetTimeParameter(19), z);
    cam->CameraAddDistance(1000, false);
    EXPECT_EQ(cam->CameraGetDistance(), gvcamera::kMinZoom);
    cam->CameraAddDistance(-1000, false);
    EXPECT_FLOAT_EQ(cam->CameraGetDistance(), 2 * gvcamera::kMinZoom);
    EXPECT_EQ(sprite->GetTimeParameter(19), z);
    cam->SetOrtho(false);
    // Outside the sprite's range the record is left alone.
    mDoc->mAnimationObj()->setMPlayBackTime(5000);
    EXPECT_FALSE(cam->CameraUpdateValues());
    EXPECT_EQ(cam->GetFixedParameter(castparam::kCameraDistance), 0.0f);
}

TEST_F(CameraObjectTest, EyeAndTargetTiedInALoopLoadAndDraw)
{
    // Two cameras whose eyes follow each other: the load keeps A's link
    // and refuses both of B's, which would close a loop.
    Dict a{{QStringLiteral("eyeSpriteHierarchicalIndex"), Array{Value(1)}}};
    Dict b{{QStringLiteral("eyeSpriteHierarchicalIndex"), Array{Value(0)}},
           {QStringLiteral("targetSpriteHierarchicalIndex"), Array{Value(0)}}};
    ASSERT_TRUE(open({cameraItem(QStringLiteral("A"), 500, a), cameraItem(QStringLiteral("B"), 700, b)}));
    GVGLCamera* ca = cameraAt(0);
    GVGLCamera* cb = cameraAt(1);
    ASSERT_TRUE(ca && cb);
    ca->LinkMeToSprites();
    cb->LinkMeToSprites();
    EXPECT_EQ(ca->mEyeSprite(), spriteAt(1));
    EXPECT_EQ(cb->mEyeSprite(), nullptr);
    EXPECT_EQ(cb->mTargetSprite(), nullptr);
    // A's eye is its own values plus B's point, where B was drawn.
    view->CameraSetView(kViewSprites);
    for (int frame : {10, 20}) {
        mDoc->mAnimationObj()->setMPlayBackTime(frame);
        view->drawRect(QRect());
    }
    expectNearPoint(cb->GetAbsolutePoint(), Point3{0, 0, 700}, "B drawn");
    expectNearPoint(ca->mEye(), Point3{0, 0, 1200}, "A's eye");

    // Tied by hand into a loop, each linked end is still its own values
    // plus the point of the camera it follows, placed at the frame; A,
    // reached again from B while it is being placed, answers the point it
    // was last placed at: no camera is placed twice within one placing.
    cb->LinkEyeToSprite(spriteAt(0));
    cb->LinkTargetToSprite(spriteAt(0));
    for (int frame : {30, 40, 50}) {
        SCOPED_TRACE(frame);
        const Point3 aBefore = ca->GetAbsolutePoint();
        mDoc->mAnimationObj()->setMPlayBackTime(frame);
        view->drawRect(QRect());
        expectNearPoint(ca->mEye(), plus({0, 0, 500}, cb->mEye()), "A's eye");
        expectNearPoint(ca->mTarget(), Point3{0, 0, 0}, "A's target");
        expectNearPoint(cb->mEye(), plus({0, 0, 700}, aBefore), "B's eye");
        expectNearPoint(cb->mTarget(), aBefore, "B's target");
        expectNearPoint(ca->GetAbsolutePoint(), ca->mEye(), "A drawn");
        expectNearPoint(cb->GetAbsolutePoint(), cb->mEye(), "B drawn");
    }
}

TEST_F(CameraObjectTest, TwoCamerasDrawIntoTheirBorderedViewports)
{
    const QSizeF stage = mDoc->mDocStageSize();
    const int half = static_cast<int>(stage.width() / 2);
    // Left camera with a 6-pixel white frame inside its viewport; right
    // camera with a 10-pixel green frame outside it. Both clear the depth
    // buffer, so their sprites cover what was drawn before them.
    Dict left{{QStringLiteral("originX"), 0},
              {QStringLiteral("originY"), 0},
              {QStringLiteral("width"), half},
              {QStringLiteral("height"), static_cast<int>(stage.height())},
              {QStringLiteral("border"), -6.0},
              {QStringLiteral("clearDepthBuffer"), true}};
    Dict right{{QStringLiteral("originX"), half + static_cast<int>(stage.width() / 8)},
               {QStringLiteral("originY"), static_cast<int>(stage.height() / 4)},
               {QStringLiteral("width"), static_cast<int>(stage.width() / 4)},
               {QStringLiteral("height"), static_cast<int>(stage.height() / 2)},
               {QStringLiteral("border"), 10.0},
               {QStringLiteral("clearDepthBuffer"), true},
               {QStringLiteral("borderColorStr"), QStringLiteral("{{0, 1}, {0, 1}}")}};
    ASSERT_TRUE(open({quadItem(QStringLiteral("Before"), 0, 0, 2000, Qt::red),
                      cameraItem(QStringLiteral("L"), 928, left), quadItem(QStringLiteral("A"), 0, 0, 2000, Qt::blue),
                      cameraItem(QStringLiteral("R"), 928, right),
                      quadItem(QStringLiteral("B"), 0, 0, 2000, QColor(255, 255, 0))}));
    STAGE_REQUIRE_GL(view);
    view->CameraSetView(kViewSprites);
    view->drawRect(QRect());
    const QImage img = frame();
    ASSERT_FALSE(img.isNull());
    const int W = view->mViewportWidth(), H = view->mViewportHeight();
    const int vx = view->mViewportOriginX(), vy = view->mViewportOriginY();
    // The big quads fill whatever viewport they are drawn through.
    // Left camera: blue over the left half, inside its 6-pixel white frame.
    const QRect blue = boxOf(img, qRgb(0, 0, 255));
    EXPECT_EQ(blue, QRect(vx + 6, vy + 6, W / 2 - 12, H - 12));
    EXPECT_EQ(rgbAt(img, vx + 2, vy + H / 2), 0xFFFFFFu);
    EXPECT_EQ(rgbAt(img, vx + W / 2 - 3, vy + H / 2), 0xFFFFFFu);
    // Right camera: yellow in its viewport, framed 10 pixels outside it in
    // green.
    const QRect yellow = boxOf(img, qRgb(255, 255, 0));
    const int rx = vx + W / 2 + W / 8, ry = vy + H / 4;
    EXPECT_EQ(yellow, QRect(rx, ry, W / 4, H / 2));
    EXPECT_EQ(rgbAt(img, rx - 5, ry + H / 4), 0x00FF00u);
    EXPECT_EQ(rgbAt(img, rx + W / 4 + 5, ry + H / 4), 0x00FF00u);
    EXPECT_EQ(rgbAt(img, rx + W / 8, ry - 5), 0x00FF00u);
    // The red quad before the first camera is covered where the cameras
    // drew, and shows elsewhere through the view's own camera.
    EXPECT_EQ(rgbAt(img, vx + W - 3, vy + 3), 0xFF0000u);

    // Any other preset view: cameras change nothing, the last quad covers.
    view->CameraSetView(kViewFront);
    view->drawRect(QRect());
    const QImage front = frame();
    EXPECT_EQ(rgbAt(front, vx + W / 2, vy + H / 2), 0xFFFF00u);
    EXPECT_TRUE(boxOf(front, qRgb(0, 0, 255)).isEmpty());
}

TEST_F(CameraObjectTest, ZeroFadeSwitchesTheCameraOff)
{
    Dict cam = cameraItem(QStringLiteral("L"), 928,
                          Dict{{QStringLiteral("width"), 10}, {QStringLiteral("height"), 10}});
    Dict sprite = cam[QStringLiteral("spriteDict")].toDict();
    Dict time = sprite[QStringLiteral("gTimeDict")].toDict();
    time[QStringLiteral("kTimeCamFade")] = 0.0;
    sprite[QStringLiteral("gTimeDict")] = time;
    cam[QStringLiteral("spriteDict")] = sprite;
    ASSERT_TRUE(open({cam, quadItem(QStringLiteral("A"), 0, 0, 2000, Qt::blue)}));
    STAGE_REQUIRE_GL(view);
    view->CameraSetView(kViewSprites);
    view->drawRect(QRect());
    const QImage img = frame();
    // The quad is drawn through the view's own camera, over all of it.
    EXPECT_EQ(boxOf(img, qRgb(0, 0, 255)),
              QRect(view->mViewportOriginX(), view->mViewportOriginY(), view->mViewportWidth(),
                    view->mViewportHeight()));
}

} // namespace
