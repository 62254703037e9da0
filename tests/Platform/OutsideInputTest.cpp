// The outside input devices: which input devices count as remotes, how
// their key events become buttons, what happens when a device or the 3D
// mouse's daemon goes away. The daemon is a stand-in library loaded the
// way the real one is.
#include "Platform/RemoteControlSource.h"
#include "Platform/SpaceMouse.h"
#include "tests/TestSupport.h"

#include <QFile>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

namespace {

using namespace platform;

// Keys without a button give -1, among them the ordinary KEY_A and KEY_ENTER, the code 0, the top
// code KEY_MAX and a negative one, so the lookup must cope with codes outside the table.
TEST(RemoteKeyTable, MapsTheTransportAndMenuKeysAndNothingElse)
{
    const std::pair<int, int> cases[] = {
        {KEY_VOLUMEUP, kRemoteMenuUp},  {KEY_VOLUMEDOWN, kRemoteMenuDown}, {KEY_MENU, kRemoteMenu},
        {KEY_PLAYPAUSE, 3},             {KEY_NEXTSONG, 4},                 {KEY_PREVIOUSSONG, 5},
        {KEY_FASTFORWARD, 6},           {KEY_REWIND, 7},                   {KEY_HOMEPAGE, kRemoteHome},
        {KEY_A, -1},                    {KEY_ENTER, -1},                   {0, -1},
        {KEY_MAX, -1},                  {-5, -1},
    };
    for (const auto& [key, index] : cases)
        EXPECT_EQ(remoteButtonForKey(key), index) << key;
}

TEST(RemoteDeviceKinds, OnlyRemotesAreTakenNeverKeyboardsOrPointers)
{
    struct Case {
        const char* what;
        std::set<int> keys;
        bool pointer;
        bool remote;
    };
    // A playback key alone is not enough, as one letter key or pointer axes turn the device down.
    // KEY_ENTER does not count as a letter: the remote with arrows and OK has it and is accepted.
    // Power or volume keys by themselves do not make a remote either.
    const Case cases[] = {
        {"media remote", {KEY_PLAYPAUSE, KEY_NEXTSONG, KEY_PREVIOUSSONG, KEY_VOLUMEUP, KEY_MENU}, false, true},
        {"remote with arrows and OK", {KEY_UP, KEY_DOWN, KEY_ENTER, KEY_FASTFORWARD, KEY_REWIND}, false, true},
        {"keyboard with media keys", {KEY_Q, KEY_A, KEY_Z, KEY_ENTER, KEY_PLAYPAUSE, KEY_NEXTSONG}, false, false},
        {"keyboard with one letter", {KEY_M, KEY_PLAYPAUSE}, false, false},
        {"mouse with media buttons", {BTN_LEFT, KEY_PLAYPAUSE}, true, false},
        {"power button", {KEY_POWER}, false, false},
        {"volume knob", {KEY_VOLUMEUP, KEY_VOLUMEDOWN, KEY_MUTE}, false, false},
        {"nothing", {}, false, false},
    };
    for (const Case& c : cases) {
        RemoteDeviceCapabilities caps;
        caps.keys = c.keys;
        caps.pointerAxes = c.pointer;
        EXPECT_EQ(isRemoteControlDevice(caps), c.remote) << c.what;
    }
}

// The records an event device sends, written into a pipe.
class EventPipe {
public:
    // Both ends do not block, so a reader that has emptied the pipe gets an error at once instead
    // of hanging the test. If pipe2 fails, both ends keep their -1, which the reading test checks
    // before it goes on.
    EventPipe()
    {
        int fds[2];
        if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
            readEnd = fds[0];
            writeEnd = fds[1];
        }
    }
    ~EventPipe()
    {
        if (readEnd >= 0)
            close(readEnd);
        hangUp();
    }
    void send(int type, int code, int value)
    {
        input_event e{};
        e.type = static_cast<__u16>(type);
        e.code = static_cast<__u16>(code);
        e.value = value;
        // The record is written whole, since the reader takes a partial one as a lost device.
        // ASSERT_EQ leaves only this function on failure, so the test itself runs on.
        ASSERT_EQ(write(writeEnd, &e, sizeof e), ssize_t(sizeof e));
    }
    void key(int code, int value)
    {
        send(EV_KEY, code, value);
        // The kernel ends each group of events with a SYN_REPORT; sending it here makes the reader
        // skip records that are no keys.
        send(EV_SYN, SYN_REPORT, 0);
    }
    void hangUp()
    {
        if (writeEnd >= 0)
            close(writeEnd);
        writeEnd = -1;
    }
    int readEnd = -1;
    int writeEnd = -1;
};

