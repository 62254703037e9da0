// Picking on the stage: the selection pass, the ranking of hits, the
// reading of hit records and the face pick.
#include "tests/Stage/StageInteractionSupport.h"

using namespace stagetest;

namespace {

class StagePickingTest : public InteractionFixture {};

TEST_F(StagePickingTest, TheNearerOfTwoQuadsWhateverTheDrawingOrder)
{
    STAGE_REQUIRE_GL(view);
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst);
        const Dict nearQuad = withZ(quadItem("Near", 0, 0, 100, QColor(255, 0, 0)), 50);
        const Dict farQuad = withZ(quadItem("Far", 20, 0, 100, QColor(0, 255, 0)), 0);
        ASSERT_TRUE(open(nearFirst ? Array{nearQuad, farQuad} : Array{farQuad, nearQuad}));
        view->CameraSetView(0);
        std::vector<GVPickHit> hits;
        GVSprite* picked = view->PickSpriteAtPoint(at(10, 0), false, hits);
        ASSERT_NE(picked, nullptr);
        ASSERT_EQ(hits.size(), 2u);
        EXPECT_EQ(picked->name(), QStringLiteral("Near"));
        // The ranked hits carry their sprites, the chosen first.
        EXPECT_EQ(hits[0].sprite, picked);
        EXPECT_EQ(hits[1].sprite, spriteNamed("Far"));
        // The second-ranked is the far one.
        GVSprite* second = view->PickSpriteAtPoint(at(10, 0), true, hits);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->name(), QStringLiteral("Far"));
        // Where only the far one lies, it is the only hit.
        GVSprite* only = view->PickSpriteAtPoint(at(65, 0), false, hits);
        ASSERT_NE(only, nullptr);
        EXPECT_EQ(only->name(), QStringLiteral("Far"));
        EXPECT_EQ(hits.size(), 1u);
        // Empty stage.
        EXPECT_EQ(view->PickSpriteAtPoint(at(-120, 80), false, hits), nullptr);
        EXPECT_TRUE(hits.empty());
        EXPECT_EQ(view->pickMode(), PickMode::None);
        // A click selects the nearer one through real events.
        click(at(10, 0));
        ASSERT_EQ(selection().size(), 1u);
        EXPECT_EQ(selection()[0]->name(), QStringLiteral("Near"));
    }
}

TEST_F(StagePickingTest, LockedSpriteIsNeverPickedWhileEditing)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({withZ(quadItem("Top", 0, 0, 100, QColor(255, 0, 0)), 50),
                      quadItem("Below", 0, 0, 100, QColor(0, 255, 0))}));
    view->CameraSetView(0);
    spriteNamed("Top")->mItem()->SetLocked(true);
    std::vector<GVPickHit> hits;
    GVSprite* picked = view->PickSpriteAtPoint(at(0, 0), false, hits);
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->name(), QStringLiteral("Below"));
    EXPECT_EQ(hits.size(), 1u);
}

// Hit records as the selection mode writes them: count, min, max, names.
std::vector<unsigned> records(std::initializer_list<std::vector<unsigned>> list)
{
    std::vector<unsigned> out;
    for (const std::vector<unsigned>& r : list)
        out.insert(out.end(), r.begin(), r.end());
    return out;
}

TEST_F(StagePickingTest, RankingOfHitRecords)
{
    ASSERT_TRUE(open({quadItem("A", 0, 0, 10, Qt::red), quadItem("B", 0, 0, 10, Qt::green),
                      quadItem("C", 0, 0, 10, Qt::blue)}));
    std::vector<GVSprite*> picked = {spriteNamed("A"), spriteNamed("B"), spriteNamed("C")};
    const unsigned far = 0xF0000000u; // in the far half: a signed comparison ranks it first
    struct Case {
        const char* what;
        std::vector<bool> depthOn; // of A, B, C
        std::vector<unsigned> buffer;
        int hits;
        bool second;
        int expected;
    };
    const Case cases[] = {
        {"nearer wins, drawn first", {true, true, true}, records({{1, 100, 200, 0}, {1, 900, 900, 1}}), 2, false, 0},
        {"nearer wins, drawn last", {true, true, true}, records({{1, 900, 900, 0}, {1, 100, 200, 1}}), 2, false, 1},
        {"equal depths: later drawn", {true, true, true}, records({{1, 500, 500, 0}, {1, 500, 500, 1}}), 2, false, 1},
        {"far half ranks behind", {true, true, true}, records({{1, far, far, 0}, {1, 10, 10, 1}}), 2, false, 1},
        {"mixed: later drawn whatever depth", {true, false, true}, records({{1, 10, 10, 0}, {1, 900, 900, 1}}), 2,
         false, 1},
        {"untested: later drawn", {false, false, false}, records({{1, 10, 10, 0}, {1, 900, 900, 2}}), 2, false, 2},
        {"second object", {true, true, true}, records({{1, 100, 100, 0}, {1, 200, 200, 1}}), 2, true, 1},
        {"second with one hit", {true, true, true}, records({{1, 100, 100, 2}}), 1, true, 2},
        {"unknown names skipped", {true, true, true}, records({{1, 5, 5, 7}, {1, 50, 50, 1}}), 2, false, 1},
        {"no name at all", {true, true, true}, records({{0, 5, 5}}), 1, false, -1},
        // Records are read by their name counts: the top name counts.
        {"two names", {true, true, true}, records({{2, 5, 5, 0, 2}, {1, 50, 50, 1}}), 2, false, 2},
        // A record running past the buffer ends the reading.
        {"truncated", {true, true, true}, records({{1, 50, 50, 1}, {3, 5, 5, 0}}), 2, false, 1},
        {"overflow", {true, true, true}, records({{1, 50, 50, 1}}), -1, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t i = 0; i < 3; ++i)
            picked[i]->SetDepth(c.depthOn[i]);
        std::vector<GVPickHit> clicked;
        EXPECT_EQ(GVGLView::SortSelectedBuffer(c.buffer.data(), c.buffer.size(), c.hits, c.second, picked, clicked),
                  c.expected);
        // Every hit carries the sprite drawn under its name.
        for (const GVPickHit& h : clicked)
            EXPECT_EQ(h.sprite, picked[size_t(h.name)]) << h.name;
    }
    // Nothing picked: nothing whatever the buffer says.
    std::vector<GVPickHit> clicked;
    const std::vector<unsigned> one = records({{1, 1, 1, 0}});
    EXPECT_EQ(GVGLView::SortSelectedBuffer(one.data(), one.size(), 1, false, {}, clicked), -1);
    EXPECT_TRUE(clicked.empty());
}

