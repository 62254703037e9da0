// Layered pictures dropped on the stage (PSD, multi-page TIFF, told apart
// here by the first bytes): the header check, then the decoding. What is
// read stays within the limits, and each layer's picture has its size.
#include "fuzz/FuzzTarget.h"

#include "Platform/Media/ANLayeredImageReader.h"

#include <Magick++.h>

#include <QDir>
#include <QFile>

#include <list>

namespace {

QByteArray Written(const char* magick, const std::list<Magick::Image>& images)
{
    Magick::Blob blob;
    std::list<Magick::Image> copy = images;
    for (Magick::Image& image : copy)
        image.magick(magick);
    Magick::writeImages(copy.begin(), copy.end(), &blob, true);
    return QByteArray(static_cast<const char*>(blob.data()), static_cast<qsizetype>(blob.length()));
}

} // namespace

std::vector<fuzz::Seed> fuzz::seeds()
{
    Magick::InitializeMagick(nullptr);
    std::list<Magick::Image> images;
    images.emplace_back(Magick::Geometry(24, 16), Magick::Color("white"));
    Magick::Image sky(Magick::Geometry(8, 4), Magick::Color("blue"));
    sky.page(Magick::Geometry(8, 4, 2, 3));
    sky.label("Sky");
    images.push_back(sky);
    Magick::Image ground(Magick::Geometry(24, 6), Magick::Color("green"));
    ground.page(Magick::Geometry(24, 6, 0, 10));
    images.push_back(ground);
    std::list<Magick::Image> one{Magick::Image(Magick::Geometry(5, 3), Magick::Color("red"))};
    return {
        {QStringLiteral("layers.psd"), Written("PSD", images)},
        {QStringLiteral("pages.tif"), Written("TIFF", images)},
        {QStringLiteral("one.tif"), Written("TIFF", one)},
    };
}

bool fuzz::testOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString name = bytes.startsWith("8BPS") ? QStringLiteral("input.psd") : QStringLiteral("input.tif");
    const QString path = QDir(fuzz::scratchFolder()).filePath(name);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail("the scratch file cannot be written");
        f.write(bytes);
    }
    using Reader = platform::ANLayeredImageReader;
    const Reader::Result read = Reader::readImages(path);
    QFile::remove(path);
    if (!read.ok) {
        if (read.error.isEmpty())
            fail("a refused picture gives no reason");
        if (read.overLimit && !read.error.startsWith(name))
            fail("a picture refused for its size does not name its file");
        if (!read.images.empty())
            fail("a refused picture keeps images");
        return false;
    }
    if (read.images.empty() || read.images.size() > static_cast<size_t>(Reader::kMaxImages))
        fail("the number of images is outside the limits");
    long long pixels = 0;
    for (const Reader::Layer& layer : read.images) {
        if (layer.image.isNull() || layer.image.width() != layer.width || layer.image.height() != layer.height)
            fail("a layer's picture does not have the layer's size");
        if (layer.width > Reader::kMaxSide || layer.height > Reader::kMaxSide)
            fail("a layer is larger than a side may be");
        pixels += static_cast<long long>(layer.width) * layer.height;
    }
    if (pixels > Reader::kMaxTotalPixels)
        fail("the layers hold more pixels than the limit");
    return true;
}
