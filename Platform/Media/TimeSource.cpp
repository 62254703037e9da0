/*
 * Supplies the steady clock as one shared object, created on the first call and owned here, so
 * callers must not delete it.
 */
#include "Platform/Media/TimeSource.h"

#include <chrono>

namespace platform {

TimeSource::~TimeSource() = default;

namespace {

class SteadyTimeSource : public TimeSource {
public:
    qint64 nanoseconds() const override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

} // namespace

TimeSource* TimeSource::steady()
{
    static SteadyTimeSource source;
    return &source;
}

} // namespace platform
