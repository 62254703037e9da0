// Where media clocks take the time from: the steady clock in the programs,
// a hand-driven one in tests.
#pragma once

#include <QtGlobal>

#include <atomic>

namespace platform {

class TimeSource {
public:
    virtual ~TimeSource();
    // Nanoseconds from an arbitrary origin, never going back.
    virtual qint64 nanoseconds() const = 0;

    // The process-wide steady clock.
    static TimeSource* steady();
};

// A clock that moves only when told to; safe to read from any thread.
class ManualTimeSource : public TimeSource {
public:
    qint64 nanoseconds() const override { return mNow.load(); }
    void advance(double seconds) { mNow.fetch_add(static_cast<qint64>(seconds * 1e9)); }
    void set(qint64 nanoseconds) { mNow.store(nanoseconds); }

private:
    std::atomic<qint64> mNow{0};
};

} // namespace platform
