// Placing and drawing a cast at its sprite's time: the parameters of the
// time, the model transform, the render state, media control, the
// material and texture units of each face, and the selection outline.
//
// Texture-unit state goes through the texture-unit state cache, which
// skips what would not change. Fades and volumes multiply into the
// process-wide gGlobalFade and gGlobalVolume, which the sprite tree saves
// and restores around each subtree.
#include "Classes/Objects/GVGLObject.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Objects/CastDrawBatch.h"
#include "Classes/Objects/GVGLGroup.h"
#include "Classes/Objects/GVGLTexture.h"
#include "Classes/Objects/GVTextureUnitState.h"
#include "Classes/Objects/GeometryHelpers.h"
#include "Classes/Objects/GeometrySink.h"
#include "Platform/PlayerFlavour.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Document/ANTimelineSink.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace {

constexpr GLenum kRectangle = 0x84F5; // GL_TEXTURE_RECTANGLE

// The twelve edges of the cube from -1 to +1, drawn when the document
// controller's outline list does not exist.
void drawUnitCubeOutline()
{
    static const float c[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                  {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    static const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                     {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    glLineWidth(1.5f);
    glBegin(GL_LINES);
    for (const auto& e : edges) {
        glVertex3fv(c[e[0]]);
        glVertex3fv(c[e[1]]);
    }
    glEnd();
}

// Arms the pass's face state cache for the faces of one object,
// forgetting what it knew unless that is kept; disarms it afterwards (what
// it knows is forgotten by whoever does not leave the state to the next
// object).
class FaceStateScope {
public:
    FaceStateScope(FaceStateCache& cache, bool arm, bool keep)
        : mCache(cache)
    {
        if (!keep)
            cache.forget();
        cache.armed = arm;
    }
    ~FaceStateScope() { mCache.armed = false; }
    FaceStateScope(const FaceStateScope&) = delete;
    FaceStateScope& operator=(const FaceStateScope&) = delete;

private:
    FaceStateCache& mCache;
};

// One more object of the pass drawing, one inside another's faces.
class CastDrawDepth {
public:
    explicit CastDrawDepth(DrawPass& pass)
        : mPass(pass)
    {
        ++pass.castDrawDepth;
    }
    ~CastDrawDepth() { --mPass.castDrawDepth; }
    CastDrawDepth(const CastDrawDepth&) = delete;
    CastDrawDepth& operator=(const CastDrawDepth&) = delete;

private:
    DrawPass& mPass;
};

// The pushes an object the sprite tree left its matrices to makes around
// its own drawing.
class OwnMatrixPushes {
public:
    explicit OwnMatrixPushes(bool push)
        : mPushed(push)
    {
        if (!mPushed)
            return;
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
    }
    ~OwnMatrixPushes()
    {
        if (!mPushed)
            return;
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    OwnMatrixPushes(const OwnMatrixPushes&) = delete;
    OwnMatrixPushes& operator=(const OwnMatrixPushes&) = delete;

private:
    bool mPushed;
};

} // namespace

DrawPass& GVGLObject::drawPass() const
{
    if (mPass)
        return *mPass;
    if (DrawPass* frame = m_mDocObj ? m_mDocObj->mDrawingPass() : nullptr)
        return *frame;
    if (!mOwnPass)
        mOwnPass = std::make_unique<DrawPass>();
    // Drawn or asked outside a view's frame: times still follow a
    // stretched timeline.
    mOwnPass->resampling = ExportMode::Resampling();
    return *mOwnPass;
}

GVTextureUnitState* GVGLObject::TextureUnits() const
{
    // The document controller makes its cache once GL exists, which may be
    // after this object was made.
    if (m_mDocObj && m_mDocObj->mTexOld())
        return m_mDocObj->mTexOld();
    if (mTexOld)
        return mTexOld;
    return drawPass().texOld;
}

namespace {

void blendSeparate(GLenum srcColor, GLenum dstColor, GLenum srcAlpha, GLenum dstAlpha)
{
    if (QOpenGLContext* c = QOpenGLContext::currentContext())
        c->extraFunctions()->glBlendFuncSeparate(srcColor, dstColor, srcAlpha, dstAlpha);
}

} // namespace

GVTextureUnitState* GVGLObject::BeginFlatTextureFace()
{
    glScalef(1.0f / mSizeW2, 1.0f / mSizeH2, 1.0f);
    glFrontFace(mFrontFace());
    glNormal3f(0.0f, 0.0f, mFrontNormalFace());
    glShadeModel(GL_FLAT);
    // Pictures are uploaded with straight alpha: blend by the source alpha
    // for colour and add coverage for alpha.
    blendSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    GVTextureUnitState* units = TextureUnits();
    if (units && units->ResetTexDeferred()) {
        // The object before left its units on: only a rectangle picture on
        // unit 0 stays, for the pictures bound here rebind it.
        for (int u = 1; u < units->unitCount(); ++u)
            units->DisableUnit(u);
        if (units->record(0).target != GVGLTexture::kTextureRectangle)
            units->DisableUnit(0);
        units->TakeOverDeferredResetTex();
    }
    if (units) {
        units->SetProjection(0, 0);
        units->SetEnvMode(0, GL_MODULATE);
        units->LoadTextureMatrix(0, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    } else {
        glActiveTexture(GL_TEXTURE0);
        glDisable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
    }
    return units;
}

void GVGLObject::DrawFlatBox(GVTextureUnitState* units) const
{
    if (units)
        units->DisableUnit(0);
    glBegin(GL_QUADS);
    glVertex3f(-mSizeW2, -mSizeH2, 0.0f);
    glVertex3f(mSizeW2, -mSizeH2, 0.0f);
    glVertex3f(mSizeW2, mSizeH2, 0.0f);
    glVertex3f(-mSizeW2, mSizeH2, 0.0f);
    glEnd();
}

void GVGLObject::ResetFlatTextureFace()
{
    if (GVTextureUnitState* units = TextureUnits())
        units->DisableUnit(0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GVGLTexture::kTextureRectangle, 0);
    glDisable(GVGLTexture::kTextureRectangle);
    ResetFlatTextureFaceBlending();
}

void GVGLObject::ResetFlatTextureFaceBlending()
{
    blendSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE);
}

void GVGLObject::EnableTexturesWithPolygonMode(unsigned mode)
{
    DrawPass& env = drawPass();
    env.polygonMode = mode;
    if (env.enableTexturesWithPolygonMode)
        env.enableTexturesWithPolygonMode(mode);
    else
        glPolygonMode(GL_FRONT_AND_BACK, mode);
}

// ---- placing ----------------------------------------------------------------------

void GVGLObject::PrefetchFields() const
{
    // What the tree's placing, the drawing state checks and the batch
    // read of every object, every frame.
    for (const void* field :
         {static_cast<const void*>(this), static_cast<const void*>(&mPass), static_cast<const void*>(&m_mSpriteTime),
          static_cast<const void*>(&mCanDraw), static_cast<const void*>(&m_mParams),
          static_cast<const void*>(&m_mTimeParameters), static_cast<const void*>(&m_mDocObj),
          static_cast<const void*>(&mSelected), static_cast<const void*>(&m_mSelectedMulti),
          static_cast<const void*>(&mCastScript), static_cast<const void*>(&mBoundingBoxFolder),
          static_cast<const void*>(&m_mLinkedSprite), static_cast<const void*>(&mReceiveLights),
          static_cast<const void*>(&m_mWireFrame), static_cast<const void*>(&mDetectSurfaceSelectionOn),
          static_cast<const void*>(&m_mSprite), static_cast<const void*>(&mDepth),
          static_cast<const void*>(&mShowInternalFaces), static_cast<const void*>(&m_mShadeModel),
          static_cast<const void*>(&m_mFrontFace), static_cast<const void*>(&m_mFaces),
          static_cast<const void*>(&mSizeW2), static_cast<const void*>(&m_mAnimationObj),
          static_cast<const void*>(&mCastMediaIsAnimating), static_cast<const void*>(&mShowSelectedSpriteOnlyHasDrawn)})
        __builtin_prefetch(field);
}

void GVGLObject::PrefetchPointedTo() const
{
    if (const float* p = m_mTimeParameters) {
        __builtin_prefetch(p);
        __builtin_prefetch(p + 16);
        __builtin_prefetch(p + 73);
    }
}

bool GVGLObject::PlaceObjectAtSpriteTime(int time, DrawPass& pass)
{
    const PassScope drawingIn(*this, pass);
    // Casts waiting to be drawn together are drawn before anything else
    // (kinds that may join them decide when they draw).
    if (!MayJoinCastBatch())
        pass.FlushCastBatch();
    // Only kinds that set their units for every face take over what the
    // object before left waiting; any other kind finds the units reset.
    if (!TakesOverTextureUnits())
        pass.FinishDeferredResetTex();
    CalculatePositionAtSpriteTime(time);
    return DrawCastAtSpriteTime(time);
}

void GVGLObject::CalculatePositionAtSpriteTime(int time)
{
    // Positions are computed once per sprite time, not once per view.
    if (time == m_mSpriteTime || !mCanDraw || !m_mParams)
        return;
    m_mSpriteTime = time;
    m_mParams->UpdateFrameValues(time);
    if (const float* p = m_mTimeParameters) {
        const float f = mSizeScaleFactor != 0.0f ? mSizeScaleFactor : 1.0f;
        mSizeW2 = p[6] / f;
        mSizeH2 = p[7] / f;
        mSizeD2 = p[8] / f;
    }
    if (m_mLinkedSprite)
        AddLinkedSpriteValues();
    mTransformationMatrix = nullptr;
    if (m_mSprite && m_mSprite->mOwners())
        StoreValuesForLinkedSprites();
}

void GVGLObject::StoreValuesForLinkedSprites()
{
    glPushMatrix();
    ApplyTransformation();
    glGetDoublev(GL_MODELVIEW_MATRIX, mCurrModelMatrix.data());
    mTransformationMatrix = mCurrModelMatrix.data();
    glPopMatrix();
}

void GVGLObject::ApplyTransformation()
{
    const float* p = m_mTimeParameters;
    if (!p)
        return;
    if (m_mLinkedSprite) {
        glTranslatef(mAbsoluteLinkedPoint[0], mAbsoluteLinkedPoint[1], mAbsoluteLinkedPoint[2]);
        if (m_mLookAhead != -1) {
            glMultMatrixd(mLinkedSpriteRotationMatrix.data());
            switch (m_mLookAhead) {
            case 0: glRotatef(90.0f, 0.0f, 1.0f, 0.0f); break;
            case 1: glRotatef(-90.0f, 0.0f, 1.0f, 0.0f); break;
            case 2: glRotatef(-180.0f, 0.0f, 1.0f, 0.0f); break;
            case 4: glRotatef(-90.0f, 0.0f, 0.0f, 1.0f); break;
            case 5: glRotatef(90.0f, 0.0f, 0.0f, 1.0f); break;
            default: break;
            }
        }
    }
    GLGeometrySink gl;
    EmitPositionAndTurn(gl);
    if (m_mSprite && m_mSprite->mOwners())
        CalculateABSMatrix();
    EmitAnchorAndSize(gl);
}

void GVGLObject::EmitPositionAndTurn(GeometrySink& sink) const
{
    const float* p = m_mTimeParameters;
    if (!p)
        return;
    sink.translate(p[0], p[1], p[2]);
    sink.translate(p[9], p[10], p[11]);
    sink.rotate(p[4], 0.0f, 1.0f, 0.0f);
    sink.rotate(p[3], 1.0f, 0.0f, 0.0f);
    sink.rotate(p[5], 0.0f, 0.0f, 1.0f);
    sink.translate(-p[9], -p[10], -p[11]);
}

void GVGLObject::EmitAnchorAndSize(GeometrySink& sink) const
{
    const float* p = m_mTimeParameters;
    if (!p)
        return;
    // Anchor 50 keeps the object centred on its position, 0 puts the
    // position on its low edge, 100 on its high edge.
    sink.translate((p[12] - 50.0f) / -100.0f * p[6], (p[13] - 50.0f) / -100.0f * p[7],
                   (p[14] - 50.0f) / -100.0f * p[8]);
    sink.scale(mSizeW2, mSizeH2, mSizeD2);
}

void GVGLObject::CalculateABSMatrix()
{
    glGetDoublev(GL_MODELVIEW_MATRIX, mCurrModelMatrix.data());
    MultiplyMatrix4x4(mObjectMatrix.data(), drawPass().viewMatrix.GetInverseViewMatrix(), mCurrModelMatrix.data());
    mAbsolutePoint = {static_cast<float>(mObjectMatrix[12]), static_cast<float>(mObjectMatrix[13]),
                      static_cast<float>(mObjectMatrix[14])};
}

bool GVGLObject::CheckShowSelectedSpriteOnly()
{
    mShowSelectedSpriteOnlyHasDrawn = true;
    if (!drawPass().showSelectedSpriteOnly || mSelected || m_mSelectedMulti)
        return true;
    const GVTreeNode* item = m_mSprite ? m_mSprite->mItem() : nullptr;
    const GVSprite* parentSprite = item ? item->SpriteParentOfSprite() : nullptr;
    const GVGLObject* parentCast = parentSprite ? parentSprite->mCastOfSprite() : nullptr;
    // Members of a folder that was drawn are drawn.
    if (parentCast && parentCast->mShowSelectedSpriteOnlyHasDrawn)
        return true;
    // A folder that is not drawn still plays its members inside its own
    // transform, which already sizes them by the folder's percentages.
    mShowSelectedSpriteOnlyHasDrawn = false;
    return false;
}

// ---- drawing ----------------------------------------------------------------------

bool GVGLObject::DrawCastAtSpriteTime(int time)
{
    if (!mCanDraw || mOutOfLink)
        return false;
    DrawPass& env = drawPass();
    const bool ownMatrices = env.matricesLeftTo == this;
    env.matricesLeftTo = nullptr;
    if (DrawInCastBatch())
        return true;
    env.FlushCastBatch();
    const OwnMatrixPushes matrices(ownMatrices);
    const CastDrawDepth depth(env);
    const bool throughFaceLists = DrawsOnlyThroughFaceLists();
    const bool takesOverUnits = TakesOverTextureUnits();
    // A ResetTex left waiting by the object before is finished before any
    // other kind draws.
    if (!takesOverUnits)
        env.FinishDeferredResetTex();
    const float* p = m_mTimeParameters;
    if (p) {
        gGlobalFade *= p[15] * 0.01f;
        gGlobalVolume *= p[16] / 255.0f;
    }
    ApplyTransformation();
    if (!CheckShowSelectedSpriteOnly()) {
        const GVTreeNode* item = m_mSprite ? m_mSprite->mItem() : nullptr;
        return item && item->mIsFolder();
    }

    SetCastDrawState();

    const unsigned oldPolygonMode = env.polygonMode;
    if (oldPolygonMode == GL_FILL && m_mWireFrame) {
        env.FinishDeferredResetTex();
        EnableTexturesWithPolygonMode(GL_LINE);
    }

    CheckMedia();

    const bool recordingVolumes = env.exporting() && env.volumeRecording;
    GVTextureUnitState* units = TextureUnits();
    if (!recordingVolumes && gGlobalFade > 0.0f) {
        // Primitive kinds only call their face lists between faces. The
        // colour and material the object before left are still set while
        // its units wait for this one.
        const FaceStateScope faceState(env.faceState, throughFaceLists,
                                       throughFaceLists && units && units->ResetTexDeferred());
        DrawFaces();
    }

    // Put the stage's mode back before anything can return, so a wire-frame
    // object never leaves the whole stage in lines.
    if (env.polygonMode != oldPolygonMode)
        EnableTexturesWithPolygonMode(oldPolygonMode);
    if (recordingVolumes)
        return true;

    if (mBoundingBoxFolder)
        MakeBoundingBox();
    // Drawn straight from the tree, with nothing of its own after its
    // faces: the next object may take the units, colour and material over
    // as they are.
    if (takesOverUnits && units && env.castDrawDepth == 1 && env.polygonMode == GL_FILL && !mCastScript
        && !mSelected && !m_mSelectedMulti && env.InTree()) {
        // Colour and material are only left by kinds that set nothing else.
        if (!throughFaceLists)
            env.faceState.forget();
        ResetAllButTextureUnits();
        env.DeferResetTex(*units);
    } else {
        env.faceState.forget();
        ResetTex();
    }
    if (mCastScript)
        mCastScript->PlaceObjectAtSpriteTime(time, env);
    if ((mSelected || m_mSelectedMulti) && env.drawsSelection())
        DrawStrokeLines();
    return true;
}

void GVGLObject::SetCastDrawState()
{
    const DrawPass& env = drawPass();
    if (mReceiveLights)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
    if (mDepth && !env.spritesCameraWithoutDepth)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    if (mShowInternalFaces)
        glDisable(GL_CULL_FACE);
    else
        glEnable(GL_CULL_FACE);
    glShadeModel(m_mShadeModel);
    glLineWidth(gWireframeLineWidth);
}

int GVGLObject::CastsDrawing() const
{
    return drawPass().castDrawDepth;
}

void GVGLObject::DrawWithCastState(int face, const std::function<void()>& geometry)
{
    DrawPass& pass = drawPass();
    const CastDrawDepth depth(pass);
    // Casts join a batch only at full fade; the tree has put the fade of
    // their parent back by now.
    const float savedFade = gGlobalFade;
    gGlobalFade = 1.0f;
    SetCastDrawState();
    GVTextureUnitState* units = TextureUnits();
    {
        const FaceStateScope faceState(pass.faceState, true, units && units->ResetTexDeferred());
        MakeTextureForFace(face);
        geometry();
    }
    // As at the end of DrawCastAtSpriteTime for an object drawn straight
    // from the tree.
    if (units && pass.InTree()) {
        ResetAllButTextureUnits();
        pass.DeferResetTex(*units);
    } else {
        pass.faceState.forget();
        ResetTex();
    }
    gGlobalFade = savedFade;
}

void GVGLObject::MakeTextureForFace(int face)
{
    if (!ValidFace(face))
        return;
    const GVFaceRecord& f = std::as_const(m_mFaces)[static_cast<size_t>(face)];
    const std::array<float, 4> color = {f.color[0], f.color[1], f.color[2], f.color[3] * gGlobalFade};
    DrawPass& env = drawPass();
    FaceStateCache& cache = env.faceState;
    // A new colour reaches the material properties that track it, so the
    // materials are set again after it.
    const bool colorChanged = !cache.armed || !cache.colorKnown || cache.color != color;
    if (colorChanged) {
        glColor4fv(color.data());
        cache.color = color;
        cache.colorKnown = cache.armed;
    }
    if (mDetectSurfaceSelectionOn)
        glLoadName(static_cast<GLuint>(face * 1000));
    if (colorChanged || !cache.materialKnown || cache.ambient != f.ambient || cache.diffuse != f.diffuse
        || cache.specular != f.specular || cache.shininess != f.shininess || cache.emission != f.effectiveEmission) {
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, f.ambient.data());
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, f.diffuse.data());
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, f.specular.data());
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, f.shininess);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, f.effectiveEmission.data());
        cache.ambient = f.ambient;
        cache.diffuse = f.diffuse;
        cache.specular = f.specular;
        cache.shininess = f.shininess;
        cache.emission = f.effectiveEmission;
        cache.materialKnown = cache.armed;
    }

    if (env.polygonMode == GL_LINE) {
        // Wire frame binds no texture; movies still receive the volume.
        for (int u : f.mappedSlots) {
            if (u < 0 || u >= static_cast<int>(f.texSlots.size()))
                continue;
            const GVTextureSlot& slot = f.texSlots[static_cast<size_t>(u)];
            if (slot.on && slot.texture && slot.texture->texKind() == GVGLTexture::kKindTimeBased)
                slot.texture->SetMediaVolume(static_cast<int>(gGlobalVolume));
        }
        return;
    }

    GVTextureUnitState* units = TextureUnits();
    if (!units)
        return;
    const int unitCount = std::min({m_mMaxTextureUnits, units->unitCount(), static_cast<int>(f.texSlots.size())});
    const bool mediaPlay = m_mMainObj ? m_mMainObj->mAnimateMediaOn() : false;
    const int kind = m_mSprite ? m_mSprite->mSpriteKind() : castKind();
    const float* p = m_mTimeParameters;
    for (int u = 0; u < unitCount; ++u) {
        const GVTextureSlot& slot = f.texSlots[static_cast<size_t>(u)];
        GVGLTexture* texture = slot.texture;
        if (!slot.on || !texture) {
            units->DisableUnit(u);
            continue;
        }
        const unsigned target = texture->mTexTarget();
        units->EnsureTextureBound(u, target, texture->mTexBind());
        units->ApplyWrap(u, *texture, slot.wrap);
        units->SetProjection(u, static_cast<int>(slot.projection));
        units->SetEnvMode(u, slot.envMode);
        if (slot.envMode == GL_COMBINE) {
            const float envColor[4] = {m_mBlendColor[0], m_mBlendColor[1], m_mBlendColor[2],
                                       slot.blendOpacity * gGlobalFade};
            units->LoadEnvColor(u, envColor);
        }
        if (texture->texKind() == GVGLTexture::kKindTimeBased) {
            if (mediaPlay) {
                texture->updateMovieTexture(env.exportMode);
                texture->SetMediaVolume(static_cast<int>(gGlobalVolume));
            }
        } else {
            // Rectangle textures have no mipmaps; image rectangles and
            // cubes are seen straight on and need none either.
            const bool linear = target == kRectangle || kind == kCastKindImage || kind == kCastKindCube;
            const int minFilter = linear ? GL_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
            // Set once per pass and texture: every set (and every query)
            // is new texture state to the software renderer.
            if (units->TextureParametersChanged(texture->mTexBind(), f.color, minFilter)) {
                glTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, f.color.data());
                glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
            }
        }
        float translationS = slot.translationS;
        float translationT = slot.translationT;
        if (slot.projection != 1 && p) {
            // The texture scrolls with parameters 73 and 74.
            translationS -= p[73] * 0.01f;
            translationT -= p[74] * 0.01f;
        }
        units->LoadTextureMatrix(u, slot.scaleS, slot.scaleT, translationS, translationT, slot.angle);
    }
    if (units->ResetTexDeferred()) {
        // The former object's units are still on: every unit is now set
        // here, the ones beyond this face's slots switched off.
        for (int u = unitCount; u < units->unitCount(); ++u)
            units->DisableUnit(u);
        units->TakeOverDeferredResetTex();
    }
}

