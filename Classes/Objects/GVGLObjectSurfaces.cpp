// Faces, texture slots, and the surface and texture parameters the
// inspector, the texture options window and the stage drags read and set.
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/ANParameterCodes.h"
#include "Classes/Objects/CastKeyTable.h"

#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "Classes/Objects/GVGLTexture.h"
#include "Classes/Document/ANUtilities.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

using platform::Dict;
using platform::Value;

namespace {

// The whole part of a float as an int; values beyond the int range (and
// NaN) would be undefined to convert, so they saturate (NaN gives 0).
int wholePart(float v)
{
    if (std::isnan(v))
        return 0;
    // The limit 2147483647.0f is rounded to 2147483648 as a float, so this test catches exactly
    // the values an int cannot hold. The next smaller float, 2147483520, still converts normally.
    if (v >= 2147483647.0f)
        return std::numeric_limits<int>::max();
    if (v <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    // The cast drops the fraction toward zero: 2.9 gives 2, and both 0.5 and -0.5 give 0.
    return static_cast<int>(v);
}

// Keeps infinities and NaN out of the map rectangles and texture scales, where one bad value would
// spread through all later arithmetic.
float finiteOr0(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

// Turns a fill mode number into the GL wrap. A number outside 0 to 3 returns the wrap passed in,
// so an unknown mode leaves the slot drawing as before.
constexpr int wrapOfFillMode(int mode, int current)
{
    switch (mode) {
    case 0: return GVGLEnum::kClampToEdge;
    case 1: return GVGLEnum::kClampToBorder;
    case 2: return GVGLEnum::kRepeat;
    case 3: return GVGLEnum::kMirroredRepeat;
    default: return current;
    }
}

// Turns a blend mode number into the texture environment mode, with the same fallback as the wrap
// lookup: numbers outside 0 to 4 keep the current one.
constexpr int envOfBlendMode(int mode, int current)
{
    switch (mode) {
    case 0: return GVGLEnum::kDecal;
    case 1: return GVGLEnum::kModulate;
    case 2: return GVGLEnum::kCombine;
    case 3: return GVGLEnum::kBlend;
    case 4: return GVGLEnum::kReplace;
    default: return current;
    }
}

bool isTimeBased(const GVGLTexture* texture)
{
    // A null texture counts as not time-based, so callers can pass a slot's texture without
    // testing it first.
    return texture && texture->texKind() == GVGLTexture::kKindTimeBased;
}

} // namespace

// ---- records

bool GVGLObject::ValidSlot(int face, int slot) const
{
    // The face is tested before its record is indexed. The slot count comes from the record
    // itself, so a face emptied by RemoveSurfaceIndex has no valid slots even while its record
    // still exists.
    return ValidFace(face) && slot >= 0 && slot < static_cast<int>(m_mFaces[static_cast<size_t>(face)].texSlots.size());
}

const GVFaceRecord* GVGLObject::Face(int face) const
{
    // The pointer leads into m_mFaces, so it must not be kept across InitTextures or
    // RemoveSurfaceAtIndexes, which replace the records.
    return ValidFace(face) ? &m_mFaces[static_cast<size_t>(face)] : nullptr;
}

const GVTextureSlot* GVGLObject::Slot(int face, int slot) const
{
    return ValidSlot(face, slot) ? &m_mFaces[static_cast<size_t>(face)].texSlots[static_cast<size_t>(slot)] : nullptr;
}

void GVGLObject::InitTextures(const Dict& castDict)
{
    GVTexturesOnBatch batch(this);
    // The old records must give back their textures and movie paths before they are replaced
    // below, otherwise the document would go on counting uses that nobody holds.
    ReleaseTextures();
    const Value& names = platform::dictGet(castDict, ANKeys::faceNames);
    m_mMaxTextureUnits = TextureUnitCount();
    const QString reflection = m_mDocObj ? m_mDocObj->mReflectionTexturePath() : QString();
    // One fresh record per surface, so m_mTotSurfaces has to be set before this runs. The setters
    // called in the loop check the face number and need the records to exist.
    m_mFaces.assign(static_cast<size_t>(m_mTotSurfaces), GVFaceRecord());
    for (int f = 0; f < m_mTotSurfaces; ++f) {
        GVFaceRecord& face = m_mFaces[static_cast<size_t>(f)];
        SetEmission(0.0f, f);
        face.name = names.at(static_cast<size_t>(f)).toString();
        face.texSlots.assign(static_cast<size_t>(m_mMaxTextureUnits), GVTextureSlot());
        for (int u = 0; u < m_mMaxTextureUnits; ++u) {
            CreateDefaultTexture(u, f);
            GVTextureSlot& slot = face.texSlots[static_cast<size_t>(u)];
            // The first three slots start switched on, the others off. A slot that is on but has
            // no texture still stays out of mappedSlots.
            slot.on = u < 3 ? 1 : 0;
            slot.fillMode = u == 1 ? GVTextureSlot::kFillClampToBorder : GVTextureSlot::kFillClampToEdge;
            slot.wrap = wrapOfFillMode(slot.fillMode, slot.wrap);
            slot.projection = u == 2 ? 1 : 0;
            // Slot 2 carries the reflection, and its opacity is the value that GetSurfaceParameter
            // returns for kSurfaceReflection, so a new face starts with 0.25 there.
            slot.blendOpacity = u == 2 ? 0.25f : 1.0f;
            slot.blendMode = u == 0 ? GVTextureSlot::kBlendModulate
                             : u == 2 ? GVTextureSlot::kBlendInterpolate
                                      : GVTextureSlot::kBlendDecal;
            // The reflection image is put in the slot directly instead of through SetTexPath,
            // which would rebuild the lists for each face. The path is stored even if no texture
            // comes back.
            if (u == 2 && !reflection.isEmpty()) {
                slot.mapPath = reflection;
                slot.texture = AcquireTexture(ANUtilities::kKindImage, reflection);
            }
            // Goes through the setter so that envMode is derived from the blend mode just chosen.
            SetTextureBlendMode(u, f, static_cast<int>(slot.blendMode));
            // Has an effect only where a texture is present, which at this point can only be the
            // reflection slot.
            SetTexUV(u, f);
        }
        // Has to wait until the slots of the face are filled, because it collects those that are
        // on and hold a texture.
        MakeTexUnitMappedIndexesOfFace(f);
    }
}

void GVGLObject::CreateDefaultTexture(int texIndex, int ofFace)
{
    if (!ValidSlot(ofFace, texIndex))
        return;
    // The old slot is overwritten without giving its texture back, so it must hold none when this
    // is called. InitTextures calls it on slots it has just created.
    m_mFaces[static_cast<size_t>(ofFace)].texSlots[static_cast<size_t>(texIndex)] = GVTextureSlot();
}

void GVGLObject::ReleaseTextures()
{
    // Playback is stopped while the textures are still held; after the loop below the registry may
    // have freed them.
    StopMedia();
    // The media list holds plain pointers, so it is emptied before the textures behind them are
    // released.
    m_mTexturesOn.clear();
    // Counts the records actually held. InitTextures calls this before it sizes them to
    // m_mTotSurfaces, so the two numbers can differ here.
    for (int f = 0; f < static_cast<int>(m_mFaces.size()); ++f)
        RemoveSurfaceIndex(f);
    m_mFaces.clear();
}

void GVGLObject::RemoveSurfaceIndex(int face)
{
    // This empties a record but does not erase it, so the other faces keep their numbers and
    // callers can loop over several. RemoveSurfaceAtIndexes does the erasing afterwards.
    if (face < 0 || face >= static_cast<int>(m_mFaces.size()))
        return;
    GVFaceRecord& record = m_mFaces[static_cast<size_t>(face)];
    for (int u = 0; u < static_cast<int>(record.texSlots.size()); ++u) {
        GVTextureSlot& slot = record.texSlots[static_cast<size_t>(u)];
        if (slot.texture) {
            GVGLTexture* texture = slot.texture;
            // The slot lets go of the pointer before the release, since the texture may no longer
            // exist once the registry has it back.
            slot.texture = nullptr;
            // Takes out every entry for this texture, even if another face still uses it.
            // RemoveSurfaceAtIndexes calls MakeTexturesOn at its end for the faces that remain.
            m_mTexturesOn.erase(std::remove(m_mTexturesOn.begin(), m_mTexturesOn.end(), texture),
                                m_mTexturesOn.end());
            ReleaseTexture(texture);
        }
        DocumentDeleteHRMoviePath(slot.hrMoviePath);
    }
    record.texSlots.clear();
    record.mappedSlots.clear();
    record.name.clear();
}

void GVGLObject::RemoveSurfaceAtIndexes(const std::vector<int>& indexes)
{
    // Callers pass numbers from selections that may be stale; only
    // distinct numbers of existing faces are removed.
    const int count = static_cast<int>(m_mFaces.size());
    // The set drops duplicates and sorts the numbers. With 5 faces, the request 3, 1, 3, 9 becomes
    // 1 and 3. The selection shift further down depends on that order.
    std::set<int> listed;
    for (int i : indexes) {
        if (i >= 0 && i < count)
            listed.insert(i);
    }
    if (listed.empty())
        return;
    // Media is given back while the numbers still match the records; only then are the remaining
    // records moved together.
    for (int i : listed)
        RemoveSurfaceIndex(i);
    std::vector<GVFaceRecord> kept;
    // The listed numbers are distinct and below count, so the subtraction cannot wrap around.
    kept.reserve(static_cast<size_t>(count) - listed.size());
    for (int i = 0; i < count; ++i) {
        if (!listed.count(i))
            kept.push_back(std::move(m_mFaces[static_cast<size_t>(i)]));
    }
    m_mFaces = std::move(kept);
    // Lowered by the number of faces really removed, not by the length of the request: 5 faces
    // less the set 1 and 3 leaves 3. The total is held at 0 or above in case it did not match the
    // records.
    m_mTotSurfaces = std::max(0, m_mTotSurfaces - static_cast<int>(listed.size()));
    if (mSelectedFace >= 0) {
        // If the selected face itself is removed, the slot selection goes with it, because a slot
        // number means nothing without its face.
        if (listed.count(mSelectedFace)) {
            mSelectedFace = -1;
            mSelectedTexture = -1;
            gFaceSelectedKind = 0;
        } else {
            // Shifts the selection down by the number of removed faces below it, so it stays on
            // the same face. With 1 and 3 removed, selected face 4 becomes 2 and selected face 2
            // becomes 1.
            mSelectedFace -= static_cast<int>(std::distance(listed.begin(), listed.lower_bound(mSelectedFace)));
        }
    }
    MakeTexturesOn();
}

// ---- media registry

GVGLTexture* GVGLObject::AcquireTexture(int fileKind, const QString& path)
{
    // A null result means there is nothing to map, and callers must expect it. Each use obtained
    // here is given back once through ReleaseTexture.
    if (!m_mDocObj || path.isEmpty())
        return nullptr;
    if (fileKind == ANUtilities::kKindImage)
        return m_mDocObj->AllImagesArrayGetImageObject(GVGLManager::kTargetTexture2D, path);
    if (fileKind == ANUtilities::kKindMovie)
        return m_mDocObj->AllMoviesArrayGetMovieObjectForPath(path);
    return nullptr;
}

void GVGLObject::ReleaseTexture(GVGLTexture* texture)
{
    if (!texture || !m_mDocObj)
        return;
    // The texture's own kind picks the registry, not its slot number or path, so this works for
    // either sort of media in any slot.
    if (isTimeBased(texture))
        m_mDocObj->AllMoviesArrayDeleteMovie(texture);
    else
        m_mDocObj->AllImagesArrayDeleteImage(texture);
}

int GVGLObject::MediaFileKind(const QString& path) const
{
    // Without the helper every file counts as kKindOther, which makes SetTexPath refuse it.
    if (!m_mANUtilObj)
        return ANUtilities::kKindOther;
    // The document resolves the stored path to an absolute one for the file check. Without a
    // document the path is used as given.
    const QString absolute = m_mDocObj ? m_mDocObj->GetAbsolutePathName(path) : path;
    return m_mANUtilObj->WhichFileKind(absolute);
}

bool GVGLObject::MediaIsComposition(const QString& path) const
{
    if (!m_mANUtilObj)
        return false;
    const QString absolute = m_mDocObj ? m_mDocObj->GetAbsolutePathName(path) : path;
    return m_mANUtilObj->isFileQuartz(absolute);
}

void GVGLObject::DocumentAddHRMoviePath(const QString& path)
{
    if (m_mDocObj && !path.isEmpty())
        m_mDocObj->AddHRMoviePath(path);
}

void GVGLObject::DocumentDeleteHRMoviePath(const QString& path)
{
    if (m_mDocObj && !path.isEmpty())
        m_mDocObj->DeleteHRMoviePath(path);
}

void GVGLObject::HandMovieSettings(GVTextureSlot& slot)
{
    // Copies the slot's stored start, loop and restart settings to the movie. They survive
    // EmptyTexture, so a newly mapped movie takes over the settings of the one before.
    if (!isTimeBased(slot.texture))
        return;
    slot.texture->SetStartAt(slot.movieStart);
    slot.texture->SetAutoRepeat(slot.loop);
    // The slot stores whether to restart, the texture whether not to, hence the negation here and
    // in SetTextureParameter.
    slot.texture->SetDontRestartWhenLoop(!slot.restart);
}

// ---- mapping media on slots

void GVGLObject::SetTexPath(const QString& path, int faceIndex, int texIndex)
{
    if (!ValidSlot(faceIndex, texIndex))
        return;
    // An empty path is the way to unmap a slot. The mapped indexes are rebuilt after the texture
    // is gone and before the lists are made again.
    if (path.isEmpty()) {
        EmptyTexture(texIndex, faceIndex);
        MakeTexUnitMappedIndexesOfFace(faceIndex);
        CreateLists();
        return;
    }
    // The kind is checked before anything changes, so an unsupported file leaves the slot with the
    // media it had.
    const int kind = MediaFileKind(path);
    if (kind != ANUtilities::kKindImage && kind != ANUtilities::kKindMovie)
        return;
    // Must be set before SetTexUV runs below, because that reads the flag to decide whether the
    // image is flipped vertically.
    m_mIsQuartzComposition = MediaIsComposition(path);
    // Take the new use before giving the old one back, so that mapping
    // the same file again does not reload it.
    GVGLTexture* texture = AcquireTexture(kind, path);
    GVTextureSlot& slot = m_mFaces[static_cast<size_t>(faceIndex)].texSlots[static_cast<size_t>(texIndex)];
    // The path is tested as well as the texture, because a slot whose file failed to load has a
    // path but no texture and still needs clearing.
    if (slot.texture || !slot.mapPath.isEmpty())
        EmptyTexture(texIndex, faceIndex);
    // The path is kept even when the file could not be loaded (moved or
    // missing media): the slot draws nothing, and a save writes the path
    // and the slot's settings back for when the file returns.
    slot.mapPath = path;
    slot.texture = texture;
    if (texture) {
        HandMovieSettings(slot);
        SetMinFilter(slot, texIndex);
    }
    SetTexUV(texIndex, faceIndex);
    // Comes after the new texture is in the slot, since only slots with a texture are listed.
    MakeTexUnitMappedIndexesOfFace(faceIndex);
    CreateLists();
    SetSpriteTime(-1);
}

void GVGLObject::EmptyTexture(int texIndex, int ofFace)
{
    if (!ValidSlot(ofFace, texIndex))
        return;
    // Removes only the media and its paths. Fill mode, blend mode, map rectangle and movie
    // settings stay, so the next file mapped here inherits them.
    GVTextureSlot& slot = m_mFaces[static_cast<size_t>(ofFace)].texSlots[static_cast<size_t>(texIndex)];
    if (GVGLTexture* texture = slot.texture) {
        slot.texture = nullptr;
        // The registry may free it now: never leave it in the media list
        // (the list is rebuilt with the slot's mapped indexes).
        m_mTexturesOn.erase(std::remove(m_mTexturesOn.begin(), m_mTexturesOn.end(), texture), m_mTexturesOn.end());
        ReleaseTexture(texture);
    }
    slot.mapPath.clear();
    // The document must be told while the path is still known, so this comes before the clear.
    DocumentDeleteHRMoviePath(slot.hrMoviePath);
    slot.hrMoviePath.clear();
}

void GVGLObject::MakeTexUnitMappedIndexesOfFace(int face)
{
    if (!ValidFace(face))
        return;
    GVFaceRecord& record = m_mFaces[static_cast<size_t>(face)];
    record.mappedSlots.clear();
    for (int u = 0; u < static_cast<int>(record.texSlots.size()); ++u) {
        const GVTextureSlot& slot = record.texSlots[static_cast<size_t>(u)];
        // Both conditions are needed. If slots 0, 1 and 2 are on but only 0 and 2 hold a texture,
        // the list becomes 0, 2, in ascending order.
        if (slot.on && slot.texture)
            record.mappedSlots.push_back(u);
    }
    MakeTexturesOn();
}

void GVGLObject::SetTexFillMode(int mode, int faceIndex, int texIndex)
{
    if (!ValidSlot(faceIndex, texIndex))
        return;
    GVTextureSlot& slot = m_mFaces[static_cast<size_t>(faceIndex)].texSlots[static_cast<size_t>(texIndex)];
    slot.fillMode = mode;
    // A mode unknown to the lookup is still stored in fillMode, but the wrap remains what it was.
    slot.wrap = wrapOfFillMode(mode, slot.wrap);
    QOpenGLContext* context = QOpenGLContext::currentContext();
    // GL calls need a current context and a texture that already has a GL name; 0 is never the
    // name of a created texture.
    if (slot.texture && slot.texture->mTexBind() != 0 && context) {
        // Without a current context the texture's wrap stays as it was, so
        // the next draw sets it.
        slot.texture->setTexWrap(slot.wrap);
        const GLenum target = slot.texture->mTexTarget();
        glBindTexture(target, slot.texture->mTexBind());
        glTexParameteri(target, GL_TEXTURE_WRAP_S, slot.wrap);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, slot.wrap);
        // Leaves no texture bound to this target on the active unit, so code that relied on an
        // earlier binding there must bind again.
        glBindTexture(target, 0);
    }
    // Runs after the wrap has been chosen, because it may turn clamp to edge into clamp to border
    // when the image does not cover the whole face.
    SetTexUV(texIndex, faceIndex);
}

void GVGLObject::SetTextureBlendMode(int texIndex, int ofFace, int blendMode)
{
    if (!ValidSlot(ofFace, texIndex))
        return;
    GVTextureSlot& slot = m_mFaces[static_cast<size_t>(ofFace)].texSlots[static_cast<size_t>(texIndex)];
    // Blend mode and environment mode are set together here, so change the mode through this
    // method rather than writing the field alone.
    slot.blendMode = static_cast<unsigned>(blendMode);
    slot.envMode = envOfBlendMode(blendMode, slot.envMode);
}

void GVGLObject::SetMinFilter(const GVTextureSlot& slot, int texIndex)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    // A negative slot number is refused because it is added to GL_TEXTURE0 to select the unit.
    if (!slot.texture || slot.texture->mTexBind() == 0 || !context || texIndex < 0)
        return;
    // The selected unit stays active after this method returns. The call goes through Qt's
    // function table because plain GL 1.1 headers, such as those on Windows, do not declare it.
    context->functions()->glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(texIndex));
    const GLenum target = slot.texture->mTexTarget();
    glBindTexture(target, slot.texture->mTexBind());
    // Projection 1 samples from a mipmap level, other projections from the full-size image. The
    // filter therefore has to be set again whenever the slot's projection changes.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, slot.projection == 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glBindTexture(target, 0);
}

