// The play-head and key-frame commands of the Animation menu and the
// Sprite menu of the timeline's commands, chosen through their real menu
// items (and the toolbar's play button): each edit is compared after do,
// undo and redo.
#include "tests/Shell/GVMainTestSupport.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Factory/GVObjectFactory.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Platform/Tags.h"
#include "Platform/UndoManager.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <cmath>

using namespace shelltest;

namespace {

platform::Dict cube(const QString& name, double start, double duration)
{
    platform::Dict dict = GVObjectFactory(nullptr).MakeKindDict(4003);
    dict[QStringLiteral("name")] = name;
    platform::Dict sprite = dict[QStringLiteral("spriteDict")].toDict();
    sprite[QStringLiteral("start")] = start;
    sprite[QStringLiteral("duration")] = duration;
    dict[QStringLiteral("spriteDict")] = sprite;
    return dict;
}

// The item of a tag inside the given menu (searched depth first).
QAction* itemIn(QMenu* menu, int tag)
{
    if (!menu)
        return nullptr;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        if (platform::tag(a) == tag)
            return a;
        if (QAction* found = itemIn(a->menu(), tag))
            return found;
    }
    return nullptr;
}

class TimelineMenusTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        launch();
        mMain->SetDocumentState(QStringLiteral("/tmp/x.anm"), true, true, false);
        ASSERT_TRUE(timeline()->LoadSpritesDict(platform::Dict{
            {"subItems", platform::Array{cube("A", 20, 100), cube("B", 200, 50)}}}));
        mMain->mDocObj()->setMEndTime(600);
        um()->removeAllActions();
    }
    void TearDown() override
    {
        if (clock() && clock()->mAnimationOn())
            clock()->PlayStopMovie();
        ShellFixture::TearDown();
    }
    GVSprites* timeline() const { return mMain->oSpritesObj(); }
    ANAnimation* clock() const { return mMain->mDocObj() ? mMain->mDocObj()->mAnimationObj() : nullptr; }
    platform::UndoManager* um() const { return ANUndo::sharedUndoManager(); }
    GVSprite* sprite(int index) const { return timeline()->mRootNode()->childAtIndex(index)->mSpriteOfItem(); }
    QMenu* topMenu(int tag) const
    {
        for (QAction* a : mMain->mainMenu()->actions())
            if (platform::tag(a) == tag)
                return a->menu();
        return nullptr;
    }
    // Opens the menu the way a user does (validation), then chooses.
    void choose(QMenu* top, int tag)
    {
        ASSERT_NE(top, nullptr);
        mMain->validateMenu(top);
        QAction* item = itemIn(top, tag);
        ASSERT_NE(item, nullptr) << tag;
        ASSERT_TRUE(item->isEnabled()) << tag;
        item->trigger();
        QApplication::processEvents();
    }
    void setPlayHead(int frame) { clock()->setMPlayBackTime(frame); }
    // Keys of channel n of a sprite as (local frame, value).
    float value(GVSprite* s, int n, int local) const { return s->mParams()->GetAnimatedParameter(n, local); }
    int keys(GVSprite* s, int n) const
    {
        const ANBezierPath* curve = s->mParams()->mDynamicParameters(n);
        return curve ? curve->mTotKeyFrames() : 0;
    }
    void addKey(GVSprite* s, int n, int globalFrame, float v)
    {
        ASSERT_TRUE(s->mParams()->AddKeyFrameToAxis(n, globalFrame, v, false));
    }
};

