#pragma once
// Waiting for the background highlighter in editor tests: a change asks for
// a highlighting run, and the test waits, in the event loop, until the
// editor reports the completion of that run (or of a later one). The editor
// never reports a run that later work overtook, so the text, contexts and
// symbols the test reads afterwards are the ones the change produced.
#include "editor/core/EditorCore.h"

#include <QEventLoop>
#include <gtest/gtest.h>

namespace EditingTest {

// True once the editor has reported run or a later one. No limit of its own:
// the highlighter may get little processor time on a busy machine, and a run
// that never completes is ended by ctest's time-out.
inline bool WaitForHighlightRun(SyntaxArea::EditorCore& editor, quint64 run)
{
    if (editor.CompletedHighlightRun() >= run)
        return true;
    QEventLoop loop;
    QObject::connect(&editor, &SyntaxArea::EditorCore::highlightingComplete, &loop, [&loop, run](quint64 done) {
        if (done >= run)
            loop.exit(0);
    });
    const bool completed = loop.exec() == 0;
    if (!completed)
        ADD_FAILURE() << "highlighting run " << run << " never completed (last reported "
                      << editor.CompletedHighlightRun() << ")";
    return completed;
}

// Makes the change, then waits for the run it asked for.
template <typename Change>
bool ChangeAndWaitForHighlighting(SyntaxArea::EditorCore& editor, Change&& change)
{
    change();
    return WaitForHighlightRun(editor, editor.HighlightRun());
}

} // namespace EditingTest