void GVGLObject::SetTexUV(int texIndex, int ofFace)
{
    if (!ValidSlot(ofFace, texIndex))
        return;
    GVTextureSlot& slot = m_mFaces[static_cast<size_t>(ofFace)].texSlots[static_cast<size_t>(texIndex)];
    // The scales depend on the texture's size, so without one the old values are left alone.
    // SetTexPath calls this again once a texture is in place.
    if (!slot.texture)
        return;
    const auto& r = slot.mapRect;
    const bool wholeFace = r[0] == 0.0f && r[1] == 0.0f && r[2] == 1.0f && r[3] == 1.0f;
    // With clamp to edge, an image smaller than the face would smear its outermost pixels over the
    // rest of it. The border wrap avoids that; fillMode itself is not changed.
    if (slot.fillMode != GVTextureSlot::kFillRepeat && !wholeFace && slot.wrap == GVGLEnum::kClampToEdge)
        slot.wrap = GVGLEnum::kClampToBorder;
    float width = 1.0f;
    float height = 1.0f;
    // Rectangle textures are addressed in pixels, so the full size is used for them. Other targets
    // use coordinates from 0 to 1 and take the texture's ratio instead.
    if (slot.texture->mTexTarget() == GVGLTexture::kTextureRectangle) {
        width = static_cast<float>(slot.texture->texWidth());
        height = static_cast<float>(slot.texture->texHeight());
    } else {
        width = slot.texture->texRatioWidth();
        height = slot.texture->texRatioHeight();
    }
    // A zero-sized rectangle would give infinite scales; the image then
    // collapses to nothing instead.
    slot.scaleS = finiteOr0(width / r[2]);
    slot.scaleT = finiteOr0(-height / r[3]);
    // For a ratio of 1 and the rectangle x 0.25, y 0.5, width 0.5, height 0.25, the scales are 2
    // and -4 and the translations -0.25 and -0.75. Adding the translation and then scaling takes x
    // from 0.25..0.75 to 0..1, and y from 0.5..0.75 to 1..0, which turns the image upright.
    slot.translationS = -r[0];
    slot.translationT = -r[1] - r[3];
    // Undoes the vertical flip for compositions. With the same rectangle the T scale becomes 4 and
    // the translation -0.5, so y from 0.5 to 0.75 runs from 0 to 1.
    if (m_mIsQuartzComposition && slot.texture->mTexTarget() != GVGLTexture::kTextureRectangle) {
        slot.scaleT = -slot.scaleT;
        slot.translationT = -r[1];
    }
}

