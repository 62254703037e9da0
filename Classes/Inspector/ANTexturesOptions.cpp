/*
 * Runs the texture options window: a list with a row of wells per face, above controls for the one
 * face and slot in editing. Loading flows downwards, from SpriteInEditingDidChangeTo to the face
 * and then to the slot, and each stage fills its own controls. User changes flow back through
 * choosers that write to the target faces of the unlocked selected sprites, between
 * MemorizeSurfaces and RegisterSurfaces. Slider drags write many times inside one such bracket,
 * held open from SliderGestureBegan to SliderGestureEnded. A face or slot of -1 means none is in
 * editing.
 */
#include "Classes/Inspector/ANTexturesOptions.h"

#include "Classes/Controls/ANColorWell.h"
#include "Classes/Controls/ANDragValueField.h"
#include "Classes/Controls/ANDragValueStepper.h"
#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Inspector/ANFieldHRMovie.h"
#include "Classes/Inspector/ANSliderTexturesOptions.h"
#include "Classes/Inspector/ANTexturesOptionsBox.h"
#include "Classes/Inspector/ANStepperTexturesOptions.h"
#include "Classes/Inspector/ANTextureWells.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Objects/GVGLObjectRecords.h"
#include "Platform/InputCodes.h"
#include "Platform/Localization.h"
#include "Platform/PlayerFlavour.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Both halves of the undo bracket must name the same keys, so they share this list.
const QStringList kSurfacesKeys{ANKeys::mSurfacesArray};

// The window: it ends all editing on a click outside its controls.
class ANWindowTexturesOptions : public QWidget {
public:
    ANWindowTexturesOptions()
        : QWidget(nullptr, Qt::Tool)
    {
        setObjectName(QStringLiteral("TexturesOptions"));
    }

protected:
    // A press gets here when no control has taken it. Clearing the focus makes a text field report
    // editingFinished, so a value typed so far is applied.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (QWidget* focus = focusWidget())
            focus->clearFocus();
        QWidget::mousePressEvent(event);
    }
};

} // namespace

ANTexturesOptions::ANTexturesOptions(ANDocumentHost* mainObj, QObject* parent)
    : QObject(parent)
    , m_mMainObj(mainObj)
{
}

ANTexturesOptions::~ANTexturesOptions()
{
    // The row views live in the list; they go before the window does.
    DropRowViews();
    mWindow.reset();
}

// The views are taken out of the list before the controllers go, so the table keeps no pointer to
// a view that a controller's destructor deletes. It has to run before the model's row count
// changes, because it finds the views by row. The two counts may differ, hence both limits.
void ANTexturesOptions::DropRowViews()
{
    // The list deletes each row's view and forgets it.
    if (mSurfacesList && mListModel)
        for (int row = 0; row < mListModel->rowCount() && row < static_cast<int>(mRows.size()); ++row)
            mSurfacesList->setIndexWidget(mListModel->index(row, 0), nullptr);
    mRows.clear();
}

// Builds the window on first demand. In the player flavour none is built and the result is null,
// so callers test it.
QWidget* ANTexturesOptions::texturesOptionsWindow()
{
    if (!mWindow && !platform::isPlayer())
        BuildWindow();
    return mWindow.get();
}

// Null for a tag without a slider. The loops in this file use the result untested, which holds
// because BuildWindow makes a slider for each tag they list; a tag added to a loop needs its
// makeSlider call too.
ANSliderTexturesOptions* ANTexturesOptions::slider(int tag) const
{
    auto it = mSliders.find(tag);
    return it == mSliders.end() ? nullptr : it->second;
}

void ANTexturesOptions::ChooseAddTexKeyFrame(QObject*)
{
}

// Null for a row outside the list, so callers can pass a face number unchecked.
ANTexOptRowController* ANTexturesOptions::rowController(int row) const
{
    return row >= 0 && row < static_cast<int>(mRows.size()) ? mRows[size_t(row)].get() : nullptr;
}

// ---- building the window ------------------------------------------------------------------

ANSliderTexturesOptions* ANTexturesOptions::makeSlider(int tag, const QString& caption)
{
    // The three parts start out as children of the window; adding them to the pane's grid later
    // moves them under the pane.
    auto* s = new ANSliderTexturesOptions(this, mWindow.get());
    s->setText(caption);
    s->setField(new ANFieldTexturesOptions(mWindow.get()));
    s->field()->setFixedWidth(64);
    s->setArrow(new ANStepperTexturesOptions(mWindow.get()));
    s->setTag(tag);
    s->awakeFromNib();
    // Registered by tag so that the loading code can reach the slider without a member for each
    // one.
    mSliders[tag] = s;
    return s;
}

QCheckBox* ANTexturesOptions::makeCheckBox(int tag, const QString& caption)
{
    auto* box = new QCheckBox(caption, mWindow.get());
    box->setProperty("tag", tag);
    // `clicked` comes from the user and not from setChecked, so loading a slot into the controls
    // does not write it back to the cast.
    connect(box, &QCheckBox::clicked, this, [this, box] { ChooseCheckBox(box); });
    return box;
}

