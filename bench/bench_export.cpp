// The movie export of 300 frames of 1280 x 720 H.264 from a document of
// real kinds (ten kinds of textured primitives appearing one after the
// other), in three rows of one run: rendering and reading the frames alone,
// encoding frames alone into the same muxer, and the whole export, where
// encoding runs on its worker while the next frame renders. Goal: the
// whole export within 1.15x of the slower row alone, its memory bounded by
// the encoder's queue (resident sizes printed).
#include "Classes/ExportMovie/ANExportFrameExporter.h"
#include "Classes/ExportMovie/ANExportFrameReader.h"
#include "Classes/ExportMovie/ExportSettings.h"
#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ExportGlobals.h"
#include "bench/BenchGLStage.h"
#include "bench/BenchReporter.h"
#include "bench/BenchStageDocument.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <GL/gl.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <memory>
#include <thread>
#include <vector>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

constexpr int kFrames = 300;
constexpr int kKeptFrames = 30; // frames kept for the encoding row, cycled
const QSize kOutput(1280, 720);

struct ExportKind {
    const char* className;
    int kind;
};
constexpr ExportKind kExportKinds[] = {{"GVGLSphere", 2}, {"GVGLImage", 3}, {"GVGLCube", 4},  {"GVGLCylinder", 5},
                                       {"GVGLTube", 6},   {"GVGLCake", 8},  {"GVGLCone", 9}, {"GVGLTorus", 13},
                                       {"GVGLDisk", 14},  {"GVGLStar", 20}};

// Object i appears at frame 3 x i, so every few frames the picture changes.
Dict exportItem(int i, const QString& picture)
{
    const ExportKind& kind = kExportKinds[i % 10];
    const double spacing = 60.0;
    Dict time{{QStringLiteral("kTimeGenPosX"), Value((i % 10) * spacing - 4.5 * spacing)},
              {QStringLiteral("kTimeGenPosY"), Value(((i / 10) % 10) * spacing - 4.5 * spacing)},
              {QStringLiteral("kTimeGenPosZ"), Value(0.0)},
              {QStringLiteral("kTimeGenRotX"), Value((i * 7) % 360)},
              {QStringLiteral("kTimeGenRotY"), Value((i * 13) % 360)},
              {QStringLiteral("kTimeGenSizX"), Value(30.0)}, {QStringLiteral("kTimeGenSizY"), Value(30.0)},
              {QStringLiteral("kTimeGenSizZ"), Value(30.0)}, {QStringLiteral("kTimeGenAncX"), Value(50.0)},
              {QStringLiteral("kTimeGenAncY"), Value(50.0)}, {QStringLiteral("kTimeGenAncZ"), Value(50.0)},
              {QStringLiteral("kTimeGenFade"), Value(100.0)}, {QStringLiteral("kTimeGenVolu"), Value(255.0)}};
    Array surfaces;
    for (int f = 0; f < 7; ++f) {
        Array textures{Value(Dict{{QStringLiteral("mapPath"), Value(picture)}, {QStringLiteral("mapOn"), Value(true)}})};
        surfaces.emplace_back(Dict{{QStringLiteral("gFaceOn"), Value(true)},
                                   {QStringLiteral("gFaceTexturesArray"), Value(std::move(textures))}});
    }
    Dict cast{{QStringLiteral("className"), Value(QString::fromLatin1(kind.className))},
              {QStringLiteral("mReceiveLights"), Value(false)},
              {QStringLiteral("mSurfacesArray"), Value(std::move(surfaces))}};
    Dict sprite{{QStringLiteral("start"), Value(double(3 * i))},
                {QStringLiteral("duration"), Value(100000.0)},
                {QStringLiteral("gTimeDict"), time},
                {QStringLiteral("castDict"), cast}};
    return Dict{{QStringLiteral("kind"), Value(kind.kind)},
                {QStringLiteral("name"), Value(QStringLiteral("Object %1").arg(i))},
                {QStringLiteral("onOff"), Value(true)},
                {QStringLiteral("spriteDict"), sprite}};
}

long residentKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').front().toLong();
    return -1;
}

