// Rebuilding a path object of 1,000 nodes on a 10,000-frame sprite (the
// flattening and every time-code table), at the fine tolerance 1 and at
// the coarse editing tolerance 10, next to two floors: flattening the same
// 999 curves with BezierPath at the same tolerance, and flattening them
// into as many pieces as the path's own flattening makes (the path's
// pieces are also bounded in length by the tolerance, which BezierPath's
// are not). The coarse rebuild runs on every mouse step of a node drag, so
// it should stay well under one 60 Hz frame (16.7 ms).
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Paths/PathCastClasses.h"
#include "Classes/Paths/GVGLPath.h"
#include "Platform/BezierPath.h"
#include "bench/BenchReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <clocale>
#include <cmath>
#include <memory>

using platform::Array;
using platform::BezierPath;
using platform::Dict;
using platform::Value;

namespace {

constexpr int kNodes = 1000;
constexpr int kFrames = 10000;

// A wave in the plane z = 0: anchors 50 units apart, handles 15 units
// along x either side.
struct Wave {
    float x[kNodes], y[kNodes];
    Wave()
    {
        for (int i = 0; i < kNodes; ++i) {
            x[i] = 50.0f * static_cast<float>(i);
            y[i] = 30.0f * std::sin(static_cast<float>(i) * 0.7f);
        }
    }
};

const Wave& wave()
{
    static const Wave w;
    return w;
}

Value point(float x, float y)
{
    return Dict{{"x", x}, {"y", y}, {"z", 0.0f}};
}

Array waveNodes()
{
    const Wave& w = wave();
    Array nodes;
    for (int i = 0; i < kNodes; ++i) {
        nodes.emplace_back(Dict{{"po", point(w.x[i], w.y[i])},
                                {"c1", point(w.x[i] + 15.0f, w.y[i])},
                                {"c2", point(i + 1 < kNodes ? w.x[i + 1] - 15.0f : w.x[i], i + 1 < kNodes ? w.y[i + 1] : w.y[i])},
                                {"an", 0.0f}});
    }
    return nodes;
}

BezierPath waveCurves()
{
    const Wave& w = wave();
    BezierPath p;
    p.moveToPoint(QPointF(w.x[0], w.y[0]));
    for (int i = 0; i + 1 < kNodes; ++i)
        p.curveToPoint(QPointF(w.x[i + 1], w.y[i + 1]), QPointF(w.x[i] + 15.0f, w.y[i]),
                       QPointF(w.x[i + 1] - 15.0f, w.y[i + 1]));
    return p;
}

std::unique_ptr<GVSprite> makePathSprite()
{
    RegisterObjectCastClasses();
    RegisterPathCastClasses();
    Dict cast{{"className", "GVGLPath"}, {"mPathProfileKind", 1}, {"mPathsArray", Array{waveNodes()}}};
    Dict sprite{{"start", 0}, {"duration", kFrames}, {"castDict", cast}};
    return GVSprite::Create(nullptr, sprite);
}

void rebuild(benchmark::State& state, int tolerance)
{
    std::unique_ptr<GVSprite> sprite = makePathSprite();
    auto* path = sprite ? dynamic_cast<GVGLPath*>(sprite->mCastOfSprite()) : nullptr;
    if (!path) {
        state.SkipWithError("no path object");
        return;
    }
    path->SetGranularity(tolerance);
    path->UpdateTimeCodeLength(); // warm-up
    for (auto _ : state) {
        path->UpdateTimeCodeLength();
        benchmark::DoNotOptimize(path->mPolylineLength());
    }
    state.counters["samples"] = path->mTotPointsPathTimeCode() + (tolerance <= 1 ? path->mTotPointsLink() : 0);
    state.counters["pieces"] = path->PolylinePieceCount();
}

// The BezierPath tolerance that flattens the wave into at least as many
// pieces as the path object does at its tolerance (found before timing).
double toleranceForSamePieces(int tolerance)
{
    std::unique_ptr<GVSprite> sprite = makePathSprite();
    auto* path = dynamic_cast<GVGLPath*>(sprite->mCastOfSprite());
    path->SetGranularity(tolerance);
    path->UpdateTimeCodeLength();
    const int wanted = path->PolylinePieceCount();
    const BezierPath curves = waveCurves();
    double lo = 1e-9, hi = tolerance;
    for (int i = 0; i < 60; ++i) {
        const double mid = std::sqrt(lo * hi);
        if (curves.bezierPathByFlatteningPath(mid).elementCount() - 1 >= wanted)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

void floor(benchmark::State& state, double tolerance)
{
    const BezierPath curves = waveCurves();
    benchmark::DoNotOptimize(curves.bezierPathByFlatteningPath(tolerance)); // warm-up
    int pieces = 0;
    for (auto _ : state) {
        const BezierPath flat = curves.bezierPathByFlatteningPath(tolerance);
        pieces = flat.elementCount();
        benchmark::DoNotOptimize(pieces);
    }
    state.counters["pieces"] = pieces;
}

void BM_RebuildPathTolerance1(benchmark::State& state)
{
    rebuild(state, 1);
}
void BM_FloorFlattenTolerance1(benchmark::State& state)
{
    floor(state, 1.0);
}
void BM_FloorSamePiecesTolerance1(benchmark::State& state)
{
    static const double tolerance = toleranceForSamePieces(1);
    floor(state, tolerance);
}
void BM_RebuildPathTolerance10(benchmark::State& state)
{
    rebuild(state, 10);
}
void BM_FloorFlattenTolerance10(benchmark::State& state)
{
    floor(state, 10.0);
}

} // namespace

BENCHMARK(BM_RebuildPathTolerance1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorFlattenTolerance1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorSamePiecesTolerance1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildPathTolerance10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorFlattenTolerance10)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchoptions::Options options("bench_paths", "Rebuilding a path of 1,000 nodes at the fine and the coarse tolerance, against flattening\nthe same curves alone.");
    benchfigures::withGoogleBenchmark(options).parse(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
