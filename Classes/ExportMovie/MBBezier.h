// The motion-blur weight curve: x runs over the sub-frames of one output
// frame (0 to 400 in the editor), y is the relative weight. Turns itself
// into n normalised weights for the frame reader, and travels in the
// preferences as an archived bezier path.
#pragma once

#include "Platform/BezierPath.h"

#include <QByteArray>
#include <QPointF>

#include <optional>
#include <vector>

class ANExportEditMotionBlur;
class MBBezier;
class MotionBlurView;
class QPainter;

// One control handle of a point: handle 1 is control point 2 of the
// point's own element, handle 2 control point 1 of the next element. Its
// place is that control point.
struct MBHandle {
    MBBezier* mBP = nullptr;
    int mSpotElemIndex = 0;
    int mHandleIndex = 1;        // 1 or 2
    int mHandleElemIndex = 0;    // the element holding the control point
    int mIndexBezierPoint = 1;   // 1 for handle 1, 0 for handle 2

    QPointF mHandleOrigin() const;
    // Writes the point into its control point.
    void SetBezierPointTo(QPointF point) const;
    void SetHandleAndBezierPointTo(QPointF point) const;
    // Shown unless it lies within 0.01 of its point.
    bool TestVisibility() const;
};

// One on-curve point the editor shows: the end point of element mElemIndex.
struct MBSpot {
    int mElemIndex = 0;
    QPointF mSpotOrigin;
    bool mSelected = false;
    MBBezier* mBP = nullptr; // the curve that made it

    // Its incoming and outgoing handles, where their elements are curves.
    std::optional<MBHandle> mHandle1() const;
    std::optional<MBHandle> mHandle2() const;
    // The other handle: handle 2 for handle 1, otherwise handle 1.
    std::optional<MBHandle> mHandleBrotherOf(const MBHandle& handle) const;
    // Black lines from the point to its shown handles.
    void DrawHandleBeams(QPainter& painter, const MotionBlurView& view) const;
};

class MBBezier : public platform::BezierPath {
public:
    // The default shape: a symmetric bell from 25 up to 200 at the middle
    // sub-frame and back to 25. Line width 1, flatness 1.
    MBBezier();
    // A copy of a path's elements, with line width 1 and flatness 1.
    explicit MBBezier(const platform::BezierPath& path);
    // A copy of `path` (the default shape without one) for the editor
    // `sender`, which may be null; with makeSpots, the points it shows.
    MBBezier(const platform::BezierPath* path, ANExportEditMotionBlur* sender, bool makeSpots);
    // Copies take the curve only: the points belong to the editor that
    // made them.
    MBBezier(const MBBezier& other);
    MBBezier& operator=(const MBBezier& other);
    ~MBBezier() = default;

    // One point per element that has one (a close has none), in element
    // order, none selected.
    void MakeSpots();
    // The points; empty unless made with them.
    const std::vector<MBSpot>& mSpots() const { return m_mSpots; }
    std::vector<MBSpot>& mSpots() { return m_mSpots; }
    void setMSpots(std::vector<MBSpot> spots) { m_mSpots = std::move(spots); }
    // Moves the end point of element `elem` and its point together.
    void SetSpotPoint(int elem, QPointF point);
    // Handle `index` (1 or 2) of the point of element `elem`, when it has one.
    std::optional<MBHandle> handleOf(int elem, int index);
    // The editor that shows the curve (not owned), or null.
    ANExportEditMotionBlur* mMotionBlurEdit() const { return m_mMotionBlurEdit; }

    static MBBezier DefaultMBBezier() { return MBBezier(); }

    // Reads a curve archived as a bezier path; nothing when the data is no
    // such archive.
    static std::optional<MBBezier> fromArchive(const QByteArray& data, QString* error = nullptr);
    QByteArray toArchive() const;

    // n samples of the curve, index i taken at x = i (the caller scales).
    std::vector<double> GetBlurValues(int n) const;
    // n weights that add up to 1; none for n below 2 or an empty curve.
    // Index i samples the curve at x = i x 420 / (n - 1), negative samples
    // count as 0. A curve whose samples are all 0 gives equal weights.
    std::vector<double> CreateBlurWeight(int n) const;

private:
    std::vector<MBSpot> m_mSpots;
    ANExportEditMotionBlur* m_mMotionBlurEdit = nullptr;
};
