/*
 * Judges a text with one forward scan and an explicit stack of open brackets instead of recursion.
 * Run is the driver: it moves between three states and calls String, Number and Literal for the
 * scalars. These helpers share mPos: each starts reading there and, on success, leaves it just
 * behind what it read. After a false the position has no use, because Run gives up at once. mPos
 * is not reset, so a Checker serves for one Run.
 */
#include "tools/json/JsonSyntaxCheck.h"

#include "tools/json/JSONParser.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Follows JSONParser step by step on UTF-16 units instead of UTF-8 bytes.
// Every byte the parser gives a meaning to is ASCII, and a unit outside
// ASCII (a lone surrogate included, which the UTF-8 conversion turns into
// "?") is an ordinary character to both, so the verdicts agree. The UTF-8
// check cannot fail on converted text.

namespace {

class Checker {
public:
    Checker(QStringView text, bool lenient)
        : mData(text.utf16()), mLen(text.size()), mLenient(lenient)
    {
    }

    bool Run();

private:
    // The int result keeps -1 for the end apart from every unit, 0xFFFF included, so callers can
    // compare it with a character without testing the length first.
    int Peek() const { return mPos < mLen ? int(mData[mPos]) : -1; }
    bool SkipWhitespace();
    // Shortcut for the usual case: a unit above the space other than "/" starts a token, so there
    // is nothing to skip. Blanks, control units, "/" and the end of the text go to the full loop.
    bool SkipSpace()
    {
        if (mPos < mLen) {
            const char16_t c = mData[mPos];
            if (c > u' ' && c != u'/')
                return true;
        }
        return SkipWhitespace();
    }
    bool String();
    bool Number();
    bool Literal(const char16_t* word, qsizetype length);

    // Borrowed from the caller's view, so the text must outlive the Checker.
    const char16_t* mData;
    qsizetype mLen;
    qsizetype mPos = 0;
    bool mLenient;
};

inline bool IsDigit(int c) { return c >= '0' && c <= '9'; }

inline bool IsHexDigit(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// False where the parser fails ("Unterminated comment").
bool Checker::SkipWhitespace()
{
    while (mPos < mLen) {
        const char16_t c = mData[mPos];
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            ++mPos;
            continue;
        }
        // In strict mode a "/" is left in place; no token starts with it, so the caller then
        // rejects the text.
        if (mLenient && c == u'/' && mPos + 1 < mLen) {
            const char16_t next = mData[mPos + 1];
            if (next == u'/') {
                mPos += 2;
                // The line break is left for the blank test above. A line comment may also end
                // with the text, unlike a block comment.
                while (mPos < mLen && mData[mPos] != u'\n' && mData[mPos] != u'\r')
                    ++mPos;
                continue;
            }
            if (next == u'*') {
                mPos += 2;
                while (mPos + 1 < mLen && !(mData[mPos] == u'*' && mData[mPos + 1] == u'/'))
                    ++mPos;
                if (mPos + 1 >= mLen)
                    return false;
                mPos += 2;
                continue;
            }
        }
        return true;
    }
    return true;
}

// Does not look at what follows the word: "truex" passes here, and the After state then fails on
// the "x".
bool Checker::Literal(const char16_t* word, qsizetype length)
{
    if (mPos + length > mLen)
        return false;
    for (qsizetype k = 0; k < length; ++k) {
        if (mData[mPos + k] != word[k])
            return false;
    }
    mPos += length;
    return true;
}

// mPos on the opening quote.
bool Checker::String()
{
    ++mPos;
    for (;;) {
#if defined(__SSE2__)
        // Eight ordinary units at a time: not a quote, backslash or control unit.
        {
            const __m128i quote = _mm_set1_epi16(u'"');
            const __m128i slash = _mm_set1_epi16(u'\\');
            const __m128i ctrlMax = _mm_set1_epi16(0x1F);
            const __m128i zero = _mm_setzero_si128();
            // Loads only while eight units remain, so it does not read past the text; a shorter
            // rest goes through the single steps below.
            while (mPos + 8 <= mLen) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mData + mPos));
                // The unsigned subtraction stops at zero, so units up to 0x1F give 0 and a space
                // (0x20) gives 1. Units from 0x8000 up are not mistaken for negative numbers.
                const __m128i control = _mm_cmpeq_epi16(_mm_subs_epu16(v, ctrlMax), zero);
                const __m128i special = _mm_or_si128(
                    _mm_or_si128(_mm_cmpeq_epi16(v, quote), _mm_cmpeq_epi16(v, slash)), control);
                const int mask = _mm_movemask_epi8(special);
                if (mask) {
                    // The mask has two bits per unit, hence the halving: a quote in unit 3 sets
                    // bits 6 and 7, the lowest is 6, and mPos moves by 3.
                    mPos += __builtin_ctz(unsigned(mask)) / 2;
                    break;
                }
                mPos += 8;
            }
        }
