// Editing a path on the real stage view with real mouse events: the pen
// appends and inserts nodes under the mouse, the arrow picks and drags
// points, a drag is one undo step, and drag points outside the viewport are
// ignored.
#include "tests/Stage/StageTestSupport.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Paths/PathCastClasses.h"
#include "Classes/Paths/GVGLPath.h"
#include "Classes/Stage/GVTimeScrubGesture.h"
#include "Platform/UndoManager.h"
#include "tests/Document/TestObjectFactory.h"

#include <QCoreApplication>
#include <QMouseEvent>

using namespace stagetest;

namespace {

Value xyz(float x, float y, float z)
{
    return Dict{{QStringLiteral("x"), x}, {QStringLiteral("y"), y}, {QStringLiteral("z"), z}};
}

// A node with its handles on its anchor.
Value node(float x, float y)
{
    return Dict{{QStringLiteral("po"), xyz(x, y, 0)}, {QStringLiteral("c1"), xyz(x, y, 0)},
                {QStringLiteral("c2"), xyz(x, y, 0)}, {QStringLiteral("an"), 0.0}};
}

Dict pathItem(const Array& paths)
{
    Dict time{{QStringLiteral("kTimeGenSizX"), Value(100.0)}, {QStringLiteral("kTimeGenSizY"), Value(100.0)},
              {QStringLiteral("kTimeGenSizZ"), Value(100.0)}, {QStringLiteral("kTimeGenAncX"), Value(50.0)},
              {QStringLiteral("kTimeGenAncY"), Value(50.0)},  {QStringLiteral("kTimeGenAncZ"), Value(50.0)},
              {QStringLiteral("kTimeGenFade"), Value(100.0)}, {QStringLiteral("kTimePathStripEnd"), Value(100.0)}};
    Dict cast{{QStringLiteral("className"), Value(QStringLiteral("GVGLPath"))},
              {QStringLiteral("mPathsArray"), paths}};
    Dict sprite{{QStringLiteral("start"), Value(0.0)},
                {QStringLiteral("duration"), Value(100.0)},
                {QStringLiteral("gTimeDict"), time},
                {QStringLiteral("castDict"), cast}};
    return Dict{{QStringLiteral("kind"), Value(23)},
                {QStringLiteral("name"), Value(QStringLiteral("Path"))},
                {QStringLiteral("onOff"), Value(true)},
                {QStringLiteral("spriteDict"), sprite}};
}

// Stands in for the object factory: its new path is a path item the test
// put in the document (the factory's own insertion is tested with it).
class PenFactory : public modeltest::NullObjectFactory {
public:
    GVTreeNode* NewPath() override
    {
        ++calls;
        return newPath;
    }
    GVTreeNode* newPath = nullptr;
    int calls = 0;
};

class PathEditingTest : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        RegisterObjectCastClasses();
        RegisterPathCastClasses();
        mUndo = std::make_unique<ANUndo>(mMain.get());
        mMain->setMANUndoObj(mUndo.get());
        // As in the application: one undo group per pass of the event loop.
        um = ANUndo::sharedUndoManager();
        um->setGroupsByEvent(true);
        view->setMPlayBackTimePtr(&mFrame);
    }
    void TearDown() override
    {
        // The sprites go before the document's GL resources they use (the
        // reflection map), as when a document closes.
        mDoc->setMObjectFactory(nullptr);
        view->setMRootNode(nullptr);
        mSprites->setMRootNode(nullptr);
        gSpritesSelectedSprite = nullptr;
        mMain->setMANUndoObj(nullptr);
        mUndo.reset();
        StageFixture::TearDown();
    }

    // Opens a document of one path, makes it the current sprite and the
    // front view the working view.
    GVGLPath* openPath(const Array& paths)
    {
        if (!open({pathItem(paths)}))
            return nullptr;
        std::vector<GVTreeNode*> nodes;
        mSprites->mRootNode()->childrenAndGrandchildren(nodes);
        if (nodes.size() != 1 || !nodes[0]->mSpriteOfItem())
            return nullptr;
        GVSprite* sprite = nodes[0]->mSpriteOfItem();
        mSprites->SelectSprite(sprite, false);
        mDoc->setMWorkingGLView(view);
        view->CameraSetView(0);
        view->drawRect(QRect());
        return dynamic_cast<GVGLPath*>(sprite->mCastOfSprite());
    }

    // Real mouse events at widget points (origin top left).
    void send(QEvent::Type type, QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), view->mapToGlobal(QPointF(at)), button, buttons, mods);
        QCoreApplication::sendEvent(view, &event);
    }
    void press(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        send(QEvent::MouseButtonPress, at, Qt::LeftButton, mods);
    }
    void move(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        send(QEvent::MouseMove, at, Qt::LeftButton, mods);
    }
    // The release, then the rest of the event loop's pass (which closes
    // its undo group).
    void release(QPoint at)
    {
        send(QEvent::MouseButtonRelease, at, Qt::NoButton);
        QCoreApplication::processEvents();
    }
    // Undo, and the redraw the application follows it with.
    void undo()
    {
        um->undo();
        view->drawRect(QRect());
    }
    void click(QPoint at)
    {
        press(at);
        release(at);
    }

    // Where a point of the path's own space shows, as a widget point.
    QPointF onScreen(GVGLPath* path, const float p[3])
    {
        view->DrawForPointPicking(path);
        double w[3] = {-1, -1, -1};
        EXPECT_TRUE(path->Point3D(p, w));
        return QPointF(w[0], kHeight - w[1]);
    }
    static std::array<float, 3> po(GVGLPath* path, int p, int n)
    {
        const auto& v = path->mBezierPath()[size_t(p)].nodes[size_t(n)].po;
        return {v[0], v[1], v[2]};
    }

    std::unique_ptr<ANUndo> mUndo;
    platform::UndoManager* um = nullptr;
    int mFrame = 0;
};

