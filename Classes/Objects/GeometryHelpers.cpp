/*
 * Collects the vector, matrix, projection, clamping and array-storage helpers used for geometry,
 * and turns a mouse position into the displacement of a dragged point. Matrices are 16 doubles in
 * GL's column order, with the translation in elements 12 to 14. Functions that need GL state check
 * for a current context, read the matrices and pass them to a variant that takes them as
 * arguments, which holds the actual calculation. Bad numbers are mostly met with a fallback: a
 * vector left as it is, an identity matrix, a lower bound or the coordinate's current value.
 * ViewMatrixStore puts off inverting its matrix until the inverse is asked for.
 */
#include "Classes/Objects/GeometryHelpers.h"

#include <QOpenGLContext>
#include <QtEndian>

#include <GL/gl.h>
#include <GL/glu.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr bool kLittleEndianHost = std::endian::native == std::endian::little;

void setIdentity(double m[16])
{
    // The diagonal elements 0, 5, 10 and 15 are the multiples of 5.
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

bool allFinite(const double* values, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i]))
            return false;
    }
    return true;
}

double length3(double x, double y, double z)
{
    return std::sqrt(x * x + y * y + z * z);
}

// Whole part of a coordinate as a float-to-int conversion takes it. Such a
// conversion is undefined for non-numbers, infinities and values outside
// the int range (a ray nearly parallel to its plane gives those), so the
// coordinate then keeps its current value.
float wholePartOr(float value, float current)
{
    // The test is negated so that a NaN, which fails both comparisons, also returns the current
    // value. The upper bound is exclusive because 2147483648 is one more than the largest int.
    if (!(value >= -2147483648.0f && value < 2147483648.0f))
        return current;
    // The cast cuts towards zero: 12.7 becomes 12 and -12.7 becomes -12.
    return static_cast<float>(static_cast<int>(value));
}

// The value itself, unless it is not a number or infinite.
float finiteOr(float value, float current)
{
    return std::isfinite(value) ? value : current;
}

// Whole part of a fitted size; a size that cannot be computed is empty.
double wholeSize(double value)
{
    return std::isfinite(value) ? std::trunc(value) : 0.0;
}

void swapWords(void* array, int words)
{
    auto* bytes = static_cast<unsigned char*>(array);
    for (int i = 0; i < words; ++i, bytes += 4) {
        // Swapping the outer and the inner pair reverses the four bytes of a word; a second pass
        // restores them.
        std::swap(bytes[0], bytes[3]);
        std::swap(bytes[1], bytes[2]);
    }
}

QByteArray littleEndianData(const void* array, int count, int wordsPerRecord)
{
    if (!array || count <= 0)
        return QByteArray();
    // Widened before multiplying, so the byte size is not computed in int. Two records of three
    // words take 24 bytes.
    const qsizetype size = qsizetype(count) * wordsPerRecord * 4;
    QByteArray data(static_cast<const char*>(array), size);
    if constexpr (!kLittleEndianHost)
        swapWords(data.data(), count * wordsPerRecord);
    return data;
}

// Stored coordinates are read back only when every one is finite: an
// infinity is stored as the largest float of its sign, a NaN as 0.
QByteArray finiteLittleEndianData(const float* array, int count, int wordsPerRecord)
{
    QByteArray data = littleEndianData(array, count, wordsPerRecord);
    if (data.isEmpty())
        return data;
    // The copy is already in stored byte order, so just the words whose original value is not
    // finite are overwritten. The caller's array stays as it is.
    const int words = count * wordsPerRecord;
    for (int i = 0; i < words; ++i) {
        const float v = array[i];
        if (std::isfinite(v))
            continue;
        const float stored = std::isnan(v) ? 0.0f : std::copysign(std::numeric_limits<float>::max(), v);
        uint32_t bits;
        std::memcpy(&bits, &stored, 4);
        qToLittleEndian<uint32_t>(bits, data.data() + 4 * i);
    }
    return data;
}

void swapRecords(void* array, int count, int wordsPerRecord)
{
    // Works in place and is its own inverse, so the same call serves before writing and after
    // reading. On a little-endian host nothing happens.
    if constexpr (!kLittleEndianHost) {
        if (array && count > 0)
            swapWords(array, count * wordsPerRecord);
    }
}

