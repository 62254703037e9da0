// Drawing the stage background: the checkerboard where it is transparent,
// the colour or gradient, and the map laid out by its fill mode, with the
// tile grid of modes 5 and 6 kept in a display list.
#include "Classes/Objects/ANBackground.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANStageView.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Objects/DrawPass.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "Classes/Objects/GVGLTexture.h"
#include "Classes/Objects/GVTextureUnitState.h"
#include "Classes/Objects/GeometrySink.h"

#include <QOpenGLContext>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr GLenum kRectangleTarget = 0x84F5; // GL_TEXTURE_RECTANGLE

// Columns (or rows) of a tile grid: every i with i < n, at most the cap.
int tileCount(float n)
{
    if (!(n > 0.0f))
        return 0;
    return static_cast<int>(std::min(std::ceil(static_cast<double>(n)), double(ANBackground::kMaxTilesPerAxis)));
}

bool isMovieTextureKind(const GVGLTexture* texture)
{
    return texture && texture->texKind() == GVGLTexture::kKindTimeBased;
}

} // namespace

std::optional<ANBackground::Viewport> ANBackground::CurrentViewport() const
{
    if (mServices.drawingViewport) {
        if (std::optional<Viewport> v = mServices.drawingViewport())
            return v;
    }
    if (ANStageView* view = m_mDocObj ? m_mDocObj->mDrawingGLView() : nullptr) {
        const QRect r = view->ViewportRect();
        if (r.width() > 0 && r.height() > 0) {
            const DrawPass* pass = m_mDocObj->mDrawingPass();
            Viewport v;
            v.originX = r.x();
            v.originY = r.y();
            v.width = r.width();
            v.height = r.height();
            v.tileForExport = pass && pass->exporting() && view->mTileForExport();
            v.applyTileViewport = [view] { view->ApplyTileViewport(); };
            return v;
        }
    }
    if (QOpenGLContext::currentContext()) {
        GLint vp[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, vp);
        Viewport v;
        v.originX = vp[0];
        v.originY = vp[1];
        v.width = vp[2];
        v.height = vp[3];
        return v;
    }
    if (mHasLastViewport)
        return mLastViewport;
    return std::nullopt;
}

bool ANBackground::CheckerboardShown(bool exporting) const
{
    if (exporting)
        return false;
    switch (m_mColorFillMode) {
    case kColorNone: return true;
    case kColorGradient: return m_mColor[1][3] != 1.0f || m_mColor[2][3] != 1.0f;
    case kColorUnique: return m_mColor[0][3] != 1.0f;
    default: return false;
    }
}

void ANBackground::PlaceObjectAtTime(int frame)
{
    if (std::optional<Viewport> v = CurrentViewport()) {
        // Inside a frame of one of the document's views: that frame's
        // polygon mode, units and export.
        if (const DrawPass* pass = m_mDocObj ? m_mDocObj->mDrawingPass() : nullptr) {
            v->polygonMode = pass->polygonMode;
            v->units = pass->texOld;
            v->exportMode = pass->exportMode;
        }
        PlaceObjectAtTime(frame, *v);
    }
}

