// The curve editor's rulers: time above the canvas (global frames, in the
// timeline's units) and values beside it ("Points", one per value unit).
// They follow the canvas's zoom and scroll position.
#pragma once

#include "Classes/Timeline/RulerView.h"

class GVBeziersRulerView : public RulerView {
    Q_OBJECT
public:
    static const QString kPointsUnit; // "Points"

    explicit GVBeziersRulerView(Qt::Orientation orientation, QWidget* parent = nullptr);
    // Registers "Points" once per process.
    static void registerPointsUnit();

protected:
    void drawBackgroundInRect(QPainter& painter, const QRect& rect) override;
};
