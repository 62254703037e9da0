// Offscreen rendering for the export (one frame or tiles of a larger
// one), and the two captures: the current frame and a preview at time 0.
#include "Classes/Stage/GVGLView.h"

#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/AnimoraAdditions.h"
#include "Platform/TimingTrace.h"

#include <QDebug>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <GL/gl.h>

#include <algorithm>
#include <utility>


namespace {

constexpr GLenum kOffscreenMultisampleFilterHintNV = 0x8534;

QOpenGLExtraFunctions* offscreenExtra()
{
    QOpenGLContext* c = QOpenGLContext::currentContext();
    return c ? c->extraFunctions() : nullptr;
}

// The render size of a request: a "{w, h}" string, an array [w, h] or a
// dictionary with "width" and "height".
QSizeF offscreenSizeOf(const platform::Value& v)
{
    if (v.isString())
        return AnimoraAdditions::SizeFromString(v.toString());
    if (v.isArray() && v.toArray().size() >= 2)
        return QSizeF(v.toArray()[0].doubleValue(), v.toArray()[1].doubleValue());
    if (v.isDict())
        return QSizeF(platform::dictGet(v.toDict(), QStringLiteral("width")).doubleValue(),
                      platform::dictGet(v.toDict(), QStringLiteral("height")).doubleValue());
    return QSizeF();
}

QString offscreenSizeText(const QSizeF& s)
{
    return QStringLiteral("{%1, %2}").arg(s.width()).arg(s.height());
}

// Bytes a read of w x h RGBA pixels writes with the current pack state.
size_t offscreenBytesForRead(int w, int h)
{
    GLint alignment = 4, rowLength = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    const size_t pixelsPerRow = static_cast<size_t>(rowLength > 0 ? rowLength : w);
    size_t stride = pixelsPerRow * 4;
    const size_t a = static_cast<size_t>(std::max(1, int(alignment)));
    stride = (stride + a - 1) / a * a;
    if (h <= 0 || w <= 0)
        return 0;
    return stride * static_cast<size_t>(h - 1) + static_cast<size_t>(w) * 4;
}

// Whether the export can draw into multisampled render buffers (a
// context must be current).
bool exportMultisampleSupported()
{
    return GVGLManager::OpenGLExtensionIsSupported("GL_EXT_framebuffer_multisample")
           || GVGLManager::OpenGLExtensionIsSupported("GL_ARB_framebuffer_object");
}

// A software renderer compiles its multisample resolve the first time one
// runs, tens of milliseconds: done on buffers of a few pixels while the
// export's are still being made, not in its first frame. Sides that are
// no power of two, as frames' are: a renderer may compile those apart.
void warmMultisampleResolve(QOpenGLExtraFunctions* f, int samples)
{
    constexpr int kWidth = 18, kHeight = 10;
    GLuint fbos[2] = {0, 0}, rbos[2] = {0, 0};
    f->glGenFramebuffers(2, fbos);
    f->glGenRenderbuffers(2, rbos);
    f->glBindRenderbuffer(GL_RENDERBUFFER, rbos[0]);
    f->glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, kWidth, kHeight);
    f->glBindRenderbuffer(GL_RENDERBUFFER, rbos[1]);
    f->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    for (int i = 0; i < 2; ++i) {
        f->glBindFramebuffer(GL_FRAMEBUFFER, fbos[i]);
        f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rbos[i]);
    }
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, fbos[0]);
    f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbos[1]);
    f->glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glFinish();
    f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    f->glDeleteFramebuffers(2, fbos);
    f->glDeleteRenderbuffers(2, rbos);
    while (glGetError() != GL_NO_ERROR) {
    }
}

} // namespace

unsigned GVGLView::CheckGLError(const QString& label)
{
    if (!QOpenGLContext::currentContext())
        return 0;
    const GLenum err = glGetError();
    if (err != GL_NO_ERROR)
        qWarning().noquote() << QStringLiteral("glGetError %1 ••••••••• 0x%2").arg(label).arg(err, 0, 16).toUpper();
    return err;
}

