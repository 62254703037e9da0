// The ten primitive kinds recorded through the geometry sink, without
// drawing: what each kind answers about itself, the vertices, normals,
// texture coordinates, windings and counts of every face, the angle wrap
// and slice rules, and the shapes of the edge cases.
#include "tests/TestSupport.h"
#include "tests/Objects/PrimitiveTestSupport.h"

#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Objects/GVCastRegistry.h"

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>

using namespace primtest;

namespace {

std::set<int> range(int from, int to)
{
    std::set<int> s;
    for (int i = from; i <= to; ++i)
        s.insert(i);
    return s;
}

std::set<int> with(std::set<int> s, std::initializer_list<int> more)
{
    s.insert(more);
    return s;
}

std::set<int> without(std::set<int> s, int value)
{
    s.erase(value);
    return s;
}

struct KindRow {
    const char* className;
    int kind;
    QStringList faces;
    std::set<int> mappable;    // faces 0-9 that CanMapFace accepts
    std::set<int> accepts;     // codes 0-80 and 1306 that AcceptsValuesOnPos accepts
    std::set<int> flags;       // channels on in GetCastParameterFlags
    bool canSmooth;
};

std::vector<KindRow> kindTable()
{
    const std::set<int> base = range(0, 16);
    return {
        {"GVGLSphere", 2, {"External", "Internal", "Left", "Right", "Top", "Bottom"}, range(0, 5),
         with(with(base, {1306}), {46, 47, 48, 49, 50}), with(base, {46, 47, 48, 49, 50, 75}), true},
        {"GVGLImage", 3, {"Front", "Back"}, range(0, 1), with(without(base, 8), {1306}), with(without(base, 8), {75}),
         false},
        {"GVGLCube", 4, {"Front", "Back", "Left", "Right", "Top", "Bottom", "Bevel"}, range(0, 6), with(base, {1306}),
         with(base, {75}), true},
        {"GVGLCylinder", 5, {"Front", "Back", "External"}, range(0, 2), with(base, {1306}), with(base, {75}), true},
        {"GVGLTube", 6, {"Front", "Back", "External", "Internal"}, range(0, 3), with(base, {57, 1306}),
         with(base, {57, 75}), true},
        {"GVGLCake", 8, {"Front", "Back", "Right", "Left", "External", "Internal"}, range(0, 5), with(base, {1306}),
         with(base, {51, 52, 53, 75}), true},
        {"GVGLCone", 9, {"Top", "Base", "Left", "Right", "External"}, range(0, 4), with(base, {1306}),
         with(base, {54, 55, 56, 75}), true},
        {"GVGLTorus", 13, {"External"}, {0}, with(base, {61, 62, 63, 1306}), with(base, {61, 62, 63, 75}), true},
        {"GVGLDisk", 14, {"Front", "Back"}, range(0, 1), with(without(base, 8), {1306}), with(without(base, 8), {75}),
         false},
        {"GVGLStar", 20, {"Front", "Back", "Extrusion"}, range(0, 3), with(base, {58, 59, 60, 1306}),
         with(base, {58, 59, 60, 75}), false},
    };
}

std::unique_ptr<GVGLObject> create(const QString& className, Dict castDict = {})
{
    RegisterObjectCastClasses();
    castDict[QStringLiteral("className")] = className;
    return GVCastRegistry::createCast(className, nullptr, castDict);
}

} // namespace

// ---------------------------------------------------------------------------
// What every kind answers

TEST(PrimitiveKinds, EveryKindAnswersItsKindFacesChannelsAndDictionary)
{
    for (const KindRow& row : kindTable()) {
        SCOPED_TRACE(row.className);
        const QString name = QString::fromLatin1(row.className);
        std::unique_ptr<GVGLObject> cast = create(name);
        ASSERT_NE(cast, nullptr);
        auto* primitive = dynamic_cast<GVGLPrimitive*>(cast.get());
        ASSERT_NE(primitive, nullptr);
        const GVCastRegistry::CastClass* entry = GVCastRegistry::castClass(name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->castKind, row.kind);
        EXPECT_EQ(cast->castKind(), row.kind);

        ASSERT_EQ(cast->mTotSurfaces(), row.faces.size());
        for (int f = 0; f < row.faces.size(); ++f)
            EXPECT_EQ(cast->GetSurfaceName(f), row.faces[f]) << f;
        for (int f = 0; f < 10; ++f)
            EXPECT_EQ(cast->CanMapFace(f), row.mappable.count(f) == 1) << "face " << f;
        for (int code = 0; code <= 80; ++code)
            EXPECT_EQ(cast->AcceptsValuesOnPos(code), row.accepts.count(code) == 1) << "code " << code;
        EXPECT_TRUE(cast->AcceptsValuesOnPos(1306));
        EXPECT_EQ(cast->CanSmoothSurface(), row.canSmooth);

        GVParameterFlags flags;
        entry->parameterFlags(flags);
        for (int n = 0; n < kGVParameterCount; ++n)
            EXPECT_EQ(flags[static_cast<size_t>(n)], row.flags.count(n) == 1 ? 1 : 0) << "channel " << n;

        // Every face's list was built exactly once, at the end of the
        // initialiser.
        for (int f = 0; f < row.faces.size(); ++f)
            EXPECT_EQ(primitive->FaceBuildCount(f), 1) << "face " << f;
        EXPECT_TRUE(cast->canDraw());

        // The dictionary names the class; recreating from it gives the
        // same kind with the same faces.
        Dict d = cast->GetCastDict();
        EXPECT_EQ(platform::dictGet(d, QStringLiteral("className")).toString(), name);
        std::unique_ptr<GVGLObject> again = create(platform::dictGet(d, QStringLiteral("className")).toString(), d);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->castKind(), row.kind);
        EXPECT_EQ(again->mTotSurfaces(), row.faces.size());
        for (int f = 0; f < row.faces.size(); ++f)
            EXPECT_EQ(again->GetSurfaceName(f), row.faces[f]);
    }
}

