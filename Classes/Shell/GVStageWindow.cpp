/*
 * Acts as the main window around the stage and passes most work on to the GVMain controller: keys,
 * menu checks, closing and resizing. Text changes from menus, the colour well or the font choice
 * all run through changeSelectedTexts, which wraps them in one undo step. Sizes are handled in
 * terms of the central widget, with pending layouts activated first so that readings are current.
 * A null controller is tolerated throughout.
 */
#include "Classes/Shell/GVStageWindow.h"

#include <algorithm>

#include "Classes/Shell/GVMain.h"

#include "Classes/Document/ExportGlobals.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Controls/ANColorWell.h"
#include "Classes/Document/ANTimelineSink.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVSprite.h"
#include "Platform/UI/InputMapping.h"
#include "Platform/Localization.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/Tags.h"
#include "Platform/Text/TextDocumentConversion.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QToolBar>

// The controller is kept as a plain pointer and not owned. Mouse tracking delivers move events
// even while no button is pressed.
GVStageWindow::GVStageWindow(GVMain* mainObj, QWidget* parent) : QMainWindow(parent), m_oMainObj(mainObj)
{
    setObjectName(QStringLiteral("oStageWindow"));
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgbF(0.7f, 0.7f, 0.7f, 1.0f));
    setPalette(p);
    setAutoFillBackground(true);
    setMouseTracking(true);
}

GVStageWindow::~GVStageWindow() = default;

GVSprites* GVStageWindow::oSpritesObj() const
{
    return m_oMainObj ? m_oMainObj->oSpritesObj() : nullptr;
}

// The ratio is height over width, so 800 by 600 gives 0.75. A width of zero keeps the earlier
// ratio and avoids a division by zero.
void GVStageWindow::SetLastAspectRatio()
{
    const QSize size = contentSize();
    if (size.width() > 0)
        m_gLastAspectRatio = float(size.height()) / float(size.width());
}

// The result depends on ExportRunning() alone, whatever the tag. Callers should use it only when
// *handled comes back true, and handled must not be null.
bool GVStageWindow::validateMenuItemTag(int tag, bool* handled)
{
    *handled = tag == ANMenuTags::kTagSelectAll || tag == ANMenuTags::kTagQuit;
    return !ExportRunning();
}

void GVStageWindow::selectAll(QObject* sender)
{
    if (platform::isPlayer())
        return;
    if (GVSprites* sprites = oSpritesObj())
        sprites->selectAll(sender);
}

// These tags are the numbers ChangeTextAlignment passes to SetTextAlignment, so both must agree: 1
// is right and 2 is centre. Another tag still gets a general title.
QString GVStageWindow::TextAlignmentActionName(int tag)
{
    switch (tag) {
    case 0:
        return platform::localized("Align Text to Left");
    case 1:
        return platform::localized("Align Text to Right");
    case 2:
        return platform::localized("Align Text to Center");
    case 3:
        return platform::localized("Justify Text");
    default:
        return platform::localized("Align Text");
    }
}

QString GVStageWindow::FontActionName(const QFont& font)
{
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : double(font.pointSize());
    // The size is cut to a whole number for the title, so 12.5 points reads as 12; the font itself
    // keeps its size.
    return platform::localized("Set Font %1 - %2 pt.")
        .arg(platform::text::familyWithoutFoundry(font.family()))
        .arg(int(size));
}

// Runs change on each selected sprite and counts those that return true. The callback must report
// honestly, because that count decides whether an undo step is made.
void GVStageWindow::changeSelectedTexts(const std::function<bool(GVSprite*)>& change, const QString& actionName)
{
    GVSprites* sprites = oSpritesObj();
    ANUndo* undo = m_oMainObj ? m_oMainObj->mANUndoObj() : nullptr;
    if (platform::isPlayer() || !sprites || !undo || !gSpritesSelectedSprite)
        return;
    const QStringList& keys = GVSprite::TextUndoKeys();
    const std::vector<GVSprite*> selected = sprites->GetMultiSelectionSpritesWithUniqueSprite();
    // The old values have to be taken before the loop alters them, and with the same keys that are
    // registered afterwards.
    undo->MemorizeValuesForUndoWithCasts(selected, keys);
    int changed = 0;
    // With three sprites selected and one altered, changed is 1 and a single named step is
    // registered; with none altered the name is empty.
    for (GVSprite* sprite : selected)
        changed += change(sprite) ? 1 : 0;
    // Nothing changed: the memorised values are dropped, no undo step.
    undo->RegisterUndoCastsWithActionName(changed ? actionName : QString(), keys);
}

void GVStageWindow::ChangeTextAlignment(QObject* sender)
{
    const int alignment = platform::tag(sender);
    changeSelectedTexts([alignment](GVSprite* sprite) { return sprite->SetTextAlignment(alignment); },
                        TextAlignmentActionName(alignment));
}

void GVStageWindow::ChangeTextForeColor(QObject* sender)
{
    // The colour well, or any sender that carries a colour.
    const auto* well = qobject_cast<const ANColorWell*>(sender);
    // A sender that is no ANColorWell may carry the colour in its "color" property. A null sender
    // or a missing property gives an invalid colour, and nothing is changed.
    const QColor color = well ? well->color() : sender ? sender->property("color").value<QColor>() : QColor();
    if (!color.isValid())
        return;
    changeSelectedTexts([color](GVSprite* sprite) { return sprite->SetTextForeColor(color); },
                        platform::localized("Change Font Color"));
}

