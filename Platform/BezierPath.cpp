#include "Platform/BezierPath.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace platform {

namespace {

std::atomic<double> gDefaultFlatness{0.6};

int pointCount(BezierPath::ElementType type)
{
    switch (type) {
    case BezierPath::MoveTo:
    case BezierPath::LineTo:
        return 1;
    case BezierPath::CurveTo:
        return 3;
    case BezierPath::ClosePath:
        return 0;
    }
    return 0;
}

// The point an element leaves the pen at (not meaningful for ClosePath).
QPointF endPoint(const BezierPath::Element& e)
{
    return e.type == BezierPath::CurveTo ? e.points[2] : e.points[0];
}

// Whether p lies farther than tolerance from the segment a-b, answered as
// std::hypot of its offset against the tolerance answers it. The squares
// decide wherever they are clearly on one side (well inside the range of
// doubles, and further apart than their rounding can reach): flattening
// asks this for every piece of every curve, and hypot was a third of it.
bool fartherThan(QPointF p, QPointF a, QPointF b, double tolerance)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double len2 = dx * dx + dy * dy;
    double t = 0.0;
    if (len2 > 0.0)
        t = std::clamp(((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / len2, 0.0, 1.0);
    const double ex = p.x() - (a.x() + t * dx);
    const double ey = p.y() - (a.y() + t * dy);
    const double d2 = ex * ex + ey * ey;
    const double t2 = tolerance * tolerance;
    constexpr double kTiny = 1e-200;
    constexpr double kHuge = 1e200;
    if (tolerance > 0.0 && d2 > kTiny && d2 < kHuge && t2 > kTiny && t2 < kHuge) {
        if (d2 > t2 * (1.0 + 1e-9))
            return true;
        if (d2 < t2 * (1.0 - 1e-9))
            return false;
    }
    return std::hypot(ex, ey) > tolerance;
}

BezierPath::Element makeElement(BezierPath::ElementType type, QPointF a = {}, QPointF b = {}, QPointF c = {})
{
    BezierPath::Element e;
    e.type = type;
    e.points = {a, b, c};
    return e;
}

// Whether a piece of one curve is too far from flat: one of its control
// points lies farther than the tolerance from its chord, answered exactly
// as fartherThan answers it. Where the distances are clearly on one side
// it decides without a division: a control point whose projection falls
// inside the chord is as far from it as the cross product says, and the
// squares of both sides compare without rounding reaching across. Pieces
// are averages of the curve's control points, so the largest coordinate
// of the curve bounds the rounding of every piece. Counting a large
// show's curves at its open asks this millions of times.
class FlatnessTest {
public:
    FlatnessTest(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double tolerance) : mTolerance(tolerance)
    {
        // Beyond these (NaN included) the squares could overflow or lose
        // their low bits, and the plain test decides.
        double big = 0.0;
        for (const double v : {p0.x(), p0.y(), p1.x(), p1.y(), p2.x(), p2.y(), p3.x(), p3.y()}) {
            if (!(std::fabs(v) < 1e50))
                return;
            big = std::max(big, std::fabs(v));
        }
        if (!(tolerance > 1e-50 && tolerance < 1e50))
            return;
        mFast = true;
        // Far wider than the rounding of both ways of measuring.
        const double margin = 1e-9 * tolerance + 1024.0 * std::numeric_limits<double>::epsilon() * big;
        mOuter = (tolerance + margin) * (tolerance + margin);
        mInner = tolerance > margin ? (tolerance - margin) * (tolerance - margin) : -1.0;
    }

    bool tooFar(QPointF p0, QPointF p1, QPointF p2, QPointF p3) const
    {
        const double x[4] = {p0.x(), p1.x(), p2.x(), p3.x()};
        const double y[4] = {p0.y(), p1.y(), p2.y(), p3.y()};
        return tooFar(x, y);
    }

    // The same for a piece given as its x and y coordinates.
    bool tooFar(const double* x, const double* y) const
    {
        if (!mFast) {
            const QPointF a(x[0], y[0]);
            const QPointF b(x[3], y[3]);
            return fartherThan(QPointF(x[1], y[1]), a, b, mTolerance) || fartherThan(QPointF(x[2], y[2]), a, b, mTolerance);
        }
        const double dx = x[3] - x[0];
        const double dy = y[3] - y[0];
        const double len2 = dx * dx + dy * dy;
        return farther(x[1], y[1], x, y, dx, dy, len2) || farther(x[2], y[2], x, y, dx, dy, len2);
    }

private:
    // p against the chord from (x[0], y[0]) to (x[3], y[3]).
    bool farther(double pX, double pY, const double* x, const double* y, double dx, double dy, double len2) const
    {
        const double px = pX - x[0];
        const double py = pY - y[0];
        const double dot = px * dx + py * dy;
        // Near an end, or a chord too short to divide by: the plain test.
        if (len2 > 1e-100 && dot > 0.0 && dot < len2) {
            const double cross = px * dy - py * dx;
            const double cross2 = cross * cross;
            if (cross2 > mOuter * len2)
                return true;
            if (cross2 < mInner * len2)
                return false;
        }
        return fartherThan(QPointF(pX, pY), QPointF(x[0], y[0]), QPointF(x[3], y[3]), mTolerance);
    }

    double mTolerance;
    double mOuter = 0.0;
    double mInner = -1.0;
    bool mFast = false;
};

// The two halves of a cubic, de Casteljau at t = 1/2.
struct Halves {
    QPointF a[4];
    QPointF b[4];
};

Halves splitInHalves(QPointF p0, QPointF p1, QPointF p2, QPointF p3)
{
    const QPointF p01 = (p0 + p1) * 0.5;
    const QPointF p12 = (p1 + p2) * 0.5;
    const QPointF p23 = (p2 + p3) * 0.5;
    const QPointF p012 = (p01 + p12) * 0.5;
    const QPointF p123 = (p12 + p23) * 0.5;
    const QPointF mid = (p012 + p123) * 0.5;
    return {{p0, p01, p012, mid}, {mid, p123, p23, p3}};
}

// Appends line segments approximating the cubic p0..p3. The curve lies in
// the convex hull of its control points, and every point of that hull is
// within the tolerance of the chord segment as soon as both control points
// are (the tolerance neighbourhood of a segment is convex), so a chord
// accepted here never strays from the curve by more than the tolerance.
// A NaN distance counts as flat so bad input ends the recursion at once.
void flattenCurve(std::vector<BezierPath::Element>& out, QPointF p0, QPointF p1, QPointF p2, QPointF p3,
                  const FlatnessTest& test, int depth)
{
    if (depth >= BezierPath::kMaxSubdivisionDepth || !test.tooFar(p0, p1, p2, p3)) {
        out.push_back(makeElement(BezierPath::LineTo, p3));
        return;
    }
    const Halves h = splitInHalves(p0, p1, p2, p3);
    flattenCurve(out, h.a[0], h.a[1], h.a[2], h.a[3], test, depth + 1);
    flattenCurve(out, h.b[0], h.b[1], h.b[2], h.b[3], test, depth + 1);
}

// The number of segments flattenCurve makes for the same curve, stopping
// as soon as count passes limit. The same pieces in the same order as the
// recursion, split by the same arithmetic, in plain coordinates on a small
// stack of their own: the open of a large show counts millions of them.
void countCurveSegments(long long& count, long long limit, QPointF p0, QPointF p1, QPointF p2, QPointF p3,
                        const FlatnessTest& test)
{
    struct Piece {
        double x[4];
        double y[4];
        int depth;
    };
    // Each split keeps the right half waiting and goes on with the left
    // one, so at most one piece per level waits.
    Piece waiting[BezierPath::kMaxSubdivisionDepth + 1];
    int waitingCount = 0;
    Piece piece{{p0.x(), p1.x(), p2.x(), p3.x()}, {p0.y(), p1.y(), p2.y(), p3.y()}, 0};
    for (;;) {
        if (count > limit)
            return;
        if (piece.depth >= BezierPath::kMaxSubdivisionDepth || !test.tooFar(piece.x, piece.y)) {
            ++count;
            if (waitingCount == 0)
                return;
            piece = waiting[--waitingCount];
            continue;
        }
        Piece& right = waiting[waitingCount++];
        right.depth = ++piece.depth;
        for (int axis = 0; axis < 2; ++axis) {
            double* v = axis == 0 ? piece.x : piece.y;
            double* r = axis == 0 ? right.x : right.y;
            // splitInHalves, coordinate by coordinate.
            const double v01 = (v[0] + v[1]) * 0.5;
            const double v12 = (v[1] + v[2]) * 0.5;
            const double v23 = (v[2] + v[3]) * 0.5;
            const double v012 = (v01 + v12) * 0.5;
            const double v123 = (v12 + v23) * 0.5;
            const double mid = (v012 + v123) * 0.5;
            r[0] = mid;
            r[1] = v123;
            r[2] = v23;
            r[3] = v[3];
            v[1] = v01;
            v[2] = v012;
            v[3] = mid;
        }
    }
}

QRectF boundsOfPoints(const std::vector<BezierPath::Element>& elements)
{
    bool any = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const BezierPath::Element& e : elements) {
        const int n = pointCount(e.type);
        for (int i = 0; i < n; ++i) {
            const QPointF& p = e.points[static_cast<size_t>(i)];
            if (!any) {
                minX = maxX = p.x();
                minY = maxY = p.y();
                any = true;
            } else {
                minX = std::min(minX, p.x());
                maxX = std::max(maxX, p.x());
                minY = std::min(minY, p.y());
                maxY = std::max(maxY, p.y());
            }
        }
    }
    if (!any)
        return QRectF();
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

} // namespace

std::uint64_t BezierPath::nextGeneration()
{
    static std::atomic<std::uint64_t> counter{1};
    return counter.fetch_add(1, std::memory_order_relaxed);
}

double BezierPath::defaultFlatness()
{
    return gDefaultFlatness.load(std::memory_order_relaxed);
}

void BezierPath::setDefaultFlatness(double flatness)
{
    // A negative or non-finite tolerance has no meaning; keep the old one.
    if (!std::isfinite(flatness) || flatness < 0.0)
        return;
    gDefaultFlatness.store(flatness, std::memory_order_relaxed);
}

void BezierPath::moveToPoint(QPointF p)
{
    elementsChanged();
    mElements.push_back(makeElement(MoveTo, p));
}

void BezierPath::lineToPoint(QPointF p)
{
    elementsChanged();
    mElements.push_back(makeElement(LineTo, p));
}

void BezierPath::curveToPoint(QPointF end, QPointF controlPoint1, QPointF controlPoint2)
{
    elementsChanged();
    mElements.push_back(makeElement(CurveTo, controlPoint1, controlPoint2, end));
}

void BezierPath::closePath()
{
    elementsChanged();
    mElements.push_back(makeElement(ClosePath));
}

void BezierPath::appendBezierPath(const BezierPath& other)
{
    elementsChanged();
    if (&other == this) {
        const std::vector<Element> copy = mElements;
        mElements.insert(mElements.end(), copy.begin(), copy.end());
        return;
    }
    mElements.insert(mElements.end(), other.mElements.begin(), other.mElements.end());
}

void BezierPath::appendBezierPathWithArcWithCenter(QPointF center, double radius, double startAngle, double endAngle,
                                                   bool clockwise)
{
    elementsChanged();
    // Sweep in degrees, positive counterclockwise (y up). Going the other
    // way round than the angles suggest wraps through 360; more than a
    // full turn is drawn as one full circle.
    double sweep = clockwise ? startAngle - endAngle : endAngle - startAngle;
    if (sweep < 0.0)
        sweep = std::fmod(sweep, 360.0) + 360.0;
    sweep = std::min(sweep, 360.0);
    if (clockwise)
        sweep = -sweep;

    auto onCircle = [&](double radians) {
        return QPointF(center.x() + radius * std::cos(radians), center.y() + radius * std::sin(radians));
    };
    const double a0 = startAngle * M_PI / 180.0;
    const QPointF start = onCircle(a0);
    if (mElements.empty())
        moveToPoint(start);
    else
        lineToPoint(start);

    if (!std::isfinite(sweep) || !std::isfinite(startAngle) || sweep == 0.0)
        return;

    // At most 90 degrees per curve; the small allowance keeps an exact
    // quarter turn in one curve despite rounding.
    const int count = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / 90.0 - 1e-9)));
    const double step = sweep / count * M_PI / 180.0;
    // Control arm length of the standard cubic approximation of an arc;
    // signed, so it follows the direction of travel.
    const double k = 4.0 / 3.0 * std::tan(step / 4.0) * radius;
    QPointF from = start;
    for (int i = 0; i < count; ++i) {
        const double s = a0 + step * i;
        const double e = (i + 1 == count) ? (startAngle + sweep) * M_PI / 180.0 : a0 + step * (i + 1);
        const QPointF to = onCircle(e);
        const QPointF cp1 = from + QPointF(-std::sin(s), std::cos(s)) * k;
        const QPointF cp2 = to - QPointF(-std::sin(e), std::cos(e)) * k;
        curveToPoint(to, cp1, cp2);
        from = to;
    }
}

