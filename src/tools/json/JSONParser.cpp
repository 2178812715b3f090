/*
 * Parses JSON text into a JSONNode tree by recursive descent, with mPos as the shared read
 * position. Parse first checks the encoding of the whole text and then calls ParseValue, which
 * goes through ParseObject and ParseArray for nested values. Finished members wait on the one
 * mStack until their container closes and CloseContainer copies them into Storage. Strings and
 * numbers are slices of the source, which Storage holds as well. Errors leave through Fail, which
 * reports the place mPos stands at, so mPos must be right before the call.
 */
#include "tools/json/JSONParser.h"

#include "tools/json/JsonUtf8.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using JsonDetail::MemberData;
using JsonDetail::NodeData;
using JsonDetail::Storage;

namespace {

// Takes an int so that the -1 Peek gives at the end of the text can be passed in and counts as no
// digit.
inline bool IsDigit(int c) { return c >= '0' && c <= '9'; }

inline bool IsHexDigit(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

inline bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Judges by the first byte alone: 0xC3 gives 2 and 0xE2 gives 3. A continuation byte gives 1, so
// the result is never 0.
int Utf8Length(unsigned char b)
{
    if (b < 0x80)
        return 1;
    if (b >= 0xF0)
        return 4;
    if (b >= 0xE0)
        return 3;
    if (b >= 0xC0)
        return 2;
    return 1;
}

bool HasByteOrderMark(const char* d, qint64 n)
{
    return n >= 3 && static_cast<unsigned char>(d[0]) == 0xEF && static_cast<unsigned char>(d[1]) == 0xBB
        && static_cast<unsigned char>(d[2]) == 0xBF;
}

} // namespace

JSONNode JSONParser::Parse(const QString& text) { return Parse(text.toUtf8()); }

JSONNode JSONParser::Parse(const QByteArray& utf8)
{
    mStorage = std::make_shared<Storage>();
    QByteArray src = utf8;
    // Slices point into the source, so a wrapper around foreign memory is
    // copied first; an ordinary array is shared, not copied.
    if (!src.isEmpty() && !src.data_ptr().d_ptr())
        src = QByteArray(utf8.constData(), utf8.size());
    mStorage->source = src;
    // The pointer is taken from the array inside Storage, so the slices cut from it stay valid as
    // long as the tree does.
    mData = mStorage->source.constData();
    mLen = mStorage->source.size();
    mPos = 0;
    mStackSize = 0;

    // The mark is stepped over and not removed, so error offsets still count its three bytes.
    if (HasByteOrderMark(mData, mLen))
        mPos = 3;
    try {
        // This covers the whole text before parsing starts, so a bad byte near the end is reported
        // ahead of a syntax error near the beginning. The steps after it can rely on complete
        // characters.
        CheckUTF8();
        SkipWhitespace();
        if (mPos >= mLen)
            Fail(QStringLiteral("There is no JSON to parse"));
        ParseValue(0, mStorage->root);
        SkipWhitespace();
        if (mPos < mLen)
            Fail(QStringLiteral("Unexpected content after the end of the JSON value"));
    } catch (...) {
        // Nothing of a failed parse is kept.
        mStackSize = 0;
        // Fail has worked out its line and column by now; it reads mData, which points into the
        // storage released here.
        mStorage.reset();
        mData = nullptr;
        throw;
    }

    std::shared_ptr<Storage> storage = std::move(mStorage);
    // CloseContainer has copied the members out, so the working stack can be released.
    mStack.reset();
    mStackSize = mStackCapacity = 0;
    NodeData* root = &storage->root;
    return JSONNode(std::move(storage), root);
}

// Works out line and column by scanning from the start of the text, a cost paid only on failure.
// It ends in a throw on each path, and callers rely on that: they go on without a return after it.
void JSONParser::Fail(const QString& message) const
{
    const qint64 offset = std::min(mPos, mLen);
    qint64 line = 1;
    qint64 lineStart = 0;
    const char* p = mData;
    const char* end = mData + offset;
    while (p < end) {
        const void* hit = std::memchr(p, '\n', size_t(end - p));
        if (!hit)
            break;
        p = static_cast<const char*>(hit) + 1;
        ++line;
        lineStart = p - mData;
    }
    // The column counts characters as the text shows them: code points from
    // the line start, without the byte-order mark the reader stepped over,
    // and without a character the offset cuts (only "Unterminated comment"
    // can point inside one), as CharOffset counts it.
    const qint64 from = lineStart == 0 && HasByteOrderMark(mData, mLen) ? std::min<qint64>(3, offset) : lineStart;
    qint64 chars = JsonUtf8::CountCodePoints(mData + from, offset - from);
    qint64 lead = offset - 1;
    // Goes back to the last lead byte before the offset. If a two-byte character starts at 4 and
    // the offset is 5, then 4 + 2 > 5 and that character is taken off the count.
    while (lead >= from && JsonUtf8::IsContinuation(static_cast<unsigned char>(mData[lead])))
        --lead;
    if (lead >= from && lead + Utf8Length(static_cast<unsigned char>(mData[lead])) > offset)
        --chars;
    throw JSONParseException(message, line, chars + 1, offset);
}

// Reads ahead with its own index and leaves mPos alone on success. On a fault mPos is set to the
// first byte of the bad sequence, so the error points there.
void JSONParser::CheckUTF8()
{
    const auto* d = reinterpret_cast<const unsigned char*>(mData);
    qint64 i = mPos;
    while (i < mLen) {
#if defined(__SSE2__)
        while (i + 16 <= mLen) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            // Collects the top bit of each of the 16 bytes; zero means that the whole block is
            // ASCII and can be skipped.
            const int mask = _mm_movemask_epi8(v);
            if (mask != 0) {
                i += __builtin_ctz(unsigned(mask));   // straight to the first non-ASCII byte
                break;
            }
            i += 16;
        }
        // The block loop can stop exactly at the end of the text, so the index is tested again
        // before a byte is read.
        if (i >= mLen)
            break;
#endif
        const unsigned char b = d[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int more;
        // Bounds for the second byte. The narrower ranges after E0, ED, F0 and F4 keep out
        // overlong forms, surrogates and values above 0x10FFFF: ED A0 80, for one, would be the
        // surrogate D800.
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
        } else if (b == 0xE0) {
            more = 2;
            lo = 0xA0;
        } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
            more = 2;
        } else if (b == 0xED) {
            more = 2;
            hi = 0x9F;
        } else if (b == 0xF0) {
            more = 3;
            lo = 0x90;
        } else if (b >= 0xF1 && b <= 0xF3) {
            more = 3;
        } else if (b == 0xF4) {
            more = 3;
            hi = 0x8F;
        } else {
            // Reached for a continuation byte without a lead, for C0 and C1, which could only
            // start overlong forms, and for F5 and above.
            mPos = i;
            Fail(QStringLiteral("The text is not valid UTF-8"));
        }
        // The last byte of the sequence is at i + more, so this catches a text that ends inside a
        // character.
        if (i + more >= mLen) {
            mPos = i;
            Fail(QStringLiteral("The text is not valid UTF-8"));
        }
        if (d[i + 1] < lo || d[i + 1] > hi) {
            mPos = i;
            Fail(QStringLiteral("The text is not valid UTF-8"));
        }
        for (int k = 2; k <= more; ++k) {
            if (d[i + k] < 0x80 || d[i + k] > 0xBF) {
                mPos = i;
                Fail(QStringLiteral("The text is not valid UTF-8"));
            }
        }
        i += more + 1;
    }
}

