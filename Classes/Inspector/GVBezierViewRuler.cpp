// The curve canvas's side of its time ruler: a press moves the play head,
// the play head and the key-frame markers are dragged, and a key-frame
// marker pulled off the ruler with Command deletes the keys of its frame.
// The score follows every change, as the curve ruler follows the score's.
#include "Classes/Inspector/GVBezierView.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANBezierPath.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Inspector/GVBeziers.h"
#include "Classes/Inspector/GVBeziersRulerView.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Classes/Timeline/GVTimelineImages.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Platform/Localization.h"
#include "Platform/UI/InputMapping.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

namespace {

// Nearer than this many frames, the play head dragged with Control lands
// on a key-frame marker.
constexpr double kBezierRulerSnapFrames = 7.0;

GVSpritesView* bezierRulerScore(const GVBeziers* beziers)
{
    ANDocumentHost* host = beziers->mMainObj();
    auto* timeline = host ? dynamic_cast<GVSprites*>(host->oSpritesObj()) : nullptr;
    return timeline ? timeline->oSpritesView() : nullptr;
}

ANAnimation* bezierRulerClock(const GVBeziers* beziers)
{
    ANDocumentHost* host = beziers->mMainObj();
    GVGLManager* doc = host ? host->mDocObj() : nullptr;
    return doc ? doc->mAnimationObj() : nullptr;
}

int bezierRulerEndTime(const GVBeziers* beziers)
{
    ANDocumentHost* host = beziers->mMainObj();
    GVGLManager* doc = host ? host->mDocObj() : nullptr;
    return doc ? std::max(0, doc->mEndTime()) : 0;
}

ANUndo* bezierRulerUndo(const GVBeziers* beziers)
{
    ANDocumentHost* host = beziers->mMainObj();
    return host ? host->mANUndoObj() : nullptr;
}

void bezierRulerRefreshInspector(const GVBeziers* beziers)
{
    ANDocumentHost* host = beziers->mMainObj();
    if (ANInspectorSink* inspector = host ? host->mInspectorObj() : nullptr)
        inspector->ActiveParameterOutlets_UpdateToCurrentTime();
}

// The shown sprite, when it is the timeline's current one and may change.
GVSprite* bezierRulerEditableSprite(const GVBeziers* beziers)
{
    GVSprite* s = beziers->mSprite();
    return s && s == CurrentSprite && s->mParams() && !s->GetLocked() ? s : nullptr;
}

bool bezierRulerRefused()
{
    return ExportRunning() || QApplication::activeModalWidget() != nullptr;
}

} // namespace

RulerMarker* GVBezierView::gTimeMarker() const
{
    return mBeziersObj->timeMarkerObject();
}

RulerMarker* GVBezierView::AddTimeMarkerToRuler(RulerView* ruler)
{
    if (!ruler)
        return nullptr;
    auto head = std::make_unique<RulerMarker>(ruler, 0.0, timelineimages::image(QStringLiteral("timerMarkerSeconds")),
                                              QPointF(8, 3));
    head->setMovable(true);
    return ruler->addMarker(std::move(head));
}

