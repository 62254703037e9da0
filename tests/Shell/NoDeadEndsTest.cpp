// The editor as a new user meets it, driven by real Qt events under Xvfb:
// closing keeps a window with working menus, full screen can always be
// left, no two commands share a key, the menu bar's menus open in front,
// no enabled command does nothing, panels start somewhere sensible and
// File > Open Recent lists the recent documents.
#include "tests/Shell/FileCommandsTestSupport.h"
#include "tests/Shell/LaunchedPrograms.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Shell/ANTransparentCurtain.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Shell/InertCommands.h"
#include "Classes/Shell/SingleInstance.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Timeline/GVSpriteOutlineView.h"
#include "Classes/Timeline/GVSpriteTreeModel.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Classes/Timeline/GVSpritesWindow.h"
#include "Platform/Tags.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSet>
#include <QShortcut>
#include <QStandardPaths>
#include <QToolBar>

#include <atomic>
#include <map>
#include <thread>

using namespace shelltest;
using filetest::FileCommandsFixture;

namespace {

// The X screen as a user sees it (popups and GL views included).
QImage screenImage()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

void saveScreenshot(const QString& name)
{
    const QString dir = qEnvironmentVariable("ANIMORA_SCREENSHOT_DIR", testsupport::testHome());
    screenImage().save(dir + QLatin1Char('/') + name);
}

QAction* topMenuAction(QMenuBar* bar, int tag)
{
    for (QAction* a : bar->actions())
        if (platform::tag(a) == tag)
            return a;
    return nullptr;
}

// Opens a menu of the menu bar with a click on its title.
QMenu* clickMenuBar(QMenuBar* bar, int menuTag)
{
    QAction* top = topMenuAction(bar, menuTag);
    if (!top || !top->menu())
        return nullptr;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    if (!QTest::qWaitForWindowExposed(top->menu()))
        return nullptr;
    return top->menu();
}

// Chooses an item of an open menu with a click.
void clickItem(QMenu* menu, QAction* item)
{
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    settle();
}

void closePopups()
{
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    settle();
}

void forEachItem(QMenuBar* bar, const std::function<void(QAction*)>& visit)
{
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator())
                continue;
            if (a->menu())
                walk(a->menu());
            else
                visit(a);
        }
    };
    for (QAction* top : bar->actions())
        if (top->menu())
            walk(top->menu());
}

// ----- File > Close

class CloseTest : public FileCommandsFixture {};

TEST_F(CloseTest, CloseKeepsTheStageWindowWithAWorkingFileMenu)
{
    RoutingFilter filter;
    GVStageWindow* window = mMain->oStageWindow();
    ASSERT_TRUE(bringToFront(window));
    // An unsaved change, then Close from the keyboard and Don't Save.
    changeDocument();
    mUi->alertAnswers.push_back(platform::UiServices::AlertSecondButtonReturn);
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    settle();
    ASSERT_EQ(alertTitles(), QStringList{QStringLiteral("Do you want to save changes to this document before closing?")});
    EXPECT_FALSE(mMain->isDocumentOpen());

    // The window stays, titled for no document, with its menu bar on screen.
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Stage"));
    QMenuBar* bar = mMain->mainMenu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    settle();
    const QImage screen = screenImage();
    const QImage barImage = bar->grab().toImage();
    const QPoint inBar(bar->width() - 4, bar->height() / 2); // right of the titles
    EXPECT_EQ(screen.pixelColor(bar->mapToGlobal(inBar)).name(), barImage.pixelColor(inBar).name());
    saveScreenshot(QStringLiteral("after-close.png"));

    // File > New with the mouse makes a new document in the same window.
    QMenu* file = clickMenuBar(bar, GVMain::kMenuFile);
    ASSERT_NE(file, nullptr);
    QAction* newItem = mMain->menuItemWithTag(ANMenuTags::kTagNew);
    EXPECT_TRUE(newItem->isEnabled());
    EXPECT_FALSE(mMain->menuItemWithTag(ANMenuTags::kTagClose)->isEnabled()); // nothing to close
    clickItem(file, newItem);
    EXPECT_TRUE(mMain->isDocumentOpen());
    EXPECT_TRUE(mMain->isTempFile());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Stage - Untitled"));
    closePopups();
}

// A saved document closed while stopped: no question, no clock tick to
// draw again, and still its objects leave the stage on screen.
TEST_F(CloseTest, ClosingAStoppedDocumentEmptiesTheStageOnScreen)
{
    RoutingFilter filter;
    GVStageWindow* window = mMain->oStageWindow();
    ASSERT_TRUE(bringToFront(window));
    trigger(ANMenuTags::kTagNewCube, true);
    const QString path = saveAsNamed(mScratch.file(QStringLiteral("Shown")));
    ASSERT_FALSE(path.isEmpty());
    // Opened again as from the file manager: nothing selected.
    ASSERT_TRUE(mMain->application(nullptr, path));
    ASSERT_FALSE(mMain->mDocObj()->mAnimationObj()->mAnimationOn());
    GVGLView* view = mMain->renderingView();
    ASSERT_NE(view, nullptr);
    // The middle of the stage as the screen shows it: the white cube.
    const auto middle = [view] {
        const QPoint at = view->mapToGlobal(view->visibleRegion().boundingRect().center());
        return screenImage().pixelColor(at).lightness();
    };
    ASSERT_TRUE(waitFor([&] { return middle() > 200; })) << middle();
    // The user looks at it: the clock has drawn what changed and sleeps.
    ANAnimation* clock = mMain->mDocObj()->mAnimationObj();
    ASSERT_TRUE(waitFor([clock] { return clock->mRenderTimer() && !clock->mRenderTimer()->isActive(); }));

    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    settle();
    ASSERT_FALSE(mMain->isDocumentOpen());
    EXPECT_TRUE(mUi->alerts.empty());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Stage"));
    EXPECT_TRUE(waitFor([&] { return middle() < 40; })) << "the closed document's cube is still shown: " << middle();
    saveScreenshot(QStringLiteral("closed-while-stopped.png"));
}

