// The timeline's default home for audio files dropped on a sound sprite's
// bar: the sprite's sound object loads the file.
#pragma once

#include "Classes/Timeline/ANSoundDropSink.h"

class GVSongDropSink : public ANSoundDropSink {
public:
    static GVSongDropSink& shared();
    // False when the sprite shows no sound or the file cannot be played
    // (the sound keeps its file then).
    bool SetSongPath(GVSprite* sprite, const QString& path) override;
};
