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

class InspectorCaptions : public InspectorFixture {};

} // namespace

TEST_F(InspectorCaptions, EveryCaptionOfEveryPageReadsWholeAtThePalettesWidth)
{
    loadOneOfEachKind();

    // The palette as it opens: its own width, nothing resized.
    mInspector->OpenInspectorWindow(nullptr);
    QWidget* window = mInspector->inspectorWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const int width = window->width();
    int checked = 0;
    for (const auto& [name, className] : kOneOfEachKind) {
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
