// Hostile 3DS models: the check that runs before lib3ds refuses the ones
// that made it hang (a track claiming billions of keys, a chunk of no
// length), recurse without end (a node its own parent, a parent loop) or
// read and write outside its memory (counts past their chunk, faces
// without points, a material naming a face that does not exist); the
// 3DS object then has no surfaces, says "cannot read the model" and keeps
// the file's name for the next open. Faces naming missing points and
// node ids shared by several nodes are mended instead, and good models
// still import whole.
#include "tests/Objects/CastTestSupport.h"
#include "tests/Objects/Model3DSBytes.h"

#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Objects/GVGL3DS.h"
#include "Classes/Objects/Model3DSCheck.h"

#include <QFile>
#include <QTemporaryDir>

using namespace casttest;
using namespace meshtest;

namespace {

class Model3DSCheck : public CastFixture {
protected:
    void SetUp() override
    {
        CastFixture::SetUp();
        RegisterObjectCastClasses();
        ASSERT_TRUE(mDir.isValid());
    }

    QString Write(const QByteArray& bytes, const QString& name = QStringLiteral("m.3ds"))
    {
        const QString path = mDir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }

    std::unique_ptr<GVGL3DS> Import(const QByteArray& bytes)
    {
        Dict dict{{"the3DSFilePath", Value(Write(bytes))}};
        auto obj = std::make_unique<GVGL3DS>();
        if (!obj->initWithSprite(nullptr, dict))
            return nullptr;
        return obj;
    }

