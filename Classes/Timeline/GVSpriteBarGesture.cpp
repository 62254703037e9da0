/*
 * Turns mouse drags on a sprite's bar into moving, resizing and inserting or deleting frames, and
 * takes audio files dropped on sound bars. mouseDown picks the mode from the place and the
 * modifiers; the first mouseMoved with the button held calls beginDrag, which records where the
 * sprites start. applyDrag then works out frames from those recorded values, on mouse moves and on
 * ticks of the autoscroll timer. endDrag closes the undo step and clears the drag, whether
 * mouseUp, a lost release or the removal of a held sprite ended it.
 */
#include "Classes/Timeline/GVSpriteBarGesture.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Timeline/ANSoundDropSink.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Classes/Timeline/GVTimelineImages.h"
#include "Platform/Localization.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/UI/InputMapping.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {
using namespace platform::input;

// The view's own host goes first, the shared one second. Both may be null, so callers test the
// result.
ANDocumentHost* hostOf(GVSpritesView* view)
{
    return view->oMainObj() ? view->oMainObj() : ANDocumentHost::shared();
}
} // namespace

GVSpriteBarGesture::GVSpriteBarGesture(GVSpritesView* view)
    : QObject(view), mView(view), mWatch(view->viewport(), [this] { releaseLost(); })
{
    mAutoscroll.setInterval(50);
    connect(&mAutoscroll, &QTimer::timeout, this, [this] { autoscroll(); });
}

// Zones are measured in frames from the bar's start, and the order of the tests decides overlaps.
// With ScoreScale 1, a bar of 100 frames has its start zone at 0 to 10 and its end zone above 90
// up to 100. On a bar of 15 frames the start zone still takes 0 to 10, the end gets the rest, and
// no room is left for InsertFrames.
GVSpriteBarGesture::Mode GVSpriteBarGesture::zoneAt(QPointF p, Qt::KeyboardModifiers mods, GVSprite** out) const
{
    GVSprite* s = mView->spriteAt(p);
    if (out)
        *out = s;
    if (!s)
        return None;
    const double e = 10.0 * ScoreScale;
    const double dx = mView->frameForViewportX(p.x()) - s->frame().x();
    const double w = s->frame().width();
    const bool option = isOptionDown(mods);
    if (option && dx > e && dx <= w - e)
        return InsertFrames;
    // Control makes the whole bar an end edge, except where Option has already chosen
    // InsertFrames.
    if (isControlDown(mods))
        return EndEdge;
    if (dx >= 0 && dx <= e)
        return StartEdge;
    if (dx > w - e && dx <= w)
        return EndEdge;
    return Move;
}

void GVSpriteBarGesture::updateCursor(QPointF p, Qt::KeyboardModifiers mods)
{
    if (mDragging || platform::isPlayer())
        return;
    const Mode zone = zoneAt(p, mods);
    QWidget* vp = mView->viewport();
    if (zone == StartEdge || zone == EndEdge) {
        // The cursor follows the rule beginDrag uses for mStretch: Option resizes without
        // stretching the curves.
        vp->setCursor(timelineimages::cursor(isOptionDown(mods) ? QStringLiteral("icn_cursor_resize_sprite_no_resample")
                                                                : QStringLiteral("icn_cursor_resize_sprite_resample")));
    } else if (zone == InsertFrames) {
        vp->setCursor(timelineimages::cursor(QStringLiteral("icn_cursor_resize_sprite_internal")));
    } else {
        vp->unsetCursor();
    }
}

void GVSpriteBarGesture::modifiersChanged(Qt::KeyboardModifiers mods)
{
    updateCursor(mView->viewport()->mapFromGlobal(QCursor::pos()), mods);
}

