// The stage view's set-up, context handling, frame buffers and drawing pass.
#include "Classes/Stage/GVGLView.h"
#include "Classes/Stage/StageCastClasses.h"
#include "Classes/Stage/GVGLCamera.h"
#include "Classes/Stage/GVGLLight.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/Resources.h"

#include "Classes/Objects/ANBackground.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Objects/GVGLSong.h"
#include "Classes/Objects/GVTextureUnitState.h"
#include "Classes/Objects/GeometryHelpers.h"
#include "Classes/Stage/ANIconOnStage.h"
#include "Classes/Stage/GVDragRect.h"
#include "Classes/Stage/GVStaticLights.h"
#include "Classes/Stage/GVStageGesture.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANInspectorSink.h"
#include "Classes/Document/ANNotificationNames.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/ANUndo.h"
#include "Platform/GLContext.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UndoManager.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QDebug>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QScreen>
#include <QSplitter>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstring>

// Both settings are shared by the whole process. gAntialiasSamples is a request that sampleCount
// fits to the renderer. gAntialiasOn also takes the answer, because CreatePixelFormat and
// initializeGL turn it off when the renderer cannot multisample.
bool gAntialiasOn = true;
int gAntialiasSamples = 2;

// Kept outside any GL context, so SetGLParameters can hand the colour to a newly made context, and
// paintGL can fill the widget with it before a frame exists.
float gStageClearColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};

namespace {

const QString& kLoadedNewDocument = ANNotificationNames::LoadedNewDocument;
constexpr GLenum kMultisampleFilterHintNV = 0x8534;

// Null when no context is current, so code that may run without one, such as the binding guard's
// destructor, tests the result first.
QOpenGLExtraFunctions* extra()
{
    QOpenGLContext* c = QOpenGLContext::currentContext();
    return c ? c->extraFunctions() : nullptr;
}

// Needs a current context. The count starts at 0, so a renderer that rejects the query reads as
// one without multisampling. The loop then empties the error queue, so the failed query is not
// blamed on a later call.
int maxSamples()
{
    GLint samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    while (glGetError() != GL_NO_ERROR) {
    }
    return samples;
}

// Saves the framebuffer bindings and puts them back.
struct FramebufferBindingGuard {
    // Draw and read bindings are kept apart because the resolve and the copy to the widget bind a
    // different framebuffer to each.
    GLint draw = 0, read = 0;
    FramebufferBindingGuard()
    {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    }
    // Rebinds in whatever context is current at this moment. A guard must therefore be declared
    // after the ScopedContext it works under, so that it is destroyed first, while that context is
    // still current.
    ~FramebufferBindingGuard()
    {
        if (QOpenGLExtraFunctions* f = extra()) {
            f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
            f->glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
        }
    }
};

} // namespace

namespace {
std::function<platform::UndoManager*()>& undoSource()
{
    // A local static is built on first use, so the source can be set or read however early the
    // first call comes.
    static std::function<platform::UndoManager*()> source;
    return source;
}
} // namespace

void GVGLView::setUndoManagerSource(std::function<platform::UndoManager*()> source)
{
    undoSource() = std::move(source);
}

platform::UndoManager* GVGLView::undoManager()
{
    // An installed source has the last word: if it returns null there is no fall back to the
    // shared manager, so callers test the result, as the destructor does.
    return undoSource() ? undoSource()() : ANUndo::sharedUndoManager();
}

QPointF GVGLView::MapFromWindow(const QPointF& windowPoint) const
{
    const QWidget* top = window();
    // In full screen the view is its own window, and the point is already in its coordinates.
    // mapFrom needs a true ancestor, so that case must not reach it.
    return top && top != this ? mapFrom(top, windowPoint) : windowPoint;
}

// ---- creation -----------------------------------------------------------------------

GVGLView::GVGLView(ANDocumentHost* mainObj, GVGLManager* docObj, QWidget* parent)
    : QOpenGLWidget(parent)
    , m_mMainObj(mainObj)
    , m_mDocObj(docObj)
{
    init(false);
}

GVGLView::GVGLView(GVGLManager* docObj, QWidget* parent, bool multiple)
    : QOpenGLWidget(parent)
    , m_mMainObj(docObj ? docObj->mMainObj() : nullptr)
    , m_mDocObj(docObj)
{
    init(multiple);
}

// The view is a child of addToView from its construction, so that widget deletes it; with a null
// addToView the caller has to. An empty frame leaves the geometry alone, and where there is a
// layout, the layout sets the final geometry anyway.
GVGLView* GVGLView::initMultipleWithFrame(const QRect& frame, QWidget* addToView, GVGLManager* docObj)
{
    auto* view = new GVGLView(docObj, addToView, true);
    if (!frame.isEmpty())
        view->setGeometry(frame);
    if (addToView) {
        if (QLayout* layout = addToView->layout())
            layout->addWidget(view);
    }
    return view;
}

void GVGLView::init(bool multiple)
{
    // Documents shown on a stage may hold cameras and lights.
    RegisterStageCastClasses();
    // Must run before CreatePixelFormat, which reads the depth and alpha bit counts set here.
    InitVariables();
    setObjectName(QStringLiteral("stageView"));
    setFocusPolicy(Qt::StrongFocus);
    // Files, colours and surfaces dropped on the stage. The player takes
    // dropped documents only, and nothing when it runs with its settings
    // file (a made player shows one animation).
    const bool player = platform::isPlayer();
    const bool playerSettings = player && !platform::playerSettingsPath().isEmpty();
    m_mAllowDragAnmFilesOnly = player && !playerSettings;
    setAcceptDrops(!playerSettings);
    setMinimumSize(1, 1);
    // Qt takes a widget's surface format when it creates the context, so this has to happen here,
    // before the view is first shown.
    setFormat(CreatePixelFormat());
    m_mIn4ViewsIndex = 0;
    m_mPolygonMode = kFill;
    m_mIconOnStage = std::make_unique<ANIconOnStage>(this);
    if (m_mDocObj) {
        // The newest view of a document becomes its working view, the one that gets the crop
        // markers and the working-view frame in drawOverlays.
        m_mDocObj->setMWorkingGLView(this);
        // The clock's draw goes to each view's drawRect.
        m_mDocObj->setViewDrawer([](ANStageView* view) {
            if (view)
                view->drawRect(QRect());
        });
    }
    m_mStaticLightsObj = GVStaticLights::of(m_mMainObj);
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kLoadedNewDocument,
        [this](const platform::Notification& n) { LoadedNewDocument(static_cast<const GVTreeNode*>(n.object)); });
    // An additional view joins a document whose tree may already be loaded, and the notification
    // for that load has passed. It therefore takes the current tree at once, while the first view
    // waits for LoadedNewDocument.
    if (multiple && m_mDocObj) {
        ANTimelineSink* sprites = m_mDocObj->mSpritesObj();
        setMRootNode(sprites ? sprites->mRootNode() : nullptr);
    }
}

