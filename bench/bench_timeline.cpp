// The timeline's score with 2,000 sprites on a 1600 x 600 page: a full
// repaint against the same rectangles, lines, images and labels drawn by
// bare QPainter calls from a prepared array; and a page scroll and a
// played frame at 200, 2,000 and 20,000 sprites, whose cost must not grow
// with the document.
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Classes/Timeline/GVSpritesWindow.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Classes/Timeline/GVTimelineImages.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QScrollBar>

#include <clocale>
#include <memory>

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
    std::unique_ptr<GVSprites> timeline;
    explicit Score(int sprites)
    {
        timeline = std::make_unique<GVSprites>(nullptr);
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
    QRect bounds;
    bool selected;
    bool current;
    QImage kind;
    QImage icon;
    QString name;
};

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
        bars.push_back({v->barRectInViewport(s).toAlignedRect(), s->isSelected(), s == CurrentSprite,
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
        for (const BarOps& b : bars) {
            if (b.selected) {
                p.fillRect(b.bounds, Qt::black);
                p.fillRect(b.bounds.adjusted(1, 1, -1, -1), Qt::white);
                p.setOpacity(0.7);
                p.drawImage(QRectF(b.bounds.adjusted(2, 2, -2, -2)), b.kind);
                p.setOpacity(1.0);
                p.drawImage(QRectF(b.bounds.x(), b.bounds.y() + 13, b.bounds.width(), 6), shadow);
            } else {
                p.drawImage(QRectF(b.bounds.adjusted(1, 1, -1, -1)), b.kind);
            }
            p.setPen(b.current ? QColor(255, 140, 0) : QColor(Qt::black));
            p.drawRect(b.bounds.adjusted(0, 0, -1, -1));
            p.save();
            p.setClipRect(b.bounds.adjusted(1, 0, -1, 0));
            p.drawImage(QPointF(b.bounds.x() + 3, b.bounds.y() + 1), b.icon);
            p.setFont(font);
            p.setPen(QColor(60, 60, 60));
            p.drawText(QRectF(b.bounds.x() + 23, b.bounds.y(), b.bounds.width() - 25, 16),
                       Qt::AlignLeft | Qt::AlignVCenter, b.name);
            p.restore();
        }
        p.fillRect(dark.intersected(QRectF(QPointF(0, 0), kPage)), QColor(0, 0, 0, 77));
    };
    for (int i = 0; i < 3; ++i)
        draw();
    for (auto _ : state)
        draw();
}
BENCHMARK(BM_BarePainterPage)->Unit(benchmark::kMicrosecond);

void BM_ScrollPage(benchmark::State& state)
{
    Score score(static_cast<int>(state.range(0)));
    QScrollBar* bar = score.view()->verticalScrollBar();
    bool down = true;
    for (int i = 0; i < 3; ++i) {
        bar->setValue(down ? kPage.height() : 0);
        down = !down;
        QApplication::processEvents();
    }
    for (auto _ : state) {
        bar->setValue(down ? kPage.height() : 0);
        down = !down;
        // Delivers the repaint of the score and the outline.
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ScrollPage)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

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
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    GVCastRegistry::registerCastClass(kBenchCast, {4, nullptr, [] { return std::make_unique<GVGLObject>(); }});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
