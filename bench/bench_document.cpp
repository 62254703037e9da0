// Opening and saving documents through the document controller, next to
// libplist doing the same work on the same file. The main rows use a show
// of real kinds made by the object factory (BenchShowDocument.h); the
// rows of a stub cast with repeated curves are kept second, as before.
// The floor of an open is libplist's full decode (the outer XML and the
// nested archives); the floor of a save is libplist writing the nested
// archives and the outer XML around them. Every case warms up before it
// is measured.
//
// The picture rows (BM_OpenPicturesAtTheBudget, which need an X display
// for their GL context) open documents of large pictures at the edge of
// the picture budget and just past it, each in fresh processes.
//
// The memory and first-open figures come from fresh processes of this
// program (`--open-once FILE`), so that nothing a former open left warm
// counts: RSS per sprite is the growth between a show of 500 and one of
// 8,000 sprites. Run with --benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true for medians of interleaved
// repetitions; the ratios printed at the end use the medians.
//
// Times are the process's CPU time, every thread's: the open counts its
// curves on several threads and frees the decoded tree on a release
// thread, and the iteration waits for that release, so all of it counts.
// Wall time (the open alone, without the wait) is printed beside it.
//
// libplist's decode builds a far larger heap than the open does, and glibc
// gives the top of the heap back after each one, so its time includes
// page faults that depend on what ran before it in this process (it has
// measured anywhere from 0.5 s to 1.2 s on one file). The program
// therefore runs the open rows a second time in a process of its own with
// the heap kept (kWarmHeapTunables) and prints the ratios of both.
#include "bench/BenchReporter.h"
#include "bench/BenchRequireGL.h"
#include "bench/BenchShowDocument.h"
#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANDocumentBudget.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Factory/GVObjectFactory.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLObject.h"
#include "Platform/Archive.h"
#include "Platform/BackgroundRelease.h"
#include "Platform/PropertyList.h"
#include "Platform/Resources.h"
#include "Platform/UI/UiServices.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Shell/GVMain.h"
#include "Classes/Stage/GVStaticLights.h"
#include "Classes/Objects/ANBackground.h"
#include "Classes/Timeline/GVSprites.h"
#include "tests/BuildPaths.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <plist/plist.h>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

using benchfigures::median;

const QString kCast = QStringLiteral("BenchDocumentCast");
constexpr int kSprites = 2000;

// glibc keeps the heap it grew (no trimming, a large top pad), so that
// neither the open nor its floor pays page faults that depend on what ran
// before it.
constexpr const char* kWarmHeapTunables =
    "glibc.malloc.trim_threshold=2000000000:glibc.malloc.top_pad=268435456";

// The process's CPU time in milliseconds, every thread's.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The document controller with the neighbours an open and a save reach,
// each object made here and handed down.
struct Host {
    std::unique_ptr<platform::ScriptedUiServices> ui = std::make_unique<platform::ScriptedUiServices>();
    std::unique_ptr<GVMain> main = std::make_unique<GVMain>();
    std::unique_ptr<ANUtilities> util = std::make_unique<ANUtilities>();
    std::unique_ptr<GVSprites> sprites;
    std::unique_ptr<GVStaticLights> lights;
    std::unique_ptr<ANBackground> background;
    std::unique_ptr<GVGLManager> doc;
    GVObjectFactory factory;

    explicit Host(const QString& file)
    {
        sprites = std::make_unique<GVSprites>(main.get());
        lights = std::make_unique<GVStaticLights>(main.get());
        background = std::make_unique<ANBackground>(main.get());
        main->setMANUtilObj(util.get());
        main->setOSpritesObj(sprites.get());
        main->setMStaticLightsObj(lights.get());
        main->setOBackgroundObj(background.get());
        doc = std::make_unique<GVGLManager>(main.get());
        main->setMDocObj(doc.get());
        main->SetDocumentState(file, true, true, false);
        gManageDocumentWindows = false;
    }
};

struct Document {
    QString file;
    QByteArray bytes;
    int sprites = 0;
};

struct Bench {
    QTemporaryDir dir;
    std::unique_ptr<Host> host;
    QString picture;
    Document show;        // 2,000 sprites of real kinds
    Document stub;        // the stub cast, repeated curves
    Document stubDistinct; // the stub cast, no two curves equal
};

Value curve(double a, double b, double c)
{
    ANBezierPath path(0, nullptr, std::nullopt, nullptr);
    path.InsertKeyFrameAtPoint(QPointF(0, a), false);
    path.InsertKeyFrameAtPoint(QPointF(100, b), false);
    path.InsertKeyFrameAtPoint(QPointF(250, c), false);
    path.InsertKeyFrameAtPoint(QPointF(299, a), false);
    return platform::archive::encodeBezierPath(path.mBP());
}

Dict stubTree(const ANUtilities& util, bool distinctCurves)
{
    Array items;
    items.reserve(kSprites);
    for (int i = 0; i < kSprites; ++i) {
        Dict time;
        for (int ch = 0; ch < 6; ++ch)
            time[util.TimeKeyFromIndex(ch)] = distinctCurves
                ? curve(i * 0.01 + ch, ch * 10.0 + i * 0.003, -i % 13 - i * 0.007)
                : curve(i % 7, ch * 10.0, -i % 13);
        Dict sprite{{"start", i % 50}, {"duration", 300}, {"castDict", Dict{{"className", kCast}}}, {"gTimeDict", time}};
        items.emplace_back(Dict{{"kind", 4}, {"name", QStringLiteral("Sprite %1").arg(i)}, {"onOff", true},
                                {"spriteDict", sprite}});
    }
    return Dict{{"onOff", true}, {"checkBoxEnabled", true}, {"subItems", std::move(items)}};
}

