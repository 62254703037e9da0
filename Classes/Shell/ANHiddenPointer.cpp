#include "Classes/Shell/ANHiddenPointer.h"

#include "Classes/Document/ANNotificationNames.h"
#include "Classes/Stage/GVGLView.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

namespace {

bool isModalWindow(QObject* object)
{
    const auto* widget = qobject_cast<QWidget*>(object);
    return widget && widget->isWindow() && widget->isModal();
}

} // namespace

ANHiddenPointer::ANHiddenPointer()
    : mDocumentClosing(ANNotificationNames::DocumentWillClose, [this](const platform::Notification&) {
        // The show closes (another one may open in its place).
        if (mView)
            Show();
    })
{
}

ANHiddenPointer::~ANHiddenPointer()
{
    Show();
}

void ANHiddenPointer::Hide()
{
    if (mWanted)
        return;
    mWanted = true;
    // Every window's showing and hiding is seen while the pointer is
    // hidden, and nothing is seen otherwise.
    qApp->installEventFilter(this);
    if (!QApplication::activeModalWidget())
        PutBlankCursor();
}

void ANHiddenPointer::WatchShowIn(GVGLView* view)
{
    if (!mWanted || !view)
        return;
    mView = view;
    mOpenedFullScreen = view->mFullScreen();
    QObject::disconnect(mFullScreenConnection);
    mFullScreenConnection = connect(view, &GVGLView::fullScreenChanged, this, [this](bool fullScreen) {
        if (!fullScreen && mOpenedFullScreen)
            Show();
    });
}

void ANHiddenPointer::Show()
{
    if (!mWanted)
        return;
    mWanted = false;
    qApp->removeEventFilter(this);
    QObject::disconnect(mFullScreenConnection);
    mView = nullptr;
    mOpenedFullScreen = false;
    TakeBlankCursor();
}

void ANHiddenPointer::PutBlankCursor()
{
    if (mPushed)
        return;
    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    mPushed = true;
}

void ANHiddenPointer::TakeBlankCursor()
{
    if (!mPushed)
        return;
    QGuiApplication::restoreOverrideCursor();
    mPushed = false;
}

bool ANHiddenPointer::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        // Something asks the user: the pointer shows over everything.
        if (isModalWindow(watched))
            TakeBlankCursor();
        break;
    case QEvent::Hide:
        if (isModalWindow(watched)) {
            // Hidden again once nothing asks any more (the window is still
            // among the modal ones while it hides).
            QTimer::singleShot(0, this, [this] {
                if (mWanted && !QApplication::activeModalWidget())
                    PutBlankCursor();
            });
        }
        break;
    default:
        break;
    }
    return false;
}
