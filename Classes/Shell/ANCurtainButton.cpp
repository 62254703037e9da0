/*
 * A palette button that handles the mouse itself instead of using QAbstractButton's press and
 * click tracking. Entering and leaving switch the picture through ShowRollover, and a left press
 * closes the curtain and then hands it this button as the one whose object is wanted. Pictures are
 * either given outright or produced once by a maker, on the first paint or the first call of an
 * icon getter.
 */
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
    // A maker still waiting is dropped, or MakeIcons would later replace the pictures given here.
    mIconMaker = nullptr;
    mIconSize = QSize();
    m_mNormalIcon = normalIcon;
    m_mRolloverIcon = rolloverIcon;
    updateGeometry();
    update();
}

void ANCurtainButton::SetIconMaker(std::function<QPixmap(bool rollover)> maker, const QSize& size)
{
    mIconMaker = std::move(maker);
    mIconSize = size;
    m_mNormalIcon = QPixmap();
    m_mRolloverIcon = QPixmap();
    updateGeometry();
    update();
}

void ANCurtainButton::MakeIcons() const
{
    if (!mIconMaker)
        return;
    // The maker is taken out of the member before it runs, so a nested call finds nothing left to
    // make. The reset is explicit because a moved-from std::function may still hold something.
    const auto maker = std::move(mIconMaker);
    mIconMaker = nullptr;
    m_mNormalIcon = maker(false);
    m_mRolloverIcon = maker(true);
}

const QPixmap& ANCurtainButton::mNormalIcon() const
{
    MakeIcons();
    return m_mNormalIcon;
}

const QPixmap& ANCurtainButton::mRolloverIcon() const
{
    MakeIcons();
    return m_mRolloverIcon;
}

bool ANCurtainButton::IsInert() const
{
    return platform::tag(this) == ANTransparentCurtain::kInertTag;
}

QSize ANCurtainButton::sizeHint() const
{
    // The size given with a maker answers here, so laying out the palette does not produce the
    // pictures.
    if (mIconSize.isValid())
        return mIconSize;
    // In device-independent pixels: a 128 by 128 pixmap with a pixel ratio of 2 gives 64 by 64.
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
    MakeIcons();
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
    // The base class is not called, so no clicked signal comes from the mouse.
    event->accept();
}
