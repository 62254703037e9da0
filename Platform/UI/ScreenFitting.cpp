#include "Platform/UI/ScreenFitting.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QPointer>
#include <QString>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// Windows with a frame of the window manager's: not menus, tooltips and
// other pop-ups, nor the frameless windows the program lays over others
// at exact places, nor a full-screen or maximized window.
bool isFramedKind(const QWidget* window)
{
    if (!window || !window->isWindow() || window->testAttribute(Qt::WA_DontShowOnScreen))
        return false;
    switch (window->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
        break;
    default:
        return false;
    }
    if (window->windowFlags() & (Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint))
        return false;
    return !(window->windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
}

// Mapped where the system placed it: framed by the window manager, or
// shown on a display without one.
bool isPlaced(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    return handle && handle->isVisible() && (!handle->frameMargins().isNull() || handle->isExposed());
}

// The available area a window's frame should lie in: that of the screen
// holding the frame's centre, else of the screen it overlaps most, else of
// the window's own screen.
QRect availableAreaFor(const QRect& frame, QWidget* window)
{
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen) {
        qint64 best = 0;
        for (QScreen* candidate : QGuiApplication::screens()) {
            const QRect overlap = candidate->geometry().intersected(frame);
            const qint64 shared = qint64(overlap.width()) * overlap.height();
            if (!overlap.isEmpty() && shared > best) {
                best = shared;
                screen = candidate;
            }
        }
    }
    if (!screen && window)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Moves, and shrinks when it must, a top-level window so that its frame
// (the window grown by `margins`) lies whole within the available area of
// its screen. A window that was never placed by the program keeps the
// place the system gives it, and is only shrunk until it is shown.
// Whether the geometry changed.
bool fitWindowToScreen(QWidget* window, const QMargins& margins)
{
    if (!isFramedKind(window))
        return false;
    const QRect client = window->geometry();
    const QRect frame = client.marginsAdded(margins);
    const QRect area = availableAreaFor(frame, window);
    const QSize minimum = window->minimumSize().grownBy(margins);
    const QRect fitted = frameFittedInto(frame, area, minimum);
    if (fitted == frame)
        return false;
    const QRect target = fitted.marginsRemoved(margins);
    // A window the program never placed gets its place from the system
    // when it is mapped (centred, or where the window manager puts it):
    // until then only its size is fitted.
    const QWindow* handle = window->windowHandle();
    if (!window->testAttribute(Qt::WA_Moved) && !(handle && handle->isVisible())) {
        if (target.size() == client.size())
            return false;
        window->resize(target.size());
        return true;
    }
    // A shown window takes the change when the window manager has made
    // it; until then the request counts as the change.
    window->setGeometry(target);
    return true;
}

// Fits each window as it is shown, and again each time step until the
// window manager has framed and placed it and nothing changed for a few
// steps; the same after the program moves or resizes a shown window.
class WindowFitter : public QObject {
public:
    explicit WindowFitter(QObject* parent) : QObject(parent)
    {
        mTimer.setInterval(kStepMs);
        connect(&mTimer, &QTimer::timeout, this, [this] { step(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize)
            return false;
        if (mFitting || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!isFramedKind(window))
            return false;
        if (type == QEvent::Show) {
            fit(window);
            settle(window);
        } else if (!event->spontaneous() && window->isVisible()) {
            // The program moved or resized it (the window manager's own
            // changes, the user's among them, come as spontaneous events).
            settle(window);
        }
        return false;
    }

private:
    static constexpr int kStepMs = 20;
    // Steps without a change once placed before a window is left alone:
    // the window manager answers a request in its own time, later on a
    // busy machine, and its answer (a size of its own choosing, say)
    // comes as a spontaneous event, which is not looked at otherwise.
    static constexpr int kQuietSteps = 25;
    // How long a window may take to be placed.
    static constexpr int kSettleMs = 10000;

    struct Settling {
        QPointer<QWidget> window;
        QDeadlineTimer deadline;
        int quiet = 0;
    };

    bool fit(QWidget* window)
    {
        mFitting = true;
        const bool changed = fitWindowToScreen(window, frameMarginsOf(window));
        mFitting = false;
        return changed;
    }

    // The window's own frame margins once it is framed; before, those of
    // the last window seen framed, which the same window manager will most
    // likely give it too.
    QMargins frameMarginsOf(const QWidget* window)
    {
        const QWindow* handle = window->windowHandle();
        const QMargins own = handle ? handle->frameMargins() : QMargins();
        if (!own.isNull()) {
            mLastFrameMargins = own;
            return own;
        }
        // Shown without a frame: no window manager frames it.
        if (handle && handle->isVisible() && handle->isExposed())
            return own;
        return mLastFrameMargins;
    }

    void settle(QWidget* window)
    {
        auto it = std::find_if(mSettling.begin(), mSettling.end(), [&](const Settling& s) { return s.window == window; });
        if (it == mSettling.end())
            it = mSettling.insert(mSettling.end(), Settling{window, {}, 0});
        it->deadline = QDeadlineTimer(kSettleMs);
        it->quiet = 0;
        if (!mTimer.isActive())
            mTimer.start();
    }

    void step()
    {
        for (size_t i = 0; i < mSettling.size();) {
            Settling& s = mSettling[i];
            bool done = !s.window || !s.window->isVisible() || !isFramedKind(s.window) || s.deadline.hasExpired();
            if (!done && isPlaced(s.window)) {
                s.quiet = fit(s.window) ? 0 : s.quiet + 1;
                done = s.quiet >= kQuietSteps;
            }
            if (done)
                mSettling.erase(mSettling.begin() + std::ptrdiff_t(i));
            else
                ++i;
        }
        if (mSettling.empty())
            mTimer.stop();
    }

    std::vector<Settling> mSettling;
    QTimer mTimer;
    QMargins mLastFrameMargins;
    bool mFitting = false;
};

} // namespace

QRect frameFittedInto(const QRect& frame, const QRect& area, const QSize& minimum)
{
    if (area.isEmpty() || frame.isEmpty())
        return frame;
    QRect r = frame;
    if (r.width() > area.width())
        r.setWidth(std::max(area.width(), minimum.width()));
    if (r.height() > area.height())
        r.setHeight(std::max(area.height(), minimum.height()));
    if (r.right() > area.right())
        r.moveRight(area.right());
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.top() < area.top())
        r.moveTop(area.top());
    return r;
}

void keepWindowsOnScreen()
{
    static const QString kName = QStringLiteral("animora-window-fitter");
    if (!qApp || qApp->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly))
        return;
    auto* fitter = new WindowFitter(qApp);
    fitter->setObjectName(kName);
    qApp->installEventFilter(fitter);
}

} // namespace platform
