// The sound device's half of AudioOutput::create, in a module of its own so
// that the programs load the media library (and the sound server's client
// it pulls in) at the first sound played, not at start.
#include "Platform/Media/Modules/AudioOutputModule.h"

#include "Platform/Media/Modules/QtAudioOutput.h"

#include <QMediaDevices>

#include <mutex>
#include <type_traits>

namespace platform {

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

} // namespace platform

extern "C" __attribute__((visibility("default"))) platform::AudioOutput*
animora_create_audio_output(const platform::AudioFormat* wanted)
{
    static_assert(std::is_same_v<decltype(&animora_create_audio_output), platform::AudioOutputCreateFunction>);
    const QAudioDevice device = platform::defaultOutputDevice();
    if (device.isNull())
        return nullptr;
    if (auto output = platform::QtAudioOutput::create(device, *wanted))
        return output.release();
    qWarning("AudioOutput: the sound device takes no usable format; playing without sound");
    return nullptr;
}
