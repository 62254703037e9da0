/*
 * Drives the document commands of GVMain (new, open, save, save as, close, quit, script open,
 * metadata, media purge) and checks three things after them: the document state, the files on disk
 * and the alerts. The tests share the fixture's mMain, the scratch folder mScratch and the
 * scripted services mUi. Panel, alert and modal answers are queued in mUi before the command that
 * consumes them, and the requests it received are read back afterwards. Some tests swap in the
 * real Qt panels and look at them from a timer. The plain TESTs check fileops and openalerts
 * directly.
 */
#include "tests/Shell/FileCommandsTestSupport.h"
#include "tests/NoFileOverride.h"
#include "Classes/Shell/OpenAlerts.h"

#include "Classes/Document/ANMenuTags.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGL3DS.h"
#include "Classes/Objects/ANBackground.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Shell/ANPurgeMediaFolder.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/FileOperations.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Timeline/ANAnimationButton.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVSpriteOutlineView.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Classes/Timeline/GVSpritesWindow.h"
#include "Platform/Archive.h"
#include "Platform/UndoManager.h"
#include "tests/Objects/Model3DSBytes.h"

#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>
#include <QLineEdit>
#include <QTest>

#include <utility>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace filetest;
using platform::Dict;
using platform::UiServices;
using platform::Value;

namespace {

// Compared whole with the title of an alert, colon included, so a change of wording in the program
// has to be made here too.
const QString kCannotSave = QStringLiteral("Cannot save the file:");
// Title of the question FileClose asks about unsaved edits. The script open asks with the same
// title before it leaves an edited document.
const QString kSaveQuestion = QStringLiteral("Do you want to save changes to this document before closing?");

class FileCommandsTest : public FileCommandsFixture {};

// ----- new, save, open

TEST_F(FileCommandsTest, NewSaveAsAndOpenMakeARoundTrip)
{
    // The launch made the untitled document in the work folder.
    EXPECT_TRUE(mMain->isTempFile());
    // Not saved and yet not changed: isDocumentSaved turns true once the user has given the
    // document a file, while IsDocumentChanged tells whether there are edits to lose. A fresh
    // untitled document is false in both.
    EXPECT_FALSE(mMain->isDocumentSaved());
    EXPECT_EQ(mMain->DocumentFile(), GVMain::UntitledFilePath());
    EXPECT_TRUE(QFileInfo::exists(GVMain::UntitledFilePath()));
    EXPECT_EQ(mMain->oStageWindow()->windowTitle(), QStringLiteral("Stage - Untitled"));
    EXPECT_FALSE(mMain->IsDocumentChanged());

    // The end time is the marker of these tests: it is easy to set, and endTimeInFile reads it
    // back from the file, so a number found on disk shows which state was written.
    changeDocument(1234);
    EXPECT_TRUE(mMain->IsDocumentChanged());
    // Save of an untitled document asks for a name.
    mUi->savePanelAnswers.push_back(mScratch.file("Show"));
    // The answer of the save panel names a folder, not a file. Choosing "Show" makes the folder
    // Show and puts the document in it under the same name, hence Show/Show.anm below.
    ASSERT_TRUE(mMain->SaveTheFile());
    const QString path = mScratch.file("Show/Show.anm");
    EXPECT_EQ(mMain->DocumentFile(), path);
    EXPECT_EQ(mUi->savePanels.back().fileName, QStringLiteral("Untitled"));
    EXPECT_TRUE(mMain->isDocumentSaved());
    EXPECT_FALSE(mMain->isTempFile());
    EXPECT_EQ(endTimeInFile(path), 1234);
    EXPECT_FALSE(QFileInfo::exists(GVMain::UntitledFolderPath())); // moved, not copied
    EXPECT_EQ(mMain->oStageWindow()->windowTitle(), QStringLiteral("Stage - Show"));
    EXPECT_EQ(mMain->oStageWindow()->windowFilePath(), path);
    EXPECT_EQ(mMain->recentDocuments().RecentDocuments().value(0), path);
    EXPECT_FALSE(mMain->IsDocumentChanged());

    mMain->FileNew(nullptr);
    EXPECT_TRUE(mMain->isTempFile());
    // The new document must not inherit the marker. This also makes the 1234 found after the open
    // below come from the file and not from memory.
    EXPECT_NE(doc()->mEndTime(), 1234);
    EXPECT_TRUE(mUi->alerts.empty()); // nothing was unsaved

    ASSERT_TRUE(mMain->application(nullptr, path));
    EXPECT_EQ(mMain->DocumentFile(), path);
    EXPECT_EQ(doc()->mEndTime(), 1234);
    EXPECT_TRUE(mMain->isDocumentSaved());
    EXPECT_FALSE(mMain->IsDocumentChanged());

    // Save in place writes the same file.
    changeDocument(999);
    ASSERT_TRUE(mMain->SaveTheFile());
    EXPECT_EQ(endTimeInFile(path), 999);
}

// The document is saved and then replaced by a new one, so the final path can only match if the
// open panel's answer was really opened.
TEST_F(FileCommandsTest, TheOpenPanelOpensTheChosenDocument)
{
    const QString path = saveAsNamed(mScratch.file("Show"));
    mMain->FileNew(nullptr);
    mUi->openPanelAnswers.push_back({path});
    mMain->FileOpen(nullptr);
    ASSERT_EQ(mUi->openPanels.size(), 1u);
    // Both extensions are offered, in this order, and folders cannot be chosen.
    EXPECT_EQ(mUi->openPanels[0].allowedExtensions, (QStringList{QStringLiteral("anm"), QStringLiteral("fdq3d")}));
    EXPECT_FALSE(mUi->openPanels[0].canChooseDirectories);
    EXPECT_EQ(mMain->DocumentFile(), path);
}

// The open starts with no document, so a failure has nothing to fall back on: the path must be
// empty afterwards and not name the bad file. AFailedOpenLeavesTheOpenDocumentAsItWas is the
// counterpart with a document open.
TEST_F(FileCommandsTest, AFailedOpenLeavesNoDocumentBehind)
{
    ASSERT_TRUE(mMain->FileClose());
    const QString bad = mScratch.file("bad.anm");
    // Readable bytes that are no property list. The open therefore fails on the content, not on
    // access, and the title is "File corrupted:".
    testsupport::writeFile(bad, "not a property list");
    mUi->expectAlerts(1);
    EXPECT_FALSE(mMain->application(nullptr, bad));
    EXPECT_FALSE(mMain->isDocumentOpen());
    EXPECT_TRUE(mMain->DocumentFile().isEmpty());
    EXPECT_EQ(alertTitles().value(0), QStringLiteral("File corrupted:"));
}

// The program's own open panel, with the alerts of the open scripted.
class RealOpenPanelUi : public platform::ScriptedUiServices {
public:
    // Records the request as the scripted services do, then lets the real Qt panel run and returns
    // its answer. The alerts are not overridden, so they stay scripted and can be counted.
    QStringList runOpenPanel(const platform::OpenPanelRequest& request) override
    {
        openPanels.push_back(request);
        return mQt.runOpenPanel(request);
    }

private:
    platform::QtUiServices mQt;
};

// A loop of links typed into File > Open's panel goes to the open, which
// says why it cannot be read, as it does for the same name given on the
// command line; the panel does not answer "File not found" for it.
TEST_F(FileCommandsTest, TheOpenPanelHandsOnALoopOfLinksForTheSystemsReason)
{
    const QString folder = mScratch.file(QStringLiteral("links"));
    // The link targets below are relative and resolve against this folder: A.anm leads to B.anm
    // and B.anm back to A.anm. Following either name never reaches a file, and the system answers
    // with ELOOP.
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(QStringLiteral("B.anm"), folder + QStringLiteral("/A.anm")));
    ASSERT_TRUE(QFile::link(QStringLiteral("A.anm"), folder + QStringLiteral("/B.anm")));
    RealOpenPanelUi ui;
    // The alert of this open is counted on the local ui, not on the fixture's mUi, so the checks
    // at the end read ui.alerts.
    ui.expectAlerts(1);
    QStringList refusedByThePanel;
    // The callback sees the panel again and again while it is up. This flag separates the first
    // sight, when the name is typed, from a later one, when the panel has refused to close.
    bool typed = false;
    triggerLookingAtModals(ANMenuTags::kTagOpen, [&](QWidget* modal) {
        // A message box here is the panel's own refusal of the name. Its text is kept for the
        // failure message below, and the box is dismissed so that the modal loop can go on.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            refusedByThePanel << box->text();
            box->reject();
            return;
        }
        auto* panel = qobject_cast<QFileDialog*>(modal);
        if (!panel)
            return;
        if (typed) {
            // Without this the panel would stay up after a refusal and the test would hang instead
            // of failing.
            panel->reject(); // it kept the name
            return;
        }
        typed = true;
        panel->setDirectory(folder);
        auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        QTest::keyClicks(name, QStringLiteral("A.anm"));
        // Pressed from its own turn of the events, so that this timer
        // still looks at what the press brings up.
        QTimer::singleShot(0, name, [name] { QTest::keyClick(name, Qt::Key_Return); });
    });
    ASSERT_TRUE(typed);
    EXPECT_TRUE(refusedByThePanel.isEmpty()) << refusedByThePanel.join(' ').toStdString();
    ASSERT_EQ(ui.alerts.size(), 1u);
    // Built with strerror rather than written out, so the comparison holds in whatever language
    // the system states its errors.
    EXPECT_TRUE(ui.alerts[0].reason.contains(QString::fromLocal8Bit(strerror(ELOOP))))
        << ui.alerts[0].reason.toStdString();
}

// The bad data must be found out before the open document is closed: path and open state are taken
// first and have to be the same after the failed open.
TEST_F(FileCommandsTest, AFailedOpenLeavesTheOpenDocumentAsItWas)
{
    const bool wasOpen = mMain->isDocumentOpen();
    const QString wasFile = mMain->DocumentFile();
    ASSERT_TRUE(wasOpen);
    const QString bad = mScratch.file("bad.anm");
    testsupport::writeFile(bad, "not a property list");
    mUi->expectAlerts(1);
    EXPECT_FALSE(mMain->application(nullptr, bad));
    EXPECT_TRUE(mMain->isDocumentOpen());
    EXPECT_EQ(mMain->DocumentFile(), wasFile);
    EXPECT_EQ(alertTitles().value(0), QStringLiteral("File corrupted:"));
}

