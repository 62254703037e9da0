// Files dropped on the stage: the document controller's import makes new
// objects of them. Still missing: the player's drop of a document.
#include "Classes/Stage/GVGLView.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/UI/InputMapping.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {

QStringList droppedFiles(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

bool dropsRefused()
{
    return gExportRunning || QApplication::activeModalWidget() != nullptr;
}

} // namespace

void GVGLView::dragEnterEvent(QDragEnterEvent* event)
{
    const QStringList paths = droppedFiles(event->mimeData());
    if (dropsRefused() || paths.isEmpty() || platform::isPlayer()) {
        event->ignore();
        return;
    }
    m_mHighlightView = true;
    update();
    event->acceptProposedAction();
}

void GVGLView::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void GVGLView::dragLeaveEvent(QDragLeaveEvent*)
{
    m_mHighlightView = false;
    update();
}

void GVGLView::dropEvent(QDropEvent* event)
{
    m_mHighlightView = false;
    update();
    const QStringList paths = droppedFiles(event->mimeData());
    if (dropsRefused() || paths.isEmpty() || !m_mDocObj || platform::isPlayer()) {
        event->ignore();
        return;
    }
    // The drop mode: Option asks for a copy (-1), Command for the generic
    // drop (-2).
    const Qt::KeyboardModifiers mods = event->modifiers();
    double mode = 0.0;
    if (mods & Qt::AltModifier)
        mode = -1.0;
    else if (platform::input::isCommandDown(mods))
        mode = -2.0;
    const QPointF point(mode, event->position().y());
    if (m_mDocObj->ImportDraggedFiles(paths, point))
        event->acceptProposedAction();
    else
        event->ignore();
    setFocus();
}