bool haveGLContext()
{
    return QOpenGLContext::currentContext() != nullptr;
}

} // namespace

// ---- 3-vectors ----

void AddVector3(float out[3], const float a[3], const float b[3])
{
    const float x = a[0] + b[0], y = a[1] + b[1], z = a[2] + b[2];
    out[0] = x; out[1] = y; out[2] = z;
}

void SubtractVector3(float out[3], const float a[3], const float b[3])
{
    const float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    out[0] = x; out[1] = y; out[2] = z;
}

void MultiplyVector3(float out[3], const float a[3], const float b[3])
{
    // Multiplies component by component; this is neither the dot nor the cross product.
    const float x = a[0] * b[0], y = a[1] * b[1], z = a[2] * b[2];
    out[0] = x; out[1] = y; out[2] = z;
}

void ScaleVector3(float v[3], float s)
{
    v[0] *= s; v[1] *= s; v[2] *= s;
}

void ScaleVector3To(float out[3], const float v[3], float s)
{
    const float x = v[0] * s, y = v[1] * s, z = v[2] * s;
    out[0] = x; out[1] = y; out[2] = z;
}

void CopyVector3(float destination[3], const float source[3])
{
    // memmove allows the two to overlap or be the same array.
    std::memmove(destination, source, 3 * sizeof(float));
}

void CopyVector4(float destination[4], const float source[4])
{
    std::memmove(destination, source, 4 * sizeof(float));
}

void CopyFloat4(float destination[4], const float source[4])
{
    std::memmove(destination, source, 4 * sizeof(float));
}

float* AddToVector3(float a[3], const float b[3])
{
    a[0] += b[0]; a[1] += b[1]; a[2] += b[2];
    return a;
}

void SubtractFromVector3(float a[3], const float b[3])
{
    a[0] -= b[0]; a[1] -= b[1]; a[2] -= b[2];
}

void CrossProduct3(float out[3], const float a[3], const float b[3])
{
    // The results are held back until the end because each component needs two others of both
    // inputs; writing out[0] early would spoil y and z when out is also an input. The x axis
    // crossed with the y axis gives the z axis.
    const float x = a[1] * b[2] - b[1] * a[2];
    const float y = a[2] * b[0] - b[2] * a[0];
    const float z = a[0] * b[1] - b[0] * a[1];
    out[0] = x; out[1] = y; out[2] = z;
}

void CrossProduct3d(double out[3], const double a[3], const double b[3])
{
    const double x = a[1] * b[2] - b[1] * a[2];
    const double y = a[2] * b[0] - b[2] * a[0];
    const double z = a[0] * b[1] - b[0] * a[1];
    out[0] = x; out[1] = y; out[2] = z;
}

float DotProduct3(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float Distance3(const float a[3], const float b[3])
{
    // Differences and squares are taken in double: a difference of 1e30 would overflow to infinity
    // when squared as a float.
    return static_cast<float>(length3(double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]));
}

float AbsoluteDistance3(const float a[3], const float b[3])
{
    return std::fabs(Distance3(a, b));
}

