// The insert/delete frames window of the application controller (it asks
// for a number of frames and hands the timeline the sprites, the play
// head and the end-time choice), and the Animation menu's commands of
// the play head: play and stop, keyframe navigation, keys at the play head.
#include "Classes/Shell/GVMain.h"

#include "Classes/Document/ANAnimation.h"
#include "Classes/Document/ANMenuTags.h"
#include "Classes/Document/GVGLManager.h"
#include "Classes/Document/GVSprite.h"
#include "Classes/Shell/GVMainOwned.h"
#include "Classes/Timeline/GVSprites.h"
#include "Classes/Timeline/GVSpritesView.h"
#include "Classes/Timeline/GVTimelineGlobals.h"
#include "Platform/Localization.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/Tags.h"
#include "Platform/UI/UiServices.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <unordered_set>

// Builds the dialog on the first call and returns the same one afterwards, so typed text and
// ticked boxes carry over from one opening to the next. The title, label and OK caption stay blank
// here because InsertDeleteFramesOpen sets them for each command.
QDialog* GVMain::insertFramesWindow()
{
    if (mOwned->insertFramesWindow)
        return mOwned->insertFramesWindow.get();
    // The dialog has no Qt parent; mOwned holds it through the unique_ptr. The widgets created
    // below are its children and are deleted with it, so the raw pointers kept in mOwned must not
    // be deleted or used after the window is gone.
    auto dialog = std::make_unique<QDialog>();
    dialog->setObjectName(QStringLiteral("insertFramesWindow"));
    auto* layout = new QVBoxLayout(dialog.get());
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(dialog.get());
    label->setObjectName(QStringLiteral("insertFramesLabel"));
    mOwned->insertFramesField = new QLineEdit(dialog.get());
    mOwned->insertFramesField->setObjectName(QStringLiteral("insertFramesField"));
    row->addWidget(label);
    row->addWidget(mOwned->insertFramesField);
    layout->addLayout(row);
    mOwned->insertFramesChangeDuration = new QCheckBox(platform::localized("Change Animation Duration"), dialog.get());
    mOwned->insertFramesChangeDuration->setObjectName(QStringLiteral("insertFramesChangeDuration"));
    mOwned->insertFramesSelectedSpritesOnly = new QCheckBox(platform::localized("Selected Sprites Only"), dialog.get());
    mOwned->insertFramesSelectedSpritesOnly->setObjectName(QStringLiteral("insertFramesSelectedSpritesOnly"));
    layout->addWidget(mOwned->insertFramesChangeDuration);
    layout->addWidget(mOwned->insertFramesSelectedSpritesOnly);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(platform::localized("Cancel"), dialog.get());
    auto* ok = new QPushButton(dialog.get());
    ok->setObjectName(QStringLiteral("insertFramesButton"));
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    QDialog* d = dialog.get();
    // The numbers passed here become the modal result: 0 for Cancel, 1 for OK once the count is
    // accepted. Using the dialog as context drops both connections when it is destroyed.
    connect(cancel, &QPushButton::clicked, d, [this] { InsertDeleteFramesApply(0); });
    connect(ok, &QPushButton::clicked, d, [this] { InsertDeleteFramesApply(1); });
    mOwned->insertFramesLabel = label;
    mOwned->insertFramesButton = ok;
    mOwned->insertFramesWindow = std::move(dialog);
    return d;
}

// Runs the whole command: prepares the shared window for inserting or deleting, blocks in the
// modal loop while InsertDeleteFramesApply validates the clicks, then packs the request for the
// timeline. Any other tag is ignored.
void GVMain::InsertDeleteFramesOpen(int tag)
{
    if (tag != ANMenuTags::kTagInsertFrames && tag != ANMenuTags::kTagDeleteFrames)
        return;
    QDialog* dialog = insertFramesWindow();
    const QString title = platform::localized(tag == ANMenuTags::kTagInsertFrames ? "Insert Frames" : "Delete Frames");
    dialog->setWindowTitle(title);
    static_cast<QPushButton*>(mOwned->insertFramesButton)->setText(title);
    static_cast<QLabel*>(mOwned->insertFramesLabel)->setText(title + QLatin1Char(':'));
    // The default of 100 is filled in only while no command has been recorded; later openings keep
    // the field's last text.
    if (mOwned->insertFramesFieldTag == 0)
        mOwned->insertFramesField->setText(QStringLiteral("100"));
    // Must be stored before the modal loop starts, since InsertDeleteFramesApply reads it to
    // decide whether the delete limit applies.
    mOwned->insertFramesFieldTag = tag;
    const int code = platform::UiServices::instance().runModal(dialog);
    dialog->hide();
    // A result of 1 comes through the OK path, where the count was already checked, so the field
    // is simply parsed again below.
    if (code != 1 || !m_oSpritesObj)
        return;
    // The request is built from the window's state once it has ended.
    const int n = mOwned->insertFramesField->text().trimmed().toInt();
    std::vector<GVSprite*> sprites;
    std::unordered_set<GVSprite*> seen;
    // Keeps the first occurrence of each sprite and skips nulls. Descendant lists can overlap when
    // a sprite and one of its ancestors are both selected: lists of B, C and then C give B, C, so
    // no sprite is sent twice.
    auto take = [&](GVSprite* s) {
        if (s && seen.insert(s).second)
            sprites.push_back(s);
    };
    if (mOwned->insertFramesSelectedSpritesOnly->isChecked()) {
        for (GVSprite* s : m_oSpritesObj->AllSelectedSprites())
            for (GVSprite* d : m_oSpritesObj->SpritesDescendentOfItem(s->mItem()))
                take(d);
    } else {
        for (GVSprite* d : m_oSpritesObj->SpritesDescendentOfItem(m_oSpritesObj->mRootNode()))
            take(d);
    }
    // Sprites are handed over as index paths from the timeline's tree, in the order they were
    // collected, not as pointers.
    platform::Array paths;
    for (GVSprite* s : sprites)
        paths.push_back(m_oSpritesObj->NestedIndexesOfItem(s->mItem()));
    ANAnimation* clock = m_mDocObj ? m_mDocObj->mAnimationObj() : nullptr;
    platform::Dict dict{{QStringLiteral("spritesIndexes"), paths},
                        {QStringLiteral("atFrame"), clock ? clock->mPlayBackTime() : 0},
                        {QStringLiteral("changeDuration"), mOwned->insertFramesChangeDuration->isChecked()}};
    // The key is left out altogether when there is no current sprite or it has no item.
    if (CurrentSprite && CurrentSprite->mItem())
        dict[QStringLiteral("selSpriteIndexes")] = m_oSpritesObj->NestedIndexesOfItem(CurrentSprite->mItem());
    if (tag == ANMenuTags::kTagInsertFrames)
        m_oSpritesObj->InsertFrames(n, dict);
    else
        m_oSpritesObj->DeleteFrames(n, dict);
}

