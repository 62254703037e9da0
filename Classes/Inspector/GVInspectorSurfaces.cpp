/*
 * Shows the surfaces of the current sprite's object as a list with one row per face, and carries
 * edits made there back to the object. The inspector forwards its surface calls to
 * GVInspectorSurfaces, which owns the row controllers and the colour panel they share; each
 * controller fills its switch, colour, sliders and two texture wells from the cast. Row number,
 * face number and position in mRows are the same value, so the rows are rebuilt when the sprite or
 * its face count changes and otherwise just refilled. BuildPage has to run before there is a list
 * to fill; until then the row and selection calls do nothing or return empty results. Undoable
 * edits made here memorize the old values first, change the object, then register a named step,
 * while texture paths go through the document's SetTexPath.
 */
#include "Classes/Inspector/GVInspectorSurfaces.h"

#include "Classes/Controls/ANColorWell.h"
#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANPasteboardTypes.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Inspector/ANSlider.h"
#include "Classes/Inspector/ANTexturesOptions.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Inspector/InspectorCodes.h"
#include "Classes/Objects/GVCastParameterCodes.h"
#include "Classes/Inspector/InspectorFit.h"
#include "Classes/Objects/GVGL3DS.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Paths/GVGLPathExtrude.h"
#include "Platform/IndexSetArchive.h"
#include "Platform/InputCodes.h"
#include "Platform/Localization.h"
#include "Platform/PropertyList.h"
#include "Platform/Tags.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The key list for undo steps that change the surfaces array. Memorize and register calls of one
// step are given the same list.
const QStringList kSurfacesKeys{ANKeys::mSurfacesArray};
// Compared with castKind() before surfaces are dragged, cut, deleted or pasted; copying does not
// ask for it.
constexpr int kImportedMeshKind = 25;

// A null sprite gives a null cast, so callers can pass currentSprite() unchecked and test just the
// result.
GVGLObject* castOf(GVSprite* sprite)
{
    return sprite ? sprite->mCastOfSprite() : nullptr;
}

// The modifiers come from the host's own record, not from Qt, and without an inspector or host
// Shift counts as not held.
bool shiftHeld(const GVInspector* inspector)
{
    ANDocumentHost* host = inspector ? inspector->mMainObj() : nullptr;
    return host && (host->currentModifierFlags() & platform::input::ShiftKeyMask);
}

// OpenTexturesOptionsWindowAndSelectFace is called on the concrete class, hence the cast from the
// sink; the result is null when the host has no such object, and callers must test it.
ANTexturesOptions* texturesOptionsOf(const GVInspector* inspector)
{
    ANDocumentHost* host = inspector ? inspector->mMainObj() : nullptr;
    return host ? dynamic_cast<ANTexturesOptions*>(host->mTexturesOptionsObj()) : nullptr;
}

void refreshTexturesOptions(const GVInspector* inspector)
{
    ANDocumentHost* host = inspector ? inspector->mMainObj() : nullptr;
    if (ANTexturesOptionsSink* options = host ? host->mTexturesOptionsObj() : nullptr)
        options->EnableOutlets();
}

} // namespace

// ---- the inspector's side ----------------------------------------------------------------

std::vector<int> GVInspector::SelectedSurfaceRows() const
{
    return mSurfaces ? mSurfaces->SelectedRows() : std::vector<int>{};
}

void GVInspector::ReloadSurfacesList()
{
    if (mSurfaces)
        mSurfaces->RefreshRows();
}

void GVInspector::SelectSurfacesListRows(const std::vector<int>& rows)
{
    if (mSurfaces)
        mSurfaces->SelectRows(rows);
}

// Face numbers index the row controllers directly. With six rows, faces 0 to 5 find a well, while
// -1 and 6 give null, which the setters and selectors below treat as nothing to do.
ANTextureWell* GVInspector::GetOutletImageFieldForFace(int face) const
{
    if (!mSurfaces || !currentSprite() || face < 0 || face >= int(mSurfaces->SurfaceRowControllers().size()))
        return nullptr;
    return mSurfaces->SurfaceRowControllers()[size_t(face)]->textureRowImageWell();
}

ANTextureWell* GVInspector::GetOutletMovieFieldForFace(int face) const
{
    if (!mSurfaces || !currentSprite() || face < 0 || face >= int(mSurfaces->SurfaceRowControllers().size()))
        return nullptr;
    return mSurfaces->SurfaceRowControllers()[size_t(face)]->textureRowMovieWell();
}

void GVInspector::SetCubeImageFieldIndex(int face, const QImage& image)
{
    if (ANTextureWell* well = GetOutletImageFieldForFace(face))
        well->setImage(image);
}

