/*
 * Checks vector, clamp, matrix, projection, outline, storage and point-dragging helpers against
 * hand-worked numbers and independent references. Matrices are 16 doubles in column-major order,
 * built by small local functions, and results go through comparers that report each differing
 * element. Many output arrays are filled with a sentinel or NaN first, so a call that writes
 * nothing can be told from one that writes zeros. Two pieces of state are shared between tests:
 * the global cursor point, which is set before the calls that read it, and the current GL context.
 * Some tests rely on no context being current, while the fixture at the end makes one current and
 * releases it after its tests.
 */
#include "Classes/Objects/GeometryHelpers.h"
#include "tests/TestSupport.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QtEndian>

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using Vec3 = std::array<float, 3>;
using Mat4 = std::array<double, 16>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The value initialisation zeroes the twelve elements off the diagonal; the other builders start
// from this matrix and overwrite just the elements they need.
Mat4 identity()
{
    Mat4 m{};
    m[0] = m[5] = m[10] = m[15] = 1.0;
    return m;
}

// Elements 12, 13 and 14 form the top of the fourth column, so the offset is added to points with
// w = 1 and drops out for directions with w = 0.
Mat4 translation(double x, double y, double z)
{
    Mat4 m = identity();
    m[12] = x; m[13] = y; m[14] = z;
    return m;
}

Mat4 scaling(double x, double y, double z)
{
    Mat4 m = identity();
    m[0] = x; m[5] = y; m[10] = z;
    return m;
}

// The first column (elements 0 and 1) is the image of the x axis: at 90 degrees it is (0, 1), so a
// positive angle turns x towards y.
Mat4 rotationZ(double radians)
{
    Mat4 m = identity();
    m[0] = std::cos(radians); m[4] = -std::sin(radians);
    m[1] = std::sin(radians); m[5] = std::cos(radians);
    return m;
}

// Plain textbook product, written independently of the code under test.
Mat4 product(const Mat4& a, const Mat4& b)
{
    // The sums accumulate with +=, so the result must start at zero. It is a local returned by
    // value, which lets a and b be the same matrix.
    Mat4 out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                out[4 * c + r] += a[4 * k + r] * b[4 * c + k];
    return out;
}

Mat4 ortho(double l, double r, double b, double t, double n, double f)
{
    Mat4 m{};
    m[0] = 2 / (r - l); m[5] = 2 / (t - b); m[10] = -2 / (f - n);
    m[12] = -(r + l) / (r - l); m[13] = -(t + b) / (t - b); m[14] = -(f + n) / (f - n);
    m[15] = 1;
    return m;
}

Mat4 perspective(double fovyDegrees, double aspect, double n, double f)
{
    // Dividing by 360 converts to radians and halves the angle in one step. A field of view of 90
    // degrees gives c = 1: half the visible height equals the distance from the eye.
    const double c = 1.0 / std::tan(fovyDegrees * M_PI / 360.0);
    Mat4 m{};
    m[0] = c / aspect; m[5] = c;
    // m[11] = -1 copies the negated eye-space z into the clip w, so the later division by w
    // shrinks distant points. Points with z = 0 in eye space get w = 0 and cannot be projected.
    // The near and far distances must differ, or m[10] and m[14] divide by zero.
    m[10] = (f + n) / (n - f); m[11] = -1;
    m[14] = 2 * f * n / (n - f);
    return m;
}

// The view matrix of a camera at eye looking at the origin.
Mat4 lookAtOrigin(Vec3 eye, Vec3 up)
{
    // The eye must not be the origin and up must not be parallel to the viewing direction;
    // otherwise this length or sl is zero and the matrix fills with non-numbers.
    const double len = std::sqrt(double(eye[0]) * eye[0] + double(eye[1]) * eye[1] + double(eye[2]) * eye[2]);
    const double f[3] = {-eye[0] / len, -eye[1] / len, -eye[2] / len};
    // The sideways axis is forward x up. It needs normalising because up need not be perpendicular
    // to forward, whereas the corrected up vector below is the product of two perpendicular unit
    // vectors and is already of unit length.
    double s[3] = {f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2], f[0] * up[1] - f[1] * up[0]};
    const double sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (double& v : s)
        v /= sl;
    const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    Mat4 r = identity();
    // The three axes become the rows of the rotation, with forward negated because the camera
    // looks along -z. For an eye at (0, 0, 100) and up y the rotation is the identity, and the
    // product below moves the origin to z = -100.
    for (int i = 0; i < 3; ++i) {
        r[4 * i + 0] = s[i];
        r[4 * i + 1] = u[i];
        r[4 * i + 2] = -f[i];
    }
    return product(r, translation(-eye[0], -eye[1], -eye[2]));
}

// Reads 16 elements from actual. A tolerance of 0.0 asks for exact equality, which the tests use
// for plain copies and for the identity written after a failed inversion. NaN fails at any
// tolerance, since no comparison with it holds.
void expectMatrixNear(const double* actual, const Mat4& expected, double tolerance = 1e-9)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

