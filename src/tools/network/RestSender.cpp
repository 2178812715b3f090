#include "tools/network/RestSender.h"
#include "tools/network/RestResponse.h"
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QThread>
#include <QTimer>
#include <memory>
#include <utility>

namespace {

// Cookies a server sets are shown in the response headers but never sent
// again on their own: a request carries only the headers the user wrote.
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
};

bool IsHttp(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool IsHttps(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

bool SameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme().toLower() == QLatin1String("https") ? 443 : 80)
               == b.port(b.scheme().toLower() == QLatin1String("https") ? 443 : 80);
}

void DropHeaders(QList<QPair<QString, QString>>& headers, std::initializer_list<const char*> names)
{
    headers.removeIf([&](const QPair<QString, QString>& h) {
        for (const char* name : names)
            if (h.first.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    });
}

} // namespace

RestSender::RestSender(QObject* parent) : QObject(parent), mTimer(new QTimer(this))
{
    mTimer->setSingleShot(true);
    connect(mTimer, &QTimer::timeout, this, &RestSender::TimeOut);
}

RestSender::~RestSender()
{
    Cancel();
}

QString RestSender::Start(const RestSpec& spec)
{
    Cancel();
    const QUrl url(spec.NormalizedUrl(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("that is not a valid address.");
    if (!IsHttp(url))
        return QStringLiteral("only http and https addresses can be sent.");

    // Line breaks or NUL in a method, header or credential would let the
    // text write headers of its own on the wire.
    const QString unsafe = spec.ControlCharacterProblem();
    if (!unsafe.isEmpty())
        return unsafe;

    mSpec = spec;
    mHop = {};
    mHop.url = url;
    mHop.method = spec.EffectiveMethod().toUtf8();
    mHop.headers = spec.EffectiveHeaders();
    mHop.removed = spec.RemovedHeaders();
    if (spec.SendsBody())
        mHop.body = spec.EffectiveBody().toUtf8();
    mRedirects = 0;
    mTimedOut = false;
    mCertificateIgnored = false;
    // A manager per request: a connection whose certificate was let through
    // is never reused by a later request that verifies certificates.
    mManager = new QNetworkAccessManager(this);
    mManager->setCookieJar(new NoCookies(mManager));
    mClock.start();
    mTimer->start(int(qBound(qint64(1), spec.TimeoutSeconds, qint64(60)) * 1000));
    StartHop();
    return {};
}

void RestSender::StartHop()
{
    mBody.clear();
    mBodySize = 0;
    mTooLarge = false;
    if (IsHttps(mHop.url))
        StartManagerHop();
    else
        StartExchangeHop();
}

void RestSender::StartManagerHop()
{
    QNetworkRequest request(mHop.url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    bool codings = mHop.removed.contains(QLatin1String("Accept-Encoding"), Qt::CaseInsensitive);
    for (const auto& h : mHop.headers) {
        request.setRawHeader(h.first.toUtf8(), h.second.toUtf8());
        codings = codings || h.first.compare(QLatin1String("Accept-Encoding"), Qt::CaseInsensitive) == 0;
    }
    // Asked for by us (as over http), Qt leaves the coded body to us.
    mHopDecodes = !codings;
    if (mHopDecodes)
        request.setRawHeader("Accept-Encoding", "gzip, deflate");
    const QByteArray& m = mHop.method;
    QNetworkReply* reply = nullptr;
    const bool hasBody = !mHop.body.isEmpty();
    // Qt gives a POST a form Content-Type of its own, unless it is sent as
    // a custom request. (Its User-Agent and Accept-Language cannot be left
    // out.)
    const bool ownType = !mHop.removed.contains(QLatin1String("Content-Type"), Qt::CaseInsensitive);
    if (m == "GET" && !hasBody)
        reply = mManager->get(request);
    else if (m == "HEAD" && !hasBody)
        reply = mManager->head(request);
    else if (m == "POST" && ownType)
        reply = mManager->post(request, mHop.body);
    else if (m == "PUT")
        reply = mManager->put(request, mHop.body);
    else if (m == "DELETE" && !hasBody)
        reply = mManager->deleteResource(request);
    else
        reply = mManager->sendCustomRequest(request, m, mHop.body);
    mReply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &RestSender::ReplyReadyRead);
    connect(reply, &QNetworkReply::finished, this, &RestSender::ReplyFinished);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > RestResponse::MaxBodyBytes) {
            mTooLarge = true;
            reply->abort();
            return;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool bodyless = mHop.method == "HEAD" || status == 204 || status == 304;
        if (mHopDecodes && !mDecoder && !bodyless)
            if (const auto kind = ContentDecoder::ForCoding(reply->rawHeader("Content-Encoding")))
                mDecoder = std::make_unique<ContentDecoder>(*kind, RestResponse::MaxBodyBytes);
    });
    if (!mSpec.VerifyCertificates) {
        connect(reply, &QNetworkReply::sslErrors, this, [this, reply](const QList<QSslError>& errors) {
            mCertificateIgnored = true;
            reply->ignoreSslErrors(errors);
        });
    }
}

