/*
 * Tests the movie writer from outside: most cases generate moving colour frames, push them through
 * create, writeFrame and finish, then examine the file on disk with a probe, a decoder or a
 * directory listing. The first group checks plain conversion functions (quality, timestamps, error
 * codes, language tags) without opening a file. Shared helpers supply the NTSC settings, the
 * frames and the write loop, so a test usually changes just the codec, the size or the sound. Each
 * writing test works in its own scratch folder, which lets it assert on the folder's whole
 * contents and so catch leftover temporaries. One test runs itself again in a child process to see
 * what a killed export leaves behind.
 */
#include "Platform/Media/MovieWriter.h"
#include "Platform/Files/WholeFile.h"

#include "Platform/Media/MovieReader.h"
#include "tests/Platform/Media/MovieProbe.h"
#include "tests/TestSupport.h"
#include "tests/NoFileOverride.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

extern "C" {
#include <libavutil/error.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <thread>
#include <vector>

using namespace platform;
using namespace movieprobe;

namespace {

// Colours smooth enough that 4:2:0 chroma costs under 40 dB of PSNR,
// moving with k so every frame differs from its neighbours.
QImage patternFrame(int k, int width, int height, bool translucent = false)
{
    // This format stores its bytes in memory as red, green, blue, alpha on any machine, which is
    // why the loop can index the channels as 4 * x + 0 to 3.
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y) {
        auto* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // The sine swings by 100 around 128, so a colour channel stays between 28 and 228 and
            // the cast to uchar cannot wrap.
            row[4 * x + 0] = uchar(128 + 100 * std::sin((x + 3 * k) / 24.0));
            row[4 * x + 1] = uchar(128 + 100 * std::cos((y + 2 * k) / 20.0));
            row[4 * x + 2] = uchar(128 + 100 * std::sin((x + y + 4 * k) / 32.0));
            // The remainder is 0 to 199, so alpha runs from 255 down to 56 and no pixel becomes
            // fully transparent, where a codec or a conversion might drop its colour. At x = 10, y
            // = 5, k = 0 it is 255 - 35 = 220.
            row[4 * x + 3] = translucent ? uchar(255 - ((x * 3 + y + k) % 200)) : 255;
        }
    }
    return image;
}

// 29.97 frames per second as the export's rate table gives it.
MovieWriterSettings ntscSettings(const QString& path, uint32_t codec = fourCharCode("avc1"), int width = 512,
                                 int height = 320)
{
    MovieWriterSettings s;
    s.path = path;
    s.codecType = codec;
    s.width = width;
    s.height = height;
    // A tick is 1/30000 s and a frame lasts 1001 ticks, so frame k starts at k * 1001 exactly;
    // frameRate is the rounded form of 30000 / 1001 = 29.97003.
    s.timeScale = 30000;
    s.sampleDuration = 1001;
    s.frameRate = 29.97;
    s.software = QStringLiteral("Made by Animora v. 1.0");
    s.language = QStringLiteral("eng");
    return s;
}

// Writes frames 0..count-1 of patternFrame; returns the frames written.
std::vector<QImage> writeMovie(const MovieWriterSettings& s, int count, const std::vector<float>* sound = nullptr,
                               bool translucent = false)
{
    // Returned so that a test can compare the decoded pictures with the very images handed to the
    // writer. If create fails the vector stays empty and the caller's size comparison fails as
    // well.
    std::vector<QImage> frames;
    MovieWriteError error;
    auto writer = MovieWriter::create(s, &error);
    EXPECT_TRUE(writer) << error.message.toStdString();
    if (!writer)
        return frames;
    for (int k = 0; k < count; ++k) {
        // The frame is kept before it is written, so frames[k] is the picture of index k even when
        // a write fails; EXPECT rather than ASSERT is used because ASSERT cannot return from a
        // function with a result.
        frames.push_back(patternFrame(k, s.width, s.height, translucent));
        EXPECT_TRUE(writer->writeFrame(frames.back(), k, &error)) << error.message.toStdString();
    }
    EXPECT_TRUE(writer->finish(sound, &error)) << error.message.toStdString();
    // A run that succeeds throughout must leave the error untouched, not just return true.
    EXPECT_EQ(error.code, 0);
    return frames;
}

