// The encoding engines on 50 MB of mixed text: prose with accents and
// emoji, URLs with queries, HTML, code with quotes, tabs and backslashes.
#include "tools/encoding/Base64Logic.h"
#include "tools/encoding/BackslashEscapeLogic.h"
#include "tools/encoding/barcode/BarcodeImage.h"
#include "tools/encoding/HtmlEntityLogic.h"
#include "tools/encoding/URLToolsLogic.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// 50 x 1024 x 1024. It is the UTF-8 size the generated text aims for and also the amount Report
// counts per iteration, whatever the real input of a row is.
constexpr qsizetype TargetBytes = 52428800;

const QString& MixedText()
{
    static const QString text = [] {
        const QString lines[] = {
            QStringLiteral("Caf\u00E9 cr\u00E8me br\u00FBl\u00E9e costs \u20AC5 \u2014 \u00A9 2026 "),
            QStringLiteral("https://user@example.com:8080/a/b%20c?q=gearloft&lang=en&x=1+2#top "),
            QStringLiteral("<p class=\"note\">fish &amp; chips &lt; 5 &#233;</p> "),
            QStringLiteral("printf(\"%s\\t%d\\n\", name, 'x'); // C:\\temp\\notes.txt "),
            QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442 \u4E16\u754C ") + QString::fromUcs4(U"\U0001F44B\U0001F600", 2),
            QString(180, QLatin1Char('a')) + QStringLiteral(" a long line of plain ASCII text;"),
        };
        QString s;
        // This reserves UTF-16 units while the loop below counts UTF-8 bytes. The accented,
        // Cyrillic, Chinese and emoji characters take more bytes than units, so the finished
        // string fits without growing.
        s.reserve(TargetBytes);
        qsizetype bytes = 0;
        for (int i = 0; bytes < TargetBytes; ++i) {
            const QString& l = lines[i % 6];
            s += l;
            s += (i % 7 == 6) ? QStringLiteral("\r\n") : QStringLiteral("\n");
            bytes += l.toUtf8().size() + 1;
        }
        return s;
    }();
    return text;
}

// Adds the shared counters after a timing loop. The rate is based on TargetBytes for encoding and
// decoding alike, so rows compare by the plain text they stand for, not by the size of their
// encoded input.
void Report(benchmark::State& state, qsizetype outputChars)
{
    state.SetBytesProcessed(state.iterations() * TargetBytes);
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux gives ru_maxrss in KiB, so dividing by 1024 yields MiB. It is a high-water mark for
    // the whole process and never falls, so a row also shows the peak of its own setup and of rows
    // run earlier.
    state.counters["peak_rss_MB"] = double(u.ru_maxrss) / 1024.0;
    state.counters["output_Mchars"] = double(outputChars) / 1e6;
}

// Resident memory now, to set against peak_rss_MB (run one row per process).
double RssMB()
{
    // The first two fields of statm are total and resident size, both in pages. With 4096-byte
    // pages, 25,600 resident pages give 100 MB. If the file cannot be read, the result is 0.
    long pages = 0, resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

void BM_Base64Encode(benchmark::State& state)
{
    MixedText(); // built once, outside the timing
    // Must be read after the text exists, so that the input counts as memory already held.
    // Otherwise the difference from peak_rss_MB would include building it.
    const double before = RssMB();
    qsizetype n = 0;
    for (auto _ : state) {
        auto r = Base64Logic::Convert(MixedText(), Base64Logic::Encode, false);
        n = r.output.size();
        benchmark::DoNotOptimize(r);
    }
    Report(state, n);
    state.counters["rss_before_MB"] = before;
}

void BM_Base64Decode(benchmark::State& state)
{
    // The input is encoded once, before the baseline is read and the loop starts, so the timing
    // covers decoding alone.
    const QString encoded = Base64Logic::Convert(MixedText(), Base64Logic::Encode, false).output;
    MixedText(); // built once, outside the timing
    const double before = RssMB();
    qsizetype n = 0;
    for (auto _ : state) {
        auto r = Base64Logic::Convert(encoded, Base64Logic::Decode, false);
        n = r.output.size();
        benchmark::DoNotOptimize(r);
    }
    Report(state, n);
    state.counters["rss_before_MB"] = before;
}

// The peer: OpenSSL's EVP_EncodeBlock / EVP_DecodeBlock on the same text's
// UTF-8 bytes (bytes in, bytes out: no text conversion on either side).
void BM_OpenSslBase64Encode(benchmark::State& state)
{
    const QByteArray bytes = MixedText().toUtf8();
    const double before = RssMB();
    QByteArray out;
    for (auto _ : state) {
        // Base64 writes 4 characters for every 3 bytes begun, and EVP_EncodeBlock adds a
        // terminating NUL: 10 input bytes need 16 + 1 = 17. The size is set again in each
        // iteration because the truncate below shortened the array.
        out.resize((bytes.size() + 2) / 3 * 4 + 1);
        const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
        // The returned length leaves out the NUL, so this cuts the array back to the Base64 text
        // itself.
        out.truncate(n);
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, out.size());
    state.counters["rss_before_MB"] = before;
}

void BM_OpenSslBase64Decode(benchmark::State& state)
{
    // toBase64 by default pads to a multiple of four and inserts no line breaks, so the length
    // divides evenly by 4 below.
    const QByteArray encoded = MixedText().toUtf8().toBase64();
    const double before = RssMB();
    QByteArray out;
    for (auto _ : state) {
        // Every 4 characters become 3 bytes, so 16 characters need 12. EVP_DecodeBlock writes
        // padding as zero bytes and includes them in its count, so the buffer must have room for
        // the full groups.
        out.resize(encoded.size() / 4 * 3);
        const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(encoded.constData()), int(encoded.size()));
        benchmark::DoNotOptimize(n);
    }
    Report(state, out.size());
    state.counters["rss_before_MB"] = before;
}

