/*
 * Runs the life of the pop-up palette: three panes are built once, one is lent to a new window on
 * opening and taken back on closing. A non-null m_mTransparentWindow is the open state, and
 * opening, closing and outside clicks test it first. The application is observed only while a
 * palette is open, so that a menu or a loss of focus can close it. A click that closes the palette
 * from outside leaves its timestamp behind, by which the toolbar button recognises the same
 * mouse-down and does not open the palette again.
 */
#include "Classes/Shell/ANTransparentCurtain.h"

#include "Classes/Shell/ANCurtainButton.h"
#include "Classes/Shell/ANTransparentCurtainWindow.h"
#include "Classes/Document/ANMenuTags.h"
#include "Platform/Localization.h"

#include <QApplication>
#include <QGridLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

QRect gTransparentCurtainButtonRect;

namespace {
// Horizontal offset of the palette from the point it is opened at.
constexpr int kOpenOffsetX = 2;
} // namespace

ANTransparentCurtain::ANTransparentCurtain(QObject* parent) : QObject(parent)
{
    gTransparentCurtainButtonRect = QRect();
    // The object tags are those of the application's new-object commands.
    using T = ANMenuTags;
    m_o2DView = MakePane(platform::localized("2D Objects"),
                         {T::kTagNew2DText, T::kTagNew2DCounter, T::kTagNewRectangle, T::kTagNewDisk,
                          T::kTagNewPath, T::kTagNewGroup},
                         3);
    m_o3DView = MakePane(platform::localized("3D Objects"),
                         {T::kTagNewCube, T::kTagNewSphere, T::kTagNewCylinder, T::kTagNewCone, T::kTagNewTube,
                          T::kTagNewPie, T::kTagNewTorus, T::kTagNewStar, T::kTagNew3DText, T::kTagNewLettering,
                          T::kTagNewCamera, T::kTagNewLight},
                         4);
    m_oImportView = MakePane(platform::localized("Import"),
                             {T::kTagImportSprite, T::kTagImportSVGExtrude, T::kTagImportSVGRevolve,
                              T::kTagImportOBJ, T::kTagImport3DS, T::kTagImportAudio},
                             3);
    m_o2DView->setObjectName(QStringLiteral("o2DView"));
    m_o3DView->setObjectName(QStringLiteral("o3DView"));
    m_oImportView->setObjectName(QStringLiteral("oImportView"));
}

ANTransparentCurtain::~ANTransparentCurtain()
{
    // Takes a lent pane back out of the window before the unique_ptr members destroy the panes.
    CloseTransparentCurtain();
}

