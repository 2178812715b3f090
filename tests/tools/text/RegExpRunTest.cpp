#include "tools/text/RegExpRun.h"

#include "textutil/UnicodeUtil.h"

#include "ChildProcess.h"
#include "PeakMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using RegExpRun::Options;

QString U(const char* s) { return QString::fromUtf8(s); }

Options Opt(bool ic, bool ml, bool dot)
{
    Options o;
    o.ignoreCase = ic;
    o.multiline = ml;
    o.dotAll = dot;
    return o;
}

QString EngineText(int code)
{
    char16_t buffer[256];
    const int n = pcre2_get_error_message_16(code, reinterpret_cast<PCRE2_UCHAR16*>(buffer), 256);
    return QString::fromUtf16(buffer, n);
}

// The plain search the tool must give, written here on its own: PCRE2
// (16-bit, UTF, JIT where it takes the pattern) with the tool's limits, one
// call per match from the end of the one before over the whole text; after
// an empty match a non-empty one anchored at the same place, else one
// character on (a pair or, where the newline convention has CR LF, a CR LF
// being one). Results as the tool shows them.
RegExpRun::Result Reference(const QString& pattern, const QString& replacement, const QString& text, const Options& o)
{
    RegExpRun::Result r;
    quint32 options = PCRE2_UTF;
    if (o.ignoreCase)
        options |= PCRE2_CASELESS;
    if (o.multiline)
        options |= PCRE2_MULTILINE;
    if (o.dotAll)
        options |= PCRE2_DOTALL;
    int error = 0;
    PCRE2_SIZE errorAt = 0;
    std::unique_ptr<pcre2_code_16, decltype(&pcre2_code_free_16)> code(
        pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern.utf16()), pattern.size(), options, &error, &errorAt,
                         nullptr),
        pcre2_code_free_16);
    if (!code) {
        r.status = "Invalid pattern: " + EngineText(error);
        r.isError = true;
        return r;
    }
    pcre2_jit_compile_16(code.get(), PCRE2_JIT_COMPLETE);
    std::unique_ptr<pcre2_match_data_16, decltype(&pcre2_match_data_free_16)> data(
        pcre2_match_data_create_from_pattern_16(code.get(), nullptr), pcre2_match_data_free_16);
    std::unique_ptr<pcre2_match_context_16, decltype(&pcre2_match_context_free_16)> context(
        pcre2_match_context_create_16(nullptr), pcre2_match_context_free_16);
    std::unique_ptr<pcre2_jit_stack_16, decltype(&pcre2_jit_stack_free_16)> stack(
        pcre2_jit_stack_create_16(32 * 1024, 1024 * 1024, nullptr), pcre2_jit_stack_free_16);
    pcre2_set_match_limit_16(context.get(), 2000000);
    pcre2_set_depth_limit_16(context.get(), 10000);
    pcre2_set_heap_limit_16(context.get(), 256 * 1024);
    pcre2_jit_stack_assign_16(context.get(), nullptr, stack.get());
    quint32 groups = 0;
    pcre2_pattern_info_16(code.get(), PCRE2_INFO_CAPTURECOUNT, &groups);
    quint32 newline = 0;
    pcre2_pattern_info_16(code.get(), PCRE2_INFO_NEWLINE, &newline);
    const bool crlf = newline == PCRE2_NEWLINE_CRLF || newline == PCRE2_NEWLINE_ANY || newline == PCRE2_NEWLINE_ANYCRLF;

    const auto subject = reinterpret_cast<PCRE2_SPTR16>(text.utf16());
    const PCRE2_SIZE length = text.size();
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer_16(data.get());
    QString list, out;
    qsizetype copied = 0;
    qsizetype cpAt = 0, cpCount = 0;
    auto cp = [&](qsizetype u16) {
        if (u16 < cpAt)
            cpAt = cpCount = 0;
        cpCount += UnicodeUtil::CodePointCount(QStringView(text).mid(cpAt, u16 - cpAt));
        cpAt = u16;
        return cpCount;
    };
    auto view = [&](quint32 g) {
        return ov[2 * g] == PCRE2_UNSET ? QStringView() : QStringView(text).mid(ov[2 * g], ov[2 * g + 1] - ov[2 * g]);
    };
    PCRE2_SIZE start = 0;
    quint32 flags = 0;
    bool first = true;
    for (;;) {
        const int rc = pcre2_match_16(code.get(), subject, length, start, flags | (first ? 0 : PCRE2_NO_UTF_CHECK),
                                      data.get(), context.get());
        first = false;
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (flags == 0)
                break;
            start += crlf && start + 1 < length && text[start] == '\r' && text[start + 1] == '\n' ? 2 : 1;
            if (start < length && text[start].isLowSurrogate())
                ++start;
            flags = 0;
            continue;
        }
        if (rc < 0) {
            r = {};
            r.isError = true;
            r.status = rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT
                           ? "Could not run that pattern: the search hit the engine's backtracking limit. Simplify the "
                             "pattern (nested repeats such as (a+)+ can take exponential time)."
                           : "Could not run that pattern: " + EngineText(rc);
            return r;
        }
        if (r.count < RegExpRun::MaxListed) {
            ++r.count;
            if (!list.isEmpty())
                list += '\n';
            const qsizetype s = cp(ov[0]);
            list += QString("#%1  [%2-%3]  ").arg(r.count).arg(s).arg(s + UnicodeUtil::CodePointCount(view(0)));
            list += view(0);
            if (ov[1] > ov[0])
                r.highlights.push_back({qsizetype(ov[0]), qsizetype(ov[1] - ov[0]), false});
            for (quint32 g = 1; g <= groups; ++g) {
                list += QString("\n      group %1: ").arg(g);
                list += view(g);
                if (!view(g).isEmpty())
                    r.highlights.push_back({qsizetype(ov[2 * g]), view(g).size(), true});
            }
        }
        out += QStringView(text).mid(copied, qsizetype(ov[0]) - copied);
        for (qsizetype i = 0; i < replacement.size(); ++i) {
            const int d1 = i + 1 < replacement.size() ? replacement[i + 1].digitValue() : -1;
            if (replacement[i] == '\\' && d1 > 0 && d1 <= int(groups)) {
                int no = d1;
                const int d2 = i + 2 < replacement.size() ? replacement[i + 2].digitValue() : -1;
                if (d2 >= 0 && no * 10 + d2 <= int(groups)) {
                    no = no * 10 + d2;
                    ++i;
                }
                ++i;
                out += view(quint32(no));
                continue;
            }
            out += replacement[i];
        }
        copied = qsizetype(ov[1]);
        if (ov[0] == ov[1]) {
            if (ov[1] == length)
                break;
            flags = PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
        } else {
            flags = 0;
        }
        start = ov[1];
    }
    out += QStringView(text).mid(copied);
    r.matches = list;
    r.replaced = out;
    r.status = r.count == 0 ? QString("No matches.")
                            : QString("%1 %2").arg(r.count).arg(r.count == 1 ? "match." : "matches.");
    if (r.count >= RegExpRun::MaxListed)
        r.status += " (Showing the first 500.)";
    return r;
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

