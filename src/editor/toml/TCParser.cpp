// Document level of the TOML reader: preparation, rows, keys, headers.
#include "editor/toml/TCParser.h"

#include <QChar>

#include <cstring>

namespace TomlCodec {

TCDictionaryPtr ParseTOML(const QString& text)
{
    TCParser parser;
    return parser.Parse(text);
}

TCDictionaryPtr ParseTOML(const QByteArray& utf8)
{
    TCParser parser;
    return parser.Parse(utf8);
}

namespace {

// Only ASCII counts: a letter outside it ends a bare key, and the caller then fails to find its
// "=" or "]". Such keys have to be quoted.
inline bool IsBareKeyByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Length of a valid UTF-8 sequence at p, or 0.
int Utf8SequenceLength(const unsigned char* p, const unsigned char* end)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    int n;
    char32_t cp;
    // The lead byte gives the length and the top bits of the code point; a stray continuation byte
    // fits none of the three masks and is refused.
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the data is refused before its missing bytes are read.
    if (end - p < n)
        return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Refuses code points written longer than needed (C0 80 decodes to 0 in two bytes), those
    // above 0x10FFFF, and surrogates, which UTF-8 may not encode.
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF
        || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

bool IsValidUtf8(const char* data, qint64 size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto* end = p + size;
    while (p < end) {
        // Eight ASCII bytes at a time.
        if (end - p >= 8) {
            quint64 word;
            // memcpy because p need not be aligned for a quint64. The mask tests the top bit of
            // every byte, so the byte order of the machine does not matter.
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int n = Utf8SequenceLength(p, end);
        if (n == 0)
            return false;
        p += n;
    }
    return true;
}

} // namespace

TCDictionaryPtr TCParser::Parse(const QString& text)
{
    // A lone surrogate has no UTF-8 form.
    const char16_t* u = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    // Checked before the conversion because toUtf8 does not fail on a lone surrogate but puts a
    // replacement in its place, which would silently change the document.
    for (qsizetype i = 0; i < n; ++i) {
        if (QChar::isHighSurrogate(u[i])) {
            if (i + 1 < n && QChar::isLowSurrogate(u[i + 1])) {
                ++i;
                continue;
            }
            RaiseException(QStringLiteral("Invalid UTF-8"));
        }
        if (QChar::isLowSurrogate(u[i]))
            RaiseException(QStringLiteral("Invalid UTF-8"));
    }
    const QByteArray utf8 = text.toUtf8();
    // Prepare copies the bytes into mBuffer, so utf8 is not needed by the rows read after it.
    Prepare(utf8.constData(), utf8.size());
    Pos pos = 0;
    while (pos <= mLast)
        ParseNextRow(pos);
    // The parser keeps its own reference to this table until the next Prepare, which makes a new
    // root instead of emptying this one; a result handed out earlier stays as it was.
    return mBaseDictionary;
}

TCDictionaryPtr TCParser::Parse(const QByteArray& utf8)
{
    if (!IsValidUtf8(utf8.constData(), utf8.size()))
        RaiseException(QStringLiteral("Invalid UTF-8"));
    Prepare(utf8.constData(), utf8.size());
    Pos pos = 0;
    while (pos <= mLast)
        ParseNextRow(pos);
    return mBaseDictionary;
}

void TCParser::Prepare(const char* data, qint64 size)
{
    // One parser may read several documents: nothing of an earlier parse
    // (a failed one included) carries over.
    mBaseDictionary = std::make_shared<TCDictionary>();
    // The current table is a plain pointer into the tree that mBaseDictionary owns. Keys before
    // the first header go into the root.
    mCurrentDictionary = mBaseDictionary.get();
    // These sets hold bare addresses. If they outlived their document, a new table allocated at a
    // freed address would look as if it had been defined already.
    mDotDefinedDictionaries.clear();
    mHeaderArrays.clear();
    mSectionDefinedDictionaries.clear();
    mDepth = 0;
    mRowNumber = 1;
    mRowStartByteIndex = 0;

    const auto* p = reinterpret_cast<const unsigned char*>(data);
    qint64 begin = 0;
    // A byte-order mark is no part of the text.
    if (size >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        begin = 3;

    // CR LF and a CR on its own become LF; a LF closes the last row. The
    // editor shows a lone CR as a line break, so it ends a row (and a
    // comment) here too.
    mBuffer.resize(size - begin + 1);
    // The extra byte is for the closing LF; replacing line ends never makes the text longer.
    // "a\r\nb\rc" becomes "a\nb\nc\n".
    char* out = mBuffer.data();
    qint64 o = 0;
    for (qint64 i = begin; i < size; ++i) {
        char c = data[i];
        if (c == '\r') {
            if (i + 1 < size && data[i + 1] == '\n')
                continue;
            c = '\n';
        }
        out[o++] = c;
    }
    // A text that ends in a line break has it closing its last row already.
    if (o == 0 || out[o - 1] != '\n')
        out[o++] = '\n';
    mBuffer.resize(o);
    // Taken after the last resize, since the pointer must follow the final buffer. Even an empty
    // text leaves one LF, so mLast is at least 0 and mBytes[mLast] is always LF; loops such as the
    // one in MaybeParseComment rely on that instead of testing the bound.
    mBytes = mBuffer.constData();
    mLast = o - 1;
}

// ---------------------------------------------------------------------------
// Rows

void TCParser::ParseNextRow(Pos& pos)
{
    SkipWhitespace(pos);
    if (pos > mLast)
        return;
    if (mBytes[pos] == '\n') {
        SkipToNextRow(pos);
        return;
    }
    if (MaybeParseComment(pos))
        return;
    if (mBytes[pos] != '[') {
        // The value may be followed only by blanks and a comment. The call after this one checks
        // that and also moves pos to the next row.
        ParseKeyAndValueIntoDictionary(pos, mCurrentDictionary);
        MaybeRaiseIllegalCharacterException(pos);
        return;
    }
    ParseHeader(pos);
}

// Splits a dotted key into its parts and leaves pos on the first byte that cannot belong to it,
// which the caller checks for "=" or "]". For a . "b.c" = 1 the parts are a and b.c, as a dot
// inside quotes does not split. A key without any part raises, so callers may use parts.last().
TCParser::KeyParts TCParser::ParseKeys(Pos& pos)
{
    KeyParts parts;
    for (;;) {
        // Start of a part.
        if (pos > mLast)
            return parts;
        // Also skips the blanks before a part, and reports a key that breaks off after its dot.
        MaybeRaiseUnexpectedEOLException(pos);
        Pos runStart = pos;
        qint64 runLength = 0;
        // closed is set once a blank or a closing quote has ended the part; a bare byte after
        // that, as in "a b", raises. empty stays true until the part has content, which is how
        // ".a" and "a..b" are caught.
        bool closed = false;
        bool empty = true;
        for (;;) {
            const unsigned char b = static_cast<unsigned char>(mBytes[pos]);
            if (b == '"' || b == '\'') {
                // A quote may open a part but not follow bare bytes directly, as in a"b".
                if (pos != runStart)
                    RaiseException(QStringLiteral("Invalid quoting on row %1").arg(mRowNumber));
                if (pos + 2 <= mLast && mBytes[pos + 1] == char(b) && mBytes[pos + 2] == char(b))
                    RaiseException(QStringLiteral("Multiline keys are not allowed on row  %1").arg(mRowNumber));
                parts.append(b == '"' ? ParseBasicString(pos) : ParseLiteralString(pos));
                SkipWhitespace(pos);
                closed = true;
                empty = false;
                continue;
            }
            if (b == '.') {
                if (empty)
                    RaiseIllegalKeyException();
                if (runLength > 0)
                    parts.append(QString::fromLatin1(mBytes + runStart, runLength));
                ++pos;
                break; // next part
            }
            if (b == ' ' || b == '\t') {
                // The run cannot be empty here: blanks at the start of a part and after a quoted
                // one are already skipped, so this blank directly follows bare bytes.
                parts.append(QString::fromLatin1(mBytes + runStart, runLength));
                SkipWhitespace(pos);
                runStart = pos;
                runLength = 0;
                closed = true;
                continue;
            }
            if (IsBareKeyByte(b)) {
                if (closed)
                    RaiseIllegalKeyException();
                ++runLength;
                ++pos;
                empty = false;
                continue;
            }
            if (empty)
                RaiseIllegalKeyException();
            // A run ended by a blank was appended there and its length reset, so it is not added
            // twice.
            if (runLength > 0)
                parts.append(QString::fromLatin1(mBytes + runStart, runLength));
            return parts;
        }
    }
}

void TCParser::ParseKeyAndValueIntoDictionary(Pos& pos, TCDictionary* table)
{
    KeyParts parts = ParseKeys(pos);
    MaybeRaiseUnexpectedCharException(pos, '=');
    ++pos;
    SkipWhitespace(pos);
    // The value is read in full before the table is touched, so a malformed value leaves no tables
    // behind for its key.
    TCValue value = ParseValue(pos);

    const QString lastPart = parts.last();
    parts.removeLast();
    TCDictionary* t = table;
    // All parts but the last name tables, found or made on the way: a.b.c = 1 goes through a and b
    // and sets c in b.
    for (const QString& k : parts) {
        TCValue* v = t->Find(k);
        if (!v) {
            auto created = std::make_shared<TCDictionary>();
            // Taken before the move below, which leaves created empty.
            TCDictionary* raw = created.get();
            t->SetValue(k, TCValue(std::move(created)));
            // Remembered so that a later header naming this table raises a duplicate key in
            // ParseHeader.
            mDotDefinedDictionaries.insert(raw);
            t = raw;
            continue;
        }
        if (v->IsTable()) {
            TCDictionary* d = v->AsTable().get();
            if (d->IsInline())
                RaiseException(QStringLiteral("Cannot add to the inline table referenced by '") + k
                                   + QStringLiteral("' on row ") + QString::number(mRowNumber));
            // A table with a header of its own cannot be extended by a dotted key: after [a.b],
            // the row b.c = 1 under [a] raises.
            if (mSectionDefinedDictionaries.count(d))
                RaiseDuplicateKeyException(k, mRowNumber);
            t = d;
            continue;
        }
        RaiseException(QStringLiteral("They key '") + k + QStringLiteral("' is not a table"));
    }
    if (t->HasKey(lastPart))
        RaiseDuplicateKeyException(lastPart, mRowNumber);
    t->SetValue(lastPart, std::move(value));
}

void TCParser::ParseHeader(Pos& pos)
{
    // Kept because the check for trailing characters below moves on to the next row. For a header
    // on row 3, mRowNumber is already 4 when a duplicate is found.
    const qint64 headerRow = mRowNumber;
    ++pos;
    bool isArray = false;
    KeyParts parts;
    // The two brackets must touch. In "[ [" the second one reaches ParseKeys, which refuses it as
    // a key. Reading at pos needs no bound test because the buffer ends in LF.
    if (mBytes[pos] == '[') {
        isArray = true;
        ++pos;
        SkipWhitespace(pos);
        parts = ParseKeys(pos);
        MaybeRaiseUnexpectedCharException(pos, ']');
        ++pos;
    } else {
        MaybeRaiseUnexpectedEOLException(pos);
        parts = ParseKeys(pos);
    }
    // For an array header this is the second bracket, which has to follow the first directly,
    // since no blanks are skipped in between.
    if (pos > mLast || mBytes[pos] != ']')
        RaiseUnexpectedCharException(pos, ']');
    ++pos;
    MaybeRaiseIllegalCharacterException(pos);

    // A header path always starts at the root, whatever section came before it.
    TCDictionary* t = mBaseDictionary.get();
    mCurrentDictionary = t;
    QString arrayKey;
    if (isArray) {
        // The last part names the array itself, so the walk below covers only the tables that lead
        // to it.
        arrayKey = parts.last();
        parts.removeLast();
    }

    // Tells whether the walk ended in a table reached by its own key (true) or in the last element
    // of an array (false); the final check for plain headers needs the difference.
    bool rememberedIsTable = true;
    for (const QString& k : parts) {
        TCValue* v = t->Find(k);
        if (!v) {
            // Tables made on the way are not marked as defined, so [a] may still follow [a.b]
            // once.
            auto created = std::make_shared<TCDictionary>();
            TCDictionary* raw = created.get();
            t->SetValue(k, TCValue(std::move(created)));
            t = raw;
            rememberedIsTable = true;
        } else if (v->IsArray()) {
            // Only an array of tables made by [[...]] headers continues in
            // its last element; an inline array is closed like an inline table.
            const TCArray& a = *v->AsArray();
            if (a.empty() || !mHeaderArrays.count(&a))
                RaiseDuplicateKeyException(k, headerRow);
            // After [[fruit]], the header [fruit.info] puts info into the newest fruit.
            t = a.back().AsTable().get();
            rememberedIsTable = false;
        } else if (v->IsTable()) {
            TCDictionary* d = v->AsTable().get();
            if (d->IsInline())
                RaiseDuplicateKeyException(k, headerRow);
            t = d;
            rememberedIsTable = true;
        } else {
            RaiseDuplicateKeyException(k, headerRow);
        }
        mCurrentDictionary = t;
    }

    if (isArray) {
        TCValue* v = t->Find(arrayKey);
        TCArrayPtr array;
        if (v) {
            // The key must be new or hold an array that earlier [[...]] headers made; an inline
            // array or any other value is a duplicate.
            if (!v->IsArray() || !mHeaderArrays.count(v->AsArray().get()))
                RaiseDuplicateKeyException(arrayKey, headerRow);
            array = v->AsArray();
        } else {
            array = std::make_shared<TCArray>();
            // Registered by address, which is what lets later headers append to this array or pass
            // through it.
            mHeaderArrays.insert(array.get());
            t->SetValue(arrayKey, TCValue(array));
        }
        // Every [[...]] row adds a fresh table, the first one included, and the keys that follow
        // go into it. The pointer is taken before element is moved away.
        auto element = std::make_shared<TCDictionary>();
        mCurrentDictionary = element.get();
        array->emplace_back(std::move(element));
        return;
    }

    // A plain header may define a table once. It is refused when the path ended in an array ([a]
    // after [[a]]), when the table had its header before, or when a dotted key made it (b.c = 1
    // under [a], then [a.b]).
    if (!rememberedIsTable || mSectionDefinedDictionaries.count(t) || mDotDefinedDictionaries.count(t))
        RaiseDuplicateKeyException(parts.last(), headerRow);
    mSectionDefinedDictionaries.insert(t);
}

TCValue TCParser::ParseValue(Pos& pos)
{
    // Counts how deep ParseValue calls are nested and so bounds the recursion. The destructor
    // takes the level off on every way out, exceptions included.
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } guard(mDepth);
    if (mDepth > MaxNesting)
        RaiseException(QStringLiteral("Values are nested too deeply on row %1").arg(mRowNumber));
    TCValue value;
    // Stops at the first reader that accepts. Dates come before numbers because both start with
    // digits; the date reader declines with pos unmoved, so the number reader starts at the same
    // byte.
    const bool ok = MaybeParseArray(pos, value) || MaybeParseTable(pos, value) || MaybeParseDateTime(pos, value)
        || MaybeParseNumber(pos, value) || MaybeParseBoolean(pos, value) || MaybeParseString(pos, value);
    if (!ok)
        RaiseException(QStringLiteral("Illegal value on row %1").arg(mRowNumber));
    return value;
}

// ---------------------------------------------------------------------------
// Blanks, comments, row ends

void TCParser::SkipWhitespace(Pos& pos) const
{
    // A LF is not skipped, which leaves the row count to SkipToNextRow.
    while (pos <= mLast && (mBytes[pos] == ' ' || mBytes[pos] == '\t'))
        ++pos;
}

void TCParser::SkipToNextRow(Pos& pos)
{
    while (pos <= mLast && mBytes[pos] != '\n')
        ++pos;
    if (pos > mLast)
        return;
    ++pos;
    // Row number and row start change together with pos; the columns in error messages are counted
    // from mRowStartByteIndex.
    ++mRowNumber;
    mRowStartByteIndex = pos;
}

bool TCParser::MaybeParseComment(Pos& pos)
{
    if (pos > mLast || mBytes[pos] != '#')
        return false;
    ++pos;
    // Needs no bound test, as the buffer always ends in LF. After true, pos is at the start of the
    // next row.
    for (;;) {
        const unsigned char b = static_cast<unsigned char>(mBytes[pos]);
        if (b == '\n') {
            SkipToNextRow(pos);
            return true;
        }
        // b is unsigned, so the bytes of non-ASCII characters (128 and up) pass; control
        // characters other than tab raise.
        if ((b < 32 && b != '\t') || b == 127)
            RaiseIllegalCharacterException(pos);
        ++pos;
    }
}

// More than a check: if only blanks or a comment remain, it consumes the row end, so pos and
// mRowNumber belong to the next row afterwards.
void TCParser::MaybeRaiseIllegalCharacterException(Pos& pos)
{
    SkipWhitespace(pos);
    if (pos > mLast)
        return;
    if (MaybeParseComment(pos))
        return;
    if (mBytes[pos] == '\n')
        SkipToNextRow(pos);
    else
        RaiseIllegalCharacterException(pos);
}

void TCParser::MaybeRaiseUnexpectedEOLException(Pos& pos)
{
    SkipWhitespace(pos);
    // A "#" counts as the end of the row because a comment hides whatever follows: "key # = 1"
    // raises here. On return pos is on a byte that is not blank.
    if (pos > mLast || mBytes[pos] == '\n' || mBytes[pos] == '#')
        RaiseUnexpectedEOL();
}

// Leaves pos on the expected byte, not behind it; callers step over it themselves. A row that ends
// too early gets its own message first.
void TCParser::MaybeRaiseUnexpectedCharException(Pos& pos, char expected)
{
    MaybeRaiseUnexpectedEOLException(pos);
    if (mBytes[pos] != expected)
        RaiseUnexpectedCharException(pos, expected);
}

void TCParser::MaybeRaiseInvalidUnderscoreException(Pos index) const
{
    // An index outside the text is accepted without an error.
    if (index >= 0 && index <= mLast && mBytes[index] == '_')
        RaiseUnderscore();
}

TCParser::Pos TCParser::IndexOfByte(Pos start, char value) const
{
    // Searches the current row only, up to its LF or a "#". The wanted byte is compared first, so
    // either of those two can itself be searched for.
    for (Pos i = start; i <= mLast; ++i) {
        if (mBytes[i] == value)
            return i;
        if (mBytes[i] == '\n' || mBytes[i] == '#')
            return -1;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Errors

void TCParser::RaiseException(const QString& message) const
{
    throw TCException(message);
}

void TCParser::RaiseDuplicateKeyException(const QString& key, qint64 row) const
{
    // The row is passed in because the parser may already have moved past the row at fault, as
    // ParseHeader has.
    RaiseException(QStringLiteral("Duplicate key '") + key + QStringLiteral("' on row ") + QString::number(row));
}

void TCParser::RaiseIllegalCharacterException(Pos index) const
{
    // Columns start at 1 and count bytes: with the row starting at 10, index 14 is column 5, and a
    // two-byte character before it counts as two.
    RaiseException(
        QStringLiteral("Illegal character on row %1, column %2").arg(mRowNumber).arg(index - mRowStartByteIndex + 1));
}

void TCParser::RaiseIllegalKeyException() const
{
    RaiseException(QStringLiteral("An illegal key was found on row %1").arg(mRowNumber));
}

void TCParser::RaiseUnexpectedCharException(Pos pos, char expected) const
{
    // A position past the end is reported as if a line break had been found, so no byte outside
    // the buffer is read.
    const QChar found = pos <= mLast ? QChar(static_cast<unsigned char>(mBytes[pos])) : QChar(u'\n');
    RaiseException(QStringLiteral("Error on row %1, column %2: Expected '%3' but found '%4'")
                       .arg(mRowNumber)
                       .arg(pos - mRowStartByteIndex + 1)
                       .arg(QChar(QLatin1Char(expected)))
                       .arg(found));
}

void TCParser::RaiseUnexpectedEndOfDataException() const
{
    RaiseException(QStringLiteral("Data has ended unexpectedly on row %1").arg(mRowNumber));
}

void TCParser::RaiseUnexpectedEOL() const
{
    RaiseException(QStringLiteral("Unexpected end of line in row %1").arg(mRowNumber));
}

void TCParser::RaiseUnderscore() const
{
    RaiseException(QStringLiteral("An underscore cannot be the first or last number character in row %1").arg(mRowNumber));
}

QString TCParser::GetChunk(Pos start, Pos end) const
{
    // Both ends are inclusive, so 4 to 6 is three bytes, and an empty range arrives as an end one
    // before its start.
    if (end < start)
        return {};
    return QString::fromUtf8(mBytes + start, end - start + 1);
}

} // namespace TomlCodec
