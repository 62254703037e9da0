/*
 * Does the player's small numeric jobs on arrays the caller owns: fitting rectangles, moving
 * points between object and window space, multiplying and printing matrices, expanding
 * determinants and turning vectors. The two projection functions take their matrices and viewport
 * from OpenGL, so a context must be current on the calling thread. ComputeDeterminant and
 * ComputeCofactorMatrix both copy minors into a scratch buffer through one helper, and the second
 * calls the first for each entry. The matrix product and the rotations copy their input before
 * writing, which lets the result replace it.
 */
#include "Player/PlayerGeometryHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QtDebug>

#include <GL/gl.h>
#include <GL/glu.h>

#include <endian.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Both callers pass uninitialised arrays, filled only by these queries. The matrices need room for
// 16 doubles each and the viewport for 4 ints.
void playerCurrentMatrices(GLdouble* modelView, GLdouble* projection, GLint* viewport)
{
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
}

// Tests isNull, not isEmpty: an empty but non-null label is logged as it is, without the fallback.
QString playerLogLabel(const QString& label, const char* fallback)
{
    return label.isNull() ? QString::fromLatin1(fallback) : label;
}

// Three rows of four values, each row after the separator.
template <typename T>
QString playerMatrixRows(const T* m, const char* separator)
{
    QString text;
    for (int r = 0; r < 3; ++r) {
        text += QString::fromLatin1(separator);
        // Row r of a column-major matrix is spread four apart: for r = 1 the values are m[1],
        // m[5], m[9] and m[13].
        text += QString::asprintf("%.2f\t\t%.2f\t\t%.2f\t\t%.2f", double(m[r]), double(m[4 + r]), double(m[8 + r]),
                                  double(m[12 + r]));
    }
    return text;
}

// The matrix without row `row` and column `column`, into minor.
void playerMinor(double** matrix, int n, int row, int column, double** minor)
{
    // mr and mc advance only past kept rows and columns. With n = 3, row 0 and column 1, source
    // rows 1 and 2 become minor rows 0 and 1, and source columns 0 and 2 become minor columns 0
    // and 1.
    for (int r = 0, mr = 0; r < n; ++r) {
        if (r == row)
            continue;
        for (int c = 0, mc = 0; c < n; ++c) {
            if (c == column)
                continue;
            minor[mr][mc++] = matrix[r][c];
        }
        ++mr;
    }
}

// n - 1 rows of n - 1 doubles, and their row pointers.
struct PlayerMinorBuffer {
    // The row pointers let one block of values pass as the double** that ComputeDeterminant takes.
    // They point into values, which must not be resized afterwards.
    explicit PlayerMinorBuffer(int side)
        : values(size_t(side) * size_t(side))
        , rows(size_t(side))
    {
        for (int r = 0; r < side; ++r)
            rows[size_t(r)] = values.data() + size_t(r) * size_t(side);
    }
    std::vector<double> values;
    std::vector<double*> rows;
};

} // namespace

QRectF ScaleRectToFitCentered(const QRectF& inner, const QRectF& frame)
{
    const double iw = inner.width(), ih = inner.height();
    const double fw = frame.width(), fh = frame.height();
    // A side of 0 would divide by zero, and a NaN size would truncate to
    // nothing sensible.
    if (!(iw > 0.0) || !(ih > 0.0) || !std::isfinite(iw) || !std::isfinite(ih) || !std::isfinite(fw)
        || !std::isfinite(fh))
        return QRectF(fw * 0.5, fh * 0.5, 0.0, 0.0);
    // The smaller ratio keeps both sides inside the frame: 400 x 300 in 200 x 200 gives 0.5, so
    // 200 x 150 at (0, 25).
    const double s = std::fmin(fw / iw, fh / ih);
    const double width = std::trunc(iw * s);
    const double height = std::trunc(ih * s);
    return QRectF((fw - width) * 0.5, (fh - height) * 0.5, width, height);
}

// The resulting z is window depth, 0 at the near plane and 1 at the far plane; y counts upward
// from the bottom of the window.
void ProjectPointWithMatrices(const float* point, float* out)
{
    GLdouble modelView[16], projection[16];
    GLint viewport[4];
    playerCurrentMatrices(modelView, projection, viewport);
    GLdouble x = 0, y = 0, z = 0;
    if (gluProject(point[0], point[1], point[2], modelView, projection, viewport, &x, &y, &z) != GL_TRUE)
        return;
    out[0] = float(x);
    out[1] = float(y);
    out[2] = float(z);
}

bool UnprojectWindowPoint(const float* windowPoint, float* out)
{
    GLdouble modelView[16], projection[16];
    GLint viewport[4];
    playerCurrentMatrices(modelView, projection, viewport);
    GLdouble x = 0, y = 0, z = 0;
    if (gluUnProject(windowPoint[0], windowPoint[1], windowPoint[2], modelView, projection, viewport, &x, &y, &z)
        != GL_TRUE)
        return false;
    out[0] = float(x);
    out[1] = float(y);
    // The depth gluUnProject found is dropped; x and y belong to the point at the window depth
    // given in windowPoint[2].
    out[2] = 0.0f;
    return true;
}

int SanitizeIdentifier(char* string)
{
    if (!string)
        return 0;
    int length = 0;
    for (char* p = string; *p; ++p, ++length) {
        // Works on bytes, so a two-byte UTF-8 letter becomes two underscores and the length never
        // changes. A leading digit is kept: "9 lives" becomes "9_lives".
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!kept)
            *p = '_';
    }
    return length;
}

