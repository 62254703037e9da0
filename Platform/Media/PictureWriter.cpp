/*
 * Encodes a picture completely in memory, then hands the finished bytes to WholeFile in one pass,
 * so an encoding failure never reaches the disk. GIF goes through giflib, which needs a palette
 * and one index byte per pixel; the other formats go through QImageWriter. Between the steps an
 * empty QByteArray stands for failure, and whoever returns it has already filled in the error
 * text.
 */
#include "Platform/Media/PictureWriter.h"
#include "Platform/Files/WholeFile.h"

#include <QBuffer>
#include <QHash>
#include <QImageWriter>

#include <gif_lib.h>

#include <cstring>
#include <memory>
#include <vector>

namespace platform {

namespace {

// Returns false so that a bool function can report and fail in one statement. The text is logged
// even when the caller passed no error string.
bool pictureWriterSetError(QString* error, const QString& text)
{
    qWarning("PictureWriter: %s", qUtf8Printable(text));
    if (error)
        *error = text;
    return false;
}

// Write callback for giflib: UserData is the QByteArray given to EGifOpen(). giflib takes a count
// other than length as a failed write, so the full length is returned.
int appendToBuffer(GifFileType* gif, const GifByteType* bytes, int length)
{
    auto* out = static_cast<QByteArray*>(gif->UserData);
    out->append(reinterpret_cast<const char*>(bytes), length);
    return length;
}

struct GifMapDeleter {
    void operator()(ColorMapObject* m) const { GifFreeMapObject(m); }
};
using GifMapPtr = std::unique_ptr<ColorMapObject, GifMapDeleter>;

// Indexes into the picture's own colours, when there are at most 256.
bool exactPalette(const QImage& rgb, std::vector<GifByteType>& indexes, GifMapPtr& map)
{
    // Slots are numbered in order of first appearance, so the top left pixel's colour gets index
    // 0.
    QHash<QRgb, int> slotOf;
    std::vector<QRgb> colours;
    const int w = rgb.width();
    indexes.resize(size_t(w) * size_t(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // The top byte of an RGB32 pixel carries no colour. Forcing it to 0xff keeps pixels
            // that differ only there from using up two slots.
            const QRgb c = line[x] | 0xff000000u;
            auto it = slotOf.constFind(c);
            if (it == slotOf.constEnd()) {
                // The 257th distinct colour ends the attempt. The indexes are then only partly
                // filled, which does no harm because quantisedPalette() writes them all again.
                if (colours.size() == 256)
                    return false;
                it = slotOf.insert(c, int(colours.size()));
                colours.push_back(c);
            }
            indexes[size_t(y) * size_t(w) + size_t(x)] = GifByteType(*it);
        }
    }
    // giflib accepts only powers of two as map sizes. Always taking 256 fits the 8 bits declared
    // in encodeGif(), and the loop below fills unused slots with black.
    map.reset(GifMakeMapObject(256, nullptr));
    if (!map)
        return false;
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < int(colours.size()) ? colours[size_t(i)] : 0;
        map->Colors[i] = GifColorType{GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))};
    }
    return true;
}

// Fallback for pictures with more than 256 colours: splits the pixels into the separate red, green
// and blue planes GifQuantizeBuffer() takes, which then fills both the indexes and the map.
bool quantisedPalette(const QImage& rgb, std::vector<GifByteType>& indexes, GifMapPtr& map)
{
    const size_t count = size_t(rgb.width()) * size_t(rgb.height());
    std::vector<GifByteType> r(count), g(count), b(count);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const size_t i = size_t(y) * size_t(rgb.width()) + size_t(x);
            r[i] = GifByteType(qRed(line[x]));
            g[i] = GifByteType(qGreen(line[x]));
            b[i] = GifByteType(qBlue(line[x]));
        }
    }
    map.reset(GifMakeMapObject(256, nullptr));
    if (!map)
        return false;
    // Passed by pointer: the number of colours allowed on the way in, the number found on the way
    // out. The result isn't needed, as the map keeps its 256 entries.
    int size = 256;
    indexes.resize(count);
    return GifQuantizeBuffer(unsigned(rgb.width()), unsigned(rgb.height()), &size, r.data(), g.data(), b.data(),
                             indexes.data(), map->Colors)
        == GIF_OK;
}

} // namespace

