/*
 * Checks Bézier paths: building and editing elements, flattening curves into lines, reversing,
 * arcs and ovals, bounds, and the generation number that caches depend on. Small geometry helpers
 * written here measure distances to curves and polylines, so the results are judged by geometry
 * that does not use the path class's own calculations. For flattening there is also a plain
 * recursive reference, and the path must give the same points and the same count for ordinary,
 * borderline and extreme curves. The default flatness is process-wide, so the test that changes it
 * puts it back before ending.
 */
#include "Platform/BezierPath.h"

#include <gtest/gtest.h>

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <utility>
#include <vector>

using platform::BezierPath;

namespace {

// Evaluates the cubic directly from its four weights, without subdivision, as a check independent
// of the flattening. At t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8. At 0 and 1 only an end
// point is left.
QPointF cubicAt(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double t)
{
    const double u = 1.0 - t;
    return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}

// Projects p onto the chord and clamps to its ends, so a point beyond an end is measured to that
// end and not to the endless line.
double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double len2 = QPointF::dotProduct(d, d);
    // A chord whose ends coincide has length 0. Taking t = 0 avoids dividing by zero and gives the
    // distance to the point a.
    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / len2, 0.0, 1.0) : 0.0;
    const QPointF q = a + d * t;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

// The points of a flattened single-curve path as a polyline.
std::vector<QPointF> polyline(const BezierPath& flat)
{
    std::vector<QPointF> pts;
    for (const BezierPath::Element& e : flat.elements()) {
        // A curve left in a flattened path is reported here, but the walk goes on, so the caller
        // still gets the other points.
        EXPECT_NE(e.type, BezierPath::CurveTo);
        // A close element carries no point and is skipped, so the closing edge is not part of the
        // polyline.
        if (e.type == BezierPath::MoveTo || e.type == BezierPath::LineTo)
            pts.push_back(e.points[0]);
    }
    return pts;
}

// With fewer than two points there is no segment and the result stays infinite, which fails any
// comparison with a tolerance.
double distanceToPolyline(QPointF p, const std::vector<QPointF>& pts)
{
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 1; i < pts.size(); ++i)
        best = std::min(best, distanceToSegment(p, pts[i - 1], pts[i]));
    return best;
}

// One cubic with its ends in p0 and p3 and its control points in p1 and p2. The label is used in
// failure messages.
struct Curve {
    const char* what;
    QPointF p0, p1, p2, p3;
};

// Nearest distance from p to the curve: a coarse scan, then a local
// refinement around the best sample.
double distanceToCurve(QPointF p, const Curve& c)
{
    // The bracket used below can reach one step past either end, so t is clamped here and not at
    // each call.
    auto dist = [&](double t) {
        const QPointF q = cubicAt(c.p0, c.p1, c.p2, c.p3, std::clamp(t, 0.0, 1.0));
        return std::hypot(p.x() - q.x(), p.y() - q.y());
    };
    // The distance can have several minima along a looping curve. The scan chooses the right one,
    // and the narrowing below would otherwise settle in whichever valley it started in.
    const int n = 2000;
    int best = 0;
    for (int i = 1; i <= n; ++i) {
        if (dist(double(i) / n) < dist(double(best) / n))
            best = i;
    }
    // The true minimum is taken to lie within one step on either side of the best sample, for
    // example between 0.4995 and 0.5005 when sample 1000 wins.
    double lo = double(best - 1) / n, hi = double(best + 1) / n;
    // Ternary search: two inner points are compared, and the outer third next to the farther one
    // is dropped. Each round keeps two thirds of the bracket, so after 100 rounds it is narrower
    // than a double can resolve.
    for (int k = 0; k < 100; ++k) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        (dist(m1) < dist(m2) ? hi : lo) = (dist(m1) < dist(m2) ? m2 : m1);
    }
    return dist((lo + hi) / 2);
}

// Shapes that mislead simple flatness tests. The midpoint of the s-curve, (150, 0), lies on its
// chord although the curve is far from straight. In the closed loop both ends coincide, so the
// chord has no direction. With control points behind the ends everything lies on one line, yet the
// curve runs past its ends, so distance to the line alone would be 0.
const Curve kCurves[] = {
    {"s-curve", {0, 0}, {100, 200}, {200, -200}, {300, 0}},
    {"loop", {0, 0}, {300, 300}, {-200, 300}, {100, 0}},
    {"cusp", {0, 0}, {100, 100}, {0, 100}, {100, 0}},
    {"control points behind the ends", {0, 0}, {-50, 0}, {150, 0}, {100, 0}},
    {"closed loop", {10, 10}, {200, 50}, {-180, 50}, {10, 10}},
    {"small", {0, 0}, {0.3, 0.5}, {0.6, -0.5}, {1, 0}},
};

} // namespace

