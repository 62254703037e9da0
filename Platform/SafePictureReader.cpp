#include "Platform/SafePictureReader.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QImageReader>

#include <algorithm>
#include <optional>

namespace platform::picture {

namespace {

// The first frame's extent in a GIF (with the logical screen): Qt's reader
// reports the screen's size, or less, but allocates and walks the frame's
// own rectangle, which a header may make enormous. Null when the bytes end
// before the first frame.
std::optional<QSize> gifFirstFrameExtent(const QByteArray& b)
{
    if (b.size() < 13 || !(b.startsWith("GIF87a") || b.startsWith("GIF89a")))
        return std::nullopt;
    const auto u8 = [&b](qsizetype i) { return static_cast<uint8_t>(b[i]); };
    const auto le16 = [&](qsizetype i) { return int64_t(u8(i)) | (int64_t(u8(i + 1)) << 8); };
    const int64_t screenWidth = le16(6);
    const int64_t screenHeight = le16(8);
    qsizetype p = 13;
    if (u8(10) & 0x80)
        p += 3 * (qsizetype(1) << ((u8(10) & 7) + 1)); // global colour table
    while (p < b.size()) {
        const uint8_t block = u8(p);
        if (block == 0x2C) { // image descriptor: left, top, width, height
            if (p + 9 > b.size())
                return std::nullopt;
            const int64_t width = std::max(screenWidth, le16(p + 1) + le16(p + 5));
            const int64_t height = std::max(screenHeight, le16(p + 3) + le16(p + 7));
            return QSize(static_cast<int>(width), static_cast<int>(height));
        }
        if (block != 0x21) // trailer or damage: no frame follows
            return QSize(static_cast<int>(screenWidth), static_cast<int>(screenHeight));
        p += 2; // extension introducer and label, then sub-blocks up to an empty one
        while (p < b.size()) {
            const int n = u8(p);
            p += 1 + n;
            if (n == 0)
                break;
        }
    }
    return std::nullopt;
}

// How far into a GIF the first frame is looked for.
constexpr qint64 kGifHeaderScanBytes = qint64(16) << 20;

} // namespace

bool declaredSizeAcceptable(const QSize& declared, const ReadLimits& limits)
{
    if (declared.width() <= 0 || declared.height() <= 0)
        return false;
    if (declared.width() > limits.maxSide || declared.height() > limits.maxSide)
        return false;
    return int64_t(declared.width()) * declared.height() <= limits.maxPixels;
}

QImage readSafely(QImageReader& reader, const ReadLimits& limits, ReadError* error)
{
    auto fail = [error](ReadError code) {
        if (error)
            *error = code;
        return QImage();
    };
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(limits.allocationLimitMB);
    if (!reader.canRead())
        return fail(ReadError::Unreadable);
    // The size the file declares, checked before a single pixel is
    // decoded: a header may claim anything.
    const QSize declared = reader.size();
    if (declared.isValid()) {
        if (declared.width() <= 0 || declared.height() <= 0)
            return fail(ReadError::Unreadable);
        if (!declaredSizeAcceptable(declared, limits))
            return fail(ReadError::TooLarge);
    }
    if (reader.format() == "gif") {
        QIODevice* device = reader.device();
        const QByteArray head = device ? device->peek(kGifHeaderScanBytes) : QByteArray();
        const std::optional<QSize> extent = gifFirstFrameExtent(head);
        // A first frame beyond the scanned bytes is refused as well.
        if ((extent && !declaredSizeAcceptable(*extent, limits)) || (!extent && head.size() >= kGifHeaderScanBytes))
            return fail(ReadError::TooLarge);
    }
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return fail(ReadError::Unreadable);
    if (!declaredSizeAcceptable(image.size(), limits))
        return fail(ReadError::TooLarge);
    if (error)
        *error = ReadError::None;
    return image;
}

PictureFile::PictureFile(const QString& path)
    : mFile(openRegularFile(path, &mError))
{
    if (mFile)
        mReader.setDevice(mFile.get());
    mReader.setFormat(QFileInfo(path).suffix().toLower().toLatin1());
}

PictureFile::~PictureFile()
{
    mReader.setDevice(nullptr);
}

QImage readFileSafely(const QString& path, const ReadLimits& limits, ReadError* error, FileError* fileError)
{
    PictureFile file(path);
    if (fileError)
        *fileError = file.error();
    if (!file.isOpen()) {
        if (error)
            *error = ReadError::Unreadable;
        return QImage();
    }
    return readSafely(file.reader(), limits, error);
}

} // namespace platform::picture
