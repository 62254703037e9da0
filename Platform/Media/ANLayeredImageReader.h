// Reads a layered picture (PSD, multi-page TIFF, told apart by the
// extension) into its flattened picture and its layers: each layer's
// pixels, its offset in the whole picture, its size and its name. A file ImageMagick refuses (its policy,
// a damaged file) gives an error and no images; the reader never alerts.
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
    };
    struct Result {
        bool ok = false;
        QString error;
        // The whole picture's size (the first image's canvas).
        int width = 0;
        int height = 0;
        // Image 0 is the flattened picture, the rest its layers.
        std::vector<Layer> images;
    };

    // Larger pictures or more images than these are refused before any
    // pixel is copied.
    static constexpr int kMaxSide = 32768;
    static constexpr int kMaxImages = 1024;

    static Result readImages(const QString& path);
};

} // namespace platform
