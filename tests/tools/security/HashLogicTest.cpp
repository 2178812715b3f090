/*
 * Tests the digests and HMACs of HashLogic and its reading of files. Expected values come from the
 * table in HashVectors.inc, from the openssl command when it is installed, and from the in-memory
 * functions, against which the streaming DigestFile is compared. An empty key means a plain
 * digest, a non-empty one an HMAC. The digest lists are indexed by the Algorithm value, so the
 * name tables here must keep the order of that enum.
 */
#include "tools/security/HashLogic.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace HashLogic;

namespace {
// One row of HashVectors.inc. The fields are C strings, so a text or key ends at its first NUL,
// and hex is in lower case, since it is compared unchanged with the lower-case digest.
struct Vector { const char* text; const char* key; const char* alg; const char* hex; };
const Vector kVectors[] = {
#include "HashVectors.inc"
};

// The position in names becomes the Algorithm value, so names needs AlgorithmCount entries in the
// enum's order. An unknown name fails the test but still returns a value, which lets the remaining
// rows run.
Algorithm FromName(const QString& name)
{
    static const char* const names[] = {"md5", "sha1", "sha256", "sha512", "sha3-256", "sha3-512"};
    for (int i = 0; i < AlgorithmCount; ++i)
        if (name == QLatin1String(names[i]))
            return static_cast<Algorithm>(i);
    ADD_FAILURE() << name.toStdString();
    return Md5;
}

// EXPECT rather than ASSERT, because a fatal ASSERT needs a function that returns void. The QFile
// closes on return, so the bytes are written out before the caller opens the path.
QString WriteFile(const QTemporaryDir& dir, const char* name, const QByteArray& data)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    return path;
}
} // namespace

// Digests and HMACs against openssl, keys shorter and longer than each block.
TEST(HashLogic, MatchesOpenssl)
{
    for (const Vector& v : kVectors) {
        const QByteArray text(v.text);
        const QByteArray key(v.key);
        const Algorithm a = FromName(QString::fromLatin1(v.alg));
        EXPECT_EQ(DigestOf(text, a, key, false), QString::fromLatin1(v.hex)) << v.alg << " key " << v.key << " text " << v.text;
        EXPECT_EQ(DigestOf(text, a, key, true), QString::fromLatin1(v.hex).toUpper());
    }
}

