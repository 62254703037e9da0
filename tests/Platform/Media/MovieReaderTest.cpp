/*
 * Tests the movie reader on generated files whose content tells its own position: a frame's colour
 * gives its index, and WAV samples give their sample number. A seek or read that is off by one
 * frame or one sample therefore shows as a wrong number. Most tests open a fixture through
 * openOrFail and then ask for pictures by time, for the next picture, or for blocks of sound.
 * Others feed the reader damaged, cut or foreign files and expect a typed error or decoding that
 * ends. Scratch files are written next to the fixtures in the same folder.
 */
#include "Platform/Media/MovieReader.h"

#include "tests/ExifJpeg.h"
#include "tests/Platform/Media/MediaFixtures.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cmath>
#include <sys/stat.h>
#include <vector>

using namespace platform;
using namespace mediatest;

namespace {

// Reports a failed open but still returns the null reader, because ASSERT cannot be used here.
// Callers must therefore check the result before using it.
std::unique_ptr<MovieReader> openOrFail(const QString& path, int streams = MovieReader::VideoAndAudio)
{
    MediaError error;
    auto reader = MovieReader::open(path, &error, streams);
    EXPECT_TRUE(reader) << error.message.toStdString();
    // A successful open must leave the error unset as well.
    EXPECT_FALSE(error.isError());
    return reader;
}

// An error is reported at once, and a null picture comes back as -1, which matches no frame
// number.
int frameAtIndex(MovieReader& reader, double t)
{
    MediaError error;
    const VideoFrame frame = reader.frameAt(t, &error);
    EXPECT_FALSE(error.isError()) << error.message.toStdString();
    return frameIndexOf(frame.image);
}

} // namespace

TEST(MovieReader, DescribesAColourMovie)
{
    auto reader = openOrFail(colourMovie());
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->hasVideo());
    EXPECT_FALSE(reader->hasAudio());
    EXPECT_EQ(reader->naturalSize(), QSize(64, 48));
    EXPECT_EQ(reader->outputSize(), QSize(64, 48));
    // 20 frames at 10 per second.
    EXPECT_NEAR(reader->duration(), 2.0, 0.01);
    EXPECT_NEAR(reader->frameRate(), 10.0, 1e-6);
    EXPECT_EQ(reader->decodedStreams(), int(MovieReader::Video));
    EXPECT_EQ(reader->path(), colourMovie());
}

// Seeks in a scrambled order must land exactly on the frame shown at that
// time, whether the reader decodes forward or seeks back to a key frame,
// also when the decode order differs from the display order.
TEST(MovieReader, FrameAtIsExactInAnyOrder)
{
    struct Case {
        double t;
        int frame;
    };
    // The frame -2 stands for the last one, since 5.0 s lies beyond both movies, which end at
    // frames 19 and 29. A time before the start gives frame 0. The pair 0.45 and 0.46 asks twice
    // for the same frame, which must not move the reader on.
    const std::vector<Case> cases = {
        {1.55, 15}, {0.0, 0},  {0.35, 3},  {1.9, 19}, {0.7, 7},   {0.1, 1},  {1.0, 10}, {0.99, 9},
        {0.45, 4},  {0.46, 4}, {5.0, -2},  {-1.0, 0}, {1.2, 12},  {0.2, 2},  {1.75, 17}, {0.05, 0},
    };
    for (const QString& path : {colourMovie(), reorderedMovie()}) {
        SCOPED_TRACE(path.toStdString());
        auto reader = openOrFail(path);
        ASSERT_TRUE(reader);
        // Rounded, because the duration need only be close: 2.0 s gives 20 frames, so the last is
        // 19.
        const int last = static_cast<int>(std::lround(reader->duration() * 10)) - 1;
        for (const Case& c : cases)
            EXPECT_EQ(frameAtIndex(*reader, c.t), c.frame == -2 ? last : c.frame) << "t = " << c.t;
    }
}

