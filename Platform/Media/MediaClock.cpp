#include "Platform/Media/MediaClock.h"

#include <cmath>

namespace platform {

MediaClock::MediaClock(TimeSource* source) : mSource(source ? source : TimeSource::steady()) {}

double MediaClock::seconds() const
{
    if (!mRunning)
        return mBase;
    return mBase + double(mSource->nanoseconds() - mStartNs) * 1e-9 * mRate;
}

void MediaClock::setSeconds(double seconds)
{
    mBase = std::isfinite(seconds) ? seconds : 0.0;
    mStartNs = mSource->nanoseconds();
}

void MediaClock::start()
{
    if (mRunning)
        return;
    mStartNs = mSource->nanoseconds();
    mRunning = true;
}

void MediaClock::stop()
{
    if (!mRunning)
        return;
    mBase = seconds();
    mRunning = false;
}

void MediaClock::setRate(double rate)
{
    if (!(rate > 0.0) || !std::isfinite(rate))
        return;
    mBase = seconds();
    mStartNs = mSource->nanoseconds();
    mRate = rate;
}

} // namespace platform
