// The inspector's per-tick and per-drag-step work, each against a floor
// doing the same model reads and writes without the inspector around them:
// - a play-head refresh of a cube (as the Objects menu makes it) with a
//   curve on each of its 76 channels, against reading the same values and
//   setting them into the prepared fields directly (the colour wells
//   refreshed and the key-frame list looked up, as the refresh does);
// - one drag step of the x position over 200 selected sprites of the
//   kinds a show is made of (BenchShowDocument.h, without the pictures),
//   through the write path, against bare relative SetTimeParameter writes.
// The goal is at most 1.5 times the floor for both. Each row runs five
// times, the rows interleaved at random, and the ratios are of the
// medians of process CPU time (wall time beside it).
#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Inspector/ANSlider.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Inspector/GVInspectorChannelRows.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Paths/PathCastClasses.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Platform/Archive.h"
#include "Platform/Resources.h"
#include "Platform/UI/AppSetup.h"
#include "bench/BenchReporter.h"
#include "bench/BenchRequireGL.h"
#include "bench/BenchShowDocument.h"
#include "tests/Document/TestDocumentHost.h"
#include "tests/BuildPaths.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <memory>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

Value inspectorBenchCurve(std::initializer_list<std::pair<double, double>> keys)
{
    ANBezierPath c(0, nullptr, std::nullopt, nullptr);
    for (const auto& [x, y] : keys)
        c.InsertKeyFrameAtPoint(QPointF(x, y), false);
    return platform::archive::encodeBezierPath(c.mBP());
}

struct InspectorBenchDocument {
    modeltest::TestDocumentHost host;
    ANUtilities util;
    std::unique_ptr<ANUndo> undo;
    std::unique_ptr<GVGLManager> doc;
    std::unique_ptr<GVSprites> timeline;
    std::unique_ptr<GVInspector> inspector;

    // `sprites` sprites of the show's kinds (the first a cube); with
    // `animated` each has a curve on every channel.
    InspectorBenchDocument(int sprites, bool animated)
    {
        if (animated && util.TimeKeyFromIndex(0).isEmpty())
            qFatal("bench_inspector: the parameter names list is missing, so no sprite would have curves");
        host.setMANUtilObj(&util);
        undo = std::make_unique<ANUndo>(&host);
        host.setMANUndoObj(undo.get());
        doc = std::make_unique<GVGLManager>(&host);
        host.setMDocObj(doc.get());
        doc->setMEndTime(2000);
        inspector = std::make_unique<GVInspector>(&host);
        host.setMInspectorObj(inspector.get());
        timeline = std::make_unique<GVSprites>(&host);
        host.setOSpritesObj(timeline.get());
        timeline->InitVariables();
        // The show's cycle without its picture kinds: their textures would
        // need a GL context, which the inspector's work does not.
        std::vector<benchshow::Item> kinds{benchshow::Item::Cube};
        for (benchshow::Item k : benchshow::kCycle)
            if (k != benchshow::Item::PictureRectangle && k != benchshow::Item::PictureCube)
                kinds.push_back(k);
        const GVObjectFactory factory;
        Array items;
        for (int i = 0; i < sprites; ++i) {
            Dict item = benchshow::itemOf(factory, kinds[size_t(i) % kinds.size()], i, QString());
            Dict sprite = item["spriteDict"].toDict();
            sprite["start"] = 0;
            sprite["duration"] = 1000;
            if (animated) {
                Dict curves;
                for (int c = 0; c < kGVParameterCount; ++c)
                    curves[util.TimeKeyFromIndex(c)] = inspectorBenchCurve({{0, double(c)}, {500, double(c + 40)}, {1000, 1}});
                sprite["gTimeDict"] = curves;
            }
            item["spriteDict"] = std::move(sprite);
            items.emplace_back(std::move(item));
        }
        timeline->LoadSpritesDict(Dict{{"subItems", items}});
        if (timeline->mRootNode()->numberOfChildren() != sprites)
            qFatal("bench_inspector: the document lost sprites on loading (%d of %d kept)",
                   timeline->mRootNode()->numberOfChildren(), sprites);
        std::vector<GVSprite*> all;
        for (int i = 0; i < sprites; ++i)
            all.push_back(timeline->mRootNode()->childAtIndex(i)->mSpriteOfItem());
        timeline->SelectSprites(all, false);
        timeline->SelectSprite(all.front(), true);
        CurrentSprite = all.front();
        inspector->EnableOutlets();
    }
    ~InspectorBenchDocument()
    {
        host.setOSpritesObj(nullptr);
        timeline.reset();
        host.setMInspectorObj(nullptr);
        inspector.reset();
        host.setMDocObj(nullptr);
        doc.reset();
        host.setMANUndoObj(nullptr);
        undo.reset();
        host.setMANUtilObj(nullptr);
    }
};

