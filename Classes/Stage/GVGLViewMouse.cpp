// The stage view's presses, drags, releases, keys during a gesture and the
// wheel zoom. A drag runs as a gesture object that gets the view's events
// until a button is released, wherever the release happens.
#include "Classes/Stage/GVGLView.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Stage/ANIconOnStage.h"
#include "Classes/Stage/GVAreaSelectionGesture.h"
#include "Classes/Stage/GVAreaZoomGesture.h"
#include "Classes/Stage/GVGLCamera.h"
#include "Classes/Stage/GVGLLight.h"
#include "Classes/Stage/GVHandleDragGesture.h"
#include "Classes/Stage/GVStaticLights.h"
#include "Classes/Stage/GVDragRect.h"
#include "Classes/Stage/GVLocalAxisGesture.h"
#include "Classes/Stage/GVPointDragGesture.h"
#include "Classes/Stage/GVObjectDragGesture.h"
#include "Classes/Stage/GVTimeScrubGesture.h"
#include "Platform/Localization.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/UI/InputMapping.h"
#include "Platform/UndoManager.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

// Turns mouse, key and wheel events on the stage into selection changes, camera moves and gesture
// objects. A left press is offered to a chain of claimants in mouseDown and falls through to a
// scene pick when none takes it; a press that leaves the drag open is settled by the first move,
// in mouseDragged. A running drag lives in mGesture, in mDrag or in mPathDragObject, and the
// handlers ask these before they consider starting anything new. The document's currently pressed
// character picks between camera, time scrub, axis and face actions, so several paths set it for a
// moment or watch it change. A drag ends through mouseUp or rightMouseUp, through releaseLost when
// the release never arrived, or through dropDrag, which discards it without its end steps.
bool gWorkingViewChanged = false;
// Holds the selection as it was before the first click of a double click, so pressOnHit knows from
// where to step down into a group. It does not own the sprite and can outlive it, which is why
// pressOnHit looks it up in the tree before using it.
GVSprite* gFirstClickSprite = nullptr;

namespace {
constexpr int kKindFolder = 0, kKind3DText = 10, kKind2DText = 12, kKindCamera = 18, kKindCounter = 19,
              kKindLight = 21, kKindChart = 22, kKindPath = 23;
constexpr int kToolArrow = 0, kToolPen = 3, kToolPoints = 4, kToolZoom = 5;

bool isCameraChar(signed char c) { return c == '1' || c == '2' || c == '3'; }
bool isScrubChar(signed char c) { return c == 'e' || c == 'E'; }
} // namespace

GVSprite* GVGLView::currentSprite() const
{
    return gSpritesSelectedSprite;
}

std::vector<GVSprite*> GVGLView::selectedSprites() const
{
    ANTimelineSink* timeline = m_mMainObj ? m_mMainObj->oSpritesObj() : nullptr;
    return timeline ? timeline->AllSelectedSpritesSortedBySelection() : std::vector<GVSprite*>();
}

// The current sprite's camera comes first and the rest follow in selection order. Each camera is
// listed once, since the current sprite may well be among the selected ones too.
std::vector<GVGLCamera*> GVGLView::selectedCameras() const
{
    std::vector<GVGLCamera*> cameras;
    const auto add = [&cameras](GVSprite* sprite) {
        if (!sprite || sprite->mSpriteKind() != kKindCamera)
            return;
        if (auto* camera = dynamic_cast<GVGLCamera*>(sprite->mCastOfSprite()))
            if (std::find(cameras.begin(), cameras.end(), camera) == cameras.end())
                cameras.push_back(camera);
    };
    add(currentSprite());
    for (GVSprite* sprite : selectedSprites())
        add(sprite);
    return cameras;
}

std::vector<GVGLLight*> GVGLView::selectedLights() const
{
    std::vector<GVGLLight*> lights;
    const auto add = [&lights](GVSprite* sprite) {
        if (!sprite || sprite->mSpriteKind() != kKindLight)
            return;
        if (auto* light = dynamic_cast<GVGLLight*>(sprite->mCastOfSprite()))
            if (std::find(lights.begin(), lights.end(), light) == lights.end())
                lights.push_back(light);
    };
    add(currentSprite());
    for (GVSprite* sprite : selectedSprites())
        add(sprite);
    return lights;
}

// The gesture replaced here is destroyed without finish(), so passing nullptr drops a drag with no
// end steps; endGesture is the way to complete one. Anything needed from the old gesture, such as
// its last location, must be read before the call.
void GVGLView::setGesture(std::unique_ptr<GVStageGesture> gesture)
{
    mGesture = std::move(gesture);
    followDrag();
}

void GVGLView::followDrag()
{
    // The watch ends a drag whose release is lost. The view follows the
    // mouse while it drags, so a move without buttons is handed to it, and
    // the watch takes that move for the release at once.
    const bool dragging = dragInProgress();
    setMouseTracking(dragging);
    if (dragging)
        mDragWatch.start(Qt::LeftButton | Qt::RightButton);
    else
        mDragWatch.stop();
}

