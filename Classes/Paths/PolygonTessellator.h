// Plain triangles from 2D outlines, through the GLU tessellator (no GL
// context is needed), and the merging of their corners into unique
// vertices. The extruded solid's caps and the 3D text's faces use it.
//
// Each call has its own state: the tessellator object, the input copies
// and the vertices it makes where edges cross all live in the call, so
// calls may run one after the other or on different threads.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

class PolygonTessellator {
public:
    using Point = std::array<double, 2>;
    using Contour = std::vector<Point>;

    // The GLU winding rules.
    enum class WindingRule { Odd, NonZero, Positive, Negative, AbsGeqTwo };

    // GLU's largest coordinate; larger ones are reported and passed on
    // (the tessellator clamps them).
    static constexpr double kMaxCoordinate = 1.0e150;

    struct Error {
        int code = 0;    // the GLU error number
        QString text;    // GLU's text for it
    };

    struct Result {
        // Three corners per triangle, counter-clockwise seen from the
        // normal's side, in the order the tessellator gave them.
        std::vector<Point> triangles;
        // Errors the tessellator reported; it goes on after each.
        std::vector<Error> errors;
        // Input points with a coordinate beyond kMaxCoordinate (passed on)
        // and points that were left out because a coordinate is not a
        // number or infinite.
        struct Place {
            int contour = 0;
            int vertex = 0;
            int axis = 0; // 0 x, 1 y
            double value = 0.0;
        };
        std::vector<Place> oversize;
        int droppedPoints = 0;
    };

    // Tessellates the contours (each given as its corners, without
    // repeating the first at the end) with the winding rule, seen along
    // the normal (0, 0, normalZ).
    static Result Tessellate(const std::vector<Contour>& contours, WindingRule rule = WindingRule::NonZero,
                             double normalZ = 1.0);
};

// Numbers the distinct corners of a corner list: two corners are the same
// vertex exactly when their x and y, rounded to 32-bit floats, are equal
// (so 0 and -0 are one vertex, and a coordinate that is not a number
// never equals anything). The first corner of each vertex keeps its place
// in the vertex list.
class UniqueVertexIndex {
public:
    // The vertex number of the corner; isNew tells whether it started a
    // new vertex.
    uint32_t indexOf(double x, double y, bool* isNew = nullptr);
    uint32_t vertexCount() const { return mCount; }
    void reserve(size_t corners) { mIndex.reserve(corners); }

private:
    std::unordered_map<uint64_t, uint32_t> mIndex;
    uint32_t mCount = 0;
};
