/*
 * Draws the motion-blur curve over a grid of sub-frames and lets the user reshape it with the
 * mouse. Edits go straight into the curve passed to setCurve, whose own spots also carry the
 * selection. A press decides what is dragged and notes the starting positions; mouse moves and the
 * autoscroll timer then feed DragTo, which works from those notes, and the release ends the drag
 * and calls mCurveChanged. Hit tests and edits use curve coordinates, converted by toCurve and
 * toWidget.
 */
#include "Classes/ExportMovie/MotionBlurView.h"

#include "Platform/Resources.h"
#include "Platform/UI/InputMapping.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace {

// These values index kImageNames, kImageColors and mImages, so all of them must keep the same
// order.
enum { kBlue, kWhite, kOrange, kGreen, kRed };
const char* const kImageNames[] = {"icn_mb_spot_blueA", "icn_mb_spot_whiteA", "icn_mb_spot_orangeA",
                                   "icn_mb_spot_greenA", "icn_mb_spot_red"};
const QColor kImageColors[] = {QColor(40, 90, 230), QColor(255, 255, 255), QColor(240, 140, 20), QColor(40, 170, 60),
                               QColor(220, 40, 40)};

// Multiples of 5, by integer division toward 0.
double snap5(double v) { return double(int(v) / 5 * 5); }

} // namespace

MotionBlurView::MotionBlurView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MotionBlurView"));
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(false);
    // kOriginX and kOriginY are the curve coordinates of the widget's lower left corner, so this
    // leaves 12 units beyond kGrid at the right and the top.
    setFixedSize(int(kGrid - kOriginX + 12), int(kGrid - kOriginY + 12));
    // An image that fails to load stays null, and paintEvent draws a coloured circle in its place.
    for (int i = 0; i < 5; ++i)
        mImages[i] = QImage(platform::pathForResource(QLatin1String(kImageNames[i]), QStringLiteral("png")));
    // Periodic drag events while the mouse is outside the visible area.
    QObject::connect(&mAutoscroll, &QTimer::timeout, this, [this] {
        // The timer starts at 50 ms; from the first tick on, points are dragged at 25 ms and
        // handles stay at 50.
        mAutoscroll.setInterval(mDrag == Drag::Handle ? 50 : 25);
        // QScrollArea puts its widget inside a viewport, so the area itself is the grandparent.
        if (auto* area = qobject_cast<QScrollArea*>(parentWidget() ? parentWidget()->parentWidget() : nullptr))
            area->ensureVisible(int(mLastMouse.x()), int(mLastMouse.y()), 0, 0);
        DragTo(mLastMouse, mLastModifiers);
    });
}

void MotionBlurView::setCurve(MBBezier* curve)
{
    // Only the pointer is kept: the curve must outlive its use here, and another one must be set
    // before it goes away.
    mCurve = curve;
    MakeSpots();
    update();
}

void MotionBlurView::setSubFrames(int n)
{
    mSubFrames = std::max(1, n);
    update();
}

void MotionBlurView::MakeSpots()
{
    // The curve keeps its points; one made without them gets them here.
    if (mCurve && mCurve->mSpots().empty())
        mCurve->MakeSpots();
}

std::vector<MBSpot>& MotionBlurView::curveSpots()
{
    // Without a curve, callers get an empty list they may loop over or change; clearing it drops
    // whatever was added before.
    mNoSpots.clear();
    return mCurve ? mCurve->mSpots() : mNoSpots;
}

const std::vector<MBSpot>& MotionBlurView::spots() const { return mCurve ? mCurve->mSpots() : mNoSpots; }

QPointF MotionBlurView::GetSpotPoint(const platform::BezierPath& path, int elem)
{
    // Lets callers ask for the neighbour of the first or last point without a check of their own;
    // the result lies far outside the grid.
    if (elem < 0 || elem >= path.elementCount())
        return QPointF(1000000, 1000000);
    const auto& e = path.element(elem);
    return e.type == platform::BezierPath::CurveTo ? e.points[2] : e.points[0];
}

