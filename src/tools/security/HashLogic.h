#pragma once
// Digests and HMACs of the Hash Generator, and reading a file to hash.
// QtCore and libcrypto; safe to call from a worker thread.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>

namespace HashLogic {

enum Algorithm { Md5, Sha1, Sha256, Sha512, Sha3_256, Sha3_512 };
constexpr int AlgorithmCount = 6;

// Files up to 200 MB are hashed; one byte more is refused.
constexpr qint64 MaxFileBytes = 209715200;

QString AlgorithmLabel(Algorithm algorithm);

// One digest (empty key) or HMAC (any non-empty key, used as given) as hex.
QString DigestOf(const QByteArray& data, Algorithm algorithm, const QByteArray& key, bool upper);

// All six digests in row order, in one pass over the data (large data on
// several threads). A raised cancel flag stops it early; a cancelled run
// returns an empty list.
QStringList DigestAll(const QByteArray& data, const QByteArray& key, bool upper,
                      const std::atomic_bool* cancel = nullptr);

// "1,234 bytes of text" plus " (HMAC)" when a key is set.
QString TextStatus(qint64 byteCount, bool hmac);
QString FileStatus(const QString& fileName, qint64 byteCount);

struct FileRead {
    bool ok = false;
    QByteArray data;
    QString fileName; // name with extension, no folder
    QString error;    // the status line text when not ok
};

// Reads a whole file in chunks up to its end (the reported size is only a
// hint), refusing folders and anything past maxBytes.
FileRead ReadFile(const QString& path, qint64 maxBytes = MaxFileBytes,
                  const std::atomic_bool* cancel = nullptr);

struct FileDigests {
    bool ok = false;
    QStringList digests; // in row order when ok
    qint64 byteCount = 0;
    QString fileName;     // name with extension, no folder
    QString error;        // the status line text when not ok
    QByteArray data;      // the file's bytes when it has at most keepBytes of them
};

// The six digests of a file, read in chunks and hashed as it is read: memory
// does not grow with the file. Same refusals and messages as ReadFile. A file
// of at most keepBytes also hands back its bytes, so a new key can be applied
// without reading it again.
FileDigests DigestFile(const QString& path, const QByteArray& key, bool upper, qint64 maxBytes = MaxFileBytes,
                       const std::atomic_bool* cancel = nullptr, qint64 keepBytes = 0);

} // namespace HashLogic
