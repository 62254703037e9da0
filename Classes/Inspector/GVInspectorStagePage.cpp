// The inspector's stage tab: the stage size and TV safe area, the
// background's colours and picture fill, the antialiasing of the stage
// views, the master volume and the animation of media while editing.
//
// The stage size, TV safe area and background belong to the document, so
// each change is an undo step that puts back a snapshot of them; the
// other controls are the program's settings and keep no history.
#include "Classes/Inspector/GVInspectorStagePage.h"

#include "Classes/Inspector/ANSlider.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Inspector/InspectorCodes.h"

#include "Classes/Controls/ANColorWell.h"
#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANParameterCodes.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Objects/ANBackground.h"
#include "Classes/Objects/GVGLSong.h"
#include "Classes/Stage/GVGLView.h"
#include "Platform/Localization.h"
#include "Platform/UndoManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QStandardItemModel>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Sizes offered by the size pop-up; the first item only names it.
const char* const kStageSizeTitles[] = {"320 x 240", "640 x 480", "720 x 576", "800 x 600",
                                        "1024 x 768", "1280 x 720", "1920 x 1080"};
// A title's position is the fill mode stored with its item, so "Fit" carries 1 and "Stretch"
// carries 3. Reordering the titles would change the mode each one applies.
const char* const kStageMapFillTitles[] = {"Natural Size", "Fit", "Fill", "Stretch", "Repeat", "Tiles", "Mirrored Tiles"};
// Each count is also its item's data, which RefreshStageOutlets compares with the highest count
// allowed.
constexpr int kStageAntialiasCounts[] = {2, 4, 6, 8};
constexpr QSize kStageImageWellSize(64, 48);
// The pages can be wider than the palette: the stage controls keep to
// its width so none is cut off.
constexpr int kStageValueWidth = 104;
// Derived from the palette's width, so the background group follows if the palette is resized.
constexpr int kStageGroupWidth = GVInspector::kInspectorPaletteWidth - 20;

// Brings stored components into the 0 to 1 range that QColor::fromRgbF accepts: 1.5 becomes 1,
// -0.2 becomes 0, and NaN or infinity becomes 0. A non-finite alpha therefore shows as fully
// transparent.
QColor stageColorOf(const std::array<float, 4>& c)
{
    auto unit = [](float v) { return std::isfinite(v) ? std::clamp(double(v), 0.0, 1.0) : 0.0; };
    return QColor::fromRgbF(float(unit(c[0])), float(unit(c[1])), float(unit(c[2])), float(unit(c[3])));
}

// Selects the item that carries the given data, wherever it stands in the list. A value no item
// carries leaves the present choice as it is. The null test lets refreshes run before the page is
// built.
void stageSelectData(QComboBox* box, int data)
{
    if (!box)
        return;
    const QSignalBlocker block(box);
    const int index = box->findData(data);
    if (index >= 0)
        box->setCurrentIndex(index);
}

} // namespace

// EndStageStep uses this to drop steps that changed nothing. A value added to StageState must be
// compared here as well, or a change to it alone would leave no undo step.
bool GVInspectorStagePage::StageState::operator==(const StageState& o) const
{
    return size == o.size && tvSize == o.tvSize && tvOn == o.tvOn && colorFillMode == o.colorFillMode
        && colors == o.colors && angle == o.angle && mapFillMode == o.mapFillMode;
}

// ---- building ---------------------------------------------------------------------------------

QWidget* GVInspectorStagePage::BuildPage(ANColorPanel* colorPanel)
{
    // The fields and the duration slider are made before BuildStageControls runs, because the
    // picture well made there is handed the height field and the duration's field.
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    // The tag is captured by value because the connection outlives this call. It tells
    // WriteStageField which field to read. Editing also finishes when a field merely loses focus;
    // if the stage state is then unchanged, the undo step is dropped.
    auto addField = [&](int row, int tag) {
        grid->addWidget(new QLabel(inspectorcodes::caption(tag), page), row, 0);
        auto* field = new QLineEdit(page);
        field->setProperty("tag", tag);
        grid->addWidget(field, row, 1);
        connect(field, &QLineEdit::editingFinished, this, [this, tag] { WriteStageField(tag); });
        return field;
    };
    mStageWidthField = addField(0, paramcode::kStageWidth);
    mStageHeightField = addField(1, paramcode::kStageHeight);
    mTVAreaWidthField = addField(2, paramcode::kTVAreaWidth);
    mTVAreaHeightField = addField(3, paramcode::kTVAreaHeight);
    auto* durationGrid = new QGridLayout;
    grid->addLayout(durationGrid, 4, 0, 1, 2);
    mAnimationDurationSlider = AddSliderRow(page, durationGrid, 0, paramcode::kDocumentDuration,
                                            inspectorcodes::caption(paramcode::kDocumentDuration), false);
    // The document's duration needs no selection, unlike the sprites' rows.
    mAnimationDurationSlider->setEnabled(true);
    mAnimationDurationUnitsField = new QLabel(page);
    durationGrid->addWidget(mAnimationDurationUnitsField, 0, 4);
    // The units may have been set before the label existed, when the setter could only store them;
    // calling it again now fills in the label.
    SetMeasurementUnits(mMeasurementUnits);
    int row = 5;
    // The row goes in by reference and comes back as the first free one, which then takes the
    // spare height so the controls stay at the top.
    BuildStageControls(page, grid, row, colorPanel);
    grid->setRowStretch(row, 1);
    return page;
}

