// 1,000 primitives, a hundred of each of the ten kinds at 64 slices.
//
// Geometry: every face of every primitive built through the geometry sink
// into vertex arrays, next to the floor of writing the same vertices
// (positions, normals, texture coordinates) into one prepared array.
//
// Frame: the primitives drawn offscreen through the whole cast path (the
// sprite tree, placement, materials, one display list per face, the
// sphere's and cylinder's buffers), next to the floor of the same
// triangles drawn from one prepared vertex array in world space.
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVCastClasses.h"
#include "Classes/Objects/GVGLCylinder.h"
#include "Classes/Objects/GVGLPrimitive.h"
#include "Classes/Objects/GVGLSphere.h"
#include "Classes/Objects/GVGLStar.h"
#include "Classes/Objects/GVGLTube.h"
#include "Classes/Objects/GVTextureUnitState.h"
#include "Classes/Objects/GeometryHelpers.h"
#include "Classes/Objects/GeometrySink.h"
#include "Platform/UI/AppSetup.h"
#include "bench/BenchGLStage.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <vector>

using platform::Array;
using platform::Dict;

namespace {

constexpr int kPerKind = 100;
constexpr int kFrameSize = 512;
// Untimed rounds ahead of each timed loop, so that growing arrays and first-use work in the casts
// do not count.
constexpr int kWarmUp = 3;

// className selects the cast in the sprite's dictionary. kind goes into the tree item and also
// selects the case in BuildPlain. Each channel pair is an index into the sprite's parameter values
// and the number to store there.
struct Kind {
    const char* className;
    int kind;
    std::vector<std::pair<int, float>> channels;
};

// The row order is a rule: primitive i belongs to row i / kPerKind, so primitive 250 is a cube.
// The shape values are repeated as literals in BuildPlain (0.3 for the tube, 270 and 0.2 for the
// cake, 30 for the torus, 50, 100 and 20 for the star), so change both together.
const Kind kKinds[] = {
    {"GVGLSphere", 2, {{46, 90}, {47, 360}, {48, 0}, {49, 180}, {50, 30}}},
    {"GVGLImage", 3, {}},
    {"GVGLCube", 4, {}},
    {"GVGLCylinder", 5, {}},
    {"GVGLTube", 6, {{57, 0.3f}}},
    {"GVGLCake", 8, {{51, 0}, {52, 270}, {53, 0.2f}}},
    {"GVGLCone", 9, {{54, 90}, {55, 360}, {56, 30}}},
    {"GVGLTorus", 13, {{61, 0}, {62, 360}, {63, 30}}},
    {"GVGLDisk", 14, {}},
    {"GVGLStar", 20, {{58, 50}, {59, 100}, {60, 20}}},
};

// The geometry of one primitive as its builders compute it: the sphere's
// surface and the cylinder's side are built, not replayed.
void buildPrimitive(GVGLPrimitive* p, GeometrySink& sink)
{
    if (auto* sphere = dynamic_cast<GVGLSphere*>(p)) {
        sphere->BuildSurface(sink);
        // Relies on the face constants from kLeft to kBottom being consecutive.
        for (int f = GVGLSphere::kLeft; f <= GVGLSphere::kBottom; ++f)
            sphere->BuildFace(f, sink);
        return;
    }
    if (auto* cylinder = dynamic_cast<GVGLCylinder*>(p)) {
        cylinder->BuildFace(GVGLCylinder::kFront, sink);
        cylinder->BuildFace(GVGLCylinder::kBack, sink);
        cylinder->BuildExternalSide(sink);
        return;
    }
    // The other kinds have no separately built part, so their face numbers from 0 up cover the
    // whole shape.
    for (int f = 0; f < p->mTotSurfaces(); ++f)
        p->BuildFace(f, sink);
}

// Triangles of one recorded face, in the frame of a matrix.
void appendTriangles(const RecordingGeometrySink& rec, const double m[16], std::vector<float>& v,
                     std::vector<float>& n)
{
    // Positions go through the matrix as points and normals as vectors, so a translation moves
    // only the former. Both arrays grow by three floats a vertex, which keeps vertex i at the same
    // place in each, as glDrawArrays needs.
    const auto put = [&](const RecordingGeometrySink::Vertex& x) {
        float p[3], q[3];
        TransformPointByMatrix(m, x.position.data(), p);
        TransformVectorByMatrix(m, x.normal.data(), q);
        v.insert(v.end(), p, p + 3);
        n.insert(n.end(), q, q + 3);
    };
    for (const auto& prim : rec.primitives()) {
        const auto& x = prim.vertices;
        const size_t count = x.size();
        switch (prim.mode) {
        case GL_TRIANGLES:
            for (const auto& vert : x)
                put(vert);
            break;
        case GL_TRIANGLE_STRIP:
            // Each vertex from the third on closes a triangle with the two before it. Odd ones
            // swap their last two corners to keep the winding of the strip: i = 2 gives 0, 1, 2
            // and i = 3 gives 1, 3, 2. Fewer than three vertices give nothing.
            for (size_t i = 2; i < count; ++i) {
                const bool even = (i % 2) == 0;
                put(x[i - 2]);
                put(even ? x[i - 1] : x[i]);
                put(even ? x[i] : x[i - 1]);
            }
            break;
        case GL_QUADS:
            // Splits each quad along its 0-2 diagonal into two triangles. An incomplete quad at
            // the end is dropped: 7 vertices give one quad.
            for (size_t i = 0; i + 3 < count; i += 4)
                for (size_t k : {0, 1, 2, 0, 2, 3})
                    put(x[i + k]);
            break;
        case GL_QUAD_STRIP:
            // Neighbouring quads share an edge, hence the step of 2. The outline of a strip quad
            // runs 0, 1, 3, 2, so the triangles are 0, 1, 3 and 0, 3, 2. Six vertices make two
            // quads, or twelve output vertices.
            for (size_t i = 0; i + 3 < count; i += 2)
                for (size_t k : {0, 1, 3, 0, 3, 2})
                    put(x[i + k]);
            break;
        default: break;
        }
    }
}

// The scene that the benchmarks share: a GL context, a tree of 1,000 sprites and direct pointers
// to their casts. open() must succeed before anything is drawn or built, and close() takes it all
// down in reverse.
struct Stage {
    benchstage::GLStage gl{kFrameSize};
    std::unique_ptr<GVTreeNode> root;
    // Borrowed from the sprites under root, in tree order, and valid only while that tree lives.
    std::vector<GVGLPrimitive*> primitives;
    // Set as the last step of open(), so a stage that failed halfway is not used by the
    // benchmarks.
    bool ready = false;

