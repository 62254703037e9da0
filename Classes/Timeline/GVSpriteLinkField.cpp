/*
 * Takes a sprite-link drag from entry to drop on a text field. The drag handlers check the
 * payload's format and acceptsDrag, and mHighlight records an accepted entry, so the moves that
 * follow need not ask again. A drop goes through performDragOperation, which turns the payload
 * into a sprite and passes it to the subclass's linkTo. linkSelected is the helper a subclass can
 * call from there to link the whole selection as one undo step.
 */
#include "Classes/Timeline/GVSpriteLinkField.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Document/ANPasteboardTypes.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVTimelineGlobals.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>

#include <functional>

const QString GVSpriteLinkField::kSpriteLinkPboardType = ANPasteboardTypes::GVSpriteLinkPboardType;

GVSpriteLinkField::GVSpriteLinkField(QWidget* parent) : QLineEdit(parent)
{
    setAcceptDrops(true);
}

GVSprites* GVSpriteLinkField::timeline() const
{
    // The result can be null: no shared host, or a host whose sprites object is not a GVSprites.
    // Callers test it.
    if (mTimeline)
        return mTimeline;
    ANDocumentHost* host = ANDocumentHost::shared();
    return host ? dynamic_cast<GVSprites*>(host->oSpritesObj()) : nullptr;
}

bool GVSpriteLinkField::acceptsDrag() const
{
    // Tested for null first, so acceptsCurrentSprite is handed a sprite that exists.
    GVSprite* current = CurrentSprite;
    return current && !QApplication::activeModalWidget() && acceptsCurrentSprite(current);
}

void GVSpriteLinkField::setHighlight(bool on)
{
    if (mHighlight == on)
        return;
    mHighlight = on;
    update();
}

bool GVSpriteLinkField::performDragOperation(const QMimeData* data)
{
    // acceptsDrag is asked again here: the current sprite may have changed, or a modal window
    // opened, since the drag entered.
    if (!acceptsDrag() || !data || !data->hasFormat(kSpriteLinkPboardType))
        return false;
    GVSprites* sprites = timeline();
    // The payload names a live sprite of this process or nothing.
    GVSprite* dragged = sprites ? sprites->SpriteFromLinkData(data->data(kSpriteLinkPboardType)) : nullptr;
    if (!dragged || dragged == CurrentSprite)
        return false;
    return linkTo(dragged);
}

bool GVSpriteLinkField::linkSelected(GVSprite* dragged, const std::function<bool(GVSprite*)>& link,
                                     const QString& one, const QString& several, const QStringList& castKeys)
{
    // A copy, so the loop below is not disturbed if a link changes the global selection.
    const std::vector<GVSprite*> selected = SelectedSprites;
    if (selected.empty())
        return false;
    GVSprites* sprites = timeline();
    ANDocumentHost* host = sprites ? sprites->mMainObj() : nullptr;
    ANUndo* undo = host ? host->mANUndoObj() : nullptr;
    // The old values have to be memorized before the first link changes them. castKeys picks the
    // form of the step, here and again at the registration below.
    if (undo) {
        if (castKeys.isEmpty())
            undo->MemorizeValuesForUndoWithSprites(selected);
        else
            undo->MemorizeValuesForUndoWithCasts(selected, castKeys);
    }
    int linked = 0;
    GVGLObject* draggedCast = dragged->mCastOfSprite();
    for (GVSprite* t : selected) {
        // A sprite never follows itself, nor closes a loop of links.
        if (t == dragged || (draggedCast && draggedCast->IsCircularLinkedSprite(t)))
            continue;
        if (link(t))
            ++linked;
    }
    if (!linked) {
        if (undo)
            undo->RegisterUndoSpritesWithActionName(QString());
        return false;
    }
    // Reached with at least one link made, so a refused drop leaves the field's text alone.
    setText(dragged->name());
    if (ANInspectorSink* inspector = sprites ? sprites->mInspectorObj() : nullptr)
        inspector->EnableOutlets();
    // The name goes by the links made, not by the size of the selection: two sprites selected with
    // the dragged one among them gives 1 and the name `one`.
    if (undo) {
        if (castKeys.isEmpty())
            undo->RegisterUndoSpritesWithActionName(linked == 1 ? one : several);
        else
            undo->RegisterUndoCastsWithActionName(linked == 1 ? one : several, castKeys);
    }
    return true;
}

void GVSpriteLinkField::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasFormat(kSpriteLinkPboardType) || !acceptsDrag()) {
        event->ignore();
        return;
    }
    setHighlight(true);
    event->acceptProposedAction();
}

void GVSpriteLinkField::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(kSpriteLinkPboardType) && mHighlight)
        event->acceptProposedAction();
    else
        event->ignore();
}

void GVSpriteLinkField::dragLeaveEvent(QDragLeaveEvent* event)
{
    setHighlight(false);
    event->accept();
}

void GVSpriteLinkField::dropEvent(QDropEvent* event)
{
    // A drop is not followed by a leave event, so the highlight has to go here.
    setHighlight(false);
    if (performDragOperation(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
    deselect();
}

void GVSpriteLinkField::paintEvent(QPaintEvent* event)
{
    // The base class paints first, so the frame lies on top of the text field.
    QLineEdit::paintEvent(event);
    if (!mHighlight)
        return;
    QPainter p(this);
    p.setPen(QPen(Qt::gray, 5));
    p.drawRect(rect());
}
