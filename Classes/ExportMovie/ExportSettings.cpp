/*
 * Works out the numbers of an export from its rate, frame range and size, without keeping any
 * state. ExportResampledRangeOf builds on ExportOutputFrameCount, so the ticks and the written
 * frames agree. The counting functions test the rate with !(fps > 0.0), which also catches NaN,
 * and cap results too large for int.
 */
#include "Classes/ExportMovie/ExportSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

ExportTiming SetTimeScaleAndSampleDuration(double rate)
{
    struct Row {
        double rate;
        int timeScale;
        int sampleDuration;
    };
    static constexpr Row kRows[] = {
        {60, 6000, 100}, {59.94, 5994, 100}, {50, 5000, 100},   {30, 3000, 100},
        {29.97, 30000, 1001}, {25, 2500, 100}, {24, 2400, 100}, {23.98, 23976, 1000},
    };
    for (const Row& row : kRows) {
        // The tolerance lets a rate that has passed through a float, such as 23.98, still find its
        // row.
        if (std::fabs(rate - row.rate) <= 0.0001)
            return ExportTiming{row.timeScale, row.sampleDuration, true};
    }
    ExportTiming timing;
    // Example: 7 fps gives 85 units, cut from 85.71; the false flag below tells readers that
    // repeated steps of 85 would drift.
    timing.timeScale = 600;
    // A rate the panel refused (0, negative, not a number) gets no duration.
    timing.sampleDuration = rate > 0.0 && std::isfinite(rate) ? int64_t(std::trunc(600.0 / rate)) : 0;
    timing.exactSampleDuration = false;
    return timing;
}

std::optional<QSize> MakeInputRenderSize(QSize movieSize, const ExportRenderLimits& limits)
{
    const int w = movieSize.width();
    const int h = movieSize.height();
    if (w <= 0 || h <= 0)
        return std::nullopt;
    const int smaller = std::min(w, h);
    // In tenths, so that 200 x 2.4 is 480 whatever the rounding of 2.4.
    const int tenths = smaller <= 300 ? 24 : smaller <= 600 ? 20 : smaller <= 1024 ? 14 : 10;
    // A limit of 0 or less counts as no limit.
    auto limit = [](int a, int b) {
        a = a > 0 ? a : std::numeric_limits<int>::max();
        b = b > 0 ? b : std::numeric_limits<int>::max();
        return std::min(a, b);
    };
    const int maxW = limit(limits.maxRenderbufferSize, limits.maxViewportWidth);
    const int maxH = limit(limits.maxRenderbufferSize, limits.maxViewportHeight);
    if (w > maxW || h > maxH)
        return std::nullopt;
    // Example: 640 x 480 has a smaller side of 480, so 20 tenths give 1280 x 960.
    const int64_t bigW = int64_t(w) * tenths / 10;
    const int64_t bigH = int64_t(h) * tenths / 10;
    if (bigW <= maxW && bigH <= maxH)
        return QSize(int(bigW), int(bigH));
    // The largest factor that fits, never below 1.
    const double factor = std::max(1.0, std::min(double(maxW) / w, double(maxH) / h));
    // Example: 1000 x 800 wants 1400 x 1120; with limits of 1200 the factor becomes 1.2 and the
    // result 1200 x 960.
    return QSize(std::min(maxW, int(std::floor(w * factor))), std::min(maxH, int(std::floor(h * factor))));
}

int ExportOutputFrameCount(int fromAbs, int toAbs, double fps)
{
    if (toAbs < fromAbs || !(fps > 0.0) || !std::isfinite(fps))
        return 0;
    // The small allowance keeps a frame that lands exactly on toAbs from
    // being lost to a rate that float cannot hold exactly (23.98).
    const double steps = std::floor(double(int64_t(toAbs) - fromAbs) * fps / 60.0 + 1e-6);
    return int(std::min<double>(steps + 1.0, std::numeric_limits<int>::max()));
}

int ExportFilesToExportCount(int fromAbs, int toAbs, double fps)
{
    if (toAbs < fromAbs || !(fps > 0.0) || !std::isfinite(fps))
        return 0;
    // The same 0 to 60 at 30 fps gives 61 x 30 / 60 = 30.5, so 30 files.
    const double files = std::floor(double(int64_t(toAbs) + 1 - fromAbs) * fps / 60.0 + 1e-6);
    return int(std::min<double>(files, std::numeric_limits<int>::max()));
}

ExportResampledRange ExportResampledRangeOf(int fromAbs, int toAbs, double fps, int subFrames, double factor)
{
    ExportResampledRange r;
    const double from = std::trunc(double(fromAbs) * factor);
    r.from = int(std::clamp<double>(from, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    const int64_t frames = ExportOutputFrameCount(fromAbs, toAbs, fps);
    // Example: those 31 frames with 4 sub-frames from 0 end at tick 123. With no frames, the last
    // tick is from - 1.
    const int64_t last = int64_t(r.from) + frames * std::max(1, subFrames) - 1;
    r.to = int(std::clamp<int64_t>(last, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    return r;
}

int ExportSoundEndFrame(int fromAbs, int outputFrames, double fps)
{
    if (outputFrames <= 0 || !(fps > 0.0) || !std::isfinite(fps))
        return fromAbs;
    // Example: 31 frames at 30 fps from 0 end at frame 62, since the last picture also lasts its
    // full two frames.
    const double end = double(fromAbs) + std::round(double(outputFrames) * 60.0 / fps);
    return int(std::min<double>(end, std::numeric_limits<int>::max()));
}
