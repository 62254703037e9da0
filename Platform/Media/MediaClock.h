// A playback clock in media seconds: stands still while stopped, runs at a
// rate while started, and can be set to any time.
#pragma once

#include "Platform/Media/TimeSource.h"

namespace platform {

class MediaClock {
public:
    explicit MediaClock(TimeSource* source = nullptr);

    double seconds() const;
    void setSeconds(double seconds);
    void start();
    void stop();
    bool isRunning() const { return mRunning; }
    // Rates above 0 only; the time reached so far is kept.
    void setRate(double rate);
    double rate() const { return mRate; }

private:
    TimeSource* mSource;
    double mBase = 0.0;     // seconds at mStartNs
    qint64 mStartNs = 0;
    double mRate = 1.0;
    bool mRunning = false;
};

} // namespace platform
