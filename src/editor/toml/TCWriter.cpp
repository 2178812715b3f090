/*
 * Builds TOML text for single keys and settings. The KeyValue overloads pass each key through
 * QuoteKey, and text values go through EscapeString. Colors are first turned into text and then
 * written as ordinary strings. The functions return new strings without a line break and share no
 * state.
 */
#include "editor/toml/TCWriter.h"

namespace TomlCodec {

QString EscapeString(const QString& value)
{
    QString out;
    out.reserve(value.size() + 2);
    for (const QChar ch : value) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\b': out += QLatin1String("\\b"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\f': out += QLatin1String("\\f"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        default:
            // Tab reads back as itself; other control characters do not.
            if ((c < 0x20 && c != u'\t') || c == 0x7F)
                out += QLatin1String("\\u") + QStringLiteral("%1").arg(int(c), 4, 16, QLatin1Char('0')).toUpper();
            else
                out += ch;
        }
    }
    return out;
}

QString QuoteKey(const QString& key)
{
    // An empty key cannot be written bare and comes out as "". A key such as a.b is quoted too,
    // because a bare dot separates key parts.
    bool bare = !key.isEmpty();
    for (const QChar ch : key) {
        const char16_t c = ch.unicode();
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-'
              || c == u'_')) {
            bare = false;
            break;
        }
    }
    return bare ? key : QLatin1Char('"') + EscapeString(key) + QLatin1Char('"');
}

QString KeyValue(const QString& key, bool value)
{
    return QuoteKey(key) + QLatin1String(" = ") + (value ? QLatin1String("true") : QLatin1String("false"));
}

QString KeyValue(const QString& key, const QString& value)
{
    return QuoteKey(key) + QLatin1String(" = \"") + EscapeString(value) + QLatin1Char('"');
}

} // namespace TomlCodec

namespace TomlCodec {

QString ColorText(TCColor c)
{
    // Widening first keeps the shifts unsigned and puts alpha in the top byte.
    const quint32 v = (quint32(c.Alpha) << 24) | (quint32(c.Red) << 16) | (quint32(c.Green) << 8) | quint32(c.Blue);
    // Alpha 255, red 18, green 52 and blue 86 give &hFF123456. Upper-casing also hits the prefix,
    // so its h is restored afterwards.
    return QStringLiteral("&h%1").arg(v, 8, 16, QLatin1Char('0')).toUpper().replace(QLatin1String("&H"), QLatin1String("&h"));
}

QString KeyValue(const QString& key, TCColor value)
{
    return KeyValue(key, ColorText(value));
}

} // namespace TomlCodec