// A package is a folder with the extension anmp, and opening the folder means opening the data
// file in it. The copy is named animationdata.XML so that the lookup has to ignore case, and
// DocumentFile has to give the name as it is spelled on disk.
TEST_F(FileCommandsTest, APackageFolderOpensThroughItsDataFile)
{
    const QString path = saveAsNamed(mScratch.file("Show"));
    const QString package = mScratch.file("Deck.anmp");
    QDir().mkpath(package);
    ASSERT_TRUE(QFile::copy(path, package + QStringLiteral("/animationdata.XML")));
    ASSERT_TRUE(mMain->application(nullptr, package));
    EXPECT_EQ(mMain->DocumentFile(), package + QStringLiteral("/animationdata.XML"));
    EXPECT_TRUE(mMain->IsPackageDocument());

    // Two conditions must hold together, both without regard to case: the parent folder ends in
    // .anmp and the file is animationdata.xml. /a/B/AnimationData.xml fails on the folder,
    // /a/B.anmp/Other.anm on the file name, and an empty path on both.
    const struct {
        const char* path;
        bool package;
    } cases[] = {
        {"/a/B.anmp/AnimationData.xml", true}, {"/a/B.ANMP/animationdata.xml", true},
        {"/a/B/AnimationData.xml", false},     {"/a/B.anmp/Other.anm", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GVMain::IsPackageDocumentPath(QString::fromLatin1(c.path)), c.package) << c.path;
}

TEST_F(FileCommandsTest, DocumentPathsResolveMediaAgainstTheDocumentFolder)
{
    // Sets the state by hand, without any file at /shows, so what follows is worked out from the
    // path's text alone.
    mMain->SetDocumentState(QStringLiteral("/shows/Show/Show.anm"), true, true, false);
    EXPECT_EQ(mMain->DocumentFolder(), QStringLiteral("/shows/Show"));
    EXPECT_EQ(mMain->MediaFolder(), QStringLiteral("/shows/Show"));
    EXPECT_EQ(mMain->DocumentFileName(), QStringLiteral("Show.anm"));
    // An empty name stays empty. Joined to the folder it would give the folder itself, and a
    // missing media name would look like an existing item.
    EXPECT_EQ(mMain->GetAbsolutePathName(QString()), QString());
    EXPECT_EQ(mMain->GetAbsolutePathName(QStringLiteral("/abs/a.png")), QStringLiteral("/abs/a.png"));
    EXPECT_EQ(mMain->GetAbsolutePathName(QStringLiteral("a.png")), QStringLiteral("/shows/Show/a.png"));
    // A relative path keeps its subfolders: sub/a.png below /shows/Show gives
    // /shows/Show/sub/a.png. An absolute path passes through unchanged.
    EXPECT_EQ(mMain->GetAbsolutePathName(QStringLiteral("sub/a.png")), QStringLiteral("/shows/Show/sub/a.png"));
    // Without a document a relative path names nothing.
    mMain->SetDocumentState(QString(), false, false, false);
    EXPECT_EQ(mMain->GetAbsolutePathName(QStringLiteral("a.png")), QString());
}

// Three paths more than the list holds are noted, so the oldest, /d/0.anm among them, have to fall
// out. Noting /d/5.anm once more must move it to the front and leave a single entry, not two.
TEST_F(FileCommandsTest, RecentDocumentsKeepTheNewestFirstWithoutDuplicates)
{
    for (int i = 0; i < GVMainRecentDocuments::kMaxRecentDocuments + 3; ++i)
        mMain->recentDocuments().NoteRecentDocument(QStringLiteral("/d/%1.anm").arg(i));
    mMain->recentDocuments().NoteRecentDocument(QStringLiteral("/d/5.anm"));
    const QStringList recent = mMain->recentDocuments().RecentDocuments();
    EXPECT_EQ(recent.size(), GVMainRecentDocuments::kMaxRecentDocuments);
    EXPECT_EQ(recent.value(0), QStringLiteral("/d/5.anm"));
    EXPECT_EQ(recent.count(QStringLiteral("/d/5.anm")), 1);
    EXPECT_FALSE(recent.contains(QStringLiteral("/d/0.anm")));
}

// ----- save as

TEST_F(FileCommandsTest, SaveAsOfANamedDocumentCopiesOnlyTheMediaInUse)
{
    const QString path = saveAsNamed(mScratch.file("Show"));
    // Two media files lie beside the document, and AddSongPath makes only used.aif part of it.
    // Save As of a named document copies what the document uses, so unused.png has to stay behind.
    testsupport::writeFile(mScratch.file("Show/used.aif"), "u");
    testsupport::writeFile(mScratch.file("Show/unused.png"), "x");
    doc()->AddSongPath(mScratch.file("Show/used.aif"));

    mUi->savePanelAnswers.push_back(mScratch.file("Copy"));
    ASSERT_TRUE(mMain->SaveTheFileAs());
    // The panel proposes the document's name without the extension, since the answer becomes both
    // the folder's and the file's name.
    EXPECT_EQ(mUi->savePanels.back().fileName, QStringLiteral("Show"));
    EXPECT_EQ(mMain->DocumentFile(), mScratch.file("Copy/Copy.anm"));
    EXPECT_TRUE(QFileInfo::exists(mScratch.file("Copy/Copy.anm")));
    EXPECT_TRUE(QFileInfo::exists(mScratch.file("Copy/used.aif")));
    EXPECT_FALSE(QFileInfo::exists(mScratch.file("Copy/unused.png")));
    // The copy is written under its new name. The old document file must not travel along as if it
    // were media.
    EXPECT_FALSE(QFileInfo::exists(mScratch.file("Copy/Show.anm")));
    // The old document stays whole.
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo::exists(mScratch.file("Show/unused.png")));
    EXPECT_EQ(mMain->oStageWindow()->windowTitle(), QStringLiteral("Stage - Copy"));
}

// Choosing the folder the document already lies in is not a copy onto itself: the file is
// rewritten where it is, without a question about replacing it.
TEST_F(FileCommandsTest, SaveAsIntoTheDocumentsOwnFolderSavesInPlace)
{
    const QString path = saveAsNamed(mScratch.file("Show"));
    // A title no command would set. It is still there afterwards, which shows that this path saved
    // in place and did not name the windows anew.
    mMain->oStageWindow()->setWindowTitle(QStringLiteral("kept"));
    changeDocument(77);
    mUi->savePanelAnswers.push_back(mScratch.file("Show"));
    ASSERT_TRUE(mMain->SaveTheFileAs());
    EXPECT_EQ(mMain->DocumentFile(), path);
    EXPECT_EQ(endTimeInFile(path), 77);
    EXPECT_EQ(mMain->oStageWindow()->windowTitle(), QStringLiteral("kept"));
}

// A target that is, holds or lies in the open document's folder, the work
// folder or the home folder is refused and nothing is deleted.
TEST_F(FileCommandsTest, SaveAsRefusesTargetsThatWouldDestroyTheDocument)
{
    const QString path = saveAsNamed(mScratch.file("Show"));
    testsupport::writeFile(mScratch.file("Show/used.aif"), "u");
    // The targets cover each kind of overlap: the parent of the document's folder, home, the root,
    // the work folder, a place within the work folder, and places within the document's folder at
    // one and two levels. Only the last two get the second message.
    const struct {
        QString target;
        QString messageStart;
    } cases[] = {
        {mScratch.path(), QStringLiteral("Cannot save the file to the folder")},
        {QDir::homePath(), QStringLiteral("Cannot save the file to the folder")},
        {QStringLiteral("/"), QStringLiteral("Cannot save the file to the folder")},
        {platform::paths::workFolder(), QStringLiteral("Cannot save the file to the folder")},
        {platform::paths::workFolder() + QStringLiteral("/Inside"), QStringLiteral("Cannot save the file to the folder")},
        {mScratch.file("Show/Sub"), QStringLiteral("Cannot save the file within the same current document folder")},
        {mScratch.file("Show/Sub/Deeper"), QStringLiteral("Cannot save the file within the same current document folder")},
    };
    for (const auto& c : cases) {
        // Cleared for every target, so that alerts[0] below is the alert of this case and not one
        // left from the case before.
        mUi->alerts.clear();
        mUi->expectAlerts(1);
        mUi->savePanelAnswers.push_back(c.target);
        EXPECT_FALSE(mMain->SaveTheFileAs()) << qPrintable(c.target);
        ASSERT_EQ(mUi->alerts.size(), 1u) << qPrintable(c.target);
        EXPECT_EQ(mUi->alerts[0].title, kCannotSave);
        EXPECT_TRUE(mUi->alerts[0].message.startsWith(c.messageStart)) << qPrintable(mUi->alerts[0].message);
        // After each refusal the path, the document and its media must be untouched. Replacing one
        // of these targets would have removed the open document along with it.
        EXPECT_EQ(mMain->DocumentFile(), path);
        EXPECT_TRUE(QFileInfo::exists(path));
        EXPECT_TRUE(QFileInfo::exists(mScratch.file("Show/used.aif")));
    }
    // Through a link to the document's parent folder as well.
    ASSERT_TRUE(QFile::link(mScratch.path(), mScratch.file("Show2link")));
    // By its text Show2link is a harmless sibling of Show. Only when the link is resolved does it
    // turn out to be the folder that holds the document.
    mUi->expectAlerts(1);
    mUi->savePanelAnswers.push_back(mScratch.file("Show2link"));
    EXPECT_FALSE(mMain->SaveTheFileAs());
    EXPECT_TRUE(QFileInfo::exists(path));
}

// "Show2" begins with the characters of "Show", but it is another folder. A comparison of plain
// text would refuse Show2/Inner as lying in the document's folder; the paths have to be compared
// one component at a time.
TEST_F(FileCommandsTest, ASiblingWhoseNameStartsLikeTheFolderIsAccepted)
{
    saveAsNamed(mScratch.file("Show"));
    QDir().mkpath(mScratch.file("Show2"));
    for (const QString& target : {mScratch.file("Show2/Inner"), mScratch.file("Show3")}) {
        mUi->savePanelAnswers.push_back(target);
        ASSERT_TRUE(mMain->SaveTheFileAs()) << qPrintable(target);
        EXPECT_TRUE(QFileInfo::exists(mMain->DocumentFile()));
    }
    EXPECT_TRUE(mUi->alerts.empty());
}

