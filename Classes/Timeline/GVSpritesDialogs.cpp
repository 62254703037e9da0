// The timeline's dialogs: multiple duplicate, go to frame, paste values and
// media options, with the value and curve commands that go with them. Each
// dialog is built once and run through the UI services; its buttons call
// an apply step that either ends it with a code or keeps it open after an
// alert.
#include "Classes/Timeline/GVSprites.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANCurveEditorSink.h"
#include "Classes/Document/ANDocumentHost.h"
#include "Classes/Document/ANSpriteAnimation.h"
#include "Classes/Document/ANUndo.h"
#include "Classes/Document/ANUtilities.h"
#include "Classes/Document/ExportGlobals.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVPreferences.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Objects/GVGLObject.h"
#include "Classes/Objects/GVGLSong.h"
#include "Classes/Objects/GVGLTexMovie.h"
#include "Classes/Timeline/GVSpritesWindow.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Platform/Localization.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/UI/UiServices.h"
#include "Platform/UndoManager.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <cmath>

namespace {

// Number of animation parameters. A channel index k in this file runs from 0 to kChannels - 1 and
// means the same parameter in the duplicate fields, the paste boxes and the flip command.
constexpr int kChannels = ANUtilities::kTotParameters;

// Shorthand for the file's local code, so that dialog labels get the same fallback text as callers
// of the public ChannelName.
QString channelName(int k)
{
    return GVSprites::ChannelName(k);
}

// A dialog the controller keeps for reuse, named so tests and scripts
// find it.
std::unique_ptr<QDialog> namedDialog(const QString& name, const char* title)
{
    // The dialog has no parent, so the returned pointer is its sole owner. The builders below fill
    // it through a raw pointer and then move it into a member; widgets parented to it are
    // destroyed with it.
    auto dialog = std::make_unique<QDialog>();
    dialog->setObjectName(name);
    dialog->setWindowTitle(platform::localized(title));
    return dialog;
}

// Cancel and OK (default) at the bottom right; each runs the dialog's apply
// step, OK with tag 1 and Cancel with tag 0.
QHBoxLayout* buttonRow(QDialog* dialog, const QString& okName, QPushButton** ok, QPushButton** cancel,
                       const std::function<void(int)>& apply)
{
    // The row starts without a parent and is taken over by the layout the caller adds it to. The
    // two buttons belong to the dialog and are handed back through ok and cancel. Cancel gives up
    // autoDefault, which push buttons in a dialog otherwise have, so that Return with the focus on
    // it still goes to OK.
    auto* row = new QHBoxLayout;
    *cancel = new QPushButton(platform::localized("Cancel"), dialog);
    *ok = new QPushButton(platform::localized("OK"), dialog);
    (*ok)->setObjectName(okName);
    (*ok)->setDefault(true);
    (*cancel)->setAutoDefault(false);
    row->addStretch();
    row->addWidget(*cancel);
    row->addWidget(*ok);
    // The lambdas copy apply, because the reference passed in is gone once this function returns.
    // Neither button closes the dialog by itself: it stays open unless apply calls done. Escape
    // takes Qt's reject path instead, which ends the dialog with 0 and never runs apply.
    QObject::connect(*ok, &QPushButton::clicked, dialog, [apply] { apply(1); });
    QObject::connect(*cancel, &QPushButton::clicked, dialog, [apply] { apply(0); });
    return row;
}

// Whole number typed in a field. A null field, empty text or text that is not an integer, such as
// "2.5", reads as 0, so a caller that must refuse 0 has to check for it.
int intOf(const QLineEdit* field)
{
    return field ? field->text().trimmed().toInt() : 0;
}

// Decimal counterpart of intOf. Unreadable text reads as 0, which the duplicate command takes to
// mean no offset for that channel.
float floatOf(const QLineEdit* field)
{
    return field ? field->text().trimmed().toFloat() : 0.0f;
}

// Two paths name the same file when their canonical forms are equal; a
// path that does not exist is compared in its cleaned form.
bool samePath(const QString& a, const QString& b)
{
    // canonicalFilePath resolves links and dot segments but returns an empty string for a missing
    // file. Without the fallback, two different missing files would both become empty and compare
    // as equal. With it, a missing "/a/./b.mov" is compared as "/a/b.mov".
    auto canonical = [](const QString& p) {
        const QString c = QFileInfo(p).canonicalFilePath();
        return c.isEmpty() ? QDir::cleanPath(p) : c;
    };
    // An empty path matches only another empty one. MediaOptionsApply relies on this to notice
    // that a path has been cleared, or that it was empty before and still is.
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() && b.isEmpty();
    return canonical(a) == canonical(b);
}

} // namespace

// ---- multiple duplicate ----------------------------------------------------

