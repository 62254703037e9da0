// Attributed strings shared by the RTF, QTextDocument and archive tests:
// each sets every attribute the readers always give back (font and
// alignment), so a faithful round trip returns an equal string.
#pragma once

#include "Platform/Text/ANAttributedString.h"

#include <limits>
#include <string>
#include <vector>

namespace textsamples {

using platform::ANAttributedString;
using platform::TextAlignment;
using platform::TextAttributes;
using platform::TextFont;
using platform::TextRange;
using platform::TextShadow;

// Filled by position in samples(), so the flag stays last: a sample given only a name and a text
// keeps it false.
struct Sample {
    std::string name;
    ANAttributedString text;
    // Carriage returns and U+2029 become line feeds in a QTextDocument.
    bool hasOtherParagraphBreaks = false;
};

// Everything except font and alignment keeps the default of TextAttributes, so a run differs from
// a plain one only by what its sample sets afterwards. The font is always set here, which is what
// lets callers write through a.font-> without a check.
inline TextAttributes base(const QString& family = QStringLiteral("Helvetica"), double size = 12.0,
                           TextAlignment alignment = TextAlignment::Natural)
{
    TextAttributes a;
    a.font = TextFont{family, size, false, false};
    a.alignment = alignment;
    return a;
}

// Appends text with attributes to s.
inline void add(ANAttributedString& s, const QString& text, const TextAttributes& a)
{
    // One call appends one run after the text already in s, so the order of calls is the order of
    // the text.
    s.appendAttributedString(ANAttributedString(text, a));
}

// Attributes whose values lie outside what a reader accepts, and what
// writing them must keep (the nearest value inside the limits).
inline TextAttributes outOfRange()
{
    TextAttributes a = base();
    // NaN has no nearest value inside a range, so the expected counterpart falls back to the 12
    // points of base().
    a.font->pointSize = std::numeric_limits<double>::quiet_NaN();
    a.strokeWidth = 1e9;
    // Only the horizontal offset and the NaN are out of range; the vertical 5 must come through
    // unchanged.
    a.shadow = TextShadow{QPointF(-1e300, 5), std::numeric_limits<double>::quiet_NaN(), QColor(0, 0, 0)};
    return a;
}

// The expected result of storing outOfRange(). It is spelled out separately because NaN compares
// unequal even to itself, so the input cannot serve as its own expectation.
inline TextAttributes outOfRangeStored()
{
    TextAttributes a = base();
    a.strokeWidth = TextAttributes::kMaxStrokeWidth;
    // The sign survives the limit: -1e300 becomes the negative maximum offset, not the positive
    // one. The NaN becomes 0.
    a.shadow = TextShadow{QPointF(-TextAttributes::kMaxShadowOffset, 5), 0, QColor(0, 0, 0)};
    return a;
}

// Builds a fresh list on each call. Each block has its own s, so no run leaks from one sample into
// the next.
inline std::vector<Sample> samples()
{
    std::vector<Sample> out;
    {
        out.push_back({"plain", ANAttributedString(QStringLiteral("Hello, world."), base())});
    }
    {
        ANAttributedString s;
        TextAttributes times = base(QStringLiteral("Times"), 24);
        times.font->bold = true;
        add(s, QStringLiteral("Bold Times "), times);
        // RTF counts font sizes in half points, so 13.5 is written as 27 and still comes back
        // exactly.
        TextAttributes serif = base(QStringLiteral("DejaVu Serif"), 13.5);
        serif.font->italic = true;
        add(s, QStringLiteral("italic serif "), serif);
        // In RTF a semicolon ends a font table entry and braces delimit groups, so this name
        // breaks the table unless it is escaped. The last character also lies outside Latin-1.
        TextAttributes both = base(QStringLiteral("Gill;Sans {odd} F\u00fctura \u65e5"), 7.5);
        both.font->bold = both.font->italic = true;
        add(s, QStringLiteral("odd family name"), both);
        out.push_back({"fonts and styles", s});
    }
    {
        // A family in each foundry the font menu offers, one this machine
        // lacks, and the same family in any foundry.
        ANAttributedString s;
        TextAttributes urw = base(QStringLiteral("P052"), 20);
        urw.font->foundry = QStringLiteral("urw");
        add(s, QStringLiteral("one foundry "), urw);
        TextAttributes other = base(QStringLiteral("P052"), 20);
        other.font->foundry = QStringLiteral("UKWN");
        add(s, QStringLiteral("another "), other);
        TextAttributes missing = base(QStringLiteral("Times"), 20);
        missing.font->foundry = QStringLiteral("Gill;Sans {odd} \u65e5");
        add(s, QStringLiteral("a foundry elsewhere "), missing);
        // Leaves the foundry unset, which must stay distinct from the first two runs of the same
        // family and size.
        add(s, QStringLiteral("any foundry"), base(QStringLiteral("P052"), 20));
        out.push_back({"foundries", s});
    }
    {
        ANAttributedString s;
        TextAttributes red = base();
        red.foregroundColor = QColor(255, 0, 0);
        add(s, QStringLiteral("red "), red);
        TextAttributes glass = base();
        glass.foregroundColor = QColor(10, 20, 250, 128);
        add(s, QStringLiteral("translucent blue "), glass);
        TextAttributes black = base();
        black.foregroundColor = QColor(0, 0, 0);
        // Black that was set must not be confused with the next run, which has no colour at all,
        // though both may look alike on screen.
        add(s, QStringLiteral("explicit black "), black);
        add(s, QStringLiteral("no colour"), base());
        out.push_back({"colours", s});
    }
    {
        ANAttributedString s;
        TextAttributes u = base();
        u.underline = true;
        add(s, QStringLiteral("underlined"), u);
        add(s, QStringLiteral(" not"), base());
        out.push_back({"underline", s});
    }
    {
        ANAttributedString s;
        TextAttributes filled = base(QStringLiteral("Helvetica"), 40);
        filled.foregroundColor = QColor(255, 255, 255);
        filled.strokeWidth = -3;
        filled.strokeColor = QColor(0, 128, 0);
        add(s, QStringLiteral("stroked and filled "), filled);
        TextAttributes outline = base(QStringLiteral("Helvetica"), 40);
        // A positive width, against the -3 of the filled run: the sign has to survive, not just
        // the size. No stroke colour is set, so none may appear.
        outline.strokeWidth = 2.5;
        add(s, QStringLiteral("outline only"), outline);
        out.push_back({"stroke", s});
    }
    {
        ANAttributedString s;
        // "Bold" is part of the family name here; the bold flag stays false.
        TextAttributes shadowed = base(QStringLiteral("Helvetica Bold"), 70, TextAlignment::Right);
        shadowed.foregroundColor = QColor(255, 255, 255);
        shadowed.shadow = TextShadow{QPointF(4, -4), 6, QColor(0, 0, 0, 179)};
        add(s, QStringLiteral("Label with shadow"), shadowed);
        TextAttributes other = base(QStringLiteral("Helvetica Bold"), 70, TextAlignment::Right);
        other.shadow = TextShadow{QPointF(-1.5, 2.25), 0, QColor(200, 0, 0, 255)};
        add(s, QStringLiteral(" second"), other);
        out.push_back({"shadow", s});
    }
    {
        ANAttributedString s;
        add(s, QStringLiteral("left\n"), base(QStringLiteral("Helvetica"), 12, TextAlignment::Left));
        add(s, QStringLiteral("right\n"), base(QStringLiteral("Helvetica"), 12, TextAlignment::Right));
        add(s, QStringLiteral("centre\n"), base(QStringLiteral("Helvetica"), 12, TextAlignment::Center));
        add(s, QStringLiteral("justified\n"), base(QStringLiteral("Helvetica"), 12, TextAlignment::Justified));
        // An empty centred paragraph: its line feed is the only character that can carry the
        // alignment.
        add(s, QStringLiteral("\n"), base(QStringLiteral("Helvetica"), 12, TextAlignment::Center));
        add(s, QStringLiteral("natural"), base());
        out.push_back({"alignment", s});
    }
    {
        ANAttributedString s;
        // The clef and the smile each take two UTF-16 units, and RTF writes units as signed 16-bit
        // numbers: the clef's first, 0xD834, is -10188. Backslash and braces are RTF syntax and
        // need escaping.
        add(s, QStringLiteral("G clef \U0001D11E, smile \U0001F600, \u65e5\u672c\u8a9e, \u20ac \u00e9 \u00fc \u0152 "
                              "\u2122 \u00a0nbsp, back\\slash {braces} ~tilde"),
            base());
        out.push_back({"characters", s});
    }
    {
        ANAttributedString s;
        // U+2028 breaks a line inside a paragraph, while a line feed ends one. The two at the end
        // check that closing empty paragraphs are not dropped.
        add(s, QStringLiteral("a\tb\u2028c\nd\te\n\n"), base());
        out.push_back({"tabs and breaks", s});
    }
    {
        ANAttributedString s;
        add(s, QStringLiteral("cr\rcrlf\r\nps\u2029ctl\u0001\u007f\u0080end"), base());
        out.push_back({"other paragraph breaks and controls", s, true});
    }
    {
        ANAttributedString s;
        add(s, QStringLiteral("see "), base());
        TextAttributes link = base();
        link.link = QStringLiteral("https://example.com/a?b=1&c=\u00e9#top");
        link.foregroundColor = QColor(0, 0, 255);
        link.underline = true;
        add(s, QStringLiteral("the "), link);
        TextAttributes boldLink = link;
        boldLink.font->bold = true;
        // The line feed makes one link run across two paragraphs.
        add(s, QStringLiteral("site\nnext"), boldLink);
        // A link without colour or underline, so a reader must not add the usual link look.
        TextAttributes otherLink = base();
        otherLink.link = QStringLiteral("mailto:someone@example.com");
        add(s, QStringLiteral(" mail"), otherLink);
        add(s, QStringLiteral(" end"), base());
        out.push_back({"links", s});
    }
    {
        ANAttributedString s;
        TextAttributes b = base();
        b.font->bold = true;
        // Written straight after an RTF control word such as \b, each of these texts could be
        // misread: a space is swallowed as the delimiter, "-3" becomes a parameter and "x" extends
        // the word to \bx.
        add(s, QStringLiteral(" 12 leading"), b);
        add(s, QStringLiteral("-3 digits after words"), base(QStringLiteral("Helvetica"), 18));
        add(s, QStringLiteral("x"), b);
        out.push_back({"delimiters", s});
    }
    // With no characters there is nothing to hold a font or alignment, so none is given.
    out.push_back({"empty", ANAttributedString()});
    return out;
}

} // namespace textsamples
