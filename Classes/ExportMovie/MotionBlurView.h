// The curve editor of the motion-blur editor: a 400 by 400 grid with one
// numbered column per sub-frame, the weight curve, its points (MBSpot) and
// their control handles (MBHandle). Points and handles are items drawn by
// the surface, not widgets. Curve coordinates run y up, with (0, 0) 10
// pixels in from the left and 18 up from the bottom, leaving room for the
// column numbers.
#pragma once

#include "Classes/ExportMovie/MBBezier.h"

#include <QImage>
#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QLabel;

class MotionBlurView : public QWidget {
public:
    // Curve coordinates of the bounds' origin.
    static constexpr double kOriginX = -10.0;
    static constexpr double kOriginY = -18.0;
    static constexpr double kGrid = 400.0;
    static constexpr double kSpotSize = 9.0;

    explicit MotionBlurView(QWidget* parent = nullptr);

    // The curve shown and edited (not owned), and the sub-frames the grid has.
    void setCurve(MBBezier* curve);
    MBBezier* curve() const { return mCurve; }
    void setSubFrames(int n);
    int subFrames() const { return mSubFrames; }
    // Told when a drag ends, so the preview is rebuilt.
    void setCurveChanged(std::function<void()> changed) { mCurveChanged = std::move(changed); }
    void setCoordsField(QLabel* field) { oCoordsField = field; }

    // Points of the curve, in element order.
    const std::vector<MBSpot>& spots() const;
    void SelectSpot(int index, bool extend);
    void selectAll();
    void deselectAll();
    // Handle `index` (1 or 2) of the point of element `elem`, when it has one.
    std::optional<MBHandle> handleOf(int elem, int index) const;
    QPointF handlePoint(const MBHandle& h) const;
    static QPointF GetSpotPoint(const platform::BezierPath& path, int elem);

    // Curve coordinates of a widget position and back.
    QPointF toCurve(QPointF widgetPoint) const;
    QPointF toWidget(QPointF curvePoint) const;
    // The vertical lines of the grid: x of each in curve coordinates.
    std::vector<double> gridColumns() const;

    void DragSpotAndHandlesTo(int elem, QPointF target, double handle1Factor, double handle2Factor);
    bool autoscrolling() const { return mAutoscroll.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void MakeSpots();
    void DrawGrid(QPainter& p);
    void SetInfo(std::optional<QPointF> point);
    void DragTo(QPointF widgetPoint, Qt::KeyboardModifiers modifiers);
    void UpdateAutoscroll(QPointF widgetPoint);
    QPointF Constrain(QPointF target, Qt::KeyboardModifiers modifiers) const;

    MBBezier* mCurve = nullptr;
    int mSubFrames = 2;
    // The curve's points (MBBezier keeps them), or none without a curve.
    std::vector<MBSpot>& curveSpots();
    std::vector<MBSpot> mNoSpots;
    QLabel* oCoordsField = nullptr;
    std::function<void()> mCurveChanged;
    int mLastSelectedPathWithClick = -1;
    QImage mImages[5]; // blue, white, orange, green, red

    // The drag in progress.
    enum class Drag { None, Spot, Handle };
    Drag mDrag = Drag::None;
    int mDragElem = -1;
    int mDragHandleIndex = 0;
    QPointF mGrabOffset;
    QPointF mClick;              // curve coordinates of the click (snapped with Command)
    QPointF mDragStart;          // the dragged item's position at the click
    QPointF mLastTarget;
    std::map<int, QPointF> mNotedSpots;   // selected points at the click
    std::map<int, QPointF> mNotedHandles; // their handles of the dragged index
    double mFactor1 = 0.0, mFactor2 = 0.0;
    double mL0 = 0.0;
    QPointF mLastMouse;
    Qt::KeyboardModifiers mLastModifiers;
    QTimer mAutoscroll;
};
