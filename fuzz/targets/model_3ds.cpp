// 3DS models named by documents and imports: the chunk check, lib3ds on
// what it passes, and the 3DS object built from the file. A checked file
// needs no second mending, every triangle names points of its surface,
// and the surfaces stored in the cast dictionary build back to themselves.
#include "fuzz/FuzzTarget.h"
#include "tests/Objects/Mesh3DSFile.h"
#include "tests/Objects/Model3DSBytes.h"

#include "Classes/Objects/GVGL3DS.h"
#include "Classes/Objects/Model3DSCheck.h"

#include <QDir>
#include <QFile>

#include <cmath>

// Asks model3ds::CheckAndMend about the bytes, then has a GVGL3DS import them from a scratch file,
// and compares the two answers. Mending changes the buffer in place, but the file gets the
// original bytes, so the import meets them unmended. A model that loads must have triangle indices
// in range and finite coordinates, and a second object built from its cast dictionary must store
// the same surfaces. The seeds are chunk layouts put together by hand and one file saved through
// Write3DSFile.
std::vector<fuzz::Seed> fuzz::seeds()
{
    using namespace meshtest;
    std::vector<fuzz::Seed> out = {
        {QStringLiteral("quad.3ds"), QuadModel3DS()},
        {QStringLiteral("keys-material.3ds"),
         Model3DS(Quad3DSMesh("quad", MaterialFaces3DS("RED", {0, 1})) + Material3DSChunk("RED"),
                  ObjectNode3DS(0, 0xFFFF, "quad", RotationTrack3DS({0, 5, 2})))},
        {QStringLiteral("hierarchy.3ds"), Model3DS(Quad3DSMesh("a") + Quad3DSMesh("b"),
                                                   ObjectNode3DS(7, 0xFFFF, "a") + ObjectNode3DS(9, 7, "b"))},
        // No keyframe section: every mesh is imported without a node.
        {QStringLiteral("no-keyframes.3ds"),
         Model3DSWithoutKeyframes(Box3DSMesh("box", {0, 0, 0}, {2, 2, 2}, "RED") + Quad3DSMesh("lid")
                                  + Material3DSChunk("RED"))},
    };
    // Files as lib3ds writes them (every node id 0, pivots, three tracks).
    const QString path = QDir(fuzz::scratchFolder()).filePath(QStringLiteral("seed.3ds"));
    Mesh3DS painted = Quad3DS("painted", -1, 1, -1, 1, 0, "RED");
    Mesh3DS plain = Quad3DS("plain", 0, 2, 0, 1, 1);
    // A failed write or open just leaves this seed out; the ones built in memory stay.
    if (Write3DSFile(path, {painted, plain}, {{"RED", {1, 0, 0, 1}, "bricks.png"}})) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            out.push_back({QStringLiteral("lib3ds-written.3ds"), f.readAll()});
    }
    return out;
}

bool fuzz::testOneInput(const uint8_t* data, size_t size)
{
    // This is a deep copy, because CheckAndMend may rewrite the buffer and the fuzzer's data must
    // not change.
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const model3ds::CheckResult checked = model3ds::CheckAndMend(bytes);
    if (checked.ok) {
        // The second pass starts from the mended bytes and must accept them, count no rewritten
        // faces and change nothing. One pass therefore has to finish the mending.
        QByteArray again = bytes;
        const model3ds::CheckResult second = model3ds::CheckAndMend(again);
        if (!second.ok || second.rewrittenFaces != 0 || again != bytes)
            fail("a mended model needs mending again");
    } else if (checked.why.isEmpty()) {
        fail("a model is refused without a reason");
    }

    const QString path = QDir(fuzz::scratchFolder()).filePath(QStringLiteral("input.3ds"));
    {
        // The block closes the file, and so flushes it, before the import opens the path. Truncate
        // drops the tail a longer earlier input would leave.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail("the scratch file cannot be written");
        f.write(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    }
    platform::Dict dict{{"the3DSFilePath", platform::Value(path)}};
    GVGL3DS obj;
    // An unreadable model still makes an object: initWithSprite has to succeed, and the refusal
    // shows up in LoadError.
    if (!obj.initWithSprite(nullptr, dict))
        fail("a model file makes no object");
    if (!obj.LoadError().isEmpty()) {
        if (!obj.LoadError().startsWith(QStringLiteral("cannot read the model")))
            fail("a refused model gives another message");
        if (obj.mTotSurfaces() != 0)
            fail("a refused model has surfaces");
        return false;
    }
    // The rule holds in one direction. The import may refuse a file that passed the check, but it
    // must not load one that failed it.
    if (!checked.ok)
        fail("the import read a model the check refuses");
    for (const AN3DSSurface& s : obj.m3DSSurfaces()) {
        // Coordinates lie in a row as x, y, z, so 12 floats are 4 points and the valid indices are
        // 0 to 3.
        const size_t points = s.vertex.size() / 3;
        for (uint32_t i : s.polygon)
            if (i >= points)
                fail("a triangle names a point that does not exist");
        for (float v : s.vertex)
            if (!std::isfinite(v))
                fail("a point is not finite");
    }
    const platform::Dict written = obj.GetCastDict();
    // The second object is built from a copy, so written remains what the first one stored.
    platform::Dict copy = written;
    GVGL3DS again;
    if (!again.initWithSprite(nullptr, copy))
        fail("stored surfaces make no object");
    if (again.GetCastDict().at(QStringLiteral("mSurfacesArray")) != written.at(QStringLiteral("mSurfacesArray")))
        fail("stored surfaces read back different");
    return true;
}
