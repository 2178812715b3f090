#include "editor/text/TextTypes.h"

namespace SyntaxArea {

qint64 CodePointCount(QStringView s)
{
    // Every UTF-16 unit is one code point except the low half of a valid
    // surrogate pair. Branch-free so the loop vectorizes.
    const char16_t* p = s.utf16();
    const qsizetype len = s.size();
    qint64 pairs = 0;
    for (qsizetype i = 0; i + 1 < len; ++i)
        pairs += ((p[i] & 0xFC00) == 0xD800) & ((p[i + 1] & 0xFC00) == 0xDC00);
    return len - pairs;
}

Text ToText(QStringView s)
{
    const qsizetype len = s.size();
    Text out(static_cast<size_t>(len), U'\0'); // at most one code point per unit
    char32_t* d = out.data();
    const char16_t* p = s.utf16();
    size_t n = 0;
    for (qsizetype i = 0; i < len; ++i) {
        const char16_t c = p[i];
        if (!QChar::isSurrogate(c)) {
            d[n++] = c;
        } else if (QChar::isHighSurrogate(c) && i + 1 < len && QChar::isLowSurrogate(p[i + 1])) {
            d[n++] = QChar::surrogateToUcs4(c, p[i + 1]);
            ++i;
        } else {
            d[n++] = U'\uFFFD';
        }
    }
    out.resize(n);
    return out;
}

QString ToQString(TextView t)
{
    QString out;
    out.reserve(static_cast<qsizetype>(t.size()));
    for (char32_t c : t) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = U'\uFFFD';
        if (QChar::requiresSurrogates(c)) {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        } else {
            out.append(QChar(static_cast<char16_t>(c)));
        }
    }
    return out;
}

} // namespace SyntaxArea
