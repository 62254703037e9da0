#include "Platform/SafePictureReader.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QImageReader>
#include <QLoggingCategory>

#include <sys/mman.h>

#include <algorithm>
#include <limits>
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

struct Mapping {
    void* address;
    size_t bytes;
};

void unmap(void* info)
{
    auto* mapping = static_cast<Mapping*>(info);
    munmap(mapping->address, mapping->bytes);
    delete mapping;
}

enum class Magic { Other, Jpeg, Png, Tiff, Bmp };

// The file's first bytes, wherever the reader left the device (a caller
// may have asked for the size already); the reader finds it back there.
Magic magicOf(QIODevice* device)
{
    if (!device || device->isSequential())
        return Magic::Other;
    const qint64 at = device->pos();
    if (at != 0 && !device->seek(0))
        return Magic::Other;
    const QByteArray head = device->peek(8);
    if (at != 0 && !device->seek(at))
        return Magic::Other;
    if (head.startsWith(QByteArray("\xFF\xD8\xFF", 3)))
        return Magic::Jpeg;
    if (head == QByteArray("\x89PNG\r\n\x1A\n", 8))
        return Magic::Png;
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)))
        return Magic::Tiff;
    if (head.startsWith("BM"))
        return Magic::Bmp;
    return Magic::Other;
}

struct Checked {
    QSize declared; // invalid when the file declares none
    Magic magic = Magic::Other;
};

// The picture a whole read may decode into: a large one of the declared
// size where the reader decodes into a picture it is handed that has the
// size and format it would make (the JPEG, PNG, TIFF and BMP readers; a
// GIF's reader would take it for the frame before), else null and the
// reader makes its own. The mapping starts zeroed: rows a damaged file
// leaves unwritten hold no earlier memory.
QImage destinationFor(QImageReader& reader, const Checked& checked)
{
    if (!checked.declared.isValid() || checked.magic == Magic::Other || reader.scaledSize().isValid()
        || !reader.clipRect().isNull() || !reader.scaledClipRect().isNull())
        return QImage();
    return largeImage(checked.declared, reader.imageFormat());
}

// The checks before decoding (readable, declared size, a GIF's first
// frame).
std::optional<Checked> checkBeforeDecoding(QImageReader& reader, const ReadLimits& limits, ReadError* error)
{
    auto fail = [error](ReadError code) -> std::optional<Checked> {
        if (error)
            *error = code;
        return std::nullopt;
    };
    const Magic magic = magicOf(reader.device());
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
    return Checked{declared, magic};
}

const QLoggingCategory& decodeLog()
{
    static const QLoggingCategory category(kDecodeLogCategory, QtWarningMsg);
    return category;
}

} // namespace

QImage largeImage(QSize size, QImage::Format format)
{
    if (size.isEmpty() || QImage::toPixelFormat(format).bitsPerPixel() != 32)
        return QImage();
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    if (bytesPerLine > std::numeric_limits<qsizetype>::max() / size.height())
        return QImage();
    const auto bytes = static_cast<size_t>(bytesPerLine * size.height());
    if (bytes < static_cast<size_t>(kLargeImageBytes))
        return QImage();
    void* address = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED)
        return QImage();
#ifdef MADV_HUGEPAGE
    madvise(address, bytes, MADV_HUGEPAGE);
#endif
    QImage image(static_cast<uchar*>(address), size.width(), size.height(), bytesPerLine, format, unmap,
                 new Mapping{address, bytes});
    if (image.isNull())
        munmap(address, bytes);
    return image;
}

bool declaredSizeAcceptable(const QSize& declared, const ReadLimits& limits)
{
    if (declared.width() <= 0 || declared.height() <= 0)
        return false;
    if (declared.width() > limits.maxSide || declared.height() > limits.maxSide)
        return false;
    return int64_t(declared.width()) * declared.height() <= limits.maxPixels;
}

QSize declaredUprightSize(QImageReader& reader)
{
    reader.setDecideFormatFromContent(true);
    const QSize declared = reader.size();
    return declared.isValid() ? orientedSize(declared, reader.transformation()) : QSize();
}

QImage readSafely(QImageReader& reader, const ReadLimits& limits, ReadError* error, Orientation* orientation)
{
    auto fail = [error](ReadError code) {
        if (error)
            *error = code;
        return QImage();
    };
    const std::optional<Checked> checked = checkBeforeDecoding(reader, limits, error);
    if (!checked)
        return QImage();
    // The orientation is applied here or by the caller, never by the
    // reader: it would turn the picture into a second one of the same size.
    reader.setAutoTransform(false);
    const Orientation turn = reader.transformation();
    QImage image = destinationFor(reader, *checked);
    qCDebug(decodeLog) << "decoding" << reader.fileName() << checked->declared;
    if (!reader.read(&image) || image.isNull())
        return fail(ReadError::Unreadable);
    if (!declaredSizeAcceptable(image.size(), limits))
        return fail(ReadError::TooLarge);
    if (error)
        *error = ReadError::None;
    if (orientation)
        *orientation = turn;
    else if (turn != QImageIOHandler::TransformationNone)
        image = upright(image, turn);
    return image;
}

bool checkBeforeReading(QImageReader& reader, const ReadLimits& limits, ReadError* error)
{
    if (!checkBeforeDecoding(reader, limits, error))
        return false;
    if (error)
        *error = ReadError::None;
    return true;
}

bool checkReadable(QImageReader& reader, const ReadLimits& limits, ReadError* error)
{
    const std::optional<Checked> checked = checkBeforeDecoding(reader, limits, error);
    if (!checked)
        return false;
    // The JPEG reader decodes at M/8 of the size when asked for less;
    // other readers decode whole and would scale on top.
    const QSize declared = checked->declared;
    const bool eighth = declared.isValid() && checked->magic == Magic::Jpeg;
    if (eighth)
        reader.setScaledSize(QSize((declared.width() + 7) / 8, (declared.height() + 7) / 8));
    QImage image;
    ReadError result = ReadError::None;
    qCDebug(decodeLog) << "decoding" << reader.fileName() << reader.scaledSize();
    if (!reader.read(&image) || image.isNull())
        result = ReadError::Unreadable;
    else if (!eighth && !declaredSizeAcceptable(image.size(), limits))
        result = ReadError::TooLarge;
    if (error)
        *error = result;
    return result == ReadError::None;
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
