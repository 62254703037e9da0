// The surface split of a 3DS mesh: a model of eight surfaces in three
// materials, imported through the file drop, gives chosen surfaces to a
// new sprite (copy, or move in one undo step), refuses bad index sets,
// and the timeline's surface command does the same from the inspector's
// selected surface rows.
#include "Classes/Document/ANMenuTags.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Objects/GVGL3DS.h"
#include "Platform/Archive.h"
#include "Platform/IndexSetArchive.h"
#include "tests/Document/TestDocumentHost.h"
#include "tests/Factory/FactoryTestSupport.h"
#include "tests/Objects/Mesh3DSFile.h"
#include "tests/TestSupport.h"

#include <QColor>

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

// The inspector with rows selected in its surface list.
class SurfaceRowsInspector : public modeltest::TestInspector {
public:
    std::vector<int> SelectedSurfaceRows() const override { return rows; }
    std::vector<int> rows;
};

const QColor kMaterialColours[3] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};

class SurfaceSplitTest : public factorytest::FactoryTimelineTest {
protected:
    void SetUp() override
    {
        FactoryTimelineTest::SetUp();
        if (HasFatalFailure())
            return;
        mMain->setMDocObj(mDoc.get());
        mMain->setMInspectorObj(&mRows);
        // Eight quads part0..part7 in the materials RED, GREEN, BLUE in turn.
        std::vector<meshtest::Mesh3DS> meshes;
        const char* materials[3] = {"RED", "GREEN", "BLUE"};
        for (int i = 0; i < 8; ++i)
            meshes.push_back(meshtest::Quad3DS("part" + std::to_string(i), float(i), float(i) + 1, 0, 1, float(i),
                                               materials[i % 3]));
        const QString path = mDir.file(QStringLiteral("engine.3ds"));
        ASSERT_TRUE(meshtest::Write3DSFile(path, meshes,
                                           {{"RED", {1, 0, 0, 1}}, {"GREEN", {0, 1, 0, 1}}, {"BLUE", {0, 0, 1, 1}}}));
        ASSERT_TRUE(step([&] { return mDoc->ImportDraggedFiles({path}, QPointF(0, 0)); }));
        ASSERT_EQ(root()->numberOfChildren(), 1);
        model = root()->childAtIndex(0);
        ASSERT_EQ(gSpritesSelectedSprite, model->mSpriteOfItem());
        ASSERT_EQ(cast(model)->mTotSurfaces(), 8);
        // A later start and an animated position, which the new sprite
        // takes over.
        model->mSpriteOfItem()->SetTiming(1101, 40);
        model->mSpriteOfItem()->SetTimeParameter(0, 12.5f);
    }
    void TearDown() override
    {
        mMain->setMInspectorObj(mInspector.get());
        // The sprites give their pictures back while the document
        // controller still exists.
        mSprites->ReleaseRootNode();
        mMain->setMDocObj(nullptr);
        FactoryTimelineTest::TearDown();
    }

    static GVGL3DS* cast(GVTreeNode* item) { return dynamic_cast<GVGL3DS*>(item->mSpriteOfItem()->mCastOfSprite()); }
    static QByteArray indexSet(const std::vector<int>& indexes)
    {
        return platform::archive::archivedDataWithIndexSet(indexes);
    }
    GVTreeNode* split(const QByteArray& data)
    {
        return step([&] { return mDoc->Create3DSItemWithSurfacesDragged(data); });
    }

    SurfaceRowsInspector mRows;
    testsupport::ScratchDir mDir;
    GVTreeNode* model = nullptr;
};

} // namespace

TEST_F(SurfaceSplitTest, ChosenSurfacesMoveToANewSpriteInOneUndoStep)
{
    const Dict before = tree();
    const std::vector<float> part3 = cast(model)->m3DSSurfaces()[3].vertex;
    const int undoSteps = um->undoCount();
    GVTreeNode* item = split(indexSet({3, 5}));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(um->undoCount(), undoSteps + 1);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Add part3"));

    // The new sprite: named after its first surface, holding surfaces 3
    // and 5 with their materials, with the source's timing and animation.
    EXPECT_EQ(item->name(), QStringLiteral("part3"));
    EXPECT_EQ(item->kind(), 25);
    ASSERT_NE(cast(item), nullptr);
    EXPECT_EQ(cast(item)->GetSurfacesNames(), (QStringList{QStringLiteral("part3"), QStringLiteral("part5")}));
    EXPECT_EQ(cast(item)->GetColorFromFace(0).rgb(), kMaterialColours[0].rgb());
    EXPECT_EQ(cast(item)->GetColorFromFace(1).rgb(), kMaterialColours[2].rgb());
    EXPECT_FLOAT_EQ(item->mSpriteOfItem()->start(), 40.0f);
    EXPECT_FLOAT_EQ(item->mSpriteOfItem()->GetTimeParameter(0), 12.5f);
    // Copied points keep their place in the model.
    EXPECT_EQ(cast(item)->m3DSSurfaces()[0].vertex, part3);
    EXPECT_EQ(gSpritesSelectedSprite, item->mSpriteOfItem());
    EXPECT_EQ(mSprites->AllSelectedSpritesSortedBySelection().size(), 1u);

    // The source keeps the six others, in order, with their materials.
    EXPECT_EQ(cast(model)->GetSurfacesNames(),
              (QStringList{"part0", "part1", "part2", "part4", "part6", "part7"}));
    EXPECT_EQ(cast(model)->GetColorFromFace(3).rgb(), kMaterialColours[1].rgb()); // part4
    const Dict after = tree();

    // Undo gives the surfaces back to the source and removes the new item;
    // redo moves them again.
    um->undo();
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(root()->numberOfChildren(), 1);
    EXPECT_EQ(cast(model)->mTotSurfaces(), 8);
    EXPECT_EQ(cast(model)->GetColorFromFace(3).rgb(), kMaterialColours[0].rgb()); // part3 again
    um->redo();
    EXPECT_EQ(tree(), after);
    EXPECT_EQ(cast(root()->childAtIndex(0))->mTotSurfaces(), 6);
    um->undo();
    EXPECT_EQ(tree(), before);
}

