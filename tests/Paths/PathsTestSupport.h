// Helpers of the path, solid and SVG tests: outlines built and read back
// in their dictionary form, and SVG text wrapped in a document.
#pragma once

#include "Platform/Archive.h"
#include "Platform/BezierPath.h"
#include "Platform/Value.h"

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QString>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace pathstest {

using platform::Array;
using platform::BezierPath;
using platform::Dict;
using platform::Value;

inline BezierPath pathOf(const Value& outline)
{
    std::optional<BezierPath> p = platform::archive::decodeBezierPath(outline[QStringLiteral("path")]);
    EXPECT_TRUE(p.has_value());
    return p ? *p : BezierPath();
}

inline std::optional<QColor> colorOf(const Value& outline, const char* key)
{
    const Value& v = outline[QString::fromLatin1(key)];
    if (v.isNull())
        return std::nullopt;
    return platform::archive::decodeColor(v);
}

// The element kinds and end points of a path, as text ("M 0 0, L 10 0, Z").
inline QString describe(const BezierPath& path)
{
    QStringList parts;
    for (const BezierPath::Element& e : path.elements()) {
        switch (e.type) {
        case BezierPath::MoveTo:
            parts << QStringLiteral("M %1 %2").arg(e.points[0].x()).arg(e.points[0].y());
            break;
        case BezierPath::LineTo:
            parts << QStringLiteral("L %1 %2").arg(e.points[0].x()).arg(e.points[0].y());
            break;
        case BezierPath::CurveTo:
            parts << QStringLiteral("C %1 %2 %3 %4 %5 %6")
                         .arg(e.points[0].x())
                         .arg(e.points[0].y())
                         .arg(e.points[1].x())
                         .arg(e.points[1].y())
                         .arg(e.points[2].x())
                         .arg(e.points[2].y());
            break;
        case BezierPath::ClosePath:
            parts << QStringLiteral("Z");
            break;
        }
    }
    return parts.join(QStringLiteral(", "));
}

inline QByteArray svgDocument(const QByteArray& body, const QByteArray& rootAttributes = "width=\"200\" height=\"100\"")
{
    return "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" " + rootAttributes + ">\n" + body
           + "\n</svg>\n";
}

// An outline dictionary of a path with the given colours (none when
// invalid).
inline Dict outline(const BezierPath& path, const QColor& fill = QColor(), const QColor& stroke = QColor())
{
    Dict d;
    d[QStringLiteral("path")] = platform::archive::encodeBezierPath(path);
    if (fill.isValid())
        d[QStringLiteral("fillColor")] = platform::archive::encodeColor(fill);
    if (stroke.isValid())
        d[QStringLiteral("strokeColor")] = platform::archive::encodeColor(stroke);
    return d;
}

inline BezierPath rectPath(double x, double y, double w, double h)
{
    BezierPath p;
    p.moveToPoint(QPointF(x, y));
    p.lineToPoint(QPointF(x + w, y));
    p.lineToPoint(QPointF(x + w, y + h));
    p.lineToPoint(QPointF(x, y + h));
    p.closePath();
    return p;
}

} // namespace pathstest
