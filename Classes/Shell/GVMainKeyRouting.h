// Keys on their way to commands. The application controller looks at every
// key event first (GVMain::sendEvent) and hands it here; the answer says
// whether Qt delivers it as usual or it is consumed. Owned by the
// controller.
//
// The rule. While a drag holds the mouse (GVMain::dragInProgress), a key
// belongs to the drag's own widget alone (the one that holds the press, or
// a part of it: an inspector slider's field and arrows). Any other key
// press is consumed, and so is the shortcut check Qt makes before it,
// which the application object then counts as taken (ANApp::RouteEvent),
// so that no menu's key equivalent fires either; and a key that reaches a
// command without a menu (full screen's, the player's) runs it only when
// its menu item would be enabled (commandAllowed), which waits for the
// drag's release and for an export. Outside a drag the shortcut check
// first brings the menus' items up to date, as opening their menu does.
// In full screen no menu is reachable: every shortcut check is consumed,
// Escape and the Full Screen command's key bring the stage back to its
// window, Command keys go to their commands, the drag takes its own keys,
// and the other keys go to the document's stage keys.
#pragma once

#include <QEvent>

class GVGLView;
class GVMain;
class QKeyEvent;
class QObject;
class QWidget;

class GVMainKeyRouting {
public:
    explicit GVMainKeyRouting(GVMain& main);

    // Key presses and releases and the shortcut check before a press.
    static bool IsKeyEvent(QEvent::Type type);
    // Whether Qt delivers the key event as usual (false: it is consumed).
    // receiver is where the platform would deliver it; fullScreen is the
    // working stage view when it is shown full screen, else null.
    bool passes(QObject* receiver, QEvent* event, GVGLView* fullScreen);

    // Whether a key for this widget goes to the drag in progress (the
    // widget that holds it, or a part of it).
    bool keyBelongsToDrag(const QWidget* target) const;
    // Whether the command of the item with this tag may run now, as its
    // menu would say.
    bool commandAllowed(int tag);
    // Whether a key press is the Full Screen command's key equivalent.
    bool IsFullScreenCommandKey(const QKeyEvent* event) const;
    // File > Close: the document from the stage window; from another of
    // the program's windows (its key works in every window), that window,
    // as its title bar's close button does.
    void CloseKeyWindow();

private:
    bool passesInWindow(QObject* receiver, QEvent* event);
    bool passesFullScreen(QEvent* event, GVGLView* working);
    // A key press in full screen; always consumed.
    void fullScreenKeyPress(QKeyEvent* key, GVGLView* working);

    GVMain& m;
};