QString GVGLView::FBOStatusMessage(unsigned status, const QString& label)
{
    const QString hex = QString::number(status, 16).toUpper();
    const auto m = [&](const char* text) { return QStringLiteral("%1 FBO Error 0x%2: ").arg(label, hex) + QLatin1String(text); };
    switch (status) {
    case 0x8CD5: return QString();
    case 0x8CD6: return m("Incomplete attachment. (GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT)(FBO - 820)");
    case 0x8CD7:
        return m("Incomplete missing attachment. (GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT)(FBO - 820)");
    case 0x8CD9: return m("Incomplete dimensions. (GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT)(FBO - 820)");
    case 0x8CDA: return m("Incomplete formats. (GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT)(FBO - 820)");
    case 0x8CDB: return m("Incomplete draw buffer. (GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT)(FBO - 820)");
    case 0x8CDC: return m("Incomplete read buffer. (GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT)(FBO - 820)");
    case 0x8CDD:
        return m("Format is unsupported by the video hardware. (GL_FRAMEBUFFER_UNSUPPORTED_EXT)(FBO - 820)");
    case 0x8D56: return m("Incomplete multisample buffer. (GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE_EXT)(FBO - 820)");
    default:
        return m("Some video driver error or programming error occured. Framebuffer object status is invalid. "
                 "(FBO - 823)");
    }
}

void GVGLView::CheckFBOStatus(unsigned status, const QString& label)
{
    const QString message = FBOStatusMessage(status, label);
    if (!message.isEmpty())
        qWarning().noquote() << message;
}

