/*
 * Builds a mesh object out of surfaces, either imported from a model file or read from the cast
 * dictionary, and keeps one vertex buffer record per surface for drawing. Surfaces, buffer records
 * and the base object's face records share the same numbering, so code that changes the surface
 * list rebuilds the buffers and the index selection after it. While geometry changes, mCanDraw is
 * down and DrawFaces returns at once; mEndMakeObject holds back CreateLists until the object is
 * complete. The selection in m_mSurfacesIndexesToGet decides which surfaces a written dictionary
 * contains. Point selection and dragging work on surface 0 and send just the changed array to its
 * buffer again.
 */
#include "Classes/Objects/GVGL3DS.h"

#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Document/GVGLManager.h"
#include "Platform/Files/RegularFile.h"
#include "Classes/Objects/CastKeyTable.h"
#include "Classes/Objects/GVCastParameterFlags.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLTexture.h"
#include "Classes/Objects/GeometrySink.h"
#include "Classes/Objects/VertexBufferArrays.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using platform::Array;
using platform::Dict;
using platform::Value;

// Names the class both for the registry and for the key table.
const QString k3DSClassName = QStringLiteral("GVGL3DS");
const QString& kSurfacesArray = ANKeys::mSurfacesArray;

using Lock3DSArrays = void (*)(GLint, GLsizei);
using Unlock3DSArrays = void (*)();

} // namespace

void GVGL3DS::GetCastParameterFlags(GVParameterFlags& flags)
{
    castparameterflags::SetGeneral(flags);
}

void GVGL3DS::RegisterCastClass()
{
    GVCastRegistry::registerCastClass<GVGL3DS>(k3DSClassName);
}

GVGL3DS::~GVGL3DS()
{
    // Set again after ReleaseVBOs, here and in the methods that edit surfaces, so drawing stays
    // off whatever that call leaves in the flag.
    mCanDraw = false;
    ReleaseVBOs();
    mCanDraw = false;
    Release3DSurfaces();
}

void GVGL3DS::InitVariables()
{
    // With this flag down, a CreateLists call made during the base initialisation returns without
    // building buffers from unfinished geometry.
    mEndMakeObject = false;
    m_m3DSSurfaces.clear();
    gScaleFactorX = gScaleFactorY = gScaleFactorZ = 1.0f;
    gShiftFactorX = gShiftFactorY = gShiftFactorZ = 0.0f;
}

