// The thumbnailer as a file manager runs it: one whole process per
// thumbnail, timed from start to exit, with its peak resident memory
// (wait4). The document is saved by the document controller from a real
// stage view showing 2,000 sprites of ten kinds, so it carries the sprite
// tree and the stored pictures the editor writes. Then the hostile files
// the program must refuse quickly and cheaply.
//
// Goals: the thumbnail in under 150 ms and 60 MB; each refusal in under
// 1 s and 200 MB. The figures are printed; nothing fails on them.
#include "Platform/UI/AppSetup.h"
#include "bench/BenchStageDocument.h"
#include "tests/QuickLook/QuickLookFixtures.h"
#include "tests/BuildPaths.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <cstring>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

const QString kThumbnailerBenchProgram = buildpaths::value("thumbnailer");
constexpr int kThumbnailerBenchSprites = 2000;

struct ThumbnailerBenchKind {
    const char* className;
    int kind;
};
const ThumbnailerBenchKind kThumbnailerBenchKinds[] = {
    {"GVGLSphere", 2}, {"GVGLCube", 4}, {"GVGLCylinder", 5}, {"GVGLTube", 6}, {"GVGLCake", 8},
    {"GVGLCone", 9},   {"GVGLTorus", 13}, {"GVGLDisk", 14},  {"GVGLStar", 20}, {"GVGLCube", 4},
};

Dict thumbnailerBenchItem(int i)
{
    const ThumbnailerBenchKind& kind = kThumbnailerBenchKinds[i % 10];
    const double spacing = 30.0;
    Dict time{{QStringLiteral("kTimeGenPosX"), Value((i % 20) * spacing - 9.5 * spacing)},
              {QStringLiteral("kTimeGenPosY"), Value(((i / 20) % 10) * spacing - 4.5 * spacing)},
              {QStringLiteral("kTimeGenPosZ"), Value(-(i / 200) * spacing)},
              {QStringLiteral("kTimeGenRotX"), Value((i * 7) % 360)},
              {QStringLiteral("kTimeGenRotY"), Value((i * 13) % 360)},
              {QStringLiteral("kTimeGenSizX"), Value(spacing / 2)},
              {QStringLiteral("kTimeGenSizY"), Value(spacing / 2)},
              {QStringLiteral("kTimeGenSizZ"), Value(spacing / 2)}};
    Dict cast{{QStringLiteral("className"), Value(QString::fromLatin1(kind.className))}};
    Dict sprite{{QStringLiteral("start"), Value(0.0)},
                {QStringLiteral("duration"), Value(1000.0)},
                {QStringLiteral("gTimeDict"), time},
                {QStringLiteral("castDict"), cast}};
    return Dict{{QStringLiteral("kind"), Value(kind.kind)},
                {QStringLiteral("name"), Value(QStringLiteral("Object %1").arg(i))},
                {QStringLiteral("onOff"), Value(true)},
                {QStringLiteral("spriteDict"), sprite}};
}

struct ThumbnailerBenchSetup {
    QTemporaryDir dir;
    QString document;
    qint64 documentBytes = 0;
    // name -> file, each of which the program must refuse.
    std::vector<std::pair<QString, QString>> hostile;
};

