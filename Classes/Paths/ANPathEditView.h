// What the path object's mouse editing needs of the stage view it is edited
// in. The stage view implements it; tests can hand in their own.
//
// Points are in the view's GL window coordinates: pixels with the origin
// at the bottom left (gStageCursorPoint's coordinates).
#pragma once

#include <QPointF>
#include <QRect>

class GVGLObject;

class ANPathEditView {
public:
    virtual ~ANPathEditView() = default;

    // Draws the view once with the object's point-picking flag set, so that
    // the object holds this view's matrices (Point3D projects with them).
    virtual void DrawForPointPicking(GVGLObject* object) = 0;
    // The view's current view camera: 0 front, 1 back, 2 left, 3 right,
    // 4 top, 5 bottom, 6 and above the others; its zoom and projection.
    virtual int PathEditCameraIndex() const = 0;
    virtual float PathEditCameraZoom() const = 0;
    virtual bool PathEditCameraOrthographic() const = 0;
    // The preset camera (0-5) of the document's drawing view, -1 for any
    // other camera.
    virtual int DrawingViewPresetCamera() const = 0;
    // The viewport (origin and size) and the bounds, in window pixels.
    virtual QRect PathEditViewport() const = 0;
    virtual QRect PathEditBounds() const = 0;
    // The press made this view the working view (it was another before).
    virtual bool WorkingViewChanged() const = 0;
    virtual bool IsWorkingView() const = 0;
    // The shared 3D mouse point: the point under the shared 2D mouse point
    // (gStageCursorPoint) recomputed, and its depth moved by the Option
    // drag.
    virtual void CalculateMouseCoordinatesOnPerspectiveProjection(float out[3]) = 0;
    virtual void AddToMouseDepth(float dz) = 0;
    // The pen's cross cursor at the shared 3D mouse point.
    virtual void DrawCrossCursor() = 0;
};
