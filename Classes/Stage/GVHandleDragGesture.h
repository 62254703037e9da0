// The drag of a handle icon on the stage: a camera's eye or target, a
// light object's source or target, or the selected fixed light's position
// or target. It starts on the first drag
// after a press on the icon, moves the handle in the plane of the view (or
// along the axis of a held x, y or z key; Shift keeps the move horizontal
// or vertical, Command snaps) and ends at the release, wherever it
// happens. A camera's or light object's drag is one undo step ("Change
// Camera Eye", "Change Camera Target", "Change Light Source", "Change
// Light Target") when the handle moved; a fixed light is a document
// setting outside the scene and its moves are not undone.
#pragma once

#include "Classes/Stage/GVStageGesture.h"

#include <QString>

#include <array>
#include <memory>

class GVGLCamera;
class GVGLLight;
class GVSprite;
class GVStaticLights;

class GVHandleDragGesture : public GVStageGesture {
public:
    // Hands the view the drag of the handle under `press` (the view keeps
    // the press that fell on a handle icon; else the first drag point);
    // false when it is on no icon of the selected fixed light nor of a
    // selected camera or light object.
    static bool Start(GVGLView* view, const QPointF& press);
    // The drag of one handle (0 eye, light source or position; 1 target),
    // for a press already known to lie on its icon.
    static std::unique_ptr<GVHandleDragGesture> Of(GVGLView* view, GVGLCamera* camera, int handle, const QPointF& press);
    static std::unique_ptr<GVHandleDragGesture> Of(GVGLView* view, GVGLLight* light, int handle, const QPointF& press);
    static std::unique_ptr<GVHandleDragGesture> Of(GVGLView* view, GVStaticLights* lights, int handle,
                                                   const QPointF& press);
    ~GVHandleDragGesture() override;

    void mouseDragged(const QPointF& location, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void finish() override;
    After keyDown(QKeyEvent* event) override;
    void flagsChanged(Qt::KeyboardModifiers modifiers) override;

    // 0 eye (or light source or position), 1 target.
    int handle() const { return mHandle; }
    bool isFixedLight() const { return mLights != nullptr; }
    bool isLightObject() const { return mLight != nullptr; }

private:
    GVHandleDragGesture(GVGLView* view, GVGLCamera* camera, int handle, const QPointF& press);
    GVHandleDragGesture(GVGLView* view, GVStaticLights* lights, int handle, const QPointF& press);
    GVHandleDragGesture(GVGLView* view, GVGLLight* light, int handle, const QPointF& press);
    // Moves the handle's own values to `values`.
    void setValues(const std::array<float, 3>& values);
    void moveTo(const QPointF& widgetPoint, Qt::KeyboardModifiers modifiers);
    int firstParameter() const { return mLight ? (mHandle == 0 ? 25 : 28) : (mHandle == 0 ? 17 : 20); }
    QString actionName() const;
    std::array<float, 3> currentValues() const;

    GVGLCamera* mCamera = nullptr;
    GVGLLight* mLight = nullptr;
    GVStaticLights* mLights = nullptr;
    GVSprite* mSprite = nullptr;
    int mHandle = 0;
    QPointF mPress;          // widget coordinates
    QPointF mOffset;         // icon centre minus press, GL window pixels
    std::array<float, 3> mStartValues{};
    bool mSavedEndEditing = true;
    bool mFinished = false;
    Qt::KeyboardModifiers mModifiers;
};
