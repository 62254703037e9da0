/*
 * Sets up and tears down a scene object and keeps its selection, render switches, picking matrices
 * and list of time-based textures. initWithSprite takes its collaborators from the sprite, fills
 * gaps from the host and document, sets defaults, builds faces and applies the stored dictionary
 * last. Changes to shading or winding end in CreateLists, where the kinds build their geometry.
 * The texture list is rebuilt by stopping media first, and a GVTexturesOnBatch can hold that
 * rebuild back until the outermost batch ends. GL objects are deleted inside a shared context
 * scope.
 */
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Objects/CastKeyTable.h"
#include "Classes/Document/ANDictionaryKeys.h"

#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Objects/GVGLTexture.h"
#include "Classes/Objects/GeometryHelpers.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANStageView.h"
#include "Classes/Document/GVPreferences.h"
#include "Platform/PlayerFlavour.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <GL/gl.h>

#include <algorithm>

using platform::Dict;
using platform::Value;

namespace {

// Damaged documents can claim any face count; beyond this the records
// alone would take more memory than any kind ever needs.
constexpr int kMaxFaces = 65536;

} // namespace

GVGLObject::GVGLObject() = default;

GVGLObject::~GVGLObject()
{
    mCanDraw = false;
    // List names form one contiguous range: a base of 5 with 3 surfaces deletes 5, 6 and 7.
    // Without a valid shared context the names are just forgotten.
    if (mSurfacesList != 0 && m_mTotSurfaces > 0) {
        GVGLTexture::SharedContextScope scope;
        if (scope.isValid())
            glDeleteLists(mSurfacesList, m_mTotSurfaces);
        mSurfacesList = 0;
    }
    ReleaseTextures();
    // Mesh kinds release their buffers themselves; whatever is left is
    // not leaked in the shared context.
    if (!m_mVBOs.empty())
        ReleaseVBOs();
    // ReleaseVBOs ends by setting mCanDraw to true, so the flag has to be cleared again here.
    mCanDraw = false;
    // The links to and from this object are undone by their own guard.
    mCastScript.reset();
    mBoundingBoxFolder = nullptr;
}

int GVGLObject::TextureUnitCount()
{
    if (gMaxTextureUnits <= 0)
        return 8;
    // A reported 2 becomes 3, and 48 becomes 32.
    return std::clamp(gMaxTextureUnits, 3, 32);
}

// The order matters: the parameter array must be known before InitDefault derives half sizes from
// it, and the dictionary comes after the defaults and faces so that stored values win.
bool GVGLObject::initWithSprite(GVSprite* sprite, Dict& castDict)
{
    m_mSpriteTime = -1;
    m_mSprite = sprite;
    m_mTotSurfaces = 0;
    const Value& tot = platform::dictGet(castDict, ANKeys::mTotSurfaces);
    if (tot.isNumber()) {
        const double n = tot.doubleValue();
        // The range is tested on the double, before the cast, because converting an out-of-range
        // double to int is undefined. NaN fails both tests. A count of 65537 is refused rather
        // than clamped, leaving 0 surfaces, and 2.7 gives 2.
        if (n > 0.0 && n <= kMaxFaces)
            m_mTotSurfaces = static_cast<int>(n);
    }
    if (sprite) {
        // What the sprite does not know yet is asked of the controllers.
        m_mParams = sprite->mParams();
        m_mTimeParameters = sprite->CurrentParameterValues();
        if (sprite->mMainObj())
            m_mMainObj = sprite->mMainObj();
        if (sprite->mDocObj())
            m_mDocObj = sprite->mDocObj();
        if (sprite->mSpritesObj())
            m_mSpritesObj = sprite->mSpritesObj();
        if (sprite->mANUtilObj())
            m_mANUtilObj = sprite->mANUtilObj();
        if (sprite->mAnimationObj())
            m_mAnimationObj = sprite->mAnimationObj();
    }
    // The host only fills in what the sprite left null. This step precedes the document's, since
    // the document pointer itself may come from here.
    if (m_mMainObj) {
        if (!m_mDocObj)
            m_mDocObj = m_mMainObj->mDocObj();
        if (!m_mANUtilObj)
            m_mANUtilObj = m_mMainObj->mANUtilObj();
        m_mGVUtilObj = m_mMainObj->mGVUtilObj();
        m_mInspectorObj = m_mMainObj->mInspectorObj();
    }
    if (m_mDocObj) {
        if (!m_mAnimationObj)
            m_mAnimationObj = m_mDocObj->mAnimationObj();
        mTexOld = m_mDocObj->mTexOld();
    }
    InitDefault();
    const Value& names = platform::dictGet(castDict, ANKeys::faceNames);
    // Without face names no records are built, so the count drops to 0 and ValidFace then refuses
    // every number.
    if (m_mTotSurfaces > 0 && names.isArray() && names.count() > 0)
        InitTextures(castDict);
    else
        m_mTotSurfaces = 0;
    SetCastDict(castDict);
    return true;
}

