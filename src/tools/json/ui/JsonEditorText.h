#pragma once
// The code editor ends every line with CR; the JSON reader counts only LF
// as a line break. Lone CRs become LF so error lines are right, and the
// text keeps its length, so offsets still match the editor's.
#include <QString>

namespace JsonEditorText {

QString ForParsing(const QString& editorText);

} // namespace JsonEditorText
