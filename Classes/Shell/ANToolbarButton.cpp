#include "Classes/Shell/ANToolbarButton.h"

#include "Classes/Shell/ANCurtainButton.h"
#include "Classes/Shell/ANTransparentCurtain.h"
#include "Classes/Shell/ANTransparentCurtainWindow.h"
#include "Platform/Tags.h"

#include <QMouseEvent>

namespace {
// The palette overlaps the bottom of the toolbar button by this much.
constexpr int kOverlap = 5;
} // namespace

ANToolbarButton::ANToolbarButton(ANTransparentCurtain* curtain, int tag, QWidget* parent)
    : QToolButton(parent), m_oTransparentCurtainObj(curtain), mPaneTag(tag)
{
    platform::setTag(this, tag);
    setIcon(QIcon(ANTransparentCurtain::ToolbarIcon(tag)));
    setIconSize(QSize(32, 32));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setFocusPolicy(Qt::NoFocus);
}

ANToolbarButton::~ANToolbarButton() = default;

QRect ANToolbarButton::CurtainButtonRect() const
{
    // Screen coordinates grow downwards here: the rectangle is the
    // button's own area raised by the overlap, and the palette's top edge
    // lies the overlap above the button's bottom edge.
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    return QRect(topLeft.x(), topLeft.y() - kOverlap, width(), height());
}

void ANToolbarButton::mouseDown(QMouseEvent* event)
{
    mTracking = false;
    mHovered = nullptr;
    ANTransparentCurtain* curtain = m_oTransparentCurtainObj;
    if (!curtain)
        return;
    // The click that closed the palette from outside only dismisses it.
    if (event && curtain->ClosedByMouseDown(event->timestamp()))
        return;
    // A press on a toolbar button while a palette is open closes it: a
    // second press on the same button, or the first press on another one.
    if (curtain->mTransparentWindow()) {
        curtain->CloseTransparentCurtain();
        return;
    }
    const QRect r = CurtainButtonRect();
    gTransparentCurtainButtonRect = r;
    curtain->OpenTransparentCurtain(mPaneTag, QPoint(r.x(), r.y() + r.height()));
}

void ANToolbarButton::mouseDragged(QMouseEvent* event)
{
    ANTransparentCurtain* curtain = m_oTransparentCurtainObj;
    if (!curtain || !curtain->mTransparentWindow() || !curtain->mCurtainView())
        return;
    const QPoint mouse = event->globalPosition().toPoint();
    // A shaky click that stays on the toolbar button is still a click.
    if (!mTracking && rect().contains(mapFromGlobal(mouse)))
        return;
    mTracking = true;
    const QList<ANCurtainButton*> buttons = curtain->mCurtainView()->findChildren<ANCurtainButton*>();
    for (ANCurtainButton* b : buttons) {
        const QRect frame(b->mapToGlobal(QPoint(0, 0)), b->size());
        if (frame.contains(mouse)) {
            if (mHovered && mHovered != b)
                mHovered->mouseExited(nullptr);
            mHovered = b;
            b->mouseEntered(nullptr);
        } else {
            b->mouseExited(nullptr);
        }
    }
}

void ANToolbarButton::mouseUp(QMouseEvent* event)
{
    ANTransparentCurtain* curtain = m_oTransparentCurtainObj;
    if (mTracking) {
        mTracking = false;
        QPointer<ANCurtainButton> hovered = mHovered;
        mHovered = nullptr;
        if (hovered && hovered->IsRollover())
            hovered->mouseDown(nullptr);
        else if (curtain)
            curtain->CloseTransparentCurtain();
        return;
    }
    // A plain click: letting go away from the button closes the palette.
    if (curtain && !rect().contains(event->position().toPoint()))
        curtain->CloseTransparentCurtain();
}

void ANToolbarButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QToolButton::mousePressEvent(event);
        return;
    }
    event->accept();
    mouseDown(event);
}

void ANToolbarButton::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & (Qt::LeftButton | Qt::RightButton)) {
        event->accept();
        mouseDragged(event);
        return;
    }
    QToolButton::mouseMoveEvent(event);
}

void ANToolbarButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        event->accept();
        mouseUp(event);
        return;
    }
    QToolButton::mouseReleaseEvent(event);
}
