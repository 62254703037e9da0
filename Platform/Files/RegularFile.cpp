/*
 * Checks that a path leads to a regular file and hands its content out in one of three forms: a
 * QFile that owns the descriptor, a byte array read under a limit, or a read-only private mapping.
 * All three start from openRegularDescriptor, which on success leaves the closing of the
 * descriptor to its caller and on failure has already filled in the error. checkRegularFile stops
 * at the stat and opens nothing. An error carries either an errno, through fromErrno, or a reason
 * of our own with systemError left at 0, and describe words its sentence by that difference.
 */
#include "Platform/Files/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

void setFileError(FileError* error, const FileError& value)
{
    if (error)
        *error = value;
}

// Leaves systemError at 0, which is how describe knows that the reason is a phrase of ours and not
// the system's text.
FileError ours(FileError::Kind kind, const QString& reason)
{
    FileError e;
    e.kind = kind;
    e.reason = reason;
    return e;
}

// What a path names when it is no regular file.
QString kindOfNode(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("not a file");
}

FileError notRegular(mode_t mode)
{
    return ours(FileError::Kind::NotRegular, kindOfNode(mode));
}

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

// The descriptor of the regular file at the path, or -1 with *error. The
// path is checked before it is opened (a device is never opened: opening
// some has effects of its own), and the descriptor after (the path may
// name something else by then).
int openRegularDescriptor(const QString& path, FileError* error, qint64* size)
{
    if (path.isEmpty()) {
        setFileError(error, ours(FileError::Kind::NotFound, QStringLiteral("no path")));
        return -1;
    }
    // Held in a variable because both stat and open below use its bytes.
    const QByteArray native = nativePath(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        setFileError(error, FileError::fromErrno(errno));
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        setFileError(error, notRegular(st.st_mode));
        return -1;
    }
    int fd = -1;
    do {
        // O_NONBLOCK matters if a named pipe took the file's place after the stat: a blocking open
        // would wait for a writer. O_NOCTTY keeps a terminal from becoming the controlling one,
        // and O_CLOEXEC keeps the descriptor out of programs started later.
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        setFileError(error, FileError::fromErrno(errno));
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // A mode that is regular here means fstat itself failed, so errno holds the reason. The
        // error is built before close, which may change errno.
        const FileError e = S_ISREG(st.st_mode) ? FileError::fromErrno(errno) : notRegular(st.st_mode);
        ::close(fd);
        setFileError(error, e);
        return -1;
    }
    // Reads of a regular file never wait anyway; blocking mode keeps the
    // descriptor ordinary for whoever reads it.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (size)
        *size = static_cast<qint64>(st.st_size);
    // Success clears the caller's error, so a FileError used for several files does not keep an
    // earlier failure.
    setFileError(error, FileError());
    return fd;
}

} // namespace

FileError FileError::fromErrno(int error)
{
    FileError e;
    e.systemError = error;
    e.reason = QString::fromLocal8Bit(std::strerror(error));
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
        e.kind = Kind::NotFound;
        break;
    case EACCES:
    case EPERM:
        e.kind = Kind::NoPermission;
        break;
    case EISDIR:
        e.kind = Kind::NotRegular;
        break;
    case EFBIG:
    case EOVERFLOW:
        e.kind = Kind::TooLarge;
        break;
    default:
        e.kind = Kind::ReadFailed;
        break;
    }
    return e;
}

QString FileError::describe(const QString& path) const
{
    // A path that ends in a slash has an empty file name, so the whole path is shown instead. Both
    // texts go into one arg call below, so a "%2" inside a file name is not taken for a
    // placeholder.
    const QString name = QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName();
    switch (kind) {
    case Kind::None:
        return QString();
    case Kind::NotRegular:
        // Our own reason is a noun phrase such as "a folder" and fits this sentence. EISDIR gives
        // the same kind with the system's text, which goes to the general sentence at the end.
        if (systemError == 0)
            return QStringLiteral("“%1” is %2, not a file.").arg(name, reason);
        break;
    case Kind::TooLarge:
        if (systemError == 0)
            return QStringLiteral("“%1” is too large (%2).").arg(name, reason);
        break;
    case Kind::NotReadable:
        // The reason comes from the head check and brings its own punctuation, so no full stop is
        // added.
        return QStringLiteral("“%1”: %2").arg(name, reason);
    case Kind::NotFound:
    case Kind::NoPermission:
    case Kind::ReadFailed:
        break;
    }
    return QStringLiteral("Cannot read “%1”: %2.").arg(name, reason);
}

