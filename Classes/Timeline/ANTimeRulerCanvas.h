// The ruler-marker side of a canvas that shows time: the score canvas and
// the curve canvas both answer it, so their play heads and keyframe
// markers stay in step.
#pragma once

class RulerMarker;

class ANTimeRulerCanvas {
public:
    virtual ~ANTimeRulerCanvas() = default;
    virtual RulerMarker* gTimeMarker() const = 0;
    // Moves the play head, repainting only the strips it leaves and enters.
    virtual void SetTimeMarkerTo(float location) = 0;
    virtual void SetHeight(float height) = 0;
    virtual void HideKeyFramesMarkers() = 0;
    virtual void AddKeyFrameMarkerAtLocation(float location) = 0;
    // An index outside the list moves nothing.
    virtual void MoveKeyFrameMarker(int index, float toTimePoint) = 0;
};
