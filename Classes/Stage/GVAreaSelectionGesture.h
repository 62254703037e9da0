// Area selection on the stage: a rubber band from the press to the
// release; the objects drawn inside it are selected (Command press), or the
// current object's points inside it (the point tool).
#pragma once

#include "Classes/Stage/GVStageGesture.h"

#include <memory>

class GVDragRect;

class GVAreaSelectionGesture : public GVStageGesture {
public:
    enum class Target { Sprites, Points };
    // `press` in widget coordinates.
    GVAreaSelectionGesture(GVGLView* view, const QPointF& press, Qt::KeyboardModifiers modifiers, Target target);
    ~GVAreaSelectionGesture() override;

    void mouseDragged(const QPointF& location, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void flagsChanged(Qt::KeyboardModifiers modifiers) override;
    void finish() override;
    GVDragRect* rubberBand() const { return mBand.get(); }

private:
    std::unique_ptr<GVDragRect> mBand;
    Target mTarget;
    bool mShift = false;
};
