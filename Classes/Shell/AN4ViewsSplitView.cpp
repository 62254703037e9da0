/*
 * Keeps two splitters at equal pane sizes: a moved divider makes the split copy its sizes to its
 * brother, if it has one.
 */
#include "Classes/Shell/AN4ViewsSplitView.h"

#include <QSplitterHandle>

AN4ViewsSplitView::AN4ViewsSplitView(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
    setHandleWidth(kDividerThickness);
    setChildrenCollapsible(false);
    setOpaqueResize(true);
    connect(this, &QSplitter::splitterMoved, this, [this] { splitViewDidResizeSubviews(); });
}

void AN4ViewsSplitView::splitViewDidResizeSubviews()
{
    AN4ViewsSplitView* brother = m_oSplitBrother.data();
    if (!brother || mSyncing || brother->mSyncing)
        return;
    const QList<int> mine = sizes();
    if (mine == brother->sizes())
        return;
    // While this is set, a resize answered by the brother returns at the test above, so the two
    // cannot keep setting each other.
    mSyncing = true;
    brother->setSizes(mine);
    mSyncing = false;
    if (QWidget* top = window())
        top->update();
}

QSplitterHandle* AN4ViewsSplitView::createHandle()
{
    QSplitterHandle* handle = QSplitter::createHandle();
    handle->setAutoFillBackground(true);
    QPalette palette = handle->palette();
    palette.setColor(QPalette::Window, QColor(Qt::lightGray));
    handle->setPalette(palette);
    return handle;
}
