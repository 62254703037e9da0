// Movie textures on movies made by the test: sizes, the time rules, the
// picture each time uploads (read back from GL), start and stop counting,
// real-time play against a hand-driven clock, looping, sound-only and
// damaged files, and the media registry handing them out.
#include "Classes/Document/ANNotificationNames.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Objects/GVGLTexMovie.h"
#include "Platform/Media/SilentAudioOutput.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Media/TimeSource.h"
#include "tests/Document/TestDocumentHost.h"
#include "tests/Objects/TimeBasedTextureTestSupport.h"
#include "tests/Platform/Media/MediaFixtures.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QThread>

#include <GL/gl.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using mediatest::colourForFrame;
using mediatest::frameForColour;

// ---------------------------------------------------------------------------
// The rules as plain functions

TEST(GVGLTexMovieRules, TimeValue)
{
    struct Case {
        const char* name;
        double t, startAt, scale, duration;
        bool repeat;
        double resample;
        double expected;
    };
    const Case cases[] = {
        // 9.5 s with a 2 s offset in a 10 s movie at 600 units per second.
        {"wraps to 1.5 s", 9.5, 2.0, 600, 10.0, true, 1.0, 900},
        {"past the end without repeat", 9.5, 2.0, 600, 10.0, false, 1.0, 6900},
        {"within the movie", 3.25, 0.0, 600, 10.0, true, 1.0, 1950},
        {"export stretched by 2", 9.5, 2.0, 600, 10.0, false, 2.0, 4050},
        {"a factor of 0 counts as 1", 1.0, 0.0, 600, 10.0, false, 0.0, 600},
        {"a negative factor counts as 1", 1.0, 0.0, 600, 10.0, false, -3.0, 600},
        // Shorter than one unit: no wrap (and no division by zero).
        {"duration below one unit", 5.0, 0.0, 600, 0.001, true, 1.0, 3000},
        {"duration of exactly one unit", 5.25, 0.0, 4, 0.25, true, 1.0, 0},
        // The fraction of a unit is dropped, toward zero.
        {"truncated", 0.0999, 0.0, 10, 10.0, false, 1.0, 0},
        {"no time scale", 3.0, 1.0, 0, 10.0, true, 1.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GVGLTexMovie::MovieTimeValue(c.t, c.startAt, c.scale, c.duration, c.repeat, c.resample),
                  c.expected);
    }
}

TEST(GVGLTexMovieRules, FloatTimesOnAPictureBoundaryReachThatPicture)
{
    // Users pass frames / 60 as floats; 0.7f is a hair below 0.7 and must
    // still land on unit 7 of a 10-unit time scale, not on unit 6. The
    // same for every sprite frame of a 12800-unit scale (a common movie
    // time base) at 10 pictures per second.
    EXPECT_EQ(GVGLTexMovie::MovieTimeValue(0.7f, 0.0, 10, 100.0, false, 1.0), 7);
    for (int frame = 0; frame < 600; frame += 6) {
        const float t = static_cast<float>(frame) / 60.0f;
        const double value = GVGLTexMovie::MovieTimeValue(t, 0.0, 12800, 100.0, false, 1.0);
        EXPECT_EQ(value, frame / 6 * 1280) << "frame " << frame;
    }
}

TEST(GVGLTexMovieRules, HugeAndInvalidTimesStayFinite)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (double t : {1e30, -1e30, inf, -inf, std::nan("")}) {
        for (bool repeat : {false, true}) {
            const double v = GVGLTexMovie::MovieTimeValue(t, 0.5, 90000, 10.0, repeat, 1.0);
            EXPECT_TRUE(std::isfinite(v)) << t;
            if (repeat && std::isfinite(t)) {
                EXPECT_LT(std::abs(v), 900000.0) << t; // within the movie's units
            }
        }
    }
}

