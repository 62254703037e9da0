// The document file: the document dictionary built from the live state,
// writing it, opening it, a new document from the template tree, and
// tearing the live document down.
//
// Opening reads and checks everything first and changes the live state
// only once the file is known to be usable: a damaged or hostile file is
// refused with its alert and leaves the previous state as it was. Values
// of the wrong type (or arrays too short) read as missing and take their
// defaults. Nested parts are the project's archives (docs/archive.md); an
// archive of any other form is refused as an undecodable tree.
#include "Classes/Document/ANNotificationNames.h"
#include "Classes/Document/ANPasteboardTypes.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/ANDictionaryKeys.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANDocumentBudget.h"
#include "Classes/Document/ANStageView.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Objects/ANBackground.h"
#include "Classes/Document/ANUtilities.h"
#include "Platform/BackgroundRelease.h"
#include "Platform/Archive.h"
#include "Platform/Files/RegularFile.h"
#include "Platform/Localization.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/PropertyList.h"
#include "Platform/Resources.h"
#include "Platform/UndoManager.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/AnimoraAdditions.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Document/ANFixedLightsSink.h"
#include "Classes/Document/ANTimelineSink.h"

#include <QBuffer>
#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMimeData>
#include <QPainter>
#include <QSet>

#include <climits>
#include <cmath>


#ifndef ANIMORA_VERSION_STRING
// Used when the build defines no version. The metadata puts it inside QStringLiteral, so a
// definition from the build has to be a quoted string literal.
#define ANIMORA_VERSION_STRING "0"
#endif

using platform::Array;
using platform::Dict;
using platform::Value;

namespace {

const QString kFileVersionKey = ANKeys::fileVersion;
const QString kSpritesDictKey = ANKeys::spritesDict;
const QString kBackgroundKey = ANKeys::gBackground;
const QString kBackgroundColorKey = QStringLiteral("gBackgroundColor");
const QString kQuickLookKey = ANKeys::quickLookDict;
// Stands in when a document has no usable safe area size.
const QSizeF kDefaultTVSize(514, 386);
// Side of the square the Quick Look thumbnail is fitted into, in pixels.
constexpr int kQuickLookThumbnailSide = 512;

// The loading document's version is in force only while it loads; later
// reads of dictionaries in memory (undo, paste) are current ones.
struct ObjectVersionScope {
    // Being a destructor, it restores the version on each way out, including the early refusals in
    // CheckDocument and OpenDocument.
    ~ObjectVersionScope() { gCurrentObjectVersion = GVGLManager::kFileVersion; }
};

// Clears the flag at the end instead of restoring its former value, so two scopes on one flag must
// not nest. OpenDocument keeps to this by answering Busy when the flag is already set.
struct FlagScope {
    explicit FlagScope(bool& flag) : mFlag(flag) { mFlag = true; }
    ~FlagScope() { mFlag = false; }
    bool& mFlag;
};

// Both sides must be finite, within minSide and kMaxStageSide, and above zero. The separate zero
// test matters for the safe area, whose minSide of 0 would let 0 through: 0.5 by 300 passes there,
// 0 by 300 does not, and the stage size with its minSide of 1 refuses both.
std::optional<QSizeF> sizeValue(const Value& v, double minSide)
{
    if (!v.isString())
        return std::nullopt;
    const QSizeF size = AnimoraAdditions::SizeFromString(v.toString());
    const auto ok = [minSide](double side) {
        return std::isfinite(side) && side >= minSide && side <= GVGLManager::kMaxStageSide;
    };
    if (!ok(size.width()) || !ok(size.height()) || size.width() <= 0.0 || size.height() <= 0.0)
        return std::nullopt;
    return size;
}

// An empty result means "not stated", which is different from false: ApplyDocument then takes a
// default or keeps the present setting.
std::optional<bool> flagValue(const Value& v)
{
    if (!v.isNumber())
        return std::nullopt;
    return v.boolValue();
}

// An array of at least count elements that are all dictionaries.
std::optional<Array> dictArray(const Value& v, size_t count)
{
    // The count is a minimum, so longer arrays pass whole. With a count of 0 an empty array is
    // still a value, which keeps "no lights" apart from a missing list. One element of another
    // type discards the whole array.
    if (!v.isArray() || v.toArray().size() < count)
        return std::nullopt;
    for (const Value& element : v.toArray()) {
        if (!element.isDict())
            return std::nullopt;
    }
    return v.toArray();
}

// Nesting of "subItems" below the top, counted without recursion.
int treeDepth(const Dict& top)
{
    // The top counts as level 0, so a top with a child that has a child of its own gives 2. The
    // pending entries point into the tree, which must stay unchanged during the walk.
    int deepest = 0;
    std::vector<std::pair<const Dict*, int>> pending{{&top, 0}};
    while (!pending.empty()) {
        // Copies the entry, because the pop and the pushes below would invalidate a reference to
        // it.
        auto [dict, level] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, level);
        for (const Value& child : platform::dictGet(*dict, ANKeys::subItems).toArray()) {
            if (child.isDict())
                pending.push_back({&child.toDict(), level + 1});
        }
    }
    return deepest;
}

// The name in what goes into the message, and error must not be null because both failures write
// to it.
std::optional<Dict> unarchiveDict(const Value& v, const char* what, QString* error)
{
    if (!v.isData()) {
        *error = QStringLiteral("%1 is not archived data").arg(QLatin1String(what));
        return std::nullopt;
    }
    QString reason;
    std::optional<Value> value = platform::archive::unarchiveObjectWithData(v.toData(), &reason);
    // An archive that decodes to something other than a dictionary fails without a reason from the
    // decoder, so the message supplies one.
    if (!value || !value->isDict()) {
        *error = QStringLiteral("%1 cannot be decoded: %2")
                     .arg(QLatin1String(what), reason.isEmpty() ? QStringLiteral("not a dictionary") : reason);
        return std::nullopt;
    }
    return value->toDict();
}

} // namespace

