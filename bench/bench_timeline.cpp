// The timeline's score with 2,000 sprites on a 1600 x 600 page: a full
// repaint against the same rectangles, lines, images and labels drawn by
// bare QPainter calls from a prepared array (the two pages' pixels are
// compared); a page scroll at 200, 2,000
// and 20,000 sprites against a floor that scrolls the same rows of the
// outline and the score, drawn by bare QPainter calls from prepared arrays
// in plain widgets of the same sizes in one window (the same event loop,
// backing store and scroll bar, painted in bands as the score's); and a played frame, whose cost must not
// grow with the document. Each row runs five times, interleaved at
// random, unless --benchmark_repetitions says otherwise: the ratios
// printed at the end are of the medians.
#include "bench/BenchReporter.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Timeline/GVBandedScrollBarStyle.h"
#include "Classes/Timeline/GVIconCell.h"
#include "Classes/Timeline/GVSpriteOutlineView.h"
#include "Classes/Timeline/GVSpriteTreeModel.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Classes/Timeline/GVSpritesWindow.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Classes/Timeline/GVTimelineImages.h"
#include "tests/Document/TestDocumentHost.h"

#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <ctime>
#include <clocale>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include <sys/resource.h>

using platform::Array;
using platform::Dict;

namespace {

const QString kBenchCast = QStringLiteral("TimelineBenchCast");
const QSize kPage(1600, 600);

Dict tree(int sprites)
{
    Array items;
    for (int i = 0; i < sprites; ++i) {
        items.emplace_back(Dict{{"kind", 4},
                                {"name", QStringLiteral("Sprite %1").arg(i)},
                                {"spriteDict", Dict{{"start", (i * 37) % 900},
                                                    {"duration", 200 + (i * 53) % 600},
                                                    {"castDict", Dict{{"className", kBenchCast}}}}}});
    }
    return Dict{{"subItems", items}};
}

struct Score {
    // The host the sprites reach their timeline through: without it every
    // sprite would keep row 0 and every bar would lie on the first row.
    modeltest::TestDocumentHost host;
    std::unique_ptr<GVSprites> timeline;
    explicit Score(int sprites)
    {
        timeline = std::make_unique<GVSprites>(&host);
        host.setOSpritesObj(timeline.get());
        timeline->SetSpriteRulerUnits(0);
        timeline->LoadSpritesDict(tree(sprites));
        GVSpritesWindow* w = timeline->oSpritesWindow();
        w->show();
        // Grow the window until the score's page is 1600 x 600.
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            const QSize vp = view()->viewport()->size();
            w->resize(w->size() + (kPage - vp));
        }
        QApplication::processEvents();
        timeline->SelectSprite(timeline->itemAtRow(3)->mSpriteOfItem(), false);
        QApplication::processEvents();
    }
    ~Score()
    {
        host.setOSpritesObj(nullptr);
        timeline.reset();
    }
    GVSpritesView* view() const { return timeline->oSpritesView(); }
};

void BM_RepaintPage(benchmark::State& state)
{
    Score score(2000);
    QImage img(kPage, QImage::Format_ARGB32_Premultiplied);
    const QRect page(QPoint(0, 0), kPage);
    for (int i = 0; i < 3; ++i) {
        QPainter p(&img);
        score.view()->drawCanvas(p, page);
    }
    for (auto _ : state) {
        QPainter p(&img);
        score.view()->drawCanvas(p, page);
    }
    state.counters["page_w"] = score.view()->viewport()->width();
    state.counters["page_h"] = score.view()->viewport()->height();
}
BENCHMARK(BM_RepaintPage)->Unit(benchmark::kMicrosecond);

// The same page as prepared drawing operations, drawn by bare calls.
struct BarOps {
    QRectF exact; // where the bar lies; its label is clipped to it
    bool selected;
    bool current;
    QImage kind;
    QImage icon;
    QString name;
};

