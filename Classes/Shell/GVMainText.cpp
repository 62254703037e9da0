// The text windows of the application controller: the 3D text dialog, the
// counter's text editor and the inspector's text editor at launch.
#include "Classes/Shell/GVMain.h"
#include "Classes/Shell/GVMainOwned.h"

#include "Classes/Document/ANUndo.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Factory/GVObjectFactory.h"
#include "Classes/Inspector/AN2DTextEditor.h"
#include "Classes/Inspector/ANTextEditorTextView.h"
#include "Classes/Inspector/ANTextRuler.h"
#include "Classes/Inspector/GVInspector.h"
#include "Classes/Paths/GVGL3DText.h"
#include "Platform/Localization.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/Text/TextDocumentConversion.h"
#include "Platform/UI/UiServices.h"

#include <QColorDialog>
#include <QDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTextDocument>
#include <QScrollBar>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
// Connects the inspector's text editor to the factory and the preferences, opens it for counters,
// and runs the modal dialog in which 3D text is made or edited. That dialog is built on first use
// and kept in mOwned; New3DText() refills it for each run, its buttons end it through
// Apply3DText(), and only a result of 1 changes the document. The transparency key below serves
// both reading and saving, so the two ends cannot drift apart.
const QString kTransparencyKey = QStringLiteral("m2DTextEditorWindowTransparency");
} // namespace

AN2DTextEditor* GVMain::textEditor() const
{
    return m_mInspectorObj ? m_mInspectorObj->o2DTextEditor() : nullptr;
}

// Needs the inspector to exist already: without its editor nothing is connected, not even the
// saving of the transparency. Each call adds another gatherer to the preferences, so one call at
// launch is enough.
void GVMain::InitTextEditors(const platform::Dict& prefs)
{
    AN2DTextEditor* editor = textEditor();
    if (!editor)
        return;
    if (GVObjectFactory* factory = mObjectFactory())
        factory->setTextEditor(editor);
    // A missing value, or one that is no number, leaves the transparency the editor already has.
    const platform::Value& stored = platform::dictGet(prefs, kTransparencyKey);
    if (stored.isNumber())
        editor->setM2DTextEditorWindowTransparency(stored.floatValue());
    if (m_oPrefObj) {
        // The preferences hold the gatherer and may run it after the editor is gone. The QPointer
        // is null by then, and the dictionary's entry is left as it was.
        QPointer<AN2DTextEditor> kept(editor);
        m_oPrefObj->addStateGatherer([kept](platform::Dict& d) {
            if (kept)
                d[kTransparencyKey] = double(kept->m2DTextEditorWindowTransparency());
        });
    }
}

void GVMain::Edit2DCounter(GVGLObject* sender)
{
    if (platform::isPlayer())
        return;
    if (AN2DTextEditor* editor = textEditor())
        editor->Open2DTextEditorWindowWithCast(sender, AN2DTextEditor::kCounterKind);
}

