/*
 * Compares text attributes field by field, sending colours through one rule by which an unset, an
 * invalid and a valid colour all differ from each other.
 */
#include "Platform/Text/TextAttributes.h"

namespace platform {

bool isValidTextAlignment(int value)
{
    return value >= 0 && value <= 4;
}

bool sameColor(const QColor& a, const QColor& b)
{
    // Validity is settled first: two invalid colours are equal, whatever their channels hold.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return a.rgba64() == b.rgba64();
}

namespace {

bool sameOptionalColor(const std::optional<QColor>& a, const std::optional<QColor>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || sameColor(*a, *b);
}

} // namespace

bool TextShadow::operator==(const TextShadow& o) const
{
    // The coordinates are compared one by one because QPointF's own comparison is approximate.
    return offset.x() == o.offset.x() && offset.y() == o.offset.y() && blurRadius == o.blurRadius && sameColor(color, o.color);
}

bool TextAttributes::operator==(const TextAttributes& o) const
{
    return font == o.font && sameOptionalColor(foregroundColor, o.foregroundColor) && underline == o.underline
        && strokeWidth == o.strokeWidth && sameOptionalColor(strokeColor, o.strokeColor) && shadow == o.shadow
        && link == o.link && alignment == o.alignment;
}

} // namespace platform