// One bar by bare calls, `dy` points down, with the program's own cheap
// forms where they give the same pixels: the frame as four one-point fills
// (a stroked rectangle costs the stroker on every bar) and the label
// clipped to the bar's exact rectangle.
void drawBareBar(QPainter& p, const BarOps& b, double dy, const QImage& shadow, const QFont& font)
{
    const QRectF exact = b.exact.translated(0, dy);
    const QRect bounds = exact.toAlignedRect();
    if (b.selected) {
        p.fillRect(bounds, Qt::black);
        p.fillRect(bounds.adjusted(1, 1, -1, -1), Qt::white);
        p.setOpacity(0.7);
        p.drawImage(QRectF(bounds.adjusted(2, 2, -2, -2)), b.kind);
        p.setOpacity(1.0);
        p.drawImage(QRectF(bounds.x(), bounds.y() + 13, bounds.width(), 6), shadow);
    } else {
        p.drawImage(QRectF(bounds.adjusted(1, 1, -1, -1)), b.kind);
    }
    const QColor border = b.selected && b.current ? QColor(255, 140, 0) : QColor(Qt::black);
    p.fillRect(QRect(bounds.x(), bounds.y(), bounds.width(), 1), border);
    p.fillRect(QRect(bounds.x(), bounds.bottom(), bounds.width(), 1), border);
    p.fillRect(QRect(bounds.x(), bounds.y() + 1, 1, bounds.height() - 2), border);
    p.fillRect(QRect(bounds.right(), bounds.y() + 1, 1, bounds.height() - 2), border);
    p.save();
    p.setClipRect(exact.adjusted(1, 0, -1, 0), Qt::IntersectClip);
    p.drawImage(QPointF(exact.x() + 3, exact.y() + 1), b.icon);
    p.setFont(font);
    p.setPen(QColor(60, 60, 60));
    p.drawText(QRectF(exact.x() + 23, exact.y(), exact.width() - 25, 16), Qt::AlignLeft | Qt::AlignVCenter, b.name);
    p.restore();
}

// The shade past the end time in bands of fewer scan lines than the raster
// engine hands to its thread pool, as the program fills it: one fill of
// the page would wait for pool threads.
void drawBareShade(QPainter& p, const QRectF& shade)
{
    constexpr double kBand = GVBandedScrollBarStyle::kBandLines;
    for (double y = shade.top(); y < shade.bottom(); y += kBand)
        p.fillRect(QRectF(shade.x(), y, shade.width(), std::min(kBand, shade.bottom() - y)), QColor(0, 0, 0, 77));
}

void BM_BarePainterPage(benchmark::State& state)
{
    Score score(2000);
    GVSpritesView* v = score.view();
    std::vector<QRect> greys, grids;
    std::vector<BarOps> bars;
    for (int row = 0; row < 31; ++row) {
        greys.emplace_back(0, (row + 1) * 20 - 2, kPage.width(), 1);
        grids.emplace_back(0, (row + 1) * 20 - 1, kPage.width(), 1);
        GVTreeNode* node = score.timeline->itemAtRow(row);
        if (!node)
            continue;
        GVSprite* s = node->mSpriteOfItem();
        bars.push_back({v->barRectInViewport(s), s->isSelected(), s == CurrentSprite,
                        timelineimages::image(QStringLiteral("icnTracks_%1").arg(s->mSpriteKind())),
                        GVSprites::IconForSpriteKind(s->mSpriteKind()), s->name()});
    }
    const QImage shadow = timelineimages::image(QStringLiteral("shadow_image_sprite_library"));
    QFont font;
    font.setPointSizeF(10);
    font.setBold(true);
    const QRectF dark(v->viewportXForFrame(v->darkView().frame().x()), 0, kPage.width(), kPage.height());
    QImage img(kPage, QImage::Format_ARGB32_Premultiplied);
    auto draw = [&] {
        QPainter p(&img);
        p.fillRect(QRect(QPoint(0, 0), kPage), TimelineBackgroundColor);
        p.fillRect(QRect(0, 60, kPage.width(), 20), TimelineLightColor);
        for (size_t i = 0; i < greys.size(); ++i) {
            p.fillRect(greys[i], TimelineGrayColor);
            p.fillRect(grids[i], TimelineGridColor);
        }
        for (const BarOps& b : bars)
            drawBareBar(p, b, 0, shadow, font);
        drawBareShade(p, dark.intersected(QRectF(QPointF(0, 0), kPage)));
    };
    for (int i = 0; i < 3; ++i)
        draw();
    for (auto _ : state)
        draw();
    // The floor draws what the program draws: the pixels of the two pages
    // are compared.
    QImage program(kPage, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&program);
        v->drawCanvas(p, QRect(QPoint(0, 0), kPage));
    }
    int differing = 0;
    for (int y = 0; y < kPage.height(); ++y)
        for (int x = 0; x < kPage.width(); ++x)
            differing += program.pixel(x, y) != img.pixel(x, y);
    state.counters["differing_pixels"] = differing;
    state.counters["bars"] = double(bars.size());
}
BENCHMARK(BM_BarePainterPage)->Unit(benchmark::kMicrosecond);

