/*
 * Shows and edits the settings of a background in a small tool window. The user's choices in the
 * pop-up, check boxes and locks go straight to the ANBackground, and the sliders are handed the
 * same object when they are made. Values come back through the Set and Show methods, which fill
 * the controls, and a null set of values disables its group. Sliders are found by tag in one map,
 * filled while the constructor runs. The window decides nothing about a setting itself: it
 * reports, and shows what it is given.
 */
#include "Classes/Inspector/ANWindowBackgroundOptions.h"

#include "Classes/Inspector/ANFieldBackgroundOptions.h"
#include "Classes/Inspector/ANSliderBackgroundOptions.h"
#include "Classes/Inspector/ANStepperTexturesOptions.h"
#include "Classes/Objects/ANBackground.h"
#include "Classes/Objects/GVGLObjectRecords.h"
#include "Platform/Localization.h"
#include "Platform/Resources.h"
#include "Platform/UI/InputMapping.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ANWindowBackgroundOptions::ANWindowBackgroundOptions(ANBackground* background, QWidget* parent)
    : QWidget(parent, Qt::Tool)
    , mBackground(background)
{
    setWindowTitle(platform::localized("Background Options"));
    setFocusPolicy(Qt::ClickFocus);
    auto* layout = new QVBoxLayout(this);

    // The map's kind and file.
    auto* source = new QHBoxLayout;
    textureSourceKind = new QLabel(this);
    textureFileName = new QLabel(this);
    source->addWidget(textureSourceKind);
    source->addWidget(textureFileName, 1);
    layout->addLayout(source);

    // The fill modes; each item's tag is its mode.
    fillPopUp = new QComboBox(this);
    // A name's position in this list is the mode number stored with its item, so the order matters
    // and the loop's count must match the list.
    const char* modes[] = {"Natural Size", "Fit", "Fill", "Stretch", "Repeat", "Tiles", "Mirrored Tiles"};
    for (int mode = 0; mode < 7; ++mode)
        fillPopUp->addItem(platform::localized(modes[mode]), mode);
    // Qt sends activated only for a choice by the user, so SelectFillMode can set the index
    // without the mode being sent back to the background.
    connect(fillPopUp, &QComboBox::activated, this, [this](int index) {
        if (mBackground)
            mBackground->ChooseFillPopUp(fillPopUp->itemData(index).toInt());
    });
    layout->addWidget(fillPopUp);

    auto* area = new QGridLayout;
    int row = 0;
    // Puts a slider, its field and its arrow in columns 0 to 2 of the next row. A lock goes in
    // column 3 of the first row of the pair it belongs to.
    const auto addRow = [&](ANSliderBackgroundOptions* slider, QWidget* extra = nullptr) {
        area->addWidget(slider, row, 0);
        area->addWidget(slider->field(), row, 1);
        area->addWidget(slider->arrow(), row, 2);
        if (extra)
            area->addWidget(extra, row, 3);
        ++row;
    };
    areaOriginX = makeSlider(kTextureRectX, platform::localized("Origin X %"));
    areaOriginY = makeSlider(kTextureRectY, platform::localized("Origin Y %"));
    areaSizeX = makeSlider(kTextureRectWidth, platform::localized("Repeat X"));
    areaSizeY = makeSlider(kTextureRectHeight, platform::localized("Repeat Y"));
    areaAngle = makeSlider(kTextureAngle, platform::localized("Angle"));
    areaScaleX = makeSlider(ANBackground::kScaleX, platform::localized("Scale X"));
    areaScaleY = makeSlider(ANBackground::kScaleY, platform::localized("Scale Y"));
    areaTileGap = makeSlider(ANBackground::kTileGap, platform::localized("Tile Gap"));
    repetitionsLock = makeLock(ANBackground::kRepetitionsLock);
    scaleLock = makeLock(ANBackground::kScaleLock);
    addRow(areaOriginX);
    addRow(areaOriginY);
    addRow(areaSizeX, repetitionsLock);
    addRow(areaSizeY);
    addRow(areaAngle);
    addRow(areaScaleX, scaleLock);
    addRow(areaScaleY);
    addRow(areaTileGap);
    gapExternal = makeCheckBox(ANBackground::kTileGapExternal, platform::localized("Gap along the border"));
    area->addWidget(gapExternal, row++, 0, 1, 4);
    layout->addLayout(area);

    auto* movie = new QGridLayout;
    // The counter starts again for the second grid; the area rows are already placed, so nothing
    // else depends on its old value.
    row = 0;
    const auto addMovieRow = [&](ANSliderBackgroundOptions* slider) {
        movie->addWidget(slider, row, 0);
        movie->addWidget(slider->field(), row, 1);
        movie->addWidget(slider->arrow(), row, 2);
        ++row;
    };
    movieStartAt = makeSlider(kTextureMovieStart, platform::localized("Start At"));
    movieDuration = makeSlider(ANBackground::kMovieDuration, platform::localized("Duration"));
    movieVolume = makeSlider(ANBackground::kMovieVolume, platform::localized("Volume"));
    addMovieRow(movieStartAt);
    addMovieRow(movieDuration);
    addMovieRow(movieVolume);
    movieLoop = makeCheckBox(kTextureLoop, platform::localized("Loop"));
    movieRestart = makeCheckBox(kTextureRestart, platform::localized("Restart when the animation loops"));
    movieLinkDuration = makeCheckBox(ANBackground::kLinkDuration, platform::localized("Link the animation duration"));
    for (QCheckBox* box : {movieLoop, movieRestart, movieLinkDuration})
        movie->addWidget(box, row++, 0, 1, 3);
    // No signal is connected to this field; its text is read through MovieHRPathText.
    movieHRPath = new QLineEdit(this);
    movieHRPath->setPlaceholderText(platform::localized("High-resolution movie"));
    movie->addWidget(movieHRPath, row++, 0, 1, 3);
    layout->addLayout(movie);
    layout->addStretch(1);

    // Nothing is enabled until the background fills the window.
    SetAreaControls(nullptr);
    // Like the call before it, this uses the controls without checking them, so both must come
    // after the last control has been created.
    SetMovieControls(nullptr);
}

