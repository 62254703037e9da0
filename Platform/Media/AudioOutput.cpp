#include "Platform/Media/AudioOutput.h"

#include "Platform/Media/QtAudioOutput.h"
#include "Platform/Media/SilentAudioOutput.h"

#include <QMediaDevices>

namespace platform {

AudioSource::~AudioSource() = default;
AudioOutput::~AudioOutput() = default;

std::unique_ptr<AudioOutput> AudioOutput::create(const AudioFormat& wanted, TimeSource* time)
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!device.isNull()) {
        if (auto output = QtAudioOutput::create(device, wanted))
            return output;
        qWarning("AudioOutput: the sound device takes no usable format; playing without sound");
    }
    return std::make_unique<SilentAudioOutput>(wanted, time);
}

} // namespace platform
