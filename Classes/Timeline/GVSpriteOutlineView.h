// The left pane of the timeline window: the sprite tree as an outline of
// 20-point rows level with the score's rows. It remembers the order in
// which rows were selected, switches items on or off and locks them from
// their columns without touching the selection, extends (Shift) and
// toggles (Command) through the controller, and hands keys, wheel turns
// and its vertical scrolling to the score.
#pragma once

#include <QPersistentModelIndex>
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

    // Paints through the tree view's own painting, which asks the window
    // system for the pointer on every paint; used to draw reference
    // pictures of the outline.
    void setStockPainting(bool stock);
    bool stockPainting() const { return mStockPainting; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // The drag of rows; the timeline forgets its dragged rows when it ends.
    void startDrag(Qt::DropActions supportedActions) override;
    // The timeline reads the drop's modifiers (Option) while it runs.
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Keeps where the pointer is over the rows, for the hovered row and
    // branch.
    bool viewportEvent(QEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The view asks the window system where the pointer is after every
    // scroll, to update the item under it; the position the rows last
    // received serves instead.
    void verticalScrollbarValueChanged(int value) override;

private:
    // What the row being painted needs beyond its option, and the hovered
    // row and branch of the paint.
    struct RowPaint {
        int visualRow = 0;
        int level = 0;
        bool expanded = false;
        bool hasChildren = false;
        bool moreSiblings = false;
    };
    struct PaintState {
        bool active = false;
        QModelIndex hover;
        QModelIndex hoverBranch;
        RowPaint row;
    };
    bool paintsRowsItself() const;
    void paintRows(QPainter* painter, const QRegion& region) const;
    void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const;
    // The first-column index of the row at a viewport y, as the tree view
    // finds it.
    QModelIndex rowIndexAt(int y) const;
    int treeColumn() const;
    int levelOf(const QModelIndex& index) const;
    int indentationAt(int level) const;
    bool hasVisibleChildren(const QModelIndex& index) const;
    // The row whose expand arrow is under a viewport point, invalid if none.
    QModelIndex decorationAt(const QPoint& pos) const;

    void selectionDidChange(const QItemSelection& selected, const QItemSelection& deselected);
    GVTreeNode* nodeAtRow(int row) const;

    GVSprites* m_oSpritesObj;
    GVSpritesView* m_oSpritesView = nullptr;
    GVIconCell* mNameCell = nullptr;
    std::vector<const GVTreeNode*> mSelectionOrder;
    // Set while a caller that gives the whole new order itself changes
    // the selection: the change then leaves the order to it.
    bool mCallerGivesOrder = false;
    bool mStockPainting = false;
    // Where the pointer was last seen over the rows, in viewport
    // coordinates; none once it has left them. The expand arrow under it
    // shows hovered.
    std::optional<QPoint> mPointer;
    // The hovered row, changed by the same events as the tree view's own:
    // hover events, moves with a button down, scrolls under the pointer.
    QPersistentModelIndex mHover;
    mutable PaintState mPaint;
};
