/*
 * Checks that doubles become ints, 64-bit ints and Qt's integer points, sizes and rectangles
 * without overflow. One table of inputs runs through the truncating, rounding and Value routes, so
 * Value has to agree with the direct calls. Calls with explicit bounds follow, then the geometry
 * helpers, which are checked at ordinary values and at infinities, huge numbers and NaN.
 */
#include "Platform/NumericConversion.h"
#include "Platform/Value.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int64_t kI64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kI64Min = std::numeric_limits<int64_t>::min();

} // namespace

// Run under UndefinedBehaviorSanitizer (float-cast-overflow), these fail on
// any plain cast of an out-of-range double.
TEST(NumericConversionTest, OutOfRangeAndNaNValuesClampInsteadOfOverflowing)
{
    // toInt and toInt64 drop the fraction while rounded takes halves away from zero: 2.5 gives 2,
    // 2 and 3, and -2.5 gives -2, -2 and -3. The rows around 2^31 separate the widths:
    // 2147483648.0 clamps as an int but fits an int64_t.
    const struct {
        double in;
        int toInt;
        int64_t toInt64;
        int rounded;
    } cases[] = {
        {1e300, kIntMax, kI64Max, kIntMax},
        {-1e300, kIntMin, kI64Min, kIntMin},
        {kInf, kIntMax, kI64Max, kIntMax},
        {-kInf, kIntMin, kI64Min, kIntMin},
        {kNaN, 0, 0, 0},
        {-kNaN, 0, 0, 0},
        {0.0, 0, 0, 0},
        {-0.0, 0, 0, 0},
        {2.5, 2, 2, 3},
        {-2.5, -2, -2, -3},
        {-0.4, 0, 0, 0},
        {2147483647.0, kIntMax, 2147483647, kIntMax},
        {2147483647.6, kIntMax, 2147483647, kIntMax},
        {2147483648.0, kIntMax, 2147483648LL, kIntMax},
        {-2147483648.0, kIntMin, -2147483648LL, kIntMin},
        {-2147483648.9, kIntMin, -2147483648LL, kIntMin},
        {9223372036854775807.0, kIntMax, kI64Max, kIntMax}, // rounds to 2^63
        {-9223372036854775808.0, kIntMin, kI64Min, kIntMin},
        {9223372036854774784.0, kIntMax, 9223372036854774784LL, kIntMax}, // largest double below 2^63
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(platform::clampToInt(c.in), c.toInt);
        EXPECT_EQ(platform::clampToInt64(c.in), c.toInt64);
        EXPECT_EQ(platform::roundToInt(c.in), c.rounded);
        // Preference values read through Value take the same path.
        EXPECT_EQ(platform::Value(c.in).intValue(), c.toInt);
        EXPECT_EQ(platform::Value(c.in).longLongValue(), c.toInt64);
    }
    EXPECT_EQ(platform::clampToInt(1e300, 0, 252), 252);
    // NaN gives 10 here, not the 0 of the unbounded call, so the result stays within the given
    // range.
    EXPECT_EQ(platform::clampToInt(kNaN, 10, 20), 10);
    EXPECT_EQ(platform::clampToInt(-kInf, 0, 252), 0);
    EXPECT_EQ(platform::clampToInt(99.9, 0, 252), 99);
}

TEST(NumericConversionTest, GeometryConversionsRoundLikeQtAndClamp)
{
    EXPECT_EQ(platform::toSize(QSizeF(1024.4, 639.5)), QSize(1024, 640));
    EXPECT_EQ(platform::toSize(QSizeF(1e300, kNaN)), QSize(kIntMax, 0));
    EXPECT_EQ(platform::toPoint(QPointF(-kInf, -1.5)), QPoint(kIntMin, -2));
    // QRect keeps its corners: the far edge must stay an int.
    const QRect huge = platform::toRect(QRectF(1.5, 2.4, 10.6, 1e300));
    EXPECT_EQ(huge.topLeft(), QPoint(2, 2));
    EXPECT_EQ(huge.width(), 11);
    // bottom() is top + height - 1, so with top 2 the height is cut to kIntMax - 2 and top +
    // height is exactly kIntMax.
    EXPECT_EQ(huge.bottom(), kIntMax - 1);
    const QRect low = platform::toRect(QRectF(-1e300, -5.0, -1e300, kNaN));
    EXPECT_EQ(low.left(), kIntMin);
    EXPECT_EQ(low.height(), 0);
    EXPECT_EQ(platform::toRect(QRectF(0.2, -0.6, 3.0, 4.0)), QRectF(0.2, -0.6, 3.0, 4.0).toRect());
}
