// The movie export's pre-roll: a frame drawn to record volumes stores each
// sound-tracked sprite's volume for the frame; an ordinary frame does not.
// The volume recorded is the master volume scaled by the sprite's own. A
// frame's pass carries the export's counter and the stretched timeline's
// factor to the casts.
#include "tests/Stage/StageTestSupport.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVGLSong.h"

using namespace stagetest;

namespace {

class ExportVolumePassTest : public StageFixture {};

} // namespace

TEST_F(ExportVolumePassTest, OnlyTheRecordingFrameStoresVolumes)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({quadItem("Q", 0, 0, 100, QColor(255, 0, 0), 0, 20)}));
    GVSprite* sprite = view->mRootNode()->childAtIndex(0)->mSpriteOfItem();
    ASSERT_NE(sprite, nullptr);
    ANSpriteAnimation* params = sprite->mParams();
    params->SetUpVolumeArrayForExportingMovie(true);
    ASSERT_EQ(params->mDurationOfVolumeForExporting(), 21);
    ANAnimation* clock = mDoc->mAnimationObj();
    ScopedExportRunning exporting;
    for (int t : {5, 6}) {
        clock->setMPlayBackTime(t);
        exporting.mode().setFrameCounter(t);
        if (t == 5)
            view->DrawFrameRecordingVolumes();
        else
            view->GetCurrentImageFrame();
    }
    EXPECT_GT(params->mVolumeForExporting()[5], 0.0f) << "recorded";
    EXPECT_EQ(params->mVolumeForExporting()[6], 0.0f) << "an ordinary frame records nothing";
    params->SetUpVolumeArrayForExportingMovie(false);
}

TEST_F(ExportVolumePassTest, TheVolumeRecordedIsTheMasterVolumeScaledByTheSpritesOwn)
{
    STAGE_REQUIRE_GL(view);
    // Volumes run from 0 to 255, as the export's sound mix reads them.
    const struct {
        float master;
        double spriteVolume;
        float recorded;
    } cases[] = {{255, 255, 255}, {128, 255, 128}, {255, 51, 51}};
    const float savedMaster = gMasterVolume;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.master << " " << c.spriteVolume);
        Dict item = quadItem("Q", 0, 0, 100, QColor(255, 0, 0), 0, 20);
        Dict sprite = item[QStringLiteral("spriteDict")].toDict();
        Dict time = sprite[QStringLiteral("gTimeDict")].toDict();
        time[QStringLiteral("kTimeGenVolu")] = Value(c.spriteVolume);
        sprite[QStringLiteral("gTimeDict")] = Value(time);
        item[QStringLiteral("spriteDict")] = Value(sprite);
        ASSERT_TRUE(open({item}));
        ANSpriteAnimation* params = view->mRootNode()->childAtIndex(0)->mSpriteOfItem()->mParams();
        params->SetUpVolumeArrayForExportingMovie(true);
        gMasterVolume = c.master;
        {
            ScopedExportRunning exporting;
            mDoc->mAnimationObj()->setMPlayBackTime(5);
            exporting.mode().setFrameCounter(5);
            view->DrawFrameRecordingVolumes();
        }
        EXPECT_FLOAT_EQ(params->mVolumeForExporting()[5], c.recorded);
        params->SetUpVolumeArrayForExportingMovie(false);
    }
    gMasterVolume = savedMaster;
}

TEST_F(ExportVolumePassTest, AFrameCarriesTheExportsCounterAndTheStretchedTimeline)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({quadItem("Q", 0, 0, 100, QColor(255, 0, 0))}));
    GVSprite* sprite = view->mRootNode()->childAtIndex(0)->mSpriteOfItem();
    ASSERT_NE(sprite, nullptr);
    auto* quad = dynamic_cast<QuadCast*>(sprite->mCastOfSprite());
    ASSERT_NE(quad, nullptr);
    const auto drawn = [&] {
        quad->drawnExportFrame = -1;
        quad->drawnResampleFactor = -1.0;
        EXPECT_FALSE(view->GetCurrentImageFrame().isNull());
    };
    drawn();
    EXPECT_EQ(quad->drawnExportFrame, 0);
    EXPECT_EQ(quad->drawnResampleFactor, 1.0);
    {
        ScopedExportRunning exporting;
        exporting.mode().setFrameCounter(7);
        exporting.mode().setResampleFactor(2.0);
        drawn();
        EXPECT_EQ(quad->drawnExportFrame, 7);
        EXPECT_EQ(quad->drawnResampleFactor, 2.0);
        // The counter moved on: the next frame draws at the new one.
        exporting.mode().setFrameCounter(8);
        drawn();
        EXPECT_EQ(quad->drawnExportFrame, 8);
    }
    {
        // The motion-blur preview stretches the times but exports nothing.
        ScopedExportRunning preview(ExportMode::Purpose::Preview);
        preview.mode().setFrameCounter(9);
        preview.mode().setResampleFactor(4.0);
        drawn();
        EXPECT_EQ(quad->drawnExportFrame, 0);
        EXPECT_EQ(quad->drawnResampleFactor, 4.0);
    }
    drawn();
    EXPECT_EQ(quad->drawnExportFrame, 0);
    EXPECT_EQ(quad->drawnResampleFactor, 1.0);
}
