// The timeline window: grey background, keys to the score, and the Option
// key tracked for the whole application (an event filter), so the bars'
// cursors and the insert-frames tooltip follow Option without the mouse
// moving.
#pragma once

#include <QWidget>

class GVSprites;

class GVSpritesWindow : public QWidget {
    Q_OBJECT
public:
    explicit GVSpritesWindow(GVSprites* sprites, QWidget* parent = nullptr);
    ~GVSpritesWindow() override;

    GVSprites* oSpritesObj() const { return m_oSpritesObj; }
    // Records Option, re-reads the bars' cursors, then the tooltips.
    void TheFlagsChanged(Qt::KeyboardModifiers modifiers);
    // Shows the insert-frames tooltip while the insert cursor is up;
    // hides both tooltips otherwise.
    void PushPopSpriteToolTip(QPointF globalPoint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    GVSprites* m_oSpritesObj;
    Qt::KeyboardModifiers mLastModifiers;
};