    bool open()
    {
        if (!gl.open())
            return false;

        // Comes before the tree is read, because the dictionaries name their casts by class name.
        RegisterObjectCastClasses();
        Array items;
        // Items are added kind by kind, which gives the row = i / kPerKind rule that later lookups
        // use. The long duration leaves room for the frame number to climb during the runs.
        for (const Kind& k : kKinds)
            for (int i = 0; i < kPerKind; ++i)
                items.emplace_back(Dict{{"kind", k.kind},
                                        {"spriteDict", Dict{{"start", 0},
                                                            {"duration", 100000},
                                                            {"castDict", Dict{{"className", k.className},
                                                                              {"mSlices", 64},
                                                                              {"mReceiveLights", false}}}}}});
        root = GVTreeNode::TreeFromDictionary(Dict{{"subItems", std::move(items)}}, nullptr);
        if (!root || root->numberOfChildren() != 10 * kPerKind)
            return false;
        // Every child must hold a sprite whose cast is a GVGLPrimitive; a single miss fails the
        // whole stage, since a gap would shift the index of each primitive after it.
        for (int i = 0; i < root->numberOfChildren(); ++i) {
            GVSprite* s = root->childAtIndex(i)->mSpriteOfItem();
            auto* p = s ? dynamic_cast<GVGLPrimitive*>(s->mCastOfSprite()) : nullptr;
            if (!p)
                return false;
            float* c = s->CurrentParameterValues();
            // Placement is written first and the kind's own channels after it, into the same
            // array, so a shape value would win if both touched one channel.
            benchstage::placeInBlock(i, c);
            for (const auto& [channel, value] : kKinds[i / kPerKind].channels)
                c[channel] = value;
            primitives.push_back(p);
        }
        // One frame copies every kind's shape values into the builders'.
        beginFrame();
        // Needed because the geometry benchmarks call the builders directly, without playing the
        // tree. Without this frame the builders would not yet have the shape values written above.
        benchstage::playTree(root.get(), 0, gl.pass());
        ready = true;
        return true;
    }

    // The order matters: first the borrowed pointers, then the tree they point into, and the
    // context last, because GL objects held by casts can be released only while it still exists.
    void close()
    {
        primitives.clear();
        root.reset();
        gl.close();
        gl.closeContext();
    }

