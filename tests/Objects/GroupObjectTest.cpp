// The folder cast: its dictionary and class answers, sizes in percent,
// passing render switches to its members, marking members for the
// selection box, and the box itself (none for a folder whose members drew
// nothing).
#include "tests/Objects/CastTestSupport.h"

#include "Classes/Document/GVGLManager.h"

using namespace casttest;

namespace {

bool isFolderColour(QRgb pixel)
{
    // The folder outline colour (0, 0.2, 1).
    return qRed(pixel) < 30 && qBlue(pixel) > 200;
}

int countFolderColoured(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += isFolderColour(image.pixel(x, y)) ? 1 : 0;
    return n;
}

} // namespace

using GroupObject = CastFixture;

TEST_F(GroupObject, DictionaryAndClassAnswers)
{
    buildTree({folder(0, 100, folderParams(), Array{})});
    GVGLObject* g = sprite({0})->mCastOfSprite();
    ASSERT_NE(dynamic_cast<GVGLGroup*>(g), nullptr);
    EXPECT_EQ(sprite({0})->mSpriteKind(), 0);
    EXPECT_EQ(g->mTotSurfaces(), 0);
    EXPECT_EQ(g->GetSlices(), -1);
    EXPECT_FALSE(g->CanMapFace(0));
    EXPECT_TRUE(g->AcceptsValuesOnPos(16));
    EXPECT_FALSE(g->AcceptsValuesOnPos(17));
    const Dict d = g->GetCastDict();
    EXPECT_EQ(platform::dictGet(d, QStringLiteral("className")).toString(), QStringLiteral("GVGLGroup"));
    EXPECT_FALSE(d.count(QStringLiteral("mSurfacesArray")));

    GVParameterFlags flags;
    GVGLGroup::GetCastParameterFlags(flags);
    for (int n = 0; n < kGVParameterCount; ++n)
        EXPECT_EQ(flags[static_cast<size_t>(n)], (n <= 16 || n == 75) ? 1 : 0) << n;
}

TEST_F(GroupObject, SizesArePercentagesThatScaleTheMembers)
{
    CASTTEST_REQUIRE_GL();
    const Array members{quad(0, 100, baseParams())};
    buildTree({folder(0, 100, folderParams({{6, 200.0}}), members)});
    play(0);
    TestQuadCast* m = cast({0, 0});
    ASSERT_EQ(m->drawFacesCalls, 1);
    EXPECT_NEAR(m->lastModelView[0], 2.0, 1e-6);
    EXPECT_NEAR(m->lastModelView[5], 1.0, 1e-6);
    EXPECT_FLOAT_EQ(sprite({0})->mCastOfSprite()->GetSizeW2(), 2.0f);
}

TEST_F(GroupObject, RenderSwitchesGoToMembersInTheFoldersRange)
{
    // Members starting at 0, 50 (a nested folder with its own member) and
    // 400, in a folder running from 0 to 300.
    const Array nested{quad(60, 100, baseParams())};
    const Array members{quad(0, 100, baseParams()), folder(50, 200, folderParams(), nested),
                        quad(400, 100, baseParams())};
    buildTree({folder(0, 300, folderParams(), members)});
    GVGLObject* g = sprite({0})->mCastOfSprite();

    g->SetDepth(false);
    g->SetShowInternalFaces(true);
    g->SetReceiveLights(true);
    EXPECT_FALSE(cast({0, 0})->GetDepth());
    EXPECT_FALSE(cast({0, 1, 0})->GetDepth());
    EXPECT_TRUE(cast({0, 2})->GetDepth());
    EXPECT_TRUE(cast({0, 0})->GetShowInternalFaces());
    EXPECT_TRUE(cast({0, 1, 0})->GetReceiveLights());
    EXPECT_FALSE(cast({0, 2})->GetReceiveLights());
}

