// The 3DS mesh object: models written with lib3ds in the test and
// imported (scale, names, materials, bad triangles), the stored
// "mSurfacesArray" read back byte for byte, damaged stored surfaces,
// copying, removing and adding surfaces, point selection and pulling, and
// a model drawn and point-picked in an offscreen GL context.
#include "tests/Objects/CastTestSupport.h"
#include "tests/Objects/Mesh3DSFile.h"
#include "tests/Objects/MeshBytes.h"
#include "tests/Objects/Model3DSBytes.h"

#include "Classes/Document/ANDocumentBudget.h"

#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Objects/GVGL3DS.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

using namespace casttest;

namespace {

using MeshSpec = meshtest::Mesh3DS;

MeshSpec Quad(const std::string& name, float x0, float x1, float y0, float y1, float z0 = 0.0f)
{
    return meshtest::Quad3DS(name, x0, x1, y0, y1, z0);
}

// Writes the meshes with one red material "RED" with a texture
// "bricks.png".
bool Write3DS(const QString& path, const std::vector<MeshSpec>& meshes)
{
    return meshtest::Write3DSFile(path, meshes, {{"RED", {1.0f, 0.0f, 0.0f, 1.0f}, "dir/bricks.png"}});
}

class GVGL3DSObject : public CastFixture {
protected:
    void SetUp() override
    {
        CastFixture::SetUp();
        RegisterObjectCastClasses();
        ASSERT_TRUE(mDir.isValid());
    }

