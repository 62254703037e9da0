// The 3D text: glyph contours, cap and wall geometry through a geometry
// sink, sizes from the outlines and their rescaling, stored outlines,
// dictionaries and refusals; and the front cap drawn offscreen against a
// painter's fill of the same glyphs.
#include "tests/TestSupport.h"
#include "Classes/Paths/GVGL3DText.h"

#include "Classes/Document/GVGLManager.h"
#include "Classes/Objects/GeometrySink.h"
#include "Platform/Text/TextDocumentConversion.h"
#include "tests/Paths/PathsTestSupport.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <cmath>

using namespace pathstest;

namespace {

// The registry takes this name to create the class, and GetCastDict writes it back under
// className, so the tests use one constant for both directions.
const QString kText3D = QStringLiteral("GVGL3DText");
const QString kSans = QStringLiteral("DejaVu Sans");

// A single attribute set covers the whole string, so two texts made here differ only in their
// characters, family and point size.
ANAttributedString textIn(const QString& text, const QString& family, double size)
{
    platform::TextAttributes a;
    a.font = platform::TextFont{family, size, false, false};
    return ANAttributedString(text, a);
}

ANAttributedString sans(const QString& text, double size = 100.0)
{
    return textIn(text, kSans, size);
}

// An empty list gives a null rectangle of zero width and height, so a caller that divides by
// either must pass a text that has outlines.
QRectF boundsOf(const std::vector<BezierPath>& contours)
{
    QRectF r;
    for (const BezierPath& c : contours)
        r = r.isNull() ? c.bounds() : r.united(c.bounds());
    return r;
}

// Gathers all contours in one path. Filling them one by one would paint over the counter of an
// "O", since a hole only stays open when it is weighed against the contour around it.
QPainterPath painterPath(const std::vector<BezierPath>& contours)
{
    QPainterPath p;
    // Qt's default is the odd-even rule. With winding, a hole stays open when its contour runs
    // against the outer one, and two overlapping glyphs of the same direction do not cancel out.
    p.setFillRule(Qt::WindingFill);
    for (const BezierPath& c : contours) {
        for (const BezierPath::Element& e : c.elements()) {
            switch (e.type) {
            case BezierPath::MoveTo: p.moveTo(e.points[0]); break;
            case BezierPath::LineTo: p.lineTo(e.points[0]); break;
            // A curve element holds its two control points first and its end point last, the order
            // cubicTo takes.
            case BezierPath::CurveTo: p.cubicTo(e.points[0], e.points[1], e.points[2]); break;
            case BezierPath::ClosePath: p.closeSubpath(); break;
            }
        }
    }
    return p;
}

// Each test puts one 3D text into a sprite tree at path {0}; param() reads that sprite's sizes,
// where parameters 6, 7 and 8 are width, height and depth.
class Text3DTest : public SpriteTreeFixture {
protected:
    void SetUp() override
    {
        SpriteTreeFixture::SetUp();
        // The tests count contours and corners as this family draws them, and a substitute font
        // could give other numbers. A skip raised in SetUp also keeps the test body from running.
        if (!platform::text::isFontFamilyInstalled(kSans)) {
            GTEST_SKIP() << "DejaVu Sans is not installed";
        }
    }

    // A 3D text as the factory makes it: new, its text as RTF.
    GVGL3DText* make(const ANAttributedString& text, Dict extra = {}, std::map<int, double> params = {})
    {
        // These four keys are written after the caller's extras, so an extra of the same name has
        // no effect. A test that needs other values for them has to call makeWith.
        extra[QStringLiteral("newObject")] = true;
        extra[QStringLiteral("mShowInternalFaces")] = false;
        extra[QStringLiteral("mReceiveLights")] = false;
        extra[QStringLiteral("g3DStringData")] = text.RTFDFromRange(text.fullRange());
        // Width and height differ on purpose from what the outlines measure: a parameter still at
        // 600 or 300 afterwards shows that the text was not resized.
        if (params.empty())
            params = {{6, 600.0}, {7, 300.0}, {8, 50.0}};
        return makeWith(extra, params);
    }
    // Puts the dictionary into the tree as it stands, so a test decides here whether the object
    // counts as new. Returns null when the tree cannot be built, so callers must check the result
    // before using it.
    GVGL3DText* makeWith(const Dict& castDict, std::map<int, double> params = {})
    {
        if (!buildTree(Array{item(kText3D, 10, 0, 100, std::move(params), castDict)}))
            return nullptr;
        return cast<GVGL3DText>({0});
    }
    // Asks the registry directly, without a sprite, and takes a null result as the refusal. The
    // dictionary comes by value, so adding className does not touch the caller's table.
    bool refused(Dict castDict)
    {
        castDict[QStringLiteral("className")] = kText3D;
        return GVCastRegistry::createCast(kText3D, nullptr, castDict) == nullptr;
    }
    float param(int n, int atTime = 0) const { return sprite({0})->mParams()->GetAnimatedParameter(n, atTime); }
};

// A snapshot: the faces are emitted once, in the constructor, so a later SetString does not show
// in it and a test has to record again. An index beyond the recorded faces throws through at().
struct Recorded {
    RecordingGeometrySink sink;
    explicit Recorded(const GVGL3DText& text) { text.EmitFaces(sink); }
    const RecordingGeometrySink::Primitive& face(size_t i) const { return sink.primitives().at(i); }
};

} // namespace

