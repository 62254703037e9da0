/*
 * Turns a polygon model into a triangle mesh and draws it through a single display list.
 * initWithSprite takes stored arrays if there are any and model text otherwise. Both ways fill
 * m_mVBOs, upload the arrays to GL buffers, set mEndMakeObject and then call CreateLists, which
 * does nothing before that flag is set. BuildFace records the list from the arrays in memory, and
 * DrawFaces sets the texture and calls it. GetVBOArray writes the arrays out again under the keys
 * that CreateVBOFromArray reads.
 */
#include "Classes/Objects/GVGLObj.h"

#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/ANMeshStore.h"
#include "Classes/Objects/CastKeyTable.h"
#include "Classes/Objects/GVCastParameterFlags.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLTexture.h"
#include "Classes/Objects/GeometryHelpers.h"
#include "Classes/Objects/GeometrySink.h"
#include "Classes/Objects/VertexBufferArrays.h"

#include <QDebug>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QtEndian>

#include <algorithm>

#include <GL/gl.h>

namespace {

using platform::Array;
using platform::Dict;
using platform::Value;

const QString kObjClassName = QStringLiteral("GVGLObj");
// GetVBOArray writes the buffer keys and CreateVBOFromArray reads them, so changing one makes
// models that are already stored unreadable. This one must also match the literal in KeyTable.
const QString kVboArray = QStringLiteral("vboArray");
const QString kIndexData = QStringLiteral("indexData");
const QString kTotIndex = QStringLiteral("mTotIndex");
const QString kVertexData = QStringLiteral("vertexData");
const QString kTotVertex = QStringLiteral("mTotVertex");
const QString kNormalData = QStringLiteral("normalData");
const QString kTotNormals = QStringLiteral("mTotNormals");
const QString kTexCoordData = QStringLiteral("texCoordData");
const QString kTotTexCoord = QStringLiteral("mTotTexCoord");

QByteArray objIndexData(const std::vector<unsigned>& indexes)
{
    static_assert(sizeof(unsigned) == sizeof(uint32_t));
    QByteArray out(static_cast<qsizetype>(indexes.size() * 4), Qt::Uninitialized);
    uchar* p = reinterpret_cast<uchar*>(out.data());
    // The byte order is fixed, so stored data does not depend on the machine: index 258 becomes
    // the bytes 2, 1, 0, 0.
    for (size_t i = 0; i < indexes.size(); ++i)
        qToLittleEndian<uint32_t>(indexes[i], p + 4 * i);
    return out;
}

} // namespace

void GVGLObj::GetCastParameterFlags(GVParameterFlags& flags)
{
    castparameterflags::SetGeneral(flags);
}

void GVGLObj::RegisterCastClass()
{
    GVCastRegistry::registerCastClass<GVGLObj>(kObjClassName);
}

GVGLObj::~GVGLObj()
{
    mCanDraw = false;
    ReleaseVBOs();
    DeleteLists();
}

void GVGLObj::DeleteLists()
{
    if (mSurfacesList == 0)
        return;
    // Deleting a list needs a current GL context. Without one the list is only forgotten, and the
    // id of 0 keeps DrawFace from calling it.
    GVGLTexture::SharedContextScope scope;
    if (scope.isValid())
        glDeleteLists(mSurfacesList, 1);
    mSurfacesList = 0;
}

bool GVGLObj::initWithSprite(GVSprite* sprite, Dict& castDict)
{
    // Keeps CreateLists idle until there is geometry to compile.
    mEndMakeObject = false;
    // The model counts as one surface. CreateVBOFromArray later takes its number of records from
    // m_mTotSurfaces.
    castDict[QStringLiteral("mTotSurfaces")] = 1;
    castDict[QStringLiteral("faceNames")] = Array{Value(QStringLiteral("External"))};
    if (!GVGLObject::initWithSprite(sprite, castDict))
        return false;
    // Stays false on each failing return below, so a half-built model is not drawn.
    mCanDraw = false;

    const Value& stored = platform::dictGet(castDict, kVboArray);
    // Stored buffers win over text. If they cannot be read the whole initialisation fails, and the
    // text is not tried instead.
    if (stored.isArray()) {
        if (!CreateVBOFromArray(stored.toArray())) {
            qWarning("GVGLObj NO mVBOs");
            return false;
        }
    } else {
        const Value& objData = platform::dictGet(castDict, QStringLiteral("objData"));
        const Value& string = platform::dictGet(castDict, QStringLiteral("g3DString"));
        QByteArray text;
        if (objData.isData()) {
            text = objData.toData();
        } else if (string.isString()) {
            text = string.stringValue().toUtf8();
        } else {
            qWarning("GVGLObj NO g3DString");
            qWarning("GVGLObj NO gObjData");
            return false;
        }
        // The result is not checked: text without geometry leaves a new object with no records. It
        // still initialises, but mEndMakeObject ends up false and there is no list to draw.
        CreateListWithObjData(text);
    }

    // A new object writes the model's own size to its channels, which hold full sizes: a half
    // width of 1.5 is written as 3. For other objects the channels are left as they are.
    if (platform::dictGet(castDict, QStringLiteral("newObject")).boolValue() && sprite) {
        sprite->SetTimeParameter(6, 2.0f * mSizeW2);
        sprite->SetTimeParameter(7, 2.0f * mSizeH2);
        sprite->SetTimeParameter(8, 2.0f * mSizeD2);
    }
    mEndMakeObject = !m_mVBOs.empty();
    mCanDraw = true;
    return true;
}

