// A direct manipulation on the stage that lasts from a press (or the first
// drag after it) to the release of the button. The stage view hands the
// gesture its mouse, key and modifier events instead of running them
// through the stage shortcuts, and drops it at the release, wherever the
// release happens.
#pragma once

#include <QPointF>
#include <Qt>

class GVGLView;
class QKeyEvent;
class QMouseEvent;

class GVStageGesture {
public:
    // What the view does after a key reached the gesture.
    enum class After { Continue, HandToCameraDrag, HandToTimeScrub };

    explicit GVStageGesture(GVGLView* view)
        : mView(view)
    {
    }
    virtual ~GVStageGesture() = default;
    GVStageGesture(const GVStageGesture&) = delete;
    GVStageGesture& operator=(const GVStageGesture&) = delete;

    virtual void mouseDragged(const QPointF& location, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) = 0;
    // The end steps, once, after a button-up.
    virtual void finish() {}
    virtual After keyDown(QKeyEvent* event)
    {
        (void)event;
        return After::Continue;
    }
    // A modifier change reuses the last location: nothing moves.
    virtual void flagsChanged(Qt::KeyboardModifiers modifiers) { (void)modifiers; }
    // The last location the gesture processed (view widget coordinates).
    QPointF lastLocation() const { return mLast; }

protected:
    GVGLView* mView;
    QPointF mLast;
};
