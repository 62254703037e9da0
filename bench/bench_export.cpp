// The movie export as a user runs it: File > Export Movie in a launched
// editor, the panel accepted (1280 x 720, frames 0-299, 60 frames per
// second, H.264 "High"), on two documents: the show of 200 sprites of real
// kinds (bench/BenchShowDocument.h) and a document of every kind an export
// meets (tests/Shell/ExportDocuments.h: texts, pictures of four kinds, a
// movie with sound, a chart, primitives).
//
// Each round runs five rows: the whole export through the menu, then its
// floors with the export's own settings:
//   stage  - the same frames drawn by the stage view into the export's
//            framebuffer, at the same render size and samples, read back
//            as the export reads them (nothing else);
//   encode - those frames scaled to the output size and encoded alone into
//            a movie with the same settings, as the export's worker does
//            (the frames are read from disk between the timed calls);
//   both at once - the two side by side, the stage floor drawing on the
//            main thread while the encoding floor runs on another at the
//            default priority (no export code at all): what the machine
//            gives the renderer's threads and an encoder at once;
//   both in step - each frame the stage floor draws handed to the export's
//            own frame pipeline and writer, with the export's scheduling
//            (the writer opened ahead, outside the time, its encoder's
//            threads lowered as the export lowers them): the work an export
//            must do, in the order it must do it, since it draws a frame
//            before it encodes it. "Both at once" may encode frames ahead
//            of the drawing, on the cores light frames leave idle, which
//            no export can.
// Goal: the whole export within 1.1x both floors in step, and no frame of
// it over 3x its median frame. The rows' order turns by one from round to
// round (the whole first in the first round: it works out the settings).
// Each round is printed as it ends, with the machine's load beside every
// row and the CPU time the process used (all threads); then the medians,
// and the whole beside both floors in step and beside both at once, in
// wall and in processor time (the medians of the rounds' own ratios: the
// machine's other work moves the processor time less).
#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/ExportMovie/ANCompressionSettings.h"
#include "Classes/ExportMovie/ANExportAnimation.h"
#include "Classes/ExportMovie/ANExportFrameExporter.h"
#include "Classes/ExportMovie/ANExportFramePipeline.h"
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
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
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

    // The two floors in step, as an export must run them: each frame the
    // stage floor draws is handed to the export's own frame pipeline and
    // writer, which scale it and encode it on their threads while the next
    // frame is drawn (at most the export's frames waiting), with the
    // export's scheduling: the writer is opened ahead, on a thread of its
    // own whose priority is lowered first, so that its encoder's threads
    // yield to the drawing as the export's do. Opening it is outside the
    // time, as the export does it beside its preparation. No other export
    // code: no driver, no monitor, no sound. "Both at once" encodes frames
    // drawn before, so its encoder may run ahead onto the cores that light
    // frames leave idle; this one meets the heavy frames' drawing as the
    // export's encoder does.
    Row inStep()
    {
        Row row;
        row.load = load1();
        ExportSettings s = mSettings;
        s.moviePath = mScratch + QStringLiteral("/encoded-in-step.mov");
        QFile::remove(s.moviePath);
        platform::MovieWriteError error;
        std::unique_ptr<ANExportFrameExporter> exporter = ANExportFrameExporter::CreateAhead(s).take(&error);
        if (!exporter) {
            std::fprintf(stderr, "bench_export: the writer did not open: %s\n", qPrintable(error.reason));
            return row;
        }
        ANExportFrameExporter* writer = exporter.get();
        ANExportFramePipeline pipeline(
            ANExportManager::kPipelineFrames,
            [writer](const QImage& frame, int index) { return ANExportWriteResult(writer->exportFrame(frame, index)); },
            nullptr);
        const double cpu = processCpuSeconds();
        QElapsedTimer t;
        t.start();
        bool queued = true;
        const Row stageRow = stage([&](std::vector<uint8_t>& frame, int index) {
            const size_t size = frame.size();
            ANExportRender render;
            render.renderSize = s.renderSize;
            render.rowBytes = (s.renderSize.width() * 4 + 63) / 64 * 64;
            render.outSize = s.movieSize;
            render.bytes = std::move(frame);
            queued = pipeline.Push(std::move(render), index) && queued;
            frame = pipeline.TakeSpareBuffer();
            frame.resize(size);
        });
        const bool written = !pipeline.Finish().failed();
        const bool saved = exporter->SaveMovie(nullptr, nullptr, &error) == 0;
        row.wallMs = double(t.nsecsElapsed()) / 1e6;
        row.cpuS = processCpuSeconds() - cpu;
        row.frameMs = stageRow.frameMs;
        row.ok = stageRow.ok && queued && written && saved;
        if (!saved)
            std::fprintf(stderr, "bench_export: the in-step movie was not written: %s\n", qPrintable(error.reason));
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

// The rows of a round, by kind.
enum RowKind { kWhole, kStage, kEncode, kBoth, kInStep, kRowKinds };
const char* const kRowNames[kRowKinds] = {"whole", "stage", "encode", "both at once", "both in step"};
using Round = std::array<Row, kRowKinds>;

// A whole beside a floor of the same round, in wall and in processor time:
// on a busy machine the share of the cores this process gets changes from
// one minute to the next, which moves the wall times; the processor time
// says whether the whole did more work than the floor. None when the floor
// has no figure.
struct Ratio {
    double wall = 0.0;
    double cpu = 0.0;
    bool ok = false;
};
Ratio ratioOf(const Row& whole, const Row& floor)
{
    Ratio r;
    r.ok = whole.ok && floor.ok && floor.wallMs > 0.0 && floor.cpuS > 0.0;
    if (r.ok) {
        r.wall = whole.wallMs / floor.wallMs;
        r.cpu = whole.cpuS / floor.cpuS;
    }
    return r;
}

// Prints a round as it ends: its rows in the order they ran, the whole
// beside both floors in step (the goal) and at once, the parts of the
// whole and the spread of its frames.
void printRound(const ExportBench& bench, int number, const Round& round, const std::vector<RowKind>& order)
{
    std::printf("\n%s, round %d (rows in the order run):\n", qPrintable(bench.name()), number);
    for (const RowKind kind : order) {
        const Row& row = round[kind];
        std::printf("  %-13s %8.0f ms (cpu %6.1f s, load %5.2f)%s\n", kRowNames[kind], row.wallMs, row.cpuS, row.load,
                    row.ok ? "" : "  (failed)");
    }
    const Row& whole = round[kWhole];
    for (const RowKind floor : {kInStep, kBoth}) {
        const Ratio r = ratioOf(whole, round[floor]);
        if (r.ok)
            std::printf("  whole / %s: %.2fx wall, %.2fx processor time%s\n", kRowNames[floor], r.wall, r.cpu,
                        floor == kInStep ? " (goal 1.10x)" : "");
    }
    std::printf("  whole: %.0f ms until the first frame, %.0f ms of frames, %.0f ms after the last\n",
                whole.firstFrameMs, whole.lastFrameMs - whole.firstFrameMs, whole.wallMs - whole.lastFrameMs);
    const FrameSpread ws = spreadOf(whole.frameMs);
    const FrameSpread ss = spreadOf(round[kStage].frameMs);
    std::printf("  frames: whole median %.1f ms, max %.1f ms (frame %d) = %.1fx median (goal 3x);"
                " stage median %.1f ms, max %.1f ms (frame %d) = %.1fx\n",
                ws.medianMs, ws.maxMs, ws.maxFrame, ws.medianMs > 0 ? ws.maxMs / ws.medianMs : 0.0, ss.medianMs,
                ss.maxMs, ss.maxFrame, ss.medianMs > 0 ? ss.maxMs / ss.medianMs : 0.0);
    std::fflush(stdout);
}

// The medians over the rounds, and the whole beside both floors in step
// (the goal) and both at once, in wall and in processor time: the medians
// of the rounds' own ratios.
void printSummary(const ExportBench& bench, const std::vector<Round>& rounds)
{
    std::printf("\n%s: %d frames of %dx%d H.264 \"High\" at 60 fps, rendered at %dx%d; medians of %zu rounds\n",
                qPrintable(bench.name()), kFrames, kOutput.width(), kOutput.height(),
                bench.settings().renderSize.width(), bench.settings().renderSize.height(), rounds.size());
    for (int kind = 0; kind < kRowKinds; ++kind) {
        std::vector<double> wall, cpu;
        for (const Round& round : rounds) {
            wall.push_back(round[kind].wallMs);
            cpu.push_back(round[kind].cpuS);
        }
        std::printf("  %-13s %8.0f ms (cpu %6.1f s)\n", kRowNames[kind], median(wall), median(cpu));
    }
    for (const RowKind floor : {kInStep, kBoth}) {
        std::vector<double> wall, cpu;
        for (const Round& round : rounds)
            if (const Ratio r = ratioOf(round[kWhole], round[floor]); r.ok) {
                wall.push_back(r.wall);
                cpu.push_back(r.cpu);
            }
        if (!wall.empty())
            std::printf("  whole / %s: %.2fx wall, %.2fx processor time%s\n", kRowNames[floor], median(wall),
                        median(cpu), floor == kInStep ? "   goal: within 1.10x in wall time" : "");
    }
    std::fflush(stdout);
}

bool runDocument(ExportBench& bench, int rounds)
{
    // The whole comes first in the first round (it works out the settings
    // the floors use), the stage floor before the encoding ones (it keeps
    // the frames they encode); from round to round the order turns by one,
    // so that no row always follows the same one.
    const std::vector<RowKind> first = {kWhole, kStage, kEncode, kBoth, kInStep};
    std::vector<Round> done;
    for (int r = 0; r < rounds; ++r) {
        std::vector<RowKind> order(first.size());
        for (size_t k = 0; k < first.size(); ++k)
            order[k] = first[(k + size_t(r)) % first.size()];
        Round round;
        for (const RowKind kind : order) {
            switch (kind) {
            case kWhole: round[kind] = bench.whole(); break;
            case kStage: round[kind] = bench.stage(); break;
            case kEncode: round[kind] = bench.encode(); break;
            case kBoth: round[kind] = bench.both(); break;
            case kInStep: round[kind] = bench.inStep(); break;
            case kRowKinds: break;
            }
            // The editor settles outside every row's time.
            bench.settle();
        }
        done.push_back(round);
        printRound(bench, r + 1, round, order);
        if (!std::all_of(round.begin(), round.end(), [](const Row& row) { return row.ok; })) {
            printSummary(bench, done);
            std::fprintf(stderr, "bench_export: a row of \"%s\" failed\n", qPrintable(bench.name()));
            return false;
        }
    }
    printSummary(bench, done);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 3;
    std::string document;
    benchoptions::Options options(
        "bench_export",
        "File > Export Movie in a launched editor (300 frames of 1280x720 H.264 \"High\") on the show of 200\n"
        "sprites and on a document of every kind, in rounds with its floors: the stage's drawing alone, the\n"
        "encoding alone, both at once, and both in step with the export's own encoder (the goal: the whole\n"
        "within 1.1x both in step). Needs an X display.");
    options.number("rounds", "rounds (default 3)", &rounds)
        .choice("document", "only that document", {"show", "every-kind"}, &document);
    options.parse(argc, argv);
    platform::prepareApplicationAttributes();
    QApplication app(argc, argv);
    platform::finishApplicationSetup();
    // The editor draws its frames with OpenGL: without a display there is
    // no stage to export from.
    if (!benchfigures::requireStageGL("bench_export"))
        return 2;
    const QString only = QString::fromLatin1(document.c_str());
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