int GVBezierView::keyFrameMarkerIndex(const RulerMarker* marker) const
{
    const std::vector<RulerMarker*>& list = mBeziersObj->keyFrameMarkerObjects();
    const auto it = std::find(list.begin(), list.end(), marker);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void GVBezierView::rulerViewHandleMouseDown(RulerView* ruler, double location, Qt::KeyboardModifiers)
{
    if (ruler != mBeziersObj->CurveTimeRuler() || ExportRunning())
        return;
    const double offset = mBeziersObj->RulerOriginOffset();
    const int end = bezierRulerEndTime(mBeziersObj);
    GVSprite* s = mBeziersObj->mSprite();
    const double limit = s && s->mParams() ? std::trunc(s->mParams()->SpriteDuration()) : end;
    const double x = std::clamp(std::trunc(location + offset), 0.0, std::max(0.0, limit));
    const int t = std::clamp(static_cast<int>(x - offset), 0, end);
    if (ANAnimation* clock = bezierRulerClock(mBeziersObj))
        clock->setMPlayBackTime(t);
    // The score refreshes everything that follows the play head, this
    // ruler's marker included.
    if (GVSpritesView* score = bezierRulerScore(mBeziersObj)) {
        score->UpdateWithPlayBackTimer();
    } else {
        mBeziersObj->SetCurveTimeMarkerTo(static_cast<float>(t + offset));
    }
    ruler->update();
}

bool GVBezierView::rulerViewShouldMoveMarker(RulerView* ruler, RulerMarker* marker)
{
    if (ruler != mBeziersObj->CurveTimeRuler() || bezierRulerRefused())
        return false;
    if (marker == gTimeMarker())
        return true;
    const int index = keyFrameMarkerIndex(marker);
    GVSprite* s = bezierRulerEditableSprite(mBeziersObj);
    if (index < 0 || !s)
        return false;
    const double offset = mBeziersObj->RulerOriginOffset();
    const int local = static_cast<int>(std::trunc(marker->markerLocation() + offset));
    const int start = static_cast<int>(std::trunc(s->mParams()->SpriteStart()));
    // Within the sprite and between the neighbouring markers; and between
    // the neighbouring keys of every curve with a key at this frame, hidden
    // ones included: those keys move along and must keep their order.
    m_mMinMarkerLoc = 0;
    m_mMaxMarkerLoc = static_cast<int>(std::trunc(s->mParams()->SpriteDuration()));
    const std::vector<RulerMarker*>& list = mBeziersObj->keyFrameMarkerObjects();
    if (index > 0)
        m_mMinMarkerLoc = std::max(m_mMinMarkerLoc,
                                   static_cast<int>(std::trunc(list[static_cast<size_t>(index) - 1]->markerLocation() + offset)));
    if (index + 1 < static_cast<int>(list.size()))
        m_mMaxMarkerLoc = std::min(m_mMaxMarkerLoc,
                                   static_cast<int>(std::trunc(list[static_cast<size_t>(index) + 1]->markerLocation() + offset)));
    ANSpriteAnimation* params = s->mParams();
    for (int n : params->mDynamicIndexes()) {
        const ANBezierPath* curve = params->mDynamicParameters(n);
        const int key = curve ? curve->KeyFrameIndexAtGlobalTime(local + start) : -1;
        if (key < 0)
            continue;
        if (key > 0)
            m_mMinMarkerLoc = std::max(m_mMinMarkerLoc, curve->GetGlobalTimeFromKeyFrameIndex(key - 1) - start);
        if (key + 1 < curve->mTotKeyFrames())
            m_mMaxMarkerLoc = std::min(m_mMaxMarkerLoc, curve->GetGlobalTimeFromKeyFrameIndex(key + 1) - start);
    }
    if (ANUndo* undo = bezierRulerUndo(mBeziersObj))
        undo->MemorizeValuesForUndoWithSprites(SelectedSprites);
    s->PrepareBezierResample();
    for (GVSprite* sel : SelectedSprites)
        sel->CollectKeyFrameElementsAtGlobalTimeID(local + start);
    m_gMarkerIndexToMove = s->IndexOfKeyFrameMarkerLocation(local);
    // A drag that goes straight off the ruler deletes the keys of this
    // marker, not those of the last marker moved.
    m_gLastMovedKeyFramePoint = local;
    return true;
}

double GVBezierView::rulerViewWillMoveMarker(RulerView*, RulerMarker* marker, double location,
                                            Qt::KeyboardModifiers modifiers)
{
    const double offset = mBeziersObj->RulerOriginOffset();
    double x = std::trunc(location + offset);
    if (platform::input::isCommandDown(modifiers))
        x -= std::fmod(x, 10.0);
    GVSprite* s = mBeziersObj->mSprite();
    if (marker == gTimeMarker()) {
        if (s && platform::input::isControlDown(modifiers)) {
            for (RulerMarker* k : mBeziersObj->keyFrameMarkerObjects()) {
                const double kx = k->markerLocation() + offset;
                if (std::fabs(kx - x) < kBezierRulerSnapFrames) {
                    x = kx;
                    break;
                }
            }
        }
        x = std::max(x, 0.0);
        // The play head stays within the document, as a press on the ruler
        // leaves it.
        const int end = bezierRulerEndTime(mBeziersObj);
        int t = static_cast<int>(s ? x - offset : x);
        if (t > end) {
            t = end;
            x = s ? t + offset : t;
        }
        if (ANAnimation* clock = bezierRulerClock(mBeziersObj))
            clock->setMPlayBackTime(t);
        if (GVSpritesView* score = bezierRulerScore(mBeziersObj))
            score->SetTimeMarkerTo(static_cast<float>(t));
        if (s)
            bezierRulerRefreshInspector(mBeziersObj);
        mBeziersObj->noteTimeMarkerMoved(x);
        return x - offset;
    }
    const int index = keyFrameMarkerIndex(marker);
    if (index < 0 || !s || s != CurrentSprite || !s->mParams())
        return location;
    x = std::clamp(x, 0.0, std::trunc(s->mParams()->SpriteDuration()));
    x = std::clamp(x, static_cast<double>(m_mMinMarkerLoc), static_cast<double>(m_mMaxMarkerLoc));
    const double t = x - offset;
    s->MoveKeyFrameElementsToGlobalTime(static_cast<float>(t));
    if (GVSpritesView* score = bezierRulerScore(mBeziersObj))
        score->MoveKeyFrameMarker(m_gMarkerIndexToMove >= 0 ? m_gMarkerIndexToMove : index, static_cast<float>(t));
    bezierRulerRefreshInspector(mBeziersObj);
    m_gLastMovedKeyFramePoint = static_cast<int>(x);
    mBeziersObj->noteKeyFrameMarkerMoved(index, x);
    viewport()->update();
    return t;
}

void GVBezierView::rulerViewDidMoveMarker(RulerView*, RulerMarker* marker)
{
    if (keyFrameMarkerIndex(marker) < 0)
        return;
    if (ANUndo* undo = bezierRulerUndo(mBeziersObj))
        undo->RegisterUndoSpritesWithActionName(platform::localized("Move KeyFrame"));
    for (GVSprite* sel : SelectedSprites)
        sel->RemoveKeyFrameElements();
    if (GVSprite* s = mBeziersObj->mSprite()) {
        s->RemoveKeyFrameElements();
        if (s->mParams())
            s->mParams()->MakeAllParametersCodes();
    }
    // Keys that came to one frame share one marker from now on; the
    // marker dragged goes with the old ones.
    if (GVSpritesView* score = bezierRulerScore(mBeziersObj))
        score->RefreshKeyFramesMarkersInRulerView();
    mBeziersObj->afterCurveEdit();
}

bool GVBezierView::rulerViewShouldRemoveMarker(RulerView*, RulerMarker* marker, Qt::KeyboardModifiers modifiers)
{
    if (keyFrameMarkerIndex(marker) < 0)
        return false;
    GVSprite* s = bezierRulerEditableSprite(mBeziersObj);
    // Without Command the marker stays: the drag that pulled it off ends
    // as a move.
    if (!platform::input::isCommandDown(modifiers) || !s || bezierRulerRefused())
        return false;
    const int start = static_cast<int>(std::trunc(s->mParams()->SpriteStart()));
    for (GVSprite* sel : SelectedSprites)
        sel->CollectKeyFrameElementsAtGlobalTimeID(m_gLastMovedKeyFramePoint + start);
    return true;
}

void GVBezierView::rulerViewDidRemoveMarker(RulerView*, RulerMarker* marker)
{
    mBeziersObj->noteKeyFrameMarkerRemoved(marker);
    GVSpritesView* score = bezierRulerScore(mBeziersObj);
    if (score && CurrentSprite)
        score->RemoveAllPointsFromKeyFrameOfSelectedSprites();
    if (score)
        score->RefreshKeyFramesMarkersInRulerView();
    mBeziersObj->afterCurveEdit();
}