QDialog* GVSprites::duplicateMWindow()
{
    // Built on first use and then reused. The member owns the dialog and callers get a plain
    // pointer. Nothing here resets the fields on later calls, so they keep what was typed last
    // time.
    if (m_duplicateMWindow)
        return m_duplicateMWindow.get();
    auto dialog = namedDialog(QStringLiteral("duplicateMWindow"), "Duplicate Sprites");
    QDialog* d = dialog.get();
    auto* layout = new QVBoxLayout(d);
    auto* form = new QFormLayout;
    m_duplicateMTotSpritesField = new QLineEdit(QStringLiteral("2"), d);
    m_duplicateMTotSpritesField->setObjectName(QStringLiteral("duplicateMTotSpritesField"));
    m_duplicateMDelaySpriteStartField = new QLineEdit(QStringLiteral("0"), d);
    m_duplicateMDelaySpriteStartField->setObjectName(QStringLiteral("duplicateMDelaySpriteStartField"));
    m_duplicateMDelaySpriteDurationField = new QLineEdit(QStringLiteral("0"), d);
    m_duplicateMDelaySpriteDurationField->setObjectName(QStringLiteral("duplicateMDelaySpriteDurationField"));
    // The validators accept any integer, negative ones included. The lower limit on the total is
    // enforced when OK is pressed, in DuplicateMultipleApply.
    for (QLineEdit* f : {m_duplicateMTotSpritesField, m_duplicateMDelaySpriteStartField,
                         m_duplicateMDelaySpriteDurationField})
        f->setValidator(new QIntValidator(f));
    form->addRow(platform::localized("Total Sprites:"), m_duplicateMTotSpritesField);
    form->addRow(platform::localized("Delay Start (frames):"), m_duplicateMDelaySpriteStartField);
    form->addRow(platform::localized("Delay Duration (frames):"), m_duplicateMDelaySpriteDurationField);
    layout->addLayout(form);
    m_duplicateMTabView = new QTabWidget(d);
    m_duplicateMTabView->setObjectName(QStringLiteral("duplicateMTabView"));
    const char* pages[2] = {"Values", "Curves"};
    // Page 0 holds the value offsets and page 1 the curve offsets. DuplicateSpriteMultiple passes
    // them on in that order, and the position of a field in mDuplicateMFields[page] is its channel
    // index, so fields must be appended in channel order.
    for (int page = 0; page < 2; ++page) {
        auto* scroll = new QScrollArea(m_duplicateMTabView);
        auto* content = new QWidget;
        auto* grid = new QGridLayout(content);
        mDuplicateMFields[page].clear();
        for (int k = 0; k < kChannels; ++k) {
            auto* field = new QLineEdit(QStringLiteral("0"), content);
            field->setObjectName(QStringLiteral("duplicateMField%1_%2").arg(page).arg(k));
            field->setValidator(new QDoubleValidator(field));
            field->setMaximumWidth(70);
            // Channels run down in columns of 19, each taking two grid columns, one for the label
            // and one for the field. Channel 40 gives 40 / 19 = 2, so its label is in grid column
            // 4, its field in column 5, and both are in row 40 % 19 = 2.
            const int col = (k / 19) * 2;
            grid->addWidget(new QLabel(channelName(k), content), k % 19, col);
            grid->addWidget(field, k % 19, col + 1);
            mDuplicateMFields[page].push_back(field);
        }
        // The scroll area takes ownership of content, which was created without a parent. The grid
        // must already be installed on it at this point, or the contents may not show.
        scroll->setWidget(content);
        scroll->setWidgetResizable(true);
        m_duplicateMTabView->addTab(scroll, platform::localized(pages[page]));
    }
    layout->addWidget(m_duplicateMTabView);
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    layout->addLayout(buttonRow(d, QStringLiteral("duplicateMOk"), &ok, &cancel,
                                [this](int tag) { DuplicateMultipleApply(tag); }));
    d->resize(720, 560);
    // Moving the unique_ptr does not move the dialog itself, so d and the this-capturing lambdas
    // stay valid.
    m_duplicateMWindow = std::move(dialog);
    return d;
}

// Looks up one offset field by page (0 or 1) and channel index. It returns null when either is out
// of range; testing against the vector's size also covers a page whose fields have not been
// created yet.
QLineEdit* GVSprites::duplicateMField(int page, int tag) const
{
    if (page < 0 || page > 1 || tag < 0 || tag >= static_cast<int>(mDuplicateMFields[page].size()))
        return nullptr;
    return mDuplicateMFields[page][static_cast<size_t>(tag)];
}

// Runs the duplicate dialog and turns its fields into arguments for DuplicateSpriteMultipleWith.
// It does nothing without a current sprite, in the player, during an export or while tree edits
// are blocked.
void GVSprites::DuplicateSpriteMultiple(QObject*)
{
    if (!CurrentSprite || platform::isPlayer() || ExportRunning() || TreeEditsBlocked())
        return;
    QDialog* dialog = duplicateMWindow();
    const int code = platform::UiServices::instance().runModal(dialog);
    dialog->hide();
    // The sprite is tested again because the selection may have changed while the modal dialog was
    // running.
    if (code != 1 || !CurrentSprite)
        return;
    // Collects (channel, offset) pairs and leaves out zeros. With "0.5" in field 3 of the Values
    // page and zeros elsewhere, offsets[0] is {(3, 0.5)} and offsets[1] is empty.
    std::vector<std::pair<int, float>> offsets[2];
    for (int page = 0; page < 2; ++page)
        for (int k = 0; k < static_cast<int>(mDuplicateMFields[page].size()); ++k)
            if (const float v = floatOf(mDuplicateMFields[page][static_cast<size_t>(k)]); v != 0.0f)
                offsets[page].emplace_back(k, v);
    DuplicateSpriteMultipleWith(intOf(m_duplicateMTotSpritesField), intOf(m_duplicateMDelaySpriteStartField),
                                intOf(m_duplicateMDelaySpriteDurationField), offsets[0], offsets[1]);
}