    QTemporaryDir mDir;
};

// A node chain `length` deep: node i hangs under node i - 1; the nodes
// below the first are dummies, which name no mesh.
QByteArray Chain(int length)
{
    QByteArray nodes;
    for (int i = 0; i < length; ++i)
        nodes += ObjectNode3DS(i, i == 0 ? 0xFFFF : static_cast<uint16_t>(i - 1), i == 0 ? "quad" : "$$$DUMMY");
    return Model3DS(Quad3DSMesh("quad"), nodes);
}

struct HostileCase {
    const char* name;
    QByteArray bytes;
    const char* why; // a piece of the reason given
};

std::vector<HostileCase> HostileModels()
{
    const QByteArray quad = Quad3DSMesh("quad");
    const QByteArray node = ObjectNode3DS(0, 0xFFFF, "quad");
    QByteArray endlessMaterial = Material3DSChunk("RED", Chunk3DS(0x0011, QByteArray(3, 'x'), 0));
    return {
        // lib3ds reads 2^31 keys past the end of a 200-byte file, one list walk each.
        {"a track claiming 2^31 keys", Model3DS(quad, ObjectNode3DS(0, 0xFFFF, "quad", RotationTrack3DS({0}, 0x7FFFFFFF))),
         "keys"},
        {"a track claiming more keys than it holds",
         Model3DS(quad, ObjectNode3DS(0, 0xFFFF, "quad", RotationTrack3DS({0, 1, 2}, 4))), "keys of a track"},
        {"a track with a negative key count",
         Model3DS(quad, ObjectNode3DS(0, 0xFFFF, "quad", RotationTrack3DS({}, 0xFFFFFFFBLL))), "keys"},
        {"a chunk of no length (lib3ds rereads it forever)", Model3DS(quad + Chunk3DS(0x1234, {}, 0), node), "fit"},
        // lib3ds moves the node under itself again and again until the stack runs out.
        {"a node its own parent", Model3DS(quad, ObjectNode3DS(1, 1, "quad")), "own parent"},
        {"two nodes each other's parent",
         Model3DS(quad, ObjectNode3DS(1, 2, "quad") + ObjectNode3DS(2, 1, "quad")), "loops"},
        {"a node chain deeper than the bound", Chain(model3ds::kMaxNodeDepth + 2), "deeper"},
        {"a node without a header", Model3DS(quad, Chunk3DS(0xB002, Chunk3DS(0xB030, QByteArray(2, '\0')))),
         "header"},
        // lib3ds stops reading the node at the chunk of id 0 and never sees
        // its header: the node keeps lib3ds's default parent, itself.
        {"a node whose header follows a chunk of id 0",
         Model3DS(quad, Chunk3DS(0xB002, Chunk3DS(0x0000, QByteArray(2, '\0'))
                                             + ObjectNode3DS(-1, 0xFFFF, "quad").mid(6))),
         "header"},
        // lib3ds allocates 60000 points and reads them past the chunk and the file.
        {"points claimed past their chunk", Model3DS(Mesh3DSChunk("quad", PointArray3DS(2, 60000)
                                                                               + FaceArray3DS({{0, 1, 1}})),
                                                     node),
         "records"},
        {"faces claimed past their chunk",
         Model3DS(Mesh3DSChunk("quad", PointArray3DS(4) + Chunk3DS(0x4120, QByteArray("\xff\x00\x01\x00", 4))), node),
         "records"},
        {"texture coordinates claimed past their chunk",
         Model3DS(Mesh3DSChunk("quad", PointArray3DS(4) + Chunk3DS(0x4140, QByteArray("\x10\x00", 2))), node),
         "records"},
        {"a mesh chunk running past its object",
         Model3DS(Mesh3DSChunk("quad", PointArray3DS(4) + Chunk3DS(0x4120, QByteArray(10, '\0'), 4000)), node),
         "fit"},
        {"a name without its end", Model3DS(Chunk3DS(0x4000, QByteArray(80, 'n')), node), "name"},
        {"two point arrays in one mesh",
         Model3DS(Mesh3DSChunk("quad", PointArray3DS(4) + PointArray3DS(2) + FaceArray3DS({{0, 1, 3}})), node),
         "twice"},
        // lib3ds computes face normals on a point list it never allocated.
        {"faces in a mesh without points", Model3DS(Mesh3DSChunk("quad", FaceArray3DS({{0, 1, 2}})), node),
         "no points"},
        // lib3ds copies the material's name into face 9 of 2.
        {"a material naming a face out of range", Model3DS(Quad3DSMesh("quad", MaterialFaces3DS("RED", {0, 9})), node),
         "face 9"},
        {"smoothing groups fewer than the faces",
         Model3DS(Quad3DSMesh("quad", Chunk3DS(0x4150, QByteArray(4, '\0'))), node), "smoothing"},
        {"the model chunk running past the file", Chunk3DS(0x4D4D, QByteArray(10, '\0'), 100), "past the end"},
        {"no model at all", QByteArray("not a 3DS file at all"), "no 3DS"},
        // A chunk of no length where the check does not look: lib3ds's
        // reads run out of their allowance and it stops.
        {"a chunk of no length inside a material colour", Model3DS(quad + endlessMaterial, node), "cannot read"},
    };
}

} // namespace

TEST_F(Model3DSCheck, HostileModelsAreRefusedBeforeLib3dsCanTripOnThem)
{
    for (const HostileCase& c : HostileModels()) {
        SCOPED_TRACE(c.name);
        auto obj = Import(c.bytes);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->mTotSurfaces(), 0);
        EXPECT_TRUE(obj->LoadError().startsWith(QStringLiteral("cannot read the model \"m.3ds\"")))
            << obj->LoadError().toStdString();
        EXPECT_TRUE(obj->LoadError().contains(QLatin1String(c.why))) << obj->LoadError().toStdString();
        // The item keeps naming its file, so a later open tries it again.
        const Dict saved = obj->GetCastDict();
        EXPECT_EQ(platform::dictGet(saved, QStringLiteral("the3DSFilePath")).stringValue(), mDir.filePath("m.3ds"));
        EXPECT_TRUE(platform::dictGet(saved, QStringLiteral("mSurfacesArray")).toArray().empty());
        // What the import refuses, the factory's check refuses too.
        QString why;
        if (QByteArray(c.why) != "cannot read") {
            EXPECT_FALSE(GVGL3DS::ReadModelFile(mDir.filePath("m.3ds"), nullptr, &why));
        }
    }
}

