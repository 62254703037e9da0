/*
 * Runs the program's start and quit in one process, mostly through the shell fixture's launch(),
 * and checks what each leaves behind: the recorded step names, the controllers made, the
 * preferences file, the work folder and the global flags. A hook called part-way through the
 * launch lets a test plant a stored preference or an open request before the later steps use it.
 * Other tests call the launch methods by hand, pair two SingleInstance objects on one work folder,
 * or start the real editor as a child process and end it with a signal. Much of the state is
 * global or on disk, so tests that launch twice, or use no fixture, reset it themselves.
 */
#include "tests/Shell/GVMainTestSupport.h"
#include "Classes/Inspector/GVInspectorStagePage.h"

#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Shell/SingleInstance.h"
#include "Platform/PropertyList.h"
#include "Platform/UI/UiServices.h"
#include "Platform/UndoManager.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QSplitter>
#include <QWindow>

#include <atomic>
#include <thread>

#include <signal.h>

using namespace shelltest;

namespace {

// Stands in for the real main object and overrides its two ways of getting a document. Opens and
// new documents are only noted, so the tests can use paths such as /docs/a.anm that need not
// exist.
class OpeningMain : public GVMain {
public:
    // One entry for each open, in call order: the path, with " full" after it when full screen was
    // asked for. One string comparison thus checks the path, the mode and the number of opens.
    QStringList opened;
    int newDocuments = 0;
    bool ApplicationOpenFile(const QString& path, bool fullScreen, bool) override
    {
        opened << path + (fullScreen ? QStringLiteral(" full") : QString());
        // Reports success, so the caller goes on as if the document had been opened.
        return true;
    }
    void FileNew(QObject*) override { ++newDocuments; }
};

// Launches with an OpeningMain in place of the plain GVMain, through the fixture's factory method.
class LaunchTest : public ShellFixture {
protected:
    std::unique_ptr<GVMain> makeMain() override { return std::make_unique<OpeningMain>(); }
    // The unchecked cast holds because makeMain() above makes an OpeningMain. A test here that
    // puts another kind of object into mMain must not call it.
    OpeningMain& opening() { return static_cast<OpeningMain&>(*mMain); }
};

TEST_F(LaunchTest, TheEditorLaunchRunsItsStepsInOrder)
{
    launch();
    // The whole list is compared, so a step that is added, dropped or moved fails the test. The
    // order matters to other tests here: Preferences comes before Antialias and InitVariables,
    // which lets them plant stored values at the Preferences step.
    const QStringList expected{
        QStringLiteral("awakeFromNib"), QStringLiteral("applicationWillFinishLaunching"),
        QStringLiteral("InitNavigator"), QStringLiteral("DeleteWorkFolder"), QStringLiteral("Utilities"),
        QStringLiteral("Toolbar"), QStringLiteral("UndoRegistrar"), QStringLiteral("ToolWindows"),
        QStringLiteral("Preferences"), QStringLiteral("Antialias"), QStringLiteral("DocumentController"),
        QStringLiteral("InitVariables"), QStringLiteral("PreferencesChanged"), QStringLiteral("Layouts"),
        QStringLiteral("SplitViews"), QStringLiteral("CheckQtVersion"), QStringLiteral("LaunchFinished"),
    };
    EXPECT_EQ(mMain->launchSteps(), expected);
    EXPECT_TRUE(gLaunchFinished);
    EXPECT_NE(mMain->mDocObj(), nullptr);
    EXPECT_NE(mMain->mInspectorObj(), nullptr);
    EXPECT_NE(mMain->mStaticLightsObj(), nullptr);
    EXPECT_NE(ANUndo::sharedUndoManager(), nullptr);
    // Nothing was asked to be opened, so the launch ends by making one untitled document.
    EXPECT_EQ(opening().newDocuments, 1);
    EXPECT_TRUE(mMain->oStageWindow()->isVisible());
    EXPECT_EQ(mMain->Get4ViewsDicts().size(), 4u);
    // The stored stage size became the document's.
    EXPECT_EQ(mMain->mDocObj()->mDocStageSize(), QSizeF(1024, 640));
    EXPECT_EQ(mMain->mInspectorObj()->stagePage()->stageSizeFields(), QSizeF(1024, 640));
}

// The stage view joins the stage window during the launch, after the
// window is shown. The window stays the one the user saw appear: one made
// again for the view's GL would be taken down and shown a second time.
TEST_F(LaunchTest, TheStageWindowShownAtTheStartIsTheOneTheViewJoins)
{
    WId shown = 0;
    // The hook runs while the window is already shown but the view has not joined it yet. An
    // ASSERT inside a lambda leaves only the lambda, and shown then stays 0, which the check after
    // the launch catches.
    mBeforeDidFinish = [&shown](GVMain& main) {
        ASSERT_TRUE(main.oStageWindow()->isVisible());
        // The id is kept by value, since it belongs to the native window and not to the widget: if
        // the native window were made again, the widget would be the same but the id would differ.
        shown = main.oStageWindow()->winId();
    };
    launch();
    ASSERT_NE(shown, WId(0));
    ASSERT_NE(mMain->renderingView(), nullptr);
    EXPECT_EQ(mMain->renderingView()->window(), mMain->oStageWindow());
    EXPECT_EQ(mMain->oStageWindow()->winId(), shown);
    ASSERT_NE(mMain->oStageWindow()->windowHandle(), nullptr);
    // The surface type belongs to the native window, so it has to be OpenGL on the window that was
    // shown first, for the view to join without a new one.
    EXPECT_EQ(mMain->oStageWindow()->windowHandle()->surfaceType(), QSurface::OpenGLSurface);
}

// The stage view is shown once, at the size the launch gives it (the
// stored stage size, else the default; in the grouped window of the first
// start, too small to hold it, that size shrunk whole into its pane): a GL
// view makes its framebuffers at each size it is shown at, so one shown at
// another size first would make them twice. Where the view ends up stays
// the same.
TEST_F(LaunchTest, TheStageViewIsShownOnceAtTheSizeItKeeps)
{
    // Installed on the application, this filter sees the events of all its widgets and keeps only
    // the resizes of a GVGLView. It returns false so that each event still reaches its receiver.
    struct ResizeLog : QObject {
        QStringList sizes;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Resize && qobject_cast<GVGLView*>(watched)) {
                const QSize size = static_cast<QResizeEvent*>(event)->size();
                sizes << QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            }
            return false;
        }
    };
    struct Case {
        const char* stored; // gCurrDocStageSize, or none
        QSize expected;
    };
    // With nothing stored the stage gets the default of 1024 by 640; the second case stores a
    // smaller size, as text in braces.
    const Case cases[] = {{nullptr, QSize(1024, 640)}, {"{800, 500}", QSize(800, 500)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "no stored size");
        mBeforeDidFinish = [&c](GVMain& main) {
            // The stored size is written when the Preferences step reports itself, because the
            // preference dictionary is filled during the launch. The steps that come after it then
            // find the value as if it had been read from the file.
            QObject::connect(&main, &GVMain::launchStepRan, &main, [&main, &c](const QString& step) {
                if (step == QStringLiteral("Preferences") && c.stored)
                    main.oPrefObj()->mPrefDict()[ANKeys::gCurrDocStageSize] = QString::fromLatin1(c.stored);
            });
        };
        // A new log for each case, listening only during the launch and the settling after it, so
        // resizes made when the window is taken down are not counted.
        ResizeLog log;
        qApp->installEventFilter(&log);
        launch();
        settle();
        qApp->removeEventFilter(&log);
        GVGLView* view = mMain->renderingView();
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->parentWidget(), nullptr);
        ASSERT_TRUE(gOneWindowLayout) << "the first start groups the windows";
        // The size is fitted into the pane with its proportions kept, then capped so that it is
        // never enlarged. For 1024x640, a pane of 800x600 gives 800x500; a pane of 1200x900 gives
        // 1200x750 at first, which the cap brings back to 1024x640.
        const QSize shown = c.expected.scaled(view->parentWidget()->size(), Qt::KeepAspectRatio).boundedTo(c.expected);
        const QString expected = QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height());
        // Comparing with a list of one entry checks two things at once: the size, and that the
        // view was resized a single time.
        EXPECT_EQ(log.sizes, QStringList{expected});
        EXPECT_EQ(view->size(), shown);
        EXPECT_EQ(view->geometry().center(), view->parentWidget()->rect().center()) << "centred where it is shown";
        EXPECT_EQ(mMain->oStageWindow()->size(), QSize(1024, 700));
        // The document keeps the full stage size, even where the view is shown shrunk.
        EXPECT_EQ(mMain->mDocObj()->mDocStageSize(), QSizeF(c.expected));
        // The main object goes before the global state is reset, so the next case starts as a
        // first launch again.
        mMain.reset();
        resetShellState();
    }
}