// Apply step of the duplicate dialog. It returns -1 when the dialog is missing or stays open,
// otherwise the tag, which is also the dialog's result. Cancel skips the check, so a bad total
// never traps the user.
int GVSprites::DuplicateMultipleApply(int tag)
{
    if (!m_duplicateMWindow)
        return -1;
    // An empty field reads as 0 and is refused just like 1; the smallest total that passes is 2.
    // Returning before done keeps the dialog open with its fields as typed.
    if (tag == 1 && CurrentSprite && intOf(m_duplicateMTotSpritesField) < 2) {
        platform::runAlert(platform::localized("Total Sprites value not valid:"),
                           platform::localized("The value of the Total Sprites after the duplication must be greater than 1."),
                           {platform::localized("OK")});
        return -1;
    }
    m_duplicateMWindow->done(tag);
    return tag;
}

// ---- go to frame -----------------------------------------------------------

QDialog* GVSprites::goToFrameWindow()
{
    // Same build-once scheme as duplicateMWindow. The initial "0" remains only if there is no
    // clock to supply a frame, since ChooseGoToFrame fills the field before each run.
    if (m_goToFrameWindow)
        return m_goToFrameWindow.get();
    auto dialog = namedDialog(QStringLiteral("goToFrameWindow"), "Go to Frame");
    QDialog* d = dialog.get();
    auto* layout = new QVBoxLayout(d);
    auto* row = new QHBoxLayout;
    m_goToFrameField = new QLineEdit(QStringLiteral("0"), d);
    m_goToFrameField->setObjectName(QStringLiteral("goToFrameField"));
    m_goToFrameField->setValidator(new QIntValidator(m_goToFrameField));
    row->addWidget(new QLabel(platform::localized("Frame:"), d));
    row->addWidget(m_goToFrameField);
    layout->addLayout(row);
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    layout->addLayout(buttonRow(d, QStringLiteral("goToFrameOk"), &ok, &cancel,
                                [this](int tag) { ApplyGoToFrame(tag); }));
    m_goToFrameWindow = std::move(dialog);
    return d;
}

// Asks for a frame and jumps there. The field starts with the current playback time; without a
// clock it keeps its previous text.
void GVSprites::ChooseGoToFrame(QObject*)
{
    QDialog* dialog = goToFrameWindow();
    if (ANAnimation* c = clock())
        m_goToFrameField->setText(QString::number(c->mPlayBackTime()));
    // With the old number selected, typing replaces it at once.
    m_goToFrameField->selectAll();
    const int code = platform::UiServices::instance().runModal(dialog);
    dialog->hide();
    // The jump waits until the dialog has ended and is hidden. An empty field goes to frame 0.
    if (code == 1)
        GoToFrame(intOf(m_goToFrameField));
}

// No value is refused here, so OK and Cancel both close the dialog; ChooseGoToFrame reads the
// field afterwards.
int GVSprites::ApplyGoToFrame(int tag)
{
    if (!m_goToFrameWindow)
        return -1;
    m_goToFrameWindow->done(tag);
    return tag;
}

// ---- sprite and frame values -------------------------------------------------

void GVSprites::ChooseCopySpriteValues(QObject*)
{
    // Copying reads the current sprite alone, while the matching paste writes to every sprite in
    // SelectedSprites.
    if (CurrentSprite && !platform::isPlayer())
        CurrentSprite->CopySpriteValues();
}

