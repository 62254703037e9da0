/*
 * Launches the editor in its different window arrangements and checks what each does to pane
 * sizes, the stage, the cameras and the stored preferences. Each test goes through launchWith,
 * which edits the preference dictionary in the middle of the launch, and then reads the result
 * from mMain's views and from the globals gOneWindowLayout and gFourViewsLayout. Layout changes
 * are driven by direct calls, menu items or synthetic clicks, with the event loop run before sizes
 * that depend on it are read. The two globals are not members of mMain, so a test that launches
 * twice has to clear the shell's state between launches.
 */
#include "tests/Shell/GVMainTestSupport.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/Inspector/GVInspectorStagePage.h"
#include "Classes/Document/ANMenuTags.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/ANNotificationNames.h"
#include "Platform/NotificationCenter.h"
#include "Classes/Shell/AN4ViewsSplitView.h"
#include "Classes/Shell/ANBackStageView.h"
#include "Classes/Timeline/ANSplitView.h"
#include "Classes/Shell/ANStageAndSpritesSplitView.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Shell/ANStageSplitView.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Platform/NumericConversion.h"
#include "Platform/UI/InputMapping.h"
#include "tests/TestSupport.h"
#include "tests/Inspector/CaptionsFit.h"
#include "Classes/Inspector/GVInspector.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QScreen>
#include <QLineEdit>
#include <QMenuBar>
#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>
#include <QToolBar>

#include <cstdlib>
#include <limits>

using namespace shelltest;

