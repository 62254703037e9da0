/*
 * Drags one handle of a camera, a light object or the selected fixed light, from the icon test at
 * the press to the undo step at the end. Mouse drags and modifier changes both go through moveTo,
 * which redraws to refresh the matrices, converts the wanted window point into a displacement and
 * applies it. Cameras and light objects keep their handle in three consecutive parameters of a
 * sprite; a fixed light has no sprite and is moved by displacements instead. The values captured
 * at construction serve the axis keys and decide in finish whether an undo step is registered.
 */
#include "Classes/Stage/GVHandleDragGesture.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GeometryHelpers.h"
#include "Classes/Stage/GVGLCamera.h"
#include "Classes/Stage/GVGLLight.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Stage/GVStaticLights.h"
#include "Platform/Localization.h"
#include "Platform/UI/InputMapping.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>

// Tests the icons in order of precedence: fixed light, then selected cameras, then selected light
// objects. The first icon that accepts the press ends the search, so overlapping icons start one
// drag only.
bool GVHandleDragGesture::Start(GVGLView* view, const QPointF& press)
{
    if (!view)
        return false;
    // The selected fixed light's icons lie over everything else.
    if (GVStaticLights* lights = view->mStaticLightsObj(); lights && lights->CheckDragSourceIcon(press, view))
        return true;
    // The eye is tested first: it is the icon drawn below the target's.
    for (GVGLCamera* camera : view->selectedCameras())
        if (camera->CheckDragEyeIcon(press, view) || camera->CheckDragTargetIcon(press, view))
            return true;
    for (GVGLLight* light : view->selectedLights())
        if (light->CheckDragEyeIcon(press, view) || light->CheckDragTargetIcon(press, view))
            return true;
    return false;
}

std::unique_ptr<GVHandleDragGesture> GVHandleDragGesture::Of(GVGLView* view, GVGLCamera* camera, int handle,
                                                             const QPointF& press)
{
    return std::unique_ptr<GVHandleDragGesture>(new GVHandleDragGesture(view, camera, handle, press));
}

std::unique_ptr<GVHandleDragGesture> GVHandleDragGesture::Of(GVGLView* view, GVGLLight* light, int handle,
                                                             const QPointF& press)
{
    return std::unique_ptr<GVHandleDragGesture>(new GVHandleDragGesture(view, light, handle, press));
}

std::unique_ptr<GVHandleDragGesture> GVHandleDragGesture::Of(GVGLView* view, GVStaticLights* lights, int handle,
                                                             const QPointF& press)
{
    return std::unique_ptr<GVHandleDragGesture>(new GVHandleDragGesture(view, lights, handle, press));
}

// The order matters: the end-editing flag is saved before it is raised, and the sprite is
// memorized for undo before any move can change it. The offset keeps the handle from jumping to
// the mouse: with the icon centre at (120, 80) and the press at (117, 84) in GL pixels it is (3,
// -4), and moveTo adds it to each later point.
GVHandleDragGesture::GVHandleDragGesture(GVGLView* view, GVGLCamera* camera, int handle, const QPointF& press)
    : GVStageGesture(view)
    , mCamera(camera)
    , mSprite(camera->mSprite())
    , mHandle(handle)
    , mPress(press)
{
    mLast = press;
    const QRectF icon = camera->HandleIconRect(handle);
    mOffset = icon.center() - view->ViewPointFromWidget(press);
    camera->CameraUpdateValues();
    mSavedEndEditing = camera->mEndEditing();
    mStartValues = currentValues();
    if (ANUndo* undo = view->mMainObj() ? view->mMainObj()->mANUndoObj() : nullptr)
        undo->MemorizeValuesForUndoWithSprites({mSprite});
    camera->setMEndEditing(true);
}

// Leaves mSprite null, which is what keeps a fixed light out of the undo code here and in finish.
GVHandleDragGesture::GVHandleDragGesture(GVGLView* view, GVStaticLights* lights, int handle, const QPointF& press)
    : GVStageGesture(view)
    , mLights(lights)
    , mHandle(handle)
    , mPress(press)
{
    mLast = press;
    mOffset = lights->IconCentre(handle) - view->ViewPointFromWidget(press);
    mStartValues = currentValues();
}

GVHandleDragGesture::GVHandleDragGesture(GVGLView* view, GVGLLight* light, int handle, const QPointF& press)
    : GVStageGesture(view)
    , mLight(light)
    , mSprite(light->mSprite())
    , mHandle(handle)
    , mPress(press)
{
    // Until a drag arrives, a modifier change replays the press point itself.
    mLast = press;
    mOffset = light->HandleIconRect(handle).center() - view->ViewPointFromWidget(press);
    mStartValues = currentValues();
    if (ANUndo* undo = view->mMainObj() ? view->mMainObj()->mANUndoObj() : nullptr)
        undo->MemorizeValuesForUndoWithSprites({mSprite});
}