// Everything that could call back into the view is cut first: notifications, drags, the timer and
// undo actions. The GL objects follow while the context still lives, and the document's pointers
// to the view go last.
GVGLView::~GVGLView()
{
    qInfo("GVGLView dealloc mIn4ViewsIndex %d", m_mIn4ViewsIndex);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    endCameraDrag();
    mGesture.reset();
    ReleaseScrollWheelTimer();
    // Undo actions registered by this view hold it as their target, so one left behind would be
    // run on a deleted object.
    if (platform::UndoManager* undo = undoManager())
        undo->removeAllActionsWithTarget(this);
    RemoveTemporaryImage();
    // The base class destroys the context after this destructor has run; the
    // slot must not reach a half-destroyed view, so the view lets go first.
    if (m_mContext) {
        // Disconnecting first and then calling the slot by hand makes the release run once, while
        // the members it uses still exist. If the context is no longer valid, nothing can be
        // deleted through it and the call is left out.
        disconnect(m_mContext, nullptr, this, nullptr);
        if (isValid())
            contextAboutToBeDestroyed();
    }
    if (m_mDocObj) {
        m_mDocObj->RemoveGLViewFromList(this);
        if (m_mDocObj->mView() == this)
            m_mDocObj->setMView(nullptr);
    }
}

void GVGLView::InitVariables()
{
    mColorBits = 24;
    mDepthBits = 24;
    mAlphaBits = 8;
    m_mNearestPerspectivePoint = gvcamera::kNear;
    m_mFarestPerspectivePoint = gvcamera::kFar;
    gStageCursorPoint = QPointF(0, 0);
    gStageCursorDepth = 0.0f;
    gStageCursorLastY = 0.0f;
    m_mGridList = 0;
    m_mLastCameraDictArray.clear();
    m_mTileForExport = false;
    InitCameras();
}

QSurfaceFormat GVGLView::CreatePixelFormat()
{
    // The widget itself needs no samples: frames are drawn multisampled
    // into the view's own frame buffers and resolved there.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setDepthBufferSize(mDepthBits);
    format.setAlphaBufferSize(mAlphaBits);
    format.setSamples(-1);
    // Once antialiasing is off, the renderer is not asked again, so making another view does not
    // switch it back on.
    if (!gAntialiasOn)
        return format;
    // Antialiasing holds when the renderer can multisample those frame
    // buffers; the inspector's switch shows what it gave.
    int samples = 0;
    {
        // The view's own context does not exist yet, so the limit is read from a shared one. The
        // inner block ends that scope before the inspector is called.
        const platform::gl::SharedContextScope scope;
        if (scope.isValid())
            samples = maxSamples();
    }
    // A limit of 4 keeps antialiasing on. A limit of 0 or 1, or no valid shared context, turns it
    // off for every view, as the flag is global.
    gAntialiasOn = samples >= 2;
    if (!platform::isPlayer()) {
        if (ANInspectorSink* inspector = m_mMainObj ? m_mMainObj->mInspectorObj() : nullptr) {
            inspector->SetAntialiasCheck(gAntialiasOn);
            inspector->EnableAntialiasCheckAndPopUp(gAntialiasOn);
        }
    }
    return format;
}

void GVGLView::SetPixelFormat(const QSurfaceFormat& format)
{
    (void)format;
    const platform::gl::ScopedContext self = SetSelfContext();
    if (!self.isValid())
        return;
    // Dropping the buffers makes the next ensureTarget build them with the sample count that holds
    // now. The state and lights below are then sent to the same context again, and reshape asks
    // for a repaint.
    releaseTarget();
    SetGLParameters();
    if (m_mStaticLightsObj) {
        m_mStaticLightsObj->SetColorGlobalAmbient(m_mStaticLightsObj->GetColorGlobalAmbient());
        m_mStaticLightsObj->SetAllTableLightsToOpenGL();
    }
    reshape();
}

void GVGLView::initializeGL()
{
    m_mContext = context();
    // initializeGL runs again whenever the widget gets a new context. The unique connection keeps
    // a repeat on the same context from calling the slot twice.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &GVGLView::contextAboutToBeDestroyed,
            Qt::UniqueConnection);
    if (m_mDocObj) {
        mTexOld = m_mDocObj->InitTexturesUnits();
        m_mDocObj->AddGLViewToListIfNotPresent(this, nullptr);
    }
    // The context's own state: texture units, sphere-map generation.
    platform::gl::noteCurrentContext();
    if (mTexOld)
        mTexOld->InitTexturesUnits();
    // A second check, now in the view's real context; CreatePixelFormat could only ask a shared
    // one.
    if (maxSamples() < 1 && gAntialiasOn)
        gAntialiasOn = false;
    // No polygon mode has this value, so it marks the new context as one where none has been
    // applied. SetGLParameters then applies the view's mode and records it.
    m_mCurrentPolygonMode = -1;
    SetGLParameters();
    MakeGrid();
    // A context made again (full screen, a new window) holds no lights.
    if (m_mStaticLightsObj) {
        m_mStaticLightsObj->ApplyGlobalAmbientInCurrentContext();
        for (int row = 0; row < m_mStaticLightsObj->mTotTableLights(); ++row)
            m_mStaticLightsObj->SetGLLightItemToOpenGL(row);
    }
    resetView();
    mFrameValid = false;
}

void GVGLView::contextAboutToBeDestroyed()
{
    // Reached from the context's signal and from the destructor. The pointer is cleared at the
    // end, so whichever comes second finds null and does nothing.
    if (!m_mContext)
        return;
    {
        // GL names can only be deleted while their own context is current. OwnContext is used
        // rather than SetSelfContext so that a view on its way out is not made the document's
        // drawing view.
        const platform::gl::ScopedContext own = OwnContext();
        if (own.isValid()) {
            releaseGridLists();
            ReleaseFBO();
            releaseTarget();
            mCastBatchStorage.releaseBuffer();
        }
    }
    platform::gl::forgetContext(m_mContext);
    m_mContext = nullptr;
    // The flag stands for a resolve already done in this context. A new context has done none, so
    // renderAndResolve may again avoid it for an empty first frame.
    mResolvedOnce = false;
    mFrameValid = false;
}

void GVGLView::SetGLParameters()
{
    if (!QOpenGLContext::currentContext())
        return;
    SetBackColor(gStageClearColor[0], gStageClearColor[1], gStageClearColor[2], gStageClearColor[3]);
    mClearMask = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    glClear(mClearMask);
    glClearDepth(1.0);
    glClearAccum(0, 0, 0, 0);
    while (glGetError() != GL_NO_ERROR) {
    }
    EnableTexturesWithPolygonMode(m_mPolygonMode);
    glDisable(GL_POLYGON_SMOOTH);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    // With less-or-equal, geometry drawn later at the same depth still appears over what is there,
    // so coplanar layers show in drawing order.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_BLEND);
    // Colour is blended as usual, but alpha adds to what is there. A half-transparent pixel (0.5)
    // over an opaque one gives 0.5 * 0.5 + 1, clamped to 1, so the frame stays opaque. The
    // fallback would give 0.25 + 0.5 = 0.75 and leave a hole in exported alpha.
    if (QOpenGLExtraFunctions* f = extra())
        f->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE);
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_POINT_SMOOTH);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    // Scaling in the modelview matrix also scales normals. Without renormalising, an object's
    // lighting would change with its size.
    glEnable(GL_NORMALIZE);
    glDisable(GL_DITHER);
    if (gAntialiasOn)
        glEnable(GL_MULTISAMPLE);
    else
        glDisable(GL_MULTISAMPLE);
    // An NV hint: tested for, a missing one is no error.
    if (GVGLManager::OpenGLExtensionIsSupported("GL_NV_multisample_filter_hint"))
        glHint(kMultisampleFilterHintNV, gAntialiasSamples < 6 ? GL_NICEST : GL_FASTEST);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    // Back faces are lit with reversed normals. This matters wherever a cast turns off the culling
    // enabled above.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_COLOR_MATERIAL);
    glMatrixMode(GL_MODELVIEW);
    while (glGetError() != GL_NO_ERROR) {
    }
}