bool checkRegularFile(const QString& path, FileError* error, qint64* size)
{
    if (path.isEmpty()) {
        setFileError(error, ours(FileError::Kind::NotFound, QStringLiteral("no path")));
        return false;
    }
    struct stat st {};
    if (::stat(nativePath(path).constData(), &st) != 0) {
        setFileError(error, FileError::fromErrno(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        setFileError(error, notRegular(st.st_mode));
        return false;
    }
    if (size)
        *size = static_cast<qint64>(st.st_size);
    setFileError(error, FileError());
    return true;
}

std::unique_ptr<QFile> openRegularFile(const QString& path, FileError* error)
{
    const int fd = openRegularDescriptor(path, error, nullptr);
    if (fd < 0)
        return nullptr;
    auto file = std::make_unique<QFile>();
    // AutoCloseHandle makes the QFile close the descriptor with itself; when the open fails,
    // closing it is still up to this function.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        setFileError(error, ours(FileError::Kind::ReadFailed, file->errorString()));
        return nullptr;
    }
    return file;
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, FileError* error)
{
    // An empty HeadCheck tests false, so the overload skips the head pass and reads straight
    // through.
    return readRegularFile(path, maxBytes, error, HeadCheck());
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, FileError* error,
                                          const HeadCheck& check)
{
    qint64 size = 0;
    const int fd = openRegularDescriptor(path, error, &size);
    if (fd < 0)
        return std::nullopt;
    const auto tooLarge = [&]() -> std::optional<QByteArray> {
        ::close(fd);
        setFileError(error, ours(FileError::Kind::TooLarge, QStringLiteral("more than %1 bytes").arg(maxBytes)));
        return std::nullopt;
    };
    // Refused before any buffer is allocated. A negative limit refuses even an empty file.
    if (maxBytes < 0 || size > maxBytes)
        return tooLarge();
    QByteArray bytes;
    qint64 got = 0;
    const auto readFailed = [&]() -> std::optional<QByteArray> {
        const FileError e = FileError::fromErrno(errno);
        ::close(fd);
        setFileError(error, e);
        return std::nullopt;
    };
    if (check) {
        // The beginning alone first: what the reader cannot read is
        // refused before the rest is read.
        bytes.resize(std::min<qint64>(size, kHeadBytes));
        // A read may return fewer bytes than asked for, so it is repeated until the head is full
        // or the file ends early.
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return readFailed();
            if (n == 0)
                break;
            got += n;
        }
        // The head is a view into the buffer, not a copy. The check must not keep it, since the
        // buffer is resized afterwards.
        const QString refusal = check(QByteArray::fromRawData(bytes.constData(), got));
        if (!refusal.isEmpty()) {
            ::close(fd);
            setFileError(error, ours(FileError::Kind::NotReadable, refusal));
            return std::nullopt;
        }
    }
    // The size it had a moment ago, and one byte more to see that it did
    // not grow since.
    bytes.resize(std::max(got, size) + 1);
    // With an unchanged file of 100 bytes the buffer has 101: one read brings 100, the next
    // returns 0 and ends the loop. A full buffer means the file has grown.
    for (;;) {
        if (got == bytes.size()) {
            if (got > maxBytes)
                return tooLarge();
            // Grows by at least 64 KiB, or doubles, but stops one byte past the limit: with got
            // 101 and maxBytes 1000 the buffer becomes 1001, and filling it proves the file too
            // long. As got is at most maxBytes here, the buffer always gains room; a read of zero
            // bytes would look like the end of the file.
            bytes.resize(std::min<qint64>(maxBytes + 1, got + std::max<qint64>(got, 65536)));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return readFailed();
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got > maxBytes) {
        setFileError(error, ours(FileError::Kind::TooLarge, QStringLiteral("more than %1 bytes").arg(maxBytes)));
        return std::nullopt;
    }
    bytes.truncate(got);
    return bytes;
}

// ---- mapped files

std::unique_ptr<MappedRegularFile> MappedRegularFile::map(const QString& path, qint64 maxBytes, FileError* error)
{
    qint64 size = 0;
    const int fd = openRegularDescriptor(path, error, &size);
    if (fd < 0)
        return nullptr;
    if (maxBytes < 0 || size > maxBytes) {
        ::close(fd);
        setFileError(error, ours(FileError::Kind::TooLarge, QStringLiteral("more than %1 bytes").arg(maxBytes)));
        return nullptr;
    }
    // mmap refuses a length of 0, so an empty file becomes an object without a mapping, which
    // bytes() answers with an empty array.
    if (size == 0) {
        ::close(fd);
        return std::unique_ptr<MappedRegularFile>(new MappedRegularFile(nullptr, 0));
    }
    void* data = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
    // Saved before close can change it. The mapping itself stays valid once the descriptor is
    // closed.
    const int mapError = errno;
    ::close(fd);
    if (data == MAP_FAILED) {
        setFileError(error, FileError::fromErrno(mapError));
        return nullptr;
    }
    ::madvise(data, static_cast<size_t>(size), MADV_SEQUENTIAL);
    return std::unique_ptr<MappedRegularFile>(new MappedRegularFile(static_cast<const char*>(data), size));
}

MappedRegularFile::~MappedRegularFile()
{
    // The full size is unmapped even after releaseBefore, which drops pages but leaves their
    // addresses mapped.
    if (mData)
        ::munmap(const_cast<char*>(mData), static_cast<size_t>(mSize));
}

QByteArray MappedRegularFile::bytes() const
{
    return mData ? QByteArray::fromRawData(mData, static_cast<qsizetype>(mSize)) : QByteArray();
}

void MappedRegularFile::releaseBefore(qint64 offset)
{
    if (!mData)
        return;
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    // Rounded down to a page boundary, so the page holding the offset stays: with 4096-byte pages,
    // offset 10000 gives 8192. This also keeps mReleased aligned, as madvise requires of its start
    // address.
    const qint64 end = std::min(offset, mSize) / page * page;
    // The mark only moves forward: an offset at or behind it does nothing, so pages read again
    // from before the mark are not given back a second time.
    if (end <= mReleased)
        return;
    ::madvise(const_cast<char*>(mData) + mReleased, static_cast<size_t>(end - mReleased), MADV_DONTNEED);
    mReleased = end;
}

} // namespace platform
