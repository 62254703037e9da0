// The left pane of the timeline window: the sprite tree as an outline of
// 20-point rows level with the score's rows. It remembers the order in
// which rows were selected, switches items on or off and locks them from
// their columns without touching the selection, extends (Shift) and
// toggles (Command) through the controller, and hands keys, wheel turns
// and its vertical scrolling to the score.
#pragma once

#include <QTreeView>

#include <vector>

class GVSprite;
class GVSprites;
class GVSpritesView;
class GVTreeNode;
class GVIconCell;

class GVSpriteOutlineView : public QTreeView {
    Q_OBJECT
public:
    explicit GVSpriteOutlineView(GVSprites* sprites, QWidget* parent = nullptr);

    GVSprites* oSpritesObj() const { return m_oSpritesObj; }
    void setOSpritesView(GVSpritesView* view) { m_oSpritesView = view; }
    GVIconCell* nameCell() const { return mNameCell; }

    // The selection order as row numbers, oldest first.
    std::vector<int> mOutlineSelectedSpritesIndexes() const;
    void clearSelectionOrder() { mSelectionOrder.clear(); }
    // Nodes of the selected rows, ascending, without duplicates.
    std::vector<GVTreeNode*> AllSelectedItems() const;
    std::vector<GVSprite*> AllSelectedSprites() const;
    // The selection order without rows that no longer exist.
    std::vector<int> AllSelectedSpritesIndexesSortedBySelection() const;
    std::vector<GVSprite*> AllSelectedSpritesSortedBySelection() const;
    // The casts of selected, switched-on cameras, lights and paths.
    std::vector<class GVGLObject*> AllSelectedCastsDrawingIconsArray() const;
    // The most recently selected row, -1 when none.
    int selectedRow() const;

    // Row selection with the order kept.
    void selectRow(int row, bool byExtendingSelection);
    // Selects the rows in one change, replacing the selection; the last
    // row given becomes the most recent. Neighbouring rows of one parent
    // make one range, so a large selection stays cheap to change.
    void selectRows(const std::vector<int>& rows);
    void deselectRow(int row);
    void deselectAllRows();
    // Forgets nodes that leave the tree.
    void forgetNode(const GVTreeNode* node);

    void selectAll() override;
    void ChooseSelectAllBrothers();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // The drag of rows; the timeline forgets its dragged rows when it ends.
    void startDrag(Qt::DropActions supportedActions) override;
    // The timeline reads the drop's modifiers (Option) while it runs.
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The view asks the window system where the pointer is after every
    // scroll, to update the item under it; only needed when the pointer is
    // over the rows.
    void verticalScrollbarValueChanged(int value) override;

private:
    void selectionDidChange(const QItemSelection& selected, const QItemSelection& deselected);
    GVTreeNode* nodeAtRow(int row) const;

    GVSprites* m_oSpritesObj;
    GVSpritesView* m_oSpritesView = nullptr;
    GVIconCell* mNameCell = nullptr;
    std::vector<const GVTreeNode*> mSelectionOrder;
    // Set while a caller that gives the whole new order itself changes
    // the selection: the change then leaves the order to it.
    bool mCallerGivesOrder = false;
};
