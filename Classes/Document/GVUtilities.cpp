/*
 * Reads and writes zip archives in memory and answers questions about files: names, links, sizes,
 * dates, favourite folders. The static methods lean on small local helpers that turn paths into
 * native bytes for direct system calls, mostly without following a link at the leaf. Zipping
 * collects members, feeds a writer and reads the finished bytes back; unzipping opens a reader and
 * streams entries through one bounded read loop. Unpacking to a folder first checks the whole
 * entry list, then creates the destination, then extracts, and any failure removes what was
 * created. Failures come back as null, empty or false values, not exceptions.
 */
#include "Classes/Document/GVUtilities.h"

#include "Classes/Document/AnimoraAdditions.h"
#include "Platform/Tags.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>
#include <QtDebug>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// System calls need the file system's own bytes, not UTF-16. The result is usually a temporary, so
// its constData() pointer holds only until the end of the calling expression.
QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

// Existence without following a link at the leaf: a dangling link is
// something.
bool lexists(const QString& path)
{
    // False also covers a path that cannot be examined, for instance below a folder that may not
    // be searched, not just one that is absent.
    struct stat st {};
    return !path.isEmpty() && ::lstat(nativePath(path).constData(), &st) == 0;
}

// "/a/b//" becomes "/a/b", while "/" keeps its only character. Callers rely on this because
// QFileInfo::fileName() of a path ending in a slash is empty.
QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// --- libzip helpers -----------------------------------------------------------

// Builds an archive in memory; members are added from files or buffers
// that must live until finish().
class MemoryZipWriter {
public:
    // Either both pointers end up set or both are null, which is what isValid() reports. The
    // archive takes over the reference to the source when it opens, so a second one is kept for
    // finish(); if opening fails, the source is still ours to free.
    MemoryZipWriter()
    {
        zip_error_t error;
        zip_error_init(&error);
        mSource = zip_source_buffer_create(nullptr, 0, 0, &error);
        if (mSource) {
            mArchive = zip_open_from_source(mSource, ZIP_TRUNCATE, &error);
            if (mArchive)
                zip_source_keep(mSource); // read the bytes back after close
            else {
                zip_source_free(mSource);
                mSource = nullptr;
            }
        }
        zip_error_fini(&error);
    }
    ~MemoryZipWriter()
    {
        // The archive is still set here only if finish() was not reached or its zip_close failed.
        // Discarding drops the archive's reference to the source, and the next step drops the one
        // this class kept.
        if (mArchive)
            zip_discard(mArchive);
        if (mSource)
            zip_source_free(mSource);
    }
    MemoryZipWriter(const MemoryZipWriter&) = delete;
    MemoryZipWriter& operator=(const MemoryZipWriter&) = delete;

    bool isValid() const { return mArchive != nullptr; }