void BM_UrlEncode(benchmark::State& state)
{
    MixedText(); // built once, outside the timing
    qsizetype n = 0;
    for (auto _ : state) {
        // The registered arguments 0 and 1 become false and true here, giving one row for each
        // setting of the flag.
        auto r = URLToolsLogic::Convert(MixedText(), URLToolsLogic::Encode, state.range(0) != 0, false);
        n = r.output.size();
        benchmark::DoNotOptimize(r);
    }
    Report(state, n);
}

void BM_UrlDecode(benchmark::State& state)
{
    const QString encoded = URLToolsLogic::Convert(MixedText(), URLToolsLogic::Encode, true, false).output;
    MixedText(); // built once, outside the timing
    qsizetype n = 0;
    for (auto _ : state) {
        auto r = URLToolsLogic::Convert(encoded, URLToolsLogic::Decode, false, true);
        n = r.output.size();
        benchmark::DoNotOptimize(r);
    }
    Report(state, n);
}

void BM_UrlParse(benchmark::State& state)
{
    // One huge URL: a long path and a query of many parameters.
    QString url = QStringLiteral("https://user@example.com:8080/");
    // The size is counted in UTF-16 units. The path fills the first half and the query the rest,
    // each overshooting by less than one piece.
    while (url.size() < TargetBytes / 2)
        url += QStringLiteral("seg%20\u00E9/");
    // The question mark has to come between the two loops: it ends the path, and what follows is
    // read as the query.
    url += QLatin1Char('?');
    while (url.size() < TargetBytes)
        url += QStringLiteral("key%20a=value+b%C3%A9&");
    MixedText(); // built once, outside the timing
    qsizetype n = 0;
    for (auto _ : state) {
        auto r = URLToolsLogic::Convert(url, URLToolsLogic::Parse, false, false);
        n = r.output.size();
        benchmark::DoNotOptimize(r);
    }
    Report(state, n);
}

void BM_HtmlEncode(benchmark::State& state)
{
    MixedText(); // built once, outside the timing
    qsizetype n = 0;
    for (auto _ : state) {
        // DenseRange(0, 3) runs this once for each mode from 0 to 3, all on the same text.
        auto r = HtmlEntityLogic::Convert(MixedText(), HtmlEntityLogic::Encode, int(state.range(0)));
        n = r.output.size();
        benchmark::DoNotOptimize(r);
    }
    Report(state, n);
}

void BM_HtmlDecode(benchmark::State& state)
{
    // The input is made with mode 1 only, so the single decode row does not depend on the argument
    // that varies the encode rows.
    const QString encoded = HtmlEntityLogic::Convert(MixedText(), HtmlEntityLogic::Encode, 1).output;
    MixedText(); // built once, outside the timing
    qsizetype n = 0;
    for (auto _ : state) {
        auto r = HtmlEntityLogic::Convert(encoded, HtmlEntityLogic::Decode, 0);
        n = r.output.size();
        benchmark::DoNotOptimize(r);
    }
    Report(state, n);
}

void BM_BackslashEscape(benchmark::State& state)
{
    MixedText(); // built once, outside the timing
    qsizetype n = 0;
    for (auto _ : state) {
        // DenseRange(0, 5) gives six rows, one for each value passed here. The other flags stay
        // fixed so that rows differ in this one setting.
        auto r = BackslashEscapeLogic::Convert(MixedText(), BackslashEscapeLogic::Escape, int(state.range(0)), true, true);
        n = r.output.size();
        benchmark::DoNotOptimize(r);
    }
    Report(state, n);
}

void BM_BackslashUnescape(benchmark::State& state)
{
    const QString escaped = BackslashEscapeLogic::Convert(MixedText(), BackslashEscapeLogic::Escape, 0, true, false).output;
    MixedText(); // built once, outside the timing
    qsizetype n = 0;
    for (auto _ : state) {
        auto r = BackslashEscapeLogic::Convert(escaped, BackslashEscapeLogic::Unescape, 0, false, false);
        n = r.output.size();
        benchmark::DoNotOptimize(r);
    }
    Report(state, n);
}

void BM_BarcodeMakeAndRead(benchmark::State& state)
{
    // The largest QR code the preview accepts, drawn at the largest export size.
    const QString text = MixedText().left(state.range(0));
    for (auto _ : state) {
        // Drawing and reading back both sit inside the loop, so the time is their sum. Report is
        // not called, as the input is a short prefix and not the 50 MB text.
        const QImage image = BarcodeImage::Image(text, 1024, 1024, BarcodeImage::QRCode);
        benchmark::DoNotOptimize(BarcodeImage::FromImage(image));
    }
}

} // namespace

// The iteration count is fixed at three because one pass over this much text is slow. Without it
// the library would choose the count itself from trial runs.
BENCHMARK(BM_Base64Encode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenSslBase64Encode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenSslBase64Decode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UrlEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UrlDecode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UrlParse)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HtmlEncode)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HtmlDecode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BackslashEscape)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BackslashUnescape)->Unit(benchmark::kMillisecond)->Iterations(3);
// The arguments are text lengths in UTF-16 units. These runs are short, so the library is left to
// choose the iteration count.
BENCHMARK(BM_BarcodeMakeAndRead)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