void GVInspector::SetCubeMovieFieldIndex(int face, const QImage& image)
{
    if (ANTextureWell* well = GetOutletMovieFieldForFace(face))
        well->setImage(image);
}

// Focus does the selecting: when the well receives it, its focusInEvent makes this slot and face
// the cast's selected texture.
void GVInspector::SelectImageField(int face)
{
    if (ANTextureWell* well = GetOutletImageFieldForFace(face))
        well->setFocus(Qt::OtherFocusReason);
}

void GVInspector::SelectMovieField(int face)
{
    if (ANTextureWell* well = GetOutletMovieFieldForFace(face))
        well->setFocus(Qt::OtherFocusReason);
}

// Needs at least one selected row, so a double click that leaves the selection empty opens
// nothing.
void GVInspector::DoubleClickSurfaceListRow()
{
    if (SelectedSurfaceRows().empty() || !m_mMainObj)
        return;
    if (ANTexturesOptionsSink* options = m_mMainObj->mTexturesOptionsObj())
        options->OpenTexturesOptionsWindow(nullptr);
}

// ---- the wells ---------------------------------------------------------------------------

ANSurfaceTextureImageView::ANSurfaceTextureImageView(GVInspector* inspector, QWidget* parent)
    : ANTextureWell(inspector ? inspector->mMainObj() : nullptr, parent)
    , mInspector(inspector)
{
    // Two wells share a row of the palette's narrow list.
    setFixedSize(38, 38);
    setToolTip(platform::localized("Drop a picture or a movie here. Double-click for the texture options."));
}

// Kind 1 addresses texture slot 0 and any other kind slot 1. setRow gives kind 1 to the picture
// well and 2 to the movie well, so the two wells of a row share a face but write to different
// slots.
void ANSurfaceTextureImageView::SetFieldKind(int kind)
{
    m_gFieldKind = kind;
    m_mTexIndex = kind == 1 ? 0 : 1;
}

// Taking focus selects this well's texture in the cast, except during an export or while the well
// is disabled. The options are refreshed after the selection so that they read the new one.
void ANSurfaceTextureImageView::focusInEvent(QFocusEvent* event)
{
    ANTextureWell::focusInEvent(event);
    if (exportRunning() || !isEnabled())
        return;
    if (GVGLObject* cast = currentCast())
        cast->SelectTexture(m_mTexIndex, m_mFaceIndex);
    refreshTexturesOptions(mInspector);
}

// The cast's selected texture is left as it is; losing focus just refreshes the options.
void ANSurfaceTextureImageView::focusOutEvent(QFocusEvent* event)
{
    ANTextureWell::focusOutEvent(event);
    if (currentSprite())
        refreshTexturesOptions(mInspector);
}

void ANSurfaceTextureImageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !exportRunning() && currentSprite())
        OpenTexturesOptionsWindow();
}

void ANSurfaceTextureImageView::OpenTexturesOptionsWindow()
{
    if (ANTexturesOptions* options = texturesOptionsOf(mInspector))
        options->OpenTexturesOptionsWindowAndSelectFace(m_mFaceIndex, m_mTexIndex);
}

void ANSurfaceTextureImageView::AddMenuItems(QMenu* menu)
{
    menu->addSeparator();
    QAction* more = menu->addAction(platform::localized("More Options..."));
    platform::setTag(more, 2);
    // The well is the context object, so the connection ends with it and the lambda cannot run on
    // a deleted well.
    connect(more, &QAction::triggered, this, [this] { OpenTexturesOptionsWindow(); });
}

