#include "Platform/Media/AudioOutput.h"

#include "Platform/Media/QtAudioOutput.h"
#include "Platform/Media/SilentAudioOutput.h"

#include <QMediaDevices>

#include <mutex>

namespace platform {

AudioSource::~AudioSource() = default;
AudioOutput::~AudioOutput() = default;

namespace {

// The handler that was installed before the device query; messages other
// than the sound server's own go on to it.
QtMessageHandler audioQueryPreviousHandler = nullptr;

void audioQueryMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("PulseAudioService:")))
        return;
    if (audioQueryPreviousHandler)
        audioQueryPreviousHandler(type, context, message);
}

// The default output device. Without a sound server the media library
// prints its own connection failure in its terms; the user is told once,
// in plain words, instead.
QAudioDevice defaultOutputDevice()
{
    static std::mutex querying;
    const std::lock_guard<std::mutex> lock(querying);
    audioQueryPreviousHandler = qInstallMessageHandler(audioQueryMessageHandler);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    qInstallMessageHandler(audioQueryPreviousHandler);
    if (device.isNull()) {
        static std::once_flag told;
        std::call_once(told, [] { qWarning("No sound output is available on this machine: sounds play silently."); });
    }
    return device;
}

} // namespace

std::unique_ptr<AudioOutput> AudioOutput::create(const AudioFormat& wanted, TimeSource* time)
{
    const QAudioDevice device = defaultOutputDevice();
    if (!device.isNull()) {
        if (auto output = QtAudioOutput::create(device, wanted))
            return output;
        qWarning("AudioOutput: the sound device takes no usable format; playing without sound");
    }
    return std::make_unique<SilentAudioOutput>(wanted, time);
}

} // namespace platform