// Leaves mPos on the first byte that is neither white space nor, in lenient mode, part of a
// comment. The loop goes on after a comment, so blanks and comments may alternate.
void JSONParser::SkipWhitespace()
{
    while (mPos < mLen) {
        const unsigned char c = static_cast<unsigned char>(mData[mPos]);
        if (IsSpace(c)) {
            ++mPos;
            continue;
        }
        if (mLenient && c == '/' && mPos + 1 < mLen) {
            const char next = mData[mPos + 1];
            if (next == '/') {
                // A line comment ends at a LF or at a CR: the editor shows a
                // lone CR as a line break, so the next line is not comment.
                mPos += 2;
                while (mPos < mLen && mData[mPos] != '\n' && mData[mPos] != '\r')
                    ++mPos;
                continue;
            }
            if (next == '*') {
                mPos += 2;
                while (mPos + 1 < mLen && !(mData[mPos] == '*' && mData[mPos + 1] == '/'))
                    ++mPos;
                // No closing pair fits in what is left. mPos may stand on the last byte of the
                // text, which can be the middle of a multi-byte character.
                if (mPos + 1 >= mLen)
                    Fail(QStringLiteral("Unterminated comment"));
                mPos += 2;
                continue;
            }
        }
        return;
    }
}

void JSONParser::Expect(char byte, const char* message)
{
    // The cast brings the byte into 0 to 255, so the -1 for the end of the text matches nothing
    // and fails too.
    if (Peek() != static_cast<unsigned char>(byte))
        Fail(QString::fromLatin1(message));
    ++mPos;
}