// Adds its rows from the given row on and advances it past them. The page's fields must exist
// already, and the closing refresh needs all the controls made here, so a new control belongs
// before that call.
void GVInspectorStagePage::BuildStageControls(QWidget* page, QGridLayout* grid, int& row, ANColorPanel* colorPanel)
{
    mStageSizePopUp = new QComboBox(page);
    mStageSizePopUp->addItem(platform::localized("Size Presets"));
    for (const char* title : kStageSizeTitles)
        mStageSizePopUp->addItem(QString::fromLatin1(title));
    // QComboBox emits activated for the user's choices only, so filling the pop-up or setting its
    // index in code does not resize the stage.
    connect(mStageSizePopUp, &QComboBox::activated, this, [this](int index) {
        ChooseBackgroundSizePopUp(mStageSizePopUp->itemText(index));
        // The pop-up offers sizes; it does not show one.
        const QSignalBlocker block(mStageSizePopUp);
        mStageSizePopUp->setCurrentIndex(0);
    });
    mStageSizePopUp->setMaximumWidth(kStageValueWidth);
    grid->addWidget(new QLabel(platform::localized("Size"), page), row, 0);
    grid->addWidget(mStageSizePopUp, row++, 1, Qt::AlignLeft);

    auto* tv = new QCheckBox(platform::localized("Show TV Safe Area"), page);
    // QCheckBox emits clicked for the user's clicks but not for setChecked, so a refresh that sets
    // the box does not come back as a choice and an undo step.
    connect(tv, &QCheckBox::clicked, this, [this](bool on) { ChooseShowStageTVSafeArea(on); });
    grid->addWidget(tv, row++, 0, 1, 2);
    mStageShowTVSafeArea = tv;

    // Background: the colour fill and its page, then the picture.
    auto* background = new QGroupBox(platform::localized("Background"), page);
    background->setMaximumWidth(kStageGroupWidth);
    auto* bgrid = new QGridLayout(background);
    int brow = 0;
    // Each item carries the background's own fill mode (what documents
    // store), whatever the order the items are listed in.
    mBackgroundColorPopUp = new QComboBox(background);
    const std::pair<const char*, int> modes[] = {{"No Color", ANBackground::kColorNone},
                                                 {"Single Color", ANBackground::kColorUnique},
                                                 {"Gradient", ANBackground::kColorGradient}};
    for (const auto& [title, mode] : modes)
        mBackgroundColorPopUp->addItem(platform::localized(title), mode);
    // Passes the item's data and not its index: "No Color" is listed first, at index 0, but
    // carries mode 2.
    connect(mBackgroundColorPopUp, &QComboBox::activated, this,
            [this](int index) { ChooseBackgroundColorPopUp(mBackgroundColorPopUp->itemData(index).toInt()); });
    bgrid->addWidget(mBackgroundColorPopUp, brow++, 0, 1, 3);

    // One page per fill mode, at the mode's index.
    mBackgroundColorTabView = new GVColorTabView(background);
    auto* single = new QWidget;
    auto* sgrid = new QGridLayout(single);
    auto* gradient = new QWidget;
    auto* ggrid = new QGridLayout(gradient);
    const char* wellTitles[] = {"Color", "From", "To"};
    // Unit 0 is the single colour and sits alone on its page; units 1 and 2 are the gradient's
    // ends, in rows 0 and 1 of the other page. The tag carries the unit to ChooseBackgroundColor,
    // which uses it as the index of the background's colour.
    for (int unit = 0; unit < 3; ++unit) {
        auto* well = new ANColorWell(colorPanel, unit == 0 ? single : gradient);
        well->setTag(unit);
        connect(well, &ANColorWell::colorChosen, this, [this](ANColorWell* w) { ChooseBackgroundColor(w); });
        mBackgroundColorWells[size_t(unit)] = well;
        QGridLayout* g = unit == 0 ? sgrid : ggrid;
        const int r = unit == 0 ? 0 : unit - 1;
        g->addWidget(new QLabel(platform::localized(wellTitles[unit]), well->parentWidget()), r, 0);
        g->addWidget(well, r, 1);
    }
    mBackgroundColorAngleSlider = new QSlider(Qt::Horizontal, gradient);
    mBackgroundColorAngleSlider->setRange(0, 360);
    mBackgroundColorAngleField = new QLineEdit(gradient);
    mBackgroundColorAngleField->setProperty("tag", paramcode::kBackgroundColorAngle);
    mBackgroundColorAngleField->setFixedWidth(48);
    // A slider drag is one step; a key or wheel step is one each.
    connect(mBackgroundColorAngleSlider, &QSlider::sliderPressed, this, [this] { BeginStageStep(); });
    connect(mBackgroundColorAngleSlider, &QSlider::sliderReleased, this,
            [this] { EndStageStep(platform::localized("Set Background Gradient Angle")); });
    // While the slider is held, sliderPressed has already opened the step, so only the angle is
    // applied here and sliderReleased closes it. A drag from 10 to 90 degrees is thus undone in
    // one go back to 10. Any other change opens and closes its own step.
    connect(mBackgroundColorAngleSlider, &QSlider::valueChanged, this, [this](int degrees) {
        const bool dragging = mBackgroundColorAngleSlider->isSliderDown();
        if (!dragging)
            BeginStageStep();
        ChooseBackgroundColorAngle(degrees);
        if (!dragging)
            EndStageStep(platform::localized("Set Background Gradient Angle"));
    });
    connect(mBackgroundColorAngleField, &QLineEdit::editingFinished, this,
        [this] { WriteStageField(paramcode::kBackgroundColorAngle); });
    ggrid->addWidget(new QLabel(platform::localized("Angle"), gradient), 2, 0);
    ggrid->addWidget(mBackgroundColorAngleSlider, 2, 1);
    ggrid->addWidget(mBackgroundColorAngleField, 2, 2);
    // The pages below are added in the order single, gradient, empty, and the mode is used
    // directly as the page index. If the modes were renumbered, the wrong page would show, so the
    // build stops here instead.
    static_assert(ANBackground::kColorUnique == 0 && ANBackground::kColorGradient == 1 && ANBackground::kColorNone == 2);
    mBackgroundColorTabView->addWidget(single);
    mBackgroundColorTabView->addWidget(gradient);
    mBackgroundColorTabView->addWidget(new QWidget);
    bgrid->addWidget(mBackgroundColorTabView, brow++, 0, 1, 3);

    // The well gets the field pointers as they are now, so BuildPage has to set them before it
    // calls this method.
    auto* imageWell = new GVBackgroundImageView(mInspector, background);
    imageWell->setStageSizeHeightField(mStageHeightField);
    if (mAnimationDurationSlider)
        imageWell->setAnimationDurationField(mAnimationDurationSlider->field());
    mBackgroundImageWell = imageWell;
    mBackgroundImageWell->setFixedSize(kStageImageWellSize);
    mBackgroundImageWell->setFrameShape(QFrame::StyledPanel);
    mBackgroundImageWell->setAlignment(Qt::AlignCenter);
    mBackgroundImagePopUp = new QComboBox(background);
    // The item's data is the fill mode itself, which lets RefreshStageOutlets find the item from
    // the picture's fillMode.
    for (int m = 0; m < int(std::size(kStageMapFillTitles)); ++m)
        mBackgroundImagePopUp->addItem(platform::localized(kStageMapFillTitles[m]), m);
    connect(mBackgroundImagePopUp, &QComboBox::activated, this,
            [this](int index) { ChooseBackgroundImagePopUp(mBackgroundImagePopUp->itemData(index).toInt()); });
    auto* options = new QPushButton(platform::localized("Options..."), background);
    connect(options, &QPushButton::clicked, this, [this] { ChooseOpenBackgroundOptionsWindow(); });
    mBackgroundTexOptionBtn = options;
    // The well spans two rows, with the pop-up and the options button stacked at its right, hence
    // the step of two in the row count.
    bgrid->addWidget(mBackgroundImageWell, brow, 0, 2, 1);
    bgrid->addWidget(mBackgroundImagePopUp, brow, 1, 1, 2);
    bgrid->addWidget(options, brow + 1, 1, 1, 2);
    brow += 2;
    grid->addWidget(background, row++, 0, 1, 2, Qt::AlignLeft);

    // Antialiasing of the stage views.
    auto* antialias = new QCheckBox(platform::localized("Antialias"), page);
    // The member is set first because ChooseAntialiasOn takes no argument and reads the new
    // setting from it.
    connect(antialias, &QCheckBox::clicked, this, [this](bool on) {
        mAntialiasCheck = on;
        ChooseAntialiasOn();
    });
    mAntialiasCheckBox = antialias;
    mAntialiasPopUpMenu = new QComboBox(page);
    // RefreshStageOutlets disables single counts through their QStandardItem, which needs a model
    // of this class. The pop-up is the model's parent and deletes it.
    mAntialiasPopUpMenu->setModel(new QStandardItemModel(mAntialiasPopUpMenu));
    for (int count : kStageAntialiasCounts)
        mAntialiasPopUpMenu->addItem(platform::localized("%1 Samples").arg(count), count);
    connect(mAntialiasPopUpMenu, &QComboBox::activated, this,
            [this](int index) { ChooseAntialiasPopUp(mAntialiasPopUpMenu->itemData(index).toInt()); });
    mAntialiasPopUpMenu->setMaximumWidth(kStageValueWidth);
    grid->addWidget(antialias, row, 0);
    grid->addWidget(mAntialiasPopUpMenu, row++, 1, Qt::AlignLeft);

    // Sound and media.
    mStageMasterVolumeSlider = new QSlider(Qt::Horizontal, page);
    mStageMasterVolumeSlider->setRange(0, 255);
    // valueChanged also fires during a drag, so the volume follows the handle. Code that sets the
    // slider blocks its signals to keep from coming back here.
    connect(mStageMasterVolumeSlider, &QSlider::valueChanged, this,
            [this](int volume) { ChooseMasterVolume(float(volume)); });
    mStageMasterVolumeSlider->setMaximumWidth(kStageValueWidth);
    grid->addWidget(new QLabel(platform::localized("Volume"), page), row, 0);
    grid->addWidget(mStageMasterVolumeSlider, row++, 1, Qt::AlignLeft);
    auto* animate = new QCheckBox(platform::localized("Animate Media While Editing"), page);
    connect(animate, &QCheckBox::clicked, this, [this](bool on) { ChooseAnimateMediaOn(on); });
    mAnimateMediaCheckBox = animate;
    grid->addWidget(animate, row++, 0, 1, 2);

    // Comes last so that every control made above starts out showing the document's values and the
    // current settings.
    RefreshStageOutlets();
}

