#pragma once
// The release feed: one JSON object describing the latest release, and the
// helpers that read it and order version numbers.
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

namespace ReleaseFeed {

// Platform name to download address; keys compare without regard to case.
class DownloadMap {
public:
    void Set(const QString& platform, const QString& url);
    bool Contains(const QString& platform) const;
    QString Value(const QString& platform) const;
    int Count() const { return int(mEntries.size()); }
    bool IsEmpty() const { return mEntries.isEmpty(); }
    QStringList Platforms() const;

private:
    static QString Fold(const QString& key) { return key.toCaseFolded(); }
    // folded key -> (key as written, address)
    QHash<QString, QPair<QString, QString>> mEntries;
};

class Release {
public:
    QString Version;
    QString Product;
    QString ReleaseDate;
    QString PageURL;
    QString Notes;
    DownloadMap Downloads;

    // The download for `platform` when listed (even if empty), else PageURL.
    QString DownloadURL(const QString& platform) const;
};

// nullptr when the document is not a usable feed; never throws.
std::shared_ptr<Release> ParseRelease(const QString& json);

// -1 when a is older than b, 0 when equal, 1 when newer. Never fails.
qint64 CompareVersions(const QString& a, const QString& b);

// A web address the update check may use: https: with a host; plain http:
// only on the local machine (127.0.0.0/8, ::1, localhost), where nobody
// can tamper with the answer on the way.
bool IsSecureWebAddress(const QString& address);
// An http: address for another host: readable, but not used.
bool IsInsecureWebAddress(const QString& address);

// The platform name used in the User-Agent and to pick a download.
QString CurrentPlatform();

} // namespace ReleaseFeed
