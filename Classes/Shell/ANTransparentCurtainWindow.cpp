/*
 * Frames a borrowed pane on a translucent rounded plate and hands Escape to the owner. SetPane
 * makes the pane a child and fits the window around it. ReleasePane must detach it before the
 * window is destroyed, or Qt deletes it too.
 */
#include "Classes/Shell/ANTransparentCurtainWindow.h"

#include "Classes/Shell/ANTransparentCurtain.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kMargin = 6;
constexpr qreal kCornerRadius = 9.0;
} // namespace

ANTransparentCurtainWindow::ANTransparentCurtainWindow(ANTransparentCurtain* owner)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), mOwner(owner)
{
    setObjectName(QStringLiteral("transparentCurtainWindow"));
    // The rounded translucent plate is painted here; the rest stays clear.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

ANTransparentCurtainWindow::~ANTransparentCurtainWindow() = default;

void ANTransparentCurtainWindow::SetPane(QWidget* pane)
{
    mPane = pane;
    if (!pane)
        return;
    pane->setParent(this);
    // The window's size is read from the pane, so this comes first: 200 by 100 gives 212 by 112.
    pane->adjustSize();
    pane->move(kMargin, kMargin);
    // setParent() hides a widget, even a visible one.
    pane->show();
    setFixedSize(pane->width() + 2 * kMargin, pane->height() + 2 * kMargin);
}

void ANTransparentCurtainWindow::ReleasePane()
{
    if (!mPane)
        return;
    mPane->hide();
    mPane->setParent(nullptr);
    mPane = nullptr;
}

void ANTransparentCurtainWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Source mode replaces pixels; SourceOver would blend in nothing and leave the old ones.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QPainterPath plate;
    // Insetting by half a pixel keeps the whole 1-wide outline inside the window.
    plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    p.fillPath(plate, QColor(28, 30, 36, 225));
    p.setPen(QPen(QColor(255, 255, 255, 60), 1.0));
    p.drawPath(plate);
}

void ANTransparentCurtainWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && mOwner) {
        mOwner->CloseTransparentCurtain();
        return;
    }
    QWidget::keyPressEvent(event);
}
