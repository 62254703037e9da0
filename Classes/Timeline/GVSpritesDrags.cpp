// Drags of outline rows and drops onto the outline: rows moved within the
// tree as one undo step, files imported between rows, sprite data from
// other sources pasted there, and the sprite file promised to a file
// manager.
#include "Classes/Timeline/GVSprites.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANPasteboardTypes.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVUtilities.h"
#include "Classes/Timeline/GVSpriteOutlineView.h"
#include "Classes/Timeline/GVSpritePromiseMimeData.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Platform/Localization.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/UndoManager.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace {

const QString& kSpriteLinkPboardType = ANPasteboardTypes::GVSpriteLinkPboardType;

QStringList localFiles(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

// A file name made from a sprite's name: no "/" nor NUL, no leading dots,
// at most 255 bytes with the extension.
QString promisedFileName(const QString& name)
{
    QString base = name;
    base.replace(QLatin1Char('/'), QLatin1Char('_'));
    base.replace(QChar(0), QLatin1Char('_'));
    while (base.startsWith(QLatin1Char('.')))
        base.remove(0, 1);
    if (base.trimmed().isEmpty())
        base = QStringLiteral("SpriteObject");
    const QString ext = QStringLiteral(".anmobj");
    while (!base.isEmpty() && (base + ext).toUtf8().size() > 255)
        base.chop(1);
    return base + ext;
}

} // namespace

QMimeData* GVSprites::outlineViewWriteItems(const std::vector<GVTreeNode*>& items)
{
    if (QApplication::activeModalWidget() || items.empty() || platform::isPlayer())
        return nullptr;
    m_mDraggedNodes = items;
    GVSpritePromiseMimeData::Writer writer;
    if (CurrentSprite) {
        // Written for whoever asks for the file list at the drop: a file
        // manager, or the stage, which imports it as a copy of the sprite.
        // The timeline's own drop targets take the sprite payloads and
        // never ask.
        writer = [this](const QString& folder) -> QString {
            return WritePromisedSpriteFile(folder, (QApplication::queryKeyboardModifiers() & Qt::AltModifier) != 0);
        };
    }
    auto* mime = new GVSpritePromiseMimeData(std::move(writer));
    // A move within the outline uses the dragged nodes, not this data.
    mime->setData(ANPasteboardTypes::GVSpritePboardType, QByteArray());
    GVTreeNode* first = items.front();
    if (GVSprite* s = first ? first->mSpriteOfItem() : nullptr)
        mime->setData(kSpriteLinkPboardType, SpriteLinkData(s));
    return mime;
}

QString GVSprites::WritePromisedSpriteFile(const QString& folder, bool includeTextures)
{
    GVSprite* sprite = CurrentSprite;
    if (!sprite || !sprite->mItem() || folder.isEmpty())
        return QString();
    QString path = QDir(folder).filePath(promisedFileName(sprite->mItem()->name()));
    if (GVUtilities* util = m_mMainObj ? m_mMainObj->mGVUtilObj() : nullptr) {
        if (!util->FindUniqueNameInFolder(&path))
            return QString();
    } else if (QFileInfo(path).exists() || QFileInfo(path).isSymLink()) {
        // The same rule without the utilities: name_1, name_2, ...
        const QFileInfo info(path);
        QString candidate;
        for (int i = 1; i < 10000; ++i) {
            candidate = info.dir().filePath(info.completeBaseName() + QStringLiteral("_%1.").arg(i) + info.suffix());
            if (!QFileInfo(candidate).exists() && !QFileInfo(candidate).isSymLink())
                break;
            candidate.clear();
        }
        if (candidate.isEmpty())
            return QString();
        path = candidate;
    }
    return SaveSprite(sprite, path, includeTextures) ? path : QString();
}

