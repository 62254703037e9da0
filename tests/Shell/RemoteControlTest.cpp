// The remote control and the 3D mouse as the launched editor sees them: a
// fake remote sends kernel key events, Animation > Use Remote Control is
// chosen from the menu, the playhead and playback are watched; the 3D
// mouse's device states move the working view's camera.
#include "tests/TestSupport.h"
#include "tests/Shell/GVMainTestSupport.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Stage/GVGLView.h"
#include "Platform/RemoteControlSource.h"
#include "Platform/SpaceMouse.h"
#include "Platform/UI/UiServices.h"

#include <QAction>
#include <QElapsedTimer>

#include <linux/input-event-codes.h>

namespace {

class RemoteControlTest : public shelltest::ShellFixture {
protected:
    void SetUp() override
    {
        shelltest::ShellFixture::SetUp();
        mUi = std::make_unique<platform::ScriptedUiServices>();
    }
    void TearDown() override
    {
        if (mMain)
            mMain->SetDocumentState(QString(), false, false, false);
        shelltest::ShellFixture::TearDown();
        mUi.reset();
    }
    // Launches with a fake remote (installed or not) and the stored
    // preference.
    void launchWithRemote(bool installed, bool useRemote)
    {
        auto fake = std::make_unique<platform::FakeRemoteControlSource>();
        fake->installed = installed;
        mRemote = fake.get();
        mBeforeDidFinish = [useRemote](GVMain& main) {
            QObject::connect(&main, &GVMain::launchStepRan, &main, [&main, useRemote](const QString& step) {
                if (step == QStringLiteral("Preferences"))
                    main.oPrefObj()->mPrefDict()[QStringLiteral("genUseRemoteControl")] = useRemote;
            });
        };
        launch([&fake](GVMain& main) { main.inputDevices().setRemoteControl(std::move(fake)); });
        ASSERT_TRUE(mMain->isDocumentOpen());
        clock()->setMAnimationOn(false);
        mMain->mDocObj()->setMEndTime(1000);
        clock()->setMPlayBackTime(100);
    }
    ANAnimation* clock() const { return mMain->mDocObj()->mAnimationObj(); }
    int playhead() const { return int(clock()->mPlayBackTime()); }
    QAction* useRemoteItem() const { return mMain->menuItemWithTag(7012); }
    static void waitMs(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    std::unique_ptr<platform::ScriptedUiServices> mUi;
    platform::FakeRemoteControlSource* mRemote = nullptr;
};

TEST_F(RemoteControlTest, UseRemoteControlIsOnAndCheckedOnlyWithAReader)
{
    launchWithRemote(true, false);
    ASSERT_EQ(mMain->inputDevices().remoteControl(), mRemote);
    EXPECT_FALSE(mRemote->isActive()) << "the preference is off";
    ASSERT_TRUE(mMain->validateMenuItem(useRemoteItem()));
    EXPECT_FALSE(useRemoteItem()->isChecked());

    useRemoteItem()->trigger();
    EXPECT_TRUE(mRemote->isActive());
    EXPECT_TRUE(mMain->validateMenuItem(useRemoteItem()));
    EXPECT_TRUE(useRemoteItem()->isChecked());
    EXPECT_TRUE(platform::dictGet(mMain->oPrefObj()->mPrefDict(), QStringLiteral("genUseRemoteControl")).boolValue());

    // An export keeps it off.
    {
        const ScopedExportRunning exporting;
        EXPECT_FALSE(mMain->validateMenuItem(useRemoteItem()));
    }

    ASSERT_TRUE(mMain->validateMenuItem(useRemoteItem()));
    useRemoteItem()->trigger();
    EXPECT_FALSE(mRemote->isActive());
    EXPECT_FALSE(platform::dictGet(mMain->oPrefObj()->mPrefDict(), QStringLiteral("genUseRemoteControl")).boolValue());

    // A remote that fails to open leaves the preference off.
    mRemote->failActivation = true;
    ASSERT_TRUE(mMain->validateMenuItem(useRemoteItem()));
    useRemoteItem()->trigger();
    EXPECT_FALSE(mRemote->isActive());
    EXPECT_FALSE(platform::dictGet(mMain->oPrefObj()->mPrefDict(), QStringLiteral("genUseRemoteControl")).boolValue());
}

TEST_F(RemoteControlTest, WithoutARemoteThereIsNoReaderAndTheItemIsOff)
{
    launchWithRemote(false, true);
    EXPECT_EQ(mMain->inputDevices().remoteControl(), nullptr);
    EXPECT_FALSE(mMain->validateMenuItem(useRemoteItem()));
    EXPECT_FALSE(useRemoteItem()->isChecked());
    mMain->SetUseRemoteControl(true); // nothing to switch on
    mMain->RemoteControlButtonEvent(platform::kRemoteRight, true);
}

TEST_F(RemoteControlTest, StoredPreferenceActivatesAtLaunch)
{
    launchWithRemote(true, true);
    EXPECT_TRUE(mRemote->isActive());
    EXPECT_TRUE(mMain->validateMenuItem(useRemoteItem()));
    EXPECT_TRUE(useRemoteItem()->isChecked());
}

TEST_F(RemoteControlTest, StepsPlayAndKeysOutsideTheTable)
{
    launchWithRemote(true, true);
    // A click on right reports a press and a release: 5 frames each.
    mRemote->click(KEY_NEXTSONG);
    EXPECT_EQ(playhead(), 110);
    mRemote->click(KEY_PREVIOUSSONG);
    mRemote->click(KEY_PREVIOUSSONG);
    EXPECT_EQ(playhead(), 90);
    // The key repeat of a held key is no new press or release.
    mRemote->press(KEY_NEXTSONG);
    mRemote->sendKey(KEY_NEXTSONG, 2);
    mRemote->sendKey(KEY_NEXTSONG, 2);
    mRemote->release(KEY_NEXTSONG);
    EXPECT_EQ(playhead(), 100);
    // Keys outside the table (index -1) and the menu buttons do nothing.
    for (int key : {KEY_A, KEY_VOLUMEUP, KEY_MENU, KEY_HOMEPAGE})
        mRemote->click(key);
    EXPECT_EQ(playhead(), 100);
    EXPECT_FALSE(clock()->mAnimationOn());
    EXPECT_EQ(mMain->inputDevices().remoteControlTimersStarted(), 0);
    // Select plays and stops on its press only.
    mRemote->press(KEY_PLAYPAUSE);
    EXPECT_TRUE(clock()->mAnimationOn());
    mRemote->release(KEY_PLAYPAUSE);
    EXPECT_TRUE(clock()->mAnimationOn());
    mRemote->click(KEY_PLAYPAUSE);
    EXPECT_FALSE(clock()->mAnimationOn());
    // Inactive, the remote reaches nothing.
    mMain->ChooseUseRemoteControl();
    const int at = playhead();
    mRemote->click(KEY_NEXTSONG);
    EXPECT_EQ(playhead(), at);
}

TEST_F(RemoteControlTest, HoldingFastForwardWindsWithOneTimerAndResumesPlay)
{
    launchWithRemote(true, true);
    clock()->setMAnimationOn(true);
    mRemote->press(KEY_FASTFORWARD);
    EXPECT_FALSE(clock()->mAnimationOn()) << "paused while held";
    EXPECT_TRUE(mMain->inputDevices().remoteControlTimerRunning());
    clock()->setMPlayBackTime(100);
    // Repeats, and a second press, start no second timer.
    mRemote->sendKey(KEY_FASTFORWARD, 2);
    mRemote->press(KEY_FASTFORWARD);
    EXPECT_EQ(mMain->inputDevices().remoteControlTimersStarted(), 1);
    waitMs(40);
    EXPECT_GT(playhead(), 100);
    mRemote->release(KEY_FASTFORWARD);
    EXPECT_FALSE(mMain->inputDevices().remoteControlTimerRunning());
    EXPECT_TRUE(clock()->mAnimationOn()) << "resumed on release";

    // Stopped, rewinding leaves it stopped.
    clock()->setMAnimationOn(false);
    clock()->setMPlayBackTime(500);
    mRemote->press(KEY_REWIND);
    waitMs(40);
    const int wound = playhead();
    EXPECT_LT(wound, 500);
    mRemote->release(KEY_REWIND);
    EXPECT_FALSE(clock()->mAnimationOn());
    EXPECT_EQ(mMain->inputDevices().remoteControlTimersStarted(), 2);
    waitMs(20);
    EXPECT_EQ(playhead(), wound) << "no winding after the release";
}

TEST_F(RemoteControlTest, UnpluggingWhileWindingStopsIt)
{
    launchWithRemote(true, true);
    mRemote->press(KEY_REWIND);
    ASSERT_TRUE(mMain->inputDevices().remoteControlTimerRunning());
    mRemote->unplug();
    EXPECT_FALSE(mMain->inputDevices().remoteControlTimerRunning());
    EXPECT_FALSE(mRemote->isActive());
    EXPECT_FALSE(clock()->mAnimationOn());
    const int at = playhead();
    waitMs(20);
    EXPECT_EQ(playhead(), at);
}

// ---- 3D mouse

class SpaceMouseShellTest : public RemoteControlTest {};

TEST_F(SpaceMouseShellTest, WithoutTheLibraryNothingIsRegistered)
{
    launch([](GVMain& main) { main.inputDevices().setSpaceMouseLibrary(QStringLiteral("libspnav-not-here.so.0")); });
    EXPECT_EQ(mMain->inputDevices().spaceMouse(), nullptr);
    EXPECT_EQ(mMain->fConnexionClientID(), 0);
    GVGLView* view = mMain->workingView();
    ASSERT_NE(view, nullptr);
    const GVCamera before = view->CurrentGVCamera();
    // Nobody is registered: no record moves anything.
    GVMain::ConnexionDeviceState state;
    state.client = 0;
    state.command = GVMainInputDevices::kConnexionCmdHandleAxis;
    state.axis[0] = 100;
    mMain->ConnexionMessageHandler(state);
    EXPECT_EQ(view->CurrentGVCamera().ex, before.ex);
    EXPECT_EQ(view->CurrentGVCamera().th, before.th);
}

TEST_F(SpaceMouseShellTest, AxisDataOfThisClientMovesTheCameraByFixedDivisors)
{
    launch([](GVMain& main) { main.inputDevices().setSpaceMouseLibrary(testsupport::fakeSpnavLibrary()); });
    ASSERT_NE(mMain->inputDevices().spaceMouse(), nullptr);
    ASSERT_NE(mMain->fConnexionClientID(), 0);
    GVGLView* view = mMain->workingView();
    ASSERT_NE(view, nullptr);
    view->CameraSetView(7);
    const GVCamera saved = view->camera(7);
    const auto same = [](const GVCamera& a, const GVCamera& b) {
        return a.ex == b.ex && a.ey == b.ey && a.ez == b.ez && a.tx == b.tx && a.ty == b.ty && a.tz == b.tz &&
               a.zo == b.zo && a.di == b.di && a.th == b.th && a.ph == b.ph && a.ho == b.ho;
    };
    GVMain::ConnexionDeviceState state;
    state.client = mMain->fConnexionClientID();
    state.command = GVMainInputDevices::kConnexionCmdHandleAxis;
    const short axes[6] = {50, -75, 100, 25, 9, 9};
    std::copy(std::begin(axes), std::end(axes), state.axis);

    for (const bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        GVCamera start = saved;
        start.ho = ortho ? 1 : 0;
        // The moves the axes stand for, done by hand.
        view->camera(7) = start;
        if (!ortho) {
            view->CameraTranslateX(50.0f / -25.0f, 0, 0, view);
            view->CameraIncreaseZoom(100.0f / 50.0f);
            view->CameraRotateEyeX(25.0f / 25.0f, -75.0f / 25.0f);
        } else {
            view->CameraTranslateX(50.0f / 25.0f, -75.0f / 25.0f, 0, view);
            view->CameraIncreaseZoom(100.0f / 50.0f);
        }
        const GVCamera expected = view->camera(7);
        ASSERT_FALSE(same(start, expected)) << "the moves change the camera";

        // Another client's record, and another command, change nothing.
        view->camera(7) = start;
        GVMain::ConnexionDeviceState other = state;
        other.client = state.client + 1;
        mMain->ConnexionMessageHandler(other);
        other = state;
        other.command = 2;
        mMain->ConnexionMessageHandler(other);
        EXPECT_TRUE(same(view->camera(7), start));

        mMain->ConnexionMessageHandler(state);
        EXPECT_TRUE(same(view->camera(7), expected));
    }
    view->camera(7) = saved;
}

} // namespace
