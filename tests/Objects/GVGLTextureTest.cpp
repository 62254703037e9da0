// Textures from still pictures: decoding every format to the same RGBA
// pixels, power-of-two sizing, refusal of hostile files, real uploads and
// drawing under an offscreen GL context, the texture-unit state cache, and
// what a texture keeps when its file goes missing.
#include "Classes/Document/GVGLManager.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "Classes/Objects/GVGLTexture.h"
#include "Classes/Objects/GVTextureUnitState.h"
#include "Classes/Objects/MediaFileCheck.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/SafePictureReader.h"
#include "tests/Document/TestDocumentHost.h"
#include "tests/ExifJpeg.h"
#include "tests/PhotoPattern.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QPainter>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

const QRgb kTopLeft = qRgb(255, 0, 0);
const QRgb kTopRight = qRgb(0, 255, 0);
const QRgb kBottomLeft = qRgb(0, 0, 255);
const QRgb kBottomRight = qRgb(255, 255, 0);

// Four solid quadrants; the left/top halves get the extra column/row of an
// odd size.
QImage colourPattern(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    const int hw = (w + 1) / 2;
    const int hh = (h + 1) / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, y < hh ? (x < hw ? kTopLeft : kTopRight) : (x < hw ? kBottomLeft : kBottomRight));
    return img;
}

QImage greyPattern(int w, int h)
{
    QImage img(w, h, QImage::Format_Grayscale8);
    const int hw = (w + 1) / 2;
    const int hh = (h + 1) / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = y < hh ? (x < hw ? 0 : 85) : (x < hw ? 170 : 255);
            img.scanLine(y)[x] = static_cast<uchar>(v);
        }
    return img;
}

std::vector<uint8_t> expectedRGBA(const QImage& image)
{
    const QImage c = image.convertToFormat(QImage::Format_RGBA8888);
    std::vector<uint8_t> out(static_cast<size_t>(c.width()) * c.height() * 4);
    for (int y = 0; y < c.height(); ++y)
        std::memcpy(out.data() + static_cast<size_t>(y) * c.width() * 4, c.constScanLine(y),
                    static_cast<size_t>(c.width()) * 4);
    return out;
}

QByteArray encode(const QImage& image, const char* format, int quality = -1, int compression = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (compression >= 0)
        writer.setCompression(compression);
    if (!writer.write(image))
        return QByteArray();
    return bytes;
}

void putLE16(QByteArray& b, int v)
{
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}

void putLE32(QByteArray& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}

void putBE32(QByteArray& b, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        b.append(char((v >> (8 * i)) & 0xff));
}

long statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

// How far the process's resident memory rose above where it stood while
// work ran (its peak is reset first); nothing where the system keeps no
// resettable peak.
std::optional<long> peakGrowthKiB(const std::function<void()>& work)
{
    {
        std::ofstream clear("/proc/self/clear_refs");
        if (!(clear << "5" << std::flush))
            return std::nullopt;
    }
    const long before = statusKiB("VmRSS:");
    if (before < 0 || statusKiB("VmHWM:") > before + 1024)
        return std::nullopt;
    work();
    return statusKiB("VmHWM:") - before;
}

// GIF writer for pictures of at most 128 colours: 8-bit codes with a
// clear code every 100 pixels keep the code width fixed, so no real
// compression is needed (Qt cannot write GIF).
QByteArray encodeGif(const QImage& source)
{
    const QImage img = source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    QList<QRgb> table = img.colorTable();
    if (table.size() > 128)
        return QByteArray();
    table.resize(128, qRgb(0, 0, 0));
    QByteArray b("GIF89a");
    putLE16(b, img.width());
    putLE16(b, img.height());
    b.append(char(0xF6)); // global table of 128 entries
    b.append(char(0));
    b.append(char(0));
    for (QRgb c : table) {
        b.append(char(qRed(c)));
        b.append(char(qGreen(c)));
        b.append(char(qBlue(c)));
    }
    b.append(char(0x2C));
    putLE16(b, 0);
    putLE16(b, 0);
    putLE16(b, img.width());
    putLE16(b, img.height());
    b.append(char(0));
    b.append(char(7)); // minimum code size: codes of 8 bits
    QByteArray codes;
    int run = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            if (run == 0)
                codes.append(char(128)); // clear
            codes.append(char(img.constScanLine(y)[x]));
            run = (run + 1) % 100;
        }
    codes.append(char(129)); // end of information
    for (qsizetype i = 0; i < codes.size(); i += 255) {
        const QByteArray block = codes.mid(i, 255);
        b.append(char(block.size()));
        b.append(block);
    }
    b.append(char(0));
    b.append(char(0x3B));
    return b;
}

