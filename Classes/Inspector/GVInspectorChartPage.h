// The inspector's chart pane: the kind of object the bars are made of, the
// two label switches and the chart's data table, which is edited in place
// in the pane. The chart records its own undo steps.
#pragma once

#include "Classes/Inspector/GVInspectorPage.h"

#include <memory>

class ANChartData;
class QAbstractButton;
class QComboBox;

class GVInspectorChartPage : public GVInspectorPage {
public:
    using GVInspectorPage::GVInspectorPage;
    // The data object owns its table, which sits in the pane (or a
    // detached window): it goes before any window does.
    ~GVInspectorChartPage() override;

    QWidget* BuildPage();
    void EnableChartOutlets(GVSprite* s);

    void ChooseChartObjectPopUp(int kind);
    // Tag 0 the bar labels, any other the key-frame labels.
    void ChooseChartLabelsOn(int tag, bool on);

    QComboBox* chartObjectPopUp() const { return mChartObjectPopUp; }
    QAbstractButton* chartBarLabelsOn() const { return mChartBarLabelsOn; }
    QAbstractButton* chartKFLabelsOn() const { return mChartKFLabelsOn; }
    ANChartData* chartDataObj() const { return mChartDataObj.get(); }

private:
    QComboBox* mChartObjectPopUp = nullptr;
    QAbstractButton* mChartBarLabelsOn = nullptr;
    QAbstractButton* mChartKFLabelsOn = nullptr;
    std::unique_ptr<ANChartData> mChartDataObj;
};