void GVGLObject::ResetTex()
{
    if (drawPass().polygonMode != GL_FILL)
        return;
    if (GVTextureUnitState* units = TextureUnits())
        units->ResetTex();
    else
        glActiveTexture(GL_TEXTURE0);
}

void GVGLObject::DrawStrokeLines()
{
    const DrawPass& env = drawPass();
    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glColor4fv(m_mStrokeColor ? m_mStrokeColor : gSelectionColor);
    if (!platform::isPlayer() && m_mSprite && m_mSprite == gSpritesSelectedSprite
        && !env.surfacesSelectedIndexes.empty()) {
        glLineWidth(1.0f);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        DrawSelectedFaces(env.surfacesSelectedIndexes);
        glPolygonMode(GL_FRONT_AND_BACK, env.polygonMode);
    }
    DrawBoundingBoxObjectList();
    const float* p = m_mTimeParameters;
    if (!p)
        return;
    if (env.showAnchorPoint) {
        glDisable(GL_DEPTH_TEST);
        glPointSize(8.0f);
        glColor4f(0.0f, 0.6f, 1.0f, 1.0f);
        glBegin(GL_POINTS);
        glVertex3f((p[12] - 50.0f) / 50.0f, (p[13] - 50.0f) / 50.0f, (p[14] - 50.0f) / 50.0f);
        glEnd();
    }
    if (env.showCenterPoint) {
        const float w = mSizeW2 != 0.0f ? mSizeW2 : 1.0f;
        const float h = mSizeH2 != 0.0f ? mSizeH2 : 1.0f;
        const float d = mSizeD2 != 0.0f ? mSizeD2 : 1.0f;
        glDisable(GL_DEPTH_TEST);
        glPointSize(8.0f);
        glColor4f(1.0f, 0.6f, 0.0f, 1.0f);
        glBegin(GL_POINTS);
        glVertex3f(p[9] / w + (p[12] - 50.0f) / 50.0f, p[10] / h + (p[13] - 50.0f) / 50.0f,
                   p[11] / d + (p[14] - 50.0f) / 50.0f);
        glEnd();
    }
}

