// The movie export's pre-roll: a frame drawn to record volumes stores each
// sound-tracked sprite's volume for the frame; an ordinary frame does not.
#include "tests/Stage/StageTestSupport.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"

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
    const ScopedExportRunning exporting;
    for (int t : {5, 6}) {
        clock->setMPlayBackTime(t);
        gExportFrameCounter = t;
        if (t == 5)
            view->DrawFrameRecordingVolumes();
        else
            view->GetCurrentImageFrame();
    }
    EXPECT_GT(params->mVolumeForExporting()[5], 0.0f) << "recorded";
    EXPECT_EQ(params->mVolumeForExporting()[6], 0.0f) << "an ordinary frame records nothing";
    params->SetUpVolumeArrayForExportingMovie(false);
    gExportFrameCounter = 0;
}