// Counterpart of releaseLost for a tree that is being torn down: neither finish() nor
// endCameraDrag() runs. With no drag in progress it returns at once and leaves undo registration
// alone.
void GVGLView::dropDrag()
{
    if (!dragInProgress())
        return;
    // Nothing of it is kept: it holds sprites of a tree that goes.
    mGesture.reset();
    // A camera drag has changed the cursor and may have changed the camera index, so both are put
    // back here. This must come before mDrag is reset, which wipes savedCamIdx.
    if (mDrag.active) {
        unsetCursor();
        m_mCurrCamIdx = mDrag.savedCamIdx;
    }
    mDrag = Drag();
    mPathDragObject = nullptr;
    mDragDispatched = false;
    mLeftMouseIsDown = mRightMouseIsDown = false;
    mFrameValid = false;
    followDrag();
    // Undo registration, held by the drag for its step, comes back.
    if (ANUndo* undo = m_mMainObj ? m_mMainObj->mANUndoObj() : nullptr)
        undo->RegisterUndoSpritesWithActionName(QString());
}

// Runs the same end steps as a real release, but with no event to take a position or modifiers
// from, hence the nullptr for the path.
void GVGLView::releaseLost()
{
    if (!dragInProgress())
        return;
    // In the order a release runs them: the gesture's end steps, the
    // camera drag's step, the path point drag's step.
    mDragDispatched = false;
    if (mGesture)
        endGesture();
    endCameraDrag();
    if (mPathDragObject)
        pathMouseUp(nullptr);
    mLeftMouseIsDown = mRightMouseIsDown = false;
    followDrag();
}

void GVGLView::endGesture()
{
    if (!mGesture)
        return;
    // Taken out first: the end steps may draw, and nothing may reach a
    // gesture that is ending.
    std::unique_ptr<GVStageGesture> ending = std::move(mGesture);
    // mGesture is already empty here, so the tracking and the drag watch are brought up to date
    // before the end steps run. The gesture itself lives until this method returns.
    followDrag();
    ending->finish();
    mLeftMouseIsDown = false;
    mFrameValid = false;
    update();
}

// ---- presses ------------------------------------------------------------------------

