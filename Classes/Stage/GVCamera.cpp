/*
 * Does the arithmetic of the camera record: presets, moves, the orthographic box and the
 * dictionary forms. Most moves change target, distance or angles and let PlaceEye derive the eye;
 * RotateTarget holds the eye and derives the target instead. Angles are kept in radians and
 * wrapped after a turn, while the moves take degrees. Reading and writing share one key table.
 */
#include "Classes/Stage/GVCamera.h"

#include <cmath>

namespace gvcamera {

namespace {

constexpr float kTwoPiF = 6.2831855f;
constexpr double kCameraPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kCameraPi;

// Unit vector from target to eye: th turns in the x-z plane and ph lifts toward y. With th at 90
// degrees and ph at 0 it is +z.
void direction(const GVCamera& c, float out[3])
{
    const double th = c.th;
    const double ph = c.ph;
    out[0] = static_cast<float>(std::cos(ph) * std::cos(th));
    out[1] = static_cast<float>(std::sin(ph));
    out[2] = static_cast<float>(std::cos(ph) * std::sin(th));
}

// Wraps at half a turn, not at the pole, so the eye can pass overhead: 190 degrees become -170.
// One correction is made per call, which is enough for moves of less than a full turn.
void wrapElevation(GVCamera& c)
{
    if (c.ph > kCameraPi)
        c.ph -= kTwoPiF;
    else if (c.ph < -kCameraPi)
        c.ph += kTwoPiF;
}

void wrapTurnOver(GVCamera& c)
{
    double wh = c.wh;
    if (wh > kTwoPi)
        wh -= kTwoPi;
    else if (wh < 0.0)
        wh += kTwoPi;
    c.wh = static_cast<float>(wh);
}

// The X and Y rotations that turn the common start into each preset.
constexpr float kPresetRotation[kViewCameraCount][2] = {
    {90, 0}, {-90, 0}, {180, 0}, {0, 0}, {90, 90}, {90, -90}, {45, 45}, {90, 0}, {90, 0},
};

// The order must match floatField. The first nine are eye, target and up, which ApplyDict reads
// apart from the rest.
const char* const kFloatKeys[] = {"ex", "ey", "ez", "tx", "ty", "tz", "ux", "uy", "uz",
                                  "zo", "di", "th", "ph", "wh", "fo"};

float* floatField(GVCamera& c, int i)
{
    float* fields[] = {&c.ex, &c.ey, &c.ez, &c.tx, &c.ty, &c.tz, &c.ux, &c.uy,
                       &c.uz, &c.zo, &c.di, &c.th, &c.ph, &c.wh, &c.fo};
    return fields[i];
}

float floatField(const GVCamera& c, int i)
{
    return *floatField(const_cast<GVCamera&>(c), i);
}

} // namespace

void PlaceEye(GVCamera& c)
{
    float d[3];
    direction(c, d);
    c.ex = c.tx + c.di * d[0];
    c.ey = c.ty + c.di * d[1];
    c.ez = c.tz + c.di * d[2];
}

void InitPreset(GVCamera& c, int index, int viewWidth, int viewHeight)
{
    if (index < 0 || index >= kViewCameraCount)
        return;
    c.ex = 0;
    c.ey = c.ez = 0;
    c.tx = c.ty = c.tz = 0;
    c.ux = 0;
    // Cleared while the preset is built, since AddDistance would change zo instead of di on an
    // orthographic record. From a di of 0 it takes the step whole, giving 928. The flag is set
    // again at the end for views 0-5.
    c.ho = 0;
    c.di = c.th = c.ph = c.wh = 0;
    c.sp = index == kViewSprites ? 1 : 0;
    c.de = 1;
    // These two look along y, where a y up vector would be parallel to the line of sight.
    if (index == kViewTop || index == kViewBottom) {
        c.uy = 0;
        c.uz = -1;
    } else {
        c.uy = 1;
        c.uz = 0;
    }
    c.zo = index <= kViewBottom ? 0.12f : 1.0f;
    if (index == kViewDefault) {
        c.ox = c.oy = 0;
        c.wi = viewWidth;
        c.he = viewHeight;
    }
    AddDistance(c, kPresetDistance, false);
    RotateEye(c, kPresetRotation[index][0], kPresetRotation[index][1]);
    c.fo = 45;
    if (index <= kViewBottom) {
        c.ho = 1;
        c.zo = 1.0f;
    }
}

void RotateEye(GVCamera& c, float x, float y)
{
    c.th += x * kDegreesToRadians;
    c.ph += y * kDegreesToRadians;
    wrapElevation(c);
    wrapTurnOver(c);
    PlaceEye(c);
}

void RotateTarget(GVCamera& c, float x, float y)
{
    c.th += x * -kDegreesToRadians;
    c.ph += y * -kDegreesToRadians;
    wrapElevation(c);
    // Past a pole wh is kept in the upper half turn, otherwise in the lower: when ph goes from 80
    // to 100 degrees, a wh of 0 becomes 180.
    const bool upright = c.ph > -kCameraPi / 2.0 && c.ph < kCameraPi / 2.0;
    if (upright && c.wh > kCameraPi)
        c.wh = static_cast<float>(c.wh - kCameraPi);
    else if (!upright && c.wh < kCameraPi)
        c.wh = static_cast<float>(c.wh + kCameraPi);
    wrapTurnOver(c);
    float d[3];
    direction(c, d);
    c.tx = c.ex - c.di * d[0];
    c.ty = c.ey - c.di * d[1];
    c.tz = c.ez - c.di * d[2];
}

// Sets the roll rather than adding to it: 0 degrees gives up (0, 1), 90 gives (1, 0). uz is left
// as it was.
void RotateEyeZ(GVCamera& c, float degrees)
{
    const double a = degrees * kDegreesToRadians;
    c.ux = static_cast<float>(std::sin(a));
    c.uy = static_cast<float>(std::cos(a));
}

void Translate(GVCamera& c, float dx, float dy, float dz, int viewIndex, double viewHeight)
{
    const float s = c.ho ? c.zo * kPresetDistance : c.di;
    // With a zoom or distance of 0 there is no scale to convert by, so the pixel deltas are used
    // as world units.
    if (s != 0.0f) {
        if (c.ho) {
            dx /= c.zo;
            dy /= c.zo;
            dz /= c.zo;
        } else {
            // Pixels per world unit at distance 1; an empty view counts as
            // one pixel high.
            const double height = viewHeight >= 1.0 ? viewHeight : 1.0;
            // A view 768 pixels high at 45 degrees gives about 927, so at distance 928 a pixel
            // moves about one unit. A field of view of 0 makes k infinite, which the next test
            // catches.
            const double k = height / (2.0 * std::tan(c.fo * 0.5 * kDegreesToRadians));
            if (k != 0.0 && std::isfinite(k)) {
                dx = static_cast<float>(dx / k * c.di);
                dy = static_cast<float>(dy / k * c.di);
                dz = static_cast<float>(dz / k * c.di);
            }
        }
    }
    // Fixed axes, with eye and target shifted alike: screen up is -z here, so dy is subtracted
    // from z.
    if (viewIndex == kViewTop || viewIndex == kViewBottom) {
        const float sx = viewIndex == kViewTop ? dx : -dx;
        c.ex += sx;
        c.tx += sx;
        c.ey -= dz;
        c.ty -= dz;
        c.ez -= dy;
        c.tz -= dy;
        return;
    }
    const double th = c.th;
    const double ph = c.ph;
    // Splits the pan over the view's axes by the orbit angles. For the front preset (th 90
    // degrees, ph 0, up y) it comes down to x + dx and y + dy.
    const double a = dx * std::sin(th) - dy * std::sin(ph) * std::cos(th);
    const double b = dy * std::cos(ph);
    const double k = std::cos(static_cast<double>(c.uz));
    c.tx = static_cast<float>(c.tx + (b * c.ux + a * c.uy) * k);
    c.ty = static_cast<float>(c.ty + (b * c.uy - a * c.ux) * k);
    c.tz = static_cast<float>(c.tz + (-dx * std::cos(th) - dy * std::sin(ph) * std::sin(th)));
    PlaceEye(c);
}

void AddDistance(GVCamera& c, float d, bool moveTarget)
{
    if (c.ho) {
        // A positive d zooms out: 100 at zoom 1 gives 1 - 0.2 * 0.5 = 0.9.
        c.zo = c.zo + d / 500.0f * (-0.5f * c.zo);
        // A zoom of 0 could never be zoomed back.
        if (!(c.zo >= kMinZoom))
            c.zo = kMinZoom;
        return;
    }
    // Steps scale with the distance, so 92.8 moves a tenth of it: 46.4 at 464.
    const float step = c.di == 0.0f ? d : d / kPresetDistance * c.di;
    if (!moveTarget) {
        c.di += step;
        // Keeps the eye from passing through the target; written as a negation, the test also
        // catches NaN.
        if (!(c.di > 0.0f))
            c.di = kMinDistance;
        PlaceEye(c);
        return;
    }
    float dir[3];
    direction(c, dir);
    // Eye and target move by the same step, so di and the angles still hold.
    c.ex += step * dir[0];
    c.ey += step * dir[1];
    c.ez += step * dir[2];
    c.tx += step * dir[0];
    c.ty += step * dir[1];
    c.tz += step * dir[2];
}

float DrawingZoom(const GVCamera& c)
{
    return c.zo >= kMinZoom ? c.zo : kMinZoom;
}

void OrthoBox(const GVCamera& c, double w, double h, double box[4])
{
    // Zoom 2 over 800 pixels gives -200 to 200.
    const double zo = DrawingZoom(c);
    box[0] = -w / (2.0 * zo);
    box[1] = w / (2.0 * zo);
    box[2] = -h / (2.0 * zo);
    box[3] = h / (2.0 * zo);
}

// cd, sp and the viewport are not written.
platform::Dict ToDict(const GVCamera& c)
{
    platform::Dict d;
    for (int i = 0; i < 15; ++i)
        d[QString::fromLatin1(kFloatKeys[i])] = static_cast<double>(floatField(c, i));
    d[QStringLiteral("ho")] = c.ho ? 1 : 0;
    d[QStringLiteral("de")] = c.de ? 1 : 0;
    return d;
}

void ApplyDict(GVCamera& c, const platform::Dict& d, bool forceOrtho)
{
    const auto get = [&d](const char* key) -> const platform::Value& {
        return platform::dictGet(d, QString::fromLatin1(key));
    };
    // Eye, target and up first, then the flags, then the rest.
    for (int i = 0; i < 9; ++i) {
        const platform::Value& v = get(kFloatKeys[i]);
        if (!v.isNull())
            *floatField(c, i) = v.floatValue();
    }
    if (forceOrtho)
        c.ho = 1;
    else if (const platform::Value& v = get("ho"); !v.isNull())
        c.ho = v.boolValue() ? 1 : 0;
    if (const platform::Value& v = get("de"); !v.isNull())
        c.de = v.boolValue() ? 1 : 0;
    for (int i = 9; i < 15; ++i) {
        const platform::Value& v = get(kFloatKeys[i]);
        if (!v.isNull())
            *floatField(c, i) = v.floatValue();
    }
}

void ReadArrayEntry(GVCamera& c, const platform::Dict& d)
{
    const auto get = [&d](const char* key) -> const platform::Value& {
        return platform::dictGet(d, QString::fromLatin1(key));
    };
    for (int i = 0; i < 15; ++i)
        *floatField(c, i) = get(kFloatKeys[i]).floatValue();
    // The loop has already stored 0 for an absent "fo", so the default must come after it.
    const platform::Value& fo = get("fo");
    if (fo.isNull())
        c.fo = 45.0f;
    c.ho = get("ho").boolValue() ? 1 : 0;
    const platform::Value& de = get("de");
    c.de = de.isNull() ? 1 : (de.boolValue() ? 1 : 0);
}

} // namespace gvcamera
