/*
 * Exercises the still-picture side of an export, where a frame and its index go in and one
 * numbered picture file comes out. The tests fill settings through pictureSettings, pass them to
 * ANExportExporterToPict::Create, and then ask for file names or write a small synthetic frame
 * into a scratch directory. Written files are decoded again with QImageReader and compared pixel
 * by pixel, while tiffTag looks at the raw TIFF bytes for the compression, which the decoded
 * pixels do not reveal. Refused settings and failed saves are covered too, down to the directory
 * staying empty.
 */
#include "Classes/ExportMovie/ANExportExporterToPict.h"

#include "Platform/Media/MovieWriter.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImageReader>

using platform::fourCharCode;

namespace {

// Fills the four fields that Create insists on. The base is a full path without the underscore,
// and the extension brings its own dot.
ExportSettings pictureSettings(const QString& base, const QString& extension, uint32_t type, int digits)
{
    ExportSettings s;
    s.mExportToMedia = 1;
    s.baseFileName = base;
    s.extension = extension;
    s.osFileType = type;
    s.maxCifreInCounter = digits;
    return s;
}

// 192 colours that change by one step every two pixels: a GIF holds them
// all, and JPEG's chroma subsampling costs next to nothing.
QImage fewColourFrame()
{
    // Red runs over 100 to 115 and green over 80 to 91, so 16 x 12 = 192 colours, below the 256 a
    // GIF palette can hold.
    QImage image(32, 24, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(100 + x / 2, 80 + y / 2, 120));
    return image;
}

// The value of a TIFF file's first directory entry with `tag`, or -1.
int tiffTag(const QByteArray& bytes, int tag)
{
    // A TIFF header is 8 bytes long, with the offset of the first directory in bytes 4 to 7.
    if (bytes.size() < 8)
        return -1;
    const bool little = bytes.startsWith("II");
    auto u16 = [&](qint64 at) {
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
        return little ? int(p[0] | (p[1] << 8)) : int((p[0] << 8) | p[1]);
    };
    // The top byte is widened to quint32 before its shift, so an offset of 2 GB or more does not
    // turn negative.
    auto u32 = [&](qint64 at) {
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
        return little ? qint64(p[0] | (p[1] << 8) | (p[2] << 16) | (quint32(p[3]) << 24))
                      : qint64((quint32(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
    };
    const qint64 ifd = u32(4);
    if (ifd + 2 > bytes.size())
        return -1;
    const int count = u16(ifd);
    // The count comes from the file itself, so the second condition ends the search at a directory
    // that is cut short.
    for (int i = 0; i < count && ifd + 2 + 12 * (i + 1) <= bytes.size(); ++i) {
        // Entries are 12 bytes each after the 2-byte count: with the directory at 8, entry 1
        // starts at 22 and its value at 30.
        const qint64 entry = ifd + 2 + 12 * i;
        if (u16(entry) == tag)
            return u16(entry + 8); // a SHORT value sits at the start of the value field
    }
    return -1;
}

} // namespace

TEST(ANExportExporterToPict, FileNames)
{
    struct Case {
        int digits;
        int index;
        const char* extension;
        const char* name;
    };
    const Case cases[] = {
        {4, 7, ".jpg", "Scene_0007.jpg"},
        {3, 12345, ".jpg", "Scene_12345.jpg"}, // wider than the counter: written whole
        {1, 0, ".png", "Scene_0.png"},
        {6, 42, ".tif", "Scene_000042.tif"},
        {3, 999, ".gif", "Scene_999.gif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The type stays JPEG while the extension varies, so the name has to follow the extension
        // and not the type.
        auto writer = ANExportExporterToPict::Create(
            pictureSettings(QStringLiteral("/home/a/Desktop/Scene"), QLatin1String(c.extension), fourCharCode("JPEG"), c.digits));
        ASSERT_TRUE(writer);
        EXPECT_EQ(writer->GetFileName(c.index), QStringLiteral("/home/a/Desktop/") + QLatin1String(c.name));
    }
}

TEST(ANExportExporterToPict, RefusesSettingsWithoutItsKeys)
{
    const ExportSettings good = pictureSettings(QStringLiteral("/tmp/S"), QStringLiteral(".png"), fourCharCode("PNGf"), 4);
    // The untouched settings must be accepted first; each refusal below can then come only from
    // the one field that was emptied.
    ASSERT_TRUE(ANExportExporterToPict::Create(good));
    ExportSettings noBase = good, noExtension = good, noType = good, noDigits = good;
    noBase.baseFileName.clear();
    noExtension.extension.clear();
    noType.osFileType = 0;
    noDigits.maxCifreInCounter = 0;
    for (const ExportSettings* s : {&noBase, &noExtension, &noType, &noDigits})
        EXPECT_FALSE(ANExportExporterToPict::Create(*s));
}

// Each of the five formats writes a file that decodes to the frame.
TEST(ANExportExporterToPict, EveryFormatDecodesToTheFrame)
{
    using Saver = bool (*)(const QImage&, const QString&, QString*);
    struct Case {
        const char* type;
        const char* extension;
        const char* readerFormat;
        // The largest difference allowed in a colour channel; only lossy JPEG gets any.
        int tolerance;
        Saver saver;
    };
    const Case cases[] = {
        {"BMPf", ".bmp", "bmp", 0, &ANExportExporterToPict::saveBMPImage},
        {"GIFf", ".gif", "gif", 0, &ANExportExporterToPict::saveGIFImage},
        {"JPEG", ".jpg", "jpeg", 3, &ANExportExporterToPict::saveJPEGImage},
        {"PNGf", ".png", "png", 0, &ANExportExporterToPict::savePNGImage},
        {"TIFF", ".tif", "tiff", 0, &ANExportExporterToPict::saveTIFFImage},
    };
    testsupport::ScratchDir dir;
    const QImage frame = fewColourFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // fourCharCode wants an array of five chars, but the table holds plain pointers. The cast
        // holds only while each type string is exactly four characters plus its terminator.
        const uint32_t type = fourCharCode(*reinterpret_cast<const char(*)[5]>(c.type));
        auto writer = ANExportExporterToPict::Create(
            pictureSettings(dir.file(QStringLiteral("Scene")), QLatin1String(c.extension), type, 4));
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->exportFrame(frame, 7));
        const QString path = dir.file(QStringLiteral("Scene_0007") + QLatin1String(c.extension));
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), QByteArray(c.readerFormat));
        const QImage back = reader.read();
        // An unreadable file gives a null image of another size, so stopping here also keeps the
        // loops below from reading pixels that are not there.
        ASSERT_EQ(back.size(), frame.size()) << reader.errorString().toStdString();
        int worst = 0;
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                const QRgb a = frame.pixel(x, y), b = back.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        }
        EXPECT_LE(worst, c.tolerance);
        // The format's own saver writes the same picture.
        const QString saved = dir.file(QStringLiteral("Saved") + QLatin1String(c.extension));
        // Both routes must give identical bytes, so a change to one of them alone shows up here.
        ASSERT_TRUE(c.saver(frame, saved, nullptr));
        EXPECT_EQ(testsupport::readFile(saved), testsupport::readFile(path));
    }
    // LZW (compression 5) in the TIFF's directory.
    EXPECT_EQ(tiffTag(testsupport::readFile(dir.file(QStringLiteral("Scene_0007.tif"))), 259), 5);
}

