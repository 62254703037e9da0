/*
 * Builds the inspector page for charts and passes the user's choices on to the chart. Each action
 * looks up the current sprite's chart at the moment it runs, so no chart pointer is kept between
 * events. EnableChartOutlets carries state the other way, from the chart to the widgets, and does
 * nothing until BuildPage has made them. The chart's data is edited in a separate window that the
 * page's button opens and closes.
 */
#include "Classes/Inspector/GVInspectorChartPage.h"

#include "Classes/Inspector/GVInspector.h"

#include "Classes/Document/GVSprite.h"
#include "Classes/Inspector/ANChartData.h"
#include "Classes/Inspector/ANChartDataTableView.h"
#include "Classes/Objects/GVGLChart.h"
#include "Classes/Objects/GVGLObjectRecords.h"
#include "Platform/Localization.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kChartKind = 22;

GVGLChart* currentChart(GVSprite* s)
{
    // Null covers no sprite, a sprite without a cast and a cast of another type, so callers need a
    // single test.
    return s ? dynamic_cast<GVGLChart*>(s->mCastOfSprite()) : nullptr;
}

} // namespace

GVInspectorChartPage::~GVInspectorChartPage()
{
    // The destructor's body runs before the members are destroyed, so the data object goes while
    // the rest of the page is still intact.
    mChartDataObj.reset();
}

QWidget* GVInspectorChartPage::BuildPage()
{
    auto* page = new QWidget;
    page->setObjectName(QString::number(kChartKind));
    auto* grid = new QGridLayout(page);
    int row = 0;
    mChartObjectPopUp = new QComboBox(page);
    const std::pair<int, const char*> kinds[] = {{kCastKindCube, "Cubes"},   {kCastKindCylinder, "Cylinders"},
                                                 {kCastKindTube, "Tubes"},   {kCastKindCake, "Pies"},
                                                 {kCastKindCone, "Cones"},   {kCastKindSphere, "Spheres"}};
    // Each item carries its cast kind as data, so choosing and looking up go by kind and the order
    // of the list is free to change.
    for (const auto& [kind, title] : kinds)
        mChartObjectPopUp->addItem(platform::localized(title), kind);
    mChartObjectPopUp->setEnabled(false);
    // activated is sent for the user's choices but not for setCurrentIndex, so EnableChartOutlets
    // can set the shown item without writing back to the chart.
    connect(mChartObjectPopUp, &QComboBox::activated, this,
            [this](int index) { ChooseChartObjectPopUp(mChartObjectPopUp->itemData(index).toInt()); });
    grid->addWidget(new QLabel(platform::localized("Bars"), page), row, 0);
    grid->addWidget(mChartObjectPopUp, row++, 1);
    mChartBarLabelsOn = new QCheckBox(platform::localized("Bar Labels"), page);
    mChartKFLabelsOn = new QCheckBox(platform::localized("Key Frame Labels"), page);
    for (QCheckBox* box : {static_cast<QCheckBox*>(mChartBarLabelsOn), static_cast<QCheckBox*>(mChartKFLabelsOn)}) {
        box->setEnabled(false);
        const int tag = box == mChartBarLabelsOn ? 0 : 1;
        // clicked is likewise not sent by setChecked, which keeps a refresh from changing the
        // chart.
        connect(box, &QCheckBox::clicked, this, [this, tag](bool on) { ChooseChartLabelsOn(tag, on); });
        grid->addWidget(box, row++, 0, 1, 2);
    }
    // The chart's data, edited in a window of its own that the button
    // shows and closes.
    mChartEditDataBtn = new QPushButton(platform::localized("Edit Data..."), page);
    mChartEditDataBtn->setEnabled(false);
    connect(mChartEditDataBtn, &QPushButton::clicked, this, [this] { ChooseChartEditData(); });
    grid->addWidget(mChartEditDataBtn, row++, 0, 1, 2, Qt::AlignLeft);
    grid->setRowStretch(row, 1);
    mChartDataObj = std::make_unique<ANChartData>(mainObj());
    ANChartDataTableView* table = mChartDataObj->theList();
    // The flag makes the table a window of its own rather than a part of the page. It stays hidden
    // until the button shows it.
    table->setWindowFlag(Qt::Tool);
    table->setWindowTitle(platform::localized("Chart Data"));
    table->resize(420, 240);
    return page;
}

QWidget* GVInspectorChartPage::chartDataEditorW() const
{
    return mChartDataObj ? mChartDataObj->theList() : nullptr;
}

void GVInspectorChartPage::ChooseChartEditData()
{
    QWidget* window = chartDataEditorW();
    // Without a current chart the button neither opens nor closes the window.
    if (!window || !currentChart(currentSprite()))
        return;
    if (window->isVisible()) {
        window->close();
        return;
    }
    window->show();
    // show alone may leave the window behind others, so it is also brought forward and given the
    // keyboard.
    window->raise();
    window->activateWindow();
}

void GVInspectorChartPage::ChooseChartObjectPopUp(int kind)
{
    // The chart names and records its own steps.
    if (GVGLChart* chart = currentChart(currentSprite()))
        chart->SetChartObjectKind(kind);
}

void GVInspectorChartPage::ChooseChartLabelsOn(int tag, bool on)
{
    GVGLChart* chart = currentChart(currentSprite());
    if (!chart)
        return;
    // Tag 0 is the bar labels, matching the tags set in BuildPage; any other value goes to the
    // key-frame labels.
    if (tag == 0)
        chart->SetBarLabelsOn(on);
    else
        chart->SetKFLabelsOn(on);
}

void GVInspectorChartPage::EnableChartOutlets(GVSprite* s)
{
    // BuildPage creates this pop-up before the other outlets, so null here means the page is not
    // built yet.
    if (!mChartObjectPopUp)
        return;
    GVGLChart* chart = currentChart(s);
    const bool on = chart != nullptr;
    mChartObjectPopUp->setEnabled(on);
    mChartBarLabelsOn->setEnabled(on);
    mChartKFLabelsOn->setEnabled(on);
    mChartEditDataBtn->setEnabled(on);
    if (chart) {
        // findData gives -1 for a kind that is not listed, and the pop-up then shows the first
        // item. The chart's own kind is left as it is.
        const int index = mChartObjectPopUp->findData(chart->gObjectsKind());
        mChartObjectPopUp->setCurrentIndex(index < 0 ? 0 : index);
    }
    // Without a chart both boxes are cleared, whereas the pop-up keeps its last item.
    mChartBarLabelsOn->setChecked(chart && chart->GetBarLabelsOn());
    mChartKFLabelsOn->setChecked(chart && chart->GetKFLabelsOn());
    if (mChartDataObj)
        mChartDataObj->SelectChart(on);
}

// ---- the inspector's entry points on this page ---------------------------------------------

void GVInspector::ChooseChartObjectPopUp(int kind)
{
    mChartPage->ChooseChartObjectPopUp(kind);
}

void GVInspector::ChooseChartLabelsOn(int tag, bool on)
{
    mChartPage->ChooseChartLabelsOn(tag, on);
}

void GVInspector::ChooseChartEditData(QObject*)
{
    // The QObject argument is not used; the page finds the chart through the current sprite.
    mChartPage->ChooseChartEditData();
}
