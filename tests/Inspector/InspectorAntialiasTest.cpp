// The inspector's antialias switch reaches the stage views: a tilted white
// square drawn by a real stage view has soft edge pixels with the switch
// on and none with it off.
#include "tests/Stage/StageInteractionSupport.h"

#include "Classes/Inspector/GVInspector.h"
#include "Classes/Inspector/GVInspectorStagePage.h"

#include <QCheckBox>
#include <QScrollArea>
#include <QStyleOptionButton>

using namespace stagetest;

namespace {

class InspectorAntialias : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        mInspector = std::make_unique<GVInspector>(mMain.get());
    }
    void TearDown() override
    {
        mInspector.reset();
        StageFixture::TearDown();
    }
    // Pixels neither black nor white.
    int softPixels()
    {
        const QImage image = frame();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int g = qGreen(image.pixel(x, y));
                n += g > 20 && g < 235;
            }
        return n;
    }
    std::unique_ptr<GVInspector> mInspector;
};

TEST_F(InspectorAntialias, TheSwitchReachesTheStageViews)
{
    Dict item = quadItem(QStringLiteral("Q"), 0, 0, 120, Qt::white);
    Dict sprite = item[QStringLiteral("spriteDict")].toDict();
    Dict time = sprite[QStringLiteral("gTimeDict")].toDict();
    time[QStringLiteral("kTimeGenRotZ")] = Value(30.0);
    sprite[QStringLiteral("gTimeDict")] = time;
    item[QStringLiteral("spriteDict")] = sprite;
    ASSERT_TRUE(open({item}));

    mInspector->SetAntialiasCheck(false);
    mInspector->ChooseAntialiasOn(nullptr);
    EXPECT_FALSE(gAntialiasOn);
    const int hard = softPixels();

    mInspector->SetAntialiasCheck(true);
    gAntialiasSamples = 4;
    mInspector->ChooseAntialiasOn(nullptr);
    if (!gAntialiasOn) {
        GTEST_SKIP() << "the renderer has no multisampling";
    }
    const int soft = softPixels();
    EXPECT_GT(soft, hard + 20);

    // Off again: the edges are hard again.
    mInspector->SetAntialiasCheck(false);
    mInspector->ChooseAntialiasOn(nullptr);
    EXPECT_EQ(softPixels(), hard);
}

// Switching antialiasing on asks the stage for a format of the new setting,
// and the stage tells its application's inspector what the renderer gives:
// the switch stays on and usable with multisampling, goes off and unusable
// without. Switching it off has nothing to tell.
TEST_F(InspectorAntialias, SwitchingOnShowsWhatTheRendererGivesInTheInspector)
{
    RecordingInspector recorder;
    const InspectorSwap swap(*mMain, &recorder, doctest::DocFixture::mInspector.get());
    ASSERT_TRUE(open({quadItem(QStringLiteral("Q"), 0, 0, 120, Qt::white)}));
    mInspector->EnableAntialiasPopUpMenuItems(8);
    mInspector->EnableAntialiasCheckAndPopUp(true);
    mInspector->SetAntialiasCheck(false);
    mInspector->OpenInspectorWindow(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mInspector->inspectorWindow()));
    mInspector->SelectTabViewWithTag(0);
    auto* box = qobject_cast<QCheckBox*>(mInspector->stagePage()->antialiasCheckBox());
    ASSERT_NE(box, nullptr);
    for (QWidget* p = box->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p))
            area->ensureWidgetVisible(box);
    QApplication::processEvents();
    QStyleOptionButton option;
    option.initFrom(box);
    const QPoint indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center();

    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator);
    const bool multisampled = gAntialiasOn;
    EXPECT_EQ(recorder.antialias, (std::vector<std::string>{multisampled ? "check on" : "check off",
                                                            multisampled ? "enabled" : "disabled"}));
    recorder.antialias.clear();
    if (multisampled) {
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator);
        EXPECT_FALSE(gAntialiasOn);
        EXPECT_TRUE(recorder.antialias.empty());
    }
    mInspector->CloseInspectorWindow();
}

} // namespace
