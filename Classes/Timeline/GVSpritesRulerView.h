// The score's time ruler: a press away from the markers jumps the play
// head there and a drag scrubs; the clock stops while the mouse is down
// and runs again on release. Its background is the ruler pattern, fixed
// relative to the window while the score scrolls.
#pragma once

#include "Classes/Timeline/RulerView.h"

class GVSpritesView;

class GVSpritesRulerView : public RulerView {
    Q_OBJECT
public:
    explicit GVSpritesRulerView(GVSpritesView* canvas);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void drawBackgroundInRect(QPainter& painter, const QRect& rect) override;

private:
    GVSpritesView* mCanvas;
};