ANColorWell* GVInspectorStagePage::BackgroundColorWell(int unit) const
{
    // The wells cover units 0 to 2; any other unit gives null rather than reading past the array.
    return unit >= 0 && unit < 3 ? mBackgroundColorWells[size_t(unit)] : nullptr;
}

// ---- undo of the document's stage values -------------------------------------------------------

std::optional<GVInspectorStagePage::StageState> GVInspectorStagePage::CaptureStageState() const
{
    // An empty result means there is no document; EndStageStep then records nothing and
    // RestoreStageState changes nothing.
    GVGLManager* doc = mainObj() ? mainObj()->mDocObj() : nullptr;
    if (!doc)
        return std::nullopt;
    StageState st;
    st.size = doc->mDocStageSize();
    st.tvSize = doc->mStageTVSize();
    st.tvOn = doc->mStageTVOn();
    // Without a background the colour values keep the defaults of StageState, while the sizes are
    // still captured.
    if (ANBackground* bg = mainObj()->oBackgroundObj()) {
        st.colorFillMode = bg->mColorFillMode();
        for (int unit = 0; unit < 3; ++unit)
            st.colors[size_t(unit)] = bg->mColor(unit);
        st.angle = bg->mColorAngle();
        // The fill mode belongs to the picture, so it is captured only when there is one. The
        // picture itself is not part of the snapshot.
        if (bg->IsTexture() && bg->mTexture())
            st.mapFillMode = bg->mTexture()->fillMode;
    }
    return st;
}