QRectF GVGLObject::GetMapRectOfFace(int face, int ofTexture) const
{
    const GVTextureSlot* slot = Slot(face, ofTexture);
    // A slot that does not exist reports the whole face, so callers get a rectangle with a usable
    // size.
    if (!slot)
        return QRectF(0, 0, 1, 1);
    return QRectF(slot->mapRect[0], slot->mapRect[1], slot->mapRect[2], slot->mapRect[3]);
}

void GVGLObject::SetMapRect(const QRectF& rect, int toTexture, int ofFace)
{
    // The two numbers change places: this method takes the slot before the face, SetTexRect the
    // face before the slot. Both are ints, so the compiler will not notice a mix-up.
    SetTexRect(rect, ofFace, toTexture);
}

void GVGLObject::SetTexRect(const QRectF& rect, int faceIndex, int texIndex)
{
    if (!ValidSlot(faceIndex, texIndex))
        return;
    GVTextureSlot& slot = m_mFaces[static_cast<size_t>(faceIndex)].texSlots[static_cast<size_t>(texIndex)];
    // The values are checked after narrowing to float, the form in which they are stored. A width
    // or height of 0 is accepted and gives a scale of 0 in SetTexUV.
    slot.mapRect = {finiteOr0(static_cast<float>(rect.x())), finiteOr0(static_cast<float>(rect.y())),
                    finiteOr0(static_cast<float>(rect.width())), finiteOr0(static_cast<float>(rect.height()))};
    SetTexUV(texIndex, faceIndex);
}

