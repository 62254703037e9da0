// Shared fixture files of the media tests, made once per test process in a
// private folder.
#pragma once

#include "tests/Platform/Media/SyntheticMedia.h"

#include <QImage>
#include <QString>

namespace mediatest {

// Paths of generated files (each made on first use):
QString colourMovie();      // mpeg4, 64x48, 10 fps, 20 frames, key frame every 5
QString reorderedMovie();   // H.264 with B-frames, 64x48, 10 fps, 30 frames, key frame every 8
QString movieWithSound();   // mpeg4 + AAC stereo 48 kHz, 2 s
QString movieWithPcm();     // mpeg4 + 16-bit PCM stereo 8 kHz carrying wavSample, 2 s
QString shortWav();         // 8 kHz stereo, 3 s, wavSample pattern
QString longWav();          // 8 kHz stereo, 10.5 s, wavSample pattern
// mpeg4, 64x48 coded, 10 fps, 2 s, the coded top-left quarter white, with a
// display matrix turning it clockwise by `rotation` degrees (0, 90, 180, 270).
QString rotatedMovie(int rotation);
// Sound with an attached cover picture (coverColour(), 40x30) and no other
// picture: "m4a" (AAC) or "mp3"; empty when this build cannot write it.
QString soundWithCover(const QString& suffix);
QColor coverColour();
QString scratchFolder();

// Frame index told by the colour at the centre of a picture, -1 if none.
int frameIndexOf(const QImage& image);

} // namespace mediatest
