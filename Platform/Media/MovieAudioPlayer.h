// Sound of a file (a sound file, or the sound of a movie) played through an
// AudioOutput from our own reader. The file is opened and its first sound
// decoded at once, so a bad file fails in open().
//
// Time scale: the file's sample rate, so times count sample frames. The
// position is the frames the output has played, which makes it the clock
// of a movie played with its sound.
#pragma once

#include "Platform/Media/AudioOutput.h"
#include "Platform/Media/AudioPlayer.h"
#include "Platform/Media/MediaTypes.h"

#include <functional>
#include <memory>
#include <mutex>

namespace platform {

class MovieReader;

class MovieAudioPlayer : public AudioPlayer, private AudioSource {
public:
    // Makes the output for the format the file wants; AudioOutput::create
    // when empty. Tests pass one that makes a SilentAudioOutput on a
    // ManualTimeSource.
    using OutputFactory = std::function<std::unique_ptr<AudioOutput>(const AudioFormat& wanted)>;

    // Slowest and fastest play rates.
    static constexpr double kMinRate = 0.125;
    static constexpr double kMaxRate = 16.0;

    static std::unique_ptr<MovieAudioPlayer> open(const QString& path, MediaError* error = nullptr,
                                                  const OutputFactory& makeOutput = OutputFactory());
    // The same over a reader of the file opened already for its sound (the
    // slow part, which may run on another thread); `path` names it in
    // messages.
    static std::unique_ptr<MovieAudioPlayer> open(std::unique_ptr<MovieReader> reader, const QString& path,
                                                  MediaError* error, const OutputFactory& makeOutput);
    ~MovieAudioPlayer() override;

    qint64 timeScale() const override;
    qint64 duration() const override;
    qint64 currentTime() const override;
    void setCurrentTime(qint64 value) override;
    void play() override;
    void stop() override;
    bool isPlaying() const override { return mPlaying; }
    void setVolume(float volume) override;
    float volume() const override;

    QString path() const;
    double durationSeconds() const;
    // Seconds played since time 0, counting every pass when looping
    // (currentTime wraps, this does not).
    double playedSeconds() const;
    // Seeks to a time in seconds (playedSeconds starts there).
    void setSeconds(double seconds);
    // Rates between kMinRate and kMaxRate (the sound plays faster or
    // slower, and higher or lower, like a tape); others are ignored.
    void setRate(double rate);
    double rate() const { return mRate; }
    // Start over from 0 at the end of the sound instead of falling silent.
    void setLoop(bool loop);
    bool loop() const { return mLoop; }
    bool isSilent() const;

private:
    MovieAudioPlayer(std::unique_ptr<MovieReader> reader, std::unique_ptr<AudioOutput> output);
    qint64 readFrames(void* out, qint64 maxFrames) override;
    // The reader's format for the output at the current rate.
    AudioFormat readerFormat() const;
    void reposition(double seconds);

    std::unique_ptr<MovieReader> mReader;
    std::unique_ptr<AudioOutput> mOutput;
    mutable std::mutex mMutex; // the reader, against a source pulled elsewhere
    double mBase = 0.0;        // seconds at the output's last reset
    double mRate = 1.0;
    bool mLoop = false;
    bool mPlaying = false;
    double mLoopOffset = 0.0;  // seconds of finished passes, while looping
};

} // namespace platform
