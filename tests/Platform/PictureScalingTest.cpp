// Pictures turned as their files say (EXIF and TIFF orientation) and
// scaled up and converted to a texture's RGBA in one pass: the turn is
// Qt's reader's own, the pixels Qt's smooth scaling and conversion would
// make, to the byte, for every orientation and pixel format.
#include "Platform/PictureScaling.h"
#include "Platform/SafePictureReader.h"
#include "tests/ExifJpeg.h"
#include "tests/PhotoPattern.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using platform::picture::Orientation;

const Orientation kOrientations[] = {
    QImageIOHandler::TransformationNone,         QImageIOHandler::TransformationMirror,
    QImageIOHandler::TransformationFlip,         QImageIOHandler::TransformationRotate180,
    QImageIOHandler::TransformationRotate90,     QImageIOHandler::TransformationMirrorAndRotate90,
    QImageIOHandler::TransformationFlipAndRotate90, QImageIOHandler::TransformationRotate270,
};

const platform::picture::ReadLimits kLimits{4096, 4096 * 4096, 256};

// Reads the bytes with Qt's reader turning the picture itself.
QImage readTurnedByQt(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

QByteArray tiffWithOrientation(const QImage& stored, Orientation orientation)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setTransformation(orientation);
    EXPECT_TRUE(writer.write(stored));
    return bytes;
}

// A picture with every pixel different and, where the format has one, an
// alpha that varies, in the given format.
QImage patternIn(QImage::Format format, int width, int height)
{
    QImage image = testsupport::photoLike(width, height).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; x += 2)
            image.setPixel(x, y, (image.pixel(x, y) & 0xFFFFFF) | (quint32((x * 7 + y * 13) & 0xFF) << 24));
    return image.convertToFormat(format);
}

// Turned, then scaled as Qt's smooth scaling scales a picture of 8-bit
// channels (in RGB32 or premultiplied ARGB32), then converted.
QImage byQt(const QImage& stored, Orientation orientation, QSize size)
{
    QImage turned = platform::picture::upright(stored, orientation);
    if (turned.size() != size) {
        if (turned.depth() <= 32)
            turned = turned.convertToFormat(turned.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                     : QImage::Format_RGB32);
        turned = turned.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return turned.convertToFormat(QImage::Format_RGBA8888);
}

} // namespace

TEST(PictureScaling, PicturesTurnAsQtsReaderTurnsThemAndSizesAgree)
{
    const QImage stored = testsupport::quartersPicture(40, 24);
    for (int exif = 1; exif <= 8; ++exif) {
        SCOPED_TRACE(exif);
        struct File {
            const char* format;
            QByteArray bytes;
        };
        const Orientation tiffTurn = kOrientations[exif - 1];
        for (const File& file : {File{"jpeg", testsupport::jpegWithOrientation(stored, exif)},
                                 File{"tiff", tiffWithOrientation(stored, tiffTurn)}}) {
            SCOPED_TRACE(file.format);
            const QImage expected = readTurnedByQt(file.bytes);
            ASSERT_FALSE(expected.isNull());
            EXPECT_EQ(expected.size(), exif >= 5 ? QSize(24, 40) : QSize(40, 24));

            QByteArray bytes = file.bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader header(&buffer);
            EXPECT_EQ(platform::picture::declaredUprightSize(header), expected.size());

            // Read upright, or as stored with the turn to make.
            buffer.seek(0);
            QImageReader upright(&buffer);
            EXPECT_EQ(platform::picture::readSafely(upright, kLimits), expected);
            buffer.seek(0);
            QImageReader asStored(&buffer);
            Orientation turn = QImageIOHandler::TransformationNone;
            const QImage raw = platform::picture::readSafely(asStored, kLimits, nullptr, &turn);
            EXPECT_EQ(raw.size(), QSize(40, 24));
            EXPECT_EQ(platform::picture::orientedSize(raw.size(), turn), expected.size());
            EXPECT_EQ(platform::picture::upright(raw, turn), expected);
            EXPECT_EQ(platform::picture::uprightScaledRGBA(raw, turn, expected.size()),
                      expected.convertToFormat(QImage::Format_RGBA8888));
            // The value the JPEG states means the turn Qt's reader makes.
            if (std::strcmp(file.format, "jpeg") == 0) {
                EXPECT_EQ(platform::picture::fromExifOrientation(exif), turn);
            }
        }
    }
    for (int other : {0, 9, -1, 256})
        EXPECT_EQ(platform::picture::fromExifOrientation(other), QImageIOHandler::TransformationNone) << other;
}