TEST(MovieReader, SteppingForwardAndBackwardGivesEveryFrame)
{
    for (const QString& path : {colourMovie(), reorderedMovie()}) {
        SCOPED_TRACE(path.toStdString());
        auto reader = openOrFail(path);
        ASSERT_TRUE(reader);
        const int frames = static_cast<int>(std::lround(reader->duration() * 10));
        // Forward steps ask in the middle of a frame, 0.35 s for frame 3. The backward steps ask
        // at its exact start, 0.3 s, which must not fall to frame 2 through rounding.
        for (int k = 0; k < frames; ++k)
            ASSERT_EQ(frameAtIndex(*reader, (k + 0.5) / 10.0), k);
        for (int k = frames - 1; k >= 0; --k)
            ASSERT_EQ(frameAtIndex(*reader, k / 10.0), k);
    }
}

TEST(MovieReader, NextFrameFollowsTheLastDeliveredFrame)
{
    auto reader = openOrFail(reorderedMovie());
    ASSERT_TRUE(reader);
    // All 30 frames must come in display order with even times, although the file stores them in
    // decode order.
    for (int k = 0; k < 30; ++k) {
        const VideoFrame frame = reader->nextFrame();
        ASSERT_FALSE(frame.isNull()) << k;
        EXPECT_EQ(frameIndexOf(frame.image), k);
        EXPECT_NEAR(frame.time, k / 10.0, 1e-6);
        EXPECT_NEAR(frame.duration, 0.1, 1e-6);
    }
    MediaError error;
    // The end of the movie is a null frame without an error, which tells it apart from a failed
    // decode.
    EXPECT_TRUE(reader->nextFrame(&error).isNull());
    EXPECT_FALSE(error.isError());

    // frameAt and nextFrame share one position: after frame 20 is delivered for 2.05 s, the next
    // one is 21.
    EXPECT_EQ(frameAtIndex(*reader, 2.05), 20);
    EXPECT_EQ(frameIndexOf(reader->nextFrame().image), 21);
    // The poster frame moves that position too, so frame 1 follows it and not frame 22.
    EXPECT_EQ(frameIndexOf(reader->posterFrame().image), 0);
    EXPECT_EQ(frameIndexOf(reader->nextFrame().image), 1);
}

TEST(MovieReader, ScalesFramesToTheOutputSize)
{
    auto reader = openOrFail(colourMovie());
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->setOutputSize(QSize(0, 10)));
    EXPECT_FALSE(reader->setOutputSize(QSize(MovieReader::kMaxSide + 1, 10)));
    // Each side is within its limit here, yet the size is refused, so staying under kMaxSide on
    // both sides is not enough.
    EXPECT_FALSE(reader->setOutputSize(QSize(MovieReader::kMaxSide, MovieReader::kMaxSide)));
    // A refused size leaves the earlier one in force.
    EXPECT_EQ(reader->outputSize(), QSize(64, 48));

    // A limit of 32 halves 64x48 to 32x24. The natural size must stay as it was, since it
    // describes the movie and not the output.
    ASSERT_TRUE(reader->setOutputSize(MovieReader::sizeWithin(reader->naturalSize(), 32)));
    const VideoFrame frame = reader->frameAt(0.75);
    EXPECT_EQ(frame.image.size(), QSize(32, 24));
    EXPECT_EQ(frame.image.format(), QImage::Format_RGBA8888);
    EXPECT_EQ(frameIndexOf(frame.image), 7);
    EXPECT_EQ(reader->naturalSize(), QSize(64, 48));
}

