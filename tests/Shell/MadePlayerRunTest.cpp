// A made player as the person it is handed starts it: made through File >
// Make Player from the build's editor, copied elsewhere (links kept, or
// followed as an archive does), then started by its AppRun or given to the
// player on the command line, each a real process under a window manager,
// playing its show. Its folder is a complete AppDir. Handed to a running
// player by a drop, or at launch, the player plays it too.
#include "tests/Shell/FileCommandsTestSupport.h"
#include "tests/Shell/LaunchedPrograms.h"

#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Stage/GVGLView.h"
#include "Platform/Resources.h"
#include "tests/Platform/Media/SyntheticMedia.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCursor>
#include <QMessageBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <optional>

using namespace filetest;
using launched::DisplayWindows;
using launched::RunningProgram;

namespace {

// The program's own alerts and open panels, noted as they are asked.
class RealModalsUi : public platform::ScriptedUiServices {
public:
    int runAlert(const platform::AlertRequest& request) override
    {
        alerts.push_back(request);
        return mQt.runAlert(request);
    }
    QStringList runOpenPanel(const platform::OpenPanelRequest& request) override
    {
        openPanels.push_back(request);
        return mQt.runOpenPanel(request);
    }

private:
    platform::QtUiServices mQt;
};

// Whether the pointer is hidden over the program's windows.
bool pointerHidden()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::BlankCursor;
}

// From its making until it goes, looks at each modal window that comes up
// as a user would: notes whether the pointer was hidden over it, then
// answers it (an alert with its first button, a file panel with Cancel).
class ModalAnswerer {
public:
    struct Seen {
        QString kind;
        bool pointerHidden;
    };
    std::vector<Seen> seen;

    ModalAnswerer()
    {
        QObject::connect(&mPoll, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // One answered may take a turn of the events to go.
            if (!modal || modal == mAnswered)
                return;
            auto* box = qobject_cast<QMessageBox*>(modal);
            auto* panel = qobject_cast<QFileDialog*>(modal);
            if (!box && !panel)
                return; // the loading window, which goes by itself
            mAnswered = modal;
            seen.push_back({QString::fromLatin1(modal->metaObject()->className()), pointerHidden()});
            if (box && !box->buttons().isEmpty())
                QTest::mouseClick(box->buttons().constFirst(), Qt::LeftButton);
            else if (panel)
                panel->reject();
        });
        mPoll.start(20);
    }

private:
    QTimer mPoll;
    QPointer<QWidget> mAnswered;
};

constexpr qint64 kMadePlayerBudget = 15 * 1024 * 1024;

class MadePlayerRunTest : public FileCommandsFixture {
protected:
    void SetUp() override
    {
        FileCommandsFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The player the build laid out beside its editor is the one copied.
        mMain->makePlayer().setEditorApplicationFolder(testsupport::buildFolder() + QStringLiteral("/Animora.app"));
    }