void GVGLObject::InitDefault()
{
    mCanDraw = false;
    mCastScript.reset();
    m_mCastScriptDict = Value();
    mSelected = false;
    m_mSelectedMulti = false;
    mDetectSurfaceSelectionOn = false;
    mSelectedFace = -1;
    mSelectedTexture = -1;
    gFaceSelectedKind = 0;
    mCastMediaIsAnimating = false;
    mBoundingBoxFolder = nullptr;
    mFrontFaceCounterClockWise = true;
    // The stored switches, the shape and the link modes start at the
    // defaults the key table declares.
    BaseKeyTable().applyDefaults(*this);
    // Derives the windings from the winding flag and the invert switch, so it has to follow the
    // lines that reset them.
    SetFrontFace();
    mSizeScaleFactor = 2.0f;
    m_mBlendColor = {1.0f, 0.0f, 0.0f, 0.25f};
    // Keeps a pointer to the shared colour, not a copy of it.
    m_mStrokeColor = gSelectionColor;
    // Channels 6 to 8 hold full sizes: a value of 3 gives a half size of 1.5. Without a parameter
    // array the half sizes stay as they were.
    if (m_mTimeParameters) {
        mSizeW2 = m_mTimeParameters[6] * 0.5f;
        mSizeH2 = m_mTimeParameters[7] * 0.5f;
        mSizeD2 = m_mTimeParameters[8] * 0.5f;
    }
    m_mShadeModel = GVGLEnum::kSmooth;
    m_mMirror = false;
}

int GVGLObject::ReadingObjectVersion() const
{
    return mReadingObjectVersion > 0 ? mReadingObjectVersion : gCurrentObjectVersion;
}

float GVGLObject::GetFixedParameter(int) const
{
    return 0.0f;
}

void GVGLObject::SetFixedParameter(int code, float to)
{
    if (code >= 0 && code < kGVParameterCount && m_mTimeParameters)
        m_mTimeParameters[code] = to;
    // Reset even for codes outside the channel range, so the next draw recomputes the placement in
    // that case too.
    m_mSpriteTime = -1;
}

void GVGLObject::SetSpriteTime(int t)
{
    m_mSpriteTime = t;
    mMediaTime = t;
    for (GVGLTexture* texture : m_mTexturesOn)
        texture->ResetPlayBackTime();
}

void GVGLObject::StopMedia()
{
    // An object that is not animating keeps its media time; otherwise the time becomes -1 and the
    // listed textures are stopped.
    if (!mCastMediaIsAnimating)
        return;
    mCastMediaIsAnimating = false;
    mMediaTime = -1;
    for (GVGLTexture* texture : m_mTexturesOn)
        texture->StopMedia();
}

GVTexturesOnBatch::GVTexturesOnBatch(GVGLObject* object)
    : mObject(object)
{
    ++mObject->mTexturesOnBatch;
}

GVTexturesOnBatch::~GVTexturesOnBatch()
{
    // The count must reach 0 before MakeTexturesOn runs, or that call would only mark itself
    // pending again. With two nested batches and ten requests, the inner end does nothing and the
    // outer end rebuilds once.
    if (--mObject->mTexturesOnBatch == 0 && mObject->mTexturesOnPending) {
        mObject->mTexturesOnPending = false;
        mObject->MakeTexturesOn();
    }
}

void GVGLObject::MakeTexturesOn()
{
    if (mTexturesOnBatch > 0) {
        mTexturesOnPending = true;
        return;
    }
    // StopMedia walks the current list, so it has to run before the list is cleared; a texture
    // dropped from the list could no longer be stopped through it.
    StopMedia();
    m_mTexturesOn.clear();
    for (const GVFaceRecord& face : m_mFaces) {
        if (!face.on)
            continue;
        for (int u : face.mappedSlots) {
            if (u < 0 || u >= static_cast<int>(face.texSlots.size()))
                continue;
            const GVTextureSlot& slot = face.texSlots[static_cast<size_t>(u)];
            if (!slot.on || !slot.texture || slot.texture->texKind() != GVGLTexture::kKindTimeBased)
                continue;
            // A movie mapped on three faces is listed once, at its first position, so media calls
            // reach it once per pass.
            if (std::find(m_mTexturesOn.begin(), m_mTexturesOn.end(), slot.texture) == m_mTexturesOn.end())
                m_mTexturesOn.push_back(slot.texture);
        }
    }
}

