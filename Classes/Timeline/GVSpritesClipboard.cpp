// The timeline's sprite archives: the clipboard payload written by Copy,
// the sprite file ("anmobj") and pasting either back into the tree.
//
// A pasted archive is outside data: its media names and paths decide what
// is written into the document's media folder, so only plain file names
// are taken, only regular files the pasted items use are copied, and
// nothing outside that folder or of the document itself is touched.
#include "Classes/Timeline/GVSprites.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANPasteboardTypes.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Timeline/GVSpriteArchive.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Platform/Archive.h"
#include "Platform/Files/RegularFile.h"
#include "Platform/Files/WholeFile.h"
#include "Platform/Localization.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/UndoManager.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <cmath>

namespace {

// Stored by both CopySprite and SaveSprite. On paste, the version read from the archive is handed
// to AddNewDataToSelection with each item.
constexpr int kSpriteVersion = 190000;
// A media file carried inside a sprite file is read whole; larger ones
// are left out.
constexpr qint64 kMaxMediaFileBytes = qint64(1) << 30;
// Two layouts share these keys: CopySprite stores an array of items under kItemDictArray, while
// SaveSprite stores a single item under kItemDict.
const QString& kItemDictArray = ANKeys::itemDictArray;
const QString& kItemDict = ANKeys::itemDict;
const QString& kUsedCastFiles = ANKeys::usedCastFiles;
const QString& kUsedCastFileContents = ANKeys::usedCastFileContents;
const QString& kSpriteVersionKey = ANKeys::spriteVersion;
const QString& kFileName = ANKeys::fileName;
const QString& kContentsData = ANKeys::contentsData;

// A media file name taken from outside data, or empty when it is no plain
// name of a file that may be written in the media folder.
QString safeMediaName(const QString& given, const QString& documentName)
{
    // File calls that take C strings stop at a zero character, so the name checked here and the
    // name opened would differ.
    if (given.contains(QChar(0)))
        return QString();
    // Keeps what follows the last slash: "/a/b/pic.png" and "pic.png" both give "pic.png", while
    // "a/" gives an empty string and is refused by the next test.
    const QString name = given.section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    // The document's own file sits in the same folder as its media, so media carrying its name
    // would overwrite it. An empty documentName switches this test off.
    if (!documentName.isEmpty() && name == documentName)
        return QString();
    return name;
}

} // namespace

// Returns the same bytes it puts on the clipboard. When copying is refused or archiving yields
// nothing, the result is empty and the clipboard keeps its former content.
QByteArray GVSprites::CopySprite()
{
    if (ExportRunning() || !CurrentSprite || platform::isPlayer())
        return QByteArray();
    platform::Array items;
    QStringList used;
    for (GVSprite* s : GetMultiSelectionSpritesWithoutAncestors()) {
        const platform::Dict dict = s->mItem()->GetDict();
        // The one list is passed along for all the copied sprites, so the archive carries a single
        // set of media paths rather than one per item.
        if (GVGLManager* doc = docObj())
            doc->GetUsedCastFiles(dict, used, true);
        items.push_back(dict);
    }
    platform::Dict archive{{kItemDictArray, items}, {kSpriteVersionKey, kSpriteVersion}};
    // Only paths go on the clipboard, not file contents, so a later paste depends on the files
    // still being at those paths. Without media the key is left out.
    if (!used.isEmpty()) {
        platform::Array paths;
        for (const QString& p : used)
            paths.push_back(p);
        archive[kUsedCastFiles] = paths;
    }
    const QByteArray data = platform::archive::archivedDataWithRootObject(archive);
    if (data.isEmpty())
        return data;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        // Not deleted here, because the clipboard takes ownership of the object in setMimeData.
        auto* mime = new QMimeData;
        mime->setData(ANPasteboardTypes::GVSpritePboardType, data);
        clipboard->setMimeData(mime);
    }
    return data;
}

// Files that cannot be read or are too large are skipped, so the result may be shorter than the
// list given. Match entries by their stored name, not by index.
platform::Array GVSprites::GetUsedCastFilesContents(const QStringList& paths)
{
    platform::Array out;
    for (const QString& path : paths) {
        // Regular files only, each within what a sprite file may hold: a
        // media path may name a named pipe or a device.
        platform::FileError failure;
        std::optional<QByteArray> bytes = platform::readRegularFile(path, kMaxMediaFileBytes, &failure);
        if (!bytes) {
            // A missing file is passed over silently; other failures leave a warning.
            if (failure.kind != platform::FileError::Kind::NotFound)
                qWarning().noquote() << failure.describe(path);
            continue;
        }
        out.push_back(platform::Dict{{kFileName, QFileInfo(path).fileName()}, {kContentsData, std::move(*bytes)}});
    }
    return out;
}

