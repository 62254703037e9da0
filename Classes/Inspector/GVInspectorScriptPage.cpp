// The inspector's script tab: fills the event, action and exit controls
// from the current sprite's script (its own cast, or the script attached
// to its cast), arranges the action area for each action and event, and
// the choosers that change the selected sprites' scripts.
#include "Classes/Inspector/GVInspectorScriptPage.h"

#include "Classes/Inspector/GVInspector.h"
#include "Classes/Inspector/GVScriptSpriteField.h"

#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Document/GVUtilities.h"
#include "Classes/Inspector/InspectorPictures.h"
#include "Classes/Objects/GVCastParameterCodes.h"
#include "Classes/Objects/GVGLScript.h"
#include "Classes/Timeline/GVSpriteLinkField.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Platform/Localization.h"
#include "Platform/UI/UiServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The sprite link button carries this number as its tag, and ChooseLinkSpriteScriptToGo passes the
// same number along when it fills the sprite menu. Both uses must stay equal.
constexpr int kScriptLinkMenuTag = 200;

// Scripts are not changed while a movie export runs (the export plays
// them) or while a modal window is up.
bool scriptGuardFails()
{
    return ExportRunning() || QApplication::activeModalWidget() != nullptr;
}

} // namespace

// Finds the script that the page shows and edits for a sprite. A cast that is itself a script
// wins; otherwise the script attached to the cast is taken. The answer is null for a null sprite,
// a sprite without a cast, or a cast without a script, so callers test it before use.
GVGLScript* ScriptOfSprite(GVSprite* s)
{
    GVGLObject* cast = s ? s->mCastOfSprite() : nullptr;
    if (!cast)
        return nullptr;
    if (auto* own = dynamic_cast<GVGLScript*>(cast))
        return own;
    // A dynamic_cast of a null pointer gives null, so a cast with no attached script needs no test
    // of its own.
    return dynamic_cast<GVGLScript*>(cast->GetCastScript());
}

