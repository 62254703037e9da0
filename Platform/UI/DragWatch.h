// A drag holds a widget's mouse from its press to its release, and often
// more: undo registration, the keyboard, commands that wait for it. When
// the release cannot come to the widget, the drag must end all the same.
// A DragWatch is the one place that sees to it: it follows the widget that
// holds the press and tells its owner, once, when the first of these
// happens:
// - a move without the drag's buttons (the release happened somewhere
//   else): one the widget itself is handed, or one the window system
//   sends over any other widget of the application;
// - one of the drag's buttons is released on another widget;
// - the widget's mouse grab is taken from it;
// - the keyboard focus leaves the widget or the view around it while none
//   of the drag's buttons is down;
// - the widget is hidden (its window closed or minimized, its pane
//   folded away);
// - its window stops being the application's focus window (another
//   window or program took the focus, the workspace changed, a dialog
//   opened over it, the application went to the background).
// The owner then ends the drag as its release would; its gesture says
// only what that end does. The widget's own move and the loss of its grab
// end the drag inside that event, as the release it stands for would.
// Everything else comes on the next pass of the event loop, never inside
// the event that brought it (a window being reparented or closed), and
// not at all once the drag has ended or another has begun. Between drags
// the watch looks at nothing.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace platform {

class DragWatch : public QObject {
    Q_OBJECT
public:
    // The watch is usually a member of the widget or of its owner. For a
    // scroll area the widget is its viewport, which takes the press.
    DragWatch(QWidget* widget, std::function<void()> lost);
    ~DragWatch() override;

    // From the press on: the drag goes on while any of these buttons is
    // held. Starting again while watching takes the new buttons.
    void start(Qt::MouseButtons buttons);
    // The drag ended by its own release (or was dropped).
    void stop();
    bool isWatching() const { return mWatching; }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    void focusWindowChanged(QWindow* focus);
    // Ends the drag now, inside the event that tells.
    void loseNow();
    // Ends it on the next pass of the event loop.
    void lose();
    // The widget, a widget inside it or one of its parents.
    bool isOnWidgetsLine(const QObject* object) const;

    QPointer<QWidget> mWidget;
    std::function<void()> mLost;
    QPointer<QWindow> mWindow;
    Qt::MouseButtons mButtons;
    bool mWatching = false;
    // Counts starts and stops: news of a drag that has ended since is
    // dropped.
    quint64 mGeneration = 0;
};

} // namespace platform
