#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Platform/Archive.h"
#include "Classes/Document/ANUtilities.h"
#include "tests/Document/TestDocumentHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using platform::BezierPath;
using platform::Dict;
using platform::Value;

namespace {

// A sprite-less table (start 0, duration 200) with the application
// controller and the utilities that map channels to time keys.
class TableTest : public ::testing::Test {
protected:
    TableTest() { main.setMANUtilObj(&utilities); }

    std::unique_ptr<ANSpriteAnimation> makeTable(const Dict* dict = nullptr, float duration = 200.0f)
    {
        auto table = std::make_unique<ANSpriteAnimation>(nullptr);
        table->SetSpriteTiming(0.0f, duration);
        table->SetAnimatedParameters(dict);
        return table;
    }

    static BezierPath keys(std::initializer_list<QPointF> points)
    {
        BezierPath p = ANBezierPath::DefaultBezierPath();
        bool first = true;
        for (QPointF q : points) {
            if (first)
                p.moveToPoint(q);
            else
                p.curveToPoint(q, q - QPointF(3.3, 0.1), q + QPointF(-1.0 / 3.0, 0.7));
            first = false;
        }
        return p;
    }

    modeltest::TestDocumentHost main;
    ANUtilities utilities;
};

} // namespace

TEST_F(TableTest, TimeDictionaryDropsUnknownKeysAndWritesOnlyNonZeroFixedValues)
{
    ASSERT_EQ(utilities.TimeIndexFromKey("kTimeGenPosY"), 1);
    const Dict dict{
        {"kTimeGenPosY", Value(2.5)},
        {"kTimeGenFade", Value(0.0)},
        {"kTimeGenVolu", Value(200)},
        {"notATimeKey", Value(9.0)},
        {"kTimeGenRotX", Value("12")},          // wrong type: missing
        {"kTimeGenRotY", Value(platform::Array{Value(1)})},
        {"kTimeGenSizX", platform::archive::encodeBezierPath(keys({{0, 4}, {100, 8}}))},
    };
    auto table = makeTable(&dict);
    EXPECT_EQ(table->mStaticParameters()[1], 2.5f);
    EXPECT_EQ(table->mStaticParameters()[16], 200.0f);
    EXPECT_EQ(table->mStaticParameters()[3], 0.0f);
    EXPECT_EQ(table->mStaticParameters()[4], 0.0f);
    EXPECT_EQ(table->mDynamicIndexes(), std::vector<int>{6});
    EXPECT_EQ(table->mStaticParameters()[6], 4.0f) << "a loaded curve's value at frame 0";

    const Dict saved = table->GetTimeDict();
    EXPECT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved.count("kTimeGenPosY"), 1u);
    EXPECT_EQ(saved.count("kTimeGenVolu"), 1u);
    EXPECT_EQ(saved.count("kTimeGenSizX"), 1u);
    EXPECT_EQ(saved.count("kTimeGenFade"), 0u) << "0.0 is not written";
    EXPECT_EQ(saved.count("notATimeKey"), 0u);

    // A dictionary with 0.0 and one without the key load the same table.
    const Dict withZero{{"kTimeGenFade", Value(0.0)}};
    const Dict without{};
    EXPECT_EQ(makeTable(&withZero)->GetTimeDict(), makeTable(&without)->GetTimeDict());
}

TEST_F(TableTest, BadPathsCountAsMissing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Value nonFinite = platform::archive::encodeBezierPath(keys({{0, 1}, {10, 2}}));
    (*nonFinite.mutableDict())["points"] = Value(platform::Array{Value(0.0), Value(nan), Value(1.0), Value(1.0),
                                                                 Value(2.0), Value(2.0), Value(10.0), Value(2.0)});
    BezierPath closed = keys({{0, 1}, {10, 2}});
    closed.closePath();
    BezierPath twoMoves = keys({{0, 1}});
    twoMoves.moveToPoint(QPointF(5, 5));
    const Value cases[] = {
        nonFinite,
        platform::archive::encodeBezierPath(closed),
        platform::archive::encodeBezierPath(twoMoves),
        Value(Dict{{"$class", Value("NSSomethingElse")}}),
    };
    for (const Value& v : cases) {
        SCOPED_TRACE(v.description().toStdString());
        const Dict dict{{"kTimeGenPosX", v}};
        auto table = makeTable(&dict);
        EXPECT_EQ(table->mTotBeziers(), 0);
        for (int f = 0; f <= 200; f += 50)
            EXPECT_EQ(table->GetAnimatedParameter(0, f), 0.0f);
    }
}