namespace {

// Puts preference values in place early enough for the launch itself to act on them, so that a
// test sees the layout a stored preference file would give. The class hides the settle of the
// shelltest namespace with its own, which is why some tests write shelltest::settle() in full.
class LayoutsTest : public ShellFixture {
protected:
    // Launches with these preferences in force.
    GVMain& launchWith(std::function<void(platform::Dict&)> prefs)
    {
        // The functor is captured by value, so the stored hook owns its copy. Passing main as the
        // context object ends the inner connection together with that GVMain, so a later launch is
        // not reached through it.
        mBeforeDidFinish = [prefs](GVMain& main) {
            // The preferences are read at launch: edit them right after.
            QObject::connect(&main, &GVMain::launchStepRan, &main, [&main, prefs](const QString& step) {
                // The signal reports launch steps by name, and the other steps are ignored. The
                // edit changes the live dictionary, so keys a test leaves alone keep the values
                // that were just read.
                if (step == QStringLiteral("Preferences"))
                    prefs(main.oPrefObj()->mPrefDict());
            });
        };
        return launch();
    }
    // Handles the events pending now and does not wait for later ones. Where a result may take
    // longer, such as a window being exposed, the tests use waitFor or qWaitForWindowExposed
    // instead.
    void settle() { QApplication::processEvents(); }
};

// Two of the stored pane sizes, 200 and 150, are expected back unchanged, while the inspector's
// 5000 must come back as the palette's width. The rest of the test checks that this limit also
// holds after a window resize, a divider move and a hide and show.
TEST_F(LayoutsTest, LaunchEntersTheStoredGroupedLayoutWithItsPaneSizes)
{
    launchWith([](platform::Dict& p) {
        p[QStringLiteral("stageWindowOneWindow")] = true;
        p[QStringLiteral("spritesSplitViewHeight")] = 200.0;
        p[QStringLiteral("inspectorSplitViewWidth")] = 5000.0; // more than the pane may take
        p[QStringLiteral("spritesLeftSplitViewWidth")] = 150.0;
    });
    settle();
    // The pane at its widest is as wide as the inspector's palette.
    const int widest = mMain->mInspectorObj()->PaletteWidth();
    EXPECT_GE(widest, 252);
    EXPECT_TRUE(gOneWindowLayout);
    EXPECT_FALSE(gFourViewsLayout);
    EXPECT_TRUE(mMain->oSplitViewMain()->isVisible());
    // The window keeps the frame it had before the switch.
    EXPECT_EQ(mMain->oStageWindow()->size(), QSize(1024, 700));
    EXPECT_EQ(mMain->oSplitViewStageSprites()->BottomHeight(), 200);
    EXPECT_EQ(mMain->oSplitViewMain()->InspectorWidth(), widest);
    EXPECT_EQ(int(mMain->oSplitViewSprites()->LeftSideWidth()), 150);
    // The stage sits on the backdrop, whole (the next test sizes it).
    EXPECT_EQ(mMain->oBackStageViewInSplit()->stage(), mMain->renderingView());
    EXPECT_TRUE(mMain->oBackStageViewInSplit()->rect().contains(mMain->renderingView()->geometry()));

    // A wider window gives the difference to the stage, not to the panes.
    GVStageWindow* window = mMain->oStageWindow();
    // From 1024x700 this goes to 1124x780. The inspector's width and the sprites pane's height
    // must be the same before and after, so the extra 100 and 80 pixels cannot land in them.
    window->resize(window->width() + 100, window->height() + 80);
    settle();
    EXPECT_EQ(mMain->oSplitViewMain()->InspectorWidth(), widest);
    EXPECT_EQ(mMain->oSplitViewStageSprites()->BottomHeight(), 200);

    // The divider cannot make the inspector wider than that.
    mMain->oSplitViewMain()->SetInspectorWidth(widest + 150);
    EXPECT_EQ(mMain->oSplitViewMain()->InspectorWidth(), widest);
    // Hiding takes the pane to width 0, so the width to come back to has to be kept somewhere
    // other than in the pane itself. The second toggle checks that it returns to the limit and not
    // to the refused larger width.
    mMain->ToggleInspectorSplitView();
    EXPECT_EQ(mMain->oSplitViewMain()->InspectorWidth(), 0);
    mMain->ToggleInspectorSplitView();
    EXPECT_EQ(mMain->oSplitViewMain()->InspectorWidth(), widest);
}

// The grouped window shows the document's stage whole at any size: at
// its own size when the backdrop holds it, shrunk with its proportions
// when not (a small screen), and at its own size again once there is room.
TEST_F(LayoutsTest, TheGroupedStageIsShownWholeAtAnyWindowSize)
{
    launchWith([](platform::Dict& p) { p[QStringLiteral("stageWindowOneWindow")] = true; });
    settle();
    ASSERT_TRUE(gOneWindowLayout);
    GVStageWindow* window = mMain->oStageWindow();
    ANBackStageView* backdrop = mMain->oBackStageViewInSplit();
    GVGLView* view = mMain->renderingView();
    const QSize stage = platform::toSize(mMain->mDocObj()->mDocStageSize());
    // The expected outcomes in the table below hold only for this stage size, so a different
    // default stops the test here.
    ASSERT_EQ(stage, QSize(1024, 640));
    // The order matters: the window starts roomy, shrinks twice and grows again. The last case
    // fails if the view keeps its shrunken size instead of going back to 1024x640. The 1024x700
    // window is too small although the stage alone would fit in it, because the panes take part of
    // the room.
    const struct {
        QSize window;
        bool holdsTheStage;
    } cases[] = {{QSize(1800, 1060), true}, {QSize(1024, 700), false}, {QSize(800, 600), false},
                 {QSize(1900, 1070), true}};
    for (const auto& c : cases) {
        const QSize& size = c.window;
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        window->resize(size);
        settle();
        // A window system or a minimum size may refuse a resize. Stopping here keeps such a
        // refusal from showing up as a stage of the wrong size.
        ASSERT_EQ(window->size(), size);
        const QRect shown = view->geometry();
        const QRect room = backdrop->rect();
        // Ties the table's flag to the backdrop's real room, so that a change in pane or toolbar
        // sizes cannot quietly turn a shrinking case into a fitting one. Both dimensions have to
        // fit for the stage to be held.
        ASSERT_EQ(room.width() >= stage.width() && room.height() >= stage.height(), c.holdsTheStage)
            << room.width() << "x" << room.height();
        EXPECT_TRUE(room.contains(shown)) << shown.width() << "x" << shown.height() << " in " << room.width() << "x"
                                          << room.height();
        // In the middle.
        EXPECT_LE(std::abs(shown.center().x() - room.center().x()), 1);
        // One pixel of slack, because QRect::center works in whole pixels and an odd difference
        // between the two sizes cannot be split evenly.
        EXPECT_LE(std::abs(shown.center().y() - room.center().y()), 1);
        if (room.width() >= stage.width() && room.height() >= stage.height()) {
            EXPECT_EQ(shown.size(), stage);
        } else {
            // As large as the backdrop lets it be, with the stage's shape.
            EXPECT_TRUE(shown.width() == room.width() || shown.height() == room.height());
            // The stage's shape is 1024 / 640 = 1.6, so a backdrop 800 pixels wide and tall enough
            // gives a view of 800x500. The tolerance covers rounding to whole pixels.
            EXPECT_NEAR(double(shown.width()) / shown.height(), double(stage.width()) / stage.height(), 0.01);
        }
    }
}

TEST_F(LayoutsTest, HostilePreferenceNumbersGiveSanePaneAndStageSizes)
{
    // Numbers no window can have, from a damaged or hand-edited file; the
    // sanitizer build fails on any unchecked float-to-int conversion.
    const double inf = std::numeric_limits<double>::infinity();
    // The finite values exceed the range of int, the infinities stay infinite through most
    // arithmetic, and NaN compares false with everything, so a clamp written with plain
    // comparisons can let it through.
    for (const double bad : {1e300, -1e300, inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(bad);
        launchWith([bad](platform::Dict& p) {
            p[QStringLiteral("stageWindowOneWindow")] = true;
            p[QStringLiteral("spritesSplitViewHeight")] = bad;
            p[QStringLiteral("inspectorSplitViewWidth")] = bad;
            p[QStringLiteral("spritesLeftSplitViewWidth")] = bad;
            // One arg call fills both places, since it replaces each occurrence of the lowest
            // numbered marker. For 1e300 the stored text is {1e+300, 1e+300}.
            p[QStringLiteral("gCurrDocStageSize")] = QStringLiteral("{%1, %1}").arg(bad);
        });
        settle();
        // Again, as the split views do when the layout changes.
        mMain->SetSplitViews();
        // The launch is grouped, so the first call ungroups and the second groups again. Both
        // directions therefore compute window and pane sizes while the bad numbers are still in
        // the preferences.
        mMain->ChooseOneWindow();
        mMain->ChooseOneWindow();
        settle();
        // No exact size is expected, only the range a pane can have: from hidden, at 0, up to the
        // palette's width. A NaN or overflow that got through would most likely fall outside it.
        const int inspector = mMain->oSplitViewMain()->InspectorWidth();
        EXPECT_GE(inspector, 0);
        EXPECT_LE(inspector, mMain->mInspectorObj()->PaletteWidth());
        EXPECT_GE(mMain->oSplitViewStageSprites()->BottomHeight(), 0);
        EXPECT_GE(mMain->oSplitViewSprites()->LeftSideWidth(), 0.0f);
        EXPECT_GT(mMain->oStageWindow()->width(), 0);
        // The next value needs a launch of its own, so this editor is destroyed first and the
        // shell's state is reset after it, before the loop comes round.
        mMain.reset();
        resetShellState();
    }
}

// The grouped window as it first opens: the inspector pane at the width the
// preferences give by default, where every caption of its pages reads
// whole over a sphere made from the Objects menu.
TEST_F(LayoutsTest, TheGroupedInspectorOpensWhereEveryCaptionReadsWhole)
{
    launchWith([](platform::Dict& p) { p[QStringLiteral("stageWindowOneWindow")] = true; });
    settle();
    ASSERT_TRUE(gOneWindowLayout);
    GVStageWindow* window = mMain->oStageWindow();
    window->show();
    // The pane has to be laid out on a shown window before its width and captions mean anything
    // and before clicks are sent to its tabs.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QAction* sphere = mMain->menuItemWithTag(GVMain::kTagNewSphere);
    ASSERT_NE(sphere, nullptr);
    sphere->trigger();
    shelltest::settle();
    QWidget* pane = mMain->oInspectorViewInSplit();
    EXPECT_EQ(pane->width(), mMain->mInspectorObj()->PaletteWidth());
    // Each tab is chosen by a click on its button, the way a user would, so the page switch runs
    // through the selector's own connections. A cut caption is added as a failure without ending
    // the loop, and one run lists the cut captions of all tabs.
    for (int tab = 0; tab < GVInspector::kInspectorTabCount; ++tab) {
        QTest::mouseClick(mMain->mInspectorObj()->tabSelectorBtn()->button(tab), Qt::LeftButton);
        shelltest::settle();
        // The picture is thrown away. Rendering the pane makes Qt finish pending layout for it, so
        // the captions are measured at their final sizes.
        pane->grab();
        for (const std::string& cut : captiontest::cutCaptions(pane))
            ADD_FAILURE() << "tab " << tab << ": " << cut;
    }
}

// Ungrouping must record the grouped content size before the window shrinks or grows to the stage,
// because that record is what the way back depends on. The test compares content sizes, which
// leave out the menu bar and toolbar.
TEST_F(LayoutsTest, UngroupingThenGroupingRestoresTheGroupedSize)
{
    launchWith([](platform::Dict& p) { p[QStringLiteral("stageWindowOneWindow")] = true; });
    settle();
    GVStageWindow* window = mMain->oStageWindow();
    const QSize grouped = window->contentSize();
    mMain->ChooseOneWindow(nullptr);
    settle();
    EXPECT_FALSE(gOneWindowLayout);
    EXPECT_EQ(mMain->mOldStageWinGroupedSize().toSize(), grouped);
    // In separate windows the content area is exactly the document's stage, and the view sits
    // directly in the central widget instead of on the backdrop.
    EXPECT_EQ(window->contentSize(), mMain->mDocObj()->mDocStageSize().toSize());
    EXPECT_EQ(mMain->renderingView()->parentWidget(), window->centralWidget());
    mMain->ChooseOneWindow(nullptr);
    settle();
    EXPECT_TRUE(gOneWindowLayout);
    EXPECT_EQ(window->contentSize(), grouped);
}

// A stage size typed into the inspector's stage fields, chosen from its
// pop-up or undone from the Edit menu is the stage window's content size in
// separate windows, and the stage's size in the grouped window's backdrop.
TEST_F(LayoutsTest, TheStageTakesTheStageSizeSetInTheInspector)
{
    launchWith([](platform::Dict& p) { p[QStringLiteral("stageWindowOneWindow")] = false; });
    settle();
    ASSERT_FALSE(gOneWindowLayout);
    GVStageWindow* window = mMain->oStageWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    GVInspector* inspector = mMain->mInspectorObj();
    inspector->OpenInspectorWindow(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(inspector->inspectorWindow()));
    // The page's fields must be on the visible tab, since the typing below depends on keyboard
    // focus.
    inspector->SelectTabViewWithTag(0);
    settle();
    GVInspectorStagePage* page = inspector->stagePage();
    // Types the way a user does: Ctrl+A selects the old number so that the new text replaces it,
    // and Return commits it. A failed ASSERT inside a lambda leaves only the lambda, not the test.
    const auto type = [](QLineEdit* field, const QString& text) {
        ASSERT_NE(field, nullptr);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        QApplication::processEvents();
    };
    const QSize before = platform::toSize(mMain->mDocObj()->mDocStageSize());
    // Waits up to five seconds for the window's content and the rendering view to reach the size
    // together, since either may follow the document later than the other. On a timeout it reports
    // both actual sizes and returns false, so the caller can add which step it was.
    const auto stageIs = [&](const QSize& size) {
        const bool is =
            waitFor([&] { return window->contentSize() == size && mMain->renderingView()->size() == size; }, 5000);
        if (!is)
            ADD_FAILURE() << "window " << window->contentSize().width() << "x" << window->contentSize().height()
                          << ", view " << mMain->renderingView()->width() << "x" << mMain->renderingView()->height()
                          << ", wanted " << size.width() << "x" << size.height();
        return is;
    };
    // Each committed field is an undo step of its own. Starting from width W and height H, the
    // sizes go to 400xH and then 400x300; the first undo below returns to 400xH and the second to
    // WxH.
    type(page->stageWidthField(), QStringLiteral("400"));
    type(page->stageHeightField(), QStringLiteral("300"));
    EXPECT_TRUE(stageIs(QSize(400, 300))) << window->contentSize().width() << "x" << window->contentSize().height();
    // Undone from the menu: the window goes back with the size.
    const auto undo = [this] {
        QAction* item = mMain->menuItemWithTag(ANMenuTags::kTagUndo);
        // The menu is not opened here, so the item's validation is called by hand. It must report
        // undo as available before the item is triggered.
        ASSERT_TRUE(item && mMain->validateMenuItem(item));
        item->trigger();
        QApplication::processEvents();
    };
    undo();
    EXPECT_TRUE(stageIs(QSize(400, before.height()))) << "the height's step undone";
    undo();
    EXPECT_TRUE(stageIs(before));
    // The pop-up's first size.
    QComboBox* popUp = page->stageSizePopUp();
    ASSERT_NE(popUp, nullptr);
    popUp->setFocus();
    // With the focus on a closed combo box, the Down key moves to the next entry and applies it
    // without opening the list.
    QTest::keyClick(popUp, Qt::Key_Down);
    settle();
    EXPECT_TRUE(stageIs(QSize(320, 240))) << popUp->currentText().toStdString();

    // A stage larger than the screen (from a document or a script): the
    // window stays on the screen, with the stage's shape.
    mMain->mDocObj()->SetStageWindowSize(QSizeF(20000, 10000));
    settle();
    // The available geometry leaves out areas such as a task bar. The stage's shape is 20000 /
    // 10000 = 2, so on a screen with 1920x1040 available the window's content can be at most
    // 1920x960.
    const QSize room = window->screen()->availableGeometry().size();
    EXPECT_LE(window->contentSize().width(), room.width());
    EXPECT_LE(window->contentSize().height(), room.height());
    EXPECT_NEAR(double(window->contentSize().width()) / window->contentSize().height(), 2.0, 0.01);
    // Returns to a known size. The grouped part below types only a width and relies on the height
    // still being 240.
    mMain->mDocObj()->SetStageWindowSize(QSizeF(320, 240));
    EXPECT_TRUE(stageIs(QSize(320, 240)));

    // Grouped: the backdrop holds the stage at the new size, in its middle.
    mMain->ChooseOneWindow(nullptr);
    settle();
    ASSERT_TRUE(gOneWindowLayout);
    inspector->SelectTabViewWithTag(0);
    settle();
    type(page->stageWidthField(), QStringLiteral("360"));
    ANBackStageView* backdrop = mMain->oBackStageViewInSplit();
    EXPECT_TRUE(waitFor([&] { return backdrop->stageSize() == QSize(360, 240); }, 5000))
        << backdrop->stageSize().width() << "x" << backdrop->stageSize().height();
    // Shown whole: at its size, or smaller with its shape where the
    // backdrop has less room.
    GVGLView* view = mMain->renderingView();
    // Either result is right, depending on the room: 360x240 exactly, or a smaller view of shape
    // 360 / 240 = 1.5 that touches the backdrop in one dimension. The height is tested first so
    // that a view not yet laid out does not cause a division by zero.
    EXPECT_TRUE(waitFor(
        [&] {
            return view->size() == QSize(360, 240)
                   || (view->height() > 0 && std::abs(double(view->width()) / view->height() - 1.5) < 0.01
                       && (view->width() == backdrop->width() || view->height() == backdrop->height()));
        },
        5000))
        << view->width() << "x" << view->height() << " in " << backdrop->width() << "x" << backdrop->height();
}

// Setting the render view size has three effects that are checked apart: the document's stage
// size, the stage on the backdrop, and the notification that carries the size to the cameras.
TEST_F(LayoutsTest, TheRenderViewSizeGoesToTheGroupedStageAndEveryCamera)
{
    launchWith([](platform::Dict& p) { p[QStringLiteral("stageWindowOneWindow")] = true; });
    settle();
    ASSERT_TRUE(gOneWindowLayout);
    GVStageWindow* window = mMain->oStageWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    GVGLManager* doc = mMain->mDocObj();
    std::vector<QSize> heard;
    // The observer is declared after the list it writes to, so it is destroyed first and cannot
    // write to a list that is gone.
    platform::ScopedObserver observer(
        ANNotificationNames::ResizeCameraWithStageSize,
        [&](const platform::Notification& n) {
            const platform::Dict size = n.userInfo.toDict();
            heard.emplace_back(platform::dictGet(size, QStringLiteral("width")).intValue(),
                               platform::dictGet(size, QStringLiteral("height")).intValue());
        },
        doc);

    doc->SetRenderViewSize(QSizeF(360, 240));
    settle();
    EXPECT_EQ(doc->mDocStageSize(), QSizeF(360, 240));
    EXPECT_EQ(mMain->oBackStageViewInSplit()->stageSize(), QSize(360, 240));
    // The cameras hear of it even when the size stays.
    doc->SetRenderViewSize(QSizeF(360, 240));
    EXPECT_EQ(heard, (std::vector<QSize>{QSize(360, 240), QSize(360, 240)}));
    // Nothing for a size with no area.
    doc->SetRenderViewSize(QSizeF(0, 240));
    // A zero width is enough to reject the whole call: there is no third notification and the
    // document keeps 360x240.
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(doc->mDocStageSize(), QSizeF(360, 240));

    // Four views: the size is kept and told, no view is resized.
    mMain->Choose4Views(nullptr);
    settle();
    ASSERT_TRUE(gFourViewsLayout);
    // Both sizes are taken after the switch to four views and before the call, so the comparisons
    // below show that only the document's size and the notification changed.
    const QSize fourViews = mMain->oBackStageViewInSplit()->stageSize();
    const QSize firstPane = mMain->stageView(0)->size();
    doc->SetRenderViewSize(QSizeF(500, 400));
    settle();
    EXPECT_EQ(doc->mDocStageSize(), QSizeF(500, 400));
    EXPECT_EQ(heard.back(), QSize(500, 400));
    EXPECT_EQ(mMain->oBackStageViewInSplit()->stageSize(), fourViews);
    EXPECT_EQ(mMain->stageView(0)->size(), firstPane);
}

// The toolbar's height is not the widget's own height but what remains of the window after the
// content and a visible menu bar are taken off. It therefore includes any space the window adds
// around the toolbar.
TEST_F(LayoutsTest, TheToolbarHeightIsTheRoomOfTheShownToolbar)
{
    launchWith([](platform::Dict& p) { p[QStringLiteral("stageWindowOneWindow")] = false; });
    settle();
    GVStageWindow* window = mMain->oStageWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QToolBar* toolbar = mMain->toolbarCons();
    ASSERT_NE(toolbar, nullptr);
    ASSERT_TRUE(toolbar->isVisible());
    settle();
    EXPECT_GE(window->ToolbarHeight(), float(toolbar->height()));
    // A window 700 high with content of 640 and a menu bar of 22 gives 38. A missing or hidden
    // menu bar counts as 0.
    EXPECT_EQ(window->ToolbarHeight(), float(window->height() - window->contentSize().height()
                                              - (window->menuWidget() && window->menuWidget()->isVisible()
                                                     ? window->menuWidget()->height()
                                                     : 0)));
    // With the toolbar hidden the answer must be exactly 0, even though the widget still has a
    // height.
    toolbar->hide();
    settle();
    EXPECT_EQ(window->ToolbarHeight(), 0.0f);
}

TEST_F(LayoutsTest, FourViewsFromTheToolbarMatrixAndBack)
{
    launchWith([](platform::Dict& p) { p[QStringLiteral("stageWindowOneWindow")] = false; });
    settle();
    auto* viewsMatrix = mMain->stageToolbar().toolbarItemView(QStringLiteral("Views"));
    ASSERT_NE(viewsMatrix, nullptr);
    auto* group = viewsMatrix->findChild<QButtonGroup*>();
    ASSERT_NE(group, nullptr);

    // The matrix already shows one view: nothing changes.
    group->button(0)->setChecked(true);
    // Checking the button in code is not a click, so the method is called with the group directly.
    // As the button for one view is checked and one view is showing, it returns without touching
    // the images, which is why no imageName has been set yet.
    mMain->Choose4Views(group);
    EXPECT_FALSE(gFourViewsLayout);
    EXPECT_FALSE(group->button(0)->property("imageName").isValid());

    QTest::mouseClick(group->button(1), Qt::LeftButton);
    settle();
    ASSERT_TRUE(gFourViewsLayout);
    // The images are swapped as a pair: the chosen button's name ends in _1 and the other's in _0.
    EXPECT_EQ(group->button(1)->property("imageName").toString(), QStringLiteral("icn_tool_views4_1"));
    EXPECT_EQ(group->button(0)->property("imageName").toString(), QStringLiteral("icn_tool_views1_0"));
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(mMain->stageView(i), nullptr) << i;
        EXPECT_EQ(mMain->stageView(i)->parentWidget(), mMain->fourViewsView(i));
        EXPECT_EQ(mMain->stageView(i)->mIn4ViewsIndex(), i);
    }
    EXPECT_EQ(mMain->workingView(), mMain->renderingView());
    // Two equal halves, with slack for the divider's own thickness and for whole pixels.
    EXPECT_NEAR(mMain->stage4ViewsSplitViewWidthFactor(), 0.5f, 0.02f);
    EXPECT_NEAR(mMain->stage4ViewsSplitViewHeightFactor(), 0.5f, 0.02f);

    // Working view cycling.
    mMain->SetNextWorkingView(-1);
    // The cycle wraps at both ends. The working view starts at index 0, so one step back gives 3,
    // and one step forward from 3 gives 0.
    EXPECT_EQ(mMain->workingView(), mMain->stageView(3));
    mMain->SetNextWorkingView(+1);
    EXPECT_EQ(mMain->workingView(), mMain->stageView(0));

    // The dividers of the two rows stay in line.
    mMain->fourViewsBottomSplit()->setSizes({100, 400});
    // The resize handler is called directly in place of a drag, and the top row must then have the
    // same sizes as the bottom one.
    mMain->fourViewsBottomSplit()->splitViewDidResizeSubviews();
    EXPECT_EQ(mMain->fourViewsTopSplit()->sizes(), mMain->fourViewsBottomSplit()->sizes());

    // Leaving keeps the cameras of the extra views.
    mMain->stageView(2)->CameraSetView(4);
    QTest::mouseClick(group->button(0), Qt::LeftButton);
    settle();
    EXPECT_FALSE(gFourViewsLayout);
    EXPECT_EQ(mMain->stageView(1), nullptr);
    // The extra views no longer exist at this point, so their state has to be read from the saved
    // dictionaries. These are indexed like the views: entry 2 holds the camera that was set on
    // view 2.
    EXPECT_EQ(mMain->Get4ViewsDicts().at(2)[QStringLiteral("mCurrentCamera")].intValue(), 4);
    EXPECT_EQ(mMain->renderingView()->parentWidget(), mMain->oStageWindow()->centralWidget());
}

// Without four-view states of its own, a first switch to four views
// shows the main view's state with the grid on, through the top, left and
// front cameras in the three new panes.
TEST_F(LayoutsTest, TheNewPanesOfFourViewsStartThroughTheirOwnCameras)
{
    launchWith([](platform::Dict& p) { p[QStringLiteral("stageWindowOneWindow")] = false; });
    settle();
    auto* group = mMain->stageToolbar().toolbarItemView(QStringLiteral("Views"))->findChild<QButtonGroup*>();
    ASSERT_NE(group, nullptr);
    QTest::mouseClick(group->button(1), Qt::LeftButton);
    settle();
    ASSERT_TRUE(gFourViewsLayout);
    // Indexed by view minus one, since view 0 is the main one: view 1 starts on camera 4, view 2
    // on camera 2 and view 3 on camera 0. The main view stays on camera 8.
    const int cameras[] = {4, 2, 0};
    for (int i = 1; i < 4; ++i) {
        ASSERT_NE(mMain->stageView(i), nullptr) << i;
        EXPECT_EQ(mMain->stageView(i)->mCurrCamIdx(), cameras[i - 1]) << i;
        EXPECT_TRUE(mMain->stageView(i)->mGridOn()) << i;
    }
    EXPECT_EQ(mMain->stageView(0)->mCurrCamIdx(), 8);
}

// Grouping or ungrouping the windows from the Window menu forgets the key
// held on the stage: its release goes to a window that is no longer
// there.
TEST_F(LayoutsTest, GroupingTheWindowsForgetsTheHeldKey)
{
    launchWith([](platform::Dict& p) { p[QStringLiteral("stageWindowOneWindow")] = false; });
    settle();
    QAction* group = mMain->menuItemWithTag(GVMain::kTagGroupWindows);
    ASSERT_NE(group, nullptr);
    // The same menu item switches in both directions. The launch is in separate windows, so the
    // first pass groups them and the second ungroups them.
    for (bool grouped : {true, false}) {
        SCOPED_TRACE(grouped);
        // Only the press is sent. If the layout change did not clear the key, it would count as
        // held from here on; -1 stands for no key.
        QTest::keyPress(mMain->workingView(), Qt::Key_X);
        ASSERT_EQ(mMain->mDocObj()->mCharCurrentlyPressed(), 'x');
        group->trigger();
        settle();
        EXPECT_EQ(gOneWindowLayout, grouped);
        EXPECT_EQ(mMain->mDocObj()->mCharCurrentlyPressed(), -1);
    }
}

// A factor is the share of the split that one side gets, so 1.5 and -0.2 cannot be used and each
// falls back to 0.5. The second half stores 0.25 to show that a usable factor is respected and not
// replaced by the default as well.
TEST_F(LayoutsTest, StoredFourViewsFactorsOutOfRangeGiveHalves)
{
    launchWith([](platform::Dict& p) {
        p[QStringLiteral("stageWindowOneWindow")] = false;
        p[QStringLiteral("stageWindow4Views")] = true;
        p[QStringLiteral("stage4ViewsSplitViewWidthFactor")] = 1.5;
        p[QStringLiteral("stage4ViewsSplitViewHeightFactor")] = -0.2;
    });
    settle();
    ASSERT_TRUE(gFourViewsLayout);
    EXPECT_NEAR(mMain->stage4ViewsSplitViewWidthFactor(), 0.5f, 0.02f);
    EXPECT_NEAR(mMain->stage4ViewsSplitViewHeightFactor(), 0.5f, 0.02f);
    mMain->oPrefObj()->mPrefDict()[QStringLiteral("stage4ViewsSplitViewWidthFactor")] = 0.25;
    // Reads the factors from the dictionary again and applies them to the open window, without a
    // new launch.
    mMain->SetSplitViews();
    settle();
    EXPECT_NEAR(mMain->stage4ViewsSplitViewWidthFactor(), 0.25f, 0.02f);
}

TEST_F(LayoutsTest, LayoutsAreSavedWithThePreferences)
{
    launchWith([](platform::Dict& p) { p[QStringLiteral("stageWindowOneWindow")] = true; });
    settle();
    mMain->oSplitViewStageSprites()->SetBottomHeight(180);
    mMain->Choose4Views(nullptr);
    mMain->oBackStageViewInSplit()->SetFillColor(QColor::fromRgbF(0.25, 0.5, 0.75, 1.0));
    ASSERT_TRUE(mMain->oPrefObj()->SavePreferences());
    // A reference into the preferences owned by mMain, so it may be used only until mMain is reset
    // below.
    const platform::Dict& p = mMain->oPrefObj()->mPrefDict();
    EXPECT_TRUE(platform::dictGet(p, QStringLiteral("stageWindowOneWindow")).boolValue());
    EXPECT_TRUE(platform::dictGet(p, QStringLiteral("stageWindow4Views")).boolValue());
    EXPECT_EQ(platform::dictGet(p, QStringLiteral("spritesSplitViewHeight")).intValue(), 180);
    EXPECT_TRUE(platform::dictGet(p, QStringLiteral("backStageColor")).isString());

    // The next launch comes back to the same layout and colour.
    mMain.reset();
    // The globals outlive the editor. Clearing them makes sure that the values checked after the
    // launch were set by that launch and not left over from the first one.
    gOneWindowLayout = gFourViewsLayout = false;
    launch();
    settle();
    EXPECT_TRUE(gOneWindowLayout);
    EXPECT_TRUE(gFourViewsLayout);
    EXPECT_EQ(mMain->oSplitViewStageSprites()->BottomHeight(), 180);
    // Compared by name, which is the colour as eight-bit red, green and blue. Small rounding from
    // the trip through the stored string does not matter, and the alpha is left out.
    EXPECT_EQ(mMain->oBackStageViewInSplit()->mFillColor().name(), QColor::fromRgbF(0.25, 0.5, 0.75).name());
}

TEST_F(LayoutsTest, ShiftResizingKeepsTheAspectRatio)
{
    launchWith([](platform::Dict& p) { p[QStringLiteral("stageWindowOneWindow")] = false; });
    settle();
    GVStageWindow* window = mMain->oStageWindow();
    window->SetLastAspectRatio();
    const float ratio = window->gLastAspectRatio();
    // The ratio is height to width of the content only, so the menu bar and toolbar are measured
    // apart and added back after scaling.
    const int chrome = window->height() - window->contentSize().height();
    unsigned flags = platform::input::ShiftKeyMask;
    // The query reads flags by reference, so assigning to the variable later is enough to press or
    // release Shift for the next call.
    mMain->setModifierFlagsQuery([&flags] { return flags; });
    // With Shift held, the height follows from the width alone and the proposed one is ignored. A
    // ratio of 0.625 gives 0.625 * 800 = 500 plus the bars for all three proposals.
    for (int proposed : {100, 900, 5000}) {
        const QSize s = mMain->windowWillResize(window, QSize(800, proposed));
        EXPECT_EQ(s.height(), int(ratio * 800) + chrome) << proposed;
    }
    flags = 0;
    EXPECT_EQ(mMain->windowWillResize(window, QSize(800, 333)), QSize(800, 333));
    // The ratio belongs to the stage window. Any other widget gets its proposed size back, even
    // with Shift held.
    QWidget other;
    flags = platform::input::ShiftKeyMask;
    EXPECT_EQ(mMain->windowWillResize(&other, QSize(800, 333)), QSize(800, 333));
}

TEST_F(LayoutsTest, FullScreenAndBackPutsTheStageWhereItWas)
{
    launchWith([](platform::Dict& p) { p[QStringLiteral("stageWindowOneWindow")] = false; });
    mMain->SetDocumentState(QStringLiteral("/tmp/x.anm"), true, true, false);
    GVGLView* view = mMain->workingView();
    QWidget* parent = view->parentWidget();
    mMain->FullScreenOrNormalSize();
    EXPECT_TRUE(view->mFullScreen());
    // A view without a parent is a window of its own, which is how it can cover the screen. Its
    // former parent was noted above because the way back has to restore it.
    EXPECT_EQ(view->parentWidget(), nullptr);
    // No layout change while full screen.
    mMain->Choose4Views(nullptr);
    EXPECT_FALSE(gFourViewsLayout);
    QAction* item = mMain->menuItemWithTag(GVMain::kTagFullScreen);
    // The item's text is brought up to date during validation, so this has to run before the text
    // is read.
    mMain->validateMenuItem(item);
    EXPECT_EQ(item->text(), QStringLiteral("Normal Size"));
    mMain->FullScreenOrNormalSize();
    EXPECT_FALSE(view->mFullScreen());
    EXPECT_EQ(view->parentWidget(), parent);
}

TEST_F(LayoutsTest, BackdropTakesDroppedColoursUnlessExporting)
{
    launchWith([](platform::Dict& p) { p[QStringLiteral("stageWindowOneWindow")] = true; });
    settle();
    ANBackStageView* backdrop = mMain->oBackStageViewInSplit();
    const QColor before = backdrop->mFillColor();
    QMimeData data;
    data.setColorData(QColor(Qt::red));

    // Kept in a unique_ptr so that the export can be ended in the middle of the test, which lets
    // the same backdrop be tried in both states.
    auto exporting = std::make_unique<ScopedExportRunning>();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(backdrop, &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(backdrop->mHighlightView());
    // A drop normally does not follow a refused drag. It is sent anyway to show that the drop
    // handler does not rely on the earlier refusal to keep the colour.
    QDropEvent refused(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(backdrop, &refused);
    EXPECT_EQ(backdrop->mFillColor(), before);

    exporting.reset();
    QDragEnterEvent enter2(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(backdrop, &enter2);
    EXPECT_TRUE(enter2.isAccepted());
    // The highlight lasts from the accepted drag to the drop, which has to clear it as well as
    // take the colour.
    EXPECT_TRUE(backdrop->mHighlightView());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(backdrop, &drop);
    EXPECT_FALSE(backdrop->mHighlightView());
    EXPECT_EQ(backdrop->mFillColor(), QColor(Qt::red));
}

TEST_F(LayoutsTest, ScreenshotOfTheGroupedWindow)
{
    launchWith([](platform::Dict& p) { p[QStringLiteral("stageWindowOneWindow")] = true; });
    mMain->SetDocumentState(QStringLiteral("/tmp/x.anm"), true, true, false);
    settle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mMain->oStageWindow()));
    // Wide enough for the backdrop to show around the stage.
    mMain->oStageWindow()->resize(1700, 1000);
    settle();
    const QImage image = mMain->oStageWindow()->grab().toImage();
    EXPECT_FALSE(image.isNull());
    // Menu bar and toolbar are there, and the backdrop shows its colour.
    EXPECT_TRUE(mMain->mainMenu()->isVisible());
    EXPECT_TRUE(mMain->toolbarCons()->isVisible());
    // A point near the backdrop's corner, which the centred stage does not cover at this window
    // size. The image is read in window coordinates, so the mapping is right for a device pixel
    // ratio of 1.
    const QPoint inBackdrop = mMain->oBackStageViewInSplit()->mapTo(mMain->oStageWindow(), QPoint(3, 3));
    EXPECT_EQ(image.pixelColor(inBackdrop).name(), mMain->oBackStageViewInSplit()->mFillColor().name());
    GVGLView* stage = mMain->renderingView();
    const QPoint inStage = stage->mapTo(mMain->oStageWindow(), stage->rect().center());
    EXPECT_EQ(image.pixelColor(inStage).name(), stage->backColor().name());
    // Without the environment variable the picture goes to the tests' home directory. The result
    // of saving is not checked, so an unwritable directory does not fail the test.
    const QString dir = qEnvironmentVariable("ANIMORA_SCREENSHOT_DIR", testsupport::testHome());
    image.save(dir + QStringLiteral("/stage-window.png"));
}

} // namespace
