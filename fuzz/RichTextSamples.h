// Attributed strings the rich-text targets start from: every attribute the
// program stores, non-BMP characters, tabs and line breaks.
#pragma once

#include "Platform/Text/ANAttributedString.h"

#include <QColor>
#include <QPointF>

#include <vector>

namespace fuzz {

inline std::vector<platform::ANAttributedString> richTextSamples()
{
    using platform::ANAttributedString;
    using platform::TextAttributes;
    std::vector<ANAttributedString> out;
    out.emplace_back(QStringLiteral("plain"));

    TextAttributes bold;
    bold.font = platform::TextFont{QStringLiteral("Courier"), 24.0, true, false};
    bold.foregroundColor = QColor(200, 10, 10);
    bold.alignment = platform::TextAlignment::Center;
    TextAttributes stroked;
    stroked.strokeWidth = -3.0;
    stroked.strokeColor = QColor(0, 0, 255, 128);
    stroked.underline = true;
    stroked.shadow = platform::TextShadow{QPointF(2, -2), 4.0, QColor(0, 0, 0, 85)};
    stroked.link = QStringLiteral("http://example.org/a b");
    ANAttributedString mixed(QStringLiteral("Caf\u00e9 \u20ac\t"), bold);
    mixed.appendAttributedString(ANAttributedString(QString::fromUtf8("\xf0\x9f\x98\x80 line\u2028next\n"), stroked));
    out.push_back(mixed);
    return out;
}

} // namespace fuzz