bool GVGLView::CreateFBO(platform::Dict& request)
{
    const QSizeF size = offscreenSizeOf(platform::dictGet(request, QStringLiteral("fboSize")));
    m_mTileForExport = platform::dictGet(request, QStringLiteral("mViewportTiled")).boolValue();
    mTileScaleX = platform::dictGet(request, QStringLiteral("mTileScaleX")).floatValue();
    mTileScaleY = platform::dictGet(request, QStringLiteral("mTileScaleY")).floatValue();
    mTileOffsetX = mTileOffsetY = 0.0f;
    mOldViewportWidth = m_mViewportWidth;
    mOldViewportHeight = m_mViewportHeight;
    const int w = std::max(1, gvcamera::WholePart(size.width()));
    const int h = std::max(1, gvcamera::WholePart(size.height()));
    request.erase(QStringLiteral("fboDone"));

    QMutexLocker lock(&mLock);
    const platform::gl::ScopedContext self = SetSelfContext();
    if (!self.isValid())
        return false;
    QOpenGLExtraFunctions* f = offscreenExtra();
    GLint previousFramebuffer = 0, previousRenderbuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);
    const auto restoreBindings = [&] {
        f->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
        f->glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer));
    };
    // Buffers made ahead for this size are taken; others go.
    std::unique_ptr<PreparedFBOBuffers> prepared = std::move(mPreparedFBO);
    ReleaseFBO();
    mOldViewportWidth = m_mViewportWidth;
    mOldViewportHeight = m_mViewportHeight;
    m_mTileForExport = platform::dictGet(request, QStringLiteral("mViewportTiled")).boolValue();

    const int samples = std::max(1, gAntialiasSamples);
    if (prepared) {
        if (!prepared->finished() && exportMultisampleSupported())
            warmMultisampleResolve(f, samples);
        prepared->wait();
        if (prepared->width != w || prepared->height != h || prepared->samples != samples) {
            mPreparedFBO = std::move(prepared);
            DropPreparedFBOBuffers();
        }
    }
    // A buffer made ahead is taken (its name in `prepared` cleared); those
    // left there at the end go.
    const auto makeBuffer = [&](GLuint& name, int samples, GLenum format, const char* label, GLuint* ahead,
                                bool aheadWell) {
        if (ahead && *ahead) {
            // Bound here once, so this context sees the storage the other made.
            name = std::exchange(*ahead, 0);
            f->glBindRenderbuffer(GL_RENDERBUFFER, name);
            if (aheadWell)
                return true;
            qWarning("%s: the render buffer made ahead has no storage", label);
            return false;
        }
        f->glGenRenderbuffers(1, &name);
        f->glBindRenderbuffer(GL_RENDERBUFFER, name);
        if (samples > 0)
            f->glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
        else
            f->glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
        glFinish();
        return CheckGLError(QString::fromLatin1(label)) == GL_NO_ERROR;
    };
    const bool multisample = exportMultisampleSupported();
    bool ok = multisample;
    if (!multisample)
        qWarning("GL_EXT_framebuffer_multisample not supported. We export through the glView");
    if (ok) {
        while (glGetError() != GL_NO_ERROR) {
        }
        CheckGLError(QStringLiteral("CreateFBO START"));
        f->glGenFramebuffers(1, &mMultiSampleFBO);
        f->glBindFramebuffer(GL_FRAMEBUFFER, mMultiSampleFBO);
        ok = makeBuffer(mMultiSampleRBOColor, samples, GL_RGBA8, "CreateFBO mMultiSampleRBOColor",
                        prepared ? &prepared->multiSampleColor : nullptr, prepared && prepared->multiSampleColorMade)
             && makeBuffer(mMultiSampleRBODepth, samples, GL_DEPTH_COMPONENT24, "CreateFBO mMultiSampleRBODepth",
                           prepared ? &prepared->multiSampleDepth : nullptr,
                           prepared && prepared->multiSampleDepthMade);
        if (ok) {
            f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mMultiSampleRBOColor);
            f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mMultiSampleRBODepth);
            if (GVGLManager::OpenGLExtensionIsSupported("GL_NV_multisample_filter_hint"))
                glHint(kOffscreenMultisampleFilterHintNV, GL_NICEST);
            const GLenum status = f->glCheckFramebufferStatus(GL_FRAMEBUFFER);
            CheckFBOStatus(status, QStringLiteral("MultiSample"));
            ok = status == GL_FRAMEBUFFER_COMPLETE;
        }
    }
    // The resolve target; also the whole target of the path without
    // multisampling, which still renders offscreen at the requested size
    // and is then the only one that needs depth.
    bool single = true;
    {
        f->glGenFramebuffers(1, &mFBO);
        f->glBindFramebuffer(GL_FRAMEBUFFER, mFBO);
        single = makeBuffer(mRBOColor, 0, GL_RGBA8, "glRenderbufferStorageEXT mRBOColor",
                            prepared ? &prepared->color : nullptr, prepared && prepared->colorMade)
                 && (ok || makeBuffer(mRBODepth, 0, GL_DEPTH_COMPONENT24, "glRenderbufferStorageEXT mRBODepth",
                                      nullptr, false));
        if (single) {
            f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mRBOColor);
            if (mRBODepth)
                f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mRBODepth);
            const GLenum status = f->glCheckFramebufferStatus(GL_FRAMEBUFFER);
            CheckFBOStatus(status, QStringLiteral("Normal FBO"));
            single = status == GL_FRAMEBUFFER_COMPLETE;
        }
    }
    if (prepared) {
        unsigned untaken[3] = {prepared->multiSampleColor, prepared->multiSampleDepth, prepared->color};
        deleteRenderbuffers(untaken, 3);
    }
    restoreBindings();
    if (!single) {
        qWarning().noquote() << QStringLiteral("Can't create the FBO (viewportSize %1)").arg(offscreenSizeText(size));
        const bool tiles = m_mTileForExport;
        ReleaseFBO();
        m_mTileForExport = tiles;
        return false;
    }
    mExportWidth = w;
    mExportHeight = h;
    m_mViewportOriginX = m_mViewportOriginY = 0;
    m_mViewportWidth = w;
    m_mViewportHeight = h;
    m_mBoundsViewFactor = static_cast<float>(gvcamera::RatioAtLeastOne(w, h));
    ResetProjection();
    if (!ok) {
        // No multisampled buffers: frames are drawn straight into the
        // single-sample target, still at the requested size.
        qWarning().noquote() << QStringLiteral("Can't create the FBO (viewportSize %1)").arg(offscreenSizeText(size));
        unsigned fbos[1] = {mMultiSampleFBO};
        unsigned rbos[2] = {mMultiSampleRBOColor, mMultiSampleRBODepth};
        deleteFramebuffers(fbos, 1);
        deleteRenderbuffers(rbos, 2);
        mMultiSampleFBO = mMultiSampleRBOColor = mMultiSampleRBODepth = 0;
        mExportThroughView = true;
        return false;
    }
    qInfo().noquote() << QStringLiteral("FBO properly Created (viewportSize %1)").arg(offscreenSizeText(size));
    request[QStringLiteral("fboDone")] = true;
    return true;
}

