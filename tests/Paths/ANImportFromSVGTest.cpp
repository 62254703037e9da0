// The SVG reader: elements, path data, transforms, colours, the flip, and
// files from outside (malformed, hostile, huge).
#include "Classes/Paths/ANImportFromSVG.h"

#include "tests/Paths/PathsTestSupport.h"
#include "tests/TestSupport.h"

#include <QElapsedTimer>

#include <cfloat>
#include <clocale>

using namespace pathstest;

namespace {

Array parse(const QByteArray& svg, bool flip = false)
{
    ANImportFromSVG reader;
    reader.setReverseCoords(flip);
    std::optional<Array> outlines = reader.parseSVGData(svg);
    EXPECT_TRUE(outlines.has_value()) << svg.constData();
    return outlines ? *outlines : Array();
}

QString pathData(const char* d)
{
    return describe(ANImportFromSVG::PathFromData(QString::fromLatin1(d)));
}

} // namespace

TEST(ANImportFromSVG, ElementsGiveOneOutlineEachInDocumentOrder)
{
    const Array outlines = parse(svgDocument(
        "<g><rect x=\"1\" y=\"2\" width=\"10\" height=\"5\"/></g>"
        "<line x1=\"0\" y1=\"0\" x2=\"4\" y2=\"3\"/>"
        "<polyline points=\"0 0 1 1\"/>"
        "<polygon points=\"0,0 10,0 10,10\"/>"
        "<ellipse cx=\"5\" cy=\"5\" rx=\"4\" ry=\"2\"/>"
        "<circle cx=\"1\" cy=\"1\" r=\"1\"/>"
        "<path d=\"M 0 0 L 1 1\"/>"
        "<Rect width=\"3\" height=\"3\"/><svg:rect width=\"3\" height=\"3\"/><text>x</text>"));
    ASSERT_EQ(outlines.size(), 6u);
    EXPECT_EQ(describe(pathOf(outlines[0])), "M 1 2, L 11 2, L 11 7, L 1 7, Z");
    EXPECT_EQ(describe(pathOf(outlines[1])), "M 0 0, L 4 3");
    EXPECT_EQ(describe(pathOf(outlines[2])), "M 0 0, L 10 0, L 10 10, Z");
    const BezierPath ellipse = pathOf(outlines[3]);
    ASSERT_EQ(ellipse.elementCount(), 6);
    EXPECT_EQ(ellipse.element(0).points[0], QPointF(9, 5));
    const BezierPath circle = pathOf(outlines[4]);
    EXPECT_EQ(circle.element(0).points[0], QPointF(2, 1));
    EXPECT_EQ(circle.element(2).points[2], QPointF(0, 1));
    EXPECT_EQ(describe(pathOf(outlines[5])), "M 0 0, L 1 1");
}

