#include "Classes/Timeline/GVBandedScrollBarStyle.h"

#include <QApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionComplex>

#include <algorithm>
#include <cmath>

GVBandedScrollBarStyle::GVBandedScrollBarStyle(QStyle* base) : QProxyStyle(base) {}

bool GVBandedScrollBarStyle::install(QScrollBar* bar)
{
    if (!bar || !qApp)
        return false;
    // A style sheet wraps the application's style in one of its own, which
    // a copy by name would leave out.
    if (!qApp->styleSheet().isEmpty())
        return false;
    const QStyle* app = QApplication::style();
    const QString name = app ? app->name() : QString();
    if (name.isEmpty())
        return false;
    QStyle* copy = QStyleFactory::create(name);
    if (!copy)
        return false;
    auto* banded = new GVBandedScrollBarStyle(copy);
    banded->setParent(bar);
    bar->setStyle(banded);
    return true;
}

void GVBandedScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                                QPainter* painter, const QWidget* widget) const
{
    const auto inOnePass = [&] { QProxyStyle::drawComplexControl(control, option, painter, widget); };
    if (control != CC_ScrollBar || !option || !painter || !painter->isActive())
        return inOnePass();
    // Each band is drawn on a copy of the pixels under it, then put back:
    // a clip would not do, since styles set clips of their own (replacing
    // ours) around parts of the bar. So the painter must paint an image, at
    // a plain scale, in its ordinary state.
    QPaintEngine* engine = painter->paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return inOnePass();
    const QImage& target = *static_cast<const QImage*>(device);
    const QTransform toDevice = painter->deviceTransform();
    const double scale = toDevice.m11();
    if (toDevice.type() > QTransform::TxScale || scale <= 0 || toDevice.m22() != scale || painter->hasClipping()
        || painter->opacity() != 1.0 || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return inOnePass();
    const QRect rows = toDevice.mapRect(QRectF(option->rect)).toAlignedRect().intersected(target.rect());
    // The pool takes a fill by its spans, not its rows: scaled up, a
    // line's pen is filled as a shape, with two spans on every row.
    const int lines = scale == 1.0 ? kBandLines : kBandLines / 2;
    if (rows.height() <= lines)
        return inOnePass();
    for (int y = rows.top(); y <= rows.bottom(); y += lines) {
        const QRect bandRect(rows.left(), y, rows.width(), std::min(lines, rows.bottom() + 1 - y));
        QImage band = target.copy(bandRect);
        band.setDevicePixelRatio(scale);
        {
            QPainter bandPainter(&band);
            bandPainter.setRenderHints(painter->renderHints());
            bandPainter.setLayoutDirection(painter->layoutDirection());
            bandPainter.setFont(painter->font());
            bandPainter.setPen(painter->pen());
            bandPainter.setBrush(painter->brush());
            bandPainter.setBrushOrigin(painter->brushOrigin());
            bandPainter.setBackground(painter->background());
            bandPainter.setBackgroundMode(painter->backgroundMode());
            // The painter's logical coordinates, moved to the band.
            bandPainter.setTransform(toDevice * QTransform::fromTranslate(-bandRect.x(), -bandRect.y())
                                     * QTransform::fromScale(1 / scale, 1 / scale));
            QProxyStyle::drawComplexControl(control, option, &bandPainter, widget);
        }
        // Put back as it is; the painter's system clip still limits what
        // changes to the region being painted.
        painter->save();
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->drawImage(toDevice.inverted().map(QPointF(bandRect.topLeft())), band);
        painter->restore();
    }
}