    // A saved show whose cube turns and travels over its whole length;
    // with a sound, the player loads its sound output module as it plays.
    QString movingShow(const QString& folder, bool withSound = false)
    {
        const std::vector<GVTreeNode*> before = children();
        trigger(4003); // Objects > Cube
        GVTreeNode* cube = added(before);
        EXPECT_NE(cube, nullptr);
        if (!cube)
            return QString();
        ANSpriteAnimation* p = cube->mSpriteOfItem()->mParams();
        for (const auto& [channel, first, last] : {std::tuple{0, -150.0f, 150.0f}, std::tuple{4, 0.0f, 330.0f}}) {
            p->AddKeyFrameToAxis(channel, 0, first, true);
            p->AddKeyFrameToAxis(channel, 299, last, true);
        }
        doc()->setMEndTime(299);
        const QString saved = saveAsNamed(folder);
        if (withSound) {
            // Kept where it is (not copied into the show's folder), which
            // it outlives.
            mMain->oPrefObj()->mPrefDict()[QStringLiteral("importFileMode")] = 1;
            const QString tone = mScratch.file("tone.wav");
            EXPECT_TRUE(mediatest::writeWav(tone, 8000, 2, 10.0));
            mMain->oSpritesObj()->SelectSprite(nullptr, false);
            EXPECT_TRUE(doc()->ImportDraggedFiles({tone}, QPointF(0, 0)));
            EXPECT_TRUE(mMain->SaveTheFile());
        }
        return saved;
    }
    // File > Make Player, answered as the user chooses; the made folder.
    QString makePlayer(const QString& answer, bool embed, const QString& firstAnimation, bool fullScreen,
                       bool hideMouseCursor = false)
    {
        mMain->oPlayerEmbedAnimation()->button(embed ? 1 : 0)->setChecked(true);
        mMain->oPlayerFirstAnimationPath()->setText(firstAnimation);
        mMain->oPlayerFullScreen()->setChecked(fullScreen);
        mMain->oPlayerHideMouseCursor()->setChecked(hideMouseCursor);
        mUi->savePanelAnswers.push_back(answer);
        mMain->MakePlayer(nullptr);
        EXPECT_TRUE(mUi->alerts.empty()) << qPrintable(mUi->alerts.empty() ? QString() : mUi->alerts[0].message);
        return answer + QStringLiteral(".app");
    }
    static bool copy(const QStringList& arguments)
    {
        QProcess cp;
        cp.setProcessChannelMode(QProcess::MergedChannels);
        cp.start(QStringLiteral("cp"), arguments);
        const bool done = cp.waitForFinished(60000) && cp.exitStatus() == QProcess::NormalExit && cp.exitCode() == 0;
        EXPECT_TRUE(done) << "cp " << qPrintable(arguments.join(QLatin1Char(' '))) << ": " << cp.readAll().toStdString();
        return done;
    }

    // Starts the program, finds its window (its title starting with
    // `title`, or covering the screen), and expects what it shows to keep
    // moving: three different pictures in a row, where a still show would
    // settle on one. Its window (its own, or the full screen it is held
    // in) is then closed as the window manager's close button does, and
    // the program ends cleanly.
    void expectPlaying(const QStringList& argv, const QString& title, bool fullScreen)
    {
        DisplayWindows display;
        ASSERT_TRUE(display.connected());
        RunningProgram running;
        running.process.setWorkingDirectory(mScratch.path());
        running.process.setProcessChannelMode(QProcess::MergedChannels);
        running.process.start(argv.value(0), argv.mid(1));
        ASSERT_TRUE(running.process.waitForStarted(10000)) << qPrintable(argv.value(0));
        QStringList seen;
        const std::optional<DisplayWindows::Window> window = display.waitForWindow(
            running.process,
            [&](const DisplayWindows::Window& w, const QRect& place) {
                return fullScreen ? place == display.screen() : w.title.startsWith(title);
            },
            seen);
        ASSERT_TRUE(window.has_value()) << "no window " << (fullScreen ? "covering the screen" : "titled ")
                                        << qPrintable(title) << "; shown: " << qPrintable(seen.join(QStringLiteral(", ")))
                                        << "; output:\n"
                                        << running.process.readAll().toStdString();

        QImage last = display.grab(window->id);
        int changes = 0;
        QSet<QRgb> colours;
        QDeadlineTimer playing(30000);
        while (changes < 3 && !playing.hasExpired() && !running.process.waitForFinished(100)) {
            const QImage now = display.grab(window->id);
            if (!now.isNull() && now != last) {
                ++changes;
                last = now;
            }
        }
        for (int y = 0; y < last.height(); y += 7)
            for (int x = 0; x < last.width(); x += 7)
                colours.insert(last.pixel(x, y));
        EXPECT_EQ(changes, 3) << "the show does not play";
        EXPECT_GT(colours.size(), 2) << "nothing is drawn";
        // Everything it loads at first use (the sound output) is found.
        const QByteArray output = running.process.readAll();
        EXPECT_FALSE(output.contains("could not be loaded")) << output.toStdString();
        running.expectClosesCleanly(display, window->id);
    }

