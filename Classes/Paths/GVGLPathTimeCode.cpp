// The path's flattening and time codes, its placement at a sprite time and
// the motion query of linked sprites. Plain C++: the only GL use is the
// wait for pending drawing before tables are replaced (skipped without a
// context) and the default model-view source.
#include "Classes/Paths/GVGLPath.h"

#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GeometryHelpers.h"

#include <QOpenGLContext>

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// Ties the two time scales together: fine index = sprite time * 30. A duration of 10 gives 11
// entries in the per-frame tables and 301 in the fine one.
constexpr int kFineSamplesPerFrame = 30;

// Truncates toward zero into [lo, hi]; a value that is not a number gives lo.
int clampedTrunc(double v, int lo, int hi)
{
    // The comparison is negated so that a NaN, for which >= is false, leaves here. The cast at the
    // end then sees just values strictly between lo and hi, where conversion to int is defined.
    if (!(v >= lo))
        return lo;
    if (v >= hi)
        return hi;
    return static_cast<int>(v);
}

void pathTimeCodeCopy3(float dst[3], const float src[3])
{
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
}

// Unit vector from a to b; a zero length counts as 1.
void unitFromTo(const float a[3], const float b[3], float out[3])
{
    NormalizedDifference3(b, a, out);
}

// Turns both frame vectors about the axis by the angle (radians), as the
// vector rotation of the geometry helpers does, with one sine and cosine
// for the pair; no turn leaves them exactly as they are.
void turnPair(float a[3], float b[3], const float axis[3], double angle)
{
    if (angle == 0.0)
        return;
    const double c = std::cos(angle), s = std::sin(angle);
    const double kx = axis[0], ky = axis[1], kz = axis[2];
    for (float* v : {a, b}) {
        const double vx = v[0], vy = v[1], vz = v[2];
        // Rodrigues' formula: v*cos + (k x v)*sin + k*(k.v)*(1 - cos), valid for a unit axis k.
        // About z by 90 degrees, (1,0,0) gives the cross product (0,1,0) and ends there. The
        // components are copied to doubles first, so v can be overwritten in place.
        const double kDotV = kx * vx + ky * vy + kz * vz;
        const double cx = ky * vz - kz * vy;
        const double cy = kz * vx - kx * vz;
        const double cz = kx * vy - ky * vx;
        v[0] = static_cast<float>(vx * c + cx * s + kx * kDotV * (1.0 - c));
        v[1] = static_cast<float>(vy * c + cy * s + ky * kDotV * (1.0 - c));
        v[2] = static_cast<float>(vz * c + cz * s + kz * kDotV * (1.0 - c));
    }
}

// Parallel inputs have a zero cross product and so no usable direction; CarryCrossSectionFrames
// picks another up vector for that reason. The callers pass an out array separate from both
// inputs.
void crossUnit(float out[3], const float a[3], const float b[3])
{
    CrossProduct3(out, a, b);
    NormalizeVector3(out);
}

// Matrices of the GL matrix stack, built on the CPU.
using M4 = std::array<double, 16>;

M4 identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Column-major, as GL stores it: the offsets sit in elements 12 to 14.
M4 translation(double x, double y, double z)
{
    M4 m = identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

M4 scaling(double x, double y, double z)
{
    M4 m = identity();
    m[0] = x;
    m[5] = y;
    m[10] = z;
    return m;
}

// glRotate: angle in degrees about a unit axis.
M4 rotation(double degrees, double x, double y, double z)
{
    const double a = degrees * M_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a), t = 1.0 - c;
    // Starting from the identity leaves the last row and column untouched. For 90 degrees about y,
    // c is 0 and s is 1, so m[2] becomes -1 and m[8] becomes 1: the x axis turns to -z.
    M4 m = identity();
    m[0] = x * x * t + c;
    m[1] = y * x * t + z * s;
    m[2] = x * z * t - y * s;
    m[4] = x * y * t - z * s;
    m[5] = y * y * t + c;
    m[6] = y * z * t + x * s;
    m[8] = x * z * t + y * s;
    m[9] = y * z * t - x * s;
    m[10] = z * z * t + c;
    return m;
}

M4 operator*(const M4& a, const M4& b)
{
    M4 out{};
    MultiplyMatrix4x4(out.data(), a.data(), b.data());
    return out;
}

// The first sample from index from on whose length reaches target; the
// sample count when none does.
int firstSampleAtLeast(const std::vector<GVGLPath::TimeCodeSample>& samples, double target, int from)
{
    const int P = static_cast<int>(samples.size());
    // Callers pass their previous hit minus one, which is negative at the start. Their targets
    // grow from call to call, so resuming there makes the filling of a whole table cost about one
    // pass over the samples.
    int j = std::max(from, 0);
    while (j < P && !(samples[static_cast<size_t>(j)].length >= target))
        ++j;
    return j;
}

} // namespace

// ---- tables

float GVGLPath::SpriteDuration() const
{
    // Without a sprite the duration reads as 0 and ends up as one frame. The negated test below
    // sends a NaN the same way.
    const float d = m_mSprite ? m_mSprite->duration() : 0.0f;
    // A sprite of less than one frame still has one frame of tables.
    if (!(d >= 1.0f))
        return 1.0f;
    // The upper bound keeps a huge duration from sizing the tables without limit.
    return std::min(d, static_cast<float>(kMaxTimeCodeFrames));
}

// The animated parameters take precedence. The fallback array holds one set of values, so the time
// is ignored there, and with neither source the slot reads 0.
float GVGLPath::ParameterAt(int slot, int spriteTime) const
{
    if (m_mParams)
        return m_mParams->GetAnimatedParameter(slot, spriteTime);
    return m_mTimeParameters ? m_mTimeParameters[slot] : 0.0f;
}

void GVGLPath::WaitForPendingDrawing()
{
    if (QOpenGLContext::currentContext())
        glFinish();
}