double Distance3d(const double a[3], const double b[3])
{
    return length3(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
}

bool PointsCoincide(const float a[3], const float b[3])
{
    // The tolerance is absolute, in the units of the coordinates, and exactly 0.01 or a NaN does
    // not count as coinciding. It does not chain: points at 0, 0.006 and 0.012 coincide with their
    // neighbour but not end to end.
    return Distance3(a, b) < 0.01;
}

float* NormalizeVector3(float v[3])
{
    // In double, so tiny vectors do not underflow to a zero length.
    const double length = length3(v[0], v[1], v[2]);
    // A vector without a usable length is returned unchanged, so the result is not certain to have
    // length 1.
    if (length == 0.0 || !std::isfinite(length))
        return v;
    v[0] = static_cast<float>(v[0] / length);
    v[1] = static_cast<float>(v[1] / length);
    v[2] = static_cast<float>(v[2] / length);
    return v;
}

void NormalizeVector3d(double v[3])
{
    const double length = length3(v[0], v[1], v[2]);
    if (length == 0.0 || !std::isfinite(length))
        return;
    v[0] /= length; v[1] /= length; v[2] /= length;
}

void NormalizedDifference3(const float a[3], const float b[3], float out[3])
{
    const float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    double length = length3(x, y, z);
    // Two equal points have no direction; dividing by 1 then gives the zero vector instead of
    // NaNs. For a = (3, 4, 0) and b at the origin the result is (0.6, 0.8, 0).
    if (length == 0.0)
        length = 1.0;
    out[0] = static_cast<float>(x / length);
    out[1] = static_cast<float>(y / length);
    out[2] = static_cast<float>(z / length);
}

void NormalizedDifference3d(const double a[3], const double b[3], double out[3])
{
    const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    double length = length3(x, y, z);
    if (length == 0.0)
        length = 1.0;
    out[0] = x / length; out[1] = y / length; out[2] = z / length;
}

float DistancePointToLine(const float p[3], const float d[3], const float q[3])
{
    float diff[3];
    SubtractVector3(diff, p, q);
    const float length = static_cast<float>(length3(diff[0], diff[1], diff[2]));
    const float divisor = length == 0.0f ? 1.0f : length;
    const float unit[3] = {diff[0] / divisor, diff[1] / divisor, diff[2] / divisor};
    const float projection = DotProduct3(unit, d);
    const float lengthSquared = length * length;
    const float projectionSquared = projection * projection;
    if (lengthSquared > projectionSquared)
        return std::sqrt(lengthSquared - projectionSquared);
    return 0.0f;
}

float* TriangleNormal(float out[3], const float a[3], const float b[3], const float c[3])
{
    float ab[3], ac[3];
    // Both edges are taken before out is written, so out may be one of the corners. The normal
    // points to the side from which a, b, c run counter-clockwise. For corners in a line the cross
    // product is zero, and NormalizeVector3 passes that zero vector through.
    SubtractVector3(ab, b, a);
    SubtractVector3(ac, c, a);
    CrossProduct3(out, ab, ac);
    return NormalizeVector3(out);
}

void RotateVector3AroundAxis(float v[3], const float k[3], double angle)
{
    // Rodrigues' formula, with the angle in radians; k must have length 1, as it is not normalised
    // here. Turning (1, 0, 0) about the z axis by a quarter turn leaves only the k x v term, which
    // gives (0, 1, 0).
    const double c = std::cos(angle), s = std::sin(angle);
    const double vx = v[0], vy = v[1], vz = v[2];
    const double kx = k[0], ky = k[1], kz = k[2];
    const double kDotV = kx * vx + ky * vy + kz * vz;
    // k x v
    const double cx = ky * vz - kz * vy;
    const double cy = kz * vx - kx * vz;
    const double cz = kx * vy - ky * vx;
    v[0] = static_cast<float>(vx * c + cx * s + kx * kDotV * (1.0 - c));
    v[1] = static_cast<float>(vy * c + cy * s + ky * kDotV * (1.0 - c));
    v[2] = static_cast<float>(vz * c + cz * s + kz * kDotV * (1.0 - c));
}

// ---- 4x4 matrices ----

int InvertMatrix4x4(const double source[16], double destination[16])
{
    // Work row i, column j = source[4i + j]: the transpose of the matrix,
    // whose inverse written in the same layout is the inverse we want.
    double work[4][4];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            work[i][j] = source[4 * i + j];
    }
    double inverse[16];
    setIdentity(inverse);
    // On a failure the destination receives the identity and the answer is 0, so a caller that
    // ignores the answer still has a usable matrix.
    if (!allFinite(&work[0][0], 16)) {
        setIdentity(destination);
        return 0;
    }

    for (int i = 0; i < 4; ++i) {
        // Each later row is compared with the diagonal as it stands, so the
        // last row larger than it is taken, not the largest row.
        int exchange = i;
        for (int j = i + 1; j < 4; ++j) {
            // With 1 on the diagonal and 5 and 3 below it, both exceed 1 and the row with 3 is
            // taken.
            if (std::fabs(work[j][i]) > std::fabs(work[i][i]))
                exchange = j;
        }
        // Each row operation is applied to both arrays, which is what turns the identity into the
        // inverse by the time work has become the identity.
        if (exchange != i) {
            for (int k = 0; k < 4; ++k) {
                std::swap(work[i][k], work[exchange][k]);
                std::swap(inverse[4 * i + k], inverse[4 * exchange + k]);
            }
        }
        const double pivot = work[i][i];
        // After the exchange a zero pivot means that the rest of the column is zero as well, so
        // the matrix is singular. The test is exact; very small pivots go on.
        if (pivot == 0.0) {
            setIdentity(destination);
            return 0;
        }
        for (int k = 0; k < 4; ++k) {
            work[i][k] /= pivot;
            inverse[4 * i + k] /= pivot;
        }
        for (int j = 0; j < 4; ++j) {
            // Rows above the pivot are cleared as well as those below, so no back substitution is
            // needed afterwards.
            if (j == i)
                continue;
            // Saved first, because the loop overwrites work[j][i] while the factor is still
            // needed.
            const double factor = work[j][i];
            for (int k = 0; k < 4; ++k) {
                work[j][k] -= work[i][k] * factor;
                inverse[4 * j + k] -= inverse[4 * i + k] * factor;
            }
        }
    }

    // A pivot too small for its row overflows: no usable inverse either.
    if (!allFinite(inverse, 16)) {
        setIdentity(destination);
        return 0;
    }
    // The result is written last, from a local array, so source and destination may be the same
    // matrix.
    std::memcpy(destination, inverse, sizeof inverse);
    return 1;
}

