// The Edit menu over the inspector's surfaces list: with rows of an
// imported mesh selected its items are titled for surfaces and act on
// them, each paste and delete one undo step; otherwise they are the
// sprites' commands again.
#include "tests/Shell/GVMainTestSupport.h"

#include "tests/Objects/MeshBytes.h"

#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Inspector/ANTexturesOptions.h"
#include "Classes/Inspector/GVInspectorSurfaces.h"
#include "Classes/Shell/InertCommands.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Platform/UndoManager.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>

using namespace shelltest;
using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

class SurfaceEditCommands : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        launch();
        mMain->SetDocumentState(QStringLiteral("/tmp/x.anm"), true, true, false);
        Array surfaces;
        for (int i = 0; i < 3; ++i)
            surfaces.push_back(Value(Dict{{"name", QStringLiteral("part%1").arg(i)},
                                          {"vertexesData", meshtest::FloatBytes({0, 0, float(i), 1, 0, 0, 0, 1, 0})},
                                          {"facesData", meshtest::IndexBytes({0, 1, 2})}}));
        const Dict castDict{{"className", QStringLiteral("GVGL3DS")}, {"mSurfacesArray", surfaces}};
        const Dict mesh{{"kind", 25},
                        {"name", QStringLiteral("Mesh")},
                        {"spriteDict", Dict{{"start", 0}, {"duration", 100}, {"castDict", castDict}}}};
        const Dict cube{{"kind", 4},
                        {"name", QStringLiteral("Cube")},
                        {"spriteDict",
                         Dict{{"start", 0}, {"duration", 100}, {"castDict", Dict{{"className", QStringLiteral("GVGLCube")}}}}}};
        ASSERT_TRUE(mMain->oSpritesObj()->LoadSpritesDict(Dict{{"subItems", Array{mesh, cube}}}));
        for (GVSprite* s : mMain->oSpritesObj()->SpritesDescendentOfItem(mMain->oSpritesObj()->mRootNode()))
            (s->name() == QStringLiteral("Mesh") ? mMesh : mCube) = s;
        ASSERT_NE(mMesh, nullptr);
        ASSERT_NE(mCube, nullptr);
        makeCurrent(mMesh);
        ANUndo::sharedUndoManager()->removeAllActions();
    }
    void makeCurrent(GVSprite* s)
    {
        mMain->oSpritesObj()->SelectSprites({s}, false);
        CurrentSprite = s;
        mMain->mInspectorObj()->EnableOutlets();
    }
    QString title(int tag)
    {
        QAction* item = mMain->menuItemWithTag(tag);
        if (!item)
            return QString();
        mMain->validateMenuItem(item);
        return item->text();
    }
    void run(int tag)
    {
        QAction* item = mMain->menuItemWithTag(tag);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(mMain->validateMenuItem(item)) << tag;
        item->trigger();
        QApplication::processEvents();
    }
    GVInspector* inspector() const { return mMain->mInspectorObj(); }
    int faces() const { return mMesh->mCastOfSprite()->mTotSurfaces(); }

    GVSprite* mMesh = nullptr;
    GVSprite* mCube = nullptr;
};

} // namespace

