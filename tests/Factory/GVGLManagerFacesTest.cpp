// The face colour and texture commands on the selection: which faces of
// which selected objects change (Shift, the surface list's rows, objects
// that cannot take the face, folders), the inspector's wells and the undo
// of a texture, and the inset of a movie over a texture below.
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Objects/GVGLTexture.h"
#include "Platform/UI/InputMapping.h"
#include "tests/Factory/FactoryTestSupport.h"
#include "tests/Objects/FakeTextures.h"
#include "tests/TestSupport.h"

#include <QFile>
#include <QImage>

#include <array>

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
        // The document controller loads the faces' pictures.
        mMain->setMDocObj(mDoc.get());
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
        // The sprites give their pictures back while the document
        // controller still exists.
        mSprites->ReleaseRootNode();
        mMain->setMDocObj(nullptr);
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

// ---- the texture commands

namespace {

QString solidPicture(const testsupport::ScratchDir& dir, const QString& name, QColor colour)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(colour);
    const QString path = dir.file(name);
    return picture.save(path) ? path : QString();
}

} // namespace

TEST_F(FacesTest, APictureGoesToTheFaceAndTheSelectedRowsOfEverySelectedObjectAsOneUndoStep)
{
    const QString red = solidPicture(mDir, QStringLiteral("red.png"), Qt::red);
    ASSERT_FALSE(red.isEmpty());
    const Dict before = tree();
    const int steps = um->undoCount();

    // Face 2 with rows 0 and 4: the rectangle has no face 2 and is left
    // alone.
    mRows.rows = {0, 4};
    step([&] { mDoc->SetTexPath(red, 2, 0); return 0; });
    EXPECT_EQ(facesWithPicture(cube, red), (std::vector<int>{0, 2, 4}));
    EXPECT_TRUE(facesWithPicture(rect, red).empty());
    ASSERT_NE(cast(cube)->GetTexObjOfFace(2, 0), nullptr);
    EXPECT_EQ(um->undoCount(), steps + 1);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Set Texture"));
    // The well of face 2 shows the new picture; the list redraws.
    ASSERT_FALSE(mRows.imageWells.empty());
    EXPECT_EQ(mRows.imageWells.back(), std::make_pair(2, false));
    EXPECT_GE(mRows.listReloads, 1);

    // Face 0 with row 1: both objects take faces 0 and 1.
    const QString green = solidPicture(mDir, QStringLiteral("green.png"), Qt::green);
    mRows.rows = {1};
    step([&] { mDoc->SetTexPath(green, 0, 0); return 0; });
    EXPECT_EQ(facesWithPicture(cube, green), (std::vector<int>{0, 1}));
    EXPECT_EQ(facesWithPicture(rect, green), (std::vector<int>{0, 1}));
    EXPECT_EQ(facesWithPicture(cube, red), (std::vector<int>{2, 4}));
    const Dict after = tree();

    um->undo();
    EXPECT_TRUE(facesWithPicture(cube, green).empty());
    EXPECT_EQ(facesWithPicture(cube, red), (std::vector<int>{0, 2, 4}));
    um->undo();
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(cast(cube)->GetTexObjOfFace(2, 0), nullptr);
    um->redo();
    um->redo();
    EXPECT_EQ(tree(), after);
}

TEST_F(FacesTest, ShiftPutsThePictureOnAllFacesAndAnEmptyPathClearsIt)
{
    const QString blue = solidPicture(mDir, QStringLiteral("blue.png"), Qt::blue);
    mRows.rows = {3};
    mMain->modifierFlags = platform::input::ShiftKeyMask;
    step([&] { mDoc->SetTexPath(blue, 1, 0); return 0; });
    mMain->modifierFlags = 0;
    EXPECT_EQ(facesWithPicture(cube, blue).size(), size_t(cast(cube)->mTotSurfaces()));
    EXPECT_EQ(facesWithPicture(rect, blue).size(), size_t(cast(rect)->mTotSurfaces()));

    // The well's delete clears face 1 (and the selected row 3) and shows
    // an empty well.
    step([&] { mDoc->SetTexPath(QString(), 1, 0); return 0; });
    EXPECT_EQ(cast(cube)->GetPathNameOfFace(1, 0), QString());
    EXPECT_EQ(cast(cube)->GetPathNameOfFace(3, 0), QString());
    EXPECT_EQ(cast(cube)->GetPathNameOfFace(0, 0), blue);
    EXPECT_EQ(cast(rect)->GetPathNameOfFace(1, 0), QString());
    EXPECT_EQ(mRows.imageWells.back(), std::make_pair(1, true));
}

TEST_F(FacesTest, WithoutACurrentObjectATextureChangesNothing)
{
    const QString picture = solidPicture(mDir, QStringLiteral("wall.png"), Qt::yellow);
    mSprites->SelectSprite(nullptr, false);
    const Dict before = tree();
    const int steps = um->undoCount();
    step([&] { mDoc->SetTexPath(picture, 2, 0); return 0; });
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(um->undoCount(), steps);
}