// Tries the clipboard's forms in a fixed order: a texture dictionary, then a picture, then movie
// data, then a single media file. The dictionary holds a whole texture and is applied directly;
// the others are first turned into a file path that the document loads.
void ANSurfaceTextureImageView::paste()
{
    GVGLManager* doc = m_mMainObj ? m_mMainObj->mDocObj() : nullptr;
    if (exportRunning() || !currentSprite() || !isEnabled() || !currentCast() || !doc)
        return;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data)
        return;
    if (std::optional<platform::Dict> texture = texturewell::TextureDictFrom(data)) {
        ANUndo* undo = m_mMainObj->mANUndoObj();
        ANTimelineSink* timeline = m_mMainObj->oSpritesObj();
        // The sprites to memorize come from the timeline, so the step needs both the undo object
        // and the timeline. Without either one the texture is still set, but no step is recorded.
        // The same test guards the register call, which keeps the two paired.
        if (undo && timeline)
            undo->MemorizeValuesForUndoWithCasts(timeline->AllSelectedSpritesSortedBySelection(), kSurfacesKeys);
        doc->SetTexDict(*texture, m_mFaceIndex, m_mTexIndex);
        if (undo && timeline)
            undo->RegisterUndoCastsWithActionName(platform::localized("Paste Texture"), kSurfacesKeys);
        return;
    }
    const QString folder = m_mMainObj->DocumentFolder();
    QString path;
    // A picture wins over the other forms: a clipboard with both image data and a file URL is
    // pasted from the image data.
    if (data->hasImage())
        path = texturewell::WritePastedPicture(m_mMainObj, qvariant_cast<QImage>(data->imageData()), folder);
    else if (data->hasFormat(QString::fromLatin1(texturewell::kMovieMimeType)))
        path = texturewell::WritePastedMovie(m_mMainObj, data->data(QString::fromLatin1(texturewell::kMovieMimeType)),
                                             folder);
    else if (const QString file = texturewell::SingleMediaFile(m_mMainObj, data, false); !file.isEmpty())
        path = file;
    else
        return;
    if (path.isEmpty())
        return;
    // FinalPath has the last word on the path; an empty answer ends the paste before the document
    // is touched.
    path = FinalPath(path);
    if (path.isEmpty())
        return;
    // The document keeps its own undo step.
    doc->SetTexPath(path, m_mFaceIndex, m_mTexIndex);
    // Applies to clipboards that carry URLs and no picture. The -1 for the face is the value the
    // list's selection handler also passes when no row is selected.
    if (data->hasUrls() && !data->hasImage())
        if (GVGLObject* cast = currentCast())
            cast->SelectTexture(-1, -1);
    if (mInspector)
        mInspector->ReloadSurfacesList();
    refreshTexturesOptions(mInspector);
}

// An empty path is what empties the slot. The rows are sorted, so with rows 2 and 4 selected the
// document is given face 2, even if this well sits in row 1.
void ANSurfaceTextureImageView::deleteTexture()
{
    GVGLManager* doc = m_mMainObj ? m_mMainObj->mDocObj() : nullptr;
    if (exportRunning() || !currentSprite() || !doc)
        return;
    // The document empties the slot of every selected row (or of this
    // face) as one step.
    const std::vector<int> rows = mInspector ? mInspector->SelectedSurfaceRows() : std::vector<int>{};
    doc->SetTexPath(QString(), rows.empty() ? m_mFaceIndex : rows.front(), m_mTexIndex);
    // Giving up focus refreshes the options through focusOutEvent, but only if the well had focus;
    // the explicit refresh after it covers the other case.
    clearFocus();
    refreshTexturesOptions(mInspector);
}

// The step is registered even when SetTexDict reports failure, then with an empty name, so that
// each memorize call is matched by a register call. The other edits here also use an empty name
// when nothing was changed.
bool ANSurfaceTextureImageView::ApplyDroppedTexture(const platform::Dict& texture)
{
    GVGLManager* doc = m_mMainObj ? m_mMainObj->mDocObj() : nullptr;
    if (!doc)
        return false;
    ANUndo* undo = m_mMainObj->mANUndoObj();
    ANTimelineSink* timeline = m_mMainObj->oSpritesObj();
    if (undo && timeline)
        undo->MemorizeValuesForUndoWithCasts(timeline->AllSelectedSpritesSortedBySelection(), kSurfacesKeys);
    const bool applied = doc->SetTexDict(texture, m_mFaceIndex, m_mTexIndex);
    if (undo && timeline)
        undo->RegisterUndoCastsWithActionName(applied ? platform::localized("Apply Texture") : QString(), kSurfacesKeys);
    // Clearing the list's selection also runs its selection handler if rows were selected, which
    // sets the cast's selected face to -1.
    if (mInspector)
        mInspector->SelectSurfacesListRows({});
    return applied;
}

// No undo calls appear here because SetTexPath keeps its own step, unlike SetTexDict in
// ApplyDroppedTexture. The result is false when there is no document or FinalPath rejects the
// file.
bool ANSurfaceTextureImageView::ApplyDroppedFile(const QString& path)
{
    GVGLManager* doc = m_mMainObj ? m_mMainObj->mDocObj() : nullptr;
    const QString final = FinalPath(path);
    if (!doc || final.isEmpty())
        return false;
    doc->SetTexPath(final, m_mFaceIndex, m_mTexIndex);
    if (mInspector)
        mInspector->SelectSurfacesListRows({});
    return true;
}

// ---- the rows ----------------------------------------------------------------------------