TEST(ANExportExporterToPict, FailuresWriteNothing)
{
    testsupport::ScratchDir dir;
    auto unknown = ANExportExporterToPict::Create(
        pictureSettings(dir.file(QStringLiteral("Scene")), QStringLiteral(".xyz"), fourCharCode("PICT"), 4));
    // Create accepts a type it cannot write, as long as the code is not zero; the refusal comes
    // with the save.
    ASSERT_TRUE(unknown);
    const QImage frame = fewColourFrame();
    EXPECT_EQ(unknown->SaveOutputImage(frame, dir.file(QStringLiteral("a.xyz")), fourCharCode("PICT")),
              ANExportExporterToPict::kSaveFailed);
    EXPECT_FALSE(unknown->exportFrame(frame, 1));

    // The folder "missing" does not exist, and the exporter is expected to fail rather than create
    // it.
    auto png = ANExportExporterToPict::Create(
        pictureSettings(dir.file(QStringLiteral("missing/Scene")), QStringLiteral(".png"), fourCharCode("PNGf"), 4));
    ASSERT_TRUE(png);
    EXPECT_FALSE(png->exportFrame(frame, 1));
    EXPECT_EQ(png->SaveOutputImage(frame, dir.file(QStringLiteral("missing/x.png")), fourCharCode("PNGf")),
              ANExportExporterToPict::kSaveFailed);
    EXPECT_FALSE(png->exportFrame(QImage(), 2));
    // Hidden entries and folders count as well, so neither a dot-named temporary nor a newly made
    // "missing" folder would slip through.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}