TEST_F(TableTest, ArchiveRoundTripIsBitExact)
{
    auto table = makeTable();
    table->AddKeyFrameToAxis(0, 0, 0.1f, false);
    table->AddKeyFrameToAxis(0, 37, 1.0f / 3.0f, false);
    table->AddKeyFrameToAxis(0, 150, -7.77f, false);
    table->mDynamicParameters(0)->TranslateBezierX(0.123456789f, 1e-7f); // fractional frames
    table->AddKeyFrameToAxis(75, 12, 3.0e20f, false);
    table->SetAnimatedParameter(16, 0, 0.3f);

    const QByteArray bytes = platform::archive::archivedDataWithRootObject(Value(table->GetTimeDict()));
    ASSERT_FALSE(bytes.isEmpty());
    QString err;
    const std::optional<Value> back = platform::archive::unarchiveObjectWithData(bytes, &err);
    ASSERT_TRUE(back) << err.toStdString();
    auto loaded = makeTable(&back->toDict());

    EXPECT_EQ(loaded->mDynamicIndexes(), (std::vector<int>{0, 75}));
    for (int n : {0, 75}) {
        const ANBezierPath* a = table->mDynamicParameters(n);
        const ANBezierPath* b = loaded->mDynamicParameters(n);
        ASSERT_TRUE(b);
        EXPECT_EQ(a->mBP(), b->mBP()) << "points, width and flatness as doubles";
        ASSERT_EQ(a->mAnimationCodeFrames(), b->mAnimationCodeFrames());
        EXPECT_EQ(std::memcmp(a->mAnimationCode(), b->mAnimationCode(), sizeof(float) * a->mAnimationCodeFrames()), 0);
    }
    EXPECT_EQ(loaded->mStaticParameters()[16], 0.3f);
    EXPECT_EQ(loaded->GetTimeDict(), table->GetTimeDict());
}

TEST_F(TableTest, CurrentValuesStayAtOneAddressAndFollowTheFrame)
{
    auto table = makeTable();
    const float* address = table->mStaticParameters();
    table->AddKeyFrameToAxis(2, 0, 0.0f, false);
    table->AddKeyFrameToAxis(2, 100, 100.0f, false);
    table->SetAnimatedParameter(5, 0, 9.0f);
    table->UpdateFrameValues(100);
    EXPECT_EQ(table->mStaticParameters()[2], 100.0f);
    EXPECT_EQ(table->mStaticParameters()[5], 9.0f);
    table->UpdateFrameValues(1000000); // clamped, never past the table
    EXPECT_EQ(table->mStaticParameters()[2], 100.0f);
    table->UpdateFrameValues(-4);
    EXPECT_EQ(table->mStaticParameters()[2], 0.0f);

    const Dict dict{{"kTimeGenPosX", Value(1.0)}};
    table->SetAnimatedParameters(&dict);
    EXPECT_EQ(table->mStaticParameters(), address);
    EXPECT_EQ(address[0], 1.0f);
    EXPECT_EQ(address[5], 0.0f) << "loading zeroes the values in place";
}

TEST_F(TableTest, ReadsAtTheSpriteEdges)
{
    auto table = makeTable();
    table->AddKeyFrameToAxis(0, 0, 1.0f, false);
    table->AddKeyFrameToAxis(0, 200, 2.0f, false);
    EXPECT_EQ(table->GetAnimatedParameter(0, 200), 2.0f);
    EXPECT_EQ(table->GetAnimatedParameter(0, 201), 0.0f);
    EXPECT_EQ(table->GetAnimatedParameter(0, -1), 0.0f);
    EXPECT_EQ(table->GetAnimatedParameter(76, 10), 0.0f);
    EXPECT_EQ(table->GetFastParameter(0, 5000), 2.0f) << "clamped";
    EXPECT_FALSE(table->AddKeyFrameToAxis(0, 201, 1.0f, false));
    EXPECT_FALSE(table->AddKeyFrameToAxis(0, -1, 1.0f, false));
}

