// The curve editor's selection of curves and key points, and the
// inspector's sprite name field, following the timeline's current sprite.
#include "tests/Document/GVSpriteTestSupport.h"

#include "Classes/Inspector/GVBeziers.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Timeline/GVSprites.h"

#include <gtest/gtest.h>

using platform::Array;
using platform::Dict;

namespace {

class GVBeziersTest : public spritetest::SpriteFixture {
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        mSprites = std::make_unique<GVSprites>(mMain.get());
        mBeziers = std::make_unique<GVBeziers>(mMain.get());
        mMain->setOSpritesObj(mSprites.get());
        mMain->setMBeziersObj(mBeziers.get());
        // Channel 0 has three keys, channel 3 two; the others are fixed.
        Dict curves{{key(0), curveValue({{0, 1}, {50, 2}, {90, 3}})}, {key(3), curveValue({{0, 5}, {40, 6}})}};
        Dict tree{{"subItems",
                   Array{Dict{{"kind", 4}, {"name", "S"}, {"spriteDict", spriteDict(spritetest::kGeneric, 0, 100, curves)}}}}};
        ASSERT_TRUE(mSprites->LoadSpritesDict(tree));
        mSprite = mSprites->mRootNode()->childAtIndex(0)->mSpriteOfItem();
    }
    void TearDown() override
    {
        mMain->setOSpritesObj(nullptr);
        mMain->setMBeziersObj(nullptr);
        mSprites.reset();
        mBeziers.reset();
        SpriteFixture::TearDown();
    }
    static Dict spot(int axis, int elem) { return Dict{{"axis", axis}, {"elem", elem}}; }

    std::unique_ptr<GVSprites> mSprites;
    std::unique_ptr<GVBeziers> mBeziers;
    GVSprite* mSprite = nullptr;
};

TEST_F(GVBeziersTest, NothingIsSelectedWithoutAShownSprite)
{
    mBeziers->SelectBezierPathFromIndexesArray(Array{0});
    mBeziers->SelectSpotsFromIndexesArray(Array{spot(0, 1)});
    EXPECT_TRUE(mBeziers->mSelectedBezierPaths().empty());
    EXPECT_FALSE(mBeziers->SelectedSpotsIndexesArray().has_value());
}

TEST_F(GVBeziersTest, OnlyExistingCurvesAndKeysAreSelected)
{
    mSprites->SelectSprite(mSprite, false);
    ASSERT_EQ(mBeziers->mSprite(), mSprite);
    mBeziers->SelectBezierPathFromIndexesArray(Array{3, 1, 0, 3, 99, -1});
    EXPECT_EQ(mBeziers->mSelectedBezierPaths(), (std::vector<int>{3, 0}));
    EXPECT_EQ(mBeziers->SelectedBezierPathsIndexesArray(), (Array{3, 0}));

    mBeziers->SelectSpotsFromIndexesArray(
        Array{spot(0, 2), spot(3, 2), spot(1, 0), spot(3, 1), spot(0, -1), spot(0, 2), platform::Value(7)});
    const std::optional<Array> spots = mBeziers->SelectedSpotsIndexesArray();
    ASSERT_TRUE(spots.has_value());
    EXPECT_EQ(*spots, (Array{spot(0, 2), spot(3, 1)}));

    // A new list replaces the old one.
    mBeziers->SelectSpotsFromIndexesArray(Array{});
    EXPECT_FALSE(mBeziers->SelectedSpotsIndexesArray().has_value());
}

TEST_F(GVBeziersTest, InspectorNameFieldSkipsTheTabsWithoutIt)
{
    mSprites->SelectSprite(mSprite, false);
    for (int tab = 0; tab < GVInspector::kInspectorTabCount; ++tab) {
        GVInspector fresh(mMain.get());
        fresh.SelectTabViewWithTag(tab);
        fresh.UpdateSpriteNameAfterRenameSprite();
        const bool shown = tab != 0 && tab != 5 && tab != 7 && tab != 8;
        EXPECT_EQ(fresh.spriteNameField(), shown ? QStringLiteral("S") : QString()) << tab;
    }
}

} // namespace
