#include "Classes/Document/ExportGlobals.h"
#include "tests/Shell/GVMainTestSupport.h"

#include "Classes/Document/GVGLManager.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/UI/InputMapping.h"
#include "Platform/Tags.h"
#include "Platform/UndoManager.h"

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QListWidget>
#include <QToolBar>
#include "Platform/UI/UiServices.h"

using namespace shelltest;

namespace {

class MenusTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        launch();
        mMain->SetDocumentState(QStringLiteral("/tmp/x.anm"), true, true, false);
        mMain->setModifierFlagsQuery([this] { return mFlags; });
    }
    bool enabled(int tag)
    {
        QAction* item = mMain->menuItemWithTag(tag);
        EXPECT_NE(item, nullptr) << tag;
        return item && mMain->validateMenuItem(item);
    }
    QString title(int tag)
    {
        QAction* item = mMain->menuItemWithTag(tag);
        if (!item)
            return QString();
        mMain->validateMenuItem(item);
        return item->text();
    }
    unsigned mFlags = 0;
};

TEST_F(MenusTest, ValidationTableFollowsDocumentExportAndSelection)
{
    struct Case {
        int tag;
        bool withDocNoExport;
        bool withoutDoc;
    };
    // Without a current sprite.
    const Case cases[] = {
        {1001, true, true},  {1003, true, true},  {2001, true, true},  {2004, true, true},
        {2005, true, false}, {2006, true, false}, {2007, true, false}, {2011, false, false},
        {3003, false, false}, {3007, true, true}, {4003, true, false}, {7001, true, false},
        {7002, true, false}, {7007, false, false}, {7009, true, false}, {7012, false, false},
        {8001, true, false}, {8008, true, false}, {8010, true, false}, {9001, true, false},
        {9500, true, false}, {7100, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(enabled(c.tag), c.withDocNoExport) << c.tag;
    mMain->SetDocumentState(QString(), false, false, false);
    for (const Case& c : cases)
        EXPECT_EQ(enabled(c.tag), c.withoutDoc) << c.tag;
}

TEST_F(MenusTest, EverythingButThreeObjectCommandsIsOffWhileExporting)
{
    const ScopedExportRunning exporting;
    int enabledCount = 0;
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator())
                continue;
            if (a->menu()) {
                walk(a->menu());
                continue;
            }
            const int tag = platform::tag(a);
            if (tag == 0 || tag == GVMain::kTagSupportPage)
                continue; // the help item has no validation rule
            if (mMain->validateMenuItem(a)) {
                ++enabledCount;
                EXPECT_TRUE(tag == 4009 || tag == 4010 || tag == 4019) << tag;
            }
        }
    };
    for (QAction* top : mMain->mainMenu()->actions())
        if (top->menu())
            walk(top->menu());
    EXPECT_EQ(enabledCount, 0);
    // Titles still follow the state.
    gOneWindowLayout = true;
    EXPECT_EQ(title(GVMain::kTagGroupWindows), QStringLiteral("Ungroup Windows"));
}

