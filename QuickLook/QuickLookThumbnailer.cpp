#include "QuickLook/QuickLookThumbnailer.h"

#include "Platform/PictureFitting.h"
#include "QuickLook/QuickLookGenerator.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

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
    // A temporary beside the output, renamed onto it once it is complete:
    // a file manager never sees half a picture.
    QSaveFile file(options.output);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(QStringLiteral("cannot write %1: %2").arg(options.output, file.errorString()));
    // Written on the descriptor: Qt's devices keep no reason for a failed
    // write.
    for (qsizetype written = 0; written < png.size();) {
        const ssize_t n = ::write(file.handle(), png.constData() + written, static_cast<size_t>(png.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const QString reason = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
            file.cancelWriting();
            return fail(QStringLiteral("cannot write %1: %2").arg(options.output, reason));
        }
        written += n;
    }
    errno = 0;
    if (!file.commit()) {
        const QString reason = errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : file.errorString();
        return fail(QStringLiteral("cannot write %1: %2").arg(options.output, reason));
    }
    return true;
}