TEST(RemoteEventReading, KeysAreReadUntilDrainedAndTheEndIsALoss)
{
    EventPipe p;
    ASSERT_GE(p.readEnd, 0);
    std::vector<RemoteKeyEvent> events;
    EXPECT_EQ(readRemoteKeyEvents(p.readEnd, &events), RemoteReadStatus::Drained) << "nothing yet";
    EXPECT_TRUE(events.empty());

    p.key(KEY_NEXTSONG, 1);
    p.key(KEY_NEXTSONG, 2);
    p.send(EV_MSC, MSC_SCAN, 0xc00b5);
    p.key(KEY_NEXTSONG, 0);
    // Seven records are waiting: three key events, a SYN_REPORT after each, and one scan code.
    // Only the three key events come back, with the values 1 for press, 2 for autorepeat and 0 for
    // release.
    EXPECT_EQ(readRemoteKeyEvents(p.readEnd, &events), RemoteReadStatus::Drained);
    ASSERT_EQ(events.size(), 3u) << "key events only";
    EXPECT_EQ(events[0].code, KEY_NEXTSONG);
    EXPECT_EQ(events[1].value, 2);
    EXPECT_EQ(events[2].value, 0);

    // A device that went away reads as the end: a loss, not "nothing yet",
    // else the readable descriptor would wake the loop for ever.
    events.clear();
    p.key(KEY_REWIND, 1);
    // With the write end closed, read still hands over the buffered records and then returns 0,
    // which is the end that has to count as Lost.
    p.hangUp();
    EXPECT_EQ(readRemoteKeyEvents(p.readEnd, &events), RemoteReadStatus::Lost);
    ASSERT_EQ(events.size(), 1u) << "what came before the end still counts";

    // A torn record is no event device.
    EventPipe torn;
    // Three bytes are fewer than one input_event; the write end stays open, so the short read and
    // not the end of the pipe causes the loss.
    ASSERT_EQ(write(torn.writeEnd, "abc", 3), 3);
    events.clear();
    EXPECT_EQ(readRemoteKeyEvents(torn.readEnd, &events), RemoteReadStatus::Lost);
    EXPECT_EQ(readRemoteKeyEvents(-1, &events), RemoteReadStatus::Lost);
}

TEST(RemoteControlSources, RepeatsAreIgnoredAndNothingArrivesWhileInactive)
{
    FakeRemoteControlSource fake;
    std::vector<std::pair<int, bool>> got;
    int lost = 0;
    fake.setButtonHandler([&](int index, bool pressed) { got.emplace_back(index, pressed); });
    fake.setLostHandler([&] { ++lost; });
    fake.press(KEY_PLAYPAUSE);
    EXPECT_TRUE(got.empty()) << "inactive";
    ASSERT_TRUE(fake.activate());
    fake.press(KEY_FASTFORWARD);
    fake.sendKey(KEY_FASTFORWARD, 2);
    fake.sendKey(KEY_FASTFORWARD, 2);
    fake.release(KEY_FASTFORWARD);
    fake.click(KEY_B);
    // KEY_FASTFORWARD is button 6, and its two repeats with value 2 leave no trace between press
    // and release. KEY_B has no button but still reaches the handler as -1, and the press made
    // before activate is not delivered later.
    const std::vector<std::pair<int, bool>> expected = {{6, true}, {6, false}, {-1, true}, {-1, false}};
    EXPECT_EQ(got, expected);
    fake.unplug();
    EXPECT_FALSE(fake.isActive());
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(fake.activate()) << "gone";
}

TEST(RemoteControlSources, EvdevSourceFindsNoRemoteAmongFilesThatAreNoDevices)
{
    testsupport::ScratchDir dir;
    // An ordinary file with the name of an event node: the name alone must not make it a device.
    ASSERT_TRUE(testsupport::writeFile(dir.file(QStringLiteral("event0")), QByteArray(96, '\0')));
    ASSERT_TRUE(testsupport::writeFile(dir.file(QStringLiteral("mouse0")), QByteArray()));
    EvdevRemoteControlSource source(dir.path());
    EXPECT_FALSE(source.isInstalled());
    EXPECT_TRUE(source.remoteDevicePaths().isEmpty());
    EXPECT_FALSE(source.activate());
    EXPECT_FALSE(source.isActive());
    EvdevRemoteControlSource missing(dir.file(QStringLiteral("no-such-folder")));
    EXPECT_FALSE(missing.isInstalled());
    EXPECT_TRUE(source.isExclusiveActivity()) << "remotes are taken for this program alone by default";
}

