// The pixel work of the export's frame reader that needs no GL: summing
// the sub-frames of motion blur with their weights, and turning the
// supersampled render (rows bottom first) into an output frame.
#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <vector>

class ANExportAccumulator {
public:
    // bytes: size of one render buffer; weights: one per sub-frame (at
    // least two); exportFromFrame: the first resampled frame of the export,
    // which starts the first group of sub-frames.
    ANExportAccumulator(size_t bytes, std::vector<double> weights, int exportFromFrame);

    // The sub-frame a resampled frame counter stands for.
    int SubFrameIndex(int counter) const;
    // Adds one rendered sub-frame with its weight (null: a sub-frame that
    // could not be rendered, which adds nothing). On the last sub-frame of
    // a group, writes the rounded, clamped sums to `out` (bytes long; none
    // when null),
    // clears the sums and answers true. A group that is not complete when
    // the export ends is never written.
    bool Accumulate(const uint8_t* bytes, int counter, uint8_t* out);

    size_t byteCount() const { return mAccBuffer.size(); }
    int subFrames() const { return int(mWeights.size()); }

private:
    std::vector<double> mAccBuffer;
    std::vector<double> mWeights;
    int mExportFromFrame = 0;
};

// The output frame of a render buffer: RGBA bytes, alpha premultiplied,
// rows bottom first with rowBytes each, flipped upright and scaled smoothly
// to outSize. Null when the sizes do not fit the buffer. Always a picture
// of its own (the buffer may be drawn into again).
QImage ANExportScaleToOutput(const uint8_t* rgba, QSize renderSize, int rowBytes, QSize outSize);

// A finished render of one output frame that is still to be turned into
// the output frame (the export does that on a worker thread while the
// next frame renders).
struct ANExportRender {
    std::vector<uint8_t> bytes; // as ANExportScaleToOutput takes them
    QSize renderSize;
    int rowBytes = 0;
    QSize outSize;

    bool isNull() const { return bytes.empty(); }
    QImage ToOutput() const { return ANExportScaleToOutput(bytes.data(), renderSize, rowBytes, outSize); }
};
