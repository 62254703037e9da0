// A stand-in for the 3D-mouse client library, loaded by the tests through
// the same dlopen as the real one: the "daemon" is the far end of a socket
// pair the test writes motion records into or hangs up.
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include <spnav.h>

namespace {
int gFakeSpnavOurs = -1;
int gFakeSpnavDaemon = -1;
int gFakeSpnavPolls = 0;
int gFakeSpnavRefuse = 0; // 1: open fails, 2: open succeeds with no descriptor

struct FakeSpnavRecord {
    int axes[6];
};
} // namespace

extern "C" {

__attribute__((visibility("default"))) int spnav_open(void)
{
    if (gFakeSpnavRefuse == 1)
        return -1;
    if (gFakeSpnavRefuse == 2)
        return 0;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0)
        return -1;
    gFakeSpnavOurs = pair[0];
    gFakeSpnavDaemon = pair[1];
    return 0;
}

__attribute__((visibility("default"))) int spnav_close(void)
{
    if (gFakeSpnavOurs >= 0)
        close(gFakeSpnavOurs);
    gFakeSpnavOurs = -1;
    return 0;
}

__attribute__((visibility("default"))) int spnav_fd(void)
{
    return gFakeSpnavOurs;
}

// Like the real one: 0 when nothing whole is waiting (also at the end of
// the stream).
__attribute__((visibility("default"))) int spnav_poll_event(spnav_event* event)
{
    ++gFakeSpnavPolls;
    FakeSpnavRecord record;
    const ssize_t n = recv(gFakeSpnavOurs, &record, sizeof record, MSG_DONTWAIT);
    if (n != static_cast<ssize_t>(sizeof record))
        return 0;
    std::memset(event, 0, sizeof *event);
    event->motion.type = SPNAV_EVENT_MOTION;
    event->motion.x = record.axes[0];
    event->motion.y = record.axes[1];
    event->motion.z = record.axes[2];
    event->motion.rx = record.axes[3];
    event->motion.ry = record.axes[4];
    event->motion.rz = record.axes[5];
    return SPNAV_EVENT_MOTION;
}

// The test's side.
__attribute__((visibility("default"))) void fake_spnav_send(int x, int y, int z, int rx, int ry, int rz)
{
    const FakeSpnavRecord record{{x, y, z, rx, ry, rz}};
    if (send(gFakeSpnavDaemon, &record, sizeof record, 0) != static_cast<ssize_t>(sizeof record))
        return;
}

__attribute__((visibility("default"))) void fake_spnav_hang_up(void)
{
    if (gFakeSpnavDaemon >= 0)
        close(gFakeSpnavDaemon);
    gFakeSpnavDaemon = -1;
}

__attribute__((visibility("default"))) int fake_spnav_polls(void)
{
    return gFakeSpnavPolls;
}

__attribute__((visibility("default"))) void fake_spnav_refuse(int how)
{
    gFakeSpnavRefuse = how;
}

__attribute__((visibility("default"))) int fake_spnav_is_open(void)
{
    return gFakeSpnavOurs >= 0;
}
}
