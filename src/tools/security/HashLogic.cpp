#include "tools/security/HashLogic.h"
#include "common/FileIO.h"
#include "common/Format.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace HashLogic {

namespace {

const char* OpenSslName(Algorithm algorithm)
{
    switch (algorithm) {
    case Md5: return "MD5";
    case Sha1: return "SHA1";
    case Sha256: return "SHA2-256";
    case Sha512: return "SHA2-512";
    case Sha3_256: return "SHA3-256";
    case Sha3_512: return "SHA3-512";
    }
    return "MD5";
}

// Fetched once: an implicit fetch per digest would cost more than hashing a
// short text.
const EVP_MD* Md(Algorithm algorithm)
{
    static const std::array<EVP_MD*, AlgorithmCount> mds = [] {
        std::array<EVP_MD*, AlgorithmCount> m{};
        for (int a = 0; a < AlgorithmCount; ++a)
            m[a] = EVP_MD_fetch(nullptr, OpenSslName(static_cast<Algorithm>(a)), nullptr);
        return m;
    }();
    return mds[algorithm];
}

EVP_MAC* HmacMac()
{
    static EVP_MAC* const mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return mac;
}

QString Hex(const unsigned char* digest, size_t length, bool upper)
{
    const char* const digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    QString hex(qsizetype(length * 2), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(hex.data());
    for (size_t i = 0; i < length; ++i) {
        *o++ = char16_t(digits[digest[i] >> 4]);
        *o++ = char16_t(digits[digest[i] & 15]);
    }
    return hex;
}

// One running digest or HMAC on libcrypto.
class Hasher {
public:
    Hasher(Algorithm algorithm, const QByteArray& key)
    {
        bool ok;
        if (key.isEmpty()) {
            mMd = EVP_MD_CTX_new();
            ok = mMd && Md(algorithm) && EVP_DigestInit_ex(mMd, Md(algorithm), nullptr) == 1;
        } else {
            mMac = HmacMac() ? EVP_MAC_CTX_new(HmacMac()) : nullptr;
            OSSL_PARAM params[] = {
                OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(OpenSslName(algorithm)), 0),
                OSSL_PARAM_construct_end()};
            ok = mMac
                 && EVP_MAC_init(mMac, reinterpret_cast<const unsigned char*>(key.constData()), size_t(key.size()), params)
                        == 1;
        }
        if (!ok) {
            Free();
            throw std::runtime_error("The cryptography library has no " + std::string(OpenSslName(algorithm)));
        }
    }
    ~Hasher() { Free(); }
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;

    void Add(const char* data, qsizetype length)
    {
        if (length <= 0)
            return;
        if (mMd)
            EVP_DigestUpdate(mMd, data, size_t(length));
        else
            EVP_MAC_update(mMac, reinterpret_cast<const unsigned char*>(data), size_t(length));
    }

    QString Result(bool upper)
    {
        unsigned char out[EVP_MAX_MD_SIZE];
        size_t length = 0;
        if (mMd) {
            unsigned int n = 0;
            EVP_DigestFinal_ex(mMd, out, &n);
            length = n;
        } else {
            EVP_MAC_final(mMac, out, &length, sizeof out);
        }
        return Hex(out, length, upper);
    }

private:
    void Free()
    {
        EVP_MD_CTX_free(mMd);
        EVP_MAC_CTX_free(mMac);
        mMd = nullptr;
        mMac = nullptr;
    }

    EVP_MD_CTX* mMd = nullptr;
    EVP_MAC_CTX* mMac = nullptr;
};

constexpr qsizetype SliceBytes = 1 << 20;
// Below this the threads cost more than they give.
constexpr qint64 ThreadedBytes = 4 << 20;
constexpr int RingSlots = 8;

// A run of bytes to hash; it stays valid until every hasher has taken it.
struct Chunk {
    const char* data = nullptr;
    qsizetype size = 0;
};

// Where the bytes come from: memory or a file being read.
class ChunkSource {
public:
    virtual ~ChunkSource() = default;
    // The next chunk, possibly read into buffer (SliceBytes long). False at the
    // end or on an error.
    virtual bool Next(Chunk& chunk, char* buffer) = 0;
};

class MemorySource : public ChunkSource {
public:
    explicit MemorySource(const QByteArray& data) : mData(data) {}
    bool Next(Chunk& chunk, char*) override
    {
        if (mAt >= mData.size())
            return false;
        chunk.data = mData.constData() + mAt;
        chunk.size = qMin(SliceBytes, mData.size() - mAt);
        mAt += chunk.size;
        return true;
    }

private:
    const QByteArray& mData;
    qsizetype mAt = 0;
};

class Hashers {
public:
    explicit Hashers(const QByteArray& key)
    {
        for (int a = 0; a < AlgorithmCount; ++a)
            mHashers[a] = std::make_unique<Hasher>(static_cast<Algorithm>(a), key);
    }
    Hasher& operator[](int a) { return *mHashers[a]; }
    QStringList Results(bool upper)
    {
        QStringList out;
        for (int a = 0; a < AlgorithmCount; ++a)
            out.append(mHashers[a]->Result(upper));
        return out;
    }

private:
    std::array<std::unique_ptr<Hasher>, AlgorithmCount> mHashers;
};

bool Cancelled(const std::atomic_bool* cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

// The digests split over threads, heaviest first onto the least loaded, by
// their rough cost per byte.
std::vector<std::vector<int>> Groups(int threads)
{
    static const int cost[AlgorithmCount] = {20, 8, 8, 14, 24, 44};
    std::array<int, AlgorithmCount> order{0, 1, 2, 3, 4, 5};
    std::sort(order.begin(), order.end(), [](int x, int y) { return cost[x] > cost[y]; });
    std::vector<std::vector<int>> groups(static_cast<size_t>(threads));
    std::vector<int> load(static_cast<size_t>(threads), 0);
    for (int a : order) {
        const size_t g = size_t(std::min_element(load.begin(), load.end()) - load.begin());
        groups[g].push_back(a);
        load[g] += cost[a];
    }
    return groups;
}

// Feeds every chunk of source to all six hashers, once. With threads, one
// reader fills a small ring of buffers and each worker hashes every chunk for
// its own digests, so the data is read once whatever the digest count.
// False when cancelled (or the source stopped early: it keeps its reason).
bool RunPass(Hashers& hashers, ChunkSource& source, bool threaded, const std::atomic_bool* cancel)
{
    const int threads = threaded ? std::min<int>(AlgorithmCount, int(std::thread::hardware_concurrency())) : 1;
    if (threads <= 1) {
        std::vector<char> buffer(static_cast<size_t>(SliceBytes));
        Chunk chunk;
        for (;;) {
            if (Cancelled(cancel))
                return false;
            if (!source.Next(chunk, buffer.data()))
                return true;
            for (int a = 0; a < AlgorithmCount; ++a)
                hashers[a].Add(chunk.data, chunk.size);
        }
    }

    const std::vector<std::vector<int>> groups = Groups(threads);
    std::vector<char> buffers(size_t(SliceBytes) * RingSlots);
    std::array<Chunk, RingSlots> ring;
    std::mutex mutex;
    std::condition_variable ready; // a chunk was published, or the run ends
    std::condition_variable freed; // a worker finished a chunk
    qint64 produced = 0;
    bool done = false;
    bool stop = false;
    std::vector<qint64> consumed(static_cast<size_t>(threads), 0);

    std::vector<std::thread> workers;
    workers.reserve(size_t(threads));
    for (int w = 0; w < threads; ++w) {
        workers.emplace_back([&, w] {
            for (qint64 k = 0;; ++k) {
                Chunk chunk;
                {
                    std::unique_lock lock(mutex);
                    ready.wait(lock, [&] { return stop || done || produced > k; });
                    if (stop || produced <= k)
                        return;
                    chunk = ring[size_t(k % RingSlots)];
                }
                for (int a : groups[size_t(w)])
                    hashers[a].Add(chunk.data, chunk.size);
                {
                    std::lock_guard lock(mutex);
                    consumed[size_t(w)] = k + 1;
                }
                freed.notify_one();
            }
        });
    }

    bool complete = true;
    for (qint64 k = 0;; ++k) {
        const size_t slot = size_t(k % RingSlots);
        {
            // The slot is reused once every worker is past its last chunk.
            std::unique_lock lock(mutex);
            freed.wait(lock, [&] { return *std::min_element(consumed.begin(), consumed.end()) > k - RingSlots; });
        }
        bool more = false;
        Chunk chunk;
        if (Cancelled(cancel))
            complete = false;
        else
            more = source.Next(chunk, buffers.data() + slot * size_t(SliceBytes));
        std::lock_guard lock(mutex);
        if (!complete) {
            stop = true;
        } else if (!more) {
            done = true;
        } else {
            ring[slot] = chunk;
            produced = k + 1;
        }
        ready.notify_all();
        if (stop || done)
            break;
    }
    for (std::thread& t : workers)
        t.join();
    return complete && !Cancelled(cancel);
}

// A file read in slices, with the same refusals as ReadFile.
class FileSource : public ChunkSource {
public:
    FileSource(QFile& file, qint64 maxBytes, const std::atomic_bool* cancel, qint64 keepBytes, QByteArray* keep)
        : mFile(file), mMaxBytes(maxBytes), mCancel(cancel), mKeepBytes(keepBytes), mKeep(keep)
    {
    }
    bool Next(Chunk& chunk, char* buffer) override
    {
        if (!mError.isEmpty())
            return false;
        if (Cancelled(mCancel)) {
            mError = QStringLiteral("Could not read the file: cancelled");
            return false;
        }
        const qint64 got = mFile.read(buffer, SliceBytes);
        if (got < 0) {
            mError = QStringLiteral("Could not read the file: ") + mFile.errorString();
            return false;
        }
        if (got == 0)
            return false;
        // Past the limit, whatever the size said at the start.
        if (mTotal + got > mMaxBytes) {
            mError = TooLarge(mMaxBytes);
            return false;
        }
        mTotal += got;
        if (mKeep) {
            if (mTotal <= mKeepBytes)
                mKeep->append(buffer, got);
            else
                mKeep->clear();
        }
        chunk.data = buffer;
        chunk.size = got;
        return true;
    }
    static QString TooLarge(qint64 maxBytes)
    {
        return QStringLiteral("That file is too large (the limit is %1 MB).").arg(maxBytes / 1048576);
    }
    qint64 Total() const { return mTotal; }
    const QString& Error() const { return mError; }

private:
    QFile& mFile;
    qint64 mMaxBytes;
    const std::atomic_bool* mCancel;
    qint64 mKeepBytes;
    QByteArray* mKeep;
    qint64 mTotal = 0;
    QString mError;
};

// Opens path for reading, or says why not.
bool OpenChecked(QFile& file, const QFileInfo& info, qint64 maxBytes, QString& error)
{
    if (info.isDir()) {
        error = QStringLiteral("That is a folder, not a file.");
        return false;
    }
    // A pipe would hold the reading thread for ever, a device never end.
    if (const QString why = Gearloft::NonRegularFileReason(info.filePath()); !why.isEmpty()) {
        error = why;
        return false;
    }
    if (info.exists() && info.size() > maxBytes) {
        error = FileSource::TooLarge(maxBytes);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Could not read the file: ") + file.errorString();
        return false;
    }
    return true;
}

// A regular file that ended before its reported size was cut short.
QString ShortFileError(const QFile& file, qint64 reported, qint64 total)
{
    if (!file.isSequential() && reported > 0 && total < reported)
        return QStringLiteral("Could not read the file: it ended after %1 of %2 bytes.")
            .arg(Gearloft::FormatCount(total), Gearloft::FormatCount(reported));
    return {};
}

} // namespace

QString AlgorithmLabel(Algorithm algorithm)
{
    static const char* const labels[AlgorithmCount] = {"MD5", "SHA-1", "SHA-256", "SHA-512", "SHA3-256", "SHA3-512"};
    return QString::fromLatin1(labels[algorithm]);
}

QString DigestOf(const QByteArray& data, Algorithm algorithm, const QByteArray& key, bool upper)
{
    Hasher hasher(algorithm, key);
    hasher.Add(data.constData(), data.size());
    return hasher.Result(upper);
}

QStringList DigestAll(const QByteArray& data, const QByteArray& key, bool upper, const std::atomic_bool* cancel)
{
    Hashers hashers(key);
    MemorySource source(data);
    if (!RunPass(hashers, source, data.size() >= ThreadedBytes, cancel))
        return {};
    return hashers.Results(upper);
}

QString TextStatus(qint64 byteCount, bool hmac)
{
    QString s = Gearloft::FormatCount(byteCount) + QStringLiteral(" bytes of text");
    if (hmac)
        s += QStringLiteral(" (HMAC)");
    return s;
}

QString FileStatus(const QString& fileName, qint64 byteCount)
{
    return QStringLiteral("Hashing the file ") + fileName + QStringLiteral(" (") + Gearloft::FormatCount(byteCount)
        + QStringLiteral(" bytes). Edit the input text to go back to text.");
}

FileRead ReadFile(const QString& path, qint64 maxBytes, const std::atomic_bool* cancel)
{
    FileRead r;
    const QFileInfo info(path);
    r.fileName = info.fileName();
    QFile file(path);
    if (!OpenChecked(file, info, maxBytes, r.error))
        return r;
    const qint64 reported = file.size();
    QByteArray data;
    data.reserve(qBound<qint64>(0, reported, maxBytes));
    FileSource source(file, maxBytes, cancel, 0, nullptr);
    QByteArray chunkBuffer(SliceBytes, Qt::Uninitialized);
    Chunk chunk;
    while (source.Next(chunk, chunkBuffer.data()))
        data.append(chunk.data, chunk.size);
    if (!source.Error().isEmpty()) {
        r.error = source.Error();
        return r;
    }
    r.error = ShortFileError(file, reported, data.size());
    if (!r.error.isEmpty())
        return r;
    r.ok = true;
    r.data = std::move(data);
    return r;
}

FileDigests DigestFile(const QString& path, const QByteArray& key, bool upper, qint64 maxBytes,
                       const std::atomic_bool* cancel, qint64 keepBytes)
{
    FileDigests r;
    const QFileInfo info(path);
    r.fileName = info.fileName();
    QFile file(path);
    if (!OpenChecked(file, info, maxBytes, r.error))
        return r;
    const qint64 reported = file.size();
    Hashers hashers(key);
    QByteArray kept;
    FileSource source(file, maxBytes, cancel, keepBytes, keepBytes > 0 ? &kept : nullptr);
    const bool complete = RunPass(hashers, source, reported >= ThreadedBytes, cancel);
    if (!source.Error().isEmpty()) {
        r.error = source.Error();
        return r;
    }
    if (!complete) {
        r.error = QStringLiteral("Could not read the file: cancelled");
        return r;
    }
    r.error = ShortFileError(file, reported, source.Total());
    if (!r.error.isEmpty())
        return r;
    r.ok = true;
    r.byteCount = source.Total();
    r.digests = hashers.Results(upper);
    r.data = std::move(kept);
    return r;
}

} // namespace HashLogic