// Releasing first matters: it waits for pending drawing before the storage is replaced. This sizes
// and zeroes the tables; MakePathCode fills them.
void GVGLPath::InitTimeCode()
{
    ReleaseTimeCode();
    const float d = SpriteDuration();
    // One more than the duration, so that frame 0 and the end frame both have an entry. A duration
    // of 10.5 gives 11 frame entries and 315 + 1 = 316 fine ones. As SpriteDuration is at least 1,
    // there are at least 2 and 31.
    const int n = static_cast<int>(d) + 1;
    const int m = static_cast<int>(std::trunc(static_cast<double>(d) * kFineSamplesPerFrame)) + 1;
    // New tables are all zeros: a table not built yet reads as the start.
    m_mPathsTimeCode.assign(static_cast<size_t>(n), TimeCodeSample());
    m_mLinkPoints.assign(static_cast<size_t>(n), TimeCodeSample());
    m_mLinkPointsA.assign(static_cast<size_t>(m), TimeCodeSample());
}

// Empty tables are also the signal by which CalculatePositionAtSpriteTime and GetLinkedPoint
// decline to work.
void GVGLPath::ReleaseTimeCode()
{
    WaitForPendingDrawing();
    m_mPathsTimeCode.clear();
    m_mLinkPoints.clear();
    m_mLinkPointsA.clear();
}

// A line profile is held at the fine tolerance whatever is asked for. The value decides more than
// smoothness: the fine table is filled at 1 or below, and placement reads the per-frame link
// points above that.
void GVGLPath::SetGranularity(int granularity)
{
    m_mGranularity = m_mPathProfileKind == kProfileLine ? 1.0f : static_cast<float>(granularity);
}

// The full rebuild, for a change that can alter the table sizes, such as the duration.
// UpdateTimeCodeLength refills the tables at their present size.
void GVGLPath::MakeParametersCode()
{
    if (m_mVBOReady) {
        WaitForPendingDrawing();
        m_mVBOReady = false;
    }
    InitTimeCode();
    MakePathCode();
}

// Refills the existing tables after a change of the path's shape. The extent comes last because it
// is taken from the samples that MakePathCode has just written.
void GVGLPath::UpdateTimeCodeLength()
{
    if (m_mVBOReady) {
        WaitForPendingDrawing();
        m_mVBOReady = false;
    }
    CalculateDistanceControlPoints();
    MakePathCode();
    CalculateMinMaxSize();
}

void GVGLPath::MakePathCode()
{
    DoPolyline();
    if (m_mSprite)
        m_mSprite->ResetSpriteTime();
    // No frame time equals -1, so the next CalculatePositionAtSpriteTime recomputes instead of
    // returning early for an unchanged time.
    m_mSpriteTime = -1;
    CreateLists();
}

void GVGLPath::CalculateMinMaxSize()
{
    for (int i = 0; i < 3; ++i) {
        // Inverted bounds, so that the first sample within a million units replaces both. With an
        // empty table they stay inverted, the minimum above the maximum.
        m_mSizeMin[i] = 1e6f;
        m_mSizeMax[i] = -1e6f;
    }
    for (const TimeCodeSample& s : m_mPathsTimeCode) {
        for (int i = 0; i < 3; ++i) {
            m_mSizeMin[i] = std::min(m_mSizeMin[i], s.point[i]);
            m_mSizeMax[i] = std::max(m_mSizeMax[i], s.point[i]);
        }
    }
}

// Not a pure test: when no path has two nodes, and so no segment exists, it also clears the
// tables. A false answer guarantees at least one segment, on which the later steps of DoPolyline
// rely.
bool GVGLPath::CheckEmptyPolyline()
{
    for (const PathRecord& p : m_mBezierPath) {
        if (p.count() >= 2)
            return false;
    }
    FillWithEmptyPolyline();
    return true;
}

// Overwrites the entries in place and keeps the table sizes, so indices computed from the sprite
// time stay within bounds for an empty path.
void GVGLPath::FillWithEmptyPolyline()
{
    for (auto* table : {&m_mPathsTimeCode, &m_mLinkPoints}) {
        for (TimeCodeSample& s : *table) {
            std::fill(std::begin(s.point), std::end(s.point), 0.0f);
            std::fill(std::begin(s.tangent), std::end(s.tangent), 0.0f);
            s.pathEnd = false;
        }
    }
    for (TimeCodeSample& s : m_mLinkPointsA) {
        std::fill(std::begin(s.point), std::end(s.point), 0.0f);
        std::fill(std::begin(s.tangent), std::end(s.tangent), 0.0f);
        std::fill(std::begin(s.frameT), std::end(s.frameT), 0.0f);
        std::fill(std::begin(s.frameN2), std::end(s.frameN2), 0.0f);
        std::fill(std::begin(s.frameN1), std::end(s.frameN1), 0.0f);
        s.an = 0.0f;
    }
}

// Sums the straight distances between neighbouring anchors. Handles are ignored, so a curved path
// measures short, and the gaps between separate paths are not counted. DoPolyline needs just this
// estimate to choose its tolerance before flattening.
double GVGLPath::GetRoughLengthOfPaths() const
{
    double rough = 0.0;
    for (const PathRecord& p : m_mBezierPath) {
        for (size_t k = 1; k < p.nodes.size(); ++k)
            rough += Distance3(p.nodes[k - 1].po, p.nodes[k].po);
    }
    return rough;
}

// ---- evaluators

void GVGLPath::GetCurvePointAtTime(float t, float point[3])
{
    // The Bernstein weights of a cubic; they sum to 1, and at t = 0.5 they are 0.125, 0.375, 0.375
    // and 0.125. The curve is read from the members pS, c1, c2 and pE, so these must be loaded
    // before the call.
    const float u = 1.0f - t;
    const float b0 = u * u * u, b1 = 3.0f * t * u * u, b2 = 3.0f * t * t * u, b3 = t * t * t;
    for (int i = 0; i < 3; ++i)
        point[i] = b0 * pS[i] + b1 * c1[i] + b2 * c2[i] + b3 * pE[i];
}

