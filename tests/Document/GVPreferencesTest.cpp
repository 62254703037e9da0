/*
 * Runs a preferences controller against a real property-list file and checks three places where
 * its state shows: its dictionary, the process-wide selection colour and line width, and the file
 * after saving. The usual path is to write a stored dictionary under the "AnimoraPreferences" key,
 * call ReadPreferences, and compare entries with the stored or the default values. The globals and
 * the file outlive a single controller, so the base fixture resets both around every case. A
 * derived fixture reads the defaults first, then swaps the document for lambdas over a scratch
 * folder, so that copies, import lists and texture reloads can be observed. Later cases drive the
 * window's OK and Cancel paths, with values passed in or through a sender's tag.
 */
#include "Classes/Document/GVPreferences.h"

#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/AnimoraAdditions.h"
#include "Platform/Archive.h"
#include "Platform/InputCodes.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/PropertyList.h"
#include "Platform/Resources.h"
#include "Platform/Tags.h"
#include "tests/Document/TestDocumentHost.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

using platform::Dict;
using platform::Value;

namespace {

QString prefsFile()
{
    return platform::paths::preferencesFile();
}

// The folder is created first because it may not exist yet. A failed ASSERT in here returns from
// this helper alone: the test is marked failed, but its caller carries on.
void writePrefsFile(const Value& top)
{
    QDir().mkpath(QFileInfo(prefsFile()).absolutePath());
    ASSERT_TRUE(platform::plist::writeFile(prefsFile(), top));
}

// A file that cannot be read gives an empty dictionary, so a caller sees missing keys instead of
// having to handle an error of its own.
Dict readPrefsFile()
{
    const std::optional<Value> v = platform::plist::readFile(prefsFile());
    return v ? v->toDict() : Dict();
}

// A valid stored dictionary with a few values of its own.
Dict storedPrefs()
{
    Dict d;
    d["preferencesVersion"] = 190000;
    // These differ from the defaults on purpose of comparison: 100 against 255 for the volume, 4
    // against 2 for the samples, 2.5 against 0.5 for the line width. One look at a value therefore
    // tells whether the stored file or the defaults won.
    d["masterVolume"] = 100.0;
    d["antialiasSamples"] = 4;
    d["genWireframeLineWidth"] = 2.5;
    // No default exists for this key, so finding it after a read shows that unknown entries
    // survive, and missing it shows that the stored dictionary was dropped.
    d["customKey"] = "kept";
    return d;
}

// Gives each test a fresh controller with no preferences file, known globals and a simulated
// keyboard state. Tests that need stored values write the file themselves before they call
// ReadPreferences.
class GVPreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(prefsFile());
        reset();
        // The query reads the member at the moment it is called, so a test can "hold" a key by
        // assigning to modifiers before ReadPreferences, and the real keyboard has no influence.
        prefs.setModifierFlagsQuery([this] { return modifiers; });
    }
    // Cleans up a second time because the file and the globals would otherwise be seen by whatever
    // test runs next in the same process.
    void TearDown() override
    {
        QFile::remove(prefsFile());
        reset();
    }
    // The colour is set to something other than the default {1, 0.5, 0, 1}, so a test that finds
    // the default there knows that reading the preferences put it there. The line width starts at
    // 0.5, which is also its default.
    static void reset()
    {
        gSelectionColor[0] = 0.1f;
        gSelectionColor[1] = 0.2f;
        gSelectionColor[2] = 0.3f;
        gSelectionColor[3] = 0.4f;
        gWireframeLineWidth = 0.5f;
        platform::setPlayer(false);
    }
    // A key that is absent compares equal to an empty Value, which the tests use to check that an
    // entry is gone.
    const Value& pref(const char* key) const { return platform::dictGet(prefs.mPrefDict(), QString::fromLatin1(key)); }

    // Declared before prefs and therefore destroyed after it, so the variable outlives the
    // controller whose query reads it.
    unsigned modifiers = 0;
    GVPreferences prefs;
};
} // namespace

