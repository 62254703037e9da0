// The area zoom: a rubber band from the press to the release makes the
// view camera show that rectangle; a click zooms by two around the point
// (Option at the release: out). One "Zoom View" undo step.
#pragma once

#include "Classes/Stage/GVStageGesture.h"

#include <memory>

class GVDragRect;
struct GVCamera;

class GVAreaZoomGesture : public GVStageGesture {
public:
    GVAreaZoomGesture(GVGLView* view, const QPointF& press);
    ~GVAreaZoomGesture() override;
    void mouseDragged(const QPointF& location, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void flagsChanged(Qt::KeyboardModifiers modifiers) override;
    void finish() override;
    GVDragRect* zoomMarker() const { return mBand.get(); }

    // The camera change of a zoom rectangle r (viewport pixels, y up) in a
    // viewport of w x h; factor is w / h.
    static void ZoomPerspective(GVCamera& camera, const QRectF& r, double w, double h, double factor);

private:
    std::unique_ptr<GVDragRect> mBand;
    QPointF mPressInView;
    bool mOption = false;
};