TEST(GVGLTexMovieRules, TextureLayout)
{
    struct Case {
        QSize natural;
        int maxTexture;
        QSize picture;
        int texWidth, texHeight;
        float ratioWidth, ratioHeight;
    };
    const Case cases[] = {
        {{320, 240}, 16384, {320, 240}, 512, 256, 0.625f, 0.9375f},
        {{256, 256}, 16384, {256, 256}, 256, 256, 1.0f, 1.0f},
        {{1280, 720}, 8192, {1280, 720}, 2048, 1024, 0.625f, 0.703125f},
        {{1, 1}, 8192, {1, 1}, 1, 1, 1.0f, 1.0f},
        // Beyond the maximum: scaled to fit, aspect kept; the ratios follow
        // the scaled picture.
        {{3000, 1000}, 2048, {2048, 683}, 2048, 1024, 1.0f, 683.0f / 1024.0f},
        {{1000, 3000}, 2048, {683, 2048}, 1024, 2048, 683.0f / 1024.0f, 1.0f},
        // A maximum that is no power of two counts as the one below it.
        {{3000, 1000}, 3000, {2048, 683}, 2048, 1024, 1.0f, 683.0f / 1024.0f},
        {{2049, 16}, 4096, {2049, 16}, 4096, 16, 2049.0f / 4096.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.natural.width() << "x" << c.natural.height() << " max " << c.maxTexture);
        const GVGLTexMovie::TextureLayout l = GVGLTexMovie::TextureLayoutForMovie(c.natural, c.maxTexture);
        ASSERT_TRUE(l.valid);
        EXPECT_EQ(l.picture, c.picture);
        EXPECT_EQ(l.texWidth, c.texWidth);
        EXPECT_EQ(l.texHeight, c.texHeight);
        EXPECT_FLOAT_EQ(l.ratioWidth, c.ratioWidth);
        EXPECT_FLOAT_EQ(l.ratioHeight, c.ratioHeight);
    }
    // No picture, no renderer, or a texture beyond the byte limit.
    EXPECT_FALSE(GVGLTexMovie::TextureLayoutForMovie(QSize(0, 10), 4096).valid);
    EXPECT_FALSE(GVGLTexMovie::TextureLayoutForMovie(QSize(10, 10), 0).valid);
    EXPECT_FALSE(GVGLTexMovie::TextureLayoutForMovie(QSize(100000, 100000), 1 << 30).valid);
    EXPECT_FALSE(GVGLTexMovie::TextureLayoutForMovie(QSize(-5, -5), 4096).valid);
}

// ---------------------------------------------------------------------------
// With GL, generated movies and a hand-driven clock

class MovieTextureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mGL.makeCurrent())
            ANIMORA_NO_GL("no OpenGL context on this display");
        platform::MoviePlayerOptions options;
        options.time = &mTime;
        options.makeOutput = [this](const platform::AudioFormat& f) {
            return std::make_unique<platform::SilentAudioOutput>(f, &mTime);
        };
        GVGLTexMovie::SetPlayerOptions(options);
    }
    void TearDown() override
    {
        GVGLTexMovie::SetPlayerOptions(platform::MoviePlayerOptions());
        mGL.release();
    }

    // A movie texture on the test's clock values.
    std::unique_ptr<GVGLTexMovie> open(const QString& path)
    {
        auto texture = GVGLTexMovie::Create(path, nullptr);
        if (texture)
            texture->SetClockPointers(&mFrame, &mRunning, &mAnimateMedia);
        return texture;
    }

    // Level 0 of the texture, rows as uploaded (the picture's top first).
    QImage texels(const GVGLTexMovie& t)
    {
        QImage out(t.texWidth(), t.texHeight(), QImage::Format_RGBA8888);
        glBindTexture(GL_TEXTURE_2D, t.mTexBind());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.bits());
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return out;
    }

    // The frame whose colour the middle of the picture shows, -1 if none.
    int shownFrame(const GVGLTexMovie& t)
    {
        const QImage image = texels(t);
        const int x = static_cast<int>(t.texRatioWidth() * t.texWidth()) / 2;
        const int y = static_cast<int>(t.texRatioHeight() * t.texHeight()) / 2;
        return frameForColour(image.pixelColor(x, y));
    }

    // Draws (updates) at a new clock frame.
    void drawAt(GVGLTexMovie& t, int frame)
    {
        mFrame = frame;
        t.updateMovieTexture(mExport);
    }

    // Keeps drawing at fresh clock frames, for a bounded while, until the
    // texture shows `wanted`; answers every frame it showed meanwhile.
    std::vector<int> drawUntilShown(GVGLTexMovie& t, int wanted)
    {
        std::vector<int> seen;
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            drawAt(t, mFrame + 1);
            const int shown = shownFrame(t);
            if (seen.empty() || seen.back() != shown)
                seen.push_back(shown);
            if (shown == wanted)
                break;
            QThread::msleep(2);
        }
        return seen;
    }

    static QString movie(const QString& name, const mediatest::MovieRecipe& recipe)
    {
        const QString path = mediatest::scratchFolder() + QLatin1Char('/') + name;
        if (!QFile::exists(path)) {
            QString error;
            EXPECT_TRUE(mediatest::writeMovie(path, recipe, &error)) << qPrintable(error);
        }
        return path;
    }

    texturetest::SharedGLContext mGL;
    platform::ManualTimeSource mTime;
    int mFrame = 0;
    bool mRunning = false;
    bool mAnimateMedia = true;
    // The export the frames are drawn for; null while they are seen.
    const ExportMode* mExport = nullptr;
};

