// Undo and redo as the document and editing code use them:
//  - an undo step is a group of registered actions, undone in reverse
//    registration order;
//  - actions registered while undoing form the redo step, actions
//    registered while redoing form the next undo step;
//  - by default every pass of the outermost event loop forms one group by
//    itself: a nested loop inside a command (a modal dialog, a menu) does
//    not split the command;
//  - registration can be switched off and on again (nested);
//  - each step carries an action name for the Edit menu.
// QUndoStack does not fit: it wants command objects pushed up front and
// has no notion of registering the inverse while an undo runs.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace platform {

class UndoManager : public QObject {
    Q_OBJECT
public:
    explicit UndoManager(QObject* parent = nullptr);
    ~UndoManager() override;

    // Records action as the inverse of a change to target. Outside an
    // undo or redo this starts a new history branch (the redo steps go).
    // Dropped while registration is disabled.
    void registerUndo(void* target, std::function<void()> action);

    // Names the group being built, or the top undo step when no group is
    // open.
    void setActionName(const QString& name);
    QString undoActionName() const;
    QString redoActionName() const;
    // "Undo <name>" / "Redo <name>", or plain "Undo" / "Redo", translated.
    QString undoMenuItemTitle() const;
    QString redoMenuItemTitle() const;

    bool canUndo() const;
    bool canRedo() const;
    // Closes an open top-level group first; refused while nested groups
    // are open or while an undo or redo runs.
    void undo();
    void redo();
    bool isUndoing() const { return mUndoing; }
    bool isRedoing() const { return mRedoing; }

    // Explicit grouping; inner groups fold into the outer one.
    void beginUndoGrouping();
    void endUndoGrouping();
    int groupingLevel() const { return static_cast<int>(mOpenGroups.size()); }
    // When on (the default), the first registration outside any group
    // opens a group that closes at the end of the current pass of the
    // outermost event loop: when the registration happens inside a nested
    // loop (QDialog::exec, QMenu::exec, QEventLoop::exec), or a nested loop
    // runs before the pass ends, the group stays open until control is
    // back in the outermost loop.
    bool groupsByEvent() const { return mGroupsByEvent; }
    void setGroupsByEvent(bool on) { mGroupsByEvent = on; }

    void disableUndoRegistration();
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return mDisableCount == 0; }

    // Forgets everything, closes open groups and re-enables registration.
    void removeAllActions();
    // Forgets the actions registered for target; steps left empty vanish.
    void removeAllActionsWithTarget(void* target);

    // Most undo (and redo) steps kept; 0 keeps all.
    int levelsOfUndo() const { return mLevelsOfUndo; }
    void setLevelsOfUndo(int levels);

    // Number of complete steps on each stack (for tests and diagnostics).
    int undoCount() const { return static_cast<int>(mUndoStack.size()); }
    int redoCount() const { return static_cast<int>(mRedoStack.size()); }

signals:
    // Anything the Edit menu shows may have changed.
    void changed();

private:
    struct Action {
        void* target = nullptr;
        std::function<void()> run;
    };
    struct Group {
        QString name;
        std::vector<Action> actions;
    };

    void closeTopGroup();
    void scheduleAutomaticClose();
    void automaticCloseDue();
    // Waits for control to come back to the loop the automatic group
    // belongs to, then schedules its close.
    void waitForOuterLoop();
    void trim(std::vector<Group>& stack);
    // Runs the top step of from, collecting what it registers as a new
    // step on the other stack.
    void runStep(std::vector<Group>& from, bool undoing);

    std::vector<Group> mUndoStack; // oldest first
    std::vector<Group> mRedoStack; // oldest first
    std::vector<Group> mOpenGroups; // outermost first
    // The group whose actions are running; removeAllActionsWithTarget
    // blanks its entries so a removed target is not called afterwards.
    std::vector<Action>* mRunning = nullptr;
    bool mAutomaticGroupOpen = false;
    bool mAutomaticClosePending = false;
    // The event-loop level the automatic group closes at: the outermost
    // loop (1), or 0 when no loop runs (a test driving the passes itself).
    int mAutomaticLoopLevel = 0;
    QMetaObject::Connection mOuterLoopWait;
    bool mGroupsByEvent = true;
    bool mUndoing = false;
    bool mRedoing = false;
    // Level of the group collecting the opposite step while one runs.
    int mStepLevel = 0;
    // Bumped by removeAllActions so a running step knows its group went.
    unsigned mGeneration = 0;
    int mDisableCount = 0;
    int mLevelsOfUndo = 0;
};

} // namespace platform