// Stops the run unless every sprite of the saved document kept its
// curves and its cast: a document that lost them measures something else.
void requireComplete(const Document& d)
{
    const std::optional<Value> doc = platform::plist::parse(d.bytes);
    const std::optional<Value> tree =
        doc ? platform::archive::unarchiveObjectWithData((*doc)["spritesDict"].toData()) : std::nullopt;
    const Array items = tree ? (*tree)["subItems"].toArray() : Array();
    int animated = 0;
    for (const Value& item : items)
        animated += item["spriteDict"]["gTimeDict"].count() >= 6 && item["spriteDict"]["castDict"].count() >= 1;
    // The camera, the light and the path of a show have curves of their
    // own and are not counted.
    if (static_cast<int>(items.size()) != d.sprites || animated < d.sprites - 3) {
        std::fprintf(stderr, "The benchmark document %s lost items, curves or casts (%d of %d); are the resources at %s?\n",
                     qPrintable(d.file), animated, d.sprites, qPrintable(buildpaths::value("resources")));
        std::abort();
    }
}

// Loads the tree into the host's document and saves it under the name.
Document saveTree(Host& host, const QDir& dir, const QString& name, const Dict& tree, int sprites)
{
    Document d;
    d.sprites = sprites;
    d.file = dir.filePath(name + QLatin1Char('/') + name + QStringLiteral(".anm"));
    QDir().mkpath(QFileInfo(d.file).absolutePath());
    if (!host.sprites->LoadSpritesDict(tree) || !host.doc->SaveFileTo(d.file))
        std::abort();
    QFile f(d.file);
    if (!f.open(QIODevice::ReadOnly))
        std::abort();
    d.bytes = f.readAll();
    requireComplete(d);
    host.doc->mAnimationObj()->ReleaseRender();
    return d;
}

Document showDocument(Bench& b, int sprites)
{
    const Dict tree = benchshow::showTree(b.host->factory, *b.host->util, sprites, b.picture);
    return saveTree(*b.host, QDir(b.dir.path()), QStringLiteral("Show%1").arg(sprites), tree, sprites);
}

void prepare(Bench& b)
{
    b.host = std::make_unique<Host>(b.dir.filePath(QStringLiteral("Bench/Bench.anm")));
    b.picture = benchshow::writePicture(b.dir.path());
    if (b.picture.isEmpty())
        std::abort();
    b.show = showDocument(b, kSprites);
    b.stub = saveTree(*b.host, QDir(b.dir.path()), QStringLiteral("Stub"), stubTree(*b.host->util, false), kSprites);
    b.stubDistinct =
        saveTree(*b.host, QDir(b.dir.path()), QStringLiteral("Distinct"), stubTree(*b.host->util, true), kSprites);
}

// The wall time is the open's own (what the user waits for); the CPU time
// also takes in the release thread freeing the decoded tree, which the
// iteration waits for.
void openDocument(benchmark::State& state, Host& host, const Document& d)
{
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const bool ok = host.doc->OpenFile(d.file, nullptr);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        platform::waitForBackgroundReleases();
        if (!ok) {
            state.SkipWithError("the document did not open");
            break;
        }
        state.PauseTiming();
        host.doc->mAnimationObj()->ReleaseRender();
        state.ResumeTiming();
    }
    state.counters["fileBytes"] = static_cast<double>(d.bytes.size());
    state.SetItemsProcessed(state.iterations() * d.sprites);
}

void saveDocument(benchmark::State& state, Host& host, const Document& d)
{
    if (!host.doc->OpenFile(d.file, nullptr)) {
        state.SkipWithError("the document did not open");
        return;
    }
    const QString to = QFileInfo(d.file).absolutePath() + QStringLiteral("/Saved.anm");
    for (auto _ : state) {
        const bool ok = host.doc->SaveFileTo(to);
        benchmark::DoNotOptimize(ok);
    }
    host.doc->mAnimationObj()->ReleaseRender();
    state.SetItemsProcessed(state.iterations() * d.sprites);
}

// The keys of the outer dictionary that hold archives of their own.
std::vector<const char*> nestedKeys(plist_t root)
{
    std::vector<const char*> keys;
    for (const char* key : {"spritesDict", "gBackground"}) {
        plist_t data = plist_dict_get_item(root, key);
        if (data && plist_get_node_type(data) == PLIST_DATA)
            keys.push_back(key);
    }
    return keys;
}

// The fair floor of an open: libplist's full decode of the same bytes, the
// outer XML and the archives nested in it (the sprite tree, the
// background), each read into libplist's tree and freed.
void decodeWithLibplist(const QByteArray& file);

void libplistFullDecode(benchmark::State& state, const QByteArray& file)
{
    for (auto _ : state)
        decodeWithLibplist(file);
}

void decodeWithLibplist(const QByteArray& file)
{
    {
        plist_t root = nullptr;
        plist_from_xml(file.constData(), static_cast<uint32_t>(file.size()), &root);
        if (!root)
            std::abort();
        for (const char* key : nestedKeys(root)) {
            char* bytes = nullptr;
            uint64_t length = 0;
            plist_get_data_val(plist_dict_get_item(root, key), &bytes, &length);
            plist_t nested = nullptr;
            plist_from_bin(bytes, static_cast<uint32_t>(length), &nested);
            if (!nested)
                std::abort();
            benchmark::DoNotOptimize(nested);
            plist_free(nested);
            free(bytes);
        }
        plist_free(root);
    }
}

