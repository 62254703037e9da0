// Writes exported movies with FFmpeg: pictures encoded into a private
// temporary beside the target, then, once the sound is known, remuxed with
// it into a second temporary that is put in place of the target. Nothing
// is left behind when a step fails; the temporaries have no name where the
// file system allows it, so that a killed export leaves nothing either
// (elsewhere the next export into the folder removes them: WholeFile).
#pragma once

#include "Platform/Media/MediaTypes.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// A four-character code as the movie panel stores it ('avc1' = 0x61766331).
constexpr uint32_t fourCharCode(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8)
        | uint32_t(uint8_t(s[3]));
}

// Error codes of a failed write, as the export alerts show them.
namespace movieerror {
constexpr int kEmptyPath = -101;   // no file name
constexpr int kFileBusy = -47;     // EBUSY, ETXTBSY
} // namespace movieerror

struct MovieWriteError {
    // 0, a code above, a system errno (positive: EINVAL for settings a
    // movie cannot hold, ENOSPC for a full disk) or a libav code (negative:
    // AVERROR_ENCODER_NOT_FOUND for a codec this build cannot encode).
    int code = 0;
    QString message;  // one line naming the call that failed
    // Why, in the system's or the library's words ("No space left on
    // device"), or ours for settings a movie cannot hold: for the user.
    QString reason;

    bool isError() const { return code != 0; }
};

// The error code of a libav result: system errors give their errno (-47
// for a busy file), anything else the libav code itself.
int movieErrorCode(int avError);

struct MovieWriterSettings {
    QString path;                                // the movie to write (replaced when it exists)
    uint32_t codecType = fourCharCode("avc1");
    int width = 0;
    int height = 0;
    int depth = 24;                              // 32 keeps alpha where the codec can store it
    int quality = 1024;                          // 0 (least) .. 1024 (lossless)
    int64_t dataRate = 0;                        // bytes per second, 0: no limit
    int keyFrameRate = 0;                        // frames between key frames, 0: the encoder's choice
    int timeScale = 600;                         // time units per second
    int64_t sampleDuration = 0;                  // time units per frame
    double frameRate = 0.0;                      // output frames per second
    // True for the rates of the export rate table, whose sample duration is
    // exact: frame k starts at k x sampleDuration. Other rates start frame k
    // at trunc(k x timeScale / frameRate).
    bool exactSampleDuration = true;
    QString software;                            // the "software" metadata item (kMovieSoftwareKey)
    QString language = QStringLiteral("eng");    // ISO 639-2 language of every track
};

// The start of output frame `index` in time units.
int64_t moviePresentationTime(const MovieWriterSettings& settings, int64_t index);
// Constant rate factor of the H.264 and HEVC encoders for a quality 0..1024.
double movieCrfForQuality(int quality);
// Fixed quantiser of the MPEG-4 and Motion-JPEG encoders.
double movieQscaleForQuality(int quality);
// Whether this build can encode the codec type.
bool movieEncoderAvailable(uint32_t codecType);
// Whether the codec keeps every pixel: its sound goes in as PCM, not AAC.
bool movieCodecIsLossless(uint32_t codecType);
// The three-letter language of a two-letter one ("en" -> "eng"); "und" when unknown.
QString movieLanguageTag(const QString& twoLetter);

class MovieWriterPrivate;

class MovieWriter {
public:
    // Sound handed to finish(): interleaved stereo floats at 48 kHz from
    // the movie's start.
    static constexpr int kSoundRate = 48000;
    static constexpr int kSoundChannels = 2;

    ~MovieWriter(); // removes the temporaries of an unfinished movie
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // Opens the encoder and the picture temporary; null with *error set
    // when either fails (nothing is left on disk).
    static std::unique_ptr<MovieWriter> create(const MovieWriterSettings& settings, MovieWriteError* error);

    // Encodes one picture of the output size (any QImage format; alpha is
    // unpremultiplied) as output frame `index`. Indexes must increase;
    // skipped ones leave a gap. After a failure every call fails.
    bool writeFrame(const QImage& frame, int64_t index, MovieWriteError* error);

    // Encodes a sound track before finish, on any one thread while
    // writeFrame runs on another (it touches nothing writeFrame does):
    // finish given the very same samples only muxes it, and finish given
    // others encodes those. False with *error set when it cannot be
    // encoded (finish then tries again).
    bool encodeSoundAhead(const std::vector<float>& sound, MovieWriteError* error);

    // Flushes the encoder, muxes pictures and sound (none when `sound` is
    // null or empty) into the target with the movie header first, and
    // removes the temporaries. False with *error set on failure; the
    // target is then untouched.
    bool finish(const std::vector<float>* sound, MovieWriteError* error);

    int framesWritten() const;
    const MovieWriterSettings& settings() const;

private:
    explicit MovieWriter(std::unique_ptr<MovieWriterPrivate> d);
    std::unique_ptr<MovieWriterPrivate> d;
};

} // namespace platform
