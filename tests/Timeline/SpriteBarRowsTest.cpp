// Sprite bars placed by the timeline controller's outline rows.
#include "tests/Document/GVSpriteTestSupport.h"

#include "Classes/Timeline/GVSprites.h"

using namespace spritetest;

namespace {

class SpriteBarRowsTest : public SpriteFixture {
protected:
    static Dict item(const Dict& sprite, int kind = 4, Array children = {})
    {
        Dict d;
        d[QStringLiteral("kind")] = kind;
        d[QStringLiteral("name")] = QStringLiteral("item");
        d[QStringLiteral("spriteDict")] = sprite;
        if (!children.empty())
            d[QStringLiteral("subItems")] = std::move(children);
        return d;
    }
};

// Bars stand in their outline rows: row x 20, and a hidden node (inside a
// collapsed folder) keeps its last row instead of taking a negative one.
TEST_F(SpriteBarRowsTest, BarsFollowTheirOutlineRows)
{
    GVSprites timeline(mMain.get());
    mMain->setOSpritesObj(&timeline);
    struct Detach {
        modeltest::TestDocumentHost* main;
        ~Detach() { main->setOSpritesObj(nullptr); }
    } detach{mMain.get()};
    Dict folder = item(spriteDict(kFolder, 0, 100), 0, Array{item(spriteDict(kGeneric, 0, 100))});
    folder[QStringLiteral("isItemExpanded")] = true;
    Dict root;
    root[QStringLiteral("subItems")] = Array{item(spriteDict(kGeneric, 0, 100)), folder};
    ASSERT_TRUE(timeline.LoadSpritesDict(root));
    GVTreeNode* top = timeline.mRootNode()->childAtIndex(0);
    GVTreeNode* group = timeline.mRootNode()->childAtIndex(1);
    GVTreeNode* inner = group->childAtIndex(0);
    ASSERT_TRUE(top && group && inner);
    EXPECT_EQ(timeline.rowForItem(inner), 2);

    // Loading shows every bar at its row.
    for (GVTreeNode* n : {top, group, inner})
        EXPECT_TRUE(n->mSpriteOfItem()->gIsVisible());
    EXPECT_EQ(inner->mSpriteOfItem()->mItemRow(), 2);
    EXPECT_DOUBLE_EQ(inner->mSpriteOfItem()->frame().y(), 40.0);
    EXPECT_DOUBLE_EQ(group->mSpriteOfItem()->frame().y(), 20.0);
    // Start and duration stay where they were.
    EXPECT_DOUBLE_EQ(inner->mSpriteOfItem()->frame().x(), 0.0);
    EXPECT_DOUBLE_EQ(inner->mSpriteOfItem()->frame().width(), 100.0);

    timeline.CollapseItem(group);
    inner->SpritesUpdateRow();
    EXPECT_EQ(inner->mSpriteOfItem()->mItemRow(), 2);
    EXPECT_DOUBLE_EQ(inner->mSpriteOfItem()->frame().y(), 40.0);
    inner->SpritesSetIsVisible(false);
    EXPECT_FALSE(inner->mSpriteOfItem()->gIsVisible());
}

} // namespace
