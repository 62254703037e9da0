// Free geometry functions shared by scene objects, the stage view, cameras,
// lights, paths, importers, the timeline, the inspector and export.
//
// A 3-vector is three floats (x, y, z); the functions ending in "3d" take
// three doubles. A matrix is sixteen doubles in the layout of the GL matrix
// stack (column-major): row r, column c is at index 4c + r, the translation
// at 12, 13 and 14.
//
// Out-parameters may be the same array as an input only where a comment
// says "in place"; the implementations nevertheless compute into locals
// first, so an aliased call gives the same answer as a separate one.
//
// Degenerate input never produces non-numbers here: a zero-length vector
// normalises to itself (the zero vector), a singular or non-finite matrix
// inverts to the identity (with result 0), clamping maps NaN to the
// minimum, and a coordinate that cannot be computed is left as it was.
//
// Main thread only: the view matrix pair and the stage cursor point are
// unsynchronised process-wide state.
#pragma once

#include "Classes/Objects/StageCursor.h"
#include "Platform/PictureFitting.h"
#include "Platform/Value.h"

#include <QByteArray>
#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <set>

// ---- 3-vectors (floats) ----

void AddVector3(float out[3], const float a[3], const float b[3]);      // out = a + b
void SubtractVector3(float out[3], const float a[3], const float b[3]); // out = a - b
void MultiplyVector3(float out[3], const float a[3], const float b[3]); // component by component
void ScaleVector3(float v[3], float s);                                 // in place
void ScaleVector3To(float out[3], const float v[3], float s);
void CopyVector3(float destination[3], const float source[3]);
void CopyVector4(float destination[4], const float source[4]);
// The mesh importers' copy of four floats.
void CopyFloat4(float destination[4], const float source[4]);
float* AddToVector3(float a[3], const float b[3]);                      // a += b, answers a
void SubtractFromVector3(float a[3], const float b[3]);                 // a -= b
void CrossProduct3(float out[3], const float a[3], const float b[3]);   // out = a x b
void CrossProduct3d(double out[3], const double a[3], const double b[3]);
float DotProduct3(const float a[3], const float b[3]);

// Length of b - a, computed in double and rounded to float.
float Distance3(const float a[3], const float b[3]);
float AbsoluteDistance3(const float a[3], const float b[3]);
double Distance3d(const double a[3], const double b[3]);
// Closer than 0.01.
bool PointsCoincide(const float a[3], const float b[3]);

// In place; a zero-length (or non-finite length) vector is left as it is,
// so the zero vector stays the zero vector. Answers v.
float* NormalizeVector3(float v[3]);
void NormalizeVector3d(double v[3]);
// out = (a - b) / |a - b|; equal points give the zero vector.
void NormalizedDifference3(const float a[3], const float b[3], float out[3]);
void NormalizedDifference3d(const double a[3], const double b[3], double out[3]);

// The flatness measure of path subdivision for the point p against the
// line through q with unit direction d: with diff = p - q and l = |diff|
// (1 when zero), the root of l^2 - ((diff / l) . d)^2, or 0 when that is
// not positive. It is deliberately not the perpendicular distance: the
// tolerances of path flattening are tuned to it.
float DistancePointToLine(const float p[3], const float d[3], const float q[3]);

// The unit normal (b - a) x (c - a); a degenerate triangle (collinear or
// coincident corners) gives the zero vector. Answers out.
float* TriangleNormal(float out[3], const float a[3], const float b[3], const float c[3]);

// Right-handed rotation of v about the unit axis k by angle radians, in
// place.
void RotateVector3AroundAxis(float v[3], const float k[3], double angle);

// ---- 4x4 matrices (doubles, column-major) ----

// Gauss-Jordan elimination with row exchanges. Answers 1 with the inverse
// in destination, or 0 when source is singular or holds non-numbers (or
// the inverse would overflow); destination then holds the identity, so
// a caller that does not check still gets a finite, harmless matrix.
// destination may be source.
int InvertMatrix4x4(const double source[16], double destination[16]);
// out = a b, so that out applied to a point applies b first, then a.
void MultiplyMatrix4x4(double out[16], const double a[16], const double b[16]);
void CopyMatrix4x4(double destination[16], const double source[16]);
// out = m (x, y, z, 1), computed in double and stored as float.
void TransformPointByMatrix(const double m[16], const float point[3], float out[3]);
// The same without the translation.
void TransformVectorByMatrix(const double m[16], const float vector[3], float out[3]);
void TransformPointInPlace(float point[3], const double m[16]);

// ---- The view matrix ----
//
// The stage view stores the view matrix once its view camera is applied,
// camera sprites and camera objects after they apply themselves. Each
// drawing pass holds its own (DrawPass::viewMatrix), so a pass started in
// the middle of another leaves the other's as it was.
class ViewMatrixStore {
public:
    // Reads the current GL modelview matrix as the view matrix and marks
    // its inverse out of date. Without a current GL context nothing
    // changes.
    void StoreViewMatrix();
    // The same for a matrix the caller already has.
    void StoreFrom(const double m[16]);
    // The inverse of the stored view matrix, recomputed at most once per
    // store; the identity when the stored matrix is singular; the zero
    // matrix before the first store. The array belongs to this object and
    // stays unchanged until the next store.
    const double* GetInverseViewMatrix();
    // How many times the inverse has been computed (a diagnostic of the
    // cache).
    int inversionCount() const { return mInversionCount; }

private:
    double mMatrix[16] = {};
    double mInverse[16] = {};
    bool mInverseOutOfDate = false;
    int mInversionCount = 0;
};