// The stage shown full screen is a window of its own, which the window
// manager can be asked to close (Alt+F4): the stage goes back into its
// window as Escape takes it there, the document and its objects stay,
// the stage window shows them, and the commands held during full screen
// work again.
TEST_F(CloseTest, ClosingTheFullScreenStageFromTheWindowManagerPutsItBackInItsWindow)
{
    testsupport::ScopedWindowManager manager;
    ASSERT_TRUE(manager.running());
    launched::DisplayWindows display;
    ASSERT_TRUE(display.connected());
    RoutingFilter filter;
    GVStageWindow* window = mMain->oStageWindow();
    ASSERT_TRUE(bringToFront(window));
    trigger(ANMenuTags::kTagNewCube, true);
    const std::vector<GVTreeNode*> objects = children();
    ASSERT_EQ(objects.size(), 1u);
    GVGLView* view = mMain->workingView();
    ASSERT_NE(view, nullptr);
    QWidget* windowedParent = view->parentWidget();

    trigger(ANMenuTags::kTagFullScreen, true);
    ASSERT_TRUE(view->mFullScreen());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    display.askToClose(xcb_window_t(view->winId()));
    EXPECT_TRUE(waitFor([view] { return !view->mFullScreen(); })) << "still full screen";
    settle();

    EXPECT_FALSE(mMain->mDocObj()->mFullScreen());
    EXPECT_EQ(view->parentWidget(), windowedParent);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(mMain->isDocumentOpen());
    EXPECT_EQ(children(), objects);
    // The white cube in the middle of the stage, as the screen shows it
    // (an empty stage window shows its grey backdrop).
    const auto middle = [view] {
        const QPoint at = view->mapToGlobal(view->visibleRegion().boundingRect().center());
        return screenImage().pixelColor(at).lightness();
    };
    EXPECT_TRUE(waitFor([&] { return middle() > 200; })) << "the stage window does not show the stage: " << middle();
    saveScreenshot(QStringLiteral("full-screen-closed.png"));

    QAction* fullScreen = mMain->menuItemWithTag(ANMenuTags::kTagFullScreen);
    EXPECT_TRUE(mMain->validateMenuItem(fullScreen));
    EXPECT_EQ(fullScreen->text(), QStringLiteral("Full Screen"));
    trigger(ANMenuTags::kTagFourViews, true);
    EXPECT_TRUE(gFourViewsLayout) << "4 Views does nothing";
    trigger(ANMenuTags::kTagFourViews, true);
    EXPECT_FALSE(gFourViewsLayout);
}

TEST_F(CloseTest, CancelAtTheCloseQuestionKeepsTheDocument)
{
    changeDocument();
    mUi->alertAnswers.push_back(platform::UiServices::AlertThirdButtonReturn);
    EXPECT_FALSE(mMain->FileClose());
    EXPECT_TRUE(mMain->isDocumentOpen());
    EXPECT_EQ(mMain->oStageWindow()->windowTitle(), QStringLiteral("Stage - Untitled"));
}

TEST_F(CloseTest, ASecondStartBringsTheFirstWindowToTheFront)
{
    testsupport::ScratchDir scratch;
    const QString work = scratch.file(QStringLiteral("work"));
    SingleInstance first(work);
    ASSERT_EQ(first.acquire(), SingleInstance::Role::Primary);
    QObject::connect(&first, &SingleInstance::openRequested, mMain.get(), &GVMain::OpenRequestedByAnotherInstance);
    GVStageWindow* window = mMain->oStageWindow();

    // Once hidden, once behind another window.
    for (const bool hidden : {true, false}) {
        QWidget other;
        other.setGeometry(window->geometry().adjusted(-10, -10, 10, 10));
        ASSERT_TRUE(bringToFront(&other));
        if (hidden)
            window->hide();
        SingleInstance second(work);
        ASSERT_EQ(second.acquire(), SingleInstance::Role::Secondary);
        std::atomic<bool> done{false};
        std::thread sender([&] {
            second.sendOpenRequest({}, 5000);
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 6000);
        sender.join();
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 2000);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window)) << hidden;
        settle();
        // On screen, the stage window's menu bar is over the other window.
        QMenuBar* bar = mMain->mainMenu();
        const QPoint inBar(bar->width() - 4, bar->height() / 2);
        EXPECT_EQ(screenImage().pixelColor(bar->mapToGlobal(inBar)).name(),
                  bar->grab().toImage().pixelColor(inBar).name())
            << hidden;
        // The document that was open is still the one shown.
        EXPECT_TRUE(mMain->isDocumentOpen());
    }
}