void ANTexturesOptions::BuildWindow()
{
    // The window comes first because makeSlider and makeCheckBox use it as the parent.
    mWindow = std::make_unique<ANWindowTexturesOptions>();
    mColorPanel = std::make_unique<ANColorPanel>();
    auto* outer = new QVBoxLayout(mWindow.get());
    outer->setContentsMargins(4, 4, 4, 4);
    mSplit = new QSplitter(Qt::Vertical, mWindow.get());
    outer->addWidget(mSplit);

    // The face list: one column, one row view per face.
    mSurfacesList = new QTableView(mSplit);
    mSurfacesList->setObjectName(QStringLiteral("surfacesList"));
    mListModel = new QStandardItemModel(0, 1, mSurfacesList);
    mSurfacesList->setModel(mListModel);
    mSurfacesList->horizontalHeader()->hide();
    mSurfacesList->horizontalHeader()->setStretchLastSection(true);
    mSurfacesList->verticalHeader()->hide();
    mSurfacesList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    mSurfacesList->verticalHeader()->setDefaultSectionSize(kRowHeight);
    mSurfacesList->setShowGrid(false);
    mSurfacesList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several faces can be selected together; TargetFaces then gives all of them to the choosers.
    mSurfacesList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mSurfacesList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mSurfacesList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    mSurfacesList->setStyleSheet(QStringLiteral("QTableView { background: rgb(230, 230, 230); }"));
    connect(mSurfacesList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (mChangingSelection)
            return;
        // A locked sprite may not have selected rows. clearSelection raises this same signal
        // again, and the flag stops the nested call.
        if (currentSpriteLocked()) {
            mChangingSelection = true;
            mSurfacesList->clearSelection();
            mChangingSelection = false;
            return;
        }
        // The name labels carry the selection mark: selected rows get the Button colour and the
        // others the Window colour.
        const std::vector<int> rows = selectedRows();
        for (const auto& row : mRows)
            row->textureRowSurfaceName()->setBackgroundRole(
                std::find(rows.begin(), rows.end(), row->row()) != rows.end() ? QPalette::Button : QPalette::Window);
        const QModelIndex current = mSurfacesList->selectionModel()->currentIndex();
        // Several selected rows still load one face. With rows 2 and 4 selected and 4 current,
        // face 4 loads; without a valid current row it is 2, the topmost; with no rows it is -1
        // and nothing loads.
        const int face = current.isValid() && !rows.empty() ? current.row() : (rows.empty() ? -1 : rows.front());
        if (face >= 0 && currentSprite())
            FaceInEditingDidChangeTo(face);
    });

    // The options of the face and slot in editing.
    auto* pane = new ANTexturesOptionsBox(mSplit);
    pane->setObjectName(QStringLiteral("optionsPane"));
    auto* grid = new QGridLayout(pane);
    grid->setVerticalSpacing(3);
    int row = 0;
    // The grid has four columns: the slider spans two, its field and arrow take one each. `row` is
    // shared by reference, so the order of the calls is the order on screen.
    const auto addSlider = [&](ANSliderTexturesOptions* s) {
        grid->addWidget(s, row, 0, 1, 2);
        grid->addWidget(s->field(), row, 2);
        grid->addWidget(s->arrow(), row, 3);
        ++row;
    };
    const auto addPopUp = [&](const QString& caption, QComboBox* box) {
        grid->addWidget(new QLabel(caption, pane), row, 0);
        grid->addWidget(box, row, 1, 1, 3);
        ++row;
    };
    // Each item carries its tag as data, and the tag is what goes into the cast. Items can be
    // reordered or retitled without changing stored values, but a tag can't be renumbered.
    const auto popUp = [&](std::initializer_list<std::pair<int, const char*>> items) {
        auto* box = new QComboBox(pane);
        for (const auto& [tag, title] : items)
            box->addItem(platform::localized(title), tag);
        return box;
    };

    mSurfaceColor = new ANColorWell(mColorPanel.get(), pane);
    // Tag 0 marks the surface colour; ChooseColorFace takes any other tag as the blend colour.
    mSurfaceColor->setTag(0);
    connect(mSurfaceColor, &ANColorWell::colorChosen, this, [this](ANColorWell* well) { ChooseColorFace(well); });
    grid->addWidget(new QLabel(platform::localized("Color"), pane), row, 0);
    grid->addWidget(mSurfaceColor, row++, 1);
    addSlider(makeSlider(kSurfaceAmbient, platform::localized("Ambient")));
    addSlider(makeSlider(kSurfaceDiffuse, platform::localized("Diffuse")));
    addSlider(makeSlider(kSurfaceEmission, platform::localized("Emission")));
    addSlider(makeSlider(kSurfaceShininess, platform::localized("Shininess")));
    addSlider(makeSlider(kSurfaceSpecular, platform::localized("Specular")));
    mProjectionPopUp = popUp({{0, "Planar"}, {1, "Cylindrical"}, {2, "Spherical"}, {3, "Cubic"}});
    // `activated` is raised by the user's choice and not by setCurrentIndex, so filling the
    // pop-ups while loading does not write to the cast. The same holds for the pop-ups below.
    connect(mProjectionPopUp, &QComboBox::activated, this, [this] { ChooseProjectionPopUp(mProjectionPopUp); });
    addPopUp(platform::localized("Projection"), mProjectionPopUp);

    mTextureOn = makeCheckBox(kTextureOn, platform::localized("Texture On"));
    grid->addWidget(mTextureOn, row++, 0, 1, 4);
    mTextureSourceKind = new QLabel(pane);
    mTextureFileName = new QLabel(pane);
    mTextureSize = new QLabel(pane);
    grid->addWidget(mTextureSourceKind, row, 0);
    grid->addWidget(mTextureFileName, row, 1, 1, 2);
    grid->addWidget(mTextureSize, row++, 3);
    mModePopUp = popUp({{0, "Modulate"}, {1, "Decal"}, {2, "Replace"}, {3, "Blend"}, {4, "Add"}});
    connect(mModePopUp, &QComboBox::activated, this, [this] { ChooseModePopUp(mModePopUp); });
    addPopUp(platform::localized("Mode"), mModePopUp);
    mSourceChannelsPopUp = popUp({{0, "RGBA"}, {1, "RGB"}, {2, "Alpha"}, {3, "Luminance"}});
    connect(mSourceChannelsPopUp, &QComboBox::activated, this,
            [this] { ChooseSourceChannelsPopUp(mSourceChannelsPopUp); });
    addPopUp(platform::localized("Channels"), mSourceChannelsPopUp);
    mBlendPopUp = popUp({{0, "Normal"}, {1, "Blend Color"}, {2, "Blend Texture"}, {3, "Blend Opacity"},
                         {4, "Multiply"}, {5, "Add"}});
    connect(mBlendPopUp, &QComboBox::activated, this, [this] { ChooseBlendPopUp(mBlendPopUp); });
    addPopUp(platform::localized("Blend"), mBlendPopUp);
    addSlider(makeSlider(kTextureOpacity, platform::localized("Opacity %")));
    mMapAreaPopUp = popUp({{0, "Clamp to Edge"}, {1, "Clamp to Border"}, {2, "Repeat"}, {3, "Mirrored Repeat"}});
    connect(mMapAreaPopUp, &QComboBox::activated, this, [this] { ChooseMapPopUp(mMapAreaPopUp); });
    addPopUp(platform::localized("Fill"), mMapAreaPopUp);
    addSlider(makeSlider(kTextureRectX, platform::localized("Origin X %")));
    addSlider(makeSlider(kTextureRectY, platform::localized("Origin Y %")));
    addSlider(makeSlider(kTextureRectWidth, platform::localized("Width %")));
    addSlider(makeSlider(kTextureRectHeight, platform::localized("Height %")));
    addSlider(makeSlider(kTextureAngle, platform::localized("Angle")));
    addSlider(makeSlider(kTextureMovieStart, platform::localized("Movie Start")));
    mMovieLoopOn = makeCheckBox(kTextureLoop, platform::localized("Loop"));
    mMovieRestartAtLoop = makeCheckBox(kTextureRestart, platform::localized("Restart when the animation loops"));
    grid->addWidget(mMovieLoopOn, row, 0, 1, 2);
    grid->addWidget(mMovieRestartAtLoop, row++, 2, 1, 2);
    mMovieHRCopyMedia = new QCheckBox(platform::localized("Copy Media"), pane);
    grid->addWidget(mMovieHRCopyMedia, row++, 0, 1, 4);
    mMovieHRPath = new ANFieldHRMovie(this, pane);
    mMovieHRPath->setPlaceholderText(platform::localized("High-resolution movie"));
    // editingFinished also comes when the field loses the focus unedited, so the modified flag
    // decides. It is cleared before the path is set, because Return and the later loss of focus
    // can both report the same edit. Text set by the program does not count as modified.
    connect(mMovieHRPath, &QLineEdit::editingFinished, this, [this] {
        if (mMovieHRPath->isModified()) {
            mMovieHRPath->setModified(false);
            SetHRMoviePath(mMovieHRPath->text());
        }
    });
    grid->addWidget(mMovieHRPath, row++, 0, 1, 4);
    // The empty row after the last control takes up the spare height, which keeps the controls
    // together at the top.
    grid->setRowStretch(row, 1);

    mSplit->addWidget(mSurfacesList);
    mSplit->addWidget(pane);
    // The list takes all extra height, while the pane keeps its fixed one.
    mSplit->setStretchFactor(0, 1);
    mSplit->setStretchFactor(1, 0);
    pane->setFixedHeight(kOptionsPaneHeight);
    mSplit->setChildrenCollapsible(false);
    // Tall enough at first for the pane and about four face rows.
    mWindow->resize(700, kOptionsPaneHeight + 4 * kRowHeight);
    SetWindowTitle();
    // Puts the controls into their disabled state. It reaches nearly all of them, so it has to
    // stay after the last one is made.
    FaceInEditingDidChangeTo(-1);
}