// Lists hidden names too, because the writer's named temporaries are hidden; without that flag the
// checks for leftovers would pass with parts still in the folder.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(MovieWriterTables, QualityToRateFactorAndQuantiser)
{
    struct Case {
        int quality;
        double crf;
        double qscale;
    };
    // The quantiser falls in a straight line from 31 to 1: at 512 it is 31 - 512 * 30 / 1024 = 16.
    // The rate factor follows no single line: 128 gives 36, halfway between the 40 of 0 and the 32
    // of 256, while the last step from 1023 to 1024 drops from 14 to 10. The entries -5 and 5000
    // require input outside 0 to 1024 to be held to the nearest end.
    const Case cases[] = {
        {0, 40, 31},         {128, 36, 31 - 128 * 30 / 1024.0}, {256, 32, 31 - 256 * 30 / 1024.0},
        {512, 26, 16},       {640, 23, 31 - 640 * 30 / 1024.0}, {768, 20, 31 - 768 * 30 / 1024.0},
        {1023, 14, 31 - 1023 * 30 / 1024.0},                    {1024, 10, 1},
        {-5, 40, 31},        {5000, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        EXPECT_NEAR(movieCrfForQuality(c.quality), c.crf, 1e-9);
        EXPECT_NEAR(movieQscaleForQuality(c.quality), c.qscale, 1e-9);
    }
}

TEST(MovieWriterTables, PresentationTimesStayExact)
{
    // The path is a mere placeholder: this test only does arithmetic on the timing fields and
    // opens no file.
    MovieWriterSettings ntsc = ntscSettings(QStringLiteral("x"));
    MovieWriterSettings other;
    other.timeScale = 600;
    other.frameRate = 14.0;
    other.sampleDuration = 42; // trunc(600 / 14)
    // With this flag off the time must come from the index and the rate, because 600 / 14 is
    // 42.857 and adding up a duration of 42 would drift: frame 7 would land on 294 instead of 300.
    other.exactSampleDuration = false;
    struct Case {
        const MovieWriterSettings* s;
        int64_t index;
        int64_t pts;
    };
    // The index 16777217 is 2^24 + 1, the first whole number a float cannot hold, and 3 << 31
    // needs more than 32 bits. The last entry fixes the rounding: 140000001 * 600 / 14 is
    // 6000000042.857, and the expected time drops the fraction instead of rounding up to 43.
    const Case cases[] = {
        {&ntsc, 0, 0},
        {&ntsc, 100, 100100},
        // Far past what a float holds exactly.
        {&ntsc, 16777217, int64_t(16777217) * 1001},
        {&ntsc, int64_t(3) << 31, (int64_t(3) << 31) * 1001},
        {&other, 7, 300}, // not 7 x 42
        {&other, 13, 557},
        {&other, 140000001, 6000000042},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(moviePresentationTime(*c.s, c.index), c.pts);
    }
}

TEST(MovieWriterTables, ErrorCodesAndLanguages)
{
    // AVERROR negates an errno, and the function turns it back into the positive value. The two
    // busy errors are merged into one code, while AVERROR_INVALIDDATA, which is a tag and no
    // errno, must pass through unchanged.
    EXPECT_EQ(movieErrorCode(0), 0);
    EXPECT_EQ(movieErrorCode(AVERROR(EBUSY)), movieerror::kFileBusy);
    EXPECT_EQ(movieErrorCode(AVERROR(ETXTBSY)), movieerror::kFileBusy);
    EXPECT_EQ(movieErrorCode(AVERROR(ENOSPC)), ENOSPC);
    EXPECT_EQ(movieErrorCode(AVERROR(EACCES)), EACCES);
    EXPECT_EQ(movieErrorCode(AVERROR_INVALIDDATA), AVERROR_INVALIDDATA);
    EXPECT_EQ(movieLanguageTag(QStringLiteral("en")), QStringLiteral("eng"));
    // A locale name with a territory gives the same tag as the bare language; an unknown or empty
    // language falls back to "und", the ISO 639-2 code for undetermined.
    EXPECT_EQ(movieLanguageTag(QStringLiteral("en_GB")), QStringLiteral("eng"));
    EXPECT_EQ(movieLanguageTag(QStringLiteral("zz")), QStringLiteral("und"));
    EXPECT_EQ(movieLanguageTag(QString()), QStringLiteral("und"));
}

// The movie an export of 30 frames at 29.97 in H.264 writes, as a player
// sees it.
TEST(MovieWriter, NtscH264MovieAsProbed)
{
    testsupport::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("out.mov"));
    const std::vector<QImage> frames = writeMovie(ntscSettings(path), 30);

    // The second argument asks for the packet list as well, which is read below for the
    // timestamps.
    const QJsonObject probed = probe(path, true);
    const QJsonObject video = streamOfType(probed, QStringLiteral("video"));
    EXPECT_EQ(video.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
    EXPECT_EQ(video.value(QStringLiteral("codec_tag_string")).toString(), QStringLiteral("avc1"));
    EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), 512);
    EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), 320);
    // The track must keep the timescale of the settings; a coarser one could not express steps of
    // 1001/30000 s exactly.
    EXPECT_EQ(video.value(QStringLiteral("time_base")).toString(), QStringLiteral("1/30000"));
    EXPECT_EQ(video.value(QStringLiteral("r_frame_rate")).toString(), QStringLiteral("30000/1001"));
    EXPECT_EQ(video.value(QStringLiteral("nb_frames")).toString(), QStringLiteral("30"));
    // The last frame lasts as long as the others.
    EXPECT_EQ(video.value(QStringLiteral("duration_ts")).toInt(), 30 * 1001);
    EXPECT_EQ(video.value(QStringLiteral("tags")).toObject().value(QStringLiteral("language")).toString(),
              QStringLiteral("eng"));
    expectSoftwareItem(probed, path, QStringLiteral("Made by Animora v. 1.0"));
    // finish was given no sound, so the movie must have no audio track at all, not an empty one.
    EXPECT_TRUE(streamOfType(probed, QStringLiteral("audio")).isEmpty());

    std::vector<qint64> pts;
    for (const QJsonValue& v : probed.value(QStringLiteral("packets")).toArray()) {
        const QJsonObject p = v.toObject();
        if (p.value(QStringLiteral("codec_type")).toString() == QStringLiteral("video")) {
            pts.push_back(p.value(QStringLiteral("pts")).toVariant().toLongLong());
        }
    }
    // Sorted because this test checks only that the set of times is 0, 1001, 2002 and so on
    // without gaps or doubles; the order of the packets in the file has a test of its own below.
    std::sort(pts.begin(), pts.end());
    ASSERT_EQ(pts.size(), 30u);
    for (size_t i = 0; i < pts.size(); ++i)
        EXPECT_EQ(pts[i], qint64(i) * 1001) << i;

    const QStringList boxes = topLevelBoxes(path);
    ASSERT_TRUE(boxes.contains(QStringLiteral("moov")) && boxes.contains(QStringLiteral("mdat"))) << boxes.join(' ').toStdString();
    // With the index (moov) ahead of the media data (mdat), a player reading from the start can
    // begin before it has the whole file.
    EXPECT_LT(boxes.indexOf(QStringLiteral("moov")), boxes.indexOf(QStringLiteral("mdat")));

    const std::vector<QImage> decoded = readBackFrames(path, 30);
    // ASSERT, since the loop below indexes decoded by the positions of frames and would run past
    // its end if pictures were missing.
    ASSERT_EQ(decoded.size(), frames.size());
    for (size_t k = 0; k < frames.size(); ++k)
        EXPECT_GE(psnr(frames[k], decoded[k]), 40.0) << "frame " << k;
    // No temporaries beside it.
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("out.mov")});
    // The movie comes from a temporary, and such files are often created for their owner alone;
    // the finished one must be readable by other users too.
    EXPECT_EQ(QFileInfo(path).permissions() & QFile::ReadOther, QFile::ReadOther);
}

