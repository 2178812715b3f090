#pragma once
// A language definition bound to one editor: its contexts joined into one
// combined regular expression, its code blocks, line-continuation marker
// and document symbols, loaded from a definition document (TOML).
#include "editor/syntax/HighlightContext.h"
#include "editor/syntax/SemanticVersion.h"
#include "editor/text/Highlighting.h"
#include "editor/text/IEditor.h"

#include <QHash>
#include <QMetaType>
#include <QRegularExpression>
#include <memory>
#include <optional>
#include <vector>

namespace SyntaxArea {

// --- Code blocks ----------------------------------------------------------

struct BlockState {
    bool ChangeState = false;
    QString NewState;
};

struct BlockStartData {
    qint64 Indent = 0;
    BlockState State;
};

struct BlockEndData {
    RegExPtr BlockStartRegex; // ties a closing line to its opening line
    BlockState State;
};

struct BlockStartDefinition {
    RegExPtr Scanner;
    BlockStartData Data;
    QString Name;
};

struct BlockEndDefinition {
    RegExPtr Scanner;
    BlockEndData Data;
    QString Name;
};

// --- Document symbols -----------------------------------------------------

struct SymbolsDefinition {
    QString EntryRegex;
    QString LTrim;
    QString RTrim;
    QString Type;
};

struct DocumentSymbol {
    DocumentSymbol() = default;
    DocumentSymbol(QString name, qint64 offset, QString type)
        : Name(std::move(name)), Offset(offset), Type(std::move(type)) {}
    QString Name;
    qint64 Offset = 0; // code points before the match in the scanned text
    QString Type;
};

// --- The definition -------------------------------------------------------

class HighlightDefinition : public IHighlightDefinition, public std::enable_shared_from_this<HighlightDefinition> {
public:
    static std::shared_ptr<HighlightDefinition> Create(IEditor* owner);
    // Use Create: contexts refer back to the definition weakly.
    explicit HighlightDefinition(IEditor* owner);
    ~HighlightDefinition() override;

    // The engine's own version, 2.0.0.
    static const SemanticVersion& EngineVersion();

    QString Name;
    SemanticVersionPtr Version; // null when the document gives none

    bool CaseSensitive() const { return mCaseSensitive; }
    void SetCaseSensitive(bool value);
    IEditor* Owner() const { return IEditor::Resolve(mOwner); }
    // Null keeps the previous editor.
    void SetOwner(IEditor* editor);
    // The editor's text colour; NilObjectException without an editor.
    Color DefaultColor() const;

    // Switch contexts by name (letter case ignored); an unknown name throws
    // Gearloft::InvalidArgumentException.
    bool ContextEnabled(const QString& name) const;
    void SetContextEnabled(const QString& name, bool value);
    // Enabled contexts other than the whitespace context.
    std::vector<HighlightContextPtr> Contexts() const;
    const std::vector<HighlightContextPtr>& AllContexts() const { return mSubContexts; }
    QStringList Keywords() const;

    void AddContext(const HighlightContextPtr& context);
    void AddBlankSpaceContext();
    HighlightContextPtr PlaceholderContextDef() const { return mPlaceholderContextDef; }
    // Contexts that embed this same definition (filled when loading).
    void RegisterSelfReference(const HighlightContextPtr& context);
    const std::vector<HighlightContextPtr>& ContextsToSelfReference() const { return mContextsToSelfReference; }

    // Combined pattern and group bookkeeping (read-only views).
    QString CombinedPattern() const { return mCombinedPattern; }
    const std::vector<qint64>& SubExpressionIndex() const { return mSubExpressionIndex; }
    qint64 SubExpressionCount() const { return mSubExpressionCount; }