// Builds the controls once and connects them to the choosers. The connections use activated,
// clicked and editingFinished, which Qt sends for user input and not for setCurrentIndex,
// setChecked or setText, so the filling code can set values without running a chooser or recording
// an undo step. The returned widget has no parent; the caller has to place it in one.
QWidget* GVInspectorScriptPage::BuildPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* top = new QGridLayout;
    layout->addLayout(top);

    mScriptEventPopUp = new QComboBox(page);
    // The first number is the item's data, which the rest of the page reads instead of the row.
    // Rows and events differ by one: event 0, a key press, sits in row 1. New rows therefore need
    // findData and never a bare index.
    const std::pair<int, const char*> events[] = {
        {-1, "None"}, {0, "User presses a key"}, {1, "User clicks on the Stage"}, {2, "Sprite starts"}, {3, "Sprite ends"}};
    for (const auto& [tag, title] : events)
        mScriptEventPopUp->addItem(platform::localized(title), tag);
    connect(mScriptEventPopUp, &QComboBox::activated, this, [this] { ChooseScriptEvent(mScriptEventPopUp); });
    top->addWidget(new QLabel(platform::localized("Event"), page), 0, 0);
    top->addWidget(mScriptEventPopUp, 0, 1);
    mScriptHotKeysField = new QLineEdit(page);
    mScriptHotKeysField->setProperty("tag", castparam::kScriptHotKeys);
    connect(mScriptHotKeysField, &QLineEdit::editingFinished, this, [this] { WriteScriptField(mScriptHotKeysField); });
    top->addWidget(new QLabel(platform::localized("Keys"), page), 1, 0);
    top->addWidget(mScriptHotKeysField, 1, 1);
    mScriptActionPopUp = new QComboBox(page);
    // The position in this table is the action code stored in the script.
    // EnableScriptActionOutlets and ChooseScriptAction test these codes as plain numbers (3 is the
    // frame action, 6 is hold, 12 opens an animation), so inserting or reordering titles would
    // change what existing scripts mean here.
    const char* actions[] = {"Open Link",  "Use Link",        "Run Script",   "Go to Frame",  "Go to Sprite Start",
                             "Go to Sprite End", "Hold",      "Stop and Quit", "Set Stage Size", "Full Screen",
                             "Normal Size", "Toggle Full Screen", "Open Animation"};
    // The bound is written out and must be the last index of the table: 13 titles, codes 0 to 12.
    for (int a = 0; a <= 12; ++a)
        mScriptActionPopUp->addItem(platform::localized(actions[a]), a);
    mScriptActionPopUp->setProperty("tag", castparam::kScriptCode);
    connect(mScriptActionPopUp, &QComboBox::activated, this, [this] { ChooseScriptAction(mScriptActionPopUp); });
    top->addWidget(new QLabel(platform::localized("Action"), page), 2, 0);
    top->addWidget(mScriptActionPopUp, 2, 1);

    // The action area places its sub-views itself, from the top.
    mScriptActionView = new QWidget(page);
    // This view has no layout that could derive a height from its children, so the room for the
    // sub-views is reserved by hand.
    mScriptActionView->setMinimumHeight(260);
    layout->addWidget(mScriptActionView, 1);

    // Link view.
    mScriptLinkView = new QWidget(mScriptActionView);
    auto* lgrid = new QGridLayout(mScriptLinkView);
    mScriptLinkFieldLabel = new QLabel(mScriptLinkView);
    mScriptLinkField = new QLineEdit(mScriptLinkView);
    // WriteScriptField reads the tag to learn which script value a field stands for. A field
    // without a known tag would write nothing.
    mScriptLinkField->setProperty("tag", castparam::kScriptLink);
    connect(mScriptLinkField, &QLineEdit::editingFinished, this, [this] { WriteScriptField(mScriptLinkField); });
    mScriptAppendHotKeyOn = new QCheckBox(mScriptLinkView);
    mScriptAppendHotKeyOn->setProperty("tag", castparam::kScriptAppendHotKey);
    connect(mScriptAppendHotKeyOn, &QCheckBox::clicked, this, [this] { ChooseScriptCheckBox(mScriptAppendHotKeyOn); });
    lgrid->addWidget(mScriptLinkFieldLabel, 0, 0);
    lgrid->addWidget(mScriptLinkField, 1, 0);
    lgrid->addWidget(mScriptAppendHotKeyOn, 2, 0);
    mScriptLinkView->adjustSize();

    // Sprite view.
    mScriptSpriteView = new QWidget(mScriptActionView);
    auto* sgrid = new QHBoxLayout(mScriptSpriteView);
    mScriptLinkSpriteBtn = new QToolButton(mScriptSpriteView);
    mScriptLinkSpriteBtn->setProperty("tag", kScriptLinkMenuTag);
    mScriptLinkSpriteBtn->setIcon(inspectorpictures::icon(QStringLiteral("icn_link_sprite_menu")));
    connect(mScriptLinkSpriteBtn, &QToolButton::clicked, this, [this] { ChooseLinkSpriteScriptToGo(mScriptLinkSpriteBtn); });
    mScriptSpriteField = new GVScriptSpriteField(mInspector, mScriptSpriteView);
    // The text is only a display of the linked sprite, set by
    // SetScriptSpriteToGoSpriteLinkOutlets; typing could not name a sprite reliably, as the link
    // is kept as a sprite and not as text.
    mScriptSpriteField->setReadOnly(true);
    mScriptUnlinkSpriteBtn = new QToolButton(mScriptSpriteView);
    mScriptUnlinkSpriteBtn->setText(platform::localized("Unlink"));
    // ChooseUnlinkSpriteScriptToGo takes the code for its undo step from this tag, so the button
    // must keep it.
    mScriptUnlinkSpriteBtn->setProperty("tag", castparam::kScriptCode);
    connect(mScriptUnlinkSpriteBtn, &QToolButton::clicked, this, [this] { ChooseUnlinkSpriteScriptToGo(mScriptUnlinkSpriteBtn); });
    sgrid->addWidget(mScriptLinkSpriteBtn);
    sgrid->addWidget(mScriptSpriteField, 1);
    sgrid->addWidget(mScriptUnlinkSpriteBtn);
    mScriptSpriteView->adjustSize();

    // Exit view.
    mScriptExitView = new QWidget(mScriptActionView);
    auto* egrid = new QGridLayout(mScriptExitView);
    // Adds one exit row: a check box and, if a place for it is given, a text field. Both get the
    // same tag; ScriptCheck and ScriptField tell them apart by kind, and ChooseScriptCheckBox and
    // WriteScriptField each handle their own. The helper captures by reference because it runs
    // only inside BuildPage.
    auto addExit = [&](int row, int tag, const char* title, QLineEdit** field) {
        auto* box = new QCheckBox(platform::localized(title), mScriptExitView);
        box->setProperty("tag", tag);
        connect(box, &QCheckBox::clicked, this, [this, box] { ChooseScriptCheckBox(box); });
        egrid->addWidget(box, row, 0);
        if (field) {
            *field = new QLineEdit(mScriptExitView);
            (*field)->setProperty("tag", tag);
            // The slot outlives this call, so it captures a copy of the field pointer and not the
            // parameter that points to it.
            QLineEdit* f = *field;
            connect(f, &QLineEdit::editingFinished, this, [this, f] { WriteScriptField(f); });
            egrid->addWidget(f, row, 1);
        }
        return box;
    };
    mScriptExitIfClickCheck = addExit(0, castparam::kScriptExitOnClick, "If click on the Stage", nullptr);
    mScriptExitIfPressKeyCheck = addExit(1, castparam::kScriptExitOnKey, "If press key", &mScriptExitIfPressKeyField);
    mScriptExitAfterSecondsCheck =
        addExit(2, castparam::kScriptExitAfterSeconds, "After seconds", &mScriptExitAfterSecondsField);
    mScriptExitAfterRepetitionsCheck =
        addExit(3, castparam::kScriptExitAfterRepetitions, "After repetitions", &mScriptExitAfterRepetitionsField);
    mScriptExitView->adjustSize();

    // Choose-file view.
    mScriptChooseAnimationFileBtnView = new QWidget(mScriptActionView);
    auto* fgrid = new QHBoxLayout(mScriptChooseAnimationFileBtnView);
    auto* choose = new QPushButton(platform::localized("Choose..."), mScriptChooseAnimationFileBtnView);
    connect(choose, &QPushButton::clicked, this, [this] { ChooseAnimationFileToPlay(); });
    fgrid->addWidget(choose);
    fgrid->addStretch(1);
    mScriptChooseAnimationFileBtnView->adjustSize();
    // The open panel's accessory: whether the link keeps the path relative
    // to the document. The panel gives it back when it closes.
    mScriptChooseAnimationFileAccessoryView = std::make_unique<QWidget>();
    // The accessory is not a child of the page. The unique_ptr owns it together with its check
    // box, so the box keeps its state from one run of the open panel to the next.
    auto* accessory = new QHBoxLayout(mScriptChooseAnimationFileAccessoryView.get());
    mScriptChooseAnimationFileRelativePathCheck =
        new QCheckBox(platform::localized("Relative Path"), mScriptChooseAnimationFileAccessoryView.get());
    accessory->addWidget(mScriptChooseAnimationFileRelativePathCheck);

    // The sub-views start hidden; EnableScriptActionOutlets shows the ones the current action
    // needs.
    for (QWidget* w : {mScriptLinkView, mScriptSpriteView, mScriptExitView, mScriptChooseAnimationFileBtnView})
        w->hide();
    // This must come last, since filling touches nearly every control made above.
    EnabledScriptOutlets(nullptr);
    return page;
}