TEST_F(TimelineMenusTest, PlayStopsAndPlayFromStartRewindsFromTheMenuAndTheToolbar)
{
    QMenu* animation = topMenu(GVMain::kMenuAnimation);
    setPlayHead(50);
    choose(animation, GVMain::kTagPlay);
    EXPECT_TRUE(clock()->mAnimationOn());
    mMain->validateMenu(animation);
    EXPECT_EQ(itemIn(animation, GVMain::kTagPlay)->text(), "Stop                         space");
    EXPECT_FALSE(itemIn(animation, GVMain::kTagPlayFromStart)->isEnabled()) << "not while playing";
    choose(animation, GVMain::kTagPlay);
    EXPECT_FALSE(clock()->mAnimationOn());

    setPlayHead(50);
    choose(animation, GVMain::kTagPlayFromStart);
    EXPECT_TRUE(clock()->mAnimationOn());
    EXPECT_LT(clock()->mPlayBackTime(), 50) << "playing starts again from frame 0";
    clock()->PlayStopMovie();

    // The toolbar's play button is the same command.
    QAbstractButton* play = nullptr;
    for (QAbstractButton* b : mMain->toolBarAnimationControlsView()->findChildren<QAbstractButton*>())
        if (b->property("animoraCommandTag").toInt() == GVMain::kTagPlay)
            play = b;
    ASSERT_NE(play, nullptr);
    EXPECT_TRUE(play->isEnabled());
    play->click();
    EXPECT_TRUE(clock()->mAnimationOn());
    play->click();
    EXPECT_FALSE(clock()->mAnimationOn());
}

TEST_F(TimelineMenusTest, NextAndPreviousKeyframeFollowTheCurrentSpritesMarkers)
{
    GVSprite* a = sprite(0);
    addKey(a, 0, 30, 1.0f);
    addKey(a, 0, 60, 2.0f);
    addKey(a, 3, 90, 3.0f);
    timeline()->SelectSprite(a, false);
    QMenu* animation = topMenu(GVMain::kMenuAnimation);
    ASSERT_EQ(timeline()->oSpritesView()->gKeyFramesMarkers().size(), 3u);
    setPlayHead(40);
    // Table: command, expected play head after it.
    const std::pair<int, int> steps[] = {{7007, 60}, {7007, 90}, {7007, 30}, {7008, 90}, {7008, 60}};
    for (const auto& [tag, expected] : steps) {
        choose(animation, tag);
        EXPECT_EQ(clock()->mPlayBackTime(), expected) << tag;
    }
    // Without a current sprite both are off.
    timeline()->SelectSprite(nullptr, false);
    mMain->validateMenu(animation);
    EXPECT_FALSE(itemIn(animation, 7007)->isEnabled());
    EXPECT_FALSE(itemIn(animation, 7008)->isEnabled());
}

TEST_F(TimelineMenusTest, SetKeyframeItemsKeyTheirChannelsAtThePlayHeadWithUndo)
{
    GVSprite* a = sprite(0);
    GVSprite* b = sprite(1);
    timeline()->SelectSprite(a, false);
    setPlayHead(40);
    QMenu* animation = topMenu(GVMain::kMenuAnimation);
    ASSERT_NE(animation, nullptr);
    // Table: item, channels it keys, a channel it leaves alone.
    struct Case {
        int tag;
        std::vector<int> keyed;
        int untouched;
    };
    const Case cases[] = {{10000, {0}, 1}, {10016, {16}, 15}, {7103, {0, 1, 2}, 3}, {7105, {6, 7, 8}, 0},
                          {7101, {0, 3, 8}, 9}};
    for (const Case& c : cases) {
        um()->removeAllActions();
        choose(animation, c.tag);
        for (int n : c.keyed)
            EXPECT_EQ(keys(a, n), 1) << c.tag << " channel " << n;
        EXPECT_EQ(keys(a, c.untouched), 0) << c.tag;
        EXPECT_EQ(keys(b, c.keyed.front()), 0) << "only the selection";
        EXPECT_EQ(um()->undoActionName(), "Set Key Frame") << c.tag;
        um()->undo();
        for (int n : c.keyed)
            EXPECT_EQ(keys(a, n), 0) << c.tag << " undone " << n;
        um()->redo();
        for (int n : c.keyed)
            EXPECT_EQ(keys(a, n), 1) << c.tag << " redone " << n;
        um()->undo();
    }
}

