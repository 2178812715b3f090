// The text tools' engines on about 50 MB of varied input: mixed scripts,
// emoji, long and short lines, XML records, a server log and prose; GNU sort,
// a UTF-8 decode and a memcpy as yardsticks.
#include "tools/text/CaseConverter.h"
#include "tools/text/LineSortLogic.h"
#include "tools/text/RegExpRun.h"
#include "tools/text/StringInspection.h"
#include "tools/text/TextDiffLogic.h"
#include "tools/text/XmlFormatter.h"

#include "../common/ProcStatus.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>

#include <string>
#include <cstring>
#include <fstream>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Measures the text tools on generated inputs, with GNU sort, UTF-8 decoding and memcpy as
// yardsticks. Each generator fills a function-level static on first use from a fixed seed, so all
// callers share one text and each run sees the same data. Log and Prose keep the UTF-8 bytes as
// well as the decoded string: the tools work on the string, while rates use the byte count so that
// rows can be compared. The registrations sit together near the end and set the run order, and
// main starts Qt before the benchmark library.
constexpr qsizetype TargetUnits = 25 * 1024 * 1024; // 50 MB of UTF-16

const QString& Lines()
{
    static const QString text = [] {
        const QStringList words = {"parseJSONResponse2x", "the", "quick", "brown", "fox", "naïve", "café", "Straße",
                                   "日本語", "テキスト", "emoji\xF0\x9F\x91\x8B", "user_id", "HTTPServerError",
                                   "kebab-case", "42", "3.14", "-7e3", "Ünïcödé", "Привет", "مرحبا"};
        std::mt19937 rng(7);
        QString out;
        out.reserve(TargetUnits + 4096);
        while (out.size() < TargetUnits) {
            // About one line in 50 has 400 words; the others have 1 to 12.
            const int len = (rng() % 50 == 0) ? 400 : int(rng() % 12) + 1;
            for (int i = 0; i < len; ++i) {
                // Puts spaces only between words, so no line starts or ends with one.
                if (i)
                    out += QLatin1Char(' ');
                out += QString::fromUtf8(words[int(rng() % words.size())].toUtf8());
            }
            // About one line in ten ends in CRLF, so the tools meet mixed line ends in one text.
            out += (rng() % 10 == 0) ? QStringLiteral("\r\n") : QStringLiteral("\n");
        }
        return out;
    }();
    return text;
}

const QString& Xml()
{
    static const QString text = [] {
        std::mt19937 rng(11);
        QString out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- records --><catalog>";
        out.reserve(TargetUnits + 4096);
        int id = 0;
        while (out.size() < TargetUnits) {
            // Both %1 marks are filled by the one argument, so the first record has id bk1 and
            // says volume 1.
            out += QStringLiteral("<book id=\"bk%1\" lang=\"en\"><title>Gears and Levers volume %1</title>").arg(++id);
            out += QStringLiteral("<author>Ada Łukasiewicz 日本</author><price currency=\"EUR\">24.95</price>");
            // About a third of the records carry a CDATA section, whose angle brackets and
            // ampersand would be markup anywhere else.
            if (rng() % 3 == 0)
                out += QStringLiteral("<description><![CDATA[Covers <gears> & <levers>.]]></description>");
            // Adds an empty element, and text with runs of spaces and line breaks, where a
            // formatter's handling of whitespace shows.
            out += QStringLiteral("<tags/><notes>\n  long   text\n  over lines\n</notes></book>");
        }
        // Closes the root after the loop, so the document is well formed and runs slightly past
        // TargetUnits.
        out += "</catalog>";
        return out;
    }();
    return text;
}

