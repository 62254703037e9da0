// Drops onto the stage: files become new objects through the document
// controller's import (a timeline row brings its promised sprite file, so
// it lands as a copy of that sprite); a picture or movie dropped on a face of the current
// object becomes that face's texture (with Option held, the stage
// background's picture); a colour colours the face under the pointer or
// becomes the background colour; surfaces dragged from the inspector split
// the current mesh. The player opens a dropped document (or plays a
// dropped made player) and takes nothing else.
//
// Still missing: tracks dragged from a music library (no Linux desktop
// offers such a drag).
#include "Classes/Stage/GVGLView.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Document/ANPasteboardTypes.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/ANBackground.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "Classes/Objects/MediaFileCheck.h"
#include "Platform/Files/RegularFile.h"
#include "Platform/Localization.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/Resources.h"
#include "Platform/UI/InputMapping.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

const QString GVGLView::kSurfacePboardType = ANPasteboardTypes::GVSurfacePboardType;

namespace {

std::function<bool(const QString&)>& openFileHandler()
{
    static std::function<bool(const QString&)> handler;
    return handler;
}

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

bool offersSurfaces(const QMimeData* data)
{
    return data && data->hasFormat(GVGLView::kSurfacePboardType);
}

// What the editor's view takes: files, a colour or dragged surfaces. The
// file list itself is read only at the drop: a row dragged from the
// timeline writes its promised sprite file when the list is asked for.
bool offersSomethingToDrop(const QMimeData* data)
{
    return data && (data->hasUrls() || data->hasColor() || offersSurfaces(data));
}

// A document, or a made player whose show the player plays.
bool isDocumentDrop(const QMimeData* data)
{
    const QStringList paths = droppedFiles(data);
    return !paths.isEmpty()
        && (QFileInfo(paths.first()).suffix().compare(QLatin1String("anm"), Qt::CaseInsensitive) == 0
            || platform::isMadePlayerFolder(paths.first()));
}

bool dropsRefused()
{
    return ExportRunning() || QApplication::activeModalWidget() != nullptr;
}

// The drop mode the file import reads from the stage point's x: Option
// alone asks for a copy (-1), Command alone for the generic drop (-2).
double dropModeCode(Qt::KeyboardModifiers mods)
{
    const bool option = platform::input::isOptionDown(mods);
    const bool command = platform::input::isCommandDown(mods);
    if (option && !command)
        return -1.0;
    if (command && !option)
        return -2.0;
    return 0.0;
}

// Why a picture or movie file cannot be shown, empty when it can. A file
// that cannot must change nothing: a face or background would keep a path
// that draws nothing, and the file would be copied into the document
// folder. A picture is read by making its texture, left in *texture for
// the face or background.
QString whyMediaFileUnreadable(const QString& path, int kind, const ANUtilities* util,
                               std::unique_ptr<GVGLTexImage>* texture)
{
    // Compositions draw a placeholder and are not read here.
    if (kind != ANUtilities::kKindImage && util && util->isFileQuartz(path)) {
        platform::FileError failure;
        return platform::checkRegularFile(path, &failure) ? QString() : failure.describe(path);
    }
    const bool picture = kind == ANUtilities::kKindImage;
    return WhyMediaFileCannotBeShown(path, !picture, MediaFileRead::Whole, picture ? texture : nullptr);
}

} // namespace

void GVGLView::setOpenFileHandler(std::function<bool(const QString&)> handler)
{
    openFileHandler() = std::move(handler);
}

// ---- the drag-destination steps ------------------------------------------------------

Qt::DropAction GVGLView::draggingEntered(QDragEnterEvent* event)
{
    m_mImportDraggedFileOntoSurface = -1;
    if (dropsRefused())
        return Qt::IgnoreAction;
    const QMimeData* data = event ? event->mimeData() : nullptr;
    if (m_mAllowDragAnmFilesOnly) {
        if (!isDocumentDrop(data))
            return Qt::IgnoreAction;
    } else if (!offersSomethingToDrop(data)) {
        return Qt::IgnoreAction;
    }
    m_mHighlightView = true;
    update();
    return Qt::CopyAction;
}

Qt::DropAction GVGLView::draggingUpdated(QDragMoveEvent* event)
{
    m_mImportDraggedFileOntoSurface = -1;
    if (m_mAllowDragAnmFilesOnly || !event)
        return Qt::CopyAction;
    gPickPoint = ViewPointFromWidget(event->position());
    GVSprite* current = currentSprite();
    GVGLObject* object = current ? current->mCastOfSprite() : nullptr;
    if (object && object->mTotSurfaces() > 0) {
        const int name = SelectSurfaceOfSprite(current, gPickPoint);
        ANInspectorSink* inspector = m_mDocObj ? m_mDocObj->mInspectorObj() : nullptr;
        if (name >= 0) {
            m_mImportDraggedFileOntoSurface = name / 1000;
            if (inspector)
                inspector->SelectSurfacesListRows({m_mImportDraggedFileOntoSurface});
        } else if (inspector) {
            inspector->SelectSurfacesListRows({});
        }
    }
    return Qt::CopyAction;
}