TEST(MovieReader, SizeWithinKeepsTheAspect)
{
    struct Case {
        QSize natural;
        int maxSide;
        QSize expected;
    };
    // 4000x1000 within 2048 becomes 2048x512, and 320x240 is not enlarged. 3000x1 within 1000
    // would have a height of a third of a pixel, so it is kept at 1. An empty picture or a limit
    // of 0 gives a default QSize.
    const Case cases[] = {
        {{320, 240}, 2048, {320, 240}},   {{4000, 1000}, 2048, {2048, 512}}, {{1000, 4000}, 1024, {256, 1024}},
        {{3000, 1}, 1000, {1000, 1}},     {{0, 100}, 100, {}},               {{100, 100}, 0, {}},
        {{16384, 16384}, 8192, {8192, 8192}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MovieReader::sizeWithin(c.natural, c.maxSide), c.expected) << c.natural.width() << "x" << c.maxSide;
}

TEST(MovieReader, ReadsFromMemoryLikeFromAFile)
{
    const QByteArray bytes = testsupport::readFile(reorderedMovie());
    MediaError error;
    // The name given with the bytes is not a path, so path() stays empty.
    auto reader = MovieReader::openData(bytes, &error, MovieReader::Video, QStringLiteral("x.mov"));
    ASSERT_TRUE(reader) << error.message.toStdString();
    EXPECT_TRUE(reader->path().isEmpty());
    EXPECT_EQ(frameAtIndex(*reader, 2.25), 22);
    EXPECT_EQ(frameAtIndex(*reader, 0.3), 3);
}

TEST(MovieReader, MovieWithSoundHasBothStreams)
{
    auto reader = openOrFail(movieWithSound());
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->hasVideo());
    EXPECT_TRUE(reader->hasAudio());
    EXPECT_EQ(reader->decodedStreams(), int(MovieReader::VideoAndAudio));
    EXPECT_EQ(reader->audioSampleRate(), 48000);
    EXPECT_EQ(reader->audioChannels(), 2);
    EXPECT_NEAR(reader->duration(), 2.0, 0.05);

    // Pictures and sound read from one reader: each stream keeps the
    // other's packets.
    std::vector<float> samples(4800 * 2);
    // The seek sets both streams to 0.5 s. Fetching picture 5 first must not use up the sound,
    // which then runs from 0.5 to 0.6 s, and reading the sound must not lose picture 6.
    ASSERT_TRUE(reader->seek(0.5));
    EXPECT_EQ(frameAtIndex(*reader, 0.5), 5);
    EXPECT_EQ(reader->readAudio(samples.data(), 4800), 4800);
    double energy = 0;
    for (float s : samples)
        energy += s * s;
    // A sine of that amplitude has a mean square of 0.125, so the threshold leaves room for what
    // the AAC coding changes.
    EXPECT_GT(energy / samples.size(), 0.05); // a 0.5 amplitude tone, not silence
    EXPECT_NEAR(reader->audioPosition(), 0.6, 1e-9);
    EXPECT_EQ(frameIndexOf(reader->nextFrame().image), 6);

    // Sound only from the same file: the picture is described, not decoded.
    auto soundOnly = openOrFail(movieWithSound(), MovieReader::Audio);
    ASSERT_TRUE(soundOnly);
    EXPECT_TRUE(soundOnly->hasVideo());
    EXPECT_EQ(soundOnly->decodedStreams(), int(MovieReader::Audio));
    MediaError error;
    // Asking for a picture from a reader opened for sound alone is an error of the caller, not the
    // end of the movie.
    EXPECT_TRUE(soundOnly->frameAt(0.1, &error).isNull());
    EXPECT_EQ(error.kind, MediaErrorKind::InvalidArgument);
}

TEST(MovieReader, SoundAfterASeekStartsAtTheRequestedSample)
{
    // The samples count their own position, so any offset shows.
    struct Case {
        QString path;
        double seek;
    };
    const Case cases[] = {
        {longWav(), 2.5}, {longWav(), 0.0}, {longWav(), 7.123}, {longWav(), 10.0},
        {movieWithPcm(), 1.25}, {movieWithPcm(), 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " @ " + std::to_string(c.seek));
        auto reader = openOrFail(c.path, MovieReader::Audio);
        ASSERT_TRUE(reader);
        // The rate and channel count are those of the file, so no resampling blurs the position
        // pattern.
        ASSERT_TRUE(reader->setAudioFormat({8000, 2, SampleFormat::S16}));
        ASSERT_TRUE(reader->seek(c.seek));
        EXPECT_NEAR(reader->audioPosition(), c.seek, 1e-9);
        std::vector<int16_t> pcm(400 * 2);
        ASSERT_EQ(reader->readAudio(pcm.data(), 400), 400);
        // The first sample is the seek time in samples: 7.123 s at 8000 Hz is 56984.
        const int64_t expected = std::llround(c.seek * 8000);
        // Checking each sample, not just the first, also finds a gap or a repeat where decoded
        // blocks join.
        for (int i = 0; i < 400; ++i)
            ASSERT_EQ(wavPosition(pcm[2 * i], pcm[2 * i + 1]), expected + i) << "sample " << i;
    }
}

