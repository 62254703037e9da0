/*
 * Exercises the undo manager through small models whose setter registers its own inverse, so that
 * running a step's actions builds the opposite step. Where event grouping is left on, the first
 * change opens a group and a pass of the event loop closes it into one undo step; other tests
 * switch that off and open and close groups by hand. Checks rest on model values, step counts and
 * the grouping level. Each test gets a fresh manager and two models at zero, and needs a running
 * Qt application for the event passes.
 */
#include "Platform/UndoManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <string>
#include <vector>

using platform::UndoManager;

namespace {

// A value whose setter registers its own inverse, the way model objects
// use the manager.
struct Model {
    UndoManager* um = nullptr;
    int value = 0;
    // Null unless a test compares the order in which actions run; the tag then tells the models
    // apart in the shared log.
    std::vector<std::string>* log = nullptr;
    std::string tag;

    // Undo and redo both come back through here: setting 1 over 0 registers set(0), and running
    // that registers set(1) for the redo step. The action captures this, so a model must stay at
    // its address while the manager holds actions for it.
    void set(int v)
    {
        // Read before the assignment below, or the inverse would restore the new value.
        const int old = value;
        um->registerUndo(this, [this, old] { set(old); });
        if (log)
            log->push_back(tag + std::to_string(v));
        value = v;
    }
};

void endEventPass()
{
    // The group opened by the first registration is closed by an event still pending, which is
    // handled here.
    QCoreApplication::processEvents();
}

class UndoManagerTest : public ::testing::Test {
protected:
    // Declared before the models, whose initialisers take its address.
    UndoManager um;
    Model a = makeModel();
    Model b = makeModel();

    Model makeModel()
    {
        Model m;
        m.um = &um;
        return m;
    }
};

} // namespace

TEST_F(UndoManagerTest, UndoRegistrationsFormTheRedoStepAndBack)
{
    um.setGroupsByEvent(false);
    um.beginUndoGrouping();
    a.set(1);
    um.setActionName("Move");
    um.endUndoGrouping();
    um.beginUndoGrouping();
    a.set(2);
    um.endUndoGrouping();
    EXPECT_EQ(um.undoCount(), 2);

    um.undo();
    EXPECT_EQ(a.value, 1);
    um.undo();
    EXPECT_EQ(a.value, 0);
    EXPECT_FALSE(um.canUndo());
    ASSERT_TRUE(um.canRedo());
    // The name travels with its step: the first group was undone last, so it is on top of the redo
    // steps.
    EXPECT_EQ(um.redoActionName(), "Move");

    um.redo();
    EXPECT_EQ(a.value, 1);
    EXPECT_EQ(um.undoActionName(), "Move");
    um.redo();
    EXPECT_EQ(a.value, 2);
    EXPECT_FALSE(um.canRedo());

    // Undo of a redo, repeatedly, stays consistent.
    for (int round = 0; round < 3; ++round) {
        um.undo();
        EXPECT_EQ(a.value, 1);
        um.redo();
        EXPECT_EQ(a.value, 2);
    }
    EXPECT_EQ(um.undoCount(), 2);
    EXPECT_EQ(um.redoCount(), 0);
}

TEST_F(UndoManagerTest, EachEventPassIsOneGroup)
{
    a.set(1);
    a.set(2);
    b.set(7);
    // The first registration opened the group by itself, and the next two joined it.
    EXPECT_EQ(um.groupingLevel(), 1);
    EXPECT_TRUE(um.canUndo());
    endEventPass();
    EXPECT_EQ(um.groupingLevel(), 0);
    EXPECT_EQ(um.undoCount(), 1);

    a.set(3);
    endEventPass();
    EXPECT_EQ(um.undoCount(), 2);

    um.undo();
    // Only the second pass is undone, 3 back to 2; the next undo takes back both changes to a and
    // the one to b.
    EXPECT_EQ(a.value, 2);
    um.undo();
    EXPECT_EQ(a.value, 0);
    EXPECT_EQ(b.value, 0);
    // The redo step was built during undo, not as a new event group.
    EXPECT_EQ(um.groupingLevel(), 0);
    EXPECT_EQ(um.redoCount(), 2);
}

