/*
 * Pins the results of CaseConverter: small tables give the exact output for chosen inputs, and two
 * bulk tests cover what tables cannot. A style travels as a plain index from 0 to 13, and numbers
 * outside that range leave the wording as it is. One bulk test holds the character mappings
 * against data printed by a python3 process; the other holds Convert on a whole text against
 * ConvertLine on its separate lines. The tests share no state, so they can run in any order.
 */
#include "tools/text/CaseConverter.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <random>

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

TEST(CaseConverterStyles, QuotedExamples)
{
    const char* ex1 = "parseJSONResponse2x";
    const char* ex2 = "the quick brown fox jumpsOver theLazy_dog";
    // Row s holds the expected output of style s, for ex1 and then for ex2, so the rows must stand
    // in the converter's own order of styles. Rows 10 to 13 change letters where they stand, which
    // is why thelazy_dog keeps its underscore there.
    const std::pair<const char*, const char*> expected[14] = {
        {"parseJsonResponse2x", "theQuickBrownFoxJumpsOverTheLazyDog"},
        {"ParseJsonResponse2x", "TheQuickBrownFoxJumpsOverTheLazyDog"},
        {"parse_json_response2x", "the_quick_brown_fox_jumps_over_the_lazy_dog"},
        {"PARSE_JSON_RESPONSE2X", "THE_QUICK_BROWN_FOX_JUMPS_OVER_THE_LAZY_DOG"},
        {"parse-json-response2x", "the-quick-brown-fox-jumps-over-the-lazy-dog"},
        {"Parse-Json-Response2x", "The-Quick-Brown-Fox-Jumps-Over-The-Lazy-Dog"},
        {"parse.json.response2x", "the.quick.brown.fox.jumps.over.the.lazy.dog"},
        {"parse/json/response2x", "the/quick/brown/fox/jumps/over/the/lazy/dog"},
        {"Parse Json Response2x", "The Quick Brown Fox Jumps Over The Lazy Dog"},
        {"Parse json response2x", "The quick brown fox jumps over the lazy dog"},
        {"parsejsonresponse2x", "the quick brown fox jumpsover thelazy_dog"},
        {"PARSEJSONRESPONSE2X", "THE QUICK BROWN FOX JUMPSOVER THELAZY_DOG"},
        {"pArSeJsOnReSpOnSe2X", "tHe QuIcK bRoWn FoX jUmPsOvEr ThElAzY_dOg"},
        {"PARSEjsonrESPONSE2X", "THE QUICK BROWN FOX JUMPSoVER THElAZY_DOG"},
    };
    // In row 12 only letters count towards the alternation: the 2 in ex1 is passed over, so the x
    // after it is the 18th letter and turns upper.
    for (int s = 0; s < 14; ++s) {
        EXPECT_EQ(CaseConverter::Convert(U(ex1), s), U(expected[s].first)) << s;
        EXPECT_EQ(CaseConverter::Convert(U(ex2), s), U(expected[s].second)) << s;
    }
}

TEST(CaseConverterWords, Boundaries)
{
    // A word starts at an upper-case letter after a lower-case letter or digit, and at the last
    // capital of a run when a lower-case letter follows. That cuts SQLServer before the second S,
    // and IDs into "i" and "ds". A digit never starts a word after a letter, and runs of
    // separators give no empty words.
    const std::pair<const char*, QStringList> cases[] = {
        {"parseJSONResponse2x", {"parse", "json", "response2x"}},
        {"SQLServerError", {"sql", "server", "error"}},
        {"UTF8String", {"utf8", "string"}},
        {"XMLTreeView", {"xml", "tree", "view"}},
        {"getXML", {"get", "xml"}},
        {"userID", {"user", "id"}},
        {"IDs", {"i", "ds"}},
        {"ABc", {"a", "bc"}},
        {"version2Beta", {"version2", "beta"}},
        {"abc123def", {"abc123def"}},
        {"123ABC", {"123", "abc"}},
        {"my_function_name", {"my", "function", "name"}},
        {"a__b", {"a", "b"}},
        {"naïveCafé", {"naïve", "café"}},
        {"---", {}},
    };
    for (const auto& [in, words] : cases)
        EXPECT_EQ(CaseConverter::Words(U(in)), words) << in;
}

