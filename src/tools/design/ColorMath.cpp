/*
 * Reads colour text into 0..255 channels, writes it back as hex, and does the hue, luminance and
 * blend arithmetic on it. The number-based readers share one path: the text is split into tokens,
 * exactly three values are demanded, ranges are checked, and only then is the result rounded to
 * channels. HSL and HSV differ only in the chroma and offset they hand to FromHue. Nothing is kept
 * between calls, and a reader that fails leaves its output as it was, which callers use to supply
 * a default colour.
 */
#include "tools/design/ColorMath.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace ColorMath {

namespace {

// A token is digits and full stops, perhaps after a "-". A well-formed
// decimal converts exactly; a malformed one ("1.2.3", ".", "-.") takes the
// value of its longest well-formed start, or 0 when it has none.
double TokenValue(const std::string& token)
{
    const char* first = token.data();
    const char* last = first + token.size();
    double value = 0;
    // The end pointer is not looked at, so characters after the longest valid start are dropped:
    // "1.2.3" gives 1.2.
    const auto result = std::from_chars(first, last, value, std::chars_format::fixed);
    if (result.ec == std::errc::result_out_of_range) {
        // Too long for a double: a whole part with a non-zero digit
        // overflows (keep the sign), anything else underflows to 0.
        const std::string whole = token.substr(0, token.find('.'));
        // A whole part that is empty or all zeros means the value was too small, not too large.
        if (whole.find_first_not_of("-0") == std::string::npos)
            return 0;
        return token.front() == '-' ? -std::numeric_limits<double>::infinity()
                                    : std::numeric_limits<double>::infinity();
    }
    if (result.ec != std::errc())
        return 0;
    return value;
}

bool IsHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return u - u'A' + 10;
}

// Declared ahead because ThreeNumbers calls it before its definition further down.
QList<double> NumbersUpTo(QStringView text, qsizetype limit);

bool ThreeNumbers(QStringView text, double& a, double& b, double& c)
{
    // A fourth number already fails, so a long text is read no further.
    const QList<double> n = NumbersUpTo(text, 4);
    if (n.size() != 3)
        return false;
    a = n[0];
    b = n[1];
    c = n[2];
    return true;
}

bool Percent(double x)
{
    // An infinity from TokenValue fails here, so it never reaches the saturation or lightness
    // arithmetic.
    return x >= 0 && x <= 100;
}

} // namespace

namespace {
QList<double> NumbersUpTo(QStringView text, qsizetype limit)
{
    QList<double> result;
    std::string token;
    // Ends the pending token. A lone "-" is dropped, so "5 - 3" gives 5 and 3.
    auto finish = [&] {
        if (!token.empty() && token != "-")
            result.append(TokenValue(token));
        token.clear();
    };
    for (const QChar ch : text) {
        if (result.size() >= limit)
            return result;
        const char16_t u = ch.unicode();
        // A "-" after a started token only separates: "10-20" gives 10 and 20, while "10, -20"
        // gives 10 and -20.
        if ((u >= u'0' && u <= u'9') || u == u'.')
            token.push_back(char(u));
        else if (u == u'-' && token.empty())
            token.push_back('-');
        else
            finish();
    }
    // The last token has no separator after it, so without this step "1,2,3" would yield two
    // numbers.
    if (result.size() < limit)
        finish();
    return result;
}
} // namespace

QList<double> Numbers(QStringView text)
{
    return NumbersUpTo(text, std::numeric_limits<qsizetype>::max());
}

