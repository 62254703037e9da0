// A 2D bezier path as documents store it: move, line, cubic curve and
// close elements addressed by index, a line width and a flatness used when
// the path is flattened into line segments.
//
// QPainterPath does not fit: it counts curve elements differently and
// cannot flatten to a given tolerance.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <array>
#include <cstdint>
#include <vector>

namespace platform {

class BezierPath {
public:
    enum ElementType { MoveTo = 0, LineTo = 1, CurveTo = 2, ClosePath = 3 };

    struct Element {
        ElementType type = MoveTo;
        // MoveTo and LineTo use points[0]; CurveTo uses control point 1,
        // control point 2 and the end point in that order; ClosePath none.
        std::array<QPointF, 3> points{};
        bool operator==(const Element& o) const { return type == o.type && points == o.points; }
    };

    BezierPath() = default;

    // The flatness given to new paths (the toolkit's process-wide default
    // is 0.6).
    static double defaultFlatness();
    static void setDefaultFlatness(double flatness);
    // Deepest recursion of the curve subdivision when flattening; bounds
    // the work for degenerate or enormous curves.
    static constexpr int kMaxSubdivisionDepth = 16;

    // Construction.
    void moveToPoint(QPointF p);
    void lineToPoint(QPointF p);
    void curveToPoint(QPointF end, QPointF controlPoint1, QPointF controlPoint2);
    void closePath();
    void appendBezierPath(const BezierPath& other);
    // Appends an arc of a circle, as curves, starting with a line from
    // the current point (or a move when the path is empty). Angles are in
    // degrees; clockwise (decreasing angle) follows the y-up convention.
    // Going against the order of the angles wraps through 360; a sweep of
    // more than a full turn draws one full circle. Each curve spans at
    // most 90 degrees.
    void appendBezierPathWithArcWithCenter(QPointF center, double radius, double startAngle, double endAngle,
                                           bool clockwise);
    void appendBezierPathWithRect(const QRectF& rect);
    // Appends the ellipse inscribed in the rectangle as one closed subpath:
    // a move to the middle of the right edge, four cubic quarter arcs
    // counter-clockwise (y up) through the top, left and bottom middles
    // back to the start, and a close. The same rectangle always gives the
    // same elements.
    void appendBezierPathWithOvalInRect(const QRectF& rect);
    void removeAllPoints();

    // Elements by index.
    int elementCount() const { return static_cast<int>(mElements.size()); }
    bool isEmpty() const { return mElements.empty(); }
    // Answers the element's type and copies its points (up to three) into
    // points when not null. An index out of range answers ClosePath and
    // copies nothing.
    ElementType elementAtIndex(int index, QPointF* points = nullptr) const;
    const Element& element(int index) const { return mElements[static_cast<size_t>(index)]; }
    const std::vector<Element>& elements() const { return mElements; }
    // Replaces the points of an element in place; out-of-range does nothing.
    void setAssociatedPoints(const QPointF* points, int index);
    // Editing helpers beyond the toolkit's model, used by keyframe editing.
    // An index outside 0...elementCount() (insert) or outside the
    // elements (remove) does nothing.
    void insertElement(const Element& e, int index);
    void removeElement(int index);
    void setElements(std::vector<Element> elements)
    {
        mElements = std::move(elements);
        elementsChanged();
    }
    // A number taken afresh by every edit of the elements: two paths share
    // it only when one is an unedited copy of the other, so a cache built
    // from a path knows at once whether the path is still the same.
    std::uint64_t elementsGeneration() const { return mGeneration; }

    // The last point of the path (the start of a closed subpath after a
    // close); (0, 0) for an empty path.
    QPointF currentPoint() const;

    double lineWidth() const { return mLineWidth; }
    void setLineWidth(double w) { mLineWidth = w; }
    double flatness() const { return mFlatness; }
    void setFlatness(double f) { mFlatness = f; }

    // Bounds of the flattened outline, and of every point including the
    // control points.
    QRectF bounds() const;
    QRectF controlPointBounds() const;

    // A copy whose curves are replaced by line segments no further than
    // flatness() from the curve (recursive subdivision, depth-capped).
    BezierPath bezierPathByFlatteningPath() const;
    // The same with an explicit tolerance.
    BezierPath bezierPathByFlatteningPath(double tolerance) const;
    // The number of elements bezierPathByFlatteningPath(tolerance) makes,
    // counted without making them; the count stops once it passes limit
    // (and answers a value above it), so a budget check costs at most the
    // budget.
    long long flattenedElementCount(double tolerance, long long limit) const;
    // A copy whose subpaths (kept in their order) each run backwards; a
    // closed one stays closed, curves swap their control points. A subpath
    // drawn on from a close without a move of its own gets one.
    BezierPath bezierPathByReversingPath() const;
    void transformUsingAffineTransform(const QTransform& t);

    bool operator==(const BezierPath& o) const
    {
        return mElements == o.mElements && mLineWidth == o.mLineWidth && mFlatness == o.mFlatness;
    }
    bool operator!=(const BezierPath& o) const { return !(*this == o); }

private:
    static std::uint64_t nextGeneration();
    void elementsChanged() { mGeneration = nextGeneration(); }

    std::vector<Element> mElements;
    double mLineWidth = 1.0;
    double mFlatness = defaultFlatness();
    std::uint64_t mGeneration = nextGeneration();
};

} // namespace platform
