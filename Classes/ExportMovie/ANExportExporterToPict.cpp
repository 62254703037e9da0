/*
 * Writes output frames as numbered picture files. Create checks the settings, copies what it needs
 * out of them and clears leftovers from the target folder; after that the object does not change.
 * exportFrame takes a frame and its index, builds the path with GetFileName and hands both to
 * SaveOutputImage, which maps the file type to a format and picks the save function for it. Those
 * functions end in platform::writePicture, whose failure text travels back up through reason.
 */
#include "Classes/ExportMovie/ANExportExporterToPict.h"

#include "Platform/Files/WholeFile.h"
#include "Platform/Media/MovieWriter.h"
#include "Platform/Media/PictureWriter.h"

#include <QFileInfo>

#include <optional>

namespace {

// Empty for an unlisted type. Create refuses only type 0, so an unlisted one surfaces here, when
// the first frame is saved.
std::optional<platform::PictureFormat> formatOfType(uint32_t type)
{
    using platform::fourCharCode;
    using platform::PictureFormat;
    switch (type) {
    case fourCharCode("BMPf"): return PictureFormat::Bmp;
    case fourCharCode("GIFf"): return PictureFormat::Gif;
    case fourCharCode("JPEG"): return PictureFormat::Jpeg;
    case fourCharCode("PNGf"): return PictureFormat::Png;
    case fourCharCode("TIFF"): return PictureFormat::Tiff;
    default: return std::nullopt;
    }
}

} // namespace

std::unique_ptr<ANExportExporterToPict> ANExportExporterToPict::Create(const ExportSettings& dict)
{
    // maxCifreInCounter becomes the field width in GetFileName, so 0 or less is refused along with
    // the empty strings.
    if (dict.baseFileName.isEmpty() || dict.extension.isEmpty() || dict.osFileType == 0 || dict.maxCifreInCounter <= 0)
        return nullptr;
    std::unique_ptr<ANExportExporterToPict> writer(new ANExportExporterToPict);
    writer->m_mBaseFileName = dict.baseFileName;
    writer->m_mExtension = dict.extension;
    writer->m_mOSFileType = dict.osFileType;
    writer->m_mMaxCifreInCounter = dict.maxCifreInCounter;
    // What a killed export left in the folder goes before this one writes
    // there (each picture is put in place whole).
    platform::removeAbandonedParts(QFileInfo(dict.baseFileName).absolutePath());
    return writer;
}

// With base "/tmp/walk", extension ".png" and width 4, index 7 gives "/tmp/walk_0007.png" and
// 12345 gives "/tmp/walk_12345.png". No dot is added, so the extension must bring its own.
QString ANExportExporterToPict::GetFileName(int index) const
{
    // A zero-padded width with no decimals; a wider number is written whole.
    const QString counter = QString::asprintf("%0*.0f", m_mMaxCifreInCounter, double(index));
    return m_mBaseFileName + QLatin1Char('_') + counter + m_mExtension;
}

int ANExportExporterToPict::SaveOutputImage(const QImage& frame, const QString& path, uint32_t OSFileType,
                                            QString* reason) const
{
    const std::optional<platform::PictureFormat> format = formatOfType(OSFileType);
    if (!format) {
        if (reason)
            *reason = QStringLiteral("no picture format of type %1").arg(OSFileType);
        return kSaveFailed;
    }
    bool written = false;
    switch (*format) {
    case platform::PictureFormat::Bmp: written = saveBMPImage(frame, path, reason); break;
    case platform::PictureFormat::Gif: written = saveGIFImage(frame, path, reason); break;
    case platform::PictureFormat::Jpeg: written = saveJPEGImage(frame, path, reason); break;
    case platform::PictureFormat::Png: written = savePNGImage(frame, path, reason); break;
    case platform::PictureFormat::Tiff: written = saveTIFFImage(frame, path, reason); break;
    // No format from formatOfType gets here now; one added there without a save function of its
    // own would still be written.
    default: written = platform::writePicture(frame, path, *format, reason); break;
    }
    return written ? 0 : kSaveFailed;
}

bool ANExportExporterToPict::saveTIFFImage(const QImage& image, const QString& path, QString* reason)
{
    return platform::writePicture(image, path, platform::PictureFormat::Tiff, reason);
}

bool ANExportExporterToPict::savePNGImage(const QImage& image, const QString& path, QString* reason)
{
    return platform::writePicture(image, path, platform::PictureFormat::Png, reason);
}

bool ANExportExporterToPict::saveJPEGImage(const QImage& image, const QString& path, QString* reason)
{
    return platform::writePicture(image, path, platform::PictureFormat::Jpeg, reason);
}

bool ANExportExporterToPict::saveGIFImage(const QImage& image, const QString& path, QString* reason)
{
    return platform::writePicture(image, path, platform::PictureFormat::Gif, reason);
}

bool ANExportExporterToPict::saveBMPImage(const QImage& image, const QString& path, QString* reason)
{
    return platform::writePicture(image, path, platform::PictureFormat::Bmp, reason);
}

bool ANExportExporterToPict::exportFrame(const QImage& frame, int outFrameIndex, QString* reason)
{
    // A null image is answered here with a reason of its own and never reaches the picture writer.
    if (frame.isNull()) {
        if (reason)
            *reason = QStringLiteral("no picture");
        return false;
    }
    return SaveOutputImage(frame, GetFileName(outFrameIndex), m_mOSFileType, reason) == 0;
}