// ----- full screen

class FullScreenTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        mUi = std::make_unique<platform::ScriptedUiServices>();
        launch();
    }
    void TearDown() override
    {
        if (GVGLView* view = mMain->workingView(); view && view->mFullScreen())
            view->GoWindowedScreen();
        if (mMain->mDocObj() && mMain->mDocObj()->mAnimationObj())
            mMain->mDocObj()->mAnimationObj()->setMAnimationOn(false);
        mMain->SetDocumentState(QString(), false, false, false);
        ShellFixture::TearDown();
        mUi.reset();
    }
    std::unique_ptr<platform::ScriptedUiServices> mUi;
    RoutingFilter filter;
};

TEST_F(FullScreenTest, EscapeAndTheFullScreenKeyAlwaysLeaveFullScreen)
{
    struct Case {
        const char* name;
        bool document;
        bool interactivePlayBack;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"escape with a document", true, false, Qt::Key_Escape, Qt::NoModifier},
        {"escape without a document", false, false, Qt::Key_Escape, Qt::NoModifier},
        {"escape while interactive play-back takes the keys", true, true, Qt::Key_Escape, Qt::NoModifier},
        {"full screen key with a document", true, false, Qt::Key_F, Qt::ControlModifier},
        {"full screen key without a document", false, false, Qt::Key_F, Qt::ControlModifier},
        {"full screen key during interactive play-back", true, true, Qt::Key_F, Qt::ControlModifier},
    };
    GVGLView* view = mMain->workingView();
    ASSERT_NE(view, nullptr);
    QWidget* windowedParent = view->parentWidget();
    GVStageWindow* window = mMain->oStageWindow();
    for (const Case& c : cases) {
        if (c.document && !mMain->isDocumentOpen())
            mMain->FileNew();
        if (!c.document) {
            mUi->alertAnswers.push_back(platform::UiServices::AlertSecondButtonReturn); // Don't Save
            ASSERT_TRUE(mMain->FileClose()) << c.name;
            mUi->alertAnswers.clear();
        }
        ASSERT_EQ(mMain->isDocumentOpen(), c.document) << c.name;
        ANAnimation* clock = mMain->mDocObj()->mAnimationObj();
        mMain->mDocObj()->setMAllowInteractivity(c.interactivePlayBack);
        if (clock)
            clock->setMAnimationOn(c.interactivePlayBack);
        view->GoFullScreen();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view)) << c.name;
        ASSERT_TRUE(view->mFullScreen()) << c.name;
        QTest::keyClick(view, c.key, c.modifiers);
        settle();
        EXPECT_FALSE(view->mFullScreen()) << c.name;
        EXPECT_EQ(view->parentWidget(), windowedParent) << c.name;
        EXPECT_TRUE(window->isVisible()) << c.name;
        if (clock)
            clock->setMAnimationOn(false);
        mMain->mDocObj()->setMAllowInteractivity(false);
    }
    // What the user sees after Escape: the stage window again.
    settle();
    saveScreenshot(QStringLiteral("after-escape.png"));
    QMenuBar* bar = mMain->mainMenu();
    const QPoint inBar(bar->width() - 4, bar->height() / 2);
    EXPECT_EQ(screenImage().pixelColor(bar->mapToGlobal(inBar)).name(), bar->grab().toImage().pixelColor(inBar).name());
}

TEST_F(FullScreenTest, TheFullScreenItemCanLeaveButNotEnterWithoutADocument)
{
    ASSERT_TRUE(mMain->FileClose());
    QAction* item = mMain->menuItemWithTag(GVMain::kTagFullScreen);
    EXPECT_FALSE(mMain->validateMenuItem(item));
    GVGLView* view = mMain->workingView();
    view->GoFullScreen();
    EXPECT_TRUE(mMain->validateMenuItem(item));
    EXPECT_EQ(item->text(), QStringLiteral("Normal Size"));
    item->trigger();
    EXPECT_FALSE(view->mFullScreen());
}

