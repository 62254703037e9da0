/*
 * Draws a ruler with ticks, labels and movable markers, and runs the drag of a marker. Positions
 * are kept as locations; xForLocation and locationForX turn them into points and back with the
 * scale, the offset and the orientation, and painting, hit tests and drags all go through them. A
 * drag begins in mousePressEvent or trackMarker, passes through dragTrackedMarker and ends in
 * endTracking. The client, which may be absent, can refuse a move or removal, adjust the location
 * and hear of the result.
 */
#include "Classes/Timeline/RulerView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

#include <algorithm>
#include <cmath>

RulerMarker::RulerMarker(RulerView* ruler, double location, const QImage& image, QPointF imageOrigin)
    : mRuler(ruler), mLocation(location), mImage(image), mImageOrigin(imageOrigin)
{
}

QRectF RulerMarker::imageRectInRuler() const
{
    if (!mRuler)
        return QRectF();
    const double along = mRuler->xForLocation(mLocation);
    const double across = RulerView::kRulerHeight - 2.0;
    if (mRuler->orientation() == Qt::Vertical)
        return QRectF(across - mImage.width() + mImageOrigin.y(), along - mImageOrigin.x(), mImage.width(),
                      mImage.height());
    return QRectF(along - mImageOrigin.x(), across - mImage.height() + mImageOrigin.y(), mImage.width(),
                  mImage.height());
}

void RulerMarker::setMarkerLocation(double location)
{
    if (location == mLocation)
        return;
    // The old rectangle has to be taken before the location changes, or the picture's former place
    // would not be repainted.
    const QRectF old = imageRectInRuler();
    mLocation = location;
    if (mRuler)
        mRuler->markerMoved(old, imageRectInRuler());
}

void RulerMarker::setImage(const QImage& image)
{
    const QRectF old = imageRectInRuler();
    mImage = image;
    if (mRuler)
        mRuler->markerMoved(old, imageRectInRuler());
}

