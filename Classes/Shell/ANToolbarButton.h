// A toolbar button that drops the pop-up palette down below itself: its
// tag chooses the pane (kTagNew2DText 2D objects, kTagNewCube 3D objects,
// kTagImportSprite import). A
// second press closes the palette again; pressing, dragging onto a palette
// button and releasing there creates that button's object.
#pragma once

#include <QPointer>
#include <QToolButton>

#include "Classes/Shell/ANCurtainButton.h"

class ANTransparentCurtain;

class ANToolbarButton : public QToolButton {
    Q_OBJECT
public:
    explicit ANToolbarButton(ANTransparentCurtain* curtain, int tag, QWidget* parent = nullptr);
    ~ANToolbarButton() override;

    ANTransparentCurtain* oTransparentCurtainObj() const { return m_oTransparentCurtainObj; }
    // The pane this button drops down. Kept apart from the widget's tag,
    // which the toolbar uses to classify its items.
    int paneTag() const { return mPaneTag; }
    void setOTransparentCurtainObj(ANTransparentCurtain* curtain) { m_oTransparentCurtainObj = curtain; }

    // The screen rectangle the palette hangs from, and the palette's
    // top-left point: just below the button, overlapping it by 5.
    QRect CurtainButtonRect() const;

    void mouseDown(QMouseEvent* event);
    void mouseDragged(QMouseEvent* event);
    void mouseUp(QMouseEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ANTransparentCurtain* m_oTransparentCurtainObj = nullptr;
    int mPaneTag = 0;
    bool mTracking = false; // a drag from this button into the palette runs
    QPointer<ANCurtainButton> mHovered;
};
