// The arrow keys on the stage view move or turn the selected objects: real
// key events on the working view go through the stage window to the
// document's keys, one undo step per press.
#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/UndoManager.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <array>

namespace {

class StageNudgeKeysTest : public filetest::FileCommandsFixture {
protected:
    void SetUp() override
    {
        FileCommandsFixture::SetUp();
        if (HasFatalFailure())
            return;
        mA = newCube();
        mB = newCube();
        ASSERT_TRUE(mA && mB && mA != mB);
        mMain->oSpritesObj()->SelectSprites({mA, mB}, false);
        ASSERT_EQ(gSpritesSelectedSprite, mB);
        mView = mMain->workingView();
        ASSERT_NE(mView, nullptr);
        settle();
        um = ANUndo::sharedUndoManager();
        ASSERT_NE(um, nullptr);
    }
    static void settle() { QApplication::processEvents(); }
    GVSprite* newCube()
    {
        QAction* item = mMain->menuItemWithTag(ANMenuTags::kTagNewCube);
        if (!item)
            return nullptr;
        item->trigger();
        settle();
        return gSpritesSelectedSprite;
    }
    static std::array<float, 6> channels(GVSprite* s)
    {
        std::array<float, 6> v{};
        for (int i = 0; i < 6; ++i)
            v[size_t(i)] = s->GetTimeParameter(i);
        return v;
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(mView, k, mods);
        settle();
    }

    GVSprite* mA = nullptr;
    GVSprite* mB = nullptr;
    GVGLView* mView = nullptr;
    platform::UndoManager* um = nullptr;
};

TEST_F(StageNudgeKeysTest, ArrowsWithModifiersMoveOrTurnEverySelectedObject)
{
    // Option is Alt, Control is Meta here.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int channel;
        float by;
    } cases[] = {
        {Qt::Key_Right, Qt::NoModifier, 0, 1},
        {Qt::Key_Right, Qt::ShiftModifier, 0, 10},
        {Qt::Key_Down, Qt::NoModifier, 1, -1},
        {Qt::Key_Up, Qt::AltModifier, 2, -1},
        {Qt::Key_Up, Qt::MetaModifier, 3, -1},
        {Qt::Key_Right, Qt::MetaModifier, 4, 1},
        {Qt::Key_Left, Qt::MetaModifier | Qt::AltModifier, 5, 1},
        {Qt::Key_Down, Qt::MetaModifier | Qt::ShiftModifier, 3, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " mods " << int(c.mods));
        const std::array<float, 6> a0 = channels(mA), b0 = channels(mB);
        const int steps = um->undoCount();
        key(c.key, c.mods);
        for (GVSprite* s : {mA, mB}) {
            std::array<float, 6> expected = s == mA ? a0 : b0;
            expected[size_t(c.channel)] += c.by;
            EXPECT_EQ(channels(s), expected);
        }
        ASSERT_EQ(um->undoCount(), steps + 1);
        EXPECT_EQ(um->undoActionName(), QStringLiteral("Geometric Change"));
        um->undo();
        EXPECT_EQ(channels(mA), a0);
        EXPECT_EQ(channels(mB), b0);
    }
}

TEST_F(StageNudgeKeysTest, AHeldArrowIsOneStepAndCommandOrALockedCurrentObjectMoveNothing)
{
    const float a0 = mA->GetTimeParameter(0);
    const int steps = um->undoCount();
    // Held down: the press and its repeats, one undo step.
    QTest::keyPress(mView, Qt::Key_Right);
    for (int i = 0; i < 3; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(mView, &repeat);
    }
    QTest::keyRelease(mView, Qt::Key_Right);
    settle();
    EXPECT_FLOAT_EQ(mA->GetTimeParameter(0), a0 + 4);
    ASSERT_EQ(um->undoCount(), steps + 1);
    um->undo();
    EXPECT_FLOAT_EQ(mA->GetTimeParameter(0), a0);

    // Command arrows are not nudges.
    const float ay = mA->GetTimeParameter(1), by = mB->GetTimeParameter(1);
    key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(mA->GetTimeParameter(1), ay);
    EXPECT_FLOAT_EQ(mB->GetTimeParameter(1), by);

    // Only the current object's lock counts: locked, nothing moves...
    mB->mItem()->SetLocked(true);
    const int before = um->undoCount();
    key(Qt::Key_Up);
    EXPECT_FLOAT_EQ(mA->GetTimeParameter(1), ay);
    EXPECT_EQ(um->undoCount(), before);
    // ...unlocked, a locked object beside it moves too.
    mB->mItem()->SetLocked(false);
    mA->mItem()->SetLocked(true);
    key(Qt::Key_Up);
    EXPECT_FLOAT_EQ(mA->GetTimeParameter(1), ay + 1);
    EXPECT_FLOAT_EQ(mB->GetTimeParameter(1), by + 1);
    mA->mItem()->SetLocked(false);
}

} // namespace