TEST_F(MovieTextureTest, SizesAndRatiosFollowTheMovie)
{
    mediatest::MovieRecipe recipe;
    recipe.frames = 3;
    recipe.width = 320;
    recipe.height = 240;
    const QString wide = movie(QStringLiteral("tex-320x240.mov"), recipe);
    recipe.width = recipe.height = 256;
    const QString square = movie(QStringLiteral("tex-256x256.mov"), recipe);

    auto t = open(wide);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->texKind(), GVGLTexture::kKindTimeBased);
    EXPECT_EQ(t->mTexTarget(), GVGLTexture::kTexture2D);
    EXPECT_EQ(t->texSourceChannels(), GVGLTexture::kRGBA8);
    EXPECT_EQ(t->texWidth(), 512);
    EXPECT_EQ(t->texHeight(), 256);
    EXPECT_FLOAT_EQ(t->texRatioWidth(), 0.625f);
    EXPECT_FLOAT_EQ(t->texRatioHeight(), 0.9375f);
    EXPECT_EQ(t->OriginalSize(), QSizeF(320, 240));
    EXPECT_EQ(t->size(), QSizeF(512, 256));
    EXPECT_EQ(t->mMediaPath(), wide);
    EXPECT_EQ(t->mThumbnail().size(), QSize(75, 75));
    EXPECT_NEAR(t->mMediaDuration(), 0.3, 1e-3);
    EXPECT_GT(t->mMovieTimeScale, 0.0f);
    ASSERT_NE(t->getTexture(), nullptr);
    EXPECT_EQ(*t->getTexture(), t->mTexBind());
    EXPECT_TRUE(glIsTexture(t->mTexBind()));
    EXPECT_EQ(t->mStartAt(), 0.0f);
    EXPECT_TRUE(t->mAutoRepeat());
    EXPECT_FALSE(t->mDontRestartWhenLoop());
    EXPECT_EQ(t->mMovieVolume(), 255);
    // The GL texture is as large as the fields say, and the wrap GL has is
    // the one texWrap records.
    glBindTexture(GL_TEXTURE_2D, t->mTexBind());
    GLint w = 0, h = 0, wrap = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 256);
    EXPECT_EQ(wrap, t->texWrap());

    // The first picture is there at once; outside it the texture is clear.
    const QImage level0 = texels(*t);
    EXPECT_EQ(frameForColour(level0.pixelColor(160, 120)), 0);
    EXPECT_EQ(level0.pixel(400, 100), 0u);
    EXPECT_EQ(level0.pixel(100, 250), 0u);

    auto s = open(square);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->texWidth(), 256);
    EXPECT_EQ(s->texHeight(), 256);
    EXPECT_EQ(s->texRatioWidth(), 1.0f);
    EXPECT_EQ(s->texRatioHeight(), 1.0f);
}

TEST_F(MovieTextureTest, APictureBeyondTheTextureLimitIsDecodedScaledToFit)
{
    mediatest::MovieRecipe recipe;
    recipe.frames = 3;
    recipe.width = 320;
    recipe.height = 240;
    const QString wide = movie(QStringLiteral("tex-320x240.mov"), recipe);
    platform::MoviePlayerOptions options = GVGLTexMovie::PlayerOptions();
    options.maxSide = 200; // counts as 128, the power of two within it
    GVGLTexMovie::SetPlayerOptions(options);

    auto t = open(wide);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->mMovie()->outputSize(), QSize(128, 96));
    EXPECT_EQ(t->texWidth(), 128);
    EXPECT_EQ(t->texHeight(), 128);
    EXPECT_FLOAT_EQ(t->texRatioWidth(), 1.0f);
    EXPECT_FLOAT_EQ(t->texRatioHeight(), 0.75f);
    // The movie's own size stays what it is.
    EXPECT_EQ(t->OriginalSize(), QSizeF(320, 240));
    glBindTexture(GL_TEXTURE_2D, t->mTexBind());
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 128);
    // The whole scaled picture is in the texture, the rest is clear.
    t->SetMediaTime(0.1f, mExport);
    drawAt(*t, 1);
    const QImage level0 = texels(*t);
    EXPECT_EQ(frameForColour(level0.pixelColor(2, 2)), 1);
    EXPECT_EQ(frameForColour(level0.pixelColor(125, 93)), 1);
    EXPECT_EQ(level0.pixel(64, 100), 0u);
}

