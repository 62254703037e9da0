// The revolved solid: profile scaling and normals, the sweep, texture
// coordinates, degenerate and hostile profiles, and a vase drawn offscreen.
#include "tests/TestSupport.h"
#include "Classes/Paths/GVGLPathRevolve.h"

#include "Classes/Objects/GVGLTexture.h"
#include "Classes/Objects/GeometrySink.h"
#include "tests/Paths/PathsTestSupport.h"

#include <cmath>
#include <limits>

using namespace pathstest;

namespace {

const QString kRevolve = QStringLiteral("GVGLPathRevolve");
// A registry name of its own lets the tree build a TestRevolve by name while kRevolve still names
// the real class.
const QString kTestRevolve = QStringLiteral("RevolveTestKind");

// Reaches the face records to map a texture.
class TestRevolve : public GVGLPathRevolve {
public:
    GVFaceRecord& face0() { return m_mFaces[0]; }
};

// Builds a profile in the dictionary form stored under gPath: points in order along the outline, x
// as distance from the axis and y as height, both unscaled. The colour is the text form that the
// solid gives to its face 0.
Dict profile(std::initializer_list<std::pair<double, double>> points, const QString& color = QStringLiteral("{{1, 0, 0, 1}}"))
{
    Array vertices;
    for (const auto& [x, y] : points)
        vertices.emplace_back(Dict{{QStringLiteral("x"), x}, {QStringLiteral("y"), y}});
    return Dict{{QStringLiteral("vertexOfPath"), vertices}, {QStringLiteral("strokeColorString"), color}};
}

// Builds a sprite tree holding one revolved solid and reads its surface back as plain vertices, so
// that all but the drawn test can check geometry without looking at pixels.
class RevolveTest : public SpriteTreeFixture {
protected:
    void SetUp() override
    {
        SpriteTreeFixture::SetUp();
        GVCastRegistry::registerCastClass<TestRevolve>(kTestRevolve);
    }
    void TearDown() override
    {
        SpriteTreeFixture::TearDown();
        // The name is removed only after the base has torn down, so that whatever the base still
        // cleans up finds the class registered.
        GVCastRegistry::unregisterCastClass(kTestRevolve);
    }

    // Makes the solid at position {0} of a fresh tree, or returns null if the tree can't be built
    // or the object isn't a T. A test that needs TestRevolve must pass both the type and
    // kTestRevolve, because the class name alone decides which class the registry makes.
    template <class T = GVGLPathRevolve>
    T* make(const Dict& path, std::map<int, double> params = {{66, 360}}, Dict extra = {},
            const QString& className = kRevolve)
    {
        // These keys are set after the caller's, so they win over the same keys in extra. As a new
        // object the solid writes its own sizes into the sprite's parameters; a stored one keeps
        // the sizes it is given.
        extra[QStringLiteral("newObject")] = true;
        extra[QStringLiteral("mShowInternalFaces")] = true;
        extra[QStringLiteral("mReceiveLights")] = false;
        extra[QStringLiteral("gPath")] = path;
        if (!buildTree(Array{item(className, 17, 0, 100, std::move(params), std::move(extra))}))
            return nullptr;
        return cast<T>({0});
    }

    // Records what the solid emits for its current slices, sweep, radius and face mapping. The
    // result is a snapshot, so take a new one after each change.
    static RecordingGeometrySink surface(const GVGLPathRevolve& solid)
    {
        RecordingGeometrySink sink;
        solid.EmitSurface(sink);
        return sink;
    }
};

// Four points give three segments: out along the bottom, up the side and back to the axis. The
// heights 100 to 300 have the mean 200. At namespace scope the array behind the list lives as long
// as the list, so tests can pass it on freely.
const std::initializer_list<std::pair<double, double>> kCup = {{0, 100}, {50, 100}, {50, 300}, {0, 300}};

} // namespace

