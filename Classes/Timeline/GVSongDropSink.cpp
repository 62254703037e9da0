/*
 * Hands a dropped audio file to the sprite's song object; a null sprite or another kind of cast
 * answers false.
 */
#include "Classes/Timeline/GVSongDropSink.h"

#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVGLSong.h"

GVSongDropSink& GVSongDropSink::shared()
{
    static GVSongDropSink sink;
    return sink;
}

bool GVSongDropSink::SetSongPath(GVSprite* sprite, const QString& path)
{
    auto* song = sprite ? dynamic_cast<GVGLSong*>(sprite->mCastOfSprite()) : nullptr;
    return song && song->SetSongPath(path);
}
