#include "Classes/Objects/GVGLTexMovie.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Objects/GVGLTexImage.h"
#include "Classes/Objects/TextureBindingGuard.h"
#include "Platform/Media/MovieReader.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThread>
#include <QWindow>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace {


// Clears a region of the bound 2D texture to transparent black, a strip of
// rows at a time so that no large block is ever allocated.
void zeroRegion(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    constexpr size_t kStripBytes = size_t(4) << 20;
    const size_t rowBytes = size_t(width) * 4;
    const int rows = static_cast<int>(std::clamp<size_t>(kStripBytes / rowBytes, 1, size_t(height)));
    const std::vector<uint8_t> zeros(rowBytes * size_t(rows), 0);
    TextureBindingGuard::SetUnpack(0);
    for (int r = 0; r < height; r += rows) {
        const int n = std::min(rows, height - r);
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y + r, width, n, GL_RGBA, GL_UNSIGNED_BYTE, zeros.data());
    }
}

// The largest power of two that is not above limit (0 for a limit below 1).
int powerOfTwoWithin(int limit)
{
    if (limit < 1)
        return 0;
    int p = 1;
    while (p <= limit / 2)
        p *= 2;
    return p;
}

// Opens the movie's readers on a worker thread while this thread goes on
// delivering events, so that the loading window's Cancel is seen while a
// slow file is probed: it raises the cancel flag and the open returns at
// once. As between the sprites of a load, only the modal loading window
// takes user input meanwhile.
platform::MovieSources openSourcesWhileEventsRun(const QString& file, const platform::MoviePlayerOptions& options)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return platform::MoviePlayer::openSources(file, options);
    platform::MovieSources sources;
    QEventLoop loop;
    std::thread worker([&sources, &loop, file, options] {
        sources = platform::MoviePlayer::openSources(file, options);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    const bool modal = qobject_cast<QGuiApplication*>(app) && QGuiApplication::modalWindow();
    loop.exec(modal ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    worker.join();
    return sources;
}

platform::MoviePlayerOptions& playerOptions()
{
    static platform::MoviePlayerOptions options;
    return options;
}

// The largest texture side for movies: the renderer's maximum, or the
// player options' maxSide when that is smaller.
int textureSideLimit()
{
    int limit = GVGLTexture::MaxTextureSize();
    const int cap = playerOptions().maxSide;
    if (cap > 0 && (limit <= 0 || cap < limit))
        limit = cap;
    return limit;
}

} // namespace

// ---------------------------------------------------------------------------
// Rules

double GVGLTexMovie::MovieTimeValue(double seconds, double startAt, double timeScale, double duration,
                                    bool autoRepeat, double resampleFactor)
{
    const double s = std::isfinite(timeScale) && timeScale > 0.0 ? timeScale : 0.0;
    const double r = std::isfinite(resampleFactor) && resampleFactor > 0.0 ? resampleFactor : 1.0;
    double value = seconds * s / r + startAt * s;
    if (!std::isfinite(value))
        return 0.0;
    // User times come as floats: a time meant to fall on a picture's first
    // unit can come out a hair below it (0.7f is 0.6999999881) and would
    // truncate to the unit before, showing the previous picture. Allow for
    // the rounding of a float before truncating.
    const double slack = std::abs(value) * 0x1p-23 + 1e-9;
    value += value >= 0.0 ? slack : -slack;
    // Whole units stay exact in a double up to 2^53.
    constexpr double kLimit = 0x1p53;
    value = std::clamp(value, -kLimit, kLimit);
    if (autoRepeat) {
        const double n = std::trunc(value);
        const double d = std::isfinite(duration) ? std::trunc(std::clamp(duration * s, 0.0, kLimit)) : 0.0;
        // A movie shorter than one unit is not wrapped: there is nothing to
        // wrap by.
        if (d >= 1.0)
            value = (value - n) + std::fmod(n, d);
    }
    return std::trunc(value);
}

GVGLTexMovie::TextureLayout GVGLTexMovie::TextureLayoutForMovie(QSize natural, int maxTextureSize)
{
    TextureLayout layout;
    const int maxSide = powerOfTwoWithin(maxTextureSize);
    if (natural.width() < 1 || natural.height() < 1 || maxSide < 1)
        return layout;
    layout.picture = platform::MovieReader::sizeWithin(natural, maxSide);
    if (layout.picture.isEmpty())
        return layout;
    layout.texWidth = NextPowerOf2MaxTexture(layout.picture.width(), maxSide);
    layout.texHeight = NextPowerOf2MaxTexture(layout.picture.height(), maxSide);
    const size_t bytes = GVGLTexImage::CheckedBytes(layout.texWidth, layout.texHeight, 4, 1);
    if (bytes == 0 || bytes > kMaxTextureBytes)
        return layout;
    layout.ratioWidth = static_cast<float>(layout.picture.width()) / static_cast<float>(layout.texWidth);
    layout.ratioHeight = static_cast<float>(layout.picture.height()) / static_cast<float>(layout.texHeight);
    layout.valid = true;
    return layout;
}

void GVGLTexMovie::SetPlayerOptions(const platform::MoviePlayerOptions& options)
{
    playerOptions() = options;
}

platform::MoviePlayerOptions GVGLTexMovie::PlayerOptions()
{
    return playerOptions();
}

void GVGLTexMovie::MovieDrawingCompleteProc(GVGLTexMovie* texture)
{
    if (texture)
        texture->m_mMovieHasToBeDrawn = true;
}

// ---------------------------------------------------------------------------
// Opening and closing

GVGLTexMovie::GVGLTexMovie() = default;

GVGLTexMovie::~GVGLTexMovie()
{
    ReleaseAllObjects();
}

std::unique_ptr<GVGLTexMovie> GVGLTexMovie::Create(const QString& path, ANDocumentHost* mainObj)
{
    auto texture = std::make_unique<GVGLTexMovie>();
    if (!texture->initWithMoviePath(path, mainObj))
        return nullptr;
    return texture;
}

bool GVGLTexMovie::initWithMoviePath(const QString& path, ANDocumentHost* mainObj)
{
    ReleaseAllObjects();
    SetMainObj(mainObj);
    m_texKind = kKindTimeBased;
    texMediaPath = path;
    m_texOriginalWidth = m_texOriginalHeight = 0;
    m_texWidth = m_texHeight = 0;
    m_texRatioWidth = m_texRatioHeight = 1.0f;
    texSize = QSizeF();
    m_mThumbnail = QImage();
    mMovieDuration = 0.0f;
    mMovieTimeScale = 0.0f;
    const QString absolute = AbsoluteMoviePath(path);
    m_mMovieURL = absolute.isEmpty() ? QUrl() : QUrl::fromLocalFile(absolute);
    InitVariables();
    if (!LoadMovie()) {
        ReleaseAllObjects();
        return false;
    }
    return true;
}

bool GVGLTexMovie::ReloadMovieTextureWithMoviePath(const QString& path, ANDocumentHost* mainObj)
{
    SetMainObj(mainObj);
    return initWithMoviePath(path, mainObj);
}

QString GVGLTexMovie::AbsoluteMoviePath(const QString& path) const
{
    const QString absolute = ResolvedMediaPath(path);
    if (absolute.isEmpty())
        return QString();
    // Links to the movie are followed.
    const QString canonical = QFileInfo(absolute).canonicalFilePath();
    return canonical.isEmpty() ? absolute : canonical;
}

void GVGLTexMovie::InitVariables()
{
    m_mStartCount = 0;
    m_mCastMediaIsAnimating = false;
    m_mMovieHasToBeDrawn = true;
    m_mMovieVolume = 255;
    m_mStartAt = 0.0f;
    m_mAutoRepeat = true;
    m_mDontRestartWhenLoop = false;
    m_mLastPlayBackTime = -1;
    m_texSourceChannels = kRGBA8;
    m_mTexTarget = kTexture2D;
}

bool GVGLTexMovie::LoadMovie()
{
    RemoveMovie();
    const QString file = m_mMovieURL.toLocalFile();
    platform::MoviePlayerOptions options = playerOptions();
    options.outputSize = QSize();
    // Pictures too large for the renderer are scaled while they are
    // converted, so no texture is ever asked beyond its limit.
    options.maxSide = powerOfTwoWithin(textureSideLimit());
    ANDocumentHost* host = mMainObj();
    options.cancel = host && host->mDocObj() ? host->mDocObj()->MediaOpenCancelToken() : platform::CancelToken();
    platform::MediaError error;
    if (file.isEmpty()) {
        error.kind = platform::MediaErrorKind::NotFound;
        error.message = QStringLiteral("There is no movie file at “%1”.").arg(texMediaPath);
    } else if (options.cancel) {
        platform::MovieSources sources = openSourcesWhileEventsRun(file, options);
        // A load cancelled meanwhile wants no movie, however far it got.
        if (platform::isRaised(options.cancel)) {
            error.kind = platform::MediaErrorKind::Cancelled;
            error.message = QStringLiteral("Opening “%1” was cancelled.").arg(texMediaPath);
        } else {
            mQTMovie = platform::MoviePlayer::open(std::move(sources), &error, options);
        }
    } else {
        mQTMovie = platform::MoviePlayer::open(file, &error, options);
    }
    if (!mQTMovie) {
        qWarning("Error mQTMovie initWithURL: %s (%s)", qPrintable(file.isEmpty() ? texMediaPath : file),
                 qPrintable(error.message));
        return false;
    }
    return LoadMovieAfterStreaming();
}

bool GVGLTexMovie::LoadMovieAfterStreaming()
{
    mMovieTimeScale = static_cast<float>(mQTMovie->timeScale());
    mMovieDuration = static_cast<float>(mQTMovie->duration());
    if (!(mMovieDuration > 0.0f))
        return false;
    const QSize natural = mQTMovie->hasVideo() ? mQTMovie->naturalSize() : QSize();
    m_texOriginalWidth = std::max(0, natural.width());
    m_texOriginalHeight = std::max(0, natural.height());
    mOriginalRect = QSize(m_texOriginalWidth, m_texOriginalHeight);
    mQTMovie->setVolume(static_cast<float>(m_mMovieVolume) / 255.0f);

    // The first picture, decoded while the movie opened.
    PollFrame();
    m_mLastPlayBackTime = -1;
    m_mMovieHasToBeDrawn = true;
    // A sound alone: no picture, no thumbnail, no texture.
    if (m_texOriginalWidth == 0 || m_texOriginalHeight == 0)
        return true;

    MakeThumbnail(mBuffer, QSizeF(kThumbnailSide, kThumbnailSide));
    if (!CreateOffscreenGWorld()) {
        qWarning("Error mQTMovie CreateOffscreenGWorld: %s", qPrintable(m_mMovieURL.toLocalFile()));
        return false;
    }
    UploadBuffer();
    m_mLastPlayBackTime = -1;
    m_mMovieHasToBeDrawn = true;
    return true;
}

bool GVGLTexMovie::CreateOffscreenGWorld()
{
    m_mTexTarget = kTexture2D;
    const TextureLayout layout =
        TextureLayoutForMovie(QSize(m_texOriginalWidth, m_texOriginalHeight), textureSideLimit());
    if (!layout.valid) {
        qWarning("GVGLTexMovie:CreateOffscreenGWorld:GL_TEXTURE_2D. Can't malloc() memory for mPointer %d, %d",
                 m_texOriginalWidth, m_texOriginalHeight);
        return false;
    }
    m_texWidth = layout.texWidth;
    m_texHeight = layout.texHeight;
    texSize = QSizeF(m_texWidth, m_texHeight);
    m_texRatioWidth = layout.ratioWidth;
    m_texRatioHeight = layout.ratioHeight;
    mOriginalRect = QSize(m_texWidth, m_texHeight);
    if (mQTMovie->outputSize() != layout.picture) {
        qWarning("GVGLTexMovie: pictures come at %d x %d, the texture expects %d x %d",
                 mQTMovie->outputSize().width(), mQTMovie->outputSize().height(), layout.picture.width(),
                 layout.picture.height());
        return false;
    }

    SharedContextScope scope;
    if (!scope.isValid()) {
        qWarning("GVGLTexMovie:CreateOffscreenGWorld. No OpenGL context for a %d x %d texture", m_texWidth,
                 m_texHeight);
        return false;
    }
    TextureBindingGuard::ClearErrors();
    TextureBindingGuard guard;
    // Ask the renderer whether it can hold the texture before making it.
    glTexImage2D(GL_PROXY_TEXTURE_2D, 0, GL_RGBA8, m_texWidth, m_texHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLint proxyWidth = 0;
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &proxyWidth);
    if (proxyWidth == 0) {
        qWarning("GVGLTexMovie:CreateOffscreenGWorld. The renderer refuses a %d x %d texture", m_texWidth,
                 m_texHeight);
        return false;
    }
    if (m_mTexBind == 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        m_mTexBind = name;
    }
    glBindTexture(GL_TEXTURE_2D, m_mTexBind);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The wrap recorded in texWrap is the one GL has, so that users that
    // compare before setting it never draw with another.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, m_texWrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, m_texWrap);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_PRIORITY, 1.0f);
    TextureBindingGuard::SetUnpack(0);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(m_texSourceChannels), m_texWidth, m_texHeight, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    // Outside the picture the texture is transparent black, as a cleared
    // buffer would be; the picture itself is uploaded next.
    const int pw = layout.picture.width();
    const int ph = layout.picture.height();
    zeroRegion(pw, 0, m_texWidth - pw, ph);
    zeroRegion(0, ph, m_texWidth, m_texHeight - ph);
    const GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        qWarning("GVGLTexMovie:CreateOffscreenGWorld. glTexImage2D failed with error 0x%x", err);
        return false;
    }
    mTextureMade = true;
    return true;
}