TEST_F(TableTest, RemovingTheOnlyKeyTurnsTheChannelFixed)
{
    auto table = makeTable();
    table->AddKeyFrameToAxis(3, 50, 4.0f, false);
    table->AddKeyFrameToAxis(7, 80, 5.0f, false);
    EXPECT_TRUE(table->RemoveKeyFrameFromAxis(3, 120)) << "whatever the frame";
    EXPECT_EQ(table->mDynamicParameters(3), nullptr);
    EXPECT_EQ(table->mDynamicIndexes(), std::vector<int>{7});

    table->AddKeyFrameToAxis(3, 50, 4.0f, false);
    table->AddKeyFrameToAxis(3, 60, 4.0f, false);
    table->AddKeyFrameToAxis(8, 60, 4.0f, false);
    EXPECT_TRUE(table->RemoveAllKeyFramesAtGlobalTime(60));
    // 7 and 8 held one key each (7 at another frame): both turn fixed and
    // keep the value they showed; 3 keeps its other key.
    EXPECT_EQ(table->mDynamicIndexes(), std::vector<int>{3});
    EXPECT_EQ(table->mStaticParameters()[7], 5.0f);
    EXPECT_EQ(table->mStaticParameters()[8], 4.0f);
    EXPECT_EQ(table->mDynamicParameters(3)->mTotKeyFrames(), 1);
    EXPECT_FALSE(table->RemoveKeyFrameFromAxis(12, 60)) << "a fixed channel";
    EXPECT_FALSE(table->RemoveKeyFrameFromAxis(80, 60));
}

TEST_F(TableTest, FixedChannelTransforms)
{
    auto table = makeTable();
    table->SetAnimatedParameter(4, 0, 5.0f);
    table->FlipBezierAxis(4);
    EXPECT_EQ(table->mStaticParameters()[4], -5.0f);
    table->ScaleParameterXFactor(4, 3.0f);
    EXPECT_EQ(table->mStaticParameters()[4], -5.0f);
    table->ScaleParameterYFactor(4, 2.0f);
    EXPECT_EQ(table->mStaticParameters()[4], -10.0f);
}

TEST_F(TableTest, DeletingFramesOnEveryChannelThenDroppingEmptyCurves)
{
    auto table = makeTable(nullptr, 300.0f);
    for (int t : {100, 110, 120, 150})
        table->AddKeyFrameToAxis(0, t, float(t), false);
    table->AddKeyFrameToAxis(1, 105, 1.0f, false);
    table->PrepareAllBeziersResample();
    table->ShiftAllKeyFramesFromLocalTime(100, -20);
    table->RebuilDynamicParameters();
    EXPECT_EQ(table->mDynamicIndexes(), std::vector<int>{0});
    table->CollectKeyFrameMarkerLocations();
    EXPECT_EQ(table->mKeyFramesLocations(), (std::vector<double>{100, 130}));
    EXPECT_EQ(table->GetAnimatedParameter(0, 100), 120.0f);
}

TEST_F(TableTest, MarkerLocationsOfVisibleChannels)
{
    auto table = makeTable();
    table->AddKeyFrameToAxis(0, 50, 1.0f, false);
    table->AddKeyFrameToAxis(0, 10, 1.0f, false);
    table->AddKeyFrameToAxis(9, 50, 1.0f, false);
    table->AddKeyFrameToAxis(9, 30, 1.0f, false);
    EXPECT_EQ(table->CollectKeyFrameMarkerLocationsOfVisibleBeziers(nullptr), (std::vector<double>{10, 30, 50}));
    std::vector<bool> visible(76, false);
    visible[9] = true;
    EXPECT_EQ(table->CollectKeyFrameMarkerLocationsOfVisibleBeziers(&visible), (std::vector<double>{30, 50}));
}

TEST_F(TableTest, ExportVolumeArray)
{
    auto table = makeTable(nullptr, 10.0f);
    table->SetValueToVolumeArrayForExportingMovie(1.0f, 0); // no array yet
    table->SetUpVolumeArrayForExportingMovie(true);
    ASSERT_EQ(table->mDurationOfVolumeForExporting(), 11);
    table->SetValueToVolumeArrayForExportingMovie(0.5f, 10);
    table->SetValueToVolumeArrayForExportingMovie(0.5f, 11);
    EXPECT_EQ(table->mVolumeForExporting()[10], 0.5f);
    table->SetUpVolumeArrayForExportingMovie(false);
    EXPECT_EQ(table->mVolumeForExporting(), nullptr);
}
