/*
 * Handles the texture of one face and slot: showing its thumbnail, copying, pasting, deleting and
 * dragging it, and laying eight such wells out in a row of the options list. A texture arrives as
 * a dictionary or as a file path, and the base class sorts this out before handing over to
 * ApplyDroppedTexture or ApplyDroppedFile. The options wells write through their ANTexturesOptions
 * controller, with MemorizeSurfaces before the change and RegisterSurfaces after it, and then
 * reload the rows. Which sprite is meant is read anew from the global selection at each step, so a
 * well holds its face and slot but no sprite.
 */
#include "Classes/Inspector/ANTextureWells.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANPasteboardTypes.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVUtilities.h"
#include "Classes/Inspector/ANTexturesOptions.h"
#include "Classes/Objects/GVGLObject.h"
#include "Platform/Files/WholeFile.h"
#include "Platform/Localization.h"
#include "Platform/PropertyList.h"
#include "Platform/Tags.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QUrl>

namespace texturewell {

// Returns null without a cast or when the slot yields no dictionary. The caller owns the result
// until the clipboard or a QDrag takes it over. The two added keys let performDrop notice a well
// dropped on itself.
QMimeData* TextureMimeData(const GVGLObject* cast, int face, int texIndex)
{
    if (!cast)
        return nullptr;
    std::optional<platform::Dict> texture = cast->GetTexFromFace(face, texIndex);
    if (!texture)
        return nullptr;
    (*texture)[QStringLiteral("mFaceIndex")] = face;
    (*texture)[QStringLiteral("mTexIndex")] = texIndex;
    auto* data = new QMimeData;
    data->setData(ANPasteboardTypes::ANTexturePboardType, platform::plist::toXml(platform::Value(*texture)));
    return data;
}

// Yields nothing for a missing flavour, for data that does not parse and for a root that is not a
// dictionary. The entries inside are not checked, so callers test the types they read.
std::optional<platform::Dict> TextureDictFrom(const QMimeData* data)
{
    if (!data || !data->hasFormat(ANPasteboardTypes::ANTexturePboardType))
        return std::nullopt;
    std::optional<platform::Value> value = platform::plist::parse(data->data(ANPasteboardTypes::ANTexturePboardType));
    if (!value || !value->isDict())
        return std::nullopt;
    return value->toDict();
}

namespace {

// The first free name for `fileName` in the folder; empty when none.
QString FreePath(ANDocumentHost* host, const QString& folder, const QString& fileName)
{
    // The empty folder has to be stopped here, since QDir takes an empty path as the working
    // directory and the file would land there.
    if (folder.isEmpty() || !host || !host->mGVUtilObj())
        return QString();
    QString path = QDir(folder).filePath(fileName);
    // The wished path goes in and may come back with another name, so it is read after the call
    // and not before.
    if (!host->mGVUtilObj()->FindUniqueNameInFolder(&path))
        return QString();
    return path;
}

} // namespace

// The picture is encoded into memory first and the file is written from there, so a failed
// encoding leaves no file in the folder.
QString WritePastedPicture(ANDocumentHost* host, const QImage& image, const QString& folder)
{
    if (image.isNull())
        return QString();
    const QString path = FreePath(host, folder, QStringLiteral("PastedGraphic.tiff"));
    if (path.isEmpty())
        return QString();
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(1); // LZW
    // The order matters: the right side runs once the writer has succeeded, when `tiff` holds the
    // whole picture.
    if (!writer.write(image) || !platform::writeWholeFile(path, tiff))
        return QString();
    return path;
}

// The bytes go to disk unchanged, without a test that they are a playable movie. Empty data is
// refused before a name is looked up.
QString WritePastedMovie(ANDocumentHost* host, const QByteArray& data, const QString& folder)
{
    if (data.isEmpty())
        return QString();
    const QString path = FreePath(host, folder, QStringLiteral("PastedMovie.mov"));
    if (path.isEmpty())
        return QString();
    if (!platform::writeWholeFile(path, data))
        return QString();
    return path;
}

// With exactlyOne, three files give an empty result; without it, the first of the three is
// examined and the rest are ignored.
QString SingleMediaFile(ANDocumentHost* host, const QMimeData* data, bool exactlyOne)
{
    if (!data || !data->hasUrls())
        return QString();
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty() || (exactlyOne && urls.size() != 1) || !urls.first().isLocalFile())
        return QString();
    const QString path = urls.first().toLocalFile();
    ANUtilities* util = host ? host->mANUtilObj() : nullptr;
    // Without the host's utilities the kind of file can't be told, so nothing is accepted. isFile
    // also turns away folders and paths that do not exist.
    if (!util || !QFileInfo(path).isFile() || !(util->isFileImage(path) || util->isFileMovie(path)))
        return QString();
    return path;
}

} // namespace texturewell

