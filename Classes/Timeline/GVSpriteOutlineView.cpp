/*
 * Shows the timeline's sprites as a tree and handles its selection, clicks, hover and painting.
 * Qt's selection model knows which rows are selected, while mSelectionOrder keeps their nodes in
 * the order they were picked; selectionDidChange carries the model's changes over, and selectRow
 * and selectRows also set the order themselves. The selection queries turn those nodes into rows
 * when asked. viewportEvent records the pointer and the hovered row, and paintRows copies them
 * into mPaint, which drawRow, paintRow and paintBranches read during that one paint. Keys and the
 * wheel are passed on to the score's view.
 */
#include "Classes/Timeline/GVSpriteOutlineView.h"
#include "Classes/Timeline/GVPointerSet.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Timeline/GVIconCell.h"
#include "Classes/Timeline/GVSpriteTreeModel.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Platform/UI/InputMapping.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QHoverEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QVarLengthArray>

#include <algorithm>
#include <unordered_set>

GVSpriteOutlineView::GVSpriteOutlineView(GVSprites* sprites, QWidget* parent)
    : QTreeView(parent), m_oSpritesObj(sprites)
{
    setObjectName(QStringLiteral("oSpritesOutlineView"));
    // The model has to be set before the rest: setModel installs the selection model connected
    // below, and the header has no sections to size until then. Replacing the model later would
    // mean connecting to its new selection model again.
    setModel(sprites->outlineModel());
    setHeaderHidden(true);
    // decorationAt and paintRows find rows by dividing by one row height, so they depend on this.
    setUniformRowHeights(true);
    setRootIsDecorated(true);
    setIndentation(12);
    setTreePosition(GVSpriteTreeModel::ColumnName);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setAllColumnsShowFocus(true);
    setAutoScroll(false);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    // Every move over the rows reaches the view, so the hovered row and
    // expand arrow are known without asking the window system.
    viewport()->setMouseTracking(true);
    mNameCell = new GVIconCell(this);
    setItemDelegate(mNameCell);
    // The on/off and lock columns stay 20 pixels wide, and the header's last section takes the
    // width that is left.
    header()->setStretchLastSection(true);
    header()->setSectionResizeMode(GVSpriteTreeModel::ColumnOnOff, QHeaderView::Fixed);
    header()->setSectionResizeMode(GVSpriteTreeModel::ColumnLocked, QHeaderView::Fixed);
    header()->resizeSection(GVSpriteTreeModel::ColumnOnOff, 20);
    header()->resizeSection(GVSpriteTreeModel::ColumnLocked, 20);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, TimelineBackgroundColor);
    pal.setColor(QPalette::Window, TimelineBackgroundColor);
    pal.setColor(QPalette::Highlight, QColor(120, 150, 200));
    setPalette(pal);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& s, const QItemSelection& d) { selectionDidChange(s, d); });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (GVTreeNode* node = m_oSpritesObj->outlineModel()->nodeOf(index))
            m_oSpritesObj->outlineViewItemDidExpand(node);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (GVTreeNode* node = m_oSpritesObj->outlineModel()->nodeOf(index))
            m_oSpritesObj->outlineViewItemDidCollapse(node);
    });
}

GVTreeNode* GVSpriteOutlineView::nodeAtRow(int row) const
{
    return m_oSpritesObj->itemAtRow(row);
}

// Brings mSelectionOrder in step with a change the selection model reports: deselected nodes
// leave, newly selected ones join at the end from top to bottom, and then the timeline is told.
// With rows 7 and 2 in the order, deselecting 7 while selecting 5 and 4 leaves 2, 4, 5.
void GVSpriteOutlineView::selectionDidChange(const QItemSelection& selected, const QItemSelection& deselected)
{
    auto* model = m_oSpritesObj->outlineModel();
    // The rows of a selection, read from its ranges' first column only:
    // a large selection change would otherwise make an index per cell.
    // The rows of a range are children of one parent node: read straight
    // from it, without an index per row.
    auto forEachNode = [model](const QItemSelection& selection, auto&& f) {
        for (const QItemSelectionRange& range : selection) {
            // Skipping ranges that start further right keeps a row split over several ranges from
            // being counted more than once.
            if (range.left() > 0)
                continue;
            const GVTreeNode* parent = model->nodeOf(range.parent());
            if (!parent)
                continue;
            for (int row = range.top(); row <= range.bottom(); ++row)
                if (const GVTreeNode* node = parent->childAtIndex(row))
                    f(node);
        }
    };
    // Set by selectRows around its own select call. The order is already complete then, so the
    // notification is all that remains to do.
    if (mCallerGivesOrder) {
        if (!m_oSpritesObj->mBlockOutlineSelectionNotification())
            m_oSpritesObj->outlineViewSelectionDidChange();
        return;
    }
    // Taken out of the order in one pass. A sorted array rather than a hash
    // set: clearing a selection of thousands of rows would otherwise
    // allocate a node per row.
    std::vector<const GVTreeNode*> gone;
    forEachNode(deselected, [&](const GVTreeNode* node) { gone.push_back(node); });
    if (!gone.empty()) {
        // Sorted by address, which lets each node of the order be looked up with a binary search
        // instead of a scan of all the removed ones.
        std::sort(gone.begin(), gone.end());
        std::erase_if(mSelectionOrder,
                      [&](const GVTreeNode* node) { return std::binary_search(gone.begin(), gone.end(), node); });
    }
    // The row comes first in the pair, so the sort puts nodes selected together in row order,
    // whatever order the ranges arrived in.
    std::vector<std::pair<int, const GVTreeNode*>> added;
    forEachNode(selected, [&](const GVTreeNode* node) { added.emplace_back(m_oSpritesObj->rowForItem(node), node); });
    std::sort(added.begin(), added.end());
    for (const auto& [row, node] : added)
        mSelectionOrder.push_back(node);
    // Told last, so a listener that reads the order finds it up to date. Blocking the notification
    // does not stop the order from being kept.
    if (!m_oSpritesObj->mBlockOutlineSelectionNotification())
        m_oSpritesObj->outlineViewSelectionDidChange();
}

