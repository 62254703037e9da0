// A small downloader: one link (optionally a byte range) into a file or
// into memory, reporting start, progress and end to its owner. The server
// is outside input: redirects are followed only as redirects, a few times,
// to web addresses; errors are errors; the file is written whole or not.
// A "file:" link given directly is read from the disk: a regular file
// only (links resolved), the requested range of it.
#pragma once

#include "Platform/Value.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QNetworkReply;

class GVDownload : public QObject {
public:
    using Callback = std::function<void(const platform::Dict&)>;
    struct Callbacks {
        Callback start;
        Callback progress;
        Callback end; // after 0.1 s, never inside the transfer's own signal
    };
    // "err" of the end callback, besides 0 (success), an HTTP status of 400
    // or more, and the network's error codes.
    enum : int {
        kErrRefusedMovie = -1, // a "video/quicktime" answer too short to be a movie
        kErrBadAnswer = -2,    // a redirect that is no web address, too many, or too large an answer
        kErrCannotWrite = -3,  // the destination's folder or file cannot be written
        kErrNotAFile = -4,     // a "file:" link to no regular file, or one that cannot be read
        kErrNotFound = 404,    // also a "file:" link to nothing
        kErrBadRange = 416,    // also a range that starts past the end of a "file:" link's file
    };
    static constexpr int kMaxRedirects = 10;
    static constexpr int kTimeoutMs = 10000;

    // Null when the link is empty or neither a web address nor a "file:"
    // link to an absolute path on this machine. Without a path the data
    // stays in memory (at most maxMemoryBytes, else kErrBadAnswer).
    // The downloader is started (StartDownloadFromLink) before it returns.
    static std::unique_ptr<GVDownload> Create(const QString& link, const QString& path, qint64 offset, qint64 length,
                                              const QString& key, Callbacks callbacks,
                                              qint64 maxMemoryBytes = 64 * 1024 * 1024);
    ~GVDownload() override;

    // A new transfer from a link (what was running is let go); true.
    bool StartDownloadFromLink(const QString& link);
    // Stops a running transfer (CancelConnection); nothing otherwise.
    void InterruptDownload();
    // Ends the download: the end callback follows without "err" (once),
    // and the connection goes.
    void CancelConnection();
    // Lets go of the transfer without telling anyone.
    void ReleaseConnection();
    // The transfer starts again from another web address.
    void RedirectDownload(const QString& link);
    // Ends the download with an outcome: the end callback follows (once).
    void NotifyDownloadDone(int err);
    // What an answer says: its length (-1 unknown), its "Last-Modified"
    // date (null without one).
    static qint64 GetDataLength(const QNetworkReply* response);
    static QDateTime GetRemoteFileModificationDate(const QNetworkReply* response);

    bool mIsDownloading() const;
    QString mSourceDownload() const;
    QString mDestinationDownload() const;
    // The length expected (-1 until known), whether the link is a file of
    // this machine, and the answer's modification date.
    qint64 mDataLength() const;
    bool mIsLocalFile() const;
    QDateTime mRemoteFileModifDate() const;

    // The "Range" header for a request, empty for the whole file.
    static QByteArray RangeHeader(qint64 offset, qint64 length);

private:
    GVDownload();
    struct Private;
    std::unique_ptr<Private> d;
};
