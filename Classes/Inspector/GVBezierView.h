// The curve editor's canvas: a grid, the shown curves of the current sprite,
// their key points and handles, the rubber band and the handle angle guide.
//
// Canvas units are doubles (x sprite-local frames, y values, value 0 in the
// middle of the height) scaled by the zoom to points; the scroll position is
// kept in canvas units, so no widget ever holds the zoomed extent. Painting
// and hit-testing visit only the visible band: curves are culled segment by
// segment through the bake's flattening.
//
// Every drag is a gesture object that owns the mouse and the keyboard until
// the button goes up; a modifier change recomputes it from the last mouse
// location, and a lost grab ends it as a release would.
#pragma once

#include "Classes/Timeline/RulerView.h"
#include "Platform/UI/DragWatch.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QTimer>

#include <QImage>
#include <QPolygonF>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class ANBezierPath;
class ANSpriteAnimation;
class QPainter;
class GVBeziers;
class GVBezierView;
class GVDragRect;

struct GVHandle;

// One key of a shown curve: channel and element; its place is read from the
// path each time, so it never lags behind an edit. Its handles are the
// control points beside the key (see GVHandle).
class GVSpot {
public:
    GVSpot(GVBeziers* beziers, int channel, int elem)
        : mBeziersObj(beziers)
        , mPathIndex(channel)
        , mElemIndex(elem)
    {
    }
    int pathIndex() const { return mPathIndex; }
    int elemIndex() const { return mElemIndex; }
    bool mSelected() const { return m_mSelected; }
    void setSelectedFlag(bool on) { m_mSelected = on; }
    // Selects or deselects it in the editor (its handles show while it is
    // selected, the curve list's field shows its value).
    void SetSelected(bool selected);
    // The curve through the shown sprite, null when it is gone.
    ANBezierPath* path() const;
    ANBezierPath* mBP() const { return path(); }
    QPointF mSpotOrigin() const;
    // Checks the key against its curve after the curve's values changed
    // (its place is read from the path, so a key within the path needs
    // nothing more); a key whose element is gone is logged with the
    // element count and the shown sprite.
    void UpdatePosition() const;

    // The incoming handle (the second control point of its element) and the
    // outgoing one (the first control point of the next element), each only
    // where that element is a curve element.
    std::optional<GVHandle> mHandle1() const;
    std::optional<GVHandle> mHandle2() const;
    // The other handle of the key: the incoming one unless that is the one
    // given, else the outgoing one.
    std::optional<GVHandle> mHandleBrotherOf(const GVHandle& handle) const;

    // Moves the key to p and its handles with it (each rigidly, or with a
    // non-zero factor keeping its proportional x between the key and that
    // neighbour); the table is baked, the inspector and the curve list's
    // field show the new value.
    void DragSpotAndHandlesTo(QPointF p, double handle1Factor, double handle2Factor);
    // The same by an offset, the handles moving rigidly (the arrow keys).
    void MoveSpotAndHandlesTo(QPointF offset);
    // The lines from the key to its shown handles, drawn on the canvas.
    void DrawHandleBeams(QPainter& painter, const GVBezierView& view) const;

private:
    GVBeziers* mBeziersObj;
    int mPathIndex;
    int mElemIndex;
    bool m_mSelected = false;
};

// A tangent handle of a key: kind 1 incoming, 2 outgoing. Its place is the
// control point it stands for; the writes below change the path only (the
// caller bakes once after a batch).
struct GVHandle {
    GVSpot* mSpot = nullptr;
    int mHandleIndex = 0;
    bool operator==(const GVHandle&) const = default;

    // The control point, or the key's own place when the handle is gone.
    QPointF mHandleOrigin() const;
    // Green for the incoming handle, orange for the outgoing one.
    QColor mHandleColor() const;
    // Writes the point into the control point.
    void SetBezierPointTo(QPointF point) const;
    void SetHandleAndBezierPointTo(QPointF point) const;
    // Moves the control point by an offset.
    void OffsetHandlePointTo(QPointF offset) const;
    // Only when it changes: a shown handle collapses onto its key; a
    // collapsed one comes out 50 units to its side (left for the incoming
    // handle, right for the outgoing one).
    void SetHandleVisible(bool visible) const;
    // Shown unless it lies within 0.01 of its key (that side has no
    // tangent then, and the handle cannot be dragged).
    bool TestVisibility() const;
};