// Puts a snapshot back and registers the state it replaces, so the restore can itself be reversed.
// If the stage went from 640 x 480 to 800 x 600, undoing captures 800 x 600 before setting 640 x
// 480 again. The name is passed along so that both directions carry the same title.
void GVInspectorStagePage::RestoreStageState(const StageState& state, const QString& name)
{
    GVGLManager* doc = mainObj() ? mainObj()->mDocObj() : nullptr;
    // Has to be taken before the first setter runs, since it serves both as the state to return to
    // and as the measure of what differs.
    const std::optional<StageState> now = CaptureStageState();
    if (!doc || !now)
        return;
    if (platform::UndoManager* um = ANUndo::sharedUndoManager()) {
        um->registerUndo(this, [this, before = *now, name] { RestoreStageState(before, name); });
        um->setActionName(name);
    }
    // The stage window is resized along with the document's size, so this is skipped when only
    // other values differ.
    if (now->size != state.size) {
        doc->setMDocStageSize(state.size);
        doc->SetStageWindowSize(state.size);
    }
    doc->setMStageTVSize(state.tvSize);
    doc->setMStageTVOn(state.tvOn);
    if (ANBackground* bg = mainObj()->oBackgroundObj()) {
        if (now->colorFillMode != state.colorFillMode)
            bg->SetColorFillMode(state.colorFillMode);
        // Colours are compared unit by unit and only those that differ are set, from their raw
        // components rather than the clamped ones shown in the wells.
        for (int unit = 0; unit < 3; ++unit)
            if (now->colors[size_t(unit)] != state.colors[size_t(unit)])
                bg->SetColorComponents(state.colors[size_t(unit)], unit);
        bg->SetColorAngle(state.angle);
        // A fill mode is put back only if the snapshot holds one, it differs, and the background
        // has a picture now; the picture may have gone since the snapshot was taken.
        if (state.mapFillMode >= 0 && now->mapFillMode != state.mapFillMode && bg->IsTexture())
            bg->SetFillMode(state.mapFillMode);
    }
    // The setters above change the document, not the controls, so the page is brought up to date
    // at the end.
    RefreshStageOutlets();
}

// Opens an undo step. Steps can nest: only the outermost call takes the snapshot, so inner changes
// join the step already open. Each call needs a matching EndStageStep, or later changes would be
// taken for part of this step.
void GVInspectorStagePage::BeginStageStep()
{
    if (mStageStepDepth++ == 0)
        mStageStepBefore = CaptureStageState();
}

// Closes a step and records it if it was the outermost one. With two open, the first call lowers
// the depth from 2 to 1 and returns; the second reaches 0 and registers the snapshot under its own
// name. A call with no step open does nothing.
void GVInspectorStagePage::EndStageStep(const QString& name)
{
    if (mStageStepDepth == 0 || --mStageStepDepth > 0)
        return;
    const std::optional<StageState> before = std::move(mStageStepBefore);
    // Moving from an optional leaves it holding a value, so it is emptied explicitly before the
    // next step.
    mStageStepBefore.reset();
    const std::optional<StageState> now = CaptureStageState();
    // Choosing what is already set, such as the current stage size, leaves no entry in the
    // history.
    if (!before || !now || *before == *now)
        return;
    if (platform::UndoManager* um = ANUndo::sharedUndoManager()) {
        um->registerUndo(this, [this, b = *before, name] { RestoreStageState(b, name); });
        um->setActionName(name);
    }
}

// ---- choosers ---------------------------------------------------------------------------------

void GVInspectorStagePage::ChooseBackgroundSizePopUp(const QString& title)
{
    // "1024 x 768" splits at its spaces into "1024", "x" and "768", so the width is part 0 and the
    // height part 2. Titles must keep this form. A part that is not a whole number reads as 0 and
    // is raised to 1.
    const QStringList parts = title.split(QLatin1Char(' '));
    GVGLManager* doc = mainObj() ? mainObj()->mDocObj() : nullptr;
    if (parts.size() < 3 || !doc)
        return;
    // A stage is at least one pixel each way.
    const QSizeF size(std::max(1, parts.at(0).toInt()), std::max(1, parts.at(2).toInt()));
    BeginStageStep();
    // The page's fields are set directly because this method does not end in a refresh.
    SetStageWidthField(float(size.width()));
    SetStageHeightField(float(size.height()));
    // The document's stored size and the stage window's size are set by separate calls, here as in
    // RestoreStageState; both are needed to keep them equal.
    doc->setMDocStageSize(size);
    doc->SetStageWindowSize(size);
    EndStageStep(platform::localized("Set Stage Size"));
}