std::unique_ptr<ANTextureRowController> ANTextureRowController::controllerWithIndex(GVInspector* inspector,
                                                                                    ANColorPanel* panel, int row)
{
    return std::make_unique<ANTextureRowController>(inspector, panel, row);
}

ANTextureRowController::ANTextureRowController(GVInspector* inspector, ANColorPanel* panel, int row)
    : mInspector(inspector)
{
    // Created without a parent: the controller owns the view until setIndexWidget hands it to the
    // list, and a view that never enters a list is deleted by the destructor.
    mView = new QWidget;
    mView->setFixedHeight(63);
    auto* layout = new QHBoxLayout(mView);
    layout->setContentsMargins(1, 2, 1, 2);
    layout->setSpacing(inspectorfit::kColumnSpacing);
    mOn = new QToolButton(mView);
    mOn->setFixedSize(20, 20);
    // Clicking the switch must not take the focus, since a texture well that loses it refreshes
    // the options.
    mOn->setFocusPolicy(Qt::NoFocus);
    connect(mOn, &QToolButton::clicked, this, [this] { ChooseMapOn(); });
    layout->addWidget(mOn);
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    mName = new QLabel(mView);
    // Needed for the selection highlight: the list's selection handler changes this label's
    // background role, which shows only if the label paints its background.
    mName->setAutoFillBackground(true);
    // Room for the usual face names ("External", "Bottom"); a longer one
    // is cut short and told whole in its tooltip.
    const int nameWidth = mName->fontMetrics().horizontalAdvance(QStringLiteral("External")) + 4;
    mName->setFixedWidth(nameWidth);
    inspectorfit::letLabelShrink(mName, nameWidth);
    mColorWell = new ANColorWell(panel, mView);
    mColorWell->setFixedSize(nameWidth, 24);
    connect(mColorWell, &ANColorWell::colorChosen, this, [this] { ChooseColorFace(); });
    left->addWidget(mColorWell);
    left->addWidget(mName);
    layout->addLayout(left);
    auto* materials = new QGridLayout;
    materials->setVerticalSpacing(1);
    materials->setHorizontalSpacing(inspectorfit::kColumnSpacing);
    // The parameter code doubles as the slider's tag, and setObjectValue reads each value from the
    // cast by that tag. Adding a slider means growing this array, the loop bound and mSliders
    // together.
    const int sliders[] = {kSurfaceReflection, kSurfaceSpecular, kSurfaceShininess};
    for (int i = 0; i < 3; ++i) {
        auto* slider = new ANSlider(inspector, sliders[i], mView);
        slider->setText(inspectorcodes::caption(sliders[i]));
        slider->setFixedHeight(19);
        slider->setMinimumWidth(inspectorfit::kSliderMinimumWidth);
        auto* field = new GVInspectorField(mView);
        field->setFixedSize(36, 19);
        slider->setField(field);
        slider->setTag(sliders[i]);
        materials->addWidget(slider, i, 0);
        materials->addWidget(field, i, 1);
        mSliders[size_t(i)] = slider;
    }
    layout->addLayout(materials, 1);
    mImageWell = new ANSurfaceTextureImageView(inspector, mView);
    mMovieWell = new ANSurfaceTextureImageView(inspector, mView);
    layout->addWidget(mImageWell);
    layout->addWidget(mMovieWell);
    // Comes last because setRow writes to the switch, the colour well, the sliders and both
    // texture wells, which must all exist by then.
    setRow(row);
}

ANTextureRowController::~ANTextureRowController()
{
    delete mView.data();
}

// Points every control of the row at one face but loads no values; setObjectValue does that.
void ANTextureRowController::setRow(int row)
{
    mRow = row;
    platform::setTag(mOn, row);
    mColorWell->setTag(row);
    for (ANSlider* slider : mSliders)
        slider->setRow(row);
    mImageWell->setFace(row);
    mImageWell->SetFieldKind(1);
    mMovieWell->setFace(row);
    mMovieWell->SetFieldKind(2);
}