struct ExportBench {
    benchstage::StageDocument stage;
    QTemporaryDir dir;
    ExportSettings settings;
    std::unique_ptr<ANExportStageRenderer> renderer;
    std::vector<QImage> kept;
    bool ready = false;

    bool open()
    {
        if (!stage.show(640, 360, true))
            return false;
        const QString picture = dir.filePath(QStringLiteral("checker.png"));
        if (!benchstage::saveCheckerPicture(picture, QImage::Format_RGB32))
            return false;
        Array items;
        for (int i = 0; i < 100; ++i)
            items.push_back(exportItem(i, picture));
        if (!stage.load(items))
            return false;
        settings.movieSize = kOutput;
        settings.renderSize = MakeInputRenderSize(kOutput, ExportRenderLimits()).value_or(kOutput);
        settings.exportFPS = 60.0f;
        const ExportTiming timing = SetTimeScaleAndSampleDuration(60.0);
        settings.timeScale = timing.timeScale;
        settings.sampleDuration = timing.sampleDuration;
        settings.exactSampleDuration = timing.exactSampleDuration;
        settings.codecType = platform::fourCharCode("avc1");
        settings.spatialQuality = 768;
        settings.exportToFrame = kFrames - 1;
        platform::Dict request{
            {QStringLiteral("fboSize"),
             Value(QStringLiteral("{%1, %2}").arg(settings.renderSize.width()).arg(settings.renderSize.height()))},
            {QStringLiteral("mViewportTiled"), Value(false)}};
        stage.view->CreateFBO(request);
        if (!stage.view->hasExportFBO())
            return false;
        renderer = std::make_unique<ANExportStageRenderer>(stage.view);
        ready = true;
        return true;
    }
    void setFrame(int t)
    {
        stage.doc->mAnimationObj()->setMPlayBackTime(t);
        gExportFrameCounter = t;
    }
    // The most resident memory seen while a whole export ran.
    long peakDuringExportKiB = 0;
};

// CPU seconds of the whole process (every thread: the GL driver's, the
// encoder's), so a row's wall time can be told apart from the CPU it had.
double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::map<std::string, double> gRowCpuSeconds;

void BM_RenderAndReadAlone(benchmark::State& state, ExportBench& b)
{
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        auto reader = ANExportFrameReader::Create(b.settings, b.renderer.get(), nullptr);
        b.kept.clear();
        for (int t = 0; t < kFrames; ++t) {
            b.setFrame(t);
            ANExportFrameReader::Result r = reader->ReadFrame(t);
            if (r.image.isNull()) {
                state.SkipWithError("a frame could not be rendered");
                return;
            }
            if (int(b.kept.size()) < kKeptFrames)
                b.kept.push_back(std::move(r.image));
        }
    }
    state.counters["rss_MiB"] = double(residentKiB("VmRSS:")) / 1024.0;
    gRowCpuSeconds["BM_RenderAndReadAlone"] = state.counters["process_cpu_s"] = processCpuSeconds() - cpuBefore;
}

void BM_EncodeAlone(benchmark::State& state, ExportBench& b)
{
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        ExportSettings s = b.settings;
        s.moviePath = b.dir.filePath(QStringLiteral("encoded.mov"));
        platform::MovieWriteError error;
        auto writer = platform::MovieWriter::create(ANExportMovieWriterSettings(s), &error);
        if (!writer || b.kept.empty()) {
            state.SkipWithError("no encoder or no frames");
            return;
        }
        for (int k = 0; k < kFrames; ++k)
            writer->writeFrame(b.kept[size_t(k) % b.kept.size()], k, &error);
        writer->finish(nullptr, &error);
    }
    state.counters["rss_MiB"] = double(residentKiB("VmRSS:")) / 1024.0;
    gRowCpuSeconds["BM_EncodeAlone"] = state.counters["process_cpu_s"] = processCpuSeconds() - cpuBefore;
}

