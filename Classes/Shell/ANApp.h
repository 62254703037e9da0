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
    // accepted, so a consumed shortcut check counts as taken and stops the
    // key equivalent: the key routing's rule, GVMainKeyRouting, says when).
    static bool RouteEvent(QObject* receiver, QEvent* event);
    static bool IsInputEventType(int type);

private:
    // The input event being delivered after the controller let it pass. Qt
    // delivers a window-system event to the window first, which hands the
    // same input (same type and time stamp) on to a widget; that second
    // delivery is not looked at again. Input is delivered on the
    // application's thread only.
    struct Delivery {
        int type = 0;
        quint64 timestamp = 0;
    };
    Delivery* mCurrentDelivery = nullptr;
};
