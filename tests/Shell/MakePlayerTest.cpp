#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Document/GVPreferences.h"
#include "Classes/Shell/GVMainMakePlayer.h"
#include "Platform/Files/WholeFile.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/Resources.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <csignal>
#include <cstring>

#include <sys/resource.h>

using namespace filetest;
using platform::Dict;
using platform::UiServices;

namespace {

// Expected as the save panel's title and as the title of the alert that refuses a first animation.
const QString kMakePlayer = QStringLiteral("Make Player");

// An editor and a player application side by side in a folder of the
// scratch space: X.app/Contents/Linux/<program>, Contents/Resources and
// the AppRun link.
class MakePlayerTest : public FileCommandsFixture {
protected:
    // The base part comes first: makeApplications hands the editor's folder to mMain and works in
    // the scratch space.
    void SetUp() override
    {
        FileCommandsFixture::SetUp();
        makeApplications(mScratch.file("apps"));
    }
    void TearDown() override
    {
        // The resources override and the player flag are set through free functions, so they
        // outlast the test object that changed them. GoogleTest runs TearDown after a failed
        // ASSERT too, which makes this the place to put them back for the next test.
        platform::setResourcesPathOverride(testsupport::sourceResourcesPath());
        platform::setPlayer(false);
        FileCommandsFixture::TearDown();
    }
    // May be called again with another folder. mApps and mPlayer then name the new pair and mMain
    // looks beside the new editor, while the earlier pair stays on disk unused.
    void makeApplications(const QString& folder)
    {
        mApps = folder;
        mPlayer = folder + QStringLiteral("/Animora Player.app");
        QDir().mkpath(mPlayer + QStringLiteral("/Contents/Linux"));
        QDir().mkpath(mPlayer + QStringLiteral("/Contents/Resources"));
        const QString program = mPlayer + QStringLiteral("/Contents/Linux/animora-player");
        // One line of script will do: the tests look at the executable bit and at the link that
        // leads here, and do not start the program.
        testsupport::writeFile(program, "#!/bin/sh\n");
        // Adds the execute bits to the permissions the file already has, because isExecutable is
        // checked on this file and on its copy.
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
        testsupport::writeFile(mPlayer + QStringLiteral("/Contents/Resources/ParametersList.txt"), "p");
        // The link's target is relative, so it resolves from the folder the link lies in. In a
        // copied player it therefore leads to the copy's own program, which the embedding test
        // confirms by comparing canonical paths; an absolute target would lead back to this source
        // player.
        QFile::link(QStringLiteral("Contents/Linux/animora-player"), mPlayer + QStringLiteral("/AppRun"));
        // The editor consists of empty folders. What matters is its place, since the player is
        // looked for beside it.
        QDir().mkpath(folder + QStringLiteral("/Animora.app/Contents/Linux"));
        mMain->makePlayer().setEditorApplicationFolder(folder + QStringLiteral("/Animora.app"));
    }
    // A named document with a media file, saved in docs/Show.
    QString namedDocument()
    {
        QDir().mkpath(mScratch.file("docs"));
        // saveAsNamed gives the document a folder of its own: for docs/Show the file is
        // docs/Show/Show.anm, and that file's path is what the caller gets back.
        const QString path = saveAsNamed(mScratch.file("docs/Show"));
        testsupport::writeFile(mScratch.file("docs/Show/clip.aif"), "a");
        return path;
    }
    // Hidden entries are included so that a leftover part beside a player shows up in the result.
    // Sorting by name lets callers join the list and compare it as one string.
    static QStringList listed(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }
    // A missing or unreadable settings file and one that is not a dictionary all give an empty
    // Dict. Tests rely on that: empty settings also mean that no player was made at that place.
    static Dict settingsOf(const QString& app)
    {
        const auto v = platform::plist::readFile(app + QStringLiteral("/Contents/Resources/PlayerDict.plist"));
        return v && v->isDict() ? v->toDict() : Dict();
    }
    // Button 1 of the group stands for embedding the document, button 0 for opening the file at
    // firstPath. The four controls are set on every call, defaults included, so that a round of a
    // loop inherits nothing from the round before.
    void choose(bool embed, const QString& firstPath = QString(), bool fullScreen = false, bool hideCursor = false)
    {
        mMain->oPlayerEmbedAnimation()->button(embed ? 1 : 0)->setChecked(true);
        mMain->oPlayerFirstAnimationPath()->setText(firstPath);
        mMain->oPlayerFullScreen()->setChecked(fullScreen);
        mMain->oPlayerHideMouseCursor()->setChecked(hideCursor);
    }

