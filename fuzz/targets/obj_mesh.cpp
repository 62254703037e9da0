// OBJ model texts: the OBJ mesh object's parser, then the object built
// from the text, whose stored mesh must build again to the same bytes.
#include "fuzz/FuzzTarget.h"

#include "Classes/Objects/GVGLObj.h"

#include <cmath>
#include <string>

// Parses the input as OBJ text, checks the arrays of the resulting mesh, then builds an object
// from the same bytes and passes its stored mesh on to a second object. The first half looks into
// the Mesh directly; the second compares the vboArray both objects write. Text that does not end
// in status Built returns false before an object is made. The seeds vary line ends, separators,
// index forms, a continued line and bytes above 127.
std::vector<fuzz::Seed> fuzz::seeds()
{
    std::string cube;
    // The bits of i choose the signs of x, y and z. For i = 5, binary 101, the line is v 1 -1 1,
    // which OBJ counts as vertex 6.
    for (int i = 0; i < 8; ++i)
        cube += "v " + std::to_string((i & 1) ? 1 : -1) + " " + std::to_string((i & 2) ? 1 : -1) + " "
                + std::to_string((i & 4) ? 1 : -1) + "\n";
    // The faces mix index forms: triples with texture and normal, plain numbers, and numbers
    // counted back from the end. With 8 vertices, -8 -4 -2 -6 means 1 5 7 3.
    cube += "vt 0 0\nvn 0 0 1\ng cube\nf 1/1/1 3/1/1 4/1/1 2/1/1\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf -8 -4 -2 -6\nf 2 4 8 6\n";
    std::string crlf;
    for (char c : cube) {
        if (c == '\n')
            crlf += "\r\n";
        else
            crlf += c == ' ' ? '\t' : c;
    }
    return {
        {QStringLiteral("cube.obj"), QByteArray::fromStdString(cube)},
        {QStringLiteral("cube-crlf-tabs.obj"), QByteArray::fromStdString(crlf)},
        {QStringLiteral("flat.obj"), QByteArray("# flat\nv 0 0 5\nv 100 0 5\nv 100 60 5\nv 0 60 5\nf 1 2 \\\n3 4\n")},
        // Bytes above 127 where the import reads no numbers: a Latin-1
        // material name, a UTF-8 comment and group name.
        {QStringLiteral("latin1-material.obj"),
         QByteArray("# Max2Obj Version 4.0\nmtllib ./chair.mtl\ng\nv  -1 -1 0\nv  1 -1 0\nv  1 1 0\nv  -1 1 0\n"
                    "g Chair\nusemtl Mat\xe9riel\ns 1\nf 1 2 3\nf 1 3 4\ng\n")},
        {QStringLiteral("utf8-comment-crlf.obj"),
         QByteArray("# caf\xc3\xa9 \xe2\x80\x94 export\r\nv 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\ng t\xc3\xa4\r\nf 1 2 3\r\n")},
    };
}

bool fuzz::testOneInput(const uint8_t* data, size_t size)
{
    GVGLObj::Mesh mesh;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto status = GVGLObj::ParseObjText(text, mesh);
    // The import names the line it refuses: the same one the parse stops at.
    if ((status == GVGLObj::ParseStatus::NotAscii) != (GVGLObj::LineNotAscii(text) > 0))
        fail("the line named as not ASCII and the parse disagree");
    if (status != GVGLObj::ParseStatus::Built)
        return false;
    // A point has three floats in vertices and normals and two in texCoords, so 4 points need 12,
    // 12 and 8.
    const size_t points = mesh.vertices.size() / 3;
    if (points < 3 || mesh.normals.size() != mesh.vertices.size() || mesh.texCoords.size() != 2 * points
        || mesh.indexes.size() % 3 != 0)
        fail("parsed arrays disagree in length");
    for (uint32_t i : mesh.indexes)
        if (i >= points)
            fail("a triangle names a point that does not exist");
    // The small margin allows for float rounding. The test is negated so that a NaN fails too,
    // since comparing with NaN gives false.
    for (float v : mesh.vertices)
        if (!(std::fabs(v) <= 1.0f + 1e-5f))
            fail("a point is outside -1..1");
    for (float n : mesh.normals)
        if (!std::isfinite(n))
            fail("a normal is not finite");
    // Zero is allowed, as a flat model has no depth. The negated form catches NaN here as well.
    if (!(mesh.sizeW2 >= 0.0f && mesh.sizeH2 >= 0.0f && mesh.sizeD2 >= 0.0f))
        fail("a half size is negative or not a number");

    platform::Dict dict{{"objData", platform::Value(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)))}};
    GVGLObj obj;
    if (!obj.initWithSprite(nullptr, dict))
        fail("a text that parses makes no object");
    platform::Dict written = obj.GetCastDict();
    // A text can parse without giving a triangle; the round trip is asked only of meshes that have
    // some.
    if (mesh.indexes.empty())
        return true;
    GVGLObj again;
    platform::Dict copy = written;
    // With the text gone, the second object has to come from the stored arrays. Left in, it could
    // be parsed again and hide a broken vboArray.
    copy.erase(QStringLiteral("objData"));
    if (!again.initWithSprite(nullptr, copy))
        fail("a written mesh does not read back");
    if (again.GetCastDict().at(QStringLiteral("vboArray")) != written.at(QStringLiteral("vboArray")))
        fail("a written mesh reads back different");
    return true;
}