// Loads the surfaces, lets the base class set up its faces from the completed dictionary, then
// finishes the geometry and uploads it. Returns false when the dictionary has neither a model path
// nor stored surfaces, or when the base initialisation fails; drawing is then still off.
bool GVGL3DS::initWithSprite(GVSprite* sprite, Dict& castDict)
{
    mCanDraw = false;
    const Value& path = platform::dictGet(castDict, QStringLiteral("the3DSFilePath"));
    // A path wins over stored surfaces when the dictionary has both.
    const bool imported = path.isString();
    if (!imported && !castDict.count(kSurfacesArray))
        return false;
    InitVariables();
    // The result is not tested: after a failed read the object is still made, with no surfaces,
    // and GetCastDict writes the path back.
    if (imported)
        LoadSurfacesFrom3DSFile(path.stringValue());
    else
        LoadSurfacesFromCastDict(castDict);

    // Count and names go into the dictionary before the base initialisation, which is given the
    // same dictionary.
    castDict[QStringLiteral("mTotSurfaces")] = static_cast<int>(m_m3DSSurfaces.size());
    castDict[QStringLiteral("faceNames")] = Value(GetSurfacesNames());
    if (!GVGLObject::initWithSprite(sprite, castDict))
        return false;
    // A model path naming a pipe or a device is told with the open.
    platform::FileError failure;
    // The path is checked again only after a failed import, and just the "not a regular file" case
    // is noted in the document; other failures stay in mLoadError and the log.
    if (imported && !mLoadError.isEmpty() && m_mDocObj && !platform::checkRegularFile(path.stringValue(), &failure)
        && failure.kind == platform::FileError::Kind::NotRegular)
        m_mDocObj->NoteMediaLeftOut(path.stringValue(), ANMediaLeftOut::NotAFile);
    mCanDraw = false;
    SetSurfacesIndexesToGet(Value());
    if (imported) {
        // These steps need the base initialisation behind them: SetMaterials copies into m_mFaces
        // and stops at its size, so with no face records yet the file's colours would be lost.
        AddTexCoords();
        SetMaterials();
        SetModelScale();
    } else if (const Value& old = platform::dictGet(castDict, QStringLiteral("factorScaleDict")); old.isDict()) {
        // Dictionaries with this key hold points that are not yet centred and scaled.
        // SetModelScale does that now, and the size and position take the stored factors. Example
        // in x: points from 2 to 6 give half size 2 and shift -4; with factor 1.5 mSizeW2 becomes
        // 3 and p[0] grows by 6, which is the old centre 4 times 1.5.
        const Dict f = old.toDict();
        const auto factor = [&f](const char* key) {
            const double d = platform::dictGet(f, QString::fromLatin1(key)).doubleValue();
            // An infinite or NaN factor counts as 1, so it cannot spread into the size and the
            // position.
            return std::isfinite(d) ? static_cast<float>(d) : 1.0f;
        };
        const float x = factor("x"), y = factor("y"), z = factor("z");
        // Must run before the multiplications below, because it overwrites the three sizes and
        // sets the shifts they use.
        SetModelScale();
        mSizeW2 *= x;
        mSizeH2 *= y;
        mSizeD2 *= z;
        if (float* p = m_mTimeParameters) {
            p[0] -= x * gShiftFactorX;
            p[1] -= y * gShiftFactorY;
            p[2] -= z * gShiftFactorZ;
            // Entries 9 to 11 are kept as the negatives of entries 0 to 2, so they follow the
            // move.
            p[9] = -p[0];
            p[10] = -p[1];
            p[11] = -p[2];
        }
    }
    // Normals always come from the triangles, and from the points as they
    // end up: the ones a reload rebuilds, and the ones the stage's scale
    // back to the model's size turns the right way.
    AddNormals();
    // Raised only now, with points, coordinates and normals final; CreateLists does nothing
    // without it.
    mEndMakeObject = true;
    CreateLists();
    if (platform::dictGet(castDict, QStringLiteral("newObject")).boolValue() && sprite) {
        // mSizeW2, mSizeH2 and mSizeD2 are half extents, so the sprite gets twice their value: a
        // half width of 2 is passed on as 4.
        sprite->SetTimeParameter(6, 2.0f * mSizeW2);
        sprite->SetTimeParameter(7, 2.0f * mSizeH2);
        sprite->SetTimeParameter(8, 2.0f * mSizeD2);
    }
    mCanDraw = true;
    // The folder serves the texture lookup in ImportMesh and has no use once the import is over.
    m3DSParentFolderPath.clear();
    return true;
}

QStringList GVGL3DS::GetSurfacesNames() const
{
    QStringList names;
    for (const AN3DSSurface& s : m_m3DSSurfaces)
        names.append(s.mSurfaceName);
    return names;
}

// Turns a value into surface numbers, one entry per array element; a value that is no array gives
// an empty list. Fractions are cut, so 2.9 becomes 2.
std::vector<int> GVGL3DS::IndexList(const Value& indexes)
{
    std::vector<int> out;
    if (!indexes.isArray())
        return out;
    for (const Value& v : indexes.toArray()) {
        const double d = v.doubleValue();
        // The range test comes before the cast because converting an out-of-range double to int is
        // undefined. Negative numbers, NaN and values from 2147483647 up become -1, which the
        // users of the list skip.
        out.push_back(d >= 0.0 && d < 2147483647.0 ? static_cast<int>(d) : -1);
    }
    return out;
}

// Chooses what GetAllSurfaces returns. A value that is no array selects all surfaces, while an
// empty array selects none.
void GVGL3DS::SetSurfacesIndexesToGet(const Value& indexes)
{
    const int count = static_cast<int>(m_m3DSSurfaces.size());
    m_mSurfacesIndexesToGet.clear();
    if (!indexes.isArray()) {
        for (int i = 0; i < count; ++i)
            m_mSurfacesIndexesToGet.push_back(i);
        return;
    }
    std::vector<int> list = IndexList(indexes);
    // The list is cut to the number of surfaces but its entries are not checked here: with two
    // surfaces, [0, 1, 1] becomes [0, 1]. Numbers out of range are passed over in
    // GetSurfacesArrayWithIndexes.
    if (static_cast<int>(list.size()) > count)
        list.resize(static_cast<size_t>(count));
    m_mSurfacesIndexesToGet = std::move(list);
}

