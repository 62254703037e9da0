/*
 * Takes one dropped local movie file as the field's text and hands its path to the controller.
 * Drag enter makes the full check and keeps the outcome in mHighlight; drag move reads only that
 * flag, so the file is not tested again at every move. Leave and drop clear it, and the drop
 * checks the file once more, as the conditions may have changed since the enter. The same flag
 * makes paintEvent draw the ring.
 */
#include "Classes/Inspector/ANFieldHRMovie.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Inspector/ANTexturesOptions.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

ANFieldHRMovie::ANFieldHRMovie(ANTexturesOptions* controller, QWidget* parent)
    : QLineEdit(parent)
    , mController(controller)
{
    setAcceptDrops(true);
}

bool ANFieldHRMovie::Refuses() const
{
    // The null test of mController stands first because the later terms call through it.
    return !mController || !isEnabled() || ExportRunning() || QApplication::activeModalWidget() != nullptr
        || !mController->currentSprite() || mController->currentSpriteLocked();
}

QString ANFieldHRMovie::AcceptedMovie(const QMimeData* data) const
{
    if (Refuses() || !data || !data->hasUrls())
        return QString();
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return QString();
    const QString path = urls.first().toLocalFile();
    ANDocumentHost* host = mController->mMainObj();
    ANUtilities* util = host ? host->mANUtilObj() : nullptr;
    if (!util || !QFileInfo(path).isFile() || !util->isFileMovie(path))
        return QString();
    return path;
}

void ANFieldHRMovie::SetHighlight(bool on)
{
    if (mHighlight == on)
        return;
    mHighlight = on;
    update();
}

void ANFieldHRMovie::dragEnterEvent(QDragEnterEvent* event)
{
    if (AcceptedMovie(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    SetHighlight(true);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ANFieldHRMovie::dragMoveEvent(QDragMoveEvent* event)
{
    // The field's own text dropping is not wanted: the whole field takes
    // the file.
    if (!mHighlight) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ANFieldHRMovie::dragLeaveEvent(QDragLeaveEvent*)
{
    SetHighlight(false);
}

void ANFieldHRMovie::dropEvent(QDropEvent* event)
{
    // Cleared before the check, so that a refused drop leaves no ring behind.
    SetHighlight(false);
    const QString path = AcceptedMovie(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    setText(path);
    setModified(false);
    // The window takes the snapshot, writes the faces and names the step,
    // as for a typed path.
    mController->SetHRMoviePath(path);
    // Reported as a copy: after a move, the source of the drag could remove the file.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ANFieldHRMovie::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    if (!mHighlight)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath ring;
    // The inset of 1.5 is half the pen's width of 3, so the stroke is not clipped at the field's
    // edge.
    ring.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
    p.setPen(QPen(QColor(255, 140, 0), 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(ring);
}
