// The stage view's nine view cameras: presets, projection, moves, the
// camera drag, view-state dictionaries and the undo of camera changes.
#include "Classes/Stage/GVGLView.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVCastParameterCodes.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Stage/GVGLCamera.h"
#include "Platform/UI/InputMapping.h"
#include "Platform/Localization.h"
#include "Platform/UndoManager.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>

#include <variant>

#include <GL/gl.h>
#include <GL/glu.h>


namespace {
// These strings are the keys that GetCamerasDict writes and SetCamerasDict looks up. Renaming one
// makes the matching entry of an already stored state go unread, and the view keeps its present
// value.
const QString kGridOn = QStringLiteral("mGridOn");
const QString kPolygonMode = QStringLiteral("mPolygonMode");
const QString kCurrentCamera = QStringLiteral("mCurrentCamera");
const QString kCameras = QStringLiteral("cameras");
const QString kUndoName = QStringLiteral("undoName");
// View states and camera arrays cover only the records at index 0 to 7. Records from index 8 up
// are neither stored nor restored.
constexpr int kSavedCameras = 8;
} // namespace

// ---- records ------------------------------------------------------------------------

void GVGLView::InitCameras()
{
    // InitCamera also selects the view it resets, so after this loop the last view is current. A
    // caller that wants another view must select it afterwards.
    for (int i = 0; i < kViewCameraCount; ++i)
        InitCamera(i);
}

// Loads the preset for one view, fitted to the widget's present size, and makes that view current.
// An index out of range changes nothing.
void GVGLView::InitCamera(int index)
{
    if (index < 0 || index >= kViewCameraCount)
        return;
    m_mCurrCamIdx = index;
    gvcamera::InitPreset(mCameras[static_cast<size_t>(index)], index, gvcamera::WholePart(width()),
                         gvcamera::WholePart(height()));
    mFrameValid = false;
}

void GVGLView::ResetCurrentCamera()
{
    if (m_mCurrCamIdx == kViewSprites) {
        // The sprites view's own record is never reset: its picture comes
        // from the default view's.
        InitCamera(kViewDefault);
        // InitCamera has just made the default view current, so the sprites view must be selected
        // again or the reset would switch views.
        m_mCurrCamIdx = kViewSprites;
        return;
    }
    InitCamera(m_mCurrCamIdx);
}

// Out-of-range indexes are dropped because the other methods index the records with m_mCurrCamIdx
// without checking it.
void GVGLView::CameraSetView(int index)
{
    if (index < 0 || index >= kViewCameraCount)
        return;
    m_mCurrCamIdx = index;
    mFrameValid = false;
}

void GVGLView::setMCurrEmptyCamIdx(int index)
{
    if (index >= 0 && index < kViewCameraCount)
        m_mCurrEmptyCamIdx = index;
}

// Works only while the work view is current. Any nonzero value becomes 0 and 0 becomes 1.
void GVGLView::CameraToggleOrthogonal()
{
    if (m_mCurrCamIdx != kViewWork)
        return;
    GVCamera& c = camera(kViewWork);
    c.ho = c.ho ? 0 : 1;
    mFrameValid = false;
}

float GVGLView::CameraGetZoom() const { return camera(m_mCurrCamIdx).zo; }
bool GVGLView::CameraGetHorto() const { return camera(m_mCurrCamIdx).ho != 0; }
float GVGLView::CameraGetDistance() const { return camera(m_mCurrCamIdx).di; }
GVCamera GVGLView::CurrentGVCamera() const { return camera(m_mCurrCamIdx); }

// Reads the current view's own record, also in the sprites view, where the scene may be shown by a
// camera object instead. An unknown code gives 0, which a caller cannot tell from a real zero.
float GVGLView::GetTimeParameter(int code) const
{
    const GVCamera& c = camera(m_mCurrCamIdx);
    switch (code) {
    case 17: return c.ex;
    case 18: return c.ey;
    case 19: return c.ez;
    case 20: return c.tx;
    case 21: return c.ty;
    case 22: return c.tz;
    default: return 0.0f;
    }
}