struct Input {
    std::string name;
    QString pattern;
    QString replacement;
    QString text;
    Options options;
    // The plain search's status, where a case names it.
    QString status = {};
};

// A case file: byte 0 the options (1 ignore case, 2 multiline, 4 dot all);
// byte 1 = 0: pattern NUL replacement NUL text in UTF-8, 1: the same in
// UTF-16LE (texts with lone surrogates).
Input CaseFile(const char* name)
{
    QFile f(QString(GEARLOFT_TEXT_TEST_DATA "/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    const QByteArray b = f.readAll();
    Input c{name, {}, {}, {}, Opt(b[0] & 1, b[0] & 2, b[0] & 4)};
    QStringList parts;
    if (b[1] == 0) {
        const QByteArray body = b.mid(2);
        const qsizetype a = body.indexOf('\0'), z = body.indexOf('\0', a + 1);
        parts = {QString::fromUtf8(body.left(a)), QString::fromUtf8(body.mid(a + 1, z - a - 1)),
                 QString::fromUtf8(body.mid(z + 1))};
    } else {
        const QString all(reinterpret_cast<const QChar*>(b.constData() + 2), (b.size() - 2) / 2);
        const qsizetype a = all.indexOf(QChar(0)), z = all.indexOf(QChar(0), a + 1);
        parts = {all.left(a), all.mid(a + 1, z - a - 1), all.mid(z + 1)};
    }
    c.pattern = parts[0];
    c.replacement = parts[1];
    c.text = parts[2];
    return c;
}

// got against want in every field the view shows.
::testing::AssertionResult Same(const RegExpRun::Result& got, const RegExpRun::Result& want)
{
    if (got.status != want.status || got.isError != want.isError || got.matches != want.matches
        || got.replaced != want.replaced || got.count != want.count || got.cancelled)
        return ::testing::AssertionFailure() << "status " << got.status.toStdString() << " (want "
                                             << want.status.toStdString() << ")\n got:  " << got.matches.toStdString()
                                             << "\n want: " << want.matches.toStdString();
    if (got.highlights.size() != want.highlights.size())
        return ::testing::AssertionFailure() << got.highlights.size() << " highlights, want " << want.highlights.size();
    for (size_t k = 0; k < got.highlights.size(); ++k) {
        const auto& g = got.highlights[k];
        const auto& w = want.highlights[k];
        if (g.start != w.start || g.length != w.length || g.group != w.group)
            return ::testing::AssertionFailure() << "highlight " << k << " differs";
    }
    return ::testing::AssertionSuccess();
}

// Each input a few times, with the other cores busy: the plain search's
// result every time.
void ExpectThePlainSearch(const std::vector<Input>& inputs, int runs)
{
    BusyCores busy;
    for (const Input& c : inputs) {
        const auto want = Reference(c.pattern, c.replacement, c.text, c.options);
        if (!c.status.isEmpty())
            EXPECT_EQ(want.status, c.status) << c.name;
        for (int run = 0; run < runs; ++run) {
            const auto got = RegExpRun::Run(c.pattern, c.replacement, c.text, c.options);
            EXPECT_TRUE(Same(got, want)) << c.name << " run " << run;
        }
    }
}

QStringList Spans(const QString& list)
{
    QStringList spans;
    for (const QString& line : list.split('\n')) {
        if (line.startsWith('#'))
            spans << line.section(' ', 2, 2);
    }
    return spans;
}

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

// Text on which each pattern is quick, then a stretch on which the plain
// search runs for seconds to hours: a nested repeat (a million steps for
// each x), a back reference and a look-ahead that compare or scan the rest
// of the text again and again, a long line whose every start scans to its
// end.
std::vector<Input> SlowStretches()
{
    const QString quick = QString("lorem ipsum dolor sit\n").repeated(10000);
    return {
        {"nested repeat", "x(a+)+$", "-", quick + QString("xaaaaaaaaaaaaaaaaaaa!\n").repeated(5000), {}},
        {"back reference", "(a*)\\1b", "-", quick + QString(50000, 'a') + "cb", {}},
        {"look-ahead", "(?:a(?=[^!]*x))*y", "-", quick + QString(50000, 'a') + "xy", {}},
        {"long line", "(\\w+:)?[^;\\n]*;", "-", quick + QString(1000000, 'k') + "\n;", {}},
        {"one back reference attempt", "^(a*)\\1b", "-", QString(3000000, 'a') + "cb", {}},
    };
}

// Blocks of the engine's memory still mapped in this process.
int EngineBlocksLeft()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    int n = 0;
    while (std::getline(maps, line))
        n += line.find("/memfd:gearloft-search") != std::string::npos;
    return n;
}

// A cancelled run: nothing of a result, no error.
void ExpectNothing(const RegExpRun::Result& r, const std::string& name)
{
    EXPECT_TRUE(r.cancelled) << name;
    EXPECT_FALSE(r.isError) << name;
    EXPECT_TRUE(r.status.isEmpty()) << name;
    EXPECT_TRUE(r.matches.isEmpty()) << name;
    EXPECT_TRUE(r.replaced.isEmpty()) << name;
    EXPECT_TRUE(r.highlights.empty()) << name;
}

// A newer input sets the flag before the run: nothing is searched.
TEST(RegExpRunTest, CancelledBeforeTheRunSearchesNothing)
{
    std::atomic<bool> cancel{true};
    bool started = false;
    Options o;
    o.started = [&](qint64) { started = true; };
    const auto r = RegExpRun::Run("(a*)\\1b", "", QString(20000, 'a') + "cb", o, &cancel);
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(started);
    EXPECT_TRUE(r.matches.isEmpty());
    EXPECT_TRUE(r.replaced.isEmpty());
    EXPECT_TRUE(r.status.isEmpty());
}

// A newer input while the search runs (raised here as soon as it has
// started): the run ends its search process and returns cancelled, with
// nothing else, however long the engine call it was in would have taken.
TEST(RegExpRunTest, CancelEndsASearchInProgress)
{
    BusyCores busy;
    for (const Input& c : SlowStretches()) {
        std::atomic<bool> cancel{false};
        Options o = c.options;
        int started = 0;
        o.started = [&](qint64) {
            ++started;
            cancel = true;
        };
        const auto r = RegExpRun::Run(c.pattern, c.replacement, c.text, o, &cancel);
        EXPECT_EQ(started, 1) << c.name;
        ExpectNothing(r, c.name);
        EXPECT_EQ(EngineBlocksLeft(), 0) << c.name;
    }
}

// A newer input once the search has answered, while its answer is turned
// into the result (the flag raised from the run's hook when a match has
// come, or when the whole answer is in): the run returns cancelled, with
// nothing else. Without the flag, each gives the plain search's result.
TEST(RegExpRunTest, CancelAfterTheAnswerGivesNoResult)
{
    using Answer = Options::Answer;
    const qsizetype n = qsizetype(1) << 20;
    const QString pair = U("x\U0001F600");
    struct Row {
        const char* name;
        const char* pattern;
        const char* replacement;
        QString text;
        Answer when;
    };
    const Row rows[] = {
        {"one match at the end, on its way", "b", "<>", QString(n, 'a') + "b", Answer::Match},
        {"one match at the end, answered", "b", "<>", QString(n, 'a') + "b", Answer::Whole},
        {"one match at the start, on its way", "^a", "<>", "a" + QString(n, 'b'), Answer::Match},
        {"one match at the start, answered", "^a", "<>", "a" + QString(n, 'b'), Answer::Whole},
        {"after pairs, on its way", "b", "<>", pair.repeated(n / 3) + "b", Answer::Match},
        {"a long match listed and replaced by its group", "(a+)", "<\\1\\1>", QString(n, 'a'), Answer::Match},
        {"a long match listed and replaced by its group, answered", "(a+)", "<\\1\\1>", QString(n, 'a'),
         Answer::Whole},
        {"many matches, longer replaced", ".", "xxxxxxxxx", QString("ab").repeated(n), Answer::Whole},
    };
    for (const Row& c : rows) {
        std::atomic<bool> cancel{false};
        Options o;
        int calls = 0;
        o.answered = [&](Answer a) {
            if (a == c.when && ++calls == 1)
                cancel = true;
        };
        const auto r = RegExpRun::Run(c.pattern, c.replacement, c.text, o, &cancel);
        EXPECT_EQ(calls, 1) << c.name;
        ExpectNothing(r, c.name);

        cancel = false;
        o.answered = [](Answer) {};
        EXPECT_TRUE(Same(RegExpRun::Run(c.pattern, c.replacement, c.text, o, &cancel),
                         Reference(c.pattern, c.replacement, c.text, {})))
            << c.name;
    }
}

// A search process that dies (killed from outside here) is an error in
// words, never a result.
TEST(RegExpRunTest, ASearchThatDiesIsAnError)
{
    for (const Input& c : SlowStretches()) {
        Options o = c.options;
        o.started = [](qint64 process) { kill(pid_t(process), SIGKILL); };
        const auto r = RegExpRun::Run(c.pattern, c.replacement, c.text, o);
        EXPECT_TRUE(r.isError) << c.name;
        EXPECT_FALSE(r.cancelled) << c.name;
        EXPECT_EQ(r.status, "Could not run that pattern: the search ended without an answer.") << c.name;
        EXPECT_TRUE(r.matches.isEmpty()) << c.name;
        EXPECT_TRUE(r.replaced.isEmpty()) << c.name;
        EXPECT_EQ(EngineBlocksLeft(), 0) << c.name;
    }
}

// Runs on several threads at once, each forking its own search while the
// others' are under way: each gets its own result.
TEST(RegExpRunTest, ConcurrentRunsGiveTheirOwnResults)
{
    const std::vector<Input> inputs = {
        {"groups", "(\\w+)@(\\w+)\\.com", "\\2: \\1", RegExpRun::SampleText().repeated(2000), {}},
        {"many matches", "(\\w)", "<\\1>", QString("ab cd\n").repeated(50000), {}},
        {"none", "zzq", "", QString("lorem ipsum\n").repeated(20000), {}},
        {"error", "(x+x+)+y", "", QString(40, 'x') + "zy", {}},
    };
    std::vector<RegExpRun::Result> wants;
    for (const Input& c : inputs)
        wants.push_back(Reference(c.pattern, c.replacement, c.text, c.options));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int run = 0; run < 12; ++run) {
                const size_t k = size_t(t + run) % inputs.size();
                const Input& c = inputs[k];
                if (!Same(RegExpRun::Run(c.pattern, c.replacement, c.text, c.options), wants[k]))
                    ++wrong;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// More matches than one read holds, each replaced with a group: all of them
// come through, in order, and the list stops at the first 500.
TEST(RegExpRunTest, ManyMatchesAllReplaced)
{
    const QString text = QString("ab cd\n").repeated(200000);
    const auto got = RegExpRun::Run("(\\w)(?<=(.))", "[\\2\\1]", text, {});
    const auto want = Reference("(\\w)(?<=(.))", "[\\2\\1]", text, {});
    EXPECT_TRUE(Same(got, want));
    EXPECT_EQ(got.status, "500 matches. (Showing the first 500.)");
    EXPECT_EQ(got.replaced.size(), text.size() + 800000 * 3);
}

// Replaced texts many times longer than their text (written on in blocks
// and joined at the end): as the plain loop.
TEST(RegExpRunTest, ReplacedTextsFarLongerThanTheTextAsThePlainSearch)
{
    const struct {
        const char* name;
        const char* pattern;
        QString replacement;
        QString text;
    } rows[] = {
        {"every unit nine times", ".", "xxxxxxxxx", QString("ab").repeated(1000000)},
        {"one replacement longer than a block", "(a+)", "\\1\\1\\1", QString(2000000, 'a')},
        {"text between matches across blocks", "b", QString(6000, 'x'), (QString("b") + QString(5000, 'a')).repeated(1000)},
    };
    for (const auto& row : rows) {
        const auto got = RegExpRun::Run(row.pattern, row.replacement, row.text, {});
        const auto want = Reference(row.pattern, row.replacement, row.text, {});
        ASSERT_FALSE(got.isError) << row.name << ": " << got.status.toStdString();
        EXPECT_GT(got.replaced.size(), 2 * row.text.size()) << row.name;
        EXPECT_TRUE(Same(got, want)) << row.name;
    }
}

// A pattern whose back references read groups of earlier attempts: the
// engine's answer at a start depends on the attempts made before it in the
// same call, so only calls that start where a search of the whole text
// starts give its matches. Offsets below are code points (as listed).
const char* const BackReferenceCase = R"json({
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
    const QJsonObject c = QJsonDocument::fromJson(QByteArray(BackReferenceCase)).object();
    const QString pattern = c["pattern"].toString();
    const QString text = c["text"].toString();
    ASSERT_EQ(UnicodeUtil::CodePointCount(text), 160);
    const Options o = Opt(c["ignoreCase"].toBool(), c["multiline"].toBool(), c["dotAll"].toBool());
    const auto want = Reference(pattern, c["replacement"].toString(), text, o);
    ASSERT_EQ(want.count, 5);
    QStringList wantSpans;
    for (const QJsonValue& m : c["matches"].toArray())
        wantSpans << QString("[%1-%2]").arg(m.toArray()[0].toInt()).arg(m.toArray()[1].toInt());
    ASSERT_EQ(Spans(want.matches), wantSpans);
    BusyCores busy;
    for (int run = 0; run < 50; ++run) {
        const auto got = RegExpRun::Run(pattern, c["replacement"].toString(), text, o);
        ASSERT_TRUE(Same(got, want)) << "run " << run;
    }
}

TEST(RegExpRunTest, SameResultsAsThePlainSearch)
{
    const char* patterns[] = {
        "a", "x*", "(a)|(b)", "(\\w+)@(\\w+)\\.com", "^", "$", "^\\w*$", "(?m)^.*$", "\\b", "\\s*", ".", "(a|ab)(c|bcd)(d*)",
        "(?<=a)b", "a(?=b)", "(\\d+)-(\\d+)", "é+", "\\p{L}+", "[^\\n]*", "(?x) a b # comment", "\\Qa.b", "(*CRLF)^$",
        "(*CRLF).", "(.)\\1", "(?i)straße", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "\\r?\\n", "(?:)", "\U0001F44B?",
        "(?|(a)|(b))c", "(?<n>a)\\k<n>", "a++b", "(?>a+)b", "\\Ka", "[[:alpha:]]+", "\\Ga|b", "a(*COMMIT)b", "a(*SKIP)x|b",
        // Line and word ends, look-arounds both ways, back references,
        // recursion, conditions.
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
    QString longText;
    for (const char* t : texts)
        longText += QString::fromUtf8(t);
    longText = longText.repeated(60);
    {
        int round = 0;
        for (const char* p : patterns) {
            for (int ti = 0; ti <= int(std::size(texts)); ++ti) {
                const char* t = ti < int(std::size(texts)) ? texts[ti] : "(long)";
                const QString pattern = QString::fromUtf8(p);
                const QString text = ti < int(std::size(texts)) ? QString::fromUtf8(t) : longText;
                const QString repl = QString::fromUtf8(replacements[round % 4]);
                const Options o = Opt(round % 3 == 0, round % 5 == 0, round % 7 == 0);
                ++round;
                const auto got = RegExpRun::Run(pattern, repl, text, o);
                const auto want = Reference(pattern, repl, text, o);
                EXPECT_TRUE(Same(got, want)) << p << " on " << t;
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
// and pairs.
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
    int differing = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString pattern = maker.Make();
        QString text;
        for (int n = std::uniform_int_distribution<int>(0, 60)(random); n > 0; --n)
            text += letters[std::uniform_int_distribution<int>(0, int(std::size(letters)) - 1)(random)];
        const Options o = Opt(round % 3 == 0, round % 2 == 0, round % 5 == 0);
        const auto want = Reference(pattern, "<\\1>", text, o);
        const auto got = RegExpRun::Run(pattern, "<\\1>", text, o);
        const auto same = Same(got, want);
        if (!same && ++differing <= 10)
            ADD_FAILURE() << pattern.toStdString() << " on \"" << text.toStdString() << "\": " << same.message();
    }
    EXPECT_EQ(differing, 0);
}

// Replacements that make the text longer than it was, group references of
// one and two digits (any script's digits), and texts with surrogate pairs
// at every place against the 8-unit blocks they are checked in.
TEST(RegExpRunTest, GrowingReplacementsAndSurrogatePairsAsThePlainSearch)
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
            ASSERT_FALSE(got.isError) << row.name << ": " << got.status.toStdString();
            EXPECT_TRUE(Same(got, want)) << row.name << " shifted by " << shift;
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
        EXPECT_EQ(r.status, Reference("a", "b", text, {}).status);
        EXPECT_TRUE(r.replaced.isEmpty());
        EXPECT_TRUE(r.matches.isEmpty());
    }
}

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

// A match never starts or ends between the halves of a surrogate pair, nor
// between CR and LF; line starts, required units and groups carried from
// one attempt to the next as the plain search has them.
TEST(RegExpRunTest, MatchesNeverSplitAPairOrCrLf)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const SeamCase cases[] = {
        {"half a character", "(?:a|aa)+b|[^\\x{1F600}a]", "<>", QString(11, 'a') + emoji, {}, {}, "No matches."},
        {"empty after the pair", "(?:a|aa)+b|(?<=\xF0\x9F\x98\x80)", "<>", QString(11, 'a') + emoji, {}, {"[12-12]"},
         "1 match."},
        {"offset limit on the first half", "\\b(c+(\\2)*)", "<>", "c" + emoji + "c" + QString::fromUtf8("é").repeated(10),
         {}, {"[0-1]", "[2-3]"}, "2 matches."},
        {"empty match before CR LF", "\\1?\\R??|(\xC3\xA9)", "<>", "\r\n", {}, {"[0-0]", "[0-2]", "[2-2]"},
         "3 matches."},
        // A whole-text search looks for a required unit past the first one,
        // here the one the look-ahead reads, and so finds nothing.
        {"required unit only in a look-ahead", "(?=a)a{0,2}a", "<>", "a" + QString(20000, 'x'), {}, {},
         "No matches."},
        {"required unit, lazy", "((?=a)[ab]*?a++)", "<>", "xa" + QString(100, 'x'), {}, {}, "No matches."},
        // ^ after a line end.
        {"line start after LF", "\\n^y", "<>", "\ny", Opt(false, true, false), {"[0-2]"}, "1 match."},
        {"line start after a long line", "(?>x[^\\n]*\\n)^y", "<>", "x" + QString(16398, 'a') + "\ny",
         Opt(false, true, false), {"[0-16401]"}, "1 match."},
        {"line start after CR LF", "(?>.{0,2})^|\\Z", "<>", "B\r\n x", Opt(false, true, true),
         {"[1-3]", "[5-5]"}, "2 matches."},
        {"repeated line start", "(.^)*+", "<>", "a\nb", Opt(false, true, true), {"[0-0]", "[1-2]", "[2-2]", "[3-3]"},
         "4 matches."},
        // Matches only where a search is told the text goes on.
        {"lazy group repeated possessively", "(.*?)++[ab]", "<>", QString("xa").repeated(20000), {}, {},
         "No matches."},
        // A group left set by an earlier attempt.
        {"group carried into a match", "(*UTF)[ab]*(b+)*+[ab]", "<\\1>", "BBxxaa", Opt(true, false, false),
         {"[4-6]"}, "1 match."},
        {"group carried past a long span", "[ab]*(b+)*+[ab]", "<\\1>", QString(400000, 'x') + "BBxxaa",
         Opt(true, false, false), {"[400004-400006]"}, "1 match."},
    };
    BusyCores busy;
    for (const SeamCase& c : cases) {
        const auto want = Reference(U(c.pattern), U(c.replacement), c.text, c.options);
        ASSERT_EQ(Spans(want.matches), c.spans) << c.name;
        ASSERT_EQ(want.status, U(c.status)) << c.name;
        for (int run = 0; run < 5; ++run) {
            const auto got = RegExpRun::Run(U(c.pattern), U(c.replacement), c.text, c.options);
            ASSERT_TRUE(Same(got, want)) << c.name << " run " << run;
        }
    }
}

// A search that a plain whole-text search finishes quickly gives its list
// on every run, whatever the load.
TEST(RegExpRunTest, QuickSearchGivesItsListOnEveryRun)
{
    // The reported text, as runs of one character.
    const std::pair<const char*, int> runs[] = {{"İ", 24}, {"c", 29}, {"İ", 40}, {"😀", 31}, {"b", 4}, {"x", 18}, {"B", 40}, {"é", 20}, {"a", 28}, {"1", 39}, {"\n", 28}, {"A", 31}, {"\r", 7}, {" ", 11}, {"a", 1}, {"x", 23}, {"😀", 15}, {"c", 16}, {" ", 9}, {"A", 1}, {"a", 15}, {"\r", 1}, {"\n", 1}, {"\r", 1}, {"\n", 1}, {"\r", 1}, {"\n", 1}, {"\r", 1}, {"\n", 1}, {"\r", 1}, {"\n", 35}, {"A", 39}, {"a", 22}, {"\n", 1}, {"İ", 39}, {"1", 17}, {"a", 38}, {"\n", 18}, {" ", 13}, {"😀", 38}, {"x", 13}, {"a", 32}};
    QString text;
    for (const auto& [c, n] : runs)
        text += QString::fromUtf8(c).repeated(n);
    ASSERT_EQ(text.size(), 828);
    const QString pattern = QString::fromUtf8("((?:){0,2}?\\p{L}+?|( ++\\2?+)?((?<n1>)++)+?){2}\\2+?");
    const Options dotAll = Opt(false, false, true);
    const auto want = Reference(pattern, "$1", text, dotAll);
    ASSERT_FALSE(want.isError) << want.status.toStdString();
    BusyCores busy;
    for (int run = 0; run < 20; ++run)
        ASSERT_TRUE(Same(RegExpRun::Run(pattern, "$1", text, dotAll), want)) << "run " << run;
}

// A lone surrogate: the engine refuses the text with its UTF-16 error, also
// where a search could find matches before it or read past the end.
TEST(RegExpRunTest, LoneSurrogateGivesTheEngineError)
{
    const QString a200k(200000, 'a');
    const std::vector<Input> inputs = {
        {"low surrogate, ignore case", "(x|b)+\\1", "<>", a200k + QChar(0xDC00) + "bb", Opt(true, false, false)},
        {"low surrogate after 2.1 M", "(x|b)+\\1", "<>", QString(2100000, 'a') + QChar(0xDC00) + "bb", {}},
        {"high surrogate at the end", "(x|b)+\\1|.\\Z", "<>", a200k + "bb" + QChar(0xD83D), Opt(true, false, false)},
    };
    for (const Input& c : inputs) {
        const auto want = Reference(c.pattern, c.replacement, c.text, c.options);
        ASSERT_TRUE(want.isError) << c.name;
        ASSERT_TRUE(want.status.contains("UTF-16 error")) << c.name << ": " << want.status.toStdString();
    }
    ExpectThePlainSearch(inputs, 3);
}

// Searches that the plain loop answers in milliseconds, each tried at many
// starts or over long runs: the plain loop's list.
TEST(RegExpRunTest, QuickPlainSearchesGiveTheirList)
{
    const QString lines = (QString("word ").repeated(5000) + QString(30000, 'b') + "\n").repeated(3);
    const QString b200k = "b" + QString(200000, 'a');
    const std::vector<Input> inputs = {
        {"word run", "\\w*x", "<>", QString(22528, 'a'), {}},
        {"quote run", "[^\"]*\"", "<>", QString(22528, 'a'), {}},
        {"digit run", "\\d+\\.\\d+", "<>", QString(22528, '1'), {}},
        {"word lines", "\\w*\\w*x", "<>", lines, {}},
        {"lazy look-behind", ".+?(?<=\\r)", "", QString("ab").repeated(2743), {}},
        {"short text", "a*a*a*[bc]", "<>", QString(267, 'a'), {}},
        CaseFile("regexrun_random_multiline.bin"),
        CaseFile("regexrun_random_kelvin.bin"),
        {"alternation of equals", "(?:a|a)+b", "<>", b200k, {}},
        {"repeated back reference", "(?i)(a+)\\1+b", "<>", b200k, {}},
        {"seven repeats", "a*a*a*a*a*a*a*b", "<>", b200k, {}, "1 match."},
    };
    ExpectThePlainSearch(inputs, 2);
}

// The engine's limits as a plain search meets them: a recursion that fits
// the JIT stack of a single call, and a pattern whose interpreter would pass
// the depth limit where the JIT completes.
TEST(RegExpRunTest, EngineLimitsAsThePlainSearchMeetsThem)
{
    Input depth = CaseFile("regexrun_depth_limit_where_jit_completes.bin");
    depth.status = "No matches.";
    const std::vector<Input> inputs = {{"recursion", "^(a(?1)?)", "<>", QString(21843, 'a'), {}, "1 match."}, depth};
    ExpectThePlainSearch(inputs, 2);
    EXPECT_EQ(RegExpRun::Run(inputs[0].pattern, "<>", inputs[0].text, {}).replaced, "<>");
}

} // namespace

