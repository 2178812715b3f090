#include "markdown/MKLinkReferenceDefinition.h"
#include "markdown/MKBlock.h"
#include "markdown/MKHooks.h"
#include <optional>

namespace DozevazaDed {

namespace {
qint64 CodePointCount(const QString& s)
{
    qint64 n = 0;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (!s.at(i).isLowSurrogate()) ++n;
    return n;
}

bool IsLabelWhitespace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; }
} // namespace

MKLinkReferenceDefinition::MKLinkReferenceDefinition(
    qint64 start, const MKCharacter& linkLabelOpener, const MKCharacter& linkLabelCloser, const QString& linkLabel,
    const MKCharacter& linkLabelStartChar, qint64 linkLabelStart, qint64 linkLabelLength, const MKCharacter& colon,
    std::shared_ptr<MKLinkDestination> linkDestination, std::shared_ptr<MKLinkTitle> linkTitle, qint64 endPosition)
    : Colon(colon),
      LinkLabel(linkLabel),
      LinkLabelCloser(linkLabelCloser),
      LinkLabelLength(linkLabelLength),
      LinkLabelOpener(linkLabelOpener),
      LinkLabelStart(linkLabelStart),
      LinkLabelStartChar(linkLabelStartChar),
      Start(start)
{
    if (!linkDestination || !linkTitle)
        throw Gearloft::NilObjectException(QStringLiteral("A link reference definition needs a destination and a title."));
    linkDestination->Value = ResolveReferencesAndEscapes(linkDestination->Value);
    LinkDestination = std::move(linkDestination);
    linkTitle->Value = ResolveReferencesAndEscapes(linkTitle->Value);
    LinkTitle = std::move(linkTitle);
    EndPosition = endPosition;
}

QString CollapseInternalWhitespace(const QString& s)
{
    bool any = false;
    for (QChar c : s)
        if (IsLabelWhitespace(c)) {
            any = true;
            break;
        }
    if (!any) return s;
    QString out;
    out.reserve(s.size());
    bool inRun = false;
    for (QChar c : s) {
        if (IsLabelWhitespace(c)) {
            if (!inRun) out.append(u' ');
            inRun = true;
        } else {
            out.append(c);
            inRun = false;
        }
    }
    return out;
}

QString MKReferenceKey(const QString& label)
{
    QString key = CollapseInternalWhitespace(label.trimmed());
    // Most labels are ASCII, where folding is lowering A-Z; the full fold goes through
    // the Unicode tables and costs many times more.
    const char16_t* c = reinterpret_cast<const char16_t*>(key.constData());
    const qsizetype n = key.size();
    char16_t any = 0;
    bool upper = false;
    for (qsizetype i = 0; i < n; ++i) {
        any |= c[i];
        upper |= c[i] >= u'A' && c[i] <= u'Z';
    }
    if (any < 0x80) {
        if (upper) {
            char16_t* d = reinterpret_cast<char16_t*>(key.data());
            for (qsizetype i = 0; i < n; ++i)
                if (d[i] >= u'A' && d[i] <= u'Z') d[i] = static_cast<char16_t>(d[i] + 32);
        }
        return key;
    }
    key = std::move(key).toCaseFolded();
    // Full case folding of the sharp s, which the simple folding keeps.
    if (key.contains(QChar(0x00DF))) key.replace(QChar(0x00DF), QStringLiteral("ss"));
    return key;
}

