// Typing into a cell of a chart's data table as a user does: a double click
// opens the cell's editor, the text replaces what it held and Return
// commits it.
#pragma once

#include "Classes/Inspector/ANChartDataTableView.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

namespace charttest {

// False when no editor opened.
inline bool typeIntoCell(ANChartDataTableView* table, int row, int column, const QString& text)
{
    const QPoint cell = table->visualRect(table->model()->index(row, column)).center();
    // A data row's cell is selected first; a click in the label row would
    // select the whole column, and a double click alone edits it.
    if (row > 0)
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell);
    auto* editor = table->findChild<QLineEdit*>();
    if (!editor)
        return false;
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The item view commits the edit from its event loop.
    QCoreApplication::processEvents();
    return true;
}

} // namespace charttest
