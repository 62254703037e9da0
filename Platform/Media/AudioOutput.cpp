/*
 * Picks the sound output: the one a separately loaded module makes when that works, else the
 * silent one.
 */
#include "Platform/Media/AudioOutput.h"

#include "Platform/Media/MediaModule.h"
#include "Platform/Media/Modules/AudioOutputModule.h"
#include "Platform/Media/SilentAudioOutput.h"

#include <mutex>

namespace platform {

std::unique_ptr<AudioOutput> AudioOutput::create(const AudioFormat& wanted, TimeSource* time)
{
    // The sound device's library is loaded at the first sound played, not
    // at start.
    QString missing;
    const auto create = reinterpret_cast<AudioOutputCreateFunction>(
        mediaModuleFunction(QString::fromLatin1(kAudioOutputModule), kAudioOutputCreate, &missing));
    if (!create) {
        // Told once per process, not at every sound. A module that loads but makes no output falls
        // through to the silent one without this message.
        static std::once_flag told;
        std::call_once(told, [&] { qWarning("No sound output: %s; sounds play silently.", qUtf8Printable(missing)); });
    } else if (AudioOutput* output = create(&wanted)) {
        // The module hands over a raw pointer, owned from here on.
        return std::unique_ptr<AudioOutput>(output);
    }
    return std::make_unique<SilentAudioOutput>(wanted, time);
}

} // namespace platform
