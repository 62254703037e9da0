// The play-back clock: frame sequences, the start and stop protocols, the
// editor and player variants, the pacer and the tick timer.
#include "Classes/Document/ANAnimation.h"

#include "Platform/NotificationCenter.h"
#include "Platform/PlayerFlavour.h"
#include "Platform/Value.h"
#include "Classes/Document/GVPreferences.h"
#include "tests/Document/TestDocumentHost.h"
#include "tests/TestSupport.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QTest>
#include <QTimerEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// One display refresh: the clock draws at most once in each.
constexpr int kRefreshMs = 1000 / ANAnimation::kRefreshRate;

// Stands in for the main stage view: the clock only tests it for null.
char gViewToken;
// The address of a one-byte token cast to a view pointer. It may be compared or passed on but not
// dereferenced: there is no ANStageView behind it.
ANStageView* const kMainView = reinterpret_cast<ANStageView*>(&gViewToken);

// Fixture that plays all the clock's neighbours. The clock reads its inputs from the plain fields
// below through pointers and hooks, so a test changes a field and the next tick sees it. What the
// clock tells its neighbours comes back as text entries in log, in call order, and as the
// counters.
class ANAnimationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must be read before fresh(), which switches the program to the editor flavour.
        mWasPlayer = platform::isPlayer();
        // Called from SetUp rather than from a constructor, so that the override in
        // ANAnimationPacerTest is the one that runs.
        fresh();
    }
    void TearDown() override
    {
        // The clock's hooks capture this and its links point into the fixture, so it goes while
        // all of that, derived members included, still exists.
        clock.reset();
        platform::setPlayer(mWasPlayer);
    }

    // A new clock and neighbours, for each case of a table.
    virtual void fresh()
    {
        // The flavour is set outside the fixture, so a test that chose the player would otherwise
        // pass it on to the next case.
        platform::setPlayer(false);
        endTime = 0;
        fullScreen = playInLoop = allowInteractivity = scrollPreference = optionDown = false;
        leftMargin = 0;
        rightMargin = 100;
        draws = finishes = preferenceReads = 0;
        drawnFrames.clear();
        log.clear();
        onDraw = nullptr;
        clock = std::make_unique<ANAnimation>(nullptr, makeLinks());
    }

    // Links in which all the inputs are live views of the fixture's fields. hasDocument is left
    // unset, and play-back still starts without it; the document test installs its own.
    ANAnimation::Links makeLinks()
    {
        ANAnimation::Links l;
        l.mEndTimePtr = &endTime;
        l.mFullScreenPtr = &fullScreen;
        l.mPlayInLoopPtr = &playInLoop;
        l.mView = kMainView;
        l.allowInteractivity = [this] { return allowInteractivity; };
        l.clearInteractionState = [this] { log.push_back("clear"); };
        // The frame is recorded at the moment of drawing, so drawnFrames shows what a view would
        // have seen. onDraw comes last, after the counting, and may call back into the clock from
        // inside the tick.
        l.drawViews = [this] {
            ++draws;
            drawnFrames.push_back(clock->mPlayBackTime());
            if (onDraw)
                onDraw();
        };
        l.goFullScreen = [this] { log.push_back("fullscreen"); };
        l.finishDrawing = [this] { ++finishes; };
        l.updateWithPlayAnimation = [this] { log.push_back("play"); };
        l.updateWithStopAnimation = [this] { log.push_back("stop"); };
        // Gives entries such as "when 2 scroll" or, with scrolling off, "when 2".
        l.updateWhenPlayingAnimation = [this](int frame, bool scroll) {
            log.push_back("when " + std::to_string(frame) + (scroll ? " scroll" : ""));
        };
        // The entry carries the play head at the time of the call, which tells a scroll at start
        // from the one after a loop: "scroll@10" against "scroll@0".
        l.scrollSpriteViewDuringAnimation = [this] { log.push_back("scroll@" + std::to_string(clock->mPlayBackTime())); };
        l.leftMarginSpriteView = [this] { return leftMargin; };
        l.rightMarginSpriteView = [this] { return rightMargin; };
        l.deselectAllSprites = [this] { log.push_back("deselect"); };
        l.scrollSpriteDuringPlaybackPreference = [this] {
            ++preferenceReads;
            return scrollPreference;
        };
        l.optionKeyDown = [this] { return optionDown; };
        return l;
    }

    // Starts play-back with the play head at a frame and forgets what the
    // start told the neighbours.
    void startAt(int frame)
    {
        clock->setMPlayBackTime(frame);
        // PlayStopMovie is a toggle, so the clock has to be stopped when this helper is called; on
        // a running one it would stop play-back and the next line would fail.
        clock->PlayStopMovie();
        // A fatal failure here leaves this helper and not the test that called it, so the test's
        // later expectations still run.
        ASSERT_TRUE(clock->mAnimationOn());
        log.clear();
    }

    // Runs n ticks straight through UpdateScreen, without timer or pacer, and returns the play
    // head as each tick left it.
    std::vector<int> tick(int n)
    {
        std::vector<int> frames;
        for (int i = 0; i < n; ++i) {
            clock->UpdateScreen();
            frames.push_back(clock->mPlayBackTime());
        }
        return frames;
    }

    // Counts whole entries: "scroll@1" does not match "scroll@10", and "when 0 scroll" is not
    // taken for a scroll call.
    int count(const std::string& entry) const { return int(std::count(log.begin(), log.end(), entry)); }

    int endTime = 0;
    bool fullScreen = false;
    bool playInLoop = false;
    bool allowInteractivity = false;
    bool scrollPreference = false;
    bool optionDown = false;
    int leftMargin = 0;
    int rightMargin = 100;
    int draws = 0;
    int finishes = 0;
    int preferenceReads = 0;
    std::vector<int> drawnFrames;
    std::vector<std::string> log;
    // Extra work a test wants done in the middle of a drawing; fresh() removes it.
    std::function<void()> onDraw;
    std::unique_ptr<ANAnimation> clock;