// The fair floor of a save: libplist writing what a save writes, the
// nested archives (binary) put into the outer dictionary and the outer
// XML around them, from trees decoded before the loop.
void libplistNestedWrite(benchmark::State& state, const QByteArray& file, const QString& output)
{
    plist_t root = nullptr;
    plist_from_xml(file.constData(), static_cast<uint32_t>(file.size()), &root);
    if (!root)
        std::abort();
    std::vector<std::pair<const char*, plist_t>> nested;
    for (const char* key : nestedKeys(root)) {
        char* bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(plist_dict_get_item(root, key), &bytes, &length);
        plist_t tree = nullptr;
        plist_from_bin(bytes, static_cast<uint32_t>(length), &tree);
        free(bytes);
        if (!tree)
            std::abort();
        nested.emplace_back(key, tree);
    }
    for (auto _ : state) {
        for (const auto& [key, tree] : nested) {
            char* bin = nullptr;
            uint32_t length = 0;
            plist_to_bin(tree, &bin, &length);
            plist_dict_set_item(root, key, plist_new_data(bin, length));
            free(bin);
        }
        char* xml = nullptr;
        uint32_t length = 0;
        plist_to_xml(root, &xml, &length);
        QFile out(output);
        if (out.open(QIODevice::WriteOnly))
            out.write(xml, length);
        benchmark::DoNotOptimize(xml);
        free(xml);
    }
    for (auto& entry : nested)
        plist_free(entry.second);
    plist_free(root);
}

// ---- fresh processes --------------------------------------------------------

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

// What one fresh process measures: its first open, a second open of the
// same file, and its resident memory before and after the first.
struct FreshOpen {
    double firstMs = 0, warmMs = 0;
    long rssBeforeKiB = 0, rssAfterKiB = 0;
    double firstCpuMs = 0, warmCpuMs = 0; // every thread's, the release of the decoded tree included
};

// The child's side: opens the file twice and prints the figures.
int openOnce(const QString& file)
{
    Host host(QFileInfo(file).absolutePath() + QStringLiteral("/Other.anm"));
    FreshOpen f;
    f.rssBeforeKiB = residentKiB();
    QElapsedTimer clock;
    double cpu = processCpuMs();
    clock.start();
    if (!host.doc->OpenFile(file, nullptr))
        return 2;
    f.firstMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    // The decoded tree is let go on a worker after the open; what the
    // sprites hold is what is left once it is gone, with the memory the
    // allocator keeps free given back.
    platform::waitForBackgroundReleases();
    f.firstCpuMs = processCpuMs() - cpu;
    malloc_trim(0);
    f.rssAfterKiB = residentKiB();
    host.doc->mAnimationObj()->ReleaseRender();
    cpu = processCpuMs();
    clock.restart();
    if (!host.doc->OpenFile(file, nullptr))
        return 2;
    f.warmMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    platform::waitForBackgroundReleases();
    f.warmCpuMs = processCpuMs() - cpu;
    std::printf("%.3f %.3f %ld %ld %.3f %.3f\n", f.firstMs, f.warmMs, f.rssBeforeKiB, f.rssAfterKiB, f.firstCpuMs,
                f.warmCpuMs);
    std::fflush(stdout);
    // Leave at once: the figures are out, and tearing down 8,000 sprites
    // measures nothing.
    std::_Exit(0);
}

// The floor's side of a fresh process: the file read and decoded once by
// libplist, printing wall and CPU milliseconds.
int floorOnce(const QString& file)
{
    QElapsedTimer clock;
    const double cpu = processCpuMs();
    clock.start();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 2;
    decodeWithLibplist(f.readAll());
    const double wallMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    std::printf("%.3f %.3f\n", wallMs, processCpuMs() - cpu);
    std::fflush(stdout);
    std::_Exit(0);
}

// ---- documents of large pictures ---------------------------------------------
//
// A picture decodes into far more than its file: a document under a
// megabyte naming pictures under a megabyte may ask for gigabytes and many
// seconds. The open holds what decoding costs to the document's picture
// budget (ANDocumentBudget): these rows open, each in a fresh process
// with a GL context, a document at the budget's edge, the same with one
// picture more (left out), and the issue's document of 16 rectangles each
// naming a 4000 x 4000 picture of a few kilobytes. Goal: within 2 s and
// 1 GB each.

// A flat picture of side x side with a patch of noise of noise x noise
// pixels, as PNG (or TIFF with LZW when tiff): the patch sets the file's
// size.
QByteArray picturePattern(int side, int noise, bool tiff)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    uint32_t state = 12345;
    for (int y = 0; y < noise; ++y)
        for (int x = 0; x < noise; ++x) {
            state = state * 1664525u + 1013904223u;
            image.setPixel(x, y, state >> 8);
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, tiff ? "tiff" : "png");
    if (tiff)
        writer.setCompression(1);
    if (!writer.write(image))
        std::abort();
    return bytes;
}

// A document of rectangles, each naming a picture file of its own (the
// given bytes under names of their own), saved beside them.
QString writePictureDocument(Host& host, const QString& folder, const std::vector<QByteArray>& pictures,
                             const char* suffix)
{
    QDir().mkpath(folder);
    Array items;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const QString name = QStringLiteral("Picture%1.%2").arg(i).arg(QLatin1String(suffix));
        QFile f(folder + QLatin1Char('/') + name);
        if (!f.open(QIODevice::WriteOnly) || f.write(pictures[i]) != pictures[i].size())
            std::abort();
        Dict cast{{QStringLiteral("gImagePaths"), Array{Value(name), Value(name)}}, {QStringLiteral("gMoviePaths"), Array{}}};
        items.emplace_back(host.factory.MakeItemDict(3, QStringLiteral("GVGLImage"), QStringLiteral("Picture %1").arg(i),
                                                     GVObjectFactory::CommonChannelBlock(300, 200, 0), cast));
    }
    const QString file = folder + QLatin1Char('/') + QFileInfo(folder).fileName() + QStringLiteral(".anm");
    const Dict tree{{QStringLiteral("onOff"), true}, {QStringLiteral("checkBoxEnabled"), true},
                    {QStringLiteral("subItems"), std::move(items)}};
    if (!host.sprites->LoadSpritesDict(tree) || !host.doc->SaveFileTo(file))
        std::abort();
    host.doc->mAnimationObj()->ReleaseRender();
    host.sprites->LoadSpritesDict(Dict{{"subItems", Array{}}});
    return file;
}

