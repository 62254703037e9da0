// The timeline controller's tree queries, outline rows and selection, over
//   root
//   ├── A  ([0])
//   ├── F  (folder stored expanded, [1])
//   │   ├── B  ([1,0])
//   │   └── G  (folder stored collapsed, [1,1])
//   │       └── H  ([1,1,0])
//   └── D  ([2])
#include "tests/Document/GVSpriteTestSupport.h"

#include "Classes/Inspector/GVBeziers.h"
#include "Platform/NotificationCenter.h"
#include "Classes/Timeline/GVSprites.h"

#include <gtest/gtest.h>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

// Loads a small tree of dictionaries into a real GVSprites, joined through mMain to a GVBeziers,
// and checks its lookups, rows, selection and ruler units. Tests reach items by index path through
// node and sprite, then compare names, which keeps expectations readable. Most of the state lives
// in the controller, but the current sprite is also held in the global gSpritesSelectedSprite and
// shown by the curve editor, so selection tests check these together. The notification observer
// must be in place before the tree is loaded, or the first post would be missed.
class GVSpritesTest : public spritetest::SpriteFixture {
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        mSprites = std::make_unique<GVSprites>(mMain.get());
        mBeziers = std::make_unique<GVBeziers>(mMain.get());
        mMain->setOSpritesObj(mSprites.get());
        mMain->setMBeziersObj(mBeziers.get());
        // Registered under this fixture's address, which is also the key TearDown uses to remove
        // it.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, QStringLiteral("LoadedNewDocument"), [this](const platform::Notification&) { ++mLoadedPosts; });
        // A fatal failure here makes the test framework skip the test body, so tests can rely on a
        // loaded tree.
        ASSERT_TRUE(mSprites->LoadSpritesDict(tree()));
    }
    void TearDown() override
    {
        // Removed first because the callback captures this fixture, and releasing a tree posts the
        // same notification again.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        // mMain keeps plain pointers, so both are cleared before the objects they point to are
        // freed.
        mMain->setOSpritesObj(nullptr);
        mMain->setMBeziersObj(nullptr);
        mSprites.reset();
        mBeziers.reset();
        SpriteFixture::TearDown();
    }

    static Dict leaf(const QString& name)
    {
        return Dict{{"kind", 4}, {"name", name}, {"spriteDict", spriteDict(spritetest::kGeneric, 0, 100)}};
    }
    // The expanded flag is just stored in the dictionary; the outline takes it up when the tree is
    // loaded.
    static Dict folder(const QString& name, bool expanded, Array children)
    {
        return Dict{{"kind", 0},
                    {"name", name},
                    {"isItemExpanded", expanded},
                    {"spriteDict", spriteDict(spritetest::kFolder, 0, 100)},
                    {"subItems", std::move(children)}};
    }
    static Dict tree()
    {
        return Dict{{"subItems", Array{leaf("A"), folder("F", true, Array{leaf("B"), folder("G", false, Array{leaf("H")})}),
                                       leaf("D")}}};
    }
    // Turns a path into the controller's form: idx({1, 1, 0}) means the second child of the root,
    // its second child, then that one's first child, which is H.
    static Array idx(std::initializer_list<int> path)
    {
        Array a;
        for (int i : path)
            a.emplace_back(i);
        return a;
    }
    // Answers null when the path leads nowhere. The parent is not asked for, so null is passed in
    // its place. The node belongs to the controller's tree, so the pointer must not be used after
    // that tree is released.
    GVTreeNode* node(std::initializer_list<int> path) const
    {
        GVTreeNode* child = nullptr;
        mSprites->GetParent(nullptr, &child, idx(path));
        return child;
    }
    // Dereferences the node without a check, so the path must lead to an item.
    GVSprite* sprite(std::initializer_list<int> path) const { return node(path)->mSpriteOfItem(); }
    // Reads the outline from top to bottom, so items inside closed folders do not appear.
    std::vector<QString> rowNames() const
    {
        std::vector<QString> names;
        for (int r = 0; r < mSprites->numberOfRows(); ++r)
            names.push_back(mSprites->itemAtRow(r)->name());
        return names;
    }
    std::vector<QString> names(const std::vector<GVSprite*>& sprites) const
    {
        std::vector<QString> out;
        for (GVSprite* s : sprites)
            out.push_back(s->name());
        return out;
    }

    // Owned here, while mMain borrows the pointers; this is why TearDown has a fixed order.
    std::unique_ptr<GVSprites> mSprites;
    std::unique_ptr<GVBeziers> mBeziers;
    int mLoadedPosts = 0;
};