void GVGLTexMovie::RemoveMovie()
{
    if (mQTMovie) {
        mQTMovie->stop();
        mQTMovie.reset();
    }
    mBuffer = QImage();
    mTextureMade = false;
    m_mCastMediaIsAnimating = false;
    m_mStartCount = 0;
}

void GVGLTexMovie::DeleteTextureName()
{
    DeleteGLTextureName();
    mTextureMade = false;
}

void GVGLTexMovie::ReleaseAllObjects()
{
    RemoveMovie();
    // Without a movie the texture draws nothing: its GL name goes too.
    DeleteTextureName();
    m_mMovieURL = QUrl();
}

// ---------------------------------------------------------------------------
// Playing

void GVGLTexMovie::StartMedia(const ExportMode* exporting)
{
    if (!AnimateMediaOn())
        return;
    ++m_mStartCount;
    if (m_mCastMediaIsAnimating)
        return;
    // While exporting the movie is stepped by SetMediaTime instead.
    if (mQTMovie && !exporting)
        mQTMovie->play();
    m_mLastPlayBackTime = -1;
    m_mCastMediaIsAnimating = true;
    m_mMovieHasToBeDrawn = true;
}

void GVGLTexMovie::StopMedia()
{
    --m_mStartCount;
    if (m_mStartCount > 0)
        return;
    m_mStartCount = 0;
    m_mCastMediaIsAnimating = false;
    m_mMovieHasToBeDrawn = false;
    if (mQTMovie)
        mQTMovie->stop();
    m_mLastPlayBackTime = -1;
}