    // The AppDir at the top of a made folder: AppRun starts the player, the
    // one desktop entry validates, names the player and the icon beside it.
    void expectAppDir(const QString& folder, const QString& name)
    {
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/AppRun")).isExecutable());
        const QStringList entries = QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files);
        ASSERT_EQ(entries.size(), 1) << qPrintable(entries.join(QLatin1Char(' ')));
        const QString entry = folder + QLatin1Char('/') + entries[0];
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(QStringLiteral("desktop-file-validate"), {entry});
        ASSERT_TRUE(validate.waitForFinished(30000));
        EXPECT_EQ(validate.exitCode(), 0);
        EXPECT_EQ(validate.readAll().trimmed().toStdString(), "");
        std::map<QString, QString> keys;
        for (const QString& line : QString::fromUtf8(testsupport::readFile(entry)).split(QLatin1Char('\n')))
            if (const qsizetype equals = line.indexOf(QLatin1Char('=')); equals > 0)
                keys[line.left(equals)] = line.mid(equals + 1);
        EXPECT_EQ(keys[QStringLiteral("Name")], name);
        EXPECT_EQ(keys[QStringLiteral("Exec")], QStringLiteral("AppRun"));
        for (const QString& icon : {folder + QLatin1Char('/') + keys[QStringLiteral("Icon")] + QStringLiteral(".png"),
                                    folder + QStringLiteral("/.DirIcon")}) {
            QImageReader reader(icon);
            EXPECT_EQ(reader.format(), QByteArray("png")) << qPrintable(icon);
            EXPECT_GE(reader.size().width(), 128) << qPrintable(icon);
        }
    }

};

TEST_F(MadePlayerRunTest, AMadePlayerCopiedElsewhereStartsByItsAppRunAndThroughThePlayer)
{
    testsupport::ScopedWindowManager manager;
    ASSERT_TRUE(manager.running());
    ASSERT_FALSE(movingShow(mScratch.file("docs/Show"), true).isEmpty());
    const QString made = makePlayer(mScratch.file("made/Show Player"), true, QString(), false);
    {
        SCOPED_TRACE("as made");
        expectAppDir(made, QStringLiteral("Show Player"));
    }
    // It weighs little more than its show.
    if (!testsupport::kAddressSanitized) {
        EXPECT_LE(launched::folderBytes(made)
                      - launched::folderBytes(made + QStringLiteral("/Contents/Resources/EmbeddedAnimation")),
                  kMadePlayerBudget);
    }

    // Handed on: copied as it is, and by a copy that followed its links
    // (AppRun then is a copy of the program); the made folder goes.
    QDir().mkpath(mScratch.file("copies/kept"));
    QDir().mkpath(mScratch.file("copies/followed"));
    ASSERT_TRUE(copy({QStringLiteral("-r"), made, mScratch.file("copies/kept/")}));
    ASSERT_TRUE(copy({QStringLiteral("-rL"), made, mScratch.file("copies/followed/")}));
    ASSERT_TRUE(QDir(mScratch.file("made")).removeRecursively());
    const QString kept = mScratch.file("copies/kept/Show Player.app");
    const QString followed = mScratch.file("copies/followed/Show Player.app");
    EXPECT_TRUE(QFileInfo(kept + QStringLiteral("/AppRun")).isSymLink());
    EXPECT_FALSE(QFileInfo(followed + QStringLiteral("/AppRun")).isSymLink());
    for (const QString& folder : {kept, followed}) {
        SCOPED_TRACE(folder.toStdString());
        expectAppDir(folder, QStringLiteral("Show Player"));
    }

    const struct {
        const char* how;
        QStringList argv;
    } starts[] = {
        {"its AppRun", {kept + QStringLiteral("/AppRun")}},
        {"the AppRun a copy followed", {followed + QStringLiteral("/AppRun")}},
        {"the player given its folder", {testsupport::playerProgram(), kept}},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.how);
        expectPlaying(start.argv, QStringLiteral("Show Player"), false);
    }
}

// A player that opens its first animation beside it, full screen: the
// folder holding both is copied, and the copy plays its own animation.
TEST_F(MadePlayerRunTest, AFirstAnimationPlayerPlaysTheAnimationBesideItsCopyFullScreen)
{
    testsupport::ScopedWindowManager manager;
    ASSERT_TRUE(manager.running());
    const QString show = movingShow(mScratch.file("kiosk/shows/Intro"));
    ASSERT_FALSE(show.isEmpty());
    makePlayer(mScratch.file("kiosk/Kiosk"), false, show, true);
    ASSERT_TRUE(copy({QStringLiteral("-r"), mScratch.file("kiosk"), mScratch.file("elsewhere")}));
    ASSERT_TRUE(QDir(mScratch.file("kiosk")).removeRecursively());
    expectPlaying({testsupport::playerProgram(), mScratch.file("elsewhere/Kiosk.app")}, QString(), true);
}

