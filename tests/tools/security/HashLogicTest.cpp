#include "tools/security/HashLogic.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace HashLogic;

namespace {
struct Vector { const char* text; const char* key; const char* alg; const char* hex; };
const Vector kVectors[] = {
#include "HashVectors.inc"
};

Algorithm FromName(const QString& name)
{
    static const char* const names[] = {"md5", "sha1", "sha256", "sha512", "sha3-256", "sha3-512"};
    for (int i = 0; i < AlgorithmCount; ++i)
        if (name == QLatin1String(names[i]))
            return static_cast<Algorithm>(i);
    ADD_FAILURE() << name.toStdString();
    return Md5;
}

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
    EXPECT_EQ(DigestAll({}, {}, false).value(0), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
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
    for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
        const FileRead r = ReadFile(path);
        EXPECT_FALSE(r.ok) << path.toStdString();
        EXPECT_EQ(r.error, QStringLiteral("That is not a regular file.")) << path.toStdString();
    }
}
