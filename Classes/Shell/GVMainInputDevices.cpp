// The remote control (play, step, wind) and the 3D mouse (the working
// view's camera).
#include "Classes/Shell/GVMainInputDevices.h"

#include "Classes/Shell/GVMain.h"
#include "Classes/Shell/ANRemoteControl.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/RemoteControlSource.h"
#include "Platform/SpaceMouse.h"

#include <QGuiApplication>
#include <QTimer>

#include <algorithm>

namespace {
const QString kRemotePrefKey = QStringLiteral("genUseRemoteControl");
constexpr float kRemoteStepFrames = 5.0f;
constexpr float kRemoteLoopForwardFrames = 3.0f;
constexpr float kRemoteLoopRewindFrames = -5.0f;
} // namespace

GVMainInputDevices::GVMainInputDevices(GVMain& main)
    : mMain(main)
{
}

GVMainInputDevices::~GVMainInputDevices()
{
    Release();
}

// Each step accepts a device that is already gone, so the destructor can repeat a tear-down the
// controller has done. The winding timer stops before the reader whose buttons drive it is
// destroyed.
void GVMainInputDevices::Release()
{
    ReleaseNavigator();
    ReleaseRemoteControlTimer();
    mRemoteControl.reset();
}

// ---- remote control ---------------------------------------------------------------

void GVMainInputDevices::setRemoteControl(std::unique_ptr<platform::RemoteControlSource> source)
{
    // A wind begun with the old source would get no release from it once that source is gone, so
    // its timer ends first.
    ReleaseRemoteControlTimer();
    mRemoteControl.reset();
    if (source)
        mRemoteControl = std::make_unique<ANRemoteControl>(&mMain, std::move(source));
    // Set for a null source too: handing in null means "no remote", and InitRemoteControl then
    // makes no reader of its own.
    mRemoteControlHandedIn = true;
}

platform::RemoteControlSource* GVMainInputDevices::remoteControl() const
{
    return mRemoteControl ? mRemoteControl->source() : nullptr;
}

void GVMainInputDevices::InitRemoteControl()
{
    if (!mRemoteControlHandedIn)
        mRemoteControl = std::make_unique<ANRemoteControl>(&mMain);
    // Without a remote there is no reader, and the menu item stays off.
    if (mRemoteControl && !mRemoteControl->IsRemoteControlInstalled())
        mRemoteControl.reset();
    if (!mRemoteControl)
        return;
    // The release branch does not look at which wind button it was given, so kRemoteFastForward
    // ends a rewind as well. Going through RemoteControlButtonEvent, instead of just dropping the
    // timer, also resumes play-back that winding had paused.
    mRemoteControl->setLostHandler([this] {
        // The remote went while a button may be held: winding ends as if it
        // were released.
        if (remoteControlTimerRunning())
            RemoteControlButtonEvent(platform::kRemoteFastForward, false);
    });
}