GVGLTexture* GVGLObject::GetTexObjOfFace(int face, int ofTexture) const
{
    const GVTextureSlot* slot = Slot(face, ofTexture);
    return slot ? slot->texture : nullptr;
}

QString GVGLObject::GetPathNameOfFace(int face, int ofTexture) const
{
    const GVGLTexture* texture = GetTexObjOfFace(face, ofTexture);
    // The path comes from the texture, not from the slot's mapPath. A slot whose file could not be
    // loaded therefore returns an empty string although its path is kept.
    return texture ? texture->mMediaPath() : QString();
}

QString GVGLObject::GetHRMoviePathNameOfFace(int face, int ofTexture) const
{
    const GVTextureSlot* slot = Slot(face, ofTexture);
    return slot ? slot->hrMoviePath : QString();
}

QSizeF GVGLObject::GetOriginalTexSizeOfFace(int face, int ofTexture) const
{
    const GVGLTexture* texture = GetTexObjOfFace(face, ofTexture);
    return texture ? texture->OriginalSize() : QSizeF(0, 0);
}

QImage GVGLObject::GetTextureThumbnailOfFace(int face, int ofTexture) const
{
    const GVGLTexture* texture = GetTexObjOfFace(face, ofTexture);
    return texture ? texture->mThumbnail() : QImage();
}

