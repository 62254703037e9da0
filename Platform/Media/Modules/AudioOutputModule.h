// The module that plays sound on the machine's device (its media library
// is loaded with it, at the first sound played, not at every start).
#pragma once

#include "Platform/Media/AudioOutput.h"

namespace platform {

constexpr const char* kAudioOutputModule = "libanimora_audio_output.so";
constexpr const char* kAudioOutputCreate = "animora_create_audio_output";

// An output on the default device, the caller's to delete; null when there
// is no device or it takes no usable format (the module says which).
using AudioOutputCreateFunction = AudioOutput* (*)(const AudioFormat* wanted);

} // namespace platform