// Fills the controls from the current sprite and its cast. A row outside 0 to mTotSurfaces() - 1,
// or a sprite without a cast, leaves them as they were. A locked sprite disables the sliders and
// texture wells, while the switch follows CanMapFace.
void ANTextureRowController::setObjectValue(int row)
{
    GVSprite* sprite = mInspector ? mInspector->currentSprite() : nullptr;
    GVGLObject* cast = castOf(sprite);
    if (!cast || row < 0 || row >= cast->mTotSurfaces())
        return;
    mColorWell->setColor(sprite->GetColorFromFace(row));
    mName->setText(cast->GetSurfaceName(row));
    const bool editable = !sprite->GetLocked();
    for (ANSlider* slider : mSliders) {
        slider->setEnabled(editable);
        slider->setFloatValue(cast->GetSurfaceParameter(slider->tag(), row));
    }
    mImageWell->setImage(cast->GetImageThumbnail(row));
    mMovieWell->setImage(cast->GetMovieThumbnail(row));
    mImageWell->setEnabled(editable);
    mMovieWell->setEnabled(editable);
    const bool canMap = cast->CanMapFace(row);
    if (mOn->isEnabled() != canMap)
        mOn->setEnabled(canMap);
    const bool on = sprite->GetSurfaceOnFromFace(row);
    // The "faceOn" property holds the state on display, and ChooseMapOn toggles from it. Before
    // the first fill it is an invalid QVariant, equal to neither true nor false, so the text is
    // set that first time; later fills touch the button only when the state changes.
    if (mOn->property("faceOn") != QVariant(on)) {
        mOn->setProperty("faceOn", on);
        mOn->setText(on ? QStringLiteral("●") : QStringLiteral("○"));
    }
}

// Sets the opposite of the state shown in this row on all the selected sprites and their
// descendants, so sprites that differed before end up alike. Without Shift only this row's face
// changes; with Shift, every face of every cast does.
void ANTextureRowController::ChooseMapOn()
{
    if (!mInspector || !mInspector->currentSprite())
        return;
    const bool on = !mOn->property("faceOn").toBool();
    const std::vector<GVSprite*> sprites = mInspector->selectedSpritesWithDescendants();
    ANUndo* undo = mInspector->undo();
    if (undo)
        undo->MemorizeValuesForUndoWithSpritesOrCasts(sprites, castparam::kFaceOnAndColor);
    // Counts changed faces to word the undo step: Shift on two objects of six faces gives 12 and
    // "Set Surfaces On", one face gives "Set Surface On", and 0 leaves the name empty.
    int count = 0;
    if (shiftHeld(mInspector)) {
        for (GVSprite* s : sprites)
            if (GVGLObject* cast = castOf(s))
                for (int face = 0; face < cast->mTotSurfaces(); ++face, ++count)
                    cast->SetSurfaceOn(on, face);
    } else {
        for (GVSprite* s : sprites) {
            s->SetSurfaceOn(on, mRow);
            ++count;
        }
    }
    const QString state = platform::localized(on ? "On" : "Off");
    // The state is put in after translation, so a translated phrase can place the word wherever
    // its grammar needs it.
    const QString name = platform::localized(count == 1 ? "Set Surface %@" : "Set Surfaces %@")
                             .replace(QStringLiteral("%@"), state);
    if (undo)
        undo->RegisterUndoSpritesOrCastsWithActionName(count ? name : QString(), castparam::kFaceOnAndColor);
    mInspector->ReloadSurfacesList();
}

// Colours the selected sprites, without their descendants. Shift takes all faces; otherwise the
// selected rows are used, even if this row is not among them; with no selection it is this row's
// face.
void ANTextureRowController::ChooseColorFace()
{
    GVSprite* current = mInspector ? mInspector->currentSprite() : nullptr;
    if (!current)
        return;
    const QColor color = mColorWell->color();
    const std::vector<GVSprite*> sprites = mInspector->selectedSprites();
    const std::vector<int> rows = mInspector->SelectedSurfaceRows();
    ANUndo* undo = mInspector->undo();
    if (undo)
        undo->MemorizeValuesForUndoWithSpritesOrCasts(sprites, castparam::kFaceOnAndColor);
    int faces = 0;
    for (GVSprite* s : sprites) {
        GVGLObject* cast = castOf(s);
        if (!cast || cast->mTotSurfaces() <= 0)
            continue;
        std::vector<int> targets;
        if (shiftHeld(mInspector)) {
            for (int face = 0; face < cast->mTotSurfaces(); ++face)
                targets.push_back(face);
        } else if (rows.empty()) {
            if (mRow < cast->mTotSurfaces())
                targets.push_back(mRow);
        } else {
            // The rows belong to the current sprite, and other selected sprites may have fewer
            // faces. With rows 1 and 7 selected, an object of six surfaces gets the colour on face
            // 1 only.
            for (int row : rows)
                if (row < cast->mTotSurfaces())
                    targets.push_back(row);
        }
        for (int face : targets)
            s->SetColor(color, face);
        faces += int(targets.size());
    }
    if (undo)
        undo->RegisterUndoSpritesOrCastsWithActionName(
            faces ? platform::localized(faces == 1 ? "Set Surface Color" : "Set Surfaces Color") : QString(), castparam::kFaceOnAndColor);
    mInspector->ReloadSurfacesList();
}

