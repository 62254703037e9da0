#include "Classes/Shell/ANBackStageView.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/Timeline/GVSprites.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>

ANBackStageView::ANBackStageView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("oBackStageViewInSplit"));
    m_mFillColor = QColor::fromRgbF(0.8f, 0.8f, 0.8f, 1.0f);
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);
    setMinimumSize(1, 1);
}

void ANBackStageView::SetFillColor(const QColor& color)
{
    if (!color.isValid())
        return;
    m_mFillColor = color;
    update();
    emit fillColorChanged(color);
}

void ANBackStageView::SetStage(QWidget* stage, bool fillsBackdrop)
{
    mStage = stage;
    mStageFills = fillsBackdrop;
    if (!stage) {
        LayoutStage();
        return;
    }
    mStageSize = stage->size();
    // Taken in hidden.
    stage->setParent(this);
    LayoutStage();
    if (fillsBackdrop) {
        stage->show();
        return;
    }
    // A GL view makes its framebuffers at every size it is shown at, and
    // the window's panes settle their sizes after this (each resizing the
    // backdrop, and so a stage larger than it): the view is shown once
    // they have, at the size it then has.
    QPointer<QWidget> shown(stage);
    QMetaObject::invokeMethod(
        this,
        [this, shown] {
            if (shown && shown == mStage && shown->parentWidget() == this)
                shown->show();
        },
        Qt::QueuedConnection);
}

QWidget* ANBackStageView::TakeStage()
{
    QWidget* stage = mStage.data();
    mStage = nullptr;
    if (stage && stage->parentWidget() == this) {
        stage->hide();
        stage->setParent(nullptr);
    }
    return stage;
}

void ANBackStageView::LayoutStage()
{
    QWidget* stage = mStage.data();
    if (!stage || stage->parentWidget() != this)
        return;
    if (mStageFills) {
        stage->setGeometry(rect());
        return;
    }
    // On a small screen the window cannot hold the stage at its size
    // beside the timeline and the inspector: it is shown whole, smaller,
    // as an editor fits its canvas to the window.
    QSize shown = mStageSize;
    if (shown.width() > width() || shown.height() > height())
        shown = shown.scaled(size(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    stage->setGeometry((width() - shown.width()) / 2, (height() - shown.height()) / 2, shown.width(), shown.height());
}

void ANBackStageView::SetStageSize(const QSize& size)
{
    mStageSize = size;
    LayoutStage();
}

void ANBackStageView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), m_mFillColor);
    if (m_mHighlightView) {
        p.setPen(QPen(QColor(255, 128, 0), 3.0));
        p.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }
}

void ANBackStageView::resizeEvent(QResizeEvent*)
{
    LayoutStage();
}

bool ANBackStageView::dropsRefused()
{
    return ExportRunning() || QApplication::activeModalWidget() != nullptr;
}

void ANBackStageView::dragEnterEvent(QDragEnterEvent* event)
{
    if (dropsRefused()) {
        event->ignore();
        return;
    }
    m_mHighlightView = true;
    update();
    // Any drag is accepted here; only colours are taken on drop.
    event->acceptProposedAction();
}

void ANBackStageView::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void ANBackStageView::dragLeaveEvent(QDragLeaveEvent*)
{
    m_mHighlightView = false;
    update();
}

void ANBackStageView::dropEvent(QDropEvent* event)
{
    m_mHighlightView = false;
    update();
    if (dropsRefused() || !event->mimeData() || !event->mimeData()->hasColor()) {
        event->ignore();
        return;
    }
    SetFillColor(qvariant_cast<QColor>(event->mimeData()->colorData()));
    event->acceptProposedAction();
}

void ANBackStageView::mousePressEvent(QMouseEvent* event)
{
    if (ExportRunning()) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (m_oSpritesObj)
        m_oSpritesObj->SelectSprite(nullptr, false);
}
