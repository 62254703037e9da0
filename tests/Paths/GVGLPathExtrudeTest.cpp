// The extruded solid: outline pipeline, walls and caps, sizes, stored
// outlines, the copy as a mesh, refusals; and a ring drawn offscreen.
#include "tests/TestSupport.h"
#include "Classes/Paths/GVGLPathExtrude.h"

#include "tests/Paths/PathsTestSupport.h"

#include <cmath>
#include <limits>

using namespace pathstest;

namespace {

const QString kExtrude = QStringLiteral("GVGLPathExtrude");

class ExtrudeTest : public SpriteTreeFixture {
protected:
    // One extruded solid of the outlines, made as the import makes it.
    GVGLPathExtrude* make(const Array& outlines, Dict extra = {}, std::map<int, double> params = {})
    {
        extra[QStringLiteral("newObject")] = true;
        extra[QStringLiteral("mReceiveLights")] = false;
        extra[QStringLiteral("gPaths")] = outlines;
        if (!buildTree(Array{item(kExtrude, 16, 0, 100, std::move(params), std::move(extra))}))
            return nullptr;
        return cast<GVGLPathExtrude>({0});
    }
    // Whether the dictionary makes no object.
    bool refused(const Dict& castDict)
    {
        Dict d = castDict;
        d[QStringLiteral("className")] = kExtrude;
        return GVCastRegistry::createCast(kExtrude, nullptr, d) == nullptr;
    }
};

QColor rgb(int r, int g, int b)
{
    return QColor::fromRgbF(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
}

BezierPath circlePath(double cx, double cy, double r)
{
    BezierPath p;
    p.appendBezierPathWithOvalInRect(QRectF(cx - r, cy - r, 2 * r, 2 * r));
    return p;
}

double pairAngleDegrees(const GVGLPathExtrude::WallVertex& v)
{
    double a = std::atan2(v.nx, v.ny) * 180.0 / M_PI;
    return a < 0 ? a + 360.0 : a;
}

} // namespace

TEST_F(ExtrudeTest, SquareWallsHaveHardCornersAndAHardSeam)
{
    // A move and four lines ending on the start, stroked.
    BezierPath square;
    square.moveToPoint({0, 0});
    square.lineToPoint({10, 0});
    square.lineToPoint({10, 10});
    square.lineToPoint({0, 10});
    square.lineToPoint({0, 0});
    GVGLPathExtrude* solid = make(Array{outline(square, QColor(), rgb(255, 0, 0))});
    ASSERT_NE(solid, nullptr);
    ASSERT_EQ(solid->mExtrudeArray().size(), 1u);
    const auto& wall = solid->mExtrudeArray()[0];
    ASSERT_EQ(wall.size(), 8u);
    // Each side its own pair of vertices with one direction: 0, 90, 180, 270.
    const double sides[4] = {0, 90, 180, 270};
    for (int s = 0; s < 4; ++s) {
        EXPECT_NEAR(pairAngleDegrees(wall[2 * s]), sides[s], 1e-4) << s;
        EXPECT_NEAR(pairAngleDegrees(wall[2 * s + 1]), sides[s], 1e-4) << s;
    }
    // The seam turns by 270 degrees and stays hard.
    EXPECT_NE(pairAngleDegrees(wall.front()), pairAngleDegrees(wall.back()));
    EXPECT_EQ(solid->mTotExtrudeVertex(), 16u);
    EXPECT_EQ(solid->mTotExtrudeIndex(), 28u);
    // Three of the seven quads have no width (the corners).
    int flat = 0;
    const auto& idx = solid->ExtrudeIndices();
    const auto& v = solid->ExtrudeVertices();
    for (size_t q = 0; q < idx.size(); q += 4) {
        const float dx = v[idx[q] * 3] - v[idx[q + 3] * 3];
        const float dy = v[idx[q] * 3 + 1] - v[idx[q + 3] * 3 + 1];
        if (dx == 0 && dy == 0)
            ++flat;
    }
    EXPECT_EQ(flat, 3);
    // Scaled into -1..1, the walls from z -1 to +1, normals flat per side.
    EXPECT_FLOAT_EQ(wall[0].x, -1.0f);
    EXPECT_FLOAT_EQ(wall[2].x, 1.0f);
    const auto& n = solid->ExtrudeNormals();
    EXPECT_EQ(n[0], n[3]);
    EXPECT_EQ(v[2], -1.0f);
    EXPECT_EQ(v[5], 1.0f);
    // Cap: four unique corners, two triangles.
    EXPECT_EQ(solid->mTotFrontVertex(), 4u);
    EXPECT_EQ(solid->mTotFrontIndex(), 6u);
    // A stroke only: the stroke colours the walls, the caps stay white.
    EXPECT_EQ(solid->GetColorFromFace(2).rgb(), qRgb(255, 0, 0));
    EXPECT_EQ(solid->GetColorFromFace(0).rgb(), qRgb(255, 255, 255));
}

TEST_F(ExtrudeTest, CirclesHaveSmoothWallsAndCurvesThatTurnSharplyStartHard)
{
    GVGLPathExtrude* circle = make(Array{outline(circlePath(0, 0, 50), rgb(0, 0, 255))});
    ASSERT_NE(circle, nullptr);
    const auto& wall = circle->mExtrudeArray().at(0);
    ASSERT_GT(wall.size(), 16u);
    // Consecutive curve points share vertices: no repeated position.
    for (size_t i = 1; i < wall.size() - 1; ++i)
        EXPECT_FALSE(wall[i].x == wall[i - 1].x && wall[i].y == wall[i - 1].y) << i;
    // The seam is averaged: first and last carry the same pair.
    EXPECT_FLOAT_EQ(wall.front().nx, wall.back().nx);
    EXPECT_FLOAT_EQ(wall.front().ny, wall.back().ny);
    // Fill only: the walls take the fill colour.
    EXPECT_EQ(circle->GetColorFromFace(2).rgb(), qRgb(0, 0, 255));
    EXPECT_EQ(circle->GetColorFromFace(0).rgb(), qRgb(0, 0, 255));

    // Right, then a curve turning up by 90 degrees: the corner vertex is
    // repeated with the new direction.
    BezierPath corner;
    corner.moveToPoint({0, 0});
    corner.curveToPoint({10, 0}, {3, 0}, {7, 0});
    corner.curveToPoint({10, 10}, {10, 3}, {10, 7});
    GVGLPathExtrude* bent = make(Array{outline(corner, QColor(), rgb(0, 255, 0))});
    ASSERT_NE(bent, nullptr);
    const auto& w = bent->mExtrudeArray().at(0);
    int repeats = 0;
    for (size_t i = 1; i < w.size(); ++i) {
        if (w[i].x == w[i - 1].x && w[i].y == w[i - 1].y) {
            ++repeats;
            EXPECT_NEAR(pairAngleDegrees(w[i - 1]), 0, 1e-3);
            EXPECT_NEAR(pairAngleDegrees(w[i]), 90, 1e-3);
        }
    }
    EXPECT_EQ(repeats, 1);
}

TEST_F(ExtrudeTest, SizesComeFromTheOutlineAndFlatOutlinesDivideByOne)
{
    GVGLPathExtrude* solid = make(Array{outline(rectPath(10, 20, 200, 100), rgb(9, 9, 9))});
    ASSERT_NE(solid, nullptr);
    float min = 0, max = 0;
    EXPECT_FLOAT_EQ(solid->GetDeltaX(&min, &max), 110.0f);
    EXPECT_FLOAT_EQ(min, 10.0f);
    EXPECT_FLOAT_EQ(max, 210.0f);
    EXPECT_FLOAT_EQ(solid->GetDeltaY(nullptr, nullptr), 70.0f);
    GVSprite* s = sprite({0});
    EXPECT_FLOAT_EQ(s->mParams()->GetAnimatedParameter(6, 0), 200.0f);
    EXPECT_FLOAT_EQ(s->mParams()->GetAnimatedParameter(7, 0), 100.0f);
    // Depth: twice the base's half depth (half of the item's size 100).
    EXPECT_FLOAT_EQ(s->mParams()->GetAnimatedParameter(8, 0), 100.0f);
    EXPECT_FLOAT_EQ(solid->GetSizeW2(), 100.0f);
    EXPECT_FLOAT_EQ(solid->GetSizeH2(), 50.0f);

    // A horizontal line: half height 0, y divided by 1.
    BezierPath line;
    line.moveToPoint({0, 5});
    line.lineToPoint({10, 5});
    GVGLPathExtrude* flat = make(Array{outline(line, QColor(), rgb(1, 2, 3))});
    ASSERT_NE(flat, nullptr);
    EXPECT_FLOAT_EQ(flat->GetSizeH2(), 0.0f);
    for (const auto& p : flat->mFaceArray().at(0))
        EXPECT_FLOAT_EQ(p[1], 0.0f);
    for (const auto& v : flat->mExtrudeArray().at(0))
        EXPECT_FLOAT_EQ(v.y, 0.0f);
}

TEST_F(ExtrudeTest, DuplicateOutlinesAreDroppedAndShareTheirColours)
{
    BezierPath a;
    a.moveToPoint({0, 0});
    a.curveToPoint({10, 0}, {2, 5}, {8, 5});
    a.lineToPoint({0, 0});
    BezierPath b; // the same ends, other control points
    b.moveToPoint({0.004, 0});
    b.curveToPoint({10, 0}, {1, -7}, {9, -7});
    b.lineToPoint({0, 0.009});
    BezierPath c; // another end point
    c.moveToPoint({0, 0});
    c.lineToPoint({10, 0.02});
    c.lineToPoint({0, 0});

    EXPECT_TRUE(GVGLPathExtrude::Path(outline(a), outline(b)));
    EXPECT_FALSE(GVGLPathExtrude::Path(outline(a), outline(c)));
    EXPECT_FALSE(GVGLPathExtrude::Path(outline(a), outline(rectPath(0, 0, 1, 1))));
    // Negative coordinates are cut toward zero: -0.004 and 0.004 are equal.
    BezierPath negative = a;
    negative.removeAllPoints();
    negative.moveToPoint({-0.004, 0});
    negative.curveToPoint({10, 0}, {2, 5}, {8, 5});
    negative.lineToPoint({0, 0});
    EXPECT_TRUE(GVGLPathExtrude::Path(outline(a), outline(negative)));

    Array outlines{outline(a, rgb(255, 0, 0)), outline(c, rgb(0, 0, 255)), outline(b, rgb(0, 255, 0), rgb(1, 1, 1)),
                   outline(rectPath(0, 0, 1, 1), QColor(), rgb(7, 7, 7))};
    const Array kept = GVGLPathExtrude::FilterPaths(outlines);
    ASSERT_EQ(kept.size(), 3u);
    // The first keeps its fill and gains the dropped one's stroke.
    EXPECT_EQ(colorOf(kept[0], "fillColor")->rgb(), qRgb(255, 0, 0));
    EXPECT_EQ(colorOf(kept[0], "strokeColor")->rgb(), qRgb(1, 1, 1));
    // A fill without stroke becomes the stroke too.
    EXPECT_EQ(colorOf(kept[1], "strokeColor")->rgb(), qRgb(0, 0, 255));
    EXPECT_FALSE(colorOf(kept[2], "fillColor"));
    // Changed in place.
    EXPECT_EQ(colorOf(outlines[0], "strokeColor")->rgb(), qRgb(1, 1, 1));

    // Through the solid: two identical rectangles, one stroked and one
    // filled, make one outline with both colours.
    GVGLPathExtrude* solid = make(Array{outline(rectPath(0, 0, 10, 10), QColor(), rgb(200, 0, 0)),
                                        outline(rectPath(0, 0, 10, 10), rgb(0, 0, 200))});
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->mFaceArray().size(), 1u);
    EXPECT_EQ(solid->GetColorFromFace(0).rgb(), qRgb(0, 0, 200));
    EXPECT_EQ(solid->GetColorFromFace(2).rgb(), qRgb(200, 0, 0));
}

