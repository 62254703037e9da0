// Saving loses nothing: items of unknown kinds, media nobody registered,
// a document whose folder went away, a folder replaced by a failed Save As.
#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Document/ANMenuTags.h"
#include "Classes/Document/FileOperations.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/Archive.h"

#include <QFileInfo>

#include <plist/plist.h>

using namespace filetest;
using platform::Array;
using platform::Dict;
using platform::UiServices;
using platform::Value;

namespace {

const QString kSaveKeepsCannotSave = QStringLiteral("Cannot save the file:");

// An item of a kind this program cannot build, using a sound and a movie
// that no registry will ever count.
Dict unknownItem()
{
    Dict cast{{"className", Value("GVGLHologramOfTheFuture")},
              {"songPath", Value("beam.aif")},
              {"gMoviePaths", Array{Value("clip.mov")}}};
    Dict sprite{{"start", Value(0)}, {"duration", Value(50)}, {"castDict", Value(cast)}};
    return Dict{{"kind", Value(99)}, {"name", Value("Future")}, {"spriteDict", Value(sprite)}};
}

class SaveKeepsEverythingTest : public FileCommandsFixture {
protected:
    // A document folder "name" holding a document with one unknown item,
    // its two media files and a stray file nothing refers to.
    QString writeShow(const QString& name)
    {
        Dict root{{"onOff", Value(true)}, {"subItems", Array{unknownItem()}}};
        Dict doc{{"fileVersion", Value(190000)}, {"spritesDict", Value(platform::archive::archivedDataWithRootObject(root))}};
        const QString folder = mScratch.file(name);
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".anm");
        EXPECT_TRUE(platform::plist::writeFile(path, Value(doc)));
        EXPECT_TRUE(testsupport::writeFile(folder + QStringLiteral("/beam.aif"), "sound"));
        EXPECT_TRUE(testsupport::writeFile(folder + QStringLiteral("/clip.mov"), "movie"));
        EXPECT_TRUE(testsupport::writeFile(folder + QStringLiteral("/stray.png"), "stray"));
        return path;
    }
    // Opens it, answering the one informational alert it raises.
    void openShow(const QString& path)
    {
        mUi->expectAlerts(1);
        ASSERT_TRUE(mMain->application(nullptr, path));
        ASSERT_EQ(mUi->alerts.size(), 1u);
        EXPECT_EQ(mUi->alerts[0].title, QStringLiteral("Some objects cannot be shown:"));
        EXPECT_TRUE(mUi->alerts[0].message.contains(QStringLiteral("1 object")));
        EXPECT_EQ(mUi->alerts[0].style, platform::AlertRequest::Informational);
        mUi->alerts.clear();
    }
    static Array treeItemsOf(const QString& path)
    {
        const std::optional<Value> file = platform::plist::readFile(path);
        if (!file || !file->isDict())
            return {};
        const std::optional<Value> tree =
            platform::archive::unarchiveObjectWithData(platform::dictGet(file->toDict(), "spritesDict").toData());
        return tree ? (*tree)["subItems"].toArray() : Array();
    }
};

TEST_F(SaveKeepsEverythingTest, AnUnknownItemIsToldOnceAndSavedAsAndCopiedWithItsMedia)
{
    openShow(writeShow("Show"));
    EXPECT_EQ(mMain->oSpritesObj()->mRootNode()->UnavailableItemCount(), 1);

    mUi->savePanelAnswers.push_back(mScratch.file("Copy"));
    ASSERT_TRUE(mMain->SaveTheFileAs());
    EXPECT_TRUE(mUi->alerts.empty());
    EXPECT_EQ(treeItemsOf(mScratch.file("Copy/Copy.anm")), Array{unknownItem()});
    // Everything the document refers to went along, registered or not.
    EXPECT_TRUE(QFileInfo::exists(mScratch.file("Copy/beam.aif")));
    EXPECT_TRUE(QFileInfo::exists(mScratch.file("Copy/clip.mov")));
    EXPECT_FALSE(QFileInfo::exists(mScratch.file("Copy/stray.png")));
}

