#include "Classes/ExportMovie/ANExportFramePixels.h"

#include <gtest/gtest.h>

#include <QColor>

#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

namespace {

// Feeds constant sub-frames (value per counter) and collects the outputs.
struct SubFrameRun {
    std::vector<std::vector<uint8_t>> outputs;
    std::vector<int> completedAt;
};

SubFrameRun feed(ANExportAccumulator& acc, int from, int to, const std::function<uint8_t(int counter, size_t k)>& value)
{
    SubFrameRun run;
    std::vector<uint8_t> sub(acc.byteCount()), out(acc.byteCount());
    for (int counter = from; counter <= to; ++counter) {
        for (size_t k = 0; k < sub.size(); ++k)
            sub[k] = value(counter, k);
        if (acc.Accumulate(sub.data(), counter, out.data())) {
            run.outputs.push_back(out);
            run.completedAt.push_back(counter);
        }
    }
    return run;
}

} // namespace

// Weights that add up to a hair below or above 1 keep constant bytes exact.
TEST(ANExportAccumulator, ConstantPixelsStayExact)
{
    const std::vector<std::vector<double>> weightSets = {
        {0.1, 0.2, 0.3, 0.4},
        {1.0 / 3, 1.0 / 3, 1.0 / 3},
        {0.05, 0.15, 0.15, 0.15, 0.15, 0.15, 0.15, 0.05},
        std::vector<double>(7, 1.0 / 7),
    };
    const uint8_t pixel[] = {200, 100, 50, 255};
    for (const auto& weights : weightSets) {
        SCOPED_TRACE(weights.size());
        ANExportAccumulator acc(4 * 3, weights, 0);
        const SubFrameRun run = feed(acc, 0, int(weights.size()) * 2 - 1, [&](int, size_t k) { return pixel[k % 4]; });
        ASSERT_EQ(run.outputs.size(), 2u);
        for (const auto& out : run.outputs) {
            for (size_t k = 0; k < out.size(); ++k)
                EXPECT_EQ(out[k], pixel[k % 4]) << k;
        }
    }
}

TEST(ANExportAccumulator, GreysAreTheRoundedWeightedSum)
{
    const std::vector<double> weights = {0.1, 0.2, 0.3, 0.4};
    const uint8_t greys[] = {0, 60, 120, 180};
    const long expected = std::lround(0.1 * 0 + 0.2 * 60 + 0.3 * 120 + 0.4 * 180); // 120
    ANExportAccumulator acc(16, weights, 0);
    const SubFrameRun run = feed(acc, 0, 3, [&](int counter, size_t) { return greys[counter]; });
    ASSERT_EQ(run.outputs.size(), 1u);
    for (uint8_t b : run.outputs[0])
        EXPECT_EQ(b, expected);

    // Weights that overshoot cannot wrap: the sum is clamped.
    ANExportAccumulator loud(4, {0.6, 0.6}, 0);
    const SubFrameRun clamped = feed(loud, 0, 1, [](int, size_t) { return uint8_t(250); });
    ASSERT_EQ(clamped.outputs.size(), 1u);
    EXPECT_EQ(clamped.outputs[0], std::vector<uint8_t>(4, 255));
}

// An export starting at resampled frame 2 with 4 sub-frames makes its first
// output of frames 2-5 (not of 2-3 alone), and drops a trailing partial group.
TEST(ANExportAccumulator, GroupsStartAtTheFirstExportedFrame)
{
    struct Case {
        int from, to, n;
        std::vector<int> completedAt;
    };
    const Case cases[] = {
        {2, 13, 4, {5, 9, 13}},
        {2, 12, 4, {5, 9}},  // 10-12 incomplete: no frame
        {0, 39, 4, {3, 7, 11, 15, 19, 23, 27, 31, 35, 39}},
        {7, 9, 3, {9}},
        {-3, 2, 3, {-1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to << " n=" << c.n);
        std::vector<double> weights(size_t(c.n), 1.0 / c.n);
        ANExportAccumulator acc(4, weights, c.from);
        EXPECT_EQ(acc.SubFrameIndex(c.from), 0);
        // Each sub-frame carries its counter, so the output tells which were summed.
        const SubFrameRun run = feed(acc, c.from, c.to, [](int counter, size_t) { return uint8_t(counter + 10); });
        EXPECT_EQ(run.completedAt, c.completedAt);
        for (size_t g = 0; g < run.outputs.size(); ++g) {
            const int last = run.completedAt[g];
            const double mean = (last + 10) - (c.n - 1) / 2.0;
            EXPECT_EQ(run.outputs[g][0], uint8_t(std::lround(mean))) << "group " << g;
        }
    }
}

TEST(ANExportScaleToOutput, FlipsAndAveragesSupersampledPixels)
{
    // 4 x 2 render, bottom row first, 2:1 black and white columns; the top
    // row's first pixel is red so the flip shows.
    const int rowBytes = 64; // padded rows, as the reader's buffer has
    std::vector<uint8_t> render(size_t(rowBytes) * 2, 0);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = &render[size_t(y) * rowBytes + size_t(x) * 4];
            const uint8_t v = (x % 2) ? 255 : 0;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    }
    const QImage same = ANExportScaleToOutput(render.data(), QSize(4, 2), rowBytes, QSize(4, 2));
    render[size_t(rowBytes) + 0] = 255; // bottom-first: row 1 is the top row
    const QImage flipped = ANExportScaleToOutput(render.data(), QSize(4, 2), rowBytes, QSize(4, 2));
    EXPECT_EQ(QColor(flipped.pixel(0, 0)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(flipped.pixel(0, 1)), QColor(0, 0, 0));
    EXPECT_EQ(QColor(same.pixel(1, 1)), QColor(255, 255, 255));

    render[size_t(rowBytes) + 0] = 0;
    const QImage out = ANExportScaleToOutput(render.data(), QSize(4, 2), rowBytes, QSize(2, 1));
    ASSERT_EQ(out.size(), QSize(2, 1));
    for (int x = 0; x < 2; ++x) {
        const QColor c = out.pixelColor(x, 0);
        for (int v : {c.red(), c.green(), c.blue()}) {
            EXPECT_GE(v, 127);
            EXPECT_LE(v, 128);
        }
        EXPECT_EQ(c.alpha(), 255);
    }
    EXPECT_TRUE(ANExportScaleToOutput(render.data(), QSize(20, 2), rowBytes, QSize(2, 1)).isNull());
}
