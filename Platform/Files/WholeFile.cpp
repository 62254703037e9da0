#include "Platform/Files/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const QLatin1String kPartMark(".animora-part-");
constexpr int kRandomLength = 6;
constexpr int kMaxNameBytes = 255;
constexpr int kAttempts = 100;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

int retryClose(int fd)
{
    // close() is not retried on EINTR: the descriptor is gone either way.
    return fd >= 0 ? ::close(fd) : 0;
}

// ".<name>.animora-part-XXXXXX", the name shortened (by whole characters)
// until the whole fits in a file name.
QString newPartName(const QString& targetName)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString random;
    for (int i = 0; i < kRandomLength; ++i)
        random += QLatin1Char(kAlphabet[QRandomGenerator::global()->bounded(int(sizeof kAlphabet - 1))]);
    QString base = targetName;
    const auto whole = [&] { return QLatin1Char('.') + base + kPartMark + random; };
    while (!base.isEmpty() && native(whole()).size() > kMaxNameBytes) {
        base.chop(1);
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    return whole();
}

bool sameNode(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int lockExclusive(int fd, bool wait)
{
    int r;
    do {
        r = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (r != 0 && errno == EINTR);
    return r;
}

// Whether the name in the folder (or the path, with AT_FDCWD) still names
// the node open at fd.
bool stillNamed(int dirFd, const char* name, int fd)
{
    struct stat byName {}, byFd {};
    return ::fstatat(dirFd, name, &byName, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &byFd) == 0
        && sameNode(byName, byFd);
}

// Removes a folder with everything in it, never following a link; a
// folder the user may not write into is opened up first (a copied
// application may have read-only folders).
bool removeTreeAt(int dirFd, const char* name)
{
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(fd, (st.st_mode & 07777) | S_IRWXU);
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        retryClose(fd);
        return false;
    }
    bool ok = true;
    while (const dirent* entry = ::readdir(dir)) {
        const char* entryName = entry->d_name;
        if (std::strcmp(entryName, ".") == 0 || std::strcmp(entryName, "..") == 0)
            continue;
        struct stat child {};
        if (::fstatat(fd, entryName, &child, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(child.st_mode))
            ok = removeTreeAt(fd, entryName) && ok;
        else
            ok = ::unlinkat(fd, entryName, 0) == 0 && ok;
    }
    ::closedir(dir);
    return ::unlinkat(dirFd, name, AT_REMOVEDIR) == 0 && ok;
}

// A link followed to the file it names, as far as links go (a link to
// nothing names the file it would make).
QString resolvedTarget(const QString& path)
{
    QFileInfo info(path);
    QString resolved = info.absoluteFilePath();
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth) {
        resolved = info.symLinkTarget();
        info.setFile(resolved);
    }
    return resolved;
}

// Whether an O_TMPFILE failure means the file system has no unnamed files
// (a kernel without them takes the flag as O_DIRECTORY).
bool unnamedUnsupported(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOTSUP;
}

bool procAvailable()
{
    return ::access("/proc/self/fd", X_OK) == 0;
}

} // namespace

bool isPartName(const QString& name)
{
    const qsizetype tail = kPartMark.size() + kRandomLength;
    if (name.size() < 1 + tail || !name.startsWith(QLatin1Char('.')))
        return false;
    if (QStringView(name).mid(name.size() - tail, kPartMark.size()) != kPartMark)
        return false;
    for (qsizetype i = name.size() - kRandomLength; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

int removeAbandonedParts(const QString& folder)
{
    const int dirFd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    const int listFd = ::dup(dirFd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        retryClose(listFd);
        retryClose(dirFd);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] != '.' || !isPartName(QFile::decodeName(name)))
            continue;
        const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // Held by its maker, or no longer what was opened: left alone.
        if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) || lockExclusive(fd, false) != 0
            || !stillNamed(dirFd, name, fd)) {
            retryClose(fd);
            continue;
        }
        const bool gone = S_ISDIR(st.st_mode) ? removeTreeAt(dirFd, name) : ::unlinkat(dirFd, name, 0) == 0;
        if (gone)
            ++removed;
        retryClose(fd);
    }
    ::closedir(dir);
    retryClose(dirFd);
    return removed;
}

bool unnamedFilesAllowed()
{
    return qEnvironmentVariableIntValue("ANIMORA_NAMED_PARTS") != 1;
}

// ---- files