TEST_F(MenusTest, TogglingTitlesFollowStateAndModifiers)
{
    gOneWindowLayout = false;
    EXPECT_EQ(title(ANMenuTags::kTagGroupWindows), QStringLiteral("Group Windows"));
    gOneWindowLayout = true;
    EXPECT_EQ(title(ANMenuTags::kTagGroupWindows), QStringLiteral("Ungroup Windows"));

    EXPECT_EQ(title(ANMenuTags::kTagFourViews), QStringLiteral("4 Views"));
    EXPECT_EQ(title(ANMenuTags::kTagResetView), QStringLiteral("Reset Current View"));
    gFourViewsLayout = true;
    EXPECT_EQ(title(ANMenuTags::kTagFourViews), QStringLiteral("1 View"));
    EXPECT_EQ(title(ANMenuTags::kTagResetView), QStringLiteral("Reset Current View"));
    mFlags = platform::input::AlternateKeyMask;
    EXPECT_EQ(title(ANMenuTags::kTagResetView), QStringLiteral("Reset 4 Views"));
    gFourViewsLayout = false;
    EXPECT_EQ(title(ANMenuTags::kTagResetView), QStringLiteral("Reset Current View"));

    mFlags = 0;
    EXPECT_EQ(title(ANMenuTags::kTagGrid), QStringLiteral("Show Grid"));
    mMain->workingView()->SetGrid(true);
    EXPECT_EQ(title(ANMenuTags::kTagGrid), QStringLiteral("Hide Grid"));
    mFlags = platform::input::CommandKeyMask;
    EXPECT_EQ(title(ANMenuTags::kTagGrid), QStringLiteral("Edit Grid..."));
    mFlags = 0;

    EXPECT_EQ(title(ANMenuTags::kTagPolygonMode), QStringLiteral("Polygon WireFrame"));
    mMain->workingView()->SetPolygonMode(0x1B01);
    EXPECT_EQ(title(ANMenuTags::kTagPolygonMode), QStringLiteral("Polygon Fill"));

    mMain->mDocObj()->setMShowCameraIcon(true);
    EXPECT_EQ(title(ANMenuTags::kTagCameraIcon), QStringLiteral("Hide Camera Icon"));
    mMain->mDocObj()->setMShowCameraIcon(false);
    EXPECT_EQ(title(ANMenuTags::kTagCameraIcon), QStringLiteral("Show Camera Icon"));

    EXPECT_EQ(title(ANMenuTags::kTagPlay), QStringLiteral("Play                         space"));
    EXPECT_EQ(title(ANMenuTags::kTagFullScreen), QStringLiteral("Full Screen"));

    mMain->workingView()->CameraSetView(4);
    for (int tag = 9001; tag <= 9009; ++tag) {
        QAction* item = mMain->menuItemWithTag(tag);
        mMain->validateMenuItem(item);
        EXPECT_EQ(item->isChecked(), tag == 9005) << tag;
    }
}

TEST_F(MenusTest, PasteNeedsASpriteOnTheClipboard)
{
    QApplication::clipboard()->clear();
    EXPECT_FALSE(enabled(GVMain::kTagPaste));
    auto* data = new QMimeData;
    data->setData(QStringLiteral("application/x-animora-GVSpritePboardType"), QByteArray("x"));
    QApplication::clipboard()->setMimeData(data);
    EXPECT_TRUE(enabled(GVMain::kTagPaste));
    const ScopedExportRunning exporting;
    EXPECT_FALSE(enabled(GVMain::kTagPaste));
    QApplication::clipboard()->clear();
}

TEST_F(MenusTest, OpeningAMenuValidatesIt)
{
    QAction* groupItem = mMain->menuItemWithTag(GVMain::kTagGroupWindows);
    QMenu* windowMenu = nullptr;
    for (QAction* top : mMain->mainMenu()->actions())
        if (top->menu() && top->menu()->actions().contains(groupItem))
            windowMenu = top->menu();
    ASSERT_NE(windowMenu, nullptr);
    const ScopedExportRunning exporting;
    groupItem->setEnabled(true);
    emit windowMenu->aboutToShow();
    EXPECT_FALSE(groupItem->isEnabled());
}

