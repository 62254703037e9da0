// Making a first show as a new user would, driven by real Qt events under
// Xvfb: a document opened from outside while the editor holds unsaved work,
// a Save As that fails, the toolbar's palettes, the Delete key, files that
// cannot be opened at all, and the play head around Close.
#include "tests/Shell/FileCommandsTestSupport.h"
#include "tests/NoFileOverride.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Inspector/ANTextEditorTextView.h"
#include "Classes/Shell/ANToolbarButton.h"
#include "Classes/Shell/ANTransparentCurtain.h"
#include "Classes/Shell/ANTransparentCurtainWindow.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Shell/SingleInstance.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Classes/Timeline/RulerView.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UndoManager.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>

#include <unistd.h>

#include <atomic>
#include <thread>

using namespace shelltest;
using filetest::FileCommandsFixture;

namespace {

const QString kFirstShowSaveQuestion = QStringLiteral("Do you want to save changes to this document before closing?");

// The X screen as a user sees it, kept for a person to look at.
void firstShowScreenshot(const QString& name)
{
    const QString dir = qEnvironmentVariable("ANIMORA_SCREENSHOT_DIR", testsupport::testHome());
    QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QLatin1Char('/') + name);
}

bool firstShowActivate(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowExposed(window);
}

// A document file nobody may read.
QString unreadableDocument(testsupport::ScratchDir& scratch)
{
    const QString path = scratch.file(QStringLiteral("Locked Show.anm"));
    testsupport::writeFile(path, "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>");
    QFile::setPermissions(path, QFileDevice::Permissions());
    return path;
}

// ---------------------------------------------------------------------------
// A document opened from outside (what a file manager does)

class OpenFromOutsideTest : public ShellFixture {};

TEST_F(OpenFromOutsideTest, TheRunningEditorAsksAboutItsChangesOpensTheDocumentAndLivesOn)
{
    gManageDocumentWindows = true;
    testsupport::ScratchDir scratch;
    launch();
    QString show;
    {
        platform::ScriptedUiServices ui;
        ui.savePanelAnswers.push_back(scratch.file(QStringLiteral("MyShow")));
        ASSERT_TRUE(mMain->SaveTheFileAs());
        show = mMain->DocumentFile();
        mMain->FileNew(nullptr);
    }
    // Unsaved work in the running editor.
    mMain->mDocObj()->setMEndTime(4321);
    ASSERT_TRUE(mMain->IsDocumentChanged());

    const QString work = scratch.file(QStringLiteral("work"));
    SingleInstance running(work);
    ASSERT_EQ(running.acquire(), SingleInstance::Role::Primary);
    QObject::connect(&running, &SingleInstance::openRequested, mMain.get(), &GVMain::OpenRequestedByAnotherInstance);
    SingleInstance second(work);
    ASSERT_EQ(second.acquire(), SingleInstance::Role::Secondary);

    // The question is a real message box. It is answered only once the
    // other editor has gone and its connection has had time to close, as a
    // user who reads the question first would.
    std::atomic<bool> sent{false};
    std::atomic<bool> acknowledged{false};
    QStringList asked;
    int ticksAfterSent = 0;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !sent || ++ticksAfterSent < 15)
            return;
        asked << box->text();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("Don't Save"))
                QTest::mouseClick(b, Qt::LeftButton);
    });
    answer.start();
    std::thread sender([&] {
        acknowledged = second.sendOpenRequest({show}, 5000);
        sent = true;
    });
    const bool opened = waitFor([&] { return mMain->DocumentFile() == show; });
    sender.join();
    answer.stop();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(acknowledged.load());
    EXPECT_EQ(asked, QStringList{kFirstShowSaveQuestion});
    EXPECT_TRUE(mMain->isDocumentOpen());
    EXPECT_FALSE(mMain->IsDocumentChanged());

    // Still serving: a second request from outside is taken as well.
    platform::ScriptedUiServices ui;
    std::atomic<bool> again{false};
    std::thread another([&] { again = second.sendOpenRequest({show}, 5000); });
    ASSERT_TRUE(waitFor([&] { return again.load(); }));
    another.join();
    settle();
    EXPECT_EQ(mMain->DocumentFile(), show);
    mMain->SetDocumentState(QString(), false, false, false);
}

