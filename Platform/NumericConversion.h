// Float-to-integer conversions of outside data (preferences, documents,
// pictures): a cast of a double outside the target's range is undefined
// behaviour, so every such conversion goes through these. NaN gives 0,
// values beyond the range give its nearest end, and the fraction is
// truncated toward zero (rounded where the name says so).
#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <cstdint>

namespace platform {

int clampToInt(double value);
int64_t clampToInt64(double value);
// Also clamps into [low, high] (low <= high).
int clampToInt(double value, int low, int high);
// Rounds half away from zero, as QPointF::toPoint does, before clamping.
int roundToInt(double value);

// The rounding forms of QSizeF::toSize, QPointF::toPoint and
// QRectF::toRect, safe for any input; toRect also shortens the size so
// that the right and bottom edges stay representable.
QSize toSize(const QSizeF& size);
QPoint toPoint(const QPointF& point);
QRect toRect(const QRectF& rect);

} // namespace platform