TEST(MovieReader, AudioOnlyWavDurationAndEnd)
{
    auto reader = openOrFail(longWav());
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->hasVideo());
    EXPECT_TRUE(reader->hasAudio());
    EXPECT_DOUBLE_EQ(reader->duration(), 10.5);
    EXPECT_EQ(reader->audioSampleRate(), 8000);
    EXPECT_EQ(reader->audioFormat(), (AudioFormat{8000, 2, SampleFormat::Float}));

    // Reading past the end gives the rest, then nothing.
    ASSERT_TRUE(reader->seek(10.4));
    std::vector<float> samples(2000 * 2);
    EXPECT_EQ(reader->readAudio(samples.data(), 2000), 800);
    EXPECT_EQ(reader->readAudio(samples.data(), 2000), 0);
    EXPECT_NEAR(reader->audioPosition(), 10.5, 1e-9);

    MediaError error;
    // Asking for video alone fails when the file has only sound.
    EXPECT_FALSE(MovieReader::open(longWav(), &error, MovieReader::Video));
    EXPECT_EQ(error.kind, MediaErrorKind::NoPlayableStream);
}

TEST(MovieReader, ConvertsSoundToTheRequestedRateAndChannels)
{
    auto reader = openOrFail(shortWav(), MovieReader::Audio);
    ASSERT_TRUE(reader);
    // A rate or a channel count of 0 is refused before a usable format is set.
    EXPECT_FALSE(reader->setAudioFormat({0, 2, SampleFormat::Float}));
    EXPECT_FALSE(reader->setAudioFormat({48000, 0, SampleFormat::Float}));
    ASSERT_TRUE(reader->setAudioFormat({48000, 1, SampleFormat::Float}));
    std::vector<float> samples(48000);
    qint64 total = 0;
    // Reads until 0 comes back, so the total includes what the resampler still holds at the end of
    // the file. A negative count fails the test instead of looping on.
    for (;;) {
        const qint64 n = reader->readAudio(samples.data(), 48000);
        ASSERT_GE(n, 0);
        if (n == 0)
            break;
        total += n;
    }
    // 3 s at 48 kHz, give or take the resampler's edge.
    EXPECT_NEAR(double(total), 3.0 * 48000, 64);
    EXPECT_NEAR(reader->audioPosition(), 3.0, 0.002);

    // Changing the format after reading starts again where it was.
    ASSERT_TRUE(reader->seek(1.0));
    std::vector<int16_t> pcm(100 * 2);
    // 8000 frames at 48 kHz are a sixth of a second, or 1333 samples at 8 kHz. After the change of
    // format the sound must go on from there, so sound already decoded ahead in the old format
    // must not be skipped.
    ASSERT_EQ(reader->readAudio(samples.data(), 8000), 8000);
    ASSERT_TRUE(reader->setAudioFormat({8000, 2, SampleFormat::S16}));
    ASSERT_EQ(reader->readAudio(pcm.data(), 100), 100);
    EXPECT_EQ(wavPosition(pcm[0], pcm[1]), 8000 + 1333); // 1 s + 8000 frames at 48 kHz, in 8 kHz samples
}

TEST(MovieReader, CancelStopsDecoding)
{
    auto reader = openOrFail(colourMovie());
    ASSERT_TRUE(reader);
    // The cancel lasts until resetCancel is called; after that the same reader must work again.
    reader->cancel();
    EXPECT_TRUE(reader->isCancelled());
    MediaError error;
    EXPECT_TRUE(reader->frameAt(1.5, &error).isNull());
    EXPECT_EQ(error.kind, MediaErrorKind::Cancelled);
    reader->resetCancel();
    EXPECT_EQ(frameAtIndex(*reader, 1.5), 15);
}

