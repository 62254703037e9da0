// Sibling cubes drawn together in one draw (CastDrawBatch), seen in the
// pixels of a real stage view: the same picture as the cubes drawn one by
// one up to rounding, the order and state of whatever breaks a run, the
// state left to the next object, folders, and picking.
#include "tests/Stage/StageInteractionSupport.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/CastDrawBatch.h"
#include "Classes/Objects/GVCastClasses.h"
#include "Platform/Archive.h"
#include "tests/TestSupport.h"

#include <algorithm>
#include <functional>
#include <cstdlib>

using namespace stagetest;

namespace {

// A cube (or another primitive kind) on the stage.
struct Piece {
    QString name;
    double x = 0, y = 0, z = 0;
    double side = 40;
    QString picture; // on every face; none when empty
    bool lit = false;
    double fade = 100;
    double turnX = 20, turnY = 30;
    QString colour = QStringLiteral("1 1 1 1");
    const char* className = "GVGLCube";
    int kind = 4;
    double start = 0;
};

Dict pieceItem(const Piece& p)
{
    Dict time{{QStringLiteral("kTimeGenPosX"), Value(p.x)},     {QStringLiteral("kTimeGenPosY"), Value(p.y)},
              {QStringLiteral("kTimeGenPosZ"), Value(p.z)},     {QStringLiteral("kTimeGenRotX"), Value(p.turnX)},
              {QStringLiteral("kTimeGenRotY"), Value(p.turnY)}, {QStringLiteral("kTimeGenSizX"), Value(p.side)},
              {QStringLiteral("kTimeGenSizY"), Value(p.side)},  {QStringLiteral("kTimeGenSizZ"), Value(p.side)},
              {QStringLiteral("kTimeGenAncX"), Value(50.0)},    {QStringLiteral("kTimeGenAncY"), Value(50.0)},
              {QStringLiteral("kTimeGenAncZ"), Value(50.0)},    {QStringLiteral("kTimeGenFade"), Value(p.fade)},
              {QStringLiteral("kTimeGenVolu"), Value(255.0)},
              {QStringLiteral("kTimeParSphereHAngle"), Value(360.0)},
              {QStringLiteral("kTimeParSphereVAngle"), Value(180.0)}};
    Array faces;
    for (int f = 0; f < 7; ++f) {
        Dict face{{QStringLiteral("gFaceOn"), Value(true)}, {QStringLiteral("gFaceColor"), Value(p.colour)}};
        if (!p.picture.isEmpty())
            face[QStringLiteral("gFaceTexturesArray")] = Array{Value(
                Dict{{QStringLiteral("mapPath"), Value(p.picture)}, {QStringLiteral("mapOn"), Value(true)}})};
        faces.emplace_back(std::move(face));
    }
    Dict cast{{QStringLiteral("className"), Value(QString::fromLatin1(p.className))},
              {QStringLiteral("mReceiveLights"), Value(p.lit)},
              {QStringLiteral("mSurfacesArray"), Value(std::move(faces))}};
    Dict sprite{{QStringLiteral("start"), Value(p.start)},
                {QStringLiteral("duration"), Value(1000.0)},
                {QStringLiteral("gTimeDict"), time},
                {QStringLiteral("castDict"), cast}};
    return Dict{{QStringLiteral("kind"), Value(p.kind)},
                {QStringLiteral("name"), Value(p.name)},
                {QStringLiteral("onOff"), Value(true)},
                {QStringLiteral("spriteDict"), sprite}};
}

// How two frames differ: pixels with any channel off, and the largest
// channel difference.
struct Difference {
    int pixels = 0;
    int largest = 0;
};

Difference compare(const QImage& a, const QImage& b, QRect area = QRect())
{
    Difference d;
    if (a.size() != b.size())
        return Difference{a.width() * a.height(), 255};
    if (area.isNull())
        area = a.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int off = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                      std::abs(qBlue(p) - qBlue(q))});
            if (off > 0) {
                ++d.pixels;
                d.largest = std::max(d.largest, off);
            }
        }
    return d;
}

int litPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) != 0;
    return n;
}