TEST(HashLogic, DigestAllMatchesSingleDigestsAndCancels)
{
    const QByteArray data = QByteArray("\xc3\xa9 mixed \n line ").repeated(300000); // > several slices
    const QStringList all = DigestAll(data, "Jefe", false);
    ASSERT_EQ(all.size(), AlgorithmCount);
    for (int a = 0; a < AlgorithmCount; ++a)
        EXPECT_EQ(all[a], DigestOf(data, static_cast<Algorithm>(a), "Jefe", false));
    // The MD5 of no bytes, which shows that empty data is hashed and that an empty key does not
    // make an HMAC. value(0) gives an empty string instead of asserting if the list is empty.
    EXPECT_EQ(DigestAll({}, {}, false).value(0), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    // The flag is set before the call, so the outcome does not depend on timing.
    std::atomic_bool cancel{true};
    EXPECT_TRUE(DigestAll(data, {}, false, &cancel).isEmpty());
}

TEST(HashLogic, StatusTexts)
{
    EXPECT_EQ(TextStatus(0, false), QStringLiteral("0 bytes of text"));
    EXPECT_EQ(TextStatus(16, false), QStringLiteral("16 bytes of text"));
    EXPECT_EQ(TextStatus(1234, true), QStringLiteral("1,234 bytes of text (HMAC)"));
    EXPECT_EQ(FileStatus(QStringLiteral("a.bin"), 209715200),
              QStringLiteral("Hashing the file a.bin (209,715,200 bytes). Edit the input text to go back to text."));
    EXPECT_EQ(QString::fromUtf8("\u00e9").toUtf8().size(), 2);
}

TEST(HashLogic, ReadFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The limit is inclusive: 100 bytes pass a limit of 100 and 101 do not. The message gives the
    // limit in whole megabytes, so 100 bytes appear as 0 MB.
    const struct { QByteArray data; qint64 limit; bool ok; const char* error; } cases[] = {
        {QByteArray(), 100, true, ""},
        {QByteArray("hello"), 100, true, ""},
        {QByteArray(100, 'x'), 100, true, ""},
        {QByteArray(101, 'x'), 100, false, "That file is too large (the limit is 0 MB)."},
        {QByteArray(3 << 20, 'y'), 3 << 20, true, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = WriteFile(dir, QByteArray("f" + QByteArray::number(n++) + ".bin").constData(), c.data);
        const FileRead r = ReadFile(path, c.limit);
        EXPECT_EQ(r.ok, c.ok) << n;
        if (c.ok)
            EXPECT_EQ(r.data, c.data);
        else
            EXPECT_EQ(r.error, QString::fromLatin1(c.error));
        EXPECT_EQ(r.fileName, QFileInfo(path).fileName());
    }
    EXPECT_EQ(ReadFile(dir.path()).error, QStringLiteral("That is a folder, not a file."));
    EXPECT_TRUE(ReadFile(dir.filePath(QStringLiteral("missing"))).error.startsWith(QStringLiteral("Could not read the file: ")));
    const QString big = WriteFile(dir, "big.bin", QByteArray(10, 'z'));
    EXPECT_EQ(ReadFile(big, 9).error, QStringLiteral("That file is too large (the limit is 0 MB)."));
    EXPECT_EQ(ReadFile(big).error, QString());
}

// A file whose reported size is 0 but which has content (as under /proc) is
// read to its end.
TEST(HashLogic, ReadsPastReportedSize)
{
    if (!QFile::exists(QStringLiteral("/proc/self/status")))
        GTEST_SKIP();
    const FileRead r = ReadFile(QStringLiteral("/proc/self/status"));
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.data.isEmpty());
}

TEST(HashLogic, ReadFileRefusesPipesAndDevices)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening a pipe for reading can wait for a writer, and /dev/zero never ends, so ReadFile has
    // to go by the kind of file or this test could hang.
    for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
        const FileRead r = ReadFile(path);
        EXPECT_FALSE(r.ok) << path.toStdString();
        EXPECT_EQ(r.error, QStringLiteral("That is not a regular file.")) << path.toStdString();
    }
}

namespace {

// Bytes of every value, runs of text and zeros: large enough for the
// threaded pass and not a multiple of any block or read size.
QByteArray CraftedBytes(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    // A fixed seed gives the same bytes on each run. It must not be 0, because the shifts and xors
    // would then yield 0 for ever.
    quint32 x = 2463534242u;
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const qsizetype block = i / 4096;
        // The kind of content changes every 4,096 bytes: offset 0 is in block 0 and gets mixed
        // bytes, 5,000 is in block 1 and gets letters, 8,192 is in block 2 and gets zeros, and
        // 12,288 starts over.
        data[i] = block % 3 == 0 ? char(x) : block % 3 == 1 ? char('a' + x % 26) : char(0);
    }
    return data;
}

// openssl dgst's hex digest of path, or an empty string if it cannot run.
QString OpensslDigest(const QString& path, const char* algorithm, const QByteArray& key)
{
    // -r prints the digest first and the file name after it, so the text up to the first space is
    // the digest.
    QStringList args{QStringLiteral("dgst"), QStringLiteral("-") + QString::fromLatin1(algorithm), QStringLiteral("-r")};
    if (!key.isEmpty())
        args << QStringLiteral("-hmac") << QString::fromLatin1(key);
    args << path;
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    // -1 waits without a time limit. A program that cannot start, crashes or reports an error
    // gives an empty string.
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromLatin1(p.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0).trimmed();
}

} // namespace

