// The timeline's dialogs driven as a user would: the dialog is shown, values
// are typed into its fields and its buttons are clicked with real events;
// the tree is compared after OK, undo and redo, and Cancel changes nothing.
#include "tests/Timeline/TimelineWindowTestSupport.h"

#include "Classes/Document/GVTreeNode.h"
#include "Classes/Objects/GVCastRegistry.h"
#include "Classes/Objects/GVGLSong.h"
#include "Classes/Timeline/RulerView.h"
#include "Platform/Media/AudioPlayer.h"
#include "Platform/UI/UiServices.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace timelinetest;

namespace {

// Checks four timeline dialogs by running each as a modal call that the test itself answers.
// runDialog hooks the scripted UI services, calls the timeline command and lets the test's
// callback work the fields; the dialog's result then becomes the answer of the modal run. What the
// command did is read back from the tree, the sprites, the clipboard or the undo manager, often as
// one state value compared before and after. The hook must be in place before the command runs,
// because the dialog is handed over during that call. The media option tests extend the same
// fixture with a registered sound cast and a silent player.
class TimelineDialogsTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        mUi = std::make_unique<platform::ScriptedUiServices>();
    }
    void TearDown() override
    {
        // Released before the base fixture is torn down, the reverse of the order in SetUp.
        mUi.reset();
        TimelineFixture::TearDown();
    }
    // A fatal assertion in this helper, as in type and click, ends only the helper and not the
    // calling test. A wrong name is therefore reported, the selection stays as it was and the test
    // goes on.
    void select(const QString& name)
    {
        GVSprite* s = byName(name);
        ASSERT_TRUE(s) << name.toStdString();
        mTimeline->SelectSprite(s, false);
    }
    // Replaces a field's text with typed keys.
    static void type(QLineEdit* field, const QString& text)
    {
        ASSERT_TRUE(field);
        field->setFocus();
        field->selectAll();
        // The Backspace removes the selected text as a step of its own. Typed keys would replace
        // the selection anyway, but an empty text sends no keys, and without this line the field
        // would then keep its old value.
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    // Requires a button that exists and is visible, so a wrong caption passed through button()
    // fails here as a null pointer, and a button on a tab that is not showing is reported instead
    // of being clicked.
    static void click(QAbstractButton* button)
    {
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isVisible());
        // A check box takes clicks on its box and label only.
        const QPoint at = qobject_cast<QCheckBox*>(button) ? QPoint(6, button->height() / 2) : button->rect().center();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
    }
    // Takes the first push button whose caption matches exactly, case included, and returns null
    // when there is none; click turns that null into a test failure.
    static QPushButton* button(QDialog* dialog, const QString& text)
    {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    // Runs `open`; while its dialog is modal, shows it and runs `user`;
    // the dialog's own result (set by its buttons) is what the modal run
    // answers.
    void runDialog(const std::function<void()>& open, const std::function<void(QDialog*)>& user)
    {
        // Set only from inside the hook, so a command that returns without opening a dialog is
        // told apart from one whose dialog was cancelled.
        bool ran = false;
        mUi->onModal = [&](QDialog* dialog) {
            ran = true;
            // Clears whatever result the dialog still holds, so that the value read after the user
            // callback can only come from this run.
            dialog->setResult(0);
            dialog->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            user(dialog);
            // A dialog that is still visible was not closed by a button, and answers 0 like a
            // cancelled one. The answer is pushed after the user callback because the result is
            // not known earlier.
            mUi->modalAnswers.push_back(dialog->isVisible() ? 0 : dialog->result());
        };
        open();
        // The hook captures ran and user by reference. Both end with this function, so the hook
        // must not stay installed for a later dialog.
        mUi->onModal = nullptr;
        EXPECT_TRUE(ran) << "no dialog was run";
    }

    std::unique_ptr<platform::ScriptedUiServices> mUi;
};

// ---- multiple duplicate

