// A composition file ("qtz") as an animated texture. A composition
// renderer draws the composition at the time the animation clock gives
// into a 512 x 512 picture, which becomes the texture's image; the media
// registry makes this texture instead of a movie texture for composition
// files and shares it the same way. Users treat it like a movie
// (updateMovieTexture before binding, a start offset, a media duration),
// but it has no sound, no playback of its own, no looping and no start
// count: every update renders the clock's frame, at most once per frame.
//
// Nothing renders compositions on this platform: the renderer made by
// platform::CompositionRenderer::create draws a placeholder with the file
// name. The rendered rows run bottom to top in the texture, so users flip
// its y axis for compositions (as the stage background does).
#pragma once

#include "Classes/Objects/GVGLTexture.h"
#include "Platform/Media/CompositionRenderer.h"

#include <QImage>
#include <QString>
#include <QSurfaceFormat>

#include <climits>
#include <memory>

class QOpenGLContext;

class GVGLTexQuartz : public GVGLTexture {
public:
    static constexpr int kSide = 512;
    // A composition has no length of its own; a background that maps one
    // takes this as its movie duration.
    static constexpr float kMediaDuration = 800.0f;
    // mLastFrameDone of a texture whose next update must render.
    static constexpr int kForceRender = -1000;

    GVGLTexQuartz();
    ~GVGLTexQuartz() override;

    // The texture, or null when the path is not a composition, no GL
    // context can be had or the renderer cannot be made (each logged but
    // the first). The path may be relative to the document folder.
    static std::unique_ptr<GVGLTexQuartz> Create(const QString& path, ANDocumentHost* mainObj);
    bool initWithCompositionPath(const QString& path, ANDocumentHost* mainObj) override;
    // Opens the path again into this object after the file was replaced,
    // keeping the start offset; false (no renderer, no GL texture: it draws
    // nothing) when that fails.
    bool ReloadCompositionWithPath(const QString& path, ANDocumentHost* mainObj);

    // Renders the clock's frame when it changed since the last render
    // (for an export, one frame in as many as its resample factor).
    void updateMovieTexture(const ExportMode* exporting) override;
    void SetStartAt(float seconds) override;
    float mStartAt() const override { return m_mStartAt; }
    float mMediaDuration() const override { return kMediaDuration; }

    // The thumbnail: the file's own when it has one, else the rendered
    // picture. The player makes none.
    using GVGLTexture::MakeThumbnail;
    void MakeThumbnail();
    // The format a composition is rendered in (16-bit depth, accelerated).
    static QSurfaceFormat CreatePixelFormat();
    // A renderer for the file; the picture is drawn on the processor, so
    // the context and format only say where it will be shown.
    std::unique_ptr<platform::CompositionRenderer> initWithOpenGLContext(QOpenGLContext* context,
                                                                         const QSurfaceFormat& pixelFormat,
                                                                         const QString& file, bool fromData);

    int mLastFrameDone() const { return m_mLastFrameDone; }
    // The last rendered picture, top row first.
    const QImage& renderedImage() const { return _pixelBuffer; }
    platform::CompositionRenderer* renderer() const { return _renderer.get(); }

private:
    void ReleaseAllObjects();
    int ClockFrame() const;
    QString AbsoluteCompositionPath(const QString& path) const;
    bool IsComposition(const QString& absolutePath) const;
    void Upload();

    QImage _pixelBuffer;
    std::unique_ptr<platform::CompositionRenderer> _renderer;
    QString mAbsolutePath;
    int m_mLastFrameDone = kForceRender;
    float m_mStartAt = 0.0f;
    // While opening, the clock's frame is taken as 0.
    int mClockOverride = INT_MIN;
};