platform::gl::ScopedContext GVGLView::SetSelfContext()
{
    // Before initializeGL, or after the context has gone, the result is an invalid scope. Callers
    // must test isValid before any GL call.
    if (!m_mContext || !isValid())
        return platform::gl::ScopedContext(nullptr, nullptr);
    return platform::gl::ScopedContext(m_mContext, [this] {
        makeCurrent();
        // makeCurrent can fail. Then neither the platform layer nor the document is told, and the
        // document keeps its previous drawing view.
        if (QOpenGLContext::currentContext() != m_mContext)
            return;
        platform::gl::noteCurrentContext();
        if (m_mDocObj)
            m_mDocObj->setMDrawingGLView(this);
    });
}

// Like SetSelfContext, but it leaves the document's drawing view as it is. It suits small state
// changes and clean-up outside a frame, since DrawFrame picks the view whose grid it draws from
// that pointer.
platform::gl::ScopedContext GVGLView::OwnContext()
{
    if (!m_mContext || !isValid())
        return platform::gl::ScopedContext(nullptr, nullptr);
    return platform::gl::ScopedContext(m_mContext, [this] { makeCurrent(); });
}

// The tree and the playback time are borrowed, not owned. A null root also drops the time pointer,
// and DrawFrame plays nothing unless it has both.
void GVGLView::setMRootNode(GVTreeNode* root)
{
    m_mRootNode = root;
    if (root && m_mDocObj && m_mDocObj->mAnimationObj())
        m_mPlayBackTimePtr = m_mDocObj->mAnimationObj()->mPlayBackTimePtr();
    else if (!root)
        m_mPlayBackTimePtr = nullptr;
    mFrameValid = false;
    // Without a tree no frame is drawn, and a stopped clock draws none
    // anyway: the widget must be repainted here, or the screen keeps the
    // last frame of the tree that went.
    QOpenGLWidget::update();
}

// Every view hears this notification. A tree is refused only when both controllers are known and
// differ; a null root passes and empties the view.
void GVGLView::LoadedNewDocument(const GVTreeNode* root)
{
    // A tree of another application controller is not ours to draw.
    if (root && m_mMainObj && root->mMainObj() && root->mMainObj() != m_mMainObj)
        return;
    setMRootNode(const_cast<GVTreeNode*>(root));
    // Sprites of the tree before are gone.
    gFirstClickSprite = nullptr;
    dropDrag();
    if (const platform::gl::ScopedContext self = SetSelfContext(); self.isValid())
        glFinish();
}

bool GVGLView::isWorkingView() const
{
    return m_mDocObj && m_mDocObj->mWorkingGLView() == this;
}

// ---- viewport -----------------------------------------------------------------------

void GVGLView::reshape()
{
    // drawRect holds the same lock for a whole frame, so this resize waits for that frame to end
    // before it changes the viewport.
    QMutexLocker lock(&mLock);
    const platform::gl::ScopedContext self = SetSelfContext();
    if (!self.isValid())
        return;
    resetView();
    mFrameValid = false;
    QOpenGLWidget::update();
}

void GVGLView::resetView()
{
    // Qt reports sizes in logical units while GL works in device pixels: an 800 x 600 widget at a
    // ratio of 1.5 gets a 1200 x 900 viewport.
    const qreal ratio = devicePixelRatioF();
    const double fw = width() * ratio;
    const double fh = height() * ratio;
    if (m_mFullScreen && m_mDocObj) {
        // The stage's proportions, letter-boxed in the screen.
        const QSizeF stage = m_mDocObj->mDocStageSize();
        // A stage size under 1, including an unset size of 0, counts as 1, so the divisions below
        // cannot divide by zero.
        const double sw = stage.width() >= 1.0 ? stage.width() : 1.0;
        const double sh = stage.height() >= 1.0 ? stage.height() : 1.0;
        // The smaller ratio makes the whole stage fit. A 640 x 480 stage on a 1920 x 1080 screen
        // has ratios 3 and 2.25; at 2.25 it becomes 1440 x 1080, with the origin at x = 240 and y
        // = 0.
        const double scale = std::min(fw / sw, fh / sh);
        const int w = gvcamera::WholePart(sw * scale);
        const int h = gvcamera::WholePart(sh * scale);
        m_mViewportOriginX = gvcamera::WholePart((fw - w) * 0.5);
        m_mViewportOriginY = gvcamera::WholePart((fh - h) * 0.5);
        m_mViewportWidth = w;
        m_mViewportHeight = h;
    } else {
        m_mViewportOriginX = 0;
        m_mViewportOriginY = 0;
        m_mViewportWidth = gvcamera::WholePart(fw);
        m_mViewportHeight = gvcamera::WholePart(fh);
    }
    m_mBoundsViewFactor = static_cast<float>(gvcamera::RatioAtLeastOne(m_mViewportWidth, m_mViewportHeight));
    // Without a current context only the numbers are updated. That is enough, because DrawFrame
    // sets the viewport and projection from them at every frame.
    if (QOpenGLContext::currentContext()) {
        glViewport(m_mViewportOriginX, m_mViewportOriginY, m_mViewportWidth, m_mViewportHeight);
        ResetProjection();
    }
}

void GVGLView::resizeGL(int, int)
{
    // Qt's size arguments are ignored because resetView works out the size itself, with the pixel
    // ratio and the full-screen letter-box.
    resetView();
    mFrameValid = false;
}

// ---- frame buffers ------------------------------------------------------------------

int GVGLView::sampleCount() const
{
    // Zero stands for a single-sampled target, and ensureTarget then makes no multisampled
    // buffers.
    if (!gAntialiasOn)
        return 0;
    const int max = maxSamples();
    if (max < 2)
        return 0;
    // With a limit of 8, a request for 16 gives 8 and a request for 1 gives 2. The test above also
    // guarantees that the lower bound does not exceed the upper one, which std::clamp requires.
    return std::clamp(gAntialiasSamples, 2, max);
}

// Deletes nonzero names and zeroes the array either way. In releaseTarget the array is a local
// copy, which is why mTarget is reset there as well.
void GVGLView::deleteFramebuffers(unsigned* names, int count)
{
    QOpenGLExtraFunctions* f = extra();
    for (int i = 0; i < count; ++i) {
        if (names[i] && f)
            f->glDeleteFramebuffers(1, &names[i]);
        names[i] = 0;
    }
}

void GVGLView::deleteRenderbuffers(unsigned* names, int count)
{
    QOpenGLExtraFunctions* f = extra();
    for (int i = 0; i < count; ++i) {
        if (names[i] && f)
            f->glDeleteRenderbuffers(1, &names[i]);
        names[i] = 0;
    }
}