// Play/pause acts on the press alone, a step ignores pressed, and a wind lasts from press to
// release, with the timer's existence as the record that a button is held. Document, clock and
// timeline are looked up at each event and may be null.
void GVMainInputDevices::RemoteControlButtonEvent(int index, bool pressed)
{
    GVGLManager* doc = mMain.mDocObj();
    ANAnimation* clock = doc ? doc->mAnimationObj() : nullptr;
    GVSprites* timeline = mMain.oSpritesObj();
    const auto refreshInspector = [this] {
        GVInspector* inspector = mMain.mInspectorObj();
        if (gSpritesSelectedSprite && inspector && !platform::isPlayer())
            inspector->ActiveParameterOutlets_UpdateToCurrentTime();
    };
    switch (index) {
    case platform::kRemotePlayPause:
        if (pressed && clock)
            clock->PlayStopMovie();
        break;
    // One full click therefore moves the timeline twice: right passes 5 on the press and 5 on the
    // release, 10 in all.
    case platform::kRemoteRight:
    case platform::kRemoteLeft:
        // A step on the press and another on the release.
        if (timeline)
            timeline->GoFastRewindForward(index == platform::kRemoteRight ? kRemoteStepFrames : -kRemoteStepFrames);
        refreshInspector();
        break;
    case platform::kRemoteFastForward:
    case platform::kRemoteRewind:
        if (pressed) {
            // Without this check a repeated press would find play-back already paused and
            // overwrite mAnimationWasOn with false, and the release would not resume it.
            if (remoteControlTimerRunning())
                break; // still held: the running timer winds on
            mAnimationWasOn = clock && clock->mAnimationOn();
            if (mAnimationWasOn)
                clock->setMAnimationOn(false);
            InitRemoteControlTimer(index == platform::kRemoteRewind ? -1 : 1);
        } else {
            // A release with no wind running is ignored, so it cannot touch play-back.
            if (!remoteControlTimerRunning())
                break;
            // The timer goes first so that the scroll and the inspector refresh see the final
            // position. Play-back resumes only after both.
            ReleaseRemoteControlTimer();
            if (timeline && timeline->oSpritesView())
                timeline->oSpritesView()->ScrollSpriteViewDuringAnimation();
            refreshInspector();
            if (mAnimationWasOn && clock)
                clock->setMAnimationOn(true);
            mAnimationWasOn = false;
        }
        break;
    default:
        break; // the menu buttons, the home button and unknown keys
    }
}

// A direction of -1 rewinds and any other value winds forward. While a timer exists the call does
// nothing, so a wind cannot change direction midway.
void GVMainInputDevices::InitRemoteControlTimer(int direction)
{
    if (mRemoteControlTimer)
        return;
    mRemoteControlTimer = std::make_unique<QTimer>();
    mRemoteControlTimer->setTimerType(Qt::PreciseTimer);
    // One millisecond is a lower bound: a timeout runs only when the event loop is free, so the
    // winding speed depends on how long each step takes.
    mRemoteControlTimer->setInterval(1);
    if (direction == -1)
        connect(mRemoteControlTimer.get(), &QTimer::timeout, this, [this] { LoopRewind(); });
    else
        connect(mRemoteControlTimer.get(), &QTimer::timeout, this, [this] { LoopForward(); });
    mRemoteControlTimer->start();
    // Reached only when a timer was really made, so repeated presses during a hold are not
    // counted.
    ++mRemoteControlTimersStarted;
}

void GVMainInputDevices::ReleaseRemoteControlTimer()
{
    // Destroying the timer stops it and drops its connection; the null pointer is what
    // remoteControlTimerRunning reports as not winding.
    mRemoteControlTimer.reset();
}

bool GVMainInputDevices::remoteControlInstalled() const
{
    return mRemoteControl && mRemoteControl->IsRemoteControlInstalled();
}

bool GVMainInputDevices::remoteControlActive() const
{
    return mRemoteControl && mRemoteControl->IsRemoteControlActive();
}

void GVMainInputDevices::LoopForward()
{
    if (GVSprites* timeline = mMain.oSpritesObj())
        timeline->GoFastRewindForward(kRemoteLoopForwardFrames);
}

// Rewinding takes larger steps than winding forward: ten timeouts pass -50 in total here, against
// +30 in LoopForward.
void GVMainInputDevices::LoopRewind()
{
    if (GVSprites* timeline = mMain.oSpritesObj())
        timeline->GoFastRewindForward(kRemoteLoopRewindFrames);
}

// Unlike ChooseUseRemoteControl, this leaves the preferences untouched.
void GVMainInputDevices::SetUseRemoteControl(bool use)
{
    if (mRemoteControl)
        mRemoteControl->SetRemoteControlActivity(use);
}