// What a file holds, checked, before anything is applied.
struct GVGLManager::LoadedDocument {
    // An empty optional stands for a value that was missing or unusable; ApplyDocument decides
    // what takes its place. The tree is no optional because ValidateDocument either fills it, from
    // the file or the template, or refuses the document.
    int version = kFileVersion;
    std::optional<Dict> metadata;
    std::optional<QSizeF> glViewSize;
    std::optional<bool> tvOn;
    std::optional<QSizeF> tvSize;
    std::optional<Dict> anwDict;
    std::optional<QString> ambient;
    std::optional<Array> staticLights;
    Dict treeDict;
    std::optional<Dict> background;
    std::optional<Array> cameras;
    std::optional<bool> fourViews;
    std::optional<Array> fourViewsDicts;
    std::optional<int> endTime;
    std::optional<bool> playInLoop;
    std::optional<bool> allowInteractivity;
    std::optional<Dict> pluginMedia;
};

// ---- metadata --------------------------------------------------------------------------

QString GVGLManager::RemoveUnusefulSpaces(const QString& string)
{
    QString s = string;
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // One pass replaces pairs, so a run needs several: four spaces become two, then one. The loop
    // ends when no pair is left. A single space at either end stays.
    while (s.contains(QLatin1String("  ")))
        s.replace(QLatin1String("  "), QLatin1String(" "));
    return s;
}

// For callers without a tree at hand. GetCurrentFileMainDict has already built one and uses the
// other overload, which saves building it twice. The pointer refers to the local tree and is good
// just for this call.
Dict GVGLManager::GetFileMetadata() const
{
    ANTimelineSink* sprites = mSpritesObj();
    const std::optional<Dict> tree = sprites ? sprites->GetSpritesDict() : std::nullopt;
    return GetFileMetadata(tree ? &*tree : nullptr);
}

// Gives each name once, at its first place in tree order, and leaves out empty ones. The top
// dictionary's own name is not read, since the walk starts with its children.
QStringList GVGLManager::SpriteNamesOfTree(const Dict& tree)
{
    QStringList names;
    // Makes the duplicate test cheap; the list alone keeps the order.
    QSet<QString> seen;
    // Depth first without recursion: a deep tree costs no stack.
    std::vector<std::pair<const Array*, size_t>> stack;
    const Value& top = platform::dictGet(tree, ANKeys::subItems);
    if (top.isArray())
        stack.emplace_back(&top.toArray(), 0);
    while (!stack.empty()) {
        // A reference, so that next is advanced in the stack entry itself. It must not be used
        // after the emplace_back below, which can move the entries; item stays valid because it
        // refers to the tree.
        auto& [items, next] = stack.back();
        if (next >= items->size()) {
            stack.pop_back();
            continue;
        }
        // The index moves on before the children are pushed, so the walk resumes at the next
        // sibling once they are done. A tree of A with child B, followed by C, gives A, B, C.
        const Value& item = (*items)[next++];
        if (!item.isDict())
            continue;
        const Value& name = platform::dictGet(item.toDict(), ANKeys::name);
        if (name.isString() && !name.toString().isEmpty() && !seen.contains(name.toString())) {
            seen.insert(name.toString());
            names << name.toString();
        }
        const Value& children = platform::dictGet(item.toDict(), ANKeys::subItems);
        if (children.isArray())
            stack.emplace_back(&children.toArray(), 0);
    }
    return names;
}

// Asks each cast below the root for its text, tidies it to one line and joins the pieces with
// single spaces. Casts without text add nothing, and without a tree the result is empty.
QString GVGLManager::AllTextContent() const
{
    ANTimelineSink* sprites = mSpritesObj();
    GVTreeNode* root = sprites ? sprites->mRootNode() : nullptr;
    if (!root)
        return QString();
    QStringList texts;
    for (const GVSprite* sprite : sprites->SpritesDescendentOfItem(root)) {
        const GVGLObject* cast = sprite->mCastOfSprite();
        const std::optional<QString> text = cast ? cast->DocumentText() : std::nullopt;
        if (text && !text->isEmpty())
            texts << RemoveUnusefulSpaces(*text);
    }
    return texts.join(QLatin1Char(' '));
}

Dict GVGLManager::GetFileMetadata(const Dict* tree) const
{
    Dict metadata;
    metadata[QStringLiteral("version")] = QStringLiteral(ANIMORA_VERSION_STRING);
    metadata[ANKeys::fileVersion] = kFileVersion;
    metadata[QStringLiteral("creator")] = QStringLiteral("ANRO");
    // The end time is counted in frames, 60 to the second: 150 frames give 2.5 seconds.
    metadata[QStringLiteral("durationSeconds")] = static_cast<float>(m_mEndTime) / 60.0f;
    metadata[QStringLiteral("pixelWidth")] = static_cast<float>(m_mDocStageSize.width());
    metadata[QStringLiteral("pixelHeight")] = static_cast<float>(m_mDocStageSize.height());
    if (tree) {
        const QStringList names = SpriteNamesOfTree(*tree);
        if (!names.isEmpty())
            metadata[QStringLiteral("spritenames")] = names;
    }
    if (const QString texts = AllTextContent(); !texts.isEmpty())
        metadata[QStringLiteral("alltextcontent")] = texts;
    // The user's entries go in last, so one with the same key as an entry above replaces it. They
    // are written only when the preference is on.
    if (const Dict* prefs = Preferences(); prefs && platform::dictGet(*prefs, ANKeys::metadataOn).boolValue()) {
        for (const auto& [key, value] : mUserMetadataDict)
            metadata[key] = value;
    }
    return metadata;
}

// ---- the file and the document ---------------------------------------------------------------

