// The move of the selected sprites along one of the current sprite's own
// axes ("x", "y" or "z" held): vertical motion only, 2.5 units per pixel.
#pragma once

#include "Classes/Stage/GVStageGesture.h"

#include <array>

class GVLocalAxisGesture : public GVStageGesture {
public:
    GVLocalAxisGesture(GVGLView* view, int axis, const QPointF& start);
    // The axis (0, 1, 2) of a sprite rotated by (rx, ry, rz) degrees, turned
    // as the sprite's drawing turns it (y, then x, then z), times 5.
    static std::array<float, 3> Direction(float rx, float ry, float rz, int axis);

    void mouseDragged(const QPointF& location, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void finish() override;

private:
    std::array<float, 3> mDirection{};
    int mKeyFrameIndex = -1;
};
