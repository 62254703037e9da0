/*
 * Draws a sprite's animation curves on a zoomable canvas and edits them by mouse and keys. Key
 * points and handles read and write their places in the curve's path rather than keeping copies. A
 * press only records what was hit; the first move turns it into a gesture object, which moves and
 * the autoscroll timer feed with canvas points until the release runs its finish step. Curve edits
 * register their undo before the first change and close with afterCurveEdit(). Painting, hit tests
 * and gestures share one mapping, made of mZoom and mScroll, the canvas point at the viewport's
 * top left.
 */
#include "Classes/Inspector/GVBezierView.h"

#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANPasteboardTypes.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Inspector/GVBezierGeometry.h"
#include "Classes/Inspector/GVBeziers.h"
#include "Classes/Stage/GVDragRect.h"
#include "Platform/Localization.h"
#include "Platform/UI/InputMapping.h"

#include <QClipboard>
#include <QDebug>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

using beziergeom::kCurveChannelCount;
namespace bezierKeys = platform::input;

// ---------------------------------------------------------------- GVSpot

ANBezierPath* GVSpot::path() const
{
    return mBeziersObj ? mBeziersObj->curveOf(mPathIndex) : nullptr;
}

// Changes nothing: it logs a warning when the element index lies past the end of the curve.
// Without a curve the count is 0, so an index from 0 up is reported as well.
void GVSpot::UpdatePosition() const
{
    const ANBezierPath* p = path();
    const int count = p ? p->mBP().elementCount() : 0;
    if (mElemIndex < count)
        return;
    qWarning().noquote() << QStringLiteral("UpdatePosition err. mElemIndex %1, eCount %2").arg(mElemIndex).arg(count);
    if (const GVSprite* sprite = mBeziersObj ? mBeziersObj->mSprite() : nullptr)
        qWarning().noquote() << QStringLiteral("UpdatePosition err. sprite %1").arg(sprite->name());
}

// When the curve is gone the sentinel coordinate comes back, so callers get a point in either case
// and need no separate test.
QPointF GVSpot::mSpotOrigin() const
{
    const ANBezierPath* p = path();
    return p ? p->GetSpotPoint(mElemIndex) : QPointF(ANBezierPath::kNoSpotCoordinate, ANBezierPath::kNoSpotCoordinate);
}

void GVSpot::SetSelected(bool selected)
{
    if (mBeziersObj)
        mBeziersObj->setSpotSelected(this, selected);
}

std::optional<GVHandle> GVSpot::mHandle1() const
{
    const ANBezierPath* p = path();
    if (!p || !p->HandlePoint(mElemIndex, ANBezierPath::kIncomingHandle))
        return std::nullopt;
    return GVHandle{const_cast<GVSpot*>(this), ANBezierPath::kIncomingHandle};
}

std::optional<GVHandle> GVSpot::mHandle2() const
{
    const ANBezierPath* p = path();
    if (!p || !p->HandlePoint(mElemIndex, ANBezierPath::kOutgoingHandle))
        return std::nullopt;
    return GVHandle{const_cast<GVSpot*>(this), ANBezierPath::kOutgoingHandle};
}

std::optional<GVHandle> GVSpot::mHandleBrotherOf(const GVHandle& handle) const
{
    const std::optional<GVHandle> first = mHandle1();
    return first && !(*first == handle) ? first : mHandle2();
}

// Moves the key in its path and then brings the places that show its value up to date: the drawer
// field, the inspector's outlet and this view. The drawer gets the value read back from the path
// rather than p.y(), so it shows what DragKeyTo() really stored.
void GVSpot::DragSpotAndHandlesTo(QPointF p, double handle1Factor, double handle2Factor)
{
    ANBezierPath* curve = path();
    if (!curve || !mBeziersObj)
        return;
    curve->DragKeyTo(mElemIndex, p, handle1Factor, handle2Factor);
    mBeziersObj->UpdateDrawerField(mPathIndex, curve->GetSpotPoint(mElemIndex).y());
    if (ANDocumentHost* host = mBeziersObj->mMainObj())
        if (ANInspectorSink* inspector = host->mInspectorObj())
            inspector->SetCurrentValueToParameterOutletWithTag(mPathIndex);
    if (GVBezierView* view = mBeziersObj->oBeziersView())
        view->viewport()->update();
}

// The argument is an offset from the present place, not a target: a key at (10, 50) with offset
// (0, 1) goes to (10, 51). Both handle factors are passed as 0.
void GVSpot::MoveSpotAndHandlesTo(QPointF offset)
{
    DragSpotAndHandlesTo(mSpotOrigin() + offset, 0.0, 0.0);
}

void GVSpot::DrawHandleBeams(QPainter& painter, const GVBezierView& view) const
{
    const QPointF k = view.canvasToViewport(mSpotOrigin());
    painter.setPen(QPen(Qt::white, 0.5));
    for (const std::optional<GVHandle>& h : {mHandle1(), mHandle2()})
        if (h && h->TestVisibility())
            painter.drawLine(k, view.canvasToViewport(h->mHandleOrigin()));
}

// ---------------------------------------------------------------- GVHandle

QPointF GVHandle::mHandleOrigin() const
{
    if (!mSpot)
        return QPointF(ANBezierPath::kNoSpotCoordinate, ANBezierPath::kNoSpotCoordinate);
    const ANBezierPath* p = mSpot->path();
    const std::optional<QPointF> h = p ? p->HandlePoint(mSpot->elemIndex(), mHandleIndex) : std::nullopt;
    // A key that lacks this handle reports its own place, which gives the handle a length of zero.
    return h ? *h : mSpot->mSpotOrigin();
}

QColor GVHandle::mHandleColor() const
{
    return mHandleIndex == ANBezierPath::kIncomingHandle ? QColor(Qt::green) : QColor::fromRgbF(1, 0.5f, 0);
}

void GVHandle::SetBezierPointTo(QPointF point) const
{
    if (ANBezierPath* p = mSpot ? mSpot->path() : nullptr)
        p->SetHandlePoint(mSpot->elemIndex(), mHandleIndex, point);
}

void GVHandle::SetHandleAndBezierPointTo(QPointF point) const
{
    // The handle has no place of its own: its control point is its place.
    SetBezierPointTo(point);
}

void GVHandle::OffsetHandlePointTo(QPointF offset) const
{
    SetBezierPointTo(mHandleOrigin() + offset);
}

void GVHandle::SetHandleVisible(bool visible) const
{
    if (ANBezierPath* p = mSpot ? mSpot->path() : nullptr)
        p->ShowHandle(mSpot->elemIndex(), mHandleIndex, visible);
}

bool GVHandle::TestVisibility() const
{
    const ANBezierPath* p = mSpot ? mSpot->path() : nullptr;
    if (!p || !p->HandlePoint(mSpot->elemIndex(), mHandleIndex))
        return false;
    const QPointF h = mHandleOrigin();
    const QPointF k = mSpot->mSpotOrigin();
    // A handle collapsed onto its key counts as hidden. Painting, hit-testing and the start of a
    // handle drag all ask here, so a handle that is not drawn cannot be grabbed either.
    return std::hypot(h.x() - k.x(), h.y() - k.y()) > ANBezierPath::kCollapsedHandleDistance;
}

namespace {

// Scroll bars count in int, which ends near 2.1e9. Longer ranges are scaled down to this limit
// through mBarStepX and mBarStepY.
constexpr double kBezierViewMaxBarRange = 1.0e9;
// One step of the scroll bars' arrows and of the wheel, in points.
constexpr double kBezierViewWheelStep = 20.0;
// Below this spacing on screen a grid would be a grey smear of lines.
constexpr double kBezierViewMinGridPixels = 3.0;

} // namespace

// ---------------------------------------------------------------- the gestures

// Builds the gestures; a friend of the view.
class GVBezierGestures {
public:
    static std::unique_ptr<GVBezierGesture> keyDrag(GVBezierView* v, GVSpot* spot, QPointF p0, Qt::KeyboardModifiers m);
    static std::unique_ptr<GVBezierGesture> handleDrag(GVBezierView* v, GVHandle h, QPointF p0);
    static std::unique_ptr<GVBezierGesture> curveTranslate(GVBezierView* v, QPointF p0);
    static std::unique_ptr<GVBezierGesture> rubberBand(GVBezierView* v, QPointF p0, bool zoom);
    static std::unique_ptr<GVBezierGesture> zoomDrag(GVBezierView* v, QPointF p0, QPointF viewport0);
};

