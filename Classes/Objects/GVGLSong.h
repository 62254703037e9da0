// The sound object (cast kind 1): plays one sound file in step with its
// sprite. It starts when the play head enters the sprite, seeks to the
// sprite-local time when play-back starts inside the sprite or the user
// scrubs, follows the sprite's volume channel (16) scaled by the master
// volume, restarts at the end of the file (auto-repeat) and either
// restarts or keeps running when the animation loops. During a movie
// export it never plays: the export takes its file and start offset for
// the sound track, and its volume-recording pass fills the sprite's
// export volume table. It can carry an attached action object.
#pragma once

#include "Classes/Objects/KeyedCast.h"
#include "Platform/Media/AudioPlayer.h"
#include "Platform/Media/MovieAudioPlayer.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

// The inspector's master volume, 0-255, for every sound of the process.
extern float gMasterVolume;

class GVGLSong : public KeyedCast<GVGLSong> {
public:
    static constexpr int kVolumeParameter = 16;
    // Sounds longer than this many frames of 1/60 s are refused.
    static constexpr double kMaxFrames = 16777216.0;

    // Opens the player of a sound file, or answers null with the reason.
    using PlayerFactory = std::function<std::unique_ptr<platform::AudioPlayer>(const QString& path, QString* error)>;

    static int GetCastKind() { return kCastKindSong; }
    static void GetCastParameterFlags(GVParameterFlags& flags);
    static void RegisterCastClass();
    // Its own stored keys (the base keys are the object's).
    static const CastKeyTable<GVGLSong>& KeyTable();
    // How sound files are opened from now on; empty: the file's own sound
    // through the default output (a silent clock-only one without a
    // device).
    static void SetPlayerFactory(PlayerFactory factory);
    static std::unique_ptr<platform::AudioPlayer> OpenPlayer(const QString& path, QString* error);
    // The file's own sound on the output makeOutput gives (the default
    // output when empty). Null, with the reason, for a file without sound
    // or of a length that is not finite or beyond kMaxFrames.
    static std::unique_ptr<platform::AudioPlayer>
    OpenFilePlayer(const QString& path, QString* error,
                   const platform::MovieAudioPlayer::OutputFactory& makeOutput = {});

    GVGLSong() = default;
    ~GVGLSong() override;

    bool initWithSprite(GVSprite* sprite, platform::Dict& castDict) override;
    bool CanMapFace(int) const override { return false; }
    bool AcceptsValuesOnPos(int code) const override { return code == kVolumeParameter; }
    void SetCanDraw(bool canDraw) override { mCanDraw = canDraw; }
    void SelectMovieFace(int) override {}
    int ImageFaceSelected() const override { return -1; }
    int MovieFaceSelected() const override { return -1; }
    // A sound object never shows a selection outline.
    void SetSelected(bool) override {}
    void SetSelectedMulti(bool) override {}
    void SetCastMediaTime(int frames) override;
    void StartMedia() override;
    void StopMedia() override;
    float mMediaDuration() const override { return mSongDuration; }
    void SetDepth(bool) override {}
    bool GetDepth() const override { return true; }
    bool GetShowInternalFaces() const override { return false; }
    int GetSlices() const override { return -1; }
    bool GetLinkedPoint(float out[3], int, int, int) override
    {
        out[0] = out[1] = out[2] = 0.0f;
        return true;
    }
    bool DrawCastAtSpriteTime(int time) override;

    // Loads a sound file (a path relative to the document's folder is
    // taken inside it). False, with a log line, when it cannot be played;
    // the previous sound then stays.
    bool SetSongPath(const QString& path);
    void ReleaseSong();
    void SetStartAt(float seconds) { m_mStartAt = seconds; }
    float mStartAt() const { return m_mStartAt; }
    void SetAutoRepeat(bool on) { m_mAutoRepeat = on; }
    bool mAutoRepeat() const { return m_mAutoRepeat; }
    void SetDontRestartWhenLoop(bool on) { m_mDontRestartWhenLoop = on; }
    bool mDontRestartWhenLoop() const { return m_mDontRestartWhenLoop; }

    const QUrl& mSongURL() const { return m_mSongURL; }
    // The path as the document stores it.
    const QString& mMediaPath() const { return mSongPath; }
    // The file the movie export puts in its sound track (with mStartAt as
    // the offset); empty without a sound.
    QString mMovie() const { return mQTSong ? m_mSongURL.toLocalFile() : QString(); }
    platform::AudioPlayer* mQTMovie() const { return mQTSong.get(); }
    float mSongDuration = 0.0f;
    float mSongTimeScale = 0.0f;
    // Volumes in 0-255 units: the last one sent to the player, and the one
    // of the last frame.
    float mVolume() const { return m_mVolume; }
    float mOldVolume() const { return m_mOldVolume; }
    bool isActive() const { return mCastMediaIsAnimating; }

private:
    float CurrentVolume() const;

    QUrl m_mSongURL;
    QString mSongPath;
    std::unique_ptr<platform::AudioPlayer> mQTSong;
    float m_mVolume = 255.0f;
    float m_mOldVolume = -1.0f;
    // From the key table's defaults.
    float m_mStartAt{};
    bool m_mAutoRepeat{};
    bool m_mDontRestartWhenLoop{};
};