TEST_F(MovieTextureTest, SettingTheMediaTimeUploadsThatPicture)
{
    // 20 pictures at 10 per second, each its own colour.
    auto t = open(mediatest::colourMovie());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->texWidth(), 64);
    EXPECT_EQ(t->texHeight(), 64);
    struct Step {
        float t;
        int frame;
    };
    // Forward, backward across key frames, and the last picture.
    const Step steps[] = {{0.0f, 0}, {0.3f, 3}, {0.7f, 7}, {1.2f, 12}, {0.5f, 5}, {1.9f, 19}, {0.1f, 1}};
    int clock = 100;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.t);
        t->SetMediaTime(s.t, mExport);
        EXPECT_TRUE(t->mMovieHasToBeDrawn());
        drawAt(*t, ++clock);
        EXPECT_FALSE(t->mMovieHasToBeDrawn());
        EXPECT_EQ(t->mLastPlayBackTime(), clock);
        EXPECT_EQ(shownFrame(*t), s.frame);
    }

    // A second draw at the same clock frame uploads nothing.
    const int uploads = t->uploadCount();
    t->updateMovieTexture(mExport);
    EXPECT_EQ(t->uploadCount(), uploads);

    // The start offset moves every time; looping wraps within the movie,
    // without it the movie stays on its last picture.
    t->SetStartAt(0.5f);
    EXPECT_EQ(t->mLastPlayBackTime(), -1);
    t->SetMediaTime(0.2f, mExport);
    drawAt(*t, ++clock);
    EXPECT_EQ(shownFrame(*t), 7);
    t->SetMediaTime(2.1f, mExport); // 2.6 s in a 2 s movie
    drawAt(*t, ++clock);
    EXPECT_EQ(shownFrame(*t), 6);
    t->SetAutoRepeat(false);
    t->SetMediaTime(2.1f, mExport);
    drawAt(*t, ++clock);
    EXPECT_EQ(shownFrame(*t), 19);
}

TEST_F(MovieTextureTest, NothingFollowsTimeWhileMediaAnimationIsOff)
{
    auto t = open(mediatest::colourMovie());
    ASSERT_NE(t, nullptr);
    t->SetMediaTime(0.4f, mExport);
    drawAt(*t, 1);
    ASSERT_EQ(shownFrame(*t), 4);

    mAnimateMedia = false;
    t->StartMedia(mExport);
    EXPECT_EQ(t->mStartCount(), 0);
    EXPECT_FALSE(t->mCastMediaIsAnimating());
    EXPECT_FALSE(t->mMovie()->isPlaying());
    t->SetMediaTime(1.5f, mExport);
    drawAt(*t, 2);
    EXPECT_EQ(shownFrame(*t), 4);
}

TEST_F(MovieTextureTest, UsersAreCountedAndTheLastStopStopsTheMovie)
{
    auto t = open(mediatest::colourMovie());
    ASSERT_NE(t, nullptr);
    mRunning = true;
    t->StartMedia(mExport);
    EXPECT_EQ(t->mStartCount(), 1);
    EXPECT_TRUE(t->mCastMediaIsAnimating());
    EXPECT_TRUE(t->mMovie()->isPlaying());
    EXPECT_EQ(t->mLastPlayBackTime(), -1);
    t->StartMedia(mExport);
    EXPECT_EQ(t->mStartCount(), 2);

    t->StopMedia();
    EXPECT_EQ(t->mStartCount(), 1);
    EXPECT_TRUE(t->mMovie()->isPlaying());
    t->StopMedia();
    EXPECT_EQ(t->mStartCount(), 0);
    EXPECT_FALSE(t->mCastMediaIsAnimating());
    EXPECT_FALSE(t->mMovieHasToBeDrawn());
    EXPECT_FALSE(t->mMovie()->isPlaying());
    // One stop too many leaves the count at 0.
    t->StopMedia();
    EXPECT_EQ(t->mStartCount(), 0);

    // While playing by itself the movie ignores the users' times; a movie
    // nobody started does not change while the animation plays.
    t->StartMedia(mExport);
    t->SetMediaTime(1.5f, mExport);
    EXPECT_LT(t->mMovie()->currentTime(), 1.0);
    t->StopMedia();
    const int uploads = t->uploadCount();
    drawAt(*t, 50);
    EXPECT_EQ(t->uploadCount(), uploads);
}

