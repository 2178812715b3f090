#pragma once
// One token rule of a language definition: a start/end region, a single
// regular expression, keywords, several expressions, or a container that
// is found through its sub-contexts.
#include "editor/syntax/TokenStyle.h"
#include "editor/text/Highlighting.h"
#include "editor/text/IEditor.h"
#include "editor/toml/TCTypes.h"

#include <QRegularExpression>
#include <QStringList>
#include <memory>
#include <vector>

namespace SyntaxArea {

class HighlightDefinition;
class CodePointMap;
using HighlightDefinitionRef = std::shared_ptr<HighlightDefinition>;

// The pattern by which whitespace contexts find one blank, tab or line end.
inline const QString& WhitespacePattern()
{
    static const QString p = QStringLiteral("([ ]|\\t|\\x0A|(?:\\x0D\\x0A?))");
    return p;
}
inline const QString& WhitespaceContextName()
{
    static const QString n = QStringLiteral("fieldwhitespace");
    return n;
}

// The line being highlighted: its UTF-16 text and code-point positions.
struct LineText {
    const QString& Text;
    const CodePointMap& Map;
    // DontCheckSubjectStringMatchOption once the text is known to be valid
    // UTF-16: the check would otherwise run over the rest of the line at
    // every match.
    QRegularExpression::MatchOptions MatchOptions = QRegularExpression::NoMatchOption;
};

class HighlightContext : public std::enable_shared_from_this<HighlightContext> {
public:
    // Throws Gearloft::InvalidArgumentException "A highlight context must be
    // owned by a syntax definition." when definition is null.
    static HighlightContextPtr Create(IEditor* owner, bool caseSensitive, bool addWhitespaceContext,
                                      const HighlightDefinitionRef& definition);
    // Use Create; public only for make_shared.
    HighlightContext(IEditor* owner, bool caseSensitive, const HighlightDefinitionRef& definition);
    ~HighlightContext();

    bool IsPlaceholder = false;
    QStringList Keywords;
    QStringList Regexes;
    std::vector<qint64> SubExpressionIndex;
    qint64 SubExpressionCount = 0;

    bool Enabled() const { return mEnabled; }
    void SetEnabled(bool value) { mEnabled = value; }
    QString EndRegEx() const { return mEndPattern; }
    // Empty text removes the end pattern.
    void SetEndRegEx(const QString& pattern);
    QString EntryRegEx() const { return mEntryRegex; }
    void SetEntryRegEx(const QString& pattern) { mEntryRegex = pattern; }
    QString Fallback() const { return mFallback; }
    void SetFallback(const QString& name) { mFallback = name; }
    QString Name() const { return mName; }
    void SetName(const QString& name) { mName = name; }
    QString StartRegEx() const { return mStartRegex; }
    void SetStartRegEx(const QString& pattern) { mStartRegex = pattern; }
    HighlightDefinitionRef MySyntax() const { return mMySyntax.lock(); }
    IEditor* Owner() const { return IEditor::Resolve(mOwner); }
    // Null keeps the previous editor.
    void SetOwner(IEditor* editor);
    HighlightContextPtr ParentContext() const { return mParentContext.lock(); }
    void SetParentContext(const HighlightContextPtr& context) { mParentContext = context; }
    HighlightContextPtr PlaceholderContextDef() const { return mPlaceholderContextDef; }
    // Set once; adds the placeholder as the last sub-context and hands it on.
    void SetPlaceholderContextDef(const HighlightContextPtr& placeholder);
    // Case sensitivity of the search for this context's sub-contexts.
    bool ScannerCaseSensitive() const { return mScannerCaseSensitive; }
    void SetScannerCaseSensitive(bool value) { mScannerCaseSensitive = value; }
    bool IsWhitespace() const { return mName.compare(WhitespaceContextName(), Qt::CaseInsensitive) == 0; }

    void AddKeyword(const QString& keyword);
    void AddRegEx(const QString& pattern);
    // A weak sub-context (a context of the same definition added for
    // self-reference) does not keep its target alive, so such graphs can
    // have cycles without leaking.
    void AddSubContext(const HighlightContextPtr& sub, bool weak = false);
    size_t SubContextCount() const { return mSubContexts.size(); }
    // Null for a weak sub-context whose target is gone.
    HighlightContextPtr SubContextAt(size_t index) const;
    std::vector<HighlightContextPtr> SubContexts() const;
    // Enabled sub-contexts other than the whitespace context.
    std::vector<HighlightContextPtr> Contexts() const;
    // How the context is found.
    QString ContextSearchPattern();
    // The inner pattern: one capture group per sub-context.
    QString SearchPattern() const { return mSearchPattern; }
    QString SubContextPattern();
    void ListKeywords(QStringList& list);

    // Reads a context table; throws Gearloft::InvalidArgumentException.
    void LoadFromTOML(const QString& name, const TomlCodec::TCDictionary& table, bool isPlaceholder,
                      const QString& defaultFallback);

    // Writes the segments of this context's region. text is the searched
    // text (the line or the enclosing region), which starts at textBase in
    // the line; the match is at localStart with matchLength (UTF-16 units).
    // searchCaseSensitive is the case sensitivity of the object that found
    // the match. On return searchEnd is where the search goes on in text.
    // True when a start/end region runs to the end of text.
    bool Highlight(const LineText& line, QStringView text, qsizetype textBase, qsizetype localStart,
                   qsizetype matchLength, bool searchCaseSensitive, SegmentList& segments,
                   PlaceholderList& placeholders, qsizetype& searchEnd, int depth = 0);

    // Regions nested deeper than this are written without looking inside.
    static constexpr int MaxNesting = 32;

    // Compiles the search objects of this context and everything below it,
    // so highlighting threads only read them.
    void PrepareSearches();

    // The style of this context's text (throws NilObjectException without
    // an editor or a style).
    TokenStylePtr Style() const;

private:
    void FixSubExpressionCount(const QString& pattern);
    const QRegularExpression& Scanner();
    const QRegularExpression& EndSearch(bool caseSensitive);
    void WriteSegment(const LineText& line, qsizetype start, qsizetype end, const TokenStyle& style,
                      SegmentList& segments) const;

    struct SubEntry {
        HighlightContextPtr Strong;
        std::weak_ptr<HighlightContext> Weak;
    };
    std::vector<SubEntry> mSubContexts;
    QString mContextPattern;
    bool mEnabled = true;
    QString mEndPattern;
    QRegularExpression mEndCaseless;
    QRegularExpression mEndCaseSensitive;
    QString mEntryRegex;
    QString mFallback;
    std::weak_ptr<HighlightDefinition> mMySyntax;
    QString mName;
    EditorRef mOwner;
    std::weak_ptr<HighlightContext> mParentContext;
    HighlightContextPtr mPlaceholderContextDef;
    QRegularExpression mScanner;
    QString mScannerPattern; // pattern mScanner was built from
    bool mScannerCaseSensitive = false;
    bool mScannerBuiltCaseSensitive = false;
    bool mScannerBuilt = false;
    QString mSearchPattern;
    QString mStartRegex;
    QString mSubContextPattern;
    bool mVisiting = false; // cycle guard for the pattern and keyword walks
};

} // namespace SyntaxArea
