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

QRect toRect(const QRectF& rect)
{
    return QRect(toPoint(rect.topLeft()), toSize(rect.size()));
}

} // namespace platform
