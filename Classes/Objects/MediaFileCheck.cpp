/*
 * Decides whether a picture or movie file can be shown and, if not, words the reason for the user.
 * An empty string means no objection was found. The path must first pass the regular-file check;
 * pictures then go through a size check and, unless only the header is wanted, a decoding check,
 * while movies are opened for their video.
 */
#include "Classes/Objects/MediaFileCheck.h"

#include "Classes/Objects/GVGLTexImage.h"
#include "Platform/Files/RegularFile.h"
#include "Platform/Localization.h"
#include "Platform/Media/MovieReader.h"
#include "Platform/PictureScaling.h"
#include "Platform/SafePictureReader.h"

#include <QFileInfo>
#include <QImageReader>

namespace {

QString nameOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // A path ending in a slash has no file name: "/pictures/" would leave the message's quotes
    // empty, so the whole path stands in.
    return name.isEmpty() ? path : name;
}

QString notAPicture(const QString& path, const QImageReader& reader)
{
    // The reader's words when it has any worth showing.
    if (reader.error() == QImageReader::UnknownError || reader.errorString().isEmpty())
        return platform::localized("“%1” is not a picture that can be read.").arg(nameOf(path));
    // Both values go in with one arg call, so a "%2" inside the file name is not taken for the
    // reason's place.
    return platform::localized("“%1” is not a picture that can be read (%2).").arg(nameOf(path), reader.errorString());
}

QString tooLarge(const QString& path, const QSize& size)
{
    return platform::localized("The picture “%1” is too large (%2 x %3).")
        .arg(nameOf(path))
        .arg(size.width())
        .arg(size.height());
}

QString whyNotAPicture(const QString& path, MediaFileRead read)
{
    platform::picture::PictureFile file(path);
    if (!file.isOpen())
        return file.error().describe(path);
    QImageReader& reader = file.reader();
    reader.setAutoTransform(false);
    // The size as the picture is seen (turned upright), as the texture and
    // the inspector give it.
    const QSize stored = reader.size();
    const QSize declared =
        stored.isValid() ? platform::picture::orientedSize(stored, reader.transformation()) : stored;
    // An invalid size passes here, since a header may not give one; a full read still tests the
    // decoding below.
    if (declared.isValid() && !GVGLTexImage::DeclaredSizeAcceptable(declared))
        return tooLarge(path, declared);
    // A header that says nothing is left to the texture, which keeps the
    // path of a picture it cannot read.
    if (read == MediaFileRead::Header)
        return QString();
    int error = GVGLTexImage::kDecodeOk;
    if (GVGLTexImage::CanReadImage(reader, &error))
        return QString();
    // The decoder can refuse a size that the header check let through or never knew.
    if (error == GVGLTexImage::kDecodeTooLarge)
        return tooLarge(path, declared);
    return notAPicture(path, reader);
}

} // namespace

QString WhyMediaFileCannotBeShown(const QString& path, bool movie, MediaFileRead read)
{
    platform::FileError failure;
    if (!platform::checkRegularFile(path, &failure))
        return failure.describe(path);
    if (!movie)
        return whyNotAPicture(path, read);
    platform::MediaError error;
    const auto reader = platform::MovieReader::open(path, &error, platform::MovieReader::Video);
    if (!reader)
        return error.message.isEmpty() ? platform::localized("“%1” cannot be read as a movie.").arg(nameOf(path))
                                       : error.message;
    // A file may open and still have no video, such as one with sound only.
    if (!reader->hasVideo())
        return platform::localized("“%1” has no pictures to show.").arg(nameOf(path));
    return QString();
}
