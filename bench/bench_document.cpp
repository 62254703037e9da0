// Opening and saving a document of 2,000 sprites, each with six animated
// channels, through the document controller, next to libplist's own parse
// and write of the same file. The floor of an open is libplist's full
// decode (the outer XML and the nested archives); every case warms up
// before it is measured.
#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANDocumentBudget.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLObject.h"
#include "Platform/Archive.h"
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
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <plist/plist.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

const QString kCast = QStringLiteral("BenchDocumentCast");
constexpr int kSprites = 2000;

struct Setup {
    QTemporaryDir dir;
    QString file;
    std::unique_ptr<platform::ScriptedUiServices> ui;
    std::unique_ptr<GVMain> main;
    std::unique_ptr<ANUtilities> util;
    std::unique_ptr<GVSprites> sprites;
    std::unique_ptr<GVStaticLights> lights;
    std::unique_ptr<ANBackground> background;
    std::unique_ptr<GVGLManager> doc;
    QByteArray bytes;
    // The same tree where no two curves are equal.
    QString distinctFile;
    QByteArray distinctBytes;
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

Dict documentTree(const ANUtilities& util, bool distinctCurves = false)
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

// Stops the run unless every sprite of the saved document kept its six
// curves: a document that lost them measures something else.
void requireCurves(const QByteArray& file)
{
    const std::optional<Value> doc = platform::plist::parse(file);
    const std::optional<Value> tree =
        doc ? platform::archive::unarchiveObjectWithData((*doc)["spritesDict"].toData()) : std::nullopt;
    const Array items = tree ? (*tree)["subItems"].toArray() : Array();
    const bool complete = items.size() == kSprites && std::all_of(items.begin(), items.end(), [](const Value& item) {
        return item["spriteDict"]["gTimeDict"].count() == 6;
    });
    if (!complete) {
        std::fprintf(stderr, "The benchmark document lost its curves; are the resources at %s?\n", ANIMORA_BENCH_RESOURCES);
        std::abort();
    }
}

Setup& setup()
{
    static Setup* s = [] {
        auto* s = new Setup;
        s->file = s->dir.path() + QStringLiteral("/Bench/Bench.anm");
        QDir().mkpath(s->dir.path() + QStringLiteral("/Bench"));
        s->ui = std::make_unique<platform::ScriptedUiServices>();
        s->main = std::make_unique<GVMain>();
        s->util = std::make_unique<ANUtilities>();
        s->sprites = std::make_unique<GVSprites>(s->main.get());
        s->lights = std::make_unique<GVStaticLights>(s->main.get());
        s->background = std::make_unique<ANBackground>(s->main.get());
        s->main->setMANUtilObj(s->util.get());
        s->main->setOSpritesObj(s->sprites.get());
        s->main->setMStaticLightsObj(s->lights.get());
        s->main->setOBackgroundObj(s->background.get());
        s->doc = std::make_unique<GVGLManager>(s->main.get());
        s->main->setMDocObj(s->doc.get());
        s->main->SetDocumentState(s->file, true, true, false);
        gManageDocumentWindows = false;
        if (!s->sprites->LoadSpritesDict(documentTree(*s->util)))
            std::abort();
        if (!s->doc->SaveFileTo(s->file))
            std::abort();
        QFile f(s->file);
        f.open(QIODevice::ReadOnly);
        s->bytes = f.readAll();
        requireCurves(s->bytes);

        s->distinctFile = s->dir.path() + QStringLiteral("/Distinct/Distinct.anm");
        QDir().mkpath(s->dir.path() + QStringLiteral("/Distinct"));
        if (!s->sprites->LoadSpritesDict(documentTree(*s->util, true)) || !s->doc->SaveFileTo(s->distinctFile))
            std::abort();
        QFile d(s->distinctFile);
        d.open(QIODevice::ReadOnly);
        s->distinctBytes = d.readAll();
        requireCurves(s->distinctBytes);
        if (s->distinctBytes.isEmpty() || !s->doc->OpenFile(s->file, nullptr))
            std::abort();
        return s;
    }();
    return *s;
}

void openDocument(benchmark::State& state, const QString& file, qsizetype size)
{
    Setup& s = setup();
    for (auto _ : state) {
        const bool ok = s.doc->OpenFile(file, nullptr);
        benchmark::DoNotOptimize(ok);
        state.PauseTiming();
        s.doc->mAnimationObj()->ReleaseRender();
        state.ResumeTiming();
    }
    state.counters["fileBytes"] = static_cast<double>(size);
    state.SetItemsProcessed(state.iterations() * kSprites);
}

void BM_OpenDocument2000Sprites(benchmark::State& state)
{
    openDocument(state, setup().file, setup().bytes.size());
}
BENCHMARK(BM_OpenDocument2000Sprites)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

void BM_SaveDocument2000Sprites(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        const bool ok = s.doc->SaveFileTo(s.file);
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_SaveDocument2000Sprites)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

void BM_LibplistParseSameFile(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        plist_t root = nullptr;
        plist_from_xml(s.bytes.constData(), static_cast<uint32_t>(s.bytes.size()), &root);
        benchmark::DoNotOptimize(root);
        plist_free(root);
    }
}
BENCHMARK(BM_LibplistParseSameFile)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

