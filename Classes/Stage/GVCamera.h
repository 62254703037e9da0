// The camera record: what a stage view's nine view cameras and every camera
// object hold. An orbit (target, distance, azimuth, elevation, turn-over)
// with the eye and up vector derived from it, and the projection settings.
//
// The moves and presets are plain functions of the record so that the
// stage view and the camera object apply the same arithmetic, and so that
// they can be checked without a GL context.
#pragma once

#include "Platform/Value.h"

#include <cmath>
#include <limits>

struct GVCamera {
    float ex = 0, ey = 0, ez = 0; // eye
    float tx = 0, ty = 0, tz = 0; // target
    float ux = 0, uy = 1, uz = 0; // up, handed to the look-at as it is
    char ho = 0;                  // orthographic
    char de = 1;                  // depth test (camera objects)
    char cd = 0;                  // clear depth first (camera objects)
    float zo = 1;                 // orthographic zoom: pixels per world unit
    float di = 0;                 // eye to target distance
    float th = 0;                 // azimuth, radians
    float ph = 0;                 // elevation, radians
    float wh = 0;                 // turn-over, radians
    float fo = 45;                // vertical field of view, degrees
    int ox = 0, oy = 0, wi = 0, he = 0; // viewport (camera objects, view 7)
    int sp = 0;                   // shows the scene through camera objects
};

// The view cameras of a stage view.
enum GVViewCameraIndex {
    kViewFront = 0,
    kViewBack = 1,
    kViewLeft = 2,
    kViewRight = 3,
    kViewTop = 4,
    kViewBottom = 5,
    kViewWork = 6,
    kViewDefault = 7,
    kViewSprites = 8,
    kViewCameraCount = 9,
};

namespace gvcamera {

// Distance of every preset from its target.
inline constexpr float kPresetDistance = 928.0f;
// Degrees to radians, in the single precision the moves use.
inline constexpr float kDegreesToRadians = 0.017453292f;
// Smallest orthographic zoom and perspective distance a record is drawn
// or moved with: a zoom of 0 would make the orthographic box infinite.
inline constexpr float kMinZoom = 0.0001f;
inline constexpr float kMinDistance = 0.0001f;
// Near and far distances of every projection.
inline constexpr double kNear = 1.0;
inline constexpr double kFar = 500000.0;

// Whole part of a value as an int: NaN gives 0 and values beyond the int
// range clamp to it. Every float-to-int truncation of the stage goes
// through here.
inline int WholePart(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}
// a / b with b taken as at least 1 (sizes of empty views and stages).
inline double RatioAtLeastOne(double a, double b)
{
    return a / (b >= 1.0 ? b : 1.0);
}

// Eye = target + di x direction of (th, ph).
void PlaceEye(GVCamera& c);
// Rebuilds preset `index` (0-8) in place; view 7 takes the view size as its
// viewport. Fields the presets do not set keep their values.
void InitPreset(GVCamera& c, int index, int viewWidth, int viewHeight);

// The five moves (angles in degrees, pan deltas in pixels).
void RotateEye(GVCamera& c, float x, float y);
void RotateTarget(GVCamera& c, float x, float y);
void RotateEyeZ(GVCamera& c, float degrees);
// viewIndex picks the axis rules of the top and bottom views; viewHeight
// is the height in pixels the perspective conversion uses.
void Translate(GVCamera& c, float dx, float dy, float dz, int viewIndex, double viewHeight);
void AddDistance(GVCamera& c, float d, bool moveTarget);

// The orthographic zoom a record is drawn with (never below kMinZoom).
float DrawingZoom(const GVCamera& c);
// Orthographic box of a record over a viewport of w x h pixels:
// left, right, bottom, top.
void OrthoBox(const GVCamera& c, double w, double h, double box[4]);

// Camera dictionary: "ex".."fo" as reals, "ho" and "de" as integers.
platform::Dict ToDict(const GVCamera& c);
// Applies the keys present; "ho" only when allowOrtho (views 0-5 are
// always orthographic and force it on instead).
void ApplyDict(GVCamera& c, const platform::Dict& d, bool forceOrtho);
// The document form: every key read, absent ones 0 (false for "ho", 1 for
// "de", 45 for "fo"). Never changes `d`.
void ReadArrayEntry(GVCamera& c, const platform::Dict& d);

} // namespace gvcamera