// ---------------------------------------------------------------------------
// Glyph contours

TEST_F(Text3DTest, GlyphContoursAreClosedAndCountTheGlyphsHoles)
{
    // The counts are outer contours plus holes and separate parts: "O" is ring and counter, "i"
    // stem and dot, "B" one outline with two counters, and "lO" the sum 1 + 2. Blanks, line breaks
    // and tabs give no contour at all.
    const struct {
        const char* text;
        size_t contours;
    } cases[] = {{"O", 2}, {"l", 1}, {"i", 2}, {"B", 3}, {"lO", 3}, {" ", 0}, {"", 0}, {"\n\t", 0}, {"l\nl", 2}};
    for (const auto& c : cases) {
        const std::vector<BezierPath> contours = GVGL3DText::GlyphContours(sans(QString::fromUtf8(c.text)));
        EXPECT_EQ(contours.size(), c.contours) << c.text;
        for (const BezierPath& p : contours) {
            // Three elements are the least a closed shape can have: the move, one segment and the
            // close.
            ASSERT_GE(p.elementCount(), 3) << c.text;
            EXPECT_EQ(p.element(0).type, BezierPath::MoveTo) << c.text;
            EXPECT_EQ(p.element(p.elementCount() - 1).type, BezierPath::ClosePath) << c.text;
            // A second MoveTo would mean two contours in one path, and the count above would then
            // be too low. The last element is left out because it was just checked to be the
            // close.
            for (int i = 1; i + 1 < p.elementCount(); ++i)
                EXPECT_NE(p.element(i).type, BezierPath::MoveTo) << c.text;
        }
    }
}

TEST_F(Text3DTest, GlyphsStandOnOneBaselineByTheirAdvances)
{
    // "O" rises above the baseline (y up) and dips only by its overshoot.
    const QRectF o = boundsOf(GVGL3DText::GlyphContours(sans(QStringLiteral("O"))));
    EXPECT_GT(o.bottom(), 60.0); // the largest y
    EXPECT_LT(o.top(), 0.0);
    EXPECT_GT(o.top(), -3.0);

    // The second "l" stands one advance to the right of the first, at its
    // design advance without hinting; a line break adds nothing.
    const QRectF one = boundsOf(GVGL3DText::GlyphContours(sans(QStringLiteral("l"))));
    const QRectF two = boundsOf(GVGL3DText::GlyphContours(sans(QStringLiteral("ll"))));
    const QRectF broken = boundsOf(GVGL3DText::GlyphContours(sans(QStringLiteral("l\nl"))));
    // The box of "ll" spans one advance plus the width of one glyph, so taking away the single
    // glyph's width leaves the advance alone; the side bearings drop out.
    const double advance = two.width() - one.width();
    QRawFont raw = QRawFont::fromFont(platform::text::resolvedFont(platform::TextFont{kSans, 100.0, false, false}));
    // The raw font otherwise keeps the pixel size that the screen resolution gives it, while the
    // contours are measured at one unit per point.
    raw.setPixelSize(100.0);
    const QList<quint32> glyphs = raw.glyphIndexesForString(QStringLiteral("l"));
    ASSERT_EQ(glyphs.size(), 1);
    EXPECT_NEAR(advance, raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics).at(0).x(), 1e-3);
    EXPECT_NEAR(broken.width(), two.width(), 1e-6);
    // The first glyph starts from the same origin whatever follows it.
    EXPECT_DOUBLE_EQ(two.left(), one.left());

    // Twice the point size, twice the outline.
    const QRectF big = boundsOf(GVGL3DText::GlyphContours(sans(QStringLiteral("Hello"), 200.0)));
    const QRectF small = boundsOf(GVGL3DText::GlyphContours(sans(QStringLiteral("Hello"), 100.0)));
    // (The font engine keeps outline points to 1/64 pixel.)
    EXPECT_NEAR(big.width(), 2.0 * small.width(), 0.05);
    EXPECT_NEAR(big.height(), 2.0 * small.height(), 0.05);
}

