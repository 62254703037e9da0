// Drags whose release never reaches them, in the launched editor under a
// window manager, with the pointer's events given to Qt where the X
// server's arrive: a press and moves on a bar of the score, on an inspector
// slider, on a sphere on the stage, or the stage's right-button camera
// drag; then the release lost as a person loses it: the window minimized,
// another window taking the focus, the button let go over another program
// (the next move comes without it), the document replaced from outside.
// Each drag must end as its release would have: one undo step for what it
// moved, undo registration back, its tooltip and keyboard grab gone, and
// Save, Undo and Quit back at once. Before, the editor stayed locked.
#include "tests/Shell/RealInputSupport.h"

#include "Classes/Document/ANMenuTags.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Inspector/ANSlider.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Inspector/GVInspectorChannelRows.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Timeline/GVSpriteToolTipWindow.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Platform/UndoManager.h"
#include "tests/TestSupport.h"

#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include <functional>
#include <vector>

using namespace shelltest;

namespace {

platform::UndoManager* undoManager() { return ANUndo::sharedUndoManager(); }

class LostReleaseTest : public realinput::Fixture {
protected:

    // A drag: where it is pressed, the step its release registers and the
    // state that step restores.
    struct Drag {
        QWidget* target = nullptr;
        Qt::MouseButton button = Qt::LeftButton;
        QPoint from;
        QString undoName;
        std::function<std::vector<float>()> state;
    };

    enum class Way { Minimized, FocusTaken, ReleasedElsewhere };

    // Presses, drags, then loses the release that way and comes back as
    // the user would.
    void pressDragAndLose(const Drag& d, Way way)
    {
        QWidget* window = d.target->window();
        realinput::press(d.target, d.button, d.from);
        realinput::move(d.target, d.from + QPoint(6, 1));
        realinput::move(d.target, d.from + QPoint(16, 2));
        settle();
        ASSERT_TRUE(mMain->dragInProgress());
        switch (way) {
        case Way::Minimized:
            window->showMinimized();
            ASSERT_TRUE(waitFor([window] { return !window->isActiveWindow(); }));
            settle();
            realinput::releasedElsewhere();
            window->showNormal();
            ASSERT_TRUE(bringToFront(window));
            break;
        case Way::FocusTaken: {
            QWidget other;
            other.setWindowTitle(QStringLiteral("Another program"));
            other.resize(300, 200);
            ASSERT_TRUE(bringToFront(&other));
            settle();
            realinput::releasedElsewhere();
            other.hide();
            ASSERT_TRUE(bringToFront(window));
            break;
        }
        case Way::ReleasedElsewhere:
            realinput::releasedElsewhere();
            // Anywhere in the window, away from the dragged widget.
            QTest::mouseMove(realinput::windowOf(window), QPoint(4, window->height() - 4));
            break;
        }
        settle();
    }

    // What a drag that ended leaves: no drag, undo on, no grab, no tooltip,
    // the commands back (Undo with a step to undo).
    void expectEverythingBack(bool stepToUndo = true)
    {
        EXPECT_FALSE(mMain->dragInProgress());
        EXPECT_TRUE(undoManager()->isUndoRegistrationEnabled());
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
        EXPECT_FALSE(mMain->oSpritesObj()->mSpriteToolTipWindow()
                     && mMain->oSpritesObj()->mSpriteToolTipWindow()->isVisible());
        for (int tag : {ANMenuTags::kTagSave, ANMenuTags::kTagUndo, ANMenuTags::kTagQuit}) {
            if (tag != ANMenuTags::kTagUndo || stepToUndo) {
                EXPECT_TRUE(mMain->validateMenuItem(mMain->menuItemWithTag(tag))) << tag;
            }
        }
    }

    // Every way out, each ending the drag with its own step, which one undo
    // takes back.
    void loseEveryWay(const std::function<Drag()>& prepare)
    {
        const std::pair<Way, const char*> ways[] = {
            {Way::Minimized, "window minimized"},
            {Way::FocusTaken, "focus taken by another window"},
            {Way::ReleasedElsewhere, "a move without the button"},
        };
        for (const auto& [way, what] : ways) {
            SCOPED_TRACE(what);
            const int children = root()->numberOfChildren();
            const Drag d = prepare();
            ASSERT_NE(d.target, nullptr);
            const std::vector<float> before = d.state();
            const int steps = undoManager()->undoCount();
            const QString title = undoManager()->undoActionName();
            ASSERT_NE(title, d.undoName);
            pressDragAndLose(d, way);
            expectEverythingBack();
            EXPECT_NE(d.state(), before) << "the drag moved something";
            EXPECT_EQ(undoManager()->undoCount(), steps + 1);
            EXPECT_EQ(undoManager()->undoActionName(), d.undoName);
            trigger(ANMenuTags::kTagUndo, true);
            settle();
            EXPECT_EQ(d.state(), before) << "one undo restores what the drag moved";
            EXPECT_EQ(undoManager()->undoActionName(), title);
            // The next case starts from the same document.
            trigger(ANMenuTags::kTagUndo, true);
            settle();
            ASSERT_EQ(root()->numberOfChildren(), children);
        }
    }