class CastBatchDrawingTest : public InteractionFixture {
protected:
    void SetUp() override
    {
        RegisterObjectCastClasses();
        InteractionFixture::SetUp();
        checker = picture(QStringLiteral("checker.png"), QColor(230, 40, 40), QColor(40, 40, 230));
        stripes = picture(QStringLiteral("other.png"), QColor(40, 200, 40), QColor(240, 240, 40));
    }
    void TearDown() override
    {
        InteractionFixture::TearDown();
    }
    // A 16 x 16 checker of two colours, four pixels a square.
    QString picture(const QString& name, QColor a, QColor b)
    {
        QImage image(16, 16, QImage::Format_RGB32);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                image.setPixelColor(x, y, ((x / 4 + y / 4) % 2) ? a : b);
        const QString path = mDir.file(name);
        return image.save(path) ? path : QString();
    }
    // The front view's frame with the casts drawn together or one by one;
    // `counts` gets the batches drawn in it.
    QImage frameDrawn(bool together, CastDrawBatch::Counts* counts = nullptr)
    {
        view->SetCastBatching(together);
        view->CameraSetView(0);
        view->ResetCastBatchCounts();
        const QImage image = frame();
        if (counts)
            *counts = view->castBatchCounts();
        view->SetCastBatching(true);
        return image;
    }
    // The pixels of a stage rectangle (front view, one unit a pixel).
    static QRect stageArea(double x, double y, double w, double h)
    {
        return QRect(int(kWidth / 2 + x - w / 2), int(kHeight / 2 - y - h / 2), int(w), int(h));
    }
    // Frames as one frame of casts drawn one by one, every cast in one
    // draw per frame: `frames` frames of `casts` casts.
    static bool everyDrawHolds(const CastDrawBatch::Counts& c, int casts)
    {
        return c.draws > 0 && c.casts == casts * c.draws;
    }

    testsupport::ScratchDir mDir;
    QString checker, stripes;
};

// Drawn together, a stage of many turned, textured cubes is the picture
// the cubes give drawn one by one, but for rounding along some edges.
TEST_F(CastBatchDrawingTest, ManyCubesLookAsTheyDoDrawnOneByOne)
{
    STAGE_REQUIRE_GL(view);
    Array items;
    int n = 0;
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 8; ++column, ++n) {
            Piece p;
            p.name = QStringLiteral("Cube %1").arg(n);
            p.x = -126 + 36 * column;
            p.y = -90 + 36 * row;
            p.z = -(n % 5) * 7.0;
            p.side = 28;
            p.turnX = (n * 37) % 360;
            p.turnY = (n * 53) % 360;
            p.picture = checker;
            items.push_back(pieceItem(p));
        }
    ASSERT_TRUE(open(items));
    CastDrawBatch::Counts together, alone;
    const QImage batched = frameDrawn(true, &together);
    const QImage oneByOne = frameDrawn(false, &alone);
    EXPECT_TRUE(everyDrawHolds(together, n)) << together.draws << " draws of " << together.casts;
    EXPECT_EQ(alone.draws, 0);
    const int lit = litPixels(oneByOne);
    ASSERT_GT(lit, kWidth * kHeight / 4) << "the cubes are not in view";
    const Difference d = compare(batched, oneByOne);
    std::printf("[          ] %d of %d lit pixels differ, by at most %d\n", d.pixels, lit, d.largest);
    EXPECT_LE(d.pixels, lit / 200) << "largest difference " << d.largest;
    EXPECT_LE(std::abs(litPixels(batched) - lit), lit / 500);
    // The same frame again draws the same pixels (the placed geometry is
    // kept, not placed again wrongly).
    EXPECT_EQ(compare(frameDrawn(true), batched).pixels, 0);
    // No client array stays on for the code that draws next.
    const platform::gl::ScopedContext self = view->SetSelfContext();
    ASSERT_TRUE(self.isValid());
    GLint active = 0;
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    for (int u = 0; u < 4; ++u) {
        glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY)) << "unit " << u;
    }
    glClientActiveTexture(GL_TEXTURE0);
}