// Moves mPos only on a match, so an error points at the start of the word. The byte after the word
// is not examined: in "truex" the x is left for the caller's next check to reject.
bool JSONParser::MatchLiteral(const char* word, qint64 length)
{
    if (mPos + length > mLen)
        return false;
    if (std::memcmp(mData + mPos, word, size_t(length)) != 0)
        return false;
    mPos += length;
    return true;
}

void JSONParser::ParseValue(qint64 depth, NodeData& out)
{
    // The root has depth 0 and each container adds one, so this limit also bounds the recursion. A
    // value at exactly MaxDepth is still accepted.
    if (depth > MaxDepth)
        Fail(QStringLiteral("Nesting is too deep"));
    SkipSpace();
    const int c = Peek();
    if (c == -1)
        Fail(QStringLiteral("Unexpected end of the JSON text"));
    switch (c) {
    case '{':
        ParseObject(depth, out);
        return;
    case '[':
        ParseArray(depth, out);
        return;
    case '"': {
        const char* start;
        qint64 length;
        quint8 flags;
        ParseStringRaw(start, length, flags);
        out.kind = JSONNode::String;
        out.ptr = start;
        out.size = length;
        out.flags = flags;
        return;
    }
    case 't':
        if (!MatchLiteral("true", 4))
            Fail(QStringLiteral("Invalid value; did you mean 'true'?"));
        out.kind = JSONNode::Boolean;
        // Points at a string literal and not into the source; it lasts for the whole run of the
        // program.
        out.ptr = "true";
        out.size = 4;
        return;
    case 'f':
        if (!MatchLiteral("false", 5))
            Fail(QStringLiteral("Invalid value; did you mean 'false'?"));
        out.kind = JSONNode::Boolean;
        out.ptr = "false";
        out.size = 5;
        return;
    case 'n':
        if (!MatchLiteral("null", 4))
            Fail(QStringLiteral("Invalid value; did you mean 'null'?"));
        out.kind = JSONNode::Null;
        out.ptr = "null";
        out.size = 4;
        return;
    default:
        break;
    }
    if (c == '-' || IsDigit(c)) {
        ParseNumber(out);
        return;
    }
    // Takes the whole character for the message, not just its first byte, without reading past the
    // end of the text.
    const qint64 n = std::min<qint64>(Utf8Length(static_cast<unsigned char>(c)), mLen - mPos);
    Fail(QStringLiteral("Unexpected character '") + JsonUtf8::ToQString(mData + mPos, n) + QLatin1Char('\''));
}