// Looks up a part of the action area by a fixed name: link, sprite, exit, file, or area for the
// container itself. The match is exact and case-sensitive, and an unknown name gives null.
QWidget* GVInspectorScriptPage::ScriptSubView(const QString& name) const
{
    if (name == QLatin1String("link"))
        return mScriptLinkView;
    if (name == QLatin1String("sprite"))
        return mScriptSpriteView;
    if (name == QLatin1String("exit"))
        return mScriptExitView;
    if (name == QLatin1String("file"))
        return mScriptChooseAnimationFileBtnView;
    if (name == QLatin1String("area"))
        return mScriptActionView;
    return nullptr;
}

// Maps a parameter tag to its check box, or null. The hot keys and the link have no box, so their
// tags give null here though ScriptField knows them.
QAbstractButton* GVInspectorScriptPage::ScriptCheck(int tag) const
{
    switch (tag) {
    case castparam::kScriptAppendHotKey: return mScriptAppendHotKeyOn;
    case castparam::kScriptExitOnClick: return mScriptExitIfClickCheck;
    case castparam::kScriptExitOnKey: return mScriptExitIfPressKeyCheck;
    case castparam::kScriptExitAfterSeconds: return mScriptExitAfterSecondsCheck;
    case castparam::kScriptExitAfterRepetitions: return mScriptExitAfterRepetitionsCheck;
    default: return nullptr;
    }
}

// Maps a parameter tag to its text field, or null. The exit on click has a box but no text, so its
// tag gives null here.
QLineEdit* GVInspectorScriptPage::ScriptField(int tag) const
{
    switch (tag) {
    case castparam::kScriptHotKeys: return mScriptHotKeysField;
    case castparam::kScriptLink: return mScriptLinkField;
    case castparam::kScriptExitOnKey: return mScriptExitIfPressKeyField;
    case castparam::kScriptExitAfterSeconds: return mScriptExitAfterSecondsField;
    case castparam::kScriptExitAfterRepetitions: return mScriptExitAfterRepetitionsField;
    default: return nullptr;
    }
}

// ---- filling -------------------------------------------------------------------------------------