void GVGLView::mouseDown(QMouseEvent* event)
{
    ++mHandled.mouseDown;
    if (!event)
        return;
    const bool rightPress = event->button() == Qt::RightButton;
    // Asked before the export, focus and working view steps, so a second button changes the
    // running camera drag and nothing else.
    if (mDrag.active) {
        // Both buttons down while rotating: pan.
        mLeftMouseIsDown = true;
        // Mode 3 together with rememberedMode 1 marks a pan that grew out of a rotation. mouseUp
        // recognises the pair, sets the mode back to 1 and lets the drag go on under the button
        // still held.
        if (mDrag.mode == 1) {
            mDrag.rememberedMode = 1;
            mDrag.mode = 3;
        }
        return;
    }
    if (mGesture)
        return; // another button during a drag belongs to the drag
    const bool player = platform::isPlayer();
    ANDocumentHost* host = m_mMainObj;
    ANUtilities* utilities = host ? host->mANUtilObj() : nullptr;
    const bool doubleClick = !player && utilities && utilities->isDoubleClick();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool option = platform::input::isOptionDown(mods);
    bool control = platform::input::isControlDown(mods);
    const bool shift = platform::input::isShiftDown(mods);
    const bool command = platform::input::isCommandDown(mods);
    if (ExportRunning())
        return;
    setFocus(Qt::MouseFocusReason);
    // The press (its picks, the gesture it starts) works in the view's
    // context; the one current before comes back when it returns.
    const platform::gl::ScopedContext self = SetSelfContext();
    // Compared before this view is made the working one, or the answer would be false each time. A
    // press that switches views then neither clears the selection on a miss nor starts a point
    // selection.
    gWorkingViewChanged = m_mDocObj && m_mDocObj->mWorkingGLView() != this;
    mWorkingViewChanged = gWorkingViewChanged;
    if (m_mDocObj)
        m_mDocObj->setMWorkingGLView(this);
    mDragDispatched = false;
    // A handle position left by an earlier press must not become the starting point of this
    // press's drag.
    mHandlePress.reset();
    if (rightPress)
        mRightMouseIsDown = true;
    else
        mLeftMouseIsDown = true;
    // The flag also stays set while the right button is held from before, so a left press made in
    // that time stops here as well.
    if (mRightMouseIsDown)
        return; // a right press only activates the view; its drag moves the camera
    const signed char held = m_mDocObj ? m_mDocObj->mCharCurrentlyPressed() : -1;
    const int tool = host ? host->mSelector() : kToolArrow;
    if (!player) {
        // A single press on the icon only returns and leaves mDragDispatched false, so the first
        // move can test the icon again and start a camera drag from it.
        if (m_mIconOnStage && m_mIconOnStage->IsClickOnIcon(event->position(), this)) {
            if (event->type() == QEvent::MouseButtonDblClick)
                ResetCurrentCamera();
            return;
        }
        // The selected fixed light's icons take the press before the scene.
        if (m_mStaticLightsObj && m_mStaticLightsObj->ClickedOnSourceIcon(event->position(), this)) {
            // The handle drag begins only with the first move, which may already be some pixels
            // away, so the place of the press is kept for it.
            mHandlePress = event->position();
            return;
        }
        if (isCameraChar(held)) {
            // The camera drag takes the press itself, so its undo step is in
            // place before the first move; a drag it refused is not tried
            // again by the moves that follow.
            CameraDragged(event);
            mDragDispatched = true;
            return;
        }
        // Nothing starts yet: mDragDispatched is still false, and the first move creates the scrub
        // gesture while the key is held.
        if (isScrubChar(held))
            return;
        // Outside the player a press with Control ends here, so the pick further down gets control
        // as true only in the player.
        if (tool == kToolZoom || control) {
            ZoomByArea(event);
            return;
        }
        if (command) {
            // While a rubber band is already up no second one is started, but the press is still
            // used up and does not reach the pick.
            if (!gAreaRubberBand)
                SelectSpritesByArea(event);
            return;
        }
    }
    ANAnimation* clock = m_mDocObj ? m_mDocObj->mAnimationObj() : nullptr;
    const bool playing = clock && clock->mAnimationOn();
    const bool interactive = m_mDocObj && m_mDocObj->mAllowInteractivity();
    // While a non-interactive animation plays, the press is reported here, ahead of any picking.
    // The interactive case waits until the clicked sprite has been stored.
    if (playing && !interactive && m_mDocObj)
        m_mDocObj->setMUserPressedMouse(true);
    if (!player) {
        // The pen on anything but a path starts a new path, which takes the
        // press (and its first node) at once.
        const GVSprite* beforePen = currentSprite();
        // Selecting the new path changes the current sprite. It is therefore read again below,
        // where the path branch hands this same press to pathMouseDown.
        if (tool == kToolPen && (!beforePen || beforePen->mSpriteKind() != kKindPath) && m_mDocObj) {
            if (GVTreeNode* node = m_mDocObj->NewPath()) {
                if (ANTimelineSink* timeline = host ? host->oSpritesObj() : nullptr)
                    timeline->SelectSprite(node->mSpriteOfItem(), false);
            }
        }
        if (GVSprite* current = currentSprite()) {
            const int kind = current->mSpriteKind();
            // A press on an eye or target icon of a selected camera belongs
            // to the handle drag that follows.
            for (GVGLCamera* camera : selectedCameras()) {
                if (camera->ClickedOnEyeIcon(event->position(), this)
                    || camera->ClickedOnTargetIcon(event->position(), this)) {
                    mHandlePress = event->position();
                    return;
                }
            }
            // Lights follow the same rule as cameras but are asked second, so where icons overlap
            // the camera gets the press.
            for (GVGLLight* light : selectedLights()) {
                if (light->ClickedOnEyeIcon(event->position(), this)
                    || light->ClickedOnTargetIcon(event->position(), this)) {
                    mHandlePress = event->position();
                    return;
                }
            }
            // If pathMouseDown declines, the press goes on to the tool check and, with the arrow
            // tool, to the normal pick.
            if (kind == kKindPath) {
                // The press stays with the path while its sprite is current.
                if (pathMouseDown(event))
                    return;
            } else if (kind != kKindCamera && kind != kKindLight && !gWorkingViewChanged && tool == kToolPoints
                       && !gAreaRubberBand) {
                SelectPointsByArea(event);
                return;
            }
        }
        // With any other tool the press ends here, unless q is held: choosing a face works with
        // every tool.
        if (tool != kToolArrow && held != 'q' && held != 'Q')
            return;
    }
    const int slotMode = held == 'i' ? 1 : (held == 'm' ? 2 : 0);
    if (playing && interactive)
        control = false;
    // The second press of a double click arrives as MouseButtonDblClick and is skipped, so the
    // value from before the first click survives it. It has to be stored before the pick below
    // changes the selection.
    if (!player && event->type() == QEvent::MouseButtonPress)
        gFirstClickSprite = currentSprite();
    std::vector<GVPickHit> hits;
    GVSprite* hit = PickSpriteAtPoint(event->position(), control, hits);
    if (playing && interactive) {
        // The clicked sprite is stored before the flag is raised, so whoever sees the flag finds
        // the sprite that belongs to this press.
        climbToScriptedSprite(hit, hits);
        if (m_mDocObj)
            m_mDocObj->setMUserPressedMouse(true);
        return;
    }
    if (player)
        return;
    ANTimelineSink* timeline = host ? host->oSpritesObj() : nullptr;
    if (!hit) {
        // A click on empty space deselects, except when it only served to activate this view.
        if (gWorkingViewChanged || !timeline)
            return;
        timeline->SelectSprite(nullptr, false);
        gFirstClickSprite = currentSprite();
        return;
    }
    // The order matters: this call may change the current sprite, and chooseFaceOrSlot then works
    // on whatever is current.
    pressOnHit(hit, event, option, shift, doubleClick);
    chooseFaceOrSlot(event, shift, slotMode);
}