void GVGLObject::DrawBoundingBoxObjectList()
{
    if (gBoundingBoxList)
        glCallList(gBoundingBoxList);
    else
        drawUnitCubeOutline();
}

void GVGLObject::MakeBoundingBox()
{
    GVGLGroup* folder = mBoundingBoxFolder;
    if (!folder)
        return;
    double modelView[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    MultiplyMatrix4x4(mBoundingBoxModelViewMatrix.data(), folder->mSelectedGroupModelMatrix(), modelView);
    static const float corners[8][3] = {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, -1}, {-1, 1, 1},
                                        {1, -1, -1},  {1, -1, 1},  {1, 1, -1},  {1, 1, 1}};
    for (const auto& corner : corners)
        folder->CheckMinMaxPoint(corner, mBoundingBoxModelViewMatrix.data());
}

// ---- media ------------------------------------------------------------------------

void GVGLObject::CheckMedia()
{
    const DrawPass& env = drawPass();
    const int kind = m_mSprite ? m_mSprite->mSpriteKind() : castKind();
    if (!env.exporting()) {
        ANAnimation* clock = m_mAnimationObj ? m_mAnimationObj : (m_mSprite ? m_mSprite->mAnimationObj() : nullptr);
        if (clock && clock->mAnimationOn()) {
            if (!mCastMediaIsAnimating) {
                SetCastMediaTime(m_mSpriteTime);
                StartMedia();
            }
        } else if (kind == kCastKindLight) {
            if (!mCastMediaIsAnimating)
                StartMedia();
        } else {
            // Stopped: the media follow the play head.
            if (mCastMediaIsAnimating)
                StopMedia();
            SetCastMediaTime(m_mSpriteTime);
        }
        return;
    }
    if (kind == kCastKindScript) {
        if (!mCastMediaIsAnimating) {
            SetCastMediaTime(env.exportFrame());
            StartMedia();
        }
        return;
    }
    const int start = m_mSprite ? static_cast<int>(m_mSprite->start()) : 0;
    SetCastMediaTime(env.exportFrame() - start);
    if (env.volumeRecording && m_mParams)
        m_mParams->SetValueToVolumeArrayForExportingMovie(gGlobalVolume, m_mSpriteTime);
}