    // Folder that holds both applications. It changes together with mPlayer, so strings built from
    // either must be made after the last makeApplications call.
    QString mApps;
    QString mPlayer;
};

// The alert has to name the folder that was searched, and the command has to stop there, before a
// save panel is shown.
TEST_F(MakePlayerTest, WithoutAPlayerBesideTheEditorItSaysWhereItShouldBe)
{
    QDir(mPlayer).removeRecursively();
    mUi->expectAlerts(1);
    mMain->MakePlayer(nullptr);
    ASSERT_EQ(mUi->alerts.size(), 1u);
    EXPECT_EQ(mUi->alerts[0].title, QStringLiteral("\"Animora Player\" application missed"));
    EXPECT_TRUE(mUi->alerts[0].message.contains(mApps));
    EXPECT_TRUE(mUi->savePanels.empty());
}

TEST_F(MakePlayerTest, TheUntitledDocumentIsOfferedAsMyPlayerAndCannotBeEmbedded)
{
    // Embedding is selected beforehand so that the later check for choice 0 proves something: the
    // command itself must have switched the choice back when it opened the panel.
    choose(true);
    // What the panel offers when it opens; then the user picks embedding
    // all the same.
    bool embedOffered = true;
    int choiceShown = -1;
    QString embedTip;
    // The hook reads the controls first and forces the choice last. In the other order choiceShown
    // would be 1 and would hide what the panel had offered.
    mUi->onPanelAccessory = [&](QWidget*) {
        QAbstractButton* embed = mMain->oPlayerEmbedAnimation()->button(1);
        embedOffered = embed->isEnabled();
        embedTip = embed->toolTip();
        choiceShown = mMain->oPlayerEmbedAnimation()->checkedId();
        // setChecked works on a disabled button as well, which lets the test reach the refused
        // state that a click could not produce.
        embed->setChecked(true);
        mUi->onPanelAccessory = nullptr;
    };
    // Given without an extension; the player would be made at out/MyPlayer.app, the path checked
    // for absence below.
    mUi->savePanelAnswers.push_back(mScratch.file("out/MyPlayer"));
    mUi->expectAlerts(1);
    mMain->MakePlayer(nullptr);
    ASSERT_EQ(mUi->savePanels.size(), 1u);
    EXPECT_EQ(mUi->savePanels[0].fileName, QStringLiteral("MyPlayer"));
    EXPECT_EQ(mUi->savePanels[0].requiredExtension, QStringLiteral("app"));
    EXPECT_EQ(mUi->savePanels[0].title, kMakePlayer);
    EXPECT_EQ(mUi->savePanels[0].accessory, mMain->oPlayerMakeAccessoryView());
    // Before the panel: embedding is off, and says why.
    EXPECT_FALSE(embedOffered);
    EXPECT_EQ(choiceShown, 0);
    EXPECT_EQ(embedTip, QStringLiteral("Save the current animation before embedding it within the Player."));
    // Chosen anyway, it is refused by the panel's check while the panel
    // is up: the name given was not taken.
    ASSERT_EQ(mUi->alerts.size(), 1u);
    EXPECT_EQ(mUi->alerts[0].message, QStringLiteral("Save the current animation before embedding it within the Player."));
    EXPECT_EQ(mUi->savePanelRefusals, 1);
    EXPECT_FALSE(QFileInfo::exists(mScratch.file("out/MyPlayer.app")));

    // Once the document has a place, embedding is offered again.
    namedDocument();
    // embedOffered is still false from the first run, so a true value afterwards shows both that
    // the hook ran again and that the button is now enabled.
    mUi->onPanelAccessory = [&](QWidget*) { embedOffered = mMain->oPlayerEmbedAnimation()->button(1)->isEnabled(); };
    mMain->MakePlayer(nullptr);
    EXPECT_TRUE(embedOffered);
    mUi->onPanelAccessory = nullptr;
}

TEST_F(MakePlayerTest, AnEmbeddedPlayerCarriesTheWholeDocumentFolderAndItsSettings)
{
    namedDocument();
    // The test does not add this file to the document. Finding it in the player shows that the
    // folder is copied as it stands, not from a list of media in use.
    testsupport::writeFile(mScratch.file("docs/Show/unused.png"), "u");
    // The author and the recent document below are planted on purpose. Without them the checks
    // that "metadata" and "recentDocuments" are absent from the player would also pass on
    // preferences that had never held them.
    mMain->oPrefObj()->mPrefDict()[QStringLiteral("metadata")] = Dict{{QStringLiteral("authors"), platform::Value("Me")}};
    mMain->recentDocuments().NoteRecentDocument(QStringLiteral("/private/secret.anm"));
    choose(true, QString(), true, true);
    const QString app = mScratch.file("out/Show Player.app");
    mUi->savePanelAnswers.push_back(mScratch.file("out/Show Player"));
    mMain->MakePlayer(nullptr);
    EXPECT_TRUE(mUi->alerts.empty()) << qPrintable(mUi->alerts.empty() ? QString() : mUi->alerts[0].message);
    // The offered name is the document's name followed by " Player", so Show gives "Show Player".
    EXPECT_EQ(mUi->savePanels.back().fileName, QStringLiteral("Show Player"));

    // The player itself, executable and link intact.
    EXPECT_TRUE(QFileInfo(app + QStringLiteral("/Contents/Linux/animora-player")).isExecutable());
    EXPECT_TRUE(QFileInfo(app + QStringLiteral("/AppRun")).isSymLink());
    EXPECT_EQ(QFileInfo(app + QStringLiteral("/AppRun")).canonicalFilePath(),
              QFileInfo(app + QStringLiteral("/Contents/Linux/animora-player")).canonicalFilePath());
    // The embedded document, every file of its folder, the file renamed.
    const QString embedded = app + QStringLiteral("/Contents/Resources/EmbeddedAnimation");
    EXPECT_TRUE(QFileInfo::exists(embedded + QStringLiteral("/EmbeddedAnimation.anm")));
    EXPECT_FALSE(QFileInfo::exists(embedded + QStringLiteral("/Show.anm")));
    EXPECT_TRUE(QFileInfo::exists(embedded + QStringLiteral("/clip.aif")));
    EXPECT_TRUE(QFileInfo::exists(embedded + QStringLiteral("/unused.png")));

    const Dict settings = settingsOf(app);
    EXPECT_TRUE(platform::dictGet(settings, QStringLiteral("embeddedAnimation")).boolValue());
    EXPECT_TRUE(platform::dictGet(settings, QStringLiteral("fullScreen")).boolValue());
    EXPECT_TRUE(platform::dictGet(settings, QStringLiteral("hideMouseCursor")).boolValue());
    EXPECT_EQ(platform::dictGet(settings, QStringLiteral("firstAnimationPath")).toString(), QString());
    const Dict prefs = platform::dictGet(settings, QStringLiteral("prefDict")).toDict();
    // Has to be an ASSERT: the two absence checks that follow would pass on an empty dictionary
    // too.
    ASSERT_FALSE(prefs.empty());
    EXPECT_FALSE(platform::dictHas(prefs, QStringLiteral("metadata")));
    EXPECT_FALSE(platform::dictHas(prefs, QStringLiteral("recentDocuments")));
    // The remembered folders are not left out but set to the root, so each key must be there with
    // the value "/".
    for (const char* key : {"browserScanFolder", "exportFrameLastFolderChosen", "exportMovieLastFolderChosen"})
        EXPECT_EQ(platform::dictGet(prefs, QString::fromLatin1(key)).toString(), QStringLiteral("/")) << key;
    // The editor's own preferences keep their metadata.
    EXPECT_TRUE(platform::dictHas(mMain->oPrefObj()->mPrefDict(), QStringLiteral("metadata")));

    // The player reads what was written: the file it opens, and its
    // preferences from "prefDict".
    const QString resources = app + QStringLiteral("/Contents/Resources");
    // For an embedded document the result lies under the resources folder. The test of the first
    // animation path covers the other case, where it is worked out from the folder the player lies
    // in.
    const QString toOpen = GVMain::PlayerFileToOpen(settings, resources, app);
    EXPECT_EQ(toOpen, embedded + QStringLiteral("/EmbeddedAnimation.anm"));
    // Both switches must be set before ReadPreferences, which then takes its values from the made
    // player's resources. TearDown puts them back.
    platform::setResourcesPathOverride(resources);
    platform::setPlayer(true);
    // A separate object, so that reading the player's preferences leaves those of mMain alone.
    GVPreferences playerPrefs;
    playerPrefs.ReadPreferences();
    EXPECT_EQ(platform::dictGet(playerPrefs.mPrefDict(), QStringLiteral("browserScanFolder")).toString(), QStringLiteral("/"));
    EXPECT_FALSE(platform::dictHas(playerPrefs.mPrefDict(), QStringLiteral("metadata")));
}

// Runs the command twice on the same unsaved change, first cancelling the question about saving
// and then accepting it.
TEST_F(MakePlayerTest, AChangedDocumentIsSavedBeforeItIsEmbedded)
{
    const QString path = namedDocument();
    // 3210 is the marker of the change: endTimeInFile reads the end time back from disk, so the
    // number tells whether a given file holds the change.
    changeDocument(3210);
    choose(true);
    mUi->alertAnswers.push_back(UiServices::AlertSecondButtonReturn); // Cancel
    mUi->savePanelAnswers.push_back(mScratch.file("out/P"));
    mMain->MakePlayer(nullptr);
    EXPECT_FALSE(QFileInfo::exists(mScratch.file("out/P.app")));
    EXPECT_NE(endTimeInFile(path), 3210);

    // No second change is needed, because the cancelled run left the document unsaved. The panel's
    // answer is queued again for this run.
    mUi->alertAnswers.push_back(UiServices::AlertFirstButtonReturn); // Save
    mUi->savePanelAnswers.push_back(mScratch.file("out/P"));
    mMain->MakePlayer(nullptr);
    EXPECT_EQ(endTimeInFile(path), 3210);
    // The embedded copy must hold the new end time as well, which shows that saving came before
    // copying.
    EXPECT_EQ(endTimeInFile(mScratch.file("out/P.app/Contents/Resources/EmbeddedAnimation/EmbeddedAnimation.anm")), 3210);
}

// The first animation lies in the folder where the player is saved, or
// below it; compared component by component.
TEST_F(MakePlayerTest, TheFirstAnimationPathIsRelativeToThePlayersFolder)
{
    QDir().mkpath(mScratch.file("out/sub"));
    // The name out2 begins with the text of out. A comparison of plain strings would take
    // out2/x.anm for a file below out, while a comparison by components sees two different
    // folders.
    QDir().mkpath(mScratch.file("out2"));
    // With the player at out/Kiosk.app, out/sub/Intro.ANM is stored as "/sub/Intro.ANM": the
    // leading slash stays, the extension is matched without regard to case and its spelling is
    // kept. notes.txt lies in the right folder and is refused for its extension. None of these
    // animation files is created, so the outcomes here rest on the paths alone.
    const struct {
        QString first;
        QString expected; // empty: refused
        QString alertStart;
    } cases[] = {
        {mScratch.file("out/first.anm"), QStringLiteral("/first.anm"), QString()},
        {mScratch.file("out/sub/Intro.ANM"), QStringLiteral("/sub/Intro.ANM"), QString()},
        {mScratch.file("elsewhere/x.anm"), QString(), QStringLiteral("The first animation.anm file must be placed")},
        {mScratch.file("out2/x.anm"), QString(), QStringLiteral("The first animation.anm file must be placed")},
        {mScratch.file("out/notes.txt"), QString(), QStringLiteral("You must choose a anm animation file")},
    };
    // Running count for the loop. It starts from the fixture's present value and goes up in the
    // refused rounds, so an unexpected refusal in an accepted round would upset the next
    // comparison.
    int refusals = mUi->savePanelRefusals;
    for (const auto& c : cases) {
        mUi->alerts.clear();
        choose(false, c.first);
        mUi->savePanelAnswers.push_back(mScratch.file("out/Kiosk"));
        if (c.expected.isEmpty())
            mUi->expectAlerts(1);
        mMain->MakePlayer(nullptr);
        const Dict settings = settingsOf(mScratch.file("out/Kiosk.app"));
        if (c.expected.isEmpty()) {
            ASSERT_EQ(mUi->alerts.size(), 1u) << qPrintable(c.first);
            EXPECT_EQ(mUi->savePanelRefusals, ++refusals) << "refused while the panel is up";
            EXPECT_EQ(mUi->alerts[0].title, kMakePlayer);
            EXPECT_TRUE(mUi->alerts[0].message.startsWith(c.alertStart)) << qPrintable(mUi->alerts[0].message);
            EXPECT_TRUE(settings.empty()) << qPrintable(c.first);
        } else {
            EXPECT_TRUE(mUi->alerts.empty()) << qPrintable(c.first);
            EXPECT_FALSE(platform::dictGet(settings, QStringLiteral("embeddedAnimation")).boolValue());
            EXPECT_EQ(platform::dictGet(settings, QStringLiteral("firstAnimationPath")).toString(), c.expected);
            // The way back: "/sub/Intro.ANM" joined to the folder of out/Kiosk.app must give the
            // path that was chosen at first.
            EXPECT_EQ(GVMain::PlayerFileToOpen(settings, mScratch.file("out/Kiosk.app/Contents/Resources"),
                                               mScratch.file("out/Kiosk.app")),
                      c.first);
        }
        // The rounds share one target. A player left from an accepted round would give a refused
        // round non-empty settings and make its check fail.
        QDir(mScratch.file("out/Kiosk.app")).removeRecursively();
    }
}

// A player made where the player, the editor, the embedded document's
// folder, the first animation or what holds them lies would delete them or
// copy into itself: the panel's check says what the place is, holds or
// lies inside, and the panel stays up.
TEST_F(MakePlayerTest, PlacesThatHoldTheSourcesAreRefusedWhileThePanelIsUp)
{
    // Applications inside a folder whose name ends like an application, and
    // a document whose folder lies in another one.
    makeApplications(mScratch.file("Suite.app"));
    // The folder's name ends in .app so that it can be chosen as it is. A plain name would get the
    // extension added and so mean another place, one that does not hold the document.
    const QString path = saveAsNamed(mScratch.file("Reel.app/Show"));
    ASSERT_EQ(path, mScratch.file("Reel.app/Show/Show.anm"));
    // Put together after makeApplications has moved mPlayer. The ending serves three cases: the
    // target is the player, holds it, or lies inside it.
    const QString player = QStringLiteral("the Player application it copies (%1).").arg(mPlayer);
    // A document lying loose in the home folder: its folder is not copied
    // around a player.
    const QString home = QDir::homePath();
    // Here the document's folder is the home folder itself, so home/Near.app counts as lying
    // inside it and is refused. A document in a folder of its own, such as docs/Show, may have a
    // player made inside that folder, as the next test shows.
    const QString loose = home + QStringLiteral("/Loose.anm");
    // QFile::copy does not overwrite, so a Loose.anm that is there already makes the test stop
    // here.
    ASSERT_TRUE(QFile::copy(path, loose));
    // The cases go through the three relations a target can have to something that must survive:
    // being it, holding it and lying inside it. The reason text differs by relation and by source,
    // so each message also shows which check caught the target.
    const struct {
        QString target;
        QString reason;
        bool looseDocument;
        QString firstAnimation; // empty: embedding
    } cases[] = {
        {mPlayer, QStringLiteral("that place is ") + player, false, QString()},
        {mApps + QStringLiteral("/Animora.app"),
         QStringLiteral("that place is the editor (%1/Animora.app).").arg(mApps), false, QString()},
        {mApps, QStringLiteral("that place holds ") + player, false, QString()},
        {mPlayer + QStringLiteral("/Contents/Inner.app"), QStringLiteral("that place lies inside ") + player, false,
         QString()},
        {mScratch.file("Reel.app"),
         QStringLiteral("that place holds the folder of the animation (%1).").arg(mScratch.file("Reel.app/Show")),
         false, QString()},
        {home + QStringLiteral("/Near.app"),
         QStringLiteral("that place lies inside the folder of the animation (%1).").arg(home), true, QString()},
        {mScratch.file("out/Kiosk.app"),
         QStringLiteral("that place holds the first animation (%1).").arg(mScratch.file("out/Kiosk.app/Intro.anm")),
         false, mScratch.file("out/Kiosk.app/Intro.anm")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        // Points the current document at the loose file or at the one in Reel.app before each
        // round, since the folder to be copied follows from the document's path.
        mMain->SetDocumentState(c.looseDocument ? loose : path, true, true, false);
        mUi->alerts.clear();
        // An empty firstAnimation selects embedding; otherwise the path goes in the text field and
        // embedding is off.
        choose(c.firstAnimation.isEmpty(), c.firstAnimation);
        const int refusals = mUi->savePanelRefusals;
        mUi->savePanelAnswers.push_back(c.target);
        mUi->expectAlerts(1);
        mMain->MakePlayer(nullptr);
        ASSERT_EQ(mUi->alerts.size(), 1u);
        EXPECT_EQ(mUi->alerts[0].message, QStringLiteral("Cannot create the Player at %1: %2").arg(c.target, c.reason));
        EXPECT_EQ(mUi->savePanelRefusals, refusals + 1) << "refused while the panel is up";
        EXPECT_TRUE(QFileInfo(mPlayer + QStringLiteral("/Contents/Linux/animora-player")).isExecutable());
        EXPECT_TRUE(QFileInfo::exists(mApps + QStringLiteral("/Animora.app/Contents/Linux")));
        EXPECT_TRUE(QFileInfo::exists(path));
        EXPECT_TRUE(QFileInfo::exists(loose));
        EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/Near.app")));
        EXPECT_FALSE(QFileInfo::exists(mScratch.file("out/Kiosk.app")));
    }
    // Lies in the home folder and not under mScratch, so the test removes it itself.
    QFile::remove(loose);
}

// A player made inside the folder of the document it embeds, however the
// place is spelled and however deep: the copy of that folder leaves the
// new player out of itself.
TEST_F(MakePlayerTest, APlayerInsideTheDocumentsFolderLeavesItselfOutOfItsCopy)
{
    namedDocument();
    const QString show = mScratch.file("docs/Show");
    // The second answer reaches docs/Show by way of "..", which a comparison of unnormalised paths
    // would take for another place. In the third, players/new does not exist beforehand, so the
    // command also has to create the folders that lead to the player.
    const struct {
        QString answer;
        QString inShow; // the player's place within the document's folder
    } cases[] = {
        {show + QStringLiteral("/Self Player"), QStringLiteral("Self Player.app")},
        {show + QStringLiteral("/../Show/Loosely"), QStringLiteral("Loosely.app")},
        {show + QStringLiteral("/players/new/Kiosk"), QStringLiteral("players/new/Kiosk.app")},
        // Made again: the earlier one goes to the trash.
        {show + QStringLiteral("/Self Player"), QStringLiteral("Self Player.app")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        choose(true);
        mUi->savePanelAnswers.push_back(c.answer);
        mMain->MakePlayer(nullptr);
        EXPECT_TRUE(mUi->alerts.empty()) << qPrintable(mUi->alerts.empty() ? QString() : mUi->alerts[0].message);
        // Built from the place within the folder and not from the answer, so the rounds check the
        // same normal path however the answer was spelled.
        const QString app = show + QLatin1Char('/') + c.inShow;
        const QString embedded = app + QStringLiteral("/Contents/Resources/EmbeddedAnimation");
        EXPECT_TRUE(platform::dictGet(settingsOf(app), QStringLiteral("embeddedAnimation")).boolValue());
        EXPECT_TRUE(QFileInfo::exists(embedded + QStringLiteral("/EmbeddedAnimation.anm")));
        EXPECT_TRUE(QFileInfo::exists(embedded + QStringLiteral("/clip.aif")));
        // For players/new/Kiosk.app this looks for players/new in the copy: the folders around the
        // new player are copied, and the player alone is missing. For a player directly in the
        // folder, path() gives "." and the check comes down to the embedded folder itself.
        EXPECT_TRUE(QFileInfo(embedded + QLatin1Char('/') + QFileInfo(c.inShow).path()).isDir());
        EXPECT_FALSE(QFileInfo::exists(embedded + QLatin1Char('/') + c.inShow));
        EXPECT_TRUE(QFileInfo::exists(show + QStringLiteral("/Show.anm")));
    }
    // The last round repeats the first one's place. AppRun in the trash shows that what went there
    // was the whole player of the first round.
    EXPECT_TRUE(QFileInfo::exists(trashFiles() + QStringLiteral("/Self Player.app/AppRun")));
    QDir(trashFiles() + QStringLiteral("/Self Player.app")).removeRecursively();
    // The desktop trash keeps a record for every item in info, next to files. Both go, so that no
    // record is left for an item that no longer exists.
    QFile::remove(trashFiles() + QStringLiteral("/../info/Self Player.app.trashinfo"));
}

// File > Make Player from the menu, in the program's own panel, answered
// with what it offers: the document's folder, its name, embedded. The
// player is made there.
TEST_F(MakePlayerTest, ThePanelsDefaultPlaceMakesThePlayer)
{
    const QString folder = QDir::homePath() + QStringLiteral("/Documents/Demo");
    // Used as a scope guard. The pointer merely has to be non-null, as unique_ptr does not call
    // its deleter for null, and the object itself is not freed. The cleanup also runs when an
    // ASSERT leaves the test early.
    const std::unique_ptr<void, std::function<void(void*)>> removed(
        this, [folder](void*) { QDir(folder).removeRecursively(); });
    saveAsNamed(folder);
    testsupport::writeFile(folder + QStringLiteral("/clip.aif"), "a");

    // Without the scripted services the program shows its own dialogs. The guard below puts mUi
    // back; being declared later than the guard for the folder, it runs before it.
    platform::UiServices::setInstance(nullptr);
    const std::unique_ptr<void, std::function<void(void*)>> scripted(
        this, [this](void*) { platform::UiServices::setInstance(mUi.get()); });
    QString offeredFolder, offeredName;
    int embedOffered = -1;
    int panelsShown = 0;
    QStringList alerts;
    // Alerts are read and closed; the panel is answered once with the
    // Return key, and closed if it comes back after a refusal.
    QTimer poll;
    // The menu command does not return while its dialogs are open, so the test can act on them
    // only from inside their event loops, through this timer. The handler captures locals by
    // reference, which holds because the timer is stopped before they go out of scope.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Gives the topmost modal window, so an alert above the panel is dealt with before the
        // panel itself.
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            alerts << box->text() + QLatin1Char(' ') + box->informativeText();
            box->accept();
            return;
        }
        auto* panel = qobject_cast<QFileDialog*>(modal);
        if (!panel || !panel->isVisible())
            return;
        // Counts the ticks that find the panel open. The first takes the readings and presses
        // Return; a later one closes the panel so that the test cannot hang. A final count of 1
        // means the panel was gone by the next tick.
        if (panelsShown++ > 0) {
            panel->reject();
            return;
        }
        offeredFolder = panel->directory().absolutePath();
        // This is the object name Qt's own file dialog gives its name field; a native dialog would
        // have no such child.
        auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // Inside the lambda a failed ASSERT leaves just this call of the handler; the test goes on
        // and the failure is recorded.
        ASSERT_NE(name, nullptr);
        offeredName = name->text();
        embedOffered = mMain->oPlayerEmbedAnimation()->checkedId();
        // Pressed from its own timer, so that an alert it brings up is seen.
        QTimer::singleShot(0, name, [name] { QTest::keyClick(name, Qt::Key_Return); });
    });
    poll.start(20);
    trigger(ANMenuTags::kTagMakePlayer, true);
    poll.stop();

