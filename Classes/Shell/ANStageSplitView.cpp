#include "Classes/Shell/ANStageSplitView.h"

#include <QSplitterHandle>

ANStageSplitView::ANStageSplitView(QWidget* parent) : QSplitter(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("oSplitViewMain"));
    setHandleWidth(kDividerThickness);
    setChildrenCollapsible(false);
    setOpaqueResize(true);
}

void ANStageSplitView::SetInspectorWidth(int width)
{
    if (count() < 2)
        return;
    width = qBound(0, width, mInspectorPaneMaxWidth);
    // A collapsed inspector must be allowed to reach zero.
    setCollapsible(1, width == 0);
    setSizes({qMax(0, this->width() - handleWidth() - width), width});
}

int ANStageSplitView::InspectorWidth() const
{
    const QList<int> s = sizes();
    return s.size() > 1 ? s.at(1) : 0;
}

QSplitterHandle* ANStageSplitView::createHandle()
{
    QSplitterHandle* handle = QSplitter::createHandle();
    handle->setAutoFillBackground(true);
    QPalette palette = handle->palette();
    palette.setColor(QPalette::Window, Qt::white);
    handle->setPalette(palette);
    return handle;
}
