// The inspector's show-point buttons reach the stage: a real stage view
// draws a selected square, and the anchor and centre marks appear in
// their colours exactly while their buttons are on, never in a frame an
// export draws.
#include "tests/Stage/StageTestSupport.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Inspector/GVInspectorGeometryPage.h"

#include <QAbstractButton>

using namespace stagetest;

namespace {

class InspectorStagePoints : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        mPalette = std::make_unique<GVInspector>(mMain.get());
        mMain->setMInspectorObj(mPalette.get());
    }
    void TearDown() override
    {
        mMain->setMInspectorObj(mInspector.get());
        mPalette.reset();
        StageFixture::TearDown();
    }
    struct Marks {
        int anchor = 0;
        int centre = 0;
    };
    // Pixels of the anchor's blue and of the centre's orange in a frame.
    Marks marks()
    {
        const QImage image = frame();
        Marks m;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                m.anchor += qRed(p) < 30 && std::abs(qGreen(p) - 153) < 8 && qBlue(p) > 230;
                m.centre += qRed(p) > 230 && std::abs(qGreen(p) - 153) < 8 && qBlue(p) < 30;
            }
        return m;
    }
    // Presses a show-point button until it shows `on`.
    void setButton(int tag, bool on)
    {
        QAbstractButton* b = mPalette->geometryPage()->ShowPointsButton(tag);
        ASSERT_NE(b, nullptr);
        const bool shown = tag == 12 ? mPalette->showAnchorPoint() : mPalette->showCenterPoint();
        if (shown != on)
            b->click();
        ASSERT_EQ(tag == 12 ? mPalette->showAnchorPoint() : mPalette->showCenterPoint(), on);
    }

    std::unique_ptr<GVInspector> mPalette;
};

TEST_F(InspectorStagePoints, ShowPointButtonsMarkTheSelectedObjectOnTheStage)
{
    STAGE_REQUIRE_GL(view);
    // A dark red square whose centre lies off its anchor, so that the two
    // marks fall apart.
    Dict item = quadItem(QStringLiteral("Q"), 0, 0, 120, QColor(120, 0, 0));
    Dict sprite = item[QStringLiteral("spriteDict")].toDict();
    Dict time = sprite[QStringLiteral("gTimeDict")].toDict();
    time[QStringLiteral("kTimeGenCenX")] = Value(30.0);
    time[QStringLiteral("kTimeGenCenY")] = Value(20.0);
    sprite[QStringLiteral("gTimeDict")] = time;
    item[QStringLiteral("spriteDict")] = sprite;
    ASSERT_TRUE(open({item}));
    std::vector<GVTreeNode*> nodes;
    mSprites->mRootNode()->childrenAndGrandchildren(nodes);
    ASSERT_EQ(nodes.size(), 1u);
    GVSprite* q = nodes.front()->mSpriteOfItem();
    ASSERT_NE(q, nullptr);
    mSprites->SelectSprite(q, false);

    const struct {
        bool anchor;
        bool centre;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}, {false, false}};
    for (const auto& c : cases) {
        setButton(12, c.anchor);
        setButton(9, c.centre);
        const Marks m = marks();
        const std::string at = std::string(c.anchor ? "anchor" : "-") + (c.centre ? " centre" : " -");
        EXPECT_EQ(m.anchor > 0, c.anchor) << at << " " << m.anchor;
        EXPECT_EQ(m.centre > 0, c.centre) << at << " " << m.centre;
        // The buttons are the preferences the next launch starts with.
        EXPECT_EQ(platform::dictGet(mPrefs->mPrefDict(), QStringLiteral("showAnchorPoint")).boolValue(), c.anchor);
        EXPECT_EQ(platform::dictGet(mPrefs->mPrefDict(), QStringLiteral("showCenterPoint")).boolValue(), c.centre);
    }

    // Both on, but an export draws the frame: no marks in it.
    setButton(12, true);
    setButton(9, true);
    {
        const ScopedExportRunning exporting;
        const Marks m = marks();
        EXPECT_EQ(m.anchor, 0);
        EXPECT_EQ(m.centre, 0);
    }
    // An object that is not selected has no marks.
    mSprites->SelectSprite(nullptr, false);
    const Marks m = marks();
    EXPECT_EQ(m.anchor, 0);
    EXPECT_EQ(m.centre, 0);
}

} // namespace