// What one fresh process measures opening a document of pictures.
struct PictureOpen {
    double wallMs = 0, cpuMs = 0;
    long peakKiB = 0;
    int loaded = 0, leftOut = 0;
};

// The child's side: one open, printing its figures.
int openPicturesOnce(const QString& file)
{
    Host host(QFileInfo(file).absolutePath() + QStringLiteral("/Other.anm"));
    QElapsedTimer clock;
    const double cpu = processCpuMs();
    clock.start();
    const ANOpenResult result = host.doc->OpenDocument(file, nullptr);
    PictureOpen f;
    f.wallMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    platform::waitForBackgroundReleases();
    f.cpuMs = processCpuMs() - cpu;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    f.peakKiB = usage.ru_maxrss;
    for (const GVGLManager::ImageEntry& entry : host.doc->mAllImagesArray())
        f.loaded += entry.imageObj.get() != host.doc->mReflectionMapObj();
    f.leftOut = static_cast<int>(result.mediaLeftOut.size());
    std::printf("%d %.3f %.3f %ld %d %d\n", result.ok() ? 1 : 0, f.wallMs, f.cpuMs, f.peakKiB, f.loaded, f.leftOut);
    std::fflush(stdout);
    std::_Exit(0);
}

std::optional<PictureOpen> runPicturesFresh(const QString& file)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open-pictures-once"), file});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
    if (words.size() != 6 || words[0] != "1")
        return std::nullopt;
    return PictureOpen{words[1].toDouble(), words[2].toDouble(), words[3].toLong(), words[4].toInt(), words[5].toInt()};
}

qint64 folderBytes(const QString& folder)
{
    qint64 total = 0;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files))
        total += f.size();
    return total;
}

// This program run again with `flag` on the file: the figures it prints,
// when it succeeds and prints `count` of them.
std::optional<QList<QByteArray>> runChild(const QString& flag, const QString& file, qsizetype count)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {flag, file});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
    if (words.size() != count)
        return std::nullopt;
    return words;
}

std::optional<FreshOpen> runFresh(const QString& file)
{
    const std::optional<QList<QByteArray>> words = runChild(QStringLiteral("--open-once"), file, 6);
    if (!words)
        return std::nullopt;
    const QList<QByteArray>& w = *words;
    return FreshOpen{w[0].toDouble(), w[1].toDouble(), w[2].toLong(), w[3].toLong(), w[4].toDouble(), w[5].toDouble()};
}

// Fresh processes opening shows of 500 and 8,000 sprites, interleaved,
// five of each: the median first open against the median second open of
// the same processes, and the resident memory a sprite adds.
void BM_FreshProcessShow(benchmark::State& state, Bench& b)
{
    const Document small = showDocument(b, 500);
    const Document large = showDocument(b, 8000);
    const Document& middle = b.show;
    std::map<int, std::vector<FreshOpen>> runs;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            for (const Document* d : {&small, &middle, &large}) {
                const std::optional<FreshOpen> f = runFresh(d->file);
                if (!f) {
                    state.SkipWithError("a fresh process did not open the show");
                    return;
                }
                runs[d->sprites].push_back(*f);
            }
        }
    }
    const auto figure = [&](int sprites, auto field) {
        std::vector<double> v;
        for (const FreshOpen& f : runs[sprites])
            v.push_back(field(f));
        return median(v);
    };
    const auto first = [](const FreshOpen& f) { return f.firstMs; };
    const auto warm = [](const FreshOpen& f) { return f.warmMs; };
    const auto firstCpu = [](const FreshOpen& f) { return f.firstCpuMs; };
    const auto warmCpu = [](const FreshOpen& f) { return f.warmCpuMs; };
    const auto after = [](const FreshOpen& f) { return static_cast<double>(f.rssAfterKiB); };
    const auto grown = [](const FreshOpen& f) { return static_cast<double>(f.rssAfterKiB - f.rssBeforeKiB); };
    const double perSprite = (figure(8000, after) - figure(500, after)) / 7500.0;
    state.counters["rssPerSprite_KiB"] = perSprite;
    state.counters["rssGrowthPerSprite500_KiB"] = figure(500, grown) / 500.0;
    state.counters["rssGrowthPerSprite8000_KiB"] = figure(8000, grown) / 8000.0;
    std::printf("fresh processes (%s), medians of 5 interleaved:\n", benchfigures::machineLoadText().c_str());
    for (int sprites : {500, kSprites, 8000})
        std::printf("  show of %d: first open %.1f ms wall (%.1f ms CPU), second open %.1f ms wall (%.1f ms CPU), "
                    "first/second %.2fx wall, %.2fx CPU (goal 1.5x); "
                    "RSS after open %.0f KiB, grown by the open %.0f KiB (%.1f KiB a sprite)\n",
                    sprites, figure(sprites, first), figure(sprites, firstCpu), figure(sprites, warm),
                    figure(sprites, warmCpu), figure(sprites, first) / figure(sprites, warm),
                    figure(sprites, firstCpu) / figure(sprites, warmCpu), figure(sprites, after),
                    figure(sprites, grown), figure(sprites, grown) / sprites);
    std::printf("  RSS a sprite adds, 500 -> 8,000: %.1f KiB (goal 40 KiB)\n", perSprite);
}

// The open of the show of 2,000 and its floor, each in a fresh process as
// a user meets them, in turn, five of each; the figures head the summary.
struct FreshPair {
    std::vector<double> openCpu, openWall, floorCpu, floorWall;
    std::string load;
};

