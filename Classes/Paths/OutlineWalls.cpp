/*
 * Turns 2D paths into wall outlines, in which each vertex carries the sine and cosine of a
 * direction, and converts wall and cap outlines to and from stored arrays. WallOutlineOfPath goes
 * through the path's elements once, remembering the kind of the last one that added vertices and
 * looking back at the last vertex to choose between a hard corner and a smooth join. Angles are
 * worked out in doubles and kept as float pairs. The storing and reading functions share the keys
 * x, y, nx and ny, so a change to one side must be made on the other.
 */
#include "Classes/Paths/OutlineWalls.h"

#include <cmath>

using platform::BezierPath;

namespace {

// Direction angle of the segment from a to b, 0..2 pi.
double directionAngle(double ax, double ay, double bx, double by)
{
    // atan2 answers -pi to pi, so the negative half is moved up by a full turn: a segment pointing
    // along -y comes out as 270 degrees, not -90.
    double a = std::atan2(by - ay, bx - ax);
    if (a < 0.0)
        a += 2.0 * M_PI;
    return a;
}

// Direction angle of a pair (sin a, cos a).
double pairAngle(float nx, float ny)
{
    // The sine goes first because atan2 takes y before x. Length does not matter, so a pair
    // shortened by averaging still gives its angle, and (0, 0) gives 0.
    double a = std::atan2(static_cast<double>(nx), static_cast<double>(ny));
    if (a < 0.0)
        a += 2.0 * M_PI;
    return a;
}

// The turn between two directions in degrees.
double turnDegrees(double a, double b)
{
    // The difference is not wrapped: 350 and 10 degrees give 340, although the real turn is 20.
    // Callers therefore have to accept large values as small turns too.
    return std::fabs(a * 180.0 / M_PI - b * 180.0 / M_PI);
}

bool isGentle(double turn)
{
    return turn <= 45.0 || turn >= 315.0;
}

struct Vertex {
    double x = 0, y = 0;
    float nx = 0, ny = 0;
    // False for a vertex placed by a move until a segment leaves it. The pair cannot show this by
    // itself, because (0, 0) also occurs on vertices that count as having a direction.
    bool hasDirection = false;
};

void setPair(Vertex& v, double angle)
{
    v.nx = static_cast<float>(std::sin(angle));
    v.ny = static_cast<float>(std::cos(angle));
    v.hasDirection = true;
}

double angleOf(const Vertex& v)
{
    return pairAngle(v.nx, v.ny);
}

} // namespace