RulerView::RulerView(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(kRulerHeight);
    // Qt no longer clears the widget before painting, so drawBackgroundInRect, and any override of
    // it, must cover the whole rectangle it is given.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

RulerView::~RulerView() = default;

// One list serves all rulers. It is created on first use, so units can be registered even during
// static initialisation.
std::vector<RulerView::Unit>& RulerView::units()
{
    static std::vector<Unit> list;
    return list;
}

void RulerView::registerUnitWithName(const Unit& unit)
{
    // A second registration under the same name replaces the first in place, so names stay unique.
    for (Unit& u : units()) {
        if (u.name == unit.name) {
            u = unit;
            return;
        }
    }
    units().push_back(unit);
}

// The pointer leads into the shared vector and is good only until a new unit is registered, which
// may move the elements. Null means an unknown name.
const RulerView::Unit* RulerView::unitNamed(const QString& name)
{
    for (const Unit& u : units()) {
        if (u.name == name)
            return &u;
    }
    return nullptr;
}

void RulerView::setMeasurementUnits(const QString& name)
{
    // A unit has to be registered before it can be chosen; an unknown name leaves the current one
    // in force.
    if (!unitNamed(name) || name == mUnits)
        return;
    mUnits = name;
    update();
}

void RulerView::setOrientation(Qt::Orientation orientation)
{
    if (orientation == mOrientation)
        return;
    mOrientation = orientation;
    if (orientation == Qt::Vertical) {
        // setFixedHeight had set both the minimum and the maximum, so both are released before the
        // other direction is fixed.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setFixedWidth(kRulerHeight);
    } else {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setFixedHeight(kRulerHeight);
    }
    update();
}

void RulerView::setScale(double locationsPerPoint)
{
    // Written as a negation so that NaN is refused along with zero and negative values; the
    // conversions divide by mScale.
    if (!(locationsPerPoint > 0.0) || locationsPerPoint == mScale)
        return;
    mScale = locationsPerPoint;
    update();
}

void RulerView::setOffset(double points)
{
    if (points == mOffset)
        return;
    mOffset = points;
    update();
}

// With scale 2 and offset 10, location 100 lies at 50 - 10 = 40. On a vertical ruler it lies at
// -50 - 10 = -60, as locations grow upward there while widget points grow downward.
double RulerView::xForLocation(double location) const
{
    if (mOrientation == Qt::Vertical)
        return -location / mScale - mOffset;
    return location / mScale - mOffset;
}

double RulerView::locationForX(double x) const
{
    if (mOrientation == Qt::Vertical)
        return -(x + mOffset) * mScale;
    return (x + mOffset) * mScale;
}

// The ruler takes ownership. The returned pointer is for the caller's use until the marker is
// removed.
RulerMarker* RulerView::addMarker(std::unique_ptr<RulerMarker> marker)
{
    if (!marker)
        return nullptr;
    RulerMarker* m = marker.get();
    mMarkers.push_back(std::move(marker));
    update(m->imageRectInRuler().toAlignedRect().adjusted(-1, -1, 1, 1));
    return m;
}

void RulerView::removeMarker(RulerMarker* marker)
{
    auto it = std::find_if(mMarkers.begin(), mMarkers.end(),
                           [marker](const std::unique_ptr<RulerMarker>& m) { return m.get() == marker; });
    if (it == mMarkers.end())
        return;
    // The drag ends first, so mTracked does not point to a deleted marker. The repaint is also
    // asked for before the erase, while the rectangle can still be read.
    if (mTracked == marker)
        stopTracking();
    update((*it)->imageRectInRuler().toAlignedRect().adjusted(-1, -1, 1, 1));
    mMarkers.erase(it);
}

RulerMarker* RulerView::markerAt(QPointF point) const
{
    // The last drawn is on top.
    for (auto it = mMarkers.rbegin(); it != mMarkers.rend(); ++it) {
        if ((*it)->imageRectInRuler().contains(point))
            return it->get();
    }
    return nullptr;
}

void RulerView::markerMoved(const QRectF& oldRect, const QRectF& newRect)
{
    // The extra point on each side covers edges that fall between pixels.
    update(oldRect.toAlignedRect().adjusted(-1, -1, 1, 1));
    update(newRect.toAlignedRect().adjusted(-1, -1, 1, 1));
}

void RulerView::drawBackgroundInRect(QPainter& painter, const QRect& rect)
{
    painter.fillRect(rect, QColor(220, 220, 220));
}

void RulerView::drawTicks(QPainter& painter, const QRect& rect)
{
    const Unit* unit = unitNamed(mUnits);
    // With no unit chosen, one location counts as one unit.
    const double ppu = unit ? unit->pointsPerUnit : 1.0;
    // One unit is ppu locations; on screen it spans ppu / scale points.
    const double unitPixels = ppu / mScale;
    if (!(unitPixels > 0.0))
        return;
    // Labels at least 60 points apart: step the unit up by its cycle (or
    // down while there is room).
    double major = 1.0;
    std::vector<double> up = unit && !unit->stepUpCycle.empty() ? unit->stepUpCycle : std::vector<double>{10.0};
    std::vector<double> down =
        unit && !unit->stepDownCycle.empty() ? unit->stepDownCycle : std::vector<double>{0.5, 0.2};
    // The cycles repeat when they run out. With 13 points a unit and the default cycles, 10 units
    // take 130 points; the loop below halves that to 5 units at 65 points and stops, since a
    // further 0.2 would leave 13. The caps on i end both loops whatever factors were registered.
    for (size_t i = 0; major * unitPixels < 60.0 && i < 64; ++i)
        major *= up[i % up.size()];
    for (size_t i = 0; i < 16; ++i) {
        const double next = major * down[i % down.size()];
        if (next * unitPixels < 60.0)
            break;
        major = next;
    }
    // In the case of 5 units this gives a small tick every 2.5. Where small ticks would be under 5
    // points apart, only the labelled ones are drawn.
    double minor = major * down[0];
    if (minor * unitPixels < 5.0)
        minor = major;
    const bool vertical = mOrientation == Qt::Vertical;
    const double l0 = locationForX(vertical ? rect.top() : rect.left());
    const double l1 = locationForX((vertical ? rect.bottom() : rect.right()) + 1);
    // Starting at a multiple of the small step puts ticks in the same places whichever strip is
    // repainted. The min and max are needed because locations run backward on a vertical ruler.
    const double first = std::floor(std::min(l0, l1) / ppu / minor) * minor;
    const double last = std::max(l0, l1) / ppu;
    // A zoom that leaves no room between ticks draws none.
    if (!std::isfinite(first) || !std::isfinite(last) || (last - first) / minor > 100000.0)
        return;
    painter.setPen(QColor(60, 60, 60));
    QFont f = painter.font();
    f.setPixelSize(9);
    painter.setFont(f);
    // The edge toward the canvas.
    const int h = vertical ? width() : height();
    for (double u = first; u <= last + minor; u += minor) {
        // The half point centres a line one pixel wide on its pixel.
        const double x = std::floor(xForLocation(u * ppu)) + 0.5;
        const double ratio = u / major;
        // u is a running sum and picks up rounding errors, so a whole ratio is tested with a
        // tolerance.
        const bool isMajor = std::fabs(ratio - std::round(ratio)) < 1e-6;
        const double len = isMajor ? 10 : 4;
        if (vertical)
            painter.drawLine(QPointF(h - len, x), QPointF(h - 1, x));
        else
            painter.drawLine(QPointF(x, h - len), QPointF(x, h - 1));
        if (isMajor) {
            // Three decimals hide the same errors: a sum that should be zero but reached 1e-17 is
            // labelled 0.
            const double value = std::round(u * 1000.0) / 1000.0;
            painter.drawText(vertical ? QPointF(1, x - 2) : QPointF(x + 2, 10), QString::number(value));
        }
    }
    if (vertical)
        painter.drawLine(QPointF(h - 0.5, rect.top()), QPointF(h - 0.5, rect.bottom() + 1));
    else
        painter.drawLine(QPointF(rect.left(), h - 0.5), QPointF(rect.right() + 1, h - 0.5));
}

void RulerView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect rect = event->rect();
    drawBackgroundInRect(painter, rect);
    drawTicks(painter, rect);
    // Later markers cover earlier ones, the order that markerAt searches in reverse.
    for (const auto& m : mMarkers) {
        const QRectF r = m->imageRectInRuler();
        if (r.intersects(rect))
            painter.drawImage(r.topLeft(), m->image());
    }
}