// The user's way to switch the area, with an undo step whose name tells the direction.
// SetShowTVSafeArea does the same without history.
void GVInspectorStagePage::ChooseShowStageTVSafeArea(bool show)
{
    GVGLManager* doc = mainObj() ? mainObj()->mDocObj() : nullptr;
    if (!doc)
        return;
    BeginStageStep();
    doc->setMStageTVOn(show);
    mShowTVSafeArea = show;
    EndStageStep(platform::localized(show ? "Show TV Safe Area" : "Hide TV Safe Area"));
}

void GVInspectorStagePage::ChooseBackgroundColorPopUp(int mode)
{
    // The mode doubles as the page index, and the page changes even when there is no background to
    // set.
    if (mBackgroundColorTabView && mode >= 0 && mode < mBackgroundColorTabView->count())
        mBackgroundColorTabView->setCurrentIndex(mode);
    ANBackground* bg = mainObj() ? mainObj()->oBackgroundObj() : nullptr;
    if (!bg || mode < 0 || mode > 2)
        return;
    BeginStageStep();
    bg->SetColorFillMode(mode);
    EndStageStep(platform::localized("Set Background Color Mode"));
}

void GVInspectorStagePage::ChooseBackgroundColor(ANColorWell* well)
{
    ANBackground* bg = mainObj() ? mainObj()->oBackgroundObj() : nullptr;
    // The tag is used as the colour's index, so a well with a tag outside 0 to 2 is ignored.
    if (!bg || !well || well->tag() < 0 || well->tag() > 2)
        return;
    BeginStageStep();
    bg->SetColor(well->color(), well->tag());
    EndStageStep(platform::localized("Set Background Color"));
}

// Applies an angle without opening an undo step. The slider's handlers put the step around it,
// which keeps a drag from recording each degree it passes. Setting the field's text does not emit
// editingFinished, so WriteStageField is not run in return.
void GVInspectorStagePage::ChooseBackgroundColorAngle(int degrees)
{
    if (mBackgroundColorAngleField)
        mBackgroundColorAngleField->setText(QString::number(degrees));
    if (ANBackground* bg = mainObj() ? mainObj()->oBackgroundObj() : nullptr)
        bg->SetColorAngle(float(degrees));
}

void GVInspectorStagePage::ChooseBackgroundImagePopUp(int fillMode)
{
    ANBackground* bg = mainObj() ? mainObj()->oBackgroundObj() : nullptr;
    // The fill mode is the picture's, so without a picture there is nothing to set and no step is
    // opened.
    if (!bg || !bg->IsTexture())
        return;
    BeginStageStep();
    bg->SetFillMode(fillMode);
    EndStageStep(platform::localized("Set Background Picture Fill"));
}

void GVInspectorStagePage::ChooseOpenBackgroundOptionsWindow()
{
    if (ANBackground* bg = mainObj() ? mainObj()->oBackgroundObj() : nullptr)
        bg->OpenOptionWindow(nullptr);
}

// Applies the setting held in mAntialiasCheck; it does not toggle it, so callers store the new
// state first.
void GVInspectorStagePage::ChooseAntialiasOn()
{
    // Every stage view of the document takes a pixel format of the new
    // setting.
    gAntialiasOn = mAntialiasCheck;
    // Comes after the global setting is written, so the views are updated under the new value.
    if (GVGLManager* doc = mainObj() ? mainObj()->mDocObj() : nullptr)
        doc->SetAntialiasToViews();
    RefreshStageOutlets();
}

void GVInspectorStagePage::ChooseAntialiasPopUp(int samples)
{
    // Choosing the current count again would only update every view for nothing.
    if (samples == gAntialiasSamples)
        return;
    gAntialiasSamples = samples;
    mAntialiasPopUp = samples;
    // The count is also kept in the preferences' dictionary; the on/off switch is not stored there
    // by this page.
    if (GVPreferences* prefs = mainObj() ? mainObj()->oPrefObj() : nullptr)
        prefs->mPrefDict()[QStringLiteral("antialiasSamples")] = platform::Value(samples);
    // Updates the views for the new count by the same route as the switch, which also refreshes
    // the controls. The switch itself keeps its state.
    ChooseAntialiasOn();
}

// Sets the switch and the global setting but, unlike ChooseAntialiasOn, does not have the
// document's views updated.
void GVInspectorStagePage::SetAntialiasCheck(bool on)
{
    mAntialiasCheck = on;
    gAntialiasOn = on;
    RefreshStageOutlets();
}

// Enables or disables the switch and the pop-up together; the pop-up additionally needs the switch
// to be on.
void GVInspectorStagePage::EnableAntialiasCheckAndPopUp(bool enabled)
{
    mAntialiasControlsEnabled = enabled;
    RefreshStageOutlets();
}

