#include "Classes/Shell/ANSplitView.h"

#include "Platform/NumericConversion.h"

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
    const int left = platform::clampToInt(width, 0, qMax(0, total));
    setSizes({left, total - left});
}

float ANSplitView::LeftSideWidth() const
{
    const QList<int> s = sizes();
    return s.isEmpty() ? 0.0f : float(s.at(0));
}
