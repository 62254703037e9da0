// The drag of a camera's eye or target icon on the stage. It starts on the
// first drag after a press on the icon of the current camera, moves the
// handle in the plane of the view (or along the axis of a held x, y or z
// key) and ends at the release, wherever it happens, with one undo step
// ("Change Camera Eye" or "Change Camera Target") when the handle moved.
//
// Still missing: the source and target handles of light objects.
#pragma once

#include "Classes/Stage/GVStageGesture.h"

#include <QString>

#include <array>
#include <memory>

class GVGLCamera;
class GVSprite;

class GVHandleDragGesture : public GVStageGesture {
public:
    // The view's press fell on a handle icon; the drag that follows starts
    // from there.
    static void NotePress(GVGLView* view, const QPointF& press);
    // The drag of the handle under the press (the noted one of this view,
    // else `press`), or null when it is on no handle icon of the current
    // camera.
    static std::unique_ptr<GVHandleDragGesture> Begin(GVGLView* view, const QPointF& press);
    ~GVHandleDragGesture() override;

    void mouseDragged(const QPointF& location, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void finish() override;
    After keyDown(QKeyEvent* event) override;
    void flagsChanged(Qt::KeyboardModifiers modifiers) override;

    // 0 eye, 1 target.
    int handle() const { return mHandle; }

private:
    GVHandleDragGesture(GVGLView* view, GVGLCamera* camera, int handle, const QPointF& press);
    void moveTo(const QPointF& widgetPoint, Qt::KeyboardModifiers modifiers);
    int firstParameter() const { return mHandle == 0 ? 17 : 20; }
    std::array<float, 3> currentValues() const;

    GVGLCamera* mCamera = nullptr;
    GVSprite* mSprite = nullptr;
    int mHandle = 0;
    QPointF mPress;          // widget coordinates
    QPointF mOffset;         // icon centre minus press, GL window pixels
    std::array<float, 3> mStartValues{};
    bool mSavedEndEditing = true;
    bool mFinished = false;
    Qt::KeyboardModifiers mModifiers;
};