// One entry for each node of the order, in picking order. Unlike
// AllSelectedSpritesIndexesSortedBySelection it does not filter, so an entry can be negative for a
// node that has no row.
std::vector<int> GVSpriteOutlineView::mOutlineSelectedSpritesIndexes() const
{
    std::vector<int> rows;
    for (const GVTreeNode* node : mSelectionOrder)
        rows.push_back(m_oSpritesObj->rowForItem(node));
    return rows;
}

// The selected nodes from top to bottom, not in picking order. Nodes without a row are left out
// and repeated rows are merged: rows 7, 2, -1, 7 give the nodes of rows 2 and 7.
std::vector<GVTreeNode*> GVSpriteOutlineView::AllSelectedItems() const
{
    std::vector<GVTreeNode*> items;
    if (!m_oSpritesObj->mRootNode())
        return items;
    std::vector<int> rows;
    for (const GVTreeNode* node : mSelectionOrder) {
        const int row = m_oSpritesObj->rowForItem(node);
        if (row >= 0)
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows)
        items.push_back(nodeAtRow(row));
    return items;
}

// Keeps the top-to-bottom order of AllSelectedItems and leaves out items that carry no sprite.
std::vector<GVSprite*> GVSpriteOutlineView::AllSelectedSprites() const
{
    std::vector<GVSprite*> sprites;
    for (GVTreeNode* node : AllSelectedItems()) {
        if (GVSprite* s = node->mSpriteOfItem())
            sprites.push_back(s);
    }
    return sprites;
}

// The selected rows in picking order, the most recent last. Nodes without a row are dropped, so
// the result can be shorter than mSelectionOrder.
std::vector<int> GVSpriteOutlineView::AllSelectedSpritesIndexesSortedBySelection() const
{
    std::vector<int> rows;
    for (const GVTreeNode* node : mSelectionOrder) {
        const int row = m_oSpritesObj->rowForItem(node);
        if (row >= 0)
            rows.push_back(row);
    }
    return rows;
}

// The selected sprites in picking order. insert answers true the first time a sprite is met, so
// one reached through two nodes keeps its earliest place.
std::vector<GVSprite*> GVSpriteOutlineView::AllSelectedSpritesSortedBySelection() const
{
    std::vector<GVSprite*> sprites;
    sprites.reserve(mSelectionOrder.size());
    GVPointerSet<GVSprite> seen(mSelectionOrder.size());
    for (int row : AllSelectedSpritesIndexesSortedBySelection()) {
        GVTreeNode* node = nodeAtRow(row);
        GVSprite* s = node ? node->mSpriteOfItem() : nullptr;
        if (s && seen.insert(s))
            sprites.push_back(s);
    }
    return sprites;
}

// Starts from the global SelectedSprites rather than this view's order. A cast is taken when the
// sprite's item is switched on, its kind is 18, 21 or 23, and the cast exists.
std::vector<GVGLObject*> GVSpriteOutlineView::AllSelectedCastsDrawingIconsArray() const
{
    std::vector<GVGLObject*> casts;
    for (GVSprite* s : SelectedSprites) {
        GVTreeNode* node = s->mItem();
        const int kind = s->mSpriteKind();
        if (node && node->onOff() && (kind == 18 || kind == 21 || kind == 23) && s->mCastOfSprite())
            casts.push_back(s->mCastOfSprite());
    }
    return casts;
}

// Walks back from the newest pick to the first node that still has a row. With picks at rows 4 and
// 9 followed by a node without a row, the answer is 9; -1 means that no picked node has one.
int GVSpriteOutlineView::selectedRow() const
{
    // The last of AllSelectedSpritesIndexesSortedBySelection, without the
    // rows of the whole selection.
    for (auto it = mSelectionOrder.rbegin(); it != mSelectionOrder.rend(); ++it)
        if (const int row = m_oSpritesObj->rowForItem(*it); row >= 0)
            return row;
    return -1;
}