// Finds the sprite that answers a click in a playing interactive document. From the hit it climbs
// towards the root until a sprite's cast has a script, stopping below the root, at a parent
// without a sprite, or after 10000 steps. A miss stores nullptr, so an earlier click's sprite does
// not linger.
void GVGLView::climbToScriptedSprite(GVSprite* hit, const std::vector<GVPickHit>& hits)
{
    if (!m_mDocObj)
        return;
    auto climb = [](GVSprite* s) {
        int guard = 0;
        while (s && !(s->mCastOfSprite() && s->mCastOfSprite()->GetCastScript()) && s->mItem()
               && s->mItem()->parent() && !s->mItem()->parent()->mIsRoot() && ++guard < 10000) {
            GVSprite* parent = s->mItem()->parent()->mSpriteOfItem();
            if (!parent)
                break;
            s = parent;
        }
        return s;
    };
    if (!hit) {
        m_mDocObj->setMInteractivitySpriteClicked(nullptr);
        return;
    }
    GVSprite* clicked = climb(hit);
    // Nothing on the way up from the hit had a script, so the next entry that has a sprite, from
    // index 1 on, gets its turn. Only that one is tried, and where its climb ends is stored with
    // or without a script.
    if (!(clicked && clicked->mCastOfSprite() && clicked->mCastOfSprite()->GetCastScript())) {
        for (size_t i = 1; i < hits.size(); ++i) {
            if (hits[i].sprite) {
                clicked = climb(hits[i].sprite);
                break;
            }
        }
    }
    m_mDocObj->setMInteractivitySpriteClicked(clicked);
}

// Decides whether the press selects, edits or leaves things alone. counts tells whether the press
// fell on something already selected: with Option the hit sprite itself must be selected,
// otherwise it is enough that the hit lies under a selected sprite.
void GVGLView::pressOnHit(GVSprite* hit, QMouseEvent* event, bool option, bool shift, bool doubleClick)
{
    ANTimelineSink* timeline = m_mMainObj ? m_mMainObj->oSpritesObj() : nullptr;
    if (!timeline || !hit || !hit->mItem())
        return;
    GVTreeNode* root = timeline->mRootNode();
    const std::vector<GVSprite*> selected = selectedSprites();
    GVSprite* target = hit;
    bool counts = false;
    if (option) {
        counts = std::find(selected.begin(), selected.end(), hit) != selected.end();
    } else {
        GVTreeNode* top = hit->mItem()->ChildOfMaxParent(root);
        if (top && top->mSpriteOfItem())
            target = top->mSpriteOfItem();
        for (GVSprite* s : selected)
            if (s && s->mItem() && hit->mItem()->isDescendantOfNode(s->mItem()))
                counts = true;
    }
    const signed char held = m_mDocObj ? m_mDocObj->mCharCurrentlyPressed() : -1;
    // The first click normally selects the target, so by the second one counts is true. A double
    // click on something unselected is treated as a plain press.
    if (doubleClick && counts) {
        switch (target->mSpriteKind()) {
        case kKindFolder:
        case kKindChart: {
            // The sprite of the first click may have been deleted since.
            if (gFirstClickSprite) {
                const std::vector<GVSprite*> all = timeline->SpritesDescendentOfItem(root);
                if (std::find(all.begin(), all.end(), gFirstClickSprite) == all.end())
                    gFirstClickSprite = nullptr;
            }
            GVSprite* from = gFirstClickSprite ? gFirstClickSprite : currentSprite();
            GVTreeNode* fromNode = from ? from->mItem() : nullptr;
            // Each double click goes one step further into the group, measured from what was
            // selected before the first click. When the step has no sprite, or is the hit item
            // itself, the hit is selected directly.
            GVTreeNode* step = hit->mItem()->ChildOfMaxParent(fromNode ? fromNode : root);
            GVSprite* next = step && step != hit->mItem() && step->mSpriteOfItem() ? step->mSpriteOfItem() : hit;
            timeline->SelectSprite(next, shift);
            gFirstClickSprite = currentSprite();
            break;
        }
        case kKind3DText:
            if (!mFullScreen() && m_mMainObj)
                m_mMainObj->New3DText(target->mCastOfSprite());
            break;
        case kKind2DText:
            if (!mFullScreen() && m_mDocObj)
                m_mDocObj->Edit2DText(target->mCastOfSprite());
            break;
        case kKindCounter:
            if (!mFullScreen() && m_mMainObj)
                m_mMainObj->Edit2DCounter(target->mCastOfSprite());
            break;
        default:
            break;
        }
        (void)event;
        return;
    }
    // A plain press on something already selected changes nothing, so a drag that follows can move
    // the whole selection. Shift passes the target on again, except while q is held, when the
    // press is meant for a face.
    if (!counts)
        timeline->SelectSprite(target, shift);
    else if (shift && held != 'q' && held != 'Q')
        timeline->SelectSprite(target, true);
}

