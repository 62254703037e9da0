// The movie export as a user runs it: File > Export Movie in a launched
// editor, the panel accepted (1280 x 720, frames 0-299, 60 frames per
// second, H.264 "High"), on two documents: the show of 200 sprites of real
// kinds (bench/BenchShowDocument.h) and a document of every kind an export
// meets (tests/Shell/ExportDocuments.h: texts, pictures of four kinds, a
// movie with sound, a chart, primitives).
//
// Each round runs five rows, interleaved: the whole export through the
// menu, then its two floors with the export's own settings:
//   stage  - the same frames drawn by the stage view into the export's
//            framebuffer, at the same render size and samples, read back
//            as the export reads them (nothing else);
//   encode - those frames scaled to the output size and encoded alone into
//            a movie with the same settings, as the export's worker does
//            (the frames are read from disk between the timed calls).
// and a fourth row that shows what the machine gives two such jobs at once:
//   both   - the two floors side by side, the stage floor drawing on the
//            main thread while the encoding floor runs on another (no
//            export code at all): where this is as slow as the whole
//            export, the cores shared between the renderer's threads and
//            the encoder's are the limit, not the export.
// and a fifth with the same work in the order an export must do it:
//   in step - each frame encoded once the stage floor has drawn it (no
//            export code either); "both" may encode frames ahead of the
//            drawing, on the cores light frames leave idle, which no
//            export can, since it draws a frame before it encodes it.
// Goal: the whole export within 1.1x both floors at once, and no frame of
// it over 3x its median frame. Each figure comes with the machine's load, the
// medians over the rounds and the CPU time the process used (all threads);
// each round's whole is also set beside its both-at-once in wall and in
// processor time.
#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/ExportMovie/ANCompressionSettings.h"
#include "Classes/ExportMovie/ANExportAnimation.h"
#include "Classes/ExportMovie/ANExportFrameExporter.h"
#include "Classes/ExportMovie/ANExportFrameReader.h"
#include "Classes/ExportMovie/ANExportManager.h"
#include "Classes/Factory/GVObjectFactory.h"
#include "Classes/Shell/GVMain.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/Archive.h"
#include "Platform/PropertyList.h"
#include "Platform/Resources.h"
#include "Platform/TimingTrace.h"
#include "Platform/UI/AppSetup.h"
#include "Platform/UI/UiServices.h"
#include "bench/BenchEditor.h"
#include "bench/BenchReporter.h"
#include "bench/BenchRequireGL.h"
#include "bench/BenchShowDocument.h"
#include "tests/BuildPaths.h"
#include "tests/Shell/ExportDocuments.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using benchfigures::median;

constexpr int kFirstFrame = 0;
constexpr int kLastFrame = 299;
constexpr int kFrames = kLastFrame - kFirstFrame + 1;
const QSize kOutput(1280, 720);
constexpr int kHighQuality = 768;

double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double load1()
{
    double load[3] = {0, 0, 0};
    return getloadavg(load, 3) == 3 ? load[0] : -1.0;
}

// One row of one round.
struct Row {
    double wallMs = 0.0;
    double cpuS = 0.0;
    double load = 0.0;
    std::vector<double> frameMs; // per output frame, where the row knows them
    // The whole export's parts: until its first frame, its frames, after
    // its last frame (the movie finished, the stage given back).
    double firstFrameMs = 0.0;
    double lastFrameMs = 0.0;
    bool ok = false;
};

struct FrameSpread {
    double medianMs = 0.0;
    double maxMs = 0.0;
    int maxFrame = -1;
};

FrameSpread spreadOf(const std::vector<double>& frames)
{
    FrameSpread s;
    s.medianMs = median(frames);
    for (size_t k = 0; k < frames.size(); ++k)
        if (frames[k] > s.maxMs) {
            s.maxMs = frames[k];
            s.maxFrame = int(k);
        }
    return s;
}

using benchfigures::Editor;

// "High" H.264 at 60 frames per second, as the compression dialog saves it.
bool chooseHighH264()
{
    ANCompressionSettings compression = ANCompressionSettings::defaults(60.0);
    compression.spatialQuality = compression.temporalQuality = kHighQuality;
    return compression.SaveToPreferences();
}

