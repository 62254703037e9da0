// The stage view drawing real frames under the virtual display: exact
// pixels through the view cameras, playback of an opened document,
// offscreen rendering, tiles and captures, grids and overlays.
#include "tests/Stage/StageTestSupport.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/Stage/GVGridSettings.h"

#include <QOpenGLExtraFunctions>

using namespace stagetest;

namespace {

class GVGLViewDrawingTest : public StageFixture {
protected:
    // A green quad 50 units nearer than a red one it half covers.
    bool openNearerOverFartherQuad()
    {
        Dict nearer = quadItem("near", -20, 0, 100, QColor(0, 255, 0));
        Dict* sprite = nearer[QStringLiteral("spriteDict")].mutableDict();
        Dict* time = sprite ? (*sprite)[QStringLiteral("gTimeDict")].mutableDict() : nullptr;
        if (!time)
            return false;
        (*time)[QStringLiteral("kTimeGenPosZ")] = Value(50.0);
        return open({nearer, quadItem("far", 20, 0, 100, QColor(255, 0, 0))});
    }
};

TEST_F(GVGLViewDrawingTest, UnitSquareThroughTheFrontAndDefaultViews)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({quadItem("Q", 0, 0, 100, QColor(255, 0, 0))}));
    // Front view: orthographic, one unit per pixel, centred on the origin.
    view->CameraSetView(0);
    QImage image = frame();
    ASSERT_EQ(image.size(), QSize(kWidth, kHeight));
    EXPECT_EQ(litBox(image), QRect(kWidth / 2 - 50, kHeight / 2 - 50, 100, 100));
    EXPECT_EQ(rgbAt(image, kWidth / 2, kHeight / 2), 0xFF0000u);
    EXPECT_EQ(rgbAt(image, 5, 5), 0x000000u);

    // Default view: perspective 45 degrees at 928 units, so 100 units are
    // 100 / (2 x 928 x tan 22.5) of the view's height.
    view->CameraSetView(7);
    image = frame();
    const double side = 100.0 * kHeight / (2.0 * 928.0 * std::tan(22.5 * M_PI / 180.0));
    const QRect box = litBox(image);
    EXPECT_NEAR(box.width(), side, 1.0);
    EXPECT_NEAR(box.height(), side, 1.0);
    EXPECT_NEAR(box.center().x(), kWidth / 2.0, 1.0);
    EXPECT_NEAR(box.center().y(), kHeight / 2.0, 1.0);
    // View 8 without a camera object draws what view 7 draws.
    view->CameraSetView(8);
    EXPECT_EQ(litBox(frame()), box);
}

// Depth through both kinds of target: drawn straight into the view's
// framebuffer, or multisampled and then resolved into it. The nearer quad
// hides the farther one drawn after it, and the frame reads back the same.
TEST_F(GVGLViewDrawingTest, TheNearerQuadWinsWithAndWithoutMultisampling)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(openNearerOverFartherQuad());
    view->CameraSetView(0);
    // A background no fresh buffer has: the resolve must reach the corners.
    view->SetBackColor(0, 0, 1, 1);
    for (bool antialias : {false, true}) {
        SCOPED_TRACE(antialias ? "multisampled" : "single sampled");
        gAntialiasOn = antialias;
        const QImage image = frame();
        ASSERT_EQ(image.size(), QSize(kWidth, kHeight));
        EXPECT_EQ(rgbAt(image, kWidth / 2, kHeight / 2), 0x00FF00u) << "the overlap shows the nearer quad";
        EXPECT_EQ(rgbAt(image, kWidth / 2 + 60, kHeight / 2), 0xFF0000u) << "the farther one where it is alone";
        for (const QPoint corner : {QPoint(0, 0), QPoint(kWidth - 1, 0), QPoint(0, kHeight - 1), QPoint(kWidth - 1, kHeight - 1)})
            EXPECT_EQ(rgbAt(image, corner.x(), corner.y()), 0x0000FFu) << corner.x() << "," << corner.y();
    }
    view->SetBackColor(0, 0, 0, 1);
}

