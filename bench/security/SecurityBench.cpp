// Hash Generator and JWT Debugger engines on 50 MB of mixed text, and the
// Hash Generator on a 200 MiB file against OpenSSL's EVP digests.
#include "tools/security/HashLogic.h"
#include "tools/security/JwtLogic.h"
#include <QByteArray>
#include <QFile>
#include <QString>
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <cstdio>
#include <fstream>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// Measures HashLogic and JwtLogic next to OpenSSL's EVP digests, on shared inputs that are each
// built once, on first use, and then handed out by reference. MixedText feeds the in-memory rows,
// the JWT payload and the text blocks of BigFile, and BigData reads that file back into memory.
// Each benchmark fetches its input before its timed loop, so building it is not measured, and sets
// its rate and counters after the loop. The inputs live until the process ends, so memory figures
// depend on which rows ran before.
constexpr qsizetype kBytes = 50 * 1024 * 1024;

// Log-like lines mixing ASCII, accents, CJK, emoji and a few long lines.
const QByteArray& MixedText()
{
    static const QByteArray text = [] {
        const char* const pieces[] = {
            "2026-12-13T22:10:05Z INFO request id=8f3a user=ada path=/api/v1/items?page=2 status=200 ",
            "Grüße aus Köln, ça va très bien. ", "東京の天気は晴れです。", "🚀🔥 deploy finished ",
            "{\"id\": 42, \"name\": \"Zoë\", \"tags\": [\"a\", \"b\"], \"score\": 3.14} ",
        };
        // The fixed seed gives the same text in each run, which keeps results comparable between
        // runs.
        std::mt19937 rng(7);
        QByteArray out;
        out.reserve(kBytes + 4096);
        while (out.size() < kBytes) {
            // A first draw divisible by 20 gives 200 pieces; otherwise a second draw gives 1 to 4,
            // so 41 followed by 6 gives 1 + 2 = 3 pieces.
            const int n = rng() % 20 == 0 ? 200 : 1 + rng() % 4; // now and then a very long line
            for (int i = 0; i < n; ++i)
                out += pieces[rng() % 5];
            out += '\n';
        }
        // The loop stops at the first line end at or past kBytes, so the overshoot is cut off. The
        // cut counts bytes and may fall inside a multi-byte character.
        out.truncate(kBytes);
        return out;
    }();
    return text;
}

void ReportMemory(benchmark::State& state)
{
    // Linux gives ru_maxrss in KiB for the whole process since its start, so 51200 shows as 50,
    // and work done before this benchmark counts too.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}

// Resident memory now (peak memory is ru_maxrss; run one benchmark per
// process with --benchmark_filter to read it per row).
double RssMB()
{
    // The first two fields of statm are the total and the resident size, both in pages. Starting
    // from zero makes the result 0 when the file cannot be read.
    long pages = 0, resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// The position is the number that DenseRange(0, 5) passes as the argument. Another name also needs
// wider ranges, and larger arrays in BM_OpenSslFileSixDigests.
const char* const kEvpNames[] = {"MD5", "SHA1", "SHA2-256", "SHA2-512", "SHA3-256", "SHA3-512"};

// The peer: OpenSSL's EVP interface, as openssl dgst uses it.
QByteArray EvpDigest(const char* data, size_t size, int algorithm)
{
    // The fetched digest and the new context both belong to the caller, so each call must free the
    // two of them.
    EVP_MD* md = EVP_MD_fetch(nullptr, kEvpNames[algorithm], nullptr);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, md, nullptr);
    EVP_DigestUpdate(ctx, data, size);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx, out, &n);
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
    // Copies just the n bytes the digest filled, 32 for SHA2-256, out of the stack buffer, so the
    // result outlives this call.
    return QByteArray(reinterpret_cast<const char*>(out), int(n));
}

// A 200 MiB file: log lines, prose with accents and CJK, and blocks of
// random bytes, written once per run.
const QString& BigFile()
{
    static const QString path = [] {
        const QString p = QStringLiteral("/tmp/gearloft-hash-bench-200MiB.bin");
        constexpr qint64 size = 200LL * 1024 * 1024;
        // A file of exactly 209,715,200 bytes is reused without reading it. After a change to the
        // generator, delete the file or the old contents stay in use.
        if (QFile(p).size() == size)
            return p;
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        std::mt19937_64 rng(99);
        const QByteArray& text = MixedText();
        qint64 written = 0;
        // May start uninitialized because both branches below overwrite all 65,536 bytes before
        // the block is written.
        QByteArray block(1 << 16, Qt::Uninitialized);
        while (written < size) {
            // About one block in four is random bytes, made from 8,192 draws of 8 bytes; the
            // others are slices of the mixed text.
            if (rng() % 4 == 0) {
                for (qsizetype i = 0; i + 8 <= block.size(); i += 8) {
                    const quint64 v = rng();
                    memcpy(block.data() + i, &v, 8);
                }
            } else {
                // The offset stays below 52,428,800 - 65,536 = 52,363,264, so the copied slice
                // always ends inside the text.
                const qsizetype at = qsizetype(rng() % quint64(text.size() - block.size()));
                memcpy(block.data(), text.constData() + at, size_t(block.size()));
            }
            // The size is exactly 3,200 blocks now; the minimum matters once it is no longer a
            // multiple of the block size.
            const qint64 n = qMin<qint64>(block.size(), size - written);
            f.write(block.constData(), n);
            written += n;
        }
        return p;
    }();
    return path;
}