void GVGLPath::GetTangentAtTime(double t, float point[3])
{
    // With both handles on the start the curve is straight and its derivative vanishes at t = 0,
    // so the chord gives the direction. The next test does the same for both handles on the end.
    if (PointsCoincide(pS, c1) && PointsCoincide(c1, c2)) {
        unitFromTo(pS, pE, point);
        return;
    }
    if (PointsCoincide(c1, c2) && PointsCoincide(c2, pE)) {
        unitFromTo(pS, pE, point);
        return;
    }
    // With one handle on its anchor the derivative shrinks to zero at that end and normalizing it
    // would be unreliable. The direction to or from the other handle is the limit there; the start
    // is treated alike below.
    if (1.0 - t < 0.01 && PointsCoincide(c2, pE)) {
        unitFromTo(c1, pE, point);
        return;
    }
    if (t <= 0.01 && PointsCoincide(pS, c1)) {
        unitFromTo(pS, c2, point);
        return;
    }
    // The derivative of the cubic, collected per control point: a belongs to c1 and b to pS. The
    // four weights sum to 0; at t = 0.5 they are -0.75, -0.75, 0.75 and 0.75.
    const double a = 3.0 - 12.0 * t + 9.0 * t * t;
    const double b = -3.0 + 6.0 * t - 3.0 * t * t;
    const double c = 6.0 * t - 9.0 * t * t;
    const double d = 3.0 * t * t;
    for (int i = 0; i < 3; ++i)
        point[i] = static_cast<float>(a * c1[i] + b * pS[i] + c * c2[i] + d * pE[i]);
    NormalizeVector3(point);
}

// Leaves the nodes in the shared members pS, c1, c2 and pE after the call. DoPolylineRecursive
// uses this to ask for a tangent of the same curve without loading it again.
void GVGLPath::GetCurvePointAtTimeWithNode(const float nodes[4][3], float t, float point[3])
{
    pathTimeCodeCopy3(pS, nodes[0]);
    pathTimeCodeCopy3(c1, nodes[1]);
    pathTimeCodeCopy3(c2, nodes[2]);
    pathTimeCodeCopy3(pE, nodes[3]);
    GetCurvePointAtTime(t, point);
}

void GVGLPath::GetCurveTangentAtTimeWithNode(const float nodes[4][3], double t, float point[3])
{
    pathTimeCodeCopy3(pS, nodes[0]);
    pathTimeCodeCopy3(c1, nodes[1]);
    pathTimeCodeCopy3(c2, nodes[2]);
    pathTimeCodeCopy3(pE, nodes[3]);
    GetTangentAtTime(t, point);
}

void GVGLPath::SubdivideBezierAtT(const float bez[4][3], float bezA[4][3], float bezB[4][3], float t)
{
    for (int i = 0; i < 3; ++i) {
        const float p01 = bez[0][i] + (bez[1][i] - bez[0][i]) * t;
        const float p12 = bez[1][i] + (bez[2][i] - bez[1][i]) * t;
        const float p23 = bez[2][i] + (bez[3][i] - bez[2][i]) * t;
        const float p012 = p01 + (p12 - p01) * t;
        const float p123 = p12 + (p23 - p12) * t;
        const float mid = p012 + (p123 - p012) * t;
        bezA[0][i] = bez[0][i];
        bezA[1][i] = p01;
        bezA[2][i] = p012;
        bezA[3][i] = mid;
        bezB[0][i] = mid;
        bezB[1][i] = p123;
        bezB[2][i] = p23;
        bezB[3][i] = bez[3][i];
    }
}

// Splits the curve in half until each piece is short and flat, appends the pieces in order along
// the curve and returns the sum of their chords. That sum, not the true arc length, is the path
// length used everywhere in the tables.
double GVGLPath::DoPolylineRecursive(const float bez[4][3], int depth)
{
    const float chord = Distance3(bez[0], bez[3]);
    float mid[3];
    GetCurvePointAtTimeWithNode(bez, 0.5f, mid);
    float dir[3];
    unitFromTo(bez[3], bez[0], dir);
    // Flatness is measured at the middle alone. An S-shaped curve can have its middle on the chord
    // and a deviation of 0; the separate limit on the chord length still splits it while it is
    // long.
    const float dev = DistancePointToLine(mid, dir, bez[0]);
    // Subdivision stops within the tolerance, and in any case at the
    // depth and piece bounds (values that never get within it).
    const bool flatEnough = (chord <= m_mGranularity && dev <= m_mGranularity) || !(chord == chord)
                            || depth >= kMaxSubdivisionDepth || mPolylinePieces >= kMaxPolylinePieces;
    // Each call that stops here adds one piece, also when a bound forced the stop. The polyline
    // therefore still runs to the end of the curve, only more coarsely.
    if (flatEnough) {
        PolylineSegment piece;
        pathTimeCodeCopy3(piece.start, bez[0]);
        pathTimeCodeCopy3(piece.end, bez[3]);
        // Works on the curve that the midpoint evaluation above loaded into the members. Another
        // evaluation placed in between would give this piece a foreign tangent.
        GetTangentAtTime(0.5, piece.tangent);
        piece.pathIndex = mPathProcessed;
        piece.nodeIndex = mNodeProcessed;
        m_mPolyline.push_back(piece);
        ++mPolylinePieces;
        return chord;
    }
    float a[4][3], b[4][3];
    SubdivideBezierAtT(bez, a, b, 0.5f);
    // The first half has its own statement because the order of evaluation within one sum is
    // unspecified, and the pieces must be appended from start to end.
    const double first = DoPolylineRecursive(a, depth + 1);
    return first + DoPolylineRecursive(b, depth + 1);
}

