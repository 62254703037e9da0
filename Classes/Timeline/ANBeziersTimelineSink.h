// What the timeline asks of the curve editor so that both keep their play
// heads, keyframe markers, widths and units in step. The curve editor
// controller implements it; without one the timeline skips these steps.
#pragma once

#include <vector>

class ANBeziersTimelineSink {
public:
    virtual ~ANBeziersTimelineSink() = default;
    // Frames the curve ruler's origin lies left of the sprite's start.
    virtual double RulerOriginOffset() const = 0;
    // The curve canvas's play head, in its own ruler's frames.
    virtual void SetCurveTimeMarkerTo(float location) = 0;
    virtual void HideKeyFramesMarkers() = 0;
    // Key times (sprite-local) of the visible curves, shown from the
    // sprite's start.
    virtual void ShowKeyFramesMarkers(const std::vector<double>& locations, float startSprite) = 0;
    // The index of the curve canvas's marker at that location, -1 when none.
    virtual int IndexOfKeyFrameMarkerLocation(float location) const = 0;
    virtual void MoveKeyFrameMarker(int index, float toTimePoint) = 0;
    // Width of the curve canvas, in frames.
    virtual void SetCurveCanvasWidth(float width) = 0;
    // 0 ticks, 1 seconds: the curve ruler's units and play-head image.
    virtual void SetCurveRulerUnits(int units) = 0;
    // Channels whose curves the curve editor shows (76 entries).
    virtual std::vector<bool> CurveVisibility() const = 0;
};