TEST_F(TimelineDialogsTest, MultipleDuplicateTakesTheTypedTotalDelayAndValueStep)
{
    load({leaf("A", 20, 100), leaf("B", 0, 50)});
    show();
    select("A");
    // Gives channel 0 of A a value other than zero, so that the test can tell a step added to the
    // source's value from a step used as the value itself.
    byName("A")->SetTimeParameter(0, 1.0f);
    QApplication::processEvents();
    // Setting the value may leave undo steps of its own. With the history emptied here, canUndo
    // after Cancel speaks for the dialog alone.
    um->removeAllActions();
    // One row per child of the root, in tree order: name, start frame and the value of channel 0.
    // The order matters, since the test also checks where the copies are inserted.
    auto state = [&] {
        std::vector<std::tuple<QString, int, float>> rows;
        for (const auto& c : *mTimeline->mRootNode()->children())
            rows.emplace_back(c->name(), static_cast<int>(c->mSpriteOfItem()->start()),
                              c->mSpriteOfItem()->GetTimeParameter(0));
        return rows;
    };
    const auto before = state();

    // Cancel after typing changes nothing.
    runDialog([&] { mTimeline->DuplicateSpriteMultiple(); },
              [&](QDialog* d) {
                  type(mTimeline->duplicateMTotSpritesField(), "4");
                  click(button(d, "Cancel"));
                  EXPECT_FALSE(d->isVisible());
              });
    EXPECT_EQ(state(), before);
    EXPECT_FALSE(um->canUndo());

    // A total of 1 is refused and the dialog stays open; 4 is taken.
    runDialog([&] { mTimeline->DuplicateSpriteMultiple(); },
              [&](QDialog* d) {
                  EXPECT_EQ(d->objectName(), "duplicateMWindow");
                  EXPECT_EQ(mTimeline->duplicateMTabView()->count(), 2);
                  type(mTimeline->duplicateMTotSpritesField(), "1");
                  // The alert is announced before the click because it is raised while the click
                  // is being handled, not after it.
                  mUi->expectAlerts(1);
                  click(button(d, "OK"));
                  ASSERT_EQ(mUi->alerts.size(), 1u);
                  EXPECT_EQ(mUi->alerts[0].title, "Total Sprites value not valid:");
                  EXPECT_EQ(mUi->alerts[0].message,
                            "The value of the Total Sprites after the duplication must be greater than 1.");
                  EXPECT_TRUE(d->isVisible()) << "the dialog stays open";
                  type(mTimeline->duplicateMTotSpritesField(), "4");
                  type(mTimeline->duplicateMDelaySpriteStartField(), "10");
                  // The field for channel 0 holds a step, not a final value: copy number k gets
                  // the source's 1 plus 5 times k.
                  type(mTimeline->duplicateMField(0, 0), "5");
                  click(button(d, "OK"));
                  EXPECT_FALSE(d->isVisible());
              });
    using Row = std::tuple<QString, int, float>;
    // The typed total of 4 includes the source, so three copies appear above it. Copy k starts at
    // 20 + 10k and has the value 1 + 5k, which gives 30 and 6, 40 and 11, 50 and 16. The source
    // keeps 20 and 1, and B is untouched.
    const std::vector<Row> expected{{"A", 30, 6.0f}, {"A", 40, 11.0f}, {"A", 50, 16.0f}, {"A", 20, 1.0f},
                                    {"B", 0, 0.0f}};
    EXPECT_EQ(state(), expected);
    EXPECT_EQ(um->undoActionName(), "Duplicate Sprite A");
    undo();
    EXPECT_EQ(state(), before);
    redo();
    EXPECT_EQ(state(), expected);
}

