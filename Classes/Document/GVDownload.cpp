/*
 * Fetches a web address or a local file into a destination file or into memory, and reports to the
 * owner through callbacks. Create checks the link and the range, then StartDownloadFromLink either
 * opens a network reply or schedules readLocal for a later turn of the event loop. Both ways pass
 * their content through take, commit the destination file if there is one, and report the outcome
 * through NotifyDownloadDone. The flag ended and the pointer mConnection guard the network
 * handlers: a signal from a reply that was let go, or one that comes after the end, is ignored.
 */
#include "Classes/Document/GVDownload.h"

#include "Platform/Files/RegularFile.h"
#include "Platform/Files/WholeFile.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace {
bool isWebUrl(const QUrl& url)
{
    return url.isValid() && !url.host().isEmpty()
           && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// The shortest a QuickTime answer can be and still be a movie.
constexpr qint64 kDownloadMinMovieBytes = 10240;
// A local file is read in pieces of this size, each told as progress.
constexpr qint64 kDownloadLocalPiece = 1 << 20;

// A "file:" link to an absolute path on this machine (no other host).
bool isLocalFileUrl(const QUrl& url)
{
    return url.isValid() && url.isLocalFile()
           && (url.host().isEmpty() || url.host() == QLatin1String("localhost"))
           && QDir::isAbsolutePath(url.toLocalFile());
}

} // namespace

struct GVDownload::Private {
    GVDownload* q = nullptr;
    Callbacks callbacks;
    QString source;
    QString destination;
    QString key;
    qint64 offset = 0;
    // Zero means no upper bound: the content runs from offset to its end.
    qint64 length = 0;
    qint64 mDataLength = -1;
    qint64 received = 0;
    qint64 maxMemory = 0;
    int redirects = 0;
    int transfer = 0; // which transfer a scheduled local read belongs to
    bool downloading = false;
    bool mIsLocalFile = false;
    // Set by NotifyDownloadDone and by the destructor, cleared by StartDownloadFromLink. Callbacks
    // can cancel the download, so code that has just called one tests this flag before going on.
    bool ended = false;
    QByteArray mReceivedData;
    // Null while the content goes to memory, and until openDestination has succeeded; take chooses
    // between file and memory by this pointer.
    std::unique_ptr<platform::WholeFile> file;
    QNetworkAccessManager network;
    QPointer<QNetworkReply> mConnection;
    QDateTime mRemoteFileModifDate;

    platform::Dict base() const
    {
        platform::Dict d;
        // Tests for null, not for empty: a key that is empty but not null is still handed to the
        // callbacks.
        if (!key.isNull())
            d[QStringLiteral("key")] = key;
        return d;
    }

    // Serves both the first request and the ones after a redirect, so the range and the timeout
    // apply again at every hop.
    void StartDownloadFromUrl(const QUrl& url)
    {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        // Qt must not follow redirects by itself: connectionDidReceiveResponse counts them and
        // checks the scheme of each target.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(kTimeoutMs);
        const QByteArray range = RangeHeader(offset, length);
        if (!range.isEmpty()) {
            request.setRawHeader("User-Agent", "Animora Plugin");
            request.setRawHeader("Connection", "keep-live");
            request.setRawHeader("Keep-Alive", "300");
            request.setRawHeader("Range", range);
        }
        mReceivedData.clear();
        received = 0;
        downloading = true;
        mConnection = network.get(request);
        // The handlers capture the plain reply pointer, so they can compare it with mConnection
        // and drop signals from an earlier reply.
        QNetworkReply* r = mConnection;
        QObject::connect(r, &QNetworkReply::metaDataChanged, q, [this, r] { connectionDidReceiveResponse(r); });
        QObject::connect(r, &QNetworkReply::readyRead, q, [this, r] { connectionDidReceiveData(r); });
        QObject::connect(r, &QNetworkReply::finished, q, [this, r] { connectionDidFinishLoading(r); });
    }

