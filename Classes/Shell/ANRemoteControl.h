// The remote control's reader: it opens the machine's remote (exclusively
// unless told otherwise, so its keys reach no other program while it is in
// use) and tells its delegate of every press and release of a button, by
// the button's index (platform::RemoteButton, -1 for a key outside the
// table). The device itself is read by a platform::RemoteControlSource:
// the kernel's input devices unless another source is handed in.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace platform {
class RemoteControlSource;
}

// Who hears the remote's buttons.
class ANRemoteControlDelegate {
public:
    virtual ~ANRemoteControlDelegate();
    virtual void RemoteControlButtonEvent(int index, bool buttonDown) = 0;
};

class ANRemoteControl {
public:
    // Inactive, exclusive; the delegate is not owned (null: nobody hears).
    explicit ANRemoteControl(ANRemoteControlDelegate* delegate,
                             std::unique_ptr<platform::RemoteControlSource> source = nullptr);
    // Deactivates first.
    ~ANRemoteControl();
    ANRemoteControl(const ANRemoteControl&) = delete;
    ANRemoteControl& operator=(const ANRemoteControl&) = delete;

    ANRemoteControlDelegate* delegate() const { return mDelegate; }
    // A remote is there now.
    bool IsRemoteControlInstalled() const;
    // The remote is open and its buttons are heard.
    bool IsRemoteControlActive() const;
    // Opens the remote (nothing when already active; inactive when it
    // cannot be opened); the sender is not used.
    void RemoteControlActivate(QObject* sender = nullptr);
    void RemoteControlDeactivate(QObject* sender = nullptr);
    void SetRemoteControlActivity(bool active);
    // Whether an activation takes the remote for this program alone.
    bool IsExclusiveActivity() const;
    void SetExclusiveActivity(bool exclusive);

    // The device layer that reads the remote.
    platform::RemoteControlSource* source() const { return mSource.get(); }
    // Told when the remote went away while active (it is inactive then).
    void setLostHandler(std::function<void()> handler);

private:
    ANRemoteControlDelegate* mDelegate = nullptr;
    std::unique_ptr<platform::RemoteControlSource> mSource;
};
