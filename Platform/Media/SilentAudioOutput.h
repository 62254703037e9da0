// The output used when there is no sound device: it plays nothing and
// pulls nothing, but counts frames as time passes, so players keep their
// clock (and tests can drive it through a ManualTimeSource).
#pragma once

#include "Platform/Media/AudioOutput.h"
#include "Platform/Media/MediaClock.h"

namespace platform {

class SilentAudioOutput : public AudioOutput {
public:
    explicit SilentAudioOutput(const AudioFormat& format, TimeSource* time = nullptr);

    AudioFormat format() const override { return mFormat; }
    void start(AudioSource* source) override;
    void stop() override;
    void reset() override;
    bool isPlaying() const override { return mClock.isRunning(); }
    qint64 framesPlayed() const override;
    void setVolume(float volume) override;
    float volume() const override { return mVolume; }
    bool isSilent() const override { return true; }

private:
    AudioFormat mFormat;
    MediaClock mClock;
    float mVolume = 1.0f;
};

} // namespace platform
