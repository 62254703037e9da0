// The outline paints its rows itself, without asking the window system
// where the pointer is: its pictures must be the tree view's own, pixel for
// pixel, in every state a user sees. Each state is grabbed twice, once as
// the outline paints it and once through the tree view's painting, with
// the real pointer (moved by the X server, delivered as real events) in
// the same place for both.
#include "tests/Timeline/TimelineWindowTestSupport.h"

#include "Classes/Timeline/GVSpriteTreeModel.h"

#include <QCursor>
#include <QHeaderView>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>

#include <functional>
#include <memory>

using namespace timelinetest;

namespace {

// Marks every row panel and branch it draws with a colour made of the
// state it was given (hovered, selected, active, focus, enabled, open,
// children, siblings, place in the row, alternate): a state the outline
// gets wrong shows in the pixels even where the plain style draws two
// states alike.
class StateMarkingStyle : public QProxyStyle {
public:
    StateMarkingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("fusion"))) {}
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element != PE_PanelItemViewRow && element != PE_IndicatorBranch)
            return;
        const State s = option->state;
        int bits = 0;
        int i = 0;
        for (State flag : {State_MouseOver, State_Selected, State_Active, State_HasFocus, State_Enabled, State_Open,
                           State_Children, State_Sibling})
            bits |= (s & flag) ? 1 << i++ : (i++, 0);
        int place = 0;
        if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option))
            place = item->viewItemPosition * 40 + (item->features & QStyleOptionViewItem::Alternate ? 20 : 0);
        const QPoint at = option->rect.topLeft() + (element == PE_IndicatorBranch ? QPoint(3, 8) : QPoint(0, 0));
        painter->fillRect(QRect(at, QSize(3, 3)), QColor(bits, place, element == PE_IndicatorBranch ? 200 : 60));
    }
};

class OutlinePaintTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        // Rows: A, F (open: B, C, G (open: H (closed: I)), J), K (closed),
        // then enough leaves for several pages.
        Array items{leaf("A"),
                    folder("F", true,
                           Array{leaf("B"), leaf("C"), folder("G", true, Array{folder("H", false, Array{leaf("I")})}),
                                 leaf("J")}),
                    folder("K", false, Array{leaf("L"), leaf("M")})};
        for (int i = 0; i < 60; ++i)
            items.push_back(leaf(QStringLiteral("S%1").arg(i)));
        load(items);
        // Nowhere near the window before it shows.
        movePointer(QPoint(1900, 1070));
        show(QSize(700, 300));
        outline()->window()->activateWindow();
        // The X server's focus event comes when it comes: on a busy machine,
        // after the first of a state's two grabs, which then differ in
        // every row's active state.
        EXPECT_TRUE(QTest::qWaitForWindowActive(outline()->window()));
        outline()->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The pointer leaves no hover behind for the tests after this one.
        movePointer(QPoint(1900, 1070));
        TimelineFixture::TearDown();
    }
    // Moves the real pointer; the X server sends the motion, crossing and
    // hover events the rows receive.
    static void movePointer(const QPoint& global)
    {
        QCursor::setPos(global);
        for (int i = 0; i < 5; ++i) {
            QTest::qWait(20);
            QApplication::processEvents();
        }
    }
    void pointAtRow(int row, int column)
    {
        movePointer(outline()->viewport()->mapToGlobal(outlineCell(row, column)));
    }
    // The centre of the expand arrow of a row.
    QPoint arrowOf(int row) const
    {
        const QModelIndex index = mTimeline->outlineModel()->indexOf(mTimeline->itemAtRow(row),
                                                                     GVSpriteTreeModel::ColumnName);
        const QRect cell = outline()->visualRect(index);
        return QPoint(cell.left() - outline()->indentation() / 2, cell.center().y());
    }
    QImage grab(bool stock)
    {
        outline()->setStockPainting(stock);
        QApplication::processEvents();
        QImage img = outline()->viewport()->grab().toImage();
        outline()->setStockPainting(false);
        return img;
    }
    void paintStates();
    // How many pixels the two paintings differ in.
    int differences()
    {
        const QImage own = grab(false);
        const QImage stock = grab(true);
        if (own.size() != stock.size())
            return -1;
        int n = 0;
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x)
                n += own.pixel(x, y) != stock.pixel(x, y);
        return n;
    }
};

TEST_F(OutlinePaintTest, RowsPaintAsTheTreeViewPaintsThem)
{
    paintStates();
}

TEST_F(OutlinePaintTest, RowsHandTheStyleTheTreeViewsStates)
{
    StateMarkingStyle marking;
    outline()->setStyle(&marking);
    paintStates();
    outline()->setStyle(nullptr);
}

// The rows move under a still pointer: the row now under it is the hovered
// one, found without asking the window system where the pointer is.
TEST_F(OutlinePaintTest, AScrollUnderAStillPointerHoversTheRowNowUnderIt)
{
    StateMarkingStyle marking;
    outline()->setStyle(&marking);
    QScrollBar* bar = view()->verticalScrollBar();
    bar->setValue(0);
    pointAtRow(2, GVSpriteTreeModel::ColumnName);
    // The on/off column's panel mark of the row at a viewport y: its red
    // channel holds the states, hovered the lowest bit.
    auto hovered = [&](int y) { return (qRed(grab(false).pixel(0, y)) & 1) != 0; };
    bar->setValue(40); // two rows
    QApplication::processEvents();
    EXPECT_TRUE(hovered(2 * 20)) << "the row under the pointer";
    EXPECT_FALSE(hovered(0)) << "the row that was under it, moved up";
    EXPECT_EQ(differences(), 0);
    outline()->setStyle(nullptr);
}

void OutlinePaintTest::paintStates()
{
    QScrollBar* bar = view()->verticalScrollBar();
    struct State {
        const char* what;
        std::function<void()> apply;
    };
    const std::vector<State> states{
        {"nothing selected", [] {}},
        {"a selection with the current row last",
         [&] {
             mTimeline->SelectSprites({byName("B"), byName("J"), byName("S2")}, false);
             mTimeline->SelectSprite(byName("H"), true);
         }},
        {"focus elsewhere: an inactive selection", [&] { view()->setFocus(); }},
        {"focus back", [&] { outline()->setFocus(); }},
        {"a hovered row", [&] { pointAtRow(2, GVSpriteTreeModel::ColumnName); }},
        {"a hovered expand arrow",
         [&] { movePointer(outline()->viewport()->mapToGlobal(arrowOf(1))); }},
        {"a group closed under the pointer", [&] { mTimeline->CollapseItem(byName("F")->mItem()); }},
        {"a group opened", [&] { mTimeline->ExpandItem(byName("K")->mItem()); }},
        // The rows move under a still pointer.
        {"a middle page, partly scrolled rows", [&] { bar->setValue(205); }},
        {"the last page", [&] { bar->setValue(bar->maximum()); }},
        {"the pointer gone", [&] { movePointer(QPoint(1900, 1070)); }},
        {"alternating rows", [&] { outline()->setAlternatingRowColors(true); }},
        {"alternating rows at the top, pointer on a row",
         [&] {
             bar->setValue(0);
             pointAtRow(3, GVSpriteTreeModel::ColumnOnOff);
         }},
    };
    for (const State& s : states) {
        s.apply();
        QApplication::processEvents();
        EXPECT_EQ(differences(), 0) << s.what;
    }
    // The states were told apart: a page down changes the picture.
    const QImage before = grab(false);
    bar->setValue(bar->value() + 300);
    QApplication::processEvents();
    EXPECT_NE(grab(false), before);
}

} // namespace
