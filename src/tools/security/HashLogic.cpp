#include "tools/security/HashLogic.h"
#include "common/FileIO.h"
#include "common/Format.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <memory>

namespace HashLogic {

namespace {

QCryptographicHash::Algorithm QtAlgorithm(Algorithm algorithm)
{
    switch (algorithm) {
    case Md5: return QCryptographicHash::Md5;
    case Sha1: return QCryptographicHash::Sha1;
    case Sha256: return QCryptographicHash::Sha256;
    case Sha512: return QCryptographicHash::Sha512;
    case Sha3_256: return QCryptographicHash::Sha3_256;
    case Sha3_512: return QCryptographicHash::Sha3_512;
    }
    return QCryptographicHash::Md5;
}

QString Hex(const QByteArray& digest, bool upper)
{
    QByteArray hex = digest.toHex();
    if (upper)
        hex = hex.toUpper();
    return QString::fromLatin1(hex);
}

// One running digest or HMAC.
class Hasher {
public:
    Hasher(Algorithm algorithm, const QByteArray& key)
    {
        if (key.isEmpty())
            mHash = std::make_unique<QCryptographicHash>(QtAlgorithm(algorithm));
        else
            mMac = std::make_unique<QMessageAuthenticationCode>(QtAlgorithm(algorithm), key);
    }
    void Add(const char* data, qsizetype length)
    {
        if (mHash)
            mHash->addData(QByteArrayView(data, length));
        else
            mMac->addData(data, length);
    }
    QByteArray Result() const { return mHash ? mHash->result() : mMac->result(); }

private:
    std::unique_ptr<QCryptographicHash> mHash;
    std::unique_ptr<QMessageAuthenticationCode> mMac;
};

constexpr qsizetype SliceBytes = 1 << 20;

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
    return Hex(hasher.Result(), upper);
}

QStringList DigestAll(const QByteArray& data, const QByteArray& key, bool upper, const std::atomic_bool* cancel)
{
    QStringList out;
    for (int a = 0; a < AlgorithmCount; ++a) {
        Hasher hasher(static_cast<Algorithm>(a), key);
        for (qsizetype at = 0; at < data.size(); at += SliceBytes) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return {};
            hasher.Add(data.constData() + at, qMin(SliceBytes, data.size() - at));
        }
        out.append(Hex(hasher.Result(), upper));
    }
    return out;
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
    const QString tooLarge = QStringLiteral("That file is too large (the limit is %1 MB).").arg(maxBytes / 1048576);
    if (info.isDir()) {
        r.error = QStringLiteral("That is a folder, not a file.");
        return r;
    }
    // A pipe would hold the reading thread for ever, a device never end.
    if (const QString why = Gearloft::NonRegularFileReason(path); !why.isEmpty()) {
        r.error = why;
        return r;
    }
    if (info.exists() && info.size() > maxBytes) {
        r.error = tooLarge;
        return r;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        r.error = QStringLiteral("Could not read the file: ") + file.errorString();
        return r;
    }
    const qint64 reported = file.size();
    QByteArray data;
    data.reserve(qBound<qint64>(0, reported, maxBytes));
    QByteArray chunk(SliceBytes, Qt::Uninitialized);
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            r.error = QStringLiteral("Could not read the file: cancelled");
            return r;
        }
        const qint64 got = file.read(chunk.data(), chunk.size());
        if (got < 0) {
            r.error = QStringLiteral("Could not read the file: ") + file.errorString();
            return r;
        }
        if (got == 0)
            break;
        // Past the limit, whatever the size said at the start.
        if (data.size() + got > maxBytes) {
            r.error = tooLarge;
            return r;
        }
        data.append(chunk.constData(), got);
    }
    // A regular file that ended before its reported size was cut short.
    if (!file.isSequential() && reported > 0 && data.size() < reported) {
        r.error = QStringLiteral("Could not read the file: it ended after %1 of %2 bytes.")
                      .arg(Gearloft::FormatCount(data.size()), Gearloft::FormatCount(reported));
        return r;
    }
    r.ok = true;
    r.data = std::move(data);
    return r;
}

} // namespace HashLogic