    // The cast path and the vertex array floor both start their frames here, so they draw with the
    // same view and with lighting off.
    void beginFrame()
    {
        gl.beginFrame();
        glDisable(GL_LIGHTING);
        gl.storeView();
    }
};

// main hands this to runWithStage. Each benchmark checks both the pointer and ready;
// SinkVerticesPerKind and smoothKind do not, and count on their callers having done so.
Stage* gStage = nullptr;

// ---- the fair floor ---------------------------------------------------------
//
// The same geometry computed in the plainest code: for each kind the loops
// its builders run at 64 slices (the same sin and cos of every step, the
// same triangle normals, the same vertex counts, checked against the sink
// before the run), writing position, normal and coordinate of each vertex
// into one array reserved once. Moves and half turns of faces are written
// into the coordinates, as a person writing it out by hand would.
struct PlainArray {
    std::vector<float> v; // x y z, nx ny nz, s t a vertex; sized once
    size_t used = 0;      // floats written
    void put(float x, float y, float z, const float n[3], float s, float t)
    {
        // Doubles the storage, starting at 1024 floats or 128 vertices. The write pointer is taken
        // after this step because a resize may move the data.
        if (used + 8 > v.size())
            v.resize(std::max<size_t>(2 * v.size(), 1024));
        float* p = v.data() + used;
        used += 8;
        p[0] = x;
        p[1] = y;
        p[2] = z;
        p[3] = n[0];
        p[4] = n[1];
        p[5] = n[2];
        p[6] = s;
        p[7] = t;
    }
    // Keeps the vector at its full size, so after the first round the same geometry is written
    // again without allocating or filling memory.
    void clear() { used = 0; }
    size_t vertexCount() const { return used / 8; }
};

constexpr float kPiF = 3.14159265358979f, kHalfPiF = kPiF / 2.0f, kTwoPiF = 2.0f * kPiF;

// Unit normal of triangle a, b, c as the cross product of b - a and c - a, worked out in double.
// Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1); swapping b and c reverses it. A triangle without
// area gives the zero vector instead of a division by zero.
void PlainNormal(float out[3], const float a[3], const float b[3], const float c[3])
{
    const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double w[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    const double n[3] = {u[1] * w[2] - w[1] * u[2], u[2] * w[0] - w[2] * u[0], u[0] * w[1] - w[0] * u[1]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int i = 0; i < 3; ++i)
        out[i] = length > 0.0 ? static_cast<float>(n[i] / length) : 0.0f;
}

// A disk of n steps from a0 over sweep at z (flip: the back face, turned).
void PlainDisk(PlainArray& out, int n, float a0, float sweep, float inner, float z, bool flip)
{
    const float nz[3] = {0.0f, 0.0f, 1.0f};
    const float f = flip ? -1.0f : 1.0f;
    // The end sample is included, so 64 steps write 65 pairs, or 130 vertices. A closed disk
    // repeats its first pair, and an inner radius of 0 still writes the centre once per sample, so
    // the count depends on n alone.
    for (int i = 0; i <= n; ++i) {
        const float a = a0 + static_cast<float>(i) * sweep / static_cast<float>(n);
        const float c = std::cos(a), s = std::sin(a);
        // Flipping negates x and z, which is a half turn about the y axis. The texture coordinates
        // use the unflipped position and map -1..1 to 0..1, so the centre lands on 0.5, 0.5.
        out.put(f * inner * c, inner * s, f * z, nz, 0.5f + inner * c / 2.0f, 0.5f + inner * s / 2.0f);
        out.put(f * c, s, f * z, nz, 0.5f + c / 2.0f, 0.5f + s / 2.0f);
    }
}

// A side of n steps (two vertices a sample; flat sides sample each step's
// two ends with the step's middle normal).
void PlainSide(PlainArray& out, int n, float a0, float sweep, bool smooth, float radius, float z0, float z1)
{
    // a places the two vertices, m directs their shared normal, and i sets how far along the side
    // the texture coordinate is. Keeping a and m apart lets flat sides use one normal for both
    // ends of a step.
    const auto pair = [&](float a, float m, int i) {
        const float nor[3] = {std::cos(m), std::sin(m), 0.0f};
        const float x = radius * std::cos(a), y = radius * std::sin(a);
        const float st = static_cast<float>(i) / static_cast<float>(n);
        out.put(x, y, z1, nor, st, 1.0f);
        out.put(x, y, z0, nor, st, 0.0f);
    };
    const float step = sweep / static_cast<float>(n);
    // Smooth steps share their samples, giving 2 * (n + 1) vertices; flat ones need both ends of
    // every step, giving 4 * n. At 64 steps that is 130 against 256, so a wrong flag breaks the
    // comparison with the sink.
    if (smooth) {
        for (int i = 0; i <= n; ++i)
            pair(a0 + static_cast<float>(i) * step, a0 + static_cast<float>(i) * step, i);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const float a = a0 + static_cast<float>(i) * step, b = a0 + static_cast<float>(i + 1) * step;
        // Half a step past a: with 64 steps over a full turn, a step is 5.625 degrees and the
        // normal points 2.8125 degrees beyond its start.
        const float m = a + sweep / (2.0f * static_cast<float>(n));
        pair(a, m, i);
        pair(b, m, i + 1);
    }
}

// The corners run counterclockwise seen from +z when x0 < x1. Passing the x bounds the other way
// round makes the quad wind counterclockwise seen from behind.
void PlainQuad(PlainArray& out, float x0, float y0, float x1, float y1, float z)
{
    const float nz[3] = {0.0f, 0.0f, 1.0f};
    out.put(x0, y1, z, nz, 0, 1);
    out.put(x0, y0, z, nz, 0, 0);
    out.put(x1, y0, z, nz, 1, 0);
    out.put(x1, y1, z, nz, 1, 1);
}

void PlainSphere(PlainArray& out, int n, bool smooth)
{
    // Half as many rows as columns, rounded up: 64 slices give 32 rows and 5 would give 3. The
    // surface then takes 64 * 32 * 4 = 8192 vertices, as no corner is shared between cells.
    const int m = (n + 1) / 2;
    const float W = kTwoPiF, U = kPiF, P0 = kHalfPiF;
    for (int i = 0; i < n; ++i) {
        const float qa = static_cast<float>(i) * W / static_cast<float>(n);
        const float qb = static_cast<float>(i + 1) * W / static_cast<float>(n);
        for (int j = 0; j < m; ++j) {
            const float pa = P0 - static_cast<float>(j) * U / static_cast<float>(m);
            const float pb = P0 - static_cast<float>(j + 1) * U / static_cast<float>(m);
            // The corners of one cell by latitude and longitude, going round its edge. In the rows
            // next to the poles two corners coincide, yet four vertices are still written, so the
            // count stays even across rows.
            const float pq[4][2] = {{pa, qa}, {pb, qa}, {pb, qb}, {pa, qb}};
            float pos[4][3], mean[3] = {0, 0, 0};
            for (int c = 0; c < 4; ++c) {
                const float p = pq[c][0], q = pq[c][1];
                pos[c][0] = std::cos(p) * std::cos(q);
                pos[c][1] = std::sin(p);
                pos[c][2] = -std::cos(p) * std::sin(q);
                for (int k = 0; k < 3; ++k)
                    mean[k] += pos[c][k] / 4.0f;
            }
            // On a unit sphere the position is also the normal, which serves the smooth case; a
            // flat cell gives all its corners the mean of the four. The second texture coordinate
            // is 1 at latitude +90 degrees and 0 at -90.
            for (int c = 0; c < 4; ++c)
                out.put(pos[c][0], pos[c][1], pos[c][2], smooth ? pos[c] : mean, pq[c][1] / kTwoPiF - 0.25f,
                        (pq[c][0] + kHalfPiF) / kPiF);
        }
    }
    // The cuts: two meridians and two latitudes, a strip each.
    for (int face = 0; face < 2; ++face)
        PlainDisk(out, m, kHalfPiF, kPiF, 0.0f, 0.0f, face == 1);
    // The bench's sphere is whole, so the latitudes are 90 and 270 degrees and both rings shrink
    // to about a point at the poles. Each step still does its full share of sines, cosines and
    // normals, with 130 vertices a ring.
    for (int face = 0; face < 2; ++face) {
        const float lat = face == 0 ? kHalfPiF : kPiF + kHalfPiF;
        const float c = std::cos(lat), e = std::sin(lat);
        for (int i = 0; i <= n; ++i) {
            const float q = static_cast<float>(i) * W / static_cast<float>(n);
            // The next sample is needed only for the normal; its own vertex is written by the
            // following step.
            const float qn = static_cast<float>(i + 1) * W / static_cast<float>(n);
            const float O[3] = {c * std::cos(q + kPiF), e, -c * std::sin(q + kPiF)};
            const float On[3] = {c * std::cos(qn + kPiF), e, -c * std::sin(qn + kPiF)};
            const float Ip[3] = {0.0f, 0.0f, 0.0f};
            float nrm[3];
            PlainNormal(nrm, O, On, Ip);
            const float cq = std::cos(q), sq = std::sin(q);
            out.put(Ip[0], Ip[1], Ip[2], nrm, 0.5f, 0.5f);
            out.put(O[0], O[1], O[2], nrm, 0.5f + cq / 2.0f, 0.5f + sq / 2.0f);
        }
    }
}

void PlainTorus(PlainArray& out, int n, float thickness, bool smooth)
{
    // 64 slices give 32 steps round the tube, and small counts do not go below 6. Each of the n
    // bands is a strip of 2 * (m + 1) vertices, so 64 slices make 64 * 66 = 4224.
    const int m = n < 12 ? 6 : n / 2;
    // Thickness is a percentage of the outer radius 1, measured across the tube: 30 gives a tube
    // radius of 0.15 on a ring of 0.85, so the torus spans radii 0.7 to 1.0.
    const float k = thickness / 200.0f, R = 1.0f - k;
    for (int i = 0; i < n; ++i) {
        const float q1 = static_cast<float>(i) * kTwoPiF / static_cast<float>(n);
        const float q2 = q1 + kTwoPiF / static_cast<float>(n);
        for (int j = 0; j <= m; ++j) {
            // The quarter turn starts each band on the outer rim: at j = 0 the sine is 1, so rho
            // is R + k and z is about 0.
            const float u = static_cast<float>(j) * kTwoPiF / static_cast<float>(m) + kHalfPiF;
            const float su = std::sin(u), cu = std::cos(u);
            const float rho = R + k * su, z = -k * cu;
            float N1[3] = {std::cos(q1) * su, std::sin(q1) * su, -cu};
            float N2[3] = {std::cos(q2) * su, std::sin(q2) * su, -cu};
            // A flat band gives both its edges the normalised sum of their two normals. The normal
            // still varies round the tube with j, and the vertex count is the same as for the
            // smooth case.
            if (!smooth) {
                float sum[3] = {N1[0] + N2[0], N1[1] + N2[1], N1[2] + N2[2]};
                const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
                for (int c = 0; c < 3; ++c)
                    N1[c] = N2[c] = length > 0.0f ? sum[c] / length : sum[c];
            }
            const float t = static_cast<float>(j) / static_cast<float>(m);
            out.put(rho * std::cos(q1), rho * std::sin(q1), z, N1, q1 / kTwoPiF - 0.25f, t);
            // The second edge is computed from q2 without wrapping, so the last band ends at
            // coordinate 0.75 and does not jump back to -0.25.
            out.put(rho * std::cos(q2), rho * std::sin(q2), z, N2, q2 / kTwoPiF - 0.25f, t);
        }
    }
}

void PlainStar(PlainArray& out, int P, float inner, float emboss, float depth)
{
    const float ri = inner / 100.0f, em = emboss / 100.0f;
    // Point 0 sits at the top, a quarter turn from the x axis. Index P comes back to the same
    // direction one full turn on.
    const auto angle = [&](int i) { return static_cast<float>(i) * kTwoPiF / static_cast<float>(P) + kHalfPiF; };
    for (int face = 0; face < 2; ++face) {
        // The front face is raised by depth; the back stays at 0 and is turned by negating x and
        // z. With emboss 100 and depth 0.2 the two tips lie at z = 1.2 and z = -1.
        const float f = face == 0 ? 1.0f : -1.0f, dz = face == 0 ? depth : 0.0f;
        const float T[3] = {0.0f, 0.0f, em};
        // Two triangles a point, from the tip to the outer point, the inner corner and the next
        // outer point. That is 6 vertices a point, or 768 for both faces at 64 points.
        for (int i = 0; i < P; ++i) {
            const float a = angle(i), an = angle(i + 1), b = a + kPiF / static_cast<float>(P);
            const float O[3] = {std::cos(a), std::sin(a), 0.0f};
            const float On[3] = {std::cos(an), std::sin(an), 0.0f};
            const float Ip[3] = {ri * std::cos(b), ri * std::sin(b), 0.0f};
            float n[3];
            // Normals are taken from the unturned triangle, before f and dz are applied to the
            // vertices.
            PlainNormal(n, T, O, Ip);
            out.put(0.0f, 0.0f, f * em + dz, n, 0.5f, 0.5f);
            out.put(f * O[0], O[1], dz, n, 0.5f + O[0] / 2.0f, 0.5f + O[1] / 2.0f);
            out.put(f * Ip[0], Ip[1], dz, n, 0.5f + Ip[0] / 2.0f, 0.5f + Ip[1] / 2.0f);
            PlainNormal(n, T, Ip, On);
            out.put(0.0f, 0.0f, f * em + dz, n, 0.5f, 0.5f);
            out.put(f * Ip[0], Ip[1], dz, n, 0.5f + Ip[0] / 2.0f, 0.5f + Ip[1] / 2.0f);
            out.put(f * On[0], On[1], dz, n, 0.5f + On[0] / 2.0f, 0.5f + On[1] / 2.0f);
        }
    }
    const float T[3] = {0.0f, 0.0f, depth};
    for (int i = 0; i < P; ++i) {
        // Wraps to point 0 by index, so the last side ends on exactly the same coordinates as the
        // first one starts with.
        const int j = i + 1 < P ? i + 1 : 0;
        const float a = angle(i), aj = angle(j), b = a + kPiF / static_cast<float>(P);
        const float O[3] = {std::cos(a), std::sin(a), 0.0f};
        const float Oj[3] = {std::cos(aj), std::sin(aj), 0.0f};
        const float Ip[3] = {ri * std::cos(b), ri * std::sin(b), 0.0f};
        // Each point covers 1 / P of the texture width, half for each of its two quads. At 64
        // points the last one runs from 63/64 to 1.
        const float si = static_cast<float>(i) / static_cast<float>(P), half = 1.0f / (2.0f * static_cast<float>(P));
        float n[3];
        PlainNormal(n, T, O, Ip);
        out.put(O[0], O[1], depth, n, si, 1.0f);
        out.put(O[0], O[1], 0.0f, n, si, 0.0f);
        out.put(Ip[0], Ip[1], 0.0f, n, si + half, 0.0f);
        out.put(Ip[0], Ip[1], depth, n, si + half, 1.0f);
        PlainNormal(n, T, Ip, Oj);
        out.put(Ip[0], Ip[1], depth, n, si + half, 1.0f);
        out.put(Ip[0], Ip[1], 0.0f, n, si + half, 0.0f);
        out.put(Oj[0], Oj[1], 0.0f, n, si + 2 * half, 0.0f);
        out.put(Oj[0], Oj[1], depth, n, si + 2 * half, 1.0f);
    }
}

// One primitive of a kind, as its builders make it with the bench's shape
// values (the kinds' own defaults otherwise).
void BuildPlain(int kind, int n, bool smooth, PlainArray& out)
{
    // The case numbers are those of the kKinds table, not its row numbers. An unknown number
    // writes nothing, which the vertex check at the end of the run would report.
    switch (kind) {
    case 2: PlainSphere(out, n, smooth); break;
    case 3: // the image: two quads
        PlainQuad(out, -1, -1, 1, 1, 0);
        // The x bounds are swapped to make the back of the image.
        PlainQuad(out, 1, -1, -1, 1, 0);
        break;
    case 4: // the cube: six quads
        // All six faces get the same coordinates. The array is timed and counted but not drawn, so
        // what counts here is the 24 vertices written.
        for (int f = 0; f < 6; ++f)
            PlainQuad(out, -1, -1, 1, 1, 1);
        break;
    case 5: // the cylinder: two caps and the side
        PlainDisk(out, n, kHalfPiF, kTwoPiF, 0.0f, 1.0f, false);
        // Also given z = 1, because the flip negates it and puts this cap at z = -1.
        PlainDisk(out, n, kHalfPiF, kTwoPiF, 0.0f, 1.0f, true);
        PlainSide(out, n, kHalfPiF, kTwoPiF, smooth, 1.0f, -1.0f, 1.0f);
        break;
    case 6: // the tube: two sides and two rings
        // The tube is built from z = 0 to 2. The frame floor moves it down by 1 to centre it.
        PlainSide(out, n, kHalfPiF, kTwoPiF, smooth, 1.0f, 0.0f, 2.0f);
        PlainSide(out, n, kHalfPiF, kTwoPiF, smooth, 0.3f, 0.0f, 2.0f);
        PlainDisk(out, n, kHalfPiF, kTwoPiF, 0.3f, 2.0f, false);
        PlainDisk(out, n, kHalfPiF, kTwoPiF, 0.3f, 0.0f, true);
        break;
    case 8: { // the cake: two caps, two cuts, two sides
        // Channels 51 and 52 as radians: start 0 and a sweep of 270 degrees, about 4.71.
        const float sweep = 270.0f * kPiF / 180.0f;
        PlainDisk(out, n, 0.0f, sweep, 0.2f, 1.0f, false);
        PlainDisk(out, n, 0.0f, sweep, 0.2f, -1.0f, false);
        PlainQuad(out, 0.2f, -1, 1, 1, 0);
        PlainQuad(out, 0.2f, -1, 1, 1, 0);
        PlainSide(out, n, 0.0f, sweep, smooth, 1.0f, -1.0f, 1.0f);
        PlainSide(out, n, 0.0f, sweep, smooth, 0.2f, -1.0f, 1.0f);
        break;
    }
    case 9: { // the cone: two caps, two cuts, the side
        const float sweep = kTwoPiF;
        PlainDisk(out, n, kHalfPiF, sweep, 0.0f, 1.0f, false);
        PlainDisk(out, n, kHalfPiF, sweep, 0.0f, -1.0f, false);
        PlainQuad(out, 0, -1, 1, 1, 0);
        PlainQuad(out, 0, -1, 1, 1, 0);
        PlainSide(out, n, kHalfPiF, sweep, smooth, 1.0f, -1.0f, 1.0f);
        break;
    }
    case 13: PlainTorus(out, n, 30.0f, smooth); break;
    case 14: // the disk: two faces
        PlainDisk(out, n, kHalfPiF, kTwoPiF, 0.0f, 0.0f, false);
        PlainDisk(out, n, kHalfPiF, kTwoPiF, 0.0f, 0.0f, true);
        break;
    // The slice count serves as the number of points here, and 0.2 is channel 60's value of 20
    // divided by 100.
    case 20: PlainStar(out, n, 50.0f, 100.0f, 0.2f); break;
    default: break;
    }
}

// How many vertices the sink gives for the first primitive of each kind.
std::vector<size_t> SinkVerticesPerKind()
{
    std::vector<size_t> counts;
    // One primitive stands for its kind, since all hundred get the same shape values and differ
    // only in placement. k * kPerKind is the first of row k.
    for (size_t k = 0; k < std::size(kKinds); ++k) {
        ArrayGeometrySink sink;
        buildPrimitive(gStage->primitives[k * kPerKind], sink);
        counts.push_back(static_cast<size_t>(sink.vertexCount()));
    }
    return counts;
}

void BM_BuildGeometryThroughTheSink(benchmark::State& state)
{
    if (!gStage || !gStage->ready) {
        state.SkipWithError("no stage");
        return;
    }
    // Kept outside the loops and cleared for each round, so storage it holds on to is reused as it
    // would be in steady running.
    ArrayGeometrySink sink;
    for (int w = 0; w < kWarmUp; ++w) {
        sink.clear();
        for (GVGLPrimitive* p : gStage->primitives)
            buildPrimitive(p, sink);
    }
    // Taken from the last warm-up round; every round builds the same primitives, so it holds for
    // the timed ones too.
    const size_t vertices = static_cast<size_t>(sink.vertexCount());
    for (auto _ : state) {
        sink.clear();
        for (GVGLPrimitive* p : gStage->primitives)
            buildPrimitive(p, sink);
        benchmark::DoNotOptimize(sink.positions.data());
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    // kIsRate divides the total by the measured time, so the count of one round has to be
    // multiplied by the iterations first.
    state.counters["vertices/s"] =
        benchmark::Counter(static_cast<double>(vertices) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BuildGeometryThroughTheSink)->Unit(benchmark::kMillisecond);

void BM_PreparedArrayGeometryFloor(benchmark::State& state)
{
    if (!gStage || !gStage->ready) {
        state.SkipWithError("no stage");
        return;
    }
    // The same vertices, computed once.
    ArrayGeometrySink source;
    // Run once, ahead of the timing, so the loop below measures copying alone, with no sines or
    // normals.
    for (GVGLPrimitive* p : gStage->primitives)
        buildPrimitive(p, source);
    const size_t vertices = static_cast<size_t>(source.vertexCount());
    std::vector<float> positions, normals, coords;
    // clear() keeps the capacity of the three vectors, so after the warm-up they do not
    // reallocate. Each vertex copies 3 + 3 + 2 = 8 floats, as many as PlainArray holds for one.
    const auto write = [&] {
        positions.clear();
        normals.clear();
        coords.clear();
        for (size_t i = 0; i < vertices; ++i) {
            positions.insert(positions.end(), &source.positions[3 * i], &source.positions[3 * i] + 3);
            normals.insert(normals.end(), &source.normals[3 * i], &source.normals[3 * i] + 3);
            coords.insert(coords.end(), &source.texCoords[2 * i], &source.texCoords[2 * i] + 2);
        }
    };
    for (int w = 0; w < kWarmUp; ++w)
        write();
    for (auto _ : state) {
        write();
        benchmark::DoNotOptimize(positions.data());
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["vertices/s"] =
        benchmark::Counter(static_cast<double>(vertices) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PreparedArrayGeometryFloor)->Unit(benchmark::kMillisecond);

// Whether the stage's primitives of kind k have smooth surfaces, as the
// sink path builds them (the sides' sample counts depend on it).
bool smoothKind(size_t k)
{
    // k is a row of kKinds, not a kind number; the first primitive of the row answers for all of
    // it.
    return gStage->primitives[k * kPerKind]->GetSmoothSurface();
}

void BM_ComputedGeometryFloor(benchmark::State& state)
{
    if (!gStage || !gStage->ready) {
        state.SkipWithError("no stage");
        return;
    }
    // Read once before the timing, so that the measured loop makes no calls into the casts.
    bool smooth[std::size(kKinds)] = {};
    for (size_t k = 0; k < std::size(kKinds); ++k)
        smooth[k] = smoothKind(k);
    PlainArray out;
    // Goes through the kinds in the same order as the stage's primitives and builds each a hundred
    // times from scratch. No result is shared between equal primitives, because the sink path
    // computes each one too.
    const auto build = [&out, &smooth] {
        out.clear();
        for (size_t k = 0; k < std::size(kKinds); ++k)
            for (int i = 0; i < kPerKind; ++i)
                BuildPlain(kKinds[k].kind, 64, smooth[k], out);
    };
    for (int w = 0; w < kWarmUp; ++w)
        build();
    for (auto _ : state) {
        build();
        benchmark::DoNotOptimize(out.v.data());
    }
    state.counters["vertices"] = static_cast<double>(out.vertexCount());
    state.counters["vertices/s"] =
        benchmark::Counter(static_cast<double>(out.vertexCount()) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ComputedGeometryFloor)->Unit(benchmark::kMillisecond);

void BM_StageOf1000Primitives(benchmark::State& state)
{
    if (!gStage || !gStage->ready) {
        state.SkipWithError("no OpenGL stage");
        return;
    }
    // Runs on from the warm-up into the timed loop, so each measured frame has a new number and is
    // not a repeat of the last.
    int frame = 0;
    for (int w = 0; w < kWarmUp; ++w) {
        gStage->beginFrame();
        benchstage::playTree(gStage->root.get(), frame++, gStage->gl.pass());
        glFinish();
    }
    for (auto _ : state) {
        gStage->beginFrame();
        benchstage::playTree(gStage->root.get(), frame++, gStage->gl.pass());
        // GL may queue commands and return early. Waiting here puts the drawing itself, and not
        // just the issuing of calls, inside the measured time.
        glFinish();
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StageOf1000Primitives)->Unit(benchmark::kMillisecond);

void BM_PreparedVertexArrayFrameFloor(benchmark::State& state)
{
    if (!gStage || !gStage->ready) {
        state.SkipWithError("no OpenGL stage");
        return;
    }
    // Every face's triangles in world space, from the same transforms the
    // casts apply (with the kinds' own moves of the tube and the star).
    gStage->beginFrame();
    // Playing a frame first gives the casts the placement that ApplyTransformation uses below.
    benchstage::playTree(gStage->root.get(), 0, gStage->gl.pass());
    std::vector<float> vertices, normals;
    for (int i = 0; i < static_cast<int>(gStage->primitives.size()); ++i) {
        GVGLPrimitive* p = gStage->primitives[static_cast<size_t>(i)];
        glPushMatrix();
        // Starting from the identity leaves only the cast's own transform in the matrix that is
        // read back. The view is applied when the array is drawn, so including it here would apply
        // it twice.
        glLoadIdentity();
        p->ApplyTransformation();
        if (dynamic_cast<GVGLTube*>(p))
            glTranslatef(0, 0, -1);
        // Centres the star's depth in the same way; an extrusion of 20 moves it by -0.2.
        if (auto* star = dynamic_cast<GVGLStar*>(p))
            glTranslatef(0, 0, -star->mExtrusion() / 100.0f);
        double m[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, m);
        glPopMatrix();
        for (int f = 0; f < p->mTotSurfaces(); ++f) {
            // A fresh recorder for each face, so that no face is appended twice.
            RecordingGeometrySink rec;
            p->BuildFace(f, rec);
            appendTriangles(rec, m, vertices, normals);
        }
    }
    // Three floats make one vertex. The vectors must not change from here on, as GL reads straight
    // from their memory at each draw.
    const GLsizei count = static_cast<GLsizei>(vertices.size() / 3);
    const auto draw = [&] {
        gStage->beginFrame();
        glColor4f(1, 1, 1, 1);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, vertices.data());
        glNormalPointer(GL_FLOAT, 0, normals.data());
        glDrawArrays(GL_TRIANGLES, 0, count);
        // Client arrays are switched off again after each draw, so this state does not leak into
        // later frames.
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glFinish();
    };
    for (int w = 0; w < kWarmUp; ++w)
        draw();
    for (auto _ : state)
        draw();
    // These frames issued GL calls directly, past the stage's own record of the texture units, so
    // that record is dropped before anything else relies on it.
    gStage->gl.units()->Invalidate();
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    state.counters["triangles"] = static_cast<double>(count / 3);
}
BENCHMARK(BM_PreparedVertexArrayFrameFloor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchstage::runWithStage(argc, argv, gStage, "bench_primitives",
                                    "1,000 primitives of the ten kinds: their geometry built, and drawn offscreen\n"
                                    "through the whole cast path, each against a prepared array.",
                                    [](const benchfigures::MedianCpuReporter& r) {
        std::printf("medians of the repetitions, CPU time (%s):\n", benchfigures::machineLoadText().c_str());
        // Looks up two benchmarks by their registered names, so renaming a function means changing
        // the string here. It prints only when both medians are above zero, which also guards the
        // division: 3.0 ms against 2.0 ms shows as 1.50x. The goal is only printed and does not
        // affect the result of the run.
        const auto ratio = [&r](const char* what, const char* real, const char* floor, bool goal) {
            const double a = r.median(real), b = r.median(floor);
            if (a > 0 && b > 0)
                std::printf("  %s: %.1f ms against %.1f ms, %.2fx%s\n", what, a, b, a / b, goal ? " (goal 1.5x)" : "");
        };
        ratio("geometry through the sink / the same geometry computed in plain code", "BM_BuildGeometryThroughTheSink",
              "BM_ComputedGeometryFloor", true);
        ratio("  beside it, through the sink / its vertices copied from a prepared array",
              "BM_BuildGeometryThroughTheSink", "BM_PreparedArrayGeometryFloor", false);
        ratio("frame of the casts / the same triangles from one vertex array", "BM_StageOf1000Primitives",
              "BM_PreparedVertexArrayFrameFloor", false);
        // The check calls the real builders, so the stage must still be open when this report
        // runs.
        if (gStage && gStage->ready) {
            // The floor must make as many vertices as the sink, kind by kind.
            const std::vector<size_t> sink = SinkVerticesPerKind();
            bool same = true;
            for (size_t k = 0; k < sink.size(); ++k) {
                PlainArray one;
                // Uses the same slice count and smooth flag as the timed floor, in a fresh array,
                // so the count is that of one primitive.
                BuildPlain(kKinds[k].kind, 64, smoothKind(k), one);
                if (one.vertexCount() != sink[k]) {
                    std::printf("    %s: the floor makes %zu vertices, the sink %zu\n", kKinds[k].className,
                                one.vertexCount(), sink[k]);
                    same = false;
                }
            }
            // A NO means that the computed floor did a different amount of work for some kind, and
            // the first ratio above should not be relied on.
            std::printf("    (the computed floor makes the sink's vertex count for every kind: %s)\n", same ? "yes" : "NO");
        }
    });
}
