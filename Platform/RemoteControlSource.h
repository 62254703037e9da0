// The remote control: button presses and releases of an infrared or
// Bluetooth media remote, as indexes of one button table. The real source
// reads the kernel's input devices through libevdev; tests drive a fake.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class QSocketNotifier;
struct libevdev;

namespace platform {

// The button indexes the controller maps to commands: menu up and down,
// the menu button, select (play/stop), right and left (step), fast
// forward and rewind (wind), and the home button.
enum RemoteButton {
    kRemoteUnknown = -1,
    kRemoteMenuUp = 0,
    kRemoteMenuDown = 1,
    kRemoteMenu = 2,
    kRemotePlayPause = 3,
    kRemoteRight = 4,
    kRemoteLeft = 5,
    kRemoteFastForward = 6,
    kRemoteRewind = 7,
    kRemoteHome = 8,
    kRemoteButtonCount = 9
};

// The one table from kernel key codes to button indexes; -1 for any other
// key.
int remoteButtonForKey(int keyCode);

// What an input device can send, as far as telling a remote apart from a
// keyboard or a pointer matters.
struct RemoteDeviceCapabilities {
    std::set<int> keys;       // kernel key codes
    bool pointerAxes = false; // relative or absolute X/Y
};

// A remote: transport keys of the table, no letter keys and no pointer
// axes. A keyboard with media keys is no remote: grabbing it would take the
// desktop's typing away.
bool isRemoteControlDevice(const RemoteDeviceCapabilities& caps);

// Reads what is waiting on an event device's descriptor (non-blocking) and
// appends its key events (code, value). Drained: nothing more for now;
// Lost: end of file or an error such as a device that went away, after
// which the descriptor must be closed (it would stay readable forever).
struct RemoteKeyEvent {
    int code = 0;
    int value = 0;
};
enum class RemoteReadStatus { Drained, Lost };
RemoteReadStatus readRemoteKeyEvents(int fd, std::vector<RemoteKeyEvent>* events);

class RemoteControlSource {
public:
    // index (-1 for a key outside the table), pressed.
    using ButtonHandler = std::function<void(int index, bool pressed)>;

    virtual ~RemoteControlSource();
    // A remote exists now.
    virtual bool isInstalled() const = 0;
    virtual bool isActive() const = 0;
    // Starts reading; false (and inactive) when no remote could be opened.
    virtual bool activate() = 0;
    virtual void deactivate() = 0;
    void setActivity(bool active)
    {
        if (active)
            activate();
        else
            deactivate();
    }

    // Exclusive: the remote's keys reach no other program while active.
    bool isExclusiveActivity() const { return mExclusive; }
    void setExclusiveActivity(bool exclusive) { mExclusive = exclusive; }

    void setButtonHandler(ButtonHandler handler) { mButtonHandler = std::move(handler); }
    // Told when the remote went away while active (unplugged, its driver
    // gone): the source is inactive by then.
    void setLostHandler(std::function<void()> handler) { mLostHandler = std::move(handler); }

protected:
    // One key event of the kernel's kind: value 1 press, 0 release, 2 the
    // key repeat, which is no new press and is ignored.
    void deliverKey(int keyCode, int value);
    void deliverLost();

private:
    bool mExclusive = true;
    ButtonHandler mButtonHandler;
    std::function<void()> mLostHandler;
};

// The kernel's input devices (/dev/input/event*), read through libevdev.
// Only devices that are remotes are opened for reading (and grabbed when
// exclusive); reading happens on the thread's event loop.
class EvdevRemoteControlSource : public RemoteControlSource {
public:
    // The folder holding the event devices (tests give another).
    explicit EvdevRemoteControlSource(const QString& inputFolder = QStringLiteral("/dev/input"));
    ~EvdevRemoteControlSource() override;

    bool isInstalled() const override;
    bool isActive() const override { return !mDevices.empty(); }
    bool activate() override;
    void deactivate() override;

    // The remotes among the devices now (paths).
    QStringList remoteDevicePaths() const;

private:
    struct Device;
    void readDevice(Device* device);
    void closeDevice(Device* device);

    QString mInputFolder;
    std::vector<std::unique_ptr<Device>> mDevices;
};

// A source whose remote is a script: tests press, release and unplug.
class FakeRemoteControlSource : public RemoteControlSource {
public:
    bool installed = true;
    bool failActivation = false;
    int activations = 0;

    bool isInstalled() const override { return installed; }
    bool isActive() const override { return mActive; }
    bool activate() override;
    void deactivate() override { mActive = false; }

    // Kernel key codes and values, as the device would send them; nothing
    // reaches the handler while inactive.
    void sendKey(int keyCode, int value);
    void press(int keyCode) { sendKey(keyCode, 1); }
    void release(int keyCode) { sendKey(keyCode, 0); }
    void click(int keyCode)
    {
        press(keyCode);
        release(keyCode);
    }
    // The remote is unplugged: inactive, and the lost handler is told.
    void unplug();

private:
    bool mActive = false;
};

} // namespace platform
