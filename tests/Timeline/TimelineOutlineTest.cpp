// The timeline's outline under real mouse and key events: selection by
// plain, Shift and Command clicks, renumbering on collapse, check boxes
// and locks with undo, and the outline and score scrolling together.
#include "tests/Timeline/TimelineWindowTestSupport.h"

#include "Classes/Timeline/GVIconCell.h"
#include "Classes/Timeline/GVSpriteTreeModel.h"

#include <QPainter>
#include <QStyleOptionViewItem>

using namespace timelinetest;

namespace {

class TimelineOutlineTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        Array items;
        for (const char* n : {"A", "B", "C", "D", "E", "F"})
            items.push_back(leaf(QString::fromLatin1(n)));
        load(items);
        show();
    }
    void click(int row, Qt::KeyboardModifiers mods = Qt::NoModifier, int column = GVSpriteTreeModel::ColumnName)
    {
        QTest::mouseClick(outline()->viewport(), Qt::LeftButton, mods, outlineCell(row, column));
    }
};

TEST_F(TimelineOutlineTest, ClicksSelectExtendAndToggleRows)
{
    struct Step {
        int row;
        Qt::KeyboardModifiers mods;
        std::vector<QString> selected; // in selection order
        const char* current;
    };
    const std::vector<Step> steps{
        {2, Qt::NoModifier, {"C"}, "C"},
        {4, Qt::ShiftModifier, {"C", "D", "E"}, "E"},      // below: extends to the row
        {0, Qt::ShiftModifier, {"C", "D", "E", "B", "A"}, "A"}, // above: extends up
        {4, Qt::ShiftModifier, {"C", "D", "E", "B", "A"}, "A"}, // the last row: nothing
        {2, Qt::ShiftModifier, {"C", "B", "A"}, "A"},      // inside: shrinks to end there
        {5, Qt::ControlModifier, {"C", "B", "A", "F"}, "F"}, // Command adds
        {1, Qt::ControlModifier, {"C", "A", "F"}, "F"},    // and removes
        {3, Qt::NoModifier, {"D"}, "D"},
    };
    for (const Step& s : steps) {
        click(s.row, s.mods);
        EXPECT_EQ(selectedNames(), s.selected) << "row " << s.row;
        EXPECT_EQ(currentName(), s.current) << "row " << s.row;
    }
}

TEST_F(TimelineOutlineTest, CheckBoxAndLockSwitchTheSelectionWithOneUndoStep)
{
    click(1);
    click(2, Qt::ControlModifier);
    click(3, Qt::ControlModifier);
    byName("C")->mItem()->SetOnOff(false); // already in the target state
    // The clicked item is selected: every selected item switches, those
    // already off get no record; two changed.
    click(1, Qt::NoModifier, GVSpriteTreeModel::ColumnOnOff);
    EXPECT_EQ(um->undoActionName(), "Set Sprites Off");
    for (const char* n : {"B", "C", "D"})
        EXPECT_FALSE(byName(n)->mItem()->onOff()) << n;
    EXPECT_EQ(selectedNames(), (std::vector<QString>{"B", "C", "D"})) << "the selection stays";
    undo();
    EXPECT_TRUE(byName("B")->mItem()->onOff());
    EXPECT_TRUE(byName("D")->mItem()->onOff());
    EXPECT_FALSE(byName("C")->mItem()->onOff());
    redo();
    EXPECT_FALSE(byName("B")->mItem()->onOff());

    // An unselected row switches alone, with its name in the step.
    click(5, Qt::NoModifier, GVSpriteTreeModel::ColumnLocked);
    EXPECT_TRUE(byName("F")->mItem()->locked());
    EXPECT_FALSE(byName("B")->mItem()->locked());
    EXPECT_EQ(um->undoActionName(), "Lock Sprite F");
    click(2, Qt::NoModifier, GVSpriteTreeModel::ColumnLocked);
    EXPECT_EQ(um->undoActionName(), "Lock Sprites");
    undo();
    EXPECT_FALSE(byName("C")->mItem()->locked());
    redo();
    EXPECT_TRUE(byName("D")->mItem()->locked());
}

TEST_F(TimelineOutlineTest, BothPanesShowTheSameRowsAfterWheelAndKeys)
{
    // Many rows in a short window.
    Array items;
    for (int i = 0; i < 80; ++i)
        items.push_back(leaf(QStringLiteral("S%1").arg(i)));
    load(items);
    show(QSize(700, 260));
    QScrollBar* o = outline()->verticalScrollBar();
    QScrollBar* s = view()->verticalScrollBar();
    QWheelEvent wheel(QPointF(20, 20), outline()->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -360),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(outline()->viewport(), &wheel);
    EXPECT_GT(s->value(), 0);
    EXPECT_EQ(o->value(), s->value());
    // Down-arrow keys in the outline move the selection and keep its row
    // in sight in both panes.
    o->setValue(0);
    click(0);
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(outline(), Qt::Key_Down);
    EXPECT_EQ(currentName(), "S30");
    EXPECT_EQ(o->value(), s->value());
    const int row30Top = 30 * 20 - s->value();
    EXPECT_GE(row30Top, 0);
    EXPECT_LE(row30Top + 20, outline()->viewport()->height());
}

