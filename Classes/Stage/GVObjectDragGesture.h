// The object drag: moves, rotates or resizes the selected sprites (or edits
// the map rectangle of the current object's selected face texture), chosen
// anew by the modifiers of every drag event. The undo step of the whole
// drag is registered before it starts.
#pragma once

#include "Classes/Stage/GVStageGesture.h"

#include <array>
#include <initializer_list>
#include <vector>

class GVSprite;

class GVObjectDragGesture : public GVStageGesture {
public:
    // The edits of the modifier table.
    enum class Edit { Move, UniformResize, DepthResize, Resize, RotateXY, RotateZ, Depth };

    GVObjectDragGesture(GVGLView* view, const QPointF& start);
    static Edit EditForModifiers(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

    void mouseDragged(const QPointF& location, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void finish() override;
    After keyDown(QKeyEvent* event) override;

private:
    void apply(Edit edit, float dx, float dy);
    void refresh(std::initializer_list<int> tags);
    float startSizeOfCurrent(int axis) const;

    QPointF mStart;
    GVSprite* mCurrent = nullptr;
    std::vector<GVSprite*> mSprites;
    std::vector<std::array<float, 3>> mStartSizes;
    float mStartDepth = 0.0f;  // the current sprite's position z at the start
    float mRealDepthStart = 0.0f;
    float mRealDepth = 0.0f;   // follows depth changes during the drag
    int mKeyFrameIndex = -1;
    bool mTextureEdit = false;
    bool mSizeChanged = false;
};
