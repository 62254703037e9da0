// The timeline's preparation of a document for an export and its restoring:
// playback, selection, the clock's rendering, the media flag, the master
// volume and texture filtering on a real GL context.
#include "tests/Timeline/TimelineWindowTestSupport.h"

#include "Classes/Document/GVGLManager.h"
#include "Classes/Objects/GVGLSong.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QTimer>

#include <GL/gl.h>

using namespace timelinetest;

namespace {

constexpr GLenum kMaxAnisotropy = 0x84FE;
constexpr GLenum kMaxMaxAnisotropy = 0x84FF;

class TimelineExportPrepTest : public TimelineFixture {};

TEST_F(TimelineExportPrepTest, PrepareStopsPlaybackAndRestoreKeepsItStopped)
{
    load({leaf("A"), leaf("B")});
    show();
    mTimeline->SelectSprite(byName("A"), false);
    ANAnimation* clock = mDoc->mAnimationObj();
    clock->PlayStopMovie();
    ASSERT_TRUE(clock->mAnimationOn());
    mMain->animateMedia = false;
    mMain->selector = 3;

    mTimeline->SetStatusExportMovie(true);
    EXPECT_FALSE(clock->mAnimationOn()) << "playback stops";
    EXPECT_TRUE(SelectedSprites.empty());
    EXPECT_EQ(CurrentSprite, nullptr);
    EXPECT_EQ(mMain->selector, 0) << "the tool is cleared";
    EXPECT_TRUE(mMain->animateMedia) << "media play with the export";
    EXPECT_FALSE(clock->mRenderTimer() && clock->mRenderTimer()->isActive()) << "the clock does not render";

    mTimeline->SetStatusExportMovie(false);
    EXPECT_FALSE(mMain->animateMedia) << "the old media flag is back";
    EXPECT_FALSE(clock->mAnimationOn()) << "playback is not restarted";
    ASSERT_TRUE(clock->mRenderTimer());
    EXPECT_TRUE(clock->mRenderTimer()->isActive()) << "the clock renders again";
}

TEST_F(TimelineExportPrepTest, TheMasterVolumeIsFullDuringTheExportAndComesBack)
{
    load({leaf("A")});
    const float before = gMasterVolume;
    gMasterVolume = 100.0f;
    mTimeline->SetVolumeArrayForExportingMovie(true);
    EXPECT_EQ(gMasterVolume, 255.0f);
    EXPECT_EQ(mTimeline->mWasMasterVolume(), 100.0f);
    mTimeline->SetVolumeArrayForExportingMovie(false);
    EXPECT_EQ(gMasterVolume, 100.0f);
    gMasterVolume = before;
}

TEST_F(TimelineExportPrepTest, AnisotropyIsRaisedOnTheBoundTextureAndPutBack)
{
    // Without a context there is nothing to raise and nothing to restore.
    mTimeline->SetAnisotropy(true);
    EXPECT_EQ(mTimeline->mWasAnisotropy(), -1.0f);
    mTimeline->SetAnisotropy(false);

    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    ASSERT_TRUE(context.create());
    ASSERT_TRUE(context.makeCurrent(&surface));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    auto current = [] {
        GLfloat v = 0.0f;
        glGetTexParameterfv(GL_TEXTURE_2D, kMaxAnisotropy, &v);
        return v;
    };
    if (!GVGLManager::OpenGLExtensionIsSupported("GL_EXT_texture_filter_anisotropic")) {
        mTimeline->SetAnisotropy(true);
        EXPECT_EQ(mTimeline->mWasAnisotropy(), -1.0f);
        mTimeline->SetAnisotropy(false);
    } else {
        GLfloat max = 0.0f;
        glGetFloatv(kMaxMaxAnisotropy, &max);
        ASSERT_GE(max, 2.0f);
        glTexParameterf(GL_TEXTURE_2D, kMaxAnisotropy, 2.0f);
        mTimeline->SetAnisotropy(true);
        EXPECT_EQ(mTimeline->mWasAnisotropy(), 2.0f);
        EXPECT_EQ(current(), max);
        mTimeline->SetAnisotropy(false);
        EXPECT_EQ(current(), 2.0f);
    }
    glDeleteTextures(1, &texture);
    context.doneCurrent();
}

} // namespace
