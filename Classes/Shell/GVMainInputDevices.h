// The input devices beside the keyboard and the mouse: the remote control
// (play, step, wind, with its winding timer) and the 3D mouse (the working
// view's camera). Owned by the application controller, which keeps the
// commands' names and forwards them here.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class ANRemoteControl;
class GVMain;
class QTimer;

namespace platform {
class RemoteControlSource;
class SpaceMouse;
}

class GVMainInputDevices : public QObject {
    Q_OBJECT
public:
    explicit GVMainInputDevices(GVMain& main);
    ~GVMainInputDevices() override;

    // ---- the remote control
    // The remote's device layer; a test hands one in before the launch,
    // which otherwise reads the kernel's input devices. None when no
    // remote exists.
    void setRemoteControl(std::unique_ptr<platform::RemoteControlSource> source);
    platform::RemoteControlSource* remoteControl() const;
    // Made at launch: the reader (the application controller its
    // delegate), kept only when a remote is installed.
    void InitRemoteControl();
    // The reader (null without a remote) and the winding timer (null
    // unless a wind button is held).
    ANRemoteControl* gRemoteControl() const { return mRemoteControl.get(); }
    QTimer* gRemoteControlTimer() const { return mRemoteControlTimer.get(); }
    // Whether a remote is there, and whether it is in use.
    bool remoteControlInstalled() const;
    bool remoteControlActive() const;
    void RemoteControlButtonEvent(int index, bool pressed);
    void SetUseRemoteControl(bool use);
    // Toggles the remote's use and stores it in the preferences.
    void ChooseUseRemoteControl();
    void InitRemoteControlTimer(int direction);
    void ReleaseRemoteControlTimer();
    bool remoteControlTimerRunning() const { return mRemoteControlTimer != nullptr; }
    // How many winding timers were started (one per hold).
    int remoteControlTimersStarted() const { return mRemoteControlTimersStarted; }
    void LoopForward();
    void LoopRewind();

    // ---- the 3D mouse: registers with its driver when its library is
    // there. A test hands in the library's file before the launch.
    void InitNavigator();
    void ReleaseNavigator();
    void setSpaceMouseLibrary(const QString& fileName) { mSpaceMouseLibrary = fileName; }
    platform::SpaceMouse* spaceMouse() const { return mSpaceMouse.get(); }
    unsigned short fConnexionClientID() const { return m_fConnexionClientID; }
    // A device state for a client; only this client's axis data moves the
    // camera the working view shows (in the sprites view the camera object
    // playing, one "Camera Change" step a state).
    struct ConnexionDeviceState {
        unsigned short client = 0;
        unsigned short command = 0;
        short axis[6]{}; // tx, ty, tz, rx, ry, rz
    };
    static constexpr unsigned short kConnexionCmdHandleAxis = 3;
    void ConnexionMessageHandler(const ConnexionDeviceState& state);

    // Both devices let go (the controller's tear-down).
    void Release();

private:
    GVMain& mMain;
    std::unique_ptr<ANRemoteControl> mRemoteControl;
    bool mRemoteControlHandedIn = false;
    std::unique_ptr<QTimer> mRemoteControlTimer;
    int mRemoteControlTimersStarted = 0;
    // Whether play-back was running when winding began.
    bool mAnimationWasOn = false;
    QString mSpaceMouseLibrary;
    std::unique_ptr<platform::SpaceMouse> mSpaceMouse;
    unsigned short m_fConnexionClientID = 0;
};
