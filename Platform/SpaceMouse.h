// The 3D mouse through the spacenavd client library, loaded at run time:
// a machine without the library (or without the daemon) has no 3D mouse
// and nothing else changes.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform {

// One motion report: translation and rotation axes as the daemon sends
// them.
struct SpaceMouseMotion {
    int x = 0, y = 0, z = 0;
    int rx = 0, ry = 0, rz = 0;
};

class SpaceMouse {
public:
    // The library's usual file names; a test names its own.
    static QString defaultLibrary();
    explicit SpaceMouse(const QString& libraryFile = defaultLibrary());
    ~SpaceMouse();
    SpaceMouse(const SpaceMouse&) = delete;
    SpaceMouse& operator=(const SpaceMouse&) = delete;

    // The library was found with every function this needs.
    bool libraryLoaded() const { return mLib != nullptr; }
    // Connects to the daemon; false when there is no library or no daemon.
    bool open();
    // Disconnects (also when the daemon went away).
    void close();
    bool isOpen() const { return mOpen; }

    // Motion reports, on the thread's event loop.
    void setMotionHandler(std::function<void(const SpaceMouseMotion&)> handler) { mMotion = std::move(handler); }
    // Told when the daemon's connection ended; the mouse is closed by then.
    void setLostHandler(std::function<void()> handler) { mLost = std::move(handler); }

private:
    struct Library;
    void readEvents();

    std::unique_ptr<Library> mLib;
    bool mOpen = false;
    QSocketNotifier* mNotifier = nullptr;
    std::function<void(const SpaceMouseMotion&)> mMotion;
    std::function<void()> mLost;
};

} // namespace platform