void GVGLView::releaseTarget()
{
    // With no context the names cannot be deleted, only forgotten. Callers that want the memory
    // back must make the view's context current first.
    if (!QOpenGLContext::currentContext()) {
        mTarget = Target();
        return;
    }
    unsigned fbos[2] = {mTarget.msFbo, mTarget.fbo};
    unsigned rbos[4] = {mTarget.msColor, mTarget.msDepth, mTarget.color, mTarget.depth};
    deleteFramebuffers(fbos, 2);
    deleteRenderbuffers(rbos, 4);
    mTarget = Target();
    mFrameValid = false;
}

bool GVGLView::ensureTarget()
{
    QOpenGLExtraFunctions* f = extra();
    if (!f)
        return false;
    // The target starts at the window's corner, not the viewport's, so it must reach the
    // viewport's far edge: an origin of 240 and a width of 1440 need 1680 columns. At least one
    // pixel each way keeps the storage calls valid for an empty view.
    const int w = std::max(1, m_mViewportOriginX + m_mViewportWidth);
    const int h = std::max(1, m_mViewportOriginY + m_mViewportHeight);
    const int samples = sampleCount();
    // Called before every frame, so an unchanged target returns here. The sample count is compared
    // too, so a change of the antialiasing settings rebuilds the buffers at the next frame.
    if (mTarget.fbo && mTarget.width == w && mTarget.height == h && mTarget.samples == samples)
        return true;
    releaseTarget();
    FramebufferBindingGuard guard;
    // The guard covers framebuffer bindings only, so the renderbuffer binding is saved and
    // restored by hand.
    GLint previousRenderbuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);
    auto makeBuffer = [f](GLuint& name, int samples, GLenum format, int w, int h) {
        f->glGenRenderbuffers(1, &name);
        f->glBindRenderbuffer(GL_RENDERBUFFER, name);
        if (samples > 0)
            f->glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
        else
            f->glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
    };
    bool ok = true;
    // With multisampling, the scene is drawn into this framebuffer and resolved into the plain one
    // below. Colour and depth must have the same sample count, or the framebuffer is incomplete.
    if (samples > 0) {
        f->glGenFramebuffers(1, &mTarget.msFbo);
        f->glBindFramebuffer(GL_FRAMEBUFFER, mTarget.msFbo);
        makeBuffer(mTarget.msColor, samples, GL_RGBA8, w, h);
        makeBuffer(mTarget.msDepth, samples, GL_DEPTH_COMPONENT24, w, h);
        f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mTarget.msColor);
        f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mTarget.msDepth);
        ok = f->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    f->glGenFramebuffers(1, &mTarget.fbo);
    f->glBindFramebuffer(GL_FRAMEBUFFER, mTarget.fbo);
    makeBuffer(mTarget.color, 0, GL_RGBA8, w, h);
    f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mTarget.color);
    // Drawn into only without multisampling; otherwise it only takes the
    // resolved colours, and a depth buffer would be memory for nothing.
    if (samples == 0) {
        makeBuffer(mTarget.depth, 0, GL_DEPTH_COMPONENT24, w, h);
        f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mTarget.depth);
    }
    ok = ok && f->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    f->glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer));
    mTarget.width = w;
    mTarget.height = h;
    mTarget.samples = samples;
    // A half-made target must not be kept: releasing it resets the stored size as well, so the
    // next call tries again rather than taking the early return. The caller skips the frame.
    if (!ok) {
        qWarning("GVGLView: cannot make the view's frame buffers (%dx%d, %d samples)", w, h, samples);
        releaseTarget();
        return false;
    }
    return true;
}

void GVGLView::resolveTarget()
{
    QOpenGLExtraFunctions* f = extra();
    if (!f || !mTarget.msFbo)
        return;
    // Without multisampling the frame is already in mTarget.fbo and this is not reached. A
    // multisampled blit may not scale, so both rectangles are the same. The bindings are left
    // changed for the caller's guard to restore.
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, mTarget.msFbo);
    f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mTarget.fbo);
    f->glBlitFramebuffer(0, 0, mTarget.width, mTarget.height, 0, 0, mTarget.width, mTarget.height,
                         GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void GVGLView::renderAndResolve(const QRect& rect)
{
    QOpenGLExtraFunctions* f = extra();
    // The ordinary path: single-sampled targets, volume-recording passes and every frame after the
    // first real resolve. The flag stays false for a single-sampled target, so turning
    // antialiasing on later can still use the shortcut below.
    if (!f || !mTarget.msFbo || mResolvedOnce || mRecordingExportVolumes) {
        renderFrameBody(rect);
        resolveTarget();
        mResolvedOnce = mResolvedOnce || mTarget.msFbo != 0;
        return;
    }
    // The frame starts with a clear of every sample. Nothing else touched
    // the samples when no primitive went down the pipeline (clears are no
    // primitives; pixels and bitmaps are), the clear covered the whole
    // target (no scissor) and wrote every channel: then each pixel of the
    // resolve is the clear colour. A new, empty document's first frame is
    // such a frame, and the editor's start no longer waits for the
    // resolve's shaders.
    GLfloat clearColor[4] = {0, 0, 0, 0};
    GLboolean mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
    // Read before the frame is drawn, since these are the values its opening clear will use and
    // the drawing may change them.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    const bool wholeClear = (mClearMask & GL_COLOR_BUFFER_BIT) && !glIsEnabled(GL_SCISSOR_TEST) && mask[0] && mask[1]
                            && mask[2] && mask[3] && !(m_mDrawTemporaryImage && !mTemporaryImage.empty());
    GLuint query = 0;
    // The query runs only if the clear is known to cover everything. Otherwise query stays 0,
    // primitives keeps its starting value of 1, and the frame is resolved normally.
    if (wholeClear) {
        f->glGenQueries(1, &query);
        f->glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    }
    renderFrameBody(rect);
    GLuint primitives = 1;
    if (query) {
        f->glEndQuery(GL_PRIMITIVES_GENERATED);
        // Waits until the GPU has counted the frame's primitives. That cost ends with the first
        // frame that draws something, because mResolvedOnce then leads to the ordinary path.
        f->glGetQueryObjectuiv(query, GL_QUERY_RESULT, &primitives);
        f->glDeleteQueries(1, &query);
    }
    if (primitives != 0) {
        resolveTarget();
        mResolvedOnce = true;
        return;
    }
    // The pushed groups hold the clear colour, colour mask and scissor switch changed here, so the
    // next frame finds them as the drawing left them. mResolvedOnce stays false, and the next
    // frame is tested again.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mTarget.fbo);
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
}

QImage GVGLView::resolvedFrame()
{
    // Reads the last finished frame and draws nothing; without a context or a target the result is
    // a null image.
    QMutexLocker lock(&mLock);
    const platform::gl::ScopedContext self = SetSelfContext();
    if (!self.isValid() || !mTarget.fbo)
        return QImage();
    QOpenGLExtraFunctions* f = extra();
    FramebufferBindingGuard guard;
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, mTarget.fbo);
    QImage image(mTarget.width, mTarget.height, QImage::Format_RGBA8888);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, mTarget.width, mTarget.height, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    // GL returns the bottom row first and QImage stores the top row first. Rows of four-byte
    // pixels are always a multiple of four bytes, so the pack alignment adds no padding that would
    // shift them.
    return image.mirrored();
}