void BM_PlayHeadRefresh76Channels(benchmark::State& state)
{
    InspectorBenchDocument d(1, true);
    int t = 1;
    for (auto _ : state) {
        d.doc->mAnimationObj()->setMPlayBackTime(1 + t++ % 990);
        d.inspector->ActiveParameterOutlets_UpdateToCurrentTime();
    }
}
BENCHMARK(BM_PlayHeadRefresh76Channels)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The refresh's work by hand: every animated channel's value into its
// prepared field, the colour wells redrawn, the key-frame list searched
// for the play head (the bench's play head never lands on a key after
// the first lap, so no key button changes, in either row).
void BM_SameValuesIntoPreparedFields(benchmark::State& state)
{
    InspectorBenchDocument d(1, true);
    GVSprite* s = CurrentSprite;
    const ANSpriteAnimation* anim = s->mParams();
    std::vector<std::pair<int, ANParameterControl*>> controls;
    for (int c : anim->mDynamicIndexes())
        if (ANParameterControl* control = d.inspector->channelRows()->ParameterControl(c))
            controls.emplace_back(c, control);
    const std::vector<double>& keys = anim->mKeyFramesLocations();
    const int start = int(s->frame().x());
    int t = 1;
    bool anyKey = false;
    for (auto _ : state) {
        d.doc->mAnimationObj()->setMPlayBackTime(1 + t++ % 990);
        const double local = double(s->PlayBackTime() - start);
        for (const auto& [c, control] : controls) {
            control->SetParameterValue(s->GetTimeParameter(c));
            if (c >= 34 && c <= 45)
                control->RefreshColorWell();
        }
        anyKey |= std::find(keys.begin(), keys.end(), local) != keys.end();
    }
    benchmark::DoNotOptimize(anyKey);
    state.counters["fields"] = double(controls.size());
}
BENCHMARK(BM_SameValuesIntoPreparedFields)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_DragStepOver200Sprites(benchmark::State& state)
{
    InspectorBenchDocument d(200, false);
    const GVInspectorWriteContext context = d.inspector->WriteContext({});
    float v = 0.0f;
    for (auto _ : state)
        d.inspector->WriteValue(context, 0, v += 1.0f);
}
BENCHMARK(BM_DragStepOver200Sprites)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_BareWritesOver200Sprites(benchmark::State& state)
{
    InspectorBenchDocument d(200, false);
    const std::vector<GVSprite*> sprites = d.inspector->selectedSprites();
    GVSprite* primary = CurrentSprite;
    float v = 0.0f;
    for (auto _ : state) {
        const float delta = (v += 1.0f) - primary->GetTimeParameter(0);
        for (GVSprite* s : sprites)
            s->SetTimeParameter(0, s->GetTimeParameter(0) + delta);
    }
}
BENCHMARK(BM_BareWritesOver200Sprites)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv)
{
    benchoptions::Options options("bench_inspector", "The inspector's play-head refresh and drag step, each against the same model reads and\nwrites alone (goal 1.5x). Five interleaved repetitions unless --benchmark_repetitions says\notherwise. Needs an X display.");
    benchfigures::withGoogleBenchmark(options).parse(argc, argv);
    platform::prepareApplicationAttributes();
    QApplication app(argc, argv);
    platform::finishApplicationSetup();
    // The editor always has GL: without it the casts would skip the
    // textures and lists they make, and the figures would not be the
    // editor's.
    if (!benchfigures::requireStageGL("bench_inspector"))
        return 2;
    platform::setResourcesPathOverride(buildpaths::value("resources"));
    // The 3D texts are the paths' kinds, registered as the editor does.
    RegisterPathCastClasses();
    std::vector<char*> args = benchfigures::withInterleavedRepetitions(argc, argv, 5);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchfigures::MedianCpuReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto ratio = [&](const char* what, const char* real, const char* floor) {
        if (reporter.median(real) > 0 && reporter.median(floor) > 0)
            std::printf("%s: %.2f us CPU (%.2f us wall), floor %.2f us CPU (%.2f us wall): %.2fx CPU, %.2fx wall "
                        "(goal 1.5x)\n",
                        what, reporter.median(real), reporter.medianReal(real), reporter.median(floor),
                        reporter.medianReal(floor), reporter.median(real) / reporter.median(floor),
                        reporter.medianReal(real) / reporter.medianReal(floor));
    };
    std::printf("medians of the repetitions, process CPU time:\n");
    ratio("play-head refresh, cube with 76 animated channels", "BM_PlayHeadRefresh76Channels",
          "BM_SameValuesIntoPreparedFields");
    ratio("drag step, 200 sprites of the show's kinds", "BM_DragStepOver200Sprites", "BM_BareWritesOver200Sprites");
    std::printf("(%s)\n", benchfigures::machineLoadText().c_str());
    return 0;
}
