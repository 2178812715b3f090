#pragma once
// Basic types of the editor text model: code-point text, colours and the
// conversions at the QString boundary.
#include "common/Exceptions.h"
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <string>
#include <string_view>

namespace SyntaxArea {

// The model's text: one char32_t per Unicode code point. Offsets and
// lengths everywhere in the model count these units.
using Text = std::u32string;
using TextView = std::u32string_view;

// Colours are 0xAARRGGBB with Qt's alpha (255 = opaque), the layout of
// QRgb, so QColor::fromRgba(c) reads them. 0 is "no colour".
using Color = quint32;
constexpr Color Rgb(int r, int g, int b, int a = 255)
{
    return (Color(a & 0xFF) << 24) | (Color(r & 0xFF) << 16) | (Color(g & 0xFF) << 8) | Color(b & 0xFF);
}

// Line delimiters.
inline constexpr char32_t CR = U'\r';
inline constexpr char32_t LF = U'\n';

// UTF-16 -> code points. A lone surrogate becomes U+FFFD.
Text ToText(QStringView s);
// Code points -> UTF-16. Values outside Unicode become U+FFFD.
QString ToQString(TextView t);
// Number of code points in a UTF-16 string (a lone surrogate counts as 1).
qint64 CodePointCount(QStringView s);

GEARLOFT_EXCEPTION(UnsupportedOperationException, Gearloft::RuntimeException)

} // namespace SyntaxArea