uint32_t crc32(const QByteArray& data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= static_cast<uint8_t>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG signature and header claiming the given size, then a few bytes of
// nonsense where the pixels would be.
QByteArray craftedPng(uint32_t width, uint32_t height)
{
    QByteArray b("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr("IHDR");
    putBE32(ihdr, width);
    putBE32(ihdr, height);
    ihdr.append(char(8)); // bit depth
    ihdr.append(char(6)); // RGBA
    ihdr.append(char(0));
    ihdr.append(char(0));
    ihdr.append(char(0));
    putBE32(b, 13);
    b.append(ihdr);
    putBE32(b, crc32(ihdr));
    QByteArray idat("IDAT");
    idat.append(QByteArray(16, '\x55'));
    putBE32(b, 16);
    b.append(idat);
    putBE32(b, crc32(idat));
    return b;
}

// A GIF of two colours whose one image covers the declared screen: 35
// bytes whatever the size they claim.
QByteArray craftedGif(uint16_t width, uint16_t height, uint16_t frameLeft = 0, uint16_t frameTop = 0,
                      int frameWidth = -1, int frameHeight = -1)
{
    QByteArray b("GIF89a");
    auto le16 = [&b](uint16_t v) {
        b.append(char(v & 0xFF));
        b.append(char(v >> 8));
    };
    le16(width);
    le16(height);
    b.append(QByteArray("\x80\x00\x00", 3)); // a global table of two colours
    b.append(QByteArray("\x00\x00\x00\xff\xff\xff", 6));
    b.append(char(0x2C)); // image descriptor
    le16(frameLeft);
    le16(frameTop);
    le16(frameWidth < 0 ? width : static_cast<uint16_t>(frameWidth));
    le16(frameHeight < 0 ? height : static_cast<uint16_t>(frameHeight));
    b.append(char(0));
    b.append(QByteArray("\x02\x02\x44\x01\x00", 5)); // LZW: clear, one pixel, end
    b.append(char(0x3B));
    return b;
}

QByteArray craftedBmp(int32_t width, int32_t height)
{
    QByteArray b("BM");
    putLE32(b, 54 + 16);
    putLE32(b, 0);
    putLE32(b, 54);
    putLE32(b, 40);
    putLE32(b, static_cast<uint32_t>(width));
    putLE32(b, static_cast<uint32_t>(height));
    putLE16(b, 1);
    putLE16(b, 24);
    putLE32(b, 0);
    putLE32(b, 0);
    putLE32(b, 2835);
    putLE32(b, 2835);
    putLE32(b, 0);
    putLE32(b, 0);
    b.append(QByteArray(16, '\x7f'));
    return b;
}

} // namespace

// ---------------------------------------------------------------------------
// Sizes

TEST(GVGLTextureSizes, NextPowerOfTwoWithinTheLimit)
{
    struct Case {
        int value, max, expected;
    };
    const Case cases[] = {
        {0, 2048, 1},     {1, 2048, 1},      {3, 2048, 4},         {4, 2048, 4},
        {5, 2048, 8},     {100, 2048, 128},  {60, 2048, 64},       {3000, 2048, 2048},
        {2048, 2048, 2048}, {-7, 2048, 1},   {std::numeric_limits<int>::max(), 16384, 16384},
        // No limit known: still no overflow past the largest int power of two.
        {std::numeric_limits<int>::max(), 0, 1 << 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GVGLTexture::NextPowerOf2MaxTexture(c.value, c.max), c.expected) << c.value << " max " << c.max;
}

TEST(GVGLTextureSizes, ByteCountsRefuseOverflow)
{
    EXPECT_EQ(GVGLTexImage::CheckedBytes(100, 60, 4, 1), size_t(24000));
    EXPECT_EQ(GVGLTexImage::CheckedBytes(-1, 60, 4, 1), size_t(0));
    const int64_t big = int64_t(1) << 40;
    EXPECT_EQ(GVGLTexImage::CheckedBytes(big, big, 4, 1), size_t(0));
    // 70000 x 70000 x 4 overflows int but not size_t: the product is exact.
    EXPECT_EQ(GVGLTexImage::CheckedBytes(70000, 70000, 4, 1), size_t(70000) * 70000 * 4);
}

TEST(GVGLTextureSizes, ExtensionsMatchWholeWordsOnly)
{
    const char* list = "GL_ARB_multitexture GL_EXT_texture_rectangle GL_ARB_vertex_buffer_object";
    EXPECT_FALSE(GVGLTexture::ExtensionInList(list, "GL_EXT_texture"));
    EXPECT_TRUE(GVGLTexture::ExtensionInList(list, "GL_EXT_texture_rectangle"));
    EXPECT_TRUE(GVGLTexture::ExtensionInList(list, "GL_ARB_multitexture"));
    EXPECT_TRUE(GVGLTexture::ExtensionInList(list, "GL_ARB_vertex_buffer_object"));
    EXPECT_FALSE(GVGLTexture::ExtensionInList(list, "GL_ARB_vertex_buffer"));
    EXPECT_FALSE(GVGLTexture::ExtensionInList(list, "multitexture"));
    EXPECT_FALSE(GVGLTexture::ExtensionInList(nullptr, "GL_ARB_multitexture"));
    EXPECT_FALSE(GVGLTexture::ExtensionInList(list, ""));
}

TEST(GVGLTextureSizes, ThumbnailFitsAndCentres)
{
    GVGLTexture t;
    const QImage source = colourPattern(200, 100);
    const QImage thumb = t.MakeThumbnail(source, QSizeF(64, 64));
    ASSERT_EQ(thumb.size(), QSize(64, 64));
    EXPECT_EQ(qAlpha(thumb.pixel(32, 8)), 0);  // above the picture
    EXPECT_EQ(qAlpha(thumb.pixel(32, 56)), 0); // below it
    EXPECT_EQ(qRed(thumb.pixel(8, 20)), 255);  // top-left quadrant, inside rows 16..47
    EXPECT_EQ(qAlpha(thumb.pixel(8, 20)), 255);
    // A null image keeps the old thumbnail.
    EXPECT_TRUE(t.MakeThumbnail(QImage(), QSizeF(64, 64)).isNull());
    EXPECT_EQ(t.mThumbnail().size(), QSize(64, 64));

    const platform::ScopedPlayerFlavour player(true);
    EXPECT_TRUE(t.MakeThumbnail(source, QSizeF(64, 64)).isNull());
    EXPECT_TRUE(t.mThumbnail().isNull());
}

// A mipmap level made on the CPU: each texel the rounded mean of the
// texels it covers, a side of 1 kept.
TEST(GVGLTextureSizes, NextMipmapLevelAveragesTheTexelsItCovers)
{
    // Rows of RGBA texels (r, g, b, a each), the expected level below.
    struct Case {
        const char* name;
        int w, h;
        std::vector<uint8_t> texels;
        int expectedW, expectedH;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"2x2 to 1x1, halves round up", 2, 2, {0, 0, 10, 255, 1, 0, 10, 255, 1, 1, 11, 0, 1, 1, 12, 0}, 1, 1,
         {1, 1, 11, 128}},
        {"4x1 keeps its one row", 4, 1, {0, 0, 0, 0, 3, 255, 100, 1, 9, 8, 7, 6, 10, 8, 6, 4}, 2, 1,
         {2, 128, 50, 1, 10, 8, 7, 5}},
        {"1x4 keeps its one column", 1, 4, {0, 0, 0, 0, 255, 255, 255, 255, 20, 40, 60, 80, 21, 40, 60, 80}, 1, 2,
         {128, 128, 128, 128, 21, 40, 60, 80}},
        {"4x2 to 2x1, each texel its own square", 4, 2,
         {10, 0, 0, 255, 20, 0, 0, 255, 0, 10, 0, 255, 0, 30, 0, 255,
          30, 0, 0, 255, 40, 0, 0, 255, 0, 50, 0, 255, 0, 70, 0, 255},
         2, 1, {25, 0, 0, 255, 0, 40, 0, 255}},
        {"1x1 stays", 1, 1, {1, 2, 3, 4}, 1, 1, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage level(c.w, c.h, QImage::Format_RGBA8888);
        for (int y = 0; y < c.h; ++y)
            std::memcpy(level.scanLine(y), c.texels.data() + y * c.w * 4, size_t(c.w) * 4);
        const QImage next = GVGLTexImage::NextMipmapLevel(level);
        ASSERT_EQ(next.size(), QSize(c.expectedW, c.expectedH));
        ASSERT_EQ(next.format(), QImage::Format_RGBA8888);
        std::vector<uint8_t> got;
        for (int y = 0; y < next.height(); ++y)
            got.insert(got.end(), next.constScanLine(y), next.constScanLine(y) + next.width() * 4);
        EXPECT_EQ(got, c.expected);
    }
    EXPECT_TRUE(GVGLTexImage::NextMipmapLevel(QImage()).isNull());
    EXPECT_TRUE(GVGLTexImage::NextMipmapLevel(QImage(4, 4, QImage::Format_RGB32)).isNull());
}

TEST(GVGLTextureSizes, BaseAnswersMediaOperationsWithNothing)
{
    GVGLTexture t;
    t.StartMedia(nullptr);
    t.SetMediaTime(3.0f, nullptr);
    t.SetStartAt(2.0f);
    t.SetAutoRepeat(true);
    EXPECT_EQ(t.mStartAt(), 0.0f);
    EXPECT_FALSE(t.mAutoRepeat());
    EXPECT_EQ(t.getTexture(), nullptr);
    EXPECT_TRUE(t.initWithCompositionPath(QStringLiteral("/nowhere.qtz"), nullptr));
}

TEST(GVGLTextureSizes, ClockValuesComeFromPointersOrTheController)
{
    GVGLTexture t;
    EXPECT_EQ(t.PlayBackTime(), 0);
    EXPECT_FALSE(t.AnimationOn());
    EXPECT_FALSE(t.AnimateMediaOn());

    modeltest::TestDocumentHost mainObj;
    mainObj.animateMedia = true;
    t.SetMainObj(&mainObj);
    EXPECT_TRUE(t.AnimateMediaOn());
    mainObj.animateMedia = false;
    EXPECT_FALSE(t.AnimateMediaOn());

    int frame = 5;
    bool running = true;
    bool media = true;
    t.SetClockPointers(&frame, &running, &media);
    frame = 7; // read live, never copied
    EXPECT_EQ(t.PlayBackTime(), 7);
    EXPECT_TRUE(t.AnimationOn());
    EXPECT_TRUE(t.AnimateMediaOn());
    t.SetMainObj(nullptr);
    EXPECT_EQ(t.mPlayBackTimePtr(), nullptr);
    EXPECT_EQ(t.mAnimateMediaOnPtr(), nullptr);
    EXPECT_EQ(t.PlayBackTime(), 0);
}

// ---------------------------------------------------------------------------
// Decoding

struct FormatCase {
    const char* name;
    QByteArray data;
    QImage expected;
    int tolerance;
};

std::vector<FormatCase> formatCases()
{
    const QImage colour = colourPattern(16, 12);
    const QImage grey = greyPattern(16, 12);
    const QList<QRgb> palette = {kTopLeft, kTopRight, kBottomLeft, kBottomRight};
    const QImage indexed = colour.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
    const QImage jpegSource = colourPattern(32, 32);

    std::vector<FormatCase> cases;
    cases.push_back({"png rgb32", encode(colour, "png"), colour, 0});
    cases.push_back({"png grey8", encode(grey, "png"), grey, 0});
    cases.push_back({"png grey16", encode(grey.convertToFormat(QImage::Format_Grayscale16), "png"), grey, 0});
    cases.push_back({"png indexed", encode(indexed, "png"), colour, 0});
    cases.push_back({"png rgba64", encode(colour.convertToFormat(QImage::Format_RGBA64), "png"), colour, 0});
    cases.push_back({"png rgb888", encode(colour.convertToFormat(QImage::Format_RGB888), "png"), colour, 0});
    cases.push_back({"tiff lzw", encode(colour, "tiff", -1, 1), colour, 0});
    cases.push_back({"tiff grey", encode(grey, "tiff"), grey, 0});
    cases.push_back({"tiff rgba64", encode(colour.convertToFormat(QImage::Format_RGBA64), "tiff"), colour, 0});
    cases.push_back({"bmp", encode(colour, "bmp"), colour, 0});
    cases.push_back({"bmp indexed", encode(indexed, "bmp"), colour, 0});
    cases.push_back({"gif", encodeGif(colour), colour, 0});
    cases.push_back({"jpeg", encode(jpegSource, "jpeg", 100), jpegSource, 12});
    return cases;
}

TEST(GVGLTextureDecoding, EveryFormatGivesTheSameRGBA)
{
    for (const FormatCase& c : formatCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.data.isEmpty()) << "encoder missing";
        GVGLTexImage t;
        const int w = c.expected.width();
        const int h = c.expected.height();
        // A guard zone after the destination catches writes past its end.
        std::vector<uint8_t> dest(static_cast<size_t>(w) * h * 4 + 64, 0xAB);
        ASSERT_EQ(t.LoadBufferFromImageData(c.data, dest.data(), w, h, 32), GVGLTexImage::kDecodeOk);
        EXPECT_EQ(t.texOriginalWidth(), w);
        EXPECT_EQ(t.texOriginalHeight(), h);
        for (size_t i = dest.size() - 64; i < dest.size(); ++i)
            ASSERT_EQ(dest[i], 0xAB) << "written past the picture";
        dest.resize(dest.size() - 64);
        const std::vector<uint8_t> expected = expectedRGBA(c.expected);
        if (c.tolerance == 0) {
            EXPECT_EQ(dest, expected);
            continue;
        }
        // Lossy: compare away from the colour edges, where the codec rings.
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (std::abs(x - w / 2) < 4 || std::abs(y - h / 2) < 4)
                    continue;
                for (int k = 0; k < 4; ++k) {
                    const size_t i = (static_cast<size_t>(y) * w + x) * 4 + k;
                    worst = std::max(worst, std::abs(int(dest[i]) - int(expected[i])));
                }
            }
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST(GVGLTextureDecoding, PaddedAndOddInMemoryPicturesBecomeTightRows)
{
    // RGB888 of width 5 has 15 bytes of pixels per row; give it rows of 20.
    const QImage colour = colourPattern(5, 3);
    const QImage rgb = colour.convertToFormat(QImage::Format_RGB888);
    std::vector<uchar> padded(20 * 3, 0xEE);
    for (int y = 0; y < 3; ++y)
        std::memcpy(padded.data() + 20 * y, rgb.constScanLine(y), 15);
    const QImage paddedView(padded.data(), 5, 3, 20, QImage::Format_RGB888);
    EXPECT_EQ(GVGLTexImage::ToTightRGBA(paddedView, 5, 3), expectedRGBA(colour));

    // Grey with padding, and indexed.
    const QImage grey = greyPattern(5, 3);
    std::vector<uchar> greyRows(8 * 3, 0x11);
    for (int y = 0; y < 3; ++y)
        std::memcpy(greyRows.data() + 8 * y, grey.constScanLine(y), 5);
    const QImage greyView(greyRows.data(), 5, 3, 8, QImage::Format_Grayscale8);
    EXPECT_EQ(GVGLTexImage::ToTightRGBA(greyView, 5, 3), expectedRGBA(grey));
    const QImage indexed = colour.convertToFormat(QImage::Format_Indexed8,
                                                  {kTopLeft, kTopRight, kBottomLeft, kBottomRight});
    EXPECT_EQ(GVGLTexImage::ToTightRGBA(indexed, 5, 3), expectedRGBA(colour));

    // The form writing into a block gives the same rows, and leaves the
    // block alone when it cannot convert.
    for (const QImage* picture : {&paddedView, &greyView, &indexed}) {
        std::vector<uint8_t> block(5 * 3 * 4 + 4, 0x5A);
        ASSERT_TRUE(GVGLTexImage::CopyTightRGBA(*picture, 5, 3, block.data()));
        EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.end() - 4), GVGLTexImage::ToTightRGBA(*picture, 5, 3));
        EXPECT_EQ(std::vector<uint8_t>(block.end() - 4, block.end()), std::vector<uint8_t>(4, 0x5A)) << "past the rows";
    }
    std::vector<uint8_t> untouched(16, 0x5A);
    EXPECT_FALSE(GVGLTexImage::CopyTightRGBA(QImage(), 2, 2, untouched.data()));
    EXPECT_FALSE(GVGLTexImage::CopyTightRGBA(colour, 0, 2, untouched.data()));
    EXPECT_FALSE(GVGLTexImage::CopyTightRGBA(colour, 2, 2, nullptr));
    EXPECT_EQ(untouched, std::vector<uint8_t>(16, 0x5A));
}

