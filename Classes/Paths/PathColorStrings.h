// The colour-string form of colours in the path and solid dictionaries
// ("strokeColorString", "fillColorString"): "{{r, g}, {b, a}}".
#pragma once

#include "Classes/Shell/AnimoraAdditions.h"

#include <QColor>
#include <QString>

namespace PathColorStrings {

inline QString RGBAString(const QColor& color)
{
    return AnimoraAdditions::RGBAString(color);
}

inline QColor RGBAColorFromString(const QString& string)
{
    return AnimoraAdditions::RGBAColorFromString(string);
}

} // namespace PathColorStrings
