// The curve editor's canvas on a 10,000-key channel of a 100,000-frame
// sprite, 1600 x 900 points:
// - one page painted at zoom 1 and with every key in view, each against bare
//   QPainter drawing the same page from prepared arrays: the background
//   and grid copied whole (the canvas keeps them as a picture), the held
//   values, the flattened polyline thinned as the canvas thins it, the key
//   squares; the two pages' pixels are compared (goal 1.5x);
// - a one-page pan and one key-drag step (write, re-bake, repaint), each
//   against a frame at 60 Hz (16.7 ms).
// Each runs five times, interleaved at random; the figures printed at the
// end are the medians of those runs, process CPU time with wall time
// beside it, and the machine's load.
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

#include <climits>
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

// main builds one CurveEditorBench, a document host with one sprite, its 10,000-key curve and an
// open editor window, and passes it by reference to all six benchmarks. Zoom, scroll and the
// dragged key therefore carry over from one run to the next, and each benchmark sets its page
// before timing. paintPage times the real view, while barePage turns that view's state into a
// BarePage, times only drawBarePage and then counts the pixels in which the two pictures differ.
// The reporter gathers the runs, and main looks its figures up by the names the benchmarks were
// registered under.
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
        // The kind 4 and the class name match the cast class main registers, which has to happen
        // before this constructor runs.
        sprites->LoadSpritesDict(Dict{{"subItems", Array{Dict{{"kind", 4}, {"name", "S"}, {"spriteDict", spriteDict}}}}});
        sprite = sprites->mRootNode()->childAtIndex(0)->mSpriteOfItem();
        ANSpriteAnimation* anim = sprite->mParams();
        anim->AddDynamicParameter(0);
        curve = anim->mDynamicParameters(0);
        platform::BezierPath p = ANBezierPath::DefaultBezierPath();
        const int spacing = kCurveEditorFrames / kCurveEditorKeys;
        // Key i lies at x = 10 i, so key 1 is at (10, 193.3) and the last at x = 99,990. Each
        // segment leaves and enters its keys with level handles of length h. The path is built
        // whole and handed over once.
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
        // The scroll bars' size is added so that the viewport itself comes to about 1600 x 900.
        // The window is made larger still, and processEvents lets the layout settle before the
        // size is read for the printout.
        view->setFixedSize(kCurveEditorWidth + view->verticalScrollBar()->sizeHint().width(),
                           kCurveEditorHeight + view->horizontalScrollBar()->sizeHint().height());
        beziers->beziersWindow()->resize(kCurveEditorWidth + 400, kCurveEditorHeight + 200);
        QApplication::processEvents();
        std::printf("canvas %d x %d points\n", view->viewport()->width(), view->viewport()->height());
    }
    // The host's pointers are cleared before the objects behind them are destroyed, so it is not
    // left holding dangling ones.
    ~CurveEditorBench()
    {
        beziers->CloseBeziersWindow();
        host.setMBeziersObj(nullptr);
        host.setOSpritesObj(nullptr);
        beziers.reset();
        sprites.reset();
    }
    // Puts y = 0 in the middle of the page. The zoom has to be set first, because the visible
    // height is measured in canvas units: 900 points are 900 units at zoom 1 but 56,250 at zoom
    // 0.016, which puts the origin at -28,125.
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

// At zoom 1 the page starts at x = 50,000 and shows 1,600 units, about 160 keys; a smaller zoom
// starts at 0. Positioning stays outside the timed loop.
void paintPage(benchmark::State& state, CurveEditorBench& b, double zoom)
{
    b.zoomToPage(zoom, zoom >= 1.0 ? kCurveEditorFrames / 2.0 : 0.0);
    for (auto _ : state)
        b.paint();
}

// The page as the canvas draws it, prepared: the background with its grid
// (the canvas keeps it as a picture between pages), the held values as
// dashed lines, the visible segments' flattened points in viewport points
// with those within half a point of the last kept dropped (as the canvas
// thins them), and the key squares.
struct BarePage {
    QImage background;
    std::vector<QLineF> holds;
    QPolygonF line;
    std::vector<QRect> keys;
    QColor colour;
    QColor keyFill;
};

