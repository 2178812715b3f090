// Loading a definition from its TOML document.
#include "editor/syntax/HighlightDefinition.h"

#include "editor/syntax/SyntaxUtil.h"
#include "editor/toml/TCParser.h"

#include <QFile>
#include <QFileInfo>

namespace SyntaxArea {

using Gearloft::InvalidArgumentException;
using Gearloft::RuntimeException;
using TomlCodec::TCDictionary;
using TomlCodec::TCValue;

// The local pointer keeps the parsed dictionary alive while LoadDocument reads it by reference.
// Errors reach the caller without an added prefix.
void HighlightDefinition::LoadFromTOML(const QString& text)
{
    const TomlCodec::TCDictionaryPtr doc = TomlCodec::ParseTOML(text);
    LoadDocument(*doc);
}

// Fills this object stage by stage: versions, name, blocks, continuation marker, symbols,
// contexts, placeholders, then the links and searches that need all contexts present. Nothing is
// rolled back on an exception, so an object whose load failed holds only part of a definition and
// should be dropped.
void HighlightDefinition::LoadDocument(const TCDictionary& doc)
{
    // Engine version.
    const TCValue* engine = doc.Find(QStringLiteral("engineVersion"));
    // Unlike `definitionVersion`, this key is required, because the compatibility check below
    // depends on it.
    if (!engine)
        throw InvalidArgumentException(QStringLiteral("Missing definition `engineVersion` key."));
    SemanticVersionPtr engineVersion;
    try {
        engineVersion = std::make_shared<SemanticVersion>(engine->ToText());
    } catch (const RuntimeException& e) {
        throw InvalidArgumentException(
            QStringLiteral("Invalid version format for `engineVersion`. Expected a semantic version string: ")
            + e.Message());
    }

    // The document's own version.
    if (const TCValue* v = doc.Find(QStringLiteral("definitionVersion"))) {
        const QString text = v->ToText();
        try {
            Version = std::make_shared<SemanticVersion>(text);
        } catch (const RuntimeException& e) {
            throw InvalidArgumentException(
                QStringLiteral("If a `definitionVersion` key is provided then it must be a semantic version string: ")
                + e.Message());
        }
    }

    // Only a document asking for a newer engine is refused. With an engine at 2.1.0, a document
    // naming 2.1.0 or 2.0.5 loads and one naming 2.2.0 throws, before its name or any rules are
    // stored.
    if (engineVersion->Compare(EngineVersion()) > 0)
        throw UnsupportedOperationException(QStringLiteral("This definition requires SyntaxArea highlight engine version ")
                                            + engineVersion->ToString()
                                            + QStringLiteral(" (current engine version is ")
                                            + EngineVersion().ToString() + QStringLiteral(")."));

    const TCValue* name = doc.Find(QStringLiteral("name"));
    if (!name)
        throw InvalidArgumentException(QStringLiteral("Missing definition `name` key."));
    Name = name->ToText();

    // Blocks, reported under one prefix.
    if (const TCValue* blocks = doc.Find(QStringLiteral("blocks")); blocks && blocks->IsTable()) {
        try {
            // The table pointer returned by AsTable() lives until the call ends, so the raw
            // pointer stays valid throughout ParseTOMLBlock, which itself rejects a null one.
            for (const auto& [key, value] : blocks->AsTable()->Entries())
                ParseTOMLBlock(key, value.AsTable().get());
        } catch (const RuntimeException& e) {
            throw InvalidArgumentException(QStringLiteral("An error occurred whilst parsing the definition's blocks: ")
                                           + e.Message());
        }
    }

    // The whole document is passed because the callee looks the table up again. Its errors get no
    // section prefix, unlike those of blocks and symbols.
    if (const TCValue* marker = doc.Find(QStringLiteral("lineContinuationMarker")); marker && marker->IsTable())
        ParseLineContinuationMarkerTable(&doc);

    if (const TCValue* symbols = doc.Find(QStringLiteral("symbols")); symbols && symbols->IsTable()) {
        try {
            for (const auto& [key, value] : symbols->AsTable()->Entries())
                ParseTOMLSymbol(key, *value.AsTable());
        } catch (const RuntimeException& e) {
            throw InvalidArgumentException(QStringLiteral("An error occurred whilst parsing the definition's symbols: ")
                                           + e.Message());
        }
    }

    // This needs the definition to be owned by a shared_ptr already; one built on the stack cannot
    // be loaded. It runs even when the document has no contexts.
    const std::shared_ptr<HighlightDefinition> self = shared_from_this();
    if (const TCValue* contexts = doc.Find(QStringLiteral("contexts")); contexts && contexts->IsTable()) {
        const TCDictionary& table = *contexts->AsTable();
        const TCValue* cs = table.Find(QStringLiteral("caseSensitive"));
        // Must come before the loop, since each context is created with the value of
        // CaseSensitive(). A missing key means false.
        SetCaseSensitive(cs ? cs->ToBoolean() : false);
        for (const auto& [key, value] : table.Entries()) {
            // Settings such as `caseSensitive` share this table with the contexts, so entries that
            // are not tables are skipped rather than treated as errors.
            if (!value.IsTable())
                continue;
            HighlightContextPtr context = HighlightContext::Create(Owner(), CaseSensitive(), true, self);
            context->LoadFromTOML(key, *value.AsTable(), false, QString());
            AddContext(context);
        }
        // Catches a `contexts` table holding nothing but settings. Placeholders are loaded later,
        // so they cannot satisfy this check.
        if (AllContexts().empty())
            throw InvalidArgumentException(QStringLiteral("Expected at least one context within the `contexts` table."));
    }

    if (const TCValue* placeholders = doc.Find(QStringLiteral("placeholders"));
        placeholders && placeholders->IsTable()) {
        for (const auto& [key, value] : placeholders->AsTable()->Entries()) {
            if (!value.IsTable())
                continue;
            // Placeholders are created case-insensitive whatever the definition's own setting, and
            // loaded with the flag that is false for ordinary contexts.
            HighlightContextPtr context = HighlightContext::Create(Owner(), false, false, self);
            context->LoadFromTOML(key, *value.AsTable(), true, QString());
            AddContext(context);
        }
    }

    AddBlankSpaceContext();

    // Contexts that embed this very definition get its contexts, held
    // weakly so the graph may loop without keeping itself alive.
    for (const HighlightContextPtr& target : ContextsToSelfReference())
        for (const HighlightContextPtr& c : Contexts())
            target->AddSubContext(c, true);

    // Every pattern is compiled once, here, not while highlighting; one
    // that does not compile is reported now instead of never matching.
    if (!ContextRegex().isValid()) {
        // The combined expression does not say which context broke it, so each pattern is compiled
        // alone to let the error name its context.
        for (const HighlightContextPtr& c : AllContexts())
            RequireValid(QRegularExpression(c->ContextSearchPattern()), QLatin1Char('`') + c->Name() + QLatin1Char('`'));
        // Reached when every context's pattern passes on its own but the combined expression still
        // does not compile.
        RequireValid(ContextRegex(), QStringLiteral("the definition"));
    }
    // Runs last, once all contexts and their self-references are in place.
    for (const HighlightContextPtr& c : AllContexts())
        c->PrepareSearches();
}

// Loads into this existing object and lets parse and load errors through unchanged, whereas
// FromTOMLFile creates a new definition and prefixes them.
void HighlightDefinition::LoadFromTOMLFile(const QString& path)
{
    if (path.isEmpty())
        throw InvalidArgumentException(QStringLiteral("Cannot load definition file (file is Nil)."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw InvalidArgumentException(QStringLiteral("Cannot open the syntax definition file for reading."));
    const QByteArray bytes = file.readAll();
    // readAll() has no failure result of its own and may return only part of the data, so the
    // file's error state is checked before parsing.
    if (file.error() != QFileDevice::NoError)
        throw InvalidArgumentException(QStringLiteral("Cannot open the syntax definition file for reading."));
    LoadDocument(*TomlCodec::ParseTOML(bytes));
}

std::shared_ptr<HighlightDefinition> HighlightDefinition::FromTOMLFile(const QString& path, IEditor* owner)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        throw InvalidArgumentException(QStringLiteral("Cannot load a non-existent definition file."));
    // A folder passes the existence test above, so it needs its own check to get a fitting
    // message.
    if (info.isDir())
        throw InvalidArgumentException(QStringLiteral("Expected a definition file instead got a folder."));
    if (!owner)
        throw InvalidArgumentException(QStringLiteral("The owning editor cannot be Nil."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw InvalidArgumentException(QStringLiteral("Unable to read the TOML contents of the definition file (")
                                       + file.errorString() + QStringLiteral(")."));
    const QByteArray bytes = file.readAll();
    file.close();
    // Create returns the definition in a shared_ptr, which LoadDocument needs in order to hand the
    // definition to its contexts.
    auto definition = Create(owner);
    try {
        definition->LoadDocument(*TomlCodec::ParseTOML(bytes));
    } catch (const RuntimeException& e) {
        // Syntax errors in the TOML and errors in its content both end up here and get the same
        // prefix. The half-loaded definition is not returned.
        throw InvalidArgumentException(QStringLiteral("Invalid syntax definition file: ") + e.Message());
    }
    return definition;
}

} // namespace SyntaxArea
