/*
 * Converts movie compression settings between a struct, a preferences dictionary and the widgets
 * of a dialog. Stored integers pass a range check on the way in, so a damaged preferences entry
 * costs single values and not the whole set. Saving merges the entry into the dictionary already
 * in the file and skips the write when nothing changed. Two constant tables, one of codecs and one
 * of quality steps, supply both the names given out and the dialog's pop-ups. The dialog fills its
 * controls once, from the settings it is constructed with, and builds a new struct from them when
 * asked.
 */
#include "Classes/ExportMovie/ANCompressionSettings.h"

#include "Platform/Localization.h"
#include "Platform/Media/MovieWriter.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleValidator>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSpinBox>

#include <cmath>

using platform::Dict;
using platform::Value;

const QString ANCompressionSettings::kPreferencesKey = QStringLiteral("CompressionDialogSettings");

namespace {

struct CodecName {
    uint32_t type;
    const char* name;
};

// Every codec the movie writer knows, in the dialog's order.
const CodecName kCodecNames[] = {
    {platform::fourCharCode("avc1"), "H.264"},
    {platform::fourCharCode("hvc1"), "HEVC"},
    {platform::fourCharCode("mp4v"), "MPEG-4 Video"},
    {platform::fourCharCode("jpeg"), "Photo - JPEG"},
    {platform::fourCharCode("png "), "PNG"},
    {platform::fourCharCode("rle "), "Animation"},
    {platform::fourCharCode("raw "), "None"},
    {platform::fourCharCode("apco"), "ProRes 422 Proxy"},
    {platform::fourCharCode("apcs"), "ProRes 422 LT"},
    {platform::fourCharCode("apcn"), "ProRes 422"},
    {platform::fourCharCode("apch"), "ProRes 422 HQ"},
    {platform::fourCharCode("ap4h"), "ProRes 4444"},
};

// A stored value: an integer within its range, else nothing.
std::optional<int64_t> checkedInteger(const Dict& d, const char* key, int64_t lo, int64_t hi)
{
    // The type is tested before the value is read, so text or a real number under the key counts
    // as unusable and is not converted.
    const Value& v = platform::dictGet(d, QLatin1String(key));
    if (!v.isInteger())
        return std::nullopt;
    const int64_t i = v.longLongValue();
    if (i < lo || i > hi)
        return std::nullopt;
    return i;
}

QString preferencesPath(const QString& path) { return path.isEmpty() ? platform::paths::preferencesFile() : path; }

// One quality step: its number goes into the settings, and its name doubles as the key the dialog
// localizes.
struct QualityItem {
    int value;
    const char* name;
};
// Must stay in ascending order: the dialog's search for the nearest step takes the last entry that
// is not above the stored quality.
const QualityItem kQualityItems[] = {{0, "Min"}, {256, "Low"}, {512, "Normal"}, {768, "High"}, {1023, "Max"}, {1024, "Lossless"}};

} // namespace

// Scales by 65536 and cuts off the fraction: 25 gives 1638400, and 29.97 gives 1964113 (from
// 1964113.92). The first test is written as a negation so that NaN, which fails every comparison,
// also ends as 0. From 32768 up the product reaches 2147483648 and is capped. Both tests come
// before the cast because converting an infinite or huge double to an integer is undefined.
int64_t ANCompressionSettings::fixedRate(double fps)
{
    const double fixed = fps * 65536.0;
    if (!(fixed >= 0.0))
        return 0;
    if (fixed >= 2147483648.0)
        return 0x7FFFFFFF;
    return int64_t(fixed);
}

// Only the rate depends on the argument; the other values are the struct's member initializers.
ANCompressionSettings ANCompressionSettings::defaults(double fps)
{
    ANCompressionSettings s;
    s.frameRate = fixedRate(fps);
    return s;
}

// Writes the same keys that fromDict reads. Equality and the unchanged check in SaveToPreferences
// also work on this dictionary, so a new field has to be added here and in fromDict to be stored
// and compared.
Dict ANCompressionSettings::toDict() const
{
    Dict d;
    // Widened to 64 bits so that a type with its top bit set stays positive and passes the 0 to
    // 0xFFFFFFFF check when read back.
    d[QStringLiteral("codecType")] = int64_t(codecType);
    d[QStringLiteral("codec")] = codec;
    d[QStringLiteral("depth")] = depth;
    d[QStringLiteral("spatialQuality")] = spatialQuality;
    d[QStringLiteral("temporalQuality")] = temporalQuality;
    d[QStringLiteral("frameRate")] = frameRate;
    d[QStringLiteral("keyFrameRate")] = keyFrameRate;
    d[QStringLiteral("dataRate")] = dataRate;
    d[QStringLiteral("frameDuration")] = frameDuration;
    d[QStringLiteral("minSpatialQuality")] = minSpatialQuality;
    d[QStringLiteral("minTemporalQuality")] = minTemporalQuality;
    return d;
}

