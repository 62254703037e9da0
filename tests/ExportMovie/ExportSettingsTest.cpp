/*
 * Checks two pure calculations of the export against tables of cases: the time scale and sample
 * duration chosen for a frame rate, and the enlarged render size chosen for an output size under
 * the GL limits.
 */
#include "Classes/ExportMovie/ExportSettings.h"

#include <gtest/gtest.h>

TEST(ExportSettings, RateTable)
{
    struct Case {
        double rate;
        int timeScale;
        int64_t sampleDuration;
        // False on the 600 fallback even where the rate divides it evenly, as 12 and 15 do.
        bool exact;
    };
    // Rates outside the known ones fall back to 600 units a second with the duration truncated:
    // 600 / 7 = 85.7 gives 85. 29.97005 still matches 30000/1001, but 29.9702 does not. Zero and
    // negative rates give duration 0.
    const Case cases[] = {
        {60, 6000, 100, true},          {59.94, 5994, 100, true},   {50, 5000, 100, true},
        {30, 3000, 100, true},          {29.97, 30000, 1001, true}, {29.97005, 30000, 1001, true},
        {25, 2500, 100, true},          {24, 2400, 100, true},      {23.98, 23976, 1000, true},
        {12, 600, 50, false},           {15, 600, 40, false},       {7, 600, 85, false},
        {29.9702, 600, 20, false},      {0, 600, 0, false},         {-5, 600, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const ExportTiming t = SetTimeScaleAndSampleDuration(c.rate);
        EXPECT_EQ(t.timeScale, c.timeScale);
        EXPECT_EQ(t.sampleDuration, c.sampleDuration);
        EXPECT_EQ(t.exactSampleDuration, c.exact);
    }
}

TEST(ExportSettings, RenderSizes)
{
    const ExportRenderLimits roomy{16384, 16384, 16384};
    struct Case {
        QSize out;
        ExportRenderLimits limits;
        // Empty when the size is refused.
        std::optional<QSize> render;
    };
    // Scaled sides are truncated, not rounded: 1024 * 1.4 = 1433.6 gives 1433, and 7 * 2.4 = 16.8
    // gives 16. With a limit of 1200 on an 800 wide output the factor drops from 2.0 to 1.5.
    const Case cases[] = {
        {{200, 150}, roomy, QSize(480, 360)},     // 2.4
        {{300, 1000}, roomy, QSize(720, 2400)},   // the smaller side decides
        {{301, 400}, roomy, QSize(602, 800)},     // 2.0
        {{800, 600}, roomy, QSize(1600, 1200)},
        {{1024, 1024}, roomy, QSize(1433, 1433)}, // 1.4
        {{1920, 1080}, roomy, QSize(1920, 1080)}, // 1.0
        {{5, 7}, roomy, QSize(12, 16)},
        // Lowered to the largest factor that fits, by the tighter limit.
        {{800, 600}, {1200, 16384, 16384}, QSize(1200, 900)},
        {{800, 600}, {16384, 1000, 16384}, QSize(1000, 750)},
        {{800, 600}, {16384, 16384, 660}, QSize(880, 660)},
        {{800, 600}, {800, 800, 800}, QSize(800, 600)},
        // Unknown limits do not limit.
        {{200, 150}, {0, 0, 0}, QSize(480, 360)},
        // Refused: even the output does not fit, or there is none.
        {{4000, 600}, {2048, 4096, 4096}, std::nullopt},
        {{0, 600}, roomy, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.out.width() << "x" << c.out.height() << " limits "
                                        << c.limits.maxRenderbufferSize << "/" << c.limits.maxViewportWidth << "/"
                                        << c.limits.maxViewportHeight);
        EXPECT_EQ(MakeInputRenderSize(c.out, c.limits), c.render);
    }
}
