// Sprite creation, dictionaries, timing, upgrades of older dictionaries,
// owners and the closed cast registry.
#include "tests/Document/GVSpriteTestSupport.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/GVGLManager.h"

#include <cmath>
#include <limits>

using namespace spritetest;

namespace {

// Builds sprites and sprite trees from dictionaries and checks how they are read, written, timed,
// upgraded and picked. A dictionary that is old enough, or has no time dictionary, is updated
// first; it then supplies a bar frame, a cast and 76 channels, each with a fixed value or a curve.
// Start and duration are the bar's x and width, and curve frames count from the start. Loose
// sprites come from make, while tests that need parents, siblings or a lock use tree. Some tests
// hand local objects to the shared host and have to take them out again before those objects go.
class GVSpriteTest : public SpriteFixture {
protected:
    // A root with one item per sprite dictionary (kind 4 unless given).
    std::unique_ptr<GVTreeNode> tree(const Array& items)
    {
        Dict root;
        root[QStringLiteral("subItems")] = items;
        return GVTreeNode::TreeFromDictionary(root, mMain.get());
    }
    static Dict item(const Dict& sprite, int kind = 4, Array children = {}, bool group = false)
    {
        Dict d;
        d[QStringLiteral("kind")] = kind;
        d[QStringLiteral("name")] = QStringLiteral("item");
        d[QStringLiteral("spriteDict")] = sprite;
        // An item gets a child list only if it has children or is asked to be a group; the flag
        // makes it possible to have a group with an empty list.
        if (group || !children.empty())
            d[QStringLiteral("subItems")] = std::move(children);
        return d;
    }
};

TEST_F(GVSpriteTest, TimingCodesReadTheBarFrame)
{
    auto s = make(spriteDict(kGeneric, 40, 25));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->frame(), QRectF(40, 0, 25, 19));
    EXPECT_FLOAT_EQ(s->GetTimeParameter(GVSprite::kTagStart), 40);
    EXPECT_FLOAT_EQ(s->GetTimeParameter(GVSprite::kTagEnd), 65);
    EXPECT_FLOAT_EQ(s->GetTimeParameter(GVSprite::kTagDuration), 25);
    // Codes outside the channels and the timing go to the cast.
    EXPECT_FLOAT_EQ(s->GetTimeParameter(-3), 0);
    // The end frame belongs to the sprite: with start 40 and duration 25 it plays on frames 40 to
    // 65, which is 26 frames.
    EXPECT_FALSE(s->ShouldPlayFrame(39));
    EXPECT_TRUE(s->ShouldPlayFrame(40));
    EXPECT_TRUE(s->ShouldPlayFrame(65));
    EXPECT_FALSE(s->ShouldPlayFrame(66));
}

