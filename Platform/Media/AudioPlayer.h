// A sound file player shaped like the movie objects the sound casts were
// designed around: times are whole units of a time scale, it plays and
// stops, seeks, has a volume and knows when it is done.
#pragma once

#include <QString>

namespace platform {

class AudioPlayer {
public:
    virtual ~AudioPlayer();

    // Units per second of every time below.
    virtual qint64 timeScale() const = 0;
    virtual qint64 duration() const = 0;
    // Where playback is: the position of the last seek plus what has been
    // played since.
    virtual qint64 currentTime() const = 0;
    // Clamped to 0..duration.
    virtual void setCurrentTime(qint64 value) = 0;
    void goToBeginning() { setCurrentTime(0); }

    virtual void play() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    // 0 (mute) to 1 (full), linear.
    virtual void setVolume(float volume) = 0;
    virtual float volume() const = 0;

    bool isDone() const { return currentTime() >= duration(); }
};

} // namespace platform
