#include "Platform/Media/PictureWriter.h"

#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QImageReader>

using namespace platform;

// A picture of more than 256 colours is quantised to a palette close to it.
TEST(PictureWriter, GifOfManyColoursIsQuantisedClosely)
{
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 4, 128));
    QString error;
    const QByteArray gif = encodeGif(image, &error);
    ASSERT_FALSE(gif.isEmpty()) << error.toStdString();
    QImage back;
    ASSERT_TRUE(back.loadFromData(gif, "gif"));
    ASSERT_EQ(back.size(), image.size());
    double sum = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            sum += std::abs(qRed(back.pixel(x, y)) - x * 4) + std::abs(qGreen(back.pixel(x, y)) - y * 4)
                + std::abs(qBlue(back.pixel(x, y)) - 128);
    EXPECT_LT(sum / (64 * 64 * 3), 6.0);
}

// A write that fails leaves the earlier file of that name as it was.
TEST(PictureWriter, FailedWriteKeepsTheEarlierFile)
{
    testsupport::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("keep.png"));
    ASSERT_TRUE(testsupport::writeFile(path, "earlier"));
    for (PictureFormat f : {PictureFormat::Bmp, PictureFormat::Gif, PictureFormat::Jpeg, PictureFormat::Png, PictureFormat::Tiff}) {
        QString error;
        EXPECT_FALSE(writePicture(QImage(), path, f, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(testsupport::readFile(path), QByteArray("earlier"));
    }
}