// Curve y grows upward and widget y downward, hence the flip around height(). This and toWidget
// are exact inverses and must be changed together.
QPointF MotionBlurView::toCurve(QPointF w) const { return QPointF(w.x() + kOriginX, height() - w.y() + kOriginY); }

QPointF MotionBlurView::toWidget(QPointF c) const { return QPointF(c.x() - kOriginX, height() - (c.y() - kOriginY)); }

std::optional<MBHandle> MotionBlurView::handleOf(int elem, int index) const
{
    return mCurve ? mCurve->handleOf(elem, index) : std::nullopt;
}

QPointF MotionBlurView::handlePoint(const MBHandle& h) const
{
    return h.mHandleOrigin();
}

std::vector<double> MotionBlurView::gridColumns() const
{
    std::vector<double> xs;
    if (mSubFrames < 2) {
        // One sub-frame: one column at 0.
        xs.push_back(0.5);
        return xs;
    }
    const double lineWidth = 0.5;
    // Half the distance between two sub-frames, so every second column is a sub-frame. With 3
    // sub-frames, k runs from 0 to 4 in steps of kGrid / 4, and k = 0, 2, 4 stand for sub-frames
    // 1, 2 and 3.
    const double h = kGrid / (mSubFrames - 1) / 2.0;
    for (int k = 0; k <= 2 * mSubFrames - 2; ++k)
        xs.push_back(std::trunc(k * h + lineWidth) + 0.5);
    return xs;
}

void MotionBlurView::DrawGrid(QPainter& p)
{
    const std::vector<double> xs = gridColumns();
    QPen dark(QColor(90, 90, 90), 0.5), light(QColor(200, 200, 200), 0.5);
    QFont font = p.font();
    font.setPixelSize(9);
    p.setFont(font);
    for (size_t k = 0; k < xs.size(); ++k) {
        const bool even = k % 2 == 0;
        p.setPen(even ? dark : light);
        p.drawLine(toWidget({xs[k], 0}), toWidget({xs[k], kGrid}));
        // The rows reuse the column positions, as the grid is square.
        p.drawLine(toWidget({0, xs[k]}), toWidget({kGrid + 1, xs[k]}));
        if (even) {
            p.setPen(QColor(40, 40, 40));
            p.drawText(toWidget({xs[k] - 3, -18 + 4}), QString::number(k / 2 + 1));
        }
    }
}

void MotionBlurView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    DrawGrid(p);
    if (!mCurve)
        return;
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // toWidget only shifts and flips, so converting the control points converts the curve exactly.
    for (const auto& e : mCurve->elements()) {
        switch (e.type) {
        case platform::BezierPath::MoveTo: path.moveTo(toWidget(e.points[0])); break;
        case platform::BezierPath::LineTo: path.lineTo(toWidget(e.points[0])); break;
        case platform::BezierPath::CurveTo:
            path.cubicTo(toWidget(e.points[0]), toWidget(e.points[1]), toWidget(e.points[2]));
            break;
        case platform::BezierPath::ClosePath: path.closeSubpath(); break;
        }
    }
    p.setPen(QPen(QColor(40, 90, 230), mCurve->lineWidth()));
    p.drawPath(path);

    const auto drawItem = [&](QPointF at, int image) {
        const QRectF r(toWidget(at) - QPointF(kSpotSize / 2, kSpotSize / 2), QSizeF(kSpotSize, kSpotSize));
        if (!mImages[image].isNull()) {
            p.drawImage(r, mImages[image]);
        } else {
            p.setPen(Qt::black);
            p.setBrush(kImageColors[image]);
            p.drawEllipse(r);
        }
    };
    for (const MBSpot& s : curveSpots()) {
        if (!s.mSelected)
            continue;
        s.DrawHandleBeams(p, *this);
        for (const std::optional<MBHandle>& h : {s.mHandle1(), s.mHandle2()}) {
            // A handle on its point is hidden.
            if (h && h->TestVisibility())
                drawItem(h->mHandleOrigin(), h->mHandleIndex == 1 ? kOrange : kGreen);
        }
    }
    // Points are painted in a second pass so that they cover the ends of the beams, which start at
    // their centres.
    for (const MBSpot& s : curveSpots())
        drawItem(s.mSpotOrigin, s.mSelected ? kWhite : kBlue);
}