TEST_F(TimelineDialogsTest, MultipleDuplicateWithoutACurrentSpriteShowsNothing)
{
    load({leaf("A")});
    show();
    mTimeline->SelectSprite(nullptr, false);
    mTimeline->DuplicateSpriteMultiple();
    // The refusal has to come before a dialog is run at all, so the list of modal windows is
    // checked and not an answer.
    EXPECT_TRUE(mUi->modalWindows.empty());
}

// ---- go to frame

TEST_F(TimelineDialogsTest, GoToFrameClampsTheTypedFrameAndCancelStays)
{
    load({leaf("A")});
    show();
    struct Case {
        const char* typed;
        bool ok;
        int expected;
    };
    // The rows share one play head and depend on their order. Typing 9999 is cut to the last
    // frame, 600; the next row types 300 but cancels, so it expects the 600 left by the row before
    // it.
    const std::vector<Case> cases{{"-5", true, 0}, {"120", true, 120}, {"9999", true, 600}, {"300", false, 600},
                                  {"42", true, 42}};
    for (const Case& c : cases) {
        runDialog([&] { mTimeline->ChooseGoToFrame(); },
                  [&](QDialog* d) {
                      // Proves that the field is filled again on every opening: the second run
                      // must show 0, the clamped result of the first, and not the typed -5.
                      EXPECT_EQ(mTimeline->goToFrameField()->text(), QString::number(playHead()))
                          << "the field shows the play head";
                      type(mTimeline->goToFrameField(), QString::fromLatin1(c.typed));
                      click(button(d, c.ok ? "OK" : "Cancel"));
                  });
        EXPECT_EQ(playHead(), c.expected) << c.typed;
        EXPECT_EQ(static_cast<int>(view()->gTimeMarker()->markerLocation()), c.expected) << "the score's play head follows";
    }
}

// ---- paste values

TEST_F(TimelineDialogsTest, PasteValuesShowsOneBoxPerFlaggedChannelInColumnsOf17)
{
    load({leaf("A", 10, 100), leaf("B", 200, 100)});
    show();
    select("A");
    mTimeline->ChooseCopySpriteValues();
    Array flags(76, Value(false));
    for (int k = 0; k < 20; ++k)
        flags[static_cast<size_t>(k * 3)] = true; // 0, 3, ... 57
    // Replaces only the flags of a real copy, so the rest of the clipboard stays as
    // ChooseCopySpriteValues made it and the paste dialog accepts it.
    SpriteValuesClipboard[QStringLiteral("parametersFlags")] = flags;
    select("B");
    std::vector<QRect> geometry;
    std::vector<int> tags;
    runDialog([&] { mTimeline->ChoosePasteSpriteValues(); },
              [&](QDialog* d) {
                  // Geometry and tags are copied out while the dialog is up, because the list of
                  // boxes is empty once the modal run has ended.
                  for (QCheckBox* box : mTimeline->pasteSpriteValuesChannelBoxes()) {
                      geometry.push_back(box->geometry());
                      tags.push_back(box->property("tag").toInt());
                      EXPECT_TRUE(box->isChecked());
                      EXPECT_TRUE(box->isVisible());
                  }
                  click(mTimeline->pasteSpriteValuesOptionsCancel());
                  EXPECT_FALSE(d->isVisible());
              });
    ASSERT_EQ(geometry.size(), 20u);
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(tags[i], static_cast<int>(i) * 3);
        // Boxes fill a column downwards before the next one begins. Box 16 is the last of column
        // 0; box 17 has 17 / 17 = 1 and 17 % 17 = 0, so it heads column 1 at x = 201; box 19
        // stands two rows lower, at 42 pixels below the first.
        const int column = static_cast<int>(i) / 17;
        const int row = static_cast<int>(i) % 17;
        // The y of the first box is taken as the base, so only the spacing of the rows is fixed
        // here and not the height at which the block begins.
        EXPECT_EQ(geometry[i], QRect(101 + 100 * column, geometry[0].y() + 21 * row, 100, 14)) << i;
    }
    EXPECT_TRUE(mTimeline->pasteSpriteValuesChannelBoxes().empty()) << "the boxes go when the dialog ends";
    EXPECT_EQ(byName("B")->start(), 200.0) << "Cancel pastes nothing";
    EXPECT_FALSE(um->canUndo());
}

