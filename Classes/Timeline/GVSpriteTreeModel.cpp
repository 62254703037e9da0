/*
 * Presents the sprite node tree to Qt's item views without keeping a copy: a valid index carries
 * its GVTreeNode pointer, and an invalid one stands for the root. Rows and counts are read from
 * the nodes at each call, so a change to the tree must be announced through beginInsert or
 * beginRemove before it is made. Renames, drag data and drops are handed to GVSprites.
 */
#include "Classes/Timeline/GVSpriteTreeModel.h"

#include "Classes/Document/ANPasteboardTypes.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Classes/Timeline/GVTimelineImages.h"

#include <QApplication>
#include <QColor>
#include <QMimeData>
#include <QImage>

#include <algorithm>

GVSpriteTreeModel::GVSpriteTreeModel(GVSprites* sprites, QObject* parent)
    : QAbstractItemModel(parent), mSprites(sprites)
{
}

GVTreeNode* GVSpriteTreeModel::root() const
{
    // Null without a controller; nodeOf passes that on, and rowCount then answers 0.
    return mSprites ? mSprites->mRootNode() : nullptr;
}

GVTreeNode* GVSpriteTreeModel::nodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<GVTreeNode*>(index.internalPointer()) : root();
}

QModelIndex GVSpriteTreeModel::indexOf(const GVTreeNode* node, int column) const
{
    // The root has no index of its own: rows directly beneath it must report an invalid parent,
    // which is how Qt marks the top level.
    if (!node || node == root() || !node->parent())
        return QModelIndex();
    const int row = node->parent()->indexOfChild(node);
    if (row < 0)
        return QModelIndex();
    return createIndex(row, column, const_cast<GVTreeNode*>(node));
}

QModelIndex GVSpriteTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= ColumnCount)
        return QModelIndex();
    GVTreeNode* p = nodeOf(parent);
    GVTreeNode* child = p ? p->childAtIndex(row) : nullptr;
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex GVSpriteTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return QModelIndex();
    const GVTreeNode* node = static_cast<GVTreeNode*>(child.internalPointer());
    return indexOf(node->parent());
}

int GVSpriteTreeModel::rowCount(const QModelIndex& parent) const
{
    // Only the first column carries children. An invalid parent has column -1, so it passes this
    // test and reaches the root.
    if (parent.column() > 0)
        return 0;
    GVTreeNode* p = nodeOf(parent);
    return p ? std::max(0, p->numberOfChildren()) : 0;
}

int GVSpriteTreeModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

bool GVSpriteTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return false;
    GVTreeNode* p = nodeOf(parent);
    // Asks more than rowCount does: the node must also be a group.
    return p && p->isGroup() && p->numberOfChildren() > 0;
}

QVariant GVSpriteTreeModel::data(const QModelIndex& index, int role) const
{
    GVTreeNode* node = index.isValid() ? static_cast<GVTreeNode*>(index.internalPointer()) : nullptr;
    if (!node)
        return QVariant();
    // Answered before the column is considered, so the node can be fetched from any cell of its
    // row.
    if (role == NodeRole)
        return QVariant::fromValue(static_cast<void*>(node));
    switch (index.column()) {
    case ColumnOnOff:
        if (role == Qt::CheckStateRole)
            return node->onOff() ? Qt::Checked : Qt::Unchecked;
        break;
    case ColumnLocked:
        if (role == Qt::DecorationRole)
            return timelineimages::image(node->locked() ? QStringLiteral("icnLock_1") : QStringLiteral("icnLock_0"));
        break;
    case ColumnName:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return node->name();
        if (role == Qt::DecorationRole)
            return GVSprites::IconForSpriteKind(node->kind());
        if (role == Qt::ForegroundRole)
            return node->onOff() && node->checkBoxEnabled() ? QColor(Qt::black) : QColor(Qt::gray);
        break;
    default:
        break;
    }
    return QVariant();
}

bool GVSpriteTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only name edits are taken. The check state that data() reports can't be changed through
    // here.
    if (!index.isValid() || index.column() != ColumnName || role != Qt::EditRole || !mSprites)
        return false;
    mSprites->SetItemName(static_cast<GVTreeNode*>(index.internalPointer()), value.toString());
    return true;
}

Qt::ItemFlags GVSpriteTreeModel::flags(const QModelIndex& index) const
{
    // The root takes drops between its rows.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() == ColumnName)
        f |= Qt::ItemIsEditable;
    return f;
}

QStringList GVSpriteTreeModel::mimeTypes() const
{
    return {ANPasteboardTypes::GVSpritePboardType, QStringLiteral("text/uri-list")};
}

QMimeData* GVSpriteTreeModel::mimeData(const QModelIndexList& indexes) const
{
    std::vector<GVTreeNode*> nodes;
    // A selected row can arrive as one index per column, so two rows over three columns give six
    // indexes but two nodes, kept in the order first met.
    for (const QModelIndex& index : indexes)
        if (GVTreeNode* n = nodeOf(index); n && std::find(nodes.begin(), nodes.end(), n) == nodes.end())
            nodes.push_back(n);
    return mSprites->outlineViewWriteItems(nodes);
}

bool GVSpriteTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                        const QModelIndex& parent) const
{
    // A null node tells the controller that the drop is at the top level. Qt passes row -1 when
    // the drop is on the parent itself rather than between its children.
    return mSprites->outlineViewValidateDrop(data, parent.isValid() ? nodeOf(parent) : nullptr, row);
}

bool GVSpriteTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent)
{
    const bool option = mSprites->dropModifiers() & Qt::AltModifier;
    return mSprites->outlineViewAcceptDrop(data, parent.isValid() ? nodeOf(parent) : nullptr, row, option);
}

void GVSpriteTreeModel::beginInsert(GVTreeNode* parent, int first, int last)
{
    // Call before the nodes are added, and end the insertion afterwards, as Qt requires. Both rows
    // are inclusive: two nodes going in at row 3 are first 3, last 4.
    beginInsertRows(indexOf(parent), first, last);
}

void GVSpriteTreeModel::beginRemove(GVTreeNode* parent, int first, int last)
{
    beginRemoveRows(indexOf(parent), first, last);
}

void GVSpriteTreeModel::refreshAll()
{
    const int rows = rowCount();
    // With 5 top-level rows the range runs from row 0 to row 4; an empty tree sends nothing, as
    // its last row would be -1.
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, ColumnCount - 1));
}