// ---- the rebuild

void GVGLPath::DoPolyline()
{
    if (CheckEmptyPolyline()) {
        m_mEmptyPolyline = true;
        m_mPolylineLength = 0.0;
        return;
    }
    m_mEmptyPolyline = false;
    const int N = static_cast<int>(m_mPathsTimeCode.size());
    const int M = static_cast<int>(m_mLinkPointsA.size());
    // The step lengths below divide by N - 1 and M - 1, so released tables are left alone.
    if (N < 2 || M < 2)
        return;

    // At the fine tolerance a short path over many frames is flattened
    // more finely, so that every frame has its own piece.
    if (m_mGranularity == 1.0f) {
        const double rough = GetRoughLengthOfPaths();
        // A path of about 60 units over 121 frames gives 60 / 120 = 0.5, which becomes the
        // tolerance. A zero length is excluded below, since no piece could meet a zero tolerance
        // before the depth or piece bound.
        const double perFrame = rough / (N - 1);
        if (perFrame < m_mGranularity && perFrame > 0.0)
            m_mGranularity = static_cast<float>(perFrame);
    }

    // The order is fixed. Flattening supplies the pieces and node tangents, sampling the end
    // frames, the end frames the twist, and the twist the cross-section frames. The fine table
    // comes last, as it turns frames that CarryCrossSectionFrames has put into it.
    FlattenPaths();
    double L = 0.0;
    const std::vector<TimeCodeSample> samples = PolylineSamples(L);
    m_mPolylineLength = L;
    m_mPolylineStepLenght = L / (N - 1);
    SampleFrames(samples, L);
    SetEndFramesAndTwist(samples);
    CarryCrossSectionFrames();

    // The fine table, at the fine tolerance only.
    m_mLinkStepLenght = L / (M - 1);
    if (m_mGranularity <= 1.0f)
        FillFineTable(samples, L);
    // The pieces are needed just for the rebuild. Clearing alone would keep their memory reserved.
    m_mPolyline.clear();
    m_mPolyline.shrink_to_fit();
}

// Flattens every segment, in order, into m_mPolyline; each node keeps its
// length along the paths and its tangent. End frames are found later.
void GVGLPath::FlattenPaths()
{
    m_mPolyline.clear();
    mPolylinePieces = 0;
    // Runs on across all paths, so the jump from one path to the next adds no length.
    double L = 0.0;
    for (int p = 0; p < mTotPaths(); ++p) {
        std::vector<PathNode>& nodes = m_mBezierPath[static_cast<size_t>(p)].nodes;
        for (PathNode& n : nodes)
            n.endFrame = -1;
        for (int k = 0; k + 1 < static_cast<int>(nodes.size()); ++k) {
            PathNode& a = nodes[static_cast<size_t>(k)];
            PathNode& b = nodes[static_cast<size_t>(k + 1)];
            const float bez[4][3] = {{a.po[0], a.po[1], a.po[2]},
                                     {a.c1[0], a.c1[1], a.c1[2]},
                                     {a.c2[0], a.c2[1], a.c2[2]},
                                     {b.po[0], b.po[1], b.po[2]}};
            a.le = L;
            GetCurveTangentAtTimeWithNode(bez, 0.0, a.tangent);
            // Inner nodes take the tangent of the segment they start. The last node starts none,
            // so it gets the end tangent of the segment that reaches it.
            if (k + 2 == static_cast<int>(nodes.size()))
                GetCurveTangentAtTimeWithNode(bez, 1.0, b.tangent);
            // Set before the recursion, because every piece copies these two indices.
            mPathProcessed = p;
            mNodeProcessed = k;
            L += DoPolylineRecursive(bez);
            b.le = L;
        }
        // Cumulative, not the path's own length: paths of 100 and 50 units get 100 and 150. A path
        // with a single node repeats the value before it.
        m_mBezierPath[static_cast<size_t>(p)].length = L;
    }
}

// The polyline's samples: each piece's start, then the end of the last;
// L becomes the polyline's length.
std::vector<GVGLPath::TimeCodeSample> GVGLPath::PolylineSamples(double& L)
{
    std::vector<TimeCodeSample> samples;
    samples.reserve(m_mPolyline.size() + 1);
    double along = 0.0;
    for (const PolylineSegment& piece : m_mPolyline) {
        TimeCodeSample s;
        pathTimeCodeCopy3(s.point, piece.start);
        // This tangent was taken at the middle of the piece, while the point is its start.
        pathTimeCodeCopy3(s.tangent, piece.tangent);
        s.length = along;
        s.nodeIndex = piece.nodeIndex;
        s.pathIndex = piece.pathIndex;
        samples.push_back(s);
        along += Distance3(piece.start, piece.end);
    }
    {
        // DoPolyline has ruled out an empty polyline, and a piece belongs to a segment, so the
        // node after it exists. The closing sample carries that node's own index, from which
        // SetEndFramesAndTwist reads the final twist.
        const PolylineSegment& lastPiece = m_mPolyline.back();
        const PathNode& after =
            m_mBezierPath[static_cast<size_t>(lastPiece.pathIndex)].nodes[static_cast<size_t>(lastPiece.nodeIndex + 1)];
        TimeCodeSample s;
        pathTimeCodeCopy3(s.point, after.po);
        pathTimeCodeCopy3(s.tangent, after.tangent);
        s.length = along;
        s.nodeIndex = lastPiece.nodeIndex + 1;
        s.pathIndex = lastPiece.pathIndex;
        samples.push_back(s);
        L = along;
        // The recursion added the same chords in another order, so its sum may differ by rounding.
        // Storing L makes the path's length agree with the last sample.
        m_mBezierPath[static_cast<size_t>(lastPiece.pathIndex)].length = L;
    }
    return samples;
}