private:
    bool mWasPlayer = false;
};

TEST_F(ANAnimationTest, NewClockIsStoppedAtFrameZeroWithoutTimer)
{
    EXPECT_EQ(clock->mPlayBackTime(), 0);
    EXPECT_FALSE(clock->mAnimationOn());
    EXPECT_EQ(clock->mGoToFrame(), -1);
    EXPECT_EQ(clock->mRenderTimer(), nullptr);
    EXPECT_EQ(clock->mView(), kMainView);
}

// ---- frame sequences

struct SequenceCase {
    const char* name;
    int endTime;
    bool loop;
    bool fullScreen;
    int startFrame;          // play head when play-back starts
    std::vector<int> frames; // play head after each tick
    bool runningAfter;
    // Zero for a full-screen run that reaches its end: it stops without sending "stop".
    int stopsTold; // "stop" sent to the timeline
};

// A tick adds one to the play head and then checks it against the end time. With end 3 and no loop
// the ticks give 1, 2, 3; the fourth reaches 4, falls back to 3 and stops. With loop the 4 becomes
// 0. Starting on the end frame rewinds to 0 first, so the first tick shows 1; starting past it, at
// 5, does not rewind, and the first tick wraps to 0 or stops at 3.
TEST_F(ANAnimationTest, FrameSequences)
{
    const SequenceCase cases[] = {
        {"windowed loop plays 0 to end inclusive", 3, true, false, 0, {1, 2, 3, 0, 1, 2, 3, 0}, true, 0},
        {"windowed, no loop: stops at the end", 3, false, false, 0, {1, 2, 3, 3, 3, 3}, false, 1},
        {"full screen loop", 3, true, true, 0, {1, 2, 3, 0, 1}, true, 0},
        {"full screen, no loop: stops without telling", 3, false, true, 0, {1, 2, 3, 3, 3}, false, 0},
        {"start exactly at the end starts from 0", 3, false, false, 3, {1, 2, 3, 3}, false, 1},
        {"start from the middle", 5, false, false, 2, {3, 4, 5, 5}, false, 1},
        {"start past the end, loop: wraps at once", 3, true, false, 5, {0, 1}, true, 0},
        {"start past the end, no loop: stops at the end", 3, false, false, 5, {3, 3}, false, 1},
        {"start past the end, full screen, no loop", 3, false, true, 5, {3, 3}, false, 0},
        {"end time 0, no loop: plays nothing", 0, false, false, 0, {0, 0}, false, 1},
        {"end time 0, loop: stays on frame 0", 0, true, false, 0, {0, 0, 0}, true, 0},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        endTime = c.endTime;
        playInLoop = c.loop;
        fullScreen = c.fullScreen;
        startAt(c.startFrame);
        EXPECT_EQ(tick(int(c.frames.size())), c.frames);
        EXPECT_EQ(clock->mAnimationOn(), c.runningAfter);
        // startAt() emptied the log, so this counts what the ticks sent and nothing from the
        // start.
        EXPECT_EQ(count("stop"), c.stopsTold);
        // Drawing always sees the frame the tick produced.
        EXPECT_EQ(drawnFrames, c.frames);
    }
}

// Four ticks bring the play head to 4. With the end cut to 2 the next frame, 5, is past it, so the
// run falls back to 2 and stops.
TEST_F(ANAnimationTest, EndTimeIsReadLiveOnEveryTick)
{
    endTime = 10;
    startAt(0);
    tick(4);
    endTime = 2; // shortened while playing: the next frame is past it
    EXPECT_EQ(tick(1), std::vector<int>{2});
    EXPECT_FALSE(clock->mAnimationOn());

    playInLoop = true;
    endTime = 10;
    clock->PlayStopMovie(); // 2 is not the end any more: stays at 2
    EXPECT_EQ(tick(2), (std::vector<int>{3, 4}));
    // Switched in the middle of a run: the play head is at 4, the new end, so the next frame, 5,
    // wraps to 0 under the full-screen rules as well.
    fullScreen = true;
    endTime = 4;
    EXPECT_EQ(tick(1), std::vector<int>{0});
}

TEST_F(ANAnimationTest, StoppedFullScreenRunStartsAgainFromTheBeginning)
{
    endTime = 2;
    fullScreen = true;
    startAt(0);
    // Frames 1 and 2, then a third tick that stops at 2; the other two redraw the stopped frame.
    tick(5);
    EXPECT_FALSE(clock->mAnimationOn());
    EXPECT_EQ(clock->mPlayBackTime(), 2);
    EXPECT_TRUE(log.empty()); // the timeline was told nothing

    // The play head rests on the end frame, so this start rewinds to 0 and the first tick shows 1.
    clock->PlayStopMovie();
    EXPECT_TRUE(clock->mAnimationOn());
    EXPECT_EQ(tick(1), std::vector<int>{1});
}