// ---- drawing ------------------------------------------------------------------------

void GVGLView::drawRect(const QRect& rect)
{
    if (m_mDoNotRender || !m_mRootNode || !m_mContext)
        return;
    QMutexLocker lock(&mLock);
    const platform::gl::ScopedContext self = SetSelfContext();
    if (!self.isValid())
        return;
    // An export owns the framebuffer and takes the pixels itself, so this path neither resolves
    // nor marks the widget's frame as valid.
    if (mDrawingIntoBoundFBO) {
        // Making the widget's context current bound the widget's own
        // framebuffer: draw into the export's again.
        extra()->glBindFramebuffer(GL_FRAMEBUFFER, mBoundFBO);
        renderFrameBody(rect);
        return;
    }
    {
        // The block ends before the update below, so the previous bindings are back once the frame
        // is done.
        FramebufferBindingGuard guard;
        if (!ensureTarget())
            return;
        extra()->glBindFramebuffer(GL_FRAMEBUFFER, mTarget.msFbo ? mTarget.msFbo : mTarget.fbo);
        // While this is set, paintGL will not start another frame, even if a repaint comes in the
        // middle of this one.
        mRendering = true;
        renderAndResolve(rect);
        mRendering = false;
        mFrameValid = true;
    }
    // This only schedules paintGL, which finds a valid frame and copies it to the widget without
    // drawing the scene again.
    QOpenGLWidget::update();
}

// Sets up the state of one frame and undoes it on destruction, whichever way the frame ends. The
// previous pass of the view and of the document are remembered, so a frame drawn inside another
// hands control back correctly. It must be made after the context is current and destroyed before
// that scope ends.
class GVGLView::FramePass {
public:
    explicit FramePass(GVGLView& view)
        : mView(view)
        , mPrevious(view.mPass)
        , mSavedFade(gGlobalFade)
        , mSavedVolume(gGlobalVolume)
    {
        pass.polygonMode = view.mPolygonModeSet;
        pass.enableTexturesWithPolygonMode = [&view](unsigned mode) { view.EnableTexturesWithPolygonMode(mode); };
        pass.texOld = view.mTexOld;
        pass.batching = view.mCastBatching;
        // A swap lends the view's arrays to the pass without copying, so their memory is reused
        // from frame to frame.
        std::swap(pass.batch.storage, view.mCastBatchStorage);
        // A frame of this view drawn inside another of its frames has
        // empty arrays of its own, and makes no buffer.
        pass.batch.storage.mayUseBuffer = !view.mPass;
        pass.batch.beginFrame();
        // The one place drawing learns from the process that an export
        // runs: everything drawn in the frame reads it from the pass.
        // Media of an exported frame follow the export's counter; times
        // that must stay real follow the stretched timeline, also while
        // the motion-blur editor previews.
        pass.exportMode = ExportMode::Running();
        pass.resampling = ExportMode::Resampling();
        pass.volumeRecording = view.mRecordingExportVolumes;
        pass.pick = view.mPick;
        view.mPass = &pass;
        if (view.m_mDocObj) {
            mPreviousDocumentPass = view.m_mDocObj->mDrawingPass();
            view.m_mDocObj->setMDrawingPass(&pass);
        }
    }
    ~FramePass()
    {
        // A cast may have changed the polygon mode during the frame. Carrying it back lets the
        // next pass start from the mode GL is really in.
        mView.mPolygonModeSet = pass.polygonMode;
        // The counts are added, not replaced, so they run on over several frames, including nested
        // ones.
        mView.mCastBatchCounts.draws += pass.batchCounts.draws;
        mView.mCastBatchCounts.casts += pass.batchCounts.casts;
        mView.mCastBatchCounts.kept += pass.batchCounts.kept;
        // The tree's end drew and emptied the last batch (one still waiting
        // is dropped); the arrays go back for the next frame.
        pass.batch.endFrame();
        std::swap(mView.mCastBatchStorage, pass.batch.storage);
        mView.mPass = mPrevious;
        if (mView.m_mDocObj)
            mView.m_mDocObj->setMDrawingPass(mPreviousDocumentPass);
        // The frame this one was drawn inside goes on with its own fade.
        gGlobalFade = mSavedFade;
        gGlobalVolume = mSavedVolume;
    }
    // A copy would restore the globals and swap the arrays back a second time.
    FramePass(const FramePass&) = delete;
    FramePass& operator=(const FramePass&) = delete;

    DrawPass pass;

private:
    GVGLView& mView;
    DrawPass* mPrevious;
    DrawPass* mPreviousDocumentPass = nullptr;
    float mSavedFade;
    float mSavedVolume;
};

void GVGLView::renderFrameBody(const QRect& rect)
{
    // Draws into whatever framebuffer the caller has bound. The pass lives until the end of this
    // function, so the icons and overlays below still belong to the frame.
    FramePass frame(*this);
    // A pass that only records the sounds' volumes draws nothing to keep.
    if (!mRecordingExportVolumes)
        glClear(mClearMask);
    m_mCurrCameraPtr = &camera(m_mCurrCamIdx);
    // The view's mode is sent to GL only when it differs from the one last applied. The starting
    // mark of -1 becomes the largest unsigned value here and so never matches a real mode.
    if (m_mPolygonMode != static_cast<unsigned>(m_mCurrentPolygonMode))
        EnableTexturesWithPolygonMode(m_mPolygonMode);
    else
        frame.pass.polygonMode = m_mPolygonMode;
    // While a still image is held it replaces the whole frame: no scene is played and no overlays
    // are drawn until RemoveTemporaryImage.
    if (m_mDrawTemporaryImage && !mTemporaryImage.empty()) {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glViewport(0, 0, mTemporaryImageSize.width(), mTemporaryImageSize.height());
        // With both matrices at identity, (-1, -1) is the lower left corner of the viewport. The
        // image was read bottom row first and glDrawPixels draws upward from there, so no flip is
        // needed.
        glRasterPos2f(-1.0f, -1.0f);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glDrawPixels(mTemporaryImageSize.width(), mTemporaryImageSize.height(), GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, mTemporaryImage.data());
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glViewport(m_mViewportOriginX, m_mViewportOriginY, m_mViewportWidth, m_mViewportHeight);
        return;
    }
    DrawFrame();
    // Editing icons of the fixed lights never reach exported frames or
    // previews.
    const bool editing = !frame.pass.exporting() && !mPreviewNoOverlays;
    if (editing && m_mStaticLightsObj)
        m_mStaticLightsObj->DrawIcons();
    if (editing)
        drawOverlays(rect);
}

// Runs after the scene so that the marks lie on top of it. The caller has already excluded
// exported frames and previews.
void GVGLView::drawOverlays(const QRect& rect)
{
    if (m_mHighlightView)
        DrawStrokeLines(rect);
    if (m_mDocObj && m_mDocObj->mStageTVOn() && m_mCurrCamIdx == kViewSprites)
        DrawStageTVSafeArea(rect);
    if (m_mDocObj && m_mDocObj->mShowCameraIcon() && m_mIconOnStage)
        m_mIconOnStage->DrawSelectorIcon(m_mCurrCamIdx);
    if (isWorkingView() && gFourViewsLayout && !m_mFullScreen)
        DrawWorkingViewLines();
    if (isWorkingView()) {
        if (gAreaRubberBand)
            gAreaRubberBand->drawCropMarkerInGLView(this);
        if (m_mZoomMarker)
            m_mZoomMarker->drawCropMarkerInGLView(this);
    }
}

