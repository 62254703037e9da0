/*
 * Turns mouse and key input on the chart table into selections, cell edits and bar deletions. Row
 * 0 gets its own click handling, Delete goes to the ANChartData set as mData, and other input
 * falls through to QTableView. While an export runs, presses, double clicks and keys are
 * swallowed.
 */
#include "Classes/Inspector/ANChartDataTableView.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/Inspector/ANChartData.h"
#include "Platform/UI/InputMapping.h"

#include <QKeyEvent>
#include <QMouseEvent>

ANChartDataTableView::ANChartDataTableView(QWidget* parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Plain typing does not open an editor, since AnyKeyPressed is left out.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
}

void ANChartDataTableView::mousePressEvent(QMouseEvent* event)
{
    if (ExportRunning()) {
        event->accept();
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.row() == 0) {
        // Row 0 holds the labels: a click selects the whole column, or with
        // Option on column 0 the title row.
        const bool titleRow = index.column() == 0 && platform::input::isOptionDown(event->modifiers());
        // NoUpdate moves the current cell without touching the selection, which the next call
        // replaces. Selecting through the model gets past the single-cell mode set in the
        // constructor.
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect
                                            | (titleRow ? QItemSelectionModel::Rows : QItemSelectionModel::Columns));
        // Returning here keeps QTableView from reducing the selection to the clicked cell.
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void ANChartDataTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (ExportRunning()) {
        event->accept();
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.row() == 0) {
        edit(index);
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void ANChartDataTableView::keyPressEvent(QKeyEvent* event)
{
    if (ExportRunning()) {
        event->accept();
        return;
    }
    if (platform::input::keyCode(event->key(), event->modifiers()) == platform::input::kKeyDelete && mData) {
        const QModelIndex current = currentIndex();
        // The current cell must also be selected. After a click on a label the current row is 0,
        // so Delete removes no bar even though the whole column is selected.
        if (current.isValid() && current.row() > 0 && selectionModel()->isSelected(current)) {
            // The deletion may reset the model, after which the index is stale; its row is read
            // before that.
            mData->DeleteSelectedRow(current.row());
            viewport()->update();
        }
    }
    QTableView::keyPressEvent(event);
}
