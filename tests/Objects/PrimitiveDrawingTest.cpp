// The primitive kinds drawn through sprites in an offscreen GL context:
// which lists each frame rebuilds (and which it must not), the matrix left
// behind by the hollow sphere and the rounded rectangle, pixels of faces
// switched on and off, and damaged cast dictionaries.
#include "tests/Objects/CastTestSupport.h"
#include "tests/Objects/PrimitiveTestSupport.h"

#include "Classes/Document/AnimoraAdditions.h"
#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Objects/GVGLObj.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "Classes/Objects/SharedDisplayLists.h"
#include "tests/TestSupport.h"

#include <QImageWriter>
#include <QOffscreenSurface>
#include <QOpenGLExtraFunctions>

#include <cmath>
#include <functional>

using namespace casttest;

namespace {

class PrimitiveDrawing : public CastFixture {
protected:
    void SetUp() override
    {
        CastFixture::SetUp();
        RegisterObjectCastClasses();
    }

    // One sprite of the class with the given channels over the base ones
    // (size 2, the unit box).
    GVGLPrimitive* single(const QString& className, int kind, std::map<int, double> params, Dict castExtra = {})
    {
        buildTree({item(className, kind, 0, 1000, timeDict(baseParams(std::move(params))), nullptr,
                        std::move(castExtra))});
        GVSprite* s = sprite({0});
        return s ? dynamic_cast<GVGLPrimitive*>(s->mCastOfSprite()) : nullptr;
    }

    std::vector<int> builds(const GVGLPrimitive* p) const
    {
        std::vector<int> b;
        for (int f = 0; f < p->mTotSurfaces(); ++f)
            b.push_back(p->FaceBuildCount(f));
        return b;
    }

    // Which faces were rebuilt between two counts.
    static std::vector<int> rebuilt(const std::vector<int>& before, const std::vector<int>& after)
    {
        std::vector<int> faces;
        for (size_t f = 0; f < before.size(); ++f)
            if (after[f] != before[f])
                faces.push_back(static_cast<int>(f));
        return faces;
    }

    static std::array<double, 16> modelView()
    {
        std::array<double, 16> m{};
        glGetDoublev(GL_MODELVIEW_MATRIX, m.data());
        return m;
    }

    static bool isIdentity(const std::array<double, 16>& m)
    {
        for (int i = 0; i < 16; ++i)
            if (!(std::fabs(m[static_cast<size_t>(i)] - ((i % 5 == 0) ? 1.0 : 0.0)) < 1e-9))
                return false;
        return true;
    }