// Returns the target paths inside the folder. A target is listed before its source is examined, so
// a path in the result does not prove that a file was copied there.
QStringList GVSprites::CopyCastFileBeforePaste(const QStringList& paths, const QString& toFolder) const
{
    QStringList out;
    const QString documentName = m_mMainObj ? QFileInfo(m_mMainObj->DocumentFile()).fileName() : QString();
    // The canonical form is empty when the folder does not exist, which makes the loop skip each
    // path. It also resolves links, so the comparison with the source's canonical folder holds.
    const QString folder = QFileInfo(toFolder).canonicalFilePath();
    for (const QString& path : paths) {
        const QString name = safeMediaName(path, documentName);
        if (name.isEmpty() || folder.isEmpty()) {
            qWarning("Media file %s not copied: not a plain file name", qUtf8Printable(path));
            continue;
        }
        const QString target = folder + QLatin1Char('/') + name;
        out.push_back(target);
        // A source that already lies in the folder must be left alone: the target would be that
        // same file, and removing it first would lose the only copy.
        const QFileInfo source(path);
        // Only regular files: a folder or a device is never copied.
        if (!source.isFile() || source.canonicalPath() == folder)
            continue;
        // A link or folder already holding the name is kept as it is, and the source is not
        // copied.
        if (QFileInfo(target).isSymLink() || QFileInfo(target).isDir())
            continue;
        // QFile::copy refuses to overwrite, so an earlier file of that name has to go first.
        QFile::remove(target);
        if (!QFile::copy(path, target))
            qWarning("Media file %s could not be copied", qUtf8Printable(path));
    }
    return out;
}