void GVGLObject::SetEvent(int event)
{
    if (event >= 0) {
        if (mCastScript)
            mCastScript->SetEvent(event);
        else if (m_mDocObj)
            mCastScript = m_mDocObj->NewSubScript(event, m_mSprite);
        // A live action object replaces the raw dictionary. If none could be made, the dictionary
        // is kept.
        if (mCastScript)
            m_mCastScriptDict = Value();
        return;
    }
    // With nothing attached there is nothing to detach, and the inspector is not told.
    if (!mCastScript && !m_mCastScriptDict.isDict())
        return;
    mCastScript.reset();
    m_mCastScriptDict = Value();
    if (m_mInspectorObj && !platform::isPlayer())
        m_mInspectorObj->EnabledScriptOutlets(m_mSprite);
}

// ---- selection

void GVGLObject::SetSelected(bool selected)
{
    mSelected = selected;
    if (!selected) {
        mSelectedFace = -1;
        mSelectedTexture = -1;
        gFaceSelectedKind = 0;
        SelectPoints(0, nullptr);
    }
    // Runs for selecting as well as deselecting, so a caller wanting a multiple selection must
    // call SetSelectedMulti(true) after SetSelected.
    SetSelectedMulti(false);
}

void GVGLObject::SetSelectedMulti(bool selectedMulti)
{
    m_mSelectedMulti = selectedMulti;
    if (selectedMulti) {
        m_mStrokeColor = gMultiSelectionColor;
        return;
    }
    // The sprite's kind takes precedence over the cast's own. The folder colour for groups and
    // charts applies only outside a multiple selection, which has returned above.
    const int kind = m_mSprite ? m_mSprite->mSpriteKind() : mCastKind;
    m_mStrokeColor = (kind == kCastKindGroup || kind == kCastKindChart) ? gFolderSelectionColor : gSelectionColor;
}

void GVGLObject::SelectImageFace(int face)
{
    if (!mCanDraw)
        return;
    // Slot 0 is the image slot. Slot answers null for an invalid face, so a bad number clears the
    // selection just as an empty slot does.
    const GVTextureSlot* slot = Slot(face, 0);
    if (slot && slot->texture) {
        mSelectedFace = face;
        mSelectedTexture = 0;
        gFaceSelectedKind = 1;
    } else {
        mSelectedFace = -1;
        mSelectedTexture = -1;
        gFaceSelectedKind = 0;
    }
}

void GVGLObject::SelectMovieFace(int face)
{
    if (!mCanDraw)
        return;
    // Slot 1 is the movie slot, recorded as kind 2; ImageFaceSelected then answers -1 even though
    // a face is selected.
    const GVTextureSlot* slot = Slot(face, 1);
    if (slot && slot->texture) {
        mSelectedFace = face;
        mSelectedTexture = 1;
        gFaceSelectedKind = 2;
    } else {
        mSelectedFace = -1;
        mSelectedTexture = -1;
        gFaceSelectedKind = 0;
    }
}

int GVGLObject::ImageFaceSelected() const
{
    return gFaceSelectedKind == 1 ? mSelectedFace : -1;
}

int GVGLObject::MovieFaceSelected() const
{
    return gFaceSelectedKind == 2 ? mSelectedFace : -1;
}

void GVGLObject::SelectTexture(int texIndex, int ofFace)
{
    if (!ValidFace(ofFace)) {
        mSelectedFace = -1;
        mSelectedTexture = -1;
        return;
    }
    mSelectedFace = ofFace;
    // A valid face with an invalid slot stays selected, with no texture.
    mSelectedTexture = ValidSlot(ofFace, texIndex) ? texIndex : -1;
}

void GVGLObject::SelectPoints(int count, const unsigned* buffer)
{
    m_mPointsSelected = buffer ? std::max(count, 0) : 0;
}

// ---- render switches

void GVGLObject::SetSmoothSurface(bool on)
{
    mSmoothSurface = on;
    m_mShadeModel = on ? GVGLEnum::kSmooth : GVGLEnum::kFlat;
    // Comes last so that a kind's rebuild sees the new shade model.
    CreateLists();
}

void GVGLObject::SetInvertNormals(bool on)
{
    m_mInvertNormals = on;
    // The windings and normal signs must be updated before CreateLists, whose overrides may read
    // them.
    SetFrontFace();
    CreateLists();
}

