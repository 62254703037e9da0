// Everything an action object may do to the world outside its document
// goes through one host: opening a web link, moving the play head,
// stopping play-back, quitting, resizing the stage, full screen, opening
// another document and beeping. The shell installs the real host; tests
// install one that records. Nothing here starts a process or runs text
// from a document as code.
#pragma once

#include <QSizeF>
#include <QString>
#include <QUrl>

#include <functional>

class GVGLManager;

class ANScriptHost {
public:
    virtual ~ANScriptHost();

    // The host of the process: the one installed last, else the default
    // host (which works on the document controller it is given).
    static ANScriptHost* shared();
    // Null goes back to the default host. The caller keeps ownership.
    static void setShared(ANScriptHost* host);

    // Hands a link to the desktop. Only called with links that passed
    // IsOpenableLink.
    virtual void OpenURL(const QUrl& url) = 0;
    // The play head jumps to the frame on the clock's next tick.
    virtual void GoToFrame(GVGLManager* doc, int frame) = 0;
    virtual int PlayBackTime(GVGLManager* doc) const = 0;
    virtual void StopAnimation(GVGLManager* doc) = 0;
    // Posts the shell's normal quit (queued: never inside a frame).
    virtual void Quit() = 0;
    virtual void SetStageWindowSize(GVGLManager* doc, const QSizeF& size) = 0;
    virtual bool IsFullScreen(GVGLManager* doc) const = 0;
    // Leaves full screen when on, enters it when off.
    virtual void FullScreenOrNormalSize(GVGLManager* doc) = 0;
    // Opens a document after the frame being drawn has finished.
    virtual void OpenDocument(const QString& path) = 0;
    virtual void Beep() = 0;

    // The links an action object may hand to the desktop: http, https and
    // mailto. Anything else (files, launchers, custom schemes) is refused.
    static bool IsOpenableLink(const QUrl& url);
};

// The default host: the document controller's clock, stage size and full
// screen flag, the desktop's URL handler, and the shell's hooks for what
// the model cannot do itself (quit, full screen switch, opening a
// document). An unset hook does nothing.
class ANDefaultScriptHost : public ANScriptHost {
public:
    struct Hooks {
        std::function<void()> quit;
        std::function<void()> fullScreenOrNormalSize;
        std::function<void(const QString&)> openDocument;
    };
    static ANDefaultScriptHost& instance();
    void setHooks(Hooks hooks) { mHooks = std::move(hooks); }

    void OpenURL(const QUrl& url) override;
    void GoToFrame(GVGLManager* doc, int frame) override;
    int PlayBackTime(GVGLManager* doc) const override;
    void StopAnimation(GVGLManager* doc) override;
    void Quit() override;
    void SetStageWindowSize(GVGLManager* doc, const QSizeF& size) override;
    bool IsFullScreen(GVGLManager* doc) const override;
    void FullScreenOrNormalSize(GVGLManager* doc) override;
    void OpenDocument(const QString& path) override;
    void Beep() override;

private:
    Hooks mHooks;
};
