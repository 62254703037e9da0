/*
 * Cuts 2D contours into triangles with the GLU tessellator and numbers distinct corners.
 * Tessellate feeds the points in, and GLU answers through callbacks that find the call's own state
 * in the polygon data pointer and append triangles and errors to the result. UniqueVertexIndex
 * works separately: fed with corners one by one, it gives equal ones the same number.
 */
#include "Classes/Paths/PolygonTessellator.h"

#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <memory>

namespace {

// The state of one call, handed to every callback as the polygon data.
struct CallState {
    // GLU keeps pointers to these points until the polygon ends. A deque does not move its
    // elements when it grows at the end; a vector would, leaving those pointers dangling.
    std::deque<std::array<double, 3>> vertices; // inputs and combined points; stable addresses
    PolygonTessellator::Result* result = nullptr;
};

// The primitive type can be ignored because, with an edge flag callback registered, GLU sends
// nothing but separate triangles.
void beginData(GLenum, void*) {}
void endData(void*) {}
// Registering it makes the tessellator deliver separate triangles only.
void edgeFlagData(GLboolean, void*) {}

void vertexData(void* vertex, void* polygon)
{
    auto* state = static_cast<CallState*>(polygon);
    const auto* v = static_cast<const double*>(vertex);
    if (v)
        state->result->triangles.push_back({v[0], v[1]});
}

void combineData(GLdouble coords[3], void* /*vertexData*/[4], GLfloat /*weight*/[4], void** outData, void* polygon)
{
    // GLU calls this when it needs a vertex that was not in the input, such as a crossing of two
    // edges. The coordinates are copied because its array lasts only for the call; the address
    // handed back later arrives in vertexData.
    auto* state = static_cast<CallState*>(polygon);
    state->vertices.push_back({coords[0], coords[1], coords[2]});
    *outData = state->vertices.back().data();
}

void errorData(GLenum code, void* polygon)
{
    auto* state = static_cast<CallState*>(polygon);
    const auto* text = reinterpret_cast<const char*>(gluErrorString(code));
    state->result->errors.push_back({static_cast<int>(code), text ? QString::fromLatin1(text) : QString()});
}

GLdouble gluRule(PolygonTessellator::WindingRule rule)
{
    switch (rule) {
    case PolygonTessellator::WindingRule::Odd:
        return GLU_TESS_WINDING_ODD;
    case PolygonTessellator::WindingRule::NonZero:
        return GLU_TESS_WINDING_NONZERO;
    case PolygonTessellator::WindingRule::Positive:
        return GLU_TESS_WINDING_POSITIVE;
    case PolygonTessellator::WindingRule::Negative:
        return GLU_TESS_WINDING_NEGATIVE;
    case PolygonTessellator::WindingRule::AbsGeqTwo:
        return GLU_TESS_WINDING_ABS_GEQ_TWO;
    }
    // Reached only by a value outside the enumeration, which is treated as non-zero winding.
    return GLU_TESS_WINDING_NONZERO;
}

struct TessDeleter {
    void operator()(GLUtesselator* t) const { gluDeleteTess(t); }
};

} // namespace

PolygonTessellator::Result PolygonTessellator::Tessellate(const std::vector<Contour>& contours, WindingRule rule,
                                                          double normalZ)
{
    Result result;
    CallState state;
    state.result = &result;
    std::unique_ptr<GLUtesselator, TessDeleter> tess(gluNewTess());
    if (!tess) {
        result.errors.push_back({GLU_OUT_OF_MEMORY, QStringLiteral("out of memory")});
        return result;
    }
    using Callback = _GLUfuncptr;
    // The _DATA forms of the callbacks receive the pointer given to gluTessBeginPolygon, which is
    // how they reach the state without globals.
    gluTessCallback(tess.get(), GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&beginData));
    gluTessCallback(tess.get(), GLU_TESS_END_DATA, reinterpret_cast<Callback>(&endData));
    gluTessCallback(tess.get(), GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(&edgeFlagData));
    gluTessCallback(tess.get(), GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&vertexData));
    gluTessCallback(tess.get(), GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&combineData));
    gluTessCallback(tess.get(), GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(&errorData));
    gluTessProperty(tess.get(), GLU_TESS_WINDING_RULE, gluRule(rule));
    // Giving the normal keeps GLU from working one out from the points. A negative normalZ views
    // the plane from the other side, which reverses the sign of the windings and the order of the
    // triangle corners as seen in x and y.
    gluTessNormal(tess.get(), 0.0, 0.0, normalZ);

    size_t total = 0;
    for (const Contour& c : contours)
        total += c.size();
    // Only a guess to save reallocations: a simple polygon of n points gives n - 2 triangles, so
    // 10 points need 24 corners of the 30 reserved. Crossings can need more.
    result.triangles.reserve(total * 3);

    gluTessBeginPolygon(tess.get(), &state);
    for (size_t ci = 0; ci < contours.size(); ++ci) {
        const Contour& contour = contours[ci];
        gluTessBeginContour(tess.get());
        for (size_t vi = 0; vi < contour.size(); ++vi) {
            const Point& p = contour[vi];
            // The tessellator has no defence against non-numbers.
            if (!std::isfinite(p[0]) || !std::isfinite(p[1])) {
                // The contour goes on without the point, so its two neighbours become joined
                // directly.
                ++result.droppedPoints;
                continue;
            }
            // Each axis is tested by itself, so a point too large in both is listed twice. The
            // vertex number is the place in the input contour, dropped points included.
            for (int axis = 0; axis < 2; ++axis) {
                if (std::fabs(p[static_cast<size_t>(axis)]) > kMaxCoordinate)
                    result.oversize.push_back(
                        {static_cast<int>(ci), static_cast<int>(vi), axis, p[static_cast<size_t>(axis)]});
            }
            state.vertices.push_back({p[0], p[1], 0.0});
            double* stored = state.vertices.back().data();
            // The same address serves as the coordinates and as the vertex data, so vertexData
            // gets these doubles back.
            gluTessVertex(tess.get(), stored, stored);
        }
        gluTessEndContour(tess.get());
    }
    gluTessEndPolygon(tess.get());
    // A tessellation cut short by an error may leave a partial triangle.
    result.triangles.resize(result.triangles.size() - result.triangles.size() % 3);
    return result;
}

uint32_t UniqueVertexIndex::indexOf(double x, double y, bool* isNew)
{
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    if (std::isnan(fx) || std::isnan(fy)) {
        if (isNew)
            *isNew = true;
        // The corner takes a number but no map entry: equal NaN bit patterns would otherwise match
        // as keys.
        return mCount++;
    }
    // +0 and -0 compare equal as floats: one key for both.
    const float kx = fx == 0.0f ? 0.0f : fx;
    const float ky = fy == 0.0f ? 0.0f : fy;
    uint32_t bx = 0, by = 0;
    std::memcpy(&bx, &kx, sizeof bx);
    std::memcpy(&by, &ky, sizeof by);
    // The key holds the bits of x in the upper half and of y in the lower: (1, 0) gives
    // 0x3F80000000000000.
    const uint64_t key = (static_cast<uint64_t>(bx) << 32) | by;
    // The next free number is offered and used up only if the key is new, so numbers stay without
    // gaps: corners A, B, A give 0, 1, 0.
    const auto [it, inserted] = mIndex.try_emplace(key, mCount);
    if (inserted)
        ++mCount;
    if (isNew)
        *isNew = inserted;
    return it->second;
}