// Handed at launch (the command line), a made player runs as it would run
// itself: its settings and preferences are in force, its show opens and
// plays. A made player keeps to its own settings whatever it is handed.
TEST_F(MadePlayerRunTest, HandedAtLaunchThePlayerRunsAsTheMadePlayer)
{
    ASSERT_FALSE(movingShow(mScratch.file("docs/Show")).isEmpty());
    // A preference of the editor's, carried in the made player's settings.
    mMain->oPrefObj()->mPrefDict()[QStringLiteral("madePlayerRunTestMark")] = QStringLiteral("carried");
    const QString made = makePlayer(mScratch.file("made/Show Player"), true, QString(), false);
    relaunchAsPlayer([&](GVMain& main) { EXPECT_TRUE(main.application(nullptr, made)); });

    EXPECT_TRUE(gPlayerSettingsOn);
    EXPECT_EQ(mMain->DocumentFile(), made + QStringLiteral("/Contents/Resources/EmbeddedAnimation/EmbeddedAnimation.anm"));
    EXPECT_EQ(mMain->oStageWindow()->windowTitle(), QStringLiteral("Show Player"));
    EXPECT_TRUE(mMain->mDocObj()->mAnimationObj()->mAnimationOn());
    EXPECT_EQ(platform::dictGet(mMain->oPrefObj()->mPrefDict(), QStringLiteral("madePlayerRunTestMark")).toString(),
              QStringLiteral("carried"));
    EXPECT_TRUE(mUi->alerts.empty());

    // A made player of its own: what it is handed is not opened.
    const QString other = mScratch.file("made/Other.app");
    ASSERT_TRUE(copy({QStringLiteral("-r"), made, other}));
    platform::setPlayedApplicationFolder(QString());
    platform::setResourcesPathOverride(made + QStringLiteral("/Contents/Resources"));
    relaunchAsPlayer([&](GVMain& main) { main.application(nullptr, other); });
    platform::setResourcesPathOverride(testsupport::sourceResourcesPath());
    EXPECT_EQ(platform::playedApplicationFolder(), platform::applicationFolderPath());
    EXPECT_EQ(mMain->oStageWindow()->windowTitle(), QStringLiteral("Show Player"));
}