// A multisampled frame with nothing over its clear (an empty document),
// before and after frames that draw: every pixel is the background, and a
// quad drawn between them is resolved whole.
TEST_F(GVGLViewDrawingTest, MultisampledFramesOfTheBackgroundAloneAndOfAQuad)
{
    STAGE_REQUIRE_GL(view);
    gAntialiasOn = true;
    view->CameraSetView(0);
    const auto everywhere = [](const QImage& image, QRgb rgb) {
        for (const QPoint p : {QPoint(0, 0), QPoint(kWidth - 1, 0), QPoint(0, kHeight - 1),
                               QPoint(kWidth - 1, kHeight - 1), QPoint(kWidth / 2, kHeight / 2)})
            if (rgbAt(image, p.x(), p.y()) != rgb)
                return false;
        return true;
    };
    const struct {
        const char* what;
        bool quad;
        float background[3];
        QRgb rgb;
    } steps[] = {
        {"the first frame, an empty stage", false, {0, 0, 1}, 0x0000FFu},
        {"the background changed, still empty", false, {1, 1, 0}, 0xFFFF00u},
        {"a quad on the stage", true, {0, 0, 1}, 0x0000FFu},
        {"empty again", false, {0, 1, 1}, 0x00FFFFu},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(open(step.quad ? Array{quadItem("Q", 0, 0, 100, QColor(255, 0, 0))} : Array{}));
        view->CameraSetView(0);
        view->SetBackColor(step.background[0], step.background[1], step.background[2], 1);
        const QImage image = frame();
        ASSERT_EQ(image.size(), QSize(kWidth, kHeight));
        if (step.quad) {
            EXPECT_EQ(rgbAt(image, kWidth / 2, kHeight / 2), 0xFF0000u);
            EXPECT_EQ(rgbAt(image, 0, 0), step.rgb);
            EXPECT_EQ(rgbAt(image, kWidth / 2 + 60, kHeight / 2), step.rgb);
        } else {
            EXPECT_TRUE(everywhere(image, step.rgb));
        }
    }
    view->SetBackColor(0, 0, 0, 1);
}

TEST_F(GVGLViewDrawingTest, WireFrameAndClearColour)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({quadItem("Q", 0, 0, 100, QColor(0, 255, 0))}));
    view->CameraSetView(0);
    view->TogglePolygonMode();
    EXPECT_EQ(view->mPolygonMode(), GVGLView::kLine);
    QImage image = frame();
    EXPECT_EQ(rgbAt(image, kWidth / 2, kHeight / 2), 0x000000u); // hollow
    EXPECT_FALSE(litBox(image).isEmpty());
    view->TogglePolygonMode();
    view->SetBackColor(0, 0, 1, 1);
    EXPECT_FALSE(view->RequiresAlpha());
    image = frame();
    EXPECT_EQ(rgbAt(image, 2, 2), 0x0000FFu);
    view->SetBackColorString(QStringLiteral("{{0.5, 0}, {0, 0.5}}"));
    EXPECT_TRUE(view->RequiresAlpha());
    float c[4];
    view->GetBackColor(c);
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    EXPECT_FLOAT_EQ(c[3], 0.5f);
    view->SetBackColor(0, 0, 0, 1);
}