// ---- ANTextureWell ---------------------------------------------------------------------

ANTextureWell::ANTextureWell(ANDocumentHost* mainObj, QWidget* parent)
    : QLabel(parent)
    , m_mMainObj(mainObj)
{
    setFocusPolicy(Qt::ClickFocus);
    setAcceptDrops(true);
    // 56 fits the row: its view is 63 high with margins of 3 above and below, which leaves 57.
    setFixedSize(56, 56);
    setAlignment(Qt::AlignCenter);
}

void ANTextureWell::setImage(const QImage& image)
{
    // Equal cache keys mean the same image data, so reloading a row with an unchanged thumbnail
    // costs no repaint. A null image goes through, which lets an emptied slot redraw.
    if (image.cacheKey() == mImage.cacheKey() && !image.isNull())
        return;
    mImage = image;
    update();
}

GVSprite* ANTextureWell::currentSprite() const
{
    return gSpritesSelectedSprite;
}

GVGLObject* ANTextureWell::currentCast() const
{
    GVSprite* sprite = currentSprite();
    return sprite ? sprite->mCastOfSprite() : nullptr;
}

bool ANTextureWell::exportRunning() const
{
    return ExportRunning();
}

// The last test covers a face number left over from a sprite with more faces: a well on face 5
// refuses drags when the cast has 4 surfaces. An open modal dialog blocks drags as well.
bool ANTextureWell::refusesDrags() const
{
    GVGLObject* cast = currentCast();
    return !cast || !isEnabled() || exportRunning() || QApplication::activeModalWidget() != nullptr
        || m_mFaceIndex >= cast->mTotSurfaces();
}

// Without preferences the path is used as it came. The callers here treat an empty result as
// failure and stop.
QString ANTextureWell::FinalPath(const QString& path) const
{
    GVPreferences* prefs = m_mMainObj ? m_mMainObj->oPrefObj() : nullptr;
    return prefs ? prefs->GetFinalPathName(path) : path;
}

void ANTextureWell::copy()
{
    if (exportRunning() || !currentSprite())
        return;
    // When the slot gives no data the clipboard keeps what it had. Otherwise the clipboard takes
    // ownership of the data.
    if (QMimeData* data = texturewell::TextureMimeData(currentCast(), m_mFaceIndex, m_mTexIndex))
        QApplication::clipboard()->setMimeData(data);
}

void ANTextureWell::cut()
{
    // Copying comes first because deleteTexture empties the slot that copy reads.
    copy();
    deleteTexture();
}

// Looks at the offered formats and parses nothing, so true does not promise that paste will change
// the slot.
bool ANTextureWell::canPaste() const
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data
        && (data->hasFormat(ANPasteboardTypes::ANTexturePboardType) || data->hasUrls() || data->hasImage()
            || data->hasFormat(QString::fromLatin1(texturewell::kMovieMimeType)));
}

bool ANTextureWell::acceptsDrag(const QMimeData* data) const
{
    if (refusesDrags() || !data)
        return false;
    // The texture flavour is accepted unread while the drag hovers; performDrop parses it on
    // release and may still refuse.
    if (data->hasFormat(ANPasteboardTypes::ANTexturePboardType))
        return true;
    return !texturewell::SingleMediaFile(m_mMainObj, data, true).isEmpty();
}

bool ANTextureWell::performDrop(const QMimeData* data)
{
    // Qt sends no leave event after a drop, so the orange outline has to be taken off here, even
    // when the drop is refused.
    mHighlight = false;
    update();
    // Asked again although acceptsDrag asked it on entry, because the selection or an export may
    // have changed while the drag hovered.
    if (refusesDrags() || !data)
        return false;
    if (std::optional<platform::Dict> texture = texturewell::TextureDictFrom(data)) {
        // A well dropped on itself changes nothing.
        const platform::Value face = platform::dictGet(*texture, QStringLiteral("mFaceIndex"));
        const platform::Value slot = platform::dictGet(*texture, QStringLiteral("mTexIndex"));
        // Both numbers must be present and match to count as the same place. A dictionary without
        // them is applied like one from elsewhere.
        if (face.isNumber() && slot.isNumber() && face.intValue() == m_mFaceIndex && slot.intValue() == m_mTexIndex)
            return false;
        return ApplyDroppedTexture(*texture);
    }
    const QString path = texturewell::SingleMediaFile(m_mMainObj, data, true);
    return !path.isEmpty() && ApplyDroppedFile(path);
}

