#include "Platform/RemoteControlSource.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <libevdev/libevdev.h>

namespace platform {

namespace {

struct RemoteKeyRow {
    int key;
    int index;
};
// The one key table.
constexpr RemoteKeyRow kRemoteKeyTable[] = {
    {KEY_VOLUMEUP, kRemoteMenuUp},       {KEY_VOLUMEDOWN, kRemoteMenuDown}, {KEY_MENU, kRemoteMenu},
    {KEY_PLAYPAUSE, kRemotePlayPause},   {KEY_NEXTSONG, kRemoteRight},      {KEY_PREVIOUSSONG, kRemoteLeft},
    {KEY_FASTFORWARD, kRemoteFastForward}, {KEY_REWIND, kRemoteRewind},    {KEY_HOMEPAGE, kRemoteHome},
};

// A remote sends at least one of these.
constexpr int kRemoteTransportKeys[] = {KEY_PLAYPAUSE, KEY_NEXTSONG, KEY_PREVIOUSSONG, KEY_FASTFORWARD, KEY_REWIND};

// Key codes follow the rows of a keyboard, not the alphabet, so the letters form three separate
// ranges: Q to P, A to L and Z to M.
bool isLetterKey(int code)
{
    return (code >= KEY_Q && code <= KEY_P) || (code >= KEY_A && code <= KEY_L) || (code >= KEY_Z && code <= KEY_M);
}

RemoteDeviceCapabilities capabilitiesOf(libevdev* dev)
{
    RemoteDeviceCapabilities caps;
    for (int code = 0; code <= KEY_MAX; ++code)
        if (libevdev_has_event_code(dev, EV_KEY, static_cast<unsigned>(code)))
            caps.keys.insert(code);
    caps.pointerAxes = libevdev_has_event_code(dev, EV_REL, REL_X) || libevdev_has_event_code(dev, EV_REL, REL_Y) ||
                       libevdev_has_event_code(dev, EV_ABS, ABS_X) || libevdev_has_event_code(dev, EV_ABS, ABS_Y);
    return caps;
}

// Opens an event device and describes it; -1 when it cannot be read (no
// permission: the user is not in the "input" group).
int openEventDevice(const QString& path, libevdev** dev)
{
    *dev = nullptr;
    // Non-blocking, because readRemoteKeyEvents reads until the kernel answers EAGAIN; a blocking
    // descriptor would stall the event loop there.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (libevdev_new_from_fd(fd, dev) < 0) {
        *dev = nullptr;
        ::close(fd);
        return -1;
    }
    return fd;
}

QStringList eventDevicePaths(const QString& folder)
{
    QStringList paths;
    const QDir dir(folder);
    // Device nodes are not regular files, so QDir lists them only with the System filter.
    for (const QString& name : dir.entryList({QStringLiteral("event*")}, QDir::System | QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

} // namespace

int remoteButtonForKey(int keyCode)
{
    for (const RemoteKeyRow& row : kRemoteKeyTable)
        if (row.key == keyCode)
            return row.index;
    return kRemoteUnknown;
}

// A single letter key or X/Y axis rules a device out, whatever else it has: KEY_A with
// KEY_PLAYPAUSE is a keyboard. Volume keys alone are not enough either, since they are not among
// the transport keys.
bool isRemoteControlDevice(const RemoteDeviceCapabilities& caps)
{
    if (caps.pointerAxes)
        return false;
    for (int code : caps.keys)
        if (isLetterKey(code))
            return false;
    for (int key : kRemoteTransportKeys)
        if (caps.keys.count(key))
            return true;
    return false;
}

RemoteReadStatus readRemoteKeyEvents(int fd, std::vector<RemoteKeyEvent>* events)
{
    // Bounded: a device that never stops sending still lets the event loop
    // run between batches.
    for (int batch = 0; batch < 64; ++batch) {
        input_event records[32];
        const ssize_t n = ::read(fd, records, sizeof records);
        if (n < 0) {
            // A signal interrupted the read before any data came; the retry uses up one of the 64
            // rounds.
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return RemoteReadStatus::Drained;
            return RemoteReadStatus::Lost; // ENODEV and the rest
        }
        if (n == 0)
            return RemoteReadStatus::Lost;
        if (n % static_cast<ssize_t>(sizeof(input_event)) != 0)
            return RemoteReadStatus::Lost; // not an event device
        for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof(input_event)); ++i)
            if (records[i].type == EV_KEY)
                events->push_back({records[i].code, records[i].value});
    }
    // Reached after 64 rounds, at most 64 * 32 = 2048 records. More may still be waiting; the
    // descriptor then stays readable, so the notifier fires again.
    return RemoteReadStatus::Drained;
}

// ---- the source -----------------------------------------------------------------

RemoteControlSource::~RemoteControlSource() = default;

void RemoteControlSource::deliverKey(int keyCode, int value)
{
    if (value != 0 && value != 1)
        return; // 2: the key repeat
    if (mButtonHandler)
        mButtonHandler(remoteButtonForKey(keyCode), value == 1);
}

void RemoteControlSource::deliverLost()
{
    if (mLostHandler)
        mLostHandler();
}

// ---- evdev ----------------------------------------------------------------------

struct EvdevRemoteControlSource::Device {
    QString path;
    int fd = -1;
    libevdev* dev = nullptr;
    bool grabbed = false;
    std::unique_ptr<QSocketNotifier> notifier;

