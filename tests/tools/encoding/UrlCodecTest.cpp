/*
 * Pins down percent encoding, percent decoding and URL splitting with tables of exact results, and
 * checks the decoder against Python on generated text. PercentDecode returns an error message,
 * empty on success, and hands the text back through its last argument. ParseURL builds a labelled
 * report whose parameter list holds decoded names and values, so the byte order mark test covers
 * it along with the decoder.
 */
#include "tools/encoding/UrlCodec.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <gtest/gtest.h>

#include <random>

using namespace UrlCodec;

TEST(UrlCodecTest, PercentEncodeBothScopes)
{
    struct Case {
        const char* input;
        const char* component;
        const char* fullUrl;
    };
    // The component column escapes reserved characters such as / and ?, which the full URL column
    // keeps because they separate the parts of a URL. The % is escaped in both. Other text is
    // escaped byte by byte in UTF-8, so one emoji becomes four sequences.
    const Case cases[] = {
        {"a b+c/d", "a%20b%2Bc%2Fd", "a%20b+c/d"},
        {"100%", "100%25", "100%25"},
        {"", "", ""},
        {"\xC3\xA9", "%C3%A9", "%C3%A9"},
        {"\n", "%0A", "%0A"},
        {"a b?c=d", "a%20b%3Fc%3Dd", "a%20b?c=d"},
        // encodeURIComponent / encodeURI reference outputs.
        {"-_.!~*'()", "-_.!~*'()", "-_.!~*'()"},
        {";,/?:@&=+$#", "%3B%2C%2F%3F%3A%40%26%3D%2B%24%23", ";,/?:@&=+$#"},
        {"\"<>\\^`{|}[]\x7F", "%22%3C%3E%5C%5E%60%7B%7C%7D%5B%5D%7F", "%22%3C%3E%5C%5E%60%7B%7C%7D%5B%5D%7F"},
        {"\xF0\x9F\x98\x80", "%F0%9F%98%80", "%F0%9F%98%80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(PercentEncode(QString::fromUtf8(c.input), false), QString::fromUtf8(c.component));
        EXPECT_EQ(PercentEncode(QString::fromUtf8(c.input), true), QString::fromUtf8(c.fullUrl));
    }
}

TEST(UrlCodecTest, PercentDecodeTable)
{
    struct Case {
        const char* input;
        bool plus;
        const char* result; // nullptr: failure
        const char* error;
    };
    // Incomplete means fewer than two characters follow the %, whatever they are, so %g is
    // incomplete and %gg invalid. Positions start at 1 and count UTF-8 bytes: in the last row the
    // two bytes of the accented letter put the % at 3. Bytes that are not valid UTF-8 are no
    // error; %FF becomes U+FFFD, whose bytes are EF BF BD.
    const Case cases[] = {
        {"a%20b", false, "a b", ""},
        {"a+b", false, "a+b", ""},
        {"a+b", true, "a b", ""},
        {"%2b", true, "+", ""},
        {"%C3%A9", false, "\xC3\xA9", ""},
        {"%c3%a9", false, "\xC3\xA9", ""},
        {"%FF", false, "\xEF\xBF\xBD", ""},
        {"abc%", false, nullptr, "Incomplete % sequence at position 4."},
        {"abc%4", false, nullptr, "Incomplete % sequence at position 4."},
        {"%g", false, nullptr, "Incomplete % sequence at position 1."},
        {"%gg", false, nullptr, "Invalid % sequence at position 1."},
        {"%%41", false, nullptr, "Invalid % sequence at position 1."},
        {"\xC3\xA9%zz", false, nullptr, "Invalid % sequence at position 3."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // The preset value shows whether a failed decode touched its output: on an error the
        // caller's string must stay as it was.
        QString result = QStringLiteral("kept");
        const QString error = PercentDecode(QString::fromUtf8(c.input), c.plus, result);
        EXPECT_EQ(error, QString::fromUtf8(c.error));
        EXPECT_EQ(result, c.result ? QString::fromUtf8(c.result) : QStringLiteral("kept"));
    }
}

TEST(UrlCodecTest, PercentDecodeKeepsALeadingByteOrderMark)
{
    // U+FEFF is EF BB BF in UTF-8. At the start of a text it is easily taken for an encoding mark
    // and dropped, so the rows put it first, twice in a row, unescaped and last.
    const QString bom(QChar(0xFEFF));
    struct Case {
        QString input;
        QString result;
    };
    const Case cases[] = {
        {QStringLiteral("%EF%BB%BFH"), bom + QStringLiteral("H")},
        {QStringLiteral("%ef%bb%bf"), bom},
        {QStringLiteral("%EF%BB%BF%EF%BB%BFx"), bom + bom + QStringLiteral("x")},
        {bom + QStringLiteral("%41"), bom + QStringLiteral("A")},
        {QStringLiteral("a%EF%BB%BF"), QStringLiteral("a") + bom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        QString result;
        EXPECT_EQ(PercentDecode(c.input, true, result), QString());
        EXPECT_EQ(result, c.result);
    }
    // Names and values are decoded separately, so the mark can lead either one: here the value of
    // q and the name of the second parameter.
    const QString parsed = ParseURL(QStringLiteral("https://h/p?q=%EF%BB%BFH&%EF%BB%BFk=v"));
    EXPECT_TRUE(parsed.contains(QStringLiteral("\n  q = ") + bom + QStringLiteral("H")));
    EXPECT_TRUE(parsed.contains(QStringLiteral("\n  ") + bom + QStringLiteral("k = v")));
}

// Python's urllib.parse.unquote_plus as an independent decoder, on well-formed
// UTF-8 (the two differ only in how they report broken input).
TEST(UrlCodecTest, PercentDecodeAgreesWithPython)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "no python3 here";
    // The characters cover UTF-8 lengths from one to four bytes, the characters with a meaning in
    // URLs, control characters and the byte order mark.
    const char32_t pool[] = {U'a', U'Z', U'0', U' ', U'+', U'%', U'&', U'=', U'/', U'~', U'\n',
                             0xFEFF, 0xE9, 0x20AC, 0x6F22, 0x1F600, 0x7F, 0x1};
    // The fixed seed makes a failing input come up again on the next run with the same standard
    // library.
    std::mt19937_64 rng(44);
    std::uniform_int_distribution<int> pick(0, int(std::size(pool)) - 1);
    std::uniform_int_distribution<int> length(0, 8);
    std::uniform_int_distribution<int> how(0, 2);
    QStringList inputs;
    for (int i = 0; i < 400; ++i) {
        QString text;
        const int n = length(rng);
        for (int k = 0; k < n; ++k) {
            const char32_t cp = pool[pick(rng)];
            // Not QString::fromUcs4: it too drops a U+FEFF at the start.
            QString one;
            if (QChar::requiresSurrogates(cp))
                one = QString(QChar(QChar::highSurrogate(cp))) + QChar(QChar::lowSurrogate(cp));
            else
                one = QString(QChar(char16_t(cp)));
            // Each character typed as is (when safe), fully encoded, or lower-case encoded.
            const int mode = (cp == U'%' || cp == U'+' || cp == U'\n') ? 1 + how(rng) % 2 : how(rng);
            // A percent sign never gets mode 0: typed as is, it could start a malformed sequence,
            // and the comparison holds for well-formed input only.
            if (mode == 0) {
                text += one;
            } else {
                // The accented letter U+00E9 gives %C3%A9, or %c3%a9 in mode 2. The cast keeps
                // bytes from 0x80 up from turning negative where char is signed.
                for (const char b : one.toUtf8()) {
                    const QString hex = HexByte(uchar(b));
                    text += QLatin1Char('%') + (mode == 2 ? hex.toLower() : hex);
                }
            }
        }
        inputs << text;
    }
    // Hex of each input's UTF-8 in, hex of each decoded text's UTF-8 out.
    QByteArray stdinText;
    // Hex keeps each text on one line even when it contains a newline. An empty text becomes an
    // empty line, which the script keeps, since it drops just the piece after the last newline;
    // results and inputs therefore stay in step.
    for (const QString& in : inputs)
        stdinText += in.toUtf8().toHex() + '\n';
    QProcess p;
    p.start(python, {QStringLiteral("-c"),
                     QStringLiteral("import sys, urllib.parse\n"
                                    "for line in sys.stdin.read().split('\\n')[:-1]:\n"
                                    "    s = bytes.fromhex(line).decode('utf-8')\n"
                                    "    print(urllib.parse.unquote_plus(s, errors='strict').encode('utf-8').hex())\n")});
    ASSERT_TRUE(p.waitForStarted(-1));
    p.write(stdinText);
    // The script reads standard input to its end before it prints, so the channel has to be closed
    // before the wait, which has no timeout.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    // The output ends in a newline, so the split yields one empty piece more than there are
    // results.
    ASSERT_GE(lines.size(), inputs.size());
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(inputs[i].toStdString());
        QString result;
        ASSERT_EQ(PercentDecode(inputs[i], true, result), QString());
        EXPECT_EQ(result.toUtf8().toHex(), lines[i]);
    }
}

TEST(UrlCodecTest, HelpersAndLooksEncoded)
{
    EXPECT_EQ(HexByte(10), "0A");
    EXPECT_EQ(HexByte(255), "FF");
    EXPECT_EQ(HexValue('a'), 10);
    EXPECT_EQ(HexValue('F'), 15);
    EXPECT_EQ(HexValue('g'), -1);
    EXPECT_TRUE(IsSafe('~', false));
    EXPECT_FALSE(IsSafe('+', false));
    EXPECT_TRUE(IsSafe('+', true));
    EXPECT_FALSE(IsSafe(' ', true));
    EXPECT_FALSE(IsSafe(200, true));
    EXPECT_TRUE(LooksEncoded(u"x%41"));
    EXPECT_FALSE(LooksEncoded(u"100%"));
    // A sequence needs two hex digits after the %, so one digit at the end of the text does not
    // count.
    EXPECT_FALSE(LooksEncoded(u"%4"));
    EXPECT_FALSE(LooksEncoded(u"%zz"));
    EXPECT_EQ(LastIndexOfChar(u"a@b@c", u"@"), 3);
    // The index counts whole characters: the emoji takes two UTF-16 units, yet the @ after it is
    // at 1, not 2.
    EXPECT_EQ(LastIndexOfChar(QString::fromUcs4(U"\U0001F600@x", 3), u"@"), 1);
    EXPECT_EQ(LastIndexOfChar(u"", u":"), -1);
    EXPECT_EQ(LastIndexOfChar(u"abc", u":"), -1);
}

TEST(UrlCodecTest, ParseURLTable)
{
    struct Case {
        const char* input;
        const char* output;
    };
    // The fragment is cut off before the query is looked for, so in a#b?c the ?c belongs to the
    // fragment. Without a scheme in front of ://, everything up to ? or # is path. The last @ ends
    // the user and the last colon outside brackets starts the port: a@b@h:1:2 gives user a@b, host
    // h:1 and port 2, while [::1] has no port.
    const Case cases[] = {
        {"http://u:p@[::1]:8080/a?x=1&y=a%20b+z#f",
         "Scheme:    http\nUser:      u:p\nHost:      [::1]\nPort:      8080\nPath:      /a\n"
         "Query:     x=1&y=a%20b+z\nFragment:  f\n\nQuery parameters:\n  x = 1\n  y = a b z"},
        {"just words", "Scheme:    \nUser:      \nHost:      \nPort:      \nPath:      just words\nQuery:     \nFragment:  "},
        {"http://h", "Scheme:    http\nUser:      \nHost:      h\nPort:      \nPath:      \nQuery:     \nFragment:  "},
        {"http://h/", "Scheme:    http\nUser:      \nHost:      h\nPort:      \nPath:      /\nQuery:     \nFragment:  "},
        {"http://h?&",
         "Scheme:    http\nUser:      \nHost:      h\nPort:      \nPath:      \nQuery:     &\nFragment:  \n\nQuery parameters:"},
        {"http://h?a=1&&b",
         "Scheme:    http\nUser:      \nHost:      h\nPort:      \nPath:      \nQuery:     a=1&&b\nFragment:  \n\n"
         "Query parameters:\n  a = 1\n  b = "},
        {"http://h?p=%zz&q=a=b",
         "Scheme:    http\nUser:      \nHost:      h\nPort:      \nPath:      \nQuery:     p=%zz&q=a=b\nFragment:  \n\n"
         "Query parameters:\n  p = %zz\n  q = a=b"},
        {"http://h?r=http://x",
         "Scheme:    http\nUser:      \nHost:      h\nPort:      \nPath:      \nQuery:     r=http://x\nFragment:  \n\n"
         "Query parameters:\n  r = http://x"},
        {"a#b?c", "Scheme:    \nUser:      \nHost:      \nPort:      \nPath:      a\nQuery:     \nFragment:  b?c"},
        {"urn:a:b", "Scheme:    \nUser:      \nHost:      \nPort:      \nPath:      urn:a:b\nQuery:     \nFragment:  "},
        {"://x", "Scheme:    \nUser:      \nHost:      \nPort:      \nPath:      ://x\nQuery:     \nFragment:  "},
        {"s://a@b@h:1:2", "Scheme:    s\nUser:      a@b\nHost:      h:1\nPort:      2\nPath:      \nQuery:     \nFragment:  "},
        {"s://[::1]", "Scheme:    s\nUser:      \nHost:      [::1]\nPort:      \nPath:      \nQuery:     \nFragment:  "},
    };
    // The Query line stays as typed, while the parameters are decoded with + as a space, so
    // y=a%20b+z is listed as a b z. A parameter splits at its first =, so q=a=b has the value a=b.
    // Empty pieces between & signs are skipped, a name without = gets an empty value, and an
    // undecodable %zz is shown as it stands.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(ParseURL(QString::fromUtf8(c.input)), QString::fromUtf8(c.output));
    }
}
