#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANDictionaryKeys.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/GVPreferences.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/InputCodes.h"
#include "Classes/Document/ANUndo.h"
#include "Platform/NotificationCenter.h"
#include "Platform/TimingTrace.h"
#include "Platform/UndoManager.h"
#include "Platform/Value.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>

bool ANAnimation::EventMayChangePicture(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Shortcut:
    case QEvent::Resize:
    case QEvent::Expose:
    case QEvent::Show:
    case QEvent::WindowStateChange:
    case QEvent::ScreenChangeInternal:
    case QEvent::SockAct:
    case QEvent::MetaCall:
        return true;
    default:
        return type >= QEvent::User && type <= QEvent::MaxUser;
    }
}

namespace {

// Sees every event of the program before its receiver does.
class ANAnimationChangeWatcher : public QObject {
public:
    explicit ANAnimationChangeWatcher(ANAnimation* clock) : mClock(clock) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (ANAnimation::EventMayChangePicture(event->type()))
            mClock->setNeedsRedraw();
        return QObject::eventFilter(watched, event);
    }

private:
    ANAnimation* mClock;
};

std::chrono::nanoseconds steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

ANAnimation::ANAnimation(GVGLManager* docObj, Links links)
    : m_mDocObj(docObj), mLinks(std::move(links)), mClock(steadyNow)
{
}

ANAnimation::~ANAnimation()
{
    stopWatchingForChanges();
}

void ANAnimation::setLinks(Links links)
{
    mLinks = std::move(links);
}

void ANAnimation::ConnectTimeline(ANTimelineSink* spritesObj)
{
    m_mSpritesObj = spritesObj;
    if (!spritesObj) {
        mLinks.updateWithPlayAnimation = nullptr;
        mLinks.updateWithStopAnimation = nullptr;
        mLinks.updateWhenPlayingAnimation = nullptr;
        mLinks.deselectAllSprites = nullptr;
        return;
    }
    mLinks.updateWithPlayAnimation = [spritesObj] { spritesObj->UpdateWithPlayAnimation(); };
    mLinks.updateWithStopAnimation = [spritesObj] { spritesObj->UpdateWithStopAnimation(); };
    mLinks.updateWhenPlayingAnimation = [spritesObj](int frame, bool updateScroll) {
        spritesObj->UpdateWhenPlayingAnimation(frame, updateScroll);
    };
    mLinks.deselectAllSprites = [spritesObj] { spritesObj->SelectSprite(nullptr, false); };
}

void ANAnimation::setMonotonicClock(MonotonicClock clock)
{
    mClock = clock ? std::move(clock) : MonotonicClock(steadyNow);
    mPacerStarted = false;
}

// ---- ticking

void ANAnimation::InitRender()
{
    InitRenderTimer();
}

void ANAnimation::ReleaseRender()
{
    ReleaseRenderTimer();
}

void ANAnimation::InitRenderTimer()
{
    if (m_mRenderTimer)
        return;
    // A precise timer keeps the 5 ms interval; Qt timers also fire while a
    // menu is tracked or a modal dialog runs, so play-back and redrawing go
    // on there as well. It runs only while there is something to draw (see
    // TimerTick and setNeedsRedraw).
    m_mRenderTimer = std::make_unique<QTimer>();
    m_mRenderTimer->setTimerType(Qt::PreciseTimer);
    m_mRenderTimer->setInterval(kRenderTimerIntervalMs);
    QObject::connect(m_mRenderTimer.get(), &QTimer::timeout, [this] { TimerTick(); });
    m_mRenderTimer->start();
    watchForChanges();
}

void ANAnimation::watchForChanges()
{
    if (mChangeWatcher)
        return;
    mNeedsRedraw = true;
    mChangeWatcher = std::make_unique<ANAnimationChangeWatcher>(this);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(mChangeWatcher.get());
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QString(), [this](const platform::Notification&) { setNeedsRedraw(); });
    if (platform::UndoManager* undo = ANUndo::sharedUndoManager())
        QObject::connect(undo, &platform::UndoManager::changed, mChangeWatcher.get(),
            [this] { setNeedsRedraw(); });
}