// ---- go-to

struct GoToCase {
    const char* name;
    bool loop;
    bool running;
    int goTo;
    std::vector<int> frames; // after each tick
    bool runningAfter;
};

// A jump is taken up by the next tick of a running clock, which shows the target itself: from 4
// with a jump to 7 the ticks give 7, 8, 9, not 8 first. The target then passes the same end check
// as any frame, so 25 with end 20 becomes 0 in a loop and 20 with a stop otherwise.
TEST_F(ANAnimationTest, GoToFrame)
{
    const GoToCase cases[] = {
        {"running: jumps, then goes on from there", false, true, 7, {7, 8, 9}, true},
        {"running: jump to 0", false, true, 0, {0, 1}, true},
        {"running: past the end with loop wraps in the same tick", true, true, 25, {0, 1}, true},
        {"running: past the end without loop stops at the end", false, true, 25, {20, 20}, false},
        {"running: to the end frame itself is played", false, true, 20, {20, 20}, false},
        {"stopped: stays pending, nothing moves", false, false, 7, {4, 4, 4}, false},
    };
    for (const GoToCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        endTime = 20;
        playInLoop = c.loop;
        if (c.running)
            startAt(3);
        // A running case starts at 3 and ticks once to 4, which is also where the next line puts
        // the stopped case, so both jump from the same frame.
        tick(c.running ? 1 : 0);
        clock->setMPlayBackTime(4);
        clock->setMGoToFrame(c.goTo);
        EXPECT_EQ(tick(int(c.frames.size())), c.frames);
        EXPECT_EQ(clock->mAnimationOn(), c.runningAfter);
        if (c.running) {
            // The jump is used up by the tick that takes it; were it to stay, each later tick
            // would go back to the target.
            EXPECT_EQ(clock->mGoToFrame(), -1);
        } else {
            EXPECT_EQ(clock->mGoToFrame(), c.goTo);
        }
    }
}

// From 4 with a jump to 12 pending, the start drops the jump and the first tick shows 5. The jump
// to 15 is dropped by the stop, so the next run goes on to 6.
TEST_F(ANAnimationTest, StartingAndStoppingClearAPendingGoTo)
{
    endTime = 20;
    clock->setMPlayBackTime(4);
    clock->setMGoToFrame(12);
    clock->PlayStopMovie();
    EXPECT_EQ(clock->mGoToFrame(), -1);
    EXPECT_EQ(tick(1), std::vector<int>{5});

    clock->setMGoToFrame(15);
    clock->PlayStopMovie();
    EXPECT_EQ(clock->mGoToFrame(), -1);
    clock->PlayStopMovie();
    EXPECT_EQ(tick(1), std::vector<int>{6});
}

// ---- redrawing

TEST_F(ANAnimationTest, EveryTickRedrawsRunningOrNot)
{
    endTime = 10;
    tick(3);
    EXPECT_EQ(draws, 3);
    EXPECT_EQ(clock->mPlayBackTime(), 0);

    startAt(0);
    // draws is not reset by startAt(), so these four ticks bring it from 3 to 7 and the play head
    // to 4; the three named entries below add three to each.
    tick(4);
    EXPECT_EQ(draws, 7);

    // Each of the named entries is one tick.
    clock->UpdateWindowedScreen();
    clock->UpdateFullScreen();
    clock->UpdateScreenWindowedOrFull();
    EXPECT_EQ(draws, 10);
    EXPECT_EQ(clock->mPlayBackTime(), 7);

    // A stopped full-screen run is still redrawn.
    fullScreen = true;
    // The first tick shows frame 10, the second finds 11 past the end and stops at 10, and the
    // third redraws the stopped clock: three drawings for three ticks.
    clock->setMGoToFrame(10);
    tick(3);
    EXPECT_FALSE(clock->mAnimationOn());
    EXPECT_EQ(draws, 13);
}

TEST_F(ANAnimationTest, WithoutMainViewTicksDoNothing)
{
    ANAnimation::Links links = makeLinks();
    // The run itself starts without a view; it is the tick that checks for one, and it leaves both
    // the play head and the neighbours alone.
    links.mView = nullptr;
    clock->setLinks(links);
    endTime = 10;
    startAt(2);
    tick(5);
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(clock->mPlayBackTime(), 2);
    EXPECT_TRUE(log.empty());
}

TEST_F(ANAnimationTest, EmptyLinksAreHarmless)
{
    ANAnimation bare(nullptr, ANAnimation::Links{});
    bare.PlayStopMovie();
    bare.UpdateScreen(); // no view: nothing
    // Unlike UpdateScreen this advances the clock without asking for a view, so it is the call
    // that ends the run.
    bare.UpdateAnimation();
    // No end time reads as 0: frame 1 is past it and the run stops.
    EXPECT_EQ(bare.mPlayBackTime(), 0);
    EXPECT_FALSE(bare.mAnimationOn());
    bare.InitRender();
    bare.ReleaseRender();
}

// ---- start and stop protocols