// About 50 MB (UTF-8) of server log: timestamps, levels, request lines with
// ids and paths, stack-trace lines, user names with accents, CJK and emoji,
// a share of repeated lines (for dedupe) and a few very long lines.
const QByteArray& LogUtf8()
{
    static const QByteArray text = [] {
        std::mt19937 rng(21);
        const char* const levels[] = {"INFO", "WARN", "ERROR", "DEBUG", "info", "Trace"};
        const char* const users[] = {"ada", "Zoë", "jürgen", "\xe5\xb1\xb1\xe7\x94\xb0", "Łukasz", "bob", "ÉMILE", "\xf0\x9f\x9a\x80ops"};
        const char* const paths[] = {"/api/v1/items", "/api/v1/users/", "/static/app.js", "/Login", "/search?q=caf%C3%A9"};
        QByteArray out;
        // Leaves 2 MB beyond the stopping size. The longest line is about 22,000 bytes, so the
        // array never has to grow.
        out.reserve(52 * 1024 * 1024);
        std::vector<QByteArray> recent;
        while (out.size() < 50 * 1024 * 1024) {
            QByteArray line;
            // About one line in five repeats a line from the pool, which gives dedupe something to
            // remove.
            if (!recent.empty() && rng() % 5 == 0) {
                line = recent[rng() % recent.size()]; // a repeat
            } else if (rng() % 200 == 0) {
                line = "    at com.example.Service.handle(Service.java:" + QByteArray::number(int(rng() % 900)) + ")";
            } else {
                char stamp[64];
                // Days stop at 28 so that each date exists in any month. The stamp takes 24
                // characters, well within the buffer.
                std::snprintf(stamp, sizeof stamp, "2026-%02u-%02u %02u:%02u:%02u.%03u ", 1 + rng() % 12, 1 + rng() % 28,
                              rng() % 24, rng() % 60, rng() % 60, rng() % 1000);
                line = stamp;
                line += levels[rng() % 6];
                line += " user=";
                line += users[rng() % 8];
                line += " path=";
                line += paths[rng() % 5];
                line += QByteArray::number(int(rng() % 5000));
                // The remainder 0 to 3 is multiplied by 100 first, so the status is 200, 300, 400
                // or 500.
                line += " status=" + QByteArray::number(int(200 + rng() % 4 * 100)) + " ms=" + QByteArray::number(int(rng() % 3000));
                // About one ordinary line in 500 gets 2,000 to 21,999 extra characters.
                if (rng() % 500 == 0)
                    line += " payload=" + QByteArray(int(2000 + rng() % 20000), 'x');
            }
            // The pool grows to 5,000 lines and then replaces a random one, which bounds its
            // memory and lets repeats lie far apart.
            if (recent.size() < 5000)
                recent.push_back(line);
            else
                recent[rng() % recent.size()] = line;
            out += line;
            out += '\n';
        }
        return out;
    }();
    return text;
}

const QString& Log()
{
    static const QString text = QString::fromUtf8(LogUtf8());
    return text;
}

// About 50 MB (UTF-8) of prose: sentences in English, German, French,
// Greek, Russian and Japanese, paragraphs of varied length, some identifiers
// and a few paragraphs that are one very long line.
const QByteArray& ProseUtf8()
{
    static const QByteArray text = [] {
        std::mt19937 rng(5);
        const char* const sentences[] = {
            "The quick brown fox jumps over the lazy dog. ",
            "It was the best of times, it was the worst of times! ",
            "Größere Straßen führen über die Brücke nach Köln. ",
            "Ça coûte très cher, n'est-ce pas? ",
            "Η γρήγορη καφέ αλεπού πηδά πάνω από τον τεμπέλη σκύλο. ",
            "Съешь же ещё этих мягких французских булок, да выпей чаю. ",
            "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe6\x96\x87\xe7\xab\xa0\xe3\x81\xa7\xe3\x81\x99\xe3\x80\x82 ",
            "Call parseJSONResponse() or my_helper_fn before HTTPServerError happens. ",
            "(See chapter 12/appendix B - \xe2\x80\x9cnotes\xe2\x80\x9d \xf0\x9f\x93\x9a.) ",
        };
        QByteArray out;
        out.reserve(52 * 1024 * 1024);
        while (out.size() < 50 * 1024 * 1024) {
            // About one paragraph in 100 is a single line of 2,000 sentences; the others have 1 to
            // 8.
            const int count = rng() % 100 == 0 ? 2000 : int(1 + rng() % 8);
            for (int i = 0; i < count; ++i)
                out += sentences[rng() % 9];
            // About a third of the paragraphs are followed by a blank line, the others by a plain
            // line break.
            out += rng() % 3 == 0 ? "\n\n" : "\n";
        }
        return out;
    }();
    return text;
}

const QString& Prose()
{
    static const QString text = QString::fromUtf8(ProseUtf8());
    return text;
}

double RssMB()
{
    long pages = 0, resident = 0;
    std::ifstream statm("/proc/self/statm");
    // The values are page counts, so the result multiplies by the page size: 12,800 pages of 4,096
    // bytes are 50 MB.
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// Callers measure the earlier value after fetching their input, so the input counts in both
// figures and the difference points to the work itself.
void ReportMemory(benchmark::State& state, double before)
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["peak_rss_MB"] = double(u.ru_maxrss) / 1024.0;
    state.counters["rss_before_MB"] = before;
}