void GVGLView::chooseFaceOrSlot(QMouseEvent*, bool shift, int slotMode)
{
    GVSprite* current = currentSprite();
    GVGLObject* object = current ? current->mCastOfSprite() : nullptr;
    if (!object || object->mTotSurfaces() < 1)
        return;
    const signed char held = m_mDocObj ? m_mDocObj->mCharCurrentlyPressed() : -1;
    // With q held the face under the pick point is chosen, whatever was chosen before, and i or m
    // play no part.
    if (held == 'q' || held == 'Q') {
        const int name = SelectSurfaceOfSprite(current, gPickPoint);
        if (name < 0)
            return;
        // The surface list and the texture options follow the face once
        // the inspector's surface list exists; the object keeps the face.
        (void)shift;
        // The face number is the picked name divided by 1000 with the remainder dropped: 3002
        // gives 3. The negative check above is needed because -5 / 1000 is 0, which would turn a
        // miss into face 0.
        object->SelectTexture(-1, name / 1000);
        return;
    }
    // An i or m press acts only while the object has no texture slot chosen yet.
    if (object->TextureSelected() >= 0 || slotMode == 0)
        return;
    const int name = SelectSurfaceOfSprite(current, gPickPoint);
    if (name < 0)
        return;
    // i was mapped to slotMode 1 and gives slot 0; m was mapped to 2 and gives slot 1.
    object->SelectTexture(slotMode == 1 ? 0 : 1, name / 1000);
}

void GVGLView::rightMouseDown(QMouseEvent* event)
{
    ++mHandled.rightMouseDown;
    if (ExportRunning())
        return;
    // Set before the checks below, so the button counts as held even when another drag keeps this
    // press from starting one.
    mRightMouseIsDown = true;
    if (!event || mDrag.active || mGesture)
        return;
    if (m_mDocObj) {
        gWorkingViewChanged = m_mDocObj->mWorkingGLView() != this;
        m_mDocObj->setMWorkingGLView(this);
    }
    setFocus(Qt::MouseFocusReason);
    // The right drag is a camera drag: rotate, or distance with Option.
    signed char saved = -1;
    if (m_mDocObj) {
        saved = m_mDocObj->mCharCurrentlyPressed();
        // The held character is replaced just for the call, so the right button acts like holding
        // 1, or 2 with Option. The real one is put back afterwards, or a key still down would be
        // lost.
        m_mDocObj->setMCharCurrentlyPressed(platform::input::isOptionDown(event->modifiers()) ? '2' : '1');
    }
    CameraDragged(event);
    if (m_mDocObj)
        m_mDocObj->setMCharCurrentlyPressed(saved);
}

// ---- drags --------------------------------------------------------------------------