// The name cell keeps the names it elided and the check boxes it drew:
// whatever it was asked before, it draws exactly what a new cell draws, for
// every check box state, when the column narrows and widens, and after a
// rename.
TEST_F(TimelineOutlineTest, CellsDrawAsAFreshCellAfterRenamesAndWidthChanges)
{
    GVSpriteTreeModel* model = mTimeline->outlineModel();
    GVTreeNode* a = mTimeline->itemAtRow(0);
    GVTreeNode* b = mTimeline->itemAtRow(1);
    b->SetCheckBoxOnOffEnabled(false);
    mTimeline->SetItemName(a, QStringLiteral("A name long enough to be cut in a narrow column"));
    auto* kept = static_cast<GVIconCell*>(outline()->itemDelegate());
    auto draw = [&](const GVIconCell& cell, GVTreeNode* node, int column, int width) {
        QImage img(width, 20, QImage::Format_ARGB32_Premultiplied);
        img.fill(TimelineBackgroundColor);
        QPainter p(&img);
        QStyleOptionViewItem option;
        option.initFrom(outline()->viewport());
        option.rect = QRect(0, 0, width, 20);
        cell.paint(&p, option, model->indexOf(node, column));
        return img;
    };
    auto same = [&](GVTreeNode* node, int column, int width) {
        const GVIconCell fresh;
        return draw(*kept, node, column, width) == draw(fresh, node, column, width);
    };
    for (int width : {400, 90, 400, 60}) {
        EXPECT_TRUE(same(a, GVSpriteTreeModel::ColumnName, width)) << width;
        EXPECT_TRUE(same(b, GVSpriteTreeModel::ColumnOnOff, 20)) << "a disabled check box";
        EXPECT_TRUE(same(a, GVSpriteTreeModel::ColumnOnOff, 20)) << "an enabled one";
    }
    const QImage narrowBefore = draw(*kept, a, GVSpriteTreeModel::ColumnName, 90);
    mTimeline->SetItemName(a, QStringLiteral("Another name, as long, cut in the same column"));
    EXPECT_TRUE(same(a, GVSpriteTreeModel::ColumnName, 90));
    EXPECT_NE(draw(*kept, a, GVSpriteTreeModel::ColumnName, 90), narrowBefore) << "the new name shows";
    a->SetOnOff(false);
    EXPECT_TRUE(same(a, GVSpriteTreeModel::ColumnOnOff, 20)) << "switched off";
}

class TimelineGroupsTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        load(Array{leaf("A"),
                   folder("F", true, Array{leaf("B"), leaf("C")}),
                   folder("G", false, Array{folder("H", false, Array{leaf("I")})}),
                   leaf("D")});
        show();
    }
};

TEST_F(TimelineGroupsTest, CollapsingRenumbersAndDropsHiddenRows)
{
    // Rows: A F B C G D.
    EXPECT_EQ(mTimeline->numberOfRows(), 6);
    QTest::mouseClick(outline()->viewport(), Qt::LeftButton, Qt::NoModifier, outlineCell(2, 2));
    QTest::mouseClick(outline()->viewport(), Qt::LeftButton, Qt::ControlModifier, outlineCell(5, 2));
    EXPECT_EQ(selectedNames(), (std::vector<QString>{"B", "D"}));
    const int builds = mTimeline->rowTableBuilds();
    mTimeline->CollapseItem(byName("F")->mItem());
    EXPECT_EQ(mTimeline->numberOfRows(), 4);
    EXPECT_EQ(selectedNames(), (std::vector<QString>{"D"})) << "a hidden row leaves the selection";
    EXPECT_EQ(outline()->mOutlineSelectedSpritesIndexes(), (std::vector<int>{3})) << "D renumbered";
    EXPECT_EQ(byName("D")->mItemRow(), 3);
    EXPECT_FALSE(byName("B")->gIsVisible());
    // Lookups do not rebuild the table; a change of rows does, once.
    for (int i = 0; i < 50; ++i)
        (void)mTimeline->rowForItem(byName("D")->mItem());
    EXPECT_EQ(mTimeline->rowTableBuilds(), builds + 1);

    // A sprite inside two collapsed groups opens both.
    mTimeline->SelectSprite(byName("I"), false);
    EXPECT_TRUE(mTimeline->IsItemExpanded(byName("G")->mItem()));
    EXPECT_TRUE(mTimeline->IsItemExpanded(byName("H")->mItem()));
    EXPECT_TRUE(outline()->isExpanded(mTimeline->outlineModel()->indexOf(byName("H")->mItem())));
    EXPECT_EQ(currentName(), "I");
    EXPECT_EQ(mTimeline->rowForItem(byName("I")->mItem()), 4);
    EXPECT_TRUE(byName("I")->gIsVisible());
}

TEST_F(TimelineGroupsTest, InsertionsAndRemovalsMoveRowsAndKeepTheSelection)
{
    mTimeline->SelectSprite(byName("D"), false);
    const QModelIndex expandedF = mTimeline->outlineModel()->indexOf(byName("F")->mItem());
    ASSERT_TRUE(outline()->isExpanded(expandedF));
    GVTreeNode* root = mTimeline->mRootNode();
    ASSERT_NE(root->InsertChildDict(leaf("New"), 0), nullptr);
    EXPECT_EQ(mTimeline->itemAtRow(0)->name(), "New");
    EXPECT_EQ(selectedNames(), (std::vector<QString>{"D"}));
    EXPECT_TRUE(outline()->isExpanded(mTimeline->outlineModel()->indexOf(byName("F")->mItem())))
        << "no reset: the expansion stays";
    std::unique_ptr<GVTreeNode> gone = root->RemoveChild(byName("D")->mItem());
    EXPECT_TRUE(SelectedSprites.empty());
    EXPECT_EQ(CurrentSprite, nullptr);
    EXPECT_EQ(mTimeline->numberOfRows(), 6);
}

} // namespace