void GVSpriteBarGesture::mouseDown(GVSprite* sprite, QPointF p, Qt::KeyboardModifiers mods)
{
    if (ExportRunning() || platform::isPlayer() || !sprite)
        return;
    // A press whose release never came ends first, with its own step.
    releaseLost();
    GVSprites* timeline = mView->oSpritesObj();
    const QPointF c = mView->canvasPoint(p);
    mSprite = sprite;
    mPressed = true;
    mWatch.start(Qt::LeftButton);
    mLastPoint = p;
    mLastModifiers = mods;
    mDragging = false;
    // Kept apart from mLastModifiers, which follows the pointer: beginDrag uses the keys held at
    // the press, so mode and stretching agree even if a key is let go before the first move.
    mPressModifiers = mods;
    mClickFrame = c.x();
    mClickY = c.y();
    // A plain press on a sprite already selected leaves the selection alone, so that several
    // sprites can be dragged together.
    if (!sprite->isSelected() || isShiftDown(mods))
        timeline->SelectSprite(sprite, isShiftDown(mods));
    SnapMode = 0;
    mMode = zoneAt(p, mods);
    if (mMode == InsertFrames)
        timeline->UpdateInsertFramesSpriteToolTip(sprite, static_cast<float>(p.x()),
                                                  QRectF(mClickFrame, sprite->frame().y() + 2, 0, 15));
    else
        timeline->UpdateSpriteToolTip(sprite, static_cast<float>(p.x()));
}

void GVSpriteBarGesture::beginDrag(Qt::KeyboardModifiers mods)
{
    GVSprite* s = mSprite;
    mStart0 = s->frame().x();
    mWidth0 = s->frame().width();
    // The distance from the sprite's start to the grip. Subtracting it from the pointer's frame
    // later keeps the bar from jumping to the pointer.
    mDx = mClickFrame - mStart0;
    mStretch = !isOptionDown(mods) && mMode != InsertFrames;
    mAlong.clear();
    std::vector<GVSprite*> moving;
    for (GVSprite* sel : SelectedSprites) {
        if (sel == s || sel->GetLocked())
            continue;
        std::vector<GVSprite*> family{sel};
        // A selected group is replaced by its visible children unless Shift was held. A child may
        // also be selected itself, so the search below lists it once.
        if (sel->mSpriteKind() == GVSprite::kKindGroup && !isShiftDown(mods) && sel->mItem())
            family = sel->mItem()->AllChildrenSpritesVisibleWithinSprite(sel);
        for (GVSprite* f : family) {
            if (f != s && std::find(moving.begin(), moving.end(), f) == moving.end())
                moving.push_back(f);
        }
    }
    // Offsets are relative to the pressed sprite and may be negative: with that one at 50, a
    // sprite at 30 gets -20.
    for (GVSprite* m : moving)
        mAlong.push_back({m, m->frame().x() - mStart0, m->frame().width()});
    std::vector<GVSprite*> all{s};
    all.insert(all.end(), moving.begin(), moving.end());
    // Must come before any frame changes; endDrag makes the matching register call.
    if (ANUndo* undo = hostOf(mView) ? hostOf(mView)->mANUndoObj() : nullptr)
        undo->MemorizeValuesForUndoWithSprites(all);
    // Resizing and inserting change curves or key frames, so the state before the edit is taken
    // here, once per drag. SetAfterEditing in endDrag is the counterpart; a plain move needs
    // neither.
    if (mMode != Move) {
        for (GVSprite* m : all) {
            m->PrepareBezierResample();
            m->SetBeforeEditing();
        }
    }
    SnapMode = mMode == InsertFrames ? 0 : static_cast<int>(mMode);
    mInsertRect = QRectF(mClickFrame, s->frame().y() + 2, 0, 15);
    mDragging = true;
}

void GVSpriteBarGesture::setStart(GVSprite* s, double start) const
{
    QRectF f = s->frame();
    // Marked for redraw before and after the change, so that both the old and the new place of the
    // bar are painted. The start is cut to whole frames and kept at zero or above.
    mView->setNeedsDisplayInBar(s);
    f.moveLeft(std::max(0.0, std::trunc(start)));
    s->setFrame(f);
    s->ResetSpriteTime();
    mView->setNeedsDisplayInBar(s);
}

void GVSpriteBarGesture::setDuration(GVSprite* s, double duration) const
{
    QRectF f = s->frame();
    mView->setNeedsDisplayInBar(s);
    // Whole frames, never below kMinDuration. The frame is set first because
    // mParams()->SetDuration() takes no length of its own.
    f.setWidth(std::max<double>(kMinDuration, std::trunc(duration)));
    s->setFrame(f);
    if (s->mParams())
        s->mParams()->SetDuration();
    s->ResetSpriteTime();
    mView->setNeedsDisplayInBar(s);
}