namespace {

// 1,750 empty groups in a group repeated no times, then a repeat whose
// interpreter frames carry all of them: the frames grow with the run of a's
// until PCRE2's heap limit.
QString ManyGroupsPattern() { return "(?:" + QString("()").repeated(1750) + "){0}(?:|(?:a|b)*c)"; }

// Memory as PCRE2 asks for it: frames up to its heap limit, each vector
// handed back when a larger one takes its place; the heap-limit message
// where the plain loop gives it (from 4,770 a).
TEST(RegExpRunTest, FramesUpToTheHeapLimitAsThePlainLoop)
{
    const struct {
        int as;
        QString status;
    } rows[] = {{2700, "3 matches."}, {4770, "Could not run that pattern: " + EngineText(PCRE2_ERROR_HEAPLIMIT)}};
    for (const auto& row : rows) {
        const QString text = QString(row.as, 'a') + "c";
        const auto want = Reference(ManyGroupsPattern(), "<>", text, {});
        ASSERT_EQ(want.status, row.status) << row.as;
        const auto got = RegExpRun::Run(ManyGroupsPattern(), "<>", text, {});
        EXPECT_EQ(got.status, want.status) << row.as;
        EXPECT_TRUE(Same(got, want)) << row.as;
        EXPECT_EQ(EngineBlocksLeft(), 0) << row.as;
    }
}

// A search that needs a few KB runs under an address-space limit that a
// plain loop runs in: nothing is set aside up front. In a child process, so
// that the limit holds for nothing else.
TEST(RegExpRunTest, SmallSearchesRunUnderAnAddressSpaceLimit)
{
    const QByteArray out = RunInChildProcess(
        [] {
            const qint64 kb = StatusKb("VmSize:");
            if (kb <= 0)
                return false;
            // Room for the plain loop and a little more, far below what a
            // reserved region for the engine's frames would take.
            const rlimit limit{rlim_t(kb + 160 * 1024) * 1024, rlim_t(kb + 160 * 1024) * 1024};
            return setrlimit(RLIMIT_AS, &limit) == 0;
        },
        [] {
            QByteArray report;
            const struct {
                const char* pattern;
                QString text;
            } rows[] = {{"(b)", "abcabc"}, {"\\w+", QString("word ").repeated(2000)}, {"(a|b)*c", "ababc"}};
            for (int twice = 0; twice < 2; ++twice) {
                for (const auto& row : rows) {
                    const auto want = Reference(row.pattern, "<\\1>", row.text, {});
                    const auto got = RegExpRun::Run(row.pattern, "<\\1>", row.text, {});
                    if (want.isError || !Same(got, want))
                        report += QByteArray(row.pattern) + ": " + got.status.toUtf8() + " (plain loop: "
                                  + want.status.toUtf8() + ")\n";
                }
            }
            return report.isEmpty() ? QByteArray("same") : report;
        },
        "(no limit set)");
    EXPECT_EQ(out.toStdString(), "same");
}

// The bound on the replaced text is one rule for one size: the size of the
// replaced text, wherever its matches lie.
TEST(RegExpRunTest, ReplacedTextBoundJudgesTheWholeReplacedText)
{
    const QString text = QString(105000000, 'a') + "b";
    const QString tooLarge = "The replaced text would be too large to show (the limit is 100 MB).";
    for (const char* pattern : {"^a", "b"}) {
        const auto r = RegExpRun::Run(pattern, "-", text, {});
        EXPECT_EQ(r.status, tooLarge) << pattern;
        EXPECT_TRUE(r.isError) << pattern;
        EXPECT_TRUE(r.replaced.isEmpty()) << pattern;
        EXPECT_TRUE(r.matches.isEmpty()) << pattern;
    }
    // Matches that take the text under the bound: shown.
    const auto shrunk = RegExpRun::Run("a+", "", text, {});
    EXPECT_EQ(shrunk.status, "1 match.");
    EXPECT_EQ(shrunk.replaced, "b");
}

#if defined(__x86_64__) && defined(__GLIBC__)
// glibc's global-scope flag in a thread's own data (tcbhead_t): set while
// the dynamic linker binds a symbol for that thread; a thread's dlopen and
// every later thread start wait for it to clear.
volatile int* GlobalScopeFlag(pthread_t thread)
{
    return reinterpret_cast<volatile int*>(reinterpret_cast<char*>(thread) + 0x1c);
}

// In a fresh process, where the engine's entry points are still unbound: a
// first search stops at the text's check, before the engine's JIT entry;
// the next one enters it. Each in a search process started for it. While
// each runs, another thread watches the calling thread's global-scope flag,
// killing the search process the moment it shows. Nothing of the calling
// thread may change; dlopen and a thread start then complete. Before that,
// the calling thread takes each of its own paths once (a run, a cancel, a
// kill), so that its own first calls bind what they call.
void SearchesInAFreshProcess()
{
    volatile int* flag = GlobalScopeFlag(pthread_self());
    {
        Options own;
        RegExpRun::Run("a", "-", QString("ab") + QChar(0xDC00), own);
        RegExpRun::Run("a", "-", "banana", own);
        RegExpRun::Run("(a|b)*c", "-", "ababc ac", own);
        std::atomic<bool> stop{false};
        own.started = [&](qint64) { stop = true; };
        RegExpRun::Run("x", "-", "xy", own, &stop);
        own.started = [](qint64 process) { kill(pid_t(process), SIGKILL); };
        RegExpRun::Run("x", "-", "xy", own);
        RegExpRun::Run("x", "-", "xy", {});
        RegExpRun::EndSearchProcesses();
    }
    std::atomic<pid_t> search{0};
    std::atomic<bool> stop{false};
    std::atomic<int> seen{0};
    std::atomic<bool> cancel{false};
    std::thread watcher([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            if (*flag != 0 && search.load() > 0) {
                kill(search.load(), SIGKILL);
                cancel = true;
                ++seen;
            }
        }
    });
    Options o;
    o.started = [&](qint64 process) { search = pid_t(process); };
    const auto first = RegExpRun::Run("a", "-", QString("ab") + QChar(0xDC00), o);
    EXPECT_TRUE(first.isError) << first.status.toStdString();
    RegExpRun::EndSearchProcesses();
    RegExpRun::Run("a", "-", "banana", o, &cancel);
    RegExpRun::EndSearchProcesses();
    RegExpRun::Run("(a|b)*c", "-", "ababc ac", o, &cancel);
    stop = true;
    watcher.join();
    EXPECT_EQ(seen.load(), 0) << "the search process changed the calling thread's global-scope flag";
    ASSERT_EQ(*flag, 0) << "the calling thread's global-scope flag was left set";
    std::thread loader([] {
        void* handle = dlopen("libpcre2-32.so.0", RTLD_NOW | RTLD_GLOBAL);
        EXPECT_NE(handle, nullptr) << dlerror();
    });
    loader.join();
    std::thread([] {}).join();
}