void GVGLObject::StartMedia()
{
    if (mCastMediaIsAnimating)
        return;
    mCastMediaIsAnimating = true;
    const ExportMode* exporting = drawPass().exportMode;
    for (GVGLTexture* texture : m_mTexturesOn)
        texture->StartMedia(exporting);
    if (mCastScript)
        mCastScript->StartMedia();
}

void GVGLObject::SetCastMediaTime(int frames)
{
    if (frames == mMediaTime)
        return;
    mMediaTime = frames;
    const ExportMode* exporting = drawPass().exportMode;
    for (GVGLTexture* texture : m_mTexturesOn)
        texture->SetMediaTime(static_cast<float>(frames) / 60.0f, exporting);
}

std::vector<GVGLTexture*> GVGLObject::GetMovieObjArray() const
{
    std::vector<GVGLTexture*> movies;
    for (GVGLTexture* texture : m_mTexturesOn) {
        if (texture && texture->getTexture())
            movies.push_back(texture);
    }
    return movies;
}

// Calls `map` with the other file of every mapped movie slot that is on
// and whose high-resolution path differs from its map path (ignoring
// case): the high-resolution file, or the map path on the way back, when
// that file is a movie.
static void switchMovies(const std::vector<GVFaceRecord>& faces, bool toHighResolution,
                         const std::function<bool(const QString&)>& isMovie,
                         const std::function<void(const QString&, int, int)>& map)
{
    for (int f = 0; f < static_cast<int>(faces.size()); ++f) {
        const std::vector<int> mapped = faces[static_cast<size_t>(f)].mappedSlots;
        for (int u : mapped) {
            const std::vector<GVTextureSlot>& faceSlots = faces[static_cast<size_t>(f)].texSlots;
            if (u < 0 || u >= static_cast<int>(faceSlots.size()))
                continue;
            const GVTextureSlot& slot = faceSlots[static_cast<size_t>(u)];
            if (!slot.on || !slot.texture || slot.texture->texKind() != GVGLTexture::kKindTimeBased)
                continue;
            if (slot.hrMoviePath.isEmpty() || slot.mapPath.isEmpty()
                || slot.hrMoviePath.compare(slot.mapPath, Qt::CaseInsensitive) == 0)
                continue;
            const QString path = toHighResolution ? slot.hrMoviePath : slot.mapPath;
            if (isMovie(path))
                map(path, f, u);
        }
    }
}

