// The application controller: globals, ownership, accessors and the first
// look at every input event.
#include "Classes/Shell/GVMain.h"
#include "Classes/Shell/ANHiddenPointer.h"

#include <QTimer>
#include "Classes/Objects/ANScriptHost.h"

#include <QPointer>

#include "Classes/Shell/GVMainLaunchSteps.h"
#include "Classes/Shell/GVMainOwned.h"

#include "Classes/Stage/GVGLView.h"
#include "Classes/Shell/ANBackStageView.h"
#include "Classes/Shell/ANTransparentCurtain.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Inspector/GVInspectorChannelRows.h"
#include "Classes/Objects/GeometryHelpers.h"
#include "Classes/Timeline/GVSprites.h"
#include "Platform/Localization.h"
#include "Platform/UI/InputMapping.h"
#include "Platform/UI/ScreenFitting.h"
#include "Platform/UI/UiServices.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/UndoManager.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include <cstdlib>
#include <ctime>

GVMain* gMainObj = nullptr;
bool gLaunchFinished = false;
int gAntialiasMaxSamples = 2;
bool gPlayerSettingsOn = false;
bool gPlayerFullScreen = false;

GVMain::GVMain()
    : mLaunch(std::make_unique<LaunchSteps>(*this))
    , mOwned(std::make_unique<Owned>())
    , mModifierFlags(platform::input::currentModifierFlags)
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    mKeys = std::make_unique<GVMainKeyRouting>(*this);
    mInputDevices = std::make_unique<GVMainInputDevices>(*this);
    mToolbar = std::make_unique<GVMainToolbar>(*this);
    mWebPlayer = std::make_unique<GVMainWebPlayer>(*this);
    mRecentDocuments = std::make_unique<GVMainRecentDocuments>(*this);
    mMakePlayer = std::make_unique<GVMainMakePlayer>(*this);
    mHiddenPointer = std::make_unique<ANHiddenPointer>();
    gMainObj = this;
    ANDocumentHost::setShared(this);
    // Every window the program opens lies whole on the screen.
    platform::keepWindowsOnScreen();
    // What action objects ask of the application (the host queues quit and
    // document opening itself).
    QPointer<GVMain> self(this);
    ANDefaultScriptHost::instance().setHooks(
        {[self] { if (self) self->AskQuit(); }, [self] { if (self) self->FullScreenOrNormalSize(); },
         [self](const QString& path) { if (self) self->OpenFileFromSpriteScript(path); }});
}

GVMain::~GVMain()
{
    // The pointer comes back before anything goes.
    mHiddenPointer->Show();
    // The undo registrar first (its manager announces its end to the Edit
    // menu), the stage views (a full-screen view has no parent), then the
    // windows, then the controllers their widgets point at.
    if (platform::UndoManager* manager = ANUndo::sharedUndoManager())
        disconnect(manager, nullptr, this, nullptr);
    // A running export ends while the views and the timeline it uses live.
    mOwned->exportRun.reset();
    mInputDevices->Release();
    CloseExtraStageWindows();
    GVGLManager::setStageViewFactory(nullptr);
    // The document controller's views (a full-screen one has no parent).
    if (m_mDocObj) {
        for (int slot = 3; slot >= 0; --slot)
            delete m_mDocObj->mGLViews(slot);
        // It goes after the windows: what it tells the timeline, it tells
        // now.
        m_mDocObj->LetGoOfWindows();
    }
    mOwned->preferencesWindow.reset();
    // The timeline's views belong to the timeline window, the inspector's
    // pages (with the fixed-lights panel its controller owns) to the
    // palette: they go back there before the grouped window that may hold
    // them is torn down.
    if (gOneWindowLayout) {
        moveTimelineBackToItsWindow();
        if (m_mInspectorObj)
            m_mInspectorObj->MoveContentBackToWindow();
    }
    mOwned->stageWindow.reset();
    m_oStageWindow = nullptr;
    mOwned->fourViewsWindow.reset();
    m_fourViewsWindow = nullptr;
    if (m_mDocObj)
        m_mDocObj->setMObjectFactory(nullptr);
    mOwned.reset();
    ANDefaultScriptHost::instance().setHooks({});
    if (gMainObj == this)
        gMainObj = nullptr;
}

const QStringList& GVMain::launchSteps() const
{
    return mLaunch->ran();
}

void GVMain::ChooseUseRemoteControl(QObject*)
{
    mInputDevices->ChooseUseRemoteControl();
}

void GVMain::HideStageWindow()
{
    // The document controller asks this while it closes a document. Here
    // the menus live in the stage window, so it stays: a hidden one would
    // leave the program running with no window and no menu.
}

void GVMain::ShowStageWindow()
{
    if (m_oStageWindow && !m_oStageWindow->isVisible())
        m_oStageWindow->show();
}

void GVMain::RedisplayStageWindows()
{
    if (m_oBackStageViewInSplit)
        m_oBackStageViewInSplit->update();
    if (m_oStageWindow)
        m_oStageWindow->update();
}

void GVMain::SystemBeep()
{
    platform::beep();
}

void GVMain::AlertUser(const QString& title, const QString& message)
{
    platform::runAlert(title, message, {platform::localized("OK")});
}

int GVMain::AskUser(const QString& title, const QString& message, const QStringList& buttons)
{
    return platform::runAlert(title, message, buttons) - platform::UiServices::AlertFirstButtonReturn;
}

QWidget* GVMain::fourViewsView(int index) const
{
    return index >= 0 && index < 4 ? m_fourViewsViews[index] : nullptr;
}

