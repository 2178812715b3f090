#include "tools/text/RegExpRun.h"

#include "common/Ticks.h"
#include "textutil/UnicodeUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QRegularExpressionMatch>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using RegExpRun::Options;

QString U(const char* s) { return QString::fromUtf8(s); }

struct Case {
    const char* name;
    const char* pattern;
    const char* replacement;
    const char* text;
    Options options;
    const char* matches;
    const char* replaced;
    const char* status;
};

Options Opt(bool ic, bool ml, bool dot)
{
    Options o;
    o.ignoreCase = ic;
    o.multiline = ml;
    o.dotAll = dot;
    return o;
}

TEST(RegExpRunTest, Cases)
{
    const Case cases[] = {
        {"a over banana", "a", "", "banana", Opt(false, false, false), "#1  [1-2]  a\n#2  [3-4]  a\n#3  [5-6]  a", "bnn",
         "3 matches."},
        {"groups", "(b)(an)", "<\\2\\1>", "banana", Opt(false, false, false),
         "#1  [0-3]  ban\n      group 1: b\n      group 2: an", "<anb>ana", "1 match."},
        {"code points", "bar", "X", "café bar", Opt(false, false, false), "#1  [5-8]  bar", "café X", "1 match."},
        {"astral", "b", "", "\xF0\x9F\x91\x8B" "b", Opt(false, false, false), "#1  [1-2]  b", "\xF0\x9F\x91\x8B", "1 match."},
        {"no match", "z", "y", "abc", Opt(false, false, false), "", "abc", "No matches."},
        {"empty match", "x*", "-", "ab", Opt(false, false, false), "#1  [0-0]  \n#2  [1-1]  \n#3  [2-2]  ", "-a-b-",
         "3 matches."},
        {"unmatched group", "(a)|(b)", "[\\1\\2]", "b", Opt(false, false, false),
         "#1  [0-1]  b\n      group 1: \n      group 2: b", "[b]", "1 match."},
        {"ignore case", "A", "", "a", Opt(true, false, false), "#1  [0-1]  a", "", "1 match."},
        {"case sensitive", "A", "", "a", Opt(false, false, false), "", "a", "No matches."},
        {"multiline", "^x", "", "x\nx", Opt(false, true, false), "#1  [0-1]  x\n#2  [2-3]  x", "\n", "2 matches."},
        {"single line", "^x", "", "x\nx", Opt(false, false, false), "#1  [0-1]  x", "\nx", "1 match."},
        {"dot all", "a.b", "", "a\nb", Opt(false, false, true), "#1  [0-3]  a\nb", "", "1 match."},
        {"dot not all", "a.b", "", "a\nb", Opt(false, false, false), "", "a\nb", "No matches."},
        {"literal backslash", "a", "\\0\\9\\x", "a", Opt(false, false, false), "#1  [0-1]  a", "\\0\\9\\x", "1 match."},
    };
    for (const Case& c : cases) {
        const auto r = RegExpRun::Run(U(c.pattern), U(c.replacement), U(c.text), c.options);
        EXPECT_EQ(r.matches, U(c.matches)) << c.name;
        EXPECT_EQ(r.replaced, U(c.replaced)) << c.name;
        EXPECT_EQ(r.status, U(c.status)) << c.name;
        EXPECT_FALSE(r.isError) << c.name;
    }
}

TEST(RegExpRunTest, HighlightsInUtf16Units)
{
    const auto r = RegExpRun::Run("(b)(an)", "", "banana", {});
    ASSERT_EQ(r.highlights.size(), 3u);
    EXPECT_EQ(r.highlights[0].start, 0);
    EXPECT_EQ(r.highlights[0].length, 3);
    EXPECT_FALSE(r.highlights[0].group);
    EXPECT_EQ(r.highlights[2].start, 1);
    EXPECT_EQ(r.highlights[2].length, 2);
    EXPECT_TRUE(r.highlights[2].group);
    const auto astral = RegExpRun::Run("b", "", U("\xF0\x9F\x91\x8B" "b"), {});
    ASSERT_EQ(astral.highlights.size(), 1u);
    EXPECT_EQ(astral.highlights[0].start, 2);
}

TEST(RegExpRunTest, EmptyAndInvalidPatterns)
{
    const auto empty = RegExpRun::Run("", "x", "abc", {});
    EXPECT_EQ(empty.status, "Enter a regular expression.");
    EXPECT_FALSE(empty.isError);
    EXPECT_TRUE(empty.replaced.isEmpty());

    const auto spaces = RegExpRun::Run(" ", "", "a b", {});
    EXPECT_EQ(spaces.status, "1 match.");

    const auto bad = RegExpRun::Run("(a", "", "aaa", {});
    EXPECT_TRUE(bad.isError);
    EXPECT_TRUE(bad.status.startsWith("Invalid pattern: ")) << bad.status.toStdString();
    EXPECT_GT(bad.status.size(), QString("Invalid pattern: ").size());
    EXPECT_TRUE(bad.matches.isEmpty());
    EXPECT_TRUE(bad.replaced.isEmpty());
}

TEST(RegExpRunTest, ListsFiveHundredButReplacesAll)
{
    const QString text = QString("ab").repeated(600);
    const auto r = RegExpRun::Run("(a)", "", text, {});
    EXPECT_EQ(r.count, 500);
    EXPECT_EQ(r.status, "500 matches. (Showing the first 500.)");
    EXPECT_EQ(r.matches.count('\n'), 999);
    EXPECT_EQ(r.replaced, QString("b").repeated(600));
    EXPECT_EQ(r.highlights.size(), 1000u);

    const auto exactly = RegExpRun::Run("a", "", QString("a").repeated(500), {});
    EXPECT_EQ(exactly.status, "500 matches. (Showing the first 500.)");
}

