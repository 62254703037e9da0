/*
 * Makes the small media files that the tests read, each on first request, and returns its path.
 * The functions fill in a MovieRecipe or a WAV length and hand it to a writer, with the file name
 * acting as the cache key: a file already in the scratch folder is returned as it is, so two
 * recipes must not share a name. A failed write throws, except for cover files, which give an
 * empty path that a test can check.
 */
#include "tests/Platform/Media/MediaFixtures.h"

#include "tests/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace mediatest {

QString scratchFolder()
{
    // The static is set up by the first call only, so the folder exists before any path inside it
    // is used.
    static const QString folder = [] {
        const QString path = testsupport::testHome() + QStringLiteral("/media-fixtures");
        QDir().mkpath(path);
        return path;
    }();
    return folder;
}

namespace {

QString made(const QString& name, const MovieRecipe& recipe)
{
    const QString path = scratchFolder() + QLatin1Char('/') + name;
    if (!QFileInfo::exists(path)) {
        QString error;
        if (!writeMovie(path, recipe, &error))
            throw std::runtime_error(("cannot make " + name + ": " + error).toStdString());
    }
    return path;
}

QString madeWav(const QString& name, double seconds)
{
    const QString path = scratchFolder() + QLatin1Char('/') + name;
    if (!QFileInfo::exists(path) && !writeWav(path, 8000, 2, seconds))
        throw std::runtime_error(("cannot make " + name).toStdString());
    return path;
}

} // namespace

QString colourMovie()
{
    return made(QStringLiteral("colours.mov"), MovieRecipe());
}

QString reorderedMovie()
{
    MovieRecipe recipe;
    // With B-frames the packets are stored in an order other than the display order, which the
    // exact-seek tests rely on.
    recipe.videoCodec = QStringLiteral("libx264");
    recipe.frames = 30;
    recipe.gop = 8;
    recipe.bFrames = true;
    return made(QStringLiteral("reordered.mov"), recipe);
}

QString movieWithSound()
{
    MovieRecipe recipe;
    recipe.audioCodec = QStringLiteral("aac");
    return made(QStringLiteral("sound.mov"), recipe);
}

QString movieWithPcm()
{
    MovieRecipe recipe;
    recipe.audioCodec = QStringLiteral("pcm_s16le");
    // The same rate as the WAV files, so a time means the same sample in both: 1.25 s is sample
    // 10000.
    recipe.sampleRate = 8000;
    return made(QStringLiteral("pcm.mov"), recipe);
}

QString rotatedMovie(int rotation)
{
    MovieRecipe recipe;
    recipe.rotation = rotation;
    recipe.cornerMark = true;
    return made(QStringLiteral("rotated-%1.mov").arg(rotation), recipe);
}

QColor coverColour() { return QColor(200, 40, 120); }

QString soundWithCover(const QString& suffix)
{
    MovieRecipe recipe;
    // Without a video codec the cover is the only picture in the file.
    recipe.videoCodec.clear();
    recipe.audioSeconds = 2.0;
    recipe.sampleRate = 44100;
    QImage cover(40, 30, QImage::Format_RGB32);
    cover.fill(coverColour());
    recipe.cover = cover;
    if (suffix == QLatin1String("mp3")) {
        recipe.audioCodec = QStringLiteral("libmp3lame");
        recipe.container = QStringLiteral("mp3");
    } else {
        recipe.audioCodec = QStringLiteral("aac");
        recipe.container = QStringLiteral("ipod");
    }
    const QString path = scratchFolder() + QStringLiteral("/cover.") + suffix;
    if (!QFileInfo::exists(path)) {
        QString error;
        if (!writeMovie(path, recipe, &error)) {
            // An encoder may be absent from a build, so this warns instead of throwing.
            qWarning("no %s with a cover: %s", qPrintable(suffix), qPrintable(error));
            return QString();
        }
    }
    return path;
}

QString shortWav() { return madeWav(QStringLiteral("short.wav"), 3.0); }
QString longWav() { return madeWav(QStringLiteral("long.wav"), 10.5); }

int frameIndexOf(const QImage& image)
{
    // A null image has no centre pixel to read.
    if (image.isNull())
        return -1;
    return frameForColour(QColor(image.pixel(image.width() / 2, image.height() / 2)));
}

} // namespace mediatest
