// Writes each output frame of a picture export as one numbered file:
// "<base>_<counter><extension>", the counter zero-padded to the chosen
// number of digits (more when the frame number needs them).
#pragma once

#include "Classes/ExportMovie/ExportSettings.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

class ANExportExporterToPict {
public:
    // What SaveOutputImage answers when the file was not written.
    static constexpr int kSaveFailed = -11;

    // Null when the settings lack the base name, the extension, the file
    // type or the counter width.
    static std::unique_ptr<ANExportExporterToPict> Create(const ExportSettings& dict);

    // Writes the frame under the name of outFrameIndex; false for no frame
    // or a file that could not be written, with *reason the system's words
    // for why (the export stops there). Safe on any one thread at a time.
    bool exportFrame(const QImage& frame, int outFrameIndex, QString* reason = nullptr);
    QString GetFileName(int index) const;
    // 0, or kSaveFailed when the type is none of the five or writing failed.
    int SaveOutputImage(const QImage& frame, const QString& path, uint32_t OSFileType, QString* reason = nullptr) const;

    // Each writes one picture file in its format (TIFF with LZW, JPEG at
    // the best quality), whole or not at all; false with *reason the
    // system's words when it could not.
    static bool saveTIFFImage(const QImage& image, const QString& path, QString* reason = nullptr);
    static bool savePNGImage(const QImage& image, const QString& path, QString* reason = nullptr);
    static bool saveJPEGImage(const QImage& image, const QString& path, QString* reason = nullptr);
    static bool saveGIFImage(const QImage& image, const QString& path, QString* reason = nullptr);
    static bool saveBMPImage(const QImage& image, const QString& path, QString* reason = nullptr);

    const QString& mBaseFileName() const { return m_mBaseFileName; }
    const QString& mExtension() const { return m_mExtension; }
    uint32_t mOSFileType() const { return m_mOSFileType; }
    int mMaxCifreInCounter() const { return m_mMaxCifreInCounter; }

private:
    ANExportExporterToPict() = default;
    QString m_mBaseFileName;
    QString m_mExtension;
    uint32_t m_mOSFileType = 0;
    int m_mMaxCifreInCounter = 0;
};
