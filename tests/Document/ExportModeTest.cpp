// The export mode: which one runs, as modes begin and end in and out of
// order, and what the old flag says meanwhile.
#include "Classes/Document/ExportGlobals.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct ExportModeTest : ::testing::Test {
    void TearDown() override { gExportRunning = false; }
};

TEST_F(ExportModeTest, TheLastBegunRunsAndEndingPutsBackTheOneBefore)
{
    EXPECT_EQ(ExportMode::Running(), nullptr);
    EXPECT_FALSE(ExportRunning());
    ExportMode outer, inner;
    outer.Begin();
    EXPECT_EQ(ExportMode::Running(), &outer);
    EXPECT_TRUE(gExportRunning);
    inner.Begin();
    EXPECT_EQ(ExportMode::Running(), &inner);
    // Beginning again changes nothing.
    outer.Begin();
    EXPECT_EQ(ExportMode::Running(), &inner);
    inner.End();
    EXPECT_EQ(ExportMode::Running(), &outer);
    EXPECT_TRUE(gExportRunning);
    EXPECT_FALSE(inner.isRunning());
    // Ending one not running changes nothing.
    inner.End();
    EXPECT_EQ(ExportMode::Running(), &outer);
    outer.End();
    EXPECT_EQ(ExportMode::Running(), nullptr);
    EXPECT_FALSE(ExportRunning());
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

TEST_F(ExportModeTest, TheBareFlagCountsAsAnExportWithoutAnOwner)
{
    gExportRunning = true;
    const ExportMode* bare = ExportMode::Running();
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(ExportRunning());
    gExportRunning = false;
    EXPECT_EQ(ExportMode::Running(), nullptr);
}

} // namespace
