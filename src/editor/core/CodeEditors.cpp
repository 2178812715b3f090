/*
 * Configures editor controls for a language, font and theme, and keeps their colours in step with
 * the light or dark appearance. Setup applies the settings, then records the editor in a list
 * shared by the whole module and, on first use, starts a timer. The timer compares the current
 * appearance with the last one seen and themes the recorded editors again when it differs.
 * Languages and themes come from embedded TOML text.
 */
#include "editor/core/CodeEditors.h"
#include "ui/Appearance.h"
#include "editor/core/EditorCore.h"
#include "editor/core/EmbeddedDefinitions.h"
#include "editor/core/EmbeddedThemes.h"
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <vector>

namespace CodeEditors {

namespace {

struct State {
    // QPointer becomes null when its editor is destroyed, so the list neither owns editors nor
    // keeps dangling pointers to them.
    std::vector<QPointer<SyntaxArea::EditorCore>> Editors;
    QTimer* Timer = nullptr;
    bool WasDark = false;
};

State& Module()
{
    static State state;
    return state;
}

// The stand-by definition that SetLanguage loads when a key has no embedded text.
const QString kPlainText = QStringLiteral("name = \"Plain Text\"\n"
                                          "engineVersion = \"2.0.0\"\n"
                                          "definitionVersion = \"1.0.0\"\n"
                                          "[contexts]\n"
                                          "caseSensitive = false\n"
                                          "[contexts.nothing]\n"
                                          "regex = '\\\\x00'\n");

} // namespace

void Setup(SyntaxArea::EditorCore* editor, const QString& language, const QString& fontName, float fontSize,
           bool editable, bool showGutter)
{
    if (!editor)
        throw Gearloft::NilObjectException(QStringLiteral("No editor to set up."));
    // Writing is enabled while the settings, language and theme go in; the requested state is set
    // last, after them.
    editor->SetReadOnly(false);
    editor->SetFontName(fontName);
    editor->SetFontSize(qint64(fontSize));
    editor->SetLineNumbersFontName(fontName);
    // Line numbers are two points smaller than the text, and the cast drops the fraction: 12.5
    // gives text size 12 and number size 10.
    editor->SetLineNumbersFontSize(qint64(double(fontSize) - 2.0));
    editor->SetDisplayGutter(showGutter);
    editor->SetEnableLineFolding(showGutter);
    editor->EnableAutocomplete = false;
    editor->AutoCloseBrackets = false;
    editor->SetKeepTextIndented(false);
    editor->AutoIndentNewLines = editable;
    if (editable)
        editor->SetUndoManager(std::make_shared<UndoCore::UndoManager>());
    editor->SetHasTopBorder(true);
    editor->SetHasLeftBorder(true);
    editor->SetHasRightBorder(true);
    editor->SetHasBottomBorder(true);
    SetLanguage(editor, language);
    ApplyTheme(editor);
    editor->SetReadOnly(!editable);

    State& state = Module();
    state.Editors.emplace_back(editor);
    // One timer serves all editors. Its parent is the application object, so that must exist
    // before the first Setup. The appearance is noted here to give the first tick something to
    // compare with.
    if (!state.Timer) {
        state.WasDark = Appearance::IsDark();
        state.Timer = new QTimer(QCoreApplication::instance());
        state.Timer->setInterval(1000);
        state.Timer->setSingleShot(false);
        QObject::connect(state.Timer, &QTimer::timeout, [] { CheckAppearance(); });
        state.Timer->start();
    }
}

void SetLanguage(SyntaxArea::EditorCore* editor, const QString& language)
{
    if (!editor)
        throw Gearloft::NilObjectException(QStringLiteral("No editor to set a language for."));
    auto definition = NewDefinition(editor, language);
    if (!definition) {
        definition = SyntaxArea::HighlightDefinition::Create(editor);
        definition->LoadFromTOML(kPlainText);
    }
    editor->SetSyntaxDefinition(definition);
}

std::shared_ptr<SyntaxArea::HighlightDefinition> NewDefinition(SyntaxArea::EditorCore* editor, const QString& key)
{
    const QString text = EmbeddedDefinitionText(key);
    // Null tells the caller that the key is unknown; SetLanguage then falls back to plain text.
    if (text.isEmpty())
        return nullptr;
    auto definition = SyntaxArea::HighlightDefinition::Create(editor);
    definition->LoadFromTOML(text);
    return definition;
}

QString EmbeddedDefinitionText(const QString& key)
{
    return SyntaxArea::EmbeddedDefinitions::Document(key);
}

QString EmbeddedThemeText(bool dark)
{
    return SyntaxArea::EmbeddedThemes::Document(dark);
}

void ApplyTheme(SyntaxArea::EditorCore* editor)
{
    if (!editor)
        throw Gearloft::NilObjectException(QStringLiteral("No editor to theme."));
    const bool dark = Appearance::IsDark();
    auto theme = SyntaxArea::EditorTheme::FromTOML(EmbeddedThemeText(dark));
    editor->LoadTheme(theme);
    // Middle grey, partly transparent (alpha byte 90 on the transparency scale).
    editor->SetBorderColor(SyntaxArea::Rgb(128, 128, 128, 255 - 90));
}

void CheckAppearance()
{
    State& state = Module();
    const bool dark = Appearance::IsDark();
    // Most ticks end here, so themes are parsed again only after a change.
    if (dark == state.WasDark)
        return;
    state.WasDark = dark;
    // Walking backwards lets dead entries be erased on the way: removing index 1 of 3 shifts only
    // index 2, which has been handled already.
    for (qsizetype i = qsizetype(state.Editors.size()) - 1; i >= 0; --i) {
        SyntaxArea::EditorCore* editor = state.Editors[size_t(i)].data();
        if (editor)
            ApplyTheme(editor);
        else
            state.Editors.erase(state.Editors.begin() + i);
    }
}

int RegisteredEditorCount()
{
    int n = 0;
    for (const auto& e : Module().Editors)
        if (e)
            ++n;
    return n;
}

} // namespace CodeEditors