TEST_F(PathEditingTest, PenAppendsNodesUnderTheMouseAndItsDragPullsTheHandlesInOneUndoStep)
{
    STAGE_REQUIRE_GL(view);
    GVGLPath* path = openPath(Array{});
    ASSERT_NE(path, nullptr);
    mMain->setMSelector(3);
    const int stepsBefore = um->undoCount();

    click(QPoint(200, 80));
    ASSERT_EQ(path->mTotPaths(), 1);
    ASSERT_EQ(path->mBezierPath()[0].count(), 1);
    std::array<float, 3> first = po(path, 0, 0);
    // The front view: the node lies under the click, on the plane z = 0.
    EXPECT_NEAR(onScreen(path, first.data()).x(), 200, 1.0);
    EXPECT_NEAR(onScreen(path, first.data()).y(), 80, 1.0);
    EXPECT_EQ(first[2], 0.0f);
    EXPECT_EQ(path->mSelectedNodeIndex(), 0);
    EXPECT_EQ(path->mSelectedPointIndex(), 1);
    EXPECT_EQ(um->undoCount(), stepsBefore) << "a click alone registers nothing";

    // The second node, then a drag of its outgoing handle 30 pixels right.
    press(QPoint(100, 200));
    ASSERT_EQ(path->mBezierPath()[0].count(), 2);
    const std::array<float, 3> second = po(path, 0, 1);
    EXPECT_NEAR(second[0] - first[0], -100.0f, 1.0f);
    EXPECT_NEAR(second[1] - first[1], -120.0f, 1.0f);
    EXPECT_TRUE(path->mAddingPoint());
    move(QPoint(101, 200)); // the drag starts here
    EXPECT_TRUE(path->mDragActive());
    EXPECT_EQ(path->mGranularity(), 10.0f) << "coarse while dragging";
    move(QPoint(131, 200));
    release(QPoint(131, 200));
    EXPECT_FALSE(path->mDragActive());
    EXPECT_EQ(path->mGranularity(), 1.0f);
    EXPECT_FALSE(path->mAddingPoint());

    // Handles start 10 apart, the drag adds 30, the incoming one mirrors
    // the outgoing one at the same length (a node being added).
    const GVGLPath::PathNode& n1 = path->mBezierPath()[0].nodes[1];
    const GVGLPath::PathNode& n0 = path->mBezierPath()[0].nodes[0];
    EXPECT_NEAR(n1.c1[0] - n1.po[0], 40.0f, 0.01f);
    EXPECT_NEAR(n1.c1[1] - n1.po[1], 0.0f, 0.01f);
    EXPECT_NEAR(n0.c2[0] - n1.po[0], -40.0f, 0.01f);
    EXPECT_NEAR(n0.c2[1] - n1.po[1], 0.0f, 0.01f);

    ASSERT_EQ(um->undoCount(), stepsBefore + 1);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Add Path Point"));
    undo();
    ASSERT_EQ(path->mBezierPath()[0].count(), 2);
    const GVGLPath::PathNode& back = path->mBezierPath()[0].nodes[1];
    EXPECT_NEAR(back.c1[0], back.po[0], 0.01f) << "undo puts the handles back on the anchor";
}

