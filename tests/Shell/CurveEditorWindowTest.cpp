// Window > Curve Editor as a new user meets it: with a document the item is
// on, it opens the curve editor on the current sprite, and a key dragged
// there is undone and redone from the Edit menu.
#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Inspector/GVBezierView.h"
#include "Classes/Inspector/GVBeziers.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Document/ANMenuTags.h"
#include "Platform/Tags.h"
#include "Platform/UndoManager.h"

#include <QAbstractButton>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

void curveMenuSettle()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QTest::qWait(10);
    }
}

// Opens a menu of the menu bar with a click on its title and clicks an item.
bool curveMenuChoose(QMenuBar* bar, int menuTag, QAction* item)
{
    QAction* top = nullptr;
    for (QAction* a : bar->actions())
        if (platform::tag(a) == menuTag)
            top = a;
    if (!top || !top->menu() || !item)
        return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    if (!QTest::qWaitForWindowExposed(top->menu()))
        return false;
    QTest::mouseClick(top->menu(), Qt::LeftButton, {}, top->menu()->actionGeometry(item).center());
    curveMenuSettle();
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    curveMenuSettle();
    return true;
}

class CurveEditorWindowTest : public filetest::FileCommandsFixture {};

TEST_F(CurveEditorWindowTest, OpensFromTheWindowMenuOnTheCurrentSprite)
{
    QAction* item = mMain->menuItemWithTag(8004);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(mMain->validateMenuItem(item)) << "enabled with a document";

    // A cube with a position curve, selected.
    ASSERT_TRUE(curveMenuChoose(mMain->mainMenu(), ANMenuTags::kMenuObjects, mMain->menuItemWithTag(4003)));
    GVSprites* sprites = mMain->oSpritesObj();
    ASSERT_EQ(sprites->mRootNode()->numberOfChildren(), 1);
    GVSprite* cube = sprites->mRootNode()->childAtIndex(0)->mSpriteOfItem();
    ANSpriteAnimation* anim = cube->mParams();
    const int start = static_cast<int>(anim->SpriteStart());
    anim->AddKeyFrameToAxis(0, start, 0.0f, false);
    anim->AddKeyFrameToAxis(0, start + 40, 30.0f, false);
    sprites->SelectSprite(cube, false);

    ASSERT_TRUE(curveMenuChoose(mMain->mainMenu(), ANMenuTags::kMenuWindow, item));
    auto* beziers = dynamic_cast<GVBeziers*>(mMain->mBeziersObj());
    ASSERT_NE(beziers, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(beziers->beziersWindow()));
    EXPECT_EQ(beziers->beziersWindow()->windowTitle(), QStringLiteral("Bezier - ") + cube->name());
    ASSERT_EQ(beziers->CurveSpotList().size(), 1u);

    // A key dragged with the mouse, then undone and redone.
    GVBezierView* view = beziers->oBeziersView();
    view->scrollToCanvasOrigin(QPointF(0, -view->visibleCanvasRect().height() / 2));
    const QPointF from = view->canvasToViewport(QPointF(40, 30));
    const QPointF to = view->canvasToViewport(QPointF(50, 45));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from.toPoint());
    QMouseEvent move(QEvent::MouseMove, to, view->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to.toPoint());
    curveMenuSettle();
    // The press lands on whole pixels: the key follows within one unit.
    ANBezierPath* curve = anim->mDynamicParameters(0);
    const QPointF moved = curve->GetSpotPoint(1);
    EXPECT_NEAR(moved.x(), 50, 1.0);
    EXPECT_NEAR(moved.y(), 45, 1.0);
    platform::UndoManager* um = ANUndo::sharedUndoManager();
    ASSERT_TRUE(um->canUndo());
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Move Key Point"));
    mMain->undo();
    curveMenuSettle();
    EXPECT_EQ(cube->mParams()->mDynamicParameters(0)->GetSpotPoint(1), QPointF(40, 30));
    EXPECT_EQ(beziers->CurveSpotList().size(), 1u);
    mMain->redo();
    curveMenuSettle();
    EXPECT_EQ(cube->mParams()->mDynamicParameters(0)->GetSpotPoint(1), moved);

    // Closing the document leaves the editor empty, not pointing at the cube.
    mUi->alertAnswers.push_back(platform::UiServices::AlertSecondButtonReturn); // Don't Save
    ASSERT_TRUE(mMain->FileClose());
    EXPECT_EQ(beziers->mSprite(), nullptr);
    EXPECT_TRUE(beziers->CurveSpotList().empty());
    view->viewport()->grab();
}

// A row's key-frame button in the curve list does what the inspector's
// key-frame buttons do: a key of its parameter at the play head, and with
// Option that key taken away.
TEST_F(CurveEditorWindowTest, ARowsKeyFrameButtonSetsAndRemovesAKeyAtThePlayHead)
{
    ASSERT_TRUE(curveMenuChoose(mMain->mainMenu(), ANMenuTags::kMenuObjects, mMain->menuItemWithTag(4003)));
    GVSprites* sprites = mMain->oSpritesObj();
    GVSprite* cube = sprites->mRootNode()->childAtIndex(0)->mSpriteOfItem();
    ANSpriteAnimation* anim = cube->mParams();
    const int start = static_cast<int>(anim->SpriteStart());
    anim->AddKeyFrameToAxis(1, start, 0.0f, false);
    anim->AddKeyFrameToAxis(1, start + 40, 30.0f, false);
    sprites->SelectSprite(cube, false);
    ASSERT_TRUE(curveMenuChoose(mMain->mainMenu(), ANMenuTags::kMenuWindow, mMain->menuItemWithTag(8004)));
    auto* beziers = dynamic_cast<GVBeziers*>(mMain->mBeziersObj());
    ASSERT_NE(beziers, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(beziers->beziersWindow()));
    mMain->mDocObj()->mAnimationObj()->setMPlayBackTime(start + 20);

    auto* button = beziers->drawerScrollContentView()->findChild<QAbstractButton*>(QStringLiteral("KeyFrame1"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    const auto keys = [&] {
        std::vector<int> out;
        const ANBezierPath* c = cube->mParams()->mDynamicParameters(1);
        for (int i = 0; c && i < c->mTotKeyFrames(); ++i)
            out.push_back(c->GetGlobalTimeFromKeyFrameIndex(i));
        return out;
    };
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    curveMenuSettle();
    EXPECT_EQ(keys(), (std::vector<int>{start, start + 20, start + 40}));
    platform::UndoManager* um = ANUndo::sharedUndoManager();
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Add Key Frame"));
    // The editor shows the new key.
    ASSERT_EQ(beziers->CurveSpotList().size(), 1u);
    EXPECT_EQ(beziers->CurveSpotList()[0].mSpots.size(), 3u);

    button = beziers->drawerScrollContentView()->findChild<QAbstractButton*>(QStringLiteral("KeyFrame1"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, Qt::AltModifier, button->rect().center());
    curveMenuSettle();
    EXPECT_EQ(keys(), (std::vector<int>{start, start + 40}));
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Remove Key Frame"));
    mMain->undo();
    curveMenuSettle();
    EXPECT_EQ(keys(), (std::vector<int>{start, start + 20, start + 40}));
}

} // namespace
