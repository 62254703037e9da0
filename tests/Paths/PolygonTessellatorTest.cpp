// Triangles from outlines through the GLU tessellator, and unique vertices.
#include "Classes/Paths/PolygonTessellator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace {

using Contour = PolygonTessellator::Contour;
using Rule = PolygonTessellator::WindingRule;

// The corners run counter-clockwise when x0 < x1 and y0 < y1. Passing false reverses the same four
// points, which changes the sign of the winding but not the shape.
Contour square(double x0, double y0, double x1, double y1, bool counterClockwise = true)
{
    Contour c{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    if (!counterClockwise)
        std::reverse(c.begin(), c.end());
    return c;
}

// Positive when a, b, c run counter-clockwise: (0,0), (1,0), (0,1) gives 0.5, and swapping two
// corners gives -0.5. Points on one line give 0.
double signedArea(const PolygonTessellator::Point& a, const PolygonTessellator::Point& b,
                  const PolygonTessellator::Point& c)
{
    return 0.5 * ((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]));
}

struct Coverage {
    double area = 0;
    bool allCounterClockwise = true;
    int trianglesOver = 0; // triangles containing the probe point
};

// Adds up absolute areas, so an overlap is counted twice and shows as too large a sum. The probe
// counts only when strictly inside a counter-clockwise triangle; on a shared edge it would count
// for neither neighbour.
Coverage cover(const PolygonTessellator::Result& r, double px, double py)
{
    Coverage c;
    EXPECT_EQ(r.triangles.size() % 3, 0u);
    for (size_t i = 0; i + 2 < r.triangles.size(); i += 3) {
        const auto& a = r.triangles[i];
        const auto& b = r.triangles[i + 1];
        const auto& d = r.triangles[i + 2];
        const double s = signedArea(a, b, d);
        c.area += std::fabs(s);
        if (s <= 0)
            c.allCounterClockwise = false;
        const PolygonTessellator::Point p{px, py};
        if (signedArea(a, b, p) > 0 && signedArea(b, d, p) > 0 && signedArea(d, a, p) > 0)
            ++c.trianglesOver;
    }
    return c;
}

} // namespace