void GVInspectorScriptPage::EnabledScriptOutlets(GVSprite* sprite)
{
    if (!mScriptEventPopUp)
        return;
    GVGLScript* script = ScriptOfSprite(sprite);
    GVSprite* current = currentSprite();
    const bool e = script != nullptr;
    // True when the current sprite's cast is itself a script. There is then no object to click on,
    // so the click titles below speak of the Stage instead of "me".
    const bool standalone = current && dynamic_cast<GVGLScript*>(current->mCastOfSprite());

    // The pop-up follows the current sprite and not the script: a sprite without a script must
    // still be able to get an event. The controls in the loop below need a script.
    mScriptEventPopUp->setEnabled(current != nullptr);
    for (QWidget* w : std::initializer_list<QWidget*>{
             mScriptLinkSpriteBtn, mScriptLinkField, mScriptAppendHotKeyOn, mScriptExitIfClickCheck,
             mScriptExitIfPressKeyCheck, mScriptExitIfPressKeyField, mScriptExitAfterSecondsCheck,
             mScriptExitAfterSecondsField, mScriptExitAfterRepetitionsCheck, mScriptExitAfterRepetitionsField})
        w->setEnabled(e);
    // -1 is the data of the "None" row, so a page without a script shows that row.
    const int event = mScriptEventPopUp->isEnabled() && script ? script->GetEvent() : -1;
    const int eventIndex = mScriptEventPopUp->findData(event);
    // findData answers -1 for an event the pop-up doesn't list. Index -1 would leave the pop-up
    // with no selection, so the first row is taken.
    mScriptEventPopUp->setCurrentIndex(eventIndex < 0 ? 0 : eventIndex);
    mScriptEventPopUp->setItemText(mScriptEventPopUp->findData(1),
                                   platform::localized(standalone ? "User clicks on the Stage" : "User clicks on me"));
    mScriptExitIfClickCheck->setText(platform::localized(standalone ? "If click on the Stage" : "If click on me"));
    // Uses the event row just selected, and sets the enabled states that the next lines test
    // before they fill the keys and the action.
    EnableScriptEventOutlets();

    mScriptHotKeysField->setText(mScriptHotKeysField->isEnabled() && script ? script->GetHotKeysString() : QString());
    if (mScriptActionPopUp->isEnabled() && script) {
        const int index = mScriptActionPopUp->findData(script->GetAction());
        mScriptActionPopUp->setCurrentIndex(index < 0 ? 0 : index);
    } else {
        mScriptActionPopUp->setCurrentIndex(0);
    }
    // Has to follow the choice of the action row, which it reads. It also settles whether the
    // append-key box is enabled, and fillCheck below depends on that.
    EnableScriptActionOutlets();
    SetScriptSpriteToGoSpriteLinkOutlets(script ? script->GetSpriteToGoStartOrEnd() : nullptr);

    // A disabled control is shown empty or unchecked, whatever the script holds, so the page never
    // displays a value that does not apply at the moment.
    auto fillText = [](QLineEdit* f, const QString& text) { f->setText(f->isEnabled() ? text : QString()); };
    auto fillCheck = [](QAbstractButton* b, bool on) { b->setChecked(b->isEnabled() && on); };
    fillText(mScriptLinkField, script ? script->GetLink() : QString());
    fillCheck(mScriptAppendHotKeyOn, script && script->GetExitParam(castparam::kScriptAppendHotKey));
    fillCheck(mScriptExitIfClickCheck, script && script->GetExitParam(castparam::kScriptExitOnClick));
    fillCheck(mScriptExitIfPressKeyCheck, script && script->GetExitParam(castparam::kScriptExitOnKey));
    fillText(mScriptExitIfPressKeyField, script ? script->GetExitHotKeysString() : QString());
    fillCheck(mScriptExitAfterSecondsCheck, script && script->GetExitParam(castparam::kScriptExitAfterSeconds));
    // Six significant digits are the default of QString::number, which hides the widening from
    // float: a stored 0.1f reads 0.1 and not 0.10000000149.
    fillText(mScriptExitAfterSecondsField, script ? QString::number(double(script->GetExitAfterSeconds())) : QString());
    fillCheck(mScriptExitAfterRepetitionsCheck, script && script->GetExitParam(castparam::kScriptExitAfterRepetitions));
    fillText(mScriptExitAfterRepetitionsField, script ? QString::number(script->GetExitAfterRepetitions()) : QString());
    // The three exit fields are narrowed to their boxes only after filling. Done earlier, fillText
    // would find them disabled and blank the values of exits that are switched off; this way a
    // script with 5 seconds and the box off shows a greyed 5.
    mScriptExitIfPressKeyField->setEnabled(mScriptExitIfPressKeyCheck->isChecked());
    mScriptExitAfterSecondsField->setEnabled(mScriptExitAfterSecondsCheck->isChecked());
    mScriptExitAfterRepetitionsField->setEnabled(mScriptExitAfterRepetitionsCheck->isChecked());
}

// Derives two enabled states from the selected event: the keys are open only for event 0, the
// action for everything but "None". It reads the pop-up and not the script, so the pop-up has to
// be set first.
void GVInspectorScriptPage::EnableScriptEventOutlets()
{
    if (!mScriptEventPopUp)
        return;
    const int e = mScriptEventPopUp->currentData().toInt();
    mScriptHotKeysField->setEnabled(e == 0);
    mScriptActionPopUp->setEnabled(e != -1 && mScriptEventPopUp->isEnabled());
}