void GVMainInputDevices::ChooseUseRemoteControl()
{
    if (!mRemoteControl)
        return;
    if (mRemoteControl->IsRemoteControlActive())
        mRemoteControl->RemoteControlDeactivate();
    else
        mRemoteControl->RemoteControlActivate();
    // The state is asked for again instead of assumed from the branch taken, both here and for the
    // stored preference, so what is saved is what the reader reports.
    if (!mRemoteControl->IsRemoteControlActive())
        ReleaseRemoteControlTimer();
    if (GVPreferences* prefs = mMain.oPrefObj())
        prefs->mPrefDict()[kRemotePrefKey] = mRemoteControl->IsRemoteControlActive();
}

// ---- 3D mouse ---------------------------------------------------------------------

void GVMainInputDevices::InitNavigator()
{
    // An existing connection is kept, so a second call does not open the driver twice.
    if (platform::isPlayer() || mSpaceMouse)
        return;
    mSpaceMouse = std::make_unique<platform::SpaceMouse>(mSpaceMouseLibrary.isEmpty() ? platform::SpaceMouse::defaultLibrary()
                                                                                     : mSpaceMouseLibrary);
    // On failure the object is dropped and the client ID stays 0, so spaceMouse() returns null and
    // ConnexionMessageHandler ignores whatever it is given.
    if (!mSpaceMouse->open()) {
        mSpaceMouse.reset();
        return;
    }
    // The driver's connection is this program's own: one client.
    m_fConnexionClientID = 1;
    mSpaceMouse->setMotionHandler([this](const platform::SpaceMouseMotion& m) {
        // The device moves this program's camera only while it is in front.
        if (QGuiApplication::applicationState() != Qt::ApplicationActive)
            return;
        ConnexionDeviceState state;
        state.client = m_fConnexionClientID;
        state.command = kConnexionCmdHandleAxis;
        const int axes[6] = {m.x, m.y, m.z, m.rx, m.ry, m.rz};
        // Clamping comes before the narrowing to short: 40000 becomes 32767, where a bare cast
        // would wrap to -25536 and reverse the movement.
        for (int i = 0; i < 6; ++i)
            state.axis[i] = static_cast<short>(std::clamp(axes[i], -32768, 32767));
        ConnexionMessageHandler(state);
    });
    // Only the ID is cleared, which is enough to silence the handler. The SpaceMouse object stays
    // until ReleaseNavigator, so it is not destroyed from inside its own callback.
    mSpaceMouse->setLostHandler([this] { m_fConnexionClientID = 0; });
}

void GVMainInputDevices::ReleaseNavigator()
{
    m_fConnexionClientID = 0;
    mSpaceMouse.reset();
}

void GVMainInputDevices::ConnexionMessageHandler(const ConnexionDeviceState& state)
{
    // Zero is tested separately because a default ConnexionDeviceState also has client 0 and would
    // otherwise match while no client is registered.
    if (m_fConnexionClientID == 0 || state.client != m_fConnexionClientID || state.command != kConnexionCmdHandleAxis)
        return;
    GVGLView* view = mMain.workingView();
    if (!view || ExportRunning())
        return;
    const float tx = float(state.axis[0]), ty = float(state.axis[1]), tz = float(state.axis[2]);
    // The last two axes, ry and rz, are not used.
    const float rx = float(state.axis[3]);
    // The camera the view shows moves: in the sprites view the camera
    // object, as one undoable change.
    view->MoveShownCamera([=](bool orthographic) {
        // The divisors set the sensitivity: tz = 100 gives a zoom of 2. With tx = 50 the
        // orthographic pan is 2 but the other camera's is -2, as its sign is turned round. ty pans
        // an orthographic view vertically and orbits the other kind, whose vertical pan stays 0.
        GVGLView::CameraMoves moves;
        moves.zoom = tz / 50.0f;
        if (orthographic) {
            moves.pan = QPointF(tx / 25.0f, ty / 25.0f);
        } else {
            moves.pan = QPointF(tx / -25.0f, 0);
            moves.orbit = QPointF(rx / 25.0f, ty / 25.0f);
        }
        return moves;
    });
}