TEST_F(GVSpriteTest, SettingTimingCodes)
{
    struct Case {
        const char* name;
        int code;
        float value;
        double start;
        double duration;
    };
    // Setting the end changes the duration and not the start: 100 - 40 gives 60. An end equal to
    // the start is ignored, yet a duration of 0 can be set directly. 16777218 is 2^24 + 2, the
    // first value above the limit that a float can hold, since 2^24 + 1 would round to 2^24.
    const Case cases[] = {
        {"start is truncated", 1101, 12.7f, 12, 25},
        {"duration", 1103, 50, 40, 50},
        {"end", 1102, 100, 40, 60},
        {"end not after start is ignored", 1102, 40, 40, 25},
        {"negative start is ignored", 1101, -5, 40, 25},
        {"negative duration is ignored", 1103, -1, 40, 25},
        {"duration 0", 1103, 0, 40, 0},
        {"duration beyond 2^24 is ignored", 1103, 16777218.0f, 40, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = make(spriteDict(kGeneric, 40, 25));
        ASSERT_TRUE(s);
        s->SetTimeParameter(c.code, c.value);
        EXPECT_DOUBLE_EQ(s->start(), c.start);
        EXPECT_DOUBLE_EQ(s->duration(), c.duration);
    }
}

TEST_F(GVSpriteTest, DurationChangeResizesTheCurveTables)
{
    Dict td;
    td[key(0)] = curveValue({{0, 0}, {10, 10}});
    auto s = make(spriteDict(kGeneric, 0, 20, td));
    ASSERT_TRUE(s);
    s->SetTimeParameter(GVSprite::kTagDuration, 80);
    ANBezierPath* c = s->mParams()->mDynamicParameters(0);
    ASSERT_TRUE(c);
    // The table holds one entry per frame with both ends included, so a duration of 80 needs 81.
    EXPECT_EQ(c->mAnimationCodeFrames(), 81);
    // Keys keep their sprite-local frames.
    EXPECT_EQ(keyTimes(*s, 0), (std::vector<int>{0, 10}));
    // Frame 80 lies far past the last key at 10, and the curve keeps that key's value of 10 up to
    // the end.
    EXPECT_FLOAT_EQ(s->mParams()->GetAnimatedParameter(0, 80), 10);
}

TEST_F(GVSpriteTest, ReadingSpriteDictionaries)
{
    const double big = GVSprite::kMaxFrames + 1;
    // Takes the dictionary by value, so the shared base stays unchanged from case to case. A null
    // value removes the key, which is how the missing entries are made.
    auto with = [](Dict d, const char* k, Value v) {
        if (v.isNull())
            d.erase(QString::fromLatin1(k));
        else
            d[QString::fromLatin1(k)] = v;
        return d;
    };
    const Dict base = spriteDict(kGeneric, 10, 50);
    struct Case {
        const char* name;
        Dict dict;
        bool made;
        double start;
        double duration;
    };
    // A missing or mistyped start brings in both defaults, 100 and 300, even though the base gives
    // a duration of 50. A missing duration alone counts as 0. Numbers out of range and a cast that
    // cannot be created make no sprite at all, and the limit on start holds in both directions.
    const Case cases[] = {
        {"plain", base, true, 10, 50},
        {"no start: defaults whatever duration holds", with(base, "start", Value()), true, 100, 300},
        {"start without duration: duration 0", with(base, "duration", Value()), true, 10, 0},
        {"start of the wrong type counts as missing", with(base, "start", QStringLiteral("10")), true, 100, 300},
        {"duration of the wrong type counts as missing", with(base, "duration", Array{}), true, 10, 0},
        {"negative duration counts as 0", with(base, "duration", -20), true, 10, 0},
        {"start beyond 2^24 is refused", with(base, "start", big), false, 0, 0},
        {"start below -2^24 is refused", with(base, "start", -big), false, 0, 0},
        {"duration beyond 2^24 is refused", with(base, "duration", big), false, 0, 0},
        {"duration not a number is refused", with(base, "duration", std::numeric_limits<double>::quiet_NaN()),
         false, 0, 0},
        {"no cast dictionary", with(base, "castDict", Value()), false, 0, 0},
        {"cast dictionary of the wrong type", with(base, "castDict", QStringLiteral("GVGLCube")), false, 0, 0},
        {"cast dictionary without class name", with(base, "castDict", Dict{}), false, 0, 0},
        {"class name of the wrong type", with(base, "castDict", Dict{{QStringLiteral("className"), 4}}), false,
         0, 0},
        {"unknown class", with(base, "castDict", castDict(QStringLiteral("NSTask"))), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = make(c.dict);
        ASSERT_EQ(static_cast<bool>(s), c.made);
        // For the refused cases the two zeros in the table are only fillers; there is no sprite to
        // compare them with.
        if (!s)
            continue;
        EXPECT_DOUBLE_EQ(s->start(), c.start);
        EXPECT_DOUBLE_EQ(s->duration(), c.duration);
    }
}

TEST_F(GVSpriteTest, TimeDictionaryOfTheWrongTypeLeavesEveryChannelFixedAtZero)
{
    Dict d = spriteDict(kGeneric, 0, 10);
    d[QStringLiteral("gTimeDict")] = QStringLiteral("kTimeGenPosX");
    auto s = make(d);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->mParams()->mTotBeziers(), 0);
    for (int n = 0; n < 76; ++n)
        EXPECT_EQ(s->mParams()->mStaticParameters()[n], 0.0f) << n;
}

TEST_F(GVSpriteTest, DictionaryRoundTripThroughAnArchive)
{
    Dict td;
    td[key(0)] = curveValue({{0, 1}, {40, 9}, {90, -3}});
    td[key(6)] = 2.5;
    td[key(15)] = 80.0;
    Dict castExtra;
    castExtra[QStringLiteral("mWireFrame")] = true;
    castExtra[QStringLiteral("mLookAhead")] = 3;
    castExtra[QStringLiteral("linkedPosSpriteHierarchicalIndex")] = Array{0, 2};
    // The fractions are there on purpose: 10.9 and 100.4 must come back as the whole numbers 10
    // and 100, stored as integers.
    auto s = make(spriteDict(kGeneric, 10.9, 100.4, td, castExtra));
    ASSERT_TRUE(s);

    const Dict out = s->GetDict();
    EXPECT_EQ(out.at(QStringLiteral("start")), Value(10));
    EXPECT_TRUE(out.at(QStringLiteral("start")).isInteger());
    EXPECT_EQ(out.at(QStringLiteral("duration")), Value(100));
    const Dict& outTime = out.at(QStringLiteral("gTimeDict")).toDict();
    // The encoded curve is compared as a whole, so reading and writing must not change its keys or
    // handles.
    EXPECT_EQ(outTime.at(key(0)), td.at(key(0)));
    EXPECT_EQ(outTime.at(key(15)), Value(80.0));
    const Dict& outCast = out.at(QStringLiteral("castDict")).toDict();
    EXPECT_EQ(outCast.at(QStringLiteral("className")), Value(kGeneric));
    EXPECT_EQ(outCast.at(QStringLiteral("mWireFrame")), Value(true));
    EXPECT_EQ(outCast.at(QStringLiteral("mLookAhead")), Value(3));
    EXPECT_EQ(outCast.at(QStringLiteral("linkedPosSpriteHierarchicalIndex")), Value(Array{0, 2}));

    const QByteArray bytes = platform::archive::archivedDataWithRootObject(out);
    QString error;
    // Unpacking may fail and then returns no value; the assertion prints the error text and stops
    // before the result is used.
    std::optional<Value> back = platform::archive::unarchiveObjectWithData(bytes, &error);
    ASSERT_TRUE(back) << error.toStdString();
    auto s2 = make(back->toDict());
    ASSERT_TRUE(s2);
    // The second sprite is read from the first one's output, so writing it again must give the
    // same dictionary: nothing may be truncated or added on the second pass.
    EXPECT_EQ(s2->GetDict(), out);
    EXPECT_FLOAT_EQ(s2->mParams()->GetAnimatedParameter(0, 40), 9);
}

TEST_F(GVSpriteTest, SphereOfAnOldVersionIsUpgraded)
{
    // A sphere of a version below 930: 23 old curves, old fixed values.
    const Value empty = platform::archive::encodeBezierPath(GVSprite::DefaultBezierPath());
    // All 23 slots are filled with an empty path, which does not count as a curve. Only the three
    // slots set below hold keys.
    Array bez(23, empty);
    bez[0] = curveValue({{0, 1}, {100, 5}});    // position x
    bez[17] = curveValue({{0, 10}, {50, 20}});  // old parameter 1: dropped by the upgrade
    bez[22] = curveValue({{0, 3}, {60, 4}});    // old parameter 6: dropped
    Dict scalars;
    scalars[QStringLiteral("kXPosValue")] = 99;  // the curve wins
    scalars[QStringLiteral("kFadeValue")] = 60;
    scalars[QStringLiteral("kParameter2Value")] = 10; // replaced by 360
    scalars[QStringLiteral("kParameter6Value")] = 7;
    Dict d = spriteDict(kSphere, 0, 200, {}, {{QStringLiteral("scalarValuesDict"), scalars}});
    d[QStringLiteral("gBezierArray")] = bez;

    Dict upgraded = d;
    auto probe = make(spriteDict(kSphere, 0, 10));
    ASSERT_TRUE(probe);
    // The update changes the dictionary it is given, so it works on a copy and leaves d as it was
    // for the make call further down. The probe is only there to call the method on.
    probe->UpdateSpriteDict(upgraded, 900);
    const Dict& upCast = upgraded.at(QStringLiteral("castDict")).toDict();
    EXPECT_EQ(upCast.at(QStringLiteral("gMapOnArray")), Value(Array{true, false, false, false, false, false}));
    EXPECT_FALSE(upCast.at(QStringLiteral("scalarValuesDict")).contains(QStringLiteral("kParameter6Value")));
    ASSERT_TRUE(upgraded.at(QStringLiteral("gTimeDict")).isDict());

    auto s = make(d, 900);
    ASSERT_TRUE(s);
    ANSpriteAnimation* p = s->mParams();
    ASSERT_TRUE(p->mDynamicParameters(0));
    EXPECT_FLOAT_EQ(p->GetAnimatedParameter(0, 0), 1);
    EXPECT_FLOAT_EQ(p->GetAnimatedParameter(0, 100), 5);
    // The old parameter curves sat in slots 17 to 22 and belong to channels 46 to 50 now. Both
    // ranges must be without curves, since the upgrade drops these and uses fixed values: 0 and
    // 360 in 46 and 47, 0 and 180 in 48 and 49.
    for (int n = 17; n <= 22; ++n)
        EXPECT_FALSE(p->mDynamicParameters(n)) << n;
    for (int n = 46; n <= 50; ++n)
        EXPECT_FALSE(p->mDynamicParameters(n)) << n;
    EXPECT_FLOAT_EQ(p->mStaticParameters()[46], 0);
    EXPECT_FLOAT_EQ(p->mStaticParameters()[47], 360);
    EXPECT_FLOAT_EQ(p->mStaticParameters()[48], 0);
    EXPECT_FLOAT_EQ(p->mStaticParameters()[49], 180);
    EXPECT_FLOAT_EQ(p->mStaticParameters()[15], 60);
    for (int n = 12; n <= 14; ++n)
        EXPECT_FLOAT_EQ(p->mStaticParameters()[n], 50) << n;
    // Only the position curve is left of the three, and it won over the fixed 99 that was given
    // for the same channel.
    EXPECT_EQ(p->mTotBeziers(), 1);
}

// From kOldestUnchangedVersion on, a sprite with a time dictionary is read
// as it is (no copy is updated); one version before, or without a time
// dictionary, every class the updates name still changes.
TEST_F(GVSpriteTest, OnlyOlderSpritesAreUpdated)
{
    const Value empty = platform::archive::encodeBezierPath(GVSprite::DefaultBezierPath());
    Dict scalars;
    scalars[QStringLiteral("kParameter2Value")] = 10;
    scalars[QStringLiteral("kParameter6Value")] = 7;
    Dict cast;
    // The cast carries entries that several kinds use, with arrays of seven and old parameter
    // values, so that each class name in the list below finds something to change.
    cast[QStringLiteral("scalarValuesDict")] = scalars;
    cast[QStringLiteral("gMapOnArray")] = Array(7, Value(true));
    cast[QStringLiteral("gColorFaceArray")] = Array{1, 2, 3, 4, 5, 6, 7};
    cast[QStringLiteral("gSlices")] = 12;
    cast[QStringLiteral("scrollingSpeed")] = 3;
    cast[QStringLiteral("gFaceArray")] = Array{1};
    cast[QStringLiteral("mLookAhead")] = 1;
    // The probe is a generic sprite throughout. The class under test stands only in the
    // dictionary, and names such as "Other" need no registered cast because no sprite is made from
    // it.
    auto probe = make(spriteDict(kGeneric, 0, 10));
    ASSERT_TRUE(probe);
    for (const char* className :
         {"GVGLSphere", "GVGLObj", "GVGLStar", "GVGLTube", "GVGLPathRevolve", "GVGLPath", "GVGLPathExtrude", "Other"}) {
        SCOPED_TRACE(className);
        Dict d = spriteDict(QString::fromLatin1(className), 0, 200, {{key(0), curveValue({{0, 1}, {100, 5}})}}, cast);
        d[QStringLiteral("gBezierArray")] = Array(23, empty);

        Dict current = d;
        probe->UpdateSpriteDict(current, GVSprite::kOldestUnchangedVersion);
        EXPECT_EQ(current, d);
        Dict older = d;
        probe->UpdateSpriteDict(older, GVSprite::kOldestUnchangedVersion - 1);
        EXPECT_NE(older, d);
        // Without a time dictionary the version does not matter: even at the current one the
        // channels have to be built from the old curve array.
        Dict withoutTimes = d;
        withoutTimes.erase(QStringLiteral("gTimeDict"));
        Dict built = withoutTimes;
        probe->UpdateSpriteDict(built, GVSprite::kCurrentObjectVersion);
        EXPECT_TRUE(built[QStringLiteral("gTimeDict")].isDict());
    }
}

TEST_F(GVSpriteTest, OldLayoutWithoutAnchorsShiftsLaterChannels)
{
    const Value empty = platform::archive::encodeBezierPath(GVSprite::DefaultBezierPath());
    Array bez(20, empty);
    // This layout has no anchor channels, so what followed them sits three places lower: fade in
    // 12 belongs to 15 and volume in 13 to 16. The freed channels 12 to 14 are the anchors, and
    // the test reads 12 back as the fixed value 50.
    bez[12] = curveValue({{0, 100}, {30, 0}}); // fade, before anchors existed
    bez[13] = curveValue({{0, 200}, {30, 50}}); // volume
    Dict d = spriteDict(kGeneric, 0, 50);
    d[QStringLiteral("gBezierArray")] = bez;
    auto s = make(d, 110000);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->mParams()->mDynamicParameters(15));
    EXPECT_TRUE(s->mParams()->mDynamicParameters(16));
    EXPECT_FALSE(s->mParams()->mDynamicParameters(12));
    EXPECT_FLOAT_EQ(s->mParams()->GetAnimatedParameter(15, 0), 100);
    EXPECT_FLOAT_EQ(s->mParams()->mStaticParameters()[12], 50);
}