bool GVGLObj::CreateListWithObjData(const QByteArray& data)
{
    Mesh mesh;
    // The view refers to the bytes of data without copying them. The status is kept in a member,
    // so the reason for a failure can still be read afterwards.
    mLastParseStatus = ParseObjText(std::string_view(data.constData(), static_cast<size_t>(data.size())), mesh);
    if (mLastParseStatus != ParseStatus::Built) {
        qWarning("GVGLObj: the model text gives no geometry (%d)", static_cast<int>(mLastParseStatus));
        // Returns before CreateVBO, so earlier buffers and lists stay as they were.
        return false;
    }
    if (mesh.droppedTriangles > 0)
        qWarning("GVGLObj: %d polygons name points that do not exist; dropped", mesh.droppedTriangles);
    CreateVBO(std::move(mesh));
    return true;
}

void GVGLObj::CreateVBO(Mesh&& mesh)
{
    if (m_mVBOs.empty())
        m_mVBOs.resize(1);
    // The first record is reused if it exists, so the buffer ids it already holds go back to
    // Upload with the new arrays.
    GVVBORecord& r = m_mVBOs[0];
    r.indexes.assign(mesh.indexes.begin(), mesh.indexes.end());
    r.vertices = std::move(mesh.vertices);
    r.normals = std::move(mesh.normals);
    r.texCoords = std::move(mesh.texCoords);
    r.indexCount = static_cast<int>(r.indexes.size());
    // Points and normals take three floats each and texture positions two: 24 vertex floats are 8
    // points.
    r.vertexCount = static_cast<int>(r.vertices.size() / 3);
    r.normalCount = static_cast<int>(r.normals.size() / 3);
    r.texCoordCount = static_cast<int>(r.texCoords.size() / 2);
    mSizeW2 = mesh.sizeW2;
    mSizeH2 = mesh.sizeH2;
    mSizeD2 = mesh.sizeD2;
    UploadBuffers(r);
    m_mVBOReady = true;
    // Has to be set before CreateLists, which returns at once without it.
    mEndMakeObject = true;
    CreateLists();
}

