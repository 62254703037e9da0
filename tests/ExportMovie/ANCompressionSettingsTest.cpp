/*
 * Checks how movie compression settings are named, given defaults, stored in a property list and
 * edited in a dialog. Most tests start from defaults() for some frame rate, change a few fields,
 * and pass the result through SaveToPreferences and ReadFromPreferences or through
 * ANCompressionDialog. The rate handed to ReadFromPreferences is a fallback, so several tests read
 * with a different rate from the one saved to tell the two apart. File tests use a temporary
 * directory, except the last, which works on the application's own preferences path and removes
 * that file before and after.
 */
#include "Classes/ExportMovie/ANCompressionSettings.h"

#include "Classes/Document/GVPreferences.h"
#include "Platform/Media/MovieWriter.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::Dict;
using platform::Value;

TEST(ANCompressionSettings, QualityNames)
{
    // A value within one of a named step takes that step's name: 257 is Low and 511 is Normal. An
    // exact match wins where two steps are neighbours, so 1023 is Max and 1024 is Lossless. Values
    // further off, such as 2, 700 or 5000, are Best.
    const std::pair<int, const char*> cases[] = {
        {0, "Min"},    {256, "Low"},       {512, "Normal"},   {768, "High"}, {1023, "Max"}, {1024, "Lossless"},
        {1022, "Max"}, {1025, "Lossless"}, {700, "Best"},     {-1, "Min"},   {1, "Min"},    {257, "Low"},
        {511, "Normal"}, {769, "High"},    {2, "Best"},       {5000, "Best"},
    };
    for (const auto& [q, name] : cases)
        EXPECT_EQ(ANCompressionSettings::GetQualityName(q), QLatin1String(name)) << q;
}

TEST(ANCompressionSettings, DefaultsAndCodecs)
{
    const ANCompressionSettings s = ANCompressionSettings::defaults(30.0);
    EXPECT_EQ(s.codecType, platform::fourCharCode("avc1"));
    EXPECT_EQ(s.spatialQuality, 1024);
    EXPECT_EQ(s.temporalQuality, 1024);
    EXPECT_EQ(s.dataRate, 716800);
    // Rates are held as 16.16 fixed point, so 30 frames per second is 30 * 65536 = 1966080.
    EXPECT_EQ(s.frameRate, 30 * 65536);
    EXPECT_DOUBLE_EQ(s.framesPerSecond(), 30.0);
    // A rate too large for the signed 32-bit form stops at its maximum instead of wrapping.
    EXPECT_EQ(ANCompressionSettings::fixedRate(1e9), 0x7FFFFFFF);

    EXPECT_EQ(ANCompressionSettings::GetCodecNameFromTag(platform::fourCharCode("avc1")), QStringLiteral("H.264"));
    EXPECT_EQ(ANCompressionSettings::GetCodecNameFromTag(platform::fourCharCode("zzzz")), QStringLiteral("Codec unknown"));
    // Only codecs whose encoder this build has are offered.
    const std::vector<uint32_t> codecs = ANCompressionSettings::MakeCodecsArray();
    EXPECT_FALSE(codecs.empty());
    for (uint32_t type : codecs)
        EXPECT_TRUE(platform::movieEncoderAvailable(type)) << type;
    // The loop above shows that listed codecs have an encoder; this one also catches an available
    // codec missing from the list.
    for (const char* type : {"avc1", "hvc1", "mp4v", "jpeg", "png ", "rle ", "raw ", "apcn"}) {
        // fourCharCode takes an array of five chars, so the pointer is cast back to one. The
        // strings must therefore be exactly four characters and a terminator, hence the padding
        // spaces in "png " and "raw ".
        const uint32_t t = platform::fourCharCode(*reinterpret_cast<const char(*)[5]>(type));
        const bool listed = std::find(codecs.begin(), codecs.end(), t) != codecs.end();
        EXPECT_EQ(listed, platform::movieEncoderAvailable(t)) << type;
    }
    ANCompressionDialog dialog(s);
    EXPECT_EQ(dialog.codecPopUp()->count(), int(codecs.size()));
}