TEST_F(GVSpriteTest, UpdateParameterTagByKind)
{
    struct Case {
        QString className;
        int oldTag;
        int channel;
    };
    // -1 means that the old channel has no counterpart any more. The move depends on the kind: a
    // sphere's 17 becomes 46, a light's 0 becomes 25 and a camera's 0 becomes 17, whereas channels
    // such as 3 of a sphere or 17 of a generic sprite keep their number.
    const Case cases[] = {
        {kSphere, 17, 46}, {kSphere, 21, 50}, {kSphere, 22, -1}, {kSphere, 3, 3},
        {kLight, 0, 25},   {kLight, 20, 45},  {kLight, 21, -1},  {kCamera, 0, 17},
        {kCamera, 6, 23},  {kCamera, 9, 20},  {kCamera, 15, 24}, {kCamera, 3, 3},
        {kCamera, 17, -1}, {kGeneric, 17, 17}, {kGeneric, 22, 22},
    };
    // Kinds with a block of their own for their old channels 17-19.
    reg<TestCast<6, 0, 75>>(QStringLiteral("SpriteTestTube"));
    reg<TestCast<8, 0, 75>>(QStringLiteral("SpriteTestPie"));
    reg<TestCast<9, 0, 75>>(QStringLiteral("SpriteTestCone"));
    reg<TestCast<13, 0, 75>>(QStringLiteral("SpriteTestTorus"));
    reg<TestCast<16, 0, 75>>(QStringLiteral("SpriteTestExtrusion"));
    reg<TestCast<17, 0, 75>>(QStringLiteral("SpriteTestRevolution"));
    reg<TestCast<20, 0, 75>>(QStringLiteral("SpriteTestStar"));
    // These class names have to be registered before the loop, because make refuses a class it
    // does not know. Only some of the channels from 17 on have a new place: a pie's 17 becomes 51
    // but its 20 has none, and channels outside the block, such as a torus's 16, stay.
    const Case moved[] = {
        {QStringLiteral("SpriteTestPie"), 17, 51},       {QStringLiteral("SpriteTestPie"), 20, -1},
        {QStringLiteral("SpriteTestCone"), 19, 56},      {QStringLiteral("SpriteTestCone"), 22, -1},
        {QStringLiteral("SpriteTestTorus"), 18, 62},     {QStringLiteral("SpriteTestTorus"), 16, 16},
        {QStringLiteral("SpriteTestRevolution"), 17, 65}, {QStringLiteral("SpriteTestStar"), 19, 60},
        {QStringLiteral("SpriteTestStar"), 23, 23},      {QStringLiteral("SpriteTestTube"), 17, 57},
        {QStringLiteral("SpriteTestTube"), 18, 18},      {QStringLiteral("SpriteTestExtrusion"), 19, -1},
    };
    for (const Case& c : moved) {
        auto s = make(spriteDict(c.className, 0, 10));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->UpdateParameterTag(c.oldTag), c.channel) << c.className.toStdString() << " " << c.oldTag;
    }
    for (const Case& c : cases) {
        auto s = make(spriteDict(c.className, 0, 10));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->UpdateParameterTag(c.oldTag), c.channel)
            << c.className.toStdString() << " " << c.oldTag;
    }
}

