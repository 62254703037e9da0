/*
 * Gives code an OpenGL context to work in and tells listeners when drawing moves to another
 * context. One offscreen context, made on the main thread when first needed, serves whenever no
 * known context is current. Scoped guards switch contexts and bring the earlier one back,
 * reporting it through noteDrawingContext if it is not the one noted last. A background job builds
 * a short-lived context on its own thread, and wait() runs the job itself if that did not work. A
 * noted context must go through forgetContext before it is deleted, since only its address is
 * kept.
 */
#include "Platform/GLContext.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QPointer>
#include <QSet>
#include <QSurfaceFormat>
#include <QThread>

#include <GL/gl.h>
#include <GL/glext.h>

#include <map>
#include <system_error>

namespace platform::gl {

namespace {

// The pointers turn null by themselves when Qt deletes the objects, which are both children of the
// application object. The failed flag is sticky: once set, offscreenContext() makes no further
// attempt.
struct Offscreen {
    QPointer<QOpenGLContext> context;
    QPointer<QOffscreenSurface> surface;
    bool failed = false;
    bool routineAdded = false;
};

Offscreen& offscreen()
{
    static Offscreen o;
    return o;
}

// Runs while the application object goes away, before the window system
// does: a context deleted after that would crash.
void releaseOffscreen()
{
    Offscreen& o = offscreen();
    if (o.context) {
        // Forgotten before the delete, so that no record of the address outlives the context.
        forgetContext(o.context.data());
        if (QOpenGLContext::currentContext() == o.context.data())
            o.context->doneCurrent();
        delete o.context.data();
    }
    delete o.surface.data();
    o.failed = true; // nothing may be made after this point
}

// Contexts are held as bare addresses, compared here but not followed. Ids rise from 1 and the map
// is ordered by them, so listeners are called in the order they were added.
struct Listeners {
    std::map<int, ContextListener> byId;
    int nextId = 1;
    QOpenGLContext* last = nullptr;
    QSet<QOpenGLContext*> seen;
};

Listeners& listeners()
{
    static Listeners l;
    return l;
}

bool onMainThread()
{
    // Only a GUI application has surfaces; qGuiApp is any application
    // object, cast without a check.
    const auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return gui && QThread::currentThread() == gui->thread();
}

} // namespace

QOpenGLContext* sharedContext()
{
    return QOpenGLContext::globalShareContext();
}

bool belongsToShareGroup(QOpenGLContext* context)
{
    if (!context)
        return false;
    QOpenGLContext* share = sharedContext();
    // Without a global share context there is no group to test against, and every non-null context
    // counts as belonging.
    return share == nullptr || context == share || QOpenGLContext::areSharing(context, share);
}

QOpenGLContext* offscreenContext(QSurface** surface)
{
    Offscreen& o = offscreen();
    if (!onMainThread())
        return nullptr;
    // Both halves must still be alive; if Qt has deleted either, a new pair is made below.
    if (o.context && o.surface) {
        if (surface)
            *surface = o.surface.data();
        return o.context.data();
    }
    if (o.failed)
        return nullptr;
    const QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    auto* surf = new QOffscreenSurface(nullptr, qGuiApp);
    surf->setFormat(format);
    surf->create();
    auto* ctx = new QOpenGLContext(qGuiApp);
    ctx->setShareContext(sharedContext());
    ctx->setFormat(format);
    if (!surf->isValid() || !ctx->create()) {
        qWarning("GLContext: cannot create an offscreen OpenGL context");
        delete ctx;
        delete surf;
        o.failed = true;
        return nullptr;
    }
    o.context = ctx;
    o.surface = surf;
    // The pair can be made more than once, the exit routine is registered only once.
    if (!o.routineAdded) {
        qAddPostRoutine(releaseOffscreen);
        o.routineAdded = true;
    }
    if (surface)
        *surface = surf;
    return ctx;
}

// ---- a job on a context of its own ----------------------------------------------

BackgroundJob::BackgroundJob(std::function<void()> job) : mJob(std::move(job))
{
    if (!mJob || !onMainThread() || !QOpenGLContext::supportsThreadedOpenGL())
        return;
    const QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    // Qt wants offscreen surfaces created and destroyed on the GUI thread, so the surface is made
    // here and merely used by the worker. It has to outlive the worker: wait() and the destructor
    // reset it only after the join.
    mSurface = std::make_unique<QOffscreenSurface>();
    mSurface->setFormat(format);
    mSurface->create();
    if (!mSurface->isValid()) {
        mSurface.reset();
        return;
    }
    QOpenGLContext* share = sharedContext();
    QOffscreenSurface* surface = mSurface.get();
    try {
        mThread = std::thread([this, share, surface, format] {
            // Made, used and deleted on this thread.
            QOpenGLContext context;
            context.setShareContext(share);
            context.setFormat(format);
            // Returning here leaves mRanInBackground false, which is what makes wait() run the job
            // itself.
            if (!context.create() || (share && !QOpenGLContext::areSharing(&context, share))
                || !context.makeCurrent(surface))
                return;
            mJob();
            // Waits until the commands are carried out, so that other contexts in the share group
            // find the job's objects complete.
            glFinish();
            context.doneCurrent();
            mRanInBackground = true;
            mFinished = true;
        });
    } catch (const std::system_error&) {
        mSurface.reset();
    }
}

BackgroundJob::~BackgroundJob()
{
    // A job never run stays so: the one who wanted it is gone.
    if (mThread.joinable())
        mThread.join();
    mSurface.reset();
}

void BackgroundJob::wait()
{
    if (mDone)
        return;
    // Set before the job can run below, so a second call, even one made by that job, does nothing.
    mDone = true;
    if (mThread.joinable())
        mThread.join();
    mSurface.reset();
    // Reached when no thread was started or its context failed. The job then runs on the calling
    // thread, in whatever context is current there.
    if (!mRanInBackground && mJob)
        mJob();
}

// ---- guards ---------------------------------------------------------------------

namespace {

// Makes `context` current again on `surface` and tells the module when
// drawing resumes in a stage context other than the one told last.
void makeCurrentAgain(QOpenGLContext* context, QSurface* surface)
{
    if (QOpenGLContext::currentContext() != context || context->surface() != surface)
        context->makeCurrent(surface);
    if (QOpenGLContext::currentContext() == context && context != lastDrawingContext() && isStageContext(context))
        noteDrawingContext(context);
}

} // namespace

void ScopedContext::remember()
{
    mPrevious = QOpenGLContext::currentContext();
    // Kept apart from mPrevious, which turns null if the context is deleted meanwhile: the
    // destructor must tell "none was current" from "the one that was is gone".
    mHadPrevious = mPrevious != nullptr;
    mPreviousSurface = mPrevious ? mPrevious->surface() : nullptr;
}

ScopedContext::ScopedContext(QOpenGLContext* context, QSurface* surface)
{
    remember();
    if (!context || !surface)
        return;
    // Already current on this surface: valid, but with mSwitched unset the destructor leaves
    // everything alone.
    if (context == mPrevious && surface == mPreviousSurface) {
        mValid = true;
        return;
    }
    mSwitched = true;
    if (!context->makeCurrent(surface)) {
        qWarning("GLContext: cannot make an OpenGL context current");
        restore();
        // The failed attempt is undone at once, so the destructor must not restore a second time.
        mSwitched = false;
        return;
    }
    mValid = true;
}

ScopedContext::ScopedContext(QOpenGLContext* context, const std::function<void()>& makeCurrent)
{
    remember();
    if (!context || !makeCurrent)
        return;
    mSwitched = true;
    makeCurrent();
    // The callback reports nothing, so success is judged by which context is current afterwards.
    if (QOpenGLContext::currentContext() != context) {
        qWarning("GLContext: cannot make an OpenGL context current");
        restore();
        mSwitched = false;
        return;
    }
    mValid = true;
}

// Switches nothing itself; it records the current context so the destructor can undo what other
// code changes in between.
ScopedContext::ScopedContext(Keep keep)
    : mValid(true)
    , mKeepOnly(true)
    , mReleaseIfNoneWas(keep == ReleaseIfNoneWas)
{
    remember();
}

ScopedContext::~ScopedContext()
{
    if (mSwitched)
        restore();
    else if (mKeepOnly) {
        QOpenGLContext* now = QOpenGLContext::currentContext();
        if (mHadPrevious) {
            if (mPrevious && mPreviousSurface && now != mPrevious.data())
                makeCurrentAgain(mPrevious.data(), mPreviousSurface);
            else if (!mPrevious && now && mReleaseIfNoneWas)
                now->doneCurrent();
        } else if (now && mReleaseIfNoneWas) {
            now->doneCurrent();
        }
    }
}

void ScopedContext::restore()
{
    if (mPrevious && mPreviousSurface) {
        makeCurrentAgain(mPrevious.data(), mPreviousSurface);
    } else if (QOpenGLContext* current = QOpenGLContext::currentContext()) {
        current->doneCurrent();
    }
}

bool isStageContext(QOpenGLContext* context)
{
    if (!context || !belongsToShareGroup(context))
        return false;
    // A context in the share group counts only once noteDrawingContext has seen it, the offscreen
    // one from the start.
    return context == offscreen().context.data() || listeners().seen.contains(context);
}

SharedContextScope::SharedContextScope()
{
    QOpenGLContext* current = QOpenGLContext::currentContext();
    // A known context that is already current is used as it is, which saves a switch; mGuard then
    // stays null and the destructor has nothing to undo.
    if (isStageContext(current)) {
        mValid = true;
        return;
    }
    QSurface* surface = nullptr;
    QOpenGLContext* context = offscreenContext(&surface);
    if (!context)
        return;
    mGuard = new ScopedContext(context, surface);
    mValid = mGuard->isValid();
}

SharedContextScope::~SharedContextScope()
{
    delete mGuard;
}

ClientArraysScope::ClientArraysScope()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    mPushed = true;
    for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_SECONDARY_COLOR_ARRAY,
                         GL_FOG_COORD_ARRAY, GL_INDEX_ARRAY, GL_EDGE_FLAG_ARRAY})
        glDisableClientState(array);
    QOpenGLExtraFunctions* gl = context->extraFunctions();
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_COORDS, &units);
    // Counts down so that unit 0 is left as the active one: with 8 units it goes from 7 to 0.
    for (GLint u = units - 1; u >= 0; --u) {
        glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    GLint attributes = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
    for (GLint a = 0; a < attributes; ++a)
        gl->glDisableVertexAttribArray(static_cast<GLuint>(a));
    // With a buffer bound, array pointers would be taken as offsets into it instead of addresses
    // in client memory. The pop in the destructor brings the old binding back.
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

ClientArraysScope::~ClientArraysScope()
{
    if (mPushed && QOpenGLContext::currentContext())
        glPopClientAttrib();
}

// ---- per-context state ------------------------------------------------------------

int addContextListener(ContextListener listener)
{
    Listeners& l = listeners();
    const int id = l.nextId++;
    l.byId.emplace(id, std::move(listener));
    return id;
}

void removeContextListener(int id)
{
    listeners().byId.erase(id);
}

// Answers whether listeners were told. For contexts A and B noted in the order A, A, B, A, they
// hear A (first use), nothing, B (first use), then A again with firstUse false.
bool noteDrawingContext(QOpenGLContext* context)
{
    Listeners& l = listeners();
    if (!context)
        return false;
    const bool firstUse = !l.seen.contains(context);
    if (!firstUse && context == l.last)
        return false;
    // Recorded before the listeners run, so one that notes the same context again gets false
    // instead of recursing.
    l.seen.insert(context);
    l.last = context;
    // A listener may add or remove listeners: walk a copy.
    const std::map<int, ContextListener> copy = l.byId;
    for (const auto& [id, listener] : copy) {
        if (listener)
            listener(context, firstUse);
    }
    return true;
}

bool noteCurrentContext()
{
    return noteDrawingContext(QOpenGLContext::currentContext());
}

// A later context may be allocated at the same address; if the old entry stayed, it would pass for
// one already seen and listeners would miss its first use.
void forgetContext(QOpenGLContext* context)
{
    Listeners& l = listeners();
    l.seen.remove(context);
    if (l.last == context)
        l.last = nullptr;
}

QOpenGLContext* lastDrawingContext()
{
    return listeners().last;
}

} // namespace platform::gl
