// The stage view's side of path editing: it hands the current path sprite
// the presses, drags and releases it receives, and answers what the path
// asks of the view (picking draws, cameras, the shared 3D mouse point).
#include "Classes/Stage/GVGLView.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GeometryHelpers.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/UI/InputMapping.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>



// The lookup runs afresh on each call, and the cast gives null when the selected sprite holds
// something other than a path. Callers therefore test the result before using it, and should not
// keep it across events.
GVGLPath* GVGLView::CurrentPathObject() const
{
    if (platform::isPlayer() || !gSpritesSelectedSprite)
        return nullptr;
    return dynamic_cast<GVGLPath*>(gSpritesSelectedSprite->mCastOfSprite());
}

GVGLPath::PathMouseInput GVGLView::PathMouseInputFromEvent(const QMouseEvent* event) const
{
    GVGLPath::PathMouseInput in;
    if (!event)
        return in;
    // Qt's widget points have their origin at the top left; the path
    // works in the GL window's pixels, origin at the bottom left.
    const double ratio = devicePixelRatioF();
    const QPointF p = event->position();
    // Flips y and scales to device pixels: in a widget 400 high at ratio 2, the point (10, 30)
    // becomes (20, 740).
    in.point = QPointF(p.x() * ratio, (height() - p.y()) * ratio);
    // A move or a release counts as 1 too; only a double click event gives 2.
    in.clickCount = event->type() == QEvent::MouseButtonDblClick ? 2 : 1;
    in.modifierFlags = platform::input::modifierFlags(event->modifiers());
    in.tool = m_mMainObj ? m_mMainObj->mSelector() : 0;
    return in;
}

// The flag is on only while this draw runs, so ordinary frames drawn later do no picking for the
// object.
void GVGLView::DrawForPointPicking(GVGLObject* object)
{
    if (!object)
        return;
    object->SetDetectClickOnPoint(true);
    drawRect(QRect());
    object->SetDetectClickOnPoint(false);
}

// Asks the view the document is drawing, which may not be this one, and falls back to this view
// when there is none. An index outside 0 to 5 gives -1.
int GVGLView::DrawingViewPresetCamera() const
{
    const GVGLView* drawing = m_mDocObj ? from(m_mDocObj->mDrawingGLView()) : nullptr;
    const int index = (drawing ? drawing : this)->mCurrCamIdx();
    return index >= 0 && index <= 5 ? index : -1;
}

QRect GVGLView::PathEditViewport() const
{
    return QRect(m_mViewportOriginX, m_mViewportOriginY, m_mViewportWidth, m_mViewportHeight);
}

// The whole widget in device pixels, whatever part the viewport covers. Fractions are dropped: 333
// wide at ratio 1.5 gives 499.
QRect GVGLView::PathEditBounds() const
{
    const double ratio = devicePixelRatioF();
    return QRect(0, 0, static_cast<int>(width() * ratio), static_cast<int>(height() * ratio));
}

void GVGLView::AddToMouseDepth(float dz)
{
    gStageCursorDepth += dz;
}