TEST_F(GVSpriteTest, CastKeysOfOlderVersions)
{
    Dict castExtra;
    castExtra[QStringLiteral("gDepth")] = false;
    castExtra[QStringLiteral("mLookAhead")] = 1;
    auto old = make(spriteDict(kGeneric, 0, 10, {}, castExtra), 120000);
    ASSERT_TRUE(old);
    EXPECT_FALSE(old->mCastOfSprite()->GetDepth());
    // Older versions read the look-ahead one lower than it was stored: 1 becomes 0 here, and 0
    // becomes -1 below. At the current version the stored 1 is taken as it is.
    EXPECT_EQ(old->mCastOfSprite()->mLookAhead(), 0);

    castExtra[QStringLiteral("mLookAhead")] = 0;
    auto old2 = make(spriteDict(kGeneric, 0, 10, {}, castExtra), 154000);
    ASSERT_TRUE(old2);
    EXPECT_EQ(old2->mCastOfSprite()->mLookAhead(), -1);
    // The old key is not read at the current version.
    EXPECT_TRUE(old2->mCastOfSprite()->GetDepth());

    castExtra[QStringLiteral("mLookAhead")] = 1;
    auto current = make(spriteDict(kGeneric, 0, 10, {}, castExtra));
    ASSERT_TRUE(current);
    EXPECT_EQ(current->mCastOfSprite()->mLookAhead(), 1);
}