// Measures the error both ways, curve to polyline and corners to curve, for each shape at three
// tolerances.
TEST(BezierPath, FlatteningStaysWithinToleranceAndHitsEndpointsExactly)
{
    for (const Curve& c : kCurves) {
        for (double tolerance : {0.6, 0.1, 0.01}) {
            SCOPED_TRACE(std::string(c.what) + " tolerance " + std::to_string(tolerance));
            BezierPath path;
            path.moveToPoint(c.p0);
            // The end point is the first argument and the control points follow, unlike the order
            // in the Curve struct.
            path.curveToPoint(c.p3, c.p1, c.p2);
            const BezierPath flat = path.bezierPathByFlatteningPath(tolerance);
            const std::vector<QPointF> pts = polyline(flat);
            ASSERT_GE(pts.size(), 2u);
            // Exact equality is intended for both ends: a rounded end would open a gap to the next
            // element of a longer path.
            EXPECT_EQ(pts.front(), c.p0);
            EXPECT_EQ(pts.back(), c.p3);

            double worst = 0;
            for (int i = 0; i <= 2000; ++i)
                worst = std::max(worst, distanceToPolyline(cubicAt(c.p0, c.p1, c.p2, c.p3, i / 2000.0), pts));
            // The small factor leaves room for rounding in the measurement itself, not for a
            // looser flattening.
            EXPECT_LE(worst, tolerance * 1.0001);
            // And the other way round: the polyline's corners lie on the
            // curve, so no segment wanders off.
            for (const QPointF& p : pts)
                EXPECT_LE(distanceToCurve(p, c), tolerance);
        }
    }
}

// Without an argument, the path's own flatness decides. Everything that is not a curve has to pass
// through as it was, along with the line width and flatness.
TEST(BezierPath, FlatteningUsesThePathFlatnessAndKeepsStraightElements)
{
    BezierPath path;
    path.setLineWidth(3);
    path.setFlatness(0.05);
    path.moveToPoint({0, 0});
    path.lineToPoint({10, 0});
    path.curveToPoint({10, 100}, {60, 0}, {60, 100});
    path.closePath();
    path.moveToPoint({-5, -5});
    path.lineToPoint({-6, -6});

    const BezierPath flat = path.bezierPathByFlatteningPath();
    EXPECT_EQ(flat.lineWidth(), 3);
    EXPECT_EQ(flat.flatness(), 0.05);
    const auto& els = flat.elements();
    // The source has six elements, so more than six means that the curve became at least two
    // lines.
    ASSERT_GT(els.size(), 6u);
    EXPECT_EQ(els[0], path.element(0));
    EXPECT_EQ(els[1], path.element(1));
    // The tail after the curve passes through unchanged.
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(els[els.size() - k], path.element(path.elementCount() - k));
    // A coarser tolerance must give fewer elements than the 0.05 set on the path. That also proves
    // the argument takes precedence over the stored value.
    EXPECT_LT(path.bezierPathByFlatteningPath(1.0).elementCount(), flat.elementCount());

    // The same input always gives the same output.
    EXPECT_EQ(path.bezierPathByFlatteningPath(), flat);
    EXPECT_EQ(path.bezierPathByFlatteningPath(0.001), path.bezierPathByFlatteningPath(0.001));
}

// For these inputs the flatness condition may never be met, so only the depth cap keeps the work
// finite. The end point must still be right.
TEST(BezierPath, SubdivisionDepthIsCappedForDegenerateCurves)
{
    // Each level doubles the pieces, so the cap allows at most 2 to the power of the depth lines
    // for one curve. The extra 1 in the check below is for the leading move.
    const int maxSegments = 1 << BezierPath::kMaxSubdivisionDepth;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        QPointF cp1, cp2, end;
        double tolerance;
    } cases[] = {
        {"huge", {1e15, -1e15}, {-1e15, 1e15}, {1, 0}, 1e-9},
        {"zero tolerance", {0, 1}, {1, 1}, {1, 0}, 0.0},
        {"nan tolerance", {0, 1}, {1, 1}, {1, 0}, nan},
        {"nan control point", {nan, 0}, {1, 1}, {1, 0}, 0.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BezierPath path;
        path.moveToPoint({0, 0});
        path.curveToPoint(c.end, c.cp1, c.cp2);
        const BezierPath flat = path.bezierPathByFlatteningPath(c.tolerance);
        EXPECT_LE(flat.elementCount(), 1 + maxSegments);
        // A move and a single line are the least a curve may become, even when NaN makes the
        // flatness comparison meaningless.
        EXPECT_GE(flat.elementCount(), 2);
        EXPECT_EQ(flat.elements().back().points[0], c.end);
    }
}

