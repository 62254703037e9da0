#include "Platform/SpaceMouse.h"

#include <QDebug>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <dlfcn.h>
#include <sys/socket.h>

// After every Qt header: the library's header defines names Qt uses.
#include <spnav.h>

namespace platform {

struct SpaceMouse::Library {
    void* handle = nullptr;
    int (*open)() = nullptr;
    int (*close)() = nullptr;
    int (*fd)() = nullptr;
    int (*pollEvent)(spnav_event*) = nullptr;
    ~Library()
    {
        if (handle)
            dlclose(handle);
    }
};

QString SpaceMouse::defaultLibrary()
{
    return QStringLiteral("libspnav.so.0");
}

SpaceMouse::SpaceMouse(const QString& libraryFile)
{
    if (libraryFile.isEmpty())
        return;
    auto lib = std::make_unique<Library>();
    lib->handle = dlopen(QFile::encodeName(libraryFile).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib->handle)
        return; // no 3D mouse on this machine
    lib->open = reinterpret_cast<int (*)()>(dlsym(lib->handle, "spnav_open"));
    lib->close = reinterpret_cast<int (*)()>(dlsym(lib->handle, "spnav_close"));
    lib->fd = reinterpret_cast<int (*)()>(dlsym(lib->handle, "spnav_fd"));
    lib->pollEvent = reinterpret_cast<int (*)(spnav_event*)>(dlsym(lib->handle, "spnav_poll_event"));
    if (!lib->open || !lib->close || !lib->fd || !lib->pollEvent) {
        qWarning("3D mouse: %s lacks the functions it needs", qPrintable(libraryFile));
        return;
    }
    mLib = std::move(lib);
}

SpaceMouse::~SpaceMouse()
{
    close();
}

bool SpaceMouse::open()
{
    if (mOpen)
        return true;
    if (!mLib)
        return false;
    if (mLib->open() == -1)
        return false;
    // Polling a connection that failed aborts inside the library.
    const int fd = mLib->fd();
    if (fd < 0) {
        mLib->close();
        return false;
    }
    mOpen = true;
    mNotifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(mNotifier, &QSocketNotifier::activated, mNotifier, [this] { readEvents(); });
    return true;
}

void SpaceMouse::close()
{
    if (!mOpen)
        return;
    mOpen = false;
    if (mNotifier) {
        // close() may run from the notifier's own signal.
        mNotifier->setEnabled(false);
        mNotifier->deleteLater();
        mNotifier = nullptr;
    }
    mLib->close();
}

void SpaceMouse::readEvents()
{
    if (!mOpen)
        return;
    // A daemon that went away leaves the socket readable at its end:
    // without this, the loop would wake for ever with nothing to read.
    const int fd = mLib->fd();
    char peek = 0;
    const ssize_t n = fd < 0 ? 0 : ::recv(fd, &peek, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        qInfo("3D mouse: the driver's connection ended");
        close();
        if (mLost)
            mLost();
        return;
    }
    spnav_event event;
    // Bounded, so that a flood still lets the event loop run.
    for (int i = 0; i < 256 && mOpen && mLib->pollEvent(&event) > 0; ++i) {
        if (event.type != SPNAV_EVENT_MOTION || !mMotion)
            continue;
        const SpaceMouseMotion motion{event.motion.x, event.motion.y, event.motion.z,
                                      event.motion.rx, event.motion.ry, event.motion.rz};
        mMotion(motion);
    }
}

} // namespace platform