// A made player whose show is not there says which show it cannot find
// when it starts, and its stage stays empty; so does one that names none,
// or one outside the folder that holds it.
TEST_F(MadePlayerRunTest, AMadePlayerWhoseShowIsMissingSaysSoAtLaunch)
{
    const QString show = movingShow(mScratch.file("out/shows/Intro"));
    ASSERT_FALSE(show.isEmpty());
    const QString gone = makePlayer(mScratch.file("out/Gone"), true, QString(), false);
    ASSERT_TRUE(QDir(gone + QStringLiteral("/Contents/Resources/EmbeddedAnimation")).removeRecursively());
    const QString kiosk = makePlayer(mScratch.file("out/Kiosk"), false, show, true);
    // Settings written by hand: a path that climbs out, and none at all.
    const auto madeWith = [&](const char* name, const QString& firstAnimationPath) {
        const QString made = mScratch.file("out/") + QString::fromLatin1(name);
        EXPECT_TRUE(copy({QStringLiteral("-r"), kiosk, made}));
        platform::Dict settings = *GVMain::MadePlayerSettings(made);
        if (firstAnimationPath.isNull())
            settings.erase(QStringLiteral("firstAnimationPath"));
        else
            settings[QStringLiteral("firstAnimationPath")] = firstAnimationPath;
        EXPECT_TRUE(platform::plist::writeFile(made + QStringLiteral("/Contents/Resources/PlayerDict.plist"),
                                               platform::Value(settings)));
        return made;
    };
    const QString outside = madeWith("Outside.app", QStringLiteral("/../Intro.anm"));
    const QString none = madeWith("None.app", QString());
    ASSERT_TRUE(QFile::remove(show));

    const QString cannotFind = QStringLiteral("The player cannot find its animation:");
    const struct {
        QString folder;
        QString title;
        QString message;
    } cases[] = {
        {gone, cannotFind,
         QStringLiteral("\"Gone.app\" holds no embedded animation: there is no file at %1.")
             .arg(gone + QStringLiteral("/Contents/Resources/EmbeddedAnimation/EmbeddedAnimation.anm"))},
        {kiosk, cannotFind,
         QStringLiteral("\"Kiosk.app\" plays \"/shows/Intro/Intro.anm\" from the folder that holds it: there is no "
                        "file at %1.")
             .arg(show)},
        {outside, cannotFind,
         QStringLiteral("\"Outside.app\" names \"/../Intro.anm\", which is not within the folder that holds it.")},
        {none, QStringLiteral("The player names no animation to play:"), QStringLiteral("None.app")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        mUi->alerts.clear();
        mUi->expectAlerts(1);
        relaunchAsPlayer([&](GVMain& main) { EXPECT_TRUE(main.application(nullptr, c.folder)); });
        platform::setPlayedApplicationFolder(QString());
        ASSERT_EQ(mUi->alerts.size(), 1u);
        EXPECT_EQ(mUi->alerts[0].title, c.title);
        EXPECT_EQ(mUi->alerts[0].message, c.message);
        EXPECT_TRUE(gPlayerSettingsOn);
        EXPECT_TRUE(mMain->DocumentFile().isEmpty());
        EXPECT_EQ(mMain->oStageWindow()->windowTitle(), QStringLiteral("Stage"));
        EXPECT_FALSE(mMain->mDocObj()->mAnimationObj()->mAnimationOn());
    }
}

// Dropped on a running player's stage, a made player's show opens and
// plays in that player, which keeps its own settings (not held full
// screen). One whose animation is missing is refused with an alert and
// the show on the stage stays.
TEST_F(MadePlayerRunTest, DroppedOnThePlayerItsShowOpensAndPlays)
{
    const QString show = movingShow(mScratch.file("out/shows/Intro"));
    ASSERT_FALSE(show.isEmpty());
    const QString embedded = makePlayer(mScratch.file("out/Embedded"), true, QString(), false);
    const QString first = makePlayer(mScratch.file("out/First"), false, show, false);
    QDir().mkpath(mScratch.file("alone"));
    const QString alone = mScratch.file("alone/First.app");
    ASSERT_TRUE(copy({QStringLiteral("-r"), first, alone}));
    relaunchAsPlayer();
    ASSERT_FALSE(gPlayerSettingsOn);
    GVGLView* view = mMain->renderingView();
    ASSERT_NE(view, nullptr);
    mMain->oStageWindow()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mMain->oStageWindow()));

    const auto drop = [&](const QString& folder) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(folder)});
        const QPoint at = view->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &dropped);
        QApplication::processEvents();
        return true;
    };
    const struct {
        QString folder;
        QString opens;
        QString title;
    } cases[] = {
        {embedded, embedded + QStringLiteral("/Contents/Resources/EmbeddedAnimation/EmbeddedAnimation.anm"),
         QStringLiteral("Embedded")},
        {first, show, QStringLiteral("Intro")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        if (ANAnimation* clock = mMain->mDocObj()->mAnimationObj(); clock->mAnimationOn())
            clock->PlayStopMovie();
        ASSERT_TRUE(drop(c.folder));
        EXPECT_EQ(mMain->DocumentFile(), c.opens);
        EXPECT_EQ(mMain->oStageWindow()->windowTitle(), c.title);
        EXPECT_TRUE(mMain->mDocObj()->mAnimationObj()->mAnimationOn());
        EXPECT_FALSE(gPlayerSettingsOn);
        EXPECT_TRUE(mUi->alerts.empty());
    }

    // Its first animation is not beside this copy.
    mUi->expectAlerts(1);
    ASSERT_TRUE(drop(alone));
    EXPECT_EQ(mUi->alerts.size(), 1u);
    EXPECT_EQ(mMain->DocumentFile(), show);
}