TEST_F(GroupObject, SelectionMarksEveryMemberAndDeselectionClearsTheMarks)
{
    const Array nested{quad(0, 100, baseParams())};
    const Array members{quad(0, 100, baseParams()), folder(0, 100, folderParams(), nested)};
    buildTree({folder(0, 100, folderParams(), members), quad(0, 100, baseParams())});
    auto* g = dynamic_cast<GVGLGroup*>(sprite({0})->mCastOfSprite());
    auto* inner = dynamic_cast<GVGLGroup*>(sprite({0, 1})->mCastOfSprite());
    ASSERT_NE(g, nullptr);

    g->SetSelected(true);
    EXPECT_EQ(cast({0, 0})->BoundingBoxFolder(), g);
    EXPECT_EQ(inner->BoundingBoxFolder(), g);
    EXPECT_EQ(cast({0, 1, 0})->BoundingBoxFolder(), g);
    EXPECT_EQ(g->BoundingBoxFolder(), nullptr);
    EXPECT_EQ(cast({1})->BoundingBoxFolder(), nullptr);
    EXPECT_FALSE(g->HasBoundingBox());

    g->SetSelected(false);
    EXPECT_EQ(cast({0, 0})->BoundingBoxFolder(), nullptr);
    EXPECT_EQ(cast({0, 1, 0})->BoundingBoxFolder(), nullptr);

    g->SetSelectedMulti(true);
    EXPECT_EQ(cast({0, 0})->BoundingBoxFolder(), g);
    EXPECT_EQ(g->mStrokeColor(), gMultiSelectionColor);

    // Asked as any cast (as the sprite tree holds it), the folder still
    // marks and unmarks its members; an object that is no folder has none
    // and keeps its own mark.
    GVGLObject* asCast = g;
    asCast->SetMakeBoundingBox(false);
    EXPECT_EQ(cast({0, 0})->BoundingBoxFolder(), nullptr);
    asCast->SetMakeBoundingBox(true);
    EXPECT_EQ(cast({0, 1, 0})->BoundingBoxFolder(), g);
    GVGLObject* member = cast({0, 0});
    member->SetMakeBoundingBox(false);
    EXPECT_EQ(member->BoundingBoxFolder(), g);
}

TEST_F(GroupObject, SelectedFolderBoxesWhatItsMembersDrew)
{
    CASTTEST_REQUIRE_GL();
    // Members of half size 0.25 at x = -0.5 and +0.25 (one turned about
    // z, which a box of its corners still bounds), in a folder at half
    // scale shifted up by 0.1.
    const Array members{quad(0, 100, baseParams({{0, -0.5}, {6, 0.5}, {7, 0.5}, {8, 0.5}})),
                        quad(0, 100, baseParams({{0, 0.25}, {1, 0.2}, {6, 0.5}, {7, 0.5}, {8, 0.5}, {5, 90.0}})),
                        quad(500, 100, baseParams())};
    buildTree({folder(0, 100, folderParams({{1, 0.1}, {6, 50.0}, {7, 50.0}, {8, 50.0}}), members)});
    auto* g = dynamic_cast<GVGLGroup*>(sprite({0})->mCastOfSprite());
    g->SetSelected(true);
    play(10);
    ASSERT_TRUE(g->HasBoundingBox());
    // In the folder's own frame (before its half scale).
    EXPECT_NEAR(g->mSelectedGroupBoxMin()[0], -0.75f, 1e-5);
    EXPECT_NEAR(g->mSelectedGroupBoxMax()[0], 0.5f, 1e-5);
    EXPECT_NEAR(g->mSelectedGroupBoxMin()[1], -0.25f, 1e-5);
    EXPECT_NEAR(g->mSelectedGroupBoxMax()[1], 0.45f, 1e-5);
    EXPECT_NEAR(g->mSelectedGroupBoxMin()[2], -0.25f, 1e-5);
    EXPECT_NEAR(g->mSelectedGroupBoxMax()[2], 0.25f, 1e-5);
    EXPECT_GT(countFolderColoured(readFrame()), 0);
}

TEST_F(GroupObject, FolderWhoseMembersDrewNothingDrawsNoBox)
{
    CASTTEST_REQUIRE_GL();
    for (const bool withLateMember : {false, true}) {
        SCOPED_TRACE(withLateMember);
        startFrame();
        // A wide perspective: the reset extremes of the box would show as a
        // square around the middle of the frame.
        glMatrixMode(GL_PROJECTION);
        glFrustum(-2, 2, -2, 2, 1, 1e7);
        glMatrixMode(GL_MODELVIEW);
        Array members;
        if (withLateMember)
            members.push_back(quad(500, 100, baseParams()));
        buildTree({folder(0, 100, folderParams(), members)});
        auto* g = dynamic_cast<GVGLGroup*>(sprite({0})->mCastOfSprite());
        g->SetSelected(true);
        play(10);
        EXPECT_FALSE(g->HasBoundingBox());
        const QImage frame = readFrame();
        int lit = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                lit += (frame.pixel(x, y) & 0xFFFFFF) != 0 ? 1 : 0;
        EXPECT_EQ(lit, 0);
    }
}

TEST_F(GroupObject, MembersForgetAFolderCastThatGoes)
{
    const Array members{quad(0, 100, baseParams())};
    buildTree({folder(0, 100, folderParams(), members)});
    sprite({0})->mCastOfSprite()->SetSelected(true);
    ASSERT_NE(cast({0, 0})->BoundingBoxFolder(), nullptr);
    // The folder's cast is rebuilt from its dictionary (as undo does).
    const Dict castDict = sprite({0})->mCastOfSprite()->GetCastDict();
    ASSERT_TRUE(sprite({0})->CreateCastFromDict(castDict));
    EXPECT_EQ(cast({0, 0})->BoundingBoxFolder(), nullptr);
}
