// Smaller commands around the current document: its metadata (or the
// defaults for new documents), saving the current sprite to a sprite file,
// finding the media files the document no longer uses, the export panels
// and the background's soundtrack for the movie export.
#include "Classes/Shell/GVMain.h"
#include "Classes/Document/ANDictionaryKeys.h"

#include "Classes/Shell/GVMainOwned.h"

#include "Classes/Shell/ANPurgeMediaFolder.h"
#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Inspector/ANWindowBackgroundOptions.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Inspector/GVInspectorStagePage.h"
#include "Classes/Objects/ANBackground.h"
#include "Classes/Document/ExportGlobals.h"
#include "Platform/Localization.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/Tags.h"
#include "Platform/UI/UiServices.h"
#include "Platform/UndoManager.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using platform::localized;

// The window's fields in the order they are shown, with their keys.
struct MetadataFieldEntry {
    // The key does three jobs: it is the entry name in the metadata dictionary, the lookup name
    // used by the accessors further down, and the tail of the edit's object name. Changing one
    // here means changing the matching accessor too, or that accessor returns null.
    const char* key;
    // Kept untranslated here; the text goes through localized() when the window is built.
    const char* label;
};
// Row order in the form follows this table. Keys must be distinct, because the edits are stored in
// a map by key and a second entry with the same key would replace the first.
constexpr MetadataFieldEntry kMetadataFields[] = {
    {"title", "Title"},         {"authors", "Authors"},     {"company", "Company"},   {"city", "City"},
    {"state", "State"},         {"country", "Country"},     {"contacts", "Contacts"}, {"phone", "Phone"},
    {"email", "Email"},         {"url", "URL"},             {"album", "Album"},       {"artist", "Artist"},
    {"composer", "Composer"},   {"genre", "Genre"},         {"year", "Year"},         {"description", "Description"},
    {"comment", "Comments"},    {"keywords", "Keywords"},   {"copyright", "Copyright"}, {"rights", "Rights"},
};

} // namespace

// ---------------------------------------------------------------------------
// Metadata

const QStringList& GVMain::MetadataKeys()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid for callers.
    static const QStringList keys = [] {
        QStringList list;
        for (const MetadataFieldEntry& field : kMetadataFields)
            list << QString::fromLatin1(field.key);
        return list;
    }();
    return keys;
}

// Builds the window on the first call and hands back the same one afterwards. The holder in mOwned
// keeps ownership, so callers must not delete the result.
QDialog* GVMain::metadataWindow()
{
    if (mOwned->metadataWindowHolder)
        return static_cast<QDialog*>(mOwned->metadataWindowHolder.get());
    auto window = std::make_unique<QDialog>();
    window->setObjectName(QStringLiteral("metadataWindow"));
    window->setWindowTitle(localized("Document Metadata"));
    auto* layout = new QVBoxLayout(window.get());
    // Created without a parent; addLayout() below gives it to the window's layout.
    auto* form = new QFormLayout;
    for (const MetadataFieldEntry& field : kMetadataFields) {
        // The window owns each edit as its parent, while the map entry made below is just a way to
        // find it. The map must therefore not be used once the window has been destroyed.
        auto* edit = new QLineEdit(window.get());
        // For the first table entry this gives "metadata_title".
        edit->setObjectName(QStringLiteral("metadata_%1").arg(QString::fromLatin1(field.key)));
        // Room for a title or a list of authors without scrolling.
        edit->setMinimumWidth(320);
        form->addRow(localized(field.label), edit);
        mOwned->metadataFields.insert(QString::fromLatin1(field.key), edit);
    }
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(localized("Cancel"), window.get());
    // The tags double as the dialog's result codes: ApplyMetadata() passes the clicked button's
    // tag to done(), and OpenMetadataWindow() treats 0 as cancelled.
    platform::setTag(cancel, 0);
    auto* ok = new QPushButton(localized("OK"), window.get());
    platform::setTag(ok, 1);
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // The button is captured and passed on because clicked() does not carry its sender as an
    // argument, and ApplyMetadata() needs the tag.
    connect(cancel, &QPushButton::clicked, this, [this, cancel] { ApplyMetadata(cancel); });
    connect(ok, &QPushButton::clicked, this, [this, ok] { ApplyMetadata(ok); });
    mOwned->metadataWindowHolder = std::move(window);
    return static_cast<QDialog*>(mOwned->metadataWindowHolder.get());
}