// Merges the mesh data of the selected surfaces into the face dictionaries found in castDict. A
// surface without a dictionary at its number is left out, so castDict must already hold the base
// object's array.
Array GVGL3DS::GetAllSurfaces(const Dict& castDict) const
{
    return GetSurfacesArrayWithIndexes(m_mSurfacesIndexesToGet, platform::dictGet(castDict, kSurfacesArray).toArray());
}

namespace {

// Factors that fit a float; others keep the value before.
template <float GVGL3DS::*Factor>
void readFactor(GVGL3DS& mesh, const Value& v)
{
    // A NaN fails this comparison too, so it also leaves the member unchanged.
    if (std::fabs(v.doubleValue()) <= std::numeric_limits<float>::max())
        mesh.*Factor = static_cast<float>(v.doubleValue());
}

} // namespace

const CastKeyTable<GVGL3DS>& GVGL3DS::KeyTable()
{
    using K = CastKey<GVGL3DS>;
    using T = CastKeyType;
    // The model's scale to the stage and its shift to the centre (the
    // surfaces themselves are the object's key, written with the selection
    // of a copy).
    const auto factor = [](const char* key, double byDefault) {
        // Defaults are the neutral values: 1 for a scale, 0 for a shift.
        return K(key, T::Real).withDefault(byDefault).documentOnly();
    };
    // Built on the first call and shared by all objects of the class. LoadSurfacesFromCastDict
    // reads through it and ReplaceSurfaces writes through it.
    static const CastKeyTable<GVGL3DS> table(
        k3DSClassName,
        {factor("gScaleFactorX", 1).member<&GVGL3DS::gScaleFactorX>().reader(&readFactor<&GVGL3DS::gScaleFactorX>),
         factor("gScaleFactorY", 1).member<&GVGL3DS::gScaleFactorY>().reader(&readFactor<&GVGL3DS::gScaleFactorY>),
         factor("gScaleFactorZ", 1).member<&GVGL3DS::gScaleFactorZ>().reader(&readFactor<&GVGL3DS::gScaleFactorZ>),
         factor("gShiftFactorX", 0).member<&GVGL3DS::gShiftFactorX>().reader(&readFactor<&GVGL3DS::gShiftFactorX>),
         factor("gShiftFactorY", 0).member<&GVGL3DS::gShiftFactorY>().reader(&readFactor<&GVGL3DS::gShiftFactorY>),
         factor("gShiftFactorZ", 0).member<&GVGL3DS::gShiftFactorZ>().reader(&readFactor<&GVGL3DS::gShiftFactorZ>)});
    return table;
}

Dict GVGL3DS::GetCastDict() const
{
    Dict d = KeyedCast::GetCastDict();
    // The base dictionary supplies the face entries, and this replaces them with the same entries
    // plus mesh data, limited to the current selection.
    d[kSurfacesArray] = GetAllSurfaces(d);
    // A model that could not be read keeps its path for the next save.
    if (!mUnreadModelPath.isEmpty())
        d[QStringLiteral("the3DSFilePath")] = mUnreadModelPath;
    return d;
}

Dict GVGL3DS::GetUndoCastDictWithKeys(const QStringList& keys) const
{
    Dict d = KeyedCast::GetUndoCastDictWithKeys(keys);
    // Mesh data is packed only when this key is asked for, so undo steps on other keys do not copy
    // the geometry.
    if (keys.contains(kSurfacesArray))
        d[kSurfacesArray] = GetSurfacesArrayWithIndexes(m_mSurfacesIndexesToGet, GetSurfacesArray());
    return d;
}

// Narrows the selection, writes the dictionary through the normal GetCastDict, then selects all
// again.
Dict GVGL3DS::CopySurfaces(const Value& indexes)
{
    SetSurfacesIndexesToGet(indexes);
    Dict d = GetCastDict();
    // Without this reset the next GetCastDict would write just the copied surfaces and drop the
    // rest from a save.
    SetSurfacesIndexesToGet(Value());
    return d;
}

