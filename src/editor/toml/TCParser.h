#pragma once
// TOML 1.0 reader. Works on the UTF-8 bytes of the document in one forward
// pass; every malformed document raises TCException naming its row.
//
// Choices where TOML leaves room, and why they stay:
// - every line ending of a multi-line string reaches the value as CR LF:
//   TOML lets a reader normalise them, and the definition and theme loaders
//   hand such strings to the editor, whose line ends are CR;
// - a local time, and the time of a date-time, refuses second 60: the date
//   and time types behind the values (and Qt's) have no leap second;
// - a byte-order mark before the text is ignored: editors on some systems
//   save one in front of UTF-8 files;
// - a CR on its own is a line break, as at LF (TOML allows only LF and
//   CR LF): the editor shows it as one and hands it back as CR, so a "#"
//   comment ends there and the row after it is read.
// Otherwise the reader follows TOML 1.0: rows are the rows of the text as
// given (an error names the row an editor shows), exponents may have
// leading zeros, integers outside 64 signed bits
// (decimal, 0x, 0o, 0b) are refused, keys compare exactly, and inline tables
// and inline arrays are closed: neither a dotted key nor a header adds to
// them. Out-of-range date and time fields ("Hour is out of range on row 3")
// and a non-hex digit in a \u or \U escape ("Illegal character on row N,
// column C") are errors of the document.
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
    void ParseKeyAndValueIntoDictionary(Pos& pos, TCDictionary* table);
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