void BM_WholeExport(benchmark::State& state, ExportBench& b)
{
    b.kept.clear();
    b.kept.shrink_to_fit();
    size_t mostQueued = 0;
    const long before = residentKiB("VmRSS:");
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        ExportSettings s = b.settings;
        s.moviePath = b.dir.filePath(QStringLiteral("export.mov"));
        auto reader = ANExportFrameReader::Create(s, b.renderer.get(), nullptr);
        platform::MovieWriteError error;
        auto exporter = ANExportFrameExporter::Create(s, &error);
        if (!reader || !exporter) {
            state.SkipWithError("no reader or no encoder");
            return;
        }
        for (int t = 0; t < kFrames; ++t) {
            b.setFrame(t);
            const ANExportFrameReader::Result r = reader->ReadFrame(t);
            if (!r.image.isNull() && exporter->exportFrame(r.image, t) != 0) {
                state.SkipWithError("encoding failed");
                return;
            }
            if (t % 10 == 0)
                b.peakDuringExportKiB = std::max(b.peakDuringExportKiB, residentKiB("VmRSS:"));
        }
        const std::vector<float> none;
        exporter->SaveMovie(&none);
        mostQueued = exporter->mostQueued();
    }
    state.counters["rss_MiB"] = double(b.peakDuringExportKiB) / 1024.0;
    state.counters["rss_before_MiB"] = double(before) / 1024.0;
    state.counters["queued_max"] = double(mostQueued);
    gRowCpuSeconds["BM_WholeExport"] = state.counters["process_cpu_s"] = processCpuSeconds() - cpuBefore;
}


} // namespace

int main(int argc, char** argv)
{
    platform::prepareApplicationAttributes();
    QApplication app(argc, argv);
    platform::finishApplicationSetup();
    QTemporaryDir home;
    benchstage::useBenchEnvironment(home);
    ExportBench bench;
    if (!bench.open()) {
        std::fprintf(stderr, "bench_export: no OpenGL stage view with an offscreen target (is there an X display?)\n");
        return 1;
    }
    // Registered here, each holding the one bench object.
    benchmark::RegisterBenchmark("BM_RenderAndReadAlone", [&bench](benchmark::State& s) { BM_RenderAndReadAlone(s, bench); })
        ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
    benchmark::RegisterBenchmark("BM_EncodeAlone", [&bench](benchmark::State& s) { BM_EncodeAlone(s, bench); })
        ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
    benchmark::RegisterBenchmark("BM_WholeExport", [&bench](benchmark::State& s) { BM_WholeExport(s, bench); })
        ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchfigures::CollectingReporter reporter(benchfigures::CollectingReporter::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double render = reporter.times["BM_RenderAndReadAlone"];
    const double encode = reporter.times["BM_EncodeAlone"];
    const double whole = reporter.times["BM_WholeExport"];
    if (render > 0 && encode > 0 && whole > 0) {
        const double slower = std::max(render, encode);
        std::printf("300 frames of 1280x720 H.264 (%s): render %.0f ms, encode %.0f ms, whole export %.0f ms\n",
                    benchfigures::machineLoadText().c_str(), render, encode, whole);
        // Cores the process had on average in each row: on a machine busy
        // enough that the whole export gets no more cores than the rows
        // alone, the work of both rows must fit in them and no overlap can
        // bring the whole below their sum.
        const auto cores = [&](const char* row, double ms) { return gRowCpuSeconds[row] / (ms / 1000.0); };
        std::printf("process CPU: render %.1f s (%.1f cores), encode %.1f s (%.1f cores), whole %.1f s (%.1f cores)\n",
                    gRowCpuSeconds["BM_RenderAndReadAlone"], cores("BM_RenderAndReadAlone", render),
                    gRowCpuSeconds["BM_EncodeAlone"], cores("BM_EncodeAlone", encode),
                    gRowCpuSeconds["BM_WholeExport"], cores("BM_WholeExport", whole));
        std::printf("whole / slower alone: %.2fx (goal 1.15x); serial sum would be %.2fx; %u hardware threads\n",
                    whole / slower, (render + encode) / slower, std::thread::hardware_concurrency());
        std::printf("resident size while exporting: %.0f MiB at most\n", double(bench.peakDuringExportKiB) / 1024.0);
    }
    bench.stage.view->ReleaseFBO();
    bench.stage.close();
    return 0;
}
