// The character attributes a run of rich text carries: font, colour,
// underline, stroke, shadow, link and the paragraph alignment.
//
// An attribute that is not set takes the toolkit default when the text is
// drawn: Helvetica 12 points, black, no underline, no stroke, no shadow,
// no link, natural alignment. "Not set" and "set to the default" are kept
// apart because the commands that edit text tell them apart (an alignment
// command does nothing on text without a paragraph style).
#pragma once

#include <QColor>
#include <QPointF>
#include <QString>

#include <optional>

namespace platform {

// Paragraph alignment; the numbers are the ones stored in documents and
// used as control tags (natural counts as left where only four exist).
enum class TextAlignment { Left = 0, Right = 1, Center = 2, Justified = 3, Natural = 4 };

// True for 0...4; anything else is no alignment.
bool isValidTextAlignment(int value);

struct TextFont {
    QString family;
    double pointSize = 12.0;
    bool bold = false;
    bool italic = false;
    // The foundry chosen with the family where several make it ("urw" of
    // the font menu's "P052 [urw]"); empty for the one the system picks.
    // It is kept beside the family, which stays the name other programs
    // and machines know: a machine without that foundry draws the family.
    QString foundry = {};

    static QString defaultFamily() { return QStringLiteral("Helvetica"); }
    static constexpr double kDefaultPointSize = 12.0;
    // Sizes outside this range are clamped by the readers: a hostile size
    // would otherwise make drawing allocate without bound.
    static constexpr double kMinPointSize = 0.5;
    static constexpr double kMaxPointSize = 4096.0;

    static TextFont defaultFont() { return TextFont{defaultFamily(), kDefaultPointSize, false, false}; }

    bool operator==(const TextFont& o) const
    {
        return family == o.family && pointSize == o.pointSize && bold == o.bold && italic == o.italic
            && foundry == o.foundry;
    }
    bool operator!=(const TextFont& o) const { return !(*this == o); }
};

// A drop shadow under the glyphs. The offset is in points with y up (a
// shadow below the text has a negative y); the blur radius is in points.
struct TextShadow {
    QPointF offset;
    double blurRadius = 0.0;
    QColor color = QColor(0, 0, 0, 85);

    bool operator==(const TextShadow& o) const;
    bool operator!=(const TextShadow& o) const { return !(*this == o); }
};

struct TextAttributes {
    // Limits the readers keep values in (hostile values would otherwise
    // make drawing work without bound).
    static constexpr double kMaxStrokeWidth = 1000.0;
    static constexpr double kMaxShadowOffset = 16384.0;
    static constexpr double kMaxShadowBlurRadius = 1024.0;

    std::optional<TextFont> font;
    std::optional<QColor> foregroundColor;
    bool underline = false;
    // Stroke width as a percentage of the font size: 0 no stroke, positive
    // strokes the outline only, negative strokes and fills.
    double strokeWidth = 0.0;
    // Colour of the stroke; the foreground colour when not set.
    std::optional<QColor> strokeColor;
    std::optional<TextShadow> shadow;
    // Link target (a URL as text); empty for none.
    QString link;
    // The paragraph style; it belongs to paragraphs, so the alignment of a
    // paragraph's first character is the paragraph's.
    std::optional<TextAlignment> alignment;

    // The values used for drawing, with the defaults filled in.
    TextFont effectiveFont() const { return font ? *font : TextFont::defaultFont(); }
    QColor effectiveForegroundColor() const { return foregroundColor ? *foregroundColor : QColor(Qt::black); }
    QColor effectiveStrokeColor() const { return strokeColor ? *strokeColor : effectiveForegroundColor(); }
    TextAlignment effectiveAlignment() const { return alignment ? *alignment : TextAlignment::Natural; }

    // Colours compare by their 16-bit RGBA values, whatever colour model
    // they were made in.
    bool operator==(const TextAttributes& o) const;
    bool operator!=(const TextAttributes& o) const { return !(*this == o); }
};

// v limited to [low, high]; fallback when v is not a number.
inline double clampFinite(double v, double low, double high, double fallback = 0.0)
{
    if (v != v)
        return fallback;
    return v < low ? low : (v > high ? high : v);
}

// Colour equality used by the attributes (RGBA at 16 bits per channel).
bool sameColor(const QColor& a, const QColor& b);

} // namespace platform
