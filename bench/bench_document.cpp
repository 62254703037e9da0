// Opening and saving documents through the document controller, next to
// libplist doing the same work on the same file. The main rows use a show
// of real kinds made by the object factory (BenchShowDocument.h); the
// rows of a stub cast with repeated curves are kept second, as before.
// The floor of an open is libplist's full decode (the outer XML and the
// nested archives); the floor of a save is libplist writing the nested
// archives and the outer XML around them. Every case warms up before it
// is measured.
//
// The memory and first-open figures come from fresh processes of this
// program (`--open-once FILE`), so that nothing a former open left warm
// counts: RSS per sprite is the growth between a show of 500 and one of
// 8,000 sprites. Run with --benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true for medians of interleaved
// repetitions; the ratios printed at the end use the medians.
//
// libplist's decode builds a far larger heap than the open does, and glibc
// gives the top of the heap back after each one, so its time includes
// page faults that depend on what ran before it in this process (it has
// measured anywhere from 0.5 s to 1.2 s on one file). For the decoding
// work alone, keep the heap with
// GLIBC_TUNABLES=glibc.malloc.trim_threshold=2000000000:glibc.malloc.top_pad=268435456
#include "bench/BenchReporter.h"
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

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <plist/plist.h>

#include <malloc.h>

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

const QString kCast = QStringLiteral("BenchDocumentCast");
constexpr int kSprites = 2000;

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
                     qPrintable(d.file), animated, d.sprites, ANIMORA_BENCH_RESOURCES);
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

void openDocument(benchmark::State& state, Host& host, const Document& d)
{
    for (auto _ : state) {
        const bool ok = host.doc->OpenFile(d.file, nullptr);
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
void libplistFullDecode(benchmark::State& state, const QByteArray& file)
{
    for (auto _ : state) {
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
void libplistNestedWrite(benchmark::State& state, const QByteArray& file)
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
        QFile out(QDir::tempPath() + QStringLiteral("/animora-bench-floor.plist"));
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
};

// The child's side: opens the file twice and prints the figures.
int openOnce(const QString& file)
{
    Host host(QFileInfo(file).absolutePath() + QStringLiteral("/Other.anm"));
    FreshOpen f;
    f.rssBeforeKiB = residentKiB();
    QElapsedTimer clock;
    clock.start();
    if (!host.doc->OpenFile(file, nullptr))
        return 2;
    f.firstMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    // The decoded tree is let go on a worker after the open; what the
    // sprites hold is what is left once it is gone, with the memory the
    // allocator keeps free given back.
    platform::waitForBackgroundReleases();
    malloc_trim(0);
    f.rssAfterKiB = residentKiB();
    host.doc->mAnimationObj()->ReleaseRender();
    clock.restart();
    if (!host.doc->OpenFile(file, nullptr))
        return 2;
    f.warmMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    std::printf("%.3f %.3f %ld %ld\n", f.firstMs, f.warmMs, f.rssBeforeKiB, f.rssAfterKiB);
    std::fflush(stdout);
    // Leave at once: the figures are out, and tearing down 8,000 sprites
    // measures nothing.
    std::_Exit(0);
}

std::optional<FreshOpen> runFresh(const QString& file)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open-once"), file});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
    if (words.size() != 4)
        return std::nullopt;
    return FreshOpen{words[0].toDouble(), words[1].toDouble(), words[2].toLong(), words[3].toLong()};
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2.0;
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
    const auto after = [](const FreshOpen& f) { return static_cast<double>(f.rssAfterKiB); };
    const auto grown = [](const FreshOpen& f) { return static_cast<double>(f.rssAfterKiB - f.rssBeforeKiB); };
    const double perSprite = (figure(8000, after) - figure(500, after)) / 7500.0;
    state.counters["rssPerSprite_KiB"] = perSprite;
    state.counters["rssGrowthPerSprite500_KiB"] = figure(500, grown) / 500.0;
    state.counters["rssGrowthPerSprite8000_KiB"] = figure(8000, grown) / 8000.0;
    std::printf("fresh processes (%s), medians of 5 interleaved:\n", benchfigures::machineLoadText().c_str());
    for (int sprites : {500, kSprites, 8000})
        std::printf("  show of %d: first open %.1f ms, second open %.1f ms, first/second %.2fx (goal 1.5x); "
                    "RSS after open %.0f KiB, grown by the open %.0f KiB (%.1f KiB a sprite)\n",
                    sprites, figure(sprites, first), figure(sprites, warm), figure(sprites, first) / figure(sprites, warm),
                    figure(sprites, after), figure(sprites, grown), figure(sprites, grown) / sprites);
    std::printf("  RSS a sprite adds, 500 -> 8,000: %.1f KiB (goal 40 KB)\n", perSprite);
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

// Keeps every repetition's time of each benchmark (CPU time: the machine
// is shared) so that medians of interleaved repetitions can be printed.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred && run.iterations > 0 && run.run_type == Run::RT_Iteration) {
                const std::string name = run.benchmark_name();
                times[name.substr(0, name.find('/'))].push_back(run.GetAdjustedCPUTime());
            }
        ConsoleReporter::ReportRuns(runs);
    }
    double figure(const std::string& name) const
    {
        const auto it = times.find(name);
        return it == times.end() ? 0.0 : median(it->second);
    }
    std::map<std::string, std::vector<double>> times;
};

} // namespace

