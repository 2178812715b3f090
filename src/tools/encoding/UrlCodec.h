#pragma once
// Percent-encoding over UTF-8 bytes in two scopes, percent-decoding with exact
// error positions, and a URL split into labelled parts. QtCore only.
#include <QString>
#include <QStringView>
#include <atomic>

namespace UrlCodec {

// Component scope copies the unreserved set; full-URL scope also the
// reserved characters (the sets of encodeURIComponent and encodeURI).
QString PercentEncode(QStringView text, bool fullUrl, const std::atomic<bool>* cancel = nullptr);
bool IsSafe(qint64 byteValue, bool fullUrl);
// At least two upper-case hex digits.
QString HexByte(qint64 byteValue);
// Value of one hex digit, or -1.
qint64 HexValue(qint64 code);

// Empty on success with the decoded text in result; otherwise the error
// message, and result keeps its value. plusAsSpace turns a literal "+"
// into a space ("%2B" stays "+").
QString PercentDecode(QStringView text, bool plusAsSpace, QString& result,
                      const std::atomic<bool>* cancel = nullptr);

// True when the text holds "%" followed by two hex digits.
bool LooksEncoded(QStringView text);

// Index of the last occurrence of the one-character text, ignoring case; -1
// when there is none.
qint64 LastIndexOfChar(QStringView text, QStringView character);

// The labelled multi-line description of an already trimmed URL.
QString ParseURL(QStringView text);

} // namespace UrlCodec