std::optional<double> GVSpriteBarGesture::RolloverSprite(QPointF currMousePos, bool endEdge) const
{
    const QPointF c = mView->canvasPoint(currMousePos);
    // The cast to int cuts toward zero, so a point just above the first row would otherwise count
    // as row 0.
    if (c.y() < 0)
        return std::nullopt;
    GVTreeNode* node = mView->nodeAtRow(static_cast<int>(c.y()) / GVSpritesView::kRowHeight);
    GVSprite* o = node ? node->mSpriteOfItem() : nullptr;
    if (!o || o == mSprite)
        return std::nullopt;
    return endEdge ? o->frame().x() + o->frame().width() : o->frame().x();
}

// Tries three targets in turn: the sprite in the row under the pointer, at any distance; then the
// first visible sprite with an edge in reach; then the grid of ten.
double GVSpriteBarGesture::snapEdge(double edge, bool endEdge, QPointF p) const
{
    // Onto the sprite of the row under the pointer.
    if (const std::optional<double> other = RolloverSprite(p, endEdge))
        return *other;
    // Onto an edge of any visible sprite within 3 frames.
    for (GVSprite* o : mView->oSpritesObj()->CollectVisibleSprites()) {
        if (o == mSprite)
            continue;
        // Sprites dragged along move with the edge, so they are no targets.
        if (std::any_of(mAlong.begin(), mAlong.end(), [o](const Along& a) { return a.sprite == o; }))
            continue;
        const double a = o->frame().x();
        const double b = a + o->frame().width();
        if (std::fabs(a - edge) <= kSnapDistance)
            return a;
        if (std::fabs(b - edge) <= kSnapDistance)
            return b;
    }
    // Else back toward zero to a multiple of ten.
    const double t = std::trunc(edge);
    // 47.8 becomes 47 and then 40; -13 becomes -10.
    return t - std::fmod(t, 10.0);
}

