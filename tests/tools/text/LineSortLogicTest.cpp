/*
 * Checks the output and the status line of LineSort::Process, first on fixed lists and then on
 * random ones. The random test runs each list through a plain step-by-step ReferenceProcess and
 * wants identical text. That reference borrows Reversed and LeadingNumber from the code under
 * test, so a mistake in either could show on both sides; the fixed tests check their results
 * separately. Shuffling has no single right answer and is checked only for keeping its lines.
 */
#include "tools/text/LineSortLogic.h"

#include <QSet>
#include <gtest/gtest.h>
#include <algorithm>
#include <random>

namespace {

using LineSort::Options;

struct Case {
    const char* name;
    const char* input;
    Options options;
    const char* output;
    const char* status;
};

// The order codes, as the cases below use them: 0 keeps the input order, 1 is A-Z, 2 Z-A, 3
// length, 4 numeric, 5 reverse and 6 shuffle.
Options Opt(bool dedupe, bool ignoreCase, bool trim, bool blanks, int order)
{
    Options o;
    o.dedupe = dedupe;
    o.ignoreCase = ignoreCase;
    o.trim = trim;
    o.dropBlanks = blanks;
    o.order = order;
    return o;
}

TEST(LineSortProcess, Cases)
{
    // Ten lines, the empty one included. Ignoring case, dedupe removes Apple, the second banana
    // and the second pear, and the blank goes too: 6 out, 4 removed.
    const char* sample = "pear\napple\nbanana\nApple\ncherry\nbanana\n\n10\n9\npear";
    // A final line end closes the last line instead of opening another, so "a\nb\n" is 2 lines and
    // a lone LF is 1. Lines without a leading number sort as 0 and keep their input order, which
    // puts nan and inf between -2 and .5. Length counts code points: two emoji are 2, though 4
    // UTF-16 units, and so come before abc.
    const Case cases[] = {
        {"empty", "", Opt(false, false, false, false, 1), "", "Enter or paste a list, one item per line."},
        {"single space dropped", " ", Opt(false, false, false, true, 1), "", "1 lines in, 0 out (1 removed)."},
        {"single space dropped with trim", " ", Opt(false, false, true, true, 1), "", "1 lines in, 0 out (1 removed)."},
        {"trailing LF", "a\nb\n", Opt(false, false, false, false, 0), "a\nb", "2 lines in, 2 out."},
        {"two trailing LF", "a\nb\n\n", Opt(false, false, false, false, 0), "a\nb\n", "3 lines in, 3 out."},
        {"lone LF", "\n", Opt(false, false, false, false, 0), "", "1 lines in, 1 out."},
        {"CR ends", "b\r\na\rc", Opt(false, false, false, false, 1), "a\nb\nc", "3 lines in, 3 out."},
        {"blanks without trim", "   \n  x \ny", Opt(false, false, false, true, 0), "  x \ny", "3 lines in, 2 out (1 removed)."},
        {"dedupe exact", "apple\nApple", Opt(true, false, false, false, 0), "apple\nApple", "2 lines in, 2 out."},
        {"dedupe ignore case", "Apple\napple", Opt(true, true, false, false, 0), "Apple", "2 lines in, 1 out (1 removed)."},
        {"ignore case alone", "apple\nApple", Opt(false, true, false, false, 0), "apple\nApple", "2 lines in, 2 out."},
        {"trim makes duplicates", " a\na", Opt(true, false, true, false, 0), "a", "2 lines in, 1 out (1 removed)."},
        {"no trim keeps both", " a\na", Opt(true, false, false, false, 0), " a\na", "2 lines in, 2 out."},
        {"sample A-Z", sample, Opt(true, true, false, true, 1), "10\n9\napple\nbanana\ncherry\npear", "10 lines in, 6 out (4 removed)."},
        {"sample Numeric", sample, Opt(true, true, false, true, 4), "pear\napple\nbanana\ncherry\n9\n10", "10 lines in, 6 out (4 removed)."},
        {"sample Z-A", sample, Opt(true, true, false, true, 2), "pear\ncherry\nbanana\napple\n9\n10", "10 lines in, 6 out (4 removed)."},
        {"sample Reverse", sample, Opt(true, true, false, true, 5), "9\n10\ncherry\nbanana\napple\npear", "10 lines in, 6 out (4 removed)."},
        {"Length", "ccc\na\nbb\nd", Opt(false, false, false, false, 3), "a\nd\nbb\nccc", "4 lines in, 4 out."},
        {"Length counts code points", "\xF0\x9F\x91\x8B\xF0\x9F\x91\x8B\nabc", Opt(false, false, false, false, 3), "\xF0\x9F\x91\x8B\xF0\x9F\x91\x8B\nabc", "2 lines in, 2 out."},
        {"Numeric forms", "1e3\n-2\n nan\ninf\n 3.5x\n.5", Opt(false, false, false, false, 4), "-2\n nan\ninf\n.5\n 3.5x\n1e3", "6 lines in, 6 out."},
        {"no segment", "b\na", Opt(false, false, false, false, -1), "b\na", "2 lines in, 2 out."},
    };
    for (const Case& c : cases) {
        const auto r = LineSort::Process(QString::fromUtf8(c.input), c.options);
        EXPECT_EQ(r.output, QString::fromUtf8(c.output)) << c.name;
        EXPECT_EQ(r.status, QString::fromUtf8(c.status)) << c.name;
    }
}

TEST(LineSortProcess, ZToAIsAToZReversed)
{
    // The pairs that differ only in case matter here. A-Z gives A a b B c, so Z-A must be c B b a
    // A; a stable descending sort would give c b B A a instead.
    const QString in = "b\nA\na\nc\nB";
    auto a = LineSort::Process(in, Opt(false, false, false, false, 1)).output.split('\n');
    auto z = LineSort::Process(in, Opt(false, false, false, false, 2)).output.split('\n');
    EXPECT_EQ(LineSort::Reversed(a), z);
}

TEST(LineSortProcess, ShuffleKeepsEveryLineOnce)
{
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QString::number(i);
    const auto r = LineSort::Process(lines.join('\n'), Opt(false, false, false, false, 6));
    QStringList out = r.output.split('\n');
    EXPECT_EQ(out.size(), 200);
    // Sorting both sides removes the random order. They are compared as strings, so 10 comes
    // before 2 on both.
    out.sort();
    QStringList sorted = lines;
    sorted.sort();
    EXPECT_EQ(out, sorted);
}

TEST(LineSortProcess, ThousandsInStatus)
{
    QStringList lines;
    for (int i = 0; i < 1500; ++i)
        lines << "x";
    EXPECT_EQ(LineSort::Process(lines.join('\n'), Opt(true, false, false, false, 0)).status,
              "1,500 lines in, 1 out (1,499 removed).");
}

TEST(LineSortLeadingNumber, Forms)
{
    // The longest valid number at the start counts, after leading spaces: "1e" falls back to 1 and
    // "0x10" stops at the x. The words nan and inf give 0; a real NaN would break the strict
    // ordering that std::stable_sort needs.
    const std::pair<const char*, double> cases[] = {
        {"42", 42}, {"  -3.5 apples", -3.5}, {"+7", 7}, {"1e3", 1000}, {"2E-2", 0.02}, {"1e", 1}, {"abc", 0},
        {"nan", 0}, {"inf", 0}, {"0x10", 0}, {"", 0}, {"-", 0}, {"5.", 5}, {".5", 0.5},
    };
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(LineSort::LeadingNumber(QString::fromUtf8(text)), value) << text;
}

TEST(LineSortSample, Shape)
{
    EXPECT_EQ(LineSort::Sample().split('\n').size(), 10);
    EXPECT_EQ(LineSort::SegmentNames().size(), 7);
}

} // namespace

