#include "Classes/Shell/ANStageAndSpritesSplitView.h"

#include "Classes/Shell/GVMain.h"

#include <QSplitterHandle>

ANStageAndSpritesSplitView::ANStageAndSpritesSplitView(QWidget* parent) : QSplitter(Qt::Vertical, parent)
{
    setObjectName(QStringLiteral("oSplitViewStageSprites"));
    setHandleWidth(kDividerThickness);
    setChildrenCollapsible(false);
    setOpaqueResize(true);
    connect(this, &QSplitter::splitterMoved, this, [this] { splitViewWillResizeSubviews(); });
}

void ANStageAndSpritesSplitView::splitViewWillResizeSubviews()
{
    if (gOneWindowLayout)
        m_mBottomSubViewHeight = float(BottomHeight());
}

void ANStageAndSpritesSplitView::SetBottomHeight(int height)
{
    if (count() < 2)
        return;
    const int total = this->height() - handleWidth();
    height = qBound(0, height, qMax(0, total - kMinimumDividerPosition));
    setSizes({total - height, height});
    m_mBottomSubViewHeight = float(height);
}

int ANStageAndSpritesSplitView::BottomHeight() const
{
    const QList<int> s = sizes();
    return s.size() > 1 ? s.at(1) : 0;
}

QSplitterHandle* ANStageAndSpritesSplitView::createHandle()
{
    QSplitterHandle* handle = QSplitter::createHandle();
    handle->setAutoFillBackground(true);
    QPalette palette = handle->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.15f, 0.15f, 0.15f, 1.0f));
    handle->setPalette(palette);
    return handle;
}
