/*
 * Runs the window around the score and follows modifier keys and mouse moves for the whole
 * application. Both arrive through eventFilter, which the constructor installs on qApp: modifier
 * changes go to TheFlagsChanged, moves with no button held go to PushPopSpriteToolTip. The two
 * meet in the global OptionKeyDown, which the first writes and the second reads. Keys sent to the
 * window itself are handed to the sprites view, if there is one.
 */
#include "Classes/Timeline/GVSpritesWindow.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVTreeNode.h"
#include "Classes/Timeline/GVSpriteBarGesture.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/UI/InputMapping.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

GVSpritesWindow::GVSpritesWindow(GVSprites* sprites, QWidget* parent)
    : QWidget(parent, Qt::Window), m_oSpritesObj(sprites)
{
    setObjectName(QStringLiteral("oSpritesWindow"));
    // Without tracking Qt sends this widget moves only while a button is held, and eventFilter
    // uses just the moves with none.
    setMouseTracking(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgbF(0.7, 0.7, 0.7));
    setPalette(pal);
    setAutoFillBackground(true);
    qApp->installEventFilter(this);
}

GVSpritesWindow::~GVSpritesWindow()
{
    qApp->removeEventFilter(this);
}

// Sees events bound for other objects too and passes them on, since the base class answers false.
// One key press can come through several times on its way up the widgets; the comparison with
// mLastModifiers lets only the first one act.
bool GVSpritesWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    if (t == QEvent::KeyPress || t == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        Qt::KeyboardModifier own = Qt::NoModifier;
        switch (key->key()) {
        case Qt::Key_Alt: own = Qt::AltModifier; break;
        case Qt::Key_Shift: own = Qt::ShiftModifier; break;
        case Qt::Key_Control: own = Qt::ControlModifier; break;
        case Qt::Key_Meta: own = Qt::MetaModifier; break;
        default: break;
        }
        if (own != Qt::NoModifier) {
            // Some platforms report a modifier key's own flag only from the
            // next event on: the key itself says whether it is down.
            Qt::KeyboardModifiers mods = key->modifiers();
            // An Alt press that arrives with no flags becomes AltModifier, and an Alt release that
            // still carries the flag becomes none.
            mods.setFlag(own, t == QEvent::KeyPress);
            // Not while a field is being edited.
            if (!qobject_cast<QLineEdit*>(QApplication::focusWidget()) && mods != mLastModifiers)
                TheFlagsChanged(mods);
        }
    } else if (t == QEvent::MouseMove && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->window() == window() || (m_oSpritesObj->oSpritesView() && w == m_oSpritesObj->oSpritesView()->viewport())) {
            auto* move = static_cast<QMouseEvent*>(event);
            if (move->buttons() == Qt::NoButton)
                PushPopSpriteToolTip(move->globalPosition());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GVSpritesWindow::TheFlagsChanged(Qt::KeyboardModifiers modifiers)
{
    // Leaves before mLastModifiers is stored, so a change during an export is not recorded as
    // handled.
    if (ExportRunning())
        return;
    mLastModifiers = modifiers;
    // Must be set before the tooltip call below, which takes Option from this global and not from
    // an argument.
    OptionKeyDown = platform::input::isOptionDown(modifiers);
    if (GVSpritesView* view = m_oSpritesObj->oSpritesView()) {
        view->barGesture()->modifiersChanged(modifiers);
        view->viewport()->update();
        // A key event has no mouse move with it, so the pointer position is asked for.
        PushPopSpriteToolTip(QCursor::pos());
    }
}

void GVSpritesWindow::PushPopSpriteToolTip(QPointF globalPoint)
{
    GVSpritesView* view = m_oSpritesObj->oSpritesView();
    if (!view || platform::isPlayer())
        return;
    // During a bar drag the tooltips stay as they are, neither shown nor hidden.
    if (view->barGesture()->isDragging())
        return;
    const QPointF p = view->viewport()->mapFromGlobal(globalPoint);
    const Qt::KeyboardModifiers mods = OptionKeyDown ? Qt::AltModifier : Qt::NoModifier;
    GVSprite* s = nullptr;
    // The point may lie anywhere on the screen, hence the bounds test before the bars are asked.
    // zoneAt also fills in the sprite.
    if (view->viewport()->rect().contains(p.toPoint())
        && view->barGesture()->zoneAt(p, mods, &s) == GVSpriteBarGesture::InsertFrames && s) {
        const QPointF c = view->canvasPoint(p);
        // The rectangle has no width and stops 2 short of the bar at both ends: a bar at y 40 of
        // height 19 gives y 42, height 15.
        m_oSpritesObj->UpdateInsertFramesSpriteToolTip(
            s, static_cast<float>(p.x()), QRectF(c.x(), s->frame().y() + 2, 0, s->frame().height() - 4));
        return;
    }
    m_oSpritesObj->HideInsertFramesSpriteToolTip();
    m_oSpritesObj->HideSpriteToolTip();
}

void GVSpritesWindow::keyPressEvent(QKeyEvent* event)
{
    if (ExportRunning())
        return;
    if (GVSpritesView* view = m_oSpritesObj->oSpritesView())
        view->keyDown(event);
}

// Unlike presses, releases are passed on during an export too, so a key held when it began still
// gets its release.
void GVSpritesWindow::keyReleaseEvent(QKeyEvent* event)
{
    if (GVSpritesView* view = m_oSpritesObj->oSpritesView())
        view->keyUp(event);
}

void GVSpritesWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_oSpritesObj->windowDidResize();
}