TEST_F(MovieTextureTest, PlayingShowsTheNewestPictureNotLaterThanTheMovieClock)
{
    auto t = open(mediatest::colourMovie());
    ASSERT_NE(t, nullptr);
    mRunning = true;
    mFrame = 1;
    t->StartMedia(mExport);
    drawAt(*t, 2);
    EXPECT_EQ(shownFrame(*t), 0);

    mTime.advance(0.55);
    std::vector<int> seen = drawUntilShown(*t, 5);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 5);
    for (int f : seen)
        EXPECT_LE(f, 5);

    mTime.advance(0.7); // 1.25 s
    seen = drawUntilShown(*t, 12);
    EXPECT_EQ(seen.back(), 12);
    for (int f : seen) {
        EXPECT_GE(f, 5);
        EXPECT_LE(f, 12);
    }
}

TEST_F(MovieTextureTest, ADoneMovieStartsAgainAtItsOffsetOnlyWithAutoRepeat)
{
    auto t = open(mediatest::colourMovie());
    ASSERT_NE(t, nullptr);
    t->SetStartAt(0.5f);
    mRunning = true;
    mFrame = 10;
    t->StartMedia(mExport);
    mTime.advance(2.5); // past the 2 s end
    drawAt(*t, 11);
    EXPECT_TRUE(t->mMovie()->isPlaying());
    EXPECT_EQ(drawUntilShown(*t, 5).back(), 5);
    EXPECT_FALSE(t->mMovie()->isDone());

    t->SetAutoRepeat(false);
    mTime.advance(2.0);
    EXPECT_EQ(drawUntilShown(*t, 19).back(), 19);
    EXPECT_TRUE(t->mMovie()->isDone());
    drawAt(*t, mFrame + 1);
    EXPECT_EQ(shownFrame(*t), 19);
    EXPECT_EQ(t->mStartCount(), 1);
}

TEST_F(MovieTextureTest, WhenTheAnimationLoopsTheMovieRestartsUnlessToldNotTo)
{
    auto t = open(mediatest::colourMovie());
    ASSERT_NE(t, nullptr);
    t->SetAutoRepeat(false);
    mRunning = true;
    mFrame = 30;
    t->StartMedia(mExport);
    mTime.advance(3.0);
    EXPECT_EQ(drawUntilShown(*t, 19).back(), 19);
    ASSERT_TRUE(t->mMovie()->isDone());

    // The clock loops to frame 0: the movie plays again from its start,
    // for the same single user.
    drawAt(*t, 0);
    EXPECT_TRUE(t->mMovie()->isPlaying());
    EXPECT_FALSE(t->mMovie()->isDone());
    EXPECT_EQ(t->mStartCount(), 1);
    EXPECT_TRUE(t->mCastMediaIsAnimating());
    EXPECT_LT(t->mMovie()->currentTime(), 0.5);
    // Its user stops it when the animation stops, and it rests.
    t->StopMedia();
    EXPECT_FALSE(t->mMovie()->isPlaying());
    EXPECT_FALSE(t->mCastMediaIsAnimating());

    // With "don't restart" the loop leaves the movie where it is.
    t->SetDontRestartWhenLoop(true);
    mFrame = 40;
    t->StartMedia(mExport);
    mTime.advance(1.0);
    drawUntilShown(*t, 10);
    const double before = t->mMovie()->currentTime();
    drawAt(*t, 0);
    EXPECT_GE(t->mMovie()->currentTime(), before);
}

TEST_F(MovieTextureTest, WhileExportingTheMovieIsSteppedOncePerClockFrame)
{
    auto t = open(mediatest::colourMovie());
    ASSERT_NE(t, nullptr);
    // Frames drawn for an export (no export runs in the process: the
    // frames say what they are drawn for).
    ExportMode exporting;
    mExport = &exporting;
    t->StartMedia(mExport);
    EXPECT_EQ(t->mStartCount(), 1);
    EXPECT_FALSE(t->mMovie()->isPlaying()); // stepped, never played

    mFrame = 5;
    t->SetMediaTime(0.3f, mExport);
    t->SetMediaTime(1.0f, mExport); // same clock frame: ignored
    t->updateMovieTexture(mExport);
    EXPECT_EQ(shownFrame(*t), 3);

    mFrame = 6;
    t->SetMediaTime(1.0f, mExport);
    t->updateMovieTexture(mExport);
    EXPECT_EQ(shownFrame(*t), 10);

    // A timeline stretched by 2 for the export plays the movie at its own
    // speed.
    exporting.setResampleFactor(2.0);
    mFrame = 7;
    t->SetMediaTime(1.0f, mExport);
    t->updateMovieTexture(mExport);
    EXPECT_EQ(shownFrame(*t), 5);
    EXPECT_FALSE(t->mMovie()->isPlaying());

    // A frame that is seen plays the movie, even while an export runs in
    // the process.
    t->StopMedia();
    const ScopedExportRunning running;
    mExport = nullptr;
    t->StartMedia(mExport);
    EXPECT_TRUE(t->mMovie()->isPlaying());
    t->StopMedia();
}

