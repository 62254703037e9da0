// The arrow keys on the stage nudge the selected objects: the stage key
// handler's real path, a table of keys and modifiers, the lock of the
// current object, texture nudges and one undo step per held key.
#include "Classes/Document/ANStageKey.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Objects/GVGLObjectRecords.h"
#include "Platform/UI/InputMapping.h"
#include "tests/Factory/FactoryTestSupport.h"

namespace in = platform::input;
using platform::Dict;

namespace {

// Drives the document controller with made-up key events over two selected objects and reads the
// outcome back from their sprites. Each press() is one hand-made undo group, and at() reads one
// numbered channel of an object, so a test compares channel values or whole tree snapshots before
// and after a key.
class NudgeTest : public factorytest::FactoryTimelineTest {
protected:
    void SetUp() override
    {
        FactoryTimelineTest::SetUp();
        GVGLManager::StageKeyLinks links;
        // Reads the global at each key press, so later selection changes in a test are seen
        // without setting the links again.
        links.hasCurrentSprite = [] { return gSpritesSelectedSprite != nullptr; };
        mDoc->setStageKeyLinks(links);
        a = step([&] { return mDoc->NewCube(); });
        b = step([&] { return mDoc->NewSphere(); });
        ASSERT_TRUE(a && b);
        mSprites->SelectSprites({a->mSpriteOfItem(), b->mSpriteOfItem()}, false);
        ASSERT_NE(gSpritesSelectedSprite, nullptr);
    }

    // One key press (or an auto-repeat of it) through the stage keys, as
    // one pass of the event loop.
    void press(int code, unsigned flags, bool repeat = false)
    {
        ANStageKey key;
        key.keyCode = code;
        key.modifierFlags = flags;
        key.isARepeat = repeat;
        // The base fixture turns grouping by event off, so the group is opened by hand. An
        // auto-repeat gets a group of its own too, which means a held key becomes one undo step
        // only if the controller joins the groups.
        um->beginUndoGrouping();
        mDoc->keyDown(key);
        um->endUndoGrouping();
    }
    static float at(GVTreeNode* item, int n) { return item->mSpriteOfItem()->GetTimeParameter(n); }

    GVTreeNode* a = nullptr;
    GVTreeNode* b = nullptr;
};

} // namespace

TEST_F(NudgeTest, ArrowsAndModifiersMoveOrTurnEverySelectedObject)
{
    const unsigned shift = in::ShiftKeyMask, option = in::AlternateKeyMask, control = in::ControlKeyMask;
    // Channels 0 to 2 move and 3 to 5 turn. Shift makes the step 10 instead of 1, Option sends up
    // and down to channel 2, and Control turns: Control with up gives channel 3 a change of -1.
    const struct {
        int code;
        unsigned flags;
        int channel;
        float delta;
    } cases[] = {
        {in::kKeyRightArrow, shift, 0, 10},          {in::kKeyLeftArrow, 0, 0, -1},
        {in::kKeyUpArrow, 0, 1, 1},                  {in::kKeyDownArrow, shift, 1, -10},
        {in::kKeyUpArrow, option, 2, -1},            {in::kKeyRightArrow, option, 0, 1},
        {in::kKeyRightArrow, control, 4, 1},         {in::kKeyUpArrow, control, 3, -1},
        {in::kKeyLeftArrow, control | option, 5, 1}, {in::kKeyDownArrow, control | option | shift, 3, 10},
    };
    for (const auto& c : cases) {
        // The cases run on the same objects and add up, so each is judged by its difference: the
        // first leaves channel 0 at 10, the second takes it to 9, a delta of -1.
        float before[2][6];
        for (int n = 0; n < 6; ++n) {
            before[0][n] = at(a, n);
            before[1][n] = at(b, n);
        }
        press(c.code, c.flags);
        for (int n = 0; n < 6; ++n) {
            // The five other channels must not change, so a key that also reaches a second channel
            // fails.
            const float expected = n == c.channel ? c.delta : 0.0f;
            EXPECT_FLOAT_EQ(at(a, n) - before[0][n], expected) << c.code << " " << c.flags << " ch " << n;
            EXPECT_FLOAT_EQ(at(b, n) - before[1][n], expected) << c.code << " " << c.flags << " ch " << n;
        }
        EXPECT_EQ(um->undoActionName(), QStringLiteral("Geometric Change"));
    }
}