TEST_F(GVSpriteTest, OldPathGetsPositionKeysAtItsEnds)
{
    Dict td;
    td[key(6)] = 3.0;
    auto s = make(spriteDict(kPath, 10, 90, td), 151000);
    ASSERT_TRUE(s);
    // The old path had no keys on channel 69, so the upgrade adds one at each end: local 0 and 90,
    // or 10 and 100 globally, running from 0 to 100. It also replaces the stored 3 of channel 6
    // with 100.
    EXPECT_EQ(keyTimes(*s, 69), (std::vector<int>{10, 100}));
    EXPECT_FLOAT_EQ(s->mParams()->GetAnimatedParameter(69, 0), 0);
    EXPECT_FLOAT_EQ(s->mParams()->GetAnimatedParameter(69, 90), 100);
    EXPECT_FLOAT_EQ(s->mParams()->mStaticParameters()[6], 100);
    EXPECT_FLOAT_EQ(s->mParams()->mStaticParameters()[71], 100);

    // The same dictionary read at the current version gets no such keys, which shows that the
    // version and not the class brings them in.
    auto now = make(spriteDict(kPath, 10, 90, td));
    ASSERT_TRUE(now);
    EXPECT_FALSE(now->mParams()->mDynamicParameters(69));
}

TEST_F(GVSpriteTest, FolderTimingMovesEverythingInside)
{
    Array children{item(spriteDict(kGeneric, 50, 100)), item(spriteDict(kGeneric, 10, 20))};
    auto root = tree(Array{item(spriteDict(kFolder, 0, 300), 0, children)});
    ASSERT_TRUE(root);
    GVTreeNode* folderNode = root->childAtIndex(0);
    ASSERT_TRUE(folderNode && folderNode->numberOfChildren() == 2);
    GVSprite* folder = folderNode->mSpriteOfItem();
    GVSprite* a = folderNode->childAtIndex(0)->mSpriteOfItem();
    GVSprite* b = folderNode->childAtIndex(1)->mSpriteOfItem();

    // The folder shrinks by 50 and passes that change on instead of its new length: 100 becomes
    // 50, and 20 - 50 is held at 0. The starts inside stay where they are, as the sums below show.
    folder->SetTimeParameter(GVSprite::kTagDuration, 250);
    EXPECT_DOUBLE_EQ(folder->duration(), 250);
    EXPECT_DOUBLE_EQ(a->duration(), 50);
    // Shrinking by more than a sprite inside is long leaves it at 0.
    EXPECT_DOUBLE_EQ(b->duration(), 0);

    // The start moves by 20 and the sprites inside move by the same amount, 50 to 70 and 10 to 30,
    // so their place within the folder is kept.
    folder->SetTimeParameter(GVSprite::kTagStart, 20);
    EXPECT_DOUBLE_EQ(folder->start(), 20);
    EXPECT_DOUBLE_EQ(a->start(), 70);
    EXPECT_DOUBLE_EQ(b->start(), 30);
}

TEST_F(GVSpriteTest, LockedSpriteKeepsItsValues)
{
    Dict td;
    td[key(0)] = 5.0;
    auto root = tree(Array{item(spriteDict(kGeneric, 0, 100, td))});
    ASSERT_TRUE(root);
    GVTreeNode* node = root->childAtIndex(0);
    GVSprite* s = node->mSpriteOfItem();
    ASSERT_TRUE(s);
    // The sprite passes the lock on to its tree node. While it is set, channel values and timing
    // are both left alone, without an error; once it is lifted the same call takes effect.
    s->SetLocked(true);
    EXPECT_TRUE(node->locked());
    s->SetTimeParameter(0, 9);
    s->SetTimeParameter(GVSprite::kTagStart, 30);
    EXPECT_FLOAT_EQ(s->GetTimeParameter(0), 5);
    EXPECT_DOUBLE_EQ(s->start(), 0);
    s->SetLocked(false);
    s->SetTimeParameter(0, 9);
    EXPECT_FLOAT_EQ(s->GetTimeParameter(0), 9);
}

TEST_F(GVSpriteTest, RealPositionComesFromTheTopLevelAncestor)
{
    Dict top;
    top[key(2)] = 1000.0;
    Dict inner;
    inner[key(2)] = 5.0;
    auto root = tree(Array{item(spriteDict(kFolder, 0, 100, top), 0, Array{item(spriteDict(kGeneric, 0, 50, inner))})});
    ASSERT_TRUE(root);
    GVTreeNode* topNode = root->childAtIndex(0);
    // The folder and the sprite inside it give the same answer although their own values are 1000
    // and 5, because both take it from the top-level item. A sprite outside a tree has no such
    // ancestor and gets 0, whatever its own channel holds.
    EXPECT_FLOAT_EQ(topNode->mSpriteOfItem()->GetRealPos(2), 72);
    EXPECT_FLOAT_EQ(topNode->childAtIndex(0)->mSpriteOfItem()->GetRealPos(2), 72);
    auto loose = make(spriteDict(kGeneric, 0, 10, top));
    EXPECT_FLOAT_EQ(loose->GetRealPos(2), 0);
}

