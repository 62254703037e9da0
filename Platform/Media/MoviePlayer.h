// Real-time playback of a movie: a worker thread decodes pictures ahead into
// a small queue, and the thread that draws takes the newest picture whose
// time is not after the media clock. The media clock is the sound's
// (frames played) when the movie plays with sound, else a MediaClock.
//
// While stopped, setTime decodes the exact picture at once, so scrubbing
// and frame-by-frame export see the right frame on the next takeFrame.
//
// All calls come from one thread (the one that draws); only the decoding
// runs on the worker.
#pragma once

#include "Platform/Media/MediaClock.h"
#include "Platform/Media/MediaTypes.h"
#include "Platform/Media/MovieAudioPlayer.h"

#include <QSize>
#include <QString>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

class MovieReader;

// How a MoviePlayer is opened.
struct MoviePlayerOptions {
    // Pictures are delivered at this size; the natural size when empty.
    QSize outputSize;
    // With no outputSize: a picture wider or taller than this is delivered
    // scaled down to fit, aspect kept (MovieReader::sizeWithin); 0 for no
    // limit.
    int maxSide = 0;
    // Play the movie's sound (when it has one).
    bool sound = true;
    // The clock without sound, and of a silent output; steady when null.
    TimeSource* time = nullptr;
    // The sound output; AudioOutput::create when empty.
    MovieAudioPlayer::OutputFactory makeOutput;
    // Pictures decoded ahead.
    int queueLength = 3;
    // Stops a slow open when raised (see MovieReader::open).
    CancelToken cancel;
};

// The slow part of opening a movie, which may run on any thread: the file
// probed and its first picture and sound decoded. MoviePlayer::open makes
// the player (and its sound output) from it on the thread that draws.
struct MovieSources {
    MovieSources();
    ~MovieSources();
    MovieSources(MovieSources&&) noexcept;
    MovieSources& operator=(MovieSources&&) noexcept;

    QString path;
    std::unique_ptr<MovieReader> picture; // null without a picture (or on failure)
    std::unique_ptr<MovieReader> sound;   // null without sound, or when not wanted
    MediaError pictureError;
    MediaError soundError;
};

class MoviePlayer {
public:
    using Options = MoviePlayerOptions;

    // Null with *error when the file has neither a picture nor a sound we
    // can play, or the output size is refused.
    static std::unique_ptr<MoviePlayer> open(const QString& path, MediaError* error = nullptr,
                                             const Options& options = Options());
    static MovieSources openSources(const QString& path, const Options& options = Options());
    static std::unique_ptr<MoviePlayer> open(MovieSources sources, MediaError* error = nullptr,
                                             const Options& options = Options());
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    bool hasVideo() const;
    bool hasAudio() const { return mSound != nullptr; }
    QSize naturalSize() const;
    QSize outputSize() const;
    double duration() const { return mDuration; }
    double frameRate() const;
    // Units per second of the movie's own times (MovieReader::timeScale
    // of the picture, else the sound's sample rate).
    int timeScale() const;
    // The sound, for callers that want its time units; null without one.
    MovieAudioPlayer* sound() const { return mSound.get(); }

    void play();
    void stop();
    bool isPlaying() const { return mPlaying; }
    // Positions the movie (clamped to 0..duration). While stopped the
    // picture there is decoded before this returns.
    bool setTime(double seconds, MediaError* error = nullptr);
    // Media seconds: within the movie when looping, at most the duration
    // otherwise.
    double currentTime() const;
    // Rates above 0 (the sound follows within MovieAudioPlayer's range).
    void setRate(double rate);
    double rate() const { return mRate; }
    void setVolume(float volume);
    float volume() const;
    void setLoop(bool loop);
    bool loop() const { return mLoop; }
    // The clock reached the end while not looping.
    bool isDone() const;

    // The newest decoded picture whose time is not after the clock, or the
    // picture a stopped setTime decoded, when it was not taken yet; a null
    // frame otherwise. Frame times count every pass when looping.
    VideoFrame takeFrame();
    // What stopped the worker, if anything did.
    MediaError lastError() const;

private:
    MoviePlayer() = default;
    double clock() const; // unwrapped media seconds
    void worker();
    void restartQueue(double seconds); // with mMutex held

    std::unique_ptr<MovieReader> mReader; // pictures; null for a sound-only file
    std::unique_ptr<MovieAudioPlayer> mSound;
    std::unique_ptr<MediaClock> mClock;   // without sound
    double mDuration = 0.0;
    double mRate = 1.0;
    bool mLoop = false;
    bool mPlaying = false;
    int mQueueLength = 3;

    // Shared with the worker.
    mutable std::mutex mMutex;
    std::condition_variable mWake;
    std::mutex mReaderMutex;
    std::deque<VideoFrame> mQueue;
    VideoFrame mForced;       // decoded by a stopped setTime
    bool mRunning = false;
    bool mQuit = false;
    bool mEof = false;
    bool mSeekPending = false;
    double mSeekTarget = 0.0;
    double mLoopOffset = 0.0; // added to frame times after each pass
    quint64 mGeneration = 0;  // bumped by every reposition; older results are dropped
    MediaError mError;
    std::thread mThread;
};

} // namespace platform