// A crafted file hashed in one streaming pass agrees with openssl dgst for
// every digest, with and without a key, and with the in-memory pass.
TEST(HashLogic, FileDigestsMatchOpensslDgst)
{
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        GTEST_SKIP() << "openssl is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray data = CraftedBytes((9 << 20) + 12345);
    const QString path = WriteFile(dir, "crafted.bin", data);
    static const char* const names[] = {"md5", "sha1", "sha256", "sha512", "sha3-256", "sha3-512"};
    // No key, a key shorter than the hash blocks, and one of 200 bytes, longer than the largest
    // block here (136 bytes, SHA3-256), which HMAC hashes down first.
    for (const QByteArray& key : {QByteArray(), QByteArray("Jefe"), QByteArray(200, 'k')}) {
        SCOPED_TRACE(key.size());
        const FileDigests file = DigestFile(path, key, false);
        ASSERT_TRUE(file.ok) << file.error.toStdString();
        EXPECT_EQ(file.byteCount, data.size());
        EXPECT_EQ(file.fileName, QStringLiteral("crafted.bin"));
        EXPECT_TRUE(file.data.isEmpty()); // nothing kept unless asked
        const QStringList memory = DigestAll(data, key, false);
        for (int a = 0; a < AlgorithmCount; ++a) {
            const QString openssl = OpensslDigest(path, names[a], key);
            if (openssl.isEmpty())
                GTEST_SKIP() << "openssl dgst -" << names[a] << " did not run";
            EXPECT_EQ(file.digests.value(a), openssl) << names[a];
            EXPECT_EQ(memory.value(a), openssl) << names[a];
        }
        EXPECT_EQ(DigestFile(path, key, true).digests, QString(file.digests.join(QLatin1Char(' '))).toUpper().split(QLatin1Char(' ')));
    }
}

// DigestFile refuses what ReadFile refuses, with the same messages, keeps
// the bytes of small files only, and stops when cancelled.
TEST(HashLogic, DigestFileRefusalsKeepAndCancel)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString small = WriteFile(dir, "small.txt", "file bytes");
    const QString big = WriteFile(dir, "big.bin", CraftedBytes(5 << 20));
    // keep is all or nothing: small.txt has 10 bytes, so keep 100 returns all 10 and keep 9
    // returns none, while the digests are made either way. The limit is inclusive here too: 10
    // passes and 9 refuses.
    const struct {
        QString path;
        qint64 limit;
        qint64 keep;
        bool ok;
        const char* error;
        qint64 kept;
    } rows[] = {
        {small, MaxFileBytes, 100, true, "", 10},
        {small, 10, 9, true, "", 0},
        {small, 9, 0, false, "That file is too large (the limit is 0 MB).", 0},
        {big, 4 << 20, 0, false, "That file is too large (the limit is 4 MB).", 0},
        {big, MaxFileBytes, 1 << 20, true, "", 0},
        {dir.path(), MaxFileBytes, 0, false, "That is a folder, not a file.", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path.toStdString() + " " + std::to_string(row.limit));
        const FileDigests r = DigestFile(row.path, {}, false, row.limit, nullptr, row.keep);
        EXPECT_EQ(r.ok, row.ok);
        EXPECT_EQ(r.error, QString::fromLatin1(row.error));
        EXPECT_EQ(r.data.size(), row.kept);
        if (row.ok)
            EXPECT_EQ(r.digests.value(2), DigestOf(ReadFile(row.path).data, Sha256, {}, false));
    }
    EXPECT_TRUE(DigestFile(dir.filePath(QStringLiteral("missing")), {}, false).error.startsWith(
        QStringLiteral("Could not read the file: ")));
    std::atomic_bool cancel{true};
    const FileDigests cancelled = DigestFile(big, {}, false, MaxFileBytes, &cancel);
    EXPECT_FALSE(cancelled.ok);
    EXPECT_EQ(cancelled.error, QStringLiteral("Could not read the file: cancelled"));
    EXPECT_TRUE(cancelled.digests.isEmpty());
}