TEST_F(FullScreenTest, LeavingFullScreenShowsTheStageWindowEvenIfItWasHidden)
{
    mMain->SetDocumentState(QStringLiteral("/tmp/x.anm"), true, true, false);
    GVGLView* view = mMain->workingView();
    // As after opening a document straight into full screen.
    mMain->oStageWindow()->hide();
    view->GoFullScreen();
    QTest::keyClick(view, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(view->mFullScreen());
    EXPECT_TRUE(mMain->oStageWindow()->isVisible());
}

TEST_F(FullScreenTest, AFullScreenPlayerMadeSoKeepsItsFullScreen)
{
    platform::setPlayer(true);
    gPlayerSettingsOn = true;
    gPlayerFullScreen = true;
    mMain->SetDocumentState(QStringLiteral("/tmp/x.anm"), true, true, false);
    GVGLView* view = mMain->workingView();
    view->GoFullScreen();
    QTest::keyClick(view, Qt::Key_Escape);
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(view->mFullScreen());
}

// ----- keys

QString shortcutOwner(QObject* o)
{
    if (auto* a = qobject_cast<QAction*>(o))
        return QStringLiteral("%1 (%2)").arg(a->text()).arg(platform::tag(a));
    return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName();
}

// Every key bound to an action or a shortcut object in the program's
// windows, with what it is bound to.
// (A menu is a window of its own and a child of its menu bar: each
// action counts once.)
std::multimap<QString, QString> boundKeys()
{
    std::multimap<QString, QString> keys;
    QSet<QObject*> seen;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        for (QAction* a : window->findChildren<QAction*>()) {
            if (a->isSeparator() || seen.contains(a))
                continue;
            seen.insert(a);
            for (const QKeySequence& k : a->shortcuts())
                if (!k.isEmpty())
                    keys.emplace(k.toString(QKeySequence::PortableText), shortcutOwner(a));
        }
        for (QShortcut* s : window->findChildren<QShortcut*>()) {
            if (s->key().isEmpty() || seen.contains(s))
                continue;
            seen.insert(s);
            keys.emplace(s->key().toString(QKeySequence::PortableText), shortcutOwner(s));
        }
    }
    return keys;
}

class KeysTest : public ShellFixture {
protected:
    void TearDown() override
    {
        if (mMain)
            mMain->SetDocumentState(QString(), false, false, false);
        ShellFixture::TearDown();
    }
};

TEST_F(KeysTest, NoTwoCommandsOfTheEditorOrThePlayerShareAKey)
{
    for (const bool player : {false, true}) {
        platform::setPlayer(player);
        launch();
        settle(); // the player's pruned menus are gone
        const std::multimap<QString, QString> keys = boundKeys();
        EXPECT_GT(keys.size(), 8u) << player;
        for (auto it = keys.begin(); it != keys.end();) {
            const auto range = keys.equal_range(it->first);
            if (std::distance(range.first, range.second) > 1) {
                QStringList owners;
                for (auto o = range.first; o != range.second; ++o)
                    owners << o->second;
                ADD_FAILURE() << (player ? "player: " : "editor: ") << it->first.toStdString() << " is bound to "
                              << owners.join(QStringLiteral(", ")).toStdString();
            }
            it = range.second;
        }
        mMain.reset();
        settle();
    }
}

TEST_F(KeysTest, ThePlayersSizeAndCameraKeysBothWork)
{
    platform::setPlayer(true);
    launch();
    RoutingFilter filter;
    mMain->SetDocumentState(QStringLiteral("/tmp/p.anm"), true, true, false);
    mMain->mDocObj()->SetStageWindowSize(QSizeF(640, 480));
    GVStageWindow* window = mMain->oStageWindow();
    ASSERT_TRUE(bringToFront(window));
    GVGLView* view = mMain->workingView();
    view->setFocus();

    // Ctrl+2: the second preset camera, as in the editor.
    QTest::keyClick(view, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(view->mCurrCamIdx(), 1);
    // The sizes have keys of their own.
    const struct {
        Qt::Key key;
        QSizeF size;
    } sizes[] = {{Qt::Key_0, {320, 240}}, {Qt::Key_1, {640, 480}}, {Qt::Key_2, {1280, 960}}};
    for (const auto& s : sizes) {
        mMain->mDocObj()->SetStageWindowSize(QSizeF(640, 480));
        QTest::keyClick(view, s.key, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(mMain->mDocObj()->mDocStageSize(), s.size) << s.key;
    }
    EXPECT_EQ(view->mCurrCamIdx(), 1);
}

// ----- the menu bar's first click

class MenuBarTest : public ShellFixture {
protected:
    void TearDown() override
    {
        closePopups();
        if (mMain)
            mMain->SetDocumentState(QString(), false, false, false);
        ShellFixture::TearDown();
    }
};

TEST_F(MenuBarTest, AMenuOpenedByTheActivatingClickStaysInFront)
{
    launch();
    mMain->SetDocumentState(QStringLiteral("/tmp/x.anm"), true, true, false);
    GVStageWindow* window = mMain->oStageWindow();
    ASSERT_TRUE(bringToFront(window));
    // A tool window of the program, behind the stage window.
    QWidget tool(window, Qt::Tool);
    tool.setGeometry(window->geometry().topLeft().x() + 40, window->geometry().topLeft().y() + 40, 200, 150);
    tool.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool));
    window->raise();
    settle();

    QMenu* file = clickMenuBar(mMain->mainMenu(), GVMain::kMenuFile);
    ASSERT_NE(file, nullptr);
    settle();
    // The program becomes active with that click.
    mMain->applicationDidBecomeActive();
    settle();
    QAction* open = mMain->menuItemWithTag(ANMenuTags::kTagOpen);
    const QPoint inItem = file->actionGeometry(open).center();
    const QImage menuImage = file->grab().toImage();
    const QImage screen = screenImage();
    EXPECT_EQ(screen.pixelColor(file->mapToGlobal(inItem)).name(), menuImage.pixelColor(inItem).name());
    EXPECT_TRUE(file->isVisible());
    closePopups();

    // With no popup open, the document windows come to the front, the
    // stage window on top.
    QWidget other;
    other.setGeometry(window->geometry());
    ASSERT_TRUE(bringToFront(&other));
    mMain->applicationDidBecomeActive();
    settle();
    QMenuBar* bar = mMain->mainMenu();
    const QPoint inBar(bar->width() - 4, bar->height() / 2);
    EXPECT_EQ(screenImage().pixelColor(bar->mapToGlobal(inBar)).name(), bar->grab().toImage().pixelColor(inBar).name());
}