TEST_F(TimelineDialogsTest, PasteValuesTakesTheBoxesAndOptionsLeftOn)
{
    load({leaf("A", 10, 100), leaf("B", 200, 100), leaf("C", 300, 40)});
    show();
    select("A");
    mTimeline->ChooseCopySpriteValues();
    GVSprite* b = byName("B");
    GVSprite* c = byName("C");
    mTimeline->SelectSprites({b, c}, false);
    // The two starts come first and then the two durations, so the expected vector further down
    // has to keep that order.
    auto state = [&] { return std::vector<double>{b->start(), c->start(), b->duration(), c->duration()}; };
    const auto before = state();
    runDialog([&] { mTimeline->ChoosePasteSpriteValues(); },
              [&](QDialog* d) {
                  ASSERT_EQ(mTimeline->pasteSpriteValuesChannelBoxes().size(), 76u);
                  // Clicks toggle. Box 1 starts checked and goes off, while the sprite start
                  // option starts off and goes on, as the flags read from the clipboard afterwards
                  // confirm.
                  click(mTimeline->pasteSpriteValuesChannelBoxes()[1]);
                  click(mTimeline->pasteSpriteValuesOptionsSpriteStartCheck());
                  EXPECT_FALSE(mTimeline->pasteSpriteValuesChannelBoxes()[1]->isChecked());
                  click(mTimeline->pasteSpriteValuesOptionsOk());
                  EXPECT_FALSE(d->isVisible());
              });
    const Array tags = platform::dictGet(SpriteValuesClipboard, QStringLiteral("paramTagsToPaste")).toArray();
    // 76 channels less the one switched off. The list holds channel tags and not flags, so leaving
    // out channel 1 moves tag 2 up to index 1.
    ASSERT_EQ(tags.size(), 75u);
    EXPECT_EQ(tags[0].intValue(), 0);
    EXPECT_EQ(tags[1].intValue(), 2) << "the box clicked off is left out";
    EXPECT_TRUE(platform::dictGet(SpriteValuesClipboard, QStringLiteral("changeStart")).boolValue());
    EXPECT_FALSE(platform::dictGet(SpriteValuesClipboard, QStringLiteral("changeDuration")).boolValue());
    // A was copied with start 10 and duration 100. Both targets move to 10, while C keeps its own
    // 40; had the duration been pasted too, C would show 100.
    const std::vector<double> after{10, 10, 100, 40};
    EXPECT_EQ(state(), after) << "both selected sprites take the start, not the duration";
    EXPECT_EQ(um->undoActionName(), "Paste Sprite Values");
    undo();
    EXPECT_EQ(state(), before);
    redo();
    EXPECT_EQ(state(), after);
}

TEST_F(TimelineDialogsTest, PasteValuesNeedsACurrentVersionClipboard)
{
    load({leaf("A")});
    show();
    select("A");
    SpriteValuesClipboard.clear();
    mTimeline->ChoosePasteSpriteValues();
    mTimeline->ChooseCopySpriteValues();
    // Only the version of an otherwise fresh copy is changed, so the refusal can have no other
    // cause. The call before it covers an empty clipboard.
    SpriteValuesClipboard[QStringLiteral("objectVersion")] = 180000;
    mTimeline->ChoosePasteSpriteValues();
    EXPECT_TRUE(mUi->modalWindows.empty());
    SpriteValuesClipboard.clear();
}

// ---- media options of a sound