// Works from the values beginDrag stored, not from the previous step, so rounding does not add up
// and dragging back restores the starting frames.
void GVSpriteBarGesture::applyDrag(QPointF p, Qt::KeyboardModifiers mods)
{
    GVSprite* s = mSprite;
    const double pf = mView->frameForViewportX(p.x());
    const bool snap = isCommandDown(mods);
    double minRel = 0.0;
    // The smallest offset, or 0. With -20 the pressed sprite may not start before 20, which keeps
    // the leftmost sprite at zero or later.
    for (const Along& a : mAlong)
        minRel = std::min(minRel, a.relStart);
    switch (mMode) {
    case Move: {
        double ns = pf - mDx;
        if (snap)
            ns = snapEdge(ns, false, p);
        ns = std::max(std::trunc(ns), -minRel);
        setStart(s, ns);
        for (const Along& a : mAlong)
            setStart(a.sprite, ns + a.relStart);
        break;
    }
    case StartEdge: {
        // The end stays fixed while the start moves: a sprite at 100 of 50 frames, pulled to 125,
        // keeps 25 frames, so f is 0.5 and delta 25.
        const double end = mStart0 + mWidth0;
        double ns = pf - mDx;
        if (snap)
            ns = snapEdge(ns, false, p);
        ns = std::trunc(std::clamp(ns, -minRel, end - kMinDuration));
        const double nd = end - ns;
        setStart(s, ns);
        setDuration(s, nd);
        if (mStretch)
            s->ResampleBeziers(static_cast<float>(nd / mWidth0));
        else if (s->mParams())
            s->mParams()->TranslateAllResampledBeziersX(static_cast<float>(nd - mWidth0), 0.0f);
        const double f = nd / mWidth0;
        const double delta = ns - mStart0;
        for (const Along& a : mAlong) {
            if (mStretch) {
                // Continuing that example, a sprite at 110 of 60 frames scales with the pressed
                // one, to 130 and 30 frames. Without stretching, the branch below trims it to 135
                // and 35 frames, so its end stays at 170.
                const double d = std::max<double>(kMinDuration, a.duration * f);
                setStart(a.sprite, ns + a.relStart * f);
                setDuration(a.sprite, d);
                // The factor comes from the width really set, after rounding: 25 frames halved
                // give 12, so the curves scale by 0.48 and not by 0.5.
                a.sprite->ResampleBeziers(static_cast<float>(a.sprite->frame().width() / a.duration));
            } else {
                const double d = std::max<double>(kMinDuration, a.duration - delta);
                setStart(a.sprite, mStart0 + a.relStart + delta);
                setDuration(a.sprite, d);
                if (a.sprite->mParams())
                    a.sprite->mParams()->TranslateAllResampledBeziersX(
                        static_cast<float>(a.sprite->frame().width() - a.duration), 0.0f);
            }
        }
        break;
    }
    case EndEdge: {
        // Adds the distance between grip and end at the press. For a sprite at 100 of 50 frames
        // gripped at 145, a pointer at 155 puts the end at 160 and the width at 60.
        double end = pf + (mWidth0 - mDx);
        if (snap)
            end = snapEdge(end, true, p);
        const double nw = std::max<double>(kMinDuration, std::trunc(end - mStart0));
        setDuration(s, nw);
        if (mStretch)
            s->ResampleBeziers(static_cast<float>(nw / mWidth0));
        const double f = nw / mWidth0;
        for (const Along& a : mAlong) {
            if (mStretch) {
                setStart(a.sprite, mStart0 + a.relStart * f);
                setDuration(a.sprite, a.duration * f);
                a.sprite->ResampleBeziers(static_cast<float>(a.sprite->frame().width() / a.duration));
            } else {
                // Gains or loses the same number of frames as the pressed sprite; its start stays.
                setDuration(a.sprite, a.duration + (nw - mWidth0));
            }
        }
        break;
    }
    case InsertFrames: {
        // Positive k inserts frames, negative k deletes them. It counts from the press, not from
        // the last step.
        double k = std::trunc(pf - mClickFrame);
        if (snap)
            k -= std::fmod(k, 10.0);
        // Never before the sprite's start, never shorter than the minimum.
        k = std::max({k, mStart0 - std::trunc(mClickFrame), kMinDuration - mWidth0});
        const double click = std::trunc(mClickFrame);
        // Deleting begins at the pointer, inserting at the click. For a sprite at 100 clicked at
        // 130, k = 10 shifts key frames from local time 30, and k = -10 from local time 20.
        const double from = std::min(click, click + k);
        setDuration(s, mWidth0 + k);
        s->ShiftAllKeyFramesFromLocalTime(static_cast<int>(from - mStart0), static_cast<int>(k));
        mInsertRect = QRectF(click, s->frame().y() + 2, k, 15);
        for (const Along& a : mAlong) {
            const double start0 = mStart0 + a.relStart;
            const double end0 = start0 + a.duration;
            if (start0 >= click) {
                setStart(a.sprite, start0 + k);
            } else if (end0 > click) {
                setDuration(a.sprite, a.duration + k);
                a.sprite->ShiftAllKeyFramesFromLocalTime(static_cast<int>(from - start0), static_cast<int>(k));
            } else if (k < 0 && end0 > click + k) {
                // Ends inside the deleted span: cut to end where it begins.
                setDuration(a.sprite, click + k - start0);
            } else {
                // An earlier step of this drag may have cut the sprite, so its length is put back.
                // With a click at 130 and an end at 125, k = -10 cuts the end to 120; returning to
                // k = -2 leads here.
                setDuration(a.sprite, a.duration);
            }
        }
        mView->setNeedsDisplayInBar(s);
        break;
    }
    case None:
        break;
    }
    GVSprites* timeline = mView->oSpritesObj();
    if (mMode == InsertFrames)
        timeline->UpdateInsertFramesSpriteToolTip(s, static_cast<float>(p.x()), mInsertRect);
    else
        timeline->UpdateSpriteToolTip(s, static_cast<float>(p.x()));
    if (ANInspectorSink* i = timeline->mInspectorObj()) {
        i->ActiveParameterOutlets_UpdateToCurrentTime();
        i->UpdateTimingFields();
    }
}