// Lays out the action area for the selected action and event. It hides all the sub-views, then
// places the needed ones from the top down. Actions 7, 9, 10 and 11 take no parameters and leave
// the area empty. For actions 3, 8 and 12 it also overwrites the link field with a default, which
// ChooseScriptAction then copies into the scripts, and which EnabledScriptOutlets replaces with
// the stored link.
void GVInspectorScriptPage::EnableScriptActionOutlets()
{
    if (!mScriptActionPopUp)
        return;
    const int a = mScriptActionPopUp->currentData().toInt();
    const int e = mScriptEventPopUp->currentData().toInt();
    for (QWidget* w : {mScriptLinkView, mScriptExitView, mScriptChooseAnimationFileBtnView, mScriptSpriteView})
        w->hide();
    // Off by default; only the branches for actions 0, 1 and 2 bring the box back, because the
    // link view is also used by actions that have no use for a key.
    mScriptAppendHotKeyOn->setEnabled(false);
    mScriptAppendHotKeyOn->hide();

    // A hold offers no exit after a number of repetitions, so that row is cleared and hidden.
    // setChecked sends no clicked signal, so this changes the controls and not the script.
    const bool hold = a == 6;
    if (hold) {
        mScriptExitAfterRepetitionsCheck->setChecked(false);
        mScriptExitAfterRepetitionsField->setEnabled(false);
    }
    mScriptExitAfterRepetitionsCheck->setVisible(!hold);
    mScriptExitAfterRepetitionsField->setVisible(!hold);

    const int width = mScriptActionView->width();
    // Gives a sub-view the full width and its preferred height at the given y, then shows it.
    // Callers that stack a second view read the first one's height after this call.
    auto place = [width](QWidget* w, int y) {
        w->setGeometry(0, y, width, w->sizeHint().height());
        w->show();
    };
    // Exit conditions are offered only for the events where a sprite starts or ends, and only with
    // actions 3 to 6.
    const bool exitEvent = e == 2 || e == 3;
    if (a == 0 || a == 1 || a == 2 || a == 3 || a == 8 || a == 12) {
        place(mScriptLinkView, 0);
        const int below = mScriptLinkView->height();
        switch (a) {
        case 0:
        case 1:
            mScriptLinkFieldLabel->setText(platform::localized("Link"));
            mScriptAppendHotKeyOn->setText(platform::localized("Append key to the link"));
            // Only a key press event supplies a key that could be appended to the link.
            mScriptAppendHotKeyOn->setEnabled(e == 0);
            mScriptAppendHotKeyOn->setVisible(e == 0);
            break;
        case 2:
            mScriptLinkFieldLabel->setText(platform::localized("Apple Script Text"));
            mScriptAppendHotKeyOn->setText(platform::localized("Use key as variable \"theKey\""));
            mScriptAppendHotKeyOn->setEnabled(true);
            mScriptAppendHotKeyOn->setVisible(true);
            break;
        case 3:
            mScriptLinkFieldLabel->setText(platform::localized("Frame Number"));
            mScriptLinkField->setText(QStringLiteral("0"));
            // Below the frame field with a gap of 12 pixels: if the link view is 80 high, the exit
            // view starts at 92.
            if (exitEvent)
                place(mScriptExitView, below + 12);
            break;
        case 8:
            mScriptLinkFieldLabel->setText(platform::localized("Stage Size (widht x height):"));
            mScriptLinkField->setText(QStringLiteral("1000 x 500"));
            break;
        // Of the actions admitted to this branch only 12 gets here. Its path is typed into the
        // field or picked with the button placed below it.
        default:
            mScriptLinkFieldLabel->setText(platform::localized("File Path:"));
            mScriptLinkField->setText(QString());
            place(mScriptChooseAnimationFileBtnView, below);
            break;
        }
    } else if (a == 4 || a == 5 || a == 6) {
        int y = 0;
        // A hold has no target sprite, so its exit view moves up to the top. Action 4 with event 2
        // shows the sprite view at 0 and the exit view right under it; action 6 with event 2 shows
        // the exit view alone at 0; with event 0 neither exit view appears.
        if (a != 6) {
            place(mScriptSpriteView, 0);
            y = mScriptSpriteView->height();
        }
        if (exitEvent)
            place(mScriptExitView, y);
    }
    mScriptLinkView->update();
}

// Shows the sprite that the script goes to, with its name and the icon of its kind. Null means no
// link: the text then reads "me", the button gets its menu icon back, and Unlink is disabled as
// there is nothing to remove.
void GVInspectorScriptPage::SetScriptSpriteToGoSpriteLinkOutlets(GVSprite* sprite)
{
    if (!mScriptSpriteField)
        return;
    mScriptSpriteField->setText(QStringLiteral("     ") + (sprite ? sprite->name() : platform::localized("me")));
    mScriptLinkSpriteBtn->setIcon(sprite ? QIcon(QPixmap::fromImage(GVSprites::IconForSpriteKind(sprite->mSpriteKind())))
                                         : inspectorpictures::icon(QStringLiteral("icn_link_sprite_menu")));
    mScriptUnlinkSpriteBtn->setEnabled(sprite != nullptr);
}

