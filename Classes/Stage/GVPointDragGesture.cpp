/*
 * Passes mouse motion on to the current sprite's object, which moves its selected points. The
 * object is looked up again at each event, and mDragged tells finish whether any motion got
 * through; if none did, the press counts as a click and the selection is cleared.
 */
#include "Classes/Stage/GVPointDragGesture.h"

#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Stage/GVGLView.h"

GVPointDragGesture::GVPointDragGesture(GVGLView* view, const QPointF& press)
    : GVStageGesture(view)
{
    mLast = press;
}

void GVPointDragGesture::mouseDragged(const QPointF& location, Qt::MouseButtons, Qt::KeyboardModifiers)
{
    GVSprite* current = mView->currentSprite();
    GVGLObject* object = current ? current->mCastOfSprite() : nullptr;
    if (!object || location == mLast)
        return;
    // Widget y grows downward, so the second difference is reversed to make upward motion
    // positive.
    const float motion[2] = {float(location.x() - mLast.x()), float(mLast.y() - location.y())};
    object->DragSelectedPoints(motion);
    mDragged = true;
    mLast = location;
    mView->update();
}

void GVPointDragGesture::finish()
{
    if (mDragged)
        return;
    GVSprite* current = mView->currentSprite();
    if (GVGLObject* object = current ? current->mCastOfSprite() : nullptr)
        object->SelectPoints(0, nullptr);
}
