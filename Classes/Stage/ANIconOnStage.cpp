#include "Classes/Stage/ANIconOnStage.h"

#include "Classes/Document/GVGLManager.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "Classes/Stage/GVGLView.h"

#include <GL/gl.h>

namespace {
}

ANIconOnStage::ANIconOnStage(GVGLView* view) : mGLView(view) {}

void ANIconOnStage::DrawSelectorIcon(int index)
{
    GVGLManager* doc = mGLView ? mGLView->mDocObj() : nullptr;
    const GVGLTexImage* icon = doc ? doc->mStageViewIcon(index) : nullptr;
    if (!icon || !icon->mTexBind())
        return;
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    // The sprites view of a selected camera shows the icon in the camera's
    // viewport; camera objects bring their viewport with them.
    const int x = mGLView->mViewportOriginX(), y = mGLView->mViewportOriginY();
    const int w = mGLView->mViewportWidth(), h = mGLView->mViewportHeight();
    glViewport(x, y, w, h);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(x, x + w, y, y + h, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glPushMatrix();
    glLoadIdentity();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    const GLenum target = icon->mTexTarget();
    glEnable(target);
    const float iw = static_cast<float>(icon->texWidth()), ih = static_cast<float>(icon->texHeight());
    const float s = target == GL_TEXTURE_RECTANGLE ? iw : 1.0f, t = target == GL_TEXTURE_RECTANGLE ? ih : 1.0f;
    m_mIconFrame = QRectF(x + 5, y + 4, iw, ih);
    glTranslatef(static_cast<float>(x + 5), static_cast<float>(y + 4), 0);
    glColor4f(1, 1, 1, 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(target, icon->mTexBind());
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    glTexCoord2f(0, 0);
    glVertex2f(0, ih);
    glTexCoord2f(0, t);
    glVertex2f(0, 0);
    glTexCoord2f(s, t);
    glVertex2f(iw, 0);
    glTexCoord2f(s, 0);
    glVertex2f(iw, ih);
    glEnd();
    const unsigned mode = mGLView ? mGLView->stagePolygonMode() : GVGLView::kFill;
    glPolygonMode(GL_FRONT_AND_BACK, mode == GVGLView::kLine ? GL_LINE : GL_FILL);
    glBindTexture(target, 0);
    glDisable(target);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
}

bool ANIconOnStage::IsClickOnIcon(const QPointF& pointInView, const GVGLView* inView) const
{
    const GVGLView* view = inView ? inView : mGLView;
    if (!view || !view->mDocObj() || !view->mDocObj()->mShowCameraIcon() || m_mIconFrame.isEmpty())
        return false;
    const qreal ratio = view->devicePixelRatioF();
    const QPointF p(pointInView.x() * ratio, view->height() * ratio - pointInView.y() * ratio);
    return m_mIconFrame.contains(p);
}