    // libzip reads the file's bytes when the archive is closed, not here, so a file that vanishes
    // or becomes unreadable in between shows up as a failure of finish().
    bool addFile(const QString& name, const QString& path)
    {
        zip_source_t* s = zip_source_file(mArchive, nativePath(path).constData(), 0, 0);
        return s && add(name, s);
    }
    bool addData(const QString& name, const QByteArray& data)
    {
        // The last argument, 0, tells libzip not to free the buffer. It holds only the pointer,
        // which is why the caller's data has to outlive finish().
        zip_source_t* s = zip_source_buffer(mArchive, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
        return s && add(name, s);
    }

    // The archive's bytes, or a null array.
    QByteArray finish()
    {
        if (!mArchive)
            return {};
        // Closing is what compresses and writes the members into the source buffer. It frees the
        // archive on success only, so the pointer is cleared after a good close and otherwise left
        // for the destructor. A second call to finish() then finds no archive and returns null.
        const int closed = zip_close(mArchive);
        if (closed < 0)
            return {}; // the destructor discards the archive
        mArchive = nullptr;
        QByteArray out;
        zip_stat_t st;
        zip_stat_init(&st);
        // The size must be known and non-zero, since it sets both the buffer length and the amount
        // to read. An archive closed without members leaves nothing to read.
        if (zip_source_stat(mSource, &st) < 0 || !(st.valid & ZIP_STAT_SIZE) || st.size == 0)
            return {};
        if (zip_source_open(mSource) < 0)
            return {};
        out.resize(static_cast<qsizetype>(st.size));
        const zip_int64_t n = zip_source_read(mSource, out.data(), st.size);
        zip_source_close(mSource);
        // A short read would hand back a truncated archive, so anything but the full size counts
        // as failure.
        if (n != static_cast<zip_int64_t>(st.size))
            return {};
        return out;
    }

private:
    // Takes charge of the source in both outcomes: on success the archive owns it, on failure
    // libzip leaves it with the caller and it is freed here. Callers must not touch it afterwards.
    bool add(const QString& name, zip_source_t* s)
    {
        if (zip_file_add(mArchive, name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(s);
            return false;
        }
        return true;
    }

    zip_source_t* mSource = nullptr;
    zip_t* mArchive = nullptr;
};

// An archive opened for reading, from memory or from a file.
class ZipReader {
public:
    // The reader points into the given bytes without copying them, so the array must stay alive
    // and unchanged as long as the reader does. On failure the reader is still returned, with a
    // null archive() that callers have to test.
    static ZipReader fromData(const QByteArray& data)
    {
        ZipReader r;
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* s = zip_source_buffer_create(data.constData(), static_cast<zip_uint64_t>(data.size()), 0, &error);
        if (s) {
            // ZIP_CHECKCONS makes libzip compare the directory with the local headers and refuse
            // an archive where they disagree.
            r.mArchive = zip_open_from_source(s, ZIP_RDONLY | ZIP_CHECKCONS, &error);
            if (!r.mArchive)
                zip_source_free(s);
        }
        zip_error_fini(&error);
        return r;
    }
    static ZipReader fromFile(const QString& path)
    {
        ZipReader r;
        int error = 0;
        // The error code is not passed on; a failed open simply leaves archive() null, as in
        // fromData.
        r.mArchive = zip_open(nativePath(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
        return r;
    }
    // Clearing the other pointer keeps one owner per archive; otherwise both destructors would
    // discard the same one.
    ZipReader(ZipReader&& o) noexcept : mArchive(o.mArchive) { o.mArchive = nullptr; }
    ~ZipReader()
    {
        // Discarding closes without writing, which suits an archive opened read-only.
        if (mArchive)
            zip_discard(mArchive);
    }
    // The pointer is borrowed: it is valid only while this reader exists and must not be closed by
    // the caller.
    zip_t* archive() const { return mArchive; }

private:
    ZipReader() = default;
    zip_t* mArchive = nullptr;
};

// Streams one entry to the sink in chunks, refusing more bytes than it
// declares or than the limit; libzip checks the CRC when the end is
// reached. Memory grows only with the data that really comes out.
template<typename Sink>
bool readEntry(zip_t* za, zip_uint64_t index, Sink&& sink)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, index, 0, &st) < 0 || !(st.valid & ZIP_STAT_SIZE))
        return false;
    // Refused on the declared size alone, before the entry is opened. The loop below then holds
    // the real data to that declared size, so both the claim and the bytes stay within
    // kMaxEntrySize.
    if (st.size > static_cast<zip_uint64_t>(GVUtilities::kMaxEntrySize)) {
        qWarning().noquote() << QStringLiteral("Zip entry too large: %1").arg(QString::fromUtf8(st.name));
        return false;
    }
    zip_file_t* f = zip_fopen_index(za, index, 0);
    if (!f)
        return false;
    std::vector<char> buffer(1 << 16);
    zip_uint64_t total = 0;
    bool ok = true;
    for (;;) {
        // Three outcomes: a negative count is a read, decompression or CRC error, zero is the end
        // of the entry, and a positive count is the number of bytes now in the buffer.
        const zip_int64_t n = zip_fread(f, buffer.data(), buffer.size());
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // The running total is tested before the sink sees the chunk, so surplus bytes are not
        // delivered. With a declared size of 70000, a first chunk of 65536 passes, and a second of
        // 5000 makes 70536 and stops the loop.
        total += static_cast<zip_uint64_t>(n);
        if (total > st.size || !sink(buffer.data(), static_cast<qsizetype>(n))) {
            ok = false; // more data than declared, or the sink failed
            break;
        }
    }
    zip_fclose(f);
    // Equality also catches an entry that ends early. The sink may already have received part of
    // the data by then, so callers must throw away what they collected when this is false.
    return ok && total == st.size;
}

// Collects a whole entry in memory. Callers can tell an empty entry (empty, not null) from a
// failed read (null) with isNull().
QByteArray readEntry(zip_t* za, zip_uint64_t index)
{
    QByteArray out(0, Qt::Uninitialized); // empty, not null
    const bool ok = readEntry(za, index, [&out](const char* data, qsizetype n) {
        out.append(data, n);
        return true;
    });
    return ok ? out : QByteArray();
}

// Looks up one member by its exact stored name, folders included, and returns its bytes. Null
// means no archive, no such member, a folder or a failed read. A negative maxSize leaves
// kMaxEntrySize as the only limit.
QByteArray extractMember(zip_t* za, const QString& name, qint64 maxSize = -1)
{
    if (!za || name.isEmpty())
        return {};
    const zip_int64_t index = zip_name_locate(za, name.toUtf8().constData(), 0);
    if (index < 0)
        return {};
    const char* stored = zip_get_name(za, static_cast<zip_uint64_t>(index), 0);
    if (!stored || QByteArray(stored).endsWith('/'))
        return {}; // a folder entry has no bytes
    if (maxSize < 0)
        return readEntry(za, static_cast<zip_uint64_t>(index));
    // Counted as the bytes come: the size the archive states may lie.
    QByteArray out(0, Qt::Uninitialized);
    // The sum is tested before appending, so the array does not grow past maxSize. With a limit of
    // 100000, a chunk of 65536 fits, but 34465 more would make 100001 and the whole read fails. A
    // limit of 0 still lets an empty entry through, because the sink is not called for it.
    const bool ok = readEntry(za, static_cast<zip_uint64_t>(index), [&out, maxSize](const char* data, qsizetype n) {
        if (out.size() + n > maxSize)
            return false;
        out.append(data, n);
        return true;
    });
    return ok ? out : QByteArray();
}

// The checks every extracted name must pass. The answer is the name's
// components (the last one a folder when isFolder), or empty when the name
// is refused.
QStringList checkedEntryComponents(const QString& name, bool* isFolder)
{
    // Absolute names are refused outright. Backslash and colon are legal in Linux names but act as
    // separators or drive marks elsewhere, so a name holding them could be read in two ways.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1Char(':')))
        return {};
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return {};
    }
    QString body = name;
    *isFolder = body.endsWith(QLatin1Char('/'));
    if (*isFolder)
        body.chop(1);
    // "a/b/" has lost its final slash by now and gives "a" and "b"; "a//b" gives an empty middle
    // part and is refused below.
    const QStringList parts = body.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        // The 255 limit is in UTF-8 bytes, as file systems count it, not in characters: 128
        // two-byte letters make 256 and are refused.
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")
            || part.toUtf8().size() > 255)
            return {};
    }
    return parts;
}