#endif
        if (mPos >= mLen)
            return false;
        const char16_t c = mData[mPos];
        if (c == u'"') {
            ++mPos;
            return true;
        }
        if (c == u'\\') {
            ++mPos;
            // A text that ends behind the backslash gives -1 here and falls to the default.
            switch (Peek()) {
            case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
                ++mPos;
                break;
            case 'u':
                ++mPos;
                for (int k = 0; k < 4; ++k) {
                    if (!IsHexDigit(Peek()))
                        return false;
                    ++mPos;
                }
                break;
            default:
                return false;
            }
            continue;
        }
        // Control units also stop the block scan above, so this test sees each of them in both
        // modes; lenient mode then steps over it as ordinary text.
        if (c < 0x20 && !mLenient)
            return false;
        ++mPos;
    }
}

// mPos on "-" or a digit.
bool Checker::Number()
{
    if (Peek() == '-')
        ++mPos;
    // A leading zero ends the integer part. For "01" this returns true with mPos on the "1", which
    // the After state rejects.
    if (Peek() == '0') {
        ++mPos;
    } else if (IsDigit(Peek())) {
        while (IsDigit(Peek()))
            ++mPos;
    } else {
        return false;
    }
    if (Peek() == '.') {
        ++mPos;
        if (!IsDigit(Peek()))
            return false;
        while (IsDigit(Peek()))
            ++mPos;
    }
    if (Peek() == 'e' || Peek() == 'E') {
        ++mPos;
        if (Peek() == '+' || Peek() == '-')
            ++mPos;
        if (!IsDigit(Peek()))
            return false;
        while (IsDigit(Peek()))
            ++mPos;
    }
    return true;
}

// For {"a":1} the steps are: Value opens the object, Member reads the key and colon, Value reads
// the 1, After closes the object, and After again, now at depth 0, accepts the end of the text.
bool Checker::Run()
{
    // One leading byte order mark is stepped over; a second one would fail as a value.
    if (mLen > 0 && mData[0] == 0xFEFF)
        mPos = 1;
    if (!SkipWhitespace() || mPos >= mLen)
        return false;

    // The open containers, innermost last: a value inside more than
    // MaxDepth of them fails, so the stack never holds more than that.
    char open[JSONParser::MaxDepth + 1];
    qsizetype depth = 0;

    enum { Value, Member, After } step = Value;
    for (;;) {
        switch (step) {
        case Value: {
            // Tested where a value starts, not where a bracket is pushed. At depth MaxDepth one
            // more container can still be pushed, into the last slot of open, and a value inside
            // it then fails here.
            if (depth > JSONParser::MaxDepth)
                return false;
            if (!SkipSpace())
                return false;
            const int c = Peek();
            if (c == '{' || c == '[') {
                ++mPos;
                if (!SkipSpace())
                    return false;
                // An empty container is finished here without being pushed. Value does not accept
                // a closing bracket, so "[]" would fail without this test.
                if (Peek() == (c == '{' ? '}' : ']')) {
                    ++mPos;
                    step = After;
                    break;
                }
                open[depth++] = char(c);
                step = c == '{' ? Member : Value;
                break;
            }
            bool ok;
            if (c == '"')
                ok = String();
            else if (c == 't')
                ok = Literal(u"true", 4);
            else if (c == 'f')
                ok = Literal(u"false", 5);
            else if (c == 'n')
                ok = Literal(u"null", 4);
            else if (c == '-' || IsDigit(c))
                ok = Number();
            else
                ok = false;   // the end of the text included
            if (!ok)
                return false;
            step = After;
            break;
        }
        case Member:
            if (!SkipSpace() || Peek() != '"' || !String())
                return false;
            if (!SkipSpace() || Peek() != ':')
                return false;
            ++mPos;
            step = Value;
            break;
        case After: {
            if (!SkipSpace())
                return false;
            // The outermost value is complete and the blanks behind it are skipped, so anything
            // left, as in "1 2", makes the text invalid.
            if (depth == 0)
                return mPos >= mLen;
            const bool object = open[depth - 1] == '{';
            const int close = object ? '}' : ']';
            const int c = Peek();
            if (c == ',') {
                ++mPos;
                if (!SkipSpace())
                    return false;
                // A closing bracket right behind a comma, as in "[1,]", passes in lenient mode
                // only. The step stays After, since the closed container is now a finished value
                // of its parent.
                if (Peek() == close) {
                    if (!mLenient)
                        return false;
                    ++mPos;
                    --depth;
                    break;
                }
                step = object ? Member : Value;
                break;
            }
            if (c != close)
                return false;
            ++mPos;
            --depth;
            break;
        }
        }
    }
}

} // namespace

namespace JsonSyntaxCheck {

bool IsValid(QStringView text, bool lenient)
{
    return Checker(text, lenient).Run();
}

} // namespace JsonSyntaxCheck