TEST_F(GVGLViewDrawingTest, OpenedDocumentPlaysThroughTheClock)
{
    STAGE_REQUIRE_GL(view);
    // Red on the left for frames 0-30, green on the right from frame 31.
    const Array items{quadItem("Red", -80, 0, 40, QColor(255, 0, 0), 0, 30),
                      quadItem("Green", 80, 0, 40, QColor(0, 255, 0), 31, 100)};
    Dict doc = documentOf(items);
    ASSERT_TRUE(platform::plist::writeFile(mFile, Value(doc)));
    ASSERT_TRUE(mDoc->OpenFile(mFile, nullptr));
    ASSERT_NE(view->mRootNode(), nullptr);
    view->CameraSetView(0);
    ANAnimation* clock = mDoc->mAnimationObj();
    clock->setMPlayBackTime(0);
    clock->PlayStopMovie();
    ASSERT_TRUE(clock->mAnimationOn());
    QImage atTen, atSixty;
    for (int tick = 0; tick < 60; ++tick) {
        clock->UpdateScreen();
        if (clock->mPlayBackTime() == 10)
            atTen = view->resolvedFrame();
    }
    atSixty = view->resolvedFrame();
    EXPECT_EQ(clock->mPlayBackTime(), 60);
    clock->PlayStopMovie();
    ASSERT_FALSE(atTen.isNull());
    const int cx = kWidth / 2, cy = kHeight / 2;
    EXPECT_EQ(atTen.pixel(cx - 80, cy) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(atTen.pixel(cx + 80, cy) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(atSixty.pixel(cx - 80, cy) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(atSixty.pixel(cx + 80, cy) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(GVGLViewDrawingTest, OffscreenFrameOfFullHDReadsExactlyTheRequest)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({quadItem("Q", 0, 0, 200, QColor(255, 255, 0))}));
    view->CameraSetView(0);
    // A background no fresh buffer has: the resolve must reach every corner.
    view->SetBackColor(0, 0, 1, 1);
    Dict request{{"fboSize", Value("{1920, 1080}")}, {"mViewportTiled", Value(false)},
                 {"mTileScaleX", Value(1.0)}, {"mTileScaleY", Value(1.0)}};
    ASSERT_TRUE(view->CreateFBO(request));
    EXPECT_TRUE(platform::dictGet(request, "fboDone").boolValue());
    EXPECT_EQ(view->mViewportWidth(), 1920);
    EXPECT_EQ(view->mViewportHeight(), 1080);
    EXPECT_NEAR(view->mBoundsViewFactor(), 1.7778, 1e-4);
    const size_t bytes = 1920u * 1080u * 4u;
    // A guard zone after the requested bytes must stay untouched.
    std::vector<unsigned char> buffer(bytes + 64, 0xAB);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    view->DrawInFBO(buffer.data(), bytes);
    for (size_t i = bytes; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], 0xAB);
    const auto px = [&](int x, int y) { return buffer.data() + (static_cast<size_t>(y) * 1920 + x) * 4; };
    EXPECT_EQ(px(960, 540)[0], 255);
    EXPECT_EQ(px(960, 540)[1], 255);
    EXPECT_EQ(px(960, 540)[2], 0);
    EXPECT_EQ(px(960 + 99, 540)[0], 255);
    EXPECT_EQ(px(960 + 102, 540)[0], 0);
    for (const QPoint c : {QPoint(0, 0), QPoint(1919, 0), QPoint(0, 1079), QPoint(1919, 1079)})
        EXPECT_EQ(QColor(px(c.x(), c.y())[0], px(c.x(), c.y())[1], px(c.x(), c.y())[2]), QColor(0, 0, 255))
            << c.x() << "," << c.y();
    // A short buffer is never overrun.
    std::vector<unsigned char> small(1000, 0xCD);
    view->DrawInFBO(small.data(), 800);
    for (size_t i = 800; i < small.size(); ++i)
        ASSERT_EQ(small[i], 0xCD);
    view->ReleaseFBO();
    EXPECT_EQ(view->mViewportWidth(), kWidth);
    EXPECT_EQ(view->mViewportHeight(), kHeight);
    EXPECT_FALSE(view->mTileForExport());
    view->SetBackColor(0, 0, 0, 1);
}

// Render buffers made ahead on a context of their own hold the export's
// frame as buffers made on the spot do (depth included, for the nearer
// quad to win), for the size they were made for; for any other size they
// go and the frame is still whole; and released unused, nothing is left.
TEST_F(GVGLViewDrawingTest, RenderBuffersMadeAheadDrawTheSameFrame)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(openNearerOverFartherQuad());
    view->CameraSetView(0);
    view->SetBackColor(0, 0, 1, 1);
    constexpr int w = 640, h = 360;
    const auto render = [&] {
        Dict request{{"fboSize", Value(QStringLiteral("{%1, %2}").arg(w).arg(h))}, {"mViewportTiled", Value(false)}};
        EXPECT_TRUE(view->CreateFBO(request));
        EXPECT_TRUE(request[QStringLiteral("fboDone")].boolValue()) << "multisampled, as exports draw";
        EXPECT_FALSE(view->hasPreparedFBOBuffers());
        QImage image(w, h, QImage::Format_RGBA8888);
        view->DrawInFBO(image.bits(), size_t(image.sizeInBytes()));
        view->ReleaseFBO();
        return image.mirrored();
    };
    const auto rgb = [](const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; };
    const QImage madeOnTheSpot = render();
    ASSERT_EQ(rgb(madeOnTheSpot, w / 2, h / 2), 0x00FF00u) << "the nearer quad over the farther";
    ASSERT_EQ(rgb(madeOnTheSpot, 0, 0), 0x0000FFu);

    struct Case {
        const char* what;
        QSize ahead;
    };
    for (const Case& c : {Case{"made ahead for the size", QSize(w, h)}, Case{"made ahead for another size", QSize(w / 2, h)}}) {
        SCOPED_TRACE(c.what);
        view->PrepareFBOBuffers(c.ahead);
        EXPECT_TRUE(view->hasPreparedFBOBuffers());
        const QImage image = render();
        EXPECT_EQ(image, madeOnTheSpot);
    }

    // Let go unused: the view's own frame and viewport are as before.
    view->PrepareFBOBuffers(QSize(w, h));
    view->ReleaseFBO();
    EXPECT_FALSE(view->hasPreparedFBOBuffers());
    EXPECT_EQ(view->mViewportWidth(), kWidth);
    const QImage own = frame();
    EXPECT_EQ(rgbAt(own, kWidth / 2, kHeight / 2), 0x00FF00u);
    view->SetBackColor(0, 0, 0, 1);
}

TEST_F(GVGLViewDrawingTest, TwoByTwoTilesMakeTheDoubleSizeFrame)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({quadItem("A", -60, 20, 70, QColor(255, 0, 0)), quadItem("B", 50, -30, 90, QColor(0, 0, 255))}));
    view->CameraSetView(7);
    constexpr int w = 200, h = 150;
    const auto render = [&](int rw, int rh, bool tiled, float ox, float oy) {
        Dict request{{"fboSize", Value(QStringLiteral("{%1, %2}").arg(rw).arg(rh))},
                     {"mViewportTiled", Value(tiled)}, {"mTileScaleX", Value(2.0)}, {"mTileScaleY", Value(2.0)}};
        EXPECT_TRUE(view->CreateFBO(request));
        view->SetOffsetX(ox, oy);
        QImage image(rw, rh, QImage::Format_RGBA8888);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        {
            const ScopedExportRunning exporting;
            view->DrawInFBO(image.bits(), static_cast<size_t>(image.sizeInBytes()));
        }
        view->ReleaseFBO();
        return image; // rows from the bottom
    };
    const QImage whole = render(2 * w, 2 * h, false, 0, 0);
    // Offsets in normalised device units: the tile shows the quarter that
    // lands in the view after the shift.
    const struct {
        float ox, oy;
        int x, y;
    } tiles[] = {{-0.5f, -0.5f, 0, 0}, {0.5f, -0.5f, w, 0}, {-0.5f, 0.5f, 0, h}, {0.5f, 0.5f, w, h}};
    int differing = 0;
    for (const auto& t : tiles) {
        const QImage tile = render(w, h, true, t.ox, t.oy);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (tile.pixel(x, y) != whole.pixel(t.x + x, t.y + y))
                    ++differing;
    }
    // Edges may round differently by a pixel; the pictures are the same.
    EXPECT_LT(differing, (4 * w * h) / 100);
    // Tiling off: the offset changes nothing.
    const QImage a = render(w, h, false, 0, 0);
    const QImage b = render(w, h, false, 0.5f, 0.5f);
    EXPECT_EQ(a, b);
}