// Here launch() is not called: initFromPlugin() makes the object and takes it through all the
// launch stages before it returns. The caller owns the result.
TEST_F(ShellFixture, APluginHostStartsThePlayerThroughTheWholeLaunch)
{
    platform::setPlayer(true);
    QObject host;
    mMain = GVMain::initFromPlugin(&host);
    ASSERT_NE(mMain, nullptr);
    EXPECT_EQ(gMainObj, mMain.get());
    EXPECT_TRUE(gLaunchFinished);
    const QStringList& steps = mMain->launchSteps();
    // The first, second and last steps are looked at below, so a list shorter than three would
    // make the checks overlap or read past its end.
    ASSERT_GE(steps.size(), 3);
    EXPECT_EQ(steps.first(), QStringLiteral("awakeFromNib"));
    EXPECT_EQ(steps[1], QStringLiteral("applicationWillFinishLaunching"));
    EXPECT_EQ(steps.last(), QStringLiteral("LaunchFinished"));
    EXPECT_EQ(mMain->mInspectorObj(), nullptr) << "the player has no inspector";
}

TEST_F(LaunchTest, ThePlayerLaunchSkipsTheEditingControllers)
{
    // The player mode has to be set before the launch, since it decides which steps run and which
    // controllers are made.
    platform::setPlayer(true);
    launch();
    const QStringList& steps = mMain->launchSteps();
    EXPECT_FALSE(steps.contains(QStringLiteral("DeleteWorkFolder")));
    EXPECT_FALSE(steps.contains(QStringLiteral("Toolbar")));
    EXPECT_FALSE(steps.contains(QStringLiteral("PreferencesChanged")));
    EXPECT_EQ(mMain->mInspectorObj(), nullptr);
    EXPECT_EQ(mMain->mANUndoObj(), nullptr);
    // The static lights are made for the player as well, unlike the inspector and the undo object.
    EXPECT_NE(mMain->mStaticLightsObj(), nullptr);
    EXPECT_TRUE(gLaunchFinished);
    EXPECT_EQ(opening().newDocuments, 0); // the player makes no untitled document
    EXPECT_FALSE(gOneWindowLayout);
}