// Starts a drag from code, not from a press on the marker. The grab distance is 0, so the marker's
// location goes straight to the pointer. False means the marker is fixed or the client refused.
bool RulerView::trackMarker(RulerMarker* marker, QPointF pressPoint, Qt::KeyboardModifiers modifiers)
{
    if (!marker || !marker->isMovable())
        return false;
    if (mClient && !mClient->rulerViewShouldMoveMarker(this, marker))
        return false;
    beginTracking(marker, 0.0, pressPoint, modifiers);
    return true;
}

void RulerView::beginTracking(RulerMarker* marker, double grab, QPointF point, Qt::KeyboardModifiers modifiers)
{
    mTracked = marker;
    mTrackGrab = grab;
    mTrackOff = false;
    mTrackPoint = point;
    mTrackModifiers = modifiers;
    // With the keyboard grabbed, modifier keys reach the ruler during the drag whichever widget
    // has the focus. stopTracking gives it back.
    grabKeyboard();
    mTrackWatch.start(Qt::LeftButton);
}

// Does nothing when no drag runs. mTrackOff is left as it is, because endTracking reads it after
// this call.
void RulerView::stopTracking()
{
    if (!mTracked)
        return;
    mTracked = nullptr;
    releaseKeyboard();
    mTrackWatch.stop();
}

void RulerView::modifiersChangedWhileTracking(Qt::KeyboardModifiers modifiers)
{
    if (!mTracked || modifiers == mTrackModifiers)
        return;
    mTrackModifiers = modifiers;
    // Repeats the last move with the new modifiers, so the client can choose another location
    // while the mouse stands still.
    dragTrackedMarker(mTrackPoint, modifiers);
}

