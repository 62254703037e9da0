// Every caption of the inspector reads whole at the palette's own width:
// over sprites of each kind, each tab chosen with a click on its button,
// no button, bar, label, check box, group box or tab has a text wider
// than the room its widget gives it, and none is drawn cut short.
#include "tests/Inspector/CaptionsFit.h"
#include "tests/Inspector/InspectorTestSupport.h"

#include "Platform/Text/ANAttributedString.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QTest>

using namespace timelinetest;
using inspectortest::InspectorFixture;

namespace {

class InspectorCaptions : public InspectorFixture {
protected:
    static Dict item(const QString& name, const QString& className)
    {
        Dict cast;
        int kind = 4;
        if (className == QLatin1String("GVGLText")) {
            platform::TextAttributes a;
            a.font = platform::TextFont{QStringLiteral("DejaVu Sans"), 18.0, false, false};
            const ANAttributedString words(QStringLiteral("Words"), a);
            cast[QStringLiteral("textData")] = words.RTFFromRange(words.fullRange());
            kind = GVSprite::kKindText;
        } else if (className == QLatin1String("GVGLChart")) {
            cast[QStringLiteral("gChartString")] = QStringLiteral("Sales\tJan\tFeb\rNorth\t10\t20");
            cast[QStringLiteral("gObjectsKind")] = 4;
            kind = GVSprite::kKindChart;
        }
        return Dict{{"kind", kind},
                    {"name", name},
                    {"spriteDict", spriteDict(className, 0, 100, {}, cast)},
                    {"subItems", Array{}}};
    }
};

} // namespace

TEST_F(InspectorCaptions, EveryCaptionOfEveryPageReadsWholeAtThePalettesWidth)
{
    const std::pair<const char*, const char*> sprites[] = {{"Cube", "GVGLCube"}, {"Ball", "GVGLSphere"},
                                                           {"Cam", "GVGLCamera"}, {"Lamp", "GVGLLight"},
                                                           {"Line", "GVGLPath"},  {"Count", "GVGL2DCounter"},
                                                           {"Words", "GVGLText"}, {"Pie", "GVGLChart"},
                                                           {"Pic", "GVGLImage"}};
    Array items;
    for (const auto& [name, className] : sprites)
        items.push_back(item(QString::fromLatin1(name), QString::fromLatin1(className)));
    load(items);

    // The palette as it opens: its own width, nothing resized.
    mInspector->OpenInspectorWindow(nullptr);
    QWidget* window = mInspector->inspectorWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const int width = window->width();
    int checked = 0;
    for (const auto& [name, className] : sprites) {
        GVSprite* sprite = byName(QString::fromLatin1(name));
        ASSERT_NE(sprite, nullptr) << name;
        select({sprite});
        for (int tab = 0; tab < GVInspector::kInspectorTabCount; ++tab) {
            QTest::mouseClick(mInspector->tabSelectorBtn()->button(tab), Qt::LeftButton);
            QApplication::processEvents();
            ASSERT_EQ(mInspector->SelectedTabViewTag(), tab) << name;
            ASSERT_EQ(window->width(), width) << name << " tab " << tab;
            // Drawn, so that a caption cut short while painting says so.
            window->grab();
            int count = 0;
            for (const std::string& cut : captiontest::cutCaptions(window, &count))
                ADD_FAILURE() << name << " tab " << tab << ": " << cut;
            checked += count;
        }
    }
    // Captions of every page were looked at.
    EXPECT_GT(checked, 9 * GVInspector::kInspectorTabCount);
}
