// Pictures mapped on objects or the stage: the decoder with its size
// limits, then the conversion to texture pixels.
#include "fuzz/FuzzTarget.h"

#include "Classes/Objects/GVGLTexImage.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

namespace {

// Decodes the input with GVGLTexImage::ReadImageData and converts the picture to RGBA, once at
// texture size and, if it is small enough, once at its own size. A null picture returns false; a
// picture must come with kDecodeOk. For the seeds, encode saves one small drawing, or its grey or
// indexed version, in a range of formats and returns an empty array when writing fails.
QByteArray encode(const QImage& image, const char* format, int compression = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A negative value keeps the writer's default. The TIFF seed alone passes one: 1, which Qt's
    // TIFF writer takes as LZW.
    if (compression >= 0)
        writer.setCompression(compression);
    return writer.write(image) ? bytes : QByteArray();
}

} // namespace

std::vector<fuzz::Seed> fuzz::seeds()
{
    // The width of 13 leaves padding in 8-bit rows: QImage aligns rows to 4 bytes, so 13 grey
    // pixels take 16.
    QImage picture(13, 7, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is cleared before the drawing.
    picture.fill(Qt::transparent);
    {
        // The block ends the painter before the picture is converted and saved.
        QPainter p(&picture);
        p.fillRect(2, 1, 6, 4, QColor(200, 40, 10, 180));
        p.setPen(Qt::blue);
        p.drawLine(0, 6, 12, 0);
    }
    std::vector<Seed> out;
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const QImage indexed = picture.convertToFormat(QImage::Format_Indexed8);
    for (const auto& [name, image, format, compression] :
         {std::tuple{"rgba.png", picture, "png", -1}, std::tuple{"grey.png", grey, "png", -1},
          std::tuple{"indexed.png", indexed, "png", -1}, std::tuple{"photo.jpg", picture, "jpeg", -1},
          std::tuple{"rgba-lzw.tiff", picture, "tiff", 1}, std::tuple{"picture.bmp", picture, "bmp", -1},
          std::tuple{"picture.tga", picture, "tga", -1}, std::tuple{"picture.webp", picture, "webp", -1},
          std::tuple{"picture.ppm", picture, "ppm", -1}, std::tuple{"picture.xpm", indexed, "xpm", -1},
          std::tuple{"picture.ico", picture, "ico", -1}}) {
        const QByteArray bytes = encode(image, format, compression);
        // Which formats can be written depends on the Qt image plugins at hand, so a missing one
        // costs its seed and nothing else.
        if (!bytes.isEmpty())
            out.push_back({QString::fromLatin1(name), bytes});
    }
    return out;
}

bool fuzz::testOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    int error = 0;
    const QImage image = GVGLTexImage::ReadImageData(bytes, &error);
    if (image.isNull())
        return false;
    if (error != GVGLTexImage::kDecodeOk)
        fail("a picture came with an error code");
    // The power-of-two texture of a small renderer, and the exact size.
    const int w = GVGLTexture::NextPowerOf2MaxTexture(image.width(), 256);
    const int h = GVGLTexture::NextPowerOf2MaxTexture(image.height(), 256);
    const std::vector<uint8_t> texture = GVGLTexImage::ToTightRGBA(image, w, h);
    // Four bytes a pixel, so 16 by 8 must give 512. The casts come first so that the product is
    // not worked out in int.
    if (texture.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 4)
        fail("texture pixels of the wrong size");
    // The limit bounds the work per input: 512 by 512 pixels are 1048576 bytes. Larger pictures
    // get the first conversion only.
    if (image.width() <= 512 && image.height() <= 512
        && GVGLTexImage::ToTightRGBA(image, image.width(), image.height()).empty())
        fail("a decoded picture cannot be converted");
    return true;
}
