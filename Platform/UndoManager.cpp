#include "Platform/UndoManager.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QtDebug>

#include <algorithm>
#include <utility>

namespace platform {

namespace {

int currentLoopLevel()
{
    return QThread::currentThread()->loopLevel();
}

} // namespace

UndoManager::UndoManager(QObject* parent)
    : QObject(parent)
{
}

UndoManager::~UndoManager()
{
    disconnect(mOuterLoopWait);
}

void UndoManager::registerUndo(void* target, std::function<void()> action)
{
    if (mDisableCount > 0 || !action)
        return;
    if (!mUndoing && !mRedoing)
        mRedoStack.clear();
    if (mOpenGroups.empty()) {
        if (!mGroupsByEvent) {
            // Registering outside any group with event grouping off is a
            // caller error; keep the change undoable as a step of its own
            // rather than lose it.
            qWarning("UndoManager: registration outside an undo group");
            mUndoStack.push_back(Group{QString(), {Action{target, std::move(action)}}});
            trim(mUndoStack);
            emit changed();
            return;
        }
        mOpenGroups.emplace_back();
        mAutomaticGroupOpen = true;
        mAutomaticLoopLevel = std::min(currentLoopLevel(), 1);
        scheduleAutomaticClose();
    }
    mOpenGroups.back().actions.push_back(Action{target, std::move(action)});
    emit changed();
}

void UndoManager::setActionName(const QString& name)
{
    if (!mOpenGroups.empty())
        mOpenGroups.back().name = name;
    else if (!mUndoStack.empty())
        mUndoStack.back().name = name;
    else
        return;
    emit changed();
}

QString UndoManager::undoActionName() const
{
    // An open group with actions is what the next undo takes back.
    const bool openActions = std::any_of(mOpenGroups.begin(), mOpenGroups.end(),
                                         [](const Group& g) { return !g.actions.empty(); });
    if (!mUndoing && !mRedoing && openActions) {
        // Inner group names win when groups fold, so the innermost
        // non-empty name is the one the step will carry.
        for (auto it = mOpenGroups.rbegin(); it != mOpenGroups.rend(); ++it) {
            if (!it->name.isEmpty())
                return it->name;
        }
        return QString();
    }
    return mUndoStack.empty() ? QString() : mUndoStack.back().name;
}

QString UndoManager::redoActionName() const
{
    return mRedoStack.empty() ? QString() : mRedoStack.back().name;
}

QString UndoManager::undoMenuItemTitle() const
{
    const QString name = undoActionName();
    if (name.isEmpty())
        return QCoreApplication::translate("UndoManager", "Undo");
    return QCoreApplication::translate("UndoManager", "Undo %1").arg(name);
}

QString UndoManager::redoMenuItemTitle() const
{
    const QString name = redoActionName();
    if (name.isEmpty())
        return QCoreApplication::translate("UndoManager", "Redo");
    return QCoreApplication::translate("UndoManager", "Redo %1").arg(name);
}

bool UndoManager::canUndo() const
{
    if (mUndoing || mRedoing)
        return false;
    if (!mUndoStack.empty())
        return true;
    return mOpenGroups.size() == 1 && !mOpenGroups.front().actions.empty();
}

bool UndoManager::canRedo() const
{
    return !mUndoing && !mRedoing && !mRedoStack.empty();
}

void UndoManager::undo()
{
    if (mUndoing || mRedoing) {
        qWarning("UndoManager: undo while an undo or redo is running");
        return;
    }
    if (mOpenGroups.size() > 1) {
        qWarning("UndoManager: undo with nested undo groups open");
        return;
    }
    if (mOpenGroups.size() == 1)
        closeTopGroup();
    if (mUndoStack.empty()) {
        emit changed();
        return;
    }
    runStep(mUndoStack, true);
}

void UndoManager::redo()
{
    if (mUndoing || mRedoing) {
        qWarning("UndoManager: redo while an undo or redo is running");
        return;
    }
    if (mOpenGroups.size() > 1) {
        qWarning("UndoManager: redo with nested undo groups open");
        return;
    }
    if (mOpenGroups.size() == 1)
        closeTopGroup();
    if (mRedoStack.empty()) {
        emit changed();
        return;
    }
    runStep(mRedoStack, false);
}

void UndoManager::runStep(std::vector<Group>& from, bool undoing)
{
    Group step = std::move(from.back());
    from.pop_back();

    (undoing ? mUndoing : mRedoing) = true;
    const unsigned generation = mGeneration;
    // What the actions register becomes the opposite step, under the same
    // name.
    mOpenGroups.push_back(Group{step.name, {}});
    const size_t stepLevel = mOpenGroups.size();
    mStepLevel = static_cast<int>(stepLevel);

    std::vector<Action>* outerRunning = mRunning;
    mRunning = &step.actions;
    for (size_t i = step.actions.size(); i-- > 0;) {
        // Taken out before the call: an action may remove its own target,
        // and a std::function must not be destroyed while it runs.
        std::function<void()> run = std::move(step.actions[i].run);
        step.actions[i].target = nullptr;
        if (run)
            run();
    }
    mRunning = outerRunning;

    if (generation == mGeneration) {
        // Fold groups the actions left open.
        while (mOpenGroups.size() > stepLevel)
            closeTopGroup();
        if (mOpenGroups.size() == stepLevel) {
            Group built = std::move(mOpenGroups.back());
            mOpenGroups.pop_back();
            if (!built.actions.empty()) {
                std::vector<Group>& to = undoing ? mRedoStack : mUndoStack;
                to.push_back(std::move(built));
                trim(to);
            }
        }
    }
    mStepLevel = 0;
    (undoing ? mUndoing : mRedoing) = false;
    emit changed();
}

void UndoManager::beginUndoGrouping()
{
    mOpenGroups.emplace_back();
}

void UndoManager::endUndoGrouping()
{
    if (mOpenGroups.empty()) {
        qWarning("UndoManager: endUndoGrouping without an open group");
        return;
    }
    if ((mUndoing || mRedoing) && static_cast<int>(mOpenGroups.size()) <= mStepLevel) {
        qWarning("UndoManager: endUndoGrouping would close the step being undone or redone");
        return;
    }
    closeTopGroup();
}

void UndoManager::closeTopGroup()
{
    Group group = std::move(mOpenGroups.back());
    mOpenGroups.pop_back();
    if (!mOpenGroups.empty()) {
        Group& outer = mOpenGroups.back();
        outer.actions.insert(outer.actions.end(), std::make_move_iterator(group.actions.begin()),
                             std::make_move_iterator(group.actions.end()));
        if (!group.name.isEmpty())
            outer.name = group.name;
        return;
    }
    mAutomaticGroupOpen = false;
    if (group.actions.empty())
        return;
    mUndoStack.push_back(std::move(group));
    trim(mUndoStack);
    emit changed();
}

void UndoManager::scheduleAutomaticClose()
{
    if (mAutomaticClosePending)
        return;
    mAutomaticClosePending = true;
    // Queued: runs once the events already waiting have been handled,
    // i.e. at the end of the current pass of the event loop.
    QMetaObject::invokeMethod(this, [this] { automaticCloseDue(); }, Qt::QueuedConnection);
}

void UndoManager::automaticCloseDue()
{
    mAutomaticClosePending = false;
    if (!mAutomaticGroupOpen)
        return;
    if (mOpenGroups.empty()) {
        mAutomaticGroupOpen = false;
        return;
    }
    if (currentLoopLevel() > mAutomaticLoopLevel) {
        // A nested loop (a modal dialog, a menu) runs inside the command
        // that opened the group: the command is not over yet.
        waitForOuterLoop();
        return;
    }
    if (mOpenGroups.size() > 1) {
        // An explicit group is still open inside the automatic one; close
        // it at the end of a later pass.
        scheduleAutomaticClose();
        return;
    }
    closeTopGroup();
}

void UndoManager::waitForOuterLoop()
{
    if (mOuterLoopWait)
        return;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread());
    if (!dispatcher)
        return;
    // The dispatcher wakes at every pass of every loop; once a pass starts
    // in the group's own loop, the close is queued to the end of that pass.
    mOuterLoopWait = connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] {
        if (currentLoopLevel() > mAutomaticLoopLevel)
            return;
        disconnect(mOuterLoopWait);
        mOuterLoopWait = {};
        scheduleAutomaticClose();
    });
}