QDialog* GVSprites::pasteSpriteValuesOptionsWindow()
{
    // Builds just the fixed part: title, three option boxes and buttons. The channel boxes depend
    // on what was copied, so ChoosePasteSpriteValues adds them for each run and removes them
    // afterwards. The option boxes keep their state between runs.
    if (m_pasteValuesWindow)
        return m_pasteValuesWindow.get();
    auto dialog = namedDialog(QStringLiteral("pasteSpriteValuesOptionsWindow"), "Paste Sprite Values");
    QDialog* d = dialog.get();
    // The channel boxes are placed by hand in columns of 17 above the
    // options, so the window has a fixed size.
    d->setFixedSize(620, 470);
    auto* title = new QLabel(platform::localized("Paste the values of:"), d);
    title->setGeometry(20, 12, 400, 18);
    auto* options = new QWidget(d);
    // The strip starts at y = 470 - 84 = 386 and is 74 high, so it ends at 460, 10 points above
    // the bottom edge. The 470 repeats the fixed height set above, and the two must change
    // together.
    options->setGeometry(20, 470 - 84, 580, 74);
    auto* layout = new QVBoxLayout(options);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* checks = new QHBoxLayout;
    m_pasteValuesStartCheck = new QCheckBox(platform::localized("Start"), options);
    m_pasteValuesStartCheck->setObjectName(QStringLiteral("pasteSpriteValuesOptionsSpriteStartCheck"));
    m_pasteValuesDurationCheck = new QCheckBox(platform::localized("Duration"), options);
    m_pasteValuesDurationCheck->setObjectName(QStringLiteral("pasteSpriteValuesOptionsSpriteDurationCheck"));
    m_pasteValuesResampleCheck = new QCheckBox(platform::localized("Resample"), options);
    m_pasteValuesResampleCheck->setObjectName(QStringLiteral("pasteSpriteValuesOptionsSpriteResampleCheck"));
    checks->addWidget(m_pasteValuesStartCheck);
    checks->addWidget(m_pasteValuesDurationCheck);
    checks->addWidget(m_pasteValuesResampleCheck);
    checks->addStretch();
    layout->addLayout(checks);
    layout->addLayout(buttonRow(d, QStringLiteral("pasteSpriteValuesOptionsOk"), &m_pasteValuesOk,
                                &m_pasteValuesCancel,
                                [this](int tag) { ApplyPasteSpriteValuesOption(tag); }));
    m_pasteValuesWindow = std::move(dialog);
    return d;
}

// Pastes the copied sprite values into the whole selection after asking which channels and timing
// options to include. It works in three stages: a box for each copied channel, the modal run, then
// the paste, with the boxes deleted whether or not the user confirmed.
void GVSprites::ChoosePasteSpriteValues(QObject*)
{
    if (!CurrentSprite || platform::isPlayer() || ExportRunning())
        return;
    const platform::Dict& clip = SpriteValuesClipboard;
    // Values copied under a different object version are ignored without a message.
    if (platform::dictGet(clip, QStringLiteral("objectVersion")).intValue() != GVTreeNode::kCurrentObjectVersion)
        return;
    const platform::Array flags = platform::dictGet(clip, QStringLiteral("parametersFlags")).toArray();
    if (flags.empty())
        return;
    QDialog* dialog = pasteSpriteValuesOptionsWindow();
    // Columns of 17 boxes, top down, from x = 101 one column every 100
    // points; the first row stands 59 points below the top edge.
    const int total = std::min<int>(static_cast<int>(flags.size()), kChannels);
    // Counts the boxes placed so far, not the channels looked at, so channels that were not copied
    // leave no gaps in the columns.
    int placed = 0;
    for (int k = 0; k < total; ++k) {
        if (!flags[static_cast<size_t>(k)].boolValue())
            continue;
        auto* box = new QCheckBox(channelName(k), dialog);
        box->setObjectName(QStringLiteral("pasteValuesChannel%1").arg(k));
        // Since skipped channels shift the boxes, a box's position does not tell its channel. The
        // number is stored on the box and read back when the choices are gathered.
        box->setProperty("tag", k);
        QFont font = box->font();
        font.setPointSize(9);
        box->setFont(font);
        box->setChecked(true);
        // Box number 20, counted from 0, falls in column 20 / 17 = 1 and row 20 % 17 = 3. That
        // gives x = 101 + 100 = 201 and y = 45 + 21 * 3 = 108. The 59 - 14 turns the first row's
        // bottom edge into the top edge Qt expects.
        box->setGeometry(101 + 100 * (placed / 17), 59 - 14 + 21 * (placed % 17), 100, 14);
        box->show();
        mPasteValuesBoxes.push_back(box);
        ++placed;
    }
    const int code = platform::UiServices::instance().runModal(dialog);
    dialog->hide();
    // Cancel and Escape end with 0. The sprite is tested again, as it may be gone after the modal
    // run.
    if (code != 0 && CurrentSprite) {
        platform::Array tags;
        for (QCheckBox* box : mPasteValuesBoxes)
            if (box->isChecked())
                tags.emplace_back(box->property("tag").toInt());
        // PasteSpriteValues takes no arguments, so the choices are stored in the shared clipboard
        // beside the copied values. They must be written before the paste loop, and they replace
        // those of the previous paste.
        SpriteValuesClipboard[QStringLiteral("paramTagsToPaste")] = tags;
        SpriteValuesClipboard[QStringLiteral("changeStart")] = m_pasteValuesStartCheck->isChecked();
        SpriteValuesClipboard[QStringLiteral("changeDuration")] = m_pasteValuesDurationCheck->isChecked();
        SpriteValuesClipboard[QStringLiteral("changeResample")] = m_pasteValuesResampleCheck->isChecked();
        ANUndo* undo = m_mMainObj ? m_mMainObj->mANUndoObj() : nullptr;
        // The loop works on a copy of the selection, so a change to SelectedSprites during the
        // paste cannot invalidate it. The same copy goes to the undo object, which must memorize
        // the old values before the first sprite changes and register the action after the last.
        const std::vector<GVSprite*> sprites = SelectedSprites;
        if (undo)
            undo->MemorizeValuesForUndoWithSprites(sprites);
        for (GVSprite* s : sprites)
            s->PasteSpriteValues();
        if (undo)
            undo->RegisterUndoSpritesWithActionName(platform::localized("Paste Sprite Values"));
        UpdateAllWindowsWithSelectedSprite();
    }
    // Deleting a box also detaches it from the dialog. Boxes left behind would show up again in
    // the next run, under those made for a newer clipboard. The list is then cleared so that it
    // holds no dangling pointers.
    for (QCheckBox* box : mPasteValuesBoxes)
        delete box;
    mPasteValuesBoxes.clear();
}