namespace MKLinkScanner {

bool ParseLinkLabel(const MKCharacterArray& chars, qint64& pos, LabelResult& result, qint64 scanLimit)
{
    const qint64 last = chars.LastIndex();
    if (pos < 0 || last < pos + 3 || chars[pos].Value != U'[') return false;
    result = LabelResult();
    const MKCharacter startChar = chars[pos + 1];
    const qint64 end = std::min(last, scanLimit);
    bool content = false;
    qint64 close = -1;
    for (qint64 i = pos + 1; i <= end; ++i) {
        const MKCharacter& c = chars[i];
        if (c.Value == U'[') {
            if (!IsMarkdownEscaped(chars, i)) return false;
            content = true;
        } else if (c.Value == U']') {
            if (IsMarkdownEscaped(chars, i)) {
                content = true;
            } else {
                if (!content) return false;
                close = i;
                break;
            }
        } else if (!content && !IsMarkdownWhitespace(c, false)) {
            content = true;
        }
    }
    if (close < 0) return false;
    const QString trimmed = ToString(chars, pos + 1, close - pos - 1).trimmed();
    if (trimmed.isEmpty()) return false;
    result.LabelLength = CodePointCount(trimmed) + 2;
    result.Label = CollapseInternalWhitespace(trimmed);
    result.LabelStart = pos;
    result.LabelStartChar = startChar;
    pos = close;
    return true;
}

bool ParseLinkDestination(const MKCharacterArray& chars, qint64& pos, DestinationResult& result)
{
    const qint64 last = chars.LastIndex();
    if (pos < 0 || last < pos) return false;
    result = DestinationResult();
    auto accept = [&](qint64 from, qint64 to, qint64 newPos) {   // elements [from, to)
        result.Destination = ToString(chars, from, to - from);
        result.DestinationLength = to - from;
        pos = newPos;
        return true;
    };
    if (chars[pos].Value == U'<') {
        for (qint64 i = pos + 1; i <= last; ++i) {
            const MKCharacter& c = chars[i];
            if (c.IsLineEnding()) return false;
            if (c.Value == U'>' && !IsMarkdownEscaped(chars, i)) return accept(pos + 1, i, i + 1);
            if (c.Value == U'<' && !IsMarkdownEscaped(chars, i)) return false;
        }
        return false;
    }
    // Parentheses nest: a ")" with no "(" open ends the destination (the caller then
    // finds it is no title and no line end), and one left open makes no destination.
    qint64 depth = 0;
    for (qint64 i = pos; i <= last; ++i) {
        const MKCharacter& c = chars[i];
        if (c.IsLineEnding()) {
            if (i == pos && i == last) return false;
            if (depth != 0) return false;
            return accept(pos, i, i);
        }
        if (c.Value == U'(' && !IsMarkdownEscaped(chars, i)) {
            if (++depth > kMaxDestinationParens) return false;
        } else if (c.Value == U')' && !IsMarkdownEscaped(chars, i)) {
            if (depth == 0) return accept(pos, i, i);
            --depth;
        } else if (c.Value == U'\t') {
            return false;
        } else if (c.Value == U' ') {
            if (depth != 0) return false;
            return accept(pos, i, i);
        }
    }
    if (depth != 0) return false;
    return accept(pos, last + 1, last + 1);
}

bool ParseLinkTitle(const MKCharacterArray& chars, qint64& pos, TitleResult& result)
{
    const qint64 last = chars.LastIndex();
    if (pos < 0 || last < pos + 1) return false;
    result = TitleResult();
    char32_t closer = 0;
    switch (chars[pos].Value) {
    case U'"': closer = U'"'; break;
    case U'\'': closer = U'\''; break;
    case U'(': closer = U')'; break;
    default: return false;
    }
    qint64 close = -1;
    qint64 lastEscaped = -1;
    bool openSeen = false;   // a bare "(" inside a title in parentheses
    for (qint64 i = pos + 1; i <= last; ++i) {
        const char32_t v = chars[i].Value;
        if (v == U'(' && closer == U')' && chars[i - 1].Value != U'\\') openSeen = true;
        if (v != closer) continue;
        if (!IsMarkdownEscaped(chars, i)) {
            close = i;
            break;
        }
        if (!openSeen) lastEscaped = i;
    }
    // Without an unescaped closing delimiter the last escaped one closes the
    // title, its backslash taken literally ("C:\"). A title in parentheses
    // may hold a bare "(" only when an unescaped ")" closes it, so the
    // escaped ")" taken must come before the first such "(": a later one
    // would make a title of lines that are paragraph text. Any backslash
    // may stand for itself in this reading, so "\\(" counts as an escaped
    // "(" here and is no bare one.
    if (close < 0) close = lastEscaped;
    if (close < 0) return true;   // Valid stays false
    for (qint64 j = close + 1; j <= last && !chars[j].IsLineEnding(); ++j)
        if (!IsMarkdownWhitespace(chars[j], false)) return true;
    result.Title = ToString(chars, pos + 1, close - pos - 1);
    result.TitleLength = close - pos - 1 + 2;
    result.Valid = true;
    pos = close;
    return true;
}

} // namespace MKLinkScanner