namespace {

// Unlike the shared fixtures, this does not look for an existing file, so the bytes are written on
// each call.
QString writeScratch(const QString& name, const QByteArray& bytes)
{
    const QString path = scratchFolder() + QLatin1Char('/') + name;
    EXPECT_TRUE(testsupport::writeFile(path, bytes));
    return path;
}

// Builds a Y4M file that announces a picture of the given size but holds only 64 bytes of it, so a
// huge picture can be claimed by a tiny file.
QByteArray y4mHeader(int w, int h)
{
    return QStringLiteral("YUV4MPEG2 W%1 H%2 F25:1 Ip A1:1 C420jpeg\nFRAME\n").arg(w).arg(h).toLatin1()
        + QByteArray(64, '\x80');
}

} // namespace

// Damaged, foreign and oversized files are refused with a typed error and
// never crash (the sanitizer build runs these too).
TEST(MovieReader, RefusesBadFiles)
{
    const QByteArray movie = testsupport::readFile(movieWithSound());
    QByteArray garbage(64 * 1024, '\0');
    // A fixed seed gives the same bytes in each run, so a failure can be repeated.
    QRandomGenerator rng(1234);
    for (char& c : garbage)
        c = static_cast<char>(rng.bounded(256));

    struct Case {
        QString name;
        QString path;
        // Several kinds are allowed where the outcome depends on how far the open gets before it
        // gives up.
        std::vector<MediaErrorKind> kinds; // any of these
    };
    const QString folder = scratchFolder();
    const QString fifo = folder + "/pipe.mov";
    // mkfifo fails on a name that exists, so a pipe that is already there is used again.
    if (!QFileInfo::exists(fifo)) {
        // Opening a pipe for reading normally waits for a writer. None ever comes here, so a
        // reader that did not refuse it would hang the test.
        ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    }
    // The folder, the pipe and the device exist but are not regular files, hence Unreadable and
    // not NotFound. The 16000x12000 picture has a well-formed header and must be refused for its
    // size alone.
    const std::vector<Case> cases = {
        {"missing", folder + "/no-such-file.mov", {MediaErrorKind::NotFound}},
        {"folder", folder, {MediaErrorKind::Unreadable}},
        {"named pipe", fifo, {MediaErrorKind::Unreadable}},
        {"device", "/dev/zero", {MediaErrorKind::Unreadable}},
        {"empty", writeScratch("empty.mov", QByteArray()), {MediaErrorKind::NotMedia}},
        {"garbage", writeScratch("garbage.mov", garbage), {MediaErrorKind::NotMedia}},
        {"text", writeScratch("text.mp4", QByteArray("hello, this is not a movie\n").repeated(100)),
         {MediaErrorKind::NotMedia}},
        {"first kilobyte", writeScratch("head.mov", movie.left(1024)),
         {MediaErrorKind::NotMedia, MediaErrorKind::DecodeFailed, MediaErrorKind::BadDuration}},
        {"huge picture", writeScratch("huge.y4m", y4mHeader(100000, 100000)),
         {MediaErrorKind::NotMedia, MediaErrorKind::TooLarge}},
        {"large picture", writeScratch("large.y4m", y4mHeader(16000, 12000)), {MediaErrorKind::TooLarge}},
        {"wav header only", writeScratch("header.wav", testsupport::readFile(shortWav()).left(44)),
         {MediaErrorKind::NotMedia, MediaErrorKind::DecodeFailed, MediaErrorKind::BadDuration}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        MediaError error;
        auto reader = MovieReader::open(c.path, &error);
        EXPECT_FALSE(reader);
        // Each refusal must also carry a text, not just a kind.
        EXPECT_FALSE(error.message.isEmpty());
        EXPECT_NE(std::find(c.kinds.begin(), c.kinds.end(), error.kind), c.kinds.end())
            << "kind " << int(error.kind) << ": " << error.message.toStdString();
    }
}

// A file cut anywhere opens and decodes what it holds, or fails cleanly.
TEST(MovieReader, TruncatedMoviesFailCleanly)
{
    for (const QString& source : {colourMovie(), reorderedMovie(), movieWithSound(), shortWav()}) {
        const QByteArray bytes = testsupport::readFile(source);
        for (double part : {0.1, 0.3, 0.5, 0.7, 0.9, 0.99}) {
            SCOPED_TRACE(source.toStdString() + " cut at " + std::to_string(part));
            const QByteArray cut = bytes.left(static_cast<int>(bytes.size() * part));
            MediaError error;
            // The original file name goes along with the cut bytes, as it would for a file on
            // disk.
            auto reader = MovieReader::openData(cut, &error, MovieReader::VideoAndAudio, QFileInfo(source).fileName());
            if (!reader) {
                // A refused file is a valid outcome as long as the error says so.
                EXPECT_TRUE(error.isError());
                continue;
            }
            // The pictures are not checked, since a cut file may lack any of them. The times go
            // forward, back and to the very end, where no frame starts.
            for (double t : {0.0, 1.9, 0.4, reader->duration()})
                reader->frameAt(t, &error);
            std::vector<float> samples(4096 * 2);
            if (reader->decodedStreams() & MovieReader::Audio) {
                reader->seek(0.2);
                // The empty body is meant: the sound is only drained, until a read gives nothing
                // more or fails.
                while (reader->readAudio(samples.data(), 4096) > 0) {
                }
            }
        }
    }
}

// Containers that name other files are not followed: a playlist or a
// concatenation list pointing at a real movie opens nothing.
TEST(MovieReader, DoesNotOpenFilesNamedInsideAFile)
{
    const QString target = colourMovie();
    // The playlist names the movie by its full path. The list below uses the bare file name, which
    // lies in the same folder, so both point at a file that does exist.
    const QString playlist = writeScratch(
        "list.m3u8", QStringLiteral("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\n%1\n#EXT-X-ENDLIST\n").arg(target).toUtf8());
    const QString concat =
        writeScratch("list.ffconcat", QStringLiteral("ffconcat version 1.0\nfile '%1'\n").arg(QFileInfo(target).fileName()).toUtf8());
    for (const QString& path : {playlist, concat}) {
        SCOPED_TRACE(path.toStdString());
        MediaError error;
        auto reader = MovieReader::open(path, &error);
        // Both outcomes are accepted: the open is refused, or it succeeds and yields no picture.
        if (reader) {
            // Nothing of the named movie may come through.
            EXPECT_TRUE(reader->frameAt(0.5, &error).isNull());
        } else {
            EXPECT_TRUE(error.isError());
        }
    }
}

// Picture buffers are reused only once nobody holds them: a frame kept by
// the caller never changes under it.
TEST(MovieReader, HeldFramesAreNeverOverwritten)
{
    auto reader = openOrFail(colourMovie());
    ASSERT_TRUE(reader);
    std::vector<VideoFrame> held;
    // Reads 18 of the 20 frames in pairs, keeping the first of each pair and dropping the second.
    // The kept ones are 0, 2, 4 and so on to 16, hence 2 * k in the check below.
    for (int k = 0; k < 9; ++k) {
        held.push_back(reader->nextFrame());
        reader->nextFrame(); // dropped at once: its buffer may come back
    }
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(frameIndexOf(held[size_t(k)].image), 2 * k) << k;
    // The key is noted while the picture is still held. Once all are released its buffer may be
    // used again, and the new picture must then have another key, or a cache that goes by the key
    // would take it for the old one.
    const qint64 key = held[0].image.cacheKey();
    held.clear();
    const VideoFrame again = reader->frameAt(0.0);
    EXPECT_EQ(frameIndexOf(again.image), 0);
    EXPECT_NE(again.image.cacheKey(), key);
}

// Damage inside the data (not only a cut end): every picture and all the
// sound are decoded without a crash, whatever comes out.
TEST(MovieReader, DamagedBytesDecodeWithoutCrashing)
{
    QRandomGenerator rng(777);
    for (const QString& source : {colourMovie(), reorderedMovie(), movieWithSound(), shortWav()}) {
        const QByteArray original = testsupport::readFile(source);
        for (int round = 0; round < 12; ++round) {
            QByteArray bytes = original;
            // The damage grows with the rounds, from 1 changed byte to 45.
            const int flips = 1 + round * 4;
            for (int i = 0; i < flips; ++i)
                bytes[int(rng.bounded(quint32(bytes.size())))] = static_cast<char>(rng.bounded(256));
            MediaError error;
            auto reader = MovieReader::openData(bytes, &error, MovieReader::VideoAndAudio, QFileInfo(source).fileName());
            if (!reader) {
                EXPECT_TRUE(error.isError());
                continue;
            }
            if (reader->decodedStreams() & MovieReader::Video) {
                int frames = 0;
                // The limit stops the loop if damaged data keeps yielding pictures; the undamaged
                // movies have 30 at most.
                while (!reader->nextFrame(&error).isNull() && frames < 1000)
                    ++frames;
                // A seek into the middle after reading to the end takes another path through the
                // damaged data.
                reader->frameAt(reader->duration() / 2, &error);
            }
            if (reader->decodedStreams() & MovieReader::Audio) {
                // Sized for the largest channel count, because a damaged header may announce more
                // than two channels, and a read fills one value per channel and frame.
                std::vector<float> samples(4096 * AudioFormat::kMaxChannels);
                reader->seek(0.0);
                for (int blocks = 0; blocks < 1000 && reader->readAudio(samples.data(), 4096) > 0; ++blocks) {
                }
            }
        }
    }
}

namespace {

// Which quarter of a picture is the white one: 0 top-left, 1 top-right,
// 2 bottom-right, 3 bottom-left; -1 when not exactly one is white.
int whiteQuarter(const QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    // The centres go clockwise from the top left, so each clockwise quarter turn adds 1 to the
    // number. They are also far from the edges between quarters, where coding blurs the colours.
    const QPoint centres[4] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {3 * w / 4, 3 * h / 4}, {w / 4, 3 * h / 4}};
    int found = -1;
    for (int q = 0; q < 4; ++q) {
        const QColor c = image.pixelColor(centres[q]);
        // White need not be exact after lossy coding, so anything above 230 in all three channels
        // counts.
        if (c.red() > 230 && c.green() > 230 && c.blue() > 230) {
            // A second white quarter makes the answer ambiguous.
            if (found >= 0)
                return -1;
            found = q;
        }
    }
    return found;
}

} // namespace