class SilentPlayer : public platform::AudioPlayer {
public:
    // The player keeps no state: the position stays 0, the volume stays 1 and isPlaying answers
    // false even after play, whatever is called on it.
    qint64 timeScale() const override { return 600; }
    qint64 duration() const override { return 6000; }
    qint64 currentTime() const override { return 0; }
    void setCurrentTime(qint64) override {}
    void play() override {}
    void stop() override {}
    bool isPlaying() const override { return false; }
    void setVolume(float) override {}
    float volume() const override { return 1.0f; }
};

// Loads a document with one sound sprite, already selected, whose files exist on disk. Registering
// the cast class and installing the player factory come before load, because building the sound
// sprite needs them.
class MediaOptionsTest : public TimelineDialogsTest {
protected:
    void SetUp() override
    {
        TimelineDialogsTest::SetUp();
        GVGLSong::RegisterCastClass();
        GVGLSong::SetPlayerFactory([](const QString& path, QString* error) -> std::unique_ptr<platform::AudioPlayer> {
            // Only the existence of the file counts, so files with dummy contents are enough to
            // act as sounds. A missing file gives null, with a reason when the caller passed
            // somewhere to put it.
            if (!QFile::exists(path)) {
                if (error)
                    *error = QStringLiteral("missing");
                return nullptr;
            }
            return std::make_unique<SilentPlayer>();
        });
        mSong = mDir.file(QStringLiteral("music.wav"));
        mOther = mDir.file(QStringLiteral("other.wav"));
        mImage = mDir.file(QStringLiteral("picture.png"));
        // The files are written before the document is loaded, since a player for a path that does
        // not exist yet would be refused.
        for (const QString& f : {mSong, mOther, mImage})
            testsupport::writeFile(f, "fake");
        Dict cast{{"songPath", mSong}};
        load({Dict{{"kind", 1},
                   {"name", "music"},
                   {"spriteDict", spriteDict(QStringLiteral("GVGLSong"), 0, 100, {}, cast)}},
              leaf("A")});
        show();
        select("music");
    }
    void TearDown() override
    {
        TimelineDialogsTest::TearDown();
        // The factory and the cast class were set up outside the fixture object, so they are taken
        // back here; otherwise they would still be in force for the next test.
        GVGLSong::SetPlayerFactory({});
        GVCastRegistry::unregisterCastClass(QStringLiteral("GVGLSong"));
    }
    // Needs a sprite that still bears the name in mName. Choosing another media file renames the
    // sprite, which is why state() goes through the current sprite instead.
    GVGLSong* song() const { return dynamic_cast<GVGLSong*>(byName(mName)->mCastOfSprite()); }
    struct State {
        QString path;
        float startAt;
        bool repeat;
        bool dontRestart;
        QString name;
        // The defaulted comparison covers all five members, so a single check also catches an
        // option that changed without being asked to.
        bool operator==(const State&) const = default;
    };
    State state() const
    {
        GVSprite* s = CurrentSprite;
        auto* g = s ? dynamic_cast<GVGLSong*>(s->mCastOfSprite()) : nullptr;
        // Without a current sprite, or with one whose cast is no song, the answer is an empty path
        // and name with zero and false for the rest. It differs from a real state by its path.
        if (!g)
            return {};
        return {g->mMediaPath(), g->mStartAt(), g->mAutoRepeat(), g->mDontRestartWhenLoop(), s->name()};
    }

    testsupport::ScratchDir mDir;
    QString mSong, mOther, mImage;
    QString mName = QStringLiteral("music");
};

