// Area operations on the stage through real mouse events: the rubber band,
// area selection of objects and points, and the area zoom with its undo.
#include "tests/Stage/StageInteractionSupport.h"

#include "Classes/Stage/GVAreaSelectionGesture.h"
#include "Classes/Stage/GVAreaZoomGesture.h"
#include "Classes/Stage/GVDragRect.h"

#include <QScreen>
#include <QSignalSpy>

using namespace stagetest;

namespace {

class StageAreaTest : public InteractionFixture {
protected:
    QStringList selectedNames() const
    {
        QStringList names;
        for (GVSprite* s : selection())
            names << s->name();
        std::sort(names.begin(), names.end());
        return names;
    }
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers pressMods, Qt::KeyboardModifiers releaseMods)
    {
        press(from, Qt::LeftButton, pressMods);
        moveTo(to, Qt::LeftButton, pressMods);
        release(to, Qt::LeftButton, releaseMods);
    }
};

TEST(GVDragRectTest, FollowsThePressAndStaysInside)
{
    GVDragRect band(QSizeF(100, 80));
    EXPECT_EQ(band.trackingMode(), GVDragRect::kIdle); // nothing drawn before the press
    EXPECT_EQ(band.strokeColor(), QColor::fromRgbF(1, 0.5f, 0, 1));
    band.mouseDown(QPointF(50, 40));
    band.SetSelectionColors();
    EXPECT_EQ(band.trackingMode(), GVDragRect::kSelection);
    struct Case {
        QPointF to;
        QRectF expected;
    };
    const Case cases[] = {
        {{70, 60}, {50, 40, 20, 20}},
        {{30, 10}, {30, 10, 20, 30}},   // left and below: origin at the mouse
        {{150, -20}, {50, 0, 50, 40}},  // clamped to the bounds
        {{50, 40}, {50, 40, 0, 0}},     // back at the press: a click
    };
    for (const Case& c : cases) {
        band.mouseDragged(c.to);
        EXPECT_EQ(band.selectedRect(), c.expected) << c.to.x() << "," << c.to.y();
    }
    band.mouseUp();
    EXPECT_EQ(band.trackingMode(), GVDragRect::kIdle);
    EXPECT_TRUE(band.selectedRect().isNull());
}

TEST_F(StageAreaTest, CommandDragSelectsTheUnlockedObjectsInside)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({quadItem("A", -80, 0, 20, QColor(255, 0, 0)), quadItem("B", 0, 0, 20, QColor(0, 255, 0)),
                      quadItem("C", 80, 0, 20, QColor(0, 0, 255)), quadItem("Out", 0, 90, 20, QColor(255, 255, 0))}));
    view->CameraSetView(0);
    spriteNamed("C")->mItem()->SetLocked(true);
    // The band is drawn over the frame while it runs.
    press(at(-110, -30), Qt::LeftButton, Qt::ControlModifier);
    moveTo(at(110, 30), Qt::LeftButton, Qt::ControlModifier);
    ASSERT_NE(gAreaRubberBand, nullptr);
    EXPECT_EQ(gAreaRubberBand->selectedRect(), QRectF(at(-110, -30).x(), kHeight / 2 - 30, 220, 60));
    const QImage image = frame();
    EXPECT_NE(rgbAt(image, kWidth / 2 - 110, kHeight / 2), 0u); // the band's left edge
    release(at(110, 30), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(gAreaRubberBand, nullptr);
    EXPECT_EQ(selectedNames(), (QStringList{"A", "B"}));
    // With Shift at the release: toggles (B out, Out in).
    drag(at(-20, -20), at(20, 110), Qt::ControlModifier, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(selectedNames(), (QStringList{"A", "Out"}));
    // A Command-click without a rectangle changes nothing.
    click(at(-80, 0), Qt::ControlModifier);
    EXPECT_EQ(selectedNames(), (QStringList{"A", "Out"}));
}

TEST_F(StageAreaTest, OrthographicAreaZoomAndItsUndo)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({quadItem("Q", 60, 30, 20, QColor(255, 0, 0))}));
    view->CameraSetView(0);
    const float zoom = view->camera(0).zo;
    mMain->selector = 5;
    // A click doubles the zoom and centres the clicked point.
    click(at(60, 30));
    EXPECT_FLOAT_EQ(view->camera(0).zo, zoom * 2);
    QRect box = litBox(frame());
    EXPECT_NEAR(box.center().x(), kWidth / 2.0, 1.5);
    EXPECT_NEAR(box.center().y(), kHeight / 2.0, 1.5);
    EXPECT_NEAR(box.width(), 40, 1.5);
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Zoom View"));
    // A rectangle around the quad fills the view with it.
    drag(at(-10, -10), at(10, 10), Qt::NoModifier, Qt::NoModifier);
    EXPECT_FLOAT_EQ(view->camera(0).zo, zoom * 2 * 12);
    // Undo goes back one zoom at a time.
    undo()->undo();
    settle();
    EXPECT_FLOAT_EQ(view->camera(0).zo, zoom * 2);
    // Option-click zooms out; Shift-click returns to the state before it.
    click(at(0, 0), Qt::NoModifier);
    const float before = view->camera(0).zo;
    press(at(0, 0));
    release(at(0, 0), Qt::LeftButton, Qt::AltModifier);
    EXPECT_FLOAT_EQ(view->camera(0).zo, before / 2);
    click(at(0, 0), Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(view->camera(0).zo, before);
    // Control-click zooms with the arrow tool too.
    mMain->selector = 0;
    click(at(0, 0), Qt::MetaModifier);
    EXPECT_FLOAT_EQ(view->camera(0).zo, before * 2);
}

