// Drawing of the small pictures the stage shows over the scene (camera and
// light handles), shared by the objects that draw them.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <initializer_list>

class ANInspectorSink;
class GVGLTexImage;
class GVGLView;

namespace stageicons {

// The pixel size of a stage icon: its picture's, or a square that can
// still be hit when the picture is missing.
QSizeF IconSize(const GVGLTexImage* icon);
// A textured quad of the icon's size centred on a window point, drawn
// under an orthographic projection in pixels that the caller set up.
void DrawIconAt(const GVGLTexImage* icon, double sx, double sy, double sz, bool wholePixels);
// The same with the icon's lower left corner at (x, y).
void DrawIconFromCorner(const GVGLTexImage* icon, double x, double y, double sz, bool wholePixels);

// One handle's icon at its window point (x, y, depth), and the keyframe
// marker beside it when there is one: its lower left corner lies
// markerOffset pixels from the icon's.
struct HandleIcon {
    const GVGLTexImage* icon = nullptr;
    const double* at = nullptr;
    const GVGLTexImage* marker = nullptr;
    QPointF markerOffset;
};
// The usual place of a marker: just inside the icon's right edge, a little
// above its bottom.
QPointF MarkerOffset(const GVGLTexImage* icon);

// A handle's icons, in order, each followed by its marker, blended, under
// a projection in the pixels of the drawing view's viewport; the matrices
// are put back after. Entries without an icon are not drawn.
void DrawHandleIcons(const GVGLView& drawing, std::initializer_list<HandleIcon> icons, bool wholePixels);

// The window rectangle of an icon centred on its window point, where the
// handle is hit.
QRectF IconRectAt(const GVGLTexImage* icon, const double* at);

// Whether a handle shows the keyframe marker: the inspector (given while
// the clock is stopped) has a key at the play head on all three channels
// from firstParameter.
bool KeyedNow(const ANInspectorSink* inspector, int firstParameter);

} // namespace stageicons
