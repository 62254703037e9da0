// The face colour command on the selection: which faces of which selected
// objects change (Shift, objects that cannot take the face, folders).
#include "Classes/Objects/GVGLObject.h"
#include "Platform/UI/InputMapping.h"
#include "tests/Factory/FactoryTestSupport.h"
#include "tests/TestSupport.h"

#include <QImage>

using platform::Dict;

namespace {

// The inspector with rows selected in its surface list.
class SurfaceListInspector : public modeltest::TestInspector {
public:
    std::vector<int> SelectedSurfaceRows() const override { return rows; }
    void ReloadSurfacesList() override { ++listReloads; }
    void SetCubeImageFieldIndex(int face, const QImage& image) override { imageWells.emplace_back(face, image.isNull()); }
    std::vector<int> rows;
    int listReloads = 0;
    std::vector<std::pair<int, bool>> imageWells; // face, thumbnail empty
};

class FacesTest : public factorytest::FactoryTimelineTest {
protected:
    void SetUp() override
    {
        FactoryTimelineTest::SetUp();
        mMain->setMInspectorObj(&mRows);
        cube = step([&] { return mDoc->NewCube(); });
        rect = step([&] { return mDoc->NewRectangle(); });
        ASSERT_TRUE(cube && rect);
        // The cube last: it is the current object.
        mSprites->SelectSprite(rect->mSpriteOfItem(), false);
        mSprites->SelectSprite(cube->mSpriteOfItem(), true);
        ASSERT_EQ(gSpritesSelectedSprite, cube->mSpriteOfItem());
        ASSERT_EQ(mSprites->AllSelectedSpritesSortedBySelection().size(), 2u);
    }
    void TearDown() override
    {
        mMain->setMInspectorObj(mInspector.get());
        FactoryTimelineTest::TearDown();
    }
    static GVGLObject* cast(GVTreeNode* item) { return item->mSpriteOfItem()->mCastOfSprite(); }
    // The faces of the object whose colour is c.
    static std::vector<int> facesColoured(GVTreeNode* item, const QColor& c)
    {
        std::vector<int> faces;
        for (int f = 0; f < cast(item)->mTotSurfaces(); ++f)
            if (cast(item)->GetColorFromFace(f).rgb() == c.rgb())
                faces.push_back(f);
        return faces;
    }
    static std::vector<int> facesWithPicture(GVTreeNode* item, const QString& path)
    {
        std::vector<int> faces;
        for (int f = 0; f < cast(item)->mTotSurfaces(); ++f)
            if (cast(item)->GetPathNameOfFace(f, 0) == path)
                faces.push_back(f);
        return faces;
    }

    SurfaceListInspector mRows;
    GVTreeNode* cube = nullptr;
    GVTreeNode* rect = nullptr;
    testsupport::ScratchDir mDir;
};

} // namespace

TEST_F(FacesTest, AColourGoesToTheFaceOrWithShiftToAllFacesOfTheMultiSelection)
{
    const Dict start = tree();
    // Face 2 of the cube; the rectangle has no face 2.
    step([&] { mDoc->SetColor(Qt::red, 2); return 0; });
    EXPECT_EQ(facesColoured(cube, Qt::red), std::vector<int>{2});
    EXPECT_TRUE(facesColoured(rect, Qt::red).empty());
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Color"));

    // With Shift, every face of every object that can take face 0.
    mMain->modifierFlags = platform::input::ShiftKeyMask;
    step([&] { mDoc->SetColor(Qt::blue, 0); return 0; });
    mMain->modifierFlags = 0;
    EXPECT_EQ(facesColoured(cube, Qt::blue).size(), size_t(cast(cube)->mTotSurfaces()));
    EXPECT_EQ(facesColoured(rect, Qt::blue).size(), size_t(cast(rect)->mTotSurfaces()));

    (void)start;
}

TEST_F(FacesTest, AColourReachesTheObjectsInsideASelectedFolder)
{
    GVTreeNode* folder = step([&] { return mDoc->NewGroupToParent(root(), -1); });
    ASSERT_NE(folder, nullptr);
    GVTreeNode* inner = step([&] {
        return mSprites->AddNewItemWithDict(mFactory->MakeKindDict(4003), folder, 0);
    });
    ASSERT_NE(inner, nullptr);
    mSprites->SelectSprite(folder->mSpriteOfItem(), false);
    mSprites->SelectSprite(cube->mSpriteOfItem(), true);
    mMain->modifierFlags = platform::input::ShiftKeyMask;
    step([&] { mDoc->SetColor(Qt::green, 1); return 0; });
    mMain->modifierFlags = 0;
    EXPECT_EQ(facesColoured(inner, Qt::green).size(), size_t(cast(inner)->mTotSurfaces()));
    EXPECT_EQ(facesColoured(cube, Qt::green).size(), size_t(cast(cube)->mTotSurfaces()));
    EXPECT_TRUE(facesColoured(rect, Qt::green).empty());
}