TEST_F(MovieTextureTest, ASoundAloneIsAMovieWithoutPicture)
{
    auto t = open(mediatest::shortWav());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->texKind(), GVGLTexture::kKindTimeBased);
    EXPECT_EQ(t->OriginalSize(), QSizeF(0, 0));
    EXPECT_EQ(t->texWidth(), 0);
    EXPECT_TRUE(t->mThumbnail().isNull());
    EXPECT_EQ(t->mTexBind(), 0u);
    EXPECT_TRUE(t->CurrentFrameImage().isNull());
    EXPECT_NEAR(t->mMediaDuration(), 3.0, 1e-3);

    mRunning = true;
    t->StartMedia(mExport);
    ASSERT_TRUE(t->mMovie()->isPlaying());
    mTime.advance(1.0);
    drawAt(*t, 60);
    EXPECT_NEAR(t->mMovie()->currentTime(), 1.0, 0.05);
    EXPECT_EQ(t->uploadCount(), 0);
    t->StopMedia();
    EXPECT_FALSE(t->mMovie()->isPlaying());

    // Stopped, it follows the users' times.
    mRunning = false;
    t->SetMediaTime(2.0f, mExport);
    EXPECT_NEAR(t->mMovie()->currentTime(), 2.0, 0.01);
}

// A phone movie shot upright carries a display matrix: the texture holds
// it upright, and its sizes are the turned ones.
TEST_F(MovieTextureTest, ATurnedMovieIsUprightAndItsSizesFollow)
{
    auto t = open(mediatest::rotatedMovie(90));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->OriginalSize(), QSizeF(48, 64));
    EXPECT_EQ(t->texWidth(), 64);
    EXPECT_EQ(t->texHeight(), 64);
    EXPECT_FLOAT_EQ(t->texRatioWidth(), 0.75f);
    EXPECT_FLOAT_EQ(t->texRatioHeight(), 1.0f);
    EXPECT_EQ(t->mThumbnail().size(), QSize(75, 75));
    for (int k : {0, 12}) {
        t->SetMediaTime(k / 10.0f, mExport);
        drawAt(*t, mFrame + 1);
        const QImage level0 = texels(*t);
        // The coded top-left quarter is at the top right of the picture.
        const QColor mark = level0.pixelColor(36, 16);
        EXPECT_GT(mark.red(), 230);
        EXPECT_GT(mark.blue(), 230);
        EXPECT_EQ(frameForColour(level0.pixelColor(12, 48)), k);
        EXPECT_EQ(frameForColour(level0.pixelColor(12, 16)), k);
        EXPECT_EQ(level0.pixel(56, 32), 0u); // right of the picture: clear
    }
}

// A sound file with album art is a sound, not a one-picture movie: no GL
// image and no thumbnail, as for any sound.
TEST_F(MovieTextureTest, ASoundWithACoverHasNoPicture)
{
    for (const char* suffix : {"m4a", "mp3"}) {
        SCOPED_TRACE(suffix);
        const QString path = mediatest::soundWithCover(QString::fromLatin1(suffix));
        // MP3 needs an encoder that not every build has; M4A is always there.
        if (path.isEmpty() && QLatin1String(suffix) == QLatin1String("mp3"))
            continue;
        ASSERT_FALSE(path.isEmpty());
        auto t = open(path);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->OriginalSize(), QSizeF(0, 0));
        EXPECT_EQ(t->mTexBind(), 0u);
        EXPECT_TRUE(t->mThumbnail().isNull());
        EXPECT_TRUE(t->CurrentFrameImage().isNull());
        EXPECT_NEAR(t->mMediaDuration(), 2.0, 0.1);
        ASSERT_NE(t->mMovie(), nullptr);
        EXPECT_TRUE(t->mMovie()->hasAudio());
        EXPECT_FALSE(t->mMovie()->hasVideo());
    }
}

TEST_F(MovieTextureTest, VolumeReachesTheSound)
{
    auto t = open(mediatest::movieWithSound());
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->mMovie()->hasAudio());
    EXPECT_FLOAT_EQ(t->mMovie()->volume(), 1.0f);
    t->SetMediaVolume(51);
    EXPECT_EQ(t->mMovieVolume(), 51);
    EXPECT_FLOAT_EQ(t->mMovie()->volume(), 0.2f);
    t->SetMediaVolume(1000);
    EXPECT_EQ(t->mMovieVolume(), 255);
    t->SetMediaVolume(-4);
    EXPECT_EQ(t->mMovieVolume(), 0);
    EXPECT_FLOAT_EQ(t->mMovie()->volume(), 0.0f);
}