TEST_F(Text3DTest, AMissingFontIsDrawnInTheSystemFont)
{
    const QString system = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    const std::vector<BezierPath> missing =
        GVGL3DText::GlyphContours(textIn(QStringLiteral("Ag"), QStringLiteral("No Such Family 3D"), 80.0));
    // Same text and same size as the missing family, so the contours can be compared element by
    // element and not just by their bounds.
    const std::vector<BezierPath> fallback = GVGL3DText::GlyphContours(textIn(QStringLiteral("Ag"), system, 80.0));
    // Two empty lists would pass the comparison below without proving anything.
    ASSERT_FALSE(missing.empty());
    ASSERT_EQ(missing.size(), fallback.size());
    for (size_t i = 0; i < missing.size(); ++i)
        EXPECT_EQ(missing[i], fallback[i]) << i;
    // Text without a font at all takes the system font at 140 points.
    const QRectF plain = boundsOf(GVGL3DText::GlyphContours(ANAttributedString(QStringLiteral("Ag"))));
    // Outlines grow in proportion to the point size, so the heights must stand as 140 to 80, which
    // is 1.75.
    EXPECT_NEAR(plain.height() / boundsOf(fallback).height(), 140.0 / 80.0, 2e-3);
}

// ---------------------------------------------------------------------------
// Geometry

TEST_F(Text3DTest, ABarGlyphGivesTwoTrianglesPerCapAndHardWalls)
{
    // DejaVu Sans draws "l" as one upright rectangle.
    GVGL3DText* text = make(sans(QStringLiteral("l")));
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->mVertexArray().size(), 1u);
    // Four corners and the close's copy of the last one.
    const GVGL3DText::CapOutline& cap = text->mVertexArray()[0];
    // The outline is stored open-ended in the sense of a point list: the close appears as a fifth
    // point equal to the fourth, and the walls rely on no wrap-around from it here.
    ASSERT_EQ(cap.size(), 5u);
    EXPECT_EQ(cap[4], cap[3]);
    // Every corner twice, each copy with its own side's direction.
    ASSERT_EQ(text->mExtrudeArray().size(), 1u);
    ASSERT_EQ(text->mExtrudeArray()[0].size(), 8u);

    Recorded r(*text);
    ASSERT_EQ(r.sink.primitives().size(), 3u) << "front, back, walls in this order";
    EXPECT_EQ(r.sink.misuseCount(), 0);
    EXPECT_EQ(r.face(0).mode, unsigned(GL_TRIANGLES));
    EXPECT_EQ(r.face(1).mode, unsigned(GL_TRIANGLES));
    EXPECT_EQ(r.face(2).mode, unsigned(GL_QUADS));
    // Two triangles of three corners each; the doubled closing point must not add a third one.
    EXPECT_EQ(r.face(0).vertices.size(), 6u);
    EXPECT_EQ(r.face(1).vertices.size(), 6u);
    // Eight wall points, each starting one quad of four corners, make 32.
    EXPECT_EQ(r.face(2).vertices.size(), 32u) << "one quad per outline point, the closing one included";
    EXPECT_EQ(text->mVBOs()[0].vertexCount, 4) << "shared corners are one vertex";
    // Each of the eight wall points exists once at the back and once at the front, so the 32 quad
    // corners share 16 vertices. Corners with different normals are not merged, which keeps the
    // edges hard.
    EXPECT_EQ(text->mVBOs()[2].vertexCount, 16);

    for (const auto& v : r.face(0).vertices) {
        EXPECT_FLOAT_EQ(v.position[2], 1.0f);
        EXPECT_EQ(v.normal, (std::array<float, 3>{0, 0, 1}));
        // The outline is scaled so that its bounding box runs from -1 to 1 on both axes. The bar
        // is its own bounding box, so each vertex sits exactly on a corner.
        EXPECT_NEAR(std::fabs(v.position[0]), 1.0f, 1e-6) << "the unit box";
        EXPECT_NEAR(std::fabs(v.position[1]), 1.0f, 1e-6);
        // Texture read left to right from the front...
        EXPECT_NEAR(v.texCoords.at(0)[0], (v.position[0] + 1.0f) / 2.0f, 1e-6);
        EXPECT_NEAR(v.texCoords.at(0)[1], (v.position[1] + 1.0f) / 2.0f, 1e-6);
    }
    for (const auto& v : r.face(1).vertices) {
        EXPECT_FLOAT_EQ(v.position[2], -1.0f);
        EXPECT_EQ(v.normal, (std::array<float, 3>{0, 0, -1}));
        // ... and from behind.
        EXPECT_NEAR(v.texCoords.at(0)[0], 1.0f - (v.position[0] + 1.0f) / 2.0f, 1e-6);
    }
    // Each wall quad spans back to front and its normal points out of the
    // glyph, square to its side.
    const auto& walls = r.face(2).vertices;
    int sides = 0;
    for (size_t q = 0; q + 3 < walls.size(); q += 4) {
        // Both depth limits start outside the range -1 to 1, so the first corner replaces them.
        float cx = 0, cy = 0, minZ = 2, maxZ = -2;
        for (size_t k = 0; k < 4; ++k) {
            cx += walls[q + k].position[0] / 4;
            cy += walls[q + k].position[1] / 4;
            minZ = std::min(minZ, walls[q + k].position[2]);
            maxZ = std::max(maxZ, walls[q + k].position[2]);
        }
        EXPECT_EQ(minZ, -1.0f);
        EXPECT_EQ(maxZ, 1.0f);
        // Corners 0 and 3 belong to the two ends of the side. When their x and y agree, the quad
        // joins the two copies of one corner and has no direction to test a normal against.
        const auto& a = walls[q].position;
        const auto& b = walls[q + 3].position;
        if (a[0] == b[0] && a[1] == b[1])
            continue; // a corner's zero-width quad
        ++sides;
        const auto& n = walls[q].normal;
        // The quad's centre, seen from the middle of the box, points outward. On the right side
        // the centre is (1, 0), so an outward unit normal gives 1 and an inward one -1.
        EXPECT_GT(n[0] * cx + n[1] * cy, 0.5f) << "quad " << q / 4;
        // The product of the normal with the side's direction is zero only when the two are square
        // to each other.
        EXPECT_NEAR(n[0] * (b[0] - a[0]) + n[1] * (b[1] - a[1]), 0.0f, 1e-5) << "quad " << q / 4;
    }
    // Of the eight quads four are real sides and four are the zero-width ones at the corners.
    EXPECT_EQ(sides, 4);
}