void BezierPath::appendBezierPathWithRect(const QRectF& rect)
{
    elementsChanged();
    const QRectF r = rect.normalized();
    moveToPoint(QPointF(r.left(), r.top()));
    lineToPoint(QPointF(r.right(), r.top()));
    lineToPoint(QPointF(r.right(), r.bottom()));
    lineToPoint(QPointF(r.left(), r.bottom()));
    closePath();
}

void BezierPath::appendBezierPathWithOvalInRect(const QRectF& rect)
{
    elementsChanged();
    const QRectF r = rect.normalized();
    // Arm length of the cubic quarter arc through the axis points that
    // matches the circle at 45 degrees.
    constexpr double kArm = 0.55228474983079334;
    const double cx = r.center().x();
    const double cy = r.center().y();
    const double rx = r.width() * 0.5;
    const double ry = r.height() * 0.5;
    const double ax = rx * kArm;
    const double ay = ry * kArm;
    moveToPoint(QPointF(cx + rx, cy));
    curveToPoint(QPointF(cx, cy + ry), QPointF(cx + rx, cy + ay), QPointF(cx + ax, cy + ry));
    curveToPoint(QPointF(cx - rx, cy), QPointF(cx - ax, cy + ry), QPointF(cx - rx, cy + ay));
    curveToPoint(QPointF(cx, cy - ry), QPointF(cx - rx, cy - ay), QPointF(cx - ax, cy - ry));
    curveToPoint(QPointF(cx + rx, cy), QPointF(cx + ax, cy - ry), QPointF(cx + rx, cy - ay));
    closePath();
}

