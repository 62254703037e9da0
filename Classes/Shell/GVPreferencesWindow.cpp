/*
 * Builds a modeless settings dialog and a small download dialog in code, and moves values between
 * their controls and GVPreferences. The constructor creates the controls first and registers
 * handlers with the preferences object afterwards, because those handlers use the controls.
 * OpenPreferencesWindow loads the controls, the Choose methods report single changes while the
 * window is open, and OK, Cancel and Escape all end in ApplyTag, which hands over the control
 * values with a tag. mWellColor and mStepperValue hold the real state behind the well's icon and
 * the width field, and mSettingControls marks colour changes made by the code itself.
 */
#include "Classes/Shell/GVPreferencesWindow.h"
#include "Classes/Document/ANDictionaryKeys.h"

#include "Platform/Localization.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/Tags.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

using platform::localized;

namespace {

// Six significant digits hide the binary noise of stepped values: 6 * 0.1 is held as
// 0.6000000000000001 and shows as 0.6. FieldLineWidth parses with the same locale, so text written
// here reads back even where the system uses a decimal comma.
QString lineWidthText(double value)
{
    // Numbers in fields are always shown in the C locale.
    return QLocale::c().toString(value, 'g', 6);
}

// The well's face: the colour over a checkerboard, so the alpha shows.
QIcon wellIcon(const QColor& color, const QSize& size)
{
    QPixmap pm(size);
    // A new QPixmap has undefined pixels, so it is filled before a painter opens on it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const int cell = 5;
    // The parity of column plus row picks the shade: the square at x 5, y 0 gives 1 + 0, odd, so
    // grey; the one at x 5, y 5 gives 1 + 1, even, so white. Squares that run past the edge are
    // clipped.
    for (int y = 0; y < size.height(); y += cell)
        for (int x = 0; x < size.width(); x += cell)
            p.fillRect(x, y, cell, cell, ((x / cell + y / cell) % 2) ? QColor(200, 200, 200) : Qt::white);
    // The painter blends by default, so a half-transparent colour lets the squares through and an
    // opaque one covers them.
    p.fillRect(pm.rect(), color);
    p.setPen(QColor(90, 90, 90));
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height. Without the
    // -1 the right and bottom edges of a 44 by 16 face would fall at x 44 and y 16, outside the
    // pixmap.
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return QIcon(pm);
}

} // namespace

// prefObj may be null, which leaves a window whose controls are built but store nothing. Otherwise
// it is not owned and must outlive the window, since the destructor still calls it.
GVPreferencesWindow::GVPreferencesWindow(GVPreferences* prefObj, QWidget* parent)
    : QDialog(parent), mPrefObj(prefObj)
{
    setObjectName(QStringLiteral("preferencesWindow"));
    setWindowTitle(localized("Preferences"));
    setModal(false);
    BuildWindow();

    // The controller's own open and apply commands reach this window.
    if (mPrefObj) {
        // These two handlers capture the bare this pointer, so they hold only as long as the
        // window does; the destructor replaces them with empty ones.
        mPrefObj->setWindowHandlers({[this](QObject* sender) { OpenPreferencesWindow(sender); },
                                     [this](QObject* sender) { PreferencesApply(sender); }});
    }
    BuildDownloadWindow();
    if (mPrefObj) {
        // The guarded pointer turns null when the window is destroyed, so a download report that
        // comes later returns early and touches no deleted widget.
        QPointer<GVPreferencesWindow> self(this);
        mPrefObj->setDownloadWindowHandlers(
            {[self](const QString& text, qint64 totalBytes) {
                 if (!self)
                     return;
                 self->updatesDownloadField->setText(text);
                 // Picks the bar's unit along with its range, so this start report has to come
                 // before the progress reports, which divide by mDownloadBarUnit.
                 self->SetDownloadBar(totalBytes, 0);
                 self->updatesDownloadWindow->show();
                 self->updatesDownloadWindow->raise();
                 self->updatesDownloadWindow->activateWindow();
             },
             [self](const QString& text, qint64 receivedBytes) {
                 if (!self)
                     return;
                 self->updatesDownloadField->setText(text);
                 self->updatesDownloadProgressBar->setValue(int(receivedBytes / self->mDownloadBarUnit));
             },
             [self] {
                 if (self)
                     self->updatesDownloadWindow->hide();
             }});
    }
    // Saving the preferences records the tab shown last; before the window
    // was ever opened the stored index stays as it is.
    if (mPrefObj) {
        // The destructor does not take this gatherer back, so the guard is what keeps a later save
        // from reading a deleted tab view.
        QPointer<GVPreferencesWindow> self(this);
        mPrefObj->addStateGatherer([self](platform::Dict& d) {
            if (self && self->mOpenedOnce)
                d[ANKeys::preferencesSelectedTabViewIndex] = self->oPreferencesTabView->currentIndex();
        });
    }
}