void GVGLView::DrawGLView()
{
    // The context scope comes before the pass, so the pass is destroyed while the context is still
    // current. Unlike drawRect, this uses neither the view's own buffers nor the overlays, and
    // leaves mFrameValid as it is.
    const platform::gl::ScopedContext self = SetSelfContext();
    if (!self.isValid())
        return;
    FramePass frame(*this);
    // A pass that only records the sounds' volumes draws nothing to keep.
    if (!mRecordingExportVolumes)
        glClear(mClearMask);
    m_mCurrCameraPtr = &camera(m_mCurrCamIdx);
    if (m_mPolygonMode != static_cast<unsigned>(m_mCurrentPolygonMode))
        EnableTexturesWithPolygonMode(m_mPolygonMode);
    else
        frame.pass.polygonMode = m_mPolygonMode;
    DrawFrame();
    glFlush();
}

// Multiplies onto the matrix already loaded. The caller must load identity first, and put a pick
// matrix or an export tile before this call.
void GVGLView::applyProjection(const GVCamera& r, double w, double h)
{
    if (r.ho) {
        double box[4];
        gvcamera::OrthoBox(r, w, h, box);
        // The near plane is the negative of the far one, so the orthographic view also shows what
        // lies behind the eye. The perspective branch starts at its near distance.
        glOrtho(box[0], box[1], box[2], box[3], -m_mFarestPerspectivePoint, m_mFarestPerspectivePoint);
    } else {
        gluPerspective(r.fo, gvcamera::RatioAtLeastOne(w, h), m_mNearestPerspectivePoint, m_mFarestPerspectivePoint);
    }
}

// Centre of the 5 x 5 pixel pick area in GL window coordinates, used by DrawFrame when mPickRect
// is empty.
QPointF gPickPoint;