    // A document opened from outside (a file manager, a second launch)
    // while the drag runs: it ends without touching the sprites that went,
    // and the release that comes later does nothing.
    void replaceDocumentDuring(const std::function<Drag()>& prepare)
    {
        const Drag d = prepare();
        ASSERT_NE(d.target, nullptr);
        realinput::press(d.target, d.button, d.from);
        realinput::move(d.target, d.from + QPoint(6, 1));
        realinput::move(d.target, d.from + QPoint(16, 2));
        settle();
        ASSERT_TRUE(mMain->dragInProgress());
        mUi->alertAnswers.push_back(platform::UiServices::AlertSecondButtonReturn); // don't save
        ASSERT_TRUE(mMain->application(nullptr, mOther));
        settle();
        EXPECT_EQ(mMain->DocumentFile(), mOther);
        // The opened document has nothing to undo yet.
        expectEverythingBack(false);
        const int steps = undoManager()->undoCount();
        realinput::move(d.target, d.from + QPoint(26, 3));
        realinput::release(d.target, d.button, d.from + QPoint(26, 3));
        settle();
        EXPECT_EQ(undoManager()->undoCount(), steps);
        expectEverythingBack(false);
    }

    // A document with one cube, saved for the opens from outside; the
    // editor goes on with a new one.
    void saveOther()
    {
        ASSERT_NE(newObject(ANMenuTags::kTagNewCube), nullptr);
        mOther = saveAsNamed(mScratch.file("Other"));
        ASSERT_FALSE(mOther.isEmpty());
        trigger(ANMenuTags::kTagNew, true);
        settle();
        ASSERT_TRUE(bringToFront(mMain->oStageWindow()));
    }

    Drag barDrag()
    {
        GVSprite* sphere = newObject(ANMenuTags::kTagNewSphere);
        GVSprites* timeline = mMain->oSpritesObj();
        timeline->OpenSpritesWindow(nullptr);
        settle();
        GVSpritesView* score = timeline->oSpritesView();
        if (!sphere || !QTest::qWaitForWindowExposed(score->window()))
            return {};
        const QRectF bar = score->barRectInViewport(sphere);
        return {score->viewport(), Qt::LeftButton, bar.center().toPoint(), QStringLiteral("Move Sprite"), [sphere] {
                    return std::vector<float>{float(sphere->frame().x()), float(sphere->frame().width())};
                }};
    }
    Drag sliderDrag()
    {
        GVSprite* sphere = newObject(ANMenuTags::kTagNewSphere);
        auto* positionX = dynamic_cast<ANSlider*>(mMain->mInspectorObj()->channelRows()->ParameterControl(0));
        if (!sphere || !positionX || !positionX->isVisible())
            return {};
        return {positionX, Qt::LeftButton, positionX->rect().center(), QStringLiteral("Set Position X"),
                [sphere] { return channelValues(sphere); }};
    }
    Drag stageDrag(int objectTag, Qt::MouseButton button, const QString& undoName)
    {
        GVSprite* object = newObject(objectTag);
        GVGLView* view = mMain->workingView();
        if (!object || !view)
            return {};
        return {view, button, view->rect().center(), undoName, [object] { return channelValues(object); }};
    }

    QString mOther;
};

} // namespace

TEST_F(LostReleaseTest, BarDragInTheScore)
{
    saveOther();
    loseEveryWay([this] { return barDrag(); });
    replaceDocumentDuring([this] { return barDrag(); });
}