TEST(RegExpRunTest, ACancelledOrKilledSearchLeavesTheCallingThreadAlone)
{
    if (qEnvironmentVariableIsSet("GEARLOFT_REGEXP_FRESH_PROCESS")) {
        SearchesInAFreshProcess();
        return;
    }
    for (int process = 0; process < 3; ++process) {
        QProcess fresh;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("GEARLOFT_REGEXP_FRESH_PROCESS", "1");
        fresh.setProcessEnvironment(env);
        fresh.setProcessChannelMode(QProcess::MergedChannels);
        fresh.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=RegExpRunTest.ACancelledOrKilledSearchLeavesTheCallingThreadAlone"});
        ASSERT_TRUE(fresh.waitForFinished(-1));
        const QByteArray out = fresh.readAll();
        EXPECT_EQ(fresh.exitStatus(), QProcess::NormalExit) << out.toStdString();
        EXPECT_EQ(fresh.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
    }
}
#endif

} // namespace

namespace {

// What this process holds: mappings (all, and System V segments among
// them), descriptors, child processes. The mappings are read from maps, an
// open /proc/self/maps (so that they can be counted where /proc is gone);
// -1 where a figure cannot be had.
struct Held {
    int maps = -1;
    int segments = -1;
    int fds = -1;
    int children = -1;
};

Held HeldNow(int maps = -1)
{
    Held h;
    const int fd = maps >= 0 ? maps : open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        std::string all;
        char buffer[65536];
        lseek(fd, 0, SEEK_SET);
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
            all.append(buffer, size_t(n));
        if (maps < 0)
            close(fd);
        h.maps = h.segments = 0;
        for (size_t at = 0; at < all.size();) {
            const size_t end = std::min(all.find('\n', at), all.size());
            const std::string line = all.substr(at, end - at);
            ++h.maps;
            h.segments += line.find("/SYSV") != std::string::npos || line.find("memfd:gearloft-search") != std::string::npos;
            at = end + 1;
        }
    }
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    h.fds = 0;
    for (rlim_t k = 0; k < std::min<rlim_t>(files.rlim_cur, 65536); ++k)
        h.fds += fcntl(int(k), F_GETFD) >= 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        h.children = 0;
        while (const dirent* e = readdir(tasks)) {
            if (e->d_name[0] == '.')
                continue;
            std::ifstream list(std::string("/proc/self/task/") + e->d_name + "/children");
            for (long pid; list >> pid;)
                ++h.children;
        }
        closedir(tasks);
    }
    return h;
}