// A movie shot with the camera held upright says so in a display matrix:
// its pictures come out turned, and its natural size is the turned one.
TEST(MovieReader, DisplayRotationTurnsPicturesAndSize)
{
    struct Case {
        int rotation;
        QSize natural;
        int quarter; // where the coded top-left quarter ends up
    };
    // A turn by 90 degrees clockwise makes 64x48 into 48x64 and takes the top-left quarter to the
    // top right.
    const Case cases[] = {
        {0, {64, 48}, 0},
        {90, {48, 64}, 1},
        {180, {64, 48}, 2},
        {270, {48, 64}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotation);
        auto reader = openOrFail(rotatedMovie(c.rotation));
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->rotation(), c.rotation);
        EXPECT_EQ(reader->naturalSize(), c.natural);
        for (double t : {0.0, 1.3}) {
            MediaError error;
            const VideoFrame frame = reader->frameAt(t, &error);
            ASSERT_FALSE(frame.isNull()) << error.message.toStdString();
            EXPECT_EQ(frame.image.size(), c.natural);
            EXPECT_EQ(whiteQuarter(frame.image), c.quarter);
            // The rest of the picture still tells the frame.
            const int opposite = (c.quarter + 2) % 4;
            // The same four centres as in whiteQuarter, for the turned size. The colour is read in
            // the quarter diagonally opposite the white one, because the middle of the picture
            // touches the mark.
            const QPoint at[4] = {{c.natural.width() / 4, c.natural.height() / 4},
                                  {3 * c.natural.width() / 4, c.natural.height() / 4},
                                  {3 * c.natural.width() / 4, 3 * c.natural.height() / 4},
                                  {c.natural.width() / 4, 3 * c.natural.height() / 4}};
            // At 1.3 s this must be frame 13: turning the picture must not change which frame is
            // shown.
            EXPECT_EQ(frameForColour(frame.image.pixelColor(at[opposite])), int(std::lround(t * 10)));
        }
        // A smaller output size is in display orientation too.
        const QSize half(c.natural.width() / 2, c.natural.height() / 2);
        // For a turn of 90 degrees this is 24x32, already turned, so the caller never swaps the
        // sides.
        ASSERT_TRUE(reader->setOutputSize(half));
        const VideoFrame small = reader->frameAt(0.5);
        EXPECT_EQ(small.image.size(), half);
        EXPECT_EQ(whiteQuarter(small.image), c.quarter);
    }
}