TEST_F(RevolveTest, ProfileScalesAboutItsMeanHeightAndSizesTheSprite)
{
    GVGLPathRevolve* solid = make(profile(kCup));
    ASSERT_NE(solid, nullptr);
    EXPECT_FLOAT_EQ(solid->GetSizeW2(), 50.0f);
    EXPECT_FLOAT_EQ(solid->GetSizeD2(), 50.0f);
    // For this profile the divisor for y is the mean height 200, not half the span, which would be
    // 100. Height 100 therefore becomes (100 - 200) / 200 = -0.5, and the sprite's height
    // parameter below is 2 * 200 = 400.
    EXPECT_FLOAT_EQ(solid->GetSizeH2(), 200.0f);
    const auto& p = solid->mRevolvePathPoints();
    ASSERT_EQ(p.size(), 4u);
    const double expected[4][2] = {{0, -0.5}, {1, -0.5}, {1, 0.5}, {0, 0.5}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(p[i].x, expected[i][0]) << i;
        EXPECT_DOUBLE_EQ(p[i].y, expected[i][1]) << i;
    }
    // Normals: point 0 takes point 1's; middle points the mean of their
    // two segments'; the last its incoming segment's.
    EXPECT_DOUBLE_EQ(p[0].nx, 0.0);
    EXPECT_DOUBLE_EQ(p[0].ny, 1.0);
    // A segment (dx, dy) has the normal (-dy, dx) over its length. The bottom gives (0, 1) and the
    // side (-1, 0), so their mean is (-0.5, 0.5). The mean is not brought back to length 1. Point
    // 0 takes the bottom segment's own normal, not this mean.
    EXPECT_DOUBLE_EQ(p[1].nx, -0.5);
    EXPECT_DOUBLE_EQ(p[1].ny, 0.5);
    EXPECT_DOUBLE_EQ(p[3].nx, 0.0);
    EXPECT_DOUBLE_EQ(p[3].ny, -1.0);
    // v: fraction of the length 3.
    EXPECT_DOUBLE_EQ(p[1].v, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(p[3].v, 1.0);
    GVSprite* s = sprite({0});
    EXPECT_FLOAT_EQ(s->mParams()->GetAnimatedParameter(6, 0), 100.0f);
    EXPECT_FLOAT_EQ(s->mParams()->GetAnimatedParameter(7, 0), 400.0f);
    EXPECT_FLOAT_EQ(s->mParams()->GetAnimatedParameter(8, 0), 100.0f);
    EXPECT_EQ(solid->GetColorFromFace(0).rgb(), qRgb(255, 0, 0));
    float min = 0, max = 0;
    EXPECT_FLOAT_EQ(solid->GetDeltaY(&min, &max), 200.0f);
    EXPECT_FLOAT_EQ(min, 100.0f);
    EXPECT_FLOAT_EQ(solid->GetDeltaX(&min, &max), 0.0f);
    EXPECT_FLOAT_EQ(min, 100.0f); // untouched
}

TEST_F(RevolveTest, StepsOfTheSweepInFloats)
{
    GVGLPathRevolve* solid = make(profile(kCup));
    ASSERT_NE(solid, nullptr);
    // The count is the whole number of slice angles that fit into the sweep. 360 / 64 = 5.625 is
    // exact in a float, so a sweep of 5.625 gives one step and 5.6 gives none. 360 / 113 is
    // rounded, and the full turn comes out one step short at 112. More than one turn is allowed:
    // 720 degrees at 32 slices give 64 steps.
    struct Case {
        int slices;
        float sweep;
        int steps;
    } cases[] = {{113, 360, 112}, {64, 360, 64}, {64, 180, 32}, {64, 5.625f, 1}, {64, 5.6f, 0}, {64, -90, 0},
                 {32, 720, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slices << " slices, sweep " << c.sweep);
        solid->SetSlices(c.slices);
        // The arguments are the start angle, the sweep, both in degrees, and the vertical step.
        solid->SetRevolveValues(0, c.sweep, 0);
        EXPECT_EQ(solid->RevolveSteps(), c.steps);
        const RecordingGeometrySink sink = surface(*solid);
        // Without steps nothing at all is emitted, so there is no primitive to index and the
        // checks below must be left out.
        if (c.steps == 0) {
            EXPECT_EQ(sink.vertexCount(), 0);
            continue;
        }
        // One quad strip per profile segment, two corners per position.
        ASSERT_EQ(sink.primitives().size(), 3u);
        EXPECT_EQ(sink.primitives()[0].mode, unsigned(GL_QUAD_STRIP));
        EXPECT_EQ(sink.primitives()[0].vertices.size(), 2u * (c.steps + 1));
    }
}

TEST_F(RevolveTest, AnglesRiseAndRadius)
{
    GVGLPathRevolve* solid = make(profile(kCup));
    ASSERT_NE(solid, nullptr);
    solid->SetSlices(64);
    // 65 positions 5.625 degrees apart; the last meets the first.
    solid->SetRevolveValues(0, 360, 0);
    RecordingGeometrySink sink = surface(*solid);
    // Each position adds two vertices, the segment's first point and then its second, so position
    // k has them at 2k and 2k + 1. This reference and outer1 point into sink and must not be used
    // once sink is assigned again.
    const auto& strip = sink.primitives()[0].vertices; // segment (0,-0.5)-(1,-0.5)
    ASSERT_EQ(strip.size(), 130u);
    const auto& outer1 = strip[3]; // point 1 at position 1
    // A point at radius r and angle a lies at (r cos a, y, -r sin a), so z is negated to get the
    // angle back.
    EXPECT_NEAR(std::atan2(-outer1.position[2], outer1.position[0]) * 180 / M_PI, 5.625, 1e-4);
    EXPECT_NEAR(strip[129].position[0], strip[1].position[0], 1e-6);
    EXPECT_NEAR(strip[129].position[2], strip[1].position[2], 1e-6);
    // Normals: (nx cos, ny, -nx sin) with the counter-clockwise winding.
    EXPECT_NEAR(outer1.normal[0], -0.5 * std::cos(5.625 * M_PI / 180), 1e-6);
    EXPECT_NEAR(outer1.normal[1], 0.5, 1e-6);

    // Start angle 90: the first position is at -z.
    solid->SetRevolveValues(90, 180, 0);
    sink = surface(*solid);
    EXPECT_NEAR(sink.primitives()[0].vertices[1].position[2], -1.0, 1e-6);
    EXPECT_NEAR(sink.primitives()[0].vertices[1].position[0], 0.0, 1e-6);

    // A vertical step of 1 rises a quarter every 90 degrees.
    solid->SetRevolveValues(0, 360, 1);
    sink = surface(*solid);
    const auto& rising = sink.primitives()[0].vertices;
    // The rise is in scaled profile units. Position 16 of 64 is a quarter turn and adds 0.25 to
    // the starting height -0.5; the full turn adds 1, so the last position no longer meets the
    // first.
    EXPECT_NEAR(rising[2 * 16].position[1], -0.5 + 0.25, 1e-6); // position 16 is at 90 degrees
    EXPECT_NEAR(rising[2 * 64].position[1], -0.5 + 1.0, 1e-6);

    // Radius 25 with half width 50: every point half a unit further out.
    solid->SetRadius(25);
    solid->SetRevolveValues(0, 360, 0);
    sink = surface(*solid);
    EXPECT_NEAR(sink.primitives()[0].vertices[0].position[0], 0.5, 1e-6);
    EXPECT_NEAR(sink.primitives()[0].vertices[1].position[0], 1.5, 1e-6);
    // The getter and the stored dictionary keep the radius as it was set, 25, and not the scaled
    // 0.5 used for the points.
    EXPECT_FLOAT_EQ(solid->GetRadius(), 25.0f);
    EXPECT_EQ(solid->GetCastDict()[QStringLiteral("mRadius")].floatValue(), 25.0f);
}

TEST_F(RevolveTest, TextureCoordinatesFollowTheFaceProjection)
{
    TestRevolve* solid = make<TestRevolve>(profile(kCup), {{66, 360}}, {}, kTestRevolve);
    ASSERT_NE(solid, nullptr);
    GVGLTexture texture;
    GVFaceRecord& face = solid->face0();
    // The face record holds only the address of this local texture, and the solid belongs to the
    // fixture, so the slot has to be emptied again before the test ends.
    face.texSlots[0].texture = &texture;
    face.texSlots[0].on = 1;
    face.mappedSlots = {0};
    solid->SetSlices(4);
    solid->SetRevolveValues(0, 360, 0);
    struct Case {
        unsigned projection;
        std::function<std::array<float, 2>(const RecordingGeometrySink::Vertex&, int k, double v)> expected;
    } cases[] = {
        {0, [](const auto&, int k, double v) { return std::array<float, 2>{k / 4.0f, float(v)}; }},
        {1, [](const auto& c, int, double) { return std::array<float, 2>{c.position[2] / 2 + 0.5f, c.position[1] / 2 + 0.5f}; }},
        {2, [](const auto& c, int, double) { return std::array<float, 2>{c.position[0] / 2 + 0.5f, c.position[2] / 2 + 0.5f}; }},
        {3, [](const auto& c, int, double) { return std::array<float, 2>{c.position[0] / 2 + 0.5f, c.position[1] / 2 + 0.5f}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.projection);
        face.projection = c.projection;
        const RecordingGeometrySink sink = surface(*solid);
        // Strip 1 runs from point 1 to point 2, so side 0 expects v = 1/3 and side 1 expects 2/3.
        // At k = 4 the solid is back at its start, yet u must be 1 and not 0, or the last quad
        // would run backwards through the texture.
        const auto& strip = sink.primitives()[1].vertices; // segment from point 1 to point 2
        for (int k = 0; k <= 4; ++k) {
            for (int side = 0; side < 2; ++side) {
                const auto& corner = strip[static_cast<size_t>(2 * k + side)];
                const auto want = c.expected(corner, k, solid->mRevolvePathPoints()[1 + side].v);
                ASSERT_EQ(corner.texCoords.count(0), 1u);
                EXPECT_NEAR(corner.texCoords.at(0)[0], want[0], 1e-6);
                EXPECT_NEAR(corner.texCoords.at(0)[1], want[1], 1e-6);
            }
        }
    }
    face.texSlots[0].texture = nullptr;
    face.mappedSlots.clear();
}

TEST_F(RevolveTest, StoredColourAndUndoCarryTheFaceColour)
{
    GVGLPathRevolve* solid = make(profile(kCup));
    ASSERT_NE(solid, nullptr);
    solid->SetColor(QColor::fromRgbF(0, 0.5f, 1, 1), 0);
    const Dict stored = solid->GetCastDict();
    EXPECT_EQ(stored.at(QStringLiteral("className")).toString(), kRevolve);
    const QString color = stored.at(QStringLiteral("gPath"))[QStringLiteral("strokeColorString")].toString();
    // Only the start of the text is compared, since the digits after 0.5 depend on how the colour
    // component was rounded.
    EXPECT_TRUE(color.startsWith(QStringLiteral("{{0, 0.5"))) << color.toStdString();
    const Dict undo = solid->GetUndoCastDictWithKeys({QStringLiteral("gPath")});
    EXPECT_EQ(undo.at(QStringLiteral("gPath"))[QStringLiteral("strokeColorString")].toString(), color);
    EXPECT_FALSE(solid->GetUndoCastDictWithKeys({}).count(QStringLiteral("gPath")));

    // Loaded back (not new): same profile, the stored colour, sizes kept.
    ASSERT_TRUE(buildTree(Array{item(kRevolve, 17, 0, 100, {{6, 300}, {66, 360}}, stored)}));
    GVGLPathRevolve* loaded = cast<GVGLPathRevolve>({0});
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetColorFromFace(0).rgb(), qRgb(0, 128, 255));
    EXPECT_FLOAT_EQ(sprite({0})->mParams()->GetAnimatedParameter(6, 0), 300.0f);
    EXPECT_EQ(loaded->Get3DParametersArray(), (std::vector<int>{65, 66, 67}));
}

TEST_F(RevolveTest, DegenerateProfilesScaleByOneAndKeepZeroNormals)
{
    // The expected sizes are positive even for negative coordinates, and a size of zero becomes 1
    // so that scaling never divides by zero. Points with a NaN or infinite coordinate are dropped,
    // which leaves one of three in the last case; repeated points are kept.
    struct Case {
        const char* what;
        Dict path;
        float w2, h2;
        size_t points;
    } cases[] = {
        // Without a root height the flip puts profiles below y = 0.
        {"below the axis", profile({{0, -100}, {50, -100}, {50, -300}, {0, -300}}), 50, 200, 4},
        {"left of the axis", profile({{0, 100}, {-50, 100}, {-50, 300}}), 50, 200, 3},
        {"symmetric about y = 0", profile({{10, -100}, {10, 100}}), 10, 100, 2},
        {"on the axis", profile({{0, 100}, {0, 300}}), 1, 200, 2},
        {"one point at the origin", profile({{0, 0}}), 1, 1, 1},
        {"empty", profile({}), 1, 1, 0},
        {"repeated points", profile({{10, 10}, {10, 10}, {10, 10}}), 10, 10, 3},
        {"points that are no numbers",
         profile({{std::numeric_limits<double>::quiet_NaN(), 1}, {5, std::numeric_limits<double>::infinity()}, {5, 5}}),
         5, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GVGLPathRevolve* solid = make(c.path);
        ASSERT_NE(solid, nullptr);
        EXPECT_FLOAT_EQ(solid->GetSizeW2(), c.w2);
        EXPECT_FLOAT_EQ(solid->GetSizeH2(), c.h2);
        ASSERT_EQ(solid->mRevolvePathPoints().size(), c.points);
        for (const auto& p : solid->mRevolvePathPoints()) {
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.nx) && std::isfinite(p.ny)
                        && std::isfinite(p.v));
            // The symmetric profile reaches the limit: its mean height is 0, so half its span,
            // 100, is the divisor and its ends land on -1 and 1.
            EXPECT_LE(std::fabs(p.y), 1.0 + 1e-9);
        }
        solid->SetRevolveValues(0, 360, 0);
        for (const auto& v : surface(*solid).allVertices()) {
            for (float f : v.position)
                EXPECT_TRUE(std::isfinite(f));
            for (float f : v.normal)
                EXPECT_TRUE(std::isfinite(f));
        }
    }
    // Repeated points have no direction: zero normals, zero lengths.
    GVGLPathRevolve* repeated = make(profile({{10, 10}, {10, 10}}));
    ASSERT_NE(repeated, nullptr);
    EXPECT_EQ(repeated->mRevolvePathPoints()[1].nx, 0.0);
    EXPECT_EQ(repeated->mRevolvePathPoints()[1].v, 0.0);
}

