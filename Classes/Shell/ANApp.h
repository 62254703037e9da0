// The application object. Every spontaneous input event (mouse, keys,
// wheel, and the shortcut check that precedes a key press) goes first to
// the application controller, which decides whether Qt delivers it as
// usual or whether it is consumed (the stage shown full screen gets its
// input by hand).
#pragma once

#include <QApplication>

class ANApp : public QApplication {
    Q_OBJECT
public:
    ANApp(int& argc, char** argv);
    ~ANApp() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // Whether an event is one the controller looks at: spontaneous input
    // (and every shortcut check), and not the second delivery of an input event Qt hands on from a
    // window to one of its widgets.
    static bool ShouldRoute(QObject* receiver, QEvent* event);
    // Gives the event to the controller; true when it is consumed (then
    // accepted, so a consumed shortcut check stops the key equivalent).
    static bool RouteEvent(QObject* receiver, QEvent* event);
    static bool IsInputEventType(int type);
};
