// The export driver's ticks on a painted stage: how many renders and
// frames a range makes, what a cancel or a failed write stops, that the
// timer goes on inside a nested event loop, and that a slow writer never
// holds a tick.
#include "Classes/ExportMovie/ANExportManager.h"

#include "Classes/Document/ANNotificationNames.h"
#include "Classes/Document/ExportGlobals.h"
#include "Platform/NotificationCenter.h"
#include "tests/ExportMovie/ExportFakes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace exporttest;

namespace {

class ExportManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        renderer.size = QSize(8, 8);
        renderer.paint = [](int f, int, int) { return QColor(f % 256, 0, 0); };
    }

    // A driver over resampled frames from..to with n sub-frames; the play
    // head and the counter start at `from` as the controller leaves them.
    std::unique_ptr<ANExportManager> start(int from, int to, int subFrames, int kind = 0, int fromAbs = 7)
    {
        ExportSettings s;
        s.mExportToMedia = kind;
        s.movieSize = s.renderSize = QSize(8, 8);
        s.motionBlurFrames = subFrames;
        if (subFrames > 1)
            s.weights.assign(size_t(subFrames), 1.0 / subFrames);
        s.exportFromFrame = from;
        s.exportToFrame = to;
        s.exportFromFrameAbs = fromAbs;
        playHead = from;
        mode.setFrameCounter(from);
        auto reader = ANExportFrameReader::Create(s, &renderer, nullptr);
        EXPECT_TRUE(reader);
        ANExportManager::PlayHead head;
        head.get = [this] { return playHead; };
        head.set = [this](int t) {
            playHead = t;
            renderer.frame = t;
        };
        renderer.frame = from;
        return std::make_unique<ANExportManager>(s, std::move(reader),
                                                 [this](const QImage& frame, int index) {
                                                     written.push_back(index);
                                                     return onWrite ? onWrite(frame, index) : ANExportWriteResult();
                                                 },
                                                 head, mode);
    }
    // Ticks by hand until the driver stops (or a minute), then waits for
    // the frames handed to the writer's thread.
    void tickToEnd(ANExportManager& m)
    {
        QElapsedTimer t;
        t.start();
        while (m.isRunning() && t.elapsed() < 60000)
            m.ExportOneFrame();
        m.FinishWrites();
    }

    // The export's mode, whose counter the driver moves on.
    ExportMode mode;
    FakeRenderer renderer;
    int playHead = 0;
    std::vector<int> written;
    std::function<ANExportWriteResult(const QImage&, int)> onWrite;
    int cancels = 0;
    platform::ScopedObserver cancelObserver{ANNotificationNames::CancelExport,
                                            [this](const platform::Notification&) { ++cancels; }};
};

} // namespace

TEST_F(ExportManagerTest, OneFrameRangeRendersOnceThenEnds)
{
    auto m = start(5, 5, 1);
    m->ExportOneFrame();
    EXPECT_EQ(renderer.framesDrawn, (std::vector<int>{5}));
    m->FinishWrites();
    EXPECT_EQ(written, (std::vector<int>{0}));
    EXPECT_EQ(cancels, 0);
    EXPECT_EQ(mode.frameCounter(), 5) << "the counter stays on the last frame";
    m->ExportOneFrame();
    EXPECT_EQ(renderer.framesDrawn.size(), 1u) << "the end tick renders nothing";
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(m->isRunning());
    EXPECT_EQ(m->ticks(), 2);
}

