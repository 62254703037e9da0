// The inspector's per-tick and per-drag-step work, each against a floor
// doing the same model reads and writes without the inspector around them:
// - a play-head refresh of a sprite with 76 animated channels, against
//   reading the same 76 values and setting them into the prepared
//   sliders directly;
// - one drag step of the x position over 200 selected sprites through the
//   write path, against bare relative SetTimeParameter writes.
// The goal is at most 1.5 times the floor for both.
#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Inspector/ANSlider.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Platform/Archive.h"
#include "Platform/Resources.h"
#include "bench/BenchReporter.h"
#include "tests/Document/TestDocumentHost.h"
#include "tests/BuildPaths.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <memory>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

const QString kInspectorBenchCast = QStringLiteral("InspectorBenchCast");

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

    // `sprites` sprites; with `animated` each has a curve on every channel.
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
        Array items;
        for (int i = 0; i < sprites; ++i) {
            Dict sprite{{"start", 0}, {"duration", 1000}, {"castDict", Dict{{"className", kInspectorBenchCast}}}};
            if (animated) {
                Dict curves;
                for (int c = 0; c < kGVParameterCount; ++c)
                    curves[util.TimeKeyFromIndex(c)] = inspectorBenchCurve({{0, double(c)}, {500, double(c + 40)}, {1000, 1}});
                sprite["gTimeDict"] = curves;
            }
            items.emplace_back(Dict{{"kind", 4}, {"name", QStringLiteral("S%1").arg(i)}, {"spriteDict", sprite}});
        }
        timeline->LoadSpritesDict(Dict{{"subItems", items}});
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
BENCHMARK(BM_PlayHeadRefresh76Channels)->Unit(benchmark::kMicrosecond);

void BM_SameValuesIntoPreparedFields(benchmark::State& state)
{
    InspectorBenchDocument d(1, true);
    GVSprite* s = CurrentSprite;
    std::vector<ANParameterControl*> controls;
    for (int c = 0; c < kGVParameterCount; ++c)
        controls.push_back(d.inspector->ParameterControl(c));
    int t = 1;
    for (auto _ : state) {
        d.doc->mAnimationObj()->setMPlayBackTime(1 + t++ % 990);
        for (int c = 0; c < kGVParameterCount; ++c)
            controls[size_t(c)]->SetParameterValue(s->GetTimeParameter(c));
    }
}
BENCHMARK(BM_SameValuesIntoPreparedFields)->Unit(benchmark::kMicrosecond);

void BM_DragStepOver200Sprites(benchmark::State& state)
{
    InspectorBenchDocument d(200, false);
    const GVInspectorWriteContext context = d.inspector->WriteContext({});
    float v = 0.0f;
    for (auto _ : state)
        d.inspector->WriteValue(context, 0, v += 1.0f);
}
BENCHMARK(BM_DragStepOver200Sprites)->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_BareWritesOver200Sprites)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    platform::setResourcesPathOverride(buildpaths::value("resources"));
    GVCastRegistry::registerCastClass(kInspectorBenchCast,
                                      {4, [](GVParameterFlags& f) { f.fill(1); },
                                       [] { return std::make_unique<GVGLObject>(); }});
    benchmark::Initialize(&argc, argv);
    benchfigures::CollectingReporter reporter(benchfigures::CollectingReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto figure = [&](const char* name) {
        const auto it = reporter.times.find(name);
        return it != reporter.times.end() ? it->second : 0.0;
    };
    const auto ratio = [&](const char* what, const char* real, const char* floor) {
        if (figure(floor) > 0)
            std::printf("%s: %.2f us, floor %.2f us, ratio %.2fx (goal 1.5x)\n", what, figure(real), figure(floor),
                        figure(real) / figure(floor));
    };
    ratio("play-head refresh, 76 channels", "BM_PlayHeadRefresh76Channels", "BM_SameValuesIntoPreparedFields");
    ratio("drag step, 200 sprites", "BM_DragStepOver200Sprites", "BM_BareWritesOver200Sprites");
    std::printf("(%s)\n", benchfigures::machineLoadText().c_str());
    return 0;
}