// ---------------------------------------------------------------------------
// Saving, quitting and opening

class FirstShowTest : public FileCommandsFixture {
protected:
    GVSprite* newCube()
    {
        QAction* item = mMain->menuItemWithTag(ANMenuTags::kTagNewCube);
        if (!item)
            return nullptr;
        item->trigger();
        settle();
        return gSpritesSelectedSprite;
    }
};

TEST_F(FirstShowTest, AFailedSaveAsKeepsTheDocumentChangedAndQuittingAsks)
{
    RoutingFilter filter;
    GVStageWindow* window = mMain->oStageWindow();
    ASSERT_TRUE(firstShowActivate(window));
    ASSERT_NE(newCube(), nullptr);
    ASSERT_TRUE(mMain->IsDocumentChanged());

    // A folder that cannot be made: its parent is a file.
    const QString blocker = mScratch.file("not a folder");
    testsupport::writeFile(blocker, "x");
    mUi->savePanelAnswers.push_back(blocker + QStringLiteral("/MyShow"));
    mUi->expectAlerts(1);
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    ASSERT_EQ(alertTitles(), QStringList{QStringLiteral("Cannot save the file:")});
    EXPECT_TRUE(mMain->isTempFile());
    EXPECT_TRUE(mMain->IsDocumentChanged());

    // Quit asks; Cancel keeps the cube.
    mUi->alertAnswers.push_back(platform::UiServices::AlertThirdButtonReturn);
    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    settle();
    ASSERT_EQ(alertTitles().value(1), kFirstShowSaveQuestion);
    EXPECT_TRUE(mMain->isDocumentOpen());
    EXPECT_EQ(root()->numberOfChildren(), 1);

    // A save that works afterwards ends the question.
    mUi->savePanelAnswers.push_back(mScratch.file("MyShow"));
    ASSERT_TRUE(mMain->SaveTheFileAs());
    EXPECT_FALSE(mMain->IsDocumentChanged());
}

TEST_F(FirstShowTest, AnUnreadableFileIsRefusedForItsPermissionNamingIt)
{
    const QString locked = unreadableDocument(mScratch);
    const QString wasFile = mMain->DocumentFile();
    testsupport::ScopedNoFileOverride asAUser;
    ASSERT_TRUE(asAUser.active());
    mUi->expectAlerts(1);
    EXPECT_FALSE(mMain->application(nullptr, locked));
    ASSERT_EQ(mUi->alerts.size(), 1u);
    EXPECT_EQ(mUi->alerts[0].message, QStringLiteral("You don't have permission to open \"Locked Show.anm\"."));
    EXPECT_FALSE(mUi->alerts[0].title.contains(QStringLiteral("corrupted")));
    EXPECT_EQ(mMain->DocumentFile(), wasFile);

    // A file that is readable but no document is still called corrupted,
    // and named too.
    const QString garbage = mScratch.file("Garbage.anm");
    testsupport::writeFile(garbage, "not a document");
    mUi->expectAlerts(1);
    EXPECT_FALSE(mMain->application(nullptr, garbage));
    ASSERT_EQ(mUi->alerts.size(), 2u);
    EXPECT_EQ(mUi->alerts[1].title, QStringLiteral("File corrupted:"));
    EXPECT_EQ(mUi->alerts[1].message,
              QStringLiteral("Cannot open \"Garbage.anm\" because it doesn't contain an Animora object."));
}

TEST_F(FirstShowTest, TheDeleteKeyDeletesTheSelectedObjects)
{
    RoutingFilter filter;
    GVStageWindow* window = mMain->oStageWindow();
    ASSERT_TRUE(firstShowActivate(window));
    GVGLView* view = mMain->workingView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(newCube(), nullptr);
    ASSERT_NE(newCube(), nullptr);
    ASSERT_EQ(root()->numberOfChildren(), 2);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    settle();
    EXPECT_EQ(root()->numberOfChildren(), 1);
    // Undo brings it back, as after Edit > Delete.
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(root()->numberOfChildren(), 2);
}

