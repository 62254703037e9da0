/*
 * Sets and reads the width of the split's left pane, holding it within the space the divider
 * leaves.
 */
#include "Classes/Timeline/ANSplitView.h"

#include "Platform/NumericConversion.h"

#include <algorithm>

ANSplitView::ANSplitView(QWidget* parent) : QSplitter(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("oSplitViewSprites"));
    setChildrenCollapsible(false);
    setHandleWidth(kDividerThickness);
    setOpaqueResize(true);
}

float ANSplitView::GetLeftSideWidth() const
{
    const QList<int> s = sizes();
    return s.isEmpty() ? 0.0f : float(s.at(0));
}

void ANSplitView::SetLeftSideWidthTo(float width)
{
    if (count() < 2)
        return;
    // The panes share what the divider leaves: 502 wide with a 2-point divider gives 500, so a
    // left width of 120 leaves 380 on the right.
    const int total = std::max(0, this->width() - handleWidth());
    const int left = platform::clampToInt(width, 0, total);
    // Either pane may shrink to nothing; the divider stays inside.
    for (int i = 0; i < count(); ++i)
        setCollapsible(i, true);
    setSizes({left, total - left});
}

void ANSplitView::RestoreLeftSideWidth(const platform::Value& stored)
{
    int w = stored.isNumber() ? stored.intValue() : int(GetLeftSideWidth());
    if (w < 0)
        w = 0;
    // A stored 900 in a split 600 wide becomes 300.
    if (w > width())
        w = width() / 2;
    SetLeftSideWidthTo(float(w));
}