// The show's file, written as the factory makes its items.
QString writeShow(const QString& folder)
{
    const QString picture = benchshow::writePicture(folder);
    if (picture.isEmpty())
        return {};
    const GVObjectFactory factory;
    ANUtilities util;
    const platform::Dict root = benchshow::showTree(factory, util, 200, picture);
    const platform::Dict document{{QStringLiteral("fileVersion"), GVGLManager::kFileVersion},
                                  {QStringLiteral("gEndTime"), kLastFrame},
                                  {QStringLiteral("spritesDict"), platform::archive::archivedDataWithRootObject(root)}};
    const QString path = folder + QStringLiteral("/Show.anm");
    return platform::plist::writeFile(path, platform::Value(document)) ? path : QString();
}

class ExportBench {
public:
    ExportBench(Editor& editor, QString name, QString scratch) : mEditor(editor), mName(std::move(name)), mScratch(std::move(scratch)) {}

    // The whole export through the menu and its panel; keeps the settings
    // the export worked out for the floors.
    Row whole()
    {
        GVMain& main = *mEditor.main;
        platform::Dict& prefs = main.oPrefObj()->mPrefDict();
        prefs[QStringLiteral("exportMovieWidth")] = kOutput.width();
        prefs[QStringLiteral("exportMovieHeight")] = kOutput.height();
        prefs[QStringLiteral("exportMovieWhichFrames")] = 2;
        prefs[QStringLiteral("exportMovieFromFrame")] = kFirstFrame;
        prefs[QStringLiteral("exportMovieToFrame")] = kLastFrame;
        prefs[QStringLiteral("exportMovieFPS")] = 60.0;
        const QString movie = mScratch + QStringLiteral("/whole.mov");
        QFile::remove(movie);
        mEditor.ui->savePanelAnswers.push_back(movie);
        mEditor.ui->alerts.clear();
        QAction* command = main.menuItemWithTag(2009);
        Row row;
        row.load = load1();
        if (!command || !main.validateMenuItem(command))
            return row;
        const double cpu = processCpuSeconds();
        QElapsedTimer t;
        t.start();
        command->trigger();
        qint64 lastAt = -1;
        int lastFrames = 0;
        while (ANExportAnimation* a = main.exportAnimation()) {
            if (a->isRunning())
                mSettings = a->settings();
            if (ANExportManager* m = a->exportManager()) {
                // Output frames made so far: one per tick at 60 frames per
                // second (no sub-frames).
                const int frames = m->mCurrentMovieFrame();
                if (frames != lastFrames) {
                    const qint64 now = t.nsecsElapsed() / 1000;
                    if (lastFrames == 0)
                        row.firstFrameMs = double(now) / 1000.0;
                    row.lastFrameMs = double(now) / 1000.0;
                    if (lastAt >= 0)
                        for (int k = lastFrames; k < frames; ++k)
                            row.frameMs.push_back(double(now - lastAt) / 1000.0 / (frames - lastFrames));
                    lastAt = now;
                    lastFrames = frames;
                }
            }
            // Asleep when nothing is to be done, as the editor's own loop
            // is (the file written on its thread, say), not spinning a core.
            const platform::timing::Span loop("loop", 0);
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        row.wallMs = double(t.nsecsElapsed()) / 1e6;
        row.cpuS = processCpuSeconds() - cpu;
        row.ok = mEditor.ui->alerts.empty() && QFile::exists(movie) && mSettings.renderSize.isValid();
        for (const platform::AlertRequest& a : mEditor.ui->alerts)
            std::fprintf(stderr, "bench_export: the export alerted \"%s\": %s\n", qPrintable(a.title),
                         qPrintable(a.message));
        mEditor.settle();
        return row;
    }

    // Floor: the frames drawn by the stage view into the export's
    // framebuffer (and read back), nothing else. Keeps the output frames
    // on disk for the encoding floor. The editor settles after it, outside
    // its time (and outside the time of both floors at once).
    // With `handOff`, each frame read back goes to it instead of to disk;
    // it may swap the buffer for another of the same size.
    Row stage(const std::function<void(std::vector<uint8_t>& frame, int index)>& handOff = {})
    {
        Row row;
        row.load = load1();
        GVMain& main = *mEditor.main;
        GVGLView* view = main.renderingView();
        ANAnimation* clock = main.mDocObj() ? main.mDocObj()->mAnimationObj() : nullptr;
        if (!view || !clock)
            return row;
        const platform::gl::ScopedContext self = view->SetSelfContext();
        if (!self.isValid() || !mSettings.renderSize.isValid())
            return row;
        const int oldTime = clock->mPlayBackTime();
        platform::Dict request{
            {QStringLiteral("fboSize"), platform::Value(QStringLiteral("{%1, %2}")
                                                            .arg(mSettings.renderSize.width())
                                                            .arg(mSettings.renderSize.height()))},
            {QStringLiteral("mViewportTiled"), platform::Value(false)}};
        view->CreateFBO(request);
        if (!view->hasExportFBO())
            return row;
        ANExportStageRenderer renderer(view);
        const int rowBytes = (mSettings.renderSize.width() * 4 + 63) / 64 * 64;
        ANExportRender render;
        render.renderSize = mSettings.renderSize;
        render.rowBytes = rowBytes;
        render.outSize = mSettings.movieSize;
        render.bytes.assign(size_t(rowBytes) * size_t(mSettings.renderSize.height()), 0);
        // The document as the export prepares it (playback stopped, media
        // following the frames, high-resolution movies in).
        GVSprites* timeline = main.oSpritesObj();
        timeline->SetStatusExportMovie(true);
        const double cpu = processCpuSeconds();
        double drawing = 0.0;
        {
            ScopedExportRunning running;
            for (int t = kFirstFrame; t <= kLastFrame; ++t) {
                clock->setMPlayBackTime(t);
                running.mode().setFrameCounter(t);
                QElapsedTimer frame;
                frame.start();
                const bool drawn = renderer.DrawFrame(render.bytes.data(), render.bytes.size(), rowBytes);
                const double ms = double(frame.nsecsElapsed()) / 1e6;
                drawing += ms;
                row.frameMs.push_back(ms);
                if (!drawn) {
                    timeline->SetStatusExportMovie(false);
                    return row;
                }
                if (handOff) {
                    handOff(render.bytes, t - kFirstFrame);
                } else if (!mFramesKept) {
                    // As read back: the encoding floor scales them as the export's worker does.
                    QFile file(framePath(t));
                    const qint64 bytes = qint64(render.bytes.size());
                    if (!file.open(QIODevice::WriteOnly)
                        || file.write(reinterpret_cast<const char*>(render.bytes.data()), bytes) != bytes) {
                        timeline->SetStatusExportMovie(false);
                        return row;
                    }
                }
            }
        }
        row.cpuS = processCpuSeconds() - cpu; // includes keeping the frames the first time
        row.wallMs = drawing;
        mFramesKept = mFramesKept || !handOff;
        timeline->SetStatusExportMovie(false);
        view->ReleaseFBO();
        clock->setMPlayBackTime(oldTime);
        row.ok = true;
        return row;
    }

    // Floor: the stage floor's frames encoded alone with the export's settings.
    Row encode()
    {
        if (!mFramesKept)
            return Row();
        return encodeKeptFrames(QStringLiteral("/encoded.mov"));
    }

    // The two floors at once: the stage floor on this thread, the encoding
    // floor on another, timed from the start of both to the end of the later.
    Row both()
    {
        Row row;
        row.load = load1();
        if (!mFramesKept)
            return row;
        const double cpu = processCpuSeconds();
        QElapsedTimer t;
        t.start();
        Row encoded;
        std::thread encoder([this, &encoded] { encoded = encodeKeptFrames(QStringLiteral("/encoded-beside.mov")); });
        const Row drawn = stage();
        encoder.join();
        row.wallMs = double(t.nsecsElapsed()) / 1e6;
        row.cpuS = processCpuSeconds() - cpu;
        row.frameMs = drawn.frameMs;
        row.ok = drawn.ok && encoded.ok;
        return row;
    }

    // The two floors in step, as an export must run them: each frame is
    // encoded only once the stage floor has drawn it (at most three
    // waiting), on a thread of its own at the default priority; no export
    // code. "Both at once" encodes frames drawn before, so its encoder may
    // run ahead onto the cores that light frames leave idle; this one
    // meets the heavy frames' drawing as the export's encoder does.
    Row inStep()
    {
        Row row;
        row.load = load1();
        ExportSettings s = mSettings;
        s.moviePath = mScratch + QStringLiteral("/encoded-in-step.mov");
        QFile::remove(s.moviePath);
        const double cpu = processCpuSeconds();
        QElapsedTimer t;
        t.start();
        platform::MovieWriteError error;
        auto writer = platform::MovieWriter::create(ANExportMovieWriterSettings(s), &error);
        if (!writer)
            return row;
        constexpr size_t kWaiting = 3;
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::pair<std::vector<uint8_t>, int>> queue;
        std::vector<std::vector<uint8_t>> spare;
        bool drawn = false, failed = false;
        std::thread encoder([&] {
            ANExportRender render;
            render.renderSize = s.renderSize;
            render.rowBytes = (s.renderSize.width() * 4 + 63) / 64 * 64;
            render.outSize = s.movieSize;
            std::unique_lock lock(mutex);
            for (;;) {
                changed.wait(lock, [&] { return drawn || !queue.empty(); });
                if (queue.empty())
                    return;
                auto [bytes, index] = std::move(queue.front());
                queue.pop_front();
                changed.notify_all();
                lock.unlock();
                render.bytes = std::move(bytes);
                const bool written = !failed && writer->writeFrame(render.ToOutput(), index, &error);
                lock.lock();
                spare.push_back(std::move(render.bytes));
                failed = failed || !written;
                changed.notify_all();
            }
        });
        const Row stageRow = stage([&](std::vector<uint8_t>& frame, int index) {
            const size_t size = frame.size();
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return queue.size() < kWaiting || failed; });
            std::vector<uint8_t> next;
            if (!spare.empty()) {
                next = std::move(spare.back());
                spare.pop_back();
            }
            next.resize(size);
            queue.emplace_back(std::move(frame), index);
            frame = std::move(next);
            changed.notify_all();
        });
        {
            std::lock_guard lock(mutex);
            drawn = true;
        }
        changed.notify_all();
        encoder.join();
        const bool finished = !failed && stageRow.ok && writer->finish(nullptr, &error);
        row.wallMs = double(t.nsecsElapsed()) / 1e6;
        row.cpuS = processCpuSeconds() - cpu;
        row.frameMs = stageRow.frameMs;
        row.ok = finished;
        return row;
    }

    const QString& name() const { return mName; }
    const ExportSettings& settings() const { return mSettings; }
    void settle() { mEditor.settle(); }