TEST_F(TimelineMenusTest, KeyFrameSubmenusTakeThePresentPreviousOrNextKeysValue)
{
    GVSprite* a = sprite(0);
    addKey(a, 0, 30, 4.0f);
    addKey(a, 0, 80, 9.0f);
    timeline()->SelectSprite(a, false);
    QMenu* spriteMenu = topMenu(GVMain::kMenuSprite);
    ASSERT_NE(spriteMenu, nullptr);
    // Table: enclosing item, value keyed at frame 50 (local 30).
    const std::pair<int, float> cases[] = {{-102, 4.0f}, {-103, 9.0f}};
    for (const auto& [menuTag, expected] : cases) {
        setPlayHead(50);
        mMain->validateMenu(spriteMenu);
        QAction* enclosing = itemIn(spriteMenu, menuTag);
        ASSERT_NE(enclosing, nullptr);
        ASSERT_TRUE(enclosing->isEnabled()) << "the sprite's markers are shown";
        QAction* position = itemIn(enclosing->menu(), 7103);
        ASSERT_TRUE(position && position->isEnabled());
        position->trigger();
        EXPECT_EQ(keys(a, 0), 3) << menuTag;
        EXPECT_FLOAT_EQ(value(a, 0, 30), expected) << menuTag;
        um()->undo();
        EXPECT_EQ(keys(a, 0), 2) << menuTag;
        um()->redo();
        EXPECT_FLOAT_EQ(value(a, 0, 30), expected) << menuTag;
        um()->undo();
    }
    // The one-channel submenu lists the cube's channels by group and keys
    // one channel with its present value.
    mMain->validateMenu(spriteMenu);
    QAction* present = itemIn(spriteMenu, -101);
    ASSERT_NE(present, nullptr);
    QAction* channels = itemIn(present->menu(), 7099);
    ASSERT_TRUE(channels && channels->menu() && channels->isEnabled());
    const QList<QAction*> entries = channels->menu()->actions();
    ASSERT_GE(entries.size(), 4);
    EXPECT_EQ(platform::tag(entries[0]), 0);
    EXPECT_EQ(platform::tag(entries[2]), 2);
    EXPECT_TRUE(entries[3]->isSeparator()) << "a separator after the position group";
    setPlayHead(50);
    const float before = value(a, 0, 30);
    QAction* y = itemIn(channels->menu(), 1);
    ASSERT_NE(y, nullptr);
    y->trigger();
    EXPECT_EQ(keys(a, 1), 1);
    EXPECT_EQ(keys(a, 0), 2) << "only the chosen channel";
    EXPECT_FLOAT_EQ(value(a, 0, 30), before);
    um()->undo();
    EXPECT_EQ(keys(a, 1), 0);
}

TEST_F(TimelineMenusTest, InvertAndFlipMirrorTheCurvesOfTheSelectionWithUndo)
{
    GVSprite* a = sprite(0);
    // Keys at local frames 10, 20 and 40 (global 30, 40, 60).
    addKey(a, 0, 30, 0.0f);
    addKey(a, 0, 40, 5.0f);
    addKey(a, 0, 60, 9.0f);
    timeline()->SelectSprite(a, false);
    QMenu* spriteMenu = topMenu(GVMain::kMenuSprite);
    const auto snapshot = [&] {
        return std::vector<float>{value(a, 0, 10), value(a, 0, 20), value(a, 0, 30), value(a, 0, 40)};
    };
    const std::vector<float> original = snapshot();
    ASSERT_FLOAT_EQ(original[0], 0.0f);
    ASSERT_FLOAT_EQ(original[3], 9.0f);

    // Within the keys' own span (10 .. 40): local t goes to 50 - t.
    choose(spriteMenu, 5008);
    EXPECT_FLOAT_EQ(value(a, 0, 10), 9.0f);
    EXPECT_FLOAT_EQ(value(a, 0, 30), 5.0f);
    EXPECT_FLOAT_EQ(value(a, 0, 40), 0.0f);
    EXPECT_EQ(um()->undoActionName(), "Invert Animation");
    um()->undo();
    EXPECT_EQ(snapshot(), original);
    um()->redo();
    EXPECT_FLOAT_EQ(value(a, 0, 10), 9.0f);
    um()->undo();

    // Within the sprite (duration 100): local t goes to 100 - t.
    choose(spriteMenu, 5009);
    EXPECT_FLOAT_EQ(value(a, 0, 90), 0.0f);
    EXPECT_FLOAT_EQ(value(a, 0, 80), 5.0f);
    EXPECT_FLOAT_EQ(value(a, 0, 60), 9.0f);
    um()->undo();
    EXPECT_EQ(snapshot(), original);

    // Flip: the submenu lists the channels that can be flipped; the
    // chosen one is negated and the step is named after both titles.
    mMain->validateMenu(spriteMenu);
    QAction* flip = itemIn(spriteMenu, 5010);
    ASSERT_TRUE(flip && flip->menu());
    EXPECT_TRUE(flip->isEnabled());
    EXPECT_EQ(itemIn(flip->menu(), 15), nullptr) << "fade is never flipped";
    QAction* x = itemIn(flip->menu(), 0);
    ASSERT_NE(x, nullptr);
    x->trigger();
    EXPECT_FLOAT_EQ(value(a, 0, 20), -5.0f);
    EXPECT_FLOAT_EQ(value(a, 0, 40), -9.0f);
    EXPECT_EQ(um()->undoActionName(), flip->text() + QLatin1Char(' ') + x->text());
    um()->undo();
    EXPECT_EQ(snapshot(), original);
    um()->redo();
    EXPECT_FLOAT_EQ(value(a, 0, 20), -5.0f);

    // Nothing current: the flip submenu is emptied and off.
    timeline()->SelectSprite(nullptr, false);
    mMain->validateMenu(spriteMenu);
    EXPECT_FALSE(flip->isEnabled());
    EXPECT_TRUE(flip->menu()->isEmpty());
}

