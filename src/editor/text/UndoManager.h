#pragma once
// Undo and redo: two stacks of actions; consecutive actions with the same
// non-zero event id form one step. UI thread only.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace UndoCore {

class UndoableAction {
public:
    virtual ~UndoableAction() = default;
    virtual QString Description() const = 0;
    virtual void SetDescription(const QString& description) = 0;
    // Group id; 0 = the action stands alone.
    virtual qint64 EventID() const = 0;
    virtual void SetEventID(qint64 id) = 0;
    virtual void Redo() = 0;
    virtual void Undo() = 0;
};
using UndoableActionPtr = std::shared_ptr<UndoableAction>;

class UndoManager {
public:
    UndoManager();

    bool Enabled() const { return mEnabled; }
    void SetEnabled(bool enabled) { mEnabled = enabled; }
    bool CanUndo() const { return mEnabled && !mUndoStack.empty(); }
    bool CanRedo() const { return mEnabled && !mRedoStack.empty(); }
    UndoableActionPtr NextUndo() const { return CanUndo() ? mUndoStack.back() : nullptr; }
    UndoableActionPtr NextRedo() const { return CanRedo() ? mRedoStack.back() : nullptr; }

    // Records an action (ignored while undoing, disabled, or for null);
    // empties the redo stack.
    void Push(const UndoableActionPtr& action);
    void Undo();
    void Undo(qint64 eventID);
    void Redo();
    void Redo(qint64 eventID);
    void Reset();
    // The present state becomes the clean point.
    void ResetDirtyFlag();
    bool IsDirty() const { return mCleanPointLost || mUndoStackIndex != 0; }
    bool IsUndoing() const { return mUndoing; }

    void AddActionToUndoStack(const UndoableActionPtr& action);
    void AddActionToRedoStack(const UndoableActionPtr& action);

    qint64 UndoStackIndex() const { return mUndoStackIndex; }
    qint64 UndoCount() const { return static_cast<qint64>(mUndoStack.size()); }
    qint64 RedoCount() const { return static_cast<qint64>(mRedoStack.size()); }

    // Called after every change to the stacks (the app refreshes its menu
    // bar there). Per manager; falls back to the process-wide default.
    void SetRefreshCallback(std::function<void()> callback) { mRefresh = std::move(callback); }
    static void SetDefaultRefreshCallback(std::function<void()> callback);

private:
    void RefreshMenuBar();

    bool mEnabled = true;
    bool mUndoing = false;
    bool mCleanPointLost = false;
    std::vector<UndoableActionPtr> mUndoStack;
    std::vector<UndoableActionPtr> mRedoStack;
    qint64 mUndoStackIndex = 0;
    std::function<void()> mRefresh;
};

} // namespace UndoCore