TEST_F(Text3DTest, AnOWithAHoleLeavesTheHoleOpenInBothCaps)
{
    GVGL3DText* text = make(sans(QStringLiteral("O")));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->mVertexArray().size(), 2u);
    EXPECT_EQ(text->mExtrudeArray().size(), 2u);
    Recorded r(*text);
    ASSERT_EQ(r.sink.primitives().size(), 3u);
    // No triangle covers the centre of the counter.
    const auto& tris = r.face(0).vertices;
    ASSERT_EQ(tris.size() % 3, 0u);
    // More than ten triangles, which shows that the curves were flattened into many short edges
    // and not cut to a few corners.
    ASSERT_GT(tris.size(), 30u);
    // The point is inside when it lies on the same side of all three edges. Both signs are
    // accepted, so the result does not depend on which way a triangle is wound, and a point on an
    // edge counts as inside.
    auto inside = [](const auto& a, const auto& b, const auto& c, float x, float y) {
        auto side = [](const auto& p, const auto& q, float px, float py) {
            return (q[0] - p[0]) * (py - p[1]) - (q[1] - p[1]) * (px - p[0]);
        };
        const float d1 = side(a, b, x, y), d2 = side(b, c, x, y), d3 = side(c, a, x, y);
        return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
    };
    int coverCentre = 0, coverRing = 0;
    for (size_t t = 0; t < tris.size(); t += 3) {
        coverCentre += inside(tris[t].position, tris[t + 1].position, tris[t + 2].position, 0.0f, 0.0f);
        // The ring's left edge touches x = -1, so -0.95 lies within its stroke. Exactly one hit is
        // expected there, as two would mean overlapping triangles.
        coverRing += inside(tris[t].position, tris[t + 1].position, tris[t + 2].position, -0.95f, 0.0f);
    }
    EXPECT_EQ(coverCentre, 0);
    EXPECT_EQ(coverRing, 1);
}

// ---------------------------------------------------------------------------
// Sizes

