// File-system services the rest of the program needs in one call: zip
// archives in memory, folders with their parents, free file names,
// renaming, relative paths, links ("aliases"), favourite folders, sizes,
// dates, the machine's hardware address, a rounded-rectangle outline and
// the colour-string form.
//
// Nothing here runs a shell or a child process: archives go through
// libzip in memory, folders through QDir::mkpath.
//
// An alias is a symbolic link here; a hidden item is one whose name
// starts with a dot. Callers name files by their paths.
#pragma once

#include "Platform/BezierPath.h"
#include "Platform/Value.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>

class GVUtilities : public QObject {
    Q_OBJECT
public:
    explicit GVUtilities(QObject* parent = nullptr);
    ~GVUtilities() override;

    // Limits of every extraction, against archives that expand without
    // bound.
    static constexpr qint64 kMaxEntrySize = qint64(2) * 1024 * 1024 * 1024;
    static constexpr qint64 kMaxTotalSize = qint64(8) * 1024 * 1024 * 1024;
    static constexpr qint64 kMaxEntryCount = 100000;

    // --- Zip and unzip (a null QByteArray means none) ---------------------------

    // A file becomes one member under its name; a folder is archived
    // recursively with every file under its own name only (no folder
    // names). Null when nothing is at the path, when there is nothing to
    // archive or when two files of a folder share a name.
    QByteArray ZipFile(const QString& path);
    // An archive holding the data as one member with that name.
    QByteArray ZipData(const QByteArray& data, const QString& withFileName);
    // The bytes of one member (exact name), or null. An empty member gives
    // empty (non-null) data.
    QByteArray UnzipFile(const QString& path, const QString& extractFileName);
    // With maxSize (>= 0), a member larger than that gives null.
    QByteArray UnzipData(const QByteArray& data, const QString& extractFileName, qint64 maxSize = -1);
    // Extracts a whole archive below folder (created when missing). Every
    // entry is checked before anything is written: no absolute names, no
    // "..", no backslash or colon, no links or special files, nothing that
    // lands outside the folder, and the sizes stay under the limits above.
    // One bad entry refuses the whole archive. Files already in the folder
    // under an entry's name are replaced, but a link in the way is never
    // written through. On a failure while writing, the files and folders
    // this call created are removed again.
    bool UnzipDataToFolder(const QByteArray& data, const QString& folder, QString* error = nullptr);

    // --- Folders and names ------------------------------------------------

    // Whether a folder is at the path afterwards; a file there answers false.
    bool CreateFolderWithFoldersInBetween(const QString& path);
    // Replaces *path by a free name "B_n.E" in the same folder when the
    // path is taken (a dangling link takes its name). False when names grow
    // past the 255-byte limit of a file name or after 10000 tries.
    bool FindUniqueNameInFolder(QString* path);
    // Renames the item within its folder. A locked item (the immutable
    // attribute of the file system) is unlocked, renamed and locked again
    // under its new name when the process may change that attribute.
    bool RenameItem(const QString& path, const QString& newName);
    // The path relative to the folder of basePath (a file), or the path
    // itself when they share no leading component.
    QString RelativePathOf(const QString& path, const QString& forBasePath);
    // Case-insensitive prefix test; false when either is null or the string
    // is shorter than the prefix.
    bool IsString(const QString& string, const QString& startWithString);
    // A length-prefixed byte string (first byte the length) as text in the
    // system's byte-string encoding (UTF-8).
    QString Str255ToNSString(const QByteArray& str255);

    // --- Links, favourites and visibility ---------------------------------

    // Follows the link chain of *path to its target. true for a path that
    // is no link; false for a missing path or a dangling link.
    bool ResolveTheAlias(QString* path);
    bool IsAlias(const QString& path);
    // Link data is a path in UTF-8; the answer is that path resolved, or a
    // null string when it names nothing.
    QString GetPathFromAliasData(const QByteArray& data);
    // The user's favourite folders, each {"path": ...}: the standard user
    // folders that exist (Desktop, Documents, Music, Videos, Pictures,
    // Downloads), then the file manager's bookmarks
    // ($XDG_CONFIG_HOME/gtk-3.0/bookmarks) that name existing folders.
    // Null when none is found.
    std::optional<platform::Array> GetFavouriteUserFolders();
    // True for a dot name. includeDotStart answers it without looking at the
    // disk; otherwise a missing item answers false.
    bool IsInvisible(const QString& path, bool includeDotStart);

    // --- Sizes and dates ---------------------------------------------------

    // The byte size of a regular file (a link is followed); 0 otherwise.
    quint64 FileSize(const QString& path);
    // The sum over the folder's tree; links are counted by their own size
    // and never followed.
    quint64 FolderSize(const QString& path);
    quint64 ItemSize(const QString& path);
    // "1024 bytes", "1 KB", "3.0 MB", "1.5 GB".
    QString FileSizeString(const QString& path);
    // 0 creation date, 1 modification date, 2 backup date (never kept on
    // this system: null). A link answers its own dates. Null (a null date)
    // when unknown.
    QDateTime GetDate(const QString& path, int whichDate);
    // A link answers true and is left alone.
    bool SetModificationDate(const QString& path, const QDateTime& theDate);

    // The hardware address of the machine's first network interface that
    // has one, as "00.1A.2B.3C.4D.5E"; "" when there is none.
    QString GetLocalMacAddress();

    // --- Drawing ------------------------------------------------------------

    platform::BezierPath BezierPathWithRoundedRect(const QRectF& rect, float radius);
    // {{r, g}, {b, a}}
    QString GetColorStringFromFloat(const float colors[4]);

    // The D-Bus service asked to reveal items; tests point it at a name
    // that is not there to see the fallback.
    void setFileManagerService(const QString& service) { mFileManagerService = service; }

public Q_SLOTS:
    // The sender's represented object is the path: tag 1 opens it with its
    // application, tag 0 shows it selected in the file manager (or opens
    // its folder when no file manager answers); other tags do nothing.
    void RevealOrOpenInFinder(QObject* sender = nullptr);

private:
    QString mFileManagerService;
};