// Selects one row and makes it the newest pick and the current index. With rows 3 and 8 in the
// order, extending to row 5 gives 3, 8, 5, while not extending leaves just 5. A row without a node
// changes nothing.
void GVSpriteOutlineView::selectRow(int row, bool byExtendingSelection)
{
    GVTreeNode* node = nodeAtRow(row);
    if (!node)
        return;
    const QModelIndex index = m_oSpritesObj->outlineModel()->indexOf(node);
    auto flags = QItemSelectionModel::Rows
                 | (byExtendingSelection ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
    // Cleared ahead of the select call, because selectionDidChange runs inside that call and
    // appends to whatever it finds here.
    if (!byExtendingSelection)
        mSelectionOrder.clear();
    selectionModel()->select(index, flags);
    // NoUpdate moves the current index without touching the selection just made.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    // A row selected again (no change for the selection model) still
    // becomes the most recent one.
    std::erase(mSelectionOrder, node);
    mSelectionOrder.push_back(node);
}

// Replaces the selection with these rows and takes their order as the picking order, so the last
// one given becomes current. Rows without a node and repeated nodes are dropped; if nothing is
// left, the old selection stays.
void GVSpriteOutlineView::selectRows(const std::vector<int>& rows)
{
    std::vector<int> sorted;
    std::vector<const GVTreeNode*> order;
    sorted.reserve(rows.size());
    order.reserve(rows.size());
    GVPointerSet<GVTreeNode> seen(rows.size());
    for (int row : rows)
        if (const GVTreeNode* node = nodeAtRow(row); node && seen.insert(node)) {
            sorted.push_back(row);
            order.push_back(node);
        }
    if (order.empty())
        return;
    std::sort(sorted.begin(), sorted.end());
    GVSpriteTreeModel* model = m_oSpritesObj->outlineModel();
    QItemSelection selection;
    // A selection range can span siblings only, so a run ends at a gap or at a change of parent.
    // Sorted rows 2, 3, 4 and 7, with 4 under another parent than 3, give the ranges 2 to 3, 4,
    // and 7. Fewer ranges keep large selections cheap.
    for (size_t i = 0; i < sorted.size();) {
        const GVTreeNode* first = nodeAtRow(sorted[i]);
        size_t j = i;
        while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1 &&
               nodeAtRow(sorted[j + 1])->parent() == first->parent())
            ++j;
        selection.select(model->indexOf(first), model->indexOf(nodeAtRow(sorted[j])));
        i = j + 1;
    }
    // The order is the rows' as given: the selection model's report of
    // the change (thousands of rows either way) is not read for it.
    mSelectionOrder = std::move(order);
    // Raised for this one call, during which selectionDidChange runs and would otherwise append
    // the same nodes a second time. When exactly these rows are selected already, the model
    // reports no change: the order is replaced and no notification comes from here.
    mCallerGivesOrder = true;
    selectionModel()->select(selection, QItemSelectionModel::Rows | QItemSelectionModel::ClearAndSelect);
    mCallerGivesOrder = false;
    selectionModel()->setCurrentIndex(model->indexOf(mSelectionOrder.back()), QItemSelectionModel::NoUpdate);
}