void MotionBlurView::SetInfo(std::optional<QPointF> point)
{
    if (!oCoordsField)
        return;
    oCoordsField->setText(point ? QStringLiteral("x: %1 y: %2").arg(int(point->x())).arg(int(point->y())) : QString());
}

void MotionBlurView::SelectSpot(int index, bool extend)
{
    if (index < 0 || index >= int(curveSpots().size()))
        return;
    // With extend the click toggles, so the spot may be unselected on return; mousePressEvent
    // checks this before it starts a drag.
    if (extend && curveSpots()[size_t(index)].mSelected) {
        curveSpots()[size_t(index)].mSelected = false;
        SetInfo(std::nullopt);
    } else {
        if (!extend)
            for (MBSpot& s : curveSpots())
                s.mSelected = false;
        curveSpots()[size_t(index)].mSelected = true;
        SetInfo(curveSpots()[size_t(index)].mSpotOrigin);
    }
    update();
}

void MotionBlurView::selectAll()
{
    for (MBSpot& s : curveSpots())
        s.mSelected = true;
    update();
}

void MotionBlurView::deselectAll()
{
    for (MBSpot& s : curveSpots())
        s.mSelected = false;
    SetInfo(std::nullopt);
    update();
}

void MotionBlurView::mousePressEvent(QMouseEvent* event)
{
    if (!mCurve || event->button() != Qt::LeftButton)
        return;
    const QPointF at = toCurve(event->position());
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Half the drawn size plus one unit of tolerance; curve and widget units have the same length.
    const double hit = kSpotSize / 2 + 1;
    mDrag = Drag::None;
    // Handles of selected points lie over the points: they are hit first.
    for (const MBSpot& s : curveSpots()) {
        if (!s.mSelected)
            continue;
        for (int index : {1, 2}) {
            const std::optional<MBHandle> h = handleOf(s.mElemIndex, index);
            if (!h)
                continue;
            const QPointF hp = handlePoint(*h);
            if (!h->TestVisibility() || QLineF(hp, at).length() > hit)
                continue;
            mDrag = Drag::Handle;
            mDragElem = s.mElemIndex;
            mDragHandleIndex = index;
            mDragStart = hp;
            if (!platform::input::isOptionDown(mods))
                SetInfo(hp);
            break;
        }
        if (mDrag != Drag::None)
            break;
    }
    if (mDrag == Drag::None) {
        for (size_t i = 0; i < curveSpots().size(); ++i) {
            if (QLineF(curveSpots()[i].mSpotOrigin, at).length() > hit)
                continue;
            const bool shift = platform::input::isShiftDown(mods);
            // A plain click on a selected point leaves the selection alone, so that a group can be
            // dragged by any of its points.
            if (!curveSpots()[i].mSelected || shift)
                SelectSpot(int(i), shift);
            else
                SetInfo(curveSpots()[i].mSpotOrigin);
            mLastSelectedPathWithClick = -2;
            // Shift has just deselected this point, so there is nothing to drag.
            if (!curveSpots()[i].mSelected)
                return;
            mDrag = Drag::Spot;
            mDragElem = curveSpots()[i].mElemIndex;
            mDragStart = curveSpots()[i].mSpotOrigin;
            break;
        }
    }
    if (mDrag == Drag::None) {
        mLastSelectedPathWithClick = -1;
        setFocus();
        deselectAll();
        return;
    }
    mClick = at;
    if (platform::input::isCommandDown(mods))
        mClick = QPointF(snap5(at.x()), snap5(at.y()));
    // Keeps the item from jumping to the mouse. A point at (200, 200) clicked at (203, 198) has
    // the offset (-3, 2), so moving the mouse to (213, 198) puts it at (210, 200).
    mGrabOffset = mDragStart - mClick;
    mLastTarget = mDragStart;
    mNotedSpots.clear();
    mNotedHandles.clear();
    // Every move is computed from these starting positions, not from the previous move, so
    // rounding and clamping do not add up during a drag.
    for (const MBSpot& s : curveSpots()) {
        if (!s.mSelected)
            continue;
        mNotedSpots[s.mElemIndex] = s.mSpotOrigin;
        if (mDrag == Drag::Handle)
            if (const std::optional<MBHandle> h = handleOf(s.mElemIndex, mDragHandleIndex))
                mNotedHandles[s.mElemIndex] = handlePoint(*h);
    }
    mFactor1 = mFactor2 = 0.0;
    mL0 = 0.0;
    // With Option, each handle keeps its share of the x distance to the neighbouring point. For
    // the default curve's middle point, the incoming handle gives (200 - 125) / (200 - 0) = 0.375.
    // A factor of 0 means the handle simply moves along, which also covers a missing neighbour or
    // one at the same x, where the division would fail.
    if (mDrag == Drag::Spot && platform::input::isOptionDown(mods)) {
        const QPointF p = mDragStart;
        const QPointF prev = GetSpotPoint(*mCurve, mDragElem - 1);
        const QPointF next = GetSpotPoint(*mCurve, mDragElem + 1);
        if (const auto h1 = handleOf(mDragElem, 1); h1 && mDragElem > 0 && p.x() != prev.x())
            mFactor1 = (p.x() - handlePoint(*h1).x()) / (p.x() - prev.x());
        if (const auto h2 = handleOf(mDragElem, 2); h2 && mDragElem + 1 < mCurve->elementCount() && p.x() != next.x())
            mFactor2 = (p.x() - handlePoint(*h2).x()) / (p.x() - next.x());
    }
    if (mDrag == Drag::Handle) {
        // The opposite handle's length is measured before anything moves; DragTo restores it while
        // the angle changes.
        if (const auto other = handleOf(mDragElem, mDragHandleIndex == 1 ? 2 : 1))
            mL0 = QLineF(GetSpotPoint(*mCurve, mDragElem), handlePoint(*other)).length();
    }
    mLastMouse = event->position();
    mLastModifiers = mods;
}