TEST_F(MovieTextureTest, DamagedForeignAndHugeFilesAreRefused)
{
    testsupport::ScratchDir dir;
    const QByteArray good = testsupport::readFile(mediatest::colourMovie());
    QByteArray garbage(32 * 1024, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 7919 + 13) & 0xFF);
    const auto put = [&](const QString& name, const QByteArray& bytes) {
        const QString path = dir.file(name);
        EXPECT_TRUE(testsupport::writeFile(path, bytes));
        return path;
    };
    const QString refused[] = {
        put(QStringLiteral("garbage.mov"), garbage),
        put(QStringLiteral("head.mov"), good.left(1024)),
        put(QStringLiteral("empty.mov"), QByteArray()),
        // A picture far beyond any texture and any memory.
        put(QStringLiteral("huge.y4m"),
            QByteArray("YUV4MPEG2 W100000 H100000 F25:1 Ip A1:1 C420jpeg\nFRAME\n") + QByteArray(64, '\x80')),
        dir.file(QStringLiteral("missing.mov")),
        QString(),
        QStringLiteral("relative.mov"), // no document folder to place it in
    };
    for (const QString& path : refused) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(open(path), nullptr);
    }
    // Cut anywhere: refused, or a texture that draws what it holds.
    for (double part : {0.25, 0.5, 0.9}) {
        const QString path = put(QStringLiteral("cut.mov"), good.left(static_cast<int>(good.size() * part)));
        auto t = open(path);
        if (!t)
            continue;
        for (float s : {0.0f, 1.9f, 0.5f}) {
            t->SetMediaTime(s, mExport);
            drawAt(*t, mFrame + 1);
        }
    }
}

// ---------------------------------------------------------------------------
// Through the document's media registry

class MovieRegistryTest : public MovieTextureTest {
protected:
    void SetUp() override
    {
        MovieTextureTest::SetUp();
        if (IsSkipped())
            return;
        mRegistry = std::make_unique<texturetest::RegistryDocument>(mDir.file(QStringLiteral("Show.anm")));
        mHost = mRegistry->host.get();
        mDoc = mRegistry->doc.get();
        mHost->animateMedia = true;
    }
    void TearDown() override
    {
        mRegistry.reset();
        MovieTextureTest::TearDown();
    }
    QString copyIn(const QString& source, const QString& name)
    {
        const QString path = mDir.file(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(source, path));
        return path;
    }

    testsupport::ScratchDir mDir;
    std::unique_ptr<texturetest::RegistryDocument> mRegistry;
    modeltest::TestDocumentHost* mHost = nullptr;
    GVGLManager* mDoc = nullptr;
};

TEST_F(MovieRegistryTest, MoviesAreSharedPerPathAndDocumentRelative)
{
    copyIn(mediatest::colourMovie(), QStringLiteral("Clip.mov"));
    GVGLTexture* a = mDoc->AllMoviesArrayGetMovieObjectForPath(QStringLiteral("Clip.mov"));
    ASSERT_NE(a, nullptr);
    auto* movie = dynamic_cast<GVGLTexMovie*>(a);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->mMediaPath(), QStringLiteral("Clip.mov")); // as the caller gave it
    EXPECT_EQ(QFileInfo(movie->mMovieURL().toLocalFile()).canonicalFilePath(),
              QFileInfo(mDir.file(QStringLiteral("Clip.mov"))).canonicalFilePath());
    EXPECT_EQ(movie->OriginalSize(), QSizeF(64, 48));
    GVGLTexture* b = mDoc->AllMoviesArrayGetMovieObjectForPath(QStringLiteral("CLIP.MOV"));
    EXPECT_EQ(a, b);
    ASSERT_EQ(mDoc->mAllMoviesArray().size(), 1u);
    EXPECT_EQ(mDoc->mAllMoviesArray()[0].retainCount, 2);
    EXPECT_TRUE(mDoc->IsMovieFileInUse(QStringLiteral("clip.mov")));
    // The texture follows the document's clock through its controller.
    EXPECT_TRUE(movie->AnimateMediaOn());

    mDoc->AllMoviesArrayDeleteMovie(a);
    mDoc->AllMoviesArrayDeleteMovie(b);
    EXPECT_TRUE(mDoc->mAllMoviesArray().empty());
}