// The document and the hostile files, made once before the benchmarks run;
// null without a stage view.
std::unique_ptr<ThumbnailerBenchSetup> makeThumbnailerBenchSetup()
{
    auto s = std::make_unique<ThumbnailerBenchSetup>();
    benchstage::StageDocument stage;
    if (!stage.show(800, 600, false)) {
        std::fprintf(stderr, "bench_thumbnailer: no OpenGL stage view (is there an X display?)\n");
        return std::unique_ptr<ThumbnailerBenchSetup>();
    }
    Array items;
    for (int i = 0; i < kThumbnailerBenchSprites; ++i)
        items.push_back(thumbnailerBenchItem(i));
    if (!stage.load(items))
        std::abort();
    stage.frame();
    stage.preferences.mPrefDict()[QStringLiteral("expSaveQuickLookPreview")] = true;
    GVGLView* view = stage.view;
    stage.doc->setFrameImageSource([view] { return view->GetCurrentImageFrame(); });
    s->document = s->dir.filePath(QStringLiteral("Scene.anm"));
    stage.host.SetDocumentState(s->document, true);
    if (!stage.doc->SaveFileTo(s->document))
        std::abort();
    stage.close();
    const std::optional<Value> saved = platform::plist::readFile(s->document);
    if (!saved || !(*saved)["quickLookDict"]["quickLookThumbnail"].isData()
        || platform::archive::unarchiveObjectWithData((*saved)["spritesDict"].toData())
                   .value_or(Value())["subItems"]
                   .count()
            != kThumbnailerBenchSprites) {
        std::fprintf(stderr, "bench_thumbnailer: the saved document lacks its picture or its sprites\n");
        std::abort();
    }
    s->documentBytes = QFileInfo(s->document).size();

    Dict version2 = qltest::standardQuickLookDict();
    version2[QStringLiteral("quickLookVersion")] = 2;
    Dict hugeTiff = qltest::standardQuickLookDict();
    hugeTiff[QStringLiteral("quickLookThumbnail")] = qltest::tiffDeclaring(100000, 100000);
    const QByteArray whole = qltest::documentBytes(qltest::standardQuickLookDict());
    const std::pair<const char*, QByteArray> files[] = {
        {"version 2", qltest::documentBytes(version2)},
        {"no quickLookDict", qltest::documentBytes(Value())},
        {"not a property list", QByteArray(4096, 'x')},
        {"truncated", whole.left(whole.size() / 2)},
        {"TIFF declaring 100000x100000", qltest::documentBytes(hugeTiff)},
    };
    for (const auto& [name, bytes] : files) {
        const QString path = s->dir.filePath(QString::fromLatin1(name) + QStringLiteral(".anm"));
        qltest::writeFile(path, bytes);
        s->hostile.emplace_back(QString::fromLatin1(name), path);
    }
    const QString big = s->dir.filePath(QStringLiteral("big.anm"));
    qltest::writeSparseFile(big, qint64(300) << 20);
    s->hostile.emplace_back(QStringLiteral("300 MiB file"), big);
    return s;
}

const char* const kThumbnailerBenchChildOption = "--measure-child";

// A run of the program measured from a small process: a child made by
// this large one (a stage of 2,000 sprites) would be charged this
// process's memory (the peak of the address space it started in). The
// measuring process is this program started again, which starts the run
// before it has set anything up: the figure is then at most its start-up
// size too high.
qltest::ProcessRun thumbnailerMeasuredRun(const QStringList& arguments)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(),
            QStringList{QString::fromLatin1(kThumbnailerBenchChildOption), kThumbnailerBenchProgram} + arguments);
    qltest::ProcessRun run;
    if (!p.waitForFinished(120000))
        return run;
    const QStringList figures = QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char(' '));
    if (figures.size() != 3)
        return run;
    run.exitCode = figures[0].toInt();
    run.peakKilobytes = figures[1].toLong();
    run.seconds = figures[2].toDouble();
    return run;
}

// The measuring process: runs argv[2..] and prints its exit status, peak
// resident kilobytes and seconds.
int thumbnailerMeasureChild(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 3; i < argc; ++i)
        arguments += QString::fromLocal8Bit(argv[i]);
    const qltest::ProcessRun run = qltest::runProgram(QString::fromLocal8Bit(argv[2]), arguments);
    std::printf("%d %ld %.6f", run.exitCode, run.peakKilobytes, run.seconds);
    return 0;
}

struct ThumbnailerBenchRefusal {
    QString name;
    double worstSeconds = 0.0;
    long peakKilobytes = 0;
    bool refused = true;
};

