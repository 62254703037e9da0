// The stage background in a real stage view: drawn first in every frame,
// under the sprites, and setting the views' clear colour.
#include "tests/Stage/StageTestSupport.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/Objects/ANBackground.h"
#include "Classes/Objects/GVCastClasses.h"
#include "tests/TestSupport.h"

using namespace stagetest;

namespace {

class StageBackgroundTest : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        if (view)
            view->setMBackgroundObj(mBackground.get());
    }
    void loadBackground(const Dict& dict)
    {
        mBackground->SetBackgroundWithDict(&dict, mDoc.get());
    }
    static int channelDistance(QRgb a, QRgb b)
    {
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    }
};

TEST_F(StageBackgroundTest, TheGradientIsDrawnUnderTheSpritesInEveryFrame)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({quadItem("Q", 0, 0, 40, QColor(0, 255, 0))}));
    view->CameraSetView(0);
    view->SetGrid(false);
    loadBackground(Dict{{QStringLiteral("mColorFillMode"), Value(1)},
                        {QStringLiteral("mColorGradientA"), Value(QStringLiteral("{{1, 0}, {0, 1}}"))},
                        {QStringLiteral("mColorGradientB"), Value(QStringLiteral("{{0, 0}, {1, 1}}"))}});
    // A gradient makes the clear colour transparent.
    EXPECT_TRUE(view->RequiresAlpha());
    const QImage image = frame();
    ASSERT_EQ(image.size(), QSize(kWidth, kHeight));
    EXPECT_LE(channelDistance(rgbAt(image, 3, kHeight - 1), qRgb(255, 0, 0)), 4);
    EXPECT_LE(channelDistance(rgbAt(image, kWidth - 3, 0), qRgb(0, 0, 255)), 4);
    const QRgb middle = rgbAt(image, 3, kHeight / 2 + 30);
    EXPECT_GT(qRed(middle), 80);
    EXPECT_GT(qBlue(middle), 80);
    // The sprite covers the background where it stands.
    EXPECT_EQ(rgbAt(image, kWidth / 2, kHeight / 2), 0x00FF00u);
    // The stage's own projection is left as it was: the sprite keeps its
    // place and size.
    EXPECT_LE(channelDistance(rgbAt(image, kWidth / 2 - 19, kHeight / 2 - 19), qRgb(0, 255, 0)), 0);
    EXPECT_NE(rgbAt(image, kWidth / 2 - 22, kHeight / 2), 0x00FF00u);
}

TEST_F(StageBackgroundTest, ASingleColourBecomesTheClearColourOfTheViews)
{
    STAGE_REQUIRE_GL(view);
    ASSERT_TRUE(open({}));
    view->SetGrid(false);
    loadBackground(Dict{{QStringLiteral("mColorFillMode"), Value(0)},
                        {QStringLiteral("mColorUnique"), Value(QStringLiteral("{{0, 0.5}, {1, 1}}"))}});
    float c[4];
    view->GetBackColor(c);
    EXPECT_FLOAT_EQ(c[0], 0.0f);
    EXPECT_FLOAT_EQ(c[1], 0.5f);
    EXPECT_FLOAT_EQ(c[2], 1.0f);
    EXPECT_FLOAT_EQ(c[3], 1.0f);
    EXPECT_LE(channelDistance(rgbAt(frame(), 10, 10), qRgb(0, 128, 255)), 1);

    mBackground->SetColor(QColor(255, 255, 0), 0);
    EXPECT_LE(channelDistance(rgbAt(frame(), kWidth - 10, kHeight - 10), qRgb(255, 255, 0)), 1);
    // Back to no colour fill: transparent, and the checkerboard shows on
    // the stage while editing.
    mBackground->SetColorFillMode(ANBackground::kColorNone);
    EXPECT_TRUE(view->RequiresAlpha());
    const QImage image = frame();
    if (mBackground->mStageAlphaBackObj()) {
        EXPECT_TRUE(mBackground->mDrawGrayAndWhite());
        EXPECT_NE(rgbAt(image, 10, 10), 0x000000u);
    }
}