TEST_F(LaunchTest, ADocumentAskedForDuringLaunchIsOpenedOnceAtTheEnd)
{
    // The request comes in before the launch has finished, so it has to be held and carried out at
    // the end. The open is noted without " full", which means not in full screen, and it takes the
    // place of the untitled document.
    mBeforeDidFinish = [](GVMain& main) { main.application(nullptr, QStringLiteral("/docs/a.anm")); };
    launch();
    EXPECT_EQ(opening().opened, QStringList{QStringLiteral("/docs/a.anm")});
    EXPECT_EQ(opening().newDocuments, 0);
    EXPECT_TRUE(mMain->gFileToOpenAfterApplicationFinishedLaunching().isEmpty());
    // After the launch an open goes straight through.
    mMain->application(nullptr, QStringLiteral("/docs/b.anm"));
    EXPECT_EQ(opening().opened.size(), 2);
}

TEST_F(LaunchTest, AntialiasSamplesAreKeptWithinTheRenderer)
{
    const int max = GVMain::GetAntialiasMax();
    // One value above the renderer's limit and one below zero. With a limit of 8, the stored 12
    // becomes 8 in both the preferences and the global; -1 turns antialiasing off instead of being
    // raised to a valid count.
    for (int stored : {max + 4, -1}) {
        mBeforeDidFinish = [stored](GVMain& main) {
            // The value is planted at the Preferences step because the Antialias step, which
            // checks it, comes right after.
            QObject::connect(&main, &GVMain::launchStepRan, &main, [&main, stored](const QString& step) {
                if (step == QStringLiteral("Preferences"))
                    main.oPrefObj()->mPrefDict()[QStringLiteral("antialiasSamples")] = stored;
            });
        };
        launch();
        const platform::Dict& p = mMain->oPrefObj()->mPrefDict();
        if (stored > max) {
            EXPECT_EQ(platform::dictGet(p, QStringLiteral("antialiasSamples")).intValue(), max);
            EXPECT_EQ(gAntialiasSamples, max);
        } else {
            EXPECT_FALSE(platform::dictGet(p, QStringLiteral("antialiasOn")).boolValue());
            EXPECT_FALSE(gAntialiasOn);
        }
        mMain.reset();
        resetShellState();
    }
}