// For a move to (0, 0) and lines to (1, 0) and (1, 1) the wall is (0, 0) and (1, 0) with the pair
// (0, 1), then (1, 0) and (1, 1) with the pair (1, 0). The corner appears twice, so each side
// keeps its own direction.
std::vector<OutlineWallVertex> WallOutlineOfPath(const BezierPath& path, double flatness)
{
    std::vector<Vertex> wall;
    enum Kind { None, Move, Line, Curve, Close };
    Kind previous = None;

    for (const BezierPath::Element& e : path.elements()) {
        switch (e.type) {
        case BezierPath::MoveTo: {
            Vertex v;
            v.x = e.points[0].x();
            v.y = e.points[0].y();
            wall.push_back(v);
            previous = Move;
            break;
        }
        case BezierPath::LineTo:
        case BezierPath::ClosePath: {
            if (e.type == BezierPath::ClosePath && wall.empty())
                break;
            const double px = e.type == BezierPath::LineTo ? e.points[0].x() : wall.front().x;
            const double py = e.type == BezierPath::LineTo ? e.points[0].y() : wall.front().y;
            Vertex target;
            target.x = px;
            target.y = py;
            // With no point to come from, or straight after a close, there is no segment to
            // measure. The point is added alone, and its zero pair later reads as angle 0.
            if (wall.empty() || previous == None || previous == Close) {
                target.hasDirection = true; // the pair (0, 0)
                wall.push_back(target);
            } else {
                const Vertex last = wall.back();
                const double theta = directionAngle(last.x, last.y, px, py);
                if (previous == Line || previous == Curve) {
                    Vertex copy = last;
                    // Only a curve can run smoothly into a line. If it ends at 80 degrees and the
                    // line leaves at 100, the turn is 20 and the repeated corner keeps 80; if the
                    // line leaves at 170, the turn is 90 and the corner takes 170, which makes a
                    // hard edge.
                    const bool keep =
                        previous == Curve && last.hasDirection && isGentle(turnDegrees(theta, angleOf(last)));
                    if (!keep)
                        setPair(copy, theta);
                    wall.push_back(copy);
                    setPair(target, theta);
                    wall.push_back(target);
                } else { // after a move
                    setPair(target, theta);
                    // The move's vertex had no direction yet, so it takes this segment's and needs
                    // no second copy.
                    setPair(wall.back(), theta);
                    wall.push_back(target);
                }
            }
            previous = e.type == BezierPath::LineTo ? Line : Close;
            break;
        }
        case BezierPath::CurveTo: {
            if (wall.empty())
                break; // skipped: the previous kind stays
            const Vertex last = wall.back();
            // The curve is flattened in a path of its own, starting at the last wall point, so the
            // points that come back belong to this curve alone.
            BezierPath single;
            single.moveToPoint(QPointF(last.x, last.y));
            single.curveToPoint(e.points[2], e.points[0], e.points[1]);
            const BezierPath flat = single.bezierPathByFlatteningPath(flatness);
            if (flat.elementCount() < 2)
                break;
            const QPointF q0 = flat.element(0).points[0];
            const QPointF q1 = flat.element(1).points[0];
            const double theta = directionAngle(q0.x(), q0.y(), q1.x(), q1.y());
            // After a move the start takes the curve's first direction, so the turn measured next
            // is practically zero and no copy is added.
            if (!wall.back().hasDirection)
                setPair(wall.back(), theta);
            if (!isGentle(turnDegrees(theta, angleOf(wall.back())))) {
                Vertex copy = wall.back();
                setPair(copy, theta);
                wall.push_back(copy);
            }
            // Element 0 is the start, which is already in the wall. Each further point takes the
            // direction of the segment arriving at it, so wall.back() has to be read before the
            // new vertex is pushed.
            for (int k = 1; k < flat.elementCount(); ++k) {
                const QPointF q = flat.element(k).points[0];
                Vertex v;
                v.x = q.x();
                v.y = q.y();
                setPair(v, directionAngle(wall.back().x, wall.back().y, q.x(), q.y()));
                wall.push_back(v);
            }
            previous = Curve;
            break;
        }
        }
    }
    // Unlike isGentle, this test leaves out exactly 45 and 315 degrees.
    if (wall.size() > 2) {
        const double turn = turnDegrees(angleOf(wall.front()), angleOf(wall.back()));
        if (turn < 45.0 || turn > 315.0) {
            // Averaging sines and cosines instead of angles works across the zero direction: 350
            // and 10 degrees give a pair pointing at 0, where the mean of the angles would be 180.
            // The mean pair is a little shorter than 1, about 0.985 here.
            const float nx = (wall.front().nx + wall.back().nx) * 0.5f;
            const float ny = (wall.front().ny + wall.back().ny) * 0.5f;
            wall.front().nx = wall.back().nx = nx;
            wall.front().ny = wall.back().ny = ny;
        }
    }
    std::vector<OutlineWallVertex> outline;
    outline.reserve(wall.size());
    for (const Vertex& v : wall)
        outline.push_back({static_cast<float>(v.x), static_cast<float>(v.y), v.nx, v.ny});
    return outline;
}

