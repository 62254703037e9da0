/*
 * Runs a scrub as begin, then any number of drag and setOption calls, then end, with the timer
 * calling pass in between. The speed is mBase, set by direction and drag, times mMultiplier, set
 * by Option, so either can change without losing the other. Outside a scrub, drag, setOption, pass
 * and end return at once.
 */
#include "Classes/Timeline/ANScrub.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Platform/PlayerFlavour.h"

#include <QLabel>

#include <cmath>

ANScrub::ANScrub(GVSprites* sprites, QLabel* speedField, QObject* parent)
    : QObject(parent), mSprites(sprites), mSpeedField(speedField)
{
    mTimer.setInterval(kPassIntervalMs);
    mTimer.setTimerType(Qt::PreciseTimer);
    connect(&mTimer, &QTimer::timeout, this, [this] { pass(); });
}

// Call it only while isActive() is false: a second begin would find the clock already stopped and
// forget that it ran before.
void ANScrub::begin(int direction, bool option)
{
    if (ExportRunning())
        return;
    mActive = true;
    mDirection = direction;
    ANAnimation* clock = mSprites->clock();
    mWasRunning = clock && clock->mAnimationOn();
    if (mWasRunning)
        clock->PlayStopMovie();
    mMultiplier = option ? 2 : 1;
    mBase = direction;
    mSpeed = mBase * mMultiplier;
    mShown = 0;
    if (mSpeedField) {
        mSpeedField->clear();
        mSpeedField->show();
    }
    showSpeed();
    mTimer.start();
}

void ANScrub::drag(double distance)
{
    if (!mActive)
        return;
    const double d = distance / 10.0;
    // Each 10 points add one step, cut toward zero: 25 points on the forward button give 2.5 + 1,
    // so 3, or 6 with Option; 9 points on the counter give 0.
    mBase = static_cast<int>(std::trunc(mDirection == 0 ? d : d + mDirection));
    mSpeed = mBase * mMultiplier;
    showSpeed();
}

void ANScrub::setOption(bool option)
{
    if (!mActive)
        return;
    mMultiplier = option ? 2 : 1;
    mSpeed = mBase * mMultiplier;
    showSpeed();
}

void ANScrub::showSpeed()
{
    if (mSpeed == mShown || !mSpeedField)
        return;
    mShown = mSpeed;
    mSpeedField->setText(mSpeed ? QStringLiteral("x%1").arg(mSpeed) : QString());
}

void ANScrub::pass()
{
    if (!mActive)
        return;
    mSprites->GoFastRewindForward(static_cast<float>(mSpeed));
    GVSpritesView* view = mSprites->oSpritesView();
    ANAnimation* clock = mSprites->clock();
    if (view && clock) {
        const int t = clock->mPlayBackTime();
        if (t < view->mLeftMarginSpriteView() || t > view->mRightMarginSpriteView())
            view->ScrollSpriteViewDuringAnimation();
    }
    if (CurrentSprite && !platform::isPlayer())
        if (ANInspectorSink* i = mSprites->mInspectorObj())
            i->EnableOutlets();
}

void ANScrub::end()
{
    if (!mActive)
        return;
    mTimer.stop();
    mActive = false;
    if (mSpeedField) {
        mSpeedField->clear();
        mSpeedField->hide();
    }
    mShown = 0;
    ANAnimation* clock = mSprites->clock();
    // PlayStopMovie toggles, so the clock is checked first: one that is already running again
    // would be stopped by this call.
    if (mWasRunning && clock && !clock->mAnimationOn())
        clock->PlayStopMovie();
}