TEST_F(FirstShowTest, PlayHeadCounterAndStageShowOneFrameAroundCloseAndReopen)
{
    RoutingFilter filter;
    GVStageWindow* window = mMain->oStageWindow();
    ASSERT_TRUE(firstShowActivate(window));
    ASSERT_NE(newCube(), nullptr);
    const QString path = saveAsNamed(mScratch.file("Show"));
    GVSprites* sprites = mMain->oSpritesObj();
    sprites->OpenSpritesWindow(nullptr);
    settle();
    GVSpritesView* timeline = sprites->oSpritesView();
    ANAnimation* clock = doc()->mAnimationObj();
    ASSERT_NE(timeline->gTimeMarker(), nullptr);
    // The digits the counter shows, as a number.
    const auto counter = [timeline] {
        int n = 0;
        for (const int d : timeline->counter_indexes())
            n = n * 10 + d;
        return n;
    };
    const auto expectFrame = [&](int frame, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(clock->mPlayBackTime(), frame);
        EXPECT_EQ(timeline->gTimeMarker()->markerLocation(), frame);
        EXPECT_EQ(counter(), frame);
    };

    sprites->GoToTheEnd(nullptr);
    settle();
    const int end = clock->mPlayBackTime();
    ASSERT_GT(end, 0);
    expectFrame(end, "at the end");

    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    settle();
    ASSERT_FALSE(mMain->isDocumentOpen());
    expectFrame(0, "closed");

    ASSERT_TRUE(mMain->application(nullptr, path));
    settle();
    expectFrame(0, "reopened");

    sprites->GoToTheEnd(nullptr);
    settle();
    mMain->FileNew(nullptr);
    settle();
    expectFrame(0, "new");
}

TEST_F(FirstShowTest, AnIdleEditorDrawsNothingUntilSomethingChanges)
{
    RoutingFilter filter;
    GVStageWindow* window = mMain->oStageWindow();
    ASSERT_TRUE(firstShowActivate(window));
    ASSERT_NE(newCube(), nullptr);
    GVGLView* view = mMain->workingView();
    ANAnimation* clock = doc()->mAnimationObj();
    ASSERT_NE(clock->mRenderTimer(), nullptr) << "the clock ticks";
    ASSERT_FALSE(clock->mAnimationOn());
    // Idle: a number of display refreshes with no tick that draws.
    const auto idleFor = [clock](int refreshes) {
        const long long before = clock->drawnTickCount();
        return testsupport::letTimersFire(1000 / ANAnimation::kRefreshRate, refreshes)
               && clock->drawnTickCount() == before;
    };
    ASSERT_TRUE(waitFor([&] { return idleFor(12); }, 5000)) << "the editor keeps drawing with nothing changed";

    // A click on the stage is drawn by the next tick, then it is idle again.
    long long before = clock->drawnTickCount();
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(waitFor([&] { return clock->drawnTickCount() > before; }, 2000));
    EXPECT_TRUE(waitFor([&] { return idleFor(12); }, 5000));

    // An edit with no event the stage sees (the undo step) is drawn too.
    before = clock->drawnTickCount();
    ASSERT_NE(newCube(), nullptr);
    EXPECT_TRUE(waitFor([&] { return clock->drawnTickCount() > before; }, 2000));

    // Playing draws on every refresh by itself.
    EXPECT_TRUE(waitFor([&] { return idleFor(12); }, 5000));
    clock->PlayStopMovie();
    before = clock->drawnTickCount();
    // Frame after frame with nothing else changing; a slow machine (or a
    // sanitizer build) draws fewer a second, so no rate is asked for.
    EXPECT_TRUE(waitFor([&] { return clock->drawnTickCount() - before >= 5; }, 10000));
    clock->PlayStopMovie();
}

namespace {

// Counts, while it lives, the program's events that wake a sleeping clock.
struct PictureEventCounter : QObject {
    PictureEventCounter() { QCoreApplication::instance()->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (ANAnimation::EventMayChangePicture(event->type()))
            ++count;
        return QObject::eventFilter(watched, event);
    }
    int count = 0;
};

} // namespace