TEST(PictureScaling, ARectangleOfAPictureLiesWhereItsPixelsAreTurned)
{
    const QSize stored(40, 24);
    // Against the edges, in a corner, and inside.
    const QRect rects[] = {QRect(3, 5, 10, 4), QRect(0, 0, 7, 24), QRect(30, 20, 10, 4), QRect(39, 0, 1, 1)};
    for (const Orientation turn : kOrientations) {
        for (const QRect& rect : rects) {
            SCOPED_TRACE(testing::Message() << int(turn) << " " << rect.x() << "," << rect.y() << " "
                                            << rect.width() << "x" << rect.height());
            QImage marked(stored, QImage::Format_RGB32);
            marked.fill(Qt::white);
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= rect.right(); ++x)
                    marked.setPixel(x, y, qRgb(0, 0, 255));
            const QRect place = platform::picture::orientedRect(rect, stored, turn);
            QImage expected(platform::picture::orientedSize(stored, turn), QImage::Format_RGB32);
            expected.fill(Qt::white);
            for (int y = place.top(); y <= place.bottom(); ++y)
                for (int x = place.left(); x <= place.right(); ++x)
                    expected.setPixel(x, y, qRgb(0, 0, 255));
            EXPECT_EQ(platform::picture::upright(marked, turn), expected);
        }
    }
}

