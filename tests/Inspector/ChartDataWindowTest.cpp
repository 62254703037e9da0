// The chart data window: which chart it shows, its columns and headers, an
// edit of a title, a label and a value going on to the chart, clicks in the
// label row, and the Delete key.
#include "tests/Objects/ChartTestSupport.h"
#include "tests/Inspector/ChartTableTyping.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/Inspector/ANChartData.h"
#include "Classes/Inspector/ANChartDataTableView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTest>

using namespace charttest;

namespace {

class ChartDataWindow : public ChartFixture {
protected:
    void SetUp() override
    {
        ChartFixture::SetUp();
        mData = std::make_unique<ANChartData>(mHost.get());
    }
    void TearDown() override
    {
        mData.reset();
        ChartFixture::TearDown();
    }
    // The centre of a cell of the table in its viewport.
    QPoint cell(int row, int column) const
    {
        ANChartDataTableView* t = mData->theList();
        return t->visualRect(t->model()->index(row, column)).center();
    }
    std::unique_ptr<ANChartData> mData;
};

} // namespace

TEST_F(ChartDataWindow, ShowsTheCurrentChartOnlyWhenItHasATable)
{
    GVGLChart* chart = makeChart(kExample);
    ASSERT_NE(chart, nullptr);
    gSpritesSelectedSprite = nullptr;
    mData->SelectChart(true);
    EXPECT_EQ(mData->numberOfRowsInTableView(), 0);
    gSpritesSelectedSprite = chart->SpriteForKey(QStringLiteral("bar_0"));
    mData->SelectChart(true);
    EXPECT_EQ(mData->gChartSelected(), nullptr);
    gSpritesSelectedSprite = mChartSprite;
    mData->SelectChart(true);
    EXPECT_EQ(mData->gChartSelected(), mChartSprite);
    QAbstractItemModel* model = mData->theList()->model();
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->columnCount(), 4);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("00"));
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("03"));
    EXPECT_EQ(model->index(2, 3).data().toString(), QStringLiteral("25"));
    EXPECT_EQ(mData->theList()->horizontalHeader()->sectionSize(1), 80);
    mData->SelectChart(false);
    EXPECT_EQ(model->rowCount(), 0);
    // A chart read from a document has no table to show.
    GVGLChart* read = makeChart(kExample, kCastKindCube, 0, false);
    ASSERT_NE(read, nullptr);
    gSpritesSelectedSprite = mChartSprite;
    mData->SelectChart(true);
    EXPECT_EQ(mData->gChartSelected(), nullptr);
}

TEST_F(ChartDataWindow, EditingCellsChangesTheTitleLabelsAndBarKeyFrames)
{
    GVGLChart* chart = makeChart(kExample);
    ASSERT_NE(chart, nullptr);
    gSpritesSelectedSprite = mChartSprite;
    mData->SelectChart(true);
    ANChartDataTableView* table = mData->theList();
    table->resize(500, 200);
    table->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(table));

    // Row 1, column 2 to 50: key frames 2 and 3 of bar 0.
    ASSERT_TRUE(typeIntoCell(table, 1, 2, QStringLiteral("50")));
    EXPECT_EQ(chart->GetElementRow(1, 2), QStringLiteral("50"));
    GVSprite* bar = chart->SpriteForKey(QStringLiteral("bar_0"));
    bar->mParams()->UpdateFrameValues(210 - 10);
    EXPECT_FLOAT_EQ(bar->CurrentParameterValues()[7], 50.0f);
    bar->mParams()->UpdateFrameValues(310 - 10);
    EXPECT_FLOAT_EQ(bar->CurrentParameterValues()[7], 50.0f);
    bar->mParams()->UpdateFrameValues(0);
    EXPECT_FLOAT_EQ(bar->CurrentParameterValues()[7], 10.0f);

    // The title and a value label by the data source.
    mData->setObjectValue(QStringLiteral("Revenue"), 0, 0);
    EXPECT_EQ(chart->SpriteForKey(QStringLiteral("main_title"))->name(), QStringLiteral("Revenue"));
    mData->setObjectValue(QStringLiteral("April"), 3, 0);
    EXPECT_EQ(chart->SpriteForKey(QStringLiteral("label_2"))->name(), QStringLiteral("April"));
    // A bar's label changes only the table.
    mData->setObjectValue(QStringLiteral("East"), 0, 2);
    EXPECT_EQ(chart->GetElementRow(2, 0), QStringLiteral("East"));
    EXPECT_EQ(chart->SpriteForKey(QStringLiteral("bar_1"))->name(), QStringLiteral("South"));
    // Cells that do not exist change nothing.
    mData->setObjectValue(QStringLiteral("x"), 9, 9);
    EXPECT_EQ(chart->GetChartData().size(), 3u);
}

TEST_F(ChartDataWindow, LabelRowClicksSelectColumnsAndDeleteRemovesABar)
{
    GVGLChart* chart = makeChart(kExample);
    ASSERT_NE(chart, nullptr);
    gSpritesSelectedSprite = mChartSprite;
    mData->SelectChart(true);
    ANChartDataTableView* table = mData->theList();
    table->resize(500, 200);
    table->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(table));
    QItemSelectionModel* selection = table->selectionModel();

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell(0, 2));
    EXPECT_TRUE(selection->isColumnSelected(2, QModelIndex()));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::AltModifier, cell(0, 0));
    EXPECT_TRUE(selection->isRowSelected(0, QModelIndex()));

    // While exporting, clicks and keys do nothing.
    {
        const ScopedExportRunning exporting;
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell(1, 1));
        EXPECT_FALSE(selection->isSelected(table->model()->index(1, 1)));
    }

    // Delete on a bar's row deletes the bar; on row 0 nothing.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell(2, 1));
    ASSERT_TRUE(selection->isSelected(table->model()->index(2, 1)));
    QTest::keyClick(table, Qt::Key_Backspace);
    EXPECT_EQ(chart->SpriteForKey(QStringLiteral("bar_1")), nullptr);
    EXPECT_EQ(chart->SpriteForKey(QStringLiteral("barLabel_1")), nullptr);
    EXPECT_EQ(table->model()->rowCount(), 2);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell(0, 1));
    QTest::keyClick(table, Qt::Key_Backspace);
    EXPECT_NE(chart->SpriteForKey(QStringLiteral("bar_0")), nullptr);
}