TEST_F(PathEditingTest, ArrowPicksAnchorsAndDragsThemInsideTheViewportOnly)
{
    STAGE_REQUIRE_GL(view);
    GVGLPath* path = openPath(Array{Array{node(-50, 0), node(50, 0)}});
    ASSERT_NE(path, nullptr);
    mMain->setMSelector(0);
    const QPointF end = onScreen(path, path->mBezierPath()[0].nodes[1].po);
    EXPECT_NEAR(end.x(), kWidth / 2 + 50, 1.0);
    EXPECT_NEAR(end.y(), kHeight / 2, 1.0);

    const QPoint at = end.toPoint();
    click(at);
    EXPECT_EQ(path->mSelectedNodeIndex(), 1);
    EXPECT_EQ(path->mSelectedPointIndex(), 0);
    // A miss beyond the hit distance (8 pixels: 64 > 50) clears the node
    // selection; the sprite stays current since a node was selected.
    click(at + QPoint(8, 0));
    EXPECT_EQ(path->mSelectedNodeIndex(), -1);
    ASSERT_NE(gSpritesSelectedSprite, nullptr);
    press(at);
    EXPECT_EQ(path->mSelectedNodeIndex(), 1);
    EXPECT_EQ(path->mSelectedPointIndex(), 0);
    const int stepsBefore = um->undoCount();
    move(at + QPoint(1, 0));
    move(at + QPoint(21, -10)); // 20 right, 10 up
    // The right edge itself lies outside the viewport: ignored.
    move(QPoint(kWidth, at.y() - 10));
    release(QPoint(kWidth, at.y() - 10));
    std::array<float, 3> moved = po(path, 0, 1);
    EXPECT_NEAR(moved[0], 70.0f, 0.01f);
    EXPECT_NEAR(moved[1], 10.0f, 0.01f);
    EXPECT_EQ(moved[2], 0.0f);
    const GVGLPath::PathNode& n1 = path->mBezierPath()[0].nodes[1];
    EXPECT_NEAR(n1.c1[0], 70.0f, 0.01f) << "the handle travels with its anchor";
    EXPECT_NEAR(path->mBezierPath()[0].nodes[0].c2[0], -30.0f, 0.01f) << "and the incoming one";
    ASSERT_EQ(um->undoCount(), stepsBefore + 1);
    EXPECT_EQ(um->undoActionName(), QStringLiteral("Change Path Point"));
    undo();
    moved = po(path, 0, 1);
    EXPECT_NEAR(moved[0], 50.0f, 0.01f);
    EXPECT_NEAR(moved[1], 0.0f, 0.01f);

    // With Shift the drag keeps to the axis it moved further along.
    mFrame = 0;
    press(at);
    move(at + QPoint(1, 0), Qt::ShiftModifier);
    move(at + QPoint(31, -12), Qt::ShiftModifier);
    release(at + QPoint(31, -12));
    moved = po(path, 0, 1);
    EXPECT_NEAR(moved[0], 80.0f, 0.01f);
    EXPECT_NEAR(moved[1], 0.0f, 0.01f);
}