TEST_F(FacesTest, ATextureDictionaryGoesToTheSelectedRowsOnlyOrToItsFace)
{
    const QString red = solidPicture(mDir, QStringLiteral("red.png"), Qt::red);
    const Dict texDict{{"mapPath", red}, {"mapOn", true}, {"mapFillMode", 2}};
    const int steps = um->undoCount();

    // Rows 0 and 4 selected: those faces, not the well's face 2.
    mRows.rows = {0, 4};
    EXPECT_TRUE(mDoc->SetTexDict(texDict, 2, 0));
    EXPECT_EQ(facesWithPicture(cube, red), (std::vector<int>{0, 4}));
    // The rectangle cannot take face 2, so it is skipped.
    EXPECT_TRUE(facesWithPicture(rect, red).empty());
    EXPECT_EQ(cast(cube)->Slot(4, 0)->fillMode, 2);

    // No row selected: the well's own face.
    mRows.rows.clear();
    EXPECT_TRUE(mDoc->SetTexDict(texDict, 1, 0));
    EXPECT_EQ(facesWithPicture(cube, red), (std::vector<int>{0, 1, 4}));
    EXPECT_EQ(facesWithPicture(rect, red), (std::vector<int>{1}));
    // No undo step of its own.
    EXPECT_EQ(um->undoCount(), steps);

    // A face the current object cannot take, or no current object: false.
    EXPECT_FALSE(mDoc->SetTexDict(texDict, 9, 0));
    mSprites->SelectSprite(nullptr, false);
    EXPECT_FALSE(mDoc->SetTexDict(texDict, 0, 0));
}

// ---- the movie inset

namespace {

QString fileWith(const testsupport::ScratchDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.file(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? file.fileName() : QString();
}

} // namespace

TEST_F(FacesTest, AMovieThatLeavesItsSlotEmptyOverATextureBelowShowsInset)
{
    // Movies whose name says "broken" do not load: their slot keeps the
    // path but holds no texture object right after it is set.
    GVGLManager::TextureFactories factories;
    factories.movie = [](const QString& path, bool) -> std::unique_ptr<GVGLTexture> {
        if (path.contains(QStringLiteral("broken")))
            return nullptr;
        return std::make_unique<texturetest::PlainMovie>(path, texturetest::Sizes{64, 48});
    };
    mDoc->setTextureFactories(std::move(factories));
    const QString picture = solidPicture(mDir, QStringLiteral("below.png"), Qt::blue);
    const QString broken = fileWith(mDir, QStringLiteral("broken.mov"), "not a movie");
    const QString playing = fileWith(mDir, QStringLiteral("playing.mov"), "plays");
    const QString badPicture = fileWith(mDir, QStringLiteral("bad.png"), "not a picture");
    ASSERT_FALSE(picture.isEmpty() || broken.isEmpty() || playing.isEmpty() || badPicture.isEmpty());

    const struct Case {
        const char* what;
        QString below; // set first into slot - 1 of faces 2 and 4 (empty: nothing)
        QString path;  // then set into the slot of face 2 with rows 0 and 4
        int slot;
        bool inset;
    } cases[] = {
        {"a movie that leaves its slot empty over a picture", picture, broken, 1, true},
        {"a movie that loads over a picture", picture, playing, 1, false},
        {"a movie that leaves its slot empty over nothing", QString(), broken, 1, false},
        {"a picture that does not load over a picture", picture, badPicture, 1, false},
        {"a movie that leaves slot 0 empty", QString(), broken, 0, false},
        {"a movie that leaves slot 2 empty over a movie", playing, broken, 2, true},
    };
    const std::array<float, 4> whole{0.0f, 0.0f, 1.0f, 1.0f};
    const std::array<float, 4> inset{0.05f, 0.05f, 0.9f, 0.9f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GVTreeNode* box = step([&] { return mDoc->NewCube(); });
        ASSERT_NE(box, nullptr);
        mSprites->SelectSprite(box->mSpriteOfItem(), false);
        GVGLObject* object = cast(box);
        if (!c.below.isEmpty()) {
            mRows.rows = {4};
            step([&] { mDoc->SetTexPath(c.below, 2, c.slot - 1); return 0; });
            ASSERT_NE(object->GetTexObjOfFace(2, c.slot - 1), nullptr);
            ASSERT_NE(object->GetTexObjOfFace(4, c.slot - 1), nullptr);
        }
        // Repeat, so that the inset's clamp to border shows.
        for (int face : {0, 2, 4})
            object->SetTexFillMode(2, face, c.slot);
        mRows.rows = {0, 4};
        step([&] { mDoc->SetTexPath(c.path, 2, c.slot); return 0; });
        // Face 0 has nothing below: never inset.
        for (int face : {2, 4, 0}) {
            const bool expected = c.inset && face != 0;
            const GVTextureSlot* slot = object->Slot(face, c.slot);
            ASSERT_NE(slot, nullptr);
            EXPECT_EQ(slot->mapPath, c.path) << "face " << face;
            EXPECT_EQ(slot->fillMode, expected ? 1 : 2) << "face " << face;
            for (int i = 0; i < 4; ++i)
                EXPECT_FLOAT_EQ(slot->mapRect[size_t(i)], expected ? inset[size_t(i)] : whole[size_t(i)])
                    << "face " << face << " value " << i;
        }
    }
}