// A drag from press to release.
class GVBezierGesture {
public:
    explicit GVBezierGesture(GVBezierView* view)
        : mView(view)
    {
    }
    virtual ~GVBezierGesture() = default;
    GVBezierGesture(const GVBezierGesture&) = delete;
    GVBezierGesture& operator=(const GVBezierGesture&) = delete;
    // The mouse at a canvas point (also after an autoscroll step).
    virtual void dragged(QPointF canvas, Qt::KeyboardModifiers modifiers) = 0;
    // Modifiers changed without a move: recompute from the last point.
    virtual void modifiersChanged(Qt::KeyboardModifiers modifiers) { dragged(mLast, modifiers); }
    // Once, at the release or when the grab is lost.
    virtual void finish() {}
    // Autoscroll period once the mouse leaves the visible band (ms); 0 none.
    virtual int autoscrollPeriod() const { return 25; }

protected:
    GVBezierView* mView;
    QPointF mLast;
};

class GVBezierView : public QAbstractScrollArea, public RulerClient {
    Q_OBJECT
public:
    // What the last press hit: a curve's position in the registry, or these.
    static constexpr int kHitNothing = -1;
    static constexpr int kHitSpotOrHandle = -2;
    static constexpr int kGridSpaceSmall = 20;
    static constexpr int kGridSpaceLarge = 100;
    // Side of a key point and of a handle on screen, in points.
    static constexpr double kSpotSide = 7.0;
    static constexpr double kHandleSide = 8.0;

    explicit GVBezierView(GVBeziers* beziers, QWidget* parent = nullptr);
    ~GVBezierView() override;

    GVBeziers* oBeziersObj() const { return mBeziersObj; }

    // ---- size and zoom
    double CurveZoom() const { return mZoom; }
    double canvasWidth() const { return mWidth; }
    double mViewHeight() const { return m_mViewHeight; }
    void SetWidth(double frames);
    void SetHeight(double height);
    // Sets the zoom; with a canvas point, that point keeps its place on
    // screen.
    void setZoom(double zoom, std::optional<QPointF> keep = std::nullopt);
    // "+" and "-": multiplies the zoom (held to its bounds).
    void ScaleView(double factor);
    // The value range the shown curves need: twice the larger extent of
    // their control points about 0 plus a margin, never below 7990; 7970
    // with no sprite shown.
    double GetMaxHeightFromBeziers() const;
    // The gestures of a drag from empty canvas, each run from the press
    // that began it (or from the event's place) to the release: Option
    // zooms with the vertical move (down 100 points zooms out by 1, between
    // 0.05 and 20), Command zooms onto the area dragged, else the key
    // points inside the area are selected (with Shift toggled).
    void ZoomByDrag(QMouseEvent* event);
    void ZoomByArea(QMouseEvent* event);
    void SelectSpotsByArea(QMouseEvent* event);
    // Zoom 1 with the clicked point kept where it is on the screen; nothing
    // while an export runs.
    void ZoomByDoubleClick(QMouseEvent* event);

    // ---- coordinates
    QPointF canvasToViewport(QPointF p) const;
    QPointF viewportToCanvas(QPointF p) const;
    // The visible band in canvas units (y up: top() is the lowest value).
    QRectF visibleCanvasRect() const;
    // Scrolls so that p is the visible band's lower-left corner (x never
    // below 0).
    void scrollToCanvasOrigin(QPointF p);
    // Scrolls vertically so that the value lies in the middle of the band.
    void centreOnValue(double value);

    // ---- colours
    void SetBackgroundColor(const QColor& c);
    void SetSmallGridColor(const QColor& c);
    void SetBigGridColor(const QColor& c);
    QColor BackgroundColor() const { return mBackgroundColor; }
    QColor SmallGridColor() const { return mSmallGridColor; }
    QColor BigGridColor() const { return mBigGridColor; }