TEST(GVGLTextureDecoding, AlphaStaysStraight)
{
    QImage img(2, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, qRgba(200, 100, 50, 128));
    img.setPixel(1, 0, qRgba(10, 20, 30, 0));
    GVGLTexImage t;
    std::vector<uint8_t> dest(8);
    ASSERT_EQ(t.LoadBufferFromImageData(encode(img, "png"), dest.data(), 2, 1, 32), GVGLTexImage::kDecodeOk);
    EXPECT_EQ(dest[0], 200);
    EXPECT_EQ(dest[1], 100);
    EXPECT_EQ(dest[2], 50);
    EXPECT_EQ(dest[3], 128);
    EXPECT_EQ(dest[7], 0);
}

TEST(GVGLTextureDecoding, ScalesToTheRequestedSize)
{
    GVGLTexImage t;
    std::vector<uint8_t> dest(32 * 32 * 4);
    ASSERT_EQ(t.LoadBufferFromImageData(encode(colourPattern(10, 10), "png"), dest.data(), 32, 32, 32),
              GVGLTexImage::kDecodeOk);
    EXPECT_EQ(t.texOriginalWidth(), 10);
    auto px = [&](int x, int y) { return qRgb(dest[(y * 32 + x) * 4], dest[(y * 32 + x) * 4 + 1], dest[(y * 32 + x) * 4 + 2]); };
    EXPECT_EQ(px(4, 4), kTopLeft);
    EXPECT_EQ(px(28, 4), kTopRight);
    EXPECT_EQ(px(4, 28), kBottomLeft);
    EXPECT_EQ(px(28, 28), kBottomRight);
}