// Returns null for a key that is not in the table.
QLineEdit* GVMain::metadataField(const QString& key)
{
    // Called for its side effect: the map of edits is empty until the window has been built.
    metadataWindow();
    return mOwned->metadataFields.value(key, nullptr);
}

// This works as long as the shared constant spells the key the same way as the table does.
QLineEdit* GVMain::metadataAuthors() { return metadataField(ANKeys::authors); }
QLineEdit* GVMain::metadataCompany() { return metadataField(QStringLiteral("company")); }
QLineEdit* GVMain::metadataCity() { return metadataField(QStringLiteral("city")); }
QLineEdit* GVMain::metadataState() { return metadataField(QStringLiteral("state")); }
QLineEdit* GVMain::metadataCountry() { return metadataField(QStringLiteral("country")); }
QLineEdit* GVMain::metadataContacts() { return metadataField(QStringLiteral("contacts")); }
QLineEdit* GVMain::metadataPhone() { return metadataField(QStringLiteral("phone")); }
QLineEdit* GVMain::metadataEmail() { return metadataField(QStringLiteral("email")); }
QLineEdit* GVMain::metadataURL() { return metadataField(QStringLiteral("url")); }
QLineEdit* GVMain::metadataTitle() { return metadataField(QStringLiteral("title")); }
QLineEdit* GVMain::metadataAlbum() { return metadataField(QStringLiteral("album")); }
QLineEdit* GVMain::metadataArtist() { return metadataField(QStringLiteral("artist")); }
QLineEdit* GVMain::metadataComposer() { return metadataField(QStringLiteral("composer")); }
QLineEdit* GVMain::metadataGenre() { return metadataField(QStringLiteral("genre")); }
QLineEdit* GVMain::metadataYear() { return metadataField(QStringLiteral("year")); }
QLineEdit* GVMain::metadataDescription() { return metadataField(QStringLiteral("description")); }
// The key is the singular "comment", although the label shown is "Comments".
QLineEdit* GVMain::metadataComments() { return metadataField(QStringLiteral("comment")); }
QLineEdit* GVMain::metadataKeywords() { return metadataField(QStringLiteral("keywords")); }
QLineEdit* GVMain::metadataCopyright() { return metadataField(QStringLiteral("copyright")); }
QLineEdit* GVMain::metadataRights() { return metadataField(QStringLiteral("rights")); }

// Overwrites each field, not just those present in the dictionary. The window is reused, so text
// from an earlier document would otherwise remain.
void GVMain::FillMetadataWindowWith(const platform::Dict& metadata)
{
    metadataWindow();
    for (auto it = mOwned->metadataFields.cbegin(); it != mOwned->metadataFields.cend(); ++it) {
        const platform::Value& value = platform::dictGet(metadata, it.key());
        // A missing entry or one that is not a string clears the field.
        it.value()->setText(value.isString() ? value.toString() : QString());
    }
}

// The result has one entry per field of the form and no others. A field left blank is included as
// an empty string rather than left out.
platform::Dict GVMain::GetMetadataFromWindow()
{
    metadataWindow();
    platform::Dict metadata;
    for (auto it = mOwned->metadataFields.cbegin(); it != mOwned->metadataFields.cend(); ++it)
        metadata[it.key()] = it.value()->text();
    return metadata;
}