TEST_F(SaveKeepsEverythingTest, AfterTheFolderWentAwaySaveOffersSaveAsWhichReportsWhatIsMissing)
{
    const QString path = writeShow("Show");
    openShow(path);
    ASSERT_TRUE(QDir().rename(mScratch.file("Show"), mScratch.file("Renamed")));
    QFile::remove(mScratch.file("Renamed/clip.mov"));

    // Save says what happened; Cancel leaves everything as it was.
    mUi->expectAlerts(1, UiServices::AlertSecondButtonReturn);
    EXPECT_FALSE(mMain->SaveTheFile());
    ASSERT_EQ(mUi->alerts.size(), 1u);
    EXPECT_EQ(mUi->alerts[0].title, kSaveKeepsCannotSave);
    EXPECT_TRUE(mUi->alerts[0].message.contains(mScratch.file("Show")));
    EXPECT_EQ(mUi->alerts[0].buttons, (QStringList{QStringLiteral("Save As..."), QStringLiteral("Cancel")}));
    EXPECT_EQ(mMain->DocumentFile(), path);
    EXPECT_FALSE(QFileInfo::exists(mScratch.file("Show")));

    // Save As from there saves the document and names the media it lacks.
    mUi->alerts.clear();
    mUi->expectAlerts(2);
    mUi->savePanelAnswers.push_back(mScratch.file("Rescued"));
    ASSERT_TRUE(mMain->SaveTheFile()) << qPrintable(alertTitles().join(QLatin1Char('|')));
    EXPECT_EQ(mMain->DocumentFile(), mScratch.file("Rescued/Rescued.anm"));
    EXPECT_EQ(treeItemsOf(mMain->DocumentFile()), Array{unknownItem()});
    ASSERT_EQ(mUi->alerts.size(), 2u);
    EXPECT_EQ(mUi->alerts[1].title, QStringLiteral("Some media files are missing:"));
    EXPECT_TRUE(mUi->alerts[1].message.contains(QStringLiteral("beam.aif")));
    EXPECT_TRUE(mUi->alerts[1].message.contains(QStringLiteral("clip.mov")));
    // Save now writes in place, silently.
    mUi->alerts.clear();
    EXPECT_TRUE(mMain->SaveTheFile());
    EXPECT_TRUE(mUi->alerts.empty());
}

TEST_F(SaveKeepsEverythingTest, ASaveAsCopiesWhatExistsAndNamesWhatIsMissing)
{
    const QString path = writeShow("Show");
    openShow(path);
    QFile::remove(mScratch.file("Show/clip.mov"));
    mUi->expectAlerts(1);
    mUi->savePanelAnswers.push_back(mScratch.file("Copy"));
    ASSERT_TRUE(mMain->SaveTheFileAs());
    EXPECT_TRUE(QFileInfo::exists(mScratch.file("Copy/beam.aif")));
    ASSERT_EQ(mUi->alerts.size(), 1u);
    EXPECT_EQ(mUi->alerts[0].title, QStringLiteral("Some media files are missing:"));
    EXPECT_TRUE(mUi->alerts[0].message.contains(QStringLiteral("clip.mov")));
    EXPECT_FALSE(mUi->alerts[0].message.contains(QStringLiteral("beam.aif")));
}

TEST_F(SaveKeepsEverythingTest, AFailedSaveAsOverAnExistingFolderPutsItBackFromTheTrash)
{
    saveAsNamed(mScratch.file("Show"));
    const QString existing = mScratch.file("Old");
    QDir().mkpath(existing);
    ASSERT_TRUE(testsupport::writeFile(existing + QStringLiteral("/precious.txt"), "keep me"));
    const QString info = QFileInfo(trashFiles()).absolutePath() + QStringLiteral("/info");
    const QStringList trashedBefore = QDir(trashFiles()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QStringList recordsBefore = QDir(info).entryList(QDir::Files);

    // Without a sprite tree nothing can be written.
    mMain->oSpritesObj()->ReleaseRootNode();
    mUi->expectAlerts(2); // Replace, then the failure
    mUi->savePanelAnswers.push_back(existing);
    EXPECT_FALSE(mMain->SaveTheFileAs());
    EXPECT_EQ(mUi->alerts.back().title, kSaveKeepsCannotSave);
    EXPECT_EQ(mMain->DocumentFile(), mScratch.file("Show/Show.anm"));
    EXPECT_EQ(testsupport::readFile(existing + QStringLiteral("/precious.txt")), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo::exists(existing + QStringLiteral("/Old.anm")));
    // Nothing of it stays in the trash, record included.
    EXPECT_EQ(QDir(trashFiles()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), trashedBefore);
    EXPECT_EQ(QDir(info).entryList(QDir::Files), recordsBefore);
}

} // namespace

TEST_F(SaveKeepsEverythingTest, AnUntouchedDocumentWithKeptItemsIsNotChanged)
{
    // The document as this program writes it: opened, saved, closed.
    const QString path = writeShow("Show");
    openShow(path);
    ASSERT_TRUE(mMain->SaveTheFile());
    ASSERT_TRUE(mMain->FileClose());
    const QByteArray bytes = testsupport::readFile(path);
    const QDateTime written = QFileInfo(path).lastModified();

    // Opened again and closed without an edit: no question, no write.
    openShow(path);
    EXPECT_FALSE(mMain->IsDocumentChanged());
    mUi->expectAlerts(0);
    ASSERT_TRUE(mMain->FileClose());
    EXPECT_TRUE(mUi->alerts.empty()) << qPrintable(alertTitles().join(QLatin1Char('|')));
    EXPECT_EQ(testsupport::readFile(path), bytes);
    EXPECT_EQ(QFileInfo(path).lastModified(), written);
    EXPECT_EQ(treeItemsOf(path), Array{unknownItem()});
}

