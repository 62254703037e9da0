// The curve editor's direct edits of keys and handles on a keyframe curve.
#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANSpriteAnimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using platform::BezierPath;

namespace {

// move (0,0), curve (3,0) (7,5) (10,5), curve (13,5) (17,0) (20,0): key 1 at
// (10, 5) with an incoming handle (7, 5) and an outgoing one (13, 5).
BezierPath threeKeyCurve()
{
    BezierPath p = ANBezierPath::DefaultBezierPath();
    p.moveToPoint(QPointF(0, 0));
    p.curveToPoint(QPointF(10, 5), QPointF(3, 0), QPointF(7, 5));
    p.curveToPoint(QPointF(20, 0), QPointF(13, 5), QPointF(17, 0));
    return p;
}

class CurveEditingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        table.SetSpriteTiming(0.0f, 100.0f);
        curve = std::make_unique<ANBezierPath>(0, nullptr, threeKeyCurve(), &table);
    }
    QPointF pt(int elem, int i) const { return curve->mBP().element(elem).points[static_cast<size_t>(i)]; }

    ANSpriteAnimation table{nullptr};
    std::unique_ptr<ANBezierPath> curve;
};

void expectNear(QPointF got, QPointF want, double eps = 1e-4)
{
    EXPECT_NEAR(got.x(), want.x(), eps) << "x";
    EXPECT_NEAR(got.y(), want.y(), eps) << "y";
}

TEST_F(CurveEditingTest, SpotsAndHandlesByKey)
{
    EXPECT_EQ(curve->GetSpotPoint(0), QPointF(0, 0));
    EXPECT_EQ(curve->GetSpotPoint(1), QPointF(10, 5));
    EXPECT_EQ(curve->GetSpotPoint(2), QPointF(20, 0));
    const QPointF none(ANBezierPath::kNoSpotCoordinate, ANBezierPath::kNoSpotCoordinate);
    EXPECT_EQ(curve->GetSpotPoint(-1), none);
    EXPECT_EQ(curve->GetSpotPoint(3), none);
    // The first key has no incoming handle, the last no outgoing one.
    EXPECT_FALSE(curve->HandlePoint(0, 1).has_value());
    EXPECT_EQ(curve->HandlePoint(0, 2), QPointF(3, 0));
    EXPECT_EQ(curve->HandlePoint(1, 1), QPointF(7, 5));
    EXPECT_EQ(curve->HandlePoint(1, 2), QPointF(13, 5));
    EXPECT_FALSE(curve->HandlePoint(2, 2).has_value());
}

TEST_F(CurveEditingTest, OutgoingHandleDragTurnsTheIncomingOne)
{
    struct Case {
        ANBezierPath::OppositeHandle mode;
        QPointF incoming;
    };
    const Case cases[] = {
        {ANBezierPath::OppositeHandle::Mirror, QPointF(7.8787, 2.8787)}, // keeps its length 3
        {ANBezierPath::OppositeHandle::Independent, QPointF(7, 5)},      // Control: broken tangent
        {ANBezierPath::OppositeHandle::MirrorEqual, QPointF(7, 2)},      // Option: equal lengths
    };
    for (const Case& c : cases) {
        SetUp();
        curve->DragHandleTo(1, ANBezierPath::kOutgoingHandle, QPointF(13, 8), c.mode, 3.0);
        EXPECT_EQ(pt(2, 0), QPointF(13, 8));
        expectNear(pt(1, 1), c.incoming);
        EXPECT_EQ(curve->GetSpotPoint(1), QPointF(10, 5)) << "the key never moves";
        EXPECT_EQ(pt(2, 1), QPointF(17, 0));
    }
}

TEST_F(CurveEditingTest, KeyMoveWritesOnlyItsEndAndAdjacentHandles)
{
    const BezierPath before = curve->mBP();
    curve->DragKeyTo(1, QPointF(12, 9), 0.0, 0.0);
    const BezierPath& after = curve->mBP();
    // Element 1: cp1 kept, cp2 and end moved by (2, 4); element 2: cp1 moved, the rest kept.
    EXPECT_EQ(after.element(1).points[0], before.element(1).points[0]);
    EXPECT_EQ(after.element(1).points[1], QPointF(9, 9));
    EXPECT_EQ(after.element(1).points[2], QPointF(12, 9));
    EXPECT_EQ(after.element(2).points[0], QPointF(15, 9));
    EXPECT_EQ(after.element(2).points[1], before.element(2).points[1]);
    EXPECT_EQ(after.element(2).points[2], before.element(2).points[2]);
    EXPECT_EQ(after.element(0), before.element(0));
    // Re-baked: the table passes through the key.
    EXPECT_NEAR(curve->mAnimationCode()[12], 9.0f, 0.05);
}