// Gearloft's file hashing: the six digests in one streaming pass.
void BM_FileSixDigests(benchmark::State& state)
{
    const QString& path = BigFile();
    const double before = RssMB();
    // Argument 0 passes an empty key and 1 a four-byte key, so the two rows show what a key adds
    // to the pass.
    const QByteArray key = state.range(0) ? QByteArray("Jefe") : QByteArray();
    rusage start{};
    // Taken after BigFile, so the CPU time spent on creating the file is not charged to the
    // digests.
    getrusage(RUSAGE_SELF, &start);
    for (auto _ : state) {
        const HashLogic::FileDigests r = HashLogic::DigestFile(path, key, false);
        if (!r.ok)
            state.SkipWithError(r.error.toStdString().c_str());
        benchmark::DoNotOptimize(r.digests);
    }
    rusage end{};
    getrusage(RUSAGE_SELF, &end);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    // All threads' CPU per pass: the work the six digests take together.
    state.counters["process_cpu_ms"] = (ms(end.ru_utime) + ms(end.ru_stime) - ms(start.ru_utime) - ms(start.ru_stime))
                                       / double(state.iterations());
    state.SetBytesProcessed(state.iterations() * 200LL * 1024 * 1024);
    ReportMemory(state);
    // Reported beside the peak so that the memory held before the first pass can be told apart
    // from what hashing added.
    state.counters["rss_before_MB"] = before;
}
// UseRealTime bases the rate on wall-clock time, because the main thread's CPU time leaves out
// other threads and waits for the file.
BENCHMARK(BM_FileSixDigests)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The peer over the same file: one digest per pass (as openssl dgst -ALG),
// read in 1 MiB pieces.
void BM_OpenSslFileDigest(benchmark::State& state)
{
    const QString& path = BigFile();
    const int algorithm = int(state.range(0));
    // Allocated once and reused by each pass, so the allocation is not timed. At 1,048,576 bytes,
    // the file takes 200 full reads.
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        EVP_MD* md = EVP_MD_fetch(nullptr, kEvpNames[algorithm], nullptr);
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestInit_ex(ctx, md, nullptr);
        FILE* f = std::fopen(path.toLocal8Bit().constData(), "rb");
        size_t got;
        // Only the bytes actually read are hashed, since a read may fill less than the buffer; a
        // count of 0 ends the pass.
        while ((got = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
            EVP_DigestUpdate(ctx, buffer.data(), got);
        std::fclose(f);
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        EVP_DigestFinal_ex(ctx, out, &n);
        EVP_MD_CTX_free(ctx);
        EVP_MD_free(md);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * 200LL * 1024 * 1024);
    state.SetLabel(kEvpNames[algorithm]);
    ReportMemory(state);
}
BENCHMARK(BM_OpenSslFileDigest)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The peer doing all six: one pass over the file, each 1 MiB piece fed to
// six EVP contexts in turn on one thread.
void BM_OpenSslFileSixDigests(benchmark::State& state)
{
    const QString& path = BigFile();
    std::vector<char> buffer(1 << 20);
    rusage start{};
    getrusage(RUSAGE_SELF, &start);
    for (auto _ : state) {
        EVP_MD* mds[6];
        EVP_MD_CTX* ctxs[6];
        for (int a = 0; a < 6; ++a) {
            mds[a] = EVP_MD_fetch(nullptr, kEvpNames[a], nullptr);
            ctxs[a] = EVP_MD_CTX_new();
            EVP_DigestInit_ex(ctxs[a], mds[a], nullptr);
        }
        FILE* f = std::fopen(path.toLocal8Bit().constData(), "rb");
        size_t got;
        // All six contexts must take the piece before the next read, which overwrites the buffer.
        while ((got = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
            for (EVP_MD_CTX* ctx : ctxs)
                EVP_DigestUpdate(ctx, buffer.data(), got);
        std::fclose(f);
        // Contexts are finished and freed within the pass, so the next one starts six digests
        // afresh.
        for (int a = 0; a < 6; ++a) {
            unsigned char out[EVP_MAX_MD_SIZE];
            unsigned int n = 0;
            EVP_DigestFinal_ex(ctxs[a], out, &n);
            benchmark::DoNotOptimize(out);
            EVP_MD_CTX_free(ctxs[a]);
            EVP_MD_free(mds[a]);
        }
    }
    rusage end{};
    getrusage(RUSAGE_SELF, &end);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    // Sums user and system time and divides by the passes: 6,000 ms over three passes reads as
    // 2,000.
    state.counters["process_cpu_ms"] = (ms(end.ru_utime) + ms(end.ru_stime) - ms(start.ru_utime) - ms(start.ru_stime))
                                       / double(state.iterations());
    state.SetBytesProcessed(state.iterations() * 200LL * 1024 * 1024);
    ReportMemory(state);
}
BENCHMARK(BM_OpenSslFileSixDigests)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Gearloft's single digest over 200 MiB in memory, against EVP on the same bytes.
const QByteArray& BigData()
{
    static const QByteArray data = [] {
        // Calling BigFile here creates the file if needed, so the order in which benchmarks run
        // does not matter.
        QFile f(BigFile());
        f.open(QIODevice::ReadOnly);
        QByteArray bytes = f.readAll();
        // One untimed pass: the first pass over fresh pages runs slower for
        // whichever side would come first.
        EvpDigest(bytes.constData(), size_t(bytes.size()), 0);
        return bytes;
    }();
    return data;
}

void BM_OneDigest200MiB(benchmark::State& state)
{
    const QByteArray& data = BigData();
    // The label below comes from this same value, so rows should be paired with the EVP ones by
    // label, not by number.
    const auto algorithm = static_cast<HashLogic::Algorithm>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(HashLogic::DigestOf(data, algorithm, {}, false));
    state.SetBytesProcessed(state.iterations() * data.size());
    state.SetLabel(HashLogic::AlgorithmLabel(algorithm).toStdString());
}
BENCHMARK(BM_OneDigest200MiB)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each call to EvpDigest also fetches the digest and sets up a context, a small fixed cost next to
// hashing 200 MiB.
void BM_OpenSslOneDigest200MiB(benchmark::State& state)
{
    const QByteArray& data = BigData();
    const int algorithm = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(EvpDigest(data.constData(), size_t(data.size()), algorithm));
    state.SetBytesProcessed(state.iterations() * data.size());
    state.SetLabel(kEvpNames[algorithm]);
}
BENCHMARK(BM_OpenSslOneDigest200MiB)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SixDigests(benchmark::State& state)
{
    const QByteArray& data = MixedText();
    const QByteArray key = state.range(0) ? QByteArray("Jefe") : QByteArray();
    for (auto _ : state)
        benchmark::DoNotOptimize(HashLogic::DigestAll(data, key, false));
    state.SetBytesProcessed(state.iterations() * data.size());
    ReportMemory(state);
}
BENCHMARK(BM_SixDigests)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneDigest(benchmark::State& state)
{
    const QByteArray& data = MixedText();
    const auto algorithm = static_cast<HashLogic::Algorithm>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(HashLogic::DigestOf(data, algorithm, {}, false));
    state.SetBytesProcessed(state.iterations() * data.size());
    state.SetLabel(HashLogic::AlgorithmLabel(algorithm).toStdString());
}
BENCHMARK(BM_OneDigest)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// A token whose payload is a 50 MB JSON object of mixed strings.
void BM_JwtDecode(benchmark::State& state)
{
    QByteArray payload = "{\"sub\":\"1234567890\",\"iat\":1700000000,\"exp\":1900000000,\"log\":[";
    const QByteArray& text = MixedText();
    // Each 100-byte piece adds 103 bytes with its quotes and comma. The payload therefore reaches
    // kBytes after some 509,000 pieces, before the text's 524,288 run out.
    for (qsizetype at = 0; at + 100 < text.size() && payload.size() < kBytes; at += 100) {
        QByteArray piece = text.mid(at, 100);
        // These characters would end or break a JSON string. Each is replaced by one byte, so the
        // piece keeps its length.
        piece.replace('\\', ' ').replace('"', '\'').replace('\n', ' ');
        payload += '"' + piece + "\",";
    }
    // Drops the comma after the last piece, which JSON does not allow before the closing bracket.
    payload.chop(1);
    payload += "]}";
    const QByteArray header = R"({"alg":"HS256","typ":"JWT"})";
    // The compact JWT form uses the URL alphabet without padding. Its output is ASCII, so
    // fromLatin1 below loses nothing and the token's length equals its byte count.
    const auto b64 = [](const QByteArray& b) {
        return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    const QString token = QString::fromLatin1(b64(header) + '.' + b64(payload) + ".sig");
    for (auto _ : state) {
        // The last argument equals the payload's iat and lies before its exp. A constant in place
        // of the clock keeps the input the same on any day.
        const JwtLogic::Result r = JwtLogic::Decode(token, QStringLiteral("secret"), 1700000000);
        benchmark::DoNotOptimize(r.payload.size());
    }
    state.SetBytesProcessed(state.iterations() * token.size());
    ReportMemory(state);
}
BENCHMARK(BM_JwtDecode)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

// Stands outside the unnamed namespace because it defines main, which must be a global function.
BENCHMARK_MAIN();
