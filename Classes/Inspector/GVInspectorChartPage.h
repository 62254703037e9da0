// The inspector's chart pane: the kind of object the bars are made of, the
// two label switches and the button of the chart data window, where the
// chart's table is edited. The chart records its own undo steps.
#pragma once

#include "Classes/Inspector/GVInspectorPage.h"

#include <memory>

class ANChartData;
class QAbstractButton;
class QComboBox;

class GVInspectorChartPage : public GVInspectorPage {
public:
    using GVInspectorPage::GVInspectorPage;
    // The data object owns its table's window: it goes first.
    ~GVInspectorChartPage() override;

    QWidget* BuildPage();
    void EnableChartOutlets(GVSprite* s);

    void ChooseChartObjectPopUp(int kind);
    // Tag 0 the bar labels, any other the key-frame labels.
    void ChooseChartLabelsOn(int tag, bool on);
    // Shows the chart data window in front, or closes it when it is shown.
    void ChooseChartEditData();

    QComboBox* chartObjectPopUp() const { return mChartObjectPopUp; }
    QAbstractButton* chartBarLabelsOn() const { return mChartBarLabelsOn; }
    QAbstractButton* chartKFLabelsOn() const { return mChartKFLabelsOn; }
    ANChartData* chartDataObj() const { return mChartDataObj.get(); }
    // The chart data window: the table of the current chart's data.
    QWidget* chartDataEditorW() const;
    QAbstractButton* chartEditDataBtn() const { return mChartEditDataBtn; }

private:
    QComboBox* mChartObjectPopUp = nullptr;
    QAbstractButton* mChartBarLabelsOn = nullptr;
    QAbstractButton* mChartKFLabelsOn = nullptr;
    QAbstractButton* mChartEditDataBtn = nullptr;
    std::unique_ptr<ANChartData> mChartDataObj;
};
