// The movie side of the export: frames encoded on a worker thread behind
// a bounded queue, failures that stop it, and a finished movie as ffprobe
// reads it.
#include "Classes/ExportMovie/ANExportFrameExporter.h"

#include "tests/ExportMovie/ExportFakes.h"
#include "tests/Platform/Media/MovieProbe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <set>
#include <thread>

using namespace exporttest;
using namespace movieprobe;

namespace {

// A 64 x 48 PNG movie at 12 frames per second into `path`.
ExportSettings pngMovie(const QString& path)
{
    ExportSettings s;
    s.moviePath = path;
    s.codecType = platform::fourCharCode("png ");
    s.movieSize = QSize(64, 48);
    s.exportFPS = 12.0f;
    const ExportTiming timing = SetTimeScaleAndSampleDuration(12.0);
    s.timeScale = timing.timeScale;
    s.sampleDuration = timing.sampleDuration;
    s.exactSampleDuration = timing.exactSampleDuration;
    return s;
}

// Encodes nothing; takes its time and may fail on one frame.
class SlowCompressor : public ANExportFrameCompressor {
public:
    explicit SlowCompressor(size_t capacity) : ANExportFrameCompressor(capacity) {}
    ~SlowCompressor() override { stopWorker(); }
    std::vector<int64_t> encoded;
    std::atomic<std::thread::id> worker{};
    int64_t failAt = -1;

protected:
    bool encodeFrame(const QImage&, int64_t index, platform::MovieWriteError* error) override
    {
        worker = std::this_thread::get_id();
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
        if (index == failAt) {
            error->code = 28;
            error->message = QStringLiteral("disk full");
            return false;
        }
        encoded.push_back(index);
        return true;
    }
};

QImage exporterFrame(int k, QSize size)
{
    QImage image(size, QImage::Format_RGBA8888_Premultiplied);
    image.fill(QColor(10 * k, 255 - 10 * k, 128));
    return image;
}

// The threads of this process by task id.
std::set<int> processThreads()
{
    std::set<int> ids;
    for (const QString& name : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        ids.insert(name.toInt());
    return ids;
}

} // namespace

TEST(ANExportFrameCompressor, EncodesInOrderOnItsOwnThreadWithABoundedQueue)
{
    SlowCompressor c(3);
    for (int k = 0; k < 20; ++k)
        ASSERT_TRUE(c.compressFrame(exporterFrame(k, QSize(16, 16)), k));
    ASSERT_TRUE(c.flushFrames());
    std::vector<int64_t> expected(20);
    for (int k = 0; k < 20; ++k)
        expected[size_t(k)] = k;
    EXPECT_EQ(c.encoded, expected);
    EXPECT_NE(c.worker.load(), std::this_thread::get_id());
    EXPECT_LE(c.mostQueued(), 3u) << "frames wait rather than pile up";
    EXPECT_GE(c.mostQueued(), 2u) << "the encoder ran behind, so frames did queue";
}

TEST(ANExportFrameCompressor, AFailedFrameStopsEveryLaterOne)
{
    SlowCompressor c(2);
    c.failAt = 4;
    int refusedAt = -1;
    for (int k = 0; k < 30 && refusedAt < 0; ++k)
        if (!c.compressFrame(exporterFrame(k, QSize(8, 8)), k))
            refusedAt = k;
    ASSERT_GE(refusedAt, 5) << "refused only once the failure is known";
    EXPECT_FALSE(c.flushFrames());
    EXPECT_EQ(c.error().code, 28);
    EXPECT_EQ(c.encoded, (std::vector<int64_t>{0, 1, 2, 3})) << "nothing after the failure is encoded";
}

// The encoder's threads give the cores to the frames' drawing: lower by
// the exporter's nice steps (at most to the lowest level, 19) and as batch
// work, while the thread that made the exporter keeps its own scheduling.
// They are told apart by their policy: a caller already at the lowest
// level (nice -n 19) cannot be told from them by the nice level.
TEST(ANExportFrameExporter, TheEncodersThreadsYieldToTheDrawing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ExportSettings s = pngMovie(dir.filePath(QStringLiteral("yielding.mov")));
    s.codecType = platform::fourCharCode("avc1");
    s.movieSize = QSize(1280, 720);
    const int callerNice = getpriority(PRIO_PROCESS, 0);
    const int callerPolicy = sched_getscheduler(0);
    ASSERT_NE(callerPolicy, SCHED_BATCH) << "the caller's threads would look like the encoder's";
    const int loweredNice = std::min(19, callerNice + ANExportFrameExporter::kEncoderNiceSteps);
    const std::set<int> before = processThreads();
    platform::MovieWriteError error;
    auto exporter = ANExportFrameExporter::Create(s, &error);
    ASSERT_TRUE(exporter) << error.message.toStdString();
    // The exporter's own worker is started by the caller; the encoder's
    // threads are the other new ones.
    int lowered = 0;
    for (int id : processThreads()) {
        if (before.count(id))
            continue;
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, id_t(id));
        const int policy = sched_getscheduler(id);
        if (errno != 0 || policy < 0)
            continue; // ended meanwhile
        if (policy == SCHED_BATCH) {
            EXPECT_EQ(nice, loweredNice) << "thread " << id;
            ++lowered;
        } else {
            EXPECT_EQ(nice, callerNice) << "thread " << id;
            EXPECT_EQ(policy, callerPolicy) << "thread " << id;
        }
    }
    EXPECT_GE(lowered, 2) << "an encoder of 1280 x 720 frames works on several threads";
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), callerNice);
    EXPECT_EQ(sched_getscheduler(0), callerPolicy);
    ASSERT_EQ(exporter->exportFrame(exporterFrame(0, s.movieSize), 0), 0);
    FakeMonitor monitor;
    EXPECT_EQ(exporter->SaveMovie(nullptr, &monitor), 0);
}