TEST_F(FirstShowTest, AStoppedEditorLetsItsClockSleepUntilSomethingChanges)
{
    RoutingFilter filter;
    GVStageWindow* window = mMain->oStageWindow();
    ASSERT_TRUE(firstShowActivate(window));
    ASSERT_NE(newCube(), nullptr);
    ASSERT_NE(newCube(), nullptr);
    ANAnimation* clock = doc()->mAnimationObj();
    const QTimer* timer = clock->mRenderTimer();
    ASSERT_NE(timer, nullptr) << "the clock renders";
    ASSERT_FALSE(clock->mAnimationOn());
    const auto asleep = [timer] { return !timer->isActive(); };
    ASSERT_TRUE(waitFor(asleep, 5000)) << "a stopped editor keeps its render timer running";
    // Asleep means nothing is drawn until something changes. A late event
    // of the window system (the window manager's answer on a busy machine)
    // is such a change: the span is judged once a span passes without one.
    long long before = 0;
    int quietSpans = 0;
    for (int attempt = 0; attempt < 20 && quietSpans == 0; ++attempt) {
        ASSERT_TRUE(waitFor(asleep, 5000));
        PictureEventCounter changes;
        before = clock->drawnTickCount();
        ASSERT_TRUE(testsupport::letTimersFire(1000 / ANAnimation::kRefreshRate, 6));
        if (changes.count > 0)
            continue;
        ++quietSpans;
        EXPECT_TRUE(asleep());
        EXPECT_EQ(clock->drawnTickCount(), before);
    }
    ASSERT_EQ(quietSpans, 1) << "no span of six refreshes passed without an event that may change the stage";

    // An undo step arrives with no event the stage sees: it wakes the
    // timer at once, the change is drawn, and the timer sleeps again.
    platform::UndoManager* undo = ANUndo::sharedUndoManager();
    ASSERT_NE(undo, nullptr);
    const int cubes = root()->numberOfChildren();
    undo->undo();
    EXPECT_EQ(root()->numberOfChildren(), cubes - 1);
    EXPECT_FALSE(asleep()) << "the undone cube is not drawn";
    EXPECT_TRUE(waitFor([&] { return clock->drawnTickCount() > before; }, 2000));
    EXPECT_TRUE(waitFor(asleep, 5000));

    // So does a notification, and a click on the stage.
    before = clock->drawnTickCount();
    platform::NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("SomethingChanged"));
    EXPECT_FALSE(asleep());
    EXPECT_TRUE(waitFor([&] { return clock->drawnTickCount() > before; }, 2000));
    EXPECT_TRUE(waitFor(asleep, 5000));
    before = clock->drawnTickCount();
    QTest::mouseClick(mMain->workingView(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(waitFor([&] { return clock->drawnTickCount() > before; }, 2000));
    EXPECT_TRUE(waitFor(asleep, 5000));

    // Play-back runs the timer frame after frame; once stopped, it sleeps.
    clock->PlayStopMovie();
    ASSERT_TRUE(clock->mAnimationOn());
    EXPECT_FALSE(asleep());
    before = clock->drawnTickCount();
    const int from = clock->mPlayBackTime();
    EXPECT_TRUE(waitFor([&] { return clock->drawnTickCount() - before >= 5; }, 10000));
    EXPECT_FALSE(asleep()) << "playing";
    EXPECT_GT(clock->mPlayBackTime(), from);
    clock->PlayStopMovie();
    EXPECT_TRUE(waitFor(asleep, 5000));
}

TEST_F(FirstShowTest, TheMetadataWindowGivesItsFieldsRoom)
{
    QSize shown;
    std::vector<int> fieldWidths;
    mUi->onModal = [&](QDialog* dialog) {
        dialog->show();
        settle();
        shown = dialog->size();
        for (QLineEdit* field : dialog->findChildren<QLineEdit*>())
            fieldWidths.push_back(field->width());
        dialog->hide();
    };
    mMain->OpenMetadataWindow(nullptr);
    ASSERT_EQ(mUi->modalWindows.back(), QStringLiteral("metadataWindow"));
    EXPECT_GE(shown.width(), 400);
    ASSERT_FALSE(fieldWidths.empty());
    for (const int w : fieldWidths)
        EXPECT_GE(w, 300);
}

TEST_F(FirstShowTest, TheThreeDTextWindowShowsItsWholeDefaultText)
{
    int idealWidth = 0;
    int viewportWidth = 0;
    int scrolled = -1;
    mUi->onModal = [&](QDialog* dialog) {
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        settle();
        ANTextEditorTextView* text = mMain->text3DTextView();
        QTextDocument probe;
        probe.setHtml(text->document()->toHtml());
        idealWidth = int(probe.idealWidth());
        viewportWidth = text->viewport()->width();
        scrolled = text->horizontalScrollBar()->value();
        dialog->hide();
    };
    mMain->New3DText(nullptr);
    ASSERT_EQ(mUi->modalWindows.back(), QStringLiteral("text3DWindow"));
    ASSERT_GT(idealWidth, 0);
    EXPECT_LE(idealWidth, viewportWidth);
    EXPECT_EQ(scrolled, 0);
}

// ---------------------------------------------------------------------------
// The toolbar's palettes in the launched editor

class ToolbarPalettesTest : public FileCommandsFixture {};

TEST_F(ToolbarPalettesTest, EachToolbarButtonOpensItsOwnPalette)
{
    RoutingFilter filter;
    GVStageWindow* window = mMain->oStageWindow();
    ASSERT_TRUE(firstShowActivate(window));
    ANTransparentCurtain* curtain = mMain->oTransparentCurtainObj();
    ASSERT_NE(curtain, nullptr);
    std::map<int, ANToolbarButton*> buttons;
    for (ANToolbarButton* b : window->findChildren<ANToolbarButton*>())
        if (b->isVisible())
            buttons[b->property("animoraPaneTag").toInt()] = b;
    const std::pair<int, QWidget*> panes[] = {
        {4001, curtain->o2DView()}, {4003, curtain->o3DView()}, {4012, curtain->oImportView()}};
    ASSERT_EQ(buttons.size(), 3u);
    for (const auto& [tag, pane] : panes) {
        SCOPED_TRACE(tag);
        ANToolbarButton* b = buttons[tag];
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          b->mapTo(b->window(), b->rect().center()));
        settle();
        ASSERT_NE(curtain->mTransparentWindow(), nullptr);
        EXPECT_EQ(curtain->mCurtainView(), pane);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(curtain->mTransparentWindow()));
        settle();
        firstShowScreenshot(QStringLiteral("palette-%1.png").arg(tag));
        // What the screen shows where the pane is: the pane's panel with
        // its buttons, not the black stage left uncovered.
        const QRect area(pane->mapToGlobal(QPoint(0, 0)), pane->size());
        const QImage shown =
            QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
        ASSERT_FALSE(shown.isNull());
        qint64 black = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                black += (shown.pixel(x, y) & 0xffffff) == 0;
        EXPECT_LT(black, qint64(shown.width()) * shown.height() / 2) << "the pane is not on the screen";
        QTest::mouseClick(b->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          b->mapTo(b->window(), b->rect().center()));
        settle();
        EXPECT_EQ(curtain->mTransparentWindow(), nullptr);
    }
}