TEST(RegExpRunTest, CatastrophicPatternFailsClearly)
{
    const QString text = QString("x").repeated(40) + "zy";
    const auto r = RegExpRun::Run("(x+x+)+y", "x", text, {});
    EXPECT_TRUE(r.isError);
    EXPECT_TRUE(r.status.startsWith("Could not run that pattern: ")) << r.status.toStdString();
    EXPECT_TRUE(r.matches.isEmpty());
    EXPECT_TRUE(r.replaced.isEmpty());
    EXPECT_TRUE(r.highlights.empty());
}

TEST(RegExpRunTest, Sample)
{
    const auto r = RegExpRun::Run(RegExpRun::SamplePattern(), RegExpRun::SampleReplacement(), RegExpRun::SampleText(), {});
    EXPECT_EQ(r.status, "2 matches.");
    const QStringList lines = r.replaced.split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "example: anna");
    EXPECT_EQ(lines[1], "mailhost: bert");
    EXPECT_EQ(lines[3], "not an email");
    EXPECT_EQ(r.matches.split('\n').size(), 6);
}

struct Pathological {
    const char* name;
    const char* pattern;
    QString text;
};

// Each attempt stays under the per-attempt limit while the attempts add up to
// n^2 or n^3 steps: the shared budget ends the run with the error and no part
// of a result.
TEST(RegExpRunTest, AttemptsThatAddUpEndWithTheError)
{
    const Pathological cases[] = {
        {"back reference after a greedy group", "(a*)\\1b", QString("a").repeated(10000) + "cb"},
        {"repeated word", "(\\w+)\\s+\\1", QString("a").repeated(100000)},
        {"two bounded repeats before the end", "a{0,1000}a{0,1000}$", QString("a").repeated(100000) + "!"},
        {"look-ahead then back reference", "(?=(a+))a*b\\1", QString("a").repeated(400000)},
    };
    for (const Pathological& c : cases) {
        const auto r = RegExpRun::Run(c.pattern, "x", c.text, {});
        EXPECT_TRUE(r.isError) << c.name;
        EXPECT_TRUE(r.status.startsWith("Could not run that pattern: ")) << c.name << ": " << r.status.toStdString();
        EXPECT_TRUE(r.matches.isEmpty()) << c.name;
        EXPECT_TRUE(r.replaced.isEmpty()) << c.name;
        EXPECT_TRUE(r.highlights.empty()) << c.name;
        EXPECT_EQ(r.count, 0) << c.name;
        EXPECT_FALSE(r.cancelled) << c.name;
    }
}

// A newer input sets the flag: the search stops at its next attempt, even in
// the middle of one long search that finds nothing.
TEST(RegExpRunTest, CancelStopsASearchInProgress)
{
    std::atomic<bool> cancel{true};
    const auto r = RegExpRun::Run("a{0,1000}a{0,1000}$", "", QString("a").repeated(100000) + "!", {}, &cancel);
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(r.matches.isEmpty());
    EXPECT_TRUE(r.replaced.isEmpty());
    const auto backref = RegExpRun::Run("(a*)\\1b", "", QString("a").repeated(20000) + "cb", {}, &cancel);
    EXPECT_TRUE(backref.cancelled);
}

// The run as QRegularExpression gives it: the reference for the results.
RegExpRun::Result Reference(const QString& pattern, const QString& replacement, const QString& text, const Options& o)
{
    RegExpRun::Result r;
    QRegularExpression::PatternOptions opts;
    if (o.ignoreCase)
        opts |= QRegularExpression::CaseInsensitiveOption;
    if (o.dotAll)
        opts |= QRegularExpression::DotMatchesEverythingOption;
    if (o.multiline)
        opts |= QRegularExpression::MultilineOption;
    const QRegularExpression re(pattern, opts);
    if (!re.isValid()) {
        r.status = "Invalid pattern: " + re.errorString();
        r.isError = true;
        return r;
    }
    const int groups = re.captureCount();
    QString list, out;
    qsizetype copied = 0;
    auto cp = [&](qsizetype u16) { return UnicodeUtil::CodePointCount(QStringView(text).left(u16)); };
    QRegularExpressionMatchIterator it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (r.count < RegExpRun::MaxListed) {
            ++r.count;
            if (!list.isEmpty())
                list += '\n';
            const qsizetype s = cp(m.capturedStart(0));
            list += QString("#%1  [%2-%3]  ").arg(r.count).arg(s).arg(s + UnicodeUtil::CodePointCount(m.capturedView(0)));
            list += m.capturedView(0);
            if (m.capturedLength(0) > 0)
                r.highlights.push_back({m.capturedStart(0), m.capturedLength(0), false});
            for (int g = 1; g <= groups; ++g) {
                list += QString("\n      group %1: ").arg(g);
                list += m.capturedView(g);
                if (m.capturedLength(g) > 0)
                    r.highlights.push_back({m.capturedStart(g), m.capturedLength(g), true});
            }
        }
        out += QStringView(text).mid(copied, m.capturedStart(0) - copied);
        for (qsizetype i = 0; i < replacement.size(); ++i) {
            const int d1 = i + 1 < replacement.size() ? replacement[i + 1].digitValue() : -1;
            if (replacement[i] == '\\' && d1 > 0 && d1 <= groups) {
                int no = d1;
                const int d2 = i + 2 < replacement.size() ? replacement[i + 2].digitValue() : -1;
                if (d2 >= 0 && no * 10 + d2 <= groups) {
                    no = no * 10 + d2;
                    ++i;
                }
                ++i;
                out += m.capturedView(no);
                continue;
            }
            out += replacement[i];
        }
        copied = m.capturedEnd(0);
    }
    out += QStringView(text).mid(copied);
    r.matches = list;
    r.replaced = out;
    return r;
}