bool GVSprites::outlineViewValidateDrop(const QMimeData* data, GVTreeNode* item, int childIndex) const
{
    if (!data || QApplication::activeModalWidget() || platform::isPlayer() || !m_mRootNode)
        return false;
    // Only between rows.
    const bool between = childIndex != -1;
    if (data->hasFormat(ANPasteboardTypes::GVSpritePboardType)) {
        if (!between)
            return false;
        GVTreeNode* target = item ? item : m_mRootNode.get();
        if (!m_mDraggedNodes.empty()) {
            // Never into one of the dragged items' own subtrees.
            if (std::find(m_mDraggedNodes.begin(), m_mDraggedNodes.end(), target) != m_mDraggedNodes.end() ||
                target->isDescendantOfNodeInArray(m_mDraggedNodes))
                return false;
            return true;
        }
        // Sprite data from elsewhere is pasted at the place.
        return !data->data(ANPasteboardTypes::GVSpritePboardType).isEmpty();
    }
    if (data->hasUrls())
        return between && !localFiles(data).isEmpty();
    return false;
}

bool GVSprites::outlineViewAcceptDrop(const QMimeData* data, GVTreeNode* item, int childIndex, bool option)
{
    if (!outlineViewValidateDrop(data, item, childIndex) || TreeEditsBlocked())
        return false;
    GVTreeNode* target = item ? item : m_mRootNode.get();
    GVTreeNode* parent = target;
    int index = childIndex;
    if (!target->isGroup()) {
        parent = target->parent() ? target->parent() : m_mRootNode.get();
        index = parent->indexOfChildIdenticalTo(target) + 1;
    } else if (index < 0) {
        index = 0;
    }
    index = std::clamp(index, 0, parent->numberOfChildren());

    if (data->hasFormat(ANPasteboardTypes::GVSpritePboardType) && !m_mDraggedNodes.empty()) {
        const std::vector<GVTreeNode*> cover = GVTreeNode::minimumNodeCoverFromNodesInArray(m_mDraggedNodes);
        const std::vector<GVSprite*> selected = AllSelectedSpritesSortedBySelection();
        ANUndo* undo = m_mMainObj ? m_mMainObj->mANUndoObj() : nullptr;
        std::vector<std::unique_ptr<GVTreeNode>> moved;
        for (GVTreeNode* n : cover) {
            GVTreeNode* from = n->parent();
            if (!from)
                continue;
            if (from == parent && from->indexOfChildIdenticalTo(n) < index)
                --index;
            if (undo)
                undo->RegisterUndoDeleteItem(n, QString());
            moved.push_back(from->RemoveChild(n));
        }
        std::vector<GVTreeNode*> raw;
        for (auto& n : moved)
            raw.push_back(n.get());
        parent->InsertChildren(std::move(moved), index);
        rowRefresh(0);
        SelectSprites(selected, false);
        if (undo)
            for (GVTreeNode* n : raw)
                undo->RegisterUndoAddItem(n, QString());
        if (platform::UndoManager* m = ANUndo::sharedUndoManager())
            m->setActionName(platform::localized("Hierarchical Change"));
        m_mDraggedNodes.clear();
        return true;
    }

    // Files, or sprite data from another source, go in at the place.
    if (index > 0 && parent->childAtIndex(index - 1))
        SelectSprite(parent->childAtIndex(index - 1)->mSpriteOfItem(), false);
    else
        SelectSprite(parent == m_mRootNode.get() ? nullptr : parent->mSpriteOfItem(), false);
    DropParentItem = parent;
    DropChildIndex = index;
    bool ok = false;
    if (data->hasFormat(ANPasteboardTypes::GVSpritePboardType)) {
        ok = PasteSprite(data->data(ANPasteboardTypes::GVSpritePboardType)) != nullptr;
    } else {
        const QStringList paths = localFiles(data);
        const GVSpritesView::FileImporter& importer = m_oSpritesView->fileImporter();
        // A negative x asks the importer for revolved outlines.
        if (importer && !paths.isEmpty())
            ok = importer(paths, QPointF(option ? -1.0 : 0.0, 0.0));
    }
    DropParentItem = nullptr;
    DropChildIndex = -1;
    if (ok)
        m_oSpritesOutlineView->setFocus();
    return ok;
}
