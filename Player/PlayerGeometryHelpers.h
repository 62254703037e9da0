// Geometry helpers only the player carries, beside the ones both programs
// share (Classes/Objects/GeometryHelpers.h): rectangle fitting, projection,
// 4 x 4 float matrices, n x n determinants, axis rotations, a vector
// length, identifier clean-up, an index-array serialiser, debug logging
// and a hidden-flag setter. Plain functions on arrays, with no state.
//
// A 3-vector is three floats; a 4 x 4 matrix is sixteen values in
// column-major order (row r, column c at index 4c + r); an n x n matrix
// for the determinants is n row pointers of n doubles each.
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <cstdint>

// The inner rectangle scaled by the smaller of frame / inner on both sides
// (sizes truncated) and centred in the frame; both origins are ignored. An
// inner side that is 0 or not a number gives an empty rectangle at the
// frame's centre.
QRectF ScaleRectToFitCentered(const QRectF& inner, const QRectF& frame);

// Window coordinates of a point under the current context's model-view and
// projection matrices and viewport. out is left as it was when the point
// cannot be projected.
void ProjectPointWithMatrices(const float* point, float* out);
// The point under window coordinates, with z = 0: true and out set, or
// false and out unchanged (a singular projection).
bool UnprojectWindowPoint(const float* windowPoint, float* out);

// Every byte outside a-z, A-Z, 0-9 and _ becomes _, in place; answers the
// length. A null string answers 0.
int SanitizeIdentifier(char* string);

// count records of three 32-bit indexes in the stored (little-endian)
// form. A negative count counts as none.
QByteArray DataFromTriangleIndexArray(const uint32_t* records, int count);

void CopyMatrix4x4f(float* destination, const float* source);
// a = a x b.
void MultiplyMatrix4x4f(float* a, const float* b);

// Debug logging through qInfo. A null label logs "Vec" or "Mat".
void LogVector3(const QString& label, const float* vector);
// Rows 0 to 2 of a double matrix, lines ended by line feeds.
void LogMatrix4x4(const QString& label, const double* matrix);
// Rows 0 to 2 of a float matrix, lines ended by carriage returns.
void LogMatrix4x4WithReturns(const QString& label, const float* matrix);

// n < 1: 0; else the determinant by expansion along row 0.
double ComputeDeterminant(double** matrix, int n);
// out[j][i] = (-1)^(i + j) x the minor without row j and column i; for
// n = 1 the result is 0. out must not be the input.
void ComputeCofactorMatrix(double** matrix, int n, double** out);

// Rotations by an angle in radians; in and out may be the same vector.
void RotateVector3AroundZ(const float* in, float angle, float* out);
void RotateVector3AroundY(const float* in, float angle, float* out);
void RotateVector3AroundX(const float* in, float angle, float* out);

float VectorLength3(const float* vector);

// A file named by its folder and name.
struct PlayerFileSpec {
    QString folder;
    QString name;
};

// Files here have no invisible flag (a hidden file is one whose name starts
// with a dot), so nothing is changed: -ENOTSUP for an existing item,
// -ENOENT for a missing one.
int SetFSSpecInvisible(const PlayerFileSpec& file);