TEST_F(MediaOptionsTest, BadStartOrAnImageIsRefusedAndTheDialogStaysOpen)
{
    const State before = state();
    ASSERT_EQ(before.path, mSong);
    struct Case {
        const char* start;
        QString path;
        const char* title;
        const char* message;
    };
    const std::vector<Case> cases{
        {"-1", mSong, "Value not valid:", "The field \"Start at\" accepts only non-negative values."},
        {"abc", mSong, "Value not valid:", "The field \"Start at\" accepts only non-negative values."},
        {"0", mImage, "Media file not valid:", "The new media must be a song."},
    };
    for (const Case& c : cases) {
        // Alerts add up over the runs of the loop. Emptying the list lets the count of one below
        // speak for the current case alone.
        mUi->alerts.clear();
        runDialog([&] { mTimeline->MediaOptionsOpenWindow(); },
                  [&](QDialog* d) {
                      // Also checks the previous pass: the path typed and then cancelled there
                      // must not show up when the dialog opens again.
                      EXPECT_EQ(mTimeline->mediaPath()->text(), mSong);
                      EXPECT_FALSE(mTimeline->mediaHRPath()->isEnabled()) << "no high-resolution movie for a sound";
                      EXPECT_EQ(mTimeline->mediaPathCopyOrAbsoluteRadio()->checkedId(), 1) << "an absolute path";
                      type(mTimeline->mediaStartAtField(), QString::fromLatin1(c.start));
                      type(mTimeline->mediaPath(), c.path);
                      mUi->expectAlerts(1);
                      click(mTimeline->mediaOptionsOk());
                      EXPECT_TRUE(d->isVisible()) << c.start;
                      click(mTimeline->mediaOptionsCancel());
                  });
        ASSERT_EQ(mUi->alerts.size(), 1u) << c.start;
        EXPECT_EQ(mUi->alerts[0].title, c.title);
        EXPECT_EQ(mUi->alerts[0].message, c.message);
        EXPECT_EQ(state(), before);
    }
    EXPECT_FALSE(um->canUndo());
    EXPECT_EQ(mTimeline->mMediaSoundInEdiding(), nullptr) << "nothing is left in editing";
}

TEST_F(MediaOptionsTest, TheSameFileTakesTheOptionsWithUndo)
{
    const State before = state();
    runDialog([&] { mTimeline->MediaOptionsOpenWindow(); },
              [&](QDialog*) {
                  EXPECT_EQ(mTimeline->mMediaSoundInEdiding(), song());
                  type(mTimeline->mediaStartAtField(), "2.5");
                  click(mTimeline->mediaAutoRepeatCheckBox());
                  click(mTimeline->mediaOptionsOk());
              });
    // The click toggles the repeat option, so the expected value is the opposite of what was found
    // and does not depend on the default. The path and name stay, as the file is the same.
    const State after{mSong, 2.5f, !before.repeat, before.dontRestart, "music"};
    EXPECT_EQ(state(), after);
    EXPECT_EQ(um->undoActionName(), "Media Options");
    undo();
    EXPECT_EQ(state(), before);
    redo();
    EXPECT_EQ(state(), after);
}

TEST_F(MediaOptionsTest, ANewSoundReplacesTheCastAndRenamesTheSprite)
{
    runDialog([&] { mTimeline->MediaOptionsOpenWindow(); },
              [&](QDialog* d) {
                  type(mTimeline->mediaPath(), mOther);
                  type(mTimeline->mediaStartAtField(), "1");
                  click(mTimeline->mediaOptionsOk());
                  EXPECT_FALSE(d->isVisible());
              });
    const State s = state();
    EXPECT_EQ(s.path, mOther);
    EXPECT_EQ(s.startAt, 1.0f);
    // The sprite takes the file's name without its extension: other.wav gives "other".
    EXPECT_EQ(s.name, "other");
    // A path that differs only in case names another file on Linux.
    const QString upper = mDir.file(QStringLiteral("OTHER.wav"));
    // The file has to exist before its path is typed, because the player factory refuses a missing
    // one.
    testsupport::writeFile(upper, "fake");
    runDialog([&] { mTimeline->MediaOptionsOpenWindow(); },
              [&](QDialog*) {
                  type(mTimeline->mediaPath(), upper);
                  click(mTimeline->mediaOptionsOk());
              });
    EXPECT_EQ(state().path, upper);
    EXPECT_EQ(state().name, "OTHER");
}

} // namespace
