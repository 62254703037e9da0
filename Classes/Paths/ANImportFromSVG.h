// Reads the outlines of an SVG file: one outline dictionary per drawing
// element, with its fill and stroke colour.
//
// A small subset is understood: the root's "width" and "height", rect,
// line, polygon, circle, ellipse and path (commands M L C S H V Z in both
// cases), a matrix transform on the element itself, and colours written as
// "#rgb", "#rrggbb", "rgb(r, g, b)" or a colour keyword. Document structure (groups, styles,
// nesting) plays no part. Everything else is skipped: a path's or a
// polygon's data ends at the first item that is not understood (arcs,
// quadratic curves, numbers after a close) and reading goes on with the
// next element.
//
// Outline dictionary: "path" (an archived NSBezierPath, coordinates as
// 32-bit floats), "fillColor" and "strokeColor" (archived NSColor), each
// colour only when the element gives one; an element with neither a "fill"
// nor a "stroke" attribute gets an opaque black fill.
//
// The files come from outside: external entities are never read, entity
// expansion is bounded, the file size is bounded, and numbers are read in
// the C locale whatever the user's locale is.
#pragma once

#include "Platform/BezierPath.h"
#include "Platform/Value.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QString>
#include <QTransform>

#include <optional>
#include <vector>

class ANImportFromSVG {
public:
    // Attribute name -> value, as the element carries them.
    using Attributes = QHash<QString, QString>;

    // Larger files are not read (the whole file is held in memory).
    static constexpr qint64 kMaxFileSize = 256 * 1024 * 1024;
    // Characters one entity reference may expand to.
    static constexpr int kEntityExpansionLimit = 4096;

    ANImportFromSVG() = default;

    void setReverseCoords(bool reverse) { m_reverseCoords = reverse; }
    bool reverseCoords() const { return m_reverseCoords; }
    float mCanvasWidth() const { return m_mCanvasWidth; }
    float mCanvasHeight() const { return m_mCanvasHeight; }

    // The outlines of the file, nothing when it cannot be read or is no
    // well-formed XML (the outlines read before the error are dropped).
    std::optional<platform::Array> parseSVGFile(const QString& path);
    std::optional<platform::Array> parseSVGData(const QByteArray& data);

    // ---- element readers
    void startSvgTag(const Attributes& attributes);
    void startGroup(const Attributes&) {}
    void endSvgTag() {}
    void endGroup() {}
    void parseRectangle(const Attributes& attributes);
    void parseLine(const Attributes& attributes);
    void parsePolygon(const Attributes& attributes);
    void parseCircle(const Attributes& attributes);
    void parseOval(const Attributes& attributes);
    void parsePath(const Attributes& attributes);

    // Every transform is read as matrix(a, b, c, d, e, f): the text up to
    // the first "(" is skipped, then up to six numbers; missing entries
    // keep the identity's values.
    static QTransform parseTransform(const QString& text);
    // "#rgb", "#rrggbb", "rgb(r, g, b)" (0-255 or percentages) or a colour
    // keyword such as "black"; "none" and anything else give no colour.
    static std::optional<QColor> parseRGBColor(const QString& text);
    // Sets "fillColor" and "strokeColor" of the outline from "fill" and
    // "stroke" (opaque black fill when neither attribute is there).
    static void parseCommonAttributes(const Attributes& attributes, platform::Dict& intoPath);
    // y becomes mCanvasHeight - y for every point of every outline.
    void flipPaths();

    // The path of "d" path data, and the leading number of an attribute
    // text (0 when there is none), as the element readers read them.
    static platform::BezierPath PathFromData(const QString& data);
    static float NumberFromText(const QString& text);

    // The outlines of the last parse so far.
    const std::vector<platform::Dict>& mPaths() const { return m_mPaths; }

private:
    // Transforms, stores and appends one outline.
    void AddOutline(platform::BezierPath path, const Attributes& attributes);
    void StartElement(const QString& name, const Attributes& attributes);

    std::vector<platform::Dict> m_mPaths;
    float m_mCanvasWidth = 0.0f;
    float m_mCanvasHeight = 0.0f;
    bool m_reverseCoords = false;
};