QPointF MotionBlurView::Constrain(QPointF target, Qt::KeyboardModifiers mods) const
{
    // Shift comes before Command, so the locked coordinate is snapped too. From (200, 200), a
    // target of (212, 203) becomes (212, 200) with Shift and then (210, 200) with Command.
    if (platform::input::isShiftDown(mods)) {
        // Only the larger of the two moves since the click.
        const QPointF d = target - mDragStart;
        if (std::fabs(d.x()) >= std::fabs(d.y()))
            target.setY(mDragStart.y());
        else
            target.setX(mDragStart.x());
    }
    if (platform::input::isCommandDown(mods))
        target = QPointF(snap5(target.x()), snap5(target.y()));
    return target;
}

void MotionBlurView::DragTo(QPointF widgetPoint, Qt::KeyboardModifiers mods)
{
    if (mDrag == Drag::None || !mCurve)
        return;
    QPointF target = Constrain(toCurve(widgetPoint) + mGrabOffset, mods);
    // Compared before clamping, and skips the redraw when snapping or a locked axis leaves the
    // target where it was.
    if (target == mLastTarget)
        return;
    mLastTarget = target;
    if (mDrag == Drag::Spot) {
        const double maxX = std::min(kGrid, double(width()) + kOriginX);
        target.setX(std::clamp(target.x(), 0.0, maxX));
        target.setY(std::clamp(target.y(), 0.0, kGrid));
        // Only the dragged point is clamped to the grid; the other selected points take the same
        // shift, so the group keeps its shape.
        const QPointF d = target - mNotedSpots[mDragElem];
        for (const auto& [elem, start] : mNotedSpots)
            DragSpotAndHandlesTo(elem, start + d, mFactor1, mFactor2);
        SetInfo(GetSpotPoint(*mCurve, mDragElem));
    } else {
        const QPointF d = target - mDragStart;
        for (const auto& [elem, start] : mNotedHandles) {
            const std::optional<MBHandle> h = handleOf(elem, mDragHandleIndex);
            if (!h)
                continue;
            const QPointF moved = start + d;
            h->SetHandleAndBezierPointTo(moved);
            // Control moves this handle alone, which allows a corner at the point.
            if (platform::input::isControlDown(mods))
                continue;
            // The other handle stays opposite, at its length from the click
            // (or, with Option, at the moved handle's length).
            if (const auto other = handleOf(elem, mDragHandleIndex == 1 ? 2 : 1)) {
                const QPointF p = GetSpotPoint(*mCurve, elem);
                // Adding pi turns the direction around. With the point at (200, 200), the handle
                // moved to (170, 200) and a length of 75, the other handle lands at (275, 200).
                const double angle = std::atan2(moved.y() - p.y(), moved.x() - p.x()) + M_PI;
                const double length = platform::input::isOptionDown(mods) ? QLineF(p, moved).length() : mL0;
                other->SetHandleAndBezierPointTo(p + QPointF(std::cos(angle), std::sin(angle)) * length);
            }
        }
        if (const auto h = handleOf(mDragElem, mDragHandleIndex))
            SetInfo(handlePoint(*h));
    }
    update();
}