TEST_F(ExportManagerTest, SubFramesMakeOneFrameInEveryGroup)
{
    struct Case {
        int kind;
        std::vector<int> indexes;
    };
    const Case cases[] = {{0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, {1, {7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        written.clear();
        renderer.framesDrawn.clear();
        cancels = 0;
        auto m = start(0, 39, 4, c.kind);
        tickToEnd(*m);
        EXPECT_EQ(written, c.indexes);
        EXPECT_EQ(renderer.framesDrawn.size(), 40u);
        EXPECT_EQ(cancels, 1);
        EXPECT_EQ(m->ticks(), 41);
    }
}

TEST_F(ExportManagerTest, ACancelDuringATickWritesNothingMore)
{
    std::unique_ptr<ANExportManager> m = start(0, 59, 1);
    // The monitor's stop button while frame 3 is made: the controller
    // stops the driver at once.
    platform::ScopedObserver stop(ANNotificationNames::CancelExport, [&](const platform::Notification&) {
        m->EndExport();
    });
    renderer.onDraw = [](int frame) {
        if (frame == 3)
            platform::NotificationCenter::defaultCenter().postNotificationName(ANNotificationNames::CancelExport);
    };
    tickToEnd(*m);
    EXPECT_EQ(written, (std::vector<int>{0, 1, 2, 3})) << "the frame being made is written, none after it";
    EXPECT_EQ(renderer.framesDrawn.size(), 4u);
    EXPECT_EQ(playHead, 3) << "the play head stays on the frame written";
    QCoreApplication::processEvents();
    EXPECT_EQ(written.size(), 4u);
}

TEST_F(ExportManagerTest, AFailedWriteStopsWithItsCodeAndWritesNothingAfterIt)
{
    auto m = start(0, 59, 1);
    onWrite = [](const QImage&, int index) {
        return index == 2 ? ANExportWriteResult(28 /* ENOSPC */, QStringLiteral("full")) : ANExportWriteResult();
    };
    tickToEnd(*m);
    EXPECT_EQ(written, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(m->errorCode(), 28);
    EXPECT_EQ(m->writeError().message, QStringLiteral("full"));
    EXPECT_EQ(m->framesWritten(), 2);
    EXPECT_FALSE(m->reachedEnd());
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(m->isRunning());
    EXPECT_LE(renderer.framesDrawn.size(), 3u + ANExportManager::kPipelineFrames + 1)
        << "the driver stops soon after the failure";
}

// A writer slower than the stage (a busy encoder, a slow disk) fills the
// pipeline; a tick then waits a moment and gives the event loop back
// instead of waiting for the writer.
TEST_F(ExportManagerTest, ASlowWriterNeverHoldsATick)
{
    auto m = start(0, 11, 1);
    // The writer holds its first frame until the test lets it go: the
    // ticks meanwhile come back (one that waited for the writer would
    // wait until the watchdog lets it go, 5 s later).
    std::promise<void> release;
    std::shared_future<void> go = release.get_future().share();
    onWrite = [go](const QImage&, int) {
        go.wait();
        return ANExportWriteResult();
    };
    std::atomic<bool> done{false}, watchdogFired{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 500 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done) {
            watchdogFired = true;
            release.set_value();
        }
    });
    for (int tick = 0; tick < 30 && m->isRunning(); ++tick)
        m->ExportOneFrame();
    done = true;
    watchdog.join();
    EXPECT_FALSE(watchdogFired) << "a tick waited for the writer";
    EXPECT_TRUE(m->isRunning()) << "the frames wait for room while the writer is held";
    if (!watchdogFired)
        release.set_value();
    while (m->isRunning())
        m->ExportOneFrame();
    m->FinishWrites();
    EXPECT_EQ(written, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_TRUE(m->reachedEnd());
}

TEST_F(ExportManagerTest, TheTimerTicksInsideANestedEventLoop)
{
    auto m = start(0, 11, 2);
    // A modal alert's loop: the export still runs to its end.
    QEventLoop modal;
    platform::ScopedObserver quit(ANNotificationNames::CancelExport,
                                  [&](const platform::Notification&) { modal.quit(); });
    QTimer::singleShot(20000, &modal, [&] { modal.exit(1); });
    EXPECT_EQ(modal.exec(), 0) << "timed out";
    m->FinishWrites();
    EXPECT_EQ(written, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(m->isRunning());
}

TEST_F(ExportManagerTest, TheFramesWrittenAreTheFilesToExport)
{
    // Rates x sub-frames x ranges, resampled as the export resamples them:
    // the driver writes one frame per output time fromAbs + k x 60 / rate
    // that lies within the range, no more and no fewer.
    const float rates[] = {1.0f, 12.0f, 23.98f, 24.0f, 25.0f, 29.97f, 30.0f, 50.0f, 59.94f};
    const int subFrameCounts[] = {1, 2, 3, 8};
    struct Range {
        int from, to;
    };
    const Range ranges[] = {{0, 29}, {0, 0}, {5, 5}, {1, 2}, {0, 10}, {7, 100}, {13, 59}};
    for (const float rate : rates) {
        for (const int n : subFrameCounts) {
            for (const Range r : ranges) {
                SCOPED_TRACE(testing::Message() << rate << " fps, " << n << " sub-frames, " << r.from << "-" << r.to);
                // The output times that fit: the last one within the range,
                // the next one past it.
                int expected = 0;
                while (r.from + expected * 60.0 / rate <= r.to + 1e-9)
                    ++expected;
                EXPECT_EQ(ExportOutputFrameCount(r.from, r.to, rate), expected);
                const float factor = float(n) * rate / 60.0f;
                const ExportResampledRange range = ExportResampledRangeOf(r.from, r.to, rate, n, factor);
                written.clear();
                renderer.framesDrawn.clear();
                auto m = start(range.from, range.to, n, 0, r.from);
                tickToEnd(*m);
                ASSERT_EQ(int(written.size()), expected);
                for (int k = 0; k < expected; ++k)
                    EXPECT_EQ(written[size_t(k)], k);
                EXPECT_EQ(int(renderer.framesDrawn.size()), expected * n) << "every frame has all its sub-frames";
            }
        }
    }
}