std::unique_ptr<WholeFile> WholeFile::create(const QString& target, int* error, bool removeAbandoned)
{
    const auto fail = [error](int e) {
        if (error)
            *error = e;
        return nullptr;
    };
    if (target.isEmpty())
        return fail(ENOENT);
    const QString resolved = resolvedTarget(target);
    const QByteArray resolvedNative = native(resolved);
    struct stat st {};
    const bool exists = ::lstat(resolvedNative.constData(), &st) == 0;
    if (exists && ::access(resolvedNative.constData(), W_OK) != 0)
        return fail(errno);
    const QFileInfo info(resolved);
    const QString folder = info.absolutePath();
    if (removeAbandoned)
        removeAbandonedParts(folder);

    std::unique_ptr<WholeFile> file(new WholeFile);
    file->mTarget = resolved;
    // Private until it replaces a file, whose modes it then takes; a new
    // file gets those of any new file.
    const mode_t mode = exists ? 0600 : 0666;
    if (unnamedFilesAllowed() && procAvailable()) {
        const int fd = ::open(native(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (fd >= 0) {
            file->mFd = fd;
            lockExclusive(fd, true);
            return file;
        }
        if (!unnamedUnsupported(errno))
            return fail(errno);
    }
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QString part = folder + QLatin1Char('/') + newPartName(info.fileName());
        const QByteArray partNative = native(part);
        const int fd = ::open(partNative.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail(errno);
        }
        // A cleaner in another process may have taken the part before it
        // was locked: then it is gone, and another is made.
        if (lockExclusive(fd, true) != 0 || !stillNamed(AT_FDCWD, partNative.constData(), fd)) {
            retryClose(fd);
            continue;
        }
        file->mFd = fd;
        file->mPartPath = part;
        return file;
    }
    return fail(EEXIST);
}

WholeFile::~WholeFile()
{
    discard();
}

void WholeFile::discard()
{
    if (mFd < 0)
        return;
    if (!mCommitted && !mPartPath.isEmpty())
        ::unlink(native(mPartPath).constData());
    retryClose(mFd);
    mFd = -1;
}

QString WholeFile::reopenPath() const
{
    return mPartPath.isEmpty() ? QStringLiteral("/proc/self/fd/%1").arg(mFd) : mPartPath;
}

bool WholeFile::write(const char* data, qint64 size, int* error)
{
    for (qint64 done = 0; done < size;) {
        const ssize_t n = ::write(mFd, data + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (error)
                *error = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

bool WholeFile::commit(int* error, bool sync)
{
    const auto fail = [this, error](int e) {
        discard();
        if (error)
            *error = e;
        return false;
    };
    if (mFd < 0 || mCommitted)
        return fail(EBADF);
    // Some file systems cannot sync; that is no failure of the write.
    if (sync && ::fdatasync(mFd) != 0 && errno != EINVAL && errno != EROFS)
        return fail(errno);
    const QByteArray targetNative = native(mTarget);
    struct stat existing {};
    if (::stat(targetNative.constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(mFd, existing.st_mode & 07777);
    if (mPartPath.isEmpty()) {
        // Linked in under a part name, then renamed: a link cannot replace
        // a file, a rename can. Killed in between, the part is locked by
        // nobody and goes with the next save here.
        const QByteArray self = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(mFd);
        const QString folder = QFileInfo(mTarget).absolutePath();
        const QString name = QFileInfo(mTarget).fileName();
        for (int attempt = 0; attempt < kAttempts && mPartPath.isEmpty(); ++attempt) {
            const QString part = folder + QLatin1Char('/') + newPartName(name);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, native(part).constData(), AT_SYMLINK_FOLLOW) == 0)
                mPartPath = part;
            else if (errno != EEXIST)
                return fail(errno);
        }
        if (mPartPath.isEmpty())
            return fail(EEXIST);
    }
    if (std::rename(native(mPartPath).constData(), targetNative.constData()) != 0)
        return fail(errno);
    mCommitted = true;
    discard();
    return true;
}

bool writeWholeFile(const QString& path, const QByteArray& bytes, int* error)
{
    int e = 0;
    const std::unique_ptr<WholeFile> file = WholeFile::create(path, &e);
    const bool ok = file && file->write(bytes.constData(), bytes.size(), &e) && file->commit(&e);
    if (!ok && error)
        *error = e;
    return ok;
}

// ---- folders

std::unique_ptr<WholeFolder> WholeFolder::create(const QString& target, int* error)
{
    const auto fail = [error](int e) {
        if (error)
            *error = e;
        return nullptr;
    };
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    removeAbandonedParts(folder);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QString part = folder + QLatin1Char('/') + newPartName(info.fileName());
        const QByteArray partNative = native(part);
        if (::mkdir(partNative.constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return fail(errno);
        }
        const int fd = ::open(partNative.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int e = errno;
            ::rmdir(partNative.constData());
            return fail(e);
        }
        if (lockExclusive(fd, true) != 0 || !stillNamed(AT_FDCWD, partNative.constData(), fd)) {
            retryClose(fd);
            continue;
        }
        std::unique_ptr<WholeFolder> made(new WholeFolder);
        made->mLock = fd;
        made->mTarget = info.absoluteFilePath();
        made->mPartPath = part;
        made->mPath = part + QLatin1Char('/') + info.fileName();
        return made;
    }
    return fail(EEXIST);
}

WholeFolder::~WholeFolder()
{
    if (mLock < 0)
        return;
    if (mCommitted)
        ::rmdir(native(mPartPath).constData());
    else
        removeTreeAt(AT_FDCWD, native(mPartPath).constData());
    retryClose(mLock);
}

bool WholeFolder::commit(int* error)
{
    const QByteArray from = native(mPath);
    const QByteArray to = native(mTarget);
    int r = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the flag: the check and the rename are
        // two steps there.
        struct stat st {};
        if (::lstat(to.constData(), &st) == 0) {
            errno = EEXIST;
        } else {
            r = std::rename(from.constData(), to.constData());
        }
    }
    if (r != 0) {
        if (error)
            *error = errno;
        return false;
    }
    mCommitted = true;
    return true;
}

} // namespace platform