// The view, ruler and buttons are children of the dialog and die with it, so text3DTextView must
// not be used beyond the dialog's life.
QDialog* GVMain::text3DWindow()
{
    if (mOwned->text3DWindow)
        return mOwned->text3DWindow.get();
    auto dialog = std::make_unique<QDialog>();
    dialog->setObjectName(QStringLiteral("text3DWindow"));
    auto* layout = new QVBoxLayout(dialog.get());
    mOwned->text3DTextView = new ANTextEditorTextView(dialog.get());
    mOwned->text3DTextView->setObjectName(QStringLiteral("text3DTextView"));
    mOwned->text3DTextView->setAcceptRichText(true);
    mOwned->text3DTextView->setMinimumSize(640, 260);
    auto* ruler = new ANTextRuler(mOwned->text3DTextView, dialog.get());
    layout->addWidget(ruler);
    layout->addWidget(mOwned->text3DTextView, 1);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(platform::localized("Cancel"), dialog.get());
    cancel->setObjectName(QStringLiteral("text3DCancelButton"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Return could then
    // press one of them.
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(platform::localized("OK"), dialog.get());
    ok->setObjectName(QStringLiteral("text3DOkButton"));
    ok->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // Both buttons go through Apply3DText() instead of accept() and reject(), so that OK can be
    // refused while the dialog stays open.
    connect(cancel, &QPushButton::clicked, dialog.get(), [this] { Apply3DText(0); });
    connect(ok, &QPushButton::clicked, dialog.get(), [this] { Apply3DText(1); });
    mOwned->text3DWindow = std::move(dialog);
    return mOwned->text3DWindow.get();
}

namespace {
// Large type (the default is 140 points) gets a field as wide as its
// widest line, within the screen; wider lines scroll.
void fitText3DView(ANTextEditorTextView* view, QDialog* window)
{
    // Measured on a copy laid out without a width: the field's own layout
    // follows its current size.
    const std::unique_ptr<QTextDocument> probe(view->document()->clone());
    // With no width set, lines do not wrap, and idealWidth() gives the widest of them.
    probe->setTextWidth(-1);
    const int frame = view->frameWidth() * 2 + view->verticalScrollBar()->sizeHint().width() + 8;
    int wanted = int(std::ceil(probe->idealWidth())) + frame;
    // At most nine tenths of the usable screen: 1920 points across allow 1728.
    if (const QScreen* screen = view->screen())
        wanted = std::min(wanted, screen->availableGeometry().width() * 9 / 10);
    // The floor of 640 is applied last and wins over the screen's limit: a screen 700 wide gives a
    // limit of 630, yet the field still gets 640.
    view->setMinimumWidth(std::max(640, wanted));
    if (window)
        window->adjustSize();
}
} // namespace

ANTextEditorTextView* GVMain::text3DTextView()
{
    // Called for its side effect: the first call creates the view returned below.
    text3DWindow();
    return mOwned->text3DTextView;
}

// Returns the tag, or -1 when OK was refused and the dialog remains open. The text itself is read
// later, by New3DText(), once the modal run has ended.
int GVMain::Apply3DText(int tag)
{
    if (!mOwned->text3DWindow)
        return tag;
    // Only a document without any characters is refused; one holding just spaces passes.
    if (tag == 1 && mOwned->text3DTextView->document()->isEmpty()) {
        platform::AlertRequest alert;
        alert.title = platform::localized("3D Text:");
        alert.message = platform::localized("Cannot set an empty string.");
        alert.buttons = QStringList{platform::localized("OK")};
        alert.parent = mOwned->text3DWindow.get();
        platform::UiServices::instance().runAlert(alert);
        return -1;
    }
    mOwned->text3DWindow->done(tag);
    return tag;
}

GVTreeNode* GVMain::New3DText(GVGLObject* sender)
{
    if (platform::isPlayer())
        return nullptr;
    // A null sender also gives a null cast, and so a new text.
    auto* cast = dynamic_cast<GVGL3DText*>(sender);
    // Anything but a 3D text cast asks for a new text.
    QDialog* dialog = text3DWindow();
    if (cast) {
        mOwned->text3DTextView->setAttributedString(cast->GetString());
    } else {
        platform::TextAttributes a;
        const QString family = platform::text::familyOrSystemFont(QStringLiteral("Impact"));
        a.font = platform::TextFont{family, 140.0, false, false};
        a.foregroundColor = QColor(Qt::black);
        mOwned->text3DTextView->setAttributedString(platform::ANAttributedString(QStringLiteral("Animora"), a));
    }
    fitText3DView(mOwned->text3DTextView, dialog);
    mOwned->text3DTextView->selectAll();
    mOwned->text3DTextView->setFocus();
    // Selecting all puts the cursor at the end: the text is shown from its
    // start.
    mOwned->text3DTextView->horizontalScrollBar()->setValue(0);
    mOwned->text3DTextView->verticalScrollBar()->setValue(0);
    dialog->setWindowTitle(platform::localized("3D Text"));
    const int result = platform::UiServices::instance().runModal(dialog);
    dialog->hide();
    // A colour dialog that is a child of this one is put away too, so it does not outlast the
    // editing; findChild() gives null when there is none.
    if (QColorDialog* panel = dialog->findChild<QColorDialog*>())
        panel->hide();
    // The document has not been touched up to here, so leaving needs no undo.
    if (result != 1)
        return nullptr;
    const platform::ANAttributedString text = mOwned->text3DTextView->attributedString();
    // Only this branch can return a node. Editing returns null just as cancelling does, so a
    // caller cannot tell those two apart by the result.
    if (!cast)
        return m_mDocObj ? m_mDocObj->New3DTextWithAttributedString(text) : nullptr;
    // The text is restored from the archived string the 3D text keeps for
    // undo; its sizes follow the text back.
    const QStringList keys{QStringLiteral("stringData")};
    GVSprite* sprite = cast->mSprite();
    // The old value has to be memorized before SetString() replaces it, and the undo step
    // registered after. Without an undo object or a sprite the text still changes, but no step is
    // recorded.
    if (m_mANUndoObj && sprite)
        m_mANUndoObj->MemorizeValuesForUndoWithCasts({sprite}, keys);
    cast->SetString(text);
    if (m_mANUndoObj && sprite)
        m_mANUndoObj->RegisterUndoCastsWithActionName(platform::localized("Edit 3DText"), keys);
    RedisplayStageWindows();
    return nullptr;
}