// Leaves mSelectionOrder alone: the change comes back through selectionDidChange, which removes
// the node there.
void GVSpriteOutlineView::deselectRow(int row)
{
    GVTreeNode* node = nodeAtRow(row);
    if (!node)
        return;
    selectionModel()->select(m_oSpritesObj->outlineModel()->indexOf(node),
                             QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

void GVSpriteOutlineView::deselectAllRows()
{
    // Emptied first, so the removal pass that selectionDidChange makes during clearSelection has
    // nothing left to search.
    mSelectionOrder.clear();
    selectionModel()->clearSelection();
}

// The order holds plain pointers that are later handed to rowForItem, so a node has to be taken
// out before it is destroyed. The selection model is not touched.
void GVSpriteOutlineView::forgetNode(const GVTreeNode* node)
{
    std::erase(mSelectionOrder, node);
}

// Replaces the tree view's own select-all: the sprites of all counted rows go to SelectSprites,
// and rows without a sprite are passed over. While UpdatingSelectionWindows is set the call does
// nothing.
void GVSpriteOutlineView::selectAll()
{
    if (UpdatingSelectionWindows)
        return;
    std::vector<GVSprite*> sprites;
    for (int r = 0; r < m_oSpritesObj->numberOfRows(); ++r) {
        if (GVSprite* s = nodeAtRow(r)->mSpriteOfItem())
            sprites.push_back(s);
    }
    m_oSpritesObj->SelectSprites(sprites, false);
}

// Selects the sprites of all rows that share a parent with a selected sprite. If the selection
// lies under two parents, the children of both are taken. The parent list may hold repeats, which
// is harmless as it is only searched.
void GVSpriteOutlineView::ChooseSelectAllBrothers()
{
    std::vector<const GVTreeNode*> parents;
    for (GVSprite* s : SelectedSprites) {
        if (s->mItem() && s->mItem()->parent())
            parents.push_back(s->mItem()->parent());
    }
    std::vector<GVSprite*> sprites;
    for (int r = 0; r < m_oSpritesObj->numberOfRows(); ++r) {
        GVTreeNode* node = nodeAtRow(r);
        if (std::find(parents.begin(), parents.end(), node->parent()) != parents.end() && node->mSpriteOfItem())
            sprites.push_back(node->mSpriteOfItem());
    }
    if (!sprites.empty())
        m_oSpritesObj->SelectSprites(sprites, false);
}

// Decides in a fixed order what a press means: nothing during an export, then other buttons, the
// on/off and lock columns, Shift, Command, and last the plain press. Branches that return without
// calling the base class keep the tree view from applying its own selection rules as well.
void GVSpriteOutlineView::mousePressEvent(QMouseEvent* event)
{
    if (ExportRunning())
        return;
    if (window())
        window()->activateWindow();
    const QModelIndex index = indexAt(event->position().toPoint());
    GVTreeNode* node = m_oSpritesObj->outlineModel()->nodeOf(index);
    // Beside the rows, row is -1 and node must not be used; the branches below that read it test
    // row first. The column then comes from the x position alone.
    const int row = index.isValid() ? m_oSpritesObj->rowForItem(node) : -1;
    const int column = index.isValid() ? index.column() : columnAt(event->position().toPoint().x());
    if (event->button() != Qt::LeftButton) {
        QTreeView::mousePressEvent(event);
        return;
    }
    if (row >= 0 && column == GVSpriteTreeModel::ColumnOnOff) {
        m_oSpritesObj->SetSpriteOnOffFromCheckBox(row);
        return;
    }
    if (row >= 0 && column == GVSpriteTreeModel::ColumnLocked) {
        m_oSpritesObj->ToggleSpriteLock(row);
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Shift works from the outermost selected rows, not from the newest pick. The collected rows
    // keep their order when they become sprites, so in an extension the clicked row comes last.
    if (row >= 0 && platform::input::isShiftDown(mods)) {
        const std::vector<int> order = AllSelectedSpritesIndexesSortedBySelection();
        std::vector<int> rows;
        if (order.empty()) {
            // Nothing to extend: the clicked row alone.
            rows.push_back(row);
        } else {
            const int first = *std::min_element(order.begin(), order.end());
            const int last = *std::max_element(order.begin(), order.end());
            auto inList = [&](int r) { return std::find(order.begin(), order.end(), r) != order.end(); };
            // Above the selection the rows are taken upwards: with rows 5 and 7 selected, a click
            // on 2 collects 4, 3, 2.
            if (row < first) {
                for (int r = first - 1; r >= row; --r)
                    if (!inList(r))
                        rows.push_back(r);
            } else if (row > last) {
                // Below the selection they are taken downwards: with rows 5 and 7 selected, a
                // click on 9 collects 8, 9.
                for (int r = last + 1; r <= row; ++r)
                    if (!inList(r))
                        rows.push_back(r);
            } else if (row < last) {
                // Between the ends, the rows already selected below the clicked one are collected
                // from the bottom up: with 3, 5 and 8 selected, a click on 4 collects 8, 5. A
                // click on the last selected row collects nothing.
                for (int r = last; r >= row + 1; --r)
                    if (inList(r))
                        rows.push_back(r);
            }
        }
        std::vector<GVSprite*> sprites;
        for (int r : rows) {
            if (GVSprite* s = nodeAtRow(r) ? nodeAtRow(r)->mSpriteOfItem() : nullptr)
                sprites.push_back(s);
        }
        if (!sprites.empty())
            m_oSpritesObj->SelectSprites(sprites, true);
        return;
    }
    // The press ends here even when the row has no sprite, so the tree view's own Command-click
    // toggle does not run.
    if (row >= 0 && platform::input::isCommandDown(mods)) {
        if (GVSprite* s = node->mSpriteOfItem())
            m_oSpritesObj->SelectSprite(s, true);
        return;
    }
    QTreeView::mousePressEvent(event);
}

// The base class is not called, so the tree view's arrow-key navigation and edit key do not act
// from here.
void GVSpriteOutlineView::keyPressEvent(QKeyEvent* event)
{
    if (ExportRunning())
        return;
    if (m_oSpritesView)
        m_oSpritesView->keyDown(event);
}

// Unlike a press, a release is passed on during an export too, so the score's view still hears of
// a key that went down before the export began.
void GVSpriteOutlineView::keyReleaseEvent(QKeyEvent* event)
{
    if (m_oSpritesView)
        m_oSpritesView->keyUp(event);
}

void GVSpriteOutlineView::wheelEvent(QWheelEvent* event)
{
    // The score scrolls; the outline follows through the coupling.
    if (m_oSpritesView)
        m_oSpritesView->scrollWheel(event);
}

// With stock painting on, paintsRowsItself answers false and the tree view draws the rows; the
// update repaints what is already on screen.
void GVSpriteOutlineView::setStockPainting(bool stock)
{
    mStockPainting = stock;
    viewport()->update();
}

// Notes the pointer's position and the hovered row before the tree view handles the event, for
// paintRows and verticalScrollbarValueChanged to read later. Events are watched here, not
// consumed: all of them go on to the base class.
bool GVSpriteOutlineView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        mPointer = static_cast<QHoverEvent*>(event)->position().toPoint();
        mHover = indexAt(*mPointer);
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        // With both cleared, no row paints as hovered, and scrolling sends no hover event for a
        // pointer that has left.
        mPointer.reset();
        mHover = QModelIndex();
        break;
    // Sets the position alone; the hovered row follows with the next hover or move event.
    case QEvent::Enter:
        mPointer = static_cast<QEnterEvent*>(event)->position().toPoint();
        break;
    case QEvent::MouseMove: {
        mPointer = static_cast<QMouseEvent*>(event)->position().toPoint();
        // A move over an expand arrow, or while rows open, close or are
        // dragged, leaves the hovered row as it was.
        const State s = state();
        if (s != ExpandingState && s != CollapsingState && s != DraggingState && !decorationAt(*mPointer).isValid())
            mHover = indexAt(*mPointer);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        mPointer = static_cast<QMouseEvent*>(event)->position().toPoint();
        break;
    default:
        break;
    }
    return QTreeView::viewportEvent(event);
}

void GVSpriteOutlineView::verticalScrollbarValueChanged(int)
{
    // The model fetches nothing more at the end, so the base class's only
    // work is to find the row now under a still pointer, asking the window
    // system where the pointer is. The rows moved, the pointer did not: the
    // position they last received is still where it is.
    if (!viewport()->underMouse() || !mPointer)
        return;
    const QPointF at(*mPointer);
    // Old and new position are the same point. The event passes through viewportEvent, which looks
    // up the row that has scrolled under it and stores it in mHover.
    QHoverEvent hover(QEvent::HoverMove, at, viewport()->mapToGlobal(at), at);
    QCoreApplication::sendEvent(viewport(), &hover);
}

bool GVSpriteOutlineView::paintsRowsItself() const
{
    // Drags (the drop indicator), editors, animated expansions and layouts
    // this outline never uses keep the tree view's own painting.
    const State s = state();
    // These conditions are what paintRows relies on: one height for all rows, a scroll offset in
    // pixels, at least one header section, and x positions that run from left to right.
    return !mStockPainting && (s == NoState || s == DragSelectingState) && model() && itemDelegate() &&
           header()->count() > 0 && uniformRowHeights() && verticalScrollMode() == ScrollPerPixel &&
           !isRightToLeft();
}

void GVSpriteOutlineView::paintEvent(QPaintEvent* event)
{
    if (!paintsRowsItself()) {
        QTreeView::paintEvent(event);
        return;
    }
    QPainter painter(viewport());
    paintRows(&painter, event->region());
}

// A negative tree position means that the tree is drawn in whichever section stands first, so that
// section's logical index is looked up.
int GVSpriteOutlineView::treeColumn() const
{
    return treePosition() >= 0 ? treePosition() : header()->logicalIndex(0);
}

// Finds the row at a viewport height. The answer is invalid below the last row or when all columns
// are hidden.
QModelIndex GVSpriteOutlineView::rowIndexAt(int y) const
{
    // Any shown column finds the row; the row's index is its first column's.
    const QHeaderView* head = header();
    for (int visual = 0; visual < head->count(); ++visual) {
        const int logical = head->logicalIndex(visual);
        if (head->isSectionHidden(logical))
            continue;
        const QModelIndex index = indexAt(QPoint(head->sectionViewportPosition(logical), y));
        return index.isValid() ? index.siblingAtColumn(0) : index;
    }
    return {};
}

// Counts the ancestors below the root: a top row is level 0, its child level 1.
int GVSpriteOutlineView::levelOf(const QModelIndex& index) const
{
    int level = 0;
    for (QModelIndex p = index.parent(); p.isValid() && p != rootIndex(); p = p.parent())
        ++level;
    return level;
}

// The width of the branch area before a row's content. With an indentation of 12 and a decorated
// root, level 0 takes 12 pixels and level 2 takes 36; without root decoration, level 0 takes none.
int GVSpriteOutlineView::indentationAt(int level) const
{
    return (level + (rootIsDecorated() ? 1 : 0)) * indentation();
}

bool GVSpriteOutlineView::hasVisibleChildren(const QModelIndex& index) const
{
    // The outline hides no rows: every child shows once its parent opens.
    return !(index.flags() & Qt::ItemNeverHasChildren) && model()->hasChildren(index);
}

// The row whose expand arrow lies under the point, or an invalid index. Points outside the tree
// column and rows without children are ruled out before any geometry is worked out.
QModelIndex GVSpriteOutlineView::decorationAt(const QPoint& pos) const
{
    const int tree = treeColumn();
    if (header()->logicalIndexAt(pos.x()) != tree)
        return {};
    const QModelIndex index = rowIndexAt(pos.y());
    if (!index.isValid() || (!rootIsDecorated() && index.parent() == rootIndex()) || !hasVisibleChildren(index))
        return {};
    const int height = rowHeight(index);
    if (height <= 0)
        return {};
    // Rounds the point down to the top of its row, in content coordinates, and converts back to
    // the viewport. For y 45, offset 10 and height 20: 55 / 20 is 2, 2 * 20 is 40, and 40 - 10
    // puts the top at 30.
    const int top = ((pos.y() + verticalOffset()) / height) * height - verticalOffset();
    QStyleOption opt;
    opt.initFrom(this);
    // The arrow sits in the last indentation step before the content: at level 1 with an
    // indentation of 12, it starts 24 - 12 = 12 pixels into the tree column.
    opt.rect = QRect(header()->sectionViewportPosition(tree) + indentationAt(levelOf(index)) - indentation(), top,
                     indentation(), height);
    // The style decides which part of that step is the arrow itself, so a point in the step but
    // beside the arrow gives no hit.
    return style()->subElementRect(QStyle::SE_TreeViewDisclosureItem, &opt, this).contains(pos) ? index
                                                                                                   : QModelIndex();
}

// Paints the rows that meet the region's bounding rectangle, then the stripes of the empty area
// below. Facts about each row go into mPaint.row before drawRow is called, because drawRow's
// signature has no room for them.
void GVSpriteOutlineView::paintRows(QPainter* painter, const QRegion& region) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State state = option.state;
    const QRect area = region.boundingRect();
    // Lays out what changed since the last paint, as the tree view's own
    // painting does first.
    const QModelIndex top = rowIndexAt(0);
    const int height = top.isValid() ? rowHeight(top) : 0;
    const int offset = verticalOffset();
    int row = 0;
    int y = 0;
    if (height > 0) {
        // The first row touched by the area, and its top, which may lie above the area. With
        // offset 50, height 20 and an area starting at 15: 65 / 20 gives row 3, and 3 * 20 - 50
        // puts it at y 10.
        row = std::max(0, (area.top() + offset) / height);
        y = row * height - offset;
        // While this is set, drawRow goes to paintRow. The hover state is read once, so all rows
        // of the pass agree on it.
        mPaint.active = true;
        mPaint.hover = mHover;
        mPaint.hoverBranch = mPointer ? decorationAt(*mPointer) : QModelIndex();
        for (; y <= area.bottom(); y += height, ++row) {
            const QModelIndex index = rowIndexAt(y);
            if (!index.isValid())
                break;
            RowPaint& r = mPaint.row;
            r.visualRow = row;
            r.level = levelOf(index);
            r.expanded = isExpanded(index);
            // An open row is asked for its actual child count, so one that has lost its children
            // gets no arrow.
            r.hasChildren = r.expanded ? model()->rowCount(index) > 0 : hasVisibleChildren(index);
            // With three siblings, row 1 has more below (1 < 2) and row 2 does not.
            r.moreSiblings = index.row() < model()->rowCount(index.parent()) - 1;
            option.rect = QRect(0, y, viewport()->width(), height);
            option.state = state | (r.expanded ? QStyle::State_Open : QStyle::State_None) |
                           (r.hasChildren ? QStyle::State_Children : QStyle::State_None) |
                           (r.moreSiblings ? QStyle::State_Sibling : QStyle::State_None);
            drawRow(painter, option, index);
        }
        // Reset so that a later drawRow from the tree view's own painting takes the base class's
        // path and reads no stale row or hover index.
        mPaint = PaintState();
    }
    // Below the last row: only alternating colours draw there.
    if (y > area.bottom() || !alternatingRowColors() ||
        !style()->styleHint(QStyle::SH_ItemView_PaintAlternatingRowColorsForEmptyArea, &option, this))
        return;
    // The stripes go on at the rows' height. Without any rows the delegate's size hint stands in,
    // and a height of zero has to return, as the loop below would never advance.
    int fill = height;
    if (fill <= 0)
        fill = itemDelegate()->sizeHint(option, QModelIndex()).height();
    if (fill <= 0)
        return;
    // row and y carry on from the last painted row, so the stripes alternate without a break.
    for (; y <= area.bottom(); y += fill, ++row) {
        option.rect.setRect(0, y, viewport()->width(), fill);
        option.features.setFlag(QStyleOptionViewItem::Alternate, row & 1);
        style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, painter, this);
    }
}

