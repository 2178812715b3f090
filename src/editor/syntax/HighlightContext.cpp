/*
 * Holds a tree of highlighting contexts and uses it to cut a line into styled segments.
 * LoadFromTOML fills a context from its table and adds the nested ones; AddSubContext joins their
 * patterns into one alternation, each in its own capture group. Highlight runs that alternation
 * over a region, finds the sub-context from the group that matched and lets it highlight its own
 * part in the same way. A definition can refer to itself, so the tree may contain loops: the walks
 * over it are cut short by mVisiting, and Highlight by a depth limit.
 */
#include "editor/syntax/HighlightContext.h"

#include "editor/syntax/HighlightDefinition.h"
#include "editor/syntax/SyntaxUtil.h"

namespace SyntaxArea {

using Gearloft::InvalidArgumentException;

HighlightContext::HighlightContext(IEditor* owner, bool caseSensitive, const HighlightDefinitionRef& definition)
    : mMySyntax(definition), mScannerCaseSensitive(caseSensitive)
{
    SetOwner(owner);
}

HighlightContext::~HighlightContext() = default;

HighlightContextPtr HighlightContext::Create(IEditor* owner, bool caseSensitive, bool addWhitespaceContext,
                                             const HighlightDefinitionRef& definition)
{
    // Throws before anything is made, so a context built through here starts out with a
    // definition.
    if (!definition)
        throw InvalidArgumentException(QStringLiteral("A highlight context must be owned by a syntax definition."));
    auto context = std::make_shared<HighlightContext>(owner, caseSensitive, definition);
    // The whitespace context is added first and so stands first in the alternation: where it and a
    // later sub-context match at the same position, whitespace wins.
    if (addWhitespaceContext) {
        auto ws = std::make_shared<HighlightContext>(context->Owner(), false, definition);
        ws->SetEntryRegEx(WhitespacePattern());
        ws->SetName(WhitespaceContextName());
        context->AddSubContext(ws);
    }
    return context;
}

// Null is ignored, so an owner once set cannot be removed this way. Only the editor's WeakRef is
// stored, and users of Owner() here allow for a null result.
void HighlightContext::SetOwner(IEditor* editor)
{
    if (editor)
        mOwner = editor->WeakRef();
}

// Compiles both case forms at once, because the case rule is known only when a search is made. An
// empty pattern clears both, and Highlight then treats the context as having no end.
void HighlightContext::SetEndRegEx(const QString& pattern)
{
    mEndPattern = pattern;
    if (pattern.isEmpty()) {
        mEndCaseless = QRegularExpression();
        mEndCaseSensitive = QRegularExpression();
        return;
    }
    // The end is searched with the case rule of whatever found the start.
    mEndCaseless = MakeRegex(pattern, false, true);
    mEndCaseSensitive = MakeRegex(pattern, true, true);
}

const QRegularExpression& HighlightContext::EndSearch(bool caseSensitive)
{
    return caseSensitive ? mEndCaseSensitive : mEndCaseless;
}

// Gives the placeholder to this context and everything below it. It reaches only sub-contexts
// already attached, so call it once the tree is complete. The first placeholder set stays; later
// calls do nothing.
void HighlightContext::SetPlaceholderContextDef(const HighlightContextPtr& placeholder)
{
    if (mPlaceholderContextDef)
        return;
    // Set before the recursion, so a context reached again through a loop returns at once instead
    // of recursing forever.
    mPlaceholderContextDef = placeholder;
    AddSubContext(placeholder);
    if (!placeholder)
        return;
    for (const HighlightContextPtr& sub : SubContexts())
        if (sub != placeholder)
            sub->SetPlaceholderContextDef(placeholder);
}

void HighlightContext::AddKeyword(const QString& keyword)
{
    // An empty entry would become an empty alternative in the joined pattern, which matches at any
    // word boundary without taking any text.
    if (!keyword.isEmpty())
        Keywords.append(keyword);
}

void HighlightContext::AddRegEx(const QString& pattern)
{
    if (!pattern.isEmpty())
        Regexes.append(pattern);
}

// Gives null for a weak entry whose context is gone. The index is the position in mSubContexts,
// the same as in SubExpressionIndex.
HighlightContextPtr HighlightContext::SubContextAt(size_t index) const
{
    const SubEntry& e = mSubContexts[index];
    return e.Strong ? e.Strong : e.Weak.lock();
}

// Leaves out expired weak entries, so positions in this list can differ from those in
// mSubContexts. Code that starts from a group number must use SubContextAt.
std::vector<HighlightContextPtr> HighlightContext::SubContexts() const
{
    std::vector<HighlightContextPtr> list;
    list.reserve(mSubContexts.size());
    for (size_t i = 0; i < mSubContexts.size(); ++i)
        if (HighlightContextPtr c = SubContextAt(i))
            list.push_back(std::move(c));
    return list;
}

void HighlightContext::AddSubContext(const HighlightContextPtr& sub, bool weak)
{
    if (!sub)
        return;
    // shared_from_this requires that a shared_ptr already holds this context, so sub-contexts
    // cannot be added in the constructor.
    sub->SetParentContext(shared_from_this());
    sub->SetOwner(Owner());
    if (weak)
        mSubContexts.push_back(SubEntry{nullptr, sub});
    else
        mSubContexts.push_back(SubEntry{sub, {}});
    ++SubExpressionCount;
    // Stores the number of the group that wraps this sub-context. From a count of 0, a first
    // pattern `\s` gets 1; a second, `\b(if|else)\b`, gets 2 and its inner group raises the count
    // to 3; a third gets 4. The list is then 1, 2, 4.
    SubExpressionIndex.push_back(SubExpressionCount);
    mSubContextPattern.clear();
    mContextPattern.clear();
    // The pattern is copied as it is now. Changing the sub-context afterwards does not update
    // mSearchPattern, so it must be fully set up before it is added.
    const QString pattern = sub->ContextSearchPattern();
    if (!mSearchPattern.isEmpty())
        mSearchPattern += QLatin1Char('|');
    mSearchPattern += QLatin1Char('(') + pattern + QLatin1Char(')');
    FixSubExpressionCount(pattern);
}

void HighlightContext::FixSubExpressionCount(const QString& pattern)
{
    SubExpressionCount += CountCaptureGroups(pattern);
}

std::vector<HighlightContextPtr> HighlightContext::Contexts() const
{
    std::vector<HighlightContextPtr> list;
    for (const HighlightContextPtr& sub : SubContexts())
        if (!sub->IsWhitespace() && sub->Enabled())
            list.push_back(sub);
    return list;
}

// The first source present wins: start, entry regex, keywords, regexes, then the sub-contexts. The
// last three are cached in mContextPattern, and adding a keyword or regex does not clear that
// cache, so add them before the pattern is first asked for.
QString HighlightContext::ContextSearchPattern()
{
    // A context met again on its own path (self-reference) never matches.
    if (mVisiting)
        return QStringLiteral("(?!)");
    if (!mStartRegex.isEmpty())
        return mStartRegex;
    if (!mEntryRegex.isEmpty())
        return mEntryRegex;
    if (!mContextPattern.isEmpty())
        return mContextPattern;
    if (!Keywords.isEmpty()) {
        // `if` and `else` give `\b(if|else)\b`. The entries go in as regex text, and the group
        // they add is counted by the parent's FixSubExpressionCount.
        mContextPattern = QStringLiteral("\\b(") + Keywords.join(QLatin1Char('|')) + QStringLiteral(")\\b");
        return mContextPattern;
    }
    if (!Regexes.isEmpty()) {
        mContextPattern = QLatin1Char('(') + Regexes.join(QLatin1Char('|')) + QLatin1Char(')');
        return mContextPattern;
    }
    mContextPattern = SubContextPattern();
    return mContextPattern;
}

QString HighlightContext::SubContextPattern()
{
    if (!mSubContextPattern.isEmpty())
        return mSubContextPattern;
    if (mSubContexts.empty())
        return {};
    // While this is set, a sub-context that leads back here receives `(?!)`, an alternative that
    // never matches, so the recursion ends and the pattern stays valid.
    mVisiting = true;
    QString pattern = QStringLiteral("(");
    bool first = true;
    for (const HighlightContextPtr& sub : SubContexts()) {
        if (!first)
            pattern += QLatin1Char('|');
        first = false;
        pattern += sub->ContextSearchPattern();
    }
    pattern += QLatin1Char(')');
    mVisiting = false;
    mSubContextPattern = pattern;
    return pattern;
}

// Appends to the list without clearing it or removing duplicates. The flag stops loops only, so a
// context reached by two separate paths is listed twice.
void HighlightContext::ListKeywords(QStringList& list)
{
    if (mVisiting)
        return;
    list += Keywords;
    mVisiting = true;
    for (const HighlightContextPtr& sub : SubContexts())
        sub->ListKeywords(list);
    mVisiting = false;
}

// ---------------------------------------------------------------------------
// Context tables

void HighlightContext::LoadFromTOML(const QString& name, const TomlCodec::TCDictionary& table, bool isPlaceholder,
                                    const QString& defaultFallback)
{
    // Keys already handled, so that the last loop does not take them for nested contexts.
    QStringList recorded;
    mName = name;
    IsPlaceholder = isPlaceholder;

    // Read before the nested tables, since they are created with this context's case rule.
    if (const auto* v = table.Find(QStringLiteral("caseSensitive"))) {
        SetScannerCaseSensitive(v->ToBoolean());
        recorded << QStringLiteral("caseSensitive");
    }
    if (const auto* v = table.Find(QStringLiteral("fallback"))) {
        mFallback = v->ToText();
        recorded << QStringLiteral("fallback");
    } else {
        // Each level hands its own fallback down, so a nested context without the key takes the
        // nearest one set above it.
        mFallback = defaultFallback;
    }
    if (const auto* v = table.Find(QStringLiteral("enabled"))) {
        mEnabled = v->ToBoolean();
        recorded << QStringLiteral("enabled");
    } else {
        mEnabled = true;
    }

    if (!isPlaceholder) {
        IEditor* editor = Owner();
        const auto* v = table.Find(QStringLiteral("extension"));
        if (v && editor && editor->EnableDefinitionExtensions()) {
            const QString ext = v->ToText();
            HighlightDefinitionRef mine = MySyntax();
            if (mine && ext.compare(mine->Name, Qt::CaseInsensitive) == 0) {
                // A definition naming itself is only registered at this point; no sub-context is
                // added here.
                mine->RegisterSelfReference(shared_from_this());
            } else if (HighlightDefinitionRef other = editor->RaiseRequestDefinitionExtension(ext)) {
                // Extension contexts are added before this table's own nested ones, so they win
                // where both match at the same position. An extension the editor cannot supply is
                // passed over without an error.
                for (const HighlightContextPtr& c : other->Contexts())
                    AddSubContext(c);
            }
            recorded << QStringLiteral("extension");
        }
    }

    // A context is found by `regex`, by `start` with `end`, or by `keywords`. All are looked up
    // first so each branch can reject a mixture; `regexes` is outside this rule.
    const bool hasStart = table.HasKey(QStringLiteral("start"));
    const bool hasEnd = table.HasKey(QStringLiteral("end"));
    const bool hasRegex = table.HasKey(QStringLiteral("regex"));
    const bool hasKeywords = table.HasKey(QStringLiteral("keywords"));
    const QString tableName = QStringLiteral("The TOML table `") + name + QStringLiteral("` has the ");

    if (hasRegex) {
        if (hasStart || hasEnd || hasKeywords)
            throw InvalidArgumentException(tableName
                                           + QStringLiteral(" `regex` key. Unexpected `start`, `end` or `keywords` key."));
        mEntryRegex = table.Value(QStringLiteral("regex")).ToText();
        recorded << QStringLiteral("regex");
    }
    if (hasStart) {
        if (!hasEnd)
            throw InvalidArgumentException(QStringLiteral("The TOML table for `") + name
                                           + QStringLiteral("` is missing the `end` key."));
        if (hasRegex || hasKeywords)
            throw InvalidArgumentException(tableName
                                           + QStringLiteral(" `start` key. Unexpected `regex` and/or `keywords` key."));
        mStartRegex = table.Value(QStringLiteral("start")).ToText();
        SetEndRegEx(table.Value(QStringLiteral("end")).ToText());
        recorded << QStringLiteral("start") << QStringLiteral("end");
    }
    if (hasKeywords) {
        if (hasStart || hasEnd || hasRegex)
            throw InvalidArgumentException(tableName
                                           + QStringLiteral(" `keywords` key. Unexpected `start`, `end` or `regex` key."));
        const TomlCodec::TCValue& v = table.Value(QStringLiteral("keywords"));
        if (!v.IsArray())
            throw InvalidArgumentException(
                QStringLiteral("Expected a string array as the value of the `keywords` key in the `") + name
                + QStringLiteral("` context definition."));
        for (const TomlCodec::TCValue& k : *v.AsArray())
            AddKeyword(k.ToText());
        recorded << QStringLiteral("keywords");
    }
    if (const auto* v = table.Find(QStringLiteral("regexes"))) {
        if (!v->IsArray())
            throw InvalidArgumentException(
                QStringLiteral("Expected a string array as the value of the `regexes` key in the `") + name
                + QStringLiteral("` context definition."));
        for (const TomlCodec::TCValue& r : *v->AsArray())
            AddRegEx(r.ToText());
        recorded << QStringLiteral("regexes");
    }

    if (isPlaceholder)
        return;
    for (const auto& [key, value] : table.Entries()) {
        // Unknown keys with plain values are passed over without an error; only tables become
        // contexts.
        if (recorded.contains(key) || !value.IsTable())
            continue;
        HighlightContextPtr nested = Create(Owner(), mScannerCaseSensitive, true, MySyntax());
        // Must come before AddSubContext, which copies the nested pattern as it stands.
        nested->LoadFromTOML(key, *value.AsTable(), false, mFallback);
        AddSubContext(nested);
    }
}

// ---------------------------------------------------------------------------
// Highlighting a region

TokenStylePtr HighlightContext::Style() const
{
    IEditor* editor = Owner();
    if (!editor)
        throw Gearloft::NilObjectException(QStringLiteral("The highlight context has no editor."));
    TokenStylePtr style;
    HighlightContextPtr parent = ParentContext();
    // Whitespace inside a context takes the parent's style, so a background or underline runs on
    // between words.
    if (IsWhitespace() && parent)
        style = editor->StyleForToken(parent->Name(), QString());
    else if (IsPlaceholder)
        style = editor->StyleForToken(mName, QString());
    else
        style = editor->StyleForToken(mName, mFallback);
    // Callers may dereference the result without a test, since a missing style throws.
    if (!style)
        throw Gearloft::NilObjectException(QStringLiteral("The editor has no token style."));
    return style;
}

// Compiles the searches of the whole tree ahead of use, so a bad pattern is reported with its
// context's name instead of turning up during highlighting. Scanner() keeps what it builds here
// for Highlight.
void HighlightContext::PrepareSearches()
{
    if (mVisiting)
        return;
    if (!mSearchPattern.isEmpty())
        RequireValid(Scanner(), QStringLiteral("the sub-contexts of `") + mName + QLatin1Char('`'));
    if (!mEndPattern.isEmpty())
        RequireValid(mEndCaseless, QStringLiteral("the end of `") + mName + QLatin1Char('`'));
    mVisiting = true;
    for (const HighlightContextPtr& sub : SubContexts())
        sub->PrepareSearches();
    mVisiting = false;
}

// Compiled on first need and kept. AddSubContext only lengthens mSearchPattern, so the next call
// after it compiles anew, as does a changed case rule.
const QRegularExpression& HighlightContext::Scanner()
{
    if (!mScannerBuilt || mScannerBuiltCaseSensitive != mScannerCaseSensitive
        || mScannerPattern.compare(mSearchPattern, Qt::CaseInsensitive) != 0) {
        mScanner = MakeRegex(mSearchPattern, mScannerCaseSensitive, true);
        mScanner.optimize();
        mScannerPattern = mSearchPattern;
        mScannerBuiltCaseSensitive = mScannerCaseSensitive;
        mScannerBuilt = true;
    }
    return mScanner;
}

void HighlightContext::WriteSegment(const LineText& line, qsizetype start, qsizetype end, const TokenStyle& style,
                                    SegmentList& segments) const
{
    const qint64 from = line.Map.At(start);
    // Both ends go through the map and the length is their difference, so it is in the map's units
    // rather than in QString positions.
    segments.push_back(std::make_shared<TextSegment>(from, line.Map.At(end) - from, SegmentText, style.TextColor,
                                                     style.BackColor, style.Bold, style.Italic, style.Underline,
                                                     style.HasBackColor));
}

bool HighlightContext::Highlight(const LineText& line, QStringView text, qsizetype textBase, qsizetype localStart,
                                 qsizetype matchLength, bool searchCaseSensitive, SegmentList& segments,
                                 PlaceholderList& placeholders, qsizetype& searchEnd, int depth)
{
    // 1. The region.
    bool open = false;
    qsizetype regionEnd = localStart + matchLength;
    if (!mStartRegex.trimmed().isEmpty() && !mEndPattern.isEmpty()) {
        // The search begins after the start match, so the start cannot serve as its own end. For
        // `"ab"` with a quote at both ends, it begins at 1, finds the end at 3 and puts regionEnd
        // at 4. As `text` is the parent's region, a nested context cannot run past its parent.
        const QRegularExpressionMatch end = EndSearch(searchCaseSensitive).match(text, localStart + matchLength, QRegularExpression::NormalMatch, line.MatchOptions);
        if (end.hasMatch()) {
            regionEnd = end.capturedEnd(0);
        } else {
            regionEnd = text.size();
            open = true;
        }
    }
    // Set before any return, because the caller resumes its scan from here.
    searchEnd = regionEnd;

    // 2. Its style.
    const TokenStylePtr stylePtr = Style();
    const TokenStyle& style = *stylePtr;
    // Offsets are relative to `text`, which starts at textBase in the line. With textBase 10,
    // localStart 4 and regionEnd 9, the region covers 14 to 19 of the line.
    const qsizetype absStart = textBase + localStart;
    const qsizetype absEnd = textBase + regionEnd;
    const QStringView region = text.mid(localStart, regionEnd - localStart);

    // 3. Nothing to look for inside: one segment.
    if (mSearchPattern.isEmpty() || depth >= MaxNesting) {
        if (region.isEmpty())
            return open;
        // The special types apply only when the region is exactly one such item; two spaces remain
        // SegmentText.
        qint64 type = SegmentText;
        if (region == QLatin1String(" "))
            type = SegmentSpace;
        else if (region == QLatin1String("\t"))
            type = SegmentTab;
        else if (region == QLatin1String("\n") || region == QLatin1String("\r") || region == QLatin1String("\r\n"))
            type = SegmentLineEnd;
        const qint64 from = line.Map.At(absStart);
        segments.push_back(std::make_shared<TextSegment>(from, line.Map.At(absEnd) - from, type, style.TextColor,
                                                         style.BackColor, style.Bold, style.Italic,
                                                         style.Underline, style.HasBackColor));
        return open;
    }

    // 4. Sub-contexts inside the region.
    const QRegularExpression& scanner = Scanner();
    // Region text before `last` already has its segments. Each step keeps this true, so the
    // segments come out in order without overlap.
    qsizetype last = 0;
    QRegularExpressionMatch sub = scanner.match(region, 0, QRegularExpression::NormalMatch, line.MatchOptions);
    while (sub.hasMatch()) {
        const qsizetype subStart = sub.capturedStart(0);
        const qsizetype subLength = sub.capturedLength(0);
        const int group = LowestParticipatingGroup(sub);
        size_t index = 0;
        if (group > 0) {
            // With SubExpressionIndex 1, 2, 4, group 4 leads to index 2, the third sub-context.
            auto it = std::find(SubExpressionIndex.begin(), SubExpressionIndex.end(), qint64(group));
            if (it == SubExpressionIndex.end())
                break;
            index = size_t(it - SubExpressionIndex.begin());
        }
        if (subStart > last)
            WriteSegment(line, absStart + last, absStart + subStart, style, segments);
        last = subStart;

        const HighlightContextPtr context = SubContextAt(index);
        qsizetype resume = 0;
        if (!context) {
            // A weak sub-context whose definition is gone: its text keeps
            // this context's style.
            resume = subStart + subLength;
        } else if (!context->IsPlaceholder) {
            qsizetype subEnd = 0;
            // The sub-context gets the whole region, not just the match, because it may have to
            // look for its end further on. It gets this scanner's case rule, which is the one that
            // found its start.
            context->Highlight(line, region, absStart, subStart, subLength, mScannerCaseSensitive, segments,
                               placeholders, subEnd, depth + 1);
            last = subEnd;
            resume = last;
        } else if (subLength == 0) {
            resume = subStart; // an empty placeholder has nothing to show
        } else {
            const TokenStylePtr ps = context->Style();
            // The label is the highest group that took part. If the placeholder's pattern has no
            // group of its own, that is the wrapping group, and the label is the whole match.
            const int labelGroup = HighestParticipatingGroup(sub);
            const qint64 from = line.Map.At(absStart + subStart);
            const qint64 labelFrom = line.Map.At(absStart + sub.capturedStart(labelGroup));
            const qint64 labelTo = line.Map.At(absStart + sub.capturedEnd(labelGroup));
            const Color back = (ps->BackColor == 0xFF000000u) ? Color(0) : ps->BackColor;
            auto placeholder = std::make_shared<TextPlaceholder>(
                from, line.Map.At(absStart + subStart + subLength) - from, labelFrom, labelTo - labelFrom,
                ps->TextColor, back, ps->Bold, ps->Italic, ps->Underline, ps->HasBackColor);
            segments.push_back(placeholder);
            // Both lists share one object, so a change made through either is seen in the other.
            placeholders.push_back(placeholder);
            last = subStart + subLength;
            resume = last;
        }
        // An empty match must not hold the scan in place.
        qsizetype next = resume;
        // Steps over a whole code point, so a surrogate pair is not split. `last` stays behind, so
        // the character stepped over is still written with the next gap or the tail.
        if (subLength == 0 && resume <= subStart)
            next = NextCodePoint(region, subStart);
        if (next > region.size())
            break;
        sub = scanner.match(region, next, QRegularExpression::NormalMatch, line.MatchOptions);
    }
    // Also covers the loop's early exits: whatever is left over takes this context's style.
    if (last < region.size())
        WriteSegment(line, absStart + last, absEnd, style, segments);
    return open;
}

} // namespace SyntaxArea