TEST(GVGLTextureDecoding, HostileFilesAreRefused)
{
    const QByteArray goodPng = encode(colourPattern(64, 64), "png");
    const QByteArray goodJpeg = encode(colourPattern(64, 64), "jpeg", 90);
    struct Case {
        const char* name;
        QByteArray data;
        int expected; // 0: any failure
    };
    const Case cases[] = {
        {"png claiming 100000 x 100000", craftedPng(100000, 100000), GVGLTexImage::kDecodeTooLarge},
        {"png claiming 30000 x 30000", craftedPng(30000, 30000), GVGLTexImage::kDecodeTooLarge},
        {"png claiming 2^31 x 1", craftedPng(0x80000000u, 1), 0},
        {"bmp claiming 70000 x 70000", craftedBmp(70000, 70000), 0},
        {"bmp claiming negative width", craftedBmp(-5000, 100), 0},
        {"truncated png", goodPng.left(goodPng.size() / 2), 0},
        {"png header only", goodPng.left(40), 0},
        {"garbage", QByteArray(4096, '\x5a'), GVGLTexImage::kDecodeUnreadable},
        {"empty", QByteArray(), GVGLTexImage::kDecodeNoData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int err = GVGLTexImage::kDecodeOk;
        EXPECT_TRUE(GVGLTexImage::ReadImageData(c.data, &err).isNull());
        if (c.expected != 0) {
            EXPECT_EQ(err, c.expected);
        } else {
            EXPECT_NE(err, GVGLTexImage::kDecodeOk);
        }
        GVGLTexImage t;
        std::vector<uint8_t> dest(16 * 16 * 4 + 16, 0xCD);
        EXPECT_NE(t.LoadBufferFromImageData(c.data, dest.data(), 16, 16, 32), GVGLTexImage::kDecodeOk);
        for (size_t i = 16 * 16 * 4; i < dest.size(); ++i)
            ASSERT_EQ(dest[i], 0xCD);
    }
    // A truncated JPEG may decode with a grey tail; either way it stays
    // within its declared size and does not crash.
    int err = 0;
    const QImage partial = GVGLTexImage::ReadImageData(goodJpeg.left(goodJpeg.size() / 2), &err);
    if (!partial.isNull()) {
        EXPECT_EQ(partial.size(), QSize(64, 64));
    }
}

TEST(GVGLTextureDecoding, PictureBombsAreRefusedBeforeDecoding)
{
    // The generator makes real pictures: a small one decodes.
    int err = -1;
    const QImage small = GVGLTexImage::ReadImageData(craftedGif(8, 8), &err);
    ASSERT_FALSE(small.isNull());
    EXPECT_EQ(small.size(), QSize(8, 8));
    EXPECT_EQ(err, GVGLTexImage::kDecodeOk);

    // 35 bytes declaring 9217 x 12033 would decode into 443 MB, then be
    // scaled to a 1 GB texture; anything above the pixel budget is refused
    // from its header alone, in every path that reads pictures.
    const struct {
        const char* name;
        QByteArray data;
    } bombs[] = {
        {"gif 9217 x 12033", craftedGif(9217, 12033)},
        {"gif 65535 x 65535", craftedGif(65535, 65535)},
        {"png just above the budget", craftedPng(8193, 8192)},
        // A small screen whose first frame is huge: the reader's size says
        // 249 x 11308, the decoder walks 63744 x 56064 for seconds.
        {"gif frame beyond its screen", craftedGif(249, 11308, 0x2c2c, 0xf9, 63744, 56064)},
        {"gif frame placed far off", craftedGif(100, 100, 65000, 65000, 100, 100)},
    };
    for (const auto& b : bombs) {
        SCOPED_TRACE(b.name);
        err = GVGLTexImage::kDecodeOk;
        EXPECT_TRUE(GVGLTexImage::ReadImageData(b.data, &err).isNull());
        EXPECT_EQ(err, GVGLTexImage::kDecodeTooLarge);
        GVGLTexImage t;
        std::vector<uint8_t> dest(16 * 16 * 4);
        EXPECT_EQ(t.LoadBufferFromImageData(b.data, dest.data(), 16, 16, 32), GVGLTexImage::kDecodeTooLarge);
    }
    EXPECT_TRUE(GVGLTexImage::DeclaredSizeAcceptable(QSize(8192, 8192)));
    EXPECT_TRUE(GVGLTexImage::DeclaredSizeAcceptable(QSize(30000, 100)));
    EXPECT_FALSE(GVGLTexImage::DeclaredSizeAcceptable(QSize(8193, 8192)));
    EXPECT_FALSE(GVGLTexImage::DeclaredSizeAcceptable(QSize(40000, 10)));
    EXPECT_FALSE(GVGLTexImage::DeclaredSizeAcceptable(QSize(0, 10)));
}

// The check of a dropped photo reads all of its data (so a file that
// cannot be decoded is refused) but leaves the full-size decode to the
// texture: a second picture of the photo's size is a second of memory
// and of work on every drop.
TEST(GVGLTextureDecoding, DropCheckOfAPhotoDoesNotDecodeItAtFullSize)
{
    testsupport::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("photo.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encode(testsupport::photoLike(2400, 2400), "jpeg", 90));
    file.close();
    const long decodedKiB = 2400L * 2400 * 4 / 1024;
    QString why = QStringLiteral("not run");
    const std::optional<long> growth =
        peakGrowthKiB([&] { why = WhyMediaFileCannotBeShown(path, false, MediaFileRead::Whole); });
    EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    if (!growth)
        GTEST_SKIP() << "this system keeps no resettable peak of resident memory";
    EXPECT_LT(*growth, decodedKiB / 4) << "a " << decodedKiB << " KiB picture";
}

// The check answers as a full decode would, whatever is wrong with the
// file.
TEST(GVGLTextureDecoding, DropCheckAnswersAsTheFullDecode)
{
    testsupport::ScratchDir dir;
    const QByteArray photo = encode(testsupport::photoLike(640, 480), "jpeg", 90);
    QByteArray hugeHeader = photo;
    // The frame header's height and width (SOF0 after the JFIF segment and
    // the tables), set to 40000 x 40000.
    const qsizetype sof = hugeHeader.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    hugeHeader[sof + 5] = char(0x9C);
    hugeHeader[sof + 6] = char(0x40);
    hugeHeader[sof + 7] = char(0x9C);
    hugeHeader[sof + 8] = char(0x40);
    QByteArray noise = photo.left(photo.indexOf(QByteArray("\xFF\xDA", 2)) + 14);
    for (int i = 0; i < 20000; ++i)
        noise.append(char((i * 7919) >> 3));
    const struct {
        const char* name;
        QByteArray bytes;
        int readable; // -1: whatever the decoder makes of it
    } cases[] = {
        {"photo", photo, 1},
        {"cut in half", photo.left(photo.size() / 2), 1},
        {"header alone", photo.left(photo.indexOf(QByteArray("\xFF\xDA", 2))), 0},
        {"noise after the header", noise, -1},
        {"huge declared size", hugeHeader, 0},
        {"magic alone", QByteArray("\xFF\xD8\xFF\xE0", 4), 0},
        {"grey photo", encode(testsupport::photoLike(64, 48).convertToFormat(QImage::Format_Grayscale8), "jpeg"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QStringLiteral("case.jpg"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        QImageReader full(path);
        const bool decodes = !GVGLTexImage::ReadImageSafely(full).isNull();
        if (c.readable >= 0) {
            EXPECT_EQ(decodes, c.readable == 1);
        }
        const QString why = WhyMediaFileCannotBeShown(path, false, MediaFileRead::Whole);
        EXPECT_EQ(why.isEmpty(), decodes) << why.toStdString();
    }
}

TEST(GVGLTextureDecoding, BadRequestsAreRefused)
{
    GVGLTexImage t;
    std::vector<uint8_t> dest(64);
    const QByteArray png = encode(colourPattern(4, 4), "png");
    EXPECT_EQ(t.LoadBufferFromImageData(png, nullptr, 4, 4, 32), GVGLTexImage::kDecodeNoData);
    EXPECT_EQ(t.LoadBufferFromImageData(png, dest.data(), 0, 4, 32), GVGLTexImage::kDecodeBadSize);
    EXPECT_EQ(t.LoadBufferFromImageData(png, dest.data(), 4, 4, 16), GVGLTexImage::kDecodeBadSize);
}

TEST(GVGLTextureDecoding, NoPathGivesNothing)
{
    EXPECT_EQ(GVGLTexImage::CreateTexture2DWithImagePath(QString(), nullptr), nullptr);
    EXPECT_EQ(GVGLTexImage::CreateTextureRectWithImagePath(QString(), nullptr), nullptr);
    EXPECT_EQ(GVGLTexImage::CreateTextureRectWithImages({}, nullptr, 2), nullptr);
    EXPECT_EQ(GVGLTexImage::CreateTextureRectWithImage(QImage(), nullptr), nullptr);
    // Relative paths cannot be placed without a document folder.
    EXPECT_EQ(GVGLTexImage::CreateTexture2DWithImagePath(QStringLiteral("picture.png"), nullptr), nullptr);
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
}

// ---------------------------------------------------------------------------
// With a GL context

class GVGLTextureGL : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        mSurface.setFormat(QSurfaceFormat::defaultFormat());
        mSurface.create();
        mContext.setFormat(QSurfaceFormat::defaultFormat());
        mContext.setShareContext(QOpenGLContext::globalShareContext());
        if (!mContext.create() || !mContext.makeCurrent(&mSurface))
            ANIMORA_NO_GL("no OpenGL context on this display");
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override
    {
        if (QOpenGLContext::currentContext() == &mContext)
            mContext.doneCurrent();
    }

    QString writePicture(const QString& name, const QImage& image, const char* format = "png")
    {
        const QString path = mDir.file(name);
        QImageWriter writer(path, format);
        EXPECT_TRUE(writer.write(image)) << qPrintable(writer.errorString());
        return path;
    }

    // Draws the texture over the whole of a fresh framebuffer with its
    // first row at the top and answers what was drawn (top row first).
    QImage drawTextured(unsigned target, unsigned name, float sMax, float tMax)
    {
        QOpenGLExtraFunctions* f = mContext.extraFunctions();
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        GLuint fbo = 0, rb = 0;
        f->glGenFramebuffers(1, &fbo);
        f->glGenRenderbuffers(1, &rb);
        f->glBindRenderbuffer(GL_RENDERBUFFER, rb);
        f->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSize, kSize);
        f->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
        EXPECT_EQ(f->glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

        glViewport(0, 0, kSize, kSize);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();

        GVTextureUnitState units(2);
        units.BindTexture(0, target, name);
        units.SetEnvMode(0, GL_REPLACE);
        units.SetProjection(0, 0);
        units.LoadTextureMatrix(0, 1, 1, 0, 0, 0);
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(-1, 1);
        glTexCoord2f(sMax, 0);
        glVertex2f(1, 1);
        glTexCoord2f(sMax, tMax);
        glVertex2f(1, -1);
        glTexCoord2f(0, tMax);
        glVertex2f(-1, -1);
        glEnd();
        units.ResetTex();

        QImage out(kSize, kSize, QImage::Format_RGBA8888);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, out.bits());
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        f->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        f->glDeleteFramebuffers(1, &fbo);
        f->glDeleteRenderbuffers(1, &rb);
        GLint after = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &after);
        EXPECT_EQ(after, previous);
        return out.mirrored(); // GL rows run bottom to top
    }

    static void expectQuadrants(const QImage& drawn)
    {
        const int q = kSize / 4;
        EXPECT_EQ(drawn.pixel(q, q) & 0xFFFFFF, kTopLeft & 0xFFFFFF);
        EXPECT_EQ(drawn.pixel(3 * q, q) & 0xFFFFFF, kTopRight & 0xFFFFFF);
        EXPECT_EQ(drawn.pixel(q, 3 * q) & 0xFFFFFF, kBottomLeft & 0xFFFFFF);
        EXPECT_EQ(drawn.pixel(3 * q, 3 * q) & 0xFFFFFF, kBottomRight & 0xFFFFFF);
    }

    std::vector<uint8_t> readRectangle(unsigned name, int w, int h)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
        glBindTexture(GVGLTexture::kTextureRectangle, name);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GVGLTexture::kTextureRectangle, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GVGLTexture::kTextureRectangle, 0);
        return pixels;
    }

    testsupport::ScratchDir mDir;
    QOffscreenSurface mSurface;
    QOpenGLContext mContext;
};