private:
    QString framePath(int t) const { return mScratch + QStringLiteral("/frame-%1.rgba").arg(t); }

    // The kept frames encoded into `name` in the scratch folder; touches no
    // GL and no widget, so it may run on any thread.
    Row encodeKeptFrames(const QString& name) const
    {
        Row row;
        row.load = load1();
        ExportSettings s = mSettings;
        s.moviePath = mScratch + name;
        QFile::remove(s.moviePath);
        platform::MovieWriteError error;
        const double cpu = processCpuSeconds();
        double encoding = 0.0;
        QElapsedTimer t;
        t.start();
        auto writer = platform::MovieWriter::create(ANExportMovieWriterSettings(s), &error);
        encoding += double(t.nsecsElapsed()) / 1e6;
        if (!writer)
            return row;
        ANExportRender render;
        render.renderSize = s.renderSize;
        render.rowBytes = (s.renderSize.width() * 4 + 63) / 64 * 64;
        render.outSize = s.movieSize;
        render.bytes.resize(size_t(render.rowBytes) * size_t(s.renderSize.height()));
        const qint64 bytes = qint64(render.bytes.size());
        for (int k = 0; k < kFrames; ++k) {
            QFile file(framePath(kFirstFrame + k));
            if (!file.open(QIODevice::ReadOnly) || file.read(reinterpret_cast<char*>(render.bytes.data()), bytes) != bytes)
                return row;
            t.restart();
            const bool written = writer->writeFrame(render.ToOutput(), k, &error);
            const double ms = double(t.nsecsElapsed()) / 1e6;
            encoding += ms;
            row.frameMs.push_back(ms);
            if (!written)
                return row;
        }
        t.restart();
        const bool finished = writer->finish(nullptr, &error);
        encoding += double(t.nsecsElapsed()) / 1e6;
        row.wallMs = encoding;
        row.cpuS = processCpuSeconds() - cpu;
        row.ok = finished;
        return row;
    }

    Editor& mEditor;
    QString mName;
    QString mScratch;
    ExportSettings mSettings;
    bool mFramesKept = false;
};