// Limits the pop-up to the counts up to maxSamples: with 4, the items for 2 and 4 can be chosen
// and those for 6 and 8 are greyed. Below 2 both controls are disabled, and a later, higher
// maximum does not enable them again; EnableAntialiasCheckAndPopUp does.
void GVInspectorStagePage::EnableAntialiasPopUpMenuItems(int maxSamples)
{
    mAntialiasMaxItem = maxSamples;
    if (maxSamples < 2) {
        // No multisampling at all: the switch goes off and stays off.
        mAntialiasControlsEnabled = false;
        // Refreshes the controls itself, so this branch can return without another refresh.
        SetAntialiasCheck(false);
        return;
    }
    RefreshStageOutlets();
}

// Changes only the count shown; the global count and the views stay as they are. A count not
// offered, such as 16, leaves the pop-up's selection alone.
void GVInspectorStagePage::SetAntialiasPopUp(int samples)
{
    mAntialiasPopUp = samples;
    RefreshStageOutlets();
}

void GVInspectorStagePage::ChooseMasterVolume(float volume)
{
    // The range is that of the slider, so 300 is stored as 255 and -5 as 0, in the page and in the
    // global volume alike.
    mMasterVolume = std::clamp(volume, 0.0f, 255.0f);
    gMasterVolume = mMasterVolume;
}

// Sets the volume from code. A non-finite value counts as full volume, 255. The slider's signals
// are blocked because it holds whole numbers: 127.6 stays 127.6 in the page while the slider shows
// 128, and an unblocked signal would write the 128 back.
void GVInspectorStagePage::SetMasterVolumeSlider(float volume)
{
    ChooseMasterVolume(std::isfinite(volume) ? volume : 255.0f);
    if (mStageMasterVolumeSlider) {
        const QSignalBlocker block(mStageMasterVolumeSlider);
        mStageMasterVolumeSlider->setValue(int(std::lround(mMasterVolume)));
    }
}

void GVInspectorStagePage::ChooseAnimateMediaOn(bool on)
{
    mAnimateMediaCheck = on;
    if (!mainObj())
        return;
    mainObj()->setMAnimateMediaOn(on);
    // A running clock takes one tick at once, so media follow the switch.
    GVGLManager* doc = mainObj()->mDocObj();
    ANAnimation* clock = doc ? doc->mAnimationObj() : nullptr;
    // A stopped clock is left alone. A running one is switched off around the update and on again
    // after it, so it ends in the state it had.
    if (clock && clock->mAnimationOn()) {
        clock->setMAnimationOn(false);
        clock->UpdateScreen();
        clock->setMAnimationOn(true);
    }
}

// Sets the switch from code: unlike ChooseAnimateMediaOn it gives the clock no tick, but it does
// refresh the check box.
void GVInspectorStagePage::SetAnimateMediaCheck(bool on)
{
    mAnimateMediaCheck = on;
    if (mainObj())
        mainObj()->setMAnimateMediaOn(on);
    RefreshStageOutlets();
}

// ---- setters from the document ---------------------------------------------------------------

void GVInspectorStagePage::SetStageWidthField(float width)
{
    // The page keeps the full value while the field shows whole pixels, cut and not rounded: 719.9
    // appears as 719. The document is not changed here.
    mStageSize.setWidth(width);
    if (mStageWidthField)
        mStageWidthField->setText(QString::number(std::trunc(double(width))));
}

void GVInspectorStagePage::SetStageHeightField(float height)
{
    mStageSize.setHeight(height);
    if (mStageHeightField)
        mStageHeightField->setText(QString::number(std::trunc(double(height))));
}

void GVInspectorStagePage::SetStageTVAreaFields(const QSizeF& size)
{
    // Unlike the stage size, the page's own copy is cut to whole pixels too, so 600.7 by 440.2 is
    // kept and shown as 600 by 440.
    mTVAreaSize = QSizeF(std::trunc(size.width()), std::trunc(size.height()));
    if (mTVAreaWidthField)
        mTVAreaWidthField->setText(QString::number(mTVAreaSize.width()));
    if (mTVAreaHeightField)
        mTVAreaHeightField->setText(QString::number(mTVAreaSize.height()));
}

// Carries a typed value to the document. The tag picks the field to read and the name of the undo
// step; a tag with no case here returns before a step is opened.
void GVInspectorStagePage::WriteStageField(int tag)
{
    QLineEdit* field = nullptr;
    const char* name = "Set Stage Size";
    switch (tag) {
    case paramcode::kStageWidth: field = mStageWidthField; break;
    case paramcode::kStageHeight: field = mStageHeightField; break;
    case paramcode::kBackgroundColorAngle:
        field = mBackgroundColorAngleField;
        name = "Set Background Gradient Angle";
        break;
    case paramcode::kTVAreaWidth:
    case paramcode::kTVAreaHeight:
        field = tag == paramcode::kTVAreaWidth ? mTVAreaWidthField : mTVAreaHeightField;
        name = "Set TV Safe Area Size";
        break;
    default: return;
    }
    if (!field)
        return;
    bool ok = false;
    // The C locale keeps the decimal point a point whatever the system's language. Text that is
    // not a finite number is written as 0.
    const double v = QLocale::c().toDouble(field->text().trimmed(), &ok);
    // A typed value is one step of the document's history.
    BeginStageStep();
    mInspector->WriteValue(mInspector->WriteContext({}), tag, ok && std::isfinite(v) ? float(v) : 0.0f);
    // The angle has a slider beside its field, so both are reloaded from the background after the
    // write.
    if (tag == paramcode::kBackgroundColorAngle)
        RefreshStageOutlets();
    EndStageStep(platform::localized(name));
}

