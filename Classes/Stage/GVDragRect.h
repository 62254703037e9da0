// The rubber band of the area operations: follows the mouse from a press
// point, stays inside its target's bounds and draws itself over the stage
// with OpenGL, or over a 2D canvas with a painter. Its owner feeds it the
// locations and asks it to draw. Coordinates are the target's own with the
// origin at the lower left (viewport pixels for a stage view).
#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <memory>

class GVGLView;
class QPainter;

class GVDragRect {
public:
    // Selection rectangle (1) and zoom rectangle (2); 0 when idle.
    enum { kIdle = 0, kSelection = 1, kZoom = 2 };

    // A rubber band inside bounds of the given size.
    explicit GVDragRect(const QSizeF& bounds);
    ~GVDragRect();
    static std::unique_ptr<GVDragRect> cropMarkerForView(const GVGLView* view);
    // Red stroke, white fill: the stage's area zoom.
    static std::unique_ptr<GVDragRect> CropZoomMarkerForView(const GVGLView* view);

    void mouseDown(const QPointF& location);
    void mouseDragged(const QPointF& location);
    void mouseUp();

    QRectF selectedRect() const { return mSelectedRect; }
    void setSelectedRect(const QRectF& rect) { mSelectedRect = rect; }
    int trackingMode() const { return mTrackingMode; }
    QPointF lastLocation() const { return mLastLocation; }

    void setFillColor(const QColor& color);
    void setStrokeColor(const QColor& color);
    QColor fillColor() const { return mFillColor; }
    QColor strokeColor() const { return mStrokeColor; }
    void SetZoomColors();
    void SetSelectionColors();

    // Over the stage view's frame (the view's context is current).
    void drawCropMarkerInGLView(const GVGLView* view) const;
    // Over a 2D canvas: the owner maps the rectangle to the painter's
    // coordinates. A one-point stroke inside the rectangle, the fill within.
    void drawCropMarker(QPainter& painter, const QRectF& onPainter) const;
    // The target was resized.
    void setBounds(const QSizeF& bounds) { mBounds = bounds; }

private:
    QSizeF mBounds;
    QColor mFillColor, mStrokeColor;
    std::array<float, 4> mGLFillColor{}, mGLStrokeColor{};
    QRectF mSelectedRect;
    QPointF mLastLocation;
    int mTrackingMode = kIdle;
};

// The rubber band of a running area selection (objects or points), null
// otherwise.
extern GVDragRect* gAreaRubberBand;