// ---- Projection ----

// Projects the point with the current GL viewport, modelview and
// projection into window coordinates and negates out z. Answers 1 on
// success, 0 (out untouched) when the projection fails or no GL context
// is current.
int ProjectPointToScreen(const float point[3], double out[3]);
// The same projection with given matrices and viewport (x, y, width,
// height), without GL state; out z is negated as above.
int ProjectPointWithMatrices(const float point[3], const double modelview[16],
                             const double projection[16], const int viewport[4], double out[3]);

// ---- Clamping ----

// max(min(value, maximum), minimum): the minimum wins when the bounds
// cross, and a NaN value gives the minimum.
float ClampFloat(float value, float minimum, float maximum);
double ClampDouble(double value, double minimum, double maximum);

// ---- Outlines and rectangles ----

// Half the sum of x(i) y(i+1) - x(i+1) y(i) over point dictionaries with
// number entries "x" and "y", the last point joined to the first:
// positive for counter-clockwise outlines. 1.0 for null (nullptr) or fewer
// than three points.
float PolygonSignedArea(const platform::Array* points);
inline float PolygonSignedArea(const platform::Array& points) { return PolygonSignedArea(&points); }

// A size fitted into a frame, as a rectangle in the frame (the shrinking
// form, ShrinkToFitCentered, is Platform core's: Platform/PictureFitting.h).
// Sizes are truncated to whole units; a size that cannot be computed (a
// zero size in a zero frame) becomes 0.
// Scales by the smaller of frame / size in both directions (enlarging as
// well as shrinking) and centres.
QRectF ScaleToFitCentered(double width, double height, double frameWidth, double frameHeight);

// ---- Stored arrays ----
//
// Vertex, texture-coordinate and index arrays are stored little-endian on
// every host. The data makers copy count records (a negative count counts
// as none); the swap functions fix the byte order of count records read
// back, in place, and do nothing on a little-endian host. Coordinates are
// stored finite (readers refuse any other): an infinity as the largest
// float of its sign, a NaN as 0.

QByteArray DataFromFloatArray(const float* array, int count);          // count x 4 bytes
QByteArray DataFromFloat2Array(const float* array, int count);         // count x 8 bytes
QByteArray DataFromFloat3Array(const float* array, int count);         // count x 12 bytes
QByteArray DataFromFloat3Array(const uint32_t* array, int count);      // 3-index records
void SwapFloat3ArrayBytes(float* array, int count);
void SwapFloat2ArrayBytes(float* array, int count);
void SwapTriangleIndexArrayBytes(uint32_t* array, int count);
void SwapIndexArrayBytes(uint32_t* array, int count);

// ---- Index sets ----

// One integer number a member, in ascending order.
platform::Array NumberArrayFromIndexSet(const std::set<int>& indexes);
platform::Array SortedNumberArrayFromIndexSet(const std::set<int>& indexes);

// ---- Dragging a point with the mouse ----
//
// Mouse positions are in the coordinates of the stage view with the origin
// at its bottom left, in viewport pixels (GL window coordinates), not in
// Qt's top-left widget coordinates.

// What a point drag reads of the stage view.
struct DragViewInfo {
    int viewportWidth = 0;   // whole pixels
    int viewportHeight = 0;
    bool orthographic = false; // the current camera record's "ho" flag
    int presetCamera = 0;    // 0 front, 1 back, 2 left, 3 right, 4 top, 5 bottom, 6 work, 7 default, 8 sprites
};

// The displacement that brings p under the mouse position, written to out:
// along the axis of axisKey ('x', 'y', 'z'), or for any other key in the
// plane that faces the current preset view. In a perspective view the
// moved coordinates land on whole numbers. A position outside the viewport
// (bounds included as inside) or a mouse ray that cannot be computed
// leaves out untouched; a coordinate the ray does not cut (ray parallel to
// the plane) keeps its value. Uses the current GL viewport and matrices
// (and leaves depth testing on); without a current GL context out is left
// untouched.
void DragPointAtMouse(const float p[3], float mouseX, float mouseY, float out[3],
                      const DragViewInfo& view, char axisKey);
// The same at the stage cursor (gStageCursorPoint), in place: p becomes
// the displacement (the zero vector when there is nothing to move).
void DragPointAtLastMouse(float p[3], const DragViewInfo& view, char axisKey);
// Copies p into out, then DragPointAtLastMouse on out; p is left as it was.
void DragPointCopyAtLastMouse(const float p[3], float out[3], const DragViewInfo& view, char axisKey);
// The computation of DragPointAtMouse with given matrices and viewport
// (x, y, width, height), without GL state.
void DragPointWithMatrices(const float p[3], float mouseX, float mouseY, float out[3],
                           const DragViewInfo& view, char axisKey, const double modelview[16],
                           const double projection[16], const int viewport[4]);