TEST_F(MenusTest, AKeyEquivalentIsValidatedBeforeItFires)
{
    RoutingFilter filter;
    GVStageWindow* window = mMain->oStageWindow();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Stale enabled state: the item says enabled, but an export runs now.
    QAction* fullScreen = mMain->menuItemWithTag(GVMain::kTagFullScreen);
    ASSERT_NE(fullScreen, nullptr);
    mMain->workingView()->setFocus();
    {
        // Stale enabled state while an export runs: nothing happens.
        const ScopedExportRunning exporting;
        fullScreen->setEnabled(true);
        QTest::keyClick(mMain->workingView(), Qt::Key_F, Qt::ControlModifier);
        EXPECT_FALSE(mMain->workingView()->mFullScreen());
        EXPECT_FALSE(fullScreen->isEnabled());
    }
    // Stale disabled state after the export: the key still works.
    fullScreen->setEnabled(false);
    QTest::keyClick(mMain->workingView(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(mMain->workingView()->mFullScreen());
    mMain->FullScreenOrNormalSize();
    EXPECT_FALSE(mMain->workingView()->mFullScreen());
}

TEST_F(MenusTest, UndoAndRedoAreTitledFromTheUndoManager)
{
    platform::UndoManager* manager = ANUndo::sharedUndoManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(mMain->windowWillReturnUndoManager(mMain->oStageWindow()), manager);
    manager->setGroupsByEvent(false);
    // A value whose change registers its own inverse, as edits do.
    int value = 0;
    std::function<void(int)> set = [&](int v) {
        const int old = value;
        value = v;
        manager->registerUndo(this, [&set, old] { set(old); });
    };
    manager->beginUndoGrouping();
    set(1);
    manager->setActionName(QStringLiteral("Move Sprite"));
    manager->endUndoGrouping();

    EXPECT_EQ(title(GVMain::kTagUndo), QStringLiteral("Undo Move Sprite"));
    EXPECT_TRUE(enabled(GVMain::kTagUndo));
    EXPECT_EQ(title(GVMain::kTagRedo), QStringLiteral("Redo"));
    EXPECT_FALSE(enabled(GVMain::kTagRedo));

    mMain->menuItemWithTag(GVMain::kTagUndo)->trigger();
    EXPECT_EQ(value, 0);
    EXPECT_EQ(title(GVMain::kTagUndo), QStringLiteral("Undo"));
    EXPECT_FALSE(enabled(GVMain::kTagUndo));
    EXPECT_EQ(title(GVMain::kTagRedo), QStringLiteral("Redo Move Sprite"));
    EXPECT_TRUE(enabled(GVMain::kTagRedo));
    const ScopedExportRunning exporting;
    EXPECT_FALSE(enabled(GVMain::kTagRedo));
    manager->removeAllActions();
}

class PlayerMenusTest : public ShellFixture {};

TEST_F(PlayerMenusTest, ThePlayerPrunesTheMenusAndAddsItsViewMenu)
{
    platform::setPlayer(true);
    launch();
    QMenuBar* bar = mMain->mainMenu();
    QList<int> topTags;
    for (QAction* top : bar->actions())
        topTags << platform::tag(top);
    EXPECT_EQ(topTags, (QList<int>{GVMain::kMenuApplication, GVMain::kMenuFile, GVMain::kMenuView,
                                   GVMain::kTagPlayerViewMenu, GVMain::kMenuHelp}));
    const auto titlesOf = [](QAction* top) {
        QStringList titles;
        for (QAction* a : top->menu()->actions()) {
            EXPECT_FALSE(a->isSeparator());
            titles << a->text();
        }
        return titles;
    };
    EXPECT_EQ(titlesOf(bar->actions().at(0)),
              (QStringList{QStringLiteral("About Animora Player"), QStringLiteral("Quit Animora Player")}));
    // Of the File menu, only Open: the player imports nothing and makes no
    // players.
    EXPECT_EQ(titlesOf(bar->actions().at(1)), QStringList{QStringLiteral("Open...")});
    EXPECT_EQ(mMain->menuItemWithTag(GVMain::kTagOpen)->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(mMain->menuItemWithTag(GVMain::kTagPreferences), nullptr);
    EXPECT_EQ(mMain->toolbarCons(), nullptr);

    // The View menu works only with a document.
    QAction* half = mMain->menuItemWithTag(GVMain::kTagHalfSize);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+0")));
    EXPECT_FALSE(mMain->validateMenuItem(half));
    mMain->SetDocumentState(QStringLiteral("/tmp/p.anm"), true, true, false);
    EXPECT_TRUE(mMain->validateMenuItem(half));
    EXPECT_EQ(mMain->menuItemWithTag(GVMain::kTagPlayerFullScreen)->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));

    // Half size of the document's stage.
    mMain->mDocObj()->SetStageWindowSize(QSizeF(640, 480));
    half->trigger();
    EXPECT_EQ(mMain->mDocObj()->mDocStageSize(), QSizeF(320, 240));
}

TEST(RemoveMenuItemFromProjector, AnswersByTag)
{
    GVMain main;
    QAction item(nullptr);
    const std::pair<int, bool> cases[] = {{1001, false}, {1002, true}, {1003, false}, {1500, false}, {2001, true},
                                          {2002, false}, {2004, false}, {2005, true}, {2014, true}, {3002, false},
                                          {3003, true}, {3006, true}, {3007, false}, {7006, false}, {7007, true},
                                          {7010, true}, {7011, false}, {9001, false}};
    for (const auto& [tag, removed] : cases) {
        platform::setTag(&item, tag);
        EXPECT_EQ(main.RemoveMenuItemFromProjector(&item), removed) << tag;
    }
    platform::setTag(&item, 1001);
    main.RemoveMenuItemFromProjector(&item);
    EXPECT_EQ(item.text(), QStringLiteral("About Animora Player"));
}

// ----- toolbar

class ToolbarTest : public ShellFixture {};

TEST_F(ToolbarTest, DefaultAndAllowedItemsComeFromTheSourceViewsInXOrder)
{
    launch();
    const QStringList defaults = mMain->stageToolbar().toolbarDefaultItemIdentifiers();
    EXPECT_EQ(defaults.first(), QStringLiteral("Selector"));
    EXPECT_EQ(defaults.at(1), GVMainToolbar::kSeparatorItemIdentifier);
    EXPECT_TRUE(defaults.contains(QStringLiteral("Animation Controls")));
    EXPECT_TRUE(defaults.contains(GVMainToolbar::kFlexibleSpaceItemIdentifier));
    EXPECT_EQ(defaults.last(), QStringLiteral("Inspector"));
    EXPECT_EQ(mMain->stageToolbar().toolbarItemIdentifiers(), defaults);

    const QStringList allowed = mMain->stageToolbar().toolbarAllowedItemIdentifiers();
    EXPECT_FALSE(allowed.contains(QStringLiteral("Selector"))); // tag 0: default set only
    EXPECT_TRUE(allowed.contains(QStringLiteral("Animation Controls")));
    EXPECT_EQ(allowed.mid(allowed.size() - 4),
              (QStringList{GVMainToolbar::kSeparatorItemIdentifier, GVMainToolbar::kSpaceItemIdentifier,
                           GVMainToolbar::kFlexibleSpaceItemIdentifier, GVMainToolbar::kCustomizeItemIdentifier}));
    EXPECT_EQ(mMain->stageToolbar().toolbarItemView(QStringLiteral("Nothing")), nullptr);
    QWidget* selector = mMain->stageToolbar().toolbarItemView(QStringLiteral("Selector"));
    ASSERT_NE(selector, nullptr);
    EXPECT_TRUE(selector->toolTip().isEmpty());
    EXPECT_EQ(mMain->stageToolbar().toolbarItemView(QStringLiteral("Inspector"))->toolTip(), QStringLiteral("Inspector"));
}

TEST(CompareViewsByFrameX, OrdersByXAndReportsTies)
{
    QWidget a, b, c;
    a.move(10, 0);
    b.move(10, 5);
    c.move(40, 0);
    EXPECT_EQ(GVMain::CompareViewsByFrameX(&a, &c), -1);
    EXPECT_EQ(GVMain::CompareViewsByFrameX(&c, &a), 1);
    EXPECT_EQ(GVMain::CompareViewsByFrameX(&a, &b), 0);
}

TEST_F(ToolbarTest, CustomisationIsSavedAndRestoredAtTheNextLaunch)
{
    launch();
    platform::ScriptedUiServices ui;
    ui.onModal = [](QDialog* dialog) {
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("toolbarItems"));
        ASSERT_NE(list, nullptr);
        // Keep only the first two checked rows.
        int kept = 0;
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->checkState() == Qt::Checked && kept++ >= 2)
                list->item(i)->setCheckState(Qt::Unchecked);
        }
    };
    ui.modalAnswers.push_back(1);
    mMain->customize();
    const QStringList expected{QStringLiteral("Selector"), GVMainToolbar::kSeparatorItemIdentifier};
    EXPECT_EQ(mMain->stageToolbar().toolbarItemIdentifiers(), expected);
    EXPECT_TRUE(QFileInfo::exists(mMain->stageToolbar().toolbarAutosavePath()));

    // Cancel keeps what is there.
    ui.onModal = [](QDialog* dialog) {
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("toolbarItems"));
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(Qt::Checked);
    };
    ui.modalAnswers.push_back(0);
    mMain->customize();
    EXPECT_EQ(mMain->stageToolbar().toolbarItemIdentifiers(), expected);

    mMain.reset();
    gLaunchFinished = false;
    launch();
    EXPECT_EQ(mMain->stageToolbar().toolbarItemIdentifiers(), expected);
}

} // namespace
