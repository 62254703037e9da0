// Links between sprites: the followed sprite's owners, the three loop
// modes (a followed sprite of no length included), following inside
// folders, look-ahead, cycles, unlinking, and links restored from the
// stored hierarchical index after loading.
#include "tests/Objects/CastTestSupport.h"

#include "Classes/Document/ANBezierPath.h"
#include "Platform/Archive.h"

#include <algorithm>

using namespace casttest;

namespace {

// Encodes a bezier curve in the form the cast dictionaries hold. Each pair is (frame, value), with
// frames counted from the sprite's own start rather than from the timeline's zero.
Value curve(std::initializer_list<std::pair<double, double>> keys)
{
    ANBezierPath c(0, nullptr, std::nullopt, nullptr);
    for (const auto& [x, y] : keys)
        c.InsertKeyFrameAtPoint(QPointF(x, y), false);
    return platform::archive::encodeBezierPath(c.mBP());
}

// Builds the link entries of a follower's cast dictionary. The index is a path of child positions
// from the root: {1} is the second top-level sprite and {0, 0} the first member of the first one.
// A lookAhead of -1 leaves the follower's own orientation alone.
Dict followDict(std::initializer_list<int> index, int loopMode, int lookAhead = -1)
{
    Array a;
    for (int i : index)
        a.push_back(Value(i));
    Dict d;
    d[QStringLiteral("linkedPosSpriteHierarchicalIndex")] = a;
    d[QStringLiteral("mLinkedSpriteLoopMode")] = loopMode;
    d[QStringLiteral("mLookAhead")] = lookAhead;
    return d;
}

// The count must be exactly 1, so a follower entered twice fails just like a missing one. The list
// itself is null when a sprite has no followers, hence the check before counting.
bool ownsFollower(const GVSprite* followed, const GVSprite* follower)
{
    const std::vector<GVSprite*>* owners = followed->mOwners();
    return owners && std::count(owners->begin(), owners->end(), follower) == 1;
}

} // namespace

class Links : public CastFixture {
protected:
    // The followed sprite moves along x from 0 to 100 over its 100 frames.
    Dict followed(double start, double duration) const
    {
        // The curve drives parameter 0, the x position. Its keys run from 0 to the duration
        // whatever the start, because curve frames are relative to the sprite.
        return quad(start, duration, baseParams(), {}, {{0, curve({{0, 0}, {duration, 100}})}});
    }
};

TEST_F(Links, LoopModesTakeTheFollowedSpritesTimeOutsideItsRange)
{
    CASTTEST_REQUIRE_GL();
    // The followed sprite runs from frame 100 to 200; at frame 250 mode 0
    // hides the follower, mode 1 holds the last frame, mode 2 wraps.
    struct Case {
        int mode;
        bool drawn;
        // Counted from the followed sprite's start. Frame 250 is 150 frames after the start at
        // 100: mode 1 clamps that to 100, and mode 2 wraps it to 150 - 100 = 50. The -1 of mode 0
        // is not read, as nothing is drawn.
        int followedTime;
    };
    for (const Case& c : {Case{0, false, -1}, Case{1, true, 100}, Case{2, true, 50}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        // The follower's own offset is on y while the followed motion is on x, so the two parts of
        // the sum can be checked separately in the model view.
        buildTree({followed(100, 100), quad(0, 1000, baseParams({{1, 3.0}}), followDict({0}, c.mode))});
        GVSprite* a = sprite({0});
        TestQuadCast* f = cast({1});
        ASSERT_EQ(f->mLinkedSprite(), a);
        EXPECT_TRUE(ownsFollower(a, sprite({1})));
        play(250);
        EXPECT_EQ(f->GetOutOfLink(), !c.drawn);
        EXPECT_EQ(f->drawFacesCalls, c.drawn ? 1 : 0);
        if (c.drawn) {
            // Read from the curve itself, so the test does not depend on how the bezier runs
            // between its keys.
            const float x = a->mParams()->GetAnimatedParameter(0, c.followedTime);
            EXPECT_GT(x, 0.0f);
            EXPECT_NEAR(f->absoluteLinkedPoint()[0], x, 1e-4);
            // Its own position is an offset from the followed point.
            EXPECT_NEAR(f->lastModelView[12], x, 1e-4);
            EXPECT_NEAR(f->lastModelView[13], 3.0, 1e-4);
        }
    }
}

TEST_F(Links, WrappingOverAFollowedSpriteOfNoLengthSitsAtItsFirstFrame)
{
    CASTTEST_REQUIRE_GL();
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        // With a duration of 0 there is no range to wrap over or clamp to. The followed sprite has
        // a constant x of 5, which both modes must yield after its start (250) and before it (37).
        buildTree({quad(100, 0, baseParams({{0, 5.0}})), quad(0, 1000, baseParams(), followDict({0}, mode))});
        TestQuadCast* f = cast({1});
        play(250);
        EXPECT_FALSE(f->GetOutOfLink());
        EXPECT_NEAR(f->absoluteLinkedPoint()[0], 5.0f, 1e-5);
        play(37); // before its start
        EXPECT_NEAR(f->absoluteLinkedPoint()[0], 5.0f, 1e-5);
    }
}