void GVSpriteBarGesture::mouseMoved(QPointF p, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    if (!mPressed || !(buttons & Qt::LeftButton)) {
        updateCursor(p, mods);
        return;
    }
    if (ExportRunning() || !mSprite || mSprite->GetLocked())
        return;
    // Starting on the first move means that a mere click memorizes nothing and leaves no undo
    // step.
    if (!mDragging)
        beginDrag(mPressModifiers);
    mLastPoint = p;
    mLastModifiers = mods;
    applyDrag(p, mods);
    // Outside the visible score the view scrolls on its own.
    const bool outside = !mView->viewport()->rect().contains(p.toPoint());
    if (outside && !mAutoscroll.isActive()) {
        // Scrolling waits 100 ms and looks again, so a pointer that briefly leaves the view does
        // not start it.
        QTimer::singleShot(100, this, [this] {
            if (mDragging && !mView->viewport()->rect().contains(mLastPoint.toPoint()))
                mAutoscroll.start();
        });
    } else if (!outside) {
        mAutoscroll.stop();
    }
}

void GVSpriteBarGesture::autoscroll()
{
    if (!mDragging) {
        mAutoscroll.stop();
        return;
    }
    const QRect r = mView->viewport()->rect();
    QScrollBar* h = mView->horizontalScrollBar();
    QScrollBar* v = mView->verticalScrollBar();
    // The step grows with the distance: 30 pixels past the edge moves the scroll bar by 30 on each
    // tick.
    if (mLastPoint.x() < r.left())
        h->setValue(h->value() - static_cast<int>(r.left() - mLastPoint.x()));
    else if (mLastPoint.x() > r.right())
        h->setValue(h->value() + static_cast<int>(mLastPoint.x() - r.right()));
    if (mLastPoint.y() < r.top())
        v->setValue(v->value() - static_cast<int>(r.top() - mLastPoint.y()));
    else if (mLastPoint.y() > r.bottom())
        v->setValue(v->value() + static_cast<int>(mLastPoint.y() - r.bottom()));
    // The pointer may be still, but after scrolling the same point lies over another frame.
    applyDrag(mLastPoint, mLastModifiers);
}

void GVSpriteBarGesture::endDrag(bool registerStep)
{
    GVSprite* s = mSprite;
    SnapMode = 0;
    mAutoscroll.stop();
    std::vector<GVSprite*> all{s};
    for (const Along& a : mAlong)
        all.push_back(a.sprite);
    // Compared with the start of the drag, so a sprite brought back to its old place counts as
    // unchanged.
    bool changed = s->frame().x() != mStart0 || s->frame().width() != mWidth0;
    for (const Along& a : mAlong)
        changed = changed || a.sprite->frame().x() != mStart0 + a.relStart || a.sprite->frame().width() != a.duration;
    QString name;
    if (mMode != Move) {
        for (GVSprite* m : all)
            m->SetAfterEditing();
    }
    switch (mMode) {
    case Move:
        name = platform::localized("Move Sprite");
        break;
    case StartEdge:
    case EndEdge:
        name = platform::localized("Resize Sprite");
        for (GVSprite* m : all)
            if (m->mParams())
                m->mParams()->SetDuration();
        break;
    case InsertFrames:
        if (s->frame().width() < mWidth0) {
            for (GVSprite* m : all)
                if (m->mParams())
                    m->mParams()->RebuilDynamicParameters();
            name = platform::localized("Delete Frames");
        } else {
            name = platform::localized("Insert Frames");
        }
        break;
    case None:
        break;
    }
    if (s->frame().width() != mWidth0)
        s->ResampleKeyFramesLocations(static_cast<float>(mWidth0));
    // Called even when nothing is to be registered, with an empty name, to answer the memorize
    // call in beginDrag.
    if (ANUndo* undo = hostOf(mView) ? hostOf(mView)->mANUndoObj() : nullptr)
        undo->RegisterUndoSpritesWithActionName(changed && registerStep ? name : QString());
    if (changed && registerStep) {
        mView->RefreshKeyFramesMarkersInRulerView();
        mView->oSpritesObj()->SetTimeMarkerToStartSelectedSprite();
    }
    mDragging = false;
    mAlong.clear();
    mInsertRect = QRectF();
    mView->setNeedsDisplay();
}

void GVSpriteBarGesture::mouseUp(QPointF p, Qt::KeyboardModifiers mods)
{
    const bool was = mPressed;
    // Cleared first, so a second release or a late call of releaseLost finds no press to end.
    // mSprite must last until endDrag has read it.
    mPressed = false;
    mWatch.stop();
    if (!was)
        return;
    if (mDragging)
        endDrag();
    GVSprites* timeline = mView->oSpritesObj();
    timeline->HideSpriteToolTip();
    timeline->HideInsertFramesSpriteToolTip();
    mView->SetWidth();
    mMode = None;
    mSprite = nullptr;
    updateCursor(p, mods);
}

