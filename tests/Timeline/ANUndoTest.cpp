// The undo registrar over a real small sprite tree:
//   root
//   ├── A  (leaf, [0])
//   ├── F  (folder, expanded, [1])
//   │   ├── B  ([1,0])
//   │   └── C  ([1,1], with curves on channels 0 and 1)
//   └── D  (leaf, [2])
// Every edit is done, undone and redone, comparing the tree's dictionary
// form and the selection each time.
#include "tests/Document/GVSpriteTestSupport.h"

#include "Classes/Inspector/GVBeziers.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Paths/PathCastClasses.h"
#include "Classes/Stage/StageCastClasses.h"
#include "Classes/Timeline/GVSprites.h"

#include <gtest/gtest.h>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

// Holds a main object with timeline, curve editor, inspector and undo registrar wired together.
// `um` is not owned: it points to the shared manager, which goes away with mUndo.
class ANUndoTest : public spritetest::SpriteFixture {
protected:
    // The base comes first because it makes mMain, which the others are built on. All of them are
    // set on mMain before the tree is loaded.
    void SetUp() override
    {
        SpriteFixture::SetUp();
        mSprites = std::make_unique<GVSprites>(mMain.get());
        mBeziers = std::make_unique<GVBeziers>(mMain.get());
        mInspector = std::make_unique<GVInspector>(mMain.get());
        mMain->setOSpritesObj(mSprites.get());
        mMain->setMBeziersObj(mBeziers.get());
        mMain->setMInspectorObj(mInspector.get());
        mUndo = std::make_unique<ANUndo>(mMain.get());
        mMain->setMANUndoObj(mUndo.get());
        um = ANUndo::sharedUndoManager();
        ASSERT_NE(um, nullptr);
        // One explicit group per edit keeps the steps independent of the
        // event loop.
        um->setGroupsByEvent(false);

        // Channel 0 has three points and channel 1 two, so element 2 and element 1 are the last
        // spots that can be selected on them.
        Dict curves{{key(0), curveValue({{0, 1}, {50, 2}, {90, 3}})}, {key(1), curveValue({{0, 5}, {40, 6}})}};
        Dict tree{{"subItems",
                   Array{leaf("A", 0, 100),
                         Dict{{"kind", 0},
                              {"name", "F"},
                              {"isItemExpanded", true},
                              {"spriteDict", spriteDict(spritetest::kFolder, 0, 200)},
                              {"subItems", Array{leaf("B", 10, 50), leaf("C", 20, 100, curves)}}},
                         leaf("D", 30, 60)}}};
        ASSERT_TRUE(mSprites->LoadSpritesDict(tree));
        // Loading may leave outline changes behind; the tests that count them want only their own.
        mSprites->clearOutlineChanges();
    }

    // Each pointer in mMain is cleared before its object is destroyed. The registrar goes first,
    // so its recorded steps are gone before the sprites are. Clearing or resetting twice does no
    // harm, which SharedManagerLivesWithTheRegistrar relies on.
    void TearDown() override
    {
        mMain->setMANUndoObj(nullptr);
        mUndo.reset();
        mMain->setOSpritesObj(nullptr);
        mMain->setMBeziersObj(nullptr);
        mMain->setMInspectorObj(nullptr);
        mSprites.reset();
        mBeziers.reset();
        mInspector.reset();
        SpriteFixture::TearDown();
    }

    // A row without children; `timeDict` carries the curves by channel and stays empty for a
    // sprite without any.
    static Dict leaf(const QString& name, double start, double duration, Dict timeDict = {})
    {
        return Dict{{"kind", 4}, {"name", name}, {"spriteDict", spriteDict(spritetest::kGeneric, start, duration, timeDict)}};
    }

