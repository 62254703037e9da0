// The timeline's preparation of a document for an export and its restoring:
// playback, selection, the clock's rendering, the media flag, the master
// volume and texture filtering on a real GL context.
#include "tests/Timeline/TimelineWindowTestSupport.h"

#include "Classes/Document/GVGLManager.h"
#include "Classes/Objects/GVGLSong.h"
#include "Classes/Timeline/GVSprites.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QTimer>

#include <GL/gl.h>

using namespace timelinetest;

namespace {

// These two are given by value, so the file needs no extension header for them. The first is read
// and set per texture, the second is the renderer's limit, read once through glGetFloatv.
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
    // The media flag and the tool start at values that differ from what the export sets, so both
    // the change and the later return of the flag can be seen.
    mMain->animateMedia = false;
    mMain->selector = 3;

    mTimeline->SetStatusExportMovie(true);
    EXPECT_FALSE(clock->mAnimationOn()) << "playback stops";
    EXPECT_TRUE(SelectedSprites.empty());
    EXPECT_EQ(CurrentSprite, nullptr);
    EXPECT_EQ(mMain->selector, 0) << "the tool is cleared";
    EXPECT_TRUE(mMain->animateMedia) << "media play with the export";
    // The clock may have no render timer at this point, and a missing timer counts as not
    // rendering just as an inactive one does.
    EXPECT_FALSE(clock->mRenderTimer() && clock->mRenderTimer()->isActive()) << "the clock does not render";

    mTimeline->SetStatusExportMovie(false);
    EXPECT_FALSE(mMain->animateMedia) << "the old media flag is back";
    EXPECT_FALSE(clock->mAnimationOn()) << "playback is not restarted";
    // The timer is dereferenced below, so a null one has to end the test here.
    ASSERT_TRUE(clock->mRenderTimer());
    // Stopped, its timer may sleep already; a request for a redraw runs it.
    clock->setNeedsRedraw();
    EXPECT_TRUE(clock->mRenderTimer()->isActive()) << "the clock renders again";
}

TEST_F(TimelineExportPrepTest, TheMasterVolumeIsFullDuringTheExportAndComesBack)
{
    load({leaf("A")});
    // The volume is a global shared with other tests, so its value is kept here and written back
    // on the last line. The checks between are EXPECTs, which let a failing run still reach that
    // line.
    const float before = gMasterVolume;
    // 100 differs from the full 255, so the trace is 100, then 255 with 100 saved in the timeline,
    // then 100 again.
    gMasterVolume = 100.0f;
    mTimeline->SetVolumeArrayForExportingMovie(true);
    EXPECT_EQ(gMasterVolume, 255.0f);
    EXPECT_EQ(mTimeline->mWasMasterVolume(), 100.0f);
    mTimeline->SetVolumeArrayForExportingMovie(false);
    EXPECT_EQ(gMasterVolume, 100.0f);
    gMasterVolume = before;
}

TEST(TimelineExportAnisotropy, RaisedOnlyWhereTheRendererFiltersInHardware)
{
    struct Case {
        bool extension;
        const char* renderer;
        bool usable;
    };
    // The first row has "LLVM" in its name and is still usable, so matching on that word alone
    // would be too broad; the name to reject is "llvmpipe". The upper-case row requires the match
    // to ignore case. The same Intel name appears with and without the extension, which shows that
    // the name alone does not decide.
    const Case cases[] = {
        {true, "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", true},
        {true, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true},
        {false, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        // Mesa's software rasterizers: their anisotropic sampler has no
        // bound on the texels it visits.
        {true, "llvmpipe (LLVM 15.0.6, 256 bits)", false},
        {true, "LLVMPIPE", false},
        {true, "softpipe", false},
        {true, "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GVSprites::AnisotropyIsUsable(c.extension, QByteArray(c.renderer)), c.usable) << c.renderer;
}

TEST_F(TimelineExportPrepTest, AnisotropyIsRaisedOnTheBoundTextureAndPutBackOnIt)
{
    // Without a context there is nothing to raise and nothing to restore.
    mTimeline->SetAnisotropy(true);
    // -1 marks that no value was saved, so the closing call has nothing to write back.
    EXPECT_EQ(mTimeline->mWasAnisotropy(), -1.0f);
    mTimeline->SetAnisotropy(false);

    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    ASSERT_TRUE(context.create());
    ASSERT_TRUE(context.makeCurrent(&surface));
    GLuint textures[2] = {0, 0};
    glGenTextures(2, textures);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    // Reading a texture's parameter requires binding it, so the lambda notes the current binding
    // and puts it back. Without that, the checks themselves would change which texture the
    // timeline works on.
    auto anisotropyOf = [](GLuint texture) {
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glBindTexture(GL_TEXTURE_2D, texture);
        GLfloat v = 0.0f;
        glGetTexParameterfv(GL_TEXTURE_2D, kMaxAnisotropy, &v);
        glBindTexture(GL_TEXTURE_2D, GLuint(bound));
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
        // 2 is neither the default of 1 nor, on most hardware, the maximum, so a restore that
        // merely reset the default would be noticed.
        glTexParameterf(GL_TEXTURE_2D, kMaxAnisotropy, 2.0f);

        // What the export asks of this renderer.
        const QByteArray renderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        mTimeline->SetAnisotropy(true);
        // The expectation follows the same predicate that the table test checks, so this part
        // holds on hardware and software renderers alike.
        if (GVSprites::AnisotropyIsUsable(true, renderer)) {
            EXPECT_EQ(anisotropyOf(textures[0]), max);
        } else {
            EXPECT_EQ(mTimeline->mWasAnisotropy(), -1.0f) << renderer.constData();
            EXPECT_EQ(anisotropyOf(textures[0]), 2.0f) << "left as the stage draws it";
        }
        mTimeline->SetAnisotropy(false);
        // Holds after either branch: the value was raised and put back, or never changed.
        EXPECT_EQ(anisotropyOf(textures[0]), 2.0f);

        // Where it is raised, the end puts the value back on the texture
        // that was raised, even when another one is bound by then.
        mTimeline->ApplyAnisotropy(true, true);
        // Passing usability as the second argument takes the renderer's name out of the decision,
        // so raising and restoring also run on a software rasterizer. The saved value is the 2 set
        // above.
        EXPECT_EQ(mTimeline->mWasAnisotropy(), 2.0f);
        EXPECT_EQ(anisotropyOf(textures[0]), max);
        // Binding the other texture between the two calls shows that the restore goes by the
        // remembered texture, not by the current binding.
        glBindTexture(GL_TEXTURE_2D, textures[1]);
        mTimeline->ApplyAnisotropy(false, true);
        EXPECT_EQ(anisotropyOf(textures[0]), 2.0f);
        // This texture was never given a value, so it must still have GL's default of 1.
        EXPECT_EQ(anisotropyOf(textures[1]), 1.0f) << "the texture bound at the end is not touched";
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(GLuint(bound), textures[1]) << "the binding is left as it was";
    }
    // Deleting textures needs their context to be current, so this comes before doneCurrent.
    glDeleteTextures(2, textures);
    context.doneCurrent();
}

} // namespace
