/*
 * Gives text tests a predictable highlighter whose results can be worked out by hand. Highlight
 * cuts a line into segments, records what it was called with and returns the context that the next
 * line should be given. The block methods work on one line at a time and pass a state string
 * along. Contexts and block rules are told apart by pointer, so a test can compare them with the
 * public members.
 */
#pragma once
// A small highlighting definition for tests: words and white space like
// plain segmentation; "[x]" words get a background; "{" opens and "}"
// closes a block, "(" and ")" a second kind of block; "@" adds a symbol.
#include "editor/text/Highlighting.h"
#include <QRegularExpression>

namespace SyntaxArea {
// Defined in SyntaxArea because the interface's context pointers name this type; a program using
// this header must not contain a different definition of it.
class HighlightContext {
public:
    int Id = 0;
};
} // namespace SyntaxArea

namespace TestSupport {

using namespace SyntaxArea;

class FakeDefinition : public IHighlightDefinition {
public:
    // The block methods never match with these patterns; a start and its end hand out the same
    // pointer, which pairs them.
    RegExPtr Brace = std::make_shared<QRegularExpression>(QStringLiteral("\\{"));
    RegExPtr Paren = std::make_shared<QRegularExpression>(QStringLiteral("\\("));
    HighlightContextPtr Comment = std::make_shared<HighlightContext>();
    int HighlightCalls = 0;
    // An owned copy, since the view passed to Highlight may not outlive the call.
    Text LastText;
    HighlightContextPtr LastPrevious;

    HighlightContextPtr Highlight(TextView text, SegmentList& segments, PlaceholderList& placeholders,
                                  const HighlightContextPtr& previousContext) override
    {
        ++HighlightCalls;
        LastText = Text(text);
        LastPrevious = previousContext;
        qint64 pos = 0;
        const qint64 n = static_cast<qint64>(text.size());
        // Emits the word in [s, e). Neighbouring separators give an empty range, which must be
        // dropped before text[s] is read.
        auto word = [&](qint64 s, qint64 e) {
            if (e <= s)
                return;
            const bool bg = text[static_cast<size_t>(s)] == U'[';
            if (text[static_cast<size_t>(s)] == U'<') {
                // One object goes into both lists. For "<ab>" at 5 the placeholder covers 5 to 8
                // and its inner part starts at 6 with length 2.
                auto p = std::make_shared<TextPlaceholder>(s, e - s, s + 1, e - s - 2, 0, 0, false, false, false, false);
                segments.push_back(p);
                placeholders.push_back(p);
                return;
            }
            segments.push_back(std::make_shared<TextSegment>(s, e - s, 0, Rgb(1, 1, 1), bg ? Rgb(200, 0, 0) : 0, false,
                                                             false, false, bg));
        };
        for (qint64 i = 0; i < n; ++i) {
            const char32_t c = text[static_cast<size_t>(i)];
            // Type -1 marks a character belonging to a word. CR LF is one separator of length 2:
            // in "a\r\nb" it starts at 1, and the next word starts at 3.
            qint64 type = -1, len = 1;
            if (c == U' ') type = 1;
            else if (c == U'\t') type = 2;
            else if (c == U'\n') type = 3;
            else if (c == U'\r') { type = 3; if (i + 1 < n && text[static_cast<size_t>(i + 1)] == U'\n') len = 2; }
            if (type < 0)
                continue;
            word(pos, i);
            segments.push_back(std::make_shared<TextSegment>(i, len, type, 0, 0, false, false, false, false));
            // The loop's own ++i adds the remaining step.
            i += len - 1;
            pos = i + 1;
        }
        // The last word has no separator after it to emit it.
        word(pos, n);
        // "/*" opens a multi-line comment context until "*/".
        const QString s = ToQString(text);
        // Tested first, so a line holding both marks leaves no context open, in whichever order
        // they stand.
        if (s.contains(QStringLiteral("*/")))
            return nullptr;
        if (s.contains(QStringLiteral("/*")) || previousContext == Comment)
            return Comment;
        return nullptr;
    }

    // The text from the first "@" to the end is one symbol: "x @foo bar" gives "foo bar". Without
    // "@" the dictionary is empty, not null.
    SymbolDictionaryPtr ScanSymbols(TextView text) override
    {
        auto d = std::make_shared<SymbolDictionary>();
        const QString s = ToQString(text);
        const qsizetype at = s.indexOf(QLatin1Char('@'));
        if (at >= 0)
            d->insert(s.mid(at + 1), true);
        return d;
    }

    // Only the last character counts, so a trailing space or line end hides the bracket. The state
    // passes through unchanged except for "(", and rule is left alone when 0 is returned.
    qint64 IsBlockStart(TextView text, const QString& stateIn, QString& stateOut, RegExPtr& rule) override
    {
        stateOut = stateIn;
        const QString s = ToQString(text);
        if (s.endsWith(QLatin1Char('{'))) {
            rule = Brace;
            return 1;
        }
        if (s.endsWith(QLatin1Char('('))) {
            rule = Paren;
            stateOut = QStringLiteral("paren");
            return 1;
        }
        return 0;
    }

    // Only the first character counts, so indentation hides the bracket. A ")" clears the state
    // that "(" set, while "}" keeps it.
    bool IsBlockEnd(TextView text, const QString& stateIn, QString& stateOut, RegExPtr& rule) override
    {
        stateOut = stateIn;
        const QString s = ToQString(text);
        if (s.startsWith(QLatin1Char('}'))) {
            rule = Brace;
            return true;
        }
        if (s.startsWith(QLatin1Char(')'))) {
            rule = Paren;
            stateOut = QString();
            return true;
        }
        return false;
    }
};

} // namespace TestSupport