    GVTreeNode* root() const { return mSprites->mRootNode(); }
    // Follows child positions down from the root, so {1, 0} is B; null when the path leads
    // nowhere. Look items up again after an undo that brings a row back instead of keeping the old
    // pointer.
    GVTreeNode* item(std::initializer_list<int> path) const
    {
        Array indexes;
        for (int i : path)
            indexes.emplace_back(i);
        GVTreeNode* child = nullptr;
        mSprites->GetParent(nullptr, &child, indexes);
        return child;
    }
    GVSprite* sprite(std::initializer_list<int> path) const
    {
        GVTreeNode* node = item(path);
        return node ? node->mSpriteOfItem() : nullptr;
    }
    // The whole tree as plain values, so a copy taken before an edit stays comparable after nodes
    // have been removed and made again.
    Dict state() const { return root()->GetDict(); }
    // In the order they were selected, not in outline order, so comparing the names checks that
    // order too.
    std::vector<QString> selectedNames() const
    {
        std::vector<QString> names;
        for (GVSprite* s : mSprites->AllSelectedSpritesSortedBySelection())
            names.push_back(s->name());
        return names;
    }
    QString currentName() const { return gSpritesSelectedSprite ? gSpritesSelectedSprite->name() : QString(); }

    // With grouping by event off, an edit has to be registered inside such a group, and one undo()
    // takes the whole group back. An ASSERT that fails in `f` leaves only `f`, so the group is
    // still closed.
    template <class F>
    void inGroup(F f)
    {
        um->beginUndoGrouping();
        f();
        um->endUndoGrouping();
    }

    std::unique_ptr<GVSprites> mSprites;
    std::unique_ptr<GVBeziers> mBeziers;
    std::unique_ptr<GVInspector> mInspector;
    std::unique_ptr<ANUndo> mUndo;
    platform::UndoManager* um = nullptr;
};

// The same kind of path as item() takes, in the form the undo records store.
Array indexes(std::initializer_list<int> path)
{
    Array a;
    for (int i : path)
        a.emplace_back(i);
    return a;
}

// ---- snapshots and registration ---------------------------------------------

TEST_F(ANUndoTest, SnapshotKeepsEachSpriteOnceInFirstOrderAndSkipsSpritesOutsideTheOutline)
{
    GVSprite* a = sprite({0});
    GVSprite* b = sprite({1, 0});
    // Never inserted into the tree, so it has no position that a record could name.
    std::unique_ptr<GVTreeNode> loose = GVTreeNode::TreeFromDictionary(leaf("Loose", 0, 10), mMain.get());
    ASSERT_TRUE(loose && loose->mSpriteOfItem());

    // Six entries give two records: B, then A. The repeats, the null and the loose sprite drop
    // out.
    mUndo->MemorizeValuesForUndoWithSprites({b, a, b, nullptr, loose->mSpriteOfItem(), a});
    EXPECT_EQ(mUndo->UndoDictsCount(), 2);
    const Array& records = mUndo->mUndoDicts().at(ANUndo::kUndoSpritesDicts).toArray();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0][ANUndo::kItemIndexes], Value(indexes({1, 0})));
    EXPECT_EQ(records[1][ANUndo::kItemIndexes], Value(indexes({0})));
    EXPECT_EQ(records[0][ANUndo::kSpriteOldDict], Value(b->GetUndoSpriteDict()));
    // Only cast records carry the cast's old dictionary; a record of a whole sprite does without.
    EXPECT_FALSE(records[0].contains(ANUndo::kCastOldDict));
    // No current sprite: no selection keys.
    EXPECT_FALSE(platform::dictHas(mUndo->mUndoDicts(), ANUndo::kSelectedSpriteIndexes));
    EXPECT_FALSE(um->isUndoRegistrationEnabled());
    // Memorising switched registration off, and a register call has to follow to switch it on
    // again, even when no step is wanted.
    mUndo->RegisterUndoSpritesWithActionName(QString());
    EXPECT_TRUE(um->isUndoRegistrationEnabled());
}

