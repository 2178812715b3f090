#pragma once
// The application's code-editor presets: font, switches, an embedded
// language definition and the embedded light or dark theme that follows
// the system appearance while the program runs.
#include "editor/syntax/EditorTheme.h"
#include "editor/syntax/HighlightDefinition.h"
#include <QString>
#include <memory>

namespace SyntaxArea {
class EditorCore;
}

namespace CodeEditors {

void Setup(SyntaxArea::EditorCore* editor, const QString& language, const QString& fontName, float fontSize,
           bool editable, bool showGutter);
// A key without an embedded definition ("text", "") gives plain text.
void SetLanguage(SyntaxArea::EditorCore* editor, const QString& language);
// A new definition owned by the editor, or null for an unknown key.
std::shared_ptr<SyntaxArea::HighlightDefinition> NewDefinition(SyntaxArea::EditorCore* editor, const QString& key);
// Styles the editor in the theme of the current appearance, in place.
void ApplyTheme(SyntaxArea::EditorCore* editor);
// The appearance timer's action: re-themes every registered editor after
// a switch between light and dark.
void CheckAppearance();

// The embedded documents, decoded (for tests and tools).
QString EmbeddedDefinitionText(const QString& key);
QString EmbeddedThemeText(bool dark);
// Number of registered editors still alive (tests).
int RegisteredEditorCount();

} // namespace CodeEditors
