#include "Classes/Shell/ANCurtainButton.h"

#include "Classes/Shell/ANTransparentCurtain.h"
#include "Platform/Tags.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

ANCurtainButton::ANCurtainButton(ANTransparentCurtain* curtain, int tag, QWidget* parent)
    : QAbstractButton(parent), m_oTransparentCurtainObj(curtain)
{
    platform::setTag(this, tag);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover, false);
}

ANCurtainButton::~ANCurtainButton() = default;

void ANCurtainButton::SetIcons(const QPixmap& normalIcon, const QPixmap& rolloverIcon)
{
    m_mNormalIcon = normalIcon;
    m_mRolloverIcon = rolloverIcon;
    updateGeometry();
    update();
}

bool ANCurtainButton::IsInert() const
{
    return platform::tag(this) == ANTransparentCurtain::kInertTag;
}

QSize ANCurtainButton::sizeHint() const
{
    return m_mNormalIcon.isNull() ? QSize(64, 64) : m_mNormalIcon.deviceIndependentSize().toSize();
}

void ANCurtainButton::ShowRollover(bool rollover)
{
    if (IsInert() || rollover == mShowsRollover)
        return;
    mShowsRollover = rollover;
    ++mRepaintRequests;
    update();
}

void ANCurtainButton::mouseEntered(QEvent*)
{
    ShowRollover(true);
}

void ANCurtainButton::mouseExited(QEvent*)
{
    ShowRollover(false);
}

void ANCurtainButton::mouseDown(QMouseEvent*)
{
    if (IsInert())
        return;
    // Closing the palette takes this button's pane out of the palette
    // window; the button itself lives on in the pane.
    QPointer<ANCurtainButton> self(this);
    if (m_oTransparentCurtainObj) {
        m_oTransparentCurtainObj->CloseTransparentCurtain();
        m_oTransparentCurtainObj->NewObject(this);
    }
    if (self)
        mouseExited(nullptr);
}

void ANCurtainButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPixmap& pm = mShowsRollover && !m_mRolloverIcon.isNull() ? m_mRolloverIcon : m_mNormalIcon;
    if (!pm.isNull())
        p.drawPixmap(0, 0, pm);
}

void ANCurtainButton::enterEvent(QEnterEvent* event)
{
    mouseEntered(event);
}

void ANCurtainButton::leaveEvent(QEvent* event)
{
    mouseExited(event);
}

void ANCurtainButton::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        mouseDown(event);
}

void ANCurtainButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}
