// A stage view showing 1,000 cubes: a pick at the middle of the view (the
// whole scene drawn once more in the selection mode and the hits ranked)
// next to drawing the same frame, and one step of an object drag (a mouse
// move through the drag gesture, then the frame) on the same stage. A
// step is meant to fit within one 60 Hz frame (16.7 ms).
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Stage/GVObjectDragGesture.h"
#include "Platform/UI/AppSetup.h"
#include "bench/BenchRequireGL.h"
#include "bench/BenchStageDocument.h"
#include "bench/BenchReporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QTemporaryDir>
#include <QTest>

#include <GL/gl.h>

#include <memory>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

// Builds one stage of 1,000 plain cubes and times three things on it with Google Benchmark:
// drawing a frame, picking at the centre, and one drag step. main opens the stage, publishes it
// through gStage, runs the benchmarks, then clears the pointer and closes the stage. The cubes are
// a cast class defined here and registered by name, so the document's items can refer to it by
// that string. Each benchmark skips itself with an error unless gStage is set and its load
// succeeded.
constexpr int kCubes = 1000;
const QString kBenchCube = QStringLiteral("BenchPickCube");

class BenchPickCube : public GVGLObject {
public:
    // Must match the "kind" value, 4, that cubeItem writes for each tree item.
    static int GetCastKind() { return 4; }
    static void GetCastParameterFlags(GVParameterFlags& flags) { flags.fill(1); }
    bool initWithSprite(GVSprite* sprite, Dict& castDict) override
    {
        // Set before the base call, so the base is handed a dictionary that already turns lights
        // off. The dictionary is the caller's own and stays changed.
        castDict[QStringLiteral("mReceiveLights")] = false;
        return GVGLObject::initWithSprite(sprite, castDict);
    }
    void DrawFaces() override
    {
        static const float v[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                      {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
        // Each face lists its corners counter-clockwise as seen from outside the cube, which GL by
        // default takes as the front. Keep that order when editing, or back-face culling would
        // drop the wrong sides.
        static const int f[6][4] = {{4, 5, 6, 7}, {1, 0, 3, 2}, {0, 4, 7, 3}, {5, 1, 2, 6}, {7, 6, 2, 3}, {0, 1, 5, 4}};
        glColor4f(0.8f, 0.5f, 0.2f, 1.0f);
        glBegin(GL_QUADS);
        for (const auto& face : f)
            for (int i : face)
                glVertex3fv(v[i]);
        glEnd();
    }
};

Dict cubeItem(int i)
{
    // A 10 x 10 x 10 grid with a step of 40, built with integer division: x and y run from -200 to
    // 160, z from 0 back to -360. Item 555 gets x = 5 * 40 - 200 = 0, y = 0 and z = -5 * 40 =
    // -200.
    const double x = (i % 10) * 40.0 - 200.0, y = ((i / 10) % 10) * 40.0 - 200.0, z = -(i / 100) * 40.0;
    Dict time{{QStringLiteral("kTimeGenPosX"), Value(x)},   {QStringLiteral("kTimeGenPosY"), Value(y)},
              {QStringLiteral("kTimeGenPosZ"), Value(z)},   {QStringLiteral("kTimeGenSizX"), Value(20.0)},
              {QStringLiteral("kTimeGenSizY"), Value(20.0)}, {QStringLiteral("kTimeGenSizZ"), Value(20.0)},
              {QStringLiteral("kTimeGenAncX"), Value(50.0)}, {QStringLiteral("kTimeGenAncY"), Value(50.0)},
              {QStringLiteral("kTimeGenAncZ"), Value(50.0)}, {QStringLiteral("kTimeGenFade"), Value(100.0)},
              {QStringLiteral("kTimeGenVolu"), Value(255.0)}};
    Dict sprite{{QStringLiteral("start"), Value(0.0)},
                {QStringLiteral("duration"), Value(100000.0)},
                {QStringLiteral("gTimeDict"), time},
                {QStringLiteral("castDict"), Dict{{QStringLiteral("className"), Value(kBenchCube)}}}};
    return Dict{{QStringLiteral("kind"), Value(4)},
                {QStringLiteral("name"), Value(QStringLiteral("Cube %1").arg(i))},
                {QStringLiteral("onOff"), Value(true)},
                {QStringLiteral("spriteDict"), sprite}};
}

// The document of 1,000 cubes in a shown stage view.
struct StageDocument : benchstage::StageDocument {
    bool ready = false;

    bool open()
    {
        // Registered before load, because the items name their class only by this string.
        GVCastRegistry::registerCastClass<BenchPickCube>(kBenchCube);
        if (!show(640, 480, false))
            return false;
        Array items;
        for (int i = 0; i < kCubes; ++i)
            items.push_back(cubeItem(i));
        ready = load(items);
        return ready;
    }
    void close()
    {
        // The base closes the document while the cube class is still registered. The call is
        // qualified because this method hides the base's; unqualified, it would call itself
        // forever.
        benchstage::StageDocument::close();
        GVCastRegistry::unregisterCastClass(kBenchCube);
    }
    QPointF middle() const { return QPointF(view->width() / 2.0, view->height() / 2.0); }
};

// Points at main's local stage and owns nothing; it is set only after open has succeeded.
StageDocument* gStage = nullptr;

void frameOnce()
{
    gStage->frame();
}

void BM_DrawFrameOf1000Cubes(benchmark::State& state)
{
    if (!gStage || !gStage->ready) {
        state.SkipWithError("no OpenGL stage");
        return;
    }
    frameOnce(); // warm-up
    for (auto _ : state)
        frameOnce();
    // What the frame shows, so an empty stage cannot pass for a fast one.
    state.counters["lit pixels"] = benchstage::litPixels(gStage->view->resolvedFrame());
}
BENCHMARK(BM_DrawFrameOf1000Cubes)->Unit(benchmark::kMillisecond);

void BM_PickAmong1000Cubes(benchmark::State& state)
{
    if (!gStage || !gStage->ready) {
        state.SkipWithError("no OpenGL stage");
        return;
    }
    std::vector<GVPickHit> hits;
    (void)gStage->view->PickSpriteAtPoint(gStage->middle(), false, hits); // warm-up
    GVSprite* picked = nullptr;
    for (auto _ : state) {
        picked = gStage->view->PickSpriteAtPoint(gStage->middle(), false, hits);
        // Waits for the GL to complete the commands issued so far, so their cost falls inside the
        // timed iteration.
        glFinish();
    }
    state.counters["hits"] = static_cast<double>(hits.size());
    if (!picked)
        state.SkipWithError("the pick found nothing");
}
BENCHMARK(BM_PickAmong1000Cubes)->Unit(benchmark::kMillisecond);

void BM_DragStepOfOneCubeAmong1000(benchmark::State& state)
{
    if (!gStage || !gStage->ready) {
        state.SkipWithError("no OpenGL stage");
        return;
    }
    GVGLView* view = gStage->view;
    // Item 555 stands at x = 0, y = 0 in the grid. The index relies on the root keeping its
    // children in the order open added them.
    GVSprite* cube = gStage->timeline.mRootNode()->childAtIndex(555)->mSpriteOfItem();
    gStage->timeline.SelectSprite(cube, false);
    const QPointF start = gStage->middle();
    // The view takes ownership of the gesture, which begins at the same point the steps below are
    // offset from.
    view->setGesture(std::make_unique<GVObjectDragGesture>(view, start));
    int step = 0;
    auto dragStep = [&] {
        // Back and forth, so the cube stays in view.
        const QPointF at = start + QPointF((step++ % 2) ? 0.0 : 3.0, 0.0);
        // A Qt move event reports no button of its own; the held left button goes in the button
        // state.
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        // sendEvent delivers the event before it returns, so the frame that follows is drawn after
        // the move was handled.
        QApplication::sendEvent(view, &move);
        frameOnce();
    };
    dragStep(); // warm-up
    for (auto _ : state)
        dragStep();
    view->endGesture();
    state.counters["60Hz budget ms"] = 1000.0 / 60.0;
}
// Registered last: in the library's default order, the draw and pick figures are taken before any
// cube is dragged.
BENCHMARK(BM_DragStepOfOneCubeAmong1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchoptions::Options options("bench_stage_pick", "A pick and a drag step on a stage of 1,000 cubes, against drawing its frame. Needs an X display.");
    benchfigures::withGoogleBenchmark(options).parse(argc, argv);
    // Runs before the QApplication is constructed, since some Qt attributes take effect only if
    // set by then.
    platform::prepareApplicationAttributes();
    QApplication app(argc, argv);
    platform::finishApplicationSetup();
    // Picking draws through a stage view: without GL, Qt crashes in it.
    if (!benchfigures::requireStageGL("bench_stage_pick"))
        return 2;
    // Declared before the stage, so the directory is removed only after the stage has been
    // destroyed.
    QTemporaryDir home;
    benchstage::useBenchEnvironment(home);
    StageDocument stage;
    if (!stage.open()) {
        std::fprintf(stderr, "bench_stage_pick: the stage of 1,000 cubes could not be shown\n");
        return 1;
    }
    gStage = &stage;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Cleared first, so the global never refers to a closed stage.
    gStage = nullptr;
    stage.close();
    return 0;
}