// Returns -1 when there is no window or the input is refused, 0 when the window closes without a
// request, and otherwise the tag. A refusal leaves the dialog open for another try.
int GVMain::InsertDeleteFramesApply(int tag)
{
    if (!mOwned->insertFramesWindow)
        return -1;
    QDialog* dialog = mOwned->insertFramesWindow.get();
    // In the player flavour even OK ends with 0, so InsertDeleteFramesOpen never reaches the
    // timeline.
    if (tag == 0 || platform::isPlayer()) {
        dialog->done(0);
        return 0;
    }
    // toInt() gives 0 for empty, non-numeric or out-of-range text, so such input gets the same
    // alert as zero or a negative number.
    const int n = mOwned->insertFramesField->text().trimmed().toInt();
    if (n <= 0) {
        platform::runAlert(static_cast<QLabel*>(mOwned->insertFramesLabel)->text(),
                           platform::localized("Please insert a positive number of frames."),
                           {platform::localized("OK")});
        return -1;
    }
    if (mOwned->insertFramesFieldTag == ANMenuTags::kTagDeleteFrames) {
        ANAnimation* clock = m_mDocObj ? m_mDocObj->mAnimationObj() : nullptr;
        // Only the frames between the play head and the end time can be deleted. With an end time
        // of 300 and the play head at 220, max is 80: asking for 100 raises the alert and puts 80
        // in the field.
        const int max = (m_mDocObj ? m_mDocObj->mEndTime() : 0) - (clock ? clock->mPlayBackTime() : 0);
        if (n > max) {
            platform::runAlert(static_cast<QLabel*>(mOwned->insertFramesLabel)->text(),
                               platform::localized("You can delete max %1 frames from this time point.").arg(max),
                               {platform::localized("OK")});
            mOwned->insertFramesField->setText(QString::number(max));
            return -1;
        }
    }
    dialog->done(tag);
    return tag;
}

// Rewinding comes before PlayStopMovie() so that the call already sees time 0. Any other tag
// leaves the play head where it is.
void GVMain::PlayStop(int senderTag)
{
    ANAnimation* clock = m_mDocObj ? m_mDocObj->mAnimationObj() : nullptr;
    if (!clock)
        return;
    if (senderTag == kTagPlayFromStart)
        clock->setMPlayBackTime(0);
    clock->PlayStopMovie();
}

// A null sender counts as tag 0.
void GVMain::PlayStop(QObject* sender)
{
    PlayStop(sender ? platform::tag(sender) : 0);
}

// Tags other than next and previous do nothing, as does a missing timeline view.
void GVMain::GoToKeyFrame(int senderTag)
{
    GVSpritesView* score = m_oSpritesObj ? m_oSpritesObj->oSpritesView() : nullptr;
    if (!score)
        return;
    if (senderTag == ANMenuTags::kTagNextKeyFrame)
        score->GoToNextKeyFrame();
    else if (senderTag == ANMenuTags::kTagPreviousKeyFrame)
        score->GoToPreviousKeyFrame();
}

void GVMain::GoToKeyFrame(QObject* sender)
{
    GoToKeyFrame(sender ? platform::tag(sender) : 0);
}

// Maps a tag inside the channel range to its offset, so kTagKeyChannelFirst + 2 becomes 2; a tag
// outside the range is passed on unchanged.
void GVMain::ChooseSetKeyFrame(int tag)
{
    if (!m_oSpritesObj)
        return;
    // The single-channel items carry the first channel's tag plus the channel.
    const int channel = tag >= kTagKeyChannelFirst && tag <= kTagKeyChannelLast ? tag - kTagKeyChannelFirst : tag;
    m_oSpritesObj->ChooseKeyFrameMenu(channel, -101);
}

// The pointer is assigned when insertFramesWindow() builds the dialog, which remains the widget's
// owner; the same holds for the two check box getters below.
QLineEdit* GVMain::insertFramesField() const
{
    return mOwned->insertFramesField;
}

// Holds the tag of the last opening, even if that one was cancelled.
int GVMain::insertFramesFieldTag() const
{
    return mOwned->insertFramesFieldTag;
}

QCheckBox* GVMain::insertFramesChangeDuration() const
{
    return mOwned->insertFramesChangeDuration;
}

QCheckBox* GVMain::insertFramesSelectedSpritesOnly() const
{
    return mOwned->insertFramesSelectedSpritesOnly;
}