// Without a file every entry has its default, and the defaults are the
// ones the rest of the program starts from: the document's stage and end
// time, the process-wide selection colour and line width, a user folder to
// browse, and archived values that decode.
TEST_F(GVPreferencesTest, MissingFileGivesDefaultsTheRestOfTheProgramAgreesWith)
{
    // SetUp removed the file and no modifier is held, so this read has nothing but the defaults to
    // work with.
    prefs.ReadPreferences();
    EXPECT_EQ(pref("preferencesVersion"), Value(GVPreferences::kPreferencesVersion));

    // A new document's stage and end time.
    EXPECT_EQ(pref("gCurrDocStageSize").toString(),
              AnimoraAdditions::StringFromSize(QSizeF(GVGLManager::kDefaultStageWidth, GVGLManager::kDefaultStageHeight)));
    for (const char* key : {"exportMovieToFrame", "exportFrameToFrame"})
        EXPECT_EQ(pref(key).intValue(), gDefaultSpriteDuration) << key;

    // The process-wide values follow the stored strings and numbers.
    float colour[4] = {};
    // The stored colour is a string of nested pairs, "{{1, 0.5}, {0, 1}}", which parses into four
    // floats in reading order: 1, 0.5, 0, 1.
    AnimoraAdditions::SetFloat4(pref("genSelectionColorStr").toString(), colour);
    // Two checks are needed: this one shows that the global follows the stored string, the next
    // one pins the actual colour, since two equal but wrong values would pass here.
    EXPECT_EQ(std::vector<float>(colour, colour + 4), std::vector<float>(gSelectionColor, gSelectionColor + 4));
    EXPECT_EQ(std::vector<float>(colour, colour + 4), (std::vector<float>{1.0f, 0.5f, 0.0f, 1.0f}));
    // The dictionary holds a double and the global a float, so the stored value is narrowed before
    // the comparison.
    EXPECT_FLOAT_EQ(static_cast<float>(pref("genWireframeLineWidth").doubleValue()), gWireframeLineWidth);

    EXPECT_EQ(pref("browserScanFolder").toString(), platform::paths::homeFolder());
    EXPECT_TRUE(pref("updatesLastCheckDate").isDate());
    // The key is stamped by SavePreferences, so it must be absent as long as nothing has been
    // saved.
    EXPECT_FALSE(prefs.mPrefDict().count("lastVersionRun"));
    for (const char* key : {"beziersBackgroundColor", "beziersBigGridColor", "beziersSmallGridColor"})
        EXPECT_TRUE(AnimoraAdditions::RGBAColorFromString(pref(key).toString()).isValid()) << key;

    // The grid describes all three axes; only X is shown.
    const Dict& grid = pref("gridDict").toDict();
    // Three axes with five fields make 15 entries, the count that the repair tests below expect of
    // a complete grid.
    for (const char* axis : {"X", "Y", "Z"}) {
        const QString a = QString::fromLatin1(axis);
        for (const char* field : {"On", "Steps", "Size", "Positive", "Negative"})
            EXPECT_TRUE(platform::dictHas(grid, "grid" + a + QLatin1String(field))) << axis << field;
        EXPECT_EQ(platform::dictGet(grid, "grid" + a + "On").boolValue(), a == QLatin1String("X")) << axis;
    }

    // The motion-blur curves are archived bezier paths that decode.
    for (const char* key : {"exportMovieMotionBlurBezier", "exportFrameMotionBlurBezier"}) {
        // These steps use ASSERT because each one feeds the next: the optional is dereferenced
        // right after it is checked, and an empty one must end the test there.
        ASSERT_TRUE(pref(key).isData()) << key;
        QString error;
        const std::optional<Value> object = platform::archive::unarchiveObjectWithData(pref(key).toData(), &error);
        ASSERT_TRUE(object) << qPrintable(error);
        const std::optional<platform::BezierPath> curve = platform::archive::decodeBezierPath(*object, &error);
        ASSERT_TRUE(curve) << qPrintable(error);
        EXPECT_GT(curve->elementCount(), 1) << key;
    }

    // Reading does not write the file.
    EXPECT_FALSE(QFile::exists(prefsFile()));
}

// Each entry missing from a stored file takes exactly the value a missing
// file gives it, while what the file holds is kept.
TEST_F(GVPreferencesTest, EachMissingEntryTakesItsDefaultAndTheRestIsKept)
{
    // The dictionary from a missing file is copied as the reference, because the reads in the loop
    // replace the controller's own one.
    prefs.ReadPreferences();
    const Dict defaults = prefs.mPrefDict();
    // Guards the loop below against passing without having checked anything, should the defaults
    // come back empty or nearly so.
    ASSERT_GT(defaults.size(), 40u);
    for (const auto& [key, value] : defaults) {
        // Two entries do not fit the scheme. The version decides whether the stored dictionary is
        // accepted at all, and the check date is tested elsewhere for being a date, not for a
        // fixed value.
        if (key == QLatin1String("preferencesVersion") || key == QLatin1String("updatesLastCheckDate"))
            continue;
        SCOPED_TRACE(qPrintable(key));
        Dict stored = defaults;
        stored.erase(key);
        // The altered key must not be the one just erased. When masterVolume is missing,
        // antialiasSamples is set to 8; in the other rounds masterVolume is set to 7. Neither
        // number is a default, so its survival proves that the rest of the file was used.
        const QString changed = key == QLatin1String("masterVolume") ? QStringLiteral("antialiasSamples")
                                                                      : QStringLiteral("masterVolume");
        stored[changed] = changed == QLatin1String("masterVolume") ? Value(7.0) : Value(8);
        writePrefsFile(Dict{{"AnimoraPreferences", stored}});
        prefs.ReadPreferences();
        EXPECT_EQ(platform::dictGet(prefs.mPrefDict(), key), value);
        EXPECT_EQ(platform::dictGet(prefs.mPrefDict(), changed), stored[changed]);
    }
}

