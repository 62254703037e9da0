// The module that decodes layered pictures (its decoding library is
// loaded with it, at the first layered picture, not at every start).
#pragma once

#include "Platform/Media/ANLayeredImageReader.h"

#include <QByteArray>
#include <QString>

namespace platform {

constexpr const char* kLayeredImagesModule = "libanimora_layered_images.so";
constexpr const char* kLayeredImagesDecode = "animora_decode_layered_images";

// Decodes a file's bytes, already read and checked, with the decoder
// `coder` ("PSD:", "TIFF:") into *result; `path` names the file in
// messages.
using LayeredImagesDecodeFunction = void (*)(const char* coder, const QByteArray* bytes, const QString* path,
                                             ANLayeredImageReader::Result* result);

} // namespace platform