// Each page down's wall time, for the worst one and the 99th percentile;
// beside them the main thread's CPU time, the worst of it and that of the
// slowest page, and the times the thread was put off the CPU or went off
// it to wait during the slowest page: a slow page with little CPU time and
// many switches was waiting on the machine or the X server, not working.
struct PageTimes {
    struct Page {
        double wallMs;
        double cpuMs;
        long switches;
        long waits;
    };
    std::vector<Page> pages;
    static double threadCpuMs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    }
    // Put off the CPU by the scheduler, and gone off it to wait (on the
    // X server, mostly).
    static std::pair<long, long> switches()
    {
        rusage u{};
        getrusage(RUSAGE_THREAD, &u);
        return {u.ru_nivcsw, u.ru_nvcsw};
    }
    void report(benchmark::State& state)
    {
        if (pages.empty())
            return;
        std::vector<double> wall;
        double worstCpu = 0;
        for (const Page& p : pages) {
            wall.push_back(p.wallMs);
            worstCpu = std::max(worstCpu, p.cpuMs);
        }
        std::sort(wall.begin(), wall.end());
        const Page& slowest =
            *std::max_element(pages.begin(), pages.end(), [](const Page& a, const Page& b) { return a.wallMs < b.wallMs; });
        state.counters["worst_ms"] = wall.back();
        state.counters["p99_ms"] = wall[std::min(wall.size() - 1, wall.size() * 99 / 100)];
        state.counters["worst_cpu_ms"] = worstCpu;
        state.counters["slowest_cpu_ms"] = slowest.cpuMs;
        state.counters["slowest_switches"] = static_cast<double>(slowest.switches);
        state.counters["slowest_waits"] = static_cast<double>(slowest.waits);
        // Which page of the repetition it was: the first ones meet what the
        // window's showing left behind.
        state.counters["slowest_at"] = static_cast<double>(&slowest - pages.data());
        double waits = 0;
        for (const Page& p : pages)
            waits += static_cast<double>(p.waits);
        state.counters["waits_per_page"] = waits / static_cast<double>(pages.size());
    }
};

// Pages down and up by turns, a page a repetition, each delivered with
// its repaints by the event loop; the worst page is reported too.
void pageDownAndUp(benchmark::State& state, QScrollBar* bar)
{
    bool down = true;
    for (int i = 0; i < 3; ++i) {
        bar->setValue(down ? kPage.height() : 0);
        down = !down;
        QApplication::processEvents();
    }
    PageTimes times;
    times.pages.reserve(4096);
    QElapsedTimer clock;
    for (auto _ : state) {
        const double cpu = PageTimes::threadCpuMs();
        const auto before = PageTimes::switches();
        clock.start();
        bar->setValue(down ? kPage.height() : 0);
        down = !down;
        QApplication::processEvents();
        const double wall = clock.nsecsElapsed() / 1e6;
        const auto after = PageTimes::switches();
        times.pages.push_back(
            {wall, PageTimes::threadCpuMs() - cpu, after.first - before.first, after.second - before.second});
    }
    times.report(state);
}