// Null means there is nothing to show. A menu that is returned frees itself once it closes, so the
// caller just pops it up.
QMenu* ANTextureWell::ContextMenu()
{
    GVGLObject* cast = currentCast();
    if (exportRunning() || !cast || mImage.isNull())
        return nullptr;
    QString path = cast->GetPathNameOfFace(m_mFaceIndex, m_mTexIndex);
    // The cast's path is made absolute through the document, as the existence test below would
    // otherwise look relative to the working directory.
    if (GVGLManager* doc = m_mMainObj ? m_mMainObj->mDocObj() : nullptr)
        path = doc->GetAbsolutePathName(path);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return nullptr;
    auto* menu = new QMenu(QStringLiteral("ContextPath"), this);
    // popup returns at once, so the caller can't delete the menu. The deletion is deferred, which
    // leaves the chosen action alive while its handler runs.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    GVUtilities* util = m_mMainObj ? m_mMainObj->mGVUtilObj() : nullptr;
    const std::pair<int, const char*> items[] = {{0, "Reveal in Finder"}, {1, "Open with Finder"}};
    for (const auto& [tag, title] : items) {
        QAction* action = menu->addAction(platform::localized(title));
        platform::setTag(action, tag);
        platform::setRepresentedObject(action, path);
        // `util` is the context object, so the connection ends with it and the handler can't run
        // on a destroyed object.
        if (util)
            connect(action, &QAction::triggered, util, [util, action] { util->RevealOrOpenInFinder(action); });
    }
    AddMenuItems(menu);
    return menu;
}

void ANTextureWell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), isEnabled() ? QColor(250, 250, 250) : QColor(225, 225, 225));
    p.setPen(QColor(150, 150, 150));
    // drawRect reaches one pixel past the rectangle's width and height, so the rectangle is shrunk
    // by one to keep the right and bottom edges inside the well.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!mImage.isNull()) {
        const QRect inner = rect().adjusted(4, 4, -4, -4);
        // The inner square is 48 by 48 and the proportions are kept: a 200 by 100 picture becomes
        // 48 by 24, and a 16 by 16 one is enlarged to 48 by 48.
        QSize size = mImage.size().scaled(inner.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), size);
        target.moveCenter(inner.center());
        p.drawImage(target, mImage);
    }
    // The outline: orange while a drag hovers, red while the well has the
    // focus.
    if (mHighlight || hasFocus()) {
        QPainterPath ring;
        ring.addRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 4, 4);
        // When a drag hovers over a focused well, the hover colour wins.
        p.setPen(QPen(mHighlight ? QColor(255, 140, 0) : QColor(220, 0, 0), 3));
        p.setBrush(Qt::NoBrush);
        p.drawPath(ring);
    }
}

void ANTextureWell::mousePressEvent(QMouseEvent* event)
{
    if (exportRunning() || !currentSprite())
        return;
    // Taking the focus has a second effect in the options list: focusInEvent makes this well's
    // face and slot the ones in editing. A context click does so too.
    setFocus(Qt::MouseFocusReason);
    // On macOS Qt reports the Control key as MetaModifier, so this is the Control-click that
    // stands for a right click.
    const bool context = event->button() == Qt::RightButton
        || (event->button() == Qt::LeftButton && (event->modifiers() & Qt::MetaModifier));
    if (context) {
        if (QMenu* menu = ContextMenu())
            menu->popup(event->globalPosition().toPoint());
        return;
    }
    // A press just notes where it happened. The drag starts in mouseMoveEvent once the pointer has
    // gone far enough.
    mPressed = event->button() == Qt::LeftButton;
    mPressAt = event->position().toPoint();
}

