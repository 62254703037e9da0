#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Document/GVPreferences.h"
#include "Classes/Shell/GVMainMakePlayer.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/Resources.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>

using namespace filetest;
using platform::Dict;
using platform::UiServices;

namespace {

const QString kMakePlayer = QStringLiteral("Make Player");

// An editor and a player application side by side in a folder of the
// scratch space: X.app/Contents/Linux/<program>, Contents/Resources and
// the AppRun link.
class MakePlayerTest : public FileCommandsFixture {
protected:
    void SetUp() override
    {
        FileCommandsFixture::SetUp();
        makeApplications(mScratch.file("apps"));
    }
    void TearDown() override
    {
        platform::setResourcesPathOverride(testsupport::sourceResourcesPath());
        platform::setPlayer(false);
        FileCommandsFixture::TearDown();
    }
    void makeApplications(const QString& folder)
    {
        mApps = folder;
        mPlayer = folder + QStringLiteral("/Animora Player.app");
        QDir().mkpath(mPlayer + QStringLiteral("/Contents/Linux"));
        QDir().mkpath(mPlayer + QStringLiteral("/Contents/Resources"));
        const QString program = mPlayer + QStringLiteral("/Contents/Linux/animora-player");
        testsupport::writeFile(program, "#!/bin/sh\n");
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
        testsupport::writeFile(mPlayer + QStringLiteral("/Contents/Resources/ParametersList.txt"), "p");
        QFile::link(QStringLiteral("Contents/Linux/animora-player"), mPlayer + QStringLiteral("/AppRun"));
        QDir().mkpath(folder + QStringLiteral("/Animora.app/Contents/Linux"));
        mMain->makePlayer().setEditorApplicationFolder(folder + QStringLiteral("/Animora.app"));
    }
    // A named document with a media file, saved in docs/Show.
    QString namedDocument()
    {
        QDir().mkpath(mScratch.file("docs"));
        const QString path = saveAsNamed(mScratch.file("docs/Show"));
        testsupport::writeFile(mScratch.file("docs/Show/clip.aif"), "a");
        return path;
    }
    static Dict settingsOf(const QString& app)
    {
        const auto v = platform::plist::readFile(app + QStringLiteral("/Contents/Resources/PlayerDict.plist"));
        return v && v->isDict() ? v->toDict() : Dict();
    }
    void choose(bool embed, const QString& firstPath = QString(), bool fullScreen = false, bool hideCursor = false)
    {
        mMain->oPlayerEmbedAnimation()->button(embed ? 1 : 0)->setChecked(true);
        mMain->oPlayerFirstAnimationPath()->setText(firstPath);
        mMain->oPlayerFullScreen()->setChecked(fullScreen);
        mMain->oPlayerHideMouseCursor()->setChecked(hideCursor);
    }

    QString mApps;
    QString mPlayer;
};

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
    choose(true);
    // What the panel offers when it opens; then the user picks embedding
    // all the same.
    bool embedOffered = true;
    int choiceShown = -1;
    QString embedTip;
    mUi->onPanelAccessory = [&](QWidget*) {
        QAbstractButton* embed = mMain->oPlayerEmbedAnimation()->button(1);
        embedOffered = embed->isEnabled();
        embedTip = embed->toolTip();
        choiceShown = mMain->oPlayerEmbedAnimation()->checkedId();
        embed->setChecked(true);
        mUi->onPanelAccessory = nullptr;
    };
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
    mUi->onPanelAccessory = [&](QWidget*) { embedOffered = mMain->oPlayerEmbedAnimation()->button(1)->isEnabled(); };
    mMain->MakePlayer(nullptr);
    EXPECT_TRUE(embedOffered);
    mUi->onPanelAccessory = nullptr;
}

TEST_F(MakePlayerTest, AnEmbeddedPlayerCarriesTheWholeDocumentFolderAndItsSettings)
{
    namedDocument();
    testsupport::writeFile(mScratch.file("docs/Show/unused.png"), "u");
    mMain->oPrefObj()->mPrefDict()[QStringLiteral("metadata")] = Dict{{QStringLiteral("authors"), platform::Value("Me")}};
    mMain->recentDocuments().NoteRecentDocument(QStringLiteral("/private/secret.anm"));
    choose(true, QString(), true, true);
    const QString app = mScratch.file("out/Show Player.app");
    mUi->savePanelAnswers.push_back(mScratch.file("out/Show Player"));
    mMain->MakePlayer(nullptr);
    EXPECT_TRUE(mUi->alerts.empty()) << qPrintable(mUi->alerts.empty() ? QString() : mUi->alerts[0].message);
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
    ASSERT_FALSE(prefs.empty());
    EXPECT_FALSE(platform::dictHas(prefs, QStringLiteral("metadata")));
    EXPECT_FALSE(platform::dictHas(prefs, QStringLiteral("recentDocuments")));
    for (const char* key : {"browserScanFolder", "exportFrameLastFolderChosen", "exportMovieLastFolderChosen"})
        EXPECT_EQ(platform::dictGet(prefs, QString::fromLatin1(key)).toString(), QStringLiteral("/")) << key;
    // The editor's own preferences keep their metadata.
    EXPECT_TRUE(platform::dictHas(mMain->oPrefObj()->mPrefDict(), QStringLiteral("metadata")));

    // The player reads what was written: the file it opens, and its
    // preferences from "prefDict".
    const QString resources = app + QStringLiteral("/Contents/Resources");
    const QString toOpen = GVMain::PlayerFileToOpen(settings, resources, app);
    EXPECT_EQ(toOpen, embedded + QStringLiteral("/EmbeddedAnimation.anm"));
    platform::setResourcesPathOverride(resources);
    platform::setPlayer(true);
    GVPreferences playerPrefs;
    playerPrefs.ReadPreferences();
    EXPECT_EQ(platform::dictGet(playerPrefs.mPrefDict(), QStringLiteral("browserScanFolder")).toString(), QStringLiteral("/"));
    EXPECT_FALSE(platform::dictHas(playerPrefs.mPrefDict(), QStringLiteral("metadata")));
}