TEST_F(ExtrudeTest, SubpathsSplitAtMovesAndCloseWithALine)
{
    BezierPath p;
    p.lineToPoint({5, 5}); // before the first move: dropped
    p.moveToPoint({0, 0});
    p.lineToPoint({10, 0});
    p.lineToPoint({10, 10});
    p.closePath();
    p.moveToPoint({20, 0});
    p.lineToPoint({30, 0});
    p.lineToPoint({20, 0});
    p.closePath(); // already on the start: no line
    p.moveToPoint({50, 50}); // a last lone move: dropped
    GVGLPathExtrude* solid = make(Array{outline(p, rgb(1, 1, 1))});
    ASSERT_NE(solid, nullptr);
    ASSERT_EQ(solid->gPaths().size(), 2u);
    EXPECT_EQ(describe(pathOf(solid->gPaths()[0])), "M 0 0, L 10 0, L 10 10, L 0 0");
    EXPECT_EQ(describe(pathOf(solid->gPaths()[1])), "M 20 0, L 30 0, L 20 0");
    EXPECT_TRUE(solid->gPaths()[0]["fillColorString"].isString());
    EXPECT_TRUE(solid->gPaths()[0]["strokeColorString"].isString());
    EXPECT_TRUE(solid->gPaths()[0]["fillColor"].isNull());
}

