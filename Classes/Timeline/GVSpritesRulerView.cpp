/*
 * Turns mouse input on the time ruler into play head and marker moves, and paints the ruler's
 * background. A press notes whether the clock was running, stops it, and then either lets the base
 * class drag the marker under the mouse or jumps the play head and starts tracking its marker. The
 * release lets the canvas put the clock back. All three mouse handlers do nothing during an
 * export.
 */
#include "Classes/Timeline/GVSpritesRulerView.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Classes/Timeline/GVTimelineImages.h"

#include <QMouseEvent>
#include <QPainter>

GVSpritesRulerView::GVSpritesRulerView(GVSpritesView* canvas) : RulerView(canvas), mCanvas(canvas)
{
    setObjectName(QStringLiteral("TimelineRulerView"));
}

void GVSpritesRulerView::drawBackgroundInRect(QPainter& painter, const QRect& rect)
{
    // The pattern's phase follows the window, not the scrolled ruler.
    const QPoint phase = mapTo(window(), QPoint(0, 0));
    painter.setBrushOrigin(-phase.x(), -phase.y());
    painter.fillRect(rect, RulerBackColor());
    painter.setBrushOrigin(0, 0);
}

void GVSpritesRulerView::mousePressEvent(QMouseEvent* event)
{
    if (ExportRunning() || event->button() != Qt::LeftButton)
        return;
    mCanvas->setFocus(Qt::MouseFocusReason);
    ANAnimation* clock = mCanvas->clock();
    unsigned char& saved = GVSpritesView::savedClockState();
    // Must be noted before the clock is stopped below: 2 means it was running, 1 that it stood
    // still.
    saved = clock && clock->mAnimationOn() ? 2 : 1;
    if (clock && clock->mAnimationOn())
        clock->PlayStopMovie();
    if (markerAt(event->position())) {
        RulerView::mousePressEvent(event);
        update();
        return;
    }
    mCanvas->rulerViewHandleMouseDown(this, locationForX(event->position().x()), event->modifiers());
    // A drag from here moves the play head.
    trackMarker(mCanvas->gTimeMarker(), event->position(), event->modifiers());
    update();
}

void GVSpritesRulerView::mouseMoveEvent(QMouseEvent* event)
{
    if (ExportRunning())
        return;
    RulerView::mouseMoveEvent(event);
}

void GVSpritesRulerView::mouseReleaseEvent(QMouseEvent* event)
{
    if (ExportRunning())
        return;
    RulerView::mouseReleaseEvent(event);
    // Comes after the base class has finished the drag, so the clock restarts from the final
    // position.
    mCanvas->restoreClockState();
}
