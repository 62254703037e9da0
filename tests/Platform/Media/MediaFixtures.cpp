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

QString made(const QString& name, const MovieSpec& spec)
{
    const QString path = scratchFolder() + QLatin1Char('/') + name;
    if (!QFileInfo::exists(path)) {
        QString error;
        if (!writeMovie(path, spec, &error))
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
    return made(QStringLiteral("colours.mov"), MovieSpec());
}

QString reorderedMovie()
{
    MovieSpec spec;
    spec.videoCodec = QStringLiteral("libx264");
    spec.frames = 30;
    spec.gop = 8;
    spec.bFrames = true;
    return made(QStringLiteral("reordered.mov"), spec);
}

QString movieWithSound()
{
    MovieSpec spec;
    spec.audioCodec = QStringLiteral("aac");
    return made(QStringLiteral("sound.mov"), spec);
}

QString movieWithPcm()
{
    MovieSpec spec;
    spec.audioCodec = QStringLiteral("pcm_s16le");
    spec.sampleRate = 8000;
    return made(QStringLiteral("pcm.mov"), spec);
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
