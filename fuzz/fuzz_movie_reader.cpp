// libFuzzer target for the movie reader: arbitrary bytes are opened from
// memory (through the reader's own I/O, as files are) and, when they open,
// pictures and sound are decoded at a few times.
//
// Build (clang): link with -fsanitize=fuzzer,address against animora_media.
// Not yet wired into a build target: the fuzz/ build is set up separately.
#include "Platform/Media/MovieReader.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

int fuzzMovieReader(const uint8_t* data, size_t size)
{
    if (size > (size_t(1) << 24))
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    platform::MediaError error;
    auto reader = platform::MovieReader::openData(bytes, &error);
    if (!reader)
        return 0;
    if (reader->decodedStreams() & platform::MovieReader::Video) {
        reader->setOutputSize(platform::MovieReader::sizeWithin(reader->naturalSize(), 64));
        for (double t : {0.0, reader->duration() / 2, reader->duration(), 0.1}) {
            if (reader->frameAt(t, &error).isNull() && error.isError())
                break;
        }
        for (int i = 0; i < 4; ++i) {
            if (reader->nextFrame(&error).isNull())
                break;
        }
    }
    if (reader->decodedStreams() & platform::MovieReader::Audio) {
        std::vector<float> samples(4096 * platform::AudioFormat::kMaxChannels);
        reader->setAudioFormat({8000, 2, platform::SampleFormat::Float});
        for (int i = 0; i < 8; ++i) {
            if (reader->readAudio(samples.data(), 4096, &error) <= 0)
                break;
        }
        reader->seek(reader->duration() / 3, &error);
        reader->readAudio(samples.data(), 4096, &error);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzMovieReader(data, size);
}