// Takes frames and keeps them as frames; only the slider is converted, at 60 frames a second. 150
// frames show as 2.5 when counting in seconds and as 150 otherwise.
void GVInspectorStagePage::SetAnimationDurationField(float frames)
{
    mAnimationDurationField = frames;
    if (mAnimationDurationSlider)
        mAnimationDurationSlider->setFloatValue(IsCountingInSeconds() ? frames / 60.0f : frames);
}

void GVInspectorStagePage::SetShowTVSafeArea(bool show)
{
    mShowTVSafeArea = show;
    // The document must have the new flag before the refresh, which reads it back and would
    // otherwise restore the old one.
    if (GVGLManager* doc = mainObj() ? mainObj()->mDocObj() : nullptr)
        doc->setMStageTVOn(show);
    RefreshStageOutlets();
}

void GVInspectorStagePage::SetMeasurementUnits(int units)
{
    // 1 means seconds and any other value ticks. Only the label changes here; the slider's number
    // is converted when SetAnimationDurationField next runs.
    mMeasurementUnits = units;
    if (mAnimationDurationUnitsField)
        mAnimationDurationUnitsField->setText(platform::localized(units == 1 ? "Seconds" : "Ticks"));
}

void GVInspectorStagePage::SetBackgroundImageField(const QString& path)
{
    // The path is only stored; the thumbnail the refresh draws comes from the background's own
    // picture.
    mBackgroundImageField = path;
    RefreshStageOutlets();
}

void GVInspectorStagePage::SetStageBackgroundOutlets(ANBackground* background)
{
    // The argument serves as a test only: null leaves the controls alone, and otherwise the
    // refresh reads the main object's background.
    if (!background)
        return;
    RefreshStageOutlets();
}

// Loads the controls from the document, the background and the page's settings. It opens no undo
// step, and it blocks the signals of the sliders, pop-ups and check boxes so that showing a value
// is not taken for choosing it. Controls not yet built are skipped, so setters may call it early.
void GVInspectorStagePage::RefreshStageOutlets()
{
    GVGLManager* doc = mainObj() ? mainObj()->mDocObj() : nullptr;
    ANBackground* bg = mainObj() ? mainObj()->oBackgroundObj() : nullptr;
    // Without a document the fields and the TV switch keep the values last set.
    if (doc) {
        SetStageWidthField(float(doc->mDocStageSize().width()));
        SetStageHeightField(float(doc->mDocStageSize().height()));
        mShowTVSafeArea = doc->mStageTVOn();
        SetStageTVAreaFields(doc->mStageTVSize());
    }
    if (mStageShowTVSafeArea) {
        const QSignalBlocker block(mStageShowTVSafeArea);
        mStageShowTVSafeArea->setChecked(mShowTVSafeArea);
    }

    if (bg) {
        const int mode = bg->mColorFillMode();
        stageSelectData(mBackgroundColorPopUp, mode);
        if (mBackgroundColorTabView && mode >= 0 && mode < mBackgroundColorTabView->count())
            mBackgroundColorTabView->setCurrentIndex(mode);
        for (int unit = 0; unit < 3; ++unit)
            if (ANColorWell* well = mBackgroundColorWells[size_t(unit)])
                well->setColor(stageColorOf(bg->mColor(unit)));
        const float angle = bg->mColorAngle();
        // Clamping first keeps the conversion within int, as converting a float beyond its range
        // is undefined; a non-finite angle becomes 0. The fraction is cut, and the slider stops at
        // its own limits: an angle of 400 puts it at 360 while the field shows 400.
        const int degrees = std::isfinite(angle) ? int(std::clamp(angle, -1e9f, 1e9f)) : 0;
        if (mBackgroundColorAngleSlider) {
            const QSignalBlocker block(mBackgroundColorAngleSlider);
            mBackgroundColorAngleSlider->setValue(degrees);
        }
        if (mBackgroundColorAngleField)
            mBackgroundColorAngleField->setText(QString::number(degrees));
    }
    // The picture controls only with a picture; without one its options
    // window closes.
    const bool textured = bg && bg->IsTexture();
    if (mBackgroundImageWell) {
        const QImage thumbnail = textured ? bg->GetTextureThumbnail(QSizeF(kStageImageWellSize)) : QImage();
        // The well stays open to a dropped or pasted picture; the picture's
        // controls beside it wait for one.
        mBackgroundImageWell->setPixmap(thumbnail.isNull() ? QPixmap() : QPixmap::fromImage(thumbnail));
    }
    if (mBackgroundImagePopUp) {
        mBackgroundImagePopUp->setEnabled(textured);
        // Having a picture and having its texture object are tested separately, since the fill
        // mode is read through the pointer.
        if (textured && bg->mTexture())
            stageSelectData(mBackgroundImagePopUp, bg->mTexture()->fillMode);
    }
    if (mBackgroundTexOptionBtn)
        mBackgroundTexOptionBtn->setEnabled(textured);
    if (bg && !textured)
        bg->CloseOptionWindow();

    if (mAntialiasCheckBox) {
        const QSignalBlocker block(mAntialiasCheckBox);
        mAntialiasCheckBox->setChecked(mAntialiasCheck);
        mAntialiasCheckBox->setEnabled(mAntialiasControlsEnabled);
    }
    if (mAntialiasPopUpMenu) {
        stageSelectData(mAntialiasPopUpMenu, mAntialiasPopUp);
        mAntialiasPopUpMenu->setEnabled(mAntialiasControlsEnabled && mAntialiasCheck);
        // A maximum of 0 or less sets no limit. With 6, the items for 2, 4 and 6 are enabled and 8
        // is disabled. The selected item is not moved even if it is one of those disabled.
        if (auto* model = qobject_cast<QStandardItemModel*>(mAntialiasPopUpMenu->model()))
            for (int i = 0; i < model->rowCount(); ++i)
                if (QStandardItem* item = model->item(i))
                    item->setEnabled(mAntialiasMaxItem <= 0 || mAntialiasPopUpMenu->itemData(i).toInt() <= mAntialiasMaxItem);
    }
    if (mStageMasterVolumeSlider) {
        const QSignalBlocker block(mStageMasterVolumeSlider);
        // Blocking matters here beyond avoiding a loop: the rounded number would otherwise replace
        // the exact volume.
        mStageMasterVolumeSlider->setValue(int(std::lround(mMasterVolume)));
    }
    if (mAnimateMediaCheckBox) {
        const QSignalBlocker block(mAnimateMediaCheckBox);
        mAnimateMediaCheckBox->setChecked(mAnimateMediaCheck);
    }
}

