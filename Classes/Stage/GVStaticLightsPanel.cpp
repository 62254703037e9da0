// The fixed-lights panel of GVStaticLights: its window, table and
// controls, and the actions they send.
#include "Classes/Stage/GVStaticLights.h"

#include "Classes/Document/AnimoraAdditions.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANStageKey.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Controls/ANDragValueField.h"
#include "Classes/Controls/ANColorWell.h"
#include "Classes/Stage/ANSliderStaticLights.h"
#include "Classes/Stage/ANStepperStaticLights.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Stage/GVStaticLightsField.h"
#include "Classes/Stage/GVStaticLightsTableView.h"
#include "Platform/Localization.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/Resources.h"
#include "Platform/UI/InputMapping.h"
#include "Platform/UI/UiServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPushButton>
#include <QVBoxLayout>

#include <GL/gl.h>

#include <algorithm>
#include <set>

namespace {

// Builds the panel and turns its signals into changes of the light dictionaries, which are the one
// source of truth. An edit of the selected light is written with setSelectedValue or
// setSelectedComponent, and afterEdit then refills the table, sends the light to GL and redraws
// the stage. A change of selection goes the other way, from the dictionary into the controls
// through SetAllFields. Controls and dictionary entries are matched by numeric tags. mReloading is
// set while code changes the table, so that the table's own signals are not taken for user edits.
const QString kLightsPanelOn = QStringLiteral("on");
const QString kLightsPanelName = QStringLiteral("name");
const QString kLightsPanelKind = QStringLiteral("kind");
const QString kLightsPanelPosition = QStringLiteral("position");
const QString kLightsPanelTarget = QStringLiteral("target");

// An unknown kind gives an empty name, which ReloadTable takes as a row without an icon.
QString lightsPanelIconNameForKind(int kind)
{
    switch (kind) {
    case kLightSun: return QStringLiteral("icn_light_sun");
    case kLightBulb: return QStringLiteral("icn_light_bulb_big");
    case kLightSpot: return QStringLiteral("icn_light_spot");
    default: return QString();
    }
}

// Covers only the plain numbers. The position and target tags 1600 to 1605 are components of a
// vector and are dealt with by the callers before they ask here; other tags give an empty key,
// which callers treat as nothing to do.
QString lightsPanelNumberKeyForTag(int tag)
{
    switch (tag) {
    case 1606: return QStringLiteral("spotAngle");
    case 1607: return QStringLiteral("focus");
    case 1608: return QStringLiteral("decayConstant");
    case 1613: return QStringLiteral("decayLinear");
    case 1614: return QStringLiteral("decayQuadratic");
    default: return QString();
    }
}

// The global ambient well has tag 0 and so gets no key here, because its colour does not belong to
// a light.
QString lightsPanelColorKeyForTag(int tag)
{
    switch (tag) {
    case 1609: return QStringLiteral("colorAmbient");
    case 1610: return QStringLiteral("colorDiffuse");
    case 1611: return QStringLiteral("colorSpecular");
    default: return QString();
    }
}

// A button that keeps the modifiers of its last press: the restore button
// reads Option from the click itself.
class ModifierButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    Qt::KeyboardModifiers pressModifiers() const { return mModifiers; }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        mModifiers = event->modifiers();
        QPushButton::mousePressEvent(event);
    }
    // Option counts if it is held at the press or at the release. The modifiers are stored before
    // the base call because clicked is emitted from inside it, and its handler reads them at once.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        mModifiers |= event->modifiers();
        QPushButton::mouseReleaseEvent(event);
    }
    // A keyboard press replaces the modifiers, so those of an earlier mouse click don't carry
    // over.
    void keyPressEvent(QKeyEvent* event) override
    {
        mModifiers = event->modifiers();
        QPushButton::keyPressEvent(event);
    }

private:
    Qt::KeyboardModifiers mModifiers;
};

} // namespace

// ---- window ----------------------------------------------------------------------------

QWidget* GVStaticLights::panel()
{
    if (platform::isPlayer())
        return nullptr;
    if (!mPanel)
        makePanel();
    return mPanel.get();
}

void GVStaticLights::OpenPanel()
{
    if (QWidget* w = panel()) {
        w->show();
        w->raise();
    }
}