void GVGLObject::SetHRMoviePathName(const QString& path, int toFace, int toTexture)
{
    if (!ValidSlot(toFace, toTexture))
        return;
    GVTextureSlot& slot = m_mFaces[static_cast<size_t>(toFace)].texSlots[static_cast<size_t>(toTexture)];
    // The old path is given back before the new one is registered, which keeps one registration
    // per slot. An empty path just clears the slot, as the document helpers ignore it.
    DocumentDeleteHRMoviePath(slot.hrMoviePath);
    slot.hrMoviePath = path;
    DocumentAddHRMoviePath(path);
}

// ---- face material and state

QColor GVGLObject::GetColorFromFace(int face) const
{
    const GVFaceRecord* record = Face(face);
    if (!record)
        return QColor();
    const auto& c = record->color;
    // Clamps only the returned copy: a stored 1.3 is reported as 1.0 and stays 1.3 in the record.
    return QColor::fromRgbF(std::clamp(c[0], 0.0f, 1.0f), std::clamp(c[1], 0.0f, 1.0f),
                            std::clamp(c[2], 0.0f, 1.0f), std::clamp(c[3], 0.0f, 1.0f));
}

void GVGLObject::SetColor(const QColor& color, int toFace)
{
    if (!ValidFace(toFace))
        return;
    const QColor rgb = color.toRgb();
    GVFaceRecord& face = m_mFaces[static_cast<size_t>(toFace)];
    face.color = {static_cast<float>(rgb.redF()), static_cast<float>(rgb.greenF()),
                  static_cast<float>(rgb.blueF()), static_cast<float>(rgb.alphaF())};
    // The effective emission is the face colour times the level, so it has to be worked out again
    // for a new colour.
    SetEmission(face.emission[0], toFace);
}