// ---- choosers -------------------------------------------------------------------------------------

void GVInspectorScriptPage::ChooseScriptEvent(QObject* sender)
{
    ANUndo* registrar = undo();
    if (!currentSprite() || !sender || !registrar || !mScriptEventPopUp)
        return;
    if (scriptGuardFails()) {
        // The pop-up shows the script as it still is.
        EnabledScriptOutlets(currentSprite());
        return;
    }
    // Read before the two calls below, which arrange the controls around the new event but do not
    // alter the pop-up's row.
    const int event = mScriptEventPopUp->currentData().toInt();
    EnableScriptEventOutlets();
    EnableScriptActionOutlets();
    const std::vector<GVSprite*> sprites = selectedSprites();
    // The old values have to be memorized before the first SetEvent; the matching register call
    // below closes the step.
    registrar->MemorizeValuesForUndoWithSprites(sprites);
    int count = 0;
    for (GVSprite* s : sprites)
        if (GVGLObject* cast = s->mCastOfSprite()) {
            cast->SetEvent(event);
            ++count;
        }
    if (count)
        ChooseScriptAction(nullptr);
    // The register call is made even if no sprite was changed, so that it always pairs with the
    // memorize call; the name is then empty.
    registrar->RegisterUndoSpritesWithActionName(
        count < 1 ? QString() : platform::localized(count == 1 ? "Set Script Event" : "Set Scripts Event"));
    // Refills from the script, since the sprite may have only now got one and its link and exit
    // controls have to be enabled.
    EnabledScriptOutlets(currentSprite());
}

// Sets the shown action on the script of each selected sprite. The sender tells who is calling:
// the pop-up passes itself and gets its own undo step, while ChooseScriptEvent passes null because
// its step is already open.
void GVInspectorScriptPage::ChooseScriptAction(QObject* sender)
{
    ANUndo* registrar = undo();
    if (!currentSprite() || !registrar || !mScriptActionPopUp)
        return;
    if (scriptGuardFails()) {
        // Only a direct choice has to be rolled back on the page; for a null sender that is left
        // to the caller.
        if (sender)
            EnabledScriptOutlets(currentSprite());
        return;
    }
    // Must run before the loop, as it puts the default text into the link field that the loop
    // reads.
    EnableScriptActionOutlets();
    const int action = mScriptActionPopUp->currentData().toInt();
    const std::vector<GVSprite*> sprites = selectedSprites();
    if (sender)
        registrar->MemorizeValuesForUndoWithSpritesOrCasts(sprites, castparam::kScriptCode);
    int count = 0;
    for (GVSprite* s : sprites)
        if (GVGLScript* script = ScriptOfSprite(s)) {
            script->SetAction(action);
            // These three actions keep their parameter in the link, so the default goes into the
            // script along with the action. Choosing action 8 puts "1000 x 500" in the field and
            // stores the same text in each script, so page and script agree from the start.
            if (action == 3 || action == 8 || action == 12)
                script->SetLink(mScriptLinkField->text());
            // Counts sprites that have a script, not the selection: two selected sprites of which
            // one has a script give the singular name.
            ++count;
        }
    if (sender)
        registrar->RegisterUndoSpritesOrCastsWithActionName(
            count < 1 ? QString() : platform::localized(count == 1 ? "Set Script Action" : "Set Scripts Action"),
            castparam::kScriptCode);
}

// Writes a check box's state to the scripts of the selected sprites, with the box's tag naming the
// flag. It serves the exit boxes and the append-key box alike.
void GVInspectorScriptPage::ChooseScriptCheckBox(QAbstractButton* box)
{
    if (scriptGuardFails()) {
        // The box shows the script's flag again.
        EnabledScriptOutlets(currentSprite());
        return;
    }
    const int tag = box ? box->property("tag").toInt() : 0;
    // Qt has already toggled the box when clicked arrives, so this is the new state. It is also
    // why the guard above has to refill the page.
    const bool on = box && box->isChecked();
    RunChooser(
        castparam::kScriptCode, {},
        [&](GVSprite* s) {
            GVGLScript* script = ScriptOfSprite(s);
            // The callback's answer tells RunChooser whether this sprite was changed; a sprite
            // without a script is passed over.
            if (!script)
                return false;
            script->SetExitParam(tag, on);
            return true;
        },
        "Set Script Exit", "Set Scripts Exit", [this] { EnableOutlets(); });
}