TEST_F(GVGLTextureGL, TwoDimensionalTextureIsPowerOfTwoMipmappedAndDrawsItsColours)
{
    const QString path = writePicture(QStringLiteral("quad.png"), colourPattern(100, 60));
    auto t = GVGLTexImage::CreateTexture2DWithImagePath(path, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->texKind(), GVGLTexture::kKindStill);
    EXPECT_EQ(t->mTexTarget(), GVGLTexture::kTexture2D);
    EXPECT_EQ(t->texWidth(), 128);
    EXPECT_EQ(t->texHeight(), 64);
    EXPECT_EQ(t->texRatioWidth(), 1.0f);
    EXPECT_EQ(t->texRatioHeight(), 1.0f);
    EXPECT_EQ(t->OriginalSize(), QSizeF(100, 60));
    EXPECT_EQ(t->size(), QSizeF(128, 64));
    EXPECT_EQ(t->mMediaPath(), path);
    EXPECT_EQ(t->mThumbnail().size(), QSize(64, 64));
    EXPECT_EQ(t->texWrap(), GVGLTexture::kClampToEdge);
    ASSERT_NE(t->getTexture(), nullptr);
    EXPECT_EQ(t->getTexture()[0], t->mTexBind());
    EXPECT_TRUE(glIsTexture(t->mTexBind()));

    // Every mipmap level exists, down to 1 x 1, so the mipmap filter leaves
    // the texture complete.
    glBindTexture(GL_TEXTURE_2D, t->mTexBind());
    GLint minFilter = 0, lastWidth = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 7, GL_TEXTURE_WIDTH, &lastWidth);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(lastWidth, 1);

    expectQuadrants(drawTextured(GL_TEXTURE_2D, t->mTexBind(), 1.0f, 1.0f));
}

// Small pictures get mipmap levels made here, large ones the renderer's
// own: either way every level down to 1 x 1 holds the box-filtered level
// above it (within one step of rounding for the renderer's), so what is
// drawn minified is the same.
TEST_F(GVGLTextureGL, MipmapLevelsAreTheBoxFilteredLevelAbove)
{
    const auto readLevel = [](int level, int w, int h) {
        QImage out(w, h, QImage::Format_RGBA8888);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, out.bits());
        return out;
    };
    // Noise, so that a level shifted, flipped or averaged the wrong way
    // differs.
    const auto noise = [](int w, int h) {
        QImage img(w, h, QImage::Format_ARGB32);
        quint32 state = 12345;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                state = state * 1664525u + 1013904223u;
                img.setPixel(x, y, qRgba(state >> 24, (state >> 16) & 0xFF, (state >> 8) & 0xFF, 255));
            }
        return img;
    };
    struct Case {
        int w, h;
        bool madeHere;
        int tolerance;
    };
    // 256 x 256 (the reflection map's size) is the smallest that keeps the
    // renderer's own generation.
    const Case cases[] = {{16, 4, true, 0}, {128, 128, true, 0}, {1, 8, true, 0}, {256, 256, false, 1}, {1024, 512, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const QString path = writePicture(QStringLiteral("noise.png"), noise(c.w, c.h));
        auto t = GVGLTexImage::CreateTexture2DWithImagePath(path, nullptr);
        ASSERT_NE(t, nullptr);
        glBindTexture(GL_TEXTURE_2D, t->mTexBind());
        GLint generated = -1;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, &generated);
        EXPECT_EQ(generated, c.madeHere ? GL_FALSE : GL_TRUE);
        QImage above = readLevel(0, c.w, c.h);
        EXPECT_EQ(above.pixel(0, 0), noise(c.w, c.h).pixel(0, 0));
        int w = c.w, h = c.h, levels = 0;
        while (w > 1 || h > 1) {
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
            ++levels;
            GLint storedW = 0, storedH = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, levels, GL_TEXTURE_WIDTH, &storedW);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, levels, GL_TEXTURE_HEIGHT, &storedH);
            ASSERT_EQ(QSize(storedW, storedH), QSize(w, h)) << "level " << levels;
            const QImage level = readLevel(levels, w, h);
            // The expected mean, computed in doubles from the level above.
            int worst = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int ch = 0; ch < 4; ++ch) {
                        const int x0 = above.width() > 1 ? 2 * x : x, x1 = above.width() > 1 ? 2 * x + 1 : x;
                        const int y0 = above.height() > 1 ? 2 * y : y, y1 = above.height() > 1 ? 2 * y + 1 : y;
                        const double mean = (above.constScanLine(y0)[x0 * 4 + ch] + above.constScanLine(y0)[x1 * 4 + ch]
                                             + above.constScanLine(y1)[x0 * 4 + ch]
                                             + above.constScanLine(y1)[x1 * 4 + ch])
                                            / 4.0;
                        const int got = level.constScanLine(y)[x * 4 + ch];
                        worst = std::max(worst, int(std::ceil(std::abs(got - mean) - 0.5)));
                    }
            EXPECT_LE(worst, c.tolerance) << "level " << levels;
            above = level;
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(GVGLTextureGL, PowerOfTwoPicturesAreUploadedUnchangedWhateverTheirLayout)
{
    // Sides already powers of two: level 0 holds the picture's own pixels,
    // converted to RGBA however the file stores them.
    const QImage colour = colourPattern(8, 4);
    const QImage grey = greyPattern(8, 4);
    const QImage indexed = colour.convertToFormat(QImage::Format_Indexed8,
                                                  {kTopLeft, kTopRight, kBottomLeft, kBottomRight});
    struct Case {
        const char* name;
        QImage written;
        const char* format;
        QImage expected;
    };
    const Case cases[] = {
        {"bmp", colour, "bmp", colour},
        {"png grey16", grey.convertToFormat(QImage::Format_Grayscale16), "png", grey},
        {"png indexed", indexed, "png", colour},
        {"tiff rgba64", colour.convertToFormat(QImage::Format_RGBA64), "tiff", colour},
        {"png rgb888", colour.convertToFormat(QImage::Format_RGB888), "png", colour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writePicture(QStringLiteral("p2.") + QString::fromLatin1(c.format), c.written, c.format);
        auto t = GVGLTexImage::CreateTexture2DWithImagePath(path, nullptr);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->texWidth(), 8);
        EXPECT_EQ(t->texHeight(), 4);
        std::vector<uint8_t> level0(8 * 4 * 4 + 64, 0xAB);
        glBindTexture(GL_TEXTURE_2D, t->mTexBind());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, level0.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        level0.resize(8 * 4 * 4);
        EXPECT_EQ(level0, expectedRGBA(c.expected));
    }
}