void MultiplyMatrix4x4(double out[16], const double a[16], const double b[16])
{
    // Computes a * b in column order, so a point multiplied by the result goes through b first and
    // then a. The local product lets out be a or b.
    double product[16];
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a[4 * k + r] * b[4 * c + k];
            product[4 * c + r] = sum;
        }
    }
    std::memcpy(out, product, sizeof product);
}

void CopyMatrix4x4(double destination[16], const double source[16])
{
    std::memmove(destination, source, 16 * sizeof(double));
}

void TransformPointByMatrix(const double m[16], const float point[3], float out[3])
{
    const double x = point[0], y = point[1], z = point[2];
    // The fourth row is ignored and nothing is divided by w, so this suits affine matrices and not
    // projections. Reading the point into locals first is what lets TransformPointInPlace pass one
    // array for both.
    const double ox = m[0] * x + m[4] * y + m[8] * z + m[12];
    const double oy = m[1] * x + m[5] * y + m[9] * z + m[13];
    const double oz = m[2] * x + m[6] * y + m[10] * z + m[14];
    out[0] = static_cast<float>(ox);
    out[1] = static_cast<float>(oy);
    out[2] = static_cast<float>(oz);
}

void TransformVectorByMatrix(const double m[16], const float vector[3], float out[3])
{
    const double x = vector[0], y = vector[1], z = vector[2];
    // Elements 12 to 14 are left out, because a direction does not change when its origin is
    // moved.
    const double ox = m[0] * x + m[4] * y + m[8] * z;
    const double oy = m[1] * x + m[5] * y + m[9] * z;
    const double oz = m[2] * x + m[6] * y + m[10] * z;
    out[0] = static_cast<float>(ox);
    out[1] = static_cast<float>(oy);
    out[2] = static_cast<float>(oz);
}

void TransformPointInPlace(float point[3], const double m[16])
{
    TransformPointByMatrix(m, point, point);
}

// ---- The view matrix ----

void ViewMatrixStore::StoreViewMatrix()
{
    // Without a context the previously stored matrix and its inverse remain in use.
    if (!haveGLContext())
        return;
    double m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    StoreFrom(m);
}

void ViewMatrixStore::StoreFrom(const double m[16])
{
    std::memcpy(mMatrix, m, sizeof mMatrix);
    // Storing only marks the inverse as stale, so a matrix that is replaced before anyone asks for
    // its inverse costs no inversion.
    mInverseOutOfDate = true;
}

const double* ViewMatrixStore::GetInverseViewMatrix()
{
    if (mInverseOutOfDate) {
        // A singular view matrix leaves the identity (see InvertMatrix4x4).
        InvertMatrix4x4(mMatrix, mInverse);
        mInverseOutOfDate = false;
        ++mInversionCount;
    }
    // This points into the store itself: the contents change at the first call after another
    // matrix is stored, so copy them if they have to last.
    return mInverse;
}