// --- Lock attribute ------------------------------------------------------------

int openForAttributes(const QString& path)
{
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer, and O_NOFOLLOW makes it
    // fail on a link, so the attribute calls do not reach a link's target by mistake.
    return ::open(nativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
}

// False means "not known to be locked": it is also the answer for a link, an item that cannot be
// opened for reading, and a file system without these flags.
bool isLocked(const QString& path)
{
    const int fd = openForAttributes(path);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool locked = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL);
    ::close(fd);
    return locked;
}

bool setLocked(const QString& path, bool locked)
{
    const int fd = openForAttributes(path);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // The flags are read first and only the immutable bit is changed, because FS_IOC_SETFLAGS
        // replaces the whole set and would otherwise clear the item's other attributes.
        flags = locked ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Moves without ever replacing what is at the destination.
bool moveItem(const QString& from, const QString& to)
{
    const QByteArray a = nativePath(from), b = nativePath(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these two errors mean that the kernel or file system does not know the flag. Others,
    // such as EEXIST for an occupied destination, are real refusals and must not reach the plain
    // rename, which would replace the destination.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename.
    if (lexists(to))
        return false;
    return ::rename(a.constData(), b.constData()) == 0;
}

// The root counts as a component of its own and empty parts vanish: "/a//b/" gives "/", "a", "b".
// An absolute and a relative path therefore differ from the first component on.
QStringList pathComponents(const QString& path)
{
    QStringList out;
    if (path.startsWith(QLatin1Char('/')))
        out << QStringLiteral("/");
    out << path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return out;
}

QDateTime fromTimestamp(qint64 seconds, quint32 nanoseconds)
{
    // Nanoseconds are cut to whole milliseconds: 5 s and 250999999 ns give 5250 ms.
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanoseconds / 1000000, Qt::UTC);
}

// An entry of an archive to unpack: its checked path and what it is.
struct UnzipEntry {
    zip_uint64_t index;
    QStringList components;
    bool folder;
    bool executable;
};

// The archive's entries, each checked before anything is written: a safe
// name, a plain file or folder, not encrypted, within the size limits, no
// name twice nor both a file and a folder. The reason of the first
// refusal, empty when every entry passes.
QString checkUnzipEntries(zip_t* za, std::vector<UnzipEntry>& entries)
{
    const zip_int64_t count = zip_get_num_entries(za, 0);
    // A negative count is an error from libzip and is reported with the same reason as an excess.
    if (count < 0 || count > GVUtilities::kMaxEntryCount)
        return QStringLiteral("too many entries");
    qint64 total = 0;
    QSet<QString> files, folders;
    for (zip_int64_t i = 0; i < count; ++i) {
        const zip_uint64_t index = static_cast<zip_uint64_t>(i);
        const char* raw = zip_get_name(za, index, 0);
        if (!raw)
            return QStringLiteral("unreadable entry name");
        const QString name = QString::fromUtf8(raw);
        // The index is kept because extraction reads by position, so the entry checked here is the
        // one extracted later, without another lookup by name.
        UnzipEntry e{index, {}, false, false};
        e.components = checkedEntryComponents(name, &e.folder);
        if (e.components.isEmpty())
            return QStringLiteral("refused entry name \"%1\"").arg(name);

        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) < 0)
            return QStringLiteral("unreadable attributes of \"%1\"").arg(name);
        // Only archives made on Unix carry a file mode in these attributes. For others the
        // executable mark stays false and a folder is known by its trailing slash alone.
        if (opsys == ZIP_OPSYS_UNIX) {
            // The mode sits in the upper 16 bits: 0x81ED0000 shifted right gives 0x81ED, octal
            // 0100755, a regular file its owner may execute. A type of 0 means none was recorded
            // and is accepted.
            const mode_t mode = static_cast<mode_t>(attributes >> 16);
            const mode_t type = mode & S_IFMT;
            if (type != 0 && type != S_IFREG && type != S_IFDIR)
                return QStringLiteral("link or special file \"%1\"").arg(name);
            // Covers a folder whose stored name lacks the trailing slash. The mark is only ever
            // added here, so a name with the slash stays a folder whatever its mode says.
            if (type == S_IFDIR)
                e.folder = true;
            e.executable = (mode & S_IXUSR) != 0;
        }

        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, index, 0, &st) < 0 || !(st.valid & ZIP_STAT_SIZE))
            return QStringLiteral("unreadable entry \"%1\"").arg(name);
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return QStringLiteral("encrypted entry \"%1\"").arg(name);
        if (st.size > static_cast<zip_uint64_t>(GVUtilities::kMaxEntrySize))
            return QStringLiteral("entry \"%1\" too large").arg(name);
        // Each size has passed the per-entry limit before it is added, and the sum is tested after
        // each addition, so the loop stops at the first entry that exceeds the total.
        total += static_cast<qint64>(st.size);
        if (total > GVUtilities::kMaxTotalSize)
            return QStringLiteral("archive expands too far");

        // Every parent is a folder; a name may not be a file and a folder.
        const QString relative = e.components.join(QLatin1Char('/'));
        // For "a/b/c" this records "a" and "a/b", so parents count as folders even when the
        // archive has no entries for them.
        for (qsizetype k = 1; k < e.components.size(); ++k)
            folders.insert(QStringList(e.components.mid(0, k)).join(QLatin1Char('/')));
        // The same folder may be listed more than once, since making it again does no harm; a
        // repeated file would overwrite the first one.
        if (e.folder)
            folders.insert(relative);
        else if (files.contains(relative))
            return QStringLiteral("entry \"%1\" twice").arg(name);
        else
            files.insert(relative);
        entries.push_back(std::move(e));
    }
    // Checked after the loop because the clash can come in either order: a file "a" may be listed
    // before or after "a/b.txt", which makes "a" a folder.
    for (const QString& f : files) {
        if (folders.contains(f))
            return QStringLiteral("entry \"%1\" is a file and a folder").arg(f);
    }
    return {};
}

