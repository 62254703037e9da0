// A movie file as a texture that follows the animation. One object serves
// every face and background mapping the same file (the document's media
// registry makes and counts it); the texture itself counts how many users
// have started it.
//
// While the animation plays in real time the movie plays by itself, with
// its sound, once a user starts it: a decoding thread keeps a few pictures
// ready and each update uploads the newest one not later than the movie's
// clock (the sound's when it has one). While the animation is stopped,
// scrubbed or exported frame by frame, the movie is positioned at the time
// the user's time, the start offset and the loop setting give, and the
// picture of that time is uploaded. A sound-only file is a valid texture
// object too: it plays and follows time, but has no picture.
//
// Sizes: the texture is the picture's size rounded up to powers of two; a
// picture that would not fit the renderer's maximum texture size is
// decoded scaled down (aspect kept) so that it does. The picture occupies
// the texture from its first row and column (the ratios give its extent);
// texOriginalWidth/Height stay the movie's natural size.
#pragma once

#include "Classes/Objects/GVGLTexture.h"
#include "Platform/Media/MoviePlayer.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>

#include <memory>

class GVGLTexMovie : public GVGLTexture {
public:
    // Largest texture made for a movie (sides are powers of two).
    static constexpr size_t kMaxTextureBytes = size_t(1) << 30;
    static constexpr int kThumbnailSide = 75;

    GVGLTexMovie();
    ~GVGLTexMovie() override;

    // The texture, or null when the file cannot be opened as a movie (the
    // reason is logged). The path may be relative to the document folder.
    static std::unique_ptr<GVGLTexMovie> Create(const QString& path, ANDocumentHost* mainObj);
    bool initWithMoviePath(const QString& path, ANDocumentHost* mainObj);
    // Closes the movie and opens the path again into this object, so every
    // holder keeps its reference. False (and no movie: the texture draws
    // nothing and answers every media operation with nothing) when the
    // file can no longer be opened.
    bool ReloadMovieTextureWithMoviePath(const QString& path, ANDocumentHost* mainObj);

    // ---- media operations
    void StartMedia(const ExportMode* exporting) override;
    void StopMedia() override;
    // Seconds of the user's own time (a scene object's time since its
    // sprite's start, the background's play-back time).
    void SetMediaTime(float seconds, const ExportMode* exporting) override;
    void ResetPlayBackTime() override;
    // Called by every user right before it binds the texture for drawing.
    void updateMovieTexture(const ExportMode* exporting) override;
    void SetMediaVolume(int volume) override;
    void SetStartAt(float seconds) override;
    float mStartAt() const override { return m_mStartAt; }
    void SetAutoRepeat(bool autoRepeat) override { m_mAutoRepeat = autoRepeat; }
    bool mAutoRepeat() const override { return m_mAutoRepeat; }
    void SetDontRestartWhenLoop(bool dontRestart) override { m_mDontRestartWhenLoop = dontRestart; }
    bool mDontRestartWhenLoop() const override { return m_mDontRestartWhenLoop; }
    float mMediaDuration() const override { return mMovieDuration; }
    // The address of mTexBind (0 for a sound-only movie).
    const unsigned* getTexture() override { return &m_mTexBind; }

    // The open movie (for the sound export), null when none is open.
    platform::MoviePlayer* mMovie() const { return mQTMovie.get(); }
    // The picture the texture holds now; null without a movie or picture.
    QImage CurrentFrameImage() const { return mQTMovie ? mBuffer : QImage(); }
    const QUrl& mMovieURL() const { return m_mMovieURL; }

    // ---- state, as the drawing code and tests read it
    float mMovieDuration = 0.0f;  // seconds
    float mMovieTimeScale = 0.0f; // units per second
    int mMovieVolume() const { return m_mMovieVolume; }
    int mStartCount() const { return m_mStartCount; }
    int mLastPlayBackTime() const { return m_mLastPlayBackTime; }
    bool mCastMediaIsAnimating() const { return m_mCastMediaIsAnimating; }
    bool mMovieHasToBeDrawn() const { return m_mMovieHasToBeDrawn; }
    // Pictures uploaded to the GL texture so far.
    int uploadCount() const { return mUploads; }

    // Set by the movie each time it has a new picture for the texture.
    static void MovieDrawingCompleteProc(GVGLTexMovie* texture);

    // ---- the rules, as plain functions
    // Where the movie goes for a user's time t (seconds): in units of the
    // time scale, value = t x scale / resample + startAt x scale; with
    // autoRepeat, the whole units wrap by the duration in whole units
    // (unless that is below one unit), the fraction is kept; the answer is
    // truncated toward zero. A resample factor that is not above 0 counts
    // as 1.
    static double MovieTimeValue(double seconds, double startAt, double timeScale, double duration,
                                 bool autoRepeat, double resampleFactor);

    struct TextureLayout {
        QSize picture;       // the size pictures are decoded at
        int texWidth = 0;    // powers of two
        int texHeight = 0;
        float ratioWidth = 1.0f;
        float ratioHeight = 1.0f;
        bool valid = false;  // false: no texture can hold the picture
    };
    // The texture for a picture of `natural` size on a renderer whose
    // maximum texture side is maxTextureSize.
    static TextureLayout TextureLayoutForMovie(QSize natural, int maxTextureSize);

    // How movies opened from now on are played (tests give a hand-driven
    // clock and a silent sound output). outputSize is the texture's own; a
    // maxSide above 0 caps the texture's sides below the renderer's
    // maximum.
    static void SetPlayerOptions(const platform::MoviePlayerOptions& options);
    static platform::MoviePlayerOptions PlayerOptions();

private:
    void InitVariables();
    bool LoadMovie();
    bool LoadMovieAfterStreaming();
    bool CreateOffscreenGWorld();
    void RemoveMovie();
    void ReleaseAllObjects();
    void DeleteTextureName();
    // Uploads the held picture when there is a new one.
    void updateTexture();
    // Uploads the held picture, whatever the state.
    void UploadBuffer();
    // Takes the movie's newest picture, if it has one for the texture.
    void PollFrame();
    // Positions the movie at a value of its time scale.
    void SetMovieTimeValue(double value);
    QString AbsoluteMoviePath(const QString& path) const;

    QUrl m_mMovieURL;
    float m_mStartAt = 0.0f;
    bool m_mAutoRepeat = true;
    bool m_mDontRestartWhenLoop = false;
    std::unique_ptr<platform::MoviePlayer> mQTMovie;
    int m_mMovieVolume = 255;
    QSize mOriginalRect; // the natural size, then the texture's
    int m_mStartCount = 0;
    int m_mLastPlayBackTime = -1;
    bool m_mCastMediaIsAnimating = false;
    QImage mBuffer;      // the picture the texture shows (RGBA, rows top first)
    bool mTextureMade = false;
    bool m_mMovieHasToBeDrawn = true;
    int mUploads = 0;
};