void BM_ScrollPage(benchmark::State& state)
{
    Score score(static_cast<int>(state.range(0)));
    QScrollBar* bar = score.view()->verticalScrollBar();
    pageDownAndUp(state, bar);
}
BENCHMARK(BM_ScrollPage)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// ---- the floor of a page down

// One row of the outline and of the score, prepared: what a page shows
// of it, in canvas coordinates.
struct RowOps {
    bool selected = false;
    bool on = true;
    QImage lock;
    QImage icon;
    QString name;
    bool hasBar = false;
    BarOps bar;
};

struct BarePages {
    std::vector<RowOps> rows;
    QImage checkBox;
    QImage shadow;
    QFont barFont;
    QFont rowFont;
    int outlineTreeX = 0;  // where the name column starts
    int outlineIndent = 0; // the indentation of a top-level row
    int canvasHeight = 0;
    int selectedRow = -1;
    double darkX = 0;
};

class BareOutline : public QWidget {
public:
    BareOutline(const BarePages& pages, QWidget* parent) : QWidget(parent), mPages(pages)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    int top = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        const QRect r = event->rect();
        p.fillRect(r, TimelineBackgroundColor);
        const int first = std::max(0, (r.top() + top) / 20);
        const int last = std::min(static_cast<int>(mPages.rows.size()) - 1, (r.bottom() + top) / 20);
        const int x = mPages.outlineTreeX + mPages.outlineIndent;
        p.setFont(mPages.rowFont);
        for (int row = first; row <= last; ++row) {
            const RowOps& o = mPages.rows[static_cast<size_t>(row)];
            const int y = row * 20 - top;
            if (o.selected)
                p.fillRect(QRect(mPages.outlineTreeX, y, mPages.outlineIndent, 20), QColor(120, 150, 200));
            p.drawImage(QPoint(3, y + 3), mPages.checkBox);
            p.drawImage(QPoint(20 + (20 - o.lock.width()) / 2, y + (20 - o.lock.height() + 1) / 2), o.lock);
            p.drawImage(QPoint(x + 2, y + (20 - o.icon.height() + 1) / 2), o.icon);
            p.setPen(o.on ? QColor(Qt::black) : QColor(Qt::gray));
            p.drawText(QRect(x + GVIconCell::kIconColumnWidth, y + 3, width() - x - GVIconCell::kIconColumnWidth, 14),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, o.name);
            p.fillRect(QRect(0, y + 19, width(), 1), TimelineGrayColor);
        }
    }

private:
    const BarePages& mPages;
};

class BareScore : public QAbstractScrollArea {
public:
    BareScore(const BarePages& pages, BareOutline* outline, QWidget* parent)
        : QAbstractScrollArea(parent), mPages(pages), mOutline(outline)
    {
        setFrameShape(QFrame::NoFrame);
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Painted as the score's is.
        GVBandedScrollBarStyle::install(verticalScrollBar());
    }

protected:
    void scrollContentsBy(int, int) override
    {
        mOutline->top = verticalScrollBar()->value();
        mOutline->update();
        viewport()->update();
    }
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(viewport());
        const QRect r = event->rect();
        const int top = verticalScrollBar()->value();
        const int w = viewport()->width();
        p.fillRect(r, TimelineBackgroundColor);
        if (mPages.selectedRow >= 0)
            p.fillRect(QRect(0, mPages.selectedRow * 20 - top, w, 20), TimelineLightColor);
        const int first = std::max(0, (r.top() + top) / 20);
        const int last = std::min(static_cast<int>(mPages.rows.size()) - 1, (r.bottom() + top) / 20);
        for (int row = std::max(1, first); row <= last + 1; ++row) {
            p.fillRect(QRect(r.left(), row * 20 - top - 2, r.width(), 1), TimelineGrayColor);
            p.fillRect(QRect(r.left(), row * 20 - top - 1, r.width(), 1), TimelineGridColor);
        }
        for (int row = first; row <= last; ++row) {
            const RowOps& o = mPages.rows[static_cast<size_t>(row)];
            if (!o.hasBar)
                continue;
            drawBareBar(p, o.bar, -top, mPages.shadow, mPages.barFont);
        }
        drawBareShade(p, QRectF(mPages.darkX, 0, w, viewport()->height()).intersected(QRectF(r)));
    }

