// The base of every texture the stage draws with: still images
// (GVGLTexImage), movies and compositions. It holds what all kinds share
// (GL target and name, sizes, texture-coordinate extent, media path,
// thumbnail, pointers into the play-back clock) and answers every media
// operation with nothing, so scene objects, the background and the
// document's media registry can treat any texture alike.
//
// GL objects live in the share group of the stage views. Code that makes
// or deletes them runs inside a SharedContextScope, which uses the
// current context when it belongs to that group and otherwise a private
// offscreen context of the group, and puts back whatever was current.
#pragma once

#include "Platform/GLContext.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <memory>

class ANDocumentHost;
class ExportMode;

class GVGLTexture {
public:
    // GL enums used by every kind, kept here so headers need no GL header.
    static constexpr unsigned kTexture2D = 0x0DE1;          // GL_TEXTURE_2D
    static constexpr unsigned kTextureRectangle = 0x84F5;   // GL_TEXTURE_RECTANGLE_EXT
    static constexpr unsigned kRGBA = 0x1908;               // GL_RGBA
    static constexpr unsigned kRGBA8 = 0x8058;              // GL_RGBA8
    static constexpr int kClampToEdge = 0x812F;             // GL_CLAMP_TO_EDGE

    // texKind values.
    enum { kKindNone = 0, kKindStill = 1, kKindTimeBased = 2 };

    GVGLTexture();
    virtual ~GVGLTexture();

    GVGLTexture(const GVGLTexture&) = delete;
    GVGLTexture& operator=(const GVGLTexture&) = delete;

    // ---- initialisers: the base only records the controller and answers
    // true; the kinds override the ones they support.
    virtual bool initTexture2DWithImagePath(const QString& path, ANDocumentHost* mainObj);
    virtual bool initTextureRectWithImagePath(const QString& path, ANDocumentHost* mainObj);
    virtual bool initTextureRectWithImages(const QList<QByteArray>& images, ANDocumentHost* mainObj, int bufferTotTex);
    virtual bool initTextureRectWithImage(const QImage& image, ANDocumentHost* mainObj);
    virtual bool initWithCompositionPath(const QString& path, ANDocumentHost* mainObj);

    // Keeps the controller (null forgets it and the clock pointers).
    void SetMainObj(ANDocumentHost* mainObj);
    ANDocumentHost* mMainObj() const { return m_mMainObj; }
    // Points the texture at the clock's current frame and running flag and
    // at the "media play while editing" switch, for owners that keep them
    // as fields. Without them the readers below ask the controller.
    void SetClockPointers(const int* playBackTime, const bool* animationOn, const bool* animateMediaOn);
    // The pointers set above, or else the fields of the controller's
    // document clock as it is now (null without one). They are looked up
    // each time rather than kept, so a texture never holds the address of
    // a clock that was replaced.
    const int* mPlayBackTimePtr() const;
    const bool* mAnimationOnPtr() const;
    const bool* mAnimateMediaOnPtr() const { return m_mAnimateMediaOnPtr; }
    // What time-based kinds read: the clock's current frame (0 without a
    // clock), whether it runs, and whether media play while editing (false
    // without a controller).
    int PlayBackTime() const;
    bool AnimationOn() const;
    bool AnimateMediaOn() const;

    // ---- media operations: nothing on the base and on still images.
    // `exporting` is the export the frame drawn now is for (its draw
    // pass's), null for a frame that is seen: an exported frame steps its
    // movies to the export's time, a seen one lets them play.
    virtual void StartMedia(const ExportMode* exporting) {}
    virtual void StopMedia() {}
    virtual void SetMediaTime(float seconds, const ExportMode* exporting) {}
    virtual void SetMediaVolume(int volume) {}
    virtual void SetStartAt(float seconds) {}
    virtual void SetAutoRepeat(bool autoRepeat) {}
    virtual void SetDontRestartWhenLoop(bool dontRestart) {}
    virtual void updateMovieTexture(const ExportMode* exporting) {}
    virtual void ResetPlayBackTime() {}
    virtual float mStartAt() const { return 0.0f; }
    // The registry keeps these across a reload of a time-based texture.
    virtual bool mAutoRepeat() const { return false; }
    virtual bool mDontRestartWhenLoop() const { return false; }
    // Length in seconds of a time-based texture; still images have none.
    virtual float mMediaDuration() const { return 0.0f; }
    // The GL texture names of the kind, or null when it has none.
    virtual const unsigned* getTexture();