// ----- inert commands

class InertCommandsTest : public ShellFixture {
protected:
    void TearDown() override
    {
        QApplication::clipboard()->clear();
        if (mMain)
            mMain->SetDocumentState(QString(), false, false, false);
        ShellFixture::TearDown();
    }
};

TEST_F(InertCommandsTest, NoMenuItemIsEnabledWithoutSomethingToDo)
{
    for (const bool player : {false, true}) {
        platform::setPlayer(player);
        launch();
        // Everything a command may need, as far as this build has it.
        mMain->SetDocumentState(QStringLiteral("/tmp/x.anm"), true, true, false);
        auto* data = new QMimeData;
        data->setData(QStringLiteral("application/x-animora-GVSpritePboardType"), QByteArray("x"));
        QApplication::clipboard()->setMimeData(data);
        int enabledCount = 0;
        forEachItem(mMain->mainMenu(), [&](QAction* item) {
            const int tag = platform::tag(item);
            const bool hasHandler = item->property("animoraHasHandler").toBool();
            EXPECT_NE(tag, 0) << item->text().toStdString();
            // An item with nothing behind it is in the table, and off.
            if (!hasHandler) {
                EXPECT_TRUE(inertcommands::isInert(tag) || (player && tag >= 10001 && tag <= 10005))
                    << tag << " " << item->text().toStdString();
            }
            if (mMain->validateMenuItem(item)) {
                ++enabledCount;
                EXPECT_TRUE(hasHandler) << (player ? "player " : "editor ") << tag << " " << item->text().toStdString();
            }
            // What the table holds is off, whatever else holds.
            if (inertcommands::isInert(tag) && !(player && tag >= 10001 && tag <= 10005)) {
                EXPECT_FALSE(item->isEnabled()) << tag;
            }
        });
        EXPECT_GT(enabledCount, 3) << player;
        QApplication::clipboard()->clear();
        mMain->SetDocumentState(QString(), false, false, false);
        mMain.reset();
        settle();
    }
}

TEST_F(InertCommandsTest, ToolbarButtonsOfInertCommandsAreOff)
{
    launch();
    ASSERT_NE(mMain->toolBarBtnInspector(), nullptr);
    // The inspector is no inert command: its button is on.
    EXPECT_TRUE(mMain->toolBarBtnInspector()->isEnabled());
    int playButtons = 0;
    for (QAbstractButton* b : mMain->toolBarAnimationControlsView()->findChildren<QAbstractButton*>()) {
        const int command = b->property("animoraCommandTag").toInt();
        EXPECT_EQ(b->isEnabled(), command == 0 || !inertcommands::isInert(command)) << b->text().toStdString();
        playButtons += command == GVMain::kTagPlay;
    }
    EXPECT_EQ(playButtons, 1);
    // The object palettes' buttons follow the commands of their objects.
    int paletteButtons = 0;
    for (QAbstractButton* b : mMain->toolBarAnimationControlsView()->window()->findChildren<QAbstractButton*>()) {
        const QVariant tag = b->property("animoraPaneTag");
        if (!tag.isValid())
            continue;
        ++paletteButtons;
        // A palette is on while one of its objects can be made.
        EXPECT_EQ(b->isEnabled(), mMain->PaneHasObjectToMake(tag.toInt())) << b->text().toStdString();
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
    }
    EXPECT_EQ(paletteButtons, 3);
    // Inside the palettes each object button follows its own command.
    ANTransparentCurtain* curtain = mMain->oTransparentCurtainObj();
    ASSERT_NE(curtain, nullptr);
    int objectButtons = 0;
    for (QWidget* pane : {curtain->o2DView(), curtain->o3DView(), curtain->oImportView()})
        for (QAbstractButton* b : pane->findChildren<QAbstractButton*>()) {
            const int tag = platform::tag(b);
            if (tag == ANTransparentCurtain::kInertTag)
                continue;
            ++objectButtons;
            EXPECT_EQ(b->isEnabled(), !inertcommands::isInert(tag)) << tag;
        }
    EXPECT_EQ(objectButtons, 24);
    // A click on a disabled button does nothing at all (and a key
    // equivalent of a disabled command does not fire either).
    QAction* cut = mMain->menuItemWithTag(GVMain::kTagCut);
    ASSERT_NE(cut, nullptr);
    EXPECT_FALSE(mMain->validateMenuItem(cut));
}