// The files and folders an unpacking made, so that a failure takes back
// all of them. Each step answers the reason of its failure, empty when
// it succeeds.
class Extraction {
public:
    // Files go first and folders in reverse order of creation, because rmdir removes only an empty
    // folder and each parent was recorded before its children. A folder that has meanwhile gained
    // other content stays.
    void rollBack()
    {
        for (auto it = createdFiles.rbegin(); it != createdFiles.rend(); ++it)
            ::unlink(nativePath(*it).constData());
        for (auto it = createdFolders.rbegin(); it != createdFolders.rend(); ++it)
            ::rmdir(nativePath(*it).constData());
    }

    // The destination and its missing parents.
    QString makeDestination(const QString& folder)
    {
        QStringList missing;
        QString p = QDir::cleanPath(QDir(folder).absolutePath());
        // Climbs until something exists and collects the gaps from the top down. If only "/a"
        // exists, the destination "/a/b/c" gives "/a/b" and then "/a/b/c", the order mkdir needs.
        // A file or dangling link also ends the climb; the caller then finds that the destination
        // is no folder.
        while (!lexists(p) && p != QLatin1String("/")) {
            missing.prepend(p);
            p = QFileInfo(p).path();
        }
        for (const QString& m : missing) {
            if (::mkdir(nativePath(m).constData(), 0755) != 0)
                return QStringLiteral("cannot create %1").arg(m);
            // Recorded one at a time, so that when a later mkdir fails, rollBack() still knows the
            // folders made before it.
            createdFolders.push_back(m);
        }
        return {};
    }

    // An entry written below root (the destination's canonical path).
    QString extract(zip_t* za, const QString& root, const UnzipEntry& e)
    {
        const QString target = root + QLatin1Char('/') + e.components.join(QLatin1Char('/'));
        // Belt and braces: the checked components cannot leave the root.
        if (!QDir::cleanPath(target).startsWith(root + QLatin1Char('/')))
            return QStringLiteral("entry leaves the folder");
        // A folder entry needs all its components made as folders, a file entry all but the last.
        // Parents are made on demand, so the order of entries in the archive does not matter.
        if (e.folder) {
            if (!ensureFolders(root, e.components, e.components.size()))
                return QStringLiteral("cannot create folder %1").arg(target);
            return {};
        }
        if (!ensureFolders(root, e.components, e.components.size() - 1))
            return QStringLiteral("cannot create the folder of %1").arg(target);
        // Has to be asked before open(), which creates the file. Only files that were not there
        // before are recorded, so rollBack() does not delete one that already existed.
        const bool existed = lexists(target);
        // O_NOFOLLOW makes the open fail if a link stands at the target, so data is not written
        // through it. The modes apply only to a newly created file and are narrowed by the
        // process's umask.
        const int fd = ::open(nativePath(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                              e.executable ? 0755 : 0644);
        if (fd < 0)
            return QStringLiteral("cannot write %1").arg(target);
        // Recorded before any data is written, so a file left half written by a failed read is
        // removed as well.
        if (!existed)
            createdFiles.push_back(target);
        bool ok = readEntry(za, e.index, [fd](const char* bytes, qsizetype size) {
            qsizetype written = 0;
            // write() may take only part of the chunk, so the loop carries on from where it
            // stopped. An interruption by a signal is retried; any other error, or no progress,
            // makes the sink fail and ends the read.
            while (written < size) {
                const ssize_t n = ::write(fd, bytes + written, static_cast<size_t>(size - written));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return false;
                written += n;
            }
            return true;
        });
        // Some file systems report a failed write only on close, so its result counts too. The
        // descriptor is closed on the failure path as well.
        if (::close(fd) != 0)
            ok = false;
        if (!ok)
            return QStringLiteral("cannot extract %1").arg(target);
        return {};
    }

private:
    // Makes each folder below the root, never through a link.
    bool ensureFolders(const QString& root, const QStringList& components, qsizetype depth)
    {
        QString p = root;
        for (qsizetype k = 0; k < depth; ++k) {
            p += QLatin1Char('/') + components[k];
            struct stat st {};
            // lstat reports a link as a link, so one standing in for a folder fails the S_ISDIR
            // test even if it points to a folder. Existing folders are used but not recorded,
            // which keeps them out of rollBack().
            if (::lstat(nativePath(p).constData(), &st) == 0) {
                if (!S_ISDIR(st.st_mode))
                    return false;
                continue;
            }
            if (::mkdir(nativePath(p).constData(), 0755) != 0)
                return false;
            createdFolders.push_back(p);
        }
        return true;
    }

    std::vector<QString> createdFiles, createdFolders;
};

} // namespace