TEST(StagePickingRanking, ConsistentOrderWhenTestedAndUntestedMix)
{
    // The pairwise ranking is cyclic here (A before B by depth, B before C
    // by name, C before A by name); the ranking stays one fixed order
    // whatever the input order.
    const GVPickHit a{1, 10, 1, nullptr}, b{3, 900, 1, nullptr}, c{2, 0, 0, nullptr};
    EXPECT_LT(GVGLView::CompareSelectionHits(a, b), 0);
    EXPECT_LT(GVGLView::CompareSelectionHits(b, c), 0);
    EXPECT_LT(GVGLView::CompareSelectionHits(c, a), 0);
    std::vector<std::vector<GVPickHit>> orders{{a, b, c}, {a, c, b}, {b, a, c}, {b, c, a}, {c, a, b}, {c, b, a}};
    std::vector<int> first;
    for (std::vector<GVPickHit>& order : orders) {
        GVGLView::RankSelectionHits(order);
        std::vector<int> names;
        for (const GVPickHit& h : order)
            names.push_back(h.name);
        if (first.empty())
            first = names;
        EXPECT_EQ(names, first);
    }
    // The depth-tested hits are nearest first among themselves; the
    // untested one keeps its place in the drawing order.
    EXPECT_EQ(first, (std::vector<int>{1, 2, 3}));
}

TEST_F(StagePickingTest, FacePickReturnsTheNearerFaceOrNone)
{
    STAGE_REQUIRE_GL(view);
    // A plain quad in front of the left part of the faces' object.
    ASSERT_TRUE(open({withClass(quadItem("Faces", 0, 0, 200, QColor(255, 255, 255)), kTwoFaceClass),
                      withZ(quadItem("Cover", -80, 0, 20, QColor(255, 0, 0)), 80)}));
    view->CameraSetView(0);
    GVSprite* faces = spriteNamed("Faces");
    ASSERT_NE(faces, nullptr);
    ASSERT_EQ(faces->mCastOfSprite()->mTotSurfaces(), 2);
    struct Case {
        double x;
        int expected;
    };
    // Face 1 is nearer where both lie (x -20 to 0); the cover in front of
    // face 0 is no face.
    const Case cases[] = {{-50, 0}, {50, 1000}, {-10, 1000}, {-80, 0}, {130, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        gPickPoint = view->ViewPointFromWidget(at(c.x, 0));
        EXPECT_EQ(view->SelectSurfaceOfSprite(faces, QPointF()), c.expected);
    }
    EXPECT_EQ(view->pickMode(), PickMode::None);
}

} // namespace

namespace {

// A click picks through the camera record the view draws with at that
// point of the frame, and each sprite named notes whether it is
// orthographic.
TEST_F(StagePickingTest, APickNotesWhetherTheCameraSeeingTheSpriteIsOrthographic)
{
    STAGE_REQUIRE_GL(view);
    Dict orthoCamera = cameraItemAt(QStringLiteral("Cam"), {0, 0, 928}, {0, 0, 0});
    Dict sprite = orthoCamera[QStringLiteral("spriteDict")].toDict();
    Dict cast = sprite[QStringLiteral("castDict")].toDict();
    cast[QStringLiteral("ortho")] = true;
    sprite[QStringLiteral("castDict")] = cast;
    orthoCamera[QStringLiteral("spriteDict")] = sprite;
    const struct {
        const char* name;
        int camera;
        bool withOrthoCamera;
        bool ortho;
    } cases[] = {
        {"front view", kViewFront, false, true},
        {"work view", kViewWork, false, false},
        {"sprites view", kViewSprites, false, false},
        {"sprites view through an orthographic camera", kViewSprites, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Dict quad = quadItem("Q", 0, 0, 100, QColor(255, 0, 0));
        ASSERT_TRUE(open(c.withOrthoCamera ? Array{orthoCamera, quad} : Array{quad}));
        view->CameraSetView(c.camera);
        GVSprite* q = spriteNamed("Q");
        q->SetLastCameraDrawMeOrtho(!c.ortho);
        click(at(0, 0));
        ASSERT_EQ(selection().size(), 1u);
        EXPECT_EQ(selection()[0], q);
        EXPECT_EQ(q->GetLastCameraDrawMeOrtho(), c.ortho);
    }
}

} // namespace