void GVGLTexMovie::SetMediaTime(float seconds, const ExportMode* exporting)
{
    if (!mQTMovie || !AnimateMediaOn())
        return;
    if (exporting) {
        // One seek per exported frame, however many users ask.
        const int clock = PlayBackTime();
        if (clock == m_mLastPlayBackTime)
            return;
        m_mLastPlayBackTime = clock;
    } else if (m_mCastMediaIsAnimating) {
        return;
    }
    SetMovieTimeValue(MovieTimeValue(seconds, m_mStartAt, mMovieTimeScale, mMovieDuration, m_mAutoRepeat,
                                     ExportResampleFactor(exporting)));
}

void GVGLTexMovie::SetMovieTimeValue(double value)
{
    if (!mQTMovie || !(mMovieTimeScale > 0.0f))
        return;
    platform::MediaError error;
    if (!mQTMovie->setTime(value / static_cast<double>(mMovieTimeScale), &error))
        qWarning("GVGLTexMovie: %s", qPrintable(error.message));
    // A stopped movie has decoded the picture of that time already.
    PollFrame();
}

void GVGLTexMovie::ResetPlayBackTime()
{
    m_mLastPlayBackTime = -1;
}

void GVGLTexMovie::SetMediaVolume(int volume)
{
    m_mMovieVolume = std::clamp(volume, 0, 255);
    if (mQTMovie)
        mQTMovie->setVolume(static_cast<float>(m_mMovieVolume) / 255.0f);
}