// Per frame: the link point at slot 69, and uniform samples.
void GVGLPath::SampleFrames(const std::vector<TimeCodeSample>& samples, double L)
{
    const int N = static_cast<int>(m_mPathsTimeCode.size());
    const int P = static_cast<int>(samples.size());
    int previousHit = -1;
    for (int k = 0; k < N; ++k) {
        TimeCodeSample& sample = m_mPathsTimeCode[static_cast<size_t>(k)];
        sample.pathEnd = false;

        // The slot is a percentage of the whole length. Exactly 100 stays at the end, while more
        // wraps round: 250 gives 2.5 and then 0.5, the middle.
        double x = ParameterAt(69, k) * 0.01;
        if (x > 1.0)
            x = std::fmod(x, 1.0);
        const double d = x * L;
        // Lengths never decrease: the first that reaches d by bisection.
        const auto hit = std::lower_bound(samples.begin(), samples.end(), d,
                                          [](const TimeCodeSample& s, double v) { return s.length < v; });
        if (hit != samples.end()) {
            // The sample is taken as it is, without interpolation, so precision follows the piece
            // length. The length stored here is what GetLinkedPoint later reads as the distance
            // travelled at this frame.
            TimeCodeSample& link = m_mLinkPoints[static_cast<size_t>(k)];
            pathTimeCodeCopy3(link.point, hit->point);
            pathTimeCodeCopy3(link.tangent, hit->tangent);
            link.length = hit->length;
        }

        const double target = k * m_mPolylineStepLenght;
        const int j = firstSampleAtLeast(samples, target, previousHit - 1);
        // In the last frame rounding can push k times the step just past L, so that no sample
        // reaches it. The entry is skipped here, and SetEndFramesAndTwist writes the end point.
        if (j >= P)
            continue;
        const TimeCodeSample& found = samples[static_cast<size_t>(j)];
        // Without this the frame before the jump would stop short of the anchor, and the pathEnd
        // mark tells where the old path stops.
        if (k > 0 && previousHit >= 0 && found.pathIndex != samples[static_cast<size_t>(previousHit)].pathIndex) {
            // A jump to the next path: the last sample of the old path ends
            // on its last anchor, the new one starts on the next's first.
            const int oldPath = samples[static_cast<size_t>(previousHit)].pathIndex;
            const PathNode& last = m_mBezierPath[static_cast<size_t>(oldPath)].nodes.back();
            TimeCodeSample& before = m_mPathsTimeCode[static_cast<size_t>(k - 1)];
            pathTimeCodeCopy3(before.point, last.po);
            pathTimeCodeCopy3(before.tangent, last.tangent);
            before.pathEnd = true;
            pathTimeCodeCopy3(sample.point, m_mBezierPath[static_cast<size_t>(found.pathIndex)].nodes.front().po);
            pathTimeCodeCopy3(sample.tangent, found.tangent);
        } else {
            pathTimeCodeCopy3(sample.point, found.point);
            pathTimeCodeCopy3(sample.tangent, found.tangent);
        }
        sample.nodeIndex = found.nodeIndex;
        sample.pathIndex = found.pathIndex;
        sample.length = found.length;
        if (k > 0) {
            const TimeCodeSample& before = m_mPathsTimeCode[static_cast<size_t>(k - 1)];
            // The earlier segment ends at the first frame that lies beyond it. With two segments
            // of 100 units and 11 frames the step is 20, so frame 5 is the first in the second
            // segment and the first segment's end frame is 5. Segments that no frame fell in keep
            // -1.
            if (before.nodeIndex != sample.nodeIndex || before.pathIndex != sample.pathIndex) {
                if (before.pathIndex >= 0 && before.pathIndex < mTotPaths()) {
                    auto& nodes = m_mBezierPath[static_cast<size_t>(before.pathIndex)].nodes;
                    if (before.nodeIndex >= 0 && before.nodeIndex < static_cast<int>(nodes.size()))
                        nodes[static_cast<size_t>(before.nodeIndex)].endFrame = k;
                }
            }
        }
        previousHit = j;
    }
}

// End frames of the segments no sample fell in, then the twist.
void GVGLPath::SetEndFramesAndTwist(const std::vector<TimeCodeSample>& samples)
{
    const int N = static_cast<int>(m_mPathsTimeCode.size());
    int lastPathWithSegments = -1;
    for (int p = 0; p < mTotPaths(); ++p) {
        if (m_mBezierPath[static_cast<size_t>(p)].count() >= 2)
            lastPathWithSegments = p;
    }
    {
        // The node before the last one starts the final segment. No later segment follows to set
        // its end frame, so it gets the last frame.
        auto& nodes = m_mBezierPath[static_cast<size_t>(lastPathWithSegments)].nodes;
        nodes[nodes.size() - 2].endFrame = N - 1;
    }
    int previousEnd = 0;
    for (PathRecord& p : m_mBezierPath) {
        for (int k = 0; k + 1 < p.count(); ++k) {
            PathNode& n = p.nodes[static_cast<size_t>(k)];
            // A segment that was skipped takes the end of the one before it and so spans no
            // frames.
            if (n.endFrame < 0)
                n.endFrame = previousEnd;
            previousEnd = n.endFrame;
        }
    }
    int e = 0;
    for (PathRecord& p : m_mBezierPath) {
        for (int k = 0; k + 1 < p.count(); ++k) {
            const PathNode& a = p.nodes[static_cast<size_t>(k)];
            const PathNode& b = p.nodes[static_cast<size_t>(k + 1)];
            const int end = std::min(a.endFrame, N);
            // Interpolates an linearly over the segment's frames: from 0 to 90 over frames 0 to
            // 30, frame 10 gets 30. For a segment without frames the loop does not run, which also
            // avoids dividing by zero.
            for (int s = 0; e + s < end; ++s)
                m_mPathsTimeCode[static_cast<size_t>(e + s)].an =
                    a.an + static_cast<float>(s) * (b.an - a.an) / static_cast<float>(a.endFrame - e);
            e = a.endFrame;
        }
    }
    {
        // Both ends are pinned to the polyline's ends, whatever rounding did during sampling. The
        // last frame also needs its an here, because the loop above stops before each end frame.
        TimeCodeSample& first = m_mPathsTimeCode.front();
        pathTimeCodeCopy3(first.point, samples.front().point);
        pathTimeCodeCopy3(first.tangent, samples.front().tangent);
        TimeCodeSample& last = m_mPathsTimeCode.back();
        const TimeCodeSample& end = samples.back();
        pathTimeCodeCopy3(last.point, end.point);
        pathTimeCodeCopy3(last.tangent, end.tangent);
        last.an = m_mBezierPath[static_cast<size_t>(end.pathIndex)].nodes[static_cast<size_t>(end.nodeIndex)].an;
    }
}

