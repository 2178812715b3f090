#pragma once
// Colour arithmetic for drawing. Colours are QRgb values (0xAARRGGBB with
// alpha 255 = opaque); every computed colour is opaque.
#include "editor/text/TextTypes.h"

namespace SyntaxArea {

inline constexpr Color OpaqueBlack = 0xFF000000u;
inline constexpr Color OpaqueWhite = 0xFFFFFFFFu;

// (2R + B + 3G) / 6 / 255: 0 for black, 1 for white.
double Luminence(Color k);
double Lerp(double a, double b, double t);
// Channel-wise Lerp, truncated toward zero.
Color LerpColor(Color a, Color b, double t);
Color InvertColor(Color k);
// Maps a colour meant for a light background to one for a dark background.
Color InvertedModeColor(Color k);
// Light mode: k unchanged; dark mode: white -> window fill, black -> text
// colour, anything else through InvertedModeColor.
Color AdjustColorForDarkMode(Color k);
// Channels lowered by amount (raised when darkModeAware and dark).
Color DarkerColor(Color k, qint64 amount, bool darkModeAware);
// Channels raised by amount (lowered when darkModeAware and dark).
Color LighterColor(Color k, qint64 amount, bool darkModeAware);

// Conversions for painting.
inline int ColorRed(Color k) { return int((k >> 16) & 0xFF); }
inline int ColorGreen(Color k) { return int((k >> 8) & 0xFF); }
inline int ColorBlue(Color k) { return int(k & 0xFF); }

} // namespace SyntaxArea