TEST_F(GVSpriteTest, UnknownCastClassLeavesOnlyThatSpriteOut)
{
    Dict unknown = spriteDict(QStringLiteral("GVGLNoSuchKind"), 0, 10);
    auto root = tree(Array{item(spriteDict(kGeneric, 0, 10)), item(unknown), item(spriteDict(kGeneric, 5, 10))});
    ASSERT_TRUE(root);
    // The item in the middle is left out and the rest close up, so index 1 is now the third item,
    // recognisable by its start of 5.
    ASSERT_EQ(root->numberOfChildren(), 2);
    EXPECT_DOUBLE_EQ(root->childAtIndex(1)->mSpriteOfItem()->start(), 5);

    Dict cd = castDict(QStringLiteral("GVGLNoSuchKind"));
    EXPECT_FALSE(GVCastRegistry::castClass(QStringLiteral("GVGLNoSuchKind")));
    EXPECT_FALSE(GVCastRegistry::createCast(QStringLiteral("GVGLNoSuchKind"), nullptr, cd));
    // The base class is no registered kind of its own.
    EXPECT_FALSE(GVCastRegistry::castClass(QStringLiteral("GVGLObject")));
}

TEST_F(GVSpriteTest, UndoSnapshotsRestoreTimingTableAndCastKeys)
{
    Dict td;
    td[key(0)] = curveValue({{0, 0}, {20, 8}});
    auto s = make(spriteDict(kGeneric, 10, 40, td));
    ASSERT_TRUE(s);
    // The snapshot holds timing and channels together. The three edits below change the start, the
    // duration and the curve, and a single call has to put them all back.
    const Dict snapshot = s->GetUndoSpriteDict();
    EXPECT_EQ(snapshot.at(QStringLiteral("start")), Value(10));
    EXPECT_EQ(snapshot.at(QStringLiteral("duration")), Value(40));

    s->SetTimeParameter(GVSprite::kTagStart, 70);
    s->SetTimeParameter(GVSprite::kTagDuration, 5);
    s->mParams()->DeleteDynamicParameter(0);
    s->SetUndoSpriteDict(snapshot);
    EXPECT_EQ(s->frame(), QRectF(10, 0, 40, 19));
    EXPECT_EQ(s->GetUndoSpriteDict(), snapshot);
    EXPECT_FLOAT_EQ(s->mParams()->GetAnimatedParameter(0, 20), 8);

    // The second key has no entry in the cast, and the snapshot records it as null instead of
    // leaving it out. That is what allows the restore to take away a value set later.
    const QStringList keys{QStringLiteral("mWireFrame"), QStringLiteral("linkedPosSpriteHierarchicalIndex")};
    const Dict castBefore = s->GetUndoCastDictWithKeys(keys);
    EXPECT_EQ(castBefore.at(QStringLiteral("mWireFrame")), Value(false));
    EXPECT_TRUE(castBefore.at(QStringLiteral("linkedPosSpriteHierarchicalIndex")).isNull());
    // No requested keys means an empty result, not the whole cast dictionary.
    EXPECT_TRUE(s->GetUndoCastDictWithKeys({}).empty());
    s->SetUndoCastDict({{QStringLiteral("mWireFrame"), true},
                        {QStringLiteral("linkedPosSpriteHierarchicalIndex"), Array{1}}});
    EXPECT_EQ(s->GetDict().at(QStringLiteral("castDict"))[QStringLiteral("mWireFrame")], Value(true));
    // Comparing the same two keys again shows that the wire frame flag is back to false and the
    // link entry is null once more.
    s->SetUndoCastDict(castBefore);
    EXPECT_EQ(s->GetUndoCastDictWithKeys(keys), castBefore);
}

TEST_F(GVSpriteTest, OwnersAndChartOwner)
{
    auto s = make(spriteDict(kGeneric, 0, 10));
    auto chart = make(spriteDict(kChart, 0, 10));
    auto other = make(spriteDict(kGeneric, 0, 10));
    // Without owners there is no list at all. The first AddOwner creates it, and taking out the
    // last owner makes it go away again, as checked further down.
    EXPECT_FALSE(s->mOwners());
    s->AddOwner(other.get());
    EXPECT_FALSE(s->HasOwnerChart());
    s->AddOwner(chart.get());
    EXPECT_EQ(s->HasOwnerChart(), chart.get());
    s->RemoveOwner(chart.get());
    s->RemoveOwner(other.get());
    EXPECT_FALSE(s->mOwners());
    // The owner is already gone and so is the list; removing it once more has to be accepted.
    s->RemoveOwner(other.get());

    // Owners that follow each other do not make the reset loop forever.
    s->AddOwner(other.get());
    other->AddOwner(s.get());
    // Both times are set to 7 first so that the reset to -1 can be seen. It starts at one sprite
    // and follows its owner to the other, which leads back to the first, so it has to end there.
    s->mCastOfSprite()->SetSpriteTime(7);
    other->mCastOfSprite()->SetSpriteTime(7);
    s->ResetSpriteTime();
    EXPECT_EQ(s->mCastOfSprite()->mSpriteTime(), -1);
    EXPECT_EQ(other->mCastOfSprite()->mSpriteTime(), -1);
    // These owners were added by hand, without casts that follow: nothing
    // takes them out when a sprite goes, so the test does before its
    // sprites go.
    s->RemoveOwner(other.get());
    other->RemoveOwner(s.get());
}