// Acceptance is decided for the stored dictionary as a whole: a wrong version or a wrong shape
// discards even its valid entries, and the defaults take their place.
TEST_F(GVPreferencesTest, StoredFileIsKeptOrDiscardedWhole)
{
    // The kept flag selects which of two sets of expected values the loop applies, so a new case
    // needs just a file content and a verdict.
    struct Case {
        const char* what;
        Value top;
        bool kept;
    };
    Dict wrongVersion = storedPrefs();
    wrongVersion["preferencesVersion"] = 180000;
    Dict stringVersion = storedPrefs();
    // The current version written as text is accepted too, and the loop expects the entry to be
    // the number 190000 after reading.
    stringVersion["preferencesVersion"] = "190000";
    const Case cases[] = {
        {"valid", Dict{{"AnimoraPreferences", storedPrefs()}}, true},
        {"version as text", Dict{{"AnimoraPreferences", stringVersion}}, true},
        {"wrong version", Dict{{"AnimoraPreferences", wrongVersion}}, false},
        {"no top key", Dict{{"Other", storedPrefs()}}, false},
        {"top key not a dictionary", Dict{{"AnimoraPreferences", "text"}}, false},
        {"root not a dictionary", platform::Array{Value(1)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writePrefsFile(c.top);
        // The first two cases both expect 2.5. Without this reset the second would pass on the
        // value left by the first, even if reading had not touched the global.
        gWireframeLineWidth = 0.5f;
        prefs.ReadPreferences();
        EXPECT_EQ(pref("masterVolume"), c.kept ? Value(100.0) : Value(255.0));
        EXPECT_EQ(pref("antialiasSamples"), c.kept ? Value(4) : Value(2));
        EXPECT_EQ(pref("customKey"), c.kept ? Value("kept") : Value());
        EXPECT_FLOAT_EQ(gWireframeLineWidth, c.kept ? 2.5f : 0.5f);
        // Missing keys are filled in either case.
        EXPECT_EQ(pref("exportFrameFormat"), Value("JPG"));
        EXPECT_EQ(pref("preferencesVersion"), Value(190000));
    }

    // A file that is no property list at all.
    ASSERT_TRUE(testsupport::writeFile(prefsFile(), "not a property list"));
    // Parsing fails here before there is any dictionary to look at, and the result must be the
    // same defaults as for a discarded one.
    prefs.ReadPreferences();
    EXPECT_EQ(pref("masterVolume"), Value(255.0));
}

// Holding the key skips the stored values for this read, but the file keeps its bytes, so a later
// read without the key brings the values back.
TEST_F(GVPreferencesTest, OptionHeldGivesDefaultsAndLeavesTheFile)
{
    writePrefsFile(Dict{{"AnimoraPreferences", storedPrefs()}});
    const QByteArray before = testsupport::readFile(prefsFile());

    // The fixture's query returns this member, so the next read sees the key as held down.
    modifiers = platform::input::AlternateKeyMask;
    prefs.ReadPreferences();
    EXPECT_EQ(pref("masterVolume"), Value(255.0));
    EXPECT_EQ(pref("customKey"), Value());
    EXPECT_EQ(testsupport::readFile(prefsFile()), before);

    // Other modifiers do not count.
    modifiers = platform::input::ShiftKeyMask | platform::input::CommandKeyMask;
    // The volume of 100 can come from the file alone, since the read before this one had put 255
    // in the dictionary.
    prefs.ReadPreferences();
    EXPECT_EQ(pref("masterVolume"), Value(100.0));
}

// Damage is repaired entry by entry. The version is valid, so the dictionary is accepted; values
// of the wrong type or out of range go back to their defaults, and the sound entries around them
// stay.
TEST_F(GVPreferencesTest, UnusableValuesAreRepairedOnReading)
{
    Dict stored = storedPrefs();
    stored["masterVolume"] = "loud";                       // a number is read
    stored["genSelectionColorStr"] = 7;                    // a string is read
    stored["gridDict"] = "grid";                           // a dictionary is read
    stored["metadata"] = platform::Array{Value("x")};      // a dictionary is read
    stored["exportMovieMotionBlurBezier"] = "curve";       // data is read
    stored["updatesLastCheckDate"] = "yesterday";          // a date is read
    stored["gCurrDocStageSize"] = "{0.5, 700}";            // zero width
    stored["gStageTVSafeAreaSize"] = "{300, 200}";         // kept
    // This entry and the three after it are not repaired but dropped: the checks below expect the
    // keys to be gone from the dictionary, whatever type their values had.
    stored["exportMovieCompressionCodec"] = "old";
    stored["exportMovieSpatialQuality"] = 512;
    stored["exportMovieKeyFrameRate"] = 24;
    stored["exportMovieDataRate"] = 0;
    stored["inspectorDetachedWindowsOpenIndexes"] = platform::Array{Value(2)}; // no default: left alone
    writePrefsFile(Dict{{"AnimoraPreferences", stored}});

    prefs.ReadPreferences();
    EXPECT_EQ(pref("masterVolume"), Value(255.0));
    EXPECT_EQ(pref("genSelectionColorStr"), Value("{{1, 0.5}, {0, 1}}"));
    // The repaired string has to reach the global as well. The fixture had set this component to
    // 0.2, so 0.5 shows that the default colour was applied after the repair.
    EXPECT_FLOAT_EQ(gSelectionColor[1], 0.5f);
    // Where a dictionary was expected and something else was stored, the complete default
    // dictionary takes its place: 15 grid entries here and 14 metadata entries next.
    EXPECT_EQ(pref("gridDict").toDict().size(), 15u);
    EXPECT_EQ(pref("metadata").toDict().size(), 14u);
    EXPECT_TRUE(pref("exportMovieMotionBlurBezier").isData());
    EXPECT_TRUE(pref("updatesLastCheckDate").isDate());
    EXPECT_EQ(pref("gCurrDocStageSize"), Value("{1024, 640}"));
    EXPECT_EQ(pref("gStageTVSafeAreaSize"), Value("{300, 200}"));
    for (const char* removed :
         {"exportMovieCompressionCodec", "exportMovieSpatialQuality", "exportMovieKeyFrameRate", "exportMovieDataRate"})
        EXPECT_FALSE(prefs.mPrefDict().count(QString::fromLatin1(removed))) << removed;
    EXPECT_EQ(pref("inspectorDetachedWindowsOpenIndexes"), Value(platform::Array{Value(2)}));
    EXPECT_EQ(pref("customKey"), Value("kept"));
}

// Width and height are judged by their whole-number part. In "{700, 0.99}" the height is cut to 0,
// so the entire size is replaced, including the usable 700. "{1, 1}" is the smallest size here
// that stays.
TEST_F(GVPreferencesTest, StageSizeWithATruncatedZeroIsReplaced)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"{0.5, 700}", "{1024, 640}"}, {"{700, 0.99}", "{1024, 640}"}, {"{0, 0}", "{1024, 640}"},
        {"nonsense", "{1024, 640}"},   {"{1, 1}", "{1, 1}"},           {"{800, 600}", "{800, 600}"},
    };
    for (const auto& [stored, expected] : cases) {
        Dict d = storedPrefs();
        d["gCurrDocStageSize"] = stored;
        writePrefsFile(Dict{{"AnimoraPreferences", d}});
        prefs.ReadPreferences();
        EXPECT_EQ(pref("gCurrDocStageSize"), Value(expected)) << stored;
    }
}

// A stored grid is merged with the default one field by field: the two stored fields win and the
// other 13 are filled in, which again makes 15. The stored false for gridXOn must hold although
// its default is true.
TEST_F(GVPreferencesTest, PartialGridIsCompleted)
{
    Dict d = storedPrefs();
    d["gridDict"] = Dict{{"gridXOn", false}, {"gridYSteps", 10}};
    writePrefsFile(Dict{{"AnimoraPreferences", d}});
    prefs.ReadPreferences();
    const Dict& grid = pref("gridDict").toDict();
    EXPECT_EQ(grid.size(), 15u);
    EXPECT_EQ(platform::dictGet(grid, "gridXOn"), Value(false));
    EXPECT_EQ(platform::dictGet(grid, "gridYSteps"), Value(10));
    EXPECT_EQ(platform::dictGet(grid, "gridZSteps"), Value(25));
}