// A cast that cannot join the run in the middle of it: the run is drawn
// before it and a new one starts after it, so it blends over and hides
// behind exactly what it does when every cast draws alone, with its own
// state; the object after the last run finds the state it expects.
TEST_F(CastBatchDrawingTest, ACastThatBreaksTheRunKeepsOrderAndState)
{
    STAGE_REQUIRE_GL(view);
    struct Case {
        const char* what;
        Piece breaker;
        bool selected;
        int draws; // per frame
        int casts;
    };
    Piece lit{QStringLiteral("X"), 0, 0, -10, 60, checker, true};
    Piece faded{QStringLiteral("X"), 0, 0, -10, 60, checker};
    faded.fade = 50;
    Piece other{QStringLiteral("X"), 0, 0, -10, 60, stripes};
    Piece sphere{QStringLiteral("X"), 0, 0, -10, 60, checker};
    sphere.className = "GVGLSphere";
    sphere.kind = 2;
    Piece plain{QStringLiteral("X"), 0, 0, -10, 60, checker};
    Piece seeThrough = plain;
    seeThrough.colour = QStringLiteral("1 1 1 0.5");
    const Case cases[] = {
        {"a see-through cube", seeThrough, false, 2, 8},
        {"a lit cube", lit, false, 2, 8},
        {"a half-faded cube", faded, false, 2, 8},
        {"a cube with another picture", other, false, 3, 9},
        {"a sphere", sphere, false, 2, 8},
        {"a selected cube", plain, true, 2, 8},
    };
    // The object after the runs: a lit untextured cube, away from the rest.
    Piece last{QStringLiteral("Last"), 0, 85, 0, 40, QString(), true};
    last.colour = QStringLiteral("0.2 0.9 0.3 1");
    ASSERT_TRUE(open({pieceItem(last)}));
    const QRect lastArea = stageArea(0, 85, 64, 64);
    const QImage lastAlone = frameDrawn(true);
    ASSERT_GT(litPixels(lastAlone.copy(lastArea)), 400) << "the last object is not in view";

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Array items;
        // Four cubes each side, the inner ones over the breaker's edges:
        // the left run in front of it, the right run behind it.
        for (int i = 0; i < 4; ++i)
            items.push_back(pieceItem(Piece{QStringLiteral("L%1").arg(i), -125 + 30.0 * i, -10, 20, 36, checker}));
        items.push_back(pieceItem(c.breaker));
        for (int i = 0; i < 4; ++i)
            items.push_back(pieceItem(Piece{QStringLiteral("R%1").arg(i), 35 + 30.0 * i, 10, -40, 36, checker}));
        items.push_back(pieceItem(last));
        ASSERT_TRUE(open(items));
        if (c.selected)
            mSprites->SelectSprite(spriteNamed(QStringLiteral("X")), false);
        CastDrawBatch::Counts together;
        const QImage batched = frameDrawn(true, &together);
        const QImage oneByOne = frameDrawn(false);
        ASSERT_GT(together.draws, 0);
        EXPECT_EQ(together.draws % c.draws, 0) << together.draws;
        EXPECT_EQ(together.casts, c.casts * (together.draws / c.draws)) << together.casts;
        const Difference d = compare(batched, oneByOne);
        EXPECT_LE(d.pixels, 60) << "largest difference " << d.largest;
        // Around the breaker's edges, where the runs overlap it.
        const Difference edges = compare(batched, oneByOne, stageArea(0, 0, 110, 90));
        EXPECT_LE(edges.pixels, 25) << "largest difference " << edges.largest;
        // The last object is drawn as it is on its own.
        EXPECT_EQ(compare(batched, lastAlone, lastArea).pixels, 0);
    }
}

