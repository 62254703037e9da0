// Decoding pictures from outside files with limits: the size a file
// declares is checked before a single pixel is decoded, and Qt's
// allocation limit caps what the decoder may allocate. Used by the
// model's textures and by the thumbnailer, each with limits of its own.
#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>

class QImageReader;

namespace platform::picture {

struct ReadLimits {
    int maxSide = 0;          // per side, in pixels
    int64_t maxPixels = 0;    // width x height
    int allocationLimitMB = 0; // QImageReader's allocation limit
};

enum class ReadError {
    None,
    Unreadable, // not a picture, truncated or damaged
    TooLarge,   // declared size above the limits
};

// Whether a picture of this size may be decoded at all.
bool declaredSizeAcceptable(const QSize& declared, const ReadLimits& limits);

// The picture, or a null image with *error (optional) saying why.
QImage readSafely(QImageReader& reader, const ReadLimits& limits, ReadError* error = nullptr);

} // namespace platform::picture