QByteArray DataFromTriangleIndexArray(const uint32_t* records, int count)
{
    if (!records || count <= 0)
        return QByteArray();
    // Widened before multiplying, as count * 3 could overflow an int. Two records make 6 words, 24
    // bytes.
    const qsizetype words = qsizetype(count) * 3;
    QByteArray data(words * 4, Qt::Uninitialized);
    for (qsizetype i = 0; i < words; ++i) {
        // The stored form is little-endian on every host.
        const uint32_t word = htole32(records[i]);
        // Copied bytewise because the byte array need not be aligned for uint32_t. Index 258 is
        // stored as 2, 1, 0, 0.
        std::memcpy(data.data() + i * 4, &word, 4);
    }
    return data;
}

// memmove allows the two matrices to overlap or be the same.
void CopyMatrix4x4f(float* destination, const float* source)
{
    std::memmove(destination, source, 16 * sizeof(float));
}

void MultiplyMatrix4x4f(float* a, const float* b)
{
    float copyOfA[16];
    float copyOfB[16];
    std::memcpy(copyOfA, a, sizeof copyOfA);
    std::memcpy(copyOfB, b, sizeof copyOfB); // b may be a as well
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += copyOfA[k * 4 + r] * copyOfB[c * 4 + k];
            // Row r of the old a times column c of b: for r = 1, c = 2, index 9 is built from
            // copyOfA[1], [5], [9], [13] and copyOfB[8] to [11].
            a[c * 4 + r] = sum;
        }
    }
}

void LogVector3(const QString& label, const float* vector)
{
    const QString text = playerLogLabel(label, "Vec")
        + QString::asprintf(" \t\t%.2f\t\t%.2f\t\t%.2f", double(vector[0]), double(vector[1]), double(vector[2]));
    // Passed through "%s" so that a percent sign in the label is printed, not read as a format.
    qInfo("%s", qUtf8Printable(text));
}

void LogMatrix4x4(const QString& label, const double* matrix)
{
    qInfo("%s", qUtf8Printable(playerLogLabel(label, "Mat") + playerMatrixRows(matrix, "\n")));
}

void LogMatrix4x4WithReturns(const QString& label, const float* matrix)
{
    qInfo("%s", qUtf8Printable(playerLogLabel(label, "Mat") + playerMatrixRows(matrix, "\r")));
}

double ComputeDeterminant(double** matrix, int n)
{
    if (n < 1 || !matrix)
        return 0.0;
    if (n == 1)
        return matrix[0][0];
    if (n == 2)
        return matrix[0][0] * matrix[1][1] - matrix[1][0] * matrix[0][1];
    double determinant = 0.0;
    // One buffer serves all n minors of this level, each overwriting the last; the recursion makes
    // its own smaller one. The work grows factorially with n.
    PlayerMinorBuffer minor(n - 1);
    for (int j = 0; j < n; ++j) {
        playerMinor(matrix, n, 0, j, minor.rows.data());
        const double sign = (j % 2 == 0) ? 1.0 : -1.0;
        // For rows (1, 2, 3), (4, 5, 6), (7, 8, 10) the terms are 1 * 2, -2 * -2 and 3 * -3, which
        // sum to -3.
        determinant += matrix[0][j] * sign * ComputeDeterminant(minor.rows.data(), n - 1);
    }
    return determinant;
}

void ComputeCofactorMatrix(double** matrix, int n, double** out)
{
    if (n < 1 || !matrix || !out)
        return;
    if (n == 1) {
        out[0][0] = 0.0;
        return;
    }
    PlayerMinorBuffer minor(n - 1);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            playerMinor(matrix, n, j, i, minor.rows.data());
            const double sign = ((i + j) % 2 == 0) ? 1.0 : -1.0;
            // The result is not transposed: rows (1, 2), (3, 4) give (4, -3), (-2, 1). An inverse
            // needs its transpose divided by the determinant.
            out[j][i] = sign * ComputeDeterminant(minor.rows.data(), n - 1);
        }
    }
}

// Each rotation reads a copy of the input: out may be the input itself.
void RotateVector3AroundZ(const float* in, float angle, float* out)
{
    // A positive quarter turn takes the x axis to the y axis.
    const double x = in[0], y = in[1], z = in[2];
    const double c = std::cos(double(angle)), s = std::sin(double(angle));
    out[0] = float(c * x - s * y);
    out[1] = float(s * x + c * y);
    out[2] = float(z);
}

void RotateVector3AroundY(const float* in, float angle, float* out)
{
    // A positive quarter turn takes the z axis to the x axis, hence the minus sign in the z line.
    const double x = in[0], y = in[1], z = in[2];
    const double c = std::cos(double(angle)), s = std::sin(double(angle));
    out[0] = float(c * x + s * z);
    out[1] = float(y);
    out[2] = float(c * z - s * x);
}

void RotateVector3AroundX(const float* in, float angle, float* out)
{
    // A positive quarter turn takes the y axis to the z axis.
    const double x = in[0], y = in[1], z = in[2];
    const double c = std::cos(double(angle)), s = std::sin(double(angle));
    out[0] = float(x);
    out[1] = float(c * y - s * z);
    out[2] = float(s * y + c * z);
}

float VectorLength3(const float* vector)
{
    // Squared in double: a component of 1e30 would overflow float when squared, though the length
    // itself fits.
    const double x = vector[0], y = vector[1], z = vector[2];
    return float(std::sqrt(x * x + y * y + z * z));
}

int SetFSSpecInvisible(const PlayerFileSpec& file)
{
    // exists() follows links, so a link with a missing target needs the isSymLink test to count as
    // an existing item.
    const QFileInfo info(QDir(file.folder), file.name);
    if (file.name.isEmpty() || (!info.exists() && !info.isSymLink()))
        return -ENOENT;
    return -ENOTSUP;
}