std::string Describe(const Held& h)
{
    return "maps " + std::to_string(h.maps) + ", segments " + std::to_string(h.segments) + ", descriptors "
           + std::to_string(h.fds) + ", children " + std::to_string(h.children);
}

// Nothing more than before: no more segments of the search's memory or
// text, descriptors or child processes. (All mappings are shown but not
// compared: an allocator may map memory of its own meanwhile.)
bool NoMore(const Held& now, const Held& before)
{
    return now.segments <= before.segments && now.fds <= before.fds && now.children <= before.children;
}

QByteArray Compare(const char* pattern, const char* replacement, const QString& text, const char* label)
{
    const auto want = Reference(pattern, replacement, text, {});
    QByteArray report;
    for (int run = 0; run < 2; ++run) {
        const auto got = RegExpRun::Run(pattern, replacement, text, {});
        if (!Same(got, want))
            report += QByteArray(label) + ": " + got.status.toUtf8() + " (plain loop: " + want.status.toUtf8() + ")\n";
    }
    return report;
}

// A file-size limit bounds the files a program writes, not what a search
// may take: under it, the plain loop's answer.
TEST(RegExpRunTest, AFileSizeLimitLeavesTheSearchAsThePlainLoop)
{
    const QString hundredGroups = "(?:" + QString("()").repeated(100) + "){0}(?:|(?:a|b)*c)";
    const struct {
        rlim_t kib;
        QString pattern;
        QString text;
        const char* status;
    } rows[] = {
        {16384, hundredGroups, QString(3000, 'a') + "c", "3 matches."},
        {16384, ManyGroupsPattern(), QString(2700, 'a') + "c", "3 matches."},
        {0, "(b)", "abcabc", "2 matches."},
        {0, hundredGroups, QString(3000, 'a') + "c", "3 matches."},
    };
    for (const auto& row : rows) {
        const QByteArray pattern = row.pattern.toUtf8();
        const QByteArray out = RunInChildProcess(
            [&] {
                rlimit limit{};
                if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
                    return false;
                limit.rlim_cur = row.kib * 1024;
                return setrlimit(RLIMIT_FSIZE, &limit) == 0;
            },
            [&] {
                if (Reference(row.pattern, "<>", row.text, {}).status != row.status)
                    return QByteArray("the plain loop did not give ") + row.status;
                const QByteArray report = Compare(pattern.constData(), "<>", row.text, "limited");
                return report.isEmpty() ? QByteArray("same") : report;
            },
            "(no limit set)");
        EXPECT_EQ(out.toStdString(), "same") << "ulimit -S -f " << row.kib << ": " << pattern.left(40).toStdString();
    }
}

