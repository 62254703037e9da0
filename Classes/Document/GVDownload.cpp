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
    qint64 length = 0;
    qint64 dataLength = -1;
    qint64 received = 0;
    qint64 maxMemory = 0;
    int redirects = 0;
    bool downloading = false;
    bool ended = false;
    QByteArray data;
    std::unique_ptr<platform::WholeFile> file;
    QNetworkAccessManager network;
    QPointer<QNetworkReply> reply;
    QDateTime remoteModified;

    platform::Dict base() const
    {
        platform::Dict d;
        if (!key.isNull())
            d[QStringLiteral("key")] = key;
        return d;
    }

    void startFrom(const QUrl& url)
    {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(kTimeoutMs);
        const QByteArray range = RangeHeader(offset, length);
        if (!range.isEmpty()) {
            request.setRawHeader("User-Agent", "Animora Plugin");
            request.setRawHeader("Connection", "keep-live");
            request.setRawHeader("Keep-Alive", "300");
            request.setRawHeader("Range", range);
        }
        data.clear();
        received = 0;
        downloading = true;
        reply = network.get(request);
        QNetworkReply* r = reply;
        QObject::connect(r, &QNetworkReply::metaDataChanged, q, [this, r] { onResponse(r); });
        QObject::connect(r, &QNetworkReply::readyRead, q, [this, r] { onData(r); });
        QObject::connect(r, &QNetworkReply::finished, q, [this, r] { onFinished(r); });
    }

    // A "file:" link: the range of a regular file, told as a transfer is.
    void readLocal(const QString& path)
    {
        downloading = true;
        platform::FileError failure;
        const std::unique_ptr<QFile> in = platform::openRegularFile(path, &failure);
        if (!in) {
            done(failure.kind == platform::FileError::Kind::NotFound ? kErrNotFound : kErrNotAFile);
            return;
        }
        const qint64 size = in->size();
        // As a server answers a range: from the offset to its end or to the
        // file's, and nothing for an offset past the end.
        if (offset > 0 && offset >= size) {
            done(kErrBadRange);
            return;
        }
        const qint64 wanted = length > 0 ? std::min(length, size - offset) : size - offset;
        dataLength = wanted;
        if (destination.isEmpty() && wanted > maxMemory) {
            done(kErrBadAnswer);
            return;
        }
        if (!destination.isEmpty() && !openDestination())
            return;
        if (callbacks.start) {
            platform::Dict d = base();
            d[QStringLiteral("totalBytes")] = dataLength;
            callbacks.start(d);
            if (ended)
                return;
        }
        if (offset > 0 && !in->seek(offset)) {
            done(kErrNotAFile);
            return;
        }
        // Never more than the file held when it was opened, even should it
        // grow meanwhile.
        while (received < wanted) {
            const QByteArray piece = in->read(std::min(kDownloadLocalPiece, wanted - received));
            if (piece.isEmpty()) {
                done(kErrNotAFile);
                return;
            }
            if (!take(piece))
                return;
        }
        if (file && !commitFile())
            return;
        done(0);
    }

    // The destination file, opened in a folder made for it; false (and
    // the end) when it cannot be.
    bool openDestination()
    {
        int error = 0;
        if (!QDir().mkpath(QFileInfo(destination).absolutePath())
            || !(file = platform::WholeFile::create(destination, &error))) {
            qWarning("Cannot save file %s", qPrintable(destination));
            done(kErrCannotWrite);
            return false;
        }
        return true;
    }

    // The destination file written whole; false (and the end) when not.
    bool commitFile()
    {
        int error = 0;
        const bool committed = file->commit(&error);
        file.reset();
        if (!committed) {
            qWarning("Cannot save file %s", qPrintable(destination));
            done(kErrCannotWrite);
        }
        return committed;
    }

    // A piece of the content: to the file or into memory, then told.
    bool take(const QByteArray& piece)
    {
        received += piece.size();
        if (file) {
            int error = 0;
            if (!file->write(piece.constData(), piece.size(), &error)) {
                qWarning("Cannot save file %s", qPrintable(destination));
                done(kErrCannotWrite);
                return false;
            }
        } else {
            if (data.size() + piece.size() > maxMemory) {
                done(kErrBadAnswer);
                return false;
            }
            data += piece;
        }
        if (callbacks.progress) {
            platform::Dict d = base();
            d[QStringLiteral("receivedBytes")] = received;
            d[QStringLiteral("totalBytes")] = dataLength;
            d[QStringLiteral("sourcePath")] = source;
            callbacks.progress(d);
        }
        return !ended;
    }

    void release()
    {
        if (reply) {
            QNetworkReply* r = reply;
            reply = nullptr;
            r->disconnect(q);
            if (!r->isFinished())
                r->abort();
            r->deleteLater();
        }
        downloading = false;
    }

    void onResponse(QNetworkReply* r)
    {
        if (ended || r != reply)
            return;
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400) {
            const QUrl target = r->url().resolved(QUrl::fromEncoded(r->rawHeader("Location")));
            if (!r->hasRawHeader("Location") || ++redirects > kMaxRedirects || !isWebUrl(target)) {
                done(kErrBadAnswer);
                return;
            }
            release();
            source = target.toString();
            startFrom(target);
            return;
        }
        if (status >= 400) {
            done(status);
            return;
        }
        const QVariant lengthHeader = r->header(QNetworkRequest::ContentLengthHeader);
        dataLength = lengthHeader.isValid() ? lengthHeader.toLongLong() : -1;
        const QString type = r->header(QNetworkRequest::ContentTypeHeader).toString();
        if (type.startsWith(QLatin1String("video/quicktime")) && dataLength >= 0 && dataLength < kDownloadMinMovieBytes) {
            done(kErrRefusedMovie);
            return;
        }
        if (destination.isEmpty() && dataLength > maxMemory) {
            done(kErrBadAnswer);
            return;
        }
        remoteModified = r->header(QNetworkRequest::LastModifiedHeader).toDateTime();
        if (!destination.isEmpty() && !file && !openDestination())
            return;
        if (callbacks.start && dataLength >= 0) {
            platform::Dict d = base();
            d[QStringLiteral("totalBytes")] = dataLength;
            callbacks.start(d);
        }
    }

    void onData(QNetworkReply* r)
    {
        if (ended || r != reply)
            return;
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300)
            return; // redirects and errors are not the content
        take(r->readAll());
    }

    void onFinished(QNetworkReply* r)
    {
        if (ended || r != reply)
            return;
        onData(r);
        if (ended)
            return;
        if (r->error() != QNetworkReply::NoError) {
            const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            done(status >= 400 ? status : int(r->error()));
            return;
        }
        if (file) {
            if (!commitFile())
                return;
            if (remoteModified.isValid()) {
                QFile written(destination);
                if (written.open(QIODevice::ReadWrite))
                    written.setFileTime(remoteModified, QFileDevice::FileModificationTime);
            }
        }
        done(0);
    }

    // The end: the callback after 0.1 s, once.
    void done(int err, bool withErr = true)
    {
        if (ended)
            return;
        ended = true;
        release();
        // An unfinished file goes with its object.
        file.reset();
        if (!callbacks.end)
            return;
        platform::Dict d = base();
        d[QStringLiteral("sourcePath")] = source;
        if (!destination.isEmpty())
            d[QStringLiteral("destPath")] = destination;
        else if (withErr)
            d[QStringLiteral("receivedData")] = data;
        if (withErr)
            d[QStringLiteral("err")] = err;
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
    d->ended = true;
    d->release();
    d->file.reset();
}

std::unique_ptr<GVDownload> GVDownload::start(const QString& link, const QString& path, qint64 offset, qint64 length,
                                              const QString& key, Callbacks callbacks, qint64 maxMemoryBytes)
{
    const QUrl url(link);
    const bool local = isLocalFileUrl(url);
    if (link.isEmpty() || !(isWebUrl(url) || local) || offset < 0 || length < 0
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
    p.maxMemory = std::max<qint64>(0, maxMemoryBytes);
    if (local) {
        // Read once the caller holds the downloader, as a transfer's
        // answers come: never inside this call.
        p.downloading = true;
        const QString path = url.toLocalFile();
        Private* d = download->d.get();
        QTimer::singleShot(0, download.get(), [d, path] {
            if (!d->ended)
                d->readLocal(path);
        });
    } else {
        p.startFrom(url);
    }
    return download;
}

void GVDownload::InterruptDownload()
{
    if (d->downloading)
        d->done(0, false);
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
    if (length > 0)
        return QByteArrayLiteral("bytes=") + QByteArray::number(offset) + '-' + QByteArray::number(offset + length - 1);
    return QByteArrayLiteral("bytes=") + QByteArray::number(offset) + '-';
}

