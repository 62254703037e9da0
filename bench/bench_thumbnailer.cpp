// The thumbnailer as a file manager runs it: one whole process per
// thumbnail, timed from start to exit, with its peak resident memory
// (wait4). The document is saved by the document controller from a real
// stage view showing 2,000 sprites of ten kinds, so it carries the sprite
// tree and the stored pictures the editor writes. Then the hostile files
// the program must refuse quickly and cheaply.
//
// The thumbnail's floor is bench_thumbnail_floor, a process of its own
// that reads the document, scans it for the stored picture, decodes,
// shrinks and writes it; the two run in turn, twenty times each, and the
// pictures they write are compared.
//
// Goals: the thumbnail in under 150 ms and 60 MB; each refusal in under
// 1 s and 200 MB; a 250 MiB document without a stored picture (XML of one
// archive or of small entries, or binary) refused in under 0.5 s and
// 100 MB, since it is scanned from a mapped file a window at a time. The figures are printed; nothing fails on them.
#include "Platform/UI/AppSetup.h"
#include "bench/BenchReporter.h"
#include "bench/BenchRequireGL.h"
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
#include <string>
#include <vector>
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
    // Of those, the large documents without a stored picture (their own
    // goal: refused from a mapped file, never held whole).
    std::vector<QString> large;
};

// Large documents without "quickLookDict", written a piece at a time:
// one stored archive of `bytes` bytes (XML: base64 text; binary: one data
// object), or the same bytes of small entries.
constexpr qint64 kLargeDocumentBytes = qint64(250) << 20;

bool writeLargeXmlDocument(const QString& path, bool smallEntries)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                            "<key>fileVersion</key><integer>190000</integer>\n";
    f.write(head);
    f.write(smallEntries ? "<key>gStaticLights</key><array>\n" : "<key>spritesDict</key><data>\n");
    const QByteArray unit = smallEntries ? QByteArray("<integer>12</integer>\n") : QByteArray(76, 'A') + '\n';
    const QByteArray block = unit.repeated((1 << 20) / unit.size());
    const qint64 target = kLargeDocumentBytes - 100;
    qint64 written = head.size();
    while (written + block.size() <= target)
        written += f.write(block);
    f.write(unit.repeated(static_cast<qsizetype>((target - written) / unit.size())));
    f.write(smallEntries ? "</array>\n" : "</data>\n");
    f.write("</dict>\n</plist>\n");
    return f.error() == QFileDevice::NoError;
}

QByteArray readWhole(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeLargeBinaryDocument(const QString& path)
{
    // Objects: 0 the root {1: 3, 2: 4}, 1 "fileVersion", 2 "spritesDict",
    // 3 the version, 4 the data.
    const auto be = [](uint64_t v, int n) {
        QByteArray out;
        for (int i = n - 1; i >= 0; --i)
            out.append(char((v >> (8 * i)) & 0xff));
        return out;
    };
    const qint64 dataBytes = kLargeDocumentBytes - 200;
    std::vector<QByteArray> small{QByteArray("\xD2\x01\x02\x03\x04", 5), "\x5B" + QByteArray("fileVersion"),
                                  "\x5B" + QByteArray("spritesDict"), "\x12" + be(190000, 4)};
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    std::vector<uint64_t> offsets;
    f.write("bplist00");
    for (const QByteArray& o : small) {
        offsets.push_back(uint64_t(f.pos()));
        f.write(o);
    }
    offsets.push_back(uint64_t(f.pos()));
    f.write("\x4F\x13" + be(uint64_t(dataBytes), 8));
    const QByteArray block(1 << 20, '\x5A');
    for (qint64 left = dataBytes; left > 0; left -= block.size())
        f.write(block.left(std::min<qint64>(left, block.size())));
    const uint64_t table = uint64_t(f.pos());
    for (uint64_t o : offsets)
        f.write(be(o, 8));
    f.write(QByteArray(6, '\0') + QByteArray(1, '\x08') + QByteArray(1, '\x01') + be(offsets.size(), 8) + be(0, 8)
            + be(table, 8));
    return f.error() == QFileDevice::NoError;
}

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
    const std::pair<const char*, int> large[] = {
        {"250 MiB XML, one archive", 0}, {"250 MiB XML, small entries", 1}, {"250 MiB binary, one archive", 2}};
    for (const auto& [name, form] : large) {
        const QString path = s->dir.filePath(QStringLiteral("large%1.anm").arg(form));
        const bool written = form == 2 ? writeLargeBinaryDocument(path) : writeLargeXmlDocument(path, form == 1);
        const std::optional<Value> check = written ? platform::plist::parse(readWhole(path)) : std::nullopt;
        if (!check || !check->isDict() || (*check)[QStringLiteral("fileVersion")].intValue() != 190000) {
            std::fprintf(stderr, "bench_thumbnailer: the large document \"%s\" is no document\n", name);
            std::abort();
        }
        s->hostile.emplace_back(QString::fromLatin1(name), path);
        s->large.push_back(QString::fromLatin1(name));
    }
    return s;
}