TEST(ANCompressionSettings, SurvivesARestartAndKeepsOtherEntries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.plist"));
    Dict top;
    top[QStringLiteral("AnimoraPreferences")] = Dict{{QStringLiteral("exportMovieWidth"), 640}};
    ASSERT_TRUE(platform::plist::writeFile(path, Value(top)));
    // A file without a compression entry gives no settings at all, not defaults made from the 60.
    EXPECT_FALSE(ANCompressionSettings::ReadFromPreferences(60.0, path));

    ANCompressionSettings s = ANCompressionSettings::defaults(25.0);
    s.codecType = platform::fourCharCode("mp4v");
    s.spatialQuality = s.temporalQuality = 512;
    s.keyFrameRate = 12;
    s.dataRate = 2048000;
    ASSERT_TRUE(s.SaveToPreferences(path));

    const std::optional<ANCompressionSettings> back = ANCompressionSettings::ReadFromPreferences(60.0, path);
    ASSERT_TRUE(back);
    // Equality covers the frame rate too: the stored 25 must win over the 60 passed in.
    EXPECT_EQ(*back, s);
    const std::optional<Value> file = platform::plist::readFile(path);
    ASSERT_TRUE(file);
    EXPECT_EQ((*file)[QStringLiteral("AnimoraPreferences")][QStringLiteral("exportMovieWidth")].intValue(), 640);
}

// The panel saves the settings it read each time it opens: unchanged, the
// file is not written again (a write waits for the disk); changed, it is.
TEST(ANCompressionSettings, UnchangedSettingsLeaveTheFileAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.plist"));
    // Gives 0 when the file can't be examined, which is why the first result is checked against 0
    // before it serves as a reference.
    const auto inode = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    ANCompressionSettings s = ANCompressionSettings::defaults(25.0);
    ASSERT_TRUE(s.SaveToPreferences(path));
    const ino_t first = inode();
    ASSERT_NE(first, ino_t(0));
    // The file is replaced whole when written: a new inode tells a write.
    ASSERT_TRUE(s.SaveToPreferences(path));
    EXPECT_EQ(inode(), first) << "the same settings again";
    // Reading back must not alter a value, or the comparison with the file would see a change and
    // write again.
    const std::optional<ANCompressionSettings> read = ANCompressionSettings::ReadFromPreferences(25.0, path);
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->SaveToPreferences(path));
    EXPECT_EQ(inode(), first) << "the settings as read back";
    s.keyFrameRate = 7;
    ASSERT_TRUE(s.SaveToPreferences(path));
    EXPECT_NE(inode(), first) << "changed settings are written";
    const std::optional<ANCompressionSettings> back = ANCompressionSettings::ReadFromPreferences(25.0, path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->keyFrameRate, 7);
}