// ---- window -------------------------------------------------------------------------------

void ANTexturesOptions::OpenTexturesOptionsWindow(QObject*)
{
    QWidget* window = texturesOptionsWindow();
    if (!window)
        return;
    // Loaded before the window is shown, since EnableOutlets skips a hidden window and the
    // contents may be out of date.
    SpriteInEditingDidChangeTo(currentSprite());
    window->show();
    window->raise();
    window->activateWindow();
}

void ANTexturesOptions::OpenTexturesOptionsWindowAndSelectFace(int face, int texIndex)
{
    QWidget* window = texturesOptionsWindow();
    if (!window)
        return;
    // Taken before the sprite is loaded, which may reset the face to -1 and would spoil the
    // comparison below.
    const int before = m_mFaceInEditing;
    SpriteInEditingDidChangeTo(currentSprite());
    // This just stores the pair. The branches after it load the controls: for the same face the
    // slot is enough, and for another one the row selection triggers the loading.
    SetCastSelectedFace(face, texIndex);
    if (before == face)
        TextureInEditingDidChangeTo(texIndex);
    else
        SelectTableViewRow(face);
    window->show();
    window->raise();
    window->activateWindow();
    // Slots 0 and 1 also get the keyboard focus, which brings the call back through
    // WellBecameFirstResponder with the same face and slot.
    if (texIndex == 0 || texIndex == 1)
        if (ANTexOptRowController* row = rowController(face))
            row->well(texIndex)->setFocus(Qt::OtherFocusReason);
}

void ANTexturesOptions::CloseTexturesOptionsWindow()
{
    if (mWindow && mWindow->isVisible())
        mWindow->close();
}

bool ANTexturesOptions::isWindowVisible() const
{
    return mWindow && mWindow->isVisible();
}

// A hidden window is skipped, because both ways of opening it load the current sprite again.
void ANTexturesOptions::EnableOutlets()
{
    if (isWindowVisible())
        SpriteInEditingDidChangeTo(currentSprite());
}

// ---- services -----------------------------------------------------------------------------

GVSprite* ANTexturesOptions::currentSprite() const
{
    return gSpritesSelectedSprite;
}

bool ANTexturesOptions::currentSpriteLocked() const
{
    GVSprite* sprite = currentSprite();
    return sprite && sprite->GetLocked();
}

// The set that is both memorized for undo and written to, so the two agree. Without a timeline it
// is the current sprite alone. Null, locked and faceless sprites drop out, and the list may be
// empty.
std::vector<GVSprite*> ANTexturesOptions::unlockedSelectedSprites() const
{
    std::vector<GVSprite*> out;
    ANTimelineSink* timeline = m_mMainObj ? m_mMainObj->oSpritesObj() : nullptr;
    const std::vector<GVSprite*> selected = timeline ? timeline->AllSelectedSpritesSortedBySelection()
                                                     : std::vector<GVSprite*>{currentSprite()};
    for (GVSprite* s : selected)
        if (s && !s->GetLocked() && s->mCastOfSprite() && s->mCastOfSprite()->mTotSurfaces() > 0)
            out.push_back(s);
    return out;
}

bool ANTexturesOptions::shiftHeld() const
{
    return m_mMainObj && (m_mMainObj->currentModifierFlags() & platform::input::ShiftKeyMask);
}

