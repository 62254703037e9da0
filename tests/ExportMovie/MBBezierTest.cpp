#include "Classes/ExportMovie/MBBezier.h"

#include "Classes/Document/GVPreferences.h"
#include "Platform/Paths.h"
#include "Platform/PlayerFlavour.h"

#include <QFile>

#include <gtest/gtest.h>

#include <numeric>

namespace {

MBBezier line(QPointF a, QPointF b)
{
    platform::BezierPath p;
    p.moveToPoint(a);
    p.lineToPoint(b);
    return MBBezier(p);
}

double sum(const std::vector<double>& w) { return std::accumulate(w.begin(), w.end(), 0.0); }

} // namespace

TEST(MBBezier, DefaultCurveWeights)
{
    const MBBezier curve;
    const std::vector<double> two = curve.CreateBlurWeight(2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_DOUBLE_EQ(two[0], 0.5);
    EXPECT_DOUBLE_EQ(two[1], 0.5);

    // A bell: the middle weighs most, both ends least, and the whole is 1.
    const std::vector<double> eight = curve.CreateBlurWeight(8);
    ASSERT_EQ(eight.size(), 8u);
    EXPECT_NEAR(sum(eight), 1.0, 1e-12);
    EXPECT_LT(eight[0], eight[3]);
    EXPECT_GT(eight[4], eight[7]);
    // The last sub-frame lies at x 420, past the curve's end: its end value 25.
    const std::vector<double> raw = [&] {
        MBBezier scaled = curve;
        scaled.transformUsingAffineTransform(QTransform::fromScale(7.0 / 420.0, 1.0));
        return scaled.GetBlurValues(8);
    }();
    EXPECT_DOUBLE_EQ(raw[0], 25.0);
    EXPECT_DOUBLE_EQ(raw[7], 25.0);
    EXPECT_NEAR(eight[7] / eight[0], 1.0, 1e-9);
}

TEST(MBBezier, WeightCases)
{
    struct Case {
        const char* name;
        MBBezier curve;
        int n;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"flat line", line({0, 100}, {400, 100}), 4, {0.25, 0.25, 0.25, 0.25}},
        {"one sub-frame", MBBezier(), 1, {}},
        {"empty curve", MBBezier(platform::BezierPath()), 4, {}},
        // Samples below 0 count as 0: a line from -100 to 100 over 0..420
        // samples -100, 0, 100 (the last one past the end keeps 100).
        {"negatives", line({0, -100}, {420, 100}), 3, {0.0, 0.0, 1.0}},
        // All samples 0: nothing to divide by, so every sub-frame weighs the same.
        {"all zero", line({0, 0}, {400, 0}), 5, {0.2, 0.2, 0.2, 0.2, 0.2}},
        {"all negative", line({0, -10}, {400, -30}), 2, {0.5, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> w = c.curve.CreateBlurWeight(c.n);
        ASSERT_EQ(w.size(), c.expected.size());
        for (size_t i = 0; i < w.size(); ++i)
            EXPECT_NEAR(w[i], c.expected[i], 1e-9) << "index " << i;
    }
}

TEST(MBBezier, SamplingEdges)
{
    // A curve that starts right of 0 gives its first value to the indexes before it.
    const std::vector<double> late = line({2.5, 10}, {6, 40}).GetBlurValues(8);
    EXPECT_DOUBLE_EQ(late[0], 10);
    EXPECT_DOUBLE_EQ(late[2], 10);
    EXPECT_NEAR(late[4], 10 + 1.5 / 3.5 * 30, 1e-9);
    EXPECT_DOUBLE_EQ(late[7], 40);
    // A vertical step takes its upper end instead of dividing by 0.
    platform::BezierPath step;
    step.moveToPoint({0, 5});
    step.lineToPoint({2, 5});
    step.lineToPoint({2, 50});
    step.lineToPoint({4, 50});
    for (double v : MBBezier(step).GetBlurValues(5))
        EXPECT_TRUE(std::isfinite(v));
    // One element: its end point everywhere; none: 1/n.
    platform::BezierPath single;
    single.moveToPoint({3, 7});
    EXPECT_EQ(MBBezier(single).GetBlurValues(3), (std::vector<double>{7, 7, 7}));
    EXPECT_EQ(MBBezier(platform::BezierPath()).GetBlurValues(4), (std::vector<double>{0.25, 0.25, 0.25, 0.25}));
}

TEST(MBBezier, ArchiveRoundTripAndLandedDefault)
{
    platform::BezierPath edited = MBBezier();
    QPointF pts[3] = {{200, 300}, {150, 20}, {100, 300}};
    edited.setAssociatedPoints(pts, 1);
    const MBBezier curve(edited);
    const std::optional<MBBezier> back = MBBezier::fromArchive(curve.toArchive());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, curve);
    EXPECT_FALSE(MBBezier::fromArchive(QByteArray("not an archive")));

    // The preferences' own default for both keys reads as the default curve.
    platform::setPlayer(false);
    QFile::remove(platform::paths::preferencesFile());
    GVPreferences prefs;
    prefs.setModifierFlagsQuery([] { return 0u; });
    prefs.ReadPreferencesAnimora();
    for (const char* key : {"exportMovieMotionBlurBezier", "exportFrameMotionBlurBezier"}) {
        SCOPED_TRACE(key);
        const platform::Value& stored = platform::dictGet(prefs.mPrefDict(), QLatin1String(key));
        ASSERT_TRUE(stored.isData());
        const std::optional<MBBezier> landed = MBBezier::fromArchive(stored.toData());
        ASSERT_TRUE(landed);
        EXPECT_EQ(*landed, MBBezier::DefaultMBBezier());
    }
}

TEST(MBBezier, SpotsAreThePointsTheEditorShows)
{
    // Made with points: one per element, at the element's end point.
    const MBBezier shown(nullptr, nullptr, true);
    ASSERT_EQ(shown.mSpots().size(), 3u);
    const QPointF ends[] = {{0, 25}, {200, 200}, {400, 25}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shown.mSpots()[size_t(i)].mElemIndex, i);
        EXPECT_EQ(shown.mSpots()[size_t(i)].mSpotOrigin, ends[i]);
        EXPECT_FALSE(shown.mSpots()[size_t(i)].mSelected);
    }
    EXPECT_EQ(shown.elements(), MBBezier().elements()) << "no path: the default shape";
    EXPECT_EQ(shown.mMotionBlurEdit(), nullptr);
    // Without points, and a close (which has no point of its own).
    EXPECT_TRUE(MBBezier(nullptr, nullptr, false).mSpots().empty());
    platform::BezierPath closed;
    closed.moveToPoint({0, 10});
    closed.lineToPoint({400, 30});
    closed.closePath();
    const MBBezier withClose(&closed, nullptr, true);
    ASSERT_EQ(withClose.mSpots().size(), 2u);
    EXPECT_EQ(withClose.mSpots()[1].mSpotOrigin, QPointF(400, 30));
}