// ---- the list ----------------------------------------------------------------------------

ANTextureTableView::ANTextureTableView(GVInspector* inspector, QWidget* parent)
    : QTableView(parent)
    , mInspector(inspector)
{
    setObjectName(QStringLiteral("surfacesList"));
    setDragEnabled(true);
    // Rows can be dragged out, but the list accepts no drops; pictures and movies are dropped on
    // the wells inside the rows.
    setDragDropMode(QAbstractItemView::DragOnly);
}

// The editing keys stop here even when the command refuses and returns false, so the base class
// never sees them while a surfaces object exists.
void ANTextureTableView::keyPressEvent(QKeyEvent* event)
{
    GVInspectorSurfaces* surfaces = mInspector ? mInspector->surfaces() : nullptr;
    if (surfaces) {
        if (event->matches(QKeySequence::Copy)) {
            surfaces->CopySurfaces();
            return;
        }
        if (event->matches(QKeySequence::Cut)) {
            surfaces->CutSurfaces();
            return;
        }
        if (event->matches(QKeySequence::Paste)) {
            surfaces->PasteSurfaces();
            return;
        }
        if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
            surfaces->DeleteSurfaces();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void ANTextureTableView::startDrag(Qt::DropActions)
{
    // Only surfaces of an imported mesh leave the list, as the index set
    // of the dragged rows.
    GVGLObject* cast = mInspector ? castOf(mInspector->currentSprite()) : nullptr;
    const std::vector<int> rows = mInspector ? mInspector->SelectedSurfaceRows() : std::vector<int>{};
    if (!cast || cast->castKind() != kImportedMeshKind || rows.empty())
        return;
    auto* data = new QMimeData;
    // The pasteboard type is the one CopySurfaces uses, but the content differs: here an archived
    // set of row numbers, there a property list with the surfaces themselves. A receiver has to
    // know which of the two it reads.
    data->setData(ANPasteboardTypes::GVSurfacePboardType, platform::archive::archivedDataWithIndexSet(rows));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // Only the first dragged row is pictured, however many rows are in the index set.
    const QRect first = visualRect(model()->index(rows.front(), 0));
    drag->setPixmap(viewport()->grab(first));
    drag->exec(Qt::CopyAction);
}

void ANTextureTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (mInspector)
        mInspector->DoubleClickSurfaceListRow();
}

// ---- GVInspectorSurfaces -------------------------------------------------------------------

GVInspectorSurfaces::GVInspectorSurfaces(GVInspector* inspector)
    : mInspector(inspector)
    , mColorPanel(std::make_unique<ANColorPanel>())
{
}

// The rows go while the colour panel still exists, because their colour wells were given a pointer
// to it.
GVInspectorSurfaces::~GVInspectorSurfaces()
{
    DropRowViews();
}

// The list must let go of the views before mRows is cleared, since each controller's destructor
// deletes the same view. The loop stops at the shorter of the model and mRows, so it also holds
// when the two differ in length.
void GVInspectorSurfaces::DropRowViews()
{
    // The list deletes each row's view and forgets it.
    if (mList && mModel)
        for (int row = 0; row < mModel->rowCount() && row < static_cast<int>(mRows.size()); ++row)
            mList->setIndexWidget(mModel->index(row, 0), nullptr);
    mRows.clear();
}

// The page is returned without a parent, so the caller takes it over; the list and its model are
// deleted with it.
QWidget* GVInspectorSurfaces::BuildPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    mList = new ANTextureTableView(mInspector, page);
    mModel = new QStandardItemModel(0, 1, mList);
    mList->setModel(mModel);
    mList->horizontalHeader()->hide();
    mList->horizontalHeader()->setStretchLastSection(true);
    mList->verticalHeader()->hide();
    mList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    mList->verticalHeader()->setDefaultSectionSize(ANTexturesOptions::kRowHeight);
    mList->setShowGrid(false);
    mList->setSelectionBehavior(QAbstractItemView::SelectRows);
    mList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Must follow setModel, which creates the selection model. The list as context object ends the
    // connection when the list is deleted.
    QObject::connect(mList->selectionModel(), &QItemSelectionModel::selectionChanged, mList, [this] {
        // RebuildRows clears the selection while it replaces the rows; without this guard that
        // would reset the cast's selected face.
        if (mSelecting)
            return;
        const std::vector<int> rows = SelectedRows();
        GVGLObject* cast = castOf(mInspector->currentSprite());
        // Keeps the selected texture slot and changes only the face, to the lowest selected row:
        // rows 2 and 5 give face 2, an empty selection gives -1.
        if (cast)
            cast->SelectTexture(cast->TextureSelected(), rows.empty() ? -1 : rows.front());
        for (const auto& row : mRows)
            row->textureRowSurfaceName()->setBackgroundRole(
                std::find(rows.begin(), rows.end(), row->row()) != rows.end() ? QPalette::Button : QPalette::Window);
    });
    layout->addWidget(mList);
    return page;
}

