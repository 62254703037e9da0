/*
 * Paints the two rulers' backgrounds and routes their mouse events to the canvas or the base
 * ruler. A left press on the bare time ruler goes to the canvas and arms mScrubPending; the first
 * move with the button held then has the base class track the canvas's time marker. Without a
 * canvas, presses fall back to the base class.
 */
#include "Classes/Inspector/GVBeziersRulerView.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/Inspector/GVBezierView.h"
#include "Classes/Timeline/GVTimelineGlobals.h"

#include <QMouseEvent>
#include <QPainter>

const QString GVBeziersRulerView::kPointsUnit = QStringLiteral("Points");

GVBeziersRulerView::GVBeziersRulerView(Qt::Orientation orientation, QWidget* parent)
    : RulerView(parent)
{
    registerPointsUnit();
    setOrientation(orientation);
    if (orientation == Qt::Vertical)
        setMeasurementUnits(kPointsUnit);
}

void GVBeziersRulerView::registerPointsUnit()
{
    // The name is looked up first, so each vertical and horizontal ruler can call this from its
    // constructor.
    if (!unitNamed(kPointsUnit))
        registerUnitWithName({kPointsUnit, QStringLiteral("pt"), 1.0, {10.0}, {0.5, 0.2}});
}

void GVBeziersRulerView::setCanvas(GVBezierView* canvas)
{
    mCanvas = canvas;
    setClient(canvas);
}

void GVBeziersRulerView::drawBackgroundInRect(QPainter& painter, const QRect& rect)
{
    // The value ruler takes the grid's grey; the time ruler the score
    // ruler's pattern, lined up with it from top to bottom.
    if (orientation() == Qt::Vertical) {
        painter.fillRect(rect, QColor(190, 190, 190));
        return;
    }
    // A ruler 30 pixels down its window gets brush origin -30, so the pattern runs on from the
    // window's top edge.
    const QPoint phase = mapTo(window(), QPoint(0, 0));
    painter.setBrushOrigin(0, -phase.y());
    painter.fillRect(rect, RulerBackColor());
    painter.setBrushOrigin(0, 0);
}

void GVBeziersRulerView::mousePressEvent(QMouseEvent* event)
{
    if (ExportRunning() || event->button() != Qt::LeftButton)
        return;
    if (orientation() == Qt::Vertical || !mCanvas || markerAt(event->position())) {
        RulerView::mousePressEvent(event);
        update();
        return;
    }
    mCanvas->rulerViewHandleMouseDown(this, locationForX(event->position().x()), event->modifiers());
    // A drag from here moves the play head; a click alone does not.
    mScrubPending = true;
    update();
}

void GVBeziersRulerView::mouseMoveEvent(QMouseEvent* event)
{
    if (ExportRunning())
        return;
    if (mScrubPending && !trackedMarker() && mCanvas && (event->buttons() & Qt::LeftButton))
        trackMarker(mCanvas->gTimeMarker(), event->position(), event->modifiers());
    // Cleared on the first move, whatever it did, so one press starts at most one scrub.
    mScrubPending = false;
    RulerView::mouseMoveEvent(event);
}

void GVBeziersRulerView::mouseReleaseEvent(QMouseEvent* event)
{
    mScrubPending = false;
    RulerView::mouseReleaseEvent(event);
}
