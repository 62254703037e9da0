// Outside files are read only when they are regular files.
//
// A path a user or a document hands over can name a named pipe, a socket,
// a device or a folder as easily as a file: open() of a pipe blocks until
// a writer comes, a device reports size 0 while its data never ends, a
// folder opens and reads nothing. Every reader of an outside file goes
// through here: the path is resolved (links followed) and must name a
// regular file; it is opened without ever blocking (O_NONBLOCK), checked
// again on the descriptor (the path may have changed in between), and read
// with a bound. Failures come back typed, with the system's own reason.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QFile;

namespace platform {

struct FileError {
    enum class Kind {
        None,
        NotFound,     // nothing at the path (or a link to nothing)
        NoPermission, // there, but the user may not read it
        NotRegular,   // a folder, a named pipe, a socket or a device
        TooLarge,     // more bytes than the reader accepts
        ReadFailed,   // the system failed to open, map or read it
        NotReadable,  // its first bytes are nothing the reader reads
    };
    Kind kind = Kind::None;
    // errno when the system refused; 0 when the refusal is ours.
    int systemError = 0;
    // The system's words ("Permission denied", "No space left on device"),
    // or what the path names instead of a file ("a named pipe").
    QString reason;

    bool isError() const { return kind != Kind::None; }
    // One sentence for logs and details: "“Show.anm” is a named pipe, not
    // a file."
    QString describe(const QString& path) const;

    static FileError fromErrno(int error);
};

// Whether the path names a regular file (links followed), without opening
// it; with its size when it does. For a quick check before a path is taken
// (a drop, a link): readers still open through openRegularFile.
bool checkRegularFile(const QString& path, FileError* error = nullptr, qint64* size = nullptr);

// The regular file at the path, open for reading, or null with *error.
// The QFile owns the descriptor. It has no file name (Qt drops it when a
// descriptor is handed over); keep the path for messages and formats.
std::unique_ptr<QFile> openRegularFile(const QString& path, FileError* error = nullptr);

// The whole regular file, at most maxBytes of it: a longer file (one that
// grew after the check included) is refused as TooLarge.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, FileError* error = nullptr);

// Asked with a file's first bytes (kHeadBytes of them, or the whole of a
// shorter file) before the rest is read: the reader's reason when a file
// that begins so is nothing it reads, else empty.
using HeadCheck = std::function<QString(const QByteArray& head)>;
constexpr qint64 kHeadBytes = 4096;
// The same, refusing at once, as NotReadable with the check's reason, a
// file whose beginning the check refuses: a large file of something else
// is neither read whole nor held.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, FileError* error,
                                          const HeadCheck& check);

// A regular file mapped read-only, for a reader that scans a large file
// once from the front: the pages already scanned can be given back
// (releaseBefore), so the memory it holds stays that of a window.
class MappedRegularFile {
public:
    static std::unique_ptr<MappedRegularFile> map(const QString& path, qint64 maxBytes, FileError* error = nullptr);
    ~MappedRegularFile();
    MappedRegularFile(const MappedRegularFile&) = delete;
    MappedRegularFile& operator=(const MappedRegularFile&) = delete;

    // The file's bytes, without a copy: valid while this object lives.
    QByteArray bytes() const;
    qint64 size() const { return mSize; }
    // Gives back the pages wholly before the offset; reading them again
    // reads them from the file again.
    void releaseBefore(qint64 offset);

private:
    MappedRegularFile(const char* data, qint64 size)
        : mData(data), mSize(size)
    {
    }
    const char* mData = nullptr;
    qint64 mSize = 0;
    qint64 mReleased = 0;
};

} // namespace platform