// A null name is how an edit is called off: the snapshot is dropped, yet registration has to come
// back on for each of the memorise and register pairs.
TEST_F(ANUndoTest, NilNameRegistersNothingAndSwitchesRegistrationBackOn)
{
    GVSprite* a = sprite({0});
    struct Case {
        const char* what;
        std::function<void()> memorise;
        std::function<void()> reg;
    };
    const std::vector<Case> cases{
        {"sprites", [&] { mUndo->MemorizeValuesForUndoWithSprites({a}); },
         [&] { mUndo->RegisterUndoSpritesWithActionName(QString()); }},
        {"casts", [&] { mUndo->MemorizeValuesForUndoWithCasts({a}, {"mDepth"}); },
         [&] { mUndo->RegisterUndoCastsWithActionName(QString(), {"mDepth"}); }},
        {"by tag", [&] { mUndo->MemorizeValuesForUndoWithSpritesOrCasts({a}, 1303); },
         [&] { mUndo->RegisterUndoSpritesOrCastsWithActionName(QString(), 1303); }},
        // Memorising twice still needs only one register call.
        {"twice", [&] {
             mUndo->MemorizeValuesForUndoWithSprites({a});
             mUndo->MemorizeValuesForUndoWithSprites({a});
         },
         [&] { mUndo->RegisterUndoSpritesWithActionName(QString()); }},
    };
    for (const Case& c : cases) {
        inGroup([&] {
            c.memorise();
            EXPECT_FALSE(um->isUndoRegistrationEnabled()) << c.what;
            // Whatever the edit registers on its own is dropped.
            um->registerUndo(this, [] { FAIL() << "registered during the edit"; });
            // A real change, so that there would be something to undo if a step were kept.
            a->SetTimeParameter(GVSprite::kTagStart, 40);
            c.reg();
            EXPECT_TRUE(um->isUndoRegistrationEnabled()) << c.what;
        });
        // Asked after the group is closed: a group in which nothing was registered must not count
        // as a step.
        EXPECT_FALSE(um->canUndo()) << c.what;
    }
}

TEST_F(ANUndoTest, UndoRedoRestoresValuesAndSelectionInTimelineAndCurveEditor)
{
    GVSprite* b = sprite({1, 0});
    GVSprite* c = sprite({1, 1});
    // The sprite selected last becomes the current one, here C, and the curve editor shows it.
    mSprites->SelectSprites({b, c}, false);
    ASSERT_EQ(currentName(), "C");
    ASSERT_EQ(mBeziers->mSprite(), c);
    mBeziers->SelectBezierPathFromIndexesArray(Array{1, 0, 7});
    mBeziers->SelectSpotsFromIndexesArray(Array{Dict{{"axis", 0}, {"elem", 2}}, Dict{{"axis", 1}, {"elem", 1}}});
    ASSERT_EQ(mBeziers->mSelectedBezierPaths(), (std::vector<int>{1, 0})) << "channel 7 has no curve";
    const auto spots = mBeziers->mSelectedSpots();
    ASSERT_EQ(spots.size(), 2u);

    const Dict before = state();
    inGroup([&] {
        // Memorise before the edit and register after it: the snapshot has to hold the old values
        // and the selection as it was.
        mUndo->MemorizeValuesForUndoWithSprites(mSprites->AllSelectedSpritesSortedBySelection());
        EXPECT_EQ(mUndo->UndoDictsCount(), 2);
        b->SetTimeParameter(GVSprite::kTagStart, 35);
        c->SetTimeParameter(GVSprite::kTagDuration, 70);
        mUndo->RegisterUndoSpritesWithActionName(QStringLiteral("Change Timing"));
    });
    const Dict after = state();
    ASSERT_NE(before, after);
    EXPECT_EQ(um->undoActionName(), "Change Timing");

    // Selecting A drops both the sprite and the curve selection, so what expectSelection finds can
    // only come from the undo record, not from something left standing.
    auto scatterSelection = [&] {
        mSprites->SelectSprite(sprite({0}), false);
        ASSERT_EQ(currentName(), "A");
        EXPECT_TRUE(mBeziers->mSelectedBezierPaths().empty());
    };
    auto expectSelection = [&](const char* when) {
        EXPECT_EQ(selectedNames(), (std::vector<QString>{"B", "C"})) << when;
        EXPECT_EQ(currentName(), "C") << when;
        EXPECT_EQ(mBeziers->mSelectedBezierPaths(), (std::vector<int>{1, 0})) << when;
        EXPECT_EQ(mBeziers->mSelectedSpots(), spots) << when;
    };

    scatterSelection();
    um->undo();
    EXPECT_EQ(state(), before);
    expectSelection("after undo");
    EXPECT_EQ(um->redoActionName(), "Change Timing");

    scatterSelection();
    um->redo();
    EXPECT_EQ(state(), after);
    expectSelection("after redo");

    // This step was registered by the redo, so it shows that the chain goes on past the first
    // round.
    um->undo();
    EXPECT_EQ(state(), before);
    expectSelection("after second undo");
}