void GVGLView::DrawFrame()
{
    // A call from outside a running frame makes its own pass and enters again. The pass sets
    // mPass, so the second entry goes on below and the recursion is one level deep.
    if (!mPass) {
        const FramePass frame(*this);
        DrawFrame();
        return;
    }
    DrawPass& pass = *mPass;
    glViewport(m_mViewportOriginX, m_mViewportOriginY, m_mViewportWidth, m_mViewportHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (pass.exporting() && m_mTileForExport)
        ApplyTileViewport();
    // The sprites view begins with the default camera, so there is a valid projection and view
    // before the timeline plays anything. Any other view begins with its own camera.
    m_mCurrEmptyCamIdx = m_mCurrCamIdx == kViewSprites ? kViewDefault : m_mCurrCamIdx;
    const GVCamera& r = camera(m_mCurrEmptyCamIdx);
    if (!pass.picking()) {
        applyProjection(r, m_mViewportWidth, m_mViewportHeight);
        // The stage background comes first, through its own projection,
        // which it pushes and pops (not in a pass that only records the
        // sounds' volumes: it draws nothing to keep).
        if (m_mBackgroundObj && !mRecordingExportVolumes) {
            ANBackground::Viewport viewport;
            viewport.originX = m_mViewportOriginX;
            viewport.originY = m_mViewportOriginY;
            viewport.width = m_mViewportWidth;
            viewport.height = m_mViewportHeight;
            viewport.tileForExport = pass.exporting() && m_mTileForExport;
            viewport.applyTileViewport = [this] { ApplyTileViewport(); };
            viewport.polygonMode = pass.polygonMode;
            viewport.units = pass.texOld;
            viewport.exportMode = pass.exportMode;
            m_mBackgroundObj->PlaceObjectAtTime(m_mPlayBackTimePtr ? *m_mPlayBackTimePtr : 0, viewport);
            glMatrixMode(GL_PROJECTION);
        }
    } else {
        // The viewport is read back from GL because gluPickMatrix needs the one really in force.
        // The pick matrix goes first and the projection after it, which narrows the camera's view
        // to the small pick area.
        GLint v[4];
        glGetIntegerv(GL_VIEWPORT, v);
        if (!mPickRect.isEmpty())
            gluPickMatrix(mPickRect.center().x(), mPickRect.center().y(), mPickRect.width(), mPickRect.height(), v);
        else
            gluPickMatrix(gPickPoint.x(), gPickPoint.y(), 5.0, 5.0, v);
        applyProjection(r, v[2], v[3]);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(r.ex, r.ey, r.ez, r.tx, r.ty, r.tz, r.ux, r.uy, r.uz);
    const bool viewShowsCameras = camera(m_mCurrCamIdx).sp != 0;
    // The document's value is tested before it is reset to 0 further down, so it tells of cameras
    // played earlier, not in this frame. A view that shows cameras therefore hides the grid once
    // one has played.
    if (!pass.picking() && !mRecordingExportVolumes
        && !(viewShowsCameras && m_mDocObj && m_mDocObj->mCameraObjectLastPlayed() > 0)) {
        GVGLView* drawing = m_mDocObj ? from(m_mDocObj->mDrawingGLView()) : nullptr;
        (drawing ? drawing : this)->DrawGrid();
    }
    // Has to follow gluLookAt: OpenGL transforms a light's position by the modelview matrix
    // current when it is set, so placed earlier the lights would move with the camera.
    if (m_mStaticLightsObj)
        m_mStaticLightsObj->DisplayLights();
    if (viewShowsCameras && m_mDocObj)
        m_mDocObj->setMCameraObjectLastPlayed(0);
    // Texture units: nothing bound, nothing known.
    const int units = mTexOld ? mTexOld->unitCount() : 1;
    // Texture bindings and switches belong to each unit, so every unit is visited. Without the
    // unit state object only unit 0 is cleared.
    for (int u = 0; u < units; ++u) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_RECTANGLE);
    }
    // The calls above went past the cache, which would otherwise skip a bind it believes is still
    // in place.
    if (mTexOld)
        mTexOld->Invalidate();
    glActiveTexture(GL_TEXTURE0);
    gGlobalFade = 1.0f;
    // Volumes run from 0 to 255: the frame starts at the master volume (the
    // inspector's slider; full in the player and while exporting) and each
    // cast scales it by its own volume channel.
    gGlobalVolume = gMasterVolume;
    pass.spritesCameraWithoutDepth = m_mCurrEmptyCamIdx == kViewSprites && m_mCurrCameraPtr && !m_mCurrCameraPtr->de;
    // The inspector's show-point buttons mark the selected objects' anchors
    // and centres while editing; never in picking passes, exported frames
    // or previews.
    const bool markPoints = !pass.picking() && !pass.exporting() && !mPreviewNoOverlays && !platform::isPlayer();
    pass.withoutEditingMarks = mPreviewNoOverlays;
    const ANInspectorSink* inspector = markPoints && m_mDocObj ? m_mDocObj->mInspectorObj() : nullptr;
    pass.showAnchorPoint = inspector && inspector->showAnchorPoint();
    pass.showCenterPoint = inspector && inspector->showCenterPoint();
    // Taken now, while the modelview matrix holds the camera alone; playing the tree multiplies
    // object transforms onto it.
    pass.viewMatrix.StoreViewMatrix();
    if (m_mRootNode && m_mPlayBackTimePtr)
        m_mRootNode->Play(*m_mPlayBackTimePtr, pass);
    // The pen's cursor: not in picking passes nor in exported frames.
    if (GVGLPath* path = !pass.picking() && !pass.exporting() && !mPreviewNoOverlays && m_mPlayBackTimePtr
                             ? CurrentPathObject()
                             : nullptr)
        path->DrawIcons(this, m_mMainObj ? m_mMainObj->mSelector() : 0, *m_mPlayBackTimePtr);
    // The eye and target icons of every selected camera.
    if (!pass.picking() && !pass.exporting() && !mPreviewNoOverlays && !platform::isPlayer()) {
        // Drawn after the tree has played, because the icons stand where the objects' draw in this
        // frame projected their points.
        for (GVGLCamera* camera : selectedCameras())
            camera->DrawIcons(this);
        // The source and target icons of every selected light object.
        for (GVGLLight* light : selectedLights())
            light->DrawIcons(this);
    }
    // Casts may leave winding, texture environment, texture matrix and coordinate generation
    // changed. Putting them back here gives the overlays and the next frame a known start.
    glFrontFace(GL_CCW);
    glActiveTexture(GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    if (mTexOld)
        mTexOld->Invalidate();
    // The typed character and the mouse press are used up by the DrawFrame that has just played
    // them. Left set, they would act again at the next frame.
    if (m_mDocObj) {
        m_mDocObj->setMCharForScript(0);
        m_mDocObj->setMUserPressedMouse(false);
        m_mDocObj->setMInteractivitySpriteClicked(nullptr);
    }
}

void GVGLView::paintGL()
{
    // Draws only when no finished frame is at hand, for example after a resize or a change of
    // tree. A plain repaint falls through to the copy below and does not advance or replay
    // anything.
    if (!mFrameValid && m_mRootNode && !mRendering && !m_mDoNotRender) {
        {
            FramebufferBindingGuard guard;
            if (ensureTarget()) {
                extra()->glBindFramebuffer(GL_FRAMEBUFFER, mTarget.msFbo ? mTarget.msFbo : mTarget.fbo);
                mRendering = true;
                // Qt has already made the context current before paintGL, so SetSelfContext, which
                // would set the drawing view, is not used and it is set by hand.
                if (m_mDocObj)
                    m_mDocObj->setMDrawingGLView(this);
                renderAndResolve(QRect());
                mRendering = false;
                mFrameValid = true;
            }
        }
    }
    QOpenGLExtraFunctions* f = extra();
    if (mFrameValid && mTarget.fbo && f) {
        FramebufferBindingGuard guard;
        f->glBindFramebuffer(GL_READ_FRAMEBUFFER, mTarget.fbo);
        // A QOpenGLWidget shows the contents of its own framebuffer object, so the copy goes there
        // and not to framebuffer 0.
        f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
        f->glBlitFramebuffer(0, 0, mTarget.width, mTarget.height, 0, 0, mTarget.width, mTarget.height,
                             GL_COLOR_BUFFER_BIT, GL_NEAREST);
        return;
    }
    // Reached with no tree, with rendering switched off before a first frame, or when the buffers
    // could not be made. The widget is then filled with the stage colour rather than left
    // undefined.
    glClearColor(gStageClearColor[0], gStageClearColor[1], gStageClearColor[2], gStageClearColor[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// ---- polygon mode -------------------------------------------------------------------

void GVGLView::SetPolygonMode(unsigned mode)
{
    // Stored even without a context, so a view not yet shown gets the mode later from
    // SetGLParameters.
    m_mPolygonMode = mode;
    if (!m_mContext || !isValid())
        return;
    if (const platform::gl::ScopedContext own = OwnContext(); own.isValid())
        EnableTexturesWithPolygonMode(mode);
    mFrameValid = false;
}

// GL state belongs to one context, so a change meant for the whole document must be repeated in
// each view. The result is true if f ran at least once; views without a usable context are skipped
// and must be set up in initializeGL.
bool GVGLView::InEveryView(GVGLManager* doc, const std::function<void(GVGLView*)>& f)
{
    if (!doc)
        return false;
    bool any = false;
    // A copy: what runs may add or remove views.
    const std::vector<ANStageView*> views = doc->mGLViewsArray();
    for (ANStageView* entry : views) {
        GVGLView* view = from(entry);
        if (!view || !view->isValid() || !view->context())
            continue;
        const platform::gl::ScopedContext own = view->OwnContext();
        if (!own.isValid())
            continue;
        f(view);
        any = true;
    }
    return any;
}

void GVGLView::TogglePolygonMode()
{
    SetPolygonMode(m_mPolygonMode == kLine ? kFill : kLine);
}

void GVGLView::EnableTexturesWithPolygonMode(unsigned mode)
{
    // Within a frame the frame's mode, which a cast may have just set.
    unsigned& stageMode = mPass ? mPass->polygonMode : mPolygonModeSet;
    if (QOpenGLContext::currentContext()) {
        glPolygonMode(GL_FRONT_AND_BACK, mode);
        const bool wasLines = stageMode == kLine;
        const int units = mTexOld ? mTexOld->unitCount() : 1;
        for (int u = 0; u < units; ++u) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
            if (wasLines) {
                for (GLenum target : {GLenum(GL_TEXTURE_1D), GLenum(GL_TEXTURE_2D), GLenum(GL_TEXTURE_RECTANGLE)}) {
                    glDisable(target);
                    glBindTexture(target, 0);
                }
            } else {
                glEnable(GL_TEXTURE_1D);
                glEnable(GL_TEXTURE_2D);
                glEnable(GL_TEXTURE_RECTANGLE);
            }
            // Coordinate generation is state of the active texture unit, so it is set inside the
            // loop.
            glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
            glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        }
        glActiveTexture(GL_TEXTURE0);
        // The cache no longer knows what the units hold.
        if (mTexOld)
            mTexOld->Invalidate();
    }
    // The mode is recorded in three places: for the comparison at the next frame's start, for the
    // running pass, and for the pass made next. Updating only some of them would lead to a missed
    // or a needless change.
    m_mCurrentPolygonMode = static_cast<int>(mode);
    stageMode = mode;
    mPolygonModeSet = mode;
}

// ---- clear colour -------------------------------------------------------------------

void GVGLView::SetBackColor(float red, float green, float blue, float alpha)
{
    gStageClearColor[0] = red;
    gStageClearColor[1] = green;
    gStageClearColor[2] = blue;
    gStageClearColor[3] = alpha;
    // Before the context exists the colour is only remembered; SetGLParameters sends it when the
    // context is made.
    if (!m_mContext || !isValid())
        return;
    // Already current (a new context's set-up, a frame): making it current
    // again would bind the widget's framebuffer in the middle.
    if (QOpenGLContext::currentContext() == m_mContext) {
        glClearColor(red, green, blue, alpha);
    } else {
        const platform::gl::ScopedContext own = OwnContext();
        if (own.isValid())
            glClearColor(red, green, blue, alpha);
    }
    mFrameValid = false;
}

void GVGLView::GetBackColor(float out[4]) const
{
    std::copy(gStageClearColor, gStageClearColor + 4, out);
}

QString GVGLView::GetBackColorString() const
{
    // Nine significant digits are enough for a float to be read back with exactly the same value.
    // Opaque black is written as {{0, 0}, {0, 1}}.
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(double(gStageClearColor[0]), 0, 'g', 9)
        .arg(double(gStageClearColor[1]), 0, 'g', 9)
        .arg(double(gStageClearColor[2]), 0, 'g', 9)
        .arg(double(gStageClearColor[3]), 0, 'g', 9);
}

void GVGLView::SetBackColorString(const QString& string)
{
    // Components that are missing or cannot be read stay 0. So {{1, 1}} gives red and green 1 with
    // blue and alpha 0, a transparent colour.
    float v[4] = {0, 0, 0, 0};
    QString s = string;
    s.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    // With the braces gone, {{0.5, 0}, {0, 1}} is the flat list 0.5, 0, 0, 1. Empty parts are
    // dropped, so a doubled comma does not count as a component.
    const QStringList parts = s.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        v[i] = parts[i].trimmed().toFloat();
    SetBackColor(v[0], v[1], v[2], v[3]);
}

QColor GVGLView::backColor() const
{
    return QColor::fromRgbF(gStageClearColor[0], gStageClearColor[1], gStageClearColor[2], gStageClearColor[3]);
}

bool GVGLView::RequiresAlpha() const
{
    // An exact comparison is enough, since an opaque colour holds exactly 1; anything else,
    // however close, asks for alpha.
    return gStageClearColor[3] != 1.0f;
}

// ---- still image --------------------------------------------------------------------

void GVGLView::PutTemporaryImage()
{
    // An image already held is kept, so repeated calls do not replace it.
    if (m_mDrawTemporaryImage)
        return;
    QMutexLocker lock(&mLock);
    const platform::gl::ScopedContext self = SetSelfContext();
    if (!self.isValid() || !mTarget.fbo)
        return;
    FramebufferBindingGuard guard;
    extra()->glBindFramebuffer(GL_READ_FRAMEBUFFER, mTarget.fbo);
    const int w = std::min(m_mViewportWidth, mTarget.width);
    const int h = std::min(m_mViewportHeight, mTarget.height);
    if (w <= 0 || h <= 0)
        return;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    mTemporaryImageSize = QSize(w, h);
    // Four bytes per pixel, so 1200 x 900 needs 4,320,000 bytes. The product is taken in size_t so
    // that a large view does not overflow int.
    mTemporaryImage.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    glFinish();
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, mTemporaryImage.data());
    // Set last, so any early return above leaves the view drawing its live scene.
    m_mDrawTemporaryImage = true;
}

void GVGLView::RemoveTemporaryImage()
{
    if (mTemporaryImage.empty() && !m_mDrawTemporaryImage)
        return;
    m_mDrawTemporaryImage = false;
    if (QOpenGLContext::currentContext())
        glFinish();
    mTemporaryImage.clear();
    // Clearing a vector keeps its memory; the shrink asks for it back, which for a whole frame is
    // several megabytes.
    mTemporaryImage.shrink_to_fit();
}

// ---- full screen --------------------------------------------------------------------

void GVGLView::GoFullScreen()
{
    if (m_mFullScreen)
        return;
    // The place in the window is noted before setParent takes the view out of it, because
    // GoWindowedScreen needs the parent, the geometry and the index to put the view back.
    mWindowedParent = parentWidget();
    mWindowedGeometry = geometry();
    mWindowedLayoutIndex = -1;
    // A splitter is asked first, as it keeps its children by its own index and not through a
    // layout. An index of -1 means no place was found.
    if (auto* splitter = qobject_cast<QSplitter*>(mWindowedParent.data()))
        mWindowedLayoutIndex = splitter->indexOf(this);
    else if (mWindowedParent && mWindowedParent->layout())
        mWindowedLayoutIndex = mWindowedParent->layout()->indexOf(this);
    // The display the view is on, taken before the view leaves its window.
    QScreen* display = screen();
    const unsigned polygonMode = m_mPolygonMode;
    setParent(nullptr);
    // Set before the window is shown, so that the new context and the first resize already compute
    // the letter-boxed viewport.
    m_mFullScreen = true;
    if (m_mDocObj) {
        m_mDocObj->setMWorkingGLView(this);
        m_mDocObj->setMFullScreen(true);
    }
    // Placed on that display before it goes full screen there; the new
    // top-level widget gets a new context, which initializeGL sets up
    // (state, grid, lights) like any new context.
    if (display) {
        setScreen(display);
        setGeometry(display->geometry());
    }
    m_mPolygonMode = polygonMode;
    // The other views of the document on that display stop drawing.
    if (m_mDocObj) {
        for (ANStageView* other : m_mDocObj->mGLViewsArray()) {
            GVGLView* v = from(other);
            if (v && v != this && v->screen() == display)
                v->setMDoNotRender(true);
        }
    }
    showFullScreen();
    activateWindow();
    setFocus();
    emit fullScreenChanged(true);
}

void GVGLView::GoWindowedScreen()
{
    if (!m_mFullScreen)
        return;
    // Hidden while it changes parents, and the full-screen flag is cleared before it is shown
    // again, so the next resize uses the whole widget.
    hide();
    m_mFullScreen = false;
    if (m_mDocObj)
        m_mDocObj->setMFullScreen(false);
    QWidget* parent = mWindowedParent.data();
    if (auto* splitter = qobject_cast<QSplitter*>(parent)) {
        // Inserting also makes the splitter the parent again. An unknown index of -1 becomes 0, so
        // the view goes to the front.
        splitter->insertWidget(qMax(0, mWindowedLayoutIndex), this);
    } else if (parent && parent->layout()) {
        if (auto* box = qobject_cast<QBoxLayout*>(parent->layout()))
            box->insertWidget(qMax(0, mWindowedLayoutIndex), this);
        else
            parent->layout()->addWidget(this);
    } else {
        // For a parent that has neither splitter nor layout, or that has been deleted meanwhile.
        // In the second case the view stays a window of its own with its old geometry.
        setParent(parent);
        setGeometry(mWindowedGeometry);
    }
    // The full-screen state belongs to the widget and survives the change of parent, so it has to
    // be cleared separately.
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    show();
    if (m_mDocObj) {
        // Every view of the document draws again, not only those on the display that was covered.
        for (ANStageView* other : m_mDocObj->mGLViewsArray())
            if (GVGLView* v = from(other))
                v->setMDoNotRender(false);
    }
    mFrameValid = false;
    emit fullScreenChanged(false);
}

void GVGLView::closeEvent(QCloseEvent* event)
{
    // Only a full-screen view that is its own window is treated specially; any other close goes to
    // Qt.
    if (!m_mFullScreen || !isWindow()) {
        QOpenGLWidget::closeEvent(event);
        return;
    }
    // Hidden, the view would leave its stage window empty and the program
    // still full screen in every other respect.
    event->ignore();
    // Queued, so the receiver can move the view back only after Qt has finished with the close
    // event. The state is tested again because full screen may have ended by then, and Qt drops
    // the call if the view is deleted first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_mFullScreen)
                emit fullScreenCloseRequested();
        },
        Qt::QueuedConnection);
}