TEST_F(PathEditingTest, PenOnTheCurveInsertsAndItsDoubleClickOnlyDeselects)
{
    STAGE_REQUIRE_GL(view);
    GVGLPath* path = openPath(Array{Array{node(-50, 0), node(50, 0)}});
    ASSERT_NE(path, nullptr);
    mMain->setMSelector(3);
    const QPoint middle(kWidth / 2, kHeight / 2);
    click(middle);
    ASSERT_EQ(path->mBezierPath()[0].count(), 3);
    const std::array<float, 3> inserted = po(path, 0, 1);
    // The first per-frame sample within the hit distance (sqrt 50 pixels,
    // one unit a pixel) on the way from the first node: about x = -7.
    EXPECT_GT(inserted[0], -7.08f);
    EXPECT_LT(inserted[0], -5.0f);
    EXPECT_EQ(inserted[1], 0.0f);
    EXPECT_EQ(path->mSelectedNodeIndex(), 1);
    EXPECT_EQ(path->mSelectedPointIndex(), 1);
    EXPECT_NEAR(path->mBezierPath()[0].nodes[2].po[0], 50.0f, 0.01f);

    // Away from the curve: the first press of a double click appends, the
    // double click itself adds nothing and clears the selection.
    const QPoint away(60, 40);
    press(away);
    release(away);
    send(QEvent::MouseButtonDblClick, away, Qt::LeftButton);
    release(away);
    EXPECT_EQ(path->mBezierPath()[0].count(), 4);
    EXPECT_EQ(path->mSelectedNodeIndex(), -1);
    EXPECT_EQ(path->mSelectedPathIndex(), -1);
}

GVSprite* spriteCalled(GVTreeNode* root, const QString& name)
{
    std::vector<GVTreeNode*> nodes;
    root->childrenAndGrandchildren(nodes);
    for (GVTreeNode* n : nodes)
        if (n->name() == name)
            return n->mSpriteOfItem();
    return nullptr;
}

TEST_F(PathEditingTest, PenOnAnotherObjectStartsANewPathThatTakesThePress)
{
    STAGE_REQUIRE_GL(view);
    Dict empty = pathItem(Array{});
    ASSERT_TRUE(open({quadItem(QStringLiteral("Q"), -100, -60, 20, QColor(255, 0, 0)), empty}));
    GVSprite* quad = spriteCalled(mSprites->mRootNode(), QStringLiteral("Q"));
    GVSprite* pathSprite = spriteCalled(mSprites->mRootNode(), QStringLiteral("Path"));
    ASSERT_TRUE(quad && pathSprite);
    auto* path = dynamic_cast<GVGLPath*>(pathSprite->mCastOfSprite());
    ASSERT_NE(path, nullptr);
    PenFactory factory;
    factory.newPath = pathSprite->mItem();
    mDoc->setMObjectFactory(&factory);
    mSprites->SelectSprite(quad, false);
    mDoc->setMWorkingGLView(view);
    view->CameraSetView(0);
    view->drawRect(QRect());
    mMain->setMSelector(3);

    // The quad is current: the press asks for a new path, selects it alone
    // and its first node lands under the mouse.
    click(QPoint(kWidth / 2 + 30, kHeight / 2 - 20));
    EXPECT_EQ(factory.calls, 1);
    EXPECT_EQ(gSpritesSelectedSprite, pathSprite);
    EXPECT_EQ(mSprites->AllSelectedSpritesSortedBySelection(), std::vector<GVSprite*>{pathSprite});
    ASSERT_EQ(path->mBezierPath().size(), 1u);
    ASSERT_EQ(path->mBezierPath()[0].count(), 1);
    EXPECT_NEAR(po(path, 0, 0)[0], 30.0f, 1.01f);
    EXPECT_NEAR(po(path, 0, 0)[1], 20.0f, 1.01f);
    // Now a path is current: the next press appends to it.
    click(QPoint(kWidth / 2 - 40, kHeight / 2 - 20));
    EXPECT_EQ(factory.calls, 1);
    EXPECT_EQ(path->mBezierPath()[0].count(), 2);
    // A factory that makes nothing leaves the press to the current object.
    factory.newPath = nullptr;
    mSprites->SelectSprite(quad, false);
    click(QPoint(kWidth / 2, kHeight / 2));
    EXPECT_EQ(factory.calls, 2);
    EXPECT_EQ(gSpritesSelectedSprite, quad);
    EXPECT_EQ(path->mBezierPath()[0].count(), 2);
}