void RestSender::StartExchangeHop()
{
    auto* exchange = new HttpExchange(this);
    mExchange = exchange;
    connect(exchange, &HttpExchange::DataArrived, this, [this](const QByteArray& data) {
        if (!AddBody(data)) {
            mExchange->Abort();
            HopDone({});
        }
    });
    connect(exchange, &HttpExchange::Finished, this, &RestSender::ExchangeFinished);
    exchange->Start(mHop.method, mHop.url, mHop.headers, mHop.body, RestResponse::MaxBodyBytes, mHop.removed);
}

bool RestSender::AddBody(const QByteArray& data)
{
    if (mTooLarge)
        return false;
    if (data.isEmpty())
        return true;
    mBody.append(data);
    mBodySize += data.size();
    if (mBodySize > RestResponse::MaxBodyBytes) {
        mTooLarge = true;
        mBody.clear();
        mBodySize = 0;
        return false;
    }
    return true;
}

void RestSender::ReplyReadyRead()
{
    if (!mReply || mTooLarge || !mReply->isOpen())
        return;
    const QByteArray data = mReply->readAll();
    if (!mDecoder) {
        if (!AddBody(data))
            mReply->abort();
        return;
    }
    mRawSize += data.size();
    if (mRawSize > RestResponse::MaxBodyBytes) {
        mTooLarge = true;
        mReply->abort();
        return;
    }
    mDecoder->Add(data);
    QueueDecodeStep();
}

void RestSender::ReplyFinished()
{
    if (!mReply || mReplyEnded)
        return;
    if (!mTooLarge)
        ReplyReadyRead();
    mReplyEnded = true;
    if (mDecoder && !mTooLarge && !mTimedOut) {
        // A body cut short is decoded as far as it came; the cut is the
        // verdict then, not the decoding.
        if (mReply->error() == QNetworkReply::NoError)
            mDecoder->End();
        if (mDecoder->HasWork()) {
            QueueDecodeStep();
            return;
        }
    }
    ManagerHopDone();
}

void RestSender::QueueDecodeStep()
{
    if (mDecodeQueued)
        return;
    mDecodeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this, serial = mHopSerial] {
            if (serial != mHopSerial)
                return;
            mDecodeQueued = false;
            DecodeStep();
        },
        Qt::QueuedConnection);
}

void RestSender::DecodeStep()
{
    if (!mReply || !mDecoder || mTooLarge)
        return;
    QByteArray data;
    mDecoder->Step(data);
    const ContentDecoder::State state = mDecoder->GetState();
    if (state == ContentDecoder::State::TooLarge || !AddBody(data)) {
        mTooLarge = true;
        ManagerHopDone();
        return;
    }
    if (state == ContentDecoder::State::Failed || (mReplyEnded && !mDecoder->HasWork())) {
        ManagerHopDone();
        return;
    }
    if (mDecoder->HasWork())
        QueueDecodeStep();
}

