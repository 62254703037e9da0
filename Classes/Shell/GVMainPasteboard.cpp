// The clipboard's copied sprites outlive their document: their media are
// copied into a folder of the program before the document closes.
#include "Classes/Shell/GVMain.h"

#include "Classes/Document/ANDictionaryKeys.h"
#include "Classes/Document/ANPasteboardTypes.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/Archive.h"
#include "Platform/Paths.h"
#include "Platform/PlayerFlavour.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

namespace {

const QString& kUsedCastFiles = ANKeys::usedCastFiles;

} // namespace

QString GVMain::TempCopyFolder()
{
    return platform::paths::workFolder() + QStringLiteral("/AnimoraTempCopyFiles");
}

void GVMain::RemoveCastFilesNotInPasteboardFromTempCopyFolder(const QStringList& paths)
{
    if (platform::isPlayer())
        return;
    const QDir folder(TempCopyFolder());
    for (const QString& path : paths) {
        // Only a plain name inside the folder, and only a regular file.
        const QString name = QFileInfo(path).fileName();
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QChar(0)))
            continue;
        const QFileInfo target(folder.filePath(name));
        if (target.isFile() && !target.isSymLink())
            QFile::remove(target.filePath());
    }
}

void GVMain::CheckPasterboard()
{
    if (platform::isPlayer() || !m_oSpritesObj)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    if (!mime || !mime->hasFormat(ANPasteboardTypes::GVSpritePboardType))
        return;
    const std::optional<platform::Value> value = platform::archive::unarchiveObjectWithData(mime->data(ANPasteboardTypes::GVSpritePboardType));
    if (!value || !value->isDict())
        return;
    platform::Dict archive = value->toDict();
    const platform::Value& used = platform::dictGet(archive, kUsedCastFiles);
    if (!used.isArray())
        return;
    QStringList paths;
    for (const platform::Value& p : used.toArray())
        if (p.isString() && !p.toString().isEmpty())
            paths << p.toString();
    if (!QDir().mkpath(TempCopyFolder()))
        return;
    // Copies left from an earlier document give way to these files; files
    // already in the folder (an earlier close copied them) are the ones
    // kept.
    const QString folder = QFileInfo(TempCopyFolder()).canonicalFilePath();
    QStringList stale;
    for (const QString& p : paths)
        if (QFileInfo(p).canonicalPath() != folder)
            stale << p;
    RemoveCastFilesNotInPasteboardFromTempCopyFolder(stale);
    platform::Array copies;
    for (const QString& p : m_oSpritesObj->CopyCastFileBeforePaste(paths, TempCopyFolder()))
        copies.push_back(p);
    archive[kUsedCastFiles] = copies;
    const QByteArray data = platform::archive::archivedDataWithRootObject(archive);
    if (data.isEmpty())
        return;
    auto* replaced = new QMimeData;
    replaced->setData(ANPasteboardTypes::GVSpritePboardType, data);
    clipboard->setMimeData(replaced);
}
