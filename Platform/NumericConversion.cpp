#include "Platform/NumericConversion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

int clampToInt(double value)
{
    if (std::isnan(value))
        return 0;
    // Both ends are exact doubles; truncation happens inside the range.
    constexpr double low = std::numeric_limits<int>::min();
    constexpr double high = std::numeric_limits<int>::max();
    if (value <= low)
        return std::numeric_limits<int>::min();
    if (value >= high)
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

int64_t clampToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is exact as a double; int64 max is not, so compare with 2^63.
    constexpr double bound = 9223372036854775808.0;
    if (value >= bound)
        return std::numeric_limits<int64_t>::max();
    if (value <= -bound)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

int clampToInt(double value, int low, int high)
{
    return std::clamp(clampToInt(value), low, high);
}

int roundToInt(double value)
{
    if (std::isnan(value))
        return 0;
    return clampToInt(value >= 0.0 ? std::floor(value + 0.5) : std::ceil(value - 0.5));
}

QSize toSize(const QSizeF& size)
{
    return QSize(roundToInt(size.width()), roundToInt(size.height()));
}

QPoint toPoint(const QPointF& point)
{
    return QPoint(roundToInt(point.x()), roundToInt(point.y()));
}

namespace {

// A QRect keeps its corners: left + length - 1 must fit an int, and Qt
// computes left + length first.
int cornerSafeLength(int64_t left, int64_t length)
{
    constexpr int64_t low = std::numeric_limits<int>::min();
    constexpr int64_t high = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(length, std::max(low + 1 - left, low), std::min(high - left, high)));
}

} // namespace

QRect toRect(const QRectF& rect)
{
    const QPoint topLeft = toPoint(rect.topLeft());
    return QRect(topLeft.x(), topLeft.y(), cornerSafeLength(topLeft.x(), roundToInt(rect.width())),
                 cornerSafeLength(topLeft.y(), roundToInt(rect.height())));
}

} // namespace platform