// Large pictures are decoded into memory of their own and converted there:
// level 0 holds what Qt's smooth scaling and conversion make of the
// picture, to the byte, scaled or not.
TEST_F(GVGLTextureGL, LargePhotosGiveTheSameTexelsAsQtsScalingAndConversion)
{
    struct Case {
        const char* name;
        QImage picture;
        const char* format;
        QSize texture;
    };
    QImage withAlpha = testsupport::photoLike(1700, 1300).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < withAlpha.height(); ++y)
        for (int x = 0; x < withAlpha.width(); x += 3)
            withAlpha.setPixel(x, y, (withAlpha.pixel(x, y) & 0xFFFFFF) | (quint32((x + y) & 0xFF) << 24));
    const Case cases[] = {
        {"4:3 JPEG, scaled", testsupport::photoLike(2000, 1500), "jpeg", QSize(2048, 2048)},
        {"power-of-two JPEG", testsupport::photoLike(2048, 1024), "jpeg", QSize(2048, 1024)},
        {"PNG with alpha, scaled", withAlpha, "png", QSize(2048, 2048)},
        {"power-of-two PNG with alpha", withAlpha.copy(0, 0, 1024, 1024).scaled(2048, 1024), "png", QSize(2048, 1024)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(qsizetype(c.picture.width()) * c.picture.height() * 4, platform::picture::kLargeImageBytes);
        const QString path = writePicture(QStringLiteral("large.") + QString::fromLatin1(c.format), c.picture, c.format);
        const QImage decoded = QImageReader(path).read();
        ASSERT_FALSE(decoded.isNull());
        const QImage expected =
            (decoded.size() == c.texture
                 ? decoded
                 : decoded.scaled(c.texture, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))
                .convertToFormat(QImage::Format_RGBA8888);
        auto t = GVGLTexImage::CreateTexture2DWithImagePath(path, nullptr);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(QSize(t->texWidth(), t->texHeight()), c.texture);
        EXPECT_EQ(t->OriginalSize(), QSizeF(c.picture.size()));
        QImage level0(c.texture, QImage::Format_RGBA8888);
        glBindTexture(GL_TEXTURE_2D, t->mTexBind());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, level0.bits());
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_TRUE(level0 == expected);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// A camera's JPEG stored on its side with an EXIF orientation: the
// texture, its size, its thumbnail and the size the header declares (the
// picture budget's) are all the upright picture's, small and large (the
// large one scaled and turned on its way to the renderer, a band at a
// time).
TEST_F(GVGLTextureGL, PhotosStoredOnTheirSideAreTurnedUpright)
{
    struct Case {
        QSize stored;
        QSize texture; // of the upright picture
    };
    for (const Case& c : {Case{QSize(40, 24), QSize(32, 64)}, Case{QSize(1500, 1000), QSize(1024, 2048)}}) {
        for (int exif : {1, 3, 5, 6, 7, 8}) {
            SCOPED_TRACE(testing::Message() << c.stored.width() << " x " << c.stored.height() << ", EXIF " << exif);
            const bool turned = exif >= 5;
            const QSize upright = turned ? c.stored.transposed() : c.stored;
            const QString path = mDir.file(QStringLiteral("photo%1-%2.jpg").arg(exif).arg(c.stored.width()));
            ASSERT_TRUE(testsupport::writeFile(
                path,
                testsupport::jpegWithOrientation(testsupport::quartersPicture(c.stored.width(), c.stored.height()),
                                                 exif)));
            EXPECT_EQ(GVGLTexImage::DeclaredPictureSize(path), upright);
            auto t = GVGLTexImage::CreateTexture2DWithImagePath(path, nullptr);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->OriginalSize(), QSizeF(upright));
            const QSize texture = turned ? c.texture : c.texture.transposed();
            ASSERT_EQ(QSize(t->texWidth(), t->texHeight()), texture);
            QImage level0(texture, QImage::Format_RGBA8888);
            glBindTexture(GL_TEXTURE_2D, t->mTexBind());
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, level0.bits());
            glBindTexture(GL_TEXTURE_2D, 0);
            EXPECT_EQ(testsupport::quartersSeen(level0), testsupport::uprightQuarters(exif));
            // The thumbnail: the upright picture fitted into 64 x 64.
            const QSize fitted = upright.scaled(64, 64, Qt::KeepAspectRatio);
            const QRect area(QPoint((64 - fitted.width()) / 2, (64 - fitted.height()) / 2), fitted);
            EXPECT_EQ(testsupport::quartersSeen(t->mThumbnail().copy(area)), testsupport::uprightQuarters(exif));
            EXPECT_EQ(qAlpha(t->mThumbnail().pixel(turned ? 2 : 32, turned ? 32 : 2)), 0) << "outside the picture";
        }
    }
}

TEST_F(GVGLTextureGL, RectangleTextureIsPixelExact)
{
    if (GVGLTexture::MaxRectangleTextureSize() <= 0)
        ANIMORA_NO_GL("no rectangle textures");
    const QImage source = colourPattern(30, 20);
    const QString path = writePicture(QStringLiteral("rect.tif"), source, "tiff");
    auto t = GVGLTexImage::CreateTextureRectWithImagePath(path, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->mTexTarget(), GVGLTexture::kTextureRectangle);
    EXPECT_EQ(t->texWidth(), 30);
    EXPECT_EQ(t->texHeight(), 20);
    EXPECT_EQ(t->texRatioWidth(), 30.0f);
    EXPECT_EQ(t->texRatioHeight(), 20.0f);
    EXPECT_EQ(t->mThumbnail().size(), QSize(75, 75));
    EXPECT_EQ(t->mTotTexturesLoaded(), 1);
    EXPECT_EQ(readRectangle(t->mTexBind(), 30, 20), expectedRGBA(source));
    // No mipmaps, so no mipmap filter.
    glBindTexture(GVGLTexture::kTextureRectangle, t->mTexBind());
    GLint minFilter = 0;
    glGetTexParameteriv(GVGLTexture::kTextureRectangle, GL_TEXTURE_MIN_FILTER, &minFilter);
    glBindTexture(GVGLTexture::kTextureRectangle, 0);
    EXPECT_EQ(minFilter, GL_LINEAR);

    expectQuadrants(drawTextured(GVGLTexture::kTextureRectangle, t->mTexBind(), 30.0f, 20.0f));
}