    int litPixels(const QImage& frame) const
    {
        int n = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                n += qRed(frame.pixel(x, y)) > 128 ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(PrimitiveDrawing, EachFrameRebuildsOnlyTheListsItsKindSays)
{
    CASTTEST_REQUIRE_GL();
    struct Case {
        const char* name;
        const char* className;
        int kind;
        std::map<int, double> params;
        int channel;
        double value;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"pie angle", "GVGLCake", 8, {{51, 0}, {52, 270}}, 52, 180, {0, 1, 2, 3, 4, 5}},
        {"pie inner radius", "GVGLCake", 8, {{52, 270}}, 53, 0.5, {0, 1, 2, 3, 4, 5}},
        {"solid pie width", "GVGLCake", 8, {{52, 270}}, 6, 4, {}},
        {"hollow pie width", "GVGLCake", 8, {{52, 270}, {53, 0.5}}, 6, 4, {0, 1, 2, 3, 4, 5}},
        {"cone top radius", "GVGLCone", 9, {{55, 360}}, 56, 50, {0, 1, 2, 3, 4}},
        {"cone size", "GVGLCone", 9, {{55, 360}}, 7, 5, {}},
        {"sphere sweep", "GVGLSphere", 2, {{47, 360}, {49, 180}}, 47, 180, {0, 1, 2, 3, 4, 5}},
        {"sphere size", "GVGLSphere", 2, {{47, 360}, {49, 180}}, 6, 3, {}},
        {"torus thickness", "GVGLTorus", 13, {{62, 360}, {63, 30}}, 63, 60, {0}},
        {"star inner radius", "GVGLStar", 20, {{58, 50}, {59, 100}}, 58, 80, {0, 1, 2}},
        {"star width", "GVGLStar", 20, {{58, 50}}, 6, 3, {0, 1, 2}},
        {"star height", "GVGLStar", 20, {{58, 50}}, 7, 3, {}},
        {"tube inner radius", "GVGLTube", 6, {{57, 0.5}}, 57, 0.25, {0, 1, 3}},
        {"tube width", "GVGLTube", 6, {{57, 0.5}}, 6, 4, {0, 1, 3}},
        {"tube depth", "GVGLTube", 6, {{57, 0.5}}, 8, 4, {}},
        {"cube size", "GVGLCube", 4, {}, 6, 4, {}},
        {"cylinder size", "GVGLCylinder", 5, {}, 7, 4, {}},
        {"disc size", "GVGLDisk", 14, {}, 6, 4, {}},
        {"square rectangle size", "GVGLImage", 3, {}, 6, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GVGLPrimitive* p = single(QString::fromLatin1(c.className), c.kind, c.params);
        ASSERT_NE(p, nullptr);
        play(1);
        play(2);
        const std::vector<int> settled = builds(p);
        // A frame with nothing changed rebuilds nothing.
        play(3);
        EXPECT_EQ(builds(p), settled);
        sprite({0})->SetTimeParameter(c.channel, static_cast<float>(c.value));
        play(4);
        EXPECT_EQ(rebuilt(settled, builds(p)), c.expected);
    }
}

TEST_F(PrimitiveDrawing, RoundedRectanglesRebuildWhenTheirSizeChangesAndKeepTheCornerInUnits)
{
    CASTTEST_REQUIRE_GL();
    GVGLPrimitive* rect = single(QStringLiteral("GVGLImage"), 3, {{6, 300}, {7, 200}},
                                 Dict{{"mRadius", Value(20.0)}, {"mSlices", Value(4)}});
    ASSERT_NE(rect, nullptr);
    std::vector<RecordingGeometrySink> sinks(2);
    rect->setRecordingSinks(&sinks);
    play(1);
    const std::vector<int> settled = builds(rect);
    play(2);
    EXPECT_EQ(builds(rect), settled);
    sprite({0})->SetTimeParameter(6, 600.0f);
    play(3);
    EXPECT_EQ(rebuilt(settled, builds(rect)), (std::vector<int>{0, 1}));
    // The corner radius stays 20 units on the wider rectangle.
    const auto& topLeft = sinks[0].primitives()[2].vertices;
    EXPECT_NEAR(topLeft[1].position[0], -280.0f, 1e-3f);
    EXPECT_NEAR(topLeft[1].position[1], 100.0f, 1e-3f);
    EXPECT_NEAR(topLeft[0].position[1], 80.0f, 1e-3f);
    rect->setRecordingSinks(nullptr);
}

TEST_F(PrimitiveDrawing, FacesTurnedOffAreStillBuiltButNotDrawnNorRebuiltByTheFrame)
{
    CASTTEST_REQUIRE_GL();
    GVGLPrimitive* star = single(QStringLiteral("GVGLStar"), 20, {{58, 50}, {59, 100}, {60, 50}});
    ASSERT_NE(star, nullptr);
    play(1);
    const std::vector<int> before = builds(star);
    // Switching a face rebuilds every list (the base's surface change).
    star->SetSurfaceOn(false, GVGLStar::kBack);
    const std::vector<int> afterSwitch = builds(star);
    EXPECT_EQ(rebuilt(before, afterSwitch), (std::vector<int>{0, 1, 2}));
    sprite({0})->SetTimeParameter(59, 50.0f);
    play(2);
    EXPECT_EQ(rebuilt(afterSwitch, builds(star)), (std::vector<int>{0, 2}));

    // The torus with its only face off neither rebuilds nor draws.
    GVGLPrimitive* torus = single(QStringLiteral("GVGLTorus"), 13, {{62, 360}, {63, 40}, {6, 1.6}, {7, 1.6}});
    ASSERT_NE(torus, nullptr);
    startFrame();
    play(1);
    EXPECT_GT(litPixels(readFrame()), 100);
    torus->SetSurfaceOn(false, 0);
    const std::vector<int> off = builds(torus);
    sprite({0})->SetTimeParameter(63, 80.0f);
    startFrame();
    play(2);
    EXPECT_EQ(builds(torus), off);
    EXPECT_EQ(litPixels(readFrame()), 0);
}

TEST_F(PrimitiveDrawing, EveryKindCoversTheCentreOfTheStageFacingIt)
{
    CASTTEST_REQUIRE_GL();
    const struct {
        const char* className;
        int kind;
        std::map<int, double> params;
    } kinds[] = {
        {"GVGLSphere", 2, {{46, 90}, {47, 360}, {49, 180}}},
        {"GVGLImage", 3, {}},
        {"GVGLCube", 4, {}},
        {"GVGLCylinder", 5, {}},
        {"GVGLTube", 6, {{57, 0.3}}},
        {"GVGLCake", 8, {{52, 270}}},
        {"GVGLCone", 9, {{54, 90}, {55, 360}, {56, 50}}},
        {"GVGLTorus", 13, {{62, 360}, {63, 100}}},
        {"GVGLDisk", 14, {}},
        {"GVGLStar", 20, {{58, 50}, {59, 100}, {60, 20}}},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.className);
        startFrame();
        // Slightly smaller than the viewport, seen from the front (+z);
        // the pie is seen in its first quadrant, the tube through its wall.
        std::map<int, double> params = k.params;
        params[6] = params[7] = params[8] = 1.6;
        if (QByteArray(k.className) == "GVGLCake")
            params[0] = params[1] = -0.3;
        if (QByteArray(k.className) == "GVGLTube")
            params[0] = 0.6;
        ASSERT_NE(single(QString::fromLatin1(k.className), k.kind, params), nullptr);
        play(1);
        const QImage frame = readFrame();
        EXPECT_GT(qRed(frame.pixel(kSize / 2, kSize / 2)), 200);
        // Nothing reaches the corners.
        EXPECT_EQ(qRed(frame.pixel(1, 1)), 0);
        EXPECT_EQ(qRed(frame.pixel(kSize - 2, kSize - 2)), 0);
    }
}

// Lists compiled from vertex arrays read every array that is enabled. A
// context of the share group that is not the stage's (Qt composes windows
// with one) may be current with its own arrays on; a cylinder made then
// must draw exactly what it draws when made in a clean state.
TEST_F(PrimitiveDrawing, CylinderMadeWhileAnotherContextHasArraysOnDrawsTheSame)
{
    CASTTEST_REQUIRE_GL();
    const std::map<int, double> params{{6, 1.6}, {7, 1.6}, {8, 1.6}, {3, 30}, {4, 40}};
    startFrame();
    ASSERT_NE(single(QStringLiteral("GVGLCylinder"), 5, params), nullptr);
    play(1);
    const QImage clean = readFrame();
    ASSERT_GT(litPixels(clean), 0);

    // Far-away positions and colours on every generic attribute and the
    // conventional colour and coordinate arrays of the other context.
    std::vector<float> junk(1 << 16, 1.0e6f);
    QOffscreenSurface surface;
    surface.setFormat(QSurfaceFormat::defaultFormat());
    surface.create();
    QOpenGLContext other;
    other.setFormat(QSurfaceFormat::defaultFormat());
    other.setShareContext(QOpenGLContext::globalShareContext());
    ASSERT_TRUE(other.create());
    ASSERT_TRUE(other.makeCurrent(&surface));
    QOpenGLExtraFunctions* gl = other.extraFunctions();
    for (GLuint a = 0; a < 4; ++a) {
        gl->glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, 0, junk.data());
        gl->glEnableVertexAttribArray(a);
    }
    glColorPointer(4, GL_FLOAT, 0, junk.data());
    glEnableClientState(GL_COLOR_ARRAY);
    for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
        glClientActiveTexture(unit);
        glTexCoordPointer(2, GL_FLOAT, 0, junk.data());
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    ASSERT_NE(single(QStringLiteral("GVGLCylinder"), 5, params), nullptr);
    // The other context keeps its arrays as they were.
    GLint enabled = 0;
    gl->glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 1);
    EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));

    ASSERT_TRUE(mContext.makeCurrent(&mSurface));
    startFrame();
    play(1);
    const QImage made = readFrame();
    EXPECT_EQ(made, clean);
}

TEST_F(PrimitiveDrawing, HollowSphereWithoutInnerRadiusLeavesTheMatrixAsItWas)
{
    CASTTEST_REQUIRE_GL();
    GVGLPrimitive* sphere =
        single(QStringLiteral("GVGLSphere"), 2, {{46, 90}, {47, 360}, {49, 180}, {50, 0}}, Dict{{"mSlices", Value(8)}});
    ASSERT_NE(sphere, nullptr);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    sphere->DrawFaces();
    EXPECT_TRUE(isIdentity(modelView()));
    // Asking for the inner face's outline with no inner sphere draws
    // nothing and scales nothing.
    sphere->DrawSelectedFaces({GVGLSphere::kInternal, GVGLSphere::kExternal});
    EXPECT_TRUE(isIdentity(modelView()));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // With an inner sphere the inner face is drawn scaled, and the scale
    // is undone exactly.
    sprite({0})->SetTimeParameter(50, 37.0f);
    play(2);
    glLoadIdentity();
    sphere->DrawFaces();
    EXPECT_TRUE(isIdentity(modelView()));
}