void GVSpriteOutlineView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (mPaint.active)
        paintRow(painter, option, index);
    else
        QTreeView::drawRow(painter, option, index);
}

void GVSpriteOutlineView::paintRow(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    // The tree view's row, cell by cell: the row's panel, the branch area
    // with its arrows in the tree column, the cell, and the focus frame
    // across the row.
    QStyleOptionViewItem opt = option;
    const RowPaint& r = mPaint.row;
    const int y = option.rect.y();
    const int height = option.rect.height();
    const QModelIndex parent = index.parent();
    const QHeaderView* head = header();
    const QModelIndex current = currentIndex();
    const QModelIndex& hover = mPaint.hover;
    // The row's own state, from which each cell starts afresh; otherwise the selected or focus
    // flag of one cell would carry over to the next.
    const QStyle::State state = opt.state;
    const bool enabled = (state & QStyle::State_Enabled) != 0;
    const bool widgetHasFocus = hasFocus();
    const int tree = treeColumn();
    bool currentRowHasFocus = false;
    opt.showDecorationSelected = selectionBehavior() == SelectRows || option.showDecorationSelected;
    // Compared by parent and row because the hovered index may be in another column. An invalid
    // hover has row -1 and matches no row.
    const bool hoverRow = selectionBehavior() == SelectRows && parent == hover.parent() && index.row() == hover.row();

    // The shown columns in order, and where each stands in the row.
    QVarLengthArray<int, 8> columns;
    const int columnCount = head->count();
    for (int visual = 0; visual < columnCount; ++visual) {
        const int logical = head->logicalIndex(visual);
        if (!head->isSectionHidden(logical))
            columns.push_back(logical);
    }
    const int shown = static_cast<int>(columns.size());
    for (int i = 0; i < shown; ++i) {
        const int section = columns[i];
        const int next = i + 1 < shown ? columns[i + 1] : -1;
        const int prev = i > 0 ? columns[i - 1] : -1;
        QStyleOptionViewItem::ViewItemPosition position;
        // With columns 0, 1, 2 shown in that order and 0 as the tree column, the positions are
        // Beginning, Middle, End. columnCount includes hidden sections, so a lone visible column 0
        // is caught by the last test, as nothing follows it.
        if (columnCount == 1 || (next == 0 && prev == -1) || (section == 0 && next == -1))
            position = QStyleOptionViewItem::OnlyOne;
        else if (section == tree || (next != 0 && prev == -1))
            position = QStyleOptionViewItem::Beginning;
        else if (next == 0 || next == -1)
            position = QStyleOptionViewItem::End;
        else
            position = QStyleOptionViewItem::Middle;

        const int x = columnViewportPosition(section);
        const int width = head->sectionSize(section);
        const QModelIndex cell = model()->index(index.row(), section, parent);
        if (!cell.isValid())
            continue;
        opt.state = state;
        opt.viewItemPosition = position;
        if (selectionModel()->isSelected(cell))
            opt.state |= QStyle::State_Selected;
        // When all columns show focus, the cell itself gets no focus flag; the frame is drawn once
        // across the row after the loop.
        if (widgetHasFocus && current == cell) {
            if (allColumnsShowFocus())
                currentRowHasFocus = true;
            else
                opt.state |= QStyle::State_HasFocus;
        }
        // A hovered expand arrow takes the hover from its row unless the
        // style shows the row's decoration selected.
        const bool noArrowHovered = !mPaint.hoverBranch.isValid();
        opt.state.setFlag(QStyle::State_MouseOver,
                          (hoverRow || cell == hover) && (option.showDecorationSelected || noArrowHovered));
        // In an enabled view the palette group is chosen for each cell, since the model may
        // disable single cells. In a disabled view the option's palette is left as it came.
        if (enabled) {
            QPalette::ColorGroup group;
            if (!(model()->flags(cell) & Qt::ItemIsEnabled)) {
                opt.state &= ~QStyle::State_Enabled;
                group = QPalette::Disabled;
            } else {
                group = (opt.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
            }
            opt.palette.setCurrentColorGroup(group);
        }
        if (alternatingRowColors())
            opt.features.setFlag(QStyleOptionViewItem::Alternate, r.visualRow & 1);

        if (section == tree) {
            const int indent = indentationAt(r.level);
            const QRect branches(x, y, indent, height);
            // A deep row can need more branch space than the column has: level 9 at 12 pixels
            // takes 120, which would spill out of a 100-pixel column into its neighbour.
            const bool clip = branches.width() > width;
            if (clip) {
                painter->save();
                painter->setClipRect(QRect(x, y, width, height));
            }
            // The branch area's panel follows the style's hint for
            // selected decorations; the cell's panel never shows selection
            // (the cell draws that).
            opt.rect = branches;
            const bool showDecorationSelected = opt.showDecorationSelected;
            opt.showDecorationSelected = style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, &opt, this);
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &opt, painter, this);
            const QStyle::State cellState = opt.state;
            opt.state &= ~QStyle::State_Selected;
            opt.rect.setRect(x + indent, y, width - indent, height);
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &opt, painter, this);
            // Both changed fields have to be restored before the delegate runs: it draws the
            // selection, and needs the real Selected flag for that.
            opt.state = cellState;
            opt.showDecorationSelected = showDecorationSelected;
            if (indentation() != 0)
                paintBranches(painter, branches, index);
            if (clip)
                painter->restore();
        } else {
            const QStyle::State cellState = opt.state;
            opt.state &= ~QStyle::State_Selected;
            opt.rect.setRect(x, y, width, height);
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &opt, painter, this);
            opt.state = cellState;
        }
        // opt.rect was set by the branch above: the space after the indentation in the tree
        // column, the full section elsewhere.
        itemDelegateForIndex(cell)->paint(painter, opt, cell);
    }

    if (currentRowHasFocus) {
        QStyleOptionFocusRect o;
        // The qualified call copies just the QStyleOption part of the row's option, as the two
        // option types have no more than that in common.
        o.QStyleOption::operator=(option);
        o.state |= QStyle::State_KeyboardFocusChange;
        const QPalette::ColorGroup group =
            (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        o.backgroundColor =
            option.palette.color(group, selectionModel()->isSelected(index) ? QPalette::Highlight : QPalette::Window);
        // Without selected decorations the frame starts after the indentation. With sections 300
        // pixels long in all, the first one at 0 and an indent of 24, it covers 24 to 300. The
        // header's offset then shifts it by the horizontal scroll.
        const int x = option.showDecorationSelected ? 0 : head->sectionPosition(0) + indentationAt(r.level);
        const QRect focusRect(x - head->offset(), y, head->length() - x, height);
        o.rect = style()->visualRect(layoutDirection(), viewport()->rect(), focusRect);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, painter);
        // The first section moved away from the left: its part of the row
        // gets a frame of its own.
        if (allColumnsShowFocus() && !option.showDecorationSelected && head->sectionsMoved() &&
            head->visualIndex(0) != 0) {
            o.rect = style()->visualRect(layoutDirection(), viewport()->rect(),
                                         QRect(0, y, head->sectionPosition(0), height));
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, painter);
        }
    }
}