// ---- tags -------------------------------------------------------------------

TEST_F(ANUndoTest, TagsChooseWholeSpritesOrCastKeys)
{
    struct Case {
        int tag;
        bool whole;
        QStringList keys;
    };
    // Three outcomes: a whole sprite, a cast with keys, and a cast with no keys for codes no table
    // lists. Neighbours such as 8011 and 8012, or 1900 and 1901, mark where a listed range ends.
    const std::vector<Case> cases{
        {0, true, {}},
        {75, true, {}},
        {1101, true, {}},
        {1103, true, {}},
        {7001, true, {}},
        {76, false, {}},
        {1403, false, {}},
        {9999, false, {}},
        {-1, false, {}},
        {200, false, {"scriptCastDict"}},
        {202, false, {"scriptCastDict"}},
        {1213, false, {"mSurfacesArray"}},
        {6001, false, {"mSurfacesArray"}},
        {1303, false, {"mDepth"}},
        {1405, false, {"gParameterOffset"}},
        {1608, false, {"decayConstant"}},
        {1614, false, {"decayQuadratic"}},
        {1900, false, {"size"}},
        {1901, false, {}},
        {5002, false, {"eyeSpriteHierarchicalIndex"}},
        {7011, false, {"eyeSpriteHierarchicalIndex"}},
        {7007, false, {"borderColorStr"}},
        {8000, false, {"mPathsArray"}},
        {8011, false, {"mPathsArray"}},
        {8012, false, {}},
    };
    // The codes are the kinds' own: their tables answer once the kinds are
    // registered, as the document and the stage register them (the real
    // path in place of the test stand-in of its name).
    GVCastRegistry::unregisterCastClass(spritetest::kPath);
    RegisterStageCastClasses();
    RegisterObjectCastClasses();
    RegisterPathCastClasses();
    GVSprite* a = sprite({0});
    for (const Case& c : cases) {
        EXPECT_EQ(ANUndo::IsWholeSpriteTag(c.tag), c.whole) << c.tag;
        EXPECT_EQ(ANUndo::GetUndoKeys(c.tag), c.keys) << c.tag;
        mUndo->MemorizeValuesForUndoWithSpritesOrCasts({a}, c.tag);
        const Dict& record = mUndo->mUndoDicts().at(ANUndo::kUndoSpritesDicts).at(0).toDict();
        // The cast's dictionary is there exactly when the tag does not stand for a whole sprite,
        // even if it has no keys to keep.
        EXPECT_EQ(platform::dictHas(record, ANUndo::kCastOldDict), !c.whole) << c.tag;
        // Closes the snapshot without a step, so the next tag starts with registration on.
        mUndo->RegisterUndoSpritesOrCastsWithActionName(QString(), c.tag);
    }
}

TEST_F(ANUndoTest, UnlistedTagRegistersACastUndoWithNoKeys)
{
    for (int tag : {1403, 4242}) {
        GVSprite* a = sprite({0});
        const Dict before = state();
        inGroup([&] {
            mUndo->MemorizeValuesForUndoWithSpritesOrCasts({a}, tag);
            // The dictionary is present but empty: this is still a cast record, one with nothing
            // to restore.
            EXPECT_EQ(mUndo->mUndoDicts().at(ANUndo::kUndoSpritesDicts).at(0)[ANUndo::kCastOldDict], Value(Dict{}));
            mUndo->RegisterUndoSpritesOrCastsWithActionName(QStringLiteral("Scroll"), tag);
        });
        ASSERT_TRUE(um->canUndo()) << tag;
        um->undo();
        // Undo and redo both leave the tree as it was, yet each registers its counterpart, so the
        // step keeps its place in the history.
        EXPECT_EQ(state(), before) << tag;
        EXPECT_TRUE(um->canRedo()) << tag << ": the undo registers its redo";
        um->redo();
        EXPECT_EQ(state(), before) << tag;
        // Empties the history, so that canUndo speaks for the next tag alone.
        um->removeAllActions();
    }
}

