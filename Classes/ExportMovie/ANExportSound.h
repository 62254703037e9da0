// The sound of an exported movie: every sound source of the exported range
// (sound sprites, movie textures, the stage background's movie) decoded
// to 48 kHz stereo, shaped by the volumes recorded per frame during the
// pre-roll, mixed into one track and clamped.
#pragma once

#include "Classes/Timeline/GVSprites.h"

#include <QString>
#include <QStringList>

#include <cstdint>

#include <optional>
#include <vector>

// One sprite's sound, as the sound step reads it. Frames are animation
// frames of 1/60 s.
struct ANExportSoundSource {
    QString name;              // the sprite's, for the log
    QString path;              // the media file; empty: no sound
    double startAt = 0.0;      // seconds into the file at the sprite's start
    double spriteStart = 0.0;  // the sprite's start frame
    double spriteDuration = 0.0;
    // Volume 0-255 of each sprite-local frame, recorded by the pre-roll;
    // empty when the sprite had none: fixedVolume holds then.
    std::vector<float> volumes;
    float fixedVolume = 255.0f;
};

struct ANExportBackgroundSound {
    QString path;
    double startAt = 0.0;
    float movieVolume = 0.0f;  // 0-255
};

class ANExportSound {
public:
    // Volumes are 8.8 fixed point: 256 plays the sound as it is.
    static constexpr double kFullVolume = 256.0;

    // The sources of the timeline's sound sprites and movie textures.
    static std::vector<ANExportSoundSource> SourcesOf(const std::vector<GVSprites::SoundTrackedSprite>& sprites);

    // Whether the volume stays the same over local frames [localStart,
    // localEnd), with the largest one (trunc of the recorded values).
    static bool VolumeOfSpriteIsConstant(const ANExportSoundSource& source, int* maxVol, int localStart,
                                         int localEnd);
    // The gain (volume / 256) at a fractional sprite-local frame: flat
    // through each run of equal volumes, a one-frame ramp into each change,
    // held at the last frame of the range [localStart, localEnd).
    static double GainAt(const ANExportSoundSource& source, double localFrame, int localStart, int localEnd);

    // The sound of an export: movie time 0 is animation frame fromAbs, the
    // sound stops at frame endAbs (where the export stopped). Sources that
    // cannot be decoded are logged into *log (when given) and left out.
    ANExportSound(int fromAbs, int endAbs, QStringList* log = nullptr);
    // Adds the sounds of the sprites' sources over the part of each sprite
    // that lies in the range: a constant volume as it is, a changing one
    // following the volumes recorded per frame; silent sprites add nothing.
    // True when one added something.
    bool AddSpritesSoundTracks(const std::vector<ANExportSoundSource>& sources);
    // Adds the stage background's sound at its volume from its start
    // offset (moved on by the frames before the range); nothing below
    // volume 1. True when it added something.
    bool AddBackgroundSoundTrack(const std::optional<ANExportBackgroundSound>& background);
    // The mix: interleaved stereo floats at 48 kHz, clamped to [-1, 1];
    // empty when nothing was added.
    std::vector<float> TakeMix();

    // Both steps over the export: empty when no source adds anything
    // (every one silent, out of range or without sound).
    static std::vector<float> AddSoundTracksWithDict(const std::vector<ANExportSoundSource>& sources,
                                                     const std::optional<ANExportBackgroundSound>& background,
                                                     int fromAbs, int endAbs, QStringList* log = nullptr);

private:
    int64_t sampleOfFrame(double framesFromStart) const;
    void note(const QString& line);

    int mExportFromFrameAbs = 0;
    int mEndAbs = 0;
    QStringList* mLog = nullptr;
    int64_t mTotal = 0;
    std::vector<float> mMix;
    bool mAdded = false;
};