namespace {

// The list-of-strings implementation the in-place one replaced.
QString ReferenceProcess(const QString& input, const Options& o)
{
    QString text = input;
    // CR LF has to go first: replacing single CRs before it would turn each pair into two line
    // ends.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Splitting always gives at least one entry, so empty input becomes no lines at all, and just
    // one trailing line end is absorbed.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QStringList kept;
    for (QString& line : lines) {
        // Trimming comes before the blank test and dedupe, so " a" and "a" can become duplicates.
        if (o.trim)
            line = line.trimmed();
        // all_of is true for an empty line, so this drops empty lines as well as lines of spaces,
        // with or without trim.
        if (o.dropBlanks && std::all_of(line.begin(), line.end(), [](QChar c) { return c.isSpace(); }))
            continue;
        kept.append(line);
    }
    if (o.dedupe) {
        QSet<QString> seen;
        QStringList unique;
        for (const QString& line : kept) {
            // Lowering is not the same as the case folding used by the sort: the long s stays
            // itself here but compares equal to s below, so both lines survive dedupe and then
            // tie.
            const QString key = o.ignoreCase ? line.toLower() : line;
            if (!seen.contains(key)) {
                seen.insert(key);
                unique.append(line);
            }
        }
        kept = unique;
    }
    const auto less = [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; };
    if (o.order == LineSort::AToZ || o.order == LineSort::ZToA)
        std::stable_sort(kept.begin(), kept.end(), less);
    // Z-A needs the sort above to have run, and reversing it also reverses lines that tie.
    if (o.order == LineSort::ZToA || o.order == LineSort::Reverse)
        kept = LineSort::Reversed(kept);
    if (o.order == LineSort::Length)
        std::stable_sort(kept.begin(), kept.end(), [](const QString& a, const QString& b) {
            const auto low = [](QChar c) { return c.isLowSurrogate(); };
            // A surrogate pair is two units with one low half, so taking off the low halves counts
            // code points. A lone low surrogate counts as 0.
            return a.size() - std::count_if(a.begin(), a.end(), low) < b.size() - std::count_if(b.begin(), b.end(), low);
        });
    if (o.order == LineSort::Numeric)
        std::stable_sort(kept.begin(), kept.end(), [](const QString& a, const QString& b) {
            return LineSort::LeadingNumber(a) < LineSort::LeadingNumber(b);
        });
    return kept.join(QLatin1Char('\n'));
}

} // namespace