TEST(CaseConverterProse, TitleAndSentence)
{
    // Title case raises the letter after a space, hyphen, slash or bracket but not after a quote
    // mark. Sentence case raises the first letter after each full stop, even inside "e.g.", and a
    // digit does not use up that capital ("3 Apples"). A chunk with an inner hump is split into
    // words joined by spaces, so foo-barBaz loses its hyphen while x-ray keeps it.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"e.g. this", "E.g. This", "E.G. This"},
        {"3 apples. ok", "3 Apples. Ok", "3 Apples. Ok"},
        {"hello. world! ok? yes", "Hello. World! Ok? Yes", "Hello. World! Ok? Yes"},
        {"x-ray", "X-Ray", "X-ray"},
        {"foo-barBaz", "Foo Bar Baz", "Foo bar baz"},
        {"and/or (maybe)", "And/Or (Maybe)", "And/or (maybe)"},
        {"'quoted' words", "'quoted' Words", "'Quoted' words"},
        {"so i think", "So I Think", "So i think"},
        {"UTF8String", "Utf8 String", "Utf8 string"},
        {"IDs", "Ids", "Ids"},
        {"HTML page", "Html Page", "Html page"},
        {"foo\tbar", "Foo\tBar", "Foo\tbar"},
        {"a _ b", "A  B", "A  b"},
        {"two  spaces", "Two  Spaces", "Two  spaces"},
    };
    for (const auto& [in, title, sentence] : cases) {
        EXPECT_EQ(CaseConverter::Convert(U(in), 8), U(title)) << in;
        EXPECT_EQ(CaseConverter::Convert(U(in), 9), U(sentence)) << in;
    }
}

TEST(CaseConverterConvert, LinesAndEdges)
{
    // Every line end comes out as LF, and a line of blanks only comes out empty, even for the
    // unknown style 14. Upper case keeps the spaces around "ab"; camel case, built from words,
    // drops them.
    const std::tuple<const char*, qint64, const char*> cases[] = {
        {"", 0, ""},
        {"a\n", 0, "a\n"},
        {"a\r\nb\rc", 11, "A\nB\nC"},
        {" \t ", 10, ""},
        {" \t \nx", 11, "\nX"},
        {"-private-", 0, "private"},
        {"-private-", 1, "Private"},
        {"-private-", 3, "PRIVATE"},
        {"-----", 2, ""},
        {"  ab  ", 11, "  AB  "},
        {"  ab  ", 0, "ab"},
        {"my_function_name", 12, "mY_fUnCtIoN_nAmE"},
        {"SQLServerError", 13, "sqlsERVEReRROR"},
        {"Keep Me", -1, "Keep Me"},
        {"Keep Me", 14, "Keep Me"},
        {"  \nKeep", 14, "\nKeep"},
    };
    for (const auto& [in, style, out] : cases)
        EXPECT_EQ(CaseConverter::Convert(U(in), style), U(out)) << in << " style " << style;
}

TEST(CaseConverterConvert, SampleInCamelCase)
{
    // Each line is converted on its own: camel case starts again with a lower-case word after
    // every line break.
    EXPECT_EQ(CaseConverter::Convert(CaseConverter::Sample(), 0),
              "theQuickBrownFoxJumpsOverTheLazyDog\nmyFunctionName\nhttpServerError");
}

TEST(CaseConverterClasses, Characters)
{
    EXPECT_TRUE(CaseConverter::IsSeparator(U' '));
    EXPECT_TRUE(CaseConverter::IsSeparator(U'_'));
    // Separators include the control character DEL but not the no-break space U+00A0, so a general
    // Unicode space test cannot stand in for IsSeparator.
    EXPECT_TRUE(CaseConverter::IsSeparator(127));
    EXPECT_FALSE(CaseConverter::IsSeparator(U'a'));
    EXPECT_FALSE(CaseConverter::IsSeparator(0xA0));
    EXPECT_TRUE(CaseConverter::IsUpper(U'É'));
    EXPECT_FALSE(CaseConverter::IsCased(U'5'));
    EXPECT_FALSE(CaseConverter::IsCased(0x4E2D));
    // U+4E2D has no case at all, yet it falls in this class: the class is wider than its name.
    EXPECT_TRUE(CaseConverter::IsLowerOrDigit(0x4E2D));
    EXPECT_EQ(CaseConverter::Capitalize(""), "");
    EXPECT_EQ(CaseConverter::Capitalize("élan"), U("Élan"));
    EXPECT_EQ(CaseConverter::StyleNames().size(), 14);
}

