// The play-back time scrub ("e" held): one frame per pixel of horizontal
// motion, kept within 0 and the document's end time.
#pragma once

#include "Classes/Stage/GVStageGesture.h"

class GVTimeScrubGesture : public GVStageGesture {
public:
    GVTimeScrubGesture(GVGLView* view, const QPointF& start);
    void mouseDragged(const QPointF& location, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void finish() override;

private:
    bool mWasPlaying = false;
};