const char* const kThumbnailerBenchChildOption = "--measure-child";

// A run of the program measured from a small process: a child made by
// this large one (a stage of 2,000 sprites) would be charged this
// process's memory (the peak of the address space it started in). The
// measuring process is this program started again, which starts the run
// before it has set anything up: the figure is then at most its start-up
// size too high.
qltest::ProcessRun measuredRun(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(),
            QStringList{QString::fromLatin1(kThumbnailerBenchChildOption), program} + arguments);
    qltest::ProcessRun run;
    if (!p.waitForFinished(120000))
        return run;
    const QStringList figures = QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char(' '));
    if (figures.size() != 4)
        return run;
    run.exitCode = figures[0].toInt();
    run.peakKilobytes = figures[1].toLong();
    run.seconds = figures[2].toDouble();
    run.cpuSeconds = figures[3].toDouble();
    return run;
}

qltest::ProcessRun thumbnailerMeasuredRun(const QStringList& arguments)
{
    return measuredRun(kThumbnailerBenchProgram, arguments);
}

// Beside this program in the build.
QString thumbnailFloorProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/bench_thumbnail_floor");
}

// The measuring process: runs argv[2..] and prints its exit status, peak
// resident kilobytes and seconds.
int thumbnailerMeasureChild(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 3; i < argc; ++i)
        arguments += QString::fromLocal8Bit(argv[i]);
    const qltest::ProcessRun run = qltest::runProgram(QString::fromLocal8Bit(argv[2]), arguments);
    std::printf("%d %ld %.6f %.6f", run.exitCode, run.peakKilobytes, run.seconds, run.cpuSeconds);
    return 0;
}

struct ThumbnailerBenchRefusal {
    QString name;
    std::vector<double> seconds;
    double worstSeconds = 0.0;
    long peakKilobytes = 0;
    bool refused = true;
};

// What the runs found, printed after them.
struct ThumbnailerBenchFigures {
    long peakKilobytes = 0;
    double worstSeconds = 0.0;
    std::vector<double> seconds, cpuSeconds;          // the thumbnailer's runs
    std::vector<double> floorSeconds, floorCpuSeconds; // the floor's
    int differingPixels = -1;                          // -1: not compared
    std::string load;
    std::vector<ThumbnailerBenchRefusal> refusals;
};

double medianOf(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2.0;
}

// Pixels that differ between two pictures (all of them when the sizes do).
int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return std::max(a.width() * a.height(), b.width() * b.height());
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int count = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            count += x.pixel(col, row) != y.pixel(col, row);
    return count;
}

