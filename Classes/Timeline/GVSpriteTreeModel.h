// The sprite tree as the outline view reads it: one row per node, the
// columns "onOff", "locked" and "name". The timeline controller tells the
// model around every insertion and removal (the tree reports them), so
// the outline moves its rows and keeps expansion and selection.
#pragma once

#include <QAbstractItemModel>

class GVSprites;
class GVTreeNode;

class GVSpriteTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { ColumnOnOff = 0, ColumnLocked = 1, ColumnName = 2, ColumnCount = 3 };
    // The role that answers the node (as a pointer) of an index.
    static constexpr int NodeRole = Qt::UserRole + 1;

    explicit GVSpriteTreeModel(GVSprites* sprites, QObject* parent = nullptr);

    GVTreeNode* root() const;
    GVTreeNode* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(const GVTreeNode* node, int column = 0) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Drags of rows and drops between rows; the timeline decides.
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    // Around a change of root.
    void beginRootChange() { beginResetModel(); }
    void endRootChange() { endResetModel(); }
    void beginInsert(GVTreeNode* parent, int first, int last);
    void endInsert() { endInsertRows(); }
    void beginRemove(GVTreeNode* parent, int first, int last);
    void endRemove() { endRemoveRows(); }
    // Every cell redraws (names, flags and icons may have changed).
    void refreshAll();

private:
    GVSprites* mSprites;
};