void GVGLTexMovie::SetStartAt(float seconds)
{
    m_mStartAt = std::isfinite(seconds) ? seconds : 0.0f;
    m_mLastPlayBackTime = -1;
}

void GVGLTexMovie::updateMovieTexture(const ExportMode* exporting)
{
    if (!mQTMovie)
        return;
    const int clock = PlayBackTime();
    const bool running = AnimationOn();
    // A movie whose users have not started it does not change while the
    // animation plays.
    if (running && !m_mCastMediaIsAnimating)
        return;
    // This frame was uploaded already.
    if (!exporting && m_mLastPlayBackTime == clock)
        return;
    if (running || exporting) {
        if (!m_mDontRestartWhenLoop && clock == 0 && m_mLastPlayBackTime != 0) {
            // The animation looped: back to the start offset.
            const bool done = mQTMovie->isDone();
            const bool wasAnimating = m_mCastMediaIsAnimating;
            m_mCastMediaIsAnimating = false;
            SetMediaTime(0.0f, exporting);
            if (done && AnimateMediaOn()) {
                // Plays again for the users that started it; it counts no
                // new start, or their stops would never bring it to rest.
                if (!exporting)
                    mQTMovie->play();
                m_mLastPlayBackTime = -1;
                m_mCastMediaIsAnimating = true;
                m_mMovieHasToBeDrawn = true;
            } else {
                m_mCastMediaIsAnimating = wasAnimating;
            }
        }
        if (mQTMovie->isDone() && m_mAutoRepeat) {
            SetMovieTimeValue(std::trunc(static_cast<double>(m_mStartAt) * mMovieTimeScale));
            m_mLastPlayBackTime = -1;
            m_mMovieHasToBeDrawn = true;
            if (!exporting)
                mQTMovie->play();
        }
    }
    PollFrame();
    updateTexture();
}