void SetBytes(benchmark::State& state, const QString& text)
{
    // Encodes the text only to learn its UTF-8 size. Call it after the timed loop, as the
    // benchmarks here do.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.toUtf8().size()));
}

void BM_CaseConvertCamel(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(CaseConverter::Convert(Lines(), 0));
    SetBytes(state, Lines());
}

void BM_CaseConvertTitle(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(CaseConverter::Convert(Lines(), 8));
    SetBytes(state, Lines());
}

void BM_LineSortDedupeAZ(benchmark::State& state)
{
    LineSort::Options o;
    o.dedupe = true;
    o.ignoreCase = true;
    o.trim = true;
    o.dropBlanks = true;
    // The order comes from the argument, so one function serves the three orders registered below
    // while the other options stay the same.
    o.order = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(LineSort::Process(Lines(), o));
    SetBytes(state, Lines());
}

void BM_RegExpRun(benchmark::State& state)
{
    // The pattern matches words with an underscore, such as user_id, with user and id as its
    // groups; the replacement names them in swapped order.
    for (auto _ : state)
        benchmark::DoNotOptimize(RegExpRun::Run("(\\w+)_(\\w+)", "\\2-\\1", Lines(), {}));
    SetBytes(state, Lines());
}

void BM_StringInspect(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(StringInspection::Analyze(Lines()));
    SetBytes(state, Lines());
}

void BM_XmlFormat(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(XmlFormatterLogic::Reformat(Xml(), 0, state.range(0) != 0, false, false));
    SetBytes(state, Xml());
}

// A flat document: one root and many small siblings, the shape that costs
// the most per input byte. Arg 0: "<a/>" elements; 1: "<b k='v'>t</b>".
QString FlatXml(qsizetype bytes, bool records)
{
    // Both units are ASCII, so their length is also their byte count. For 20 MB that makes
    // 5,242,880 of the 4-byte elements or 1,497,965 of the 14-byte records.
    const QString unit = records ? QStringLiteral("<b k='v'>t</b>") : QStringLiteral("<a/>");
    return QStringLiteral("<r>") + unit.repeated(bytes / unit.size()) + QStringLiteral("</r>");
}

// Peak memory of the first run beyond what the process held before it, as a
// multiple of the input's UTF-8 size (freed memory stays with the allocator).
void BM_XmlFormatFlatPeak(benchmark::State& state)
{
    const QString text = FlatXml(20 * 1024 * 1024, state.range(0) != 0);
    double peak = -1;
    for (auto _ : state) {
        if (peak < 0) {
            // Resets the kernel's peak mark to the current resident size; without it, VmHWM would
            // still hold the peak of earlier benchmarks.
            std::ofstream("/proc/self/clear_refs") << "5";
            const qint64 before = StatusKb("VmRSS:");
            benchmark::DoNotOptimize(XmlFormatterLogic::Reformat(text, 0, false, false, false));
            peak = double(StatusKb("VmHWM:") - before) * 1024.0 / double(text.toUtf8().size());
        } else {
            benchmark::DoNotOptimize(XmlFormatterLogic::Reformat(text, 0, false, false, false));
        }
    }
    state.counters["peak_x_input"] = peak;
    SetBytes(state, text);
}

// Largest table the diff accepts (2,000 x 2,000 lines), and one empty side
// against the whole 50 MB.
void BM_TextDiffSquare(benchmark::State& state)
{
    const QStringList all = Lines().split('\n');
    const QString a = all.mid(0, 2000).join('\n');
    const QString b = all.mid(1000, 2000).join('\n');
    for (auto _ : state)
        benchmark::DoNotOptimize(TextDiff::Compare(a, b, state.range(0) != 0, state.range(0) != 0));
}

void BM_TextDiffOneSide(benchmark::State& state)
{
    // With one side empty there is nothing to match, so the whole text counts as a difference.
    for (auto _ : state)
        benchmark::DoNotOptimize(TextDiff::Compare(QString(), Lines(), false, false));
    SetBytes(state, Lines());
}

// Line Sort A-Z with dedupe (exact), the 50 MB log.
void BM_LineSortLog(benchmark::State& state)
{
    const QString& text = Log();
    const double before = RssMB();
    LineSort::Options o;
    o.dedupe = true;
    // Argument 0 compares exactly and 1 ignores case, in step with the plain and -f runs of GNU
    // sort.
    o.ignoreCase = state.range(0) != 0;
    o.order = LineSort::AToZ;
    for (auto _ : state)
        benchmark::DoNotOptimize(LineSort::Process(text, o));
    state.SetBytesProcessed(int64_t(state.iterations()) * LogUtf8().size());
    ReportMemory(state, before);
}