namespace {

// Equal values; data that are both property lists (archived data) are
// equal when what they hold is, whatever their bytes.
bool sameDocumentValue(const Value& a, const Value& b, int depth)
{
    // The depth runs on through archived data that is parsed on the way, so archives nested in
    // archives count against the same limit. Values beyond it are reported as different.
    if (depth > platform::plist::kMaxNestingDepth)
        return false;
    if (a.isData() && b.isData()) {
        // Identical bytes need no parsing; this also settles equal data that is not a property
        // list at all.
        if (a.toData() == b.toData())
            return true;
        if (!platform::plist::isBinary(a.toData()) || !platform::plist::isBinary(b.toData()))
            return false;
        const std::optional<Value> da = platform::plist::parse(a.toData());
        const std::optional<Value> db = platform::plist::parse(b.toData());
        return da && db && sameDocumentValue(*da, *db, depth + 1);
    }
    if (a.isArray() && b.isArray()) {
        const Array& x = a.toArray();
        const Array& y = b.toArray();
        if (x.size() != y.size())
            return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (!sameDocumentValue(x[i], y[i], depth + 1))
                return false;
        return true;
    }
    if (a.isDict() && b.isDict()) {
        const Dict& x = a.toDict();
        const Dict& y = b.toDict();
        if (x.size() != y.size())
            return false;
        // Both dictionaries are walked in step. This relies on Dict yielding equal sets of keys in
        // the same order; the size test above keeps j from running past its end.
        for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
            if (i->first != j->first || !sameDocumentValue(i->second, j->second, depth + 1))
                return false;
        return true;
    }
    // Plain values end here, and so do pairs of different kinds, such as an array against a
    // string.
    return a == b;
}

} // namespace

// A file that cannot be read, or whose top is no dictionary, counts as not holding the document.
bool GVGLManager::FileHoldsDocument(const QString& path, const Dict& document)
{
    const std::optional<Value> file = platform::plist::readFile(path);
    return file && file->isDict() && sameDocumentValue(*file, Value(document), 0);
}

// ---- Quick Look entry -----------------------------------------------------------------------

QImage GVGLManager::MakeThumbnail(const QImage& image, const QSizeF& newSize)
{
    if (image.isNull())
        return image;
    const double w = newSize.width();
    const double h = newSize.height();
    const double iw = image.width();
    const double ih = image.height();
    // An image smaller than the box on both sides comes back at its own size: 300 by 200 is not
    // enlarged to 512. One that is 1000 by 200 is scaled, because just one side is smaller.
    if (w > iw && h > ih)
        return image;
    // Written as a negation so that NaN is refused as well. The check also comes before the casts
    // to int and the allocation below.
    if (!(w >= 1.0 && h >= 1.0) || w > kMaxStageSide || h > kMaxStageSide)
        return QImage();
    QImage thumbnail(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32_Premultiplied);
    thumbnail.fill(Qt::transparent);
    double width = w;
    double height = h;
    // The tighter side sets the scale. For 1920 by 1080 in a 512 box, 512/1080 is more than
    // 512/1920, so the width stays 512, the height becomes 288, and the picture is drawn 112
    // pixels down with transparent bands above and below.
    if (h / ih > w / iw)
        height = ih * (w / iw);
    else
        width = iw * (h / ih);
    QPainter painter(&thumbnail);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Copies the pixels over the transparent fill, alpha included, instead of blending with it.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF((w - width) / 2.0, (h - height) / 2.0, width, height), image);
    painter.end();
    return thumbnail;
}

