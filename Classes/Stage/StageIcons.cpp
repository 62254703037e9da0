/*
 * Draws handle icons and their keyframe markers over the scene with fixed-function OpenGL, and
 * answers where an icon can be hit. DrawHandleIcons sets up a pixel projection and blending, then
 * draws each entry through DrawIconAt and DrawIconFromCorner. Drawing and hit rectangles both take
 * their size from IconSize, so they change together.
 */
#include "Classes/Stage/StageIcons.h"

#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "Classes/Stage/GVGLView.h"

#include <GL/gl.h>

#include <cmath>

namespace stageicons {

QSizeF IconSize(const GVGLTexImage* icon)
{
    if (icon && icon->texOriginalWidth() > 0 && icon->texOriginalHeight() > 0)
        return QSizeF(icon->texOriginalWidth(), icon->texOriginalHeight());
    return QSizeF(24, 24);
}

void DrawIconAt(const GVGLTexImage* icon, double sx, double sy, double sz, bool wholePixels)
{
    if (!icon || !icon->mTexBind())
        return;
    const QSizeF size = IconSize(icon);
    // Centre to lower left corner: a 24 by 24 icon at (100, 50) starts at (88, 38).
    DrawIconFromCorner(icon, sx - size.width() / 2, sy - size.height() / 2, sz, wholePixels);
}

void DrawIconFromCorner(const GVGLTexImage* icon, double x, double y, double sz, bool wholePixels)
{
    if (!icon || !icon->mTexBind())
        return;
    const QSizeF size = IconSize(icon);
    const GLenum target = icon->mTexTarget();
    // Rectangle textures are addressed in texels, other targets from 0 to 1, so the far texture
    // corner depends on the target.
    const bool rectangle = target == 0x84F5; // GL_TEXTURE_RECTANGLE
    const float s = rectangle ? static_cast<float>(icon->texWidth()) : 1.0f;
    const float t = rectangle ? static_cast<float>(icon->texHeight()) : 1.0f;
    // The corner is cut to whole pixels, not the centre: an icon 25 wide centred on 100 starts at
    // 87.5 and is drawn from 87.
    if (wholePixels) {
        x = std::trunc(x);
        y = std::trunc(y);
    }
    glEnable(target);
    glBindTexture(target, icon->mTexBind());
    // Modulate multiplies the picture by the current colour; DrawHandleIcons sets white so that it
    // shows unchanged.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glPushMatrix();
    glTranslated(x, y, sz);
    const float w = static_cast<float>(size.width()), h = static_cast<float>(size.height());
    glBegin(GL_QUADS);
    // t runs against y: the lower corners take t and the upper ones 0, which puts the picture's
    // first row at the top.
    glTexCoord2f(0, t);
    glVertex3f(0, 0, 10000);
    glTexCoord2f(s, t);
    glVertex3f(w, 0, 10000);
    glTexCoord2f(s, 0);
    glVertex3f(w, h, 10000);
    glTexCoord2f(0, 0);
    glVertex3f(0, h, 10000);
    glEnd();
    glPopMatrix();
    glBindTexture(target, 0);
    glDisable(target);
}

QPointF MarkerOffset(const GVGLTexImage* icon)
{
    return QPointF(IconSize(icon).width() - 3, 2);
}

void DrawHandleIcons(const GVGLView& drawing, std::initializer_list<HandleIcon> icons, bool wholePixels)
{
    glActiveTexture(GL_TEXTURE0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    const int vx = drawing.mViewportOriginX(), vy = drawing.mViewportOriginY();
    // One unit is one pixel and the viewport's origin is included, so window points are used
    // without subtracting it. The wide depth range leaves room for the 10000 added to each icon's
    // z.
    glOrtho(vx, vx + drawing.mViewportWidth(), vy, vy + drawing.mViewportHeight(), -100000, 100000);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (const HandleIcon& h : icons) {
        if (!h.icon || !h.at)
            continue;
        DrawIconAt(h.icon, h.at[0], h.at[1], h.at[2], wholePixels);
        if (h.marker) {
            const QSizeF size = IconSize(h.icon);
            // With a 24 by 24 icon at (100, 50) and an offset of (21, 2), the marker's corner is
            // (109, 40).
            DrawIconFromCorner(h.marker, h.at[0] - size.width() / 2 + h.markerOffset.x(),
                               h.at[1] - size.height() / 2 + h.markerOffset.y(), h.at[2], wholePixels);
        }
    }
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

QRectF IconRectAt(const GVGLTexImage* icon, const double* at)
{
    const QSizeF size = IconSize(icon);
    // Window y grows upwards here, so the rectangle's top() is the icon's lower edge.
    return QRectF(at[0] - size.width() / 2, at[1] - size.height() / 2, size.width(), size.height());
}

bool KeyedNow(const ANInspectorSink* inspector, int firstParameter)
{
    return inspector && inspector->IsKeyFrameOnNow(firstParameter) && inspector->IsKeyFrameOnNow(firstParameter + 1)
        && inspector->IsKeyFrameOnNow(firstParameter + 2);
}

} // namespace stageicons
