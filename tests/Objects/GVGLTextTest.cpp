// The 2D text: how captures are cut into tiles and slots, the starting
// points, which direction changes capture again, the cycle of the scroll,
// stored tiles with damaged counts, the dictionaries, and a text scrolling
// left drawn for real at three frames.
#include "tests/Objects/CastTestSupport.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Objects/GVGLCube.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "Classes/Objects/GVGLText.h"
#include "Platform/Archive.h"
#include "Platform/Text/TextPainting.h"
#include "tests/TestSupport.h"

#include <QBuffer>
#include <QImageWriter>

#include <cmath>

using namespace casttest;
using platform::TextAttributes;
using platform::TextFont;

namespace {

const QString kTextCastClass = QStringLiteral("GVGLText");

ANAttributedString sampleText(const QString& text = QStringLiteral("Scrolling news"), double size = 24.0)
{
    TextAttributes a;
    a.font = TextFont{QStringLiteral("DejaVu Sans"), size, false, false};
    a.foregroundColor = QColor(Qt::white);
    return ANAttributedString(text, a);
}

QByteArray pngOf(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return data;
}

class TextFixture : public CastFixture {
protected:
    void SetUp() override
    {
        CastFixture::SetUp();
        GVGLText::RegisterCastClass();
    }
    void TearDown() override
    {
        CastFixture::TearDown();
        GVCastRegistry::unregisterCastClass(kTextCastClass);
    }

