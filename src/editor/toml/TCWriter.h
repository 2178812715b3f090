#pragma once
// Key/value lines for TOML documents. No line ending is added.
#include <QString>
#include <QtGlobal>

namespace TomlCodec {

// key = true / key = false
QString KeyValue(const QString& key, bool value);
// key = "value", with quotes, backslashes and control characters escaped so
// that the line reads back as the same text.
QString KeyValue(const QString& key, const QString& value);
inline QString KeyValue(const QString& key, const char* value) { return KeyValue(key, QString::fromUtf8(value)); }

// A bare key unchanged; any other key as a quoted key.
QString QuoteKey(const QString& key);
// The body of a basic string (without the surrounding quotes).
QString EscapeString(const QString& value);

} // namespace TomlCodec

namespace TomlCodec {

// A colour as documents write it: alpha, red, green, blue bytes, where
// alpha 00 is opaque (the reverse of Qt's alpha).
struct TCColor {
    quint8 Alpha = 0;
    quint8 Red = 0;
    quint8 Green = 0;
    quint8 Blue = 0;
};

// "&h" and eight upper-case hex digits: alpha, red, green, blue.
QString ColorText(TCColor color);
// key = "&hAARRGGBB"
QString KeyValue(const QString& key, TCColor value);

} // namespace TomlCodec