// Frames are never reordered: every packet comes in presentation order, so
// the movie's times need no decode offsets and a player may show each
// packet as it reads it.
TEST(MovieWriter, InterFrameCodecsWritePacketsInPresentationOrder)
{
    testsupport::ScratchDir dir;
    for (const char* type : {"avc1", "hvc1", "mp4v"}) {
        SCOPED_TRACE(type);
        // fourCharCode takes a literal, that is an array of five chars, but the loop holds only a
        // pointer. The cast restores the array type and is valid as long as each entry is exactly
        // four characters plus the terminator; the same cast recurs in the tests below.
        const MovieWriterSettings s = ntscSettings(dir.file(QLatin1String(type) + QStringLiteral(".mov")),
                                                   fourCharCode(*reinterpret_cast<const char(*)[5]>(type)), 128, 96);
        writeMovie(s, 40);
        const QJsonObject probed = probe(s.path, true);
        const QJsonObject video = streamOfType(probed, QStringLiteral("video"));
        // The default of -1 makes a missing field fail; with the usual default of 0 it would pass
        // as "no reordered frames".
        EXPECT_EQ(video.value(QStringLiteral("has_b_frames")).toInt(-1), 0);
        // Starts below zero so that the first packet, at time 0, passes the strict comparison.
        qint64 last = -1;
        int packets = 0;
        for (const QJsonValue& v : probed.value(QStringLiteral("packets")).toArray()) {
            const QJsonObject p = v.toObject();
            if (p.value(QStringLiteral("codec_type")).toString() != QStringLiteral("video"))
                continue;
            const qint64 pts = p.value(QStringLiteral("pts")).toVariant().toLongLong();
            EXPECT_GT(pts, last) << "packet " << packets << " comes before one it follows";
            // Decode time equal to presentation time is what shows that no packet waits for a
            // later one; rising times alone would still allow a constant offset between the two.
            EXPECT_EQ(p.value(QStringLiteral("dts")).toVariant().toLongLong(), pts) << "packet " << packets;
            last = pts;
            ++packets;
        }
        EXPECT_EQ(packets, 40);
    }
}