    ~Device()
    {
        // A device may close from its own notifier's signal: the notifier
        // goes once that has returned.
        if (notifier) {
            // Disabled at once, since the descriptor is closed below while the notifier itself
            // lives on until the event loop deletes it.
            notifier->setEnabled(false);
            notifier.release()->deleteLater();
        }
        // The grab is released through dev and dev works on fd, so the order is ungrab, free,
        // close. libevdev does not close the descriptor itself.
        if (dev) {
            if (grabbed)
                libevdev_grab(dev, LIBEVDEV_UNGRAB);
            libevdev_free(dev);
        }
        if (fd >= 0)
            ::close(fd);
    }
};

EvdevRemoteControlSource::EvdevRemoteControlSource(const QString& inputFolder) : mInputFolder(inputFolder) {}

EvdevRemoteControlSource::~EvdevRemoteControlSource()
{
    deactivate();
}

QStringList EvdevRemoteControlSource::remoteDevicePaths() const
{
    QStringList remotes;
    for (const QString& path : eventDevicePaths(mInputFolder)) {
        libevdev* dev = nullptr;
        const int fd = openEventDevice(path, &dev);
        if (fd < 0)
            continue;
        if (isRemoteControlDevice(capabilitiesOf(dev)))
            remotes << path;
        libevdev_free(dev);
        ::close(fd);
    }
    return remotes;
}

bool EvdevRemoteControlSource::isInstalled() const
{
    return !remoteDevicePaths().isEmpty();
}

// Does nothing when already active, so no device is opened twice. The exclusive setting is read
// here only; changing it later takes effect at the next activation.
bool EvdevRemoteControlSource::activate()
{
    if (isActive())
        return true;
    for (const QString& path : eventDevicePaths(mInputFolder)) {
        auto device = std::make_unique<Device>();
        device->path = path;
        device->fd = openEventDevice(path, &device->dev);
        // Skipping destroys the Device, which frees and closes whatever was opened. The descriptor
        // is tested first because dev is null when opening failed.
        if (device->fd < 0 || !isRemoteControlDevice(capabilitiesOf(device->dev)))
            continue;
        if (isExclusiveActivity()) {
            // A failed grab is not fatal: the remote is still read, but other programs receive its
            // keys too.
            if (libevdev_grab(device->dev, LIBEVDEV_GRAB) < 0)
                qWarning("Remote control: cannot take %s for this program alone", qPrintable(path));
            else
                device->grabbed = true;
        }
        // Stays valid after the move below, and when the vector grows, because only the owning
        // pointer moves and not the Device.
        Device* raw = device.get();
        device->notifier = std::make_unique<QSocketNotifier>(device->fd, QSocketNotifier::Read);
        QObject::connect(device->notifier.get(), &QSocketNotifier::activated, device->notifier.get(),
                         [this, raw] { readDevice(raw); });
        mDevices.push_back(std::move(device));
    }
    return isActive();
}

void EvdevRemoteControlSource::deactivate()
{
    mDevices.clear();
}

void EvdevRemoteControlSource::closeDevice(Device* device)
{
    for (auto it = mDevices.begin(); it != mDevices.end(); ++it)
        if (it->get() == device) {
            mDevices.erase(it);
            return;
        }
}

void EvdevRemoteControlSource::readDevice(Device* device)
{
    std::vector<RemoteKeyEvent> events;
    // Events are collected in a local vector, so those read before a loss are still delivered
    // after the device has been closed.
    const RemoteReadStatus status = readRemoteKeyEvents(device->fd, &events);
    const bool lost = status == RemoteReadStatus::Lost;
    if (lost) {
        qInfo("Remote control: %s went away", qPrintable(device->path));
        closeDevice(device); // device is gone from here on
    }
    // Handlers may deactivate the source: nothing of it is touched after.
    for (const RemoteKeyEvent& event : events)
        deliverKey(event.code, event.value);
    // With two remotes open, losing one is not reported; the handler is told only when the last is
    // gone.
    if (lost && !isActive())
        deliverLost();
}

// ---- fake -----------------------------------------------------------------------

bool FakeRemoteControlSource::activate()
{
    // Counts every attempt, including those that fail.
    ++activations;
    mActive = installed && !failActivation;
    return mActive;
}

void FakeRemoteControlSource::sendKey(int keyCode, int value)
{
    if (mActive)
        deliverKey(keyCode, value);
}

void FakeRemoteControlSource::unplug()
{
    // Set even while inactive, so that a later activate() fails until a test sets it again.
    installed = false;
    if (!mActive)
        return;
    // Cleared before the handler runs, so that it finds the source inactive, as with the real one.
    mActive = false;
    deliverLost();
}

} // namespace platform