// The window owns every outlet through Qt parentage, and mPanel owns the window. SetAllFields and
// DisableAllFields test only theList and then use the other outlets unchecked, so all of them have
// to be made in this one method, before anything fills the fields.
void GVStaticLights::makePanel()
{
    auto window = std::make_unique<QWidget>(nullptr, Qt::Tool);
    QWidget* w = window.get();
    w->setObjectName(QStringLiteral("staticLightsPanel"));
    w->setWindowTitle(platform::localized("Fixed Lights"));
    auto* layout = new QVBoxLayout(w);

    theList = new GVStaticLightsTableView(this, w);
    theList->setMinimumHeight(150);
    layout->addWidget(theList);
    QObject::connect(theList, &QTableWidget::itemSelectionChanged, this, [this] {
        if (mReloading)
            return;
        const QModelIndexList rows = theList->selectionModel()->selectedRows();
        int row = -1;
        // The current row can be one that was just taken out of a multiple selection. In that case
        // the first row still selected stands in; with nothing selected the result stays -1.
        if (!rows.isEmpty()) {
            row = theList->currentRow();
            if (!theList->selectionModel()->isRowSelected(row, QModelIndex()))
                row = rows.first().row();
        }
        // Set directly and not through setMSelectedRow, which would clear the table and reduce a
        // multiple selection to one row.
        m_mSelectedRow = row;
        tableViewSelectionDidChange();
    });
    // itemChanged also fires when code fills the cells, hence the mReloading test. Only the on and
    // name columns lead to a change of the light.
    QObject::connect(theList, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (mReloading || !item)
            return;
        const QString column = theList->identifierOf(item->column());
        if (column == kLightsPanelOn)
            setObjectValue(column, item->row(), item->checkState() == Qt::Checked);
        else if (column == kLightsPanelName)
            setObjectValue(column, item->row(), item->text());
    });

    // Two buttons a row: the panel also sits in the narrow inspector.
    auto* buttons = new QGridLayout;
    addButton = new QPushButton(platform::localized("Add"), w);
    deleteButton = new QPushButton(platform::localized("Delete"), w);
    saveDefaultButton = new QPushButton(platform::localized("Save as Default"), w);
    // Kept in a local of its own type because the member is a plain QPushButton, which has no
    // pressModifiers.
    auto* restore = new ModifierButton(platform::localized("Restore Defaults"), w);
    restoreDefaultButton = restore;
    int placed = 0;
    for (QPushButton* b : {addButton, deleteButton, saveDefaultButton, restoreDefaultButton}) {
        b->setAutoDefault(false);
        // The running count gives row and column: buttons 0 to 3 land at (0,0), (0,1), (1,0) and
        // (1,1).
        buttons->addWidget(b, placed / 2, placed % 2);
        ++placed;
    }
    QObject::connect(addButton, &QPushButton::clicked, this, [this] { AddStaticLight(); });
    QObject::connect(deleteButton, &QPushButton::clicked, this, [this] { DeleteStaticLight(); });
    QObject::connect(saveDefaultButton, &QPushButton::clicked, this, [this] { ChooseSaveToDefault(); });
    QObject::connect(restoreDefaultButton, &QPushButton::clicked, this,
                     [restore, this] { ChooseRestoreDefaultStaticLights(restore->pressModifiers()); });
    layout->addLayout(buttons);

    auto* top = new QHBoxLayout;
    onCheck = new QCheckBox(platform::localized("On"), w);
    // clicked is emitted for the user only, not for setChecked, so SetAllFields can update the box
    // without starting an edit.
    QObject::connect(onCheck, &QCheckBox::clicked, this, [this](bool on) { ChooseOn(on); });
    kindPopUp = new QComboBox(w);
    const char* kinds[] = {"Sun", "Bulb", "Spot"};
    // The loop index is at once the kind number, the caption index and the item data, so the
    // captions must stay in the order of the kind numbers. SetAllFields finds an item by its data,
    // not by its position.
    for (int kind = 0; kind < 3; ++kind)
        kindPopUp->addItem(QIcon(platform::pathForResource(lightsPanelIconNameForKind(kind), QStringLiteral("png"))),
                           platform::localized(kinds[kind]), kind);
    // activated, like clicked above, is not sent for a change made by code. It is sent when the
    // user picks the kind already shown, and ChooseKind then writes that kind's preset values
    // again.
    QObject::connect(kindPopUp, &QComboBox::activated, this,
                     [this](int index) { ChooseKind(kindPopUp->itemData(index).toInt()); });
    top->addWidget(onCheck);
    top->addWidget(kindPopUp, 1);
    layout->addLayout(top);

    auto* grid = new QGridLayout;
    int row = 0;
    // Makes one grid row of slider, field and stepper. The tag decides which dictionary value the
    // row edits, so it must agree with sliderForTag and the key lookups. Tag, controller, field
    // and stepper are all set before awakeFromNib runs.
    const auto makeSlider = [&](int tag, const char* caption) {
        auto* slider = new ANSliderStaticLights(w);
        slider->setText(platform::localized(caption));
        slider->setTag(tag);
        slider->setStaticLightsObj(this);
        auto* field = new GVStaticLightsField(w);
        field->setFixedWidth(80);
        slider->setField(field);
        slider->setArrow(new ANStepperStaticLights(w));
        slider->awakeFromNib();
        grid->addWidget(slider, row, 0);
        grid->addWidget(field, row, 1);
        grid->addWidget(slider->arrow(), row, 2);
        ++row;
        return slider;
    };
    posXSlider = makeSlider(1600, "Position X");
    posYSlider = makeSlider(1601, "Position Y");
    posZSlider = makeSlider(1602, "Position Z");
    tarXSlider = makeSlider(1603, "Target X");
    tarYSlider = makeSlider(1604, "Target Y");
    tarZSlider = makeSlider(1605, "Target Z");
    spotAngleSlider = makeSlider(1606, "Spot Angle");
    focusSlider = makeSlider(1607, "Focus");
    decayConstantSlider = makeSlider(1608, "Constant Decay");
    decayLinearSlider = makeSlider(1613, "Linear Decay");
    decayQuadraticSlider = makeSlider(1614, "Quadratic Decay");
    // Each slider is linked to the other two axes of the same point; position and target stay
    // separate groups.
    posXSlider->setBrothers(posYSlider, posZSlider);
    posYSlider->setBrothers(posXSlider, posZSlider);
    posZSlider->setBrothers(posXSlider, posYSlider);
    tarXSlider->setBrothers(tarYSlider, tarZSlider);
    tarYSlider->setBrothers(tarXSlider, tarZSlider);
    tarZSlider->setBrothers(tarXSlider, tarYSlider);
    layout->addLayout(grid);

    auto* colors = new QGridLayout;
    const auto makeWell = [&](int tag, const char* caption, int column) {
        auto* well = new ANColorWell(mColorPanel, w);
        well->setTag(tag);
        colors->addWidget(new QLabel(platform::localized(caption), w), 0, column);
        colors->addWidget(well, 1, column);
        return well;
    };
    colorAmbient = makeWell(1609, "Ambient", 0);
    colorDiffuse = makeWell(1610, "Diffuse", 1);
    colorSpecular = makeWell(1611, "Specular", 2);
    // Tag 0 and a connection of its own: this colour goes to ChooseColorGlobalAmbient and needs no
    // selected light.
    colorGlobalAmbient = makeWell(0, "Global Ambient", 3);
    for (ANColorWell* well : {colorAmbient, colorDiffuse, colorSpecular})
        QObject::connect(well, &ANColorWell::colorChosen, this,
                         [this](ANColorWell* chosen) { ChooseColor(chosen->tag(), chosen->color()); });
    QObject::connect(colorGlobalAmbient, &ANColorWell::colorChosen, this,
                     [this](ANColorWell* chosen) { ChooseColorGlobalAmbient(chosen->color()); });
    // Filled here because SetAllFields and DisableAllFields only touch the three wells of a light.
    colorGlobalAmbient->setColor(AnimoraAdditions::RGBAColorFromString(mColorGlobalAmbient));
    layout->addLayout(colors);
    layout->addStretch(1);

    mPanel = std::move(window);
    // A light may have been selected before the panel existed. ReloadTable marks its row with the
    // signals muted, so the fields have to be filled explicitly afterwards.
    ReloadTable();
    if (GetSelectedLightDict())
        SetAllFields();
    else
        DisableAllFields();
}