bool GVGLView::PreparedFBOBuffers::finished() const
{
    return std::all_of(jobs.begin(), jobs.end(), [](const auto& job) { return job->finishedInBackground(); });
}

void GVGLView::PreparedFBOBuffers::wait()
{
    for (const auto& job : jobs)
        job->wait();
}

void GVGLView::PrepareFBOBuffers(const QSize& size)
{
    QMutexLocker lock(&mLock);
    const platform::gl::ScopedContext self = SetSelfContext();
    DropPreparedFBOBuffers();
    if (!self.isValid() || size.isEmpty())
        return;
    auto prepared = std::make_unique<PreparedFBOBuffers>();
    prepared->width = std::max(1, size.width());
    prepared->height = std::max(1, size.height());
    prepared->samples = std::max(1, gAntialiasSamples);
    const bool multisample = exportMultisampleSupported();
    // A software renderer clears every new buffer: tens of megabytes of
    // fresh pages, made here while the document gets ready instead of after.
    const auto make = [&prepared](GLuint* name, bool* made, int samples, GLenum format) {
        prepared->jobs.push_back(std::make_unique<platform::gl::BackgroundJob>(
            [name, made, samples, format, w = prepared->width, h = prepared->height] {
                const platform::timing::Span span("render buffer ahead", samples);
                QOpenGLExtraFunctions* f = offscreenExtra();
                if (!f)
                    return;
                while (glGetError() != GL_NO_ERROR) {
                }
                f->glGenRenderbuffers(1, name);
                f->glBindRenderbuffer(GL_RENDERBUFFER, *name);
                if (samples > 0)
                    f->glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
                else
                    f->glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
                *made = glGetError() == GL_NO_ERROR;
                f->glBindRenderbuffer(GL_RENDERBUFFER, 0);
            }));
    };
    PreparedFBOBuffers* p = prepared.get();
    if (multisample) {
        make(&p->multiSampleColor, &p->multiSampleColorMade, p->samples, GL_RGBA8);
        make(&p->multiSampleDepth, &p->multiSampleDepthMade, p->samples, GL_DEPTH_COMPONENT24);
    }
    make(&p->color, &p->colorMade, 0, GL_RGBA8);
    mPreparedFBO = std::move(prepared);
}

void GVGLView::DropPreparedFBOBuffers()
{
    if (!mPreparedFBO)
        return;
    std::unique_ptr<PreparedFBOBuffers> prepared = std::move(mPreparedFBO);
    prepared->jobs.clear(); // waits for them; a job never run made nothing
    // Names of the share group: deleted from whichever of its contexts is current.
    if (QOpenGLContext* current = QOpenGLContext::currentContext();
        current && platform::gl::belongsToShareGroup(current)) {
        unsigned rbos[3] = {prepared->multiSampleColor, prepared->multiSampleDepth, prepared->color};
        deleteRenderbuffers(rbos, 3);
    }
}