void GVGLView::mouseDragged(QMouseEvent* event)
{
    ++mHandled.mouseDragged;
    if (!event)
        return;
    // Running drags come first, and the order matters: only a move that none of them takes may go
    // on to start something.
    if (mDrag.active) {
        moveCameraDrag(event->position(), event->modifiers());
        return;
    }
    if (mGesture) {
        mGesture->mouseDragged(event->position(), event->buttons(), event->modifiers());
        // A held key typed while the drag runs (through the document's
        // keys in full screen) hands the drag over as a key event would.
        const signed char held = m_mDocObj ? m_mDocObj->mCharCurrentlyPressed() : -1;
        if (dynamic_cast<GVObjectDragGesture*>(mGesture.get()) && (isCameraChar(held) || isScrubChar(held))) {
            QMouseEvent last(QEvent::MouseButtonPress, mGesture->lastLocation(), mapToGlobal(mGesture->lastLocation()),
                             Qt::LeftButton, Qt::LeftButton, event->modifiers());
            setGesture(nullptr);
            if (isCameraChar(held))
                CameraDragged(&last);
            else
                setGesture(std::make_unique<GVTimeScrubGesture>(this, last.position()));
        }
        return;
    }
    if (mPathDragObject) {
        pathMouseDragged(event);
        return;
    }
    // One press gets one attempt at starting a drag. If that attempt is refused, later moves do
    // nothing until a release clears the flag.
    if (mDragDispatched || ExportRunning() || platform::isPlayer())
        return;
    mDragDispatched = true;
    const QPointF at = event->position();
    signed char held = m_mDocObj ? m_mDocObj->mCharCurrentlyPressed() : -1;
    if (isScrubChar(held)) {
        setGesture(std::make_unique<GVTimeScrubGesture>(this, at));
        return;
    }
    if (isCameraChar(held)) {
        CameraDragged(event);
        return;
    }
    if (m_mIconOnStage && m_mIconOnStage->IsClickOnIcon(at, this)) {
        if (m_mDocObj) {
            const signed char saved = held;
            const bool option = platform::input::isOptionDown(event->modifiers());
            // Option gives 2; otherwise a camera index above 5 gives 1 and the rest give 3, so
            // index 6 gives 1 and index 5 gives 3.
            m_mDocObj->setMCharCurrentlyPressed(option ? '2' : (m_mCurrCamIdx > 5 ? '1' : '3'));
            CameraDragged(event);
            m_mDocObj->setMCharCurrentlyPressed(saved);
        }
        return;
    }
    GVSprite* current = currentSprite();
    // When the path declines the drag, the move carries on and the path sprite can be dragged like
    // any other object.
    if (current && current->mSpriteKind() == kKindPath && pathMouseDragged(event))
        return;
    // The selected fixed light's icons and the handles of the selected
    // cameras and light objects take their drags.
    const bool cameraCurrent = !selectedCameras().empty();
    if (cameraCurrent || !selectedLights().empty()
        || (m_mStaticLightsObj && m_mStaticLightsObj->GetSelectedLightDict())) {
        // The drag starts where the handle was pressed, or here if no press was stored, and the
        // exchange empties the stored place so it serves once. This move is then passed on, so the
        // distance from the press to here is not lost.
        if (GVHandleDragGesture::Start(this, std::exchange(mHandlePress, std::nullopt).value_or(at))) {
            mGesture->mouseDragged(at, event->buttons(), event->modifiers());
            return;
        }
        // With a camera selected, a drag that misses its handles ends here. With just lights
        // selected it goes on to the object drag.
        if (cameraCurrent)
            return;
    }
    if (!current)
        return;
    const std::vector<GVSprite*> selected = selectedSprites();
    // The values are taken before the gesture exists, so the undo step holds the state from before
    // the first change.
    if (ANUndo* undo = m_mMainObj ? m_mMainObj->mANUndoObj() : nullptr) {
        undo->MemorizeValuesForUndoWithSprites(selected);
        undo->RegisterUndoSpritesWithActionName(platform::localized("Geometric Change"));
    }
    if (held == 'x' || held == 'y' || held == 'z') {
        // The axis index comes from the letter: x gives 0, y gives 1 and z gives 2. Capital
        // letters do not match and lead to the ordinary object drag.
        setGesture(std::make_unique<GVLocalAxisGesture>(this, held - 'x', at));
        return;
    }
    setGesture(std::make_unique<GVObjectDragGesture>(this, at));
}

// Starts nothing itself, since rightMouseDown has already begun the camera drag. It only feeds
// whichever drag is running.
void GVGLView::rightMouseDragged(QMouseEvent* event)
{
    ++mHandled.rightMouseDragged;
    if (!event)
        return;
    if (mDrag.active)
        moveCameraDrag(event->position(), event->modifiers());
    else if (mGesture)
        mGesture->mouseDragged(event->position(), event->buttons(), event->modifiers());
}

// Refused during another drag, because setGesture would destroy the running gesture without its
// end steps.
void GVGLView::DragAnimationForwardBack(QMouseEvent* event)
{
    if (!event || mGesture || mDrag.active)
        return;
    setGesture(std::make_unique<GVTimeScrubGesture>(this, event->position()));
}

// The axis is counted as in mouseDragged, with 0 for x, 1 for y and 2 for z.
void GVGLView::TranslateAlongLocalAxis(int axis, QMouseEvent* event)
{
    if (!event || mGesture || mDrag.active || platform::isPlayer())
        return;
    setGesture(std::make_unique<GVLocalAxisGesture>(this, axis, event->position()));
}

// ---- releases -----------------------------------------------------------------------

void GVGLView::mouseUp(QMouseEvent* event)
{
    ++mHandled.mouseUp;
    mLeftMouseIsDown = false;
    mDragDispatched = false;
    if (mGesture) {
        // The modifiers at the moment of release are handed over first, so the end steps work with
        // the current ones.
        if (event)
            mGesture->flagsChanged(event->modifiers());
        endGesture();
        return;
    }
    if (mDrag.active) {
        // Only the extra button of a pan was released: the mode goes from 3 back to 1 and the
        // camera drag continues. In every other case the release ends it.
        if (mDrag.mode == 3 && mDrag.rememberedMode == 1) {
            mDrag.mode = 1;
            mDrag.rememberedMode = 0;
        } else {
            endCameraDrag();
        }
        return;
    }
    if (!platform::isPlayer())
        pathMouseUp(event);
}