// Every codec type of the compression panel: the file names the type, the
// pictures come back (lossless ones exactly), odd sides and alpha survive
// where the codec holds them.
TEST(MovieWriter, EveryCodecRoundTrips)
{
    // depth 32 makes the test write and compare translucent frames, 24 opaque ones. exact demands
    // identical pixels after decoding; otherwise a PSNR of at least 40 dB is enough.
    struct Case {
        const char* type;
        const char* codecName;
        int width, height, depth;
        bool exact;
        const char* pixFmt; // as ffprobe names it
    };
    // Sizes are chosen for the switch of pixel format. 4:2:0 halves both sides of the chroma
    // planes, so with an odd side (one is enough, as 65x48 shows) the H.264, HEVC and JPEG entries
    // expect 4:4:4. For "raw " the width decides: 64x47 stays rgb24, whereas 63x47 becomes argb
    // although its depth is 24.
    const Case cases[] = {
        {"avc1", "h264", 64, 48, 24, false, "yuv420p"},
        {"avc1", "h264", 63, 47, 24, false, "yuv444p"},
        {"hvc1", "hevc", 64, 48, 24, false, "yuv420p"},
        {"hvc1", "hevc", 65, 48, 24, false, "yuv444p"},
        {"mp4v", "mpeg4", 64, 48, 24, false, "yuv420p"},
        {"jpeg", "mjpeg", 64, 48, 24, false, "yuvj420p"},
        {"jpeg", "mjpeg", 63, 47, 24, false, "yuvj444p"},
        {"png ", "png", 63, 47, 24, true, "rgb24"},
        {"png ", "png", 64, 48, 32, true, "rgba"},
        {"rle ", "qtrle", 64, 48, 24, true, "rgb24"},
        {"rle ", "qtrle", 63, 47, 32, true, "argb"},
        {"raw ", "rawvideo", 64, 47, 24, true, "rgb24"},
        {"raw ", "rawvideo", 63, 47, 24, true, "argb"},
        {"apco", "prores", 64, 48, 24, false, "yuv422p10le"},
        {"apcs", "prores", 64, 48, 24, false, "yuv422p10le"},
        {"apcn", "prores", 64, 48, 24, false, "yuv422p10le"},
        {"apch", "prores", 64, 48, 24, false, "yuv422p10le"},
        {"ap4h", "prores", 64, 48, 32, false, "yuva444p12le"}, // as the decoder gives it
    };
    testsupport::ScratchDir dir;
    for (const Case& c : cases) {
        // Gives names such as png-63x47-24. The padding space of a type like "png " is trimmed
        // here only; the type code and the tag check below need all four characters.
        const QString name = QStringLiteral("%1-%2x%3-%4").arg(QLatin1String(c.type).trimmed()).arg(c.width).arg(c.height).arg(c.depth);
        SCOPED_TRACE(name.toStdString());
        const uint32_t type = fourCharCode(*reinterpret_cast<const char(*)[5]>(c.type));
        // Fails at once when the linked FFmpeg lacks an encoder, which is clearer than the string
        // of failures that would follow.
        ASSERT_TRUE(movieEncoderAvailable(type));
        MovieWriterSettings s = ntscSettings(dir.file(name + QStringLiteral(".mov")), type, c.width, c.height);
        s.depth = c.depth;
        const bool alpha = c.depth == 32;
        const std::vector<QImage> frames = writeMovie(s, 5, nullptr, alpha);

        const QJsonObject video = streamOfType(probe(s.path), QStringLiteral("video"));
        EXPECT_EQ(video.value(QStringLiteral("codec_name")).toString(), QLatin1String(c.codecName));
        EXPECT_EQ(video.value(QStringLiteral("codec_tag_string")).toString(), QLatin1String(c.type));
        EXPECT_EQ(video.value(QStringLiteral("pix_fmt")).toString(), QLatin1String(c.pixFmt));
        EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), c.width);
        EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), c.height);

        const std::vector<QImage> decoded = readBackFrames(s.path, 5);
        ASSERT_EQ(decoded.size(), frames.size());
        for (size_t k = 0; k < frames.size(); ++k) {
            if (c.exact) {
                // QImage counts images of different formats as unequal, so both sides are brought
                // to one format first. At depth 24 that format has no alpha, which keeps the
                // comparison to the colours.
                const QImage want = alpha ? frames[k] : frames[k].convertToFormat(QImage::Format_RGBX8888);
                EXPECT_EQ(decoded[k].convertToFormat(want.format()), want) << "frame " << k;
            } else {
                EXPECT_GE(psnr(frames[k], decoded[k], alpha), 40.0) << "frame " << k;
            }
        }
    }
}