void report(const ExportBench& bench, const std::vector<Row>& whole, const std::vector<Row>& stage,
            const std::vector<Row>& encode, const std::vector<Row>& both, const std::vector<Row>& inStep)
{
    std::printf("\n%s: %d frames of %dx%d H.264 \"High\" at 60 fps, rendered at %dx%d\n", qPrintable(bench.name()),
                kFrames, kOutput.width(), kOutput.height(), bench.settings().renderSize.width(),
                bench.settings().renderSize.height());
    std::vector<double> w, s, e, wc, sc, ec;
    for (size_t r = 0; r < whole.size(); ++r) {
        std::printf("  round %zu: whole %8.0f ms (cpu %6.1f s, load %5.2f) | stage %8.0f ms (cpu %6.1f s, load %5.2f)"
                    " | encode %8.0f ms (cpu %6.1f s, load %5.2f)%s\n",
                    r + 1, whole[r].wallMs, whole[r].cpuS, whole[r].load, stage[r].wallMs, stage[r].cpuS, stage[r].load,
                    encode[r].wallMs, encode[r].cpuS, encode[r].load,
                    whole[r].ok && stage[r].ok && encode[r].ok ? "" : "  (a row failed)");
        if (r < both.size())
            std::printf("           both floors at once %8.0f ms (cpu %6.1f s, load %5.2f)%s\n", both[r].wallMs,
                        both[r].cpuS, both[r].load, both[r].ok ? "" : "  (failed)");
        if (r < inStep.size())
            std::printf("           both floors in step %8.0f ms (cpu %6.1f s, load %5.2f)%s\n", inStep[r].wallMs,
                        inStep[r].cpuS, inStep[r].load, inStep[r].ok ? "" : "  (failed)");
        w.push_back(whole[r].wallMs);
        s.push_back(stage[r].wallMs);
        e.push_back(encode[r].wallMs);
        wc.push_back(whole[r].cpuS);
        sc.push_back(stage[r].cpuS);
        ec.push_back(encode[r].cpuS);
    }
    const double slower = std::max(median(s), median(e));
    std::printf("  medians: whole %.0f ms (cpu %.1f s), stage %.0f ms (cpu %.1f s), encode %.0f ms (cpu %.1f s)\n",
                median(w), median(wc), median(s), median(sc), median(e), median(ec));
    std::printf("  whole / slower floor (%s): %.2fx; floors one after the other: %.2fx\n",
                median(s) >= median(e) ? "stage" : "encode", median(w) / slower, (median(s) + median(e)) / slower);
    std::vector<double> b, bc;
    for (const Row& row : both) {
        b.push_back(row.wallMs);
        bc.push_back(row.cpuS);
    }
    if (!b.empty())
        std::printf("  both floors at once: %.0f ms (cpu %.1f s) = %.2fx the slower floor; whole / both at once: %.2fx\n",
                    median(b), median(bc), median(b) / slower, median(w) / median(b));
    if (!b.empty())
        std::printf("  goal: whole within 1.10x both floors at once\n");
    // Round by round, each whole beside the floor of its round: on a busy
    // machine the share of the cores this process gets changes from one
    // minute to the next, which moves the wall times; the processor time
    // says whether the whole did more work than the floors. Beside the
    // floors in step, what is left above them is the export's own.
    const auto besideFloor = [&whole](const std::vector<Row>& floor, const char* label) {
        std::vector<double> wall, cpu;
        for (size_t r = 0; r < std::min(whole.size(), floor.size()); ++r) {
            if (!floor[r].ok || floor[r].wallMs <= 0.0 || floor[r].cpuS <= 0.0)
                continue;
            wall.push_back(whole[r].wallMs / floor[r].wallMs);
            cpu.push_back(whole[r].cpuS / floor[r].cpuS);
            std::printf("  round %zu whole / %s: %.2fx wall, %.2fx processor time (load %.2f, %.2f)\n", r + 1, label,
                        wall.back(), cpu.back(), whole[r].load, floor[r].load);
        }
        if (!wall.empty())
            std::printf("  whole / %s, medians of the rounds: %.2fx wall, %.2fx processor time\n", label, median(wall),
                        median(cpu));
    };
    besideFloor(both, "both at once");
    besideFloor(inStep, "both in step");
    for (size_t r = 0; r < whole.size(); ++r) {
        std::printf("  round %zu whole: %.0f ms until the first frame, %.0f ms of frames, %.0f ms after the last\n",
                    r + 1, whole[r].firstFrameMs, whole[r].lastFrameMs - whole[r].firstFrameMs,
                    whole[r].wallMs - whole[r].lastFrameMs);
    }
    for (size_t r = 0; r < whole.size(); ++r) {
        const FrameSpread ws = spreadOf(whole[r].frameMs);
        const FrameSpread ss = spreadOf(stage[r].frameMs);
        std::printf("  round %zu frames: whole median %.1f ms, max %.1f ms (frame %d) = %.1fx median (goal 3x);"
                    " stage median %.1f ms, max %.1f ms (frame %d) = %.1fx\n",
                    r + 1, ws.medianMs, ws.maxMs, ws.maxFrame, ws.medianMs > 0 ? ws.maxMs / ws.medianMs : 0.0,
                    ss.medianMs, ss.maxMs, ss.maxFrame, ss.medianMs > 0 ? ss.maxMs / ss.medianMs : 0.0);
    }
}