TEST_F(Model3DSCheck, GoodModelsImportWholeAndReadTheSameBytesAgain)
{
    struct Good {
        const char* name;
        QByteArray bytes;
        int surfaces;
        int triangles; // of the first surface
    };
    const QByteArray two = Quad3DSMesh("a") + Quad3DSMesh("b");
    const std::vector<Good> good = {
        {"one square", QuadModel3DS(), 1, 2},
        {"keys and a material list", Model3DS(Quad3DSMesh("quad", MaterialFaces3DS("RED", {0, 1})) + Material3DSChunk("RED"),
                                              ObjectNode3DS(0, 0xFFFF, "quad", RotationTrack3DS({0, 5, 5, 2}))),
         1, 2},
        // A repeating track whose keys span no time: lib3ds, evaluating the
        // first frame, wraps it by a span of 0 and reads a key that is not there.
        {"a repeating rotation track with all its keys on one frame",
         Model3DS(Quad3DSMesh("quad"), ObjectNode3DS(0, 0xFFFF, "quad", RotationTrack3DS({0, 0, 0}, -1, 1))), 1, 2},
        {"a repeating rotation track ending before the first frame",
         Model3DS(Quad3DSMesh("quad"), ObjectNode3DS(0, 0xFFFF, "quad", RotationTrack3DS({-9, -9, -4}, -1, 1))), 1, 2},
        // Node "b" hangs under "a": both surfaces, children after their parent's siblings.
        {"a parent and its child", Model3DS(two, ObjectNode3DS(7, 0xFFFF, "a") + ObjectNode3DS(9, 7, "b")), 2, 2},
        // lib3ds itself writes id 0 for every node it is not given one for.
        {"nodes sharing one id", Model3DS(two, ObjectNode3DS(0, 0xFFFF, "a") + ObjectNode3DS(0, 0xFFFF, "b")), 2, 2},
        {"nodes without ids", Model3DS(two, ObjectNode3DS(-1, 0xFFFF, "a") + ObjectNode3DS(-1, 0, "b")), 2, 2},
        {"a chain as deep as the bound", Chain(model3ds::kMaxNodeDepth), 1, 2},
        // The third triangle names point 60000 of 4: lib3ds would read far
        // outside the points; it is dropped and the rest stays.
        {"a triangle naming a missing point",
         Model3DS(Mesh3DSChunk("quad", PointArray3DS(4) + FaceArray3DS({{0, 1, 2}, {0, 2, 60000}, {0, 2, 3}})),
                  ObjectNode3DS(0, 0xFFFF, "quad")),
         1, 2},
    };
    for (const Good& g : good) {
        SCOPED_TRACE(g.name);
        QByteArray bytes = g.bytes;
        const model3ds::CheckResult first = model3ds::CheckAndMend(bytes);
        ASSERT_TRUE(first.ok) << first.why.toStdString();
        // A mended file needs no more mending.
        QByteArray again = bytes;
        const model3ds::CheckResult second = model3ds::CheckAndMend(again);
        EXPECT_TRUE(second.ok);
        EXPECT_EQ(second.rewrittenFaces, 0);
        EXPECT_EQ(again, bytes);

        auto obj = Import(g.bytes);
        ASSERT_NE(obj, nullptr);
        EXPECT_TRUE(obj->LoadError().isEmpty()) << obj->LoadError().toStdString();
        ASSERT_EQ(obj->mTotSurfaces(), g.surfaces);
        EXPECT_EQ(obj->m3DSSurfaces()[0].mTotPolygons, g.triangles);
        EXPECT_FALSE(obj->GetCastDict().count(QStringLiteral("the3DSFilePath")));
    }
}