TEST_F(SurfaceEditCommands, TitlesFollowTheSelectedRowsOfAMesh)
{
    EXPECT_EQ(title(GVMain::kTagCopy), QStringLiteral("Copy"));
    inspector()->SelectSurfacesListRows({1});
    EXPECT_EQ(title(GVMain::kTagCut), QStringLiteral("Cut Surface"));
    EXPECT_EQ(title(GVMain::kTagCopy), QStringLiteral("Copy Surface"));
    EXPECT_EQ(title(GVMain::kTagDelete), QStringLiteral("Delete Surface"));
    inspector()->SelectSurfacesListRows({0, 2});
    EXPECT_EQ(title(GVMain::kTagCut), QStringLiteral("Cut Surfaces"));
    EXPECT_EQ(title(GVMain::kTagCopy), QStringLiteral("Copy Surfaces"));
    EXPECT_EQ(title(GVMain::kTagDelete), QStringLiteral("Delete Surfaces"));
    QApplication::clipboard()->clear();
    EXPECT_EQ(title(GVMain::kTagPaste), QStringLiteral("Paste"));
    run(GVMain::kTagCopy);
    EXPECT_EQ(title(GVMain::kTagPaste), QStringLiteral("Paste Surfaces"));
    // A cube takes no surfaces: the items are the sprites' again.
    makeCurrent(mCube);
    inspector()->SelectSurfacesListRows({1});
    EXPECT_EQ(title(GVMain::kTagCopy), QStringLiteral("Copy"));
    EXPECT_EQ(title(GVMain::kTagDelete), QStringLiteral("Delete"));
    EXPECT_EQ(title(GVMain::kTagPaste), QStringLiteral("Paste"));
}

TEST_F(SurfaceEditCommands, PasteAndDeleteOfSurfacesAreUndoSteps)
{
    platform::UndoManager* um = ANUndo::sharedUndoManager();
    inspector()->SelectSurfacesListRows({0, 1});
    run(GVMain::kTagCopy);
    run(GVMain::kTagPaste);
    ASSERT_EQ(faces(), 5);
    EXPECT_EQ(inspector()->SelectedSurfaceRows(), (std::vector<int>{3, 4}));
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Paste Surfaces"));
    um->undo();
    EXPECT_EQ(faces(), 3);
    um->redo();
    EXPECT_EQ(faces(), 5);

    inspector()->EnableOutlets();
    inspector()->SelectSurfacesListRows({4});
    run(GVMain::kTagDelete);
    EXPECT_EQ(faces(), 4);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Delete Surface"));
    // The mesh sprite itself is still there.
    EXPECT_EQ(mMain->oSpritesObj()->SpritesDescendentOfItem(mMain->oSpritesObj()->mRootNode()).size(), 2u);
    um->undo();
    EXPECT_EQ(faces(), 5);
    EXPECT_EQ(mMesh->mCastOfSprite()->GetSurfaceName(4), QStringLiteral("part1"));
}

TEST_F(SurfaceEditCommands, SelectedRowsOfAMeshBecomeANewSprite)
{
    inspector()->SelectSurfacesListRows({0, 2});
    run(GVMain::kTagSurfacesToNewSprite);
    const std::vector<GVSprite*> sprites =
        mMain->oSpritesObj()->SpritesDescendentOfItem(mMain->oSpritesObj()->mRootNode());
    ASSERT_EQ(sprites.size(), 3u);
    GVSprite* made = nullptr;
    for (GVSprite* s : sprites)
        if (s != mMesh && s != mCube)
            made = s;
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->mCastOfSprite(), nullptr);
    EXPECT_EQ(made->mCastOfSprite()->mTotSurfaces(), 2);
    EXPECT_EQ(made->mCastOfSprite()->GetSurfaceName(1), QStringLiteral("part2"));
    // The surfaces move: the mesh keeps the one left.
    EXPECT_EQ(faces(), 1);
    EXPECT_EQ(mMesh->mCastOfSprite()->GetSurfaceName(0), QStringLiteral("part1"));
}

TEST_F(SurfaceEditCommands, TheWindowMenuOpensTheTextureOptionsOnTheCurrentSprite)
{
    EXPECT_FALSE(inertcommands::isInert(ANMenuTags::kTagTexturesOptionsWindow));
    run(ANMenuTags::kTagTexturesOptionsWindow);
    ANTexturesOptions* options = mMain->mTexturesOptionsObj();
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->isWindowVisible());
    EXPECT_EQ(options->mCastInEdiding(), mMesh->mCastOfSprite());
    EXPECT_EQ(int(options->rowControllers().size()), 3);
    options->CloseTexturesOptionsWindow();
    EXPECT_FALSE(options->isWindowVisible());
}
