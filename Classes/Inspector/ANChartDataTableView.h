// The table of the chart data window. A click in row 0 selects the whole
// column (with Option on column 0, row 0 instead) and a double click there
// edits the cell; the Delete key deletes the bar of the selected row. Row
// 0 and the label column are drawn on light grey. While an export runs,
// clicks and keys are ignored.
#pragma once

#include <QTableView>

class ANChartData;

class ANChartDataTableView : public QTableView {
    Q_OBJECT
public:
    explicit ANChartDataTableView(QWidget* parent = nullptr);

    ANChartData* delegateObj() const { return mData; }
    void setDelegateObj(ANChartData* data) { mData = data; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ANChartData* mData = nullptr;
};