TEST_F(ANAnimationTest, WindowedTicksTellTheTimelineEveryFrame)
{
    endTime = 2;
    playInLoop = true;
    scrollPreference = true;
    // With end 2 the ticks show 2, then 0 after the wrap, then 1. The left margin is 0, so the
    // wrap adds no "scroll@0" entry.
    startAt(1);
    tick(3);
    EXPECT_EQ(log, (std::vector<std::string>{"when 2 scroll", "when 0 scroll", "when 1 scroll"}));

    log.clear();
    fullScreen = true;
    tick(3);
    EXPECT_TRUE(log.empty());
}

// The timeline hears of a start before the sprites are deselected, and of a stop before the
// interaction state is cleared. Comparing the whole log pins that order and also that nothing else
// was called.
TEST_F(ANAnimationTest, StartAndStopTellTheNeighboursInOrder)
{
    endTime = 10;
    allowInteractivity = true;
    clock->setMPlayBackTime(4);
    clock->PlayStopMovie();
    EXPECT_EQ(log, (std::vector<std::string>{"play", "deselect"}));

    log.clear();
    clock->PlayStopMovie();
    EXPECT_EQ(log, (std::vector<std::string>{"stop", "clear"}));

    // Without interaction nobody is deselected.
    allowInteractivity = false;
    log.clear();
    clock->PlayStopMovie();
    EXPECT_EQ(log, std::vector<std::string>{"play"});
}

// Nothing of one document's play-back reaches the next: a change of
// document stops the clock quietly, and nothing starts while there is no
// document.
TEST_F(ANAnimationTest, ADocumentChangeStopsAndNothingStartsWithoutADocument)
{
    bool hasDocument = true;
    ANAnimation::Links links = makeLinks();
    links.hasDocument = [&hasDocument] { return hasDocument; };
    clock->setLinks(links);
    endTime = 100;
    // Both passes use one clock, without fresh(), which would bring back links with no hasDocument
    // and the editor flavour. Each pass must therefore end with the clock stopped, as startAt()
    // toggles.
    for (const bool player : {false, true}) {
        SCOPED_TRACE(player ? "player" : "editor");
        platform::setPlayer(player);
        hasDocument = true;
        startAt(30);
        clock->setMGoToFrame(50);
        // The first tick takes the jump to 50 and the second moves on to 51; the next jump, to 80,
        // is still pending when the document changes and has to be dropped.
        tick(2);
        clock->setMGoToFrame(80);
        // In the editor the ticks above logged their frames; they are removed so that the log
        // shows only what the document change sends.
        log.clear();
        clock->StopForDocumentChange();
        EXPECT_FALSE(clock->mAnimationOn());
        EXPECT_EQ(clock->mGoToFrame(), -1);
        EXPECT_EQ(clock->mPlayBackTime(), 51) << "the frame is the document's to set";
        // The timeline shows Play again; no interaction state is cleared.
        EXPECT_EQ(log, player ? std::vector<std::string>{} : std::vector<std::string>{"stop"});
        log.clear();

        hasDocument = false;
        // Without a document the start is refused before any neighbour hears of it.
        clock->PlayStopMovie();
        EXPECT_FALSE(clock->mAnimationOn());
        EXPECT_TRUE(log.empty());
        // Stopping still works whatever the document.
        hasDocument = true;
        startAt(0);
        hasDocument = false;
        clock->PlayStopMovie();
        EXPECT_FALSE(clock->mAnimationOn());
        log.clear();
    }
}

TEST_F(ANAnimationTest, EndOfWindowedRunStopsWithTheFullProtocol)
{
    endTime = 1;
    // The first tick shows frame 1; the second finds 2 past the end. allowInteractivity is false
    // here and "clear" is sent all the same: it governs the deselecting at start, not the clearing
    // at stop.
    startAt(0);
    tick(2);
    // Stopped at the end, then the frame is reported like any other.
    EXPECT_EQ(log, (std::vector<std::string>{"when 1", "stop", "clear", "when 1"}));
}

struct ScrollCase {
    const char* name;
    bool preference;
    // First and last frame visible in the score. Both edges count as visible, so with a span of 10
    // to 50 a start at frame 10 does not scroll.
    int left, right;
    int startFrame;
    bool scrollsAtStart;
};

TEST_F(ANAnimationTest, ScoreScrollsToThePlayHeadAtStart)
{
    const ScrollCase cases[] = {
        {"inside the visible span", true, 0, 50, 10, false},
        {"on the left edge", true, 10, 50, 10, false},
        {"on the right edge", true, 0, 50, 50, false},
        {"left of the span", true, 20, 70, 10, true},
        {"right of the span", true, 0, 50, 60, true},
        {"preference off", false, 20, 70, 10, false},
    };
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        endTime = 100;
        scrollPreference = c.preference;
        leftMargin = c.left;
        rightMargin = c.right;
        clock->setMPlayBackTime(c.startFrame);
        // Started by hand because startAt() would clear the very entry the next line counts.
        clock->PlayStopMovie();
        EXPECT_EQ(count("scroll@" + std::to_string(c.startFrame)), c.scrollsAtStart ? 1 : 0);
        // The start also stores the preference and the margins it has read, whether or not it
        // scrolled.
        EXPECT_EQ(clock->mScrollSpriteViewDuringPlayback(), c.preference);
        EXPECT_EQ(clock->mLeftMarginSpriteView(), c.left);
        EXPECT_EQ(clock->mRightMarginSpriteView(), c.right);
    }
}