bool ParseHex(QStringView text, Rgb& out)
{
    QStringView s = text.trimmed();
    if (s.startsWith(u'#'))
        s = s.mid(1);
    // Lower-casing cannot turn a non-ASCII character into a hex digit, so
    // testing both cases here reads the same texts.
    if (s.size() != 3 && s.size() != 6)
        return false;
    // Every character is checked before out is written, because HexValue has no failure result and
    // would return a wrong number for other characters.
    for (const QChar c : s)
        if (!IsHexDigit(c))
            return false;
    if (s.size() == 3) {
        // A short digit stands for itself doubled, and d * 16 + d is d * 17: "#3AF" gives 51, 170,
        // 255.
        out.r = HexValue(s[0]) * 17;
        out.g = HexValue(s[1]) * 17;
        out.b = HexValue(s[2]) * 17;
    } else {
        out.r = HexValue(s[0]) * 16 + HexValue(s[1]);
        out.g = HexValue(s[2]) * 16 + HexValue(s[3]);
        out.b = HexValue(s[4]) * 16 + HexValue(s[5]);
    }
    return true;
}

bool ParseHex(QStringView text, QColor& out)
{
    Rgb c;
    if (!ParseHex(text, c))
        return false;
    out = ToColor(c);
    return true;
}

bool ParseRGB(QStringView text, Rgb& out)
{
    double r, g, b;
    if (!ThreeNumbers(text, r, g, b))
        return false;
    // The range is tested before rounding, so 300 is refused rather than clamped, and so is 255.4.
    // A value such as 46.5 passes and becomes 47.
    for (double x : {r, g, b})
        if (!(x >= 0 && x <= 255))
            return false;
    out = {Clamp255(r), Clamp255(g), Clamp255(b)};
    return true;
}

bool ParseHSL(QStringView text, Rgb& out)
{
    double h, sp, lp;
    if (!ThreeNumbers(text, h, sp, lp) || !Percent(sp) || !Percent(lp))
        return false;
    const double s = sp / 100;
    const double l = lp / 100;
    // Chroma is widest at half lightness and shrinks to 0 at black and white. For 211, 65, 50 it
    // is 0.65 and the match value 0.175, which FromHue turns into 45, 125, 210.
    const double c = (1 - std::abs(2 * l - 1)) * s;
    out = FromHue(h, c, l - c / 2);
    return true;
}

bool ParseHSV(QStringView text, Rgb& out)
{
    double h, sp, vp;
    if (!ThreeNumbers(text, h, sp, vp) || !Percent(sp) || !Percent(vp))
        return false;
    const double s = sp / 100;
    const double v = vp / 100;
    out = FromHue(h, v * s, v - v * s);
    return true;
}

Rgb FromHue(double hue, double chroma, double match)
{
    // A hue too large for a double ("1" and 400 zeros) has no place on the
    // circle: read it as 0 rather than letting NaN reach the channels.
    if (!std::isfinite(hue))
        hue = 0;
    // floor rather than a truncating remainder brings negative hues onto the circle: -30 becomes
    // 330, so hp is 5.5.
    const double hp = (hue - 360 * std::floor(hue / 360)) / 60;
    // The second-strongest channel ramps up and down between neighbouring sectors: 0 at hp 0, full
    // chroma at hp 1, half at hp 1.5.
    const double x = chroma * (1 - std::abs(hp - 2 * std::floor(hp / 2) - 1));
    double r1 = 0, g1 = 0, b1 = 0;
    // The clamp keeps the cast in int range when a huge hue loses precision. A tiny negative hue
    // can round up to hp 6; it takes the default branch with x at 0, the same red as hue 0.
    switch (static_cast<int>(std::clamp(std::floor(hp), -1.0, 6.0))) {
    case 0: r1 = chroma; g1 = x; break;
    case 1: r1 = x; g1 = chroma; break;
    case 2: g1 = chroma; b1 = x; break;
    case 3: g1 = x; b1 = chroma; break;
    case 4: r1 = x; b1 = chroma; break;
    default: r1 = chroma; b1 = x; break;
    }
    return {Clamp255((r1 + match) * 255), Clamp255((g1 + match) * 255), Clamp255((b1 + match) * 255)};
}

Rgb FromHSL(double h, double s, double l)
{
    const double c = (1 - std::abs(2 * l - 1)) * s;
    return FromHue(h, c, l - c / 2);
}

QColor ToColor(const Rgb& c)
{
    return QColor(int(c.r), int(c.g), int(c.b));
}