// A command that runs a nested loop (a modal dialog, a menu) stays one
// step: the loop handles the pending close and other events, registers
// changes of its own, and the group closes only at the end of the pass of
// the loop the command started in.
TEST_F(UndoManagerTest, ANestedLoopInsideACommandDoesNotSplitIt)
{
    a.set(1);
    QEventLoop modal;
    int passesInside = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &modal, [&] {
        // The change comes in the first of three passes, so the loop goes round again with the
        // group open and has the chance to close it too early.
        if (++passesInside == 1)
            b.set(5); // the dialog's own change
        if (passesInside == 3)
            modal.quit();
    });
    ticker.start(1);
    modal.exec();
    ticker.stop();
    EXPECT_EQ(passesInside, 3);
    EXPECT_EQ(um.groupingLevel(), 1);
    // A group still open is not counted as a step.
    EXPECT_EQ(um.undoCount(), 0);
    a.set(2);
    endEventPass();
    EXPECT_EQ(um.groupingLevel(), 0);
    ASSERT_EQ(um.undoCount(), 1);

    um.undo();
    EXPECT_EQ(a.value, 0);
    EXPECT_EQ(b.value, 0);
    EXPECT_FALSE(um.canUndo());

    // The next command is a step of its own again.
    a.set(8);
    endEventPass();
    EXPECT_EQ(um.undoCount(), 1);
    EXPECT_EQ(um.redoCount(), 0);
}

TEST_F(UndoManagerTest, UndoClosesTheOpenEventGroupFirst)
{
    a.set(1);
    endEventPass();
    a.set(2);
    a.set(3);
    um.undo(); // before the pass ends
    // Changes 2 and 3 formed one step, closed by the undo itself: a goes 3, 2, 1.
    EXPECT_EQ(a.value, 1);
    EXPECT_EQ(um.groupingLevel(), 0);
    endEventPass(); // the pending close finds nothing to do
    EXPECT_EQ(um.undoCount(), 1);
    um.undo();
    EXPECT_EQ(a.value, 0);
}

TEST_F(UndoManagerTest, NestedGroupsFoldIntoOneStepUndoneInReverse)
{
    std::vector<std::string> log;
    a.log = b.log = &log;
    a.tag = "a";
    b.tag = "b";
    um.setGroupsByEvent(false);
    um.beginUndoGrouping();
    a.set(1);
    um.beginUndoGrouping();
    EXPECT_EQ(um.groupingLevel(), 2);
    b.set(1);
    a.set(2);
    // Set in the inner group, yet it names the whole outer step, since the inner one folds into
    // it.
    um.setActionName("Inner");
    um.endUndoGrouping();
    EXPECT_EQ(um.groupingLevel(), 1);
    b.set(2);
    um.endUndoGrouping();
    EXPECT_EQ(um.undoCount(), 1);
    EXPECT_EQ(um.undoActionName(), "Inner");

    log.clear();
    um.undo();
    // The old values were registered as a0, b0, a1, b1 and run backwards. Undoing registers b2,
    // a2, b1, a1 in turn, so the redo, backwards again, repeats the original order.
    EXPECT_EQ(log, (std::vector<std::string>{"b1", "a1", "b0", "a0"}));
    EXPECT_EQ(a.value, 0);
    EXPECT_EQ(b.value, 0);
    log.clear();
    um.redo();
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a2", "b2"}));
}

TEST_F(UndoManagerTest, UndoIsRefusedWhileNestedGroupsAreOpenOrAnUndoRuns)
{
    um.setGroupsByEvent(false);
    um.beginUndoGrouping();
    a.set(1);
    um.beginUndoGrouping();
    // Refused with two groups open, so a keeps 1.
    um.undo();
    EXPECT_EQ(a.value, 1);
    um.endUndoGrouping();
    um.endUndoGrouping();
    um.endUndoGrouping(); // unbalanced: ignored

    um.beginUndoGrouping();
    um.registerUndo(&b, [this] {
        um.undo(); // re-entrant: ignored
        um.endUndoGrouping(); // would close the redo step: ignored
    });
    um.endUndoGrouping();
    um.undo();
    // Had the nested undo run, the first step would have set a to 0 and the count would be 0.
    EXPECT_EQ(a.value, 1);
    EXPECT_EQ(um.undoCount(), 1);
    EXPECT_FALSE(um.isUndoing());
    EXPECT_EQ(um.groupingLevel(), 0);
}