// Removes the named surfaces and rebuilds all buffers, since the surfaces behind a removed one
// move down to new numbers. An empty list or an empty model changes nothing.
void GVGL3DS::RemoveSurfacesWithIndexes(const Value& indexes)
{
    std::vector<int> list = IndexList(indexes);
    if (list.empty() || m_m3DSSurfaces.empty())
        return;
    mCanDraw = false;
    ReleaseVBOs();
    mCanDraw = false;
    // Called while the surfaces still have the numbers that the list names.
    RemoveSurfaceAtIndexes(list);
    // Last first, so the earlier numbers still name their surfaces; a
    // number given twice removes one surface.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (*it >= 0 && *it < static_cast<int>(m_m3DSSurfaces.size()))
            m_m3DSSurfaces.erase(m_m3DSSurfaces.begin() + *it);
    // Surface 0 may now be a different one, so a selection count kept for the old one no longer
    // applies.
    m_mPointsSelected = 0;
    SetSurfacesIndexesToGet(Value());
    CreateLists();
    mCanDraw = true;
}

void GVGL3DS::AddSurfaces(const Dict& castDict)
{
    const Value& added = platform::dictGet(castDict, kSurfacesArray);
    if (!added.isArray())
        return;
    // Uses the base dictionary because GetAllSurfaces adds the mesh data itself. The new entries
    // go behind the existing ones, which keep their numbers.
    Array surfaces = GetAllSurfaces(GVGLObject::GetCastDict());
    for (const Value& v : added.toArray())
        surfaces.push_back(v);
    ReplaceSurfaces(surfaces);
}

// Swaps the whole surface list and brings everything numbered by surface along: textures, buffers,
// face count, names, face records and the index selection. An empty array leaves a model with no
// surfaces.
void GVGL3DS::ReplaceSurfaces(const Array& surfaces)
{
    // Holds back CreateLists until the new surfaces and faces match again.
    mEndMakeObject = false;
    mCanDraw = false;
    Dict own = GVGLObject::GetCastDict();
    own[kSurfacesArray] = surfaces;
    // LoadSurfacesFromCastDict reads the scale and shift factors back from this dictionary, so the
    // current ones must be in it first.
    KeyTable().write(*this, own);
    // The old textures are released before m_mTotSurfaces takes the new count, and InitTextures
    // follows after it.
    ReleaseTextures();
    ReleaseVBOs();
    mCanDraw = false;
    LoadSurfacesFromCastDict(own);
    own[QStringLiteral("mTotSurfaces")] = static_cast<int>(m_m3DSSurfaces.size());
    own[QStringLiteral("faceNames")] = Value(GetSurfacesNames());
    m_mTotSurfaces = static_cast<int>(m_m3DSSurfaces.size());
    InitTextures(own);
    // Taken from own and not from the argument: the load has written the array back with a draw
    // primitive filled in where an entry had none.
    SetSurfacesArray(platform::dictGet(own, kSurfacesArray).toArray());
    m_mPointsSelected = 0;
    SetSurfacesIndexesToGet(Value());
    mEndMakeObject = true;
    CreateLists();
    mCanDraw = true;
}

void GVGL3DS::SetUndoCastDictWithDict(const Dict& dict)
{
    const Value& stored = platform::dictGet(dict, kSurfacesArray);
    // Compares number and names in order, not geometry. A dictionary without a surfaces array also
    // counts as the same, so it goes straight to the base class.
    bool sameSurfaces = true;
    if (stored.isArray()) {
        const Array& list = stored.toArray();
        sameSurfaces = list.size() == m_m3DSSurfaces.size();
        for (size_t i = 0; sameSurfaces && i < list.size(); ++i)
            sameSurfaces = platform::dictGet(list[i].toDict(), QStringLiteral("name")).toString()
                           == m_m3DSSurfaces[i].mSurfaceName;
    }
    if (sameSurfaces) {
        GVGLObject::SetUndoCastDictWithDict(dict);
        return;
    }
    ReplaceSurfaces(stored.toArray());
    Dict rest = dict;
    // The surfaces are already in place, so the key is taken out before the remaining values are
    // applied to the new faces.
    rest.erase(kSurfacesArray);
    GVGLObject::SetUndoCastDictWithDict(rest);
}

// Clears the selection with the surfaces, as its numbers name them. Code that loads new surfaces
// afterwards must call SetSurfacesIndexesToGet again, or GetAllSurfaces returns nothing.
void GVGL3DS::Release3DSurfaces()
{
    m_m3DSSurfaces.clear();
    m_mSurfacesIndexesToGet.clear();
}

// ---- buffers and drawing

