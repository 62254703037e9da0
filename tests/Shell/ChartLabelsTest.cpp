// A chart made from a text file in the launched editor, its title and
// value labels edited in the inspector's data table: the label sprites
// take the new words as their names and as the text they show, in the look
// they had.
#include "tests/Shell/FileCommandsTestSupport.h"

#include "Classes/Document/GVSprite.h"
#include "Classes/Inspector/ANChartData.h"
#include "Classes/Inspector/ANChartDataTableView.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Inspector/GVInspectorChartPage.h"
#include "Classes/Objects/GVGLChart.h"
#include "Classes/Objects/GVGLText.h"
#include "tests/Inspector/ChartTableTyping.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QTest>

namespace {

using platform::ANAttributedString;

class ChartLabelsTest : public filetest::FileCommandsFixture {
protected:
    ANAttributedString textOf(const QString& key) const
    {
        GVSprite* sprite = mChart ? mChart->SpriteForKey(key) : nullptr;
        auto* text = sprite ? dynamic_cast<GVGLText*>(sprite->mCastOfSprite()) : nullptr;
        return text ? text->GetString() : ANAttributedString();
    }
    QString nameOf(const QString& key) const
    {
        GVSprite* sprite = mChart ? mChart->SpriteForKey(key) : nullptr;
        return sprite ? sprite->name() : QString();
    }
    GVGLChart* mChart = nullptr;
};

TEST_F(ChartLabelsTest, EditedTitleAndValueLabelsReplaceTheTextsTheirSpritesShow)
{
    const QString file = mScratch.file("Sales.txt");
    ASSERT_TRUE(testsupport::writeFile(file, "Sales\tJan\tFeb\tMar\rNorth\t10\t20\t30\rSouth\t5\t15\t25"));
    GVTreeNode* item = doc()->NewChart(file);
    ASSERT_NE(item, nullptr);
    mChart = dynamic_cast<GVGLChart*>(item->mSpriteOfItem()->mCastOfSprite());
    ASSERT_NE(mChart, nullptr);
    const ANAttributedString title = textOf(QStringLiteral("main_title"));
    const ANAttributedString february = textOf(QStringLiteral("label_1"));
    const ANAttributedString north = textOf(QStringLiteral("barLabel_0"));
    ASSERT_EQ(title.string(), QStringLiteral("Sales"));
    ASSERT_EQ(february.string(), QStringLiteral("Feb"));
    ASSERT_EQ(north.string(), QStringLiteral("North"));

    // The chart is the current sprite: the inspector's object tab shows its
    // page.
    mMain->oSpritesObj()->SelectSprite(item->mSpriteOfItem(), false);
    mMain->OpenInspectorWindow();
    GVInspector* inspector = mMain->mInspectorObj();
    QAbstractButton* objectTab = inspector->tabSelectorBtn()->button(3);
    ASSERT_NE(objectTab, nullptr);
    QTest::mouseClick(objectTab, Qt::LeftButton);
    ANChartData* data = inspector->chartPage()->chartDataObj();
    ASSERT_NE(data, nullptr);
    // Its data opens in a window of its own, from the page's button.
    QAbstractButton* editData = inspector->chartPage()->chartEditDataBtn();
    ASSERT_TRUE(editData && editData->isEnabled());
    QTest::mouseClick(editData, Qt::LeftButton);
    ANChartDataTableView* table = data->theList();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(table->window()));
    ASSERT_TRUE(table->isVisible());
    ASSERT_EQ(data->numberOfRowsInTableView(), 3);

    // Typed into the cell of the second value label.
    ASSERT_TRUE(charttest::typeIntoCell(table, 0, 2, QStringLiteral("February")));
    EXPECT_EQ(mChart->GetElementRow(0, 2), QStringLiteral("February"));
    EXPECT_EQ(nameOf(QStringLiteral("label_1")), QStringLiteral("February"));
    const ANAttributedString shown = textOf(QStringLiteral("label_1"));
    EXPECT_EQ(shown.string(), QStringLiteral("February"));
    EXPECT_EQ(shown.attributesAtIndex(0), february.attributesAtIndex(0)) << "the label keeps its look";
    EXPECT_EQ(shown.attributesAtIndex(shown.length() - 1), february.attributesAtIndex(0));

    // The title, and a bar's label (which is only data).
    data->setObjectValue(QStringLiteral("Revenue"), 0, 0);
    EXPECT_EQ(nameOf(QStringLiteral("main_title")), QStringLiteral("Revenue"));
    EXPECT_EQ(textOf(QStringLiteral("main_title")).string(), QStringLiteral("Revenue"));
    EXPECT_EQ(textOf(QStringLiteral("main_title")).attributesAtIndex(0), title.attributesAtIndex(0));
    data->setObjectValue(QStringLiteral("Up"), 0, 1);
    EXPECT_EQ(mChart->GetElementRow(1, 0), QStringLiteral("Up"));
    EXPECT_EQ(textOf(QStringLiteral("barLabel_0")), north);
}

} // namespace