TEST_F(ExtrudeTest, StoredOutlinesReloadUnchangedUntilTheSlicesChange)
{
    GVGLPathExtrude* solid = make(Array{outline(circlePath(0, 0, 40), rgb(10, 20, 30))});
    ASSERT_NE(solid, nullptr);
    const auto caps = solid->mFaceArray();
    const auto walls = solid->mExtrudeArray();
    Dict stored = solid->GetCastDict();
    EXPECT_EQ(stored[QStringLiteral("className")].toString(), kExtrude);
    EXPECT_FALSE(stored[QStringLiteral("newObject")].boolValue());

    // Loaded back: the stored arrays are taken as they are, even when the
    // outlines would now give something else.
    Dict changed = stored;
    changed[QStringLiteral("gPaths")] = Array{outline(rectPath(0, 0, 1, 1), rgb(1, 1, 1))};
    ASSERT_TRUE(buildTree(Array{item(kExtrude, 16, 0, 100, {}, changed)}));
    GVGLPathExtrude* loaded = cast<GVGLPathExtrude>({0});
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->mRescaled());
    ASSERT_EQ(loaded->mFaceArray().size(), caps.size());
    EXPECT_EQ(loaded->mFaceArray()[0], caps[0]);
    ASSERT_EQ(loaded->mExtrudeArray()[0].size(), walls[0].size());
    EXPECT_EQ(loaded->mExtrudeArray()[0][5].nx, walls[0][5].nx);
    EXPECT_EQ(loaded->GetColorFromFace(0).rgb(), qRgb(10, 20, 30));

    // The stored form as archived data is read through the archive.
    Dict archived = stored;
    archived[QStringLiteral("gPaths")] = platform::archive::archivedDataWithRootObject(stored[QStringLiteral("gPaths")]);
    ASSERT_TRUE(buildTree(Array{item(kExtrude, 16, 0, 100, {}, archived)}));
    ASSERT_NE(cast<GVGLPathExtrude>({0}), nullptr);
    EXPECT_EQ(cast<GVGLPathExtrude>({0})->gPaths(), stored[QStringLiteral("gPaths")].toArray());

    // A slice change flattens again (fewer slices: coarser walls).
    const size_t before = walls[0].size(); // the loaded solid's, as checked above
    buildTree(Array{item(kExtrude, 16, 0, 100, {}, stored)});
    loaded = cast<GVGLPathExtrude>({0});
    ASSERT_NE(loaded, nullptr);
    loaded->SetSlices(8);
    EXPECT_LT(loaded->mExtrudeArray()[0].size(), before);

    // Stored points that are not numbers: the arrays count as missing and
    // the outlines are built again.
    Dict damaged = stored;
    Array faces = damaged[QStringLiteral("mFaceArray")].toArray();
    Array first = faces[0].toArray();
    first[0] = Dict{{QStringLiteral("x"), std::numeric_limits<double>::quiet_NaN()}, {QStringLiteral("y"), 0.0}};
    faces[0] = first;
    damaged[QStringLiteral("mFaceArray")] = faces;
    ASSERT_TRUE(buildTree(Array{item(kExtrude, 16, 0, 100, {}, damaged)}));
    GVGLPathExtrude* rebuilt = cast<GVGLPathExtrude>({0});
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->GetColorFromFace(2).rgb(), qRgb(10, 20, 30));
    EXPECT_EQ(rebuilt->mExtrudeArray()[0].size(), walls[0].size());
    for (const auto& cap : rebuilt->mFaceArray())
        for (const auto& pt : cap)
            EXPECT_TRUE(std::isfinite(pt[0]) && std::isfinite(pt[1]));
}