void RestSender::ManagerHopDone()
{
    QNetworkReply* reply = mReply;
    if (!reply)
        return;
    HopResult hop;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    hop.responded = status.isValid();
    hop.failure = reply->errorString();
    if (hop.responded) {
        hop.status = status.toInt();
        hop.reason = QString::fromUtf8(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
        hop.headers = reply->rawHeaderPairs();
        // The length no longer describes the body that is handed on.
        if (mDecoder)
            hop.headers.removeIf([](const auto& h) { return h.first.compare("Content-Length", Qt::CaseInsensitive) == 0; });
        hop.transferError = TransferError(reply);
    }
    HopDone(hop);
}

void RestSender::ExchangeFinished(HttpExchange::Failure failure, const QString& text)
{
    using Failure = HttpExchange::Failure;
    HttpExchange* exchange = mExchange;
    if (!exchange)
        return;
    if (failure == Failure::TooLarge)
        mTooLarge = true;
    const HttpResponseParser* parser = exchange->Parser();
    HopResult hop;
    hop.responded = parser->HasHead();
    hop.failure = text;
    if (hop.responded) {
        hop.status = parser->Status();
        hop.reason = QString::fromUtf8(parser->Reason());
        hop.headers = parser->Headers();
        RestResponse::Transfer t;
        t.head = mHop.method == "HEAD";
        t.status = hop.status;
        for (const auto& h : hop.headers) {
            // A coding left as received is counted in received bytes.
            if (h.first.compare("Content-Encoding", Qt::CaseInsensitive) == 0 && parser->Decoded())
                t.contentEncoding = h.second;
            else if (h.first.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0)
                t.transferEncoding = h.second;
        }
        t.announced = parser->Decoded() ? -1 : parser->Announced();
        t.received = mBodySize;
        t.failureText = text;
        using TF = RestResponse::Transfer::Failure;
        switch (failure) {
        case Failure::None:
        case Failure::TooLarge:
            t.failure = TF::None;
            break;
        case Failure::Cut:
            t.failure = TF::ConnectionClosed;
            break;
        case Failure::Decoding:
            t.failure = TF::Decoding;
            break;
        case Failure::BadResponse:
        case Failure::BadFraming:
            t.failure = TF::Other;
            break;
        }
        hop.transferError = RestResponse::TransferError(t);
    }
    mExchange = nullptr;
    exchange->deleteLater();
    HopDone(hop);
}

void RestSender::HopDone(const HopResult& hop)
{
    RestReply result;
    result.millis = mClock.elapsed();
    result.redirects = mRedirects;
    result.certificateIgnored = mCertificateIgnored;
    result.finalUrl = mHop.url;
    if (mTooLarge) {
        result.error = QStringLiteral("The response is larger than 50 MB, so it was not read.");
        Finish(result);
        return;
    }
    if (mTimedOut) {
        result.error = QStringLiteral("The request timed out after %1 seconds.").arg(mSpec.TimeoutSeconds);
        Finish(result);
        return;
    }
    if (!hop.responded) {
        result.error = QStringLiteral("The request failed: ") + hop.failure;
        Finish(result);
        return;
    }
    const int code = hop.status;
    QByteArray location;
    for (const auto& h : hop.headers)
        if (h.first.compare("Location", Qt::CaseInsensitive) == 0)
            location = h.second;
    if (mSpec.FollowRedirects && (code == 301 || code == 302 || code == 303 || code == 307 || code == 308)
        && !location.isEmpty()) {
        const QUrl next = mHop.url.resolved(QUrl::fromEncoded(location.trimmed()));
        if (!next.isValid() || !IsHttp(next)) {
            result.error = QStringLiteral("The server redirected to an address that cannot be followed.");
            Finish(result);
            return;
        }
        if (mRedirects >= MaxRedirects) {
            result.error = QStringLiteral("The server redirected more than %1 times.").arg(MaxRedirects);
            Finish(result);
            return;
        }
        ++mRedirects;
        // Credentials stay with the host they were written for.
        if (!SameOrigin(mHop.url, next))
            DropHeaders(mHop.headers, {"Authorization", "Cookie", "Proxy-Authorization"});
        // As browsers and cURL do: 303 turns into GET, and so do 301 and 302 after a POST.
        if ((code == 303 && mHop.method != "HEAD") || ((code == 301 || code == 302) && mHop.method == "POST")) {
            mHop.method = "GET";
            mHop.body.clear();
            DropHeaders(mHop.headers, {"Content-Type", "Content-Length"});
        }
        mHop.url = next;
        DropTransport();
        StartHop();
        return;
    }
    result.ok = true;
    result.status = code;
    result.reason = hop.reason;
    result.headers = hop.headers;
    result.transferError = hop.transferError;
    result.partial = !result.transferError.isEmpty();
    Decode(result, std::exchange(mBody, {}));
}

QString RestSender::TransferError(QNetworkReply* reply) const
{
    // A status arrived, but the body may still have been cut short or may
    // not have decoded; the HTTP error statuses (4xx, 5xx) are answers, not
    // transfer failures.
    using Failure = RestResponse::Transfer::Failure;
    const QNetworkReply::NetworkError error = reply->error();
    RestResponse::Transfer t;
    t.head = mHop.method == "HEAD";
    t.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A coding we undid is counted in decoded bytes, as over http.
    t.contentEncoding = mDecoder ? reply->rawHeader("Content-Encoding") : QByteArray();
    t.transferEncoding = reply->rawHeader("Transfer-Encoding");
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    t.announced = length.isValid() && !mDecoder ? length.toLongLong() : -1;
    t.received = mBodySize;
    t.failureText = reply->errorString();
    const bool statusError = t.status >= 400
        && ((error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::ProtocolInvalidOperationError && error < QNetworkReply::ProtocolFailure)
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError));
    if (mDecoder && mDecoder->GetState() == ContentDecoder::State::Failed) {
        t.failure = Failure::Decoding;
        t.failureText = mDecoder->ErrorText();
    } else if (error == QNetworkReply::NoError)
        t.failure = Failure::None;
    else if (statusError)
        t.failure = Failure::StatusError;
    else if (error == QNetworkReply::RemoteHostClosedError)
        t.failure = Failure::ConnectionClosed;
    else if (error == QNetworkReply::ProtocolFailure || error == QNetworkReply::UnknownContentError)
        t.failure = Failure::Decoding;
    else
        t.failure = Failure::Other;
    return RestResponse::TransferError(t);
}

