/*
 * Carries out what action objects ask for outside their document. Callers reach the current host
 * through shared(), which yields the installed host or, when none is set, the default one. The
 * default host works on the controller it is handed, the desktop or the hooks the shell has set.
 * With a null controller or an unset hook a request does nothing, and the two queries answer 0 or
 * false. Quitting and opening a document wait for the event loop.
 */
#include "Classes/Objects/ANScriptHost.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/GVGLManager.h"

#include <QDesktopServices>
#include <QTimer>

namespace {
ANScriptHost* gInstalledScriptHost = nullptr;
}

ANScriptHost::~ANScriptHost()
{
    // A host destroyed while installed withdraws itself, so shared() never returns a dangling
    // pointer; one already replaced leaves its successor in place.
    if (gInstalledScriptHost == this)
        gInstalledScriptHost = nullptr;
}

ANScriptHost* ANScriptHost::shared()
{
    return gInstalledScriptHost ? gInstalledScriptHost : &ANDefaultScriptHost::instance();
}

void ANScriptHost::setShared(ANScriptHost* host)
{
    gInstalledScriptHost = host;
}

bool ANScriptHost::IsOpenableLink(const QUrl& url)
{
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    // A mailto link has no host part, so its path is tested instead; a bare scheme with nothing
    // after it is refused.
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

ANDefaultScriptHost& ANDefaultScriptHost::instance()
{
    static ANDefaultScriptHost host;
    return host;
}

void ANDefaultScriptHost::OpenURL(const QUrl& url)
{
    if (IsOpenableLink(url))
        QDesktopServices::openUrl(url);
}

void ANDefaultScriptHost::GoToFrame(GVGLManager* doc, int frame)
{
    if (doc && doc->mAnimationObj())
        doc->mAnimationObj()->setMGoToFrame(frame);
}

int ANDefaultScriptHost::PlayBackTime(GVGLManager* doc) const
{
    return doc && doc->mAnimationObj() ? doc->mAnimationObj()->mPlayBackTime() : 0;
}

void ANDefaultScriptHost::StopAnimation(GVGLManager* doc)
{
    if (doc && doc->mAnimationObj())
        doc->mAnimationObj()->setMAnimationOn(false);
}

void ANDefaultScriptHost::Quit()
{
    if (!mHooks.quit)
        return;
    // Never inside the frame being drawn: the shell asks its usual
    // questions from the event loop.
    QTimer::singleShot(0, [quit = mHooks.quit] { quit(); });
}

void ANDefaultScriptHost::SetStageWindowSize(GVGLManager* doc, const QSizeF& size)
{
    if (doc)
        doc->SetStageWindowSize(size);
}

bool ANDefaultScriptHost::IsFullScreen(GVGLManager* doc) const
{
    return doc && doc->mFullScreen();
}

void ANDefaultScriptHost::FullScreenOrNormalSize(GVGLManager*)
{
    if (mHooks.fullScreenOrNormalSize)
        mHooks.fullScreenOrNormalSize();
}

void ANDefaultScriptHost::OpenDocument(const QString& path)
{
    if (!mHooks.openDocument)
        return;
    // Hook and path are captured by value: the call runs after this method has returned, and a
    // later setHooks does not alter it.
    QTimer::singleShot(0, [open = mHooks.openDocument, path] { open(path); });
}

void ANDefaultScriptHost::Beep()
{
    ANSystemBeep();
}
