// The play-back clock of the open document. It owns the current play-back
// frame, the running flag and a pending jump, and it drives the stage: on
// every tick of a repeating timer it advances the frame while play-back
// runs and then redraws every stage view, whether play-back runs or not.
// Time is counted in whole frames of 1/60 s.
//
// The clock reaches its neighbours (the document controller's fields, the
// stage views, the timeline window, the preferences and the keyboard) only
// through the hooks of Links, which the document controller fills when it
// makes the clock. A hook left empty does nothing (or answers false / 0), so
// the clock runs before the stage views and the timeline window exist.
//
// Pacing: the views' buffer swaps are not allowed to block on the display
// refresh here, so the timer path (TimerTick) lets at most one tick run per
// 1/60 s display refresh and drops the others. UpdateScreen is the direct
// entry for export, tests and the callers that redraw once after moving the
// play head; it is never paced.
//
// Idle: while play-back is stopped, a paced tick redraws only when
// something may have changed since the last drawing (an input or window
// event anywhere in the program, a posted notification, an undo step, a
// clock jump, or setNeedsRedraw). A tick that finds nothing playing and
// nothing to redraw stops the timer, so an idle program sleeps; every
// request for a redraw (setNeedsRedraw, which all of those go through)
// and the start of play-back start it again. The timer object stays while
// the clock renders (between InitRender and ReleaseRender), running or
// not.
#pragma once

#include <QEvent>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class GVGLManager;
class ANStageView;
class ANTimelineSink;
class QObject;
class QTimer;

class ANAnimation {
public:
    // Interval of the tick timer; shorter than one frame on purpose: the
    // pacer, not the timer, sets the frame rate.
    static constexpr int kRenderTimerIntervalMs = 5;
    // Display refreshes (and frames) per second.
    static constexpr int kRefreshRate = 60;

    // What the clock calls of its neighbours.
    struct Links {
        // ---- the document controller's own fields, read on every tick and
        // never copied, so a change takes effect on the next tick. A null
        // pointer reads as 0 / false.
        const int* mEndTimePtr = nullptr;
        const bool* mFullScreenPtr = nullptr;
        const bool* mPlayInLoopPtr = nullptr;

        // ---- document controller
        // The document controller's mAllowInteractivity.
        std::function<bool()> allowInteractivity;
        // mCharForScript to 0, mUserPressedMouse to false and
        // mInteractivitySpriteClicked to null (not owned, not deleted).
        std::function<void()> clearInteractionState;
        // Whether there is a document to play (its sprite tree): without
        // one, play-back does not start. Empty: always.
        std::function<bool()> hasDocument;

        // ---- stage views
        // The document's main stage view, taken when the clock is made; the
        // clock only tests it for null: without it a tick does nothing.
        ANStageView* mView = nullptr;
        // Redraws every view of the document's view list (the whole
        // view), in list order. The list must not change meanwhile.
        std::function<void()> drawViews;
        // GoFullScreen of the document's working view.
        std::function<void()> goFullScreen;
        // glFinish in the stage's shared context, so that a context switch or
        // an export that follows starts with an idle GPU.
        std::function<void()> finishDrawing;

        // ---- the host (both flavours)
        // Play-back stopped by itself at the end time: a show that does
        // not loop is over.
        std::function<void()> playedToTheEnd;

        // ---- timeline window (editor only; the player never calls these)
        // The timeline's UpdateWithPlayAnimation / UpdateWithStopAnimation.
        std::function<void()> updateWithPlayAnimation;
        std::function<void()> updateWithStopAnimation;
        // The timeline's UpdateWhenPlayingAnimation(frame, updateScroll).
        std::function<void(int frame, bool updateScroll)> updateWhenPlayingAnimation;
        // The score view's ScrollSpriteViewDuringAnimation: the score scrolls
        // so that the play head is at its left edge.
        std::function<void()> scrollSpriteViewDuringAnimation;
        // The score scroll view's mLeftMarginSpriteView / mRightMarginSpriteView:
        // first and last frame visible in the score now.
        std::function<int()> leftMarginSpriteView;
        std::function<int()> rightMarginSpriteView;
        // The timeline's SelectSprite(nullptr, false) (both flavours).
        std::function<void()> deselectAllSprites;

        // ---- environment
        // The preference "genScrollSpriteDuringPlayback". Empty: read from
        // the preferences of the host, false when there are none.
        std::function<bool()> scrollSpriteDuringPlaybackPreference;
        // Whether Option is held in the current event. Empty: the host's
        // modifier flags of the event being handled.
        std::function<bool()> optionKeyDown;
    };

    // Monotonic time for the pacer; injectable so that tests are exact.
    using MonotonicClock = std::function<std::chrono::nanoseconds()>;

    // Stopped, at frame 0, not ticking. Made by the document controller after
    // its main view (Links::mView).
    ANAnimation(GVGLManager* docObj, Links links);
    // The same with no neighbours yet (setLinks fills them later).
    explicit ANAnimation(GVGLManager* docObj) : ANAnimation(docObj, Links{}) {}
    // Deletes the timer if the owner left it running, so no tick can reach a
    // deleted clock.
    ~ANAnimation();
    ANAnimation(const ANAnimation&) = delete;
    ANAnimation& operator=(const ANAnimation&) = delete;

    GVGLManager* mDocObj() const { return m_mDocObj; }
    ANStageView* mView() const { return mLinks.mView; }
    const Links& links() const { return mLinks; }
    // Replaces the hooks (and the main view) as the neighbours come to exist.
    void setLinks(Links links);
    // Points the timeline hooks that the timeline controller serves itself
    // (play, stop, per-frame update, deselect) at it; the score view and its
    // scroll view hooks stay as they are.
    void ConnectTimeline(ANTimelineSink* spritesObj);
    ANTimelineSink* mSpritesObj() const { return m_mSpritesObj; }