TEST_F(GVSpriteTest, LatestSizeNeverHoldsZero)
{
    Dict td;
    td[key(6)] = 4.0;
    td[key(75)] = 3.0;
    auto s = make(spriteDict(kGeneric, 0, 10, td));
    s->SetLatestSize();
    // The first three entries are channels 6 to 8 and the fourth is channel 75. Channels 7 and 8
    // were not given and are 0, so they are returned as 1e-6.
    const auto size = s->GetLatestSize();
    EXPECT_FLOAT_EQ(size[0], 4);
    EXPECT_FLOAT_EQ(size[1], 1e-6f);
    EXPECT_FLOAT_EQ(size[2], 1e-6f);
    EXPECT_FLOAT_EQ(size[3], 3);

    auto cam = make(spriteDict(kCamera, 0, 10));
    // A camera takes its size from fixed parameters of the cast and not from the size channels.
    // Only the width is set, so the second entry falls back to 1e-6.
    cam->mCastOfSprite()->SetFixedParameter(castparam::kCameraWidth, 640);
    cam->SetLatestSize();
    EXPECT_FLOAT_EQ(cam->GetLatestSize()[0], 640);
    EXPECT_FLOAT_EQ(cam->GetLatestSize()[1], 1e-6f);
}

TEST_F(GVSpriteTest, CurrentSpriteTakesThePlayHeadAlongAndSnapshotsCurveSelection)
{
    Dict td;
    td[key(0)] = curveValue({{0, 0}, {20, 8}});
    auto s = make(spriteDict(kGeneric, 10, 40, td));
    modeltest::TestCurveEditor beziers;
    mMain->setMBeziersObj(&beziers);
    // Moving the play head and recording the curve selection both depend on the sprite being the
    // selected one, so this has to be set before the editor loads its contents.
    gSpritesSelectedSprite = s.get();
    beziers.SetContentsWithSelectedSprite();
    // The selection is given as axis and elem but recorded as mPathIndex and mElemIndex; here both
    // describe the second key of channel 0.
    beziers.SelectSpotsFromIndexesArray(
        Array{Dict{{QStringLiteral("axis"), 0}, {QStringLiteral("elem"), 1}}});

    const Dict snapshot = s->GetUndoSpriteDict();
    EXPECT_EQ(platform::dictGet(snapshot, QStringLiteral("beziersSelectedSpots")),
              Value(Array{Dict{{QStringLiteral("mPathIndex"), 0}, {QStringLiteral("mElemIndex"), 1}}}));

    // Moving the start past the play head moves the play head too.
    mPlayHead = 20;
    // The sprite would cover frames 200 to 240, which leaves the play head at 20 in front of it,
    // so the play head is brought to the new start. At 230 it lies within 210 to 250 and is left
    // alone.
    s->SetTimeParameter(GVSprite::kTagStart, 200);
    EXPECT_EQ(mPlayHead, 200);
    // A play head inside the moved sprite stays.
    mPlayHead = 230;
    s->SetTimeParameter(GVSprite::kTagStart, 210);
    EXPECT_EQ(mPlayHead, 230);

    // The editor and the sprite are local objects, so the shared pointers to them are cleared
    // before the test ends. From here on the sprite is no longer selected: the play head stays at
    // 0, and the snapshot has no entry for the curve selection.
    gSpritesSelectedSprite = nullptr;
    mMain->setMBeziersObj(nullptr);
    mPlayHead = 0;
    s->SetTimeParameter(GVSprite::kTagStart, 400);
    EXPECT_EQ(mPlayHead, 0);
    EXPECT_FALSE(s->GetUndoSpriteDict().count(QStringLiteral("beziersSelectedSpots")));
}

TEST_F(GVSpriteTest, ExportResampleIsUndoneExactly)
{
    Dict td;
    td[key(0)] = curveValue({{0, 0}, {30, 6}, {60, 1}});
    auto s = make(spriteDict(kGeneric, 20, 60, td));
    const Dict before = s->GetDict();
    // A factor of 2 doubles start, duration and local key frames. The keys at 0, 30 and 60 become
    // 0, 60 and 120, and with the new start of 40 they are reported at 40, 100 and 160.
    s->ResampleForExportingMovie(2.0f, false);
    EXPECT_EQ(s->frame(), QRectF(40, 0, 120, 19));
    EXPECT_EQ(keyTimes(*s, 0), (std::vector<int>{40, 100, 160}));
    ASSERT_TRUE(s->mExportingOldParamsDict());
    // The second argument asks for the way back. It uses the parameters kept by the first call and
    // then drops them, so that the dictionary is equal to the one before and not merely close to
    // it.
    s->ResampleForExportingMovie(2.0f, true);
    EXPECT_FALSE(s->mExportingOldParamsDict());
    EXPECT_EQ(s->GetDict(), before);
}

} // namespace

