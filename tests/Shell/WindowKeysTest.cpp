// The menus' keys in every window of the editor, typed as a person types
// them (to the window holding the keyboard focus, through Qt's shortcut
// look-up) under a window manager: Delete in the timeline window and
// Command-T in the inspector window of the separate layout, Command-Z and
// Command-Shift-Z in the curve editor, and Escape in a toolbar pop-up.
// Before, only the stage window's keys reached the menus.
#include "tests/Shell/RealInputSupport.h"

#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANMenuTags.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Inspector/GVBezierView.h"
#include "Classes/Inspector/GVBeziers.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Shell/ANToolbarButton.h"
#include "Classes/Shell/ANTransparentCurtain.h"
#include "Classes/Shell/ANTransparentCurtainWindow.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Timeline/GVSpriteOutlineView.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVSpritesWindow.h"
#include "Platform/UndoManager.h"
#include "tests/TestSupport.h"


using namespace shelltest;

namespace {

class WindowKeysTest : public realinput::Fixture {};

} // namespace

TEST_F(WindowKeysTest, MenuKeysWorkInTheSeparateWindows)
{
    if (gOneWindowLayout)
        trigger(ANMenuTags::kTagGroupWindows, true);
    ASSERT_FALSE(gOneWindowLayout);
    GVSprite* sphere = newObject(ANMenuTags::kTagNewSphere);
    ASSERT_NE(sphere, nullptr);
    const int children = root()->numberOfChildren();

    // Delete on the selected row of the timeline window.
    GVSprites* timeline = mMain->oSpritesObj();
    timeline->OpenSpritesWindow(nullptr);
    GVSpritesWindow* timelineWindow = timeline->oSpritesWindow();
    ASSERT_TRUE(bringToFront(timelineWindow));
    GVSpriteOutlineView* outline = timeline->oSpritesOutlineView();
    const QModelIndex row = outline->model()->index(0, 0);
    realinput::click(outline->viewport(), outline->visualRect(row).center());
    ASSERT_EQ(gSpritesSelectedSprite, sphere);
    ASSERT_TRUE(timelineWindow->isActiveWindow());
    realinput::type(Qt::Key_Delete);
    EXPECT_EQ(root()->numberOfChildren(), children - 1);
    realinput::type(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(root()->numberOfChildren(), children);

    // Window > Timeline's key in the inspector window.
    timelineWindow->close();
    settle();
    ASSERT_FALSE(timelineWindow->isVisible());
    mMain->OpenInspectorWindow(nullptr);
    QWidget* inspectorWindow = mMain->mInspectorObj()->inspectorWindow();
    ASSERT_NE(inspectorWindow, nullptr);
    ASSERT_TRUE(bringToFront(inspectorWindow));
    realinput::type(Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(timelineWindow->isVisible());

    // File > Close's key closes the window it is typed in, as that window's
    // close button does; in the stage window, the document.
    ASSERT_TRUE(bringToFront(inspectorWindow));
    realinput::type(Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(inspectorWindow->isVisible());
    EXPECT_TRUE(mMain->isDocumentOpen());
    ASSERT_TRUE(bringToFront(mMain->oStageWindow()));
    mUi->alertAnswers.push_back(platform::UiServices::AlertSecondButtonReturn); // don't save
    realinput::type(Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(mMain->isDocumentOpen());
}

TEST_F(WindowKeysTest, UndoAndRedoKeysInTheCurveEditor)
{
    GVSprite* cube = newObject(ANMenuTags::kTagNewCube);
    ASSERT_NE(cube, nullptr);
    ANSpriteAnimation* anim = cube->mParams();
    const int start = static_cast<int>(anim->SpriteStart());
    anim->AddKeyFrameToAxis(0, start, 0.0f, false);
    anim->AddKeyFrameToAxis(0, start + 40, 30.0f, false);
    mMain->oSpritesObj()->SelectSprite(cube, false);
    trigger(ANMenuTags::kTagCurveEditorWindow, true);
    auto* beziers = dynamic_cast<GVBeziers*>(mMain->mBeziersObj());
    ASSERT_NE(beziers, nullptr);
    ASSERT_TRUE(bringToFront(beziers->beziersWindow()));
    ASSERT_EQ(beziers->CurveSpotList().size(), 1u);

    // A key dragged with the mouse: "Move Key Point".
    GVBezierView* view = beziers->oBeziersView();
    view->scrollToCanvasOrigin(QPointF(0, -view->visibleCanvasRect().height() / 2));
    settle();
    const QPoint from = view->canvasToViewport(QPointF(40, 30)).toPoint();
    const QPoint to = view->canvasToViewport(QPointF(50, 45)).toPoint();
    QWidget* vp = view->viewport();
    realinput::press(vp, Qt::LeftButton, from);
    realinput::move(vp, (from + to) / 2);
    realinput::move(vp, to);
    realinput::release(vp, Qt::LeftButton, to);
    settle();
    platform::UndoManager* undo = ANUndo::sharedUndoManager();
    ASSERT_EQ(undo->undoActionName(), QStringLiteral("Move Key Point"));
    const QPointF moved = anim->mDynamicParameters(0)->GetSpotPoint(1);
    ASSERT_NE(moved, QPointF(40, 30));
    const std::vector<bool> shown = beziers->curveVisibility();

    ASSERT_TRUE(beziers->beziersWindow()->isActiveWindow());
    realinput::type(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(anim->mDynamicParameters(0)->GetSpotPoint(1), QPointF(40, 30));
    // Redo's key redoes, and shows no other curve (Shift-Z alone would show
    // the centre's Z).
    realinput::type(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(anim->mDynamicParameters(0)->GetSpotPoint(1), moved);
    EXPECT_EQ(beziers->curveVisibility(), shown);
    // With nothing to redo its key still shows no curve.
    realinput::type(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(beziers->curveVisibility(), shown);
}

TEST_F(WindowKeysTest, EscapeClosesAToolbarPopUpAndTheNextButtonOpensAtOnce)
{
    ANTransparentCurtain* curtain = mMain->oTransparentCurtainObj();
    ASSERT_NE(curtain, nullptr);
    ANToolbarButton* objects2D = nullptr;
    ANToolbarButton* objects3D = nullptr;
    for (ANToolbarButton* b : mMain->oStageWindow()->findChildren<ANToolbarButton*>()) {
        if (b->paneTag() == ANTransparentCurtain::kPane2D)
            objects2D = b;
        else if (b->paneTag() == ANTransparentCurtain::kPane3D)
            objects3D = b;
    }
    ASSERT_TRUE(objects2D && objects3D && objects2D->isVisible() && objects3D->isVisible());

    realinput::click(objects3D, objects3D->rect().center());
    ASSERT_NE(curtain->mTransparentWindow(), nullptr);
    ASSERT_EQ(curtain->mCurtainView(), curtain->o3DView());
    ASSERT_TRUE(QTest::qWaitForWindowActive(curtain->mTransparentWindow()));
    realinput::type(Qt::Key_Escape);
    EXPECT_EQ(curtain->mTransparentWindow(), nullptr) << "Escape closes the pop-up";
    ASSERT_TRUE(bringToFront(mMain->oStageWindow()));
    realinput::click(objects2D, objects2D->rect().center());
    ASSERT_NE(curtain->mTransparentWindow(), nullptr) << "the first click opens the other pop-up";
    EXPECT_EQ(curtain->mCurtainView(), curtain->o2DView());
    curtain->CloseTransparentCurtain();
}