    std::unique_ptr<GVGL3DS> Import(const std::vector<MeshSpec>& meshes, const QString& file = QStringLiteral("m.3ds"))
    {
        const QString path = mDir.filePath(file);
        EXPECT_TRUE(Write3DS(path, meshes));
        return Make(Dict{{"the3DSFilePath", Value(path)}});
    }
    // A model file of these bytes, imported.
    std::unique_ptr<GVGL3DS> ImportBytes(const QByteArray& bytes)
    {
        const QString path = mDir.filePath(QStringLiteral("bytes.3ds"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        return Make(Dict{{"the3DSFilePath", Value(path)}});
    }
    static std::unique_ptr<GVGL3DS> Make(Dict dict)
    {
        auto obj = std::make_unique<GVGL3DS>();
        if (!obj->initWithSprite(nullptr, dict))
            return nullptr;
        return obj;
    }
    static std::vector<MeshSpec> Eight()
    {
        std::vector<MeshSpec> m;
        for (int i = 0; i < 8; ++i)
            m.push_back(Quad("part" + std::to_string(i), float(i), float(i) + 1, 0, 1, float(i)));
        return m;
    }

    QTemporaryDir mDir;
};

using meshtest::FloatBytes;
using meshtest::IndexBytes;

} // namespace

TEST_F(GVGL3DSObject, ImportCentresAndScalesTheModelAndNamesItsSurfaces)
{
    // lib3ds may keep its nodes in name order: the names sort as written.
    auto obj = Import({Quad("$left", 10, 20, -1, 1, 2), Quad("???abc", 20, 30, -1, 1, 4), Quad("$$$DUMMY", 0, 1, 0, 1)});
    ASSERT_NE(obj, nullptr);
    // The dummy node has a mesh of that name but is no surface.
    ASSERT_EQ(obj->m3DSSurfaces().size(), 2u);
    EXPECT_EQ(obj->GetSurfacesNames(), (QStringList{QStringLiteral("$left"), QStringLiteral("Surface 1")}));
    EXPECT_FLOAT_EQ(obj->gScaleFactorX, 10.0f);
    EXPECT_FLOAT_EQ(obj->gShiftFactorX, -20.0f);
    EXPECT_FLOAT_EQ(obj->gScaleFactorY, 1.0f);
    EXPECT_FLOAT_EQ(obj->gScaleFactorZ, 1.0f);
    EXPECT_FLOAT_EQ(obj->gShiftFactorZ, -3.0f);
    EXPECT_FLOAT_EQ(obj->GetSizeW2(), 10.0f);
    // x = 30 is stored as 1, x = 10 as -1.
    const AN3DSSurface& right = obj->m3DSSurfaces()[1];
    EXPECT_FLOAT_EQ(right.vertex[3], 1.0f);
    EXPECT_FLOAT_EQ(obj->m3DSSurfaces()[0].vertex[0], -1.0f);
    EXPECT_EQ(right.mTotVertex, 4);
    EXPECT_EQ(right.mTotPolygons, 2);
    EXPECT_EQ(right.mTotIndex, 6u);
    // Planar coordinates from the surface's own x and y range; normals +z.
    EXPECT_EQ(right.mapcoord, (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}));
    for (size_t p = 0; p < 4; ++p)
        EXPECT_FLOAT_EQ(right.normal[3 * p + 2], 1.0f);
    EXPECT_EQ(obj->mTotSurfaces(), 2);
}

TEST_F(GVGL3DSObject, MaterialsTexturesAndBadTrianglesOfTheFile)
{
    MeshSpec painted = Quad("a_painted", -1, 1, -1, 1);
    painted.material = "RED";
    MeshSpec broken = Quad("b_broken", -1, 1, -1, 1);
    broken.faces.push_back({0, 1, 40}); // point 40 of 4
    broken.material = "MISSING";
    auto obj = Import({painted, broken});
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(obj->m3DSSurfaces().size(), 2u);
    const AN3DSSurface& p = obj->m3DSSurfaces()[0];
    EXPECT_EQ(p.matDiffuse, (std::array<float, 4>{1, 0, 0, 1}));
    EXPECT_EQ(obj->Face(0)->color, (std::array<float, 4>{1, 0, 0, 1}));
    // The texture is one file beside the model, whatever folder it names.
    ASSERT_EQ(p.maps.size(), 1);
    EXPECT_EQ(p.maps[0], QFileInfo(mDir.path()).absoluteFilePath() + QStringLiteral("/bricks.png"));
    const AN3DSSurface& b = obj->m3DSSurfaces()[1];
    EXPECT_EQ(b.mTotPolygons, 2);
    EXPECT_EQ(b.matDiffuse, (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_EQ(obj->Face(1)->color, (std::array<float, 4>{1, 1, 1, 1}));
}

// Files without object nodes (no keyframe section, an empty one, or one
// of a camera alone) import each mesh as a node of its name would; a file
// with object nodes still imports only the meshes they reach.
TEST_F(GVGL3DSObject, AModelWithoutObjectNodesImportsEachOfItsMeshes)
{
    using namespace meshtest;
    const QByteArray objects = Box3DSMesh("box", {0, 0, 0}, {2, 2, 2}, "RED") + Quad3DSMesh("lid") + Material3DSChunk("RED");
    QByteArray camera = ObjectNode3DS(0, 0xFFFF, "camera");
    camera[0] = '\x03'; // a camera node (0xB003) in an object node's place
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList surfaces;
    } cases[] = {
        {"no keyframe section", Model3DSWithoutKeyframes(objects), {"box", "lid"}},
        {"an empty keyframe section", Model3DS(objects, {}), {"box", "lid"}},
        {"a camera node alone", Model3DS(objects, camera), {"box", "lid"}},
        {"an object node for one mesh", Model3DS(objects, ObjectNode3DS(0, 0xFFFF, "lid")), {"lid"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto obj = ImportBytes(c.bytes);
        ASSERT_NE(obj, nullptr);
        EXPECT_TRUE(obj->LoadError().isEmpty()) << obj->LoadError().toStdString();
        QStringList names = obj->GetSurfacesNames();
        names.sort();
        ASSERT_EQ(names, c.surfaces);
        ASSERT_EQ(obj->mTotSurfaces(), static_cast<int>(c.surfaces.size()));
        for (int i = 0; i < obj->mTotSurfaces(); ++i) {
            const AN3DSSurface& s = obj->m3DSSurfaces()[static_cast<size_t>(i)];
            const bool box = s.mSurfaceName == QStringLiteral("box");
            SCOPED_TRACE(s.mSurfaceName.toStdString());
            EXPECT_EQ(s.mTotVertex, box ? 8 : 4);
            EXPECT_EQ(s.mTotPolygons, box ? 12 : 2);
            EXPECT_EQ(obj->Face(i)->color, (box ? std::array<float, 4>{1, 0, 0, 1} : std::array<float, 4>{1, 1, 1, 1}));
        }
        // What was imported is stored and builds again.
        Dict written = obj->GetCastDict();
        auto again = Make(written);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetCastDict().at(QStringLiteral("mSurfacesArray")), written.at(QStringLiteral("mSurfacesArray")));
    }
}

// A model of more meshes than a model may keep surfaces: the first ones
// are kept, whether nodes reach them or not.
TEST_F(GVGL3DSObject, TheSurfaceBudgetHoldsWithAndWithoutNodes)
{
    using namespace meshtest;
    const int meshes = static_cast<int>(ANDocumentBudget::kMaxMeshSurfaces) + 1;
    QByteArray objects, nodes;
    for (int i = 0; i < meshes; ++i) {
        const std::string name = QStringLiteral("m%1").arg(i, 5, 10, QLatin1Char('0')).toStdString();
        objects += Quad3DSMesh(name);
        nodes += ObjectNode3DS(i, 0xFFFF, name);
    }
    for (const QByteArray& bytes : {Model3DSWithoutKeyframes(objects), Model3DS(objects, nodes)}) {
        auto obj = ImportBytes(bytes);
        ASSERT_NE(obj, nullptr);
        EXPECT_TRUE(obj->LoadError().isEmpty()) << obj->LoadError().toStdString();
        ASSERT_EQ(obj->mTotSurfaces(), ANDocumentBudget::kMaxMeshSurfaces);
        EXPECT_EQ(obj->m3DSSurfaces().back().mTotPolygons, 2);
    }
}

TEST_F(GVGL3DSObject, UnreadableFilesGiveAnObjectWithoutSurfaces)
{
    QFile junk(mDir.filePath(QStringLiteral("junk.3ds")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("MM\x06\x00\x00\x00garbage that is not a model");
    junk.close();
    for (const QString& path : {mDir.filePath(QStringLiteral("missing.3ds")), junk.fileName(), mDir.path()}) {
        SCOPED_TRACE(path.toStdString());
        auto obj = Make(Dict{{"the3DSFilePath", Value(path)}});
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->mTotSurfaces(), 0);
        EXPECT_TRUE(obj->GetCastDict().at(QStringLiteral("mSurfacesArray")).toArray().empty());
    }
    EXPECT_EQ(Make(Dict{}), nullptr);
}

TEST_F(GVGL3DSObject, StoredSurfacesReadBackByteForByte)
{
    MeshSpec painted = Quad("painted", 10, 30, -2, 2, 1);
    painted.material = "RED";
    // A solid corner scaled unevenly: its normals depend on the scale.
    const MeshSpec plain{"plain", {{10, 0, 5}, {12, 0, 5}, {10, 1, 5}, {10, 0, 7}}, {{0, 2, 1}, {0, 3, 2}, {0, 1, 3}, {1, 2, 3}}, {}};
    auto first = Import({painted, plain});
    ASSERT_NE(first, nullptr);
    const Dict written = first->GetCastDict();
    EXPECT_EQ(written.at(QStringLiteral("className")).stringValue(), QStringLiteral("GVGL3DS"));
    const Array surfaces = written.at(QStringLiteral("mSurfacesArray")).toArray();
    ASSERT_EQ(surfaces.size(), 2u);
    const Dict s0 = surfaces[0].toDict();
    EXPECT_EQ(s0.at(QStringLiteral("name")).stringValue(), QStringLiteral("painted"));
    EXPECT_EQ(s0.at(QStringLiteral("mTotVertex")).intValue(), 4);
    EXPECT_EQ(s0.at(QStringLiteral("vertexesData")).toData().left(12), FloatBytes({-1, -1, -1}));
    EXPECT_EQ(s0.at(QStringLiteral("facesData")).toData(), IndexBytes({0, 1, 2, 0, 2, 3}));
    EXPECT_DOUBLE_EQ(written.at(QStringLiteral("gShiftFactorX")).doubleValue(), -20.0);

    Dict again = written;
    auto second = Make(again);
    ASSERT_NE(second, nullptr);
    const Dict rewritten = second->GetCastDict();
    EXPECT_EQ(rewritten.at(QStringLiteral("mSurfacesArray")), written.at(QStringLiteral("mSurfacesArray")));
    EXPECT_EQ(second->Face(0)->color, first->Face(0)->color);
    for (const char* k : {"gScaleFactorX", "gScaleFactorY", "gScaleFactorZ", "gShiftFactorX", "gShiftFactorY", "gShiftFactorZ"})
        EXPECT_EQ(rewritten.at(QString::fromLatin1(k)), written.at(QString::fromLatin1(k))) << k;
}

// A model whose extent passes the float range (3e38 - -3e38): its
// texture coordinates are 0..1 over it, it stores finite numbers only, and
// what it stores builds the same surface again. A store of an earlier
// version, with infinite texture coordinates, keeps its mesh and gets the
// coordinates the import makes.
TEST_F(GVGL3DSObject, AModelSpanningTheFloatRangeStoresAndReadsBackWhole)
{
    const float far = 3e38f;
    auto first = Import({Quad("far", -far, far, -far, far)});
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->m3DSSurfaces().size(), 1u);
    const AN3DSSurface& imported = first->m3DSSurfaces()[0];
    const std::vector<float> planar{0, 0, 1, 0, 1, 1, 0, 1};
    EXPECT_EQ(imported.mapcoord, planar);
    EXPECT_EQ(imported.vertex, (std::vector<float>{-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}));

    const Dict written = first->GetCastDict();
    const float inf = std::numeric_limits<float>::infinity();
    Dict earlier = written;
    Array surfaces = earlier.at(QStringLiteral("mSurfacesArray")).toArray();
    Dict surface = surfaces[0].toDict();
    surface[QStringLiteral("texCoordsData")] = FloatBytes({0, 0, inf, 0, inf, 1, 0, 1});
    surfaces[0] = Value(surface);
    earlier[QStringLiteral("mSurfacesArray")] = Value(surfaces);
    for (const Dict& stored : {written, earlier}) {
        auto again = Make(Dict(stored));
        ASSERT_NE(again, nullptr);
        ASSERT_EQ(again->m3DSSurfaces().size(), 1u);
        const AN3DSSurface& s = again->m3DSSurfaces()[0];
        EXPECT_EQ(s.vertex, imported.vertex);
        EXPECT_EQ(s.polygon, imported.polygon);
        EXPECT_EQ(s.mapcoord, planar);
        EXPECT_EQ(again->GetCastDict().at(QStringLiteral("mSurfacesArray")), written.at(QStringLiteral("mSurfacesArray")));
    }
}

TEST_F(GVGL3DSObject, DamagedStoredSurfacesKeepTheirPlaceAndLoseOnlyTheirMesh)
{
    const QByteArray points = FloatBytes({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0});
    const QByteArray nanPoints = FloatBytes({-1, -1, 0, std::numeric_limits<float>::infinity(), -1, 0, 1, 1, 0});
    const struct {
        const char* name;
        Dict surface;
        int points;
        int triangles;
    } cases[] = {
        {"whole", {{"vertexesData", points}, {"facesData", IndexBytes({0, 1, 2, 0, 2, 3})}}, 4, 2},
        {"triangle beyond the points", {{"vertexesData", points}, {"facesData", IndexBytes({0, 1, 2, 0, 7, 3})}}, 4, 1},
        {"older array forms", {{"vertexes", Array{Value(Dict{{"x", 0}, {"y", 0}, {"z", 0}}), Value(Dict{{"x", 1}, {"y", 0}, {"z", 0}}), Value(Dict{{"x", 0}, {"y", 1}, {"z", 0}})}}, {"faces", Array{Value(Dict{{"a", 0}, {"b", 1}, {"c", 2}})}}}, 3, 1},
        {"odd-length points", {{"vertexesData", points.left(11)}, {"facesData", IndexBytes({0, 1, 2})}}, 0, 0},
        {"count beyond the data", {{"vertexesData", points}, {"mTotVertex", 99}}, 0, 0},
        {"not finite", {{"vertexesData", nanPoints}, {"facesData", IndexBytes({0, 1, 2})}}, 0, 0},
        {"odd-length faces", {{"vertexesData", points}, {"facesData", QByteArray(8, '\0')}}, 0, 0},
        {"huge face count", {{"vertexesData", points}, {"facesData", IndexBytes({0, 1, 2})}, {"mTotPolygons", 1e12}}, 0, 0},
        {"texture coordinates of another length", {{"vertexesData", points}, {"texCoordsData", FloatBytes({0, 0})}}, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dict good{{"name", Value(QStringLiteral("good"))}, {"vertexesData", points}, {"facesData", IndexBytes({0, 1, 2})}};
        Dict damaged = c.surface;
        damaged[QStringLiteral("name")] = QStringLiteral("tested");
        auto obj = Make(Dict{{"mSurfacesArray", Value(Array{Value(damaged), Value(good)})}});
        ASSERT_NE(obj, nullptr);
        ASSERT_EQ(obj->m3DSSurfaces().size(), 2u);
        EXPECT_EQ(obj->GetSurfacesNames(), (QStringList{QStringLiteral("tested"), QStringLiteral("good")}));
        const AN3DSSurface& s = obj->m3DSSurfaces()[0];
        EXPECT_EQ(s.mTotVertex, c.points);
        EXPECT_EQ(s.mTotPolygons, c.triangles);
        EXPECT_EQ(s.normal.size(), s.vertex.size());
        EXPECT_TRUE(s.mapcoord.empty() || s.mapcoord.size() * 3 == s.vertex.size() * 2);
        EXPECT_EQ(obj->m3DSSurfaces()[1].mTotPolygons, 1);
        // Whatever was read writes a form that reads back the same.
        const Dict written = obj->GetCastDict();
        auto again = Make(Dict(written));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetCastDict().at(QStringLiteral("mSurfacesArray")), written.at(QStringLiteral("mSurfacesArray")));
    }
}

TEST_F(GVGL3DSObject, SurfacesAreCopiedOutRemovedAndAdded)
{
    auto obj = Import(Eight());
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(obj->mTotSurfaces(), 8);
    const Dict copy = obj->CopySurfaces(Value(Array{Value(3), Value(5)}));
    const Array copied = copy.at(QStringLiteral("mSurfacesArray")).toArray();
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_EQ(copied[0].toDict().at(QStringLiteral("name")).stringValue(), QStringLiteral("part3"));
    EXPECT_EQ(copied[1].toDict().at(QStringLiteral("name")).stringValue(), QStringLiteral("part5"));
    // The object reports all its surfaces again afterwards.
    EXPECT_EQ(obj->GetCastDict().at(QStringLiteral("mSurfacesArray")).toArray().size(), 8u);
    // Numbers beyond the surfaces are skipped by the copy.
    EXPECT_EQ(obj->CopySurfaces(Value(Array{Value(20)})).at(QStringLiteral("mSurfacesArray")).toArray().size(), 0u);

    obj->RemoveSurfacesWithIndexes(Value(Array{Value(3), Value(5), Value(5), Value(40)}));
    EXPECT_EQ(obj->mTotSurfaces(), 6);
    EXPECT_EQ(obj->GetSurfacesNames(),
              (QStringList{QStringLiteral("part0"), QStringLiteral("part1"), QStringLiteral("part2"),
                           QStringLiteral("part4"), QStringLiteral("part6"), QStringLiteral("part7")}));
    EXPECT_EQ(obj->GetSurfaceName(3), QStringLiteral("part4"));
    obj->RemoveSurfacesWithIndexes(Value(Array{}));
    EXPECT_EQ(obj->mTotSurfaces(), 6);

    // Added surfaces keep their stored, normalised points.
    obj->AddSurfaces(copy);
    EXPECT_EQ(obj->mTotSurfaces(), 8);
    EXPECT_EQ(obj->GetSurfacesNames().last(), QStringLiteral("part5"));
    EXPECT_EQ(obj->GetSurfaceName(7), QStringLiteral("part5"));
    const Array all = obj->GetCastDict().at(QStringLiteral("mSurfacesArray")).toArray();
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all[7].toDict().at(QStringLiteral("vertexesData")), copied[1].toDict().at(QStringLiteral("vertexesData")));
}

TEST_F(GVGL3DSObject, PointsOfTheFirstSurfaceAreSelectedAndPulledFromTheirAnchor)
{
    // Half width 1: the model spans -1..1 on every axis.
    MeshSpec first{"first", {{-1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, -1, 0}, {0, 0, 1}, {0, 0, -1}}, {{0, 1, 2}, {0, 3, 1}, {4, 5, 0}}, {}};
    auto obj = Import({first, Quad("second", -1, 1, -1, 1)});
    ASSERT_NE(obj, nullptr);
    ASSERT_FLOAT_EQ(obj->GetSizeW2(), 1.0f);
    // Hit records: name count, depths, name. Name 50 is past the points.
    const unsigned hits[] = {1, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 50};
    obj->SelectPoints(3, hits);
    EXPECT_EQ(obj->mPointsSelected(), 3);
    const AN3DSSurface& s = obj->m3DSSurfaces()[0];
    EXPECT_TRUE(s.PointSelected(0));
    EXPECT_TRUE(s.PointSelected(1));
    EXPECT_FALSE(s.PointSelected(2));
    obj->CalculateSelectedPointsAnchor();
    EXPECT_EQ(obj->PointsSelectedAnchorPoint(), (std::array<float, 3>{0, 0, 0}));
    const float amount[2] = {2.0f, 0.0f};
    obj->DragSelectedPoints(amount);
    // Distance 1 from the anchor becomes 2.
    EXPECT_NEAR(s.vertex[0], -2.0f, 1e-5);
    EXPECT_NEAR(s.vertex[3], 2.0f, 1e-5);
    EXPECT_NEAR(s.vertex[6], 1.0f, 1e-6); // not selected
    // Distance 2 becomes 6.
    obj->CalculateSelectedPointsAnchor();
    const unsigned one[] = {1, 0, 0, 1, 1, 0, 0, 4};
    obj->SelectPoints(2, one);
    obj->CalculateSelectedPointsAnchor();
    // Anchor: the middle of (2, 0, 0) and (0, 0, 1).
    EXPECT_EQ(obj->PointsSelectedAnchorPoint(), (std::array<float, 3>{1, 0, 0.5f}));
    obj->SelectPoints(0, nullptr);
    EXPECT_EQ(obj->mPointsSelected(), 0);
    EXPECT_FALSE(s.PointSelected(0));
}

TEST_F(GVGL3DSObject, AModelDrawsItsSilhouetteAndAClickPicksItsPoint)
{
    CASTTEST_REQUIRE_GL();
    const QString path = mDir.filePath(QStringLiteral("stage.3ds"));
    // A square with a notch: the lower right quarter is missing.
    MeshSpec notched{"notched", {{-1, -1, 0}, {0, -1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 1, 0}}, {{0, 1, 2}, {0, 2, 5}, {2, 3, 4}, {2, 4, 5}}, {}};
    ASSERT_TRUE(Write3DS(path, {notched}));
    buildTree({item(QStringLiteral("GVGL3DS"), kCastKind3DS, 0, 100, timeDict(baseParams({{6, 1.6}, {7, 1.6}, {8, 1.6}})),
                    nullptr, Dict{{"the3DSFilePath", Value(path)}})});
    GVGL3DS* obj = cast<GVGL3DS>({0});
    ASSERT_NE(obj, nullptr);
    play(1);
    const QImage frame = readFrame();
    EXPECT_GT(qRed(frame.pixel(kSize / 4, kSize / 4)), 200);       // upper left
    EXPECT_GT(qRed(frame.pixel(3 * kSize / 4, kSize / 4)), 200);   // upper right
    EXPECT_GT(qRed(frame.pixel(kSize / 4, 3 * kSize / 4)), 200);   // lower left
    EXPECT_EQ(qRed(frame.pixel(3 * kSize / 4, 3 * kSize / 4)), 0); // the notch
    EXPECT_EQ(qRed(frame.pixel(1, 1)), 0);

    // Point picking: the selection buffer around the pixel of point 3,
    // (1, 0, 0) drawn at 0.8 of the half width right of the centre.
    GLuint buffer[256] = {};
    glSelectBuffer(256, buffer);
    glRenderMode(GL_SELECT);
    glInitNames();
    // The triangles carry a name beyond every point.
    glPushName(0xffffffffu);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double px = kSize / 2.0 + 0.8 * kSize / 2.0, py = kSize / 2.0;
    GLint viewport[4] = {0, 0, kSize, kSize};
    // gluPickMatrix, by hand: a 4-pixel box around (px, py).
    glTranslated((viewport[2] - 2 * (px - viewport[0])) / 4.0, (viewport[3] - 2 * (py - viewport[1])) / 4.0, 0);
    glScaled(viewport[2] / 4.0, viewport[3] / 4.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    obj->DetectionPointSelection(true);
    obj->SetSpriteTime(-1);
    play(1);
    obj->DetectionPointSelection(false);
    const int count = glRenderMode(GL_RENDER);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    ASSERT_GE(count, 1);
    obj->SelectPoints(count, buffer);
    EXPECT_TRUE(obj->m3DSSurfaces()[0].PointSelected(3));
    EXPECT_FALSE(obj->m3DSSurfaces()[0].PointSelected(0));
}