// The stored name is the bus destination RevealOrOpenInFinder calls; the object path and interface
// are written out there.
GVUtilities::GVUtilities(QObject* parent)
    : QObject(parent), mFileManagerService(QStringLiteral("org.freedesktop.FileManager1"))
{
}

GVUtilities::~GVUtilities() = default;

// --- Zip and unzip ----------------------------------------------------------------

QByteArray GVUtilities::ZipFile(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return {};
    // Member name -> file; names are junked, so each must be unique.
    std::vector<std::pair<QString, QString>> members;
    if (info.isDir()) {
        // Links to folders are not descended into; links to files are
        // stored with their target's bytes; only regular files count.
        QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (it.fileInfo().isFile())
                members.emplace_back(it.fileName(), file);
        }
        // Directory listings come in no fixed order; sorting by full path makes the member order
        // repeatable.
        std::sort(members.begin(), members.end(),
                  [](const auto& a, const auto& b) { return a.second < b.second; });
        QSet<QString> names;
        for (const auto& m : members) {
            // With the folders dropped, "x/a.txt" and "y/a.txt" would both become "a.txt". The
            // whole call fails rather than leaving one out.
            if (names.contains(m.first)) {
                qWarning().noquote() << QStringLiteral("ZipFile: two files named %1 in %2").arg(m.first, path);
                return {};
            }
            names.insert(m.first);
        }
    } else if (info.isFile()) {
        members.emplace_back(info.fileName(), path);
    }
    if (members.empty())
        return {};

    MemoryZipWriter writer;
    if (!writer.isValid())
        return {};
    for (const auto& m : members) {
        if (!writer.addFile(m.first, m.second))
            return {};
    }
    return writer.finish();
}

QByteArray GVUtilities::ZipData(const QByteArray& data, const QString& withFileName)
{
    // The name becomes the single member's name, so it must be a plain file name without any
    // folder part. The data itself may be empty.
    if (withFileName.isEmpty() || withFileName.contains(QLatin1Char('/')) || withFileName == QLatin1String(".")
        || withFileName == QLatin1String("..")) {
        qWarning().noquote() << QStringLiteral("ZipData can't write to %1").arg(withFileName);
        return {};
    }
    MemoryZipWriter writer;
    if (!writer.isValid() || !writer.addData(withFileName, data))
        return {};
    return writer.finish();
}

QByteArray GVUtilities::UnzipFile(const QString& path, const QString& extractFileName)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    // The named reader keeps the archive open during the extraction; extractMember copes with a
    // null archive, so a file that is no zip gives null.
    const ZipReader reader = ZipReader::fromFile(path);
    return extractMember(reader.archive(), extractFileName);
}

QByteArray GVUtilities::UnzipData(const QByteArray& data, const QString& extractFileName, qint64 maxSize)
{
    if (data.isEmpty())
        return {};
    const ZipReader reader = ZipReader::fromData(data);
    return extractMember(reader.archive(), extractFileName, maxSize);
}

// Unpacks everything or reports failure. The reason goes to the log and, if given, to *error,
// which is left untouched on success. Files already in the folder with the same names are
// overwritten.
bool GVUtilities::UnzipDataToFolder(const QByteArray& data, const QString& folder, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        qWarning().noquote() << QStringLiteral("UnzipDataToFolder: %1").arg(why);
        return false;
    };
    if (folder.isEmpty())
        return fail(QStringLiteral("no destination folder"));
    const ZipReader reader = ZipReader::fromData(data);
    zip_t* za = reader.archive();
    if (!za)
        return fail(QStringLiteral("not a zip archive"));

    std::vector<UnzipEntry> entries;
    // The full list is checked before the first write, so a bad last entry is found while the disk
    // is still unchanged.
    if (const QString refused = checkUnzipEntries(za, entries); !refused.isEmpty())
        return fail(refused);

    // Only now is anything written.
    Extraction extraction;
    if (const QString refused = extraction.makeDestination(folder); !refused.isEmpty()) {
        extraction.rollBack();
        return fail(refused);
    }
    // Links in the destination's own path are resolved once here. Below this root, extraction
    // refuses links, which is why it needs the canonical form and why the folder has to exist
    // first.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty() || !QFileInfo(root).isDir()) {
        extraction.rollBack();
        return fail(QStringLiteral("%1 is no folder").arg(folder));
    }
    for (const UnzipEntry& e : entries) {
        if (const QString refused = extraction.extract(za, root, e); !refused.isEmpty()) {
            extraction.rollBack();
            return fail(refused);
        }
    }
    return true;
}

// --- Folders and names ----------------------------------------------------------

bool GVUtilities::CreateFolderWithFoldersInBetween(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (info.exists())
        return info.isDir();
    if (!QDir().mkpath(path)) {
        qWarning().noquote()
            << QStringLiteral("CreateFolderWithFoldersInBetween: Error from the shell when creating folder: %1").arg(path);
        return false;
    }
    return true;
}