namespace {

// Key points: every selected key moves by the dragged key's offset.
class GVBezierKeyDrag : public GVBezierGesture {
public:
    GVBezierKeyDrag(GVBezierView* view, GVSpot* spot, QPointF p0, Qt::KeyboardModifiers m)
        : GVBezierGesture(view)
        , mChannel(spot->pathIndex())
        , mOrigin(spot->mSpotOrigin())
    {
        GVBeziers* b = view->oBeziersObj();
        // Each start place is kept with channel and element index. The moves are computed from
        // these starts and not from the last step, so rounding and limits do not add up during a
        // drag.
        for (GVSpot* s : b->SelectedKeyPoints())
            mMoved.push_back({s->pathIndex(), s->elemIndex(), s->mSpotOrigin()});
        if (bezierKeys::isOptionDown(m))
            mFactors = spot->path() ? spot->path()->HandleFactors(spot->elemIndex()) : std::pair<double, double>{};
        // Both calls come before the first change to a curve, so what they record is the state
        // before the drag.
        b->memorizeShownSprite();
        b->registerUndo(platform::localized("Move Key Point"));
        // With Command the press point goes onto the grid and the grab offset takes up the rest. A
        // key at (23, 47) pressed at (24, 46) gives mP0 (20, 40) and mGrab (3, 7); the mouse at
        // (31, 46) then aims at (34, 53), which the grid turns into (30, 50).
        mP0 = bezierKeys::isCommandDown(m) ? beziergeom::gridTen(p0) : p0;
        mGrab = mOrigin - mP0;
        mLast = mP0;
        mTarget = mOrigin;
    }
    void dragged(QPointF canvas, Qt::KeyboardModifiers m) override
    {
        mLast = canvas;
        const QPointF t = beziergeom::keyDragTarget(mP0, canvas, mGrab, bezierKeys::isShiftDown(m), bezierKeys::isCommandDown(m));
        // On the grid many mouse moves give the same target; they end here without touching the
        // curves.
        if (t == mTarget)
            return;
        mTarget = t;
        // Only the dragged key is held to its channel's range and the canvas width; the other
        // selected keys are given the same offset. A fade key dragged from 90 towards 130 stops at
        // 100, so the others are sent on by 10 and not by 40.
        const QPointF k = beziergeom::limitKeyTarget(t, mChannel, mView->canvasWidth());
        const QPointF d = k - mOrigin;
        GVBeziers* b = mView->oBeziersObj();
        for (const Moved& s : mMoved)
            if (ANBezierPath* path = b->curveOf(s.channel))
                path->DragKeyTo(s.elem, s.start + d, mFactors.first, mFactors.second);
        b->UpdateDrawerField(mChannel, k.y());
        mView->viewport()->update();
    }
    void finish() override
    {
        GVBeziers* b = mView->oBeziersObj();
        b->afterCurveEdit();
    }
    // Milliseconds between two autoscroll steps while the mouse is outside the viewport. A period
    // of 0 keeps mouseMoveEvent() from starting the timer at all.
    int autoscrollPeriod() const override { return 25; }

private:
    struct Moved {
        int channel;
        int elem;
        QPointF start;
    };
    int mChannel;
    QPointF mOrigin;
    QPointF mP0, mGrab, mTarget;
    std::pair<double, double> mFactors{0.0, 0.0};
    std::vector<Moved> mMoved;
};

// Handles: the same kind of handle of every selected key follows.
class GVBezierHandleDrag : public GVBezierGesture {
public:
    GVBezierHandleDrag(GVBezierView* view, GVHandle handle, QPointF p0)
        : GVBezierGesture(view)
        , mKind(handle.mHandleIndex)
        , mP0(p0)
    {
        GVBeziers* b = view->oBeziersObj();
        // The path exists here, because mouseMoveEvent() starts this gesture only after
        // TestVisibility(), which fails without one.
        ANBezierPath* path = handle.mSpot->path();
        const int key = handle.mSpot->elemIndex();
        mKey = handle.mSpot->mSpotOrigin();
        mH0 = path->HandlePoint(key, mKind).value_or(mKey);
        // The length of the opposite handle is measured once, at the start, and handed to
        // DragHandleTo() with each move. It stays 0 when the key has no opposite handle.
        const int other = mKind == 1 ? 2 : 1;
        if (const std::optional<QPointF> o = path->HandlePoint(key, other))
            mL0 = std::hypot(o->x() - mKey.x(), o->y() - mKey.y());
        // Selected keys without a handle of this kind are left out and stay as they are.
        for (GVSpot* s : b->SelectedKeyPoints())
            if (ANBezierPath* sp = s->path())
                if (const std::optional<QPointF> h = sp->HandlePoint(s->elemIndex(), mKind))
                    mMoved.push_back({s->pathIndex(), s->elemIndex(), *h});
        b->memorizeShownSprite();
        b->registerUndo(platform::localized("Move Control Point"));
        mGrab = mH0 - p0;
        mLast = p0;
        mTarget = mH0;
    }
    void dragged(QPointF canvas, Qt::KeyboardModifiers m) override
    {
        mLast = canvas;
        QPointF t = beziergeom::handleDragTarget(mH0, mP0, canvas, mGrab, bezierKeys::isShiftDown(m));
        GVBezierView::Guide& guide = mView->HandleAngleGuide();
        // The guide is switched off at each move and returns only while the modifiers and the
        // angle still call for it. Otherwise it would stay on screen after the angle has passed.
        guide.shown = false;
        // Command with Option snaps to the angle guide when one applies, while Command alone uses
        // the grid of 10. The two never combine, as the grid would pull the handle off the ray.
        if (bezierKeys::isCommandDown(m) && bezierKeys::isOptionDown(m)) {
            const beziergeom::AngleGuide g =
                beziergeom::angleGuide(t, mKey, mView->CurveZoom(), mView->canvasWidth(), false);
            if (g.shown) {
                t = g.snapped;
                guide = {true, g.from, g.to, g.label, g.text};
            }
        } else if (bezierKeys::isCommandDown(m)) {
            t = beziergeom::gridTen(t);
        }
        // Even with an unchanged target the guide may just have appeared or vanished, so the view
        // is repainted before leaving.
        if (t == mTarget) {
            mView->viewport()->update();
            return;
        }
        mTarget = t;
        const QPointF d = t - mH0;
        // Control wins over Option. Option also takes part in the angle snap above, so a snapped
        // drag without Control uses MirrorEqual.
        const ANBezierPath::OppositeHandle mode = bezierKeys::isControlDown(m) ? ANBezierPath::OppositeHandle::Independent
                                                  : bezierKeys::isOptionDown(m) ? ANBezierPath::OppositeHandle::MirrorEqual
                                                                        : ANBezierPath::OppositeHandle::Mirror;
        GVBeziers* b = mView->oBeziersObj();
        for (const Moved& s : mMoved)
            if (ANBezierPath* path = b->curveOf(s.channel))
                path->DragHandleTo(s.elem, mKind, s.start + d, mode, mL0);
        mView->viewport()->update();
    }
    void finish() override
    {
        mView->HandleAngleGuide().shown = false;
        mView->oBeziersObj()->afterCurveEdit();
    }
    int autoscrollPeriod() const override { return 50; }

private:
    struct Moved {
        int channel;
        int elem;
        QPointF start;
    };
    int mKind;
    QPointF mP0, mKey, mH0, mGrab, mTarget;
    double mL0 = 0.0;
    std::vector<Moved> mMoved;
};

// Whole selected curves follow the mouse.
class GVBezierCurveTranslate : public GVBezierGesture {
public:
    GVBezierCurveTranslate(GVBezierView* view, QPointF p0)
        : GVBezierGesture(view)
    {
        view->oBeziersObj()->memorizeShownSprite();
        view->oBeziersObj()->registerUndo(platform::localized("Move curve"));
        mLast = p0;
    }
    void dragged(QPointF canvas, Qt::KeyboardModifiers) override
    {
        // This gesture works in steps from the previous mouse point, unlike the key and handle
        // drags, because TranslateSelectedCurveX() shifts the curves in place. mLast therefore has
        // to move on each time, or the same distance would be applied again.
        const QPointF d = canvas - mLast;
        mLast = canvas;
        if (d != QPointF(0, 0))
            mView->TranslateSelectedCurveX(d.x(), d.y());
    }
    void finish() override { mView->oBeziersObj()->afterCurveEdit(); }
};

// The rubber band: selects key points (or zooms onto the area) at release.
class GVBezierRubberBand : public GVBezierGesture {
public:
    GVBezierRubberBand(GVBezierView* view, QPointF p0, bool zoom)
        : GVBezierGesture(view)
        , mZoom(zoom)
        , mZoom0(view->CurveZoom())
    {
        GVDragRect* band = view->mSelectionMarker();
        // The marker counts y from 0 at the canvas's lower edge, while canvas values run from
        // minus to plus half the height. toBand() adds that half and finish() takes it off: with a
        // height of 7970 the value -100 becomes 3885.
        band->setBounds(QSizeF(view->canvasWidth(), view->mViewHeight()));
        band->mouseDown(toBand(p0));
        if (zoom)
            band->SetZoomColors();
        else
            band->SetSelectionColors();
        mLast = p0;
    }
    void dragged(QPointF canvas, Qt::KeyboardModifiers m) override
    {
        mLast = canvas;
        // Shift is followed throughout the drag, here and in modifiersChanged(), so its last state
        // decides what the release does and not its state at the press.
        mShift = bezierKeys::isShiftDown(m);
        mView->mSelectionMarker()->mouseDragged(toBand(canvas));
        mView->viewport()->update();
    }
    void modifiersChanged(Qt::KeyboardModifiers m) override { mShift = bezierKeys::isShiftDown(m); }
    void finish() override
    {
        GVDragRect* band = mView->mSelectionMarker();
        // The rectangle is read before mouseUp() ends the marker's tracking, and brought back to
        // canvas values.
        const QRectF r = band->selectedRect().translated(0.0, -mView->mViewHeight() / 2.0);
        band->mouseUp();
        GVBeziers* b = mView->oBeziersObj();
        if (mZoom) {
            const QRectF vis = mView->visibleCanvasRect();
            // Both sizes carry the same factor, so only their ratio counts. At zoom 2 a band as
            // wide as a quarter of the visible width gives 2 / 0.25 = 8, unless its height asks
            // for less.
            const double z = beziergeom::areaZoom(mZoom0, r.size() * mZoom0, vis.size() * mZoom0);
            // The zoom has to be set before scrolling, since scrollToCanvasOrigin() adds the
            // visible height, which depends on it. topLeft() is the band's lowest value and so its
            // lower left corner on screen.
            b->setSliderZoom(z);
            mView->scrollToCanvasOrigin(r.topLeft());
        } else {
            if (!mShift)
                b->deselectAllSpots();
            // The margin of one unit lets a band drawn as a bare line still catch keys; a QRectF
            // without width or height contains no point.
            const QRectF hit = r.adjusted(-1, -1, 1, 1);
            // With Shift the band toggles, so keys selected before drop out and others join.
            // Without it the selection was emptied above and the keys inside become the new one.
            for (const GVBeziers::CurveRecord& rec : b->CurveSpotList())
                for (const auto& s : rec.mSpots)
                    if (hit.contains(s->mSpotOrigin()))
                        b->setSpotSelected(s.get(), mShift ? !s->mSelected() : true);
        }
        mView->viewport()->update();
    }

private:
    QPointF toBand(QPointF canvas) const { return QPointF(canvas.x(), canvas.y() + mView->mViewHeight() / 2.0); }
    bool mZoom;
    double mZoom0;
    bool mShift = false;
};

// Option-drag: dragging down 100 points zooms out by 1, the pressed point
// stays under the mouse.
class GVBezierZoomDrag : public GVBezierGesture {
public:
    GVBezierZoomDrag(GVBezierView* view, QPointF p0, QPointF viewport0)
        : GVBezierGesture(view)
        , mP(p0)
        , mViewport0(viewport0)
        , mZoom0(view->CurveZoom())
    {
        mLast = p0;
    }
    void dragged(QPointF canvas, Qt::KeyboardModifiers) override
    {
        mLast = canvas;
        // The canvas point is turned back into the mouse's place in the viewport. Measured there
        // against the press, the distance does not change with the zoom that this very drag sets.
        const double y = mView->canvasToViewport(canvas).y();
        const double dy = y - mViewport0.y();
        if (dy == 0.0)
            return;
        // Counted from the zoom at the press: starting at 1, 50 points down give 0.5 and 100
        // points up give 2.
        const double z = beziergeom::dragZoom(mZoom0, dy);
        mView->oBeziersObj()->setSliderZoom(z);
        mView->setZoom(z);
        // Keep the pressed point where it was pressed.
        const QPointF o = mViewport0;
        // scrollToCanvasOrigin() wants the lower left corner and adds the visible height again, so
        // mScroll.y becomes mP.y + o.y / z, which maps mP back to the height of the press. This
        // needs the new zoom to be in force already. The left edge stops at frame 0, so near the
        // start the point can drift sideways.
        mView->scrollToCanvasOrigin(QPointF(std::max(0.0, mP.x() - o.x() / z),
                                            mP.y() + o.y() / z - mView->visibleCanvasRect().height()));
    }
    // No autoscroll: it would move the canvas away from the point this gesture holds in place.
    int autoscrollPeriod() const override { return 0; }

private:
    QPointF mP;
    QPointF mViewport0;
    double mZoom0;
};

} // namespace