    Dict text(double sizeX, double sizeY, int direction, Dict castExtra = {},
              const ANAttributedString& string = sampleText(), double x = 0.0) const
    {
        if (!castExtra.count(QStringLiteral("textData")) && !castExtra.count(QStringLiteral("stringData")))
            castExtra[QStringLiteral("textData")] = string.RTFFromRange(string.fullRange());
        castExtra[QStringLiteral("mScrollingDirection")] = direction;
        // The box the factory writes beside the sizes.
        if (!castExtra.count(QStringLiteral("mScrollingFrameString")))
            castExtra[QStringLiteral("mScrollingFrameString")] =
                QStringLiteral("{{0, 0}, {%1, %2}}").arg(sizeX).arg(sizeY);
        return item(kTextCastClass, GVGLText::GetCastKind(), 0, 800, timeDict(baseParams({{0, x}, {6, sizeX}, {7, sizeY}})),
                    nullptr, castExtra);
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Cutting, no GL

TEST(TextTiles, AxesAreCutIntoTilesAndSlots)
{
    const struct {
        float extent, box;
        int tiles;
        float delta, raised;
        int slotCount;
    } cases[] = {
        {300, 300, 3, 84, 384, 3},   // 4 slots wanted, capped at the tiles
        {1000, 300, 8, 24, 1024, 4}, // 2 + 1 + 1
        {1000, 256, 8, 24, 1024, 3}, // 2 + 1 + 0
        {256, 100, 2, 0, 256, 2},    // exact multiple: no delta
        {129, 0, 2, 127, 256, 1},    // an empty box still needs one slot
        {128, 500, 1, 0, 128, 1},    // not above 128: one tile
        {20, 500, 1, 0, 20, 1},
        {0, 0, 1, 0, 0, 1},
    };
    for (const auto& c : cases) {
        const GVGLText::AxisTiles a = GVGLText::CutAxis(c.extent, c.box);
        EXPECT_EQ(a.totTex, c.tiles) << c.extent << " in " << c.box;
        EXPECT_FLOAT_EQ(a.delta, c.delta) << c.extent;
        EXPECT_FLOAT_EQ(a.extent, c.raised) << c.extent;
        EXPECT_EQ(a.bufferTotTex, c.slotCount) << c.extent << " in " << c.box;
        EXPECT_LE(a.bufferTotTex, a.totTex);
    }
}

// ---------------------------------------------------------------------------
// Objects

TEST_F(TextFixture, TilesRunFromTheLeftOrUpFromTheLowestBand)
{
    buildTree({text(300, 100, GVGLText::kLeft)});
    GVGLText* t = cast<GVGLText>({0});
    ASSERT_NE(t, nullptr);

    // A picture whose columns and rows say where they came from.
    QImage picture(300, 300, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            picture.setPixel(x, y, qRgba(x % 256, y % 256, x / 256 * 100 + y / 256 * 10 + 1, 255));

    const QList<QImage> across = t->CutPicture(picture);
    ASSERT_EQ(across.size(), 3);
    EXPECT_EQ(t->mTotTex(), 3);
    EXPECT_FLOAT_EQ(t->mDeltaLastMapX(), 84.0f);
    EXPECT_FLOAT_EQ(t->mLarghezzaTesto(), 384.0f);
    EXPECT_FLOAT_EQ(t->mBaseMultiMap(), 128.0f);
    EXPECT_EQ(t->mBufferTotTex(), 3);
    for (const QImage& tile : across)
        EXPECT_EQ(tile.size(), QSize(128, 300));
    EXPECT_EQ(across[1].pixel(0, 5), picture.pixel(128, 5));
    EXPECT_EQ(across[2].pixel(43, 5), picture.pixel(299, 5));
    EXPECT_EQ(qAlpha(across[2].pixel(44, 5)), 0) << "the last tile is padded with nothing";

    t->SetScrollingTextDirection(GVGLText::kUp);
    const QList<QImage> up = t->CutPicture(picture);
    ASSERT_EQ(up.size(), 3);
    EXPECT_FLOAT_EQ(t->mAltezzaTesto(), 384.0f);
    EXPECT_FLOAT_EQ(t->mDeltaLastMapY(), 0.0f);
    EXPECT_EQ(up[2].pixel(7, 0), picture.pixel(7, 0)) << "the highest tile holds the text's top";
    EXPECT_EQ(up[1].pixel(7, 0), picture.pixel(7, 128));
    EXPECT_EQ(up[0].pixel(7, 0), picture.pixel(7, 256)) << "tile 0 is the lowest band";
    EXPECT_EQ(qAlpha(up[0].pixel(7, 44)), 0);
}

TEST_F(TextFixture, ATextViewsPictureBecomesItsLoadedTilesAndStartingPoint)
{
    CASTTEST_REQUIRE_GL();
    buildTree({text(300, 100, GVGLText::kRight)});
    GVGLText* t = cast<GVGLText>({0});
    ASSERT_NE(t, nullptr);
    const int captures = t->captureCount();

    QImage picture(300, 40, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    ASSERT_TRUE(t->CreateMapsFromTextView(picture));
    EXPECT_EQ(t->captureCount(), captures) << "the picture given is used, no new layout";
    EXPECT_EQ(t->mTotTex(), 3);
    EXPECT_EQ(t->mBufferTotTex(), 3);
    ASSERT_NE(t->mTexBindObj(), nullptr);
    EXPECT_EQ(t->mTexBindObj()->mTotTexturesLoaded(), 3);
    EXPECT_EQ(t->mTexIndexes(), (std::vector<int>{0, 1, 2}));
    // Scrolling right starts with the whole line left of the box.
    EXPECT_FLOAT_EQ(t->mTextPosX(), 84.0f - 3 * 128.0f);
    EXPECT_FLOAT_EQ(t->mTextOriginalPosX(), t->mTextPosX());

    // Nothing to cut: no texture, and nothing is left of the last one.
    EXPECT_FALSE(t->CreateMapsFromTextView(QImage()));
    EXPECT_EQ(t->mTexBindObj(), nullptr);
    EXPECT_EQ(t->mTotTex(), 0);
}

TEST_F(TextFixture, CapturedTextGetsItsTilesAndStartingPoints)
{
    CASTTEST_REQUIRE_GL();
    // Long enough for several tiles across.
    const ANAttributedString longText = sampleText(QStringLiteral("A long line of scrolling news for the ticker"));
    const double width = platform::text::sizeOfAttributedString(longText).width();
    ASSERT_GT(width, 400.0);

    const struct {
        int direction;
        bool horizontal;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, false}, {4, true}};
    for (const auto& c : cases) {
        buildTree({text(300, 100, c.direction, {}, longText)});
        GVGLText* t = cast<GVGLText>({0});
        ASSERT_NE(t, nullptr) << c.direction;
        ASSERT_NE(t->mTexBindObj(), nullptr) << c.direction;
        const float n = float(t->mTotTex());
        if (c.horizontal) {
            const GVGLText::AxisTiles a = GVGLText::CutAxis(float(std::ceil(width + 15.0)), 300);
            EXPECT_EQ(t->mTotTex(), a.totTex);
            EXPECT_EQ(t->mBufferTotTex(), 4);
            EXPECT_FLOAT_EQ(t->mBaseMultiMap(), 128.0f);
            EXPECT_FLOAT_EQ(t->mAltezzaMultiMap(), 100.0f) << "as high as the box when the text is lower";
            EXPECT_EQ(t->mTexBindObj()->mTotTexturesLoaded(), 4);
        } else {
            EXPECT_FLOAT_EQ(t->mBaseMultiMap(), 310.0f) << "laid out at the box width plus 10";
            EXPECT_EQ(t->mBufferTotTex(), std::min(t->mTotTex(), 2));
        }
        EXPECT_EQ(t->mTexIndexes().size(), size_t(t->mBufferTotTex()));
        const float tw = t->mBaseMultiMap(), th = t->mAltezzaMultiMap();
        float x = 0, y = 0;
        switch (c.direction) {
        case 0: y = t->mDeltaLastMapY() - n * th + 100; break;
        case 1: y = t->mDeltaLastMapY() - n * th; break;
        case 2: x = 300; break;
        case 3: y = 100; break;
        case 4: x = t->mDeltaLastMapX() - n * tw; break;
        }
        EXPECT_FLOAT_EQ(t->mTextOriginalPosX(), x) << c.direction;
        EXPECT_FLOAT_EQ(t->mTextOriginalPosY(), y) << c.direction;
    }
}

TEST_F(TextFixture, OnlyChangesAcrossAxesCaptureAgain)
{
    CASTTEST_REQUIRE_GL();
    const struct {
        int from, to;
        bool captures;
    } cases[] = {{2, 4, false}, {1, 3, false}, {4, 4, false}, {1, 2, true}, {0, 1, true},
                 {3, 0, true},  {0, 4, true},  {2, 1, true},  {7, 2, false}};
    for (const auto& c : cases) {
        buildTree({text(200, 100, 0)});
        GVGLText* t = cast<GVGLText>({0});
        ASSERT_NE(t, nullptr);
        t->SetScrollingTextDirection(c.from);
        const int before = t->captureCount();
        t->SetScrollingTextDirection(c.to);
        EXPECT_EQ(t->captureCount() - before, c.captures ? 1 : 0) << c.from << " -> " << c.to;
        EXPECT_EQ(t->GetScrollingTextDirection(), c.to);
    }
}

// An open lays no text out: the first draw, the first reading of a value
// the capture gives, or a save that keeps the tiles makes it, and then
// every value is the one a capture at the open gave, the position the open
// puts at the scroll offset included.
TEST_F(TextFixture, AnOpenLeavesTheCaptureToItsFirstUse)
{
    CASTTEST_REQUIRE_GL();
    GVPreferences prefs;
    prefs.mPrefDict()[QStringLiteral("expSave2DTextAsImage")] = true;
    mMain->setOPrefObj(&prefs);
    const Dict offset{{QStringLiteral("mScrollingOffset"), 37.0}};
    for (int direction : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(direction);
        const bool horizontal = direction == GVGLText::kLeft || direction == GVGLText::kRight;
        buildTree({text(300, 100, direction, offset)});
        GVGLText* t = cast<GVGLText>({0});
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->captureOwed());
        if (horizontal)
            EXPECT_FLOAT_EQ(t->mTextPosX(), 37.0f);
        else if (direction != 0)
            EXPECT_FLOAT_EQ(t->mTextPosY(), 37.0f);
        else
            EXPECT_FLOAT_EQ(t->mTextPosY(), t->mTextOriginalPosY());
        EXPECT_FALSE(t->captureOwed());
        EXPECT_EQ(t->captureCount(), 1);
        const float width = t->mLarghezzaTesto(), height = t->mAltezzaTesto(), cycle = t->GetMax(GVGLText::kScrollOffset);
        const int tiles = t->mTotTex();
        EXPECT_GT(width, 0.0f);
        EXPECT_GT(height, 0.0f);
        // Capturing again gives the very same layout.
        t->CreateTextureFromText();
        EXPECT_EQ(t->mLarghezzaTesto(), width);
        EXPECT_EQ(t->mAltezzaTesto(), height);
        EXPECT_EQ(t->mTotTex(), tiles);

        // The inspector's offset range right after an open.
        buildTree({text(300, 100, direction, offset)});
        t = cast<GVGLText>({0});
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetMax(GVGLText::kScrollOffset), cycle);

        // A save that keeps the tiles right after an open.
        buildTree({text(300, 100, direction, offset)});
        t = cast<GVGLText>({0});
        ASSERT_NE(t, nullptr);
        const Dict saved = t->GetCastDict();
        EXPECT_EQ(saved.at(QStringLiteral("gImagesArray")).count(), static_cast<size_t>(tiles));
        EXPECT_EQ(saved.at(QStringLiteral("mLarghezzaTesto")).doubleValue(), width);
        EXPECT_EQ(saved.at(QStringLiteral("mAltezzaTesto")).doubleValue(), height);

        // The first draw.
        buildTree({text(300, 100, direction, offset)});
        t = cast<GVGLText>({0});
        ASSERT_NE(t, nullptr);
        startFrame();
        play(0);
        EXPECT_FALSE(t->captureOwed());
        EXPECT_EQ(t->captureCount(), 1);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    mMain->setOPrefObj(nullptr);
}

TEST_F(TextFixture, TheOffsetMaximumIsOneCycle)
{
    CASTTEST_REQUIRE_GL();
    for (int direction : {1, 2, 3, 4}) {
        buildTree({text(300, 100, direction)});
        GVGLText* t = cast<GVGLText>({0});
        ASSERT_NE(t, nullptr);
        const bool vertical = direction == 1 || direction == 3;
        const float cycle = vertical ? t->mAltezzaTesto() + 100.0f : t->mLarghezzaTesto() + 300.0f;
        EXPECT_FLOAT_EQ(t->GetMax(GVGLText::kScrollOffset), cycle);
        auto position = [&](int frame, float offset) {
            t->SetFixedParameter(GVGLText::kScrollOffset, offset);
            t->CalculateScrollPosition(frame);
            return vertical ? t->mTextPosY() : t->mTextPosX();
        };
        for (int frame : {0, 17, 90}) {
            EXPECT_NEAR(position(frame, cycle), position(frame, 0), 1e-3) << direction << " at " << frame;
            EXPECT_NE(position(frame, cycle / 2), position(frame, 0));
        }
        // Speed 2: after half a cycle of frames the text is where it began.
        const int period = static_cast<int>(cycle) / 2;
        if (static_cast<int>(cycle) % 2 == 0) {
            EXPECT_NEAR(position(period, 0), position(0, 0), 1e-3) << direction;
        }
    }
    // Scrolling left at frame 0 starts with the text's left edge at the
    // box's right edge.
    buildTree({text(300, 100, GVGLText::kLeft)});
    GVGLText* t = cast<GVGLText>({0});
    ASSERT_NE(t, nullptr);
    t->CalculateScrollPosition(0);
    EXPECT_FLOAT_EQ(t->mTextPosX(), 300.0f);
    t->CalculateScrollPosition(10);
    EXPECT_FLOAT_EQ(t->mTextPosX(), 280.0f);
    // On a timeline stretched by 4 (an export's sub-frames, or the
    // motion-blur editor's preview of them) the text keeps its real speed.
    for (const ExportMode::Purpose purpose : {ExportMode::Purpose::Export, ExportMode::Purpose::Preview}) {
        ScopedExportRunning stretched(purpose);
        stretched.mode().setResampleFactor(4.0);
        t->CalculateScrollPosition(40);
        EXPECT_FLOAT_EQ(t->mTextPosX(), 280.0f) << stretched.mode().isPreview();
    }
    t->CalculateScrollPosition(40);
    EXPECT_FLOAT_EQ(t->mTextPosX(), 220.0f) << "the document's own rate again";
}

TEST_F(TextFixture, StoredTilesWithDamagedCountsStayDrawable)
{
    CASTTEST_REQUIRE_GL();
    QImage tile(128, 40, QImage::Format_ARGB32);
    tile.fill(QColor(255, 255, 255, 255));
    const Array images{Value(pngOf(tile)), Value(pngOf(tile)), Value(pngOf(tile))};
    const struct {
        double stored;
        int slotCount;
    } cases[] = {{0, 1}, {-5, 1}, {2, 2}, {1e12, 3}};
    for (const auto& c : cases) {
        Dict extra{{QStringLiteral("gImagesArray"), images},  {QStringLiteral("mBufferTotTex"), c.stored},
                   {QStringLiteral("mLarghezzaTesto"), 384.0}, {QStringLiteral("mAltezzaTesto"), 40.0},
                   {QStringLiteral("mBaseMultiMap"), 128.0},   {QStringLiteral("mAltezzaMultiMap"), 40.0}};
        buildTree({text(200, 40, GVGLText::kLeft, extra)});
        GVGLText* t = cast<GVGLText>({0});
        ASSERT_NE(t, nullptr) << c.stored;
        EXPECT_EQ(t->captureCount(), 0) << "stored tiles need no layout";
        EXPECT_EQ(t->mTotTex(), 3);
        EXPECT_EQ(t->mBufferTotTex(), c.slotCount) << c.stored;
        for (int frame = 0; frame < 400; frame += 37) {
            startFrame();
            play(frame);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
        for (int slot : t->mTexIndexes())
            EXPECT_LT(slot, 3);
    }

    // A cycle shorter than one pixel has no position: the start is kept.
    Dict thin{{QStringLiteral("gImagesArray"), Array{Value(pngOf(tile))}}, {QStringLiteral("mBufferTotTex"), 1},
              {QStringLiteral("mLarghezzaTesto"), 0.0},                    {QStringLiteral("mAltezzaTesto"), 0.0},
              {QStringLiteral("mBaseMultiMap"), 0.0},                      {QStringLiteral("mAltezzaMultiMap"), 0.0}};
    buildTree({text(0.5, 0.5, GVGLText::kRight, thin)});
    GVGLText* t = cast<GVGLText>({0});
    ASSERT_NE(t, nullptr);
    t->CalculateScrollPosition(33);
    EXPECT_FLOAT_EQ(t->mTextPosX(), t->mTextOriginalPosX());
    startFrame();
    play(33);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextFixture, ATextIsRequiredAndDictionariesRoundTrip)
{
    buildTree({item(kTextCastClass, GVGLText::GetCastKind(), 0, 100, timeDict(baseParams()), nullptr,
                    Dict{{QStringLiteral("textData"), Value(QByteArray("not rtf"))}})});
    EXPECT_EQ(sprite({0}), nullptr) << "a text object without text is not made";

    // Without a stored box a text takes the drawing view's width (800
    // without a view) and 200 high; scrolling up, 800 wide.
    for (int direction : {0, 1}) {
        buildTree({item(kTextCastClass, GVGLText::GetCastKind(), 0, 100, timeDict(baseParams()), nullptr,
                        Dict{{QStringLiteral("textData"), sampleText().RTFFromRange(sampleText().fullRange())},
                             {QStringLiteral("mScrollingDirection"), direction}})});
        GVGLText* t = cast<GVGLText>({0});
        ASSERT_NE(t, nullptr);
        EXPECT_FLOAT_EQ(t->SizeX(), 800.0f);
        EXPECT_FLOAT_EQ(t->SizeY(), direction == 1 ? 600.0f : 200.0f);
    }

    buildTree({text(300, 100, GVGLText::kDown,
                    Dict{{QStringLiteral("mScrollingSpeed"), 3.5}, {QStringLiteral("mScrollingOffset"), 12.0}})});
    GVGLText* t = cast<GVGLText>({0});
    ASSERT_NE(t, nullptr);
    const Dict d = t->GetCastDict();
    EXPECT_EQ(platform::dictGet(d, QStringLiteral("className")).stringValue(), kTextCastClass);
    EXPECT_EQ(platform::dictGet(d, QStringLiteral("mScrollingDirection")).intValue(), 3);
    EXPECT_DOUBLE_EQ(platform::dictGet(d, QStringLiteral("mScrollingSpeed")).doubleValue(), 3.5);
    EXPECT_DOUBLE_EQ(platform::dictGet(d, QStringLiteral("mScrollingOffset")).doubleValue(), 12.0);
    EXPECT_EQ(platform::dictGet(d, QStringLiteral("mScrollingFrameString")).stringValue(),
              QStringLiteral("{{0, 0}, {300, 100}}"));
    EXPECT_FALSE(platform::dictHas(d, QStringLiteral("gImagesArray"))) << "tiles only when asked for";
    const auto stored = platform::archive::unarchiveAttributedString(
        platform::dictGet(d, QStringLiteral("stringData")).toData());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, t->GetString());

    const QStringList keys{QStringLiteral("mScrollingDirection"), QStringLiteral("mScrollingSpeed"),
                           QStringLiteral("mScrollingOffset"), QStringLiteral("textData")};
    const Dict before = t->GetUndoCastDictWithKeys(keys);
    t->SetScrollingTextDirection(GVGLText::kLeft);
    t->SetFixedParameter(GVGLText::kScrollSpeed, 9);
    t->SetString(sampleText(QStringLiteral("changed")));
    t->SetUndoCastDictWithDict(before);
    EXPECT_EQ(t->GetScrollingTextDirection(), 3);
    EXPECT_FLOAT_EQ(t->mScrollingSpeed(), 3.5f);
    EXPECT_EQ(t->GetString().string(), QStringLiteral("Scrolling news"));

    // Fixed parameters keep their ranges.
    t->SetFixedParameter(GVGLText::kScrollSpeed, std::nanf(""));
    EXPECT_FLOAT_EQ(t->mScrollingSpeed(), 3.5f);
    t->SetFixedParameter(GVGLText::kScrollSpeed, -4);
    EXPECT_FLOAT_EQ(t->GetFixedParameter(GVGLText::kScrollSpeed), 0.0f);
    EXPECT_FLOAT_EQ(t->GetFixedParameter(GVGLText::kScrollDirection), 3.0f);
    EXPECT_FLOAT_EQ(t->incrementScrollingInitialPositionY(5), 17.0f);
}

// ---------------------------------------------------------------------------
// Drawn for real

TEST_F(TextFixture, ScrollingLeftPutsTheLeftEdgeAtTheExpectedColumn)
{
    CASTTEST_REQUIRE_GL();
    constexpr int W = 320, H = 64;
    constexpr int boxX = 300, boxY = 40;
    QOpenGLFramebufferObject fbo(W, H, QOpenGLFramebufferObject::CombinedDepthStencil);
    ASSERT_TRUE(fbo.bind());
    const ANAttributedString string = sampleText(QStringLiteral("HELLO"), 24.0);
    buildTree({text(boxX, boxY, GVGLText::kLeft, Dict{{QStringLiteral("mScrollingSpeed"), 1.0}}, string)});
    GVGLText* t = cast<GVGLText>({0});
    ASSERT_NE(t, nullptr);

    // Where the ink starts inside the captured picture.
    const QSizeF natural = platform::text::sizeOfAttributedString(string);
    const QImage picture = platform::text::paintAttributedString(string, natural.width() + 15.0,
                                                                 std::max(natural.height() + 20.0, double(boxY)));
    int bearing = -1;
    for (int x = 0; x < picture.width() && bearing < 0; ++x)
        for (int y = 0; y < picture.height(); ++y)
            if (qAlpha(picture.pixel(x, y)) > 128) {
                bearing = x;
                break;
            }
    ASSERT_GE(bearing, 0);

    const int boxLeft = (W - boxX) / 2;
    for (int frame : {0, 60, 120}) {
        glViewport(0, 0, W, H);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-W / 2.0, W / 2.0, -H / 2.0, H / 2.0, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        play(frame);
        QImage shot(W, H, QImage::Format_RGBA8888);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, shot.bits());
        shot = shot.mirrored();
        int firstLit = -1;
        for (int x = 0; x < W && firstLit < 0; ++x)
            for (int y = 0; y < H; ++y)
                if (qRed(shot.pixel(x, y)) > 128) {
                    firstLit = x;
                    break;
                }
        if (frame == 0) {
            EXPECT_EQ(firstLit, -1) << "the text starts just outside the box's right edge";
            continue;
        }
        const int expected = boxLeft + (boxX - frame) + bearing;
        EXPECT_NEAR(firstLit, expected, 1) << "frame " << frame;
        // Nothing leaves the box.
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < boxLeft; ++x)
                ASSERT_EQ(qRed(shot.pixel(x, y)), 0);
            for (int x = boxLeft + boxX; x < W; ++x)
                ASSERT_EQ(qRed(shot.pixel(x, y)), 0);
        }
    }
    mFbo->bind();
}