// The accepted range starts at the version the program was built with and ends with its major
// number. Built with Qt 6, it takes 6.99.0 and refuses both 5.0.0 and 7.0.0.
TEST(CheckQtVersion, AcceptsTheBuildVersionAndNewerOfTheSameMajor)
{
    GVMain main;
    platform::ScriptedUiServices ui;
    const QString build = QStringLiteral(QT_VERSION_STR);
    EXPECT_TRUE(main.CheckQtVersion(build));
    // The version that was passed in is kept, so the check works on its argument and not on the
    // library that is running.
    EXPECT_EQ(main.mSystemVersion(), build);
    EXPECT_TRUE(main.CheckQtVersion(QStringLiteral("%1.99.0").arg(QT_VERSION_MAJOR)));
    EXPECT_TRUE(ui.alerts.empty());

    // The scripted services have to be told of the coming alerts. Each refusal shows one and beeps
    // once, hence two of each.
    ui.expectAlerts(2);
    EXPECT_FALSE(main.CheckQtVersion(QStringLiteral("%1.0.0").arg(QT_VERSION_MAJOR - 1)));
    EXPECT_FALSE(main.CheckQtVersion(QStringLiteral("%1.0.0").arg(QT_VERSION_MAJOR + 1)));
    ASSERT_EQ(ui.alerts.size(), 2u);
    EXPECT_EQ(ui.alerts[0].title, QStringLiteral("Qt requirements:"));
    EXPECT_EQ(ui.alerts[0].message,
              QStringLiteral("The minimum Qt version required is %1. Cannot run.").arg(build));
    EXPECT_EQ(ui.beeps, 2);
}

// ----- the curve editor window across launches

class CurveEditorAcrossLaunchesTest : public ShellFixture {
protected:
    // Quits as the user does, keeping the preferences file for the next
    // launch.
    void quit()
    {
        // Besides answering whether the program may end, this call writes the preferences file.
        // The ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(mMain->applicationShouldTerminate());
        mMain.reset();
        // The flag is global and outlives the main object, so it is cleared by hand. The full
        // reset of the shell state is not used here, since the next launch has to find what this
        // one saved.
        gLaunchFinished = false;
    }
    // Reads the file from disk and not the live dictionary, so it shows what the next launch will
    // find. The settings lie one level down, under the top key; a file that is absent or is not a
    // dictionary gives an empty result.
    static platform::Dict savedPreferences()
    {
        const std::optional<platform::Value> file = platform::plist::readFile(platform::paths::preferencesFile());
        if (!file || !file->isDict())
            return {};
        return platform::dictGet(file->toDict(), GVPreferences::kTopKey).toDict();
    }
};

TEST_F(CurveEditorAcrossLaunchesTest, AnOpenCurveEditorIsSavedAtQuitAndReopensAtTheNextLaunch)
{
    platform::ScriptedUiServices ui;
    launch();
    ASSERT_NE(mMain->mBeziersObj(), nullptr);
    EXPECT_FALSE(mMain->mBeziersObj()->isWindowVisible()) << "closed on a first launch";
    mMain->mBeziersObj()->OpenBezierWindow(nullptr);
    // A colour and the list's width go along.
    mMain->mBeziersObj()->SetBackgroundColor(QColor(10, 200, 30));
    QSplitter* split = mMain->mBeziersObj()->beziersSplitView();
    // The two sizes and the handle add up to the splitter's width, so Qt has no space left to
    // share out and the first pane gets exactly 150. With a width of 600 and a handle of 5, the
    // second gets 445.
    split->setSizes({150, split->width() - 150 - split->handleWidth()});
    // Guards the checks after the relaunch: if the pane had not taken this width, a different
    // saved value would say nothing about saving.
    ASSERT_EQ(split->sizes().front(), 150);
    quit();
    platform::Dict saved = savedPreferences();
    EXPECT_EQ(platform::dictGet(saved, QStringLiteral("beziersWindowOpen")), platform::Value(true));
    EXPECT_EQ(platform::dictGet(saved, QStringLiteral("beziersLeftSplitViewWidth")).intValue(), 150);
    EXPECT_TRUE(platform::dictGet(saved, QStringLiteral("gBezierAnySpriteColors")).isData());

    launch();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mMain->mBeziersObj()->beziersWindow()));
    EXPECT_TRUE(mMain->mBeziersObj()->isWindowVisible());
    const QColor background = mMain->mBeziersObj()->BackgroundColor();
    // Each colour channel may come back one step off after its way through the file.
    EXPECT_NEAR(background.red(), 10, 1);
    EXPECT_NEAR(background.green(), 200, 1);
    EXPECT_NEAR(background.blue(), 30, 1);
    EXPECT_EQ(mMain->mBeziersObj()->GetBeziersLeftSplitViewWidth(), 150.0f);

    // Closed at quit: closed at the next launch.
    mMain->mBeziersObj()->CloseBeziersWindow();
    // The second quit overwrites the same file, so the next launch must follow the newer state and
    // not the first one saved.
    quit();
    saved = savedPreferences();
    EXPECT_EQ(platform::dictGet(saved, QStringLiteral("beziersWindowOpen")), platform::Value(false));
    launch();
    EXPECT_FALSE(mMain->mBeziersObj()->isWindowVisible());
    EXPECT_TRUE(ui.alerts.empty());
}