std::unique_ptr<GVBezierGesture> GVBezierGestures::keyDrag(GVBezierView* v, GVSpot* spot, QPointF p0,
                                                           Qt::KeyboardModifiers m)
{
    return std::make_unique<GVBezierKeyDrag>(v, spot, p0, m);
}

std::unique_ptr<GVBezierGesture> GVBezierGestures::handleDrag(GVBezierView* v, GVHandle h, QPointF p0)
{
    return std::make_unique<GVBezierHandleDrag>(v, h, p0);
}

std::unique_ptr<GVBezierGesture> GVBezierGestures::curveTranslate(GVBezierView* v, QPointF p0)
{
    return std::make_unique<GVBezierCurveTranslate>(v, p0);
}

std::unique_ptr<GVBezierGesture> GVBezierGestures::rubberBand(GVBezierView* v, QPointF p0, bool zoom)
{
    return std::make_unique<GVBezierRubberBand>(v, p0, zoom);
}

std::unique_ptr<GVBezierGesture> GVBezierGestures::zoomDrag(GVBezierView* v, QPointF p0, QPointF viewport0)
{
    return std::make_unique<GVBezierZoomDrag>(v, p0, viewport0);
}

// ---------------------------------------------------------------- the view

GVBezierView::GVBezierView(GVBeziers* beziers, QWidget* parent)
    : QAbstractScrollArea(parent)
    , mBeziersObj(beziers)
    , mBackgroundColor(QColor::fromRgbF(0.2f, 0.2f, 0.2f))
    , mSmallGridColor(QColor::fromRgbF(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f))
    , mBigGridColor(QColor::fromRgbF(0.5f, 0.5f, 0.5f))
    , m_mSelectionMarker(std::make_unique<GVDragRect>(QSizeF(6000.0, 7970.0)))
{
    setObjectName(QStringLiteral("GVBezierView"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // Move events then arrive only while a button is held, which is all the gestures need.
    viewport()->setMouseTracking(false);
    // paintEvent() covers the whole viewport with the grid image, so Qt need not clear it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_mSelectionMarker->mouseUp();
    // The view opens at frame 0 with the canvas's highest value at the top; updateScrollBars()
    // below then fits this to the viewport's size.
    mScroll = QPointF(0.0, m_mViewHeight / 2.0);
    mAutoscroll.setSingleShot(false);
    connect(&mAutoscroll, &QTimer::timeout, this, [this] { autoscrollStep(); });
    updateScrollBars();
}

GVBezierView::~GVBezierView()
{
    // The gesture is dropped without its finish step, so no edit is closed while the view is being
    // destroyed.
    mAutoscroll.stop();
    mGesture.reset();
}

// ---- size and zoom

void GVBezierView::SetWidth(double frames)
{
    // A negative or non-finite width becomes 0, which keeps the scroll arithmetic finite.
    mWidth = std::isfinite(frames) ? std::max(0.0, frames) : 0.0;
    updateScrollBars();
    viewport()->update();
}

void GVBezierView::SetHeight(double height)
{
    if (!std::isfinite(height) || height <= 0.0)
        return;
    // The visible band keeps its middle value.
    const double middle = visibleCanvasRect().center().y();
    m_mViewHeight = height;
    mScroll.setY(middle + visibleCanvasRect().height() / 2.0);
    updateScrollBars();
    viewport()->update();
}

void GVBezierView::setZoom(double zoom, std::optional<QPointF> keep)
{
    if (!std::isfinite(zoom) || zoom <= 0.0)
        return;
    QPointF screen;
    // The place of the kept point on screen has to be taken with the old zoom, before mZoom
    // changes.
    if (keep)
        screen = canvasToViewport(*keep);
    const QPointF topLeft = mScroll;
    mZoom = zoom;
    // Solves canvasToViewport() for mScroll, so the kept point stays where it was. With frame 100
    // at screen x 200 and the zoom going from 2 to 4, the left edge becomes 100 - 200 / 4 = 50,
    // and (100 - 50) * 4 is 200 again.
    if (keep)
        mScroll = QPointF(std::max(0.0, keep->x() - screen.x() / zoom), keep->y() + screen.y() / zoom);
    else
        mScroll = topLeft;
    updateScrollBars();
    viewport()->update();
    emit zoomChanged(mZoom);
}

void GVBezierView::ScaleView(double factor)
{
    const QPointF centre = visibleCanvasRect().center();
    setZoom(beziergeom::keyZoom(mZoom, factor), centre);
}

// ---- coordinates

QPointF GVBezierView::canvasToViewport(QPointF p) const
{
    // Canvas y grows upward and viewport y downward, hence the swapped difference. At zoom 2 with
    // mScroll (10, 100) the point (15, 90) lands at (10, 20). drawCurveLines() and drawKeyPoints()
    // write the same formula out, so a change here must be made there too.
    return QPointF((p.x() - mScroll.x()) * mZoom, (mScroll.y() - p.y()) * mZoom);
}

QPointF GVBezierView::viewportToCanvas(QPointF p) const
{
    return QPointF(p.x() / mZoom + mScroll.x(), mScroll.y() - p.y() / mZoom);
}

QRectF GVBezierView::visibleCanvasRect() const
{
    const double w = viewport()->width() / mZoom;
    const double h = viewport()->height() / mZoom;
    // As y grows upward, top() of this rectangle is the lowest visible value and bottom() the
    // highest. Code that takes such a band relies on this order.
    return QRectF(mScroll.x(), mScroll.y() - h, w, h);
}

void GVBezierView::scrollToCanvasOrigin(QPointF p)
{
    // p is the lower left corner of the wanted band. mScroll holds the upper one, so the visible
    // height is added.
    mScroll = QPointF(std::max(0.0, p.x()), p.y() + visibleCanvasRect().height());
    updateScrollBars();
    viewport()->update();
}

void GVBezierView::centreOnValue(double value)
{
    if (!std::isfinite(value))
        return;
    mScroll.setY(value + visibleCanvasRect().height() / 2.0);
    updateScrollBars();
    viewport()->update();
}

void GVBezierView::updateScrollBars()
{
    // Code that moves or zooms the view changes mScroll or mZoom first and then calls this, which
    // clamps mScroll to the canvas and sets the bars from it. Only syncScrollFromBars() goes the
    // other way.
    const double vw = viewport()->width() / mZoom;
    const double vh = viewport()->height() / mZoom;
    const double half = m_mViewHeight / 2.0;
    // Held inside the canvas; a canvas smaller than the view shows its start
    // and its middle.
    const double maxX = std::max(0.0, mWidth - vw);
    mScroll.setX(std::clamp(std::isfinite(mScroll.x()) ? mScroll.x() : 0.0, 0.0, maxX));
    // A view taller than the canvas puts value 0 in its middle. Otherwise the top edge stays
    // within the canvas: with a height of 8000 and 1000 visible it may lie between -3000 and 4000.
    if (vh >= m_mViewHeight)
        mScroll.setY(vh / 2.0);
    else
        mScroll.setY(std::clamp(std::isfinite(mScroll.y()) ? mScroll.y() : half, -half + vh, half));

    const double rangeX = maxX * mZoom;
    const double rangeY = std::max(0.0, (m_mViewHeight - vh) * mZoom);
    // One bar unit is one point on screen until the range passes the limit; a range of 4e9 points
    // makes each unit stand for 4.
    mBarStepX = std::max(1.0, rangeX / kBezierViewMaxBarRange);
    mBarStepY = std::max(1.0, rangeY / kBezierViewMaxBarRange);
    // Setting range and value makes the bars call scrollContentsBy(). Without this flag half-set
    // bars would be read back into mScroll, and its fractions would be lost to whole bar units.
    mSettingBars = true;
    horizontalScrollBar()->setRange(0, static_cast<int>(rangeX / mBarStepX));
    horizontalScrollBar()->setPageStep(std::max(1, static_cast<int>(viewport()->width() / mBarStepX)));
    horizontalScrollBar()->setValue(static_cast<int>(mScroll.x() * mZoom / mBarStepX));
    verticalScrollBar()->setRange(0, static_cast<int>(rangeY / mBarStepY));
    verticalScrollBar()->setPageStep(std::max(1, static_cast<int>(viewport()->height() / mBarStepY)));
    verticalScrollBar()->setValue(static_cast<int>((half - mScroll.y()) * mZoom / mBarStepY));
    // A notch of the wheel (three steps) moves the band by three rows of
    // the small grid on screen, whatever the zoom.
    horizontalScrollBar()->setSingleStep(std::max(1, static_cast<int>(kBezierViewWheelStep / mBarStepX)));
    verticalScrollBar()->setSingleStep(std::max(1, static_cast<int>(kBezierViewWheelStep / mBarStepY)));
    // resizeEvent() compares the next height with this one to keep the middle of the band.
    mLaidOutHeight = viewport()->height();
    mSettingBars = false;
    emit viewMoved();
}

void GVBezierView::syncScrollFromBars()
{
    // The reverse of the values set in updateScrollBars(): vertical value 0 is the canvas's upper
    // edge, and larger values lead down to lower ones.
    mScroll.setX(horizontalScrollBar()->value() * mBarStepX / mZoom);
    mScroll.setY(m_mViewHeight / 2.0 - verticalScrollBar()->value() * mBarStepY / mZoom);
    viewport()->update();
    emit viewMoved();
}

void GVBezierView::scrollContentsBy(int, int)
{
    if (!mSettingBars)
        syncScrollFromBars();
}

void GVBezierView::resizeEvent(QResizeEvent* event)
{
    // Value 0 lies in the canvas's middle: the band grows and shrinks about
    // its own middle rather than hanging from its top.
    if (mLaidOutHeight >= 0 && mZoom > 0.0)
        mScroll.setY(mScroll.y() + (viewport()->height() - mLaidOutHeight) / mZoom / 2.0);
    QAbstractScrollArea::resizeEvent(event);
    // Runs after the shift above, which it clamps to the canvas, and records the new height for
    // the next resize.
    updateScrollBars();
}

// ---- colours

void GVBezierView::SetBackgroundColor(const QColor& c)
{
    if (c.isValid())
        mBackgroundColor = c;
    viewport()->update();
}

void GVBezierView::SetSmallGridColor(const QColor& c)
{
    if (c.isValid())
        mSmallGridColor = c;
    viewport()->update();
}

void GVBezierView::SetBigGridColor(const QColor& c)
{
    if (c.isValid())
        mBigGridColor = c;
    viewport()->update();
}

// ---- painting

void GVBezierView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const QRectF band = visibleCanvasRect();
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // The grid is painted into an image and reused as long as this key stays equal, so moving a
    // key point does not redraw it. Anything further that DrawGrid() comes to depend on has to
    // join the key, or an old grid would stay on screen.
    const GridKey key{mZoom, mScroll, viewport()->size(), dpr, mWidth, m_mViewHeight,
                      {mBackgroundColor.rgba(), mSmallGridColor.rgba(), mBigGridColor.rgba()}};
    if (mGridCache.isNull() || !(key == mGridKey)) {
        // Opaque, so that the page is copied, not blended.
        mGridCache = QImage((QSizeF(viewport()->size()) * dpr).toSize(), QImage::Format_RGB32);
        // With the ratio set before the painter opens, drawing goes on in viewport points: at a
        // ratio of 2 a view of 400 x 300 gets an image of 800 x 600 pixels.
        mGridCache.setDevicePixelRatio(dpr);
        QPainter grid(&mGridCache);
        grid.fillRect(viewport()->rect(), mBackgroundColor);
        DrawGrid(grid, band);
        mGridKey = key;
    }
    p.drawImage(QPointF(0, 0), mGridCache);
    DrawBeziers(p, band);

    // The rubber band, in canvas units shifted to start at the bottom.
    const QRectF r = m_mSelectionMarker->selectedRect().translated(0.0, -m_mViewHeight / 2.0);
    // The corners are exchanged on purpose. bottomLeft() holds the highest canvas value, which is
    // the upper left corner on screen.
    if (m_mSelectionMarker->trackingMode() != GVDragRect::kIdle && mGesture)
        m_mSelectionMarker->drawCropMarker(p, QRectF(canvasToViewport(r.bottomLeft()), canvasToViewport(r.topRight())));
    if (mGuide.shown) {
        p.setPen(QPen(Qt::cyan, 0.5));
        p.drawLine(canvasToViewport(mGuide.from), canvasToViewport(mGuide.to));
        QFont f = p.font();
        f.setPointSize(12);
        p.setFont(f);
        p.drawText(canvasToViewport(mGuide.label), mGuide.text);
    }
    if (m_mHighlightView) {
        p.setPen(QPen(QColor::fromRgbF(1, 0.5f, 0), 3.0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(viewport()->rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }
}

void GVBezierView::DrawGrid(QPainter& p, const QRectF& band) const
{
    // The lines are confined to the part of the band that lies on the canvas. band.top() feeds the
    // lower bound because it is the lowest value.
    const double left = std::max(0.0, band.left());
    const double right = std::min(mWidth, band.right());
    const double bottom = std::max(-m_mViewHeight / 2.0, band.top());
    const double top = std::min(m_mViewHeight / 2.0, band.bottom());
    // Grid lines are half a point wide: without antialiasing each covers
    // one row or column of pixels, filled directly (a stroked line of that
    // width takes the stroker's slow path, several times the page's cost).
    const auto lines = [&](double spacing, const QColor& colour, bool skipLarge) {
        if (spacing * mZoom < kBezierViewMinGridPixels)
            return;
        const double vTop = canvasToViewport(QPointF(0, top)).y();
        const double vBottom = canvasToViewport(QPointF(0, bottom)).y();
        const double vLeft = canvasToViewport(QPointF(left, 0)).x();
        const double vRight = canvasToViewport(QPointF(right, 0)).x();
        const int rowTop = static_cast<int>(std::floor(vTop));
        const int rowBottom = static_cast<int>(std::ceil(vBottom));
        const int colLeft = static_cast<int>(std::floor(vLeft));
        const int colRight = static_cast<int>(std::ceil(vRight));
        // Starting from a multiple of the spacing ties the lines to canvas values, so they travel
        // with the content when it scrolls. The first multiple can lie just left of the edge and
        // is skipped below.
        for (double x = std::floor(left / spacing) * spacing; x <= right; x += spacing) {
            if (x < left || (skipLarge && std::fmod(x, kGridSpaceLarge) == 0.0))
                continue;
            const int col = static_cast<int>(std::floor(canvasToViewport(QPointF(x, 0)).x() + 0.5));
            p.fillRect(QRect(col, rowTop, 1, rowBottom - rowTop), colour);
        }
        for (double y = std::floor(bottom / spacing) * spacing; y <= top; y += spacing) {
            // Places on the large grid are left to the second call, which draws them in their own
            // colour.
            if (y < bottom || (skipLarge && std::fmod(y, kGridSpaceLarge) == 0.0))
                continue;
            const int row = static_cast<int>(std::floor(canvasToViewport(QPointF(0, y)).y() - 0.5));
            p.fillRect(QRect(colLeft, row, colRight - colLeft, 1), colour);
        }
    };
    lines(kGridSpaceSmall, mSmallGridColor, true);
    lines(kGridSpaceLarge, mBigGridColor, false);
    // Value zero.
    if (0.0 >= bottom && 0.0 <= top) {
        p.setPen(QPen(Qt::white, 2.0));
        const double vy = canvasToViewport(QPointF(0, 0)).y() - 2.0;
        p.drawLine(QPointF(canvasToViewport(QPointF(left, 0)).x(), vy), QPointF(canvasToViewport(QPointF(right, 0)).x(), vy));
    }
}

void GVBezierView::DrawBeziers(QPainter& p, const QRectF& band) const
{
    ANSpriteAnimation* anim = mBeziersObj->EditedSpriteAnimation();
    if (!anim)
        return;
    drawCurveLines(p, band, *anim);
    drawKeyPoints(p, band);
}

void GVBezierView::drawCurveLines(QPainter& p, const QRectF& band, ANSpriteAnimation& animation) const
{
    const std::vector<bool>& visible = mBeziersObj->curveVisibility();
    const std::vector<QColor>& colours = mBeziersObj->gBezierColors();
    // A segment is drawn when its control points' box meets the band
    // (grown by a line width).
    const QRectF cull = band.adjusted(-2.0 / mZoom, -2.0 / mZoom, 2.0 / mZoom, 2.0 / mZoom);
    QPolygonF& run = mCurveRun;
    for (int n : animation.mDynamicIndexes()) {
        const ANBezierPath* curve = animation.mDynamicParameters(n);
        if (!curve || !visible[static_cast<size_t>(n)] || curve->mBP().isEmpty())
            continue;
        const QColor colour = static_cast<size_t>(n) < colours.size() ? colours[static_cast<size_t>(n)] : Qt::gray;
        const platform::BezierPath& bp = curve->mBP();
        const QPointF p0 = curve->GetSpotPoint(0);
        const QPointF pn = curve->GetSpotPoint(bp.elementCount() - 1);
        QPen dashed(colour, 1.0, Qt::DashLine);
        dashed.setDashPattern({1.0, 1.0});
        p.setPen(dashed);
        // Held values before the first key and after the last, within the
        // band only (a dashed line is drawn dash by dash).
        const auto hold = [&](double from, double to, double y) {
            from = std::max(from, band.left());
            to = std::min(to, band.right());
            if (from < to && std::isfinite(y) && y >= cull.top() && y <= cull.bottom())
                p.drawLine(canvasToViewport(QPointF(from, y)), canvasToViewport(QPointF(to, y)));
        };
        // A curve whose first key is at frame 20 shows that key's value from 0 to 20. With a width
        // of 100 and the last key at 80, the last value runs on from 80 to 100.
        if (p0.x() > 0.0)
            hold(0.0, p0.x(), p0.y());
        if (mWidth > pn.x())
            hold(pn.x(), mWidth, pn.y());
        p.setPen(QPen(colour, 1.0));
        const std::vector<QPointF>& pts = curve->FlattenedPoints();
        const std::vector<size_t>& ends = curve->FlattenedSegmentEnds();
        run.clear();
        // Neighbouring visible segments are collected into one polyline. A culled segment ends the
        // run, otherwise a straight line would be drawn across the gap.
        const auto flush = [&] {
            if (run.size() >= 2)
                p.drawPolyline(run);
            run.clear();
        };
        // Points closer than half a point to the last one kept add nothing
        // visible; with every key in view they are most of the polyline.
        // The mapping is canvasToViewport's, written out: this runs for
        // every flattened point of every page.
        const double scrollX = mScroll.x(), scrollY = mScroll.y(), zoom = mZoom;
        const auto add = [&](const QPointF& q) {
            const QPointF v((q.x() - scrollX) * zoom, (scrollY - q.y()) * zoom);
            if (!run.isEmpty()) {
                const QPointF& last = run.constLast();
                if (std::fabs(v.x() - last.x()) < 0.5 && std::fabs(v.y() - last.y()) < 0.5)
                    return;
            }
            run.append(v);
        };
        // When the segment ends do not match the elements, they cannot be used to find a segment's
        // points, so the whole polyline is drawn without culling.
        if (ends.size() != static_cast<size_t>(bp.elementCount()) || pts.empty()) {
            for (const QPointF& q : pts)
                add(q);
            flush();
        } else {
            // Only segments whose running extents reach into the band.
            const CurveExtent& extent = curveExtent(n, curve);
            const auto& fromStart = extent.segmentMaxFromStart;
            const auto& fromEnd = extent.segmentMinFromEnd;
            // The first segment whose running right end reaches the band. The running maximum
            // never falls, so the binary search holds even where a curve turns back: right ends
            // 10, 25, 20, 40 give 10, 25, 25, 40, and a left edge of 22 finds segment 2. The
            // search begins at index 1 because element 0 has no segment.
            const int first = static_cast<int>(
                std::lower_bound(fromStart.begin() + 1, fromStart.end(), cull.left()) - fromStart.begin());
            // The same from the other end: segments past this one start right of the band. Left
            // ends 0, 10, 25, 20 give the running minimum 0, 10, 20, 20, and a right edge of 15
            // ends at segment 2.
            const int last = static_cast<int>(
                std::upper_bound(fromEnd.begin() + 1, fromEnd.end(), cull.right()) - fromEnd.begin()) - 1;
            for (int j = std::max(first, 1); j <= last && j < bp.elementCount(); ++j) {
                const auto& e = bp.element(j);
                const QPointF a = curve->GetSpotPoint(j - 1);
                double x0 = a.x(), x1 = a.x(), y0 = a.y(), y1 = a.y();
                // A Bézier curve stays inside the box of its control points, so a box outside the
                // band proves that nothing of the segment shows.
                const int count = e.type == platform::BezierPath::CurveTo ? 3 : 1;
                for (int k = 0; k < count; ++k) {
                    const QPointF c = e.points[static_cast<size_t>(k)];
                    x0 = std::min(x0, c.x());
                    x1 = std::max(x1, c.x());
                    y0 = std::min(y0, c.y());
                    y1 = std::max(y1, c.y());
                }
                if (x1 < cull.left() || x0 > cull.right() || y1 < cull.top() || y0 > cull.bottom()) {
                    flush();
                    continue;
                }
                // ends[j - 1] is one past the previous element's last point, so this is the point
                // the two segments share.
                const size_t from = ends[static_cast<size_t>(j) - 1] - 1;
                const size_t to = std::min(ends[static_cast<size_t>(j)], pts.size());
                // In a running polyline the shared point has already been offered by the segment
                // before; only a fresh run has to begin with it.
                for (size_t i = run.isEmpty() ? from : from + 1; i < to; ++i)
                    add(pts[i]);
            }
            flush();
        }
    }

}

void GVBezierView::drawKeyPoints(QPainter& p, const QRectF& band) const
{
    const std::vector<int>& selectedCurves = mBeziersObj->mSelectedBezierPaths();
    // Handle beams and handles of the selected key points, then the keys.
    for (GVSpot* s : mBeziersObj->SelectedKeyPoints()) {
        if (!s->path())
            continue;
        s->DrawHandleBeams(p, *this);
        for (const std::optional<GVHandle>& handle : {s->mHandle1(), s->mHandle2()}) {
            if (!handle || !handle->TestVisibility())
                continue;
            // The side is applied after the mapping to the viewport, so handles keep their size on
            // screen at any zoom.
            const QPointF h = canvasToViewport(handle->mHandleOrigin());
            const double half = kHandleSide / 2.0;
            p.fillRect(QRectF(h.x() - half, h.y() - half, kHandleSide, kHandleSide), handle->mHandleColor());
        }
    }
    // The band is widened by a square's side, turned into canvas units, so that a key just outside
    // still shows the part of its square that reaches in.
    const QRectF spotBand = band.adjusted(-kSpotSide / mZoom, -kSpotSide / mZoom, kSpotSide / mZoom, kSpotSide / mZoom);
    const double half = kSpotSide / 2.0;
    // The band's test and the mapping to the viewport written out, as in
    // the curves above: this runs for every key in view.
    const QRectF spotArea = spotBand.normalized();
    const double bandLeft = spotArea.left(), bandRight = spotArea.right();
    const double bandLow = spotArea.top(), bandHigh = spotArea.bottom();
    const double scrollX = mScroll.x(), scrollY = mScroll.y();
    // Key points in three batches by colour; one landing on the pixel of the
    // last one drawn of its curve is covered by it and skipped.
    QVector<QRect> blue, red, white;
    for (const GVBeziers::CurveRecord& rec : mBeziersObj->CurveSpotList()) {
        const ANBezierPath* path = mBeziersObj->curveOf(rec.mBPIndex);
        if (!path)
            continue;
        const bool curveSelected =
            std::find(selectedCurves.begin(), selectedCurves.end(), rec.mBPIndex) != selectedCurves.end();
        QPoint last(INT_MIN, INT_MIN);
        const CurveExtent& extent = curveExtent(rec.mBPIndex, path);
        const auto& keysFromStart = extent.keyMaxFromStart;
        const auto& keysFromEnd = extent.keyMinFromEnd;
        // Keeps the searches and the loop below within both lists when their lengths differ.
        const size_t count = std::min(rec.mSpots.size(), keysFromStart.size());
        // The running extents are indexed by element and used here to pick spots, so this relies
        // on mSpots being in the order of the path's elements. The exact test for each key follows
        // in the loop.
        const size_t firstKey = static_cast<size_t>(
            std::lower_bound(keysFromStart.begin(), keysFromStart.begin() + static_cast<long>(count), spotBand.left())
            - keysFromStart.begin());
        const size_t endKey = static_cast<size_t>(
            std::upper_bound(keysFromEnd.begin(), keysFromEnd.begin() + static_cast<long>(count), spotBand.right())
            - keysFromEnd.begin());
        for (size_t i = firstKey; i < endKey; ++i) {
            const auto& s = rec.mSpots[i];
            const QPointF c = path->GetSpotPoint(s->elemIndex());
            if (c.x() < bandLeft || c.x() > bandRight || c.y() < bandLow || c.y() > bandHigh)
                continue;
            const QPointF v((c.x() - scrollX) * mZoom, (scrollY - c.y()) * mZoom);
            const QPoint pixel = v.toPoint();
            // A selected key is drawn even on an occupied pixel, so that its white square is not
            // swallowed by an unselected neighbour.
            if (pixel == last && !s->mSelected())
                continue;
            last = pixel;
            // Selected keys are white, the other keys of a selected curve red, the rest blue. The
            // batches are painted in the order blue, red, white, which leaves the selected keys on
            // top across all curves.
            QVector<QRect>& batch = s->mSelected() ? white : curveSelected ? red : blue;
            // The square with its one-pixel black frame, on whole pixels.
            batch.append(QRect(static_cast<int>(std::lround(v.x() - half)), static_cast<int>(std::lround(v.y() - half)),
                               static_cast<int>(kSpotSide) + 1, static_cast<int>(kSpotSide) + 1));
        }
    }
    // Filled, not stroked: a few hundred small squares stroke slowly.
    for (auto [batch, fill] : {std::pair{&blue, QColor(Qt::blue)}, std::pair{&red, QColor(Qt::red)},
                               std::pair{&white, QColor(Qt::white)}}) {
        for (const QRect& r : *batch) {
            p.fillRect(r, Qt::black);
            p.fillRect(r.adjusted(1, 1, -1, -1), fill);
        }
    }
}

const GVBezierView::CurveExtent& GVBezierView::curveExtent(int channel, const ANBezierPath* curve) const
{
    // One cache slot per channel, rebuilt when the path's generation number differs from the
    // stored one. Scrolling and zooming therefore reuse the arrays, while an edit of the path
    // renews them at the next painting.
    CurveExtent& e = mCurveExtents[static_cast<size_t>(std::clamp(channel, 0, kCurveChannelCount - 1))];
    const platform::BezierPath& bp = curve->mBP();
    if (e.generation == bp.elementsGeneration())
        return e;
    const size_t n = static_cast<size_t>(bp.elementCount());
    // The infinities are neutral for the running maximum and minimum, so element 0, which has no
    // segment, does not affect the others.
    e.segmentMaxFromStart.assign(n, -std::numeric_limits<double>::infinity());
    e.segmentMinFromEnd.assign(n, std::numeric_limits<double>::infinity());
    e.keyMaxFromStart.assign(n, -std::numeric_limits<double>::infinity());
    e.keyMinFromEnd.assign(n, std::numeric_limits<double>::infinity());
    std::vector<double> segmentMin(n, std::numeric_limits<double>::infinity());
    std::vector<double> keyX(n, 0.0);
    for (size_t j = 0; j < n; ++j) {
        // NaN never reaches a path; an infinite place still orders.
        keyX[j] = curve->GetSpotPoint(static_cast<int>(j)).x();
        // Keys at 0, 30, 20, 50 give 0, 30, 30, 50 here, and 0, 20, 20, 50 in the pass from the
        // end. Both run upward, as the binary searches require.
        e.keyMaxFromStart[j] = std::max(j > 0 ? e.keyMaxFromStart[j - 1] : keyX[j], keyX[j]);
        if (j == 0)
            continue;
        const auto& el = bp.element(static_cast<int>(j));
        double x0 = std::min(keyX[j - 1], keyX[j]);
        double x1 = std::max(keyX[j - 1], keyX[j]);
        // Only the two control points are looked at; the third point is the end key, whose place
        // is already in x0 and x1.
        if (el.type == platform::BezierPath::CurveTo)
            for (int k = 0; k < 2; ++k) {
                x0 = std::min(x0, el.points[static_cast<size_t>(k)].x());
                x1 = std::max(x1, el.points[static_cast<size_t>(k)].x());
            }
        segmentMin[j] = x0;
        e.segmentMaxFromStart[j] = std::max(e.segmentMaxFromStart[j - 1], x1);
    }
    // The minima need everything to their right and so take a second pass from the last element.
    // The loop condition lowers j before the body, which covers index 0 without taking the
    // unsigned counter below it.
    for (size_t j = n; j-- > 0;) {
        e.keyMinFromEnd[j] = std::min(j + 1 < n ? e.keyMinFromEnd[j + 1] : keyX[j], keyX[j]);
        e.segmentMinFromEnd[j] = std::min(j + 1 < n ? e.segmentMinFromEnd[j + 1] : segmentMin[j], segmentMin[j]);
    }
    e.generation = bp.elementsGeneration();
    return e;
}

// ---- hit-testing

GVSpot* GVBezierView::spotAt(QPointF canvas) const
{
    // The comparison is made in canvas units, so the side is divided by the zoom and the target
    // stays as large as the drawn square. A side of 8 points at zoom 2 would reach 2 units from
    // the centre.
    const double half = kSpotSide / 2.0 / mZoom;
    // The last drawn is on top.
    const auto& list = mBeziersObj->CurveSpotList();
    for (auto rec = list.rbegin(); rec != list.rend(); ++rec) {
        const ANBezierPath* path = mBeziersObj->curveOf(rec->mBPIndex);
        if (!path)
            continue;
        for (auto s = rec->mSpots.rbegin(); s != rec->mSpots.rend(); ++s) {
            const QPointF c = path->GetSpotPoint((*s)->elemIndex());
            if (std::fabs(c.x() - canvas.x()) <= half && std::fabs(c.y() - canvas.y()) <= half)
                return s->get();
        }
    }
    return nullptr;
}

std::optional<GVHandle> GVBezierView::handleAt(QPointF canvas) const
{
    // Only the handles of selected keys are drawn, so only those are searched. Keys and handles
    // are visited in the reverse of the painting order, which finds the topmost first.
    const double half = kHandleSide / 2.0 / mZoom;
    const auto& selected = mBeziersObj->SelectedKeyPoints();
    for (auto s = selected.rbegin(); s != selected.rend(); ++s) {
        for (const std::optional<GVHandle>& handle : {(*s)->mHandle2(), (*s)->mHandle1()}) {
            if (!handle || !handle->TestVisibility())
                continue;
            const QPointF h = handle->mHandleOrigin();
            if (std::fabs(h.x() - canvas.x()) <= half && std::fabs(h.y() - canvas.y()) <= half)
                return handle;
        }
    }
    return std::nullopt;
}

int GVBezierView::curveRecordAt(QPointF canvas) const
{
    const auto& list = mBeziersObj->CurveSpotList();
    for (size_t i = 0; i < list.size(); ++i) {
        const ANBezierPath* path = mBeziersObj->curveOf(list[i].mBPIndex);
        // The result is a position in CurveSpotList(), not a channel; mousePressEvent() looks the
        // channel up through mBPIndex. Where curves cross, the first in the list wins.
        if (path && beziergeom::curveContainsPoint(path->FlattenedPoints(), path->FlattenedSegmentEnds(), canvas))
            return static_cast<int>(i);
    }
    return kHitNothing;
}

// ---- selections and edits

void GVBezierView::SelectSpot(GVSpot* spot, bool extend)
{
    if (!extend)
        mBeziersObj->deselectAllSpots();
    mBeziersObj->setSpotSelected(spot, true);
}

void GVBezierView::SelectBezierPathFromIndex(int channel, bool extend)
{
    if (channel < 0 || channel >= kCurveChannelCount || !mBeziersObj->curveOf(channel))
        return;
    // Works on a copy and hands it over in one call. From {0, 1}, channel 1 leads to {0} with or
    // without extend, while channel 2 leads to {2} alone or, with extend, to {0, 1, 2}.
    std::vector<int> curves = mBeziersObj->mSelectedBezierPaths();
    const auto it = std::find(curves.begin(), curves.end(), channel);
    if (extend) {
        if (it != curves.end())
            curves.erase(it);
        else
            curves.push_back(channel);
    } else if (it == curves.end()) {
        curves = {channel};
    } else {
        curves.erase(it);
    }
    mBeziersObj->setSelectedCurves(std::move(curves));
}

void GVBezierView::SelectBezierPathFromLabel(QObject* sender)
{
    if (!sender)
        return;
    bool ok = false;
    // The label carries its channel in the property "tag". A sender without a number there leaves
    // ok false and is ignored.
    const int channel = sender->property("tag").toInt(&ok);
    if (ok)
        SelectBezierPathFromIndex(channel, bezierKeys::isShiftDown(QGuiApplication::keyboardModifiers()));
}

double GVBezierView::GetMaxHeightFromBeziers() const
{
    return beziergeom::canvasHeight(mBeziersObj->EditedSpriteAnimation(), mBeziersObj->curveVisibility());
}

void GVBezierView::TranslateSelectedCurveX(double dx, double dy)
{
    ANSpriteAnimation* anim = mBeziersObj->EditedSpriteAnimation();
    if (!anim)
        return;
    for (int n : mBeziersObj->mSelectedBezierPaths()) {
        ANBezierPath* curve = anim->mDynamicParameters(n);
        if (!curve)
            continue;
        // A copy of the path is shifted and put back, control points included, so the curve keeps
        // its shape. MakeParametersCodeForAxis() then runs for the channel with the new path in
        // place.
        platform::BezierPath bp = curve->mBP();
        bp.transformUsingAffineTransform(QTransform::fromTranslate(dx, dy));
        curve->setMBP(std::move(bp));
        anim->MakeParametersCodeForAxis(n);
    }
    viewport()->update();
}

void GVBezierView::MoveSelectedSpotsBy(double dx, double dy)
{
    for (GVSpot* s : mBeziersObj->SelectedKeyPoints())
        s->MoveSpotAndHandlesTo(QPointF(dx, dy));
    viewport()->update();
}

void GVBezierView::DeleteSelectedSpots()
{
    const std::vector<GVSpot*> selected = mBeziersObj->SelectedKeyPoints();
    ANSpriteAnimation* anim = mBeziersObj->EditedSpriteAnimation();
    if (selected.empty() || !anim)
        return;
    struct Key {
        int channel;
        int frame;
    };
    // The points are turned into channels and frames before anything is removed, because spots
    // find their keys by element index and a removal shifts those. A key at 12 in a sprite that
    // starts at 100 becomes frame 112.
    std::vector<Key> keys;
    const double start = anim->SpriteStart();
    for (GVSpot* s : selected)
        keys.push_back({s->pathIndex(), static_cast<int>(std::trunc(s->mSpotOrigin().x() + start))});
    mBeziersObj->memorizeShownSprite();
    mBeziersObj->registerUndo(platform::localized(keys.size() >= 2 ? "Remove Points" : "Remove Point"));
    int removed = 0;
    for (auto k = keys.rbegin(); k != keys.rend(); ++k)
        removed += anim->RemoveKeyFrameFromAxis(k->channel, k->frame) ? 1 : 0;
    // The spots are rebuilt from the sprite before the edit is closed, as the old ones still point
    // at elements that may be gone. If no key was removed, both steps are skipped.
    if (removed > 0) {
        mBeziersObj->SetContentsWithSelectedSprite();
        mBeziersObj->afterCurveEdit();
    }
}

void GVBezierView::TurnOnBezierPathsFromIndex(int from, int to)
{
    if (from < 0 || from >= kCurveChannelCount || to < 0 || to >= kCurveChannelCount)
        return;
    std::vector<bool> visible(static_cast<size_t>(kCurveChannelCount), false);
    // The range replaces the visible set rather than adding to it: drawer channels outside it are
    // switched off, and channels that are not in the drawer stay off.
    for (int c : mBeziersObj->drawerChannels())
        visible[static_cast<size_t>(c)] = c >= from && c <= to;
    mBeziersObj->setCurveVisibility(visible);
    viewport()->update();
}

// ---- gestures

void GVBezierView::startGesture(std::unique_ptr<GVBezierGesture> gesture, QPointF canvas, Qt::KeyboardModifiers m)
{
    mGesture = std::move(gesture);
    // While the mouse drags, key events come here, so a modifier pressed or let go without a move
    // still reaches the gesture. endGesture() gives the keyboard back.
    grabKeyboard();
    // The move that started the gesture is passed on at once, otherwise the first stretch of the
    // drag would be missing until the next move.
    mGesture->dragged(canvas, m);
}

void GVBezierView::endGesture()
{
    // May be called without a running gesture; it then just clears the press and the two watchers.
    // mousePressEvent() relies on this.
    mAutoscroll.stop();
    mPress.reset();
    mDragWatch.stop();
    if (!mGesture)
        return;
    // Taken out first: the end steps may rebuild what the gesture points at.
    std::unique_ptr<GVBezierGesture> g = std::move(mGesture);
    releaseKeyboard();
    g->finish();
    viewport()->update();
}

void GVBezierView::autoscrollStep()
{
    if (!mGesture) {
        mAutoscroll.stop();
        return;
    }
    const QRectF vp = viewport()->rect();
    const QPointF m = mLastViewportMouse;
    // The signed distance of the mouse outside the viewport, 0 inside it. It sets the speed: 30
    // points past the right edge at zoom 2 scroll 15 frames per step.
    const double dx = m.x() < vp.left() ? m.x() - vp.left() : m.x() > vp.right() ? m.x() - vp.right() : 0.0;
    const double dy = m.y() < vp.top() ? m.y() - vp.top() : m.y() > vp.bottom() ? m.y() - vp.bottom() : 0.0;
    if (dx == 0.0 && dy == 0.0) {
        mAutoscroll.stop();
        return;
    }
    // The vertical sign is turned round, because a mouse below the viewport asks for lower values
    // and mScroll.y is the value at the top.
    mScroll += QPointF(dx / mZoom, -dy / mZoom);
    updateScrollBars();
    // The mouse may be at rest, but after the scroll the same place means another canvas point.
    // Feeding it in lets the drag go on.
    mGesture->dragged(viewportToCanvas(m), mLastModifiers);
    // The timer was started with 50 ms; from the first step on it runs at the gesture's own pace.
    mAutoscroll.setInterval(mGesture->autoscrollPeriod());
    viewport()->update();
}

void GVBezierView::mousePressEvent(QMouseEvent* event)
{
    // A right click, or a click with Control, on a key point opens the key
    // points' menu.
    const bool rightClick = event->button() == Qt::RightButton;
    const bool context = rightClick || bezierKeys::isControlDown(event->modifiers());
    if ((event->button() != Qt::LeftButton && !rightClick) || ExportRunning())
        return;
    setFocus(Qt::MouseFocusReason);
    // A gesture still open, for instance when a release never arrived, is finished before the new
    // press is recorded.
    endGesture();
    mLastPressGlobal = event->globalPosition().toPoint();
    const Qt::KeyboardModifiers m = event->modifiers();
    const QPointF canvas = viewportToCanvas(event->position());
    if (rightClick) {
        GVSpot* spot = bezierKeys::isOptionDown(m) || !mBeziersObj->EditedSpriteAnimation() || !gSpritesSelectedSprite
                           ? nullptr
                           : spotAt(canvas);
        // A right click on a selected key keeps the whole selection for the menu, and one on an
        // unselected key selects it first. With Shift on a selected key no menu opens.
        if (spot && !(spot->mSelected() && bezierKeys::isShiftDown(m))) {
            m_mLastSelectedPathWithClick = kHitSpotOrHandle;
            if (!spot->mSelected())
                SelectSpot(spot, bezierKeys::isShiftDown(m));
            viewport()->update();
            mBeziersObj->PopUpContextualSpotMenu(0);
        }
        return;
    }
    // Remembers what the press met: nothing, a key or handle, or the list position of a curve. The
    // first move uses a curve position to start dragging curves, and a release without a drag
    // clears the selections when nothing was met.
    m_mLastSelectedPathWithClick = kHitNothing;
    // No gesture starts yet, so a click that never moves leaves no undo entry for a drag.
    mPress = Press{canvas, event->position(), nullptr, std::nullopt};
    mDragWatch.start(Qt::LeftButton);
    mLastModifiers = m;
    if (bezierKeys::isOptionDown(m) && !bezierKeys::isCommandDown(m))
        return; // Option drags zoom
    if (!mBeziersObj->EditedSpriteAnimation() || !gSpritesSelectedSprite)
        return;
    // Handles and keys lie over the curves.
    if (std::optional<GVHandle> h = handleAt(canvas)) {
        m_mLastSelectedPathWithClick = kHitSpotOrHandle;
        mPress->handle = h;
        mGuide.shown = false;
        if (bezierKeys::isCommandDown(m) && bezierKeys::isOptionDown(m)) {
            // The guide already shows at the press when the angle fits, with its label by the
            // handle itself. HandlePoint() can be dereferenced because handleAt() returns only
            // handles that passed TestVisibility().
            const beziergeom::AngleGuide g = beziergeom::angleGuide(
                *h->mSpot->path()->HandlePoint(h->mSpot->elemIndex(), h->mHandleIndex), h->mSpot->mSpotOrigin(),
                mZoom, mWidth, true);
            mGuide = {g.shown, g.from, g.to, g.label, g.text};
        }
        viewport()->update();
        return;
    }
    if (GVSpot* spot = spotAt(canvas)) {
        m_mLastSelectedPathWithClick = kHitSpotOrHandle;
        mPress->spot = spot;
        // Shift on a selected key takes it out of the selection. The spot is also dropped from the
        // press, so a following move does not drag the key just deselected.
        if (spot->mSelected() && bezierKeys::isShiftDown(m)) {
            mBeziersObj->setSpotSelected(spot, false);
            mPress->spot = nullptr;
        } else if (!spot->mSelected()) {
            // Selecting at the press matters for the drag: GVBezierKeyDrag collects the selected
            // keys when it is built and would otherwise miss the one under the mouse.
            SelectSpot(spot, bezierKeys::isShiftDown(m));
        }
        viewport()->update();
        if (context && mPress->spot) {
            // The menu takes the mouse: no drag follows this press.
            mPress.reset();
            mDragWatch.stop();
            mBeziersObj->PopUpContextualSpotMenu(0);
        }
        return;
    }
    const int hit = curveRecordAt(canvas);
    if (hit >= 0) {
        const int channel = mBeziersObj->CurveSpotList()[static_cast<size_t>(hit)].mBPIndex;
        if (bezierKeys::isCommandDown(m)) {
            ANSpriteAnimation* anim = mBeziersObj->EditedSpriteAnimation();
            mBeziersObj->memorizeShownSprite();
            mBeziersObj->registerUndo(platform::localized("Insert Point"));
            // Canvas x counts from the sprite's start, while keys are added by absolute frame: x
            // 12.7 in a sprite that starts at 100 gives frame 112.
            const int frame = static_cast<int>(std::trunc(canvas.x() + anim->SpriteStart()));
            anim->AddKeyFrameToAxis(channel, frame, static_cast<float>(canvas.y()), true);
            mBeziersObj->afterCurveEdit();
            // The press is spent. If it stayed, moving on with Command held would begin a zoom by
            // area.
            mPress.reset();
            mDragWatch.stop();
            return;
        }
        m_mLastSelectedPathWithClick = hit;
        std::vector<int> curves = mBeziersObj->mSelectedBezierPaths();
        const auto it = std::find(curves.begin(), curves.end(), channel);
        if (bezierKeys::isShiftDown(m)) {
            if (it != curves.end()) {
                curves.erase(it);
                m_mLastSelectedPathWithClick = kHitNothing;
            } else {
                curves.push_back(channel);
            }
        } else if (it == curves.end()) {
            // Only an unselected curve replaces the selection. Pressing one of several selected
            // curves keeps them all, so they can be dragged together.
            curves = {channel};
        }
        mBeziersObj->setSelectedCurves(std::move(curves));
    }
    viewport()->update();
}

void GVBezierView::mouseMoveEvent(QMouseEvent* event)
{
    if (ExportRunning())
        return;
    const Qt::KeyboardModifiers m = event->modifiers();
    mLastViewportMouse = event->position();
    mLastModifiers = m;
    const QPointF canvas = viewportToCanvas(event->position());
    // The first move with the button down picks the gesture. A pressed handle or key comes first,
    // then Option for zooming, Command for zooming onto an area and a pressed curve for moving it;
    // anything else draws the selection band.
    if (!mGesture && mPress && (event->buttons() & Qt::LeftButton)) {
        if (mPress->handle || mPress->spot) {
            const Press press = takePress(event);
            std::unique_ptr<GVBezierGesture> g;
            if (press.handle) {
                if (press.handle->TestVisibility())
                    g = GVBezierGestures::handleDrag(this, *press.handle, press.canvas);
            } else if (!bezierKeys::isOptionDown(m)) {
                g = GVBezierGestures::keyDrag(this, press.spot, press.canvas, m);
            }
            if (g)
                startGesture(std::move(g), canvas, m);
        } else if (bezierKeys::isOptionDown(m)) {
            ZoomByDrag(event);
        } else if (bezierKeys::isCommandDown(m)) {
            ZoomByArea(event);
        } else if (m_mLastSelectedPathWithClick >= 0) {
            const Press press = takePress(event);
            startGesture(GVBezierGestures::curveTranslate(this, press.canvas), canvas, m);
        } else {
            SelectSpotsByArea(event);
        }
        return;
    }
    if (!mGesture || !(event->buttons() & Qt::LeftButton))
        return;
    mGesture->dragged(canvas, m);
    const bool outside = !QRectF(viewport()->rect()).contains(event->position());
    // The timer starts once when the mouse leaves the viewport and stops when it returns;
    // autoscrollStep() does the scrolling in between.
    if (outside && mGesture->autoscrollPeriod() > 0 && !mAutoscroll.isActive())
        mAutoscroll.start(50);
    else if (!outside)
        mAutoscroll.stop();
}

void GVBezierView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (mGesture) {
        endGesture();
        return;
    }
    mPress.reset();
    mDragWatch.stop();
    // Reached only by a click without a gesture, so a finished drag never clears the selection
    // here.
    if (m_mLastSelectedPathWithClick == kHitNothing) {
        mBeziersObj->deselectAllSpots();
        mBeziersObj->setSelectedCurves({});
    }
    mGuide.shown = false;
    viewport()->update();
}

void GVBezierView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const Qt::KeyboardModifiers m = event->modifiers();
    if (event->button() == Qt::LeftButton && (bezierKeys::isCommandDown(m) || bezierKeys::isOptionDown(m))) {
        ZoomByDoubleClick(event);
        return;
    }
    // Qt sends the second press of a quick pair as a double click. Passing it on as an ordinary
    // press keeps fast clicking from losing every other click.
    mousePressEvent(event);
}

void GVBezierView::ZoomByDoubleClick(QMouseEvent* event)
{
    if (ExportRunning() || !event)
        return;
    const QPointF p = viewportToCanvas(event->position());
    const QPointF o = event->position();
    // Both places were read above with the old zoom, since the mapping changes here.
    mBeziersObj->setSliderZoom(1.0);
    // At zoom 1 a point on screen equals a canvas unit, so the mouse's place is subtracted
    // undivided and the clicked point stays under it, except where the left edge stops at frame 0.
    scrollToCanvasOrigin(QPointF(std::max(0.0, p.x() - o.x()), p.y() + o.y() - visibleCanvasRect().height()));
}

GVBezierView::Press GVBezierView::takePress(QMouseEvent* event)
{
    // Without a recorded press the event's own place serves as the start, so the zoom and
    // selection functions also work when called directly.
    Press press = mPress.value_or(Press{viewportToCanvas(event->position()), event->position(), nullptr, std::nullopt});
    mPress.reset();
    if (!mDragWatch.isWatching())
        mDragWatch.start(Qt::LeftButton);
    mLastViewportMouse = event->position();
    mLastModifiers = event->modifiers();
    return press;
}

void GVBezierView::ZoomByDrag(QMouseEvent* event)
{
    if (ExportRunning() || !event || mGesture)
        return;
    // The gesture is anchored at the press and not at the present mouse position, which has
    // already moved on.
    const Press press = takePress(event);
    startGesture(GVBezierGestures::zoomDrag(this, press.canvas, press.viewport), viewportToCanvas(event->position()),
                 event->modifiers());
}

void GVBezierView::ZoomByArea(QMouseEvent* event)
{
    if (ExportRunning() || !event || mGesture)
        return;
    const Press press = takePress(event);
    startGesture(GVBezierGestures::rubberBand(this, press.canvas, true), viewportToCanvas(event->position()),
                 event->modifiers());
}

void GVBezierView::SelectSpotsByArea(QMouseEvent* event)
{
    if (ExportRunning() || !event || mGesture)
        return;
    const Press press = takePress(event);
    startGesture(GVBezierGestures::rubberBand(this, press.canvas, false), viewportToCanvas(event->position()),
                 event->modifiers());
}

bool GVBezierView::event(QEvent* event)
{
    // Accepting this event makes Qt deliver the key as a normal press instead of triggering a
    // shortcut. Copy, Paste and Delete are claimed only when there is a curve to copy, fitting
    // clipboard data or a selected key; otherwise the shortcuts keep them.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
        const bool mine =
            (key->matches(QKeySequence::Copy) && !mBeziersObj->mSelectedBezierPaths().empty())
            || (key->matches(QKeySequence::Paste) && clip && clip->hasFormat(ANPasteboardTypes::GVBezierPboardType))
            || ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace)
                && !mBeziersObj->SelectedKeyPoints().empty());
        // During a gesture each key is claimed, so no menu command can change the sprite in the
        // middle of a drag.
        if (mine || mGesture) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) && !mGesture) {
            mBeziersObj->copyCurves();
            return true;
        }
        if (key->matches(QKeySequence::Paste) && !mGesture) {
            mBeziersObj->pasteCurves();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// ---- keys

void GVBezierView::keyReleaseEvent(QKeyEvent* event)
{
    // Letting go of a modifier changes the gesture's behaviour at once, for example whether the
    // band adds to the selection, without waiting for a mouse move.
    if (mGesture) {
        mLastModifiers = event->modifiers();
        mGesture->modifiersChanged(event->modifiers());
        return;
    }
    QAbstractScrollArea::keyReleaseEvent(event);
}

bool GVBezierView::keyVisibility(QKeyEvent* event)
{
    const Qt::KeyboardModifiers m = event->modifiers();
    // Keys with Command belong to the menus (Command-Shift-Z is Redo, not
    // Shift-Z's centre curve), even when their item is off.
    if (bezierKeys::isCommandDown(m))
        return false;
    // At most one of the three is true, with Control before Option before Shift, so a combination
    // chooses a single group of channels.
    const bool control = bezierKeys::isControlDown(m);
    const bool option = !control && bezierKeys::isOptionDown(m);
    const bool shift = !control && !option && bezierKeys::isShiftDown(m);
    const int key = event->key();
    const QString text = event->text();
    int from = -1, to = -1;
    // The letter is taken from the key code, because the modifiers alter the text. X, Y and Z
    // follow one another in Qt's codes, so Control with Y gives channel 3 + 1 = 4, and A takes all
    // three of the group.
    const auto axis = [&](int base) {
        if (key == Qt::Key_A) {
            from = base;
            to = base + 2;
        } else if (key == Qt::Key_X || key == Qt::Key_Y || key == Qt::Key_Z) {
            from = to = base + (key - Qt::Key_X);
        }
    };
    QChar c = text.isEmpty() ? QChar() : text.at(0);
    // These letters are tested by their text and before the modifiers, so they work without one.
    if (c == QLatin1Char('r')) {
        from = 3;
        to = 5;
    } else if (c == QLatin1Char('s')) {
        from = 6;
        to = 8;
    } else if (c == QLatin1Char('c')) {
        from = 9;
        to = 11;
    } else if (c == QLatin1Char('m'))
        return true;
    else if (control)
        axis(3);
    else if (option)
        axis(6);
    else if (shift)
        axis(9);
    else if (c == QLatin1Char('a'))
        to = 16, from = 0;
    else if (c == QLatin1Char('f'))
        from = to = 15;
    else if (c == QLatin1Char('p'))
        to = 2, from = 0;
    else if (c == QLatin1Char('q'))
        to = 5, from = 0;
    else if (c == QLatin1Char('v'))
        from = to = 16;
    else if (c == QLatin1Char('x') || c == QLatin1Char('y') || c == QLatin1Char('z'))
        from = to = c.unicode() - 'x';
    // No key matched; returning false lets keyPressEvent() hand the event to the base class.
    if (from < 0)
        return false;
    TurnOnBezierPathsFromIndex(from, to);
    return true;
}

void GVBezierView::keyPressEvent(QKeyEvent* event)
{
    if (mGesture) {
        // The gesture holds the keyboard: only modifier changes reach it.
        mLastModifiers = event->modifiers();
        mGesture->modifiersChanged(event->modifiers());
        return;
    }
    // Compared as text and not as key codes, so the signs work wherever the keyboard layout puts
    // them.
    const QString text = event->text();
    if (text == QLatin1String("+")) {
        ScaleView(2.0);
        return;
    }
    if (text == QLatin1String("-")) {
        ScaleView(0.5);
        return;
    }
    if (text == QLatin1String("=")) {
        mBeziersObj->setSliderZoom(1.0);
        return;
    }
    const Qt::KeyboardModifiers m = event->modifiers();
    const int code = bezierKeys::keyCode(event->key(), m);
    const double step = bezierKeys::isShiftDown(m) ? 10.0 : 1.0;
    ANTimelineSink* timeline = mBeziersObj->mMainObj() ? mBeziersObj->mMainObj()->oSpritesObj() : nullptr;
    // Selected keys take the arrows first, and curves move only when no key is selected. Each
    // press that moves something gets its own undo entry, recorded before the change. Shift with
    // Left, for instance, moves by (-10, 0).
    const auto arrow = [&](double dx, double dy) {
        if (!mBeziersObj->SelectedKeyPoints().empty()) {
            mBeziersObj->memorizeShownSprite();
            mBeziersObj->registerUndo(platform::localized("Move Key Point"));
            MoveSelectedSpotsBy(dx, dy);
            mBeziersObj->afterCurveEdit();
            return true;
        }
        if (!mBeziersObj->mSelectedBezierPaths().empty()) {
            mBeziersObj->memorizeShownSprite();
            mBeziersObj->registerUndo(platform::localized("Move curve"));
            TranslateSelectedCurveX(dx, dy);
            mBeziersObj->afterCurveEdit();
            return true;
        }
        return false;
    };
    switch (code) {
    case platform::input::kKeyDelete:
    case platform::input::kKeyForwardDelete:
        DeleteSelectedSpots();
        return;
    case platform::input::kKeyEscape:
        if (timeline)
            timeline->SelectSprite(nullptr, false);
        return;
    case platform::input::kKeyLeftArrow:
    case platform::input::kKeyRightArrow:
        // The event ends here even when nothing is selected, so the arrows do not scroll the view
        // as the base class would.
        arrow(code == platform::input::kKeyLeftArrow ? -step : step, 0.0);
        return;
    case platform::input::kKeyUpArrow:
    case platform::input::kKeyDownArrow:
        arrow(0.0, code == platform::input::kKeyDownArrow ? -step : step);
        return;
    default:
        break;
    }
    if (keyVisibility(event))
        return;
    QAbstractScrollArea::keyPressEvent(event);
}

// ---- colour drops

void GVBezierView::dragEnterEvent(QDragEnterEvent* event)
{
    if (ExportRunning() || !event->mimeData()->hasColor())
        return;
    m_mHighlightView = true;
    viewport()->update();
    event->acceptProposedAction();
}

void GVBezierView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasColor())
        event->acceptProposedAction();
}

void GVBezierView::dragLeaveEvent(QDragLeaveEvent*)
{
    m_mHighlightView = false;
    viewport()->update();
}

void GVBezierView::dropEvent(QDropEvent* event)
{
    m_mHighlightView = false;
    // Data without a colour gives an invalid one, which ends the drop below after the highlight
    // has been taken off.
    const QColor c = qvariant_cast<QColor>(event->mimeData()->colorData());
    if (ExportRunning() || !c.isValid()) {
        viewport()->update();
        return;
    }
    const Qt::KeyboardModifiers m = event->modifiers();
    // Option is asked first, so with both modifiers held the colour goes to the small grid. The
    // colours are set through mBeziersObj and not through this view's own setters.
    if (bezierKeys::isOptionDown(m))
        mBeziersObj->SetSmallGridColor(c);
    else if (bezierKeys::isCommandDown(m))
        mBeziersObj->SetBigGridColor(c);
    else
        mBeziersObj->SetBackgroundColor(c);
    event->acceptProposedAction();
    viewport()->update();
}