TEST(ANExportFrameExporter, RefusesAnEmptyPath)
{
    ExportSettings s;
    s.movieSize = QSize(64, 48);
    s.exportFPS = 30.0f;
    s.timeScale = 3000;
    s.sampleDuration = 100;
    platform::MovieWriteError error;
    EXPECT_FALSE(ANExportFrameExporter::Create(s, &error));
    EXPECT_EQ(error.code, -101);
}

TEST(ANExportFrameExporter, WritesTheMovieWithItsSoundAndTag)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("twelve.mov"));
    const ExportSettings s = pngMovie(path);
    platform::MovieWriteError error;
    auto exporter = ANExportFrameExporter::Create(s, &error);
    ASSERT_TRUE(exporter) << error.message.toStdString();
    std::vector<QImage> frames;
    for (int k = 0; k < 10; ++k) {
        frames.push_back(exporterFrame(k, s.movieSize));
        ASSERT_EQ(exporter->exportFrame(frames.back(), k), 0);
    }
    // 10 frames at 12 per second: 5/6 s of stereo sound.
    std::vector<float> sound(size_t(40000) * 2, 0.25f);
    FakeMonitor monitor;
    ASSERT_EQ(exporter->SaveMovie(&sound, &monitor), 0);
    EXPECT_EQ(monitor.fields, (QStringList{QStringLiteral("Flattening the movie"), QStringLiteral("Done")}));
    EXPECT_EQ(exporter->framesWritten(), 10);
    exporter.reset();

    const QJsonObject probed = probe(path, true);
    const QJsonObject video = streamOfType(probed, QStringLiteral("video"));
    EXPECT_EQ(video.value(QStringLiteral("time_base")).toString(), QStringLiteral("1/600"));
    EXPECT_EQ(videoPts(probed), (std::vector<qint64>{0, 50, 100, 150, 200, 250, 300, 350, 400, 450}));
    EXPECT_EQ(streamOfType(probed, QStringLiteral("audio")).value(QStringLiteral("codec_name")).toString(),
              QStringLiteral("pcm_s16le"))
        << "lossless pictures keep lossless sound";
    expectSoftwareItem(probed, path, QStringLiteral("Made by Animora v. " ANIMORA_VERSION_STRING));
    EXPECT_TRUE(ANExportFrameExporter::SoftwareTag().startsWith(QStringLiteral("Made by Animora v. ")));
    const std::vector<QImage> back = readBackFrames(path, 10);
    ASSERT_EQ(back.size(), 10u);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(back[size_t(k)].convertToFormat(QImage::Format_RGBA8888),
                  frames[size_t(k)].convertToFormat(QImage::Format_RGBA8888))
            << k;
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("twelve.mov")})
        << "no temporaries are left";
}

// Saved in two halves: the caller hears once, from the thread that wrote
// the file, when the second half will not wait; where there is nothing to
// write, it hears at once.
TEST(ANExportFrameExporter, TheSecondHalfOfASaveIsAnnouncedOnceTheFileIsWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("halves.mov"));
    const ExportSettings s = pngMovie(path);
    platform::MovieWriteError error;
    auto exporter = ANExportFrameExporter::Create(s, &error);
    ASSERT_TRUE(exporter) << error.message.toStdString();
    for (int k = 0; k < 6; ++k)
        ASSERT_EQ(exporter->exportFrame(exporterFrame(k, s.movieSize), k), 0);

    std::atomic<int> told{0};
    std::atomic<bool> fileThere{false};
    std::thread::id teller;
    exporter->StartSavingMovie({}, nullptr, [&] {
        teller = std::this_thread::get_id();
        fileThere = QFile::exists(path);
        ++told;
    });
    for (int i = 0; i < 2000 && told.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(told.load(), 1);
    EXPECT_NE(teller, std::this_thread::get_id()) << "written on a thread of its own";
    EXPECT_TRUE(fileThere.load()) << "the file is whole when the caller hears";
    EXPECT_EQ(exporter->FinishSavingMovie(), 0);
    EXPECT_EQ(told.load(), 1);
    EXPECT_EQ(exporter->framesWritten(), 6);

    // Asked again, nothing is left to wait for: told at once, on the caller's thread.
    const std::thread::id caller = std::this_thread::get_id();
    bool toldHere = false;
    exporter->StartSavingMovie({}, nullptr, [&] { toldHere = std::this_thread::get_id() == caller; });
    EXPECT_TRUE(toldHere);
    exporter.reset();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("halves.mov")});
}