TEST_F(SurfaceSplitTest, CopyingSurfacesLeavesTheSourceWhole)
{
    GVTreeNode* item = step([&] { return mDoc->Create3DSItemWithSurfaces({2}); });
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->name(), QStringLiteral("part2"));
    EXPECT_EQ(cast(item)->mTotSurfaces(), 1);
    EXPECT_EQ(cast(model)->mTotSurfaces(), 8);
    // The source reports all its surfaces again.
    EXPECT_EQ(cast(model)->mSurfacesIndexesToGet().size(), 8u);
}

TEST_F(SurfaceSplitTest, BadIndexSetsAndOtherSpritesChangeNothing)
{
    Dict negative{{platform::archive::kClassKey, Value(platform::archive::kIndexSetClass)},
                  {"indexes", Array{Value(-1), Value(2)}}};
    Dict unordered{{platform::archive::kClassKey, Value(platform::archive::kIndexSetClass)},
                   {"indexes", Array{Value(4), Value(2)}}};
    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"a later index beyond the surfaces", indexSet({3, 20})},
        {"the first index beyond the surfaces", indexSet({8})},
        {"an empty set", indexSet({})},
        {"a negative index", platform::archive::archivedDataWithRootObject(Value(negative))},
        {"indexes out of order", platform::archive::archivedDataWithRootObject(Value(unordered))},
        {"a plain array", platform::archive::archivedDataWithRootObject(Value(Array{Value(1)}))},
        {"no data", QByteArray()},
        {"garbage", QByteArray("bplist00\x01\x02garbage", 17)},
        {"an XML property list", QByteArray("<?xml version=\"1.0\"?><plist><array/></plist>")},
    };
    const Dict before = tree();
    const int undoSteps = um->undoCount();
    for (const auto& c : cases) {
        EXPECT_EQ(split(c.data), nullptr) << c.what;
        EXPECT_EQ(tree(), before) << c.what;
        EXPECT_EQ(um->undoCount(), undoSteps) << c.what;
    }

    // Without a current sprite, or with one that is no 3DS mesh.
    mSprites->SelectSprite(nullptr, false);
    EXPECT_EQ(split(indexSet({1})), nullptr);
    GVTreeNode* cube = step([&] { return mDoc->NewCube(); });
    ASSERT_NE(cube, nullptr);
    mSprites->SelectSprite(cube->mSpriteOfItem(), false);
    EXPECT_EQ(split(indexSet({1})), nullptr);
    EXPECT_EQ(cast(model)->mTotSurfaces(), 8);
    EXPECT_EQ(root()->numberOfChildren(), 2);
}

TEST_F(SurfaceSplitTest, TheTimelineCommandSplitsTheSelectedSurfaceRows)
{
    // Enabled only for a current 3DS sprite with selected rows.
    EXPECT_FALSE(mSprites->ValidateMenuTag(ANMenuTags::kTagSurfacesToNewSprite));
    mRows.rows = {1, 6};
    EXPECT_TRUE(mSprites->ValidateMenuTag(ANMenuTags::kTagSurfacesToNewSprite));
    {
        ScopedExportRunning exporting;
        EXPECT_FALSE(mSprites->ValidateMenuTag(ANMenuTags::kTagSurfacesToNewSprite));
    }

    const Dict before = tree();
    step([&] { mSprites->ChooseSurfaceToSprite(); return 0; });
    ASSERT_EQ(root()->numberOfChildren(), 2);
    GVTreeNode* item = root()->childAtIndex(1);
    EXPECT_EQ(cast(item)->GetSurfacesNames(), (QStringList{QStringLiteral("part1"), QStringLiteral("part6")}));
    EXPECT_EQ(cast(model)->mTotSurfaces(), 6);
    const Dict after = tree();
    um->undo();
    EXPECT_EQ(tree(), before);
    um->redo();
    EXPECT_EQ(tree(), after);

    // Not for another kind of sprite, whatever rows are selected.
    GVTreeNode* cube = step([&] { return mDoc->NewCube(); });
    mSprites->SelectSprite(cube->mSpriteOfItem(), false);
    EXPECT_FALSE(mSprites->ValidateMenuTag(ANMenuTags::kTagSurfacesToNewSprite));
    const Dict withCube = tree();
    step([&] { mSprites->ChooseSurfaceToSprite(); return 0; });
    EXPECT_EQ(tree(), withCube);
}
