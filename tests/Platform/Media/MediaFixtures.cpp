#include "tests/Platform/Media/MediaFixtures.h"

#include "tests/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace mediatest {

QString scratchFolder()
{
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
    recipe.sampleRate = 8000;
    return made(QStringLiteral("pcm.mov"), recipe);
}

QString shortWav() { return madeWav(QStringLiteral("short.wav"), 3.0); }
QString longWav() { return madeWav(QStringLiteral("long.wav"), 10.5); }

int frameIndexOf(const QImage& image)
{
    if (image.isNull())
        return -1;
    return frameForColour(QColor(image.pixel(image.width() / 2, image.height() / 2)));
}

} // namespace mediatest