// Cross-section frames carried along the samples, turned by the twist.
void GVGLPath::CarryCrossSectionFrames()
{
    const int N = static_cast<int>(m_mPathsTimeCode.size());
    const int M = static_cast<int>(m_mLinkPointsA.size());
    float up[3] = {0.0f, 1.0f, 0.0f};
    float T[3], N1[3], N2[3];
    pathTimeCodeCopy3(T, m_mPathsTimeCode.front().tangent);
    CrossProduct3(N1, T, up);
    // A tangent along y has no cross product with the up vector, so there would be no direction to
    // start from.
    if (std::fabs(N1[0]) + std::fabs(N1[1]) + std::fabs(N1[2]) < 1e-6f) {
        // A start along the up axis: another up.
        const float z[3] = {0.0f, 0.0f, 1.0f};
        CrossProduct3(N1, T, z);
    }
    NormalizeVector3(N1);
    crossUnit(N2, T, N1);
    float previousAngle = 0.0f;
    for (int k = 0; k < N; ++k) {
        pathTimeCodeCopy3(T, m_mPathsTimeCode[static_cast<size_t>(k)].tangent);
        // Carries the previous frame on: N1 loses its part along the new tangent and N2 follows
        // from it. Deriving each frame from the one before, rather than from the up vector, keeps
        // the section from flipping where the path turns vertical.
        crossUnit(N2, N1, T);
        crossUnit(N1, T, N2);
        TimeCodeSample& link = m_mLinkPoints[static_cast<size_t>(k)];
        pathTimeCodeCopy3(link.frameT, T);
        pathTimeCodeCopy3(link.frameN2, N2);
        pathTimeCodeCopy3(link.frameN1, N1);
        const float angle = -(m_mPathsTimeCode[static_cast<size_t>(k)].an * kDegreesToRadians);
        // Turns the copies in the table, not N1 and N2 themselves. Otherwise the twist of each
        // frame would be added to all frames after it.
        turnPair(link.frameN2, link.frameN1, T, angle);
        if (k > 0) {
            const TimeCodeSample& before = m_mLinkPoints[static_cast<size_t>(k - 1)];
            for (int s = 0; s < kFineSamplesPerFrame; ++s) {
                // Frame k fills the 30 fine entries before it, so k = 3 writes 60 to 89. Each
                // starts with the twisted frame of k - 1 and keeps in an the part still to turn,
                // in radians here: for a change of -0.3, s = 10 gives -0.1. FillFineTable applies
                // it.
                const int i = kFineSamplesPerFrame * (k - 1) + s;
                if (i >= M)
                    break;
                TimeCodeSample& fine = m_mLinkPointsA[static_cast<size_t>(i)];
                pathTimeCodeCopy3(fine.frameN2, before.frameN2);
                pathTimeCodeCopy3(fine.frameN1, before.frameN1);
                fine.an = static_cast<float>(s) * (angle - previousAngle) / kFineSamplesPerFrame;
            }
        }
        previousAngle = angle;
    }
}

// The fine table: samples at even lengths, their frames from the link
// points'.
void GVGLPath::FillFineTable(const std::vector<TimeCodeSample>& samples, double L)
{
    const int M = static_cast<int>(m_mLinkPointsA.size());
    const int P = static_cast<int>(samples.size());
    int hit = 0;
    for (int i = 0; i < M; ++i) {
        // At the last entry the ratio is exactly 1, so the target is L itself and the final sample
        // reaches it.
        const double target = static_cast<double>(static_cast<float>(i) / static_cast<float>(M - 1)) * L;
        const int j = firstSampleAtLeast(samples, target, hit - 1);
        if (j >= P)
            continue;
        hit = j;
        const TimeCodeSample& found = samples[static_cast<size_t>(j)];
        TimeCodeSample& fine = m_mLinkPointsA[static_cast<size_t>(i)];
        pathTimeCodeCopy3(fine.point, found.point);
        pathTimeCodeCopy3(fine.tangent, found.tangent);
        pathTimeCodeCopy3(fine.frameT, found.tangent);
        fine.length = found.length;
        // The turn is about the fine sample's own tangent, which is known only now;
        // CarryCrossSectionFrames had just the frame and the angle.
        turnPair(fine.frameN2, fine.frameN1, fine.frameT, fine.an);
    }
    // The ends take the link points' frames so that both tables agree there. For the last entry
    // this is essential: CarryCrossSectionFrames stops before it and leaves it without a frame.
    TimeCodeSample& first = m_mLinkPointsA.front();
    const TimeCodeSample& firstLink = m_mLinkPoints.front();
    pathTimeCodeCopy3(first.frameT, firstLink.frameT);
    pathTimeCodeCopy3(first.frameN2, firstLink.frameN2);
    pathTimeCodeCopy3(first.frameN1, firstLink.frameN1);
    TimeCodeSample& last = m_mLinkPointsA.back();
    const TimeCodeSample& lastLink = m_mLinkPoints.back();
    pathTimeCodeCopy3(last.frameT, lastLink.frameT);
    pathTimeCodeCopy3(last.frameN2, lastLink.frameN2);
    pathTimeCodeCopy3(last.frameN1, lastLink.frameN1);
}