// What the runs found, printed after them.
struct ThumbnailerBenchFigures {
    long peakKilobytes = 0;
    double worstSeconds = 0.0;
    std::vector<ThumbnailerBenchRefusal> refusals;
};

void BM_Thumbnail2000SpriteDocument(benchmark::State& state, ThumbnailerBenchSetup* s, ThumbnailerBenchFigures& f)
{
    if (!s) {
        state.SkipWithError("no stage view");
        return;
    }
    const QString output = s->dir.filePath(QStringLiteral("thumb.png"));
    // One run first, so the page cache holds the program and the file.
    thumbnailerMeasuredRun({QStringLiteral("-s"), QStringLiteral("256"), s->document, output});
    for (auto _ : state) {
        const qltest::ProcessRun run =
            thumbnailerMeasuredRun({QStringLiteral("-s"), QStringLiteral("256"), s->document, output});
        if (run.exitCode != 0) {
            state.SkipWithError("the thumbnailer failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        f.peakKilobytes = std::max(f.peakKilobytes, run.peakKilobytes);
        f.worstSeconds = std::max(f.worstSeconds, run.seconds);
    }
    state.counters["peakMB"] = double(f.peakKilobytes) / 1024.0;
    state.counters["documentMB"] = double(s->documentBytes) / (1024.0 * 1024.0);
}

void BM_RefuseHostileFiles(benchmark::State& state, ThumbnailerBenchSetup* s, ThumbnailerBenchFigures& f)
{
    if (!s) {
        state.SkipWithError("no stage view");
        return;
    }
    f.refusals.assign(s->hostile.size(), {});
    const QString output = s->dir.filePath(QStringLiteral("refused.png"));
    for (auto _ : state) {
        double total = 0.0;
        for (size_t i = 0; i < s->hostile.size(); ++i) {
            const qltest::ProcessRun run =
                thumbnailerMeasuredRun({QStringLiteral("-s"), QStringLiteral("256"), s->hostile[i].second, output});
            ThumbnailerBenchRefusal& r = f.refusals[i];
            r.name = s->hostile[i].first;
            r.worstSeconds = std::max(r.worstSeconds, run.seconds);
            r.peakKilobytes = std::max(r.peakKilobytes, run.peakKilobytes);
            r.refused = r.refused && run.exitCode == 1 && !QFileInfo::exists(output);
            total += run.seconds;
        }
        state.SetIterationTime(total);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], kThumbnailerBenchChildOption) == 0)
        return thumbnailerMeasureChild(argc, argv);
    QTemporaryDir home;
    benchstage::useBenchEnvironment(home);
    platform::prepareApplicationAttributes();
    QApplication app(argc, argv);
    platform::finishApplicationSetup();
    const std::unique_ptr<ThumbnailerBenchSetup> setup = makeThumbnailerBenchSetup();
    ThumbnailerBenchFigures figures;
    benchmark::RegisterBenchmark("BM_Thumbnail2000SpriteDocument",
        [&](benchmark::State& state) { BM_Thumbnail2000SpriteDocument(state, setup.get(), figures); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(20);
    benchmark::RegisterBenchmark("BM_RefuseHostileFiles",
        [&](benchmark::State& state) { BM_RefuseHostileFiles(state, setup.get(), figures); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (figures.worstSeconds > 0.0)
        std::printf("\nthumbnail of %d sprites: worst %.1f ms (goal 150), peak %.1f MB (goal 60)\n",
                    kThumbnailerBenchSprites, figures.worstSeconds * 1000.0, figures.peakKilobytes / 1024.0);
    for (const ThumbnailerBenchRefusal& r : figures.refusals)
        std::printf("refusal, %-30s worst %7.1f ms (goal 1000), peak %6.1f MB (goal 200)%s\n", qPrintable(r.name),
                    r.worstSeconds * 1000.0, r.peakKilobytes / 1024.0, r.refused ? "" : "  NOT REFUSED");
    return 0;
}
