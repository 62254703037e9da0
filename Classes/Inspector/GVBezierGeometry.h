// The curve editor's arithmetic, kept apart from its widgets: zoom bounds,
// the canvas height, curve hit-testing, drag targets (locks, grids, value
// limits) and the handle angle guide. Canvas units: x sprite-local frames,
// y values.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

class ANSpriteAnimation;

namespace beziergeom {

// "+" and "-" double and halve the zoom; past these bounds sizes would
// round to 0 or overflow, so the keys stop there.
constexpr double kMinKeyZoom = 1.0 / 1048576.0; // 2^-20
constexpr double kMaxKeyZoom = 1048576.0;       // 2^20
// The slider and its field never show less than this.
constexpr double kMinSliderZoom = 0.01;
// Zoom by drag and by area.
constexpr double kMinDragZoom = 0.05;
constexpr double kMaxDragZoom = 20.0;

// The height of the value range with no curve shown, and the margin added
// to the tallest curve's range.
constexpr double kDefaultCanvasHeight = 7970.0;
constexpr double kCanvasHeightMargin = 20.0;

constexpr int kFadeChannel = 15;
constexpr int kVolumeChannel = 16;
constexpr int kCurveChannelCount = 76;

double keyZoom(double current, double factor);
double sliderZoom(double sliderValue);
// z0 + (y - y0) / -100 held to the drag bounds.
double dragZoom(double z0, double dy);
// The zoom that fits a band into the visible size (at most kMaxDragZoom).
double areaZoom(double z0, QSizeF band, QSizeF visible);

// Twice the larger extent of the shown curves' control points about 0, plus
// the margin, never below the default range plus the margin;
// kDefaultCanvasHeight without a table. Non-finite points are left out.
double canvasHeight(const ANSpriteAnimation* anim, const std::vector<bool>& visibility);
// The value the editor opens centred on: the middle of the shown curves'
// key values, 0 without a shown curve. Non-finite values are left out.
double framingCentre(const ANSpriteAnimation* anim, const std::vector<bool>& visibility);

// Whether the flattened curve passes through the 4 x 4 square around p,
// tested at whole frames along each segment that runs to the right.
// Segments are culled by their bounds (ends[j] is one past element j's
// last point); without ends every segment is tested.
bool curveContainsPoint(const std::vector<QPointF>& points, const std::vector<size_t>& ends, QPointF p);
// The same for one polyline segment.
bool segmentContainsPoint(QPointF a, QPointF b, QPointF p);

// Toward zero to a multiple of 10 (19 gives 10, -19 gives -10).
double gridTen(double v);
QPointF gridTen(QPointF p);

// The value range of a channel's keys: fade 0..100, volume 0..255, the
// others unlimited.
struct ValueLimits {
    double low;
    double high;
};
ValueLimits valueLimits(int channel);

// Target of a key drag before the value limit and the time clamp: the
// mouse m, with Shift locked to the horizontal or vertical through the
// drag's start p0, plus the grab offset g, with Command on the grid of 10.
QPointF keyDragTarget(QPointF p0, QPointF m, QPointF g, bool shift, bool command);
// The key's final place: y within the channel's limits, x within 0..width.
QPointF limitKeyTarget(QPointF t, int channel, double width);
// Target of a handle drag before the angle snap: m + g, with Shift keeping
// the handle's own start h0 on the axis the mouse moved less along.
QPointF handleDragTarget(QPointF h0, QPointF p0, QPointF m, QPointF g, bool shift);

// The angle guide of a handle h of key k.
struct AngleGuide {
    bool shown = false;
    int degrees = 0;
    QPointF from, to; // the line through k across the canvas
    QPointF snapped;  // the point on the ray at |h - k|
    QPointF label;    // where the label is drawn
    QString text;     // degrees and "º"
};
// Shown when the angle of h - k, truncated toward zero, is a multiple of
// 15 degrees. onMouseDown places the label by h instead of the snapped
// point.
AngleGuide angleGuide(QPointF h, QPointF k, double zoom, double frameWidth, bool onMouseDown);

} // namespace beziergeom