// Covers a gesture destroyed without finish: the camera must not keep the flag value set for the
// drag. After finish the flag has already been put back and is left alone.
GVHandleDragGesture::~GVHandleDragGesture()
{
    if (!mFinished && mCamera)
        mCamera->setMEndEditing(mSavedEndEditing);
}

// Fixed lights are handled first because they have no sprite to read. Otherwise the handle is
// three parameters in a row from firstParameter, for example 17, 18 and 19 for a camera's eye or
// 28, 29 and 30 for a light's target; mSprite must not be null on that path.
std::array<float, 3> GVHandleDragGesture::currentValues() const
{
    if (mLights) {
        std::array<float, 3> v{};
        mLights->SelectedLightPoint(mHandle, v.data());
        return v;
    }
    const int p = firstParameter();
    return {mSprite->GetTimeParameter(p), mSprite->GetTimeParameter(p + 1), mSprite->GetTimeParameter(p + 2)};
}

void GVHandleDragGesture::mouseDragged(const QPointF& location, Qt::MouseButtons, Qt::KeyboardModifiers modifiers)
{
    // A drag outside the viewport is skipped: the handle stays where the
    // last drag inside put it.
    const QPointF gl = mView->ViewPointFromWidget(location);
    const QRectF viewport(mView->mViewportOriginX(), mView->mViewportOriginY(), mView->mViewportWidth(),
                          mView->mViewportHeight());
    if (!viewport.contains(gl))
        return;
    // Recorded only for points inside the viewport, so a later modifier change repeats the last
    // accepted position, not one outside.
    mLast = location;
    mModifiers = modifiers;
    moveTo(location, modifiers);
}

void GVHandleDragGesture::flagsChanged(Qt::KeyboardModifiers modifiers)
{
    // A modifier applies at once, at the last location; the release of an
    // axis key changes no modifier and moves nothing.
    if (modifiers == mModifiers)
        return;
    mModifiers = modifiers;
    moveTo(mLast, modifiers);
}

// Takes an axis key only while the document holds -1, meaning no key is down, so a second key or
// an auto-repeat cannot replace the first. Only lower-case x, y and z count.
GVStageGesture::After GVHandleDragGesture::keyDown(QKeyEvent* event)
{
    GVGLManager* doc = mView->mDocObj();
    if (!event || event->text().isEmpty() || !doc || doc->mCharCurrentlyPressed() != -1)
        return After::Continue;
    const char c = event->text().at(0).toLatin1();
    if (c != 'x' && c != 'y' && c != 'z')
        return After::Continue;
    doc->setMCharCurrentlyPressed(static_cast<signed char>(c));
    // A light's source only takes the axis: it stays where it is.
    if (mLight && mHandle == 0)
        return After::Continue;
    // Moving along one axis puts the other two back where the drag began.
    std::array<float, 3> values = currentValues();
    // c - 'x' gives 0, 1 or 2. With y held, axis 1 keeps its current value while axes 0 and 2
    // return to their start values.
    for (int axis = 0; axis < 3; ++axis)
        if (axis != c - 'x')
            values[static_cast<size_t>(axis)] = mStartValues[static_cast<size_t>(axis)];
    setValues(values);
    return After::Continue;
}

// Sprite parameters take the absolute values, but a fixed light accepts only a displacement, so
// the difference from its current point is passed, with snapping off.
void GVHandleDragGesture::setValues(const std::array<float, 3>& values)
{
    if (mLights) {
        const std::array<float, 3> now = currentValues();
        float delta[3];
        for (int i = 0; i < 3; ++i)
            delta[i] = values[static_cast<size_t>(i)] - now[static_cast<size_t>(i)];
        mLights->MoveSelectedLightHandle(mHandle, delta, false);
        return;
    }
    if (!mSprite)
        return;
    const int p = firstParameter();
    for (int axis = 0; axis < 3; ++axis)
        mSprite->SetTimeParameter(p + axis, values[static_cast<size_t>(axis)]);
}