namespace {

TEST_F(GVSpriteTest, FaceColoursAndSurfacesReachTheCast)
{
    Dict faces;
    // Two surfaces give the cast faces 0 and 1, which is what makes 5 and -1 numbers outside its
    // range below.
    faces[QStringLiteral("mTotSurfaces")] = 2;
    faces[QStringLiteral("faceNames")] = Array{Value("front"), Value("back")};
    auto s = make(spriteDict(kGeneric, 0, 10, {}, faces));
    ASSERT_TRUE(s);
    const QColor red = QColor::fromRgbF(1.0f, 0.0f, 0.0f, 1.0f);
    const QColor blue = QColor::fromRgbF(0.0f, 0.0f, 1.0f, 0.5f);
    EXPECT_TRUE(s->SetColorToAllFaces(red));
    EXPECT_EQ(s->GetColorFromFace(0), red);
    EXPECT_EQ(s->GetColorFromFace(1), red);
    // Changing face 1 alone must leave face 0 red. The sprite's answer is also compared with the
    // cast's own, since the colour is kept there.
    s->SetColor(blue, 1);
    EXPECT_EQ(s->GetColorFromFace(0), red);
    EXPECT_EQ(s->GetColorFromFace(1), blue);
    EXPECT_EQ(s->GetColorFromFace(1), s->mCastOfSprite()->GetColorFromFace(1));

    s->SetSurfaceOn(false, 0);
    EXPECT_FALSE(s->GetSurfaceOnFromFace(0));
    EXPECT_TRUE(s->GetSurfaceOnFromFace(1));
    // Face numbers the cast does not have change nothing and read as off.
    s->SetSurfaceOn(true, 5);
    EXPECT_FALSE(s->GetSurfaceOnFromFace(5));
    EXPECT_FALSE(s->GetColorFromFace(-1).isValid());

    s->SetSelectedObj(true);
    EXPECT_TRUE(s->isSelected());
    s->SetSelectedObj(false);
    EXPECT_FALSE(s->isSelected());
}

TEST_F(GVSpriteTest, KeyFrameElementIdFormsCollectAndMove)
{
    Dict td;
    td[key(0)] = curveValue({{10, 1}, {50, 2}});
    td[key(3)] = curveValue({{10, 5}});
    auto s = make(spriteDict(kGeneric, 100, 200, td));
    ASSERT_TRUE(s);
    // Global 110 is local 10 for a start of 100, where both channels have a key. Moving them to
    // 130 makes channel 0 read 130 and 150, and its second key stays in place.
    s->CollectKeyFrameElementsAtGlobalTimeID(110);
    ASSERT_EQ(s->gKeyFrameElements().size(), 2u);
    s->MoveKeyFrameElementsToGlobalTimeID(130);
    EXPECT_EQ(keyTimes(*s, 0), (std::vector<int>{130, 150}));
    EXPECT_EQ(keyTimes(*s, 3), (std::vector<int>{130}));
}

} // namespace

namespace {

// Object picking: every drawn sprite takes the next pick name and joins the
// picked list at that index; a locked sprite is left out unless the
// animation plays with interaction allowed.
TEST_F(GVSpriteTest, PickingNamesSpritesAndSkipsLockedOnesWhileStopped)
{
    DrawPass pass;
    GVGLManager doc(mMain.get());
    mMain->setMDocObj(&doc);
    // The destructor clears the host's document pointer even if an assertion leaves the test
    // early. It is declared after doc and so destroyed before it, which means that the host does
    // not keep a pointer to a document that is gone.
    struct Restore {
        modeltest::TestDocumentHost* main;
        ~Restore() { main->setMDocObj(nullptr); }
    } restore{mMain.get()};

    // The tree is built after the document has been set, so that its sprites find the document's
    // animation object; the check below confirms that they share it.
    auto root = tree(Array{item(spriteDict(kGeneric, 0, 100)), item(spriteDict(kGeneric, 0, 100))});
    ASSERT_TRUE(root);
    GVSprite* open = root->childAtIndex(0)->mSpriteOfItem();
    GVSprite* locked = root->childAtIndex(1)->mSpriteOfItem();
    ASSERT_TRUE(open && locked);
    EXPECT_EQ(open->mAnimationObj(), doc.mAnimationObj());
    locked->SetLocked(true);

    struct Case {
        const char* name;
        bool playing, interactive;
        bool lockedPicked;
    };
    const Case cases[] = {
        {"stopped", false, true, false},
        {"playing without interaction", true, false, false},
        {"playing with interaction", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.mAnimationObj()->setMAnimationOn(c.playing);
        doc.setMAllowInteractivity(c.interactive);
        // A new pick state for each case starts the names from 0 again. The pass then points at it
        // and picks objects by its mode.
        PickState pick;
        pick.mode = PickMode::Objects;
        pass.pick = &pick;
        EXPECT_TRUE(open->PlaceObjectAtTime(10, pass));
        // A skipped sprite still answers that it played.
        EXPECT_TRUE(locked->PlaceObjectAtTime(10, pass));
        EXPECT_TRUE(locked->mIsPlaying());
        // A skipped sprite uses up no name, so the number of names given out equals the length of
        // the list, and the index in the list is the sprite's pick name.
        const std::vector<GVSprite*> expected =
            c.lockedPicked ? std::vector<GVSprite*>{open, locked} : std::vector<GVSprite*>{open};
        EXPECT_EQ(pick.sprites, expected);
        EXPECT_EQ(pick.nextName(), static_cast<int>(expected.size()));
        // The pass lives longer than the pick state of this round, so the pointer is taken out
        // before that state goes away.
        pass.pick = nullptr;
    }

    // Drawing names nothing.
    PickState none;
    // This state keeps its default mode, and both sprites are drawn through it. The list must stay
    // empty and the next name 0, even though a pick state is attached to the pass.
    pass.pick = &none;
    open->PlaceObjectAtTime(10, pass);
    locked->PlaceObjectAtTime(10, pass);
    pass.pick = nullptr;
    EXPECT_TRUE(none.sprites.empty());
    EXPECT_EQ(none.nextName(), 0);
}

} // namespace
