// Where an audio file dropped on a sound sprite's bar goes: the sound
// object takes the file as its song.
#pragma once

#include <QString>

class GVSprite;

class ANSoundDropSink {
public:
    virtual ~ANSoundDropSink() = default;
    // Whether the sound took the file.
    virtual bool SetSongPath(GVSprite* sprite, const QString& path) = 0;
};