TEST_F(GVSpritesTest, IndexesLeadToItemsAndBack)
{
    struct Case {
        Array indexes;
        const char* name; // null: leads nowhere
    };
    // The failing paths cover an index past the root's children ({3}), a child of a leaf ({0, 0}),
    // a negative index, an index past F's two children ({1, 5}) and the empty path.
    const std::vector<Case> cases{
        {idx({0}), "A"},      {idx({1}), "F"},     {idx({1, 0}), "B"},   {idx({1, 1, 0}), "H"},
        {idx({2}), "D"},      {idx({3}), nullptr}, {idx({0, 0}), nullptr}, {idx({-1}), nullptr},
        {idx({1, 5}), nullptr}, {Array{}, nullptr},
    };
    for (const Case& c : cases) {
        GVTreeNode* parent = nullptr;
        GVTreeNode* child = nullptr;
        // The return value is the item's place within its parent: for {1, 1, 0} it is 0 and the
        // parent is G.
        const int last = mSprites->GetParent(&parent, &child, c.indexes);
        GVSprite* s = mSprites->SpriteOfHierarchicalIndex(c.indexes);
        if (!c.name) {
            EXPECT_EQ(last, -1) << Value(c.indexes).description().toStdString();
            EXPECT_EQ(child, nullptr);
            // The parent is null as well, even for {1, 5}, where F itself exists: a path that
            // fails at its last step gives no partial answer.
            EXPECT_EQ(parent, nullptr);
            EXPECT_EQ(s, nullptr);
            continue;
        }
        ASSERT_NE(child, nullptr) << c.name;
        EXPECT_EQ(child->name(), c.name);
        EXPECT_EQ(child->parent(), parent);
        EXPECT_EQ(last, c.indexes.back().intValue());
        // The way back must give the same path, both from the node and from its sprite.
        EXPECT_EQ(mSprites->NestedIndexesOfItem(child), c.indexes) << c.name;
        EXPECT_EQ(mSprites->HierarchicalIndexOfSprite(s), c.indexes) << c.name;
    }
    // Many paths at once lead where each leads alone, in their order, with
    // a path that is not an array among them.
    Array all;
    std::vector<GVSprite*> each;
    for (const Case& c : cases) {
        all.push_back(c.indexes);
        each.push_back(mSprites->SpriteOfHierarchicalIndex(c.indexes));
    }
    // An entry that is not an array takes a null slot instead of being dropped, so results stay
    // lined up with the paths given.
    all.push_back(Value(1));
    each.push_back(nullptr);
    EXPECT_EQ(mSprites->SpritesOfHierarchicalIndexes(all), each);
    EXPECT_TRUE(mSprites->SpritesOfHierarchicalIndexes(Array{}).empty());
    EXPECT_EQ(mSprites->ParentOfIndexes(idx({2})), mSprites->mRootNode());
    EXPECT_EQ(mSprites->ParentOfIndexes(Array{}), nullptr);
    // The root's path is empty, the same answer as for a node outside the tree.
    EXPECT_TRUE(mSprites->NestedIndexesOfItem(mSprites->mRootNode()).empty());
    // A node of another tree has no place in this outline.
    std::unique_ptr<GVTreeNode> other = GVTreeNode::TreeFromDictionary(tree(), mMain.get());
    // This node has the same name and position as F, so the lookup must go by the node itself and
    // not by what it looks like.
    EXPECT_TRUE(mSprites->NestedIndexesOfItem(other->childAtIndex(1)).empty());
    // The item comes first, then its descendants depth first. H is listed although G is closed.
    EXPECT_EQ(names(mSprites->SpritesDescendentOfItem(node({1}))), (std::vector<QString>{"F", "B", "G", "H"}));
}