void GVGL3DS::InitVBOs()
{
    ReleaseVBOs();
    // One fresh record per surface keeps both vectors in step; DrawFace skips a record whose
    // vertexBuffer is still 0.
    m_mVBOs.assign(m_m3DSSurfaces.size(), GVVBORecord());
}

// Fills the record's counts and uploads the arrays of one surface. InitVBOs must have run first,
// as an index without a record is ignored. With no GL context the counts are set but no buffers
// are made.
void GVGL3DS::CreateVBOForSurfaceIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(m_m3DSSurfaces.size()) || index >= static_cast<int>(m_mVBOs.size()))
        return;
    AN3DSSurface& s = m_m3DSSurfaces[static_cast<size_t>(index)];
    // The index list has to be made before its size is taken below.
    s.MakeIndexList();
    GVVBORecord& r = m_mVBOs[static_cast<size_t>(index)];
    r.indexCount = static_cast<int>(s.pIndex.size());
    r.vertexCount = static_cast<int>(s.vertex.size() / 3);
    r.normalCount = static_cast<int>(s.normal.size() / 3);
    r.texCoordCount = static_cast<int>(s.mapcoord.size() / 2);
    // The scope object must live until the last GL call of this method, since the context it
    // provides is used up to there.
    GVGLTexture::SharedContextScope scope;
    QOpenGLContext* context = scope.isValid() ? QOpenGLContext::currentContext() : nullptr;
    if (!context)
        return;
    QOpenGLFunctions* gl = context->functions();
    vertexbuffers::Upload(gl, r.indexBuffer, GL_ELEMENT_ARRAY_BUFFER, s.pIndex);
    vertexbuffers::Upload(gl, r.vertexBuffer, GL_ARRAY_BUFFER, s.vertex);
    vertexbuffers::Upload(gl, r.normalBuffer, GL_ARRAY_BUFFER, s.normal);
    // Without coordinates texCoordBuffer stays 0, which DrawFace takes as the sign to draw without
    // texture units.
    if (!s.mapcoord.empty())
        vertexbuffers::Upload(gl, r.texCoordBuffer, GL_ARRAY_BUFFER, s.mapcoord);
    vertexbuffers::Upload(gl, r.colorBuffer, GL_ARRAY_BUFFER, s.color);
    // While a buffer is bound, GL takes array pointers as offsets into it, so a binding left
    // behind would disturb later drawing from client memory.
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Sends the points of one surface again after a drag, into the buffer it already has; a face
// without a vertex buffer is left alone.
void GVGL3DS::UploadVertices(int face)
{
    if (face < 0 || face >= static_cast<int>(m_mVBOs.size()) || m_mVBOs[static_cast<size_t>(face)].vertexBuffer == 0)
        return;
    GVGLTexture::SharedContextScope scope;
    QOpenGLContext* context = scope.isValid() ? QOpenGLContext::currentContext() : nullptr;
    if (!context)
        return;
    const AN3DSSurface& s = m_m3DSSurfaces[static_cast<size_t>(face)];
    QOpenGLFunctions* gl = context->functions();
    gl->glBindBuffer(GL_ARRAY_BUFFER, m_mVBOs[static_cast<size_t>(face)].vertexBuffer);
    // Sizes are in bytes, four to a float: 100 points are 300 floats, or 1200 bytes.
    gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.vertex.size() * 4), s.vertex.data(), GL_STATIC_DRAW);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GVGL3DS::UploadColors(int face)
{
    if (face < 0 || face >= static_cast<int>(m_mVBOs.size()))
        return;
    GVGLTexture::SharedContextScope scope;
    QOpenGLContext* context = scope.isValid() ? QOpenGLContext::currentContext() : nullptr;
    if (!context)
        return;
    const AN3DSSurface& s = m_m3DSSurfaces[static_cast<size_t>(face)];
    GVVBORecord& r = m_mVBOs[static_cast<size_t>(face)];
    QOpenGLFunctions* gl = context->functions();
    // Makes the buffer on demand, so colours can be sent even if the record has none yet.
    if (r.colorBuffer == 0)
        gl->glGenBuffers(1, &r.colorBuffer);
    gl->glBindBuffer(GL_ARRAY_BUFFER, r.colorBuffer);
    gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.color.size() * 4), s.color.data(), GL_STATIC_DRAW);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Rebuilds all buffers from the surfaces. It can be called repeatedly, because InitVBOs releases