void GVGLView::DrawInFBO(unsigned char* buffer, size_t capacity, const std::function<void()>& whileDrawing)
{
    if (!buffer || !mFBO)
        return;
    const platform::gl::ScopedContext self = SetSelfContext();
    if (!self.isValid())
        return;
    QOpenGLExtraFunctions* f = offscreenExtra();
    GLint draw = 0, read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    const int w = m_mViewportWidth, h = m_mViewportHeight;
    mBoundFBO = mMultiSampleFBO ? mMultiSampleFBO : mFBO;
    f->glBindFramebuffer(GL_FRAMEBUFFER, mBoundFBO);
    {
        const platform::timing::Span span("draw", 0);
        mDrawingIntoBoundFBO = true;
        drawRect();
        mDrawingIntoBoundFBO = false;
        if (whileDrawing) {
            // The renderer's threads draw the frame meanwhile.
            glFlush();
            whileDrawing();
        }
        glFinish();
    }
    const platform::timing::Span span("read", 0);
    f = offscreenExtra();
    if (mMultiSampleFBO) {
        f->glBindFramebuffer(GL_READ_FRAMEBUFFER, mMultiSampleFBO);
        f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mFBO);
        // A resolve over the whole target writes every pixel: clearing it
        // first would only cost a pass over the buffers (a software
        // renderer spends a tenth of the frame on it).
        if (w != mExportWidth || h != mExportHeight)
            glClear(mClearMask);
        f->glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    f->glBindFramebuffer(GL_FRAMEBUFFER, mFBO);
    f->glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Never more rows than the caller's buffer holds.
    int rows = h;
    while (rows > 0 && offscreenBytesForRead(w, rows) > capacity)
        --rows;
    if (rows > 0)
        glReadPixels(0, 0, w, rows, GL_RGBA, GL_UNSIGNED_BYTE, buffer);
    f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
}

void GVGLView::DrawFrameRecordingVolumes()
{
    mRecordingExportVolumes = true;
    const platform::gl::ScopedContext self = SetSelfContext();
    if (self.isValid()) {
        // The tree's pass alone: it draws no pixel (no clear, background
        // or faces), so there is nothing to wait for, resolve or read. It
        // goes to the export's target, or to the view's own while the
        // export's is still being made (drawn whole again before shown).
        GLuint fbo = mFBO;
        if (!fbo && !mExportThroughView && ensureTarget()) {
            fbo = mTarget.fbo;
            mFrameValid = false;
        }
        if (fbo) {
            QOpenGLExtraFunctions* f = offscreenExtra();
            GLint previous = 0;
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
            mBoundFBO = fbo;
            f->glBindFramebuffer(GL_FRAMEBUFFER, mBoundFBO);
            mDrawingIntoBoundFBO = true;
            drawRect();
            mDrawingIntoBoundFBO = false;
            offscreenExtra()->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        } else {
            drawRect();
            glFinish();
            mFrameValid = false;
        }
    }
    mRecordingExportVolumes = false;
}

void GVGLView::ReleaseFBO()
{
    const bool existed = mFBO || mMultiSampleFBO;
    // The buffers belong to the view's context, not to whichever is current.
    const bool current = m_mContext && QOpenGLContext::currentContext() == m_mContext;
    const platform::gl::ScopedContext own =
        (existed || mPreparedFBO) && !current ? OwnContext() : platform::gl::ScopedContext(nullptr, nullptr);
    DropPreparedFBOBuffers();
    if (current || own.isValid()) {
        unsigned fbos[2] = {mFBO, mMultiSampleFBO};
        unsigned rbos[4] = {mRBOColor, mRBODepth, mMultiSampleRBOColor, mMultiSampleRBODepth};
        deleteFramebuffers(fbos, 2);
        deleteRenderbuffers(rbos, 4);
        if (mFBOTexBind)
            glDeleteTextures(1, &mFBOTexBind);
    }
    mFBO = mRBOColor = mRBODepth = mFBOTexBind = 0;
    mMultiSampleFBO = mMultiSampleRBOColor = mMultiSampleRBODepth = 0;
    m_mTileForExport = false;
    mExportThroughView = false;
    if (!existed)
        return;
    // Back to the view's own viewport.
    resetView();
    if ((current || own.isValid()) && GVGLManager::OpenGLExtensionIsSupported("GL_NV_multisample_filter_hint"))
        glHint(kOffscreenMultisampleFilterHintNV, gAntialiasSamples < 6 ? GL_NICEST : GL_FASTEST);
    mFrameValid = false;
}