ANWindowBackgroundOptions::~ANWindowBackgroundOptions() = default;

ANSliderBackgroundOptions* ANWindowBackgroundOptions::makeSlider(int tag, const QString& caption)
{
    auto* slider = new ANSliderBackgroundOptions(this);
    slider->setText(caption);
    slider->setBackgroundObj(mBackground);
    slider->setField(new ANFieldBackgroundOptions(this));
    slider->field()->setFixedWidth(70);
    slider->setArrow(new ANStepperTexturesOptions(this));
    slider->setTag(tag);
    // Called last, when the background, field, arrow and tag are all in place.
    slider->awakeFromNib();
    // Tags must be unique: a second slider with the same tag would replace the first in the map,
    // and ShowSliderValue would no longer reach it.
    mSliders[tag] = slider;
    return slider;
}

QCheckBox* ANWindowBackgroundOptions::makeCheckBox(int tag, const QString& caption)
{
    auto* box = new QCheckBox(caption, this);
    // Without keyboard focus the box cannot take the space bar, which this window uses for
    // play-back, and a click on it does not end the editing in a field.
    box->setFocusPolicy(Qt::NoFocus);
    // Qt sends clicked for the user's action and not for setChecked, so filling the boxes from
    // SetMovieControls does not report back to the background.
    connect(box, &QCheckBox::clicked, this, [this, tag](bool checked) {
        if (mBackground)
            mBackground->ChooseCheckBox(tag, checked ? 1 : 0);
    });
    return box;
}

QPushButton* ANWindowBackgroundOptions::makeLock(int id)
{
    auto* button = new QPushButton(this);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFlat(true);
    button->setFixedSize(24, 24);
    // The button holds no state and passes 0 whichever way the lock stands. Its look changes only
    // when SetLockState is called.
    connect(button, &QPushButton::clicked, this, [this, id] {
        if (mBackground)
            mBackground->ChooseCheckBox(id, 0);
    });
    return button;
}

ANSliderBackgroundOptions* ANWindowBackgroundOptions::sliderForTag(int tag) const
{
    // Gives null for a tag that has no slider, so callers check the result. It uses find because
    // indexing would add an empty entry.
    auto it = mSliders.find(tag);
    return it == mSliders.end() ? nullptr : it->second;
}

QString ANWindowBackgroundOptions::lockImageName(int id) const
{
    // The name last recorded by SetLockState, whether or not its picture was found; empty until
    // the first call for that lock.
    auto it = mLockImages.find(id);
    return it == mLockImages.end() ? QString() : it->second;
}

void ANWindowBackgroundOptions::SelectFillMode(int mode)
{
    // A mode that is not in the list leaves the current choice as it is.
    const int index = fillPopUp->findData(mode);
    if (index >= 0)
        fillPopUp->setCurrentIndex(index);
}