// ---- the inspector's stage entry points ------------------------------------------------------

void GVInspector::ChooseAntialiasOn(QObject*)
{
    // From here on the inspector's methods hand straight over to the stage page, which must have
    // been created before they are called. The sender is not used; the setting comes from the
    // page's stored switch.
    mStagePage->ChooseAntialiasOn();
}

bool GVInspector::GetAntialiasCheck() const
{
    return mStagePage->GetAntialiasCheck();
}

void GVInspector::SetAntialiasCheck(bool on)
{
    // Leaves the document's views as they are, where ChooseAntialiasOn has them updated.
    mStagePage->SetAntialiasCheck(on);
}

void GVInspector::EnableAntialiasPopUpMenuItems(int maxSamples)
{
    mStagePage->EnableAntialiasPopUpMenuItems(maxSamples);
}

void GVInspector::SetAntialiasPopUp(int samples)
{
    mStagePage->SetAntialiasPopUp(samples);
}

void GVInspector::ChooseAntialiasPopUp(int samples)
{
    // Applies the count to the views and keeps it in the preferences; SetAntialiasPopUp only shows
    // one.
    mStagePage->ChooseAntialiasPopUp(samples);
}

void GVInspector::SetMasterVolumeSlider(float volume)
{
    mStagePage->SetMasterVolumeSlider(volume);
}

void GVInspector::SetAnimateMediaCheck(bool on)
{
    // Gives a running clock no immediate tick, which ChooseAnimateMediaOn does.
    mStagePage->SetAnimateMediaCheck(on);
}

void GVInspector::SetStageWidthField(float width)
{
    // Updates the page alone. To change the document's stage size as an undo step, go through
    // ChooseBackgroundSizePopUp.
    mStagePage->SetStageWidthField(width);
}

void GVInspector::SetStageHeightField(float height)
{
    mStagePage->SetStageHeightField(height);
}

void GVInspector::SetStageTVAreaFields(const QSizeF& size)
{
    mStagePage->SetStageTVAreaFields(size);
}

void GVInspector::SetShowTVSafeArea(bool show)
{
    // Writes the document's flag without history; ChooseShowStageTVSafeArea is the one that can be
    // undone.
    mStagePage->SetShowTVSafeArea(show);
}

void GVInspector::SetBackgroundImageField(const QString& path)
{
    mStagePage->SetBackgroundImageField(path);
}

void GVInspector::SetStageBackgroundOutlets(ANBackground* background)
{
    mStagePage->SetStageBackgroundOutlets(background);
}

void GVInspector::SetAnimationDurationField(float frames)
{
    // The value is in frames even while the inspector counts in seconds; the page converts it.
    mStagePage->SetAnimationDurationField(frames);
}

void GVInspector::ChooseBackgroundSizePopUp(const QString& title)
{
    // Expects a title of the form "640 x 480", with spaces around the x; fewer than three parts
    // change nothing.
    mStagePage->ChooseBackgroundSizePopUp(title);
}

void GVInspector::ChooseShowStageTVSafeArea(bool show)
{
    mStagePage->ChooseShowStageTVSafeArea(show);
}

void GVInspector::ChooseBackgroundColorPopUp(int mode)
{
    mStagePage->ChooseBackgroundColorPopUp(mode);
}

void GVInspector::ChooseBackgroundColor(ANColorWell* well)
{
    mStagePage->ChooseBackgroundColor(well);
}

void GVInspector::ChooseBackgroundColorAngle(int degrees)
{
    // Records no undo step of its own, unlike the other background colour choosers.
    mStagePage->ChooseBackgroundColorAngle(degrees);
}

void GVInspector::ChooseBackgroundImagePopUp(int fillMode)
{
    mStagePage->ChooseBackgroundImagePopUp(fillMode);
}

void GVInspector::ChooseOpenBackgroundOptionsWindow()
{
    mStagePage->ChooseOpenBackgroundOptionsWindow();
}

void GVInspector::ChooseMasterVolume(float volume)
{
    // Values outside 0 to 255 are brought to the nearer end. The slider is not moved;
    // SetMasterVolumeSlider does both.
    mStagePage->ChooseMasterVolume(volume);
}

void GVInspector::ChooseAnimateMediaOn(bool on)
{
    mStagePage->ChooseAnimateMediaOn(on);
}

void GVInspector::EnableAntialiasCheckAndPopUp(bool enabled)
{
    // Concerns whether the controls can be used, not whether antialiasing is on.
    mStagePage->EnableAntialiasCheckAndPopUp(enabled);
}