// ----- quitting

class QuitTest : public ShellFixture {};

TEST_F(QuitTest, QuittingWithoutADocumentSavesThePreferences)
{
    launch();
    platform::ScriptedUiServices ui;
    // The launch may have written the file already. Removing it makes its presence afterwards the
    // work of the quit.
    QFile::remove(platform::paths::preferencesFile());
    EXPECT_TRUE(mMain->applicationShouldTerminate());
    EXPECT_TRUE(QFileInfo::exists(platform::paths::preferencesFile()));
    EXPECT_TRUE(ui.alerts.empty());
}

TEST_F(QuitTest, AChangedDocumentAsksAndCancelKeepsTheProgramRunning)
{
    launch();
    mMain->SetDocumentState(QStringLiteral("/docs/a.anm"), true, true, false);
    platform::UndoManager* manager = ANUndo::sharedUndoManager();
    // Grouping by event is turned off so that the group can be opened and closed here, with no
    // event loop between. The action in it does nothing; it is there so that the undo manager
    // holds a finished change.
    manager->setGroupsByEvent(false);
    manager->beginUndoGrouping();
    manager->registerUndo(this, [] {});
    manager->endUndoGrouping();

    platform::ScriptedUiServices ui;
    QFile::remove(platform::paths::preferencesFile());
    // Answers are used up in the order they are pushed. For this question the first button saves,
    // the second closes without saving and the third cancels.
    ui.alertAnswers.push_back(platform::UiServices::AlertThirdButtonReturn); // Cancel
    // A cancelled quit returns false and leaves the document open, yet the preferences are already
    // on disk by then.
    EXPECT_FALSE(mMain->applicationShouldTerminate());
    EXPECT_TRUE(mMain->isDocumentOpen());
    EXPECT_TRUE(QFileInfo::exists(platform::paths::preferencesFile())); // saved before the question
    ASSERT_EQ(ui.alerts.size(), 1u);
    EXPECT_EQ(ui.alerts[0].title, QStringLiteral("Do you want to save changes to this document before closing?"));

    // Save cannot write into a folder that does not exist: it says so and
    // the quit stops.
    ui.alertAnswers.push_back(platform::UiServices::AlertFirstButtonReturn);
    // Saving brings two alerts, the question answered above and then the failure, so the failure
    // is the last in the list.
    ui.expectAlerts(1); // the failed save
    EXPECT_FALSE(mMain->applicationShouldTerminate());
    EXPECT_EQ(ui.alerts.back().title, QStringLiteral("Cannot save the file:"));
    EXPECT_TRUE(mMain->isDocumentOpen());

    // Don't Save closes and quits.
    ui.alertAnswers.push_back(platform::UiServices::AlertSecondButtonReturn);
    // The same call now returns true, and the document is closed by the time it does.
    EXPECT_TRUE(mMain->applicationShouldTerminate());
    EXPECT_FALSE(mMain->isDocumentOpen());
}

// The launch is done by hand and stopped before applicationDidFinishLaunching(). Quitting is
// allowed at that point, but no preferences file may appear, since half-loaded settings would
// otherwise replace the user's own.
TEST_F(QuitTest, BeforeTheLaunchHasFinishedNothingIsSaved)
{
    mMain = std::make_unique<GVMain>();
    mMain->awakeFromNib();
    mMain->applicationWillFinishLaunching();
    QFile::remove(platform::paths::preferencesFile());
    EXPECT_TRUE(mMain->applicationShouldTerminate());
    EXPECT_FALSE(QFileInfo::exists(platform::paths::preferencesFile()));
}

