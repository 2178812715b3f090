// The definition as a whole: contexts, the combined pattern and line
// highlighting.
#include "editor/syntax/HighlightDefinition.h"

#include <algorithm>

#include "editor/syntax/SyntaxUtil.h"
#include "editor/text/LineManager.h"

#include <optional>

namespace SyntaxArea {

using Gearloft::InvalidArgumentException;

// Joins a language's contexts into one regular expression and uses it to split lines into coloured
// segments and placeholders. AddContext collects the contexts; RefreshSearchString then rebuilds
// the combined pattern together with the table that leads from capture group numbers back to
// contexts, and marks the compiled expression stale. ContextRegex recompiles it when the next line
// is highlighted. Highlight walks a line match by match, lets the matching context write its
// region and fills the gaps with the default colour. A context still open at the end of the line
// is returned, to be passed in as openContext for the line that follows.
std::shared_ptr<HighlightDefinition> HighlightDefinition::Create(IEditor* owner)
{
    return std::make_shared<HighlightDefinition>(owner);
}

HighlightDefinition::HighlightDefinition(IEditor* owner)
{
    SetOwner(owner);
}

HighlightDefinition::~HighlightDefinition() = default;

const SemanticVersion& HighlightDefinition::EngineVersion()
{
    static const SemanticVersion version(2, 0, 0);
    return version;
}

// Only a weak reference is stored, so Owner() can turn null later and its users here have to test
// for that.
void HighlightDefinition::SetOwner(IEditor* editor)
{
    if (editor)
        mOwner = editor->WeakRef();
}

void HighlightDefinition::SetCaseSensitive(bool value)
{
    // The combined expression may be in use by a highlighting thread.
    IEditor* editor = Owner();
    // The optional keeps the lock until the method returns, and stays empty when there is no
    // editor or no line store to lock.
    std::optional<LinesLock> guard;
    if (editor && editor->PrivateLines())
        guard.emplace(*editor->PrivateLines());
    mCaseSensitive = value;
    // Case sensitivity is an option of the compiled expression and not part of the pattern text,
    // so recompiling is enough and the group numbers stay valid.
    mContextRegexDirty = true;
}

Color HighlightDefinition::DefaultColor() const
{
    IEditor* editor = Owner();
    if (!editor)
        throw Gearloft::NilObjectException(QStringLiteral("The highlight definition has no editor."));
    return editor->TextColor();
}

namespace {
// Being noreturn, this lets ContextEnabled end without a return value after its loop.
[[noreturn]] void NoSuchContext(const QString& name)
{
    throw InvalidArgumentException(QStringLiteral("Could not find a context named `") + name
                                   + QStringLiteral("` in highlight definition."));
}
} // namespace

bool HighlightDefinition::ContextEnabled(const QString& name) const
{
    for (const HighlightContextPtr& c : mSubContexts)
        if (c->Name().compare(name, Qt::CaseInsensitive) == 0)
            return c->Enabled();
    NoSuchContext(name);
}

void HighlightDefinition::SetContextEnabled(const QString& name, bool value)
{
    // The combined expression may be in use by a highlighting thread.
    IEditor* editor = Owner();
    // RefreshSearchString changes the group table at once, but the expression is compiled only at
    // the next ContextRegex call. A line being matched in between would look up old group numbers
    // in the new table.
    std::optional<LinesLock> guard;
    if (editor && editor->PrivateLines())
        guard.emplace(*editor->PrivateLines());
    for (const HighlightContextPtr& c : mSubContexts) {
        if (c->Name().compare(name, Qt::CaseInsensitive) == 0) {
            // An unchanged value skips the rebuild and the recompilation it causes. Of several
            // contexts with the same name, only the first is switched.
            if (c->Enabled() != value) {
                c->SetEnabled(value);
                RefreshSearchString();
            }
            return;
        }
    }
    NoSuchContext(name);
}

std::vector<HighlightContextPtr> HighlightDefinition::Contexts() const
{
    std::vector<HighlightContextPtr> list;
    for (const HighlightContextPtr& c : mSubContexts)
        if (!c->IsWhitespace() && c->Enabled())
            list.push_back(c);
    return list;
}

QStringList HighlightDefinition::Keywords() const
{
    QStringList list;
    // Disabled contexts are asked too. The sort below is case-sensitive, so "Zeta" comes before
    // "alpha".
    for (const HighlightContextPtr& c : mSubContexts)
        c->ListKeywords(list);
    list.sort();
    return list;
}

void HighlightDefinition::RegisterSelfReference(const HighlightContextPtr& context)
{
    if (context && std::find(mContextsToSelfReference.begin(), mContextsToSelfReference.end(), context)
                       == mContextsToSelfReference.end())
        mContextsToSelfReference.push_back(context);
}

// Order matters: the contexts become alternatives of one expression, and where two could match at
// the same position, the one added first wins. A null context is ignored.
void HighlightDefinition::AddContext(const HighlightContextPtr& context)
{
    if (!context)
        return;
    context->SetOwner(Owner());
    mSubContexts.push_back(context);
    if (context != mPlaceholderContextDef)
        context->SetPlaceholderContextDef(mPlaceholderContextDef);
    ++mSubExpressionCount;
    // This entry keeps the table as long as mSubContexts, which RefreshSearchString relies on when
    // it writes by index. That call also recomputes the number stored here and the running count.
    mSubExpressionIndex.push_back(mSubExpressionCount);
    mSubExpressionCount += CountCaptureGroups(context->ContextSearchPattern());
    RefreshSearchString();
}

void HighlightDefinition::AddBlankSpaceContext()
{
    // shared_from_this needs a definition already held by a shared_ptr, so this cannot be called
    // from the constructor.
    HighlightContextPtr ws = HighlightContext::Create(Owner(), false, false, shared_from_this());
    // The pattern has to be set before AddContext, which builds the combined expression from it
    // straight away. The name is what makes Contexts() leave this context out.
    ws->SetEntryRegEx(WhitespacePattern());
    ws->SetName(WhitespaceContextName());
    AddContext(ws);
}

// Wraps each enabled context's pattern in a group of its own and records that group's number. If
// the first pattern has 2 groups, its wrapper is group 1 and its own groups are 2 and 3, so the
// second context gets 4.
void HighlightDefinition::RefreshSearchString()
{
    QString pattern;
    qint64 running = 0;
    for (size_t i = 0; i < mSubContexts.size(); ++i) {
        const HighlightContextPtr& c = mSubContexts[i];
        if (!c->Enabled()) {
            mSubExpressionIndex[i] = 0; // no group leads to a disabled context
            continue;
        }
        const QString p = c->ContextSearchPattern();
        if (!pattern.isEmpty() || running > 0)
            pattern += QLatin1Char('|');
        pattern += QLatin1Char('(') + p + QLatin1Char(')');
        mSubExpressionIndex[i] = running + 1;
        running += 1 + CountCaptureGroups(p);
    }
    mSubExpressionCount = running;
    mCombinedPattern = pattern;
    mContextRegexDirty = true;
}

// Compiles only when marked stale. The setters merely raise the flag, so a reference obtained here
// keeps its old expression until the next call.
const QRegularExpression& HighlightDefinition::ContextRegex()
{
    if (mContextRegexDirty) {
        mContextRegex = MakeRegex(mCombinedPattern, mCaseSensitive, true);
        mContextRegex.optimize();
        mContextRegexDirty = false;
    }
    return mContextRegex;
}

// ---------------------------------------------------------------------------
// Line highlighting

HighlightContextPtr HighlightDefinition::Highlight(TextView text, SegmentList& segments, PlaceholderList& placeholders,
                                                  const HighlightContextPtr& openContext)
{
    // text is the line plus one added CR.
    const qint64 cut = kMaxHighlightedLength;
    // The added CR is why one extra code point is allowed: 32768 characters plus CR still take the
    // normal path. The shortened head below has exactly that size, so it is handled in full as
    // well.
    if (static_cast<qint64>(text.size()) <= cut + 1)
        return Highlight(ToQString(text), segments, placeholders, openContext);

    // A very long line: highlight its start as if the line ended there, so
    // the expressions never run over a huge subject.
    Text head(text.substr(0, static_cast<size_t>(cut)));
    head.push_back(CR);
    // The lists may already hold entries from the caller; remembering their sizes confines the
    // removal and trimming below to what this call adds.
    const size_t firstSegment = segments.size();
    const size_t firstPlaceholder = placeholders.size();
    HighlightContextPtr result = Highlight(ToQString(head), segments, placeholders, openContext);
    // Drops what starts at or after the cut, such as a segment for the CR added to the head, since
    // the plain run at the end covers that range.
    auto pastCut = [cut](const auto& s) { return !s || s->Offset() >= cut; };
    segments.erase(std::remove_if(segments.begin() + static_cast<std::ptrdiff_t>(firstSegment), segments.end(), pastCut),
                   segments.end());
    placeholders.erase(std::remove_if(placeholders.begin() + static_cast<std::ptrdiff_t>(firstPlaceholder),
                                      placeholders.end(), pastCut),
                       placeholders.end());
    for (size_t i = firstSegment; i < segments.size(); ++i)
        if (segments[i]->EndOffset() > cut)
            segments[i]->SetLength(cut - segments[i]->Offset());
    // For a text of 40001 code points this run starts at 32768 and is 7233 long, so the segments
    // still reach the end of the text.
    segments.push_back(std::make_shared<TextSegment>(cut, static_cast<qint64>(text.size()) - cut, SegmentText,
                                                     DefaultColor(), Color(0xFF000000), false, false, false, false));
    return result;
}

HighlightContextPtr HighlightDefinition::Highlight(const QString& text, SegmentList& segments,
                                                  PlaceholderList& placeholders,
                                                  const HighlightContextPtr& openContext)
{
    const CodePointMap map(text);
    const QRegularExpression::MatchOptions options = QStringView(text).isValidUtf16()
                                                         ? QRegularExpression::DontCheckSubjectStringMatchOption
                                                         : QRegularExpression::NoMatchOption;
    const LineText line{text, map, options};
    const QRegularExpression& rx = ContextRegex();
    const qsizetype size = text.size();

    bool haveDefault = false;
    Color defaultColor = 0;
    // Takes UTF-16 positions and stores code points: after one character outside the BMP, position
    // 2 becomes offset 1. The colour is fetched on first use, so a line without plain text never
    // asks the editor for it.
    auto plain = [&](qsizetype from, qsizetype to) {
        if (!haveDefault) {
            defaultColor = DefaultColor();
            haveDefault = true;
        }
        const qint64 start = map.At(from);
        segments.push_back(std::make_shared<TextSegment>(start, map.At(to) - start, SegmentText, defaultColor,
                                                         Color(0xFF000000), false, false, false, false));
    };

    HighlightContextPtr open = openContext;
    QRegularExpressionMatch current;
    bool haveMatch = false;
    // With a context carried over, no search is made yet: that context goes first, with an empty
    // match at position 0.
    if (!open) {
        current = rx.match(text, 0, QRegularExpression::NormalMatch, options);
        haveMatch = current.hasMatch();
    }
    qsizetype pos = 0;
    HighlightContextPtr result;

    for (;;) {
        if (!open && !haveMatch) {
            if (pos < size)
                plain(pos, size);
            return result;
        }
        HighlightContextPtr context;
        qsizetype matchStart = 0;
        qsizetype matchLength = 0;
        if (!open) {
            // A wrapper group opens before the groups inside it, so the lowest group that took
            // part identifies the alternative. With wrappers at 1 and 4, a match of the second
            // gives 4. An empty combined pattern has no groups, and the rest of the line becomes
            // plain.
            const int group = LowestParticipatingGroup(current);
            auto it = std::find(mSubExpressionIndex.begin(), mSubExpressionIndex.end(), qint64(group));
            if (group < 1 || it == mSubExpressionIndex.end()) {
                if (pos < size)
                    plain(pos, size);
                return result;
            }
            context = mSubContexts[size_t(it - mSubExpressionIndex.begin())];
            // Disabled contexts have table entry 0, which no match reaches. This fires when
            // SetEnabled was called on a context directly, without the rebuild that
            // SetContextEnabled does.
            if (!context->Enabled())
                throw Gearloft::RuntimeException(QStringLiteral("The mContextRegex may not contain disabled contexts."));
            matchStart = current.capturedStart(0);
            matchLength = current.capturedLength(0);
        } else {
            context = open;
            open.reset();
        }

        if (matchStart > pos) {
            plain(pos, matchStart);
            pos = matchStart;
        }

        qsizetype searchPos = 0;
        if (!context->IsPlaceholder) {
            // True means the region ran to the end of the text, so the context is remembered as
            // the one left open.
            if (context->Highlight(line, text, 0, matchStart, matchLength, mCaseSensitive, segments, placeholders,
                                   searchPos))
                result = context;
        } else if (matchLength > 0) { // an empty placeholder has nothing to show
            const TokenStylePtr style = context->Style();
            // The highest group that took part marks the label. If <#name#> matches at offset 10
            // and its last group captures the name, the placeholder is 10 with length 8 and the
            // label 12 with length 4.
            const int labelGroup = HighestParticipatingGroup(current);
            const qint64 from = map.At(matchStart);
            const qint64 labelFrom = map.At(current.capturedStart(labelGroup));
            const qint64 labelTo = map.At(current.capturedEnd(labelGroup));
            // A style without a background colour gets the placeholder default.
            const Color back = style->BackColor == 0xFF000000u ? Color(0) : style->BackColor;
            auto placeholder = std::make_shared<TextPlaceholder>(from, map.At(matchStart + matchLength) - from,
                                                                 labelFrom, labelTo - labelFrom, style->TextColor,
                                                                 back, style->Bold, style->Italic,
                                                                 style->Underline, style->HasBackColor);
            // Both lists share one object, so shortening the segment at the cut of a long line
            // also shortens the placeholder.
            segments.push_back(placeholder);
            placeholders.push_back(placeholder);
            searchPos = matchStart + matchLength;
        } else {
            searchPos = matchStart;
        }
        // Set before the step below, so a character skipped after an empty match still lands in
        // the next plain run. An empty match at 3 resumes the search at 4, but the plain text
        // starts at 3.
        pos = searchPos;

        // After an empty match, step on one character so the line ends.
        if (haveMatch && matchLength == 0 && searchPos <= matchStart)
            searchPos = NextCodePoint(text, matchStart);
        // Stepping on from an empty match at the very end can pass the end of the text; clearing
        // haveMatch makes the next round write what is left and return.
        if (searchPos > size) {
            haveMatch = false;
            continue;
        }
        current = rx.match(text, searchPos, QRegularExpression::NormalMatch, options);
        haveMatch = current.hasMatch();
    }
}

} // namespace SyntaxArea
