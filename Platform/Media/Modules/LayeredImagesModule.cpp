#include "Platform/Media/Modules/LayeredImagesModule.h"

#include <Magick++.h>

#include <QFileInfo>

#include <cstring>

#include <list>
#include <memory>
#include <mutex>
#include <type_traits>

namespace platform {

namespace {

void initialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        // Whatever a file claims, decoding stays within these: past them
        // ImageMagick fails the read instead of growing or using the disk.
        using Limits = Magick::ResourceLimits;
        Limits::memory(ANLayeredImageReader::kMaxDecodeBytes);
        Limits::map(ANLayeredImageReader::kMaxDecodeBytes);
        Limits::disk(0);
        Limits::area(static_cast<MagickCore::MagickSizeType>(ANLayeredImageReader::kMaxTotalPixels));
        Limits::width(ANLayeredImageReader::kMaxSide);
        Limits::height(ANLayeredImageReader::kMaxSide);
        Limits::listLength(ANLayeredImageReader::kMaxImages);
    });
}

QImage toQImage(Magick::Image& image)
{
    const size_t w = image.columns();
    const size_t h = image.rows();
    QImage out(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGBA8888);
    if (out.isNull())
        return {};
    for (size_t row = 0; row < h; ++row)
        image.write(0, static_cast<ssize_t>(row), w, 1, "RGBA", Magick::CharPixel,
                    out.scanLine(static_cast<int>(row)));
    return out;
}

// The orientation in an EXIF profile's first directory (1 to 8), 0 when
// it has none. A PSD keeps its EXIF as a TIFF header and directories,
// with or without the "Exif" mark JPEG files put before them, and
// ImageMagick reads the orientation only from the marked form.
int exifOrientation(const Magick::Blob& exif)
{
    const auto* data = static_cast<const unsigned char*>(exif.data());
    size_t size = exif.length();
    if (!data)
        return 0;
    if (size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0) {
        data += 6;
        size -= 6;
    }
    if (size < 8)
        return 0;
    const bool little = data[0] == 'I' && data[1] == 'I';
    if (!little && !(data[0] == 'M' && data[1] == 'M'))
        return 0;
    const auto u16 = [&](size_t at) -> unsigned {
        return little ? data[at] | data[at + 1] << 8 : data[at] << 8 | data[at + 1];
    };
    const auto u32 = [&](size_t at) -> size_t { return little ? u16(at) | size_t(u16(at + 2)) << 16
                                                              : size_t(u16(at)) << 16 | u16(at + 2); };
    if (u16(2) != 42)
        return 0;
    const size_t directory = u32(4);
    if (directory > size - 2)
        return 0;
    const size_t entries = u16(directory);
    for (size_t i = 0; i < entries; ++i) {
        const size_t entry = directory + 2 + 12 * i;
        if (entry > size - 12)
            return 0;
        // The orientation, a SHORT, its value in the entry itself.
        if (u16(entry) == 0x0112 && u16(entry + 2) == 3) {
            const unsigned value = u16(entry + 8);
            return value >= 1 && value <= 8 ? int(value) : 0;
        }
    }
    return 0;
}

// The orientation the file gives an image: a TIFF page's tag, a PSD's
// EXIF. 0 when it gives none.
int orientationOf(Magick::Image& image)
{
    const int told = static_cast<int>(image.orientation());
    if (told >= 1 && told <= 8)
        return told;
    const Magick::Blob exif = image.profile("exif");
    return exif.length() > 0 ? exifOrientation(exif) : 0;
}

// Whether a layer has no pixels or a side past the limit, and the pixels
// of all layers.
struct LayerSizes {
    bool unusable = false;
    long long pixels = 0;
};

LayerSizes measureLayers(const std::list<Magick::Image>& images)
{
    constexpr size_t kMaxSide = size_t(ANLayeredImageReader::kMaxSide);
    LayerSizes sizes;
    for (const Magick::Image& image : images) {
        if (image.columns() == 0 || image.rows() == 0 || image.columns() > kMaxSide || image.rows() > kMaxSide) {
            sizes.unusable = true;
            return sizes;
        }
        sizes.pixels += static_cast<long long>(image.columns()) * static_cast<long long>(image.rows());
    }
    return sizes;
}