// Measures a temporary row that is deleted on return. Both frame edges and the vertical scroll bar
// are added whether or not the bar is showing, so rows still fit when it appears.
int GVInspectorSurfaces::RowWidthHint() const
{
    if (!mList)
        return 0;
    const ANTextureRowController sample(mInspector, mColorPanel.get(), 0);
    return sample.textureRowView()->sizeHint().width() + 2 * mList->frameWidth() +
           mList->verticalScrollBar()->sizeHint().width();
}

// Replaces all rows with new ones for the current sprite and loses the selection. A sprite without
// a cast gives an empty list.
void GVInspectorSurfaces::RebuildRows()
{
    if (!mList)
        return;
    GVGLObject* cast = castOf(mInspector->currentSprite());
    const int faces = cast ? cast->mTotSurfaces() : 0;
    mSelecting = true;
    DropRowViews();
    mList->clearSelection();
    // The model needs its rows before the loop, because setIndexWidget ignores an invalid index.
    mModel->setRowCount(faces);
    for (int face = 0; face < faces; ++face) {
        mRows.push_back(ANTextureRowController::controllerWithIndex(mInspector, mColorPanel.get(), face));
        mList->setIndexWidget(mModel->index(face, 0), mRows.back()->textureRowView());
        mRows.back()->setObjectValue(face);
    }
    mSelecting = false;
}

// The sprite must already be the current one, since the rows are filled from currentSprite() and
// the argument only tells whether it changed. Its address is compared as a number and never
// followed, so an old sprite may be gone by then. The same sprite keeps its selection; a different
// one gets new rows even with an equal face count.
void GVInspectorSurfaces::ShowRowsOf(const GVSprite* sprite)
{
    const quintptr id = reinterpret_cast<quintptr>(sprite);
    if (id != mLastSelectedSpriteId)
        RebuildRows();
    else
        RefreshRows();
    mLastSelectedSpriteId = id;
}

// Reuses the row widgets while the face count is unchanged, which keeps selection and focus. If a
// mesh grows from 4 to 6 surfaces, the mismatch with mRows leads to a full rebuild instead.
void GVInspectorSurfaces::RefreshRows()
{
    GVGLObject* cast = castOf(mInspector->currentSprite());
    const int faces = cast ? cast->mTotSurfaces() : 0;
    if (faces != static_cast<int>(mRows.size())) {
        RebuildRows();
        return;
    }
    for (const auto& row : mRows)
        row->setObjectValue(row->row());
}