TEST_F(Text3DTest, ANewTextIsSizedByItsOutlineAndKeepsItsDepth)
{
    const ANAttributedString hello = sans(QStringLiteral("Hello"));
    GVGL3DText* text = make(hello);
    ASSERT_NE(text, nullptr);
    const QRectF outline = boundsOf(GVGL3DText::GlyphContours(hello));
    // Within the flattening tolerance of the outline's curves.
    EXPECT_NEAR(param(6), outline.width(), 2 * GVGL3DText::kOutlineFlatness);
    EXPECT_NEAR(param(7), outline.height(), 2 * GVGL3DText::kOutlineFlatness);
    EXPECT_FLOAT_EQ(param(8), 50.0f);
    // The object keeps half the width, matching a box that reaches equally far to both sides of
    // its centre.
    EXPECT_FLOAT_EQ(text->mOriginalSizeW2() * 2.0f, param(6));

    // An object that is not new keeps the size it has.
    Dict loaded = text->GetCastDict();
    // The saved dictionary would otherwise take the path of a new object, and the 600 by 300 given
    // below would be replaced by the outline's size.
    loaded[QStringLiteral("newObject")] = false;
    ASSERT_NE(makeWith(loaded, {{6, 600.0}, {7, 300.0}, {8, 50.0}}), nullptr);
    EXPECT_FLOAT_EQ(param(6), 600.0f);
    EXPECT_FLOAT_EQ(param(7), 300.0f);
}

TEST_F(Text3DTest, ANewTextScalesSizeAndKeysByTheChangeOfExtent)
{
    GVGL3DText* text = make(sans(QStringLiteral("Hello"), 50.0));
    ASSERT_NE(text, nullptr);
    ANSpriteAnimation* params = sprite({0})->mParams();
    params->AddDynamicParameter(6);
    ASSERT_TRUE(params->AddKeyFrameToAxis(6, 0, 100.0f, true));
    // Two different key values show that keys are multiplied and not overwritten: with the point
    // size doubled, 100 becomes 200 and 300 becomes 600.
    ASSERT_TRUE(params->AddKeyFrameToAxis(6, 50, 300.0f, true));
    const float height = param(7);

    text->SetString(sans(QStringLiteral("Hello"), 100.0));
    EXPECT_NEAR(param(6, 0), 200.0f, 0.1f);
    EXPECT_NEAR(param(6, 50), 600.0f, 0.3f);
    EXPECT_NEAR(param(7) / height, 2.0f, 1e-3f);
    EXPECT_EQ(text->mSpriteTime(), -1);

    // The same height, a wider outline: only size X changes, by the ratio
    // of the widths.
    const QRectF a = boundsOf(GVGL3DText::GlyphContours(sans(QStringLiteral("l-l"), 100.0)));
    const QRectF b = boundsOf(GVGL3DText::GlyphContours(sans(QStringLiteral("l----l"), 100.0)));
    // The ratio test needs equal heights, which the "l" provides because it stands taller than the
    // hyphens between.
    ASSERT_DOUBLE_EQ(a.height(), b.height());
    text->SetString(sans(QStringLiteral("l-l"), 100.0));
    // Read after the switch to "l-l", so that the ratio below covers only the step from "l-l" to
    // "l----l" and none of the earlier scaling.
    const float x = param(6, 50);
    const float y = param(7);
    text->SetString(sans(QStringLiteral("l----l"), 100.0));
    EXPECT_NEAR(param(6, 50) / x, b.width() / a.width(), 1e-4);
    EXPECT_FLOAT_EQ(param(7), y);
}

TEST_F(Text3DTest, ATextWithoutOutlinesClearsItsGeometryAndTheNextTextDoesNotDivideByZero)
{
    GVGL3DText* text = make(sans(QStringLiteral("Hello")));
    ASSERT_NE(text, nullptr);
    const float sizeX = param(6);
    text->SetString(sans(QStringLiteral("   ")));
    EXPECT_TRUE(text->mVertexArray().empty());
    EXPECT_TRUE(text->mExtrudeArray().empty());
    EXPECT_EQ(Recorded(*text).sink.primitives().size(), 0u) << "no old letters left on the stage";
    const Dict saved = text->GetCastDict();
    EXPECT_TRUE(saved.at(QStringLiteral("mVertexArray")).toArray().empty());
    // A text without outlines has no extent to scale by, so the size must stay and not fall to
    // zero.
    EXPECT_FLOAT_EQ(param(6), sizeX);

    text->SetString(sans(QStringLiteral("Hello")));
    EXPECT_TRUE(std::isfinite(param(6)));
    EXPECT_TRUE(std::isfinite(param(7)));
    // Returning to the same word restores the same width, so the empty text in between adds no
    // factor of its own.
    EXPECT_FLOAT_EQ(param(6), sizeX);
    EXPECT_EQ(Recorded(*text).sink.primitives().size(), 3u);

    // A new object of spaces only is made, shows nothing, keeps its size.
    ASSERT_NE(make(sans(QStringLiteral(" "))), nullptr);
    EXPECT_FLOAT_EQ(param(6), 600.0f);
}