// Replaces the whole dictionary instead of merging into it. The copy here is updated even when
// there is no document object to pass it to.
void GVMain::SetMetadataToCurrentFile(const platform::Dict& metadata)
{
    m_mMetadataDict = metadata;
    if (m_mDocObj)
        m_mDocObj->SetMetadataToCurrentFile(metadata);
}

void GVMain::SetMetadataToCurrentFile(std::nullptr_t)
{
    // Passing an explicit empty Dict selects the other overload, so a null argument clears the
    // metadata.
    SetMetadataToCurrentFile(platform::Dict());
}

void GVMain::ApplyMetadata(QObject* sender)
{
    // Tests the holder first, since metadataWindow() would build a window just to close it. A null
    // sender counts as Cancel.
    if (mOwned->metadataWindowHolder)
        metadataWindow()->done(sender ? platform::tag(sender) : 0);
}

// Edits the open document's metadata, or the defaults in the preferences when no document is open.
// The edited values go back to the place they came from; with neither a document nor preferences,
// the form starts blank and the result is dropped.
void GVMain::OpenMetadataWindow(QObject*)
{
    if (platform::isPlayer() || documentLoading())
        return;
    // Points into the preferences themselves, so the assignment at the end changes them in place.
    platform::Dict* prefs = m_oPrefObj ? &m_oPrefObj->mPrefDict() : nullptr;
    const platform::Dict source = m_isDocumentOpen ? UserMetadataDict()
        : prefs ? platform::dictGet(*prefs, ANKeys::metadata).toDict()
                : platform::Dict();
    FillMetadataWindowWith(source);
    QDialog* window = metadataWindow();
    const int code = platform::UiServices::instance().runModal(window);
    window->hide();
    // Escape ends here as well, because QDialog's own reject gives the result 0.
    if (code == 0)
        return;
    const platform::Dict edited = GetMetadataFromWindow();
    if (m_isDocumentOpen)
        SetMetadataToCurrentFile(edited);
    else if (prefs)
        (*prefs)[ANKeys::metadata] = edited;
}

// ---------------------------------------------------------------------------
// Sprite files

QCheckBox* GVMain::saveSpriteAccessory()
{
    // The check box is made once and reused, with the holder as its owner.
    if (!mOwned->saveSpriteAccessoryHolder) {
        auto box = std::make_unique<QCheckBox>(localized("Save Textures as path references"));
        box->setObjectName(QStringLiteral("saveSpriteTexturesAsPaths"));
        box->setFixedSize(230, 32);
        box->setToolTip(localized("Save only the absolute pathname of the textures. Recommended in case the sprite "
                          "contains large movies, and for local reuse."));
        mOwned->saveSpriteAccessoryHolder = std::move(box);
    }
    return static_cast<QCheckBox*>(mOwned->saveSpriteAccessoryHolder.get());
}

void GVMain::SaveSprite(QObject*)
{
    if (platform::isPlayer() || ExportRunning() || documentLoading() || !gSpritesSelectedSprite || !m_oSpritesObj)
        return;
    // Remembered so that the selection can be compared again after the panel closes.
    GVSprite* sprite = gSpritesSelectedSprite;
    const QString name = sprite->name().isEmpty() ? QStringLiteral("SpriteObject") : sprite->name();
    QCheckBox* asPaths = saveSpriteAccessory();
    // The box is shared between saves and would otherwise still show the previous choice.
    asPaths->setChecked(false);
    platform::SavePanelRequest request;
    request.title = localized("Save Sprite");
    request.requiredExtension = QStringLiteral("anmobj");
    request.fileName = name;
    request.accessory = asPaths;
    request.directory = mRecentDocuments->PanelStartFolder();
    request.parent = m_oStageWindow;
    QString chosen = platform::UiServices::instance().runSavePanel(request);
    if (chosen.isEmpty())
        return;
    // Noted once a file has been chosen, so cancelling leaves the remembered folder alone.
    mRecentDocuments->NotePanelFolder(QFileInfo(chosen).absolutePath());
    // "Ball" becomes "Ball.anmobj", while "Ball.ANMOBJ" is kept as it is.
    if (!chosen.endsWith(QStringLiteral(".anmobj"), Qt::CaseInsensitive))
        chosen += QStringLiteral(".anmobj");
    // The sprite may have gone while the panel was open.
    if (gSpritesSelectedSprite != sprite)
        return;
    // The last argument is the reverse of the check box: unticked passes true, ticked passes
    // false.
    m_oSpritesObj->SaveSprite(sprite, chosen, !asPaths->isChecked());
}