TEST_F(QuitTest, TerminatingEmptiesTheWorkFolderButKeepsAnotherEditorsLock)
{
    launch();
    const QString work = platform::paths::workFolder();
    QDir().mkpath(work + QStringLiteral("/AnimoraTempDocFolder"));
    testsupport::writeFile(work + QStringLiteral("/AnimoraTempDocFolder/AnimoraTempFile.anm"), "x");
    // The lock file lies directly in the work folder, beside the temporary document folder, so the
    // clearing has to tell the two apart.
    testsupport::writeFile(work + QLatin1Char('/') + SingleInstance::kLockFileName, "1");

    // First the folder is marked as not owned: terminating must leave its contents alone, though
    // the document object still goes.
    mMain->setWorkFolderOwned(false);
    mMain->applicationWillTerminate();
    EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("/AnimoraTempDocFolder/AnimoraTempFile.anm")));
    EXPECT_EQ(mMain->mDocObj(), nullptr);

    // Then the same folder is marked as owned and cleared directly. The temporary documents go and
    // the lock file stays.
    mMain->setWorkFolderOwned(true);
    mMain->DeleteWorkFolder();
    EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("/AnimoraTempDocFolder")));
    EXPECT_TRUE(QFileInfo::exists(work + QLatin1Char('/') + SingleInstance::kLockFileName));
    // The clearing leaves the lock, so the test takes away the one it wrote.
    QFile::remove(work + QLatin1Char('/') + SingleInstance::kLockFileName);
}

// ----- two editors

TEST(SingleInstanceTest, ASecondEditorHandsItsDocumentsToTheFirst)
{
    testsupport::ScratchDir scratch;
    const QString work = scratch.file(QStringLiteral("work"));
    // The role hangs on the work folder: the first to acquire it becomes primary and owns it, and
    // the next one on the same path becomes secondary.
    SingleInstance first(work);
    ASSERT_EQ(first.acquire(), SingleInstance::Role::Primary);
    EXPECT_TRUE(first.ownsWorkFolder());
    QStringList received;
    QObject::connect(&first, &SingleInstance::openRequested, [&received](const QStringList& p) { received = p; });

    SingleInstance second(work);
    EXPECT_EQ(second.acquire(), SingleInstance::Role::Secondary);
    EXPECT_FALSE(second.ownsWorkFolder());

    // The second path has a space in it and must arrive as one path, not two.
    const QStringList paths{QStringLiteral("/docs/a.anm"), QStringLiteral("/docs/b c.anm")};
    std::atomic<bool> done{false};
    std::atomic<bool> acknowledged{false};
    // The request waits for an answer, and the first editor answers from this thread's event loop.
    // Sent from here, it would block the very loop it waits for, so it goes out on another thread
    // while the wait below keeps events running.
    std::thread sender([&] {
        acknowledged = second.sendOpenRequest(paths, 5000);
        // Set last, so that once done is seen the answer has been stored too. Both are atomic
        // because one thread writes them and the other reads.
        done = true;
    });
    // The limit is longer than the 5000 ms the request may take, so a request without an answer
    // has time to give up by itself.
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 6000);
    sender.join();
    EXPECT_TRUE(acknowledged.load());
    QTRY_COMPARE_WITH_TIMEOUT(received, paths, 2000);
}

TEST(SingleInstanceTest, NoAnswerWithoutAFirstEditorAndTheLockIsFreedAtTheEnd)
{
    testsupport::ScratchDir scratch;
    const QString work = scratch.file(QStringLiteral("work"));
    {
        SingleInstance lone(work);
        // Nobody has acquired the folder, so nobody listens: the request returns false, and the
        // short limit keeps the test quick.
        EXPECT_FALSE(lone.sendOpenRequest({QStringLiteral("/x.anm")}, 300));
        ASSERT_EQ(lone.acquire(), SingleInstance::Role::Primary);
    }
    // The inner scope has destroyed the first holder. Becoming primary here shows that its lock
    // went with it.
    SingleInstance next(work);
    EXPECT_EQ(next.acquire(), SingleInstance::Role::Primary);
}