    // ---- hit-testing at a canvas point
    GVSpot* spotAt(QPointF canvas) const;
    std::optional<GVHandle> handleAt(QPointF canvas) const;
    // The registry position of the first shown curve through p, -1 when none.
    int curveRecordAt(QPointF canvas) const;
    int mLastSelectedPathWithClick() const { return m_mLastSelectedPathWithClick; }
    // Where the last press on the canvas was, on the screen (a menu it
    // opens opens there).
    std::optional<QPoint> lastPressGlobalPosition() const { return mLastPressGlobal; }

    // ---- selection and edits the keys and gestures share
    void SelectSpot(GVSpot* spot, bool extend);
    // A click on a curve list row: with extend toggles the curve, else an
    // unselected curve becomes the only one and a selected one is dropped.
    void SelectBezierPathFromIndex(int channel, bool extend);
    // A curve list row was clicked: its channel is the sender's "tag", and
    // Shift held extends the selection.
    void SelectBezierPathFromLabel(QObject* sender = nullptr);
    void TranslateSelectedCurveX(double dx, double dy);
    void MoveSelectedSpotsBy(double dx, double dy);
    void DeleteSelectedSpots();
    // Curve visibility keys: shows channels from..to (the rows' channels).
    void TurnOnBezierPathsFromIndex(int from, int to);

    // ---- the rubber band and the angle guide, drawn over the curves
    GVDragRect* mSelectionMarker() const { return m_mSelectionMarker.get(); }
    struct Guide {
        bool shown = false;
        QPointF from, to, label;
        QString text;
    };
    Guide& HandleAngleGuide() { return mGuide; }
    bool hasGesture() const { return mGesture != nullptr; }
    // Ends a running gesture as a release would.
    void endGesture();

    // A colour dragged over the canvas.
    bool mHighlightView() const { return m_mHighlightView; }

    // ---- painting the visible band (canvas units): the grid, then the
    // shown curves with their key points and the selected keys' handles.
    void DrawGrid(QPainter& p, const QRectF& band) const;
    void DrawBeziers(QPainter& p, const QRectF& band) const;

    // ---- the time ruler's markers (GVBezierViewRuler.cpp). Ruler
    // locations are global frames; canvas x is the location plus the
    // ruler's origin offset.
    RulerMarker* gTimeMarker() const;
    // Puts a new play-head marker on the ruler (at 0, movable, never
    // removed) and answers it.
    RulerMarker* AddTimeMarkerToRuler(RulerView* ruler);
    // A press on the bare time ruler moves the play head there, within the
    // shown sprite (or the document without one) and the document.
    void rulerViewHandleMouseDown(RulerView* ruler, double location, Qt::KeyboardModifiers modifiers) override;
    // The play head always moves; a key-frame marker of an unlocked shown
    // sprite takes the selected sprites' keys at its frame along.
    bool rulerViewShouldMoveMarker(RulerView* ruler, RulerMarker* marker) override;
    // Command: multiples of 10 (toward zero). The play head snaps with
    // Control to a key-frame marker less than 7 frames away; a key-frame
    // marker stays within the sprite and between its neighbouring keys.
    double rulerViewWillMoveMarker(RulerView* ruler, RulerMarker* marker, double location,
                                   Qt::KeyboardModifiers modifiers) override;
    // A key-frame move is one undo step, "Move KeyFrame".
    void rulerViewDidMoveMarker(RulerView* ruler, RulerMarker* marker) override;
    // Only with Command: the keys of the marker's frame go from every
    // selected sprite, one undo step "Delete KeyFrame".
    bool rulerViewShouldRemoveMarker(RulerView* ruler, RulerMarker* marker, Qt::KeyboardModifiers modifiers) override;
    void rulerViewDidRemoveMarker(RulerView* ruler, RulerMarker* marker) override;
    // Frames a dragged key-frame marker may reach (canvas x), the score's
    // marker that follows it (-1: the same index) and where it last went.
    int mMinMarkerLoc() const { return m_mMinMarkerLoc; }
    int mMaxMarkerLoc() const { return m_mMaxMarkerLoc; }
    int gMarkerIndexToMove() const { return m_gMarkerIndexToMove; }
    int gLastMovedKeyFramePoint() const { return m_gLastMovedKeyFramePoint; }

signals:
    void zoomChanged(double zoom);
    // The zoom or the scroll position changed (the rulers follow).
    void viewMoved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // Copy, paste and delete of curves and keys go to the canvas while it
    // has the focus and something to act on; otherwise the menus take them.
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class GVBezierGestures;
    void updateScrollBars();
    void syncScrollFromBars();
    void startGesture(std::unique_ptr<GVBezierGesture> gesture, QPointF canvas, Qt::KeyboardModifiers modifiers);
    struct Press;
    // The press a drag gesture starts from: the one waiting (taken), else
    // one at the event's place; the drag is watched from here.
    Press takePress(QMouseEvent* event);
    void autoscrollStep();
    // The visible curves' lines within the band, then the handles of the
    // selected keys and the keys themselves.
    void drawCurveLines(QPainter& p, const QRectF& band, ANSpriteAnimation& animation) const;
    void drawKeyPoints(QPainter& p, const QRectF& band) const;
    bool keyVisibility(QKeyEvent* event);