// Pops up a menu of the timeline's sprites, from which a link target can be picked. This method
// changes no script itself; SetLinkScriptToSpriteFromPopUp does that for a given target.
void GVInspectorScriptPage::ChooseLinkSpriteScriptToGo(QAbstractButton* sender)
{
    if (!currentSprite() || scriptGuardFails())
        return;
    ANTimelineSink* timeline = mainObj() ? mainObj()->oSpritesObj() : nullptr;
    GVTreeNode* root = timeline ? timeline->mRootNode() : nullptr;
    QMenu menu;
    menu.setTitle(QStringLiteral("ContextSprites"));
    menu.setObjectName(QStringLiteral("ContextSprites"));
    if (root)
        for (int i = 0; i < root->numberOfChildren(); ++i)
            mInspector->PutSpriteHierarchyFromItem(root->childAtIndex(i), &menu, kScriptLinkMenuTag, false);
    // Opens right under the button, or at the mouse pointer when there is no sender. exec returns
    // only once the menu has closed, so the menu can live on the stack.
    menu.exec(sender ? sender->mapToGlobal(QPoint(0, sender->height())) : QCursor::pos());
}

// Links the scripts of the selected sprites to one target.
void GVInspectorScriptPage::SetLinkScriptToSpriteFromPopUp(GVSprite* target)
{
    if (!currentSprite() || !target || scriptGuardFails())
        return;
    RunChooser(
        castparam::kScriptCode, {},
        [&](GVSprite* s) {
            GVGLScript* script = ScriptOfSprite(s);
            // A sprite is never linked to itself, even if the target is part of the selection:
            // with A, B and C selected and B as the target, only A and C are linked.
            if (!script || s == target)
                return false;
            script->LinkSpriteToGoToSprite(target);
            return true;
        },
        "Link Script Sprite", "Link Scripts Sprite");
}

// Removes the link to a sprite from the selected scripts. The sender is required because its tag
// supplies the code for the undo step.
void GVInspectorScriptPage::ChooseUnlinkSpriteScriptToGo(QAbstractButton* sender)
{
    if (!currentSprite() || !sender || scriptGuardFails())
        return;
    RunChooser(
        sender->property("tag").toInt(), {},
        [&](GVSprite* s) {
            GVGLScript* script = ScriptOfSprite(s);
            // Scripts without a link are not counted as changed, so they don't turn the step's
            // name into the plural.
            if (!script || !script->GetSpriteToGoStartOrEnd())
                return false;
            script->LinkSpriteToGoToSprite(nullptr);
            return true;
        },
        "Unlink Script Sprite", "Unlink Scripts Sprite");
}

// Asks for an animation file and hands it to SetScriptOpenFile, which does the work and can also
// be called without a panel.
void GVInspectorScriptPage::ChooseAnimationFileToPlay()
{
    if (!currentSprite() || scriptGuardFails())
        return;
    platform::OpenPanelRequest request;
    request.title = platform::localized("Choose a Animora animation file");
    request.allowedExtensions = {QStringLiteral("anm"), QStringLiteral("anmx"), QStringLiteral("3dfdq")};
    request.filterName = QStringLiteral("Animora");
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    request.allowsMultipleSelection = false;
    // Lent as a plain pointer; the page's unique_ptr stays the owner.
    request.accessory = mScriptChooseAnimationFileAccessoryView.get();
    request.parent = mInspector->inspectorWindow();
    const QStringList chosen = platform::UiServices::instance().runOpenPanel(request);
    // An empty list means the panel was cancelled. The current sprite is tested again because it
    // may have gone while the panel was open.
    if (chosen.isEmpty() || !currentSprite())
        return;
    SetScriptOpenFile(chosen.first(), mScriptChooseAnimationFileRelativePathCheck->isChecked());
}

// Stores a file path as the link of every selected script, and answers true if at least one script
// took it. With relative set, the path is first expressed relative to the document's file. All
// refusals come before RunChooser, so a false answer from them leaves the scripts and the undo
// history as they were.
bool GVInspectorScriptPage::SetScriptOpenFile(const QString& chosen, bool relative)
{
    if (!currentSprite() || scriptGuardFails())
        return false;
    QString path = chosen;
    if (relative) {
        const QString document = mainObj() ? mainObj()->DocumentFile() : QString();
        GVUtilities* util = mainObj() ? mainObj()->mGVUtilObj() : nullptr;
        // An unsaved document has no location to measure from. The user is told so, and the
        // absolute path is not stored in its place.
        if (document.isEmpty() || !util) {
            if (mainObj())
                mainObj()->AlertUser(
                    platform::localized("Script - Open animation file"),
                    platform::localized("Cannot calculate the relative path to the current animation file because this "
                                        "animation is not saved yet. You should firstly save this animation to a file."));
            return false;
        }
        path = util->RelativePathOf(chosen, document);
    }
    const int count = RunChooser(
        castparam::kScriptCode, {},
        [&](GVSprite* s) {
            GVGLScript* script = ScriptOfSprite(s);
            if (!script)
                return false;
            script->SetLink(path);
            return true;
        },
        "Set Script Open File", "Set Scripts Open File");
    // The field follows only if a script took the path; otherwise it would show a link that no
    // script has.
    if (count)
        mScriptLinkField->setText(path);
    return count > 0;
}