void GVGLObject::SetColorToAllFaces(const QColor& color)
{
    for (int f = 0; f < m_mTotSurfaces; ++f)
        SetColor(color, f);
}

void GVGLObject::SetEmission(float level, int toFace)
{
    if (!ValidFace(toFace))
        return;
    GVFaceRecord& face = m_mFaces[static_cast<size_t>(toFace)];
    // The three channels hold the same level, which is why reading emission[0] is enough to get it
    // back.
    face.emission = {level, level, level, 1.0f};
    // Colour 1, 0.5, 0 with level 0.4 gives 0.4, 0.2, 0. Alpha stays 1 whatever the colour's own
    // alpha.
    face.effectiveEmission = {face.color[0] * level, face.color[1] * level, face.color[2] * level, 1.0f};
}

void GVGLObject::SetBlendColor(const QColor& color, int toFace)
{
    if (!ValidFace(toFace))
        return;
    const QColor rgb = color.toRgb();
    // There is one blend colour for the whole object. The face number only has to be valid and
    // does not choose where the colour goes.
    m_mBlendColor = {static_cast<float>(rgb.redF()), static_cast<float>(rgb.greenF()),
                     static_cast<float>(rgb.blueF()), static_cast<float>(rgb.alphaF())};
}

QString GVGLObject::GetSurfaceName(int face) const
{
    const GVFaceRecord* record = Face(face);
    return record ? record->name : QString();
}

bool GVGLObject::GetSurfaceOnFromFace(int face) const
{
    const GVFaceRecord* record = Face(face);
    return record && record->on;
}

void GVGLObject::SetSurfaceOn(bool on, int toFace)
{
    if (!ValidFace(toFace))
        return;
    m_mFaces[static_cast<size_t>(toFace)].on = on;
    MakeTexturesOn();
    CreateLists();
}

GVGLTexture* GVGLObject::GetImageObj(int face) const
{
    // Slot 0 is read as the image and slot 1 as the movie by this group of methods, whichever kind
    // of media SetTexPath put there.
    return GetTexObjOfFace(face, 0);
}

GVGLTexture* GVGLObject::GetMovieObj(int face) const
{
    return GetTexObjOfFace(face, 1);
}