std::vector<int> ANTexturesOptions::selectedRows() const
{
    std::vector<int> rows;
    if (!mSurfacesList)
        return rows;
    for (const QModelIndex& index : mSurfacesList->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Qt does not promise an order for selected rows. Sorting makes front() the topmost face.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Must run before the casts change, because undo returns to the values held now. Each call needs a
// RegisterSurfaces after the change.
void ANTexturesOptions::MemorizeSurfaces()
{
    if (ANUndo* undo = m_mMainObj ? m_mMainObj->mANUndoObj() : nullptr)
        undo->MemorizeValuesForUndoWithCasts(unlockedSelectedSprites(), kSurfacesKeys);
}

// Closes the bracket opened by MemorizeSurfaces. A null name closes it without leaving an undo
// step.
void ANTexturesOptions::RegisterSurfaces(const QString& actionName)
{
    if (ANUndo* undo = m_mMainObj ? m_mMainObj->mANUndoObj() : nullptr)
        undo->RegisterUndoCastsWithActionName(actionName, kSurfacesKeys);
}

// The faces a change applies to in one cast: all of them with Shift, otherwise the selected rows
// that exist there. With rows 1 and 5 selected, a cast of 4 faces gives just face 1, and with
// Shift it gives 0 to 3.
std::vector<int> ANTexturesOptions::TargetFaces(GVGLObject* cast) const
{
    std::vector<int> faces;
    if (!cast)
        return faces;
    if (shiftHeld()) {
        for (int face = 0; face < cast->mTotSurfaces(); ++face)
            faces.push_back(face);
        return faces;
    }
    for (int row : selectedRows())
        if (row < cast->mTotSurfaces())
            faces.push_back(row);
    return faces;
}

// Runs `apply` on each target face of each unlocked selected sprite as one undo step, then
// refreshes the inspector and the rows. Returns false, with nothing changed, when the current
// sprite is missing or locked or no sprite has a target face; callers use that to put their
// control back.
template <class F>
bool ANTexturesOptions::ForEachTargetFace(const QString& actionName, F apply)
{
    if (!currentSprite() || currentSpriteLocked())
        return false;
    const std::vector<GVSprite*> sprites = unlockedSelectedSprites();
    // Looked up before the bracket opens, so a change without a target leaves no empty undo step.
    bool any = false;
    for (GVSprite* s : sprites)
        any = any || !TargetFaces(s->mCastOfSprite()).empty();
    if (!any)
        return false;
    MemorizeSurfaces();
    for (GVSprite* s : sprites) {
        GVGLObject* cast = s->mCastOfSprite();
        for (int face : TargetFaces(cast))
            apply(s, cast, face);
    }
    if (!actionName.isNull())
        RegisterSurfaces(actionName);
    // The inspector shows the same faces in a list of its own, which has to follow the change.
    if (ANInspectorSink* inspector = m_mMainObj ? m_mMainObj->mInspectorObj() : nullptr)
        inspector->ReloadSurfacesList();
    ReloadRows();
    return true;
}

// Whether the face's controls may be used. It reads the face in editing, so that has to be stored
// before asking.
bool ANTexturesOptions::editableFace() const
{
    return currentSprite() && !currentSpriteLocked() && m_mCastInEditing && m_mFaceInEditing != -1;
}

bool ANTexturesOptions::editableTexture() const
{
    return editableFace() && m_mTextureInEditing != -1;
}

void ANTexturesOptions::SelectComboTag(QComboBox* box, int tag)
{
    // A tag that no item has gives index -1, which leaves the box blank and does not show a wrong
    // choice.
    const int index = box->findData(tag);
    box->setCurrentIndex(index);
}

// ---- loading ------------------------------------------------------------------------------

void ANTexturesOptions::SpriteInEditingDidChangeTo(GVSprite* sprite)
{
    if (!texturesOptionsWindow())
        return;
    m_mCastInEditing = sprite ? sprite->mCastOfSprite() : nullptr;
    // The face number is carried over from sprite to sprite where it fits: face 3 stays for a cast
    // with 6 surfaces but is dropped for one with 3. Face and slot are reset together, as a slot
    // means nothing without its face.
    if (!m_mCastInEditing || m_mCastInEditing->mTotSurfaces() <= 0
        || m_mFaceInEditing >= m_mCastInEditing->mTotSurfaces()) {
        m_mFaceInEditing = -1;
        m_mTextureInEditing = -1;
    }
    // Read before the rows are rebuilt or cleared, so that the same faces can be selected again
    // afterwards.
    const std::vector<int> keep = selectedRows();
    // Rebuilding and reselecting raise selection signals; the flag holds the handler back until
    // the rows are complete.
    mChangingSelection = true;
    const int faces = m_mCastInEditing ? m_mCastInEditing->mTotSurfaces() : 0;
    if (faces == static_cast<int>(mRows.size())) {
        // A row shows whatever face its number names: the rows stay, and
        // so does the well that holds (or is taking) the focus. A refresh
        // comes from the inspector's well losing the focus to one of them.
        for (int face = 0; face < faces; ++face) {
            mRows[size_t(face)]->setRow(face);
            mRows[size_t(face)]->setObjectValue(face);
        }
    } else {
        // The old views go while the model still has their rows; the new row count comes after
        // that.
        DropRowViews();
        mListModel->setRowCount(faces);
        for (int face = 0; face < faces; ++face) {
            mRows.push_back(ANTexOptRowController::controllerWithIndex(this, face));
            // The list takes the view over, while the controller stays in mRows and keeps a
            // guarded pointer to it.
            mSurfacesList->setIndexWidget(mListModel->index(face, 0), mRows.back()->view());
            mRows.back()->setObjectValue(face);
        }
    }
    mSurfacesList->clearSelection();
    // A locked sprite shows no selected rows. Numbers beyond the new sprite's last face are left
    // out.
    if (!currentSpriteLocked())
        for (int row : keep)
            if (row < faces)
                mSurfacesList->selectionModel()->select(mListModel->index(row, 0),
                                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    mChangingSelection = false;
    // The selection handler was held back, so the controls have to be loaded here.
    FaceInEditingDidChangeTo(m_mFaceInEditing);
}

// Refreshes the state, names and thumbnails of the rows there are. A change in the number of faces
// needs SpriteInEditingDidChangeTo.
void ANTexturesOptions::ReloadRows()
{
    for (size_t i = 0; i < mRows.size(); ++i)
        mRows[i]->setObjectValue(static_cast<int>(i));
}

void ANTexturesOptions::SetWindowTitle()
{
    if (!mWindow)
        return;
    GVSprite* sprite = currentSprite();
    const QString spritePart = sprite ? QStringLiteral(" - %1: %2").arg(platform::localized("Sprite"), sprite->name())
                                      : QString();
    const QString facePart = m_mCastInEditing && m_mFaceInEditing != -1
        ? QStringLiteral(" - %1: %2").arg(platform::localized("Face"), m_mCastInEditing->GetSurfaceName(m_mFaceInEditing))
        : QString();
    // The localized title has two places marked %@, the first for the sprite and the second for
    // the face. A sprite "Ball" with face "Front" gives "Texture Options - Sprite: Ball - Face:
    // Front" in English. QString::arg does not know this mark, so it is replaced by hand.
    QString title = platform::localized("Texture Options%@%@");
    const int first = title.indexOf(QStringLiteral("%@"));
    if (first >= 0)
        title.replace(first, 2, spritePart);
    // The first mark has been replaced by now, so the same search finds the next one. An empty
    // part simply removes its mark.
    const int second = title.indexOf(QStringLiteral("%@"));
    if (second >= 0)
        title.replace(second, 2, facePart);
    mWindow->setWindowTitle(title);
}

void ANTexturesOptions::FaceInEditingDidChangeTo(int face)
{
    if (!mWindow)
        return;
    // Stored first, because the title and editableFace below both read it.
    m_mFaceInEditing = face;
    SetWindowTitle();
    const bool editable = editableFace();
    mSurfaceColor->setEnabled(editable);
    for (int tag : {kSurfaceSpecular, kSurfaceShininess, kSurfaceAmbient, kSurfaceDiffuse, kSurfaceEmission})
        slider(tag)->SetSliderEnabled(editable);
    mProjectionPopUp->setEnabled(editable);
    // Without an editable face the controls keep their last values and are just disabled.
    if (editable) {
        mSurfaceColor->setColor(m_mCastInEditing->GetColorFromFace(face));
        for (int tag : {kSurfaceSpecular, kSurfaceShininess, kSurfaceAmbient, kSurfaceDiffuse, kSurfaceEmission})
            slider(tag)->setFloatValue(m_mCastInEditing->GetSurfaceParameter(tag, face));
        SelectComboTag(
            mProjectionPopUp, static_cast<int>(m_mCastInEditing->GetSurfaceParameter(kSurfaceProjection, face)));
    }
    // The slot number stays the same when the face changes, so its controls have to be loaded
    // again from the new face.
    TextureInEditingDidChangeTo(m_mTextureInEditing);
}

// Kinds 0 to 2 have a name; any other number leaves the label empty.
void ANTexturesOptions::SetSourceKindField(int kind)
{
    const char* names[] = {"None", "Image", "Movie"};
    mTextureSourceKind->setText(kind >= 0 && kind <= 2 ? platform::localized(names[kind]) : QString());
}

void ANTexturesOptions::TextureInEditingDidChangeTo(int texIndex)
{
    if (!mWindow)
        return;
    m_mTextureInEditing = texIndex;
    const bool editable = editableTexture();
    mTextureOn->setEnabled(editable);
    // The controls that describe the slot are emptied first, so a slot that can't be edited does
    // not show the file or the ticks of the one before it.
    mTextureOn->setChecked(false);
    SetSourceKindField(0);
    mTextureFileName->clear();
    mTextureSize->clear();
    for (QWidget* w : std::initializer_list<QWidget*>{mModePopUp, mSourceChannelsPopUp, mBlendPopUp, mMapAreaPopUp,
                                                      mMovieLoopOn, mMovieRestartAtLoop, mMovieHRCopyMedia,
                                                      mMovieHRPath})
        w->setEnabled(editable);
    for (int tag : {kTextureOpacity, kTextureRectX, kTextureRectY, kTextureRectWidth, kTextureRectHeight, kTextureAngle,
             kTextureMovieStart})
        slider(tag)->SetSliderEnabled(editable);
    mMovieLoopOn->setChecked(false);
    mMovieRestartAtLoop->setChecked(false);
    mMovieHRPath->clear();
    if (!editable)
        return;
    GVGLObject* cast = m_mCastInEditing;
    const int f = m_mFaceInEditing;
    const int t = texIndex;
    mTextureOn->setChecked(cast->GetTextureParameter(kTextureOn, f, t) != 0.0f);
    const int kind = static_cast<int>(cast->GetTextureParameter(kTextureKind, f, t));
    SetSourceKindField(kind);
    mTextureFileName->setText(QFileInfo(cast->GetPathNameOfFace(f, t)).fileName());
    const QSizeF size = cast->GetOriginalTexSizeOfFace(f, t);
    // The cast of the width and height to whole numbers cuts off fractions: 512.0 by 256.0 shows
    // as "512 x 256". A slot without a size keeps the empty label.
    if (!size.isEmpty())
        mTextureSize->setText(QStringLiteral("%1 x %2").arg(qint64(size.width())).arg(qint64(size.height())));
    // The mode is stored under kTextureProjection. The projection pop-up of the face uses another
    // parameter, kSurfaceProjection.
    SelectComboTag(mModePopUp, static_cast<int>(cast->GetTextureParameter(kTextureProjection, f, t)));
    SelectComboTag(mSourceChannelsPopUp, static_cast<int>(cast->GetTextureParameter(kTextureSourceChannels, f, t)));
    SelectComboTag(mBlendPopUp, static_cast<int>(cast->GetTextureParameter(kTextureBlendMode, f, t)));
    // The null sender asks for the enabling of the opacity slider without a write. It reads the
    // pop-up, so the pop-up must be set first; the same goes for ChooseMapPopUp below.
    ChooseBlendPopUp(nullptr);
    SelectComboTag(mMapAreaPopUp, static_cast<int>(cast->GetTextureParameter(kTextureFillMode, f, t)));
    ChooseMapPopUp(nullptr);
    UpdateMapAreaOutletsWithCurrentTexture();
    // Kind 2 is a movie. For other kinds the movie controls, enabled above with the rest of the
    // slot, are switched off again.
    const bool movie = kind == 2;
    for (QWidget* w : std::initializer_list<QWidget*>{mMovieLoopOn, mMovieRestartAtLoop, mMovieHRCopyMedia,
                                                      mMovieHRPath})
        w->setEnabled(movie);
    slider(kTextureMovieStart)->SetSliderEnabled(movie);
    if (movie) {
        slider(kTextureMovieStart)->setFloatValue(cast->GetTextureParameter(kTextureMovieStart, f, t));
        mMovieLoopOn->setChecked(cast->GetTextureParameter(kTextureLoop, f, t) != 0.0f);
        mMovieRestartAtLoop->setChecked(cast->GetTextureParameter(kTextureRestart, f, t) != 0.0f);
        mMovieHRPath->setText(cast->GetHRMoviePathNameOfFace(f, t));
    }
}

void ANTexturesOptions::UpdateMapAreaOutletsWithCurrentTexture()
{
    if (!mWindow || !m_mCastInEditing || m_mFaceInEditing < 0 || m_mTextureInEditing < 0)
        return;
    // The cast stores the area as fractions and the sliders show percent, so 0.25 appears as 25.
    // The angle below is passed on unscaled.
    for (int tag : {kTextureRectX, kTextureRectY, kTextureRectWidth, kTextureRectHeight})
        slider(tag)->setFloatValue(
            m_mCastInEditing->GetTextureParameter(tag, m_mFaceInEditing, m_mTextureInEditing) * 100.0f);
    slider(kTextureAngle)
        ->setFloatValue(m_mCastInEditing->GetTextureParameter(kTextureAngle, m_mFaceInEditing, m_mTextureInEditing));
}

// Changes what is in editing and tells the cast, but loads no control. A caller that has read the
// former face can then tell whether to load just the slot or the face too.
void ANTexturesOptions::SetCastSelectedFace(int face, int texIndex)
{
    if (!m_mCastInEditing)
        return;
    m_mFaceInEditing = face;
    m_mTextureInEditing = texIndex;
    m_mCastInEditing->SelectTexture(texIndex, face);
}

void ANTexturesOptions::SelectTableViewRow(int row)
{
    SelectTableViewRowIndexes({row}, false);
}

void ANTexturesOptions::SelectTableViewRowIndexes(const std::vector<int>& rows, bool extend)
{
    // Without rows, without a sprite or with a locked one the selection stays as it is.
    if (!mSurfacesList || !currentSprite() || currentSpriteLocked())
        return;
    QItemSelection selection;
    // Numbers outside the list are skipped. If none is left the call returns, which also keeps
    // rows.front() below from reading an empty vector.
    for (int row : rows)
        if (row >= 0 && row < mListModel->rowCount())
            selection.select(mListModel->index(row, 0), mListModel->index(row, 0));
    if (selection.isEmpty())
        return;
    // The current row is moved first, without touching the selection, because the selection
    // handler takes the face to load from it.
    mSurfacesList->selectionModel()->setCurrentIndex(mListModel->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
    mSurfacesList->selectionModel()->select(selection, (extend ? QItemSelectionModel::Select
                                                               : QItemSelectionModel::ClearAndSelect)
                                                           | QItemSelectionModel::Rows);
    mSurfacesList->scrollTo(mListModel->index(rows.front(), 0));
}

void ANTexturesOptions::WellBecameFirstResponder(ANTexOptImageView* well)
{
    if (!well)
        return;
    // Kept because the next line overwrites the face in editing; without it the face would seem
    // unchanged and its own controls would not load.
    const int before = m_mFaceInEditing;
    SetCastSelectedFace(well->mFaceIndex(), well->mTexIndex());
    if (before == well->mFaceIndex())
        TextureInEditingDidChangeTo(well->mTexIndex());
    else
        SelectTableViewRow(well->mFaceIndex());
    // A locked sprite selects no row: the face still loads.
    if (m_mFaceInEditing == well->mFaceIndex() && before != well->mFaceIndex() && selectedRows().empty())
        FaceInEditingDidChangeTo(well->mFaceIndex());
}

// Puts the file on the face and slot in editing, for each unlocked selected sprite and whatever
// rows are selected. It opens no undo bracket: the caller does, as PutFile shows.
void ANTexturesOptions::SetMediaFileToCast(const QString& path)
{
    if (!m_mCastInEditing || m_mFaceInEditing < 0 || m_mTextureInEditing < 0)
        return;
    const int f = m_mFaceInEditing;
    const int t = m_mTextureInEditing;
    for (GVSprite* s : unlockedSelectedSprites()) {
        GVGLObject* cast = s->mCastOfSprite();
        cast->SetTextureParameter(kTextureOn, f, t, 1.0f);
        cast->SetTexPath(path, f, t);
    }
    // The inspector has fields for slots 0 and 1, the image and the movie thumbnail. Other slots
    // need no update there.
    if (ANInspectorSink* inspector = m_mMainObj ? m_mMainObj->mInspectorObj() : nullptr) {
        if (t == 1)
            inspector->SetCubeMovieFieldIndex(f, m_mCastInEditing->GetMovieThumbnail(f));
        else if (t == 0)
            inspector->SetCubeImageFieldIndex(f, m_mCastInEditing->GetImageThumbnail(f));
    }
    // Just the fields that describe the file are refreshed here. PutFile loads the other controls
    // afterwards.
    SetSourceKindField(static_cast<int>(m_mCastInEditing->GetTextureParameter(kTextureKind, f, t)));
    mTextureFileName->setText(QFileInfo(m_mCastInEditing->GetPathNameOfFace(f, t)).fileName());
    const QSizeF size = m_mCastInEditing->GetOriginalTexSizeOfFace(f, t);
    mTextureSize->setText(size.isEmpty() ? QString()
                                         : QStringLiteral("%1 x %2").arg(qint64(size.width())).arg(qint64(size.height())));
    mTextureOn->setChecked(m_mCastInEditing->GetTextureParameter(kTextureOn, f, t) != 0.0f);
}

// ---- choosers -----------------------------------------------------------------------------

void ANTexturesOptions::ChooseColorFace(ANColorWell* well)
{
    if (!well || !well->isEnabled())
        return;
    // Read once before the loop, so all faces get the same colour.
    const QColor color = well->color();
    const bool face = well->tag() == 0;
    ForEachTargetFace(platform::localized(face ? "Change Surface Color" : "Change Blend Color"),
                      [&](GVSprite*, GVGLObject* cast, int f) {
                          if (face)
                              cast->SetColor(color, f);
                          else
                              cast->SetBlendColor(color, f);
                      });
}

void ANTexturesOptions::ChooseProjectionPopUp(QObject* sender)
{
    // A disabled pop-up or a missing sender writes nothing.
    if (!sender || !mProjectionPopUp->isEnabled())
        return;
    const float value = static_cast<float>(mProjectionPopUp->currentData().toInt());
    ForEachTargetFace(platform::localized("Change Texture Projection"),
        [&](GVSprite*, GVGLObject* cast, int f) { cast->SetSurfaceParameter(kSurfaceProjection, f, value); });
}

void ANTexturesOptions::ChooseModePopUp(QObject* sender)
{
    if (!sender || !mModePopUp->isEnabled() || m_mTextureInEditing < 0)
        return;
    const float value = static_cast<float>(mModePopUp->currentData().toInt());
    // The slot is copied before the loop, so one slot number is used for all faces even if a
    // refresh changes the slot in editing.
    const int t = m_mTextureInEditing;
    ForEachTargetFace(platform::localized("Change Texture Mode"),
        [&](GVSprite*, GVGLObject* cast, int f) { cast->SetTextureParameter(kTextureProjection, f, t, value); });
}

void ANTexturesOptions::ChooseSourceChannelsPopUp(QObject* sender)
{
    // The cast keeps no setter for the source channels: the choice shows in
    // the pop-up and changes nothing.
    (void)sender;
}

void ANTexturesOptions::ChooseBlendPopUp(QObject* sender)
{
    if (!mBlendPopUp || m_mTextureInEditing < 0)
        return;
    const int mode = mBlendPopUp->currentData().toInt();
    ANSliderTexturesOptions* opacity = slider(kTextureOpacity);
    // Opacity matters for Blend Color, Blend Texture and Blend Opacity, tags 1 to 3. Normal,
    // Multiply and Add leave the slider disabled.
    const bool withOpacity = mode >= 1 && mode <= 3 && editableTexture();
    opacity->SetSliderEnabled(withOpacity);
    if (withOpacity)
        opacity->setFloatValue(
            m_mCastInEditing->GetTextureParameter(kTextureOpacity, m_mFaceInEditing, m_mTextureInEditing) * 100.0f);
    // A call with a null sender ends here: the slider is up to date and the cast unchanged.
    if (!sender || !mBlendPopUp->isEnabled())
        return;
    const int t = m_mTextureInEditing;
    ForEachTargetFace(platform::localized("Change Texture Blend"), [&](GVSprite*, GVGLObject* cast, int f) {
        cast->SetTextureParameter(kTextureBlendMode, f, t, static_cast<float>(mode));
    });
}

void ANTexturesOptions::ChooseMapPopUp(QObject* sender)
{
    if (!mMapAreaPopUp || !mMapAreaPopUp->isEnabled() || m_mTextureInEditing < 0 || !m_mCastInEditing)
        return;
    const int mode = mMapAreaPopUp->currentData().toInt();
    const int t = m_mTextureInEditing;
    // Enables or disables the four area sliders and reads their values from the cast again, as
    // percent.
    const auto showArea = [&](bool enabled) {
        for (int tag : {kTextureRectX, kTextureRectY, kTextureRectWidth, kTextureRectHeight}) {
            slider(tag)->SetSliderEnabled(enabled);
            slider(tag)->setFloatValue(m_mCastInEditing->GetTextureParameter(tag, m_mFaceInEditing, t) * 100.0f);
        }
    };
    if (!sender) {
        showArea(mode != 0);
        return;
    }
    // A chooser needs target faces: without any nothing changes, not even
    // the sliders.
    const bool changed = ForEachTargetFace(platform::localized("Change Texture Fill"), [&](GVSprite*, GVGLObject* cast, int f) {
        // Clamp to Edge always covers the whole texture, so the area goes back to origin 0, 0 and
        // size 1, 1. The other modes keep the area they find.
        if (mode == 0) {
            cast->SetTextureParameter(kTextureRectX, f, t, 0.0f);
            cast->SetTextureParameter(kTextureRectY, f, t, 0.0f);
            cast->SetTextureParameter(kTextureRectWidth, f, t, 1.0f);
            cast->SetTextureParameter(kTextureRectHeight, f, t, 1.0f);
        }
        cast->SetTextureParameter(kTextureFillMode, f, t, static_cast<float>(mode));
        // Comes after the area and fill mode have been set. The slot is the first argument here
        // and the face the second, the reverse of SetTextureParameter.
        cast->SetTexUV(t, f);
    });
    // Reading the cast again after the change shows the reset area as 0, 0, 100 and 100.
    if (changed)
        showArea(mode != 0);
}

void ANTexturesOptions::ChooseCheckBox(QCheckBox* sender)
{
    if (!sender || !sender->isEnabled() || m_mTextureInEditing < 0)
        return;
    // The tag is itself the parameter to write, so one handler serves all boxes made by
    // makeCheckBox.
    const int tag = sender->property("tag").toInt();
    const float value = sender->isChecked() ? 1.0f : 0.0f;
    const int t = m_mTextureInEditing;
    const char* name = tag == kTextureOn ? "Texture On"
        : tag == kTextureLoop            ? "Texture Movie Loop On"
        : tag == kTextureRestart         ? "Texture Movie Restart On"
                                         : "Change Texture";
    // The box has already changed when this runs. If no face took the value the tick is turned
    // back, and setChecked does not raise `clicked` again.
    if (!ForEachTargetFace(platform::localized(name),
                           [&](GVSprite*, GVGLObject* cast, int f) { cast->SetTextureParameter(tag, f, t, value); }))
        sender->setChecked(!sender->isChecked());
}

// Called as a slider's value changes, so it writes without memorizing or registering. The slider's
// start and end calls do that, which makes a whole drag one undo step.
void ANTexturesOptions::SetValueToSprite(ANSliderTexturesOptions* sender)
{
    if (!sender || !m_mCastInEditing || currentSpriteLocked())
        return;
    const int tag = sender->tag();
    const float value = sender->floatValue();
    // May be -1, which is fine for the surface values, as they belong to the face. The range test
    // further down stops slot values in that case.
    const int t = m_mTextureInEditing;
    const auto write = [&](GVSprite*, GVGLObject* cast, int f) {
        switch (tag) {
        case kTextureOpacity:
        case kTextureRectX:
        case kTextureRectY:
        case kTextureRectWidth:
        // From percent back to a fraction: 50 on the slider is stored as 0.5. StartValueForSlider
        // does the reverse and must keep the same factor.
        case kTextureRectHeight: cast->SetTextureParameter(tag, f, t, value * 0.01f); break;
        case kTextureMovieStart:
        case kTextureAngle: cast->SetTextureParameter(tag, f, t, value); break;
        case kSurfaceSpecular:
        case kSurfaceShininess:
        case kSurfaceAmbient:
        case kSurfaceDiffuse:
        case kSurfaceEmission: cast->SetSurfaceParameter(tag, f, value); break;
        default: break;
        }
    };
    // A slot's value needs a slot.
    if (tag >= kTextureProjection && tag <= kTextureSourceChannels && t < 0)
        return;
    // The gesture holds the undo bracket.
    const std::vector<GVSprite*> sprites = unlockedSelectedSprites();
    for (GVSprite* s : sprites)
        for (int f : TargetFaces(s->mCastOfSprite()))
            write(s, s->mCastOfSprite(), f);
    // The rows follow at each value of a drag, so this has to stay cheap enough to be repeated.
    ReloadRows();
}

void ANTexturesOptions::SetHRMoviePath(const QString& path)
{
    // Without a slot there is nothing to write to. An empty path is passed on like any other, so
    // clearing the field clears the stored path.
    if (m_mTextureInEditing < 0)
        return;
    const int t = m_mTextureInEditing;
    ForEachTargetFace(platform::localized("Set Texture Parameters"),
                      [&](GVSprite*, GVGLObject* cast, int f) { cast->SetHRMoviePathName(path, f, t); });
}

void ANTexturesOptions::SetZeroValueToAllSurfaceSliders()
{
    if (!mWindow)
        return;
    const bool gesture = mGestureOpen;
    // An open slider gesture is closed without a step, since ForEachTargetFace opens a bracket of
    // its own. With the flag cleared, the SliderGestureEnded that follows does nothing.
    if (gesture)
        RegisterSurfaces(QString());
    mGestureOpen = false;
    // Setting the sliders changes the display; the loop below it writes the zeros into the casts.
    for (int tag : {kSurfaceShininess, kSurfaceSpecular, kSurfaceAmbient, kSurfaceDiffuse, kSurfaceEmission})
        slider(tag)->setFloatValue(0.0f);
    ForEachTargetFace(platform::localized("Set Texture Surface Parameters"), [&](GVSprite*, GVGLObject* cast, int f) {
        for (int tag : {kSurfaceShininess, kSurfaceSpecular, kSurfaceAmbient, kSurfaceDiffuse, kSurfaceEmission})
            cast->SetSurfaceParameter(tag, f, 0.0f);
    });
}

void ANTexturesOptions::SetZeroValueToAllAreaSliders()
{
    if (!mWindow || m_mTextureInEditing < 0)
        return;
    // A running gesture is closed first, as in SetZeroValueToAllSurfaceSliders.
    const bool gesture = mGestureOpen;
    if (gesture)
        RegisterSurfaces(QString());
    mGestureOpen = false;
    slider(kTextureRectX)->setFloatValue(0.0f);
    slider(kTextureRectY)->setFloatValue(0.0f);
    // For an area the neutral size is the whole texture, 100 percent on the sliders and 1 in the
    // cast; just the origin goes to 0.
    slider(kTextureRectWidth)->setFloatValue(100.0f);
    slider(kTextureRectHeight)->setFloatValue(100.0f);
    const int t = m_mTextureInEditing;
    ForEachTargetFace(platform::localized("Set Texture Parameters"), [&](GVSprite*, GVGLObject* cast, int f) {
        cast->SetTextureParameter(kTextureRectX, f, t, 0.0f);
        cast->SetTextureParameter(kTextureRectY, f, t, 0.0f);
        cast->SetTextureParameter(kTextureRectWidth, f, t, 1.0f);
        cast->SetTextureParameter(kTextureRectHeight, f, t, 1.0f);
    });
}

// ---- slider gestures ----------------------------------------------------------------------

float ANTexturesOptions::StartValueForSlider(int tag, float previous) const
{
    // The value a gesture starts from is read from the cast. Where the cast can't give one,
    // `previous` comes back unchanged.
    GVGLObject* cast = m_mCastInEditing;
    const int f = m_mFaceInEditing;
    const int t = m_mTextureInEditing;
    if (!cast || f < 0)
        return previous;
    // Relies on the surface tags lying next to each other from kSurfaceSpecular to
    // kSurfaceEmission. These need a face but no slot, so they are answered before the slot is
    // tested.
    if (tag >= kSurfaceSpecular && tag <= kSurfaceEmission)
        return cast->GetSurfaceParameter(tag, f);
    if (t < 0)
        return previous;
    switch (tag) {
    case kTextureOpacity:
    case kTextureRectX:
    case kTextureRectY:
    case kTextureRectWidth:
    // A stored 0.25 becomes 25, the scale the slider shows and SetValueToSprite expects.
    case kTextureRectHeight: return cast->GetTextureParameter(tag, f, t) * 100.0f;
    case kTextureMovieStart:
    case kTextureAngle: return cast->GetTextureParameter(tag, f, t);
    default: return previous;
    }
}

void ANTexturesOptions::SliderGestureBegan()
{
    // Memorized before the first value is written, so undo returns to the state before the drag.
    MemorizeSurfaces();
    mGestureOpen = true;
}

void ANTexturesOptions::SliderGestureEnded()
{
    // Also reached after a reset has closed the gesture; a second registration would then have no
    // bracket to close.
    if (!mGestureOpen)
        return;
    mGestureOpen = false;
    // A gesture that could reach no face leaves no step.
    bool any = false;
    for (GVSprite* s : unlockedSelectedSprites())
        any = any || !TargetFaces(s->mCastOfSprite()).empty();
    // The bracket has to be closed in either case. The null name drops it when no face could be
    // reached.
    RegisterSurfaces(any ? platform::localized("Set Texture Parameters") : QString());
}
