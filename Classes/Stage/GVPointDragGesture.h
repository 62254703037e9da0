// The drag of the current object's selected points; a press without
// motion clears the point selection.
#pragma once

#include "Classes/Stage/GVStageGesture.h"

class GVPointDragGesture : public GVStageGesture {
public:
    GVPointDragGesture(GVGLView* view, const QPointF& press);
    void mouseDragged(const QPointF& location, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void finish() override;

private:
    bool mDragged = false;
};