// The peer: GNU sort on the same log as a file, run as a command; its CPU
// (user + system, all its threads) is the time reported.
void BM_GnuSortLog(benchmark::State& state)
{
    const char* path = "/tmp/gearloft-sort-bench.log";
    {
        QFile f(QString::fromLatin1(path));
        // Writes the file only when its size differs from the log's. The inner block closes it,
        // and so flushes it, before sort reads it.
        if (f.size() != LogUtf8().size() && f.open(QIODevice::WriteOnly))
            f.write(LogUtf8());
    }
    long peakKB = 0;
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            // Sends the sorted output to /dev/null, so it does not mix with the benchmark report
            // on standard output.
            dup2(null, 1);
            // Makes sort compare plain bytes instead of using the user's locale. It is set after
            // the fork, so the benchmark's own environment is unchanged.
            setenv("LC_ALL", "C", 1);
            if (state.range(0))
                execlp("sort", "sort", "-f", "-u", path, static_cast<char*>(nullptr));
            else
                execlp("sort", "sort", "-u", path, static_cast<char*>(nullptr));
            // Reached only if sort could not be started. _exit skips the exit handlers and stream
            // buffers inherited from the parent, and 127 makes the check below fail.
            _exit(127);
        }
        int status = 0;
        rusage u{};
        // wait4 returns the usage of this one child, so other children and the benchmark process
        // stay out of the figures.
        wait4(pid, &status, 0, &u);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("sort did not run");
            // The range loop does not stop by itself after SkipWithError, so it has to be left
            // here.
            break;
        }
        // Adds up seconds and microseconds: 2 s and 300,000 user with 0 s and 200,000 system give
        // 2.5. UseManualTime in the registration makes this the reported time.
        state.SetIterationTime(double(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
                               + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6);
        // Keeps the largest peak of all runs, in KiB as Linux reports it.
        peakKB = std::max(peakKB, long(u.ru_maxrss));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * LogUtf8().size());
    state.counters["sort_peak_rss_MB"] = double(peakKB) / 1024.0;
}

// Case conversion of the 50 MB prose: UPPERCASE (11), camelCase (0), Title (8).
void BM_CaseProse(benchmark::State& state)
{
    const QString& text = Prose();
    const double before = RssMB();
    for (auto _ : state)
        benchmark::DoNotOptimize(CaseConverter::Convert(text, state.range(0)));
    state.SetBytesProcessed(int64_t(state.iterations()) * ProseUtf8().size());
    ReportMemory(state, before);
}

// The yardsticks: decoding the prose's UTF-8 into a QString, and a memcpy.
void BM_Utf8DecodeProse(benchmark::State& state)
{
    const QByteArray& bytes = ProseUtf8();
    const double before = RssMB();
    // Each iteration allocates and fills a new string, so the allocation is part of this
    // yardstick.
    for (auto _ : state)
        benchmark::DoNotOptimize(QString::fromUtf8(bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    ReportMemory(state, before);
}

void BM_MemcpyProse(benchmark::State& state)
{
    const QString& text = Prose();
    // Two bytes per UTF-16 unit. The contents need no initial value because each copy overwrites
    // the whole array.
    QByteArray copy(text.size() * 2, Qt::Uninitialized);
    for (auto _ : state) {
        std::memcpy(copy.data(), text.constData(), size_t(copy.size()));
        benchmark::DoNotOptimize(copy.data());
    }
    // The rate counts the prose's UTF-8 size, not the bytes copied, to match the other prose rows.
    state.SetBytesProcessed(int64_t(state.iterations()) * ProseUtf8().size());
}

} // namespace

// Rows run in this order within one process, so a peak_rss_MB figure also covers the work of the
// rows before it.
BENCHMARK(BM_LineSortLog)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GnuSortLog)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_CaseProse)->Arg(11)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Utf8DecodeProse)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MemcpyProse)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CaseConvertCamel)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CaseConvertTitle)->Unit(benchmark::kMillisecond)->Iterations(2);
// The arguments are order values passed straight to LineSort, so they must be kept in step with
// its numbering.
BENCHMARK(BM_LineSortDedupeAZ)->Arg(1)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RegExpRun)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StringInspect)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_XmlFormat)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_XmlFormatFlatPeak)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TextDiffSquare)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TextDiffOneSide)->Unit(benchmark::kMillisecond)->Iterations(2);

// Written out instead of BENCHMARK_MAIN so that a QCoreApplication exists for the whole run.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Must come before the run, as it reads options such as the filter from the command line and
    // removes them from argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