    // A "file:" link: the range of a regular file, told as a transfer is.
    void readLocal(const QString& path)
    {
        downloading = true;
        platform::FileError failure;
        const std::unique_ptr<QFile> in = platform::openRegularFile(path, &failure);
        if (!in) {
            // A missing file gives 404, as a web server would; other failures to open give
            // kErrNotAFile.
            NotifyDownloadDone(failure.kind == platform::FileError::Kind::NotFound ? kErrNotFound : kErrNotAFile);
            return;
        }
        const qint64 size = in->size();
        // As a server answers a range: from the offset to its end or to the
        // file's, and nothing for an offset past the end.
        if (offset > 0 && offset >= size) {
            // For a file of 100 bytes, offset 100 ends here. Offset 0 in an empty file does not:
            // wanted becomes 0, nothing is read, and the download succeeds without content.
            NotifyDownloadDone(kErrBadRange);
            return;
        }
        // With a file of 100 bytes and offset 40, length 100 gives min(100, 60) = 60, length 20
        // gives 20, and length 0 gives the remaining 60.
        const qint64 wanted = length > 0 ? std::min(length, size - offset) : size - offset;
        mDataLength = wanted;
        // The size is known beforehand, so content too large for memory is refused before the
        // start callback and before anything is read.
        if (destination.isEmpty() && wanted > maxMemory) {
            NotifyDownloadDone(kErrBadAnswer);
            return;
        }
        if (!destination.isEmpty() && !openDestination())
            return;
        if (callbacks.start) {
            platform::Dict d = base();
            d[QStringLiteral("totalBytes")] = mDataLength;
            callbacks.start(d);
            if (ended)
                return;
        }
        if (offset > 0 && !in->seek(offset)) {
            NotifyDownloadDone(kErrNotAFile);
            return;
        }
        // Never more than the file held when it was opened, even should it
        // grow meanwhile.
        while (received < wanted) {
            const QByteArray piece = in->read(std::min(kDownloadLocalPiece, wanted - received));
            // An empty piece before wanted is reached means that the file became shorter or cannot
            // be read. The download then ends with an error, not with shorter content.
            if (piece.isEmpty()) {
                NotifyDownloadDone(kErrNotAFile);
                return;
            }
            if (!take(piece))
                return;
        }
        if (file && !commitFile())
            return;
        NotifyDownloadDone(0);
    }

    // The destination file, opened in a folder made for it; false (and
    // the end) when it cannot be.
    bool openDestination()
    {
        int error = 0;
        // mkpath also succeeds when the folder is already there, so only a folder that cannot be
        // made stops the download here.
        if (!QDir().mkpath(QFileInfo(destination).absolutePath())
            || !(file = platform::WholeFile::create(destination, &error))) {
            qWarning("Cannot save file %s", qPrintable(destination));
            NotifyDownloadDone(kErrCannotWrite);
            return false;
        }
        return true;
    }

    // The destination file written whole; false (and the end) when not.
    bool commitFile()
    {
        int error = 0;
        const bool committed = file->commit(&error);
        // The object goes whether or not the commit worked, and before connectionDidFinishLoading
        // opens the destination again to set its date.
        file.reset();
        if (!committed) {
            qWarning("Cannot save file %s", qPrintable(destination));
            NotifyDownloadDone(kErrCannotWrite);
        }
        return committed;
    }

    // A piece of the content: to the file or into memory, then told.
    bool take(const QByteArray& piece)
    {
        // Counted before the piece is stored, so the progress callback's receivedBytes includes
        // this piece.
        received += piece.size();
        if (file) {
            int error = 0;
            if (!file->write(piece.constData(), piece.size(), &error)) {
                qWarning("Cannot save file %s", qPrintable(destination));
                NotifyDownloadDone(kErrCannotWrite);
                return false;
            }
        } else {
            // Checked before appending, so memory never holds more than maxMemory. With a limit of
            // 100 and 80 bytes held, a piece of 30 would make 110 and ends the download. This also
            // covers answers that state no length, which the earlier check on mDataLength lets
            // through.
            if (mReceivedData.size() + piece.size() > maxMemory) {
                NotifyDownloadDone(kErrBadAnswer);
                return false;
            }
            mReceivedData += piece;
        }
        if (callbacks.progress) {
            platform::Dict d = base();
            d[QStringLiteral("receivedBytes")] = received;
            d[QStringLiteral("totalBytes")] = mDataLength;
            d[QStringLiteral("sourcePath")] = source;
            callbacks.progress(d);
        }
        // The progress callback may have cancelled the download; false tells readLocal to stop
        // reading.
        return !ended;
    }

    // A transfer from a link: a web address, or a "file:" link read from
    // the disk once the caller holds the downloader (as a transfer's
    // answers come: never inside this call). Any other link is only
    // logged; a cancel then still ends the download.
    bool StartDownloadFromLink(const QString& link)
    {
        ReleaseConnection();
        file.reset();
        ended = false;
        // Makes a local read that is still scheduled out of date. If link A is scheduled as
        // transfer 1 and link B starts before the timer fires, A's timer compares 1 with 2 and
        // does nothing.
        ++transfer;
        redirects = 0;
        source = link;
        mReceivedData.clear();
        received = 0;
        mDataLength = -1;
        const QUrl url(link);
        mIsLocalFile = isLocalFileUrl(url);
        if (mIsLocalFile) {
            // Set already while the read is only scheduled, so that InterruptDownload can cancel
            // it before it begins.
            downloading = true;
            const QString path = url.toLocalFile();
            QTimer::singleShot(0, q, [this, path, at = transfer] {
                if (!ended && at == transfer)
                    readLocal(path);
            });
        } else if (isWebUrl(url)) {
            StartDownloadFromUrl(url);
        } else {
            qWarning("GVDownload: cannot download %s", qPrintable(link));
            downloading = true;
        }
        return true;
    }

