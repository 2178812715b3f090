/*
 * Turns SQL text into an indented layout (Format), a compact form (Minify) or a token list
 * (Tokenize, Merge). A Lexer cuts the text into tokens on demand, and a Merger joins words such as
 * GROUP and BY into one keyword token, so both printers work on a stream with a few tokens of
 * lookahead. Format builds the current line in mCur and moves it to mOut at each break, steered by
 * the clause in force and a stack of bracket contexts. Both printers ask NeedSpace about blanks,
 * so that the output reads back as the same tokens.
 */
#include "tools/database/SqlFormatter.h"

#include <deque>
#include <limits>

namespace {

// Adjacent literals are joined by the compiler, so each line but the last must end in a blank, or
// its last word would run into the first word of the next line. Entries are upper case because
// they are compared with SqlToken::Upper.
const char* const kKeywordList =
    "SELECT FROM WHERE AND OR NOT IN IS NULL LIKE ILIKE BETWEEN EXISTS ANY ALL SOME AS ON USING JOIN INNER LEFT "
    "RIGHT FULL OUTER CROSS NATURAL UNION INTERSECT EXCEPT GROUP BY ORDER HAVING LIMIT OFFSET FETCH FIRST NEXT ROWS "
    "ONLY DISTINCT TOP INSERT INTO VALUES UPDATE SET DELETE CREATE TABLE VIEW INDEX UNIQUE DROP ALTER ADD COLUMN "
    "CONSTRAINT PRIMARY KEY FOREIGN REFERENCES CHECK DEFAULT CASE WHEN THEN ELSE END ASC DESC WITH RECURSIVE OVER "
    "PARTITION RETURNING IF CASCADE TRUNCATE BEGIN COMMIT ROLLBACK TRANSACTION INT INTEGER BIGINT SMALLINT TINYINT "
    "VARCHAR CHAR TEXT BOOLEAN BOOL DATE TIME TIMESTAMP DATETIME DECIMAL NUMERIC FLOAT DOUBLE REAL SERIAL "
    "AUTO_INCREMENT TRUE FALSE COLLATE FOR LOCK SHARE NULLS LAST INTERVAL EXPLAIN ANALYZE TEMP TEMPORARY MERGE "
    "MATCHED WINDOW ROW RANGE UNBOUNDED PRECEDING FOLLOWING CURRENT LATERAL CONFLICT DO NOTHING DUPLICATE";

// A name from this list is treated as a function only when a "(" follows it, so a column called
// count keeps its spelling. EXISTS is in both lists: it is a keyword anywhere, and a function in
// front of a bracket.
const char* const kFunctionList =
    "COUNT SUM AVG MIN MAX COALESCE NULLIF IFNULL ISNULL LENGTH LOWER UPPER TRIM LTRIM RTRIM SUBSTRING SUBSTR "
    "CONCAT REPLACE ROUND FLOOR CEIL CEILING ABS NOW DATE_TRUNC EXTRACT CAST ROW_NUMBER RANK DENSE_RANK LAG LEAD "
    "FIRST_VALUE LAST_VALUE STRING_AGG ARRAY_AGG GROUP_CONCAT JSON_EXTRACT TO_CHAR TO_DATE DATEDIFF DATEADD "
    "GREATEST LEAST EXISTS";

// Phrases are split at "|" and their words are joined by exactly one blank, which is how the
// Merger builds its lookup key. The longest has four words, and the Merger looks no further than
// that, so a five-word phrase would need a larger Fill and loop start there.
const char* const kPhraseList =
    "GROUP BY|ORDER BY|PARTITION BY|INSERT INTO|DELETE FROM|UNION ALL|UNION DISTINCT|LEFT JOIN|LEFT OUTER JOIN|"
    "RIGHT JOIN|RIGHT OUTER JOIN|FULL JOIN|FULL OUTER JOIN|INNER JOIN|CROSS JOIN|NATURAL JOIN|ON CONFLICT|"
    "ON DUPLICATE KEY UPDATE|CREATE TABLE|CREATE VIEW|CREATE INDEX|CREATE UNIQUE INDEX|ALTER TABLE|DROP TABLE|"
    "IS NOT NULL|IS NULL|NOT NULL|NOT IN|NOT LIKE|NOT EXISTS|NOT BETWEEN|PRIMARY KEY|FOREIGN KEY|IF NOT EXISTS|"
    "IF EXISTS|DO NOTHING|NULLS FIRST|NULLS LAST";

// Words that begin a new line at the base depth of their context. An entry of several words can
// match only if kPhraseList holds it too, since the Merger is what makes it one token. UPDATE and
// the joins are missing here because IsClauseStart tests them separately.
const QString kClauseWords[] = {
    QStringLiteral("SELECT"),      QStringLiteral("FROM"),         QStringLiteral("WHERE"),
    QStringLiteral("GROUP BY"),    QStringLiteral("ORDER BY"),     QStringLiteral("HAVING"),
    QStringLiteral("LIMIT"),       QStringLiteral("OFFSET"),       QStringLiteral("UNION"),
    QStringLiteral("UNION ALL"),   QStringLiteral("UNION DISTINCT"), QStringLiteral("INTERSECT"),
    QStringLiteral("EXCEPT"),      QStringLiteral("VALUES"),       QStringLiteral("SET"),
    QStringLiteral("INSERT INTO"), QStringLiteral("DELETE FROM"),  QStringLiteral("WITH"),
    QStringLiteral("RETURNING"),   QStringLiteral("WINDOW"),       QStringLiteral("CREATE TABLE"),
    QStringLiteral("CREATE VIEW"), QStringLiteral("CREATE INDEX"), QStringLiteral("ALTER TABLE"),
    QStringLiteral("DROP TABLE"),  QStringLiteral("ON CONFLICT"),  QStringLiteral("ON DUPLICATE KEY UPDATE"),
};

// ASCII digits only. Digits of other scripts are above 127 and count as word characters instead.
bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// UTF-16 surrogates are above 127 too, so every class below treats a
// character outside the BMP exactly as its code point would be treated.
bool IsWordStart(char16_t c) { return IsAsciiLetter(c) || c == '_' || c == '#' || c > 127; }
// "#" may start a word but not continue one, so #tmp is one word while a#b is read as a and #b.
bool IsWordPart(char16_t c) { return IsDigit(c) || IsAsciiLetter(c) || c == '_' || c == '$' || c > 127; }
bool IsParamPart(char16_t c) { return IsDigit(c) || IsAsciiLetter(c) || c == '_' || c == '$' || c == '@' || c > 127; }
bool IsWhite(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Characters that gather into one operator token ("<>", ">=", "||", "->>").
// "+" stays alone so that a sign after another operator (=+1) is its own token.
bool IsOperatorChar(char16_t c)
{
    switch (c) {
    case '!': case '%': case '&': case '*': case '-': case '/': case '<': case '=': case '>': case '^': case '|':
    case '~':
        return true;
    default:
        return false;
    }
}

QSet<QString> SplitSet(const char* list, char sep)
{
    QSet<QString> set;
    for (const QString& item : QString::fromLatin1(list).split(QLatin1Char(sep), Qt::SkipEmptyParts))
        set.insert(item);
    return set;
}

qsizetype CodePointCount(QStringView s)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // Counts each unit except a low surrogate that completes a pair: high, low, "a" gives 2. A
        // surrogate without its partner counts as one character.
        if (!(s[i].isLowSurrogate() && i > 0 && s[i - 1].isHighSurrogate()))
            ++n;
    }
    return n;
}

