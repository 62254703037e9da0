#include "Classes/ExportMovie/ANExportExporterToPict.h"

#include "Platform/Files/WholeFile.h"
#include "Platform/Media/MovieWriter.h"
#include "Platform/Media/PictureWriter.h"

#include <QFileInfo>

#include <optional>

namespace {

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
    if (!platform::writePicture(frame, path, *format, reason))
        return kSaveFailed;
    return 0;
}

bool ANExportExporterToPict::exportFrame(const QImage& frame, int outFrameIndex, QString* reason)
{
    if (frame.isNull()) {
        if (reason)
            *reason = QStringLiteral("no picture");
        return false;
    }
    return SaveOutputImage(frame, GetFileName(outFrameIndex), m_mOSFileType, reason) == 0;
}