// A null set means that all sprites go. Call it while they still exist, since endDrag reads and
// changes them. Losing any held sprite ends the whole drag without a named undo step.
void GVSpriteBarGesture::spritesWillGo(const std::unordered_set<const GVSprite*>* sprites)
{
    const auto goes = [sprites](const GVSprite* s) { return s && (!sprites || sprites->count(s) > 0); };
    if (goes(mDropSprite))
        mDropSprite = nullptr;
    const bool held = goes(mSprite) || std::any_of(mAlong.begin(), mAlong.end(),
                                                   [&goes](const Along& a) { return goes(a.sprite); });
    if (!held)
        return;
    if (mDragging)
        endDrag(false);
    mPressed = false;
    mWatch.stop();
    mMode = None;
    mSprite = nullptr;
    GVSprites* timeline = mView->oSpritesObj();
    timeline->HideSpriteToolTip();
    timeline->HideInsertFramesSpriteToolTip();
}

void GVSpriteBarGesture::releaseLost()
{
    if (mPressed)
        mouseUp(mLastPoint, mLastModifiers);
}

// ---- audio drops on sound bars --------------------------------------------------

bool GVSpriteBarGesture::acceptsAudioDrop(const QDropEvent* event, GVSprite* s) const
{
    // Beyond these conditions the first URL alone decides, and it must be a local audio file;
    // further ones are not looked at.
    if (!s || s->mSpriteKind() != 1 || s->GetLocked() || ExportRunning() || QApplication::activeModalWidget())
        return false;
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return false;
    ANDocumentHost* host = hostOf(mView);
    ANUtilities* util = host ? host->mANUtilObj() : nullptr;
    return util && util->isFileAudio(urls.first().toLocalFile());
}

bool GVSpriteBarGesture::dragEnter(QDragEnterEvent* event)
{
    GVSprite* s = mView->spriteAt(event->position());
    if (!s)
        return false;
    if (acceptsAudioDrop(event, s)) {
        mDropSprite = s;
        mView->setNeedsDisplayInBar(s);
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
    // True means the event was dealt with, even if refused. False, with no sprite under the
    // pointer, leaves the event untouched.
    return true;
}

bool GVSpriteBarGesture::dragMove(QDragMoveEvent* event)
{
    GVSprite* s = mView->spriteAt(event->position());
    if (s != mDropSprite) {
        GVSprite* old = mDropSprite;
        // An accepted sprite is not tested again while the pointer stays on it. A refused one
        // leaves mDropSprite null, so it is tested on each move.
        mDropSprite = s && acceptsAudioDrop(event, s) ? s : nullptr;
        mView->setNeedsDisplayInBar(old);
        mView->setNeedsDisplayInBar(mDropSprite);
    }
    if (!s)
        return false;
    if (mDropSprite)
        event->acceptProposedAction();
    else
        event->ignore();
    return true;
}

void GVSpriteBarGesture::dragLeave()
{
    GVSprite* old = mDropSprite;
    mDropSprite = nullptr;
    mView->setNeedsDisplayInBar(old);
}

bool GVSpriteBarGesture::drop(QDropEvent* event)
{
    GVSprite* s = mView->spriteAt(event->position());
    GVSprite* old = mDropSprite;
    mDropSprite = nullptr;
    mView->setNeedsDisplayInBar(old);
    if (!s)
        return false;
    // Tested again, because the sprite may have been locked or an export started since the pointer
    // came in.
    if (!acceptsAudioDrop(event, s)) {
        event->ignore();
        return true;
    }
    QString path = event->mimeData()->urls().first().toLocalFile();
    ANDocumentHost* host = hostOf(mView);
    // The preferences may answer another path; an empty one refuses the drop below.
    if (host && host->oPrefObj())
        path = host->oPrefObj()->GetFinalPathName(path);
    // A drop the sound took is accepted.
    ANSoundDropSink* sink = mView->oSpritesObj()->soundDropSink();
    if (!path.isEmpty() && sink && sink->SetSongPath(s, path))
        event->acceptProposedAction();
    else
        event->ignore();
    return true;
}
