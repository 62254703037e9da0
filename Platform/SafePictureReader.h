// Decoding pictures from outside files with limits: the size a file
// declares is checked before a single pixel is decoded, and Qt's
// allocation limit caps what the decoder may allocate. Used by the
// model's textures and by the thumbnailer, each with limits of its own.
#pragma once

#include "Platform/Files/RegularFile.h"
#include "Platform/PictureScaling.h"

#include <QImage>
#include <QImageReader>
#include <QSize>

#include <cstdint>
#include <memory>

class QFile;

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

// The picture, or a null image with *error (optional) saying why. It comes
// turned upright (its file's orientation applied) unless orientation is
// given: then it comes as stored and *orientation says how to turn it, for
// a caller that turns it on its way elsewhere (uprightScaledRGBA). A large
// picture is decoded into memory of its own (largeImage), so its pages
// cost a fault each 2 MiB rather than each 4 KiB where the kernel can.
QImage readSafely(QImageReader& reader, const ReadLimits& limits, ReadError* error = nullptr,
                  Orientation* orientation = nullptr);

// The size the file declares, turned upright as readSafely turns the
// picture; invalid when it declares none. Reads the header alone.
QSize declaredUprightSize(QImageReader& reader);

// Whether the picture may be decoded, without decoding it: a reader of its
// format takes it and its declared size (a GIF's first frame too) is
// within the limits; what readSafely and checkReadable check first.
bool checkBeforeReading(QImageReader& reader, const ReadLimits& limits, ReadError* error = nullptr);

// Whether the picture can be read, decoding all of its data the cheapest
// way its format offers: a JPEG at an eighth of each side (every coded
// block is still read and checked, but none is transformed at full size),
// any other format whole. The answer is the same as readSafely's.
bool checkReadable(QImageReader& reader, const ReadLimits& limits, ReadError* error = nullptr);

// Every read of pixels by readSafely and checkReadable (whole or
// cheapest; a refusal from the header reads none) is logged at debug
// level under this category, off unless turned on (QT_LOGGING_RULES,
// QLoggingCategory::setFilterRules): how a path's decodes are counted.
inline constexpr char kDecodeLogCategory[] = "animora.picture.decode";

// An uninitialised picture of at least kLargeImageBytes over an anonymous
// mapping of its own, advised for huge pages; null for a smaller or
// non-32-bit one, or when the mapping fails. Its memory goes back to the
// system when the last copy of the picture goes.
constexpr qsizetype kLargeImageBytes = qsizetype(8) << 20;
QImage largeImage(QSize size, QImage::Format format);

// A picture file opened for reading: only a regular file, opened without
// blocking (RegularFile.h). The reader reads from it with the file's
// suffix as its format hint, as QImageReader(path) would.
class PictureFile {
public:
    explicit PictureFile(const QString& path);
    ~PictureFile();
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    bool isOpen() const { return mFile != nullptr; }
    // Why it is not open.
    const FileError& error() const { return mError; }
    QImageReader& reader() { return mReader; }

private:
    FileError mError;
    std::unique_ptr<QFile> mFile;
    QImageReader mReader;
};

// The picture in the file at the path, read with the limits and turned
// upright; null when the path names no regular file (*fileError says why,
// when given) or the picture cannot be read (*error).
QImage readFileSafely(const QString& path, const ReadLimits& limits, ReadError* error = nullptr,
                      FileError* fileError = nullptr);

} // namespace platform::picture
