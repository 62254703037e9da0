// Commands while a drag holds the mouse, in the launched editor with real
// events: the delete key (or Edit > Delete) pressed in the middle of a drag
// on the stage, in the score or on an inspector slider leaves the dragged
// sprite alone, the drag ends with its own undo step, and the key deletes
// undoably afterwards. Before, it deleted the sprite under the drag, which
// then wrote into freed memory, and the deletion could not be undone.
#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Document/ANMenuTags.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Inspector/ANSlider.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Inspector/GVInspectorChannelRows.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Platform/UndoManager.h"
#include "tests/TestSupport.h"

#include <QTest>

#include <functional>
#include <vector>

using namespace shelltest;
using filetest::FileCommandsFixture;

namespace {

class DragCommandsTest : public FileCommandsFixture {
protected:
    void SetUp() override
    {
        FileCommandsFixture::SetUp();
        ASSERT_TRUE(bringToFront(mMain->oStageWindow()));
    }

    // Where a drag happens: its widget, button and first point.
    struct Drag {
        QWidget* target = nullptr;
        Qt::MouseButton button = Qt::LeftButton;
        QPoint from;
    };

    // Presses and drags; then the delete key (to the window holding the
    // keyboard focus, as a person types it, and to the stage window) and
    // Edit > Delete's item, and Edit > Undo's key; then drags on and
    // releases. The sprite must live through it all, and the drag leave
    // exactly its own step, which one undo takes back.
    void deleteDuringDrag(const Drag& d, GVSprite* dragged, const QString& undoName,
                          const std::function<std::vector<float>()>& state)
    {
        ASSERT_NE(d.target, nullptr);
        const int children = root()->numberOfChildren();
        const int undoSteps = undoManager()->undoCount();
        const QString titleBefore = undoManager()->undoActionName();
        ASSERT_NE(titleBefore, undoName);
        const std::vector<float> before = state();
        // The keys go to the window of the drag, as when its press brought
        // it to the front.
        ASSERT_TRUE(bringToFront(d.target->window()));
        QTest::mousePress(d.target, d.button, {}, d.from);
        QTest::mouseMove(d.target, d.from + QPoint(6, 2));
        QTest::mouseMove(d.target, d.from + QPoint(14, 4));
        settle();
        ASSERT_TRUE(mMain->dragInProgress());

        ASSERT_NE(QGuiApplication::focusWindow(), nullptr);
        // Both keys a person calls Delete.
        for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
            QTest::keyClick(QGuiApplication::focusWindow(), key);
            QTest::keyClick(mMain->oStageWindow(), key);
        }
        settle();
        trigger(ANMenuTags::kTagDelete);
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(mMain->oStageWindow(), Qt::Key_Z, Qt::ControlModifier);
        settle();
        EXPECT_EQ(root()->numberOfChildren(), children) << "nothing is deleted under the drag";
        EXPECT_TRUE(isInTree(dragged));

        QTest::mouseMove(d.target, d.from + QPoint(24, 6));
        QTest::mouseRelease(d.target, d.button, {}, d.from + QPoint(24, 6));
        settle();
        EXPECT_FALSE(mMain->dragInProgress());
        EXPECT_EQ(undoManager()->undoCount(), undoSteps + 1) << "the drag's own step, nothing else";
        EXPECT_TRUE(undoManager()->isUndoRegistrationEnabled());
        EXPECT_EQ(undoManager()->undoActionName(), undoName);
        EXPECT_NE(state(), before) << "the drag moved it";
        trigger(ANMenuTags::kTagUndo, true);
        settle();
        EXPECT_EQ(state(), before) << "one undo restores the state before the drag";
        EXPECT_EQ(undoManager()->undoActionName(), titleBefore);
        trigger(ANMenuTags::kTagRedo, true);
        settle();
        EXPECT_EQ(undoManager()->undoActionName(), undoName);
    }

    // With the drag over, the key deletes the selection and undo brings it
    // back.
    void deleteAndUndoByKeys()
    {
        const int children = root()->numberOfChildren();
        QTest::keyClick(mMain->oStageWindow(), Qt::Key_Delete);
        settle();
        EXPECT_EQ(root()->numberOfChildren(), children - 1);
        QTest::keyClick(mMain->oStageWindow(), Qt::Key_Z, Qt::ControlModifier);
        settle();
        EXPECT_EQ(root()->numberOfChildren(), children);
    }

    bool isInTree(const GVSprite* sprite) const
    {
        for (GVSprite* s : mMain->oSpritesObj()->SpritesDescendentOfItem(root()))
            if (s == sprite)
                return true;
        return false;
    }
    static platform::UndoManager* undoManager() { return ANUndo::sharedUndoManager(); }