TEST_F(CurveEditingTest, FactorModeKeepsHandlesProportionalToTheNeighbours)
{
    const auto [f1, f2] = curve->HandleFactors(1);
    EXPECT_DOUBLE_EQ(f1, 0.3); // (10 - 7) / (10 - 0)
    EXPECT_DOUBLE_EQ(f2, 0.3); // (10 - 13) / (10 - 20)
    curve->DragKeyTo(1, QPointF(14, 6), f1, f2);
    expectNear(pt(1, 1), QPointF(14 - 14 * 0.3, 6));        // 0.3 of the way back to key 0
    expectNear(pt(2, 0), QPointF(14 - (14 - 20) * 0.3, 6)); // 0.3 of the way on to key 2
    // The end keys have one factor each; a missing side answers 0.
    EXPECT_EQ(curve->HandleFactors(0).first, 0.0);
    EXPECT_EQ(curve->HandleFactors(2).second, 0.0);
}

TEST_F(CurveEditingTest, NonFiniteTargetsAreRefused)
{
    const BezierPath before = curve->mBP();
    curve->DragKeyTo(1, QPointF(NAN, 1), 0, 0);
    curve->DragKeyTo(7, QPointF(1, 1), 0, 0);
    curve->DragHandleTo(1, 2, QPointF(INFINITY, 0), ANBezierPath::OppositeHandle::Mirror, 3);
    curve->SetHandlePoint(0, 1, QPointF(1, 1)); // no such handle
    EXPECT_EQ(curve->mBP(), before);
}

TEST_F(CurveEditingTest, HandleModesCollapseAndBringOut)
{
    curve->ChangeKeyHandles(1, 0); // both collapse onto the key
    EXPECT_EQ(curve->HandlePoint(1, 1), QPointF(10, 5));
    EXPECT_EQ(curve->HandlePoint(1, 2), QPointF(10, 5));
    curve->ChangeKeyHandles(1, 3); // both come out 50 to the side
    EXPECT_EQ(curve->HandlePoint(1, 1), QPointF(-40, 5));
    EXPECT_EQ(curve->HandlePoint(1, 2), QPointF(60, 5));
    curve->ChangeKeyHandles(1, 2); // outgoing only: the shown one stays put
    EXPECT_EQ(curve->HandlePoint(1, 1), QPointF(10, 5));
    EXPECT_EQ(curve->HandlePoint(1, 2), QPointF(60, 5));
    const BezierPath before = curve->mBP();
    curve->ChangeKeyHandles(1, 4);
    curve->ChangeKeyHandles(1, -1);
    EXPECT_EQ(curve->mBP(), before);
}

TEST_F(CurveEditingTest, FlattenedSegmentsFollowEdits)
{
    const std::vector<size_t> ends = curve->FlattenedSegmentEnds();
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_EQ(ends[0], 1u);
    EXPECT_EQ(curve->FlattenedPoints().size(), ends[2]);
    EXPECT_EQ(curve->FlattenedPoints()[ends[1] - 1], QPointF(10, 5));
    curve->DragKeyTo(1, QPointF(10, 40), 0, 0);
    const std::vector<QPointF>& pts = curve->FlattenedPoints();
    EXPECT_EQ(pts[curve->FlattenedSegmentEnds()[1] - 1], QPointF(10, 40));
    // An edit in place through the path, as the handle commands make, is
    // seen by the next drawing too.
    const QPointF moved[3] = {curve->mBP().element(1).points[0], curve->mBP().element(1).points[1], QPointF(10, -20)};
    curve->mBP().setAssociatedPoints(moved, 1);
    EXPECT_EQ(curve->FlattenedPoints()[curve->FlattenedSegmentEnds()[1] - 1], QPointF(10, -20));
}

} // namespace