// the old buffers first.
void GVGL3DS::CreateLists()
{
    if (!mEndMakeObject)
        return;
    InitVBOs();
    for (int i = 0; i < static_cast<int>(m_m3DSSurfaces.size()); ++i)
        CreateVBOForSurfaceIndex(i);
    m_mVBOReady = true;
}

void GVGL3DS::DrawFaces()
{
    if (!mCanDraw || m_mVBOs.empty() || m_mTotSurfaces <= 0)
        return;
    for (int i = 0; i < m_mTotSurfaces; ++i) {
        if (!ValidFace(i) || !m_mFaces[static_cast<size_t>(i)].on)
            continue;
        // Comes before DrawFace, which sets up coordinates for the face's texture units but does
        // not make textures itself.
        MakeTextureForFace(i);
        glShadeModel(GL_SMOOTH);
        DrawFace(i);
    }
}

// Draws one surface from its buffers in the current context, and returns without drawing if the
// face, its buffers or the context are absent. In point detection it then draws the points once
// more, each with its own name.
void GVGL3DS::DrawFace(int face)
{
    if (face < 0 || face >= static_cast<int>(m_mVBOs.size()) || face >= static_cast<int>(m_m3DSSurfaces.size())
        || !ValidFace(face))
        return;
    const GVVBORecord& r = m_mVBOs[static_cast<size_t>(face)];
    if (r.vertexBuffer == 0 || r.indexCount == 0 || r.vertexCount == 0)
        return;
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return;
    QOpenGLExtraFunctions* gl = context->extraFunctions();
    const GVFaceRecord& record = m_mFaces[static_cast<size_t>(face)];
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    gl->glBindBuffer(GL_ARRAY_BUFFER, r.vertexBuffer);
    // A null pointer here means offset 0 in the buffer bound just before, so each bind must
    // precede its pointer call.
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    gl->glBindBuffer(GL_ARRAY_BUFFER, r.normalBuffer);
    glNormalPointer(GL_FLOAT, 0, nullptr);
    // Texture coordinates are set up only for filled polygons that have a coordinate buffer;
    // otherwise the list of units is empty.
    const std::vector<int> units = drawPass().polygonMode == GL_FILL && r.texCoordBuffer != 0
                                       ? vertexbuffers::TexturedUnits(record)
                                       : std::vector<int>();
    vertexbuffers::EnableTexCoords(gl, units, r.texCoordBuffer);
    // Looked up once, at the first draw. The extension is optional: unless both functions are
    // found, the face is drawn without locking.
    static const auto lock = reinterpret_cast<Lock3DSArrays>(context->getProcAddress("glLockArraysEXT"));
    static const auto unlock = reinterpret_cast<Unlock3DSArrays>(context->getProcAddress("glUnlockArraysEXT"));
    if (lock && unlock)
        lock(0, static_cast<GLsizei>(r.vertexCount));
    glFrontFace(mFrontFace());
    // Bound before DrawPointsOfFace, which draws through the same index buffer and leaves it bound
    // for the triangles.
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.indexBuffer);
    // The points show while the point-selection tool is chosen.
    if (m_mMainObj && m_mMainObj->mSelector() == 4)
        DrawPointsOfFace(face);
    gl->glDrawRangeElements(record.primitive, 0, static_cast<GLuint>(r.indexCount - 1),
                            static_cast<GLsizei>(r.indexCount), GL_UNSIGNED_INT, nullptr);
    if (lock && unlock)
        unlock();
    vertexbuffers::DisableTexCoords(units);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);

    if (mDetectPointSelectionOn) {
        // Every point of the surface under its own selection name.
        const AN3DSSurface& s = m_m3DSSurfaces[static_cast<size_t>(face)];
        glPointSize(6.0f);
        glColor4f(0, 0, 0, 0);
        for (int j = 0; j < static_cast<int>(s.vertex.size() / 3); ++j) {
            // SelectPoints reads this number back from the hit record. A name cannot be changed
            // between glBegin and glEnd, so each point has a pair of its own.
            glLoadName(static_cast<GLuint>(j));
            glBegin(GL_POINTS);
            glVertex3fv(&s.vertex[3 * static_cast<size_t>(j)]);
            glEnd();
        }
    }
}