// ---------------------------------------------------------------------------
// Dictionaries

TEST_F(Text3DTest, StoredOutlinesRebuildTheSameGeometryWithoutTheFont)
{
    GVGL3DText* original = make(sans(QStringLiteral("Hello")));
    ASSERT_NE(original, nullptr);
    // A copy by value, because the next makeWith builds another tree and these records must
    // outlast the original.
    const std::vector<GVVBORecord> built = original->mVBOs();
    Dict saved = original->GetCastDict();
    EXPECT_EQ(saved.at(QStringLiteral("className")).toString(), kText3D);
    // The same dictionary whose text asks for a font that is not there.
    saved[QStringLiteral("stringData")] = platform::archive::archivedDataWithAttributedString(
        textIn(QStringLiteral("Hello"), QStringLiteral("No Such Family 3D"), 100.0));
    saved[QStringLiteral("newObject")] = false;
    GVGL3DText* loaded = makeWith(saved);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->mVBOs().size(), 3u);
    for (size_t f = 0; f < 3; ++f) {
        EXPECT_EQ(loaded->mVBOs()[f].indexes, built[f].indexes) << f;
        EXPECT_EQ(loaded->mVBOs()[f].vertices, built[f].vertices) << f;
        EXPECT_EQ(loaded->mVBOs()[f].normals, built[f].normals) << f;
        EXPECT_EQ(loaded->mVBOs()[f].texCoords, built[f].texCoords) << f;
    }
    EXPECT_EQ(loaded->GetString().string(), QStringLiteral("Hello"));
}

TEST_F(Text3DTest, TheTextTravelsThroughTheCastAndUndoDictionaries)
{
    GVGL3DText* text = make(sans(QStringLiteral("Hi")));
    ASSERT_NE(text, nullptr);
    const Dict saved = text->GetCastDict();
    const std::optional<ANAttributedString> archived =
        platform::archive::unarchiveAttributedString(saved.at(QStringLiteral("stringData")).toData());
    ASSERT_TRUE(archived.has_value());
    // Held as a value to compare with after the text has been replaced and restored further down.
    const ANAttributedString held = text->GetString();
    EXPECT_EQ(held.string(), QStringLiteral("Hi"));
    EXPECT_EQ(*archived, held);
    const Array& caps = saved.at(QStringLiteral("mVertexArray")).toArray();
    ASSERT_EQ(caps.size(), text->mVertexArray().size());
    EXPECT_FLOAT_EQ(static_cast<float>(caps[0].toArray()[0][QStringLiteral("x")].doubleValue()), text->mVertexArray()[0][0][0]);
    const Array& walls = saved.at(QStringLiteral("mExtrudeArray")).toArray();
    ASSERT_EQ(walls.size(), text->mExtrudeArray().size());
    // The second wall point is taken, and its ny, to show that the normals are stored along with
    // the positions.
    EXPECT_FLOAT_EQ(static_cast<float>(walls[0].toArray()[1][QStringLiteral("ny")].doubleValue()), text->mExtrudeArray()[0][1].ny);

    // The undo dictionary carries the text only when its key is asked for; the empty key list
    // below must leave it out.
    const Dict undo = text->GetUndoCastDictWithKeys({QStringLiteral("stringData")});
    EXPECT_EQ(undo.count(QStringLiteral("stringData")), 1u);
    EXPECT_EQ(text->GetUndoCastDictWithKeys({}).count(QStringLiteral("stringData")), 0u);

    text->SetString(sans(QStringLiteral("Bye")));
    text->SetUndoCastDictWithDict(undo);
    EXPECT_EQ(text->GetString(), held);
    // Another class's undo dictionary leaves the text alone.
    Dict foreign = undo;
    // Only the class name differs from the dictionary that just restored the text, so the name
    // alone must make the object ignore it.
    foreign[QStringLiteral("className")] = QStringLiteral("GVGLText");
    text->SetString(sans(QStringLiteral("Bye")));
    text->SetUndoCastDictWithDict(foreign);
    EXPECT_EQ(text->GetString().string(), QStringLiteral("Bye"));
}