// A sound file whose only picture is its cover has no video: the cover is
// a still picture of its own, not a movie frame.
TEST(MovieReader, ACoverPictureIsNoVideo)
{
    for (const char* suffix : {"m4a", "mp3"}) {
        SCOPED_TRACE(suffix);
        const QString path = soundWithCover(QString::fromLatin1(suffix));
        // MP3 needs an encoder that not every build has; M4A is always there.
        if (path.isEmpty() && QLatin1String(suffix) == QLatin1String("mp3"))
            continue;
        ASSERT_FALSE(path.isEmpty());
        auto reader = openOrFail(path);
        ASSERT_TRUE(reader);
        EXPECT_FALSE(reader->hasVideo());
        EXPECT_TRUE(reader->hasAudio());
        EXPECT_TRUE(reader->naturalSize().isEmpty());
        EXPECT_EQ(reader->rotation(), 0);
        // Wider than for the movies, as audio coding may add some padding.
        EXPECT_NEAR(reader->duration(), 2.0, 0.1);
        const QImage cover = reader->coverImage();
        ASSERT_FALSE(cover.isNull());
        EXPECT_EQ(cover.size(), QSize(40, 30));
        EXPECT_EQ(cover.pixelColor(20, 15), coverColour());

        MediaError error;
        // The cover does not count as a video stream even when only video is asked for.
        EXPECT_FALSE(MovieReader::open(path, &error, MovieReader::Video));
        EXPECT_EQ(error.kind, MediaErrorKind::NoPlayableStream);
    }
    // Files without a cover have none.
    auto plain = openOrFail(movieWithSound());
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->coverImage().isNull());
}