// Ends the paste dialog with the tag and reads nothing itself. The boxes must therefore survive
// until ChoosePasteSpriteValues has collected their states after the modal run.
int GVSprites::ApplyPasteSpriteValuesOption(int tag)
{
    if (!m_pasteValuesWindow)
        return -1;
    m_pasteValuesWindow->done(tag);
    return tag;
}

// Mirrors the curves of each selected sprite. The tag goes unchanged to MirrorAllBeziers, and the
// title becomes the name of the undo action. Without a main object there is no undo object, and
// the change is still made.
void GVSprites::ChooseInvertAnimation(int tag, const QString& title)
{
    if (!CurrentSprite || platform::isPlayer() || ExportRunning())
        return;
    ANUndo* undo = m_mMainObj ? m_mMainObj->mANUndoObj() : nullptr;
    const std::vector<GVSprite*> sprites = SelectedSprites;
    if (undo)
        undo->MemorizeValuesForUndoWithSprites(sprites);
    // Sprites without parameters are skipped.
    for (GVSprite* s : sprites)
        if (s->mParams())
            s->mParams()->MirrorAllBeziers(tag);
    UpdateAllWindowsWithSelectedSprite();
    if (undo)
        undo->RegisterUndoSpritesWithActionName(title);
}

// Flips one channel's curve in each selected sprite. The tag is the channel index and must lie
// below kChannels. The undo name joins both menu titles, so "Position" and "X" become "Position
// X".
void GVSprites::ChooseFlipParameter(int tag, const QString& submenuTitle, const QString& itemTitle)
{
    // 5010 is the submenu's own item.
    if (!CurrentSprite || tag == 5010 || tag < 0 || tag >= kChannels || platform::isPlayer() || ExportRunning())
        return;
    ANUndo* undo = m_mMainObj ? m_mMainObj->mANUndoObj() : nullptr;
    const std::vector<GVSprite*> sprites = SelectedSprites;
    if (undo)
        undo->MemorizeValuesForUndoWithSprites(sprites);
    for (GVSprite* s : sprites)
        if (s->mParams())
            s->mParams()->FlipBezierAxis(tag);
    if (undo)
        undo->RegisterUndoSpritesWithActionName(submenuTitle + QLatin1Char(' ') + itemTitle);
    UpdateAllWindowsWithSelectedSprite();
}

void GVSprites::ChooseCopyFrameValues(QObject*)
{
    // Like the sprite values, frame values are copied from the current sprite alone and pasted
    // into the whole selection.
    if (CurrentSprite && !platform::isPlayer())
        CurrentSprite->CopyPositions();
}

void GVSprites::ChoosePasteFrameValues(QObject*)
{
    // An empty clipboard stops here, before an undo action that changes nothing could be
    // registered.
    if (!CurrentSprite || FrameValuesClipboard.empty() || platform::isPlayer() || ExportRunning())
        return;
    ANUndo* undo = m_mMainObj ? m_mMainObj->mANUndoObj() : nullptr;
    const std::vector<GVSprite*> sprites = SelectedSprites;
    if (undo)
        undo->MemorizeValuesForUndoWithSprites(sprites);
    for (GVSprite* s : sprites)
        s->PastePositions();
    if (undo)
        undo->RegisterUndoSpritesWithActionName(platform::localized("Paste Frame Values"));
    UpdateAllWindowsWithSelectedSprite();
}

// ---- media options -----------------------------------------------------------