void GVGLTexMovie::PollFrame()
{
    if (!mQTMovie || !mQTMovie->hasVideo())
        return;
    platform::VideoFrame frame = mQTMovie->takeFrame();
    if (frame.isNull())
        return;
    mBuffer = std::move(frame.image);
    MovieDrawingCompleteProc(this);
}

void GVGLTexMovie::updateTexture()
{
    if (!m_mMovieHasToBeDrawn)
        return;
    UploadBuffer();
    m_mLastPlayBackTime = PlayBackTime();
    m_mMovieHasToBeDrawn = false;
}

void GVGLTexMovie::UploadBuffer()
{
    if (!mTextureMade || m_mTexBind == 0 || mBuffer.isNull())
        return;
    if (mBuffer.format() != QImage::Format_RGBA8888)
        mBuffer = mBuffer.convertToFormat(QImage::Format_RGBA8888);
    SharedContextScope scope;
    if (!scope.isValid())
        return;
    TextureBindingGuard guard;
    glBindTexture(GL_TEXTURE_2D, m_mTexBind);
    TextureBindingGuard::SetUnpack(static_cast<int>(mBuffer.bytesPerLine() / 4));
    const int w = std::min(mBuffer.width(), m_texWidth);
    const int h = std::min(mBuffer.height(), m_texHeight);
    // Straight from the decoded picture, which sits at the texture's first
    // row and column; the rest of the texture stays clear.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, mBuffer.constBits());
    ++mUploads;
}