void MKBlock::ParseLinkReferenceDefinitions()
{
    if (Characters.empty()) return;
    std::shared_ptr<MKDocument> document = Document();
    if (!document) return;   // definitions have nowhere to go: keep the text
    const MKCharacterArray& c = Characters;
    const qint64 last = c.LastIndex();
    qint64 a = 0;   // start of the current attempt; [0, a) holds accepted definitions
    while (a <= last) {
        qint64 p = a;
        p += MatchWhitespaceCharactersInArray(c, p);
        if (a + 3 < p) break;
        const MKCharacter opener = c[p];
        MKLinkScanner::LabelResult label;
        if (!MKLinkScanner::ParseLinkLabel(c, p, label, a + 1000)) break;
        const MKCharacter closer = c[p];
        if (p == last) break;
        ++p;
        if (c[p].Value != U':') break;
        const MKCharacter colon = c[p];
        ++p;
        if (p > last) break;
        p += MatchWhitespaceCharactersInArray(c, p);
        if (p < last && c[p].IsLineEnding()) ++p;

        const qint64 destinationStart = p;
        MKLinkScanner::DestinationResult dest;
        if (!MKLinkScanner::ParseLinkDestination(c, p, dest)) break;
        // A definition the document keeps lives in the document's arena, not in the
        // arena of the block it was found in (which a streaming parse frees early).
        const QString key = MKReferenceKey(label.Label);
        const bool keep = !document->References.contains(key);
        std::optional<MKArena::Scope> documentArena;
        if (keep && document->Arena() && document->Arena() != MKArena::Current())
            documentArena.emplace(MKArena::Share(document->Arena()));
        // One met again (a second parse, or a repeated label) is only stepped over.
        std::shared_ptr<MKLinkDestination> destination;
        if (keep) {
            destination = MKMakeShared<MKLinkDestination>();
            destination->StartCharacter = c[destinationStart];
            destination->Value = dest.Destination;
            destination->Length = dest.DestinationLength;
        }

        const qint64 destinationEnd = p;
        p += MatchWhitespaceCharactersInArray(c, p);
        bool endsLine = false;
        if (p > last) {
            endsLine = true;
        } else if (c[p].IsLineEnding()) {
            endsLine = true;
            if (p < last) ++p;
        }
        std::shared_ptr<MKLinkTitle> title;
        if (keep) title = MKMakeShared<MKLinkTitle>();
        qint64 end = p;
        if (p == destinationEnd && !endsLine) break;
        if (p != destinationEnd) {
            const qint64 titleStart = p;
            MKLinkScanner::TitleResult t;
            if (MKLinkScanner::ParseLinkTitle(c, p, t) && t.Valid) {
                if (keep) {
                    title->OpeningDelimiter = c[titleStart];
                    title->ClosingDelimiter = c[p];
                    title->Value = t.Title;
                    title->Length = t.TitleLength;
                    title->ValueBlocks = MakeTitleBlocks(c, titleStart, p);
                }
                end = p + 1 + MatchWhitespaceCharactersInArray(c, p + 1);
            } else {
                p = titleStart;
                if (!endsLine) break;
                end = p;
            }
        }
        if (keep) {
            document->References.insert(
                key, MKMakeShared<MKLinkReferenceDefinition>(Start, opener, closer, key, label.LabelStartChar,
                                                                 label.LabelStart - a, label.LabelLength, colon,
                                                                 destination, title, p - a));
        }
        a = std::min(end, last + 1);
        if (a <= last && c[a].IsLineEnding()) ++a;
    }
    if (a > 0) Characters.erase(0, std::min(a, last + 1));
}

} // namespace DozevazaDed
