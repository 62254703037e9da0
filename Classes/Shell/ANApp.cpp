#include "Classes/Shell/ANApp.h"

#include "Classes/Shell/GVMain.h"

#include <QInputEvent>

namespace {
// The input event being delivered after the controller let it pass. Qt
// delivers a window-system event to the window first, which hands the same
// input (same type and time stamp) on to a widget; that second delivery is
// not looked at again.
struct Delivery {
    int type = 0;
    quint64 timestamp = 0;
};
thread_local Delivery* gCurrentDelivery = nullptr;

quint64 timestampOf(QEvent* event)
{
    if (auto* input = dynamic_cast<QInputEvent*>(event))
        return input->timestamp();
    return 0;
}
} // namespace

ANApp::ANApp(int& argc, char** argv) : QApplication(argc, argv) {}

ANApp::~ANApp() = default;

bool ANApp::IsInputEventType(int type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

bool ANApp::ShouldRoute(QObject* receiver, QEvent* event)
{
    if (!receiver || !event || !IsInputEventType(event->type()) || !gMainObj)
        return false;
    // The shortcut check Qt makes before a key press is not always marked
    // as coming from the window system; it is looked at all the same.
    if (!event->spontaneous() && event->type() != QEvent::ShortcutOverride)
        return false;
    if (gCurrentDelivery && gCurrentDelivery->type == event->type()
        && gCurrentDelivery->timestamp == timestampOf(event))
        return false;
    return true;
}

bool ANApp::RouteEvent(QObject* receiver, QEvent* event)
{
    if (!gMainObj)
        return false;
    gMainObj->sendEvent(receiver, event);
    if (gMainObj->mPassEvent())
        return false;
    event->accept();
    return true;
}

bool ANApp::notify(QObject* receiver, QEvent* event)
{
    if (!ShouldRoute(receiver, event))
        return QApplication::notify(receiver, event);
    if (RouteEvent(receiver, event))
        return true;
    Delivery delivery{event->type(), timestampOf(event)};
    Delivery* outer = gCurrentDelivery;
    gCurrentDelivery = &delivery;
    const bool result = QApplication::notify(receiver, event);
    gCurrentDelivery = outer;
    return result;
}