QDialog* GVSprites::mediaOptionsWindow()
{
    // One dialog serves both songs and movies. It is built with empty fields, and whichever opener
    // runs it must fill in all of them first, since they still hold the previous medium's
    // settings.
    if (m_mediaOptionsWindow)
        return m_mediaOptionsWindow.get();
    auto dialog = namedDialog(QStringLiteral("mediaOptionsWindow"), "Media Options");
    QDialog* d = dialog.get();
    auto* layout = new QVBoxLayout(d);
    auto* form = new QFormLayout;
    m_mediaStartAtField = new QLineEdit(d);
    m_mediaStartAtField->setObjectName(QStringLiteral("mediaStartAtField"));
    form->addRow(platform::localized("Start at:"), m_mediaStartAtField);
    layout->addLayout(form);
    m_mediaAutoRepeatCheckBox = new QCheckBox(platform::localized("Repeat"), d);
    m_mediaAutoRepeatCheckBox->setObjectName(QStringLiteral("mediaAutoRepeatCheckBox"));
    m_mediaDontRestartCheckBox = new QCheckBox(platform::localized("Don't restart when the animation loops"), d);
    m_mediaDontRestartCheckBox->setObjectName(QStringLiteral("mediaDontRestartCheckBox"));
    layout->addWidget(m_mediaAutoRepeatCheckBox);
    layout->addWidget(m_mediaDontRestartCheckBox);
    // Adds a labelled path field with its two radio buttons and returns the field and group
    // through the pointers. Id 0 means copy and id 1 absolute, which MediaOptionsApply tests. The
    // groups are needed because all four radio buttons share the parent d and would otherwise
    // exclude one another. The name is also the prefix for the buttons, as in "mediaPathCopy".
    auto pathRow = [&](const QString& label, const QString& name, QLineEdit** field, QButtonGroup** group) {
        layout->addWidget(new QLabel(label, d));
        *field = new QLineEdit(d);
        (*field)->setObjectName(name);
        layout->addWidget(*field);
        *group = new QButtonGroup(d);
        auto* row = new QHBoxLayout;
        auto* copy = new QRadioButton(platform::localized("Copy into the document folder"), d);
        auto* absolute = new QRadioButton(platform::localized("Absolute path"), d);
        copy->setObjectName(name + QStringLiteral("Copy"));
        absolute->setObjectName(name + QStringLiteral("Absolute"));
        (*group)->addButton(copy, 0);
        (*group)->addButton(absolute, 1);
        row->addWidget(copy);
        row->addWidget(absolute);
        row->addStretch();
        layout->addLayout(row);
    };
    pathRow(platform::localized("Media file:"), QStringLiteral("mediaPath"), &m_mediaPath, &m_mediaPathRadio);
    pathRow(platform::localized("High-resolution movie for export:"), QStringLiteral("mediaHRPath"), &m_mediaHRPath,
            &m_mediaHRPathRadio);
    layout->addLayout(buttonRow(d, QStringLiteral("mediaOptionsOk"), &m_mediaOptionsOk, &m_mediaOptionsCancel,
                                [this](int tag) { MediaOptionsApply(tag); }));
    // The size hint is right only once all rows are in the layout, so this comes after the button
    // row.
    d->resize(520, d->sizeHint().height());
    m_mediaOptionsWindow = std::move(dialog);
    return d;
}

namespace {

// Checks the button with this id; the exclusive group then unchecks the other. An unknown id
// changes nothing.
void checkRadio(QButtonGroup* group, int id)
{
    if (QAbstractButton* b = group->button(id))
        b->setChecked(true);
}

// Switches a path field and its radio buttons together, so that the row cannot be half usable.
void enableRow(QLineEdit* field, QButtonGroup* group, bool on)
{
    field->setEnabled(on);
    for (QAbstractButton* b : group->buttons())
        b->setEnabled(on);
}

} // namespace

// Opens the editor that suits the current sprite. A selected movie face comes first, whatever the
// item's kind; then the kind decides, with the curve editor for the rest.
void GVSprites::EditBehaviour(QObject*)
{
    if (!CurrentSprite || ExportRunning() || platform::isPlayer())
        return;
    GVGLObject* cast = CurrentSprite->mCastOfSprite();
    // -1 means that no movie face is selected.
    if (cast && cast->MovieFaceSelected() != -1) {
        MediaOptionsOpenWindowFromInspector(cast->MovieFaceSelected());
        return;
    }
    // A sprite without an item gets -1, matches no case and ends up in the curve editor.
    switch (CurrentSprite->mItem() ? CurrentSprite->mItem()->kind() : -1) {
    case 1:
        MediaOptionsOpenWindow();
        return;
    case 10: // 3D text
        if (m_mMainObj)
            m_mMainObj->New3DText(cast);
        return;
    case 12: // 2D text
        if (GVGLManager* doc = m_mMainObj ? m_mMainObj->mDocObj() : nullptr)
            doc->Edit2DText(cast);
        return;
    case 19: // 2D counter
        if (m_mMainObj)
            m_mMainObj->Edit2DCounter(cast);
        return;
    default:
        if (ANCurveEditorSink* beziers = mBeziersObj())
            beziers->OpenBezierWindow(nullptr);
    }
}