TEST_F(ExtrudeTest, CopySurfacesGivesMeshesOfTheChosenFaces)
{
    GVGLPathExtrude* solid = make(Array{outline(rectPath(0, 0, 10, 10), rgb(255, 255, 0))});
    ASSERT_NE(solid, nullptr);
    EXPECT_FALSE(solid->CopySurfaces({}));

    std::optional<Dict> back = solid->CopySurfaces({1});
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->count(QStringLiteral("gPaths")));
    const Array& faces = (*back)[QStringLiteral("mSurfacesArray")].toArray();
    ASSERT_EQ(faces.size(), 1u);
    const Value& face = faces[0];
    EXPECT_EQ(face["mDrawPrimitive"].intValue(), 4);
    EXPECT_EQ(face["name"].toString(), QStringLiteral("Back"));
    const Array& vertexes = face["vertexes"].toArray();
    ASSERT_EQ(vertexes.size(), 4u);
    for (const Value& v : vertexes)
        EXPECT_EQ(v["z"].doubleValue(), -1.0);
    const Array& triangles = face["faces"].toArray();
    ASSERT_EQ(triangles.size(), 2u);
    // Reversed: the last corner first, from the end of the index list.
    const auto& idx = solid->FrontIndices();
    EXPECT_EQ(triangles[0]["a"].intValue(), static_cast<int>(idx[5]));
    EXPECT_EQ(triangles[0]["b"].intValue(), static_cast<int>(idx[4]));
    EXPECT_EQ(triangles[0]["c"].intValue(), static_cast<int>(idx[3]));
    EXPECT_EQ(triangles[1]["a"].intValue(), static_cast<int>(idx[2]));
    EXPECT_EQ(face["normals"].toArray()[0]["z"].doubleValue(), -1.0);
    EXPECT_EQ(face["texCoords"].toArray().size(), 4u);

    // Faces in the order asked; numbers beyond the faces are skipped.
    back = solid->CopySurfaces({2, 0, 7, -1});
    ASSERT_TRUE(back);
    const Array& two = (*back)[QStringLiteral("mSurfacesArray")].toArray();
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0]["mDrawPrimitive"].intValue(), 7);
    EXPECT_EQ(two[0]["vertexes"].toArray().size(), 16u);
    // 28 wall indices in groups of three: nine full groups and one of one.
    const Array& groups = two[0]["faces"].toArray();
    ASSERT_EQ(groups.size(), 10u);
    EXPECT_EQ(groups[9].count(), 1u);
    EXPECT_EQ(two[1]["faces"].toArray()[0]["a"].intValue(), static_cast<int>(idx[0]));
    EXPECT_EQ(two[1]["vertexes"].toArray()[0]["z"].doubleValue(), 1.0);
}

