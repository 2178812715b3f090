/*
 * Runs one check of the release feed at a time and reports its end to a handler. Start vets the
 * address, sends the request and arms a timer; after that the reply, the size limit or the
 * time-out ends the check through Finish. The connection pointer marks the current request, and
 * signals from a reply that is no longer current change nothing. The outcome sits in public fields
 * that are filled before the handler runs.
 */
#include "about/FeedChecker.h"
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace ReleaseFeed {

Checker::Checker(const QString& feedURL, const QString& currentVersion, const QString& product, QObject* parent)
    : QObject(parent), FeedURL(feedURL), CurrentVersion(currentVersion), Product(product)
{
    mTimer.setSingleShot(true);
    connect(&mTimer, &QTimer::timeout, this, &Checker::TimedOut);
}

Checker::~Checker()
{
    // The handler goes first, so destroying a running checker does not call back into its owner.
    mHandler = nullptr;
    if (mConnection)
        Abandon(mConnection);
}

QString Checker::UserAgent() const
{
    const QString name = Product.isEmpty() ? QStringLiteral("App") : Product;
    return name + QLatin1Char('/') + CurrentVersion + QStringLiteral(" (") + CurrentPlatform() + QLatin1Char(')');
}

void Checker::Abandon(QNetworkReply* reply)
{
    if (!reply)
        return;
    // Disconnecting must come before abort, which emits finished at once and would re-enter
    // ReplyFinished. Deletion is deferred because the reply may be in the middle of emitting the
    // signal that led here.
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
}

void Checker::Cancel()
{
    mHandler = nullptr;
    mTimer.stop();
    QNetworkReply* reply = mConnection;
    mConnection = nullptr;
    Abandon(reply);
}

void Checker::Start(FinishedDelegate handler)
{
    // Replaces the handler of a check still running; that earlier handler is dropped without a
    // call.
    mHandler = std::move(handler);
    Release.reset();
    ErrorMessage.clear();
    mTimer.stop();
    // A request still in flight from an earlier start no longer counts.
    QNetworkReply* earlier = mConnection;
    mConnection = nullptr;
    Abandon(earlier);

    // An unauthenticated answer could offer any download: only https: feeds
    // are asked (plain http: on the local machine only, for tests).
    if (IsInsecureWebAddress(FeedURL)) {
        Finish(Failed, Messages::InsecureFeed());
        return;
    }
    if (!IsSecureWebAddress(FeedURL)) {
        Finish(Failed, Messages::Unreachable());
        return;
    }
    const QUrl url(FeedURL.trimmed(), QUrl::StrictMode);

    // Made on the first request and reused by later ones; as a child it is deleted with the
    // checker.
    if (!mNetwork)
        mNetwork = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent());
    // Follow redirects only to an equally safe address: never HTTPS -> HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The answer must come from the server: the cache is neither read nor written, and cookies are
    // neither sent nor stored.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);

    QNetworkReply* reply = mNetwork->get(request);
    if (!reply) {
        Finish(Failed, Messages::Unreachable());
        return;
    }
    mConnection = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { ReplyFinished(reply); });
    // A declared length over the limit ends the check before the body arrives; the progress signal
    // below catches a body whose length is missing or understated.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            CheckSize(reply, length.toLongLong());
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) { CheckSize(reply, received); });
    // Progress does not restart the timer, so a slow but steady download is cut off too.
    mTimer.start(TimeoutMs);
}

void Checker::CheckSize(QNetworkReply* reply, qint64 size)
{
    // A body of exactly MaxBodyBytes passes; with the default limit, 1048577 bytes is the first
    // size refused.
    if (reply != mConnection || size <= MaxBodyBytes)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    mConnection = nullptr;
    Abandon(reply);
    // An oversized error page is reported by its status, say 404, rather than as too large.
    if (status != 0 && status != 200)
        Finish(Failed, Messages::Status(status));
    else
        Finish(Failed, Messages::TooLarge());
}

void Checker::TimedOut()
{
    QNetworkReply* reply = mConnection;
    if (!reply)
        return;
    // Cleared before Finish, which would otherwise release the same reply a second time.
    mConnection = nullptr;
    Abandon(reply);
    Finish(Failed, Messages::TimedOut());
}

void Checker::ReplyFinished(QNetworkReply* reply)
{
    if (reply != mConnection) {
        reply->deleteLater();
        return;
    }
    // Stays 0 when no HTTP answer came, as when the host is not found; such a reply goes to
    // HandleError.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Every answer counts as content whatever its status; a 200 that broke
    // off part-way is a failure of the transfer.
    if (status != 0 && !(status == 200 && reply->error() != QNetworkReply::NoError)) {
        HandleContent(reply, status, reply->readAll());
    } else {
        HandleError(reply, reply->errorString());
    }
}

void Checker::HandleContent(QNetworkReply* sender, int status, const QByteArray& content)
{
    if (sender != mConnection)
        return;
    if (status != 200) {
        Finish(Failed, Messages::Status(status));
        return;
    }
    if (content.size() > MaxBodyBytes) {
        Finish(Failed, Messages::TooLarge());
        return;
    }
    std::shared_ptr<ReleaseFeed::Release> release = ParseRelease(QString::fromUtf8(content));
    if (!release) {
        Finish(Failed, Messages::Unreadable());
        return;
    }
    // The names are compared only if both sides give one; an empty name on either side passes.
    if (!Product.isEmpty() && !release->Product.isEmpty() && Product != release->Product) {
        Finish(Failed, Messages::OtherProduct());
        return;
    }
    Release = release;
    // An equal or older release counts as up to date; Release is set in that case as well.
    Finish(CompareVersions(release->Version, CurrentVersion) > 0 ? NewerAvailable : UpToDate, QString());
}

void Checker::HandleError(QNetworkReply* sender, const QString& message)
{
    if (sender != mConnection)
        return;
    Finish(Failed, message.isEmpty() ? Messages::Unreachable() : message);
}

void Checker::Finish(qint64 result, const QString& message)
{
    Result = result;
    ErrorMessage = message;
    mTimer.stop();
    if (mConnection) {
        // It has answered or failed; it is still inside its own signal, so
        // it goes later.
        disconnect(mConnection, nullptr, this, nullptr);
        mConnection->deleteLater();
        mConnection = nullptr;
    }
    // The handler is moved out and the member cleared before the call, so it runs once and may
    // itself call Start: clearing afterwards would wipe the handler that the new check had just
    // stored.
    FinishedDelegate handler = std::move(mHandler);
    mHandler = nullptr;
    if (handler)
        handler(*this);
}

} // namespace ReleaseFeed
