/*
 * Keeps the state of a rubber band and draws it through GL or a QPainter. mouseDown fixes one
 * corner, mouseDragged spans the rectangle to the pointer, and mouseUp empties it and makes the
 * band idle, in which state neither drawing method paints. Colours are held twice, as QColor for
 * the painter and as floats for GL, so they must be changed through the setters.
 */
#include "Classes/Stage/GVDragRect.h"

#include "Classes/Stage/GVGLView.h"

#include <QOpenGLContext>
#include <QPainter>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

GVDragRect* gAreaRubberBand = nullptr;

GVDragRect::GVDragRect(const QSizeF& bounds)
    : mBounds(bounds)
{
    SetZoomColors();
    // SetZoomColors leaves the mode at kZoom, so this has to follow it, or an unused band would
    // count as active.
    mTrackingMode = kIdle;
}

GVDragRect::~GVDragRect()
{
    mouseUp();
    // The global does not own the band and would dangle once it is destroyed.
    if (gAreaRubberBand == this)
        gAreaRubberBand = nullptr;
}

namespace {
QSizeF viewportSize(const GVGLView* view)
{
    if (!view)
        return QSizeF();
    // Bounds are in device pixels: a view of 800 x 600 at ratio 2 gives 1600 x 1200.
    const qreal ratio = view->devicePixelRatioF();
    return QSizeF(view->width() * ratio, view->height() * ratio);
}
} // namespace

std::unique_ptr<GVDragRect> GVDragRect::cropMarkerForView(const GVGLView* view)
{
    return std::make_unique<GVDragRect>(viewportSize(view));
}

std::unique_ptr<GVDragRect> GVDragRect::CropZoomMarkerForView(const GVGLView* view)
{
    auto rect = std::make_unique<GVDragRect>(viewportSize(view));
    rect->setStrokeColor(QColor::fromRgbF(1, 0, 0, 0.8f));
    rect->setFillColor(QColor::fromRgbF(1, 1, 1, 0.2f));
    return rect;
}

void GVDragRect::mouseDown(const QPointF& location)
{
    mTrackingMode = kSelection;
    mLastLocation = location;
    mSelectedRect = QRectF(location, QSizeF(0, 0));
}

// mLastLocation stays at the press throughout the drag, so any direction works: a press at x 100
// dragged to 40 gives left 40, width 60. Bounds made without a view are negative, and the max with
// 0 keeps the clamp's range valid.
void GVDragRect::mouseDragged(const QPointF& location)
{
    // Kept inside the target's bounds.
    const double x = std::clamp(location.x(), 0.0, std::max(0.0, mBounds.width()));
    const double y = std::clamp(location.y(), 0.0, std::max(0.0, mBounds.height()));
    mSelectedRect = QRectF(std::min(mLastLocation.x(), x), std::min(mLastLocation.y(), y),
                           std::abs(x - mLastLocation.x()), std::abs(y - mLastLocation.y()));
}

void GVDragRect::mouseUp()
{
    mTrackingMode = kIdle;
    mSelectedRect = QRectF();
}

void GVDragRect::setFillColor(const QColor& color)
{
    mFillColor = color;
    mGLFillColor = {float(color.redF()), float(color.greenF()), float(color.blueF()), float(color.alphaF())};
}

void GVDragRect::setStrokeColor(const QColor& color)
{
    mStrokeColor = color;
    mGLStrokeColor = {float(color.redF()), float(color.greenF()), float(color.blueF()), float(color.alphaF())};
}

void GVDragRect::SetZoomColors()
{
    setStrokeColor(QColor::fromRgbF(1, 0.5f, 0, 1));
    setFillColor(QColor::fromRgbF(1, 0.5f, 0, 0.2f));
    // Choosing colours also sets the mode, so a call on an idle band makes it active.
    mTrackingMode = kZoom;
}

void GVDragRect::SetSelectionColors()
{
    setStrokeColor(QColor::fromRgbF(1, 1, 1, 0.5f));
    setFillColor(QColor::fromRgbF(1, 1, 1, 0.2f));
    mTrackingMode = kSelection;
}

void GVDragRect::drawCropMarkerInGLView(const GVGLView* view) const
{
    if (mTrackingMode == kIdle || !view || !QOpenGLContext::currentContext())
        return;
    const float x0 = float(mSelectedRect.left()), y0 = float(mSelectedRect.top());
    const float x1 = float(mSelectedRect.left() + mSelectedRect.width());
    const float y1 = float(mSelectedRect.top() + mSelectedRect.height());
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glShadeModel(GL_FLAT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glViewport(view->mViewportOriginX(), view->mViewportOriginY(), view->mViewportWidth(), view->mViewportHeight());
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // With a viewport origin of 0, one unit is one pixel and y points up, so the band's
    // coordinates go in unconverted.
    glOrtho(view->mViewportOriginX(), view->mViewportWidth(), view->mViewportOriginY(), view->mViewportHeight(), -10,
            10);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    auto quad = [](float a, float b, float c, float d) {
        glVertex2f(a, b);
        glVertex2f(c, b);
        glVertex2f(c, d);
        glVertex2f(a, d);
    };
    glColor4fv(mGLStrokeColor.data());
    glBegin(GL_QUADS);
    // The border is four strips one pixel wide. Top and bottom stop a pixel short at each end, and
    // the fill is inset by one, so translucent colours do not overlap at corners or edges.
    quad(x0 + 1, y1 - 1, x1 - 1, y1);
    quad(x0 + 1, y0, x1 - 1, y0 + 1);
    quad(x0, y0, x0 + 1, y1);
    quad(x1 - 1, y0, x1, y1);
    glColor4fv(mGLFillColor.data());
    quad(x0 + 1, y0 + 1, x1 - 1, y1 - 1);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // Sets fixed states instead of those found on entry: smooth shading, depth test and lighting
    // are on afterwards, whatever they were before.
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, view->mPolygonMode());
}

void GVDragRect::drawCropMarker(QPainter& painter, const QRectF& onPainter) const
{
    if (mTrackingMode == kIdle || onPainter.isNull())
        return;
    // Uses the caller's rectangle in painter coordinates, not mSelectedRect; the band supplies
    // only its mode and colours.
    const QRectF r = onPainter.normalized();
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(mFillColor);
    painter.drawRect(r);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(mStrokeColor, 1.0));
    // Half a pixel inward, a pen one unit wide lies wholly inside the filled rectangle.
    painter.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}
