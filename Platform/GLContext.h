// The one place that handles OpenGL contexts.
//
// Every GL resource of the stage (display lists, textures, buffers) lives
// in one share group: Qt's global share context and every stage view's
// context share with it. Code that must make or delete such a resource
// when no view context is current uses the group's private offscreen
// context; code that switches contexts does it through a scoped guard that
// puts back the context and surface that were current before.
//
// State that GL keeps per context (texture-unit set-up, sphere-map
// coordinate generation) is not shared: whoever caches such state
// registers a listener here, is told when a different context becomes the
// one drawn with (so the cache is forgotten), and when a context is used
// for the first time (so the set-up is applied in it).
#pragma once

#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QOffscreenSurface;
class QOpenGLContext;
class QSurface;

namespace platform::gl {

// Qt's global share context, or null before the application exists (or
// when the application was made without shared contexts).
QOpenGLContext* sharedContext();

// Whether the context belongs to the stage's share group.
bool belongsToShareGroup(QOpenGLContext* context);

// A context of the share group on a private offscreen surface, made on
// first use and released while the application object goes away. Null
// without a display, off the main thread, or after the release.
QOpenGLContext* offscreenContext(QSurface** surface);

// Makes `context` current on `surface` for the life of the guard, then
// makes the previously current context current again on its previous
// surface (or none, when none was current). A guard whose switch failed
// restores at once and is not valid.
//
// Made with `Keep` instead, the guard switches nothing itself: the code in
// its life switches as it likes (every stage view in turn), and the
// context current before is made current again at the end when another
// one is. When none was current, `ReleaseIfNoneWas` leaves none current
// and `LeaveIfNoneWas` leaves the last one switched to. A context that
// went away meanwhile (a view closed while drawing) is not touched.
//
// Made with a `makeCurrent` function instead of a surface, the guard
// switches to `context` by calling it (a widget that binds its own
// framebuffer when its context is made current) and is valid when
// `context` is current afterwards; the previous context and surface, or
// none, come back at the end as with a surface.
//
// Whenever a guard makes a stage context current again, the module is told
// (noteDrawingContext): state cached for the context drawn with last is
// not taken for the one drawing resumes in.
class [[nodiscard]] ScopedContext {
public:
    enum Keep { ReleaseIfNoneWas, LeaveIfNoneWas };
    ScopedContext(QOpenGLContext* context, QSurface* surface);
    ScopedContext(QOpenGLContext* context, const std::function<void()>& makeCurrent);
    explicit ScopedContext(Keep keep);
    ~ScopedContext();
    ScopedContext(const ScopedContext&) = delete;
    ScopedContext& operator=(const ScopedContext&) = delete;
    bool isValid() const { return mValid; }

private:
    void remember();
    void restore();
    bool mValid = false;
    bool mSwitched = false;
    bool mKeepOnly = false;
    bool mReleaseIfNoneWas = true;
    bool mHadPrevious = false;
    QPointer<QOpenGLContext> mPrevious;
    QSurface* mPreviousSurface = nullptr;
};

// Whether the stage draws with `context`: the offscreen context, or one
// told to noteDrawingContext, of the share group. Other contexts of the
// group (Qt's own, that composes the windows) keep state that is not ours
// to read or change: enabled vertex arrays, buffer bindings.
bool isStageContext(QOpenGLContext* context);

// Makes a stage context current for the life of the guard: the current
// context when it is one (isStageContext), else the offscreen context.
// Restores the previous context and surface afterwards.
class SharedContextScope {
public:
    SharedContextScope();
    ~SharedContextScope();
    SharedContextScope(const SharedContextScope&) = delete;
    SharedContextScope& operator=(const SharedContextScope&) = delete;
    bool isValid() const { return mValid; }

private:
    bool mValid = false;
    ScopedContext* mGuard = nullptr;
};

// Vertex arrays in a known state for the life of the guard, in the
// current context: every client array off (the conventional ones, the
// texture coordinates of every unit, every generic attribute) and client
// texture unit 0, so that a draw or a list compiled from arrays reads
// only the arrays its caller enables. Puts the former array state back.
class ClientArraysScope {
public:
    ClientArraysScope();
    ~ClientArraysScope();
    ClientArraysScope(const ClientArraysScope&) = delete;
    ClientArraysScope& operator=(const ClientArraysScope&) = delete;

private:
    bool mPushed = false;
};

// Runs `job` on a thread of its own, current in a context of the share
// group made there for it, and finishes that context's commands before the
// job counts as done: what it makes (render buffers, textures) is ready for
// every context of the group once wait() returns, to be bound there. The
// caller goes on meanwhile. Where no such context can be had (no display,
// no threaded OpenGL, not on the main thread), wait() runs the job itself,
// in the context current then.
class BackgroundJob {
public:
    explicit BackgroundJob(std::function<void()> job);
    ~BackgroundJob(); // waits
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;
    void wait();
    // Whether the job has ended on its own thread (never, where wait() runs it).
    bool finishedInBackground() const { return mFinished.load(); }
    // Whether the job ran on its own thread (after wait()).
    bool ranInBackground() const { return mRanInBackground; }

private:
    std::function<void()> mJob;
    // Made and deleted on the main thread, as surfaces must be.
    std::unique_ptr<QOffscreenSurface> mSurface;
    std::thread mThread;
    bool mDone = false;
    bool mRanInBackground = false;
    std::atomic<bool> mFinished{false};
};

// ---- per-context state
// Called with the context that is now the one drawn with. `firstUse` is
// true the first time this context is seen (apply the context's set-up),
// false when the drawing merely moved to another known context (forget
// cached state).
using ContextListener = std::function<void(QOpenGLContext* context, bool firstUse)>;
// Answers an id for removeContextListener.
int addContextListener(ContextListener listener);
void removeContextListener(int id);

// Tells the module which context is drawn with now (normally the current
// one). Listeners run when it differs from the last one told, and for a
// context told for the first time. Answers whether the listeners ran.
bool noteDrawingContext(QOpenGLContext* context);
// The current context, told to noteDrawingContext.
bool noteCurrentContext();
// Forgets a context that is going away (its state can never be reused;
// a new context at the same address counts as new).
void forgetContext(QOpenGLContext* context);
// The context told last, or null.
QOpenGLContext* lastDrawingContext();

} // namespace platform::gl
