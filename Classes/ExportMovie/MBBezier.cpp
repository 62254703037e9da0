/*
 * Holds the motion-blur curve as path elements and offers two views of them: spots and handles for
 * editing, and sampled weights for blending. Spots and handles refer to their curve by pointer and
 * element index, so an edit through a handle changes the elements directly, while a spot also
 * caches its position and has to be moved with SetSpotPoint. For the weights, CreateBlurWeight
 * scales a copy, GetBlurValues samples its flattened form at whole x, and the samples are divided
 * by their sum.
 */
#include "Classes/ExportMovie/MBBezier.h"

#include "Classes/ExportMovie/MotionBlurView.h"
#include "Platform/Archive.h"

#include <QDebug>
#include <QLineF>
#include <QPainter>

#include <atomic>
#include <cmath>

MBBezier::MBBezier()
{
    moveToPoint(QPointF(0, 25));
    curveToPoint(QPointF(200, 200), QPointF(175, 25), QPointF(125, 200));
    curveToPoint(QPointF(400, 25), QPointF(275, 200), QPointF(225, 25));
    setLineWidth(1.0);
    setFlatness(1.0);
}

MBBezier::MBBezier(const platform::BezierPath& path)
{
    setElements(path.elements());
    setLineWidth(1.0);
    setFlatness(1.0);
}

MBBezier::MBBezier(const platform::BezierPath* path, ANExportEditMotionBlur* sender, bool makeSpots)
    : m_mMotionBlurEdit(sender)
{
    if (path)
        setElements(path->elements());
    else
        setElements(MBBezier().elements());
    setLineWidth(1.0);
    setFlatness(1.0);
    if (makeSpots)
        MakeSpots();
}

// Each spot points back at the curve that made it, so copied spots would read and edit the source
// curve through their handles.
MBBezier::MBBezier(const MBBezier& other) : platform::BezierPath(other) {}

MBBezier& MBBezier::operator=(const MBBezier& other)
{
    if (this != &other) {
        platform::BezierPath::operator=(other);
        // The old spots index elements that were just replaced; call MakeSpots again before
        // showing the curve.
        m_mSpots.clear();
        m_mMotionBlurEdit = nullptr;
    }
    return *this;
}

void MBBezier::MakeSpots()
{
    m_mSpots.clear();
    for (int i = 0; i < elementCount(); ++i) {
        const Element& e = element(i);
        if (e.type == ClosePath)
            continue;
        m_mSpots.push_back({i, e.type == CurveTo ? e.points[2] : e.points[0], false, this});
    }
}

void MBBezier::SetSpotPoint(int elem, QPointF point)
{
    if (elem < 0 || elem >= elementCount() || element(elem).type == ClosePath)
        return;
    // setAssociatedPoints takes the element's whole point array, so the points are copied first
    // and a curve's two control points go back unchanged.
    Element e = element(elem);
    e.points[e.type == CurveTo ? 2 : 0] = point;
    setAssociatedPoints(e.points.data(), elem);
    for (MBSpot& s : m_mSpots)
        if (s.mElemIndex == elem)
            s.mSpotOrigin = point;
}

// The result locates a control point instead of copying it, so it follows later edits of that
// point but depends on the curve staying alive and keeping its element order. In the default
// curve, the middle point is element 1: handle 1 is its own points[1] at (125, 200), handle 2 is
// points[0] of element 2 at (275, 200).
std::optional<MBHandle> MBBezier::handleOf(int elem, int index)
{
    if (elem < 0 || elem >= elementCount())
        return std::nullopt;
    MBHandle h;
    h.mBP = this;
    h.mSpotElemIndex = elem;
    h.mHandleIndex = index;
    if (index == 1) {
        if (element(elem).type != CurveTo)
            return std::nullopt;
        h.mHandleElemIndex = elem;
        h.mIndexBezierPoint = 1;
    } else {
        if (elem + 1 >= elementCount() || element(elem + 1).type != CurveTo)
            return std::nullopt;
        h.mHandleElemIndex = elem + 1;
        h.mIndexBezierPoint = 0;
    }
    return h;
}

QPointF MBHandle::mHandleOrigin() const
{
    // A handle without a valid element is placed far outside the grid.
    if (!mBP || mHandleElemIndex < 0 || mHandleElemIndex >= mBP->elementCount())
        return QPointF(1000000, 1000000);
    return mBP->element(mHandleElemIndex).points[size_t(mIndexBezierPoint)];
}

void MBHandle::SetBezierPointTo(QPointF point) const
{
    if (!mBP || mHandleElemIndex < 0 || mHandleElemIndex >= mBP->elementCount())
        return;
    platform::BezierPath::Element e = mBP->element(mHandleElemIndex);
    e.points[size_t(mIndexBezierPoint)] = point;
    mBP->setAssociatedPoints(e.points.data(), mHandleElemIndex);
}

void MBHandle::SetHandleAndBezierPointTo(QPointF point) const
{
    // The handle has no place of its own: its control point is its place.
    SetBezierPointTo(point);
}

bool MBHandle::TestVisibility() const
{
    if (!mBP || mSpotElemIndex < 0 || mSpotElemIndex >= mBP->elementCount())
        return false;
    const platform::BezierPath::Element& e = mBP->element(mSpotElemIndex);
    const QPointF point = e.type == platform::BezierPath::CurveTo ? e.points[2] : e.points[0];
    return QLineF(mHandleOrigin(), point).length() > 0.01;
}

std::optional<MBHandle> MBSpot::mHandle1() const
{
    return mBP ? mBP->handleOf(mElemIndex, 1) : std::nullopt;
}