TEST_F(PathEditingTest, HeldEScrubsTheTimeInsteadOfEditingThePath)
{
    STAGE_REQUIRE_GL(view);
    GVGLPath* path = openPath(Array{Array{node(-50, 0), node(50, 0)}});
    ASSERT_NE(path, nullptr);
    mMain->setMSelector(0);
    ANAnimation* clock = mDoc->mAnimationObj();
    ASSERT_NE(clock, nullptr);
    clock->setMPlayBackTime(10);
    const QPoint anchor = onScreen(path, path->mBezierPath()[0].nodes[1].po).toPoint();
    for (const char held : {'e', 'E'}) {
        SCOPED_TRACE(held);
        clock->setMPlayBackTime(10);
        mDoc->setMCharCurrentlyPressed(held);
        const int stepsBefore = um->undoCount();
        press(anchor);
        EXPECT_EQ(path->mSelectedNodeIndex(), -1) << "the press does not reach the path";
        move(anchor + QPoint(1, 0));
        EXPECT_NE(dynamic_cast<GVTimeScrubGesture*>(view->activeGesture()), nullptr);
        move(anchor + QPoint(6, 0));
        EXPECT_EQ(clock->mPlayBackTime(), 15);
        release(anchor + QPoint(6, 0));
        EXPECT_EQ(view->activeGesture(), nullptr);
        EXPECT_NEAR(po(path, 0, 1)[0], 50.0f, 0.01f);
        EXPECT_EQ(um->undoCount(), stepsBefore);
    }
    mDoc->setMCharCurrentlyPressed(-1);
}

TEST_F(PathEditingTest, ASpriteLinkedToAPathSitsAlongItAtEachFrame)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({pathItem(Array{Array{node(-100, 0), node(100, 0)}}),
                      quadItem(QStringLiteral("Q"), 0, 0, 10, QColor(255, 0, 0))}));
    GVSprite* pathSprite = spriteCalled(mSprites->mRootNode(), QStringLiteral("Path"));
    GVSprite* quad = spriteCalled(mSprites->mRootNode(), QStringLiteral("Q"));
    ASSERT_TRUE(pathSprite && quad && pathSprite->mParams());
    // Along the path from its start at frame 0 to its end at frame 100.
    pathSprite->mParams()->AddKeyFrameToAxis(69, 0, 0.0f, false);
    pathSprite->mParams()->AddKeyFrameToAxis(69, 100, 100.0f, false);
    pathSprite->mCastOfSprite()->MakeParametersCode();
    quad->mCastOfSprite()->LinkPositionsToSprite(pathSprite);
    view->CameraSetView(0);
    ANAnimation* clock = mDoc->mAnimationObj();
    ASSERT_NE(clock, nullptr);
    // The centre of the red quad's pixels, from the middle of the view.
    auto redCentre = [&](int frame) {
        mFrame = frame;
        clock->setMPlayBackTime(frame);
        view->drawRect(QRect());
        const QImage img = this->frame();
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) {
                    sx += x;
                    sy += y;
                    ++n;
                }
            }
        return n ? QPointF(sx / n - kWidth / 2.0 + 0.5, kHeight / 2.0 - sy / n - 0.5) : QPointF(9999, 9999);
    };
    // The ends and the middle of the eased key curve, and a frame between
    // where the path's own answer says the sprite is.
    const struct {
        int frame;
        double x;
    } cases[] = {{0, -100}, {50, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        const QPointF centre = redCentre(c.frame);
        EXPECT_NEAR(centre.x(), c.x, 2.0);
        EXPECT_NEAR(centre.y(), 0.0, 2.0);
    }
    const QPointF late = redCentre(75);
    float linked[3] = {0, 0, 0};
    ASSERT_TRUE(pathSprite->mCastOfSprite()->GetLinkedPoint(linked, 75, 0, 0));
    EXPECT_GT(linked[0], 10.0f);
    EXPECT_LT(linked[0], 100.0f);
    EXPECT_NEAR(late.x(), linked[0], 2.0);
    EXPECT_NEAR(late.y(), 0.0, 2.0);
}

} // namespace