// Saving replaces our own entry inside whatever the file holds, provided that our key is already
// there. Otherwise the file is treated as foreign or damaged and ends up with our entry alone.
TEST_F(GVPreferencesTest, SavingKeepsOtherTopKeysOnlyWhenTheFileIsOurs)
{
    // With our key the other entries stay.
    writePrefsFile(Dict{{"AnimoraPreferences", storedPrefs()}, {"OtherTool", "theirs"}});
    prefs.ReadPreferences();
    prefs.mPrefDict()["masterVolume"] = 42.0;
    // SavePreferences reads the file again at this point, which is how the other tool's entry gets
    // into the result although the controller's dictionary never held it.
    ASSERT_TRUE(prefs.SavePreferences());
    Dict top = readPrefsFile();
    EXPECT_EQ(platform::dictGet(top, "OtherTool"), Value("theirs"));
    const Value& saved = platform::dictGet(top, "AnimoraPreferences");
    EXPECT_EQ(saved["masterVolume"], Value(42.0));
    EXPECT_EQ(saved["lastVersionRun"], Value(190000));
    EXPECT_EQ(saved["preferencesVersion"], Value(190000));
    // The stamp is written into the live dictionary too, not just into the saved copy, so the two
    // must be equal in full.
    EXPECT_EQ(Value(saved.toDict()), Value(prefs.mPrefDict()));

    // Without it the file's entries go.
    writePrefsFile(Dict{{"OtherTool", "theirs"}});
    // The file was swapped behind the controller's back after its last read, so this shows that
    // the decision rests on the file as it is when saving.
    ASSERT_TRUE(prefs.SavePreferences());
    top = readPrefsFile();
    EXPECT_EQ(top.size(), 1u);
    EXPECT_TRUE(top.count("AnimoraPreferences"));

    // A file that cannot be read is replaced.
    ASSERT_TRUE(testsupport::writeFile(prefsFile(), "garbage"));
    ASSERT_TRUE(prefs.SavePreferences());
    EXPECT_EQ(readPrefsFile().size(), 1u);

    // What was saved reads back the same.
    GVPreferences again;
    again.setModifierFlagsQuery([] { return 0u; });
    again.ReadPreferences();
    EXPECT_EQ(Value(again.mPrefDict()), Value(prefs.mPrefDict()));

    // Saved again unchanged, the file is left alone (it is replaced whole
    // when written: a new inode tells a write); changed, it is written.
    const auto inode = [] {
        struct stat st {};
        // Zero stands for a failed stat; the ASSERT_NE below rules it out, because two failures
        // would otherwise compare as an unchanged file.
        return ::stat(QFile::encodeName(prefsFile()).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t before = inode();
    ASSERT_NE(before, ino_t(0));
    // Skipping the write still counts as success, so callers cannot tell from the result whether
    // the disk was touched.
    ASSERT_TRUE(again.SavePreferences());
    EXPECT_EQ(inode(), before);
    again.mPrefDict()["masterVolume"] = 7.0;
    ASSERT_TRUE(again.SavePreferences());
    EXPECT_NE(inode(), before);
    EXPECT_EQ(platform::dictGet(readPrefsFile(), "AnimoraPreferences")["masterVolume"], Value(7.0));
}

// Gatherers let other parts put their current state into the dictionary just before it is written.
// They run in the order in which they were added, and what they change ends up in the file.
TEST_F(GVPreferencesTest, SavingRunsTheStateGatherersAfterTheVersionStamp)
{
    prefs.ReadPreferences();
    std::vector<int> order;
    prefs.addStateGatherer([&](Dict& d) {
        order.push_back(1);
        // Reading leaves this key out, so finding it here proves that the stamp is set before the
        // first gatherer runs.
        EXPECT_EQ(platform::dictGet(d, "lastVersionRun"), Value(190000));
        d["spritesWindowOpen"] = false;
    });
    prefs.addStateGatherer([&](Dict& d) {
        order.push_back(2);
        d["backStageColor"] = "{{0, 0}, {0, 1}}";
    });
    ASSERT_TRUE(prefs.SavePreferences());
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // Held by value, because the dictionary it is looked up in is a temporary that is gone after
    // this statement.
    const Value saved = platform::dictGet(readPrefsFile(), "AnimoraPreferences");
    EXPECT_EQ(saved["spritesWindowOpen"], Value(false));
    EXPECT_EQ(saved["backStageColor"], Value("{{0, 0}, {0, 1}}"));
}

// In player mode the settings come from "prefDict" in PlayerDict.plist when that entry exists, and
// from the editor's preferences file when it does not. Saving is refused in either case.
TEST_F(GVPreferencesTest, PlayerTakesItsSettingsFileAndNeverWrites)
{
    testsupport::ScratchDir resources;
    // Undoes the process-wide switches also when a failed ASSERT leaves the test early. It is
    // declared after the scratch folder, so it runs before that folder is deleted and the
    // resources path does not point to a removed place.
    struct Restore {
        ~Restore()
        {
            platform::setResourcesPathOverride(testsupport::sourceResourcesPath());
            platform::setPlayer(false);
        }
    } restore;
    platform::setResourcesPathOverride(resources.path());
    platform::setPlayer(true);

    const Dict embedded{{"masterVolume", 7.0}, {"preferencesVersion", 190000}};
    ASSERT_TRUE(platform::plist::writeFile(resources.file("PlayerDict.plist"),
                                           Dict{{"prefDict", embedded}, {"docName", "x"}}));
    prefs.ReadPreferences();
    // The comparison covers the full dictionary of two entries: embedded settings are taken as
    // they are, and no defaults are added to them.
    EXPECT_EQ(Value(prefs.mPrefDict()), Value(embedded));

    // Without the entry the player reads the editor's file, without the
    // motion-blur settings.
    ASSERT_TRUE(platform::plist::writeFile(resources.file("PlayerDict.plist"), Dict{{"docName", "x"}}));
    writePrefsFile(Dict{{"AnimoraPreferences", storedPrefs()}});
    prefs.ReadPreferences();
    EXPECT_EQ(pref("masterVolume"), Value(100.0));
    // The stored dictionary has no such key, so the value shows that defaults are still filled in
    // on this path; the four motion-blur keys are the exception checked next.
    EXPECT_EQ(pref("exportFrameFPS"), Value(60.0));
    for (const char* key : {"exportMovieMotionBlurFrames", "exportFrameMotionBlurFrames",
                            "exportMovieMotionBlurBezier", "exportFrameMotionBlurBezier"})
        EXPECT_FALSE(prefs.mPrefDict().count(QString::fromLatin1(key))) << key;

    const QByteArray before = testsupport::readFile(prefsFile());
    prefs.mPrefDict()["masterVolume"] = 1.0;
    // The dictionary was changed just before, so the unchanged bytes cannot be explained by there
    // being nothing new to save.
    EXPECT_FALSE(prefs.SavePreferences());
    EXPECT_EQ(testsupport::readFile(prefsFile()), before);

    // The editor ignores a settings file in its resources.
    platform::setPlayer(false);
    ASSERT_TRUE(platform::plist::writeFile(resources.file("PlayerDict.plist"), Dict{{"prefDict", embedded}}));
    // The resources override is still active and offers a volume of 7, so reading 100 shows that
    // the mode decides the source, not the presence of the settings file.
    prefs.ReadPreferences();
    EXPECT_EQ(pref("masterVolume"), Value(100.0));
}

TEST_F(GVPreferencesTest, DefaultMetadataNamesTheUser)
{
    const Dict metadata = GVPreferences::GetDefaultMetadata();
    const std::vector<const char*> keys = {"authors", "company", "city",        "state",   "country",
                                           "contacts", "phone",  "email",       "title",   "description",
                                           "comment", "keywords", "copyright", "rights"};
    // Equal size together with the presence of every listed key means that the dictionary holds
    // exactly these names and no extras.
    EXPECT_EQ(metadata.size(), keys.size());
    for (const char* k : keys)
        EXPECT_TRUE(platform::dictGet(metadata, QString::fromLatin1(k)).isString()) << k;
    EXPECT_FALSE(platform::dictGet(metadata, "authors").toString().contains(QLatin1Char(',')));
}

// While an export runs, the items with tags 1002 and 1003 are disabled and 1001 stays enabled. The
// state is asked for at each validation, so nothing has to be re-enabled afterwards.
TEST_F(GVPreferencesTest, MenuItemsWaitForTheExport)
{
    for (int tag : {1002, 1003, 1001, 2004})
        EXPECT_TRUE(prefs.ValidateMenuItemTag(tag)) << tag;
    QAction preferences, other;
    {
        // The export counts as running until the end of this block, which is why the last check of
        // the test stands outside it.
        const ScopedExportRunning exporting;
        EXPECT_FALSE(prefs.ValidateMenuItemTag(1002));
        EXPECT_FALSE(prefs.ValidateMenuItemTag(1003));
        EXPECT_TRUE(prefs.ValidateMenuItemTag(1001));

        // The menu-item form reads the item's tag.
        platform::setTag(&preferences, 1002);
        platform::setTag(&other, 1001);
        EXPECT_FALSE(prefs.validateMenuItem(&preferences));
        EXPECT_TRUE(prefs.validateMenuItem(&other));
        // A null item is answered with false instead of being dereferenced.
        EXPECT_FALSE(prefs.validateMenuItem(nullptr));
    }
    EXPECT_TRUE(prefs.validateMenuItem(&preferences));
}

// ---------------------------------------------------------------------------
// Preferences window

TEST_F(GVPreferencesTest, StoredTabIsLoweredToTheLastTab)
{
    prefs.ReadPreferences();
    // Each pair holds the stored index and the expected one for a window with three tabs. The last
    // tab is 2, so 3 and 7 are lowered to 2, and -4 is raised to 0.
    const std::vector<std::pair<int, int>> cases = {{0, 0}, {2, 2}, {3, 2}, {7, 2}, {-4, 0}};
    for (const auto& [stored, selected] : cases) {
        prefs.mPrefDict()["preferencesSelectedTabViewIndex"] = stored;
        EXPECT_EQ(prefs.SelectedTabIndex(3), selected) << stored;
    }
}

// The colour well and the stepper change the globals at once as a preview. PreferencesApply then
// either takes the preview back (0) or stores the choices in the dictionary (1). Both results post
// the notification, and neither touches the disk.
TEST_F(GVPreferencesTest, OkStoresTheControlsAndCancelRestoresTheLiveValues)
{
    prefs.ReadPreferences();
    int posted = 0;
    const platform::ScopedObserver observer(QStringLiteral("PreferencesChanged"),
                                            [&](const platform::Notification&) { ++posted; });
    // Starts at a value that is no unit used here, so the check after Cancel can show that the
    // handler was not called.
    int rulerUnits = -1;
    prefs.setSpriteRulerUnitsHandler([&](int units) { rulerUnits = units; });

    // A snapshot of the values as the window would show them on opening. It is passed back
    // unchanged for Cancel and serves as the base of the choices for OK.
    GVPreferences::WindowValues opened = prefs.GetWindowValues();
    EXPECT_EQ(opened.selectionColor, QColor::fromRgbF(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_DOUBLE_EQ(opened.wireframeLineWidth, 0.5);
    EXPECT_TRUE(opened.expSaveQuickLookPreview);

    // Cancel after moving the colour well and the stepper.
    prefs.ChooseSelectionColor(QColor::fromRgbF(0.0f, 1.0f, 0.0f, 1.0f));
    prefs.ChooseWireframeLineWidth(3.0);
    EXPECT_FLOAT_EQ(gSelectionColor[1], 1.0f);
    EXPECT_FLOAT_EQ(gWireframeLineWidth, 3.0f);
    prefs.PreferencesApply(0, opened);
    EXPECT_EQ(std::vector<float>(gSelectionColor, gSelectionColor + 4), (std::vector<float>{1.0f, 0.5f, 0.0f, 1.0f}));
    EXPECT_FLOAT_EQ(gWireframeLineWidth, 0.5f);
    // One notification covers the two previews and the Cancel together.
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(rulerUnits, -1);

    // OK stores everything, the colour from the live value.
    prefs.mPrefDict()["importFileMode"] = 1;
    // The snapshot still carries the old orange, while the live colour is now blue. The stored
    // string "{{0, 0}, {1, 1}}" is the blue one, so OK ignores the snapshot's colour. The line
    // width, in contrast, comes from the passed values.
    prefs.ChooseSelectionColor(QColor::fromRgbF(0.0f, 0.0f, 1.0f, 1.0f));
    GVPreferences::WindowValues chosen = opened;
    chosen.scrollSpriteDuringPlayback = true;
    chosen.spritesRulerUnits = 1;
    chosen.wireframeLineWidth = 1.5;
    chosen.expSave2DTextAsImage = true;
    chosen.expSaveQuickLookPreview = false;
    chosen.metadataOn = true;
    chosen.updatesFrequency = 3;
    prefs.PreferencesApply(1, chosen);
    EXPECT_EQ(pref("genScrollSpriteDuringPlayback"), Value(true));
    EXPECT_EQ(pref("genSpritesRulerUnits"), Value(1));
    EXPECT_EQ(rulerUnits, 1);
    EXPECT_EQ(pref("genSelectionColorStr"), Value("{{0, 0}, {1, 1}}"));
    EXPECT_EQ(pref("genWireframeLineWidth"), Value(1.5));
    EXPECT_FLOAT_EQ(gWireframeLineWidth, 1.5f);
    EXPECT_EQ(pref("importFileMode"), Value(0));
    EXPECT_EQ(pref("expSave2DTextAsImage"), Value(true));
    EXPECT_EQ(pref("expSaveQuickLookPreview"), Value(false));
    EXPECT_EQ(pref("metadataOn"), Value(true));
    EXPECT_EQ(pref("updatesFrequency"), Value(3));
    EXPECT_EQ(posted, 2);
    // OK writes nothing to disk.
    EXPECT_FALSE(QFile::exists(prefsFile()));
}

TEST_F(GVPreferencesTest, LastCheckDateIsShownAsMonthDayYear)
{
    prefs.ReadPreferences();
    // Day and month are chosen to differ, so that 7 March gives "03/07/24" and a swapped order
    // would show. An absent date gives an empty string.
    prefs.mPrefDict()["updatesLastCheckDate"] = QDateTime(QDate(2024, 3, 7), QTime(12, 0));
    EXPECT_EQ(prefs.UpdatesLastCheckDateString(), QStringLiteral("03/07/24"));
    prefs.mPrefDict().erase("updatesLastCheckDate");
    EXPECT_EQ(prefs.UpdatesLastCheckDateString(), QString());
}

// ---------------------------------------------------------------------------
// Bringing media into the document folder

namespace {

// Stands in for a document: one scratch folder is the document's, the other holds the source
// files, and the hooks record what GetFinalPathName reports. The importing tests start in the
// default mode, which copies.
class ImportTest : public GVPreferencesTest {
protected:
    void SetUp() override
    {
        // The base part must come first, because it removes the file and installs the modifier
        // query; the read after it then gives the plain defaults, including the import mode.
        GVPreferencesTest::SetUp();
        prefs.ReadPreferences();
        // Kept apart from the scratch folder's own path, so that a test can clear it to play a
        // document without a folder.
        documentFolder = document.path();
        GVPreferences::DocumentHooks hooks;
        hooks.documentFolder = [this] { return documentFolder; };
        // Both import hooks ignore a name they already have, so the lists show which names were
        // reported but not how often. The reload hook further down records every call.
        hooks.addMediaFileImportedByAnimora = [this](const QString& n) {
            if (!imported.contains(n))
                imported << n;
        };
        hooks.addMediaFileImportedManuallyByAnimora = [this](const QString& n) {
            if (!importedManually.contains(n))
                importedManually << n;
        };
        hooks.isImageFileInUse = [this](const QString& p) { return inUse.contains(p); };
        hooks.reloadTexture = [this](const QString& p) { reloaded << p; };
        prefs.setDocumentHooks(hooks);
    }
    QStringList documentFiles() const
    {
        // QDir::System includes pipes, sockets and devices in the listing, so one that was wrongly
        // brought in would show up. Sorting by name lets the tests compare whole lists.
        return QDir(document.path()).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    testsupport::ScratchDir document;
    testsupport::ScratchDir elsewhere;
    QString documentFolder;
    QStringList imported, importedManually, inUse, reloaded;
};
} // namespace

TEST_F(ImportTest, PathsComeBackUnchangedWithoutAFolderOrInLinkMode)
{
    const QString source = elsewhere.file("pic.png");
    ASSERT_TRUE(testsupport::writeFile(source, "A"));

    EXPECT_TRUE(prefs.GetFinalPathName(QString()).isNull());

    documentFolder.clear();
    EXPECT_EQ(prefs.GetFinalPathName(source), source);

    documentFolder = document.path();
    // Mode 1 refers to the file where it lies: the full path is returned, and nothing is copied or
    // listed.
    prefs.mPrefDict()["importFileMode"] = 1;
    EXPECT_EQ(prefs.GetFinalPathName(source), source);
    EXPECT_TRUE(documentFiles().isEmpty());
    EXPECT_TRUE(imported.isEmpty());
}

// A file that already lies in the document's folder needs no copy. It is reduced to its bare name,
// and neither the import list nor the reload hook hears of it.
TEST_F(ImportTest, FileInsideTheFolderGivesItsName)
{
    const QString inside = document.file("pic.png");
    ASSERT_TRUE(testsupport::writeFile(inside, "A"));
    EXPECT_EQ(prefs.GetFinalPathName(inside), QStringLiteral("pic.png"));
    EXPECT_EQ(documentFiles(), QStringList{"pic.png"});
    EXPECT_TRUE(imported.isEmpty());
    EXPECT_TRUE(reloaded.isEmpty());
}

// The result is the name relative to the document's folder, not the new full path. A fresh copy is
// entered in both import lists.
TEST_F(ImportTest, NewFileIsCopiedAndListed)
{
    const QString source = elsewhere.file("pic.png");
    ASSERT_TRUE(testsupport::writeFile(source, "AAAA"));
    EXPECT_EQ(prefs.GetFinalPathName(source), QStringLiteral("pic.png"));
    EXPECT_EQ(testsupport::readFile(document.file("pic.png")), QByteArray("AAAA"));
    EXPECT_EQ(imported, QStringList{"pic.png"});
    EXPECT_EQ(importedManually, QStringList{"pic.png"});
}

TEST_F(ImportTest, IdenticalFileIsNotCopiedAgain)
{
    const QString source = elsewhere.file("pic.png");
    const QString existing = document.file("pic.png");
    ASSERT_TRUE(testsupport::writeFile(source, "SAME"));
    ASSERT_TRUE(testsupport::writeFile(existing, "SAME"));
    const QDateTime before = QFileInfo(existing).lastModified();
    // Marking the file as in use makes the missing reload meaningful: it is left out because the
    // bytes are the same, not because nobody shows the image.
    inUse << existing;

    EXPECT_EQ(prefs.GetFinalPathName(source), QStringLiteral("pic.png"));
    EXPECT_EQ(QFileInfo(existing).lastModified(), before);
    // A file that was already there goes into the general list but not into the manual one, the
    // same as when a different file is replaced in the next test.
    EXPECT_EQ(imported, QStringList{"pic.png"});
    EXPECT_TRUE(importedManually.isEmpty());
    EXPECT_TRUE(reloaded.isEmpty());
}

TEST_F(ImportTest, DifferentFileReplacesTheOneInTheFolderUnderItsName)
{
    const QString source = elsewhere.file("pic.png");
    const QString existing = document.file("pic.png");
    ASSERT_TRUE(testsupport::writeFile(source, "NEW"));
    ASSERT_TRUE(testsupport::writeFile(existing, "OLD!"));
    // A neighbour with a numbered name is present to show that the replacement keeps the name
    // "pic.png" and neither evades to another name nor disturbs files like this one.
    ASSERT_TRUE(testsupport::writeFile(document.file("pic_1.png"), "other"));
    inUse << existing;

    EXPECT_EQ(prefs.GetFinalPathName(source), QStringLiteral("pic.png"));
    EXPECT_EQ(testsupport::readFile(existing), QByteArray("NEW"));
    // No temporary copy is left behind, and the unrelated file is untouched.
    EXPECT_EQ(documentFiles(), (QStringList{"pic.png", "pic_1.png"}));
    EXPECT_EQ(testsupport::readFile(document.file("pic_1.png")), QByteArray("other"));
    EXPECT_EQ(imported, QStringList{"pic.png"});
    EXPECT_TRUE(importedManually.isEmpty());
    // The contents changed under an unchanged path, so a texture in use has to be loaded again.
    // The hook gets the full path, while the import list gets the bare name.
    EXPECT_EQ(reloaded, QStringList{existing});
}

// A failed copy returns a null path and raises one alert. Its title depends on whether a file of
// that name was already in the folder, and its text is the destination path in both cases.
TEST_F(ImportTest, FailedCopiesAlertAndChangeNothing)
{
    modeltest::TestDocumentHost ui;

    // Nothing to copy, nothing at the destination.
    const QString missing = elsewhere.file("gone.png");
    EXPECT_TRUE(prefs.GetFinalPathName(missing).isNull());
    ASSERT_EQ(ui.alerts.size(), 1u);
    EXPECT_EQ(ui.alerts[0].first, QStringLiteral("Cannot copy the file to:"));
    EXPECT_EQ(ui.alerts[0].second, document.file("gone.png"));

    // Nothing to copy over a file of that name: the old file stays.
    const QString existing = document.file("gone.png");
    ASSERT_TRUE(testsupport::writeFile(existing, "OLD"));
    EXPECT_TRUE(prefs.GetFinalPathName(missing).isNull());
    ASSERT_EQ(ui.alerts.size(), 2u);
    EXPECT_EQ(ui.alerts[1].first, QStringLiteral("Cannot replace the file:"));
    EXPECT_EQ(ui.alerts[1].second, existing);
    EXPECT_EQ(testsupport::readFile(existing), QByteArray("OLD"));
    // The failed replacement must leave no partial or temporary copy beside the old file.
    EXPECT_EQ(documentFiles(), QStringList{"gone.png"});
    EXPECT_TRUE(imported.isEmpty());
}

// What is no regular file is never copied in: a named pipe would block
// the copy, a device would fill the disk. Each is refused with its
// reason, also where a file of that name is already in the folder. A link
// to a file copies the file's bytes.
TEST_F(ImportTest, PipesDevicesSocketsAndFoldersAreNotCopiedIn)
{
    modeltest::TestDocumentHost ui;
    // Set up before the first copy, because opening a pipe that has no writer can block without
    // end.
    testsupport::HangGuard guard(60, "copying what is no file into the document's folder");
    ASSERT_TRUE(testsupport::writeFile(document.file("device-pic.png"), "OLD"));
    const std::vector<testsupport::SpecialFile> special = testsupport::makeSpecialFiles(elsewhere.path(), "pic.png");
    for (const testsupport::SpecialFile& file : special) {
        SCOPED_TRACE(file.kind);
        // Cleared in each round so that the count of one below belongs to this file alone.
        ui.alerts.clear();
        EXPECT_TRUE(prefs.GetFinalPathName(file.path).isNull());
        ASSERT_EQ(ui.alerts.size(), 1u);
        EXPECT_EQ(ui.alerts[0].first, QStringLiteral("The file cannot be added:"));
        EXPECT_TRUE(ui.alerts[0].second.contains(QLatin1String(file.kind))) << ui.alerts[0].second.toStdString();
    }
    EXPECT_EQ(documentFiles(), QStringList{"device-pic.png"});
    EXPECT_EQ(testsupport::readFile(document.file("device-pic.png")), QByteArray("OLD"));
    EXPECT_TRUE(imported.isEmpty());

    const QString source = elsewhere.file("real.png");
    ASSERT_TRUE(testsupport::writeFile(source, "BYTES"));
    ASSERT_TRUE(QFile::link(source, elsewhere.file("link.png")));
    // The copy is named after the link, not after its target, and becomes a regular file of its
    // own, so the document does not depend on the place the link points to.
    EXPECT_EQ(prefs.GetFinalPathName(elsewhere.file("link.png")), QStringLiteral("link.png"));
    EXPECT_FALSE(QFileInfo(document.file("link.png")).isSymLink());
    EXPECT_EQ(testsupport::readFile(document.file("link.png")), QByteArray("BYTES"));
}

// Without hooks of its own the controller works on the main object's
// document: its folder and its two import lists.
TEST_F(GVPreferencesTest, ImportUsesTheMainObjectsDocumentWhenNoHooksAreSet)
{
    testsupport::ScratchDir document;
    testsupport::ScratchDir elsewhere;
    // The host is declared first because the document and the controller are built with its
    // address; they are destroyed before it, in reverse order.
    modeltest::TestDocumentHost main;
    GVGLManager doc(&main);
    main.setMDocObj(&doc);
    GVPreferences controller(&main);
    controller.setModifierFlagsQuery([] { return 0u; });
    controller.ReadPreferences();

    const QString source = elsewhere.file("pic.png");
    ASSERT_TRUE(testsupport::writeFile(source, "A"));
    // No document file yet: no folder, the path comes back unchanged.
    EXPECT_EQ(controller.GetFinalPathName(source), source);

    // Gives the document a file path, and from now on that file's folder is the destination of
    // imports.
    main.SetDocumentState(document.file("movie.anm"), true);
    EXPECT_EQ(controller.GetFinalPathName(source), QStringLiteral("pic.png"));
    EXPECT_TRUE(QFileInfo::exists(document.file("pic.png")));
    // (The document lists its own resources too; only our entry matters.)
    EXPECT_EQ(doc.mAllMediaFilesImportedByAnimora().count(QStringLiteral("pic.png")), 1);
    EXPECT_EQ(doc.mAllMediaFilesImportedManuallyByAnimora().count(QStringLiteral("pic.png")), 1);
    // The same bytes again: nothing copied, nothing listed twice.
    EXPECT_EQ(controller.GetFinalPathName(source), QStringLiteral("pic.png"));
    EXPECT_EQ(doc.mAllMediaFilesImportedByAnimora().count(QStringLiteral("pic.png")), 1);

    // The document is a local that is destroyed before the host, so the host must let go of its
    // pointer first.
    main.setMDocObj(nullptr);
}

// The sender forms: without a window the previews are what OK stores and
// what Cancel takes back; with one registered, the window does the work.
TEST_F(GVPreferencesTest, SenderFormsApplyThePreviewsOrGoToTheWindow)
{
    prefs.ReadPreferences();
    int posted = 0;
    const platform::ScopedObserver observer(QStringLiteral("PreferencesChanged"),
                                            [&](const platform::Notification&) { ++posted; });
    QAction ok, cancel;
    // The sender's tag carries the decision: 1 means OK and 0 means Cancel, the same numbers as in
    // the form that takes window values.
    platform::setTag(&ok, 1);
    platform::setTag(&cancel, 0);

    prefs.ChooseSelectionColor(QColor::fromRgbF(0.0f, 1.0f, 0.0f, 1.0f));
    prefs.ChooseWireframeLineWidth(3.0);
    prefs.PreferencesApply(&cancel);
    // The green preview is 1.0 and the stored colour has 0.5, so this shows that Cancel went back
    // to the stored colour.
    EXPECT_FLOAT_EQ(gSelectionColor[1], 0.5f);
    EXPECT_FLOAT_EQ(gWireframeLineWidth, 0.5f);
    EXPECT_EQ(posted, 1);

    prefs.ChooseSelectionColor(QColor::fromRgbF(0.0f, 1.0f, 0.0f, 1.0f));
    prefs.ChooseWireframeLineWidth(2.0);
    prefs.PreferencesApply(&ok);
    EXPECT_EQ(pref("genSelectionColorStr"), Value("{{0, 1}, {0, 1}}"));
    EXPECT_EQ(pref("genWireframeLineWidth"), Value(2.0));
    EXPECT_EQ(pref("genScrollSpriteDuringPlayback"), Value(false));
    EXPECT_EQ(posted, 2);
    // No sender counts as Cancel.
    prefs.ChooseWireframeLineWidth(4.0);
    prefs.PreferencesApply(nullptr);
    // The width returns to 2, the value stored by the last OK, and not to the default of 0.5.
    EXPECT_FLOAT_EQ(gWireframeLineWidth, 2.0f);

    std::vector<QObject*> opened, applied;
    // The first handler opens the window and the second applies it. Once they are set, both calls
    // just pass the sender on, and the count of 3 stays as Cancel, OK and the null sender left it.
    prefs.setWindowHandlers({[&](QObject* s) { opened.push_back(s); }, [&](QObject* s) { applied.push_back(s); }});
    prefs.OpenPreferencesWindow(&ok);
    prefs.PreferencesApply(&ok);
    EXPECT_EQ(opened, std::vector<QObject*>{&ok});
    EXPECT_EQ(applied, std::vector<QObject*>{&ok});
    EXPECT_EQ(posted, 3); // the window posts when it applies, not the controller
}