void GVGLObject::SetFrontFace()
{
    // On booleans, != is an exclusive or: a counter-clockwise kind with inverted normals gets a
    // clockwise front, a front normal sign of -1 and a back sign of 1.
    const bool ccw = mFrontFaceCounterClockWise != m_mInvertNormals;
    m_mFrontFace = ccw ? GVGLEnum::kCCW : GVGLEnum::kCW;
    m_mBackFace = ccw ? GVGLEnum::kCW : GVGLEnum::kCCW;
    m_mFrontNormalFace = ccw ? 1.0f : -1.0f;
    m_mBackNormalFace = ccw ? -1.0f : 1.0f;
}

void GVGLObject::SetSlices(int slices)
{
    if (slices < 1)
        slices = 64;
    else if (slices > 128)
        slices = 128;
    mSlices = slices;
}

void GVGLObject::SetRadius(float radius)
{
    // NaN from a damaged file reads as 0 too.
    mRadius = radius > 0.0f ? radius : 0.0f;
}

bool GVGLObject::SpriteLocked() const
{
    return m_mSprite && m_mSprite->GetLocked();
}

// ---- matrices and mouse edits

void GVGLObject::GetMatrices()
{
    // GL queries need a current context; without one the last captured matrices stay in use.
    if (!QOpenGLContext::currentContext())
        return;
    glGetIntegerv(GL_VIEWPORT, m_mViewport.data());
    glGetDoublev(GL_MODELVIEW_MATRIX, m_mModelMatrix.data());
    glGetDoublev(GL_PROJECTION_MATRIX, m_mProjMatrix.data());
}

bool GVGLObject::Point3D(const float point[3], double toScreen2D[3]) const
{
    double out[3];
    // Uses the matrices of the last GetMatrices call, so capture them again after the view
    // changes. The local result keeps the caller's array untouched on failure.
    if (!ProjectPointWithMatrices(point, m_mModelMatrix.data(), m_mProjMatrix.data(), m_mViewport.data(), out))
        return false;
    // The shared projection negates z for the stage's depth sorting; this
    // one answers the window depth itself.
    toScreen2D[0] = out[0];
    toScreen2D[1] = out[1];
    // A projected z of -0.25 is answered as a window depth of 0.25.
    toScreen2D[2] = -out[2];
    return true;
}

void GVGLObject::CheckMouseDown()
{
    GetMatrices();
    m_mDetectClickOnPoint = false;
}

void GVGLObject::mouseDown(const QMouseEvent* event, const ANStageView* inView)
{
    if (!event)
        return;
    // The press position in the view, whichever widget received it.
    QPointF where = event->position();
    // scenePosition is relative to the window, so the view has to convert it. Without a view the
    // receiving widget's own coordinates are kept.
    if (inView)
        where = inView->MapFromWindow(event->scenePosition());
    m_mMouseDownPoint = where;
    m_mDetectClickOnPoint = true;
}

void GVGLObject::mouseUp(const QMouseEvent*)
{
    // Only the flag is cleared; the press point stays readable.
    m_mDetectClickOnPoint = false;
}

// ---- vertex buffers of mesh kinds

void GVGLObject::ReleaseVBOs()
{
    if (m_mVBOs.empty())
        return;
    mCanDraw = false;
    m_mVBOReady = false;
    GVGLTexture::SharedContextScope scope;
    QOpenGLContext* context = scope.isValid() ? QOpenGLContext::currentContext() : nullptr;
    if (context) {
        QOpenGLFunctions* gl = context->functions();
        gl->glFinish();
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        // Enabled client arrays outlast the buffers they point into, and a later array draw would
        // still read through them.
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        // Arrays are never locked here (no compiled-vertex-array use), so
        // there is nothing to unlock.
        for (const GVVBORecord& r : m_mVBOs) {
            for (const unsigned name :
                 {r.indexBuffer, r.vertexBuffer, r.normalBuffer, r.texCoordBuffer, r.colorBuffer}) {
                // GL never hands out 0 as a buffer name, so a zero field has nothing to delete.
                if (name != 0)
                    gl->glDeleteBuffers(1, &name);
            }
        }
    }
    // Without a context the buffers went with it; the client copies go in
    // any case.
    m_mVBOs.clear();
    // clear alone keeps the vector's capacity; this asks for that memory back too.
    m_mVBOs.shrink_to_fit();
    // Drawing is allowed again whatever the flag was before, so a caller that wants it off must
    // clear it afterwards, as the destructor does.
    mCanDraw = true;
}