TEST_F(Text3DTest, UnreadableTextsAreRefusedAndBadOutlinesRebuilt)
{
    const ANAttributedString hello = sans(QStringLiteral("Hello"));
    const QByteArray rtf = hello.RTFDFromRange(hello.fullRange());
    // The third row fixes the precedence: when stringData is present but unreadable, the object is
    // refused and does not fall back to the good RTF beside it.
    const struct {
        const char* name;
        Dict dict;
    } refusals[] = {
        {"archive of garbage", {{QStringLiteral("stringData"), Value(QByteArray("bplist00garbage"))}}},
        {"archive of a string", {{QStringLiteral("stringData"), Value(QStringLiteral("Hello"))}}},
        {"bad archive beside good RTF",
         {{QStringLiteral("stringData"), Value(QByteArray("x"))}, {QStringLiteral("g3DStringData"), Value(rtf)}}},
        {"RTF that is not RTF", {{QStringLiteral("g3DStringData"), Value(QByteArray("plain words"))}}},
        {"RTF of a number", {{QStringLiteral("g3DStringData"), Value(3)}}},
    };
    for (const auto& r : refusals)
        EXPECT_TRUE(refused(r.dict)) << r.name;

    // No text at all: the default text.
    Dict none;
    none[QStringLiteral("className")] = kText3D;
    std::unique_ptr<GVGLObject> made = GVCastRegistry::createCast(kText3D, nullptr, none);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<GVGL3DText*>(made.get())->GetString().string(), QStringLiteral("Animora"));

    // Stored outlines with a bad point, or only one of the two arrays:
    // rebuilt from the text.
    Dict point{{QStringLiteral("x"), Value(std::nan(""))}, {QStringLiteral("y"), Value(1.0)}};
    const struct {
        const char* name;
        Value caps;
        Value walls;
    } outlines[] = {
        {"not a number", Value(Array{Value(Array{Value(point)})}), Value(Array{})},
        {"caps only", Value(Array{Value(Array{Value(Dict{{QStringLiteral("x"), Value(1)}, {QStringLiteral("y"), Value(1)}})})}),
         Value()},
        {"a string for a contour", Value(Array{Value(QStringLiteral("x"))}), Value(Array{})},
    };
    for (const auto& o : outlines) {
        Dict d{{QStringLiteral("g3DStringData"), Value(rtf)}, {QStringLiteral("className"), Value(kText3D)}};
        d[QStringLiteral("mVertexArray")] = o.caps;
        // A null value stands for an absent key, which gives the case where only the caps were
        // stored.
        if (!o.walls.isNull())
            d[QStringLiteral("mExtrudeArray")] = o.walls;
        std::unique_ptr<GVGLObject> cast = GVCastRegistry::createCast(kText3D, nullptr, d);
        ASSERT_NE(cast, nullptr) << o.name;
        // The stored lists hold one contour each while "Hello" has at least one per letter, so a
        // matching count means that the outlines were made anew.
        EXPECT_EQ(static_cast<GVGL3DText*>(cast.get())->mVertexArray().size(), GVGL3DText::GlyphContours(hello).size())
            << o.name;
    }
}

TEST_F(Text3DTest, OlderDocumentsHideTheInsideOfOpaqueTexts)
{
    const int saved = gCurrentObjectVersion;
    const ANAttributedString hello = sans(QStringLiteral("Hi"));
    // The dictionary asks for internal faces every time. Up to version 908 that wish is overridden
    // for an opaque text, and from 909 on it is kept.
    const struct {
        int version;
        bool expected;
    } cases[] = {{908, false}, {909, true}, {GVGLManager::kFileVersion, true}};
    for (const auto& c : cases) {
        gCurrentObjectVersion = c.version;
        Dict d{{QStringLiteral("g3DStringData"), Value(hello.RTFDFromRange(hello.fullRange()))},
               {QStringLiteral("mShowInternalFaces"), Value(true)}};
        GVGL3DText* text = makeWith(d);
        // The version is global, so it is put back before the assertion; a failure that leaves the
        // test early would otherwise carry the old version into later tests.
        gCurrentObjectVersion = saved;
        ASSERT_NE(text, nullptr) << c.version;
        EXPECT_EQ(text->GetShowInternalFaces(), c.expected) << c.version;
    }
}

// ---------------------------------------------------------------------------
// Drawn