// No free descriptor while a run is cancelled (another thread took the
// last ones): nothing of the run stays, and a run that would need a new
// descriptor says that the search could not be started. In a child
// process, whose descriptor limit is lowered below the lowest free one:
// every descriptor the process could get is taken.
TEST(RegExpRunTest, ACancelWithNoFreeDescriptorLeavesNothingAndSaysWhatFailed)
{
    const QByteArray out = RunInChildProcess(
        [] { return true; },
        [] {
            QByteArray report;
            const QString slow = QString(200000, 'a') + "cb";
            auto check = [&](const char* what, const RegExpRun::Result& got, const RegExpRun::Result& want) {
                if (!Same(got, want))
                    report += QByteArray(what) + ": " + got.status.toUtf8() + " (want " + want.status.toUtf8() + ")\n";
            };
            // Quick on the text that the cancelled runs search slowly.
            const auto want = Reference("c", "-", slow, {});
            check("first run", RegExpRun::Run("c", "-", slow, {}), want);
            const Held before = HeldNow();
            rlimit files{};
            getrlimit(RLIMIT_NOFILE, &files);
            rlimit none = files;
            none.rlim_cur = 3;
            std::atomic<bool> cancel{false};
            Options o;
            o.started = [&](qint64) {
                setrlimit(RLIMIT_NOFILE, &none);
                cancel = true;
            };
            const auto cancelled = RegExpRun::Run("(a*)\\1b", "-", slow, o, &cancel);
            if (!cancelled.cancelled || dup(0) >= 0)
                report += "not cancelled with no free descriptor\n";
            // Still none: a new search process would need descriptors.
            const auto full = RegExpRun::Run("c", "-", slow, {});
            setrlimit(RLIMIT_NOFILE, &files);
            const QString cannot = "Could not run that pattern: the search could not be started (" +
                                   QString::fromLocal8Bit(strerror(EMFILE)) + ").";
            if (full.status != cannot || !full.isError || !full.replaced.isEmpty() || !full.matches.isEmpty())
                report += "with no free descriptor: " + full.status.toUtf8() + "\n";
            const Held after = HeldNow();
            if (!NoMore(after, before))
                report += "held after the cancel: " + QByteArray::fromStdString(Describe(after)) + " (before: " +
                          QByteArray::fromStdString(Describe(before)) + ")\n";
            check("after", RegExpRun::Run("c", "-", slow, {}), want);
            check("another text", RegExpRun::Run("a", "-", "banana", {}), Reference("a", "-", "banana", {}));
            return report.isEmpty() ? QByteArray("same") : report;
        },
        "(no child)");
    EXPECT_EQ(out.toStdString(), "same");
}