void ANTextureWell::mouseMoveEvent(QMouseEvent* event)
{
    if (!mPressed || exportRunning() || mImage.isNull() || !currentSprite() || currentSprite()->GetLocked())
        return;
    // The horizontal and vertical ways are added up: with a start distance of 10, a move by 4 and
    // 5 gives 9 and is still a click.
    if ((event->position().toPoint() - mPressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before exec, which consumes the button release: a later move must not start a second
    // drag from the same press.
    mPressed = false;
    QMimeData* data = texturewell::TextureMimeData(currentCast(), m_mFaceIndex, m_mTexIndex);
    if (!data)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    QImage faded(size(), QImage::Format_ARGB32_Premultiplied);
    faded.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is converted, since an image must not
        // be read while it is being painted on.
        QPainter p(&faded);
        p.setOpacity(0.5);
        p.drawImage(faded.rect(), mImage);
    }
    drag->setPixmap(QPixmap::fromImage(faded));
    // Blocks until the drag is over, so a drop on a well of this program runs its dropEvent inside
    // this call.
    drag->exec(Qt::CopyAction);
}

void ANTextureWell::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        deleteTexture();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        cut();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        paste();
        return;
    }
    // Other keys go to the base class, which lets the parent widgets have those the label does not
    // use.
    QLabel::keyPressEvent(event);
}

