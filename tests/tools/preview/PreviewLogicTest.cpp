#include "tools/preview/PreviewLogic.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <ostream>

using namespace PreviewLogic;

namespace {

struct CountCase {
    const char* name;
    QString text;
    qint64 words, characters, lines;
};

void PrintTo(const CountCase& c, std::ostream* os)
{
    *os << c.name;
}


class Counts : public ::testing::TestWithParam<CountCase> {};

TEST_P(Counts, WordsCharactersAndLines)
{
    const CountCase& c = GetParam();
    const TextCounts got = Count(c.text);
    EXPECT_EQ(got.words, c.words);
    EXPECT_EQ(got.characters, c.characters);
    EXPECT_EQ(got.lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Counts,
    ::testing::Values(CountCase{"Empty", QString(), 0, 0, 0}, CountCase{"Hello", QStringLiteral("Hello"), 1, 5, 1},
                      CountCase{"TwoWords", QStringLiteral("a b"), 2, 3, 1},
                      CountCase{"TabJoins", QStringLiteral("a\tb"), 1, 3, 1},
                      CountCase{"LineFeed", QStringLiteral("a\nb"), 2, 3, 2},
                      CountCase{"TrailingBreak", QStringLiteral("a\n"), 1, 2, 2},
                      CountCase{"CrLfIsOneBreak", QStringLiteral("a\r\nb"), 2, 4, 2},
                      CountCase{"LoneCr", QStringLiteral("a\rb\r"), 2, 4, 3},
                      CountCase{"OnlyWhiteSpace", QStringLiteral(" \t \n\t"), 0, 5, 2},
                      CountCase{"TabBeforeWord", QStringLiteral("\tword next"), 2, 10, 1},
                      CountCase{"AstralIsOne", QString::fromUtf8("\xF0\x9F\x98\x80 x"), 2, 3, 1},
                      CountCase{"Accents", QString::fromUtf8("caf\xC3\xA9 na\xC3\xAFve"), 2, 10, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Status, MarkdownAndHtmlTexts)
{
    EXPECT_EQ(MarkdownStatus(QString()), QStringLiteral("0 words, 0 characters, 0 lines"));
    EXPECT_EQ(MarkdownStatus(QStringLiteral("Hello")), QStringLiteral("1 word, 5 characters, 1 line"));
    EXPECT_EQ(MarkdownStatus(QStringLiteral("a")), QStringLiteral("1 word, 1 characters, 1 line"));
    EXPECT_EQ(HtmlStatus(QString()), QStringLiteral("0 characters, 0 lines"));
    EXPECT_EQ(HtmlStatus(QStringLiteral("abc")), QStringLiteral("3 characters, 1 line"));
    EXPECT_EQ(HtmlStatus(QStringLiteral("abc\n")), QStringLiteral("4 characters, 2 lines"));
    QStringList words;
    for (int i = 0; i < 1234; ++i)
        words << QStringLiteral("w");
    EXPECT_TRUE(MarkdownStatus(words.join(QLatin1Char(' '))).startsWith(QStringLiteral("1,234 words, 2,467 characters")));
}

struct BreakCase {
    const char* name;
    QString given;
    QString text;
    QString expected;
};

void PrintTo(const BreakCase& c, std::ostream* os)
{
    *os << c.name;
}

class TypedBreaks : public ::testing::TestWithParam<BreakCase> {};

TEST_P(TypedBreaks, BecomeLineFeedsWhileTheGivenOnesStay)
{
    const BreakCase& c = GetParam();
    const QString got = TypedBreaksToLF(c.given, c.text);
    EXPECT_EQ(got.toUtf8(), c.expected.toUtf8());
    EXPECT_EQ(got.size(), c.text.size());
}

// CR LF, lone CR, LF and no break: every form of line end.
const QString kMixed = QStringLiteral("<p>a</p>\r\n<p>b</p>\r<p>c</p>\n<p>d</p>");

INSTANTIATE_TEST_SUITE_P(
    Texts, TypedBreaks,
    ::testing::Values(
        BreakCase{"Unedited", kMixed, kMixed, kMixed},
        BreakCase{"TypedIntoNothing", QString(), QStringLiteral("a\rb\r"), QStringLiteral("a\nb\n")},
        BreakCase{"EditElsewhere", kMixed, QStringLiteral("x") + kMixed, QStringLiteral("x") + kMixed},
        BreakCase{"ReturnOnTheLoadedCrLine", kMixed, QString(kMixed).insert(10, u'\r'),
                  QString(kMixed).insert(10, u'\n')},
        BreakCase{"TwoEditsAroundALoadedCr", kMixed, QString(kMixed).insert(10, u'\r') + QStringLiteral("y"),
                  QString(kMixed).insert(10, u'\n') + QStringLiteral("y")},
        BreakCase{"ReturnInsideALoadedCrLine", QStringLiteral("xyz\rw"), QStringLiteral("x\ryz\rw"),
                  QStringLiteral("x\nyz\rw")},
        // A kept CR right before a new LF would make one break of two.
        BreakCase{"ReturnBeforeALoadedCr", QStringLiteral("b\rc"), QStringLiteral("b\r\rc"), QStringLiteral("b\n\rc")},
        BreakCase{"LinesAddedFarApart", QStringLiteral("L0\rL1\rL2\rL3\rL4"),
                  QStringLiteral("L0\rNa\rL1\rL2\rL3\rNb\rL4"), QStringLiteral("L0\rNa\nL1\rL2\rL3\rNb\nL4")},
        BreakCase{"LoadedPairsStay", QStringLiteral("a\r\nb\n"), QStringLiteral("a\r\nb\nc\rd\r\n"),
                  QStringLiteral("a\r\nb\nc\nd\r\n")},
        BreakCase{"LettersAroundALoadedCrReplaced", QStringLiteral("a\rb"), QStringLiteral("x\ry"),
                  QStringLiteral("x\ry")},
        BreakCase{"AllRetyped", QStringLiteral("ab\r\n"), QStringLiteral("x\ry"), QStringLiteral("x\ny")},
        // The smallest edit decides, not lines that look alike: deleting
        // "a CR LF CR b" and adding Q typed no break at all.
        BreakCase{"LinesDeletedBeforeAnEmptyCrLine", QStringLiteral("a\r\n\rbx\r\rc"), QStringLiteral("x\r\rcQ"),
                  QStringLiteral("x\r\rcQ")},
        // Return and "a" at the start, the last "a" deleted: one typed break.
        BreakCase{"ReturnAtTheStartOfCrLines", QStringLiteral("b\r\rLa"), QStringLiteral("\rab\r\rL"),
                  QStringLiteral("\nab\r\rL")},
        BreakCase{"LetterReplacedAmongEmptyCrLines", QStringLiteral("\r\rp\r\r"), QStringLiteral("\rq\r\r\r"),
                  QStringLiteral("\rq\r\r\r")},
        BreakCase{"CrOfACrLfReturnedBeforeIt", QStringLiteral("a\r\nb"), QStringLiteral("a\r\r\nb"),
                  QStringLiteral("a\n\r\nb")},
        BreakCase{"LoadedCrMovedByTheEdit", QStringLiteral("a\rbc"), QStringLiteral("abc\r"), QStringLiteral("abc\n")}),
    [](const auto& info) { return std::string(info.param.name); });

// Edits far apart in a large text are still found. Past the bounds (more
// changes than a diff may have, in a stretch with no line left as it was
// and lines added) that stretch takes LF for its lone CRs; the file's CRs
// before and after it stay.
TEST(TypedBreaks, PastTheDiffBoundsOnlyTheChangedStretchTakesLineFeeds)
{
    struct Case {
        qsizetype changed; // lines that differ between the first and the last change
        qsizetype same;    // lines that do not
        bool kept;         // the file's CR in the last changed line stays
    };
    const Case cases[] = {
        {100, 0, true},
        {kMaxDiffEdits, 0, false},
        {0, 100'000, true},
        {0, kMaxDiffWork + kMaxDiffEdits + 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.changed << " changed, " << c.same << " same");
        // A break typed after the file's first CR, "x" and a break after K,
        // "y" before the file's last CR.
        QString given = QStringLiteral("A\r");
        QString text = QStringLiteral("A\r\r");
        QString expected = QStringLiteral("A\n\r");
        for (qsizetype i = 0; i < c.changed; ++i) {
            given += QStringLiteral("g%1\n").arg(i);
            text += QStringLiteral("t%1\n").arg(i);
            expected += QStringLiteral("t%1\n").arg(i);
        }
        const QString same = QStringLiteral("s\n").repeated(c.same);
        given += same + QStringLiteral("K\rZ\rE");
        text += same + QStringLiteral("Kx\r\rZy\rE");
        expected += same + (c.kept ? QStringLiteral("Kx\n\rZy\rE") : QStringLiteral("Kx\n\nZy\rE"));
        EXPECT_EQ(TypedBreaksToLF(given, text), expected);
    }
}

// Past the characters' diff, lines left as they were are found between
// edits all over a large text, and lines edited in place keep their breaks.
TEST(TypedBreaks, ScatteredEditsInALargeTextKeepTheFilesBreaks)
{
    QString given;
    for (int i = 0; i < 200'000; ++i)
        given += QStringLiteral("<p>line %1</p>\r").arg(i);
    QString text = given;
    QString expected = given;
    // A line typed in every 1000 lines, from the end so positions hold.
    for (qsizetype at = given.size() - 7; at > 0; at -= 14'000) {
        text.insert(at, QStringLiteral("new\r"));
        expected.insert(at, QStringLiteral("new\n"));
    }
    EXPECT_EQ(TypedBreaksToLF(given, text), expected);
    // Every line edited in place.
    QString replaced = given;
    replaced.replace(QStringLiteral("line"), QStringLiteral("LINE"));
    EXPECT_EQ(TypedBreaksToLF(given, replaced), replaced);
}

// The tokens the smallest edit compares: a lone CR is not the CR of a CR LF.
std::vector<char32_t> EditTokens(const QString& t)
{
    std::vector<char32_t> tokens;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const bool lone = t[i] == u'\r' && (i + 1 == t.size() || t[i + 1] != u'\n');
        tokens.push_back(lone ? U'\U0010FFFF' : char32_t(t[i].unicode()));
    }
    return tokens;
}

// Whether `out` is `text` with the lone CRs of some smallest edit from
// `given` turned into LF and the others kept: a longest common subsequence
// exists that leaves each LF's CR out and takes each kept lone CR in
// (O(n*m), for small texts).
bool FollowsASmallestEdit(const QString& given, const QString& text, const QString& out)
{
    if (out.size() != text.size())
        return false;
    const std::vector<char32_t> a = EditTokens(given);
    const std::vector<char32_t> b = EditTokens(text);
    const size_t n = a.size();
    const size_t m = b.size();
    std::vector<int> typed(m, 0);
    qint64 keptCount = 0;
    for (size_t j = 0; j < m; ++j) {
        if (out[qsizetype(j)] == text[qsizetype(j)])
            continue;
        if (b[j] != U'\U0010FFFF' || out[qsizetype(j)] != u'\n')
            return false;
        typed[j] = 1;
    }
    for (size_t j = 0; j < m; ++j)
        keptCount += b[j] == U'\U0010FFFF' && !typed[j];
    // Plain LCS, and the constrained one scored matches first, then kept CRs.
    const qint64 weight = qint64(m) + 1;
    std::vector<std::vector<qint64>> plain(n + 1, std::vector<qint64>(m + 1, 0));
    std::vector<std::vector<qint64>> held(n + 1, std::vector<qint64>(m + 1, 0));
    for (size_t i = 1; i <= n; ++i) {
        for (size_t j = 1; j <= m; ++j) {
            plain[i][j] = std::max(plain[i - 1][j], plain[i][j - 1]);
            held[i][j] = std::max(held[i - 1][j], held[i][j - 1]);
            if (a[i - 1] == b[j - 1]) {
                plain[i][j] = std::max(plain[i][j], plain[i - 1][j - 1] + 1);
                if (!typed[j - 1])
                    held[i][j] = std::max(held[i][j], held[i - 1][j - 1] + weight +
                                                          (b[j - 1] == U'\U0010FFFF' ? 1 : 0));
            }
        }
    }
    return held[n][m] == plain[n][m] * weight + keptCount;
}

// Seeded random editing sessions on small texts full of lone CRs, against
// the reference above; past tiny bounds the stand-in keeps the CRs before
// the first and after the last change.
TEST(TypedBreaks, RandomSessionsFollowASmallestEdit)
{
    std::mt19937_64 random(20261216);
    auto pick = [&](qsizetype low, qsizetype high) {
        return std::uniform_int_distribution<qsizetype>(low, high)(random);
    };
    const QString pieces[] = {QStringLiteral("\r"), QStringLiteral("\r"), QStringLiteral("\n"),
                              QStringLiteral("\r\n"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("L")};
    auto shown = [](QString t) {
        return t.replace(u'\r', QStringLiteral("<CR>")).replace(u'\n', QStringLiteral("<LF>")).toStdString();
    };
    auto lines = [](QString t) { return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n'); };
    for (int session = 0; session < 3000; ++session) {
        QString given;
        for (qsizetype i = pick(0, 24); i > 0; --i)
            given += pieces[pick(0, 6)];
        QString text = given;
        for (qsizetype e = pick(1, 6); e > 0; --e) {
            qsizetype at = pick(0, text.size());
            // As in the editor, nothing goes between a CR and its LF, and
            // the two go together.
            if (at > 0 && at < text.size() && text[at - 1] == u'\r' && text[at] == u'\n')
                --at;
            const qsizetype kind = pick(0, 3);
            if (kind == 0 && at < text.size())
                text.remove(at, text.mid(at, 2) == QStringLiteral("\r\n") ? 2 : 1);
            else if (kind == 1)
                text.insert(at, u'\r');
            else
                text.insert(at, pieces[pick(4, 6)]);
        }
        const QString out = TypedBreaksToLF(given, text);
        SCOPED_TRACE(testing::Message() << "session " << session << " given " << shown(given) << " text "
                                        << shown(text) << " out " << shown(out));
        ASSERT_TRUE(FollowsASmallestEdit(given, text, out));
        EXPECT_EQ(lines(out), lines(text));

        // The stand-in past the bounds.
        const QString rough = TypedBreaksToLF(given, text, 0, 1);
        ASSERT_EQ(rough.size(), text.size());
        EXPECT_EQ(lines(rough), lines(text));
        const std::vector<char32_t> a = EditTokens(given);
        const std::vector<char32_t> b = EditTokens(text);
        const size_t shorter = std::min(a.size(), b.size());
        size_t head = 0;
        while (head < shorter && a[head] == b[head])
            ++head;
        size_t tail = 0;
        while (tail < shorter - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
            ++tail;
        // In each run of CRs, at least its lone CRs outside the change stay
        // (a run's LFs come first).
        for (qsizetype i = 0; i < text.size();) {
            if (text[i] != u'\r') {
                ++i;
                continue;
            }
            qsizetype outside = 0;
            qsizetype crs = 0;
            for (; i < text.size() && text[i] == u'\r'; ++i) {
                outside += b[size_t(i)] == U'\U0010FFFF' && (size_t(i) < head || size_t(i) >= b.size() - tail);
                crs += rough[i] == u'\r';
            }
            EXPECT_GE(crs, outside) << "run ending at " << i << ", rough " << shown(rough);
        }
    }
}

// Seeded random sessions on texts with every form of line end: whatever the
// edits, only lone CRs change, the text keeps its lines (no kept CR and new
// LF make one CR LF break), and edits that type no line break change nothing.
TEST(TypedBreaks, RandomEditsKeepTheLinesAndTouchOnlyLoneCRs)
{
    std::mt19937_64 random(20261215);
    auto pick = [&](qsizetype low, qsizetype high) {
        return std::uniform_int_distribution<qsizetype>(low, high)(random);
    };
    const QString pieces[] = {QStringLiteral("\r"), QStringLiteral("\n"), QStringLiteral("\r\n"),
                              QStringLiteral("ab"), QStringLiteral("c")};
    // Each line break as one LF.
    auto lines = [](QString t) { return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n'); };
    for (int session = 0; session < 400; ++session) {
        QString given;
        for (qsizetype i = pick(0, 30); i > 0; --i)
            given += pieces[pick(0, 4)];
        QString text = given;
        bool typedBreak = false;
        for (qsizetype e = pick(1, 6); e > 0; --e) {
            qsizetype at = pick(0, text.size());
            // As in the editor, nothing goes between a CR and its LF.
            if (at > 0 && at < text.size() && text[at - 1] == u'\r' && text[at] == u'\n')
                --at;
            if (pick(0, 2) == 0 && at < text.size()) {
                text.remove(at, 1);
                typedBreak = true; // a removal can leave a CR alone
            } else if (pick(0, 1) == 0) {
                text.insert(at, u'\r');
                typedBreak = true;
            } else {
                text.insert(at, QStringLiteral("x"));
            }
        }
        auto shown = [](QString t) { return t.replace(u'\r', QStringLiteral("<CR>")).replace(u'\n', QStringLiteral("<LF>")).toStdString(); };
        SCOPED_TRACE(testing::Message() << "session " << session << " given " << shown(given) << " text " << shown(text)
                                        << " out " << shown(TypedBreaksToLF(given, text)));
        const QString out = TypedBreaksToLF(given, text);
        ASSERT_EQ(out.size(), text.size());
        EXPECT_EQ(lines(out), lines(text));
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (out[i] != text[i])
                EXPECT_TRUE(text[i] == u'\r' && out[i] == u'\n') << i;
        }
        if (!typedBreak)
            EXPECT_EQ(out, text);
    }
}

TEST(MarkdownPage, WrapsTheFragmentInTheLockedPage)
{
    const QString page = MarkdownPage(QStringLiteral("<p>x</p>"));
    EXPECT_TRUE(page.startsWith(QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" "
        "content=\"default-src 'none'; img-src https: data:; style-src 'unsafe-inline'\"><meta name=\"color-scheme\" "
        "content=\"light dark\"><style>body{font:14px/1.55")));
    EXPECT_TRUE(page.endsWith(QStringLiteral("td,th{border-color:#58585c}}</style></head><body><div id=\"c\"><p>x</p></div></body></html>")));
    EXPECT_EQ(page.count(QStringLiteral("{")), page.count(QStringLiteral("}")));
    EXPECT_EQ(MarkdownPage(QString()).count(QStringLiteral("<div id=\"c\"></div>")), 1);
}

TEST(MarkdownPage, UpdateScriptCarriesTheFragmentAsJson)
{
    const QString fragment = QString::fromUtf8("<p title=\"q\">a\\b\nc \xE2\x80\xA8 \xC3\xA9 \xF0\x9F\x98\x80 </script> \x01</p>");
    const QString script = MarkdownUpdateScript(fragment);
    const QString head = QStringLiteral("document.getElementById('c').innerHTML = (");
    const QString tail = QStringLiteral(").html;");
    ASSERT_TRUE(script.startsWith(head));
    ASSERT_TRUE(script.endsWith(tail));
    const QString json = script.mid(head.size(), script.size() - head.size() - tail.size());
    EXPECT_FALSE(json.contains(QLatin1Char('\n')));
    EXPECT_FALSE(json.contains(QChar(0x2028)));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_EQ(doc.object().value(QStringLiteral("html")).toString(), fragment);
}

TEST(MarkdownRender, ConvertsAndBuildsPageOrScript)
{
    const MarkdownRender first = RenderMarkdown(QStringLiteral("# Hi"), false);
    ASSERT_TRUE(first.ok);
    EXPECT_TRUE(first.fragment.contains(QStringLiteral("<h1>Hi</h1>")));
    EXPECT_EQ(first.page, MarkdownPage(first.fragment).toUtf8());
    EXPECT_TRUE(first.script.isEmpty());
    EXPECT_EQ(first.status, QStringLiteral("2 words, 4 characters, 1 line"));
    const MarkdownRender later = RenderMarkdown(QStringLiteral("# Hi"), true);
    EXPECT_EQ(later.script, MarkdownUpdateScript(first.fragment));
    EXPECT_TRUE(later.page.isEmpty());
    // A fragment too large for a script comes as a whole page.
    const MarkdownRender big = RenderMarkdown(QString(kMaxScriptFragment, QLatin1Char('x')), true);
    EXPECT_TRUE(big.script.isEmpty());
    EXPECT_TRUE(big.page.startsWith("<!DOCTYPE html>"));
}

TEST(Samples, LineCountsAndKeyLines)
{
    const QStringList md = MarkdownSample().split(QLatin1Char('\n'));
    ASSERT_EQ(md.size(), 23);
    EXPECT_EQ(md[6], QStringLiteral("- *Emphasis*, **strong text** and `inline code`"));
    EXPECT_TRUE(md[7].startsWith(QStringLiteral("- [Links](https://")));
    EXPECT_EQ(md[17], QStringLiteral("{ \"name\": \"Gearloft\", \"tools\": 18 }"));
    const QStringList html = HtmlSample().split(QLatin1Char('\n'));
    ASSERT_EQ(html.size(), 24);
    EXPECT_EQ(html[20], QStringLiteral("    <button onclick=\"this.textContent = 'Clicked!'\">Click me</button>"));
    EXPECT_FALSE(HtmlSample().endsWith(QLatin1Char('\n')));
}

struct SourceCase {
    const char* name;
    QString text;
    QString expected; // "@" marks where the tag goes
};

void PrintTo(const SourceCase& c, std::ostream* os)
{
    *os << c.name;
}


class PageSource : public ::testing::TestWithParam<SourceCase> {};

TEST_P(PageSource, PutsTheScriptBlockWhereTheMarksSay)
{
    const SourceCase& c = GetParam();
    QString expected = c.expected;
    expected.replace(QLatin1Char('@'), ScriptBlockTag());
    EXPECT_EQ(HtmlPageSource(c.text, false), expected);
    EXPECT_EQ(HtmlPageSource(c.text, true), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, PageSource,
    ::testing::Values(
        SourceCase{"AfterHead", QStringLiteral("<html><head><title>t</title>"), QStringLiteral("<html><head>@<title>t</title>")},
        SourceCase{"CapitalsKept", QStringLiteral("<HTML LANG=en><BODY>x"), QStringLiteral("<HTML LANG=en>@<BODY>x")},
        SourceCase{"DoctypeOnly", QStringLiteral("<!DOCTYPE html><p>x"), QStringLiteral("<!DOCTYPE html>@<p>x")},
        SourceCase{"Fragment", QStringLiteral("<p>hi</p>"), QStringLiteral("@<p>hi</p>")},
        SourceCase{"Empty", QString(), QStringLiteral("@")},
        SourceCase{"HeaderWinsOverEarlierHtml", QStringLiteral("<html lang=x><header class=a>h"),
                   QStringLiteral("<html lang=x><header class=a>@h")},
        SourceCase{"OpenHeadFallsBack", QStringLiteral("<html>x<head"), QStringLiteral("<html>@x<head")},
        SourceCase{"NonAsciiBefore", QString::fromUtf8("\xC3\x89t\xC3\xA9<HeAd>x"),
                   QString::fromUtf8("\xC3\x89t\xC3\xA9<HeAd>@x")}),
    [](const auto& info) { return std::string(info.param.name); });

class BrowserSource : public ::testing::TestWithParam<SourceCase> {};

TEST_P(BrowserSource, PutsTheScriptBlockBeforeThePage)
{
    const SourceCase& c = GetParam();
    QString expected = c.expected;
    expected.replace(QLatin1Char('@'), ScriptBlockTag());
    EXPECT_EQ(BrowserPageSource(c.text, false), expected);
    EXPECT_EQ(BrowserPageSource(c.text, true), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, BrowserSource,
    ::testing::Values(
        SourceCase{"Empty", QString(), QStringLiteral("@")},
        SourceCase{"HeadInAComment", QStringLiteral("<!-- <head> --><script>x</script>"),
                   QStringLiteral("@<!-- <head> --><script>x</script>")},
        SourceCase{"HeaderLater", QStringLiteral("<html><body><script>x</script><header>"),
                   QStringLiteral("@<html><body><script>x</script><header>")},
        SourceCase{"HtmlInAnAttribute", QStringLiteral("<p title='<html>'>"), QStringLiteral("@<p title='<html>'>")},
        SourceCase{"Doctype", QStringLiteral("<!DOCTYPE html><html><head>"), QStringLiteral("<!DOCTYPE html>@<html><head>")},
        SourceCase{"BlanksThenDoctype", QStringLiteral(" \n\t<!doctype HTML>x"), QStringLiteral(" \n\t<!doctype HTML>@x")},
        SourceCase{"QuotedDoctype", QStringLiteral("<!DOCTYPE html SYSTEM \"a>b\">x"),
                   QStringLiteral("<!DOCTYPE html SYSTEM \"a>@b\">x")},
        SourceCase{"UnclosedDoctype", QStringLiteral("<!DOCTYPE html"), QStringLiteral("@<!DOCTYPE html")},
        SourceCase{"CommentBeforeDoctype", QStringLiteral("<!-- a --><!DOCTYPE html>"),
                   QStringLiteral("@<!-- a --><!DOCTYPE html>")},
        SourceCase{"NoBreakSpaceIsNoBlank", QString(QChar(0xA0)) + QStringLiteral("<!DOCTYPE html>"),
                   QStringLiteral("@") + QString(QChar(0xA0)) + QStringLiteral("<!DOCTYPE html>")},
        SourceCase{"ScriptFirst", QStringLiteral("<script>x</script><html>"),
                   QStringLiteral("@<script>x</script><html>")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageSource, TagText)
{
    EXPECT_EQ(ScriptBlockTag(), QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'\">"));
}

struct SplitCase {
    const char* name;
    QSize size;
    int viewport;
    QRect input, label, viewer;
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}


class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, SharesHeightAndCentresNarrowViewers)
{
    const SplitCase& c = GetParam();
    const SplitGeometry g = PreviewLogic::Split(c.size, c.viewport);
    EXPECT_EQ(g.input, c.input);
    EXPECT_EQ(g.previewLabel, c.label);
    EXPECT_EQ(g.viewer, c.viewer);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Split,
    ::testing::Values(
        SplitCase{"Design", {744, 776}, 0, {12, 72, 720, 298}, {12, 378, 300, 20}, {12, 398, 720, 298}},
        SplitCase{"Panel", {744, 716}, 0, {12, 72, 720, 268}, {12, 348, 300, 20}, {12, 368, 720, 268}},
        SplitCase{"OddHeight", {744, 717}, 0, {12, 72, 720, 268}, {12, 348, 300, 20}, {12, 368, 720, 269}},
        SplitCase{"Wide", {1000, 776}, 0, {12, 72, 976, 298}, {12, 378, 300, 20}, {12, 398, 976, 298}},
        SplitCase{"TabletTooWide", {744, 776}, 1, {12, 72, 720, 298}, {12, 378, 300, 20}, {12, 398, 720, 298}},
        SplitCase{"Phone", {744, 776}, 2, {12, 72, 720, 298}, {12, 378, 300, 20}, {177, 398, 390, 298}},
        SplitCase{"WideTablet", {1000, 776}, 1, {12, 72, 976, 298}, {12, 378, 300, 20}, {116, 398, 768, 298}},
        SplitCase{"WidePhone", {1000, 776}, 2, {12, 72, 976, 298}, {12, 378, 300, 20}, {305, 398, 390, 298}},
        SplitCase{"NoSelection", {1000, 776}, -1, {12, 72, 976, 298}, {12, 378, 300, 20}, {12, 398, 976, 298}}),
    [](const auto& info) { return std::string(info.param.name); });

// A page on a busy machine gets longer before it counts as hung, within a
// bound, and nonsense readings leave the limit as it is.
TEST(HangLimit, GrowsWithTheLoadWithinABound)
{
    struct Case {
        double load;
        int processors;
        qint64 expected;
    } cases[] = {
        {0.0, 8, 800},   {1.0, 8, 800},    {8.0, 8, 800},  {16.0, 8, 1600}, {20.0, 8, 2000},
        {500.0, 8, 6400}, {3.0, 2, 1200},   {0.5, 1, 800},  {2.0, 0, 800},   {-1.0, 4, 800},
        {std::numeric_limits<double>::quiet_NaN(), 4, 800}, {std::numeric_limits<double>::infinity(), 4, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.load);
        EXPECT_EQ(HangLimitMs(800, c.load, c.processors), c.expected);
    }
}

// Work decides: a page's own work may run for seconds (a load script, a
// large page's parsing and layout) and still end; only work well past that
// is a hang. A process that holds back a new page is ended soon, one that
// is still starting later; a thread that neither works nor answers is hung
// only after long. The clock and the machine's load play no part.
TEST(HangLimit, OnlyWorkWellPastWhatAPageNeedsIsAHang)
{
    struct Case {
        qint64 work;
        qint64 still;
        bool newPageWaits;
        bool answered;
        bool hung;
    } cases[] = {
        // The page's own work: a load script of two seconds, or four on a
        // machine that slows it, is not a hang; ten seconds is.
        {2300, 0, false, true, false},
        {4000, 0, false, false, false},
        {9999, 0, false, true, false},
        {10000, 0, false, true, true},
        {10000, 0, false, false, true},
        {60000, 0, false, true, true},
        // A process that holds back a new page.
        {499, 0, true, true, false},
        {500, 0, true, true, true},
        // ... that has not answered since it started.
        {500, 0, true, false, false},
        {1999, 0, true, false, false},
        {2000, 0, true, false, true},
        // Neither work nor answer: waiting for something.
        {0, 119, false, true, false},
        {0, 120, false, true, true},
        {0, 39, true, true, false},
        {0, 40, true, false, true},
        // No reading of the work: silent ticks alone decide.
        {-1, 119, false, true, false},
        {-1, 120, false, true, true},
        {-1, 40, true, true, true},
        {-1, 0, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.work << " ms, " << c.still << " still ticks, new page " << c.newPageWaits
                                        << ", answered " << c.answered);
        HangReading r;
        r.workMs = c.work;
        r.stillTicks = c.still;
        r.newPageWaits = c.newPageWaits;
        r.answeredBefore = c.answered;
        EXPECT_EQ(IsHung(r), c.hung);
    }
    EXPECT_EQ(kHangWatchTickMs, 250);
}

TEST(HangLimit, ProcessorTimeFromProcStat)
{
    EXPECT_EQ(ProcStatCpuTicks("4242 (QtWebEngineProcess) S 1 2 3 4 5 6 7 8 9 10 150 25 0 0 20 0 1 0"), 175);
    // A name with spaces and parentheses of its own.
    EXPECT_EQ(ProcStatCpuTicks("7 (a) b (c) R 1 2 3 4 5 6 7 8 9 10 3 4 0 0\n"), 7);
    for (const char* bad : {"", "7 (name", "7 (name) S 1 2 3", "7 (n) S 1 2 3 4 5 6 7 8 9 10 x 4", "7 (n) S 1 2 3 4 5 6 7 8 9 10 -3 4"})
        EXPECT_EQ(ProcStatCpuTicks(bad), -1) << bad;
}

TEST(ScrollOffset, WholePixelsAndNonsense)
{
    EXPECT_EQ(ScrollOffset(600.0), 600);
    EXPECT_EQ(ScrollOffset(599.6), 600);
    EXPECT_EQ(ScrollOffset(-3.0), 0);
    EXPECT_EQ(ScrollOffset(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(ScrollOffset(std::numeric_limits<double>::infinity()), 0);
}

struct NavCase {
    const char* name;
    QString url;
    NavigationKind kind;
    bool mainFrame;
    bool user;
    NavigationAction expected;
};

void PrintTo(const NavCase& c, std::ostream* os)
{
    *os << c.name;
}


class Navigation : public ::testing::TestWithParam<NavCase> {};

const QUrl kPending(QStringLiteral("gearloft-preview://html/page-2.html"));
const QUrl kCurrent(QStringLiteral("gearloft-preview://html/page-1.html"));

TEST_P(Navigation, FollowsOnlyItsOwnPagesAndHandsUserLinksOut)
{
    const NavCase& c = GetParam();
    NavigationRequest r;
    r.url = QUrl(c.url);
    r.kind = c.kind;
    r.mainFrame = c.mainFrame;
    r.userInitiated = c.user;
    r.pendingPage = kPending;
    r.currentPage = kCurrent;
    EXPECT_EQ(int(DecideNavigation(r)), int(c.expected));
}

using K = NavigationKind;
using A = NavigationAction;
INSTANTIATE_TEST_SUITE_P(
    Requests, Navigation,
    ::testing::Values(
        NavCase{"OwnLoad", QStringLiteral("gearloft-preview://html/page-2.html"), K::Typed, true, false, A::Load},
        NavCase{"OwnLoadInFrame", QStringLiteral("gearloft-preview://html/page-2.html"), K::Other, false, false, A::Refuse},
        NavCase{"OldPageAgain", QStringLiteral("gearloft-preview://html/page-1.html"), K::Typed, true, false, A::Refuse},
        NavCase{"Fragment", QStringLiteral("gearloft-preview://html/page-1.html#sec"), K::LinkClicked, true, true, A::Load},
        NavCase{"ScriptFragment", QStringLiteral("gearloft-preview://html/page-1.html#x"), K::Other, true, false, A::Load},
        NavCase{"FragmentReload", QStringLiteral("gearloft-preview://html/page-1.html#x"), K::Reload, true, false, A::Refuse},
        NavCase{"Https", QStringLiteral("https://example.com/a"), K::LinkClicked, true, true, A::OpenOutside},
        NavCase{"HttpsCapitals", QStringLiteral("HTTPS://EXAMPLE.COM/"), K::LinkClicked, true, true, A::OpenOutside},
        NavCase{"Http", QStringLiteral("http://example.com/"), K::LinkClicked, true, true, A::OpenOutside},
        NavCase{"Mailto", QStringLiteral("mailto:someone@example.com"), K::LinkClicked, true, true, A::OpenOutside},
        NavCase{"LinkInFrame", QStringLiteral("https://example.com/"), K::LinkClicked, false, true, A::OpenOutside},
        NavCase{"NoClick", QStringLiteral("https://example.com/"), K::LinkClicked, true, false, A::Refuse},
        NavCase{"Redirect", QStringLiteral("https://example.com/"), K::Redirect, true, true, A::Refuse},
        NavCase{"ScriptNavigation", QStringLiteral("https://example.com/"), K::Other, true, true, A::Refuse},
        NavCase{"FormPost", QStringLiteral("https://example.com/"), K::FormSubmitted, true, true, A::Refuse},
        NavCase{"FrameLoad", QStringLiteral("https://example.com/"), K::Other, false, false, A::Refuse},
        NavCase{"File", QStringLiteral("file:///etc/passwd"), K::LinkClicked, true, true, A::Refuse},
        NavCase{"Data", QStringLiteral("data:text/html,<p>x"), K::LinkClicked, true, true, A::Refuse},
        NavCase{"JavaScript", QStringLiteral("javascript:alert(1)"), K::LinkClicked, true, true, A::Refuse},
        NavCase{"Relative", QStringLiteral("gearloft-preview://html/other.html"), K::LinkClicked, true, true, A::Refuse},
        NavCase{"OtherScheme", QStringLiteral("ftp://example.com/"), K::LinkClicked, true, true, A::Refuse},
        NavCase{"HostlessHttps", QStringLiteral("https:"), K::LinkClicked, true, true, A::Refuse},
        NavCase{"SrcdocFrame", QStringLiteral("about:srcdoc"), K::Other, false, false, A::Load},
        NavCase{"BlankMain", QStringLiteral("about:blank"), K::Other, true, false, A::Refuse}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Link activations ----------------------------------------------

const QUrl kLink(QStringLiteral("https://example.com/link"));
const QUrl kOther(QStringLiteral("http://127.0.0.1:9/other"));
using Verdict = LinkActivations::Verdict;

TEST(LinkActivations, NothingLeavesWithoutAnActivation)
{
    LinkActivations a;
    EXPECT_EQ(a.Offer(kLink), Verdict::Refuse);
}

TEST(LinkActivations, TheActivatedLinkLeavesOnce)
{
    LinkActivations a;
    const quint64 id = a.Begin();
    EXPECT_TRUE(a.Resolve(id, kLink).isEmpty());
    EXPECT_EQ(a.Offer(kOther), Verdict::Refuse);
    EXPECT_EQ(a.Offer(kLink), Verdict::Open);
    EXPECT_EQ(a.Offer(kLink), Verdict::Refuse);
}

TEST(LinkActivations, ANavigationBeforeTheAnswerWaitsForIt)
{
    LinkActivations a;
    const quint64 id = a.Begin();
    EXPECT_EQ(a.Offer(kOther), Verdict::Wait);
    EXPECT_EQ(a.Offer(kLink), Verdict::Wait);
    EXPECT_EQ(a.Offer(kLink), Verdict::Wait);
    EXPECT_EQ(a.Resolve(id, kLink), kLink);
    EXPECT_EQ(a.Offer(kLink), Verdict::Refuse);
    EXPECT_EQ(a.Offer(kOther), Verdict::Refuse);
}

TEST(LinkActivations, AClickOnNoLinkLetsNothingOut)
{
    LinkActivations a;
    const quint64 id = a.Begin();
    EXPECT_EQ(a.Offer(kOther), Verdict::Wait);
    EXPECT_TRUE(a.Resolve(id, QUrl()).isEmpty());
    EXPECT_EQ(a.Offer(kOther), Verdict::Refuse);
}

TEST(LinkActivations, AnOlderAnswerOrANewPageCountsNoMore)
{
    LinkActivations a;
    const quint64 first = a.Begin();
    const quint64 second = a.Begin();
    EXPECT_TRUE(a.Resolve(first, kLink).isEmpty());
    EXPECT_EQ(a.Offer(kLink), Verdict::Wait);
    EXPECT_TRUE(a.Resolve(second, kOther).isEmpty());
    a.Reset();
    EXPECT_EQ(a.Offer(kOther), Verdict::Refuse);
}

} // namespace
