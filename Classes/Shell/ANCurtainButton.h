// A button of the pop-up palette: shows its normal icon, or its roll-over
// icon while the mouse is over it, and creates its object when pressed.
// A button tagged -10 is a label: it never changes and ignores clicks.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

#include <functional>

class ANTransparentCurtain;

class ANCurtainButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ANCurtainButton(ANTransparentCurtain* curtain, int tag, QWidget* parent = nullptr);
    ~ANCurtainButton() override;

    ANTransparentCurtain* oTransparentCurtainObj() const { return m_oTransparentCurtainObj; }
    // The two pictures, copied when the button is set up.
    void SetIcons(const QPixmap& normalIcon, const QPixmap& rolloverIcon);
    // Or made when first shown or asked for (most palette buttons are
    // never seen in a session), each of the given size.
    void SetIconMaker(std::function<QPixmap(bool rollover)> maker, const QSize& size);
    const QPixmap& mNormalIcon() const;
    const QPixmap& mRolloverIcon() const;

    bool IsInert() const;
    // Roll-over and normal picture; only a change of picture redraws.
    void mouseEntered(QEvent* event = nullptr);
    void mouseExited(QEvent* event = nullptr);
    bool IsRollover() const { return mShowsRollover; }
    // Closes the palette, asks for the object of this button's tag and
    // shows the normal picture again. The usual button tracking is not run.
    void mouseDown(QMouseEvent* event = nullptr);

    // Repaints done so far (a change of picture repaints, a repeated
    // roll-over does not).
    int repaintRequests() const { return mRepaintRequests; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ShowRollover(bool rollover);

    void MakeIcons() const;

    ANTransparentCurtain* m_oTransparentCurtainObj = nullptr;
    mutable QPixmap m_mNormalIcon;
    mutable QPixmap m_mRolloverIcon;
    mutable std::function<QPixmap(bool rollover)> mIconMaker;
    QSize mIconSize;
    bool mShowsRollover = false;
    int mRepaintRequests = 0;
};