// Opens the media options for a sprite whose cast is a song; for other casts it does nothing. The
// fields are loaded here, and MediaOptionsApply writes them back while the modal run is still
// going on.
void GVSprites::MediaOptionsOpenWindow()
{
    if (!CurrentSprite || platform::isPlayer())
        return;
    auto* song = dynamic_cast<GVGLSong*>(CurrentSprite->mCastOfSprite());
    if (!song)
        return;
    QDialog* dialog = mediaOptionsWindow();
    // These members tell MediaOptionsApply what is being edited. One of the sound and movie
    // pointers is set and the other null, and this must be done before the dialog runs.
    mMediaSoundInEditing = song;
    mMediaMovieInEditing = nullptr;
    mMediaFaceInEditing = -1;
    m_mediaStartAtField->setText(QString::number(song->mStartAt()));
    m_mediaAutoRepeatCheckBox->setChecked(song->mAutoRepeat());
    m_mediaDontRestartCheckBox->setChecked(song->mDontRestartWhenLoop());
    const GVGLManager* doc = docObj();
    m_mediaPath->setText(doc ? doc->GetAbsolutePathName(song->mMediaPath()) : song->mMediaPath());
    // The choice follows the stored path, not the absolute one shown in the field: "/music/a.mp3"
    // selects Absolute, "a.mp3" selects Copy.
    checkRadio(m_mediaPathRadio, song->mMediaPath().startsWith(QLatin1Char('/')) ? 1 : 0);
    m_mediaHRPath->clear();
    checkRadio(m_mediaHRPathRadio, 0);
    // The high-resolution row applies to movies alone. It is cleared and disabled here because an
    // earlier movie may have left it filled and enabled.
    enableRow(m_mediaHRPath, m_mediaHRPathRadio, false);
    platform::UiServices::instance().runModal(dialog);
    dialog->hide();
    // MediaOptionsApply clears this when it ends the dialog, but Escape bypasses it, so the
    // pointer is dropped here too.
    mMediaSoundInEditing = nullptr;
}

// Movie counterpart of MediaOptionsOpenWindow, for one face of the current sprite's cast. It does
// nothing if that face does not carry a movie.
void GVSprites::MediaOptionsOpenWindowFromInspector(int face)
{
    if (!CurrentSprite || platform::isPlayer() || !CurrentSprite->mCastOfSprite())
        return;
    GVGLObject* cast = CurrentSprite->mCastOfSprite();
    auto* movie = dynamic_cast<GVGLTexMovie*>(cast->GetMovieObj(face));
    if (!movie)
        return;
    QDialog* dialog = mediaOptionsWindow();
    mMediaSoundInEditing = nullptr;
    mMediaMovieInEditing = movie;
    mMediaFaceInEditing = face;
    m_mediaStartAtField->setText(QString::number(movie->mStartAt()));
    m_mediaAutoRepeatCheckBox->setChecked(movie->mAutoRepeat());
    m_mediaDontRestartCheckBox->setChecked(movie->mDontRestartWhenLoop());
    const GVGLManager* doc = docObj();
    // An empty path stays empty, so a face without a high-resolution movie shows an empty field.
    auto absolute = [doc](const QString& p) { return doc && !p.isEmpty() ? doc->GetAbsolutePathName(p) : p; };
    m_mediaPath->setText(absolute(movie->mMediaPath()));
    checkRadio(m_mediaPathRadio, movie->mMediaPath().startsWith(QLatin1Char('/')) ? 1 : 0);
    // The high-resolution path is kept by the cast for each face, not by the movie object, so it
    // is read and later written through the cast.
    const QString hr = cast->GetMoviePathHR(face);
    m_mediaHRPath->setText(absolute(hr));
    checkRadio(m_mediaHRPathRadio, hr.startsWith(QLatin1Char('/')) ? 1 : 0);
    enableRow(m_mediaHRPath, m_mediaHRPathRadio, true);
    platform::UiServices::instance().runModal(dialog);
    dialog->hide();
    mMediaMovieInEditing = nullptr;
    mMediaFaceInEditing = -1;
}