// Leaves *path alone and returns true if it is free, otherwise replaces it with the first free
// numbered name: "b.png" becomes "b_1.png", then "b_2.png". On failure *path is unchanged. Nothing
// is created, so the name is not reserved.
bool GVUtilities::FindUniqueNameInFolder(QString* path)
{
    if (!path || path->isEmpty())
        return false;
    if (!lexists(*path))
        return true;
    const QString full = withoutTrailingSlashes(*path);
    const qsizetype slash = full.lastIndexOf(QLatin1Char('/'));
    const QString folderPart = full.left(slash + 1); // with its slash, or empty
    const QString name = full.mid(slash + 1);
    // "b.png" -> "b" and "png"; ".profile" and "notes." have no extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The dot must be neither first nor last. Only the last one counts, so "b.tar.gz" splits into
    // "b.tar" and "gz" and gives "b.tar_1.gz".
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    const QString base = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot + 1) : QString();
    for (int n = 1; n <= 10000; ++n) {
        QString candidate = base + QLatin1Char('_') + QString::number(n);
        if (!extension.isEmpty())
            candidate += QLatin1Char('.') + extension;
        // The file-name limit of the file systems here: 255 bytes.
        if (candidate.toUtf8().size() > 255)
            return false;
        const QString candidatePath = folderPart + candidate;
        if (!lexists(candidatePath)) {
            *path = candidatePath;
            return true;
        }
    }
    return false;
}

// Renames within the same folder and does not replace an existing item. The new name must be a
// bare name, as a slash or ".." would turn the rename into a move.
bool GVUtilities::RenameItem(const QString& path, const QString& newName)
{
    if (path.isEmpty() || newName.isEmpty() || newName.contains(QLatin1Char('/')) || newName == QLatin1String(".")
        || newName == QLatin1String(".."))
        return false;
    const QString oldPath = withoutTrailingSlashes(path);
    const QString newPath = QFileInfo(oldPath).path() + QLatin1Char('/') + newName;
    if (moveItem(oldPath, newPath))
        return true;
    // The first move is tried without looking at the lock; only when it fails and the immutable
    // flag is found is the slower path taken. For any other cause the failure stands.
    if (!isLocked(oldPath))
        return false;
    // A locked item: unlock, move, lock again. Changing the lock needs the
    // right to change the immutable attribute; without it the move fails.
    if (!setLocked(oldPath, false) || !moveItem(oldPath, newPath)) {
        if (!isLocked(oldPath))
            setLocked(oldPath, true); // leave it as it was found
        qWarning().noquote() << QStringLiteral("cannot rename %1").arg(oldPath);
        return false;
    }
    // For an item that was locked, success means both moved and locked again, so false can also
    // come back after the item already has its new name.
    setLocked(newPath, true);
    return isLocked(newPath);
}

// With path "/a/b/c.png" and base "/a/d/e.txt", the base's folder is "/", "a", "d" and two
// components are shared. One remains in the base, giving one "../", and the rest of the path
// follows: "../b/c.png".
QString GVUtilities::RelativePathOf(const QString& path, const QString& forBasePath)
{
    const QStringList target = pathComponents(path);
    QStringList base = pathComponents(forBasePath);
    if (!base.isEmpty())
        base.removeLast(); // the base is a file: compare with its folder
    qsizetype common = 0;
    while (common < target.size() && common < base.size() && target[common] == base[common])
        ++common;
    // Nothing shared, not even the root, as when one path is absolute and the other relative: no
    // relative form can be built, so the path comes back as it was.
    if (common == 0)
        return path;
    QString out;
    for (qsizetype i = common; i < base.size(); ++i)
        out += QStringLiteral("../");
    out += QStringList(target.mid(common)).join(QLatin1Char('/'));
    return out;
}

// Tests for a prefix without regard to case: "Photo.PNG" starts with "photo". Null on either side
// is false, but an empty prefix that is not null matches any string that is not null.
bool GVUtilities::IsString(const QString& string, const QString& startWithString)
{
    if (string.isNull() || startWithString.isNull() || string.size() < startWithString.size())
        return false;
    return string.left(startWithString.size()).toLower() == startWithString.toLower();
}

QString GVUtilities::Str255ToNSString(const QByteArray& str255)
{
    if (str255.isEmpty())
        return QString();
    // A length beyond the data reads only what is there.
    const qsizetype length = std::min<qsizetype>(static_cast<unsigned char>(str255[0]), str255.size() - 1);
    return QString::fromUtf8(str255.constData() + 1, length);
}

// --- Links, favourites and visibility ------------------------------------------

bool GVUtilities::ResolveTheAlias(QString* path)
{
    if (!path || path->isEmpty())
        return false;
    const QFileInfo info(*path);
    if (!info.exists()) // missing, or a link whose chain ends nowhere
        return false;
    if (!info.isSymLink())
        return true;
    const QString target = info.canonicalFilePath();
    if (target.isEmpty() || target.toUtf8().size() >= 16384)
        return false;
    *path = target;
    return true;
}

bool GVUtilities::IsAlias(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isSymLink();
}

// The data is taken as a UTF-8 path that may be padded with zero bytes. Only an absolute path to
// something that exists is accepted, and the result has its links resolved.
QString GVUtilities::GetPathFromAliasData(const QByteArray& data)
{
    if (data.isEmpty())
        return QString();
    QByteArray bytes = data;
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    const QString path = QString::fromUtf8(bytes);
    const QFileInfo info(path);
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || !info.exists()) {
        qWarning().noquote() << QStringLiteral("GetPathFromAliasData theURL is nil");
        return QString();
    }
    return info.canonicalFilePath();
}