TEST_F(GVGLViewDrawingTest, CurrentFrameAndPreviewCaptures)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({quadItem("Q", 0, 0, 100, QColor(255, 0, 255), 0, 10)}));
    view->CameraSetView(0);
    mDoc->setMStageTVOn(true);
    mDoc->setMStageTVSize(QSizeF(200, 150));
    mDoc->setMShowCameraIcon(true);
    mDoc->mAnimationObj()->setMPlayBackTime(50); // the square is off now
    const QImage now = view->GetCurrentImageFrame();
    EXPECT_EQ(now.size(), QSize(kWidth, kHeight));
    EXPECT_EQ(now.pixel(kWidth / 2, kHeight / 2) & 0xFFFFFF, 0x000000u);
    // The preview is taken at time 0, at its own size, without overlays.
    view->CameraSetView(8);
    const QImage preview = view->GetPreviewWithSize(QSize(64, 48));
    ASSERT_EQ(preview.size(), QSize(64, 48));
    EXPECT_EQ(preview.pixel(32, 24) & 0xFFFFFF, 0xFF00FFu);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const QRgb p = preview.pixel(x, y) & 0xFFFFFF;
            ASSERT_TRUE(p == 0 || p == 0xFF00FFu) << x << "," << y; // no TV frame, no icon
        }
    EXPECT_EQ(mDoc->mAnimationObj()->mPlayBackTime(), 50);
    EXPECT_EQ(view->mViewportWidth(), kWidth);
    // The same view with overlays: the TV frame's red and the icon show.
    const QImage withOverlays = view->GetCurrentImageFrame();
    bool red = false;
    for (int x = 0; x < kWidth && !red; ++x)
        for (int y = 0; y < kHeight && !red; ++y)
            red = (withOverlays.pixel(x, y) & 0xFFFFFF) == 0xFF0000u;
    EXPECT_TRUE(red);
    EXPECT_TRUE(view->mIconOnStage()->mIconFrame().isValid());
    // A click on the icon is on it only while icons are shown.
    const QRectF icon = view->mIconOnStage()->mIconFrame();
    const QPointF onIcon(icon.center().x(), kHeight - icon.center().y());
    EXPECT_TRUE(view->mIconOnStage()->IsClickOnIcon(onIcon, view));
    mDoc->setMShowCameraIcon(false);
    EXPECT_FALSE(view->mIconOnStage()->IsClickOnIcon(onIcon, view));
    mDoc->setMStageTVOn(false);
}