TEST_F(Links, FollowedSpriteDrawnEarlierInsideAFolderGivesItsWorldPosition)
{
    CASTTEST_REQUIRE_GL();
    const Array members{quad(0, 100, baseParams({{0, 4.0}}))};
    // The follower stands outside the folder, so the folder's shift has to be part of the followed
    // point: 10 + 4 = 14 on x and 2 + 0 on y.
    buildTree({folder(0, 100, folderParams({{0, 10.0}, {1, 2.0}}), members),
               quad(0, 100, baseParams(), followDict({0, 0}, 1))});
    play(30);
    TestQuadCast* f = cast({1});
    EXPECT_NEAR(f->absoluteLinkedPoint()[0], 14.0f, 1e-4);
    EXPECT_NEAR(f->absoluteLinkedPoint()[1], 2.0f, 1e-4);
}

TEST_F(Links, LookAheadTurnsWithTheFollowedSprite)
{
    CASTTEST_REQUIRE_GL();
    struct Case {
        // The matrix is stored by columns, so elements 0 and 1 are the x and y parts of the
        // follower's x axis. Mode 3 gives the followed sprite's axis (0, 1), and mode 5 is a
        // further quarter turn, (-1, 0).
        int lookAhead;
        double m0, m1; // the follower's x axis in the view
    };
    // Followed turned 90 degrees about z: its x axis points along +y.
    for (const Case& c : {Case{-1, 1, 0}, Case{3, 0, 1}, Case{5, -1, 0}}) {
        SCOPED_TRACE(c.lookAhead);
        buildTree({quad(0, 100, baseParams({{5, 90.0}})), quad(0, 100, baseParams(), followDict({0}, 0, c.lookAhead))});
        play(10);
        TestQuadCast* f = cast({1});
        EXPECT_NEAR(f->lastModelView[0], c.m0, 1e-5);
        EXPECT_NEAR(f->lastModelView[1], c.m1, 1e-5);
    }
}

TEST_F(Links, ChangingTheModesRecomputesAtTheSameTime)
{
    CASTTEST_REQUIRE_GL();
    buildTree({followed(100, 100), quad(0, 1000, baseParams(), followDict({0}, 0))});
    TestQuadCast* f = cast({1});
    play(250);
    EXPECT_TRUE(f->GetOutOfLink());
    f->SetLinkedSpriteLoopMode(1);
    // A sprite time of -1 marks the computed state as stale. Without it the second play of frame
    // 250 could keep the result of the old mode.
    EXPECT_EQ(f->mSpriteTime(), -1);
    play(250);
    EXPECT_FALSE(f->GetOutOfLink());
    EXPECT_EQ(f->drawFacesCalls, 1);
    f->SetLookAhead(2);
    EXPECT_EQ(f->mSpriteTime(), -1);
    EXPECT_EQ(f->mLookAhead(), 2);
}