    // The transfer starts again from the address an answer sent it to;
    // only a web address is followed.
    void RedirectDownload(const QString& link)
    {
        const QUrl url(link);
        if (!isWebUrl(url)) {
            NotifyDownloadDone(kErrBadAnswer);
            return;
        }
        ReleaseConnection();
        // From here on the callbacks name the new address as sourcePath. The redirect counter is
        // left alone, so it covers the whole chain.
        source = link;
        StartDownloadFromUrl(url);
    }

    // The download ends without an outcome ("err"); the end callback is
    // told once.
    void CancelConnection()
    {
        // After the end there is nothing left to tell, so only the connection is let go.
        if (ended)
            ReleaseConnection();
        else
            NotifyDownloadDone(0, false);
    }

    void ReleaseConnection()
    {
        if (mConnection) {
            QNetworkReply* r = mConnection;
            // Cleared and disconnected before abort, because abort emits finished at once and
            // would otherwise re-enter the handlers.
            mConnection = nullptr;
            r->disconnect(q);
            if (!r->isFinished())
                r->abort();
            // Not a plain delete: this can run inside one of the reply's own signals.
            r->deleteLater();
        }
        downloading = false;
    }

    void connectionDidReceiveResponse(QNetworkReply* r)
    {
        if (ended || r != mConnection)
            return;
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400) {
            // Location may be relative, so it is resolved against the address that answered;
            // "/b.mov" keeps the scheme and host.
            const QUrl target = r->url().resolved(QUrl::fromEncoded(r->rawHeader("Location")));
            // The counter rises only when a Location header is present. Ten redirects are
            // followed; the eleventh makes it 11, above kMaxRedirects, and ends the download.
            if (!r->hasRawHeader("Location") || ++redirects > kMaxRedirects || !isWebUrl(target)) {
                NotifyDownloadDone(kErrBadAnswer);
                return;
            }
            RedirectDownload(target.toString());
            return;
        }
        if (status >= 400) {
            NotifyDownloadDone(status);
            return;
        }
        mDataLength = GVDownload::GetDataLength(r);
        const QString type = r->header(QNetworkRequest::ContentTypeHeader).toString();
        // A stated length of 5000 is refused and 10240 passes. An unknown length is -1 and passes
        // too, as there is nothing to judge by.
        if (type.startsWith(QLatin1String("video/quicktime")) && mDataLength >= 0 && mDataLength < kDownloadMinMovieBytes) {
            NotifyDownloadDone(kErrRefusedMovie);
            return;
        }
        if (destination.isEmpty() && mDataLength > maxMemory) {
            NotifyDownloadDone(kErrBadAnswer);
            return;
        }
        mRemoteFileModifDate = GVDownload::GetRemoteFileModificationDate(r);
        // metaDataChanged can come more than once for a reply, so a file that is already open is
        // kept.
        if (!destination.isEmpty() && !file && !openDestination())
            return;
        // Without a stated length the start callback is skipped, and the owner first hears through
        // progress, with totalBytes at -1.
        if (callbacks.start && mDataLength >= 0) {
            platform::Dict d = base();
            d[QStringLiteral("totalBytes")] = mDataLength;
            callbacks.start(d);
        }
    }

    void connectionDidReceiveData(QNetworkReply* r)
    {
        if (ended || r != mConnection)
            return;
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300)
            return; // redirects and errors are not the content
        take(r->readAll());
    }

    void connectionDidFinishLoading(QNetworkReply* r)
    {
        if (ended || r != mConnection)
            return;
        // Takes the bytes left since the last readyRead. There may be none, and then progress is
        // told once more with the same count.
        connectionDidReceiveData(r);
        if (ended)
            return;
        // Must come before the commit, or a transfer that broke off would leave a partial file at
        // the destination.
        if (r->error() != QNetworkReply::NoError) {
            const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // The HTTP status wins over Qt's code, so a missing page gives 404 and not Qt's 203. A
            // connection lost after a 200 answer gives Qt's own number.
            NotifyDownloadDone(status >= 400 ? status : int(r->error()));
            return;
        }
        if (file) {
            if (!commitFile())
                return;
            // The server's date is set after the commit, since later writing would stamp the file
            // anew. Failing to set it does not fail the download.
            if (mRemoteFileModifDate.isValid()) {
                QFile written(destination);
                if (written.open(QIODevice::ReadWrite))
                    written.setFileTime(mRemoteFileModifDate, QFileDevice::FileModificationTime);
            }
        }
        NotifyDownloadDone(0);
    }

    // The end: the callback after 0.1 s, once.
    void NotifyDownloadDone(int err, bool withErr = true)
    {
        if (ended)
            return;
        // Set before anything else, so that a second outcome arriving during the cleanup returns
        // at the top.
        ended = true;
        ReleaseConnection();
        // An unfinished file goes with its object.
        file.reset();
        if (!callbacks.end)
            return;
        platform::Dict d = base();
        d[QStringLiteral("sourcePath")] = source;
        if (!destination.isEmpty())
            d[QStringLiteral("destPath")] = destination;
        else if (withErr)
            d[QStringLiteral("receivedData")] = mReceivedData;
        if (withErr)
            d[QStringLiteral("err")] = err;
        // The timer holds its own copies of the callback and the dictionary, so a transfer started
        // within the 0.1 s does not change what is told. With q as its context, the timer is
        // dropped if the downloader is destroyed first.
        Callback end = callbacks.end;
        QTimer::singleShot(100, q, [end, d] { end(d); });
    }
};