std::optional<platform::Array> GVUtilities::GetFavouriteUserFolders()
{
    platform::Array out;
    QSet<QString> seen;
    auto addFolder = [&](const QString& path) {
        const QFileInfo info(path);
        if (path.isEmpty() || !info.isDir())
            return;
        const QString clean = QDir::cleanPath(info.absoluteFilePath());
        // Duplicates are found by cleaned path without resolving links, so a folder and a link to
        // it both stay. The first occurrence wins, which puts the standard folders ahead of the
        // bookmarks.
        if (seen.contains(clean))
            return;
        seen.insert(clean);
        out.push_back(platform::Value(platform::Dict{{QStringLiteral("path"), platform::Value(clean)}}));
    };

    const QString home = QDir::cleanPath(QDir::homePath());
    for (const auto location : {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
                                QStandardPaths::MusicLocation, QStandardPaths::MoviesLocation,
                                QStandardPaths::PicturesLocation, QStandardPaths::DownloadLocation}) {
        const QString p = QStandardPaths::writableLocation(location);
        // A user folder switched off points at the home folder itself.
        if (!p.isEmpty() && QDir::cleanPath(p) != home)
            addFolder(p);
    }

    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QFile bookmarks(config + QStringLiteral("/gtk-3.0/bookmarks"));
    if (!config.isEmpty() && bookmarks.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QList<QByteArray> lines = bookmarks.readAll().split('\n');
        for (const QByteArray& rawLine : lines) {
            const QByteArray line = rawLine.trimmed();
            if (line.isEmpty())
                continue;
            // "file:///path%20with%20blanks Optional label"
            const qsizetype blank = line.indexOf(' ');
            // Blanks inside the URL are percent-encoded, so the first plain blank ends it and the
            // rest is the label. Bookmarks to remote places fail isLocalFile() and are skipped.
            const QUrl url(QString::fromUtf8(blank < 0 ? line : line.left(blank)), QUrl::StrictMode);
            if (url.isValid() && url.isLocalFile())
                addFolder(url.toLocalFile());
        }
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

// Only the leading dot decides. With includeDotStart the name alone is enough, even for a missing
// item; without it the item must exist as well, so a missing ".cache" counts as visible.
bool GVUtilities::IsInvisible(const QString& path, bool includeDotStart)
{
    const QString name = QFileInfo(withoutTrailingSlashes(path)).fileName();
    const bool dotName = name.startsWith(QLatin1Char('.'));
    if (includeDotStart && dotName)
        return true;
    if (!lexists(path))
        return false;
    return dotName;
}

// The sender's tag picks the action: 1 opens the item, 0 shows it in its folder, other values do
// nothing. The path comes from the object attached to the sender.
void GVUtilities::RevealOrOpenInFinder(QObject* sender)
{
    if (!sender)
        return;
    const QVariant represented = platform::representedObject(sender);
    const QString path = represented.canConvert<QUrl>() && represented.toUrl().isLocalFile()
                             ? represented.toUrl().toLocalFile()
                             : represented.toString();
    if (path.isEmpty())
        return;
    const int which = platform::tag(sender);
    if (which == 1) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        return;
    }
    if (which != 0)
        return;

    const QString folder = QFileInfo(path).absolutePath();
    // The folder is captured by value because this function has returned by the time the reply
    // handler may call it.
    auto openFolder = [folder]() { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder();
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(mFileManagerService, QStringLiteral("/org/freedesktop/FileManager1"),
                                                          QStringLiteral("org.freedesktop.FileManager1"),
                                                          QStringLiteral("ShowItems"));
    message << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // The call does not block; a reply, an error or the 5000 ms timeout ends in finished. An
    // error, for instance when no file manager offers the service, falls back to opening the
    // folder. The watcher deletes itself there, or goes with this object if that is destroyed
    // first.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [openFolder](QDBusPendingCallWatcher* w) {
        if (w->isError())
            openFolder();
        w->deleteLater();
    });
}

// --- Sizes and dates ---------------------------------------------------------------

