// The pointer hidden over a show, as a made player's "hideMouseCursor"
// asks. It comes back while anything asks the user something (an alert, a
// panel: any modal window) and for good on every way out: the show fails
// to open, closes or plays to its end, its window closes, the full screen
// it opened in is left, the program ends. A show that opened in its window
// and is taken full screen and back plays on: the pointer stays hidden.
#pragma once

#include "Platform/NotificationCenter.h"

#include <QObject>
#include <QPointer>

class GVGLView;

class ANHiddenPointer : public QObject {
public:
    ANHiddenPointer();
    // Gives the pointer back.
    ~ANHiddenPointer() override;
    ANHiddenPointer(const ANHiddenPointer&) = delete;
    ANHiddenPointer& operator=(const ANHiddenPointer&) = delete;

    // Hides the pointer over every window of the program (the override
    // cursor) until Show.
    void Hide();
    // From here the view showing the show is watched: the document
    // closing (quitting closes it, and so does closing the stage window or
    // the full screen a player is held in) or the full screen it is in now
    // left gives the pointer back. The open that puts the show in place
    // comes first: it closes a document and hides and reparents the view.
    void WatchShowIn(GVGLView* view);
    // Gives the pointer back for good.
    void Show();
    // Whether the pointer is meant to be hidden (it shows while a modal
    // window is up).
    bool isHidden() const { return mWanted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PutBlankCursor();
    void TakeBlankCursor();

    bool mWanted = false;
    // The blank cursor is on the override stack.
    bool mPushed = false;
    QPointer<GVGLView> mView;
    // The show opened full screen: leaving it is a way out.
    bool mOpenedFullScreen = false;
    QMetaObject::Connection mFullScreenConnection;
    platform::ScopedObserver mDocumentClosing;
};
