/*
 * Turns a dragged rectangle, or a click, into a change of the view's current camera. The view
 * holds a bare pointer to the band during the drag, which finish or the destructor takes back.
 * finish then pans and scales an orthographic camera, or lets ZoomPerspective move the target and
 * change the field of view.
 */
#include "Classes/Stage/GVAreaZoomGesture.h"

#include "Classes/Stage/GVCamera.h"
#include "Classes/Stage/GVDragRect.h"
#include "Classes/Stage/GVGLView.h"
#include "Platform/UI/InputMapping.h"

#include <algorithm>
#include <cmath>

GVAreaZoomGesture::GVAreaZoomGesture(GVGLView* view, const QPointF& press)
    : GVStageGesture(view)
    , mBand(GVDragRect::CropZoomMarkerForView(view))
{
    mLast = press;
    mPressInView = view->ViewPointFromWidget(press);
    mBand->mouseDown(mPressInView);
    view->setMZoomMarker(mBand.get());
}

GVAreaZoomGesture::~GVAreaZoomGesture()
{
    // The band dies with this object, so the view must not keep pointing at it.
    if (mView->mZoomMarker() == mBand.get())
        mView->setMZoomMarker(nullptr);
}

void GVAreaZoomGesture::mouseDragged(const QPointF& location, Qt::MouseButtons, Qt::KeyboardModifiers modifiers)
{
    mOption = platform::input::isOptionDown(modifiers);
    mLast = location;
    mBand->mouseDragged(mView->ViewPointFromWidget(location));
    mView->update();
}

void GVAreaZoomGesture::flagsChanged(Qt::KeyboardModifiers modifiers)
{
    mOption = platform::input::isOptionDown(modifiers);
}

namespace {
struct V3 {
    double x, y, z;
    V3 operator-(const V3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    V3 operator+(const V3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    V3 operator*(double s) const { return {x * s, y * s, z * s}; }
    double length() const { return std::sqrt(x * x + y * y + z * z); }
    V3 normalized() const
    {
        const double l = length();
        // A zero vector is returned unchanged instead of being divided by 0.
        return l > 0 ? V3{x / l, y / l, z / l} : *this;
    }
};
V3 cross(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
} // namespace

// The eye stays in place: the target slides sideways to the middle of the rectangle, then the
// field of view is fitted to the rectangle's size.
void GVAreaZoomGesture::ZoomPerspective(GVCamera& c, const QRectF& r, double w, double h, double factor)
{
    const V3 e{c.ex, c.ey, c.ez}, u{c.ux, c.uy, c.uz};
    V3 t{c.tx, c.ty, c.tz};
    const double cx = r.x() + r.width() / 2 - w / 2, cy = r.y() + r.height() / 2 - h / 2;
    const V3 toEye = e - t;
    const double len = toEye.length() != 0.0 ? toEye.length() : 1.0;
    const V3 f = toEye * (1.0 / len);
    const double d = (t - e).length();
    const V3 right = cross(u.normalized(), f).normalized();
    const V3 up2 = cross(f, right).normalized();
    // Height of the visible plane at the target; pi / 360 halves the angle and converts it to
    // radians. At 45 degrees and distance 928 it is about 769 units.
    const double vh = 2.0 * std::abs(d) * std::tan(c.fo * M_PI / 360.0);
    const double vw = vh * factor;
    t = t + right * (cx / w * vw) + up2 * (cy / h * vh);
    const double d2 = (t - e).length();
    // The larger ratio wins so that the whole rectangle fits: 200 x 300 in 800 x 600 gives
    // max(0.25, 0.5) = 0.5. If it is centred, 45 degrees become about 23.4.
    const double m = std::max(r.width() / w, r.height() / h);
    const double fo = d2 > 0 ? std::abs(2.0 * std::atan(m * vh / 2.0 / d2) * 180.0 / M_PI) : c.fo;
    c.tx = float(t.x);
    c.ty = float(t.y);
    c.tz = float(t.z);
    c.fo = float(fo);
    // Distance and angles are derived again from the moved target, so that a later PlaceEye puts
    // the eye back at the same point.
    const double dx = e.x - t.x, dy = e.y - t.y, dz = e.z - t.z;
    c.di = float(std::sqrt(dx * dx + dy * dy + dz * dz));
    c.th = float(std::atan2(dz, dx));
    c.ph = float(std::atan2(dy, std::sqrt(dx * dx + dz * dz)));
}

void GVAreaZoomGesture::finish()
{
    // Copied first, because mouseUp empties the band's rectangle.
    QRectF r = mBand->selectedRect();
    mBand->mouseUp();
    mView->setMZoomMarker(nullptr);
    const double w = mView->mViewportWidth(), h = mView->mViewportHeight();
    if (r.width() == 0 && r.height() == 0) {
        // A click: by two around the point, out with Option.
        const double f = mOption ? 2.0 : 0.5;
        r = QRectF(mPressInView.x() - f * w / 2, mPressInView.y() - f * h / 2, f * w, f * h);
    }
    // Leaves before SaveCameraForZoom, so a zoom that cannot be done saves no camera.
    if ((r.width() == 0 && r.height() == 0) || w <= 0 || h <= 0)
        return;
    mView->SaveCameraForZoom();
    GVCamera& c = mView->camera(mView->mCurrCamIdx());
    if (c.ho) {
        // A pure horizontal or vertical drag zooms by its other side.
        const double sx = r.width() > 0 ? w / r.width() : HUGE_VAL;
        const double sy = r.height() > 0 ? h / r.height() : HUGE_VAL;
        // The smaller scale keeps the whole rectangle visible: 200 x 300 in 800 x 600 gives min(4,
        // 2) = 2.
        const double s = std::min(sx, sy);
        const double cx = r.x() + r.width() / 2 - w / 2, cy = r.y() + r.height() / 2 - h / 2;
        // The offset is in pixels at the old zoom, so the pan comes before zo changes.
        mView->CameraTranslateX(float(cx), float(cy), 0.0f, mView);
        c.zo = std::max(0.0f, float(c.zo * s));
    } else {
        ZoomPerspective(c, r, w, h, mView->mBoundsViewFactor());
    }
    mView->update();
}