// How a search may be cut: as shipped; all watched; cut so fine (a window
// of no or two characters past slices of one to three starts, attempts
// given one step and more, those of more than four watched) that every
// seam is crossed; with a tight bound on back references; with searches
// from a fixed start watched early, fine cuts never watched; and with
// searches past the bound.
std::vector<std::pair<const char*, Options>> Cuts()
{
    std::vector<std::pair<const char*, Options>> cuts;
    cuts.push_back({"as shipped", {}});
    Options watched;
    watched.fastSteps = 0;
    cuts.push_back({"watched", watched});
    Options fine;
    fine.fastSteps = 1;
    fine.sliceLimit = 1;
    fine.window = 0;
    fine.fastStepsCap = 4;
    cuts.push_back({"fine", fine});
    Options small;
    small.fastSteps = 4;
    small.sliceLimit = 3;
    small.window = 2;
    cuts.push_back({"small", small});
    // Back references: calls cut to a bound of a few thousand characters
    // compared, past which attempts are watched.
    Options bounded;
    bounded.refWork = 4096;
    cuts.push_back({"bounded", bounded});
    // A search from a fixed start watched after a few characters, and
    // fine cuts whose attempts are never watched.
    Options shortSpan;
    shortSpan.longSpan = 3;
    cuts.push_back({"short span", shortSpan});
    Options unwatched = fine;
    unwatched.fastStepsCap = RegExpRun::MatchLimit;
    cuts.push_back({"fine, never watched", unwatched});
    // Back references with a bound of a few hundred characters compared:
    // a search from a match's end soon passes it, and goes on in parts
    // searched slice by slice first (both with slices of a few starts and
    // with every slice watched).
    Options past;
    past.refWork = 256;
    past.sliceLimit = 3;
    cuts.push_back({"past the bound", past});
    Options pastWatched = past;
    pastWatched.refWork = 1;
    cuts.push_back({"past the bound, watched", pastWatched});
    // Fine cuts count more work: a budget none of the small cases reaches.
    for (auto& cut : cuts)
        cut.second.budget = quint64(1) << 50;
    return cuts;
}

// A pattern whose back references read groups of earlier attempts: the
// engine's answer at a start depends on the attempts made before it in the
// same call, so only calls that start where a search of the whole text
// starts give its matches. Offsets below are code points (as listed).
const char* const CaseFile = R"json({
 "pattern": "(((\\3+\\2*+|[ab]?.{0,}\\2+)*+A*)*)+b\\2+(\\3\\4*?)",
 "replacement": "$1",
 "ignoreCase": false,
 "multiline": true,
 "dotAll": false,
 "text": " aa😀cé\rBAbabba😀abxaa éécc😀béa\rx\réaaéBaAcabaAa bababBaİaaa\rcB😀cb\rB\néAa \nAébcaa a\ra\rxabbBB😀a İaxcaaİ ééAccAİBBbéacéxaAb😀BéBAAİaa\rBaééİbbA\raaaéxAB\raéİxAaAbbxBaBaaa",
 "matches": [
  [
   8,
   10
  ],
  [
   41,
   42
  ],
  [
   46,
   47
  ],
  [
   73,
   74
  ],
  [
   101,
   152
  ]
 ]
})json";

TEST(RegExpRunTest, BackReferenceCaseGivesTheSameFiveMatchesOnEveryRun)
{
    const QJsonObject c = QJsonDocument::fromJson(QByteArray(CaseFile)).object();
    const QString pattern = c["pattern"].toString();
    const QString text = c["text"].toString();
    ASSERT_EQ(UnicodeUtil::CodePointCount(text), 160);
    Options base;
    base.ignoreCase = c["ignoreCase"].toBool();
    base.multiline = c["multiline"].toBool();
    base.dotAll = c["dotAll"].toBool();
    const auto want = Reference(pattern, c["replacement"].toString(), text, base);
    ASSERT_EQ(want.count, 5);
    for (const auto& [cutName, cut] : Cuts()) {
        Options o = cut;
        o.ignoreCase = base.ignoreCase;
        o.multiline = base.multiline;
        o.dotAll = base.dotAll;
        const int runs = 200;
        for (int run = 0; run < runs; ++run) {
            const auto got = RegExpRun::Run(pattern, c["replacement"].toString(), text, o);
            ASSERT_FALSE(got.isError) << cutName << ": " << got.status.toStdString();
            EXPECT_EQ(got.status, "5 matches.") << cutName << " run " << run;
            QStringList spans;
            for (const QString& line : got.matches.split('\n')) {
                if (line.startsWith('#'))
                    spans << line.section(' ', 2, 2);
            }
            QStringList wantSpans;
            for (const QJsonValue& m : c["matches"].toArray())
                wantSpans << QString("[%1-%2]").arg(m.toArray()[0].toInt()).arg(m.toArray()[1].toInt());
            ASSERT_EQ(spans, wantSpans) << cutName << " run " << run;
            EXPECT_EQ(got.matches, want.matches) << cutName;
            EXPECT_EQ(got.replaced, want.replaced) << cutName;
        }
    }
}