// Random lists with mixed case, accents, letters that fold to ASCII (Kelvin
// sign, long s), emoji, lone surrogates, spaces and every line end sort and
// dedupe exactly as the reference does, for every option.
TEST(LineSortProcess, AgreesWithTheReferenceOnRandomLists)
{
    const QString pieces[] = {"a", "A", "b", "B", "z", "Z", "apple", "Apple", "APPLE", "10", "9", "-2.5", " ", "\t",
                              "\u00e9", "\u00c9", "\u212a", "k", "K", "\u017f", "s", "S", "\u00df", "\u1e9e",
                              QString::fromUcs4(U"\U0001F600", 1), QString::fromUcs4(U"\U00010400", 1),
                              QString::fromUcs4(U"\U00010428", 1), QString(QChar(0xD800)), QString(QChar(0xDC00)),
                              "_", "[", "~", "\u0130", "i", "I", "\u0131"};
    const QString breaks[] = {"\n", "\r\n", "\r"};
    std::mt19937 rng(12);
    for (int round = 0; round < 400; ++round) {
        QString text;
        const int lines = int(rng() % 30);
        for (int l = 0; l < lines; ++l) {
            const int len = int(rng() % 6);
            for (int k = 0; k < len; ++k)
                text += pieces[rng() % std::size(pieces)];
            text += breaks[rng() % 3];
        }
        // Takes one unit off the end, so the last line may lack its line end, or a CR LF may
        // shrink to CR, which still ends the line. An empty text stays empty.
        if (rng() % 2)
            text.chop(1);
        // The four bits stand for dedupe, ignore case, trim and drop blanks, from 1 up to 8: mask
        // 5 is dedupe with trim.
        for (int mask = 0; mask < 16; ++mask) {
            for (int order : {0, 1, 2, 3, 4, 5}) {
                const Options o = Opt(mask & 1, mask & 2, mask & 4, mask & 8, order);
                SCOPED_TRACE(text.toUtf8().toStdString() + " mask " + std::to_string(mask) + " order " + std::to_string(order));
                ASSERT_EQ(LineSort::Process(text, o).output, ReferenceProcess(text, o));
            }
        }
    }
}