// ---------------------------------------------------------------------------
// Media-folder purge

void GVMain::InitPurgeMediaFolder()
{
    // Safe to call repeatedly: an existing object is kept, and the player never gets one.
    if (m_mPurgeMediaFolderObj || platform::isPlayer())
        return;
    m_mPurgeMediaFolderObj = new ANPurgeMediaFolder(m_oStageWindow);
    // Ownership goes to this object, which deletes it through the usual QObject parent rule.
    m_mPurgeMediaFolderObj->setParent(this);
    ANPurgeMediaFolder::DocumentHooks hooks;
    // The hooks read the state when they are called, not now. One purge object can thus serve each
    // document opened later, and gets an empty string while none is open.
    hooks.mediaFolder = [this] { return m_isDocumentOpen ? MediaFolder() : QString(); };
    hooks.documentPath = [this] { return m_isDocumentOpen ? m_pathDocumentFile : QString(); };
    hooks.isPackage = [this] { return IsPackageDocument(); };
    // Every file the document names counts, loaded or not, as for Save As.
    hooks.mediaInUseTest = [this](const QString& folder) {
        // Without a document object the returned function is empty, and calling an empty
        // std::function throws, so it has to be tested first.
        return m_mDocObj ? m_mDocObj->MediaInUseTest(folder) : std::function<bool(const QString&)>();
    };
    m_mPurgeMediaFolderObj->setDocumentHooks(std::move(hooks));
    m_mPurgeMediaFolderObj->setUndoManager(ANUndo::sharedUndoManager());
}

// Creates the object on first use; in the player the result is null.
ANPurgeMediaFolder* GVMain::mPurgeMediaFolderObj()
{
    InitPurgeMediaFolder();
    return m_mPurgeMediaFolderObj;
}

void GVMain::PurgeMediaFolder(QObject* sender)
{
    // The document needs a file path as well as being open, so one that has not been saved yet is
    // passed over.
    if (platform::isPlayer() || documentLoading() || !m_isDocumentOpen || m_pathDocumentFile.isEmpty())
        return;
    if (ANPurgeMediaFolder* purge = mPurgeMediaFolderObj())
        purge->PurgeMediaFolder(sender);
}

// ---------------------------------------------------------------------------
// The background's services (the export commands are in GVMainExport.cpp)

void GVMain::InstallBackgroundServices(ANBackground* background)
{
    if (!background)
        return;
    // Media kinds, the export flag, the media switch and play-back the
    // background finds through the model itself.
    ANBackground::Services s;
    // The inspector is looked up on each call, so the background gets the slider's current value,
    // or 255 when there is no inspector.
    s.masterVolume = [this] {
        GVInspector* inspector = mInspectorObj();
        return inspector ? inspector->stagePage()->masterVolumeSlider() : 255.0f;
    };
    // The player has no options window.
    if (!platform::isPlayer())
        s.makeOptionsView = [](ANBackground* b) -> std::unique_ptr<ANBackgroundOptionsView> {
            // Each call makes a new view, and the caller owns it.
            return std::make_unique<ANWindowBackgroundOptions>(b);
        };
    // The end time goes through the timeline's undoable change, which the
    // background finds itself. The clear colour and the drawing viewport
    // come from the document's stage views.
    background->setServices(std::move(s));
}

