/*
 * Tests the movie player against a clock that the test moves by hand, so playback positions are
 * exact although the pictures are decoded on a worker thread. The player and its silent sound
 * output get the same clock. A test sets or advances that clock, then compares the index told by
 * the picture's colour with the one due at that time. During playback the pictures arrive
 * asynchronously and shownFrame polls for them, while a seek in a stopped player must have its
 * picture ready at once.
 */
#include "Platform/Media/MoviePlayer.h"
#include "Platform/Media/SilentAudioOutput.h"
#include "Platform/Media/MovieReader.h"

#include "tests/Platform/Media/MediaFixtures.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <chrono>
#include <thread>

using namespace platform;
using namespace mediatest;

namespace {

// The options carry the address of `time` and a lambda that captures this fixture, so the fixture
// must outlive the players it opens. The tests declare it first for that reason.
struct PlayerFixture {
    ManualTimeSource time;
    std::unique_ptr<MoviePlayer> open(const QString& path, MediaError* error = nullptr, QSize size = QSize())
    {
        MoviePlayer::Options options;
        options.time = &time;
        options.outputSize = size;
        options.makeOutput = [this](const AudioFormat& f) { return std::make_unique<SilentAudioOutput>(f, &time); };
        return MoviePlayer::open(path, error, options);
    }
};

// Takes frames until the one shown has the expected index (the worker
// decodes asynchronously); every frame taken must not be later than the
// clock. Answers the index finally shown.
int shownFrame(MoviePlayer& player, int expected, int lastShown, double clock)
{
    QElapsedTimer timer;
    timer.start();
    int shown = lastShown;
    // The limit is real time, not the manual clock. When it runs out, the last index seen is
    // returned and the caller's comparison reports the failure.
    while (timer.elapsed() < 5000) {
        const VideoFrame frame = player.takeFrame();
        if (!frame.isNull()) {
            // A picture ahead of the clock is a failure even when the expected one follows. The
            // small tolerance absorbs rounding in the times.
            EXPECT_LE(frame.time, clock + 1e-6);
            shown = frameIndexOf(frame.image);
            if (shown == expected)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return shown;
}

} // namespace

TEST(MoviePlayer, StoppedSetTimeGivesTheExactFrameAtOnce)
{
    PlayerFixture f;
    MediaError error;
    auto player = f.open(reorderedMovie(), &error);
    ASSERT_TRUE(player) << error.message.toStdString();
    EXPECT_TRUE(player->hasVideo());
    EXPECT_FALSE(player->hasAudio());
    EXPECT_EQ(player->naturalSize(), QSize(64, 48));
    EXPECT_NEAR(player->duration(), 3.0, 0.01);

    // The first picture is ready before anything plays.
    EXPECT_EQ(frameIndexOf(player->takeFrame().image), 0);
    // A picture is handed out once: taking again without a change of time gives a null frame.
    EXPECT_TRUE(player->takeFrame().isNull());

    // The times jump back and forth, so both forward and backward seeks are covered, with 2.95
    // inside the last frame.
    for (double t : {1.25, 0.3, 2.95, 0.0, 2.0}) {
        ASSERT_TRUE(player->setTime(t));
        EXPECT_DOUBLE_EQ(player->currentTime(), t);
        const VideoFrame frame = player->takeFrame();
        // At 10 pictures per second 1.25 gives frame 12 and 2.95 gives 29. The tiny addition keeps
        // a product just below a whole number from being cut to the frame before.
        EXPECT_EQ(frameIndexOf(frame.image), static_cast<int>(t * 10 + 1e-9)) << t;
        EXPECT_TRUE(player->takeFrame().isNull());
    }
}

TEST(MoviePlayer, PlaysAlongTheClock)
{
    PlayerFixture f;
    auto player = f.open(colourMovie(), nullptr, QSize(16, 12));
    ASSERT_TRUE(player);
    EXPECT_EQ(player->outputSize(), QSize(16, 12));
    int shown = frameIndexOf(player->takeFrame().image);
    EXPECT_EQ(shown, 0);

    player->play();
    for (int k : {1, 2, 5, 6, 11, 17}) {
        // The clock is put in the middle of frame k, away from its edges: k = 5 gives 0.55 s, and
        // frame 5 covers 0.5 to 0.6. The jumps from 2 to 5 and from 6 to 11 make the player pass
        // over frames.
        const double clock = k / 10.0 + 0.05;
        f.time.set(static_cast<qint64>(clock * 1e9));
        EXPECT_NEAR(player->currentTime(), clock, 1e-9);
        shown = shownFrame(*player, k, shown, clock);
        EXPECT_EQ(shown, k);
    }

    // Stopped, the clock stands and no newer picture comes.
    player->stop();
    // The last clock value was 1.75 s, and a second added after the stop must not count.
    f.time.advance(1.0);
    EXPECT_NEAR(player->currentTime(), 1.75, 1e-9);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const VideoFrame late = player->takeFrame();
    // The worker may have had a picture under way at the stop, so both none and one that is due by
    // 1.75 s are accepted.
    if (!late.isNull()) {
        EXPECT_LE(late.time, 1.75 + 1e-6);
    }

    // Seeking while playing.
    player->play();
    ASSERT_TRUE(player->setTime(0.4));
    // Starting from -1 means that the index shown before the seek cannot pass for the new one.
    shown = shownFrame(*player, 4, -1, 0.4);
    EXPECT_EQ(shown, 4);

    // To the end: the last picture, then done.
    f.time.advance(10.0);
    EXPECT_TRUE(player->isDone());
    EXPECT_DOUBLE_EQ(player->currentTime(), player->duration());
    EXPECT_EQ(shownFrame(*player, 19, shown, 10.4), 19);
    EXPECT_FALSE(player->lastError().isError());
}

TEST(MoviePlayer, LoopsAndChangesRate)
{
    PlayerFixture f;
    auto player = f.open(colourMovie());
    ASSERT_TRUE(player);
    player->setLoop(true);
    player->play();
    int shown = 0;
    // Second pass: frame times count on from the first.
    for (int k : {5, 12, 18, 23, 27}) {
        // The movie has 20 frames, so k = 27 means 2.75 s on the clock and frame 7 of the second
        // pass. The clock is passed on unwrapped because frame times keep counting across the
        // loop.
        const double clock = k / 10.0 + 0.05;
        f.time.set(static_cast<qint64>(clock * 1e9));
        shown = shownFrame(*player, k % 20, shown, clock);
        EXPECT_EQ(shown, k % 20) << k;
    }
    // The position itself does wrap: 2.75 s less one pass of 2 s.
    EXPECT_NEAR(player->currentTime(), 0.75, 1e-9);
    EXPECT_FALSE(player->isDone());

    player->setRate(2.0);
    // At double rate 0.25 s of clock is 0.5 s of movie, from 0.75 to 1.25, which is frame 12.
    // Counted without wrapping, that is 3.25 s.
    f.time.advance(0.25);
    EXPECT_NEAR(player->currentTime(), 1.25, 1e-9);
    EXPECT_EQ(shownFrame(*player, 12, shown, 3.25), 12);
}

TEST(MoviePlayer, SoundIsTheClock)
{
    PlayerFixture f;
    auto player = f.open(movieWithPcm());
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->hasAudio());
    ASSERT_TRUE(player->sound());
    EXPECT_TRUE(player->sound()->isSilent());
    player->setVolume(0.5f);
    EXPECT_FLOAT_EQ(player->volume(), 0.5f);

    ASSERT_TRUE(player->setTime(1.2));
    // The sound counts in sample frames: 1.2 s at 8000 Hz is 9600. The seek has to move the sound
    // along with the picture.
    EXPECT_EQ(player->sound()->currentTime(), 9600);
    player->play();
    f.time.advance(0.35);
    EXPECT_NEAR(player->currentTime(), 1.55, 1e-6);
    // 1.2 s plus 0.35 s is 1.55 s, inside frame 15.
    EXPECT_EQ(shownFrame(*player, 15, -1, 1.55), 15);
    player->stop();
    EXPECT_FALSE(player->sound()->isPlaying());
}

TEST(MoviePlayer, SoundOnlyFilesAndBadFiles)
{
    PlayerFixture f;
    MediaError error;
    auto player = f.open(shortWav(), &error);
    ASSERT_TRUE(player) << error.message.toStdString();
    EXPECT_FALSE(player->hasVideo());
    EXPECT_TRUE(player->hasAudio());
    EXPECT_TRUE(player->naturalSize().isEmpty());
    EXPECT_DOUBLE_EQ(player->duration(), 3.0);
    player->play();
    f.time.advance(1.5);
    EXPECT_NEAR(player->currentTime(), 1.5, 1e-6);
    EXPECT_TRUE(player->takeFrame().isNull());

    EXPECT_FALSE(f.open(scratchFolder() + "/missing.mov", &error));
    EXPECT_EQ(error.kind, MediaErrorKind::NotFound);
    auto natural = f.open(colourMovie(), &error, QSize(0, 5)); // no size given: the natural one
    ASSERT_TRUE(natural);
    EXPECT_EQ(natural->outputSize(), QSize(64, 48));
    // An explicit size that is too large is refused, not reduced, unlike the maxSide limit tested
    // below.
    EXPECT_FALSE(f.open(colourMovie(), &error, QSize(100000, 5)));
    EXPECT_EQ(error.kind, MediaErrorKind::InvalidArgument);
}

// A picture larger than a limit comes scaled to fit, aspect kept; one that
// fits comes as it is. Times are counted in the stream's own units, in
// which every picture starts on a whole unit.
TEST(MoviePlayer, MaxSideScalesLargePicturesAndTimeScaleFitsThePictures)
{
    ManualTimeSource time;
    const auto open = [&](const QString& path, int maxSide) {
        MoviePlayer::Options options;
        options.time = &time;
        options.maxSide = maxSide;
        options.makeOutput = [&time](const AudioFormat& f) { return std::make_unique<SilentAudioOutput>(f, &time); };
        return MoviePlayer::open(path, nullptr, options);
    };
    // 32 and 40 shrink the 64x48 picture, to 32x24 and 40x30. 64 and 1000 leave it alone, and 0
    // means no limit.
    for (int maxSide : {32, 40, 64, 1000, 0}) {
        SCOPED_TRACE(maxSide);
        auto player = open(colourMovie(), maxSide);
        ASSERT_TRUE(player);
        const QSize expected = maxSide > 0 ? MovieReader::sizeWithin(QSize(64, 48), maxSide) : QSize(64, 48);
        EXPECT_EQ(player->outputSize(), expected);
        EXPECT_EQ(player->naturalSize(), QSize(64, 48));
        const VideoFrame first = player->takeFrame();
        EXPECT_EQ(first.image.size(), expected);
        EXPECT_EQ(frameIndexOf(first.image), 0);
    }

    auto movie = open(colourMovie(), 0);
    const int scale = movie->timeScale();
    ASSERT_GT(scale, 0);
    // 10 pictures per second: each starts on a whole unit.
    EXPECT_EQ(scale % 10, 0) << scale;
    auto sound = open(shortWav(), 0);
    // Without pictures the unit is one sample, so the scale equals the sample rate.
    EXPECT_EQ(sound->timeScale(), 8000);
}

// The slow part of an open can run apart from the player's making, and a
// raised cancel flag stops it, for sound-only files too.
TEST(MoviePlayer, OpensFromSourcesAndHonoursTheCancelFlag)
{
    ManualTimeSource time;
    MoviePlayer::Options options;
    options.time = &time;
    options.makeOutput = [&time](const AudioFormat& f) { return std::make_unique<SilentAudioOutput>(f, &time); };

    MovieSources sources;
    // The thread writes `sources` and reads `options` by reference, so it must be joined before
    // either is touched again here.
    std::thread worker([&] { sources = MoviePlayer::openSources(movieWithSound(), options); });
    worker.join();
    ASSERT_TRUE(sources.picture);
    ASSERT_TRUE(sources.sound);
    MediaError error;
    auto player = MoviePlayer::open(std::move(sources), &error, options);
    ASSERT_TRUE(player) << error.message.toStdString();
    EXPECT_TRUE(player->hasVideo());
    EXPECT_TRUE(player->hasAudio());
    EXPECT_EQ(frameIndexOf(player->takeFrame().image), 0);

    options.cancel = makeCancelToken();
    // Raised before the open starts, so each open below has to notice it, whichever streams the
    // file has.
    options.cancel->store(true);
    for (const QString& path : {colourMovie(), movieWithSound(), shortWav()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(MoviePlayer::open(path, &error, options));
        EXPECT_EQ(error.kind, MediaErrorKind::Cancelled);
    }
}