TEST_F(StageBackgroundTest, OneOfEachPrimitiveOnAGradient)
{
    STAGE_REQUIRE_GL(view);
    RegisterObjectCastClasses();
    // Class, cast kind and the shape channels that make each kind show
    // from the front.
    const struct {
        const char* className;
        int kind;
        std::map<int, double> params;
    } kinds[] = {
        {"GVGLSphere", 2, {{46, 90}, {47, 360}, {49, 180}}},
        {"GVGLImage", 3, {}},
        {"GVGLCube", 4, {{3, 20}, {4, 30}}},
        {"GVGLCylinder", 5, {{3, 60}}},
        {"GVGLTube", 6, {{3, 60}, {57, 0.3}}},
        {"GVGLCake", 8, {{52, 270}}},
        {"GVGLCone", 9, {{54, 90}, {55, 360}, {56, 50}}},
        {"GVGLTorus", 13, {{62, 360}, {63, 100}}},
        {"GVGLDisk", 14, {}},
        {"GVGLStar", 20, {{58, 50}, {59, 100}, {60, 20}}},
    };
    constexpr float kSide = 44.0f;
    Array items;
    std::vector<QPoint> centres;
    for (size_t i = 0; i < std::size(kinds); ++i) {
        const float x = -128.0f + 64.0f * static_cast<float>(i % 5);
        const float y = i < 5 ? 55.0f : -55.0f;
        std::map<int, double> params{{0, x}, {1, y}, {6, kSide}, {7, kSide}, {8, kSide}, {12, 50}, {13, 50},
                                     {14, 50}, {15, 100}, {16, 255}};
        for (const auto& [channel, value] : kinds[i].params)
            params[channel] = value;
        Dict time;
        for (const auto& [channel, value] : params)
            time[mUtil->TimeKeyFromIndex(channel)] = value;
        Dict cast{{QStringLiteral("className"), Value(QString::fromLatin1(kinds[i].className))}};
        Dict sprite{{QStringLiteral("start"), Value(0.0)},
                    {QStringLiteral("duration"), Value(1000.0)},
                    {QStringLiteral("gTimeDict"), time},
                    {QStringLiteral("castDict"), cast}};
        items.push_back(Dict{{QStringLiteral("kind"), Value(kinds[i].kind)},
                             {QStringLiteral("name"), Value(QString::fromLatin1(kinds[i].className))},
                             {QStringLiteral("onOff"), Value(true)},
                             {QStringLiteral("spriteDict"), sprite}});
        centres.emplace_back(kWidth / 2 + static_cast<int>(x), kHeight / 2 + static_cast<int>(y));
    }
    ASSERT_TRUE(open(items));
    view->CameraSetView(0);
    view->SetGrid(false);
    loadBackground(Dict{{QStringLiteral("mColorFillMode"), Value(1)},
                        {QStringLiteral("mColorGradientA"), Value(QStringLiteral("{{0.1, 0.2}, {0.6, 1}}"))},
                        {QStringLiteral("mColorGradientB"), Value(QStringLiteral("{{0.9, 0.8}, {0.5, 1}}"))}});
    const QImage image = frame();
    ASSERT_EQ(image.size(), QSize(kWidth, kHeight));
    const QString dir = qEnvironmentVariable("ANIMORA_SCREENSHOT_DIR", testsupport::testHome());
    image.save(dir + QStringLiteral("/primitives-on-gradient.png"));
    // The gradient's rows between the primitives, and each primitive
    // covering it where it stands.
    EXPECT_LE(channelDistance(rgbAt(image, 2, kHeight - 1), qRgb(26, 51, 153)), 4);
    EXPECT_LE(channelDistance(rgbAt(image, 2, 0), qRgb(230, 204, 128)), 4);
    for (size_t i = 0; i < centres.size(); ++i) {
        SCOPED_TRACE(kinds[i].className);
        int covered = 0;
        for (int dy = -8; dy <= 8; dy += 4)
            for (int dx = -8; dx <= 8; dx += 4) {
                const QPoint p = centres[i] + QPoint(dx, dy);
                // The gradient's colour in that row, from the empty left
                // border of the stage.
                covered += channelDistance(rgbAt(image, p.x(), p.y()), rgbAt(image, 2, p.y())) > 12 ? 1 : 0;
            }
        EXPECT_GE(covered, 10);
    }
}

} // namespace