void ANAnimation::setNeedsRedraw()
{
    mNeedsRedraw = true;
    wakeRenderTimer();
}

void ANAnimation::wakeRenderTimer()
{
    QTimer* timer = m_mRenderTimer.get();
    if (!timer)
        return;
    if (timer->thread() != QThread::currentThread()) {
        // A timer starts only on its own thread; the call is dropped if the
        // timer goes first.
        QMetaObject::invokeMethod(timer, [timer] {
            if (!timer->isActive())
                timer->start();
        }, Qt::QueuedConnection);
        return;
    }
    if (!timer->isActive())
        timer->start();
}

void ANAnimation::stopWatchingForChanges()
{
    if (!mChangeWatcher)
        return;
    // Deleting the filter object removes it from the application.
    mChangeWatcher.reset();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void ANAnimation::ReleaseRenderTimer()
{
    if (!m_mRenderTimer)
        return;
    QTimer* timer = m_mRenderTimer.release();
    timer->stop();
    timer->disconnect();
    stopWatchingForChanges();
    // The stage view stops ticking around a context switch that can happen
    // while the timer's own tick is drawing; the timer must outlive that
    // signal.
    if (mInTimerTick)
        timer->deleteLater();
    else
        delete timer;
    if (mLinks.finishDrawing)
        mLinks.finishDrawing();
}

bool ANAnimation::TimerTick()
{
    // A tick that arrives from a nested event loop inside drawing would
    // draw into a view that is still drawing.
    if (mInTimerTick)
        return false;

    // At most one tick per display refresh: refreshes are counted on a
    // fixed 60 Hz grid, as a buffer swap synchronised to the display would
    // count them, so the 5 ms timer still gives 60 frames a second. A late
    // tick neither catches up nor shifts the grid.
    const std::chrono::nanoseconds now = mClock();
    if (!mPacerStarted || now < mPacerOrigin) {
        mPacerStarted = true;
        mPacerOrigin = now;
        mLastRefresh = 0;
    } else {
        const long long refresh = (now - mPacerOrigin).count() * kRefreshRate / 1'000'000'000LL;
        if (refresh <= mLastRefresh)
            return false;
        mLastRefresh = refresh;
    }

    // Stopped and nothing changed since the last drawing: the views
    // already show this frame, and the timer sleeps until a change asks
    // for a redraw.
    if (!m_mAnimationOn && !mNeedsRedraw) {
        if (m_mRenderTimer)
            m_mRenderTimer->stop();
        return true;
    }

    mInTimerTick = true;
    const platform::timing::Span span("clock", m_mPlayBackTime);
    UpdateScreen();
    ++mDrawnTicks;
    mInTimerTick = false;
    return true;
}

void ANAnimation::UpdateScreen()
{
    if (!mLinks.mView)
        return;
    UpdateAnimation();
    // Cleared before drawing: a change made while drawing is drawn by the
    // next tick.
    mNeedsRedraw = false;
    if (mLinks.drawViews)
        mLinks.drawViews();
}

// ---- advancing

void ANAnimation::UpdateAnimation()
{
    if (!m_mAnimationOn)
        return;

    if (m_mGoToFrame >= 0) {
        m_mPlayBackTime = m_mGoToFrame;
        m_mGoToFrame = -1;
    } else {
        m_mPlayBackTime = m_mPlayBackTime + 1;
    }

    // The end frame itself is played: a loop plays 0 to the end time.
    const int end = endTime();

    if (fullScreen()) {
        // No stop protocol here: the timeline window is hidden behind the
        // full-screen stage and is not told.
        if (m_mPlayBackTime > end) {
            if (playInLoop()) {
                m_mPlayBackTime = 0;
            } else {
                m_mPlayBackTime = end;
                m_mAnimationOn = false;
                if (mLinks.playedToTheEnd)
                    mLinks.playedToTheEnd();
            }
        }
        return;
    }

    const bool player = platform::isPlayer();
    if (m_mPlayBackTime > end) {
        if (playInLoop()) {
            m_mPlayBackTime = 0;
            if (!player && m_mScrollSpriteViewDuringPlayback
                && (m_mLeftMarginSpriteView > 0 || m_mRightMarginSpriteView < 0)
                && mLinks.scrollSpriteViewDuringAnimation)
                mLinks.scrollSpriteViewDuringAnimation();
        } else {
            m_mPlayBackTime = end;
            PlayStopMovie();
            if (mLinks.playedToTheEnd)
                mLinks.playedToTheEnd();
        }
    }
    if (!player && mLinks.updateWhenPlayingAnimation)
        mLinks.updateWhenPlayingAnimation(m_mPlayBackTime, m_mScrollSpriteViewDuringPlayback);
}

// ---- starting and stopping

void ANAnimation::PlayStopMovie()
{
    // Nothing plays in an empty window: a start there would carry over
    // into the next document.
    if (!m_mAnimationOn && mLinks.hasDocument && !mLinks.hasDocument())
        return;
    m_mAnimationOn = !m_mAnimationOn;
    setNeedsRedraw();
    if (m_mAnimationOn)
        startPlayback();
    else
        stopPlayback();
}

void ANAnimation::StopForDocumentChange()
{
    m_mAnimationOn = false;
    m_mGoToFrame = -1;
    setNeedsRedraw();
    if (!platform::isPlayer() && mLinks.updateWithStopAnimation)
        mLinks.updateWithStopAnimation();
}

void ANAnimation::stopPlayback()
{
    if (!platform::isPlayer() && mLinks.updateWithStopAnimation)
        mLinks.updateWithStopAnimation();
    if (mLinks.clearInteractionState)
        mLinks.clearInteractionState();
    m_mGoToFrame = -1;
}

void ANAnimation::startPlayback()
{
    const bool player = platform::isPlayer();

    // A run that ended at the end time starts again from the beginning; a
    // play head anywhere else, even past the end, stays where it is.
    if (m_mPlayBackTime == endTime())
        m_mPlayBackTime = 0;
    m_mGoToFrame = -1;

    if (player) {
        m_mScrollSpriteViewDuringPlayback = false;
    } else {
        if (mLinks.updateWithPlayAnimation)
            mLinks.updateWithPlayAnimation();
        m_mScrollSpriteViewDuringPlayback = scrollPreference();
        m_mLeftMarginSpriteView = mLinks.leftMarginSpriteView ? mLinks.leftMarginSpriteView() : 0;
        m_mRightMarginSpriteView = mLinks.rightMarginSpriteView ? mLinks.rightMarginSpriteView() : 0;
        if (m_mScrollSpriteViewDuringPlayback
            && (m_mPlayBackTime < m_mLeftMarginSpriteView || m_mPlayBackTime > m_mRightMarginSpriteView)
            && mLinks.scrollSpriteViewDuringAnimation)
            mLinks.scrollSpriteViewDuringAnimation();
        if (optionKeyDown() && mLinks.goFullScreen)
            mLinks.goFullScreen();
    }

    // Clicks during play-back go to interactive objects, not to the
    // selection.
    if (mLinks.allowInteractivity && mLinks.allowInteractivity() && mLinks.deselectAllSprites)
        mLinks.deselectAllSprites();
}

// ---- environment

bool ANAnimation::scrollPreference() const
{
    if (mLinks.scrollSpriteDuringPlaybackPreference)
        return mLinks.scrollSpriteDuringPlaybackPreference();
    const ANDocumentHost* host = ANDocumentHost::shared();
    if (!host || !host->oPrefObj())
        return false;
    return platform::dictGet(host->oPrefObj()->mPrefDict(), ANKeys::genScrollSpriteDuringPlayback)
        .boolValue();
}

bool ANAnimation::optionKeyDown() const
{
    if (mLinks.optionKeyDown)
        return mLinks.optionKeyDown();
    const ANDocumentHost* host = ANDocumentHost::shared();
    return host && (host->currentModifierFlags() & platform::input::AlternateKeyMask);
}