void BM_Thumbnail2000SpriteDocument(benchmark::State& state, ThumbnailerBenchSetup* s, ThumbnailerBenchFigures& f)
{
    if (!s) {
        state.SkipWithError("no stage view");
        return;
    }
    const QString output = s->dir.filePath(QStringLiteral("thumb.png"));
    const QString floorOutput = s->dir.filePath(QStringLiteral("floor.png"));
    const QStringList arguments{QStringLiteral("-s"), QStringLiteral("256"), s->document, output};
    const QStringList floorArguments{QStringLiteral("256"), s->document, floorOutput};
    // One run of each first, so the page cache holds the programs and the file.
    thumbnailerMeasuredRun(arguments);
    measuredRun(thumbnailFloorProgram(), floorArguments);
    bool floorFirst = false;
    for (auto _ : state) {
        // The thumbnailer and its floor in turn, each first every other time.
        qltest::ProcessRun run, floor;
        if (floorFirst)
            floor = measuredRun(thumbnailFloorProgram(), floorArguments);
        run = thumbnailerMeasuredRun(arguments);
        if (!floorFirst)
            floor = measuredRun(thumbnailFloorProgram(), floorArguments);
        floorFirst = !floorFirst;
        if (run.exitCode != 0) {
            state.SkipWithError("the thumbnailer failed");
            return;
        }
        if (floor.exitCode != 0) {
            state.SkipWithError("the thumbnail floor failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        f.peakKilobytes = std::max(f.peakKilobytes, run.peakKilobytes);
        f.worstSeconds = std::max(f.worstSeconds, run.seconds);
        f.seconds.push_back(run.seconds);
        f.cpuSeconds.push_back(run.cpuSeconds);
        f.floorSeconds.push_back(floor.seconds);
        f.floorCpuSeconds.push_back(floor.cpuSeconds);
    }
    f.load = benchfigures::machineLoadText();
    f.differingPixels = differingPixels(QImage(output), QImage(floorOutput));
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
            r.seconds.push_back(run.seconds);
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
    // This program running itself to measure another: what follows is
    // that program and its arguments.
    if (argc >= 3 && std::strcmp(argv[1], kThumbnailerBenchChildOption) == 0)
        return thumbnailerMeasureChild(argc, argv);
    benchoptions::Options options("bench_thumbnailer",
                                  "Whole runs of animora-thumbnailer on a document of 2,000 sprites, against its floor\n"
                                  "bench_thumbnail_floor (goal 150 ms, 60 MB), and on the hostile files it refuses.\n"
                                  "Needs an X display.");
    benchfigures::withGoogleBenchmark(options).parse(argc, argv);
    QTemporaryDir home;
    benchstage::useBenchEnvironment(home);
    platform::prepareApplicationAttributes();
    QApplication app(argc, argv);
    platform::finishApplicationSetup();
    // The document is saved from a stage view, which needs GL: without it
    // (no X display) Qt's GL widget would crash rather than fail.
    if (!benchfigures::requireStageGL("bench_thumbnailer"))
        return 2;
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
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (figures.worstSeconds > 0.0) {
        const auto worst = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()) * 1000.0; };
        std::printf("\nthumbnail of %d sprites, %zu runs interleaved with its floor (%s):\n"
                    "  thumbnailer: median %.1f ms wall (%.1f ms CPU), worst %.1f ms (goal 150), peak %.1f MB "
                    "(goal 60)\n"
                    "  floor (read, scan, decode, shrink, write): median %.1f ms wall (%.1f ms CPU), worst %.1f ms\n"
                    "  thumbnailer / floor: %.2fx wall, %.2fx CPU (medians); pixels differing between their "
                    "pictures: %d\n",
                    kThumbnailerBenchSprites, figures.seconds.size(), figures.load.c_str(),
                    medianOf(figures.seconds) * 1000.0, medianOf(figures.cpuSeconds) * 1000.0,
                    figures.worstSeconds * 1000.0, figures.peakKilobytes / 1024.0,
                    medianOf(figures.floorSeconds) * 1000.0, medianOf(figures.floorCpuSeconds) * 1000.0,
                    worst(figures.floorSeconds), medianOf(figures.seconds) / medianOf(figures.floorSeconds),
                    medianOf(figures.cpuSeconds) / medianOf(figures.floorCpuSeconds), figures.differingPixels);
    }
    for (const ThumbnailerBenchRefusal& r : figures.refusals) {
        const bool large = setup && std::find(setup->large.begin(), setup->large.end(), r.name) != setup->large.end();
        std::vector<double> sorted = r.seconds;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
        std::printf("refusal, %-30s median %7.1f ms, worst %7.1f ms (goal %d), peak %6.1f MB (goal %d)%s\n",
                    qPrintable(r.name), median * 1000.0, r.worstSeconds * 1000.0, large ? 500 : 1000,
                    r.peakKilobytes / 1024.0, large ? 100 : 200, r.refused ? "" : "  NOT REFUSED");
    }
    std::printf("(%s)\n", benchfigures::machineLoadText().c_str());
    return 0;
}