TEST(RegExpRunTest, SameResultsAsQRegularExpression)
{
    const char* patterns[] = {
        "a", "x*", "(a)|(b)", "(\\w+)@(\\w+)\\.com", "^", "$", "^\\w*$", "(?m)^.*$", "\\b", "\\s*", ".", "(a|ab)(c|bcd)(d*)",
        "(?<=a)b", "a(?=b)", "(\\d+)-(\\d+)", "é+", "\\p{L}+", "[^\\n]*", "(?x) a b # comment", "\\Qa.b", "(*CRLF)^$",
        "(*CRLF).", "(.)\\1", "(?i)straße", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "\\r?\\n", "(?:)", "\U0001F44B?",
        "(?|(a)|(b))c", "(?<n>a)\\k<n>", "a++b", "(?>a+)b", "\\Ka", "[[:alpha:]]+", "\\Ga|b", "a(*COMMIT)b", "a(*SKIP)x|b",
        // At the end of what a cut call sees: line and word ends, look-arounds
        // both ways, back references, recursion, conditions.
        "\\w$", "b\\Z", "a\\z", "\\w\\b", "\\B.", "(?m)\\w$", "a(?!b)", "(?<!a)b", "a(?=.*d)", "a(?!.*d)", "(\\w)\\1+",
        "\\((?:[^()]|(?R))*\\)", "(a)?(?(1)b|c)", "(?(?=a)ab|b)", "(\\w+)\\s+\\1\\b", "(?:a(?=[^d]*d))+",
        // Attempts of many steps.
        "(a|ab)+c", "x(a+)+$", "(?m)^(.*?),(.*?),(.*)$",
    };
    const char* texts[] = {
        "", "banana", "a\r\nb\r\n\r\nc", "anna@example.com\nbert@mailhost.com\nnot an email", "ab abcd abcbcd aab",
        "café straße STRASSE é\xF0\x9F\x91\x8B" "b", "12-34 5-6\n7-8", "aabbccdd\n\nabcdefghijk", "a.b ab a.b",
        "(a(b)c) ((x) aa bb bb\nxaaaaaaaaa!\nxaaa\nababab c,d,e\n",
    };
    const char* replacements[] = {"", "<\\1>", "[\\2\\1]\\\\x\\11", "-"};
    // Long texts are searched in slices: matches across their edges.
    QString longText;
    for (const char* t : texts)
        longText += QString::fromUtf8(t);
    longText = longText.repeated(60);
    for (const auto& [cutName, cut] : Cuts()) {
        int round = 0;
        for (const char* p : patterns) {
            for (int ti = 0; ti <= int(std::size(texts)); ++ti) {
                const char* t = ti < int(std::size(texts)) ? texts[ti] : "(long)";
                const QString pattern = QString::fromUtf8(p);
                const QString text = ti < int(std::size(texts)) ? QString::fromUtf8(t) : longText;
                const QString repl = QString::fromUtf8(replacements[round % 4]);
                Options o = cut;
                o.ignoreCase = round % 3 == 0;
                o.multiline = round % 5 == 0;
                o.dotAll = round % 7 == 0;
                ++round;
                const auto got = RegExpRun::Run(pattern, repl, text, o);
                const auto want = Reference(pattern, repl, text, o);
                const std::string where = std::string(p) + " on " + t + " (" + cutName + ")";
                ASSERT_EQ(got.isError, want.isError) << where << got.status.toStdString();
                if (want.isError) {
                    EXPECT_EQ(got.status, want.status) << where;
                    continue;
                }
                EXPECT_EQ(got.matches, want.matches) << where;
                EXPECT_EQ(got.replaced, want.replaced) << where;
                EXPECT_EQ(got.count, want.count) << where;
                ASSERT_EQ(got.highlights.size(), want.highlights.size()) << where;
                for (size_t k = 0; k < got.highlights.size(); ++k) {
                    EXPECT_EQ(got.highlights[k].start, want.highlights[k].start) << where;
                    EXPECT_EQ(got.highlights[k].length, want.highlights[k].length) << where;
                    EXPECT_EQ(got.highlights[k].group, want.highlights[k].group) << where;
                }
            }
        }
    }
    for (const char* bad : {"(a", "a)", "[a", "a{2,1}", "\\", "(?<n>a)(?<n>b)", "(*BOGUS)a"}) {
        const auto got = RegExpRun::Run(bad, "", "aaa", {});
        const auto want = Reference(bad, "", "aaa", {});
        EXPECT_EQ(got.status, want.status) << bad;
        EXPECT_TRUE(got.isError) << bad;
    }
}