    EXPECT_EQ(offeredFolder, folder);
    EXPECT_EQ(offeredName, QStringLiteral("Demo Player"));
    EXPECT_EQ(embedOffered, 1);
    EXPECT_TRUE(alerts.empty()) << qPrintable(alerts.join(QLatin1Char('\n')));
    EXPECT_EQ(panelsShown, 1);
    const QString app = folder + QStringLiteral("/Demo Player.app");
    const QString embedded = app + QStringLiteral("/Contents/Resources/EmbeddedAnimation");
    EXPECT_TRUE(platform::dictGet(settingsOf(app), QStringLiteral("embeddedAnimation")).boolValue());
    EXPECT_TRUE(QFileInfo::exists(embedded + QStringLiteral("/EmbeddedAnimation.anm")));
    EXPECT_TRUE(QFileInfo::exists(embedded + QStringLiteral("/clip.aif")));
    // The default place lies inside the document's own folder, so the most ordinary use of the
    // command already depends on the copy leaving the new player out.
    EXPECT_FALSE(QFileInfo::exists(embedded + QStringLiteral("/Demo Player.app")));
}

// File > Make Player's own panel, where a player of the offered name is
// there already: the offered name, the player picked in the list and
// saved, or the player double clicked each ask whether to replace it (the
// panel never goes into it); Cancel keeps the panel up where it was,
// Replace makes the new player there and the old one goes to the trash.
TEST_F(MakePlayerTest, ThePanelPicksAnExistingPlayerToReplace)
{
    const QString folder = QDir::homePath() + QStringLiteral("/Documents/Demo");
    const std::unique_ptr<void, std::function<void(void*)>> removed(
        this, [folder](void*) { QDir(folder).removeRecursively(); });
    saveAsNamed(folder);
    const QString app = folder + QStringLiteral("/Demo Player.app");
    QDir().mkpath(app + QStringLiteral("/Contents"));
    // Marks the earlier player. After a replacement the file must be missing from the new player
    // and present in the trash.
    testsupport::writeFile(app + QStringLiteral("/old-marker"), "old");

    platform::UiServices::setInstance(nullptr);
    const std::unique_ptr<void, std::function<void(void*)>> scripted(
        this, [this](void*) { platform::UiServices::setInstance(mUi.get()); });

    // The panel's item of the player in the list it shows, once the
    // listing holds it.
    const auto playerItem = [](QFileDialog* panel, QAbstractItemView** view) {
        // Qt's dialog holds a detailed tree and a plain list and shows one of them, so the visible
        // one is used. The folder is read in the background; until the player's row turns up the
        // result is an invalid index and the caller tries again at the next tick.
        auto* list = panel->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
        if (!list || !list->isVisible())
            list = panel->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        *view = list;
        if (!list || !list->isVisible() || !list->model())
            return QModelIndex();
        for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
            const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
            if (index.data().toString() == QLatin1String("Demo Player.app"))
                return index;
        }
        return QModelIndex();
    };
    // Every way gets a panel of its own. The first way covers two ways of naming the player within
    // a single panel: accepting the offered name, then picking the player in the list.
    enum class Way { OfferedNameThenPicked, DoubleClicked };
    for (const Way way : {Way::OfferedNameThenPicked, Way::DoubleClicked}) {
        SCOPED_TRACE(way == Way::DoubleClicked ? "double clicked" : "offered name, then picked and saved");
        QStringList questions;
        QStringList panelFolders; // where the panel was each time it was looked at after a question
        QString nameShown;
        bool saveOffered = false;
        // Position in the script. For the offered name, 0 presses Return, 1 waits for the
        // cancelled question and clicks the player, 2 reads what the panel shows and presses Save,
        // and 3 is the end. The double click is sent from step 0.
        int step = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                // A box still open at the next tick would be recorded again. The answers below are
                // therefore sent with no delay, so that the box is closed before the timer comes
                // round.
                questions << box->text();
                // The first question of the offered name is cancelled with
                // Escape; the others are answered Replace.
                if (way == Way::OfferedNameThenPicked && questions.size() == 1) {
                    QTimer::singleShot(0, box, [box] { QTest::keyClick(box, Qt::Key_Escape); });
                    return;
                }
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == QLatin1String("Replace"))
                        QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
                return;
            }
            auto* panel = qobject_cast<QFileDialog*>(modal);
            if (!panel || !panel->isVisible())
                return;
            // A panel that went into the player has lost the way: noted,
            // and closed.
            if (QDir::cleanPath(panel->directory().absolutePath()) != folder) {
                panelFolders << panel->directory().absolutePath();
                panel->reject();
                return;
            }
            QAbstractItemView* list = nullptr;
            const QModelIndex item = playerItem(panel, &list);
            // The listing is not ready yet; step is unchanged, so the next tick tries the same
            // step again.
            if (!item.isValid())
                return;
            auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* box = panel->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            ASSERT_TRUE(name && box);
            QPushButton* save = box->button(QDialogButtonBox::Save);
            ASSERT_TRUE(save);
            // visualRect is in viewport coordinates, which is why the clicks go to the viewport
            // and not to the view.
            const QPoint at = list->visualRect(item).center();
            if (step == 0 && way == Way::OfferedNameThenPicked) {
                step = 1;
                EXPECT_EQ(name->text(), QStringLiteral("Demo Player"));
                QTimer::singleShot(0, name, [name] { QTest::keyClick(name, Qt::Key_Return); });
            } else if (step == 1 && questions.size() == 1) {
                // While the question is open the box is the active modal window and this branch is
                // not reached. Getting here with one question recorded means that Escape closed
                // the box and left the panel up.
                step = 2;
                panelFolders << panel->directory().absolutePath();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            } else if (step == 2) {
                // What the panel shows once the click is handled.
                step = 3;
                nameShown = name->text();
                // The button's text may hold the & of its keyboard shortcut, so "&Save" is
                // compared as "Save". Qt's dialog can relabel this button Open when a folder is
                // selected, and an application is a folder on disk, so the label shows whether the
                // panel treats it as something to save over.
                saveOffered = save->isEnabled() && save->text().remove(QLatin1Char('&')) == QLatin1String("Save");
                QTimer::singleShot(0, save, [save] { QTest::mouseClick(save, Qt::LeftButton); });
            } else if (step == 0 && way == Way::DoubleClicked) {
                step = 1;
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                // The plain click above opens nothing and is sent at once. The double click brings
                // up the question, so it is put off until this handler has returned and the timer
                // can see the box.
                QTimer::singleShot(0, list, [list, at] { QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at); });
            }
        });
        poll.start(20);
        trigger(ANMenuTags::kTagMakePlayer, true);
        poll.stop();

        const QString question = QStringLiteral("\"Demo Player.app\" already exists. Do you want to replace it?");
        if (way == Way::OfferedNameThenPicked) {
            EXPECT_EQ(questions, (QStringList{question, question}));
            // One entry, noted after the cancelled question, is expected. A panel that had moved
            // to another folder would have added that folder to the list.
            EXPECT_EQ(panelFolders, QStringList{folder});
            EXPECT_EQ(nameShown, QStringLiteral("Demo Player.app"));
            EXPECT_TRUE(saveOffered);
        } else {
            EXPECT_EQ(questions, QStringList{question});
        }
        EXPECT_TRUE(platform::dictGet(settingsOf(app), QStringLiteral("embeddedAnimation")).boolValue());
        EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("/old-marker")));
        EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("/Demo Player.app")));
        // Exactly one application may be left. This would catch a doubled extension, such as Demo
        // Player.app.app, or a second player made under another name.
        EXPECT_EQ(listed(folder).filter(QStringLiteral(".app")), QStringList{QStringLiteral("Demo Player.app")});
        // Puts the marker into the player just made, so that the next way again finds an old
        // player to replace.
        testsupport::writeFile(app + QStringLiteral("/old-marker"), "old");
    }
    EXPECT_TRUE(QFileInfo::exists(trashFiles() + QStringLiteral("/Demo Player.app/old-marker")));
}