    // ---- accessors
    const QString& mMediaPath() const { return texMediaPath; }
    const QImage& mThumbnail() const { return m_mThumbnail; }
    QSizeF size() const { return texSize; }
    QSizeF OriginalSize() const { return QSizeF(m_texOriginalWidth, m_texOriginalHeight); }

    // Read by scene objects while drawing.
    int texKind() const { return m_texKind; }
    unsigned mTexTarget() const { return m_mTexTarget; }
    unsigned mTexBind() const { return m_mTexBind; }
    unsigned texFormat() const { return m_texFormat; }
    unsigned texSourceChannels() const { return m_texSourceChannels; }
    int texOriginalWidth() const { return m_texOriginalWidth; }
    int texOriginalHeight() const { return m_texOriginalHeight; }
    int texWidth() const { return m_texWidth; }
    int texHeight() const { return m_texHeight; }
    float texRatioWidth() const { return m_texRatioWidth; }
    float texRatioHeight() const { return m_texRatioHeight; }
    // The wrap last applied to the GL texture: one shared texture is set
    // again only when a slot wants another wrap.
    int texWrap() const { return m_texWrap; }
    void setTexWrap(int wrap) { m_texWrap = wrap; }

    // ---- sizes
    // The smallest power of two not below value (1 for 0 or less), halved
    // while above the GL maximum texture size.
    int NextPowerOf2MaxTexture(int value) const;
    static int NextPowerOf2MaxTexture(int value, int maxTextureSize);

    // Replaces the thumbnail with the image fitted aspect-preserving and
    // centred into newSize; a null image keeps the old one. The player
    // makes no thumbnails.
    QImage MakeThumbnail(const QImage& image, QSizeF newSize);

    // ---- GL limits and extensions of the stage's renderer (queried once
    // in the shared context; 0 or false when no GL context can be made).
    static int MaxTextureSize();
    // 0 when the renderer has no rectangle textures.
    static int MaxRectangleTextureSize();
    static bool HasGLExtension(const char* name);
    // Whether name is one whole word of the space-separated list.
    static bool ExtensionInList(const char* list, const char* name);

    // Makes a context of the stage views' share group current for the life
    // of the scope and restores the previous one afterwards.
    using SharedContextScope = platform::gl::SharedContextScope;

protected:
    // ---- shared by the time-based kinds
    // The media path made absolute against the document folder; empty for
    // an empty path or a relative one without a document (never taken
    // relative to the working folder).
    QString ResolvedMediaPath(const QString& path) const;
    // Deletes the GL texture name in the share group (which also unbinds it
    // from every unit) and forgets it.
    void DeleteGLTextureName();
    // The resample factor of the export a frame is drawn for; 1 without
    // one.
    static double ExportResampleFactor(const ExportMode* exporting);

    QImage m_mThumbnail;
    unsigned m_texFormat = kRGBA;
    QSizeF texSize;
    ANDocumentHost* m_mMainObj = nullptr;
    const int* m_mPlayBackTimePtr = nullptr;
    const bool* m_mAnimateMediaOnPtr = nullptr;
    const bool* m_mAnimationOnPtr = nullptr;
    int m_texKind = kKindNone;
    unsigned m_mTexTarget = kTexture2D;
    unsigned m_mTexBind = 0;
    int m_texOriginalWidth = 0;
    int m_texOriginalHeight = 0;
    int m_texWidth = 0;
    int m_texHeight = 0;
    float m_texRatioWidth = 1.0f;
    float m_texRatioHeight = 1.0f;
    QString texMediaPath;
    int m_texWrap = kClampToEdge;
    unsigned m_texSourceChannels = kRGBA;

private:
    struct Limits;
    static const Limits& limits();
};