    GVBeziers* mBeziersObj;
    double mZoom = 1.0;
    double mWidth = 6000.0;
    double m_mViewHeight = 7970.0;
    // The visible band's left x and top y, canvas units.
    QPointF mScroll{0.0, 0.0};
    // Scroll bars count in steps of this many points, so their range fits.
    double mBarStepX = 1.0;
    double mBarStepY = 1.0;
    // The viewport's height the band was last laid out for: a resize keeps
    // the band's middle value.
    int mLaidOutHeight = -1;
    bool mSettingBars = false;
    QColor mBackgroundColor;
    QColor mSmallGridColor;
    QColor mBigGridColor;
    bool m_mHighlightView = false;
    int m_mLastSelectedPathWithClick = kHitNothing;
    std::unique_ptr<GVDragRect> m_mSelectionMarker;
    Guide mGuide;

    // The press waiting for its first drag, and the running gesture.
    struct Press {
        QPointF canvas;
        QPointF viewport;
        GVSpot* spot = nullptr;
        std::optional<GVHandle> handle;
    };
    std::optional<Press> mPress;
    std::unique_ptr<GVBezierGesture> mGesture;
    QPointF mLastViewportMouse;
    std::optional<QPoint> mLastPressGlobal;
    Qt::KeyboardModifiers mLastModifiers;
    QTimer mAutoscroll;
    // From the press on the canvas: a press or gesture whose release went
    // elsewhere ends as the release would.
    platform::DragWatch mDragWatch{viewport(), [this] { endGesture(); }};

    // The background and grid of the last paint, kept while the zoom, the
    // scroll position, the size and the colours stay: drags repaint the
    // same page many times.
    struct GridKey {
        double zoom = 0.0;
        QPointF scroll;
        QSize size;
        double dpr = 0.0;
        double width = 0.0;
        double height = 0.0;
        QRgb colours[3] = {0, 0, 0};
        bool operator==(const GridKey& o) const
        {
            return zoom == o.zoom && scroll == o.scroll && size == o.size && dpr == o.dpr && width == o.width
                && height == o.height && colours[0] == o.colours[0] && colours[1] == o.colours[1]
                && colours[2] == o.colours[2];
        }
    };
    QImage mGridCache;
    // The polyline run being drawn, kept between pages so a page of every
    // key does not grow it from nothing each time.
    mutable QPolygonF mCurveRun;
    GridKey mGridKey;
    // Per channel, for the path it was built from: running maxima of the
    // segments' and keys' right edges from the start and minima of their
    // left edges from the end, so that painting finds the segments and keys
    // that may meet the visible band by bisection.
    struct CurveExtent {
        std::uint64_t generation = 0;
        std::vector<double> segmentMaxFromStart, segmentMinFromEnd;
        std::vector<double> keyMaxFromStart, keyMinFromEnd;
    };
    const CurveExtent& curveExtent(int channel, const ANBezierPath* curve) const;
    mutable std::array<CurveExtent, 76> mCurveExtents;

    int keyFrameMarkerIndex(const RulerMarker* marker) const;
    int m_mMinMarkerLoc = 0;
    int m_mMaxMarkerLoc = 0;
    int m_gMarkerIndexToMove = -1;
    int m_gLastMovedKeyFramePoint = 0;
};
