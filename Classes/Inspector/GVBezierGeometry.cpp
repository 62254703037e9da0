/*
 * Stateless functions that give the curve view its zoom factors, canvas size, hit tests and drag
 * targets. A key drag runs keyDragTarget() and then limitKeyTarget(); a handle drag runs
 * handleDragTarget() and then, depending on the modifiers, angleGuide() or gridTen(). The zoom
 * functions replace a non-finite result by one of their bounds, so a caller can divide by what it
 * gets back.
 */
#include "Classes/Inspector/GVBezierGeometry.h"

#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANSpriteAnimation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace beziergeom {

double keyZoom(double current, double factor)
{
    const double z = current * factor;
    // The present zoom tells which way the product left the range: above 1 it ends at the upper
    // bound, otherwise, and for NaN, at the lower one.
    if (!std::isfinite(z))
        return current > 1.0 ? kMaxKeyZoom : kMinKeyZoom;
    return std::clamp(z, kMinKeyZoom, kMaxKeyZoom);
}

double sliderZoom(double sliderValue)
{
    if (!std::isfinite(sliderValue))
        return kMinSliderZoom;
    return std::max(kMinSliderZoom, sliderValue);
}

double dragZoom(double z0, double dy)
{
    const double z = z0 + dy / -100.0;
    if (!std::isfinite(z))
        return kMinDragZoom;
    return std::clamp(z, kMinDragZoom, kMaxDragZoom);
}

// The larger of the two ratios decides, so the whole band fits. At zoom 1 a band of 100 x 50 in a
// visible 400 x 400 gives 0.25 and 0.125, hence a zoom of 1 / 0.25 = 4.
double areaZoom(double z0, QSizeF band, QSizeF visible)
{
    const double rw = visible.width() > 0 ? band.width() / visible.width() : 0.0;
    const double rh = visible.height() > 0 ? band.height() / visible.height() : 0.0;
    const double r = std::max(rw, rh);
    // Written as a negation so that NaN is caught along with 0; an empty band would otherwise
    // divide by zero.
    if (!(r > 0.0))
        return kMaxDragZoom;
    const double z = z0 / r;
    return std::isfinite(z) ? std::min(z, kMaxDragZoom) : kMaxDragZoom;
}

namespace {

// Calls f with every element of the shown curves.
template <class F>
void forEachShownElement(const ANSpriteAnimation& anim, const std::vector<bool>& visibility, F f)
{
    for (int n : anim.mDynamicIndexes()) {
        // A channel beyond the end of the visibility list counts as hidden.
        if (n < 0 || static_cast<size_t>(n) >= visibility.size() || !visibility[static_cast<size_t>(n)])
            continue;
        if (const ANBezierPath* curve = anim.mDynamicParameters(n))
            for (const auto& e : curve->mBP().elements())
                f(e);
    }
}

// Widens low..high to take y in, when y is finite.
void takeValue(double y, double& low, double& high)
{
    if (!std::isfinite(y))
        return;
    low = std::min(low, y);
    high = std::max(high, y);
}

} // namespace

double canvasHeight(const ANSpriteAnimation* anim, const std::vector<bool>& visibility)
{
    if (!anim)
        return kDefaultCanvasHeight;
    // Starting from half the default on either side sets the floor: 7970 + 20 = 7990. A point at
    // 5000 raises the result to 2 * 5000 + 20 = 10020.
    double low = -kDefaultCanvasHeight / 2.0;
    double high = kDefaultCanvasHeight / 2.0;
    forEachShownElement(*anim, visibility, [&](const platform::BezierPath::Element& e) {
        // A curve element carries two control points and its end point, a closing element none,
        // and the others one.
        const int count = e.type == platform::BezierPath::CurveTo ? 3 : (e.type == platform::BezierPath::ClosePath ? 0 : 1);
        for (int i = 0; i < count; ++i)
            takeValue(e.points[static_cast<size_t>(i)].y(), low, high);
    });
    return 2.0 * std::max(std::fabs(low), std::fabs(high)) + kCanvasHeightMargin;
}

double framingCentre(const ANSpriteAnimation* anim, const std::vector<bool>& visibility)
{
    if (!anim)
        return 0.0;
    // The range starts inverted, so low <= high holds below only once a finite key value has been
    // taken in.
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    forEachShownElement(*anim, visibility, [&](const platform::BezierPath::Element& e) {
        // The key itself: a curve element's end point.
        if (e.type != platform::BezierPath::ClosePath)
            takeValue(e.points[e.type == platform::BezierPath::CurveTo ? 2 : 0].y(), low, high);
    });
    return low <= high ? low + (high - low) / 2.0 : 0.0;
}

bool segmentContainsPoint(QPointF a, QPointF b, QPointF p)
{
    const double x0 = a.x(), y0 = a.y(), x1 = b.x(), y1 = b.y();
    // Vertical and leftward segments never match, which also keeps the division by x1 - x0 below
    // from meeting zero.
    if (!(x1 > x0) || !std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1))
        return false;
    // Whole frames from trunc(x0) while below x1; only those within 2 of
    // p.x can hit, so the walk starts and stops there.
    double x = std::max(std::trunc(x0), std::ceil(p.x() - 2.0));
    for (; x < x1 && x <= p.x() + 2.0; x += 1.0) {
        // For a segment from (0, 0) to (10, 20) and p = (5, 11) the walk starts at frame 3. Frames
        // 3 and 4 give y 6 and 8, below the wanted 9..13, and frame 5 gives 10, a hit.
        const double y = (x - x0) * (y1 - y0) / (x1 - x0) + y0;
        if (x >= p.x() - 2.0 && y >= p.y() - 2.0 && y <= p.y() + 2.0)
            return true;
    }
    return false;
}