// Members of a moved and turned folder are drawn together inside the
// folder's transform; what follows the folder, of every kind, finds the
// colour, units and matrices it would find alone.
TEST_F(CastBatchDrawingTest, RunsInsideAFolderAndWhatFollowsIt)
{
    STAGE_REQUIRE_GL(view);
    Array members;
    for (int i = 0; i < 5; ++i)
        members.push_back(pieceItem(Piece{QStringLiteral("M%1").arg(i), -60 + 30.0 * i, 0, 0, 24, checker}));
    Dict folder = folderItem(QStringLiteral("F"), members);
    {
        Dict sprite = folder[QStringLiteral("spriteDict")].toDict();
        Dict time = sprite[QStringLiteral("gTimeDict")].toDict();
        time[QStringLiteral("kTimeGenPosX")] = -40.0;
        time[QStringLiteral("kTimeGenPosY")] = -30.0;
        time[QStringLiteral("kTimeGenRotZ")] = 25.0;
        sprite[QStringLiteral("gTimeDict")] = time;
        folder[QStringLiteral("spriteDict")] = sprite;
    }
    struct Follower {
        const char* what;
        Dict item;
    };
    Piece unlitPlain{QStringLiteral("After"), 100, 70, 0, 40, {}};
    unlitPlain.colour = QStringLiteral("0.9 0.6 0.1 1");
    Piece litPlain = unlitPlain;
    litPlain.lit = true;
    Piece otherPicture = unlitPlain;
    otherPicture.picture = stripes;
    otherPicture.colour = QStringLiteral("1 1 1 1");
    const Follower followers[] = {
        {"an unlit cube without picture", pieceItem(unlitPlain)},
        {"a lit cube without picture", pieceItem(litPlain)},
        {"a cube with another picture", pieceItem(otherPicture)},
        {"a square that sets its own colour", quadItem(QStringLiteral("After"), 100, 70, 40, QColor(200, 50, 250))},
    };
    const QRect area = stageArea(100, 70, 70, 70);
    for (const Follower& f : followers) {
        SCOPED_TRACE(f.what);
        ASSERT_TRUE(open({f.item}));
        const QImage alone = frameDrawn(true);
        ASSERT_GT(litPixels(alone.copy(area)), 400) << "the follower is not in view";
        ASSERT_TRUE(open({folder, f.item}));
        CastDrawBatch::Counts together;
        const QImage batched = frameDrawn(true, &together);
        const QImage oneByOne = frameDrawn(false);
        ASSERT_GT(together.draws, 0);
        EXPECT_GE(together.casts, 5);
        EXPECT_EQ(compare(batched, alone, area).pixels, 0);
        const Difference d = compare(batched, oneByOne);
        EXPECT_GT(litPixels(batched), 2000) << "the folder's members are not in view";
        EXPECT_LE(d.pixels, 40) << "largest difference " << d.largest;
    }
}

// What changes between frames reaches the cubes drawn together: a cube
// moved, and every cube given rounded edges (new geometry, drawn as
// triangles).
TEST_F(CastBatchDrawingTest, ChangesBetweenFramesReachTheCubesDrawnTogether)
{
    STAGE_REQUIRE_GL(view);
    Array items;
    for (int i = 0; i < 8; ++i)
        items.push_back(pieceItem(Piece{QStringLiteral("C%1").arg(i), -126 + 36.0 * i, 0, 0, 30, checker}));
    ASSERT_TRUE(open(items));
    const QImage before = frameDrawn(true);
    GVSprite* moved = spriteNamed(QStringLiteral("C3"));
    ASSERT_NE(moved, nullptr);
    moved->SetTimeParameter(1, 70.0f);
    moved->ResetSpriteTime();
    CastDrawBatch::Counts together;
    QImage batched = frameDrawn(true, &together);
    EXPECT_TRUE(everyDrawHolds(together, 8)) << together.draws << " draws of " << together.casts;
    EXPECT_GT(compare(batched, before).pixels, 500) << "the cube did not move";
    Difference d = compare(batched, frameDrawn(false));
    EXPECT_LE(d.pixels, 20) << "largest difference " << d.largest;

    for (int i = 0; i < 8; ++i)
        spriteNamed(QStringLiteral("C%1").arg(i))->mCastOfSprite()->SetRadius(40.0f);
    const QImage square = batched;
    batched = frameDrawn(true, &together);
    EXPECT_TRUE(everyDrawHolds(together, 8)) << together.draws << " draws of " << together.casts;
    EXPECT_GT(compare(batched, square).pixels, 300) << "the edges are not rounded";
    d = compare(batched, frameDrawn(false));
    EXPECT_LE(d.pixels, 40) << "largest difference " << d.largest;
}