// Random patterns: groups inside repeats (possessive and atomic too), back
// references, anchors and look-arounds, over random texts with line ends
// and pairs, for every way of cutting the search.
class PatternMaker {
public:
    explicit PatternMaker(std::mt19937_64& random) : mRandom(random) {}
    QString Make()
    {
        mGroups = 0;
        return QString::fromStdString(Sequence(0));
    }

private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(mRandom); }
    std::string Quantifier()
    {
        const char* q[] = {"", "", "*", "+", "?", "*+", "++", "*?", "{0,2}", "{1,}"};
        return q[Pick(10)];
    }
    std::string Sequence(int depth)
    {
        std::string s;
        for (int n = 1 + Pick(3); n > 0; --n)
            s += Atom(depth);
        return s;
    }
    std::string Atom(int depth)
    {
        switch (Pick(depth > 2 ? 6 : 10)) {
        case 0:
            return std::string(1, "abAB"[Pick(4)]) + Quantifier();
        case 1:
            return "[ab]" + Quantifier();
        case 2:
            return "." + Quantifier();
        case 3: {
            const char* a[] = {"^", "$", "\\b", "(?<=a)", "(?<!b)", "\\A", "\\z", "(?=a)", "(?!b)", "\\Z"};
            return a[Pick(10)];
        }
        case 4:
        case 5:
            return mGroups > 0 ? "\\" + std::to_string(1 + Pick(mGroups)) + Quantifier() : "x";
        case 6:
        case 7: {
            ++mGroups;
            std::string inner = Sequence(depth + 1);
            if (Pick(3) == 0)
                inner += "|" + Sequence(depth + 1);
            return "(" + inner + ")" + Quantifier();
        }
        case 8:
            return "(?:" + Sequence(depth + 1) + "|" + Sequence(depth + 1) + ")" + Quantifier();
        default:
            return "(?>" + Sequence(depth + 1) + ")" + Quantifier();
        }
    }
    std::mt19937_64& mRandom;
    int mGroups = 0;
};

