// The curve editor's rulers: time above the canvas (global frames, in the
// timeline's units) and values beside it ("Points", one per value unit).
// They follow the canvas's zoom and scroll position.
//
// On the time ruler a press away from the markers moves the play head there
// and a drag from it scrubs; the markers are dragged as on the score's
// ruler. Presses are ignored while a movie export runs.
#pragma once

#include "Classes/Timeline/RulerView.h"

class GVBezierView;

class GVBeziersRulerView : public RulerView {
    Q_OBJECT
public:
    static const QString kPointsUnit; // "Points"

    explicit GVBeziersRulerView(Qt::Orientation orientation, QWidget* parent = nullptr);
    // Registers "Points" once per process.
    static void registerPointsUnit();
    // The canvas answers the ruler's marker questions and owns the play
    // head a scrub drags.
    void setCanvas(GVBezierView* canvas);

protected:
    void drawBackgroundInRect(QPainter& painter, const QRect& rect) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    GVBezierView* mCanvas = nullptr;
    // A press on the bare ruler: its first drag takes the play head along.
    bool mScrubPending = false;
};