std::optional<MBHandle> MBSpot::mHandle2() const
{
    return mBP ? mBP->handleOf(mElemIndex, 2) : std::nullopt;
}

std::optional<MBHandle> MBSpot::mHandleBrotherOf(const MBHandle& handle) const
{
    return handle.mHandleIndex == 1 ? mHandle2() : mHandle1();
}

void MBSpot::DrawHandleBeams(QPainter& painter, const MotionBlurView& view) const
{
    painter.setPen(QPen(Qt::black, 0.5));
    for (const std::optional<MBHandle>& h : {mHandle1(), mHandle2()})
        if (h && h->TestVisibility())
            painter.drawLine(view.toWidget(mSpotOrigin), view.toWidget(h->mHandleOrigin()));
}

std::optional<MBBezier> MBBezier::fromArchive(const QByteArray& data, QString* error)
{
    const std::optional<platform::Value> value = platform::archive::unarchiveObjectWithData(data, error);
    if (!value)
        return std::nullopt;
    const std::optional<platform::BezierPath> path = platform::archive::decodeBezierPath(*value, error);
    if (!path)
        return std::nullopt;
    // This constructor resets width and flatness to 1, so both are set again afterwards.
    MBBezier curve(*path);
    // The stored width and flatness travel with the curve.
    curve.setLineWidth(path->lineWidth());
    curve.setFlatness(path->flatness());
    return curve;
}

QByteArray MBBezier::toArchive() const
{
    return platform::archive::archivedDataWithRootObject(platform::archive::encodeBezierPath(*this));
}

namespace {

// The point an element ends at: the end point of a curve, else its point.
QPointF endPointOf(const platform::BezierPath::Element& e)
{
    return e.type == platform::BezierPath::CurveTo ? e.points[2] : e.points[0];
}

} // namespace

// Walks the flattened curve once with i as the next index to fill; i only grows, so a part of the
// curve that runs back in x does not overwrite samples already taken.
std::vector<double> MBBezier::GetBlurValues(int n) const
{
    if (n <= 0)
        return {};
    std::vector<double> values(size_t(n), 0.0);
    if (elementCount() == 0) {
        std::fill(values.begin(), values.end(), 1.0 / n);
        return values;
    }
    if (elementCount() == 1) {
        std::fill(values.begin(), values.end(), endPointOf(element(0)).y());
        return values;
    }
    const platform::BezierPath flat = bezierPathByFlatteningPath(0.001);
    // Flattening leaves only straight segments, so points[0] is the end point of each element kept
    // here.
    std::vector<QPointF> p;
    p.reserve(size_t(flat.elementCount()));
    for (const Element& e : flat.elements()) {
        if (e.type != ClosePath)
            p.push_back(e.points[0]);
    }
    if (p.empty()) {
        std::fill(values.begin(), values.end(), 1.0 / n);
        return values;
    }
    int i = 0;
    // A curve that starts at x = 2.5 gives indexes 0, 1 and 2 its first y.
    if (p[0].x() > 0) {
        // Indexes before the curve starts take its first value.
        do {
            values[size_t(i)] = p[0].y();
            ++i;
        } while (i < n && i < p[0].x());
    }
    for (size_t k = 1; k < p.size() && i < n; ++k) {
        const QPointF a = p[k - 1];
        const QPointF b = p[k];
        // One long segment can fill several indexes, and a short one between two whole x values
        // none. From (0, 25) to (4, 45), index 1 gets 1 x 20 / 4 + 25 = 30.
        if (std::trunc(a.x()) <= i && std::trunc(b.x()) >= i) {
            const double dx = b.x() - a.x();
            for (; i < n && i <= b.x(); ++i) {
                // A vertical step takes its upper end rather than dividing by 0.
                values[size_t(i)] = dx != 0.0 ? (i - a.x()) * (b.y() - a.y()) / dx + a.y() : b.y();
            }
        } else if (std::trunc(a.x()) > i) {
            values[size_t(i)] = a.y();
            ++i;
        }
    }
    // Indexes past the curve's end repeat its last value; CreateBlurWeight relies on this for the
    // last sub-frame.
    for (; i < n; ++i)
        values[size_t(i)] = p.back().y();
    return values;
}

std::vector<double> MBBezier::CreateBlurWeight(int n) const
{
    if (n < 2 || isEmpty())
        return {};
    // Works on a copy, so the editor's curve keeps its scale. With n = 5 the factor is 4 / 420:
    // the default curve then ends near x = 3.81, index 4 takes the end value 25, and index 2 reads
    // the original curve at x = 210.
    MBBezier scaled = *this;
    // 420, not the editor's 400: the last sub-frame lies past the curve's
    // end and takes its end value.
    scaled.transformUsingAffineTransform(QTransform::fromScale(double(n - 1) / 420.0, 1.0));
    std::vector<double> w = scaled.GetBlurValues(n);
    double sum = 0.0;
    for (double& v : w) {
        const float f = float(v);
        // NaN and infinite samples also become 0, since one of them would spoil the sum and with
        // it every weight.
        v = (f < 0.0f || !std::isfinite(f)) ? 0.0 : double(f);
        sum += v;
    }
    if (!(sum > 0.0)) {
        // Every sample at 0 gives no weight to divide by: blend evenly.
        static std::atomic<bool> logged{false};
        // exchange returns the previous value, so the warning appears once per run even with
        // concurrent callers.
        if (!logged.exchange(true))
            qWarning("The motion-blur curve gives every sub-frame a weight of 0; the sub-frames are blended evenly.");
        std::fill(w.begin(), w.end(), 1.0 / n);
        return w;
    }
    // Samples 1, 2, 1 become 0.25, 0.5, 0.25.
    for (double& v : w)
        v /= sum;
    return w;
}
