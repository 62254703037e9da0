// The view cameras' presets, moves and projection numbers (no GL needed).
#include "Classes/Stage/GVCamera.h"
#include "Classes/Stage/GVGLView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kTol = 0.01f;

GVCamera preset(int index)
{
    GVCamera c;
    gvcamera::InitPreset(c, index, 640, 480);
    return c;
}

TEST(GVCamera, PresetTable)
{
    struct Row {
        int index;
        float eye[3];
        float up[3];
        bool ortho;
        float zoom;
        int sp;
    } rows[] = {
        {0, {0, 0, 928}, {0, 1, 0}, true, 1, 0},        {1, {0, 0, -928}, {0, 1, 0}, true, 1, 0},
        {2, {-928, 0, 0}, {0, 1, 0}, true, 1, 0},       {3, {928, 0, 0}, {0, 1, 0}, true, 1, 0},
        {4, {0, 928, 0}, {0, 0, -1}, true, 1, 0},       {5, {0, -928, 0}, {0, 0, -1}, true, 1, 0},
        {6, {464, 656.2f, 464}, {0, 1, 0}, false, 1, 0}, {7, {0, 0, 928}, {0, 1, 0}, false, 1, 0},
        {8, {0, 0, 928}, {0, 1, 0}, false, 1, 1},
    };
    for (const Row& r : rows) {
        const GVCamera c = preset(r.index);
        SCOPED_TRACE(r.index);
        EXPECT_NEAR(c.ex, r.eye[0], 0.1f);
        EXPECT_NEAR(c.ey, r.eye[1], 0.1f);
        EXPECT_NEAR(c.ez, r.eye[2], 0.1f);
        EXPECT_EQ(c.tx, 0.0f);
        EXPECT_EQ(c.ty, 0.0f);
        EXPECT_EQ(c.tz, 0.0f);
        EXPECT_EQ(c.ux, r.up[0]);
        EXPECT_EQ(c.uy, r.up[1]);
        EXPECT_EQ(c.uz, r.up[2]);
        EXPECT_EQ(c.ho != 0, r.ortho);
        EXPECT_EQ(c.zo, r.zoom);
        EXPECT_EQ(c.di, 928.0f);
        EXPECT_EQ(c.fo, 45.0f);
        EXPECT_EQ(c.sp, r.sp);
        EXPECT_EQ(c.de, 1);
    }
    // Only the default view takes the view's size as its viewport.
    const GVCamera d = preset(7);
    EXPECT_EQ(d.wi, 640);
    EXPECT_EQ(d.he, 480);
}

TEST(GVCamera, OrbitFromTheFrontView)
{
    GVCamera c = preset(0);
    gvcamera::RotateEye(c, 90, 0);
    EXPECT_NEAR(c.th, M_PI, 1e-5);
    EXPECT_NEAR(c.ex, -928.0f, kTol); // where the left view is
    EXPECT_NEAR(c.ez, 0.0f, kTol);

    GVCamera above = preset(0);
    gvcamera::RotateEye(above, 0, 90);
    EXPECT_NEAR(above.ey, 928.0f, kTol);
    EXPECT_NEAR(above.ez, 0.0f, kTol);
    EXPECT_EQ(above.uy, 1.0f); // the orbit leaves the up vector alone

    // Past the pole the elevation wraps to the negative side.
    GVCamera pole = preset(0);
    gvcamera::RotateEye(pole, 0, 200);
    EXPECT_LT(pole.ph, 0.0f);
    EXPECT_NEAR(pole.ph, (200.0f - 360.0f) * gvcamera::kDegreesToRadians, 1e-4);
}

TEST(GVCamera, LookAroundKeepsTheEyeAndTurnsOverPastTheVertical)
{
    GVCamera c = preset(7);
    const float eye[3] = {c.ex, c.ey, c.ez};
    gvcamera::RotateTarget(c, 30, 10);
    EXPECT_EQ(c.ex, eye[0]);
    EXPECT_EQ(c.ey, eye[1]);
    EXPECT_EQ(c.ez, eye[2]);
    const double dx = c.ex - c.tx, dy = c.ey - c.ty, dz = c.ez - c.tz;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 928.0, 0.05);
    EXPECT_EQ(c.wh, 0.0f);
    gvcamera::RotateTarget(c, 0, -100); // elevation beyond the vertical
    EXPECT_NEAR(c.wh, M_PI, 1e-5);
}

TEST(GVCamera, RollIsAbsolute)
{
    GVCamera c = preset(7);
    gvcamera::RotateEyeZ(c, 90);
    gvcamera::RotateEyeZ(c, 90);
    EXPECT_NEAR(c.ux, 1.0f, 1e-6);
    EXPECT_NEAR(c.uy, 0.0f, 1e-6);
}