TEST(InertCommandsTable, LooksUpRangesInTagOrder)
{
    const std::pair<int, bool> cases[] = {{2010, true}, {2009, false}, {2012, false}, {2002, false}, {3003, false}, {3006, false}, {3007, false},
                                          {4001, false}, {4019, false}, {4032, false}, {4033, false},
                                          {4002, false}, {4029, false}, {4015, false}, {4016, false}, {8001, false},
                                          {8002, false}, {8004, false}, {8005, false}, {8003, false}, {8006, false},
                                          {10016, false}, {7001, false}, {7100, false}, {11001, false}, {9100, false},
                                          {8009, false}, {7012, false}, {2008, false},
                                          {9001, false}};
    for (const auto& [tag, off] : cases) {
        EXPECT_EQ(inertcommands::isInert(tag), off) << tag;
        EXPECT_EQ(inertcommands::reason(tag).isEmpty(), !off) << tag;
    }
    // The table is in tag order without overlaps.
    const auto& table = inertcommands::commands();
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_LE(table[i].firstTag, table[i].lastTag);
        if (i > 0) {
            EXPECT_LT(table[i - 1].lastTag, table[i].firstTag);
        }
    }
}

// ----- where panels start

class PanelsTest : public FileCommandsFixture {
protected:
    // A saved document folder/name/name.anm.
    QString makeDocument(const QString& name)
    {
        const QString path = saveAsNamed(mScratch.file(name));
        EXPECT_FALSE(path.isEmpty());
        return path;
    }
};

TEST_F(PanelsTest, PanelsStartInTheDocumentsFolderThenTheLastFolderThenTheDocumentsOwn)
{
    RoutingFilter filter;
    GVStageWindow* window = mMain->oStageWindow();
    ASSERT_TRUE(bringToFront(window));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir().mkpath(documents));

    // Untitled, nothing chosen yet: the user's documents folder.
    QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(mUi->openPanels.size(), 1u);
    EXPECT_EQ(mUi->openPanels.back().directory, documents);

    // Save As of the untitled document starts there too; the chosen
    // folder is remembered.
    const QString show = makeDocument(QStringLiteral("Show"));
    ASSERT_EQ(mUi->savePanels.size(), 1u);
    EXPECT_EQ(mUi->savePanels.back().directory, documents);
    EXPECT_EQ(platform::dictGet(mMain->oPrefObj()->mPrefDict(), QStringLiteral("lastPanelFolder")).toString(),
              QDir::cleanPath(mScratch.path()));

    // A named document: Open starts in its folder, Save As beside it.
    QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(mUi->openPanels.back().directory, QFileInfo(show).absolutePath());
    mMain->SaveTheFileAs();
    EXPECT_EQ(mUi->savePanels.back().directory, QDir::cleanPath(mScratch.path()));

    // Without a document: the last folder used, also after a new launch.
    ASSERT_TRUE(mMain->FileClose());
    mMain->oPrefObj()->SavePreferences();
    const QString other = mScratch.file(QStringLiteral("elsewhere/Two/Two.anm"));
    QDir().mkpath(QFileInfo(other).absolutePath());
    QFile::copy(show, other);
    mUi->openPanelAnswers.push_back({other});
    QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(mUi->openPanels.back().directory, QDir::cleanPath(mScratch.path()));
    EXPECT_EQ(mMain->DocumentFile(), QFileInfo(other).canonicalFilePath());
    ASSERT_TRUE(mMain->FileClose());
    mMain->oPrefObj()->SavePreferences();
    mMain->SetDocumentState(QString(), false, false, false);
    mMain.reset();
    launch();
    ASSERT_TRUE(mMain->FileClose());
    mMain->FileOpen();
    EXPECT_EQ(mUi->openPanels.back().directory, QFileInfo(other).absolutePath());
}

TEST_F(PanelsTest, AFolderThatIsGoneOrTheWorkFolderIsNotUsed)
{
    mMain->recentDocuments().NotePanelFolder(platform::paths::workFolder() + QStringLiteral("/AnimoraTempDocFolder"));
    EXPECT_TRUE(platform::dictGet(mMain->oPrefObj()->mPrefDict(), QStringLiteral("lastPanelFolder")).isNull());
    const QString gone = mScratch.file(QStringLiteral("gone"));
    QDir().mkpath(gone);
    mMain->recentDocuments().NotePanelFolder(gone);
    QDir(gone).removeRecursively();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(documents);
    EXPECT_EQ(mMain->recentDocuments().PanelStartFolder(), documents);
    // A player made from this editor does not carry the folder along.
    mMain->recentDocuments().NotePanelFolder(mScratch.path());
    const platform::Dict settings = mMain->makePlayer().PlayerSettingsDict(false, QString(), false, false);
    EXPECT_TRUE(platform::dictGet(platform::dictGet(settings, QStringLiteral("prefDict")).toDict(),
                                  QStringLiteral("lastPanelFolder"))
                    .isNull());
}

// ----- File > Open Recent

// The timeline a user sees: in the grouped window below the stage, and in
// its own window once the windows are separate.
class TimelineSeenTest : public FileCommandsFixture {
protected:
    // How many pixels of the score's row differ from the score's empty
    // background below every row.
    static int inkInRow(const QImage& score, int row)
    {
        const int rowHeight = GVSpritesView::kRowHeight;
        const QRgb empty = score.pixel(score.width() / 2, score.height() - 3);
        int ink = 0;
        for (int y = row * rowHeight + 3; y < (row + 1) * rowHeight - 3; ++y)
            for (int x = 0; x < score.width(); ++x)
                ink += score.pixel(x, y) != empty;
        return ink;
    }
};