GVGLView* GVMain::renderingView() const
{
    return m_mDocObj ? GVGLView::from(m_mDocObj->mView()) : nullptr;
}

GVGLView* GVMain::workingView() const
{
    return m_mDocObj ? GVGLView::from(m_mDocObj->mWorkingGLView()) : nullptr;
}

bool GVMain::dragInProgress() const
{
    if (m_oSpritesObj && m_oSpritesObj->barDragInProgress())
        return true;
    if (m_mInspectorObj && m_mInspectorObj->channelRows()->SliderGestureOpen())
        return true;
    if (!m_mDocObj)
        return false;
    for (ANStageView* view : m_mDocObj->mGLViewsArray())
        if (GVGLView* stage = GVGLView::from(view); stage && stage->dragInProgress())
            return true;
    return false;
}

ANStageView* GVMain::stageViewSlot(int slot) const
{
    return m_mDocObj ? m_mDocObj->mGLViews(slot) : nullptr;
}

GVGLView* GVMain::stageView(int slot) const
{
    return GVGLView::from(stageViewSlot(slot));
}

bool GVMain::workingViewIsFullScreen() const
{
    const GVGLView* view = workingView();
    return view && view->mFullScreen();
}

unsigned GVMain::currentModifierFlags() const
{
    return mModifierFlags ? mModifierFlags() : platform::input::currentModifierFlags();
}

// ---------------------------------------------------------------------------
// Event routing

void GVMain::sendEvent(QObject* receiver, QEvent* event)
{
    m_mPassEvent = false;
    const QEvent::Type type = event->type();
    const bool player = platform::isPlayer();
    auto* mouse = dynamic_cast<QMouseEvent*>(event);

    // Keys go by the key routing's rule (drags, commands, full screen).
    if (GVMainKeyRouting::IsKeyEvent(type)) {
        GVGLView* working = workingView();
        m_mPassEvent = mKeys->passes(receiver, event, working && working->mFullScreen() ? working : nullptr);
        return;
    }

    if (!player && mouse && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
        && mouse->button() == Qt::LeftButton)
        CloseTransparentCurtain(receiver, mouse);

    GVGLView* working = workingView();
    if (!working || !working->mFullScreen()) {
        // The stage's cross cursor follows the pointer (moved, or dragged
        // with the left button).
        GVGLView* main = renderingView();
        if (!player && mouse && main && type == QEvent::MouseMove
            && (mouse->buttons() == Qt::NoButton || mouse->buttons() == Qt::LeftButton)) {
            // Through Qt's own idea of where the receiver is, so the point
            // does not depend on when the window manager last told it.
            QPointF global = mouse->globalPosition();
            if (auto* widget = qobject_cast<QWidget*>(receiver))
                global = widget->mapToGlobal(mouse->position());
            else if (auto* window = qobject_cast<QWindow*>(receiver))
                global = window->mapToGlobal(mouse->position());
            const QPointF local = main->mapFromGlobal(global);
            // Stage coordinates grow upwards, as the stage view's do.
            const float y = float(main->height() - local.y());
            gStageCursorPoint = QPointF(local.x(), y);
            if (platform::input::isOptionDown(mouse->modifiers()))
                gStageCursorDepth += (y - gStageCursorLastY) * -10.0f;
            gStageCursorLastY = y;
        }
        m_mPassEvent = true;
        return;
    }

    // Full screen: the stage view gets its input by hand. What it was given
    // is consumed, so it does not reach the view a second time through Qt.
    // Nor does it reach the application's event filters, among them the
    // clock's watch for what may change the picture: the clock is told
    // here, or a drag would show only once released.
    if (ANAnimation* clock = m_mDocObj ? m_mDocObj->mAnimationObj() : nullptr)
        clock->setNeedsRedraw();
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (mouse->button() == Qt::LeftButton)
            working->mouseDown(mouse);
        else if (mouse->button() == Qt::RightButton)
            working->rightMouseDown(mouse);
        else
            m_mPassEvent = true;
        return;
    case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::LeftButton)
            working->mouseUp(mouse);
        else if (mouse->button() == Qt::RightButton)
            working->rightMouseUp(mouse);
        else
            m_mPassEvent = true;
        return;
    case QEvent::MouseMove:
        if (mouse->buttons() & Qt::LeftButton)
            working->mouseDragged(mouse);
        else if (mouse->buttons() & Qt::RightButton)
            working->rightMouseDragged(mouse);
        else
            m_mPassEvent = true;
        return;
    case QEvent::Wheel:
        if (player) {
            m_mPassEvent = true;
            return;
        }
        working->scrollWheel(static_cast<QWheelEvent*>(event));
        return;
    default:
        m_mPassEvent = true;
        return;
    }
}

void GVMain::SendKeyDownToDocument(QKeyEvent* event)
{
    if (m_mDocObj)
        m_mDocObj->keyDown(GVGLView::StageKeyFromEvent(event));
}

void GVMain::SendKeyUpToDocument(QKeyEvent* event)
{
    if (m_mDocObj)
        m_mDocObj->keyUp(GVGLView::StageKeyFromEvent(event));
}

void GVMain::SpritesGoToTheEnd()
{
    if (m_oSpritesObj)
        m_oSpritesObj->GoToTheEnd(nullptr);
}

void GVMain::SpritesGoToTheBeginning()
{
    if (m_oSpritesObj)
        m_oSpritesObj->GoToTheBeginning(nullptr);
}

void GVMain::CloseTransparentCurtain(QObject* receiver, QMouseEvent* event)
{
    if (m_oTransparentCurtainObj)
        m_oTransparentCurtainObj->CloseTransparentCurtainB(receiver, event);
}
