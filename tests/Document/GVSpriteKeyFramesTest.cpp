// Keyframe commands of a sprite, each checked with undo and redo where
// the command is an edit.
#include "tests/Document/GVSpriteTestSupport.h"

#include "Classes/Document/ANTimingSnapshot.h"
#include "Classes/Document/ExportGlobals.h"
#include "Platform/PlayerFlavour.h"

#include <functional>
#include <utility>

using namespace spritetest;
using platform::BezierPath;

namespace {

// Runs keyframe commands on sprites built from dictionaries and compares the resulting key times,
// values and whole dictionaries with expected ones. A test sets mPlayHead, a global frame, and the
// play head commands act there; curves store sprite-local frames, so a key at 50 in a sprite
// starting at 100 is reported at 150. Undoable edits mostly go through checkUndoRedo first, which
// leaves the sprite with the edit undone, so the test runs the command once more before it looks
// at the result. Copied positions and sprite values are kept outside the sprites, which is how one
// sprite's copy reaches another's paste.
class GVSpriteKeyFramesTest : public SpriteFixture {
protected:
    // Channels that hold a key at global frame t.
    static std::vector<int> channelsWithKeyAt(const GVSprite& s, int t)
    {
        std::vector<int> out;
        // The on/off list is indexed by channel number and walked upwards, so the result is in
        // ascending order and can be compared directly with a written list such as {0, 1, 2}.
        const std::vector<bool> on = s.CollectKeyFrameOnOff(t);
        for (int n = 0; n < 76; ++n)
            if (on[static_cast<size_t>(n)])
                out.push_back(n);
        return out;
    }
    // A curve of hand-made elements: keys at 0 and 100 joined by a curve,
    // then a straight segment to 150.
    static Value curveThenLine()
    {
        BezierPath p = GVSprite::DefaultBezierPath();
        p.moveToPoint(QPointF(0, 0));
        // The end point comes first, then the two control points in absolute coordinates. Read
        // back as handles they are offsets from their keys: (25, 0) leaves the key at 0, and (75,
        // 10) minus (100, 10) gives (-25, 0) arriving at the key at 100.
        p.curveToPoint(QPointF(100, 10), QPointF(25, 0), QPointF(75, 10));
        p.lineToPoint(QPointF(150, 0));
        return platform::archive::encodeBezierPath(p);
    }
};

// A group command works on the channels the user sees under one name: the
// position command keys "Position X", "Position Y" and "Position Z", and so
// on; any other tag is its channel alone. Checked through the commands on a
// sprite that offers every channel, against the parameter names.
TEST_F(GVSpriteKeyFramesTest, GroupCommandsActOnTheChannelsOfOneName)
{
    // This has to stop the test when it fails, because the loops below index the names up to 75.
    ASSERT_EQ(gLocalizedParameterNames.size(), 76);
    const auto channelsNamed = [](const QString& prefix) {
        std::vector<int> out;
        for (int n = 0; n < 76; ++n)
            if (gLocalizedParameterNames.at(n).startsWith(prefix))
                out.push_back(n);
        return out;
    };
    struct Case {
        int tag;
        const char* names;
        size_t count;
    };
    // The group prefixes end in a space and pick several names, while a full name such as
    // "Rotation Z" picks one. 34, 38 and 42 are channel numbers that double as the tag of a
    // four-channel colour group; 5 and 15 stand for themselves. The count catches a prefix that
    // matches too many or too few names.
    const Case cases[] = {
        {7103, "Position ", 3},      {7104, "Rotation ", 3},      {7105, "Size ", 3},
        {7106, "Center ", 3},        {7107, "Anchor ", 3},        {7108, "Camera Eye ", 3},
        {7109, "Camera Target ", 3}, {7110, "Light Source ", 3},  {7111, "Light Target ", 3},
        {34, "Ambient ", 4},         {38, "Diffuse ", 4},         {42, "Specular ", 4},
        {5, "Rotation Z", 1},        {15, "Fade", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        const std::vector<int> expected = channelsNamed(QString::fromLatin1(c.names));
        ASSERT_EQ(expected.size(), c.count);
        // A new sprite for each case keeps the keys of one group out of the next. It starts at 0,
        // so global and sprite-local frames are the same number here.
        auto s = make(spriteDict(kGeneric, 0, 100));
        mPlayHead = 40;
        ASSERT_TRUE(s->AddKeyFrames(c.tag));
        EXPECT_EQ(channelsWithKeyAt(*s, 40), expected);
        // A key elsewhere on every channel, so removing at 40 leaves curves.
        mPlayHead = 80;
        // Tags 34, 38 and 42 still mean four channels in this loop. The call for 34 keys 34 to 37
        // at once, so the calls for 35, 36 and 37 find a key already at 80 and must return true
        // all the same.
        for (int n : expected)
            ASSERT_TRUE(s->AddKeyFrames(n)) << n;
        mPlayHead = 40;
        ASSERT_TRUE(s->RemoveKeyFrames(c.tag));
        EXPECT_TRUE(channelsWithKeyAt(*s, 40).empty());
        EXPECT_EQ(channelsWithKeyAt(*s, 80), expected);
        // Fixing the group turns exactly its channels fixed.
        ASSERT_TRUE(s->RemoveAllKeyFramesFromAxis(c.tag));
        // The sprite was made without curves, so only the group's channels can have gained one.
        // Finding no curve on any of the 76 shows that the command missed no channel of the group.
        for (int n = 0; n < 76; ++n)
            EXPECT_EQ(s->mParams()->mDynamicParameters(n), nullptr) << n;
        // -1 is no channel number, so an output that GetMinAxis left unset would fail the
        // comparison. For a single channel both ends are that channel: tag 5 gives 5 and 5.
        int lo = -1;
        int hi = -1;
        GVSprite::GetMinAxis(&lo, &hi, c.tag);
        EXPECT_EQ(lo, expected.front());
        EXPECT_EQ(hi, expected.back());
    }
}

TEST_F(GVSpriteKeyFramesTest, AddKeyFramesAtThePlayHead)
{
    struct Case {
        const char* name;
        QString className;
        int tag;
        int playHead;
        bool added;
        std::vector<int> channels;
    };
    const std::vector<Case> cases = {
        {"position group", kGeneric, 7103, 50, true, {0, 1, 2}},
        {"one channel", kGeneric, 5, 50, true, {5}},
        {"light ambient colour", kLight, 34, 50, true, {34, 35, 36, 37}},
        {"sound offers no position", kSound, 7103, 50, false, {}},
        {"timing code is no channel", kGeneric, 1101, 50, false, {}},
        {"play head after the sprite", kGeneric, 7103, 150, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dict td;
        // Channel 1 starts with the fixed value 4 and no curve, so adding a position key has to
        // turn it into a curve that keeps this value.
        td[key(1)] = 4.0;
        auto s = make(spriteDict(c.className, 0, 100, td));
        ASSERT_TRUE(s);
        mPlayHead = c.playHead;
        if (!c.added) {
            // A refused command has to do more than return false: the whole dictionary is
            // compared, so a channel changed before the refusal would show up.
            const Dict before = s->GetDict();
            EXPECT_FALSE(s->AddKeyFrames(c.tag));
            EXPECT_EQ(s->GetDict(), before);
            continue;
        }
        checkUndoRedo(*s, [&] { EXPECT_TRUE(s->AddKeyFrames(c.tag)); });
        s->AddKeyFrames(c.tag);
        EXPECT_EQ(channelsWithKeyAt(*s, c.playHead), c.channels);
        // The key holds the value the channel had there.
        if (c.tag == 7103) {
            // The only key is at 50 but the read is at frame 0: a curve with one key gives that
            // key's value before the key as well.
            EXPECT_FLOAT_EQ(s->mParams()->GetAnimatedParameter(1, 0), 4);
        }
    }
}

TEST_F(GVSpriteKeyFramesTest, KeyFramePopUp)
{
    auto cam = make(spriteDict(kCamera, 0, 100));
    mPlayHead = 30;
    // Action -101 adds a key at the play head, like AddKeyFrames. For the camera, tag 7102 covers
    // six channels at once, 17 to 22.
    EXPECT_TRUE(cam->ExecuteActionFromKeyFramePopUp(7102, -101));
    EXPECT_EQ(channelsWithKeyAt(*cam, 30), (std::vector<int>{17, 18, 19, 20, 21, 22}));
    EXPECT_FALSE(cam->ExecuteActionFromKeyFramePopUp(7102, -5));

    Dict td;
    td[key(0)] = curveValue({{10, 1}, {90, 9}});
    auto s = make(spriteDict(kGeneric, 0, 100, td));
    mPlayHead = 50;
    // Action -102 adds a key at the play head with the value of the key before it. With keys of 1
    // at 10 and 9 at 90, the new key at 50 gets 1 and not the curve's own value there.
    checkUndoRedo(*s, [&] { EXPECT_TRUE(s->ExecuteActionFromKeyFramePopUp(0, -102)); });
    s->ExecuteActionFromKeyFramePopUp(0, -102);
    EXPECT_EQ(keyTimes(*s, 0), (std::vector<int>{10, 50, 90}));
    EXPECT_FLOAT_EQ(s->mParams()->GetAnimatedParameter(0, 50), 1);
    // Action -103 takes the value of the next key instead. A key already stands at 50, so its
    // value changes from 1 to 9, the value at 90.
    s->ExecuteActionFromKeyFramePopUp(0, -103);
    EXPECT_FLOAT_EQ(s->mParams()->GetAnimatedParameter(0, 50), 9);

    auto light = make(spriteDict(kLight, 0, 100));
    // The play head is still at 50 from the sprite above. Tag 10013 stands for the light's four
    // channels 38 to 41, the same ones that tag 38 covers.
    EXPECT_TRUE(light->ExecuteActionFromKeyFramePopUp(10013, -101));
    EXPECT_EQ(channelsWithKeyAt(*light, 50), (std::vector<int>{38, 39, 40, 41}));
}

TEST_F(GVSpriteKeyFramesTest, RemoveKeyFramesAtThePlayHead)
{
    Dict td;
    td[key(0)] = curveValue({{10, 1}, {50, 5}, {90, 9}});
    // Channel 3 also has a key at the play head but lies outside the position group 7103, so it
    // must keep both its keys.
    td[key(3)] = curveValue({{50, 2}, {60, 3}});
    auto s = make(spriteDict(kGeneric, 0, 100, td));
    mPlayHead = 50;
    checkUndoRedo(*s, [&] { EXPECT_TRUE(s->RemoveKeyFrames(7103)); });
    s->RemoveKeyFrames(7103);
    EXPECT_EQ(keyTimes(*s, 0), (std::vector<int>{10, 90}));
    EXPECT_EQ(keyTimes(*s, 3), (std::vector<int>{50, 60}));
    // The first removal took the group's only key at 50, so a second one finds nothing to remove
    // and reports false.
    EXPECT_FALSE(s->RemoveKeyFrames(7103));
    // Removal is refused while a movie export runs.
    mPlayHead = 60;
    // Starts as true so that the check after the block passes only if the block assigned false.
    bool duringExport = true;
    {
        const ScopedExportRunning exporting;
        // The || stops at the first true, so all three removals run only when the earlier ones are
        // refused, which is the expected case. The outcome is checked after the block, once the
        // export state has ended.
        duringExport = s->RemoveKeyFrames(3) || s->RemoveAllKeyFramesFromAllAxes() || s->RemoveAllKeyFramesFromAxis(3);
    }
    EXPECT_FALSE(duringExport);
    EXPECT_EQ(keyTimes(*s, 3), (std::vector<int>{50, 60}));
    // Drawing is suspended only for the removal.
    EXPECT_TRUE(s->mCastOfSprite()->canDraw());
}

TEST_F(GVSpriteKeyFramesTest, RemoveAllKeysFixesChannelsAtTheirValue)
{
    Dict td;
    td[key(0)] = curveValue({{0, 3}, {50, 7}});
    td[key(4)] = curveValue({{0, 1}, {50, 2}});
    auto s = make(spriteDict(kGeneric, 100, 100, td));
    // Play head before the sprite: the values at sprite frame 0.
    mPlayHead = 20;
    // The play head at 20 lies before the sprite's start at 100, so the frame used is 0 and not
    // -80. Channel 0 therefore becomes fixed at 3, the value of its key at 0, while channel 4 is
    // outside the position group and keeps its curve.
    checkUndoRedo(*s, [&] { EXPECT_TRUE(s->RemoveAllKeyFramesFromAxis(7103)); });
    EXPECT_TRUE(s->RemoveAllKeyFramesFromAxis(7103));
    EXPECT_FALSE(s->mParams()->mDynamicParameters(0));
    EXPECT_TRUE(s->mParams()->mDynamicParameters(4));
    EXPECT_FLOAT_EQ(s->mParams()->mStaticParameters()[0], 3);

    // Global frame 150 is sprite frame 50, where channel 4 has its key of 2; that becomes the
    // fixed value once its curve is gone.
    mPlayHead = 150;
    EXPECT_TRUE(s->RemoveAllKeyFramesFromAllAxes());
    EXPECT_EQ(s->mParams()->mTotBeziers(), 0);
    EXPECT_FLOAT_EQ(s->mParams()->mStaticParameters()[4], 2);
    // With every channel fixed there is no curve left to remove, so the command reports false.
    EXPECT_FALSE(s->RemoveAllKeyFramesFromAllAxes());
}

TEST_F(GVSpriteKeyFramesTest, LockedSpriteRefusesEveryKeyCommand)
{
    Dict td;
    td[key(0)] = curveValue({{10, 1}, {50, 5}});
    Dict item;
    item[QStringLiteral("kind")] = 4;
    item[QStringLiteral("locked")] = true;
    item[QStringLiteral("spriteDict")] = spriteDict(kGeneric, 0, 100, td);
    Dict rootDict;
    rootDict[QStringLiteral("subItems")] = Array{item};
    auto root = GVTreeNode::TreeFromDictionary(rootDict, mMain.get());
    ASSERT_TRUE(root);
    GVSprite* s = root->childAtIndex(0)->mSpriteOfItem();
    ASSERT_TRUE(s && s->GetLocked());
    // This sprite comes from a tree and not from make, so the test connects it to its play head
    // itself. Frame 50 holds a key of channel 0, which gives the removals something they could
    // delete.
    s->setMPlayBackTimePtr(&mPlayHead);
    mPlayHead = 50;
    const Dict before = s->GetDict();
    // Both copies are filled from an unlocked sprite first. PasteSpriteValues also returns false
    // when nothing was copied, so without this step its refusal would not show that the lock
    // caused it.
    auto other = make(spriteDict(kGeneric, 0, 100));
    other->CopyPositions();
    other->CopySpriteValues();
    // Commands without a result return false from their wrapper, so for them only the dictionary
    // comparison tells whether the lock held. Removing and moving collected keys need the collect
    // call first, since they work on the collected elements and would otherwise have nothing to
    // act on.
    const std::vector<std::pair<const char*, std::function<bool()>>> commands = {
        {"AddKeyFrames", [&] { return s->AddKeyFrames(7103); }},
        {"PopUp", [&] { return s->ExecuteActionFromKeyFramePopUp(7100, -101); }},
        {"RemoveKeyFrames", [&] { return s->RemoveKeyFrames(0); }},
        {"RemoveAllFromAll", [&] { return s->RemoveAllKeyFramesFromAllAxes(); }},
        {"RemoveAllFromAxis", [&] { return s->RemoveAllKeyFramesFromAxis(0); }},
        {"RemoveAllPoints",
         [&] {
             s->CollectKeyFrameElementsAtGlobalTime(50);
             return s->RemoveAllPointsFromKeyFrame();
         }},
        {"ShiftPointsAfter",
         [&] {
             s->ShiftPointsAfter(0, -20);
             return false;
         }},
        {"PastePositions",
         [&] {
             s->PastePositions();
             return false;
         }},
        {"PasteSpriteValues", [&] { return s->PasteSpriteValues(); }},
        {"MoveKeyFrameElements",
         [&] {
             s->CollectKeyFrameElementsAtGlobalTime(50);
             s->MoveKeyFrameElementsToGlobalTime(30);
             return false;
         }},
        {"SetHandlePoint",
         [&] {
             s->SetHandlePoint(1, 0, 50, QPointF(-3, 3));
             return false;
         }},
        {"ChangeKindPoint",
         [&] {
             s->ChangeKindPoint(0, QPointF(50, 5));
             return false;
         }},
    };
    // The commands share one sprite and one dictionary taken beforehand. This works because none
    // of them may change anything, so each one starts from the same state.
    for (const auto& [name, run] : commands) {
        EXPECT_FALSE(run()) << name;
        EXPECT_EQ(s->GetDict(), before) << name;
    }
}

TEST_F(GVSpriteKeyFramesTest, PlayerEditsNoKeys)
{
    Dict td;
    td[key(0)] = curveValue({{10, 1}, {50, 5}});
    auto s = make(spriteDict(kGeneric, 0, 100, td));
    mPlayHead = 50;
    const Dict before = s->GetDict();
    // Both flags start as true and are checked after the player mode has ended, so a false can
    // only come from the commands themselves.
    bool added = true;
    bool removed = true;
    {
        const platform::ScopedPlayerFlavour player(true);
        added = s->AddKeyFrames(7103);
        removed = s->RemoveKeyFrames(0);
        s->ShiftPointsAfter(0, 10);
        s->ResampleForExportingMovie(2.0f, false);
    }
    EXPECT_FALSE(added);
    EXPECT_FALSE(removed);
    EXPECT_EQ(s->GetDict(), before);
    // What the player reads still works.
    EXPECT_TRUE(s->IsKeyFrameOnAtGlobalTime(50, 0));
}

TEST_F(GVSpriteKeyFramesTest, DeletingFramesRemovesTheSpanThenShifts)
{
    struct Case {
        const char* name;
        int frame;
        int k;
        std::vector<std::pair<double, double>> ch0;
        std::vector<std::pair<double, double>> ch1;
        std::vector<int> ch0After;
        std::vector<int> ch1After;
    };
    // For a negative k the keys from frame up to, but not including, frame - k are deleted, and
    // later keys move by k. Deleting 10 at 100 drops 100 and 105, moves 110 to 100 and 150 to 140.
    // With -20 the key at 119 goes while 120 and 121 become 100 and 101. A positive k deletes
    // nothing and moves keys from frame onwards, the one at 100 included.
    const std::vector<Case> cases = {
        {"delete 10 at 100", 100, -10, {{100, 1}, {105, 2}, {110, 3}, {150, 4}}, {}, {100, 140}, {}},
        // A key moved onto the deleted span's first frame must survive.
        {"moved key lands where a key was deleted", 100, -20, {{40, 1}, {120, 2}}, {{40, 5}, {100, 6}},
         {40, 100}, {40}},
        {"end of the span is exclusive", 100, -20, {{119, 1}, {120, 2}, {121, 3}}, {}, {100, 101}, {}},
        {"insert 30 at 100", 100, 30, {{50, 1}, {100, 2}, {150, 3}}, {}, {50, 130, 180}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dict td;
        auto curve = [](const std::vector<std::pair<double, double>>& keys) {
            ANBezierPath b(0, nullptr, std::nullopt, nullptr);
            for (const auto& [x, y] : keys)
                b.InsertKeyFrameAtPoint(QPointF(x, y), false);
            return platform::archive::encodeBezierPath(b.mBP());
        };
        td[key(0)] = curve(c.ch0);
        if (!c.ch1.empty())
            td[key(1)] = curve(c.ch1);
        auto s = make(spriteDict(kGeneric, 0, 300, td));
        // The helper has to end with the edit undone for the next line to give the listed times. A
        // second shift on top of the first would delete again: in the first case 100 and 140 would
        // become 130 alone.
        checkUndoRedo(*s, [&] { s->ShiftPointsAfter(c.frame, c.k); });
        s->ShiftPointsAfter(c.frame, c.k);
        EXPECT_EQ(keyTimes(*s, 0), c.ch0After);
        if (!c.ch1.empty()) {
            EXPECT_EQ(keyTimes(*s, 1), c.ch1After);
        }
        // Values travel with their keys.
        if (c.k == -20 && !c.ch1.empty()) {
            // Channel 0 had 2 at frame 120, so after the span is deleted it must read 2 at frame
            // 100.
            EXPECT_FLOAT_EQ(s->mParams()->GetAnimatedParameter(0, 100), 2);
        }
    }
}

// Given a key buffer, the shift copies every channel's keys into it before
// they move (a locked sprite's too, though they stay): the snapshot taken
// around the shift puts back the bar and every key bit for bit, edits made
// since without a step of their own included.
TEST_F(GVSpriteKeyFramesTest, ShiftCopiesEveryChannelsKeysForTheSnapshotAroundIt)
{
    // Fractional frames show why the keys are copied and not just shifted back. Moving 127.3 by 1
    // crosses 128, where the spacing of floating-point numbers doubles, so adding 1 and
    // subtracting it again need not return the same bits.
    BezierPath fractional;
    fractional.moveToPoint(QPointF(0.25, 1));
    fractional.curveToPoint(QPointF(127.3, 2), QPointF(10.1, 1.3), QPointF(120.7, 1.9));
    fractional.lineToPoint(QPointF(190.6, -0.5));
    Dict td;
    td[key(0)] = curveThenLine();
    td[key(1)] = platform::archive::encodeBezierPath(fractional);
    td[key(3)] = curveValue({{10, 4}});          // one key, before every frame below
    td[key(5)] = curveValue({{60, 1}, {140, 2}}); // spans the frames below
    struct Case {
        const char* name;
        bool locked;
        int frame;
        int k;
    };
    const std::vector<Case> cases{
        {"insert inside", false, 100, 10},
        {"insert at the start", false, 20, 3},
        {"insert where fractional keys cross a binade", false, 70, 1},
        {"locked: nothing moves, the keys are kept all the same", true, 100, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dict item{{"kind", 4}, {"locked", c.locked}, {"spriteDict", spriteDict(kGeneric, 20, 200, td)}};
        auto root = GVTreeNode::TreeFromDictionary(Dict{{"subItems", Array{item, item}}}, mMain.get());
        ASSERT_TRUE(root);
        GVSprite* s = root->childAtIndex(0)->mSpriteOfItem();
        GVSprite* other = root->childAtIndex(1)->mSpriteOfItem();
        ASSERT_TRUE(s && other && s->GetLocked() == c.locked);
        // Compares the stored elements themselves, handles included. keyTimes returns whole frames
        // and would hide a small change in a fractional key.
        auto keysOf = [&] {
            std::vector<std::pair<int, std::vector<BezierPath::Element>>> out;
            for (int n : s->mParams()->mDynamicIndexes())
                out.emplace_back(n, std::as_const(*s->mParams()->mDynamicParameters(n)).mBP().elements());
            return out;
        };
        const auto keysBefore = keysOf();
        ASSERT_EQ(keysBefore.size(), 4u);
        const Dict dictBefore = s->GetDict();
        const QRectF barBefore = s->frame();

        // Another sprite's keys first: the snapshot's share starts inside
        // the buffer.
        ANTimingSnapshot::KeyBuffer keys;
        ANTimingSnapshot(*other, &keys);
        const size_t curvesBefore = keys.curveCount();
        // The snapshot is taken before the bar or a key changes. The shift then puts the keys into
        // the buffer, and KeysCopied tells the snapshot that its share is there.
        ANTimingSnapshot snapshot = ANTimingSnapshot::BeforeKeyShift(*s, keys);
        QRectF bar = s->frame();
        bar.setWidth(bar.width() + c.k);
        s->setFrame(bar);
        // The animation takes over the new bar width before the shift, so the keys move in a
        // sprite that already has its new length.
        s->mParams()->SetDuration();
        s->ShiftPointsAfter(c.frame, c.k, &keys);
        snapshot.KeysCopied(keys);
        EXPECT_EQ(keys.curveCount() - curvesBefore, keysBefore.size());
        if (!c.locked) {
            EXPECT_NE(keysOf(), keysBefore) << "the shift moved no key";
        }
        // Edited since, without a step.
        s->mParams()->mDynamicParameters(5)->SetValueAtKeyFrameIndex(1, -7);
        ASSERT_NE(keysOf(), keysBefore);

        // Restore needs the same buffer again, because the keys are stored there. Channel 5 must
        // be back at local frames 60 and 140, which are 80 and 160 globally for a start of 20.
        snapshot.Restore(*s, &keys);
        EXPECT_EQ(keysOf(), keysBefore);
        EXPECT_EQ(s->frame(), barBefore);
        EXPECT_EQ(s->GetDict(), dictBefore);
        EXPECT_EQ(keyTimes(*s, 5), (std::vector<int>{80, 160}));
    }
}

TEST_F(GVSpriteKeyFramesTest, DeletingTheOnlyKeysOfAChannelFixesIt)
{
    Dict td;
    td[key(2)] = curveValue({{105, 4}});
    td[key(0)] = curveValue({{10, 1}, {200, 2}});
    auto s = make(spriteDict(kGeneric, 0, 300, td));
    // The deleted span is 100 to 109. It holds channel 2's only key, at 105, so that channel loses
    // its curve altogether, while channel 0's key at 200 moves to 190. The marker locations follow
    // without a separate collect call.
    s->ShiftPointsAfter(100, -10);
    EXPECT_FALSE(s->mParams()->mDynamicParameters(2));
    EXPECT_EQ(keyTimes(*s, 0), (std::vector<int>{10, 190}));
    EXPECT_EQ(s->mParams()->mKeyFramesLocations(), (std::vector<double>{10, 190}));
}

TEST_F(GVSpriteKeyFramesTest, CollectAndMoveTheKeysOfOneTime)
{
    Dict td;
    td[key(0)] = curveValue({{10, 1}, {50, 5}, {90, 9}});
    td[key(7)] = curveValue({{50, 2}, {80, 3}});
    td[key(9)] = curveValue({{20, 2}});
    auto s = make(spriteDict(kGeneric, 100, 100, td));
    s->mParams()->CollectKeyFrameMarkerLocations();
    mPlayHead = 150;
    // Besides giving the index of the marker under the play head, this call collects the keys at
    // that time. Global 150 is local 50, where channels 0 and 7 have a key and channel 9 has none.
    int* dragged = s->SeeIfPlayBackTimeIsKeyFrame();
    EXPECT_EQ(*dragged, s->IndexOfKeyFrameMarkerLocation(50));
    EXPECT_EQ(s->IndexOfKeyFrameMarkerLocation(51), -1);
    ASSERT_EQ(s->gKeyFrameElements().size(), 2u);
    // An element holds the channel, the index of the key in its curve and the global time. The key
    // at 50 is the second of channel 0 but the first of channel 7.
    EXPECT_EQ(s->gKeyFrameElements()[0], (GVSprite::KeyFrameElement{0, 1, 150}));
    EXPECT_EQ(s->gKeyFrameElements()[1], (GVSprite::KeyFrameElement{7, 0, 150}));
    EXPECT_TRUE(s->SeeIfPlayBackTimeIsKeyFrameForPos(7));
    EXPECT_FALSE(s->SeeIfPlayBackTimeIsKeyFrameForPos(9));
    // 80 is beyond the last channel, 75, and must be answered with false.
    EXPECT_FALSE(s->SeeIfPlayBackTimeIsKeyFrameForPos(80));

    // The target frame is truncated, so 160.7 becomes 160, or local 60. Both runs use the keys
    // collected above; their values move with them, as the read of 5 at frame 60 shows.
    checkUndoRedo(*s, [&] { s->MoveKeyFrameElementsToGlobalTime(160.7f); });
    s->MoveKeyFrameElementsToGlobalTime(160.7f);
    EXPECT_EQ(keyTimes(*s, 0), (std::vector<int>{110, 160, 190}));
    EXPECT_EQ(keyTimes(*s, 7), (std::vector<int>{160, 180}));
    EXPECT_FLOAT_EQ(s->mParams()->GetAnimatedParameter(0, 60), 5);

    // The keys now stand at 160, so they are collected again there. The removal works on that
    // collection and empties it.
    s->CollectKeyFrameElementsAtGlobalTime(160);
    EXPECT_TRUE(s->RemoveAllPointsFromKeyFrame());
    EXPECT_TRUE(s->gKeyFrameElements().empty());
    EXPECT_EQ(keyTimes(*s, 0), (std::vector<int>{110, 190}));
    EXPECT_EQ(keyTimes(*s, 7), (std::vector<int>{180}));
}

TEST_F(GVSpriteKeyFramesTest, MarkerLocationsResample)
{
    Dict td;
    td[key(0)] = curveValue({{10, 1}, {40, 5}});
    auto s = make(spriteDict(kGeneric, 0, 100, td));
    s->mParams()->CollectKeyFrameMarkerLocations();
    s->SetTimeParameter(GVSprite::kTagDuration, 200);
    // The argument is the old duration and the bar already has the new one, so the factor is 200 /
    // 100 and the markers at 10 and 40 go to 20 and 80. An old duration of 0 gives no factor and
    // leaves them alone.
    s->ResampleKeyFramesLocations(100);
    EXPECT_EQ(s->mParams()->mKeyFramesLocations(), (std::vector<double>{20, 80}));
    s->ResampleKeyFramesLocations(0);
    EXPECT_EQ(s->mParams()->mKeyFramesLocations(), (std::vector<double>{20, 80}));
}

TEST_F(GVSpriteKeyFramesTest, HandlesReadAndRestore)
{
    Dict td;
    td[key(0)] = curveThenLine();
    auto s = make(spriteDict(kGeneric, 0, 200, td));
    const auto atFirst = s->GetHandlePointsFromAxis(0, 0);
    ASSERT_TRUE(atFirst);
    // The green handle arrives at a key and the orange one leaves it, so the first key has no
    // green one. At 100 the next segment is straight and there is no orange one; at 150 the key
    // has neither, so the whole result is empty. The same answer stands for a frame without a key,
    // a channel without a curve and a channel number out of range.
    EXPECT_FALSE(atFirst->greenHandle);
    EXPECT_EQ(atFirst->orangeHandle, QPointF(25, 0));
    const auto atMiddle = s->GetHandlePointsFromAxis(0, 100);
    ASSERT_TRUE(atMiddle);
    EXPECT_EQ(atMiddle->greenHandle, QPointF(-25, 0));
    EXPECT_FALSE(atMiddle->orangeHandle);
    EXPECT_FALSE(s->GetHandlePointsFromAxis(0, 150));
    EXPECT_FALSE(s->GetHandlePointsFromAxis(0, 70));
    EXPECT_FALSE(s->GetHandlePointsFromAxis(1, 0));
    EXPECT_FALSE(s->GetHandlePointsFromAxis(80, 0));

    const BezierPath before = s->mParams()->mDynamicParameters(0)->mBP();
    // The leaving handle of a key followed by a straight segment.
    s->SetHandlePoint(0, 0, 100, QPointF(5, 5));
    EXPECT_EQ(s->mParams()->mDynamicParameters(0)->mBP(), before);
    // The first argument picks the handle: 1 is the arriving one and 0 the leaving one. The point
    // is an offset from the key, just as it is read back.
    s->SetHandlePoint(1, 0, 100, QPointF(-10, 2));
    EXPECT_EQ(s->GetHandlePointsFromAxis(0, 100)->greenHandle, QPointF(-10, 2));
    s->SetHandlePoint(0, 0, 0, QPointF(30, -1));
    EXPECT_EQ(s->GetHandlePointsFromAxis(0, 0)->orangeHandle, QPointF(30, -1));

    BezierPath::ElementType kind = BezierPath::MoveTo;
    EXPECT_EQ(GVSprite::GetPoint(2, before, &kind), QPointF(150, 0));
    EXPECT_EQ(kind, BezierPath::LineTo);
    // The path has three elements, so index 5 is past its end and yields the default point.
    EXPECT_EQ(GVSprite::GetPoint(5, before), QPointF());
}

TEST_F(GVSpriteKeyFramesTest, CurveStraightToggle)
{
    Dict td;
    td[key(0)] = curveThenLine();
    auto s = make(spriteDict(kGeneric, 0, 200, td));
    // The point picks the key by its frame, and 150.4 still finds the key at 150. Running the
    // toggle twice would turn the segment straight again, so this too relies on the helper ending
    // undone.
    checkUndoRedo(*s, [&] { s->ChangeKindPoint(0, QPointF(150.4, 0)); });
    s->ChangeKindPoint(0, QPointF(150.4, 0));
    const BezierPath& p = s->mParams()->mDynamicParameters(0)->mBP();
    ASSERT_EQ(p.elementCount(), 3);
    EXPECT_EQ(p.element(2).type, BezierPath::CurveTo);
    // Default handles for keys 50 frames apart are 12.5 frames long.
    EXPECT_EQ(p.element(2).points[0], QPointF(112.5, 10));
    EXPECT_EQ(p.element(2).points[1], QPointF(137.5, 0));
    s->ChangeKindPoint(0, QPointF(100, 10));
    EXPECT_EQ(s->mParams()->mDynamicParameters(0)->mBP().element(1).type, BezierPath::LineTo);
    // The bake follows: a straight segment is linear.
    EXPECT_FLOAT_EQ(s->mParams()->GetAnimatedParameter(0, 50), 5);
    // The first key stays a move-to.
    s->ChangeKindPoint(0, QPointF(0, 0));
    EXPECT_EQ(s->mParams()->mDynamicParameters(0)->mBP().element(0).type, BezierPath::MoveTo);
}

TEST_F(GVSpriteKeyFramesTest, PastePositionsOntoAnotherKind)
{
    Dict td;
    td[key(0)] = curveValue({{10, 1}, {50, 4}, {90, 2}});
    td[key(16)] = 200.0;
    auto source = make(spriteDict(kGeneric, 0, 100, td));
    mPlayHead = 50;
    const auto handles = source->GetHandlePointsFromAxis(0, 50);
    source->CopyPositions();
    const Array& copied = GVSprite::CopiedFrameValues();
    ASSERT_EQ(copied.size(), 76u);
    // The copy has one entry for each of the 76 channels, with its value and whether a key stands
    // at the play head.
    EXPECT_EQ(copied[0][QStringLiteral("keyFrameOn")], Value(true));
    EXPECT_EQ(copied[16][QStringLiteral("value")], Value(200.0f));

    auto sound = make(spriteDict(kSound, 0, 100));
    checkUndoRedo(*sound, [&] { sound->PastePositions(); });
    // The sound takes only what it offers: channel 16 becomes 200, while the position key is
    // dropped and leaves neither a curve nor a value.
    sound->PastePositions();
    EXPECT_FLOAT_EQ(sound->GetTimeParameter(16), 200);
    EXPECT_EQ(sound->mParams()->mTotBeziers(), 0);
    EXPECT_FLOAT_EQ(sound->mParams()->mStaticParameters()[0], 0);

    Dict other;
    other[key(0)] = curveValue({{0, 7}, {100, 8}});
    auto target = make(spriteDict(kGeneric, 0, 100, other));
    target->PastePositions();
    // The copied key is inserted at the play head between the target's own keys at 0 and 100, with
    // value 4 and the handles it had in the source.
    EXPECT_EQ(keyTimes(*target, 0), (std::vector<int>{0, 50, 100}));
    EXPECT_FLOAT_EQ(target->mParams()->GetAnimatedParameter(0, 50), 4);
    ASSERT_TRUE(handles);
    EXPECT_EQ(target->GetHandlePointsFromAxis(0, 50)->greenHandle, handles->greenHandle);
    EXPECT_EQ(target->GetHandlePointsFromAxis(0, 50)->orangeHandle, handles->orangeHandle);
}

TEST_F(GVSpriteKeyFramesTest, PastingALightColourKeyKeysOnlyThatChannel)
{
    Dict td;
    td[key(34)] = curveValue({{50, 0.5}});
    auto source = make(spriteDict(kLight, 0, 100, td));
    mPlayHead = 50;
    source->CopyPositions();
    auto target = make(spriteDict(kLight, 0, 100));
    target->PastePositions();
    // As a command tag, 34 would key all four ambient channels. Pasting goes channel by channel,
    // so 35 to 37 get no key.
    EXPECT_EQ(channelsWithKeyAt(*target, 50), (std::vector<int>{34}));
    EXPECT_FLOAT_EQ(target->GetTimeParameter(34), 0.5f);
}

TEST_F(GVSpriteKeyFramesTest, PasteSpriteValuesWithResampling)
{
    Dict td;
    td[key(0)] = curveValue({{0, 1}, {100, 5}, {200, 9}});
    td[key(3)] = curveValue({{0, 1}, {100, 2}});
    auto source = make(spriteDict(kGeneric, 10, 200, td));
    source->CopySpriteValues();
    // This is a reference to the shared copy, so the options written into it below decide what the
    // next paste does.
    Dict& copied = GVSprite::CopiedSpriteValues();
    EXPECT_EQ(copied.at(QStringLiteral("objectVersion")), Value(190000));
    EXPECT_EQ(copied.at(QStringLiteral("parametersFlags")).count(), 76u);
    copied[QStringLiteral("changeResample")] = true;
    copied[QStringLiteral("paramTagsToPaste")] = Array{0};

    auto target = make(spriteDict(kGeneric, 300, 100));
    checkUndoRedo(*target, [&] { EXPECT_TRUE(target->PasteSpriteValues()); });
    target->PasteSpriteValues();
    // The source lasts 200 frames and the target 100, so channel 0's keys at 0, 100 and 200 are
    // halved to 0, 50 and 100 and appear from 300 on.
    EXPECT_EQ(keyTimes(*target, 0), (std::vector<int>{300, 350, 400}));
    // Channels not listed keep their key times.
    EXPECT_EQ(keyTimes(*target, 3), (std::vector<int>{300, 400}));
    EXPECT_DOUBLE_EQ(target->start(), 300);

    // With start and duration pasted too, the target becomes as long as the source. The factor is
    // then 1, and keys at 0, 100 and 200 appear at 10, 110 and 210.
    copied[QStringLiteral("changeStart")] = true;
    copied[QStringLiteral("changeDuration")] = true;
    target->PasteSpriteValues();
    EXPECT_EQ(target->frame(), QRectF(10, 0, 200, 19));
    EXPECT_EQ(keyTimes(*target, 0), (std::vector<int>{10, 110, 210}));

    // The copy outlives the sprites, so it is emptied here, which also gives the case of pasting
    // with nothing copied.
    GVSprite::CopiedSpriteValues().clear();
    EXPECT_FALSE(target->PasteSpriteValues());
}

} // namespace
