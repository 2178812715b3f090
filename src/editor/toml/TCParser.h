#pragma once
// TOML 1.0 reader. Works on the UTF-8 bytes of the document in one forward
// pass; every malformed document raises TCException naming its row.
//
// Deliberate differences from other TOML readers:
// - the document is trimmed of surrounding white space first, so rows are
//   counted from the first non-blank row;
// - every line ending of a multi-line string reaches the value as CR LF;
// - an exponent with a leading zero before another digit (1e06) is refused,
//   while 1e00 reads;
// - integers after 0x/0o/0b wrap at 64 bits (sixteen F digits read -1);
//   a decimal integer outside 64 bits is refused;
// - a local time refuses second 60; out-of-range date and time fields
//   ("Hour is out of range on row 3", "Date is out of range on row 1") and
//   a non-hex digit in a \u or \U escape ("Illegal character on row N,
//   column C") are errors of the document;
// - a byte-order mark before the text is ignored;
// - keys of one table are compared exactly, and a header may pass through
//   the last table of an array of tables, an array of inline tables too
//   (a = [{x = 1}] followed by [a.y] is read).
#include "editor/toml/TCTypes.h"

#include <QByteArray>
#include <QVarLengthArray>
#include <unordered_set>

namespace TomlCodec {

// Reads a TOML document into its root table.
TCDictionaryPtr ParseTOML(const QString& text);
// The same for UTF-8 bytes; invalid UTF-8 raises "Invalid UTF-8".
TCDictionaryPtr ParseTOML(const QByteArray& utf8);

class TCParser {
public:
    TCDictionaryPtr Parse(const QString& text);
    TCDictionaryPtr Parse(const QByteArray& utf8);

    // Arrays and inline tables deeper than this raise a TCException.
    static constexpr int MaxNesting = 256;

private:
    using Pos = qint64;

    void Prepare(const char* data, qint64 size);
    void ParseNextRow(Pos& pos);
    using KeyParts = QVarLengthArray<QString, 4>;
    KeyParts ParseKeys(Pos& pos);
    void ParseKeyAndValueIntoDictionary(Pos& pos, TCDictionary* table, bool isInline);
    void ParseHeader(Pos& pos);
    TCValue ParseValue(Pos& pos);

    void SkipWhitespace(Pos& pos) const;
    void SkipToNextRow(Pos& pos);
    bool MaybeParseComment(Pos& pos);
    void MaybeRaiseIllegalCharacterException(Pos& pos);
    void MaybeRaiseUnexpectedEOLException(Pos& pos);
    void MaybeRaiseUnexpectedCharException(Pos& pos, char expected);
    void MaybeRaiseInvalidUnderscoreException(Pos index) const;
    Pos IndexOfByte(Pos start, char value) const;

    [[noreturn]] void RaiseException(const QString& message) const;
    [[noreturn]] void RaiseDuplicateKeyException(const QString& key, qint64 row) const;
    [[noreturn]] void RaiseIllegalCharacterException(Pos index) const;
    [[noreturn]] void RaiseIllegalKeyException() const;
    [[noreturn]] void RaiseUnexpectedCharException(Pos pos, char expected) const;
    [[noreturn]] void RaiseUnexpectedEndOfDataException() const;
    [[noreturn]] void RaiseUnexpectedEOL() const;
    [[noreturn]] void RaiseUnderscore() const;

    QString GetChunk(Pos start, Pos end) const;
    static bool IsDictionaryArray(const TCArray& array);

    // Value readers.
    bool MaybeParseArray(Pos& pos, TCValue& value);
    bool MaybeParseTable(Pos& pos, TCValue& value);
    bool MaybeParseDateTime(Pos& pos, TCValue& value);
    bool MaybeParseNumber(Pos& pos, TCValue& value);
    bool MaybeParseBoolean(Pos& pos, TCValue& value);
    bool MaybeParseString(Pos& pos, TCValue& value);
    QString ParseBasicString(Pos& pos);
    QString ParseLiteralString(Pos& pos);
    void InterpretEscaped(Pos& pos, QByteArray& out);
    qint64 ParsePrefixed(Pos& pos, int base);
    Pos ScanDigits(Pos e) const;

    QByteArray mBuffer; // prepared text followed by one LF
    const char* mBytes = nullptr;
    qint64 mLast = -1;

    TCDictionaryPtr mBaseDictionary;
    TCDictionary* mCurrentDictionary = nullptr;
    std::unordered_set<const void*> mDotDefinedDictionaries;
    // Arrays made by [[header]] rows; every other array is an inline one.
    std::unordered_set<const void*> mHeaderArrays;
    std::unordered_set<const void*> mSectionDefinedDictionaries;
    qint64 mRowNumber = 1;
    qint64 mRowStartByteIndex = 0;
    int mDepth = 0;
};

} // namespace TomlCodec
