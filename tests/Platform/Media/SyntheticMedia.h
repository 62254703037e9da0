// Movies and sounds made on the spot with FFmpeg's encoders, so that media
// tests and benchmarks need no files from elsewhere.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>

namespace mediatest {

struct MovieRecipe {
    int width = 64;
    int height = 48;
    int fps = 10;
    int frames = 20;
    QString videoCodec = QStringLiteral("mpeg4"); // empty: no picture
    int gop = 5;            // frames between key frames
    bool bFrames = false;   // reorder frames (decode order differs from display order)
    bool textured = false;  // a moving pattern instead of flat colours
    QString audioCodec;     // empty: no sound; "aac" or "pcm_s16le"
    int sampleRate = 48000;
    int channels = 2;
    double audioSeconds = -1.0; // sound length; -1: as long as the picture
    QString container = QStringLiteral("mov");
    int rotation = 0;       // clockwise degrees the file asks pictures be shown turned by
    bool cornerMark = false; // the top-left quarter of every coded picture white
    QImage cover;           // attached to the file as its cover picture (PNG)
    QByteArray coverJpeg;   // or these JPEG bytes as the cover, as they are
};

// Writes the movie; false with *error on failure. Frame k is filled with
// colourForFrame(k) (unless textured); sound is a 440 Hz tone, or for
// "pcm_s16le" the pattern of wavSample.
bool writeMovie(const QString& path, const MovieRecipe& recipe, QString* error = nullptr);

// 64 colours, each at least 64 apart from any other in one channel.
QColor colourForFrame(int k);
// The k whose colour is nearest, or -1 when none is within 24 per channel.
int frameForColour(QColor colour);

// A 16-bit PCM WAV file whose samples tell their own position: see
// wavSample. False when the file cannot be written.
bool writeWav(const QString& path, int sampleRate, int channels, double seconds);
// Sample n of channel c: channel 0 counts n modulo 30000 (offset -15000),
// channel 1 counts n / 30000, further channels repeat channel 0.
int16_t wavSample(int64_t n, int c);
// The sample number told by a frame of (channel 0, channel 1).
int64_t wavPosition(int16_t left, int16_t right);

} // namespace mediatest
