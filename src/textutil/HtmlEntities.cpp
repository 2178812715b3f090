/*
 * Turns text into HTML character references and back, using one table of names and codes that is
 * parsed from a string literal on first use and stays constant afterwards. Encoding copies plain
 * runs in bulk and handles the remaining characters one code point at a time. Decoding and the
 * test for encoded text share a single walker, which hands the body of each candidate reference to
 * one decoder. That decoder reports failure as code 0, so 0 cannot be a result on this path.
 * Surrogates are left to UnicodeUtil, which reads and writes the code points.
 */
#include "textutil/HtmlEntities.h"
#include "textutil/UnicodeUtil.h"

#include <algorithm>
#include <vector>

namespace HtmlEntities {

namespace {

// The HTML 4.01 character entities (HTMLlat1, HTMLsymbol, HTMLspecial):
// name:code rows joined by ";", ascending by code point.
const char kEntityTable[] =
    "quot:34;amp:38;lt:60;gt:62;nbsp:160;iexcl:161;cent:162;pound:163;curren:164;yen:165;"
    "brvbar:166;sect:167;uml:168;copy:169;ordf:170;laquo:171;not:172;shy:173;reg:174;macr:175;"
    "deg:176;plusmn:177;sup2:178;sup3:179;acute:180;micro:181;para:182;middot:183;cedil:184;"
    "sup1:185;ordm:186;raquo:187;frac14:188;frac12:189;frac34:190;iquest:191;Agrave:192;"
    "Aacute:193;Acirc:194;Atilde:195;Auml:196;Aring:197;AElig:198;Ccedil:199;Egrave:200;"
    "Eacute:201;Ecirc:202;Euml:203;Igrave:204;Iacute:205;Icirc:206;Iuml:207;ETH:208;Ntilde:209;"
    "Ograve:210;Oacute:211;Ocirc:212;Otilde:213;Ouml:214;times:215;Oslash:216;Ugrave:217;"
    "Uacute:218;Ucirc:219;Uuml:220;Yacute:221;THORN:222;szlig:223;agrave:224;aacute:225;"
    "acirc:226;atilde:227;auml:228;aring:229;aelig:230;ccedil:231;egrave:232;eacute:233;"
    "ecirc:234;euml:235;igrave:236;iacute:237;icirc:238;iuml:239;eth:240;ntilde:241;ograve:242;"
    "oacute:243;ocirc:244;otilde:245;ouml:246;divide:247;oslash:248;ugrave:249;uacute:250;"
    "ucirc:251;uuml:252;yacute:253;thorn:254;yuml:255;OElig:338;oelig:339;Scaron:352;scaron:353;"
    "Yuml:376;fnof:402;circ:710;tilde:732;Alpha:913;Beta:914;Gamma:915;Delta:916;Epsilon:917;"
    "Zeta:918;Eta:919;Theta:920;Iota:921;Kappa:922;Lambda:923;Mu:924;Nu:925;Xi:926;Omicron:927;"
    "Pi:928;Rho:929;Sigma:931;Tau:932;Upsilon:933;Phi:934;Chi:935;Psi:936;Omega:937;alpha:945;"
    "beta:946;gamma:947;delta:948;epsilon:949;zeta:950;eta:951;theta:952;iota:953;kappa:954;"
    "lambda:955;mu:956;nu:957;xi:958;omicron:959;pi:960;rho:961;sigmaf:962;sigma:963;tau:964;"
    "upsilon:965;phi:966;chi:967;psi:968;omega:969;thetasym:977;upsih:978;piv:982;ensp:8194;"
    "emsp:8195;thinsp:8201;zwnj:8204;zwj:8205;lrm:8206;rlm:8207;ndash:8211;mdash:8212;lsquo:8216;"
    "rsquo:8217;sbquo:8218;ldquo:8220;rdquo:8221;bdquo:8222;dagger:8224;Dagger:8225;bull:8226;"
    "hellip:8230;permil:8240;prime:8242;Prime:8243;lsaquo:8249;rsaquo:8250;oline:8254;frasl:8260;"
    "euro:8364;image:8465;weierp:8472;real:8476;trade:8482;alefsym:8501;larr:8592;uarr:8593;"
    "rarr:8594;darr:8595;harr:8596;crarr:8629;lArr:8656;uArr:8657;rArr:8658;dArr:8659;hArr:8660;"
    "forall:8704;part:8706;exist:8707;empty:8709;nabla:8711;isin:8712;notin:8713;ni:8715;"
    "prod:8719;sum:8721;minus:8722;lowast:8727;radic:8730;prop:8733;infin:8734;ang:8736;and:8743;"
    "or:8744;cap:8745;cup:8746;int:8747;there4:8756;sim:8764;cong:8773;asymp:8776;ne:8800;"
    "equiv:8801;le:8804;ge:8805;sub:8834;sup:8835;nsub:8836;sube:8838;supe:8839;oplus:8853;"
    "otimes:8855;perp:8869;sdot:8901;lceil:8968;rceil:8969;lfloor:8970;rfloor:8971;lang:9001;"
    "rang:9002;loz:9674;spades:9824;clubs:9827;hearts:9829;diams:9830";

// Longest text between "&" and ";" that can still decode ("#" + 10 digits
// fits any numeric reference; the longest name is 8 letters).
constexpr qsizetype kMaxReferenceLength = 11;

struct Entry {
    QString name;
    char32_t code;
};

// Filled once by BuildTables. Indexes into entries are stored as qint16, which limits the table to
// 32768 rows.
struct Tables {
    std::vector<Entry> byName;        // sorted by name, exact order
    std::vector<qint16> indexByCode;  // code point -> index into entries, -1 if none
    std::vector<Entry> entries;       // table order
};

// Parses rows such as "eacute:233" into entries, then derives the two lookup structures from them.
// Rows without a name before the colon or with an unreadable number are dropped.
Tables BuildTables()
{
    Tables t;
    const QLatin1String table(kEntityTable);
    for (QLatin1String row : QLatin1String(table).tokenize(QLatin1Char(';'))) {
        const qsizetype colon = row.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        bool ok = false;
        const uint code = QString(row.mid(colon + 1)).toUInt(&ok);
        if (!ok)
            continue;
        t.entries.push_back({QString(row.left(colon)), char32_t(code)});
    }
    t.byName = t.entries;
    std::stable_sort(t.byName.begin(), t.byName.end(),
                     [](const Entry& a, const Entry& b) { return a.name < b.name; });
    char32_t maxCode = 0;
    for (const Entry& e : t.entries)
        maxCode = std::max(maxCode, e.code);
    // One slot per code point up to the largest in the table: 9830 gives 9831 slots, so the
    // largest code is itself a valid index.
    t.indexByCode.assign(size_t(maxCode) + 1, -1);
    for (size_t i = 0; i < t.entries.size(); ++i) {
        qint16& slot = t.indexByCode[t.entries[i].code];
        if (slot < 0) // the first name for a code point wins
            slot = qint16(i);
    }
    return t;
}

// The first caller builds the function-local static; C++ makes concurrent callers wait until it is
// complete. Pointers into it stay valid until static destruction at exit.
const Tables& GetTables()
{
    static const Tables tables = BuildTables();
    return tables;
}

// Returns a pointer into the static tables, so the caller must not free it; 233 gives "eacute".
// The size check comes first because code points such as U+1F600 lie beyond the index.
const QString* NameForCode(char32_t cp)
{
    const Tables& t = GetTables();
    if (cp >= t.indexByCode.size())
        return nullptr;
    const qint16 idx = t.indexByCode[cp];
    return idx < 0 ? nullptr : &t.entries[size_t(idx)].name;
}

// Binary search in byName, so this comparison must order names exactly as the sort in BuildTables
// does. Case counts: "dagger" gives 8224 and "Dagger" 8225. The result 0 can mean "not found"
// because the table holds no code 0.
char32_t CodeForName(QStringView name)
{
    const Tables& t = GetTables();
    auto it = std::lower_bound(t.byName.begin(), t.byName.end(), name,
                               [](const Entry& e, QStringView n) { return QStringView(e.name).compare(n) < 0; });
    if (it != t.byName.end() && QStringView(it->name).compare(name) == 0)
        return it->code;
    return 0;
}

int HexDigit(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The code point a reference body stands for, or 0 when it does not decode
// (0 itself is never a valid result).
char32_t DecodeEntityCode(QStringView inside)
{
    if (inside.isEmpty())
        return 0;
    if (inside[0] == u'#') {
        QStringView rest = inside.mid(1);
        // Saturates above the Unicode range so long digit runs cannot overflow.
        constexpr quint64 kTooLarge = 0x110000;
        quint64 value = 0;
        // "#x41" and "#65" both reach the value 65. A bare "#" leaves the value at 0 and fails the
        // range check below, while "#x" without digits is rejected in this branch.
        if (!rest.isEmpty() && (rest[0] == u'x' || rest[0] == u'X')) {
            const QStringView digits = rest.mid(1);
            if (digits.isEmpty())
                return 0;
            for (QChar c : digits) {
                const int d = HexDigit(c.unicode());
                if (d < 0)
                    return 0;
                value = std::min(value * 16 + quint64(d), kTooLarge);
            }
        } else {
            for (QChar c : rest) {
                if (c.unicode() < '0' || c.unicode() > '9')
                    return 0;
                value = std::min(value * 10 + quint64(c.unicode() - '0'), kTooLarge);
            }
        }
        // Saturated values stop at 0x110000, one past the last accepted code, so overlong numbers
        // are rejected here together with 0 and the surrogates.
        if (value < 1 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return 0;
        return char32_t(value);
    }
    if (const char32_t code = CodeForName(inside))
        return code;
    // HTML 4.01 defines no apos, so the table lacks it and it is matched here, in any letter case.
    if (inside.compare(QLatin1String("apos"), Qt::CaseInsensitive) == 0)
        return U'\'';
    return 0;
}

// Walks the references of the text. With out == nullptr it only reports
// whether one decodes, stopping at the first.
bool Scan(QStringView text, QString* out)
{
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n) {
        const qsizetype a = text.indexOf(u'&', p);
        if (a < 0) {
            if (out)
                out->append(text.mid(p));
            break;
        }
        if (out)
            out->append(text.mid(p, a - p));
        // Only a ";" close enough can end a reference, so the search is
        // bounded: "&&&&..." stays linear.
        const qsizetype limit = std::min(n, a + 2 + kMaxReferenceLength);
        qsizetype s = -1;
        // j goes no further than a + 12, so at most 11 characters lie between "&" and ";".
        for (qsizetype j = a + 1; j < limit; ++j) {
            if (text[j] == u';') {
                s = j;
                break;
            }
        }
        // s stays -1 when no ";" is near, and "&;" passes an empty body; both end in code 0.
        const char32_t code = s > a ? DecodeEntityCode(text.mid(a + 1, s - a - 1)) : 0;
        if (code != 0) {
            if (!out)
                return true;
            UnicodeUtil::AppendCodePoint(*out, code);
            // Going on after the ";" keeps decoded text from being read again: "&amp;lt;" becomes
            // "&lt;", not "<".
            p = s + 1;
        } else {
            if (out)
                out->append(QLatin1Char('&'));
            // Only the "&" is consumed, since a real reference may start inside the rejected span.
            // In "&x&lt;" the body "x&lt" fails, then the second "&" decodes and the result is
            // "&x<".
            p = a + 1;
        }
    }
    // A full walk ends here in both modes, so the return value has a meaning only when out is
    // null.
    return false;
}

// Digits are produced lowest first and appended in reverse: 233 fills buf with 3, 3, 2. A 32-bit
// value has at most 10 digits, and the do loop writes "0" for zero.
void AppendDecimal(QString& out, char32_t v)
{
    char buf[12];
    int n = 0;
    do {
        buf[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0)
        out.append(QLatin1Char(buf[--n]));
}

// Eight digits cover any 32-bit value. There is no zero padding, so 233 gives "E9".
void AppendHex(QString& out, char32_t v)
{
    static const char digits[] = "0123456789ABCDEF";
    char buf[8];
    int n = 0;
    do {
        buf[n++] = digits[v & 0xF];
        v >>= 4;
    } while (v != 0);
    while (n > 0)
        out.append(QLatin1Char(buf[--n]));
}

// A UTF-16 unit that Encode copies unchanged (surrogates take the slow
// path so that lone ones become U+FFFD).
inline bool NeedsNoReference(char16_t u, int style)
{
    if (u < 128)
        return u != '&' && u != '<' && u != '>' && u != '"' && u != '\'';
    return style == SpecialOnly && (u & 0xF800) != 0xD800;
}

} // namespace

// Calling this early moves the cost of building the tables away from the first lookup.
void Load()
{
    GetTables();
}

// Alternates between copying a run and handling the one code point that ended it. For é, Named
// gives "&eacute;", Decimal "&#233;" and Hex "&#xE9;".
QString Encode(QStringView text, int style)
{
    Load();
    QString out;
    out.reserve(text.size() + text.size() / 8 + 16);
    const qsizetype n = text.size();
    qsizetype i = 0;
    const char16_t* s = text.utf16();
    while (i < n) {
        // Copy a run that needs no reference in one piece.
        const qsizetype run = i;
        while (i < n && NeedsNoReference(s[i], style))
            ++i;
        if (i > run)
            out.append(text.mid(run, i - run));
        if (i >= n)
            break;
        // Moves i past the character, by two units for a surrogate pair, so each pass makes
        // progress. The continue statements below go on with the outer loop.
        const char32_t cp = UnicodeUtil::NextCodePoint(text, i);
        switch (cp) {
        case U'&': out.append(QLatin1String("&amp;")); continue;
        case U'<': out.append(QLatin1String("&lt;")); continue;
        case U'>': out.append(QLatin1String("&gt;")); continue;
        case U'"': out.append(QLatin1String("&quot;")); continue;
        case U'\'': out.append(QLatin1String("&#39;")); continue;
        default: break;
        }
        // Under SpecialOnly, what gets this far is a surrogate: a pair is written back whole, a
        // lone one as U+FFFD.
        if (cp < 128 || style == SpecialOnly) {
            UnicodeUtil::AppendCodePoint(out, cp);
        } else if (const QString* name = style == Named ? NameForCode(cp) : nullptr) {
            out.append(QLatin1Char('&'));
            out.append(*name);
            out.append(QLatin1Char(';'));
        } else if (style == Hex) {
            out.append(QLatin1String("&#x"));
            AppendHex(out, cp);
            out.append(QLatin1Char(';'));
        } else {
            // Takes Decimal, characters without a name under Named (U+1F600 gives "&#128512;") and
            // style values outside the enum.
            out.append(QLatin1String("&#"));
            AppendDecimal(out, cp);
            out.append(QLatin1Char(';'));
        }
    }
    return out;
}

QString Decode(QStringView text)
{
    QString out;
    // Enough for any result: a reference that decodes has at least four units and yields at most
    // two.
    out.reserve(text.size());
    Scan(text, &out);
    return out;
}

// An empty body, an unknown name and an invalid number all give an empty string. The length limit
// in Scan does not apply here, so "#00000000000065" still decodes to "A".
QString DecodeEntity(QStringView inside)
{
    const char32_t code = DecodeEntityCode(inside);
    return code == 0 ? QString() : UnicodeUtil::CharFromCode(code);
}

QString EntityFor(char32_t cp)
{
    const QString* name = NameForCode(cp);
    return name ? *name : QString();
}

// Shares the walk with Decode, so it is true exactly when Decode would replace something.
bool LooksEncoded(QStringView text)
{
    return Scan(text, nullptr);
}

} // namespace HtmlEntities