void ANTextureWell::dragEnterEvent(QDragEnterEvent* event)
{
    if (!acceptsDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    mHighlight = true;
    update();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ANTextureWell::dragMoveEvent(QDragMoveEvent* event)
{
    // Acceptance was decided on entry, and a refused drag sends no moves here, so the data is not
    // examined at each move.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ANTextureWell::dragLeaveEvent(QDragLeaveEvent*)
{
    mHighlight = false;
    update();
}

void ANTextureWell::dropEvent(QDropEvent* event)
{
    const bool taken = performDrop(event->mimeData());
    if (taken) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
    // Giving up the focus makes the red outline disappear after a drop.
    clearFocus();
    update();
}

void ANTextureWell::focusInEvent(QFocusEvent* event)
{
    QLabel::focusInEvent(event);
    // The outline depends on hasFocus, so gaining or losing the focus needs a repaint.
    update();
}

void ANTextureWell::focusOutEvent(QFocusEvent* event)
{
    QLabel::focusOutEvent(event);
    update();
}

// ---- ANTexOptImageView -------------------------------------------------------------------

ANTexOptImageView::ANTexOptImageView(ANTexturesOptions* controller, int texIndex, QWidget* parent)
    : ANTextureWell(controller ? controller->mMainObj() : nullptr, parent)
    , mTexturesOptionsObj(controller)
{
    // The slot must be set before awakeFromNib, which decides from it whether the well exists at
    // all.
    m_mTexIndex = texIndex;
    awakeFromNib();
}

void ANTexOptImageView::awakeFromNib()
{
    // With 4 texture units and a larger kSlotsPerFace, slots 0 to 3 are shown and the later ones
    // are hidden and disabled.
    const bool present = m_mTexIndex < std::min(GVGLObject::TextureUnitCount(), ANTexturesOptions::kSlotsPerFace);
    setAcceptDrops(present);
    setVisible(present);
    if (!present)
        setEnabled(false);
}

void ANTexOptImageView::SetFace(int face)
{
    m_mFaceIndex = face;
    // Absent slots are left alone, so a change of face does not enable what awakeFromNib has
    // disabled.
    if (m_mTexIndex < std::min(GVGLObject::TextureUnitCount(), ANTexturesOptions::kSlotsPerFace))
        setEnabled(mTexturesOptionsObj && !mTexturesOptionsObj->currentSpriteLocked());
}

bool ANTexOptImageView::refusesDrags() const
{
    return ANTextureWell::refusesDrags() || (currentSprite() && currentSprite()->GetLocked());
}

void ANTexOptImageView::focusInEvent(QFocusEvent* event)
{
    ANTextureWell::focusInEvent(event);
    if (mTexturesOptionsObj && !exportRunning())
        mTexturesOptionsObj->WellBecameFirstResponder(this);
}

// An empty path empties the slot; deleteTexture uses it that way.
void ANTexOptImageView::PutFile(const QString& path, const QString& actionName)
{
    ANTexturesOptions* options = mTexturesOptionsObj;
    if (!options)
        return;
    // Read before SetCastSelectedFace overwrites it. The comparison further down tells whether the
    // slot's controls are enough or the face's must load too.
    const int before = options->mFaceInEdiding();
    options->MemorizeSurfaces();
    // SetMediaFileToCast writes to the face and slot in editing, so they have to point at this
    // well first.
    options->SetCastSelectedFace(m_mFaceIndex, m_mTexIndex);
    options->SetMediaFileToCast(path);
    options->RegisterSurfaces(actionName);
    if (before == m_mFaceIndex)
        options->TextureInEditingDidChangeTo(m_mTexIndex);
    else
        options->FaceInEditingDidChangeTo(m_mFaceIndex);
    options->ReloadRows();
}

void ANTexOptImageView::deleteTexture()
{
    if (exportRunning() || !currentSprite() || !mTexturesOptionsObj)
        return;
    PutFile(QString(), platform::localized("Delete Texture"));
    clearFocus();
}

void ANTexOptImageView::paste()
{
    GVSprite* sprite = currentSprite();
    if (exportRunning() || !sprite || !isEnabled() || !currentCast() || !mTexturesOptionsObj)
        return;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data)
        return;
    // The program's own texture type comes first, then a picture, then a movie. The first kind
    // found is used, even when the clipboard offers several.
    if (std::optional<platform::Dict> texture = texturewell::TextureDictFrom(data)) {
        GVGLManager* doc = m_mMainObj ? m_mMainObj->mDocObj() : nullptr;
        if (!doc)
            return;
        mTexturesOptionsObj->MemorizeSurfaces();
        doc->SetTexDict(*texture, m_mFaceIndex, m_mTexIndex);
        mTexturesOptionsObj->RegisterSurfaces(platform::localized("Paste Texture"));
        mTexturesOptionsObj->ReloadRows();
        return;
    }
    // Pictures and movies are written into the document folder first. File
    // names on the clipboard are not taken here.
    const QString folder = m_mMainObj ? m_mMainObj->DocumentFolder() : QString();
    QString path;
    QString action;
    if (data->hasImage()) {
        path = texturewell::WritePastedPicture(m_mMainObj, qvariant_cast<QImage>(data->imageData()), folder);
        action = platform::localized("Paste Texture Image");
    } else if (data->hasFormat(QString::fromLatin1(texturewell::kMovieMimeType))) {
        path = texturewell::WritePastedMovie(m_mMainObj, data->data(QString::fromLatin1(texturewell::kMovieMimeType)),
                                             folder);
        action = platform::localized("Paste Texture Movie");
    }
    // Covers a clipboard with neither kind as well as a file that could not be written. Nothing
    // has been memorized yet, so no undo step has to be closed.
    if (path.isEmpty())
        return;
    path = FinalPath(path);
    if (path.isEmpty())
        return;
    PutFile(path, action);
}

bool ANTexOptImageView::ApplyDroppedTexture(const platform::Dict& texture)
{
    GVGLManager* doc = m_mMainObj ? m_mMainObj->mDocObj() : nullptr;
    if (!doc || !mTexturesOptionsObj)
        return false;
    mTexturesOptionsObj->MemorizeSurfaces();
    const bool applied = doc->SetTexDict(texture, m_mFaceIndex, m_mTexIndex);
    // The bracket is closed even when the dictionary is refused; the null name then leaves no undo
    // step.
    mTexturesOptionsObj->RegisterSurfaces(applied ? platform::localized("Set Texture Source") : QString());
    mTexturesOptionsObj->ReloadRows();
    mTexturesOptionsObj->TextureInEditingDidChangeTo(mTexturesOptionsObj->mTextureInEditing());
    return applied;
}

// True means that the file was handed on; an empty final path is refused before anything changes.
bool ANTexOptImageView::ApplyDroppedFile(const QString& path)
{
    const QString final = FinalPath(path);
    if (final.isEmpty())
        return false;
    PutFile(final, platform::localized("Set Texture Source"));
    return true;
}

// ---- ANTexOptRowController -------------------------------------------------------------------

std::unique_ptr<ANTexOptRowController> ANTexOptRowController::controllerWithIndex(ANTexturesOptions* controller,
                                                                                  int row)
{
    return std::make_unique<ANTexOptRowController>(controller, row);
}

ANTexOptRowController::ANTexOptRowController(ANTexturesOptions* controller, int row)
    : mController(controller)
{
    mView = new QWidget;
    mView->setFixedHeight(63);
    auto* layout = new QHBoxLayout(mView);
    layout->setContentsMargins(4, 3, 4, 3);
    layout->setSpacing(4);
    mOn = new QToolButton(mView);
    // The button does not toggle by itself. Its state lives in the property "faceOn", which
    // setObjectValue sets from the sprite.
    mOn->setCheckable(false);
    mOn->setFixedSize(24, 24);
    mOn->setFocusPolicy(Qt::NoFocus);
    connect(mOn, &QToolButton::clicked, this, [this] { ChooseMapOn(); });
    layout->addWidget(mOn);
    mName = new QLabel(mView);
    mName->setFixedWidth(90);
    mName->setAutoFillBackground(true);
    layout->addWidget(mName);
    for (int slot = 0; slot < 8; ++slot) {
        mWells[size_t(slot)] = new ANTexOptImageView(controller, slot, mView);
        layout->addWidget(mWells[size_t(slot)]);
    }
    layout->addStretch(1);
    setRow(row);
}

ANTexOptRowController::~ANTexOptRowController()
{
    // The list may have deleted the view already. The QPointer is null then and the delete does
    // nothing.
    delete mView.data();
}

void ANTexOptRowController::setRow(int row)
{
    mRow = row;
    platform::setTag(mOn, row);
    mOn->setEnabled(mController && !mController->currentSpriteLocked());
    // The face comes first; awakeFromNib then hides and disables the slots without a texture unit.
    for (ANTexOptImageView* well : mWells) {
        well->SetFace(row);
        well->awakeFromNib();
    }
}

// Switching off reaches all wells, while switching on skips hidden ones so that slots without a
// texture unit stay disabled.
void ANTexOptRowController::setEnabled(bool on)
{
    for (ANTexOptImageView* well : mWells)
        if (well->isVisible() || !on)
            well->setEnabled(on);
}

void ANTexOptRowController::setObjectValue(int row)
{
    GVSprite* sprite = mController ? mController->currentSprite() : nullptr;
    GVGLObject* cast = sprite ? sprite->mCastOfSprite() : nullptr;
    // A row number the cast does not have leaves the row showing what it showed.
    if (!cast || row < 0 || row >= cast->mTotSurfaces())
        return;
    // Narrows what setRow allowed: a face that can't be mapped keeps its button disabled even on
    // an unlocked sprite.
    mOn->setEnabled(cast->CanMapFace(row) && !sprite->GetLocked());
    const bool on = sprite->GetSurfaceOnFromFace(row);
    mOn->setText(on ? QStringLiteral("●") : QStringLiteral("○"));
    mOn->setProperty("faceOn", on);
    mName->setText(cast->GetSurfaceName(row));
    for (int slot = 0; slot < 8; ++slot)
        mWells[size_t(slot)]->setImage(cast->GetTextureThumbnailOfFace(row, slot));
}

void ANTexOptRowController::ChooseMapOn()
{
    GVSprite* current = mController ? mController->currentSprite() : nullptr;
    if (!current || current->GetLocked())
        return;
    // The new state is the opposite of what this row shows for the current sprite, and all sprites
    // get that same value. If the current one is on and another is off, both end up off.
    const bool on = !mOn->property("faceOn").toBool();
    ANTimelineSink* timeline = mController->mMainObj() ? mController->mMainObj()->oSpritesObj() : nullptr;
    std::vector<GVSprite*> sprites;
    if (timeline) {
        // A sprite can be reached twice, once by its own selection and once below a selected
        // parent. The search keeps the first entry, so each sprite is written once and in
        // selection order.
        for (GVSprite* selected : timeline->AllSelectedSpritesSortedBySelection())
            for (GVSprite* s : timeline->SpritesDescendentOfItem(selected ? selected->mItem() : nullptr))
                if (s && std::find(sprites.begin(), sprites.end(), s) == sprites.end())
                    sprites.push_back(s);
    } else {
        sprites.push_back(current);
    }
    // With Shift each face of each cast is set; otherwise just this row's face, through the
    // sprite.
    if (mController->shiftHeld()) {
        for (GVSprite* s : sprites)
            if (GVGLObject* cast = s->mCastOfSprite())
                for (int face = 0; face < cast->mTotSurfaces(); ++face)
                    cast->SetSurfaceOn(on, face);
    } else {
        for (GVSprite* s : sprites)
            s->SetSurfaceOn(on, mRow);
    }
    mController->ReloadRows();
}