TEST_F(PrimitiveDrawing, RoundedRectangleUndoesItsScaleAndDrawsNothingWithoutASize)
{
    CASTTEST_REQUIRE_GL();
    GVGLPrimitive* rect =
        single(QStringLiteral("GVGLImage"), 3, {{6, 1.6}, {7, 1.2}}, Dict{{"mRadius", Value(0.2)}, {"mSlices", Value(8)}});
    ASSERT_NE(rect, nullptr);
    play(1);
    EXPECT_GT(qRed(readFrame().pixel(kSize / 2, kSize / 2)), 200);
    glLoadIdentity();
    rect->DrawFaces();
    EXPECT_TRUE(isIdentity(modelView()));
    rect->DrawSelectedFaces({0, 1});
    EXPECT_TRUE(isIdentity(modelView()));

    // No width: nothing is drawn and nothing is divided by zero.
    sprite({0})->SetTimeParameter(6, 0.0f);
    startFrame();
    play(2);
    EXPECT_EQ(litPixels(readFrame()), 0);
    glLoadIdentity();
    rect->DrawSelectedFaces({0});
    EXPECT_TRUE(isIdentity(modelView()));
}

TEST_F(PrimitiveDrawing, NewRectanglesAndCubesTakeTheirSizeFromTheFactoryOrTheirPictures)
{
    // Without pictures (or without the resize request) a new rectangle is
    // 300 by 200 and a new cube keeps the factory's size.
    buildTree({item(QStringLiteral("GVGLImage"), 3, 0, 100, timeDict(baseParams({{6, 10}, {7, 10}})), nullptr,
                    Dict{{"newObject", Value(true)}}),
               item(QStringLiteral("GVGLCube"), 4, 0, 100, timeDict(baseParams({{6, 10}, {7, 20}, {8, 30}})), nullptr,
                    Dict{{"newObject", Value(true)}, {"ResizeObjectFromImages", Value(true)}})});
    EXPECT_FLOAT_EQ(sprite({0})->GetTimeParameter(6), 300.0f);
    EXPECT_FLOAT_EQ(sprite({0})->GetTimeParameter(7), 200.0f);
    EXPECT_FLOAT_EQ(sprite({1})->GetTimeParameter(6), 10.0f);
    EXPECT_FLOAT_EQ(sprite({1})->GetTimeParameter(7), 20.0f);
    EXPECT_FLOAT_EQ(sprite({1})->GetTimeParameter(8), 30.0f);
}

TEST_F(PrimitiveDrawing, DamagedCastDictionariesDrawNothingWrongAndCrashNothing)
{
    CASTTEST_REQUIRE_GL();
    const std::map<int, double> wild{{46, NAN}, {47, 1e30}, {48, -1e30}, {49, INFINITY}, {50, -5},
                                     {51, NAN}, {52, 1e38}, {53, -40},   {54, -INFINITY}, {55, NAN},
                                     {56, -300}, {57, NAN}, {58, -1e20}, {59, NAN},      {60, 1e30},
                                     {61, 1e38}, {62, -1e38}, {63, NAN}};
    const Dict hostile[] = {
        Dict{{"mSlices", Value(1e12)}, {"mRadius", Value(-50.0)}},
        Dict{{"mSlices", Value(NAN)}, {"mRadius", Value(NAN)}, {"mSmoothSurface", Value("yes")}},
        Dict{{"mSlices", Value(-2147483648.0)}, {"mRadius", Value(INFINITY)}, {"mSurfacesArray", Value(7)}},
        Dict{{"mTotSurfaces", Value(1e9)}, {"faceNames", Value(3)}, {"mSurfacesArray", Value(Array{Value(1)})}},
        Dict{},
    };
    const struct {
        const char* className;
        int kind;
    } kinds[] = {{"GVGLSphere", 2}, {"GVGLImage", 3}, {"GVGLCube", 4},  {"GVGLCylinder", 5}, {"GVGLTube", 6},
                 {"GVGLCake", 8},   {"GVGLCone", 9},  {"GVGLTorus", 13}, {"GVGLDisk", 14},   {"GVGLStar", 20}};
    for (const auto& k : kinds) {
        for (size_t h = 0; h < std::size(hostile); ++h) {
            SCOPED_TRACE(testing::Message() << k.className << " dictionary " << h);
            std::map<int, double> params = wild;
            params[6] = h == 0 ? 0.0 : NAN;
            params[7] = h == 1 ? -1e30 : 1.0;
            GVGLPrimitive* p = single(QString::fromLatin1(k.className), k.kind, params, hostile[h]);
            ASSERT_NE(p, nullptr);
            EXPECT_GE(p->GetSlices(), 1);
            EXPECT_LE(p->GetSlices(), 128);
            EXPECT_GE(p->GetRadius(), 0.0f);
            EXPECT_EQ(p->mTotSurfaces(), p->FaceNames().size());
            startFrame();
            play(1);
            play(2);
            glLoadIdentity();
            p->DrawFaces();
            p->DrawSelectedFaces({0, 1, 2, 3, 4, 5, 6, 7, -1});
            EXPECT_TRUE(isIdentity(modelView()));
            for (int f = 0; f < p->mTotSurfaces(); ++f) {
                RecordingGeometrySink sink;
                p->BuildFace(f, sink);
                EXPECT_TRUE(primtest::allFinite(sink)) << "face " << f;
                EXPECT_LE(sink.vertexCount(), 140000) << "face " << f;
            }
        }
    }
}