// ---- Projection ----

int ProjectPointToScreen(const float point[3], double out[3])
{
    if (!haveGLContext())
        return 0;
    GLint viewport[4];
    GLdouble modelview[16], projection[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    return ProjectPointWithMatrices(point, modelview, projection, viewport, out);
}

int ProjectPointWithMatrices(const float point[3], const double modelview[16],
                             const double projection[16], const int viewport[4], double out[3])
{
    GLdouble x = 0, y = 0, z = 0;
    // When the projection fails, out is left as the caller had it.
    if (gluProject(point[0], point[1], point[2], modelview, projection, viewport, &x, &y, &z) != GL_TRUE)
        return 0;
    out[0] = x;
    out[1] = y;
    // The window depth is negated: with the usual depth range of 0 at the near plane to 1 at the
    // far plane it becomes 0 to -1, so a larger value is nearer to the viewer.
    out[2] = -z;
    return 1;
}

// ---- Clamping ----

float ClampFloat(float value, float minimum, float maximum)
{
    // Without this a NaN would come out again, since both comparisons below are false for it.
    if (std::isnan(value))
        return minimum;
    const float upper = maximum < value ? maximum : value;
    // The lower bound is applied last and wins when the bounds are crossed: 5 with minimum 10 and
    // maximum 0 gives 10.
    return upper < minimum ? minimum : upper;
}

double ClampDouble(double value, double minimum, double maximum)
{
    // The same rules as ClampFloat: a NaN gives the minimum, and the minimum wins over a smaller
    // maximum.
    if (std::isnan(value))
        return minimum;
    const double upper = maximum < value ? maximum : value;
    return upper < minimum ? minimum : upper;
}

// ---- Outlines and rectangles ----

float PolygonSignedArea(const platform::Array* points)
{
    // Fewer than three points enclose nothing; the positive answer gives them the sign of a
    // counter-clockwise outline.
    if (!points || points->size() < 3)
        return 1.0f;
    const size_t n = points->size();
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const platform::Value& a = (*points)[i];
        // The modulo joins the last point to the first. For (0,0), (1,0), (1,1), (0,1) the terms
        // are 0, 1, 1 and 0, so the area is 1; the reverse order gives -1.
        const platform::Value& b = (*points)[(i + 1) % n];
        const double xa = a["x"].floatValue(), ya = a["y"].floatValue();
        const double xb = b["x"].floatValue(), yb = b["y"].floatValue();
        sum += xa * yb - xb * ya;
    }
    return static_cast<float>(sum / 2.0);
}

QRectF ScaleToFitCentered(double width, double height, double frameWidth, double frameHeight)
{
    // The smaller ratio lets both sides fit: 400 x 300 in a frame of 200 x 200 gives 0.5, hence
    // 200 x 150 at (0, 25). With width and height both 0 in a positive frame the ratio is
    // infinite, 0 times it is NaN, and wholeSize turns that into an empty rectangle at the centre.
    const double ratio = std::fmin(frameWidth / width, frameHeight / height);
    const double newWidth = wholeSize(width * ratio);
    const double newHeight = wholeSize(height * ratio);
    return QRectF((frameWidth - newWidth) / 2.0, (frameHeight - newHeight) / 2.0, newWidth, newHeight);
}

// ---- Stored arrays ----

QByteArray DataFromFloatArray(const float* array, int count)
{
    return finiteLittleEndianData(array, count, 1);
}

QByteArray DataFromFloat2Array(const float* array, int count)
{
    return finiteLittleEndianData(array, count, 2);
}

QByteArray DataFromFloat3Array(const float* array, int count)
{
    return finiteLittleEndianData(array, count, 3);
}

QByteArray DataFromFloat3Array(const uint32_t* array, int count)
{
    // Indexes are integers, so there is no search for non-finite values as for the float arrays.
    return littleEndianData(array, count, 3);
}

void SwapFloat3ArrayBytes(float* array, int count)
{
    swapRecords(array, count, 3);
}

void SwapFloat2ArrayBytes(float* array, int count)
{
    swapRecords(array, count, 2);
}

