// Movies and sounds named by documents: arbitrary bytes are opened from
// memory (through the reader's own I/O, as files are) and, when they open,
// pictures and sound are decoded at a few times.
#include "fuzz/FuzzTarget.h"

#include "Platform/Media/MovieReader.h"
#include "tests/Platform/Media/SyntheticMedia.h"

#include <QFile>
#include <QImage>

#include <vector>

// Opens the input with MovieReader::openData and, if a reader comes back, takes the cover,
// pictures by time and in sequence, then sound before and after a seek. Decoded pictures and
// samples are not compared with anything; results serve only to end the loops early. Anything that
// opens counts as accepted, even when decoding stops at once. The seeds are small synthetic movies
// and sounds written to the scratch folder and read back.
std::vector<fuzz::Seed> fuzz::seeds()
{
    std::vector<Seed> out;
    // written is the outcome of the writer. A recipe that could not be written adds no seed, so
    // the list can be shorter than the calls below.
    auto add = [&](const QString& name, bool written) {
        QFile file(scratchFolder() + QLatin1Char('/') + name);
        if (written && file.open(QIODevice::ReadOnly))
            out.push_back({name, file.readAll()});
    };
    auto movie = [&](const QString& name, mediatest::MovieRecipe recipe) {
        // The recipe is a copy, and these three values replace whatever the caller set, which
        // keeps the seeds small.
        recipe.frames = 6;
        recipe.width = 32;
        recipe.height = 24;
        add(name, mediatest::writeMovie(scratchFolder() + QLatin1Char('/') + name, recipe));
    };
    movie(QStringLiteral("mpeg4.mov"), {});
    mediatest::MovieRecipe h264;
    h264.videoCodec = QStringLiteral("libx264");
    h264.bFrames = true;
    movie(QStringLiteral("h264.mov"), h264);
    mediatest::MovieRecipe pcm;
    pcm.audioCodec = QStringLiteral("pcm_s16le");
    pcm.sampleRate = 8000;
    movie(QStringLiteral("pcm.mov"), pcm);
    mediatest::MovieRecipe turned;
    turned.rotation = 90;
    turned.cornerMark = true;
    movie(QStringLiteral("rotated.mov"), turned);
    mediatest::MovieRecipe cover;
    cover.videoCodec.clear();
    cover.audioCodec = QStringLiteral("aac");
    cover.audioSeconds = 0.25;
    cover.container = QStringLiteral("ipod");
    QImage picture(16, 12, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    cover.cover = picture;
    movie(QStringLiteral("cover.m4a"), cover);
    const QString wav = QStringLiteral("sound.wav");
    add(wav, mediatest::writeWav(scratchFolder() + QLatin1Char('/') + wav, 8000, 1, 0.25));
    return out;
}

bool fuzz::testOneInput(const uint8_t* data, size_t size)
{
    // The limit is 16 MiB: 1 shifted left by 24 is 16777216 bytes, and an input of exactly that
    // size still passes.
    if (size > (size_t(1) << 24))
        return false;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    platform::MediaError error;
    auto reader = platform::MovieReader::openData(bytes, &error);
    if (!reader)
        return false;
    reader->coverImage();
    if (reader->decodedStreams() & platform::MovieReader::Video) {
        reader->setOutputSize(platform::MovieReader::sizeWithin(reader->naturalSize(), 64));
        // The last time goes back to near the start after the end was asked for. With a duration
        // of 2 the times are 0, 1, 2 and 0.1.
        for (double t : {0.0, reader->duration() / 2, reader->duration(), 0.1}) {
            // A null picture alone does not stop the loop; it takes an error as well. The
            // nextFrame loop below stops at any null picture.
            if (reader->frameAt(t, &error).isNull() && error.isError())
                break;
        }
        for (int i = 0; i < 4; ++i) {
            if (reader->nextFrame(&error).isNull())
                break;
        }
    }
    if (reader->decodedStreams() & platform::MovieReader::Audio) {
        // The buffer has room for the highest channel count, so 4096 frames fit with space to
        // spare: the two channels asked for below need 8192 floats.
        std::vector<float> samples(4096 * platform::AudioFormat::kMaxChannels);
        reader->setAudioFormat({8000, 2, platform::SampleFormat::Float});
        for (int i = 0; i < 8; ++i) {
            if (reader->readAudio(samples.data(), 4096, &error) <= 0)
                break;
        }
        reader->seek(reader->duration() / 3, &error);
        reader->readAudio(samples.data(), 4096, &error);
    }
    return true;
}