TEST(GVCamera, PanInWorldUnits)
{
    // Orthographic front view at zoom 1: one unit per pixel.
    GVCamera front = preset(0);
    gvcamera::Translate(front, 10, 0, 0, 0, 768.8);
    EXPECT_NEAR(front.tx, 10.0f, kTol);
    EXPECT_NEAR(front.ex, 10.0f, kTol);
    // Perspective at 928 with 45 degrees: a pan of the view's height moves
    // the target by the visible height.
    GVCamera persp = preset(7);
    const double visible = 2.0 * 928.0 * std::tan(22.5 * M_PI / 180.0);
    gvcamera::Translate(persp, 0, static_cast<float>(visible), 0, 7, visible);
    EXPECT_NEAR(std::fabs(persp.ty), visible, 0.5);
    // Top view: screen x is world x, screen y is world -z.
    GVCamera top = preset(4);
    gvcamera::Translate(top, 5, 7, 0, 4, 500);
    EXPECT_NEAR(top.tx, 5.0f, kTol);
    EXPECT_NEAR(top.tz, -7.0f, kTol);
    // An empty view does not divide by zero.
    GVCamera empty = preset(7);
    gvcamera::Translate(empty, 3, 3, 0, 7, 0);
    EXPECT_TRUE(std::isfinite(empty.tx) && std::isfinite(empty.ty) && std::isfinite(empty.tz));
}

TEST(GVCamera, DistanceAndZoomStayPositive)
{
    GVCamera ortho = preset(0);
    gvcamera::AddDistance(ortho, 500, false);
    EXPECT_FLOAT_EQ(ortho.zo, 0.5f);
    // A step past 1000 would give 0 or less: the zoom keeps a floor so the
    // view can be zoomed back.
    gvcamera::AddDistance(ortho, 1500, false);
    EXPECT_FLOAT_EQ(ortho.zo, gvcamera::kMinZoom);
    gvcamera::AddDistance(ortho, -1000, false);
    EXPECT_GT(ortho.zo, gvcamera::kMinZoom);

    GVCamera persp = preset(7);
    gvcamera::AddDistance(persp, 928, false);
    EXPECT_FLOAT_EQ(persp.di, 1856.0f);
    EXPECT_NEAR(persp.ez, 1856.0f, kTol);
    gvcamera::AddDistance(persp, -5000, false);
    EXPECT_FLOAT_EQ(persp.di, gvcamera::kMinDistance);

    GVCamera dolly = preset(7);
    gvcamera::AddDistance(dolly, -100, true);
    EXPECT_FLOAT_EQ(dolly.di, 928.0f);
    EXPECT_NEAR(dolly.tz, -100.0f, kTol);
    EXPECT_NEAR(dolly.ez, 828.0f, kTol);
}

TEST(GVCamera, ProjectionBoxesAndTruncation)
{
    GVCamera c = preset(0);
    double box[4];
    gvcamera::OrthoBox(c, 640, 480, box);
    EXPECT_EQ(box[0], -320.0);
    EXPECT_EQ(box[3], 240.0);
    c.zo = 0.0f; // a zoom of 0 from a file still gives a finite box
    gvcamera::OrthoBox(c, 640, 480, box);
    EXPECT_TRUE(std::isfinite(box[0]) && std::isfinite(box[3]));

    EXPECT_EQ(gvcamera::WholePart(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(gvcamera::WholePart(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(gvcamera::WholePart(-1e300), std::numeric_limits<int>::min());
    EXPECT_EQ(gvcamera::WholePart(-2.7), -2);
    EXPECT_EQ(gvcamera::RatioAtLeastOne(640, 0), 640.0);
}

// The view's own camera operations, on a view that is never shown.
TEST(GVGLViewCameras, CurrentCameraOperations)
{
    GVGLView v(nullptr, nullptr);
    EXPECT_EQ(v.mCurrCamIdx(), 8);
    v.CameraSetView(3);
    EXPECT_EQ(v.mCurrCamIdx(), 3);
    for (int bad : {-1, 9, 100}) {
        v.CameraSetView(bad);
        EXPECT_EQ(v.mCurrCamIdx(), 3) << bad;
    }
    // Only the work view toggles its projection.
    v.CameraToggleOrthogonal();
    EXPECT_TRUE(v.CameraGetHorto());
    v.CameraSetView(6);
    v.CameraToggleOrthogonal();
    EXPECT_TRUE(v.CameraGetHorto());
    v.CameraToggleOrthogonal();
    EXPECT_FALSE(v.CameraGetHorto());

    // Reset in view 8 resets view 7 and keeps 8 current and untouched.
    v.CameraSetView(7);
    v.CameraRotateEyeX(30, 0);
    v.CameraSetView(8);
    v.CameraRotateEyeX(10, 0);
    const GVCamera eight = v.camera(8);
    v.ResetCurrentCamera();
    EXPECT_EQ(v.mCurrCamIdx(), 8);
    EXPECT_NEAR(v.camera(7).ex, 0.0f, kTol);
    EXPECT_EQ(v.camera(8).th, eight.th);

    // Eye and target through the camera sprite's codes; others are 0.
    v.CameraSetView(7);
    EXPECT_NEAR(v.GetTimeParameter(19), 928.0f, kTol);
    EXPECT_EQ(v.GetTimeParameter(20), 0.0f);
    EXPECT_EQ(v.GetTimeParameter(23), 0.0f);
    EXPECT_EQ(GVGLView::CameraDragActionWithCharPressed('1'), 1);
    EXPECT_EQ(GVGLView::CameraDragActionWithCharPressed('3'), 3);
    EXPECT_EQ(GVGLView::CameraDragActionWithCharPressed('4'), 0);
}

} // namespace