// Works in a fixed order: decode, put media in place, insert the items, link and retime them,
// refresh the rows, then register undo. Returns the last node added, or null when the paste is
// refused, the data is unreadable or no item could be added.
GVTreeNode* GVSprites::PasteSprite(const QByteArray& data)
{
    if (data.isEmpty() || platform::isPlayer() || ExportRunning() || TreeEditsBlocked() || !m_mRootNode)
        return nullptr;
    std::shared_ptr<const GVSpriteArchive> read;
    // Pasting the same bytes again reuses the decoded archive. The whole content is compared, not
    // just the size, so a match means identical data.
    if (mLastPastedArchive && mLastPastedData.size() == data.size() && mLastPastedData == data) {
        read = mLastPastedArchive;
    } else {
        auto fresh = std::make_shared<GVSpriteArchive>();
        QString detail;
        switch (GVSpriteArchive::Read(data, *fresh, &detail)) {
        case GVSpriteArchive::Error::None:
            break;
        case GVSpriteArchive::Error::NewerVersion:
            qWarning("Cannot import this sprite because its version is %d", fresh->version);
            return nullptr;
        case GVSpriteArchive::Error::Unreadable:
            qWarning("Cannot read the pasted sprites: %s", qUtf8Printable(detail));
            return nullptr;
        default:
            return nullptr;
        }
        read = fresh;
        // Kept only while small: embedded media would be held twice.
        constexpr qsizetype kKeptPasteBytes = 16 * 1024 * 1024;
        // Both fields change together. A paste above 16 MiB, say 20 MiB, also drops the smaller
        // one kept before it, and repeating it decodes again.
        mLastPastedData = data.size() <= kKeptPasteBytes ? data : QByteArray();
        mLastPastedArchive = data.size() <= kKeptPasteBytes ? read : nullptr;
    }
    const GVSpriteArchive& archive = *read;
    const int version = archive.version;
    const platform::Array& items = archive.items;

    // Media: only what the pasted items use, and only plain names.
    const QString folder = m_mMainObj ? m_mMainObj->DocumentFolder() : QString();
    // Without a document folder the media step is skipped, but the items are still inserted.
    if (!folder.isEmpty()) {
        // Gathered from the items themselves, not from the archive's own list, so that the path
        // branch below can check that list against it.
        QStringList used;
        if (GVGLManager* doc = docObj())
            for (const platform::Value& item : items)
                doc->GetUsedCastFiles(item.toDict(), used, true);
        const QString documentName = QFileInfo(m_mMainObj->DocumentFile()).fileName();
        // Embedded contents take precedence. SaveSprite writes paths beside the contents when
        // textures are included, and those paths are then not consulted.
        if (archive.hasContents) {
            for (const platform::Value& entry : archive.usedCastFileContents) {
                const QString given = platform::dictGet(entry.toDict(), kFileName).toString();
                const QString name = safeMediaName(given, documentName);
                if (name.isEmpty()) {
                    qWarning("Pasted media \"%s\" skipped: not a plain file name", qUtf8Printable(given));
                    continue;
                }
                const QString target = folder + QLatin1Char('/') + name;
                if (QFileInfo(target).isDir() || QFileInfo(target).isSymLink()) {
                    qWarning("Pasted media \"%s\" skipped: the name is taken", qUtf8Printable(name));
                    continue;
                }
                if (!platform::writeWholeFile(target, platform::dictGet(entry.toDict(), kContentsData).toData()))
                    qWarning("Pasted media \"%s\" could not be written", qUtf8Printable(name));
            }
        } else if (!archive.usedCastFiles.isEmpty()) {
            QStringList paths;
            for (const QString& path : archive.usedCastFiles) {
                // The path must be absolute, since a relative one would resolve against the
                // process's working directory, and must match a path used by an item exactly.
                if (path.startsWith(QLatin1Char('/')) && used.contains(path))
                    paths.push_back(path);
                else
                    qWarning("Pasted media path %s skipped: no pasted sprite uses it", qUtf8Printable(path));
            }
            // The returned targets are not needed here; a failed copy is logged and the paste goes
            // on.
            CopyCastFileBeforePaste(paths, folder);
        }
    }

    std::vector<GVTreeNode*> added;
    {
        // The anchor is the last node selected before the first insertion, or null with no
        // selection; the known flag is set in both cases.
        const std::vector<GVTreeNode*> selected = selectedNodes();
        mBatchAnchor = selected.empty() ? nullptr : selected.back();
        mBatchAnchorKnown = true;
        mBatchAnchorIndex = -1;
    }
    mBatchInsert = true;
    for (const platform::Value& item : items) {
        if (!item.isDict())
            continue;
        if (GVTreeNode* node = AddNewDataToSelection(item.toDict(), version))
            added.push_back(node);
    }
    // The batch state is cleared before the test for an empty result, so the early return cannot
    // leave later single insertions in batch mode.
    mBatchInsert = false;
    mBatchAnchorKnown = false;
    mBatchAnchor = nullptr;
    mBatchAnchorIndex = -1;
    if (added.empty())
        return nullptr;
    // The starting value only has to exceed real start times. If no added node has a sprite it
    // stays unchanged, but the retiming loop then has nothing to apply it to.
    int smallest = 10000000;
    for (GVTreeNode* node : added) {
        // Linking and drawing cover the sprites found under each added node, whereas the earliest
        // start is taken from the node's own sprite alone.
        for (GVSprite* s : SpritesDescendentOfItem(node)) {
            if (GVGLObject* cast = s->mCastOfSprite())
                cast->LinkMeToSprites();
            s->SetCanDraw(true);
        }
        if (GVSprite* s = node->mSpriteOfItem())
            smallest = std::min(smallest, static_cast<int>(std::trunc(s->start())));
    }
    // Shifts the group so its earliest sprite starts at the play head and the offsets between
    // sprites survive. With starts 30.7 and 50 and the play head at 100, smallest is 30 and the
    // new starts are 100 and 120. Without a clock the group begins at 0.
    const int playHead = clock() ? clock()->mPlayBackTime() : 0;
    for (GVTreeNode* node : added)
        if (GVSprite* s = node->mSpriteOfItem())
            s->SetTiming(1101, static_cast<float>(static_cast<int>(std::trunc(s->start())) + playHead - smallest));
    // The rows above the first pasted one neither moved nor changed.
    rowRefresh(std::max(firstRowOfItems(added), 0));
    // Registered once placed and timed, as one record, so undo removes them
    // all with one refresh and redo brings them back as they are now.
    if (ANUndo* undo = m_mMainObj ? m_mMainObj->mANUndoObj() : nullptr)
        undo->RegisterUndoAddItems(added, added.size() == 1 ? platform::localized("Paste %1").arg(added.front()->name())
                                                            : platform::localized("Paste Sprites"));
    return added.back();
}