std::optional<std::pair<double, double>> runFreshFloor(const QString& file)
{
    const std::optional<QList<QByteArray>> words = runChild(QStringLiteral("--floor-once"), file, 2);
    if (!words)
        return std::nullopt;
    return std::make_pair((*words)[0].toDouble(), (*words)[1].toDouble());
}

void BM_FreshProcessOpenAgainstFloor(benchmark::State& state, Bench& b, FreshPair& pair)
{
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            // Each first every other round.
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn == 0) == (round % 2 == 0)) {
                    const std::optional<FreshOpen> open = runFresh(b.show.file);
                    if (!open) {
                        state.SkipWithError("a fresh process did not open the show");
                        return;
                    }
                    pair.openWall.push_back(open->firstMs);
                    pair.openCpu.push_back(open->firstCpuMs);
                } else {
                    const std::optional<std::pair<double, double>> floor = runFreshFloor(b.show.file);
                    if (!floor) {
                        state.SkipWithError("a fresh process did not decode the show");
                        return;
                    }
                    pair.floorWall.push_back(floor->first);
                    pair.floorCpu.push_back(floor->second);
                }
            }
        }
    }
    pair.load = benchfigures::machineLoadText();
}

// Hand-made documents just under the open-time limits, the worst a small
// file may ask for: curves whose handles reach far out, flattening into
// just fewer points than ANDocumentBudget allows (a few kilobytes), and
// sprites whose tables come to just under the table limit. Each must open
// in under two seconds; the file size and the counts are reported.
Dict budgetTree(const ANUtilities& util, bool tables)
{
    Array items;
    if (tables) {
        // One channel per sprite of kMaxFrames entries, as many sprites as fit.
        const long long frames = static_cast<long long>(GVSprite::kMaxFrames);
        const long long sprites = ANDocumentBudget::kMaxTableFloats / (frames + 1);
        for (long long i = 0; i < sprites; ++i) {
            platform::BezierPath path;
            path.moveToPoint(QPointF(0, 0));
            path.lineToPoint(QPointF(frames, 1));
            Dict time{{util.TimeKeyFromIndex(0), platform::archive::encodeBezierPath(path)}};
            Dict sprite{{"start", 0}, {"duration", static_cast<double>(frames)}, {"castDict", Dict{{"className", kCast}}},
                        {"gTimeDict", time}};
            items.emplace_back(Dict{{"kind", 4}, {"name", QStringLiteral("T%1").arg(i)}, {"onOff", true},
                                    {"spriteDict", sprite}});
        }
    } else {
        // Curves flattening into the deepest subdivision, one after another.
        const auto curvePath = [](int segments) {
            platform::BezierPath path;
            path.moveToPoint(QPointF(0, 0));
            for (int k = 0; k < segments; ++k)
                path.curveToPoint(QPointF(3.0 * (k + 1), 0), QPointF(3.0 * k + 1, 1e6), QPointF(3.0 * k + 2, -1e6));
            return path;
        };
        const long long perSegment = curvePath(1).flattenedElementCount(ANBezierPath::kBakeFlatness, 1LL << 40) - 1;
        long long left = ANDocumentBudget::kMaxFlattenedPoints - 1000;
        int sprite = 0;
        while (left > perSegment + 1) {
            Dict time;
            for (int ch = 0; ch < 6 && left > perSegment + 1; ++ch) {
                const int segments = static_cast<int>(std::min<long long>(64, (left - 1) / perSegment));
                time[util.TimeKeyFromIndex(ch)] = platform::archive::encodeBezierPath(curvePath(segments));
                left -= 1 + segments * perSegment;
            }
            Dict sp{{"start", 0}, {"duration", 300}, {"castDict", Dict{{"className", kCast}}}, {"gTimeDict", time}};
            items.emplace_back(Dict{{"kind", 4}, {"name", QStringLiteral("C%1").arg(sprite++)}, {"onOff", true},
                                    {"spriteDict", sp}});
        }
    }
    return Dict{{"onOff", true}, {"checkBoxEnabled", true}, {"subItems", std::move(items)}};
}