void BezierPath::removeAllPoints()
{
    elementsChanged();
    mElements.clear();
}

BezierPath::ElementType BezierPath::elementAtIndex(int index, QPointF* points) const
{
    if (index < 0 || index >= elementCount())
        return ClosePath;
    const Element& e = mElements[static_cast<size_t>(index)];
    if (points) {
        const int n = pointCount(e.type);
        for (int i = 0; i < n; ++i)
            points[i] = e.points[static_cast<size_t>(i)];
    }
    return e.type;
}

void BezierPath::setAssociatedPoints(const QPointF* points, int index)
{
    elementsChanged();
    if (!points || index < 0 || index >= elementCount())
        return;
    Element& e = mElements[static_cast<size_t>(index)];
    const int n = pointCount(e.type);
    for (int i = 0; i < n; ++i)
        e.points[static_cast<size_t>(i)] = points[i];
}

void BezierPath::insertElement(const Element& e, int index)
{
    elementsChanged();
    if (index < 0 || index > elementCount())
        return;
    mElements.insert(mElements.begin() + index, e);
}

void BezierPath::removeElement(int index)
{
    elementsChanged();
    if (index < 0 || index >= elementCount())
        return;
    mElements.erase(mElements.begin() + index);
}

QPointF BezierPath::currentPoint() const
{
    QPointF current;
    QPointF subpathStart;
    for (const Element& e : mElements) {
        switch (e.type) {
        case MoveTo:
            current = subpathStart = e.points[0];
            break;
        case LineTo:
            current = e.points[0];
            break;
        case CurveTo:
            current = e.points[2];
            break;
        case ClosePath:
            current = subpathStart;
            break;
        }
    }
    return current;
}

