// The remote control and the 3D mouse as the launched editor sees them: a
// fake remote sends kernel key events, Animation > Use Remote Control is
// chosen from the menu, the playhead and playback are watched; the 3D
// mouse's device states move the working view's camera, and in the sprites
// view the camera object, sent through the stand-in driver library.
#include "tests/TestSupport.h"
#include "tests/Shell/GVMainTestSupport.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Factory/GVObjectFactory.h"
#include "Classes/Stage/GVGLCamera.h"
#include "Classes/Shell/ANRemoteControl.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/RemoteControlSource.h"
#include "Platform/SpaceMouse.h"
#include "Platform/UI/UiServices.h"
#include "Platform/UndoManager.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>

#include <array>
#include <cmath>
#include <dlfcn.h>

#include <linux/input-event-codes.h>

namespace {

// Fixture for a launched editor with a fake remote in place of the hardware. Tests drive the fake
// through mRemote, and the effects are read back from the document's animation clock and from the
// input devices. The 3D mouse fixtures build on it for its setup and teardown.
class RemoteControlTest : public shelltest::ShellFixture {
protected:
    void SetUp() override
    {
        shelltest::ShellFixture::SetUp();
        mUi = std::make_unique<platform::ScriptedUiServices>();
    }
    void TearDown() override
    {
        // mMain is null when a test ended before launching, so the document state is reset only
        // when there is an editor.
        if (mMain)
            mMain->SetDocumentState(QString(), false, false, false);
        shelltest::ShellFixture::TearDown();
        // Released after the base teardown, so the scripted UI services are still there while the
        // editor goes down.
        mUi.reset();
    }
    // Launches with a fake remote (installed or not) and the stored
    // preference.
    void launchWithRemote(bool installed, bool useRemote)
    {
        // The fake starts out in a local owner, which is then moved into the input devices.
        // mRemote is taken before that move and stays a borrowed pointer, not to be deleted here.
        auto fake = std::make_unique<platform::FakeRemoteControlSource>();
        fake->installed = installed;
        mRemote = fake.get();
        // The preference is written from the launch signal, once the step named "Preferences" has
        // run. That puts the value in the dictionary before the later launch steps, so a test sees
        // the stored choice take effect at launch rather than through the menu.
        mBeforeDidFinish = [useRemote](GVMain& main) {
            QObject::connect(&main, &GVMain::launchStepRan, &main, [&main, useRemote](const QString& step) {
                if (step == QStringLiteral("Preferences"))
                    main.oPrefObj()->mPrefDict()[QStringLiteral("genUseRemoteControl")] = useRemote;
            });
        };
        // The lambda captures the local owner by reference, so it has to run before this function
        // returns.
        launch([&fake](GVMain& main) { main.inputDevices().setRemoteControl(std::move(fake)); });
        ASSERT_TRUE(mMain->isDocumentOpen());
        clock()->setMAnimationOn(false);
        // Playback is stopped and the playhead put at 100 of 1000, so a test starts from a known
        // frame with room to step or wind either way.
        mMain->mDocObj()->setMEndTime(1000);
        clock()->setMPlayBackTime(100);
    }
    ANAnimation* clock() const { return mMain->mDocObj()->mAnimationObj(); }
    // Truncates the playback time to whole frames, so checks after free-running winding compare
    // integers.
    int playhead() const { return int(clock()->mPlayBackTime()); }
    QAction* useRemoteItem() const { return mMain->menuItemWithTag(7012); }
    static void waitMs(int ms)
    {
        // Keeps running the event loop until the time is up instead of sleeping, because the
        // winding timer can tick only while events are processed. Each pass is capped at 5 ms,
        // which limits the overshoot.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    std::unique_ptr<platform::ScriptedUiServices> mUi;
    // Owned by the editor's input devices after launchWithRemote and valid no longer than they
    // keep it.
    platform::FakeRemoteControlSource* mRemote = nullptr;
};

TEST_F(RemoteControlTest, UseRemoteControlIsOnAndCheckedOnlyWithAReader)
{
    launchWithRemote(true, false);
    ASSERT_EQ(mMain->inputDevices().remoteControl(), mRemote);
    EXPECT_FALSE(mRemote->isActive()) << "the preference is off";
    // Validation also brings the check mark up to date, so it runs before isChecked is read, here
    // and after the trigger below.
    ASSERT_TRUE(mMain->validateMenuItem(useRemoteItem()));
    EXPECT_FALSE(useRemoteItem()->isChecked());

    useRemoteItem()->trigger();
    EXPECT_TRUE(mRemote->isActive());
    EXPECT_TRUE(mMain->validateMenuItem(useRemoteItem()));
    EXPECT_TRUE(useRemoteItem()->isChecked());
    EXPECT_TRUE(platform::dictGet(mMain->oPrefObj()->mPrefDict(), QStringLiteral("genUseRemoteControl")).boolValue());

    // An export keeps it off.
    {
        // The guard marks an export as running until this block closes; the same item has to
        // validate again right after it.
        const ScopedExportRunning exporting;
        EXPECT_FALSE(mMain->validateMenuItem(useRemoteItem()));
    }

    // Back outside the guard. The item is a toggle, so this second trigger switches the remote off
    // and stores false.
    ASSERT_TRUE(mMain->validateMenuItem(useRemoteItem()));
    useRemoteItem()->trigger();
    EXPECT_FALSE(mRemote->isActive());
    EXPECT_FALSE(platform::dictGet(mMain->oPrefObj()->mPrefDict(), QStringLiteral("genUseRemoteControl")).boolValue());

    // A remote that fails to open leaves the preference off.
    mRemote->failActivation = true;
    // The preference was just stored as false, so the check below shows that a failed activation
    // does not write true merely because the user asked for it.
    ASSERT_TRUE(mMain->validateMenuItem(useRemoteItem()));
    useRemoteItem()->trigger();
    EXPECT_FALSE(mRemote->isActive());
    EXPECT_FALSE(platform::dictGet(mMain->oPrefObj()->mPrefDict(), QStringLiteral("genUseRemoteControl")).boolValue());
}

TEST_F(RemoteControlTest, WithoutARemoteThereIsNoReaderAndTheItemIsOff)
{
    // The preference asks for the remote but none is installed, so the missing hardware has to win
    // over the stored true.
    launchWithRemote(false, true);
    EXPECT_EQ(mMain->inputDevices().remoteControl(), nullptr);
    EXPECT_FALSE(mMain->validateMenuItem(useRemoteItem()));
    EXPECT_FALSE(useRemoteItem()->isChecked());
    mMain->SetUseRemoteControl(true); // nothing to switch on
    // This call and the one before have no expectation after them: the test passes if both return
    // normally with a null remote.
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
    // 100 + 5 for the press + 5 for the release = 110.
    EXPECT_EQ(playhead(), 110);
    mRemote->click(KEY_PREVIOUSSONG);
    mRemote->click(KEY_PREVIOUSSONG);
    // Two clicks back are four reports of 5 frames each: 110 - 20 = 90.
    EXPECT_EQ(playhead(), 90);
    // The key repeat of a held key is no new press or release.
    mRemote->press(KEY_NEXTSONG);
    // Value 2 is the kernel's autorepeat, beside 1 for press and 0 for release. If repeats
    // counted, the result below would be 110 instead of 90 + 5 + 5 = 100.
    mRemote->sendKey(KEY_NEXTSONG, 2);
    mRemote->sendKey(KEY_NEXTSONG, 2);
    mRemote->release(KEY_NEXTSONG);
    EXPECT_EQ(playhead(), 100);
    // Keys outside the table (index -1) and the menu buttons do nothing.
    for (int key : {KEY_A, KEY_VOLUMEUP, KEY_MENU, KEY_HOMEPAGE})
        mRemote->click(key);
    EXPECT_EQ(playhead(), 100);
    EXPECT_FALSE(clock()->mAnimationOn());
    // The stepping keys act at once on each report. The timer belongs to the winding keys, so the
    // count of started timers is still zero here.
    EXPECT_EQ(mMain->inputDevices().remoteControlTimersStarted(), 0);
    // Select plays and stops on its press only.
    mRemote->press(KEY_PLAYPAUSE);
    EXPECT_TRUE(clock()->mAnimationOn());
    mRemote->release(KEY_PLAYPAUSE);
    EXPECT_TRUE(clock()->mAnimationOn());
    // A click is a press and a release. The press stops playback and the release must not start it
    // again.
    mRemote->click(KEY_PLAYPAUSE);
    EXPECT_FALSE(clock()->mAnimationOn());
    // Inactive, the remote reaches nothing.
    mMain->ChooseUseRemoteControl();
    // Playback was on for a moment above, so the position is read afresh here instead of being
    // taken as 100.
    const int at = playhead();
    mRemote->click(KEY_NEXTSONG);
    EXPECT_EQ(playhead(), at);
}

TEST_F(RemoteControlTest, HoldingFastForwardWindsWithOneTimerAndResumesPlay)
{
    launchWithRemote(true, true);
    // Playing before the hold, so that the release has a playing state to restore; the second half
    // of the test covers the stopped case.
    clock()->setMAnimationOn(true);
    mRemote->press(KEY_FASTFORWARD);
    EXPECT_FALSE(clock()->mAnimationOn()) << "paused while held";
    EXPECT_TRUE(mMain->inputDevices().remoteControlTimerRunning());
    // Set again after the press, so the check below measures the winding alone, from a known
    // frame.
    clock()->setMPlayBackTime(100);
    // Repeats, and a second press, start no second timer.
    mRemote->sendKey(KEY_FASTFORWARD, 2);
    mRemote->press(KEY_FASTFORWARD);
    // The count is cumulative over the launch, not the number running now: 1 here, and 2 after the
    // rewind hold further down.
    EXPECT_EQ(mMain->inputDevices().remoteControlTimersStarted(), 1);
    waitMs(40);
    // How many ticks fit into 40 ms depends on the machine, so only the direction of the movement
    // is checked.
    EXPECT_GT(playhead(), 100);
    mRemote->release(KEY_FASTFORWARD);
    EXPECT_FALSE(mMain->inputDevices().remoteControlTimerRunning());
    EXPECT_TRUE(clock()->mAnimationOn()) << "resumed on release";

    // Stopped, rewinding leaves it stopped.
    clock()->setMAnimationOn(false);
    clock()->setMPlayBackTime(500);
    mRemote->press(KEY_REWIND);
    waitMs(40);
    // Read before the release. The final comparison therefore also shows that releasing a winding
    // key does not move the playhead, unlike the release of a stepping key.
    const int wound = playhead();
    EXPECT_LT(wound, 500);
    mRemote->release(KEY_REWIND);
    EXPECT_FALSE(clock()->mAnimationOn());
    EXPECT_EQ(mMain->inputDevices().remoteControlTimersStarted(), 2);
    // A winding tick due before would have come.
    ASSERT_TRUE(testsupport::letTimersFire(1, 10));
    EXPECT_EQ(playhead(), wound) << "no winding after the release";
}

TEST_F(RemoteControlTest, UnpluggingWhileWindingStopsIt)
{
    launchWithRemote(true, true);
    mRemote->press(KEY_REWIND);
    ASSERT_TRUE(mMain->inputDevices().remoteControlTimerRunning());
    // No release event is sent for the held key, so the unplugging itself has to stop the timer
    // and deactivate the remote. Otherwise the playhead would go on winding.
    mRemote->unplug();
    EXPECT_FALSE(mMain->inputDevices().remoteControlTimerRunning());
    EXPECT_FALSE(mRemote->isActive());
    EXPECT_FALSE(clock()->mAnimationOn());
    const int at = playhead();
    ASSERT_TRUE(testsupport::letTimersFire(1, 10));
    EXPECT_EQ(playhead(), at);
}

// The reader on its own: what it answers, and what its delegate hears.
class RecordingDelegate : public ANRemoteControlDelegate {
public:
    // Pairs of button index and pressed state, in the order in which they arrive.
    std::vector<std::pair<int, bool>> events;
    void RemoteControlButtonEvent(int index, bool buttonDown) override { events.emplace_back(index, buttonDown); }
};

TEST(ANRemoteControlReader, AnswersForItsRemoteAndTellsItsDelegateEveryButton)
{
    // Declared before the reader, so it is destroyed after it: the reader holds just a pointer to
    // its delegate.
    RecordingDelegate delegate;
    auto owned = std::make_unique<platform::FakeRemoteControlSource>();
    // Taken before the move below empties the owner; the reader then owns the source.
    platform::FakeRemoteControlSource* fake = owned.get();
    ANRemoteControl reader(&delegate, std::move(owned));
    EXPECT_EQ(reader.delegate(), &delegate);
    EXPECT_TRUE(reader.IsRemoteControlInstalled());
    EXPECT_FALSE(reader.IsRemoteControlActive());
    EXPECT_TRUE(reader.IsExclusiveActivity()) << "a new reader takes the remote for itself";

    reader.RemoteControlActivate();
    ASSERT_TRUE(reader.IsRemoteControlActive());
    reader.RemoteControlActivate();
    EXPECT_EQ(fake->activations, 1) << "an active reader is not opened again";
    fake->click(KEY_PLAYPAUSE);
    fake->press(KEY_FASTFORWARD);
    fake->sendKey(KEY_FASTFORWARD, 2); // the key repeat
    fake->release(KEY_FASTFORWARD);
    fake->click(KEY_A);
    // Six entries from the seven key events above, as the repeat adds none. A key outside the
    // table still reaches the delegate, with index -1, so ignoring it is the delegate's task and
    // not the reader's.
    const std::vector<std::pair<int, bool>> heard{{3, true}, {3, false}, {6, true}, {6, false}, {-1, true}, {-1, false}};
    EXPECT_EQ(delegate.events, heard);

    reader.SetRemoteControlActivity(false);
    EXPECT_FALSE(reader.IsRemoteControlActive());
    fake->click(KEY_PLAYPAUSE);
    // The size is still 6: the click did not get through to the delegate.
    EXPECT_EQ(delegate.events.size(), heard.size()) << "nothing while inactive";

    reader.SetExclusiveActivity(false);
    EXPECT_FALSE(reader.IsExclusiveActivity());
    // The setting is passed on to the source, not just remembered in the reader.
    EXPECT_FALSE(fake->isExclusiveActivity());
    fake->failActivation = true;
    reader.SetRemoteControlActivity(true);
    EXPECT_FALSE(reader.IsRemoteControlActive()) << "a remote that cannot be opened stays closed";
    // Changed long after construction, so the answer below has to come from the source at the time
    // of asking, not from a value kept by the reader.
    fake->installed = false;
    EXPECT_FALSE(reader.IsRemoteControlInstalled());
}

TEST_F(RemoteControlTest, TheApplicationIsTheReadersDelegate)
{
    launchWithRemote(true, true);
    ANRemoteControl* reader = mMain->inputDevices().gRemoteControl();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->delegate(), static_cast<ANRemoteControlDelegate*>(mMain.get()));
    EXPECT_TRUE(reader->IsRemoteControlActive());
    // The timer exists only during a hold: null before it, set while the key is down, null again
    // after the release.
    EXPECT_EQ(mMain->inputDevices().gRemoteControlTimer(), nullptr);
    // Goes straight to the delegate, past the fake source and the key table. It is a press without
    // a release, hence one step: 100 + 5 = 105.
    reader->delegate()->RemoteControlButtonEvent(platform::kRemoteRight, true);
    EXPECT_EQ(playhead(), 105);
    mRemote->press(KEY_REWIND);
    EXPECT_NE(mMain->inputDevices().gRemoteControlTimer(), nullptr) << "held: the winding timer";
    mRemote->release(KEY_REWIND);
    EXPECT_EQ(mMain->inputDevices().gRemoteControlTimer(), nullptr);
}

// ---- 3D mouse

class SpaceMouseShellTest : public RemoteControlTest {};

TEST_F(SpaceMouseShellTest, WithoutTheLibraryNothingIsRegistered)
{
    // A library name that cannot be loaded leaves the editor without a device, and its client ID
    // stays 0.
    launch([](GVMain& main) { main.inputDevices().setSpaceMouseLibrary(QStringLiteral("libspnav-not-here.so.0")); });
    EXPECT_EQ(mMain->inputDevices().spaceMouse(), nullptr);
    EXPECT_EQ(mMain->fConnexionClientID(), 0);
    GVGLView* view = mMain->workingView();
    ASSERT_NE(view, nullptr);
    const GVCamera before = view->CurrentGVCamera();
    // Nobody is registered: no record moves anything.
    GVMain::ConnexionDeviceState state;
    // The record carries 0, the same value as the unregistered client ID. Comparing the two IDs
    // alone would let it through, so this shows that 0 does not count as a client.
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
    // A copy, while camera(7) itself gives access to the view's own camera, which is why the test
    // can assign to it below.
    const GVCamera saved = view->camera(7);
    const auto same = [](const GVCamera& a, const GVCamera& b) {
        // Exact float comparison is right here, because the expected camera comes from the same
        // camera calls with the same arguments as the device's moves.
        return a.ex == b.ex && a.ey == b.ey && a.ez == b.ez && a.tx == b.tx && a.ty == b.ty && a.tz == b.tz &&
               a.zo == b.zo && a.di == b.di && a.th == b.th && a.ph == b.ph && a.ho == b.ho;
    };
    GVMain::ConnexionDeviceState state;
    state.client = mMain->fConnexionClientID();
    state.command = GVMainInputDevices::kConnexionCmdHandleAxis;
    // The last two axes are nonzero on purpose. The hand-made moves leave them out, so the
    // comparison fails if the handler starts using them.
    const short axes[6] = {50, -75, 100, 25, 9, 9};
    std::copy(std::begin(axes), std::end(axes), state.axis);

    for (const bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        GVCamera start = saved;
        start.ho = ortho ? 1 : 0;
        // The moves the axes stand for, done by hand.
        view->camera(7) = start;
        if (!ortho) {
            // Perspective: axis 0 pans by 50 / -25 = -2, axis 2 zooms by 100 / 50 = 2, and axes 3
            // and 1 rotate by 25 / 25 = 1 and -75 / 25 = -3.
            view->CameraTranslateX(50.0f / -25.0f, 0, 0, view);
            view->CameraIncreaseZoom(100.0f / 50.0f);
            view->CameraRotateEyeX(25.0f / 25.0f, -75.0f / 25.0f);
        } else {
            // Orthographic: axis 1 pans instead of rotating, so the move is 2 and -3 with the sign
            // of the push kept. Axis 3 has no effect.
            view->CameraTranslateX(50.0f / 25.0f, -75.0f / 25.0f, 0, view);
            view->CameraIncreaseZoom(100.0f / 50.0f);
        }
        const GVCamera expected = view->camera(7);
        ASSERT_FALSE(same(start, expected)) << "the moves change the camera";

        // Another client's record, and another command, change nothing.
        view->camera(7) = start;
        // Each copy differs from the good record in one field, so a camera that moved would point
        // to the check that let it through.
        GVMain::ConnexionDeviceState other = state;
        other.client = state.client + 1;
        mMain->ConnexionMessageHandler(other);
        other = state;
        other.command = 2;
        mMain->ConnexionMessageHandler(other);
        EXPECT_TRUE(same(view->camera(7), start));

        // The camera still stands at the start pose after the two ignored records, so one accepted
        // record has to land exactly on the expected one.
        mMain->ConnexionMessageHandler(state);
        EXPECT_TRUE(same(view->camera(7), expected));
    }
    view->camera(7) = saved;
}

// The sprites view looks through the camera object playing: the device
// moves that camera's sprite, as one "Camera Change" step a device state,
// and leaves the view's own cameras alone.
class SpritesViewSpaceMouseTest : public RemoteControlTest {
protected:
    void SetUp() override
    {
        RemoteControlTest::SetUp();
        // The loader maps a library once per process, so the functions looked up here work on the
        // same state as the copy the editor loads from this path.
        mLib = dlopen(QFile::encodeName(testsupport::fakeSpnavLibrary()).constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(mLib, nullptr) << dlerror();
        mSend = reinterpret_cast<void (*)(int, int, int, int, int, int)>(dlsym(mLib, "fake_spnav_send"));
        mPolls = reinterpret_cast<int (*)()>(dlsym(mLib, "fake_spnav_polls"));
        ASSERT_TRUE(mSend && mPolls);
        launch([](GVMain& main) { main.inputDevices().setSpaceMouseLibrary(testsupport::fakeSpnavLibrary()); });
        ASSERT_NE(mMain->inputDevices().spaceMouse(), nullptr);
        mMain->SetDocumentState(QStringLiteral("/tmp/x.anm"), true, true, false);
        view = mMain->workingView();
        ASSERT_NE(view, nullptr);
        // The device moves the camera only while the editor is in front.
        ASSERT_TRUE(shelltest::bringToFront(view->window()));
        ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    }
    void TearDown() override
    {
        // The undo manager is shared, so its actions are dropped before the editor and the sprites
        // they may refer to go away.
        ANUndo::sharedUndoManager()->removeAllActions();
        RemoteControlTest::TearDown();
        // The library is closed after the base teardown, so the editor does not lose its driver
        // while it is still up. The handle is null if loading failed.
        if (mLib)
            dlclose(mLib);
    }
    // Cameras made the way the object factory makes them.
    void openCameras(std::initializer_list<const char*> names)
    {
        platform::Array items;
        for (const char* name : names) {
            platform::Dict item = GVObjectFactory(nullptr).MakeKindDict(4026);
            item[QStringLiteral("name")] = QString::fromLatin1(name);
            items.push_back(item);
        }
        ASSERT_TRUE(mMain->oSpritesObj()->LoadSpritesDict(platform::Dict{{QStringLiteral("subItems"), items}}));
        view->CameraSetView(kViewSprites);
        // Loading may leave actions behind. Clearing them means that what a test finds on the undo
        // stack came from the device.
        ANUndo::sharedUndoManager()->removeAllActions();
    }
    GVSprite* sprite(int index) const
    {
        // The index counts the root's direct children, in the order of the names given to
        // openCameras; the result is null where there is no such child.
        GVTreeNode* node = mMain->oSpritesObj()->mRootNode()->childAtIndex(index);
        return node ? node->mSpriteOfItem() : nullptr;
    }
    static std::array<float, 6> eyeAndTarget(GVSprite* s)
    {
        std::array<float, 6> v{};
        // Parameters 17 to 22 in sequence: the eye's x, y and z, then the target's.
        for (int i = 0; i < 6; ++i)
            v[size_t(i)] = s->GetTimeParameter(17 + i);
        return v;
    }
    // One motion record through the driver, read by the editor.
    void send(const std::array<int, 6>& axes)
    {
        // Counted before sending. Read afterwards, the count could already include the poll that
        // fetched this record, and the wait would then depend on yet another one.
        const int polls = mPolls();
        mSend(axes[0], axes[1], axes[2], axes[3], axes[4], axes[5]);
        ASSERT_TRUE(shelltest::waitFor([&] { return mPolls() > polls; }, 2000));
        // The poll shows that the driver was asked, not that the move was applied, so pending work
        // is let through before the caller looks.
        shelltest::settle();
    }
    static bool same(const GVCamera& a, const GVCamera& b)
    {
        return a.ex == b.ex && a.ey == b.ey && a.ez == b.ez && a.tx == b.tx && a.ty == b.ty && a.tz == b.tz &&
               a.zo == b.zo && a.di == b.di && a.th == b.th && a.ph == b.ph && a.ho == b.ho;
    }

    void* mLib = nullptr;
    // Both function pointers lead into mLib and are valid only while it is open.
    void (*mSend)(int, int, int, int, int, int) = nullptr;
    int (*mPolls)() = nullptr;
    GVGLView* view = nullptr;
};

TEST_F(SpritesViewSpaceMouseTest, AxesMoveTheCameraObjectAsOneUndoableChange)
{
    constexpr double kPi = 3.14159265358979;
    openCameras({"Cam"});
    GVSprite* cam = sprite(0);
    auto* object = dynamic_cast<GVGLCamera*>(cam->mCastOfSprite());
    ASSERT_NE(object, nullptr);
    const std::array<float, 6> start = eyeAndTarget(cam);
    ASSERT_EQ(start, (std::array<float, 6>{0, 0, 928, 0, 0, 0}));
    // World units a pixel of the view at the camera's distance (928; the
    // orthographic camera's zoom is 1).
    ASSERT_EQ(object->mCamera_().zo, 1.0f);
    // The visible height at distance d is 2 * d * tan(fo / 2). Divided by the view's height in
    // pixels, that gives world units for one pixel, here with d = 928.
    const double perPixel = 2.0 * std::tan(object->mCamera_().fo * 0.5 * kPi / 180.0) / view->height() * 928.0;
    // The eye starts on the z axis, at 90 degrees. 250 / 25 = 10 degrees more makes 100, so it
    // ends near x = -161 and z = 914, still 928 from the target.
    const float orbit = float(928 * std::cos(100 * kPi / 180)), orbitZ = float(928 * std::sin(100 * kPi / 180));
    const struct {
        const char* name;
        bool ortho;
        std::array<int, 6> axes;
        // Expected pose after the push. Panning by -50 / -25 = 2 pixels shifts eye and target
        // alike, while zooming by 100 / 50 = 2 steps of 25 units moves just the eye, from 928 to
        // 978.
        std::array<float, 6> eyeAndTarget;
    } cases[] = {
        // Perspective: tx pans against the push, 25 axis units a pixel.
        {"pan", false, {-50, 0, 0, 0, 0, 0}, {float(2 * perPixel), 0, 928, float(2 * perPixel), 0, 0}},
        // tz is the wheel zoom, 50 axis units a wheel step of 25 units.
        {"zoom", false, {0, 0, 100, 0, 0, 0}, {0, 0, 978, 0, 0, 0}},
        // rx orbits by a degree each 25 axis units.
        {"orbit", false, {0, 0, 0, 250, 0, 0}, {orbit, 0, orbitZ, 0, 0, 0}},
        // Orthographic: tx and ty pan with the push, and nothing orbits.
        {"orthographic pan", true, {50, -75, 0, 250, 0, 0},
         {float(2 * perPixel), float(-3 * perPixel), 928, float(2 * perPixel), float(-3 * perPixel), 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        object->SetOrtho(c.ortho);
        // Snapshots of the view's own cameras, which must come through unchanged, since the push
        // belongs to the camera object.
        const GVCamera seven = view->camera(kViewDefault);
        const GVCamera eight = view->camera(kViewSprites);
        send(c.axes);
        const auto got = eyeAndTarget(cam);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_NEAR(got[i], c.eyeAndTarget[i], 0.05f) << i;
        EXPECT_EQ(view->mCurrCamIdx(), kViewSprites);
        EXPECT_TRUE(same(view->camera(kViewDefault), seven));
        EXPECT_TRUE(same(view->camera(kViewSprites), eight));
        platform::UndoManager* undo = ANUndo::sharedUndoManager();
        ASSERT_TRUE(undo->canUndo());
        EXPECT_EQ(undo->undoActionName(), QStringLiteral("Camera Change"));
        undo->undo();
        // Compared exactly, unlike the move itself: undo has to bring back the stored values, not
        // compute an inverse move that could drift.
        EXPECT_EQ(eyeAndTarget(cam), start);
        EXPECT_FALSE(undo->canUndo()) << "one step for the device state";
        // The undo above left a redo entry; clearing it gives the next case an empty history.
        undo->removeAllActions();
    }
    object->SetOrtho(false);

    // All axes at once: still one step, which takes them all back.
    send({-50, 30, 100, 250, 0, 0});
    // Pan, zoom and orbit come from one record here. Were they separate steps, the single undo
    // below would leave part of the move in place and canUndo would still be true.
    EXPECT_NE(eyeAndTarget(cam), start);
    ANUndo::sharedUndoManager()->undo();
    EXPECT_EQ(eyeAndTarget(cam), start);
    EXPECT_FALSE(ANUndo::sharedUndoManager()->canUndo());
}

TEST_F(SpritesViewSpaceMouseTest, SeveralCamerasRefuseAndWithoutOneTheDefaultViewMoves)
{
    // Two cameras playing, neither the current sprite: the timeline tells
    // the user, and nothing moves.
    openCameras({"A", "B"});
    // Clears the current sprite, so neither camera is singled out as the one to move.
    mMain->oSpritesObj()->SelectSprite(nullptr, false);
    const auto a = eyeAndTarget(sprite(0));
    const auto b = eyeAndTarget(sprite(1));
    const GVCamera seven = view->camera(kViewDefault);
    const GVCamera eight = view->camera(kViewSprites);
    mUi->expectAlerts(1);
    // The record would cause several moves, yet exactly one alert may come up: the refusal is made
    // once for the device state, not per axis.
    send({-50, 30, 100, 250, 0, 0});
    ASSERT_EQ(mUi->alerts.size(), 1u);
    EXPECT_EQ(mUi->alerts[0].title, QStringLiteral("Multiple Cameras"));
    EXPECT_EQ(eyeAndTarget(sprite(0)), a);
    EXPECT_EQ(eyeAndTarget(sprite(1)), b);
    EXPECT_TRUE(same(view->camera(kViewDefault), seven));
    EXPECT_TRUE(same(view->camera(kViewSprites), eight));
    // A refused move must not leave an empty "Camera Change" step behind.
    EXPECT_FALSE(ANUndo::sharedUndoManager()->canUndo());

    // No camera sprite: the default view's camera takes every move and
    // stays current, as for the wheel.
    ASSERT_TRUE(mMain->oSpritesObj()->LoadSpritesDict(platform::Dict{{QStringLiteral("subItems"), platform::Array{}}}));
    view->CameraSetView(kViewSprites);
    // The moves the axes stand for, done by hand on view 7.
    const GVCamera start = view->camera(kViewDefault);
    view->CameraSetView(kViewDefault);
    view->CameraTranslateX(-50.0f / -25.0f, 0, 0, view);
    // Two wheel steps of 25 units make 50. The pan is 2 and the rotation 10 and 1.2 degrees. The
    // comparison below is exact, so these calls have to keep matching the editor's arguments and
    // order.
    view->CameraAddDistance(100.0f / 50.0f * 25.0f, false);
    view->CameraRotateEyeX(250.0f / 25.0f, 30.0f / 25.0f);
    const GVCamera expected = view->camera(kViewDefault);
    ASSERT_FALSE(same(expected, start));
    // Undoes the hand-made moves, so the device starts from the same pose as they did.
    view->camera(kViewDefault) = start;
    view->CameraSetView(kViewSprites);
    // Taken after switching back to the sprites view, so it holds that view's camera as the device
    // finds it.
    const GVCamera sprites = view->camera(kViewSprites);
    send({-50, 30, 100, 250, 0, 0});
    // The push itself switches the current camera from the sprites view's to the default one, and
    // the sprites view's camera keeps its pose.
    EXPECT_EQ(view->mCurrCamIdx(), kViewDefault);
    EXPECT_TRUE(same(view->camera(kViewDefault), expected));
    EXPECT_TRUE(same(view->camera(kViewSprites), sprites));
}

} // namespace