void BM_OpenDocumentAtTheBudget(benchmark::State& state, Bench& b)
{
    const bool tables = state.range(0) == 1;
    Host& h = *b.host;
    const Dict tree = budgetTree(*h.util, tables);
    const ANDocumentBudget::Cost cost = ANDocumentBudget::MeasureTree(tree);
    if (!cost.withinLimits()) {
        state.SkipWithError("the hand-made document is over the budget");
        return;
    }
    const QString file = b.dir.path() + (tables ? QStringLiteral("/Tables/Tables.anm") : QStringLiteral("/Curves/Curves.anm"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (!h.sprites->LoadSpritesDict(tree) || !h.doc->SaveFileTo(file)) {
        state.SkipWithError("the hand-made document cannot be saved");
        return;
    }
    h.doc->mAnimationObj()->ReleaseRender();
    h.sprites->LoadSpritesDict(Dict{{"subItems", Array{}}});
    for (auto _ : state) {
        const bool ok = h.doc->OpenFile(file, nullptr);
        if (!ok)
            state.SkipWithError("the document at the budget did not open");
        state.PauseTiming();
        h.doc->mAnimationObj()->ReleaseRender();
        h.sprites->LoadSpritesDict(Dict{{"subItems", Array{}}});
        state.ResumeTiming();
    }
    state.counters["fileBytes"] = static_cast<double>(QFileInfo(file).size());
    state.counters["tableFloats"] = static_cast<double>(cost.tableFloats);
    state.counters["flattenedPoints"] = static_cast<double>(cost.flattenedPoints);
}

// The documents of the picture rows, written into folder: at the budget's
// edge, one picture over it, and the issue's document.
std::vector<std::pair<const char*, QString>> pictureDocuments(Host& h, const QString& folder)
{
    // 2048 x 2048 pictures cost 37 MiB each: as many as the budget lets
    // through a document whose pictures' files come to just under 1 MB,
    // the noise patch making up the bytes.
    const long long cost = ANDocumentBudget::PictureCost(2048, 2048, true, 0);
    const qint64 mediaBytes = 1000 * 1000;
    const int fit = static_cast<int>((ANDocumentBudget::kFreePictureBytes
                                      + ANDocumentBudget::kPictureBytesPerFileByte * mediaBytes)
                                     / cost);
    int patch = 16;
    QByteArray picture = picturePattern(2048, patch, false);
    while (picture.size() * fit < mediaBytes - 20000 && patch < 2048) {
        patch += 8;
        picture = picturePattern(2048, patch, false);
    }
    const std::vector<QByteArray> edge(static_cast<size_t>(fit), picture);
    // One more, a flat one of a few kilobytes: the files hold hardly more.
    std::vector<QByteArray> over = edge;
    over.push_back(picturePattern(2048, 0, false));
    const std::vector<QByteArray> issue(16, picturePattern(4000, 0, true));
    return {{"at the budget's edge", writePictureDocument(h, folder + QStringLiteral("/Edge"), edge, "png")},
            {"one picture over it", writePictureDocument(h, folder + QStringLiteral("/Over"), over, "png")},
            {"16 x 4000x4000 TIFFs", writePictureDocument(h, folder + QStringLiteral("/Issue"), issue, "tiff")}};
}

void BM_OpenPicturesAtTheBudget(benchmark::State& state, Bench& b)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("the picture rows need an X display for their GL context (scripts/own-display)");
        return;
    }
    struct Case {
        const char* what;
        QString file;
        std::vector<PictureOpen> runs;
    };
    std::vector<Case> cases;
    for (const auto& [what, file] : pictureDocuments(*b.host, b.dir.path()))
        cases.push_back({what, file, {}});
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round)
            for (Case& c : cases) {
                const std::optional<PictureOpen> run = runPicturesFresh(c.file);
                if (!run) {
                    state.SkipWithError("a fresh process did not open the pictures");
                    return;
                }
                c.runs.push_back(*run);
            }
    }
    std::printf("documents of large pictures, fresh processes (%s), medians of 5 interleaved:\n",
                benchfigures::machineLoadText().c_str());
    for (const Case& c : cases) {
        const auto med = [&c](auto field) {
            std::vector<double> v;
            for (const PictureOpen& r : c.runs)
                v.push_back(field(r));
            return median(v);
        };
        const QString folder = QFileInfo(c.file).absolutePath();
        std::printf("  %s: document %lld bytes, pictures %lld bytes; %d loaded, %d left out; open %.0f ms wall "
                    "(%.0f ms CPU), peak %.0f MB (goal 2000 ms, 1 GB)\n",
                    c.what, static_cast<long long>(QFileInfo(c.file).size()),
                    static_cast<long long>(folderBytes(folder) - QFileInfo(c.file).size()), c.runs.front().loaded,
                    c.runs.front().leftOut, med([](const PictureOpen& r) { return r.wallMs; }),
                    med([](const PictureOpen& r) { return r.cpuMs; }),
                    med([](const PictureOpen& r) { return double(r.peakKiB); }) / 1024.0);
    }
}

// The pairs of an open and its floor; the warm-heap process runs them again.
struct OpenPair {
    const char* what;
    const char* open;
    const char* floor;
};
constexpr OpenPair kOpenPairs[] = {
    {"open, show of 2,000 / libplist full decode", "BM_OpenShow2000", "BM_LibplistFullDecodeShow2000"},
    {"open, stub 2,000 / libplist full decode", "BM_OpenStub2000", "BM_LibplistFullDecodeStub2000"},
    {"open, stub 2,000 distinct curves / libplist full decode", "BM_OpenStub2000DistinctCurves",
     "BM_LibplistFullDecodeStub2000DistinctCurves"},
};

// Medians of one process's repetitions: process CPU time and wall time.
struct Figures {
    std::map<std::string, std::pair<double, double>> cpuAndWall;
    std::string load;
    bool has(const std::string& name) const { return cpuAndWall.count(name) && cpuAndWall.at(name).first > 0; }
};

Figures figuresOf(const benchfigures::MedianCpuReporter& reporter, const std::vector<std::string>& names)
{
    Figures f;
    f.load = benchfigures::machineLoadText();
    for (const std::string& name : names)
        if (reporter.median(name) > 0)
            f.cpuAndWall[name] = {reporter.median(name), reporter.medianReal(name)};
    return f;
}

void printRatio(const Figures& f, const char* what, const std::string& real, const std::string& floor,
                const char* goal)
{
    if (!f.has(real) || !f.has(floor))
        return;
    const auto [cpu, wall] = f.cpuAndWall.at(real);
    const auto [floorCpu, floorWall] = f.cpuAndWall.at(floor);
    std::printf("  %s: %.1f ms CPU (%.1f ms wall) against %.1f ms CPU (%.1f ms wall), %.2fx CPU, %.2fx wall "
                "(goal %s)\n",
                what, cpu, wall, floorCpu, floorWall, cpu / floorCpu, wall / floorWall, goal);
}