TEST_F(Model3DSCheck, BoundsOnKeysAndNodesAreCountedAcrossTheFile)
{
    // Each track under its own bound, together over the work bound.
    std::vector<int32_t> frames(model3ds::kMaxTrackKeys);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<int32_t>(i);
    QByteArray nodes;
    const long long perTrack = static_cast<long long>(frames.size()) * static_cast<long long>(frames.size());
    const int tracks = static_cast<int>(model3ds::kMaxKeyWork / perTrack) + 1;
    for (int i = 0; i < tracks; ++i)
        nodes += ObjectNode3DS(i, 0xFFFF, "quad", RotationTrack3DS(frames));
    QByteArray many = Model3DS(Quad3DSMesh("quad"), nodes);
    const model3ds::CheckResult tooMuch = model3ds::CheckAndMend(many);
    EXPECT_FALSE(tooMuch.ok);
    EXPECT_TRUE(tooMuch.why.contains(QLatin1String("too many keys"))) << tooMuch.why.toStdString();

    QByteArray tooLong = Model3DS(Quad3DSMesh("quad"),
                                  ObjectNode3DS(0, 0xFFFF, "quad", RotationTrack3DS({}, model3ds::kMaxTrackKeys + 1)));
    EXPECT_FALSE(model3ds::CheckAndMend(tooLong).ok);

    QByteArray crowd;
    for (int i = 0; i <= model3ds::kMaxNodes; ++i)
        crowd += ObjectNode3DS(i, 0xFFFF, "n");
    QByteArray crowded = Model3DS(Quad3DSMesh("quad"), crowd);
    const model3ds::CheckResult full = model3ds::CheckAndMend(crowded);
    EXPECT_FALSE(full.ok);
    EXPECT_TRUE(full.why.contains(QLatin1String("nodes"))) << full.why.toStdString();
}

TEST_F(Model3DSCheck, EveryByteOfAGoodModelSpoiledIsRefusedOrReadSoundly)
{
    // A model with keys, a material list and a hierarchy, each of its
    // bytes set to 0x00 and to 0xFF in turn: every copy is refused with
    // its reason or read into triangles naming points that exist.
    const QByteArray model =
        Model3DS(Quad3DSMesh("a", MaterialFaces3DS("RED", {1})) + Quad3DSMesh("b") + Material3DSChunk("RED"),
                 ObjectNode3DS(3, 0xFFFF, "a", RotationTrack3DS({0, 4})) + ObjectNode3DS(4, 3, "b"));
    int refused = 0, read = 0;
    for (qsizetype at = 0; at < model.size(); ++at)
        for (const char spoil : {'\x00', '\xff'}) {
            QByteArray bytes = model;
            bytes[at] = spoil;
            auto obj = Import(bytes);
            ASSERT_NE(obj, nullptr);
            if (!obj->LoadError().isEmpty()) {
                ASSERT_TRUE(obj->LoadError().startsWith(QStringLiteral("cannot read the model")));
                ++refused;
                continue;
            }
            ++read;
            for (const AN3DSSurface& s : obj->m3DSSurfaces())
                for (uint32_t index : s.polygon)
                    ASSERT_LT(index, s.vertex.size() / 3) << "byte " << at;
        }
    // Both outcomes happen: sizes and counts spoiled are refused, names
    // and coordinates spoiled still read.
    EXPECT_GT(refused, 0);
    EXPECT_GT(read, 0);
}

TEST_F(Model3DSCheck, ManyReadsFailingInsideLib3dsInOneProcess)
{
    // lib3ds stops part way through this one (a chunk of no length in a
    // material runs its reads out) and, left alone, keeps a little of its
    // debugging indentation each time, until it overflows and aborts.
    const QByteArray model = Model3DS(Quad3DSMesh("quad") + Material3DSChunk("RED", Chunk3DS(0x0011, QByteArray(3, 'x'), 0)),
                                      ObjectNode3DS(0, 0xFFFF, "quad"));
    for (int i = 0; i < 200; ++i) {
        auto obj = Import(model);
        ASSERT_NE(obj, nullptr);
        ASSERT_FALSE(obj->LoadError().isEmpty()) << i;
    }
    auto good = Import(QuadModel3DS());
    EXPECT_EQ(good->mTotSurfaces(), 1);
}