// Objects whose faces have the same geometry draw them from one shared
// display list, each with its own colours; an edit of one object's shape
// gives it a list of its own and leaves the other's list and pixels alone.
TEST_F(PrimitiveDrawing, CubesOfOneShapeShareTheirFaceListsButKeepTheirOwnColours)
{
    CASTTEST_REQUIRE_GL();
    const auto colouredFaces = [](const std::array<float, 4>& front, const std::array<float, 4>& others) {
        Array faces;
        for (int f = 0; f <= GVGLCube::kBevel; ++f) {
            const std::array<float, 4>& c = f == GVGLCube::kFront ? front : others;
            faces.emplace_back(Dict{{QStringLiteral("gFaceOn"), true},
                                    {QStringLiteral("gFaceColor"), AnimoraAdditions::StringFromFloat4(c.data())}});
        }
        return Dict{{QStringLiteral("mSurfacesArray"), faces}};
    };
    const std::map<int, double> left{{0, -0.5}, {6, 0.8}, {7, 0.8}, {8, 0.8}};
    const std::map<int, double> right{{0, 0.5}, {6, 0.8}, {7, 0.8}, {8, 0.8}};
    buildTree({item(QStringLiteral("GVGLCube"), 4, 0, 1000, timeDict(baseParams(left)), nullptr,
                    colouredFaces({1, 0, 0, 1}, {1, 0, 0, 1})),
               item(QStringLiteral("GVGLCube"), 4, 0, 1000, timeDict(baseParams(right)), nullptr,
                    colouredFaces({0, 1, 0, 1}, {0, 0, 1, 1}))});
    auto* a = sprite({0}) ? dynamic_cast<GVGLCube*>(sprite({0})->mCastOfSprite()) : nullptr;
    auto* b = sprite({1}) ? dynamic_cast<GVGLCube*>(sprite({1})->mCastOfSprite()) : nullptr;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (int f = GVGLCube::kFront; f <= GVGLCube::kBevel; ++f) {
        SCOPED_TRACE(f);
        ASSERT_NE(a->FaceList(f), 0u);
        EXPECT_EQ(a->FaceList(f), b->FaceList(f));
        EXPECT_EQ(SharedDisplayLists::UserCount(a->FaceList(f)), 2);
    }
    const unsigned shared = a->FaceList(GVGLCube::kFront);

    startFrame();
    play(1);
    const QImage before = readFrame();
    const int middle = kSize / 2;
    EXPECT_EQ(before.pixel(kSize / 4, middle), qRgba(255, 0, 0, 255));
    EXPECT_EQ(before.pixel(kSize * 3 / 4, middle), qRgba(0, 255, 0, 255));

    // Rounding the right cube's edges changes its geometry only.
    b->SetRadius(40.0f);
    EXPECT_NE(b->FaceList(GVGLCube::kFront), shared);
    EXPECT_EQ(a->FaceList(GVGLCube::kFront), shared);
    EXPECT_EQ(SharedDisplayLists::UserCount(shared), 1);
    EXPECT_TRUE(glIsList(shared));
    startFrame();
    play(2);
    const QImage after = readFrame();
    int rightChanged = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if (x < middle) {
                ASSERT_EQ(after.pixel(x, y), before.pixel(x, y)) << x << "," << y;
            } else {
                rightChanged += after.pixel(x, y) != before.pixel(x, y);
            }
        }
    }
    EXPECT_GT(rightChanged, 0);
    EXPECT_EQ(after.pixel(kSize * 3 / 4, middle), qRgba(0, 255, 0, 255));

    // Back to square edges: the same geometry, so the same list again.
    b->SetRadius(0.0f);
    EXPECT_EQ(b->FaceList(GVGLCube::kFront), shared);
    EXPECT_EQ(SharedDisplayLists::UserCount(shared), 2);
    startFrame();
    play(3);
    EXPECT_EQ(readFrame(), before);
}