TEST_F(UndoManagerTest, DisablingNestsAndExtraEnablesAreIgnored)
{
    um.setGroupsByEvent(false);
    um.disableUndoRegistration();
    um.disableUndoRegistration();
    um.enableUndoRegistration();
    // Two disables against one enable leave registration off.
    EXPECT_FALSE(um.isUndoRegistrationEnabled());
    um.beginUndoGrouping();
    a.set(1);
    um.endUndoGrouping();
    EXPECT_FALSE(um.canUndo());
    um.enableUndoRegistration();
    EXPECT_TRUE(um.isUndoRegistrationEnabled());
    um.enableUndoRegistration(); // one too many
    um.disableUndoRegistration();
    // If the surplus enable had been counted, this single disable would not have been enough.
    EXPECT_FALSE(um.isUndoRegistrationEnabled());
    um.enableUndoRegistration();
    um.beginUndoGrouping();
    a.set(2);
    um.endUndoGrouping();
    um.undo();
    // The change to 1 went unrecorded, so the only step leads from 2 back to 1.
    EXPECT_EQ(a.value, 1);
}

TEST_F(UndoManagerTest, RegistrationsWhileUndoingAreDroppedWhenDisabled)
{
    a.set(1);
    endEventPass();
    um.disableUndoRegistration();
    // The step's action still runs; only the inverse it tries to register is dropped, which leaves
    // nothing to redo.
    um.undo();
    um.enableUndoRegistration();
    EXPECT_EQ(a.value, 0);
    EXPECT_FALSE(um.canRedo());
}

TEST_F(UndoManagerTest, RemovingATargetDropsItsActionsAndEmptySteps)
{
    um.setGroupsByEvent(false);
    um.beginUndoGrouping();
    a.set(1);
    b.set(1);
    um.endUndoGrouping();
    um.beginUndoGrouping();
    a.set(2);
    um.endUndoGrouping();
    um.beginUndoGrouping();
    b.set(2);
    um.endUndoGrouping();
    ASSERT_EQ(um.undoCount(), 3);

    um.removeAllActionsWithTarget(&a);
    // The middle step held only an action of a and vanishes; the first keeps its action for b.
    EXPECT_EQ(um.undoCount(), 2);
    um.undo();
    EXPECT_EQ(b.value, 1);
    um.undo();
    EXPECT_EQ(b.value, 0);
    EXPECT_EQ(a.value, 2); // never touched again
    EXPECT_FALSE(um.canUndo());

    // Redo steps too.
    um.removeAllActionsWithTarget(&b);
    EXPECT_FALSE(um.canRedo());
}

TEST_F(UndoManagerTest, ATargetRemovedDuringUndoIsNotCalledLater)
{
    um.setGroupsByEvent(false);
    um.beginUndoGrouping();
    a.set(1);
    // Undone first: takes a away, as deleting an object would.
    um.registerUndo(&b, [this] { um.removeAllActionsWithTarget(&a); });
    um.endUndoGrouping();
    // The last registered action runs first and removes a's action from the very step being
    // undone, so a stays at 1.
    um.undo();
    EXPECT_EQ(a.value, 1);
}

TEST_F(UndoManagerTest, RemoveAllActionsClearsEverythingAndReenables)
{
    a.set(1);
    um.beginUndoGrouping();
    um.disableUndoRegistration();
    // Called with two groups open and registration off, to show that all of this is reset as well
    // as the steps.
    um.removeAllActions();
    EXPECT_EQ(um.groupingLevel(), 0);
    EXPECT_TRUE(um.isUndoRegistrationEnabled());
    EXPECT_FALSE(um.canUndo());
    endEventPass();
    EXPECT_EQ(um.undoCount(), 0);
    a.set(2);
    endEventPass();
    EXPECT_EQ(um.undoCount(), 1);
}