void UndoManager::disableUndoRegistration()
{
    ++mDisableCount;
}

void UndoManager::enableUndoRegistration()
{
    if (mDisableCount == 0) {
        qWarning("UndoManager: enableUndoRegistration without a matching disable");
        return;
    }
    --mDisableCount;
}

void UndoManager::removeAllActions()
{
    mUndoStack.clear();
    mRedoStack.clear();
    mOpenGroups.clear();
    mAutomaticGroupOpen = false;
    disconnect(mOuterLoopWait);
    mOuterLoopWait = {};
    mDisableCount = 0;
    ++mGeneration;
    // A step running now must not go on calling into what the caller is
    // tearing down.
    if (mRunning) {
        for (Action& a : *mRunning)
            a = Action{};
    }
    emit changed();
}

void UndoManager::removeAllActionsWithTarget(void* target)
{
    auto dropFrom = [target](std::vector<Action>& actions) {
        const auto end = std::remove_if(actions.begin(), actions.end(),
                                        [target](const Action& a) { return a.target == target; });
        const bool any = end != actions.end();
        actions.erase(end, actions.end());
        return any;
    };
    bool any = false;
    for (std::vector<Group>* stack : {&mUndoStack, &mRedoStack}) {
        for (Group& g : *stack)
            any = dropFrom(g.actions) || any;
        stack->erase(std::remove_if(stack->begin(), stack->end(), [](const Group& g) { return g.actions.empty(); }),
                     stack->end());
    }
    // Open groups stay open (their owners still close them) even if empty.
    for (Group& g : mOpenGroups)
        any = dropFrom(g.actions) || any;
    // Entries of a running step are blanked rather than erased: the loop
    // running them walks by index.
    if (mRunning) {
        for (Action& a : *mRunning) {
            if (a.target == target && a.run) {
                a = Action{};
                any = true;
            }
        }
    }
    if (any)
        emit changed();
}

void UndoManager::setLevelsOfUndo(int levels)
{
    mLevelsOfUndo = std::max(0, levels);
    trim(mUndoStack);
    trim(mRedoStack);
    emit changed();
}

void UndoManager::trim(std::vector<Group>& stack)
{
    if (mLevelsOfUndo <= 0 || static_cast<int>(stack.size()) <= mLevelsOfUndo)
        return;
    stack.erase(stack.begin(), stack.end() - mLevelsOfUndo);
}

} // namespace platform