TEST_F(Links, CyclesAreDetectedAndRefused)
{
    CASTTEST_REQUIRE_GL();
    // A follows B.
    buildTree({quad(0, 100, baseParams(), followDict({1}, 0)), quad(0, 100, baseParams())});
    GVSprite* a = sprite({0});
    GVSprite* b = sprite({1});
    GVGLObject* ca = a->mCastOfSprite();
    GVGLObject* cb = b->mCastOfSprite();
    ASSERT_EQ(ca->mLinkedSprite(), b);
    // The question is whether the chain that starts at the cast's own sprite reaches the given
    // one. A reaches itself and B; B reaches only itself, as it follows nothing.
    EXPECT_TRUE(ca->IsCircularLinkedSprite(a));
    EXPECT_TRUE(ca->IsCircularLinkedSprite(b));
    EXPECT_TRUE(cb->IsCircularLinkedSprite(b));
    EXPECT_FALSE(cb->IsCircularLinkedSprite(a));

    // B following A would close the cycle: refused, B follows nothing.
    cb->LinkPositionsToSprite(a);
    EXPECT_EQ(cb->mLinkedSprite(), nullptr);
    EXPECT_TRUE(cb->linkedPosSpriteHierarchicalIndex().isNull());
    // Only A is listed: the refused link has left the owners of B as they were.
    EXPECT_EQ(b->mOwners()->size(), 1u);
    // Nor may an object follow its own sprite.
    cb->LinkPositionsToSprite(b);
    EXPECT_EQ(cb->mLinkedSprite(), nullptr);
    play(10);
}

// A kind tied to a sprite it aims at (as cameras and lights are).
class AimCast : public TestQuadCast {
public:
    // Returns a plain field, so a test can set or clear the target after the tree is built.
    GVSprite* mTargetSprite() const override { return aim; }
    GVSprite* aim = nullptr;
};

TEST_F(Links, CyclesThroughAimedAtSpritesAreDetectedToo)
{
    CASTTEST_REQUIRE_GL();
    const QString kAim = QStringLiteral("CastTestAim");
    // The class has to be known before buildTree, which creates the casts from the class names in
    // the dictionaries.
    GVCastRegistry::registerCastClass<AimCast>(kAim);
    // A aims at B; C follows A.
    buildTree({item(kAim, TestQuadCast::GetCastKind(), 0, 100, timeDict(baseParams())), quad(0, 100, baseParams()),
               quad(0, 100, baseParams(), followDict({0}, 0))});
    GVSprite* a = sprite({0});
    GVSprite* b = sprite({1});
    GVSprite* c = sprite({2});
    auto* ca = dynamic_cast<AimCast*>(a->mCastOfSprite());
    ASSERT_NE(ca, nullptr);
    // Set only now because the sprite of B does not exist until the tree is built.
    ca->aim = b;
    GVGLObject* cb = b->mCastOfSprite();
    GVGLObject* cc = c->mCastOfSprite();
    ASSERT_EQ(cc->mLinkedSprite(), a);

    EXPECT_TRUE(ca->IsCircularLinkedSprite(b));  // through the target
    EXPECT_TRUE(cc->IsCircularLinkedSprite(b));  // follows A, which aims at B
    EXPECT_FALSE(cb->IsCircularLinkedSprite(a));
    // Links count in one direction only: C follows A, but nothing leads from A to C.
    EXPECT_FALSE(ca->IsCircularLinkedSprite(c));

    // B following A or C would close a cycle through the aim: refused.
    cb->LinkPositionsToSprite(a);
    EXPECT_EQ(cb->mLinkedSprite(), nullptr);
    cb->LinkPositionsToSprite(c);
    EXPECT_EQ(cb->mLinkedSprite(), nullptr);
    // Without the aim the same link is fine.
    ca->aim = nullptr;
    cb->LinkPositionsToSprite(a);
    EXPECT_EQ(cb->mLinkedSprite(), a);
    play(10);
    cb->LinkPositionsToSprite(nullptr);
    // The tree goes before the class is unregistered, so the timeline holds no AimCast once its
    // name is gone. The registry is shared by the whole process, and the class would otherwise
    // stay known to later tests.
    mTimeline->setMRootNode(nullptr);
    GVCastRegistry::unregisterCastClass(kAim);
}

TEST_F(Links, UnlinkingAndDroppingLinksClearOwnersAndIndex)
{
    CASTTEST_REQUIRE_GL();
    buildTree({quad(0, 100, baseParams()), quad(0, 100, baseParams(), followDict({0}, 0)),
               quad(0, 100, baseParams(), followDict({0}, 0))});
    GVSprite* a = sprite({0});
    GVGLObject* f1 = sprite({1})->mCastOfSprite();
    GVGLObject* f2 = sprite({2})->mCastOfSprite();
    ASSERT_EQ(a->mOwners()->size(), 2u);
    EXPECT_EQ(f1->linkedPosSpriteHierarchicalIndex(), Value(Array{Value(0)}));

    f1->LinkPositionsToSprite(nullptr);
    EXPECT_EQ(f1->mLinkedSprite(), nullptr);
    EXPECT_TRUE(f1->linkedPosSpriteHierarchicalIndex().isNull());
    EXPECT_FALSE(ownsFollower(a, sprite({1})));

    f2->RemoveAllLinksToMe(sprite({1})); // another sprite: no change
    EXPECT_EQ(f2->mLinkedSprite(), a);
    f2->RemoveAllLinksToMe(a);
    EXPECT_EQ(f2->mLinkedSprite(), nullptr);
    EXPECT_EQ(f2->mSpriteTime(), -1);
    // When the last follower leaves, the owners become null rather than an empty list.
    EXPECT_EQ(a->mOwners(), nullptr);
}

