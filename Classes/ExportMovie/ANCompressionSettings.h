// The compression settings of the movie panel: codec, quality, rate, key
// frames and data rate, with the dialog that edits them. They are kept
// between exports as a dictionary under the preferences file's top key
// "CompressionDialogSettings"; each value read back is checked, and one of
// the wrong type or out of range takes its default.
#pragma once

#include "Platform/Value.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QSpinBox;

struct ANCompressionSettings {
    // Spatial settings.
    uint32_t codecType = 0x61766331; // 'avc1'
    int codec = -3;                   // best compression
    int depth = 32;
    int spatialQuality = 1024;
    // Temporal settings.
    int temporalQuality = 1024;
    int64_t frameRate = 0;            // 16.16 fixed point
    int keyFrameRate = 0;             // 0: the encoder's choice
    // Data-rate settings.
    int64_t dataRate = 716800;        // bytes per second
    int frameDuration = 0;
    int minSpatialQuality = 1024;
    int minTemporalQuality = 1024;

    static const QString kPreferencesKey; // "CompressionDialogSettings"

    // The defaults at a rate: H.264, lossless, 716800 bytes per second.
    static ANCompressionSettings defaults(double fps);
    // 16.16 fixed point of a rate, 0x7FFFFFFF when it does not fit.
    static int64_t fixedRate(double fps);
    double framesPerSecond() const { return double(frameRate) / 65536.0; }

    platform::Dict toDict() const;
    // Values of the wrong type or out of range take the defaults at fps;
    // *badKeys, when given, names them.
    static ANCompressionSettings fromDict(const platform::Dict& dict, double fps, QStringList* badKeys = nullptr);

    // The preferences file's entry; nothing when there is none (or it is no
    // dictionary). Other top-level entries of the file are kept on writing.
    static std::optional<ANCompressionSettings> ReadFromPreferences(double fps, const QString& path = QString());
    bool SaveToPreferences(const QString& path = QString()) const;

    // Quality names as the movie panel shows them.
    static QString GetQualityName(int quality);
    // The codecs this build can encode, in the dialog's order.
    static std::vector<uint32_t> MakeCodecsArray();
    // The codec's name, or "Codec unknown" for a type this build does not list.
    static QString GetCodecNameFromTag(uint32_t codecType);

    bool operator==(const ANCompressionSettings& o) const;
};

// The compression dialog: codecs this build can encode, quality, rate, key
// frames and data rate. OK takes the values into settings().
class ANCompressionDialog : public QDialog {
public:
    explicit ANCompressionDialog(const ANCompressionSettings& settings, QWidget* parent = nullptr);
    // The dialog's values (the given settings with the edits on top).
    ANCompressionSettings settings() const;

    QComboBox* codecPopUp() const { return mCodec; }
    QComboBox* qualityPopUp() const { return mQuality; }
    QLineEdit* rateField() const { return mRate; }
    QSpinBox* keyFramesField() const { return mKeyFrames; }
    QSpinBox* dataRateField() const { return mDataRate; }

private:
    ANCompressionSettings mSettings;
    QComboBox* mCodec = nullptr;
    QComboBox* mQuality = nullptr;
    QLineEdit* mRate = nullptr;
    QSpinBox* mKeyFrames = nullptr;
    QSpinBox* mDataRate = nullptr;
};