int main(int argc, char** argv)
{
    // Documents load inside an application, as in the program; no display
    // is needed for that.
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // The project's resources (the parameter list names the curves' keys:
    // without it every curve would be dropped and the document measured
    // would have none).
    platform::setResourcesPathOverride(QStringLiteral(ANIMORA_BENCH_RESOURCES));
    GVCastRegistry::registerCastClass(kCast, {4, [](GVParameterFlags& f) { f.fill(1); },
                                              [] { return std::make_unique<GVGLObject>(); }});
    if (argc == 3 && std::string(argv[1]) == "--open-once")
        return openOnce(QString::fromLocal8Bit(argv[2]));
    // The shows alone, kept in the folder for a profiler or a heap tracker
    // to open with --open-once.
    if (argc == 3 && std::string(argv[1]) == "--write-shows") {
        Bench b;
        b.host = std::make_unique<Host>(b.dir.filePath(QStringLiteral("Bench/Bench.anm")));
        b.picture = benchshow::writePicture(b.dir.path());
        for (int sprites : {500, kSprites, 8000}) {
            const Document d = showDocument(b, sprites);
            const QString to = QDir(QString::fromLocal8Bit(argv[2])).filePath(QFileInfo(d.file).fileName());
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

    auto bench = std::make_unique<Bench>();
    prepare(*bench);
    Bench& b = *bench;
    Host& h = *b.host;
    const auto add = [](const char* name, auto run) {
        return benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);
    };
    // The show of real kinds.
    add("BM_OpenShow2000", [&](benchmark::State& s) { openDocument(s, h, b.show); });
    add("BM_LibplistFullDecodeShow2000", [&](benchmark::State& s) { libplistFullDecode(s, b.show.bytes); });
    add("BM_SaveShow2000", [&](benchmark::State& s) { saveDocument(s, h, b.show); });
    add("BM_LibplistNestedWriteShow2000", [&](benchmark::State& s) { libplistNestedWrite(s, b.show.bytes); });
    // The stub cast, second.
    add("BM_OpenStub2000", [&](benchmark::State& s) { openDocument(s, h, b.stub); });
    add("BM_LibplistFullDecodeStub2000", [&](benchmark::State& s) { libplistFullDecode(s, b.stub.bytes); });
    add("BM_SaveStub2000", [&](benchmark::State& s) { saveDocument(s, h, b.stub); });
    add("BM_LibplistNestedWriteStub2000", [&](benchmark::State& s) { libplistNestedWrite(s, b.stub.bytes); });
    add("BM_OpenStub2000DistinctCurves", [&](benchmark::State& s) { openDocument(s, h, b.stubDistinct); });
    add("BM_LibplistFullDecodeStub2000DistinctCurves",
        [&](benchmark::State& s) { libplistFullDecode(s, b.stubDistinct.bytes); });
    benchmark::RegisterBenchmark("BM_OpenDocumentAtTheBudget", [&](benchmark::State& s) { BM_OpenDocumentAtTheBudget(s, b); })
        ->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
    // Its five interleaved rounds are its repetitions.
    benchmark::RegisterBenchmark("BM_FreshProcessShow", [&](benchmark::State& s) { BM_FreshProcessShow(s, b); })
        ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("medians of the repetitions, CPU time (%s):\n", benchfigures::machineLoadText().c_str());
    const auto ratio = [&](const char* what, const char* real, const char* floor, const char* goal) {
        if (reporter.figure(real) > 0 && reporter.figure(floor) > 0)
            std::printf("  %s: %.1f ms against %.1f ms, %.2fx (goal %s)\n", what, reporter.figure(real),
                        reporter.figure(floor), reporter.figure(real) / reporter.figure(floor), goal);
    };
    ratio("open, show of 2,000 / libplist full decode", "BM_OpenShow2000", "BM_LibplistFullDecodeShow2000", "0.5x");
    ratio("save, show of 2,000 / libplist nested write", "BM_SaveShow2000", "BM_LibplistNestedWriteShow2000", "1x");
    ratio("open, stub 2,000 / libplist full decode", "BM_OpenStub2000", "BM_LibplistFullDecodeStub2000", "0.5x");
    ratio("save, stub 2,000 / libplist nested write", "BM_SaveStub2000", "BM_LibplistNestedWriteStub2000", "1x");
    ratio("open, stub 2,000 distinct curves / libplist full decode", "BM_OpenStub2000DistinctCurves",
          "BM_LibplistFullDecodeStub2000DistinctCurves", "0.5x");
    bench.reset();
    return 0;
}