// The inner square covers 4 x 4, so a hole leaves 100 - 16 = 84. Opposite contours wind to 1 - 1 =
// 0 inside it, a hole under non-zero. Like contours wind to 2, which is filled under non-zero but
// a hole under odd.
TEST(PolygonTessellator, WindingRulesDecideHoles)
{
    struct Case {
        const char* what;
        std::vector<Contour> contours;
        Rule rule;
        double area;
        int overCentre;
    } cases[] = {
        {"square", {square(0, 0, 10, 10)}, Rule::NonZero, 100, 1},
        {"clockwise square seen from +z", {square(0, 0, 10, 10, false)}, Rule::NonZero, 100, 1},
        {"ring of opposite contours", {square(0, 0, 10, 10), square(3, 3, 7, 7, false)}, Rule::NonZero, 84, 0},
        {"ring of like contours, non-zero", {square(0, 0, 10, 10), square(3, 3, 7, 7)}, Rule::NonZero, 100, 1},
        {"ring of like contours, odd", {square(0, 0, 10, 10), square(3, 3, 7, 7)}, Rule::Odd, 84, 0},
        {"two apart", {square(0, 0, 1, 1), square(5, 5, 7, 7)}, Rule::NonZero, 5, 0},
        {"nothing", {}, Rule::NonZero, 0, 0},
        {"a line", {{{0, 0}, {5, 0}}}, Rule::NonZero, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PolygonTessellator::Result r = PolygonTessellator::Tessellate(c.contours, c.rule);
        // The point lies inside the inner square (3 to 7), so it tells a hole from a filled
        // centre. The outer diagonals pass x = 5.3 at y = 5.3 and y = 4.7, clear of 4.1.
        const Coverage cov = cover(r, 5.3, 4.1); // off every diagonal
        EXPECT_NEAR(cov.area, c.area, 1e-9);
        EXPECT_TRUE(cov.allCounterClockwise);
        EXPECT_EQ(cov.trianglesOver, c.overCentre);
        EXPECT_TRUE(r.errors.empty());
    }
}

TEST(PolygonTessellator, CrossingEdgesMakeNewVerticesAndBadPointsAreReported)
{
    // A bow tie: the edges cross at (5, 5), which the tessellator adds.
    const Contour bowTie{{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    PolygonTessellator::Result r = PolygonTessellator::Tessellate({bowTie});
    bool crossing = false;
    for (const auto& p : r.triangles)
        crossing = crossing || (std::fabs(p[0] - 5) < 1e-9 && std::fabs(p[1] - 5) < 1e-9);
    EXPECT_TRUE(crossing);
    // The two lobes meet at (5, 5); each has base 10 and height 5, so area 25, and together 50.
    EXPECT_NEAR(cover(r, 5, 2).area, 50, 1e-9);

    // Non-numbers are left out; huge coordinates are reported and passed on.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Contour bad = square(0, 0, 10, 10);
    // One bad point sits between corners and one at the end. With both dropped the four corners
    // remain in order, hence the full area of 100.
    bad.insert(bad.begin() + 1, {nan, 3});
    bad.push_back({2, inf});
    r = PolygonTessellator::Tessellate({bad});
    EXPECT_EQ(r.droppedPoints, 2);
    EXPECT_NEAR(cover(r, 5, 5).area, 100, 1e-9);

    r = PolygonTessellator::Tessellate({{{0, 0}, {2e150, 0}, {0, 1}}});
    ASSERT_EQ(r.oversize.size(), 1u);
    // Names the second point of the contour and its x coordinate, counting both from 0. The value
    // exceeds GLU's coordinate limit of 1e150.
    EXPECT_EQ(r.oversize[0].vertex, 1);
    EXPECT_EQ(r.oversize[0].axis, 0);
    EXPECT_EQ(r.oversize[0].value, 2e150);
    EXPECT_FALSE(r.errors.empty()); // GLU reports the coordinate too
    EXPECT_FALSE(r.errors[0].text.isEmpty());
}

TEST(PolygonTessellator, CallsKeepTheirOwnState)
{
    // Two tessellations at the same time give the same triangles as alone.
    const std::vector<Contour> ring{square(0, 0, 10, 10), square(3, 3, 7, 7, false)};
    std::vector<Contour> star;
    Contour s;
    for (int i = 0; i < 10; ++i) {
        // Ten points 36 degrees apart alternate between radius 8 and 3, giving a concave
        // five-pointed star that needs more work than a convex outline.
        const double a = i * M_PI / 5, r = i % 2 ? 3 : 8;
        s.push_back({r * std::cos(a), r * std::sin(a)});
    }
    star.push_back(s);
    const auto ringAlone = PolygonTessellator::Tessellate(ring);
    const auto starAlone = PolygonTessellator::Tessellate(star);
    PolygonTessellator::Result a, b;
    // Each thread writes only its own result, read after the joins. Fifty rounds make it likely
    // that the calls overlap, and the exact comparison below would show vertices leaking from one
    // into the other.
    std::thread t1([&] {
        for (int i = 0; i < 50; ++i)
            a = PolygonTessellator::Tessellate(ring);
    });
    std::thread t2([&] {
        for (int i = 0; i < 50; ++i)
            b = PolygonTessellator::Tessellate(star);
    });
    t1.join();
    t2.join();
    EXPECT_EQ(a.triangles, ringAlone.triangles);
    EXPECT_EQ(b.triangles, starAlone.triangles);
}

TEST(UniqueVertexIndex, CornersAreTheSameVertexWhenTheirFloatsAreEqual)
{
    // Numbers are given out from 0 in the order vertices are first seen, and a known vertex gets
    // its old number back. Floats near 0.2 lie about 1.5e-8 apart, so the 1e-12 added below
    // disappears in rounding.
    UniqueVertexIndex index;
    bool isNew = false;
    EXPECT_EQ(index.indexOf(1.0, 2.0, &isNew), 0u);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(index.indexOf(0.1, 0.2, &isNew), 1u);
    // Doubles that round to the same floats.
    EXPECT_EQ(index.indexOf(static_cast<double>(0.1f), 0.2 + 1e-12, &isNew), 1u);
    EXPECT_FALSE(isNew);
    // 0 and -0 are equal floats.
    EXPECT_EQ(index.indexOf(0.0, 5.0), 2u);
    EXPECT_EQ(index.indexOf(-0.0, 5.0, &isNew), 2u);
    EXPECT_FALSE(isNew);
    // Swapped coordinates are another vertex.
    EXPECT_EQ(index.indexOf(2.0, 1.0), 3u);
    // A non-number never equals anything, itself included.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(index.indexOf(nan, 1.0), 4u);
    EXPECT_EQ(index.indexOf(nan, 1.0, &isNew), 5u);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(index.indexOf(1.0, 2.0), 0u);
    // Numbers 0 to 5: four distinct ordinary vertices, and one for each of the two lookups with a
    // non-number. The repeated lookups added nothing.
    EXPECT_EQ(index.vertexCount(), 6u);
}