namespace {

// A finite number that fits a float.
bool wallsReadCoordinate(const platform::Value& v, float& out)
{
    // Booleans are refused explicitly, so true cannot pass as the coordinate 1.
    if (!v.isNumber() || v.isBool())
        return false;
    const double d = v.doubleValue();
    // The limit lies below the largest float, about 3.4e38, so the cast cannot overflow. On
    // failure out is left as it was.
    if (!std::isfinite(d) || std::fabs(d) > 3.0e38)
        return false;
    out = static_cast<float>(d);
    return true;
}

platform::Value number(float f)
{
    // Widening a float to double is exact, so narrowing the number again gives the same float.
    return platform::Value(static_cast<double>(f));
}

} // namespace

platform::Array StoredCapOutlines(const std::vector<OutlineCap>& caps)
{
    // An empty outline is stored as an empty array, so the stored positions match those in caps.
    platform::Array out;
    out.reserve(caps.size());
    for (const OutlineCap& cap : caps) {
        platform::Array points;
        points.reserve(cap.size());
        for (const auto& p : cap)
            points.emplace_back(platform::Dict{{QStringLiteral("x"), number(p[0])}, {QStringLiteral("y"), number(p[1])}});
        out.emplace_back(std::move(points));
    }
    return out;
}

platform::Array StoredWallOutlines(const std::vector<OutlineWall>& walls)
{
    platform::Array out;
    out.reserve(walls.size());
    for (const OutlineWall& wall : walls) {
        platform::Array points;
        points.reserve(wall.size());
        for (const OutlineWallVertex& v : wall)
            points.emplace_back(platform::Dict{{QStringLiteral("x"), number(v.x)},
                                               {QStringLiteral("y"), number(v.y)},
                                               {QStringLiteral("nx"), number(v.nx)},
                                               {QStringLiteral("ny"), number(v.ny)}});
        out.emplace_back(std::move(points));
    }
    return out;
}

bool ReadStoredOutlines(const platform::Value& faces, const platform::Value& walls, bool keepEmpty,
                        std::vector<OutlineCap>& capsOut, std::vector<OutlineWall>& wallsOut)
{
    if (!faces.isArray() || !walls.isArray())
        return false;
    // Both lists are built in locals and moved out only at the end, so one bad point anywhere
    // leaves the caller's vectors untouched.
    std::vector<OutlineCap> caps;
    caps.reserve(faces.toArray().size());
    for (const platform::Value& outline : faces.toArray()) {
        if (!outline.isArray())
            return false;
        OutlineCap cap;
        cap.reserve(outline.toArray().size());
        for (const platform::Value& p : outline.toArray()) {
            std::array<float, 2> xy{};
            if (!p.isDict() || !wallsReadCoordinate(p[QStringLiteral("x")], xy[0])
                || !wallsReadCoordinate(p[QStringLiteral("y")], xy[1]))
                return false;
            cap.push_back(xy);
        }
        // Dropping an empty outline moves the later ones up: A, empty, B reads back as A, B.
        // Callers that pair outlines by position need keepEmpty, since caps and walls are filtered
        // separately.
        if (keepEmpty || !cap.empty())
            caps.push_back(std::move(cap));
    }
    std::vector<OutlineWall> wallOutlines;
    wallOutlines.reserve(walls.toArray().size());
    for (const platform::Value& outline : walls.toArray()) {
        if (!outline.isArray())
            return false;
        OutlineWall wall;
        wall.reserve(outline.toArray().size());
        for (const platform::Value& p : outline.toArray()) {
            OutlineWallVertex v;
            if (!p.isDict() || !wallsReadCoordinate(p[QStringLiteral("x")], v.x) || !wallsReadCoordinate(p[QStringLiteral("y")], v.y)
                || !wallsReadCoordinate(p[QStringLiteral("nx")], v.nx) || !wallsReadCoordinate(p[QStringLiteral("ny")], v.ny))
                return false;
            wall.push_back(v);
        }
        if (keepEmpty || !wall.empty())
            wallOutlines.push_back(std::move(wall));
    }
    capsOut = std::move(caps);
    wallsOut = std::move(wallOutlines);
    return true;
}