void GVHandleDragGesture::moveTo(const QPointF& widgetPoint, Qt::KeyboardModifiers modifiers)
{
    if (!mLights && ((!mCamera && !mLight) || !mSprite))
        return;
    QPointF p = mView->ViewPointFromWidget(widgetPoint);
    const QPointF p0 = mView->ViewPointFromWidget(mPress);
    // The direction is chosen from the whole travel since the press, so it can switch during a
    // drag. From (100, 100) to (130, 110), 30 exceeds 10 and y returns to 100; a tie keeps the
    // move vertical.
    if (platform::input::isShiftDown(modifiers)) {
        if (std::abs(p.x() - p0.x()) > std::abs(p.y() - p0.y()))
            p.setY(p0.y());
        else
            p.setX(p0.x());
    }
    // This is where the icon's centre should land, not the mouse. It needs its own bounds test,
    // since the offset can carry it out of the viewport while the mouse is inside; points on the
    // edge are refused too. The cursor point is stored even when the move is then skipped.
    const QPointF q = p + mOffset;
    gStageCursorPoint = q;
    const int vx = mView->mViewportOriginX(), vy = mView->mViewportOriginY();
    if (!(q.x() > vx && q.x() < vx + mView->mViewportWidth() && q.y() > vy && q.y() < vy + mView->mViewportHeight()))
        return;
    // These are the base values to which a sprite's displacement is added below. The camera's
    // end-editing flag is lowered just for the draw that follows and raised again straight after
    // it, so the two calls must stay paired around it.
    std::array<float, 3> c = currentValues();
    // The scene's matrices as the icons were last drawn with them.
    if (mCamera)
        mCamera->setMEndEditing(false);
    mView->drawRect(QRect());
    if (mCamera)
        mCamera->setMEndEditing(true);
    const GVGLManager* doc = mView->mDocObj();
    // Without a document this is -1, the same value that stands for no axis key held.
    const signed char held = doc ? doc->mCharCurrentlyPressed() : -1;
    DragViewInfo info;
    info.viewportWidth = mView->mViewportWidth();
    info.viewportHeight = mView->mViewportHeight();
    info.orthographic = mView->camera(mView->mCurrCamIdx()).ho != 0;
    info.presetCamera = mView->mCurrCamIdx();
    const bool snap = platform::input::isCommandDown(modifiers);
    if (mLights) {
        float d[3] = {0, 0, 0};
        DragPointWithMatrices(c.data(), static_cast<float>(q.x()), static_cast<float>(q.y()), d, info,
                              static_cast<char>(held), mLights->iconModelMatrix(), mLights->iconProjMatrix(),
                              mLights->iconViewport());
        // A zero displacement changes nothing and costs no second draw. Snapping is left to the
        // light, which receives the flag with the displacement.
        if (d[0] != 0.0f || d[1] != 0.0f || d[2] != 0.0f) {
            mLights->MoveSelectedLightHandle(mHandle, d, snap);
            mView->drawRect(QRect());
        }
        return;
    }
    // The handle's point as drawn (links included) is what lands under
    // the mouse; the displacement applies to its own values. The matrices
    // are the scene's as the object's last draw stored them.
    const GVGLObject* object = mCamera ? static_cast<const GVGLObject*>(mCamera) : mLight;
    float drawn[3];
    if (mCamera) {
        const std::array<float, 3>& handle = mHandle == 0 ? mCamera->mEye() : mCamera->mTarget();
        std::copy(handle.begin(), handle.end(), drawn);
    } else {
        const float* handle = mHandle == 0 ? mLight->sourcePos().data() : mLight->targetPos().data();
        std::copy(handle, handle + 3, drawn);
    }
    float d[3] = {0, 0, 0};
    DragPointWithMatrices(drawn, static_cast<float>(q.x()), static_cast<float>(q.y()), d, info,
                          static_cast<char>(held), object->mModelMatrix().data(), object->mProjMatrix().data(),
                          object->mViewport().data());
    const int first = firstParameter();
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
        // Snapping drops the fraction and then the remainder by ten, so it goes toward zero on
        // both sides: 47.8 becomes 40 and -47.8 becomes -40.
        float v = c[static_cast<size_t>(i)] + d[i];
        if (snap) {
            const int n = static_cast<int>(std::trunc(v));
            v = static_cast<float>(n - n % 10);
        }
        // With snapping, an axis the mouse did not move is still written if it is off the step: 43
        // with no displacement becomes 40. Without snapping such an axis is left untouched.
        if (d[i] != 0.0f || (snap && v != c[static_cast<size_t>(i)])) {
            mSprite->SetTimeParameter(first + i, v);
            changed = true;
        }
    }
    // The sprite's time is reset before the inspector and the stage are refreshed, so both follow
    // the new parameters.
    if (changed) {
        mSprite->ResetSpriteTime();
        if (ANInspectorSink* inspector = mView->mMainObj() ? mView->mMainObj()->mInspectorObj() : nullptr)
            inspector->ActiveParameterOutlets_UpdateToCurrentTime();
        mView->drawRect(QRect());
    }
}

// The flag is restored before the early return, so it happens even when nothing moved. The
// comparison is exact and looks at the end state: a handle dragged away and back to its start
// values registers no undo step. Otherwise the registration completes what the constructor
// memorized.
void GVHandleDragGesture::finish()
{
    mFinished = true;
    if (mCamera)
        mCamera->setMEndEditing(mSavedEndEditing);
    if (!mSprite || currentValues() == mStartValues)
        return;
    if (ANUndo* undo = mView->mMainObj() ? mView->mMainObj()->mANUndoObj() : nullptr)
        undo->RegisterUndoSpritesWithActionName(actionName());
}

// Only finish asks for this name, after its sprite check, so a fixed light does not reach the
// camera wording.
QString GVHandleDragGesture::actionName() const
{
    if (mLight)
        return platform::localized(mHandle == 0 ? "Change Light Source" : "Change Light Target");
    return platform::localized(mHandle == 0 ? "Change Camera Eye" : "Change Camera Target");
}