void MotionBlurView::DragSpotAndHandlesTo(int elem, QPointF target, double f1, double f2)
{
    if (!mCurve || elem < 0 || elem >= mCurve->elementCount())
        return;
    // Must be read before SetSpotPoint, which overwrites it; the handles need the shift d.
    const QPointF old = GetSpotPoint(*mCurve, elem);
    const QPointF d = target - old;
    // The end point and the point shown move together.
    mCurve->SetSpotPoint(elem, target);
    const auto moveHandle = [&](int index, double factor, int neighbour) {
        const std::optional<MBHandle> h = handleOf(elem, index);
        if (!h)
            return;
        QPointF hp = handlePoint(*h);
        hp.setY(hp.y() + d.y());
        const bool hasNeighbour = neighbour >= 0 && neighbour < mCurve->elementCount();
        // Continues the example from the press: with the middle point dragged to x = 240 and its
        // neighbour at 0, the handle goes to 240 - 240 x 0.375 = 150. In y it just follows the
        // point.
        if (factor != 0.0 && hasNeighbour)
            hp.setX(target.x() - (target.x() - GetSpotPoint(*mCurve, neighbour).x()) * factor);
        else
            hp.setX(hp.x() + d.x());
        h->SetHandleAndBezierPointTo(hp);
    };
    moveHandle(1, f1, elem - 1);
    moveHandle(2, f2, elem + 1);
}

void MotionBlurView::UpdateAutoscroll(QPointF widgetPoint)
{
    QRect visible = visibleRegion().boundingRect();
    // An empty visible region would make every position count as outside, so the whole widget
    // stands in.
    if (visible.isEmpty())
        visible = rect();
    if (visible.contains(widgetPoint.toPoint())) {
        mAutoscroll.stop();
    } else if (!mAutoscroll.isActive()) {
        mAutoscroll.start(50);
    }
}

void MotionBlurView::mouseMoveEvent(QMouseEvent* event)
{
    if (mDrag == Drag::None)
        return;
    // Stored because the timer repeats the drag with them while the mouse rests outside.
    mLastMouse = event->position();
    mLastModifiers = event->modifiers();
    DragTo(mLastMouse, mLastModifiers);
    UpdateAutoscroll(mLastMouse);
}

void MotionBlurView::mouseReleaseEvent(QMouseEvent* event)
{
    if (mDrag == Drag::None)
        return;
    // Applies the final position first, since DragTo does nothing once mDrag is None.
    DragTo(event->position(), event->modifiers());
    const Drag ended = mDrag;
    mDrag = Drag::None;
    mAutoscroll.stop();
    if (ended == Drag::Handle)
        SetInfo(GetSpotPoint(*mCurve, mDragElem));
    // Reported once per drag, not on each move; a click on a point or handle without movement
    // reports as well.
    if (mCurveChanged)
        mCurveChanged();
}

void MotionBlurView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    // Other keys are swallowed, as the points did.
    event->accept();
}