namespace {

// The document as another program writes it: the same values, laid out by
// libplist (its XML, and its binary form of the archived data).
QByteArray writtenByAnotherWriter(const QByteArray& ours)
{
    plist_t root = nullptr;
    plist_from_xml(ours.constData(), static_cast<uint32_t>(ours.size()), &root);
    if (!root)
        return {};
    for (const char* key : {"spritesDict", "gBackground"}) {
        plist_t item = plist_dict_get_item(root, key);
        if (!item || plist_get_node_type(item) != PLIST_DATA)
            continue;
        char* bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(item, &bytes, &length);
        plist_t archived = nullptr;
        plist_from_bin(bytes, static_cast<uint32_t>(length), &archived);
        free(bytes);
        if (!archived)
            continue;
        char* bin = nullptr;
        uint32_t binLength = 0;
        plist_to_bin(archived, &bin, &binLength);
        plist_dict_set_item(root, key, plist_new_data(bin, binLength));
        free(bin);
        plist_free(archived);
    }
    char* xml = nullptr;
    uint32_t xmlLength = 0;
    plist_to_xml(root, &xml, &xmlLength);
    QByteArray theirs(xml, static_cast<qsizetype>(xmlLength));
    free(xml);
    plist_free(root);
    return theirs;
}

// Puts a class back when the test is over, whatever happens.
class ClassGoneForAWhile {
public:
    explicit ClassGoneForAWhile(const QString& name)
        : mName(name)
    {
        if (const GVCastRegistry::CastClass* c = GVCastRegistry::castClass(name))
            mEntry = *c;
        GVCastRegistry::unregisterCastClass(name);
    }
    ~ClassGoneForAWhile()
    {
        if (mEntry)
            GVCastRegistry::registerCastClass(mName, *mEntry);
    }
    ClassGoneForAWhile(const ClassGoneForAWhile&) = delete;
    ClassGoneForAWhile& operator=(const ClassGoneForAWhile&) = delete;

private:
    QString mName;
    std::optional<GVCastRegistry::CastClass> mEntry;
};

} // namespace

TEST_F(SaveKeepsEverythingTest, ADocumentSavedWhileItsClassesExistedIsUntouchedOnceTheyAreGone)
{
    // Saved by this program with a cube and a torus in it.
    trigger(ANMenuTags::kTagNewCube, true);
    trigger(ANMenuTags::kTagNewTorus, true);
    const QString path = saveAsNamed(mScratch.file("Rings"));
    ASSERT_TRUE(mMain->FileClose());
    const QByteArray bytes = testsupport::readFile(path);
    const Value names = platform::plist::readFile(path)->toDict().at(QStringLiteral("metadata"))["spritenames"];
    ASSERT_EQ(names.count(), 2u) << qPrintable(names.description());

    // A build that cannot make a torus: it is kept, not shown.
    const ClassGoneForAWhile noTorus(QStringLiteral("GVGLTorus"));
    openShow(path);
    EXPECT_EQ(mMain->oSpritesObj()->mRootNode()->UnavailableItemCount(), 1);
    // Its name still counts among the file's, in its place.
    EXPECT_EQ(platform::dictGet(doc()->GetFileMetadata(), QStringLiteral("spritenames")), names);
    EXPECT_FALSE(mMain->IsDocumentChanged());
    mUi->expectAlerts(0);
    const QDateTime written = QFileInfo(path).lastModified();
    ASSERT_TRUE(mMain->FileClose());
    EXPECT_TRUE(mUi->alerts.empty()) << qPrintable(alertTitles().join(QLatin1Char('|')));
    EXPECT_EQ(testsupport::readFile(path), bytes);
    EXPECT_EQ(QFileInfo(path).lastModified(), written);
}

TEST_F(SaveKeepsEverythingTest, ADocumentLaidOutByAnotherWriterIsUntouchedUntilItsValuesChange)
{
    trigger(ANMenuTags::kTagNewCube, true);
    const QString path = saveAsNamed(mScratch.file("Theirs"));
    ASSERT_TRUE(mMain->FileClose());
    const QByteArray theirs = writtenByAnotherWriter(testsupport::readFile(path));
    ASSERT_FALSE(theirs.isEmpty());
    ASSERT_NE(theirs, testsupport::readFile(path)) << "the other writer lays it out differently";
    ASSERT_TRUE(testsupport::writeFile(path, theirs));

    ASSERT_TRUE(mMain->application(nullptr, path));
    EXPECT_FALSE(mMain->IsDocumentChanged());
    mUi->expectAlerts(0);
    ASSERT_TRUE(mMain->FileClose());
    EXPECT_TRUE(mUi->alerts.empty()) << qPrintable(alertTitles().join(QLatin1Char('|')));
    EXPECT_EQ(testsupport::readFile(path), theirs) << "never rewritten";

    // Changed on disk after it was opened: it counts as changed.
    ASSERT_TRUE(mMain->application(nullptr, path));
    Dict changed = platform::plist::readFile(path)->toDict();
    changed[QStringLiteral("gEndTime")] = 1234;
    ASSERT_TRUE(testsupport::writeFile(path, platform::plist::toXml(Value(changed))));
    EXPECT_TRUE(mMain->IsDocumentChanged());
}