TEST_F(RevolveTest, HostileValuesMakeNoObjectOrNoSurface)
{
    // The path must be a dictionary. The null value stands for a missing key, as it is never
    // written. A dictionary with no points is accepted, as the empty profile above shows.
    for (const Value& bad : {Value(), Value("profile"), Value(Array{})}) {
        Dict d{{QStringLiteral("className"), kRevolve}};
        if (!bad.isNull())
            d[QStringLiteral("gPath")] = bad;
        EXPECT_EQ(GVCastRegistry::createCast(kRevolve, nullptr, d), nullptr);
    }
    GVGLPathRevolve* solid = make(profile(kCup));
    ASSERT_NE(solid, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Only the first element names its type, and the others are converted to it. Either outcome
    // passes here, no vertices or finite ones.
    for (const auto& values : {std::array<float, 3>{0, nan, 0}, {nan, 360, 0}, {0, 360, nan}, {0, 1e30f, 0},
                               {0, std::numeric_limits<float>::infinity(), 0}, {0, -1e30f, 1e30f}}) {
        solid->SetRevolveValues(values[0], values[1], values[2]);
        const RecordingGeometrySink sink = surface(*solid);
        for (const auto& v : sink.allVertices())
            for (float f : v.position)
                EXPECT_TRUE(std::isfinite(f));
    }
    // The step count for such a sweep is far beyond the range of an int, and converting it would
    // be undefined, so the solid reports no steps.
    solid->SetRevolveValues(0, 1e30f, 0);
    EXPECT_EQ(solid->RevolveSteps(), 0);
}

// ---------------------------------------------------------------------------
// Drawn

TEST_F(RevolveTest, AVaseDrawsItsSilhouette)
{
    OffscreenFrame frame(80);
    if (!frame.valid())
        ANIMORA_NO_GL("no OpenGL context on this display");
    // A vase 300 high: foot radius 60 at the bottom, waist 20 in the
    // middle, lip 60 at the top.
    GVGLPathRevolve* vase = make(profile({{0, 0}, {60, 0}, {60, 20}, {20, 150}, {60, 280}, {60, 300}},
                                         QStringLiteral("{{0, 1, 0, 1}}")));
    ASSERT_NE(vase, nullptr);
    // The frame shows -160 to 160 both ways, which leaves 10 units above and below the 300 high
    // vase.
    frame.start(160);
    mPlayHead = 0;
    ASSERT_TRUE(sprite({0})->PlaceObjectAtTime(0, frame.pass()));
    const QImage image = frame.read();
    // 80 pixels for -160..160: 2 pixels a pixel-unit... 4 units a pixel.
    auto at = [&](double x, double y) { return image.pixel(int((x + 160) / 4), int((160 - y) / 4)); };
    // Light is switched off in make, so the pixels are compared with the plain stroke colour.
    const QRgb green = qRgb(0, 255, 0);
    const QRgb black = qRgb(0, 0, 0);
    // Drawn centred on its mean height (150 -> 0).
    EXPECT_EQ(at(0, 0), green) << "the waist at the axis";
    EXPECT_EQ(at(10, 0), green);
    EXPECT_EQ(at(45, 0), black) << "beside the waist";
    EXPECT_EQ(at(-45, 0), black);
    // y = -140 is 10 above the bottom, where the radius is 60, so x = 45 lies inside and x = 80
    // outside. At the waist the radius is 20 and the same x = 45 shows background.
    EXPECT_EQ(at(45, -140), green) << "the foot";
    EXPECT_EQ(at(-45, 140), green) << "the lip";
    EXPECT_EQ(at(0, 155), black) << "above the lip";
    EXPECT_EQ(at(80, -140), black) << "beside the foot";
}