QRectF BezierPath::bounds() const
{
    // Only curves need flattening; skip the copy for straight paths.
    const bool hasCurve = std::any_of(mElements.begin(), mElements.end(),
                                      [](const Element& e) { return e.type == CurveTo; });
    if (!hasCurve)
        return boundsOfPoints(mElements);
    return boundsOfPoints(bezierPathByFlatteningPath().mElements);
}

QRectF BezierPath::controlPointBounds() const
{
    return boundsOfPoints(mElements);
}

BezierPath BezierPath::bezierPathByFlatteningPath() const
{
    return bezierPathByFlatteningPath(mFlatness);
}

BezierPath BezierPath::bezierPathByFlatteningPath(double tolerance) const
{
    if (std::isnan(tolerance) || tolerance < 0.0)
        tolerance = 0.0;
    BezierPath out;
    out.mLineWidth = mLineWidth;
    out.mFlatness = mFlatness;
    out.mElements.reserve(mElements.size());
    QPointF current;
    QPointF subpathStart;
    for (const Element& e : mElements) {
        switch (e.type) {
        case MoveTo:
            current = subpathStart = e.points[0];
            out.mElements.push_back(e);
            break;
        case LineTo:
            current = e.points[0];
            out.mElements.push_back(e);
            break;
        case CurveTo:
            flattenCurve(out.mElements, current, e.points[0], e.points[1], e.points[2],
                         FlatnessTest(current, e.points[0], e.points[1], e.points[2], tolerance), 0);
            // The last segment ends exactly on the curve's end point.
            current = e.points[2];
            break;
        case ClosePath:
            current = subpathStart;
            out.mElements.push_back(e);
            break;
        }
    }
    return out;
}