TEST_F(GVGLViewDrawingTest, GridCountsAndTheGridOnStage)
{
    struct Case {
        bool positive, negative;
        int lines;
        double min, max;
    } cases[] = {{true, true, 51, -1250, 1250}, {true, false, 26, 0, 1250}, {false, true, 26, -1250, 0},
                 {false, false, 1, 0, 0}};
    for (const Case& c : cases) {
        GVGridAxis a;
        a.positive = c.positive;
        a.negative = c.negative;
        EXPECT_EQ(a.lineCount(), c.lines);
        EXPECT_EQ(a.min(), c.min);
        EXPECT_EQ(a.max(), c.max);
        EXPECT_EQ(a.lineAt(0), c.min);
    }
    // The default flat grid: 51 lines each way, every fifth lighter, the
    // zero line white and stopping at 0.
    const GVGridLines flat = GVGridSettings::FlatLines(GVGridAxis(), GVGridAxis(), true);
    ASSERT_EQ(flat.segmentCount(), 102);
    EXPECT_EQ(flat.greys[0], 0.7f);
    EXPECT_EQ(flat.greys[1], 0.4f);
    EXPECT_EQ(flat.greys[25], 1.0f);
    EXPECT_EQ(flat.points[25 * 4 + 2], 0.0f); // ends at the origin
    EXPECT_EQ(flat.points[26 * 4 + 2], 1250.0f);
    // Steps that are no multiple of 5: the white carries to the next fifth
    // in the flat grids only.
    GVGridAxis three;
    three.steps = 3;
    const GVGridLines carried = GVGridSettings::FlatLines(three, three, true);
    EXPECT_EQ(carried.greys[3], 1.0f);
    EXPECT_EQ(carried.greys[4], 1.0f);
    EXPECT_EQ(carried.greys[5], 0.7f);
    const GVGridLines plain = GVGridSettings::FlatLines(three, three, false);
    EXPECT_EQ(plain.greys[3], 0.4f);
    GVGridAxis none;
    none.positive = none.negative = false;
    const GVGridLines single = GVGridSettings::FlatLines(none, none, true);
    ASSERT_EQ(single.segmentCount(), 2); // one line at 0 of length 0 each way
    EXPECT_EQ(single.points[0], single.points[2]);
    EXPECT_FALSE(GVGridSettings::FromDict(Dict()).has_value());
    const Dict prefs{{"gridDict", Dict{{"gridXOn", Value(true)}, {"gridXSteps", Value(1000000)}}}};
    EXPECT_EQ(GVGridSettings::FromDict(prefs)->x.steps, GVGridSettings::kMaxSteps);

    STAGE_REQUIRE_GL(view);
    Dict grid;
    for (const char* axis : {"X", "Y", "Z"}) {
        const QString a = QString::fromLatin1(axis);
        grid[QStringLiteral("grid%1On").arg(a)] = Value(a == QLatin1String("X"));
        grid[QStringLiteral("grid%1Steps").arg(a)] = 25;
        grid[QStringLiteral("grid%1Size").arg(a)] = 50;
        grid[QStringLiteral("grid%1Positive").arg(a)] = true;
        grid[QStringLiteral("grid%1Negative").arg(a)] = true;
    }
    mPrefs->mPrefDict()[QStringLiteral("gridDict")] = grid;
    view->MakeGrid();
    EXPECT_NE(view->mGridList(), 0u);
    ASSERT_TRUE(open({}));
    view->CameraSetView(0);
    view->SetGrid(true);
    // Front view at one unit per pixel: lines every 50 pixels, the zero
    // line white, the x axis red.
    const QImage image = frame();
    if (std::getenv("STAGE_DUMP"))
        image.save(QStringLiteral("/tmp/grid.png"));
    const int cx = kWidth / 2, cy = kHeight / 2;
    // A line on a pixel boundary lands on one of the two pixels beside it.
    const auto near = [&](int x, int y, QRgb colour, bool vertical) {
        return rgbAt(image, x, y) == colour || rgbAt(image, vertical ? x - 1 : x, vertical ? y : y - 1) == colour;
    };
    EXPECT_TRUE(near(cx - 50, cy - 7, 0x666666u, true));
    EXPECT_TRUE(near(cx - 100, cy - 7, 0x666666u, true));
    EXPECT_TRUE(near(cx + 20, cy, 0xFF0000u, false));
    EXPECT_TRUE(near(cx - 20, cy, 0xFFFFFFu, false));
    EXPECT_EQ(rgbAt(image, cx - 25, cy - 7), 0x000000u);
    view->SetGrid(false);
    EXPECT_TRUE(litBox(frame()).isEmpty());
}

TEST_F(GVGLViewDrawingTest, ZeroSizeViewDrawsNothingAndSurvives)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({quadItem("Q", 0, 0, 100, QColor(255, 0, 0))}));
    view->resize(0, 0);
    QCoreApplication::processEvents();
    view->reshape();
    EXPECT_TRUE(std::isfinite(view->mBoundsViewFactor()));
    view->drawRect();
    view->resize(kWidth, kHeight);
    QCoreApplication::processEvents();
    view->reshape();
    view->CameraSetView(0);
    EXPECT_EQ(rgbAt(frame(), kWidth / 2, kHeight / 2), 0xFF0000u);
}

} // namespace
