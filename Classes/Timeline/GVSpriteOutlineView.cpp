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

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <unordered_set>

GVSpriteOutlineView::GVSpriteOutlineView(GVSprites* sprites, QWidget* parent)
    : QTreeView(parent), m_oSpritesObj(sprites)
{
    setObjectName(QStringLiteral("oSpritesOutlineView"));
    setModel(sprites->outlineModel());
    setHeaderHidden(true);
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
    mNameCell = new GVIconCell(this);
    setItemDelegate(mNameCell);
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

void GVSpriteOutlineView::selectionDidChange(const QItemSelection& selected, const QItemSelection& deselected)
{
    auto* model = m_oSpritesObj->outlineModel();
    // The rows of a selection, read from its ranges' first column only:
    // a large selection change would otherwise make an index per cell.
    // The rows of a range are children of one parent node: read straight
    // from it, without an index per row.
    auto forEachNode = [model](const QItemSelection& selection, auto&& f) {
        for (const QItemSelectionRange& range : selection) {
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
        std::sort(gone.begin(), gone.end());
        std::erase_if(mSelectionOrder,
                      [&](const GVTreeNode* node) { return std::binary_search(gone.begin(), gone.end(), node); });
    }
    std::vector<std::pair<int, const GVTreeNode*>> added;
    forEachNode(selected, [&](const GVTreeNode* node) { added.emplace_back(m_oSpritesObj->rowForItem(node), node); });
    std::sort(added.begin(), added.end());
    for (const auto& [row, node] : added)
        mSelectionOrder.push_back(node);
    if (!m_oSpritesObj->mBlockOutlineSelectionNotification())
        m_oSpritesObj->outlineViewSelectionDidChange();
}

std::vector<int> GVSpriteOutlineView::mOutlineSelectedSpritesIndexes() const
{
    std::vector<int> rows;
    for (const GVTreeNode* node : mSelectionOrder)
        rows.push_back(m_oSpritesObj->rowForItem(node));
    return rows;
}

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

std::vector<GVSprite*> GVSpriteOutlineView::AllSelectedSprites() const
{
    std::vector<GVSprite*> sprites;
    for (GVTreeNode* node : AllSelectedItems()) {
        if (GVSprite* s = node->mSpriteOfItem())
            sprites.push_back(s);
    }
    return sprites;
}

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

int GVSpriteOutlineView::selectedRow() const
{
    // The last of AllSelectedSpritesIndexesSortedBySelection, without the
    // rows of the whole selection.
    for (auto it = mSelectionOrder.rbegin(); it != mSelectionOrder.rend(); ++it)
        if (const int row = m_oSpritesObj->rowForItem(*it); row >= 0)
            return row;
    return -1;
}

void GVSpriteOutlineView::selectRow(int row, bool byExtendingSelection)
{
    GVTreeNode* node = nodeAtRow(row);
    if (!node)
        return;
    const QModelIndex index = m_oSpritesObj->outlineModel()->indexOf(node);
    auto flags = QItemSelectionModel::Rows
                 | (byExtendingSelection ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
    if (!byExtendingSelection)
        mSelectionOrder.clear();
    selectionModel()->select(index, flags);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    // A row selected again (no change for the selection model) still
    // becomes the most recent one.
    std::erase(mSelectionOrder, node);
    mSelectionOrder.push_back(node);
}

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
    mCallerGivesOrder = true;
    selectionModel()->select(selection, QItemSelectionModel::Rows | QItemSelectionModel::ClearAndSelect);
    mCallerGivesOrder = false;
    selectionModel()->setCurrentIndex(model->indexOf(mSelectionOrder.back()), QItemSelectionModel::NoUpdate);
}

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
    mSelectionOrder.clear();
    selectionModel()->clearSelection();
}

void GVSpriteOutlineView::forgetNode(const GVTreeNode* node)
{
    std::erase(mSelectionOrder, node);
}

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

void GVSpriteOutlineView::mousePressEvent(QMouseEvent* event)
{
    if (gExportRunning)
        return;
    if (window())
        window()->activateWindow();
    const QModelIndex index = indexAt(event->position().toPoint());
    GVTreeNode* node = m_oSpritesObj->outlineModel()->nodeOf(index);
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
            if (row < first) {
                for (int r = first - 1; r >= row; --r)
                    if (!inList(r))
                        rows.push_back(r);
            } else if (row > last) {
                for (int r = last + 1; r <= row; ++r)
                    if (!inList(r))
                        rows.push_back(r);
            } else if (row < last) {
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
    if (row >= 0 && platform::input::isCommandDown(mods)) {
        if (GVSprite* s = node->mSpriteOfItem())
            m_oSpritesObj->SelectSprite(s, true);
        return;
    }
    QTreeView::mousePressEvent(event);
}

void GVSpriteOutlineView::keyPressEvent(QKeyEvent* event)
{
    if (gExportRunning)
        return;
    if (m_oSpritesView)
        m_oSpritesView->keyDown(event);
}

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

void GVSpriteOutlineView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QTreeView::drawRow(painter, option, index);
}

void GVSpriteOutlineView::verticalScrollbarValueChanged(int value)
{
    // The model fetches nothing more at the end, so the base class's
    // only work is the hover update for a pointer over the viewport.
    if (viewport()->underMouse())
        QTreeView::verticalScrollbarValueChanged(value);
}

void GVSpriteOutlineView::startDrag(Qt::DropActions supportedActions)
{
    QTreeView::startDrag(supportedActions);
    m_oSpritesObj->outlineDragEnded();
}

void GVSpriteOutlineView::dropEvent(QDropEvent* event)
{
    m_oSpritesObj->setDropModifiers(event->modifiers());
    QTreeView::dropEvent(event);
    m_oSpritesObj->setDropModifiers(Qt::NoModifier);
}
