/*
 * Fixes the behaviour of the code point helpers: reading UTF-8 bytes and UTF-16 text, writing text
 * back, counting and indexing, and the category, display, name and hex forms of one value. Reading
 * bytes and the hex forms can carry values that are not scalar, while writing to a QString turns
 * them into U+FFFD; several tables mark that border. Sweeps and seeded random texts then compare
 * the helpers with each other and with Qt's encoders.
 */
#include "textutil/UnicodeUtil.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <QRandomGenerator>
#include <QStringList>
#include <string>

using namespace UnicodeUtil;

namespace {

// Takes int because 0xC3 in a list of char would be a narrowing error where char is signed.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

QString Str(std::u32string_view cps)
{
    return FromCodePoints(cps);
}

} // namespace

TEST(UnicodeUtilDecoder, DecodesBytesLeniently)
{
    // C0, C1, F5 and FF are refused as lead bytes, but the bytes after a good lead are just
    // masked: C3 41 gives (3 << 6) | 1 = U+00C1, and F4 90 80 80 gives (4 << 18) | (0x10 << 12) =
    // 0x110000. The results 0 and 0x110000 use the count constructor, since a literal "\0" would
    // convert to an empty string and \U escapes stop at 10FFFF.
    const struct {
        QByteArray bytes;
        std::u32string expected;
    } cases[] = {
        {QByteArray(), U""},
        {Bytes({0x41, 0x7F}), U"A\x7F"},
        {Bytes({0xC3, 0xA9}), U"\u00E9"},
        {Bytes({0xE2, 0x82, 0xAC}), U"\u20AC"},
        {Bytes({0xF0, 0x9F, 0x98, 0x80}), U"\U0001F600"},
        {Bytes({0x80}), U"\uFFFD"},
        {Bytes({0xC0, 0x80}), U"\uFFFD\uFFFD"},
        {Bytes({0xC1, 0xBF}), U"\uFFFD\uFFFD"},
        {Bytes({0xF5}), U"\uFFFD"},
        {Bytes({0xFF, 0x41}), U"\uFFFDA"},
        // Truncated sequences at the end: one U+FFFD per byte.
        {Bytes({0x61, 0xE2, 0x82}), U"a\uFFFD\uFFFD"},
        {Bytes({0xF0, 0x9F, 0x98}), U"\uFFFD\uFFFD\uFFFD"},
        {Bytes({0xC3}), U"\uFFFD"},
        // Continuation bytes are not checked.
        {Bytes({0xC3, 0x41}), U"\u00C1"},
        {Bytes({0xE0, 0x80, 0x80}), std::u32string(1, U'\0')},
        {Bytes({0xF4, 0x90, 0x80, 0x80}), std::u32string(1, char32_t(0x110000))},
        {Bytes({0xC3, 0xA9, 0xC3}), U"\u00E9\uFFFD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodePoints(QByteArrayView(c.bytes)), c.expected) << c.bytes.toHex().constData();
}

TEST(UnicodeUtilDecoder, EncodedSurrogateComesThroughAsItsValue)
{
    const std::u32string cps = CodePoints(QByteArrayView(Bytes({0xED, 0xA0, 0x80})));
    // ED A0 80 is (0xD << 12) | (0x20 << 6) = 0xD800. A wrong size must stop the test here, as
    // cps[0] is read next.
    ASSERT_EQ(cps.size(), 1u);
    EXPECT_EQ(cps[0], char32_t(0xD800));
    // Written back as text it becomes U+FFFD, never a lone surrogate.
    EXPECT_EQ(FromCodePoints(cps), QString(QChar(0xFFFD)));
}

TEST(UnicodeUtilText, StringCodePointsMatchTheUtf8Route)
{
    // Iterating well-formed UTF-16 gives what decoding its UTF-8 form gives.
    // (Lone surrogates read as U+FFFD; Qt's encoder would write "?".)
    QRandomGenerator rng(42);
    // The pool sits on both sides of each change in UTF-8 length (7F/80, 7FF/800, FFFF/10000) and
    // has a zero, which must not end the text. It holds no surrogates, since FromCodePoints would
    // replace them and cps would no longer match.
    const char32_t pool[] = {'a', '\n', 0, 0x7F, 0x80, 0xE9, 0x7FF, 0x800, 0x20AC, 0xFFFD,
                             0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
    for (int round = 0; round < 300; ++round) {
        std::u32string cps;
        const int len = rng.bounded(12);
        for (int i = 0; i < len; ++i)
            cps.push_back(pool[rng.bounded(int(std::size(pool)))]);
        const QString s = FromCodePoints(cps);
        EXPECT_EQ(CodePoints(QStringView(s)), cps);
        EXPECT_EQ(CodePoints(QByteArrayView(s.toUtf8())), cps);
        EXPECT_EQ(CodePointCount(s), qsizetype(cps.size()));
    }
}

TEST(UnicodeUtilText, ConvertsAndCounts)
{
    const QString s = QStringLiteral("a\u00E9") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("z");
    EXPECT_EQ(s.size(), 5);
    EXPECT_EQ(CodePointCount(s), 4);
    EXPECT_EQ(CodePoints(QStringView(s)), std::u32string(U"a\u00E9\U0001F600z"));
    EXPECT_EQ(FromCodePoints(U"a\u00E9\U0001F600z"), s);
    EXPECT_EQ(CodePointCount(QString()), 0);

    // The units of s are a, U+00E9, D83D, DE00, z. Code point 3 is z at unit 4, because the pair
    // takes two units; 99 is clamped to the end, 5.
    const struct { qsizetype cp; qsizetype utf16; } offsets[] = {{0, 0}, {2, 2}, {3, 4}, {4, 5}, {99, 5}};
    for (const auto& o : offsets)
        EXPECT_EQ(Utf16Index(s, o.cp), o.utf16) << o.cp;
    // Unit 3 is the second half of the pair and maps back to the pair's own index, 2. Values past
    // the end or below zero are clamped.
    const struct { qsizetype utf16; qsizetype cp; } back[] = {{0, 0}, {2, 2}, {3, 2}, {4, 3}, {5, 4}, {9, 4}, {-1, 0}};
    for (const auto& b : back)
        EXPECT_EQ(CodePointIndex(s, b.utf16), b.cp) << b.utf16;

    // Lone surrogates count as one each and read as U+FFFD.
    const QString lone = QString(QChar(0xDC00)) + QChar(0xD800);
    EXPECT_EQ(CodePointCount(lone), 2);
    EXPECT_EQ(CodePoints(QStringView(lone)), std::u32string(U"\uFFFD\uFFFD"));
}

TEST(UnicodeUtilText, NonScalarValuesWriteAsReplacement)
{
    const std::u32string in = {0xD800, 0xDFFF, 0x110000, 0x13FFFF, 0x10FFFF, 0};
    const QString out = FromCodePoints(in);
    EXPECT_EQ(CodePoints(QStringView(out)), (std::u32string{0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0x10FFFF, 0}));
    EXPECT_EQ(CharFromCode(0x1F600), QString::fromUcs4(U"\U0001F600"));
    EXPECT_FALSE(IsScalarValue(0xD800));
    EXPECT_TRUE(IsScalarValue(0x10FFFF));
    EXPECT_FALSE(IsScalarValue(0x110000));
}

TEST(UnicodeUtilCategory, ClassifiesByFixedRanges)
{
    // The classes are not Unicode's general categories: U+00B2 and the separators U+2028 and
    // U+2029 count as Letter here, and U+FE0F is a Mark, not Invisible. The failure message casts
    // to unsigned because C++20 deletes char32_t output to a char stream.
    const struct { char32_t cp; const char* category; } cases[] = {
        {0, "Control"}, {9, "Whitespace"}, {13, "Whitespace"}, {14, "Control"}, {0x7F, "Control"},
        {0x85, "Control"}, {0x9F, "Control"}, {' ', "Whitespace"}, {0xA0, "Whitespace"},
        {0x3000, "Whitespace"}, {0x200A, "Whitespace"}, {0xAD, "Invisible"}, {0x200B, "Invisible"},
        {0xE0001, "Invisible"}, {'0', "Digit"}, {'9', "Digit"}, {'A', "Letter"}, {'z', "Letter"},
        {'$', "Symbol"}, {'+', "Symbol"}, {'`', "Symbol"}, {'|', "Symbol"}, {'~', "Symbol"},
        {'_', "Punctuation"}, {'@', "Punctuation"}, {'"', "Punctuation"}, {'\\', "Punctuation"},
        {0x0663, "Digit"}, {0xFF19, "Digit"}, {0x0301, "Mark"}, {0xFE0F, "Mark"}, {0x20D0, "Mark"},
        {0xA7, "Punctuation"}, {0xA9, "Symbol"}, {0xA1, "Punctuation"}, {0x2026, "Punctuation"},
        {0x20AC, "Symbol"}, {0xB2, "Letter"}, {0xD7, "Symbol"}, {0x2028, "Letter"},
        {0x2029, "Letter"}, {0x1F600, "Symbol"}, {0xE9, "Letter"}, {0x4E2D, "Letter"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Category(c.cp), QLatin1String(c.category)) << std::hex << unsigned(c.cp);
}

TEST(UnicodeUtilCategory, AsciiSplitsIntoFixedCounts)
{
    // 33 to 126 are 94 characters; less 10 digits and 52 letters that leaves 32, which is 23 + 9.
    int punctuation = 0, symbol = 0;
    for (char32_t cp = 33; cp < 127; ++cp) {
        const CharCategory c = CategoryOf(cp);
        punctuation += c == CharCategory::Punctuation;
        symbol += c == CharCategory::Symbol;
    }
    EXPECT_EQ(punctuation, 23);
    EXPECT_EQ(symbol, 9);
}

TEST(UnicodeUtilCategory, InvisibleSetHasExactEdges)
{
    const char32_t in[] = {0xAD, 0x34F, 0x61C, 0x115F, 0x1160, 0x17B4, 0x17B5, 0x180B, 0x180E, 0x200B,
                           0x200F, 0x202A, 0x202E, 0x2060, 0x206F, 0x3164, 0xFEFF, 0xFFF9, 0xFFFB,
                           0xE0000, 0xE007F};
    // Mostly the neighbours just outside a range in the list above: 200A and 2010 enclose 200B to
    // 200F, and 2029 and 202F enclose 202A to 202E.
    const char32_t out[] = {0xAC, 0xAE, 0x180F, 0x200A, 0x2010, 0x2029, 0x202F, 0x205F, 0x2070,
                            0xFFF8, 0xFFFC, 0xDFFFF, 0xE0080, 'a', 0};
    for (char32_t cp : in)
        EXPECT_TRUE(IsInvisible(cp)) << std::hex << unsigned(cp);
    for (char32_t cp : out)
        EXPECT_FALSE(IsInvisible(cp)) << std::hex << unsigned(cp);
}

TEST(UnicodeUtilDisplay, ShowsAGlyphForEveryKind)
{
    // Codes 0 to 31 map to U+2400 + cp, so 31 gives U+241F; space and DEL have signs of their own.
    // A combining mark is put after U+25CC so that it has a base to sit on.
    const struct { char32_t cp; std::u32string shown; } cases[] = {
        {0, U"\u2400"}, {9, U"\u2409"}, {10, U"\u240A"}, {31, U"\u241F"}, {32, U"\u2423"},
        {127, U"\u2421"}, {0x85, U"\u25AF"}, {0x200B, U"\u25AF"}, {0xA0, U"\u00B7"},
        {0x3000, U"\u00B7"}, {0x0301, U"\u25CC\u0301"}, {'A', U"A"}, {0x1F600, U"\U0001F600"},
        {0xD800, U"\uFFFD"}, {0x110000, U"\uFFFD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisplayChar(c.cp), Str(c.shown)) << std::hex << unsigned(c.cp);
}

TEST(UnicodeUtilName, GivesShortNames)
{
    const struct { char32_t cp; const char* name; } cases[] = {
        {0, "NUL"}, {9, "TAB"}, {10, "LF"}, {13, "CR"}, {27, "ESC"}, {31, "US"},
        {'Q', "LATIN CAPITAL LETTER Q"}, {'a', "LATIN SMALL LETTER A"}, {'z', "LATIN SMALL LETTER Z"},
        {'0', "DIGIT ZERO"}, {'7', "DIGIT SEVEN"}, {32, "SPACE"}, {127, "DEL"}, {0x85, "NEXT LINE"},
        {0x2060, "WORD JOINER"}, {0xFE0E, "VARIATION SELECTOR-15 (text style)"},
        {0xFEFF, "BYTE ORDER MARK / ZERO WIDTH NO-BREAK SPACE"}, {0xFFFD, "REPLACEMENT CHARACTER"},
        {0xE9, ""}, {'!', ""}, {0x2015, ""}, {0x1F600, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Name(c.cp), QLatin1String(c.name)) << std::hex << unsigned(c.cp);
}

TEST(UnicodeUtilName, NamedSetIsComplete)
{
    // 32 controls, 52 letters, 10 digits and 45 fixed names; none above the BMP.
    int named = 0;
    // Below 0x10000 each value is tried; from there on one in 61, about 17,190 samples, which
    // keeps the sweep short.
    for (char32_t cp = 0; cp <= 0x10FFFF; cp += (cp < 0x10000 ? 1 : 61))
        named += !Name(cp).isEmpty();
    EXPECT_EQ(named, 32 + 52 + 10 + 45);
}

TEST(UnicodeUtilHex, WritesHexForms)
{
    // These writers do plain arithmetic and replace nothing. For 0x1F600 the offset is 0xF600:
    // D800 + (0xF600 >> 10) = D83D and DC00 + 0x200 = DE00. For 0x110000 the offset 0x100000
    // shifts to 0x400, which carries the first unit to DC00.
    const struct { char32_t cp; const char* ucode; const char* utf8; const char* utf16; } cases[] = {
        {0, "U+0000", "00", "0000"},
        {'A', "U+0041", "41", "0041"},
        {0x7F, "U+007F", "7F", "007F"},
        {0x80, "U+0080", "C2 80", "0080"},
        {0xE9, "U+00E9", "C3 A9", "00E9"},
        {0x7FF, "U+07FF", "DF BF", "07FF"},
        {0x800, "U+0800", "E0 A0 80", "0800"},
        {0x20AC, "U+20AC", "E2 82 AC", "20AC"},
        {0xD800, "U+D800", "ED A0 80", "D800"},
        {0xFFFF, "U+FFFF", "EF BF BF", "FFFF"},
        {0x10000, "U+10000", "F0 90 80 80", "D800 DC00"},
        {0x1F600, "U+1F600", "F0 9F 98 80", "D83D DE00"},
        {0x10FFFF, "U+10FFFF", "F4 8F BF BF", "DBFF DFFF"},
        {0x110000, "U+110000", "F4 90 80 80", "DC00 DC00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UCode(c.cp), QLatin1String(c.ucode));
        EXPECT_EQ(UTF8Hex(c.cp), QLatin1String(c.utf8)) << c.ucode;
        EXPECT_EQ(UTF16Hex(c.cp), QLatin1String(c.utf16)) << c.ucode;
    }
    EXPECT_EQ(Pad4(0), "0000");
    EXPECT_EQ(Pad4(0xE9), "00E9");
    EXPECT_EQ(Pad4(0x1F600), "1F600");
}

TEST(UnicodeUtilHex, AgreesWithQtEncodersForScalarValues)
{
    for (char32_t cp = 0; cp <= 0x10FFFF; cp += (cp < 0x1000 ? 1 : 97)) {
        // Surrogates are skipped because Qt's UTF-8 encoder does not write them as three bytes,
        // while UTF8Hex does, as D800 shows above.
        if (!IsScalarValue(cp))
            continue;
        const QString s = CharFromCode(cp);
        QStringList units;
        for (QChar u : s)
            units << QString::asprintf("%04X", u.unicode());
        EXPECT_EQ(UTF16Hex(cp), units.join(' ')) << unsigned(cp);
        EXPECT_EQ(UTF8Hex(cp), QString::fromLatin1(s.toUtf8().toHex(' ').toUpper())) << unsigned(cp);
        ASSERT_EQ(CodePoints(QByteArrayView(s.toUtf8())), std::u32string(1, cp));
    }
}