ANCompressionSettings ANCompressionSettings::fromDict(const Dict& dict, double fps, QStringList* badKeys)
{
    ANCompressionSettings s = defaults(fps);
    // Overwrites a field only when its stored value passes the check; otherwise the default set
    // above stays and the key is noted. The cast narrows to the field's own type without a check,
    // so each range given below has to fit that type.
    const auto take = [&](const char* key, int64_t lo, int64_t hi, auto& field) {
        if (const std::optional<int64_t> v = checkedInteger(dict, key, lo, hi))
            field = static_cast<std::decay_t<decltype(field)>>(*v);
        else if (badKeys)
            badKeys->push_back(QLatin1String(key));
    };
    take("codecType", 0, 0xFFFFFFFFLL, s.codecType);
    take("codec", INT32_MIN, INT32_MAX, s.codec);
    take("depth", 1, 40, s.depth);
    take("spatialQuality", 0, 1024, s.spatialQuality);
    take("temporalQuality", 0, 1024, s.temporalQuality);
    take("frameRate", 0, 0x7FFFFFFF, s.frameRate);
    take("keyFrameRate", 0, 1000000, s.keyFrameRate);
    // The 1 is widened before the shift, since shifting a 32-bit int by 40 is undefined.
    take("dataRate", 0, int64_t(1) << 40, s.dataRate);
    take("frameDuration", 0, INT32_MAX, s.frameDuration);
    take("minSpatialQuality", 0, 1024, s.minSpatialQuality);
    take("minTemporalQuality", 0, 1024, s.minTemporalQuality);
    return s;
}

// Gives nothing when the file cannot be read or its entry is no dictionary. An entry with some bad
// values still counts: the good ones are kept, and the bad keys are named in one warning.
std::optional<ANCompressionSettings> ANCompressionSettings::ReadFromPreferences(double fps, const QString& path)
{
    QString error;
    const std::optional<Value> file = platform::plist::readFile(preferencesPath(path), &error);
    if (!file || !file->isDict())
        return std::nullopt;
    const Value& stored = platform::dictGet(file->toDict(), kPreferencesKey);
    if (!stored.isDict())
        return std::nullopt;
    QStringList bad;
    ANCompressionSettings s = fromDict(stored.toDict(), fps, &bad);
    if (!bad.isEmpty())
        qWarning("CompressionDialogSettings: unusable values of %s take their defaults", qPrintable(bad.join(u',')));
    return s;
}

// Reads the whole top-level dictionary first and replaces one key in it, so the other entries
// survive the rewrite. True means the file holds these settings, whether or not a write was
// needed.
bool ANCompressionSettings::SaveToPreferences(const QString& path) const
{
    const QString file = preferencesPath(path);
    Dict top;
    {
        QString error;
        const std::optional<Value> stored = platform::plist::readFile(file, &error);
        if (stored && stored->isDict())
            top = stored->toDict();
    }
    Value settings(toDict());
    // The panel saves what it read each time it opens: a file already
    // holding these settings is left alone (a write waits for the disk to
    // take it, long while the system writes much else).
    if (platform::dictGet(top, kPreferencesKey) == settings)
        return true;
    top[kPreferencesKey] = std::move(settings);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QString error;
    if (!platform::plist::writeFile(file, Value(std::move(top)), &error)) {
        qWarning("SaveQTComponentToPreferences: cannot write %s: %s", qPrintable(file), qPrintable(error));
        return false;
    }
    return true;
}

// Looks for an exact step first, then for one within 1 of a step, so 1025 is "Lossless", 1022 is
// "Max" and 600 is "Best". The exact pass has to come first: 1023 also lies in the "Lossless"
// range, which is tested before "Max". The names are returned unlocalized.
QString ANCompressionSettings::GetQualityName(int q)
{
    for (const QualityItem& item : kQualityItems) {
        if (q == item.value)
            return QLatin1String(item.name);
    }
    struct Range {
        int lo, hi;
        const char* name;
    };
    static constexpr Range kRanges[] = {{1023, 1025, "Lossless"}, {1022, 1024, "Max"}, {-1, 1, "Min"},
                                        {255, 257, "Low"},        {511, 513, "Normal"}, {767, 769, "High"}};
    for (const Range& r : kRanges) {
        if (q >= r.lo && q <= r.hi)
            return QLatin1String(r.name);
    }
    return QStringLiteral("Best");
}

// Filters the table by what the movie writer can encode here and keeps its order. The result can
// be empty.
std::vector<uint32_t> ANCompressionSettings::MakeCodecsArray()
{
    std::vector<uint32_t> types;
    for (const CodecName& c : kCodecNames) {
        if (platform::movieEncoderAvailable(c.type))
            types.push_back(c.type);
    }
    return types;
}

// Searches the full table, so a codec that cannot be encoded here still gets its name. Only the
// fallback text is localized.
QString ANCompressionSettings::GetCodecNameFromTag(uint32_t codecType)
{
    for (const CodecName& c : kCodecNames) {
        if (c.type == codecType)
            return QLatin1String(c.name);
    }
    return platform::localized("Codec unknown");
}

bool ANCompressionSettings::operator==(const ANCompressionSettings& o) const
{
    return toDict() == o.toDict();
}

// ---------------------------------------------------------------------------