TEST_F(StageAreaTest, AreaZoomIsRefusedOnTheSpritesView)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({quadItem("Q", 0, 0, 20, QColor(255, 0, 0))}));
    view->CameraSetView(8);
    mMain->selector = 5;
    const size_t alerts = mMain->alerts.size();
    click(at(0, 0));
    ASSERT_EQ(mMain->alerts.size(), alerts + 1);
    EXPECT_EQ(mMain->alerts.back().first, QStringLiteral("Zoom"));
    EXPECT_EQ(view->activeGesture(), nullptr);
}

TEST(GVAreaZoomPerspective, KeepsTheEyeAndNarrowsTheView)
{
    GVCamera c;
    gvcamera::InitPreset(c, 7, 320, 240);
    const GVCamera before = c;
    // The right half of the view.
    GVAreaZoomGesture::ZoomPerspective(c, QRectF(160, 0, 160, 240), 320, 240, 320.0 / 240.0);
    EXPECT_FLOAT_EQ(c.ex, before.ex);
    EXPECT_FLOAT_EQ(c.ez, before.ez);
    EXPECT_GT(c.tx, before.tx); // turned to the right
    EXPECT_NEAR(c.ty, before.ty, 1e-3);
    // The full height stays in view, seen from a little farther.
    EXPECT_LT(c.fo, before.fo);
    EXPECT_GT(c.fo, before.fo * 0.9f);
    GVAreaZoomGesture::ZoomPerspective(c, QRectF(140, 100, 40, 40), 320, 240, 320.0 / 240.0);
    EXPECT_LT(c.fo, before.fo / 4);
    EXPECT_NEAR(c.di, std::sqrt((c.ex - c.tx) * (c.ex - c.tx) + (c.ey - c.ty) * (c.ey - c.ty)
                                + (c.ez - c.tz) * (c.ez - c.tz)),
                1e-2);
}

} // namespace

namespace {

class StageFullScreenTest : public InteractionFixture {};

TEST_F(StageFullScreenTest, InAndOutOnTheViewsDisplay)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({quadItem("Q", 0, 0, 100, QColor(255, 0, 0))}));
    view->CameraSetView(0);
    view->SetPolygonMode(GVGLView::kLine);
    const QRect windowed = view->geometry();
    QScreen* display = view->screen();
    ASSERT_NE(display, nullptr);
    QSignalSpy changes(view, &GVGLView::fullScreenChanged);
    view->GoFullScreen();
    view->GoFullScreen(); // already there: nothing
    EXPECT_EQ(changes.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(view->geometry().size(), display->geometry().size(), 3000);
    EXPECT_EQ(view->screen(), display);
    EXPECT_TRUE(view->mFullScreen());
    EXPECT_TRUE(mDoc->mFullScreen());
    ASSERT_TRUE(view->isValid());
    // The stage letter-boxed in the middle of the display.
    const QSizeF stage = mDoc->mDocStageSize();
    const double scale = std::min(display->geometry().width() / stage.width(),
                                  display->geometry().height() / stage.height());
    EXPECT_EQ(view->mViewportWidth(), int(stage.width() * scale));
    EXPECT_EQ(view->mViewportHeight(), int(stage.height() * scale));
    EXPECT_EQ(view->mViewportOriginX(), int((display->geometry().width() - view->mViewportWidth()) / 2));
    // The new context draws, with the polygon mode kept.
    EXPECT_EQ(view->mPolygonMode(), GVGLView::kLine);
    view->SetPolygonMode(GVGLView::kFill);
    const QImage full = frame();
    EXPECT_FALSE(litBox(full).isEmpty());
    view->GoWindowedScreen();
    EXPECT_FALSE(view->mFullScreen());
    EXPECT_FALSE(mDoc->mFullScreen());
    QTRY_COMPARE_WITH_TIMEOUT(view->geometry().size(), windowed.size(), 3000);
    EXPECT_EQ(changes.count(), 2);
    const QImage back = frame();
    EXPECT_EQ(back.size(), QSize(kWidth, kHeight));
    EXPECT_EQ(litBox(back), QRect(kWidth / 2 - 50, kHeight / 2 - 50, 100, 100));
}

} // namespace

namespace {

TEST_F(StageFullScreenTest, DrawingEveryViewGivesTheCallerItsContextBack)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({quadItem("Q", 0, 0, 100, QColor(255, 0, 0))}));
    std::unique_ptr<GVGLView> extra(GVGLView::initMultipleWithFrame(QRect(0, 0, 200, 150), nullptr, mDoc.get()));
    extra->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(extra.get()));
    ASSERT_TRUE(extra->isValid());
    ASSERT_EQ(mDoc->mGLViewsArray().size(), 2u);
    view->makeCurrent();
    mDoc->setMDrawingGLView(view);
    mDoc->DrawAllGLViews();
    EXPECT_EQ(QOpenGLContext::currentContext(), view->context());
    EXPECT_EQ(mDoc->mDrawingGLView(), view);
    // Both views drew their frame.
    EXPECT_FALSE(litBox(extra->resolvedFrame()).isEmpty());
    view->doneCurrent();
    mDoc->DrawAllGLViews();
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
}

} // namespace
