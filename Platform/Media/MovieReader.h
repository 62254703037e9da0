// A movie and sound file reader on FFmpeg: what the file holds (natural
// size, duration, frame rate, sound), exact seeking, pictures as RGBA and
// sound as interleaved PCM at a requested rate and channel count.
//
// Opening decodes the first picture (or, for sound alone, the first block
// of sound) so that a truncated or garbage file fails at once with a typed
// error instead of later during playback. Nothing here shows an alert.
//
// The file is read through our own I/O: a container that names other
// files or addresses (playlists, external data references) cannot make the
// reader open them.
//
// A reader is used by one thread at a time; only cancel() may be called
// from another thread.
#pragma once

#include "Platform/Media/MediaTypes.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>

namespace platform {

class MovieReaderPrivate;

class MovieReader {
public:
    // Which streams a reader decodes. Reading one stream of a reader that
    // decodes both keeps the other's packets for later (up to
    // kMaxQueuedPackets each, then the oldest are dropped).
    enum Stream { Video = 1, Audio = 2, VideoAndAudio = 3 };

    // Limits beyond which a file is refused rather than trusted.
    static constexpr int kMaxSide = 16384;
    static constexpr qint64 kMaxPixels = qint64(1) << 26;        // 64 megapixels
    static constexpr double kMaxDuration = 16777216.0 / 60.0;    // 2^24 frames of 1/60 s
    static constexpr int kMaxQueuedPackets = 512;

    ~MovieReader();
    MovieReader(const MovieReader&) = delete;
    MovieReader& operator=(const MovieReader&) = delete;

    // Null on failure, with *error saying why. `streams` chooses what is
    // decoded; the description (sizes, duration, sound) covers the whole
    // file either way. Asking for a stream the file lacks is not an error
    // as long as it has one of the streams asked for.
    // `cancel`, when given, stops the open itself (probing the container
    // and decoding the first picture); it is not kept afterwards.
    static std::unique_ptr<MovieReader> open(const QString& path, MediaError* error = nullptr,
                                             int streams = VideoAndAudio, const CancelToken& cancel = {});
    // The same from bytes in memory (the bytes are shared, not copied).
    // `nameHint` helps recognise the container by its extension.
    static std::unique_ptr<MovieReader> openData(const QByteArray& bytes, MediaError* error = nullptr,
                                                 int streams = VideoAndAudio,
                                                 const QString& nameHint = QString(),
                                                 const CancelToken& cancel = {});

    // A movie stored byte for byte inside a larger file, read in place:
    // only the `length` bytes from `offset` are seen (positions and the size
    // count from the block's start). A block that does not lie wholly
    // inside the file is refused.
    static std::unique_ptr<MovieReader> openRange(const QString& path, qint64 offset, qint64 length,
                                                  MediaError* error = nullptr, int streams = VideoAndAudio,
                                                  const QString& nameHint = QString(),
                                                  const CancelToken& cancel = {});

    QString path() const;
    QString formatName() const;

    bool hasVideo() const;
    bool hasAudio() const;
    int decodedStreams() const;
    // The display size (sample aspect and rotation applied); empty without
    // a picture.
    QSize naturalSize() const;
    // Clockwise quarter turns (0, 90, 180 or 270) the file asks its
    // pictures to be shown with; frames come out already turned.
    int rotation() const;
    // A picture attached to the file as its cover (album art), null when it
    // has none or it cannot be read. It is no picture stream: a file whose
    // only picture is a cover has no video.
    QImage coverImage() const;
    // The text of the file's "software" item (who wrote it), under its
    // full key or the bare one older exports used; empty without one.
    QString software() const;
    // Seconds, always above 0 and at most kMaxDuration.
    double duration() const;
    // Frames per second of the picture, 0 when unknown or without one.
    double frameRate() const;
    // Units per second in which every picture (or, without one, every
    // sound sample) starts on a whole unit: the stream's own time base
    // when it is a usable one, else 600.
    int timeScale() const;
    static constexpr int kDefaultTimeScale = 600;
    static constexpr int kMaxTimeScale = 1000000;
    int audioSampleRate() const;
    int audioChannels() const;

    // ---- Pictures (need Video among the decoded streams)

    // The size frames are delivered at; the natural size until changed.
    QSize outputSize() const;
    // Sides 1..kMaxSide with at most kMaxPixels; false (nothing changed)
    // otherwise.
    bool setOutputSize(QSize size);
    // The natural size scaled down, aspect kept, so that no side passes
    // maxSide; unchanged when it already fits. Empty for an empty size or a
    // maxSide below 1.
    static QSize sizeWithin(QSize natural, int maxSide);

    // The picture shown at `seconds`: the last frame whose time is not
    // after it (the first frame before the start, the last one after the
    // end). Seeks to the previous key frame and decodes forward, unless the
    // frame lies a little ahead of the current position. A null frame on
    // failure, with *error set.
    VideoFrame frameAt(double seconds, MediaError* error = nullptr);
    // The frame after the last one delivered; a null frame at the end
    // (with no error) or on failure (with *error set).
    VideoFrame nextFrame(MediaError* error = nullptr);
    // The first picture.
    VideoFrame posterFrame(MediaError* error = nullptr);

    // ---- Sound (needs Audio among the decoded streams)

    // The format readAudio delivers; the file's rate and channel count as
    // float until changed. False for an invalid format.
    bool setAudioFormat(const AudioFormat& format);
    AudioFormat audioFormat() const;
    // Positions both streams so that the next frame delivered is the one at
    // `seconds` and the next sound sample is the one at `seconds`.
    bool seek(double seconds, MediaError* error = nullptr);
    // Up to maxFrames frames of interleaved samples into `out` (room for
    // maxFrames x bytesPerFrame bytes). Answers the frames written: fewer
    // than asked only at the end of the sound; -1 on failure.
    qint64 readAudio(void* out, qint64 maxFrames, MediaError* error = nullptr);
    // Seconds of the next sample readAudio delivers.
    double audioPosition() const;

    // Cancel flag: raised from any thread, it makes a running open, seek or
    // decode give up with MediaErrorKind::Cancelled.
    void cancel();
    void resetCancel();
    bool isCancelled() const;

private:
    explicit MovieReader(std::unique_ptr<MovieReaderPrivate> d);
    std::unique_ptr<MovieReaderPrivate> d;
};

} // namespace platform
