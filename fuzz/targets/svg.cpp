// SVG files: the outline reader with its path-data and transform readers,
// then what the import does with the outlines (de-duplication, revolve
// profiles).
#include "fuzz/FuzzTarget.h"

#include "Classes/Factory/GVObjectFactory.h"
#include "Classes/Paths/ANImportFromSVG.h"
#include "Classes/Paths/GVGLPathExtrude.h"
#include "Platform/Archive.h"

#include <QRectF>

#include <cfloat>
#include <cmath>

// Each seed steers the fuzzer towards a different part of the reader: basic shapes with
// transforms, path data in its many spellings, two elements of equal geometry, and an entity
// declared in the DOCTYPE and used as an attribute value.
std::vector<fuzz::Seed> fuzz::seeds()
{
    // Wraps the body in an svg root that carries a size by default; twins.svg passes an empty
    // second argument, so its root has no width or height.
    auto svg = [](const QByteArray& body, const QByteArray& root = "width=\"200\" height=\"100\"") {
        return "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" " + root + ">\n" + body + "\n</svg>\n";
    };
    return {
        {QStringLiteral("shapes.svg"),
         svg("<g transform=\"matrix(1,0,0,1,5,5)\"><rect x=\"1\" y=\"2\" width=\"10\" height=\"5\" fill=\"#ff8000\"/></g>"
             "<line x1=\"0\" y1=\"0\" x2=\"4\" y2=\"3\" stroke=\"#0000ff\"/><polygon points=\"0,0 10,0 10,10\"/>"
             "<circle cx=\"50\" cy=\"50\" r=\"20\" fill=\"none\" stroke=\"#00ff00\"/>"
             "<ellipse cx=\"5\" cy=\"5\" rx=\"4\" ry=\"2\" transform=\"translate(3 4)\"/>")},
        {QStringLiteral("paths.svg"),
         svg("<path d=\"M 0 0 L 10 0 10 10 Z H 5\"/><path d=\"m 10 10 20 0 0 20 z\" fill=\"#102030\"/>"
             "<path d=\"M0,0C0,10,10,10,10,0S20-10,20,0s1 1 2 0\" stroke=\"#aabbcc\"/>"
             "<path d=\"M 0 0 L 10 0 A 5 5 0 0 1 20 0\"/><path d=\"M1e1 2E-1 l.5.5 h-3 v+4\"/>")},
        {QStringLiteral("twins.svg"),
         svg("<rect width=\"10\" height=\"10\" stroke=\"#ff0000\" fill=\"none\"/><rect width=\"10\" height=\"10\" fill=\"#0000ff\"/>",
             "")},
        {QStringLiteral("entities.svg"),
         "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY w \"10\">]>\n<svg><rect width=\"&w;\" height=\"&w;\"/></svg>\n"},
    };
}

bool fuzz::testOneInput(const uint8_t* data, size_t size)
{
    // fromRawData does not copy: the array is a view of the fuzzer's buffer and must not outlive
    // this call.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ANImportFromSVG reader;
    reader.setReverseCoords(true);
    std::optional<platform::Array> outlines = reader.parseSVGData(bytes);
    // The same bytes as one element's path data and as a transform.
    ANImportFromSVG::PathFromData(QString::fromUtf8(bytes));
    ANImportFromSVG::parseTransform(QString::fromUtf8(bytes));
    // Tested only after the path-data and transform readers have run, so bytes that are not an SVG
    // file still reach those two.
    if (!outlines)
        return false;
    for (const platform::Value& outline : *outlines) {
        const std::optional<platform::BezierPath> path = platform::archive::decodeBezierPath(outline["path"]);
        if (!path)
            fail("an outline has no readable path");
        for (const platform::BezierPath::Element& e : path->elements()) {
            for (const QPointF& p : e.points) {
                // The coordinates are doubles, so being finite is not enough: 1e39 is a finite
                // double but lies beyond FLT_MAX, about 3.4e38, and would not fit a float.
                if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || std::fabs(p.x()) > FLT_MAX
                    || std::fabs(p.y()) > FLT_MAX)
                    fail("an outline point is not a float");
            }
        }
    }
    // Outlines are stored in documents: the archive must take them.
    if (!platform::archive::unarchiveObjectWithData(platform::archive::archivedDataWithRootObject(*outlines)))
        fail("the outlines cannot be archived and read back");
    platform::Array kept = GVGLPathExtrude::FilterPaths(*outlines);
    // An equal count is fine, as when no outline has a twin; only a larger one is an error.
    if (kept.size() > outlines->size())
        fail("de-duplication added outlines");
    // Receives the frame from the call below. Neither it nor the returned arrays are checked, so
    // this step only has to run to its end on whatever outlines were kept.
    QRectF frame;
    GVObjectFactory::GetVertexArraysFromPaths(kept, &frame);
    return true;
}