TEST(MovieWriter, SoundTrackAacOrPcm)
{
    // One second of a 1 kHz tone at half scale, both channels.
    std::vector<float> tone(MovieWriter::kSoundRate * 2);
    for (int i = 0; i < MovieWriter::kSoundRate; ++i)
        tone[2 * i] = tone[2 * i + 1] = float(0.5 * std::sin(2 * M_PI * 1000.0 * i / MovieWriter::kSoundRate));
    struct Case {
        const char* type;
        const char* soundCodec;
    };
    // The sound follows the picture codec: the lossy H.264 movie gets AAC, the two lossless ones
    // get 16-bit PCM.
    const Case cases[] = {{"avc1", "aac"}, {"png ", "pcm_s16le"}, {"raw ", "pcm_s16le"}};
    testsupport::ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const uint32_t type = fourCharCode(*reinterpret_cast<const char(*)[5]>(c.type));
        const MovieWriterSettings s = ntscSettings(dir.file(QLatin1String(c.type).trimmed() + QStringLiteral(".mov")), type, 64, 48);
        writeMovie(s, 30, &tone);
        const QJsonObject probed = probe(s.path);
        const QJsonObject audio = streamOfType(probed, QStringLiteral("audio"));
        EXPECT_EQ(audio.value(QStringLiteral("codec_name")).toString(), QLatin1String(c.soundCodec));
        EXPECT_EQ(audio.value(QStringLiteral("sample_rate")).toString(), QStringLiteral("48000"));
        EXPECT_EQ(audio.value(QStringLiteral("channels")).toInt(), 2);
        EXPECT_EQ(audio.value(QStringLiteral("tags")).toObject().value(QStringLiteral("language")).toString(),
                  QStringLiteral("eng"));
        EXPECT_LT(topLevelBoxes(s.path).indexOf(QStringLiteral("moov")), topLevelBoxes(s.path).indexOf(QStringLiteral("mdat")));

        MediaError error;
        auto reader = MovieReader::open(s.path, &error, MovieReader::Audio);
        ASSERT_TRUE(reader) << error.message.toStdString();
        ASSERT_TRUE(reader->setAudioFormat(AudioFormat{48000, 2, SampleFormat::Float}));
        // Has 8192 floats, or 4096 stereo frames, more than the tone, so that a track longer than
        // the tone shows up in the count instead of being cut off by the buffer.
        std::vector<float> back(tone.size() + 8192);
        qint64 got = 0;
        for (;;) {
            // readAudio counts in stereo frames while the buffer counts in floats, hence the
            // factor 2 in the offset and the division by 2 in the room left.
            const qint64 n = reader->readAudio(back.data() + 2 * got, qint64(back.size() / 2) - got, &error);
            if (n <= 0)
                break;
            got += n;
        }
        // The margin allows for AAC, which codes blocks of 1024 frames and can therefore add or
        // lose about one block at the ends.
        EXPECT_NEAR(double(got), double(MovieWriter::kSoundRate), 1100.0);
        // PCM must return the samples themselves, within one and a half steps of a 16-bit value to
        // allow for rounding on the way in and out. The length is asserted first, because the loop
        // then reads the whole tone from back.
        if (QLatin1String(c.soundCodec) == QLatin1String("pcm_s16le")) {
            ASSERT_GE(got, MovieWriter::kSoundRate);
            for (size_t i = 0; i < tone.size(); ++i)
                ASSERT_NEAR(back[i], tone[i], 1.5 / 32767.0) << i;
        } else {
            // The tone's level comes through: RMS of a 0.5 sine is 0.354.
            double sum = 0.0;
            // Leaves out 4096 frames at either end, where the codec's start-up and padding would
            // pull the average level down.
            const qint64 from = 4096, to = std::min<qint64>(got, MovieWriter::kSoundRate - 4096);
            for (qint64 i = from; i < to; ++i)
                sum += double(back[2 * i]) * back[2 * i];
            EXPECT_NEAR(std::sqrt(sum / double(to - from)), 0.5 / std::sqrt(2.0), 0.02);
        }
    }
}