    RoutingFilter mFilter;
};

} // namespace

// The object drag (left button on a sphere) and the camera drag (right
// button, moving the camera object that shows the scene).
TEST_F(DragCommandsTest, DragsOnTheStage)
{
    struct Case {
        const char* what;
        int objectTag;
        Qt::MouseButton button;
        QString undoName;
    };
    const Case cases[] = {
        {"object drag", ANMenuTags::kTagNewSphere, Qt::LeftButton, QStringLiteral("Geometric Change")},
        {"camera drag", ANMenuTags::kTagNewCamera, Qt::RightButton, QStringLiteral("Modify Camera")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GVSprite* dragged = newObject(c.objectTag);
        ASSERT_NE(dragged, nullptr);
        GVGLView* view = mMain->workingView();
        ASSERT_NE(view, nullptr);
        deleteDuringDrag({view, c.button, view->rect().center()}, dragged, c.undoName,
                         [dragged] { return channelValues(dragged); });
        deleteAndUndoByKeys();
    }
}

TEST_F(DragCommandsTest, BarDragInTheScore)
{
    GVSprite* sphere = newObject(ANMenuTags::kTagNewSphere);
    ASSERT_NE(sphere, nullptr);
    GVSprites* timeline = mMain->oSpritesObj();
    timeline->OpenSpritesWindow(nullptr);
    settle();
    GVSpritesView* score = timeline->oSpritesView();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(score->window()));
    const QRectF bar = score->barRectInViewport(sphere);
    ASSERT_GT(bar.width(), 40.0);
    deleteDuringDrag({score->viewport(), Qt::LeftButton, bar.center().toPoint()}, sphere,
                     QStringLiteral("Move Sprite"), [sphere] {
                         return std::vector<float>{float(sphere->frame().x()), float(sphere->frame().width())};
                     });
    // The keys go to the stage window, as before the drag.
    mMain->oStageWindow()->activateWindow();
    QApplication::setActiveWindow(mMain->oStageWindow());
    settle();
    deleteAndUndoByKeys();
}

TEST_F(DragCommandsTest, SliderDragInTheInspector)
{
    GVSprite* sphere = newObject(ANMenuTags::kTagNewSphere);
    ASSERT_NE(sphere, nullptr);
    GVInspector* inspector = mMain->mInspectorObj();
    ASSERT_NE(inspector, nullptr);
    auto* positionX = dynamic_cast<ANSlider*>(inspector->channelRows()->ParameterControl(0));
    ASSERT_NE(positionX, nullptr);
    ASSERT_TRUE(positionX->isVisible());
    deleteDuringDrag({positionX, Qt::LeftButton, QPoint(positionX->width() / 2, positionX->height() / 2)}, sphere,
                     QStringLiteral("Set Position X"), [sphere] { return channelValues(sphere); });
    deleteAndUndoByKeys();
}

// A document opened from outside (a file manager, a second launch) while a
// camera drag holds a camera of the one open: the drag ends with the tree,
// touching none of its sprites, and undo works on.
TEST_F(DragCommandsTest, ADocumentOpenedFromOutsideEndsTheDrag)
{
    ASSERT_NE(newObject(ANMenuTags::kTagNewCube), nullptr);
    const QString other = saveAsNamed(mScratch.file("Other"));
    ASSERT_FALSE(other.isEmpty());
    trigger(ANMenuTags::kTagNew, true);
    settle();
    GVSprite* camera = newObject(ANMenuTags::kTagNewCamera);
    ASSERT_NE(camera, nullptr);
    GVGLView* view = mMain->workingView();
    ASSERT_NE(view, nullptr);
    const QPoint c = view->rect().center();
    QTest::mousePress(view, Qt::RightButton, {}, c);
    QTest::mouseMove(view, c + QPoint(8, 2));
    settle();
    ASSERT_TRUE(view->cameraDragActive());
    mUi->alertAnswers.push_back(platform::UiServices::AlertSecondButtonReturn); // don't save
    ASSERT_TRUE(mMain->application(nullptr, other));
    settle();
    EXPECT_EQ(mMain->DocumentFile(), other);
    view = mMain->workingView();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(mMain->dragInProgress());
    QTest::mouseMove(view, c + QPoint(20, 6));
    QTest::mouseRelease(view, Qt::RightButton, {}, c + QPoint(20, 6));
    settle();
    EXPECT_TRUE(undoManager()->isUndoRegistrationEnabled());
    ASSERT_EQ(root()->numberOfChildren(), 1);
    mMain->oSpritesObj()->SelectSprite(mMain->oSpritesObj()->SpritesDescendentOfItem(root()).front(), false);
    settle();
    deleteAndUndoByKeys();
}