// Starts from the last point and replaces only the coordinates it can work out. With the mouse
// outside the viewport, or when unprojecting fails, the caller gets the previous point back.
void GVGLView::CalculateMouseCoordinatesOnPerspectiveProjection(float out[3])
{
    // The pen's point is shared by the document's views; a view without a
    // document keeps its own.
    float* xy = m_mDocObj ? m_mDocObj->mStageMouseXY() : mStageMouseXY;
    float point[3] = {xy[0], xy[1], gStageCursorDepth};
    const double mx = gStageCursorPoint.x();
    const double my = gStageCursorPoint.y();
    const bool inside = mx >= 0 && my >= 0 && mx <= m_mViewportWidth && my <= m_mViewportHeight;
    // Inside a frame the context is current and draws into the view's own
    // framebuffer: making it current again would bind the widget's.
    const bool current = m_mContext && QOpenGLContext::currentContext() == m_mContext;
    const platform::gl::ScopedContext self =
        inside && !current ? SetSelfContext() : platform::gl::ScopedContext(nullptr, nullptr);
    if (inside && (current || self.isValid())) {
        const int index = m_mCurrCamIdx == kViewSprites ? kViewDefault : m_mCurrCamIdx;
        const GVCamera& r = camera(index);
        const bool ortho = r.ho != 0;
        glEnable(GL_DEPTH_TEST);
        glViewport(m_mViewportOriginX, m_mViewportOriginY, m_mViewportWidth, m_mViewportHeight);
        // The matrices are built on GL's own stacks, read back and popped, so a frame being drawn
        // keeps its own. Each pop must happen in the mode of its push.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        applyProjection(r, m_mViewportWidth, m_mViewportHeight);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        gluLookAt(r.ex, r.ey, r.ez, r.tx, r.ty, r.tz, r.ux, r.uy, r.uz);
        // Moves the plane at the point's depth to local z = 0, which is why the intersection below
        // solves for zero and leaves point[2] alone.
        if (!ortho)
            glTranslatef(0.0f, 0.0f, point[2]);
        GLint viewport[4];
        GLdouble modelview[16], projection[16];
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        GLdouble nearP[3], farP[3];
        const bool ok = gluUnProject(mx, my, 0.0, modelview, projection, viewport, &nearP[0], &nearP[1], &nearP[2])
                     && gluUnProject(mx, my, 1.0, modelview, projection, viewport, &farP[0], &farP[1], &farP[2]);
        // Runs from the far point to the near one. A zero z means the ray is parallel to the plane
        // and never meets it, so the old point stays.
        const double d[3] = {nearP[0] - farP[0], nearP[1] - farP[1], nearP[2] - farP[2]};
        if (ok && !ortho && d[2] != 0.0) {
            // Where the ray under the mouse meets the plane of the point's z.
            const double x = std::trunc(nearP[0] - d[0] / d[2] * nearP[2]);
            // With near y 10, far y 20, near z 90 and far z -10, d is -10 in y and 100 in z, so y
            // is 10 + 0.1 * 90 = 19.
            const double y = std::trunc(nearP[1] - d[1] / d[2] * nearP[2]);
            if (std::isfinite(x) && std::isfinite(y)) {
                point[0] = static_cast<float>(x);
                point[1] = static_cast<float>(y);
            }
        } else if (ok && ortho) {
            // Looking straight along z, d = (0, 0, 200) gives the weights (1, 1, 0), so x and y
            // are the far point's own coordinates.
            const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (len > 0.0) {
                double w[3];
                for (int i = 0; i < 3; ++i)
                    w[i] = std::trunc(1.0 - d[i] / len);
                const auto set = [&](int axis) { point[axis] = static_cast<float>(w[axis] * farP[axis]); };
                // Each pair of opposite views sets the two axes it shows and keeps the third.
                // Views 2 to 5 set z as well, which changes the shared depth below.
                switch (m_mCurrCamIdx) {
                case 2: case 3: set(1); set(2); break;
                case 4: case 5: set(0); set(2); break;
                case 0: case 1: set(0); set(1); break;
                default: break;
                }
            }
        }
    }
    xy[0] = point[0];
    xy[1] = point[1];
    gStageCursorDepth = point[2];
    out[0] = point[0];
    out[1] = point[1];
    out[2] = point[2];
}

// ---- event routing

bool GVGLView::pathMouseDown(QMouseEvent* event)
{
    GVGLPath* path = CurrentPathObject();
    if (!path || !event)
        return false;
    const GVGLPath::PathMouseInput in = PathMouseInputFromEvent(event);
    // Stored before the path gets the press, because
    // CalculateMouseCoordinatesOnPerspectiveProjection reads the mouse from here.
    gStageCursorPoint = in.point;
    path->mouseDown(in, this);
    drawRect(QRect());
    // The press stays with the path while its sprite is still current.
    return gSpritesSelectedSprite != nullptr;
}

// Moves are offered to the path until it accepts one; from then on they go to DragMoved. The
// remembered pointer is only compared, and calls go through the path just looked up.
bool GVGLView::pathMouseDragged(QMouseEvent* event)
{
    GVGLPath* path = CurrentPathObject();
    if (mPathDragObject && mPathDragObject != path) {
        mPathDragObject = nullptr; // the sprite went away during the drag
        followDrag();
    }
    if (!path || !event)
        return false;
    const GVGLPath::PathMouseInput in = PathMouseInputFromEvent(event);
    if (mPathDragObject) {
        path->DragMoved(in);
        drawRect(QRect());
        return true;
    }
    // The move is consumed without starting a drag.
    if (mWorkingViewChanged && in.tool == 3)
        return true;
    // The path is asked only when both a node and a path are selected; -1 stands for no selection.
    if (path->mSelectedNodeIndex() != -1 && path->mSelectedPathIndex() != -1 && path->mouseDragged(in, this)) {
        mPathDragObject = path;
        followDrag();
        return true;
    }
    return false;
}

void GVGLView::pathMouseUp(QMouseEvent* event)
{
    GVGLPath* path = CurrentPathObject();
    // Must be read before the pointer is cleared, as it decides on the final redraw. The drag ends
    // even if the path is gone.
    const bool dragging = mPathDragObject && mPathDragObject == path;
    mPathDragObject = nullptr;
    followDrag();
    if (!path)
        return;
    path->mouseUp(event);
    if (dragging)
        drawRect(QRect());
}

// Keys are taken only while the current path is being dragged; otherwise false leaves them to the
// caller.
bool GVGLView::pathKey(QKeyEvent* event, bool down)
{
    GVGLPath* path = CurrentPathObject();
    if (!mPathDragObject || mPathDragObject != path || !event)
        return false;
    path->DragModifiersChanged(platform::input::modifierFlags(event->modifiers()));
    // Auto-repeat would otherwise send false releases while a key is held. A key without text,
    // such as Shift, leaves the stored character alone when pressed, but its release still sets
    // -1.
    if (m_mDocObj && !event->isAutoRepeat()) {
        if (down && !event->text().isEmpty())
            m_mDocObj->setMCharCurrentlyPressed(static_cast<signed char>(event->text().at(0).toLatin1()));
        else if (!down)
            m_mDocObj->setMCharCurrentlyPressed(-1);
    }
    return true;
}