quint64 GVUtilities::FileSize(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(nativePath(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<quint64>(st.st_size);
}

quint64 GVUtilities::FolderSize(const QString& path)
{
    if (path.isEmpty())
        return 0;
    quint64 total = 0;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        struct stat st {};
        // lstat counts a link as itself, the length of its target text, instead of adding data
        // that lives elsewhere. Folders add nothing of their own, and entries that vanish during
        // the walk are skipped.
        if (::lstat(nativePath(entry).constData(), &st) != 0)
            continue;
        if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
            total += static_cast<quint64>(st.st_size);
    }
    return total;
}

quint64 GVUtilities::ItemSize(const QString& path)
{
    return QFileInfo(path).isDir() ? FolderSize(path) : FileSize(path);
}

// Shows bytes and KB as whole numbers, cut off rather than rounded, and MB and GB with one
// decimal: 1536 bytes give "1 KB", 1572864 give "1.5 MB". A missing file gives "0 bytes".
QString GVUtilities::FileSizeString(const QString& path)
{
    static const char* const kUnits[] = {"bytes", "KB", "MB", "GB"};
    float value = static_cast<float>(FileSize(path));
    int divisions = 0;
    // Exactly 1024 is not divided, so it shows as "1024 bytes". The limit of three divisions keeps
    // the index inside kUnits; larger files stay in GB, such as "5120.0 GB".
    while (value > 1024.0f && divisions < 3) {
        value /= 1024.0f;
        ++divisions;
    }
    const QString unit = QString::fromLatin1(kUnits[divisions]);
    if (divisions <= 1)
        return QStringLiteral("%1 %2").arg(static_cast<qint64>(value)).arg(unit);
    return QString::asprintf("%.1f ", static_cast<double>(value)) + unit;
}

// Takes 0 for creation and 1 for modification, and answers in UTC. An invalid date means missing,
// not recorded or not supported. A link is asked about itself, not its target.
QDateTime GVUtilities::GetDate(const QString& path, int whichDate)
{
    if (path.isEmpty())
        return {};
    struct statx stx {};
    if (::statx(AT_FDCWD, nativePath(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &stx) != 0)
        return {};
    const bool link = S_ISLNK(stx.stx_mode);
    switch (whichDate) {
    case 0:
        // Not every file system keeps a creation time.
        if (!(stx.stx_mask & STATX_BTIME) || stx.stx_btime.tv_sec == 0)
            return {};
        return fromTimestamp(stx.stx_btime.tv_sec, 0);
    case 1:
        if (!(stx.stx_mask & STATX_MTIME))
            return {};
        if (!link)
            return fromTimestamp(stx.stx_mtime.tv_sec, stx.stx_mtime.tv_nsec);
        // A link's own entry, in whole seconds.
        if (stx.stx_mtime.tv_sec == 0)
            return {};
        return fromTimestamp(stx.stx_mtime.tv_sec, 0);
    default:
        // 2, the backup date, is not kept by the file systems here.
        return {};
    }
}

bool GVUtilities::SetModificationDate(const QString& path, const QDateTime& theDate)
{
    if (path.isEmpty() || !theDate.isValid())
        return false;
    struct stat st {};
    const QByteArray native = nativePath(path);
    if (::lstat(native.constData(), &st) != 0)
        return false;
    // A link is left unchanged, yet counts as success.
    if (S_ISLNK(st.st_mode))
        return true;
    const qint64 ms = theDate.toMSecsSinceEpoch();
    qint64 seconds = ms / 1000;
    qint64 rest = ms % 1000;
    // C++ division rounds towards zero, but tv_nsec must not be negative. For -1500 ms it gives -1
    // s and -500 ms, corrected here to -2 s and 500 ms.
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT; // access time untouched
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = static_cast<long>(rest * 1000000);
    return ::utimensat(AT_FDCWD, native.constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

QString GVUtilities::GetLocalMacAddress()
{
    // The first interface with a hardware address, preferring one that is
    // up, in the order the system lists them.
    QString fallback;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& i : interfaces) {
        if (i.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QString address = i.hardwareAddress();
        if (address.isEmpty() || address == QLatin1String("00:00:00:00:00:00"))
            continue;
        // The first interface that is up ends the search; one that is down is only remembered, and
        // only the first such. Both results get points for colons and capital letters, and without
        // any candidate the string is empty.
        if (i.flags().testFlag(QNetworkInterface::IsUp))
            return QString(address).replace(QLatin1Char(':'), QLatin1Char('.')).toUpper();
        if (fallback.isEmpty())
            fallback = address;
    }
    return fallback.replace(QLatin1Char(':'), QLatin1Char('.')).toUpper();
}

// --- Drawing -------------------------------------------------------------------------

platform::BezierPath GVUtilities::BezierPathWithRoundedRect(const QRectF& rect, float radius)
{
    const double w = rect.width(), h = rect.height();
    // The radius is limited to half the shorter side so that two corners cannot overlap, and a
    // negative one becomes 0: a 100 by 40 rectangle with radius 30 gets 20. At 0 the curves shrink
    // to points and a plain rectangle remains.
    const double r = std::max(0.0, std::min<double>(radius, std::min(std::abs(w), std::abs(h)) / 2.0));
    // Control distance of a quarter circle drawn as one cubic curve.
    const double k = 0.5522847498307936 * r;
    const double x = rect.x(), y = rect.y();
    auto at = [x, y](double px, double py) { return QPointF(x + px, y + py); };

    platform::BezierPath path;
    // Starts on the left edge and goes round once, with y growing towards the top. For 100 by 40
    // and r = 20, k is about 11.05, so the first curve runs from (0, 20) to (20, 40) with control
    // points (0, 31.05) and (8.95, 40).
    path.moveToPoint(at(0, r));
    path.lineToPoint(at(0, h - r));
    path.curveToPoint(at(r, h), at(0, h - r + k), at(r - k, h)); // top left
    path.lineToPoint(at(w - r, h));
    path.curveToPoint(at(w, h - r), at(w - r + k, h), at(w, h - r + k)); // top right
    path.lineToPoint(at(w, r));
    path.curveToPoint(at(w - r, 0), at(w, r - k), at(w - r + k, 0)); // bottom right
    path.lineToPoint(at(r, 0));
    path.curveToPoint(at(0, r), at(r - k, 0), at(0, r - k)); // bottom left
    path.closePath();
    return path;
}

QString GVUtilities::GetColorStringFromFloat(const float colors[4])
{
    static const float kZero[4] = {0, 0, 0, 0};
    // The parameter is really a pointer and may be null, which gives the string for four zeros;
    // otherwise it must point to at least four floats.
    return AnimoraAdditions::StringFromFloat4(colors ? colors : kZero);
}