TEST_F(ExtrudeTest, DictionariesThatMakeNoObject)
{
    BezierPath loneMove;
    loneMove.moveToPoint({1, 1});
    struct Case {
        const char* what;
        Dict castDict;
    } cases[] = {
        {"no gPaths", Dict{}},
        {"gPaths a string", Dict{{"gPaths", "outlines"}}},
        {"gPaths data that is no archive", Dict{{"gPaths", QByteArray("bplist00garbage")}}},
        {"gPaths an XML property list", Dict{{"gPaths", QByteArray("<?xml version=\"1.0\"?><plist><array/></plist>")}}},
        {"empty gPaths", Dict{{"gPaths", Array{}}}},
        {"outlines without colours", Dict{{"gPaths", Array{outline(rectPath(0, 0, 1, 1))}}}},
        {"only a lone move", Dict{{"gPaths", Array{outline(loneMove, QColor(Qt::red))}}}},
        {"outlines that are no dictionaries", Dict{{"gPaths", Array{Value(3), Value("x")}}}},
        {"a path that is no path", Dict{{"gPaths", Array{Dict{{"path", "M 0 0"}, {"fillColor", "red"}}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(refused(c.castDict));
    }
    // Huge and empty-but-valid outlines build without trouble.
    Dict huge{{"gPaths", Array{outline(rectPath(-3e38, -3e38, 6e38, 6e38), QColor(Qt::red), QColor(Qt::blue))}}};
    EXPECT_FALSE(refused(huge));
}

// ---------------------------------------------------------------------------
// Drawn

TEST_F(ExtrudeTest, ARingShowsTheBackgroundInItsHole)
{
    OffscreenFrame frame(64);
    if (!frame.valid())
        ANIMORA_NO_GL("no OpenGL context on this display");
    // One outline, two opposite subpaths: outer square counter-clockwise,
    // inner clockwise.
    BezierPath ring = rectPath(-50, -50, 100, 100);
    ring.moveToPoint({-20, -20});
    ring.lineToPoint({-20, 20});
    ring.lineToPoint({20, 20});
    ring.lineToPoint({20, -20});
    ring.closePath();
    GVGLPathExtrude* solid = make(Array{outline(ring, QColor(Qt::red), QColor(Qt::red))});
    ASSERT_NE(solid, nullptr);
    ASSERT_EQ(solid->mFaceArray().size(), 2u);

    frame.start(60);
    GVSprite* s = sprite({0});
    ASSERT_TRUE(s->PlaceObjectAtTime(0, frame.pass()));
    const QImage image = frame.read();
    // The solid spans -50..50 of -60..60: pixels 5..58. The hole -20..20 is
    // pixels 21..42.
    EXPECT_EQ(image.pixel(32, 32), qRgb(0, 0, 0)) << "the hole shows the background";
    EXPECT_EQ(image.pixel(12, 32), qRgb(255, 0, 0)) << "the ring itself";
    EXPECT_EQ(image.pixel(32, 52), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(2, 2), qRgb(0, 0, 0)) << "outside";
}
