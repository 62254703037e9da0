// The application controller's window parts, toolbar items, launch-made
// Preferences window, the stage window's key and menu rules, the undo
// registrar's curve editor and the palette's receiver-less click test.
#include "Classes/Document/ExportGlobals.h"
#include "tests/Shell/GVMainTestSupport.h"

#include "Classes/Shell/ANPurgeMediaFolder.h"
#include "Classes/Shell/ANStageAndSpritesSplitView.h"
#include "Classes/Shell/ANTransparentCurtain.h"
#include "Classes/Shell/ANTransparentCurtainWindow.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Shell/ANWindowAbout.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Platform/Tags.h"
#include "Platform/UI/UiServices.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableView>
#include <QTimer>
#include <QToolBar>

using namespace shelltest;

namespace {

// Replaces both document key handlers with recorders, so a key that the stage window passes on
// leaves text such as "down:65" for Qt::Key_A, and a key it holds back leaves nothing. The
// inherited handlers are not called, so no document reacts to the keys sent here.
class KeyRecordingMain : public GVMain {
public:
    void SendKeyDownToDocument(QKeyEvent* e) override { keys << QStringLiteral("down:%1").arg(e->key()); }
    void SendKeyUpToDocument(QKeyEvent* e) override { keys << QStringLiteral("up:%1").arg(e->key()); }
    QStringList keys;
};

class ShellSurfaceTest : public ShellFixture {
protected:
    std::unique_ptr<GVMain> makeMain() override { return std::make_unique<KeyRecordingMain>(); }
    // The cast is unchecked. It is valid because makeMain above builds a KeyRecordingMain; if that
    // override returned another type, reading keys through this reference would be undefined
    // behaviour.
    KeyRecordingMain& main() { return static_cast<KeyRecordingMain&>(*mMain); }
};

TEST_F(ShellSurfaceTest, ToolbarOutletsAndDelegateAnswerOnlyForTheStageToolbar)
{
    launch();
    GVMain& m = *mMain;
    for (QAbstractButton* b : {m.toolBarBtnArrow(), m.toolBarBtnPen(), m.toolBarBtnZoom(), m.toolBarBtnViews1(),
                               m.toolBarBtnViews4(), m.toolBarBtnStageUnique(), m.toolBarBtnStageGrouped(),
                               m.toolBarBtnInspector()})
        EXPECT_NE(b, nullptr);
    ASSERT_NE(m.toolBarAnimationControlsView(), nullptr);
    EXPECT_EQ(m.stageToolbar().toolbarItemView(QStringLiteral("Animation Controls")), m.toolBarAnimationControlsView());
    EXPECT_NE(m.fourViewsWindow(), nullptr);
    // The lettered accessors must give the same views as the indexed one. A and D are checked
    // because they are the two ends of the index range, 0 and 3.
    EXPECT_EQ(m.fourViewsViewA(), m.fourViewsView(0));
    EXPECT_EQ(m.fourViewsViewD(), m.fourViewsView(3));

    QToolBar* stageToolbar = m.toolbarCons();
    ASSERT_NE(stageToolbar, nullptr);
    EXPECT_EQ(m.toolbarDefaultItemIdentifiers(stageToolbar), m.stageToolbar().toolbarDefaultItemIdentifiers());
    EXPECT_EQ(m.toolbarAllowedItemIdentifiers(stageToolbar), m.stageToolbar().toolbarAllowedItemIdentifiers());

    QAction* item = m.toolbar(stageToolbar, QStringLiteral("Inspector"), true);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Inspector"));
    // An unknown identifier gives null even for the right toolbar, so whoever asks for an item has
    // to be ready for none.
    EXPECT_EQ(m.toolbar(stageToolbar, QStringLiteral("No Such Item"), true), nullptr);

    // A toolbar the controller did not make gets empty lists and no item, even for "Inspector",
    // which has just worked on the stage toolbar. The answer therefore depends on the toolbar
    // passed in as well as on the identifier.
    QToolBar foreign;
    EXPECT_TRUE(m.toolbarDefaultItemIdentifiers(&foreign).isEmpty());
    EXPECT_TRUE(m.toolbarAllowedItemIdentifiers(&foreign).isEmpty());
    EXPECT_EQ(m.toolbar(&foreign, QStringLiteral("Inspector"), true), nullptr);
}

TEST_F(ShellSurfaceTest, ThePreferencesControllersCommandsReachTheWindowRightAfterLaunch)
{
    launch();
    // Opened through the preferences controller, never through the menu.
    mMain->oPrefObj()->OpenPreferencesWindow(nullptr);
    // The test holds no pointer to the window, so it looks for the object name among the top-level
    // widgets. Renaming the window would leave this null and stop the test at the assertion below.
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("preferencesWindow"))
            window = w;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // A plain QObject with tag 0 takes the place of the pressed button: PreferencesApply needs no
    // real button as its sender, and with this tag it hides the window.
    QObject cancel;
    platform::setTag(&cancel, 0);
    mMain->oPrefObj()->PreferencesApply(&cancel);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ShellSurfaceTest, TheLaunchsSystemCheckRecordsTheRunningVersion)
{
    launch();
    EXPECT_TRUE(mMain->CheckMacOSXVersion());
    // The version kept is that of the Qt library loaded at run time, whatever the name of the
    // check says. The launch step is likewise listed under Qt's name.
    EXPECT_EQ(mMain->mSystemVersion(), QString::fromLatin1(qVersion()));
    EXPECT_TRUE(mMain->launchSteps().contains(QStringLiteral("CheckQtVersion")));
}