// Letters whose full mapping has several characters take their simple
// one-to-one mapping, so they change case like any other letter.
TEST(CaseConverterConvert, LettersWithASimpleMappingOnly)
{
    // The word styles lower each word before raising it, so İ becomes i and then a plain I, giving
    // ISTANBUL_IZMIR. İ and ᾼ also count as capitals when words are cut: ᾳδηςᾼθ breaks before ᾼ.
    const std::tuple<const char*, qint64, const char*> cases[] = {
        {"İSTANBUL_İZMİR", 2, "istanbul_izmir"},
        {"İSTANBUL_İZMİR", 0, "istanbulIzmir"},
        {"İSTANBUL_İZMİR", 3, "ISTANBUL_IZMIR"},
        {"İSTANBUL", 10, "istanbul"},
        {"İstanbulİzmir", 4, "istanbul-izmir"},
        {"İSTANBUL İZMİR", 8, "Istanbul Izmir"},
        {"İSTANBUL. İZMİR", 9, "Istanbul. Izmir"},
        {"aİ", 13, "Ai"},
        {"ᾳ", 11, "ᾼ"},
        {"ᾼ", 10, "ᾳ"},
        {"ᾀᾐᾠᾧ ῃ ῳ", 11, "ᾈᾘᾨᾯ ῌ ῼ"},
        {"ᾈᾘᾨᾯ ῌ ῼ", 10, "ᾀᾐᾠᾧ ῃ ῳ"},
        {"ᾳᾼ", 13, "ᾼᾳ"},
        {"ᾳᾳᾳ", 12, "ᾳᾼᾳ"},
        {"ᾳδηςᾼθ", 2, "ᾳδης_ᾳθ"},
        {"ᾳ ᾳ", 8, "ᾼ ᾼ"},
        // The full mapping of ß is SS, the simple one ß itself.
        {"straße", 11, "STRAßE"},
    };
    for (const auto& [in, style, out] : cases)
        EXPECT_EQ(CaseConverter::Convert(U(in), style), U(out)) << in << " style " << style;
    EXPECT_EQ(CaseConverter::Words(U("İSTANBUL_İZMİR")), (QStringList{"istanbul", U("izmir")}));
    EXPECT_TRUE(CaseConverter::IsUpper(0x130));
    EXPECT_TRUE(CaseConverter::IsCased(0x1FB3));
    EXPECT_FALSE(CaseConverter::IsUpper(0x1FB3));
    // U+1FBC is a title-case letter in Unicode, not an upper-case one, but has to count as upper
    // for the word break before it.
    EXPECT_TRUE(CaseConverter::IsUpper(0x1FBC));
}

// Every code point assigned both here and in the reference is lowered and
// raised by the simple mappings of UnicodeData.txt when that file is
// installed, else by python3's: there a character whose full mapping has
// several characters is left out, its simple mapping being unknown.
TEST(CaseConverterConvert, SimpleMappingsAgreeWithTheUnicodeData)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "no python3 here";
    // One line per code point: "-" when not assigned, "" when both mappings
    // are the character itself, else the lower and upper mappings in hex
    // ("?" for one not known).
    const char* script = R"(import os, sys, unicodedata
path = '/usr/share/unicode/UnicodeData.txt'
ref = [None] * 0x110000
if os.path.exists(path):
    first = None
    for line in open(path, encoding='utf-8'):
        f = line.split(';')
        cp = int(f[0], 16)
        if f[1].endswith('First>'):
            first = cp
            continue
        if f[1].endswith('Last>'):
            for k in range(first, cp + 1):
                ref[k] = (k, k)
            continue
        ref[cp] = (int(f[13] or f[0], 16), int(f[12] or f[0], 16))
else:
    for cp in range(0x110000):
        ch = chr(cp)
        if unicodedata.category(ch) == 'Cn':
            continue
        lo, up = ch.lower(), ch.upper()
        ref[cp] = (ord(lo) if len(lo) == 1 else None, ord(up) if len(up) == 1 else None)
out = []
for cp, r in enumerate(ref):
    if r is None:
        out.append('-')
    elif r == (cp, cp):
        out.append('')
    else:
        out.append(' '.join('?' if m is None else '%X' % m for m in r))