// A socket file left by an editor that died does not keep the next one
// from listening; the socket goes with the editor that made it.
TEST(SingleInstanceTest, AStaleSocketIsReplacedAndTheSocketGoesWithItsEditor)
{
    testsupport::ScratchDir scratch;
    const QString work = scratch.file(QStringLiteral("work"));
    // The socket's name is derived from the work folder and the file lies in the temporary folder,
    // so its path is known before an editor exists.
    const QString socket = QDir::tempPath() + QLatin1Char('/') + SingleInstance::serverName(work);
    testsupport::makeStaleSocket(socket);
    // Without the stale file in place, the rest would pass and show nothing about replacing it.
    ASSERT_TRUE(QFileInfo::exists(socket));
    {
        SingleInstance first(work);
        ASSERT_EQ(first.acquire(), SingleInstance::Role::Primary);
        EXPECT_EQ(first.socketPath(), socket);
        SingleInstance second(work);
        ASSERT_EQ(second.acquire(), SingleInstance::Role::Secondary);
        // Only the primary listens, so the secondary has no socket, and its end must not remove
        // the primary's.
        EXPECT_TRUE(second.socketPath().isEmpty());
        std::atomic<bool> done{false};
        std::atomic<bool> acknowledged{false};
        std::thread sender([&] {
            acknowledged = second.sendOpenRequest({QStringLiteral("/docs/a.anm")}, 5000);
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 6000);
        sender.join();
        EXPECT_TRUE(acknowledged.load()) << "the first editor listens where the stale socket was";
    }
    EXPECT_FALSE(QFileInfo::exists(socket));
}

// The editor program ended by a signal (a session's end, Ctrl+C, a
// closed terminal, a tool that stops it) takes its socket along.
TEST(SingleInstanceTest, AnEditorEndedByASignalRemovesItsSocket)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        testsupport::ScratchDir scratch;
        // The child gets a cache folder of its own, so that its work folder, lock and socket are
        // apart from those of an editor already running. It runs on the xcb platform and so needs
        // an X display.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), scratch.file(QStringLiteral(".cache")));
        // The name must be worked out from the same path the child will use: its cache folder
        // followed by the program's work folder.
        const QString socket = QDir::tempPath() + QLatin1Char('/')
                               + SingleInstance::serverName(scratch.file(QStringLiteral(".cache/Animora/AnimoraTempWorks")));
        QProcess editor;
        editor.setProcessEnvironment(environment);
        editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // As from a terminal: a run started in the background ignores
        // SIGINT, and the editor leaves an ignored signal ignored.
        editor.setChildProcessModifier([] {
            // This runs in the child before the editor program starts. The leading colons are
            // needed because the loop variable of the same name hides the function.
            for (const int s : {SIGTERM, SIGINT, SIGHUP})
                ::signal(s, SIG_DFL);
        });
        editor.start(testsupport::editorProgram(), {});
        ASSERT_TRUE(editor.waitForStarted(10000));
        // A failed ASSERT returns from the test at once; this guard then stops the child, so that
        // no editor is left running.
        const auto stop = qScopeGuard([&editor] {
            if (editor.state() != QProcess::NotRunning) {
                editor.kill();
                editor.waitForFinished(10000);
            }
        });
        // The socket's appearance shows that the editor has started listening. Until then there is
        // nothing whose removal could be checked.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 30000);
        ASSERT_EQ(::kill(pid_t(editor.processId()), signal), 0);
        ASSERT_TRUE(editor.waitForFinished(10000));
        // QProcess reports a death by signal as CrashExit. The editor must therefore clean up and
        // still die of the signal, not turn it into a normal exit.
        EXPECT_EQ(editor.exitStatus(), QProcess::CrashExit) << "the signal still ends the editor";
        EXPECT_FALSE(QFileInfo::exists(socket));
    }
}

TEST(SingleInstanceTest, ALaunchedEditorKeepsAFolderLockedByAnotherOne)
{
    shelltest::resetShellState();
    const QString work = platform::paths::workFolder();
    SingleInstance other(work);
    ASSERT_EQ(other.acquire(), SingleInstance::Role::Primary);
    // Written after the lock is taken, this file plays the part of the other editor's work.
    testsupport::writeFile(work + QStringLiteral("/keep.anm"), "x");
    SingleInstance mine(work);
    ASSERT_EQ(mine.acquire(), SingleInstance::Role::Secondary);
    {
        GVMain main;
        // The ownership has to be set before the launch methods run, because clearing the work
        // folder is one of the launch steps.
        main.setWorkFolderOwned(mine.ownsWorkFolder());
        main.awakeFromNib();
        main.applicationWillFinishLaunching();
        main.applicationDidFinishLaunching();
    }
    // Checked after the main object's scope has ended, so neither the launch nor its destruction
    // may have removed the file.
    EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("/keep.anm")));
    QFile::remove(work + QStringLiteral("/keep.anm"));
    shelltest::resetShellState();
}