void GVGLObj::UploadBuffers(GVVBORecord& r)
{
    GVGLTexture::SharedContextScope scope;
    QOpenGLContext* context = scope.isValid() ? QOpenGLContext::currentContext() : nullptr;
    // Without a context only the arrays in memory remain. CreateLists works from those, not from
    // the GL buffers.
    if (!context)
        return;
    QOpenGLFunctions* gl = context->functions();
    vertexbuffers::Upload(gl, r.indexBuffer, GL_ELEMENT_ARRAY_BUFFER, r.indexes);
    vertexbuffers::Upload(gl, r.vertexBuffer, GL_ARRAY_BUFFER, r.vertices);
    vertexbuffers::Upload(gl, r.normalBuffer, GL_ARRAY_BUFFER, r.normals);
    vertexbuffers::Upload(gl, r.texCoordBuffer, GL_ARRAY_BUFFER, r.texCoords);
    // While a buffer is bound, GL reads array pointers as offsets into it, so leaving one bound
    // would break later drawing from plain memory.
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

Array GVGLObj::GetVBOArray() const
{
    Array out;
    for (const GVVBORecord& r : m_mVBOs) {
        Dict d;
        if (!r.indexes.empty()) {
            d[kIndexData] = objIndexData(r.indexes);
            d[kTotIndex] = static_cast<long long>(r.indexes.size());
        }
        const int points = static_cast<int>(r.vertices.size() / 3);
        if (points > 0) {
            d[kVertexData] = DataFromFloat3Array(r.vertices.data(), points);
            d[kTotVertex] = points;
            // Normals and texture positions are stored only when there is one for each point.
            // CreateVBOFromArray makes up for absent ones.
            if (r.normals.size() == r.vertices.size()) {
                d[kNormalData] = DataFromFloat3Array(r.normals.data(), points);
                d[kTotNormals] = points;
            }
            if (r.texCoords.size() / 2 == static_cast<size_t>(points)) {
                d[kTexCoordData] = DataFromFloat2Array(r.texCoords.data(), points);
                d[kTotTexCoord] = points;
            }
        }
        // A record with neither indexes nor points leaves no entry.
        if (!d.empty())
            out.push_back(Value(std::move(d)));
    }
    return out;
}

bool GVGLObj::CreateVBOFromArray(const Array& array)
{
    mLastStoreError.clear();
    // An empty array is turned down before the present buffers are released.
    if (array.empty())
        return false;
    ReleaseVBOs();
    // One record for each surface: further entries in the array are ignored, missing ones leave an
    // empty record, and a negative count is taken as 0.
    std::vector<GVVBORecord> records(static_cast<size_t>(std::max(m_mTotSurfaces, 0)));
    bool built = false;
    for (size_t i = 0; i < records.size() && i < array.size(); ++i) {
        const Dict d = array[i].toDict();
        GVVBORecord& r = records[i];
        QString why;
        // Points are the one part that cannot be made up. An entry without readable points stays
        // as an empty record, so those after it keep their positions.
        if (meshstore::ReadFloatRecords(d, kVertexData, kTotVertex, 3, r.vertices, &why) != meshstore::ReadStatus::Ok) {
            if (!why.isEmpty())
                mLastStoreError = why;
            r.vertices.clear();
            continue;
        }
        if (r.vertices.empty())
            continue;
        std::vector<uint32_t> indexes;
        const meshstore::ReadStatus is = meshstore::ReadIndexRecords(d, kIndexData, kTotIndex, 1, indexes, &why);
        const meshstore::ReadStatus ns = meshstore::ReadFloatRecords(d, kNormalData, kTotNormals, 3, r.normals, &why);
        const meshstore::ReadStatus ts =
            meshstore::ReadFloatRecords(d, kTexCoordData, kTotTexCoord, 2, r.texCoords, &why);
        // Refused data discards the whole record, points included. Other results go on, since
        // normals and texture positions of the wrong length are rebuilt below.
        if (is == meshstore::ReadStatus::Refused || ns == meshstore::ReadStatus::Refused
            || ts == meshstore::ReadStatus::Refused) {
            mLastStoreError = why;
            r = GVVBORecord();
            continue;
        }
        const uint32_t points = static_cast<uint32_t>(r.vertices.size() / 3);
        // Works on the indexes in place, before they are copied into the record or used to compute
        // normals.
        if (const int dropped = meshstore::KeepValidTriangles(indexes, points); dropped > 0)
            qWarning("GVGLObj: %d stored triangles name points that do not exist; dropped", dropped);
        r.indexes.assign(indexes.begin(), indexes.end());
        // The buffers are read a point at a time: per-point arrays of
        // another length are made again from the points.
        if (r.normals.size() != r.vertices.size())
            meshstore::SmoothNormals(r.vertices, indexes, false, r.normals);
        // Without a fitting set, the picture is projected along z: x and y from -1 to 1 map to 0
        // to 1, so a point at x = 0 gets 0.5.
        if (r.texCoords.size() / 2 != points) {
            r.texCoords.resize(2 * static_cast<size_t>(points));
            for (size_t p = 0; p < points; ++p) {
                r.texCoords[2 * p] = r.vertices[3 * p] * 0.5f + 0.5f;
                r.texCoords[2 * p + 1] = r.vertices[3 * p + 1] * 0.5f + 0.5f;
            }
        }
        r.indexCount = static_cast<int>(r.indexes.size());
        r.vertexCount = static_cast<int>(points);
        // Both arrays now have one entry for each point, whether they were read or rebuilt, so the
        // counts agree.
        r.normalCount = r.vertexCount;
        r.texCoordCount = r.vertexCount;
        built = true;
    }
    // One usable record is enough for success; the error text is reported only when there is none.
    if (!built) {
        if (!mLastStoreError.isEmpty())
            qWarning("GVGLObj: stored mesh refused: %s", qPrintable(mLastStoreError));
        return false;
    }
    // The new records replace the old and go to GL only at this point, so a mesh that fails to
    // load uploads nothing.
    m_mVBOs = std::move(records);
    for (GVVBORecord& r : m_mVBOs)
        if (!r.vertices.empty())
            UploadBuffers(r);
    m_mVBOReady = true;
    mEndMakeObject = true;
    CreateLists();
    return true;
}

// The same key appears twice because documents and undo ask for it differently. The table is built
// on the first call and shared from then on.
const CastKeyTable<GVGLObj>& GVGLObj::KeyTable()
{
    using K = CastKey<GVGLObj>;
    using T = CastKeyType;
    // The model's buffers (initWithSprite rebuilds the model from them, or
    // from the text of a new one).
    static const CastKeyTable<GVGLObj> table(
        kObjClassName,
        {K("vboArray", T::Array).documentOnly().getter([](const GVGLObj& o) {
             if (o.m_mVBOs.empty())
                 return Value();
             // Records with nothing to store give an empty array, which the document form turns
             // into an empty value. The undo form passes the array on even then.
             Array vbo = o.GetVBOArray();
             return vbo.empty() ? Value() : Value(std::move(vbo));
         }),
         // The undo system asks for the buffers by their member's name.
         K("vboArray", T::Array).undoOnly().askedFor("mVBOs").getter([](const GVGLObj& o) {
             return o.m_mVBOs.empty() ? Value() : Value(o.GetVBOArray());
         })});
    return table;
}



void GVGLObj::BuildFace(int face, GeometrySink& sink) const
{
    // Only face 0 exists, and its face record must be there too, as it is read just below.
    if (face != 0 || m_mVBOs.empty() || !ValidFace(0))
        return;
    const GVVBORecord& r = m_mVBOs[0];
    const GVFaceRecord& record = m_mFaces[0];
    const size_t points = r.vertices.size() / 3;
    sink.frontFace(mFrontFace());
    sink.begin(GL_TRIANGLES);
    // Each index is written out as a full vertex, so a point shared by several triangles is
    // repeated in the list.
    for (unsigned i : r.indexes) {
        // Keeps a stray index from reading past the end of the arrays.
        if (i >= points)
            continue;
        // Normals and texture positions are used only with one entry for each point; otherwise the
        // same index would not be valid in them. Both must precede the vertex they belong to.
        if (r.normals.size() == r.vertices.size())
            sink.normal(&r.normals[3 * i]);
        // The face record is read while the list is compiled, so a later change to it shows only
        // after CreateLists has run again.
        if (r.texCoords.size() / 2 == points)
            EmitFaceTexCoords(sink, record, r.texCoords[2 * i], r.texCoords[2 * i + 1]);
        sink.vertex(&r.vertices[3 * i]);
    }
    sink.end();
}

void GVGLObj::CreateLists()
{
    if (!mEndMakeObject || m_mVBOs.empty())
        return;
    // Counts each build that has geometry, even if no context is available and nothing gets
    // compiled.
    ++mListBuilds;
    GVGLTexture::SharedContextScope scope;
    if (!scope.isValid())
        return;
    // The old list is freed before its id is overwritten, or it could no longer be deleted.
    if (mSurfacesList != 0)
        glDeleteLists(mSurfacesList, 1);
    // glGenLists gives 0 when it fails, and DrawFace then draws nothing.
    mSurfacesList = glGenLists(1);
    CompileDisplayList(mSurfacesList, [this](GeometrySink& sink) { BuildFace(0, sink); });
}

void GVGLObj::DrawFaces()
{
    if (!mCanDraw || !ValidFace(0) || !m_mFaces[0].on)
        return;
    // Comes before the call because the list holds texture positions but does not choose the
    // texture.
    MakeTextureForFace(0);
    DrawFace(0);
}

void GVGLObj::DrawFace(int face)
{
    if (face == 0 && mSurfacesList != 0)
        glCallList(mSurfacesList);
}

void GVGLObj::DrawSelectedFaces(const std::vector<int>& faces)
{
    // Faces that do not exist or are switched off are passed over. Unlike DrawFaces, this sets no
    // texture before calling the list.
    for (int face : faces)
        if (ValidFace(face) && m_mFaces[static_cast<size_t>(face)].on)
            DrawFace(face);
}
