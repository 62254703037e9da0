// Small value types shared by the movie reader, the players and the sound
// output: typed errors, decoded frames and audio formats.
#pragma once

#include <QImage>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

namespace platform {

// The key of the "software" item in the movie's key list ('mdta' keys),
// as players and probes name it; movies written before it used the bare
// key kMovieOldSoftwareKey.
inline constexpr char kMovieSoftwareKey[] = "com.apple.quicktime.software";
inline constexpr char kMovieOldSoftwareKey[] = "software";

// What went wrong, so that callers choose their own alert or log line;
// the media code never shows anything itself.
enum class MediaErrorKind {
    None,
    NotFound,         // no such file
    Unreadable,       // the file exists but cannot be read
    NotMedia,         // no known container (garbage, or not a movie)
    NoPlayableStream, // a container without a picture or sound we can use
    UnsupportedCodec, // a stream whose codec this build cannot decode
    TooLarge,         // picture sizes beyond the limits below
    BadDuration,      // unknown, zero, negative, infinite or absurd length
    DecodeFailed,     // truncated or corrupt data where a frame should be
    Cancelled,        // the cancel flag was raised
    OutOfMemory,
    InvalidArgument,  // a request outside the accepted range
};

struct MediaError {
    MediaErrorKind kind = MediaErrorKind::None;
    QString message; // one sentence for a log line or an alert

    bool isError() const { return kind != MediaErrorKind::None; }
};

// One picture of a movie as RGBA bytes (QImage::Format_RGBA8888, rows top
// to bottom) at the reader's output size.
struct VideoFrame {
    QImage image;
    double time = 0.0;     // presentation time, seconds from the movie start
    double duration = 0.0; // seconds it stays on screen (0 when unknown)

    bool isNull() const { return image.isNull(); }
};

// A flag whoever started a slow open may raise from any thread (a document
// that is being closed while its movies open); the open gives up at its
// next read or decode with MediaErrorKind::Cancelled.
using CancelToken = std::shared_ptr<std::atomic<bool>>;

inline CancelToken makeCancelToken() { return std::make_shared<std::atomic<bool>>(false); }
inline bool isRaised(const CancelToken& token) { return token && token->load(); }

enum class SampleFormat { Float, S16 };

// Interleaved PCM as the reader delivers it and the sound output plays it.
struct AudioFormat {
    int sampleRate = 48000;
    int channels = 2;
    SampleFormat sampleFormat = SampleFormat::Float;

    static constexpr int kMinRate = 1000;
    static constexpr int kMaxRate = 384000;
    static constexpr int kMaxChannels = 16;

    int bytesPerSample() const { return sampleFormat == SampleFormat::Float ? 4 : 2; }
    int bytesPerFrame() const { return bytesPerSample() * channels; }
    bool isValid() const
    {
        return sampleRate >= kMinRate && sampleRate <= kMaxRate && channels >= 1 && channels <= kMaxChannels;
    }
    bool operator==(const AudioFormat&) const = default;
};

} // namespace platform
