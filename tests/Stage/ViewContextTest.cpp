// Every entry of the stage view that switches to the view's context puts
// back the context and surface current before it (another one, or none):
// code that goes on after the call draws where it drew before.
#include "tests/Stage/ContextPutBack.h"
#include "tests/Stage/StageTestSupport.h"

#include <QMouseEvent>

using namespace stagetest;

namespace {

// The tests reach the view, the document and the lights through StageFixture; nothing is added
// here, the class only gives the suite its own name.
class ViewContextTest : public StageFixture {};

// Each entry is a named lambda, handed over in one list. The list can run for more than one round,
// so an entry has to leave the view in a state from which all of them can run again.
TEST_F(ViewContextTest, EveryEntryThatSwitchesPutsTheContextBack)
{
    STAGE_REQUIRE_GL(view);
    ContextPutBack check;
    ASSERT_TRUE(check.create());
    // One red quad is enough: it lies over the middle of the view, where the frame, the pick and
    // the offscreen drawing are checked below.
    ASSERT_TRUE(open({quadItem("Q", 0, 0, 100, QColor(255, 0, 0))}));
    view->CameraSetView(0);
    // A grid to make (without one MakeGrid switches to nothing).
    Dict grid;
    // Each axis gets three keys, for X gridXOn, gridXSteps and gridXSize, which makes nine entries
    // in all.
    for (const char* axis : {"X", "Y", "Z"}) {
        const QString a = QString::fromLatin1(axis);
        grid[QStringLiteral("grid%1On").arg(a)] = Value(true);
        grid[QStringLiteral("grid%1Steps").arg(a)] = 4;
        grid[QStringLiteral("grid%1Size").arg(a)] = 50;
    }
    mPrefs->mPrefDict()[QStringLiteral("gridDict")] = grid;

    const QPointF centre(kWidth / 2.0, kHeight / 2.0);
    // The button that changed is the left one for both events; `buttons` is what is held
    // afterwards, so a press passes LeftButton and a release NoButton.
    const auto mouse = [this, centre](QEvent::Type type, Qt::MouseButtons buttons) {
        return QMouseEvent(type, centre, view->mapToGlobal(centre), Qt::LeftButton, buttons, Qt::NoModifier);
    };
    platform::Dict request{{QStringLiteral("fboSize"), Value(QStringLiteral("{64, 48}"))},
                           {QStringLiteral("mViewportTiled"), Value(false)}};
    // Four bytes for each pixel of the 64 by 48 target asked for in `request`, 12288 in all.
    // Change the two sizes together.
    std::vector<unsigned char> pixels(64 * 48 * 4);

    // In order: the offscreen entries need the target CreateFBO makes.
    check.check({
        {"TogglePolygonMode", [&] { view->TogglePolygonMode(); view->TogglePolygonMode(); }},
        {"SetBackColor", [&] { view->SetBackColor(0, 0, 0, 1); }},
        {"MakeGrid", [&] { view->MakeGrid(); EXPECT_NE(view->mGridList(), 0u); }},
        {"SetPixelFormat", [&] { view->SetPixelFormat(view->CreatePixelFormat()); }},
        {"reshape", [&] { view->reshape(); }},
        {"LoadedNewDocument", [&] { view->LoadedNewDocument(view->mRootNode()); }},
        {"drawRect", [&] { view->drawRect(); }},
        {"DrawGLView", [&] { view->DrawGLView(); }},
        {"resolvedFrame", [&] { EXPECT_FALSE(view->resolvedFrame().isNull()); }},
        {"GetCurrentImageFrame", [&] { EXPECT_EQ(rgbAt(frame(), kWidth / 2, kHeight / 2), 0xFF0000u); }},
        {"GetPreviewWithSize", [&] { EXPECT_EQ(view->GetPreviewWithSize(QSize(32, 24)).size(), QSize(32, 24)); }},
        {"PutTemporaryImage",
         [&] {
             // The image is put up, checked and taken away within one entry, so the entries after
             // it start without one.
             view->PutTemporaryImage();
             EXPECT_TRUE(view->mDrawTemporaryImage());
             view->RemoveTemporaryImage();
         }},
        {"PickSpriteAtPoint",
         [&] {
             std::vector<GVPickHit> hits;
             EXPECT_NE(view->PickSpriteAtPoint(centre, false, hits), nullptr);
         }},
        {"CalculateMouseCoordinatesOnPerspectiveProjection",
         [&] {
             gStageCursorPoint = QPointF(10, 10);
             float out[3] = {0, 0, 0};
             view->CalculateMouseCoordinatesOnPerspectiveProjection(out);
         }},
        {"mouseDown and mouseUp",
         [&] {
             // Press and release go in one entry so that no drag stays open. The two records of
             // handled input are compared with each other, not with a fixed value, which still
             // holds in a later round.
             QMouseEvent press = mouse(QEvent::MouseButtonPress, Qt::LeftButton);
             view->mouseDown(&press);
             QMouseEvent release = mouse(QEvent::MouseButtonRelease, Qt::NoButton);
             view->mouseUp(&release);
             EXPECT_EQ(view->handledInput().mouseDown, view->handledInput().mouseUp);
         }},
        {"InEveryView",
         [&] { EXPECT_TRUE(GVGLView::InEveryView(mDoc.get(), [](GVGLView*) { glFlush(); })); }},
        {"the fixed lights in every view", [&] { lights->SetAllTableLightsToOpenGL(); }},
        {"CreateFBO", [&] { EXPECT_TRUE(view->CreateFBO(request)); }},
        {"DrawInFBO",
         [&] {
             // Cleared first, so that a 255 left by an earlier round cannot pass for a fresh
             // drawing. The byte checked is (24 * 64 + 32) * 4 = 6272, the first of the pixel in
             // column 32 of row 24.
             std::fill(pixels.begin(), pixels.end(), 0);
             view->DrawInFBO(pixels.data(), pixels.size());
             // The quad covers the small frame's centre.
             EXPECT_EQ(pixels[(24 * 64 + 32) * 4], 255);
         }},
        {"DrawFrameRecordingVolumes", [&] { view->DrawFrameRecordingVolumes(); }},
        {"ReleaseFBO",
         [&] {
             view->ReleaseFBO();
             EXPECT_FALSE(view->hasExportFBO());
             EXPECT_TRUE(view->CreateFBO(request)); // for the next round
         }},
    });
    // The last entry of the list makes the target anew after releasing it, so one is still there
    // when the list is done.
    view->ReleaseFBO();
}

} // namespace