QImage GVGLObject::GetImageThumbnail(int face) const
{
    return GetTextureThumbnailOfFace(face, 0);
}

QImage GVGLObject::GetMovieThumbnail(int face) const
{
    return GetTextureThumbnailOfFace(face, 1);
}

QString GVGLObject::GetMoviePathHR(int face) const
{
    return GetHRMoviePathNameOfFace(face, 1);
}

void GVGLObject::SetMoviePathHR(const QString& path, int toFace)
{
    SetHRMoviePathName(path, toFace, 1);
}

// ---- parameters by id

float GVGLObject::GetSurfaceParameter(int id, int ofFace) const
{
    const GVFaceRecord* face = Face(ofFace);
    if (!face)
        return 0.0f;
    switch (id) {
    case kSurfaceReflection: {
        // Reflection has no field of its own: it is the opacity of slot 2. A face with fewer than
        // three slots reports 0.
        const GVTextureSlot* slot = Slot(ofFace, 2);
        return slot ? slot->blendOpacity : 0.0f;
    }
    case kSurfaceSpecular: return face->specular[0];
    case kSurfaceShininess: return face->shininess;
    case kSurfaceAmbient: return face->ambient[0];
    case kSurfaceDiffuse: return face->diffuse[0];
    case kSurfaceEmission: return face->emission[0];
    case kSurfaceProjection: return static_cast<float>(face->projection);
    default: return 0.0f;
    }
}

void GVGLObject::SetSurfaceParameter(int id, int ofFace, float toValue)
{
    // Changes to a locked sprite and values that are infinite or NaN are dropped silently, so
    // callers cannot tell from here whether the value was taken.
    if (!ValidFace(ofFace) || SpriteLocked() || !std::isfinite(toValue))
        return;
    GVFaceRecord& face = m_mFaces[static_cast<size_t>(ofFace)];
    // Writes the first three channels and leaves alpha alone. The getter reads channel 0 back as
    // the level.
    auto setLevel = [toValue](std::array<float, 4>& c) { c[0] = c[1] = c[2] = toValue; };
    switch (id) {
    case kSurfaceReflection:
        // The number of slots depends on the texture unit count, so slot 2 must be checked before
        // it is indexed.
        if (ValidSlot(ofFace, 2))
            face.texSlots[2].blendOpacity = toValue;
        break;
    case kSurfaceSpecular: setLevel(face.specular); break;
    case kSurfaceShininess: face.shininess = toValue; break;
    case kSurfaceAmbient: setLevel(face.ambient); break;
    case kSurfaceDiffuse: setLevel(face.diffuse); break;
    case kSurfaceEmission: SetEmission(toValue, ofFace); break;
    case kSurfaceProjection:
        face.projection = static_cast<unsigned>(wholePart(toValue));
        CreateLists();
        break;
    default: break;
    }
}

float GVGLObject::GetTextureParameter(int id, int ofFace, int ofTexture) const
{
    const GVTextureSlot* slot = Slot(ofFace, ofTexture);
    if (!slot)
        return 0.0f;
    const GVGLTexture* texture = slot->texture;
    switch (id) {
    case kTextureMediaWidth: return texture ? static_cast<float>(texture->texOriginalWidth()) : 0.0f;
    case kTextureMediaHeight: return texture ? static_cast<float>(texture->texOriginalHeight()) : 0.0f;
    case kTextureProjection: return static_cast<float>(slot->projection);
    case kTextureBlendMode: return static_cast<float>(slot->blendMode);
    case kTextureOpacity: return slot->blendOpacity;
    case kTextureFillMode: return static_cast<float>(slot->fillMode);
    case kTextureRectX: return slot->mapRect[0];
    case kTextureRectY: return slot->mapRect[1];
    case kTextureRectWidth: return slot->mapRect[2];
    case kTextureRectHeight: return slot->mapRect[3];
    case kTextureKind: return texture ? static_cast<float>(texture->texKind()) : 0.0f;
    case kTextureOn: return static_cast<float>(slot->on);
    // A loaded texture reports its own start time; without one the value kept in the slot is
    // returned.
    case kTextureMovieStart: return texture ? texture->mStartAt() : slot->movieStart;
    case kTextureLoop: return slot->loop ? 1.0f : 0.0f;
    case kTextureRestart: return slot->restart ? 1.0f : 0.0f;
    case kTextureAngle: return slot->angle;
    case kTextureSourceChannels: return static_cast<float>(slot->sourceChannels);
    default: return 0.0f;
    }
}