TEST_F(UndoManagerTest, ActionNamesAndMenuTitles)
{
    EXPECT_EQ(um.undoMenuItemTitle(), "Undo");
    EXPECT_EQ(um.redoMenuItemTitle(), "Redo");
    a.set(1);
    um.setActionName("Move Sprite");
    EXPECT_EQ(um.undoActionName(), "Move Sprite"); // still being built
    EXPECT_EQ(um.undoMenuItemTitle(), "Undo Move Sprite");
    endEventPass();
    EXPECT_EQ(um.undoMenuItemTitle(), "Undo Move Sprite");
    // No group open: the name goes to the top undo step.
    um.setActionName("Nudge");
    EXPECT_EQ(um.undoActionName(), "Nudge");
    a.set(2);
    endEventPass();
    // The new step has no name and does not take over that of the step below it.
    EXPECT_EQ(um.undoMenuItemTitle(), "Undo");
    um.undo();
    EXPECT_EQ(um.undoMenuItemTitle(), "Undo Nudge");
    EXPECT_EQ(um.redoMenuItemTitle(), "Redo");
    um.undo();
    EXPECT_EQ(um.redoMenuItemTitle(), "Redo Nudge");
}

TEST_F(UndoManagerTest, ANewChangeClearsRedoButARedoDoesNot)
{
    a.set(1);
    endEventPass();
    a.set(2);
    endEventPass();
    um.undo();
    um.undo();
    EXPECT_EQ(um.redoCount(), 2);
    um.redo(); // registers the next undo step: redo stays
    EXPECT_EQ(um.redoCount(), 1);
    b.set(5); // a new change: redo goes
    EXPECT_FALSE(um.canRedo());
    endEventPass();
    // One step came back through the redo, and the change to b adds the second.
    EXPECT_EQ(um.undoCount(), 2);
}

TEST_F(UndoManagerTest, EmptyGroupsLeaveNoStep)
{
    um.beginUndoGrouping();
    um.beginUndoGrouping();
    um.endUndoGrouping();
    um.endUndoGrouping();
    EXPECT_EQ(um.undoCount(), 0);
    EXPECT_FALSE(um.canUndo());

    // An undo whose actions register nothing leaves no redo step.
    um.registerUndo(&a, [] {});
    endEventPass();
    um.undo();
    EXPECT_FALSE(um.canRedo());
    EXPECT_FALSE(um.canUndo());
}

TEST_F(UndoManagerTest, LevelsOfUndoKeepTheNewestSteps)
{
    um.setLevelsOfUndo(3);
    for (int v = 1; v <= 5; ++v) {
        a.set(v);
        endEventPass();
    }
    EXPECT_EQ(um.undoCount(), 3);
    while (um.canUndo())
        um.undo();
    // Of five steps the two oldest were dropped; the remaining three lead 5, 4, 3, 2.
    EXPECT_EQ(a.value, 2);
    EXPECT_EQ(um.redoCount(), 3);
    um.setLevelsOfUndo(1);
    // Lowering the limit trims existing steps at once, and the one kept is the next to redo, from
    // 2 to 3.
    EXPECT_EQ(um.redoCount(), 1);
    um.redo();
    EXPECT_EQ(a.value, 3);
    // Zero means no limit: the step left by the redo plus ten new ones make eleven.
    um.setLevelsOfUndo(0);
    for (int v = 10; v < 20; ++v) {
        a.set(v);
        endEventPass();
    }
    EXPECT_EQ(um.undoCount(), 11);
}

TEST_F(UndoManagerTest, RegistrationOutsideAGroupWithoutEventGroupingIsKept)
{
    um.setGroupsByEvent(false);
    a.set(1);
    EXPECT_EQ(um.groupingLevel(), 0);
    // With no group to join, the registration becomes a complete step at once.
    EXPECT_EQ(um.undoCount(), 1);
    um.undo();
    EXPECT_EQ(a.value, 0);
}

TEST_F(UndoManagerTest, ChangedIsSignalledForTheEditMenu)
{
    int emitted = 0;
    QObject::connect(&um, &UndoManager::changed, [&] { ++emitted; });
    // Resets the count before each step and asks only for at least one signal, so the tests don't
    // depend on how many are sent.
    auto firedDuring = [&](auto&& step) {
        emitted = 0;
        step();
        return emitted > 0;
    };
    EXPECT_TRUE(firedDuring([&] { a.set(1); }));
    EXPECT_TRUE(firedDuring(endEventPass));
    EXPECT_TRUE(firedDuring([&] { um.setActionName("Move"); }));
    EXPECT_TRUE(firedDuring([&] { um.undo(); }));
    EXPECT_TRUE(firedDuring([&] { um.redo(); }));
    EXPECT_TRUE(firedDuring([&] { um.removeAllActions(); }));
}
