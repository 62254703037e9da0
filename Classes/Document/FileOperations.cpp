/*
 * Copies, moves, trashes, restores and removes whole file system items, and compares paths by
 * their canonical form. The public calls check existence and containment first, then hand the work
 * to the recursive copyTree, which picks a link, file or folder copy for each item. The private
 * copy helpers answer only true or false and leave the cause in errno, so a caller must save errno
 * before any cleanup call overwrites it. Because a destination is required to be absent
 * beforehand, cleaning up after a failed copy removes nothing that was there earlier.
 */
#include "Classes/Document/FileOperations.h"
#include "Platform/Files/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileops {

namespace {

// The bytes live only until the end of the calling expression, so constData() may go straight into
// a system call but must not be kept in a variable.
QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

bool isLink(const QString& path)
{
    struct stat st {};
    return ::lstat(encoded(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// lstat describes the link itself, so a link to a folder answers false here. Recursion and removal
// depend on that to stay out of the folders links lead to. A missing item answers false too.
bool isRealFolder(const QString& path)
{
    struct stat st {};
    return ::lstat(encoded(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Failures keep errno: the caller reports the system's reason.
bool copyLink(const QString& from, const QString& to)
{
    // readlink writes no terminator, hence the extra byte for the one added below.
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
    platform::FileError failure;
    const std::unique_ptr<QFile> source = platform::openRegularFile(from, &failure);
    if (!source) {
        // errno must not be left at a stale or zero value, since the caller turns it into the
        // reason; EINVAL stands in when the open gave no system error.
        errno = failure.systemError ? failure.systemError : EINVAL;
        return false;
    }
    // O_EXCL makes the call fail if anything is already at the destination, so from here on the
    // file is this call's own and may be unlinked on failure.
    const int out = ::open(encoded(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0)
        return false;
    const auto failed = [&](int error) {
        ::close(out);
        ::unlink(encoded(to).constData());
        // Set last, because close and unlink may change errno themselves.
        errno = error;
        return false;
    };
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = source->read(buffer.data(), buffer.size());
        if (n == 0)
            break;
        if (n < 0)
            return failed(EIO);
        // write may take fewer bytes than asked: of 1000 bytes read, a first write of 600 leaves
        // done at 600 and the next one asks for the remaining 400.
        for (qint64 done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.constData() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return failed(w < 0 ? errno : ENOSPC);
            done += w;
        }
    }
    // Some file systems report a failed write only at close, so the copy does not count as
    // complete before this succeeds.
    if (::close(out) != 0) {
        const int error = errno;
        ::unlink(encoded(to).constData());
        errno = error;
        return false;
    }
    // The copy keeps the source's permissions (an executable stays one).
    QFile::setPermissions(to, QFile::permissions(from));
    return true;
}

// leftOut: items below from (canonical, as from is) that are not copied.
bool copyTree(const QString& from, const QString& to, const QStringList& leftOut = QStringList())
{
    if (isLink(from))
        return copyLink(from, to);
    if (!isRealFolder(from))
        return copyFile(from, to);
    struct stat st {};
    ::lstat(encoded(from).constData(), &st);
    // The owner's full access is added while the folder is being filled: a source of mode 0555
    // could not otherwise receive its entries. The exact mode is set after the last entry.
    if (::mkdir(encoded(to).constData(), (st.st_mode & 07777) | S_IRWXU) != 0)
        return false;
    // Hidden and System are needed for a complete copy: without them dot files and dangling links
    // would be missed.
    const QStringList entries =
        QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : entries) {
        const QString item = from + QLatin1Char('/') + name;
        // Pipes, sockets and devices inside a folder are no content of it.
        if (leftOut.contains(item) || isSpecialFile(item))
            continue;
        // The first failure ends the whole copy and leaves the partial tree in place; the public
        // callers remove it.
        if (!copyTree(item, to + QLatin1Char('/') + name, leftOut))
            return false;
    }
    ::chmod(encoded(to).constData(), st.st_mode & 07777);
    return true;
}

void setReason(QString* reason, int error)
{
    if (reason)
        *reason = error ? qt_error_string(error) : QString();
}

} // namespace

// Climbs from the path to the nearest ancestor that exists, collecting the names passed, then
// resolves that ancestor and appends them. With "/a/link" leading to "/b" and nothing below it,
// "/a/link/x/y" collects x and y and becomes "/b/x/y".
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
    // The root needs its own case: adding a slash to it gives "//", which no canonical path starts
    // with.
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
    // Nothing to remove counts as success, so cleanup can call this without knowing whether the
    // copy got as far as creating anything.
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
    // The trash record is dropped only after the move succeeded, so a refused restore leaves the
    // trash entry whole.
    if (pathInTrash.isEmpty() || !moveItem(pathInTrash, path))
        return false;
    // The trash keeps "files/NAME" and its record "info/NAME.trashinfo".
    const QFileInfo moved(pathInTrash);
    const QDir files = moved.dir();
    if (files.dirName() == QLatin1String("files")) {
        // For "/t/files/a.txt" this gives "/t/info/a.txt.trashinfo".
        const QString info = QFileInfo(files.absolutePath()).absolutePath() + QStringLiteral("/info/")
            + moved.fileName() + QStringLiteral(".trashinfo");
        QFile::remove(info);
    }
    return true;
}

bool copyItem(const QString& from, const QString& to)
{
    return copyItem(from, to, nullptr);
}

bool copyItem(const QString& from, const QString& to, QString* reason)
{
    setReason(reason, 0);
    if (!itemExists(from) || itemExists(to)) {
        // An occupied destination is reported ahead of a missing source when both hold.
        setReason(reason, itemExists(to) ? EEXIST : ENOENT);
        return false;
    }
    // A folder copied into itself would never end.
    if (isRealFolder(from) && isSameOrInside(to, from)) {
        setReason(reason, EINVAL);
        return false;
    }
    if (copyTree(from, to))
        return true;
    // Saved first, since removing the partial copy makes system calls of its own.
    const int error = errno;
    removeItem(to);
    setReason(reason, error);
    return false;
}

bool copyItemLeavingOut(const QString& from, const QString& to, const QString& leftOut)
{
    return copyItemLeavingOut(from, to, QStringList{leftOut}, nullptr);
}

// Each item left out must lie strictly below the source, or the whole copy is refused. With source
// "/p" and "/p/out" left out, "/p/out/copy" is a valid destination, while "/p/other" is refused
// because the copy would meet itself there.
bool copyItemLeavingOut(const QString& from, const QString& to, const QStringList& leftOut, QString* reason)
{
    // Set ahead of the checks so that each early refusal below answers EINVAL; cleared once they
    // have passed.
    setReason(reason, EINVAL);
    // Paths below a real folder, followed without links, stay canonical:
    // the items left out are found by their canonical paths.
    const QString source = canonicalPath(from);
    if (source.isEmpty() || source == QLatin1String("/") || !isRealFolder(source) || itemExists(to))
        return false;
    QStringList excluded;
    for (const QString& item : leftOut) {
        const QString canonical = canonicalPath(item);
        if (canonical.isEmpty() || canonical == source || !isSameOrInside(canonical, source))
            return false;
        excluded << canonical;
    }
    if (excluded.isEmpty())
        return false;
    // The copy would still run into itself outside the items left out.
    if (isSameOrInside(to, source)
        && std::none_of(excluded.begin(), excluded.end(), [&to](const QString& item) { return isSameOrInside(to, item); }))
        return false;
    setReason(reason, 0);
    if (copyTree(source, to, excluded))
        return true;
    const int error = errno;
    removeItem(to);
    setReason(reason, error);
    return false;
}

bool moveItem(const QString& from, const QString& to)
{
    return moveItem(from, to, nullptr);
}

bool moveItem(const QString& from, const QString& to, QString* reason)
{
    // rename would silently replace an existing file, so an occupied destination is refused
    // beforehand.
    if (!itemExists(from) || itemExists(to))
        return false;
    if (isRealFolder(from) && isSameOrInside(to, from))
        return false;
    if (::rename(encoded(from).constData(), encoded(to).constData()) == 0)
        return true;
    // Only a move between file systems goes on to copying; any other rename error is final.
    if (errno != EXDEV) {
        if (reason)
            *reason = qt_error_string(errno);
        return false;
    }
    // A failed copy removes its own partial destination, and the source has not been touched yet.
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
        // Creating without testing first also copes with a folder another process makes meanwhile:
        // that shows up as EEXIST and passes the check below.
        if (::mkdir(encoded(made).constData(), 0777) == 0)
            continue;
        int error = errno;
        if (error == EEXIST) {
            if (isFolder(made))
                continue;
            // The name is taken by something that is no folder, so "File exists" would mislead as
            // the reason.
            error = ENOTDIR;
        }
        if (reason)
            *reason = qt_error_string(error);
        return false;
    }
    return true;
}

} // namespace fileops
