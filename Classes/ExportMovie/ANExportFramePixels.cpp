#include "Classes/ExportMovie/ANExportFramePixels.h"

#include <algorithm>
#include <cmath>
#include <utility>

ANExportAccumulator::ANExportAccumulator(size_t bytes, std::vector<double> weights, int exportFromFrame)
    : mAccBuffer(bytes, 0.0), mWeights(std::move(weights)), mExportFromFrame(exportFromFrame)
{
    if (mWeights.empty())
        mWeights.push_back(1.0);
}

int ANExportAccumulator::SubFrameIndex(int counter) const
{
    // Counted from the first frame of the export, so an export that starts
    // off a multiple of n still fills its first group from sub-frame 0.
    const int64_t n = int64_t(mWeights.size());
    const int64_t i = (int64_t(counter) - int64_t(mExportFromFrame)) % n;
    return int(i < 0 ? i + n : i);
}

bool ANExportAccumulator::Accumulate(const uint8_t* bytes, int counter, uint8_t* out)
{
    const int i = SubFrameIndex(counter);
    // A group starts clean even when the one before it was cut short.
    if (i == 0)
        std::fill(mAccBuffer.begin(), mAccBuffer.end(), 0.0);
    const double w = mWeights[size_t(i)];
    const size_t n = mAccBuffer.size();
    if (bytes) // a sub-frame that could not be rendered adds nothing
        for (size_t k = 0; k < n; ++k)
            mAccBuffer[k] += double(bytes[k]) * w;
    if (i != int(mWeights.size()) - 1)
        return false;
    // Rounded: a constant byte whose weighted sum lands a hair below it keeps its value.
    if (out)
        for (size_t k = 0; k < n; ++k)
            out[k] = uint8_t(std::clamp(std::lround(mAccBuffer[k]), 0L, 255L));
    std::fill(mAccBuffer.begin(), mAccBuffer.end(), 0.0);
    return true;
}

QImage ANExportScaleToOutput(const uint8_t* rgba, QSize renderSize, int rowBytes, QSize outSize)
{
    if (!rgba || renderSize.isEmpty() || outSize.isEmpty() || rowBytes < renderSize.width() * 4)
        return {};
    const QImage render(rgba, renderSize.width(), renderSize.height(), rowBytes, QImage::Format_RGBA8888_Premultiplied);
    if (renderSize == outSize)
        return render.mirrored(false, true);
    // Scaled first, then flipped in place: the flip then copies only the
    // smaller picture.
    QImage scaled = render.scaled(outSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return std::move(scaled).mirrored(false, true);
}