TEST_F(TimelineMenusTest, SpriteMenuDuplicatesGroupsAndLocksThroughItsItems)
{
    QMenu* spriteMenu = topMenu(GVMain::kMenuSprite);
    GVTreeNode* root = timeline()->mRootNode();
    timeline()->SelectSprite(sprite(0), false);
    choose(spriteMenu, 5002);
    EXPECT_EQ(root->numberOfChildren(), 3);
    um()->undo();
    EXPECT_EQ(root->numberOfChildren(), 2);
    um()->redo();
    EXPECT_EQ(root->numberOfChildren(), 3);
    um()->undo();

    timeline()->SelectSprites({sprite(0), sprite(1)}, false);
    choose(spriteMenu, 5006);
    ASSERT_EQ(root->numberOfChildren(), 1);
    GVSprite* group = sprite(0);
    EXPECT_EQ(static_cast<int>(group->start()), 20);
    EXPECT_EQ(static_cast<int>(group->duration()), 230);
    EXPECT_EQ(root->childAtIndex(0)->numberOfChildren(), 2);
    EXPECT_EQ(um()->undoActionName(), "Group Sprites");
    um()->undo();
    EXPECT_EQ(root->numberOfChildren(), 2);
    um()->redo();
    EXPECT_EQ(root->numberOfChildren(), 1);
    um()->undo();

    timeline()->SelectSprite(sprite(1), false);
    mMain->validateMenu(spriteMenu);
    EXPECT_EQ(itemIn(spriteMenu, 5004)->text(), "Lock");
    choose(spriteMenu, 5004);
    EXPECT_TRUE(sprite(1)->mItem()->locked());
    mMain->validateMenu(spriteMenu);
    EXPECT_EQ(itemIn(spriteMenu, 5004)->text(), "Unlock");
    um()->undo();
    EXPECT_FALSE(sprite(1)->mItem()->locked());

    // Everything of the menu is off while exporting.
    const ScopedExportRunning exporting;
    mMain->validateMenu(spriteMenu);
    for (int tag : {5001, 5002, 5004, 5005, 5006, 5008, -150, -101})
        EXPECT_FALSE(itemIn(spriteMenu, tag)->isEnabled()) << tag;
}

TEST_F(TimelineMenusTest, TransportItemsGoToFramesAndToggleTheLoop)
{
    QMenu* animation = topMenu(GVMain::kMenuAnimation);
    const bool loop = mMain->mDocObj()->mPlayInLoop();
    choose(animation, 7003);
    EXPECT_EQ(mMain->mDocObj()->mPlayInLoop(), !loop);
    mMain->validateMenu(animation);
    EXPECT_EQ(itemIn(animation, 7003)->isChecked(), !loop);
    setPlayHead(70);
    choose(animation, 7005);
    EXPECT_EQ(clock()->mPlayBackTime(), 600);
    choose(animation, 7004);
    EXPECT_EQ(clock()->mPlayBackTime(), 0);
}

} // namespace