void RulerView::keyPressEvent(QKeyEvent* event)
{
    if (!mTracked) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Only modifier changes reach a drag; other keys wait for the release.
    modifiersChangedWhileTracking(event->modifiers());
    event->accept();
}

void RulerView::keyReleaseEvent(QKeyEvent* event)
{
    if (!mTracked) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    modifiersChangedWhileTracking(event->modifiers());
    event->accept();
}

void RulerView::dragTrackedMarker(QPointF point, Qt::KeyboardModifiers modifiers)
{
    if (!mTracked)
        return;
    mTrackPoint = point;
    mTrackModifiers = modifiers;
    // A removable marker pulled well away from the ruler comes off it; it
    // is shown at its last place until the release decides.
    const double across = mOrientation == Qt::Vertical ? point.x() : point.y();
    const int thickness = mOrientation == Qt::Vertical ? width() : height();
    // Being off needs a distance of more than kRemoveDistance beyond either long side, so a
    // slightly unsteady drag keeps the marker on. Coming back within it clears the flag.
    const bool off = mTracked->isRemovable() && (across < -kRemoveDistance || across > thickness + kRemoveDistance);
    mTrackOff = off;
    if (off)
        return;
    // Taking off the grab distance keeps the marker from jumping: pressed 3 points right of its
    // location, it stays 3 points behind the pointer.
    double location = locationForX(along(point) - mTrackGrab);
    if (mClient)
        location = mClient->rulerViewWillMoveMarker(this, mTracked, location, modifiers);
    mTracked->setMarkerLocation(location);
}

void RulerView::endTracking(QPointF point, Qt::KeyboardModifiers modifiers)
{
    RulerMarker* marker = mTracked;
    if (!marker)
        return;
    // The release point counts as a last move, which also settles mTrackOff.
    dragTrackedMarker(point, modifiers);
    // The client may take the marker off while told of the move.
    if (mTracked != marker)
        return;
    // The drag is over before the client is asked anything, so its answers are given with the
    // keyboard released and no marker tracked.
    stopTracking();
    if (mTrackOff) {
        mTrackOff = false;
        // Without a client a marker pulled off is simply removed. If the client refuses, the
        // marker stays at its last place and the move is reported below.
        if (!mClient || mClient->rulerViewShouldRemoveMarker(this, marker, modifiers)) {
            if (mClient)
                mClient->rulerViewWillRemoveMarker(this, marker);
            // Looked up again because the client, told just above, may already have removed it.
            auto it = std::find_if(mMarkers.begin(), mMarkers.end(),
                                   [marker](const std::unique_ptr<RulerMarker>& m) { return m.get() == marker; });
            if (it != mMarkers.end()) {
                // Holding the marker here keeps it alive for the last message, although it is no
                // longer in the list. It is deleted when this block ends.
                std::unique_ptr<RulerMarker> held = std::move(*it);
                mMarkers.erase(it);
                update(held->imageRectInRuler().toAlignedRect().adjusted(-1, -1, 1, 1));
                if (mClient)
                    mClient->rulerViewDidRemoveMarker(this, held.get());
            }
            return;
        }
    }
    // Also sent after a plain click on a movable marker, which starts and ends a drag without
    // moving.
    if (mClient)
        mClient->rulerViewDidMoveMarker(this, marker);
}

void RulerView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF p = event->position();
    if (RulerMarker* m = markerAt(p)) {
        // The grab is the distance from the marker's location to the press: a location at x 100
        // pressed at 103 gives 3.
        if (m->isMovable() && (!mClient || mClient->rulerViewShouldMoveMarker(this, m)))
            beginTracking(m, along(p) - xForLocation(m->markerLocation()), p, event->modifiers());
        // A press on a marker ends here even if it cannot move; the client hears only of presses
        // on the bare ruler.
        return;
    }
    if (mClient)
        mClient->rulerViewHandleMouseDown(this, locationForX(along(p)), event->modifiers());
}

void RulerView::mouseMoveEvent(QMouseEvent* event)
{
    if (mTracked && (event->buttons() & Qt::LeftButton))
        dragTrackedMarker(event->position(), event->modifiers());
}

void RulerView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        endTracking(event->position(), event->modifiers());
}