// Reads the view's present zoom and scroll, so zoomToPage comes first and the page is stale once
// either changes. It has to follow the canvas's own drawing rules, as barePage compares the two
// pixel by pixel.
BarePage prepareBarePage(const CurveEditorBench& b)
{
    const GVBezierView* v = b.view;
    const ANBezierPath* curve = b.curve;
    BarePage page;
    const QRectF band = v->visibleCanvasRect();
    const double zoom = v->CurveZoom();
    // The grid, with the canvas's rules: lines of one pixel, the small ones
    // skipped where a large one lies, none closer than 3 pixels.
    page.background = QImage(v->viewport()->size(), QImage::Format_RGB32);
    {
        QPainter g(&page.background);
        g.fillRect(page.background.rect(), v->BackgroundColor());
        // The grid is clipped to the canvas as well as to the page. Canvas y grows upwards, so
        // band.top(), the smallest y, is the bottom edge on screen.
        const double left = std::max(0.0, band.left()), right = std::min(v->canvasWidth(), band.right());
        const double bottom = std::max(-v->mViewHeight() / 2.0, band.top());
        const double top = std::min(v->mViewHeight() / 2.0, band.bottom());
        const auto lines = [&](double spacing, const QColor& colour, bool skipLarge) {
            // At zoom 0.016 a grid needs a spacing of at least 187.5 units to be drawn.
            if (spacing * zoom < 3.0)
                return;
            const int rowTop = int(std::floor(v->canvasToViewport(QPointF(0, top)).y()));
            const int rowBottom = int(std::ceil(v->canvasToViewport(QPointF(0, bottom)).y()));
            const int colLeft = int(std::floor(v->canvasToViewport(QPointF(left, 0)).x()));
            const int colRight = int(std::ceil(v->canvasToViewport(QPointF(right, 0)).x()));
            // Starts at the multiple of spacing at or below left and drops it when it falls
            // outside: with left 50 and spacing 20 it begins at 40 and first draws at 60.
            for (double x = std::floor(left / spacing) * spacing; x <= right; x += spacing)
                if (x >= left && !(skipLarge && std::fmod(x, GVBezierView::kGridSpaceLarge) == 0.0))
                    g.fillRect(QRect(int(std::floor(v->canvasToViewport(QPointF(x, 0)).x() + 0.5)), rowTop, 1,
                                     rowBottom - rowTop),
                               colour);
            // Rows land one pixel higher than the columns' rounding would put them: y = 100 gives
            // floor(99.5) = 99, whereas a column at x = 100 stays at 100.
            for (double y = std::floor(bottom / spacing) * spacing; y <= top; y += spacing)
                if (y >= bottom && !(skipLarge && std::fmod(y, GVBezierView::kGridSpaceLarge) == 0.0))
                    g.fillRect(QRect(colLeft, int(std::floor(v->canvasToViewport(QPointF(0, y)).y() - 0.5)),
                                     colRight - colLeft, 1),
                               colour);
        };
        lines(GVBezierView::kGridSpaceSmall, v->SmallGridColor(), true);
        lines(GVBezierView::kGridSpaceLarge, v->BigGridColor(), false);
        if (0.0 >= bottom && 0.0 <= top) {
            g.setPen(QPen(Qt::white, 2.0));
            const double vy = v->canvasToViewport(QPointF(0, 0)).y() - 2.0;
            g.drawLine(QPointF(v->canvasToViewport(QPointF(left, 0)).x(), vy),
                       QPointF(v->canvasToViewport(QPointF(right, 0)).x(), vy));
        }
    }
    const std::vector<QColor>& colours = b.beziers->gBezierColors();
    page.colour = colours.empty() ? QColor(Qt::gray) : colours[0];
    const platform::BezierPath& bp = curve->mBP();
    // Two viewport points of margin, in canvas units: 2 at zoom 1, 125 at zoom 0.016.
    const QRectF cull = band.adjusted(-2.0 / zoom, -2.0 / zoom, 2.0 / zoom, 2.0 / zoom);
    const QPointF p0 = curve->GetSpotPoint(0), pn = curve->GetSpotPoint(bp.elementCount() - 1);
    const auto hold = [&](double from, double to, double y) {
        from = std::max(from, band.left());
        to = std::min(to, band.right());
        if (from < to && y >= cull.top() && y <= cull.bottom())
            page.holds.emplace_back(v->canvasToViewport(QPointF(from, y)), v->canvasToViewport(QPointF(to, y)));
    };
    // The first key's value holds back to 0 and the last key's on to the canvas's end. With the
    // first key at x = 0, this side adds nothing here.
    if (p0.x() > 0.0)
        hold(0.0, p0.x(), p0.y());
    if (v->canvasWidth() > pn.x())
        hold(pn.x(), v->canvasWidth(), pn.y());
    // The segments whose control points' box meets the band.
    const std::vector<QPointF>& pts = curve->FlattenedPoints();
    const std::vector<size_t>& ends = curve->FlattenedSegmentEnds();
    for (int j = 1; j < bp.elementCount(); ++j) {
        const auto& e = bp.element(j);
        const QPointF a = curve->GetSpotPoint(j - 1);
        QRectF box(a, QSizeF(0, 0));
        for (int k = 0; k < (e.type == platform::BezierPath::CurveTo ? 3 : 1); ++k)
            box = box.united(QRectF(e.points[size_t(k)], QSizeF(0, 0)));
        if (box.right() < cull.left() || box.left() > cull.right() || box.bottom() < cull.top()
            || box.top() > cull.bottom())
            continue;
        // ends[j] is one past the last point of segment j. The first segment kept also takes the
        // point before its own, the end of segment j - 1, so the line starts at that segment's
        // first key; this relies on ends[0] being at least 1.
        for (size_t i = page.line.isEmpty() ? ends[size_t(j) - 1] - 1 : ends[size_t(j) - 1]; i < ends[size_t(j)]; ++i) {
            const QPointF q = v->canvasToViewport(pts[i]);
            // Compared with the last point kept, not the last one seen, so many small steps still
            // add up to a new point. Both distances must be under half a point: a steep stretch at
            // zoom 0.016 keeps its height although its keys are 0.16 points apart.
            if (!page.line.isEmpty() && std::fabs(q.x() - page.line.constLast().x()) < 0.5
                && std::fabs(q.y() - page.line.constLast().y()) < 0.5)
                continue;
            page.line << q;
        }
    }
    // The keys in view, one per pixel.
    const auto& selected = b.beziers->mSelectedBezierPaths();
    page.keyFill = std::find(selected.begin(), selected.end(), 0) != selected.end() ? QColor(Qt::red) : QColor(Qt::blue);
    const double side = GVBezierView::kSpotSide;
    // Widened by one key square, so a key whose centre is just off the page still shows its
    // visible part.
    const QRectF spotBand = band.adjusted(-side / zoom, -side / zoom, side / zoom, side / zoom);
    QPoint last(INT_MIN, INT_MIN);
    for (int i = 0; i < bp.elementCount(); ++i) {
        const QPointF c = curve->GetSpotPoint(i);
        if (!spotBand.contains(c))
            continue;
        const QPointF k = v->canvasToViewport(c);
        // A key is skipped when it rounds to the same pixel as the last one kept; keys further
        // back are not compared.
        if (k.toPoint() == last)
            continue;
        last = k.toPoint();
        page.keys.emplace_back(int(std::lround(k.x() - side / 2)), int(std::lround(k.y() - side / 2)), int(side) + 1,
                               int(side) + 1);
    }
    return page;
}