// A cover photo stored on its side with an EXIF orientation comes upright,
// as every picture shown here does.
TEST(MovieReader, ACoverPhotoComesUpright)
{
    MovieRecipe recipe;
    recipe.videoCodec.clear();
    recipe.audioSeconds = 1.0;
    recipe.audioCodec = QStringLiteral("aac");
    recipe.container = QStringLiteral("ipod");
    // EXIF orientation 6 asks for a quarter turn clockwise on display, so the stored 40x30 picture
    // must come out as 30x40.
    recipe.coverJpeg = testsupport::jpegWithOrientation(testsupport::quartersPicture(40, 30), 6);
    const QString path = scratchFolder() + QStringLiteral("/turned-cover.m4a");
    QString error;
    ASSERT_TRUE(writeMovie(path, recipe, &error)) << error.toStdString();
    auto reader = openOrFail(path);
    ASSERT_TRUE(reader);
    const QImage cover = reader->coverImage();
    ASSERT_EQ(cover.size(), QSize(30, 40));
    // The size alone would also fit a turn the other way; the order of the quarters tells the two
    // apart.
    EXPECT_EQ(testsupport::quartersSeen(cover), testsupport::uprightQuarters(6));
}

TEST(MovieReader, ARaisedCancelFlagStopsTheOpenOnly)
{
    CancelToken token = makeCancelToken();
    // The flag is up before the open begins, so both ways of opening, by path and from memory,
    // must stop with Cancelled.
    token->store(true);
    MediaError error;
    EXPECT_FALSE(MovieReader::open(colourMovie(), &error, MovieReader::VideoAndAudio, token));
    EXPECT_EQ(error.kind, MediaErrorKind::Cancelled);
    QFile file(colourMovie());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(MovieReader::openData(file.readAll(), &error, MovieReader::Video, QStringLiteral("c.mov"), token));
    EXPECT_EQ(error.kind, MediaErrorKind::Cancelled);

    // Raised after the open, the flag no longer concerns the reader.
    token->store(false);
    // The token is lowered for the open and raised again afterwards. It governs the opening alone;
    // a reader that is already open is stopped by its own cancel().
    auto reader = MovieReader::open(colourMovie(), &error, MovieReader::Video, token);
    ASSERT_TRUE(reader) << error.message.toStdString();
    token->store(true);
    EXPECT_FALSE(reader->isCancelled());
    EXPECT_EQ(frameAtIndex(*reader, 1.2), 12);
}