ANCompressionDialog::ANCompressionDialog(const ANCompressionSettings& settings, QWidget* parent)
    : QDialog(parent), mSettings(settings)
{
    setObjectName(QStringLiteral("CompressionSettings"));
    setWindowTitle(platform::localized("Compression Settings"));
    auto* form = new QFormLayout(this);

    mCodec = new QComboBox(this);
    mCodec->setObjectName(QStringLiteral("codec"));
    for (uint32_t type : ANCompressionSettings::MakeCodecsArray())
        mCodec->addItem(ANCompressionSettings::GetCodecNameFromTag(type), qint64(type));
    // The lookup uses the same qint64 form the items were added with. A codec missing from the
    // list selects the first entry, and settings() then returns that one.
    const int codecIndex = mCodec->findData(qint64(settings.codecType));
    mCodec->setCurrentIndex(codecIndex >= 0 ? codecIndex : 0);
    form->addRow(platform::localized("Compression type:"), mCodec);

    mQuality = new QComboBox(this);
    mQuality->setObjectName(QStringLiteral("quality"));
    for (const QualityItem& item : kQualityItems)
        mQuality->addItem(platform::localized(item.name), item.value);
    // The nearest listed quality at or below the stored one.
    int qualityIndex = 0;
    // Runs to the end without stopping, so the last step not above the stored quality wins: 600
    // selects "Normal" (512). A value below every step leaves the first entry selected.
    for (int i = 0; i < mQuality->count(); ++i) {
        if (mQuality->itemData(i).toInt() <= settings.spatialQuality)
            qualityIndex = i;
    }
    mQuality->setCurrentIndex(qualityIndex);
    form->addRow(platform::localized("Quality:"), mQuality);

    // Six significant digits hide the loss of the fixed-point form: 1964113 / 65536 is about
    // 29.969986 and shows as 29.97, which fixedRate turns back into 1964113.
    mRate = new QLineEdit(QString::number(settings.framesPerSecond(), 'g', 6), this);
    mRate->setObjectName(QStringLiteral("rate"));
    mRate->setValidator(new QDoubleValidator(0.0, 32767.0, 3, mRate));
    form->addRow(platform::localized("Frames per second:"), mRate);

    mKeyFrames = new QSpinBox(this);
    mKeyFrames->setObjectName(QStringLiteral("keyFrames"));
    mKeyFrames->setRange(0, 1000000);
    // Qt shows this text in place of the number at the minimum of the range, here 0, the value
    // that leaves the choice to the encoder.
    mKeyFrames->setSpecialValueText(platform::localized("Automatic"));
    mKeyFrames->setValue(settings.keyFrameRate);
    form->addRow(platform::localized("Key frame every (frames):"), mKeyFrames);

    mDataRate = new QSpinBox(this);
    mDataRate->setObjectName(QStringLiteral("dataRate"));
    mDataRate->setRange(0, 1000000);
    mDataRate->setSuffix(QStringLiteral(" KB/s"));
    mDataRate->setSpecialValueText(platform::localized("Automatic"));
    // Stored in bytes, shown in units of 1024: 716800 shows as 700. The limit is applied in 64
    // bits, before the narrowing to int.
    mDataRate->setValue(int(std::min<int64_t>(settings.dataRate / 1024, 1000000)));
    form->addRow(platform::localized("Data rate:"), mDataRate);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);

    // The window manager writes the title, with the program's name after
    // it, in a bar beside its buttons, and cuts the middle out of one that
    // has no room ("Compression ... gs"): the window is as wide as that
    // title in the desktop's title face, bold, with room for an icon and
    // three buttons.
    QString shownTitle = windowTitle();
    const QString program = QGuiApplication::applicationDisplayName();
    // The name is added only when the title does not already end with it, so the width is not
    // measured with the name twice.
    if (!program.isEmpty() && !shownTitle.endsWith(program))
        shownTitle += QStringLiteral(" \u2014 ") + program;
    QFont titleFace = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFace.setBold(true);
    const QFontMetrics metrics(titleFace);
    setMinimumWidth(metrics.horizontalAdvance(shownTitle) + 5 * metrics.height());
}

// Starts from the settings given to the constructor, so fields without a control, such as depth
// and frameDuration, come back unchanged. It reads the widgets as they are at the call, whether or
// not the dialog was accepted.
ANCompressionSettings ANCompressionDialog::settings() const
{
    ANCompressionSettings s = mSettings;
    // The index is -1 when the list is empty; the given codec is then kept.
    if (mCodec->currentIndex() >= 0)
        s.codecType = uint32_t(mCodec->currentData().toLongLong());
    s.spatialQuality = mQuality->currentData().toInt();
    // One control sets both qualities, so a differing temporal value from the given settings is
    // replaced.
    s.temporalQuality = s.spatialQuality;
    bool ok = false;
    const double fps = mRate->text().toDouble(&ok);
    // Text that does not parse as a number, an empty field included, gives a rate of 0.
    s.frameRate = ok ? ANCompressionSettings::fixedRate(fps) : 0;
    s.keyFrameRate = mKeyFrames->value();
    s.dataRate = int64_t(mDataRate->value()) * 1024;
    return s;
}