TEST_F(NudgeTest, OnlyTheCurrentObjectsLockStopsIt)
{
    // Which of the two is current is looked up, not assumed from the selection order.
    GVTreeNode* current = gSpritesSelectedSprite->mItem();
    GVTreeNode* other = current == a ? b : a;
    current->SetLocked(true);
    press(in::kKeyRightArrow, 0);
    EXPECT_FLOAT_EQ(at(a, 0), 0.0f);
    EXPECT_FLOAT_EQ(at(b, 0), 0.0f);
    current->SetLocked(false);
    other->SetLocked(true);
    press(in::kKeyRightArrow, 0);
    // Both move, the locked one included, because only the current object's lock counts.
    EXPECT_FLOAT_EQ(at(a, 0), 1.0f);
    EXPECT_FLOAT_EQ(at(b, 0), 1.0f);
}

TEST_F(NudgeTest, AHeldKeyIsOneUndoStepAndAnotherKeyTheNext)
{
    const Dict start = tree();
    press(in::kKeyUpArrow, 0);
    for (int i = 0; i < 4; ++i)
        press(in::kKeyUpArrow, 0, true);
    // One press and four repeats, 1 unit each.
    EXPECT_FLOAT_EQ(at(a, 1), 5.0f);
    const Dict afterRun = tree();
    press(in::kKeyRightArrow, in::ShiftKeyMask);
    EXPECT_FLOAT_EQ(at(b, 0), 10.0f);
    // Takes back only the Shift step; the next undo removes all five up-arrow moves together.
    um->undo();
    EXPECT_EQ(tree(), afterRun);
    um->undo();
    EXPECT_EQ(tree(), start);
    EXPECT_FLOAT_EQ(at(b, 1), 0.0f);
    um->redo();
    EXPECT_EQ(tree(), afterRun);
    // Another key moves nothing but is still a step.
    um->beginUndoGrouping();
    // Called directly, so how the key handler routes Escape plays no part.
    mDoc->MoveSelectedObjectsToOnePixel(in::kKeyEscape);
    um->endUndoGrouping();
    EXPECT_EQ(tree(), afterRun);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Geometric Change"));
}

TEST_F(NudgeTest, ASelectedTextureMovesOrResizesItsMapArea)
{
    mSprites->SelectSprite(a->mSpriteOfItem(), false);
    ASSERT_EQ(gSpritesSelectedSprite, a->mSpriteOfItem());
    GVGLObject* cast = a->mSpriteOfItem()->mCastOfSprite();
    ASSERT_NE(cast, nullptr);
    // With a texture selected, the arrows change its map area instead of the object's channels.
    cast->SelectTexture(0, 0);
    ASSERT_EQ(cast->TextureSelected(), 0);
    const auto rect = [cast](int id) { return cast->GetTextureParameter(id, 0, 0); };
    const float x = rect(kTextureRectX), y = rect(kTextureRectY);
    const float w = rect(kTextureRectWidth), h = rect(kTextureRectHeight);
    // The map area reads back as a share of the 300-unit face.
    press(in::kKeyDownArrow, in::ControlKeyMask);
    // Control resizes here instead of turning: one unit down takes 1/300, about 0.0033, off the
    // height.
    EXPECT_NEAR(rect(kTextureRectHeight), h - 1.0f / 300.0f, 1e-5);
    EXPECT_NEAR(rect(kTextureRectWidth), w, 1e-5);
    press(in::kKeyRightArrow, in::ShiftKeyMask);
    EXPECT_NEAR(rect(kTextureRectX), x + 10.0f / 300.0f, 1e-5);
    EXPECT_NEAR(rect(kTextureRectY), y, 1e-5);
    // The object itself stays.
    EXPECT_FLOAT_EQ(at(a, 0), 0.0f);
    EXPECT_FLOAT_EQ(at(a, 1), 0.0f);
}