// ---- the 3D mouse on the stand-in library

class FakeSpnavLibrary {
public:
    // dlopen gives the same loaded copy to each caller naming the same file, so the calls made
    // here steer the state that a SpaceMouse on that path sees.
    FakeSpnavLibrary() : handle(dlopen(QFile::encodeName(testsupport::fakeSpnavLibrary()).constData(), RTLD_NOW | RTLD_LOCAL))
    {
        // The function pointers stay null when the library did not load, so a test checks handle
        // before it calls one.
        if (!handle)
            return;
        send = reinterpret_cast<void (*)(int, int, int, int, int, int)>(dlsym(handle, "fake_spnav_send"));
        hangUp = reinterpret_cast<void (*)()>(dlsym(handle, "fake_spnav_hang_up"));
        polls = reinterpret_cast<int (*)()>(dlsym(handle, "fake_spnav_polls"));
        refuse = reinterpret_cast<void (*)(int)>(dlsym(handle, "fake_spnav_refuse"));
        isOpen = reinterpret_cast<int (*)()>(dlsym(handle, "fake_spnav_is_open"));
        // The setting lives in the library and could outlast a test, so each new wrapper starts
        // from accepting connections.
        refuse(0);
    }
    ~FakeSpnavLibrary()
    {
        if (handle)
            dlclose(handle);
    }
    void* handle;
    void (*send)(int, int, int, int, int, int) = nullptr;
    void (*hangUp)() = nullptr;
    int (*polls)() = nullptr;
    void (*refuse)(int) = nullptr;
    int (*isOpen)() = nullptr;
};

void spinEvents(int ms)
{
    QElapsedTimer t;
    t.start();
    // processEvents returns early when nothing is pending, so the loop repeats until the whole
    // time is over and a descriptor that becomes readable late is still served.
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(SpaceMouseLibrary, MissingLibraryOrDaemonMeansNoMouse)
{
    SpaceMouse none(QStringLiteral("libspnav-that-is-not-here.so.0"));
    EXPECT_FALSE(none.libraryLoaded());
    EXPECT_FALSE(none.open());
    SpaceMouse empty{QString()};
    EXPECT_FALSE(empty.open());

    FakeSpnavLibrary lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    lib.refuse(1);
    SpaceMouse noDaemon(testsupport::fakeSpnavLibrary());
    EXPECT_TRUE(noDaemon.libraryLoaded());
    EXPECT_FALSE(noDaemon.open());
    // A connection without a descriptor is never polled (the real library
    // aborts there).
    lib.refuse(2);
    const int pollsBefore = lib.polls();
    EXPECT_FALSE(noDaemon.open());
    // A few passes of the event loop, in which a watch would have polled.
    ASSERT_TRUE(testsupport::letTimersFire(2, 5));
    EXPECT_EQ(lib.polls(), pollsBefore);
    lib.refuse(0);
}

TEST(SpaceMouseLibrary, MotionArrivesAndAVanishedDaemonIsClosedNotPolledForEver)
{
    FakeSpnavLibrary lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    SpaceMouse mouse(testsupport::fakeSpnavLibrary());
    std::vector<SpaceMouseMotion> got;
    int lost = 0;
    mouse.setMotionHandler([&](const SpaceMouseMotion& m) { got.push_back(m); });
    mouse.setLostHandler([&] { ++lost; });
    ASSERT_TRUE(mouse.open());
    lib.send(1, -2, 3, -4, 5, -6);
    lib.send(10, 0, 0, 0, 0, 0);
    spinEvents(30);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].x, 1);
    EXPECT_EQ(got[0].y, -2);
    EXPECT_EQ(got[0].rz, -6);
    EXPECT_EQ(got[1].x, 10);

    lib.hangUp();
    spinEvents(30);
    // The loss is reported once, although the loop goes on running after the connection has gone.
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(mouse.isOpen());
    EXPECT_FALSE(lib.isOpen()) << "the connection is closed";
    const int polls = lib.polls();
    ASSERT_TRUE(testsupport::letTimersFire(2, 10));
    EXPECT_EQ(lib.polls(), polls) << "no busy loop on the dead descriptor";
}

} // namespace