// The default is shared by the whole process and read when a path is created, so this test depends
// on nothing having changed it before.
TEST(BezierPath, DefaultFlatnessIsProcessWideAndSettable)
{
    EXPECT_DOUBLE_EQ(BezierPath::defaultFlatness(), 0.6);
    EXPECT_DOUBLE_EQ(BezierPath().flatness(), 0.6);
    BezierPath::setDefaultFlatness(0.25);
    EXPECT_DOUBLE_EQ(BezierPath().flatness(), 0.25);
    // Negative and NaN values are ignored and the last valid default, 0.25, stays in force.
    BezierPath::setDefaultFlatness(-1);
    BezierPath::setDefaultFlatness(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(BezierPath::defaultFlatness(), 0.25);
    // Puts back the starting value for later tests. The checks above use EXPECT, so this line is
    // reached even if one of them fails.
    BezierPath::setDefaultFlatness(0.6);
}

// Subpaths keep their order, and only the direction within each one changes.
TEST(BezierPath, ReversingRunsEachSubpathBackwards)
{
    BezierPath path;
    path.moveToPoint({0, 0});
    path.lineToPoint({1, 0});
    path.curveToPoint({2, 2}, {3, 0}, {3, 1});
    path.closePath();
    path.moveToPoint({10, 10});
    path.lineToPoint({11, 10});
    path.moveToPoint({20, 20});

    const BezierPath rev = path.bezierPathByReversingPath();
    // The first subpath now starts at its former last point, (2, 2). Its curve has the control
    // points swapped, and the line that led to (1, 0) now leads back to (0, 0) before the close. A
    // lone move has nothing to turn round and stays.
    std::vector<BezierPath::Element> expected = {
        {BezierPath::MoveTo, {QPointF(2, 2)}},
        {BezierPath::CurveTo, {QPointF(3, 1), QPointF(3, 0), QPointF(1, 0)}},
        {BezierPath::LineTo, {QPointF(0, 0)}},
        {BezierPath::ClosePath, {}},
        {BezierPath::MoveTo, {QPointF(11, 10)}},
        {BezierPath::LineTo, {QPointF(10, 10)}},
        {BezierPath::MoveTo, {QPointF(20, 20)}},
    };
    EXPECT_EQ(rev.elements(), expected);
    EXPECT_EQ(rev.bezierPathByReversingPath(), path);
    EXPECT_TRUE(BezierPath().bezierPathByReversingPath().isEmpty());
}

// Uses a rectangle, a closed arc and an open curve together, each with a move of its own. That is
// why the element count stays the same here.
TEST(BezierPath, ReversingTwiceGivesTheOriginal)
{
    BezierPath path;
    path.appendBezierPathWithRect(QRectF(0, 0, 4, 3));
    path.moveToPoint({5, 5});
    // The move before it makes the path non-empty at this point, so the arc is joined by a line
    // from its centre.
    path.appendBezierPathWithArcWithCenter({5, 5}, 3, 10, 250, false);
    path.closePath();
    path.moveToPoint({-1, -1});
    path.curveToPoint({-4, -4}, {-2, 0}, {-3, -5});
    path.setLineWidth(2.5);
    const BezierPath rev = path.bezierPathByReversingPath();
    EXPECT_NE(rev, path);
    EXPECT_EQ(rev.elementCount(), path.elementCount());
    EXPECT_EQ(rev.lineWidth(), 2.5);
    EXPECT_EQ(rev.bezierPathByReversingPath(), path);
}

TEST(BezierPath, ReversingASubpathThatContinuesAfterACloseGivesItAMove)
{
    // The pen sits at the closed subpath's start, so the line drawn next
    // starts there; backwards, that subpath needs a move of its own.
    BezierPath path;
    path.moveToPoint({1, 1});
    path.lineToPoint({2, 1});
    path.closePath();
    path.lineToPoint({1, 5});
    // Four elements turn into five because of the added move. Equal element counts, and getting
    // the original back by reversing twice, therefore cannot be assumed for such paths.
    const BezierPath rev = path.bezierPathByReversingPath();
    std::vector<BezierPath::Element> expected = {
        {BezierPath::MoveTo, {QPointF(2, 1)}},
        {BezierPath::LineTo, {QPointF(1, 1)}},
        {BezierPath::ClosePath, {}},
        {BezierPath::MoveTo, {QPointF(1, 5)}},
        {BezierPath::LineTo, {QPointF(1, 1)}},
    };
    EXPECT_EQ(rev.elements(), expected);
}

// Checks the number of curves, the ends, the distance from the centre and the direction. The ends
// alone would not do: 0 to 90 degrees has the same ends either way round.
TEST(BezierPath, ArcsLieOnTheCircleAndTurnTheRightWay)
{
    const QPointF center(5, 5);
    const double r = 10;
    // There is one curve for each quarter turn begun: 170 degrees takes two and 270 takes three.
    // The clockwise flag settles the sweep, so 0 to 90 clockwise runs through -135 over 270
    // degrees. Equal angles give only the move, while 0 to 360 gives a full circle.
    struct Case {
        double start, end;
        bool clockwise;
        int curves;
        double midAngle; // degrees, where the arc is halfway along
    } cases[] = {
        {0, 90, false, 1, 45},
        {90, 0, true, 1, 45},
        {0, 90, true, 3, -135},
        {0, -90, false, 3, 135},
        {0, 360, false, 4, 180},
        {30, 200, false, 2, 115},
        {200, 30, true, 2, 115},
        {45, 45, false, 0, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " -> " << c.end << (c.clockwise ? " cw" : " ccw"));
        BezierPath path;
        path.appendBezierPathWithArcWithCenter(center, r, c.start, c.end, c.clockwise);
        ASSERT_EQ(path.elementCount(), 1 + c.curves);
        EXPECT_EQ(path.element(0).type, BezierPath::MoveTo);

        auto polar = [&](double deg) {
            return QPointF(center.x() + r * std::cos(deg * M_PI / 180), center.y() + r * std::sin(deg * M_PI / 180));
        };
        auto near = [](QPointF a, QPointF b, double eps) { return std::hypot(a.x() - b.x(), a.y() - b.y()) < eps; };
        EXPECT_TRUE(near(path.element(0).points[0], polar(c.start), 1e-9));
        EXPECT_TRUE(near(path.currentPoint(), polar(c.end), 1e-9));

        // A curve element stores no start point, so the end of the previous element is carried
        // along.
        QPointF from = path.element(0).points[0];
        double worst = 0;
        std::vector<QPointF> samples;
        for (int k = 1; k < path.elementCount(); ++k) {
            const BezierPath::Element& e = path.element(k);
            ASSERT_EQ(e.type, BezierPath::CurveTo);
            for (int i = 0; i <= 100; ++i) {
                const QPointF p = cubicAt(from, e.points[0], e.points[1], e.points[2], i / 100.0);
                // Collects the largest difference between a sample's distance from the centre and
                // the radius.
                worst = std::max(worst, std::fabs(std::hypot(p.x() - center.x(), p.y() - center.y()) - r));
                samples.push_back(p);
            }
            from = e.points[2];
        }
        // A cubic can only approximate a circle. For a quarter turn the usual error is about 0.03
        // percent of the radius, some 0.003 here, so 0.01 passes a correct arc and fails wrong
        // control points.
        EXPECT_LT(worst, 0.01);
        // The curves are sampled evenly, so the middle sample is the middle of the sweep. For
        // three curves that is index 151 of 303, which is t = 0.5 of the second one. An arc
        // without curves has no samples to index.
        if (c.curves > 0) {
            // Halfway through the samples, the arc is at the expected angle.
            EXPECT_TRUE(near(samples[samples.size() / 2], polar(c.midAngle), 0.05));
        }
    }
}

TEST(BezierPath, ArcOnANonEmptyPathStartsWithALine)
{
    BezierPath path;
    path.moveToPoint({0, 0});
    path.appendBezierPathWithArcWithCenter({0, 0}, 2, 0, 180, false);
    // A move, the joining line to (2, 0) and two quarter-turn curves.
    ASSERT_EQ(path.elementCount(), 4);
    EXPECT_EQ(path.element(1).type, BezierPath::LineTo);
    EXPECT_EQ(path.element(1).points[0], QPointF(2, 0));
    // The sine and cosine of 180 degrees are not exact in doubles, so the end is compared with a
    // tiny allowance. The arc's start at 0 degrees is exact.
    EXPECT_NEAR(path.currentPoint().x(), -2, 1e-12);
    EXPECT_NEAR(path.currentPoint().y(), 0, 1e-12);
}

TEST(BezierPath, TransformMapsEveryPoint)
{
    BezierPath path;
    path.setLineWidth(2);
    path.moveToPoint({1, 2});
    path.curveToPoint({7, 8}, {3, 4}, {5, 6});
    path.lineToPoint({-1, 0});
    path.closePath();
    // QTransform applies the call made last to the points first, so a point is scaled and then
    // moved. (3, 4) becomes (6, -4) and then (16, 16), as the last check expects.
    QTransform t;
    t.translate(10, 20);
    t.scale(2, -1);
    BezierPath moved = path;
    moved.transformUsingAffineTransform(t);
    ASSERT_EQ(moved.elementCount(), path.elementCount());
    for (int i = 0; i < path.elementCount(); ++i) {
        EXPECT_EQ(moved.element(i).type, path.element(i).type);
        // Only the points an element really uses are compared: three for a curve, none for a close
        // and one for a move or a line.
        const int n = path.element(i).type == BezierPath::CurveTo ? 3 : path.element(i).type == BezierPath::ClosePath ? 0 : 1;
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(moved.element(i).points[k], t.map(path.element(i).points[k]));
    }
    // The line width stays at 2 although the transform doubles x, because only points are mapped.
    EXPECT_EQ(moved.lineWidth(), 2);
    EXPECT_EQ(moved.element(1).points[0], QPointF(16, 16));
}

// Index-based access must tolerate bad indexes: reading gives a close element, and writing,
// inserting and removing do nothing.
TEST(BezierPath, ElementsAreEditedByIndex)
{
    BezierPath path;
    path.moveToPoint({1, 1});
    path.curveToPoint({4, 4}, {2, 2}, {3, 3});
    path.lineToPoint({5, 1});

    // Filled with a value that is not in the path, so points the call failed to write can be told
    // apart.
    QPointF pts[3] = {{-9, -9}, {-9, -9}, {-9, -9}};
    EXPECT_EQ(path.elementAtIndex(1, pts), BezierPath::CurveTo);
    EXPECT_EQ(pts[0], QPointF(2, 2));
    EXPECT_EQ(pts[1], QPointF(3, 3));
    EXPECT_EQ(pts[2], QPointF(4, 4));
    pts[0] = QPointF(100, 100); // a copy: the path keeps its point
    EXPECT_EQ(path.element(1).points[0], QPointF(2, 2));

    QPointF untouched[3] = {{-9, -9}, {-9, -9}, {-9, -9}};
    EXPECT_EQ(path.elementAtIndex(2, untouched), BezierPath::LineTo);
    EXPECT_EQ(untouched[1], QPointF(-9, -9)); // only one point copied for a line
    // The path has three elements, so 3 is just past the end. Neither bad index may write to the
    // array, which the check for (5, 1) confirms.
    EXPECT_EQ(path.elementAtIndex(3, untouched), BezierPath::ClosePath);
    EXPECT_EQ(path.elementAtIndex(-1, untouched), BezierPath::ClosePath);
    EXPECT_EQ(untouched[0], QPointF(5, 1));

    const QPointF replacement[3] = {{7, 7}, {8, 8}, {9, 9}};
    // A curve takes all three points, in the order first control point, second control point, end.
    path.setAssociatedPoints(replacement, 1);
    EXPECT_EQ(path.element(1).points[2], QPointF(9, 9));
    path.setAssociatedPoints(replacement, 2);
    EXPECT_EQ(path.element(2).points[0], QPointF(7, 7));
    EXPECT_EQ(path.element(2).points[1], QPointF()); // a line takes one point
    path.setAssociatedPoints(replacement, 9);        // out of range: ignored
    EXPECT_EQ(path.elementCount(), 3);

    // The new element goes in front of the one at index 1, and the curve moves to index 2.
    path.insertElement({BezierPath::LineTo, {QPointF(0, 5)}}, 1);
    path.insertElement({BezierPath::LineTo, {QPointF(0, 6)}}, 10); // out of range: ignored
    ASSERT_EQ(path.elementCount(), 4);
    EXPECT_EQ(path.element(1).points[0], QPointF(0, 5));
    // The opening move is removed and the path then starts with a line. Editing by index does not
    // repair the structure.
    path.removeElement(0);
    path.removeElement(-1);
    // Four elements were left before the first removal and three are left now, so index 4 is out
    // of range.
    path.removeElement(4);
    ASSERT_EQ(path.elementCount(), 3);
    EXPECT_EQ(path.element(0).points[0], QPointF(0, 5));

    BezierPath twice = path;
    // Appends the path to itself. The elements have to be counted or copied before any are added,
    // or the loop would chase its own growing end. Three elements become six, and index 3 repeats
    // index 0.
    twice.appendBezierPath(twice);
    EXPECT_EQ(twice.elementCount(), 6);
    EXPECT_EQ(twice.element(3), path.element(0));
    path.removeAllPoints();
    EXPECT_TRUE(path.isEmpty());
}

// Relative drawing and joined arcs start from the current point, so it has to be right after each
// kind of element.
TEST(BezierPath, CurrentPointFollowsThePen)
{
    BezierPath path;
    EXPECT_EQ(path.currentPoint(), QPointF());
    path.moveToPoint({1, 2});
    path.lineToPoint({3, 4});
    EXPECT_EQ(path.currentPoint(), QPointF(3, 4));
    // The control points differ from the end on purpose, so taking the wrong one of the three
    // would show.
    path.curveToPoint({5, 6}, {0, 0}, {0, 0});
    EXPECT_EQ(path.currentPoint(), QPointF(5, 6));
    // Closing takes the pen back to the start of the subpath, (1, 2), and not to the last point
    // drawn.
    path.closePath();
    EXPECT_EQ(path.currentPoint(), QPointF(1, 2));
    // A rectangle is a closed subpath too, so the pen ends at its first corner.
    path.appendBezierPathWithRect(QRectF(10, 10, 5, 5));
    EXPECT_EQ(path.currentPoint(), QPointF(10, 10));
}

TEST(BezierPath, BoundsOfOutlineAndOfControlPoints)
{
    BezierPath path;
    path.moveToPoint({0, 0});
    path.curveToPoint({100, 0}, {0, 100}, {100, 100});
    // The curve peaks at y = 75; its control points reach 100.
    const QRectF cp = path.controlPointBounds();
    EXPECT_EQ(cp, QRectF(0, 0, 100, 100));
    // These bounds follow the outline, whereas the ones above enclose the control points and can
    // be larger.
    const QRectF b = path.bounds();
    EXPECT_DOUBLE_EQ(b.left(), 0);
    EXPECT_DOUBLE_EQ(b.right(), 100);
    EXPECT_DOUBLE_EQ(b.top(), 0);
    // The corners of the flattened curve lie on the curve, so the measured height cannot exceed
    // the true 75. It may fall short by at most the flatness, which gives the lower limit below.
    EXPECT_LE(b.bottom(), 75.0);
    EXPECT_GE(b.bottom(), 75.0 - path.flatness());

    BezierPath rect;
    rect.appendBezierPathWithRect(QRectF(5, 6, -3, 4)); // normalised
    EXPECT_EQ(rect.bounds(), QRectF(2, 6, 3, 4));
    EXPECT_EQ(rect.element(0).points[0], QPointF(2, 6));
    EXPECT_TRUE(BezierPath().bounds().isNull());
}

TEST(BezierPath, OvalIsFourQuarterArcsFromTheRightMiddleCounterClockwise)
{
    // The third rectangle describes the same area as the second with its corner and size turned
    // round: (45, 17) with (-40, -10) normalises to (5, 7) with (40, 10).
    struct Case {
        const char* what;
        QRectF rect;
    } cases[] = {
        {"circle", QRectF(-10, -10, 20, 20)},
        {"wide ellipse", QRectF(5, 7, 40, 10)},
        {"negative size is the same rectangle", QRectF(45, 17, -40, -10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRectF r = c.rect.normalized();
        BezierPath path;
        path.appendBezierPathWithOvalInRect(c.rect);
        ASSERT_EQ(path.elementCount(), 6);
        EXPECT_EQ(path.element(0).type, BezierPath::MoveTo);
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(path.element(k).type, BezierPath::CurveTo);
        EXPECT_EQ(path.element(5).type, BezierPath::ClosePath);
        // The rectangle has y pointing up here, so bottom(), the larger y, is the top of the oval.
        const QPointF start(r.right(), r.center().y());
        EXPECT_EQ(path.element(0).points[0], start);
        // Ends of the arcs: top, left, bottom middles (y up), then the start.
        const QPointF ends[4] = {{r.center().x(), r.bottom()}, {r.left(), r.center().y()},
                                 {r.center().x(), r.top()}, start};
        QPointF from = start;
        double worst = 0;
        for (int k = 1; k <= 4; ++k) {
            const BezierPath::Element& e = path.element(k);
            EXPECT_EQ(e.points[2], ends[k - 1]) << k;
            for (int i = 0; i <= 50; ++i) {
                const QPointF p = cubicAt(from, e.points[0], e.points[1], e.points[2], i / 50.0);
                // Dividing by the half axes maps the ellipse onto the unit circle, so one limit
                // serves both shapes whatever their size.
                const double nx = (p.x() - r.center().x()) / (r.width() / 2);
                const double ny = (p.y() - r.center().y()) / (r.height() / 2);
                worst = std::max(worst, std::fabs(std::hypot(nx, ny) - 1.0));
            }
            from = e.points[2];
        }
        // The usual error of four cubics for a circle is about 0.0003 of the radius, so this limit
        // leaves little room for other control points.
        EXPECT_LT(worst, 0.001);
    }
    // The same rectangle gives the same elements (outline comparison
    // relies on it).
    BezierPath a, b;
    a.appendBezierPathWithOvalInRect(QRectF(1, 2, 3, 4));
    b.appendBezierPathWithOvalInRect(QRectF(1, 2, 3, 4));
    EXPECT_EQ(a, b);
}

// The count has to agree with what flattening really produces, since a caller may use it to judge
// the size before doing the work.
TEST(BezierPathFlatteningCount, CountsWhatFlatteningMakesAndStopsPastTheLimit)
{
    BezierPath mixed;
    mixed.moveToPoint({0, 0});
    mixed.lineToPoint({10, 0});
    mixed.curveToPoint({20, 0}, {12, 30}, {18, -30});
    mixed.closePath();
    mixed.moveToPoint({50, 50});
    mixed.curveToPoint({60, 50}, {50 + 1e9, 50 + 1e9}, {60 - 1e9, 50 + 1e9}); // as deep as subdivision goes
    // NaN control points take the branch in which comparisons are false. Counting and flattening
    // must both end up with the same result there.
    BezierPath nan;
    nan.moveToPoint({0, 0});
    nan.curveToPoint({1, 1}, {std::nan(""), 0}, {0, std::nan("")});
    for (const BezierPath& path : {mixed, nan}) {
        for (const double tolerance : {0.0, 0.1, 1.0, 50.0}) {
            const long long made = path.bezierPathByFlatteningPath(tolerance).elementCount();
            // The limit of 2 to the power of 40 is far above any possible count here, so the full
            // number is returned.
            EXPECT_EQ(path.flattenedElementCount(tolerance, 1LL << 40), made) << tolerance;
        }
    }
    // One curve gives at most 2 to the power of the depth lines. A total above that needs nearly
    // every branch of the huge curve to reach the cap, so the early stop below has a lot of work
    // to skip.
    EXPECT_GT(mixed.flattenedElementCount(0.1, 1LL << 40), 1 << BezierPath::kMaxSubdivisionDepth);
    // Past the limit the count stops early: a little over it, not the whole.
    const long long stopped = mixed.flattenedElementCount(0.1, 100);
    EXPECT_GT(stopped, 100);
    EXPECT_LT(stopped, 200);
}

// A cache built from a path trusts an unchanged generation: every edit must
// take a new one, and only an unedited copy may share it.
TEST(BezierPath, EveryEditTakesANewGenerationAndCopiesShareTheirs)
{
    // Has a move, a curve and a line, so the index-based edits below find the element types they
    // need at 1 and 2. Each call builds a new path.
    const auto sample = [] {
        BezierPath p;
        p.moveToPoint(QPointF(0, 0));
        p.curveToPoint(QPointF(30, 10), QPointF(10, 0), QPointF(20, 10));
        p.lineToPoint(QPointF(40, 0));
        return p;
    };
    // One entry for each editing method, and a new one belongs here as well. Edits that leave the
    // contents equal count too: setElements receives the path's own elements and must still take a
    // new generation.
    const std::vector<std::pair<const char*, std::function<void(BezierPath&)>>> edits{
        {"moveToPoint", [](BezierPath& p) { p.moveToPoint(QPointF(1, 1)); }},
        {"lineToPoint", [](BezierPath& p) { p.lineToPoint(QPointF(1, 1)); }},
        {"curveToPoint", [](BezierPath& p) { p.curveToPoint(QPointF(1, 1), QPointF(), QPointF()); }},
        {"closePath", [](BezierPath& p) { p.closePath(); }},
        {"appendBezierPath", [](BezierPath& p) { p.appendBezierPath(p); }},
        {"arc", [](BezierPath& p) { p.appendBezierPathWithArcWithCenter(QPointF(), 5, 0, 90, false); }},
        {"rect", [](BezierPath& p) { p.appendBezierPathWithRect(QRectF(0, 0, 2, 2)); }},
        {"oval", [](BezierPath& p) { p.appendBezierPathWithOvalInRect(QRectF(0, 0, 2, 2)); }},
        {"removeAllPoints", [](BezierPath& p) { p.removeAllPoints(); }},
        {"setAssociatedPoints",
         [](BezierPath& p) {
             const QPointF pts[3] = {QPointF(5, 5), QPointF(6, 6), QPointF(7, 7)};
             p.setAssociatedPoints(pts, 1);
         }},
        {"insertElement", [](BezierPath& p) { p.insertElement(p.element(2), 1); }},
        {"removeElement", [](BezierPath& p) { p.removeElement(1); }},
        {"setElements", [](BezierPath& p) { p.setElements(p.elements()); }},
        {"transform", [](BezierPath& p) { p.transformUsingAffineTransform(QTransform::fromTranslate(1, 0)); }},
    };
    for (const auto& [name, edit] : edits) {
        BezierPath p = sample();
        // The copy is made before the edit and shares the number until then. Only the edited path
        // may change afterwards.
        const BezierPath copy = p;
        EXPECT_EQ(copy.elementsGeneration(), p.elementsGeneration()) << name;
        edit(p);
        EXPECT_NE(p.elementsGeneration(), copy.elementsGeneration()) << name;
    }
    // Two paths built apart never share one, even when equal.
    EXPECT_NE(sample().elementsGeneration(), sample().elementsGeneration());
    // Holds for empty paths too: a cache keyed by generation could otherwise mix up two paths that
    // are filled later.
    EXPECT_NE(BezierPath().elementsGeneration(), BezierPath().elementsGeneration());
}

namespace {

// Flattening as it was decided with std::hypot alone: the points it makes
// for one cubic.
void flattenByHypot(std::vector<QPointF>& out, QPointF p0, QPointF p1, QPointF p2, QPointF p3, double tolerance,
                    int depth)
{
    // Repeats the distance to the clamped chord in its simplest form. Keeping it here means that a
    // change to the optimised test in the path class cannot change the reference along with it.
    const auto distance = [](QPointF p, QPointF a, QPointF b) {
        const double dx = b.x() - a.x();
        const double dy = b.y() - a.y();
        const double len2 = dx * dx + dy * dy;
        double t = 0.0;
        // When both ends coincide, t stays 0 and the distance is measured to the point a.
        if (len2 > 0.0)
            t = std::clamp(((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / len2, 0.0, 1.0);
        return std::hypot(p.x() - (a.x() + t * dx), p.y() - (a.y() + t * dy));
    };
    // Written as "not greater than" instead of "less or equal" because of NaN: every comparison
    // with it is false, so a NaN distance counts as flat and ends the recursion at once. Turning
    // the condition round would split such curves down to the cap.
    if (!(distance(p1, p0, p3) > tolerance || distance(p2, p0, p3) > tolerance)
        || depth >= platform::BezierPath::kMaxSubdivisionDepth) {
        // Adds only the end of the piece. Its start is already in the list, as the end of the
        // piece before or as p0 put there by the caller.
        out.push_back(p3);
        return;
    }
    // Halves the curve by repeated midpoints. For (0, 0), (0, 100), (100, 100), (100, 0) the first
    // row is (0, 50), (50, 100), (100, 50), the second (25, 75), (75, 75), and the split point is
    // (50, 75), which lies on the curve.
    const QPointF p01 = (p0 + p1) * 0.5, p12 = (p1 + p2) * 0.5, p23 = (p2 + p3) * 0.5;
    const QPointF p012 = (p01 + p12) * 0.5, p123 = (p12 + p23) * 0.5, mid = (p012 + p123) * 0.5;
    // The first half goes before the second, so the points are added in the direction of travel.
    flattenByHypot(out, p0, p01, p012, mid, tolerance, depth + 1);
    flattenByHypot(out, mid, p123, p23, p3, tolerance, depth + 1);
}

} // namespace

// The flatness test decides by squared distances where they are clearly on
// one side and by hypot elsewhere: curves whose control points lie exactly
// at, just inside and just outside the tolerance, tiny, huge, non-finite
// and random ones flatten into the very points the hypot test gave.
TEST(BezierPathFlatteningCount, FlatteningMatchesTheHypotTestOnEveryEdge)
{
    struct Case {
        QPointF p0, p1, p2, p3;
        double tolerance;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The nextafter rows move a control point by the smallest possible step to either side of the
    // tolerance. Squaring 1e160 exceeds the range of a double, and products of squares near 1e-220
    // vanish to zero, so tests on squares alone would decide those rows wrongly. A negative
    // tolerance can never be met and runs to the depth cap, while an infinite one gives a single
    // line for finite points.
    std::vector<Case> cases = {
        {{0, 0}, {3, 0.1}, {7, 0.1}, {10, 0}, 0.1},
        {{0, 0}, {3, std::nextafter(0.1, 1.0)}, {7, 0.1}, {10, 0}, 0.1},
        {{0, 0}, {3, std::nextafter(0.1, 0.0)}, {7, 0.1}, {10, 0}, 0.1},
        {{0, 0}, {3, 0.3}, {7, -0.3}, {10, 0}, 0.075},
        {{0, 0}, {1e-120, 1e-110}, {2e-120, 0}, {3e-120, 0}, 1e-111},
        {{0, 0}, {1e150, 1e160}, {2e150, -1e160}, {3e150, 0}, 0.1},
        {{0, 0}, {1, 1e308}, {2, -1e308}, {3, 0}, 0.1},
        {{0, 0}, {1, inf}, {2, 0}, {3, 0}, 0.1},
        {{0, 0}, {1, nan}, {2, 0}, {3, 0}, 0.1},
        {{0, 0}, {1, 5}, {2, 0}, {3, 0}, 0.0},
        {{0, 0}, {1, 5}, {2, 0}, {3, 0}, -1.0},
        {{0, 0}, {1, 5}, {2, 0}, {3, 0}, inf},
        {{0, 0}, {1, 5}, {2, 0}, {3, 0}, 1e-300},
        {{5, 5}, {5, 5}, {5, 5}, {5, 5}, 0.1},
    };
    // A fixed seed gives the same curves on each run, so a failing index can be looked up again.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-500.0, 500.0);
    for (int i = 0; i < 300; ++i)
        cases.push_back({{coordinate(random), coordinate(random)}, {coordinate(random), coordinate(random)},
                         {coordinate(random), coordinate(random)}, {coordinate(random), coordinate(random)},
                         i % 2 ? 0.1 : 0.6});
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        platform::BezierPath path;
        path.moveToPoint(c.p0);
        path.curveToPoint(c.p3, c.p1, c.p2);
        std::vector<QPointF> expected{c.p0};
        flattenByHypot(expected, c.p0, c.p1, c.p2, c.p3, c.tolerance, 0);
        const platform::BezierPath flat = path.bezierPathByFlatteningPath(c.tolerance);
        // Must stop the test on a mismatch, because the loop below indexes the flattened elements
        // up to the expected size.
        ASSERT_EQ(static_cast<size_t>(flat.elementCount()), expected.size());
        for (size_t k = 0; k < expected.size(); ++k) {
            const QPointF got = flat.elements()[k].points[0];
            // Coordinates have to match exactly, without a tolerance. NaN is not equal to itself,
            // so two NaNs in the same place are accepted separately.
            EXPECT_TRUE((got.x() == expected[k].x() || (std::isnan(got.x()) && std::isnan(expected[k].x())))
                        && (got.y() == expected[k].y() || (std::isnan(got.y()) && std::isnan(expected[k].y()))))
                << k;
        }
        // The count goes through the same decisions without storing points, so it is checked
        // against the reference as well.
        EXPECT_EQ(path.flattenedElementCount(c.tolerance, 1LL << 40), static_cast<long long>(expected.size()));
    }
}

// The flatness test skips the division where the cross product clearly
// decides: keyframe curves steep enough that their pieces' control points
// sit far along the chord, control points put at the tolerance from the
// chord (exactly, a few units of rounding either side, and a little
// farther), turned so that the rounding falls differently, and random
// curves from the tiny to the huge all count and flatten as the hypot test
// does.
TEST(BezierPathFlatteningCount, TheCrossProductShortcutMatchesTheHypotTest)
{
    struct Case {
        QPointF p0, p1, p2, p3;
        double tolerance;
    };
    std::vector<Case> cases;
    // Keyframe curves with level handles, as the curve editor makes them,
    // rising by up to a million over a hundred frames.
    for (const double rise : {1.0, 400.0, 3e4, 3e5, 1e6}) {
        for (const double tolerance : {0.1, 0.6}) {
            // The handles are level with their key points, as (0, 0) with (33, 0) and (64, rise)
            // with (97, rise). With a large rise the chord is nearly vertical and the control
            // points are close to its ends in height.
            cases.push_back({{0, 0}, {33, 0}, {64, rise}, {97, rise}, tolerance});
            cases.push_back({{97, rise}, {135, rise}, {173, -0.5 * rise}, {211, -0.5 * rise}, tolerance});
            // The steepest row: the whole rise falls within three frames, and x starts at -300000,
            // so the small differences in x are taken between large numbers.
            cases.push_back({{-3e5, rise}, {-3e5 + 1, rise}, {-3e5 + 2, 0}, {-3e5 + 3, 0}, tolerance});
        }
    }
    // A straight chord with one control point at the tolerance from it, the
    // whole turned by several angles.
    for (const double factor : {1.0, 1.0 + 1e-15, 1.0 - 1e-15, 1.0 + 1e-9, 1.0 - 1e-9, 1.0 + 1e-6, 1.0 - 1e-6}) {
        for (const double angle : {0.0, 0.3, 1.0, 2.5, 4.0}) {
            for (const double scale : {1e-3, 1.0, 1e4}) {
                // The tolerance grows with the shape, so the control point stays at the same
                // relative distance from the chord at each scale.
                const double tolerance = 0.1 * scale;
                const QTransform turn = QTransform().rotateRadians(angle);
                const auto at = [&](double x, double y) { return turn.map(QPointF(x * scale, y * scale)); };
                // The first control point is at the tolerance times the factor from the chord, and
                // the second lies on it, so one comparison decides. At scale 10000 the tolerance
                // is 1000, and a factor of 1 + 1e-9 puts the point about a millionth beyond it.
                cases.push_back({at(0, 0), at(3, 0.1 * factor), at(7, 0), at(10, 0), tolerance});
                // The mirrored case: the deciding point is now the second control point, on the
                // other side of the chord, and the shape does not start at the origin.
                cases.push_back({at(5, 5), at(8, 5), at(12, 5 - 0.1 * factor), at(15, 5), tolerance});
            }
        }
    }
    std::mt19937 random(11);
    for (const double magnitude : {1e-6, 1e-2, 1.0, 1e3, 1e6, 1e9, 1e12}) {
        std::uniform_real_distribution<double> coordinate(-magnitude, magnitude);
        // The tolerance follows the size of the coordinates and takes three ratios in turn. For a
        // magnitude of 1000 they are 0.1, 10 and 300, which covers deep subdivision as well as
        // curves accepted early.
        for (int i = 0; i < 60; ++i)
            cases.push_back({{coordinate(random), coordinate(random)}, {coordinate(random), coordinate(random)},
                             {coordinate(random), coordinate(random)}, {coordinate(random), coordinate(random)},
                             magnitude * (i % 3 == 0 ? 1e-4 : i % 3 == 1 ? 1e-2 : 0.3)});
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        BezierPath path;
        path.moveToPoint(c.p0);
        path.curveToPoint(c.p3, c.p1, c.p2);
        // The reference adds only end points, so the start is put in first. It matches the move at
        // the head of the flattened path.
        std::vector<QPointF> expected{c.p0};
        flattenByHypot(expected, c.p0, c.p1, c.p2, c.p3, c.tolerance, 0);
        const BezierPath flat = path.bezierPathByFlatteningPath(c.tolerance);
        ASSERT_EQ(static_cast<size_t>(flat.elementCount()), expected.size());
        // All coordinates here are finite, so plain equality is enough. ASSERT ends the test at
        // the first wrong point, since the later ones would mostly differ as a consequence.
        for (size_t k = 0; k < expected.size(); ++k)
            ASSERT_TRUE(flat.elements()[k].points[0].x() == expected[k].x()
                        && flat.elements()[k].points[0].y() == expected[k].y())
                << k;
        EXPECT_EQ(path.flattenedElementCount(c.tolerance, 1LL << 40), static_cast<long long>(expected.size()));
    }
}
