#include "Classes/Shell/ANSplitView.h"

ANSplitView::ANSplitView(QWidget* parent) : QSplitter(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("oSplitViewSprites"));
    setChildrenCollapsible(false);
    setStretchFactor(0, 0);
}

void ANSplitView::SetLeftSideWidthTo(float width)
{
    if (count() < 2)
        return;
    const int total = this->width() - handleWidth();
    const int left = qBound(0, int(width), qMax(0, total));
    setSizes({left, total - left});
}

float ANSplitView::LeftSideWidth() const
{
    const QList<int> s = sizes();
    return s.isEmpty() ? 0.0f : float(s.at(0));
}