TEST(ANCompressionSettings, UnusableStoredValuesTakeDefaults)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.plist"));
    // Stored at 24 but read at 50 below, so a frame rate that falls back can be told from one left
    // over.
    Dict stored = ANCompressionSettings::defaults(24.0).toDict();
    stored[QStringLiteral("codecType")] = QStringLiteral("avc1");   // wrong type
    stored[QStringLiteral("spatialQuality")] = 5000;                // out of range
    stored[QStringLiteral("frameRate")] = -65536;                   // negative
    stored[QStringLiteral("dataRate")] = 1.5;                       // a real
    stored[QStringLiteral("keyFrameRate")] = 30;                    // fine
    stored.erase(QStringLiteral("depth"));                          // missing
    Dict top;
    top[ANCompressionSettings::kPreferencesKey] = stored;
    ASSERT_TRUE(platform::plist::writeFile(path, Value(top)));

    const std::optional<ANCompressionSettings> s = ANCompressionSettings::ReadFromPreferences(50.0, path);
    // One bad value doesn't discard the entry; each field checked below falls back by itself.
    ASSERT_TRUE(s);
    const ANCompressionSettings d = ANCompressionSettings::defaults(50.0);
    EXPECT_EQ(s->codecType, d.codecType);
    EXPECT_EQ(s->spatialQuality, d.spatialQuality);
    // The fallback is the caller's rate, 50 * 65536, as the stored one is negative.
    EXPECT_EQ(s->frameRate, d.frameRate);
    EXPECT_EQ(s->dataRate, d.dataRate);
    EXPECT_EQ(s->depth, d.depth);
    EXPECT_EQ(s->keyFrameRate, 30);

    // An entry that is no dictionary counts as none; a file that is no
    // property list too.
    top[ANCompressionSettings::kPreferencesKey] = QStringLiteral("garbage");
    ASSERT_TRUE(platform::plist::writeFile(path, Value(top)));
    EXPECT_FALSE(ANCompressionSettings::ReadFromPreferences(50.0, path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\x01\x02 not a plist");
    // Closing flushes the bytes, so the read by path below sees them.
    f.close();
    EXPECT_FALSE(ANCompressionSettings::ReadFromPreferences(50.0, path));
}

TEST(ANCompressionSettings, DialogTakesTypedValues)
{
    ANCompressionSettings start = ANCompressionSettings::defaults(60.0);
    ANCompressionDialog dialog(start);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The stored rate and quality are shown.
    EXPECT_EQ(dialog.rateField()->text(), QStringLiteral("60"));
    EXPECT_EQ(dialog.qualityPopUp()->currentText(), QStringLiteral("Lossless"));

    // With the old text selected, typing replaces it; otherwise the digits would join the "60"
    // already there.
    dialog.rateField()->selectAll();
    QTest::keyClicks(dialog.rateField(), QStringLiteral("29.97"));
    dialog.qualityPopUp()->setCurrentIndex(dialog.qualityPopUp()->findText(QStringLiteral("High")));
    dialog.keyFramesField()->setValue(24);
    const ANCompressionSettings s = dialog.settings();
    // 29.97 * 65536 is 1964113.92, which has no exact fixed-point form; the error stays below one
    // step, about 0.000015.
    EXPECT_NEAR(s.framesPerSecond(), 29.97, 1e-4);
    EXPECT_EQ(s.spatialQuality, 768);
    // The single quality pop-up sets both spatial and temporal quality.
    EXPECT_EQ(s.temporalQuality, 768);
    EXPECT_EQ(s.keyFrameRate, 24);
    // A value left untouched in the dialog comes through from the starting settings.
    EXPECT_EQ(s.dataRate, 716800);
}

TEST(ANCompressionSettings, KeptWhenThePreferencesAreSaved)
{
    // The first export of a fresh install writes the settings before the
    // preferences were ever saved; saving them must keep the entry.
    platform::setPlayer(false);
    QFile::remove(platform::paths::preferencesFile());
    ANCompressionSettings s = ANCompressionSettings::defaults(24.0);
    s.codecType = platform::fourCharCode("jpeg");
    ASSERT_TRUE(s.SaveToPreferences());
    GVPreferences prefs;
    // Reports no modifier keys, so keys held on the real keyboard can't influence the test.
    prefs.setModifierFlagsQuery([] { return 0u; });
    // At this point the file holds the compression entry but no saved preferences.
    prefs.ReadPreferencesAnimora();
    ASSERT_TRUE(prefs.SavePreferences());
    const std::optional<ANCompressionSettings> back = ANCompressionSettings::ReadFromPreferences(60.0);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);
    // And saving the preferences again keeps it too.
    ASSERT_TRUE(prefs.SavePreferences());
    EXPECT_TRUE(ANCompressionSettings::ReadFromPreferences(60.0));
    QFile::remove(platform::paths::preferencesFile());
}