TEST(ANImportFromSVG, EmptyResultsAndFailures)
{
    // Only polylines: an empty list, not a failure.
    ANImportFromSVG reader;
    std::optional<Array> outlines = reader.parseSVGData(svgDocument("<polyline points=\"0 0 5 5\"/>"));
    ASSERT_TRUE(outlines);
    EXPECT_TRUE(outlines->empty());

    struct Case {
        const char* what;
        QByteArray data;
    } bad[] = {
        {"unclosed element", "<svg><rect width=\"1\" height=\"1\"></svg>"},
        {"not XML", "M 0 0 L 10 10"},
        {"empty", ""},
        {"two roots", "<svg/><svg/>"},
        {"undeclared entity", "<svg><rect width=\"&nope;\" height=\"1\"/></svg>"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(reader.parseSVGData(c.data).has_value());
        // Outlines read before the error are not kept.
        EXPECT_TRUE(reader.mPaths().empty());
    }
    EXPECT_FALSE(reader.parseSVGFile(QString()));
    EXPECT_FALSE(reader.parseSVGFile(QStringLiteral("/nonexistent/file.svg")));

    // Elements without their geometry attribute give nothing; an element
    // without its numbers gives zeros.
    outlines = reader.parseSVGData(svgDocument("<path/><polygon/><rect/>"));
    ASSERT_TRUE(outlines);
    ASSERT_EQ(outlines->size(), 1u);
    EXPECT_EQ(describe(pathOf((*outlines)[0])), "M 0 0, L 0 0, L 0 0, L 0 0, Z");
}

TEST(ANImportFromSVG, ColoursFromFillAndStroke)
{
    struct Case {
        const char* attributes;
        std::optional<QRgb> fill;
        std::optional<QRgb> stroke;
    } cases[] = {
        {"", qRgb(0, 0, 0), std::nullopt},                  // neither: black fill
        {"fill=\"none\"", std::nullopt, std::nullopt},      // present but no colour: no default
        {"stroke=\"none\"", std::nullopt, std::nullopt},
        {"fill=\"#ff8000\"", qRgb(255, 128, 0), std::nullopt},
        {"fill=\"#FF8000\" stroke=\"#0000ff\"", qRgb(255, 128, 0), qRgb(0, 0, 255)},
        {"fill=\"#f80\"", qRgb(255, 136, 0), std::nullopt},  // three digits, each doubled
        {"fill=\"#ff80\"", std::nullopt, std::nullopt},      // four digits
        {"fill=\"red\"", qRgb(255, 0, 0), std::nullopt},
        {"fill=\"black\"", qRgb(0, 0, 0), std::nullopt},
        {"fill=\"SteelBlue\" stroke=\"white\"", qRgb(70, 130, 180), qRgb(255, 255, 255)},
        {"fill=\"transparent\"", std::nullopt, std::nullopt},
        {"fill=\"inherit\"", std::nullopt, std::nullopt},    // no colour keyword
        {"fill=\"rgb(255, 128, 0)\"", qRgb(255, 128, 0), std::nullopt},
        {"fill=\"RGB(100%,0%,0%)\"", qRgb(255, 0, 0), std::nullopt},
        {"fill=\"rgb(300, -5, 0)\"", qRgb(255, 0, 0), std::nullopt}, // clamped
        {"fill=\"rgb(1, 2)\"", std::nullopt, std::nullopt},
        {"fill=\"rgb(1, x, 2)\"", std::nullopt, std::nullopt},
        {"fill=\"#12345G\"", std::nullopt, std::nullopt},    // one digit not hex
        {"fill=\"# 12345\"", std::nullopt, std::nullopt},
        {"fill=\"#ff8000 \"", qRgb(255, 128, 0), std::nullopt}, // spaces around
        {"stroke=\"#00ff00\"", std::nullopt, qRgb(0, 255, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const Array outlines =
            parse(svgDocument("<rect width=\"10\" height=\"5\" " + QByteArray(c.attributes) + "/>"));
        ASSERT_EQ(outlines.size(), 1u);
        const std::optional<QColor> fill = colorOf(outlines[0], "fillColor");
        const std::optional<QColor> stroke = colorOf(outlines[0], "strokeColor");
        ASSERT_EQ(fill.has_value(), c.fill.has_value());
        ASSERT_EQ(stroke.has_value(), c.stroke.has_value());
        if (fill) {
            EXPECT_EQ(fill->rgba(), qRgba(qRed(*c.fill), qGreen(*c.fill), qBlue(*c.fill), 255));
            EXPECT_FLOAT_EQ(fill->greenF(), qGreen(*c.fill) / 255.0f);
        }
        if (stroke) {
            EXPECT_EQ(stroke->rgb(), *c.stroke);
        }
    }
}

TEST(ANImportFromSVG, PathDataCommands)
{
    struct Case {
        const char* d;
        const char* expected;
    } cases[] = {
        // Numbers where a command is expected repeat the last command.
        {"M 0 0 L 10 0 10 10 Z", "M 0 0, L 10 0, L 10 10, Z"},
        // A repeated move draws lines; a leading m is relative to the origin.
        {"m 10 10 20 0 0 20 z", "M 10 10, L 30 10, L 30 30, Z"},
        {"M 0 0 C 0 10 10 10 10 0 S 20 -10 20 0", "M 0 0, C 0 10 10 10 10 0, C 10 -10 20 -10 20 0"},
        // S after anything but a curve takes the current point.
        {"M 0 0 L 10 0 S 20 10 20 0", "M 0 0, L 10 0, C 10 0 20 10 20 0"},
        {"M 0 0 L 10 0 L 10 10 Z H 5", "M 0 0, L 10 0, L 10 10, Z, L 5 0"},
        {"m 1 1 c 1 0 2 0 3 3 s 1 1 2 0", "M 1 1, C 2 1 3 1 4 4, C 5 7 5 5 6 4"},
        {"M 1 2 h 3 v 4 V 0 H 0", "M 1 2, L 4 2, L 4 6, L 4 0, L 0 0"},
        // Separators: commas, no spaces, signs and points start numbers.
        {"M0,0L10-5l.5.5", "M 0 0, L 10 -5, L 10.5 -4.5"},
        {"M 1e1 2E-1 L +3 -.5e1", "M 10 0.2, L 3 -5"},
        // A run of command letters: each takes the numbers that follow.
        {"M 0 0 L 1 1 zm 2 2", "M 0 0, L 1 1, Z, M 2 2"},
        // A missing number keeps the previous value.
        {"M 5 6 L 7", "M 5 6, L 7 6"},
        // Data that starts with anything but a command gives nothing.
        {"10 10 L 5 5", ""},
        {"", ""},
        {"X 1 1", ""},
        // Unsupported commands end the element's data.
        {"M 0 0 L 10 0 A 5 5 0 0 1 20 0 L 30 0", "M 0 0, L 10 0"},
        {"M 0 0 Q 1 1 2 2 L 5 5", "M 0 0"},
        {"M 0 0 L 1 0 T 5 5", "M 0 0, L 1 0"},
        {"M 0 0 L 1 0 Z 5 5 L 9 9", "M 0 0, L 1 0, Z"},
        {"M 0 0 L 1 0 z 5 5", "M 0 0, L 1 0, Z"},
        {"M 1e 2", "M 1 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        EXPECT_EQ(pathData(c.d), QString::fromLatin1(c.expected));
    }
}

TEST(ANImportFromSVG, PathDataThatStartsWithANumberStillGivesAnOutline)
{
    const Array outlines = parse(svgDocument("<path d=\"10 10 L 5 5\"/><path d=\"M 0 0 A 1 1 0 0 0 1 1\"/>"));
    ASSERT_EQ(outlines.size(), 2u);
    EXPECT_TRUE(pathOf(outlines[0]).isEmpty());
    EXPECT_EQ(describe(pathOf(outlines[1])), "M 0 0");
}

TEST(ANImportFromSVG, PolygonPoints)
{
    struct Case {
        const char* points;
        const char* expected;
    } cases[] = {
        {"0,0 10,0 10,10", "M 0 0, L 10 0, L 10 10, Z"},
        {"0 0,10 0  10 10", "M 0 0, L 10 0, L 10 10, Z"},
        {"0 0 10", "M 0 0, L 10 0, Z"},       // a missing y keeps the previous one
        {"0 0 10 5 x 20 20", "M 0 0, L 10 5, Z"}, // reading ends at the letter
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        const Array outlines = parse(svgDocument("<polygon points=\"" + QByteArray(c.points) + "\"/>"));
        ASSERT_EQ(outlines.size(), 1u);
        EXPECT_EQ(describe(pathOf(outlines[0])), QString::fromLatin1(c.expected));
    }
}

TEST(ANImportFromSVG, TransformsOnTheElementOnly)
{
    struct Case {
        const char* transform;
        QPointF origin; // where the rect's first corner (1, 1) lands
    } cases[] = {
        {"matrix(1,0,0,1,10,20)", {11, 21}},
        {"matrix(1 0 0 1 10 20)", {11, 21}},
        {"matrix( 1 , 0 , 0 , 1 , 10 , 20 )", {11, 21}},
        // The kind is not looked at: translate(10,20) is the matrix (10, 20, 0, 1, 0, 0).
        {"translate(10,20)", {10, 21}},
        {"scale(2)", {2, 1}},
        {"matrix(2,0,0,2)", {2, 2}},
        {"rotate", {1, 1}},
        // Only the first transform of a list.
        {"matrix(1,0,0,1,5,0) matrix(1,0,0,1,100,100)", {6, 1}},
        {"matrix(1,0,0,1,5,x,9)", {6, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transform);
        const Array outlines = parse(
            svgDocument("<rect x=\"1\" y=\"1\" width=\"2\" height=\"2\" transform=\"" + QByteArray(c.transform) + "\"/>"));
        ASSERT_EQ(outlines.size(), 1u);
        EXPECT_EQ(pathOf(outlines[0]).element(0).points[0], c.origin);
    }
    // A group's transform and colours do not reach its members.
    const Array grouped = parse(svgDocument(
        "<g transform=\"matrix(1,0,0,1,50,50)\" fill=\"#ff0000\"><rect x=\"1\" y=\"1\" width=\"2\" height=\"2\"/></g>"));
    ASSERT_EQ(grouped.size(), 1u);
    EXPECT_EQ(pathOf(grouped[0]).element(0).points[0], QPointF(1, 1));
    EXPECT_EQ(colorOf(grouped[0], "fillColor")->rgb(), qRgb(0, 0, 0));
}

TEST(ANImportFromSVG, FlipUsesTheRootHeightAfterTheTransforms)
{
    ANImportFromSVG reader;
    reader.setReverseCoords(true);
    std::optional<Array> outlines = reader.parseSVGData(
        svgDocument("<line x1=\"0\" y1=\"10\" x2=\"0\" y2=\"30\"/>"
                    "<path d=\"M 0 0 C 1 10 2 20 3 30\" transform=\"matrix(1,0,0,1,0,5)\"/>",
                    "width=\"200px\" height=\"100px\""));
    ASSERT_TRUE(outlines);
    EXPECT_FLOAT_EQ(reader.mCanvasWidth(), 200.0f);
    EXPECT_FLOAT_EQ(reader.mCanvasHeight(), 100.0f);
    EXPECT_EQ(describe(pathOf((*outlines)[0])), "M 0 90, L 0 70");
    EXPECT_EQ(describe(pathOf((*outlines)[1])), "M 0 95, C 1 85 2 75 3 65");

    // No height: y becomes -y. The canvas size of an earlier parse stays
    // when the new root gives none.
    ANImportFromSVG plain;
    plain.setReverseCoords(true);
    outlines = plain.parseSVGData(svgDocument("<line x1=\"0\" y1=\"10\" x2=\"0\" y2=\"30\"/>", ""));
    ASSERT_TRUE(outlines);
    EXPECT_EQ(describe(pathOf((*outlines)[0])), "M 0 -10, L 0 -30");
    outlines = reader.parseSVGData(svgDocument("<line x1=\"0\" y1=\"10\" x2=\"0\" y2=\"30\"/>", ""));
    ASSERT_TRUE(outlines);
    EXPECT_EQ(describe(pathOf((*outlines)[0])), "M 0 90, L 0 70");
}

TEST(ANImportFromSVG, NumbersAreReadTheSameInEveryLocale)
{
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = before ? before : "C";
    for (const char* locale : {"de_DE.UTF-8", "fr_FR.UTF-8", "C"}) {
        std::setlocale(LC_NUMERIC, locale);
        EXPECT_EQ(pathData("M 1.5 2.25 L 3,4.5"), "M 1.5 2.25, L 3 4.5");
        EXPECT_FLOAT_EQ(ANImportFromSVG::NumberFromText(QStringLiteral("  12.75px")), 12.75f);
        EXPECT_FLOAT_EQ(ANImportFromSVG::NumberFromText(QStringLiteral("50%")), 50.0f);
        EXPECT_FLOAT_EQ(ANImportFromSVG::NumberFromText(QStringLiteral("px")), 0.0f);
        EXPECT_FLOAT_EQ(ANImportFromSVG::NumberFromText(QStringLiteral("1,5")), 1.0f);
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(ANImportFromSVG, HugeNumbersStayFiniteFloats)
{
    const Array outlines = parse(svgDocument(
        "<path d=\"M 1e39 -1e400 L 1e-400 99999999999999999999999999999999999999999999999 "
        "L 3.4028235e38 0\" transform=\"matrix(1e30,0,0,1e30,0,0)\"/>"
        "<rect x=\"inf\" y=\"nan\" width=\"1e38\" height=\"1e38\"/>"));
    ASSERT_EQ(outlines.size(), 2u);
    for (const Value& o : outlines) {
        const BezierPath p = pathOf(o);
        ASSERT_FALSE(p.isEmpty());
        for (const BezierPath::Element& e : p.elements()) {
            for (const QPointF& pt : e.points) {
                EXPECT_TRUE(std::isfinite(pt.x()) && std::isfinite(pt.y()));
                EXPECT_LE(std::fabs(pt.x()), FLT_MAX);
                EXPECT_LE(std::fabs(pt.y()), FLT_MAX);
            }
        }
    }
    EXPECT_EQ(pathOf(outlines[0]).element(0).points[0], QPointF(FLT_MAX, -FLT_MAX));
    EXPECT_EQ(pathOf(outlines[0]).element(1).points[0].x(), 0.0);
    // The outlines can be stored: the archive refuses non-finite points.
    QString error;
    EXPECT_TRUE(platform::archive::unarchiveObjectWithData(platform::archive::archivedDataWithRootObject(outlines), &error))
        << error.toStdString();
}

TEST(ANImportFromSVG, EntityBombEndsAtOnceAndExternalEntitiesAreNotRead)
{
    QByteArray bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n<!ENTITY a \"1234567890\">\n";
    char prev = 'a';
    for (char c = 'b'; c <= 'k'; ++c) {
        bomb += "<!ENTITY " + QByteArray(1, c) + " \"";
        for (int i = 0; i < 10; ++i)
            bomb += "&" + QByteArray(1, prev) + ";";
        bomb += "\">\n";
        prev = c;
    }
    bomb += "]>\n<svg><rect width=\"&k;\" height=\"1\"/><path d=\"&k;\"/><text>&k;</text></svg>\n";
    ANImportFromSVG reader;
    EXPECT_FALSE(reader.parseSVGData(bomb).has_value());

    // An external entity naming a file with numbers: nothing of the file
    // reaches the outlines.
    testsupport::ScratchDir dir;
    const QString secret = dir.file(QStringLiteral("secret.txt"));
    ASSERT_TRUE(testsupport::writeFile(secret, "777 888 999 111"));
    const QByteArray xxe = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY xxe SYSTEM \"file://" + secret.toUtf8()
                           + "\">]>\n<svg><polygon points=\"1 2 &xxe;\"/><text>&xxe;</text></svg>\n";
    std::optional<Array> outlines = reader.parseSVGData(xxe);
    if (outlines) {
        for (const Value& o : *outlines)
            EXPECT_FALSE(describe(pathOf(o)).contains(QStringLiteral("777")));
    }
}

TEST(ANImportFromSVG, ManyElementsAndFilesFromDisk)
{
    QByteArray body;
    for (int i = 0; i < 5000; ++i)
        body += "<rect x=\"" + QByteArray::number(i) + "\" width=\"1\" height=\"1\" fill=\"#102030\"/>";
    testsupport::ScratchDir dir;
    const QString file = dir.file(QStringLiteral("many.svg"));
    ASSERT_TRUE(testsupport::writeFile(file, svgDocument(body)));
    ANImportFromSVG reader;
    std::optional<Array> outlines = reader.parseSVGFile(file);
    ASSERT_TRUE(outlines);
    ASSERT_EQ(outlines->size(), 5000u);
    EXPECT_EQ(pathOf(outlines->back()).element(0).points[0], QPointF(4999, 0));
}
