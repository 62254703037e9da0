// JPEG files as cameras write them: the picture stored as the sensor saw
// it and an EXIF orientation saying how to turn it to be seen upright
// (a phone held upright stores its photo on its side with orientation 6).
// QImageWriter writes no EXIF, so the segment is spliced in after the
// JFIF header.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <array>

namespace testsupport {

// An APP1 segment holding one little-endian TIFF directory with the one
// orientation entry (tag 0x0112, a SHORT).
inline QByteArray exifOrientationSegment(int orientation)
{
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    tiff += QByteArray("\x01\x00", 2);                           // one entry
    tiff += QByteArray("\x12\x01\x03\x00\x01\x00\x00\x00", 8);   // orientation, SHORT, 1 value
    tiff += char(orientation);
    tiff += QByteArray(3, '\0');
    tiff += QByteArray(4, '\0'); // no next directory
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(body.size()) + 2;
    return QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xff) + body;
}

// The JPEG bytes of the picture with an EXIF orientation (1 to 8).
inline QByteArray jpegWithOrientation(const QImage& stored, int orientation, int quality = 95)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(stored))
        return QByteArray();
    // After the start of image and the JFIF segment, where cameras put it.
    qsizetype at = 2;
    if (jpeg.size() > 6 && uchar(jpeg[2]) == 0xFF && uchar(jpeg[3]) == 0xE0)
        at = 4 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5]));
    jpeg.insert(at, exifOrientationSegment(orientation));
    return jpeg;
}

// A picture whose four quarters have four colours, so that any turn or
// mirror of it shows: red top left, green top right, blue bottom left,
// yellow bottom right.
inline QImage quartersPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            image.setPixel(x, y,
                           bottom ? (right ? qRgb(230, 220, 20) : qRgb(20, 40, 230))
                                  : (right ? qRgb(20, 200, 40) : qRgb(230, 30, 30)));
        }
    return image;
}

// The quarter of quartersPicture a colour comes from (0 red top left, 1
// green top right, 2 blue bottom left, 3 yellow bottom right): the
// nearest of the four, for colours a JPEG or a scaling has moved a little.
inline int quarterOf(QRgb colour)
{
    const QRgb quarters[4] = {qRgb(230, 30, 30), qRgb(20, 200, 40), qRgb(20, 40, 230), qRgb(230, 220, 20)};
    int best = 0;
    int bestDistance = 1 << 30;
    for (int i = 0; i < 4; ++i) {
        const int dr = qRed(colour) - qRed(quarters[i]);
        const int dg = qGreen(colour) - qGreen(quarters[i]);
        const int db = qBlue(colour) - qBlue(quarters[i]);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// For each EXIF orientation, the stored quarter a viewer shows at the top
// left, top right, bottom left and bottom right of the upright picture
// (6: the stored top row is the right-hand side).
inline std::array<int, 4> uprightQuarters(int orientation)
{
    switch (orientation) {
    case 2: return {1, 0, 3, 2};
    case 3: return {3, 2, 1, 0};
    case 4: return {2, 3, 0, 1};
    case 5: return {0, 2, 1, 3};
    case 6: return {2, 0, 3, 1};
    case 7: return {3, 1, 2, 0};
    case 8: return {1, 3, 0, 2};
    default: return {0, 1, 2, 3};
    }
}

// The quarters of a picture as seen, read near the middle of each.
inline std::array<int, 4> quartersSeen(const QImage& picture)
{
    const int w = picture.width();
    const int h = picture.height();
    return {quarterOf(picture.pixel(w / 4, h / 4)), quarterOf(picture.pixel(3 * w / 4, h / 4)),
            quarterOf(picture.pixel(w / 4, 3 * h / 4)), quarterOf(picture.pixel(3 * w / 4, 3 * h / 4))};
}

} // namespace testsupport