QStringView TrimEnd(QStringView s)
{
    qsizetype n = s.size();
    while (n > 0 && IsWhite(s[n - 1].unicode()))
        --n;
    return s.first(n);
}

// Lone CRs from `from` on become LF: SQLite ends a line only at LF. A quoted
// name is not passed here, as its characters are the name.
void LoneCRsToLFFrom(QString& s, qsizetype from)
{
    if (s.indexOf(u'\r', from) < 0)
        return;
    // The non-const data() makes a shared string copy itself, which is why the search above
    // returns early when there is no CR at all.
    QChar* d = s.data();
    const qsizetype n = s.size();
    for (qsizetype i = from; i < n; ++i) {
        // A CR that belongs to a CRLF pair is kept: "a\rb\r\n" becomes "a\nb\r\n". The bound test
        // comes first so that a CR at the very end is handled without reading past it.
        if (d[i] == u'\r' && (i + 1 == n || d[i + 1] != u'\n'))
            d[i] = u'\n';
    }
}

bool HasNonWhite(QStringView s)
{
    for (QChar c : s) {
        if (!IsWhite(c.unicode()))
            return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- tokenizer

namespace {

// The scanner reads through one of these, so that the spacing check can ask
// how two tokens written side by side would read without copying them.
struct ViewSource {
    QStringView s;
    qsizetype size() const { return s.size(); }
    char16_t operator[](qsizetype i) const { return s[i].unicode(); }
};

struct PairSource {
    QStringView a, b;
    qsizetype size() const { return a.size() + b.size(); }
    char16_t operator[](qsizetype i) const { return i < a.size() ? a[i].unicode() : b[i - a.size()].unicode(); }
};

// SQLite's blanks; a "(" suffix of a parameter name stops at them.
bool IsSqliteBlank(char16_t c) { return IsWhite(c) || c == '\f' || c == '\v'; }

// End of a ":", "@" or "$" parameter starting at start, or start when the
// sigil begins none. The name follows SQLite: name characters, "::" inside
// the name, and a "(...)" suffix without blanks ($a::b(c) is one parameter).
template <typename Src>
qsizetype ParameterEnd(const Src& s, qsizetype start)
{
    const qsizetype n = s.size();
    qsizetype i = start + 1;
    qsizetype count = 0;
    while (i < n) {
        const char16_t c = s[i];
        if (IsParamPart(c)) {
            ++count;
            ++i;
        } else if (c == '(' && count > 0) {
            qsizetype j = i + 1;
            while (j < n && !IsSqliteBlank(s[j]) && s[j] != ')')
                ++j;
            // Without a ")" before the next blank the bracket is not part of the name, and i still
            // points at the "(". So :p(1) is one parameter, but :p(1, 2) ends after :p.
            if (j < n && s[j] == ')')
                i = j + 1;
            break;
        } else if (c == ':' && i + 1 < n && s[i + 1] == ':') {
            i += 2;
        } else {
            break;
        }
    }
    // A sigil with no name character after it is no parameter, even if "::" was stepped over. For
    // "@::n" the loop skips the two colons, counts n and returns start + 4.
    return count > 0 ? i : start;
}

enum Unclosed { NothingOpen, CommentOpen, QuoteOpen };

// End of a bracketed name opened at start, after its "]"; start when no "]"
// follows. *noCloseFrom (when given) remembers where no "]" follows any
// more, so that a text of many "[" is read once, not once per "[".
template <typename Src>
qsizetype BracketEnd(const Src& s, qsizetype start, qsizetype* noCloseFrom)
{
    if (noCloseFrom && start >= *noCloseFrom)
        return start;
    for (qsizetype j = start + 1; j < s.size(); ++j) {
        if (s[j] == ']')
            return j + 1;
    }
    if (noCloseFrom)
        *noCloseFrom = start;
    return start;
}

// One token starting at start (not white space): its end and kind.
template <typename Src>
qsizetype ScanToken(const Src& s, qsizetype start, qint64& kind, Unclosed& open, qsizetype* noCloseFrom = nullptr)
{
    const qsizetype n = s.size();
    const char16_t c = s[start];
    const char16_t c2 = start + 1 < n ? s[start + 1] : 0;
    const bool hasNext = start + 1 < n;
    kind = SqlToken::KindOperator;
    open = NothingOpen;
    qsizetype end = start + 1;
    const qsizetype bracket = c == '[' ? BracketEnd(s, start, noCloseFrom) : start;

    // Comments are tested before operators, as "-" and "/" are operator characters as well. The
    // line end stays outside the token, so the Lexer sees it as white space and sets
    // LineBreakBefore on the token after it.
    if (c == '-' && c2 == '-') {
        end = start + 2;
        while (end < n && s[end] != '\n' && s[end] != '\r')
            ++end;
        kind = SqlToken::KindLineComment;
    } else if (c == '/' && c2 == '*') {
        end = -1;
        for (qsizetype j = start + 2; j + 1 < n; ++j) {
            if (s[j] == '*' && s[j + 1] == '/') {
                end = j + 2;
                break;
            }
        }
        if (end < 0) {
            end = n;
            open = CommentOpen;
        }
        kind = SqlToken::KindBlockComment;
    } else if (bracket > start) {
        // SQLite's bracketed name: everything up to the first "]". An
        // unclosed "[" stays a character of its own.
        end = bracket;
        kind = SqlToken::KindQuotedName;
    } else if (c == '\'' || c == '"' || c == '`') {
        qsizetype j = start + 1;
        end = -1;
        while (j < n) {
            if (s[j] == c) {
                // A doubled quote stands for one quote inside the text, so 'it''s' is a single
                // token. A backslash has no special meaning here.
                if (j + 1 < n && s[j + 1] == c) {
                    j += 2;
                    continue;
                }
                end = j + 1;
                break;
            }
            ++j;
        }
        if (end < 0) {
            end = n;
            open = QuoteOpen;
        }
        kind = c == '\'' ? SqlToken::KindString : SqlToken::KindQuotedName;
    } else if (IsDigit(c)) {
        // The sign in 1.5e-3 belongs to the number because an e stands before it. In hexadecimal e
        // is a digit, so 0x1e+5 must be read as 0x1e, "+" and 5.
        const bool hex = hasNext && c == '0' && (c2 == 'x' || c2 == 'X');
        while (end < n) {
            const char16_t d = s[end];
            if (IsDigit(d) || d == '.' || IsAsciiLetter(d)) {
                ++end;
            } else if ((d == '+' || d == '-') && !hex && (s[end - 1] == 'e' || s[end - 1] == 'E')) {
                ++end;
            } else {
                break;
            }
        }
        kind = SqlToken::KindNumber;
    } else if (IsWordStart(c)) {
        while (end < n && IsWordPart(s[end]))
            ++end;
        kind = SqlToken::KindWord;
    } else if (c == '(') {
        kind = SqlToken::KindOpenParen;
    } else if (c == ')') {
        kind = SqlToken::KindCloseParen;
    } else if (c == ',') {
        kind = SqlToken::KindComma;
    } else if (c == ';') {
        kind = SqlToken::KindSemicolon;
    } else if (c == '.') {
        kind = SqlToken::KindDot;
    } else if (c == ':' && c2 == ':') {
        // This comes before the parameter test, so in x::int the "::" is a cast operator and not
        // the start of a parameter named int.
        end = start + 2;
    } else if ((c == ':' || c == '@' || c == '$') && ParameterEnd(s, start) > start) {
        end = ParameterEnd(s, start);
        kind = SqlToken::KindParameter;
    } else if (c == '?') {
        // ?NNN is one numbered parameter.
        while (end < n && IsDigit(s[end]))
            ++end;
        kind = SqlToken::KindParameter;
    } else if (IsOperatorChar(c)) {
        // An operator has at most three characters, enough for "->>". It also stops in front of a
        // comment opener, so that in "=--x" the "=" stands alone and the comment is still
        // recognised.
        while (end < n && end - start < 3) {
            const char16_t d = s[end];
            const char16_t d2 = end + 1 < n ? s[end + 1] : 0;
            if (!IsOperatorChar(d) || (d == '-' && d2 == '-') || (d == '/' && d2 == '*'))
                break;
            ++end;
        }
    }
    return end;
}

// A sigil next to "::" starts a parameter name once a name follows: "x:::p"
// and "@::n" are single parameters to SQLite, whatever the source said.
bool SigilMeetsColon(QStringView a, QStringView b)
{
    const QChar last = a.back();
    return (last == u':' || last == u'@' || last == u'$') && b.front() == u':';
}

// Whether b written right after a reads as the same two tokens. A merged
// phrase is checked by its last word, which is what touches b.
bool ReadsApart(QStringView a, QStringView b)
{
    if (a.isEmpty() || b.isEmpty())
        return true;
    // No token takes in these, and none of them changes how a ends.
    const char16_t first = b[0].unicode();
    // These characters are tokens of their own wherever they follow a finished token, so the
    // rescan below can be skipped for a very frequent case.
    if (first == ',' || first == ';' || first == ')')
        return true;
    if (SigilMeetsColon(a, b))
        return false;
    // SQLite reads ".5" as a number.
    if (a.back() == u'.' && IsDigit(first))
        return false;
    qint64 kind;
    Unclosed open;
    // Scans both texts as if they were joined and checks that the first token still ends where a
    // ends. "?" before "1" fails, since ?1 is one parameter, and so does 'x' before 'y', where the
    // two quotes in the middle would read as an escaped one.
    return ScanToken(PairSource{a, b}, 0, kind, open) == a.size() && open == NothingOpen;
}

} // namespace

class SqlFormatter::Lexer {
public:
    Lexer(QStringView text, QString* warning) : mS(text), mWarning(warning) {}

    bool Next(SqlToken& tok)
    {
        const qsizetype n = mS.size();
        bool lineBreak = false;
        // White space is not returned as a token. It survives only as the two flags on the token
        // after it, which the spacing rules and the handling of comments after ";" read.
        while (mI < n && IsWhite(mS[mI].unicode())) {
            mPending = true;
            if (mS[mI] == u'\n' || mS[mI] == u'\r')
                lineBreak = true;
            ++mI;
        }
        if (mI >= n)
            return false;
        const qsizetype start = mI;
        qint64 kind;
        Unclosed open;
        const qsizetype end = ScanToken(ViewSource{mS}, start, kind, open, &mNoCloseFrom);
        // An unclosed comment or quote runs to the end of the text and is therefore the last
        // token, so one scan sets at most one warning.
        if (open == CommentOpen)
            *mWarning = QStringLiteral("A comment is not closed.");
        else if (open == QuoteOpen)
            *mWarning = QStringLiteral("A quoted string or name is not closed.");

        tok = SqlToken();
        tok.Kind = kind;
        tok.Source = mS.sliced(start, end - start);
        tok.SpaceBefore = mPending;
        tok.LineBreakBefore = lineBreak;
        mPending = false;
        mI = end;
        return true;
    }

private:
    QStringView mS;
    QString* mWarning;
    qsizetype mI = 0;
    bool mPending = false;
    qsizetype mNoCloseFrom = std::numeric_limits<qsizetype>::max(); // no "]" after this
};

// Source in the returned tokens is a view into text, not a copy, so the caller has to keep the
// text alive and unchanged for as long as it uses the list.
QList<SqlToken> SqlFormatter::Tokenize(QStringView text)
{
    QList<SqlToken> list;
    Lexer lexer(text, &mWarning);
    SqlToken tok;
    while (lexer.Next(tok))
        list.append(tok);
    return list;
}

// ------------------------------------------------------------------ merging

class SqlFormatter::Merger {
public:
    // The Merger keeps a reference to its owner and reads the word sets from it, so Load() must
    // have run first. pull fills in the next token, or returns false at the end, after which it is
    // not called again.
    Merger(const SqlFormatter& owner, std::function<bool(SqlToken&)> pull) : mOwner(owner), mPull(std::move(pull)) {}

    bool Next(SqlToken& out)
    {
        Fill(1);
        if (mBuf.empty())
            return false;
        SqlToken& first = mBuf.front();
        if (first.Kind != SqlToken::KindWord) {
            out = std::move(first);
            mBuf.pop_front();
            return true;
        }
        UpperOf(first);
        // Four tokens are fetched only when the word can begin a phrase. Other words are settled
        // with one token, or two for a function name.
        if (mOwner.mPhraseStarts.contains(first.Upper)) {
            Fill(4);
            // Longest match first: in "ON DUPLICATE KEY UPDATE" or "LEFT OUTER JOIN" all words are
            // taken together, and UNION ALL is found before UNION is left to stand alone.
            for (qsizetype w = 4; w >= 2; --w) {
                if (static_cast<qsizetype>(mBuf.size()) < w)
                    continue;
                QString key = first.Upper;
                bool words = true;
                for (qsizetype k = 1; k < w && words; ++k) {
                    SqlToken& t = mBuf[k];
                    // Any other token between the words, a comment included, prevents the phrase,
                    // so joining never drops or moves a comment.
                    if (t.Kind != SqlToken::KindWord) {
                        words = false;
                        break;
                    }
                    key += QLatin1Char(' ');
                    key += UpperOf(t);
                }
                if (!words || !mOwner.mPhrases.contains(key))
                    continue;
                SqlToken phrase;
                phrase.Kind = SqlToken::KindWord;
                QString text;
                for (qsizetype k = 0; k < w; ++k) {
                    if (k)
                        text += QLatin1Char(' ');
                    text += mBuf[k].Source;
                }
                phrase.Phrase = text;
                // Source covers the first word only. NeedSpace compares its start with the end of
                // the token before it, while the whole text, with single blanks, is held in
                // Phrase.
                phrase.Source = mBuf[0].Source;
                phrase.Upper = key;
                phrase.IsKeyword = true;
                phrase.SpaceBefore = mBuf[0].SpaceBefore;
                for (qsizetype k = 0; k < w; ++k)
                    mBuf.pop_front();
                out = std::move(phrase);
                return true;
            }
        }
        first.IsKeyword = mOwner.mKeywords.contains(first.Upper);
        if (mOwner.mFunctions.contains(first.Upper)) {
            Fill(2);
            // The name counts as a function even with blanks before the bracket. SpaceByRule then
            // removes them, so "count (*)" is printed as COUNT(*) in upper case mode.
            if (mBuf.size() > 1 && mBuf[1].Kind == SqlToken::KindOpenParen) {
                first.IsFunction = true;
                first.IsKeyword = true;
            }
        }
        out = std::move(first);
        mBuf.pop_front();
        return true;
    }

private:
    void Fill(size_t count)
    {
        while (!mDone && mBuf.size() < count) {
            SqlToken t;
            if (!mPull(t)) {
                mDone = true;
                break;
            }
            mBuf.push_back(std::move(t));
        }
    }

    static const QString& UpperOf(SqlToken& t)
    {
        // A null Upper means not computed yet. A word has at least one character, so the result is
        // never null, and a word looked at during a failed phrase match is not converted again.
        if (!t.Upper.isNull())
            return t.Upper;
        const QStringView src = t.Source;
        QString upper(src.size(), Qt::Uninitialized);
        QChar* out = upper.data();
        for (qsizetype k = 0; k < src.size(); ++k) {
            const char16_t c = src[k].unicode();
            if (c > 127) {
                // Full Unicode mapping (ß -> SS) where it matters.
                t.Upper = src.toString().toUpper();
                return t.Upper;
            }
            out[k] = QChar(c >= 'a' && c <= 'z' ? char16_t(c - 32) : c);
        }
        t.Upper = std::move(upper);
        return t.Upper;
    }

    const SqlFormatter& mOwner;
    std::function<bool(SqlToken&)> mPull;
    // Next holds a reference to the front element while Fill appends. std::deque keeps such
    // references valid on push_back, whereas a vector or QList could move its elements and leave
    // the reference dangling.
    std::deque<SqlToken> mBuf;
    bool mDone = false;
};

// Merges a finished token list, while Format and Minify feed the Merger straight from a Lexer. The
// input is copied token by token and stays unchanged.
QList<SqlToken> SqlFormatter::Merge(const QList<SqlToken>& tokens)
{
    Load();
    qsizetype i = 0;
    Merger merger(*this, [&](SqlToken& t) {
        if (i >= tokens.size())
            return false;
        t = tokens[i++];
        return true;
    });
    QList<SqlToken> out;
    SqlToken t;
    while (merger.Next(t))
        out.append(t);
    return out;
}

void SqlFormatter::Load()
{
    if (mLoaded)
        return;
    mKeywords = SplitSet(kKeywordList, ' ');
    mFunctions = SplitSet(kFunctionList, ' ');
    mPhrases = SplitSet(kPhraseList, '|');
    // Collects the first word of each phrase, GROUP for "GROUP BY", which lets the Merger reject
    // most words with one lookup.
    for (const QString& p : std::as_const(mPhrases))
        mPhraseStarts.insert(p.section(QLatin1Char(' '), 0, 0));
    mLoaded = true;
}

bool SqlFormatter::Stopped()
{
    // Relaxed order is enough, as the flag is only a request to stop and guards no other data.
    // Once seen, the request is held in mCancelled until the next run resets it.
    if (mCancel && mCancel->load(std::memory_order_relaxed))
        mCancelled = true;
    return mCancelled || mLimitReached;
}

// ------------------------------------------------------------------- layout

QString SqlFormatter::Format(const QString& text, const QString& unit, qint64 caseMode)
{
    Load();
    mUnit = unit;
    mCase = caseMode;
    mWarning.clear();
    mStatements = 0;
    mCancelled = false;
    mLimitReached = false;

    mOut = QString();
    mOut.reserve(text.size() + text.size() / 4);
    mOutLines = 0;
    mEmptyLinesPending = 0;
    ClearContexts();
    mCaseIndents.clear();
    mCur.clear();
    mClause.clear();
    mAtLineStart = true;
    mLineIndent = 0;
    mPendingBreak = mBetween = mForceBreak = mTopNumber = mPrevUnary = false;
    mPendingLevel = 0;
    mPrev = nullptr;

    Lexer lexer(text, &mWarning);
    Merger merger(*this, [&](SqlToken& t) { return lexer.Next(t); });

    SqlToken prev, cur, next;
    bool hasCur = merger.Next(cur);
    // One token of lookahead is kept throughout: PrintOpenParen needs it to recognise a subquery,
    // and a block comment after ";" needs it to tell whether it ends its line.
    bool hasNext = hasCur && merger.Next(next);
    bool statementOpen = false;
    bool statementEnded = false; // the line break after a ";" is still to come
    qint64 count = 0;
    while (hasCur) {
        // The atomic flag is read once per 1024 tokens, which keeps the check cheap and still
        // stops a long text soon.
        if ((++count & 1023) == 0 && Stopped())
            break;
        if (statementEnded) {
            statementEnded = false;
            // A comment on the line of a ";" belongs to that statement.
            const bool trailing = !cur.LineBreakBefore
                                  && (cur.Kind == SqlToken::KindLineComment
                                      || (cur.Kind == SqlToken::KindBlockComment && (!hasNext || next.LineBreakBefore)));
            if (trailing)
                Emit(cur.Text(), true);
            BreakLine(0);
            // The empty line between statements is only noted here and written by the next
            // CommitLine. If nothing follows the last statement, it never appears.
            ++mEmptyLinesPending;
            if (trailing) {
                prev = std::move(cur);
                mPrev = &prev;
                hasCur = hasNext;
                if (hasCur) {
                    cur = std::move(next);
                    hasNext = merger.Next(next);
                }
                continue;
            }
        }
        if (mForceBreak) {
            BreakLine(mLineIndent);
            mForceBreak = false;
        }
        switch (cur.Kind) {
        case SqlToken::KindLineComment:
            Emit(cur.Text(), true);
            // Whatever followed on this line would become part of the comment, so the next token
            // has to start a new line. It keeps the same depth, as the comment does not change the
            // structure.
            mForceBreak = true;
            break;
        case SqlToken::KindBlockComment:
            Emit(cur.Text(), true);
            break;
        case SqlToken::KindSemicolon:
            Emit(u";", false);
            statementEnded = true;
            // A bracket or CASE left open must not indent the statements after this one, so each
            // statement starts from an empty stack.
            ClearContexts();
            mCaseIndents.clear();
            mClause.clear();
            mPendingBreak = false;
            ++mStatements;
            statementOpen = false;
            break;
        case SqlToken::KindComma:
            Emit(u",", false);
            // The kind of bracket is tested before the clause. A column definition ends its line
            // at the comma, arguments inside an inline bracket stay together, and only then does
            // the clause decide: items of SELECT, SET and VALUES go one level deeper, those of
            // WITH stay at the base. In other clauses, such as GROUP BY, the list stays on one
            // line.
            if (CtxKind() == CtxTableDef)
                BreakLine(Base());
            else if (CtxKind() == CtxInline)
                ;
            else if (mClause == u"SELECT" || mClause == u"SET" || mClause == u"VALUES")
                BreakLine(Base() + 1);
            else if (mClause == u"WITH")
                BreakLine(Base());
            statementOpen = true;
            break;
        case SqlToken::KindOpenParen:
            PrintOpenParen(cur, hasNext ? &next : nullptr);
            statementOpen = true;
            break;
        case SqlToken::KindCloseParen:
            PrintCloseParen();
            statementOpen = true;
            break;
        case SqlToken::KindWord:
            PrintWord(cur);
            statementOpen = true;
            break;
        default:
            PrintPlain(cur);
            statementOpen = true;
            break;
        }
        prev = std::move(cur);
        mPrev = &prev;
        hasCur = hasNext;
        if (hasCur) {
            cur = std::move(next);
            hasNext = merger.Next(next);
        }
    }
    // mPrev points at the local variable prev, so it must not outlive this call.
    mPrev = nullptr;
    if (Stopped()) {
        mOut.clear();
        mCur.clear();
        return QString();
    }
    // The last line has no break after it and is still in mCur. Committing it can reach the output
    // limit, which is why mLimitReached is tested once more below.
    if (HasNonWhite(mCur))
        CommitLine(TrimEnd(mCur));
    // Counts a last statement that has no ";" of its own, so "SELECT 1; SELECT 2" gives 2.
    // Comments do not set statementOpen, so a comment at the end adds nothing.
    if (statementOpen)
        ++mStatements;
    mCur.clear();
    if (mLimitReached) {
        mOut.clear();
        return QString();
    }
    QString result = std::move(mOut);
    mOut = QString();
    return result;
}

void SqlFormatter::CommitLine(QStringView line)
{
    if (mLimitReached)
        return;
    // Line ends are written before a line, not after it, so the output neither starts nor ends
    // with one. After "a;" with one empty line pending, "b" adds a line end here and another
    // below, which gives "a;\n\nb".
    for (; mEmptyLinesPending > 0; --mEmptyLinesPending) {
        if (mOutLines++ > 0)
            mOut += QLatin1Char('\n');
    }
    if (mOutLines++ > 0)
        mOut += QLatin1Char('\n');
    mOut += line;
    // A limit of zero or less means no limit. The check comes after appending, so the output can
    // pass the limit by one line, but Format then discards all of it and returns a null string.
    if (mOutputLimit > 0 && mOut.size() > mOutputLimit)
        mLimitReached = true;
}

void SqlFormatter::BreakLine(qint64 depth)
{
    // A line that holds nothing but indentation is dropped. Several breaks in a row are therefore
    // harmless, and the last one sets the depth.
    if (HasNonWhite(mCur))
        CommitLine(TrimEnd(mCur));
    mCur.clear();
    // The indentation is measured before it is built, because deeply nested brackets could make
    // that alone exceed the limit. If it does, mCur stays empty and the run ends with no result.
    if (mOutputLimit > 0 && depth * mUnit.size() > mOutputLimit)
        mLimitReached = true;
    else
        for (qint64 d = 0; d < depth; ++d)
            mCur += mUnit;
    mLineIndent = depth;
    mAtLineStart = true;
}

// Lines end in LF, and so do the line breaks inside strings and comments:
// the output may be run by SQLite, where only LF ends a line. A quoted name
// keeps its CRs (keepCRs), or it would name something else.
void SqlFormatter::Emit(QStringView text, bool spaced, bool keepCRs)
{
    // Callers may ask for a blank without knowing where they are on the line. It is left out at
    // the start, where the indentation already separates.
    if (spaced && !mAtLineStart)
        mCur += QLatin1Char(' ');
    const qsizetype from = mCur.size();
    mCur += text;
    if (!keepCRs)
        LoneCRsToLFFrom(mCur, from);
    mAtLineStart = false;
}

void SqlFormatter::EmitToken(const SqlToken& tok, bool spaced)
{
    if (tok.IsKeyword)
        Emit(ApplyCase(tok), spaced);
    else
        Emit(tok.Text(), spaced, tok.Kind == SqlToken::KindQuotedName);
}

bool SqlFormatter::IsJoin(QStringView word)
{
    return word == u"JOIN" || word.endsWith(u" JOIN");
}

bool SqlFormatter::IsClauseStart(const QString& word, const SqlToken* prev) const
{
    for (const QString& w : kClauseWords) {
        if (word == w)
            return true;
    }
    // In FOR UPDATE and DO UPDATE the word continues the phrase before it and must stay on that
    // line.
    if (word == u"UPDATE")
        return !(prev && (prev->Upper == u"FOR" || prev->Upper == u"DO"));
    return IsJoin(word);
}

void SqlFormatter::TakePendingBreak()
{
    mPendingBreak = false;
    mTopNumber = false;
    BreakLine(Base() + 1);
}

void SqlFormatter::PrintWord(const SqlToken& tok)
{
    const QString& q = tok.Upper;
    // The pending break belongs to the context of its clause word; words inside
    // a bracket after TOP leave it for the first item after the bracket.
    if (mPendingBreak && mCtxDepth == mPendingLevel) {
        // DISTINCT and ALL stay on the line of SELECT and leave the break pending, so "SELECT
        // DISTINCT a" puts only a on the next line.
        if (q == u"DISTINCT" || q == u"ALL") {
            EmitToken(tok, true);
            mPrevUnary = false;
            return;
        }
        if (q == u"TOP") {
            EmitToken(tok, true);
            // Tells PrintPlain and PrintOpenParen that the count after TOP still belongs to this
            // line. For "SELECT TOP 10 a" the 10 clears this flag but not the pending break, which
            // a then takes.
            mTopNumber = true;
            mPrevUnary = false;
            return;
        }
        TakePendingBreak();
    }
    // Every clause word is a keyword or phrase, so plain names skip the table.
    if (CtxKind() != CtxInline && tok.IsKeyword && IsClauseStart(q, mPrev)) {
        // Clause words inside an inline bracket do not get here, so FROM in EXTRACT(YEAR FROM d)
        // stays on its line and leaves mClause alone.
        BreakLine(Base());
        EmitToken(tok, false);
        mClause = IsJoin(q) ? QStringLiteral("JOIN") : q;
        if (q == u"SELECT" || q == u"VALUES" || q == u"SET") {
            mPendingBreak = true;
            mPendingLevel = mCtxDepth;
        }
        mBetween = false;
        mPrevUnary = false;
        return;
    }
    // The first AND after BETWEEN joins its two bounds and must not break the line. In "x BETWEEN
    // 1 AND 2 AND y" it clears the flag, and the second AND starts a new line.
    if (q == u"AND" && mBetween) {
        mBetween = false;
    } else if (CtxKind() != CtxInline) {
        // Only the ON of a join moves to its own line, so the ON in CREATE INDEX is printed in
        // place. Setting mClause to ON makes the AND and OR of the join condition break as they do
        // in WHERE.
        if (q == u"ON" && mClause == u"JOIN") {
            BreakLine(Base() + 1);
            EmitToken(tok, false);
            mClause = QStringLiteral("ON");
            mPrevUnary = false;
            return;
        }
        if ((q == u"AND" || q == u"OR")
            && (mClause == u"WHERE" || mClause == u"ON" || mClause == u"HAVING" || mClause == u"JOIN")) {
            BreakLine(Base() + 1);
            EmitToken(tok, false);
            mPrevUnary = false;
            return;
        }
    }
    if (q == u"BETWEEN" || q == u"NOT BETWEEN")
        mBetween = true;
    if (q == u"CASE") {
        EmitToken(tok, NeedSpace(mPrev, tok));
        // Remembers the depth for the branches of this CASE. With CASE on a line of depth 1, WHEN
        // and ELSE go to depth 2 and END returns to 1. As a stack it also serves a CASE inside
        // another, and END or WHEN outside any CASE is printed as a plain word.
        mCaseIndents.append(mLineIndent + 1);
    } else if ((q == u"WHEN" || q == u"ELSE") && !mCaseIndents.isEmpty()) {
        BreakLine(mCaseIndents.last());
        EmitToken(tok, false);
    } else if (q == u"END" && !mCaseIndents.isEmpty()) {
        BreakLine(std::max<qint64>(0, mCaseIndents.last() - 1));
        mCaseIndents.removeLast();
        EmitToken(tok, false);
    } else {
        EmitToken(tok, NeedSpace(mPrev, tok));
    }
    mPrevUnary = false;
}

void SqlFormatter::PrintOpenParen(const SqlToken& tok, const SqlToken* next)
{
    const bool spaced = NeedSpace(mPrev, tok);
    qint64 kind = CtxInline;
    if (next && next->Kind == SqlToken::KindWord && (next->Upper == u"SELECT" || next->Upper == u"WITH")) {
        kind = CtxSubquery;
    } else if (CtxKind() <= 0 && (mClause == u"CREATE TABLE" || mClause == u"ALTER TABLE") && mPrev
               && (mPrev->Kind == SqlToken::KindWord || mPrev->Kind == SqlToken::KindQuotedName
                   || mPrev->Kind == SqlToken::KindDot)) {
        // Column definitions, one per line. Inside them mClause is TABLEDEF, so the bracket in
        // DECIMAL(10, 2) fails the test above and stays inline.
        kind = CtxTableDef;
    }
    // A bracket as the first item of SELECT, SET or VALUES (a tuple, a bracketed
    // expression) takes the pending break itself; after TOP it stays on the line.
    if (mPendingBreak && mCtxDepth == mPendingLevel && !mTopNumber)
        TakePendingBreak();
    else if (mTopNumber)
        mTopNumber = false;
    Emit(u"(", spaced);
    // Saves the clause in force so that the matching ")" can restore it. The base is relative to
    // the current line: a subquery opened on a line of depth 1 has its SELECT at depth 2 and its
    // ")" back at depth 1.
    PushContext(mLineIndent + 1, kind, mClause);
    if (kind == CtxTableDef) {
        BreakLine(mLineIndent + 1);
        mClause = QStringLiteral("TABLEDEF");
    } else if (kind == CtxInline) {
        mClause = QStringLiteral("INLINE");
    } else {
        mClause.clear();
    }
    mPrevUnary = false;
}

void SqlFormatter::PushContext(qint64 base, qint64 kind, const QString& clause)
{
    // Equal neighbours share one entry with a count, which keeps the stack small for long runs of
    // brackets. "((((" after WHERE takes two entries: the first saves WHERE, the other three all
    // save INLINE. mCtxDepth still counts every bracket, so it, and not the size of mCtx, is
    // compared with mPendingLevel.
    ++mCtxDepth;
    if (!mCtx.isEmpty()) {
        Context& top = mCtx.last();
        if (top.Base == base && top.Kind == kind && top.Clause == clause) {
            ++top.Count;
            return;
        }
    }
    mCtx.append(Context{base, kind, clause, 1});
}

QString SqlFormatter::PopContext()
{
    --mCtxDepth;
    Context& top = mCtx.last();
    // Brackets sharing an entry all saved the same clause, so any of them can return it. The stack
    // must not be empty, which PrintCloseParen checks first.
    if (--top.Count > 0)
        return top.Clause;
    return mCtx.takeLast().Clause;
}

void SqlFormatter::PrintCloseParen()
{
    mPrevUnary = false;
    // A ")" with no open bracket is printed as it stands and changes no context, since there is
    // nothing to pop.
    if (CtxKind() < 0) {
        Emit(u")", false);
        return;
    }
    const qint64 base = Base();
    if (CtxKind() == CtxSubquery || CtxKind() == CtxTableDef)
        BreakLine(std::max<qint64>(0, base - 1));
    Emit(u")", false);
    // Back to the clause that held before the "(", so a comma after a subquery or tuple breaks the
    // line just as the commas before it did.
    mClause = PopContext();
}

void SqlFormatter::PrintPlain(const SqlToken& tok)
{
    if (mPendingBreak && mCtxDepth == mPendingLevel) {
        if (mTopNumber && tok.Kind == SqlToken::KindNumber)
            mTopNumber = false;
        else
            TakePendingBreak();
    }
    const bool sign = tok.Kind == SqlToken::KindOperator && (tok.Text() == u"-" || tok.Text() == u"+");
    const bool unary = sign && IsUnaryPosition(mPrev);
    // NeedSpace reads mPrevUnary as the state left by the token before this one, so the new value
    // may be stored only after printing. In "a = -1" the "-" follows an operator and is unary, so
    // 1 is set against it. In "a - 1" it follows a name and keeps both blanks.
    EmitToken(tok, NeedSpace(mPrev, tok));
    mPrevUnary = unary;
}

// ------------------------------------------------------------ token rules

bool SqlFormatter::NeedSpace(const SqlToken* prev, const SqlToken& cur) const
{
    if (!prev)
        return false;
    // The rules decide on looks. If they want no blank, the checks below can still demand one: for
    // "1 .x" the rules would close the gap, but "1." would be read as one number.
    if (SpaceByRule(prev, cur))
        return true;
    // Never glue two tokens into different ones (?1, 1.5, a parameter
    // swallowing "::"): the output must read as the same tokens.
    QStringView last = prev->Text();
    // Only the last word of a phrase touches the next token. Its Source ends after the first word,
    // so the test for neighbours in the source cannot be used for it.
    if (!prev->Phrase.isNull()) {
        last = last.sliced(last.lastIndexOf(u' ') + 1);
    } else if (!last.isEmpty() && !cur.Text().isEmpty() && SigilMeetsColon(last, cur.Text())) {
        return true;
    } else if (prev->Source.data() + prev->Source.size() == cur.Source.data()) {
        return false; // side by side in the source already
    }
    return !ReadsApart(last, cur.Text());
}

bool SqlFormatter::SpaceByRule(const SqlToken* prev, const SqlToken& cur) const
{
    const QStringView pt = prev->Text();
    const QStringView ct = cur.Text();
    // Two tokens must never run together into a comment opener ("- -1").
    if ((pt.endsWith(u'-') && ct.startsWith(u'-')) || (pt.endsWith(u'/') && ct.startsWith(u'*')))
        return true;
    const qint64 ck = cur.Kind;
    const qint64 pk = prev->Kind;
    // This must follow the comment opener test, and the rules after it rely on the order as well:
    // the first one that matches decides.
    if (ck == SqlToken::KindCloseParen || ck == SqlToken::KindComma || ck == SqlToken::KindSemicolon
        || ck == SqlToken::KindDot)
        return false;
    if (pk == SqlToken::KindOpenParen || pk == SqlToken::KindDot)
        return false;
    if (pt == u"::" || ct == u"::")
        return false;
    if (mPrevUnary)
        return false;
    if (ct == u"[")
        return pk == SqlToken::KindOperator;
    if (pt == u"[" || ct == u"]")
        return false;
    if (ck == SqlToken::KindOpenParen) {
        if (prev->IsFunction)
            return false;
        // A "(" after a plain name may be a call, f(a), or a column list, t (a). The tokens do not
        // tell which, so the source's own spacing is kept.
        if (pk == SqlToken::KindWord && !prev->IsKeyword)
            return cur.SpaceBefore;
        if (pk == SqlToken::KindQuotedName)
            return cur.SpaceBefore;
        return true;
    }
    // A bracketed name written against a name, a value or a ")" ("arr[1]")
    // stays against it: SQLite reads the two apart either way.
    if (ck == SqlToken::KindQuotedName && ct.startsWith(u'[') && !cur.SpaceBefore
        && ((pk == SqlToken::KindWord && !prev->IsKeyword) || pk == SqlToken::KindQuotedName
            || pk == SqlToken::KindString || pk == SqlToken::KindNumber || pk == SqlToken::KindParameter
            || pk == SqlToken::KindCloseParen))
        return false;
    // A prefix of one or two characters, as in N'abc', must stay against its string, as a blank
    // would separate them. A longer word such as LIKE'abc' gets a blank. Counting code points
    // keeps a character outside the BMP from counting twice.
    if ((ck == SqlToken::KindString || ck == SqlToken::KindQuotedName) && pk == SqlToken::KindWord && !cur.SpaceBefore)
        return CodePointCount(pt) > 2;
    return true;
}

bool SqlFormatter::IsUnaryPosition(const SqlToken* prev) const
{
    if (!prev)
        return true;
    if (prev->Kind == SqlToken::KindOperator || prev->Kind == SqlToken::KindOpenParen
        || prev->Kind == SqlToken::KindComma)
        return true;
    // After most keywords an operand follows, so in "THEN -1" the "-" is a sign. END, NULL, TRUE
    // and FALSE are operands themselves, so in "END - 1" it subtracts.
    if (prev->Kind == SqlToken::KindWord && prev->IsKeyword && !prev->IsFunction) {
        const QString& u = prev->Upper;
        return !(u == u"END" || u == u"NULL" || u == u"TRUE" || u == u"FALSE");
    }
    return false;
}

QString SqlFormatter::ApplyCase(const SqlToken& tok) const
{
    if (!tok.IsKeyword)
        return tok.Text().toString();
    // Mode 0 prints upper case, 1 lower case, and any other value keeps the spelling of the
    // source. Phrases have single blanks between their words in every mode.
    if (mCase == 0) // Upper is already the text in upper case, phrases included
        return tok.Upper.isNull() ? tok.Text().toString().toUpper() : tok.Upper;
    if (mCase == 1)
        return tok.Text().toString().toLower();
    return tok.Text().toString();
}

// ----------------------------------------------------------------- minifier

QString SqlFormatter::Minify(const QString& text, qint64 caseMode)
{
    Load();
    mCase = caseMode;
    mWarning.clear();
    mStatements = 0;
    mCancelled = false;
    mLimitReached = false;
    // The flag is shared with Format and may be left set by an earlier run, which would close the
    // gap before the first tokens here.
    mPrevUnary = false;

    Lexer lexer(text, &mWarning);
    Merger merger(*this, [&](SqlToken& t) { return lexer.Next(t); });
    QString out;
    SqlToken prev, tok;
    bool hasPrev = false;
    bool statementOpen = false;
    qint64 count = 0;
    while (merger.Next(tok)) {
        if ((++count & 1023) == 0 && Stopped())
            return QString();
        if (tok.Kind == SqlToken::KindLineComment || tok.Kind == SqlToken::KindBlockComment)
            continue;
        const bool unary = tok.Kind == SqlToken::KindOperator && (tok.Text() == u"-" || tok.Text() == u"+")
                           && IsUnaryPosition(hasPrev ? &prev : nullptr);
        // The spacing rules are those of Format, so "a,b" becomes "a, b". The saving comes from
        // dropping comments, line breaks and indentation.
        if (NeedSpace(hasPrev ? &prev : nullptr, tok))
            out += QLatin1Char(' ');
        const qsizetype from = out.size();
        if (tok.IsKeyword)
            out += ApplyCase(tok);
        else
            out += tok.Text();
        // As in Format: LF inside strings, CRs kept inside quoted names.
        if (tok.Kind != SqlToken::KindQuotedName)
            LoneCRsToLFFrom(out, from);
        statementOpen = true;
        if (tok.Kind == SqlToken::KindSemicolon) {
            ++mStatements;
            statementOpen = false;
        }
        // Stored after NeedSpace has used the old value, in the same order as in PrintPlain.
        mPrevUnary = unary;
        prev = std::move(tok);
        hasPrev = true;
    }
    if (statementOpen)
        ++mStatements;
    // Catches a request to cancel that arrived after the last check in the loop, which a text of
    // fewer than 1024 tokens never reaches.
    if (Stopped())
        return QString();
    return out;
}