TEST_F(GVGLTextureGL, PagesShareAFewTextures)
{
    if (GVGLTexture::MaxRectangleTextureSize() <= 0)
        ANIMORA_NO_GL("no rectangle textures");
    QList<QByteArray> pages;
    QList<QImage> pictures;
    for (int i = 0; i < 5; ++i) {
        QImage page(6, 4, QImage::Format_RGB32);
        page.fill(qRgb(40 * i, 255 - 40 * i, 7 * i));
        pictures.append(page);
        pages.append(encode(page, i % 2 ? "bmp" : "png"));
    }
    auto t = GVGLTexImage::CreateTextureRectWithImages(pages, nullptr, 2);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->mTotImages(), 5);
    EXPECT_EQ(t->mTotTextures(), 5);
    EXPECT_EQ(t->mTotTexturesLoaded(), 2);
    EXPECT_EQ(t->blockBytes(), size_t(5 * 6 * 4 * 4));
    EXPECT_TRUE(t->mMediaPath().isEmpty());
    EXPECT_TRUE(t->mThumbnail().isNull());
    const unsigned* names = t->getTexture();
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(readRectangle(names[0], 6, 4), expectedRGBA(pictures[0]));
    EXPECT_EQ(readRectangle(names[1], 6, 4), expectedRGBA(pictures[1]));
    t->LoadSingleTexture(4, 1);
    EXPECT_EQ(readRectangle(names[1], 6, 4), expectedRGBA(pictures[4]));
    // Out of range: nothing happens.
    t->LoadSingleTexture(5, 0);
    t->LoadSingleTexture(0, 2);
    t->LoadSingleTexture(-1, 0);
    EXPECT_EQ(readRectangle(names[0], 6, 4), expectedRGBA(pictures[0]));

    // The pages come back as TIFF pictures with the same pixels.
    const QList<QByteArray> tiffs = t->GetImagesArrayFromHandle();
    ASSERT_EQ(tiffs.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(tiffs[i].startsWith("II") || tiffs[i].startsWith("MM"));
        const QImage back = GVGLTexImage::ReadImageData(tiffs[i]);
        EXPECT_EQ(GVGLTexImage::ToTightRGBA(back, 6, 4), expectedRGBA(pictures[i])) << i;
    }

    auto three = GVGLTexImage::CreateTextureRectWithImages(pages.mid(0, 3), nullptr, 0);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->mTotTexturesLoaded(), 2);
    auto one = GVGLTexImage::CreateTextureRectWithImages(pages.mid(0, 1), nullptr, 0);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->mTotTexturesLoaded(), 1);

    // A damaged page refuses the whole set.
    QList<QByteArray> damaged = pages;
    damaged[3] = QByteArray("not a picture");
    EXPECT_EQ(GVGLTexImage::CreateTextureRectWithImages(damaged, nullptr, 2), nullptr);
}

TEST_F(GVGLTextureGL, InMemoryPicturesWithPaddedRows)
{
    if (GVGLTexture::MaxRectangleTextureSize() <= 0)
        ANIMORA_NO_GL("no rectangle textures");
    const QImage colour = colourPattern(7, 5);
    const QImage rgb = colour.convertToFormat(QImage::Format_RGB888);
    std::vector<uchar> padded(32 * 5, 0x99);
    for (int y = 0; y < 5; ++y)
        std::memcpy(padded.data() + 32 * y, rgb.constScanLine(y), 21);
    const QImage view(padded.data(), 7, 5, 32, QImage::Format_RGB888);
    auto t = GVGLTexImage::CreateTextureRectWithImage(view, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->mThumbnail().size(), QSize(64, 64));
    EXPECT_EQ(readRectangle(t->mTexBind(), 7, 5), expectedRGBA(colour));
}

// Pictures the program draws for itself (a counter's glyphs) load the
// same pixels and keep no thumbnail.
TEST_F(GVGLTextureGL, DrawnPicturesKeepNoThumbnail)
{
    if (GVGLTexture::MaxRectangleTextureSize() <= 0)
        ANIMORA_NO_GL("no rectangle textures");
    const QImage colour = colourPattern(9, 4);
    auto withThumbnail = GVGLTexImage::CreateTextureRectWithImage(colour, nullptr);
    auto without = GVGLTexImage::CreateTextureRectWithImageNoThumbnail(colour, nullptr);
    ASSERT_NE(withThumbnail, nullptr);
    ASSERT_NE(without, nullptr);
    EXPECT_EQ(withThumbnail->mThumbnail().size(), QSize(64, 64));
    EXPECT_TRUE(without->mThumbnail().isNull());
    EXPECT_EQ(readRectangle(without->mTexBind(), 9, 4), expectedRGBA(colour));
    EXPECT_EQ(without->size(), withThumbnail->size());
    EXPECT_EQ(GVGLTexImage::CreateTextureRectWithImageNoThumbnail(QImage(), nullptr), nullptr);
}

TEST_F(GVGLTextureGL, PicturesBeyondTheLimitsAreRefused)
{
    const int maxRect = GVGLTexture::MaxRectangleTextureSize();
    if (maxRect <= 0)
        ANIMORA_NO_GL("no rectangle textures");
    QImage wide(maxRect + 1, 1, QImage::Format_Grayscale8);
    wide.fill(128);
    EXPECT_EQ(GVGLTexImage::CreateTextureRectWithImage(wide, nullptr), nullptr);
    const QString path = writePicture(QStringLiteral("wide.png"), wide);
    EXPECT_EQ(GVGLTexImage::CreateTextureRectWithImagePath(path, nullptr), nullptr);

    // The mipmapped form scales such a picture down to the limit instead.
    const int maxSize = GVGLTexture::MaxTextureSize();
    if (maxSize + 1 <= GVGLTexImage::kMaxImageSide) {
        QImage tooWide(maxSize + 1, 2, QImage::Format_Grayscale8);
        tooWide.fill(200);
        const QString path2 = writePicture(QStringLiteral("toowide.png"), tooWide);
        auto t = GVGLTexImage::CreateTexture2DWithImagePath(path2, nullptr);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->texWidth(), maxSize);
        EXPECT_EQ(t->texHeight(), 2);
        EXPECT_EQ(t->texOriginalWidth(), maxSize + 1);
    }

    // A file whose header claims a huge size is refused before decoding.
    const QString huge = mDir.file(QStringLiteral("huge.png"));
    ASSERT_TRUE(testsupport::writeFile(huge, craftedPng(100000, 100000)));
    EXPECT_EQ(GVGLTexImage::CreateTexture2DWithImagePath(huge, nullptr), nullptr);
    const QString garbage = mDir.file(QStringLiteral("garbage.jpg"));
    ASSERT_TRUE(testsupport::writeFile(garbage, QByteArray(1000, '\x01')));
    EXPECT_EQ(GVGLTexImage::CreateTexture2DWithImagePath(garbage, nullptr), nullptr);
}

