#include "tools/network/RestSender.h"
#include "tools/network/RestResponse.h"
#include <QThread>
#include <QTimer>
#include <memory>
#include <utility>

namespace {

bool IsHttp(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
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
    // Sent in the letter case shown and copied: methods are case-sensitive.
    mHop.method = spec.SentMethod().toUtf8();
    // The first request goes to the path and query as typed; a redirect's
    // address is the server's.
    mHop.target = HttpExchange::TypedTarget(spec.NormalizedUrl());
    mHop.headers = spec.EffectiveHeaders();
    mHop.removed = spec.RemovedHeaders();
    if (spec.SendsBody())
        mHop.body = spec.EffectiveBody().toUtf8();
    mRedirects = 0;
    mTimedOut = false;
    mCertificateIgnored = false;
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
    StartExchangeHop();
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
    // A connection per request: one whose certificate was let through is
    // never used by a later request that verifies certificates.
    exchange->Start(mHop.method, mHop.url, mHop.headers, mHop.body, RestResponse::MaxBodyBytes, mHop.removed,
                    mHop.target, mSpec.VerifyCertificates);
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

void RestSender::ExchangeFinished(HttpExchange::Failure failure, const QString& text)
{
    using Failure = HttpExchange::Failure;
    HttpExchange* exchange = mExchange;
    if (!exchange)
        return;
    if (failure == Failure::TooLarge)
        mTooLarge = true;
    mCertificateIgnored = mCertificateIgnored || exchange->CertificateIgnored();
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
        mHop.target.clear();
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
    if (!mExchange)
        return;
    mTimedOut = true;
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
    mBody.clear();
    mBodySize = 0;
}

void RestSender::DropTransport()
{
    if (mExchange) {
        HttpExchange* exchange = mExchange;
        mExchange = nullptr;
        exchange->disconnect(this);
        exchange->Abort();
        exchange->deleteLater();
    }
}
