#include "Classes/Document/FileOperations.h"
#include "Platform/Files/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace fileops {

namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

bool isLink(const QString& path)
{
    struct stat st {};
    return ::lstat(encoded(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool isRealFolder(const QString& path)
{
    struct stat st {};
    return ::lstat(encoded(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool copyLink(const QString& from, const QString& to)
{
    char target[PATH_MAX + 1];
    const ssize_t length = ::readlink(encoded(from).constData(), target, PATH_MAX);
    if (length < 0)
        return false;
    target[length] = '\0';
    return ::symlink(target, encoded(to).constData()) == 0;
}

bool isSpecialFile(const QString& path)
{
    struct stat st {};
    return ::lstat(encoded(path).constData(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)
        && !S_ISLNK(st.st_mode);
}

// Only a regular file is copied: reading a named pipe would block, a
// device never end.
bool copyFile(const QString& from, const QString& to)
{
    const std::unique_ptr<QFile> source = platform::openRegularFile(from);
    if (!source)
        return false;
    QFile target(to);
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = source->read(buffer.data(), buffer.size());
        if (n == 0)
            break;
        if (n < 0 || target.write(buffer.constData(), n) != n) {
            target.close();
            QFile::remove(to);
            return false;
        }
    }
    if (!target.flush()) {
        target.close();
        QFile::remove(to);
        return false;
    }
    target.close();
    // The copy keeps the source's permissions (an executable stays one).
    QFile::setPermissions(to, QFile::permissions(from));
    return true;
}

// leftOut: an item below from (canonical, as from is) that is not copied.
bool copyTree(const QString& from, const QString& to, const QString& leftOut = QString())
{
    if (isLink(from))
        return copyLink(from, to);
    if (!isRealFolder(from))
        return copyFile(from, to);
    struct stat st {};
    ::lstat(encoded(from).constData(), &st);
    if (::mkdir(encoded(to).constData(), (st.st_mode & 07777) | S_IRWXU) != 0)
        return false;
    const QStringList entries =
        QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : entries) {
        const QString item = from + QLatin1Char('/') + name;
        // Pipes, sockets and devices inside a folder are no content of it.
        if (item == leftOut || isSpecialFile(item))
            continue;
        if (!copyTree(item, to + QLatin1Char('/') + name, leftOut))
            return false;
    }
    ::chmod(encoded(to).constData(), st.st_mode & 07777);
    return true;
}

} // namespace

QString canonicalPath(const QString& path)
{
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return QString();
    QString existing = QDir::cleanPath(path);
    QStringList missing;
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
        missing.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).absolutePath();
    }
    QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = existing;
    for (const QString& part : missing)
        canonical = canonical.endsWith(QLatin1Char('/')) ? canonical + part : canonical + QLatin1Char('/') + part;
    return QDir::cleanPath(canonical);
}

bool isSameOrInside(const QString& path, const QString& folder)
{
    const QString p = canonicalPath(path);
    const QString f = canonicalPath(folder);
    if (p.isEmpty() || f.isEmpty())
        return false;
    if (p == f || f == QLatin1String("/"))
        return true;
    return p.startsWith(f + QLatin1Char('/'));
}

bool overlaps(const QString& a, const QString& b)
{
    return isSameOrInside(a, b) || isSameOrInside(b, a);
}

bool itemExists(const QString& path)
{
    struct stat st {};
    return !path.isEmpty() && ::lstat(encoded(path).constData(), &st) == 0;
}

bool removeItem(const QString& path)
{
    if (!itemExists(path))
        return true;
    if (isRealFolder(path))
        return QDir(path).removeRecursively();
    return ::unlink(encoded(path).constData()) == 0;
}

bool moveToTrash(const QString& path)
{
    return moveToTrash(path, nullptr);
}

bool moveToTrash(const QString& path, QString* pathInTrash)
{
    if (!itemExists(path))
        return false;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data))
        return false;
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash))
        return false;
    if (QFileInfo(inTrash).isAbsolute()) {
        if (pathInTrash)
            *pathInTrash = inTrash;
        return true;
    }
    // Landed beside the working directory instead of in a trash: put it
    // back where it was.
    ::rename(encoded(QFileInfo(inTrash).absoluteFilePath()).constData(), encoded(path).constData());
    return false;
}

bool restoreFromTrash(const QString& pathInTrash, const QString& path)
{
    if (pathInTrash.isEmpty() || !moveItem(pathInTrash, path))
        return false;
    // The trash keeps "files/NAME" and its record "info/NAME.trashinfo".
    const QFileInfo moved(pathInTrash);
    const QDir files = moved.dir();
    if (files.dirName() == QLatin1String("files")) {
        const QString info = QFileInfo(files.absolutePath()).absolutePath() + QStringLiteral("/info/")
            + moved.fileName() + QStringLiteral(".trashinfo");
        QFile::remove(info);
    }
    return true;
}

bool copyItem(const QString& from, const QString& to)
{
    if (!itemExists(from) || itemExists(to))
        return false;
    // A folder copied into itself would never end.
    if (isRealFolder(from) && isSameOrInside(to, from))
        return false;
    if (copyTree(from, to))
        return true;
    removeItem(to);
    return false;
}

bool copyItemLeavingOut(const QString& from, const QString& to, const QString& leftOut)
{
    // Paths below a real folder, followed without links, stay canonical:
    // the item left out is found by its canonical path.
    const QString source = canonicalPath(from);
    const QString excluded = canonicalPath(leftOut);
    if (source.isEmpty() || source == QLatin1String("/") || !isRealFolder(source) || itemExists(to)
        || excluded.isEmpty() || excluded == source || !isSameOrInside(excluded, source))
        return false;
    // The copy would still run into itself outside the item left out.
    if (isSameOrInside(to, source) && !isSameOrInside(to, excluded))
        return false;
    if (copyTree(source, to, excluded))
        return true;
    removeItem(to);
    return false;
}

bool moveItem(const QString& from, const QString& to)
{
    return moveItem(from, to, nullptr);
}

bool moveItem(const QString& from, const QString& to, QString* reason)
{
    if (!itemExists(from) || itemExists(to))
        return false;
    if (isRealFolder(from) && isSameOrInside(to, from))
        return false;
    if (::rename(encoded(from).constData(), encoded(to).constData()) == 0)
        return true;
    if (errno != EXDEV) {
        if (reason)
            *reason = qt_error_string(errno);
        return false;
    }
    if (!copyItem(from, to))
        return false;
    // The destination is whole now; a source that cannot be removed
    // completely only leaves a stale copy behind.
    removeItem(from);
    return true;
}

bool makeFolderPath(const QString& path, QString* reason)
{
    // A link to a folder is a folder on the way down.
    const auto isFolder = [](const QString& p) {
        struct stat st {};
        return ::stat(encoded(p).constData(), &st) == 0 && S_ISDIR(st.st_mode);
    };
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (isFolder(clean))
        return true;
    // Made from the top down, so that the first step that fails says why.
    QString made = clean.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    for (const QString& part : clean.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        made = made.endsWith(QLatin1Char('/')) ? made + part : made + QLatin1Char('/') + part;
        if (::mkdir(encoded(made).constData(), 0777) == 0)
            continue;
        int error = errno;
        if (error == EEXIST) {
            if (isFolder(made))
                continue;
            error = ENOTDIR;
        }
        if (reason)
            *reason = qt_error_string(error);
        return false;
    }
    return true;
}

} // namespace fileops