// The play head goes from 39 to the end at 40 and wraps to 0 on the second tick. With a left
// margin of 30 frame 0 is out of sight and the score scrolls, if the preference allows it; with a
// margin of 0 it is already visible. Frame 39 lies inside both spans, so the start itself does not
// scroll.
TEST_F(ANAnimationTest, LoopScrollsBackOnlyWhenFrameZeroWasNotVisible)
{
    const struct {
        int left;
        bool preference;
        bool scrolls;
    } cases[] = {{0, true, false}, {30, true, true}, {30, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        fresh();
        endTime = 40;
        playInLoop = true;
        scrollPreference = c.preference;
        leftMargin = c.left;
        rightMargin = c.left + 50;
        startAt(39);
        tick(2);
        EXPECT_EQ(count("scroll@0"), c.scrolls ? 1 : 0);
    }
}

TEST_F(ANAnimationTest, OptionHeldAtStartGoesFullScreen)
{
    endTime = 10;
    optionDown = true;
    clock->PlayStopMovie();
    EXPECT_EQ(count("fullscreen"), 1);
    clock->PlayStopMovie(); // stopping never switches
    EXPECT_EQ(count("fullscreen"), 1);
    optionDown = false;
    clock->PlayStopMovie();
    EXPECT_EQ(count("fullscreen"), 1);
}

// The player takes the same path through the frames as the editor but leaves out all that concerns
// the score: no "play", "stop" or "when" entries, no scrolling, no reading of the preference or
// margins, and no switch to full screen by the option key.
TEST_F(ANAnimationTest, PlayerVariant)
{
    // Set after fresh() has built the clock, so the flavour has to be looked up when play-back
    // starts and not kept from construction.
    platform::setPlayer(true);
    endTime = 2;
    allowInteractivity = true;
    scrollPreference = true;
    optionDown = true;
    leftMargin = 50; // the play head is outside: the editor would scroll
    rightMargin = 60;

    clock->PlayStopMovie();
    EXPECT_EQ(log, std::vector<std::string>{"deselect"});
    EXPECT_FALSE(clock->mScrollSpriteViewDuringPlayback());
    EXPECT_EQ(preferenceReads, 0);
    EXPECT_EQ(clock->mLeftMarginSpriteView(), 0);
    EXPECT_EQ(clock->mRightMarginSpriteView(), 0);

    // Same frame rules; the timeline is never told, the stop still clears
    // the interaction state.
    log.clear();
    EXPECT_EQ(tick(4), (std::vector<int>{1, 2, 2, 2}));
    EXPECT_FALSE(clock->mAnimationOn());
    EXPECT_EQ(log, std::vector<std::string>{"clear"});
    EXPECT_EQ(draws, 4);

    log.clear();
    playInLoop = true;
    leftMargin = 30;
    clock->PlayStopMovie(); // from the end: starts at 0
    // The wrap to 0 happens with the left margin at 30, where the editor with this preference
    // would log "scroll@0".
    EXPECT_EQ(tick(4), (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(log, std::vector<std::string>{"deselect"});
}

TEST_F(ANAnimationTest, ScrollPreferenceComesFromTheApplicationPreferences)
{
    ANAnimation::Links links = makeLinks();
    // With the hook empty the clock falls back on the application's preferences, which the rest of
    // this test supplies.
    links.scrollSpriteDuringPlaybackPreference = nullptr;
    clock->setLinks(links);
    endTime = 10;

    // No application controller: false.
    clock->PlayStopMovie();
    EXPECT_FALSE(clock->mScrollSpriteViewDuringPlayback());
    clock->PlayStopMovie();

    modeltest::TestDocumentHost mainObj;
    GVPreferences prefs(&mainObj);
    mainObj.setOPrefObj(&prefs);
    const std::vector<std::pair<platform::Value, bool>> cases = {
        {platform::Value(true), true},
        {platform::Value(QStringLiteral("YES")), true},
        {platform::Value(0), false},
        {platform::Value(), false},
    };
    for (const auto& [value, expected] : cases) {
        // The preference is read at start, so each value needs a start to be picked up and a stop
        // afterwards, or the next PlayStopMovie would stop instead of starting.
        prefs.mPrefDict()[QStringLiteral("genScrollSpriteDuringPlayback")] = value;
        clock->PlayStopMovie();
        EXPECT_EQ(clock->mScrollSpriteViewDuringPlayback(), expected);
        clock->PlayStopMovie();
    }
    // prefs is declared after mainObj and so is destroyed first; the host must let go of it before
    // that.
    mainObj.setOPrefObj(nullptr);
}

TEST_F(ANAnimationTest, ConnectedTimelineClearsItsSelectionOnStart)
{
    modeltest::TestTimeline sprites(nullptr);
    clock->ConnectTimeline(&sprites);
    EXPECT_EQ(clock->mSpritesObj(), &sprites);
    // The other hooks are the test's own still.
    EXPECT_TRUE(clock->links().leftMarginSpriteView);
    endTime = 3;
    allowInteractivity = true;
    startAt(0);
    tick(5);
    EXPECT_FALSE(clock->mAnimationOn());
    EXPECT_EQ(gSpritesSelectedSprite, nullptr);

    // The timeline is a local of this test while the clock lives until TearDown, so it is
    // disconnected here. Disconnecting also empties the update hooks, as the next line checks for
    // the start.
    clock->ConnectTimeline(nullptr);
    EXPECT_FALSE(clock->links().updateWithPlayAnimation);
}

// ---- pacer

class ANAnimationPacerTest : public ANAnimationTest {
protected:
    // The base class builds a new clock, so the fake time has to be installed after it and again
    // for every case. now is not set back here: a case goes on from the time the last one left.
    void fresh() override
    {
        ANAnimationTest::fresh();
        clock->setMonotonicClock([this] { return now; });
    }
    // Fires the paced tick at each time; answers which ran.
    std::vector<bool> fireAt(const std::vector<std::chrono::nanoseconds>& times)
    {
        std::vector<bool> ran;
        for (auto t : times) {
            now = t;
            ran.push_back(clock->TimerTick());
        }
        return ran;
    }
    // The time the pacer sees. It stands still unless a test moves it, so several ticks can fall
    // on the same instant.
    std::chrono::nanoseconds now{1'000'000'000};
};

// Refreshes form a fixed grid of 1/60 s, about 16.67 ms, and the first tick in each one runs. With
// a 5 ms timer the tick at 20 ms runs in the second refresh and the one at 35 ms in the third,
// which begins at 33.3 ms. Measured from the last tick instead, 35 ms would come too early, as 20
// + 16.67 is 36.67, and the rate would drop below sixty.
TEST_F(ANAnimationPacerTest, OneTickPerDisplayRefresh)
{
    const auto t0 = now;
    // The refreshes after t0 start at 16,666,666.7 ns and 33,333,333.3 ns, so a single nanosecond
    // decides the boundary ticks. After the stall the tick at 100 ms opens the seventh refresh and
    // runs once, whatever was missed; 105 and 110 ms fall in that same refresh, and 117 ms is just
    // past the next boundary at 116.7 ms.
    const struct {
        const char* name;
        std::vector<std::chrono::nanoseconds> at;
        std::vector<bool> ran;
    } cases[] = {
        {"5 ms timer: the ticks inside a refresh are dropped",
         {t0, t0 + 5ms, t0 + 10ms, t0 + 15ms, t0 + 20ms, t0 + 25ms, t0 + 30ms, t0 + 35ms},
         {true, false, false, false, true, false, false, true}},
        {"boundaries: just before and at the next refresh", {t0, t0 + 16'666'666ns, t0 + 16'666'667ns, t0 + 33'333'333ns, t0 + 33'333'334ns},
         {true, false, true, false, true}},
        {"a stall does not catch up", {t0, t0 + 100ms, t0 + 105ms, t0 + 110ms, t0 + 117ms}, {true, true, false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        EXPECT_EQ(fireAt(c.at), c.ran);
    }
}

TEST_F(ANAnimationPacerTest, FiveMillisecondTimerGivesSixtyFramesASecond)
{
    endTime = 1000;
    startAt(0);
    const auto t0 = now;
    int ran = 0;
    // The ticks run from 0 to 995 ms and so touch refreshes 0 to 59. A refresh is longer than 5
    // ms, so none is without a tick: sixty run and 140 are dropped.
    for (int i = 0; i < 200; ++i) { // one second of 5 ms ticks
        now = t0 + i * 5ms;
        ran += clock->TimerTick() ? 1 : 0;
    }
    EXPECT_EQ(ran, 60);
    EXPECT_EQ(draws, 60);
    EXPECT_EQ(clock->mPlayBackTime(), 60);
}

TEST_F(ANAnimationPacerTest, DirectTicksBypassThePacer)
{
    endTime = 100;
    startAt(0);
    EXPECT_TRUE(clock->TimerTick());
    // The paced tick showed frame 1 and these add five more, although the time has not moved. They
    // neither ask the pacer nor free the refresh it has given out.
    tick(5); // same instant, as export drives frames
    EXPECT_EQ(clock->mPlayBackTime(), 6);
    EXPECT_EQ(draws, 6);
    EXPECT_FALSE(clock->TimerTick()); // the refresh is still taken
}

TEST_F(ANAnimationPacerTest, TickFromInsideDrawingIsDropped)
{
    std::vector<bool> nested;
    onDraw = [this, &nested] {
        // Moving the time on rules the pacer out as the reason for the drop: the nested tick is
        // refused because the outer one is still drawing.
        now += 20ms; // a later refresh, but the first tick has not finished
        nested.push_back(clock->TimerTick());
    };
    EXPECT_TRUE(clock->TimerTick());
    onDraw = nullptr;
    EXPECT_EQ(nested, std::vector<bool>{false});
    EXPECT_EQ(draws, 1);
    now += 20ms;
    EXPECT_TRUE(clock->TimerTick());
}

// ---- idle: a stopped clock draws only what changed

TEST_F(ANAnimationPacerTest, StoppedClockDrawsOnlyAfterAChange)
{
    // From here the clock sees events sent to other objects too; receiver below has no tie to it.
    clock->InitRender(); // watches the program for changes
    QObject receiver;
    // Each case: what happens between two refreshes, whether the tick
    // after it draws.
    const struct {
        const char* what;
        std::function<void()> change;
        bool draws;
    } cases[] = {
        {"nothing", [] {}, false},
        {"play head moved", [this] { clock->setMPlayBackTime(7); }, true},
        {"jump pending", [this] { clock->setMGoToFrame(3); }, true},
        {"notification",
            [] { platform::NotificationCenter::defaultCenter().postNotificationName("SomethingChanged"); },
            true},
        {"key press",
            [&receiver] {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
                QCoreApplication::sendEvent(&receiver, &key);
            },
            true},
        {"resize",
            [&receiver] {
                QResizeEvent resize(QSize(10, 10), QSize(5, 5));
                QCoreApplication::sendEvent(&receiver, &resize);
            },
            true},
        {"timer event (a blinking caret)",
            [&receiver] {
                // Timer events must not count as changes: the clock's own QTimer would otherwise
                // ask for another drawing at each timeout and a stopped clock would never come to
                // rest.
                QTimerEvent timer(1);
                QCoreApplication::sendEvent(&receiver, &timer);
            },
            false},
        {"asked for", [this] { clock->setNeedsRedraw(); }, true},
    };
    EXPECT_TRUE(clock->TimerTick()); // the first tick always draws
    EXPECT_EQ(draws, 1);
    // Each case takes three ticks: one to use up what is left from the case before, one right
    // after the change, and one to show that the request was met by a single drawing. The 20 ms
    // steps are longer than a refresh, so the pacer lets all three run, and TimerTick returns true
    // even when nothing is drawn.
    for (const auto& c : cases) {
        now += 20ms;
        EXPECT_TRUE(clock->TimerTick()) << c.what; // the tick itself runs
        const int before = draws;
        c.change();
        now += 20ms;
        EXPECT_TRUE(clock->TimerTick()) << c.what;
        EXPECT_EQ(draws - before, c.draws ? 1 : 0) << c.what;
        now += 20ms;
        clock->TimerTick();
        EXPECT_EQ(draws - before, c.draws ? 1 : 0) << c.what << ": drawn once, not again";
    }

    // Playing draws every refresh, with no change at all.
    endTime = 100;
    clock->PlayStopMovie();
    const int before = draws;
    for (int i = 0; i < 5; ++i) {
        now += 20ms;
        clock->TimerTick();
    }
    EXPECT_EQ(draws - before, 5);

    // After ReleaseRender the clock no longer watches the program.
    clock->PlayStopMovie();
    now += 20ms;
    // Draws the stopped state and so takes back the request the stop made; without it
    // needsRedraw() could still be true from before the key press.
    clock->TimerTick();
    clock->ReleaseRender();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(&receiver, &key);
    EXPECT_FALSE(clock->needsRedraw());
}

// ---- idle: a stopped clock lets its timer sleep

TEST_F(ANAnimationPacerTest, StoppedClockSleepsUntilAskedToDraw)
{
    clock->InitRender();
    const QTimer* timer = clock->mRenderTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive()) << "the first drawing is due";
    // Ticks one refresh apart until one finds nothing to do.
    const auto settle = [this, timer] {
        for (int i = 0; i < 5 && timer->isActive(); ++i) {
            now += 20ms;
            clock->TimerTick();
        }
        return !timer->isActive();
    };
    ASSERT_TRUE(settle()) << "stopped with nothing to draw, the timer keeps running";
    EXPECT_EQ(draws, 1);
    EXPECT_NE(clock->mRenderTimer(), nullptr) << "the clock still renders: its timer only sleeps";

    QObject receiver;
    const struct {
        const char* what;
        std::function<void()> change;
        bool wakes;
    } cases[] = {
        {"nothing", [] {}, false},
        {"timer event (a blinking caret)",
            [&receiver] {
                QTimerEvent timerEvent(1);
                QCoreApplication::sendEvent(&receiver, &timerEvent);
            },
            false},
        {"play head moved", [this] { clock->setMPlayBackTime(7); }, true},
        {"jump pending", [this] { clock->setMGoToFrame(3); }, true},
        {"notification",
            [] { platform::NotificationCenter::defaultCenter().postNotificationName("SomethingChanged"); }, true},
        {"key press",
            [&receiver] {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
                QCoreApplication::sendEvent(&receiver, &key);
            },
            true},
        {"asked for", [this] { clock->setNeedsRedraw(); }, true},
    };
    for (const auto& c : cases) {
        const int before = draws;
        c.change();
        // Checked before any event loop runs, so on this thread the timer has to be started by the
        // change itself and not by a queued call.
        EXPECT_EQ(timer->isActive(), c.wakes) << c.what;
        EXPECT_TRUE(settle()) << c.what << ": asleep again";
        EXPECT_EQ(draws - before, c.wakes ? 1 : 0) << c.what;
    }

    // Play-back wakes it and keeps it running; the stop is drawn, then it
    // sleeps.
    endTime = 100;
    clock->PlayStopMovie();
    EXPECT_TRUE(timer->isActive());
    int before = draws;
    for (int i = 0; i < 5; ++i) {
        now += 20ms;
        clock->TimerTick();
        EXPECT_TRUE(timer->isActive());
    }
    EXPECT_EQ(draws - before, 5);
    clock->PlayStopMovie();
    // Taken after the stop, so the single drawing counted below is the one that shows the stopped
    // state.
    before = draws;
    EXPECT_TRUE(settle());
    EXPECT_EQ(draws - before, 1);

    // A request from another thread wakes it on its own thread.
    std::thread worker([this] { clock->setNeedsRedraw(); });
    worker.join();
    EXPECT_TRUE(QTest::qWaitFor([timer] { return timer->isActive(); }, 5000));
    // The request is still open because now has not moved since the last tick: a real timeout
    // during the wait finds its refresh already taken.
    EXPECT_TRUE(clock->needsRedraw());

    // Released, nothing wakes it: there is no timer.
    clock->ReleaseRender();
    clock->setNeedsRedraw();
    // Asked of the clock, since the timer pointer taken above must not be used after
    // ReleaseRender.
    EXPECT_EQ(clock->mRenderTimer(), nullptr);
}

// ---- the tick timer

TEST_F(ANAnimationTest, TimerStartsOnceAndStopsWithFinishedDrawing)
{
    clock->InitRender();
    const QTimer* timer = clock->mRenderTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), ANAnimation::kRenderTimerIntervalMs);
    EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);
    EXPECT_TRUE(timer->isActive());
    // A second InitRender keeps the running timer and does not add another, so callers need not
    // check first.
    clock->InitRender();
    EXPECT_EQ(clock->mRenderTimer(), timer);

    clock->setMPlayBackTime(5);
    clock->ReleaseRender();
    EXPECT_EQ(clock->mRenderTimer(), nullptr);
    EXPECT_EQ(finishes, 1);
    // With no timer left there is nothing to finish: finishDrawing is called once for each timer
    // that was running, not for each call.
    clock->ReleaseRender();
    EXPECT_EQ(finishes, 1);
    // Ticking and play-back are independent.
    EXPECT_EQ(clock->mPlayBackTime(), 5);
    EXPECT_FALSE(clock->mAnimationOn());
}

TEST_F(ANAnimationTest, RunningTimerPlaysAndRedraws)
{
    endTime = 1000;
    clock->InitRender();
    // This test runs in real time. The 5000 ms is a limit for slow machines; the wait ends as soon
    // as the condition holds.
    ASSERT_TRUE(QTest::qWaitFor([this] { return draws >= 1; }, 5000));
    // A few refreshes with nothing changed.
    ASSERT_TRUE(testsupport::letTimersFire(kRefreshMs, 4));
    EXPECT_EQ(draws, 1);
    clock->setNeedsRedraw();
    ASSERT_TRUE(QTest::qWaitFor([this] { return draws >= 2; }, 5000));
    EXPECT_EQ(clock->mPlayBackTime(), 0); // stopped: redrawn, not advanced

    clock->PlayStopMovie();
    ASSERT_TRUE(QTest::qWaitFor([this] { return clock->mPlayBackTime() >= 3; }, 5000));
    clock->ReleaseRender();
    // Read after the release, so a drawing made while waiting for frame 3 is not mistaken for a
    // late one.
    const int drawn = draws;
    ASSERT_TRUE(testsupport::letTimersFire(kRefreshMs, 3));
    EXPECT_EQ(draws, drawn);
}

TEST_F(ANAnimationTest, TimerCanBeStoppedFromInsideItsOwnTick)
{
    // The stage view restarts the clock around a context switch, which can
    // happen while a tick draws.
    int step = 0;
    // The first drawing releases the timer and starts a new one; the second releases it for good.
    // That makes two drawings and two finishes. ReleaseRender is called here while the timeout of
    // the timer it removes is still being delivered, so the clock must not touch that timer once
    // the drawing returns.
    onDraw = [this, &step] {
        clock->ReleaseRender();
        if (step++ == 0)
            clock->InitRender();
    };
    clock->InitRender();
    ASSERT_TRUE(QTest::qWaitFor([this] { return draws >= 2; }, 5000));
    EXPECT_EQ(clock->mRenderTimer(), nullptr);
    ASSERT_TRUE(testsupport::letTimersFire(kRefreshMs, 2));
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(finishes, 2);
}

// The two pairs of calls work on one timer and may be mixed: InitRender after InitRenderTimer
// changes nothing, and ReleaseRenderTimer finishes the drawing just as ReleaseRender does.
TEST_F(ANAnimationTest, RenderTimerSelectorsAreTheTimerItself)
{
    clock->InitRenderTimer();
    const QTimer* timer = clock->mRenderTimer();
    ASSERT_NE(timer, nullptr);
    clock->InitRender(); // already ticking: the same timer
    EXPECT_EQ(clock->mRenderTimer(), timer);
    clock->ReleaseRenderTimer();
    EXPECT_EQ(clock->mRenderTimer(), nullptr);
    EXPECT_EQ(finishes, 1);
}

TEST(ANAnimationCreation, ClockWithoutNeighboursIsStoppedAndInert)
{
    ANAnimation clock(nullptr);
    EXPECT_EQ(clock.mPlayBackTime(), 0);
    EXPECT_EQ(clock.mGoToFrame(), -1);
    EXPECT_FALSE(clock.mAnimationOn());
    EXPECT_EQ(clock.mRenderTimer(), nullptr);
    EXPECT_EQ(clock.mEndTimePtr(), nullptr);
    // No main view: a tick changes nothing, even while running.
    clock.setMAnimationOn(true);
    clock.UpdateScreen();
    EXPECT_EQ(clock.mPlayBackTime(), 0);
}

} // namespace