bool curveContainsPoint(const std::vector<QPointF>& points, const std::vector<size_t>& ends, QPointF p)
{
    if (points.size() < 2)
        return false;
    const auto testRange = [&](size_t from, size_t to) { // points[from..to] inclusive
        double minX = points[from].x(), maxX = minX, minY = points[from].y(), maxY = minY;
        for (size_t i = from + 1; i <= to; ++i) {
            minX = std::min(minX, points[i].x());
            maxX = std::max(maxX, points[i].x());
            minY = std::min(minY, points[i].y());
            maxY = std::max(maxY, points[i].y());
        }
        // The margin in x is one frame wider than the hit square, because the walk in
        // segmentContainsPoint() starts at trunc(x0), which can lie almost a frame left of the
        // segment.
        if (maxX < p.x() - 3.0 || minX > p.x() + 3.0 || maxY < p.y() - 2.0 || minY > p.y() + 2.0)
            return false;
        for (size_t i = from; i < to; ++i)
            if (segmentContainsPoint(points[i], points[i + 1], p))
                return true;
        return false;
    };
    if (ends.empty())
        return testRange(0, points.size() - 1);
    for (size_t j = 1; j < ends.size(); ++j) {
        // The range starts on the last point of the element before, so the joining line is tested
        // too. With ends {1, 5, 9} element 1 covers points 0..4 and element 2 points 4..8.
        const size_t from = ends[j - 1] - 1;
        const size_t to = std::min(ends[j], points.size()) - 1;
        if (to > from && testRange(from, to))
            return true;
    }
    return false;
}

double gridTen(double v)
{
    return std::trunc(v / 10.0) * 10.0;
}

QPointF gridTen(QPointF p)
{
    return QPointF(gridTen(p.x()), gridTen(p.y()));
}

ValueLimits valueLimits(int channel)
{
    if (channel == kFadeChannel)
        return {0.0, 100.0};
    if (channel == kVolumeChannel)
        return {0.0, 255.0};
    return {-HUGE_VAL, HUGE_VAL};
}

QPointF keyDragTarget(QPointF p0, QPointF m, QPointF g, bool shift, bool command)
{
    QPointF t = m;
    // The lock is applied before g is added, so the locked coordinate becomes p0 + g, the key's
    // own start. Equal distances lock to the horizontal.
    if (shift) {
        if (std::fabs(t.y() - p0.y()) > std::fabs(t.x() - p0.x()))
            t.setX(p0.x());
        else
            t.setY(p0.y());
    }
    t += g;
    return command ? gridTen(t) : t;
}

QPointF limitKeyTarget(QPointF t, int channel, double width)
{
    const ValueLimits lim = valueLimits(channel);
    const double y = std::clamp(t.y(), lim.low, lim.high);
    // The inner max keeps the bounds of clamp in order when the width is negative.
    const double x = std::clamp(t.x(), 0.0, std::max(0.0, width));
    return QPointF(x, y);
}

QPointF handleDragTarget(QPointF h0, QPointF p0, QPointF m, QPointF g, bool shift)
{
    QPointF t = m + g;
    if (shift) {
        // The mouse's travel from p0 chooses the axis, but the value held fixed is the handle's
        // own start, not the mouse's.
        if (std::fabs(m.y() - p0.y()) > std::fabs(m.x() - p0.x()))
            t.setX(h0.x());
        else
            t.setY(h0.y());
    }
    return t;
}

AngleGuide angleGuide(QPointF h, QPointF k, double zoom, double frameWidth, bool onMouseDown)
{
    AngleGuide g;
    const QPointF d = h - k;
    const double raw = std::atan2(d.y(), d.x()) * 180.0 / M_PI;
    if (!std::isfinite(raw))
        return g;
    // Truncation gives the guide a tolerance of nearly one degree on one side: 45.9 becomes 45 and
    // shows it, 44.9 becomes 44 and does not. Around zero both -0.9 and 0.9 become 0.
    const int a = static_cast<int>(std::trunc(raw));
    if (a % 15 != 0)
        return g;
    g.shown = true;
    g.degrees = a;
    const double theta = a * M_PI / 180.0;
    const double tanT = std::tan(theta);
    // The line is cut at x = 0 and x = frameWidth. At 90 degrees the tangent is huge but finite,
    // since pi is rounded, so the ends remain finite.
    g.from = QPointF(0.0, k.y() - tanT * k.x());
    g.to = QPointF(frameWidth, (frameWidth - k.x()) * tanT + k.y());
    const double r = std::hypot(d.x(), d.y());
    g.snapped = QPointF(k.x() + std::cos(theta) * r, k.y() + std::sin(theta) * r);
    // Dividing by the zoom keeps the label's distance from the ray constant on screen, 20 points
    // or 10 to the other side.
    const double m = (a >= -150 && a <= 90 ? 20.0 : -10.0) / zoom;
    const QPointF at = onMouseDown ? h : g.snapped;
    g.label = QPointF(at.x() - m * std::sin(theta), at.y() + m * std::cos(theta));
    g.text = QString::number(a) + QChar(0x00BA);
    return g;
}

} // namespace beziergeom
