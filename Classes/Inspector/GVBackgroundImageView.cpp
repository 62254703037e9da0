/*
 * Turns file drops, pasted pictures and key presses on the well into changes of the background's
 * map. A drop and a paste both end in SetMap(), which resolves the file to a path, hands it to the
 * background and then refreshes the inspector's outlets; Delete takes the last two steps with an
 * empty path. The background is looked up through inspector and document host at each use and may
 * be null. The highlight set on drag enter also serves as the verdict that later move events read.
 */
#include "Classes/Inspector/GVBackgroundImageView.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Inspector/ANTextureWells.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Objects/ANBackground.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>

GVBackgroundImageView::GVBackgroundImageView(GVInspector* inspector, QWidget* parent)
    : QLabel(parent)
    , mInspector(inspector)
{
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);
}

ANDocumentHost* GVBackgroundImageView::mMainObj() const
{
    return mInspector ? mInspector->mMainObj() : nullptr;
}

ANBackground* GVBackgroundImageView::background() const
{
    ANDocumentHost* host = mMainObj();
    return host ? host->oBackgroundObj() : nullptr;
}

bool GVBackgroundImageView::hasMap() const
{
    ANBackground* bg = background();
    return bg && bg->IsTexture();
}

bool GVBackgroundImageView::acceptsDrag(const QMimeData* data) const
{
    if (!data || ExportRunning() || QApplication::activeModalWidget() || !background())
        return false;
    return !texturewell::SingleMediaFile(mMainObj(), data, true).isEmpty();
}

bool GVBackgroundImageView::SetMap(const QString& file)
{
    ANDocumentHost* host = mMainObj();
    ANBackground* bg = background();
    if (!host || !bg || file.isEmpty())
        return false;
    GVPreferences* prefs = host->oPrefObj();
    // Without a preferences object the file name is used as it came. An empty result from
    // GetFinalPathName() counts as failure and leaves the present map in place.
    const QString path = prefs ? prefs->GetFinalPathName(file) : file;
    if (path.isEmpty())
        return false;
    bg->SetBackgroundTexToPath(path);
    // mInspector cannot be null here, because the host was obtained through it.
    mInspector->SetStageBackgroundOutlets(bg);
    return true;
}

bool GVBackgroundImageView::performDragOperation(const QMimeData* data)
{
    setHighlight(false);
    // The drag is judged again at the drop, since an export or a modal window may have begun while
    // it hovered.
    if (!acceptsDrag(data))
        return false;
    if (!SetMap(texturewell::SingleMediaFile(mMainObj(), data, true)))
        return false;
    setFocus(Qt::OtherFocusReason);
    return true;
}

void GVBackgroundImageView::paste()
{
    if (ExportRunning() || !background())
        return;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // Only picture data counts: a clipboard that holds just file names is left alone.
    if (!data || !data->hasImage())
        return;
    ANDocumentHost* host = mMainObj();
    if (!host)
        return;
    const QString written =
        texturewell::WritePastedPicture(host, qvariant_cast<QImage>(data->imageData()), host->DocumentFolder());
    // SetMap() turns an empty name away, so the map stays when no file name comes back.
    SetMap(written);
}

void GVBackgroundImageView::setHighlight(bool on)
{
    if (mHighlight == on)
        return;
    mHighlight = on;
    update();
}

void GVBackgroundImageView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!acceptsDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    setHighlight(true);
    event->acceptProposedAction();
}

void GVBackgroundImageView::dragMoveEvent(QDragMoveEvent* event)
{
    // Reuses the verdict of dragEnterEvent() instead of inspecting the dragged files at each move.
    if (mHighlight)
        event->acceptProposedAction();
    else
        event->ignore();
}

void GVBackgroundImageView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setHighlight(false);
    event->accept();
}

void GVBackgroundImageView::dropEvent(QDropEvent* event)
{
    if (performDragOperation(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GVBackgroundImageView::keyPressEvent(QKeyEvent* event)
{
    // During an export, or without a map, the well swallows the keys: a
    // Delete passed on would reach the stage's shortcuts.
    if (ExportRunning())
        return;
    if (event->matches(QKeySequence::Paste)) {
        paste();
        return;
    }
    if (!hasMap())
        return;
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        ANBackground* bg = background();
        // The empty path takes the map away. bg is not null, as hasMap() above has already looked
        // through it.
        bg->SetBackgroundTexToPath(QString());
        mInspector->SetStageBackgroundOutlets(bg);
        // With the focus given up, the next key press no longer ends in this well.
        clearFocus();
        return;
    }
    QLabel::keyPressEvent(event);
}

bool GVBackgroundImageView::focusNextPrevChild(bool next)
{
    // With a map, Tab goes on to the duration and Shift-Tab back to the
    // stage height, as the stage tab reads.
    QWidget* to = next ? mAnimationDurationField.data() : mStageSizeHeightField.data();
    // Both fields are held by QPointer, so a deleted field reads as null and Tab falls back to
    // Qt's own order.
    if (hasMap() && !ExportRunning() && to) {
        to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return QLabel::focusNextPrevChild(next);
}

void GVBackgroundImageView::mousePressEvent(QMouseEvent* event)
{
    // The click is the well's (it takes the focus): passed on, the page
    // under it would end the editing and take the focus away again.
    event->accept();
}

void GVBackgroundImageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!ExportRunning() && !pixmap().isNull())
        mInspector->ChooseOpenBackgroundOptionsWindow();
    QLabel::mouseDoubleClickEvent(event);
}

void GVBackgroundImageView::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!mHighlight)
        return;
    QPainter p(this);
    p.setPen(QPen(QColor(255, 153, 0), 3));
    // The pen is 3 wide and centred on its path, reaching 1.5 outward, so an inset of 2 keeps the
    // whole frame inside the widget.
    p.drawRect(QRectF(rect()).adjusted(2, 2, -2, -2));
}