// Before the panel is made the members are null, so even a valid tag gives null. Callers test the
// result for that reason.
ANSliderStaticLights* GVStaticLights::sliderForTag(int tag) const
{
    switch (tag) {
    case 1600: return posXSlider;
    case 1601: return posYSlider;
    case 1602: return posZSlider;
    case 1603: return tarXSlider;
    case 1604: return tarYSlider;
    case 1605: return tarZSlider;
    case 1606: return spotAngleSlider;
    case 1607: return focusSlider;
    case 1608: return decayConstantSlider;
    case 1613: return decayLinearSlider;
    case 1614: return decayQuadraticSlider;
    default: return nullptr;
    }
}

// ---- table -----------------------------------------------------------------------------

void GVStaticLights::setMSelectedRow(int row)
{
    // A row outside the list counts as no selection: with four lights, row 4 becomes -1.
    m_mSelectedRow = row >= 0 && row < static_cast<int>(mTableLightsArray.size()) ? row : -1;
    if (theList) {
        // Clearing and setting the row would each send a selection signal, the first with no row
        // at all. They are muted, and the fields are refreshed once at the end, which also covers
        // a row that was already selected.
        mReloading = true;
        theList->clearSelection();
        if (m_mSelectedRow >= 0) {
            theList->setCurrentCell(m_mSelectedRow, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        mReloading = false;
    }
    tableViewSelectionDidChange();
}

void GVStaticLights::ReloadTable()
{
    if (!theList)
        return;
    // Setting items, check states and rows emits the same signals as a user edit, so the handlers
    // stay muted until the table is complete.
    mReloading = true;
    const int rows = static_cast<int>(mTableLightsArray.size());
    theList->clearSelection();
    theList->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        const platform::Value& v = mTableLightsArray[static_cast<size_t>(r)];
        // An entry that is not a dictionary still takes a row, shown as off, without icon or name,
        // so that table rows and list indexes stay equal.
        const platform::Dict d = v.isDict() ? v.toDict() : platform::Dict();
        // Rows are counted from 1 for the user and from 0 in the list.
        auto* num = new QTableWidgetItem(QString::number(r + 1));
        num->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        theList->setItem(r, 0, num);
        auto* on = new QTableWidgetItem;
        on->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        on->setCheckState(platform::dictGet(d, kLightsPanelOn).boolValue() ? Qt::Checked : Qt::Unchecked);
        theList->setItem(r, 1, on);
        auto* icon = new QTableWidgetItem;
        icon->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        const QString iconName = lightsPanelIconNameForKind(platform::dictGet(d, kLightsPanelKind).intValue());
        if (!iconName.isEmpty())
            icon->setIcon(QIcon(platform::pathForResource(iconName, QStringLiteral("png"))));
        theList->setItem(r, 2, icon);
        const platform::Value& name = platform::dictGet(d, kLightsPanelName);
        auto* nameItem = new QTableWidgetItem(name.isString() ? name.toString() : QString());
        nameItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        theList->setItem(r, 3, nameItem);
    }
    // Only the one remembered row is selected again, so a multiple selection shrinks to it after a
    // refill.
    if (m_mSelectedRow >= 0 && m_mSelectedRow < rows)
        theList->setCurrentCell(m_mSelectedRow, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    mReloading = false;
}

// The dictionary is copied, changed and put back into the list. An entry that was not a dictionary
// is replaced by one holding just this value. A name is only stored, while a switch of "on" also
// reaches GL and the stage.
void GVStaticLights::setObjectValue(const QString& column, int row, const platform::Value& value)
{
    if (row < 0 || row >= static_cast<int>(mTableLightsArray.size()) || column.isEmpty())
        return;
    platform::Value& entry = mTableLightsArray[static_cast<size_t>(row)];
    platform::Dict d = entry.isDict() ? entry.toDict() : platform::Dict();
    d[column] = value;
    entry = std::move(d);
    if (column == kLightsPanelOn) {
        // Keeps the panel's box in step with the table. setChecked does not emit clicked, so
        // ChooseOn is not run a second time.
        if (row == m_mSelectedRow && onCheck)
            onCheck->setChecked(value.boolValue());
        // The row that was switched, selected or not.
        SetTableLightToOpenGL(row);
        redrawStage();
    }
    // The edited cell shows the value already; the table is not refilled
    // here because its items are still inside their own change.
}

void GVStaticLights::tableViewSelectionDidChange()
{
    if (GetSelectedLightDict())
        SetAllFields();
    else
        DisableAllFields();
    // The icons belong to the selected light, so a change of selection alone changes the picture.
    redrawStage();
}

bool GVStaticLights::ForwardKeyToStage(QKeyEvent* event)
{
    // Keys that give no text, such as a lone Shift, are not forwarded. True is returned only when
    // the key has gone to the document controller.
    if (!m_mDocObj || !event || event->text().isEmpty())
        return false;
    m_mDocObj->keyDown(GVGLView::StageKeyFromEvent(event));
    return true;
}

// ---- fields ----------------------------------------------------------------------------

void GVStaticLights::SetAllFields()
{
    if (platform::isPlayer() || !theList)
        return;
    const platform::Dict* d = GetSelectedLightDict();
    if (!d) {
        DisableAllFields();
        return;
    }
    const int kind = platform::dictGet(*d, kLightsPanelKind).intValue();
    // Which controls are enabled depends on the kind: a sun has a target but no decay, a bulb has
    // decay but no target, and a spot has both plus angle and focus. This comes before the values
    // are set, because disabling a slider empties its field and would wipe a value just written.
    onCheck->setEnabled(true);
    kindPopUp->setEnabled(true);
    for (ANColorWell* well : {colorAmbient, colorDiffuse, colorSpecular})
        well->setEnabled(true);
    for (ANSliderStaticLights* s : {posXSlider, posYSlider, posZSlider})
        s->setEnabled(true);
    for (ANSliderStaticLights* s : {tarXSlider, tarYSlider, tarZSlider})
        s->setEnabled(kind == kLightSun || kind == kLightSpot);
    spotAngleSlider->setEnabled(kind == kLightSpot);
    focusSlider->setEnabled(kind == kLightSpot);
    for (ANSliderStaticLights* s : {decayConstantSlider, decayLinearSlider, decayQuadraticSlider})
        s->setEnabled(kind != kLightSun);

    onCheck->setChecked(platform::dictGet(*d, kLightsPanelOn).boolValue());
    // findData gives -1 for a kind that is not in the list, which leaves the pop-up without a
    // current item.
    const int item = kindPopUp->findData(kind);
    kindPopUp->setCurrentIndex(item);
    for (int tag : {1600, 1601, 1602, 1603, 1604, 1605, 1606, 1607, 1608, 1613, 1614})
        sliderForTag(tag)->setFloatValue(GetFixedParameter(tag));
    for (ANColorWell* well : {colorAmbient, colorDiffuse, colorSpecular}) {
        const platform::Value& c = platform::dictGet(*d, lightsPanelColorKeyForTag(well->tag()));
        // A light that stores no colour string shows a fully transparent well.
        well->setColor(c.isString() ? AnimoraAdditions::RGBAColorFromString(c.toString()) : QColor(0, 0, 0, 0));
    }
}

// Only the controls are reset. Neither setChecked nor setCurrentIndex triggers the handlers
// connected in makePanel, so no light is switched off or changed in kind by this.
void GVStaticLights::DisableAllFields()
{
    if (platform::isPlayer() || !theList)
        return;
    onCheck->setEnabled(false);
    onCheck->setChecked(false);
    kindPopUp->setEnabled(false);
    kindPopUp->setCurrentIndex(0);
    // Disabling a slider empties its field.
    for (int tag : {1600, 1601, 1602, 1603, 1604, 1605, 1606, 1607, 1608, 1613, 1614})
        sliderForTag(tag)->setEnabled(false);
    for (ANColorWell* well : {colorAmbient, colorDiffuse, colorSpecular}) {
        well->setEnabled(false);
        well->setColor(Qt::white);
    }
}

// A point is stored as the string of a rectangle, with x, y and width holding x, y and z. The
// remainder by 3 picks the axis for both points: tag 1604 gives 4 % 3 = 1, the y of the target. A
// point that is missing or not a string reads as 0.
float GVStaticLights::GetFixedParameter(int tag) const
{
    const platform::Dict* d = GetSelectedLightDict();
    if (!d)
        return 0.0f;
    if (tag >= 1600 && tag <= 1605) {
        const platform::Value& v = platform::dictGet(*d, tag <= 1602 ? kLightsPanelPosition : kLightsPanelTarget);
        if (!v.isString())
            return 0.0f;
        const QRectF r = AnimoraAdditions::RectFromString(v.toString());
        const double values[3] = {r.x(), r.y(), r.width()};
        return static_cast<float>(values[(tag - 1600) % 3]);
    }
    const QString key = lightsPanelNumberKeyForTag(tag);
    return key.isEmpty() ? 0.0f : platform::dictGet(*d, key).floatValue();
}

// ---- actions ---------------------------------------------------------------------------

void GVStaticLights::redrawStage()
{
    if (m_mDocObj)
        m_mDocObj->DrawAllGLViews();
}

void GVStaticLights::afterListReplaced()
{
    // Forgotten before the table is refilled, otherwise ReloadTable would select the old row
    // number in a list that holds other lights.
    m_mSelectedRow = -1;
    ReloadTable();
    if (theList) {
        mReloading = true;
        theList->clearSelection();
        mReloading = false;
    }
    DisableAllFields();
}

// Every edit of the selected light ends here, after the dictionary has been written. GL gets the
// light before the redraw, so the new picture already shows the change. The sliders and wells are
// not refreshed, so an edit that alters more than its own control calls SetAllFields too.
void GVStaticLights::afterEdit()
{
    ReloadTable();
    SetSelectedTableLightToOpenGL();
    redrawStage();
}

// Changes the stored dictionary only; callers follow with afterEdit once all their values are in,
// so several writes cost one update.
void GVStaticLights::setSelectedValue(const QString& key, const platform::Value& value)
{
    if (!GetSelectedLightDict())
        return;
    platform::Value& entry = mTableLightsArray[static_cast<size_t>(m_mSelectedRow)];
    platform::Dict d = entry.toDict();
    d[key] = value;
    entry = std::move(d);
}

void GVStaticLights::setSelectedComponent(const QString& key, int component, float value)
{
    const platform::Dict* d = GetSelectedLightDict();
    if (!d)
        return;
    const platform::Value& v = platform::dictGet(*d, key);
    QRectF r = v.isString() ? AnimoraAdditions::RectFromString(v.toString()) : QRectF(0, 0, 0, 0);
    switch (component) {
    // The rectangle is moved, not resized, because its width is the z value. With the point (1500,
    // 1000, 1000), moving x to 1400 keeps z at 1000, while setLeft would hold the right edge at
    // 2500 and turn z into 1100.
    case 0: r.moveLeft(value); break;
    case 1: r.moveTop(value); break;
    default: r.setWidth(value); break;
    }
    setSelectedValue(key, AnimoraAdditions::StringFromRect(r));
}

void GVStaticLights::AddStaticLight()
{
    const size_t before = mTableLightsArray.size();
    AddDefaultStaticLight1();
    // AddDefaultStaticLight1 returns nothing, so an unchanged size is the sign that no light was
    // added.
    if (mTableLightsArray.size() == before)
        return; // full: the beep said so
    const int last = static_cast<int>(mTableLightsArray.size()) - 1;
    // Without any records the whole list is sent; otherwise the new last light is enough, since
    // the rows before it keep their units.
    if (m_mGVLights.empty())
        SetAllTableLightsToOpenGL();
    else
        SetTableLightToOpenGL(last);
    // The table needs the new row before setMSelectedRow can make it current.
    ReloadTable();
    setMSelectedRow(last);
    m_mTotTableLights = static_cast<int>(mTableLightsArray.size());
    redrawStage();
}

void GVStaticLights::DeleteStaticLight()
{
    if (mTableLightsArray.empty())
        return;
    std::set<int> rows;
    // All rows marked in the table are deleted, not just the one the fields show. The remembered
    // row is used when the table has no selection or does not exist.
    if (theList) {
        for (const QModelIndex& index : theList->selectionModel()->selectedRows())
            rows.insert(index.row());
    }
    if (rows.empty() && m_mSelectedRow >= 0)
        rows.insert(m_mSelectedRow);
    if (rows.empty())
        return;
    // Goes from the highest row down so that the remaining numbers stay valid. For rows 1 and 3,
    // erasing 1 first would move the light of row 3 to row 2.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (*it < 0 || *it >= static_cast<int>(mTableLightsArray.size()))
            continue;
        mTableLightsArray.erase(mTableLightsArray.begin() + *it);
        m_mTotTableLights = static_cast<int>(mTableLightsArray.size());
        moveUsedLights(-1);
    }
    m_mSelectedRow = -1;
    ReloadTable();
    const int remaining = static_cast<int>(mTableLightsArray.size());
    // A light's GL unit follows from its row, so the lights after a deleted one have moved to
    // other units and the whole list is sent again.
    SetAllTableLightsToOpenGL();
    if (remaining > 0) {
        // Selects the light that moved into the first gap, or the last one when the end was
        // deleted: removing rows 1 and 3 of five selects row 1, and removing row 2 of three
        // selects row 1 as well.
        const int select = std::min(*rows.begin(), remaining - 1);
        // The fields are refreshed whether or not the row is the one
        // selected before.
        setMSelectedRow(select);
    } else {
        setMSelectedRow(-1);
    }
    redrawStage();
}

void GVStaticLights::ChooseSaveToDefault()
{
    // The document controller's host is used when none was set directly; without a host or its
    // preferences nothing is saved.
    ANDocumentHost* host = m_mMainObj ? m_mMainObj : (m_mDocObj ? m_mDocObj->mMainObj() : nullptr);
    GVPreferences* prefs = host ? host->oPrefObj() : nullptr;
    if (!prefs)
        return;
    // The global ambient colour is stored with the list, and any defaults saved earlier are
    // replaced as a whole.
    prefs->mPrefDict()[QStringLiteral("staticLightsDict")] =
        platform::Dict{{QStringLiteral("staticLightsList"), mTableLightsArray},
                       {QStringLiteral("colorGlobalAmbientStr"), GetColorGlobalAmbient()}};
    prefs->SavePreferences();
}

void GVStaticLights::ChooseRestoreDefaultStaticLights(Qt::KeyboardModifiers modifiers)
{
    // Remembered now because installing the new list resets the selection.
    const int remembered = m_mSelectedRow;
    if (platform::input::isOptionDown(modifiers)) {
        inEveryView([] { glEnable(GL_LIGHTING); });
        AllocateGVLights();
        // The list is emptied first, so the two bulbs become rows 0 and 1 and nothing of the
        // former list stays.
        replaceList({});
        AddDefaultStaticLight1();
        AddDefaultStaticLight2();
        SetAllTableLightsToOpenGL();
        afterListReplaced();
    } else {
        SetDefaultLights();
    }
    const int rows = static_cast<int>(mTableLightsArray.size());
    if (remembered >= 0) {
        // Rows 0 and 1 are kept and a higher row falls back to 0. If the saved defaults hold a
        // single light, a remembered row 1 ends as no selection. Nothing is selected if nothing
        // was before.
        const int select = remembered <= 1 ? remembered : 0;
        setMSelectedRow(select < rows ? select : -1);
    }
    redrawStage();
}

void GVStaticLights::ChooseOn(bool on)
{
    if (!GetSelectedLightDict())
        return;
    setSelectedValue(kLightsPanelOn, on);
    afterEdit();
}

void GVStaticLights::ChooseKind(int kind)
{
    if (!GetSelectedLightDict())
        return;
    // The new kind also brings preset values. A sun gets a fresh position, target, constant decay
    // and spot angle, whereas a bulb or a spot changes only its spot angle and stays where it is.
    setSelectedValue(kLightsPanelKind, kind);
    const auto four = [](double a, double b, double c, double d) {
        return AnimoraAdditions::StringFromRect(QRectF(a, b, c, d));
    };
    switch (kind) {
    case kLightSun:
        setSelectedValue(kLightsPanelPosition, four(1500, 1000, 1000, 0));
        setSelectedValue(kLightsPanelTarget, four(0, 0, 0, 0));
        setSelectedValue(QStringLiteral("decayConstant"), 1.0);
        setSelectedValue(QStringLiteral("spotAngle"), 360.0);
        break;
    case kLightBulb: setSelectedValue(QStringLiteral("spotAngle"), 360.0); break;
    case kLightSpot: setSelectedValue(QStringLiteral("spotAngle"), 60.0); break;
    default: break;
    }
    // Needed besides afterEdit because the kind changes which controls are enabled, and the
    // presets change values whose sliders the user did not touch.
    SetAllFields();
    afterEdit();
}

void GVStaticLights::ChooseColor(int tag, const QColor& color)
{
    const QString key = lightsPanelColorKeyForTag(tag);
    if (key.isEmpty() || !GetSelectedLightDict())
        return;
    // The colour is brought to RGB first, as a colour picked in another model such as HSV is
    // stored as an RGBA string too.
    setSelectedValue(key, AnimoraAdditions::RGBAString(color.toRgb()));
    afterEdit();
}

void GVStaticLights::ChooseColorGlobalAmbient(const QColor& color)
{
    // This colour is kept outside the light dictionaries, so no selection is needed and afterEdit
    // is not called; each view's context gets it directly.
    mColorGlobalAmbient = AnimoraAdditions::RGBAString(color.toRgb());
    inEveryView([this] { ApplyGlobalAmbientInCurrentContext(); });
    if (colorGlobalAmbient)
        colorGlobalAmbient->setColor(color);
    redrawStage();
}

void GVStaticLights::ChoosePosition(ANDragValueSlider* sender)
{
    chooseComponent(sender, 1600, kLightsPanelPosition);
}

void GVStaticLights::ChooseTarget(ANDragValueSlider* sender)
{
    chooseComponent(sender, 1603, kLightsPanelTarget);
}

// The offset from firstTag is the axis: tag 1604 with firstTag 1603 writes component 1, the y of
// the target. A tag outside the three is ignored, so a position control can't change the target.
void GVStaticLights::chooseComponent(ANDragValueSlider* sender, int firstTag, const QString& key)
{
    if (!sender || !GetSelectedLightDict() || sender->tag() < firstTag || sender->tag() > firstTag + 2)
        return;
    const float v = sender->floatValue();
    // When the value comes from another control with the same tag, the slider is brought to it;
    // the sender itself is not set again.
    if (ANSliderStaticLights* s = sliderForTag(sender->tag()); s && s != sender)
        s->setFloatValue(v);
    setSelectedComponent(key, sender->tag() - firstTag, v);
    afterEdit();
}

namespace {
// Lets through only a sender whose tag fits the action. The writing itself stays in
// SetValueToSprite.
void chooseNumber(GVStaticLights* lights, ANDragValueSlider* sender, int tag)
{
    if (!sender || sender->tag() != tag)
        return;
    lights->SetValueToSprite(sender);
}
} // namespace

void GVStaticLights::ChooseSpotAngle(ANDragValueSlider* sender) { chooseNumber(this, sender, 1606); }
void GVStaticLights::ChooseFocus(ANDragValueSlider* sender) { chooseNumber(this, sender, 1607); }
void GVStaticLights::ChooseDecayConstant(ANDragValueSlider* sender) { chooseNumber(this, sender, 1608); }
void GVStaticLights::ChooseDecayLinear(ANDragValueSlider* sender) { chooseNumber(this, sender, 1613); }
void GVStaticLights::ChooseDecayQuadratic(ANDragValueSlider* sender) { chooseNumber(this, sender, 1614); }

// Points go to chooseComponent through ChoosePosition or ChooseTarget, since only one part of
// their string changes. The other tags replace a whole number in the dictionary, and a tag without
// a key, such as the colour tag 1609, changes nothing.
void GVStaticLights::SetValueToSprite(ANDragValueSlider* control)
{
    if (!control)
        return;
    const int tag = control->tag();
    if (tag >= 1600 && tag <= 1602) {
        ChoosePosition(control);
        return;
    }
    if (tag >= 1603 && tag <= 1605) {
        ChooseTarget(control);
        return;
    }
    const QString key = lightsPanelNumberKeyForTag(tag);
    if (key.isEmpty() || !GetSelectedLightDict())
        return;
    const float v = control->floatValue();
    if (ANSliderStaticLights* s = sliderForTag(tag); s && s != control)
        s->setFloatValue(v);
    setSelectedValue(key, static_cast<double>(v));
    afterEdit();
}