// The fair floor of an open: libplist's full decode of the same bytes, the
// outer XML and the archives nested in it (the sprite tree, the
// background), each read into libplist's tree and freed.
void libplistFullDecode(benchmark::State& state, const QByteArray& file)
{
    for (auto _ : state) {
        plist_t root = nullptr;
        plist_from_xml(file.constData(), static_cast<uint32_t>(file.size()), &root);
        for (const char* key : {"spritesDict", "gBackground"}) {
            plist_t data = plist_dict_get_item(root, key);
            if (!data || plist_get_node_type(data) != PLIST_DATA)
                std::abort();
            char* bytes = nullptr;
            uint64_t length = 0;
            plist_get_data_val(data, &bytes, &length);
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

void BM_LibplistFullDecodeSameFile(benchmark::State& state)
{
    libplistFullDecode(state, setup().bytes);
}
BENCHMARK(BM_LibplistFullDecodeSameFile)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

void BM_LibplistWriteSameFile(benchmark::State& state)
{
    Setup& s = setup();
    plist_t root = nullptr;
    plist_from_xml(s.bytes.constData(), static_cast<uint32_t>(s.bytes.size()), &root);
    for (auto _ : state) {
        char* xml = nullptr;
        uint32_t length = 0;
        plist_to_xml(root, &xml, &length);
        benchmark::DoNotOptimize(xml);
        free(xml);
    }
    plist_free(root);
}
BENCHMARK(BM_LibplistWriteSameFile)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

// The same pair over a document whose curves are all different, so that
// nothing equal can be shared while reading it.
void BM_OpenDocument2000SpritesDistinctCurves(benchmark::State& state)
{
    openDocument(state, setup().distinctFile, setup().distinctBytes.size());
}
BENCHMARK(BM_OpenDocument2000SpritesDistinctCurves)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

void BM_LibplistFullDecodeDistinctCurves(benchmark::State& state)
{
    libplistFullDecode(state, setup().distinctBytes);
}
BENCHMARK(BM_LibplistFullDecodeDistinctCurves)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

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

void BM_OpenDocumentAtTheBudget(benchmark::State& state)
{
    const bool tables = state.range(0) == 1;
    Setup& s = setup();
    const Dict tree = budgetTree(*s.util, tables);
    const ANDocumentBudget::Cost cost = ANDocumentBudget::MeasureTree(tree);
    if (!cost.withinLimits()) {
        state.SkipWithError("the hand-made document is over the budget");
        return;
    }
    const QString file = s.dir.path() + (tables ? QStringLiteral("/Tables/Tables.anm") : QStringLiteral("/Curves/Curves.anm"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (!s.sprites->LoadSpritesDict(tree) || !s.doc->SaveFileTo(file)) {
        state.SkipWithError("the hand-made document cannot be saved");
        return;
    }
    s.doc->mAnimationObj()->ReleaseRender();
    s.sprites->LoadSpritesDict(Dict{{"subItems", Array{}}});
    for (auto _ : state) {
        const bool ok = s.doc->OpenFile(file, nullptr);
        if (!ok)
            state.SkipWithError("the document at the budget did not open");
        state.PauseTiming();
        s.doc->mAnimationObj()->ReleaseRender();
        s.sprites->LoadSpritesDict(Dict{{"subItems", Array{}}});
        state.ResumeTiming();
    }
    state.counters["fileBytes"] = static_cast<double>(QFileInfo(file).size());
    state.counters["tableFloats"] = static_cast<double>(cost.tableFloats);
    state.counters["flattenedPoints"] = static_cast<double>(cost.flattenedPoints);
}
BENCHMARK(BM_OpenDocumentAtTheBudget)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
