// The palette's window: borderless, translucent, shadowed, above the other
// windows; it takes the keyboard focus and follows the mouse. Escape
// closes it, as it closes any pop-up.
#pragma once

#include <QWidget>

class ANTransparentCurtain;

class ANTransparentCurtainWindow : public QWidget {
    Q_OBJECT
public:
    explicit ANTransparentCurtainWindow(ANTransparentCurtain* owner);
    ~ANTransparentCurtainWindow() override;

    ANTransparentCurtain* oTransparentCurtainObj() const { return mOwner; }
    // The pane shown, laid over the whole content area.
    void SetPane(QWidget* pane);
    QWidget* pane() const { return mPane; }
    // Takes the pane back out of the window (the controller keeps it).
    void ReleasePane();

    bool acceptsFirstResponder() const { return true; }
    bool acceptsMouseMovedEvents() const { return hasMouseTracking(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ANTransparentCurtain* mOwner = nullptr;
    QWidget* mPane = nullptr;
};
