/*
 * Stands in for a sound device by turning the running time of a clock into a frame count; the
 * source is ignored.
 */
#include "Platform/Media/SilentAudioOutput.h"

#include <algorithm>
#include <cmath>

namespace platform {

SilentAudioOutput::SilentAudioOutput(const AudioFormat& format, TimeSource* time) : mFormat(format), mClock(time)
{
    if (!mFormat.isValid())
        mFormat = AudioFormat();
}

void SilentAudioOutput::start(AudioSource*) { mClock.start(); }

void SilentAudioOutput::stop() { mClock.stop(); }

void SilentAudioOutput::reset() { mClock.setSeconds(0.0); }

qint64 SilentAudioOutput::framesPlayed() const
{
    // The small addition absorbs rounding error: a product of 479.9999999 counts as frame 480, not
    // 479.
    return static_cast<qint64>(std::floor(std::max(0.0, mClock.seconds()) * mFormat.sampleRate + 1e-6));
}

void SilentAudioOutput::setVolume(float volume)
{
    mVolume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

} // namespace platform