// Draws the branch area from right to left, starting next to the cell, one indentation step per
// level. At level 2 with steps of 12 and the area at x 0, the row's own arrow goes to x 24 and the
// ancestors' lines to 12 and 0.
void GVSpriteOutlineView::paintBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    // The row's own arrow, then a line for every ancestor level that has
    // more siblings below.
    const RowPaint& r = mPaint.row;
    const int indent = indentation();
    // Without root decoration, level 0 has no step of its own, so drawing stops at level 1. This
    // has to agree with indentationAt, which sets the width of the area.
    const int outer = rootIsDecorated() ? 0 : 1;
    int level = r.level;
    // Starts one step too far right on purpose: the rectangle is moved left before each drawing.
    QRect primitive(rect.right() + 1, rect.top(), indent, rect.height());
    QModelIndex current = index.parent();
    QModelIndex ancestor = current.parent();

    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    QStyle::State extraFlags = QStyle::State_None;
    if (isEnabled())
        extraFlags |= QStyle::State_Enabled;
    if (hasFocus())
        extraFlags |= QStyle::State_Active;
    // Saved because the cells painted next use the same painter and expect its brush origin
    // unchanged.
    const QPoint brushOrigin = painter->brushOrigin();
    painter->setBrushOrigin(QPoint(0, verticalOffset()));
    if (alternatingRowColors())
        opt.features.setFlag(QStyleOptionViewItem::Alternate, r.visualRow & 1);
    // The whole row lights its branches only where decorations count as selected; otherwise just
    // the arrow under the pointer does.
    const bool hoverRow = selectionBehavior() == SelectRows && opt.showDecorationSelected &&
                          index.parent() == mPaint.hover.parent() && index.row() == mPaint.hover.row();
    const bool mouseOver = hoverRow || (mPaint.hoverBranch.isValid() && index == mPaint.hoverBranch);
    if (selectionModel()->isSelected(index))
        extraFlags |= QStyle::State_Selected;

    if (level >= outer) {
        primitive.moveLeft(primitive.left() - indent);
        opt.rect = primitive;
        opt.state = QStyle::State_Item | extraFlags | (r.moreSiblings ? QStyle::State_Sibling : QStyle::State_None) |
                    (r.hasChildren ? QStyle::State_Children : QStyle::State_None) |
                    (r.expanded ? QStyle::State_Open : QStyle::State_None);
        opt.state.setFlag(QStyle::State_MouseOver, mouseOver);
        style()->drawPrimitive(QStyle::PE_IndicatorBranch, &opt, painter, this);
    }
    for (--level; level >= outer; --level) {
        primitive.moveLeft(primitive.left() - indent);
        opt.rect = primitive;
        opt.state = extraFlags;
        // An ancestor's line continues only if it has a sibling below. With 4 children under
        // `ancestor`, a `current` at row 2 gets the line (3 > 2) and one at row 3 does not.
        if (model()->rowCount(ancestor) - 1 > current.row())
            opt.state |= QStyle::State_Sibling;
        opt.state.setFlag(QStyle::State_MouseOver, mouseOver);
        style()->drawPrimitive(QStyle::PE_IndicatorBranch, &opt, painter, this);
        current = ancestor;
        ancestor = current.parent();
    }
    painter->setBrushOrigin(brushOrigin);
}

void GVSpriteOutlineView::startDrag(Qt::DropActions supportedActions)
{
    // The base class runs the drag to its end before returning, so outlineDragEnded comes after
    // the drop or the cancel.
    QTreeView::startDrag(supportedActions);
    m_oSpritesObj->outlineDragEnded();
}

void GVSpriteOutlineView::dropEvent(QDropEvent* event)
{
    // The model's drop call carries no keyboard modifiers, so they are set aside for the time of
    // the drop and cleared afterwards, lest a later one see old keys.
    m_oSpritesObj->setDropModifiers(event->modifiers());
    QTreeView::dropEvent(event);
    m_oSpritesObj->setDropModifiers(Qt::NoModifier);
}
