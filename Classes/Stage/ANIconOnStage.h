// The preset-view icon of one stage view: drawn at the view's lower left
// corner with the icon of the current view camera, and hit-tested by
// clicks on the stage.
#pragma once

#include <QPointF>
#include <QRectF>

class GVGLView;

class ANIconOnStage {
public:
    explicit ANIconOnStage(GVGLView* view);

    // Draws the icon of preset view `index` (0-8) as an overlay; nothing
    // when the icons do not exist.
    void DrawSelectorIcon(int index);
    // Whether a point in the view (Qt coordinates, y down) lies on the
    // icon as it was drawn last. Never while camera icons are hidden, nor
    // before the first drawing.
    bool IsClickOnIcon(const QPointF& pointInView, const GVGLView* inView) const;
    // Where the icon was drawn last, in viewport pixels (y up).
    const QRectF& mIconFrame() const { return m_mIconFrame; }

private:
    GVGLView* mGLView = nullptr;
    QRectF m_mIconFrame;
};
