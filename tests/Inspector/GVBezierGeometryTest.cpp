// The curve editor's arithmetic: zoom bounds, canvas height, hit-testing,
// drag targets and the angle guide.
#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Inspector/GVBezierGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace beziergeom;
using platform::BezierPath;

namespace {

// Checks the free functions behind the curve editor with plain numbers and no window. The zoom,
// drag and angle functions are called directly; the canvas height, the centring and the flattened
// hit test need curves, so those tests build an ANSpriteAnimation of their own and give it known
// keys or paths. No state passes from one test to the next. Bounds and picked values are compared
// exactly, while results that go through trigonometry are compared within a tolerance.
TEST(GVBezierGeometryTest, ZoomStaysFiniteAndInItsBounds)
{
    // 128 presses of "+" (or "-") stop at the bound instead of overflowing.
    double up = 1.0, down = 1.0;
    // Each result is fed back in, so without bounds the two values would reach 2^128 and 2^-128.
    for (int i = 0; i < 128; ++i) {
        up = keyZoom(up, 2.0);
        down = keyZoom(down, 0.5);
    }
    EXPECT_EQ(up, kMaxKeyZoom);
    EXPECT_EQ(down, kMinKeyZoom);
    EXPECT_EQ(keyZoom(1.0, 2.0), 2.0) << "within bounds the keys double freely";

    // NaN fails every ordered comparison, so a clamp has to catch it on purpose; it ends at the
    // same lower bound as 0.
    EXPECT_EQ(sliderZoom(0.0), 0.01);
    EXPECT_EQ(sliderZoom(std::nan("")), 0.01);
    EXPECT_EQ(sliderZoom(3.5), 3.5);

    // Moving 100 points changes the zoom by 1: down gives 1 - 1 = 0, raised to 0.05, and up gives
    // 2. A million points up would give 10001 and is held at 20.
    EXPECT_DOUBLE_EQ(dragZoom(1.0, 100.0), 0.05) << "dragging down 100 points subtracts 1, stops at 0.05";
    EXPECT_DOUBLE_EQ(dragZoom(1.0, -100.0), 2.0);
    EXPECT_DOUBLE_EQ(dragZoom(1.0, -1e6), 20.0);

    // The band's ratios are 100 / 50 = 2 and 100 / 10 = 10; the smaller is expected, so the whole
    // band still fits. The 1 by 1 band would ask for 100 and is held at 20.
    EXPECT_DOUBLE_EQ(areaZoom(1.0, QSizeF(50, 10), QSizeF(100, 100)), 2.0);
    EXPECT_DOUBLE_EQ(areaZoom(1.0, QSizeF(0, 0), QSizeF(100, 100)), 20.0) << "a band of no size";
    EXPECT_DOUBLE_EQ(areaZoom(1.0, QSizeF(1, 1), QSizeF(100, 100)), 20.0);
}

TEST(GVBezierGeometryTest, CanvasHeightCoversTheShownCurves)
{
    EXPECT_EQ(canvasHeight(nullptr, std::vector<bool>(76, true)), 7970.0);

    ANSpriteAnimation table(nullptr);
    table.SetSpriteTiming(0.0f, 200.0f);
    EXPECT_EQ(canvasHeight(&table, std::vector<bool>(76, true)), 7990.0);
    // Values of 100 either way need far less than the minimum height, so it stays at 7990.
    table.AddKeyFrameToAxis(0, 0, -100.0f, false);
    table.AddKeyFrameToAxis(0, 50, 100.0f, false);
    EXPECT_EQ(canvasHeight(&table, std::vector<bool>(76, true)), 7990.0);

    // A control point at 5000 on channel 3.
    BezierPath p = ANBezierPath::DefaultBezierPath();
    p.moveToPoint(QPointF(0, 0));
    p.curveToPoint(QPointF(40, 0), QPointF(10, 5000), QPointF(30, 0));
    table.AddDynamicParameter(3);
    table.mDynamicParameters(3)->setMBP(p);
    std::vector<bool> visible(76, true);
    // Both keys lie at 0, so the handle alone sets the height: 2 * 5000 + 20 = 10020.
    EXPECT_EQ(canvasHeight(&table, visible), 10020.0);
    visible[3] = false;
    EXPECT_EQ(canvasHeight(&table, visible), 7990.0) << "hidden curves do not count";

    // Non-finite points are skipped, not turned into an infinite canvas.
    visible[3] = true;
    p.curveToPoint(QPointF(60, 0), QPointF(45, std::numeric_limits<double>::infinity()), QPointF(50, NAN));
    // p still holds its first segment, so the finite 5000 must go on counting beside the bad
    // points.
    table.mDynamicParameters(3)->setMBP(p);
    EXPECT_EQ(canvasHeight(&table, visible), 10020.0);
}

TEST(GVBezierGeometryTest, TheEditorOpensCentredOnTheKeysOfTheShownCurves)
{
    std::vector<bool> visible(76, true);
    EXPECT_EQ(framingCentre(nullptr, visible), 0.0);
    ANSpriteAnimation table(nullptr);
    table.SetSpriteTiming(0.0f, 200.0f);
    EXPECT_EQ(framingCentre(&table, visible), 0.0) << "no curve: value 0";
    table.AddKeyFrameToAxis(0, 0, 150.0f, false);
    EXPECT_EQ(framingCentre(&table, visible), 150.0);
    // The middle of the extremes is wanted, not the average: (-50 + 150) / 2 = 50, while the mean
    // of the three keys is about 36.7.
    table.AddKeyFrameToAxis(4, 20, -50.0f, false);
    table.AddKeyFrameToAxis(4, 60, 10.0f, false);
    EXPECT_EQ(framingCentre(&table, visible), 50.0) << "the middle of -50..150";
    visible[0] = false;
    EXPECT_EQ(framingCentre(&table, visible), -20.0) << "hidden curves do not count";

    // Keys count, handles do not; a non-finite key is left out.
    BezierPath p = ANBezierPath::DefaultBezierPath();
    p.moveToPoint(QPointF(0, 100));
    p.curveToPoint(QPointF(40, -100), QPointF(10, 9000), QPointF(30, -9000));
    // A NaN that got into the result would fail the comparison with 0; the finite keys 100 and
    // -100 give 0.
    p.curveToPoint(QPointF(60, NAN), QPointF(45, 0), QPointF(50, 0));
    ANSpriteAnimation handles(nullptr);
    handles.SetSpriteTiming(0.0f, 200.0f);
    handles.AddDynamicParameter(3);
    handles.mDynamicParameters(3)->setMBP(p);
    EXPECT_EQ(framingCentre(&handles, std::vector<bool>(76, true)), 0.0);
}

TEST(GVBezierGeometryTest, HitTestWalksWholeFramesOfRightwardSegments)
{
    const QPointF a(0, 0), b(100, 100);
    EXPECT_TRUE(segmentContainsPoint(a, b, QPointF(50, 51)));
    EXPECT_TRUE(segmentContainsPoint(a, b, QPointF(50, 48)));
    EXPECT_FALSE(segmentContainsPoint(a, b, QPointF(50, 60)));
    // The point lies on the line's extension, past its last frame.
    EXPECT_FALSE(segmentContainsPoint(a, b, QPointF(103, 103))) << "x stops below x1";
    EXPECT_FALSE(segmentContainsPoint(b, a, QPointF(50, 50))) << "leftward segments never hit";
    EXPECT_FALSE(segmentContainsPoint(QPointF(5, 0), QPointF(5, 100), QPointF(5, 50))) << "vertical";
    EXPECT_FALSE(segmentContainsPoint(QPointF(0, NAN), b, QPointF(50, 50)));
    // A segment a billion frames long is tested in a few steps near p.
    EXPECT_TRUE(segmentContainsPoint(QPointF(0, 7), QPointF(1e9, 7), QPointF(5e8 + 0.5, 8)));

    // Through the bake's flattening, culled per segment.
    ANSpriteAnimation table(nullptr);
    table.SetSpriteTiming(0.0f, 400.0f);
    BezierPath p = ANBezierPath::DefaultBezierPath();
    p.moveToPoint(QPointF(0, 0));
    p.lineToPoint(QPointF(100, 100));
    // Halfway along this curve x is (100 + 450 + 750 + 300) / 8 = 200 and y is (100 + 900 + 900 +
    // 100) / 8 = 250. So (200, 250) hits, while (200, 150), inside the arch, misses.
    p.curveToPoint(QPointF(300, 100), QPointF(150, 300), QPointF(250, 300));
    ANBezierPath curve(0, nullptr, p, &table);
    EXPECT_TRUE(curveContainsPoint(curve.FlattenedPoints(), curve.FlattenedSegmentEnds(), QPointF(50, 51)));
    EXPECT_TRUE(curveContainsPoint(curve.FlattenedPoints(), curve.FlattenedSegmentEnds(), QPointF(200, 250)));
    EXPECT_FALSE(curveContainsPoint(curve.FlattenedPoints(), curve.FlattenedSegmentEnds(), QPointF(200, 150)));
    // With no segment ends there is nothing to cull by; the hit must be found all the same.
    EXPECT_TRUE(curveContainsPoint(curve.FlattenedPoints(), {}, QPointF(200, 250)));
}

TEST(GVBezierGeometryTest, KeyDragTargets)
{
    // The grid truncates towards zero: rounding would give 20 here, and floor would give -20
    // below.
    EXPECT_EQ(gridTen(19.0), 10.0);
    EXPECT_EQ(gridTen(-19.0), -10.0);
    const QPointF p0(100, 50), g(0, 0);
    // Plain, Shift locking the axis moved less, Command on the grid.
    EXPECT_EQ(keyDragTarget(p0, QPointF(107, 53), g, false, false), QPointF(107, 53));
    // The move is 7 in x and 3 in y, so y goes back to 50; the next one is 3 and 7, so x goes back
    // to 100.
    EXPECT_EQ(keyDragTarget(p0, QPointF(107, 53), g, true, false), QPointF(107, 50));
    EXPECT_EQ(keyDragTarget(p0, QPointF(103, 57), g, true, false), QPointF(100, 57));
    EXPECT_EQ(keyDragTarget(QPointF(0, 0), QPointF(19, -19), g, false, true), QPointF(10, -10));
    // The third argument is added to the pointer: (107 + 2, 53 - 1).
    EXPECT_EQ(keyDragTarget(p0, QPointF(107, 53), QPointF(2, -1), false, false), QPointF(109, 52));

    // One case per row: the target t on a channel, with 120 as the last allowed time. Channel 15
    // is held to 0..100 and channel 16 to at most 255, while channel 0 has its time held but keeps
    // a value of 1e5.
    struct Limit {
        int channel;
        QPointF t;
        QPointF want;
    };
    const Limit limits[] = {
        {15, QPointF(10, 140), QPointF(10, 100)}, {15, QPointF(10, -5), QPointF(10, 0)},
        {16, QPointF(10, 300), QPointF(10, 255)}, {0, QPointF(10, 1e5), QPointF(10, 1e5)},
        {0, QPointF(-4, 1), QPointF(0, 1)},       {0, QPointF(130, 1), QPointF(120, 1)},
    };
    for (const Limit& l : limits)
        EXPECT_EQ(limitKeyTarget(l.t, l.channel, 120.0), l.want) << l.channel;

    const QPointF h0(13, 5);
    // The pointer moves 7 by 1, so y is kept; in the next line it moves 1 by 4, so x is kept.
    EXPECT_EQ(handleDragTarget(h0, QPointF(13, 5), QPointF(20, 6), QPointF(0, 0), true), QPointF(20, 5));
    EXPECT_EQ(handleDragTarget(h0, QPointF(13, 5), QPointF(14, 9), QPointF(0, 0), true), QPointF(13, 9));
}

TEST(GVBezierGeometryTest, AngleGuideSnapsToFifteenDegrees)
{
    const QPointF k(10, 5);
    // 45.7 degrees truncates to 45: shown, snapped onto the 45-degree ray.
    const double r = 10.0, a = 45.7 * M_PI / 180.0;
    const AngleGuide g = angleGuide(k + QPointF(std::cos(a) * r, std::sin(a) * r), k, 1.0, 200.0, false);
    ASSERT_TRUE(g.shown);
    EXPECT_EQ(g.degrees, 45);
    EXPECT_EQ(g.text, QStringLiteral("45\u00BA"));
    // Snapping changes the angle and keeps the distance of 10 from the key.
    EXPECT_NEAR(g.snapped.x(), 10 + r * std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(g.snapped.y(), 5 + r * std::sqrt(0.5), 1e-9);
    // The guide spans the width: on a slope of 1 through (10, 5), x = 0 gives -5 and x = 200 gives
    // 195.
    EXPECT_NEAR(g.from.y(), 5 - 10, 1e-9);
    EXPECT_NEAR(g.to.y(), 190 + 5, 1e-9);
    // Label 20 / zoom off the ray, perpendicular to it.
    EXPECT_NEAR(g.label.x(), g.snapped.x() - 10 * std::sqrt(0.5) * 2, 1e-9);

    // atan(3 / 10) is about 16.7 degrees, cut to 16, which is no multiple of 15.
    EXPECT_FALSE(angleGuide(k + QPointF(10, 3), k, 1.0, 200.0, false).shown);
    const AngleGuide back = angleGuide(k + QPointF(-10, 0), k, 2.0, 200.0, true);
    ASSERT_TRUE(back.shown);
    EXPECT_EQ(back.text, QStringLiteral("180\u00BA"));
    EXPECT_NEAR(back.label.y(), 5 + (-10.0 / 2.0) * -1.0, 1e-9) << "outside -150..90 the label goes -10 / zoom";
}

} // namespace