// ----- the player's settings file

TEST(PlayerSettings, TheFileToOpenComesFromTheSettings)
{
    const QString res = QStringLiteral("/apps/P.app/Contents/Resources");
    const QString app = QStringLiteral("/apps/P.app");
    platform::Dict d;
    // With no settings there is nothing to open, and the result is empty.
    EXPECT_TRUE(GVMain::PlayerFileToOpen(d, res, app).isEmpty());
    // The path is taken from the folder that holds the player, not from inside it: /apps/P.app
    // with Shows/intro.anm gives /apps/Shows/intro.anm.
    d[QStringLiteral("firstAnimationPath")] = QStringLiteral("Shows/intro.anm");
    EXPECT_EQ(GVMain::PlayerFileToOpen(d, res, app), QStringLiteral("/apps/Shows/intro.anm"));
    // A path may not climb out of the player's folder.
    d[QStringLiteral("firstAnimationPath")] = QStringLiteral("../../etc/x.anm");
    EXPECT_TRUE(GVMain::PlayerFileToOpen(d, res, app).isEmpty());
    // The refused path is still in the dictionary, so this also shows that the embedded animation
    // goes before it.
    d[QStringLiteral("embeddedAnimation")] = true;
    EXPECT_EQ(GVMain::PlayerFileToOpen(d, res, app), res + QStringLiteral("/EmbeddedAnimation/EmbeddedAnimation.anm"));
}

TEST(PlayerSettings, TheShowIsNamedAfterItsFileOrItsMadePlayer)
{
    // The name is the file's without its last extension, so intro.v2.anm gives intro.v2. For an
    // embedded animation it is the name of the .app folder, but only when the whole
    // Contents/Resources path lies between them.
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/apps/My Show.app/Contents/Resources/EmbeddedAnimation/EmbeddedAnimation.anm", "My Show"},
        {"/apps/Shows/intro.anm", "intro"},
        {"/apps/Shows/intro.v2.anm", "intro.v2"},
        // Only the made player's own layout names the show after the player.
        {"/apps/Shows/EmbeddedAnimation/EmbeddedAnimation.anm", "EmbeddedAnimation"},
        {"/tmp/EmbeddedAnimation.anm", "EmbeddedAnimation"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GVMain::PlayerShowName(QString::fromUtf8(c.path)), QString::fromUtf8(c.name)) << c.path;
}

TEST(PlayerSettings, ApplyingOpensAnExistingFileFullScreenAsAsked)
{
    shelltest::resetShellState();
    testsupport::ScratchDir scratch;
    const QString app = scratch.file(QStringLiteral("P.app"));
    const QString res = app + QStringLiteral("/Contents/Resources");
    // The folder is made but the file is not, so the first call fails on the missing file alone.
    QDir().mkpath(res + QStringLiteral("/EmbeddedAnimation"));
    OpeningMain main;
    platform::ScriptedUiServices ui;
    platform::Dict d{{QStringLiteral("embeddedAnimation"), true}, {QStringLiteral("fullScreen"), true}};
    ui.expectAlerts(1);
    main.ApplyPlayerSettings(d, res, app);
    // Both flags are set even though nothing could be opened.
    EXPECT_TRUE(gPlayerSettingsOn);
    EXPECT_TRUE(gPlayerFullScreen);
    EXPECT_TRUE(main.opened.isEmpty()); // no such file yet: the alert says so
    ASSERT_EQ(ui.alerts.size(), 1u);
    EXPECT_EQ(ui.alerts[0].title, QStringLiteral("The player cannot find its animation:"));
    const QString file = res + QStringLiteral("/EmbeddedAnimation/EmbeddedAnimation.anm");
    testsupport::writeFile(file, "x");
    // The same settings are applied again, now with the file in place: it is opened once, in full
    // screen, and no second alert appears.
    main.ApplyPlayerSettings(d, res, app);
    EXPECT_EQ(main.opened, QStringList{file + QStringLiteral(" full")});
    EXPECT_EQ(ui.alerts.size(), 1u);
    // The calls above changed global flags, which would otherwise stay on for the tests that
    // follow.
    shelltest::resetShellState();
}

} // namespace
