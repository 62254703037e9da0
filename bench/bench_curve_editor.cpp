// The curve editor's canvas on a 10,000-key channel of a 100,000-frame
// sprite, 1600 x 900 points:
// - one page painted at zoom 1 and with every key in view, each against bare
//   QPainter drawing the same flattened polyline from a prepared array (goal
//   1.5x);
// - a one-page pan and one key-drag step (write, re-bake, repaint), each
//   against a frame at 60 Hz (16.7 ms).
// Each runs five times; the figures printed at the end are the medians of
// those runs, with the machine's load beside them.
#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Inspector/GVBezierView.h"
#include "Classes/Inspector/GVBeziers.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Timeline/GVSprites.h"
#include "bench/BenchReporter.h"
#include "tests/Document/TestDocumentHost.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <clocale>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>
#include <memory>

using platform::Array;
using platform::Dict;

namespace {

const QString kCurveEditorBenchCast = QStringLiteral("CurveEditorBenchCast");
constexpr int kCurveEditorFrames = 100000;
constexpr int kCurveEditorKeys = 10000;
constexpr int kCurveEditorWidth = 1600;
constexpr int kCurveEditorHeight = 900;

struct CurveEditorBench {
    modeltest::TestDocumentHost host;
    std::unique_ptr<GVSprites> sprites;
    std::unique_ptr<GVBeziers> beziers;
    GVSprite* sprite = nullptr;
    ANBezierPath* curve = nullptr;
    GVBezierView* view = nullptr;
    QImage target{kCurveEditorWidth, kCurveEditorHeight, QImage::Format_ARGB32_Premultiplied};