// ---- placement and motion

void GVGLPath::CalculatePositionAtSpriteTime(int time)
{
    if (!mCanDraw)
        return;
    if (mDetectClickOnPoint()) {
        if (m_mPathsTimeCode.empty())
            return;
        // Click detection repeats the placement even when the time is the same.
        m_mSpriteTime = -1;
    } else if (time == m_mSpriteTime || m_mPathsTimeCode.empty() || !m_mParams) {
        return;
    }
    if (!m_mParams)
        return;
    m_mParams->UpdateFrameValues(time);
    const float* p = m_mTimeParameters;
    if (p) {
        mSizeW2 = p[6] / mSizeScaleFactor;
        mSizeH2 = p[7] / mSizeScaleFactor;
        mSizeD2 = p[8] / mSizeScaleFactor;
    }
    const int M = static_cast<int>(m_mLinkPointsA.size());
    // The product is formed as long long because a large time multiplied by 30 could overflow an
    // int. An index requested by GetLinkedPoint takes precedence over the time.
    const long long index =
        m_mRecalculateLinkPoint != -1 ? m_mRecalculateLinkPoint : static_cast<long long>(time) * kFineSamplesPerFrame;
    // A time outside the table leaves the previous placement as it was.
    if (index < 0 || index >= M)
        return;
    const int i = static_cast<int>(index);
    // Above the fine tolerance the fine table has no points, so the index is reduced to its frame:
    // 95 / 30 gives link point 3.
    const TimeCodeSample& source = m_mGranularity <= 1.0f
                                       ? m_mLinkPointsA[static_cast<size_t>(i)]
                                       : m_mLinkPoints[static_cast<size_t>(std::min(
                                             i / kFineSamplesPerFrame, static_cast<int>(m_mLinkPoints.size()) - 1))];
    const float half[3] = {mSizeW2, mSizeH2, mSizeD2};
    float t[3], n2[3], n1[3];
    MultiplyVector3(m_mLinkPoint.data(), source.point, half);
    MultiplyVector3(t, source.frameT, half);
    MultiplyVector3(n2, source.frameN2, half);
    MultiplyVector3(n1, source.frameN1, half);
    // Unequal half sizes change the lengths of the scaled directions, and the rotation matrix
    // below needs unit columns.
    NormalizeVector3(t);
    NormalizeVector3(n2);
    NormalizeVector3(n1);
    m_mFrameMatrix = {t[0], t[1], t[2], 0, n2[0], n2[1], n2[2], 0, n1[0], n1[1], n1[2], 0, 0, 0, 0, 1};
    m_mRotationMatrix = m_mFrameMatrix;
    mScaleMatrix = {half[0], 0, 0, 0, 0, half[1], 0, 0, 0, 0, half[2], 0, 0, 0, 0, 1};
    // The requested index holds for one placement; later ones follow the sprite time again.
    m_mRecalculateLinkPoint = -1;

    // The base placement, with the matrices for linked sprites computed
    // on the CPU from the current model-view matrix.
    m_mSpriteTime = time;
    if (m_mLinkedSprite)
        AddLinkedSpriteValues();
    // Cleared so that no matrix of an earlier time stays in use. It is set again when the sprite
    // has owners or GetLinkedPoint asks for the values.
    mTransformationMatrix = nullptr;
    if ((m_mSprite && m_mSprite->mOwners()) || mStoreNow)
        StoreValuesForLinkedSpritesOnCPU();
}

void GVGLPath::StoreValuesForLinkedSpritesOnCPU()
{
    const float* p = m_mTimeParameters;
    if (!p)
        return;
    M4 mv{};
    ReadModelView(mv.data());
    // What the object's transformation does before the absolute matrices
    // are taken: the link, position, rotation about the centre.
    if (m_mLinkedSprite) {
        mv = mv * translation(mAbsoluteLinkedPoint[0], mAbsoluteLinkedPoint[1], mAbsoluteLinkedPoint[2]);
        if (mLookAhead() != -1) {
            mv = mv * mLinkedSpriteRotationMatrix;
            // Quarter and half turns choose which side of the object faces along the link's
            // direction. Value 3 and others outside the list add no turn.
            switch (mLookAhead()) {
            case 0: mv = mv * rotation(90, 0, 1, 0); break;
            case 1: mv = mv * rotation(-90, 0, 1, 0); break;
            case 2: mv = mv * rotation(-180, 0, 1, 0); break;
            case 4: mv = mv * rotation(-90, 0, 0, 1); break;
            case 5: mv = mv * rotation(90, 0, 0, 1); break;
            default: break;
            }
        }
    }
    // Moves to the position, then to the centre in slots 9 to 11, turns, and moves back, so the
    // centre stays fixed under the rotation. The turns are in degrees in the order y, x, z, and
    // changing that order changes the result.
    mv = mv * translation(p[0], p[1], p[2]) * translation(p[9], p[10], p[11]) * rotation(p[4], 0, 1, 0)
         * rotation(p[3], 1, 0, 0) * rotation(p[5], 0, 0, 1) * translation(-p[9], -p[10], -p[11]);
    // Taken before the anchor shift and the scaling, because m_mLinkPoint has already been
    // multiplied by the half sizes and would be scaled twice.
    CalculateABSMatrixWith(mv.data());
    // Slots 12 to 14 are anchor percentages, with 50 as the neutral middle. For a size of 200, 100
    // shifts by -100 and 0 by +100.
    const M4 full = mv
                    * translation((p[12] - 50.0) / -100.0 * p[6], (p[13] - 50.0) / -100.0 * p[7],
                                  (p[14] - 50.0) / -100.0 * p[8])
                    * scaling(mSizeW2, mSizeH2, mSizeD2);
    // Replaces the unscaled matrix that CalculateABSMatrixWith stored in the same member; the
    // pointer below exposes the full one.
    mCurrModelMatrix = full;
    mTransformationMatrix = mCurrModelMatrix.data();
}