std::unique_ptr<QWidget> ANTransparentCurtain::MakePane(const QString& title, const QList<int>& tags, int columns)
{
    auto pane = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(pane.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // The pane's title is an inert palette button.
    auto* label = new ANCurtainButton(this, kInertTag, pane.get());
    label->setObjectName(QStringLiteral("paneTitle"));
    // The title is captured by value, since the maker may run after this function's parameter is
    // gone. It ignores the roll-over flag, so the label looks the same under the mouse.
    label->SetIconMaker([title](bool) { return CurtainIcon(kInertTag, title, false); }, CurtainIconSize(kInertTag));
    label->setFixedSize(CurtainIconSize(kInertTag));
    layout->addWidget(label, 0, Qt::AlignLeft);
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    for (int i = 0; i < tags.size(); ++i) {
        const int tag = tags[i];
        auto* b = new ANCurtainButton(this, tag, pane.get());
        b->setObjectName(QStringLiteral("curtainButton%1").arg(tag));
        b->setToolTip(ObjectTitle(tag));
        b->SetIconMaker([tag](bool rollover) { return CurtainIcon(tag, ObjectTitle(tag), rollover); },
                        CurtainIconSize(tag));
        b->setFixedSize(b->sizeHint());
        // Fills row by row: with 4 columns, i = 5 lands in row 1, column 1.
        grid->addWidget(b, i / columns, i % columns);
    }
    layout->addLayout(grid);
    pane->adjustSize();
    return pane;
}

QWidget* ANTransparentCurtain::PaneForTag(int tag) const
{
    switch (tag) {
    case kPane3D:
        return m_o3DView.get();
    case kPaneImport:
        return m_oImportView.get();
    default:
        return m_o2DView.get();
    }
}

void ANTransparentCurtain::NewObject(QObject* sender)
{
    if (mNewObject)
        mNewObject(sender);
}

void ANTransparentCurtain::OpenTransparentCurtain(int tag, const QPoint& atScreenPoint)
{
    if (m_mTransparentWindow)
        return;
    // A timestamp left by an earlier closing must not be matched against clicks that come after
    // this opening.
    mHasClosedTimestamp = false;
    StartObserving();
    m_mCurtainView = PaneForTag(tag);
    auto* window = new ANTransparentCurtainWindow(this);
    window->SetPane(m_mCurtainView);
    window->move(atScreenPoint.x() + kOpenOffsetX, atScreenPoint.y());
    m_mTransparentWindow = window;
    // The panes outlive their windows, so a button may still be in the roll-over state from the
    // last opening; each is told that the mouse has left before the pane shows.
    for (ANCurtainButton* b : m_mCurtainView->findChildren<ANCurtainButton*>())
        b->mouseExited(nullptr);
    window->show();
    window->raise();
    window->activateWindow();
}

bool ANTransparentCurtain::CloseTransparentCurtain()
{
    if (!m_mTransparentWindow)
        return false;
    ANTransparentCurtainWindow* window = m_mTransparentWindow;
    // Cleared before the window is touched, so a nested call, for example from an application
    // state change during hide(), finds no open palette and returns at once.
    m_mTransparentWindow = nullptr;
    StopObserving();
    // The pane goes back to the controller; the window may be inside one
    // of its own event handlers, so it goes once control returns.
    window->ReleasePane();
    window->hide();
    window->deleteLater();
    gTransparentCurtainButtonRect = QRect();
    return true;
}

bool ANTransparentCurtain::CloseTransparentCurtainB(QObject* receiver, const QPointF& globalPos, quint64 timestamp)
{
    if (!m_mTransparentWindow)
        return false;
    // The event may be on its way to a widget or to its window.
    auto* widget = qobject_cast<QWidget*>(receiver);
    // window() gives the top-level widget, so this covers the palette window itself and whatever
    // lies inside it.
    if (widget && widget->window() == m_mTransparentWindow)
        return false;
    auto* window = qobject_cast<QWindow*>(receiver);
    if (window && window == m_mTransparentWindow->windowHandle())
        return false;
    // Without a receiver the click belongs to the palette by where it is.
    if (!receiver && m_mTransparentWindow->frameGeometry().contains(globalPos.toPoint()))
        return false;
    // A press on the opening button is left to ANToolbarButton::mouseDown, which finds the palette
    // open and closes it.
    if (gTransparentCurtainButtonRect.contains(globalPos.toPoint()))
        return false;
    CloseTransparentCurtain();
    // Zero stands for no timestamp and is not remembered. A press at 5000 that closes the palette
    // makes ClosedByMouseDown(5000) true until the next opening.
    mHasClosedTimestamp = timestamp != 0;
    mClosedTimestamp = timestamp;
    return false;
}

bool ANTransparentCurtain::CloseTransparentCurtainB(QObject* receiver, const QMouseEvent* event)
{
    if (!event)
        return false;
    return CloseTransparentCurtainB(receiver, event->globalPosition(), event->timestamp());
}

bool ANTransparentCurtain::ClosedByMouseDown(quint64 timestamp) const
{
    return mHasClosedTimestamp && mClosedTimestamp == timestamp;
}

void ANTransparentCurtain::menuNotification()
{
    CloseTransparentCurtain();
}

void ANTransparentCurtain::StartObserving()
{
    if (mObserving)
        return;
    mObserving = true;
    // Any menu that shows is a menu being tracked.
    qApp->installEventFilter(this);
    // The connection is kept so that StopObserving can cut exactly this one; menuNotification
    // reaches that point while the lambda is still running.
    mStateConnection = connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s != Qt::ApplicationActive)
            menuNotification();
    });
}

void ANTransparentCurtain::StopObserving()
{
    if (!mObserving)
        return;
    mObserving = false;
    qApp->removeEventFilter(this);
    disconnect(mStateConnection);
}

bool ANTransparentCurtain::eventFilter(QObject* watched, QEvent* event)
{
    // Closing from here removes this filter while it runs, which Qt allows. The event is not
    // consumed, so the menu still opens.
    if (event->type() == QEvent::Show && qobject_cast<QMenu*>(watched))
        menuNotification();
    return QObject::eventFilter(watched, event);
}