TEST_F(MakePlayerTest, AChangedDocumentIsSavedBeforeItIsEmbedded)
{
    const QString path = namedDocument();
    changeDocument(3210);
    choose(true);
    mUi->alertAnswers.push_back(UiServices::AlertSecondButtonReturn); // Cancel
    mUi->savePanelAnswers.push_back(mScratch.file("out/P"));
    mMain->MakePlayer(nullptr);
    EXPECT_FALSE(QFileInfo::exists(mScratch.file("out/P.app")));
    EXPECT_NE(endTimeInFile(path), 3210);

    mUi->alertAnswers.push_back(UiServices::AlertFirstButtonReturn); // Save
    mUi->savePanelAnswers.push_back(mScratch.file("out/P"));
    mMain->MakePlayer(nullptr);
    EXPECT_EQ(endTimeInFile(path), 3210);
    EXPECT_EQ(endTimeInFile(mScratch.file("out/P.app/Contents/Resources/EmbeddedAnimation/EmbeddedAnimation.anm")), 3210);
}

// The first animation lies in the folder where the player is saved, or
// below it; compared component by component.
TEST_F(MakePlayerTest, TheFirstAnimationPathIsRelativeToThePlayersFolder)
{
    QDir().mkpath(mScratch.file("out/sub"));
    QDir().mkpath(mScratch.file("out2"));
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
            EXPECT_EQ(GVMain::PlayerFileToOpen(settings, mScratch.file("out/Kiosk.app/Contents/Resources"),
                                               mScratch.file("out/Kiosk.app")),
                      c.first);
        }
        QDir(mScratch.file("out/Kiosk.app")).removeRecursively();
    }
}

// A player made where the player, the editor, the embedded document or
// what holds them lies would delete them or copy into itself.
TEST_F(MakePlayerTest, TargetsThatHoldTheSourcesAreRefusedAndNothingIsDeleted)
{
    const QString path = namedDocument();
    // Applications inside a folder whose name ends like an application.
    makeApplications(mScratch.file("Suite.app"));
    const QString targets[] = {
        mPlayer,                                   // the player it copies
        mApps + QStringLiteral("/Animora.app"),    // the editor
        mApps,                                     // the folder holding both
        mPlayer + QStringLiteral("/Contents/Inner.app"),
        mScratch.file("docs/Show/Inside.app"),     // inside the embedded document
        mScratch.file("docs/Show/../Show/In.app"), // the same, spelled loosely
    };
    choose(true);
    for (const QString& target : targets) {
        mUi->alerts.clear();
        mUi->savePanelAnswers.push_back(target);
        mUi->expectAlerts(1);
        mMain->MakePlayer(nullptr);
        ASSERT_EQ(mUi->alerts.size(), 1u) << qPrintable(target);
        EXPECT_TRUE(mUi->alerts[0].message.startsWith(QStringLiteral("Cannot create the Player at")))
            << qPrintable(mUi->alerts[0].message);
        EXPECT_TRUE(QFileInfo(mPlayer + QStringLiteral("/Contents/Linux/animora-player")).isExecutable());
        EXPECT_TRUE(QFileInfo::exists(mApps + QStringLiteral("/Animora.app/Contents/Linux")));
        EXPECT_TRUE(QFileInfo::exists(path));
        EXPECT_FALSE(QFileInfo::exists(mScratch.file("docs/Show/Inside.app")));
    }
}

TEST_F(MakePlayerTest, AnExistingPlayerIsReplacedAndTheOldOneGoesToTheTrash)
{
    namedDocument();
    const QString app = mScratch.file("out/Show Player.app");
    QDir().mkpath(app);
    testsupport::writeFile(app + QStringLiteral("/old-marker"), "old");
    choose(true);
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
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    ASSERT_FALSE(validator.isEmpty());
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
        EXPECT_TRUE(QString::fromUtf8(entry).split(QLatin1Char('\n')).contains(QStringLiteral("Name=") + c.expected))
            << entry.toStdString();
        const QString file = mScratch.file("entry.desktop");
        testsupport::writeFile(file, entry);
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(validator, {file});
        ASSERT_TRUE(validate.waitForFinished(30000));
        EXPECT_EQ(validate.exitCode(), 0);
        EXPECT_EQ(validate.readAll().trimmed().toStdString(), "");
    }
}

TEST_F(MakePlayerTest, AFailureAfterTheCopyLeavesNoHalfMadePlayer)
{
    namedDocument();
    // A file where the document's renamed copy must go makes the rename fail.
    testsupport::writeFile(mScratch.file("docs/Show/EmbeddedAnimation.anm"), "in the way");
    choose(true);
    mUi->savePanelAnswers.push_back(mScratch.file("out/Broken"));
    mUi->expectAlerts(1);
    mMain->MakePlayer(nullptr);
    ASSERT_EQ(mUi->alerts.size(), 1u);
    EXPECT_EQ(mUi->alerts[0].message,
              QStringLiteral("Cannot set the proper name to the embedded animation within the Player."));
    EXPECT_FALSE(QFileInfo::exists(mScratch.file("out/Broken.app")));
}

} // namespace