// There is no step back to rotating here: releasing the right button ends the whole camera drag,
// even in the middle of a two-button pan, and a running gesture with it.
void GVGLView::rightMouseUp(QMouseEvent*)
{
    ++mHandled.rightMouseUp;
    mRightMouseIsDown = false;
    mDragDispatched = false;
    if (mGesture)
        endGesture();
    endCameraDrag();
}

// ---- Qt's events --------------------------------------------------------------------

void GVGLView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        mouseDown(event);
    else if (event->button() == Qt::RightButton)
        rightMouseDown(event);
    event->accept();
}

void GVGLView::mouseMoveEvent(QMouseEvent* event)
{
    // With both buttons down the left one decides the route. A camera drag begun with the right
    // button still moves, because mouseDragged asks mDrag first.
    if (event->buttons() & Qt::LeftButton) {
        mouseDragged(event);
    } else if (event->buttons() & Qt::RightButton) {
        rightMouseDragged(event);
    }
    event->accept();
}

void GVGLView::mouseReleaseEvent(QMouseEvent* event)
{
    // A release ends the drag wherever it happens (Qt sends it to the view
    // that took the press even outside its bounds).
    if (event->button() == Qt::LeftButton)
        mouseUp(event);
    else if (event->button() == Qt::RightButton)
        rightMouseUp(event);
    else if (mGesture)
        endGesture();
    event->accept();
}

void GVGLView::keyPressEvent(QKeyEvent* event)
{
    if (dragKey(event, true)) {
        event->accept();
        return;
    }
    // Stage keys go on to the stage window, which hands them to the
    // document controller.
    QOpenGLWidget::keyPressEvent(event);
}

void GVGLView::keyReleaseEvent(QKeyEvent* event)
{
    if (dragKey(event, false)) {
        event->accept();
        return;
    }
    QOpenGLWidget::keyReleaseEvent(event);
}

// Returns true when a drag used the key, and the caller then keeps it from the stage window. With
// neither a gesture nor a camera drag running, the path code decides.
bool GVGLView::dragKey(QKeyEvent* event, bool down)
{
    if (!event)
        return false;
    if (!down) {
        if (mGesture) {
            const int key = event->key();
            // Modifiers go to the gesture. Any other key clears the held character to -1, meaning
            // none, but not on auto-repeat, where releases are sent while the key is still down.
            if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta)
                mGesture->flagsChanged(event->modifiers());
            else if (m_mDocObj && !event->isAutoRepeat())
                m_mDocObj->setMCharCurrentlyPressed(-1);
            return true;
        }
        if (mDrag.active) {
            if (event->key() == Qt::Key_Alt)
                mDrag.mode = mDrag.rememberedMode;
            else if (m_mDocObj && !event->isAutoRepeat())
                m_mDocObj->setMCharCurrentlyPressed(-1);
            return true;
        }
        return pathKey(event, false);
    }
    if (mGesture) {
        const GVStageGesture::After after = mGesture->keyDown(event);
        // The gesture asks to be replaced. Its last location is copied first, since the gesture is
        // gone after setGesture(nullptr), and the next drag starts from that point.
        if (after != GVStageGesture::After::Continue) {
            const QPointF at = mGesture->lastLocation();
            // Handed over without the object drag's end steps.
            setGesture(nullptr);
            if (after == GVStageGesture::After::HandToCameraDrag) {
                QMouseEvent last(QEvent::MouseButtonPress, at, mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                                 event->modifiers());
                CameraDragged(&last);
            } else {
                setGesture(std::make_unique<GVTimeScrubGesture>(this, at));
            }
        }
        return true;
    }
    if (mDrag.active) {
        if (event->key() == Qt::Key_Alt) {
            // Alt repeats while held. Without this check the second press would remember mode 2
            // itself, and releasing Alt could no longer return to the earlier mode.
            if (mDrag.mode != 2)
                mDrag.rememberedMode = mDrag.mode;
            mDrag.mode = 2;
        } else if (m_mDocObj && m_mDocObj->mCharCurrentlyPressed() == -1 && !event->text().isEmpty()) {
            const char c = event->text().at(0).toLatin1();
            m_mDocObj->setMCharCurrentlyPressed(static_cast<signed char>(c));
            mDrag.mode = CameraDragActionWithCharPressed(c);
        }
        return true;
    }
    return pathKey(event, true);
}

// ---- wheel --------------------------------------------------------------------------

void GVGLView::wheelEvent(QWheelEvent* event)
{
    if (platform::isPlayer()) {
        // Ignoring the event lets Qt offer it to the parent widget, so a page around the player
        // can still scroll.
        event->ignore();
        return;
    }
    scrollWheel(event);
    event->accept();
}