void ANWindowBackgroundOptions::SetAreaControls(const AreaValues* v)
{
    // Null disables the sliders and the gap box but leaves their last values in view. With values,
    // the controls are enabled first and then filled.
    const bool on = v != nullptr;
    for (ANSliderBackgroundOptions* s :
         {areaOriginX, areaOriginY, areaSizeX, areaSizeY, areaAngle, areaTileGap, areaScaleX, areaScaleY})
        s->setEnabled(on);
    gapExternal->setEnabled(on);
    if (!v)
        return;
    areaOriginX->setFloatValue(v->originX);
    areaOriginY->setFloatValue(v->originY);
    areaSizeX->setFloatValue(v->repeatX);
    areaSizeY->setFloatValue(v->repeatY);
    areaScaleX->setFloatValue(v->scaleX);
    areaScaleY->setFloatValue(v->scaleY);
    gapExternal->setChecked(v->gapExternal);
    areaAngle->setFloatValue(v->angle);
    areaTileGap->setFloatValue(v->tileGap);
}

void ANWindowBackgroundOptions::SetMovieControls(const MovieValues* v)
{
    const bool on = v != nullptr;
    for (ANSliderBackgroundOptions* s : {movieStartAt, movieDuration, movieVolume})
        s->setEnabled(on);
    // The list's type is spelled out because check boxes and a line edit have no common type the
    // compiler could deduce.
    for (QWidget* w : std::initializer_list<QWidget*>{movieLoop, movieRestart, movieLinkDuration, movieHRPath})
        w->setEnabled(on);
    if (!v)
        return;
    movieStartAt->setFloatValue(v->startAt);
    movieDuration->setFloatValue(v->duration);
    movieVolume->setFloatValue(v->volume);
    movieLoop->setChecked(v->loop);
    movieRestart->setChecked(v->restart);
    movieLinkDuration->setChecked(v->linkDuration);
    movieHRPath->setText(v->hrPath);
}

void ANWindowBackgroundOptions::SetLockState(int id, bool locked)
{
    // Any id other than the two locks is ignored.
    QPushButton* button = id == ANBackground::kRepetitionsLock ? repetitionsLock
                          : id == ANBackground::kScaleLock     ? scaleLock
                                                               : nullptr;
    if (!button)
        return;
    // The locked picture ends in 0 and the unlocked one in 1, so a locked lock asks for
    // icn_chain_0.
    const QString name = QStringLiteral("icn_chain_%1").arg(locked ? 0 : 1);
    mLockImages[id] = name;
    const QString path = platform::pathForResource(name, QStringLiteral("png"));
    if (!path.isEmpty()) {
        button->setIcon(QIcon(path));
        // Clears the sign a previous call may have left when it found no picture; otherwise it
        // would stand beside the icon.
        button->setText(QString());
    } else {
        button->setText(locked ? QStringLiteral("=") : QStringLiteral("/"));
    }
    button->setToolTip(locked ? platform::localized("Locked") : platform::localized("Unlocked"));
}

void ANWindowBackgroundOptions::SetSourceKind(const QString& kind, const QString& fileName)
{
    textureSourceKind->setText(kind);
    textureFileName->setText(fileName);
}

void ANWindowBackgroundOptions::ShowSliderValue(int tag, float value)
{
    if (ANSliderBackgroundOptions* s = sliderForTag(tag))
        s->setFloatValue(value);
}

float ANWindowBackgroundOptions::SliderValue(int tag) const
{
    ANSliderBackgroundOptions* s = sliderForTag(tag);
    // An unknown tag reads as 0, which a caller cannot tell from a slider standing at 0.
    return s ? s->floatValue() : 0.0f;
}

QString ANWindowBackgroundOptions::MovieHRPathText() const
{
    return movieHRPath->text();
}

bool ANWindowBackgroundOptions::IsVisible() const
{
    return isVisible();
}

void ANWindowBackgroundOptions::ShowWindow()
{
    show();
    raise();
    activateWindow();
}

void ANWindowBackgroundOptions::CloseWindow()
{
    // Hiding sends no close event, so closeEvent does not run and the background is not called
    // from here. The window keeps its controls and their values for the next ShowWindow.
    hide();
}

// Keys come here only when the focused control has not used them, so a space typed into a text
// field stays text.
void ANWindowBackgroundOptions::keyPressEvent(QKeyEvent* event)
{
    // The space bar starts or stops play-back; every other key is ignored.
    if (platform::input::keyCode(event->key(), event->modifiers()) == platform::input::kKeySpace && mBackground)
        mBackground->ToggleMoviePlayback();
    event->accept();
}

void ANWindowBackgroundOptions::mousePressEvent(QMouseEvent* event)
{
    // A press on the window's background ends field editing.
    if (QWidget* focus = focusWidget())
        focus->clearFocus();
    QWidget::mousePressEvent(event);
}

void ANWindowBackgroundOptions::closeEvent(QCloseEvent* event)
{
    // The background is told only while the window is still showing; a close event for a window
    // that is already hidden does not call it again.
    if (mBackground && isVisible())
        mBackground->CloseOptionWindow();
    event->accept();
}