long long BezierPath::flattenedElementCount(double tolerance, long long limit) const
{
    if (std::isnan(tolerance) || tolerance < 0.0)
        tolerance = 0.0;
    long long count = 0;
    QPointF current;
    QPointF subpathStart;
    for (const Element& e : mElements) {
        if (count > limit)
            break;
        switch (e.type) {
        case MoveTo:
            current = subpathStart = e.points[0];
            ++count;
            break;
        case LineTo:
            current = e.points[0];
            ++count;
            break;
        case CurveTo:
            countCurveSegments(count, limit, current, e.points[0], e.points[1], e.points[2],
                               FlatnessTest(current, e.points[0], e.points[1], e.points[2], tolerance));
            current = e.points[2];
            break;
        case ClosePath:
            current = subpathStart;
            ++count;
            break;
        }
    }
    return count;
}

BezierPath BezierPath::bezierPathByReversingPath() const
{
    BezierPath out;
    out.mLineWidth = mLineWidth;
    out.mFlatness = mFlatness;
    out.mElements.reserve(mElements.size());

    // A subpath is an optional move, the drawing elements after it and an
    // optional close. Elements after a close without a move continue from
    // the closed subpath's start, as the pen does.
    QPointF subpathStart;
    size_t i = 0;
    const size_t n = mElements.size();
    while (i < n) {
        const size_t first = i;
        const bool hasMove = mElements[i].type == MoveTo;
        QPointF start = hasMove ? mElements[i].points[0] : subpathStart;
        if (hasMove)
            ++i;
        const size_t segBegin = i;
        while (i < n && (mElements[i].type == LineTo || mElements[i].type == CurveTo))
            ++i;
        const size_t segEnd = i;
        const bool closed = i < n && mElements[i].type == ClosePath;
        if (closed)
            ++i;
        subpathStart = start;

        if (segBegin == segEnd) {
            // Nothing drawn: keep the lone move and/or close as they were.
            for (size_t k = first; k < i; ++k)
                out.mElements.push_back(mElements[k]);
            continue;
        }
        out.moveToPoint(endPoint(mElements[segEnd - 1]));
        for (size_t k = segEnd; k-- > segBegin;) {
            const Element& e = mElements[k];
            const QPointF target = k == segBegin ? start : endPoint(mElements[k - 1]);
            if (e.type == CurveTo)
                out.curveToPoint(target, e.points[1], e.points[0]);
            else
                out.lineToPoint(target);
        }
        if (closed)
            out.closePath();
    }
    return out;
}

void BezierPath::transformUsingAffineTransform(const QTransform& t)
{
    elementsChanged();
    for (Element& e : mElements) {
        const int n = pointCount(e.type);
        for (int i = 0; i < n; ++i)
            e.points[static_cast<size_t>(i)] = t.map(e.points[static_cast<size_t>(i)]);
    }
}

} // namespace platform