void GVGLObject::SetTextureParameter(int id, int ofFace, int ofTexture, float toValue)
{
    // The test relies on the ids being numbered in order from kTextureProjection to kTextureAngle.
    // Ids outside that span are read-only here, so a new settable id must fall inside it.
    if (!ValidSlot(ofFace, ofTexture) || id < kTextureProjection || id > kTextureAngle || !std::isfinite(toValue))
        return;
    GVTextureSlot& slot = m_mFaces[static_cast<size_t>(ofFace)].texSlots[static_cast<size_t>(ofTexture)];
    const int whole = wholePart(toValue);
    switch (id) {
    case kTextureProjection:
        // Stored before SetMinFilter is called, because the filter is chosen from the slot's
        // projection.
        slot.projection = static_cast<unsigned>(whole);
        SetMinFilter(slot, ofTexture);
        break;
    case kTextureBlendMode: SetTextureBlendMode(ofTexture, ofFace, whole); break;
    case kTextureOpacity: slot.blendOpacity = toValue; break;
    case kTextureFillMode: SetTexFillMode(whole, ofFace, ofTexture); break;
    case kTextureRectX:
    case kTextureRectY:
    case kTextureRectWidth:
    case kTextureRectHeight:
        // The four rectangle ids must stay consecutive in the order x, y, width, height. The
        // offset from kTextureRectX is the index, so the width lands in mapRect[2].
        slot.mapRect[static_cast<size_t>(id - kTextureRectX)] = toValue;
        SetTexUV(ofTexture, ofFace);
        break;
    case kTextureOn:
        slot.on = static_cast<signed char>(whole);
        // Switching a slot on or off changes which slots count as mapped, so the index list is
        // renewed before the lists are rebuilt from the new state.
        MakeTexUnitMappedIndexesOfFace(ofFace);
        CreateLists();
        break;
    case kTextureMovieStart:
        // Movie settings are taken only while a movie is in the slot. The value goes to the slot
        // as well as to the texture, so that HandMovieSettings can pass it on to the next movie.
        if (isTimeBased(slot.texture)) {
            slot.movieStart = toValue;
            slot.texture->SetStartAt(toValue);
            SetSpriteTime(-1);
        }
        break;
    case kTextureLoop:
        if (isTimeBased(slot.texture)) {
            // The test uses the whole part, so 0.5 counts as off and 1 as on.
            slot.loop = whole != 0;
            slot.texture->SetAutoRepeat(slot.loop);
        }
        break;
    case kTextureRestart:
        if (isTimeBased(slot.texture)) {
            slot.restart = whole != 0;
            slot.texture->SetDontRestartWhenLoop(!slot.restart);
        }
        break;
    case kTextureAngle:
        slot.angle = toValue;
        SetTexUV(ofTexture, ofFace);
        break;
    default: break;
    }
}

// ---- limits and nudges

float GVGLObject::GetMin(int code) const
{
    // The object's key table is asked first and the parameter code table only if it has no limit
    // for the code. The test is for presence, so a limit of 0 is still used.
    if (const auto low = BaseKeyTable().minFor(*this, code))
        return static_cast<float>(*low);
    if (const auto low = paramcode::Table().minFor(*this, code))
        return static_cast<float>(*low);
    // Codes with no limit in either table get a bound so wide that it hardly restricts anything;
    // GetMax returns its positive counterpart.
    return -1e9f;
}

float GVGLObject::GetMax(int code) const
{
    if (const auto high = BaseKeyTable().maxFor(*this, code))
        return static_cast<float>(*high);
    if (const auto high = paramcode::Table().maxFor(*this, code))
        return static_cast<float>(*high);
    return 1e9f;
}

float GVGLObject::IncrementParameter(int code, float to)
{
    // A valid selected slot takes the nudge, and the time parameters are then not touched, even
    // for a code the slot does not handle.
    if (m_mTotSurfaces > 0 && ValidSlot(mSelectedFace, mSelectedTexture)) {
        GVTextureSlot& slot =
            m_mFaces[static_cast<size_t>(mSelectedFace)].texSlots[static_cast<size_t>(mSelectedTexture)];
        switch (code) {
        case 0: slot.mapRect[0] += to; break;
        case 1: slot.mapRect[1] += to; break;
        case 6: slot.mapRect[2] += to; break;
        case 7: slot.mapRect[3] += to; break;
        case 5: slot.angle += to; break;
        default: return 0.0f;
        }
        SetTexUV(mSelectedTexture, mSelectedFace);
        // Returns 0 even when the slot was changed, so the result is the new value only for the
        // time parameters below.
        return 0.0f;
    }
    // The code is checked against the range and the array for null before it is used as an index.
    if (!AcceptsValuesOnPos(code) || code < 0 || code >= kGVParameterCount || !m_mTimeParameters)
        return 0.0f;
    float amount = to;
    // Some codes move in larger steps: with to at 2, code 2 adds 10, codes 6 and 7 add 4, and the
    // others add 2. Nudges on a selected slot are not scaled.
    if (code == 2)
        amount = to * 5.0f;
    else if (code == 6 || code == 7)
        amount = to * 2.0f;
    m_mTimeParameters[code] += amount;
    m_mSpriteTime = -1;
    return m_mTimeParameters[code];
}