// Starts at 1024 entries and doubles from there. The entries move to a new address, so containers
// remember their place in the stack as an index and not as a pointer.
void JSONParser::GrowStack()
{
    const size_t capacity = mStackCapacity ? mStackCapacity * 2 : 1024;
    std::unique_ptr<MemberData[]> grown(new MemberData[capacity]);
    if (mStackSize)
        std::memcpy(static_cast<void*>(grown.get()), mStack.get(), sizeof(MemberData) * mStackSize);
    mStack = std::move(grown);
    mStackCapacity = capacity;
}

// The entries from stackStart up belong to the closing container, since inner ones have already
// taken theirs off. With 2 members of the outer container waiting and 3 of this one, stackStart is
// 2, the stack size is 5 and n is 3.
void JSONParser::CloseContainer(NodeData& out, size_t stackStart)
{
    const size_t n = mStackSize - stackStart;
    out.size = qint64(n);
    out.capacity = 0;
    if (n == 0) {
        out.ptr = nullptr;
        return;
    }
    auto* members = static_cast<MemberData*>(mStorage->Allocate(sizeof(MemberData) * n));
    std::memcpy(static_cast<void*>(members), mStack.get() + stackStart, sizeof(MemberData) * n);
    out.ptr = members;
    // Dropping back to this mark puts the outer container's members on top again.
    mStackSize = stackStart;
}

void JSONParser::ParseObject(qint64 depth, NodeData& out)
{
    out.kind = JSONNode::Object;
    const size_t start = mStackSize;
    ++mPos;
    SkipSpace();
    // The empty object is handled apart, because the loop below insists on a property name.
    if (Peek() == '}') {
        ++mPos;
        CloseContainer(out, start);
        return;
    }
    for (;;) {
        SkipSpace();
        if (Peek() != '"')
            Fail(QStringLiteral("Expected a property name in double quotes"));
        // The member stays in a local until its value is complete: nested containers use the same
        // stack meanwhile and may cause it to be reallocated.
        MemberData m;
        quint8 keyFlags;
        ParseStringRaw(m.key, m.keyLen, keyFlags);
        SkipSpace();
        Expect(':', "Expected ':' after the property name");
        ParseValue(depth + 1, m.value);
        m.value.keyFlags = keyFlags;
        Push(m);
        if (AfterElement('}'))
            break;
    }
    CloseContainer(out, start);
}

// After a member or element: true when the container closes here, false
// when a comma announces another one.
bool JSONParser::AfterElement(char close)
{
    SkipSpace();
    const int c = Peek();
    if (c == ',') {
        ++mPos;
        SkipSpace();
        // In lenient mode [1,] is a list of one element. The closing bracket is consumed here just
        // as it is without the comma.
        if (Peek() == close) {
            if (!mLenient)
                Fail(QStringLiteral("Trailing commas are not allowed"));
            ++mPos;
            return true;
        }
        return false;
    }
    if (c == close) {
        ++mPos;
        return true;
    }
    Fail(close == '}' ? QStringLiteral("Expected ',' or '}'") : QStringLiteral("Expected ',' or ']'"));
}

void JSONParser::ParseArray(qint64 depth, NodeData& out)
{
    out.kind = JSONNode::Array;
    const size_t start = mStackSize;
    ++mPos;
    SkipSpace();
    if (Peek() == ']') {
        ++mPos;
        CloseContainer(out, start);
        return;
    }
    for (;;) {
        MemberData m;
        // An array such as [,] fails in this call, which meets the comma where a value should
        // start.
        ParseValue(depth + 1, m.value);
        Push(m);
        if (AfterElement(']'))
            break;
    }
    CloseContainer(out, start);
}

