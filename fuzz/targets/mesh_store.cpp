// Stored meshes of the OBJ and 3DS mesh objects: a cast dictionary in a
// property list ("vboArray" or "mSurfacesArray" blocks from other people's
// documents). What is built must write a dictionary that builds again to
// the same mesh data.
#include "fuzz/FuzzTarget.h"

#include "Classes/Objects/GVGL3DS.h"
#include "Classes/Objects/GVGLObj.h"
#include "Platform/PropertyList.h"

#include <QDir>
#include <QFile>

#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <cstring>
#include <memory>

namespace {

using platform::Dict;
using platform::Value;

// Reads a property list, builds a mesh object from its dictionary, writes that object with
// GetCastDict, builds a second one from the result and demands the same mesh data from both. Build
// picks the class from className and serves both passes as well as the seeds; MeshKey names the
// array to compare. The seeds start from real sources, an OBJ text and a 3DS file that WriteModel
// saves through lib3ds, and keep the written dictionary in XML and binary form. Input that builds
// no object gives false.
std::unique_ptr<GVGLObject> Build(Dict dict)
{
    const QString name = platform::dictGet(dict, QStringLiteral("className")).stringValue();
    std::unique_ptr<GVGLObject> obj;
    if (name == QLatin1String("GVGLObj"))
        obj = std::make_unique<GVGLObj>();
    else if (name == QLatin1String("GVGL3DS"))
        obj = std::make_unique<GVGL3DS>();
    else
        return nullptr;
    // No sprite owns the object here, hence the null. dict is this function's own copy, so the
    // caller's dictionary stays as it was.
    if (!obj->initWithSprite(nullptr, dict))
        return nullptr;
    return obj;
}

QString MeshKey(const Dict& d)
{
    // vboArray wins when both keys are there. A dictionary with neither still gets mSurfacesArray,
    // so the caller has to check that the key exists.
    return d.count(QStringLiteral("vboArray")) ? QStringLiteral("vboArray") : QStringLiteral("mSurfacesArray");
}

QString WriteModel()
{
    const QString path = QDir(fuzz::scratchFolder()).filePath(QStringLiteral("seed.3ds"));
    Lib3dsFile* file = lib3ds_file_new();
    for (int m = 0; m < 2; ++m) {
        const char* name = m == 0 ? "body" : "???";
        Lib3dsMesh* mesh = lib3ds_mesh_new(name);
        lib3ds_mesh_new_point_list(mesh, 4);
        // The corners lie away from the origin and at four heights, 0 to 3, so the mesh is neither
        // centred nor flat.
        const float p[4][3] = {{10, 0, 0}, {30, 0, 1}, {30, 5, 2}, {10, 5, 3}};
        for (int i = 0; i < 4; ++i)
            std::memcpy(mesh->pointL[i].pos, p[i], sizeof p[i]);
        lib3ds_mesh_new_face_list(mesh, 2);
        // Two triangles share the diagonal from corner 0 to corner 2 and together cover the four
        // points.
        const Lib3dsWord f[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int i = 0; i < 2; ++i)
            std::memcpy(mesh->faceL[i].points, f[i], sizeof f[i]);
        lib3ds_file_insert_mesh(file, mesh);
        Lib3dsNode* node = lib3ds_node_new_object();
        // The node refers to its mesh by carrying the same name. strcpy checks no length, so a
        // longer name must still fit the array in the node.
        std::strcpy(node->name, name);
        node->parent_id = LIB3DS_NO_PARENT;
        lib3ds_file_insert_node(file, node);
    }
    lib3ds_file_save(file, QFile::encodeName(path).constData());
    // The file owns the meshes and nodes inserted above, so this call frees them too.
    lib3ds_file_free(file);
    return path;
}

} // namespace

std::vector<fuzz::Seed> fuzz::seeds()
{
    std::vector<Seed> out;
    Dict obj{{"className", Value("GVGLObj")},
             {"objData", Value(QByteArray("v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nv 0 0 1\nf 1 2 3 4\nf 1 2 5\n"))}};
    Dict model{{"className", Value("GVGL3DS")}, {"the3DSFilePath", Value(WriteModel())}};
    const struct {
        const char* name;
        Dict dict;
    } sources[] = {{"obj", obj}, {"3ds", model}};
    for (const auto& s : sources) {
        std::unique_ptr<GVGLObject> built = Build(s.dict);
        if (!built)
            continue;
        Dict written = built->GetCastDict();
        // Without the source text the seed holds the stored mesh alone, which is what testOneInput
        // leaves in its input as well.
        written.erase(QStringLiteral("objData"));
        out.push_back({QString::fromLatin1(s.name) + QStringLiteral(".plist"), platform::plist::toXml(Value(written))});
        out.push_back({QString::fromLatin1(s.name) + QStringLiteral("-binary.plist"), platform::plist::toBinary(Value(written))});
    }
    return out;
}

bool fuzz::testOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<Value> value = platform::plist::parse(bytes);
    if (!value || !value->isDict())
        return false;
    Dict dict = value->toDict();
    // Only stored meshes: no file is imported here.
    dict.erase(QStringLiteral("the3DSFilePath"));
    dict.erase(QStringLiteral("objData"));
    dict.erase(QStringLiteral("g3DString"));
    std::unique_ptr<GVGLObject> first = Build(dict);
    if (!first)
        return false;
    const Dict written = first->GetCastDict();
    // Build works on a copy, so written stays the reference for the comparison below.
    std::unique_ptr<GVGLObject> again = Build(written);
    const QString key = MeshKey(written);
    // An object may have no mesh to store. This comes before the test of again, so a failed second
    // build counts only when a mesh was written.
    if (!written.count(key))
        return true;
    if (!again)
        fail("a written mesh does not build again");
    const Dict rewritten = again->GetCastDict();
    if (rewritten.count(key) == 0 || rewritten.at(key) != written.at(key))
        fail("a written mesh builds to another one");
    return true;
}