// The sound encoded ahead, beside the frames, makes the very file finish
// makes alone; finish given other samples than those encoded ahead writes
// its own.
TEST(MovieWriter, SoundEncodedAheadMakesTheSameFileOnlyForTheSameSamples)
{
    // Holds half as many floats as tone, so it is half a second of sound, and at a quarter of the
    // level: it differs from tone in both length and content.
    std::vector<float> tone(MovieWriter::kSoundRate * 2), other(MovieWriter::kSoundRate);
    for (int i = 0; i < MovieWriter::kSoundRate; ++i)
        tone[2 * i] = tone[2 * i + 1] = float(0.5 * std::sin(2 * M_PI * 1000.0 * i / MovieWriter::kSoundRate));
    for (size_t i = 0; i < other.size(); ++i)
        other[i] = tone[i] * 0.25f;
    testsupport::ScratchDir dir;
    // What the movie holds: its bytes where the encoder repeats itself
    // (PNG); the sound's packets and the pictures' count for H.264, whose
    // encoder's threads may code a picture a little differently from one
    // run to the next.
    const auto bytesOf = [&](const QString& name, const char* type, const std::vector<float>* ahead,
                             const std::vector<float>& atFinish) {
        // Takes the sound to encode ahead (null for none) apart from the sound given to finish, so
        // that one function covers the plain, the matching and the stale case.
        const MovieWriterSettings s = ntscSettings(dir.file(name), fourCharCode(*reinterpret_cast<const char(*)[5]>(type)), 64, 48);
        MovieWriteError error;
        auto writer = MovieWriter::create(s, &error);
        EXPECT_TRUE(writer) << error.message.toStdString();
        if (!writer)
            return QByteArray();
        std::thread sound;
        bool aheadOk = true;
        if (ahead)
            sound = std::thread([&] {
                // The thread has its own error object, because the frame loop passes the outer one
                // to writeFrame at the same time.
                MovieWriteError e;
                aheadOk = writer->encodeSoundAhead(*ahead, &e);
            });
        for (int k = 0; k < 30; ++k)
            EXPECT_TRUE(writer->writeFrame(patternFrame(k, s.width, s.height), k, &error));
        // Must come before aheadOk is read and before finish is called: the thread writes that
        // flag and works on the same writer. A std::thread destroyed while joinable would also end
        // the process. The loop above uses EXPECT, so a failed frame cannot return past this join.
        if (sound.joinable())
            sound.join();
        EXPECT_TRUE(aheadOk);
        EXPECT_TRUE(writer->finish(&atFinish, &error)) << error.message.toStdString();
        if (QLatin1String(type) == QLatin1String("avc1"))
            return (soundPackets(s.path).join(QLatin1Char('\n')) + QStringLiteral("\npictures %1").arg(videoPts(probe(s.path, true)).size()))
                .toUtf8();
        QFile file(s.path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    for (const char* type : {"avc1", "png "}) {
        SCOPED_TRACE(type);
        const QString base = QLatin1String(type).trimmed();
        const QByteArray plain = bytesOf(base + QStringLiteral("-plain.mov"), type, nullptr, tone);
        // An export that failed returns empty bytes, and two empty results would compare equal
        // below.
        ASSERT_FALSE(plain.isEmpty());
        EXPECT_EQ(bytesOf(base + QStringLiteral("-ahead.mov"), type, &tone, tone), plain);
        const QByteArray otherPlain = bytesOf(base + QStringLiteral("-other.mov"), type, nullptr, other);
        // Proves that the comparison can tell the two sounds apart; without it the stale case
        // could pass while holding the wrong sound.
        ASSERT_NE(otherPlain, plain);
        EXPECT_EQ(bytesOf(base + QStringLiteral("-stale.mov"), type, &tone, other), otherPlain)
            << "the sound encoded ahead is not the one finished with";
    }
}

TEST(MovieWriter, ReplacesAnExistingFile)
{
    testsupport::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("old.mov"));
    // The old content is no movie, so a probe that finds a PNG track shows that the file was
    // replaced as a whole.
    ASSERT_TRUE(testsupport::writeFile(path, QByteArray(100000, 'x')));
    writeMovie(ntscSettings(path, fourCharCode("png "), 32, 24), 3);
    EXPECT_EQ(streamOfType(probe(path), QStringLiteral("video")).value(QStringLiteral("codec_name")).toString(),
              QStringLiteral("png"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("old.mov")});
}

// The reader finds the "software" item under the key written now and
// under the bare key of movies written before; a movie without one has
// none. The other files are the written movie with its items rewritten
// by the ffmpeg program.
TEST(MovieWriter, SoftwareItemReadsUnderTheNewAndTheOldKey)
{
    testsupport::ScratchDir dir;
    const QString written = dir.file(QStringLiteral("new.mov"));
    writeMovie(ntscSettings(written, fourCharCode("png "), 32, 24), 2);
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    ASSERT_FALSE(ffmpeg.isEmpty()) << "ffmpeg is missing: run scripts/install-deps";
    // Copies the streams without encoding them again. "-map_metadata -1" drops the items of the
    // source, so the result carries just those in the list, and use_metadata_tags lets the muxer
    // store them under their plain keys.
    const auto rewrite = [&](const QString& name, const QStringList& items) {
        const QString out = dir.file(name);
        QStringList args = {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), written,
                            QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-map_metadata"),
                            QStringLiteral("-1"), QStringLiteral("-movflags"), QStringLiteral("use_metadata_tags")};
        for (const QString& item : items)
            args << QStringLiteral("-metadata") << item;
        QProcess p;
        p.start(ffmpeg, args << out);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return out;
    };
    // The two rewrites run while this array is being filled, so both files exist before the loop
    // opens the first movie. The last case expects an empty string for a movie without the item.
    const struct {
        QString path;
        QString software;
    } cases[] = {
        {written, QStringLiteral("Made by Animora v. 1.0")},
        {rewrite(QStringLiteral("old.mov"), {QStringLiteral("software=Made by Animora v. 0.9")}),
         QStringLiteral("Made by Animora v. 0.9")},
        {rewrite(QStringLiteral("none.mov"), {}), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        MediaError error;
        const std::unique_ptr<MovieReader> reader = MovieReader::open(c.path, &error);
        ASSERT_TRUE(reader) << error.message.toStdString();
        EXPECT_EQ(reader->software(), c.software);
    }
}

// Refusals: each gives its code, writes nothing and leaves no temporary.
TEST(MovieWriter, RefusesWithCodesAndLeavesNothing)
{
    testsupport::ScratchDir dir;
    struct Case {
        const char* what;
        MovieWriterSettings s;
        int code;
    };
    // From here each settings object is valid but for one field, so the expected code can only
    // come from that field.
    MovieWriterSettings empty = ntscSettings(QString());
    MovieWriterSettings unknown = ntscSettings(dir.file(QStringLiteral("a.mov")), fourCharCode("abcd"));
    MovieWriterSettings noSize = ntscSettings(dir.file(QStringLiteral("b.mov")), fourCharCode("avc1"), 0, 10);
    MovieWriterSettings noRate = ntscSettings(dir.file(QStringLiteral("c.mov")));
    noRate.frameRate = 0;
    // The parent folder does not exist, and the writer must report that instead of creating it;
    // the check for an empty folder at the end would notice either.
    MovieWriterSettings noFolder = ntscSettings(dir.file(QStringLiteral("missing/d.mov")));
    const Case cases[] = {
        {"empty path", empty, movieerror::kEmptyPath},
        {"unknown codec", unknown, AVERROR_ENCODER_NOT_FOUND},
        {"no width", noSize, EINVAL},
        {"no rate", noRate, EINVAL},
        {"no folder", noFolder, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MovieWriteError error;
        EXPECT_FALSE(MovieWriter::create(c.s, &error));
        EXPECT_EQ(error.code, c.code) << error.message.toStdString();
        // A code alone is not enough: a refusal must also carry text that can be shown to the
        // user.
        EXPECT_FALSE(error.message.isEmpty());
    }
    EXPECT_TRUE(entries(dir.path()).isEmpty()) << entries(dir.path()).join(' ').toStdString();
}

TEST(MovieWriter, ReadOnlyFolderIsAnErrorWithoutTemporaries)
{
    testsupport::ScratchDir dir;
    const QString folder = dir.file(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Mode 0555 allows listing and entering the folder but not creating files in it. The mode is
    // set back to 0755 once the block below has ended.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    {
        // A process that may override permission bits, as root may, would write into the folder
        // regardless, so the test goes on only if the guard reports that it is active.
        testsupport::ScopedNoFileOverride noOverride;
        ASSERT_TRUE(noOverride.active());
        MovieWriteError error;
        EXPECT_FALSE(MovieWriter::create(ntscSettings(folder + QStringLiteral("/x.mov")), &error));
        EXPECT_EQ(error.code, EACCES) << error.message.toStdString();
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_TRUE(entries(folder).isEmpty()) << entries(folder).join(' ').toStdString();
}

// A failure at the last step (the target cannot be replaced) reports its
// code, leaves the target as it was and removes both temporaries.
TEST(MovieWriter, FailedFinishRemovesTemporaries)
{
    testsupport::ScratchDir dir;
    const QString target = dir.file(QStringLiteral("taken"));
    // The target is a folder with something in it. A file cannot be renamed over a folder, so
    // create and writeFrame succeed and the failure comes only when finish moves the movie into
    // place.
    ASSERT_TRUE(QDir().mkpath(target + QStringLiteral("/inside")));
    MovieWriteError error;
    auto writer = MovieWriter::create(ntscSettings(target, fourCharCode("png "), 16, 16), &error);
    ASSERT_TRUE(writer) << error.message.toStdString();
    // The picture temporary has no name meanwhile, or (a file system
    // without unnamed files) the hidden name of a part.
    const QStringList meanwhile = entries(dir.path());
    // At most the target folder and one part: the second temporary must not appear before finish.
    EXPECT_LE(meanwhile.size(), 2);
    for (const QString& name : meanwhile)
        EXPECT_TRUE(name == QStringLiteral("taken") || platform::isPartName(name)) << name.toStdString();
    ASSERT_TRUE(writer->writeFrame(patternFrame(0, 16, 16), 0, &error));
    EXPECT_FALSE(writer->finish(nullptr, &error));
    EXPECT_EQ(error.code, EISDIR) << error.message.toStdString();
    // The message has to name the step that failed, since EISDIR by itself does not say what was
    // being done.
    EXPECT_TRUE(error.message.contains(QStringLiteral("rename"))) << error.message.toStdString();
    // Nothing more is accepted.
    EXPECT_FALSE(writer->writeFrame(patternFrame(1, 16, 16), 1, &error));
    // The listing is taken once the writer is gone, so it shows what remains after both finish and
    // the destructor have run.
    writer.reset();
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("taken")});
    EXPECT_EQ(entries(target), QStringList{QStringLiteral("inside")});
}

// An export killed while its pictures are encoded, or while the movie is
// put together with its sound (here by the file size limit, which ends
// the process with a signal as a kill does): an earlier movie at the
// target is as it was, and beside it is nothing, or on a file system
// without unnamed files the hidden parts, which the next export into the
// folder removes.
TEST(MovieWriter, AKilledExportLeavesNothingTheNextExportKeeps)
{
    const QString folderVariable = QStringLiteral("ANIMORA_KILLED_EXPORT_FOLDER");
    // The test plays two parts. Run normally it skips this block and starts itself as a child with
    // the variable set; in the child the variable names the folder, and this block performs the
    // export that is to be cut short.
    if (qEnvironmentVariableIsSet("ANIMORA_KILLED_EXPORT_FOLDER")) {
        const QString folder = qEnvironmentVariable("ANIMORA_KILLED_EXPORT_FOLDER");
        // Large pictures fill the limit while they are encoded; small ones
        // with ten seconds of sound (PCM beside a lossless codec) only when
        // the movie is put together.
        const bool whilePuttingTogether = qEnvironmentVariable("ANIMORA_KILLED_EXPORT_STEP") == QLatin1String("remux");
        // Twelve frames of 32x24 are 27648 bytes of raw colour, well below the limit of 204800, so
        // encoding them gets through. At 256x160 a single frame is 122880 raw bytes, and twelve
        // exceed the limit during encoding.
        const int width = whilePuttingTogether ? 32 : 256;
        const int height = whilePuttingTogether ? 24 : 160;
        MovieWriteError error;
        auto writer = MovieWriter::create(
            ntscSettings(folder + QStringLiteral("/out.mov"), fourCharCode("png "), width, height), &error);
        ASSERT_TRUE(writer) << error.message.toStdString();
        // Set after create, so the export is under way with its temporary open when the limit
        // strikes.
        testsupport::dieWhenAFileGrowsPast(200 * 1024);
        for (int k = 0; k < 12; ++k)
            ASSERT_TRUE(writer->writeFrame(patternFrame(k, width, height), k, &error)) << error.message.toStdString();
        // Ten seconds of 16-bit stereo at 48 kHz come to 1920000 bytes, over nine times the limit,
        // so the process cannot survive finish.
        const std::vector<float> sound(size_t(MovieWriter::kSoundRate) * MovieWriter::kSoundChannels * 10, 0.25f);
        writer->finish(&sound, &error);
        // Reached only if the process outlived the limit. The failure is printed to the child's
        // output, where the parent looks for it.
        ADD_FAILURE() << "the export was not cut short: " << error.message.toStdString();
        return;
    }
    const struct {
        const char* step;
        const char* name;
        // While encoding there is only the picture part; while putting together there is also the
        // movie being assembled, hence 1 and 2.
        int namedParts; // left by a kill with named parts
    } steps[] = {{"encode", "while the pictures are encoded", 1}, {"remux", "while the movie is put together", 2}};
    for (const auto& step : steps) {
        // Both ways of keeping temporaries are exercised, whichever the file system at hand would
        // choose by itself.
        for (const bool named : {false, true}) {
            SCOPED_TRACE(std::string(step.name) + (named ? ", named parts" : ", unnamed files"));
            testsupport::ScratchDir dir;
            const QString movie = dir.file(QStringLiteral("out.mov"));
            ASSERT_TRUE(testsupport::writeFile(movie, "an earlier movie"));
            const testsupport::ChildEnd end = testsupport::runTestInChild(
                folderVariable, dir.path(),
                {QStringLiteral("ANIMORA_KILLED_EXPORT_STEP=%1").arg(QLatin1String(step.step)),
                 QStringLiteral("ANIMORA_NAMED_PARTS=%1").arg(named ? 1 : 0)});
            ASSERT_TRUE(end.finished);
            EXPECT_TRUE(end.crashed) << end.output.toStdString();
            // A crash alone could hide a failed check earlier in the child, so its output is
            // searched for the word GoogleTest prints with one.
            EXPECT_FALSE(end.output.contains(QLatin1String("Failure"))) << end.output.toStdString();

            EXPECT_EQ(testsupport::readFile(movie), QByteArray("an earlier movie"));
            const QStringList left = entries(dir.path());
            // The 1 is the earlier movie. With named parts, a kill in the remux step thus leaves 1
            // + 2 = 3 entries; with unnamed files the system drops them along with the process.
            EXPECT_EQ(left.size(), 1 + (named ? step.namedParts : 0)) << left.join(QLatin1Char(' ')).toStdString();
            for (const QString& name : left)
                EXPECT_TRUE(name == QStringLiteral("out.mov") || platform::isPartName(name)) << name.toStdString();

            // The next export uses the same kind of temporaries as the killed one, and must clear
            // the old parts in either case.
            const testsupport::ScopedNamedParts parts(named);
            writeMovie(ntscSettings(movie, fourCharCode("png "), 32, 24), 2);
            EXPECT_EQ(entries(dir.path()).join(QLatin1Char(' ')).toStdString(), "out.mov");
            // The new movie is written without sound, so one stream means that nothing of the
            // killed export's sound got into it.
            EXPECT_EQ(probe(movie, false).value(QStringLiteral("streams")).toArray().size(), 1);
        }
    }
}

TEST(MovieWriter, RefusesFramesOutOfOrderOrOfAnotherSize)
{
    testsupport::ScratchDir dir;
    MovieWriteError error;
    auto writer = MovieWriter::create(ntscSettings(dir.file(QStringLiteral("m.mov")), fourCharCode("png "), 16, 16), &error);
    ASSERT_TRUE(writer);
    // One pixel too wide. The refusal must not use up the index or spoil the writer, as the next
    // call writes frame 0 successfully.
    EXPECT_FALSE(writer->writeFrame(patternFrame(0, 17, 16), 0, &error));
    EXPECT_EQ(error.code, EINVAL);
    ASSERT_TRUE(writer->writeFrame(patternFrame(0, 16, 16), 0, &error));
    // A frame the reader failed leaves a gap rather than shifting the rest.
    ASSERT_TRUE(writer->writeFrame(patternFrame(2, 16, 16), 2, &error));
    // Index 2 has been written already: an index may skip ahead but has to be greater than the
    // last one accepted.
    EXPECT_FALSE(writer->writeFrame(patternFrame(2, 16, 16), 2, &error));
    EXPECT_EQ(error.code, EINVAL);
    ASSERT_TRUE(writer->finish(nullptr, &error)) << error.message.toStdString();
    // No filter on the codec type is needed here, since the movie has no sound and its packets are
    // all pictures.
    std::vector<qint64> pts;
    for (const QJsonValue& v : probe(dir.file(QStringLiteral("m.mov")), true).value(QStringLiteral("packets")).toArray())
        pts.push_back(v.toObject().value(QStringLiteral("pts")).toVariant().toLongLong());
    // Frame 2 keeps its own time, 2 * 1001 = 2002; had the gap been closed it would stand at 1001.
    // The refused frames left no packet.
    EXPECT_EQ(pts, (std::vector<qint64>{0, 2002}));
}