// A still stage keeps its cubes' arrays from frame to frame (and draws
// them from a buffer); whatever changes after that shows in the next frame
// exactly as in a frame drawn with nothing kept: the play head moving a
// cube along its curve and bringing in a cube that starts later, a curve
// changed at the play head, a cube moved, switched off or given another
// picture, and new geometry for every cube.
TEST_F(CastBatchDrawingTest, ChangesAfterAStillStageKeptItsArraysShowInTheNextFrame)
{
    STAGE_REQUIRE_GL(view);
    ANAnimation* clock = mDoc->mAnimationObj();
    ASSERT_NE(clock, nullptr);
    const auto rising = [] {
        ANBezierPath c(0, nullptr, std::nullopt, nullptr);
        c.InsertKeyFrameAtPoint(QPointF(0, -40), false);
        c.InsertKeyFrameAtPoint(QPointF(40, 60), false);
        return platform::archive::encodeBezierPath(c.mBP());
    };
    const auto items = [&] {
        Array out;
        for (int i = 0; i < 8; ++i) {
            Piece p{QStringLiteral("C%1").arg(i), -126 + 36.0 * i, 0, -(i % 3) * 10.0, 30, checker};
            // C5 comes in at frame 20.
            p.start = i == 5 ? 20 : 0;
            Dict item = pieceItem(p);
            if (i == 2) {
                Dict sprite = item[QStringLiteral("spriteDict")].toDict();
                Dict time = sprite[QStringLiteral("gTimeDict")].toDict();
                time[QStringLiteral("kTimeGenPosY")] = rising();
                sprite[QStringLiteral("gTimeDict")] = time;
                item[QStringLiteral("spriteDict")] = sprite;
            }
            out.push_back(item);
        }
        return out;
    }();
    const auto cast = [&](const char* name) { return spriteNamed(QString::fromLatin1(name))->mCastOfSprite(); };
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"the play head moves", [&] { clock->setMPlayBackTime(30); }},
        {"a curve changes at the play head",
         [&] {
             GVSprite* s = spriteNamed(QStringLiteral("C2"));
             s->SetTimeParameter(1, 50.0f);
             s->ResetSpriteTime();
         }},
        {"a cube moves",
         [&] {
             GVSprite* s = spriteNamed(QStringLiteral("C3"));
             s->SetTimeParameter(1, 70.0f);
             s->ResetSpriteTime();
         }},
        {"a cube in the middle is switched off", [&] { spriteNamed(QStringLiteral("C3"))->mItem()->SetOnOff(false); }},
        {"the first cube gets another picture",
         [&] {
             for (int f = 0; f < 7; ++f)
                 cast("C0")->SetTexPath(stripes, f, 0);
         }},
        {"every cube gets rounded edges",
         [&] {
             for (int i = 0; i < 8; ++i)
                 spriteNamed(QStringLiteral("C%1").arg(i))->mCastOfSprite()->SetRadius(40.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clock->setMPlayBackTime(0);
        ASSERT_TRUE(open(items));
        ASSERT_EQ(spriteNamed(QStringLiteral("C5"))->ShouldPlayFrame(0), false);
        CastDrawBatch::Counts counts;
        (void)frameDrawn(true);
        (void)frameDrawn(true);
        const QImage before = frameDrawn(true, &counts);
        // The still frames drew from what the frame before left.
        ASSERT_GT(counts.draws, 0);
        ASSERT_EQ(counts.kept, counts.draws);
        c.change();
        const QImage after = frameDrawn(true);
        EXPECT_GT(compare(after, before).pixels, 150) << "the change does not show";
        // Still again: drawn from what the changed frame left.
        const QImage still = frameDrawn(true, &counts);
        EXPECT_EQ(counts.kept, counts.draws);
        // The same frame with nothing kept: a frame drawn one by one
        // leaves no arrays for the next.
        (void)frameDrawn(false);
        const QImage fresh = frameDrawn(true, &counts);
        EXPECT_EQ(counts.kept, 0);
        for (const QImage* image : {&after, &still}) {
            const Difference d = compare(*image, fresh);
            EXPECT_EQ(d.pixels, 0) << (image == &after ? "changed" : "still") << " frame, largest difference "
                                   << d.largest;
        }
    }
    clock->setMPlayBackTime(0);
}

// Picking draws every sprite under its own name: a click on any cube of a
// run names that cube, and selects it.
TEST_F(CastBatchDrawingTest, PickingNamesEachCubeOfARun)
{
    STAGE_REQUIRE_GL(view);
    Array items;
    for (int i = 0; i < 8; ++i)
        items.push_back(
            pieceItem(Piece{QStringLiteral("C%1").arg(i), -126 + 36.0 * i, (i % 2) * 40.0 - 20, 0, 30, checker}));
    ASSERT_TRUE(open(items));
    CastDrawBatch::Counts together;
    (void)frameDrawn(true, &together);
    ASSERT_TRUE(everyDrawHolds(together, 8)) << together.draws << " draws of " << together.casts;
    for (int i : {0, 3, 4, 7}) {
        SCOPED_TRACE(i);
        std::vector<GVPickHit> hits;
        view->CameraSetView(0);
        GVSprite* picked = view->PickSpriteAtPoint(at(-126 + 36.0 * i, (i % 2) * 40.0 - 20), false, hits);
        ASSERT_NE(picked, nullptr);
        EXPECT_EQ(picked->name(), QStringLiteral("C%1").arg(i));
        EXPECT_EQ(hits.size(), 1u);
    }
    click(at(-126 + 36.0 * 5, 20));
    ASSERT_EQ(selection().size(), 1u);
    EXPECT_EQ(selection()[0]->name(), QStringLiteral("C5"));
}

// A square that, while a hook is set, has something drawn in the middle
// of its own draw: another view's frame offscreen, as an export or a
// preview of another view will. The hook does not run again inside the
// frame it starts.
class NestingQuadCast : public QuadCast {
public:
    void DrawFaces() override
    {
        if (sDuringDraw && !sRunning) {
            sRunning = true;
            ++sRuns;
            sDuringDraw();
            sRunning = false;
        }
        // Its colour darkened by the fade it is drawn with, which must be
        // its folder's after the frame drawn inside it.
        glColor4f(mColor[0] * gGlobalFade, mColor[1] * gGlobalFade, mColor[2] * gGlobalFade, 1.0f);
        glBegin(GL_QUADS);
        glNormal3f(0, 0, 1);
        glVertex3f(-1, -1, 0);
        glVertex3f(1, -1, 0);
        glVertex3f(1, 1, 0);
        glVertex3f(-1, 1, 0);
        glEnd();
    }
    static inline std::function<void()> sDuringDraw;
    static inline bool sRunning = false;
    static inline int sRuns = 0;
};
const QString kNestingQuadClass = QStringLiteral("StageNestingQuadCast");

class NestedFrameTest : public CastBatchDrawingTest {
protected:
    void SetUp() override
    {
        GVCastRegistry::registerCastClass<NestingQuadCast>(kNestingQuadClass);
        NestingQuadCast::sDuringDraw = nullptr;
        NestingQuadCast::sRuns = 0;
        CastBatchDrawingTest::SetUp();
    }
    void TearDown() override
    {
        NestingQuadCast::sDuringDraw = nullptr;
        delete other;
        other = nullptr;
        CastBatchDrawingTest::TearDown();
        GVCastRegistry::unregisterCastClass(kNestingQuadClass);
    }
    // A second view of the document, shown, the main view staying the
    // working view.
    bool openOtherView()
    {
        other = GVGLView::initMultipleWithFrame(QRect(0, 0, kWidth, kHeight), nullptr, mDoc.get());
        other->setMStaticLightsObj(lights.get());
        other->resize(kWidth, kHeight);
        other->show();
        (void)QTest::qWaitForWindowExposed(other);
        mDoc->setMWorkingGLView(view);
        return other->isValid();
    }

    GVGLView* other = nullptr;
};

// A frame of one view that draws another view's frame in its middle draws
// both exactly as each is drawn alone: neither pass finds the other's
// depth of casts drawing, casts waiting to be drawn together, waiting
// texture-unit reset, polygon mode, fade or view matrix.
TEST_F(NestedFrameTest, AViewDrawnInsideAnotherViewsFrameDrawsBothAsAlone)
{
    STAGE_REQUIRE_GL(view);
    // Runs of cubes drawn together before and after; between them a
    // folder at half fade holding the square that draws the other view,
    // then a textured cube drawn with the folder's fade.
    Array items;
    for (int i = 0; i < 3; ++i)
        items.push_back(pieceItem(Piece{QStringLiteral("L%1").arg(i), -120 + 34.0 * i, 60, 0, 28, checker}));
    Dict folder = folderItem(QStringLiteral("F"),
                             Array{withClass(quadItem(QStringLiteral("N"), -40, -50, 40, QColor(40, 220, 90)),
                                             kNestingQuadClass),
                                   pieceItem(Piece{QStringLiteral("B"), 40, -50, 0, 40, stripes})});
    {
        Dict sprite = folder[QStringLiteral("spriteDict")].toDict();
        Dict time = sprite[QStringLiteral("gTimeDict")].toDict();
        time[QStringLiteral("kTimeGenFade")] = 50.0;
        sprite[QStringLiteral("gTimeDict")] = time;
        folder[QStringLiteral("spriteDict")] = sprite;
    }
    items.push_back(folder);
    for (int i = 0; i < 3; ++i)
        items.push_back(pieceItem(Piece{QStringLiteral("R%1").arg(i), 52 + 34.0 * i, 60, 0, 28, checker}));
    ASSERT_TRUE(open(items));
    ASSERT_TRUE(openOtherView());

    struct Case {
        const char* name;
        int camera;
        bool lines;
        bool batching;
    };
    const Case cases[] = {
        {"the other view in lines", kViewFront, true, true},
        {"the other view from above", kViewTop, false, true},
        {"the other view from above, every cast by itself", kViewTop, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->CameraSetView(kViewFront);
        other->CameraSetView(c.camera);
        other->SetPolygonMode(c.lines ? GVGLView::kLine : GVGLView::kFill);
        other->SetCastBatching(c.batching);
        NestingQuadCast::sDuringDraw = nullptr;
        view->ResetCastBatchCounts();
        const QImage outerAlone = frame();
        const CastDrawBatch::Counts outerAloneCounts = view->castBatchCounts();
        other->ResetCastBatchCounts();
        const QImage otherAlone = other->GetCurrentImageFrame();
        const CastDrawBatch::Counts otherAloneCounts = other->castBatchCounts();
        ASSERT_GT(litPixels(outerAlone), 3000);
        ASSERT_GT(litPixels(otherAlone), 1000);
        ASSERT_GT(compare(outerAlone, otherAlone).pixels, 1000) << "the views show the same picture";

        QImage otherNested;
        NestingQuadCast::sRuns = 0;
        NestingQuadCast::sDuringDraw = [&] { otherNested = other->GetCurrentImageFrame(); };
        view->ResetCastBatchCounts();
        other->ResetCastBatchCounts();
        const QImage outerNested = frame();
        NestingQuadCast::sDuringDraw = nullptr;
        ASSERT_EQ(NestingQuadCast::sRuns, 1);
        const Difference outer = compare(outerNested, outerAlone);
        EXPECT_EQ(outer.pixels, 0) << "largest difference " << outer.largest;
        const Difference inner = compare(otherNested, otherAlone);
        EXPECT_EQ(inner.pixels, 0) << "largest difference " << inner.largest;
        // Each pass drew its own runs of cubes together, as alone.
        EXPECT_EQ(view->castBatchCounts().draws, outerAloneCounts.draws);
        EXPECT_EQ(view->castBatchCounts().casts, outerAloneCounts.casts);
        EXPECT_EQ(other->castBatchCounts().draws, otherAloneCounts.draws);
        EXPECT_EQ(other->castBatchCounts().casts, otherAloneCounts.casts);
        // The view whose frame it was is the document's drawing view again.
        EXPECT_EQ(mDoc->mDrawingGLView(), view);
    }
    EXPECT_GT(view->castBatchCounts().draws, 0) << "no cubes were drawn together";
}

} // namespace
