#pragma once
// One asynchronous check of the release feed: fetch, read, check the product
// and compare the release's version with the running one.
#include "about/ReleaseFeed.h"
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace ReleaseFeed {

class Checker : public QObject {
    Q_OBJECT
public:
    using FinishedDelegate = std::function<void(Checker&)>;

    enum : qint64 { UpToDate = 0, NewerAvailable = 1, Failed = 2 };
    static constexpr int DefaultTimeoutMs = 15000;
    static constexpr qint64 DefaultMaxBodyBytes = 1024 * 1024;

    Checker(const QString& feedURL, const QString& currentVersion, const QString& product, QObject* parent = nullptr);
    ~Checker() override;

    // Abandons the check in flight; the handler is not called.
    void Cancel();
    // Begins a check; the handler is called once when it ends (already
    // inside Start when the request cannot be sent).
    void Start(FinishedDelegate handler);
    bool IsRunning() const { return mConnection != nullptr; }

    QString FeedURL;
    QString CurrentVersion;
    QString Product;
    qint64 Result = 0;
    QString ErrorMessage;
    std::shared_ptr<const ReleaseFeed::Release> Release;

    // Whole-request time-out and the largest body accepted (tests shorten them).
    int TimeoutMs = DefaultTimeoutMs;
    qint64 MaxBodyBytes = DefaultMaxBodyBytes;

    QString UserAgent() const;

private:
    void HandleContent(QNetworkReply* sender, int status, const QByteArray& content);
    void HandleError(QNetworkReply* sender, const QString& message);
    void Finish(qint64 result, const QString& message);
    void Abandon(QNetworkReply* reply);
    void ReplyFinished(QNetworkReply* reply);
    void CheckSize(QNetworkReply* reply, qint64 size);
    void TimedOut();

    QNetworkAccessManager* mNetwork = nullptr;
    QPointer<QNetworkReply> mConnection;
    FinishedDelegate mHandler;
    QTimer mTimer;
};

// Messages of a failed check.
namespace Messages {
inline QString Unreachable() { return QStringLiteral("The update server could not be reached."); }
inline QString Unreadable() { return QStringLiteral("The update information could not be read."); }
inline QString OtherProduct() { return QStringLiteral("The update information is for a different product."); }
inline QString TooLarge() { return QStringLiteral("The update information is too large."); }
inline QString TimedOut() { return QStringLiteral("The update server did not answer in time."); }
inline QString InsecureFeed()
{
    return QStringLiteral("The update address in the settings starts with http:, which is not secure. "
                          "Gearloft only checks https: addresses.");
}
inline QString Status(int code) { return QStringLiteral("The update server answered with status ") + QString::number(code) + QLatin1Char('.'); }
} // namespace Messages

} // namespace ReleaseFeed
