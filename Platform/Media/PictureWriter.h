// Writes one picture file of an export: BMP, JPEG, PNG and TIFF through
// QImageWriter, GIF through giflib. Files are written whole or not at all.
#pragma once

#include <QImage>
#include <QString>

namespace platform {

enum class PictureFormat { Bmp, Gif, Jpeg, Png, Tiff };

// JPEG at quality 100, TIFF with LZW compression, GIF with the picture's
// own colours when it has at most 256 (else a quantised palette). False
// with *error set when the file cannot be written: the reason in the
// system's words ("No space left on device"), for a message that names
// the file itself. An earlier file of that name is then left as it was.
bool writePicture(const QImage& image, const QString& path, PictureFormat format, QString* error = nullptr);

// The GIF bytes of a picture (empty with *error set on failure).
QByteArray encodeGif(const QImage& image, QString* error = nullptr);

} // namespace platform