TEST_F(Links, DeletingTheFollowedSpriteLeavesTheFollowerAtItsOwnPosition)
{
    CASTTEST_REQUIRE_GL();
    GVTreeNode* root = buildTree({followed(100, 100), quad(0, 1000, baseParams({{0, 0.25}}), followDict({0}, 0))});
    // This pointer is kept because the follower moves from index 1 to index 0 once the first
    // sprite is removed.
    TestQuadCast* f = cast({1});
    play(250);
    ASSERT_TRUE(f->GetOutOfLink());
    ASSERT_EQ(f->drawFacesCalls, 0);

    // RemoveChild hands over ownership of the node, so the reset below destroys the followed
    // sprite while the follower stays in the tree.
    std::unique_ptr<GVTreeNode> gone = root->RemoveChild(root->childAtIndex(0));
    gone.reset();
    EXPECT_EQ(f->mLinkedSprite(), nullptr);
    // Frame 250 lay past the end of the followed sprite, which hid the follower in mode 0. That
    // state has to go with the link, or the follower would stay hidden for good.
    EXPECT_FALSE(f->GetOutOfLink());
    play(251);
    EXPECT_EQ(f->drawFacesCalls, 1);
    EXPECT_NEAR(f->lastModelView[12], 0.25, 1e-5);
}

TEST_F(Links, LinksAreRestoredFromTheSavedTreeOrDroppedWhenTheSpriteIsGone)
{
    CASTTEST_REQUIRE_GL();
    // The followed sprite comes after its follower, so on loading the index {1} can only be
    // resolved once the later sprite exists.
    buildTree({quad(0, 100, baseParams(), followDict({1}, 2)), quad(0, 100, baseParams())});
    const std::optional<Dict> saved = mTimeline->GetSpritesDict();
    ASSERT_TRUE(saved.has_value());
    const Array items = platform::dictGet(*saved, QStringLiteral("subItems")).toArray();
    ASSERT_EQ(items.size(), 2u);

    buildTree(items);
    GVGLObject* f = sprite({0})->mCastOfSprite();
    EXPECT_EQ(f->mLinkedSprite(), sprite({1}));
    EXPECT_EQ(f->mLinkedSpriteLoopMode(), 2);
    EXPECT_TRUE(ownsFollower(sprite({1}), sprite({0})));

    // Without the followed sprite the stored index leads nowhere.
    buildTree(Array{items[0]});
    f = sprite({0})->mCastOfSprite();
    EXPECT_EQ(f->mLinkedSprite(), nullptr);
    EXPECT_TRUE(f->linkedPosSpriteHierarchicalIndex().isNull());
    play(10);
    EXPECT_EQ(cast({0})->drawFacesCalls, 1);
}

TEST_F(Links, DeletingAFollowerTakesItOffTheFollowedSpritesOwners)
{
    CASTTEST_REQUIRE_GL();
    GVTreeNode* root = buildTree({quad(0, 100, baseParams()), quad(0, 100, baseParams(), followDict({0}, 0))});
    GVSprite* a = sprite({0});
    ASSERT_NE(a->mOwners(), nullptr);
    // Destroys the follower at once. Its entry must leave the owners list, which holds plain
    // pointers and would otherwise keep one to a deleted sprite.
    root->RemoveChild(root->childAtIndex(1)).reset();
    EXPECT_EQ(a->mOwners(), nullptr);
    play(5);
    EXPECT_EQ(cast({0})->drawFacesCalls, 1);
    // With no follower left, the sprite holds no transformation matrix even after being drawn.
    EXPECT_EQ(cast({0})->GetTransformationMatrix(), nullptr);
}
