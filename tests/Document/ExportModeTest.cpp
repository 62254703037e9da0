// The export mode: which one runs, as modes begin and end in and out of
// order; previews that stretch the timeline without exporting; the
// counter and factor a frame reaches through its draw pass.
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Objects/DrawPass.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct ExportModeTest : ::testing::Test {
    void TearDown() override { EXPECT_EQ(ExportMode::Resampling(), nullptr) << "a mode outlived its test"; }
};

TEST_F(ExportModeTest, TheLastBegunRunsAndEndingPutsBackTheOneBefore)
{
    EXPECT_EQ(ExportMode::Running(), nullptr);
    EXPECT_FALSE(ExportRunning());
    ExportMode outer, inner;
    outer.Begin();
    EXPECT_EQ(ExportMode::Running(), &outer);
    EXPECT_TRUE(ExportRunning());
    inner.Begin();
    EXPECT_EQ(ExportMode::Running(), &inner);
    // Beginning again changes nothing.
    outer.Begin();
    EXPECT_EQ(ExportMode::Running(), &inner);
    inner.End();
    EXPECT_EQ(ExportMode::Running(), &outer);
    EXPECT_TRUE(ExportRunning());
    EXPECT_FALSE(inner.isRunning());
    // Ending one not running changes nothing.
    inner.End();
    EXPECT_EQ(ExportMode::Running(), &outer);
    outer.End();
    EXPECT_EQ(ExportMode::Running(), nullptr);
    EXPECT_FALSE(ExportRunning());
}

// The flag reads whether an export runs; set, it runs a mode of its own,
// which it alone ends.
TEST_F(ExportModeTest, TheRunningFlagReadsAndSetsAModeOfItsOwn)
{
    EXPECT_FALSE(gExportRunning);
    EXPECT_FALSE(gIsExporting);
    {
        const ScopedExportRunning exporting;
        EXPECT_TRUE(gExportRunning);
        EXPECT_TRUE(gIsExporting);
        // Clearing the flag leaves an export's own mode running.
        gExportRunning = false;
        EXPECT_TRUE(gExportRunning);
        EXPECT_EQ(ExportMode::Running(), &exporting.mode());
    }
    gExportRunning = true;
    EXPECT_TRUE(ExportRunning());
    EXPECT_TRUE(gIsExporting) << "one flag under both names";
    gIsExporting = true;
    gIsExporting = false;
    EXPECT_FALSE(ExportRunning());
    EXPECT_FALSE(gExportRunning);
    // A preview stretches the timeline but is no export.
    const ScopedExportRunning preview(ExportMode::Purpose::Preview);
    EXPECT_FALSE(gExportRunning);
}

TEST_F(ExportModeTest, OneEndedOutOfOrderLeavesTheOthersRunning)
{
    ExportMode a, b, c;
    a.Begin();
    b.Begin();
    c.Begin();
    b.End();
    EXPECT_EQ(ExportMode::Running(), &c);
    c.End();
    EXPECT_EQ(ExportMode::Running(), &a);
    a.End();
    EXPECT_FALSE(ExportRunning());
    // Once ended, a mode begins afresh on top.
    b.Begin();
    EXPECT_EQ(ExportMode::Running(), &b);
    b.End();
    EXPECT_EQ(ExportMode::Running(), nullptr);
}

TEST_F(ExportModeTest, AModeGoneWhileRunningEnds)
{
    ExportMode outer;
    outer.Begin();
    {
        ExportMode dropped;
        dropped.Begin();
        const ScopedExportRunning scoped;
        EXPECT_EQ(ExportMode::Running(), &scoped.mode());
    }
    EXPECT_EQ(ExportMode::Running(), &outer);
    {
        auto gone = std::make_unique<ExportMode>();
        gone->Begin();
    }
    EXPECT_EQ(ExportMode::Running(), &outer);
    outer.End();
    EXPECT_FALSE(ExportRunning());
}

TEST_F(ExportModeTest, APreviewStretchesTimesButIsNoExport)
{
    ExportMode preview(ExportMode::Purpose::Preview);
    preview.Begin();
    preview.setResampleFactor(4.0);
    EXPECT_EQ(ExportMode::Running(), nullptr);
    EXPECT_FALSE(ExportRunning());
    EXPECT_EQ(ExportMode::Resampling(), &preview);
    {
        // An export begun on top runs and stretches; a preview begun on
        // top of that stretches but leaves the export running.
        ExportMode exporting;
        exporting.Begin();
        EXPECT_EQ(ExportMode::Running(), &exporting);
        EXPECT_EQ(ExportMode::Resampling(), &exporting);
        ExportMode inner(ExportMode::Purpose::Preview);
        inner.Begin();
        EXPECT_EQ(ExportMode::Running(), &exporting);
        EXPECT_EQ(ExportMode::Resampling(), &inner);
    }
    EXPECT_EQ(ExportMode::Resampling(), &preview);
    EXPECT_FALSE(ExportRunning());
    preview.End();
    EXPECT_EQ(ExportMode::Resampling(), nullptr);
}

TEST_F(ExportModeTest, AFactorThatIsNoPositiveNumberCountsAsOne)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double set, got;
    } cases[] = {{4.0, 4.0}, {0.4995, 0.4995}, {1.0, 1.0}, {0.0, 1.0}, {-2.0, 1.0}, {inf, 1.0}, {-inf, 1.0},
                 {std::nan(""), 1.0}};
    ExportMode mode;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        mode.setResampleFactor(7.0);
        mode.setResampleFactor(c.set);
        EXPECT_EQ(mode.resampleFactor(), c.got);
    }
}

TEST_F(ExportModeTest, AFrameReachesTheCounterAndFactorThroughItsPass)
{
    DrawPass pass;
    EXPECT_EQ(pass.exportFrame(), 0);
    EXPECT_EQ(pass.resampleFactor(), 1.0);
    ScopedExportRunning exporting;
    exporting.mode().setFrameCounter(42);
    exporting.mode().setResampleFactor(2.5);
    // A pass drawn for no export sees neither, whatever runs meanwhile.
    EXPECT_EQ(pass.exportFrame(), 0);
    EXPECT_EQ(pass.resampleFactor(), 1.0);
    pass.exportMode = &exporting.mode();
    pass.resampling = &exporting.mode();
    EXPECT_EQ(pass.exportFrame(), 42);
    EXPECT_EQ(pass.resampleFactor(), 2.5);
    // The counter moves on under the pass of the frame being drawn.
    exporting.mode().setFrameCounter(43);
    EXPECT_EQ(pass.exportFrame(), 43);
}

} // namespace