// ---------------------------------------------------------------------------
// A refused open at launch

class RefusedLaunchOpenTest : public ShellFixture {
protected:
    void TearDown() override
    {
        if (mMain)
            mMain->SetDocumentState(QString(), false, false, false);
        ShellFixture::TearDown();
    }
};

TEST_F(RefusedLaunchOpenTest, TheWindowShowsNoDocumentAndNewAndOpenStayAtHand)
{
    gManageDocumentWindows = true;
    testsupport::ScratchDir scratch;
    const QString garbage = scratch.file(QStringLiteral("Broken.anm"));
    testsupport::writeFile(garbage, "not a document");
    platform::ScriptedUiServices ui;
    ui.expectAlerts(1);
    // As "animora Broken.anm" does: the file is named before the launch ends.
    mBeforeDidFinish = [&](GVMain& main) { main.application(nullptr, garbage); };
    launch();
    ASSERT_EQ(ui.alerts.size(), 1u);
    EXPECT_TRUE(ui.alerts[0].message.contains(QStringLiteral("\"Broken.anm\"")));
    EXPECT_FALSE(mMain->isDocumentOpen());
    GVStageWindow* window = mMain->oStageWindow();
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Stage"));
    for (const int tag : {2001, 2002}) {
        QAction* item = mMain->menuItemWithTag(tag);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(mMain->validateMenuItem(item)) << tag;
    }
    EXPECT_FALSE(mMain->validateMenuItem(mMain->menuItemWithTag(ANMenuTags::kTagClose))); // nothing to close
}

} // namespace
