#include "Classes/Objects/GVGLTexQuartz.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Objects/TextureBindingGuard.h"
#include "Platform/PlayerFlavour.h"

#include <QFileInfo>
#include <QOpenGLContext>

#include <GL/gl.h>

#include <cmath>

GVGLTexQuartz::GVGLTexQuartz() = default;

GVGLTexQuartz::~GVGLTexQuartz()
{
    ReleaseAllObjects();
}

std::unique_ptr<GVGLTexQuartz> GVGLTexQuartz::Create(const QString& path, ANDocumentHost* mainObj)
{
    auto texture = std::make_unique<GVGLTexQuartz>();
    if (!texture->initWithCompositionPath(path, mainObj))
        return nullptr;
    return texture;
}

void GVGLTexQuartz::ReleaseAllObjects()
{
    DeleteGLTextureName();
    _renderer.reset();
    _pixelBuffer = QImage();
    mAbsolutePath.clear();
}

QString GVGLTexQuartz::AbsoluteCompositionPath(const QString& path) const
{
    return ResolvedMediaPath(path);
}

bool GVGLTexQuartz::IsComposition(const QString& absolutePath) const
{
    if (absolutePath.isEmpty())
        return false;
    if (ANDocumentHost* host = mMainObj(); host && host->mANUtilObj())
        return host->mANUtilObj()->isFileQuartz(absolutePath);
    return QFileInfo(absolutePath).suffix().compare(QLatin1String("qtz"), Qt::CaseInsensitive) == 0;
}

bool GVGLTexQuartz::initWithCompositionPath(const QString& path, ANDocumentHost* mainObj)
{
    ReleaseAllObjects();
    SetMainObj(mainObj);
    if (path.isEmpty()) {
        qWarning("GVGLTexQuartz Error. path is \"%s\", path lenght %d", qPrintable(path), int(path.size()));
        return false;
    }
    const QString absolute = AbsoluteCompositionPath(path);
    if (!IsComposition(absolute))
        return false;

    // The texture lives in the stage views' share group.
    SharedContextScope scope;
    if (!scope.isValid()) {
        qWarning("GVGLTexQuartz Error. _textureContext == nil");
        return false;
    }

    m_texKind = kKindTimeBased;
    m_mTexTarget = kTexture2D;
    m_texWidth = m_texHeight = kSide;
    m_texOriginalWidth = m_texOriginalHeight = kSide;
    texSize = QSizeF(kSide, kSide);
    m_texRatioWidth = m_texRatioHeight = 1.0f;
    m_texSourceChannels = kRGBA;
    m_mStartAt = 0.0f;
    texMediaPath = path;
    mAbsolutePath = absolute;
    m_texWrap = m_mTexTarget == kTextureRectangle ? kClampToEdge : GL_REPEAT;

    _pixelBuffer = QImage(kSide, kSide, QImage::Format_RGBA8888_Premultiplied);
    if (_pixelBuffer.isNull()) {
        qWarning("Cannot create OpenGL pixel buffer");
        ReleaseAllObjects();
        return false;
    }
    _renderer = initWithOpenGLContext(QOpenGLContext::currentContext(), CreatePixelFormat(), absolute, false);
    if (!_renderer) {
        qWarning("Cannot create QCRenderer");
        ReleaseAllObjects();
        return false;
    }

    {
        TextureBindingGuard guard;
        GLuint name = 0;
        glGenTextures(1, &name);
        m_mTexBind = name;
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, m_texWrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, m_texWrap);
        TextureBindingGuard::SetUnpack(0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }

    // The first picture and the thumbnail are made at the animation's
    // start, whatever the clock shows now.
    mClockOverride = 0;
    m_mLastFrameDone = kForceRender;
    updateMovieTexture(nullptr);
    MakeThumbnail();
    m_mLastFrameDone = kForceRender;
    updateMovieTexture(nullptr);
    mClockOverride = INT_MIN;
    return true;
}

bool GVGLTexQuartz::ReloadCompositionWithPath(const QString& path, ANDocumentHost* mainObj)
{
    const float startAt = m_mStartAt;
    if (!initWithCompositionPath(path, mainObj)) {
        texMediaPath = path;
        return false;
    }
    SetStartAt(startAt);
    return true;
}

QSurfaceFormat GVGLTexQuartz::CreatePixelFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setDepthBufferSize(16);
    format.setSwapBehavior(QSurfaceFormat::SingleBuffer);
    return format;
}

std::unique_ptr<platform::CompositionRenderer> GVGLTexQuartz::initWithOpenGLContext(QOpenGLContext*,
                                                                                    const QSurfaceFormat&,
                                                                                    const QString& file, bool)
{
    QString error;
    std::unique_ptr<platform::CompositionRenderer> renderer = platform::CompositionRenderer::create(file, &error);
    if (!renderer && !error.isEmpty())
        qWarning("GVGLTexQuartz: %s", qPrintable(error));
    return renderer;
}

void GVGLTexQuartz::MakeThumbnail()
{
    if (platform::isPlayer())
        return;
    QImage thumbnail;
    if (ANDocumentHost* host = mMainObj(); host && host->mANUtilObj())
        thumbnail = host->mANUtilObj()->GetThumbnailFromFile(mAbsolutePath, texSize);
    if (thumbnail.isNull())
        thumbnail = ANUtilities::GetThumbnailFromImage(_pixelBuffer, texSize);
    if (!thumbnail.isNull())
        m_mThumbnail = thumbnail;
}

void GVGLTexQuartz::SetStartAt(float seconds)
{
    m_mStartAt = std::isfinite(seconds) ? seconds : 0.0f;
    m_mLastFrameDone = kForceRender;
}

int GVGLTexQuartz::ClockFrame() const
{
    return mClockOverride != INT_MIN ? mClockOverride : PlayBackTime();
}

void GVGLTexQuartz::updateMovieTexture(const ExportMode* exporting)
{
    if (!_renderer || _pixelBuffer.isNull())
        return;
    const int clock = ClockFrame();
    if (clock == m_mLastFrameDone)
        return;
    if (exporting) {
        // With a resample factor of n, one export frame in n renders. A
        // factor below 1 would give no n: every frame renders then.
        const double factor = std::trunc(exporting->resampleFactor());
        const long long n = factor >= 1.0 ? static_cast<long long>(std::min(factor, 1e9)) : 1;
        const long long k = static_cast<long long>(exporting->frameCounter()) - 1;
        if (((k % n) + n) % n != 0)
            return;
    }
    _pixelBuffer.fill(Qt::transparent);
    const double t = clock / ExportResampleFactor(exporting) / 60.0 + static_cast<double>(m_mStartAt);
    if (!_renderer->render(t, _pixelBuffer))
        qWarning("GVGLTexQuartz: the composition could not be rendered at %g s", t);
    Upload();
    m_mLastFrameDone = clock;
}

void GVGLTexQuartz::Upload()
{
    if (m_mTexBind == 0)
        return;
    SharedContextScope scope;
    if (!scope.isValid())
        return;
    // Rows bottom to top, as a rendered GL picture has them.
    const QImage rows = _pixelBuffer.mirrored(false, true);
    TextureBindingGuard guard;
    glBindTexture(GL_TEXTURE_2D, m_mTexBind);
    TextureBindingGuard::SetUnpack(static_cast<int>(rows.bytesPerLine() / 4));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, rows.constBits());
}
