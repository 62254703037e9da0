/*
 * Runs a rubber band from press to release and turns its last rectangle into a selection of
 * sprites or of points. The band works in view coordinates, so widget points are converted before
 * they reach it. gAreaRubberBand points at the band from the constructor until finish or the
 * destructor clears it.
 */
#include "Classes/Stage/GVAreaSelectionGesture.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Stage/GVDragRect.h"
#include "Classes/Stage/GVGLView.h"
#include "Platform/UI/InputMapping.h"

GVAreaSelectionGesture::GVAreaSelectionGesture(GVGLView* view, const QPointF& press, Qt::KeyboardModifiers modifiers,
                                               Target target)
    : GVStageGesture(view)
    , mBand(GVDragRect::cropMarkerForView(view))
    , mTarget(target)
    , mShift(platform::input::isShiftDown(modifiers))
{
    mLast = press;
    mBand->mouseDown(view->ViewPointFromWidget(press));
    mBand->SetSelectionColors();
    gAreaRubberBand = mBand.get();
}

GVAreaSelectionGesture::~GVAreaSelectionGesture()
{
    // Covers a gesture destroyed without finish. The comparison leaves the pointer alone if
    // another band has taken it over.
    if (gAreaRubberBand == mBand.get())
        gAreaRubberBand = nullptr;
}

void GVAreaSelectionGesture::mouseDragged(const QPointF& location, Qt::MouseButtons, Qt::KeyboardModifiers modifiers)
{
    mShift = platform::input::isShiftDown(modifiers);
    mLast = location;
    mBand->mouseDragged(mView->ViewPointFromWidget(location));
    mView->update();
}

void GVAreaSelectionGesture::flagsChanged(Qt::KeyboardModifiers modifiers)
{
    // finish reads mShift for sprites only, so a key change without a mouse move matters only
    // there.
    if (mTarget == Target::Sprites)
        mShift = platform::input::isShiftDown(modifiers);
}

void GVAreaSelectionGesture::finish()
{
    // Read before mouseUp, which empties the rectangle.
    const QRectF r = mBand->selectedRect();
    // A band without width or height is no area: the sprite selection stays as it is, while the
    // point branch passes on a count of 0.
    const bool area = r.width() > 0 && r.height() > 0;
    if (mTarget == Target::Sprites) {
        if (area) {
            std::vector<GVSprite*> list;
            for (GVSprite* s : mView->PickSpritesInRect(r))
                if (s && !s->GetLocked())
                    list.push_back(s);
            ANTimelineSink* timeline = mView->mMainObj() ? mView->mMainObj()->oSpritesObj() : nullptr;
            // No hit (or too many for the buffer) leaves the selection alone.
            if (timeline && !list.empty())
                timeline->SelectSprites(list, mShift);
        }
    } else if (GVSprite* current = mView->currentSprite()) {
        if (GVGLObject* object = current->mCastOfSprite()) {
            if (area) {
                std::vector<unsigned> buffer;
                const int hits = mView->PickPointsInRect(object, r, buffer);
                object->SelectPoints(hits, buffer.data());
                // Depends on the points just selected, so it has to follow SelectPoints.
                object->CalculateSelectedPointsAnchor();
            } else {
                object->SelectPoints(0, nullptr);
            }
        }
    }
    mBand->mouseUp();
    if (gAreaRubberBand == mBand.get())
        gAreaRubberBand = nullptr;
    mView->update();
}
