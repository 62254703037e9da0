// Reads a layered picture (PSD, multi-page TIFF, told apart by the
// extension) into its flattened picture and its layers: each layer's
// pixels, its offset in the whole picture, its size and its name, all
// turned upright as the file's orientation says (a TIFF page's tag, a
// PSD's EXIF), as the other pictures are. A file ImageMagick refuses (its
// policy, a damaged file) gives an error and no images; the reader never
// alerts.
#pragma once

#include <QImage>
#include <QString>

#include <vector>

namespace platform {

class ANLayeredImageReader {
public:
    struct Layer {
        QImage image;   // RGBA, the layer's own pixels
        int x = 0;      // offset of its top-left corner in the whole picture
        int y = 0;
        int width = 0;
        int height = 0;
        QString name;   // the layer's label, empty when it has none
        // The orientation the file gives the image (1 to 8 as in EXIF; a
        // layer without one of its own has the whole picture's; 0 when
        // the file gives none): its pixels and place are already turned.
        int orientation = 0;
    };
    struct Result {
        bool ok = false;
        QString error;
        // Refused for its size (layers, sides or pixels past the limits
        // below); the error then begins with the file's name.
        bool overLimit = false;
        // The whole picture's size (the first image's canvas), upright.
        int width = 0;
        int height = 0;
        // Image 0 is the flattened picture, the rest its layers.
        std::vector<Layer> images;
    };

    // Larger pictures or more images than these are refused from their
    // headers, before any pixel is decoded.
    static constexpr int kMaxSide = 32768;
    static constexpr int kMaxImages = 1024;
    // All images of a file together (each is decoded, then copied).
    static constexpr long long kMaxTotalPixels = 24LL * 1024 * 1024;
    // The file itself.
    static constexpr long long kMaxFileBytes = 512LL * 1024 * 1024;
    // ImageMagick's own memory for decoding.
    static constexpr long long kMaxDecodeBytes = 256LL * 1024 * 1024;

    static Result readImages(const QString& path);
};

} // namespace platform