QByteArray GVGLManager::TIFFRepresentation(const QImage& image)
{
    QByteArray bytes;
    if (image.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(1); // LZW
    // A new empty array is returned because the buffer may already hold part of the output.
    // AddQuickLookPreviewTo takes an empty result as "no image".
    if (!writer.write(image))
        return QByteArray();
    return bytes;
}

// The entry is built aside and stored in the last step. On an early return dict therefore keeps
// the entry GetCurrentFileMainDict may have carried over from the file on disk.
void GVGLManager::AddQuickLookPreviewTo(Dict& dict)
{
    const Dict* prefs = Preferences();
    if (!prefs || !platform::dictGet(*prefs, ANKeys::expSaveQuickLookPreview).boolValue())
        return;
    // The working view's current frame, from the source the shell installs.
    const QImage frame = mFrameImageSource ? mFrameImageSource() : QImage();
    if (frame.isNull())
        return;
    const QByteArray preview = TIFFRepresentation(frame);
    if (preview.isEmpty())
        return;
    Dict quickLook;
    quickLook[QStringLiteral("quickLookVersion")] = 1;
    quickLook[QStringLiteral("quickLookPreview")] = preview;
    const QByteArray thumbnail =
        TIFFRepresentation(MakeThumbnail(frame, QSizeF(kQuickLookThumbnailSide, kQuickLookThumbnailSide)));
    // The preview can stand without a thumbnail, so a failure here does not drop the entry.
    if (!thumbnail.isEmpty())
        quickLook[QStringLiteral("quickLookThumbnail")] = thumbnail;
    dict[kQuickLookKey] = std::move(quickLook);
}

// ---- building and saving ---------------------------------------------------------------------

std::optional<Dict> GVGLManager::GetCurrentFileMainDict()
{
    ANTimelineSink* sprites = mSpritesObj();
    std::optional<Dict> tree = sprites ? sprites->GetSpritesDict() : std::nullopt;
    // Without a tree there is no document to write; SaveFileTo turns the empty result into a beep
    // and false.
    if (!tree)
        return std::nullopt;
    // Archived ahead of the rest, so that a failure ends the method before anything else is
    // gathered.
    const QByteArray treeData = platform::archive::archivedDataWithRootObject(*tree);
    if (treeData.isEmpty())
        return std::nullopt;

    Dict dict;
    dict[ANKeys::metadata] = GetFileMetadata(&*tree);
    if (const Dict* prefs = Preferences();
        prefs && platform::dictGet(*prefs, ANKeys::expSaveQuickLookPreview).boolValue() && m_mMainObj
        && !m_mMainObj->DocumentFile().isEmpty()) {
        // Carries the preview of the file on disk over into the new dictionary. SaveFileTo
        // replaces it when it can make a fresh one; a temporary work file, or a save without a
        // current frame, keeps the old one.
        if (std::optional<Value> onDisk = platform::plist::readFile(m_mMainObj->DocumentFile())) {
            const Value& quickLook = (*onDisk)[kQuickLookKey];
            if (quickLook.isDict())
                dict[kQuickLookKey] = quickLook;
        }
    }
    dict[ANKeys::glViewSize] = AnimoraAdditions::StringFromSize(m_mDocStageSize);
    dict[QStringLiteral("mStageTVSafeAreaOn")] = m_mStageTVOn;
    dict[QStringLiteral("mStageTVSafeAreaSize")] = AnimoraAdditions::StringFromSize(m_mStageTVSize);
    Dict anw;
    anw[QStringLiteral("mAnwStageSize")] = AnimoraAdditions::StringFromSize(m_mAnwStageSize);
    anw[QStringLiteral("mAnwStageProportional")] = m_mAnwStageProportional;
    anw[QStringLiteral("mAnwAutoPlay")] = m_mAnwAutoPlay;
    anw[QStringLiteral("mAnwCanStop")] = m_mAnwCanStop;
    anw[QStringLiteral("mAnwShowControls")] = m_mAnwShowControls;
    anw[QStringLiteral("mAnwCanMoveCamera")] = m_mAnwCanMoveCamera;
    dict[QStringLiteral("mAnwDict")] = std::move(anw);
    ANFixedLightsSink* lights = m_mMainObj ? m_mMainObj->mStaticLightsObj() : nullptr;
    // With no lights object the document still gets an ambient colour and, below, an empty list of
    // lights.
    dict[QStringLiteral("gColorGlobalAmbientStr")] =
        lights ? lights->GetColorGlobalAmbient() : ANFixedLightsSink::DefaultColorGlobalAmbient();
    dict[ANKeys::gStaticLights] = lights ? lights->GetStaticLights() : Array();
    ANBackground* background = m_mMainObj ? m_mMainObj->oBackgroundObj() : nullptr;
    // Without a background object an empty dictionary is archived, so the key is present in either
    // case.
    dict[kBackgroundKey] = platform::archive::archivedDataWithRootObject(background ? background->GetCastDict() : Dict());
    dict[kSpritesDictKey] = treeData;
    // The preset view cameras of the main view; without one a document
    // keeps the cameras it was opened with.
    if (m_mView)
        dict[ANKeys::mCameras] = m_mView->CameraGetArray();
    else if (!mCamerasArray.empty())
        dict[ANKeys::mCameras] = mCamerasArray;
    dict[ANKeys::g4Views] = gFourViewsLayout ? 1 : 0;
    if (m_mMainObj)
        dict[ANKeys::m4ViewsDicts] = m_mMainObj->Collect4ViewsDicts();
    dict[ANKeys::gEndTime] = m_mEndTime;
    dict[ANKeys::gPlayInLoop] = m_mPlayInLoop ? 1 : 0;
    dict[QStringLiteral("gAllowInteractivity")] = m_mAllowInteractivity ? 1 : 0;
    dict[kFileVersionKey] = kFileVersion;
    // Building the dictionary has this side effect: from here on the live state counts as being of
    // the current version, whatever version the document was opened from.
    m_gCurrentFileVersion = kFileVersion;
    ::gCurrentObjectVersion = kFileVersion;
    return dict;
}

bool GVGLManager::IsTempWorkFile(const QString& path) const
{
    const QString work = platform::paths::workFolder() + QStringLiteral("/AnimoraTempDocFolder/AnimoraTempFile.anm");
    // Cleaning both sides makes spellings with doubled slashes or "." parts compare equal. This
    // compares text and does not follow symbolic links.
    return QDir::cleanPath(path) == QDir::cleanPath(work);
}

bool GVGLManager::SaveFileTo(const QString& path, QString* reason)
{
    if (reason)
        reason->clear();
    // The player never writes documents.
    if (platform::isPlayer())
        return true;
    // While a document loads, the live state is part old and part new, so a save is refused until
    // the load ends.
    if (m_mLoadingDocument || path.isEmpty()) {
        SystemBeep();
        return false;
    }
    std::optional<Dict> dict = GetCurrentFileMainDict();
    if (!dict) {
        SystemBeep();
        return false;
    }
    // The temporary work file gets no fresh preview, which saves rendering and encoding the frame.
    if (!IsTempWorkFile(path))
        AddQuickLookPreviewTo(*dict);
    QString error;
    if (!platform::plist::writeFile(path, Value(std::move(*dict)), &error, reason)) {
        qWarning().noquote() << "Cannot write the document" << path << error;
        SystemBeep();
        return false;
    }
    // This and the two steps below wait until the write has succeeded. A failed save returns
    // earlier and keeps the undo history, the imported files and the list of them.
    if (platform::UndoManager* undo = ANUndo::sharedUndoManager())
        undo->removeAllActions();
    DeleteCastFilesImportedAndNotUsed(true);
    // The saved document now uses what the user imported: a later "Don't
    // Save" must not delete it.
    m_mAllMediaFilesImportedManuallyByAnimora.clear();
    return true;
}

// ---- opening -----------------------------------------------------------------------------------

std::optional<Dict> GVGLManager::TemplateSpriteDict()
{
    // The template serves both NewFile and a document that has no tree key. An empty result covers
    // a missing resource as well as one that is no dictionary.
    const QString path = platform::pathForResource(ANKeys::spriteDict, QStringLiteral("plist"));
    if (path.isEmpty())
        return std::nullopt;
    std::optional<Value> value = platform::plist::readFile(path);
    if (!value || !value->isDict())
        return std::nullopt;
    return value->toDict();
}

// Fills doc and touches no live state, so a refusal here costs the open document nothing. Only the
// tree and the background can make it fail; any other value that is missing or of the wrong type
// just leaves its field empty. The error pointer must not be null.
bool GVGLManager::ValidateDocument(const Dict& dict, LoadedDocument& doc, QString* error)
{
    const auto get = [&dict](const char* key) -> const Value& { return platform::dictGet(dict, QString::fromLatin1(key)); };

    // The sprite tree: the archive, or the template when the key is missing.
    const Value& tree = platform::dictGet(dict, kSpritesDictKey);
    // The template is for a missing key only. A tree that is present but cannot be decoded refuses
    // the document instead of quietly opening it with the template's content.
    if (!tree.isNull()) {
        std::optional<Dict> treeDict = unarchiveDict(tree, "the sprite tree", error);
        if (!treeDict)
            return false;
        doc.treeDict = std::move(*treeDict);
    } else {
        std::optional<Dict> treeDict = TemplateSpriteDict();
        if (!treeDict) {
            *error = QStringLiteral("the template sprite tree \"spriteDict\" is missing or damaged");
            return false;
        }
        doc.treeDict = std::move(*treeDict);
    }
    // The top of the tree is the root, and no deeper than a tree may be.
    if (platform::dictHas(doc.treeDict, ANKeys::kind) || treeDepth(doc.treeDict) > GVTreeNode::kMaxHierarchyLevel + 1) {
        *error = QStringLiteral("the sprite tree has no root or nests too deep");
        return false;
    }

    // The background, carrying the keys of older files.
    const Value& background = platform::dictGet(dict, kBackgroundKey);
    const Value& oldColor = platform::dictGet(dict, kBackgroundColorKey);
    if (!background.isNull()) {
        std::optional<Dict> bg = unarchiveDict(background, "the background", error);
        if (!bg)
            return false;
        // The separate colour of older files wins over a colour inside the archived background.
        if (oldColor.isString())
            (*bg)[QStringLiteral("mColorUnique")] = oldColor;
        // Moves the value to its present key. It is copied out first because erase invalidates the
        // iterator and destroys the value. If both keys are there, the old one's value wins.
        if (auto it = bg->find(QStringLiteral("gFillMode")); it != bg->end()) {
            Value v = it->second;
            bg->erase(it);
            (*bg)[ANKeys::mapFillMode] = v;
        }
        if (auto it = bg->find(QStringLiteral("imagePath")); it != bg->end()) {
            Value v = it->second;
            bg->erase(it);
            (*bg)[ANKeys::mapPath] = v;
        }
        doc.background = std::move(*bg);
    } else if (oldColor.isString()) {
        Dict bg;
        bg[QStringLiteral("mColorUnique")] = oldColor;
        doc.background = std::move(bg);
    }

    if (get("metadata").isDict())
        doc.metadata = get("metadata").toDict();
    doc.glViewSize = sizeValue(get("glViewSize"), 1.0);
    doc.tvOn = flagValue(get("mStageTVSafeAreaOn"));
    doc.tvSize = sizeValue(get("mStageTVSafeAreaSize"), 0.0);
    if (get("mAnwDict").isDict())
        doc.anwDict = get("mAnwDict").toDict();
    if (get("gColorGlobalAmbientStr").isString())
        doc.ambient = get("gColorGlobalAmbientStr").toString();
    doc.staticLights = dictArray(get("gStaticLights"), 0);
    // Fewer than eight cameras read as missing, and ApplyDocument then hands the view an empty
    // array.
    doc.cameras = dictArray(get("mCameras"), 8);
    doc.fourViews = flagValue(get("g4Views"));
    doc.fourViewsDicts = dictArray(get("m4ViewsDicts"), 4);
    // dictArray sets only a lower limit, so any views beyond the fourth are cut off here.
    if (doc.fourViewsDicts)
        doc.fourViewsDicts->resize(4);
    const Value& endTime = get("gEndTime");
    if (endTime.isNumber()) {
        const double frames = endTime.doubleValue();
        // The range is tested before the cast, since converting a double that does not fit an int
        // is undefined. A fraction is dropped, 120.9 giving 120, and a value out of range reads as
        // missing, which later gives the default duration.
        if (std::isfinite(frames) && frames >= 0.0 && frames <= kMaxEndTime)
            doc.endTime = static_cast<int>(frames);
    }
    doc.playInLoop = flagValue(get("gPlayInLoop"));
    doc.allowInteractivity = flagValue(get("gAllowInteractivity"));
    if (get("mPluginMediaDict").isDict())
        doc.pluginMedia = get("mPluginMediaDict").toDict();
    return true;
}

// For an open that fails after ApplyDocument has begun, when the former document is already gone.
// It takes down the lights, the background, the metadata and the tree, and each part may be
// absent. The refusals before that point do not need it.
void GVGLManager::CleanUpAfterFailedLoad()
{
    if (m_mMainObj) {
        if (ANFixedLightsSink* lights = m_mMainObj->mStaticLightsObj())
            lights->ReleaseAllStaticLights();
        if (ANBackground* background = m_mMainObj->oBackgroundObj())
            background->EmptyBackground();
    }
    if (ANInspectorSink* inspector = mInspectorObj())
        inspector->SetBackgroundImageField(QString());
    mUserMetadataDict.clear();
    if (ANTimelineSink* sprites = mSpritesObj())
        sprites->ReleaseRootNode();
    m_mPluginMediaDict.clear();
    mHasPluginMediaDict = false;
}

namespace {

// A document that comes or goes is not playing (nothing of the one before
// carries over), and the play head goes back to frame 0, the timeline's
// play head and counter with it: they always show the frame the stage
// draws.
void rewindPlayHead(ANAnimation* clock, ANTimelineSink* sprites)
{
    // The clock is stopped before its time is set to 0, and the timeline is told last.
    // ApplyDocument, NewFile and DiscardCurrentDocument share this order.
    if (clock) {
        clock->StopForDocumentChange();
        clock->setMPlayBackTime(0);
    }
    if (sprites)
        sprites->UpdateWhenPlayingAnimation(0, false);
}

// Takes the result by value, so a version already stored in it survives into the refusal. An empty
// detail, as for Busy, logs nothing.
ANOpenResult refusal(ANOpenResult result, ANOpenResult::Kind kind, const QString& detail, const QString& path)
{
    result.kind = kind;
    result.detail = detail;
    if (!detail.isEmpty())
        qWarning().noquote() << "Cannot open the document" << path << detail;
    return result;
}

// The file's version, or a refusal.
ANOpenResult checkVersion(const Dict& dict, const QString& path)
{
    ANOpenResult result;
    const Value& versionValue = platform::dictGet(dict, kFileVersionKey);
    // NaN stands for a missing or non-numeric version, so the one test below catches these along
    // with infinite values.
    const double versionNumber = versionValue.isNumber() ? versionValue.doubleValue() : std::nan("");
    if (!std::isfinite(versionNumber) || versionNumber < 0.0)
        return refusal(result, ANOpenResult::NoVersion, QStringLiteral("no usable \"fileVersion\""), path);
    // Clamped before the cast because a larger double cannot be converted to int. A version of
    // 1e12 becomes INT_MAX and is then refused as newer, and 3.7 counts as 3.
    result.version = versionNumber > INT_MAX ? INT_MAX : static_cast<int>(versionNumber);
    if (result.version > GVGLManager::kFileVersion)
        return refusal(result, ANOpenResult::NewerVersion,
                       QStringLiteral("written by the newer version %1").arg(result.version), path);
    return result;
}

// The file as a dictionary, or a refusal. Only a regular file is read (a
// named pipe would block the open for good, a device never end), never
// more than a property list may hold, and nothing past a beginning no
// property list has (a large file of something else is refused at once).
ANOpenResult readDocumentFile(const QString& path, Dict& dict)
{
    // Fills dict in its last step only, so a refusal leaves the caller's dictionary as it was.
    // Each refusal except the one for permission also carries a reason for the alert.
    platform::FileError failure;
    const std::optional<QByteArray> bytes = platform::readRegularFile(path, platform::plist::kMaxFileSize, &failure,
                                                                      platform::plist::beginningRefusal);
    if (!bytes && failure.kind == platform::FileError::Kind::NotReadable) {
        // The reason the whole file's parse gives.
        ANOpenResult result = refusal(ANOpenResult{}, ANOpenResult::NotADocument, failure.reason, path);
        result.reason = failure.reason;
        return result;
    }
    if (!bytes) {
        // A file the user may not read is no corrupt file: its alert says
        // so. Any other refusal tells what the path is or what the system
        // said.
        if (failure.kind == platform::FileError::Kind::NoPermission)
            return refusal(ANOpenResult{}, ANOpenResult::NoPermission, failure.describe(path), path);
        ANOpenResult result = refusal(ANOpenResult{}, ANOpenResult::NotADocument, failure.describe(path), path);
        result.reason = result.detail;
        return result;
    }
    QString error;
    std::optional<Value> value = platform::plist::parse(*bytes, &error);
    if (!value || !value->isDict()) {
        // A property list that parses but holds, say, an array gives no parse error, so the text
        // is supplied here.
        if (error.isEmpty())
            error = platform::localized("The property list is not a dictionary.");
        ANOpenResult result = refusal(ANOpenResult{}, ANOpenResult::NotADocument, error, path);
        result.reason = error;
        return result;
    }
    dict = value->toDict();
    return ANOpenResult{};
}

} // namespace

ANOpenResult GVGLManager::CheckDocument(const QString& path, Dict& dict)
{
    // Runs the same checks as OpenDocument, in the same order, and throws the decoded parts away.
    // What remains is the result and dict, which is already filled when a later check refuses.
    // OpenDocument can take such a dictionary and skip reading the file again.
    if (m_mLoadingDocument)
        return refusal(ANOpenResult{}, ANOpenResult::Busy, QString(), path);
    ANOpenResult result = readDocumentFile(path, dict);
    if (!result.ok())
        return result;
    result = checkVersion(dict, path);
    if (!result.ok())
        return result;
    // Set up before the version is changed, so that each return below puts the current one back.
    ObjectVersionScope versionScope;
    ::gCurrentObjectVersion = result.version;
    LoadedDocument doc;
    doc.version = result.version;
    QString error;
    if (!ValidateDocument(dict, doc, &error))
        return refusal(result, ANOpenResult::NotADocument, error, path);
    // Needs the decoded tree, so it can only follow a successful ValidateDocument.
    if (!ANDocumentBudget::CheckTree(doc.treeDict, &error))
        return refusal(result, ANOpenResult::TooLarge, error, path);
    return result;
}

ANOpenResult GVGLManager::OpenDocument(const QString& path, const Dict* fromDict)
{
    ANOpenResult result;
    // Writes into result as well as returning it, so the version found further down is part of
    // each later refusal.
    const auto refuse = [&result, &path](ANOpenResult::Kind kind, const QString& detail) {
        return result = refusal(result, kind, detail, path);
    };
    // Another open (from the events a loading tree lets through) waits for
    // this one to end.
    if (m_mLoadingDocument)
        return refuse(ANOpenResult::Busy, QString());
    Dict read;
    if (!fromDict) {
        const ANOpenResult readResult = readDocumentFile(path, read);
        if (!readResult.ok())
            return readResult;
    }
    // A reference in both cases: a dictionary passed in must stay alive and unchanged until the
    // open ends.
    const Dict& dict = fromDict ? *fromDict : read;

    m_mCameraObjectIDCounter = 0;
    ObjectVersionScope versionScope;
    const ANOpenResult versionResult = checkVersion(dict, path);
    result.version = versionResult.version;
    // Without a version there is nothing to put in force, so this refusal leaves before the
    // assignments below. A newer version returns just after them.
    if (!versionResult.ok() && versionResult.kind == ANOpenResult::NoVersion)
        return versionResult;
    const int version = result.version;
    m_gCurrentFileVersion = version;
    ::gCurrentObjectVersion = version;
    if (!versionResult.ok())
        return versionResult;

    LoadedDocument doc;
    doc.version = version;
    QString error;
    // This check and the next are the last that can refuse with the former document still in
    // place.
    if (!ValidateDocument(dict, doc, &error))
        return refuse(ANOpenResult::NotADocument, error);
    if (!ANDocumentBudget::CheckTree(doc.treeDict, &error))
        return refuse(ANOpenResult::TooLarge, error);
    // Held until the method returns. Meanwhile SaveFileTo, NewFile, DiscardCurrentDocument and a
    // second open all turn back at their own test of the flag.
    FlagScope loading(m_mLoadingDocument);
    MediaOpenCancelScope cancelScope(*this);
    // What this open leaves out is told in its result.
    TakeMediaLeftOut();
    {
        // The block ends both scopes before doc.treeDict, whose address the first one was given,
        // is moved away below.
        GVTreeNode::BudgetCheckedScope checked(&doc.treeDict);
        // The casts ask the kind of each media file for every slot.
        ANUtilities::ResolutionMemo media(m_mMainObj ? m_mMainObj->mANUtilObj() : nullptr);
        ApplyDocument(dict, doc);
    }
    // The built objects keep what they need of the decoded tree.
    platform::releaseInBackground(platform::Value(std::move(doc.treeDict)));
    // A moved-from value is valid but unspecified; the assignment makes it definitely empty.
    doc.treeDict = Dict();
    ANTimelineSink* sprites = mSpritesObj();
    const GVTreeNode* root = sprites ? sprites->mRootNode() : nullptr;
    // ApplyDocument returns nothing, so the root tells how it went: none means the tree could not
    // be built, and a root with its abort mark set means the load was broken off.
    if (!root || root->mAbortLoading()) {
        // Read before the cleanup, which releases the root. An aborted load gets no detail and so
        // is not logged as an error.
        const bool aborted = root != nullptr;
        CleanUpAfterFailedLoad();
        return refuse(aborted ? ANOpenResult::Aborted : ANOpenResult::NoTree,
                      aborted ? QString() : QStringLiteral("the sprite tree cannot be built"));
    }
    result.unavailableObjects = root->UnavailableItemCount();
    // The call before the load emptied the record, so this one yields just what the present open
    // left out.
    result.mediaLeftOut = TakeMediaLeftOut();
    return result;
}

void GVGLManager::ApplyDocument(const Dict&, LoadedDocument& doc)
{
    ANDocumentHost* main = m_mMainObj;
    ANTimelineSink* sprites = mSpritesObj();
    const bool player = platform::isPlayer();
    // In the player there is no inspector to update, and the null pointer switches off each step
    // below that would do so.
    ANInspectorSink* inspector = player ? nullptr : mInspectorObj();
    ANFixedLightsSink* lights = main ? main->mStaticLightsObj() : nullptr;

    if (main)
        main->setMSelector(0);
    m_mPluginMediaDict = doc.pluginMedia.value_or(Dict());
    // Kept beside the dictionary because an empty one in the file and none at all would otherwise
    // look alike.
    mHasPluginMediaDict = doc.pluginMedia.has_value();
    if (doc.metadata) {
        mUserMetadataDict = *doc.metadata;
    } else {
        const Dict* prefs = Preferences();
        // A document without metadata starts from the user's preferences, or from nothing when
        // there are none.
        mUserMetadataDict = prefs ? platform::dictGet(*prefs, ANKeys::metadata).toDict() : Dict();
    }
    if (doc.glViewSize) {
        if (gOneWindowLayout || gFourViewsLayout)
            m_mDocStageSize = *doc.glViewSize; // stored only here: no view resized, no camera told
        else
            SetStageWindowSize(*doc.glViewSize);
        if (main)
            main->SetInspectorStageSize();
    }
    SetAnwVariablesWithDict(doc.anwDict ? &*doc.anwDict : nullptr);
    m_mStageTVOn = doc.tvOn.value_or(false);
    m_mStageTVSize = doc.tvSize.value_or(kDefaultTVSize);
    if (inspector) {
        inspector->SetShowTVSafeArea(m_mStageTVOn);
        inspector->SetStageTVAreaFields(m_mStageTVSize);
    }
    if (lights) {
        if (doc.ambient)
            lights->SetColorGlobalAmbient(*doc.ambient);
        else
            lights->SetDefaultColorGlobalAmbient();
    }
    m_mUserPressedMouse = false;
    m_mCharCurrentlyPressed = -1;
    // The counter is not zeroed here: replacing the list takes the old
    // list's lights off it, and the light objects count themselves.
    if (lights) {
        // The defaults go in first, and the file's list replaces them only when the file is of a
        // version that has lights. An older file, or one without a usable list, keeps the
        // defaults.
        lights->SetDefaultLights();
        if (doc.staticLights && doc.version >= kFirstVersionWithLights)
            lights->SetStaticLightsFromDocumentFile(*doc.staticLights);
    }
    // Stored again so that the file's size is final, whatever SetStageWindowSize or the calls
    // after it made of it.
    if (doc.glViewSize)
        m_mDocStageSize = *doc.glViewSize;

    // Without a timeline no tree can be loaded. OpenDocument then finds no root and cleans up.
    if (!sprites)
        return;
    if (gManageDocumentWindows)
        sprites->ShowLoadingFileWindow(doc.treeDict);
    // On failure the steps below, which need a whole tree, are skipped. The method just returns;
    // OpenDocument looks at the root again and does the cleaning up.
    if (!sprites->LoadSpritesDict(doc.treeDict, doc.version) || !sprites->mRootNode()
        || sprites->mRootNode()->mAbortLoading()) {
        sprites->CloseLoadingFileWindow();
        return;
    }

    deselectAll();
    if (inspector)
        inspector->EnableOutlets();
    CreateNewBackgroundWithDict(doc.background ? &*doc.background : nullptr);
    mCamerasArray = doc.cameras.value_or(Array());
    if (m_mView) {
        // The presets come first and the document's cameras are laid over them.
        m_mView->InitCameras();
        m_mView->CameraSetArray(mCamerasArray);
    }
    if (main) {
        if (doc.fourViewsDicts)
            main->Set4ViewsDicts(*doc.fourViewsDicts);
        // Without usable views in the file, the current ones are collected and given back to the
        // panes.
        const Array dicts = doc.fourViewsDicts ? *doc.fourViewsDicts : main->Collect4ViewsDicts();
        // When the layout differs from the file's, Choose4Views is called to change it. When it
        // already matches, the cameras are set directly, on four panes or on the single one; the
        // second bound in the loop guards against a shorter list.
        if (doc.fourViews.value_or(false) != gFourViewsLayout) {
            main->Choose4Views(nullptr);
        } else {
            const int panes = gFourViewsLayout ? 4 : 1;
            for (int i = 0; i < panes && i < static_cast<int>(dicts.size()); ++i) {
                if (ANStageView* view = main->stageViewSlot(i))
                    view->SetCamerasDict(dicts[static_cast<size_t>(i)].toDict());
            }
        }
    }
    rewindPlayHead(m_mAnimationObj.get(), sprites);
    m_mEndTime = doc.endTime.value_or(gDefaultSpriteDuration);
    // A missing loop setting keeps the one in force, while a missing interactivity setting below
    // turns interactivity off.
    if (doc.playInLoop)
        m_mPlayInLoop = *doc.playInLoop;
    sprites->SetPlayInLoop(m_mPlayInLoop);
    m_mAllowInteractivity = doc.allowInteractivity.value_or(false);
    if (inspector)
        inspector->EnableOutlets();
    if (m_mAnimationObj) {
        m_mAnimationObj->InitRender();
        m_mAnimationObj->UpdateScreen();
    }
    ReopenWindowsAfterOpeningFile();
    // The recorded steps belong to the document that was replaced and must not be applied to this
    // one.
    if (platform::UndoManager* undo = ANUndo::sharedUndoManager(); undo && !player)
        undo->removeAllActions();
    // The plug-in media dictionary serves only while the document loads. On the failing path
    // above, CleanUpAfterFailedLoad clears it instead.
    m_mPluginMediaDict.clear();
    mHasPluginMediaDict = false;
}

// A null pointer means the document has no such dictionary, while a pointer to an empty one counts
// as having it.
void GVGLManager::setMPluginMediaDict(const Dict* dict)
{
    m_mPluginMediaDict = dict ? *dict : Dict();
    mHasPluginMediaDict = dict != nullptr;
}

// ---- new and close ------------------------------------------------------------------------------

void GVGLManager::CreateNewBackgroundWithDict(const Dict* dict)
{
    ANBackground* background = m_mMainObj ? m_mMainObj->oBackgroundObj() : nullptr;
    if (!background)
        return;
    // Without a dictionary an empty one is passed, so that the background is set anew and nothing
    // of the former one is taken for granted. The inspector follows, to show what was set.
    background->SetBackgroundWithDict(dict ? *dict : Dict(), this);
    if (ANInspectorSink* inspector = mInspectorObj())
        inspector->SetStageBackgroundOutlets(background);
}

void GVGLManager::NewFile()
{
    // Replacing the tree in the middle of a load would pull it away from under OpenDocument.
    if (m_mLoadingDocument || platform::isPlayer())
        return;
    ANDocumentHost* main = m_mMainObj;
    if (main)
        main->setMSelector(0);
    m_gCurrentFileVersion = kFileVersion;
    ::gCurrentObjectVersion = kFileVersion;
    m_mCameraObjectIDCounter = 0;
    SetAnwVariablesWithDict(nullptr);
    if (ANTimelineSink* sprites = mSpritesObj()) {
        std::optional<Dict> tree = TemplateSpriteDict();
        // A bad template is logged but does not stop the method: cameras, lights, times and undo
        // are still reset.
        if (!tree || !sprites->LoadSpritesDict(*tree))
            qWarning() << "NewFile: the template sprite tree \"spriteDict\" is missing or damaged";
    }
    deselectAll();
    ANInspectorSink* inspector = mInspectorObj();
    if (inspector)
        inspector->EnableOutlets();
    CreateNewBackgroundWithDict(nullptr);
    // The view cameras start afresh with the stage view's presets.
    mCamerasArray.clear();
    if (m_mView)
        m_mView->InitCameras();
    m_mStageTVOn = false;
    if (inspector)
        inspector->SetShowTVSafeArea(false);
    m_mUserPressedMouse = false;
    m_mCharCurrentlyPressed = -1;
    if (ANFixedLightsSink* lights = main ? main->mStaticLightsObj() : nullptr) {
        lights->SetDefaultColorGlobalAmbient();
        lights->SetDefaultLights();
    }
    rewindPlayHead(m_mAnimationObj.get(), mSpritesObj());
    // NewFile states each of these values itself, with looping on, where opening a file keeps the
    // loop setting if the file has none.
    m_mEndTime = gDefaultSpriteDuration;
    m_mPlayInLoop = true;
    m_mAllowInteractivity = false;
    const Dict* prefs = Preferences();
    mUserMetadataDict = prefs ? platform::dictGet(*prefs, ANKeys::metadata).toDict() : Dict();
    if (m_mAnimationObj)
        m_mAnimationObj->InitRender();
    if (platform::UndoManager* undo = ANUndo::sharedUndoManager())
        undo->removeAllActions();
}

void GVGLManager::DiscardCurrentDocument()
{
    if (!m_mMainObj || !m_mMainObj->isDocumentOpen() || m_mLoadingDocument)
        return;
    // Posted before anything is torn down, so observers still find the document whole.
    platform::NotificationCenter::defaultCenter().postNotificationName(ANNotificationNames::DocumentWillClose, this);
    ANTimelineSink* sprites = mSpritesObj();
    deselectAll();
    CloseWindowsBeforeClosingFile();
    // Rendering is released while the sprites still exist; their tree goes further down.
    if (m_mAnimationObj) {
        m_mAnimationObj->ReleaseRender();
        m_mAnimationObj->setMAnimationOn(false);
    }
    // Objects on the clipboard that point into this document's registry
    // cannot outlive it; everything else stays.
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        const QMimeData* data = clipboard->mimeData();
        const QString& image = ANPasteboardTypes::GVImageObjPboardType;
        const QString& movie = ANPasteboardTypes::GVMovieObjPboardType;
        if (data && (data->hasFormat(image) || data->hasFormat(movie))) {
            // The clipboard owns its present data, so the formats to keep are copied into a new
            // object instead of being removed in place. setMimeData takes ownership of that
            // object, so it is not deleted here. With neither of the two formats present, the
            // clipboard is left untouched.
            auto* kept = new QMimeData;
            for (const QString& format : data->formats()) {
                if (format != image && format != movie)
                    kept->setData(format, data->data(format));
            }
            clipboard->setMimeData(kept);
        }
    }
    if (ANFixedLightsSink* lights = m_mMainObj->mStaticLightsObj())
        lights->ReleaseAllStaticLights();
    if (ANBackground* background = m_mMainObj->oBackgroundObj())
        background->EmptyBackground();
    if (ANInspectorSink* inspector = mInspectorObj(); inspector && !platform::isPlayer())
        inspector->SetBackgroundImageField(QString());
    mUserMetadataDict.clear();
    // The sprites go before the media registry is emptied below, so no cast of this tree is left
    // when its media entries disappear.
    if (sprites)
        sprites->ReleaseRootNode();
    rewindPlayHead(m_mAnimationObj.get(), sprites);
    EmptyMediaRegistry();
    deselectAll();
}