void GVGLView::scrollWheel(QWheelEvent* event)
{
    if (!event)
        return;
    // A live timer means this event belongs to a scroll already under way. The camera index is
    // saved only by the first event, so later ones cannot overwrite the index EndScrollWheel
    // returns to.
    if (mEndScrollWheelTimer) {
        // The gesture goes on.
        mEndScrollWheelTimer->stop();
    } else {
        m_mLastCameraSelected = m_mCurrCamIdx;
        mEndScrollWheelTimer = new QTimer(this);
        mEndScrollWheelTimer->setSingleShot(true);
        mEndScrollWheelTimer->setTimerType(Qt::PreciseTimer);
        connect(mEndScrollWheelTimer, &QTimer::timeout, this, &GVGLView::EndScrollWheel);
    }
    // Each event restarts the wait, so the scroll counts as over 100 ms after the last one.
    mEndScrollWheelTimer->start(100);
    // One notch (120) is one wheel step.
    const QPoint angle = event->angleDelta();
    // An angle of 120 gives 1.0 and -60 gives -0.5, so devices that report finer steps zoom by
    // fractions. A purely sideways scroll gives 0.
    CameraIncreaseZoom(static_cast<float>(angle.y()) / 120.0f);
    update();
}

void GVGLView::EndScrollWheel()
{
    if (!mEndScrollWheelTimer)
        return;
    ReleaseScrollWheelTimer();
    CameraSetView(m_mLastCameraSelected);
    update();
}

void GVGLView::ReleaseScrollWheelTimer()
{
    if (!mEndScrollWheelTimer)
        return;
    mEndScrollWheelTimer->stop();
    // EndScrollWheel runs from this timer's own timeout signal, so the timer must not be deleted
    // on the spot. Clearing the pointer makes the next wheel event start a new scroll and save the
    // camera index again.
    mEndScrollWheelTimer->deleteLater();
    mEndScrollWheelTimer = nullptr;
}

// ---- area operations ----------------------------------------------------------------

void GVGLView::SelectSpritesByArea(QMouseEvent* event)
{
    if (!event || platform::isPlayer())
        return;
    setGesture(std::make_unique<GVAreaSelectionGesture>(this, event->position(), event->modifiers(),
                                                        GVAreaSelectionGesture::Target::Sprites));
}

void GVGLView::SelectPointsByArea(QMouseEvent* event)
{
    GVSprite* current = currentSprite();
    if (!event || !current || platform::isPlayer())
        return;
    // Once points are selected, the same press moves them instead of drawing a new selection area.
    if (current->mCastOfSprite() && current->mCastOfSprite()->mPointsSelected() > 0) {
        DragPoints(event);
        return;
    }
    setGesture(std::make_unique<GVAreaSelectionGesture>(this, event->position(), event->modifiers(),
                                                        GVAreaSelectionGesture::Target::Points));
}

void GVGLView::DragPoints(QMouseEvent* event)
{
    if (!event || !currentSprite() || platform::isPlayer())
        return;
    setGesture(std::make_unique<GVPointDragGesture>(this, event->position()));
}

void GVGLView::ZoomByArea(QMouseEvent* event)
{
    if (!event || platform::isPlayer())
        return;
    // The Sprites view cannot be area zoomed, so the user is told which keys lead to the Work view
    // and back. This is checked before Shift, so restoring is not available there either.
    if (m_mCurrCamIdx == kViewSprites) {
        if (m_mMainObj) {
            const QString message = platform::localized("The Area Zoom tool cannot work on the Sprites view.")
                + QLatin1Char('\r')
                + platform::localized("Please press the \"w\" key to select the Work view, then use the Area Zoom "
                                      "tool. Once terminated, press the \"s\" key to select back the Sprites view.");
            m_mMainObj->AlertUser(platform::localized("Zoom"), message);
        }
        return;
    }
    // Shift turns the tool around: the last stored camera state is restored and no gesture begins.
    if (platform::input::isShiftDown(event->modifiers())) {
        RestoreLastCameraDict();
        update();
        return;
    }
    setGesture(std::make_unique<GVAreaZoomGesture>(this, event->position()));
}

void GVGLView::SaveCameraForZoom()
{
    platform::Dict state = GetCamerasDict();
    const QString name = platform::localized("Zoom View");
    // The name is added before the state is copied, so the stored entry and the undo step both
    // carry it. The undo step keeps its own copy and does not depend on what later happens to the
    // array.
    state[QStringLiteral("undoName")] = name;
    m_mLastCameraDictArray.push_back(state);
    if (platform::UndoManager* manager = undoManager()) {
        manager->registerUndo(this, [this, state] { UndoCameraChanges(&state); });
        manager->setActionName(name);
    }
}