void GVGLView::SetOffsetX(float x, float y)
{
    mTileOffsetX = x;
    mTileOffsetY = y;
}

void GVGLView::ApplyTileViewport()
{
    glScalef(mTileScaleX, mTileScaleY, 1.0f);
    glTranslatef(-mTileOffsetX, -mTileOffsetY, 0.0f);
}

QImage GVGLView::GetCurrentImageFrame()
{
    // Drawn inside a frame of another view of the document, that view is
    // the document's drawing view again afterwards.
    ANStageView* previousDrawing =
        m_mDocObj && m_mDocObj->mDrawingPass() ? m_mDocObj->mDrawingGLView() : nullptr;
    QImage image;
    // A view may be drawn this way in the middle of another's frame (an
    // export, a preview): that one's context is current again afterwards.
    if (const platform::gl::ScopedContext self = SetSelfContext(); self.isValid()) {
        glFinish();
        mFrameValid = false;
        drawRect();
        image = resolvedFrame();
        // The frame buffers are as large as the viewport's far corner.
        if (!image.isNull() && (image.width() != m_mViewportWidth || image.height() != m_mViewportHeight))
            image = image.copy(m_mViewportOriginX, image.height() - m_mViewportOriginY - m_mViewportHeight,
                               m_mViewportWidth, m_mViewportHeight);
    }
    if (m_mDocObj && previousDrawing && previousDrawing != this) {
        // Unless it was closed meanwhile.
        const std::vector<ANStageView*>& views = m_mDocObj->mGLViewsArray();
        if (std::find(views.begin(), views.end(), previousDrawing) != views.end())
            m_mDocObj->setMDrawingGLView(previousDrawing);
    }
    return image;
}

QImage GVGLView::GetCurrentPictureWithoutEditingMarks()
{
    const bool saved = mPreviewNoOverlays;
    mPreviewNoOverlays = true;
    QImage image = GetCurrentImageFrame();
    mPreviewNoOverlays = saved;
    // The view shows its frame with the marks again.
    mFrameValid = false;
    QOpenGLWidget::update();
    return image;
}

QImage GVGLView::GetPreviewWithSize(const QSize& size)
{
    if (size.width() < 1 || size.height() < 1)
        return QImage();
    const platform::gl::ScopedContext self = SetSelfContext();
    if (!self.isValid())
        return QImage();
    const int* savedTime = m_mPlayBackTimePtr;
    static const int kTimeZero = 0;
    const int savedX = m_mViewportOriginX, savedY = m_mViewportOriginY;
    const int savedW = m_mViewportWidth, savedH = m_mViewportHeight;
    const double savedFactor = m_mBoundsViewFactor;
    if (savedTime)
        m_mPlayBackTimePtr = &kTimeZero;
    // The preview has no icons, TV frame or other editing overlays.
    mPreviewNoOverlays = true;
    m_mViewportOriginX = m_mViewportOriginY = 0;
    m_mViewportWidth = size.width();
    m_mViewportHeight = size.height();
    m_mBoundsViewFactor = static_cast<float>(gvcamera::RatioAtLeastOne(size.width(), size.height()));
    ResetProjection();
    mFrameValid = false;
    drawRect();
    glFinish();
    QImage image = resolvedFrame();
    if (!image.isNull())
        image = image.copy(0, image.height() - size.height(), size.width(), size.height());
    mPreviewNoOverlays = false;
    m_mPlayBackTimePtr = savedTime;
    m_mViewportOriginX = savedX;
    m_mViewportOriginY = savedY;
    m_mViewportWidth = savedW;
    m_mViewportHeight = savedH;
    m_mBoundsViewFactor = savedFactor;
    ResetProjection();
    mFrameValid = false;
    drawRect();
    glFinish();
    return image;
}