void GVGLView::draggingExited()
{
    m_mHighlightView = false;
    m_mImportDraggedFileOntoSurface = -1;
    if (ANInspectorSink* inspector = m_mDocObj ? m_mDocObj->mInspectorObj() : nullptr)
        inspector->SelectSurfacesListRows({});
    update();
}

bool GVGLView::prepareForDragOperation(QDropEvent*)
{
    if (dropsRefused())
        return false;
    m_mHighlightView = false;
    return true;
}

bool GVGLView::performDragOperation(QDropEvent* event)
{
    const QMimeData* data = event ? event->mimeData() : nullptr;
    if (m_mAllowDragAnmFilesOnly)
        return PerformDragOperationAnmOnly(data);
    m_mHighlightView = false;
    if (!data || !m_mDocObj || platform::isPlayer())
        return false;
    const QStringList paths = droppedFiles(data);
    const bool files = !paths.isEmpty();
    const bool colour = data->hasColor();
    const bool surfaces = offersSurfaces(data);
    if (!files && !colour && !surfaces)
        return false;
    update();

    ANDocumentHost* host = m_mDocObj->mMainObj();
    ANInspectorSink* inspector = m_mDocObj->mInspectorObj();
    ANBackground* background = m_mBackgroundObj ? m_mBackgroundObj : (host ? host->oBackgroundObj() : nullptr);
    GVSprite* current = currentSprite();
    const int face = m_mImportDraggedFileOntoSurface;
    const double mode = dropModeCode(event->modifiers());

    if (files) {
        ANUtilities* util = m_mDocObj->mANUtilObj();
        const QString first = paths.first();
        const int kind = util ? util->WhichFileKind(first) : ANUtilities::kKindOther;
        const bool media = kind == ANUtilities::kKindImage || kind == ANUtilities::kKindMovie;
        const bool ontoBackground = media && mode == -1.0;
        const bool ontoFace = media && !ontoBackground && face >= 0 && current;
        if (ontoBackground || ontoFace) {
            if (ontoBackground && !background)
                return false;
            std::unique_ptr<GVGLTexImage> texture;
            if (const QString why = whyMediaFileUnreadable(first, kind, util, &texture); !why.isEmpty()) {
                if (host)
                    host->AlertUser(platform::localized("The file cannot be read as a picture or a movie:"), why);
                return false;
            }
            GVPreferences* prefs = host ? host->oPrefObj() : nullptr;
            const QString path = prefs ? prefs->GetFinalPathName(first) : first;
            if (path.isEmpty())
                return false;
            // The texture the check made serves the file's copy in the
            // document's folder too: the same bytes.
            const GVGLManager::HandedOnTexture handedOn(*m_mDocObj, path, std::move(texture));
            if (ontoBackground) {
                background->SetBackgroundTexToPath(path);
                if (inspector)
                    inspector->SetStageBackgroundOutlets(background);
            } else {
                m_mDocObj->SetTexPath(path, face, kind == ANUtilities::kKindImage ? 0 : 1);
                if (inspector)
                    inspector->SelectSurfacesListRows({});
            }
            return true;
        }
        return m_mDocObj->ImportDraggedFiles(paths, QPointF(mode, event->position().y()));
    }

    if (colour) {
        const QColor color = qvariant_cast<QColor>(data->colorData());
        if (!color.isValid())
            return false;
        if (face >= 0 && current) {
            m_mDocObj->SetColor(color, face);
        } else {
            if (!background)
                return false;
            background->SetColor(color, 0);
            if (inspector)
                inspector->SetStageBackgroundOutlets(background);
            m_mDocObj->DrawAllGLViews();
        }
        return true;
    }

    return m_mDocObj->Create3DSItemWithSurfacesDragged(data->data(kSurfacePboardType)) != nullptr;
}

void GVGLView::concludeDragOperation(QDropEvent*)
{
    setFocus();
}

bool GVGLView::PerformDragOperationAnmOnly(const QMimeData* pasteboard)
{
    m_mHighlightView = false;
    update();
    if (!isDocumentDrop(pasteboard) || !openFileHandler())
        return false;
    return openFileHandler()(droppedFiles(pasteboard).first());
}

// ---- Qt's drag events ------------------------------------------------------------------

void GVGLView::dragEnterEvent(QDragEnterEvent* event)
{
    const Qt::DropAction action = draggingEntered(event);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void GVGLView::dragMoveEvent(QDragMoveEvent* event)
{
    if (draggingUpdated(event) == Qt::IgnoreAction)
        event->ignore();
    else
        event->acceptProposedAction();
}

void GVGLView::dragLeaveEvent(QDragLeaveEvent*)
{
    draggingExited();
}

void GVGLView::dropEvent(QDropEvent* event)
{
    if (!prepareForDragOperation(event)) {
        event->ignore();
        return;
    }
    if (!performDragOperation(event)) {
        m_mImportDraggedFileOntoSurface = -1;
        update();
        event->ignore();
        return;
    }
    m_mImportDraggedFileOntoSurface = -1;
    event->acceptProposedAction();
    concludeDragOperation(event);
}
