// Sound output: a sink that pulls interleaved PCM from a source and counts
// the frames that have been played, which is the clock of sound playback.
//
// create() gives the default sound device through QAudioSink, or, when
// the machine has none (QMediaDevices::defaultAudioOutput() is null, as on
// build and test machines), a silent output that only keeps the clock.
// Outputs live on the thread that made them (QAudioSink needs its event
// loop); the source is called on that thread.
#pragma once

#include "Platform/Media/MediaTypes.h"

#include <memory>

namespace platform {

class TimeSource;

class AudioSource {
public:
    // Inline, as AudioOutput's: the sound-device module calls sources and
    // links nothing of the program's (not even their type information).
    virtual ~AudioSource() = default;
    // Fills up to maxFrames frames in the output's format; answers the
    // frames written, 0 when there is nothing (more) to play.
    virtual qint64 readFrames(void* out, qint64 maxFrames) = 0;
};

class AudioOutput {
public:
    // Inline: the sound-device module derives from this class too.
    virtual ~AudioOutput() = default;

    // The format the source must deliver (the device's choice, close to
    // what was asked for).
    virtual AudioFormat format() const = 0;
    // Plays what the source delivers, from where it stopped.
    virtual void start(AudioSource* source) = 0;
    // Pauses; sound already handed over is kept for the next start.
    virtual void stop() = 0;
    // Forgets sound handed over and not yet played, and counts from 0
    // again; keeps playing when it was.
    virtual void reset() = 0;
    virtual bool isPlaying() const = 0;
    // Frames that have reached the speaker since the last reset.
    virtual qint64 framesPlayed() const = 0;
    // 0 (mute) to 1 (full), linear.
    virtual void setVolume(float volume) = 0;
    virtual float volume() const = 0;
    // True for the clock-only output.
    virtual bool isSilent() const = 0;

    // The default device's output, or the silent one (on `time`, the
    // steady clock when null) when there is no device or it refuses.
    static std::unique_ptr<AudioOutput> create(const AudioFormat& wanted, TimeSource* time = nullptr);
};

} // namespace platform
