#include "Classes/Shell/GVMainKeyRouting.h"

#include "Classes/Document/ANMenuTags.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Inspector/ANSlider.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Inspector/GVInspectorChannelRows.h"
#include "Classes/Shell/ANTransparentCurtain.h"
#include "Classes/Shell/GVMain.h"
#include "Classes/Shell/GVStageWindow.h"
#include "Classes/Stage/GVGLView.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/UI/InputMapping.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace {

// The widget a key event reaches: the keyboard's grabber, else the widget
// it is sent to, else the focus widget of the window it is sent to.
const QWidget* keyTarget(QObject* receiver)
{
    if (const QWidget* grabber = QWidget::keyboardGrabber())
        return grabber;
    if (const auto* widget = qobject_cast<const QWidget*>(receiver))
        return widget;
    return QApplication::focusWidget();
}

} // namespace

GVMainKeyRouting::GVMainKeyRouting(GVMain& main) : m(main) {}

bool GVMainKeyRouting::IsKeyEvent(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
}

bool GVMainKeyRouting::passes(QObject* receiver, QEvent* event, GVGLView* fullScreen)
{
    return fullScreen ? passesFullScreen(event, fullScreen) : passesInWindow(receiver, event);
}

bool GVMainKeyRouting::passesInWindow(QObject* receiver, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) && m.dragInProgress()
        && !keyBelongsToDrag(keyTarget(receiver)))
        return false;
    // A key equivalent is about to be looked up: its item's state must be
    // current, as it is when its menu opens.
    if (type == QEvent::ShortcutOverride) {
        if (QMenuBar* bar = m.mainMenu())
            for (QAction* top : bar->actions())
                m.validateMenu(top->menu());
    }
    return true;
}

bool GVMainKeyRouting::passesFullScreen(QEvent* event, GVGLView* working)
{
    // The stage view gets its keys by hand. What it was given is consumed,
    // so it does not reach the view a second time through Qt.
    switch (event->type()) {
    case QEvent::KeyPress:
        fullScreenKeyPress(static_cast<QKeyEvent*>(event), working);
        break;
    case QEvent::KeyRelease:
        if (working->dragInProgress())
            working->dragKey(static_cast<QKeyEvent*>(event), false);
        else
            m.SendKeyUpToDocument(static_cast<QKeyEvent*>(event));
        break;
    default:
        break;
    }
    return false;
}

void GVMainKeyRouting::fullScreenKeyPress(QKeyEvent* key, GVGLView* working)
{
    const bool player = platform::isPlayer();
    const int code = platform::input::keyCode(key->key(), key->modifiers());
    // A player made to run full screen cannot be taken out of it.
    const bool kiosk = GVMain::PlayerHeldFullScreen();
    // Escape and the Full Screen command's key always bring the stage back
    // to its window, before anything else sees them (interactive play-back
    // hands every other key to the document's actions).
    if (!kiosk && !key->isAutoRepeat() && (code == platform::input::kKeyEscape || IsFullScreenCommandKey(key))) {
        working->GoWindowedScreen();
        return;
    }
    // A drag takes its own keys, as it does in the window; the document's
    // keys wait for its release.
    if (m.dragInProgress()) {
        if (working->dragInProgress())
            working->dragKey(key, true);
        return;
    }
    if (platform::input::isCommandDown(key->modifiers())) {
        const bool shift = platform::input::isShiftDown(key->modifiers());
        if (player && key->key() == Qt::Key_Q && !shift) {
            if (commandAllowed(ANMenuTags::kTagQuit))
                m.AskQuit(nullptr);
        } else if (code == platform::input::kKeyRightArrow) {
            if (commandAllowed(ANMenuTags::kTagGoToEnd))
                m.SpritesGoToTheEnd();
        } else if (code == platform::input::kKeyLeftArrow) {
            if (commandAllowed(ANMenuTags::kTagGoToBeginning))
                m.SpritesGoToTheBeginning();
        } else if (!player && key->key() == Qt::Key_Z && !shift) {
            if (commandAllowed(ANMenuTags::kTagUndo))
                m.undo();
        }
        return;
    }
    if (kiosk && code == platform::input::kKeyEscape)
        return;
    m.SendKeyDownToDocument(key);
}

bool GVMainKeyRouting::keyBelongsToDrag(const QWidget* target) const
{
    const auto within = [target](const QWidget* holder) {
        return holder && target && (holder == target || holder->isAncestorOf(target));
    };
    GVSprites* timeline = m.oSpritesObj();
    if (timeline && timeline->barDragInProgress() && within(timeline->oSpritesView()))
        return true;
    // A slider's gesture may be a drag, a stepper's press or its field's
    // edit: each takes its own keys.
    if (ANSlider* slider = m.mInspectorObj() ? m.mInspectorObj()->channelRows()->sliderInGesture() : nullptr)
        if (within(slider) || within(slider->field()) || within(slider->arrow()))
            return true;
    if (GVGLManager* doc = m.mDocObj())
        for (ANStageView* view : doc->mGLViewsArray())
            if (GVGLView* stage = GVGLView::from(view); stage && stage->dragInProgress() && within(stage))
                return true;
    return false;
}

bool GVMainKeyRouting::commandAllowed(int tag)
{
    if (QAction* item = m.menuItemWithTag(tag))
        return m.validateMenuItem(item);
    // A command without an item still waits for a drag's release.
    return !m.dragInProgress() && !ExportRunning();
}

bool GVMainKeyRouting::IsFullScreenCommandKey(const QKeyEvent* event) const
{
    const QAction* item =
        m.menuItemWithTag(platform::isPlayer() ? ANMenuTags::kTagPlayerFullScreen : ANMenuTags::kTagFullScreen);
    if (!item || item->shortcut().isEmpty() || !event)
        return false;
    return QKeySequence(event->keyCombination()) == item->shortcut();
}

void GVMainKeyRouting::CloseKeyWindow()
{
    QWidget* key = QApplication::activeWindow();
    ANTransparentCurtain* curtain = m.oTransparentCurtainObj();
    if (curtain && key && key == curtain->mTransparentWindow()) {
        curtain->CloseTransparentCurtain();
        return;
    }
    const GVGLView* working = m.workingView();
    if (key && key != m.oStageWindow() && !(working && working->window() == key)) {
        key->close();
        return;
    }
    m.FileClose();
}