// Runs the open rows that ran here once more in a child process whose heap
// glibc keeps warm, with the same benchmark options; the child's console
// output is passed on and its medians come back as "figure" lines.
std::optional<Figures> warmHeapFigures(const QStringList& benchmarkOptions, const Figures& here)
{
    QStringList rows;
    for (const OpenPair& pair : kOpenPairs)
        if (here.has(pair.open) && here.has(pair.floor))
            rows << QString::fromLatin1(pair.open) << QString::fromLatin1(pair.floor);
    if (rows.isEmpty())
        return std::nullopt;
    QStringList arguments{QStringLiteral("--warm-heap-child")};
    for (const QString& option : benchmarkOptions)
        if (!option.startsWith(QStringLiteral("--benchmark_filter")) && !option.startsWith(QStringLiteral("--benchmark_out")))
            arguments << option;
    arguments << QStringLiteral("--benchmark_filter=^(%1)(/.*)?$").arg(rows.join(QLatin1Char('|')));
    std::printf("the open rows again, with the heap kept warm (GLIBC_TUNABLES=%s):\n", kWarmHeapTunables);
    std::fflush(stdout);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GLIBC_TUNABLES"), QString::fromLatin1(kWarmHeapTunables));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::printf("  the warm-heap process failed\n");
        return std::nullopt;
    }
    Figures f;
    for (QByteArray line : child.readAllStandardOutput().split('\n')) {
        // The console reporter's colour codes may lead a line.
        for (const char* tag : {"figure\t", "load\t"})
            if (const qsizetype at = line.indexOf(tag); at > 0)
                line = line.mid(at);
        const QList<QByteArray> words = line.split('\t');
        if (words.size() == 4 && words[0] == "figure")
            f.cpuAndWall[words[1].toStdString()] = {words[2].toDouble(), words[3].toDouble()};
        else if (words.size() == 2 && words[0] == "load")
            f.load = words[1].toStdString();
        else if (!line.isEmpty())
            std::printf("%s\n", line.constData());
    }
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    bool warmHeapChild = false;
    std::string openOnceFile, floorOnceFile, picturesOnceFile, pictureDocumentsFolder, showsFolder;
    benchoptions::Options options(
        "bench_document",
        "Opening and saving documents (a show of real kinds, a stub cast) against libplist doing the same\n"
        "work, documents of large pictures at the picture budget's edge, and first opens in fresh\n"
        "processes. The GL rows need an X display.");
    options.text("open-once", "FILE", "open FILE once in this process and print its figures, for a profiler",
                 &openOnceFile)
        .text("write-shows", "FOLDER", "write the shows into FOLDER (to open with --open-once) and end",
              &showsFolder)
        .text("write-picture-documents", "FOLDER", "write the picture rows' documents into FOLDER and end",
              &pictureDocumentsFolder)
        .flag("warm-heap-child", "the open rows again with the heap kept warm", &warmHeapChild)
        .internal()
        .text("floor-once", "FILE", "libplist's decode of FILE once", &floorOnceFile)
        .internal()
        .text("open-pictures-once", "FILE", "the document of pictures opened once", &picturesOnceFile)
        .internal();
    benchfigures::withGoogleBenchmark(options).parse(argc, argv);
    // The child that runs the open rows with the heap kept warm.
    if (warmHeapChild)
        std::printf("\n");
    // Documents load inside an application, as in the program; the show's
    // pictures need GL, checked below.
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // The project's resources (the parameter list names the curves' keys:
    // without it every curve would be dropped and the document measured
    // would have none).
    platform::setResourcesPathOverride(buildpaths::value("resources"));
    GVCastRegistry::registerCastClass(kCast, {4, [](GVParameterFlags& f) { f.fill(1); },
                                              [] { return std::make_unique<GVGLObject>(); }});
    if (!openOnceFile.empty())
        return openOnce(QString::fromLocal8Bit(openOnceFile.c_str()));
    if (!floorOnceFile.empty())
        return floorOnce(QString::fromLocal8Bit(floorOnceFile.c_str()));
    if (!picturesOnceFile.empty())
        return openPicturesOnce(QString::fromLocal8Bit(picturesOnceFile.c_str()));
    // The picture rows' documents alone, kept for a profiler.
    if (!pictureDocumentsFolder.empty()) {
        const QString folder = QString::fromLocal8Bit(pictureDocumentsFolder.c_str());
        Host host(folder + QStringLiteral("/Other.anm"));
        for (const auto& [what, file] : pictureDocuments(host, folder))
            std::printf("%s: %s\n", what, qPrintable(file));
        std::fflush(stdout);
        std::_Exit(0);
    }
    // The shows alone, kept in the folder for a profiler or a heap tracker
    // to open with --open-once.
    if (!showsFolder.empty()) {
        Bench b;
        b.host = std::make_unique<Host>(b.dir.filePath(QStringLiteral("Bench/Bench.anm")));
        b.picture = benchshow::writePicture(b.dir.path());
        for (int sprites : {500, kSprites, 8000}) {
            const Document d = showDocument(b, sprites);
            const QString to = QDir(QString::fromLocal8Bit(showsFolder.c_str())).filePath(QFileInfo(d.file).fileName());
            QFile::remove(to);
            if (!QFile::copy(d.file, to))
                return 1;
            std::printf("%s\n", qPrintable(to));
        }
        // The pictures the shows name stay where they are.
        b.dir.setAutoRemove(false);
        std::fflush(stdout);
        std::_Exit(0);
    }

    // The show's pictures become textures as the editor's do; without GL
    // its open would be measured without them.
    if (!benchfigures::requireStageGL("bench_document"))
        return 2;
    auto bench = std::make_unique<Bench>();
    prepare(*bench);
    Bench& b = *bench;
    Host& h = *b.host;
    // Every thread's CPU time counts: the open's curves are counted on
    // several and its decoded tree freed on another.
    const auto add = [](const char* name, auto run) {
        return benchmark::RegisterBenchmark(name, run)
            ->Unit(benchmark::kMillisecond)
            ->MinWarmUpTime(0.5)
            ->MeasureProcessCPUTime();
    };
    // The opens give their own wall time, without the wait for the release.
    const auto addOpen = [&](const char* name, auto run) { add(name, run)->UseManualTime(); };
    // The show of real kinds.
    addOpen("BM_OpenShow2000", [&](benchmark::State& s) { openDocument(s, h, b.show); });
    add("BM_LibplistFullDecodeShow2000", [&](benchmark::State& s) { libplistFullDecode(s, b.show.bytes); });
    add("BM_SaveShow2000", [&](benchmark::State& s) { saveDocument(s, h, b.show); });
    add("BM_LibplistNestedWriteShow2000", [&](benchmark::State& s) { libplistNestedWrite(s, b.show.bytes, b.dir.filePath(QStringLiteral("Floor.plist"))); });
    // The stub cast, second.
    addOpen("BM_OpenStub2000", [&](benchmark::State& s) { openDocument(s, h, b.stub); });
    add("BM_LibplistFullDecodeStub2000", [&](benchmark::State& s) { libplistFullDecode(s, b.stub.bytes); });
    add("BM_SaveStub2000", [&](benchmark::State& s) { saveDocument(s, h, b.stub); });
    add("BM_LibplistNestedWriteStub2000", [&](benchmark::State& s) { libplistNestedWrite(s, b.stub.bytes, b.dir.filePath(QStringLiteral("Floor.plist"))); });
    addOpen("BM_OpenStub2000DistinctCurves", [&](benchmark::State& s) { openDocument(s, h, b.stubDistinct); });
    add("BM_LibplistFullDecodeStub2000DistinctCurves",
        [&](benchmark::State& s) { libplistFullDecode(s, b.stubDistinct.bytes); });
    benchmark::RegisterBenchmark("BM_OpenDocumentAtTheBudget", [&](benchmark::State& s) { BM_OpenDocumentAtTheBudget(s, b); })
        ->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime();
    // Its five interleaved rounds are its repetitions.
    benchmark::RegisterBenchmark("BM_OpenPicturesAtTheBudget", [&](benchmark::State& s) { BM_OpenPicturesAtTheBudget(s, b); })
        ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);
    benchmark::RegisterBenchmark("BM_FreshProcessShow", [&](benchmark::State& s) { BM_FreshProcessShow(s, b); })
        ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);
    FreshPair freshPair;
    benchmark::RegisterBenchmark("BM_FreshProcessOpenAgainstFloor",
                                 [&](benchmark::State& s) { BM_FreshProcessOpenAgainstFloor(s, b, freshPair); })
        ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

    // The benchmark options as given, for the warm-heap child.
    QStringList benchmarkOptions;
    for (int i = 1; i < argc; ++i)
        benchmarkOptions << QString::fromLocal8Bit(argv[i]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchfigures::MedianCpuReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::vector<std::string> names;
    for (const OpenPair& pair : kOpenPairs)
        names.insert(names.end(), {pair.open, pair.floor});
    names.insert(names.end(), {"BM_SaveShow2000", "BM_LibplistNestedWriteShow2000", "BM_SaveStub2000",
                               "BM_LibplistNestedWriteStub2000"});
    const Figures here = figuresOf(reporter, names);
    if (warmHeapChild) {
        std::printf("\n");
        for (const auto& [name, figure] : here.cpuAndWall)
            std::printf("figure\t%s\t%.6f\t%.6f\n", name.c_str(), figure.first, figure.second);
        std::printf("load\t%s\n", here.load.c_str());
        std::fflush(stdout);
        // Leaving at once skips the destructors: the documents go first.
        bench->dir.remove();
        std::_Exit(0);
    }
    const std::optional<Figures> warm = warmHeapFigures(benchmarkOptions, here);
    // The headline: the open against its floor where both meet the same
    // heap, and where each starts in a fresh process as a user meets it.
    // (The floor rebuilds a heap several times the open's; in the heap as
    // glibc leaves it, below, its page faults dominate the ratio.)
    std::printf("headline, show of 2,000, medians, process CPU time (every thread) and wall time:\n");
    if (warm)
        printRatio(*warm, "same state (the heap kept warm for both), open / libplist full decode", "BM_OpenShow2000",
                   "BM_LibplistFullDecodeShow2000", "0.25x");
    if (!freshPair.openCpu.empty() && !freshPair.floorCpu.empty()) {
        const double openCpu = median(freshPair.openCpu), floorCpu = median(freshPair.floorCpu);
        const double openWall = median(freshPair.openWall), floorWall = median(freshPair.floorWall);
        std::printf("  fresh process each (%s, %zu interleaved), first open / libplist reading and decoding the file: "
                    "%.1f ms CPU (%.1f ms wall) against %.1f ms CPU (%.1f ms wall), %.2fx CPU, %.2fx wall\n",
                    freshPair.load.c_str(), freshPair.openCpu.size(), openCpu, openWall, floorCpu, floorWall,
                    openCpu / floorCpu, openWall / floorWall);
    }
    std::printf("medians of the repetitions, process CPU time (every thread) and wall time:\n");
    std::printf(" the heap as glibc leaves it%s (%s):\n",
                std::getenv("GLIBC_TUNABLES") ? " with this process's GLIBC_TUNABLES" : "", here.load.c_str());
    for (const OpenPair& pair : kOpenPairs)
        printRatio(here, pair.what, pair.open, pair.floor, "0.25x");
    printRatio(here, "save, show of 2,000 / libplist nested write", "BM_SaveShow2000", "BM_LibplistNestedWriteShow2000",
               "1x");
    printRatio(here, "save, stub 2,000 / libplist nested write", "BM_SaveStub2000", "BM_LibplistNestedWriteStub2000",
               "1x");
    if (warm) {
        std::printf(" the heap kept warm (%s):\n", warm->load.c_str());
        for (const OpenPair& pair : kOpenPairs)
            printRatio(*warm, pair.what, pair.open, pair.floor, "0.25x");
    }
    bench.reset();
    return 0;
}