// The player's File > Open: its panel takes a made player's folder as it
// takes a document, and the made player's show opens and plays as when
// the folder is given on the command line; a document chosen there opens
// as before, and a folder that is no made player is not taken.
TEST_F(MadePlayerRunTest, ThePlayersFileOpenPlaysAMadePlayersShowAndOpensDocuments)
{
    const QString show = movingShow(mScratch.file("out/shows/Intro"));
    ASSERT_FALSE(show.isEmpty());
    const QString embedded = makePlayer(mScratch.file("out/Embedded"), true, QString(), false);
    relaunchAsPlayer();
    ASSERT_FALSE(gPlayerSettingsOn);
    QAction* open = mMain->menuItemWithTag(GVMain::kTagOpen);
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(mMain->validateMenuItem(open));

    mUi->openPanelAnswers.push_back({embedded});
    open->trigger();
    QApplication::processEvents();
    ASSERT_EQ(mUi->openPanels.size(), 1u);
    const platform::OpenPanelRequest& asked = mUi->openPanels.back();
    EXPECT_EQ(asked.allowedExtensions, (QStringList{QStringLiteral("anm"), QStringLiteral("fdq3d")}));
    ASSERT_TRUE(asked.isPackage);
    EXPECT_TRUE(asked.isPackage(embedded));
    EXPECT_FALSE(asked.isPackage(mScratch.file("out/shows/Intro")));
    EXPECT_TRUE(mUi->alerts.empty());
    EXPECT_EQ(mMain->DocumentFile(), embedded + QStringLiteral("/Contents/Resources/EmbeddedAnimation/EmbeddedAnimation.anm"));
    EXPECT_EQ(mMain->oStageWindow()->windowTitle(), QStringLiteral("Embedded"));
    EXPECT_TRUE(mMain->mDocObj()->mAnimationObj()->mAnimationOn());
    EXPECT_FALSE(gPlayerSettingsOn);

    // Its show plays from inside the made player: the next panel starts
    // beside the made player, not inside it.
    mMain->mDocObj()->mAnimationObj()->PlayStopMovie();
    mUi->openPanelAnswers.push_back({show});
    open->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(mUi->alerts.empty());
    ASSERT_EQ(mUi->openPanels.size(), 2u);
    EXPECT_EQ(QDir::cleanPath(mUi->openPanels.back().directory), QDir::cleanPath(mScratch.file("out")));
    EXPECT_EQ(mMain->DocumentFile(), show);
    EXPECT_EQ(mMain->oStageWindow()->windowTitle(), QStringLiteral("Intro"));
    EXPECT_FALSE(mMain->mDocObj()->mAnimationObj()->mAnimationOn());
}