void GVGLObject::ChangeLRMoviesToHRMovies()
{
    StopMedia();
    m_mTexturesOn.clear();
    switchMovies(
        m_mFaces.records(), true,
        [this](const QString& path) { return MediaFileKind(path) == ANUtilities::kKindMovie; },
        [this](const QString& path, int f, int u) { SetMovieHRLR(path, f, u); });
    MakeTexturesOn();
}

void GVGLObject::ChangeHRMoviesToLRMovies()
{
    StopMedia();
    m_mTexturesOn.clear();
    switchMovies(
        m_mFaces.records(), false,
        [this](const QString& path) { return MediaFileKind(path) == ANUtilities::kKindMovie; },
        [this](const QString& path, int f, int u) { SetMovieHRLR(path, f, u); });
    mSelectedFace = -1;
    mSelectedTexture = -1;
    MakeTexturesOn();
}

void GVGLObject::SetMovieHRLR(const QString& path, int toFace, int toTextureIndex)
{
    if (!ValidSlot(toFace, toTextureIndex))
        return;
    GVTextureSlot& slot = m_mFaces[static_cast<size_t>(toFace)].texSlots[static_cast<size_t>(toTextureIndex)];
    if (GVGLTexture* old = slot.texture) {
        slot.texture = nullptr;
        ReleaseTexture(old);
    }
    slot.texture = AcquireTexture(ANUtilities::kKindMovie, path);
    if (slot.texture) {
        HandMovieSettings(slot);
        SetTexUV(toTextureIndex, toFace);
    }
}

void GVGLObject::RetieSprite(GVSprite*& slot, GVSprite* sprite)
{
    if (slot && m_mSprite)
        slot->RemoveOwner(m_mSprite);
    slot = sprite;
    if (sprite && m_mSprite)
        sprite->AddOwner(m_mSprite);
    m_mSpriteTime = -1;
}
