#include "Platform/UI/DragWatch.h"

#include <QApplication>
#include <QMouseEvent>

namespace platform {

DragWatch::DragWatch(QWidget* widget, std::function<void()> lost)
    : mWidget(widget), mLost(std::move(lost))
{
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &DragWatch::focusWindowChanged);
}

DragWatch::~DragWatch()
{
    stop();
}

void DragWatch::start(Qt::MouseButtons buttons)
{
    mButtons = buttons;
    if (mWatching || !mWidget)
        return;
    mWatching = true;
    ++mGeneration;
    mWindow = mWidget->window()->windowHandle();
    qApp->installEventFilter(this);
}

void DragWatch::stop()
{
    // News not yet given is dropped: the drag has ended.
    ++mGeneration;
    if (!mWatching)
        return;
    mWatching = false;
    qApp->removeEventFilter(this);
}

bool DragWatch::isOnWidgetsLine(const QObject* object) const
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && mWidget && (widget == mWidget || mWidget->isAncestorOf(widget) || widget->isAncestorOf(mWidget));
}

bool DragWatch::eventFilter(QObject* receiver, QEvent* event)
{
    if (!mWatching || !mWidget)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* move = static_cast<QMouseEvent*>(event);
        if (move->buttons() & mButtons)
            break;
        // A move the widget is handed (Qt hands it one without buttons
        // only while it follows the mouse) is one its drag would follow,
        // wherever it came from. Elsewhere, moves the program makes up
        // itself carry the buttons it believes held; only the window
        // system's tell the truth.
        if (receiver == mWidget && (mWidget->hasMouseTracking() || move->buttons() != Qt::NoButton))
            loseNow();
        else if (event->spontaneous())
            lose();
        break;
    }
    case QEvent::MouseButtonRelease:
        // The widget's own release may be handed on to its parents.
        if (event->spontaneous() && (static_cast<QMouseEvent*>(event)->button() & mButtons)
            && receiver->isWidgetType() && !isOnWidgetsLine(receiver))
            lose();
        break;
    case QEvent::UngrabMouse:
        if (receiver == mWidget)
            loseNow();
        break;
    case QEvent::FocusOut:
        // With a button of the drag down the release still comes (to the
        // widget, or to whatever took the focus, seen above).
        if (isOnWidgetsLine(receiver) && !(QGuiApplication::mouseButtons() & mButtons))
            lose();
        break;
    case QEvent::Hide:
        if (receiver == mWidget)
            lose();
        break;
    case QEvent::WindowStateChange:
        if (receiver == mWidget->window() && mWidget->window()->isMinimized())
            lose();
        break;
    default:
        break;
    }
    return false;
}

void DragWatch::focusWindowChanged(QWindow* focus)
{
    if (mWatching && focus != mWindow)
        lose();
}

void DragWatch::loseNow()
{
    stop();
    // The owner's end may stop or restart the watch: it is called last.
    const std::function<void()> lost = mLost;
    if (lost)
        lost();
}

void DragWatch::lose()
{
    stop();
    const quint64 generation = mGeneration;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == mGeneration && mLost)
                mLost();
        },
        Qt::QueuedConnection);
}

} // namespace platform
