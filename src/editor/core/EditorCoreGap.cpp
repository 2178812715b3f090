// EditorCore: moving a big text's gap toward the caret between events.
#include "editor/core/EditorCore.h"
#include <cstdlib>

namespace SyntaxArea {

namespace {
// Nearer than this the next edit moves the gap itself (well under a millisecond).
constexpr qint64 kNearCells = 256 * 1024;
// Cells moved per step: 8 MB of text, about a millisecond.
constexpr qint64 kStepCells = 2 * 1024 * 1024;
} // namespace

void EditorCore::PlaceGapSoon()
{
    if (mWindowIsClosing || !mTextStorage)
        return;
    if (std::llabs(mTextStorage->GapStart() - mSelectionStart) < kNearCells) {
        mGapTimer.stop();
        return;
    }
    if (!mGapTimer.isActive())
        mGapTimer.start();
}

void EditorCore::PlaceGapStep()
{
    if (mWindowIsClosing || !mTextStorage || !mLines)
        return;
    bool there = false;
    {
        // The highlighter reads the buffer under the same lock.
        LinesLock lock(*mLines);
        there = mTextStorage->MoveGapToward(mSelectionStart, kStepCells);
    }
    if (!there)
        mGapTimer.start();
}

} // namespace SyntaxArea