bool runDocument(ExportBench& bench, int rounds)
{
    std::vector<Row> whole, stage, encode, both, inStep;
    for (int r = 0; r < rounds; ++r) {
        whole.push_back(bench.whole());
        stage.push_back(bench.stage());
        bench.settle();
        encode.push_back(bench.encode());
        both.push_back(bench.both());
        bench.settle();
        inStep.push_back(bench.inStep());
        bench.settle();
        std::fflush(stdout);
        if (!whole.back().ok || !stage.back().ok || !encode.back().ok || !both.back().ok || !inStep.back().ok) {
            report(bench, whole, stage, encode, both, inStep);
            std::fprintf(stderr, "bench_export: a row of \"%s\" failed\n", qPrintable(bench.name()));
            return false;
        }
    }
    report(bench, whole, stage, encode, both, inStep);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    platform::prepareApplicationAttributes();
    QApplication app(argc, argv);
    platform::finishApplicationSetup();
    // The editor draws its frames with OpenGL: without a display there is
    // no stage to export from.
    if (!benchfigures::requireStageGL("bench_export"))
        return 2;
    int rounds = 3;
    QString only;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QStringLiteral("--rounds=")))
            rounds = std::max(1, arg.mid(9).toInt());
        else if (arg.startsWith(QStringLiteral("--document=")))
            only = arg.mid(11); // "show" or "every-kind"
    }
    Editor editor;
    if (!editor.launch("bench_export") || !chooseHighH264()) {
        std::fprintf(stderr, "bench_export: the editor did not launch (is there an X display?)\n");
        return 1;
    }
    std::printf("bench_export: %s at start, %u hardware threads, %d rounds\n", benchfigures::machineLoadText().c_str(),
                std::thread::hardware_concurrency(), rounds);
    QTemporaryDir scratch;
    bool ok = true;
    if (only.isEmpty() || only == QStringLiteral("show")) {
        const QString folder = scratch.filePath(QStringLiteral("show"));
        QDir().mkpath(folder);
        const QString path = writeShow(folder);
        if (path.isEmpty() || !editor.main->application(nullptr, path)) {
            std::fprintf(stderr, "bench_export: the show did not open\n");
            return 1;
        }
        editor.settle();
        ExportBench show(editor, QStringLiteral("the show of 200 sprites of real kinds"), folder);
        ok = runDocument(show, rounds) && ok;
    }
    if (only.isEmpty() || only == QStringLiteral("every-kind")) {
        // A new document; the show is not saved ("Don't Save" if asked).
        editor.ui->alertAnswers.push_back(platform::UiServices::AlertSecondButtonReturn);
        editor.main->FileNew(nullptr);
        editor.ui->alertAnswers.clear();
        editor.settle();
        const QString folder = scratch.filePath(QStringLiteral("every-kind"));
        QDir().mkpath(folder);
        QString error;
        if (!exportdocs::buildRichDocument(*editor.main, folder, kLastFrame, &error)) {
            std::fprintf(stderr, "bench_export: the document of every kind was not made: %s\n", qPrintable(error));
            return 1;
        }
        editor.settle();
        ExportBench everyKind(editor, QStringLiteral("the document of every kind"), folder);
        ok = runDocument(everyKind, rounds) && ok;
    }
    std::printf("\nbench_export: %s at the end\n", benchfigures::machineLoadText().c_str());
    editor.main.reset();
    return ok ? 0 : 1;
}
