/*
 * Turns horizontal drag distance into frames of the document's clock. Construction stops a running
 * clock, each drag event moves the time and updates timeline, inspector and view, and finish()
 * starts the clock again if it was running. The clock is looked up anew each time and may be null.
 */
#include "Classes/Stage/GVTimeScrubGesture.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Stage/GVGLView.h"

#include <algorithm>
#include <cmath>

GVTimeScrubGesture::GVTimeScrubGesture(GVGLView* view, const QPointF& start)
    : GVStageGesture(view)
{
    mLast = start;
    ANAnimation* clock = view->mDocObj() ? view->mDocObj()->mAnimationObj() : nullptr;
    if (clock && clock->mAnimationOn()) {
        mWasPlaying = true;
        clock->setMAnimationOn(false);
    }
}

void GVTimeScrubGesture::mouseDragged(const QPointF& location, Qt::MouseButtons, Qt::KeyboardModifiers)
{
    ANAnimation* clock = mView->mDocObj() ? mView->mDocObj()->mAnimationObj() : nullptr;
    if (!clock)
        return;
    // One frame per pixel; a part of a pixel waits for the next event.
    const double step = std::trunc(location.x() - mLast.x());
    if (step == 0.0)
        return;
    // Advances by the whole step only, which keeps the remainder: from 10.0, an event at 12.7
    // gives step 2 and leaves 12.0, so 13.1 then gives 1.
    mLast.setX(mLast.x() + step);
    // std::clamp needs a lower bound no greater than the upper, so a negative end time becomes 0.
    const int end = std::max(0, mView->mDocObj()->mEndTime());
    const int frame = static_cast<int>(std::clamp(clock->mPlayBackTime() + step, 0.0, double(end)));
    clock->setMPlayBackTime(frame);
    ANDocumentHost* host = mView->mMainObj();
    if (ANTimelineSink* timeline = host ? host->oSpritesObj() : nullptr)
        timeline->UpdateWhenPlayingAnimation(frame, true);
    if (ANInspectorSink* inspector = host ? host->mInspectorObj() : nullptr)
        inspector->ActiveParameterOutlets_UpdateToCurrentTime();
    mView->drawRect();
}

void GVTimeScrubGesture::finish()
{
    mView->drawRect();
    if (mWasPlaying)
        if (ANAnimation* clock = mView->mDocObj() ? mView->mDocObj()->mAnimationObj() : nullptr)
            clock->setMAnimationOn(true);
}
