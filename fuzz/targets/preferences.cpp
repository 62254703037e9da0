// The preferences file: read at launch, filled with defaults, shown in the
// Preferences window, written back.
#include "fuzz/FuzzTarget.h"

#include "Classes/Document/GVPreferences.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Puts the input in place of the preferences file, lets a GVPreferences read it, calls a few
// getters, saves, and checks that the saved file reads back. Both functions share the one path
// from preferencesFile, so the order of write, read and save matters. Saving must work whatever
// the input was; its version decides only the return value.
std::vector<fuzz::Seed> fuzz::seeds()
{
    // What the program itself writes: the defaults, then with window state.
    std::vector<Seed> out;
    GVPreferences prefs;
    // The query answers that no modifier key is held, so the result does not depend on the
    // keyboard.
    prefs.setModifierFlagsQuery([] { return 0u; });
    // A file left from before would be read in place of the defaults this seed is meant to hold.
    QFile::remove(platform::paths::preferencesFile());
    prefs.ReadPreferencesAnimora();
    if (prefs.SavePreferences()) {
        QFile f(platform::paths::preferencesFile());
        if (f.open(QIODevice::ReadOnly))
            out.push_back({QStringLiteral("defaults.plist"), f.readAll()});
    }
    // These entries go into the dictionary that the next save writes: a string, a real and an
    // integer.
    prefs.mPrefDict()[QStringLiteral("gCurrDocStageSize")] = QStringLiteral("{1920, 1080}");
    prefs.mPrefDict()[QStringLiteral("spritesSplitViewHeight")] = 321.5;
    prefs.mPrefDict()[QStringLiteral("preferencesSelectedTabViewIndex")] = 2;
    if (prefs.SavePreferences()) {
        QFile f(platform::paths::preferencesFile());
        if (f.open(QIODevice::ReadOnly))
            out.push_back({QStringLiteral("changed.plist"), f.readAll()});
    }
    QFile::remove(platform::paths::preferencesFile());
    return out;
}

bool fuzz::testOneInput(const uint8_t* data, size_t size)
{
    const QString path = platform::paths::preferencesFile();
    // Opening a file for writing does not create its folder, so that has to exist first.
    QDir().mkpath(QFileInfo(path).path());
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail("cannot write the preferences file");
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    // Accepted: the file holds preferences of this version.
    const auto stored = platform::plist::readFile(path);
    // This is settled before SavePreferences replaces the input on disk. An unreadable file
    // becomes the null value, which is no dictionary and so is not accepted.
    const platform::Value& top = stored ? (*stored)[GVPreferences::kTopKey] : platform::Value::null();
    const bool accepted =
        top.isDict() && top[QStringLiteral("preferencesVersion")].intValue() == GVPreferences::kPreferencesVersion;

    GVPreferences prefs;
    prefs.setModifierFlagsQuery([] { return 0u; });
    prefs.ReadPreferencesAnimora();
    (void)prefs.GetWindowValues();
    (void)prefs.SelectedTabIndex(5);
    (void)prefs.UpdatesLastCheckDateString();
    if (!prefs.SavePreferences())
        fail("preferences read cannot be saved");
    // What was saved reads back as a dictionary under the top key.
    const auto saved = platform::plist::readFile(path);
    if (!saved || !(*saved)[GVPreferences::kTopKey].isDict())
        fail("saved preferences do not read back");
    return accepted;
}