// Draws the points of a face in their selection colours, plus the anchor and the marker on surface
// 0. It relies on DrawFace having set the vertex pointer and bound the index buffer.
void GVGL3DS::DrawPointsOfFace(int face)
{
    if (face < 0 || face >= static_cast<int>(m_mVBOs.size()))
        return;
    const GVVBORecord& r = m_mVBOs[static_cast<size_t>(face)];
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (r.colorBuffer == 0 || !context)
        return;
    QOpenGLExtraFunctions* gl = context->extraFunctions();
    glPointSize(6.0f);
    // With lighting on, the points would be shaded instead of showing the plain colours of the
    // array.
    glDisable(GL_LIGHTING);
    glEnableClientState(GL_COLOR_ARRAY);
    gl->glBindBuffer(GL_ARRAY_BUFFER, r.colorBuffer);
    glColorPointer(4, GL_FLOAT, 0, nullptr);
    gl->glDrawRangeElements(GL_POINTS, 0, static_cast<GLuint>(r.indexCount - 1), static_cast<GLsizei>(r.indexCount),
                            GL_UNSIGNED_INT, nullptr);
    glDisableClientState(GL_COLOR_ARRAY);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Points can be selected on the first surface alone, so the anchor belongs to face 0.
    if (m_mPointsSelected > 0 && face == 0) {
        const AN3DSSurface& s = m_m3DSSurfaces[0];
        glPointSize(8.0f);
        glBegin(GL_POINTS);
        glColor4f(0.1f, 1.0f, 0.1f, 1.0f);
        glVertex3fv(mPointsSelectedAnchorPoint.data());
        // The marker is checked against the present points before use: marker 4 needs floats 12 to
        // 14 to exist.
        if (mMarkerPoint >= 0 && static_cast<size_t>(3 * mMarkerPoint + 2) < s.vertex.size()) {
            glColor4f(1.0f, 0.0f, 1.0f, 1.0f);
            glVertex3fv(&s.vertex[3 * static_cast<size_t>(mMarkerPoint)]);
        }
        glEnd();
    }
    glEnable(GL_LIGHTING);
    if (ValidFace(face)) {
        const GVFaceRecord& record = m_mFaces[static_cast<size_t>(face)];
        // Drawing with a colour array leaves GL's current colour undefined, so the face colour is
        // set again for the triangles that DrawFace draws next.
        glColor4f(record.color[0], record.color[1], record.color[2], record.color[3] * gGlobalFade);
    }
}

// Draws the listed faces that are switched on, in list order; a number given twice is drawn twice.
void GVGL3DS::DrawSelectedFaces(const std::vector<int>& faces)
{
    for (int face : faces)
        if (ValidFace(face) && m_mFaces[static_cast<size_t>(face)].on)
            DrawFace(face);
}

// Sends the triangles to a sink point by point and needs no GL context, as it reads the surface's
// arrays and not its buffers.
void GVGL3DS::BuildSurface(int face, GeometrySink& sink) const
{
    if (face < 0 || face >= static_cast<int>(m_m3DSSurfaces.size()))
        return;
    const AN3DSSurface& s = m_m3DSSurfaces[static_cast<size_t>(face)];
    const size_t points = s.vertex.size() / 3;
    // Coordinates are used only when there is exactly one pair per point, otherwise the lookup by
    // point number would run past the array.
    const bool coords = s.mapcoord.size() == 2 * points;
    sink.frontFace(mFrontFace());
    sink.begin(ValidFace(face) ? m_mFaces[static_cast<size_t>(face)].primitive : GL_TRIANGLES);
    for (int32_t i : s.pIndex) {
        // Going through uint32_t turns a negative index into a very large one (-1 becomes
        // 4294967295), so the single test below catches both ends.
        const size_t p = static_cast<size_t>(static_cast<uint32_t>(i));
        if (p >= points)
            continue;
        if (s.normal.size() == s.vertex.size())
            sink.normal(&s.normal[3 * p]);
        if (coords)
            sink.texCoord(0, s.mapcoord[2 * p], s.mapcoord[2 * p + 1]);
        sink.vertex(&s.vertex[3 * p]);
    }
    sink.end();
}

// ---- points of the first surface