void expectVecNear(const float* actual, Vec3 expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// Rejects NaN as well as both infinities. Callers use it next to a value check so that a division
// by zero shows up as such.
bool finite3(const float* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Builds the input shape PolygonSignedArea reads: an array of dictionaries, one per corner in
// drawing order, with the numbers under the keys x and y.
platform::Array outline(std::initializer_list<std::pair<double, double>> points)
{
    platform::Array array;
    for (const auto& [x, y] : points)
        array.push_back(platform::Value{{"x", x}, {"y", y}});
    return array;
}

} // namespace

// ---- Vectors ----

TEST(GeometryVectors, ArithmeticAndInPlaceUse)
{
    const float a[3] = {1, 2, 3};
    const float b[3] = {4, -5, 0.5f};
    float out[3];
    AddVector3(out, a, b);
    expectVecNear(out, {5, -3, 3.5f});
    SubtractVector3(out, a, b);
    expectVecNear(out, {-3, 7, 2.5f});
    MultiplyVector3(out, a, b);
    expectVecNear(out, {4, -10, 1.5f});
    ScaleVector3To(out, a, -2);
    expectVecNear(out, {-2, -4, -6});
    EXPECT_FLOAT_EQ(DotProduct3(a, b), 4 - 10 + 1.5f);

    // AddToVector3 must return its first argument, so the result can be used in an expression.
    // Subtracting b again restores exactly 1, 2, 3 here because the intermediate sums 5, -3 and
    // 3.5 are representable in a float.
    float v[3] = {1, 2, 3};
    EXPECT_EQ(AddToVector3(v, b), v);
    expectVecNear(v, {5, -3, 3.5f});
    SubtractFromVector3(v, b);
    expectVecNear(v, {1, 2, 3});
    ScaleVector3(v, 0.5f);
    expectVecNear(v, {0.5f, 1, 1.5f});

    // Out may be an input: the answer is the same as with a third array.
    float c[3] = {1, 2, 3};
    AddVector3(c, c, b);
    expectVecNear(c, {5, -3, 3.5f});

    float four[4];
    const float colour[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    // The copies are compared by bytes rather than with a tolerance: a copy must not change even
    // the last bit of a component.
    CopyVector4(four, colour);
    EXPECT_EQ(std::memcmp(four, colour, sizeof four), 0);
    float four2[4] = {};
    CopyFloat4(four2, colour);
    EXPECT_EQ(std::memcmp(four2, colour, sizeof four2), 0);
    float three[3] = {};
    CopyVector3(three, a);
    expectVecNear(three, {1, 2, 3});
}

TEST(GeometryVectors, CrossProductIsRightHandedAndSafeInPlace)
{
    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    float out[3];
    CrossProduct3(out, x, y);
    expectVecNear(out, {0, 0, 1});
    CrossProduct3(out, y, x);
    expectVecNear(out, {0, 0, -1});

    // Using a as both input and output catches a function that stores a component before it has
    // read the old one. If a[0] were already -3 when the second component is formed, that would be
    // 4*5 - (-3)*7 = 41 instead of 6.
    float a[3] = {2, 3, 4};
    const float b[3] = {5, 6, 7};
    CrossProduct3(a, a, b); // (3*7-6*4, 4*5-7*2, 2*6-5*3)
    expectVecNear(a, {-3, 6, -3});

    const double xd[3] = {1, 0, 0}, yd[3] = {0, 1, 0};
    double outd[3];
    CrossProduct3d(outd, yd, xd);
    EXPECT_DOUBLE_EQ(outd[0], 0);
    EXPECT_DOUBLE_EQ(outd[1], 0);
    EXPECT_DOUBLE_EQ(outd[2], -1);
}

TEST(GeometryVectors, NormalizeLeavesZeroVectorAlone)
{
    struct Case { Vec3 in; Vec3 expected; };
    // Squaring 1e-30 gives 1e-60 and squaring 1e30 gives 1e60. Both lie outside the range of a
    // float but well inside that of a double, so a length summed in floats would be zero or
    // infinite for these two rows.
    const Case cases[] = {
        {{3, 4, 0}, {0.6f, 0.8f, 0}},
        {{0, 0, -2}, {0, 0, -1}},
        {{0, 0, 0}, {0, 0, 0}},           // degenerate: stays zero, no NaN
        {{1e-30f, 0, 0}, {1, 0, 0}},      // tiny: no underflow to a zero length
        {{1e30f, 1e30f, 0}, {float(M_SQRT1_2), float(M_SQRT1_2), 0}}, // no overflow
    };
    for (const Case& c : cases) {
        float v[3] = {c.in[0], c.in[1], c.in[2]};
        // The vector is normalised in place and the same pointer comes back, for the zero vector
        // as well.
        EXPECT_EQ(NormalizeVector3(v), v);
        expectVecNear(v, c.expected);

        // The double variant gets the same inputs widened from float, so one table covers both
        // functions; its tolerance stays at float level because the expected values are floats.
        double vd[3] = {c.in[0], c.in[1], c.in[2]};
        NormalizeVector3d(vd);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(vd[i], c.expected[i], 1e-6);
    }
}

TEST(GeometryVectors, NormalizedDifferenceOfEqualPointsIsZero)
{
    const float p[3] = {7, -3, 2};
    // The 9s prove that equal points still cause a write: a function that returned early on a zero
    // length would leave them in place.
    float out[3] = {9, 9, 9};
    NormalizedDifference3(p, p, out);
    expectVecNear(out, {0, 0, 0});
    EXPECT_TRUE(finite3(out));

    const float origin[3] = {0, 0, 0}, q[3] = {3, 4, 0};
    // The direction is the first point minus the second: (3, 4, 0) less the origin has length 5
    // and gives (0.6, 0.8, 0). The double variant follows the same order, so z = 1 minus z = 3
    // gives -1 below.
    NormalizedDifference3(q, origin, out);
    expectVecNear(out, {0.6f, 0.8f, 0});

    const double pd[3] = {1, 1, 1};
    const double qd[3] = {1, 1, 3};
    double outd[3];
    NormalizedDifference3d(pd, pd, outd);
    EXPECT_EQ(outd[0], 0.0); EXPECT_EQ(outd[1], 0.0); EXPECT_EQ(outd[2], 0.0);
    NormalizedDifference3d(pd, qd, outd);
    EXPECT_DOUBLE_EQ(outd[2], -1.0);
}

TEST(GeometryVectors, TriangleNormal)
{
    struct Case { const char* name; Vec3 a, b, c; Vec3 expected; };
    // The expected normal is the unit vector along (b - a) x (c - a), so swapping two corners
    // flips its sign. For the tilted row, (1, 0, 0) x (0, 1, 1) = (0, -1, 1), which divided by the
    // square root of 2 gives the listed values.
    const Case cases[] = {
        {"counter-clockwise in xy faces +z", {0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0, 1}},
        {"clockwise faces -z", {0, 0, 0}, {0, 3, 0}, {2, 0, 0}, {0, 0, -1}},
        {"tilted", {0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {0, -float(M_SQRT1_2), float(M_SQRT1_2)}},
        // Degenerate triangles occur in built geometry (cone apex, star
        // centre with a zero radius): their normal is the zero vector.
        {"collinear", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}},
        {"coincident corners", {5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from NaN makes a missed write visible, above all in the degenerate rows, where
        // the zero normal has to be stored explicitly.
        float out[3] = {kNaN, kNaN, kNaN};
        EXPECT_EQ(TriangleNormal(out, c.a.data(), c.b.data(), c.c.data()), out);
        EXPECT_TRUE(finite3(out));
        expectVecNear(out, c.expected);
    }
}

TEST(GeometryVectors, DistancesAndCoincidence)
{
    const float origin[3] = {0, 0, 0};
    const float p[3] = {3, 4, 12};
    EXPECT_FLOAT_EQ(Distance3(origin, p), 13.0f);
    EXPECT_FLOAT_EQ(AbsoluteDistance3(p, origin), 13.0f);
    const double a[3] = {1, 2, 3}, b[3] = {4, 6, 3};
    EXPECT_DOUBLE_EQ(Distance3d(a, b), 5.0);

    struct Case { float distance; bool coincide; };
    // The rows bracket the threshold instead of sitting on it: 0.0099 still coincides and 0.02
    // does not. Adding the distance to 3.0 rounds it slightly in float, so a row right at the
    // limit could fall on either side.
    const Case cases[] = {{0.0f, true}, {0.005f, true}, {0.0099f, true}, {0.02f, false}, {1.0f, false}};
    for (const Case& c : cases) {
        const float q[3] = {1.0f, 2.0f, 3.0f + c.distance};
        const float r[3] = {1.0f, 2.0f, 3.0f};
        EXPECT_EQ(PointsCoincide(q, r), c.coincide) << "distance " << c.distance;
    }
}

TEST(GeometryVectors, DistancePointToLineIsTheFlatnessMeasure)
{
    const float origin[3] = {0, 0, 0};
    const float xAxis[3] = {1, 0, 0};
    struct Case { const char* name; Vec3 p; float expected; };
    // For (3, 4, 0) the squared length is 25 and the unit difference is (0.6, 0.8, 0), whose x
    // part is 0.6. The result is the root of 25 - 0.36 = 24.64. For (5, 0, 0) it is the root of 25
    // - 1, so a point on the line scores zero only at distance 0 or 1 from the line point. Callers
    // depending on these values would change behaviour if this became a true distance.
    const Case cases[] = {
        // Not the perpendicular distance (4): the projection uses the unit
        // difference.
        {"off the line", {3, 4, 0}, std::sqrt(24.64f)},
        {"the line point itself", {0, 0, 0}, 0.0f},
        {"on the line", {5, 0, 0}, std::sqrt(24.0f)},
        {"unit distance along the line", {1, 0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float d = DistancePointToLine(c.p.data(), xAxis, origin);
        EXPECT_TRUE(std::isfinite(d));
        EXPECT_NEAR(d, c.expected, 1e-5f);
    }
}

TEST(GeometryVectors, RotateAroundAxisIsRightHanded)
{
    struct Case { Vec3 v; Vec3 axis; double angle; Vec3 expected; };
    // The quarter turns fix the sign: about z, x goes to y, and about x, y goes to z. The full
    // turn and the zero angle must return the vector within the float tolerance.
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 1}, M_PI / 2, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, M_PI / 2, {0, 0, 1}},
        {{1, 2, 3}, {0, 0, 1}, 2 * M_PI, {1, 2, 3}},
        {{0, 0, 5}, {0, 0, 1}, 1.234, {0, 0, 5}},   // along the axis: unchanged
        {{1, 0, 0}, {0, 0, 1}, 0.0, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        float v[3] = {c.v[0], c.v[1], c.v[2]};
        RotateVector3AroundAxis(v, c.axis.data(), c.angle);
        expectVecNear(v, c.expected);
    }
}

// ---- Clamping ----

TEST(GeometryClamp, BoundsCrossedBoundsAndNonNumbers)
{
    struct Case { float value, minimum, maximum, expected; };
    // The crossed rows fix the order of the two limits: the maximum is applied first and the
    // minimum last. For 5 in 2..1 that gives 1 and then 2; the other order would end at 1. NaN
    // compares false with everything, so it needs a path that ends at the minimum.
    const Case cases[] = {
        {0.5f, 0.0f, 1.0f, 0.5f},
        {-3.0f, 0.0f, 1.0f, 0.0f},
        {7.0f, 0.0f, 1.0f, 1.0f},
        {0.0f, 0.05f, 1.0f, 0.05f},
        {0.5f, 2.0f, 1.0f, 2.0f},     // crossed: the minimum wins
        {5.0f, 2.0f, 1.0f, 2.0f},
        {kInf, 0.0f, 255.0f, 255.0f},
        {-kInf, 0.0f, 255.0f, 0.0f},
        {kNaN, 0.0f, 255.0f, 0.0f},   // a non-number gives the minimum
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClampFloat(c.value, c.minimum, c.maximum), c.expected)
            << c.value << " in " << c.minimum << ".." << c.maximum;
        // The float inputs widen to double without loss, so exact equality holds here even for
        // 0.05f.
        EXPECT_EQ(ClampDouble(c.value, c.minimum, c.maximum), double(c.expected));
    }
}

// ---- Matrices ----

TEST(GeometryMatrices, ColumnMajorLayout)
{
    // Translation lives at 12, 13, 14.
    const Mat4 t = translation(10, 20, 30);
    const float p[3] = {1, 2, 3};
    float out[3];
    TransformPointByMatrix(t.data(), p, out);
    expectVecNear(out, {11, 22, 33});
    // A direction ignores the translation column, so the same input stays (1, 2, 3) where the
    // point above moved to (11, 22, 33).
    TransformVectorByMatrix(t.data(), p, out);
    expectVecNear(out, {1, 2, 3});

    // Row r, column c at 4c + r: a rotation of +90 degrees about z turns x
    // into y.
    const Mat4 r = rotationZ(M_PI / 2);
    const float x[3] = {1, 0, 0};
    TransformVectorByMatrix(r.data(), x, out);
    expectVecNear(out, {0, 1, 0});

    // out = a b applies b first: scale then translate.
    double ab[16];
    // Scaling (1, 2, 3) first gives (2, 6, 12), and adding (10, 20, 30) gives (12, 26, 42). With
    // the factors swapped the point would be (22, 66, 132), so this input separates the two
    // orders.
    const Mat4 s = scaling(2, 3, 4);
    MultiplyMatrix4x4(ab, t.data(), s.data());
    TransformPointByMatrix(ab, p, out);
    expectVecNear(out, {12, 26, 42});
    expectMatrixNear(ab, product(t, s));

    float q[3] = {1, 2, 3};
    // The argument order differs from TransformPointByMatrix: here the point comes first and the
    // matrix second. All three results depend on the old coordinates, so they must be read before
    // the point is overwritten.
    TransformPointInPlace(q, ab);
    expectVecNear(q, {12, 26, 42});

    // A general product against the textbook one, also with out = a.
    const Mat4 m1 = product(rotationZ(0.3), translation(1, -2, 5));
    const Mat4 m2 = product(scaling(1, 2, -1), rotationZ(-1.1));
    double m[16];
    MultiplyMatrix4x4(m, m1.data(), m2.data());
    expectMatrixNear(m, product(m1, m2));
    double alias[16];
    CopyMatrix4x4(alias, m1.data());
    expectMatrixNear(alias, m1, 0.0);
    // With out = a, each result column needs values from all four columns of the left matrix, so
    // writing results straight into it would spoil the later ones.
    MultiplyMatrix4x4(alias, alias, m2.data());
    expectMatrixNear(alias, product(m1, m2));
}

TEST(GeometryMatrices, InvertRegularMatrices)
{
    Mat4 permutation{}; // swaps x with y and z with w: a zero diagonal needs row exchanges
    permutation[1] = permutation[4] = permutation[11] = permutation[14] = 1;
    struct Case { const char* name; Mat4 m; };
    const Case cases[] = {
        {"identity", identity()},
        {"translation", translation(3, -4, 5)},
        {"rotation, scale and translation",
         product(translation(1, 2, 3), product(rotationZ(0.7), scaling(2, 0.5, -3)))},
        {"projection", perspective(60, 1.5, 1, 500)},
        {"zero diagonal", permutation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double inverse[16];
        // The return value 1 marks success. It is asserted because the checks below mean nothing
        // for a matrix that was reported as singular.
        ASSERT_EQ(InvertMatrix4x4(c.m.data(), inverse), 1);
        double check[16];
        MultiplyMatrix4x4(check, c.m.data(), inverse);
        expectMatrixNear(check, identity());

        // In place gives the same inverse.
        double inPlace[16];
        CopyMatrix4x4(inPlace, c.m.data());
        // Input and output are the same array, so the elimination may not read source elements
        // after it has begun to write the inverse.
        ASSERT_EQ(InvertMatrix4x4(inPlace, inPlace), 1);
        for (int i = 0; i < 16; ++i)
            EXPECT_DOUBLE_EQ(inPlace[i], inverse[i]);
    }
    double inverse[16];
    InvertMatrix4x4(translation(3, -4, 5).data(), inverse);
    expectMatrixNear(inverse, translation(-3, 4, -5));
}

TEST(GeometryMatrices, SingularMatricesAnswerZeroAndTheIdentity)
{
    Mat4 zeroColumn = translation(1, 2, 3);
    // Elements 4 to 7 are the second column, so the determinant is exactly zero with no rounding
    // involved.
    zeroColumn[4] = zeroColumn[5] = zeroColumn[6] = zeroColumn[7] = 0;
    Mat4 nonNumber = identity();
    nonNumber[6] = std::numeric_limits<double>::quiet_NaN();
    Mat4 infinite = identity();
    infinite[12] = std::numeric_limits<double>::infinity();
    struct Case { const char* name; Mat4 m; };
    // Three kinds of failure share one answer: no inverse exists, the input is not finite, or the
    // result is not. In the last row the reciprocal of 1e-310 is 1e310, above the largest double
    // of about 1.8e308, so checking the input alone would not be enough.
    const Case cases[] = {
        {"zero column", zeroColumn},
        {"all zero", Mat4{}},
        {"flattened by a zero scale", product(rotationZ(0.4), scaling(1, 0, 1))},
        {"holds NaN", nonNumber},
        {"holds infinity", infinite},
        // Invertible in exact terms, but the inverse overflows a double.
        {"inverse out of range", scaling(1e-310, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double inverse[16];
        // The 42s show that the output is written on failure too. A caller that ignores the return
        // value then works with the identity rather than with leftover memory.
        std::fill(std::begin(inverse), std::end(inverse), 42.0);
        EXPECT_EQ(InvertMatrix4x4(c.m.data(), inverse), 0);
        expectMatrixNear(inverse, identity(), 0.0);
    }
}

// ---- View matrix ----

TEST(GeometryViewMatrix, InverseIsComputedOncePerStore)
{
    ASSERT_EQ(QOpenGLContext::currentContext(), nullptr);
    ViewMatrixStore store;
    const Mat4 view = product(rotationZ(0.5), translation(0, 0, -100));
    store.StoreFrom(view.data());
    // The count is read after StoreFrom, so the expected rise by one shows that storing only
    // records the matrix and the first getter call does the inversion.
    const int before = store.inversionCount();
    const double* inverse = store.GetInverseViewMatrix();
    const double* again = store.GetInverseViewMatrix();
    EXPECT_EQ(store.inversionCount(), before + 1);
    // The pointers are compared, not the contents: both calls hand out the same array, and the
    // second one does so without another inversion.
    EXPECT_EQ(inverse, again);
    double check[16];
    MultiplyMatrix4x4(check, view.data(), inverse);
    expectMatrixNear(check, identity());

    // Without a GL context the store reads nothing and changes nothing.
    store.StoreViewMatrix();
    store.GetInverseViewMatrix();
    EXPECT_EQ(store.inversionCount(), before + 1);
    MultiplyMatrix4x4(check, view.data(), store.GetInverseViewMatrix());
    expectMatrixNear(check, identity());

    // A new store recomputes; a singular view gives the identity.
    const Mat4 flat = scaling(1, 1, 0);
    // Storing again must discard the cached inverse. The count reaches before + 2, which also
    // shows that the store without a context left the cache valid and that a failed inversion
    // counts like any other.
    store.StoreFrom(flat.data());
    expectMatrixNear(store.GetInverseViewMatrix(), identity(), 0.0);
    EXPECT_EQ(store.inversionCount(), before + 2);
}

// ---- Projection ----

TEST(GeometryProjection, ProjectAndUnprojectRoundTrip)
{
    const Mat4 view = lookAtOrigin({30, 40, 200}, {0, 1, 0});
    const Mat4 proj = perspective(45, 640.0 / 480.0, 1, 1000);
    // The viewport starts at (10, 20) and not at the origin, so a projection that forgets the
    // viewport offset fails.
    const int viewport[4] = {10, 20, 640, 480};
    const Vec3 points[] = {{0, 0, 0}, {12.5f, -7, 3}, {-40, 25, -60}};
    for (const Vec3& p : points) {
        double win[3];
        ASSERT_EQ(ProjectPointWithMatrices(p.data(), view.data(), proj.data(), viewport, win), 1);
        // The same window position as the standard projection, z negated.
        GLdouble x, y, z;
        gluProject(p[0], p[1], p[2], view.data(), proj.data(), viewport, &x, &y, &z);
        EXPECT_DOUBLE_EQ(win[0], x);
        EXPECT_DOUBLE_EQ(win[1], y);
        EXPECT_DOUBLE_EQ(win[2], -z);
        // Window depth lies between 0 and 1 for points between the near and far planes, so the
        // negated value is below zero for these points. The sign has to be turned back before
        // gluUnProject, as in the call below.
        EXPECT_LT(win[2], 0.0);
        GLdouble ox, oy, oz;
        ASSERT_EQ(gluUnProject(win[0], win[1], -win[2], view.data(), proj.data(), viewport, &ox, &oy, &oz), GL_TRUE);
        EXPECT_NEAR(ox, p[0], 1e-3);
        EXPECT_NEAR(oy, p[1], 1e-3);
        EXPECT_NEAR(oz, p[2], 1e-3);
    }
    // The target of the camera lands in the middle of the viewport.
    double win[3];
    const float origin[3] = {0, 0, 0};
    ProjectPointWithMatrices(origin, view.data(), proj.data(), viewport, win);
    EXPECT_NEAR(win[0], 10 + 320, 1e-6);
    EXPECT_NEAR(win[1], 20 + 240, 1e-6);

    // A point in the eye plane has no projection: out is left alone.
    const float inEyePlane[3] = {0, 0, 0};
    // This is the identity, so the point sits at the eye itself. Its clip w is 0, and the division
    // by w has no result.
    const Mat4 atEye = translation(0, 0, 0);
    double untouched[3] = {7, 7, 7};
    EXPECT_EQ(ProjectPointWithMatrices(inEyePlane, atEye.data(), proj.data(), viewport, untouched), 0);
    EXPECT_EQ(untouched[0], 7);
    // And without a GL context nothing is projected.
    EXPECT_EQ(ProjectPointToScreen(origin, untouched), 0);
    EXPECT_EQ(untouched[0], 7);
}

// ---- Outlines and rectangles ----

TEST(GeometryOutline, PolygonSignedArea)
{
    struct Case { const char* name; platform::Array points; float expected; };
    // With fewer than three corners the answer is 1, a positive area, so such an outline counts as
    // counter-clockwise. The sign tells the direction otherwise: the triangle with legs 4 and 3
    // gives 4*3/2 = 6, and the clockwise square gives -1.
    const Case cases[] = {
        {"empty", {}, 1.0f},
        {"two points", outline({{0, 0}, {5, 5}}), 1.0f},
        {"unit square counter-clockwise", outline({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), 1.0f},
        {"unit square clockwise", outline({{0, 0}, {0, 1}, {1, 1}, {1, 0}}), -1.0f},
        {"triangle", outline({{0, 0}, {4, 0}, {0, 3}}), 6.0f},
        {"collinear", outline({{0, 0}, {1, 1}, {2, 2}}), 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(PolygonSignedArea(c.points), c.expected) << c.name;
    // A null array answers like an empty one.
    EXPECT_FLOAT_EQ(PolygonSignedArea(nullptr), 1.0f);
    // Entries that are no dictionaries read as the origin.
    platform::Array mixed = outline({{2, 0}, {0, 2}});
    // The third corner reads as (0, 0), leaving the triangle (2, 0), (0, 2), (0, 0): the cross
    // terms are 4, 0 and 0, and half their sum is 2.
    mixed.push_back(platform::Value("junk"));
    EXPECT_FLOAT_EQ(PolygonSignedArea(mixed), 2.0f);
}

TEST(GeometryOutline, FittingRectangles)
{
    struct Case {
        const char* name;
        bool shrinkOnly;
        double w, h, fw, fh;
        QRectF expected;
    };
    // Expected values are x, y, width, height. For 400 x 300 in 200 x 200 the factor is 0.5,
    // giving 200 x 150 with y = (200 - 150) / 2 = 25. Sizes lose their fraction, so 100 * 100 /
    // 333 = 30.03 becomes 30, but the origin keeps a half, as in (100 - 99) / 2 = 0.5. A size that
    // already fits is not centred by the shrinking variant. The rows with zeros would turn into
    // NaN, and fail, if a zero side or frame were divided by.
    const Case cases[] = {
        {"shrink: fits, stays at the origin", true, 100, 50, 300, 300, {0, 0, 100, 50}},
        {"shrink: wide", true, 400, 300, 200, 200, {0, 25, 200, 150}},
        {"shrink: tall", true, 300, 400, 200, 200, {25, 0, 150, 200}},
        {"shrink: whole parts", true, 333, 100, 100, 100, {0, 35, 100, 30}},
        {"shrink: one side too large", true, 100, 400, 300, 200, {125, 0, 50, 200}},
        {"shrink: zero frame", true, 400, 300, 0, 0, {0, 0, 0, 0}},
        {"shrink: empty side in an empty frame side", true, 0, 300, 0, 100, {0, 0, 0, 100}},
        {"shrink: empty size", true, 0, 0, 10, 10, {0, 0, 0, 0}},
        {"scale: enlarges wide", false, 100, 50, 300, 300, {0, 75, 300, 150}},
        {"scale: enlarges tall", false, 50, 100, 300, 300, {75, 0, 150, 300}},
        {"scale: shrinks", false, 400, 300, 200, 200, {0, 25, 200, 150}},
        {"scale: whole parts, half-pixel origin", false, 100, 33, 300, 100, {0, 0.5, 300, 99}},
        {"scale: zero width", false, 0, 50, 300, 300, {150, 0, 0, 300}},
        {"scale: empty size", false, 0, 0, 300, 300, {150, 150, 0, 0}},
        {"scale: zero frame", false, 100, 50, 0, 0, {0, 0, 0, 0}},
        {"scale: empty in empty", false, 0, 0, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const QRectF r = c.shrinkOnly ? ShrinkToFitCentered(c.w, c.h, c.fw, c.fh)
                                      : ScaleToFitCentered(c.w, c.h, c.fw, c.fh);
        EXPECT_EQ(r, c.expected) << c.name << ": got " << r.x() << ", " << r.y() << ", " << r.width()
                                 << " x " << r.height();
    }
}

// ---- Stored arrays and index sets ----

TEST(GeometryStoredArrays, DataIsLittleEndianAndReadsBack)
{
    // The negative zero matters because the comparisons below are on bytes: it equals 0 as a
    // number but has its sign bit set.
    const float points[6] = {1.5f, -2.0f, 3.25f, 1e-3f, 4e6f, -0.0f};
    const uint32_t indexes[6] = {0, 1, 2, 0x01020304u, 7, 0xffffffffu};

    QByteArray expected;
    for (float f : points) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        const uint32_t le = qToLittleEndian(bits);
        expected.append(reinterpret_cast<const char*>(&le), 4);
    }
    // The count is in records, not floats: 2 triples, 3 pairs and 6 singles describe the same 24
    // bytes.
    EXPECT_EQ(DataFromFloat3Array(points, 2), expected);
    EXPECT_EQ(DataFromFloat2Array(points, 3), expected);
    EXPECT_EQ(DataFromFloatArray(points, 6), expected);
    EXPECT_EQ(DataFromFloatArray(points, 4).size(), 16);
    EXPECT_EQ(DataFromFloat2Array(points, 2).size(), 16);

    // Index records have to keep their exact bits. 0xffffffff would be a NaN if read as a float,
    // so replacing non-finite values, as is done for coordinates further down, must not touch
    // indexes. 0x01020304 has four different bytes, so a wrong byte order shows at offset 12, the
    // fourth index.
    const QByteArray indexData = DataFromFloat3Array(indexes, 2);
    ASSERT_EQ(indexData.size(), 24);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(indexData.constData() + 12), 0x01020304u);

    // Reading back: bytes from storage, then the byte-order fix, give the
    // original records on any host.
    float readPoints[6];
    std::memcpy(readPoints, expected.constData(), sizeof readPoints);
    // The fix works in place on host memory: on a little-endian host it leaves the bytes as they
    // are, on a big-endian one it reverses each group of four.
    SwapFloat3ArrayBytes(readPoints, 2);
    EXPECT_EQ(std::memcmp(readPoints, points, sizeof points), 0);
    std::memcpy(readPoints, expected.constData(), sizeof readPoints);
    SwapFloat2ArrayBytes(readPoints, 3);
    EXPECT_EQ(std::memcmp(readPoints, points, sizeof points), 0);
    uint32_t readIndexes[6];
    std::memcpy(readIndexes, indexData.constData(), 24);
    SwapTriangleIndexArrayBytes(readIndexes, 2);
    EXPECT_EQ(std::memcmp(readIndexes, indexes, 24), 0);
    std::memcpy(readIndexes, indexData.constData(), 24);
    SwapIndexArrayBytes(readIndexes, 6);
    EXPECT_EQ(std::memcmp(readIndexes, indexes, 24), 0);

    // Coordinates are stored finite: the readers refuse any other.
    const float inf = std::numeric_limits<float>::infinity();
    const float odd[4] = {inf, -inf, std::numeric_limits<float>::quiet_NaN(), 2.5f};
    const float fmax = std::numeric_limits<float>::max();
    const QByteArray finite = DataFromFloatArray(odd, 4);
    ASSERT_EQ(finite.size(), 16);
    float stored[4];
    std::memcpy(stored, finite.constData(), 16);
    SwapFloat2ArrayBytes(stored, 2);
    // Infinities become the largest finite float with their sign kept, NaN becomes 0, and the
    // ordinary 2.5 passes through unchanged.
    EXPECT_EQ(std::vector<float>(stored, stored + 4), (std::vector<float>{fmax, -fmax, 0.0f, 2.5f}));
    EXPECT_EQ(DataFromFloat2Array(odd, 2), finite);
    EXPECT_EQ(DataFromFloat3Array(odd, 1), finite.left(12));

    // No records, a negative count or no array: empty data, nothing read.
    EXPECT_TRUE(DataFromFloat3Array(points, 0).isEmpty());
    EXPECT_TRUE(DataFromFloat3Array(points, -5).isEmpty());
    EXPECT_TRUE(DataFromFloatArray(nullptr, 3).isEmpty());
    // A null array with a positive count must return without touching memory; reaching the end of
    // the test is the check.
    SwapFloat3ArrayBytes(nullptr, 4);
}

TEST(GeometryIndexSets, NumbersInAscendingOrder)
{
    // The set is written out of order and the numbers come back ascending. The sorted variant
    // further down must give an equal array.
    const platform::Array numbers = NumberArrayFromIndexSet({9, 2, 5, 0});
    ASSERT_EQ(numbers.size(), 4u);
    const int expected[] = {0, 2, 5, 9};
    for (size_t i = 0; i < numbers.size(); ++i) {
        EXPECT_TRUE(numbers[i].isInteger());
        EXPECT_EQ(numbers[i].intValue(), expected[i]);
    }
    EXPECT_EQ(SortedNumberArrayFromIndexSet({9, 2, 5, 0}), numbers);
    EXPECT_TRUE(NumberArrayFromIndexSet({}).empty());
}

// ---- Dragging a point ----

namespace {

// A 200 x 100 stage view with one unit a pixel in the orthographic views.
struct DragScene {
    static constexpr int kWidth = 200, kHeight = 100;
    int viewport[4] = {0, 0, kWidth, kHeight};
    Mat4 modelview;
    Mat4 projection;
    DragViewInfo info;

    static DragScene orthographic(int preset, Vec3 eye, Vec3 up)
    {
        DragScene s;
        s.modelview = lookAtOrigin(eye, up);
        s.projection = ortho(-100, 100, -50, 50, 1, 1000);
        s.info = {kWidth, kHeight, true, preset};
        return s;
    }
    static DragScene perspective(int preset, Vec3 eye, Vec3 up)
    {
        DragScene s;
        s.modelview = lookAtOrigin(eye, up);
        // The leading :: is required: inside the struct the plain name finds this static member
        // instead of the free matrix builder. The aspect 2.0 matches 200 / 100 pixels, and 90
        // degrees makes half the visible height equal the distance from the eye.
        s.projection = ::perspective(90, 2.0, 1, 1000);
        s.info = {kWidth, kHeight, false, preset};
        return s;
    }
    // Out starts as a sentinel, so "untouched" shows.
    Vec3 drag(Vec3 p, float mx, float my, char key) const
    {
        Vec3 out = {-999, -999, -999};
        DragPointWithMatrices(p.data(), mx, my, out.data(), info, key, modelview.data(), projection.data(), viewport);
        return out;
    }
};

// Must hold the same numbers as the starting value of out in drag, since the tests compare the two
// for exact equality.
constexpr Vec3 kUntouched = {-999, -999, -999};

} // namespace

TEST(GeometryDrag, OutsideTheViewportLeavesOutUntouched)
{
    const DragScene scene = DragScene::orthographic(0, {0, 0, 500}, {0, 1, 0});
    const Vec3 p = {10, 5, 7};
    // NaN is neither below 0 nor above the width, so a check that looks just for values outside
    // the limits would let it through; it has to be refused as well.
    const std::pair<float, float> outside[] = {{-1, 50}, {201, 50}, {50, -0.5f}, {50, 101}, {kNaN, 50}, {50, kInf}};
    for (const auto& [x, y] : outside)
        EXPECT_EQ(scene.drag(p, x, y, 'a'), kUntouched) << x << ", " << y;
    // The bounds themselves are inside.
    EXPECT_NE(scene.drag(p, 0, 0, 'a'), kUntouched);
    EXPECT_NE(scene.drag(p, 200, 100, 'a'), kUntouched);

    // A projection that cannot be undone (all zero) moves nothing either.
    DragScene broken = scene;
    // An all-zero matrix has no inverse, so the mouse position cannot be turned back into a point
    // in the scene.
    broken.projection = Mat4{};
    EXPECT_EQ(broken.drag(p, 100, 50, 'a'), kUntouched);
}

TEST(GeometryDrag, OrthographicViews)
{
    const DragScene front = DragScene::orthographic(0, {0, 0, 500}, {0, 1, 0});
    const DragScene top = DragScene::orthographic(4, {0, 500, 0}, {0, 0, -1});
    const Vec3 p = {10, 5, 7};
    // Mouse (150.5, 75.5) is (50.5, 25.5) in the front view's plane and
    // (x 50.5, z -25.5) in the top view's.
    struct Case { const char* name; const DragScene* scene; char key; Vec3 expected; };
    // Each value is the mouse point minus p. In the front view that is 50.5 - 10 = 40.5 and 25.5 -
    // 5 = 20.5; an axis key drops the half and zeroes the other coordinates. In the top view z
    // gives -25.5 - 7 = -32.5, and the z key yields -32, so the fraction is cut towards zero and
    // not rounded down to -33.
    const Case cases[] = {
        {"front, free: across the view, unrounded", &front, 'a', {40.5f, 20.5f, 0}},
        {"front, z: nothing moves", &front, 'z', {0, 0, 0}},
        {"front, x: whole units", &front, 'x', {40, 0, 0}},
        {"front, y: whole units", &front, 'y', {0, 20, 0}},
        {"top, free: y is kept", &top, 'a', {40.5f, 0, -32.5f}},
        {"top, z: whole units", &top, 'z', {0, 0, -32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 out = c.scene->drag(p, 150.5f, 75.5f, c.key);
        expectVecNear(out.data(), c.expected, 1e-3f);
    }
}

TEST(GeometryDrag, PerspectiveLandsOnWholeNumbers)
{
    const DragScene front = DragScene::perspective(0, {0, 0, 100}, {0, 1, 0});
    const DragScene top = DragScene::perspective(4, {0, 100, 0}, {0, 0, -1});
    const DragScene left = DragScene::perspective(2, {-100, 0, 0}, {0, 1, 0});
    // Mouse (150.25, 75.25) is 0.5025 of the half-size right and up of the
    // centre: at 90 units from the eye (the plane z = 10 of the front view)
    // that is (90.45, 45.225).
    struct Case { const char* name; const DragScene* scene; Vec3 p; char key; Vec3 expected; };
    // A free drag cuts the mouse ray with the plane through p that faces the view, so the depth of
    // p decides how far the point moves. At z = 10 the x hit is 90.45, cut to 90, and the
    // displacement is 86.5. At z = 0 the eye is 100 away, the hit is 100.5, and the displacement
    // is 96.5. The whole number is the target position, so the displacement keeps the fraction of
    // p.
    const Case cases[] = {
        {"front, free, plane z = 10", &front, {3.5f, -2.25f, 10}, 'a', {90 - 3.5f, 45 + 2.25f, 0}},
        {"front, free, plane z = 0", &front, {3.5f, -2.25f, 0}, 'a', {100 - 3.5f, 50 + 2.25f, 0}},
        {"front, z: the view's own axis is kept", &front, {1, 2, 3}, 'z', {0, 0, 0}},
        // Top view: the ray through the centre column runs along -y at x 0.
        {"top, free, plane y = 10: z", &top, {3, 10, 5}, 'a', {90 - 3, 0, -45 - 5}},
        // Left view from -x: screen right is +z, up is +y; the plane x = 10
        // is 110 from the eye: z = 110.55, y = 55.275.
        {"left, free, plane x = 10", &left, {10, 4, 6}, 'a', {0, 55 - 4, 110 - 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 out = c.scene->drag(c.p, 150.25f, 75.25f, c.key);
        ASSERT_TRUE(finite3(out.data()));
        Vec3 moved;
        for (int i = 0; i < 3; ++i) {
            moved[i] = c.p[i] + out[i];
            // Moved coordinates are whole; kept ones are p's own.
            if (out[i] != 0.0f) {
                EXPECT_EQ(moved[i], std::trunc(moved[i])) << "coordinate " << i;
            }
        }
        expectVecNear(out.data(), c.expected, 1e-4f);
    }
}

TEST(GeometryDrag, RayParallelToThePlaneKeepsTheCoordinate)
{
    // Work views (which keep no coordinate of their own) where the mouse
    // ray on the centre row runs parallel to the plane the key cuts it
    // with: the coordinate keeps its value instead of becoming a
    // non-number or infinity.
    struct Case { const char* name; Vec3 eye, up; char key; Vec3 p; int along; Vec3 translate; };
    // The field along is the index of the coordinate that stays constant on the ray, 1 for y and 2
    // for z. The centre row looks straight ahead, so in the first row the whole ray has y = 0 and
    // lies within the plane y = 0.
    const Case cases[] = {
        {"facing -z, key z cuts y = 0", {0, 0, 100}, {0, 1, 0}, 'z', {1, 0, 3}, 1, {1, 0, 0}},
        {"facing -y, key y cuts z = 0", {0, 100, 0}, {0, 0, -1}, 'y', {1, 2, 0}, 2, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DragScene work = DragScene::perspective(6, c.eye, c.up);
        // The ray is examined in a frame shifted by the x of p. Both cases have p x = 1, which is
        // why translate repeats that number; changing one means changing the other.
        const Mat4 frame = product(work.modelview, translation(c.translate[0], c.translate[1], c.translate[2]));
        GLdouble n[3], f[3];
        gluUnProject(130, 50, 0, frame.data(), work.projection.data(), work.viewport, &n[0], &n[1], &n[2]);
        gluUnProject(130, 50, 1, frame.data(), work.projection.data(), work.viewport, &f[0], &f[1], &f[2]);
        // The difference is taken after narrowing to float, where tiny rounding left over from the
        // doubles disappears. It would be the divisor when the ray is cut with the plane, so
        // exactly zero is the case wanted; any other value would make the checks below pass
        // without testing it.
        ASSERT_EQ(float(n[c.along]) - float(f[c.along]), 0.0f) << "premise: the ray is parallel to the plane";

        const Vec3 out = work.drag(c.p, 130, 50, c.key);
        ASSERT_TRUE(finite3(out.data()));
        expectVecNear(out.data(), {0, 0, 0}, 0.0f);
    }
}

TEST(GeometryDrag, LastMouseGivesADisplacementEvenWhenNothingMoves)
{
    // The second half of the test puts the cursor inside the view and counts on the missing
    // context to stop the drag, so a context left current would change the outcome.
    ASSERT_EQ(QOpenGLContext::currentContext(), nullptr);
    const DragViewInfo info{200, 100, false, 0};
    // Outside the view (and without GL): p becomes the zero displacement,
    // never the point itself, so a caller adding it to the point keeps the
    // point.
    gStageCursorPoint = QPointF(-10, -10);
    float p[3] = {1, 2, 3};
    DragPointAtLastMouse(p, info, 'a');
    expectVecNear(p, {0, 0, 0}, 0.0f);

    // This position is inside the 200 x 100 view, so here it is the absent context that prevents
    // the move. The copying variant must overwrite the 9s with zeros and leave its input alone.
    gStageCursorPoint = QPointF(100, 50);
    const float original[3] = {4, 5, 6};
    float out[3] = {9, 9, 9};
    DragPointCopyAtLastMouse(original, out, info, 'a');
    expectVecNear(out, {0, 0, 0}, 0.0f);
    expectVecNear(original, {4, 5, 6}, 0.0f);
}

// ---- With a GL context ----

class GeometryGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The surface has to exist before the context can be made current on it.
        mSurface.create();
        if (!mContext.create() || !mContext.makeCurrent(&mSurface))
            ANIMORA_NO_GL("no OpenGL context on this display");
        // The viewport must match the one in DragScene, because the functions that read GL state
        // are compared with results computed from the scene's own viewport.
        glViewport(0, 0, DragScene::kWidth, DragScene::kHeight);
        // Depth testing starts switched off, so finding it enabled after a drag shows that the
        // drag call turned it on.
        glDisable(GL_DEPTH_TEST);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped early. GL calls need a current context, so the
        // matrices are reset only when this one is current, and it is released last.
        if (QOpenGLContext::currentContext() == &mContext) {
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            mContext.doneCurrent();
        }
    }
    // The column-major arrays go to GL without transposing. The matrix mode is left on the
    // modelview, so a test that changes the matrix mode afterwards has to do so itself.
    void load(const DragScene& scene)
    {
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(scene.projection.data());
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(scene.modelview.data());
    }

    // Declared before the context, so it is destroyed after it: members go in reverse order, and
    // the context never outlives its surface.
    QOffscreenSurface mSurface;
    QOpenGLContext mContext;
};

TEST_F(GeometryGL, StoreViewMatrixReadsTheModelview)
{
    ViewMatrixStore store;
    const Mat4 view = lookAtOrigin({30, 40, 200}, {0, 1, 0});
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(view.data());
    // GL keeps the matrix in floats: the inverse is that of what it holds.
    Mat4 held;
    // The comparison with view allows 1e-4 for the rounding to float, while the inverse is checked
    // against the matrix read back, where 1e-9 is achievable. Checking the inverse against view at
    // that tolerance could fail through rounding alone.
    glGetDoublev(GL_MODELVIEW_MATRIX, held.data());
    expectMatrixNear(held.data(), view, 1e-4);
    store.StoreViewMatrix();
    const int count = store.inversionCount();
    double check[16];
    MultiplyMatrix4x4(check, held.data(), store.GetInverseViewMatrix());
    expectMatrixNear(check, identity(), 1e-9);

    // Changing the modelview afterwards does not change the cached inverse.
    glLoadIdentity();
    MultiplyMatrix4x4(check, held.data(), store.GetInverseViewMatrix());
    expectMatrixNear(check, identity(), 1e-9);
    EXPECT_EQ(store.inversionCount(), count + 1);
}

TEST_F(GeometryGL, ProjectionAndDragUseTheCurrentState)
{
    const DragScene scene = DragScene::perspective(0, {0, 0, 100}, {0, 1, 0});
    load(scene);
    const float point[3] = {12, -7, 3};
    double expected[3], actual[3];
    ASSERT_EQ(ProjectPointWithMatrices(point, scene.modelview.data(), scene.projection.data(), scene.viewport, expected), 1);
    // This variant takes its matrices and viewport from GL and must agree with the explicit one.
    // The tolerance is 1e-4 because GL may hold the matrices in less than double precision.
    ASSERT_EQ(ProjectPointToScreen(point, actual), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4);

    const Vec3 p = {3.5f, -2.25f, 10};
    float out[3] = {0, 0, 0};
    DragPointAtMouse(p.data(), 150.25f, 75.25f, out, scene.info, 'a');
    expectVecNear(out, {90 - 3.5f, 45 + 2.25f, 0}, 1e-4f);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    // The matrices are as they were.
    double mv[16];
    // A translation left on the modelview by the drag would show up here. The tighter 1e-6 works
    // because this view holds just zeros, ones and -100, which a float stores exactly.
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    expectMatrixNear(mv, scene.modelview, 1e-6);

    // At the last mouse position, in place and on a copy.
    gStageCursorPoint = QPointF(150.25, 75.25);
    float q[3] = {p[0], p[1], p[2]};
    DragPointAtLastMouse(q, scene.info, 'a');
    expectVecNear(q, {90 - 3.5f, 45 + 2.25f, 0}, 1e-4f);
    float copy[3];
    DragPointCopyAtLastMouse(p.data(), copy, scene.info, 'a');
    expectVecNear(copy, {90 - 3.5f, 45 + 2.25f, 0}, 1e-4f);
}