TEST_F(TimelineSeenTest, AnObjectMadeWithTheMenuShowsItsRowInTheGroupedWindowAndInTheTimelineWindow)
{
    ASSERT_TRUE(gOneWindowLayout);
    GVStageWindow* window = mMain->oStageWindow();
    ASSERT_TRUE(bringToFront(window));
    GVSprites* sprites = mMain->oSpritesObj();
    GVSpriteOutlineView* outline = sprites->oSpritesOutlineView();
    GVSpritesView* score = sprites->oSpritesView();
    // Outline, score and transport live in the stage window, visible.
    for (QWidget* w : {static_cast<QWidget*>(outline), static_cast<QWidget*>(score),
                       static_cast<QWidget*>(sprites->oSpritesZoomViewField())}) {
        EXPECT_EQ(w->window(), window) << w->objectName().toStdString();
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_GT(w->width(), 10) << w->objectName().toStdString();
    }
    EXPECT_GT(outline->height(), 3 * GVSpritesView::kRowHeight);
    EXPECT_FALSE(sprites->oSpritesWindow()->isVisible());
    ASSERT_EQ(outline->model()->rowCount(), 0);

    // Objects > Cube, with the mouse.
    QMenu* objects = clickMenuBar(mMain->mainMenu(), ANMenuTags::kMenuObjects);
    ASSERT_NE(objects, nullptr);
    clickItem(objects, mMain->menuItemWithTag(ANMenuTags::kTagNewCube));
    closePopups();
    ASSERT_EQ(sprites->mRootNode()->numberOfChildren(), 1);
    GVSprite* cube = sprites->mRootNode()->childAtIndex(0)->mSpriteOfItem();
    ASSERT_EQ(outline->model()->rowCount(), 1);
    const QModelIndex row = outline->model()->index(0, GVSpriteTreeModel::ColumnName);
    EXPECT_TRUE(outline->viewport()->rect().contains(outline->visualRect(row)));
    EXPECT_EQ(outline->model()->data(row, Qt::DisplayRole).toString(), cube->name());
    // The score paints the new sprite's bar on its row and nothing below.
    const QImage painted = score->viewport()->grab().toImage();
    EXPECT_GT(inkInRow(painted, 0), 100);
    EXPECT_EQ(inkInRow(painted, 3), 0);

    // Separate windows: the timeline goes back to its own window, which
    // Window > Timeline opens.
    mMain->ChooseOneWindow(nullptr);
    settle();
    ASSERT_FALSE(gOneWindowLayout);
    GVSpritesWindow* timeline = sprites->oSpritesWindow();
    EXPECT_EQ(outline->window(), timeline);
    EXPECT_EQ(sprites->oSpritesZoomViewField()->window(), timeline);
    ASSERT_TRUE(bringToFront(window));
    QMenu* windows = clickMenuBar(mMain->mainMenu(), ANMenuTags::kMenuWindow);
    ASSERT_NE(windows, nullptr);
    QAction* timelineItem = mMain->menuItemWithTag(ANMenuTags::kTagTimelineWindow);
    ASSERT_TRUE(timelineItem->isEnabled());
    clickItem(windows, timelineItem);
    closePopups();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(timeline));
    EXPECT_TRUE(outline->isVisible());
    EXPECT_TRUE(outline->viewport()->rect().contains(outline->visualRect(outline->model()->index(0, 0))));
    EXPECT_GT(inkInRow(score->viewport()->grab().toImage(), 0), 100);

    // Grouped again: back below the stage, the timeline window closed.
    mMain->ChooseOneWindow(nullptr);
    settle();
    EXPECT_EQ(outline->window(), window);
    EXPECT_FALSE(timeline->isVisible());
    EXPECT_TRUE(outline->isVisible());
}

class RecentTest : public FileCommandsFixture {
protected:
    QStringList recentTitles() const
    {
        QStringList titles;
        for (QAction* a : mMain->recentDocuments().openRecentMenu()->actions())
            if (!a->isSeparator())
                titles << a->text();
        return titles;
    }
};