TEST(RegExpRunTest, RandomPatternsGiveTheWholeTextSearch)
{
    // GEARLOFT_REGEXP_SEED and GEARLOFT_REGEXP_ROUNDS widen the run by hand.
    const quint64 seed = qEnvironmentVariableIsSet("GEARLOFT_REGEXP_SEED")
                             ? qEnvironmentVariable("GEARLOFT_REGEXP_SEED").toULongLong()
                             : 6012;
    const int rounds = qEnvironmentVariableIsSet("GEARLOFT_REGEXP_ROUNDS") ? qEnvironmentVariableIntValue("GEARLOFT_REGEXP_ROUNDS") : 1500;
    std::mt19937_64 random(seed);
    PatternMaker maker(random);
    const QString letters[] = {"a", "b", "A", "B", "x", " ", "\n", "\r", "\r\n", QString::fromUtf8("é"),
                               QString::fromUtf8("\xF0\x9F\x98\x80")};
    const auto cuts = Cuts();
    int differing = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString pattern = maker.Make();
        QString text;
        for (int n = std::uniform_int_distribution<int>(0, 60)(random); n > 0; --n)
            text += letters[std::uniform_int_distribution<int>(0, int(std::size(letters)) - 1)(random)];
        Options base;
        base.ignoreCase = round % 3 == 0;
        base.multiline = round % 2 == 0;
        base.dotAll = round % 5 == 0;
        const auto want = Reference(pattern, "<\\1>", text, base);
        if (want.isError)
            continue;
        // Past the engine's backtracking limit the reference stops without
        // a word; every cut must then give the same error.
        const auto shipped = RegExpRun::Run(pattern, "<\\1>", text, base);
        const bool limit = shipped.isError && shipped.status.contains("backtracking limit");
        for (const auto& [cutName, cut] : cuts) {
            Options o = cut;
            o.ignoreCase = base.ignoreCase;
            o.multiline = base.multiline;
            o.dotAll = base.dotAll;
            const auto got = RegExpRun::Run(pattern, "<\\1>", text, o);
            const bool same = limit ? got.status == shipped.status && got.isError
                                    : !got.isError && got.matches == want.matches && got.replaced == want.replaced;
            if (!same && ++differing <= 10) {
                ADD_FAILURE() << pattern.toStdString() << " on \"" << text.toStdString() << "\" (" << cutName
                              << "): " << got.status.toStdString() << "\n got:  " << got.matches.toStdString()
                              << "\n want: " << want.matches.toStdString();
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

// Replacements that make the text longer than it was, group references of
// one and two digits (any script's digits), and texts with surrogate pairs
// at every place against the 8-unit blocks they are checked in.
TEST(RegExpRunTest, GrowingReplacementsAndSurrogatePairsAsQRegularExpression)
{
    const QString wave = QString::fromUcs4(U"\U0001F44B", 1);
    const struct {
        const char* name;
        QString pattern;
        QString replacement;
        QString text;
    } rows[] = {
        {"long literal", "a", QString("<%1>").arg(QString("x").repeated(200)), QString("ab").repeated(300)},
        {"group many times", "(\\w+)", "\\1\\1\\1\\1\\1\\1", QString("word ").repeated(500)},
        {"two-digit group", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "\\11\\12\\1", QString("abcdefghijk-").repeated(40)},
        {"other script digits", "(a)(b)", QString::fromUtf8("\\\xD9\xA1\\\xD9\xA2-"), QString("ab").repeated(100)},
        {"unset group", "(a)|(b)", "[\\2]", QString("ab").repeated(100)},
        {"empty matches", "x*", "--", QString("yz").repeated(100)},
        {"empty replacement", "a", "", QString("a").repeated(1000)},
        {"pair at each offset", ".", "<\\0>", QString("abcdefg") + wave + "abcdefgh" + wave + wave + "x" + wave},
        {"pair across a block", "\\S", "", QString("1234567") + wave + QString("89abcdef").repeated(3) + wave},
        {"pair at the end", "b", "c", QString("abababa") + wave},
    };
    for (const auto& row : rows) {
        for (int shift = 0; shift < 8; ++shift) {
            const QString text = QString("_").repeated(shift) + row.text;
            const auto got = RegExpRun::Run(row.pattern, row.replacement, text, {});
            const auto want = Reference(row.pattern, row.replacement, text, {});
            const std::string where = std::string(row.name) + " shifted by " + std::to_string(shift);
            ASSERT_FALSE(got.isError) << where << ": " << got.status.toStdString();
            EXPECT_EQ(got.replaced, want.replaced) << where;
            EXPECT_EQ(got.matches, want.matches) << where;
            EXPECT_EQ(got.count, want.count) << where;
        }
    }
}

// A replacement may name a group that took no part in the match (the other
// side of an alternation, an optional group, a group past the last one set):
// it stands for nothing, and the other parts are written as usual.
TEST(RegExpRunTest, GroupsOutsideTheMatchReplaceWithNothing)
{
    const struct {
        const char* pattern;
        const char* replacement;
        const char* text;
        const char* replaced;
    } rows[] = {
        {"(a)|(b)", "[\\2]", "a", "[]"},
        {"(a)|(b)", "[\\1|\\2]", "abba", "[a|][|b][|b][a|]"},
        {"(a)?b", "<\\1>", "b ab", "<> <a>"},
        {"(x)?(y)?z", "\\2\\1.", "z yz xz", ". y. x."},
        {"(?|(a)|b)", "<\\1>", "ab", "<a><>"},
        {"(a)|(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "\\11\\10\\2-", "a", "-"},
        {"(?:(a)|b)(?(1)c|d)", "\\1!", "bd ac", "! a!"},
    };
    for (const auto& row : rows) {
        const auto r = RegExpRun::Run(U(row.pattern), U(row.replacement), U(row.text), {});
        EXPECT_FALSE(r.isError) << row.pattern << ": " << r.status.toStdString();
        EXPECT_EQ(r.replaced, U(row.replaced)) << row.pattern << " with " << row.replacement;
        EXPECT_EQ(r.replaced, Reference(U(row.pattern), U(row.replacement), U(row.text), {}).replaced) << row.pattern;
    }
}

// Short matches with long replacements stop at the bound with a message
// rather than growing without end.
TEST(RegExpRunTest, ReplacedTextPastTheBoundEndsWithAMessage)
{
    const QString text = QString("a").repeated(1000000);
    const QString replacement = QString("x").repeated(RegExpRun::MaxReplacedChars / 1000000 + 1);
    const auto r = RegExpRun::Run("a", replacement, text, {});
    EXPECT_TRUE(r.isError);
    EXPECT_EQ(r.status, "The replaced text would be too large to show (the limit is 100 MB).");
    EXPECT_TRUE(r.replaced.isEmpty());
    EXPECT_TRUE(r.matches.isEmpty());
    EXPECT_TRUE(r.highlights.empty());

    // Growth within the bound is fine.
    const auto fits = RegExpRun::Run("a", "xy", QString("a").repeated(1000), {});
    EXPECT_FALSE(fits.isError);
    EXPECT_EQ(fits.replaced.size(), 2000);
}

// A lone surrogate anywhere in the text ends the run with the engine's
// message, never a search over bad text.
TEST(RegExpRunTest, LoneSurrogatesEndTheRunWithAMessage)
{
    const QChar high(0xD83D), low(0xDC4B);
    const QString texts[] = {
        QString(high),
        QString(low) + "abc",
        QString("abcdefgh").repeated(3) + high,
        QString("abcdefg") + low + high + "x",
        QString("abcdefgh") + high + "abcdefgh",
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.size());
        const auto r = RegExpRun::Run("a", "b", text, {});
        EXPECT_TRUE(r.isError);
        EXPECT_TRUE(r.status.startsWith("Could not run that pattern: ")) << r.status.toStdString();
        EXPECT_TRUE(r.replaced.isEmpty());
        EXPECT_TRUE(r.matches.isEmpty());
    }
}

// The tick clock replaced for one test.
class TickClock {
public:
    explicit TickClock(std::function<qint64()> clock) { Ticks::SetClock(std::move(clock)); }
    ~TickClock() { Ticks::SetClock({}); }
    TickClock(const TickClock&) = delete;
    TickClock& operator=(const TickClock&) = delete;
};

struct SlowStretch {
    const char* name;
    const char* pattern;
    QString text;
};

// Text on which each pattern is quick, then a stretch on which it would run
// for minutes or more: a nested repeat (a million steps for each x), a back
// reference and a look-ahead that compare or scan the rest of the text again
// and again, a long line whose every start scans to its end, and a pattern
// watched item by item throughout (it starts with a setting).
std::vector<SlowStretch> SlowStretches()
{
    const QString quick = QString("lorem ipsum dolor sit\n").repeated(10000);
    const QString nested = QString("xaaaaaaaaaaaaaaaaaaa!\n").repeated(5000);
    return {
        {"nested repeat", "x(a+)+$", quick + nested},
        {"back reference", "(a*)\\1b", quick + QString(50000, 'a') + "cb"},
        {"look-ahead", "(?:a(?=[^!]*x))*y", quick + QString(5000, 'a') + "xy"},
        {"long line", "(\\w+:)?[^;\\n]*;", quick + QString(1000000, 'k') + "\n;"},
        {"watched throughout", "(*UCP)x(a+)+$", quick + nested},
        // One attempt whose steps are cheap while the group is too long to
        // fit twice, then each compares a group of thousands of characters,
        // all within what one plain engine call may do.
        {"one back reference attempt", "^(a*)\\1b", QString(30000, 'a') + "cb"},
        {"the same, another letter", "^(x*)\\1y", QString(30000, 'x') + "zy"},
        {"named back reference", "^(?<run>a*)\\k<run>b", QString(30000, 'a') + "cb"},
    };
}

// Each slow stretch ends with the budget message and nothing else, after
// counting just past the budget: the same on every run.
TEST(RegExpRunTest, SlowStretchStopsAtTheBudget)
{
    for (const SlowStretch& c : SlowStretches()) {
        const auto r = RegExpRun::Run(c.pattern, "-", c.text, {});
        EXPECT_TRUE(r.isError) << c.name;
        EXPECT_EQ(r.status, "Could not run that pattern: the search needs more work than allowed. "
                            "Simplify the pattern or shorten the text.")
            << c.name;
        EXPECT_FALSE(r.cancelled) << c.name;
        EXPECT_TRUE(r.matches.isEmpty()) << c.name;
        EXPECT_TRUE(r.replaced.isEmpty()) << c.name;
        EXPECT_TRUE(r.highlights.empty()) << c.name;
        const auto again = RegExpRun::Run(c.pattern, "-", c.text, {});
        EXPECT_EQ(again.status, r.status) << c.name;
    }
}

// A newer input, raised here at the fifth progress report: the run stops
// before it reports again and says it was cancelled, with nothing else.
TEST(RegExpRunTest, CancelDuringASlowStretchStopsIt)
{
    for (const SlowStretch& c : SlowStretches()) {
        std::atomic<bool> cancel{false};
        int reports = 0;
        Options o;
        o.budget = quint64(1) << 50;
        o.progress = [&] {
            if (++reports == 5)
                cancel = true;
        };
        const auto r = RegExpRun::Run(c.pattern, "-", c.text, o, &cancel);
        EXPECT_TRUE(r.cancelled) << c.name;
        EXPECT_EQ(reports, 5) << c.name;
        EXPECT_FALSE(r.isError) << c.name;
        EXPECT_TRUE(r.status.isEmpty()) << c.name;
        EXPECT_TRUE(r.matches.isEmpty()) << c.name;
        EXPECT_TRUE(r.replaced.isEmpty()) << c.name;
    }
}

// 1 MB of prose, then 5,000 lines on which x(a+)+$ takes a million steps
// each: the run ends with the budget message once its counted work passes
// the budget, by no more than one step's count.
TEST(RegExpRunTest, ReportedCaseReturnsWithTheBudgetError)
{
    QString text;
    while (text.size() < 1000000)
        text += QString("the quick brown fox jumps over a lazy dog and on\n");
    text += QString("xaaaaaaaaaaaaaaaaaaa!\n").repeated(5000);
    const auto r = RegExpRun::Run("x(a+)+$", "", text, {});
    EXPECT_TRUE(r.isError);
    EXPECT_EQ(r.status, "Could not run that pattern: the search needs more work than allowed. "
                        "Simplify the pattern or shorten the text.");
    const quint64 budget = RegExpRun::Budget(text.size());
    EXPECT_GT(r.work, budget);
    EXPECT_LT(r.work, budget + budget / 100);
}


// Busy threads of the test's own on the other cores while it runs: the
// results must not change with the machine's load. Nothing here waits on
// them or measures time.
class BusyCores {
public:
    BusyCores()
    {
        const unsigned n = std::max(2u, std::thread::hardware_concurrency()) - 1;
        for (unsigned i = 0; i < n; ++i) {
            mThreads.emplace_back([this] {
                volatile quint64 x = 0;
                while (!mStop.load(std::memory_order_relaxed))
                    x = x * 6364136223846793005ull + 1;
            });
        }
    }
    ~BusyCores()
    {
        mStop = true;
        for (std::thread& t : mThreads)
            t.join();
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::atomic<bool> mStop{false};
    std::vector<std::thread> mThreads;
};

struct SeamCase {
    const char* name;
    const char* pattern;
    const char* replacement;
    QString text;
    Options options;
    // Match spans in code points, as listed.
    QStringList spans;
    const char* status;
};

QStringList Spans(const QString& list)
{
    QStringList spans;
    for (const QString& line : list.split('\n')) {
        if (line.startsWith('#'))
            spans << line.section(' ', 2, 2);
    }
    return spans;
}

// How the cases of the test text's seams are cut: as shipped, and the
// settings that reach each seam.
std::vector<std::pair<const char*, Options>> SeamCuts()
{
    auto cuts = Cuts();
    Options seen;
    seen.fastSteps = 1;
    seen.sliceLimit = 2;
    seen.window = 8;
    cuts.push_back({"steps 1, slice 2, window 8", seen});
    for (int window : {0, 1, 2, 3}) {
        Options o;
        o.window = window;
        cuts.push_back({"window", o});
        o.sliceLimit = 1;
        o.fastSteps = 1;
        cuts.push_back({"window, one start, one step", o});
    }
    return cuts;
}

// A match never starts or ends between the halves of a surrogate pair, nor
// between CR and LF, wherever a search is cut; nor does the end of what an
// engine call sees change the answer.
TEST(RegExpRunTest, MatchesNeverSplitAPairOrCrLf)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const SeamCase cases[] = {
        {"half a character", "(?:a|aa)+b|[^\\x{1F600}a]", "<>", QString(11, 'a') + emoji, {}, {}, "No matches."},
        {"empty after the pair", "(?:a|aa)+b|(?<=\xF0\x9F\x98\x80)", "<>", QString(11, 'a') + emoji, {}, {"[12-12]"},
         "1 match."},
        {"offset limit on the first half", "\\b(c+(\\2)*)", "<>", "c" + emoji + "c" + QString::fromUtf8("é").repeated(10),
         {}, {"[0-1]", "[2-3]"}, "2 matches."},
        {"window between CR and LF", "\\1?\\R??|(\xC3\xA9)", "<>", "\r\n", {}, {"[0-0]", "[0-2]", "[2-2]"},
         "3 matches."},
        // A whole-text search looks for a required unit past the first one,
        // here the one the look-ahead reads, and so finds nothing.
        {"required unit only in a look-ahead", "(?=a)a{0,2}a", "<>", "a" + QString(20000, 'x'), {}, {},
         "No matches."},
        {"required unit, lazy", "((?=a)[ab]*?a++)", "<>", "xa" + QString(100, 'x'), {}, {}, "No matches."},
        // ^ after a line end that a view of the text ends on.
        {"line start at the end of a view", "\\n^y", "<>", "\ny", Opt(false, true, false), {"[0-2]"}, "1 match."},
        {"line start at the end of a long view", "(?>x[^\\n]*\\n)^y", "<>", "x" + QString(16398, 'a') + "\ny",
         Opt(false, true, false), {"[0-16401]"}, "1 match."},
        {"line start after CR LF at the end of a view", "(?>.{0,2})^|\\Z", "<>", "B\r\n x", Opt(false, true, true),
         {"[1-3]", "[5-5]"}, "2 matches."},
        {"repeated line start", "(.^)*+", "<>", "a\nb", Opt(false, true, true), {"[0-0]", "[1-2]", "[2-2]", "[3-3]"},
         "4 matches."},
        // The engine, told that the text goes on past a view, finds matches
        // here that a search of the whole text does not.
        {"match only where the view is cut", "(.*?)++[ab]", "<>", QString("xa").repeated(20000), {}, {},
         "No matches."},
        // A group left set by an earlier attempt: the watched form keeps a
        // different one than the plain form does.
        {"group carried into a watched match", "(*UTF)[ab]*(b+)*+[ab]", "<\\1>", "BBxxaa", Opt(true, false, false),
         {"[4-6]"}, "1 match."},
        {"group carried past a long span", "[ab]*(b+)*+[ab]", "<\\1>", QString(400000, 'x') + "BBxxaa",
         Opt(true, false, false), {"[400004-400006]"}, "1 match."},
    };
    BusyCores busy;
    for (const SeamCase& c : cases) {
        const auto want = Reference(U(c.pattern), U(c.replacement), c.text, c.options);
        ASSERT_EQ(Spans(want.matches), c.spans) << c.name;
        for (const auto& [cutName, cut] : SeamCuts()) {
            Options o = cut;
            o.ignoreCase = c.options.ignoreCase;
            o.multiline = c.options.multiline;
            o.dotAll = c.options.dotAll;
            const int runs = c.text.size() > 10000 ? 2 : 20;
            for (int run = 0; run < runs; ++run) {
                const auto got = RegExpRun::Run(U(c.pattern), U(c.replacement), c.text, o);
                ASSERT_FALSE(got.isError) << c.name << " (" << cutName << "): " << got.status.toStdString();
                ASSERT_EQ(Spans(got.matches), c.spans) << c.name << " (" << cutName << ") run " << run;
                ASSERT_EQ(got.matches, want.matches) << c.name << " (" << cutName << ") run " << run;
                ASSERT_EQ(got.status, U(c.status)) << c.name << " (" << cutName << ") run " << run;
                ASSERT_EQ(got.replaced, want.replaced) << c.name << " (" << cutName << ") run " << run;
            }
        }
    }
}

// A search that a plain whole-text search finishes quickly gives its list
// on every run, whatever the clock or the load says: the budget is counted
// in work, not read from a clock.
TEST(RegExpRunTest, QuickSearchNeverGetsTheBudgetMessage)
{
    // The reported text, as runs of one character.
    const std::pair<const char*, int> runs[] = {{"İ", 24}, {"c", 29}, {"İ", 40}, {"😀", 31}, {"b", 4}, {"x", 18}, {"B", 40}, {"é", 20}, {"a", 28}, {"1", 39}, {"\n", 28}, {"A", 31}, {"\r", 7}, {" ", 11}, {"a", 1}, {"x", 23}, {"😀", 15}, {"c", 16}, {" ", 9}, {"A", 1}, {"a", 15}, {"\r", 1}, {"\n", 1}, {"\r", 1}, {"\n", 1}, {"\r", 1}, {"\n", 1}, {"\r", 1}, {"\n", 1}, {"\r", 1}, {"\n", 35}, {"A", 39}, {"a", 22}, {"\n", 1}, {"İ", 39}, {"1", 17}, {"a", 38}, {"\n", 18}, {" ", 13}, {"😀", 38}, {"x", 13}, {"a", 32}};
    QString text;
    for (const auto& [c, n] : runs)
        text += QString::fromUtf8(c).repeated(n);
    ASSERT_EQ(text.size(), 828);
    const QString pattern = QString::fromUtf8("((?:){0,2}?\\p{L}+?|( ++\\2?+)?((?<n1>)++)+?){2}\\2+?");
    Options dotAll;
    dotAll.dotAll = true;
    const auto want = Reference(pattern, "$1", text, dotAll);
    // A clock that jumps an hour each time it is read.
    qint64 now = 0;
    const TickClock clock([&] { return now += 216000; });
    BusyCores busy;
    for (int run = 0; run < 20; ++run) {
        const auto got = RegExpRun::Run(pattern, "$1", text, dotAll);
        ASSERT_FALSE(got.isError) << "run " << run << ": " << got.status.toStdString();
        ASSERT_EQ(got.matches, want.matches) << "run " << run;
        ASSERT_EQ(got.replaced, want.replaced) << "run " << run;
    }
}

} // namespace