    // Line highlighting (IHighlightDefinition). Of a line longer than
    // kMaxHighlightedLength code points only the first kMaxHighlightedLength
    // are highlighted; the rest is one plain run in the default colour, and
    // the context returned is the one open at the cut.
    static constexpr qint64 kMaxHighlightedLength = 32768;
    HighlightContextPtr Highlight(TextView text, SegmentList& segments, PlaceholderList& placeholders,
                                  const HighlightContextPtr& openContext) override;
    // kMaxHighlightedLength and DefaultColor(), for TextLine.
    qint64 HighlightLimit() const override { return kMaxHighlightedLength; }
    Color PlainTextColor() const override { return DefaultColor(); }
    // The same for UTF-16 text.
    HighlightContextPtr Highlight(const QString& text, SegmentList& segments, PlaceholderList& placeholders,
                                  const HighlightContextPtr& openContext);

    // Document symbols: null when nothing is found, else name -> DocumentSymbol.
    // Only the first kMaxHighlightedLength code points of a text are scanned.
    SymbolDictionaryPtr ScanSymbols(TextView text) override;
    SymbolDictionaryPtr ScanSymbols(const QString& text);
    const std::vector<SymbolsDefinition>& Symbols() const { return mSymbols; }
    QString SymbolPattern() const { return mSymbolPattern; }
    const std::vector<qint64>& SymbolIndex() const { return mSymbolIndex; }
    qint64 SymbolCount() const { return mSymbolCount; }
    void AddSymbol(const SymbolsDefinition& symbol);

    // Code blocks and line continuation.
    qint64 IsBlockStart(TextView text, const QString& stateIn, QString& stateOut, RegExPtr& rule) override;
    bool IsBlockEnd(TextView text, const QString& stateIn, QString& stateOut, RegExPtr& rule) override;
    qint64 IsBlockStart(const QString& text, const QString& condition, QString& state, RegExPtr& rule);
    bool IsBlockEnd(const QString& text, const QString& condition, QString& state, RegExPtr& rule);
    qint64 IsLineContinuation(const QString& text);
    qint64 IsLineContinuation(TextView text);
    bool SupportsCodeBlocks() const;

    // Loading. Each throws on the first problem (see the messages in the
    // implementation); a failed load leaves the definition unusable.
    void LoadFromTOML(const QString& text);
    // The same for a document already parsed (it is only read).
    void LoadDocument(const TomlCodec::TCDictionary& doc);
    void LoadFromTOMLFile(const QString& path);
    static std::shared_ptr<HighlightDefinition> FromTOMLFile(const QString& path, IEditor* owner);

    static QString Bool2YN(bool value) { return value ? QStringLiteral("yes") : QStringLiteral("no"); }
    static bool YN2Bool(const QString& text) { return text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0; }

private:
    void RefreshSearchString();
    void ParseTOMLBlock(const QString& name, const TomlCodec::TCDictionary* table);
    void ParseLineContinuationMarkerTable(const TomlCodec::TCDictionary* document);
    void ParseTOMLSymbol(const QString& name, const TomlCodec::TCDictionary& table);
    const QRegularExpression& ContextRegex();

    QHash<QString, std::vector<BlockEndDefinition>> mBlockEndDef;     // by end condition (case folded)
    QHash<QString, std::vector<BlockStartDefinition>> mBlockStartDef; // by start condition (case folded)
    std::vector<HighlightContextPtr> mContextsToSelfReference;
    std::optional<std::pair<RegExPtr, qint64>> mLineContinuationDef;
    bool mCaseSensitive = false;
    QString mCombinedPattern;
    QRegularExpression mContextRegex;
    bool mContextRegexDirty = true;
    EditorRef mOwner;
    HighlightContextPtr mPlaceholderContextDef;
    std::vector<HighlightContextPtr> mSubContexts;
    qint64 mSubExpressionCount = 0;
    std::vector<qint64> mSubExpressionIndex;
    QRegularExpression mSymbolRegex;
    qint64 mSymbolCount = 0;
    std::vector<qint64> mSymbolIndex;
    QString mSymbolPattern;
    std::vector<SymbolsDefinition> mSymbols;
};

} // namespace SyntaxArea

Q_DECLARE_METATYPE(SyntaxArea::DocumentSymbol)