void SwapTriangleIndexArrayBytes(uint32_t* array, int count)
{
    swapRecords(array, count, 3);
}

void SwapIndexArrayBytes(uint32_t* array, int count)
{
    swapRecords(array, count, 1);
}

// ---- Index sets ----

platform::Array NumberArrayFromIndexSet(const std::set<int>& indexes)
{
    platform::Array numbers;
    numbers.reserve(indexes.size());
    for (int index : indexes)
        numbers.emplace_back(index);
    return numbers;
}

platform::Array SortedNumberArrayFromIndexSet(const std::set<int>& indexes)
{
    // A set is already in ascending order.
    return NumberArrayFromIndexSet(indexes);
}

// ---- Dragging a point with the mouse ----

namespace {

bool mouseInsideView(float mouseX, float mouseY, const DragViewInfo& view)
{
    // Written so that a non-number is outside.
    return mouseX >= 0.0f && mouseX <= float(view.viewportWidth) && mouseY >= 0.0f
           && mouseY <= float(view.viewportHeight);
}

bool isSideView(int preset) { return preset == 2 || preset == 3; }
bool isTopView(int preset) { return preset == 4 || preset == 5; }
bool isFrontView(int preset) { return preset == 0 || preset == 1; }

// The coordinate where the ray N - t D cuts the plane on which the
// coordinate `along` is 0, for the coordinate `moved`; the coordinate keeps
// its value when the ray runs parallel to that plane.
float rayCut(const float n[3], const float d[3], int moved, int along, float current)
{
    if (d[along] == 0.0f)
        return current;
    // Follows the ray until `along` reaches 0 and reads off `moved`. With n = (10, 0, 20), d = (1,
    // 0, 4), moved x and along z this is 10 - (1 / 4) * 20 = 5.
    return wholePartOr(n[moved] - (d[moved] / d[along]) * n[along], current);
}

} // namespace

