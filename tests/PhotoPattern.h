// A picture as a camera takes it, for tests and benches that decode
// photos: smooth colour fields with grain. Flat colour would decode far
// faster and compress to nothing.
#pragma once

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace testsupport {

inline QImage photoLike(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    uint32_t state = 2463534242u;
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int grain = static_cast<int>(state & 15) - 8;
            const double u = double(x) / width, v = double(y) / height;
            const int r = int(128 + 90 * std::sin(6.0 * u + 2.0 * v)) + grain;
            const int g = int(120 + 80 * std::cos(4.0 * v - 3.0 * u)) + grain;
            const int b = int(110 + 70 * std::sin(9.0 * u * v + 1.0)) + grain;
            row[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return image;
}

} // namespace testsupport