void ANBackground::PlaceObjectAtTime(int frame, const Viewport& viewport)
{
    if (!m_mCanDraw)
        return;
    mLastViewport = viewport;
    mHasLastViewport = true;
    // The viewport is kept for its size; its export is this frame's only.
    struct ForgetExport {
        Viewport& kept;
        ~ForgetExport() { kept.exportMode = nullptr; }
    } forgetExport{mLastViewport};
    m_mDrawGrayAndWhite = CheckerboardShown(viewport.exportMode != nullptr);
    if (m_mDrawGrayAndWhite)
        MakeCheckerboard();
    // The stage view's clear colour already is the single colour.
    if (!m_mDrawGrayAndWhite && m_mColorFillMode == kColorUnique && !IsTexture())
        return;
    glDisable(GL_LIGHTING);
    glShadeModel(GL_FLAT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    if (viewport.tileForExport && viewport.applyTileViewport)
        viewport.applyTileViewport();
    glOrtho(0.0, viewport.width, 0.0, viewport.height, -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Drawing changes the texture matrix of unit 0; the casts after it
    // find theirs as they left it.
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    DrawImageAtTime(frame);
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glEnable(GL_LIGHTING);
    InvalidateTextureUnits();
    if (GVTextureUnitState* units = viewport.units)
        units->Invalidate();
}

void ANBackground::ComputeMapQuad(const Viewport& viewport)
{
    const float W = static_cast<float>(viewport.width), H = static_cast<float>(viewport.height);
    wStart = static_cast<float>(viewport.originX);
    hStart = static_cast<float>(viewport.originY);
    wEnd = W;
    hEnd = H;
    const GVGLTexture* texture = m_mTexture ? m_mTexture->texture : nullptr;
    if (!texture)
        return;
    const float naturalW = static_cast<float>(texture->texOriginalWidth());
    const float naturalH = static_cast<float>(texture->texOriginalHeight());
    const int mode = m_mTexture->fillMode;
    if (mode == kFillNatural || mode == kFillFit || mode == kFillFill) {
        float drawnW = naturalW, drawnH = naturalH;
        if (mode != kFillNatural && naturalW > 0.0f && naturalH > 0.0f) {
            factorX = W / naturalW;
            factorY = H / naturalH;
            const float factor = mode == kFillFit ? std::min(factorX, factorY) : std::max(factorX, factorY);
            drawnW = naturalW * factor;
            drawnH = naturalH * factor;
        }
        wStart = (W - drawnW) / 2.0f;
        hStart = (H - drawnH) / 2.0f;
        wEnd = wStart + drawnW;
        hEnd = hStart + drawnH;
    }
}

void ANBackground::DrawImageAtTime(int frame)
{
    const Viewport& vp = mLastViewport;
    const float W = static_cast<float>(vp.width), H = static_cast<float>(vp.height);
    const float x0 = static_cast<float>(vp.originX), y0 = static_cast<float>(vp.originY);
    const unsigned stagePolygonMode = vp.polygonMode;
    glActiveTexture(GL_TEXTURE0);
    glDisable(kRectangleTarget);
    glDisable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glNormal3f(0.0f, 0.0f, 1.0f);

    if (m_mDrawGrayAndWhite && m_mStageAlphaBackObj && m_mStageAlphaBackObj->mTexBind() != 0) {
        const GVGLTexImage& checker = *m_mStageAlphaBackObj;
        const float s = checker.texWidth() > 0 ? W / static_cast<float>(checker.texWidth()) : 1.0f;
        const float t = checker.texHeight() > 0 ? H / static_cast<float>(checker.texHeight()) : 1.0f;
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glEnable(GL_TEXTURE_2D);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glBindTexture(GL_TEXTURE_2D, checker.mTexBind());
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, t);
        glVertex2f(x0, H);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(x0, y0);
        glTexCoord2f(s, 0.0f);
        glVertex2f(W, y0);
        glTexCoord2f(s, t);
        glVertex2f(W, H);
        glEnd();
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        glPolygonMode(GL_FRONT_AND_BACK, stagePolygonMode);
    }

    if (m_mColorFillMode == kColorGradient) {
        glDisable(GL_TEXTURE_2D);
        glTranslatef(W / 2.0f, H / 2.0f, 0.0f);
        glRotatef(-m_mColorAngle, 0.0f, 0.0f, 1.0f);
        const double a = -static_cast<double>(m_mColorAngle) * 3.141592653589793 / 180.0;
        const float X = static_cast<float>(W / 2.0 * std::fabs(std::cos(a)) + H / 2.0 * std::fabs(std::sin(a)));
        const float Y = static_cast<float>(W / 2.0 * std::fabs(std::sin(a)) + H / 2.0 * std::fabs(std::cos(a)));
        glBegin(GL_QUADS);
        glColor4fv(m_mColor[1].data());
        glVertex2f(X, Y);
        glVertex2f(-X, Y);
        glColor4fv(m_mColor[2].data());
        glVertex2f(-X, -Y);
        glVertex2f(X, -Y);
        glEnd();
        if (!IsTexture())
            return;
        glLoadIdentity();
    } else if (m_mColorFillMode == kColorUnique && m_mDrawGrayAndWhite) {
        glDisable(GL_TEXTURE_2D);
        glColor4fv(m_mColor[0].data());
        glBegin(GL_QUADS);
        glVertex2f(x0, H);
        glVertex2f(x0, y0);
        glVertex2f(W, y0);
        glVertex2f(W, H);
        glEnd();
    }

    if (!IsTexture())
        return;
    MapRecord& r = *m_mTexture;
    GVGLTexture* texture = r.texture;
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture->mTexBind());
    if (texture->texWrap() != r.wrap) {
        texture->setTexWrap(r.wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, r.wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, r.wrap);
    }
    if (isMovieTextureKind(texture)) {
        const float seconds = static_cast<float>(frame) / 60.0f;
        const ANAnimation* clock = m_mDocObj ? m_mDocObj->mAnimationObj() : nullptr;
        if (!clock || !clock->mAnimationOn()) {
            if (m_mCastMediaIsAnimating) {
                texture->StopMedia();
                m_mCastMediaIsAnimating = false;
            }
            texture->SetMediaTime(seconds, vp.exportMode);
        } else if (!m_mCastMediaIsAnimating) {
            m_mCastMediaIsAnimating = true;
            texture->SetMediaTime(seconds, vp.exportMode);
            texture->StartMedia(vp.exportMode);
        }
        if (AnimateMediaOn()) {
            const float master = mServices.masterVolume ? mServices.masterVolume() : 255.0f;
            const float volume = r.movieVolume / 255.0f * master;
            texture->SetMediaVolume(std::isfinite(volume) ? static_cast<int>(std::clamp(volume, 0.0f, 255.0f)) : 0);
            if (stagePolygonMode == GL_FILL)
                texture->updateMovieTexture(vp.exportMode);
        }
        // A new frame may have replaced the GL texture.
        glBindTexture(GL_TEXTURE_2D, texture->mTexBind());
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (stagePolygonMode == GL_LINE) {
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        return;
    }
    const int mode = r.fillMode;
    if (mode == kFillTiles || mode == kFillMirroredTiles) {
        if (W != m_mOldViewPortWidth || H != m_mOldViewPortHeight || m_mBackgroundList == 0)
            CreateLists();
        if (m_mBackgroundList != 0)
            glCallList(m_mBackgroundList);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        glDisable(kRectangleTarget);
        return;
    }
    ComputeMapQuad(vp);
    float s = 1.0f, t = 1.0f;
    if (mode == kFillRepeat) {
        s = texture->texWidth() > 0 ? W / static_cast<float>(texture->texWidth()) : 1.0f;
        t = texture->texHeight() > 0 ? H / static_cast<float>(texture->texHeight()) : 1.0f;
    }
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScalef(r.scaleS, r.scaleT, 1.0f);
    glTranslatef(r.translationS, r.translationT, 0.0f);
    glMatrixMode(GL_MODELVIEW);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, t);
    glVertex2f(wStart, hEnd);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(wStart, hStart);
    glTexCoord2f(s, 0.0f);
    glVertex2f(wEnd, hStart);
    glTexCoord2f(s, t);
    glVertex2f(wEnd, hEnd);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void ANBackground::BuildTiles(GeometrySink& sink, float W, float H) const
{
    if (!m_mTexture)
        return;
    const MapRecord& r = *m_mTexture;
    const GVGLTexture* texture = r.texture;
    const float ratioW = texture ? texture->texRatioWidth() : 1.0f;
    const float ratioH = texture ? texture->texRatioHeight() : 1.0f;
    const bool transformed = r.angle != 0.0f || r.scale[0] != 1.0f || r.scale[1] != 1.0f;
    if (transformed) {
        sink.translate(W / 2.0f, H / 2.0f, 0.0f);
        sink.rotate(r.angle, 0.0f, 0.0f, 1.0f);
        sink.scale(r.scale[0], r.scale[1], 0.0f);
        sink.translate(-W / 2.0f, -H / 2.0f, 0.0f);
    }
    sink.translate(W * r.mapRect[0], H * r.mapRect[1], 0.0f);
    const float nx = r.tileRepeat[0], ny = r.tileRepeat[1];
    const float gapX = W * r.tileGap, gapY = H * r.tileGap;
    const float kx = r.tileGapExternal ? nx + 1.0f : nx - 1.0f;
    const float ky = r.tileGapExternal ? ny + 1.0f : ny - 1.0f;
    const float firstX = r.tileGapExternal ? gapX : 0.0f;
    const float firstY = r.tileGapExternal ? gapY : 0.0f;
    const float tileW = (W - kx * gapX) / nx;
    const float tileH = (H - ky * gapY) / ny;
    const int columns = tileCount(nx), rows = tileCount(ny);
    const bool mirrored = r.fillMode == kFillMirroredTiles;
    sink.begin(GL_QUADS);
    for (int i = 0; i < columns; ++i) {
        // Mode 6 mirrors every other column, and every other row when
        // there is more than one.
        const bool flipS = mirrored && (i % 2) == 1;
        const float sL = flipS ? ratioW : 0.0f, sR = flipS ? 0.0f : ratioW;
        const float left = static_cast<float>(i) * (tileW + gapX) + firstX;
        for (int j = 0; j < rows; ++j) {
            const bool flipT = mirrored && ny > 1.0f && (j % 2) == 0;
            const float tT = flipT ? ratioH : 0.0f, tB = flipT ? 0.0f : ratioH;
            const float bottom = static_cast<float>(j) * (tileH + gapY) + firstY;
            sink.texCoord(0, sL, tT);
            sink.vertex(left, bottom + tileH, 0.0f);
            sink.texCoord(0, sL, tB);
            sink.vertex(left, bottom, 0.0f);
            sink.texCoord(0, sR, tB);
            sink.vertex(left + tileW, bottom, 0.0f);
            sink.texCoord(0, sR, tT);
            sink.vertex(left + tileW, bottom + tileH, 0.0f);
        }
    }
    sink.end();
}

void ANBackground::CreateLists()
{
    if (!m_mTexture)
        return;
    const std::optional<Viewport> viewport = mHasLastViewport ? std::optional<Viewport>(mLastViewport)
                                                              : CurrentViewport();
    if (!viewport || viewport->width <= 0 || viewport->height <= 0) {
        // Built on the next draw, whatever size the stage has then.
        m_mOldViewPortWidth = m_mOldViewPortHeight = -1.0f;
        return;
    }
    const float W = static_cast<float>(viewport->width), H = static_cast<float>(viewport->height);
    GVGLTexture::SharedContextScope scope;
    if (!scope.isValid()) {
        m_mOldViewPortWidth = m_mOldViewPortHeight = -1.0f;
        return;
    }
    if (m_mBackgroundList == 0)
        m_mBackgroundList = glGenLists(1);
    if (m_mBackgroundList == 0)
        return;
    ++mTileListBuilds;
    CompileDisplayList(m_mBackgroundList, [this, W, H](GeometrySink& sink) {
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glDisable(GL_CULL_FACE);
        BuildTiles(sink, W, H);
        glBindTexture(GL_TEXTURE_2D, 0);
        glEnable(kRectangleTarget);
        glPopMatrix();
    });
    m_mOldViewPortWidth = W;
    m_mOldViewPortHeight = H;
}
