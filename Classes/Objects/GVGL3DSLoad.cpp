// The 3DS mesh object's import from a model file (lib3ds), its stored
// form ("mSurfacesArray"), and the geometry steps of an import.
#include "Classes/Objects/GVGL3DS.h"
#include "Classes/Objects/CastKeyTable.h"

#include "Classes/Document/ANDocumentBudget.h"
#include "Classes/Objects/ANMeshStore.h"
#include "Classes/Objects/GeometryHelpers.h"
#include "Classes/Objects/Model3DSCheck.h"
#include "Platform/Files/RegularFile.h"

#include <algorithm>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <lib3ds/chunk.h>
#include <lib3ds/file.h>
#include <lib3ds/io.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

using platform::Array;
using platform::Dict;
using platform::Value;

// Calls `visit` on every node of the tree under and after `top`, without
// recursion (a file decides how deep its nodes go), until it answers true;
// whether it did.
template <class Visit>
bool AnyNode(Lib3dsNode* top, Visit&& visit)
{
    std::vector<Lib3dsNode*> pending{top};
    while (!pending.empty()) {
        Lib3dsNode* node = pending.back();
        pending.pop_back();
        for (; node; node = node->next) {
            if (visit(*node))
                return true;
            if (node->childs)
                pending.push_back(node->childs);
        }
    }
    return false;
}

// lib3ds, evaluating a track marked to repeat at a time past its last key,
// wraps the time into the keys' span and then takes for granted that a
// key follows the one found; keys on one frame (a span of 0) or a time
// that lands on the last key leave none, and it reads through a null
// pointer. The model is only evaluated at its first frame, where repeating
// changes nothing, so every track is made to hold its last key instead.
void ClearTrackRepeats(Lib3dsNode* top)
{
    AnyNode(top, [](Lib3dsNode& node) {
        Lib3dsNodeData& d = node.data;
        auto clear = [](Lib3dsDword& flags) { flags &= ~static_cast<Lib3dsDword>(LIB3DS_REPEAT); };
        switch (node.type) {
        case LIB3DS_AMBIENT_NODE:
            clear(d.ambient.col_track.flags);
            break;
        case LIB3DS_OBJECT_NODE:
            clear(d.object.pos_track.flags);
            clear(d.object.rot_track.flags);
            clear(d.object.scl_track.flags);
            clear(d.object.morph_track.flags);
            clear(d.object.hide_track.flags);
            break;
        case LIB3DS_CAMERA_NODE:
            clear(d.camera.pos_track.flags);
            clear(d.camera.fov_track.flags);
            clear(d.camera.roll_track.flags);
            break;
        case LIB3DS_TARGET_NODE:
            clear(d.target.pos_track.flags);
            break;
        case LIB3DS_LIGHT_NODE:
            clear(d.light.pos_track.flags);
            clear(d.light.col_track.flags);
            clear(d.light.hotspot_track.flags);
            clear(d.light.falloff_track.flags);
            clear(d.light.roll_track.flags);
            break;
        case LIB3DS_SPOT_NODE:
            clear(d.spot.pos_track.flags);
            break;
        default:
            break;
        }
        return false;
    });
}

