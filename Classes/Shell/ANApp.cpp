/*
 * Puts the controller in gMainObj ahead of Qt's own delivery of input. notify asks ShouldRoute
 * whether an event qualifies, and RouteEvent lets the controller consume it. An event the
 * controller passes is then delivered by QApplication while mCurrentDelivery describes it, so the
 * same input arriving again from inside that delivery goes straight through.
 */
#include "Classes/Shell/ANApp.h"

#include "Classes/Shell/GVMain.h"

#include <QInputEvent>

namespace {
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
    const auto* app = qobject_cast<const ANApp*>(QCoreApplication::instance());
    // Both type and time must match: a KeyPress at 5000 sent during a ShortcutOverride at 5000 is
    // still routed, a second KeyPress at 5000 is not.
    if (const Delivery* current = app ? app->mCurrentDelivery : nullptr;
        current && current->type == event->type() && current->timestamp == timestampOf(event))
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
    Delivery* outer = mCurrentDelivery;
    // A handler may run a nested event loop, so the outer record is put back afterwards; delivery
    // lives in this stack frame and must not stay referenced.
    mCurrentDelivery = &delivery;
    const bool result = QApplication::notify(receiver, event);
    mCurrentDelivery = outer;
    return result;
}