// The caller's array must have room for kViewCameraCount records, since all of them are copied
// out.
void GVGLView::GetViewCameras(GVCamera out[kViewCameraCount]) const
{
    for (int i = 0; i < kViewCameraCount; ++i)
        out[i] = mCameras[static_cast<size_t>(i)];
}

// Replaces every record but leaves the current view index as it is.
void GVGLView::SetViewCameras(const GVCamera in[kViewCameraCount])
{
    for (int i = 0; i < kViewCameraCount; ++i)
        mCameras[static_cast<size_t>(i)] = in[i];
    mFrameValid = false;
}

void GVGLView::ResetProjection()
{
    // GL calls need a current context, so without one the projection is left alone.
    if (!QOpenGLContext::currentContext())
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    applyProjection(camera(m_mCurrCamIdx), m_mViewportWidth, m_mViewportHeight);
    // Leaves the modelview matrix selected and set to identity, so later matrix calls do not land
    // on the projection.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// ---- moves --------------------------------------------------------------------------

void GVGLView::CameraRotateEyeX(float x, float y)
{
    gvcamera::RotateEye(camera(m_mCurrCamIdx), x, y);
    mFrameValid = false;
}

void GVGLView::CameraRotateTargetX(float x, float y)
{
    gvcamera::RotateTarget(camera(m_mCurrCamIdx), x, y);
    mFrameValid = false;
}

void GVGLView::CameraRotateEyeZ(float degrees)
{
    gvcamera::RotateEyeZ(camera(m_mCurrCamIdx), degrees);
    mFrameValid = false;
}

void GVGLView::CameraTranslateX(float dx, float dy, float dz, GVGLView*)
{
    // Unlike the other moves, this one also passes the view index and the widget height.
    gvcamera::Translate(camera(m_mCurrCamIdx), dx, dy, dz, m_mCurrCamIdx, height());
    mFrameValid = false;
}

void GVGLView::CameraAddDistance(float d, bool moveTarget)
{
    gvcamera::AddDistance(camera(m_mCurrCamIdx), d, moveTarget);
    mFrameValid = false;
}

// There are three outcomes. With refused set, the gesture must stop; with sprite and camera set,
// that object is moved; with all of them empty, no camera sprite exists and callers fall back to
// the default view.
GVGLView::SpritesViewCamera GVGLView::FindSpritesViewCamera() const
{
    SpritesViewCamera found;
    // The camera must bring its record up to the play head first: one that
    // cannot (the play head left its sprite) stops the gesture.
    const auto take = [&found](GVSprite* sprite) {
        // A null sprite or a cast that is not a GVGLCamera is refused too, so sprite and camera
        // are either both set or both null.
        auto* camera = sprite ? dynamic_cast<GVGLCamera*>(sprite->mCastOfSprite()) : nullptr;
        if (!camera || !camera->CameraUpdateValues()) {
            found.refused = true;
            return found;
        }
        found.sprite = sprite;
        found.camera = camera;
        return found;
    };
    // Without a play head pointer, frame 0 is used.
    const int now = m_mPlayBackTimePtr ? *m_mPlayBackTimePtr : 0;
    GVSprite* current = currentSprite();
    // The current sprite wins over the timeline's first camera, but only if it is a camera, its
    // item is switched on and it plays at the present frame.
    if (current && current->mSpriteKind() == GVSprite::kKindCamera && current->mItem() && current->mItem()->onOff()
        && current->ShouldPlayFrame(now))
        return take(current);
    ANTimelineSink* timeline = m_mMainObj ? m_mMainObj->oSpritesObj() : nullptr;
    if (!timeline)
        return found;
    const ANTimelineSink::FirstCamera first = timeline->GetFirstCameraSprite();
    if (std::holds_alternative<ANTimelineSink::MultipleCameras>(first)) {
        // The timeline has told the user already.
        found.refused = true;
        return found;
    }
    if (GVSprite* const* sprite = std::get_if<GVSprite*>(&first))
        return take(*sprite);
    return found;
}

void GVGLView::ReloadInspectorValues() const
{
    if (ANInspectorSink* inspector = m_mMainObj ? m_mMainObj->mInspectorObj() : nullptr)
        inspector->ActiveParameterOutlets_UpdateValues();
}

// Prepares a single-step change such as a zoom. The sprite's values are memorized and registered
// at once, before the caller moves anything, whereas a drag registers only when it ends.
GVGLView::SpritesViewCamera GVGLView::BeginSpritesViewCameraChange()
{
    const SpritesViewCamera target = FindSpritesViewCamera();
    if (target.refused)
        return target;
    if (!target.camera) {
        // This switch is lasting, unlike the one in CameraDragged, which endCameraDrag takes back.
        CameraSetView(kViewDefault);
        return target;
    }
    if (ANUndo* undo = m_mMainObj ? m_mMainObj->mANUndoObj() : nullptr) {
        undo->MemorizeValuesForUndoWithSprites({target.sprite});
        undo->RegisterUndoSpritesWithActionName(platform::localized("Camera Change"));
    }
    return target;
}

void GVGLView::CameraIncreaseZoom(float delta)
{
    ++mHandled.zoom;
    mHandled.lastZoomDelta = delta;
    MoveShownCamera([delta](bool) { return CameraMoves{std::nullopt, delta, std::nullopt}; });
}

// The target is settled first, because movesFor needs to know whether the camera that will really
// move is orthographic. The moves then run in a fixed order: pan, distance, orbit.
void GVGLView::MoveShownCamera(const std::function<CameraMoves(bool orthographic)>& movesFor)
{
    // The sprites view moves the camera object that shows the scene; with
    // none, the default view's camera, which stays current.
    const bool spritesView = m_mCurrCamIdx == kViewSprites;
    GVGLCamera* object = nullptr;
    if (spritesView) {
        const SpritesViewCamera target = BeginSpritesViewCameraChange();
        if (target.refused)
            return;
        object = target.camera;
    }
    const CameraMoves moves = movesFor((object ? object->mCamera_() : camera(m_mCurrCamIdx)).ho != 0);
    // A zoom of 2 gives a distance step of 50. With no zoom the step is 0, yet CameraAddDistance
    // is still called.
    const float step = moves.zoom * 25.0f;
    const bool shift = platform::input::isShiftDown(QGuiApplication::keyboardModifiers());
    if (object) {
        if (moves.pan)
            object->CameraTranslateX(float(moves.pan->x()), float(moves.pan->y()), 0.0f, height());
        object->CameraAddDistance(step, shift);
        if (moves.orbit)
            object->CameraRotateEyeX(float(moves.orbit->x()), float(moves.orbit->y()));
        // The object's moves go past this view's own methods, which clear the flag themselves in
        // the other branch.
        mFrameValid = false;
    } else {
        if (moves.pan)
            CameraTranslateX(float(moves.pan->x()), float(moves.pan->y()), 0.0f, this);
        CameraAddDistance(step, shift);
        if (moves.orbit)
            CameraRotateEyeX(float(moves.orbit->x()), float(moves.orbit->y()));
    }
    if (spritesView)
        ReloadInspectorValues();
}

// Any other character gives 0, for which moveCameraDrag has no move. The drag still starts and
// ends as usual.
int GVGLView::CameraDragActionWithCharPressed(char c)
{
    switch (c) {
    case '1': return 1;
    case '2': return 2;
    case '3': return 3;
    default: return 0;
    }
}

ANStageKey GVGLView::StageKeyFromEvent(const QKeyEvent* event)
{
    ANStageKey key;
    if (!event)
        return key;
    key.keyCode = platform::input::keyCode(event->key(), event->modifiers());
    key.modifierFlags = platform::input::modifierFlags(event->modifiers());
    key.isARepeat = event->isAutoRepeat();
    // Without modifiers but Shift: letters from the key, the rest from the
    // key when Shift is up, else from the text.
    const int k = event->key();
    const bool shift = platform::input::isShiftDown(event->modifiers());
    // Qt's letter keys are consecutive, so the offset from Key_A picks the letter: Key_C is 2,
    // giving 'c', or 'C' with Shift.
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        key.charactersIgnoringModifiers = static_cast<char>((shift ? 'A' : 'a') + (k - Qt::Key_A));
    else if (k >= 0x20 && k < 0x7F && !shift)
        key.charactersIgnoringModifiers = static_cast<char>(k);
    else if (!event->text().isEmpty())
        key.charactersIgnoringModifiers = event->text().at(0).toLatin1();
    // Keys that produce no text reuse the character worked out above.
    key.characters = event->text().isEmpty() ? key.charactersIgnoringModifiers : event->text().at(0).toLatin1();
    return key;
}

// ---- the camera drag ----------------------------------------------------------------

void GVGLView::CameraDragged(QMouseEvent* event)
{
    // A second button press during a drag is ignored. The new state is built in a local, so a
    // refused start leaves mDrag as it was.
    if (mDrag.active || !event)
        return;
    Drag drag;
    drag.prev = event->position();
    // Must be read before the switch to the default view below, since endCameraDrag returns to
    // this index.
    drag.savedCamIdx = m_mCurrCamIdx;
    drag.rightButton = event->button() == Qt::RightButton;
    if (m_mCurrCamIdx == kViewSprites) {
        // The sprites view moves the camera object that shows the scene;
        // with none, the default view's camera for the drag.
        const SpritesViewCamera target = FindSpritesViewCamera();
        if (target.refused)
            return;
        drag.cameraSprite = target.sprite;
        drag.cameraObject = target.camera;
        // The starting viewport is kept so that endCameraDrag can tell whether it moved and can
        // undo it from there.
        if (target.sprite)
            drag.viewportOrigin = QPointF(target.sprite->GetTimeParameter(castparam::kCameraOriginX),
                                          target.sprite->GetTimeParameter(castparam::kCameraOriginY));
        if (!target.camera)
            m_mCurrCamIdx = kViewDefault;
    }
    const GVCamera& c = drag.cameraObject ? drag.cameraObject->mCamera_() : camera(m_mCurrCamIdx);
    // Start angle in degrees, which Command drags add to. With ux 0 and uy 1 it is 0; with ux 1
    // and uy 0 it is 90.
    drag.roll = static_cast<float>(std::atan2(c.ux, c.uy) * 57.2958);
    // The held key is read once at the press and fixes the mode. Without a document the value is
    // -1, which maps to mode 0.
    const signed char held = m_mDocObj ? m_mDocObj->mCharCurrentlyPressed() : -1;
    drag.mode = CameraDragActionWithCharPressed(static_cast<char>(held));
    // The undo step is in place before the first move: the camera sprite's
    // values, or the view state.
    if (drag.cameraSprite) {
        // Only memorized here; endCameraDrag registers the step under its name.
        if (ANUndo* undo = m_mMainObj ? m_mMainObj->mANUndoObj() : nullptr)
            undo->MemorizeValuesForUndoWithSprites({drag.cameraSprite});
    } else {
        platform::Dict before = GetCamerasDict();
        const QString name = platform::localized("Modify View");
        before[kUndoName] = name;
        if (undoManager()) {
            // The closure holds its own copy of the dictionary, so the pointer it passes stays
            // valid long after this function returns.
            undoManager()->registerUndo(this, [this, before] { UndoCameraChanges(&before); });
            undoManager()->setActionName(name);
        }
    }
    mDrag = drag;
    mDrag.active = true;
    followDrag();
    setCursor(Qt::OpenHandCursor);
}

void GVGLView::moveCameraDrag(const QPointF& cur, Qt::KeyboardModifiers mods)
{
    // View coordinates grow upwards on the stage.
    const float dx = static_cast<float>(cur.x() - mDrag.prev.x());
    // Qt's y grows downwards, so the difference is reversed: from 100 to 90 gives a dy of 10.
    const float dy = static_cast<float>(mDrag.prev.y() - cur.y());
    GVGLCamera* object = mDrag.cameraObject;
    switch (mDrag.mode) {
    case 1:
        if (m_mCurrCamIdx < kViewWork)
            break; // the axis views do not rotate
        if (platform::input::isShiftDown(mods)) {
            object ? object->CameraRotateTargetX(0.25f * dx, -0.25f * dy) : CameraRotateTargetX(0.25f * dx, -0.25f * dy);
        } else if (platform::input::isCommandDown(mods)) {
            // RotateEyeZ receives the running total, not the step. Moving 40 pixels right adds 10
            // degrees.
            mDrag.roll += 0.25f * dx;
            object ? object->CameraRotateEyeZ(mDrag.roll) : CameraRotateEyeZ(mDrag.roll);
        } else {
            object ? object->CameraRotateEyeX(0.25f * dx, -0.25f * dy) : CameraRotateEyeX(0.25f * dx, -0.25f * dy);
        }
        break;
    case 2:
        // Ten pixels upwards give a distance of 40.
        object ? object->CameraAddDistance(4.0f * dy, platform::input::isShiftDown(mods))
               : CameraAddDistance(4.0f * dy, platform::input::isShiftDown(mods));
        break;
    case 3:
        // Only a camera object has a viewport to move, so for a view camera Command is ignored and
        // the drag pans. The sprite is set whenever the object is.
        if (object && platform::input::isCommandDown(mods)) {
            // Command moves the camera's viewport on the stage.
            mDrag.cameraSprite->IncreaseTimeParameter(castparam::kCameraOriginX, dx);
            mDrag.cameraSprite->IncreaseTimeParameter(castparam::kCameraOriginY, dy);
        } else {
            object ? object->CameraTranslateX(-dx, -dy, 0.0f, height()) : CameraTranslateX(-dx, -dy, 0.0f, this);
        }
        break;
    default:
        break;
    }
    if (object)
        mFrameValid = false;
    // The saved index is tested because the current one may have been switched to the default view
    // for the drag.
    if (mDrag.savedCamIdx == kViewSprites)
        ReloadInspectorValues();
    // Each event handles only the distance since the previous one, so this must advance even when
    // the mode moved nothing.
    mDrag.prev = cur;
}

void GVGLView::endCameraDrag()
{
    // Ending twice, or without a drag, does nothing.
    if (!mDrag.active)
        return;
    mDrag.active = false;
    followDrag();
    unsetCursor();
    m_mCurrCamIdx = mDrag.savedCamIdx;
    mRightMouseIsDown = false;
    mLeftMouseIsDown = false;
    mFrameValid = false;
    ANUndo* undo = m_mMainObj ? m_mMainObj->mANUndoObj() : nullptr;
    GVSprite* sprite = mDrag.cameraSprite;
    // Without a camera sprite the undo step was already registered by CameraDragged.
    if (!sprite || !undo)
        return;
    const QString name = platform::localized("Modify Camera");
    // Completes the step whose values were memorized before the first move.
    undo->RegisterUndoSpritesWithActionName(name);
    // A sprite's values do not hold the camera's viewport: a viewport the
    // drag moved is undone in the same step, from its place at the start.
    const QPointF moved(sprite->GetTimeParameter(castparam::kCameraOriginX),
                        sprite->GetTimeParameter(castparam::kCameraOriginY));
    if (moved == mDrag.viewportOrigin)
        return;
    const QStringList keys =
        ANUndo::GetUndoKeys(castparam::kCameraOriginX) + ANUndo::GetUndoKeys(castparam::kCameraOriginY);
    const auto placeViewport = [sprite](const QPointF& origin) {
        sprite->SetTimeParameter(castparam::kCameraOriginX, static_cast<float>(origin.x()));
        sprite->SetTimeParameter(castparam::kCameraOriginY, static_cast<float>(origin.y()));
    };
    // Memorizing reads the sprite as it stands, so the old viewport is put back for a moment. If
    // it went from (0, 0) to (30, 10), then (0, 0) is memorized, (30, 10) is placed again, and the
    // step is registered.
    placeViewport(mDrag.viewportOrigin);
    undo->MemorizeValuesForUndoWithCasts({sprite}, keys);
    placeViewport(moved);
    undo->RegisterUndoCastsWithActionName(name, keys);
}

// ---- view states --------------------------------------------------------------------

platform::Dict GVGLView::GetCamerasDict() const
{
    platform::Dict d;
    d[kGridOn] = m_mGridOn ? 1 : 0;
    // Only fill is told apart: any other mode is stored as 0 and comes back as line.
    d[kPolygonMode] = m_mPolygonMode == kFill ? 1 : 0;
    d[kCurrentCamera] = m_mCurrCamIdx;
    platform::Array cameras;
    for (int i = 0; i < kSavedCameras; ++i)
        cameras.emplace_back(gvcamera::ToDict(mCameras[static_cast<size_t>(i)]));
    d[kCameras] = std::move(cameras);
    return d;
}

// Entries that are missing leave the matching setting alone, so a partial dictionary is accepted.
void GVGLView::SetCamerasDict(const platform::Dict& d)
{
    if (const platform::Value& v = platform::dictGet(d, kGridOn); !v.isNull())
        m_mGridOn = v.boolValue();
    if (const platform::Value& v = platform::dictGet(d, kPolygonMode); !v.isNull())
        m_mPolygonMode = v.boolValue() ? kFill : kLine;
    // A view index from a file is kept only when it names a view camera.
    if (const platform::Value& v = platform::dictGet(d, kCurrentCamera); v.isNumber())
        CameraSetView(v.intValue());
    // Applied to GL even when it did not change.
    mPolygonModeSet = 0xFFFFFFFFu;
    m_mCurrentPolygonMode = -1;
    SetPolygonMode(m_mPolygonMode);
    const platform::Value& cameras = platform::dictGet(d, kCameras);
    if (cameras.isArray()) {
        const platform::Array& a = cameras.toArray();
        // Extra entries are cut off and a short array leaves the later records unchanged: three
        // entries touch records 0 to 2.
        const int n = std::min(static_cast<int>(a.size()), kSavedCameras);
        for (int i = 0; i < n; ++i) {
            // An entry that is not a dictionary is skipped without shifting the others. The last
            // argument is true for the views up to kViewBottom.
            if (a[static_cast<size_t>(i)].isDict())
                gvcamera::ApplyDict(mCameras[static_cast<size_t>(i)], a[static_cast<size_t>(i)].toDict(), i <= kViewBottom);
        }
    }
    mFrameValid = false;
}

platform::Array GVGLView::CameraGetArray() const
{
    platform::Array a;
    for (int i = 0; i < kSavedCameras; ++i)
        a.emplace_back(gvcamera::ToDict(mCameras[static_cast<size_t>(i)]));
    return a;
}

void GVGLView::CameraSetArray(const platform::Array& a)
{
    const int n = std::min(static_cast<int>(a.size()), kSavedCameras);
    for (int i = 0; i < n; ++i) {
        const platform::Value& entry = a[static_cast<size_t>(i)];
        // Unlike SetCamerasDict, an entry that is not a dictionary is not skipped but read as an
        // empty one.
        gvcamera::ReadArrayEntry(mCameras[static_cast<size_t>(i)], entry.isDict() ? entry.toDict() : platform::Dict());
    }
    mFrameValid = false;
}

void GVGLView::UndoCameraChanges(const platform::Dict* d)
{
    if (!d)
        return;
    // The present state must be captured before SetCamerasDict overwrites it, as it becomes the
    // step that reverses this one. Each call registers its opposite, so the change can be taken
    // back and forth.
    platform::Dict current = GetCamerasDict();
    const platform::Value& stored = platform::dictGet(*d, kUndoName);
    // The name travels inside the dictionary, so the reverse step keeps the same title.
    const QString name = stored.isString() ? stored.toString() : platform::localized("Modify View");
    current[kUndoName] = name;
    if (undoManager()) {
        undoManager()->registerUndo(this, [this, current] { UndoCameraChanges(&current); });
        undoManager()->setActionName(name);
    }
    SetCamerasDict(*d);
}

// Takes back the most recently pushed state, and does nothing when none is left. No undo step is
// registered here.
void GVGLView::RestoreLastCameraDict()
{
    if (m_mLastCameraDictArray.empty())
        return;
    const platform::Dict last = m_mLastCameraDictArray.back();
    SetCamerasDict(last);
    m_mLastCameraDictArray.pop_back();
}