// Expects mPos on the opening quote and leaves it behind the closing one. The result is the slice
// between them with its escapes checked but not resolved; flags records whether later steps have
// to decode or escape something.
void JSONParser::ParseStringRaw(const char*& start, qint64& length, quint8& flags)
{
    ++mPos;
    const qint64 first = mPos;
    flags = 0;
    const auto* d = reinterpret_cast<const unsigned char*>(mData);
    for (;;) {
#if defined(__SSE2__)
        // Skip 16 ordinary bytes at a time: not a quote, backslash or control byte.
        {
            const __m128i quote = _mm_set1_epi8('"');
            const __m128i slash = _mm_set1_epi8('\\');
            const __m128i ctrlMax = _mm_set1_epi8(0x1F);
            while (mPos + 16 <= mLen) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + mPos));
                // The maximum of a byte and 0x1F is 0x1F only for bytes up to 0x1F. This makes the
                // test unsigned; a signed comparison would take bytes from 0x80 up for control
                // characters.
                const __m128i special = _mm_or_si128(
                    _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, slash)),
                    _mm_cmpeq_epi8(_mm_max_epu8(v, ctrlMax), ctrlMax));
                const int mask = _mm_movemask_epi8(special);
                if (mask) {
                    // The count of trailing zero bits is the position of the first special byte: a
                    // mask of 0x20 moves mPos on by 5.
                    mPos += __builtin_ctz(unsigned(mask));
                    break;
                }
                mPos += 16;
            }
        }
#endif
        if (mPos >= mLen)
            Fail(QStringLiteral("Unterminated string"));
        const unsigned char c = d[mPos];
        if (c == '"') {
            start = mData + first;
            length = mPos - first;
            ++mPos;
            return;
        }
        if (c == '\\') {
            flags |= JsonDetail::HasBackslash;
            // Moves onto the escaped character before it is tested, so an invalid escape is
            // reported there and not at the backslash.
            ++mPos;
            const int e = Peek();
            switch (e) {
            case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
                // Stepping over the character here is what keeps an escaped quote from ending the
                // string.
                ++mPos;
                break;
            case 'u':
                ++mPos;
                for (int k = 0; k < 4; ++k) {
                    if (!IsHexDigit(Peek()))
                        Fail(QStringLiteral("Invalid \\u escape; expected 4 hex digits"));
                    ++mPos;
                }
                break;
            default:
                Fail(QStringLiteral("Invalid escape sequence in string"));
            }
            continue;
        }
        if (c < 0x20) {
            if (!mLenient)
                Fail(QStringLiteral("Control characters must be escaped inside strings"));
            // These are the three characters PutEscaped rewrites on output, so only they need the
            // flag.
            if (c == '\n' || c == '\r' || c == '\t')
                flags |= JsonDetail::HasRawControl;
        }
        ++mPos;
    }
}

// Checks the form and keeps the text without converting it, so 1.0 stays 1.0 and long digit
// strings lose no precision.
void JSONParser::ParseNumber(NodeData& out)
{
    const qint64 start = mPos;
    if (Peek() == '-')
        ++mPos;
    // A leading zero stands alone: in 01 the number ends after the 0, and the 1 is rejected by
    // whatever the caller checks next.
    if (Peek() == '0') {
        ++mPos;
    } else if (IsDigit(Peek())) {
        while (IsDigit(Peek()))
            ++mPos;
    } else {
        Fail(QStringLiteral("Invalid number"));
    }
    if (Peek() == '.') {
        ++mPos;
        // At least one digit must follow the point, so "1." fails here, as does "1.e5".
        if (!IsDigit(Peek()))
            Fail(QStringLiteral("Expected a digit after the decimal point"));
        while (IsDigit(Peek()))
            ++mPos;
    }
    if (Peek() == 'e' || Peek() == 'E') {
        ++mPos;
        if (Peek() == '+' || Peek() == '-')
            ++mPos;
        if (!IsDigit(Peek()))
            Fail(QStringLiteral("Expected a digit in the exponent"));
        while (IsDigit(Peek()))
            ++mPos;
    }
    out.kind = JSONNode::Number;
    out.ptr = mData + start;
    out.size = mPos - start;
    out.flags = 0;
}