void GVGL3DS::SelectPoints(int count, const unsigned* buffer)
{
    // A call without a buffer clears the selection; when nothing is selected either, there is
    // nothing to do and the upload is saved.
    if (m_m3DSSurfaces.empty() || m_mVBOs.empty())
        return;
    if (m_mPointsSelected == 0 && !buffer)
        return;
    mCanDraw = false;
    AN3DSSurface& s = m_m3DSSurfaces[0];
    // Each call starts from unselected colours, so a new selection replaces the earlier one
    // instead of adding to it.
    s.ResetColors();
    m_mPointsSelected = 0;
    if (buffer && count > 0) {
        const int points = static_cast<int>(s.vertex.size() / 3);
        for (int h = 0; h < count; ++h) {
            // Each hit is taken as four words with the point's name last: for hit 2 that is
            // buffer[11].
            const unsigned name = buffer[4 * static_cast<size_t>(h) + 3];
            // Names that are no point are ignored. A selected point is marked by overwriting its
            // four colour floats, for point 5 those at 20 to 23.
            if (name < static_cast<unsigned>(points))
                std::copy(AN3DSSurface::kSelectedPointColor.begin(), AN3DSSurface::kSelectedPointColor.end(),
                          s.color.begin() + 4 * static_cast<std::ptrdiff_t>(name));
        }
        // Counts hits and not distinct points, so a point hit twice counts twice; this code tests
        // it only for being above zero.
        m_mPointsSelected = count;
    }
    UploadColors(0);
    mCanDraw = true;
}

// Puts the anchor at the middle of the box around the selected points, not at their average: x
// values 0, 1 and 10 give 5. With nothing selected the anchor is the origin and the marker is -1.
void GVGL3DS::CalculateSelectedPointsAnchor()
{
    mPointsSelectedAnchorPoint = {0.0f, 0.0f, 0.0f};
    mMarkerPoint = -1;
    if (m_m3DSSurfaces.empty())
        return;
    const AN3DSSurface& s = m_m3DSSurfaces[0];
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    bool any = false;
    for (int p = 0; p < static_cast<int>(s.vertex.size() / 3); ++p) {
        if (!s.PointSelected(p))
            continue;
        mMarkerPoint = p;
        any = true;
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], s.vertex[3 * static_cast<size_t>(p) + k]);
            hi[k] = std::max(hi[k], s.vertex[3 * static_cast<size_t>(p) + k]);
        }
    }
    if (any)
        for (int k = 0; k < 3; ++k)
            mPointsSelectedAnchorPoint[static_cast<size_t>(k)] = (lo[k] + hi[k]) / 2.0f;
}

// Moves the selected points of surface 0 away from the anchor, or towards it for a negative
// amount, using only amount[0]. CalculateSelectedPointsAnchor has to run first; the anchor is not
// updated here. A zero mSizeW2 is refused because it is a divisor.
void GVGL3DS::DragSelectedPoints(const float* amount)
{
    if (!amount || m_m3DSSurfaces.empty() || !(mSizeW2 != 0.0f))
        return;
    mCanDraw = false;
    AN3DSSurface& s = m_m3DSSurfaces[0];
    const double k = (static_cast<double>(amount[0]) * 0.5) / mSizeW2;
    const auto& a = mPointsSelectedAnchorPoint;
    for (int p = 0; p < static_cast<int>(s.vertex.size() / 3); ++p) {
        if (!s.PointSelected(p))
            continue;
        float* v = &s.vertex[3 * static_cast<size_t>(p)];
        const double dx = v[0] - a[0], dy = v[1] - a[1], dz = v[2] - a[2];
        const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double azimuth = std::atan2(dz, dx);
        const double elevation = std::atan2(dy, std::sqrt(dx * dx + dz * dz));
        // The move grows with the square of the distance, so far points are pulled more. With
        // amount 40 and mSizeW2 100, k is 0.2: a point at distance 1 goes to 1.2 and one at 2 goes
        // to 2.8. A point on the anchor has length 0 and stays.
        const double moved = length + length * length * k;
        // Rebuilds the point from the two angles, so its direction from the anchor is kept while
        // the distance changes.
        const double out[3] = {a[0] + moved * std::cos(elevation) * std::cos(azimuth), a[1] + moved * std::sin(elevation),
                               a[2] + moved * std::cos(elevation) * std::sin(azimuth)};
        // A pull that leaves the floats keeps the point where it was.
        if (std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2])
            && std::fabs(out[0]) < 1e30 && std::fabs(out[1]) < 1e30 && std::fabs(out[2]) < 1e30)
            for (int c = 0; c < 3; ++c)
                v[c] = static_cast<float>(out[c]);
    }
    // The points changed in memory only, so the buffer that DrawFace uses must be filled again
    // before drawing resumes.
    UploadVertices(0);
    mCanDraw = true;
}