// The decoding half of ANLayeredImageReader::readImages.
void decodeLayeredImages(const char* coder, const QByteArray* bytes, const QString& path,
                         ANLayeredImageReader::Result& result)
{
    using Layer = ANLayeredImageReader::Layer;
    constexpr int kMaxImages = ANLayeredImageReader::kMaxImages;
    constexpr long long kMaxTotalPixels = ANLayeredImageReader::kMaxTotalPixels;
    initialiseOnce();
    const Magick::Blob blob(bytes->constData(), static_cast<size_t>(bytes->size()));
    // The coder named in front of the file name is the one used.
    const auto readOptions = [coder](bool ping) {
        auto options = std::make_unique<Magick::ReadOptions>();
        options->quiet(true);
        MagickCore::CopyMagickString(options->imageInfo()->filename, coder, MaxTextExtent);
        if (ping)
            options->imageInfo()->ping = MagickCore::MagickTrue;
        return options;
    };
    const QString name = QFileInfo(path).fileName();
    const auto overLimit = [&](const QString& what) {
        result.error = QStringLiteral("%1 %2").arg(name, what);
        result.overLimit = true;
    };
    // The count and sizes first, from the headers alone: a small file may
    // describe pages far larger than itself.
    std::list<Magick::Image> pinged;
    try {
        Magick::readImages(&pinged, blob, *readOptions(true));
    } catch (const Magick::Warning&) {
    } catch (const Magick::Exception& e) {
        // A limit met while reading the headers (the list length) is a
        // refusal like the ones below.
        const QString what = QString::fromLocal8Bit(e.what());
        if (what.contains(QLatin1String("limit"), Qt::CaseInsensitive))
            return overLimit(QStringLiteral("has more layers or pixels than a dropped picture may have (%1)").arg(what));
        result.error = what;
        return;
    }
    if (pinged.empty()) {
        result.error = QStringLiteral("No picture in %1").arg(path);
        return;
    }
    if (pinged.size() > static_cast<size_t>(kMaxImages))
        return overLimit(QStringLiteral("has more than %1 layers").arg(kMaxImages));
    const LayerSizes announced = measureLayers(pinged);
    if (announced.unusable)
        return overLimit(QStringLiteral("has a layer of an unusable size"));
    if (announced.pixels > kMaxTotalPixels)
        return overLimit(QStringLiteral("has more pixels than a dropped picture may have (%1 million)")
                             .arg(announced.pixels / 1000000));
    pinged.clear();

    std::list<Magick::Image> images;
    try {
        // Warnings (unknown tags and the like) still give usable images.
        Magick::readImages(&images, blob, *readOptions(false));
    } catch (const Magick::Warning&) {
    } catch (const Magick::Exception& e) {
        result.error = QString::fromLocal8Bit(e.what());
        return;
    }
    if (images.empty()) {
        result.error = QStringLiteral("No picture in %1").arg(path);
        return;
    }
    // What was decoded must be what the headers said.
    if (images.size() > static_cast<size_t>(kMaxImages))
        return overLimit(QStringLiteral("has more than %1 layers").arg(kMaxImages));
    const LayerSizes decoded = measureLayers(images);
    if (decoded.unusable) {
        result.error = QStringLiteral("A layer of %1 has an unusable size").arg(path);
        return;
    }
    if (decoded.pixels > kMaxTotalPixels)
        return overLimit(QStringLiteral("has more pixels than a dropped picture may have"));
    try {
        for (Magick::Image& image : images) {
            Layer layer;
            const Magick::Geometry page = image.page();
            layer.x = static_cast<int>(page.xOff());
            layer.y = static_cast<int>(page.yOff());
            layer.width = static_cast<int>(image.columns());
            layer.height = static_cast<int>(image.rows());
            layer.name = QString::fromStdString(image.attribute("label"));
            layer.orientation = orientationOf(image);
            if (layer.orientation == 0 && !result.images.empty())
                layer.orientation = result.images.front().orientation;
            layer.image = toQImage(image);
            if (layer.image.isNull()) {
                result.error = QStringLiteral("Out of memory reading %1").arg(path);
                result.images.clear();
                return;
            }
            result.images.push_back(std::move(layer));
        }
    } catch (const Magick::Exception& e) {
        result.error = QString::fromLocal8Bit(e.what());
        result.images.clear();
        return;
    }
    const Magick::Image& first = images.front();
    const Magick::Geometry canvas = first.page();
    result.width = canvas.width() > 0 ? static_cast<int>(canvas.width()) : static_cast<int>(first.columns());
    result.height = canvas.height() > 0 ? static_cast<int>(canvas.height()) : static_cast<int>(first.rows());
    result.ok = true;
}

} // namespace
} // namespace platform

// Checked against the type the reader calls it through.
extern "C" __attribute__((visibility("default"))) void
animora_decode_layered_images(const char* coder, const QByteArray* bytes, const QString* path,
                              platform::ANLayeredImageReader::Result* result)
{
    static_assert(std::is_same_v<decltype(&animora_decode_layered_images), platform::LayeredImagesDecodeFunction>);
    platform::decodeLayeredImages(coder, bytes, *path, *result);
}