void GVGLPath::SetModelViewSource(std::function<void(double out[16])> source)
{
    mModelViewSource = std::move(source);
}

// An installed source wins, then the current GL context, and without either the identity stands
// in. Calling glGetDoublev requires a current context.
void GVGLPath::ReadModelView(double out[16]) const
{
    if (mModelViewSource) {
        mModelViewSource(out);
        return;
    }
    if (QOpenGLContext::currentContext()) {
        glGetDoublev(GL_MODELVIEW_MATRIX, out);
        return;
    }
    const M4 id = identity();
    std::copy(id.begin(), id.end(), out);
}

void GVGLPath::CalculateABSMatrix()
{
    double mv[16];
    ReadModelView(mv);
    CalculateABSMatrixWith(mv);
}

void GVGLPath::CalculateABSMatrixWith(const double modelView[16])
{
    M4 current;
    std::copy(modelView, modelView + 16, current.begin());
    mCurrModelMatrix = current;
    // Multiplying by the inverse view matrix takes the camera out of the model-view, which leaves
    // the object's placement in the scene. The point and the rotation below are therefore
    // independent of the view.
    MultiplyMatrix4x4(mObjectMatrix.data(), drawPass().viewMatrix.GetInverseViewMatrix(), current.data());
    float absolute[3];
    TransformPointByMatrix(mObjectMatrix.data(), m_mLinkPoint.data(), absolute);
    mAbsolutePoint = {absolute[0], absolute[1], absolute[2]};
    // Built from the untouched frame matrix rather than from its own old value, so repeated calls
    // do not accumulate turns.
    MultiplyMatrix4x4(m_mRotationMatrix.data(), mObjectMatrix.data(), m_mFrameMatrix.data());
}

// Turns the global time into a frame, the frame and offset into a distance along the path, and the
// distance into a fine index, then has the base class place the path there. On a false answer from
// the checks here, out is not written.
bool GVGLPath::GetLinkedPoint(float out[3], int atGlobalTime, int offset, int loopMode)
{
    if (!m_mSprite || m_mLinkPoints.empty() || m_mLinkPointsA.empty())
        return false;
    const int lastFrameSample = static_cast<int>(m_mLinkPoints.size()) - 1;
    const double startFrame = m_mSprite->start();
    int f = clampedTrunc(static_cast<double>(static_cast<float>(atGlobalTime) - static_cast<float>(startFrame)),
                         INT_MIN / 2, INT_MAX / 2);
    // Half the int range leaves room for the sum of a remainder and the period in the wrapping
    // case.
    const int D = clampedTrunc(m_mSprite->duration(), 0, INT_MAX / 2);
    const double L = m_mPolylineLength;
    auto lengthAt = [&](int frame) {
        return m_mLinkPoints[static_cast<size_t>(std::clamp(frame, 0, lastFrameSample))].length;
    };
    double d = 0.0;
    switch (loopMode) {
    case 1:
        // Holds at the ends: times before the start or after the duration, and distances off the
        // path, stay on the nearest end.
        f = std::clamp(f, 0, D);
        d = std::clamp(static_cast<double>(static_cast<float>(offset + lengthAt(f))), 0.0, L);
        break;
    case 2: {
        // A duration below one frame wraps over one frame.
        const int period = std::max(D, 1);
        // The remainder of a negative number is negative in C++, so the period is added and the
        // remainder taken again: with a period of 30, frame -1 becomes 29.
        f = ((f % period) + period) % period;
        d = offset + lengthAt(f);
        // Wraps the distance too. On a path of 200 units, an offset of -50 at the start gives -50
        // and then 150. A zero length is kept away from fmod, which would return NaN.
        d = L > 0.0 ? std::fmod(d, L) : 0.0;
        if (d < 0.0)
            d = L + d;
        break;
    }
    default:
        if (f < 0 || f > D)
            return false;
        // Without looping, a time or distance off the path has no point, and the caller is told so
        // rather than given an end.
        d = offset + lengthAt(f);
        if (d < 0.0 || d > L)
            return false;
        break;
    }
    const int M = static_cast<int>(m_mLinkPointsA.size());
    const double perStep = m_mLinkStepLenght > 0.0 ? d / m_mLinkStepLenght : 0.0;
    // The search starts within the table.
    const int i0 = clampedTrunc(perStep, 0, M - 1);
    int index = M - 1;
    // Starts one entry before the estimate, so that rounding in the division cannot skip the first
    // entry that reaches d. If none does, the last entry stands.
    for (int i = std::max(i0 - 1, 0); i < M; ++i) {
        if (m_mLinkPointsA[static_cast<size_t>(i)].length >= d) {
            index = i;
            break;
        }
    }
    // Passes the index to CalculatePositionAtSpriteTime, which the base call relies on. The reset
    // time below keeps that method from returning early when the path is already placed at this
    // time.
    m_mRecalculateLinkPoint = index;
    m_mSpriteTime = -1;
    // The base places the path at its own time for the loop mode (which
    // uses the index) and copies the absolute point.
    mStoreNow = true;
    // The offset is passed as 0 because it is already contained in the index.
    const bool answer = GVGLObject::GetLinkedPoint(out, atGlobalTime, 0, loopMode);
    mStoreNow = false;
    // Also cleared here, since a placement that returned early would have left the index for the
    // next ordinary one.
    m_mRecalculateLinkPoint = -1;
    return answer;
}