// Where /proc cannot be read (here a child in a mount namespace of its
// own, /proc covered), cancelled runs leave no mapping. The mappings are
// counted through a maps file opened before /proc was covered.
TEST(RegExpRunTest, WithoutProcCancelledRunsLeaveNoMapping)
{
    int maps = -1;
    const QByteArray out = RunInChildProcess(
        [&] {
            if (geteuid() != 0) {
                const uid_t uid = geteuid();
                const gid_t gid = getegid();
                if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                    return false;
                auto write = [](const char* file, const std::string& text) {
                    std::ofstream f(file);
                    f << text;
                    return bool(f.flush());
                };
                write("/proc/self/setgroups", "deny");
                if (!write("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n")
                    || !write("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n"))
                    return false;
            } else if (unshare(CLONE_NEWNS) != 0) {
                return false;
            }
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return false;
            maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
            return maps >= 0 && mount("none", "/proc", "tmpfs", 0, nullptr) == 0
                   && access("/proc/self/maps", F_OK) != 0;
        },
        [&] {
            QByteArray report;
            const QString slow = QString(200000, 'a') + "cb";
            const auto want = Reference("c", "-", slow, {});
            if (!Same(RegExpRun::Run("c", "-", slow, {}), want))
                report += "first run differs\n";
            const Held before = HeldNow(maps);
            for (int run = 0; run < 3; ++run) {
                std::atomic<bool> cancel{false};
                Options o;
                o.started = [&](qint64) { cancel = true; };
                if (!RegExpRun::Run("(a*)\\1b", "-", slow, o, &cancel).cancelled)
                    report += "not cancelled\n";
            }
            const Held after = HeldNow(maps);
            if (before.maps < 0 || !NoMore(after, before))
                report += "held after the cancels: " + QByteArray::fromStdString(Describe(after)) + " (before: " +
                          QByteArray::fromStdString(Describe(before)) + ")\n";
            if (!Same(RegExpRun::Run("c", "-", slow, {}), want))
                report += "the run after differs\n";
            return report.isEmpty() ? QByteArray("same") : report;
        },
        "(no namespace)");
    if (out == "(no namespace)")
        GTEST_SKIP() << "this system does not give a mount namespace here";
    EXPECT_EQ(out.toStdString(), "same");
}