GVDownload::GVDownload() : d(std::make_unique<Private>())
{
    d->q = this;
}

GVDownload::~GVDownload()
{
    // Destroying the downloader tells the owner nothing. The reply must be disconnected here,
    // while Private still exists, because its handlers use it.
    d->ended = true;
    d->ReleaseConnection();
    d->file.reset();
}

std::unique_ptr<GVDownload> GVDownload::Create(const QString& link, const QString& path, qint64 offset, qint64 length,
                                              const QString& key, Callbacks callbacks, qint64 maxMemoryBytes)
{
    const QUrl url(link);
    // The last test keeps offset + length within qint64, which RangeHeader relies on when it works
    // out the last byte.
    if (link.isEmpty() || !(isWebUrl(url) || isLocalFileUrl(url)) || offset < 0 || length < 0
        || (length > 0 && offset > std::numeric_limits<qint64>::max() - length))
        return nullptr;
    std::unique_ptr<GVDownload> download(new GVDownload);
    Private& p = *download->d;
    p.callbacks = std::move(callbacks);
    p.source = link;
    p.destination = path;
    p.key = key;
    p.offset = offset;
    p.length = length;
    // A negative limit counts as 0, and then any content bound for memory ends with kErrBadAnswer.
    p.maxMemory = std::max<qint64>(0, maxMemoryBytes);
    download->StartDownloadFromLink(link);
    return download;
}

bool GVDownload::StartDownloadFromLink(const QString& link)
{
    return d->StartDownloadFromLink(link);
}

void GVDownload::InterruptDownload()
{
    // Unlike CancelConnection, this does nothing once the transfer has ended or been released, as
    // downloading is false by then.
    if (d->downloading)
        CancelConnection();
}

void GVDownload::CancelConnection()
{
    d->CancelConnection();
}

void GVDownload::ReleaseConnection()
{
    d->ReleaseConnection();
}

void GVDownload::RedirectDownload(const QString& link)
{
    d->RedirectDownload(link);
}

void GVDownload::NotifyDownloadDone(int err)
{
    d->NotifyDownloadDone(err);
}

qint64 GVDownload::GetDataLength(const QNetworkReply* response)
{
    const QVariant length = response ? response->header(QNetworkRequest::ContentLengthHeader) : QVariant();
    // -1 stands for unknown and is kept apart from 0, which is a real, empty answer.
    return length.isValid() ? length.toLongLong() : -1;
}

QDateTime GVDownload::GetRemoteFileModificationDate(const QNetworkReply* response)
{
    return response ? response->header(QNetworkRequest::LastModifiedHeader).toDateTime() : QDateTime();
}

qint64 GVDownload::mDataLength() const
{
    return d->mDataLength;
}

bool GVDownload::mIsLocalFile() const
{
    return d->mIsLocalFile;
}

QDateTime GVDownload::mRemoteFileModifDate() const
{
    return d->mRemoteFileModifDate;
}

bool GVDownload::mIsDownloading() const
{
    return d->downloading;
}

QString GVDownload::mSourceDownload() const
{
    return d->source;
}

QString GVDownload::mDestinationDownload() const
{
    return d->destination;
}

QByteArray GVDownload::RangeHeader(qint64 offset, qint64 length)
{
    if (offset <= 0 && length <= 0)
        return {};
    // The last byte of a range is inclusive, hence the -1: offset 100 with length 50 gives
    // "bytes=100-149", offset 0 with length 50 gives "bytes=0-49", and offset 100 with length 0
    // gives the open "bytes=100-".
    if (length > 0)
        return QByteArrayLiteral("bytes=") + QByteArray::number(offset) + '-' + QByteArray::number(offset + length - 1);
    return QByteArrayLiteral("bytes=") + QByteArray::number(offset) + '-';
}