    CurveEditorBench()
    {
        sprites = std::make_unique<GVSprites>(&host);
        beziers = std::make_unique<GVBeziers>(&host);
        host.setOSpritesObj(sprites.get());
        host.setMBeziersObj(beziers.get());
        Dict spriteDict{{"start", 0.0},
                        {"duration", double(kCurveEditorFrames)},
                        {"castDict", Dict{{"className", kCurveEditorBenchCast}}}};
        sprites->LoadSpritesDict(Dict{{"subItems", Array{Dict{{"kind", 4}, {"name", "S"}, {"spriteDict", spriteDict}}}}});
        sprite = sprites->mRootNode()->childAtIndex(0)->mSpriteOfItem();
        ANSpriteAnimation* anim = sprite->mParams();
        anim->AddDynamicParameter(0);
        curve = anim->mDynamicParameters(0);
        platform::BezierPath p = ANBezierPath::DefaultBezierPath();
        const int spacing = kCurveEditorFrames / kCurveEditorKeys;
        for (int i = 0; i < kCurveEditorKeys; ++i) {
            const QPointF k(i * spacing, 300.0 * std::sin(i * 0.7));
            if (i == 0) {
                p.moveToPoint(k);
            } else {
                const QPointF prev((i - 1) * spacing, 300.0 * std::sin((i - 1) * 0.7));
                const double h = ANBezierPath::DefaultHandleLength(k.x() - prev.x());
                p.curveToPoint(k, prev + QPointF(h, 0), k - QPointF(h, 0));
            }
        }
        curve->setMBP(std::move(p));
        curve->SetDuration();
        sprites->SelectSprite(sprite, false);
        beziers->OpenBezierWindow(nullptr);
        view = beziers->oBeziersView();
        view->setFixedSize(kCurveEditorWidth + view->verticalScrollBar()->sizeHint().width(),
                           kCurveEditorHeight + view->horizontalScrollBar()->sizeHint().height());
        beziers->beziersWindow()->resize(kCurveEditorWidth + 400, kCurveEditorHeight + 200);
        QApplication::processEvents();
        std::printf("canvas %d x %d points\n", view->viewport()->width(), view->viewport()->height());
    }
    ~CurveEditorBench()
    {
        beziers->CloseBeziersWindow();
        host.setMBeziersObj(nullptr);
        host.setOSpritesObj(nullptr);
        beziers.reset();
        sprites.reset();
    }
    void zoomToPage(double zoom, double left)
    {
        view->setZoom(zoom);
        view->scrollToCanvasOrigin(QPointF(left, -view->visibleCanvasRect().height() / 2.0));
    }
    void paint()
    {
        view->viewport()->render(&target);
    }
    // The visible part of the flattened polyline in viewport points.
    QPolygonF preparedPolyline() const
    {
        const QRectF band = view->visibleCanvasRect();
        QPolygonF out;
        for (const QPointF& q : curve->FlattenedPoints())
            if (q.x() >= band.left() - 10 && q.x() <= band.right() + 10)
                out << view->canvasToViewport(q);
        return out;
    }
};

void paintPage(benchmark::State& state, CurveEditorBench& b, double zoom)
{
    b.zoomToPage(zoom, zoom >= 1.0 ? kCurveEditorFrames / 2.0 : 0.0);
    for (auto _ : state)
        b.paint();
}

void barePolyline(benchmark::State& state, CurveEditorBench& b, double zoom)
{
    b.zoomToPage(zoom, zoom >= 1.0 ? kCurveEditorFrames / 2.0 : 0.0);
    const QPolygonF line = b.preparedPolyline();
    QImage& target = b.target;
    for (auto _ : state) {
        QPainter p(&target);
        p.fillRect(target.rect(), QColor(51, 51, 51));
        p.setPen(QPen(Qt::red, 1.0));
        p.drawPolyline(line);
    }
}

const double kCurveEditorAllKeysZoom = double(kCurveEditorWidth) / kCurveEditorFrames;

void BM_PagePaintZoom1(benchmark::State& state, CurveEditorBench& b) { paintPage(state, b, 1.0); }
void BM_BarePolylineZoom1(benchmark::State& state, CurveEditorBench& b) { barePolyline(state, b, 1.0); }
void BM_PagePaintAllKeys(benchmark::State& state, CurveEditorBench& b) { paintPage(state, b, kCurveEditorAllKeysZoom); }
void BM_BarePolylineAllKeys(benchmark::State& state, CurveEditorBench& b) { barePolyline(state, b, kCurveEditorAllKeysZoom); }

void BM_PanOnePage(benchmark::State& state, CurveEditorBench& b)
{
    b.zoomToPage(1.0, 0.0);
    double left = 0.0;
    for (auto _ : state) {
        left = left + kCurveEditorWidth > kCurveEditorFrames - kCurveEditorWidth ? 0.0 : left + kCurveEditorWidth;
        b.view->scrollToCanvasOrigin(
            QPointF(left, -b.view->visibleCanvasRect().height() / 2.0));
        b.paint();
    }
}

void BM_KeyDragStep(benchmark::State& state, CurveEditorBench& b)
{
    b.zoomToPage(1.0, kCurveEditorFrames / 2.0);
    const int key = kCurveEditorKeys / 2 + 40;
    const QPointF k0 = b.curve->GetSpotPoint(key);
    double dy = 1.0;
    for (auto _ : state) {
        b.curve->DragKeyTo(key, k0 + QPointF(0, dy), 0.0, 0.0);
        dy = -dy;
        // The table is read as the stage would on the next frame.
        benchmark::DoNotOptimize(b.curve->mAnimationCode());
        b.paint();
    }
}


// Keeps every repetition's wall time per iteration and answers the median.
class CurveEditorMedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred && run.iterations > 0 && run.run_type == Run::RT_Iteration) {
                const std::string name = run.benchmark_name();
                times[name.substr(0, name.find('/'))].push_back(run.GetAdjustedRealTime());
            }
        ConsoleReporter::ReportRuns(runs);
    }
    double median(const std::string& name) const
    {
        const auto it = times.find(name);
        if (it == times.end() || it->second.empty())
            return 0.0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
    }
    std::map<std::string, std::vector<double>> times;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    GVCastRegistry::registerCastClass(kCurveEditorBenchCast, {4, nullptr, [] { return std::make_unique<GVGLObject>(); }});
    auto bench = std::make_unique<CurveEditorBench>();
    // Registered here, each holding the one bench object.
    benchmark::RegisterBenchmark("BM_PagePaintZoom1", [&b = *bench](benchmark::State& s) { BM_PagePaintZoom1(s, b); })
        ->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(false);
    benchmark::RegisterBenchmark("BM_BarePolylineZoom1", [&b = *bench](benchmark::State& s) { BM_BarePolylineZoom1(s, b); })
        ->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(false);
    benchmark::RegisterBenchmark("BM_PagePaintAllKeys", [&b = *bench](benchmark::State& s) { BM_PagePaintAllKeys(s, b); })
        ->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(false);
    benchmark::RegisterBenchmark("BM_BarePolylineAllKeys", [&b = *bench](benchmark::State& s) { BM_BarePolylineAllKeys(s, b); })
        ->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(false);
    benchmark::RegisterBenchmark("BM_PanOnePage", [&b = *bench](benchmark::State& s) { BM_PanOnePage(s, b); })
        ->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(false);
    benchmark::RegisterBenchmark("BM_KeyDragStep", [&b = *bench](benchmark::State& s) { BM_KeyDragStep(s, b); })
        ->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(false);
    benchmark::Initialize(&argc, argv);
    CurveEditorMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    bench.reset();
    const auto figure = [&](const char* name) { return reporter.median(name); };
    std::printf("medians of 5 repetitions, wall time (%s):\n", benchfigures::machineLoadText().c_str());
    const auto ratio = [&](const char* what, const char* real, const char* floor) {
        if (figure(floor) > 0)
            std::printf("  %s: canvas %.2f ms, bare polyline %.2f ms, ratio %.2fx (goal 1.5x)\n", what, figure(real),
                        figure(floor), figure(real) / figure(floor));
    };
    ratio("page at zoom 1", "BM_PagePaintZoom1", "BM_BarePolylineZoom1");
    ratio("all keys in view", "BM_PagePaintAllKeys", "BM_BarePolylineAllKeys");
    std::printf("  one-page pan %.2f ms, key-drag step %.2f ms (goal 16.7 ms each)\n", figure("BM_PanOnePage"),
                figure("BM_KeyDragStep"));
    return 0;
}