TEST_F(ANUndoTest, CastUndoRestoresOnlyItsKeys)
{
    GVSprite* a = sprite({0});
    mSprites->SelectSprite(a, false);
    // The starting value is read and then flipped, so the test holds whichever way the depth is
    // set at first.
    const bool depth = a->GetDepth();
    inGroup([&] {
        // The same sprite twice still makes one record, as it does for whole sprites.
        mUndo->MemorizeValuesForUndoWithSpritesOrCasts({a, a}, 1303);
        EXPECT_EQ(mUndo->UndoDictsCount(), 1);
        a->SetDepth(!depth);
        mUndo->RegisterUndoSpritesOrCastsWithActionName(QStringLiteral("Depth"), 1303);
    });
    // A later change of the timing is not part of this step.
    a->SetTimeParameter(GVSprite::kTagStart, 12);
    // Depth goes back, while the start stays at 12: the record holds only the key of tag 1303.
    um->undo();
    EXPECT_EQ(a->GetDepth(), depth);
    EXPECT_EQ(a->start(), 12.0f);
    um->redo();
    EXPECT_EQ(a->GetDepth(), !depth);
    um->undo();
    EXPECT_EQ(a->GetDepth(), depth);
}

// ---- records ----------------------------------------------------------------

TEST_F(ANUndoTest, RecordsResolveOnlyThroughTheOutline)
{
    GVSprite* c = sprite({1, 1});
    // A complete record, which resolves to C. The cases below each lack or spoil one thing.
    const Dict full{{ANUndo::kItemIndexes, indexes({1, 1})},
                    {ANUndo::kSpriteOldDict, Dict{{"start", 1}}},
                    {ANUndo::kCastOldDict, Dict{}}};
    Dict spriteOld, castOld;
    EXPECT_EQ(mUndo->GetSpriteFromUndoSpriteDict(full, &spriteOld, &castOld), c);
    EXPECT_EQ(spriteOld, (Dict{{"start", 1}}));

    struct Case {
        const char* what;
        Dict record;
        bool wantSpriteOld;
    };
    // The last case has a good path and fails only because the caller asks for the old sprite
    // dictionary, which is missing. The others fail on the path, without asking for it.
    const std::vector<Case> cases{
        {"no indexes", Dict{{ANUndo::kSpriteOldDict, Dict{}}}, false},
        {"empty indexes", Dict{{ANUndo::kItemIndexes, Array{}}}, false},
        {"indexes not an array", Dict{{ANUndo::kItemIndexes, 1}}, false},
        {"past the last child", Dict{{ANUndo::kItemIndexes, indexes({3})}}, false},
        {"below a leaf", Dict{{ANUndo::kItemIndexes, indexes({0, 0})}}, false},
        {"negative", Dict{{ANUndo::kItemIndexes, indexes({-1})}}, false},
        {"old dictionary missing", Dict{{ANUndo::kItemIndexes, indexes({1, 1})}}, true},
    };
    for (const Case& k : cases)
        EXPECT_EQ(mUndo->GetSpriteFromUndoSpriteDict(k.record, k.wantSpriteOld ? &spriteOld : nullptr, nullptr),
                  nullptr)
            << k.what;

    // Nothing happens for a missing or incomplete argument.
    mUndo->UndoSprites(nullptr);
    const Dict noRecords{{"something", 1}};
    mUndo->UndoSprites(&noRecords);
    mUndo->UndoCasts(&noRecords, {"mDepth"});
    mUndo->UndoItem(Dict{});
    mUndo->UndoAddItem(Dict{});
    // The path is good here, but the record has no item to put back.
    mUndo->UndoDeleteItem(Dict{{ANUndo::kItemIndexes, indexes({0})}});
    // Checked both ways, since an undo that did run would have registered its counterpart.
    EXPECT_FALSE(um->canUndo());
    EXPECT_FALSE(um->canRedo());
}