void drawBarePage(QImage& target, const BarePage& page)
{
    QPainter p(&target);
    p.drawImage(QPointF(0, 0), page.background);
    QPen dashed(page.colour, 1.0, Qt::DashLine);
    // Dash lengths count in pen widths, so this is one pixel on and one off.
    dashed.setDashPattern({1.0, 1.0});
    p.setPen(dashed);
    for (const QLineF& l : page.holds)
        p.drawLine(l);
    p.setPen(QPen(page.colour, 1.0));
    if (page.line.size() >= 2)
        p.drawPolyline(page.line);
    for (const QRect& r : page.keys) {
        p.fillRect(r, Qt::black);
        p.fillRect(r.adjusted(1, 1, -1, -1), page.keyFill);
    }
}

// Preparation and comparison lie outside the timed loop. Both images have the viewport's size and
// the same format, so pixel (x, y) means the same place in each; a pixel counts once however much
// it differs, and the total is reported without failing the run.
void barePage(benchmark::State& state, CurveEditorBench& b, double zoom)
{
    b.zoomToPage(zoom, zoom >= 1.0 ? kCurveEditorFrames / 2.0 : 0.0);
    const BarePage page = prepareBarePage(b);
    QImage target(b.view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        drawBarePage(target, page);
    // The same page: the canvas's pixels against the floor's.
    QImage canvas(b.view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    b.view->viewport()->render(&canvas);
    int differing = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            differing += canvas.pixel(x, y) != target.pixel(x, y);
    state.counters["differing_pixels"] = differing;
    state.counters["points"] = double(page.line.size());
    state.counters["keys"] = double(page.keys.size());
}

const double kCurveEditorAllKeysZoom = double(kCurveEditorWidth) / kCurveEditorFrames;

void BM_PagePaintZoom1(benchmark::State& state, CurveEditorBench& b) { paintPage(state, b, 1.0); }
void BM_BarePageZoom1(benchmark::State& state, CurveEditorBench& b) { barePage(state, b, 1.0); }
void BM_PagePaintAllKeys(benchmark::State& state, CurveEditorBench& b) { paintPage(state, b, kCurveEditorAllKeysZoom); }
void BM_BarePageAllKeys(benchmark::State& state, CurveEditorBench& b) { barePage(state, b, kCurveEditorAllKeysZoom); }

void BM_PanOnePage(benchmark::State& state, CurveEditorBench& b)
{
    b.zoomToPage(1.0, 0.0);
    double left = 0.0;
    for (auto _ : state) {
        // Moves on before painting and wraps to 0 when the next page would start beyond 98,400:
        // the pages run 0, 1,600 and so on up to 97,600, since 99,200 is too far.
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
        // Each position is taken from k0, so within a run the key swings between one above and one
        // below without drifting, and after the first step every write moves it by two units.
        b.curve->DragKeyTo(key, k0 + QPointF(0, dy), 0.0, 0.0);
        dy = -dy;
        // The table is read as the stage would on the next frame.
        benchmark::DoNotOptimize(b.curve->mAnimationCode());
        b.paint();
    }
}


} // namespace

int main(int argc, char** argv)
{
    benchoptions::Options options("bench_curve_editor", "The curve editor's canvas on a 10,000-key channel: pages painted against bare QPainter\n(goal 1.5x), a pan and a key-drag step against a 60 Hz frame. Five interleaved repetitions\nunless --benchmark_repetitions says otherwise.");
    benchfigures::withGoogleBenchmark(options).parse(argc, argv);
    // The platform is chosen when QApplication is constructed, so this comes first. It applies
    // only when neither variable is set.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QApplication takes up the environment's locale on Unix; this brings back the decimal point
    // for the printed figures.
    std::setlocale(LC_NUMERIC, "C");
    GVCastRegistry::registerCastClass(kCurveEditorBenchCast, {4, nullptr, [] { return std::make_unique<GVGLObject>(); }});
    auto bench = std::make_unique<CurveEditorBench>();
    // Registered here, each holding the one bench object.
    const auto add = [&](const char* name, void (*run)(benchmark::State&, CurveEditorBench&)) {
        // The lambda holds a reference to the bench, so no benchmark may run after bench is reset.
        // run is captured by value because it is a parameter of add.
        benchmark::RegisterBenchmark(name, [&b = *bench, run](benchmark::State& s) { run(s, b); })
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
    };
    add("BM_PagePaintZoom1", BM_PagePaintZoom1);
    add("BM_BarePageZoom1", BM_BarePageZoom1);
    add("BM_PagePaintAllKeys", BM_PagePaintAllKeys);
    add("BM_BarePageAllKeys", BM_BarePageAllKeys);
    add("BM_PanOnePage", BM_PanOnePage);
    add("BM_KeyDragStep", BM_KeyDragStep);
    // args must stay alive through Initialize, which edits the array and the count in place.
    std::vector<char*> args = benchfigures::withInterleavedRepetitions(argc, argv, 5);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchfigures::MedianCpuReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Closes the window and destroys the widgets while app still exists.
    bench.reset();
    std::printf("medians of the repetitions, process CPU time (%s):\n", benchfigures::machineLoadText().c_str());
    const auto ratio = [&](const char* what, const char* real, const char* floor) {
        // No line is printed when the floor's median is zero, which would otherwise be divided by.
        if (reporter.median(floor) > 0)
            std::printf("  %s: canvas %.2f ms CPU (%.2f ms wall), bare page %.2f ms CPU (%.2f ms wall), %.2fx CPU, "
                        "%.2fx wall (goal 1.5x); %.0f points, %.0f keys, %.0f pixels differ\n",
                        what, reporter.median(real), reporter.medianReal(real), reporter.median(floor),
                        reporter.medianReal(floor), reporter.median(real) / reporter.median(floor),
                        reporter.medianReal(real) / reporter.medianReal(floor), reporter.maxCounter(floor, "points"),
                        reporter.maxCounter(floor, "keys"), reporter.maxCounter(floor, "differing_pixels"));
    };
    ratio("page at zoom 1", "BM_PagePaintZoom1", "BM_BarePageZoom1");
    ratio("all keys in view", "BM_PagePaintAllKeys", "BM_BarePageAllKeys");
    std::printf("  one-page pan %.2f ms wall, key-drag step %.2f ms wall (goal 16.7 ms each)\n",
                reporter.medianReal("BM_PanOnePage"), reporter.medianReal("BM_KeyDragStep"));
    return 0;
}