Rgb FromColor(const QColor& c)
{
    return {c.red(), c.green(), c.blue()};
}

qint64 Clamp255(double x)
{
    // Both this test and the limits below must come before the cast, since converting NaN or an
    // out-of-range double to an integer is undefined. Infinities end at 255 or 0.
    if (std::isnan(x))
        return 0;
    double v = std::round(x);
    if (v > 255)
        v = 255;
    if (v < 0)
        v = 0;
    return static_cast<qint64>(v);
}

double HueOf(qint64 r, qint64 g, qint64 b)
{
    const double rp = r / 255.0, gp = g / 255.0, bp = b / 255.0;
    const double mx = std::max({rp, gp, bp});
    const double mn = std::min({rp, gp, bp});
    const double d = mx - mn;
    // Greys have no hue, and the divisions below would be by zero.
    if (d == 0)
        return 0;
    double t;
    // The strongest channel picks the 120-degree section, and the other two place the hue in it.
    // For 46, 125, 210 blue leads: -79 / 164 + 4 is about 3.518, giving 211.1 degrees.
    if (mx == rp) {
        t = (gp - bp) / d;
        if (t < 0)
            t += 6;
    } else if (mx == gp) {
        t = (bp - rp) / d + 2;
    } else {
        t = (rp - gp) / d + 4;
    }
    return 60 * t;
}

Hsl ToHSL(const QColor& c)
{
    const double r = c.red() / 255.0, g = c.green() / 255.0, b = c.blue() / 255.0;
    const double mx = std::max(r, std::max(g, b));
    const double mn = std::min(r, std::min(g, b));
    Hsl out;
    out.l = (mx + mn) / 2;
    const double d = mx - mn;
    // Greys keep hue and saturation 0. The test also protects the division, whose divisor reaches
    // 0 only at black or white, where d is 0.
    if (d > 0) {
        out.s = d / (1 - std::abs(2 * out.l - 1));
        if (mx == r) {
            const double t = (g - b) / d;
            // Moves a negative t up one turn, as the +6 in HueOf does: -0.5 becomes 5.5, or 330
            // degrees.
            out.h = 60 * (t - 6 * std::floor(t / 6));
        } else if (mx == g) {
            out.h = 60 * ((b - r) / d + 2);
        } else {
            out.h = 60 * ((r - g) / d + 4);
        }
    }
    return out;
}

QString HexByte(qint64 n)
{
    QString s = QString::number(n, 16).toUpper();
    // Pads so that each channel takes two places: 10 gives "0A".
    if (s.size() < 2)
        s.prepend(QLatin1Char('0'));
    return s;
}

QString HexOf(const QColor& c)
{
    return QLatin1Char('#') + HexByte(c.red()) + HexByte(c.green()) + HexByte(c.blue());
}

QString HexOf(const Rgb& c)
{
    return QLatin1Char('#') + HexByte(c.r) + HexByte(c.g) + HexByte(c.b);
}

double Linear(qint64 channel)
{
    const double s = channel / 255.0;
    if (s <= 0.03928)
        return s / 12.92;
    return std::pow((s + 0.055) / 1.055, 2.4);
}

double Luminance(const Rgb& c)
{
    // The weights add up to 1, so black gives 0 and white gives 1.
    return (0.2126 * Linear(c.r) + 0.7152 * Linear(c.g)) + 0.0722 * Linear(c.b);
}

double Luminance(const QColor& c)
{
    return Luminance(FromColor(c));
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The 0.05 keeps the divisor above zero; black against white is 1.05 / 0.05, or 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Blend(const QColor& a, const QColor& b, double t)
{
    auto mix = [t](int x, int y) {
        const int d = y - x;
        // Halfway from 46 to 255 is 150.5, which is cut to 150. With t from 0 to 1 the result
        // stays between the two channels.
        return static_cast<int>(std::trunc(x + d * t));
    };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

QString Fixed2(double x)
{
    return QString::number(x, 'f', 2);
}

} // namespace ColorMath