TEST_F(ANUndoTest, RecordsThatNoLongerResolveAreSkipped)
{
    GVSprite* a = sprite({0});
    GVSprite* d = sprite({2});
    inGroup([&] {
        // Two records in one step, so that one can fail to resolve while the other still has to be
        // applied.
        mUndo->MemorizeValuesForUndoWithSprites({a, d});
        a->SetTimeParameter(GVSprite::kTagStart, 70);
        d->SetTimeParameter(GVSprite::kTagStart, 80);
        mUndo->RegisterUndoSpritesWithActionName(QStringLiteral("Move"));
    });
    // The outline loses its last row: D's record leads nowhere now.
    root()->RemoveChild(item({2}));
    // The row was removed behind the registrar's back, so the outline has to be told before rows
    // are looked up again.
    mSprites->reloadData();
    um->undo();
    // A goes back from 70 to 0 although D's record is skipped, and the redo then takes it to 70
    // again.
    EXPECT_EQ(sprite({0})->start(), 0.0f);
    EXPECT_EQ(sprite({2}), nullptr);
    um->redo();
    EXPECT_EQ(sprite({0})->start(), 70.0f);
}

// ---- outline items ----------------------------------------------------------

TEST_F(ANUndoTest, ItemChangesUndoAndRedoWithNameTitleAndInspector)
{
    GVTreeNode* a = item({0});
    mSprites->SelectSprite(a->mSpriteOfItem(), false);
    mInspector->SelectTabViewWithTag(2);
    const Dict before = state();
    inGroup([&] {
        // One call before the edit is enough for an item: it records the old state and the step
        // together, with no memorise call. Registration stays on.
        mUndo->RegisterUndoItem(a, QStringLiteral("Rename"));
        a->SetName(QStringLiteral("Renamed"));
        a->SetOnOff(false);
        a->SetLocked(true);
    });
    const Dict after = state();
    EXPECT_EQ(um->undoActionName(), "Rename");

    um->undo();
    EXPECT_EQ(state(), before);
    // The tree alone does not prove enough: the curve editor's title and the inspector's name
    // field show the name as well and have to follow it.
    EXPECT_EQ(mBeziers->windowTitle(), "Bezier - A");
    EXPECT_EQ(mInspector->spriteNameField(), "A");
    EXPECT_TRUE(um->isUndoRegistrationEnabled());
    um->redo();
    EXPECT_EQ(state(), after);
    EXPECT_EQ(mBeziers->windowTitle(), "Bezier - Renamed");
    EXPECT_EQ(mInspector->spriteNameField(), "Renamed");
    um->undo();
    EXPECT_EQ(state(), before);
    EXPECT_EQ(currentName(), "A");
}

TEST_F(ANUndoTest, UndoingATopLevelDeletionBringsTheItemBackIntoTheScore)
{
    GVTreeNode* d = item({2});
    const int rowsBefore = mSprites->numberOfRows();
    const Dict before = state();
    inGroup([&] {
        // Registered while D is still in the tree, since its position and contents have to be read
        // from there. Without a name the title is made from the item's own, "Delete D".
        mUndo->RegisterUndoDeleteItem(d, QString());
        root()->RemoveChild(d);
        mSprites->reloadData();
    });
    const Dict after = state();
    EXPECT_EQ(um->undoActionName(), "Delete D");

    um->undo();
    EXPECT_EQ(state(), before);
    // Looked up afresh, because the edit took `d` out of the tree.
    GVTreeNode* back = item({2});
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->name(), "D");
    // A, F, B, C and D make five rows, so D returns to row 4 and the refresh starts there; the
    // score is 20 * 5 = 100 high again.
    EXPECT_EQ(mSprites->rowForItem(back), rowsBefore - 1);
    EXPECT_EQ(mSprites->lastRefreshedFromRow(), rowsBefore - 1);
    EXPECT_EQ(mSprites->scoreViewHeight(), 20.0f * static_cast<float>(rowsBefore));
    EXPECT_TRUE(mSprites->outlineChanges().empty()) << "a top-level item needs no folder to re-lay";

    um->redo();
    EXPECT_EQ(state(), after);
    EXPECT_EQ(mSprites->numberOfRows(), rowsBefore - 1);
    um->undo();
    EXPECT_EQ(state(), before);
}