std::vector<int> ANTextureTableView::selectedRowIndexes() const
{
    std::vector<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Qt promises no order for selected rows, and callers take front() as the lowest one.
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<int> GVInspectorSurfaces::SelectedRows() const
{
    return mList ? mList->selectedRowIndexes() : std::vector<int>{};
}

// Replaces the selection in a single call, so the handler sees the final set and not each row in
// turn. Rows the model lacks are skipped, and if none remain the selection is cleared.
void GVInspectorSurfaces::SelectRows(const std::vector<int>& rows)
{
    if (!mList)
        return;
    QItemSelection selection;
    for (int row : rows)
        if (row >= 0 && row < mModel->rowCount())
            selection.select(mModel->index(row, 0), mModel->index(row, 0));
    if (selection.isEmpty()) {
        mList->clearSelection();
        return;
    }
    mList->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Copying is open to more objects than the other commands: extruded paths qualify, and meshes need
// not be of the imported kind.
bool GVInspectorSurfaces::CanCopySurfaces() const
{
    GVGLObject* cast = castOf(mInspector->currentSprite());
    return !ExportRunning() && cast && (dynamic_cast<GVGL3DS*>(cast) || dynamic_cast<GVGLPathExtrude*>(cast))
        && !SelectedRows().empty();
}

bool GVInspectorSurfaces::CanCutOrDeleteSurfaces() const
{
    GVGLObject* cast = castOf(mInspector->currentSprite());
    return !ExportRunning() && cast && cast->castKind() == kImportedMeshKind && dynamic_cast<GVGL3DS*>(cast)
        && !SelectedRows().empty();
}

// No row has to be selected, because pasted surfaces are added to the mesh rather than replacing
// any.
bool GVInspectorSurfaces::CanPasteSurfaces() const
{
    GVGLObject* cast = castOf(mInspector->currentSprite());
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return !ExportRunning() && cast && cast->castKind() == kImportedMeshKind && dynamic_cast<GVGL3DS*>(cast) && data
        && data->hasFormat(ANPasteboardTypes::GVSurfacePboardType);
}

// The two kinds of object take the rows differently, a mesh as a property list array and an
// extruded path as plain integers. If neither returns a dictionary, the clipboard keeps its old
// content.
bool GVInspectorSurfaces::CopySurfaces()
{
    if (!CanCopySurfaces())
        return false;
    GVGLObject* cast = castOf(mInspector->currentSprite());
    const std::vector<int> rows = SelectedRows();
    std::optional<platform::Dict> copied;
    if (auto* mesh = dynamic_cast<GVGL3DS*>(cast)) {
        platform::Array indexes;
        for (int row : rows)
            indexes.push_back(row);
        copied = mesh->CopySurfaces(platform::Value(indexes));
    } else if (auto* solid = dynamic_cast<GVGLPathExtrude*>(cast)) {
        copied = solid->CopySurfaces(rows);
    }
    if (!copied)
        return false;
    auto* data = new QMimeData;
    data->setData(ANPasteboardTypes::GVSurfacePboardType, platform::plist::toBinary(platform::Value(*copied)));
    QApplication::clipboard()->setMimeData(data);
    return true;
}

bool GVInspectorSurfaces::CutSurfaces()
{
    // The order matters: a failed copy stops the delete, so surfaces are never removed without
    // being on the clipboard.
    return CopySurfaces() && DeleteSurfaces();
}

bool GVInspectorSurfaces::PasteSurfaces()
{
    if (!CanPasteSurfaces())
        return false;
    // Not null here, because CanPasteSurfaces has made the same cast.
    auto* mesh = dynamic_cast<GVGL3DS*>(castOf(mInspector->currentSprite()));
    const QMimeData* data = QApplication::clipboard()->mimeData();
    std::optional<platform::Value> value = platform::plist::parse(data->data(ANPasteboardTypes::GVSurfacePboardType));
    if (!value || !value->isDict())
        return false;
    const platform::Value& surfaces = platform::dictGet(value->toDict(), ANKeys::mSurfacesArray);
    // Counted before the undo calls, so data without a filled surfaces array changes nothing and
    // leaves no step.
    const int added = surfaces.isArray() ? static_cast<int>(surfaces.toArray().size()) : 0;
    if (added <= 0)
        return false;
    const int before = mesh->mTotSurfaces();
    ANUndo* undo = mInspector->undo();
    if (undo)
        undo->MemorizeValuesForUndoWithCasts({mInspector->currentSprite()}, kSurfacesKeys);
    mesh->AddSurfaces(value->toDict());
    if (undo)
        undo->RegisterUndoCastsWithActionName(platform::localized("Paste Surfaces"), kSurfacesKeys);
    mInspector->EnableOutlets();
    std::vector<int> rows;
    // New surfaces are expected after the old ones: 4 surfaces plus 2 pasted selects rows 4 and 5.
    // The test against mTotSurfaces() shortens the range if the mesh took fewer than the data
    // held.
    for (int row = before; row < mesh->mTotSurfaces() && row < before + added; ++row)
        rows.push_back(row);
    // Has to wait until the list shows the new surfaces, as SelectRows skips rows the model does
    // not have.
    SelectRows(rows);
    return true;
}

bool GVInspectorSurfaces::DeleteSurfaces()
{
    if (!CanCutOrDeleteSurfaces())
        return false;
    auto* mesh = dynamic_cast<GVGL3DS*>(castOf(mInspector->currentSprite()));
    // Read before the removal, because the step's name needs the count after the selection may
    // have changed.
    const std::vector<int> rows = SelectedRows();
    platform::Array indexes;
    for (int row : rows)
        indexes.push_back(row);
    ANUndo* undo = mInspector->undo();
    if (undo)
        undo->MemorizeValuesForUndoWithCasts({mInspector->currentSprite()}, kSurfacesKeys);
    mesh->RemoveSurfacesWithIndexes(platform::Value(indexes));
    if (undo)
        undo->RegisterUndoCastsWithActionName(
            platform::localized(rows.size() == 1 ? "Delete Surface" : "Delete Surfaces"), kSurfacesKeys);
    // The old row numbers would now point at other surfaces: after removing row 1 of four, row 1
    // is the former row 2.
    if (mList)
        mList->clearSelection();
    mInspector->EnableOutlets();
    return true;
}