TEST(MBBezier, MovingASpotMovesItsEndPointOnlyAndCopiesLeaveThePoints)
{
    MBBezier curve(nullptr, nullptr, true);
    const auto before = curve.element(1);
    curve.mSpots()[1].mSelected = true;
    curve.SetSpotPoint(1, {210, 300});
    EXPECT_EQ(curve.mSpots()[1].mSpotOrigin, QPointF(210, 300));
    EXPECT_TRUE(curve.mSpots()[1].mSelected);
    EXPECT_EQ(curve.element(1).points[2], QPointF(210, 300));
    EXPECT_EQ(curve.element(1).points[0], before.points[0]) << "the handles stay";
    EXPECT_EQ(curve.element(1).points[1], before.points[1]);
    EXPECT_EQ(curve.mSpots()[0].mSpotOrigin, QPointF(0, 25));
    curve.SetSpotPoint(7, {1, 1}); // no such element: nothing
    EXPECT_EQ(curve.elementCount(), 3);

    // A copy is the curve alone: its weights, not the editor's points.
    const MBBezier copy = curve;
    EXPECT_TRUE(copy.mSpots().empty());
    EXPECT_EQ(copy.elements(), curve.elements());
    EXPECT_EQ(copy.CreateBlurWeight(5), curve.CreateBlurWeight(5));
    MBBezier assigned(nullptr, nullptr, true);
    assigned = curve;
    EXPECT_TRUE(assigned.mSpots().empty());
    EXPECT_EQ(assigned.element(1).points[2], QPointF(210, 300));
}