// A fixed-size name field of the file as a string, whether or not the
// file ended it.
std::string FieldString(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

QByteArray IndexData(const std::vector<uint32_t>& values)
{
    QByteArray out(static_cast<qsizetype>(values.size() * 4), Qt::Uninitialized);
    uchar* p = reinterpret_cast<uchar*>(out.data());
    for (size_t i = 0; i < values.size(); ++i)
        qToLittleEndian<uint32_t>(values[i], p + 4 * i);
    return out;
}

// The older array forms: one dictionary a record.
bool ReadOldRecords(const Value& array, std::initializer_list<const char*> keys, std::vector<float>& out)
{
    out.clear();
    if (!array.isArray())
        return false;
    const Array& a = array.toArray();
    if (static_cast<long long>(a.size()) > ANDocumentBudget::kMaxMeshPoints)
        return false;
    out.reserve(a.size() * keys.size());
    for (const Value& record : a) {
        const Dict d = record.toDict();
        for (const char* k : keys) {
            const double v = platform::dictGet(d, QString::fromLatin1(k)).doubleValue();
            if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
                return false;
            out.push_back(static_cast<float>(v));
        }
    }
    return true;
}

// Texture coordinates spread over the surface's extent in x and y, 0..1
// each way. In double: the extent of points near the float range's ends
// (3e38 - -3e38) is no float.
void PlanarTexCoords(AN3DSSurface& s)
{
    const size_t points = s.vertex.size() / 3;
    double lo[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    double hi[2] = {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (size_t p = 0; p < points; ++p)
        for (int k = 0; k < 2; ++k) {
            lo[k] = std::min(lo[k], static_cast<double>(s.vertex[3 * p + k]));
            hi[k] = std::max(hi[k], static_cast<double>(s.vertex[3 * p + k]));
        }
    s.mapcoord.resize(2 * points);
    for (size_t p = 0; p < points; ++p)
        for (int k = 0; k < 2; ++k) {
            // A surface flat across an axis gets 0 along it.
            const double range = hi[k] - lo[k];
            s.mapcoord[2 * p + k] =
                static_cast<float>(range > 0.0 ? (static_cast<double>(s.vertex[3 * p + k]) - lo[k]) / range : 0.0);
        }
}

} // namespace

bool GVGL3DS::ReadModelFile(const QString& path, QByteArray* bytes, QString* why)
{
    const auto refuse = [&](const QString& reason) {
        if (why)
            *why = QStringLiteral("cannot read the model \"%1\": %2").arg(QFileInfo(path).fileName(), reason);
        return false;
    };
    // Read once, from a regular file only: lib3ds gets these very bytes,
    // not the file again.
    platform::FileError failure;
    std::optional<QByteArray> read = platform::readRegularFile(path, kMaxFileBytes, &failure);
    if (!read) {
        switch (failure.kind) {
        case platform::FileError::Kind::NotFound: return refuse(QStringLiteral("there is no such file"));
        case platform::FileError::Kind::TooLarge: return refuse(QStringLiteral("the file is larger than a model may be"));
        case platform::FileError::Kind::NotRegular: return refuse(QStringLiteral("it is %1, not a file").arg(failure.reason));
        default: return refuse(failure.reason);
        }
    }
    QByteArray data = std::move(*read);
    const model3ds::CheckResult checked = model3ds::CheckAndMend(data);
    if (!checked.ok)
        return refuse(checked.why);
    if (bytes)
        *bytes = std::move(data);
    return true;
}

namespace {

// lib3ds reads through this: the checked bytes, zeros past their end, and
// a fuse on the bytes read, so that no structure the check missed can keep
// it reading (its chunk loops end on a chunk id of 0).
struct MemoryIo {
    // The checked bytes (kept alive by the caller).
    const char* data = nullptr;
    long long size = 0;
    long long pos = 0;
    long long budget = 0;
    bool failed = false;
    bool blown = false;

    static Lib3dsBool Error(void* self) { return static_cast<MemoryIo*>(self)->failed; }
    static long Seek(void* self, long offset, Lib3dsIoSeek origin)
    {
        MemoryIo* io = static_cast<MemoryIo*>(self);
        const long long base = origin == LIB3DS_SEEK_SET ? 0 : origin == LIB3DS_SEEK_CUR ? io->pos : io->size;
        const long long to = base + offset;
        if (to < 0) {
            io->failed = true;
            return -1;
        }
        io->pos = to;
        return 0;
    }
    static long Tell(void* self) { return static_cast<long>(static_cast<MemoryIo*>(self)->pos); }
    static size_t Read(void* self, void* buffer, size_t size)
    {
        MemoryIo* io = static_cast<MemoryIo*>(self);
        if (static_cast<long long>(size) > io->budget) {
            std::memset(buffer, 0, size);
            io->budget = 0;
            io->failed = io->blown = true;
            return 0;
        }
        io->budget -= static_cast<long long>(size);
        const long long left = std::max<long long>(0, io->size - io->pos);
        const size_t got = static_cast<size_t>(std::min<long long>(left, static_cast<long long>(size)));
        // lib3ds reads its numbers two and four bytes at a call: copies of
        // a known size, not a call each.
        if (got == 2 && size == 2) {
            std::memcpy(buffer, io->data + io->pos, 2);
        } else if (got == 4 && size == 4) {
            std::memcpy(buffer, io->data + io->pos, 4);
        } else {
            if (got > 0)
                std::memcpy(buffer, io->data + io->pos, got);
            if (got < size)
                std::memset(static_cast<char*>(buffer) + got, 0, size - got);
        }
        io->pos += static_cast<long long>(size);
        if (got < size)
            io->failed = true;
        return got;
    }
    static size_t Write(void*, const void*, size_t) { return 0; }
};

// lib3ds 1.3 indents its debugging output in a static buffer of 128
// bytes: each chunk it starts adds two spaces, each chunk it ends takes
// them off, and a read that fails part way never takes them off. A few
// dozen failed reads in one process overflow the buffer (the program
// aborts). The buffer is found from the instruction of
// lib3ds_chunk_read_end that loads its address, checked byte for byte,
// and emptied after every read; a lib3ds built otherwise gets no reset.
void ResetLib3dsChunkLevel()
{
    const auto* code = reinterpret_cast<const unsigned char*>(&lib3ds_chunk_read_end);
    // mov %rdi,%r8; mov %rsi,%rdi; lea disp32(%rip),%rsi
    static constexpr unsigned char kLoad[] = {0x49, 0x89, 0xf8, 0x48, 0x89, 0xf7, 0x48, 0x8d, 0x35};
    if (std::memcmp(code, kLoad, sizeof kLoad) != 0)
        return;
    int32_t displacement;
    std::memcpy(&displacement, code + sizeof kLoad, 4);
    char* level = reinterpret_cast<char*>(const_cast<unsigned char*>(code + sizeof kLoad + 4 + displacement));
    level[0] = '\0';
}

} // namespace

bool GVGL3DS::LoadSurfacesFrom3DSFile(const QString& path)
{
    const QFileInfo info(path);
    m3DSParentFolderPath = info.absolutePath();
    mLoadError.clear();
    mUnreadModelPath = path;
    QByteArray bytes;
    QString why;
    if (!ReadModelFile(path, &bytes, &why)) {
        mLoadError = why;
        qWarning("GVGL3DS: %s", qPrintable(why));
        return false;
    }
    MemoryIo source;
    source.data = bytes.constData();
    source.size = bytes.size();
    // lib3ds reads a chunk header up to three times and its body once.
    source.budget = 16LL * bytes.size() + 65536;
    Lib3dsIo* io = lib3ds_io_new(&source, MemoryIo::Error, MemoryIo::Seek, MemoryIo::Tell, MemoryIo::Read,
                                 MemoryIo::Write);
    Lib3dsFile* file = io ? lib3ds_file_new() : nullptr;
    const bool read = file && lib3ds_file_read(file, io);
    ResetLib3dsChunkLevel();
    if (io)
        lib3ds_io_free(io);
    if (!read || source.blown) {
        if (file)
            lib3ds_file_free(file);
        mLoadError = QStringLiteral("cannot read the model \"%1\": %2")
                         .arg(info.fileName(), source.blown ? QStringLiteral("it reads more than it holds")
                                                            : QStringLiteral("the file is damaged"));
        qWarning("GVGL3DS: %s", qPrintable(mLoadError));
        return false;
    }
    mUnreadModelPath.clear();
    ClearTrackRepeats(file->nodes);
    lib3ds_file_eval(file, 0.0f);
    m_m3DSSurfaces.clear();
    if (AnyNode(file->nodes, [](const Lib3dsNode& node) { return node.type == LIB3DS_OBJECT_NODE; })) {
        for (Lib3dsNode* node = file->nodes; node; node = node->next)
            ImportNode(file, node);
    } else {
        // Many exporters write no keyframe section: each mesh is then
        // imported as a node of its own name would import it.
        for (Lib3dsMesh* mesh = file->meshes; mesh; mesh = mesh->next)
            if (!ImportMesh(file, mesh, FieldString(mesh->name, sizeof mesh->name)))
                break;
    }
    lib3ds_file_free(file);
    return true;
}

void GVGL3DS::ImportNode(Lib3dsFile* file, Lib3dsNode* top)
{
    // Depth first, children before their node, without recursion (a file
    // decides how deep its nodes go).
    struct Step {
        Lib3dsNode* node;
        bool childrenDone;
    };
    std::vector<Step> stack{{top, false}};
    while (!stack.empty()) {
        Step step = stack.back();
        stack.pop_back();
        if (!step.node)
            continue;
        if (!step.childrenDone) {
            stack.push_back({step.node, true});
            std::vector<Lib3dsNode*> children;
            for (Lib3dsNode* c = step.node->childs; c; c = c->next)
                children.push_back(c);
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back({*it, false});
            continue;
        }
        Lib3dsNode* node = step.node;
        if (node->type != LIB3DS_OBJECT_NODE)
            continue;
        const std::string name = FieldString(node->name, sizeof node->name);
        if (name == "$$$DUMMY" || name == "$AMBIENT$")
            continue;
        const std::string morph = FieldString(node->data.object.morph, sizeof node->data.object.morph);
        Lib3dsMesh* mesh = nullptr;
        if (!morph.empty())
            mesh = lib3ds_file_mesh_by_name(file, morph.c_str());
        if (!mesh)
            mesh = lib3ds_file_mesh_by_name(file, name.c_str());
        if (mesh && !ImportMesh(file, mesh, name))
            return;
    }
}

bool GVGL3DS::ImportMesh(Lib3dsFile* file, Lib3dsMesh* mesh, const std::string& name)
{
    if (static_cast<long long>(m_m3DSSurfaces.size()) >= ANDocumentBudget::kMaxMeshSurfaces) {
        qWarning("GVGL3DS: the model has more surfaces than kept; the rest are left out");
        return false;
    }
    if (static_cast<long long>(mesh->points) > ANDocumentBudget::kMaxMeshPoints
        || 3LL * mesh->faces > ANDocumentBudget::kMaxMeshIndexes) {
        qWarning("GVGL3DS: a mesh of the model is larger than a mesh may be; left out");
        return true;
    }
    const QString surfaceName = name.size() >= 3 && name.compare(0, 3, "???") == 0
                                    ? QStringLiteral("Surface %1").arg(m_m3DSSurfaces.size())
                                    : QString::fromLatin1(name.c_str());
    AN3DSSurface s(surfaceName);
    const uint32_t points = mesh->pointL ? mesh->points : 0;
    s.vertex.resize(3 * static_cast<size_t>(points));
    for (uint32_t i = 0; i < points; ++i)
        for (int k = 0; k < 3; ++k) {
            const float v = mesh->pointL[i].pos[k];
            // A coordinate that is no finite number is taken as 0.
            s.vertex[3 * i + k] = std::isfinite(v) ? v : 0.0f;
        }
    if (mesh->texels > 0 && mesh->texelL) {
        s.mapcoord.assign(2 * static_cast<size_t>(points), 0.0f);
        const uint32_t n = std::min(mesh->texels, points);
        for (uint32_t i = 0; i < n; ++i)
            for (int k = 0; k < 2; ++k) {
                const float v = mesh->texelL[i][k];
                s.mapcoord[2 * i + k] = std::isfinite(v) ? v : 0.0f;
            }
    }
    // Faces naming points the mesh does not have were turned into
    // point 0 three times before lib3ds read them; those, and any face
    // naming one point three times, draw nothing and are dropped.
    const uint32_t faceCount = mesh->faceL ? mesh->faces : 0;
    uint32_t dropped = 0;
    bool material = false;
    s.polygon.reserve(3 * static_cast<size_t>(faceCount));
    for (uint32_t f = 0; f < faceCount; ++f) {
        const Lib3dsFace& face = mesh->faceL[f];
        if (face.points[0] >= points || face.points[1] >= points || face.points[2] >= points
            || (face.points[0] == face.points[1] && face.points[1] == face.points[2])) {
            ++dropped;
            continue;
        }
        s.polygon.push_back(face.points[0]);
        s.polygon.push_back(face.points[1]);
        s.polygon.push_back(face.points[2]);
        if (material || face.material[0] == '\0')
            continue;
        const std::string materialName = FieldString(face.material, sizeof face.material);
        Lib3dsMaterial* m = materialName.empty() ? nullptr
                                                 : lib3ds_file_material_by_name(file, materialName.c_str());
        if (!m)
            continue;
        material = true;
        // Colours are fractions and shininess a GL exponent: a file's
        // other values would be stored as the file gave them and then
        // refused by the cast's own reader (which takes the default).
        for (int k = 0; k < 4; ++k) {
            const auto colour = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
            s.mFaceColor[k] = s.matDiffuse[k] = colour(m->diffuse[k]);
            s.matAmbient[k] = colour(m->ambient[k]);
            s.matSpecular[k] = colour(m->specular[k]);
        }
        s.matShininess[0] = std::isfinite(m->shininess) ? std::clamp(m->shininess, 0.0f, 128.0f) : 0.0f;
        const Lib3dsTextureMap* maps[] = {&m->texture1_map, &m->texture2_map, &m->opacity_map,
                                          &m->bump_map,     &m->specular_map, &m->shininess_map,
                                          &m->self_illum_map, &m->reflection_map};
        for (const Lib3dsTextureMap* t : maps) {
            const std::string texName = FieldString(t->name, sizeof t->name);
            if (!texName.empty()) {
                s.AddTex(texName.c_str(), m3DSParentFolderPath);
                break;
            }
        }
    }
    if (dropped > 0)
        qWarning("GVGL3DS: %u triangles of \"%s\" name points that do not exist; dropped", dropped, name.c_str());
    // No normals here: the import makes them once its points are
    // centred and scaled (AddNormals), from the triangles as they are.
    s.ResetColors();
    s.MakeIndexList();
    s.UpdateCounts();
    m_m3DSSurfaces.push_back(std::move(s));
    return true;
}

void GVGL3DS::LoadSurfacesFromCastDict(Dict& castDict)
{
    Release3DSurfaces();
    const Value& stored = platform::dictGet(castDict, QStringLiteral("mSurfacesArray"));
    if (!stored.isArray() || stored.toArray().empty())
        return;
    KeyTable().read(*this, castDict);
    float multiplier[3] = {1.0f, 1.0f, 1.0f};
    if (castDict.count(QStringLiteral("ScaleVertexes"))) {
        multiplier[0] = gScaleFactorX;
        multiplier[1] = gScaleFactorY;
        multiplier[2] = gScaleFactorZ;
    }
    Array faces = stored.toArray();
    if (static_cast<long long>(faces.size()) > ANDocumentBudget::kMaxMeshSurfaces) {
        qWarning("GVGL3DS: the stored model has more surfaces than kept; the rest are left out");
        faces.resize(static_cast<size_t>(ANDocumentBudget::kMaxMeshSurfaces));
    }
    for (Value& faceValue : faces) {
        Dict d = faceValue.toDict();
        AN3DSSurface s(platform::dictGet(d, QStringLiteral("name")).stringValue());
        QString why;
        bool damaged = false;
        // Whether the records were refused (damaged), read or absent.
        const auto readFloats = [&](const char* data, const char* count, const char* old,
                                    std::initializer_list<const char*> keys, std::vector<float>& out,
                                    bool* refused = nullptr) {
            bool& bad = refused ? *refused : damaged;
            const meshstore::ReadStatus st = meshstore::ReadFloatRecords(
                d, QString::fromLatin1(data), QString::fromLatin1(count), static_cast<int>(keys.size()), out, &why);
            if (st == meshstore::ReadStatus::Refused)
                bad = true;
            else if (st == meshstore::ReadStatus::Absent && d.count(QString::fromLatin1(old))
                     && !ReadOldRecords(platform::dictGet(d, QString::fromLatin1(old)), keys, out))
                bad = true;
        };
        readFloats("vertexesData", "mTotVertex", "vertexes", {"x", "y", "z"}, s.vertex);
        std::vector<float> oldFaces;
        const meshstore::ReadStatus fs = meshstore::ReadIndexRecords(d, QStringLiteral("facesData"),
                                                                     QStringLiteral("mTotPolygons"), 3, s.polygon, &why);
        if (fs == meshstore::ReadStatus::Refused) {
            damaged = true;
        } else if (fs == meshstore::ReadStatus::Absent && d.count(QStringLiteral("faces"))) {
            if (!ReadOldRecords(platform::dictGet(d, QStringLiteral("faces")), {"a", "b", "c"}, oldFaces))
                damaged = true;
            for (float f : oldFaces)
                s.polygon.push_back(f >= 0.0f && f < 4294967296.0f ? static_cast<uint32_t>(f) : 0xffffffffu);
        }
        // Earlier versions could store infinite texture coordinates for a
        // model spanning most of the float range: such a surface keeps its
        // mesh, and its coordinates are made again as the import makes them
        // (spread over the points' extent, which the stored scale keeps).
        bool texCoordsRefused = false;
        readFloats("texCoordsData", "mTotTexCoord", "texCoords", {"u", "v"}, s.mapcoord, &texCoordsRefused);
        readFloats("normalsData", "mTotNormals", "normals", {"x", "y", "z"}, s.normal);
        if (damaged) {
            // The surface keeps its place, name and face; its mesh is empty.
            qWarning("GVGL3DS: stored surface \"%s\" refused: %s", qPrintable(s.mSurfaceName), qPrintable(why));
            s.vertex.clear();
            s.polygon.clear();
            s.mapcoord.clear();
            s.normal.clear();
        }
        for (size_t i = 0; i < s.vertex.size(); ++i) {
            s.vertex[i] *= multiplier[i % 3];
            if (!std::isfinite(s.vertex[i]))
                s.vertex[i] = 0.0f;
        }
        const uint32_t points = static_cast<uint32_t>(s.vertex.size() / 3);
        if (const int dropped = meshstore::KeepValidTriangles(s.polygon, points); dropped > 0)
            qWarning("GVGL3DS: %d stored triangles name points that do not exist; dropped", dropped);
        if (texCoordsRefused && !damaged && points > 0) {
            qWarning("GVGL3DS: texture coordinates of stored surface \"%s\" refused (%s); made again from its points",
                     qPrintable(s.mSurfaceName), qPrintable(why));
            PlanarTexCoords(s);
        }
        // Per-point arrays of another length cannot be drawn point by point.
        if (s.mapcoord.size() != 2 * static_cast<size_t>(points))
            s.mapcoord.clear();
        if (s.normal.size() != s.vertex.size())
            meshstore::SmoothNormals(s.vertex, s.polygon, true, s.normal);
        s.ResetColors();
        s.MakeIndexList();
        s.UpdateCounts();
        m_m3DSSurfaces.push_back(std::move(s));
        if (!d.count(QStringLiteral("mDrawPrimitive"))) {
            d[QStringLiteral("mDrawPrimitive")] = 4;
            faceValue = Value(std::move(d));
        }
    }
    castDict[QStringLiteral("mSurfacesArray")] = Value(std::move(faces));
}

void GVGL3DS::AddNormals()
{
    for (AN3DSSurface& s : m_m3DSSurfaces) {
        meshstore::SmoothNormals(s.vertex, s.polygon, true, s.normal);
        s.UpdateCounts();
    }
}

void GVGL3DS::AddTexCoords()
{
    for (size_t i = 0; i < m_m3DSSurfaces.size(); ++i) {
        AN3DSSurface& s = m_m3DSSurfaces[i];
        const size_t points = s.vertex.size() / 3;
        if (s.mapcoord.empty() && points > 0) {
            PlanarTexCoords(s);
            s.UpdateCounts();
        }
        for (int j = 0; j < s.maps.size(); ++j)
            SetTexPath(s.maps[j], static_cast<int>(i), j);
    }
}

void GVGL3DS::SetMaterials()
{
    for (size_t i = 0; i < m_m3DSSurfaces.size() && i < m_mFaces.size(); ++i) {
        const AN3DSSurface& s = m_m3DSSurfaces[i];
        GVFaceRecord& f = m_mFaces[i];
        f.color = s.mFaceColor;
        f.ambient = s.matAmbient;
        f.diffuse = s.matDiffuse;
        f.specular = s.matSpecular;
        f.shininess = s.matShininess[0];
    }
}

void GVGL3DS::SetModelScale()
{
    double lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        lo[k] = std::numeric_limits<double>::infinity();
        hi[k] = -std::numeric_limits<double>::infinity();
    }
    bool any = false;
    for (const AN3DSSurface& s : m_m3DSSurfaces)
        for (size_t i = 0; i + 2 < s.vertex.size(); i += 3) {
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], static_cast<double>(s.vertex[i + k]));
                hi[k] = std::max(hi[k], static_cast<double>(s.vertex[i + k]));
            }
            any = true;
        }
    if (!any)
        return;
    float scale[3], shift[3];
    for (int k = 0; k < 3; ++k) {
        const double half = (hi[k] - lo[k]) / 2.0;
        // A model flat across an axis, or thinner than the smallest normal
        // float (which would divide by zero once stored), is divided by 1
        // along it.
        scale[k] = half >= std::numeric_limits<float>::min() && half <= std::numeric_limits<float>::max()
                       ? static_cast<float>(half)
                       : 1.0f;
        shift[k] = static_cast<float>(-(hi[k] / 2.0 + lo[k] / 2.0));
    }
    for (AN3DSSurface& s : m_m3DSSurfaces)
        for (size_t i = 0; i + 2 < s.vertex.size(); i += 3)
            for (int k = 0; k < 3; ++k)
                s.vertex[i + k] = static_cast<float>((static_cast<double>(s.vertex[i + k]) + shift[k]) / scale[k]);
    gScaleFactorX = mSizeW2 = scale[0];
    gScaleFactorY = mSizeH2 = scale[1];
    gScaleFactorZ = mSizeD2 = scale[2];
    gShiftFactorX = shift[0];
    gShiftFactorY = shift[1];
    gShiftFactorZ = shift[2];
}