GVPreferencesWindow::~GVPreferencesWindow()
{
    if (mPrefObj) {
        mPrefObj->setWindowHandlers({});
        mPrefObj->setDownloadWindowHandlers({});
    }
}

// The dialog is a child of this window and is deleted with it. It is built once and stays hidden
// until a download starts, so later downloads reuse the same widgets and set the range anew.
void GVPreferencesWindow::BuildDownloadWindow()
{
    updatesDownloadWindow = new QDialog(this);
    updatesDownloadWindow->setObjectName(QStringLiteral("updatesDownloadWindow"));
    updatesDownloadWindow->setWindowTitle(localized("Downloading"));
    updatesDownloadWindow->setModal(false);
    auto* layout = new QVBoxLayout(updatesDownloadWindow);
    updatesDownloadField = new QLabel(updatesDownloadWindow);
    updatesDownloadField->setObjectName(QStringLiteral("updatesDownloadField"));
    updatesDownloadField->setMinimumWidth(320);
    updatesDownloadProgressBar = new QProgressBar(updatesDownloadWindow);
    updatesDownloadProgressBar->setObjectName(QStringLiteral("updatesDownloadProgressBar"));
    updatesDownloadProgressBar->setRange(0, 0); // busy until the size is known
    updatesDownloadCancelButton = new QPushButton(localized("Cancel"), updatesDownloadWindow);
    updatesDownloadCancelButton->setObjectName(QStringLiteral("updatesDownloadCancelButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(updatesDownloadCancelButton);
    layout->addWidget(updatesDownloadField);
    layout->addWidget(updatesDownloadProgressBar);
    layout->addLayout(buttons);
    // Shared by the button and the rejected signal. hide() does not emit rejected, so a click on
    // the button does not run the cancel twice.
    const auto cancel = [this] {
        if (mPrefObj)
            mPrefObj->CancelDownload();
        updatesDownloadWindow->hide();
    };
    connect(updatesDownloadCancelButton, &QPushButton::clicked, updatesDownloadWindow, cancel);
    // Closing the window by its title bar stops the download too.
    connect(updatesDownloadWindow, &QDialog::rejected, updatesDownloadWindow, cancel);
}

void GVPreferencesWindow::SetDownloadBar(qint64 totalBytes, qint64 receivedBytes)
{
    // The division keeps both numbers inside an int. A total of 3,000,000,000 bytes gets unit 1024
    // and a range up to 2929687, and 1,500,000,000 received bytes then show as 1464843. A total of
    // zero or less gives the range 0 to 0, which Qt draws as a busy bar.
    mDownloadBarUnit = totalBytes > std::numeric_limits<int>::max() ? 1024 : 1;
    updatesDownloadProgressBar->setRange(0, int(std::max<qint64>(0, totalBytes) / mDownloadBarUnit));
    updatesDownloadProgressBar->setValue(int(receivedBytes / mDownloadBarUnit));
}

// The position in this list is the tag: BuildWindow stores it as the item's data and the
// preferences keep that number. Moving or inserting a title would give stored values another
// meaning; "Every week" is 2.
QStringList GVPreferencesWindow::UpdatesFrequencyTitles()
{
    return {localized("Never"),          localized("Every day"),      localized("Every week"),
            localized("Every month"),    localized("Every 2 months"), localized("Every 3 months"),
            localized("Every 6 months")};
}

// Widgets made here without a parent get one when their layout or tab is put in place. The values
// set at the end are only a starting state, replaced by OpenPreferencesWindow.
void GVPreferencesWindow::BuildWindow()
{
    oPreferencesTabView = new QTabWidget(this);
    oPreferencesTabView->setObjectName(QStringLiteral("oPreferencesTabView"));

    // General.
    auto* general = new QWidget;
    auto* generalForm = new QFormLayout(general);
    generalForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);

    genScrollSpriteDuringPlaybackCheckBox = new QCheckBox(localized("Scroll the score during playback"));
    genScrollSpriteDuringPlaybackCheckBox->setObjectName(QStringLiteral("genScrollSpriteDuringPlaybackCheckBox"));
    generalForm->addRow(QString(), genScrollSpriteDuringPlaybackCheckBox);

    // A button group is no widget and no layout adopts it, so it needs this window as its parent
    // to be deleted.
    genSpritesRulerUnits = new QButtonGroup(this);
    genSpritesRulerUnits->setObjectName(ANKeys::genSpritesRulerUnits);
    auto* unitsRow = new QHBoxLayout;
    auto* ticks = new QRadioButton(localized("Ticks"));
    ticks->setObjectName(QStringLiteral("genSpritesRulerUnitsTicks"));
    auto* seconds = new QRadioButton(localized("Seconds"));
    seconds->setObjectName(QStringLiteral("genSpritesRulerUnitsSeconds"));
    platform::setTag(ticks, kRulerTicks);
    platform::setTag(seconds, kRulerSeconds);
    // The explicit id matters: without one Qt hands out negative ids, and CurrentWindowValues
    // takes a negative id to mean that nothing is checked.
    genSpritesRulerUnits->addButton(ticks, kRulerTicks);
    genSpritesRulerUnits->addButton(seconds, kRulerSeconds);
    unitsRow->addWidget(ticks);
    unitsRow->addWidget(seconds);
    unitsRow->addStretch(1);
    generalForm->addRow(localized("Ruler units:"), unitsRow);

    genSelectionColorWell = new QPushButton;
    genSelectionColorWell->setObjectName(QStringLiteral("genSelectionColorWell"));
    genSelectionColorWell->setIconSize(QSize(44, 16));
    genSelectionColorWell->setFixedSize(64, 26);
    genSelectionColorWell->setToolTip(localized("Colour of the selected objects on the stage"));
    connect(genSelectionColorWell, &QPushButton::clicked, this, &GVPreferencesWindow::OpenSelectionColorPanel);
    generalForm->addRow(localized("Selection color:"), genSelectionColorWell);

    auto* widthRow = new QHBoxLayout;
    widthRow->setSpacing(2);
    genWireframeLineWidth = new QLineEdit;
    genWireframeLineWidth->setObjectName(QStringLiteral("genWireframeLineWidth"));
    auto* validator = new QDoubleValidator(kLineWidthMin, kLineWidthMax, 3, genWireframeLineWidth);
    // Without this the validator would follow the system locale and could refuse the point in
    // "0.5", which lineWidthText writes and FieldLineWidth expects.
    validator->setLocale(QLocale::c());
    validator->setNotation(QDoubleValidator::StandardNotation);
    genWireframeLineWidth->setValidator(validator);
    genWireframeLineWidth->setFixedWidth(64);
    genWireframeLineWidth->setAlignment(Qt::AlignRight);
    // Typing moves the stepper with it, so the next step starts there.
    connect(genWireframeLineWidth, &QLineEdit::textEdited, this, [this] {
        // textEdited fires for typing but not for setText, so loading and stepping do not come
        // back through here. Text that is no usable number leaves the stepper value alone, and
        // typing by itself sends no preview.
        bool ok = false;
        const double v = FieldLineWidth(&ok);
        if (ok)
            mStepperValue = v;
    });
    genWireframeLineWidthStepper = new QWidget;
    genWireframeLineWidthStepper->setObjectName(QStringLiteral("genWireframeLineWidthStepper"));
    auto* stepperLayout = new QVBoxLayout(genWireframeLineWidthStepper);
    stepperLayout->setContentsMargins(0, 0, 0, 0);
    stepperLayout->setSpacing(0);
    for (int dir : {1, -1}) {
        auto* b = new QToolButton(genWireframeLineWidthStepper);
        b->setObjectName(dir > 0 ? QStringLiteral("stepUp") : QStringLiteral("stepDown"));
        b->setArrowType(dir > 0 ? Qt::UpArrow : Qt::DownArrow);
        b->setFixedSize(18, 12);
        // Holding an arrow down repeats clicked, so the width keeps stepping and each step is
        // previewed.
        b->setAutoRepeat(true);
        connect(b, &QToolButton::clicked, this, [this, dir] { StepWireframeLineWidth(dir); });
        stepperLayout->addWidget(b);
    }
    widthRow->addWidget(genWireframeLineWidth);
    widthRow->addWidget(genWireframeLineWidthStepper);
    widthRow->addStretch(1);
    generalForm->addRow(localized("Wireframe line width:"), widthRow);
    oPreferencesTabView->addTab(general, localized("General"));

    // Export.
    auto* exportTab = new QWidget;
    auto* exportLayout = new QVBoxLayout(exportTab);
    oExpSave2DTextAsImageCheckBox = new QCheckBox(localized("Save 2D texts as pictures"));
    oExpSave2DTextAsImageCheckBox->setObjectName(QStringLiteral("oExpSave2DTextAsImageCheckBox"));
    oExpSaveQuickLookPreview = new QCheckBox(localized("Save a preview picture in the document"));
    oExpSaveQuickLookPreview->setObjectName(QStringLiteral("oExpSaveQuickLookPreview"));
    oExpSaveMetadata = new QCheckBox(localized("Save the metadata in the document"));
    oExpSaveMetadata->setObjectName(QStringLiteral("oExpSaveMetadata"));
    exportLayout->addWidget(oExpSave2DTextAsImageCheckBox);
    exportLayout->addWidget(oExpSaveQuickLookPreview);
    exportLayout->addWidget(oExpSaveMetadata);
    exportLayout->addStretch(1);
    oPreferencesTabView->addTab(exportTab, localized("Export"));

    // Updates.
    auto* updates = new QWidget;
    auto* updatesForm = new QFormLayout(updates);
    updatesForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    updatesFrequencyCheckPopUp = new QComboBox;
    updatesFrequencyCheckPopUp->setObjectName(QStringLiteral("updatesFrequencyCheckPopUp"));
    const QStringList titles = UpdatesFrequencyTitles();
    for (int t = 0; t < titles.size(); ++t)
        updatesFrequencyCheckPopUp->addItem(titles[t], t);
    updatesForm->addRow(localized("Check for updates:"), updatesFrequencyCheckPopUp);
    updatesLastCheckDateField = new QLineEdit;
    updatesLastCheckDateField->setObjectName(QStringLiteral("updatesLastCheckDateField"));
    updatesLastCheckDateField->setReadOnly(true);
    updatesLastCheckDateField->setFixedWidth(100);
    updatesForm->addRow(localized("Last check:"), updatesLastCheckDateField);
    oPreferencesTabView->addTab(updates, localized("Updates"));

    // Buttons.
    oCancelButton = new QPushButton(localized("Cancel"));
    oCancelButton->setObjectName(QStringLiteral("cancelButton"));
    platform::setTag(oCancelButton, kCancelTag);
    oOKButton = new QPushButton(localized("OK"));
    oOKButton->setObjectName(QStringLiteral("okButton"));
    platform::setTag(oOKButton, kOKTag);
    oOKButton->setDefault(true);
    oOKButton->setAutoDefault(true);
    // Push buttons in a dialog are auto-default from the start, so a focused Cancel would
    // otherwise take the Enter key from OK.
    oCancelButton->setAutoDefault(false);
    connect(oOKButton, &QPushButton::clicked, this, [this] { PreferencesApply(oOKButton); });
    connect(oCancelButton, &QPushButton::clicked, this, [this] { PreferencesApply(oCancelButton); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(oCancelButton);
    buttons->addWidget(oOKButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(oPreferencesTabView);
    layout->addLayout(buttons);
    setMinimumWidth(440);

    // Both calls need the well and the field to exist, so they come last. With the initial stepper
    // value the field shows "0.5".
    SetWellColor(QColor::fromRgbF(1.0f, 0.5f, 0.0f, 1.0f));
    genWireframeLineWidth->setText(lineWidthText(mStepperValue));
}

void GVPreferencesWindow::OpenPreferencesWindow(QObject*)
{
    if (platform::isPlayer() || !mPrefObj)
        return;
    // Setting the panel's colour below emits currentColorChanged. The flag stops that from being
    // passed on as a choice made by the user.
    mSettingControls = true;
    oPreferencesTabView->setCurrentIndex(mPrefObj->SelectedTabIndex(oPreferencesTabView->count()));
    const GVPreferences::WindowValues v = mPrefObj->GetWindowValues();
    genScrollSpriteDuringPlaybackCheckBox->setChecked(v.scrollSpriteDuringPlayback);
    // A stored tag that no cell carries leaves both cells off.
    if (QAbstractButton* unit = genSpritesRulerUnits->button(v.spritesRulerUnits)) {
        unit->setChecked(true);
    } else {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
        // both are cleared and then restored.
        genSpritesRulerUnits->setExclusive(false);
        for (QAbstractButton* b : genSpritesRulerUnits->buttons())
            b->setChecked(false);
        genSpritesRulerUnits->setExclusive(true);
    }
    SetWellColor(v.selectionColor);
    // The panel exists only after the well was first clicked, and the guarded pointer is null
    // until then.
    if (mColorPanel)
        mColorPanel->setCurrentColor(v.selectionColor);
    // The stepper value is set with the text, so the first click starts from the loaded width and
    // not from one left by an earlier opening.
    mStepperValue = v.wireframeLineWidth;
    genWireframeLineWidth->setText(lineWidthText(v.wireframeLineWidth));
    oExpSave2DTextAsImageCheckBox->setChecked(v.expSave2DTextAsImage);
    oExpSaveQuickLookPreview->setChecked(v.expSaveQuickLookPreview);
    oExpSaveMetadata->setChecked(v.metadataOn);
    updatesLastCheckDateField->setText(mPrefObj->UpdatesLastCheckDateString());
    // An unknown tag, say 9, gives -1 and leaves the box without a selection; CurrentWindowValues
    // then reads 0.
    const int item = updatesFrequencyCheckPopUp->findData(v.updatesFrequency);
    updatesFrequencyCheckPopUp->setCurrentIndex(item);
    mSettingControls = false;
    // From here on the window has real values, so closeEvent may treat closing as Cancel and the
    // gatherer may record the tab.
    mOpenedOnce = true;

    show();
    raise();
    activateWindow();
}

// Returns the typed width, or 0.0 with *ok false when the text is empty, not a number, zero or
// negative. ok is written unconditionally and must not be null.
double GVPreferencesWindow::FieldLineWidth(bool* ok) const
{
    bool parsed = false;
    const double v = QLocale::c().toDouble(genWireframeLineWidth->text().trimmed(), &parsed);
    *ok = parsed && std::isfinite(v) && v > 0.0;
    return *ok ? v : 0.0;
}

GVPreferences::WindowValues GVPreferencesWindow::CurrentWindowValues() const
{
    GVPreferences::WindowValues v;
    v.scrollSpriteDuringPlayback = genScrollSpriteDuringPlaybackCheckBox->isChecked();
    // checkedId is -1 when neither button is on, which happens after loading an unknown tag; ticks
    // are then reported.
    v.spritesRulerUnits = genSpritesRulerUnits->checkedId() < 0 ? kRulerTicks : genSpritesRulerUnits->checkedId();
    v.selectionColor = mWellColor;
    // A field that holds no usable width (empty, zero) keeps the stepper's
    // value: a line width of 0 is not drawable.
    bool ok = false;
    // Deleting "2.5" from the end passes through "2", which typing stores as the stepper value, so
    // the emptied field yields 2.
    const double width = FieldLineWidth(&ok);
    v.wireframeLineWidth = ok ? width : mStepperValue;
    v.expSave2DTextAsImage = oExpSave2DTextAsImageCheckBox->isChecked();
    v.expSaveQuickLookPreview = oExpSaveQuickLookPreview->isChecked();
    v.metadataOn = oExpSaveMetadata->isChecked();
    const QVariant tag = updatesFrequencyCheckPopUp->currentData();
    v.updatesFrequency = tag.isValid() ? tag.toInt() : 0;
    return v;
}

// Any tag other than kOKTag is turned into kCancelTag, so a sender with tag 5 cancels and
// GVPreferences gets only 0 or 1.
void GVPreferencesWindow::PreferencesApply(QObject* sender)
{
    ApplyTag(platform::tag(sender) == kOKTag ? kOKTag : kCancelTag);
}

void GVPreferencesWindow::ApplyTag(int tag)
{
    if (!mPrefObj)
        return;
    // The panel is a window of its own and would otherwise stay open and go on previewing colours
    // after the settings were stored or restored.
    if (mColorPanel)
        mColorPanel->hide();
    // The control values go along for Cancel as well; the tag tells GVPreferences what to do with
    // them.
    mPrefObj->PreferencesApply(tag, CurrentWindowValues());
    // hide() sends no close event, so closeEvent can call this method without being entered again.
    hide();
}

void GVPreferencesWindow::closeEvent(QCloseEvent* event)
{
    // Closing the window leaves nothing half applied: it counts as Cancel,
    // so the stage does not keep showing previews that were never stored.
    if (isVisible() && mOpenedOnce && !platform::isPlayer()) {
        // ApplyTag has already hidden the window, so the event is accepted here and QDialog's own
        // handling, which would call reject(), is skipped.
        ApplyTag(kCancelTag);
        event->accept();
        return;
    }
    QDialog::closeEvent(event);
}

// QDialog calls this for Escape. The base version is not called, so the dialog emits neither
// rejected nor finished; ApplyTag does the hiding.
void GVPreferencesWindow::reject()
{
    ApplyTag(kCancelTag);
}

// Keeps the stored colour and the icon in step and reports nothing, which lets loading use it
// without a preview.
void GVPreferencesWindow::SetWellColor(const QColor& color)
{
    mWellColor = color;
    genSelectionColorWell->setIcon(wellIcon(color, genSelectionColorWell->iconSize()));
}

void GVPreferencesWindow::OpenSelectionColorPanel()
{
    if (!mColorPanel) {
        // The panel stays open beside the window and reports every change,
        // so the stage previews the colour while it is being chosen.
        mColorPanel = new QColorDialog(this);
        mColorPanel->setObjectName(QStringLiteral("selectionColorPanel"));
        mColorPanel->setWindowTitle(localized("Selection color"));
        // With no buttons of its own the panel cannot accept or cancel; that stays with the OK and
        // Cancel of this window.
        mColorPanel->setOptions(QColorDialog::ShowAlphaChannel | QColorDialog::NoButtons |
                                QColorDialog::DontUseNativeDialog);
        mColorPanel->setModal(false);
        connect(mColorPanel, &QColorDialog::currentColorChanged, this, [this](const QColor& c) {
            if (!mSettingControls)
                ChooseSelectionColor(c);
        });
    }
    // The panel may still hold an older colour. Bringing it to the well's colour emits
    // currentColorChanged, which must not count as a choice.
    mSettingControls = true;
    mColorPanel->setCurrentColor(mWellColor);
    mSettingControls = false;
    mColorPanel->show();
    mColorPanel->raise();
}

// An invalid colour is dropped before it reaches the well or the preferences, so the last good one
// stays.
void GVPreferencesWindow::ChooseSelectionColor(const QColor& color)
{
    if (!color.isValid())
        return;
    SetWellColor(color);
    if (mPrefObj)
        mPrefObj->ChooseSelectionColor(color);
}

// Adds the step and then rounds to a whole number of increments. From 0.52, up gives round(6.2) =
// 6, so 0.6, and down gives round(4.2) = 4, so 0.4.
void GVPreferencesWindow::StepWireframeLineWidth(int steps)
{
    // Steps land on whole increments so repeated clicks do not drift.
    double v = std::round(mStepperValue / kLineWidthIncrement + steps) * kLineWidthIncrement;
    // At 10.0 a step up computes 10.1 and stays at 10.0; at 0.1 a step down computes 0 and stays
    // at 0.1.
    v = std::clamp(v, kLineWidthMin, kLineWidthMax);
    ChooseWireframeLineWidth(v);
}

// Takes the value as given, since the range is applied in StepWireframeLineWidth; other callers
// must pass a width within it. setText does not emit textEdited, so the field does not answer
// back.
void GVPreferencesWindow::ChooseWireframeLineWidth(double value)
{
    mStepperValue = value;
    genWireframeLineWidth->setText(lineWidthText(value));
    if (mPrefObj)
        mPrefObj->ChooseWireframeLineWidth(value);
}