void GVStageWindow::changeFont(const QFont& font)
{
    changeSelectedTexts([font](GVSprite* sprite) { return sprite->SetTextFont(font); }, FontActionName(font));
}

QSize GVStageWindow::contentSize() const
{
    // Pending layout first, so a size set just before reads back.
    if (layout())
        layout()->activate();
    return centralWidget() ? centralWidget()->size() : size();
}

// Resizes the whole window so that the central widget gets the wanted size, by adding the
// difference to the frame. With a window 820 wide, content 800 wide and 1000 wanted, the new width
// is 820 + 1000 - 800 = 1020.
void GVStageWindow::setContentSize(const QSize& size)
{
    if (!size.isValid())
        return;
    const QSize content = contentSize();
    // A stage size from a document can be anything; widgets stop at
    // QWIDGETSIZE_MAX, and the sums must not overflow on the way there.
    const auto side = [](qint64 frame, qint64 wanted, qint64 current) {
        return int(std::clamp<qint64>(frame + wanted - current, 0, QWIDGETSIZE_MAX));
    };
    resize(side(width(), size.width(), content.width()), side(height(), size.height(), content.height()));
    // Applies the new geometry now rather than at the next event, so code that runs right after
    // this sees the final sizes.
    if (layout())
        layout()->activate();
    if (centralWidget() && centralWidget()->layout())
        centralWidget()->layout()->activate();
}

float GVStageWindow::ToolbarHeight() const
{
    const QList<QToolBar*> bars = findChildren<QToolBar*>(Qt::FindDirectChildrenOnly);
    // isHidden is true only for a bar that was itself hidden, so bars count even before the window
    // is shown.
    const bool shown = std::any_of(bars.begin(), bars.end(), [this](const QToolBar* bar) {
        return !bar->isHidden() && toolBarArea(const_cast<QToolBar*>(bar)) != Qt::NoToolBarArea;
    });
    if (!shown)
        return 0.0f;
    // Everything between the menu bar and the content.
    int room = height() - contentSize().height();
    // menuWidget() returns null when there is no menu bar, whereas menuBar() would create one.
    // With a height of 700, content of 600 and a menu of 22, the result is 78.
    if (const QWidget* menu = menuWidget(); menu && !menu->isHidden())
        room -= menu->height();
    return float(std::max(room, 0));
}

// The window answers for its own tags first and asks the controller about the rest. Without a
// controller those items stay enabled.
bool GVStageWindow::validateMenuItem(QAction* item) const
{
    if (!item)
        return false;
    bool handled = false;
    const bool enabled = validateMenuItemTag(platform::tag(item), &handled);
    if (handled)
        return enabled;
    return m_oMainObj ? m_oMainObj->validateMenuItem(item) : true;
}

void GVStageWindow::keyDown(QKeyEvent* event)
{
    if (!event)
        return;
    if (platform::input::isCommandDown(event->modifiers()) || !m_oMainObj) {
        // The qualified call goes straight to the base class; a plain keyPressEvent(event) would
        // lead back here without end.
        QMainWindow::keyPressEvent(event);
        return;
    }
    // The base class does not see keys sent to the document, so their handling rests with the
    // controller.
    m_oMainObj->SendKeyDownToDocument(event);
}

void GVStageWindow::keyUp(QKeyEvent* event)
{
    if (!event)
        return;
    if (platform::input::isCommandDown(event->modifiers()) || !m_oMainObj) {
        QMainWindow::keyReleaseEvent(event);
        return;
    }
    m_oMainObj->SendKeyUpToDocument(event);
}

void GVStageWindow::keyPressEvent(QKeyEvent* event)
{
    keyDown(event);
}

void GVStageWindow::keyReleaseEvent(QKeyEvent* event)
{
    keyUp(event);
}

void GVStageWindow::closeEvent(QCloseEvent* event)
{
    // Closing the stage window closes the document; with no window left
    // to work in, that is the end of the program here.
    event->ignore();
    // The event was already ignored, so the window stays open and AskQuit takes it from here.
    if (m_oMainObj)
        m_oMainObj->AskQuit(this);
}

void GVStageWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // resize() below can enter this method again before it returns. The flag ends that inner call
    // early, so the controller is told once, with the final size.
    if (!m_oMainObj || mApplyingAspect)
        return;
    // Asks for the keys held at this moment, not those of the last event. The left button must be
    // down too, so a resize made by code with only Shift held is not constrained.
    const bool shift = platform::input::isShiftDown(QApplication::queryKeyboardModifiers())
        && (QApplication::mouseButtons() & Qt::LeftButton);
    if (shift) {
        // Proportional resizing keeps the recorded aspect ratio.
        const QSize wanted = m_oMainObj->windowWillResize(this, size());
        if (wanted != size()) {
            mApplyingAspect = true;
            resize(wanted);
            mApplyingAspect = false;
        }
    }
    m_oMainObj->windowDidResize(this, shift);
}