TEST_F(MakePlayerTest, AnExistingPlayerIsReplacedAndTheOldOneGoesToTheTrash)
{
    namedDocument();
    const QString app = mScratch.file("out/Show Player.app");
    QDir().mkpath(app);
    testsupport::writeFile(app + QStringLiteral("/old-marker"), "old");
    choose(true);
    // This answer carries the extension already, and the player must land at exactly this path,
    // without a second .app.
    mUi->savePanelAnswers.push_back(app);
    mMain->MakePlayer(nullptr);
    EXPECT_TRUE(mUi->alerts.empty());
    EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("/old-marker")));
    EXPECT_TRUE(platform::dictGet(settingsOf(app), QStringLiteral("embeddedAnimation")).boolValue());
    EXPECT_TRUE(QFileInfo::exists(trashFiles() + QStringLiteral("/Show Player.app/old-marker")));
}

// The made player's desktop entry is named after it, whatever its file
// name holds; each entry validates.
TEST_F(MakePlayerTest, ThePlayersDesktopEntryNamesItWhateverItsNameHolds)
{
    // The validator is a requirement: where desktop-file-validate is not installed the test fails
    // and is not skipped.
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    ASSERT_FALSE(validator.isEmpty());
    // Backslash, newline, tab and carriage return become the escapes of the desktop entry format,
    // and a leading space becomes \s. Other control characters are dropped, percent signs stay,
    // and an empty name falls back to "Animora Player". The literal after \x01 is split because
    // the b and e of "bell" are hexadecimal digits and would otherwise be read as part of the
    // escape.
    const struct {
        QString name;
        QString expected;
    } cases[] = {
        {QStringLiteral("Show Player"), QStringLiteral("Show Player")},
        {QStringLiteral("Back\\slash"), QStringLiteral("Back\\\\slash")},
        {QStringLiteral("Two\nlines\tand\rtab"), QStringLiteral("Two\\nlines\\tand\\rtab")},
        {QStringLiteral(" Lead\x01" "bell\x7f"), QStringLiteral("\\sLeadbell")},
        {QStringLiteral("Caf\u00e9 \u2014 %1 %2"), QStringLiteral("Caf\u00e9 \u2014 %1 %2")},
        {QString(), QStringLiteral("Animora Player")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QByteArray entry = GVMainMakePlayer::PlayerDesktopEntry(c.name);
        // Compares whole lines, so a line break left unescaped in the name would cut the Name line
        // short and fail here.
        EXPECT_TRUE(QString::fromUtf8(entry).split(QLatin1Char('\n')).contains(QStringLiteral("Name=") + c.expected))
            << entry.toStdString();
        // The validator expects the .desktop extension and complains about a file without it.
        const QString file = mScratch.file("entry.desktop");
        testsupport::writeFile(file, entry);
        QProcess validate;
        // Messages on the error channel are read together with the normal output. As the output
        // must be empty, a mere warning fails the test even when the exit code is 0.
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(validator, {file});
        ASSERT_TRUE(validate.waitForFinished(30000));
        EXPECT_EQ(validate.exitCode(), 0);
        EXPECT_EQ(validate.readAll().trimmed().toStdString(), "");
    }
}

// A failure on the way leaves no half-made player, nor anything hidden
// beside it, and an earlier player at that place stays as it was. A
// failure the system explains (here a file size limit standing for a full
// disk) says the system's reason.
TEST_F(MakePlayerTest, AFailureLeavesNoHalfMadePlayerAndKeepsTheOneThere)
{
    namedDocument();
    const QString out = mScratch.file("out");
    const QString app = out + QStringLiteral("/Broken.app");
    QDir().mkpath(app);
    testsupport::writeFile(app + QStringLiteral("/old-marker"), "old");
    // The two cases fail at different points: one while the player is being copied, the other
    // later, when the embedded document is given its name. The system supplies a reason for the
    // first of these alone, so the other expects an empty one.
    const struct {
        const char* name;
        bool inTheWay;         // a file where the document's renamed copy must go
        qint64 fileSizeLimit;  // 0: none
        QString message;
        QString reason;
    } cases[] = {
        {"the embedded document cannot be renamed", true, 0,
         QStringLiteral("Cannot set the proper name to the embedded animation within the Player."), QString()},
        {"the player cannot be copied", false, 2048, QStringLiteral("Cannot create the Animora Player."),
         QStringLiteral("Reason: %1.").arg(QString::fromLocal8Bit(strerror(EFBIG)))},
    };
    // With 8192 bytes this file is past the 2048 byte limit, so copying the player fails on it in
    // the second case. The first case sets no limit and copies it whole.
    testsupport::writeFile(mPlayer + QStringLiteral("/Contents/Resources/Large.bin"), QByteArray(8192, 'x'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lies in the document's folder and is copied with it, so the copy already holds an
        // EmbeddedAnimation.anm when Show.anm should get that name. The round without it removes
        // what the earlier round wrote.
        const QString inTheWay = mScratch.file("docs/Show/EmbeddedAnimation.anm");
        if (c.inTheWay)
            testsupport::writeFile(inTheWay, "in the way");
        else
            QFile::remove(inTheWay);
        choose(true);
        mUi->alerts.clear();
        mUi->savePanelAnswers.push_back(app);
        mUi->expectAlerts(1);
        if (c.fileSizeLimit > 0) {
            // Passing the limit fails the write and raises no signal.
            struct sigaction ignore {}, previous {};
            // SIGXFSZ ends the process by default. When it is ignored the write fails with EFBIG
            // instead, and the text of that error is what the case expects after "Reason: ".
            ignore.sa_handler = SIG_IGN;
            ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
            rlimit old{};
            ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
            rlimit small = old;
            // Lowers the soft limit and leaves the hard one as it was, since a process without
            // privileges may raise its soft limit again only as far as the hard one.
            small.rlim_cur = rlim_t(c.fileSizeLimit);
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
            mMain->MakePlayer(nullptr);
            // The limit holds for the whole process, including whatever the checks below might
            // write, so it is lifted straight after the call. The signal's old handling returns
            // after that, so the low limit is at no time in force with the default action.
            setrlimit(RLIMIT_FSIZE, &old);
            sigaction(SIGXFSZ, &previous, nullptr);
        } else {
            mMain->MakePlayer(nullptr);
        }
        ASSERT_EQ(mUi->alerts.size(), 1u);
        EXPECT_EQ(mUi->alerts[0].message, c.message);
        EXPECT_EQ(mUi->alerts[0].reason.toStdString(), c.reason.toStdString());
        // listed shows hidden entries too, so a single name here also rules out a hidden part left
        // beside the player.
        EXPECT_EQ(listed(out).join(QLatin1Char('|')).toStdString(), "Broken.app");
        EXPECT_EQ(listed(app).join(QLatin1Char('|')).toStdString(), "old-marker");
    }
}

// Make Player killed while it copies the player, or while it embeds the
// document (here by the file size limit, which ends the process with a
// signal as a kill does): nothing is left under the chosen name but the
// player that was there, and the next player made in that folder removes
// the hidden part the killed one left.
TEST_F(MakePlayerTest, AKilledMakePlayerLeavesNoHalfMadePlayer)
{
    const QString outVariable = QStringLiteral("ANIMORA_KILLED_MAKE_PLAYER_FOLDER");
    // This branch is the child's. The variable tells the child from the parent that started it and
    // carries the folder to save in, which belongs to the parent and so is still there for
    // checking after the child has died.
    if (qEnvironmentVariableIsSet("ANIMORA_KILLED_MAKE_PLAYER_FOLDER")) {
        const QString out = qEnvironmentVariable("ANIMORA_KILLED_MAKE_PLAYER_FOLDER");
        namedDocument();
        // One megabyte, 1048576 bytes, against a limit of 262144 set below. Where the file is put
        // decides which copy is cut short: that of the player or that of the document's folder.
        const QByteArray large(1 << 20, 'x');
        if (qEnvironmentVariable("ANIMORA_KILLED_MAKE_PLAYER_STEP") == QLatin1String("player"))
            testsupport::writeFile(mPlayer + QStringLiteral("/Contents/Resources/Large.bin"), large);
        else
            testsupport::writeFile(mScratch.file("docs/Show/Large.mov"), large);
        choose(true);
        mUi->savePanelAnswers.push_back(out + QStringLiteral("/Show Player"));
        // Comes after the large file is written, as that write would pass the limit itself, and
        // right before the command that is to be killed.
        testsupport::dieWhenAFileGrowsPast(256 * 1024);
        mMain->MakePlayer(nullptr);
        // Reached only if the child survives. GoogleTest then prints "Failure", which the parent
        // looks for in the child's output.
        ADD_FAILURE() << "Make Player was not cut short";
        return;
    }
    for (const char* step : {"player", "document"}) {
        SCOPED_TRACE(step);
        // Each step has a folder of its own, so the part left by one killed child cannot be
        // counted in the other round.
        const QString out = mScratch.file(QStringLiteral("out-%1").arg(QLatin1String(step)));
        const QString app = out + QStringLiteral("/Show Player.app");
        QDir().mkpath(app);
        testsupport::writeFile(app + QStringLiteral("/old-marker"), "old");
        const testsupport::ChildEnd end = testsupport::runTestInChild(
            outVariable, out, {QStringLiteral("ANIMORA_KILLED_MAKE_PLAYER_STEP=%1").arg(QLatin1String(step))});
        ASSERT_TRUE(end.finished);
        EXPECT_TRUE(end.crashed) << end.output.toStdString();
        // Keeps a child that broke off for a reason of its own from passing as the expected kill:
        // a failed check before the crash would show in its output.
        EXPECT_FALSE(end.output.contains(QLatin1String("Failure"))) << end.output.toStdString();

        const QStringList left = listed(out);
        // Two entries: the player that was there before and one part of the killed run. The loop
        // below accepts no other name than these.
        ASSERT_EQ(left.size(), 2) << left.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(left.contains(QStringLiteral("Show Player.app")));
        EXPECT_EQ(listed(app).join(QLatin1Char('|')).toStdString(), "old-marker");
        for (const QString& name : left)
            EXPECT_TRUE(name == QStringLiteral("Show Player.app") || platform::isPartName(name)) << name.toStdString();

        // The parent now makes a player in the same folder with its own document and applications.
        // The single entry expected afterwards shows both that the old player was replaced and
        // that the dead child's part was cleared away.
        namedDocument();
        choose(true);
        mUi->savePanelAnswers.push_back(app);
        mMain->MakePlayer(nullptr);
        EXPECT_TRUE(mUi->alerts.empty()) << qPrintable(mUi->alerts.empty() ? QString() : mUi->alerts[0].message);
        EXPECT_EQ(listed(out).join(QLatin1Char('|')).toStdString(), "Show Player.app");
        EXPECT_TRUE(QFileInfo::exists(app + QStringLiteral("/Contents/Resources/EmbeddedAnimation/EmbeddedAnimation.anm")));
        EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("/old-marker")));
    }
}

} // namespace