// Writes one sprite's item with its media paths, adding the file contents only when
// includeTextures is set. Returns false if the sprite has no item, archiving yields nothing or the
// write fails.
bool GVSprites::SaveSprite(GVSprite* sprite, const QString& toFile, bool includeTextures)
{
    if (!sprite || !sprite->mItem() || platform::isPlayer())
        return false;
    GVPreferences* prefs = m_mMainObj ? m_mMainObj->oPrefObj() : nullptr;
    const QString prefKey = QStringLiteral("expSave2DTextAsImage");
    platform::Dict itemDict;
    if (prefs) {
        // Must be a copy, because the next line overwrites the entry it came from. The preference
        // is changed only while GetDict builds the dictionary, then restored.
        const platform::Value former = platform::dictGet(prefs->mPrefDict(), prefKey);
        prefs->mPrefDict()[prefKey] = includeTextures;
        itemDict = sprite->mItem()->GetDict();
        // A null former value counts as no entry, so the key is erased again instead of staying
        // behind with a null value.
        if (former.isNull())
            prefs->mPrefDict().erase(prefKey);
        else
            prefs->mPrefDict()[prefKey] = former;
    } else {
        itemDict = sprite->mItem()->GetDict();
    }
    QStringList used;
    if (GVGLManager* doc = docObj())
        doc->GetUsedCastFiles(itemDict, used, true);
    platform::Dict file{{kItemDict, itemDict}};
    if (!used.isEmpty()) {
        platform::Array paths;
        for (const QString& p : used)
            paths.push_back(p);
        file[kUsedCastFiles] = paths;
        if (includeTextures) {
            // Can be empty even though paths were listed, when none of the files could be read.
            // The key is then omitted and the file carries paths alone.
            platform::Array contents = GetUsedCastFilesContents(used);
            if (!contents.empty())
                file[kUsedCastFileContents] = contents;
        }
    }
    file[kSpriteVersionKey] = kSpriteVersion;
    const QByteArray data = platform::archive::archivedDataWithRootObject(file);
    if (data.isEmpty())
        return false;
    return platform::writeWholeFile(toFile, data);
}

// Describes a sprite by process ID and serial for SpriteFromLinkData to resolve. Gives empty data
// for a sprite whose item is not in this tree.
QByteArray GVSprites::SpriteLinkData(const GVSprite* sprite)
{
    if (!sprite || !sprite->mItem() || !belongsToTree(sprite->mItem()))
        return QByteArray();
    // emplace leaves an existing entry alone, so a sprite keeps its first serial. With the counter
    // at 7, a new sprite gets 7 and the counter moves to 8; asking again for that sprite still
    // gives 7.
    auto [it, added] = mLinkSerials.emplace(sprite, mNextLinkSerial);
    if (added)
        ++mNextLinkSerial;
    return platform::archive::archivedDataWithRootObject(
        platform::Dict{{QStringLiteral("processID"), static_cast<long long>(QCoreApplication::applicationPid())},
                       {QStringLiteral("spriteSerial"), static_cast<long long>(it->second)}});
}

GVSprite* GVSprites::SpriteFromLinkData(const QByteArray& data) const
{
    // Any client of the display can offer drag data: it names a sprite
    // only through this run's serials, never by an address.
    const std::optional<platform::Value> value = platform::archive::unarchiveObjectWithData(data);
    if (!value || !value->isDict())
        return nullptr;
    const platform::Value& pid = platform::dictGet(value->toDict(), QStringLiteral("processID"));
    const platform::Value& serial = platform::dictGet(value->toDict(), QStringLiteral("spriteSerial"));
    // Serials are counted separately in each process, so a number from another one could match an
    // unrelated sprite here. Both values must be integers before they are compared.
    if (!pid.isInteger() || !serial.isInteger() ||
        pid.longLongValue() != static_cast<std::int64_t>(QCoreApplication::applicationPid()))
        return nullptr;
    // The map is keyed by sprite, so finding a serial means scanning its values.
    for (const auto& [sprite, s] : mLinkSerials) {
        if (static_cast<std::int64_t>(s) != serial.longLongValue())
            continue;
        // The stored pointer may outlive its sprite, so it is only compared with the sprites now
        // in the tree, not dereferenced. Serials are not shared between entries, so a match that
        // is no longer in the tree ends the search with null.
        for (GVSprite* live : SpritesDescendentOfItem(m_mRootNode.get()))
            if (live == sprite)
                return live;
        return nullptr;
    }
    return nullptr;
}