TEST_F(GVGLTextureGL, MissingFileKeepsPathAndSettingsAndDrawsNothing)
{
    modeltest::TestDocumentHost ui;
    const QString path = writePicture(QStringLiteral("gone.png"), colourPattern(16, 16));
    auto t = GVGLTexImage::CreateTexture2DWithImagePath(path, nullptr);
    ASSERT_NE(t, nullptr);
    const unsigned oldName = t->mTexBind();
    t->setTexWrap(GL_REPEAT);

    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(t->Reload(path));
    EXPECT_EQ(t->mMediaPath(), path);
    EXPECT_EQ(t->mTexTarget(), GVGLTexture::kTexture2D);
    EXPECT_EQ(t->texWrap(), GL_REPEAT);
    EXPECT_EQ(t->mTexBind(), 0u);
    EXPECT_FALSE(glIsTexture(oldName));
    EXPECT_EQ(t->getTexture(), nullptr);
    EXPECT_EQ(ui.beeps, 1);

    // Back on disk: the same object loads again, with a fresh GL texture
    // whose wrap is the creation's.
    writePicture(QStringLiteral("gone.png"), colourPattern(16, 16));
    EXPECT_TRUE(t->Reload(path));
    EXPECT_NE(t->mTexBind(), 0u);
    EXPECT_EQ(t->texWrap(), GVGLTexture::kClampToEdge);
    expectQuadrants(drawTextured(GL_TEXTURE_2D, t->mTexBind(), 1.0f, 1.0f));

    // A path that never existed gives no texture at all.
    EXPECT_EQ(GVGLTexImage::CreateTexture2DWithImagePath(mDir.file(QStringLiteral("never.png")), nullptr), nullptr);
    EXPECT_EQ(GVGLTexImage::CreateForTarget(GVGLTexture::kTextureRectangle, mDir.file(QStringLiteral("never.png")),
                                            nullptr),
              nullptr);
}

TEST_F(GVGLTextureGL, RelativePathsAreReadInTheDocumentFolderOnly)
{
    const QString relative = QStringLiteral("Media/quad.png");
    ASSERT_TRUE(QDir().mkpath(mDir.file(QStringLiteral("Media"))));
    writePicture(relative, colourPattern(32, 32));
    modeltest::TestDocumentHost host;
    GVGLManager doc(&host);
    host.setMDocObj(&doc);
    host.SetDocumentState(mDir.file(QStringLiteral("Show.anm")), true);

    const unsigned targets[] = {GVGLTexture::kTexture2D, GVGLTexture::kTextureRectangle};
    for (const unsigned target : targets) {
        SCOPED_TRACE(target);
        auto t = GVGLTexImage::CreateForTarget(target, relative, &host);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->mMediaPath(), relative) << "the stored path stays the document's";
        EXPECT_EQ(t->GetNSImageForTexture(relative).size(), QSize(32, 32));
        const float extent = target == GVGLTexture::kTexture2D ? 1.0f : 32.0f;
        expectQuadrants(drawTextured(target, t->mTexBind(), extent, extent));
    }

    // Without a document folder a relative path names nothing, not even a
    // file of the working folder.
    host.SetDocumentState(QString(), false);
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(mDir.path()));
    for (const unsigned target : targets)
        EXPECT_EQ(GVGLTexImage::CreateForTarget(target, relative, &host), nullptr) << target;
    EXPECT_TRUE(GVGLTexImage().GetNSImageForTexture(relative).isNull());
    QDir::setCurrent(working);
}

TEST_F(GVGLTextureGL, TexturesMadeWithoutACurrentContextAreShared)
{
    const QString path = writePicture(QStringLiteral("shared.png"), colourPattern(16, 16));
    mContext.doneCurrent();
    ASSERT_EQ(QOpenGLContext::currentContext(), nullptr);
    auto t = GVGLTexImage::CreateTexture2DWithImagePath(path, nullptr);
    // The private context is put away again.
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(mContext.makeCurrent(&mSurface));
    EXPECT_TRUE(glIsTexture(t->mTexBind()));
    expectQuadrants(drawTextured(GL_TEXTURE_2D, t->mTexBind(), 1.0f, 1.0f));

    // Deleting without a current context goes through the private one too.
    const unsigned name = t->mTexBind();
    mContext.doneCurrent();
    t.reset();
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    ASSERT_TRUE(mContext.makeCurrent(&mSurface));
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(GVGLTextureGL, UnitCacheSkipsUnchangedState)
{
    const QString path = writePicture(QStringLiteral("cache.png"), colourPattern(8, 8));
    auto t = GVGLTexImage::CreateTexture2DWithImagePath(path, nullptr);
    ASSERT_NE(t, nullptr);
    GVTextureUnitState units(4);
    units.InitTexturesUnits();
    units.resetCounts();

    units.BindTexture(1, GL_TEXTURE_2D, t->mTexBind());
    EXPECT_EQ(units.counts().enable, 1);
    EXPECT_EQ(units.counts().disable, 1); // the rectangle target left on by the set-up
    units.BindTexture(1, GL_TEXTURE_2D, t->mTexBind());
    EXPECT_EQ(units.counts().enable, 1);
    EXPECT_EQ(units.counts().bind, 2); // binding is never skipped
    glActiveTexture(GL_TEXTURE1);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GVGLTexture::kTextureRectangle));

    // Wrap: compared with what the shared texture last received.
    units.ApplyWrap(1, *t, GVGLTexture::kClampToEdge);
    EXPECT_EQ(units.counts().wrap, 0);
    units.ApplyWrap(1, *t, GL_REPEAT);
    units.ApplyWrap(1, *t, GL_REPEAT);
    EXPECT_EQ(units.counts().wrap, 2);
    EXPECT_EQ(t->texWrap(), GL_REPEAT);
    EXPECT_EQ(units.record(1).wrap, GL_REPEAT);
    GLint wrapS = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    EXPECT_EQ(wrapS, GL_REPEAT);

    units.SetProjection(1, 1);
    units.SetProjection(1, 1);
    EXPECT_EQ(units.counts().texGen, 2);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S));
    units.SetProjection(1, 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));

    units.SetEnvMode(1, GL_MODULATE);
    units.SetEnvMode(1, GL_MODULATE);
    EXPECT_EQ(units.counts().envMode, 1);
    units.SetEnvMode(1, GL_COMBINE);
    GLint combine = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB, &combine);
    EXPECT_EQ(combine, GL_INTERPOLATE);
    const float colour[4] = {1, 1, 1, 0.25f};
    units.LoadEnvColor(1, colour);
    units.LoadEnvColor(1, colour);
    EXPECT_EQ(units.counts().envColor, 2); // the opacity is loaded every time

    EXPECT_TRUE(units.LoadTextureMatrix(1, 2.0f, -1.0f, 0.5f, -1.0f, 0.0f));
    EXPECT_FALSE(units.LoadTextureMatrix(1, 2.0f, -1.0f, 0.5f, -1.0f, 0.0f));
    EXPECT_TRUE(units.LoadTextureMatrix(1, 2.0f, -1.0f, 0.5f, -1.0f, 90.0f));
    EXPECT_EQ(units.counts().matrix, 2);
    EXPECT_TRUE(units.LoadTextureMatrix(1, 2.0f, -1.0f, 0.5f, -1.0f, 0.0f));
    GLfloat m[16];
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 2.0f);
    EXPECT_FLOAT_EQ(m[5], -1.0f);
    EXPECT_FLOAT_EQ(m[12], 1.0f);  // 2 x 0.5
    EXPECT_FLOAT_EQ(m[13], 1.0f);  // -1 x -1
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);

    // Empty slots on units that never had a target cost nothing.
    units.resetCounts();
    units.DisableUnit(2);
    units.DisableUnit(3);
    EXPECT_EQ(units.counts().total(), 0);

    // ResetTex touches only unit 1, then makes unit 0 active.
    units.ResetTex();
    EXPECT_EQ(units.counts().disable, 1);
    EXPECT_EQ(units.record(1).target, GVTextureUnitRecord::kNoTarget);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    glActiveTexture(GL_TEXTURE1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glActiveTexture(GL_TEXTURE0);

    // After Invalidate everything is set again.
    units.resetCounts();
    units.SetEnvMode(1, GL_COMBINE);
    EXPECT_EQ(units.counts().envMode, 0);
    units.Invalidate();
    units.SetEnvMode(1, GL_COMBINE);
    EXPECT_GT(units.counts().envMode, 0);

    // Invalid unit numbers are ignored.
    units.resetCounts();
    units.BindTexture(9, GL_TEXTURE_2D, t->mTexBind());
    units.SetEnvMode(-1, GL_MODULATE);
    EXPECT_EQ(units.counts().total(), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