TEST_F(ANUndoTest, UndoingADeletionInsideAFolderCollapsesAndExpandsIt)
{
    GVTreeNode* folder = item({1});
    GVTreeNode* b = item({1, 0});
    // B is selected before the step is registered, so the record holds it as the current sprite.
    mSprites->SelectSprite(b->mSpriteOfItem(), false);
    const Dict before = state();
    inGroup([&] {
        mUndo->RegisterUndoDeleteItem(b, QStringLiteral("Delete Sprite"));
        // The selection is dropped before the node is removed, so that no removed sprite stays
        // current.
        mSprites->SelectSprite(nullptr, false);
        folder->RemoveChild(b);
        mSprites->reloadData();
    });
    const Dict after = state();
    EXPECT_EQ(currentName(), QString());

    um->undo();
    EXPECT_EQ(state(), before);
    // Exactly two changes, both on F: closed, then opened again, which leaves the folder expanded
    // as it was. The list was emptied in SetUp, so nothing older is counted.
    ASSERT_EQ(mSprites->outlineChanges().size(), 2u);
    EXPECT_EQ(mSprites->outlineChanges()[0].item, folder);
    EXPECT_FALSE(mSprites->outlineChanges()[0].expanded);
    EXPECT_EQ(mSprites->outlineChanges()[1].item, folder);
    EXPECT_TRUE(mSprites->outlineChanges()[1].expanded);
    EXPECT_TRUE(mSprites->IsItemExpanded(folder));
    // Row 2, after A in row 0 and F in row 1.
    EXPECT_EQ(mSprites->rowForItem(item({1, 0})), 2);
    EXPECT_EQ(currentName(), "B") << "the selection of the deletion comes back";

    um->redo();
    EXPECT_EQ(state(), after);
    // The record's selection is restored by position: [1,0] is C now.
    EXPECT_EQ(currentName(), "C");
    um->undo();
    EXPECT_EQ(state(), before);
}

TEST_F(ANUndoTest, AddedItemsAreRemovedByUndoAndComeBackByRedo)
{
    GVTreeNode* folder = item({1});
    const Dict before = state();
    GVTreeNode* added = nullptr;
    inGroup([&] {
        // Position 2 puts E behind B and C, at [1,2].
        added = folder->InsertChildDict(leaf("E", 5, 25), 2);
        ASSERT_NE(added, nullptr);
        mSprites->reloadData();
        mSprites->SelectSprite(added->mSpriteOfItem(), false);
        // An addition is registered after the insertion, since the item needs its place in the
        // tree first. It is selected before that, so the redo can make it current again.
        mUndo->RegisterUndoAddItem(added, QString());
    });
    const Dict after = state();
    EXPECT_EQ(um->undoActionName(), "Add E");

    um->undo();
    EXPECT_EQ(state(), before);
    EXPECT_EQ(item({1, 2}), nullptr);
    EXPECT_EQ(currentName(), QString()) << "the removed sprite is no longer current";
    // The curve editor has to let go of the removed sprite too, not only the timeline.
    EXPECT_EQ(mBeziers->mSprite(), nullptr);

    um->redo();
    EXPECT_EQ(state(), after);
    ASSERT_NE(item({1, 2}), nullptr);
    // The redo brings back the selection along with the item, though nothing was selected after
    // the undo.
    EXPECT_EQ(currentName(), "E");
    um->undo();
    EXPECT_EQ(state(), before);
}

// The manager goes even with a step still on it. From then on `um` points to nothing, so only the
// static getter may be asked.
TEST_F(ANUndoTest, SharedManagerLivesWithTheRegistrar)
{
    inGroup([&] {
        mUndo->MemorizeValuesForUndoWithSprites({sprite({0})});
        mUndo->RegisterUndoSpritesWithActionName(QStringLiteral("X"));
    });
    EXPECT_TRUE(um->canUndo());
    mMain->setMANUndoObj(nullptr);
    mUndo.reset();
    EXPECT_EQ(ANUndo::sharedUndoManager(), nullptr);
}

} // namespace