TEST_F(ShellSurfaceTest, StageWindowKeysWithCommandNeverReachTheDocument)
{
    launch();
    GVStageWindow* window = mMain->oStageWindow();
    ASSERT_NE(window, nullptr);
    // Control decides alone. Shift by itself lets the key through and Control with Shift does not,
    // so a rule that compared the modifiers for equality with Control would fail the last case.
    struct Case {
        Qt::KeyboardModifiers modifiers;
        bool reachesDocument;
    };
    for (const Case& c : {Case{Qt::NoModifier, true}, Case{Qt::ShiftModifier, true},
                          Case{Qt::ControlModifier, false}, Case{Qt::ControlModifier | Qt::ShiftModifier, false}}) {
        // The recorder lives as long as the controller. Without this, the second case would find
        // four entries, two of them left by the first.
        main().keys.clear();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_A, c.modifiers, QStringLiteral("a"));
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_A, c.modifiers, QStringLiteral("a"));
        window->keyDown(&down);
        window->keyUp(&up);
        const QStringList expected = c.reachesDocument
            ? QStringList{QStringLiteral("down:%1").arg(Qt::Key_A), QStringLiteral("up:%1").arg(Qt::Key_A)}
            : QStringList{};
        EXPECT_EQ(main().keys, expected) << int(c.modifiers);
    }
}

TEST_F(ShellSurfaceTest, StageWindowMenuRuleKeepsQuitAndSelectAllOffWhileExporting)
{
    launch();
    GVStageWindow* window = mMain->oStageWindow();
    QAction quit, selectAll, other;
    // These actions have no text, menu or slot, so the window can tell them apart only by their
    // tags. The third tag is one that the export rule does not cover.
    platform::setTag(&quit, 1003);
    platform::setTag(&selectAll, 3007);
    platform::setTag(&other, 424242);
    EXPECT_TRUE(window->validateMenuItem(&quit));
    EXPECT_TRUE(window->validateMenuItem(&selectAll));
    // From here to the end of the test an export counts as running; the two answers above are the
    // baseline. During an export an item with an unrelated tag stays enabled, while a null item is
    // refused.
    const ScopedExportRunning exporting;
    EXPECT_FALSE(window->validateMenuItem(&quit));
    EXPECT_FALSE(window->validateMenuItem(&selectAll));
    EXPECT_TRUE(window->validateMenuItem(&other));
    EXPECT_FALSE(window->validateMenuItem(nullptr));
}