// Stores an edited text field in the current sprite's script. Unlike the choosers, it leaves the
// other selected sprites alone. It works in two passes over the tag: the first refuses bad input
// and unchanged values, the second writes, with the old values memorized in between.
void GVInspectorScriptPage::WriteScriptField(QLineEdit* field)
{
    GVSprite* primary = currentSprite();
    GVGLScript* script = ScriptOfSprite(primary);
    ANUndo* registrar = undo();
    if (!field || !script || !registrar)
        return;
    const int tag = field->property("tag").toInt();
    const QString text = field->text();
    // Only a change is a step: leaving a field unchanged records nothing.
    switch (tag) {
    case castparam::kScriptHotKeys:
        if (text == script->GetHotKeysString())
            return;
        break;
    case castparam::kScriptLink:
        if (text == script->GetLink())
            return;
        break;
    case castparam::kScriptExitOnKey:
        if (text == script->GetExitHotKeysString())
            return;
        break;
    case castparam::kScriptExitAfterSeconds: {
        bool ok = false;
        const float v = text.toFloat(&ok);
        // QString::toFloat accepts "inf" and "nan" as numbers, hence the isfinite test. Those, a
        // negative number or plain text put the stored seconds back into the field.
        if (!ok || !std::isfinite(v) || v < 0) {
            field->setText(QString::number(double(script->GetExitAfterSeconds())));
            return;
        }
        // The numbers are compared and not the texts, so typing "2.0" over a stored 2 records no
        // step.
        if (v == script->GetExitAfterSeconds())
            return;
        break;
    }
    case castparam::kScriptExitAfterRepetitions: {
        bool ok = false;
        const int v = text.toInt(&ok);
        // Whole numbers from 0 up are accepted. "2.5", "-1" or a value too large for an int
        // restores the stored count.
        if (!ok || v < 0) {
            field->setText(QString::number(script->GetExitAfterRepetitions()));
            return;
        }
        if (v == script->GetExitAfterRepetitions())
            return;
        break;
    }
    // An unknown tag must leave here, because the second switch treats whatever remains as the
    // repetitions.
    default: return;
    }
    // Comes after every early return, so a memorize call is always followed by its register call.
    registrar->MemorizeValuesForUndoWithSpritesOrCasts({primary}, castparam::kScriptCode);
    switch (tag) {
    case castparam::kScriptHotKeys: script->SetHotKeysString(text); break;
    case castparam::kScriptLink: script->SetLink(text); break;
    case castparam::kScriptExitOnKey: script->SetExitHotKeysString(text); break;
    case castparam::kScriptExitAfterSeconds: script->SetExitAfterSeconds(text.toFloat()); break;
    // Only the repetitions tag can reach this case. The conversions need no second check, as the
    // same text passed the first switch.
    default: script->SetExitAfterRepetitions(text.toInt()); break;
    }
    registrar->RegisterUndoSpritesOrCastsWithActionName(platform::localized("Set Script"), castparam::kScriptCode);
}

// ---- the inspector's script entry points ------------------------------------------------------------

void GVInspector::EnabledScriptOutlets(GVSprite* sprite)
{
    mScriptPage->EnabledScriptOutlets(sprite);
}

void GVInspector::EnableScriptEventOutlets()
{
    mScriptPage->EnableScriptEventOutlets();
}

void GVInspector::EnableScriptActionOutlets()
{
    mScriptPage->EnableScriptActionOutlets();
}

void GVInspector::SetScriptSpriteToGoSpriteLinkOutlets(GVSprite* sprite)
{
    mScriptPage->SetScriptSpriteToGoSpriteLinkOutlets(sprite);
}

void GVInspector::ChooseScriptEvent(QObject* sender)
{
    mScriptPage->ChooseScriptEvent(sender);
}

// The sender has to be passed on as it is: null makes the page skip its undo step, so a caller
// outside an open step should give a real sender.
void GVInspector::ChooseScriptAction(QObject* sender)
{
    mScriptPage->ChooseScriptAction(sender);
}

void GVInspector::ChooseScriptCheckBox(QAbstractButton* box)
{
    mScriptPage->ChooseScriptCheckBox(box);
}

void GVInspector::ChooseLinkSpriteScriptToGo(QAbstractButton* sender)
{
    mScriptPage->ChooseLinkSpriteScriptToGo(sender);
}

// The target is checked in the page, where a null sprite does nothing.
void GVInspector::SetLinkScriptToSpriteFromPopUp(GVSprite* target)
{
    mScriptPage->SetLinkScriptToSpriteFromPopUp(target);
}

void GVInspector::ChooseUnlinkSpriteScriptToGo(QAbstractButton* sender)
{
    mScriptPage->ChooseUnlinkSpriteScriptToGo(sender);
}

void GVInspector::ChooseAnimationFileToPlay()
{
    mScriptPage->ChooseAnimationFileToPlay();
}