// The shared lists themselves: one list per distinct content, counted
// users, deleted with the last one.
TEST_F(PrimitiveDrawing, SharedListsAreKeyedByTheirContentAndDeletedWithTheirLastUser)
{
    CASTTEST_REQUIRE_GL();
    const auto quad = [](float z, int unit) {
        return [z, unit](GeometrySink& sink) {
            sink.begin(GL_QUADS);
            for (const auto& c : {std::array<float, 2>{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
                sink.texCoord(unit, c[0], c[1]);
                sink.vertex(c[0], c[1], z);
            }
            sink.end();
        };
    };
    const int listsBefore = SharedDisplayLists::ListCount();
    const unsigned first = SharedDisplayLists::Acquire(quad(0.0f, 0));
    const unsigned same = SharedDisplayLists::Acquire(quad(0.0f, 0));
    // Other vertices, or the same coordinates on another unit, are other lists.
    const unsigned moved = SharedDisplayLists::Acquire(quad(0.5f, 0));
    const unsigned otherUnit = SharedDisplayLists::Acquire(quad(0.0f, 1));
    // Negative zero is another bit pattern, and GL would keep it.
    const unsigned negativeZero = SharedDisplayLists::Acquire(quad(-0.0f, 0));
    ASSERT_NE(first, 0u);
    EXPECT_EQ(same, first);
    EXPECT_EQ(SharedDisplayLists::UserCount(first), 2);
    EXPECT_NE(moved, first);
    EXPECT_NE(otherUnit, first);
    EXPECT_NE(negativeZero, first);
    EXPECT_EQ(SharedDisplayLists::ListCount(), listsBefore + 4);

    SharedDisplayLists::Release(first);
    EXPECT_TRUE(glIsList(first));
    EXPECT_EQ(SharedDisplayLists::UserCount(first), 1);
    SharedDisplayLists::Release(first);
    EXPECT_FALSE(glIsList(first));
    EXPECT_EQ(SharedDisplayLists::UserCount(first), 0);
    // Releasing an unknown list, 0, or once too often changes nothing.
    SharedDisplayLists::Release(first);
    SharedDisplayLists::Release(0);
    EXPECT_TRUE(glIsList(moved));
    for (unsigned list : {moved, otherUnit, negativeZero})
        SharedDisplayLists::Release(list);
    EXPECT_EQ(SharedDisplayLists::ListCount(), listsBefore);
}


namespace {

using RunCube = primtest::Probe<GVGLCube>;

// A cube of half size 0.5 turned so that its front, right and top faces
// show, unlit, every face with the picture on slot 0 modulated by its
// colour.
std::unique_ptr<RunCube> turnedCube(float radius, GVGLTexture* picture)
{
    auto cube = primtest::makeProbe<GVGLCube>(Dict{{QStringLiteral("mReceiveLights"), false}});
    if (!cube)
        return nullptr;
    cube->setHalfSizes(0.5f, 0.5f, 0.5f);
    cube->values[3] = 20.0f;
    cube->values[4] = -30.0f;
    cube->SetRadius(radius);
    for (int face = GVGLCube::kFront; face <= GVGLCube::kBevel; ++face) {
        GVTextureSlot& slot = cube->faceRecord(face).texSlots[0];
        slot.texture = picture;
        slot.on = 1;
        slot.envMode = GL_MODULATE;
        cube->faceRecord(face).mappedSlots = {0};
    }
    cube->CreateLists();
    return cube;
}

// A picture of two colours in squares of four pixels.
std::unique_ptr<GVGLTexImage> squaresTexture(const testsupport::ScratchDir& dir, const QString& name, QRgb a, QRgb b)
{
    QImage picture(16, 16, QImage::Format_RGBA8888);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            picture.setPixel(x, y, ((x / 4 + y / 4) % 2) ? a : b);
    const QString path = dir.file(name);
    if (!QImageWriter(path).write(picture))
        return nullptr;
    return GVGLTexImage::CreateTexture2DWithImagePath(path, nullptr);
}

} // namespace

// Consecutive faces of one draw state are drawn as one run through one
// list. The pixels are exactly those of the same cube drawn face by face
// (each face then has its own specular colour, which unlit faces do not
// show, so no two faces join), and a face whose state differs, or that is
// off, cuts the run.
TEST_F(PrimitiveDrawing, RunsOfFacesOfOneStateDrawThePixelsOfFaceByFace)
{
    CASTTEST_REQUIRE_GL();
    testsupport::ScratchDir dir;
    auto squares = squaresTexture(dir, QStringLiteral("squares.png"), qRgb(255, 255, 255), qRgb(40, 90, 200));
    auto stripes = squaresTexture(dir, QStringLiteral("other.png"), qRgb(250, 20, 20), qRgb(20, 250, 20));
    ASSERT_NE(squares, nullptr);
    ASSERT_NE(stripes, nullptr);

    using Runs = std::vector<std::vector<int>>;
    const std::vector<int> faces{0, 1, 2, 3, 4, 5, 6};
    struct Case {
        const char* name;
        float radius;
        std::function<void(RunCube&)> change;
        Runs runs;
        bool wireFrame = false;
    };
    GVGLTexture* other = stripes.get();
    const Case cases[] = {
        {"all alike", 0.0f, {}, {{0, 1, 2, 3, 4, 5, 6}}},
        {"rounded, all alike", 40.0f, {}, {{0, 1, 2, 3, 4, 5, 6}}},
        {"front in another colour", 0.0f, [](RunCube& c) { c.faceRecord(0).color = {0.3f, 1.0f, 0.5f, 1.0f}; },
         {{0}, {1, 2, 3, 4, 5, 6}}},
        {"right face off", 0.0f, [](RunCube& c) { c.faceRecord(3).on = false; }, {{0, 1, 2, 4, 5, 6}}},
        {"top with another picture", 0.0f, [other](RunCube& c) { c.faceRecord(4).texSlots[0].texture = other; },
         {{0, 1, 2, 3}, {4}, {5, 6}}},
        {"right face's picture moved", 0.0f, [](RunCube& c) { c.faceRecord(3).texSlots[0].translationS = 0.25f; },
         {{0, 1, 2}, {3}, {4, 5, 6}}},
        {"rounded, bevel in another colour", 40.0f,
         [](RunCube& c) { c.faceRecord(6).color = {1.0f, 0.6f, 0.2f, 1.0f}; }, {{0, 1, 2, 3, 4, 5}, {6}}},
        // A wire frame binds no picture, so pictures do not cut runs.
        {"wire frame, top with another picture", 0.0f,
         [other](RunCube& c) { c.faceRecord(4).texSlots[0].texture = other; }, {{0, 1, 2, 3, 4, 5, 6}}, true},
    };
    const auto startCaseFrame = [this](bool wireFrame) {
        startFrame();
        mPass.polygonMode = wireFrame ? GL_LINE : GL_FILL;
        glPolygonMode(GL_FRONT_AND_BACK, wireFrame ? GL_LINE : GL_FILL);
    };
    std::map<float, QImage> alike;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto cube = turnedCube(test.radius, squares.get());
        ASSERT_NE(cube, nullptr);
        if (test.change)
            test.change(*cube);
        cube->CreateLists();
        startCaseFrame(test.wireFrame);
        {
            // Runs are worked out with the units of the pass the cube draws in.
            const GVGLObject::PassScope in(*cube, mPass);
            EXPECT_EQ(cube->FaceRuns(faces), test.runs);
        }
        cube->PlaceObjectAtSpriteTime(0, mPass);
        const QImage runs = readFrame();
        for (const std::vector<int>& run : test.runs)
            EXPECT_EQ(cube->FaceRunList(run) != 0, run.size() > 1) << run.front();
        int drawn = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                drawn += (runs.pixel(x, y) & 0xFFFFFF) != 0;
        EXPECT_GT(drawn, test.wireFrame ? kSize : kSize * kSize / 8);

        for (int face : faces)
            cube->faceRecord(face).specular = {0.1f * static_cast<float>(face), 0.0f, 0.0f, 1.0f};
        const Runs single = [&] {
            Runs r;
            for (const std::vector<int>& run : test.runs)
                for (int face : run)
                    r.push_back({face});
            return r;
        }();
        startCaseFrame(test.wireFrame);
        ASSERT_EQ(cube->FaceRuns(faces), single);
        cube->PlaceObjectAtSpriteTime(1, mPass);
        const QImage faceByFace = readFrame();
        startCaseFrame(false);
        EXPECT_EQ(runs, faceByFace);

        // Every change shows in the picture.
        if (!test.change) {
            alike[test.radius] = runs;
        } else {
            ASSERT_EQ(alike.count(test.radius), 1u);
            EXPECT_NE(runs, alike[test.radius]);
        }
    }
}

// A run's list is shared by the objects whose run geometry is the same and
// given back when one of its faces is rebuilt.
TEST_F(PrimitiveDrawing, RunListsAreSharedAndGivenBackWithTheirFaces)
{
    CASTTEST_REQUIRE_GL();
    const std::vector<int> faces{0, 1, 2, 3, 4, 5, 6};
    auto a = turnedCube(0.0f, nullptr);
    auto b = turnedCube(0.0f, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    startFrame();
    a->PlaceObjectAtSpriteTime(0, mPass);
    b->PlaceObjectAtSpriteTime(0, mPass);
    const unsigned shared = a->FaceRunList(faces);
    ASSERT_NE(shared, 0u);
    EXPECT_EQ(b->FaceRunList(faces), shared);
    EXPECT_EQ(SharedDisplayLists::UserCount(shared), 2);

    // Rounding b's edges rebuilds its faces: its run list goes back at once.
    b->SetRadius(40.0f);
    EXPECT_EQ(b->FaceRunList(faces), 0u);
    EXPECT_EQ(SharedDisplayLists::UserCount(shared), 1);
    startFrame();
    b->PlaceObjectAtSpriteTime(1, mPass);
    const unsigned rounded = b->FaceRunList(faces);
    EXPECT_NE(rounded, 0u);
    EXPECT_NE(rounded, shared);

    // Square again: the same geometry, the same list.
    b->SetRadius(0.0f);
    EXPECT_EQ(SharedDisplayLists::UserCount(rounded), 0);
    startFrame();
    b->PlaceObjectAtSpriteTime(2, mPass);
    EXPECT_EQ(b->FaceRunList(faces), shared);
    EXPECT_EQ(SharedDisplayLists::UserCount(shared), 2);
    b.reset();
    EXPECT_EQ(SharedDisplayLists::UserCount(shared), 1);
}

// A cube keeps the runs of its faces from frame to frame. Every change of a
// face made between two frames shows in the second frame exactly as in
// the first frame of a cube made with that change.
TEST_F(PrimitiveDrawing, FaceChangesBetweenFramesShowInTheNextFrame)
{
    CASTTEST_REQUIRE_GL();
    testsupport::ScratchDir dir;
    auto squares = squaresTexture(dir, QStringLiteral("squares.png"), qRgb(255, 255, 255), qRgb(40, 90, 200));
    auto stripes = squaresTexture(dir, QStringLiteral("other.png"), qRgb(250, 20, 20), qRgb(20, 250, 20));
    ASSERT_NE(squares, nullptr);
    ASSERT_NE(stripes, nullptr);
    GVGLTexture* other = stripes.get();
    struct Case {
        const char* name;
        std::function<void(RunCube&)> change;
    };
    const Case cases[] = {
        {"front in another colour", [](RunCube& c) { c.SetColor(QColor(80, 255, 120), GVGLCube::kFront); }},
        {"all in another colour", [](RunCube& c) { c.SetColorToAllFaces(QColor(255, 160, 40)); }},
        {"right face off", [](RunCube& c) { c.SetSurfaceOn(false, GVGLCube::kRight); }},
        {"top's picture turned",
         [](RunCube& c) { c.SetTextureParameter(kTextureAngle, GVGLCube::kTop, 0, 90.0f); }},
        {"top's slot off", [](RunCube& c) { c.SetTextureParameter(kTextureOn, GVGLCube::kTop, 0, 0.0f); }},
        {"top's picture changed in its record",
         [other](RunCube& c) { c.faceRecord(GVGLCube::kTop).texSlots[0].texture = other; }},
        {"front's colour changed in its record",
         [](RunCube& c) { c.faceRecord(GVGLCube::kFront).color = {0.2f, 0.4f, 1.0f, 1.0f}; }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto drawn = turnedCube(0.0f, squares.get());
        auto fresh = turnedCube(0.0f, squares.get());
        ASSERT_NE(drawn, nullptr);
        ASSERT_NE(fresh, nullptr);
        startFrame();
        drawn->PlaceObjectAtSpriteTime(0, mPass);
        const QImage before = readFrame();

        test.change(*drawn);
        startFrame();
        drawn->PlaceObjectAtSpriteTime(1, mPass);
        const QImage after = readFrame();

        test.change(*fresh);
        startFrame();
        fresh->PlaceObjectAtSpriteTime(0, mPass);
        const QImage expected = readFrame();
        EXPECT_EQ(after, expected);
        EXPECT_NE(after, before);
        fresh->forgetTextures();
        drawn->forgetTextures();
    }
}

namespace {

// A cube as turnedCube, half the size, at x on the stage, every face in
// one colour.
std::unique_ptr<RunCube> cubeAt(float x, QColor color, GVGLTexture* picture)
{
    auto cube = turnedCube(0.0f, picture);
    if (!cube)
        return nullptr;
    cube->setHalfSizes(0.25f, 0.25f, 0.25f);
    cube->values[0] = x;
    cube->SetColorToAllFaces(color);
    return cube;
}

// A kind with a drawing of its own: a small quad in its own colour, set
// straight in GL.
class PaintedQuad : public TestQuadCast {
public:
    void DrawFaces() override
    {
        glColor4f(0.1f, 1.0f, 0.1f, 1.0f);
        glBegin(GL_QUADS);
        glVertex3f(-0.1f, -0.1f, 0.0f);
        glVertex3f(0.1f, -0.1f, 0.0f);
        glVertex3f(0.1f, 0.1f, 0.0f);
        glVertex3f(-0.1f, 0.1f, 0.0f);
        glEnd();
    }
};

} // namespace

// Within a pass of the sprite tree, a cube leaves its colour, material and
// texture units to the next cube drawn through its face lists. What follows
// is exactly what the same casts draw when each sets everything itself
// (outside a pass), whatever came between them.
TEST_F(PrimitiveDrawing, CastsThatTakeOverTheStateLeftBeforeThemDrawTheirOwnPixels)
{
    CASTTEST_REQUIRE_GL();
    testsupport::ScratchDir dir;
    auto squares = squaresTexture(dir, QStringLiteral("squares.png"), qRgb(255, 255, 255), qRgb(40, 90, 200));
    ASSERT_NE(squares, nullptr);
    const QColor red(255, 40, 40), blue(40, 40, 255);
    auto image = primtest::makeProbe<GVGLImage>(Dict{{QStringLiteral("mReceiveLights"), false}});
    ASSERT_NE(image, nullptr);
    image->setHalfSizes(0.2f, 0.2f, 0.2f);
    image->SetColorToAllFaces(QColor(40, 255, 40));
    PaintedQuad painted;
    Dict paintedDict;
    ASSERT_TRUE(painted.initWithSprite(nullptr, paintedDict));
    painted.SetCanDraw(true);
    painted.SetReceiveLights(false);
    auto selected = cubeAt(0.0f, QColor(200, 200, 40), squares.get());
    ASSERT_NE(selected, nullptr);
    selected->SetSelected(true);

    struct Case {
        const char* name;
        QColor first;
        GVGLObject* between;
        QColor second;
        bool textured = true;
        bool lit = false;
        // Drawn straight in GL between the two, with the pass ended.
        bool paintOutsideThePass = false;
    };
    const Case cases[] = {
        {"same colours", red, nullptr, red},
        {"other colours", red, nullptr, blue},
        {"untextured", red, nullptr, blue, false},
        {"a rectangle between", red, image.get(), red},
        {"a selected cube between", red, selected.get(), red},
        {"a drawing of its own between", red, &painted, red},
        {"a drawing outside the pass between", red, nullptr, red, true, false, true},
        {"lit, other materials", red, nullptr, red, true, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        GVGLTexture* picture = test.textured ? squares.get() : nullptr;
        std::vector<std::unique_ptr<RunCube>> cubes;
        cubes.push_back(cubeAt(-0.6f, test.first, picture));
        cubes.push_back(cubeAt(0.6f, test.second, picture));
        ASSERT_NE(cubes[0], nullptr);
        ASSERT_NE(cubes[1], nullptr);
        std::vector<GVGLObject*> order{cubes[0].get()};
        if (test.between)
            order.push_back(test.between);
        order.push_back(nullptr);
        order.push_back(cubes[1].get());
        if (test.lit) {
            for (size_t i = 0; i < cubes.size(); ++i) {
                cubes[i]->SetReceiveLights(true);
                for (int face = GVGLCube::kFront; face <= GVGLCube::kBevel; ++face)
                    cubes[i]->faceRecord(face).diffuse = {0.3f + 0.6f * static_cast<float>(i), 0.5f, 0.5f, 1.0f};
            }
        }
        const auto draw = [&](bool inPass, int time) {
            startFrame();
            if (test.lit) {
                const float ambient[4] = {0.4f, 0.4f, 0.4f, 1.0f};
                glEnable(GL_LIGHT0);
                glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
            }
            if (inPass)
                mPass.BeginTree();
            // Each in its own matrix, as the tree plays them.
            for (GVGLObject* cast : order) {
                if (!cast) {
                    if (!test.paintOutsideThePass)
                        continue;
                    if (inPass)
                        mPass.EndTree();
                    {
                        const GVGLObject::PassScope paintedIn(painted, mPass);
                        painted.DrawFaces();
                    }
                    if (inPass)
                        mPass.BeginTree();
                    continue;
                }
                glPushMatrix();
                cast->PlaceObjectAtSpriteTime(time, mPass);
                glPopMatrix();
            }
            if (inPass)
                mPass.EndTree();
            glDisable(GL_LIGHT0);
            return readFrame();
        };
        const QImage alone = draw(false, 0);
        const QImage inPass = draw(true, 1);
        EXPECT_EQ(inPass, alone);
        // Both cubes show, each in its own colour.
        const int centre = kSize / 2;
        EXPECT_NE(alone.pixel(kSize / 5, centre) & 0xFFFFFF, 0u);
        EXPECT_NE(alone.pixel(kSize - kSize / 5, centre) & 0xFFFFFF, 0u);
        if (test.between) {
            EXPECT_NE(alone.pixel(centre, centre) & 0xFFFFFF, 0u);
        }
        EXPECT_EQ(mUnits->ResetTexDeferred(), false);
        for (auto& cube : cubes)
            cube->forgetTextures();
    }
    selected->forgetTextures();
}

namespace {

// One square of the mesh kind in the plane z = 0, from -1 to 1.
std::unique_ptr<primtest::Probe<GVGLObj>> squareMesh(float x, QColor color)
{
    auto mesh = primtest::makeProbe<GVGLObj>(
        Dict{{QStringLiteral("objData"), Value(QByteArray("v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3 4\n"))},
             {QStringLiteral("mReceiveLights"), false}});
    if (!mesh)
        return nullptr;
    mesh->setHalfSizes(0.2f, 0.2f, 0.2f);
    mesh->values[0] = x;
    mesh->SetColorToAllFaces(color);
    return mesh;
}

} // namespace

// Kinds that set their units for every face take over the units the cast
// before them left on, within a pass of the tree. Every cast draws exactly
// the pixels it draws alone: an untextured cast after a textured one shows
// no picture, a textured cast after an untextured one shows its own.
TEST_F(PrimitiveDrawing, CastsAfterTexturedOrUntexturedCastsDrawThePixelsTheyDrawAlone)
{
    CASTTEST_REQUIRE_GL();
    testsupport::ScratchDir dir;
    auto squares = squaresTexture(dir, QStringLiteral("squares.png"), qRgb(255, 255, 255), qRgb(40, 90, 200));
    auto stripes = squaresTexture(dir, QStringLiteral("other.png"), qRgb(250, 20, 20), qRgb(20, 250, 20));
    ASSERT_NE(squares, nullptr);
    ASSERT_NE(stripes, nullptr);
    auto texturedLeft = cubeAt(-0.6f, QColor(255, 255, 255), squares.get());
    auto texturedRight = cubeAt(0.6f, QColor(255, 255, 255), squares.get());
    auto plainLeft = cubeAt(-0.6f, QColor(255, 200, 40), nullptr);
    auto plainRight = cubeAt(0.6f, QColor(255, 200, 40), nullptr);
    auto mesh = squareMesh(0.0f, QColor(120, 220, 255));
    auto meshRight = squareMesh(0.6f, QColor(120, 220, 255));
    auto picture = primtest::makeProbe<GVGLImage>(Dict{{QStringLiteral("mReceiveLights"), false}});
    ASSERT_TRUE(texturedLeft && texturedRight && plainLeft && plainRight && mesh && meshRight && picture);
    picture->setHalfSizes(0.2f, 0.2f, 0.2f);
    GVTextureSlot& slot = picture->faceRecord(GVGLImage::kFront).texSlots[0];
    slot.texture = stripes.get();
    slot.on = 1;
    slot.envMode = GL_MODULATE;
    picture->faceRecord(GVGLImage::kFront).mappedSlots = {0};
    picture->CreateLists();

    struct Case {
        const char* name;
        std::vector<GVGLObject*> casts;
    };
    const Case cases[] = {
        {"textured cube, mesh, textured cube", {texturedLeft.get(), mesh.get(), texturedRight.get()}},
        {"textured cube, mesh", {texturedLeft.get(), meshRight.get()}},
        {"mesh, textured cube", {mesh.get(), texturedRight.get()}},
        {"untextured cube, textured cube", {plainLeft.get(), texturedRight.get()}},
        {"textured cube, untextured cube", {texturedLeft.get(), plainRight.get()}},
        {"textured cube, picture, textured cube", {texturedLeft.get(), picture.get(), texturedRight.get()}},
        {"picture, untextured cube", {picture.get(), plainRight.get()}},
    };
    const auto draw = [this](const std::vector<GVGLObject*>& casts, bool inPass) {
        startFrame();
        if (inPass)
            mPass.BeginTree();
        for (GVGLObject* cast : casts) {
            glPushMatrix();
            cast->PlaceObjectAtSpriteTime(0, mPass);
            glPopMatrix();
        }
        if (inPass)
            mPass.EndTree();
        return readFrame();
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const QImage together = draw(test.casts, true);
        // Each alone on a cleared stage; they do not overlap.
        QImage composed(kSize, kSize, QImage::Format_RGBA8888);
        composed.fill(0);
        for (GVGLObject* cast : test.casts) {
            const QImage alone = draw({cast}, false);
            int covered = 0;
            for (int y = 0; y < kSize; ++y) {
                for (int x = 0; x < kSize; ++x) {
                    if (alone.pixel(x, y) != 0) {
                        composed.setPixel(x, y, alone.pixel(x, y));
                        ++covered;
                    }
                }
            }
            EXPECT_GT(covered, 20);
        }
        EXPECT_EQ(together, composed);
        EXPECT_FALSE(mUnits->ResetTexDeferred());
    }
    for (auto* cube : {texturedLeft.get(), texturedRight.get()})
        cube->forgetTextures();
    picture->forgetTextures();
}

// A primitive's lists are first built when it is first drawn, not when its
// sprite is made (an open builds no geometry). For every kind, the first
// frame of lists built that late is the frame of lists built at once, and
// no face was built more often.
TEST_F(PrimitiveDrawing, ListsBuiltAtTheFirstDrawDrawThePixelsOfListsBuiltAtOnce)
{
    CASTTEST_REQUIRE_GL();
    const struct {
        const char* className;
        int kind;
        std::map<int, double> params;
    } kinds[] = {
        {"GVGLSphere", 2, {{46, 90}, {47, 300}, {49, 150}}},
        {"GVGLImage", 3, {}},
        {"GVGLCube", 4, {{3, 30}, {4, 40}}},
        {"GVGLCylinder", 5, {{3, 60}}},
        {"GVGLTube", 6, {{57, 0.3}, {3, 50}}},
        {"GVGLCake", 8, {{52, 270}, {3, 30}}},
        {"GVGLCone", 9, {{54, 90}, {55, 360}, {56, 50}, {3, 70}}},
        {"GVGLTorus", 13, {{62, 360}, {63, 100}, {3, 60}}},
        {"GVGLDisk", 14, {}},
        {"GVGLStar", 20, {{58, 50}, {59, 100}, {60, 20}, {4, 30}}},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.className);
        std::map<int, double> params = k.params;
        params[6] = params[7] = params[8] = 1.6;
        const auto frameOf = [&](bool buildAtOnce, std::vector<int>& built) {
            startFrame();
            GVGLPrimitive* p = single(QString::fromLatin1(k.className), k.kind, params);
            EXPECT_NE(p, nullptr);
            if (!p)
                return QImage();
            EXPECT_TRUE(p->GeometryPending());
            if (buildAtOnce)
                p->BuildPendingGeometry();
            play(1);
            EXPECT_FALSE(p->GeometryPending());
            built = builds(p);
            return readFrame();
        };
        std::vector<int> builtAtOnce, builtAtFirstDraw;
        const QImage atOnce = frameOf(true, builtAtOnce);
        const QImage atFirstDraw = frameOf(false, builtAtFirstDraw);
        EXPECT_GT(litPixels(atFirstDraw), kSize * kSize / 20);
        EXPECT_TRUE(atFirstDraw == atOnce);
        ASSERT_EQ(builtAtFirstDraw.size(), builtAtOnce.size());
        for (size_t f = 0; f < builtAtOnce.size(); ++f) {
            EXPECT_GE(builtAtFirstDraw[f], 1) << "face " << f;
            EXPECT_LE(builtAtFirstDraw[f], builtAtOnce[f]) << "face " << f;
        }
    }
}

// Changes made before the first draw are taken up by the build that draw
// makes: the frame is the frame of lists built at once and then rebuilt
// for each change, with fewer builds.
TEST_F(PrimitiveDrawing, ChangesBeforeTheFirstDrawAreTakenUpByItsBuild)
{
    CASTTEST_REQUIRE_GL();
    const std::map<int, double> params{{6, 1.6}, {7, 1.6}, {8, 1.6}, {46, 90}, {47, 360}, {49, 180}};
    const auto frameOf = [&](bool buildAtOnce, int& built) {
        startFrame();
        GVGLPrimitive* p = single(QStringLiteral("GVGLSphere"), 2, params);
        EXPECT_NE(p, nullptr);
        if (!p)
            return QImage();
        if (buildAtOnce)
            p->BuildPendingGeometry();
        // Eight slices: an octagon whose corners a sphere of 64 would fill.
        p->SetSlices(8);
        p->SetSmoothSurface(false);
        play(1);
        built = p->FaceBuildCount(GVGLSphere::kExternal);
        return readFrame();
    };
    int builtAtOnce = 0, builtAtFirstDraw = 0;
    const QImage atOnce = frameOf(true, builtAtOnce);
    const QImage atFirstDraw = frameOf(false, builtAtFirstDraw);
    EXPECT_TRUE(atFirstDraw == atOnce);
    EXPECT_LT(builtAtFirstDraw, builtAtOnce);
    // The slices were taken up: a 64-slice sphere of the same size lights
    // more of the stage than the octagon.
    startFrame();
    ASSERT_NE(single(QStringLiteral("GVGLSphere"), 2, params), nullptr);
    play(1);
    EXPECT_GT(litPixels(readFrame()), litPixels(atFirstDraw));
}

// Spheres of one shape draw from one set of surface arrays and buffers;
// a sphere of another shape has its own, and the buffers go with the last
// sphere that used them. Each sphere still draws where it stands.
TEST_F(PrimitiveDrawing, SpheresOfOneShapeShareTheirSurfaceBuffers)
{
    CASTTEST_REQUIRE_GL();
    const auto sphere = [&](double x, double sweep) {
        return item(QStringLiteral("GVGLSphere"), 2, 0, 1000,
                    timeDict(baseParams({{0, x}, {6, 0.8}, {7, 0.8}, {8, 0.8}, {46, 90}, {47, sweep}, {49, 180}})));
    };
    startFrame();
    buildTree({sphere(-0.5, 360), sphere(0.5, 360), sphere(0.0, 180)});
    play(1);
    const QImage frame = readFrame();
    auto* left = dynamic_cast<GVGLSphere*>(sprite({0})->mCastOfSprite());
    auto* right = dynamic_cast<GVGLSphere*>(sprite({1})->mCastOfSprite());
    auto* half = dynamic_cast<GVGLSphere*>(sprite({2})->mCastOfSprite());
    ASSERT_TRUE(left && right && half);
    const unsigned shared = left->SurfaceVertexBuffer();
    ASSERT_NE(shared, 0u);
    EXPECT_EQ(right->SurfaceVertexBuffer(), shared);
    EXPECT_EQ(&right->Surface(), &left->Surface());
    EXPECT_NE(half->SurfaceVertexBuffer(), shared);
    EXPECT_NE(half->SurfaceVertexBuffer(), 0u);
    // Both full spheres are drawn, each at its own place.
    EXPECT_GT(qRed(frame.pixel(kSize / 4, kSize / 2)), 128);
    EXPECT_GT(qRed(frame.pixel(3 * kSize / 4, kSize / 2)), 128);

    // One sphere of the shape lets go: the other keeps the buffers and
    // draws as before.
    QOpenGLExtraFunctions* gl = QOpenGLContext::currentContext()->extraFunctions();
    left->ReleaseVBOBuffers();
    EXPECT_TRUE(gl->glIsBuffer(shared));
    EXPECT_EQ(right->SurfaceVertexBuffer(), shared);
    const unsigned halfBuffer = half->SurfaceVertexBuffer();
    // The last users go: so do the buffers.
    buildTree({});
    EXPECT_FALSE(gl->glIsBuffer(shared));
    EXPECT_FALSE(gl->glIsBuffer(halfBuffer));
}