TEST_F(GVSpritesTest, TreeQueriesAnswerTheSpritesOfTheirItems)
{
    using Names = std::vector<QString>;
    // G switched off hides itself and H from the visible sprites only.
    node({1, 1})->SetOnOff(false);
    std::vector<GVSprite*> fromFolder;
    mSprites->AddVisibleSpriteTo(fromFolder, node({1}));
    std::vector<GVSprite*> fromOff;
    mSprites->AddVisibleSpriteTo(fromOff, node({1, 1}));
    // Starts with A already in the list, to show that the query appends and does not clear.
    std::vector<GVSprite*> walked{sprite({0})};
    mSprites->GetSpritesDescendentOfItem(node({1, 1}), walked);
    std::vector<QString> rootChildren;
    for (GVTreeNode* n : mSprites->ChildrenOfRootNode())
        rootChildren.push_back(n->name());
    struct Case {
        const char* query;
        Names got;
        Names expected;
    };
    // SpritesFromItems passes over the root and null and keeps the order given, so D precedes B.
    // The visible queries drop G and H because G is off, while the descendant queries still list
    // both. Asking about a null sprite gives an empty list.
    const std::vector<Case> cases{
        {"ChildrenOfRootNode", rootChildren, {"A", "F", "D"}},
        {"SpritesFromItems", names(mSprites->SpritesFromItems({mSprites->mRootNode(), node({2}), nullptr, node({1, 0})})),
         {"D", "B"}},
        {"CollectVisibleSprites", names(mSprites->CollectVisibleSprites()), {"A", "F", "B", "D"}},
        {"AddVisibleSpriteTo from F", names(fromFolder), {"F", "B"}},
        {"AddVisibleSpriteTo from G (off)", names(fromOff), {}},
        {"GetSpritesDescendentOfItem appends", names(walked), {"A", "G", "H"}},
        {"MeAndMyDescendentSprites F", names(mSprites->MeAndMyDescendentSprites(sprite({1}))), {"F", "B", "G", "H"}},
        {"MeAndMyDescendentSprites H", names(mSprites->MeAndMyDescendentSprites(sprite({1, 1, 0}))), {"H"}},
        {"MeAndMyDescendentSprites null", names(mSprites->MeAndMyDescendentSprites(nullptr)), {}},
        {"SpritesChildrenOfSprite F", names(mSprites->SpritesChildrenOfSprite(sprite({1}))), {"B", "G"}},
        {"SpritesChildrenOfSprite A", names(mSprites->SpritesChildrenOfSprite(sprite({0}))), {}},
        {"SpritesChildrenOfSprite null", names(mSprites->SpritesChildrenOfSprite(nullptr)), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.query;
    // Without a document there is nothing to answer.
    mSprites->ReleaseRootNode();
    // After the release mRootNode is null, and these queries must cope with that.
    EXPECT_TRUE(mSprites->ChildrenOfRootNode().empty());
    EXPECT_TRUE(mSprites->CollectVisibleSprites().empty());
}

TEST_F(GVSpritesTest, LoadingExpandsTheGroupsStoredExpanded)
{
    // The single post comes from the load in SetUp.
    EXPECT_EQ(mLoadedPosts, 1);
    EXPECT_TRUE(mSprites->IsItemExpanded(node({1})));
    EXPECT_FALSE(mSprites->IsItemExpanded(node({1, 1})));
    EXPECT_EQ(rowNames(), (std::vector<QString>{"A", "F", "B", "G", "D"}));
    // H exists in the tree but G is closed, so it has no row.
    EXPECT_EQ(mSprites->rowForItem(node({1, 1, 0})), -1);
    // Five rows are showing at 20 each, so the height is 100; H adds nothing.
    EXPECT_EQ(mSprites->scoreViewHeight(), 5 * 20.0f);

    mSprites->CollapseItem(node({1}));
    // Closing F takes B and G out of the outline as well, leaving three of the five rows.
    EXPECT_EQ(rowNames(), (std::vector<QString>{"A", "F", "D"}));
    EXPECT_FALSE(node({1})->isItemExpanded()) << "the stored state follows the outline";

    mSprites->ReleaseRootNode();
    // Releasing the tree posts the notification too, so observers hear of a document going away as
    // well as of one arriving.
    EXPECT_EQ(mLoadedPosts, 2);
    EXPECT_EQ(mSprites->mRootNode(), nullptr);
    EXPECT_EQ(mSprites->numberOfRows(), 0);
    // No value at all, rather than an empty dictionary, is the answer when there is no tree.
    EXPECT_FALSE(mSprites->GetSpritesDict().has_value());
}

TEST_F(GVSpritesTest, SelectionKeepsItsOrderAndShowsHiddenSprites)
{
    GVSprite* h = sprite({1, 1, 0});
    GVSprite* a = sprite({0});
    mSprites->SelectSprites({h, a}, false);
    // Two orders exist side by side: this one follows the selecting, H then A, while the next
    // query follows the tree, A then H.
    EXPECT_EQ(names(mSprites->AllSelectedSpritesSortedBySelection()), (std::vector<QString>{"H", "A"}));
    EXPECT_EQ(names(mSprites->AllSelectedSprites()), (std::vector<QString>{"A", "H"}));
    // The last sprite in the list given becomes the current one.
    EXPECT_EQ(gSpritesSelectedSprite, a);
    // G was stored closed, so it has to open before H can have a row to be selected in.
    EXPECT_TRUE(mSprites->IsItemExpanded(node({1, 1}))) << "H's folder opens";
    EXPECT_TRUE(h->isSelected());

    mSprites->SelectSprites({}, true);
    EXPECT_EQ(mSprites->AllSelectedSpritesSortedBySelection().size(), 2u) << "an empty array extends nothing";

    mSprites->SelectSprite(sprite({2}), true);
    // With true as the second argument D joins at the end, behind the earlier two, and becomes the
    // current sprite.
    EXPECT_EQ(names(mSprites->AllSelectedSpritesSortedBySelection()), (std::vector<QString>{"H", "A", "D"}));
    EXPECT_EQ(mBeziers->mSprite(), sprite({2})) << "the curve editor shows the current sprite";

    // Null without extending clears everything: the list, the global, each sprite's own flag and
    // the curve editor.
    mSprites->SelectSprite(nullptr, false);
    EXPECT_TRUE(mSprites->AllSelectedSpritesSortedBySelection().empty());
    EXPECT_EQ(gSpritesSelectedSprite, nullptr);
    EXPECT_FALSE(h->isSelected());
    EXPECT_EQ(mBeziers->mSprite(), nullptr);
}

TEST_F(GVSpritesTest, SpritesLeavingTheTreeLeaveTheSelection)
{
    // B comes last and so is current; removing its folder therefore tests both the list and the
    // current sprite.
    mSprites->SelectSprites({sprite({0}), sprite({1, 0})}, false);
    GVTreeNode* f = node({1});
    mSprites->mRootNode()->RemoveChild(f);
    // The selection is checked after this reload, which follows the change made directly on the
    // tree.
    mSprites->reloadData();
    EXPECT_EQ(names(mSprites->AllSelectedSpritesSortedBySelection()), (std::vector<QString>{"A"}));
    // The current sprite falls back to A, the one still selected.
    EXPECT_EQ(gSpritesSelectedSprite, sprite({0}));
    EXPECT_EQ(mBeziers->mSprite(), sprite({0})) << "the curve editor never keeps a removed sprite";
}

TEST_F(GVSpritesTest, RulerUnitsAreTicksOrSeconds)
{
    EXPECT_EQ(mSprites->mSpriteRulerUnits(), -1) << "no choice yet";
    for (int units : {1, 2, -1, 1})
        mSprites->SetSpriteRulerUnits(units);
    // Whatever 2 and -1 do in between, the final 1 must give seconds.
    EXPECT_EQ(mSprites->mSpriteRulerUnits(), GVSprites::kRulerSeconds);
    // Zero is a real choice, ticks, and must not be taken for "no choice yet".
    mSprites->SetSpriteRulerUnits(0);
    EXPECT_EQ(mSprites->mSpriteRulerUnits(), GVSprites::kRulerTicks);
}

} // namespace