TEST_F(LostReleaseTest, SliderDragInTheInspector)
{
    saveOther();
    loseEveryWay([this] { return sliderDrag(); });
    // The keyboard is the user's again: typed into an inspector field, a
    // value reaches the sprite.
    GVSprite* sphere = newObject(ANMenuTags::kTagNewSphere);
    ASSERT_NE(sphere, nullptr);
    auto* positionY = dynamic_cast<ANSlider*>(mMain->mInspectorObj()->channelRows()->ParameterControl(1));
    ASSERT_NE(positionY, nullptr);
    QLineEdit* field = positionY->field();
    ASSERT_NE(field, nullptr);
    realinput::press(field, Qt::LeftButton, field->rect().center());
    realinput::release(field, Qt::LeftButton, field->rect().center());
    field->selectAll();
    for (int key : {Qt::Key_2, Qt::Key_5, Qt::Key_Return})
        realinput::type(key);
    settle();
    EXPECT_FLOAT_EQ(sphere->GetTimeParameter(1), 25.0f);
    // A document opened from outside: the slider's sprites go with it, and
    // the slider takes a new drag of the new document's sprite at once.
    replaceDocumentDuring([this] { return sliderDrag(); });
    ASSERT_EQ(root()->numberOfChildren(), 1);
    mMain->oSpritesObj()->SelectSprite(mMain->oSpritesObj()->SpritesDescendentOfItem(root()).front(), false);
    settle();
    auto* positionX = dynamic_cast<ANSlider*>(mMain->mInspectorObj()->channelRows()->ParameterControl(0));
    ASSERT_NE(positionX, nullptr);
    const QPoint c = positionX->rect().center();
    realinput::press(positionX, Qt::LeftButton, c);
    realinput::move(positionX, c + QPoint(2, 0));
    realinput::move(positionX, c + QPoint(12, 0));
    realinput::release(positionX, Qt::LeftButton, c + QPoint(12, 0));
    settle();
    EXPECT_EQ(undoManager()->undoActionName(), QStringLiteral("Set Position X"));
    expectEverythingBack();
}

TEST_F(LostReleaseTest, ObjectAndCameraDragsOnTheStage)
{
    saveOther();
    loseEveryWay([this] { return stageDrag(ANMenuTags::kTagNewSphere, Qt::LeftButton, QStringLiteral("Geometric Change")); });
    // The right button's camera drag (mouse tracking is off outside drags).
    loseEveryWay([this] { return stageDrag(ANMenuTags::kTagNewCamera, Qt::RightButton, QStringLiteral("Modify Camera")); });
    replaceDocumentDuring([this] { return stageDrag(ANMenuTags::kTagNewSphere, Qt::LeftButton, QString()); });
}

// In full screen the keys go to the stage by hand. Command-Z during a drag
// of a duplicated sprite undid the drag's own step, then the duplicate, and
// the drag wrote into the sprite it had freed. It waits for the release as
// the menu's Undo does; the drag's other keys are still its own.
TEST_F(LostReleaseTest, FullScreenKeysWaitForTheDrag)
{
    GVSprite* sphere = newObject(ANMenuTags::kTagNewSphere);
    ASSERT_NE(sphere, nullptr);
    trigger(ANMenuTags::kTagDuplicate, true);
    settle();
    GVSprite* copy = gSpritesSelectedSprite;
    ASSERT_NE(copy, sphere);
    const int children = root()->numberOfChildren();
    const int steps = undoManager()->undoCount();
    trigger(ANMenuTags::kTagFullScreen, true);
    settle();
    GVGLView* view = mMain->workingView();
    ASSERT_TRUE(view && view->mFullScreen());
    ASSERT_TRUE(bringToFront(view->window()));
    const QPoint c = view->rect().center();
    realinput::press(view, Qt::LeftButton, c);
    realinput::move(view, c + QPoint(6, 1));
    realinput::move(view, c + QPoint(16, 2));
    settle();
    ASSERT_TRUE(mMain->dragInProgress());
    for (int i = 0; i < 2; ++i)
        realinput::type(Qt::Key_Z, Qt::ControlModifier);
    // A stage key would switch the view under the drag.
    const int camera = view->mCurrCamIdx();
    realinput::type(camera == 6 ? Qt::Key_F : Qt::Key_W);
    settle();
    EXPECT_EQ(root()->numberOfChildren(), children) << "nothing is undone under the drag";
    EXPECT_EQ(view->mCurrCamIdx(), camera);
    realinput::move(view, c + QPoint(26, 3));
    realinput::release(view, Qt::LeftButton, c + QPoint(26, 3));
    settle();
    EXPECT_FALSE(mMain->dragInProgress());
    EXPECT_EQ(undoManager()->undoCount(), steps + 1);
    EXPECT_EQ(undoManager()->undoActionName(), QStringLiteral("Geometric Change"));
    // After the release the key undoes again: the drag, then the copy.
    realinput::type(Qt::Key_Z, Qt::ControlModifier);
    realinput::type(Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(root()->numberOfChildren(), children - 1);
    realinput::type(Qt::Key_Escape);
    settle();
    EXPECT_FALSE(view->mFullScreen());
}
