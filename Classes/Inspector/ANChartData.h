// The chart data window: the table of the current chart's text (the title
// and value labels in row 0, a bar per further row), edited in place. An
// edit replaces the cell and passes the change on to the chart: the title,
// a value label, or the two key frames of a bar that hold the value. The
// inspector's chart pane shows and closes the window.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class ANChartDataTableView;
class ANDocumentHost;
class GVGLChart;
class GVSprite;
class QAbstractTableModel;


class ANChartData : public QObject {
    Q_OBJECT
public:
    explicit ANChartData(ANDocumentHost* mainManagerObj = nullptr, QObject* parent = nullptr);
    ~ANChartData() override;

    ANDocumentHost* mainManagerObj() const { return mMainManagerObj; }
    // Null once the table was deleted with its pane.
    ANChartDataTableView* theList() const;
    GVSprite* gChartSelected() const { return m_gChartSelected; }

    // Shows the chart of the current sprite in the table (with true, when
    // the current sprite's cast is a chart with more than one data row and
    // column), or empties the table.
    void SelectChart(bool select);

    // ---- the table's data
    int numberOfRowsInTableView() const;
    int numberOfColumns() const;
    // The cell at the column (its identifier is its index) and row.
    QString objectValueForTableColumn(int column, int row) const;
    // An edit of a cell (a different value replaces it and goes on to the
    // chart).
    void setObjectValue(const QString& value, int column, int row);
    // Deletes the bar of a data row (row - 1) and reloads.
    void DeleteSelectedRow(int row);
    void reloadData();

private:
    GVGLChart* Chart() const;
    const std::vector<QStringList>* gTableArray() const;

    ANDocumentHost* mMainManagerObj = nullptr;
    // The table sits in the inspector's chart pane, which a window may
    // delete first (the grouped layout's pane goes with the main window).
    QPointer<ANChartDataTableView> mList;
    GVSprite* m_gChartSelected = nullptr;
    QAbstractTableModel* mModel = nullptr;
};