// A made player that hides the pointer and cannot play its show (not
// there, or not readable) says why with the pointer shown over its alert,
// and leaves it shown.
TEST_F(MadePlayerRunTest, AMadePlayerHidingThePointerShowsItOverTheAlertThatItsShowCannotPlay)
{
    ASSERT_FALSE(movingShow(mScratch.file("out/shows/Intro")).isEmpty());
    const QString missing = makePlayer(mScratch.file("out/Missing"), true, QString(), false, true);
    ASSERT_TRUE(QDir(missing + QStringLiteral("/Contents/Resources/EmbeddedAnimation")).removeRecursively());
    const QString unreadable = makePlayer(mScratch.file("out/Unreadable"), true, QString(), true, true);
    testsupport::writeFile(unreadable + QStringLiteral("/Contents/Resources/EmbeddedAnimation/EmbeddedAnimation.anm"),
                           "not a property list");
    const struct {
        QString folder;
        QString title;
    } cases[] = {
        {missing, QStringLiteral("The player cannot find its animation:")},
        {unreadable, QStringLiteral("File corrupted:")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        RealModalsUi ui;
        ModalAnswerer answerer;
        relaunchAsPlayer([&](GVMain& main) { main.application(nullptr, c.folder); });
        platform::setPlayedApplicationFolder(QString());
        ASSERT_EQ(ui.alerts.size(), 1u);
        EXPECT_EQ(ui.alerts[0].title, c.title);
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_FALSE(answerer.seen[0].pointerHidden) << "hidden over the alert";
        QApplication::processEvents();
        EXPECT_FALSE(pointerHidden()) << "hidden after the alert";
        EXPECT_FALSE(mMain->mDocObj()->mAnimationObj()->mAnimationOn());
    }
}

// In its window, a made player's show plays with the pointer hidden; a
// panel shows it while it is up, and taken full screen and back (Escape,
// or its full screen closed from the window manager) the show plays on in
// its window with it hidden. Its window closed, the pointer is back.
TEST_F(MadePlayerRunTest, AMadePlayerHidesThePointerOverItsShowUntilItsWindowCloses)
{
    ASSERT_FALSE(movingShow(mScratch.file("docs/Show")).isEmpty());
    const QString made = makePlayer(mScratch.file("made/Show Player"), true, QString(), false, true);
    shelltest::RoutingFilter routing;
    RealModalsUi ui;
    ModalAnswerer answerer;
    relaunchAsPlayer([&](GVMain& main) { EXPECT_TRUE(main.application(nullptr, made)); });
    platform::setPlayedApplicationFolder(QString());
    ASSERT_TRUE(mMain->mDocObj()->mAnimationObj()->mAnimationOn());
    GVStageWindow* window = mMain->oStageWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(pointerHidden());

    QAction* open = mMain->menuItemWithTag(GVMain::kTagOpen);
    ASSERT_NE(open, nullptr);
    open->trigger();
    QApplication::processEvents();
    ASSERT_EQ(ui.openPanels.size(), 1u);
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_FALSE(answerer.seen[0].pointerHidden) << "hidden over the panel";
    EXPECT_TRUE(pointerHidden()) << "shown after the panel";

    for (const bool fullScreen : {true, false}) {
        SCOPED_TRACE(fullScreen ? "taken full screen" : "back in its window");
        QTest::keyClick(mMain->workingView(), Qt::Key_Escape);
        QApplication::processEvents();
        ASSERT_EQ(mMain->workingViewIsFullScreen(), fullScreen);
        EXPECT_TRUE(mMain->mDocObj()->mAnimationObj()->mAnimationOn());
        EXPECT_TRUE(pointerHidden());
    }
    GVGLView* view = mMain->workingView();
    QTest::keyClick(view, Qt::Key_Escape);
    ASSERT_TRUE(view->mFullScreen());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    view->windowHandle()->close();
    shelltest::settle();
    EXPECT_FALSE(view->mFullScreen());
    EXPECT_EQ(view->window(), window);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(mMain->mDocObj()->mAnimationObj()->mAnimationOn());
    EXPECT_TRUE(pointerHidden());

    window->close();
    QApplication::processEvents();
    EXPECT_FALSE(pointerHidden());
}

// A made player that opens its show full screen hides the pointer until
// the show ends: played to its end (it does not loop), or its full screen
// closed from the window manager (which ends the program).
TEST_F(MadePlayerRunTest, AFullScreenMadePlayerGivesThePointerBackWhenItsShowEnds)
{
    ASSERT_FALSE(movingShow(mScratch.file("docs/Show")).isEmpty());
    doc()->setMPlayInLoop(false);
    doc()->setMEndTime(30);
    ASSERT_TRUE(mMain->SaveTheFile());
    const QString made = makePlayer(mScratch.file("made/Kiosk"), true, QString(), true, true);
    const struct {
        const char* how;
        std::function<void(GVGLView* view)> end;
    } ends[] = {
        {"played to its end",
         [&](GVGLView*) {
             ANAnimation* clock = mMain->mDocObj()->mAnimationObj();
             QDeadlineTimer playing(120000);
             while (clock->mAnimationOn() && !playing.hasExpired())
                 QApplication::processEvents(QEventLoop::AllEvents, 20);
             EXPECT_FALSE(clock->mAnimationOn());
         }},
        {"closed from the window manager, which quits it as Ctrl+Q does",
         [&](GVGLView* view) {
             view->windowHandle()->close();
             shelltest::settle();
             EXPECT_FALSE(mMain->isDocumentOpen());
         }},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(e.how);
        relaunchAsPlayer([&](GVMain& main) { EXPECT_TRUE(main.application(nullptr, made)); });
        platform::setPlayedApplicationFolder(QString());
        GVGLView* view = mMain->workingView();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->mFullScreen());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        EXPECT_TRUE(mMain->mDocObj()->mAnimationObj()->mAnimationOn());
        EXPECT_TRUE(pointerHidden());
        e.end(view);
        QApplication::processEvents();
        EXPECT_FALSE(pointerHidden());
    }
}

} // namespace