TEST(PrimitiveKinds, StoredSlicesAreClampedAndBuildTheListsOnlyOnceAtCreation)
{
    const struct {
        int stored;
        int slices;
    } cases[] = {{0, 64}, {-1, 64}, {-5, 64}, {500, 128}, {3, 3}, {128, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        std::unique_ptr<GVGLObject> cast = create(QStringLiteral("GVGLCylinder"), Dict{{"mSlices", Value(c.stored)}});
        ASSERT_NE(cast, nullptr);
        EXPECT_EQ(cast->GetSlices(), c.slices);
        auto* cylinder = static_cast<GVGLPrimitive*>(cast.get());
        EXPECT_EQ(cylinder->FaceBuildCount(GVGLCylinder::kExternal), 1);
        // SetSlices rebuilds every list.
        cast->SetSlices(c.stored);
        EXPECT_EQ(cast->GetSlices(), c.slices);
        EXPECT_EQ(cylinder->FaceBuildCount(GVGLCylinder::kFront), 2);
        EXPECT_EQ(cylinder->FaceBuildCount(GVGLCylinder::kExternal), 2);
    }
}

TEST(PrimitiveKinds, AnglesWrapModulo720WithTheSignOfTheDividend)
{
    const struct {
        float in, out;
    } cases[] = {{500, 140}, {720, 0}, {360, 360}, {-500, -500}, {1000, 280}, {450, 90},
                 {360.5f, 0.5f}, {-720, -0.0f}, {0.25f, 0.25f}, {1440.75f, 0.75f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(GVGLPrimitive::WrapAngle(c.in), c.out) << c.in;
    // Values no int can hold still wrap, and numbers that are none give 0.
    const float big = GVGLPrimitive::WrapAngle(7.2e12f);
    EXPECT_TRUE(big >= 0.0f && big <= 360.0f) << big;
    EXPECT_EQ(GVGLPrimitive::WrapAngle(NAN), 0.0f);
    EXPECT_EQ(GVGLPrimitive::WrapAngle(INFINITY), 0.0f);
}

TEST(PrimitiveKinds, SliderLimitsOfPieAndSphere)
{
    auto pie = makeProbe<GVGLCake>();
    pie->values[6] = 300.0f;
    EXPECT_EQ(pie->GetMin(52), 0.0f);
    EXPECT_EQ(pie->GetMin(53), 0.0f);
    EXPECT_EQ(pie->GetMax(51), 1e9f);
    EXPECT_EQ(pie->GetMax(52), 360.0f);
    EXPECT_EQ(pie->GetMax(53), 150.0f);
    EXPECT_EQ(pie->GetMin(51), -1e9f);
    EXPECT_EQ(pie->GetMax(1301), 128.0f);
    EXPECT_EQ(pie->GetMin(1301), 3.0f);

    auto sphere = makeProbe<GVGLSphere>();
    sphere->values[48] = 30.0f;
    sphere->values[49] = 100.0f;
    for (int code = 47; code <= 50; ++code)
        EXPECT_EQ(sphere->GetMin(code), 0.0f) << code;
    EXPECT_EQ(sphere->GetMin(46), -1e9f);
    EXPECT_EQ(sphere->GetMax(46), 1e9f);
    EXPECT_EQ(sphere->GetMax(47), 360.0f);
    EXPECT_EQ(sphere->GetMax(48), 80.0f);
    EXPECT_EQ(sphere->GetMax(49), 150.0f);
    EXPECT_EQ(sphere->GetMax(50), 100.0f);

    // Other kinds keep the base limits for their own channels.
    auto cone = makeProbe<GVGLCone>();
    EXPECT_EQ(cone->GetMin(55), -1e9f);
    EXPECT_EQ(cone->GetMax(56), 1e9f);
}

// ---------------------------------------------------------------------------
// Counts of every face

TEST(PrimitiveGeometry, PrimitiveModesAndVertexCountsOfEveryFace)
{
    // n = 8 slices, smooth and flat where the kind samples a ring.
    struct Row {
        const char* name;
        std::function<RecordingGeometrySink(bool smooth)> build;
        unsigned mode;
        int smoothCount, flatCount;
    };
    const int n = 8;
    const auto rec = [](auto& probe, int face, bool smooth) {
        probe->setSmooth(smooth);
        return probe->record(face);
    };
    auto disc = makeProbe<GVGLDisk>(Dict{{"mSlices", Value(n)}});
    auto cylinder = makeProbe<GVGLCylinder>(Dict{{"mSlices", Value(n)}});
    auto tube = makeProbe<GVGLTube>(Dict{{"mSlices", Value(n)}});
    auto pie = makeProbe<GVGLCake>(Dict{{"mSlices", Value(n)}});
    auto cone = makeProbe<GVGLCone>(Dict{{"mSlices", Value(n)}});
    auto star = makeProbe<GVGLStar>(Dict{{"mSlices", Value(5)}});
    auto torus = makeProbe<GVGLTorus>(Dict{{"mSlices", Value(n)}});
    auto sphere = makeProbe<GVGLSphere>(Dict{{"mSlices", Value(n)}});
    auto cube = makeProbe<GVGLCube>(Dict{{"mSlices", Value(n)}, {"mRadius", Value(30.0)}});
    auto rect = makeProbe<GVGLImage>(Dict{{"mSlices", Value(n)}});
    pie->setShape(0, 270, 0);
    cone->setShape(90, 360, 0);
    torus->setShape(0, 360, 30);
    sphere->setShape(90, 360, 0, 180, 0);
    const int m = 4; // sphere latitudes and torus tube segments for 8 slices: 4 and 6
    const Row rows[] = {
        {"disc front", [&](bool s) { return rec(disc, 0, s); }, GL_TRIANGLE_STRIP, 2 * (n + 1), 2 * (n + 1)},
        {"cylinder cap", [&](bool s) { return rec(cylinder, 1, s); }, GL_TRIANGLE_STRIP, 2 * (n + 1), 2 * (n + 1)},
        {"tube outer side", [&](bool s) { return rec(tube, 2, s); }, GL_QUAD_STRIP, 2 * (n + 1), 4 * n},
        {"tube ring", [&](bool s) { return rec(tube, 0, s); }, GL_TRIANGLE_STRIP, 2 * (n + 1), 2 * (n + 1)},
        {"pie outer side", [&](bool s) { return rec(pie, 4, s); }, GL_QUAD_STRIP, 2 * (n + 1), 4 * n},
        {"pie inner side", [&](bool s) { return rec(pie, 5, s); }, GL_QUAD_STRIP, 2 * (n + 1), 4 * n},
        {"pie cut", [&](bool s) { return rec(pie, 2, s); }, GL_QUADS, 4, 4},
        {"cone side", [&](bool s) { return rec(cone, 4, s); }, GL_QUAD_STRIP, 2 * (n + 1), 4 * n},
        {"star front", [&](bool s) { return rec(star, 0, s); }, GL_TRIANGLES, 5 * 6, 5 * 6},
        {"star wall", [&](bool s) { return rec(star, 2, s); }, GL_QUADS, 5 * 8, 5 * 8},
        {"torus", [&](bool s) { return rec(torus, 0, s); }, GL_QUAD_STRIP, n * 2 * (6 + 1), n * 2 * (6 + 1)},
        {"sphere cut left", [&](bool s) { return rec(sphere, 2, s); }, GL_TRIANGLE_STRIP, 2 * (m + 1), 2 * (m + 1)},
        {"sphere cut top", [&](bool s) { return rec(sphere, 4, s); }, GL_TRIANGLE_STRIP, 2 * (n + 1), 2 * (n + 1)},
        {"cube side", [&](bool s) { return rec(cube, 3, s); }, GL_QUADS, 4, 4},
        {"rectangle", [&](bool s) { return rec(rect, 1, s); }, GL_QUADS, 4, 4},
    };
    for (const Row& row : rows) {
        for (bool smooth : {true, false}) {
            SCOPED_TRACE(testing::Message() << row.name << (smooth ? " smooth" : " flat"));
            const RecordingGeometrySink sink = row.build(smooth);
            ASSERT_EQ(sink.primitives().size(), 1u);
            EXPECT_EQ(sink.primitives()[0].mode, row.mode);
            EXPECT_EQ(sink.vertexCount(), smooth ? row.smoothCount : row.flatCount);
            EXPECT_EQ(sink.misuseCount(), 0);
            EXPECT_TRUE(sink.frameIsIdentity()) << "the list leaves its moves and turns undone";
        }
    }
}

// ---------------------------------------------------------------------------
// Disc and rectangle

TEST(PrimitiveGeometry, DiscRimStartsAtTheTopAndTheBackIsTheFrontTurnedAboutY)
{
    auto disc = makeProbe<GVGLDisk>(Dict{{"mSlices", Value(3)}});
    disc->mapSlot(0, 0);
    disc->mapSlot(1, 3);
    const auto front = disc->record(0).allVertices();
    ASSERT_EQ(front.size(), 8u);
    // Centre first, then the rim at 90 degrees: a triangle with a vertex
    // at the top.
    EXPECT_TRUE(samePoint(front[0].position, {0, 0, 0}));
    EXPECT_TRUE(sameST(front[0], 0, {0.5f, 0.5f}));
    EXPECT_TRUE(samePoint(front[1].position, {0, 1, 0}));
    EXPECT_TRUE(sameST(front[1], 0, {0.5f, 1.0f}));
    EXPECT_TRUE(samePoint(front[3].position, {std::cos(7 * kPi / 6), std::sin(7 * kPi / 6), 0}));
    EXPECT_TRUE(samePoint(front[7].position, {0, 1, 0}));
    EXPECT_TRUE(samePoint(front[1].normal, {0, 0, 1}));

    const auto back = disc->record(1).allVertices();
    ASSERT_EQ(back.size(), 8u);
    EXPECT_TRUE(samePoint(back[3].position, {-std::cos(7 * kPi / 6), std::sin(7 * kPi / 6), 0}));
    EXPECT_TRUE(samePoint(back[3].normal, {0, 0, -1}));
    // The back's picture is mapped as the front's, on its own unit.
    EXPECT_TRUE(sameST(back[3], 3, {0.5f + std::cos(7 * kPi / 6) / 2, 0.5f + std::sin(7 * kPi / 6) / 2}));

    auto square = makeProbe<GVGLDisk>(Dict{{"mSlices", Value(4)}});
    const auto sq = square->record(0).allVertices();
    // Four slices stand on a corner.
    EXPECT_TRUE(samePoint(sq[1].position, {0, 1, 0}));
    EXPECT_TRUE(samePoint(sq[3].position, {-1, 0, 0}));
}

TEST(PrimitiveGeometry, RectangleSquareCornersAndAbsoluteRoundedCorners)
{
    auto rect = makeProbe<GVGLImage>(Dict{{"mSlices", Value(16)}});
    rect->mapSlot(0, 0);
    const auto square = rect->record(0).allVertices();
    const Vec3 corners[4] = {{-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}};
    const Vec2 st[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    ASSERT_EQ(square.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(samePoint(square[static_cast<size_t>(i)].position, corners[i]));
        EXPECT_TRUE(sameST(square[static_cast<size_t>(i)], 0, st[i]));
    }

    // 300 x 200 with radius 20: circular corners of 20 units.
    rect->setHalfSizes(150, 100, 1);
    rect->SetRadius(20.0f);
    const RecordingGeometrySink rounded = rect->record(0);
    ASSERT_EQ(rounded.primitives().size(), 6u);
    EXPECT_EQ(rounded.primitives()[0].mode, unsigned(GL_QUADS));
    EXPECT_EQ(rounded.primitives()[1].mode, unsigned(GL_QUAD_STRIP));
    const auto& topBand = rounded.primitives()[0].vertices;
    EXPECT_TRUE(samePoint(topBand[0].position, {-130, 100, 0}));
    EXPECT_TRUE(sameST(topBand[0], 0, {20.0f / 300, 1}));
    EXPECT_TRUE(samePoint(topBand[1].position, {-130, 80, 0}));
    EXPECT_TRUE(sameST(topBand[1], 0, {20.0f / 300, 1 - 20.0f / 200}));
    // Every corner point lies 20 units from its centre.
    const struct {
        int primitive;
        Vec3 centre;
    } cornerCentres[4] = {{2, {-130, 80, 0}}, {3, {-130, -80, 0}}, {4, {130, -80, 0}}, {5, {130, 80, 0}}};
    for (const auto& c : cornerCentres) {
        const auto& v = rounded.primitives()[static_cast<size_t>(c.primitive)].vertices;
        ASSERT_EQ(v.size(), 2u * (16 + 1));
        for (size_t i = 1; i < v.size(); i += 2) {
            const Vec3 d{v[i].position[0] - c.centre[0], v[i].position[1] - c.centre[1], 0};
            EXPECT_NEAR(length3(d), 20.0f, 1e-3f);
        }
    }
    // The top left corner starts straight up from its centre.
    EXPECT_TRUE(samePoint(rounded.primitives()[2].vertices[1].position, {-130, 100, 0}, 1e-3f));

    // A radius beyond the short half size becomes that half size: the
    // middle band has no height.
    rect->SetRadius(500.0f);
    const RecordingGeometrySink wide = rect->record(0);
    const auto& middle = wide.primitives()[1].vertices;
    EXPECT_NEAR(middle[0].position[1], 0.0f, 1e-5f);
    EXPECT_NEAR(middle[1].position[1], 0.0f, 1e-5f);
    EXPECT_NEAR(middle[0].position[0], -150.0f, 1e-5f);
}

// ---------------------------------------------------------------------------
// Cube

TEST(PrimitiveGeometry, CubeSidesTurnIntoPlaceAndTheBevelRoundsEdgesAndCorners)
{
    auto cube = makeProbe<GVGLCube>(Dict{{"mSlices", Value(4)}});
    // Radius 0: six unit squares and an empty bevel.
    const struct {
        int face;
        Vec3 normal;
        Vec3 firstCorner; // (-e, e, 1) turned into place
    } faces[] = {{0, {0, 0, 1}, {-1, 1, 1}},  {1, {0, 0, -1}, {1, 1, -1}}, {2, {-1, 0, 0}, {-1, 1, -1}},
                 {3, {1, 0, 0}, {1, 1, 1}},   {4, {0, 1, 0}, {-1, 1, -1}}, {5, {0, -1, 0}, {-1, -1, 1}}};
    for (const auto& f : faces) {
        SCOPED_TRACE(f.face);
        const auto v = cube->record(f.face).allVertices();
        ASSERT_EQ(v.size(), 4u);
        EXPECT_TRUE(samePoint(v[0].normal, f.normal));
        EXPECT_TRUE(samePoint(v[0].position, f.firstCorner));
    }
    EXPECT_EQ(cube->record(6).vertexCount(), 0);

    // Radius 30: the squares shrink to 0.7 and the bevel fills the rest.
    cube->SetRadius(30.0f);
    cube->mapSlot(6, 1);
    const auto front = cube->record(0).allVertices();
    EXPECT_TRUE(samePoint(front[2].position, {0.7f, -0.7f, 1}));
    const RecordingGeometrySink bevel = cube->record(6);
    // 8 corners of 4 x 2 quads and 12 edges of 5 pairs (smooth).
    int quads = 0, strips = 0;
    for (const auto& p : bevel.primitives()) {
        if (p.mode == GL_QUADS) {
            ++quads;
            EXPECT_EQ(p.vertices.size(), 4u * 4 * 2);
        } else {
            ++strips;
            EXPECT_EQ(p.mode, unsigned(GL_QUAD_STRIP));
            EXPECT_EQ(p.vertices.size(), 2u * (4 + 1));
        }
    }
    EXPECT_EQ(quads, 8);
    EXPECT_EQ(strips, 12);
    EXPECT_TRUE(bevel.frameIsIdentity());
    // Everything lies on the box rounded by 0.3: inside the unit box and
    // at distance 0.3 from the inner box of 0.7.
    for (const auto& v : bevel.allVertices()) {
        float d2 = 0;
        for (float c : v.position) {
            EXPECT_LE(std::fabs(c), 1.0f + 1e-5f);
            const float out = std::max(std::fabs(c) - 0.7f, 0.0f);
            d2 += out * out;
        }
        EXPECT_NEAR(std::sqrt(d2), 0.3f, 1e-4f);
        EXPECT_EQ(v.texCoords.size(), 1u);
    }
    // The first edge around the front: from (-e, e + R sin t, e + R cos t)
    // to (e, ...), texture (ca f, sa f) with the edge at angle 0.
    const auto& edge = bevel.primitives()[0].vertices;
    EXPECT_TRUE(samePoint(edge[0].position, {-0.7f, 0.7f, 1.0f}));
    EXPECT_TRUE(samePoint(edge[1].position, {0.7f, 0.7f, 1.0f}));
    EXPECT_TRUE(samePoint(edge[0].normal, {0, 0, 1}));
    EXPECT_TRUE(sameST(edge[0], 1, {0, 0}));
    EXPECT_TRUE(sameST(edge[1], 1, {1, 0}));
    EXPECT_TRUE(samePoint(edge[8].position, {-0.7f, 1.0f, 0.7f}));
    EXPECT_TRUE(samePoint(edge[8].normal, {0, 1, 0}));
    EXPECT_TRUE(sameST(edge[8], 1, {0, 0.25f}));

    // Radius 100: only the eight corners, together an ellipsoid.
    cube->SetRadius(100.0f);
    for (const auto& v : cube->record(6).allVertices())
        EXPECT_NEAR(length3(v.position), 1.0f, 1e-4f);
    EXPECT_TRUE(samePoint(cube->record(0).allVertices()[0].position, {0, 0, 1}));

    // Back to 0: the edge geometry is gone again.
    cube->SetRadius(0.0f);
    EXPECT_EQ(cube->record(6).vertexCount(), 0);
}

TEST(PrimitiveGeometry, CubeDiagonalsOfSelectedFaces)
{
    const struct {
        int face;
        Vec3 first;
    } cases[] = {{0, {-1, 1, 1}}, {6, {-1, 1, 1}}, {1, {1, 1, -1}}, {3, {1, 1, 1}}, {5, {-1, -1, 1}}};
    for (const auto& c : cases) {
        RecordingGeometrySink sink;
        GVGLCube::EmitDiagonals(c.face, sink);
        ASSERT_EQ(sink.vertexCount(), 4);
        EXPECT_EQ(sink.primitives()[0].mode, unsigned(GL_LINES));
        EXPECT_TRUE(samePoint(sink.allVertices()[0].position, c.first)) << c.face;
    }
}

// ---------------------------------------------------------------------------
// Cylinder and tube

TEST(PrimitiveGeometry, CylinderWithThreeSlicesIsAPrismWithAnEdgeAtTheTop)
{
    auto cylinder = makeProbe<GVGLCylinder>(Dict{{"mSlices", Value(3)}, {"mSmoothSurface", Value(false)}});
    EXPECT_EQ(cylinder->DrawMode(), unsigned(GL_QUADS));
    EXPECT_EQ(cylinder->VertexCount(), 12u);
    EXPECT_EQ(cylinder->IndexCount(), 12u);
    const ArrayGeometrySink& side = cylinder->ExternalArrays();
    const float c = std::cos(kPi / 2 + 2 * kPi / 3), s = std::sin(kPi / 2 + 2 * kPi / 3);
    const Vec3 expected[4] = {{0, 1, 1}, {0, 1, -1}, {c, s, -1}, {c, s, 1}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(samePoint({side.positions[3 * i], side.positions[3 * i + 1], side.positions[3 * i + 2]},
                              expected[i]));
    // One flat normal for the quad, at the mid angle.
    const float mid = kPi / 2 + kPi / 3;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(samePoint({side.normals[3 * i], side.normals[3 * i + 1], side.normals[3 * i + 2]},
                              {std::cos(mid), std::sin(mid), 0}));
    // s runs i / N, t is 1 at the front end.
    EXPECT_NEAR(side.texCoords[0], 0.0f, 1e-6f);
    EXPECT_NEAR(side.texCoords[1], 1.0f, 1e-6f);
    EXPECT_NEAR(side.texCoords[4], 1.0f / 3, 1e-6f);
    EXPECT_NEAR(side.texCoords[5], 0.0f, 1e-6f);

    cylinder->SetSmoothSurface(true);
    EXPECT_EQ(cylinder->DrawMode(), unsigned(GL_QUAD_STRIP));
    EXPECT_EQ(cylinder->VertexCount(), 8u);

    // The caps: the front at z = 1, the back turned about y at z = -1.
    const auto front = cylinder->record(0).allVertices();
    EXPECT_TRUE(samePoint(front[0].position, {0, 0, 1}));
    EXPECT_TRUE(samePoint(front[1].position, {0, 1, 1}));
    const auto back = cylinder->record(1).allVertices();
    EXPECT_TRUE(samePoint(back[3].position, {-c, s, -1}));
    EXPECT_TRUE(samePoint(back[3].normal, {0, 0, -1}));

    // Inverted normals point the side inwards.
    cylinder->SetInvertNormals(true);
    EXPECT_NEAR(cylinder->ExternalArrays().normals[1], -1.0f, 1e-6f);
}

TEST(PrimitiveGeometry, SideTextureCoordinatesFollowTheFacesProjection)
{
    const struct {
        unsigned projection;
        std::function<float(float a, int i, int n)> s;
    } cases[] = {{0, [](float, int i, int n) { return float(i) / float(n); }},
                 {1, [](float a, int, int) { return 0.5f + std::sin(a) / 2; }},
                 {2, [](float a, int, int) { return 0.5f + std::cos(a) / 2; }},
                 {7, [](float, int i, int n) { return float(i) / float(n); }}};
    const int n = 6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.projection);
        auto tube = makeProbe<GVGLTube>(Dict{{"mSlices", Value(n)}});
        tube->setProjection(GVGLTube::kExternal, c.projection);
        tube->mapSlot(GVGLTube::kExternal, 0);
        const auto v = tube->record(GVGLTube::kExternal).allVertices();
        ASSERT_EQ(v.size(), 2u * (n + 1));
        for (int i = 0; i <= n; ++i) {
            const float a = float(i) * 2 * kPi / n + kPi / 2;
            EXPECT_TRUE(sameST(v[2 * size_t(i)], 0, {c.s(a, i, n), 1}));
            EXPECT_TRUE(sameST(v[2 * size_t(i) + 1], 0, {c.s(a, i, n), 0}));
        }
    }
}

TEST(PrimitiveGeometry, TubeInnerRadiusIsALengthOverTheHalfWidth)
{
    const struct {
        float inner, halfWidth, r;
    } cases[] = {{120, 150, 0.8f}, {0, 150, 0}, {150, 150, 1}, {30, 0, 0}, {30, NAN, 0}, {NAN, 150, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inner << " over " << c.halfWidth);
        auto tube = makeProbe<GVGLTube>(Dict{{"mSlices", Value(4)}});
        tube->setShape(c.inner);
        tube->setHalfSizes(c.halfWidth, 1, 1);
        EXPECT_FLOAT_EQ(tube->InnerRadius(), c.r);
        const RecordingGeometrySink inner = tube->record(GVGLTube::kInternal);
        ASSERT_TRUE(allFinite(inner));
        // Inner side from z = 0 to 2 with inward normals.
        const auto v = inner.allVertices();
        EXPECT_TRUE(samePoint(v[0].position, {0, c.r, 0}));
        EXPECT_TRUE(samePoint(v[1].position, {0, c.r, 2}));
        EXPECT_TRUE(samePoint(v[0].normal, {0, -1, 0}));
        const auto front = tube->record(GVGLTube::kFront).allVertices();
        ASSERT_TRUE(allFinite(tube->record(GVGLTube::kFront)));
        EXPECT_TRUE(samePoint(front[0].position, {0, c.r, 2}));
        EXPECT_TRUE(samePoint(front[1].position, {0, 1, 2}));
        const auto back = tube->record(GVGLTube::kBack).allVertices();
        EXPECT_TRUE(samePoint(back[3].position, {1, 0, 0}));
    }
    // A new tube's first build uses an inner radius of 30 units.
    auto fresh = makeProbe<GVGLTube>();
    EXPECT_FLOAT_EQ(fresh->ShapeValue(1), 30.0f);
}

// ---------------------------------------------------------------------------
// Pie and cone

TEST(PrimitiveGeometry, ANewPieIsAThreeQuarterCylinderWithItsCutsAlongXAndMinusY)
{
    auto pie = makeProbe<GVGLCake>(Dict{{"mSlices", Value(6)}});
    pie->setShape(0, 270, 0);
    pie->mapSlot(GVGLCake::kRight, 0);
    const auto right = pie->record(GVGLCake::kRight).allVertices();
    ASSERT_EQ(right.size(), 4u);
    const Vec3 rightCorners[4] = {{0, 0, -1}, {1, 0, -1}, {1, 0, 1}, {0, 0, 1}};
    const Vec2 rightST[4] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(samePoint(right[size_t(i)].position, rightCorners[i]));
        EXPECT_TRUE(sameST(right[size_t(i)], 0, rightST[i]));
        EXPECT_TRUE(samePoint(right[size_t(i)].normal, {0, -1, 0}));
    }
    const auto left = pie->record(GVGLCake::kLeft).allVertices();
    EXPECT_TRUE(samePoint(left[0].position, {0, 0, 1}));
    EXPECT_TRUE(samePoint(left[1].position, {0, -1, 1}));
    EXPECT_TRUE(samePoint(left[0].normal, {1, 0, 0}));

    // The outer side spans the sweep with s = a / 2pi - 0.25.
    pie->mapSlot(GVGLCake::kExternal, 0);
    const auto side = pie->record(GVGLCake::kExternal).allVertices();
    ASSERT_EQ(side.size(), 14u);
    EXPECT_TRUE(samePoint(side[0].position, {1, 0, 1}));
    EXPECT_TRUE(sameST(side[0], 0, {-0.25f, 1}));
    EXPECT_TRUE(samePoint(side[13].position, {0, -1, -1}));
    EXPECT_TRUE(sameST(side[13], 0, {0.5f, 0}));

    // The front cap without a hole is a fan of centre points.
    const auto cap = pie->record(GVGLCake::kFront);
    EXPECT_TRUE(samePoint(cap.allVertices()[0].position, {0, 0, 1}));
    EXPECT_EQ(cap.primitives()[0].winding, pie->mFrontFace());
    EXPECT_EQ(pie->record(GVGLCake::kBack).primitives()[0].winding, pie->mBackFace());
    EXPECT_TRUE(samePoint(pie->record(GVGLCake::kBack).allVertices()[1].position, {1, 0, -1}));
}

TEST(PrimitiveGeometry, HollowPieKeepsItsHoleInUnits)
{
    auto pie = makeProbe<GVGLCake>(Dict{{"mSlices", Value(4)}});
    pie->setShape(0, 360, 30);
    pie->setHalfSizes(150, 1, 1);
    EXPECT_FLOAT_EQ(pie->InnerRadius(), 0.2f);
    auto inner = pie->record(GVGLCake::kInternal).allVertices();
    EXPECT_TRUE(samePoint(inner[0].position, {0.2f, 0, -1}));
    EXPECT_TRUE(samePoint(inner[0].normal, {-1, 0, 0}));
    EXPECT_TRUE(samePoint(inner[1].position, {0.2f, 0, 1}));
    pie->setHalfSizes(300, 1, 1);
    EXPECT_FLOAT_EQ(pie->InnerRadius(), 0.1f);
    // No width: radius 0 rather than a division by zero.
    pie->setHalfSizes(0, 1, 1);
    EXPECT_EQ(pie->InnerRadius(), 0.0f);
    EXPECT_TRUE(allFinite(pie->record(GVGLCake::kInternal)));
    EXPECT_TRUE(allFinite(pie->record(GVGLCake::kFront)));
}

TEST(PrimitiveGeometry, ConeTopRadiusAndItsCutTextureCoordinates)
{
    const struct {
        float radius;
        float tv, tb;
    } cases[] = {{0, 0, 1}, {50, 0.5f, 1}, {100, 1, 1}, {200, 1, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        auto cone = makeProbe<GVGLCone>(Dict{{"mSlices", Value(8)}});
        cone->setShape(0, 90, c.radius);
        cone->mapSlot(GVGLCone::kLeft, 0);
        cone->mapSlot(GVGLCone::kRight, 0);
        const float k = c.radius / 100;
        const auto left = cone->record(GVGLCone::kLeft).allVertices();
        // The end cut at 90 degrees: along +y.
        EXPECT_TRUE(samePoint(left[0].position, {0, 0, 1}));
        EXPECT_TRUE(samePoint(left[1].position, {0, k, 1}));
        EXPECT_TRUE(samePoint(left[2].position, {0, 1, -1}));
        EXPECT_TRUE(sameST(left[1], 0, {0, c.tv}));
        EXPECT_TRUE(sameST(left[2], 0, {1, c.tb}));
        const auto right = cone->record(GVGLCone::kRight).allVertices();
        EXPECT_TRUE(samePoint(right[1].position, {1, 0, -1}));
        EXPECT_TRUE(sameST(right[1], 0, {1, c.tb}));
        EXPECT_TRUE(sameST(right[2], 0, {0, c.tv}));
        // The side joins the top rim to the base rim; its normal leans by
        // the slope.
        const auto side = cone->record(GVGLCone::kExternal).allVertices();
        EXPECT_TRUE(samePoint(side[0].position, {k, 0, 1}));
        EXPECT_TRUE(samePoint(side[1].position, {1, 0, -1}));
        const float nz = (1 - k) / 2;
        EXPECT_NEAR(side[0].normal[2] / side[0].normal[0], nz, 1e-5f);
        // The whole texture is shrunk onto the top.
        cone->mapSlot(GVGLCone::kTop, 0);
        const auto top = cone->record(GVGLCone::kTop).allVertices();
        EXPECT_TRUE(samePoint(top[1].position, {k, 0, 1}));
        EXPECT_TRUE(sameST(top[1], 0, {1, 0.5f}));
    }
}

TEST(PrimitiveGeometry, PieConeAndTorusWrapTheirAnglesBeforeEachBuild)
{
    const struct {
        float start, drawnAs;
    } cases[] = {{500, 140}, {450, 90}, {-500, -500}, {720, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        auto pie = makeProbe<GVGLCake>(Dict{{"mSlices", Value(4)}});
        pie->setShape(c.start, 90, 0);
        pie->CreateLists();
        EXPECT_FLOAT_EQ(pie->ShapeValue(1), c.drawnAs);
        auto cone = makeProbe<GVGLCone>(Dict{{"mSlices", Value(4)}});
        cone->setShape(c.start, 90, -20);
        cone->CreateLists();
        EXPECT_FLOAT_EQ(cone->ShapeValue(1), c.drawnAs);
        EXPECT_FLOAT_EQ(cone->ShapeValue(3), 0.0f) << "a negative top radius draws as 0";
        auto torus = makeProbe<GVGLTorus>(Dict{{"mSlices", Value(4)}});
        torus->setShape(c.start, 90, 30);
        torus->CreateLists();
        EXPECT_FLOAT_EQ(torus->ShapeValue(1), c.drawnAs);
        const float a = c.drawnAs * kPi / 180;
        EXPECT_TRUE(samePoint(pie->record(GVGLCake::kExternal).allVertices()[0].position,
                              {std::cos(a), std::sin(a), 1}, 1e-4f));
    }
}

// ---------------------------------------------------------------------------
// Star and torus

TEST(PrimitiveGeometry, StarPointsInnerCornersEmbossAndWall)
{
    ScopedGL gl;
    if (!gl.ok())
        ANIMORA_NO_GL("no OpenGL context on this display");
    auto star = makeProbe<GVGLStar>(Dict{{"mSlices", Value(5)}});
    star->values[58] = 50;
    star->values[59] = 100;
    star->values[60] = 0;
    // The values reach the lists through the drawing pass.
    star->DrawFaces();
    EXPECT_FLOAT_EQ(star->mInternalRadius(), 50.0f);
    star->mapSlot(GVGLStar::kFront, 0);
    const auto front = star->record(GVGLStar::kFront).allVertices();
    ASSERT_EQ(front.size(), 30u);
    // The apex rises to 1, the first point is straight up, the first inner
    // corner halfway to the next point at half the radius.
    EXPECT_TRUE(samePoint(front[0].position, {0, 0, 1}));
    EXPECT_TRUE(sameST(front[0], 0, {0.5f, 0.5f}));
    EXPECT_TRUE(samePoint(front[1].position, {0, 1, 0}));
    EXPECT_TRUE(sameST(front[1], 0, {0.5f, 1}));
    const float b = kPi / 2 + kPi / 5;
    EXPECT_TRUE(samePoint(front[2].position, {0.5f * std::cos(b), 0.5f * std::sin(b), 0}));
    // The faces' normals point outwards and up.
    EXPECT_GT(front[0].normal[2], 0.0f);
    // The back sinks to a point behind.
    const auto back = star->record(GVGLStar::kBack).allVertices();
    EXPECT_TRUE(samePoint(back[0].position, {0, 0, -1}));
    EXPECT_LT(back[0].normal[2], 0.0f);
    // No extrusion: the wall has no height.
    for (const auto& v : star->record(GVGLStar::kExtrusion).allVertices())
        EXPECT_EQ(v.position[2], 0.0f);

    // Inner radius 150 sticks out; the texture shrinks by 1 / 1.5.
    star->values[58] = 150;
    star->values[60] = 50;
    star->DrawFaces();
    const auto wide = star->record(GVGLStar::kFront).allVertices();
    EXPECT_TRUE(sameST(wide[1], 0, {0.5f, 0.5f + 1 / 3.0f}));
    EXPECT_TRUE(samePoint(wide[0].position, {0, 0, 2}));
    // The wall runs from 0 to 2x with s stepping by 1 / 2P.
    star->mapSlot(GVGLStar::kExtrusion, 0);
    const auto wall = star->record(GVGLStar::kExtrusion).allVertices();
    ASSERT_EQ(wall.size(), 40u);
    EXPECT_TRUE(samePoint(wall[0].position, {0, 1, 1}));
    EXPECT_TRUE(sameST(wall[0], 0, {0, 1}));
    EXPECT_TRUE(sameST(wall[2], 0, {0.1f, 0}));
    EXPECT_TRUE(sameST(wall[39], 0, {1, 1}));
    EXPECT_TRUE(samePoint(wall[39].position, {0, 1, 1}));
    EXPECT_GT(wall[0].normal[2], 0.0f) << "wall normals lean towards +z";

    // Three slices: three points, the first straight up.
    auto tri = makeProbe<GVGLStar>(Dict{{"mSlices", Value(3)}});
    EXPECT_EQ(tri->record(GVGLStar::kFront).vertexCount(), 18);
    EXPECT_TRUE(samePoint(tri->record(GVGLStar::kFront).allVertices()[1].position, {0, 1, 0}));
}

TEST(PrimitiveGeometry, TorusTubeSegmentsThicknessAndSweep)
{
    const struct {
        int slices, segments;
    } segments[] = {{1, 6}, {8, 6}, {11, 6}, {12, 6}, {13, 6}, {14, 7}, {128, 64}};
    for (const auto& c : segments) {
        EXPECT_EQ(GVGLTorus::TubeSegments(c.slices), c.segments) << c.slices;
        auto torus = makeProbe<GVGLTorus>(Dict{{"mSlices", Value(c.slices)}});
        torus->setShape(0, 360, 30);
        EXPECT_EQ(torus->record(0).vertexCount(), c.slices * 2 * (c.segments + 1)) << c.slices;
    }

    auto torus = makeProbe<GVGLTorus>(Dict{{"mSlices", Value(12)}});
    // Thickness 100: the tube touches the axis (no hole); the outer edge
    // always touches the unit box.
    torus->setShape(0, 360, 100);
    float minRho = 10, maxRho = 0;
    for (const auto& v : torus->record(0).allVertices()) {
        const float rho = std::hypot(v.position[0], v.position[1]);
        minRho = std::min(minRho, rho);
        maxRho = std::max(maxRho, rho);
    }
    EXPECT_NEAR(minRho, 0.0f, 1e-5f);
    EXPECT_NEAR(maxRho, 1.0f, 1e-5f);
    // Thickness 0: a circle of radius 1.
    torus->setShape(0, 360, 0);
    for (const auto& v : torus->record(0).allVertices()) {
        EXPECT_NEAR(std::hypot(v.position[0], v.position[1]), 1.0f, 1e-5f);
        EXPECT_NEAR(v.position[2], 0.0f, 1e-6f);
    }
    // Sweep 180: an open half ring, from +x to -x through +y.
    torus->setShape(0, 180, 30);
    torus->mapSlot(0, 2);
    const auto half = torus->record(0).allVertices();
    for (const auto& v : half)
        EXPECT_GE(v.position[1], -1e-5f);
    // The first vertex: u = 90 degrees, rho = R + k, z = 0, s = -0.25, t = 0.
    EXPECT_TRUE(samePoint(half[0].position, {1, 0, 0}));
    EXPECT_TRUE(samePoint(half[0].normal, {1, 0, 0}));
    EXPECT_TRUE(sameST(half[0], 2, {-0.25f, 0}));
    // Projection 3 maps x and y.
    torus->setProjection(0, 3);
    EXPECT_TRUE(sameST(torus->record(0).allVertices()[0], 2, {1, 0.5f}));
}

// ---------------------------------------------------------------------------
// Sphere

TEST(PrimitiveGeometry, SphereSurfaceIsSeparateQuadsOnTheUnitSphere)
{
    const struct {
        int slices, latitudes;
    } cases[] = {{8, 4}, {5, 3}, {3, 2}, {128, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slices);
        auto sphere = makeProbe<GVGLSphere>(Dict{{"mSlices", Value(c.slices)}});
        sphere->setShape(90, 360, 0, 180, 0);
        sphere->CreateLists();
        EXPECT_EQ(GVGLSphere::LatitudeSegments(c.slices), c.latitudes);
        EXPECT_EQ(sphere->mTotVertex(), unsigned(4 * c.slices * c.latitudes));
        EXPECT_EQ(sphere->mTotIndex(), sphere->mTotVertex());
        const auto& s = sphere->Surface();
        ASSERT_EQ(s.vertices.size(), size_t(3 * sphere->mTotVertex()));
        ASSERT_EQ(s.texCoordsBack.size(), size_t(2 * sphere->mTotVertex()));
        for (size_t i = 0; i < s.vertices.size(); i += 3) {
            const Vec3 p{s.vertices[i], s.vertices[i + 1], s.vertices[i + 2]};
            EXPECT_NEAR(length3(p), 1.0f, 1e-5f);
            EXPECT_TRUE(samePoint({s.normals[i], s.normals[i + 1], s.normals[i + 2]}, p));
            EXPECT_TRUE(samePoint({s.normalsBack[i], s.normalsBack[i + 1], s.normalsBack[i + 2]},
                                  {-p[0], -p[1], -p[2]}));
        }
        for (size_t i = 0; i < s.texCoords.size(); i += 2) {
            EXPECT_FLOAT_EQ(s.texCoordsBack[i], 1.0f - s.texCoords[i]);
            EXPECT_FLOAT_EQ(s.texCoordsBack[i + 1], s.texCoords[i + 1]);
        }
    }

    // The first quad starts at the north pole at longitude h = 90 degrees:
    // P(p, q) = (cos p cos q, sin p, -cos p sin q).
    auto sphere = makeProbe<GVGLSphere>(Dict{{"mSlices", Value(4)}});
    sphere->setShape(90, 360, 0, 180, 0);
    sphere->CreateLists();
    const auto& s = sphere->Surface();
    EXPECT_TRUE(samePoint({s.vertices[0], s.vertices[1], s.vertices[2]}, {0, 1, 0}));
    // Second vertex: latitude 0, longitude 90: (0, 0, -1).
    EXPECT_TRUE(samePoint({s.vertices[3], s.vertices[4], s.vertices[5]}, {0, 0, -1}));
    // Wrapped coordinates: (q / 2pi - 0.25, (p + pi/2) / pi).
    EXPECT_NEAR(s.texCoords[0], 0.0f, 1e-6f);
    EXPECT_NEAR(s.texCoords[1], 1.0f, 1e-6f);
    EXPECT_NEAR(s.texCoords[3], 0.5f, 1e-6f);
}

TEST(PrimitiveGeometry, SphereNormalsFollowInversionAndFlatShading)
{
    auto sphere = makeProbe<GVGLSphere>(Dict{{"mSlices", Value(4)}});
    sphere->setShape(90, 360, 0, 180, 0);
    sphere->SetInvertNormals(true);
    const auto& inverted = sphere->Surface();
    for (size_t i = 0; i < inverted.vertices.size(); ++i)
        EXPECT_FLOAT_EQ(inverted.normals[i], -inverted.vertices[i]);

    sphere->SetInvertNormals(false);
    sphere->SetSmoothSurface(false);
    const auto& flat = sphere->Surface();
    for (size_t q = 0; q < flat.vertices.size(); q += 12) {
        float mean[3] = {0, 0, 0};
        for (size_t c = 0; c < 4; ++c)
            for (size_t k = 0; k < 3; ++k)
                mean[k] += flat.vertices[q + 3 * c + k] / 4;
        for (size_t c = 0; c < 4; ++c)
            for (size_t k = 0; k < 3; ++k)
                EXPECT_NEAR(flat.normals[q + 3 * c + k], mean[k], 1e-6f);
    }

    // Planar projections read two components of each vertex.
    const struct {
        unsigned projection;
        int si, ti; // position index giving s and t (0 x, 1 y, 2 z)
    } projections[] = {{1, 2, 1}, {2, 0, 2}, {3, 0, 1}};
    for (const auto& p : projections) {
        sphere->setProjection(0, p.projection);
        sphere->CreateLists();
        const auto& s = sphere->Surface();
        for (size_t v = 0; v < s.vertices.size() / 3; ++v) {
            EXPECT_NEAR(s.texCoords[2 * v], 0.5f + s.vertices[3 * v + size_t(p.si)] / 2, 1e-6f);
            EXPECT_NEAR(s.texCoords[2 * v + 1], 0.5f + s.vertices[3 * v + size_t(p.ti)] / 2, 1e-6f);
        }
    }
}

TEST(PrimitiveGeometry, SphereCutFacesSpanFromTheInnerToTheOuterSphere)
{
    auto sphere = makeProbe<GVGLSphere>(Dict{{"mSlices", Value(8)}});
    // A hollow quarter band: longitudes 0 to 90, latitudes from 45 below
    // the pole over 90, inner radius 50 %.
    sphere->setShape(0, 90, 45, 90, 50);
    sphere->mapSlot(GVGLSphere::kLeft, 0);
    for (int face : {GVGLSphere::kLeft, GVGLSphere::kRight}) {
        SCOPED_TRACE(face);
        const RecordingGeometrySink cut = sphere->record(face);
        const auto v = cut.allVertices();
        ASSERT_EQ(v.size(), 2u * (4 + 1));
        for (size_t i = 0; i < v.size(); i += 2) {
            EXPECT_NEAR(length3(v[i].position), 0.5f, 1e-5f);
            EXPECT_NEAR(length3(v[i + 1].position), 1.0f, 1e-5f);
        }
        EXPECT_EQ(cut.primitives()[0].winding, face == GVGLSphere::kLeft ? sphere->mFrontFace() : sphere->mBackFace());
        EXPECT_TRUE(cut.frameIsIdentity());
    }
    // The left cut lies in the plane of longitude h + w = 90 degrees (the
    // y-z plane, z <= 0), the right one in that of h = 0 (the x-y plane).
    for (const auto& v : sphere->record(GVGLSphere::kLeft).allVertices()) {
        EXPECT_NEAR(v.position[0], 0.0f, 1e-5f);
        EXPECT_LE(v.position[2], 1e-5f);
    }
    for (const auto& v : sphere->record(GVGLSphere::kRight).allVertices()) {
        EXPECT_NEAR(v.position[2], 0.0f, 1e-5f);
        EXPECT_GE(v.position[0], -1e-5f);
    }
    // Its first step starts at the upper latitude, 45 degrees below the
    // pole.
    const auto right = sphere->record(GVGLSphere::kRight).allVertices();
    EXPECT_TRUE(samePoint(right[1].position, {std::sqrt(0.5f), std::sqrt(0.5f), 0}));
    // The latitude cuts are cones along the first and last latitude.
    const auto top = sphere->record(GVGLSphere::kTop).allVertices();
    ASSERT_EQ(top.size(), 2u * (8 + 1));
    for (size_t i = 0; i < top.size(); i += 2) {
        EXPECT_NEAR(top[i].position[1], 0.5f * std::sqrt(0.5f), 1e-5f);
        EXPECT_NEAR(top[i + 1].position[1], std::sqrt(0.5f), 1e-5f);
    }
    const auto bottom = sphere->record(GVGLSphere::kBottom).allVertices();
    EXPECT_NEAR(bottom[0].position[1], -std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(bottom[1].position[1], -0.5f * std::sqrt(0.5f), 1e-5f);

    // Without an inner sphere the cuts are fans from the centre; a vertical
    // start of 0 collapses the top cut onto the pole.
    sphere->setShape(0, 90, 0, 180, 0);
    const auto fan = sphere->record(GVGLSphere::kLeft).allVertices();
    EXPECT_TRUE(samePoint(fan[0].position, {0, 0, 0}));
    const RecordingGeometrySink pole = sphere->record(GVGLSphere::kTop);
    ASSERT_TRUE(allFinite(pole));
    for (const auto& v : pole.allVertices())
        EXPECT_NEAR(std::hypot(v.position[0], v.position[2]), 0.0f, 1e-5f);
}

// ---------------------------------------------------------------------------
// Ring sampling

TEST(PrimitiveGeometry, FlatRingsRepeatEachSegmentsPairWithTheMidAngleNormal)
{
    auto pie = makeProbe<GVGLCake>(Dict{{"mSlices", Value(3)}});
    pie->setShape(0, 90, 0);
    pie->setSmooth(false);
    const auto flat = pie->record(GVGLCake::kExternal).allVertices();
    ASSERT_EQ(flat.size(), 12u);
    for (int seg = 0; seg < 3; ++seg) {
        const float a0 = seg * kPi / 6, a1 = (seg + 1) * kPi / 6, m = a0 + kPi / 12;
        const size_t base = size_t(seg) * 4;
        EXPECT_TRUE(samePoint(flat[base].position, {std::cos(a0), std::sin(a0), 1}));
        EXPECT_TRUE(samePoint(flat[base + 2].position, {std::cos(a1), std::sin(a1), 1}));
        for (size_t k = 0; k < 4; ++k)
            EXPECT_TRUE(samePoint(flat[base + k].normal, {std::cos(m), std::sin(m), 0}));
    }
    pie->setSmooth(true);
    const auto smooth = pie->record(GVGLCake::kExternal).allVertices();
    ASSERT_EQ(smooth.size(), 8u);
    EXPECT_TRUE(samePoint(smooth[2].normal, {std::cos(kPi / 6), std::sin(kPi / 6), 0}));
}

namespace {

// Every call a sink receives, in order, as one line each.
class CallLogSink : public GeometrySink {
public:
    void begin(unsigned primitive) override { log("begin", primitive); }
    void end() override { calls.push_back("end"); }
    void normal(float x, float y, float z) override { log("normal", x, y, z); }
    void texCoord(int unit, float s, float t) override { log("tex" + std::to_string(unit), s, t); }
    void vertex(float x, float y, float z) override { log("vertex", x, y, z); }
    void frontFace(unsigned winding) override { log("winding", winding); }
    void translate(float, float, float) override { calls.push_back("translate"); }
    void rotate(float, float, float, float) override { calls.push_back("rotate"); }
    void scale(float, float, float) override { calls.push_back("scale"); }
    using GeometrySink::normal;
    using GeometrySink::vertex;

    // Calls that set a normal or coordinate outside begin/end, or move the frame.
    int outsideAttributesAndMoves() const
    {
        int count = 0;
        bool inside = false;
        for (const std::string& c : calls) {
            if (c.rfind("begin", 0) == 0)
                inside = true;
            else if (c == "end")
                inside = false;
            else if (c == "translate" || c == "rotate" || c == "scale")
                ++count;
            else if (!inside && (c.rfind("normal", 0) == 0 || c.rfind("tex", 0) == 0))
                ++count;
        }
        return count;
    }

    std::vector<std::string> calls;

private:
    template <class... V>
    void log(const std::string& name, V... values)
    {
        std::string line = name;
        for (double v : {static_cast<double>(values)...}) {
            // Rounded so that turns computed in double read as whole values.
            const double r = std::round(v * 1e5) / 1e5;
            line += " " + std::to_string(r == 0.0 ? 0.0 : r);
        }
        calls.push_back(line);
    }
};

} // namespace

// What the flattening sink hands on: moves and turns done on the vertices
// and the normals they apply to, attributes given outside a primitive
// given again inside the next one, a normal left after the last primitive
// given at the end.
TEST(PrimitiveGeometry, FlatteningMovesAttributesIntoPrimitivesAndTurnsVertices)
{
    CallLogSink log;
    FlatteningGeometrySink flat(log);
    flat.frontFace(GL_CW);
    flat.normal(0.0f, 0.0f, 1.0f);
    flat.texCoord(1, 0.25f, 0.75f);
    flat.rotate(90.0f, 0.0f, 1.0f, 0.0f); // +z turns to +x
    flat.translate(0.0f, 0.0f, 2.0f);
    flat.begin(GL_QUADS);
    flat.vertex(1.0f, 0.0f, 0.0f);
    flat.texCoord(1, 1.0f, 0.0f);
    flat.vertex(0.0f, 1.0f, 0.0f);
    flat.end();
    flat.translate(0.0f, 0.0f, -2.0f);
    // Only a turn between two primitives: the same normal, turned again.
    flat.rotate(-90.0f, 0.0f, 1.0f, 0.0f);
    flat.begin(GL_LINES);
    flat.vertex(0.0f, 0.0f, 1.0f);
    flat.end();
    flat.normal(0.0f, 1.0f, 0.0f);
    flat.finish();
    const std::vector<std::string> expected{
        "winding " + std::to_string(double(GL_CW)),
        "begin " + std::to_string(double(GL_QUADS)),
        "normal 1.000000 0.000000 0.000000",
        "tex1 0.250000 0.750000",
        "vertex 2.000000 0.000000 -1.000000",
        "tex1 1.000000 0.000000",
        "vertex 2.000000 1.000000 0.000000",
        "end",
        "begin " + std::to_string(double(GL_LINES)),
        "normal 0.000000 0.000000 1.000000",
        "vertex 0.000000 0.000000 1.000000",
        "end",
        "normal 0.000000 1.000000 0.000000",
    };
    EXPECT_EQ(log.calls, expected);
}

// A frame that moves and turns and is then put back takes the identity's
// short path again only when it is the identity to the bit; a frame near
// it still transforms.
TEST(PrimitiveGeometry, ArraySinkFramesPutBackGiveTheVerticesAsGiven)
{
    const float p[3] = {0.3f, -0.7f, 0.0f}, n[3] = {0.0f, -0.0f, 1.0f};
    const struct {
        const char* name;
        std::function<void(ArrayGeometrySink&)> moves;
        bool identity;
        std::array<float, 3> expected; // where p lands
    } cases[] = {
        {"nothing", [](ArrayGeometrySink&) {}, true, {0.3f, -0.7f, 0.0f}},
        {"a move and its undoing",
         [](ArrayGeometrySink& s) {
             s.translate(0, 0, 1);
             s.translate(0, 0, -1);
         },
         true, {0.3f, -0.7f, 0.0f}},
        {"a half turn and its undoing",
         [](ArrayGeometrySink& s) {
             s.rotate(180, 0, 1, 0);
             s.rotate(-180, 0, 1, 0);
         },
         true, {0.3f, -0.7f, 0.0f}},
        {"a quarter turn left on", [](ArrayGeometrySink& s) { s.rotate(90, 0, 0, 1); }, false, {0.7f, 0.3f, 0.0f}},
        {"a move left on", [](ArrayGeometrySink& s) { s.translate(1, 2, 3); }, false, {1.3f, 1.3f, 3.0f}},
        {"two moves and a turn and its undoing",
         [](ArrayGeometrySink& s) {
             s.translate(1, 0, 0);
             s.rotate(180, 0, 0, 1);
             s.rotate(-180, 0, 0, 1);
             s.translate(0, 0, -2);
         },
         false, {1.3f, -0.7f, -2.0f}},
        {"a turn not quite undone",
         [](ArrayGeometrySink& s) {
             s.rotate(30, 0, 0, 1);
             s.rotate(-29.9f, 0, 0, 1);
         },
         false, {0.30122f, -0.69948f, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArrayGeometrySink sink;
        c.moves(sink);
        sink.normal(n);
        sink.vertex(p);
        ASSERT_EQ(sink.vertexCount(), 1);
        EXPECT_EQ(sink.frameIsIdentity(0.0), c.identity);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(sink.positions[static_cast<size_t>(k)], c.expected[static_cast<size_t>(k)], 1e-5);
            // Every frame here keeps +z: a move never moves a normal.
            EXPECT_NEAR(sink.normals[static_cast<size_t>(k)], n[k], 1e-6);
        }
        if (c.identity) {
            // As given, to the bit.
            EXPECT_EQ(std::memcmp(sink.positions.data(), p, sizeof p), 0);
            EXPECT_EQ(std::memcmp(sink.normals.data(), n, sizeof n), 0);
        }
    }
}

// A run of vertices with their normals and unit-0 coordinates is what
// the three calls a vertex give, in every sink, in a turned frame and in
// the identity, and leaves the same current values for the vertices after
// it.
TEST(PrimitiveGeometry, AttributedVerticesAreTheThreeCallsTheyStandFor)
{
    const float n[2][3] = {{0.0f, 0.6f, 0.8f}, {-0.0f, 1.0f, 0.0f}};
    const float st[2][2] = {{0.25f, 0.75f}, {0.5f, -0.125f}};
    const float p[2][3] = {{1.0f, 2.0f, 3.0f}, {-0.0f, 0.5f, 7.0f}};
    const float q[3] = {-1.0f, 0.5f, 0.25f};
    enum Mode { kThreeCalls, kRun };
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "turned" : "identity");
        const auto give = [&](GeometrySink& sink, Mode mode) {
            if (turned)
                sink.rotate(90, 0, 1, 0);
            sink.begin(GL_TRIANGLES);
            if (mode == kRun) {
                sink.attributedVertices(&n[0][0], &st[0][0], &p[0][0], 2);
            } else {
                for (int v = 0; v < 2; ++v) {
                    sink.normal(n[v]);
                    sink.texCoord(0, st[v][0], st[v][1]);
                    sink.vertex(p[v]);
                }
            }
            sink.vertex(q);
            sink.end();
        };
        ArrayGeometrySink arrays[2];
        CallLogSink logs[2];
        RecordingGeometrySink records[2];
        for (Mode mode : {kThreeCalls, kRun}) {
            give(arrays[mode], mode);
            give(logs[mode], mode);
            give(records[mode], mode);
        }
        ASSERT_EQ(arrays[kThreeCalls].vertexCount(), 3);
        {
            const Mode mode = kRun;
            const auto bytes = [](const std::vector<float>& v) {
                return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(float));
            };
            EXPECT_EQ(bytes(arrays[mode].positions), bytes(arrays[kThreeCalls].positions));
            EXPECT_EQ(bytes(arrays[mode].normals), bytes(arrays[kThreeCalls].normals));
            EXPECT_EQ(bytes(arrays[mode].texCoords), bytes(arrays[kThreeCalls].texCoords));
            EXPECT_EQ(logs[mode].calls, logs[kThreeCalls].calls);
            const auto a = records[kThreeCalls].allVertices(), b = records[mode].allVertices();
            ASSERT_EQ(a.size(), 3u);
            ASSERT_EQ(b.size(), 3u);
            for (size_t i = 0; i < 3; ++i) {
                EXPECT_EQ(b[i].position, a[i].position);
                EXPECT_EQ(b[i].normal, a[i].normal);
                EXPECT_EQ(b[i].texCoords, a[i].texCoords);
            }
        }
    }
}

// A face's run gives each vertex's coordinate on exactly the units named
// (none, unit 0, others); the array sink keeps unit 0's, or the current
// coordinate when unit 0 is not named.
TEST(PrimitiveGeometry, FaceRunsGiveCoordinatesOnTheUnitsNamed)
{
    const float n[6] = {0, 0, 1, 0, 1, 0}, st[4] = {0.1f, 0.2f, 0.3f, 0.4f}, p[6] = {1, 2, 3, 4, 5, 6};
    const std::vector<std::vector<int>> unitSets{{}, {0}, {1}, {2, 0}};
    for (const bool turned : {false, true})
        for (const std::vector<int>& units : unitSets) {
            SCOPED_TRACE(::testing::Message() << (turned ? "turned" : "identity") << ", " << units.size() << " units");
            const auto give = [&](GeometrySink& sink, bool run) {
                if (turned)
                    sink.rotate(90, 1, 0, 0);
                sink.texCoord(0, 0.9f, 0.8f);
                sink.begin(GL_LINES);
                if (run) {
                    sink.faceVertices(n, st, p, 2, units.data(), units.size());
                } else {
                    for (int v = 0; v < 2; ++v) {
                        sink.normal(&n[3 * v]);
                        for (int u : units)
                            sink.texCoord(u, st[2 * v], st[2 * v + 1]);
                        sink.vertex(&p[3 * v]);
                    }
                }
                sink.vertex(0, 0, 0);
                sink.end();
            };
            ArrayGeometrySink arrays[2];
            CallLogSink logs[2];
            for (int run = 0; run < 2; ++run) {
                give(arrays[run], run == 1);
                give(logs[run], run == 1);
            }
            EXPECT_EQ(logs[1].calls, logs[0].calls);
            EXPECT_EQ(arrays[1].positions, arrays[0].positions);
            EXPECT_EQ(arrays[1].normals, arrays[0].normals);
            EXPECT_EQ(arrays[1].texCoords, arrays[0].texCoords);
        }
}

// Every face of the cube, square or rounded, flat or smooth, flattened:
// the same primitives, vertices, normals and coordinates as its list
// draws with its turns, and nothing set outside a primitive but the
// winding.
TEST(PrimitiveGeometry, FlattenedCubeFacesKeepTheirGeometry)
{
    for (const auto& [radius, smooth] : {std::pair{0.0f, false}, {40.0f, false}, {40.0f, true}}) {
        SCOPED_TRACE(testing::Message() << "radius " << radius << (smooth ? " smooth" : " flat"));
        auto cube = makeProbe<GVGLCube>();
        ASSERT_NE(cube, nullptr);
        cube->setSmooth(smooth);
        cube->SetRadius(radius);
        for (int face = GVGLCube::kFront; face <= GVGLCube::kBevel; ++face) {
            SCOPED_TRACE(face);
            cube->mapSlot(face, 1);
            const RecordingGeometrySink turned = cube->record(face);
            RecordingGeometrySink flattened;
            FlatteningGeometrySink flat(flattened);
            cube->BuildFace(face, flat);
            flat.finish();
            CallLogSink log;
            FlatteningGeometrySink logged(log);
            cube->BuildFace(face, logged);
            logged.finish();
            EXPECT_EQ(log.outsideAttributesAndMoves(), 0);

            ASSERT_EQ(flattened.primitives().size(), turned.primitives().size());
            EXPECT_EQ(flattened.misuseCount(), 0);
            EXPECT_EQ(turned.primitives().empty(), face == GVGLCube::kBevel && radius == 0.0f);
            for (size_t p = 0; p < turned.primitives().size(); ++p) {
                const auto& a = flattened.primitives()[p];
                const auto& b = turned.primitives()[p];
                EXPECT_EQ(a.mode, b.mode);
                ASSERT_EQ(a.vertices.size(), b.vertices.size());
                for (size_t v = 0; v < b.vertices.size(); ++v) {
                    EXPECT_TRUE(samePoint(a.vertices[v].position, b.vertices[v].position)) << p << "/" << v;
                    EXPECT_TRUE(samePoint(a.vertices[v].normal, b.vertices[v].normal)) << p << "/" << v;
                    EXPECT_EQ(a.vertices[v].texCoords, b.vertices[v].texCoords) << p << "/" << v;
                }
            }
        }
        cube->forgetTextures();
    }
}

namespace {

// An array sink that takes every run a vertex at a time, as the sinks
// without arrays do: the arrays of what a run stands for.
class OneByOneArraySink : public ArrayGeometrySink {
public:
    void faceRun(const FaceRun& run) override { GeometrySink::faceRun(run); }
};

std::string bytesOf(const std::vector<float>& v)
{
    return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(float));
}

// Builds every face (and the sphere's surface and the cylinder's side
// arrays) of a probe into an array sink taking runs whole and one taking
// them a vertex at a time, in the identity frame and in a turned one,
// and expects the same bits; a vertex after each face shows the current
// normal and coordinate it leaves.
template <class K>
void expectRunsAsOneByOne(Probe<K>& probe, int slices)
{
    std::vector<std::pair<std::string, std::function<void(GeometrySink&)>>> builds;
    for (int f = 0; f < probe.mTotSurfaces(); ++f)
        builds.emplace_back("face " + std::to_string(f), [&probe, f](GeometrySink& s) { probe.BuildFace(f, s); });
    if constexpr (std::is_same_v<K, GVGLSphere>)
        builds.emplace_back("surface", [&probe](GeometrySink& s) { probe.BuildSurface(s); });
    if constexpr (std::is_same_v<K, GVGLCylinder>)
        builds.emplace_back("side arrays", [&probe](GeometrySink& s) { probe.BuildExternalSide(s); });
    for (const auto& [name, build] : builds)
        for (const bool turned : {false, true}) {
            SCOPED_TRACE(testing::Message() << name << (turned ? ", turned" : ""));
            ArrayGeometrySink runs;
            OneByOneArraySink oneByOne;
            for (ArrayGeometrySink* sink : {static_cast<ArrayGeometrySink*>(&runs), static_cast<ArrayGeometrySink*>(&oneByOne)}) {
                if (turned)
                    sink->rotate(30.0f, 1.0f, 1.0f, 0.0f);
                sink->texCoord(0, 0.125f, 0.375f);
                build(*sink);
                sink->begin(GL_POINTS);
                sink->vertex(0.5f, 0.25f, 0.75f);
                sink->end();
            }
            ASSERT_EQ(runs.vertexCount(), oneByOne.vertexCount());
            EXPECT_GT(runs.vertexCount(), 1) << slices;
            EXPECT_EQ(bytesOf(runs.positions), bytesOf(oneByOne.positions));
            EXPECT_EQ(bytesOf(runs.normals), bytesOf(oneByOne.normals));
            EXPECT_EQ(bytesOf(runs.texCoords), bytesOf(oneByOne.texCoords));
        }
}

} // namespace

// The kinds hand their faces to the sink in runs; the array sink copies a
// run (turned, in a turned frame) rather than taking it a vertex at a
// time. Both give the same bits for every face, with normals per vertex,
// per group or none, coordinates on no unit, unit 0 or others, every
// projection, flat and smooth, inverted normals, and runs longer than a
// writer's chunk (a star wall of 128 points).
TEST(PrimitiveGeometry, FaceRunsGiveTheArraysOfTheirVerticesOneByOne)
{
    ScopedGL gl;
    if (!gl.ok())
        ANIMORA_NO_GL("no OpenGL context on this display");
    const std::vector<std::vector<int>> mappings{{}, {0}, {1}, {2, 0}};
    const auto each = [&](auto make) {
        for (const int slices : {3, 7, 128})
            for (const bool smooth : {true, false})
                for (const bool inverted : {false, true})
                    for (size_t mapping = 0; mapping < mappings.size(); ++mapping) {
                        const unsigned projection = static_cast<unsigned>((slices + mapping) % 4);
                        SCOPED_TRACE(testing::Message() << slices << " slices" << (smooth ? ", smooth" : ", flat")
                                                        << (inverted ? ", inverted" : "") << ", mapping " << mapping
                                                        << ", projection " << projection);
                        auto probe = make(slices);
                        probe->setSmooth(smooth);
                        if (inverted)
                            probe->SetInvertNormals(true);
                        for (int f = 0; f < probe->mTotSurfaces(); ++f) {
                            probe->setProjection(f, projection);
                            for (int slot : mappings[mapping])
                                probe->mapSlot(f, slot);
                            probe->faceRecord(f).mappedSlots = mappings[mapping];
                        }
                        // The drawing pass takes the shape channels up.
                        probe->DrawFaces();
                        expectRunsAsOneByOne(*probe, slices);
                        probe->forgetTextures();
                    }
    };
    const auto probe = [](auto kind, std::initializer_list<std::pair<int, float>> channels) {
        return [kind, channels = std::vector<std::pair<int, float>>(channels)](int slices) {
            using K = typename decltype(kind)::type;
            auto p = makeProbe<K>(Dict{{"mSlices", Value(slices)}});
            for (const auto& [channel, value] : channels)
                p->values[static_cast<size_t>(channel)] = value;
            return p;
        };
    };
    {
        SCOPED_TRACE("sphere");
        each(probe(std::type_identity<GVGLSphere>{}, {{46, 20}, {47, 300}, {48, 10}, {49, 150}, {50, 40}}));
    }
    {
        SCOPED_TRACE("cylinder");
        each(probe(std::type_identity<GVGLCylinder>{}, {}));
    }
    {
        SCOPED_TRACE("tube");
        each(probe(std::type_identity<GVGLTube>{}, {{57, 0.4f}}));
    }
    {
        SCOPED_TRACE("pie");
        each(probe(std::type_identity<GVGLCake>{}, {{51, 15}, {52, 250}, {53, 20}}));
    }
    {
        SCOPED_TRACE("cone");
        each(probe(std::type_identity<GVGLCone>{}, {{54, 30}, {55, 300}, {56, 40}}));
    }
    {
        SCOPED_TRACE("torus");
        each(probe(std::type_identity<GVGLTorus>{}, {{61, 10}, {62, 300}, {63, 40}}));
    }
    {
        SCOPED_TRACE("disc");
        each(probe(std::type_identity<GVGLDisk>{}, {}));
    }
    {
        SCOPED_TRACE("star");
        each(probe(std::type_identity<GVGLStar>{}, {{58, 60}, {59, 80}, {60, 30}}));
    }
}

// A face's writer gives the sink exactly the calls of giving its vertices
// one by one: a normal before each group (none when the face gave its
// normal before), the coordinate on each unit, the vertex, and one begin
// and end, for runs shorter and longer than its chunk and every group
// size the kinds use.
TEST(PrimitiveGeometry, FaceRunWriterGivesTheCallsOfItsVerticesOneByOne)
{
    const std::vector<int> units{2, 0};
    for (const size_t every : {0, 1, 2, 3, 4, 7, 8})
        for (const size_t count : {1, 8, 119, 120, 121, 240, 241, 839, 840, 841, 2000}) {
            if (every > 1 && count % every != 0)
                continue;
            SCOPED_TRACE(testing::Message() << count << " vertices, normal every " << every);
            const auto point = [](size_t i) {
                const float f = static_cast<float>(i);
                return std::array<float, 5>{f, -f, 0.5f * f, f / 7.0f, 1.0f - f};
            };
            CallLogSink direct, written;
            direct.begin(GL_QUADS);
            for (size_t i = 0; i < count; ++i) {
                const auto v = point(i);
                if (every > 0 && i % every == 0)
                    direct.normal(v[4], v[3], static_cast<float>(i / every));
                for (int u : units)
                    direct.texCoord(u, v[3], v[4]);
                direct.vertex(v[0], v[1], v[2]);
            }
            direct.end();
            {
                FaceRunWriter writer(written, GL_QUADS, units, every);
                for (size_t i = 0; i < count; ++i) {
                    const auto v = point(i);
                    if (every > 0 && i % every == 0)
                        writer.normal(v[4], v[3], static_cast<float>(i / every));
                    writer.vertex(v[0], v[1], v[2], v[3], v[4]);
                }
            }
            EXPECT_EQ(written.calls, direct.calls);
        }
    // Ended once, by the builder or with the writer.
    CallLogSink log;
    {
        FaceRunWriter writer(log, GL_TRIANGLES, {}, 0);
        writer.vertex(1, 2, 3, 0, 0);
        writer.end();
    }
    EXPECT_EQ(log.calls, (std::vector<std::string>{"begin 4.000000", "vertex 1.000000 2.000000 3.000000", "end"}));
}