TEST_F(RecentTest, OpenRecentListsTheDocumentsAndOpensThemWithTheMouse)
{
    RoutingFilter filter;
    ASSERT_NE(mMain->recentDocuments().openRecentMenu(), nullptr);
    EXPECT_EQ(recentTitles(), QStringList{QStringLiteral("Clear Menu")});
    const QString one = saveAsNamed(mScratch.file(QStringLiteral("One")));
    ASSERT_TRUE(mMain->FileClose());
    mMain->FileNew();
    const QString two = saveAsNamed(mScratch.file(QStringLiteral("Two")));
    const auto entry = [](const QString& path) {
        QString folder = QFileInfo(path).absolutePath();
        const QString home = platform::paths::homeFolder();
        if (folder.startsWith(home + QLatin1Char('/')))
            folder = QLatin1Char('~') + folder.mid(home.size());
        return QStringLiteral("%1 \u2014 %2").arg(QFileInfo(path).fileName(), folder);
    };
    EXPECT_EQ(recentTitles(), (QStringList{entry(two), entry(one), QStringLiteral("Clear Menu")}));

    // File > Open Recent > One, with the mouse.
    GVStageWindow* window = mMain->oStageWindow();
    ASSERT_TRUE(bringToFront(window));
    QMenu* file = clickMenuBar(mMain->mainMenu(), GVMain::kMenuFile);
    ASSERT_NE(file, nullptr);
    clickItem(file, mMain->recentDocuments().openRecentMenu()->menuAction());
    QMenu* recent = mMain->recentDocuments().openRecentMenu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(recent));
    QAction* oneItem = recent->actions().at(1);
    EXPECT_TRUE(oneItem->isEnabled());
    clickItem(recent, oneItem);
    closePopups();
    EXPECT_EQ(mMain->DocumentFile(), one);
    EXPECT_EQ(recentTitles().first(), entry(one));

    // Clear Menu empties the list (kept in the preferences) and turns off.
    file = clickMenuBar(mMain->mainMenu(), GVMain::kMenuFile);
    ASSERT_NE(file, nullptr);
    clickItem(file, recent->menuAction());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(recent));
    clickItem(recent, mMain->menuItemWithTag(GVMain::kTagClearRecent));
    closePopups();
    EXPECT_EQ(recentTitles(), QStringList{QStringLiteral("Clear Menu")});
    EXPECT_TRUE(mMain->recentDocuments().RecentDocuments().isEmpty());
    EXPECT_FALSE(mMain->validateMenuItem(mMain->menuItemWithTag(GVMain::kTagClearRecent)));
    const std::optional<platform::Value> stored = platform::plist::readFile(platform::paths::preferencesFile());
    ASSERT_TRUE(stored && stored->isDict());
    EXPECT_TRUE(platform::dictGet(platform::dictGet(stored->toDict(), QStringLiteral("AnimoraPreferences")).toDict(),
                                  QStringLiteral("recentDocuments"))
                    .toArray()
                    .empty());
}

TEST_F(RecentTest, ARecentDocumentThatIsGoneIsSaidSoAndLeavesTheList)
{
    const QString one = saveAsNamed(mScratch.file(QStringLiteral("One")));
    ASSERT_TRUE(mMain->FileClose());
    mMain->FileNew();
    const QString two = saveAsNamed(mScratch.file(QStringLiteral("Two")));
    QDir(QFileInfo(one).absolutePath()).removeRecursively();
    mUi->alerts.clear();
    mUi->expectAlerts(1);
    QAction* goneItem = mMain->recentDocuments().openRecentMenu()->actions().at(1);
    ASSERT_EQ(goneItem->data().toString(), one);
    goneItem->trigger();
    EXPECT_EQ(alertTitles(), QStringList{QStringLiteral("The document cannot be found:")});
    EXPECT_EQ(mMain->DocumentFile(), two); // the open document stays
    EXPECT_EQ(mMain->recentDocuments().RecentDocuments(), QStringList{two});
}

// A file that cannot be opened is refused before the open document is
// closed, whatever makes it unusable.
TEST_F(RecentTest, ARefusedFileLeavesTheOpenDocumentAsItWas)
{
    const QString two = saveAsNamed(mScratch.file(QStringLiteral("Two")));
    changeDocument(777);
    const auto plist = [](const platform::Dict& d) { return platform::plist::toXml(platform::Value(d)); };
    const struct {
        const char* name;
        QByteArray bytes;
        const char* title;
    } cases[] = {
        {"garbage", QByteArray("not a document at all"), "File corrupted:"},
        {"no version", plist(platform::Dict{{QStringLiteral("other"), platform::Value(1)}}), "Bad version file:"},
        {"newer", plist(platform::Dict{{QStringLiteral("fileVersion"), platform::Value(GVGLManager::kFileVersion + 1)}}),
         "Higher version file:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString bad = mScratch.file(QString::fromLatin1(c.name) + QStringLiteral(".anm"));
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        mUi->alerts.clear();
        mUi->expectAlerts(1);
        EXPECT_FALSE(mMain->ApplicationOpenFile(bad, false, false));
        EXPECT_EQ(alertTitles(), QStringList{QString::fromLatin1(c.title)});
        EXPECT_TRUE(mMain->isDocumentOpen());
        EXPECT_EQ(mMain->DocumentFile(), two);
        EXPECT_EQ(doc()->mEndTime(), 777); // not even asked to save: nothing was closed
        ASSERT_NE(mMain->oSpritesObj(), nullptr);
        EXPECT_NE(mMain->oSpritesObj()->mRootNode(), nullptr);
    }
}

TEST(RecentInThePlayer, ThePlayerHasNoOpenRecent)
{
    resetShellState();
    platform::setPlayer(true);
    {
        GVMain main;
        main.awakeFromNib();
        main.applicationWillFinishLaunching();
        EXPECT_EQ(main.recentDocuments().openRecentMenu(), nullptr);
        EXPECT_EQ(main.menuItemWithTag(GVMain::kTagOpenRecent), nullptr);
        EXPECT_EQ(main.menuItemWithTag(GVMain::kTagClearRecent), nullptr);
        main.recentDocuments().NoteRecentDocument(QStringLiteral("/docs/a.anm"));
        EXPECT_TRUE(main.recentDocuments().RecentDocuments().isEmpty());
    }
    platform::setPlayer(false);
    resetShellState();
}

} // namespace