TEST(PictureScaling, OnePassGivesQtsTurnScalingAndConversionToTheByte)
{
    struct Case {
        const char* name;
        QImage::Format format;
        QSize stored;
    };
    // The decoders' formats (JPEG, BMP, GIF, TIFF and PNG give RGB32,
    // straight or premultiplied ARGB32; grey JPEGs Grayscale8; palettes
    // Indexed8) and formats Qt converts or scales in their own way.
    const Case cases[] = {
        {"RGB32", QImage::Format_RGB32, QSize(37, 23)},
        {"ARGB32", QImage::Format_ARGB32, QSize(37, 23)},
        {"ARGB32 premultiplied", QImage::Format_ARGB32_Premultiplied, QSize(37, 23)},
        {"grey", QImage::Format_Grayscale8, QSize(31, 17)},
        {"indexed", QImage::Format_Indexed8, QSize(31, 17)},
        {"RGB888", QImage::Format_RGB888, QSize(31, 17)},
        {"RGBA8888", QImage::Format_RGBA8888, QSize(31, 17)},
        {"RGBA64", QImage::Format_RGBA64, QSize(31, 17)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage stored = patternIn(c.format, c.stored.width(), c.stored.height());
        for (const Orientation orientation : kOrientations) {
            SCOPED_TRACE(int(orientation));
            const QSize upright = platform::picture::orientedSize(stored.size(), orientation);
            // Its own size, a texture's power-of-two sides, up on one side
            // only, and smaller (Qt's own scaling then).
            for (const QSize size : {upright, QSize(64, 32), QSize(upright.width(), 64), QSize(upright.width() / 2, 64)}) {
                SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
                const QImage made = platform::picture::uprightScaledRGBA(stored, orientation, size);
                ASSERT_EQ(made.format(), QImage::Format_RGBA8888);
                EXPECT_EQ(made.bytesPerLine(), qsizetype(size.width()) * 4) << "tight rows";
                EXPECT_TRUE(made == byQt(stored, orientation, size));
            }
        }
    }
}

TEST(PictureScaling, LargePhotosTurnAndScaleInOnePassIntoMemoryOfTheirOwn)
{
    // Large enough for the result to live in a mapping of its own, with
    // many bands of rows converted behind the pass.
    QImage withAlpha = patternIn(QImage::Format_ARGB32, 1500, 1100);
    const QImage expected = byQt(withAlpha, QImageIOHandler::TransformationRotate90, QSize(2048, 2048));
    const QImage made =
        platform::picture::uprightScaledRGBA(std::move(withAlpha), QImageIOHandler::TransformationRotate90, QSize(2048, 2048));
    EXPECT_TRUE(made == expected);

    const QImage photo = testsupport::photoLike(1500, 1100);
    EXPECT_TRUE(platform::picture::uprightScaledRGBA(photo, QImageIOHandler::TransformationRotate270, QSize(2048, 2048))
                == byQt(photo, QImageIOHandler::TransformationRotate270, QSize(2048, 2048)));
}

TEST(PictureScaling, APictureKeptAtItsSizeIsConvertedWhereItLiesUnlessShared)
{
    const QImage photo = testsupport::photoLike(64, 32);
    const QImage expected = photo.convertToFormat(QImage::Format_RGBA8888);

    // Handed over: converted in its own memory.
    QImage handed = photo.copy();
    const uchar* memory = handed.constBits();
    const QImage made = platform::picture::uprightScaledRGBA(std::move(handed), QImageIOHandler::TransformationNone,
                                                             QSize(64, 32));
    EXPECT_EQ(made.constBits(), memory);
    EXPECT_EQ(made, expected);

    // Still held by the caller: the caller's picture stays as it was.
    const QImage kept = photo.copy();
    EXPECT_EQ(platform::picture::uprightScaledRGBA(kept, QImageIOHandler::TransformationNone, QSize(64, 32)), expected);
    EXPECT_EQ(kept.format(), QImage::Format_RGB32);
    EXPECT_EQ(kept, photo);

    // The band conversion is Qt's, and refuses what it cannot do in place.
    QImage premultiplied = patternIn(QImage::Format_ARGB32_Premultiplied, 33, 40);
    const QImage straight = premultiplied.convertToFormat(QImage::Format_RGBA8888);
    ASSERT_TRUE(platform::picture::convertInPlace(premultiplied, QImage::Format_RGBA8888));
    EXPECT_EQ(premultiplied, straight);
    QImage grey = patternIn(QImage::Format_Grayscale8, 8, 8);
    EXPECT_FALSE(platform::picture::convertInPlace(grey, QImage::Format_RGBA8888));
    EXPECT_EQ(grey.format(), QImage::Format_Grayscale8);
    EXPECT_TRUE(platform::picture::uprightScaledRGBA(QImage(), QImageIOHandler::TransformationNone, QSize(4, 4)).isNull());
    EXPECT_TRUE(platform::picture::uprightScaledRGBA(photo, QImageIOHandler::TransformationNone, QSize()).isNull());
}

TEST(PictureScaling, BandsHandOnTheSameRowsAndStopWhenTheTakerStops)
{
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
        const QImage stored = patternIn(format, 37, 23);
        // Scaled up in the one pass, and made whole by Qt (smaller).
        for (const QSize size : {QSize(64, 64), QSize(20, 64)}) {
            const QImage whole = platform::picture::uprightScaledRGBA(stored, QImageIOHandler::TransformationRotate90, size);
            for (const int bandRows : {5, 40}) {
                SCOPED_TRACE(testing::Message() << int(format) << " " << size.width() << " " << bandRows);
                QImage assembled(size, QImage::Format_RGBA8888);
                int next = 0;
                const bool made = platform::picture::uprightScaledRGBABands(
                    stored, QImageIOHandler::TransformationRotate90, size, bandRows,
                    [&](int first, int rows, const uchar* pixels) {
                        EXPECT_EQ(first, next) << "bands in order, none missing";
                        for (int i = 0; i < rows; ++i)
                            std::memcpy(assembled.scanLine(first + i), pixels + size_t(i) * size.width() * 4,
                                        size_t(size.width()) * 4);
                        next = first + rows;
                        return true;
                    });
                ASSERT_TRUE(made);
                EXPECT_EQ(next, size.height());
                EXPECT_EQ(assembled, whole);
            }
        }
        int bands = 0;
        EXPECT_FALSE(platform::picture::uprightScaledRGBABands(stored, QImageIOHandler::TransformationNone, QSize(64, 64),
                                                               8, [&](int, int, const uchar*) { return ++bands < 2; }));
        EXPECT_EQ(bands, 2);
    }
}
