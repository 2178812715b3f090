/*
 * Moves actions between the two stacks and keeps mUndoStackIndex as the signed distance from the
 * clean point: a push or redo adds one, an undo takes one away. An action changes stacks before
 * its own Undo or Redo runs, and mUndoing is set during that call so that edits it pushes back are
 * not recorded. The menu refresh follows once the whole step is done.
 */
#include "editor/text/UndoManager.h"

namespace UndoCore {

namespace {
std::function<void()>& DefaultRefresh()
{
    static std::function<void()> f;
    return f;
}

// Sets the undoing mark for one action and clears it on every exit.
class UndoingScope {
public:
    explicit UndoingScope(bool& flag) : mFlag(flag) { mFlag = true; }
    ~UndoingScope() { mFlag = false; }

private:
    bool& mFlag;
};
} // namespace

UndoManager::UndoManager() = default;

void UndoManager::SetDefaultRefreshCallback(std::function<void()> callback)
{
    DefaultRefresh() = std::move(callback);
}

void UndoManager::RefreshMenuBar()
{
    if (mRefresh)
        mRefresh();
    else if (DefaultRefresh())
        DefaultRefresh()();
}

void UndoManager::AddActionToUndoStack(const UndoableActionPtr& action)
{
    mUndoStack.push_back(action);
    ++mUndoStackIndex;
}

void UndoManager::AddActionToRedoStack(const UndoableActionPtr& action)
{
    mRedoStack.push_back(action);
    --mUndoStackIndex;
}

// With the clean point at 0, two undos give -2 and two pushes then bring the index back to 0 over
// different content; mCleanPointLost keeps IsDirty true there.
void UndoManager::Push(const UndoableActionPtr& action)
{
    if (mUndoing || !mEnabled || !action)
        return;
    // Undone past the clean point: dropping the redo stack loses it for good.
    if (mUndoStackIndex < 0 && !mRedoStack.empty())
        mCleanPointLost = true;
    AddActionToUndoStack(action);
    mRedoStack.clear();
    RefreshMenuBar();
}

void UndoManager::Undo()
{
    if (!CanUndo())
        return;
    Undo(mUndoStack.back()->EventID());
}

void UndoManager::Redo()
{
    if (!CanRedo())
        return;
    Redo(mRedoStack.back()->EventID());
}

void UndoManager::Undo(qint64 eventID)
{
    if (!CanUndo())
        return;
    // Done in a destructor so that the refresh runs once per step, after the loop, even when an
    // action throws.
    struct Refresh {
        UndoManager* M;
        ~Refresh() { M->RefreshMenuBar(); }
    } refresh{this};
    do {
        UndoableActionPtr top = mUndoStack.back();
        if (top->EventID() != eventID)
            break;
        mUndoStack.pop_back();
        AddActionToRedoStack(top);
        UndoingScope scope(mUndoing);
        top->Undo();
    } while (eventID != 0 && CanUndo());
}

void UndoManager::Redo(qint64 eventID)
{
    if (!CanRedo())
        return;
    struct Refresh {
        UndoManager* M;
        ~Refresh() { M->RefreshMenuBar(); }
    } refresh{this};
    // Id 0 stops after one action; another id goes on until the top action has a different one.
    do {
        UndoableActionPtr top = mRedoStack.back();
        if (top->EventID() != eventID)
            break;
        mRedoStack.pop_back();
        AddActionToUndoStack(top);
        UndoingScope scope(mUndoing);
        top->Redo();
    } while (eventID != 0 && CanRedo());
}

void UndoManager::Reset()
{
    mUndoStack.clear();
    mRedoStack.clear();
    mUndoStackIndex = 0;
    mUndoing = false;
    mCleanPointLost = false;
    RefreshMenuBar();
}

void UndoManager::ResetDirtyFlag()
{
    // The stacks stay, so one undo from here gives -1, dirty, and its redo gives 0, clean again.
    mUndoStackIndex = 0;
    mCleanPointLost = false;
}

} // namespace UndoCore
