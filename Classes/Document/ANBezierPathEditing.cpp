// The curve editor's direct edits: key and handle positions written straight
// into the path, then one bake.
#include "Classes/Document/ANBezierPath.h"

#include <cmath>

using platform::BezierPath;

namespace {

bool bezierEditFinite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// A curve element holds its two control points in slots 0 and 1 and the key itself in slot 2;
// other elements use slot 0.
QPointF bezierEditOnCurve(const BezierPath::Element& e)
{
    return e.type == BezierPath::CurveTo ? e.points[2] : e.points[0];
}

} // namespace

// An index outside the path yields kNoSpotCoordinate in both coordinates, so callers may ask for
// key - 1 or key + 1 unchecked and test x afterwards.
QPointF ANBezierPath::GetSpotPoint(int i) const
{
    if (i < 0 || i >= m_mBP.elementCount())
        return QPointF(kNoSpotCoordinate, kNoSpotCoordinate);
    return bezierEditOnCurve(m_mBP.element(i));
}

// A key's two handles live in different elements: the incoming one is the second control point of
// its own curve, the outgoing one the first control point of the next. For key 2 that means
// element 2, slot 1, and element 3, slot 0. If the element concerned is not a curve, there is no
// such handle.
std::optional<QPointF> ANBezierPath::HandlePoint(int key, int kind) const
{
    const int n = m_mBP.elementCount();
    if (key < 0 || key >= n)
        return std::nullopt;
    if (kind == kIncomingHandle && m_mBP.element(key).type == BezierPath::CurveTo)
        return m_mBP.element(key).points[1];
    if (kind == kOutgoingHandle && key + 1 < n && m_mBP.element(key + 1).type == BezierPath::CurveTo)
        return m_mBP.element(key + 1).points[0];
    return std::nullopt;
}

// Does not bake; DragKeyTo, DragHandleTo and ChangeKeyHandles call MakeParametersCode once after
// all their writes.
void ANBezierPath::SetHandlePoint(int key, int kind, QPointF p)
{
    if (!HandlePoint(key, kind) || !bezierEditFinite(p))
        return;
    BezierPath& bp = mBP();
    const int elem = kind == kIncomingHandle ? key : key + 1;
    BezierPath::Element e = bp.element(elem);
    e.points[kind == kIncomingHandle ? 1 : 0] = p;
    bp.setAssociatedPoints(e.points.data(), elem);
}

std::pair<double, double> ANBezierPath::HandleFactors(int key) const
{
    const QPointF o = GetSpotPoint(key);
    const auto factor = [&](int kind, int neighbour) {
        const std::optional<QPointF> h = HandlePoint(key, kind);
        const QPointF k = GetSpotPoint(neighbour);
        if (!h || k.x() == kNoSpotCoordinate || o.x() == k.x())
            return 0.0;
        // The handle's share of the horizontal distance to the neighbour: key at x 10, previous
        // key at 0 and handle at 7 give 0.3. DragKeyTo takes 0 as having no factor.
        const double f = (o.x() - h->x()) / (o.x() - k.x());
        return std::isfinite(f) ? f : 0.0;
    };
    return {factor(kIncomingHandle, key - 1), factor(kOutgoingHandle, key + 1)};
}

void ANBezierPath::DragKeyTo(int key, QPointF p, double f1, double f2)
{
    if (key < 0 || key >= m_mBP.elementCount() || !bezierEditFinite(p))
        return;
    BezierPath& bp = mBP();
    BezierPath::Element e = bp.element(key);
    // Taken before the key is overwritten, since the handles shift by this difference.
    const QPointF d = p - bezierEditOnCurve(e);
    e.points[e.type == BezierPath::CurveTo ? 2 : 0] = p;
    bp.setAssociatedPoints(e.points.data(), key);
    const auto moveHandle = [&](int kind, int neighbour, double f) {
        const std::optional<QPointF> h = HandlePoint(key, kind);
        if (!h)
            return;
        const QPointF k = GetSpotPoint(neighbour);
        // With a factor, x keeps its proportion: a key dragged to 20 with its neighbour at 0 and
        // factor 0.3 puts the handle at 14. Otherwise x shifts with the key, as y does in both
        // cases.
        const double x = (k.x() != kNoSpotCoordinate && f != 0.0) ? p.x() - (p.x() - k.x()) * f : h->x() + d.x();
        SetHandlePoint(key, kind, QPointF(x, h->y() + d.y()));
    };
    moveHandle(kIncomingHandle, key - 1, f1);
    moveHandle(kOutgoingHandle, key + 1, f2);
    MakeParametersCode();
}

void ANBezierPath::DragHandleTo(int key, int kind, QPointF p, OppositeHandle opposite, double oppositeLength)
{
    if (!HandlePoint(key, kind) || !bezierEditFinite(p))
        return;
    SetHandlePoint(key, kind, p);
    const int other = kind == kIncomingHandle ? kOutgoingHandle : kIncomingHandle;
    if (opposite != OppositeHandle::Independent && HandlePoint(key, other)) {
        const QPointF k = GetSpotPoint(key);
        const QPointF d = p - k;
        // Half a turn from the dragged handle: an offset of (3, 4) mirrors to (-3, -4), or to (-6,
        // -8) with an oppositeLength of 10. A handle dropped exactly on its key has angle 0, so
        // the opposite one points left.
        const double angle = std::atan2(d.y(), d.x()) + M_PI;
        const double length = opposite == OppositeHandle::MirrorEqual ? std::hypot(d.x(), d.y()) : oppositeLength;
        SetHandlePoint(key, other, QPointF(k.x() + std::cos(angle) * length, k.y() + std::sin(angle) * length));
    }
    MakeParametersCode();
}

void ANBezierPath::ShowHandle(int key, int kind, bool show)
{
    const std::optional<QPointF> h = HandlePoint(key, kind);
    if (!h)
        return;
    const QPointF k = GetSpotPoint(key);
    const bool visible = std::hypot(h->x() - k.x(), h->y() - k.y()) > kCollapsedHandleDistance;
    // A handle already in the wanted state is left alone, so showing a visible one keeps its
    // position.
    if (visible == show)
        return;
    const double side = kind == kIncomingHandle ? -kShownHandleOffset : kShownHandleOffset;
    SetHandlePoint(key, kind, show ? QPointF(k.x() + side, k.y()) : k);
}

void ANBezierPath::ChangeKeyHandles(int key, int mode)
{
    if (mode < 0 || mode > 3 || key < 0 || key >= m_mBP.elementCount())
        return;
    // Mode 1 shows the incoming handle, 2 the outgoing, 3 both and 0 neither.
    ShowHandle(key, kIncomingHandle, mode == 1 || mode == 3);
    ShowHandle(key, kOutgoingHandle, mode == 2 || mode == 3);
    MakeParametersCode();
}