TEST_F(Text3DTest, TheFrontCapCoversThePaintedGlyphs)
{
    constexpr int kSize = 256;
    OffscreenFrame frame(kSize);
    if (!frame.valid())
        ANIMORA_NO_GL("no OpenGL context on this display");
    // Large glyphs: the flattening error stays well under a pixel.
    const ANAttributedString hello = sans(QStringLiteral("Hello"), 400.0);
    GVGL3DText* text = make(hello);
    ASSERT_NE(text, nullptr);

    // The unit box fills the frame; only the front cap, in white.
    frame.start(1.5);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit box maps onto the whole frame. The depth range of -2 to 2 keeps the cap at z = 1
    // well inside and away from the clipping planes.
    glOrtho(-1, 1, -1, 1, -2, 2);
    glMatrixMode(GL_MODELVIEW);
    // Culling is off so that the triangles' winding cannot hide the cap, and texturing is off so
    // that every covered pixel is plain white.
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glColor3f(1, 1, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    text->DrawFace(0);
    glDisableClientState(GL_VERTEX_ARRAY);
    const QImage drawn = frame.read();

    // The same glyphs filled by a painter, the bounding box on the frame.
    const std::vector<BezierPath> contours = GVGL3DText::GlyphContours(hello);
    const QRectF box = boundsOf(contours);
    QImage painted(kSize, kSize, QImage::Format_RGB32);
    painted.fill(Qt::black);
    {
        // The block ends the painter before the image is read.
        QPainter p(&painted);
        p.setRenderHint(QPainter::Antialiasing, false);
        // Points are moved first and scaled second, because the painter applies the last call
        // first. The largest y goes to row 0, and the smallest, one box height lower, is turned by
        // the negative factor into 256, since image rows count downward.
        p.scale(kSize / box.width(), -kSize / box.height());
        p.translate(-box.left(), -box.bottom());
        p.fillPath(painterPath(contours), Qt::white);
    }
    // Counts the pixels lit in both pictures and in either one. Their ratio falls for missing
    // parts as well as for extra ones, so a filled counter lowers it just as a lost letter does.
    int both = 0, either = 0, drawnCount = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const bool a = qRed(drawn.pixel(x, y)) > 127;
            const bool b = qRed(painted.pixel(x, y)) > 127;
            both += a && b;
            either += a || b;
            drawnCount += a;
        }
    }
    // Requires more than 6553 lit pixels, so an empty frame fails here with a clear message.
    ASSERT_GT(drawnCount, kSize * kSize / 10) << "the cap was drawn";
    EXPECT_GE(double(both) / double(either), 0.97);
}

TEST_F(Text3DTest, ANewStringReachesTheNextDrawAndTheCallersArraysStay)
{
    constexpr int kSize = 128;
    OffscreenFrame frame(kSize);
    if (!frame.valid())
        ANIMORA_NO_GL("no OpenGL context on this display");
    // "l" is a bar filling the unit box; "O" a ring with a hole.
    GVGL3DText* text = make(sans(QStringLiteral("l"), 200.0));
    ASSERT_NE(text, nullptr);
    const auto drawFront = [&] {
        frame.start(1.0);
        glDisable(GL_CULL_FACE);
        glDisable(GL_TEXTURE_2D);
        glColor3f(1, 1, 1);
        glEnableClientState(GL_VERTEX_ARRAY);
        text->DrawFace(0);
        // Queried before the helper switches the array off itself, as the answer would otherwise
        // be false every time.
        const bool arraysKept = glIsEnabled(GL_VERTEX_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        EXPECT_TRUE(arraysKept) << "the first draw kept the caller's vertex array on";
        const QImage image = frame.read();
        int lit = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                lit += qRed(image.pixel(x, y)) > 127;
        return lit;
    };
    const int bar = drawFront();
    EXPECT_GT(bar, kSize * kSize * 9 / 10);
    // Two rebuilds before the next frame: the last one is drawn.
    text->SetString(sans(QStringLiteral("i"), 200.0));
    // The "i" is replaced before it is ever drawn, so the draw has to pick up the latest geometry
    // and not the first change after the last frame.
    text->SetString(sans(QStringLiteral("O"), 200.0));
    const int ring = drawFront();
    EXPECT_GT(ring, kSize * kSize / 4);
    // The limits are 4096 and 13107 of 16384 pixels. The old bar lit more than 14745, so it would
    // fail the upper one if it were still being drawn.
    EXPECT_LT(ring, kSize * kSize * 8 / 10);
}
