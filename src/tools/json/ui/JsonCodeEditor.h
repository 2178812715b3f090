#pragma once
// The code editor as the JSON views use it. Scrolling to a position
// measures line segments that the background highlighter rewrites, so
// these calls hold the editor's lines lock, as painting does.
#include "editor/control/Editor.h"
#include "editor/text/LineManager.h"

class JsonCodeEditor : public SyntaxArea::Editor {
public:
    using SyntaxArea::Editor::Editor;

    void ResetScroll() override
    {
        SyntaxArea::LinesLock lock(*Lines());
        SyntaxArea::Editor::ResetScroll();
    }

    void RevealOffset(qint64 offset) override
    {
        SyntaxArea::LinesLock lock(*Lines());
        SyntaxArea::Editor::RevealOffset(offset);
    }
};