// A mapped file whose path, from the 511th byte of its maps line, reads as
// a mapping of the search's memory over a page of the program's: a
// cancelled run leaves that page, and every other, mapped.
TEST(RegExpRunTest, AMappedFileNamedLikeTheSearchsMemoryLeavesTheProgramsPagesAlone)
{
    if (access("/proc/self/maps", R_OK) != 0)
        GTEST_SKIP() << "no /proc here";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const long page = sysconf(_SC_PAGESIZE);
    char* canary = static_cast<char*>(mmap(nullptr, size_t(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(canary, MAP_FAILED);
    memset(canary, 0x5A, size_t(page));
    // Where a path starts in a line of maps.
    auto mapFile = [&](const std::string& path) -> void* {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || write(fd, "x", 1) != 1)
            return nullptr;
        void* p = mmap(nullptr, size_t(page), PROT_READ, MAP_SHARED, fd, 0);
        close(fd);
        return p == MAP_FAILED ? nullptr : p;
    };
    auto lineOf = [](const std::string& path) {
        std::ifstream maps("/proc/self/maps");
        std::string line;
        while (std::getline(maps, line))
            if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0)
                return line;
        return std::string();
    };
    const std::string base = dir.path().toStdString();
    const std::string probe = base + "/probe";
    void* probed = mapFile(probe);
    ASSERT_NE(probed, nullptr);
    const std::string probeLine = lineOf(probe);
    ASSERT_FALSE(probeLine.empty());
    const size_t column = probeLine.size() - probe.size();
    munmap(probed, size_t(page));

    void* crafted = nullptr;
    std::string craftedPath;
    std::atomic<bool> cancel{false};
    Options o;
    o.started = [&](qint64) {
        // The inode of the search's memory file, where there is one.
        unsigned long long inode = 1;
        if (DIR* fds = opendir("/proc/self/fd")) {
            while (const dirent* e = readdir(fds)) {
                char target[256] = {};
                const std::string link = std::string("/proc/self/fd/") + e->d_name;
                if (readlink(link.c_str(), target, sizeof target - 1) > 0 && strstr(target, "memfd:gearloft-search")) {
                    struct stat st;
                    if (stat(link.c_str(), &st) == 0)
                        inode = st.st_ino;
                }
            }
            closedir(fds);
        }
        std::string path = base + "/";
        while (column + path.size() < 511) {
            size_t k = std::min<size_t>(511 - column - path.size(), 200);
            if (511 - column - path.size() - k == 1)
                --k;
            path += std::string(k - 1, 'p') + "/";
        }
        char range[128];
        snprintf(range, sizeof range, "%llx-%llx rw-s 0 0:0 %llu ", (unsigned long long)quintptr(canary),
                 (unsigned long long)(quintptr(canary) + quintptr(page)), inode);
        path += range;
        QDir().mkpath(QString::fromStdString(path));
        craftedPath = path + "/memfd:gearloft-search";
        crafted = mapFile(craftedPath);
        cancel = true;
    };
    const auto r = RegExpRun::Run("(a*)\\1b", "-", QString(200000, 'a') + "cb", o, &cancel);
    EXPECT_TRUE(r.cancelled);
    ASSERT_NE(crafted, nullptr) << craftedPath;
    const std::string line = lineOf(craftedPath);
    ASSERT_GT(line.size(), 511u);
    unsigned long long start = 0;
    EXPECT_EQ(sscanf(line.c_str() + 511, "%llx-", &start), 1);
    EXPECT_EQ(start, (unsigned long long)quintptr(canary)) << line;
    unsigned char resident = 0;
    EXPECT_EQ(mincore(canary, size_t(page), &resident), 0) << "the program's page was unmapped";
    if (mincore(canary, size_t(page), &resident) == 0)
        EXPECT_EQ(canary[page - 1], 0x5A);
    munmap(crafted, size_t(page));
    munmap(canary, size_t(page));
}

// A search process that waits for the next run and is ended from outside:
// the next run starts another and gives the plain loop's answer.
TEST(RegExpRunTest, AWaitingSearchProcessEndedFromOutsideIsStartedAgain)
{
    const QString text = QString("ab cd\n").repeated(100);
    const auto want = Reference("(\\w)", "<\\1>", text, {});
    for (int signal : {SIGKILL, SIGTERM, SIGSEGV}) {
        pid_t process = 0;
        Options o;
        o.started = [&](qint64 p) { process = pid_t(p); };
        EXPECT_TRUE(Same(RegExpRun::Run("(\\w)", "<\\1>", text, o), want));
        ASSERT_GT(process, 0);
        ASSERT_EQ(kill(process, signal), 0);
        // Ended, not yet reaped: the run finds it gone either way.
        siginfo_t info{};
        waitid(P_PID, id_t(process), &info, WEXITED | WNOWAIT);
        pid_t next = 0;
        o.started = [&](qint64 p) { next = pid_t(p); };
        EXPECT_TRUE(Same(RegExpRun::Run("(\\w)", "<\\1>", text, o), want)) << signal;
        EXPECT_NE(next, process);
    }
}

// A waiting search process keeps the text it checked; a text of the same
// size in its place is checked again: valid, lone surrogate, valid again,
// each twice, as the plain loop.
TEST(RegExpRunTest, ATextInThePlaceOfAnotherIsCheckedAgain)
{
    const QString valid = QString(5000, 'a') + "bab";
    QString broken = valid;
    broken[2500] = QChar(0xDC00);
    for (const QString& text : {valid, broken, valid, broken}) {
        const auto want = Reference("b", "-", text, {});
        for (int run = 0; run < 2; ++run)
            EXPECT_TRUE(Same(RegExpRun::Run("b", "-", text, {}), want)) << want.status.toStdString();
    }
}

// Runs, cancels and kills on four threads, then the waiting search
// processes ended: no segment, descriptor or process is left.
TEST(RegExpRunTest, RunsCancelsAndKillsLeaveNothingOnceEnded)
{
    RegExpRun::EndSearchProcesses();
    const Held before = HeldNow();
    const QString slow = QString(200000, 'a') + "cb";
    const QString quick = QString("ab cd\n").repeated(1000);
    const auto wantQuick = Reference("(\\w)", "<\\1>", quick, {});
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int run = 0; run < 24; ++run) {
                switch ((t + run) % 3) {
                case 0:
                    wrong += !Same(RegExpRun::Run("(\\w)", "<\\1>", quick, {}), wantQuick);
                    break;
                case 1: {
                    std::atomic<bool> cancel{false};
                    Options o;
                    o.started = [&](qint64) { cancel = true; };
                    wrong += !RegExpRun::Run("(a*)\\1b", "-", slow, o, &cancel).cancelled;
                    break;
                }
                default: {
                    Options o;
                    o.started = [](qint64 process) { kill(pid_t(process), SIGKILL); };
                    wrong += RegExpRun::Run("(a*)\\1b", "-", slow, o).status
                             != "Could not run that pattern: the search ended without an answer.";
                    break;
                }
                }
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    RegExpRun::EndSearchProcesses();
    const Held after = HeldNow();
    EXPECT_EQ(after.segments, before.segments) << Describe(after);
    EXPECT_EQ(after.fds, before.fds) << Describe(after);
    EXPECT_EQ(after.children, before.children) << Describe(after);
}

} // namespace
