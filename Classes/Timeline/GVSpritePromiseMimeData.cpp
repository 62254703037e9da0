#include "Classes/Timeline/GVSpritePromiseMimeData.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <unistd.h>

namespace {

const QString kUriList = QStringLiteral("text/uri-list");
const QString kFolderPrefix = QStringLiteral("animora-drag-");

} // namespace

GVSpritePromiseMimeData::GVSpritePromiseMimeData(Writer writer) : mWriter(std::move(writer)) {}

QString GVSpritePromiseMimeData::FolderPrefix()
{
    return kFolderPrefix;
}

int GVSpritePromiseMimeData::RemoveStaleFolders(const QString& tempFolder, const QDateTime& before)
{
    int removed = 0;
    const QFileInfoList entries = QDir(tempFolder).entryInfoList({kFolderPrefix + QLatin1Char('*')},
                                                                QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        // The temporary folder is shared: only real folders of this user.
        if (entry.isSymLink() || !entry.isDir() || entry.ownerId() != ::getuid())
            continue;
        if (entry.lastModified() >= before)
            continue;
        if (QDir(entry.absoluteFilePath()).removeRecursively())
            ++removed;
    }
    return removed;
}

GVSpritePromiseMimeData::~GVSpritePromiseMimeData()
{
    // A folder that never received the file is of no use to anyone.
    if (mFolder && mFolder->isValid() && mPromisedPath.isEmpty())
        QDir(mFolder->path()).removeRecursively();
}

QStringList GVSpritePromiseMimeData::formats() const
{
    QStringList f = QMimeData::formats();
    if (mWriter && !f.contains(kUriList))
        f << kUriList;
    return f;
}

bool GVSpritePromiseMimeData::hasFormat(const QString& mimeType) const
{
    if (mimeType == kUriList && mWriter)
        return true;
    return QMimeData::hasFormat(mimeType);
}

QVariant GVSpritePromiseMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    if (mimeType != kUriList || !mWriter)
        return QMimeData::retrieveData(mimeType, type);
    // Written once per drag: a target asks several times while it
    // decides. A write that failed is tried again at the next request.
    if (mPromisedPath.isEmpty()) {
        if (!mFolder) {
            mFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + kFolderPrefix
                                                      + QStringLiteral("XXXXXX"));
            // The target may copy the file after the drag has ended; the
            // folder stays in the temporary location for it.
            mFolder->setAutoRemove(false);
        }
        if (mFolder->isValid())
            mPromisedPath = mWriter(mFolder->path());
    }
    if (mPromisedPath.isEmpty())
        return QVariant();
    const QList<QUrl> urls{QUrl::fromLocalFile(mPromisedPath)};
    if (type.id() == QMetaType::QByteArray || type.id() == QMetaType::QString)
        return QUrl::toStringList(urls).join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
    return QVariantList{QVariant(urls.front())};
}