// Unprojects the mouse to a near and a far point, solves for the coordinates that may move, and
// puts the displacement from p into out. An axisKey of 'x', 'y' or 'z' frees that one coordinate;
// other values free those the preset view allows. The early returns leave out unwritten, so
// callers must initialise it.
void DragPointWithMatrices(const float p[3], float mouseX, float mouseY, float out[3],
                           const DragViewInfo& view, char axisKey, const double modelview[16],
                           const double projection[16], const int viewport[4])
{
    if (!mouseInsideView(mouseX, mouseY, view))
        return;

    float point[3];
    // Coordinates that are not solved for keep the value of p and so add nothing to the
    // displacement.
    CopyVector3(point, p);
    const int preset = view.presetCamera;
    enum { X = 0, Y = 1, Z = 2 };

    // A perspective ray is cut with a coordinate plane through p: move the
    // frame there along the coordinates that are not being solved for.
    double frame[16];
    CopyMatrix4x4(frame, modelview);
    if (!view.orthographic) {
        double t[3] = {0.0, 0.0, 0.0};
        switch (axisKey) {
        // For 'z' the frame moves to p's x and y, so cutting at y = 0 below means cutting at p's
        // own y. z is not shifted, so the solved value needs no correction.
        case 'z': t[0] = p[0]; t[1] = p[1]; break;
        case 'y': t[0] = p[0]; t[2] = p[2]; break;
        case 'x': t[1] = p[1]; t[2] = p[2]; break;
        default:
            if (isSideView(preset))
                t[0] = p[0];
            else if (isTopView(preset))
                t[1] = p[1];
            else
                t[2] = p[2];
            break;
        }
        // Multiplies the matrix by a translation on its right, which changes the last column only.
        for (int r = 0; r < 4; ++r)
            frame[12 + r] += modelview[r] * t[0] + modelview[4 + r] * t[1] + modelview[8 + r] * t[2];
    }

    GLdouble nx, ny, nz, fx, fy, fz;
    // Window depths 0 and 1 give the ends of the mouse ray on the near and far planes. glu fails
    // when the combined matrix cannot be inverted, and then nothing is moved.
    if (gluUnProject(mouseX, mouseY, 0.0, frame, projection, viewport, &nx, &ny, &nz) != GL_TRUE
        || gluUnProject(mouseX, mouseY, 1.0, frame, projection, viewport, &fx, &fy, &fz) != GL_TRUE)
        return;
    const float n[3] = {float(nx), float(ny), float(nz)};
    const float f[3] = {float(fx), float(fy), float(fz)};
    float d[3];
    // The direction runs from the far point back towards the near one.
    SubtractVector3(d, n, f);
    if (!std::isfinite(d[0]) || !std::isfinite(d[1]) || !std::isfinite(d[2]))
        return;

    if (view.orthographic) {
        const float length = static_cast<float>(length3(d[0], d[1], d[2]));
        if (length == 0.0f)
            return;
        switch (axisKey) {
        // An axis at right angles to the ray has d = 0, so the far point's coordinate is taken as
        // it is, for instance 120.6, cut to 120.
        case 'z': point[Z] = wholePartOr((1.0f - d[Z] / length) * f[Z], point[Z]); break;
        case 'y': point[Y] = wholePartOr((1.0f - d[Y] / length) * f[Y], point[Y]); break;
        case 'x': point[X] = wholePartOr((1.0f - d[X] / length) * f[X], point[X]); break;
        default:
            for (int i = 0; i < 3; ++i)
                point[i] = finiteOr((1.0f - d[i] / length) * f[i], point[i]);
            break;
        }
    } else {
        switch (axisKey) {
        // The cutting plane has to match the frame shift above: y = 0 for 'z', and z = 0 for 'y'
        // and 'x'.
        case 'z': point[Z] = rayCut(n, d, Z, Y, point[Z]); break;
        case 'y': point[Y] = rayCut(n, d, Y, Z, point[Y]); break;
        case 'x': point[X] = rayCut(n, d, X, Z, point[X]); break;
        default:
            // A side view cuts at x = 0 and frees z and y, a top view cuts at y = 0 and frees z
            // and x; other presets cut at z = 0 and free x and y.
            if (isSideView(preset)) {
                point[Z] = rayCut(n, d, Z, X, point[Z]);
                point[Y] = rayCut(n, d, Y, X, point[Y]);
            } else if (isTopView(preset)) {
                point[Z] = rayCut(n, d, Z, Y, point[Z]);
                point[X] = rayCut(n, d, X, Y, point[X]);
            } else {
                point[Y] = rayCut(n, d, Y, Z, point[Y]);
                point[X] = rayCut(n, d, X, Z, point[X]);
            }
            break;
        }
    }

    // The coordinate the preset view looks along never moves.
    if (isSideView(preset))
        point[X] = p[X];
    else if (isTopView(preset))
        point[Y] = p[Y];
    else if (isFrontView(preset))
        point[Z] = p[Z];

    SubtractVector3(out, point, p);
}

void DragPointAtMouse(const float p[3], float mouseX, float mouseY, float out[3],
                      const DragViewInfo& view, char axisKey)
{
    // Checked before GL is touched, so a mouse outside the view changes neither out nor the depth
    // test, which is otherwise left enabled.
    if (!mouseInsideView(mouseX, mouseY, view) || !haveGLContext())
        return;
    glEnable(GL_DEPTH_TEST);
    GLint viewport[4];
    GLdouble modelview[16], projection[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    DragPointWithMatrices(p, mouseX, mouseY, out, view, axisKey, modelview, projection, viewport);
}

void DragPointAtLastMouse(float p[3], const DragViewInfo& view, char axisKey)
{
    // p receives a displacement: when nothing can move it is the zero
    // vector, never the point itself (callers add it to the point).
    float delta[3] = {0.0f, 0.0f, 0.0f};
    // delta is separate from p because DragPointAtMouse still reads p and may return without
    // writing its result.
    DragPointAtMouse(p, float(gStageCursorPoint.x()), float(gStageCursorPoint.y()), delta, view, axisKey);
    CopyVector3(p, delta);
}

void DragPointCopyAtLastMouse(const float p[3], float out[3], const DragViewInfo& view, char axisKey)
{
    // The copy is input for the next call, which replaces it: out ends as a displacement and not
    // as the moved point. If (10, 20, 30) is dragged to x = 15, out is (5, 0, 0).
    CopyVector3(out, p);
    DragPointAtLastMouse(out, view, axisKey);
}