TEST_F(ShellSurfaceTest, TheUndoRegistrarFindsTheCurveEditorMadeAfterIt)
{
    launch();
    ASSERT_NE(mMain->mANUndoObj(), nullptr);
    ASSERT_NE(mMain->mBeziersObj(), nullptr);
    // The registrar has to hand out the controller's own editor. The two null checks above matter,
    // since otherwise a registrar and a controller that both held null would pass as equal.
    EXPECT_EQ(mMain->mANUndoObj()->mBeziersObj(), mMain->mBeziersObj());
    EXPECT_EQ(mMain->mANUndoObj()->mSpritesObj(), mMain->oSpritesObj());
}

TEST(PaletteWithoutReceiver, AClickCountsAsInsideThePaletteByWhereItIs)
{
    ANTransparentCurtain curtain;
    curtain.OpenTransparentCurtain(ANTransparentCurtain::kPane2D, QPoint(300, 300));
    ANTransparentCurtainWindow* palette = curtain.mTransparentWindow();
    ASSERT_NE(palette, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(palette));
    const QPointF inside = palette->frameGeometry().center();
    // Both presses carry the same local position, (1, 1), and differ only in the global one. The
    // curtain therefore has to judge by the global position, as no receiver is given that could
    // translate the local one.
    QMouseEvent pressInside(QEvent::MouseButtonPress, QPointF(1, 1), inside, Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    // The result is false for both presses, so it does not tell whether the palette closed. That
    // shows in mTransparentWindow, which becomes null after the outside press.
    EXPECT_FALSE(curtain.CloseTransparentCurtainB(nullptr, &pressInside));
    EXPECT_NE(curtain.mTransparentWindow(), nullptr);

    const QPointF outside = palette->frameGeometry().bottomRight() + QPoint(200, 200);
    QMouseEvent pressOutside(QEvent::MouseButtonPress, QPointF(1, 1), outside, Qt::LeftButton, Qt::LeftButton,
                             Qt::NoModifier);
    EXPECT_FALSE(curtain.CloseTransparentCurtainB(nullptr, &pressOutside));
    EXPECT_EQ(curtain.mTransparentWindow(), nullptr);
}

TEST_F(ShellSurfaceTest, EveryTagOfTheValidationTableHasItsMenuItem)
{
    launch();
    mMain->SetDocumentState(QStringLiteral("/tmp/x.anm"), true, true, false);
    std::vector<int> tags = {1001, 1003, 3003, 3004, 3005, 3006, 7001, 7002, 8001, 8002, 8004, 8005, 8006, 8008,
                             8009, 8010, 8011, 9100, 9200, 9300, 9400, 9500, 10015, 10016};
    // Both ends are included: range(4011, 4018) adds eight tags. Tags that fall between the calls,
    // such as 4009, 4010 and 4019, are not checked.
    const auto range = [&tags](int from, int to) {
        for (int t = from; t <= to; ++t)
            tags.push_back(t);
    };
    range(2001, 2014);
    range(4001, 4008);
    range(4011, 4018);
    range(4020, 4032);
    range(7007, 7012);
    range(7100, 7105);
    range(9001, 9009);
    range(10000, 10008);
    for (int tag : tags)
        EXPECT_NE(mMain->menuItemWithTag(tag), nullptr) << tag;
    // The keyframe items need a current sprite.
    for (int tag : {7100, 7105, 10000, 10008, 10015, 10016})
        EXPECT_FALSE(mMain->validateMenuItem(mMain->menuItemWithTag(tag))) << tag;
}

TEST(StageAndSpritesSplit, RemembersTheTimelineHeightOnlyInTheGroupedWindow)
{
    ANStageAndSpritesSplitView split;
    split.addWidget(new QWidget);
    split.addWidget(new QWidget);
    // Each pair of sizes below adds up to 500, which leaves 2 pixels for the handle. QSplitter
    // shares out any difference among its panes, so other numbers could shift the 150 expected at
    // the end.
    split.resize(400, 502);
    split.show();
    QApplication::processEvents();
    gOneWindowLayout = false;
    split.setSizes({300, 200});
    const float before = split.mBottomSubViewHeight();
    split.setSizes({350, 150});
    // The lower pane has just gone from 200 to 150, yet with the flag off the remembered height
    // must not follow. The same call with the flag on stores the 150.
    split.splitViewWillResizeSubviews();
    EXPECT_EQ(split.mBottomSubViewHeight(), before);
    gOneWindowLayout = true;
    split.splitViewWillResizeSubviews();
    EXPECT_EQ(split.mBottomSubViewHeight(), float(split.BottomHeight()));
    EXPECT_EQ(split.BottomHeight(), 150);
    // The flag is a global, so it is switched off again for tests that run later in the same
    // process.
    gOneWindowLayout = false;
}

TEST(PurgeTableDataSource, AnswersByColumnIdentifierAndStoresOnlyTheTick)
{
    ANPurgeMediaFolder purge;
    platform::ScriptedUiServices ui;
    std::vector<QString> seen;
    int rows = -1;
    // Runs while the purge window counts as open, so the rows can be asked for. The answers are
    // collected here and compared after the window has closed.
    ui.onModal = [&](QDialog*) {
        rows = purge.numberOfRowsInTableView(purge.oPurgeMediaFolderList());
        QTableView* table = purge.oPurgeMediaFolderList();
        seen.push_back(purge.tableView(table, QStringLiteral("filePath"), 1).stringValue());
        // A write to the path column has to be ignored, so the next read still gives "b.png",
        // while the write to the tick column takes effect and reads back as off.
        purge.tableView(table, platform::Value(QStringLiteral("/elsewhere")), QStringLiteral("filePath"), 1);
        purge.tableView(table, platform::Value(false), QStringLiteral("on"), 1);
        seen.push_back(purge.tableView(table, QStringLiteral("filePath"), 1).stringValue());
        seen.push_back(purge.tableView(table, QStringLiteral("on"), 1).boolValue() ? QStringLiteral("on")
                                                                                    : QStringLiteral("off"));
        // Row 7 lies beyond the two rows and must give a null value instead of reading past the
        // list.
        seen.push_back(purge.tableView(table, QStringLiteral("on"), 7).isNull() ? QStringLiteral("none")
                                                                                : QStringLiteral("some"));
    };
    const std::vector<platform::Dict> list = {
        platform::Dict{{QStringLiteral("on"), true}, {QStringLiteral("filePath"), QStringLiteral("/p/Media/a.png")}},
        platform::Dict{{QStringLiteral("on"), true}, {QStringLiteral("filePath"), QStringLiteral("/p/Media/b.png")}}};
    EXPECT_EQ(purge.OpenPurgeWindow(list, true), 0);
    EXPECT_EQ(rows, 2);
    // A package's rows show the file name only.
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("b.png"), QStringLiteral("b.png"), QStringLiteral("off"),
                                          QStringLiteral("none")}));
}

TEST(AboutWindow, MouseDownAndKeyDownEndTheModalRunWithZero)
{
    for (int which = 0; which < 2; ++which) {
        ANWindowAbout window(nullptr);
        // The timer fires once exec() has started its event loop, so the handler ends a loop that
        // is really running. The null event shows that neither handler looks at its event.
        QTimer::singleShot(0, &window, [&window, which] {
            if (which == 0)
                window.mouseDown(nullptr);
            else
                window.keyDown(nullptr);
        });
        // Ends a window that the handler failed to close, with a result that cannot be taken for
        // the expected 0. The window is the timer's context, so the timer dies with it.
        QTimer::singleShot(5000, &window, [&window] { window.done(-99); });
        EXPECT_EQ(window.exec(), 0) << which;
    }
}

} // namespace

