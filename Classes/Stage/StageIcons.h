// Drawing of the small pictures the stage shows over the scene (camera and
// light handles), shared by the objects that draw them.
#pragma once

#include <QSizeF>

class GVGLTexImage;
class GVGLView;

namespace stageicons {

// The pixel size of a stage icon: its picture's, or a square that can
// still be hit when the picture is missing.
QSizeF IconSize(const GVGLTexImage* icon);
// A textured quad of the icon's size centred on a window point, drawn
// under an orthographic projection in pixels that the caller set up.
void DrawIconAt(const GVGLTexImage* icon, double sx, double sy, double sz, bool wholePixels);
// A handle's two icons at their window points (x, y, depth), blended,
// under a projection in the pixels of the drawing view's viewport; the
// matrices are put back after. A null second icon is not drawn.
void DrawHandleIcons(const GVGLView& drawing, const GVGLTexImage* first, const double* firstAt,
                     const GVGLTexImage* second, const double* secondAt, bool wholePixels);

} // namespace stageicons
