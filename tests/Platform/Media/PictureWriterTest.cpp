#include "Platform/Media/PictureWriter.h"

#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImageReader>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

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

// A disk that takes the first bytes of a file and refuses the rest (full,
// or here a file size limit): every format fails with the system's reason,
// and neither a partial file nor a temporary is left.
TEST(PictureWriter, ADiskThatRefusesBytesFailsWithTheSystemsReason)
{
    testsupport::ScratchDir dir;
    QImage image(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            image.setPixel(x, y, qRgb((x * 7 + y) % 256, (y * 13) % 256, (x ^ y) % 256));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // The limit raises SIGXFSZ, which would end the process.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit small = old;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    struct Result {
        bool written;
        QString error;
    };
    std::vector<Result> results;
    for (PictureFormat f : {PictureFormat::Bmp, PictureFormat::Gif, PictureFormat::Jpeg, PictureFormat::Png, PictureFormat::Tiff}) {
        QString error;
        const bool written = writePicture(image, dir.file(QStringLiteral("big%1").arg(int(f))), f, &error);
        results.push_back({written, error});
    }
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &previous, nullptr);
    for (const Result& r : results) {
        EXPECT_FALSE(r.written);
        EXPECT_EQ(r.error, QString::fromLocal8Bit(strerror(EFBIG))) << r.error.toStdString();
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}