// The same existing folder is chosen twice, first with Cancel and then with Replace. Cancel must
// leave the folder and the open document as they were, and Replace must put the old content in the
// trash rather than erase it.
TEST_F(FileCommandsTest, AnExistingTargetIsReplacedOnlyAfterTheQuestionAndGoesToTheTrash)
{
    saveAsNamed(mScratch.file("Show"));
    const QString existing = mScratch.file("Old");
    QDir().mkpath(existing);
    testsupport::writeFile(existing + QStringLiteral("/precious.txt"), "keep me");

    mUi->alertAnswers.push_back(UiServices::AlertSecondButtonReturn); // Cancel
    mUi->savePanelAnswers.push_back(existing);
    EXPECT_FALSE(mMain->SaveTheFileAs());
    EXPECT_EQ(mUi->alerts.back().title, QStringLiteral("\"Old\" already exists. Do you want to replace it?"));
    EXPECT_TRUE(QFileInfo::exists(existing + QStringLiteral("/precious.txt")));
    EXPECT_EQ(mMain->DocumentFile(), mScratch.file("Show/Show.anm"));

    mUi->alertAnswers.push_back(UiServices::AlertFirstButtonReturn); // Replace
    mUi->savePanelAnswers.push_back(existing);
    ASSERT_TRUE(mMain->SaveTheFileAs());
    EXPECT_EQ(mMain->DocumentFile(), mScratch.file("Old/Old.anm"));
    EXPECT_FALSE(QFileInfo::exists(existing + QStringLiteral("/precious.txt")));
    // The trash may file the folder under a changed name when "Old" is taken, so each folder in it
    // is searched for the file instead of one fixed path being tested.
    bool trashed = false;
    for (const QString& entry : QDir(trashFiles()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        trashed |= QFileInfo::exists(trashFiles() + QLatin1Char('/') + entry + QStringLiteral("/precious.txt"));
    EXPECT_TRUE(trashed) << qPrintable(trashFiles()) << " " << qPrintable(QDir(trashFiles()).entryList().join(","));
}

// The failure comes while the file is being written, not while the target is checked. What was
// begun must be taken back: the path names the old document again and the new folder is gone.
TEST_F(FileCommandsTest, AFailedSaveAsRestoresThePathAndRemovesTheHalfMadeFolder)
{
    const QString path = saveAsNamed(mScratch.file("Show"));
    // Without a sprite tree nothing can be written.
    mMain->oSpritesObj()->ReleaseRootNode();
    mUi->expectAlerts(1);
    mUi->savePanelAnswers.push_back(mScratch.file("Copy"));
    EXPECT_FALSE(mMain->SaveTheFileAs());
    // The alert names the file that was to be written, Copy/Copy.anm, not the folder chosen in the
    // panel.
    EXPECT_EQ(mUi->alerts.back().message, QStringLiteral("Cannot save the new file to %1").arg(mScratch.file("Copy/Copy.anm")));
    EXPECT_EQ(mMain->DocumentFile(), path);
    EXPECT_FALSE(QFileInfo::exists(mScratch.file("Copy")));
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(FileCommandsTest, SaveAsIntoAFolderThatCannotBeMadeSaysWhy)
{
    // A file where a folder should be refuses root as well; a folder
    // without write permission refuses everyone else.
    testsupport::writeFile(mScratch.file("plain.txt"), "x");
    QDir().mkpath(mScratch.file("locked"));
    struct Case {
        const char* target;
        const char* reason;
    };
    // plain.txt is a file, so nothing can be made below it. The second target has one more missing
    // level, which must give the same reason and not "No such file or directory".
    std::vector<Case> cases = {{"plain.txt/Show", "Not a directory"}, {"plain.txt/deeper/Show", "Not a directory"}};
    // Root is not held back by permission bits: for root the save into the locked folder would
    // succeed, so this case runs for other users alone.
    if (::geteuid() != 0) {
        QFile::setPermissions(mScratch.file("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        cases.push_back({"locked/Show", "Permission denied"});
    }
    // The untitled document is tried first, because naming it with saveAsNamed for the second
    // round cannot be undone. Both kinds of document have to give the same message and reason.
    for (const bool untitled : {true, false}) {
        if (!untitled)
            saveAsNamed(mScratch.file("Named"));
        const QString documentBefore = mMain->DocumentFile();
        for (const Case& c : cases) {
            mUi->alerts.clear();
            mUi->expectAlerts(1);
            mUi->savePanelAnswers.push_back(mScratch.file(QString::fromLatin1(c.target)));
            EXPECT_FALSE(mMain->SaveTheFileAs()) << c.target;
            ASSERT_EQ(mUi->alerts.size(), 1u) << c.target;
            EXPECT_EQ(mUi->alerts[0].message,
                      QStringLiteral("Cannot save the file within the folder: %1")
                          .arg(mScratch.file(QString::fromLatin1(c.target))))
                << untitled;
            EXPECT_EQ(mUi->alerts[0].reason, QStringLiteral("Reason: %1.").arg(QString::fromLatin1(c.reason)))
                << untitled;
            // The document stays where it was.
            EXPECT_EQ(mMain->DocumentFile(), documentBefore) << c.target;
            EXPECT_TRUE(QFileInfo::exists(documentBefore)) << c.target;
        }
    }
    // Gives the write permission back, so that the folder can be removed with the rest of the
    // scratch folder.
    QFile::setPermissions(mScratch.file("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A disk that takes no more bytes (here a file size limit, as a full disk
// does with "No space left on device") or a folder that became read-only:
// Save and Save As say what the system said after their message, and the
// document on disk stays as it was.
TEST_F(FileCommandsTest, ASaveTheSystemRefusesSaysWhy)
{
    // One refused save. A null target means a command that shows no panel, and readOnlyFolder
    // chooses between the two ways in which the system is made to refuse.
    struct Case {
        const char* what;
        bool untitled;
        int command;
        const char* target; // for Save As
        const char* message; // %1: the path the alert names
        bool readOnlyFolder;  // else the size limit
    };
    const Case cases[] = {
        {"Save", false, ANMenuTags::kTagSave, nullptr, "Cannot save the file to %1", false},
        {"Save As of a named document", false, ANMenuTags::kTagSaveAs, "Copy", "Cannot save the new file to %1", false},
        {"Save As of an untitled document", true, ANMenuTags::kTagSaveAs, "Named", "Cannot save the current file to %1",
         false},
        {"Save into a read-only folder", false, ANMenuTags::kTagSave, nullptr, "Cannot save the file to %1", true},
    };
    // Numbers the folders of each case (Show1, Show2, Copy2 and so on), so that no case meets a
    // folder left by an earlier one and is asked whether to replace it.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        // The save of the case before failed, so its edit is still unsaved and New will ask. The
        // answer is queued only when the question will come; otherwise it would wait in the queue
        // for a later alert.
        if (mMain->IsDocumentChanged())
            mUi->alertAnswers.push_back(UiServices::AlertSecondButtonReturn); // Don't Save
        trigger(ANMenuTags::kTagNew, true);
        if (!c.untitled)
            saveAsNamed(mScratch.file(QStringLiteral("Show%1").arg(n)));
        changeDocument(4321);
        const QString before = mMain->DocumentFile();
        // The bytes as they are before the attempt. A save that began by emptying or rewriting the
        // file would show up when they are compared at the end.
        const QByteArray onDisk = testsupport::readFile(before);
        // Which path the alert names depends on the command. Save names the document itself. Save
        // As of a named document names the new file: in the second case the folder is Copy2 and
        // the alert says Copy2/Copy2.anm. Save As of an untitled one names the current file,
        // although Named3 was chosen.
        QString alerted = before;
        if (c.target) {
            const QString folder = mScratch.file(QStringLiteral("%1%2").arg(QLatin1String(c.target)).arg(n));
            mUi->savePanelAnswers.push_back(folder);
            if (!c.untitled)
                alerted = folder + QLatin1Char('/') + QFileInfo(folder).fileName() + QStringLiteral(".anm");
        }
        mUi->alerts.clear();
        mUi->expectAlerts(1);
        QString reason;
        if (c.readOnlyFolder) {
            const QByteArray folder = QFile::encodeName(QFileInfo(before).absolutePath());
            // 0555 leaves reading and searching and takes away writing, so no file can be created
            // or replaced in the folder.
            ASSERT_EQ(::chmod(folder.constData(), 0555), 0);
            {
                testsupport::ScopedNoFileOverride asAUser;
                // Demanded rather than assumed: a process that may pass over permission bits would
                // save without an error, and the test would then fail in a misleading way.
                ASSERT_TRUE(asAUser.active());
                trigger(c.command, true);
            }
            ::chmod(folder.constData(), 0755);
            reason = QString::fromLocal8Bit(strerror(EACCES));
        } else {
            // Files may not grow past 1 KiB meanwhile (passing that raises
            // no signal).
            struct sigaction ignore {}, previous {};
            // The usual effect of SIGXFSZ is to end the process. With the signal ignored, the
            // write past the limit fails with EFBIG instead, which is the reason expected below.
            ignore.sa_handler = SIG_IGN;
            ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
            rlimit old{};
            ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
            rlimit small = old;
            // Only the soft limit is lowered. The hard limit keeps its value, so the process may
            // raise the soft one to where it was without special rights.
            small.rlim_cur = 1024;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
            trigger(c.command, true);
            // The limit holds for the whole process, not just for the document, so it is lifted
            // before anything else is written. The signal gets its old handling back after that,
            // while nothing can exceed the limit any more.
            setrlimit(RLIMIT_FSIZE, &old);
            sigaction(SIGXFSZ, &previous, nullptr);
            reason = QString::fromLocal8Bit(strerror(EFBIG));
        }
        ASSERT_EQ(alertTitles(), QStringList{kCannotSave});
        EXPECT_EQ(mUi->alerts[0].message, QString::fromLatin1(c.message).arg(alerted));
        EXPECT_EQ(mUi->alerts[0].reason.toStdString(), QStringLiteral("Reason: %1.").arg(reason).toStdString());
        EXPECT_EQ(mMain->DocumentFile(), before);
        EXPECT_EQ(testsupport::readFile(before), onDisk);
        // A failed save must not count as a save: the edit is still pending, and closing would
        // still ask about it.
        EXPECT_TRUE(mMain->IsDocumentChanged());
    }
    // The last case leaves its edit unsaved too, so the close below asks once and is answered with
    // Don't Save.
    mUi->alertAnswers.push_back(UiServices::AlertSecondButtonReturn);
    ASSERT_TRUE(mMain->FileClose());
}

TEST_F(FileCommandsTest, TheRootIsNamedByItsPath)
{
    // The root has no last component. Taking the file name alone would put an empty pair of quotes
    // into the alert, so the whole path serves as the name. A slash at the end of a folder's path
    // is dropped before the name is taken.
    EXPECT_EQ(openalerts::DisplayName(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(openalerts::DisplayName(QStringLiteral("/shows/Show.anm")), QStringLiteral("Show.anm"));
    EXPECT_EQ(openalerts::DisplayName(QStringLiteral("/shows/Folder/")), QStringLiteral("Folder"));
    // Opened as a document: the alert names "/".
    mUi->expectAlerts(1);
    EXPECT_FALSE(mMain->application(nullptr, QStringLiteral("/")));
    ASSERT_EQ(mUi->alerts.size(), 1u);
    EXPECT_EQ(mUi->alerts[0].message, QStringLiteral("Cannot open \"/\" because it doesn't contain an Animora object."));
}

TEST_F(FileCommandsTest, TheDocumentPanelsListAnimoraDocuments)
{
    // The real panels, chosen from the File menu; each is looked at while
    // it is up, then cancelled. The scripted services come back however
    // the test ends.
    platform::UiServices::setInstance(nullptr);
    // A guard, not an owner: the deleter ignores its argument and reinstalls mUi. The pointer has
    // to be non-null, since unique_ptr calls no deleter for a null one, and `this` serves merely
    // as such a value.
    const std::unique_ptr<void, std::function<void(void*)>> scripted(
        this, [this](void*) { platform::UiServices::setInstance(mUi.get()); });
    struct Case {
        int tag;
        QFileDialog::AcceptMode mode;
        QString filter;
    };
    // Saving offers the one format that is written. Opening accepts fdq3d as well.
    const Case cases[] = {
        {ANMenuTags::kTagSaveAs, QFileDialog::AcceptSave, QStringLiteral("Animora document (*.anm)")},
        {ANMenuTags::kTagOpen, QFileDialog::AcceptOpen, QStringLiteral("Animora document (*.anm *.fdq3d)")},
    };
    for (const Case& c : cases) {
        QStringList filters;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        bool seen = false;
        QTimer poll;
        // The menu command does not return while its panel is up, so the panel is looked at from a
        // timer that fires inside the modal loop. What is needed is copied out before the panel is
        // rejected.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // A tick may come before the panel is there or after it has been dealt with; in both
            // cases there is nothing to do.
            if (!panel || seen)
                return;
            seen = true;
            filters = panel->nameFilters();
            mode = panel->acceptMode();
            panel->reject();
        });
        poll.start(20);
        trigger(c.tag, true);
        poll.stop();
        // Stops the test when no file dialog appeared. The values compared below would otherwise
        // be the initial ones.
        ASSERT_TRUE(seen) << c.tag;
        EXPECT_EQ(mode, c.mode) << c.tag;
        EXPECT_EQ(filters, QStringList{c.filter}) << c.tag;
    }
    EXPECT_TRUE(mMain->isTempFile()) << "both panels were cancelled";
}

// Names typed into the real Save As panel, key by key, then Return: an
// "anm" extension typed after the name names the document, it does not
// become part of the folder's name; a document's own file chosen in its
// folder saves that document where it is. Before, "Scene.anm" made a
// folder "Scene.anm" holding "Scene.anm.anm".
TEST_F(FileCommandsTest, SaveAsTakesATypedExtensionAsTheDocumentsName)
{
    const QString shows = mScratch.file(QStringLiteral("Shows"));
    ASSERT_TRUE(QDir().mkpath(shows));
    platform::UiServices::setInstance(nullptr);
    const std::unique_ptr<void, std::function<void(void*)>> scripted(
        this, [this](void*) { platform::UiServices::setInstance(mUi.get()); });
    struct Case {
        QString in;     // the panel's folder, below Shows
        QString typed;  // the name typed
        QString document; // the document saved, below Shows
        QStringList listed; // what Shows holds afterwards
    };
    // The order matters, since each case builds on the folders of those before: the listing of
    // Shows grows from one to three names, and the last case needs Tour.v2 to be the open document
    // that the third one saved.
    const Case cases[] = {
        {QString(), QStringLiteral("Scene.anm"), QStringLiteral("Scene/Scene.anm"), {QStringLiteral("Scene")}},
        {QString(), QStringLiteral("Trip.ANM"), QStringLiteral("Trip/Trip.anm"),
         {QStringLiteral("Scene"), QStringLiteral("Trip")}},
        // A dot in a name is part of it.
        {QString(), QStringLiteral("Tour.v2"), QStringLiteral("Tour.v2/Tour.v2.anm"),
         {QStringLiteral("Scene"), QStringLiteral("Tour.v2"), QStringLiteral("Trip")}},
        // The open document's own file, chosen in its folder (the panel
        // asks whether to replace it): saved in place.
        {QStringLiteral("Tour.v2"), QStringLiteral("Tour.v2.anm"), QStringLiteral("Tour.v2/Tour.v2.anm"),
         {QStringLiteral("Scene"), QStringLiteral("Tour.v2"), QStringLiteral("Trip")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Ties the edit to the case through the length of the typed name: "Scene.anm" gives 900,
        // "Trip.ANM" 800, "Tour.v2" 700 and "Tour.v2.anm" 1100. The end time read from the file
        // thus proves that this very pass wrote it.
        changeDocument(int(c.typed.size()) * 100);
        bool typed = false, replaced = false;
        triggerLookingAtModals(ANMenuTags::kTagSaveAs, [&](QWidget* modal) {
            // The question whether to replace an existing file belongs to the panel. It is
            // answered with Yes through a real click and remembered, because it may come up in the
            // last case alone.
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                replaced = true;
                QAbstractButton* yes = box->button(QMessageBox::Yes);
                ASSERT_NE(yes, nullptr) << box->text().toStdString();
                QTest::mouseClick(yes, Qt::LeftButton);
                return;
            }
            auto* panel = qobject_cast<QFileDialog*>(modal);
            // Key presses go to the window that has the focus, so nothing is typed until the panel
            // is the active one.
            if (!panel || !panel->isActiveWindow())
                return;
            if (typed) {
                panel->reject(); // it kept the name
                return;
            }
            typed = true;
            panel->setDirectory(c.in.isEmpty() ? shows : shows + QLatin1Char('/') + c.in);
            auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            // The panel comes up with a proposed name. Selecting all of it and deleting it first
            // keeps that name from being joined to the typed one.
            QTest::mouseClick(name, Qt::LeftButton);
            QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(name, Qt::Key_Delete);
            QTest::keyClicks(name, c.typed);
            // Pressed from its own turn of the events, so that this timer
            // still looks at what the press brings up.
            QTimer::singleShot(0, name, [name] { QTest::keyClick(name, Qt::Key_Return); });
        });
        ASSERT_TRUE(typed);
        // Only the case with a folder of its own, Tour.v2, picks a file that exists already. For
        // the others a question would mean that the panel took the name for something else.
        EXPECT_EQ(replaced, !c.in.isEmpty());
        // Lists hidden entries too, so that a temporary or backup file left by a save would show.
        // The entries are sorted by name, which is why the expected lists are in that order.
        const auto listing = [](const QString& folder) {
            return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)
                .join(QStringLiteral(", "))
                .toStdString();
        };
        const QString document = shows + QLatin1Char('/') + c.document;
        EXPECT_EQ(mMain->DocumentFile().toStdString(), document.toStdString());
        EXPECT_FALSE(mMain->isTempFile());
        EXPECT_EQ(endTimeInFile(document), int(c.typed.size()) * 100);
        EXPECT_EQ(listing(shows), c.listed.join(QStringLiteral(", ")).toStdString());
        // The document's folder holds the document and nothing more, in particular no nested
        // folder and no file with a doubled extension.
        EXPECT_EQ(listing(QFileInfo(document).absolutePath()), QFileInfo(document).fileName().toStdString());
    }
}

// An untitled document is moved as a whole, not copied file by file. imported.png comes along
// although nothing in the document uses it, unlike in Save As of a named document. The temporary
// document file is renamed on the way.
TEST_F(FileCommandsTest, SaveAsOfAnUntitledDocumentCarriesItsMediaAlong)
{
    testsupport::writeFile(GVMain::UntitledFolderPath() + QStringLiteral("/imported.png"), "p");
    mUi->savePanelAnswers.push_back(mScratch.file("Fresh"));
    ASSERT_TRUE(mMain->SaveTheFileAs());
    EXPECT_EQ(mMain->DocumentFile(), mScratch.file("Fresh/Fresh.anm"));
    EXPECT_TRUE(QFileInfo::exists(mScratch.file("Fresh/Fresh.anm")));
    EXPECT_TRUE(QFileInfo::exists(mScratch.file("Fresh/imported.png")));
    EXPECT_FALSE(QFileInfo::exists(mScratch.file("Fresh/AnimoraTempFile.anm")));
}

// A 3DS model whose extent passes the float range, imported from the File
// menu's panel: after Save and a new open its triangle is all there.
TEST_F(FileCommandsTest, AModelSpanningTheFloatRangeKeepsItsGeometryThroughSaveAndOpen)
{
    using namespace meshtest;
    // Each coordinate fits into a float, whose largest value is about 3.4e38, but the extent from
    // -3e38 to 3e38 is 6e38 and does not. Computed in float it would become infinite, and scaling
    // by it would flatten the model or fill it with NaN.
    const float far = 3e38f;
    const QString model = mScratch.file("far.3ds");
    ASSERT_TRUE(testsupport::writeFile(
        model, Model3DS(Mesh3DSChunk("far", PointList3DS({{-far, -far, 0}, {far, -far, 0}, {far, far, 0}})
                                                + FaceArray3DS({{0, 1, 2}})),
                        ObjectNode3DS(0, 0xFFFF, "far"))));
    // Walks the tree's children and gives the surfaces of the first one whose cast is a 3DS model,
    // or null when there is none. The pointer leads into the cast, so it is valid only as long as
    // that document is.
    const auto surfacesOf = [this]() -> const std::vector<AN3DSSurface>* {
        for (GVTreeNode* child : children())
            if (GVSprite* sprite = child->mSpriteOfItem())
                if (const auto* cast = dynamic_cast<const GVGL3DS*>(sprite->mCastOfSprite()))
                    return &cast->m3DSSurfaces();
        return nullptr;
    };
    mUi->openPanelAnswers.push_back({model});
    trigger(ANMenuTags::kTagImport3DS, true);
    const std::vector<AN3DSSurface>* imported = surfacesOf();
    ASSERT_NE(imported, nullptr) << "no model was imported";
    ASSERT_EQ(imported->size(), 1u);
    // Copied, not referenced: File > New below discards the document and its cast with it, and the
    // numbers are still needed for the comparison after the open.
    const std::vector<float> points = imported->front().vertex;
    const std::vector<uint32_t> triangles = imported->front().polygon;
    const std::vector<float> texCoords = imported->front().mapcoord;
    // The model is scaled to run from -1 to 1: with half the extent being 3e38, -3e38 becomes -1
    // and 3e38 becomes 1, while z stays 0. The texture coordinates expected next match (x + 1) / 2
    // and (y + 1) / 2, so the corner (1, -1) gets (1, 0).
    EXPECT_EQ(points, (std::vector<float>{-1, -1, 0, 1, -1, 0, 1, 1, 0}));
    EXPECT_EQ(texCoords, (std::vector<float>{0, 0, 1, 0, 1, 1}));

    const QString path = saveAsNamed(mScratch.file("Far"));
    mMain->FileNew(nullptr);
    // Makes sure the model is gone first, so that what is found after the open has come from the
    // file.
    ASSERT_EQ(surfacesOf(), nullptr);
    ASSERT_TRUE(mMain->application(nullptr, path));
    const std::vector<AN3DSSurface>* reopened = surfacesOf();
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(reopened->size(), 1u);
    EXPECT_EQ(reopened->front().vertex, points);
    EXPECT_EQ(reopened->front().polygon, triangles);
    EXPECT_EQ(reopened->front().mapcoord, texCoords);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(mUi->alerts.empty()) << mUi->alerts.front().message.toStdString();
}

// Each refusal leaves out one condition: the source must be named, it must exist, the destination
// must not lie in it, and the destination must not exist yet. The last call meets them all, and
// the missing parent folder Deep is made for it.
TEST_F(FileCommandsTest, CopyMediaFilesRefusesBadFoldersAndADestinationInsideTheSource)
{
    saveAsNamed(mScratch.file("Show"));
    doc()->AddSongPath(mScratch.file("Show/a.aif"));
    testsupport::writeFile(mScratch.file("Show/a.aif"), "a");
    EXPECT_FALSE(mMain->CopyMediaFilesFrom(QString(), mScratch.file("X")));
    EXPECT_FALSE(mMain->CopyMediaFilesFrom(mScratch.file("Missing"), mScratch.file("X")));
    EXPECT_FALSE(mMain->CopyMediaFilesFrom(mScratch.file("Show"), mScratch.file("Show/Inner")));
    // Refused before anything was made. A folder copied into itself would keep finding its own
    // copy.
    EXPECT_FALSE(QFileInfo::exists(mScratch.file("Show/Inner")));
    QDir().mkpath(mScratch.file("Taken"));
    EXPECT_FALSE(mMain->CopyMediaFilesFrom(mScratch.file("Show"), mScratch.file("Taken")));
    EXPECT_TRUE(mMain->CopyMediaFilesFrom(mScratch.file("Show"), mScratch.file("Deep/New")));
    EXPECT_TRUE(QFileInfo::exists(mScratch.file("Deep/New/a.aif")));
}

// ----- the change test and the close question

TEST_F(FileCommandsTest, TheChangeTestComparesTheFileByteForByte)
{
    const QString path = saveAsNamed(mScratch.file("Show"));
    EXPECT_FALSE(mMain->IsDocumentChanged());
    // The bytes of a file known to be unchanged. They are put back further down, which must make
    // the document count as unchanged again whatever happened to the file in between.
    const QByteArray original = testsupport::readFile(path);

    // Changed on disk by someone else: same size, other bytes.
    QByteArray other = original;
    // Flips one byte in the middle and keeps the length, so neither a comparison of sizes nor one
    // of the beginning alone would notice. The choice between x and y makes sure that the new byte
    // differs from the old one.
    other[other.size() / 2] = other[other.size() / 2] == 'x' ? 'y' : 'x';
    testsupport::writeFile(path, other);
    EXPECT_TRUE(mMain->IsDocumentChanged());
    // Gone, cut short, or not a readable file: changed, never "unchanged".
    QFile::remove(path);
    EXPECT_TRUE(mMain->IsDocumentChanged());
    testsupport::writeFile(path, original.left(original.size() / 2));
    EXPECT_TRUE(mMain->IsDocumentChanged());
    QFile::remove(path);
    // A folder now stands where the file was: the path exists, but it cannot be read as a file.
    QDir().mkpath(path);
    EXPECT_TRUE(mMain->IsDocumentChanged());
    QDir(path).removeRecursively();

    testsupport::writeFile(path, original);
    EXPECT_FALSE(mMain->IsDocumentChanged());
    // Something to undo is a change.
    platform::UndoManager* manager = ANUndo::sharedUndoManager();
    // Grouping by event would leave it to the event loop when the group ends. Turned off, the
    // group is opened and closed here, and the undo stack is filled by the time of the check.
    manager->setGroupsByEvent(false);
    manager->beginUndoGrouping();
    // The action does nothing, so the document still matches its file byte for byte. The undo
    // stack alone has to make it count as changed.
    manager->registerUndo(this, [] {});
    manager->endUndoGrouping();
    EXPECT_TRUE(mMain->IsDocumentChanged());
}

TEST_F(FileCommandsTest, TheCloseQuestionSavesDiscardsOrCancels)
{
    const QString path = saveAsNamed(mScratch.file("Show"));
    // Taken while the document is open, since it serves as the expected value on disk for the two
    // answers that write nothing.
    const int saved = doc()->mEndTime();

    // An unchanged document closes without a question.
    EXPECT_TRUE(mMain->FileClose());
    EXPECT_TRUE(mUi->alerts.empty());

    struct Case {
        int answer;
        bool closes;
        int endTimeOnDisk;
    };
    // Save comes last, because it is the one answer that changes the file. The first two cases can
    // therefore both expect the end time the document was saved with.
    const Case cases[] = {
        {UiServices::AlertThirdButtonReturn, false, saved}, // Cancel
        {UiServices::AlertSecondButtonReturn, true, saved}, // Don't Save
        {UiServices::AlertFirstButtonReturn, true, 555},    // Save
    };
    for (const Case& c : cases) {
        // Each case starts from the file again. The open itself must ask nothing, which is why the
        // case that cancels puts its edit back and closes.
        ASSERT_TRUE(mMain->application(nullptr, path));
        changeDocument(555);
        mUi->alerts.clear();
        mUi->alertAnswers.push_back(c.answer);
        EXPECT_EQ(mMain->FileClose(), c.closes);
        ASSERT_EQ(mUi->alerts.size(), 1u);
        EXPECT_EQ(mUi->alerts[0].title, kSaveQuestion);
        EXPECT_EQ(mUi->alerts[0].buttons,
                  (QStringList{QStringLiteral("Save"), QStringLiteral("Don't Save"), QStringLiteral("Cancel")}));
        EXPECT_EQ(mMain->isDocumentOpen(), !c.closes);
        EXPECT_EQ(endTimeInFile(path), c.endTimeOnDisk);
        if (!c.closes) {
            // Put the edit back so the next open asks nothing.
            doc()->setMEndTime(saved);
            ASSERT_TRUE(mMain->FileClose());
        }
    }
}

TEST_F(FileCommandsTest, TheTimelineWindowClosesWithTheDocumentAndComesBackAsItWas)
{
    GVSprites* timeline = mMain->oSpritesObj();
    ASSERT_NE(timeline, nullptr);
    // Fetched once and used through all the passes: the timeline window is hidden and shown along
    // with documents, not made anew.
    const QWidget* window = timeline->oSpritesWindow();
    // The timeline in a window of its own.
    if (gOneWindowLayout)
        trigger(ANMenuTags::kTagGroupWindows, true);
    ASSERT_FALSE(gOneWindowLayout);
    // Open, closed, open: the third pass shows that a window the user closed before can come back,
    // so the remembered state follows the last choice in both directions.
    for (const bool wasOpen : {true, false, true}) {
        SCOPED_TRACE(wasOpen);
        if (wasOpen)
            trigger(ANMenuTags::kTagTimelineWindow, true);
        else
            timeline->oSpritesWindow()->close(); // its close button
        ASSERT_EQ(window->isVisible(), wasOpen);
        // File > Close from the menu bar, which is the stage window's (its
        // key in the timeline window would close that window alone).
        ASSERT_TRUE(shelltest::bringToFront(mMain->oStageWindow()));
        trigger(ANMenuTags::kTagClose, true);
        ASSERT_FALSE(mMain->isDocumentOpen());
        EXPECT_FALSE(window->isVisible()) << "it goes with its document";
        trigger(ANMenuTags::kTagNew);
        ASSERT_TRUE(mMain->isDocumentOpen());
        EXPECT_EQ(window->isVisible(), wasOpen) << "the next document finds it as the last one left it";
    }
}

// Playing is the open document's: File > Close stops it (the transport
// shows Play again, and nothing starts in the empty window), and a
// document opened from Open Recent or made with New starts stopped.
TEST_F(FileCommandsTest, PlaybackStopsWithItsDocumentAndNeverCarriesIntoTheNext)
{
    // The grouped window keeps the timeline's transport in sight when no
    // document is open.
    if (!gOneWindowLayout)
        mMain->ChooseOneWindow(nullptr);
    mMain->oStageWindow()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mMain->oStageWindow()));
    const QString path = saveAsNamed(mScratch.file("Show"));
    // An end time far beyond the short stretch played below, so that the clock cannot stop by
    // reaching the end and only the close can be what stopped it. It is saved, so the close asks
    // nothing.
    doc()->setMEndTime(100000);
    ASSERT_TRUE(mMain->SaveTheFile());
    // The clock and the play button are fetched once and watched across closing and reopening.
    // Playback left running would therefore carry over into the next document.
    ANAnimation* clock = doc()->mAnimationObj();
    ANAnimationButton* play = mMain->oSpritesObj()->oAnimCtrlPlayBtn();
    ASSERT_NE(play, nullptr);
    const QString playImage = QStringLiteral("icn_tool_animctrl_play");
    const QString pauseImage = QStringLiteral("icn_tool_animctrl_pause");
    // Handles events for the given time. A plain sleep would block the timers by which the
    // playback moves on.
    const auto runFor = [](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    QAction* recent = nullptr;
    for (QAction* a : mMain->recentDocuments().openRecentMenu()->actions()) {
        if (a->data().toString() == path)
            recent = a;
    }
    ASSERT_NE(recent, nullptr);

    struct Reopen {
        const char* how;
        std::function<void()> run;
    };
    const Reopen reopens[] = {
        {"Open Recent", [&] { recent->trigger(); }},
        {"New", [&] { trigger(ANMenuTags::kTagNew, true); }},
    };
    for (const Reopen& reopen : reopens) {
        SCOPED_TRACE(reopen.how);
        // Opens the saved document again if a pass begins without one, so that each pass has
        // something to play.
        if (!mMain->isDocumentOpen()) {
            ASSERT_TRUE(mMain->application(nullptr, path));
        }
        trigger(ANMenuTags::kTagPlay, true);
        runFor(100);
        ASSERT_TRUE(clock->mAnimationOn());
        // The time has to have moved. Otherwise the 0 expected after the reopening would prove
        // nothing.
        ASSERT_GT(clock->mPlayBackTime(), 0);
        EXPECT_EQ(play->imageName(), pauseImage);

        trigger(ANMenuTags::kTagClose, true);
        ASSERT_FALSE(mMain->isDocumentOpen());
        EXPECT_FALSE(clock->mAnimationOn());
        EXPECT_EQ(play->imageName(), playImage);

        // The transport of the empty window starts nothing.
        ASSERT_TRUE(play->isVisible());
        // A real click rather than a call, since the button stays visible in the grouped window
        // with no document and the user can press it.
        QTest::mouseClick(play, Qt::LeftButton, Qt::NoModifier, play->rect().center());
        EXPECT_FALSE(clock->mAnimationOn());
        EXPECT_EQ(play->imageName(), playImage);

        reopen.run();
        ASSERT_TRUE(mMain->isDocumentOpen());
        // A few display refreshes, in which the clock would have played.
        ASSERT_TRUE(testsupport::letTimersFire(1000 / ANAnimation::kRefreshRate, 6));
        EXPECT_FALSE(clock->mAnimationOn());
        EXPECT_EQ(clock->mPlayBackTime(), 0);
        EXPECT_EQ(play->imageName(), playImage);
        // And it plays when asked.
        QTest::mouseClick(play, Qt::LeftButton, Qt::NoModifier, play->rect().center());
        EXPECT_TRUE(clock->mAnimationOn());
        EXPECT_EQ(play->imageName(), pauseImage);
        // Stopped by hand, so that the next pass begins with its Play command on a clock that
        // stands still.
        clock->PlayStopMovie();
    }
}

// The score shows a new or opened document from its start and its first
// rows, wherever the user had scrolled the one before.
TEST_F(FileCommandsTest, NewAndOpenedDocumentsShowTheScoreFromItsStart)
{
    if (!gOneWindowLayout)
        mMain->ChooseOneWindow(nullptr);
    mMain->oStageWindow()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mMain->oStageWindow()));
    // A long show of more rows than the score shows.
    for (int i = 0; i < 30; ++i)
        trigger(ANMenuTags::kTagNewCube, true);
    // A long end time makes the score wider than its view, as the thirty cubes make it higher.
    // Both scroll bars need room to move for this test.
    doc()->setMEndTime(20000);
    const QString path = saveAsNamed(mScratch.file(QStringLiteral("Long")));
    ASSERT_FALSE(path.isEmpty());
    GVSpritesView* score = mMain->oSpritesObj()->oSpritesView();
    QScrollBar* across = score->horizontalScrollBar();
    QScrollBar* down = score->verticalScrollBar();
    QScrollBar* outline = mMain->oSpritesObj()->oSpritesOutlineView()->verticalScrollBar();
    // The menu's item as it is when chosen (the list is made anew as
    // documents open).
    const auto openRecent = [&] {
        QAction* recent = nullptr;
        for (QAction* a : mMain->recentDocuments().openRecentMenu()->actions())
            if (a->data().toString() == path)
                recent = a;
        ASSERT_NE(recent, nullptr);
        recent->trigger();
    };
    // Each entry replaces the scrolled document in another way. openRecent searches the menu at
    // the moment it runs, so it does not hold on to an item from an older list.
    const struct {
        const char* how;
        std::function<void()> run;
    } reopens[] = {
        {"File > New", [&] { trigger(ANMenuTags::kTagNew, true); }},
        {"File > Open Recent", openRecent},
    };
    for (const auto& reopen : reopens) {
        SCOPED_TRACE(reopen.how);
        // New, the first way, leaves an untitled document, so the long one is opened again before
        // the second way is tried.
        if (mMain->DocumentFile() != path) {
            ASSERT_TRUE(mMain->application(nullptr, path));
        }
        // Lets pending layout and events finish, since the ranges of the scroll bars read next are
        // right only after that.
        shelltest::settle();
        ASSERT_GT(across->maximum(), 0);
        ASSERT_GT(down->maximum(), 0);
        // The user drags both scroll bars to their ends.
        across->setValue(across->maximum());
        down->setValue(down->maximum());
        // The list of names beside the score scrolls along with it, so the two must agree before
        // the reopening and both be back at 0 after it.
        ASSERT_EQ(outline->value(), down->value());
        reopen.run();
        shelltest::settle();
        ASSERT_TRUE(mMain->isDocumentOpen());
        EXPECT_EQ(across->value(), 0);
        EXPECT_EQ(down->value(), 0);
        EXPECT_EQ(outline->value(), 0);
    }
}

// Quitting runs into the same question as closing. A true result means the program may end, so by
// then the edit has to be on disk and the document closed.
TEST_F(FileCommandsTest, SaveAtTheQuitQuestionReallySaves)
{
    const QString path = saveAsNamed(mScratch.file("Show"));
    changeDocument(246);
    mUi->alertAnswers.push_back(UiServices::AlertFirstButtonReturn);
    EXPECT_TRUE(mMain->applicationShouldTerminate());
    EXPECT_EQ(endTimeInFile(path), 246);
    EXPECT_FALSE(mMain->isDocumentOpen());
    EXPECT_FALSE(alertTitles().contains(kCannotSave));
}

// A chain of two questions: Save is chosen, then the panel for the name finds no queued answer and
// counts as cancelled. The cancelled save must cancel the close as well, or the edit would be
// lost.
TEST_F(FileCommandsTest, SaveOfTheUntitledDocumentCancelledAtThePanelKeepsItOpen)
{
    changeDocument(10);
    mUi->alertAnswers.push_back(UiServices::AlertFirstButtonReturn); // Save, then no name
    EXPECT_FALSE(mMain->FileClose());
    EXPECT_TRUE(mMain->isDocumentOpen());
    EXPECT_TRUE(mMain->isTempFile());
}

// The player flavour turns off whatever writes or asks. With 999 as an unsaved edit,
// IsDocumentChanged still says no, and that lets FileClose go through without a question.
TEST_F(FileCommandsTest, ThePlayerNeverAsksNorWritesDocuments)
{
    const QString path = saveAsNamed(mScratch.file("Show"));
    changeDocument(999);
    {
        // Holds until the end of the block, so the checks after it and the fixture's clean-up run
        // as the editor again.
        const platform::ScopedPlayerFlavour player(true);
        EXPECT_FALSE(mMain->IsDocumentChanged());
        EXPECT_FALSE(mMain->SaveTheFile());
        EXPECT_FALSE(mMain->SaveTheFileAs());
        EXPECT_TRUE(mMain->FileClose());
        EXPECT_FALSE(mMain->isDocumentOpen());
        // There is no untitled document in the player: after New the program still has none open.
        mMain->FileNew(nullptr);
        EXPECT_FALSE(mMain->isDocumentOpen());
        mMain->MakePlayer(nullptr);
    }
    EXPECT_TRUE(mUi->alerts.empty());
    EXPECT_EQ(mUi->savePanels.size(), 1u); // the one that named the document
    // The edit was dropped on closing and never reached the file.
    EXPECT_NE(endTimeInFile(path), 999);
}

// ----- opening from a script action

TEST_F(FileCommandsTest, AScriptOpenRefusesMissingFoldersAndOtherKinds)
{
    const QString path = saveAsNamed(mScratch.file("Show"));
    testsupport::writeFile(mScratch.file("Show/notes.txt"), "t");
    // A folder with a document's extension. A test of the name or of mere existence would accept
    // it.
    QDir().mkpath(mScratch.file("Show/folder.anm"));
    // A playback time as a marker. The refusal has to come before the open document is closed or
    // rewound, so 33 must still be there after each target.
    doc()->mAnimationObj()->setMPlayBackTime(33);
    for (const QString& target : {QStringLiteral("missing.anm"), QStringLiteral("notes.txt"),
                                  QStringLiteral("folder.anm"), QString()}) {
        EXPECT_FALSE(mMain->OpenFileFromSpriteScript(target)) << qPrintable(target);
        EXPECT_EQ(mMain->DocumentFile(), path);
        EXPECT_EQ(doc()->mAnimationObj()->mPlayBackTime(), 33);
    }
    EXPECT_TRUE(mUi->alerts.empty());
    // This global has to be true again once a script open is over, on the ways out that refuse or
    // cancel as well as after success.
    EXPECT_TRUE(gManageDocumentWindows);
}

TEST_F(FileCommandsTest, AScriptOpenAsksBeforeUnsavedEditsAreLost)
{
    // Other is saved first and then left, so that Show is the open document and Other lies beside
    // it as the target of the script.
    const QString other = saveAsNamed(mScratch.file("Other"));
    mMain->FileNew(nullptr);
    const QString path = saveAsNamed(mScratch.file("Show"));
    changeDocument(808);

    mUi->alertAnswers.push_back(UiServices::AlertThirdButtonReturn); // Cancel
    // The script's path is taken relative to the folder of the open document: from Show,
    // ../Other/Other.anm leads to the sibling folder.
    EXPECT_FALSE(mMain->OpenFileFromSpriteScript(QStringLiteral("../Other/Other.anm")));
    EXPECT_EQ(alertTitles().value(0), kSaveQuestion);
    EXPECT_EQ(mMain->DocumentFile(), path);
    // Cancelled, the edit is still in memory and the second attempt can save it.
    EXPECT_EQ(doc()->mEndTime(), 808);
    EXPECT_TRUE(gManageDocumentWindows);

    mUi->alertAnswers.push_back(UiServices::AlertFirstButtonReturn); // Save
    EXPECT_TRUE(mMain->OpenFileFromSpriteScript(QStringLiteral("../Other/Other.anm")));
    EXPECT_EQ(mMain->DocumentFile(), other);
    EXPECT_EQ(endTimeInFile(path), 808);
    // One question for each of the two attempts. Since the answer was already given, closing the
    // old document must not ask again.
    EXPECT_EQ(mUi->alerts.size(), 2u); // the close itself asked nothing more
    EXPECT_TRUE(gManageDocumentWindows);
    // The opened document starts playing a moment later.
    QTRY_VERIFY_WITH_TIMEOUT(doc()->mAnimationObj()->mAnimationOn(), 2000);
    // Turned off again, so that the playback does not run on into the clean-up of the fixture.
    doc()->mAnimationObj()->setMAnimationOn(false);
}

// The file exists and has the right extension, so it passes the checks that refuse other targets,
// and the old document is left before the content turns out to be unreadable. It then has to be
// opened again at the time it had.
TEST_F(FileCommandsTest, AScriptOpenThatFailsReopensThePreviousDocumentAtItsTime)
{
    const QString path = saveAsNamed(mScratch.file("Show"));
    testsupport::writeFile(mScratch.file("Show/broken.anm"), "garbage");
    doc()->mAnimationObj()->setMPlayBackTime(57);
    mUi->expectAlerts(1);
    // Behind the alert the stage still shows the picture it had.
    GVGLView* view = mMain->workingView();
    ASSERT_NE(view, nullptr);
    bool stillBehindTheAlert = false;
    // Reads the flag while the alert is up. After the command it is off again, so this is the only
    // moment to see it.
    mUi->onAlert = [&](const platform::AlertRequest&) { stillBehindTheAlert = view->mDrawTemporaryImage(); };
    // True although broken.anm was not opened: the script open has run its course by bringing the
    // previous document back. False is for targets refused beforehand.
    EXPECT_TRUE(mMain->OpenFileFromSpriteScript(QStringLiteral("broken.anm")));
    // The callback refers to local variables of this test and must not outlive them.
    mUi->onAlert = nullptr;
    EXPECT_TRUE(stillBehindTheAlert);
    EXPECT_FALSE(view->mDrawTemporaryImage()) << "the stage draws again once the document is back";
    EXPECT_EQ(mMain->DocumentFile(), path);
    EXPECT_TRUE(mMain->isDocumentOpen());
    EXPECT_EQ(doc()->mAnimationObj()->mPlayBackTime(), 57);
    EXPECT_EQ(alertTitles().value(0), QStringLiteral("File corrupted:"));
    QTRY_VERIFY_WITH_TIMEOUT(doc()->mAnimationObj()->mAnimationOn(), 2000);
    doc()->mAnimationObj()->setMAnimationOn(false);
}

// ----- while a document loads

class LoadingProbeCast : public GVGLObject {
public:
    // The same number as the "kind" of the item in the test's document below.
    static int GetCastKind() { return 4; }
    static void GetCastParameterFlags(GVParameterFlags& flags) { flags.fill(1); }
    // The object is created from its class name while a document is read, so the test cannot hand
    // it anything. A static hook is the way to run code at that moment.
    static inline std::function<void()> onCreate;
    // Runs the hook during the load itself, when the document is only partly built.
    LoadingProbeCast()
    {
        if (onCreate)
            onCreate();
    }
};

// A document is written whose sprite uses the probe class, and opening it runs the commands from
// within the load. Each of them must do nothing, since closing or replacing the document there
// would pull it away from the code that is still reading it.
TEST_F(FileCommandsTest, FileCommandsDoNothingWhileADocumentLoads)
{
    const QString className = QStringLiteral("LoadingProbeCast");
    GVCastRegistry::registerCastClass<LoadingProbeCast>(className);
    // Built from the inside out: the sprite names the cast class, the item holds the sprite, the
    // root holds the item, and the document stores the root archived as data.
    Dict sprite{{QStringLiteral("start"), 0.0}, {QStringLiteral("duration"), 100.0},
                {QStringLiteral("castDict"), Dict{{QStringLiteral("className"), Value(className)}}}};
    Dict item{{QStringLiteral("kind"), 4}, {QStringLiteral("name"), QStringLiteral("probe")},
              {QStringLiteral("onOff"), true}, {QStringLiteral("spriteDict"), sprite}};
    Dict root{{QStringLiteral("onOff"), true}, {QStringLiteral("checkBoxEnabled"), true},
              {QStringLiteral("subItems"), platform::Array{item}}};
    Dict document{{QStringLiteral("fileVersion"), 190000},
                  {QStringLiteral("spritesDict"), platform::archive::archivedDataWithRootObject(root)}};
    const QString path = mScratch.file("Loaded/Loaded.anm");
    QDir().mkpath(mScratch.file("Loaded"));
    ASSERT_TRUE(platform::plist::writeFile(path, Value(document)));

    QStringList results;
    bool probed = false;
    LoadingProbeCast::onCreate = [&] {
        // Lets the probe act once, even if the class is created again during the load. The flag is
        // set before the commands run, so they cannot start a second round.
        if (std::exchange(probed, true))
            return;
        EXPECT_TRUE(doc()->mLoadingDocument());
        // Every refused command gives false, which QString::number turns into "0", hence the five
        // zeros expected below.
        results << QString::number(mMain->FileClose()) << QString::number(mMain->SaveTheFile())
                << QString::number(mMain->SaveTheFileAs())
                << QString::number(mMain->OpenFileFromSpriteScript(path))
                << QString::number(mMain->applicationShouldTerminate()); // no quitting under it either
        // New and Open return nothing. That they did nothing shows in the path, which is still the
        // loaded document's, and in the empty list of open panels.
        mMain->FileNew(nullptr);
        mMain->FileOpen(nullptr);
    };
    ASSERT_TRUE(mMain->application(nullptr, path));
    // The hook refers to local variables of this test, so it is taken out before they go.
    LoadingProbeCast::onCreate = nullptr;
    EXPECT_EQ(results, (QStringList{"0", "0", "0", "0", "0"}));
    EXPECT_TRUE(mUi->savePanels.empty());
    EXPECT_TRUE(mUi->openPanels.empty());
    EXPECT_EQ(mMain->DocumentFile(), path);
    EXPECT_TRUE(mMain->isDocumentSaved());
    // The state is emptied first and the document discarded next, so that its probe object is gone
    // before the class is unregistered.
    mMain->SetDocumentState(QString(), false, false, false);
    doc()->DiscardCurrentDocument();
    GVCastRegistry::unregisterCastClass(className);
}

// ----- metadata, purge

TEST_F(FileCommandsTest, MetadataOutletsAreTheFieldsOfTheirKeys)
{
    // Pairs each accessor with the key of its field. The accessors are member function pointers,
    // so one loop can check them all.
    const std::pair<QLineEdit* (GVMain::*)(), const char*> outlets[] = {
        {&GVMain::metadataAuthors, "authors"},   {&GVMain::metadataCompany, "company"},
        {&GVMain::metadataCity, "city"},         {&GVMain::metadataState, "state"},
        {&GVMain::metadataCountry, "country"},   {&GVMain::metadataContacts, "contacts"},
        {&GVMain::metadataPhone, "phone"},       {&GVMain::metadataEmail, "email"},
        {&GVMain::metadataURL, "url"},           {&GVMain::metadataTitle, "title"},
        {&GVMain::metadataAlbum, "album"},       {&GVMain::metadataArtist, "artist"},
        {&GVMain::metadataComposer, "composer"}, {&GVMain::metadataGenre, "genre"},
        {&GVMain::metadataYear, "year"},         {&GVMain::metadataDescription, "description"},
        {&GVMain::metadataComments, "comment"},  {&GVMain::metadataKeywords, "keywords"},
        {&GVMain::metadataCopyright, "copyright"}, {&GVMain::metadataRights, "rights"},
    };
    Dict filled;
    // Each key gets a value of its own, "v-title" for title, so two fields that were swapped would
    // show.
    for (const auto& [outlet, key] : outlets)
        filled[QString::fromLatin1(key)] = QStringLiteral("v-") + QString::fromLatin1(key);
    mMain->FillMetadataWindowWith(filled);
    for (const auto& [outlet, key] : outlets) {
        // Goes through get() because ->* needs the plain pointer.
        QLineEdit* field = (mMain.get()->*outlet)();
        ASSERT_NE(field, nullptr) << key;
        EXPECT_EQ(field, mMain->metadataField(QString::fromLatin1(key))) << key;
        EXPECT_EQ(field->text(), QStringLiteral("v-") + QString::fromLatin1(key)) << key;
    }
    // Reading the window gives back exactly what was filled in, which also shows that the window
    // has no key beyond those of the table.
    EXPECT_EQ(mMain->GetMetadataFromWindow(), filled);
}

TEST_F(FileCommandsTest, DocumentFieldsReadUnderTheirOwnNames)
{
    mMain->FileNew(nullptr);
    EXPECT_EQ(mMain->pathDocumentFile(), GVMain::UntitledFilePath());
    EXPECT_EQ(mMain->pathDocumentFile(), mMain->DocumentFile());
    const Dict metadata{{QStringLiteral("title"), Value("T")}};
    mMain->SetMetadataToCurrentFile(metadata);
    EXPECT_EQ(mMain->mMetadataDict(), metadata);
    // Null clears the metadata: the document holds an empty dictionary afterwards, not the
    // previous one.
    mMain->SetMetadataToCurrentFile(nullptr);
    EXPECT_TRUE(mMain->mMetadataDict().empty());
    EXPECT_TRUE(mMain->UserMetadataDict().empty());
    mUi->alertAnswers.push_back(UiServices::AlertSecondButtonReturn); // Don't Save, if asked
    ASSERT_TRUE(mMain->FileClose());
    EXPECT_TRUE(mMain->pathDocumentFile().isEmpty());
}

TEST_F(FileCommandsTest, MetadataEditsGoToTheDocumentOrToTheDefaults)
{
    // A reference into the preferences, not a copy, so the later checks on prefs see what the
    // metadata window stored there.
    auto& prefs = mMain->oPrefObj()->mPrefDict();
    prefs[QStringLiteral("metadata")] = Dict{{QStringLiteral("authors"), Value("Default Author")}};
    // Comes after the defaults are set, since a new document takes its metadata from them when it
    // is made.
    mMain->FileNew(nullptr);
    EXPECT_EQ(platform::dictGet(mMain->UserMetadataDict(), QStringLiteral("authors")).toString(),
              QStringLiteral("Default Author"));

    // Cancel leaves everything as it was.
    mUi->onModal = [this](QDialog*) { mMain->metadataField(QStringLiteral("title"))->setText(QStringLiteral("Nope")); };
    // 0 is the cancelled window. The field was edited while it was up, and the text must not reach
    // the document.
    mUi->modalAnswers.push_back(0);
    mMain->OpenMetadataWindow(nullptr);
    EXPECT_EQ(mUi->modalWindows.back(), QStringLiteral("metadataWindow"));
    EXPECT_FALSE(platform::dictHas(mMain->UserMetadataDict(), QStringLiteral("title")));

    // With a document open, only the document changes.
    mUi->onModal = [this](QDialog*) {
        EXPECT_EQ(mMain->metadataField(QStringLiteral("authors"))->text(), QStringLiteral("Default Author"));
        mMain->metadataField(QStringLiteral("title"))->setText(QStringLiteral("My Show"));
    };
    mUi->modalAnswers.push_back(1);
    mMain->OpenMetadataWindow(nullptr);
    EXPECT_EQ(platform::dictGet(mMain->UserMetadataDict(), QStringLiteral("title")).toString(), QStringLiteral("My Show"));
    // An accepted window stores all its fields, the empty ones too, so the document now has an
    // entry for each known key and not just for the two that were filled in.
    EXPECT_EQ(mMain->UserMetadataDict().size(), size_t(GVMain::MetadataKeys().size()));
    EXPECT_FALSE(platform::dictHas(platform::dictGet(prefs, QStringLiteral("metadata")).toDict(), QStringLiteral("title")));

    // Without a document the defaults change.
    mUi->alertAnswers.push_back(UiServices::AlertSecondButtonReturn); // Don't Save, if asked
    ASSERT_TRUE(mMain->FileClose());
    // Drops the answer in case the close asked nothing, so that it cannot answer a later alert.
    mUi->alertAnswers.clear();
    EXPECT_TRUE(mMain->metadataField(QStringLiteral("title"))->text().isEmpty()); // refilled with the defaults
    mUi->onModal = [this](QDialog*) { mMain->metadataField(QStringLiteral("year"))->setText(QStringLiteral("2026")); };
    mUi->modalAnswers.push_back(1);
    mMain->OpenMetadataWindow(nullptr);
    const Dict defaults = platform::dictGet(prefs, QStringLiteral("metadata")).toDict();
    EXPECT_EQ(platform::dictGet(defaults, QStringLiteral("year")).toString(), QStringLiteral("2026"));
    EXPECT_EQ(platform::dictGet(defaults, QStringLiteral("authors")).toString(), QStringLiteral("Default Author"));
}

// Two rounds: with nothing to remove an alert says so and no list is shown; with one unused file
// the list holds exactly that file. Neither the document, nor the song in use, nor .DS_Store may
// be offered for removal.
TEST_F(FileCommandsTest, APurgedMediaFolderSaysSoAndTheDocumentFileIsNeverListed)
{
    saveAsNamed(mScratch.file("Show"));
    testsupport::writeFile(mScratch.file("Show/.DS_Store"), "d");
    mUi->expectAlerts(1);
    mMain->PurgeMediaFolder(nullptr);
    ASSERT_EQ(mUi->alerts.size(), 1u);
    EXPECT_EQ(mUi->alerts[0].title, QStringLiteral("Purge Media Folder:"));
    EXPECT_EQ(mUi->alerts[0].message, QStringLiteral("The Media folder is already purged."));

    testsupport::writeFile(mScratch.file("Show/stale.png"), "s");
    testsupport::writeFile(mScratch.file("Show/kept.aif"), "k");
    doc()->AddSongPath(mScratch.file("Show/kept.aif"));
    std::vector<Dict> rows;
    // The list is copied while the window is up, as it would be for a user looking at it. The
    // answer 0 then cancels, so stale.png must still exist at the end.
    mUi->onModal = [&](QDialog*) { rows = mMain->mPurgeMediaFolderObj()->mCurrFileList(); };
    mUi->modalAnswers.push_back(0);
    mMain->PurgeMediaFolder(nullptr);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(platform::dictGet(rows[0], QStringLiteral("filePath")).toString(), mScratch.file("Show/stale.png"));
    EXPECT_TRUE(QFileInfo::exists(mScratch.file("Show/stale.png")));
}

// Pictures the document names that cannot be decoded (a sprite's and the
// background's, which loaded nothing) are no unused files: the purge lists
// only what the document does not name.
TEST_F(FileCommandsTest, PurgeKeepsPicturesTheDocumentNamesThatCannotBeDecoded)
{
    const QString show = saveAsNamed(mScratch.file("Show"));
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QDir().mkpath(mScratch.file("pictures"));
    ASSERT_TRUE(picture.save(mScratch.file("pictures/pic.png")));
    // The background picture is written straight into the document's folder, while pic.png lies
    // outside and gets there through the import, as the check below confirms.
    ASSERT_TRUE(picture.save(mScratch.file("Show/back.png")));
    ASSERT_TRUE(doc()->ImportDraggedFiles({mScratch.file("pictures/pic.png")}, QPointF(0, 0)));
    ASSERT_TRUE(QFileInfo::exists(mScratch.file("Show/pic.png")));
    mMain->oBackgroundObj()->SetBackgroundWithDict(Dict{{QStringLiteral("mapPath"), Value("back.png")}}, doc());
    // Saved while both pictures are whole, so the file names them. They are damaged only
    // afterwards.
    ASSERT_TRUE(mMain->SaveTheFile());

    // The pictures are damaged on disk; the document, opened again, loads
    // neither.
    for (const char* name : {"Show/pic.png", "Show/back.png"})
        ASSERT_TRUE(testsupport::writeFile(mScratch.file(name), "no picture any more"));
    testsupport::writeFile(mScratch.file("Show/stale.png"), "s");
    mMain->FileNew(nullptr);
    ASSERT_TRUE(mMain->application(nullptr, show));
    // Neither picture counts as loaded, so a purge that asked only for the images in use would
    // list both for removal. The names kept in the document have to protect them.
    EXPECT_FALSE(doc()->IsImageFileInUse(QStringLiteral("pic.png")));
    EXPECT_FALSE(doc()->IsImageFileInUse(QStringLiteral("back.png")));

    std::vector<Dict> rows;
    mUi->onModal = [&](QDialog*) { rows = mMain->mPurgeMediaFolderObj()->mCurrFileList(); };
    mUi->modalAnswers.push_back(0);
    mMain->PurgeMediaFolder(nullptr);
    QStringList listed;
    for (const Dict& row : rows)
        listed << platform::dictGet(row, QStringLiteral("filePath")).toString();
    // The rows are joined into one string, so a failure shows every file that was listed and not
    // merely a wrong count.
    EXPECT_EQ(listed.join(QLatin1Char('|')).toStdString(), mScratch.file("Show/stale.png").toStdString());
}

// ----- path helpers

TEST(FileOperations, PathsCompareComponentWiseOnTheirCanonicalForm)
{
    testsupport::ScratchDir scratch;
    QDir().mkpath(scratch.file("Show"));
    QFile::link(scratch.file("Show"), scratch.file("link"));
    // A folder counts as inside itself, which lets one test cover both "the same" and "within".
    EXPECT_TRUE(fileops::isSameOrInside(scratch.file("Show"), scratch.file("Show")));
    EXPECT_TRUE(fileops::isSameOrInside(scratch.file("Show/a/b"), scratch.file("Show")));
    // Show2 shares its first four letters with Show and is still a sibling: the comparison ends at
    // a component, not at a character.
    EXPECT_FALSE(fileops::isSameOrInside(scratch.file("Show2"), scratch.file("Show")));
    EXPECT_FALSE(fileops::isSameOrInside(scratch.file("Show2/x"), scratch.file("Show")));
    // link/new does not exist, so it cannot be resolved as a whole. The part that exists has to be
    // resolved, which turns link into Show, and the rest added to it.
    EXPECT_TRUE(fileops::isSameOrInside(scratch.file("link/new"), scratch.file("Show")));
    EXPECT_TRUE(fileops::isSameOrInside(scratch.file("Show/../Show/x"), scratch.file("Show")));
    // The root is a case of its own, since its path already ends in the separator that other
    // folders need appended.
    EXPECT_TRUE(fileops::isSameOrInside(scratch.file("x"), QStringLiteral("/")));
    // Empty and relative paths are inside nothing. They are not completed with the working
    // directory, which would make the answer depend on where the program was started.
    EXPECT_FALSE(fileops::isSameOrInside(QString(), scratch.file("Show")));
    EXPECT_FALSE(fileops::isSameOrInside(QStringLiteral("relative"), scratch.file("Show")));
    // Here the first path holds the second. overlaps has to notice this although the first one is
    // not inside the second.
    EXPECT_TRUE(fileops::overlaps(scratch.path(), scratch.file("Show/x")));
}

TEST(FileOperations, CopiesKeepLinksAndPermissionsAndNeverRecurseIntoThemselves)
{
    testsupport::ScratchDir scratch;
    const QString src = scratch.file("src");
    QDir().mkpath(src + QStringLiteral("/bin"));
    testsupport::writeFile(src + QStringLiteral("/bin/tool"), "#!/bin/sh\n");
    QFile::setPermissions(src + QStringLiteral("/bin/tool"), QFile::permissions(src + QStringLiteral("/bin/tool"))
                                                                   | QFileDevice::ExeOwner);
    // The link is relative, so its copy leads to the tool within the copy. Had the link been
    // followed or rewritten, the copy would hold a second file or point back into src.
    ASSERT_TRUE(QFile::link(QStringLiteral("bin/tool"), src + QStringLiteral("/run")));
    ASSERT_TRUE(fileops::copyItem(src, scratch.file("dst")));
    EXPECT_TRUE(QFileInfo(scratch.file("dst/bin/tool")).isExecutable());
    EXPECT_TRUE(QFileInfo(scratch.file("dst/run")).isSymLink());
    EXPECT_EQ(QFileInfo(scratch.file("dst/run")).canonicalFilePath(), QFileInfo(scratch.file("dst/bin/tool")).canonicalFilePath());
    // The destination lies in the source, so the copying would meet its own output. It is refused
    // before the folder is made.
    EXPECT_FALSE(fileops::copyItem(src, src + QStringLiteral("/inner")));
    EXPECT_FALSE(QFileInfo::exists(src + QStringLiteral("/inner")));
    EXPECT_FALSE(fileops::copyItem(src, scratch.file("dst"))); // taken
    ASSERT_TRUE(fileops::moveItem(scratch.file("dst"), scratch.file("moved")));
    EXPECT_FALSE(QFileInfo::exists(scratch.file("dst")));
    EXPECT_TRUE(QFileInfo::exists(scratch.file("moved/bin/tool")));
}

// A folder copied into an item it holds leaves that item out of the copy;
// a copy that would still run into itself is refused.
TEST(FileOperations, ACopyIntoAnItemItLeavesOutNeverHoldsItself)
{
    testsupport::ScratchDir scratch;
    const QString show = scratch.file("Show");
    QDir().mkpath(show + QStringLiteral("/P.app/Contents"));
    QDir().mkpath(show + QStringLiteral("/media"));
    testsupport::writeFile(show + QStringLiteral("/media/clip.aif"), "a");
    QDir().mkpath(scratch.file("Other"));
    ASSERT_TRUE(QFile::link(show, scratch.file("link")));
    // Each entry breaks one condition: the destination must lie in the item left out, that item
    // must lie in the folder copied, it must not be the folder itself, and the root cannot be
    // copied, even where the rest would fit.
    const struct {
        const char* name;
        QString from, to, leftOut;
    } refused[] = {
        {"into the folder beside the item", show, show + QStringLiteral("/media/copy"), show + QStringLiteral("/P.app")},
        {"the item not inside the folder", show, scratch.file("Other/copy"), scratch.file("Other")},
        {"the folder itself left out", show, scratch.file("Other/copy"), show},
        {"the root", QStringLiteral("/"), show + QStringLiteral("/P.app/copy"), show + QStringLiteral("/P.app")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(fileops::copyItemLeavingOut(c.from, c.to, c.leftOut));
        EXPECT_FALSE(fileops::itemExists(c.to));
    }
    // Spelled through a link and loosely: the item is still found.
    const QString copy = show + QStringLiteral("/P.app/Contents/Copy");
    ASSERT_TRUE(fileops::copyItemLeavingOut(scratch.file("link"), copy, show + QStringLiteral("/../Show/P.app")));
    EXPECT_EQ(testsupport::readFile(copy + QStringLiteral("/media/clip.aif")), QByteArray("a"));
    // The copy lies in P.app and P.app is left out of it, so it cannot contain itself, while the
    // media beside P.app has come along.
    EXPECT_FALSE(fileops::itemExists(copy + QStringLiteral("/P.app")));
}

} // namespace

namespace {

TEST(FileOperations, TrashingMakesTheTrashRatherThanUseTheWorkingDirectory)
{
    testsupport::ScratchDir scratch;
    // The variable belongs to the whole process, so it is kept here and put back right after the
    // call, before any check can fail.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const QString data = scratch.file("fresh-data"); // does not exist yet
    // On a freedesktop system the trash of the user is Trash/files below this folder. Naming a
    // folder that does not exist makes moveToTrash create the whole path.
    qputenv("XDG_DATA_HOME", data.toUtf8());
    QDir().mkpath(scratch.file("Old"));
    testsupport::writeFile(scratch.file("Old/p.txt"), "p");
    const bool trashed = fileops::moveToTrash(scratch.file("Old"));
    qputenv("XDG_DATA_HOME", saved);
    EXPECT_TRUE(trashed);
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/Trash/files/Old/p.txt")));
    // With no trash folder found, an empty base would turn the destination into the relative path
    // files/Old below the working directory. This makes sure that nothing went there.
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("files/Old"))));
    EXPECT_FALSE(fileops::moveToTrash(scratch.file("missing")));
}

} // namespace

// The alerts for documents that cannot be opened: each refusal of the
// document controller with its texts, the silent cases without one.
TEST(OpenFailureAlert, EachRefusalHasItsTexts)
{
    // One result of an open and the texts expected for it. A null title stands for the results
    // about which the user is told nothing.
    struct Case {
        ANOpenResult::Kind kind;
        int version;
        const char* title; // null: no alert
        const char* message;
        const char* reason = "";
    } cases[] = {
        {ANOpenResult::NotADocument, 0, "File corrupted:",
         "Cannot open \"My Show.anm\" because it doesn't contain an Animora object."},
        {ANOpenResult::NotADocument, 0, "File corrupted:",
         "Cannot open \"My Show.anm\" because it doesn't contain an Animora object.", "The data is not a property list."},
        {ANOpenResult::NoPermission, 0, "Cannot open the file:",
         "You don't have permission to open \"My Show.anm\"."},
        {ANOpenResult::NoVersion, 0, "Bad version file:",
         "Cannot open \"My Show.anm\" because it doesn't contain some basic object."},
        {ANOpenResult::NewerVersion, 190001, "Higher version file:",
         "Cannot open \"My Show.anm\" because it has been created by a higher version (190001)."},
        {ANOpenResult::NewerVersion, 2147483647, "Higher version file:",
         "Cannot open \"My Show.anm\" because it has been created by a higher version (2147483647)."},
        {ANOpenResult::TooLarge, 190000, "File too large:",
         "Cannot open \"My Show.anm\" because its animations would need more memory or time than a document may "
         "use."},
        {ANOpenResult::Opened, 190000, nullptr, nullptr},
        {ANOpenResult::NoTree, 190000, nullptr, nullptr},
        {ANOpenResult::Aborted, 190000, nullptr, nullptr},
        {ANOpenResult::Busy, 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        ANOpenResult result;
        result.kind = c.kind;
        // The version appears in the text of the newer documents digit for digit. 2147483647, the
        // largest value of a 32-bit int, checks that it is neither cut nor wrapped to a negative
        // number.
        result.version = c.version;
        result.reason = QString::fromUtf8(c.reason);
        const auto texts = openalerts::OpenFailureAlert(result, QStringLiteral("/shows/My Show/My Show.anm"));
        // Texts exist exactly for the results with a title, and needsAlert, which callers can ask
        // without building the texts, has to agree with that.
        ASSERT_EQ(texts.has_value(), c.title != nullptr) << c.kind;
        EXPECT_EQ(result.needsAlert(), c.title != nullptr) << c.kind;
        if (!c.title)
            continue;
        EXPECT_EQ(texts->first, QString::fromLatin1(c.title));
        EXPECT_EQ(texts->second, QString::fromLatin1(c.message));

        // A fresh object for each case, so its list holds the alert of this result alone.
        platform::ScriptedUiServices ui;
        ui.expectAlerts(1);
        openalerts::AlertOpenFailure(result, QStringLiteral("/shows/My Show/My Show.anm"));
        ASSERT_EQ(ui.alerts.size(), 1u);
        EXPECT_EQ(ui.alerts[0].title, texts->first);
        EXPECT_EQ(ui.alerts[0].message, texts->second);
        // The reason is passed on as it is and stays empty when there is none. It is not worked
        // into the message, which is the same in the first two cases.
        EXPECT_EQ(ui.alerts[0].reason, QString::fromUtf8(c.reason));
        EXPECT_EQ(ui.alerts[0].buttons, QStringList{QStringLiteral("OK")});
    }
}

// The file holds a version and no sprite tree, so the version has to be judged first. 190001 is
// one above the 190000 that these tests open without trouble.
TEST_F(FileCommandsTest, ANewerDocumentIsRefusedWithItsVersionInTheAlert)
{
    const QString newer = mScratch.file("newer.anm");
    ASSERT_TRUE(platform::plist::writeFile(newer, Value(Dict{{QStringLiteral("fileVersion"), Value(190001)}})));
    mUi->expectAlerts(1);
    EXPECT_FALSE(mMain->application(nullptr, newer));
    ASSERT_EQ(mUi->alerts.size(), 1u);
    EXPECT_EQ(mUi->alerts[0].title, QStringLiteral("Higher version file:"));
    EXPECT_TRUE(mUi->alerts[0].message.contains(QStringLiteral("higher version (190001)")));
    // Refused before anything was closed.
    EXPECT_TRUE(mMain->isDocumentOpen());
    // The second attempt runs without a document: the refusal is the same, and none may be left
    // open by it.
    ASSERT_TRUE(mMain->FileClose());
    mUi->expectAlerts(1);
    EXPECT_FALSE(mMain->application(nullptr, newer));
    EXPECT_FALSE(mMain->isDocumentOpen());
}