// Validates the fields and writes them to the song or movie being edited. A return of -1 leaves
// the dialog open; otherwise the dialog ends with the tag. Start time and main file are checked
// before anything is changed, so a refusal at that stage leaves the medium as it was.
int GVSprites::MediaOptionsApply(int tag)
{
    if (!m_mediaOptionsWindow)
        return -1;
    // Shared way out. The editing pointers are cleared before the dialog closes, so none outlives
    // the run.
    auto end = [&] {
        mMediaSoundInEditing = nullptr;
        mMediaMovieInEditing = nullptr;
        m_mediaOptionsWindow->done(tag);
        return tag;
    };
    if (tag != 1 || platform::isPlayer() || !CurrentSprite || (!mMediaSoundInEditing && !mMediaMovieInEditing))
        return end();
    bool numeric = false;
    const float startAt = m_mediaStartAtField->text().trimmed().toFloat(&numeric);
    // toFloat also accepts "nan" and "inf" as numbers, and neither is below 0, so isfinite is
    // needed to refuse them. Zero is allowed.
    if (!numeric || startAt < 0.0f || !std::isfinite(startAt)) {
        platform::beep();
        platform::runAlert(platform::localized("Value not valid:"),
                           platform::localized("The field \"Start at\" accepts only non-negative values."),
                           {platform::localized("OK")});
        return -1;
    }
    const QString path = m_mediaPath->text().trimmed();
    const ANUtilities* util = m_mMainObj ? m_mMainObj->mANUtilObj() : nullptr;
    const bool isMovie = mMediaMovieInEditing != nullptr;
    // Without a main object there is no way to judge the file type, and the path is refused.
    const bool suits = util && (isMovie ? util->isFileMovie(path) : util->isFileAudio(path));
    if (!suits) {
        platform::runAlert(platform::localized("Media file not valid:"),
                           platform::localized(isMovie ? "The new media must be a movie." : "The new media must be a song."),
                           {platform::localized("OK")});
        return -1;
    }
    const bool autoRepeat = m_mediaAutoRepeatCheckBox->isChecked();
    const bool dontRestart = m_mediaDontRestartCheckBox->isChecked();
    GVGLManager* doc = docObj();
    GVPreferences* prefs = m_mMainObj ? m_mMainObj->oPrefObj() : nullptr;
    auto absolute = [doc](const QString& p) { return doc && !p.isEmpty() ? doc->GetAbsolutePathName(p) : p; };
    // Gives the path to store in place of the typed one. An empty result for the main file stops
    // the apply step with the dialog still open. Without preferences the typed path is used as it
    // is.
    auto finalPath = [prefs](const QString& p) { return prefs ? prefs->GetFinalPathName(p) : p; };
    GVGLObject* cast = CurrentSprite->mCastOfSprite();

    if (isMovie) {
        GVGLTexture* movie = mMediaMovieInEditing;
        // The file is set again only if the path really differs; otherwise just the three playback
        // options are written.
        if (!samePath(path, absolute(movie->mMediaPath()))) {
            const QString newPath = m_mediaPathRadio->checkedId() == 1 ? path : finalPath(path);
            if (newPath.isEmpty())
                return -1;
            cast->SetTexPath(newPath, mMediaFaceInEditing, 1);
            // Setting a new path can replace the face's movie object, so the pointer is fetched
            // again before the options are applied. It may come back null, in which case they are
            // skipped.
            movie = cast->GetMovieObj(mMediaFaceInEditing);
            mMediaMovieInEditing = movie;
        }
        if (movie) {
            movie->SetStartAt(startAt);
            movie->SetAutoRepeat(autoRepeat);
            movie->SetDontRestartWhenLoop(dontRestart);
        }
        const QString hr = m_mediaHRPath->text().trimmed();
        if (!samePath(hr, absolute(cast->GetMoviePathHR(mMediaFaceInEditing)))) {
            const QString newHR = hr.isEmpty() || m_mediaHRPathRadio->checkedId() == 1 ? hr : finalPath(hr);
            // An empty newHR is stored only when the user cleared the field, which removes the
            // path. If a typed path yields no final path, the old one is kept.
            if (!newHR.isEmpty() || hr.isEmpty())
                cast->SetMoviePathHR(newHR, mMediaFaceInEditing);
        }
        if (m_mMainObj)
            m_mMainObj->RedisplayStageWindows();
        return end();
    }

    // The cast holds because MediaOptionsOpenWindow stores a GVGLSong here, and the check at the
    // top has ruled out both pointers being null.
    auto* song = static_cast<GVGLSong*>(mMediaSoundInEditing);
    ANUndo* undo = m_mMainObj ? m_mMainObj->mANUndoObj() : nullptr;
    // The properties covered by undo. The same list must go to both the memorize and the register
    // call.
    const QStringList keys{QStringLiteral("songPath"), QStringLiteral("mStartAt"), QStringLiteral("mAutoRepeat"),
                           QStringLiteral("mDontRestartWhenLoop")};
    // With the same file the song object stays and its options are set in place, between the two
    // undo calls.
    if (samePath(path, absolute(song->mMediaPath()))) {
        if (undo)
            undo->MemorizeValuesForUndoWithCasts({CurrentSprite}, keys);
        song->SetStartAt(startAt);
        song->SetAutoRepeat(autoRepeat);
        song->SetDontRestartWhenLoop(dontRestart);
        if (undo)
            undo->RegisterUndoCastsWithActionName(platform::localized("Media Options"), keys);
        return end();
    }
    const QString newPath = finalPath(path);
    if (newPath.isEmpty())
        return -1;
    // A new file means a new cast. It is built from the old cast's dictionary with these four
    // entries replaced, so the other settings carry over. song must not be used after
    // CreateCastFromDict.
    platform::Dict castDict = song->GetCastDict();
    castDict[QStringLiteral("songPath")] = newPath;
    castDict[QStringLiteral("mStartAt")] = startAt;
    castDict[QStringLiteral("mAutoRepeat")] = autoRepeat;
    castDict[QStringLiteral("mDontRestartWhenLoop")] = dontRestart;
    GVSprite* sprite = CurrentSprite;
    mMediaSoundInEditing = nullptr; // the cast is replaced below
    sprite->CreateCastFromDict(castDict);
    // The item takes the file's name without its last suffix: "intro.v2.mp3" becomes "intro.v2".
    if (sprite->mItem())
        SetItemName(sprite->mItem(), QFileInfo(newPath).completeBaseName());
    if (m_oSpritesWindow)
        m_oSpritesWindow->update();
    return end();
}

QString GVSprites::ChannelName(int k)
{
    // An index outside the table or a blank entry falls back to a numbered name, such as
    // "Parameter 7" in English, so a label is not left empty.
    if (k >= 0 && k < gLocalizedParameterNames.size() && !gLocalizedParameterNames.at(k).isEmpty())
        return gLocalizedParameterNames.at(k);
    return platform::localized("Parameter %1").arg(k);
}