sys.stdout.write('\n'.join(out) + '\n')
)";
    QProcess p;
    p.start(python, {QStringLiteral("-c"), QString::fromUtf8(script)});
    ASSERT_TRUE(p.waitForStarted(-1));
    p.closeWriteChannel();
    // QProcess collects the output while it waits, so a child printing over a million lines does
    // not stall on a full pipe. The exit code is valid only after this.
    p.waitForFinished(-1);
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QList<QByteArray> ref = p.readAllStandardOutput().split('\n');
    // Guards the indexing by code point below. The final line feed adds one empty entry after the
    // last code point.
    ASSERT_GE(ref.size(), 0x110000);

    // Each character on a line of its own behind a digit, so no line is blank.
    std::vector<char32_t> tried;
    QString text;
    for (char32_t cp = 0; cp < 0x110000; ++cp) {
        // Surrogates are not characters by themselves, and LF or CR would break the
        // one-line-per-character layout. The category test drops characters newer than Qt's own
        // Unicode tables.
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == U'\n' || cp == U'\r' || ref[cp] == "-"
            || QChar::category(cp) == QChar::Other_NotAssigned)
            continue;
        tried.push_back(cp);
        text += QLatin1Char('0') + QString::fromUcs4(&cp, 1) + QLatin1Char('\n');
    }
    // Keeps the test from passing on a nearly empty list.
    ASSERT_GT(tried.size(), 100000u);
    const QStringList lowered = CaseConverter::Convert(text, 10).split(QLatin1Char('\n'));
    const QStringList raised = CaseConverter::Convert(text, 11).split(QLatin1Char('\n'));
    // The extra entry is the empty string after the last LF. Equal counts prove that no character
    // was taken for a line end, U+2028 included, so entry i belongs to tried[i].
    ASSERT_EQ(lowered.size(), qsizetype(tried.size()) + 1);
    ASSERT_EQ(raised.size(), qsizetype(tried.size()) + 1);
    int wrong = 0;
    for (size_t i = 0; i < tried.size(); ++i) {
        const char32_t cp = tried[i];
        // An empty reference line means that both mappings are the character itself. Otherwise it
        // holds the lower and then the upper mapping: U+0041 reads "61 41".
        const QList<QByteArray> want = ref[cp].isEmpty() ? QList<QByteArray>{} : ref[cp].split(' ');
        for (int which = 0; which < 2; ++which) {
            // The conditional yields a temporary, which the reference keeps alive until the end of
            // the loop body.
            const QByteArray& w = want.isEmpty() ? QByteArray() : want[which];
            // Only the unknown direction is passed over. Without UnicodeData.txt, ß reads "DF ?",
            // so its lower mapping is still checked.
            if (w == "?")
                continue;
            const char32_t expected = w.isEmpty() ? cp : char32_t(w.toUInt(nullptr, 16));
            const QString got = (which == 0 ? lowered : raised)[qsizetype(i)];
            // Every mismatch must be counted but only the first 20 are printed, so the increment
            // sits after the comparison and before the limit.
            if (got != QLatin1Char('0') + QString::fromUcs4(&expected, 1) && ++wrong <= 20)
                ADD_FAILURE() << (which == 0 ? "lower" : "upper") << " of U+" << std::hex << uint(cp) << " is "
                              << got.mid(1).toStdString() << ", expected U+" << uint(expected);
        }
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace

// Whole texts converted in place agree with the line-by-line conversion over
// code points for every style, on random lines of identifiers, prose,
// non-ASCII letters, emoji, lone surrogates and every line end.
TEST(CaseConverterConvert, InPlaceAgreesWithLineByLine)
{
    // Pieces are joined without gaps, so word breaks also arise between them, and a lone high
    // surrogate followed by a lone low one becomes a valid pair.
    const QString pieces[] = {"the", "Quick", "HTTPServer", "Error", "jumpsOver", "my_function", "kebab-case", "x2",
                              "2x", " ", "  ", "\t", ".", "!", "?", "(", "/", "_", "-", "\u00e9t\u00e9", "\u00c9T\u00c9",
                              "Stra\u00dfe", "\u0130stanbul", "\u212a", "\u01c5", "\u0394\u03b5\u03bb\u03c4\u03b1",
                              QString::fromUcs4(U"\U00010400\U00010428", 2), QString::fromUcs4(U"\U0001F600", 1),
                              QString(QChar(0xD800)), QString(QChar(0xDC00)), "\u00a0", "\u2028", "A", "b", "9"};
    const QString breaks[] = {"\n", "\r\n", "\r"};
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 rng(44);
    for (int round = 0; round < 300; ++round) {
        QString text;
        const int count = int(rng() % 60);
        for (int k = 0; k < count; ++k)
            text += rng() % 8 == 0 ? breaks[rng() % 3] : pieces[rng() % std::size(pieces)];
        // CR LF, CR and LF each end a line.
        QStringList lines{QString()};
        // The list starts with one empty line, so a text with n line ends gives n + 1 lines. A
        // final line end therefore leaves an empty last line, as Convert does with "a\n".
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'\r' || text[i] == u'\n') {
                if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
                lines << QString();
            } else {
                lines.last() += text[i];
            }
        }
        // Style 14 lies one past the last, so the path for unknown styles is compared too.
        for (qint64 style = 0; style <= 14; ++style) {
            QStringList expected;
            for (const QString& l : lines)
                expected << CaseConverter::ConvertLine(l, style);
            SCOPED_TRACE(text.toUtf8().toStdString() + " style " + std::to_string(style));
            ASSERT_EQ(CaseConverter::Convert(text, style), expected.join(QLatin1Char('\n')));
        }
    }
}
