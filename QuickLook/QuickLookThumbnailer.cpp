#include "QuickLook/QuickLookThumbnailer.h"

#include "Platform/PictureFitting.h"
#include "QuickLook/QuickLookGenerator.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<ThumbnailerOptions> ParseThumbnailerArguments(const QStringList& arguments, QString* error)
{
    const auto fail = [error](const QString& text) -> std::optional<ThumbnailerOptions> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    ThumbnailerOptions options;
    QStringList files;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            options.help = true;
            return options;
        }
        if (argument == QLatin1String("-s") || argument == QLatin1String("--size")) {
            if (i + 1 >= arguments.size())
                return fail(QStringLiteral("%1 needs a size").arg(argument));
            bool ok = false;
            const int size = arguments[++i].toInt(&ok);
            if (!ok || size <= 0 || size > kQuickLookMaxPictureSide)
                return fail(QStringLiteral("not a size: %1").arg(arguments[i]));
            options.size = size;
        } else if (argument == QLatin1String("--preview")) {
            options.preview = true;
        } else if (argument == QLatin1String("--")) {
            files += arguments.mid(i + 1);
            break;
        } else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            return fail(QStringLiteral("unknown option %1").arg(argument));
        } else {
            files += argument;
        }
    }
    if (files.size() != 2)
        return fail(QStringLiteral("an input document and an output file are needed"));
    options.input = files[0];
    options.output = files[1];
    return options;
}

QString ThumbnailerUsage()
{
    return QStringLiteral("usage: animora-thumbnailer [-s SIZE] [--preview] INPUT OUTPUT\n"
                          "Writes the picture an Animora document stores as a PNG file.\n"
                          "  -s, --size SIZE  the largest side of the thumbnail, 1 to %1 (the stored size\n"
                          "                   when left out; a thumbnail is never enlarged)\n"
                          "  --preview        the stored preview instead, at its own size\n"
                          "  -h, --help       this text\n"
                          "Exit status: 0 written, 1 nothing to show or the output cannot be written,\n"
                          "2 a usage error.\n")
        .arg(kQuickLookMaxPictureSide);
}

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool writeAt(int fd, const char* data, qsizetype size, off_t offset, int* error)
{
    for (qsizetype written = 0; written < size;) {
        const ssize_t n = ::pwrite(fd, data + written, static_cast<size_t>(size - written), offset + written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = n < 0 ? errno : ENOSPC;
            return false;
        }
        written += n;
    }
    return true;
}

// The PNG is written into the output file itself, never renamed onto it: a
// thumbnail service may have made that file and read it back through the
// descriptor it keeps (XFCE's does), which a rename would leave reading its
// own empty file. The file's first bytes, the PNG signature, are written
// last: until then it is no PNG to any reader, even if this process dies
// on the way. A write that fails empties the file (or removes it, when
// this run made it). A link, or the document itself, is never written.
bool writeInPlace(const QString& input, const QString& output, const QByteArray& png, QString* error)
{
    const auto fail = [&output, error](int reason) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(output, systemReason(reason));
        return false;
    };
    const QByteArray path = QFile::encodeName(output);
    const auto refuse = [&output, error](int fd, const QString& why) {
        if (fd >= 0)
            ::close(fd);
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(output, why);
        return false;
    };
    // Without blocking: a named pipe with no reader is refused at once.
    // Never through a link: the file it names is not this run's to change.
    bool made = true;
    int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0666);
    if (fd < 0 && errno == EEXIST) {
        made = false;
        fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    }
    if (fd < 0 && errno == ELOOP)
        return refuse(-1, QStringLiteral("it is a link; the file it names is left alone"));
    if (fd < 0)
        return fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return refuse(fd, QStringLiteral("not a regular file"));
    // The document itself, by its own path or another name of it, is
    // never overwritten with its thumbnail; nor is a file with other names.
    struct stat document {};
    if (::stat(QFile::encodeName(input).constData(), &document) == 0 && document.st_dev == st.st_dev
        && document.st_ino == st.st_ino)
        return refuse(fd, QStringLiteral("it is the document itself"));
    if (!made && st.st_nlink > 1)
        return refuse(fd, QStringLiteral("it is a link (the file has other names); they are left alone"));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    constexpr qsizetype kSignature = 8;
    int reason = 0;
    bool written = ::ftruncate(fd, 0) == 0;
    if (!written)
        reason = errno;
    written = written && writeAt(fd, png.constData() + kSignature, png.size() - kSignature, kSignature, &reason)
        && writeAt(fd, png.constData(), kSignature, 0, &reason);
    if (!written) {
        if (made)
            ::unlink(path.constData());
        else
            (void)!::ftruncate(fd, 0);
    }
    if (::close(fd) != 0 && written) {
        // A write the file system reports late (a network file system).
        written = false;
        reason = errno;
        if (made)
            ::unlink(path.constData());
        else
            (void)!::truncate(path.constData(), 0);
    }
    return written || fail(reason);
}

} // namespace

bool RunThumbnailer(const ThumbnailerOptions& options, QString* error)
{
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    void* instance = QuickLookGeneratorPluginFactory(nullptr, kQLGeneratorTypeID);
    if (!instance)
        return fail(QStringLiteral("no generator"));
    void* interface = nullptr;
    auto* table = static_cast<QuickLookGeneratorPluginInstance*>(instance)->conduitInterface;
    if (table->QueryInterface(instance, kQLGeneratorCallbacksInterfaceID.data(), &interface) != S_OK || !interface) {
        table->Release(instance);
        return fail(QStringLiteral("no generator interface"));
    }

    QImage picture;
    const QuickLookRequest::Kind kind =
        options.preview ? QuickLookRequest::Kind::Preview : QuickLookRequest::Kind::Thumbnail;
    const QSize maximum = options.size > 0 ? QSize(options.size, options.size) : QSize();
    QuickLookRequest request(kind, options.input, maximum, [&picture](const QSize& size) {
        picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
        if (picture.isNull())
            return static_cast<QImage*>(nullptr);
        picture.fill(Qt::transparent);
        return &picture;
    });
    if (options.preview)
        table->GeneratePreviewForURL(interface, &request, options.input, QString(), QVariantMap());
    else
        table->GenerateThumbnailForURL(interface, &request, options.input, QString(), QVariantMap(), maximum);
    table->Release(instance); // the interface's reference
    table->Release(instance); // the factory's
    if (request.flushedCount() == 0 || picture.isNull())
        return fail(QStringLiteral("nothing to show in %1").arg(options.input));

    if (!options.preview && options.size > 0) {
        const QRectF fitted = ShrinkToFitCentered(picture.width(), picture.height(), options.size, options.size);
        const QSize size(qMax(1, int(fitted.width())), qMax(1, int(fitted.height())));
        if (size != picture.size())
            picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    // Encoded in memory first: a failed write then says what the system
    // said (a full disk), not the encoder's "Unknown error".
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(picture))
            return fail(QStringLiteral("cannot encode the picture: %1").arg(writer.errorString()));
    }
    return writeInPlace(options.input, options.output, png, error);
}
