#include "Platform/Media/ANLayeredImageReader.h"

#include "Platform/Files/RegularFile.h"
#include "Platform/Media/MediaModule.h"
#include "Platform/Media/Modules/LayeredImagesModule.h"
#include "Platform/PictureScaling.h"

#include <QFileInfo>

namespace platform {

namespace {

// Each image turned by its own orientation, its place by the whole
// picture's (the first image's): a layer of a PSD has the file's, a TIFF
// page its own.
void turnUpright(ANLayeredImageReader::Result& result)
{
    if (result.images.empty())
        return;
    const QSize canvas(result.width, result.height);
    const picture::Orientation whole = picture::fromExifOrientation(result.images.front().orientation);
    for (ANLayeredImageReader::Layer& layer : result.images) {
        const picture::Orientation own = picture::fromExifOrientation(layer.orientation);
        if (own == QImageIOHandler::TransformationNone && whole == QImageIOHandler::TransformationNone)
            continue;
        layer.image = picture::upright(layer.image, own);
        const QRect place = picture::orientedRect(QRect(layer.x, layer.y, layer.width, layer.height), canvas, whole);
        layer.x = place.x();
        layer.y = place.y();
        layer.width = layer.image.width();
        layer.height = layer.image.height();
    }
    const QSize upright = picture::orientedSize(canvas, whole);
    result.width = upright.width();
    result.height = upright.height();
}

} // namespace

ANLayeredImageReader::Result ANLayeredImageReader::readImages(const QString& path)
{
    Result result;
    // The decoder is chosen by the extension, never by the content: a file
    // must not pick one of the coders that read other files or run
    // drawing scripts.
    const QString ext = QFileInfo(path).suffix().toLower();
    const char* coder = nullptr;
    if (ext == QLatin1String("psd"))
        coder = "PSD:";
    else if (ext == QLatin1String("tif") || ext == QLatin1String("tiff"))
        coder = "TIFF:";
    else {
        result.error = QStringLiteral("%1 is not a layered picture (PSD or TIFF)").arg(path);
        return result;
    }
    // Read here, once, from a regular file: ImageMagick gets the bytes,
    // never the path (it would block on a named pipe and read twice).
    FileError failure;
    const std::optional<QByteArray> bytes = readRegularFile(path, kMaxFileBytes, &failure);
    if (!bytes) {
        result.error = failure.describe(path);
        result.overLimit = failure.kind == FileError::Kind::TooLarge;
        return result;
    }
    // The decoding library is loaded at the first layered picture: its
    // module is a part of the program, not of every start.
    QString missing;
    const auto decode = reinterpret_cast<LayeredImagesDecodeFunction>(
        mediaModuleFunction(QString::fromLatin1(kLayeredImagesModule), kLayeredImagesDecode, &missing));
    if (!decode) {
        result.error = QStringLiteral("Layered pictures cannot be read: %1").arg(missing);
        return result;
    }
    decode(coder, &*bytes, &path, &result);
    if (result.ok)
        turnUpright(result);
    return result;
}

} // namespace platform