namespace {

// A cube whose faces show the test's picture, modulating, on as many
// slots as its cast dictionary's "testPictures" asks (the test stage has
// no document to load pictures from).
class PicturedCube : public GVGLCube {
public:
    static GVGLTexture* sPicture;
    ~PicturedCube() override
    {
        for (size_t f = 0; f < m_mFaces.size(); ++f) {
            for (GVTextureSlot& slot : m_mFaces[f].texSlots)
                slot.texture = nullptr;
        }
    }

protected:
    void InitKind(Dict& castDict) override
    {
        GVGLCube::InitKind(castDict);
        const int pictures = castDict[QStringLiteral("testPictures")].intValue();
        for (size_t f = 0; f < m_mFaces.size(); ++f) {
            GVFaceRecord& face = m_mFaces[f];
            face.mappedSlots.clear();
            for (int t = 0; t < pictures && t < static_cast<int>(face.texSlots.size()); ++t) {
                GVTextureSlot& slot = face.texSlots[static_cast<size_t>(t)];
                slot.texture = sPicture;
                slot.on = 1;
                slot.envMode = GL_MODULATE;
                face.mappedSlots.push_back(t);
            }
        }
    }
};
GVGLTexture* PicturedCube::sPicture = nullptr;

} // namespace

// Within a pass of the tree, texts and cubes take over the texture units
// the cast before them left on. Each draws exactly the pixels it draws
// alone: no picture of a cube on a text, no text's picture on a cube, and
// a text after a text shows its own.
TEST_F(TextFixture, TextsAndCubesAfterEachOtherDrawThePixelsTheyDrawAlone)
{
    CASTTEST_REQUIRE_GL();
    const QString kCube = QStringLiteral("PicturedCube");
    GVCastRegistry::registerCastClass<PicturedCube>(kCube);
    constexpr int W = 400, H = 64;
    QOpenGLFramebufferObject fbo(W, H, QOpenGLFramebufferObject::CombinedDepthStencil);
    ASSERT_TRUE(fbo.bind());
    testsupport::ScratchDir dir;
    QImage squares(16, 16, QImage::Format_RGBA8888);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            squares.setPixel(x, y, ((x / 4 + y / 4) % 2) ? qRgb(250, 40, 40) : qRgb(40, 90, 250));
    const QString path = dir.file(QStringLiteral("squares.png"));
    ASSERT_TRUE(QImageWriter(path).write(squares));
    auto picture = GVGLTexImage::CreateTexture2DWithImagePath(path, nullptr);
    ASSERT_NE(picture, nullptr);
    PicturedCube::sPicture = picture.get();
    // A turned cube with its picture on as many slots as asked, at a fade.
    const auto cube = [&](double x, int pictures, double fade = 100.0) {
        return item(kCube, kCastKindCube, 0, 800,
                    timeDict(baseParams({{0, x}, {3, 20.0}, {4, 30.0}, {6, 40.0}, {7, 40.0}, {8, 40.0}, {15, fade}})),
                    nullptr, Dict{{QStringLiteral("testPictures"), Value(pictures)}});
    };
    const auto words = [&](double x, const QString& what) {
        return text(100, 40, GVGLText::kNone, {}, sampleText(what, 20.0), x);
    };
    const auto frame = [&](const Array& items) {
        buildTree(items);
        glViewport(0, 0, W, H);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-W / 2.0, W / 2.0, -H / 2.0, H / 2.0, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        play(1);
        QImage shot(W, H, QImage::Format_RGBA8888);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, shot.bits());
        return shot.mirrored();
    };
    struct Case {
        const char* name;
        Array items;
    };
    const Case cases[] = {
        {"textured cube, text, textured cube", {cube(-140, 1), words(0, QStringLiteral("MID")), cube(140, 1)}},
        {"cube with two pictures, text", {cube(-140, 2), words(100, QStringLiteral("TWO"))}},
        {"text, text", {words(-100, QStringLiteral("ONE")), words(100, QStringLiteral("TWO"))}},
        {"text, untextured cube", {words(-100, QStringLiteral("ONE")), cube(140, 0)}},
        {"text, half-faded textured cube", {words(-100, QStringLiteral("ONE")), cube(140, 1, 50.0)}},
        {"untextured cube, text", {cube(-140, 0), words(100, QStringLiteral("TWO"))}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const QImage together = frame(test.items);
        QImage composed(W, H, QImage::Format_RGBA8888);
        composed.fill(0);
        for (const platform::Value& one : test.items) {
            const QImage alone = frame(Array{one});
            int covered = 0;
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    if (alone.pixel(x, y) != 0) {
                        composed.setPixel(x, y, alone.pixel(x, y));
                        ++covered;
                    }
                }
            }
            EXPECT_GT(covered, 40);
        }
        EXPECT_EQ(together, composed);
    }
    buildTree({});
    PicturedCube::sPicture = nullptr;
    GVCastRegistry::unregisterCastClass(kCube);
    mFbo->bind();
}