private:
    const BarePages& mPages;
    BareOutline* mOutline;
};

void BM_BareScrollPage(benchmark::State& state)
{
    BarePages pages;
    QSize outlineSize;
    int vmax = 0;
    {
        // The rows of the two pages, read from the program's own timeline.
        Score score(static_cast<int>(state.range(0)));
        GVSpritesView* v = score.view();
        GVSpriteOutlineView* outline = score.timeline->oSpritesOutlineView();
        outlineSize = outline->viewport()->size();
        vmax = v->verticalScrollBar()->maximum();
        pages.outlineTreeX = outline->header()->sectionPosition(GVSpriteTreeModel::ColumnName);
        pages.outlineIndent = outline->indentation();
        pages.selectedRow = score.timeline->selectedOutlineRow();
        pages.darkX = v->viewportXForFrame(v->darkView().frame().x());
        pages.canvasHeight = static_cast<int>(v->frameHeight());
        pages.shadow = timelineimages::image(QStringLiteral("shadow_image_sprite_library"));
        pages.barFont.setPointSizeF(10);
        pages.barFont.setBold(true);
        pages.rowFont = outline->font();
        pages.rowFont.setPointSizeF(10);
        QStyleOptionButton box;
        box.rect = QRect(0, 0, 13, 13);
        box.state = QStyle::State_On | QStyle::State_Enabled;
        pages.checkBox = QImage(13, 13, QImage::Format_ARGB32_Premultiplied);
        pages.checkBox.fill(Qt::transparent);
        {
            QPainter p(&pages.checkBox);
            QApplication::style()->drawControl(QStyle::CE_CheckBox, &box, &p);
        }
        const int rows = std::min(score.timeline->numberOfRows(), (2 * kPage.height()) / 20 + 2);
        for (int row = 0; row < rows; ++row) {
            GVTreeNode* node = score.timeline->itemAtRow(row);
            GVSprite* s = node->mSpriteOfItem();
            RowOps o;
            o.selected = s->isSelected();
            o.on = node->onOff();
            o.lock = timelineimages::image(node->locked() ? QStringLiteral("icnLock_1") : QStringLiteral("icnLock_0"));
            o.icon = GVSprites::IconForSpriteKind(node->kind());
            o.name = node->name();
            QRectF bar = v->barRectInViewport(s);
            bar.translate(0, v->verticalScrollBar()->value());
            o.hasBar = bar.right() >= 0 && bar.left() <= kPage.width();
            o.bar = {bar, s->isSelected(), s == CurrentSprite,
                     timelineimages::image(QStringLiteral("icnTracks_%1").arg(s->mSpriteKind())),
                     GVSprites::IconForSpriteKind(s->mSpriteKind()), s->name()};
            pages.rows.push_back(std::move(o));
        }
    }
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* outline = new BareOutline(pages, &window);
    outline->setFixedSize(outlineSize);
    auto* score = new BareScore(pages, outline, &window);
    layout->addWidget(outline);
    layout->addWidget(score, 1);
    window.show();
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        window.resize(window.size() + (kPage - score->viewport()->size()));
    }
    score->verticalScrollBar()->setRange(0, vmax);
    score->verticalScrollBar()->setPageStep(kPage.height());
    QApplication::processEvents();
    QScrollBar* bar = score->verticalScrollBar();
    pageDownAndUp(state, bar);
    state.counters["page_w"] = score->viewport()->width();
    state.counters["page_h"] = score->viewport()->height();
}
BENCHMARK(BM_BareScrollPage)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_PlayedFrame(benchmark::State& state)
{
    Score score(static_cast<int>(state.range(0)));
    gOneWindowLayout = true;
    int frame = 0;
    for (int i = 0; i < 3; ++i) {
        score.timeline->UpdateWhenPlayingAnimation(++frame % 600, false);
        QApplication::processEvents();
    }
    for (auto _ : state) {
        score.timeline->UpdateWhenPlayingAnimation(++frame % 600, false);
        QApplication::processEvents();
    }
    gOneWindowLayout = false;
}
BENCHMARK(BM_PlayedFrame)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchoptions::Options options("bench_timeline", "The timeline's repaint and page down of 200 to 20,000 sprites, against a bare painter\n(goal 1.5x, a page within 16.7 ms). Five interleaved repetitions unless\n--benchmark_repetitions says otherwise.");
    benchfigures::withGoogleBenchmark(options).parse(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    GVCastRegistry::registerCastClass(kBenchCast, {4, nullptr, [] { return std::make_unique<GVGLObject>(); }});
    std::vector<char*> args = benchfigures::withInterleavedRepetitions(argc, argv, 5);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchfigures::MedianCpuReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("medians of the repetitions (%s):\n", benchfigures::machineLoadText().c_str());
    const auto ratio = [&](const char* what, const std::string& real, const std::string& floor) {
        const double a = reporter.median(real), b = reporter.median(floor);
        const double ar = reporter.medianReal(real), br = reporter.medianReal(floor);
        if (a > 0 && b > 0)
            std::printf("  %s: CPU %.2f ms against %.2f ms, %.2fx; wall %.2f ms against %.2f ms, %.2fx (goal 1.5x)\n",
                        what, a / 1000, b / 1000, a / b, ar / 1000, br / 1000, ar / br);
    };
    ratio("full repaint / bare painter", "BM_RepaintPage", "BM_BarePainterPage");
    if (reporter.median("BM_BarePainterPage") > 0)
        std::printf("    pixels where the bare page differs from the program's: %.0f\n",
                    reporter.maxCounter("BM_BarePainterPage", "differing_pixels"));
    for (const char* n : {"200", "2000", "20000"}) {
        const std::string what = std::string("page down, ") + n + " sprites / bare scroll";
        ratio(what.c_str(), std::string("BM_ScrollPage/") + n, std::string("BM_BareScrollPage/") + n);
        const double worst = reporter.maxCounter(std::string("BM_ScrollPage/") + n, "worst_ms");
        if (worst > 0)
        {
            const std::string name = std::string("BM_ScrollPage/") + n;
            std::printf("    worst page down of %s sprites: %.2f ms (goal 16.7 ms), 99th percentile %.2f ms;\n"
                        "      worst CPU time of a page down %.2f ms; the slowest page of a repetition used at most\n"
                        "      %.2f ms CPU, was put off the CPU at most %.0f times and waited at most %.0f times\n",
                        n, worst, reporter.maxCounter(name, "p99_ms"), reporter.maxCounter(name, "worst_cpu_ms"),
                        reporter.maxCounter(name, "slowest_cpu_ms"), reporter.maxCounter(name, "slowest_switches"),
                        reporter.maxCounter(name, "slowest_waits"));
            const std::string bare = std::string("BM_BareScrollPage/") + n;
            if (reporter.median(bare) > 0)
                std::printf("      the bare scroll's worst page in the same run: %.2f ms, 99th percentile %.2f ms\n",
                            reporter.maxCounter(bare, "worst_ms"), reporter.maxCounter(bare, "p99_ms"));
        }
    }
    return 0;
}