QByteArray encodeGif(const QImage& image, QString* error)
{
    // GIF stores width and height in 16 bits each, hence the limit of 65535.
    if (image.isNull() || image.width() > 65535 || image.height() > 65535) {
        pictureWriterSetError(error, QStringLiteral("no picture, or one too large for GIF"));
        return {};
    }
    // GIF has no partial transparency: the picture as shown on black.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    std::vector<GifByteType> indexes;
    GifMapPtr map;
    if (!exactPalette(rgb, indexes, map) && !quantisedPalette(rgb, indexes, map)) {
        pictureWriterSetError(error, QStringLiteral("GifQuantizeBuffer() failed"));
        return {};
    }
    QByteArray out;
    int code = 0;
    GifFileType* gif = EGifOpen(&out, appendToBuffer, &code);
    if (!gif) {
        pictureWriterSetError(error, QStringLiteral("EGifOpen() failed: %1").arg(QString::fromUtf8(GifErrorString(code))));
        return {};
    }
    // The palette goes in as the global map and the frame has none of its own, so the indexes
    // refer to the global one. The frame is not interlaced, so rows follow from top to bottom.
    bool ok = EGifPutScreenDesc(gif, rgb.width(), rgb.height(), 8, 0, map.get()) == GIF_OK
        && EGifPutImageDesc(gif, 0, 0, rgb.width(), rgb.height(), false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < rgb.height(); ++y)
        ok = EGifPutLine(gif, indexes.data() + size_t(y) * size_t(rgb.width()), rgb.width()) == GIF_OK;
    // Read before closing, because EGifCloseFile() frees gif. Closing is needed after a failure
    // too, to release it, and on success it writes the trailer that completes the bytes in out.
    const int failure = gif->Error;
    if (EGifCloseFile(gif, &code) != GIF_OK)
        ok = false;
    if (!ok) {
        // An error from before the close is the earlier cause and wins; the code from closing is
        // used when there was none.
        pictureWriterSetError(error, QStringLiteral("EGifPutLine() failed: %1").arg(QString::fromUtf8(GifErrorString(failure ? failure : code))));
        return {};
    }
    return out;
}

namespace {

// The name QImageWriter knows a format by; none for GIF, which giflib
// writes. A switch, so that a format added to the enum and forgotten here
// is a compiler warning.
const char* writerFormatName(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Bmp: return "bmp";
    case PictureFormat::Jpeg: return "jpeg";
    case PictureFormat::Png: return "png";
    case PictureFormat::Tiff: return "tiff";
    case PictureFormat::Gif: break;
    }
    return nullptr;
}

// The encoded file, made in memory so that writing it is one checked step.
QByteArray encodePicture(const QImage& image, PictureFormat format, QString* error)
{
    // GIF leaves here, so the null name writerFormatName() gives for it never reaches
    // QImageWriter.
    if (format == PictureFormat::Gif)
        return encodeGif(image, error);
    const char* name = writerFormatName(format);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, name);
    if (format == PictureFormat::Jpeg)
        writer.setQuality(100);
    if (format == PictureFormat::Tiff)
        writer.setCompression(1); // LZW
    // JPEG and BMP hold no alpha: write what is seen on black.
    const QImage toWrite = (format == PictureFormat::Jpeg || format == PictureFormat::Bmp)
        ? image.convertToFormat(QImage::Format_RGB32)
        : image;
    // A failed write may leave some bytes in the buffer. They are dropped, since writePicture()
    // knows a failure only by the empty result.
    if (!writer.write(toWrite)) {
        pictureWriterSetError(error, writer.errorString());
        return {};
    }
    return bytes;
}

} // namespace

bool writePicture(const QImage& image, const QString& path, PictureFormat format, QString* error)
{
    if (image.isNull())
        return pictureWriterSetError(error, QStringLiteral("no picture to write"));
    const QByteArray bytes = encodePicture(image, format, error);
    // The encoder has already set the error, so it is not overwritten here.
    if (bytes.isEmpty())
        return false;
    // Put in place whole; the exporter clears a killed run's parts from
    // the folder once, not for every picture.
    int e = 0;
    const std::unique_ptr<WholeFile> file = WholeFile::create(path, &e, false);
    // The chain stops at the first step that fails, so e holds that step's system error for
    // strerror().
    if (!file || !file->write(bytes.constData(), bytes.size(), &e) || !file->commit(&e))
        return pictureWriterSetError(error, QString::fromLocal8Bit(std::strerror(e)));
    return true;
}

} // namespace platform