void RestSender::Decode(RestReply reply, QByteArrayList body)
{
    Cleanup();
    // Decoding and pretty-printing a large body would stall the window, so a
    // worker does it; the result comes back through the thread's finished
    // signal, which Qt delivers on this object's thread (and drops when this
    // object is gone).
    mDecoding = true;
    const quint64 generation = mGeneration;
    auto shared = std::make_shared<RestReply>(std::move(reply));
    QThread* worker = QThread::create([shared, pieces = std::move(body)]() mutable {
        shared->body = pieces.size() == 1 ? pieces.first() : pieces.join();
        pieces.clear();
        const RestResponse::Body body = RestResponse::ShowBody(shared->body);
        shared->shownText = body.text;
        shared->shownIsJson = body.isJson;
        shared->shownNote = body.note;
    });
    connect(worker, &QThread::finished, this, [this, shared, generation] {
        if (generation != mGeneration)
            return;
        mDecoding = false;
        emit Finished(*shared);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void RestSender::Finish(RestReply reply)
{
    Cleanup();
    emit Finished(reply);
}

void RestSender::TimeOut()
{
    if (!mReply && !mExchange)
        return;
    mTimedOut = true;
    if (mReply && !mReplyEnded) {
        mReply->abort();
        return;
    }
    DropTransport();
    HopDone({});
}

void RestSender::Cancel()
{
    Cleanup();
}

void RestSender::Cleanup()
{
    ++mGeneration;
    mDecoding = false;
    mTimer->stop();
    DropTransport();
    if (mManager) {
        mManager->deleteLater();
        mManager = nullptr;
    }
    mBody.clear();
    mBodySize = 0;
}

void RestSender::DropTransport()
{
    ++mHopSerial;
    mDecodeQueued = false;
    mDecoder.reset();
    mRawSize = 0;
    mReplyEnded = false;
    if (mReply) {
        QNetworkReply* reply = mReply;
        mReply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (mExchange) {
        HttpExchange* exchange = mExchange;
        mExchange = nullptr;
        exchange->disconnect(this);
        exchange->Abort();
        exchange->deleteLater();
    }
}
