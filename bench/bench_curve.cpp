// Keyframe curve editing against a full bake: one channel with 10,000 keys
// on a 100,000-frame sprite. Inserting or removing one key should cost no
// more than about two full bakes; since a bake re-flattens only the segments
// that changed, an edit costs well under one.
#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "bench/BenchReporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kFrames = 100000;
constexpr int kKeys = 10000;
constexpr int kSpacing = kFrames / kKeys; // keys every 10 frames

struct Channel {
    ANSpriteAnimation table{nullptr};
    ANBezierPath* curve = nullptr;

    Channel()
    {
        table.SetSpriteTiming(0.0f, float(kFrames));
        table.AddDynamicParameter(0);
        curve = table.mDynamicParameters(0);
        // Built directly: inserting 10,000 keys one by one would bake each time.
        platform::BezierPath p = ANBezierPath::DefaultBezierPath();
        for (int i = 0; i < kKeys; ++i) {
            const QPointF k(i * kSpacing, 100.0 * std::sin(i * 0.7));
            if (i == 0) {
                p.moveToPoint(k);
            } else {
                const QPointF prev((i - 1) * kSpacing, 100.0 * std::sin((i - 1) * 0.7));
                const double h = ANBezierPath::DefaultHandleLength(k.x() - prev.x());
                p.curveToPoint(k, prev + QPointF(h, 0), k - QPointF(h, 0));
            }
        }
        curve->setMBP(std::move(p));
        curve->SetDuration();
    }
};

void BM_FullBake(benchmark::State& state)
{
    Channel c;
    float dy = 1.0f;
    for (auto _ : state) {
        // Moving every point changes every segment: the bake flattens the
        // whole curve again, as it does after loading or any whole-curve
        // transform.
        c.curve->TranslateBezierX(0.0f, dy);
        dy = -dy;
        benchmark::DoNotOptimize(c.curve->mAnimationCode());
    }
}
BENCHMARK(BM_FullBake)->Unit(benchmark::kMillisecond);

void BM_InsertKey(benchmark::State& state)
{
    Channel c;
    int i = 0;
    for (auto _ : state) {
        // A new key between two existing ones, then its removal outside the
        // timing, so every round inserts into the same 10,000 keys.
        const int frame = (i++ % (kKeys - 1)) * kSpacing + kSpacing / 2;
        c.curve->InsertKeyFrameAtPoint(QPointF(frame, 5.0), false);
        state.PauseTiming();
        c.curve->RemoveKeyFrameAtGlobalTime(frame);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertKey)->Unit(benchmark::kMillisecond);

void BM_RemoveKey(benchmark::State& state)
{
    Channel c;
    int i = 0;
    for (auto _ : state) {
        const int frame = (1 + i++ % (kKeys - 2)) * kSpacing;
        const QPointF key = c.curve->GetPointFromKeyFrameIndex(c.curve->KeyFrameIndexAtGlobalTime(frame));
        c.curve->RemoveKeyFrameAtGlobalTime(frame);
        state.PauseTiming();
        c.curve->InsertKeyFrameAtPoint(key, false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RemoveKey)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchoptions::Options options("bench_curve", "Keyframe curve edits on a 10,000-key channel against a full bake.");
    benchfigures::withGoogleBenchmark(options).parse(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