Array GVGL3DS::GetSurfacesArrayWithIndexes(const std::vector<int>& indexes, const Array& superSurfacesArray) const
{
    Array out;
    for (int i : indexes) {
        if (i < 0 || i >= static_cast<int>(m_m3DSSurfaces.size()) || i >= static_cast<int>(superSurfacesArray.size()))
            continue;
        const AN3DSSurface& s = m_m3DSSurfaces[static_cast<size_t>(i)];
        Dict d = superSurfacesArray[static_cast<size_t>(i)].toDict();
        d[QStringLiteral("name")] = s.mSurfaceName;
        const int points = static_cast<int>(s.vertex.size() / 3);
        if (points > 0) {
            d[QStringLiteral("vertexesData")] = DataFromFloat3Array(s.vertex.data(), points);
            d[QStringLiteral("mTotVertex")] = points;
        }
        if (!s.polygon.empty()) {
            d[QStringLiteral("facesData")] = IndexData(s.polygon);
            d[QStringLiteral("mTotPolygons")] = static_cast<int>(s.polygon.size() / 3);
        }
        if (!s.mapcoord.empty()) {
            d[QStringLiteral("texCoordsData")] = DataFromFloat2Array(s.mapcoord.data(), static_cast<int>(s.mapcoord.size() / 2));
            d[QStringLiteral("mTotTexCoord")] = static_cast<int>(s.mapcoord.size() / 2);
        }
        if (!s.normal.empty()) {
            d[QStringLiteral("normalsData")] = DataFromFloat3Array(s.normal.data(), static_cast<int>(s.normal.size() / 3));
            d[QStringLiteral("mTotNormals")] = static_cast<int>(s.normal.size() / 3);
        }
        out.push_back(Value(std::move(d)));
    }
    return out;
}