    // ---- ticking
    // Starts the repeating tick timer; nothing when it runs already. Touches
    // neither the running flag nor the frame.
    void InitRender();
    // Stops ticking and waits for drawing to finish; nothing when not ticking.
    void ReleaseRender();
    // The timer itself: InitRender and ReleaseRender are these.
    void InitRenderTimer();
    void ReleaseRenderTimer();
    // The tick timer; null while the clock does not render. It exists but
    // is not active while the clock sleeps, idle, until the next request
    // for a redraw.
    const QTimer* mRenderTimer() const { return m_mRenderTimer.get(); }

    // What the tick timer calls: one UpdateScreen unless a tick already ran
    // in this display refresh or a tick is still running (a nested event
    // loop inside drawing). Answers whether the tick ran.
    bool TimerTick();
    void setMonotonicClock(MonotonicClock clock);

    // One tick, not paced: advance (UpdateAnimation), then redraw every view.
    // Does nothing without a main view.
    void UpdateScreen();
    // Makes the next paced tick redraw even while play-back is stopped,
    // and wakes the sleeping timer for it. For changes that arrive without
    // an event the clock sees (a worker's result, a hand-driven model
    // change). Called on another thread, it has the timer started on its
    // own.
    void setNeedsRedraw();
    bool needsRedraw() const { return mNeedsRedraw; }
    // Whether an event anywhere in the program may change what the stage
    // shows (it wakes a sleeping timer): user input, window changes, and
    // work handed over from sockets, workers and queued signals. Timer and
    // paint events are not: a caret blinking in a field must not redraw
    // the stage.
    static bool EventMayChangePicture(QEvent::Type type);
    // Paced ticks that drew (for tests and the idle benchmark).
    long long drawnTickCount() const { return mDrawnTicks; }
    // Each sends UpdateScreen and nothing else.
    void UpdateWindowedScreen() { UpdateScreen(); }
    void UpdateFullScreen() { UpdateScreen(); }
    void UpdateScreenWindowedOrFull() { UpdateScreen(); }

    // One frame forward (or to the pending jump), looping or stopping at the
    // end time; nothing while stopped.
    void UpdateAnimation();
    // Starts or stops play-back. Never makes or deletes the timer (a
    // sleeping one wakes). Without an open document it only stops.
    void PlayStopMovie();
    // A document goes or comes: play-back stops without the stop protocol
    // (there is no interaction state to clear), a pending jump is dropped
    // and the timeline shows Play again. Neither the frame nor the timer
    // changes.
    void StopForDocumentChange();

    // ---- accessors (plain; callers redraw themselves)
    int mPlayBackTime() const { return m_mPlayBackTime; }
    // The frame itself: sprites read the play head through this address
    // for as long as the clock lives.
    int* mPlayBackTimePtr() { return &m_mPlayBackTime; }
    void setMPlayBackTime(int frame)
    {
        m_mPlayBackTime = frame;
        setNeedsRedraw();
    }
    bool mAnimationOn() const { return m_mAnimationOn; }
    bool* mAnimationOnPtr() { return &m_mAnimationOn; }
    void setMAnimationOn(bool on)
    {
        m_mAnimationOn = on;
        setNeedsRedraw();
    }
    int mGoToFrame() const { return m_mGoToFrame; }
    void setMGoToFrame(int frame)
    {
        m_mGoToFrame = frame;
        setNeedsRedraw();
    }
    bool mScrollSpriteViewDuringPlayback() const { return m_mScrollSpriteViewDuringPlayback; }
    int mLeftMarginSpriteView() const { return m_mLeftMarginSpriteView; }
    int mRightMarginSpriteView() const { return m_mRightMarginSpriteView; }
    // The document controller's fields the clock reads on every tick.
    const int* mEndTimePtr() const { return mLinks.mEndTimePtr; }
    const bool* mFullScreenPtr() const { return mLinks.mFullScreenPtr; }
    const bool* mPlayInLoopPtr() const { return mLinks.mPlayInLoopPtr; }

private:
    int endTime() const { return mLinks.mEndTimePtr ? *mLinks.mEndTimePtr : 0; }
    bool fullScreen() const { return mLinks.mFullScreenPtr && *mLinks.mFullScreenPtr; }
    bool playInLoop() const { return mLinks.mPlayInLoopPtr && *mLinks.mPlayInLoopPtr; }
    bool scrollPreference() const;
    bool optionKeyDown() const;
    void startPlayback();
    void stopPlayback();
    // Watches the program for what may change the picture while idle.
    void watchForChanges();
    void stopWatchingForChanges();
    // Starts the timer if the clock renders and the timer sleeps.
    void wakeRenderTimer();

    std::unique_ptr<QTimer> m_mRenderTimer;
    GVGLManager* m_mDocObj = nullptr;
    ANTimelineSink* m_mSpritesObj = nullptr;
    Links mLinks;
    bool m_mScrollSpriteViewDuringPlayback = false;
    int m_mLeftMarginSpriteView = 0;
    int m_mRightMarginSpriteView = 0;
    int m_mPlayBackTime = 0;
    int m_mGoToFrame = -1;
    bool m_mAnimationOn = false;

    // Pacer: the display refresh (counted from the first paced tick) in
    // which the last paced tick ran.
    MonotonicClock mClock;
    bool mPacerStarted = false;
    std::chrono::nanoseconds mPacerOrigin{0};
    long long mLastRefresh = 0;
    bool mInTimerTick = false;

    // Idle drawing: whether the next stopped tick draws, what sets it.
    std::atomic<bool> mNeedsRedraw{true};
    long long mDrawnTicks = 0;
    std::unique_ptr<QObject> mChangeWatcher;
};