TEST_F(MovieRegistryTest, UnreadableMoviesRegisterNothing)
{
    testsupport::writeFile(mDir.file(QStringLiteral("Broken.mov")), QByteArray(4096, 'z'));
    EXPECT_EQ(mDoc->AllMoviesArrayGetMovieObjectForPath(QStringLiteral("Broken.mov")), nullptr);
    EXPECT_EQ(mDoc->AllMoviesArrayGetMovieObjectForPath(QStringLiteral("Nowhere.mov")), nullptr);
    EXPECT_TRUE(mDoc->mAllMoviesArray().empty());
    EXPECT_FALSE(mDoc->mAllMediaFilesImportedByAnimora().contains(QStringLiteral("Broken.mov")));
}

TEST_F(MovieRegistryTest, AReloadKeepsTheObjectAndItsSettings)
{
    const QString path = copyIn(mediatest::colourMovie(), QStringLiteral("Clip.mov"));
    auto* movie = dynamic_cast<GVGLTexMovie*>(mDoc->AllMoviesArrayGetMovieObjectForPath(QStringLiteral("Clip.mov")));
    ASSERT_NE(movie, nullptr);
    movie->SetStartAt(1.5f);
    movie->SetAutoRepeat(false);
    movie->SetDontRestartWhenLoop(true);

    // The file is replaced by a larger movie.
    mediatest::MovieRecipe recipe;
    recipe.width = 320;
    recipe.height = 240;
    recipe.frames = 4;
    QFile::remove(path);
    ASSERT_TRUE(mediatest::writeMovie(path, recipe));
    mDoc->ReloadTexture(QStringLiteral("clip.mov"));
    ASSERT_EQ(mDoc->mAllMoviesArray().size(), 1u);
    EXPECT_EQ(mDoc->mAllMoviesArray()[0].movieObj.get(), movie);
    EXPECT_EQ(movie->texWidth(), 512);
    EXPECT_EQ(movie->OriginalSize(), QSizeF(320, 240));
    EXPECT_EQ(movie->mStartAt(), 1.5f);
    EXPECT_FALSE(movie->mAutoRepeat());
    EXPECT_TRUE(movie->mDontRestartWhenLoop());
    EXPECT_TRUE(glIsTexture(movie->mTexBind()));

    // Replaced by garbage: still registered, but without a movie it draws
    // nothing and every operation is harmless.
    testsupport::writeFile(path, QByteArray(2048, 'q'));
    mDoc->ReloadTexture(QStringLiteral("Clip.mov"));
    EXPECT_EQ(mDoc->mAllMoviesArray().size(), 1u);
    EXPECT_EQ(movie->mMovie(), nullptr);
    EXPECT_EQ(movie->mTexBind(), 0u);
    movie->StartMedia(mExport);
    movie->SetMediaTime(0.5f, mExport);
    movie->updateMovieTexture(mExport);
    movie->StopMedia();
    EXPECT_EQ(movie->mMediaPath(), QStringLiteral("Clip.mov"));
}

} // namespace

// The loading window's Cancel reaches a movie that is still opening: the
// open gives up, nothing is registered, and later loads open movies again.
TEST_F(MovieRegistryTest, CancellingADocumentLoadStopsItsMovieOpens)
{
    copyIn(mediatest::colourMovie(), QStringLiteral("Clip.mov"));
    EXPECT_FALSE(mDoc->MediaOpenCancelToken());
    {
        GVGLManager::MediaOpenCancelScope loading(*mDoc);
        ASSERT_TRUE(mDoc->MediaOpenCancelToken());
        EXPECT_FALSE(mDoc->MediaOpenCancelToken()->load());
        // Delivered only if events run while the movie opens.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                platform::NotificationCenter::defaultCenter().postNotificationName(
                    ANNotificationNames::AbortLoadingDocument);
            },
            Qt::QueuedConnection);
        EXPECT_EQ(mDoc->AllMoviesArrayGetMovieObjectForPath(QStringLiteral("Clip.mov")), nullptr);
        EXPECT_TRUE(mDoc->mAllMoviesArray().empty());
        EXPECT_TRUE(mDoc->MediaOpenCancelToken()->load());
    }
    EXPECT_FALSE(mDoc->MediaOpenCancelToken());
    // A cancel outside a load concerns nothing.
    platform::NotificationCenter::defaultCenter().postNotificationName(ANNotificationNames::AbortLoadingDocument);
    {
        GVGLManager::MediaOpenCancelScope loading(*mDoc);
        GVGLTexture* movie = mDoc->AllMoviesArrayGetMovieObjectForPath(QStringLiteral("Clip.mov"));
        ASSERT_NE(movie, nullptr);
        EXPECT_EQ(movie->OriginalSize(), QSizeF(64, 48));
        mDoc->AllMoviesArrayDeleteMovie(movie);
    }
}
