#include "tools/network/RestSender.h"
#include "tools/network/ContentDecoder.h"
#include "tools/network/RestResponse.h"
#include <QThread>
#include <QTimer>
#include <atomic>
#include <curl/curl.h>
#include <QCoreApplication>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <utility>

namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;

CurlOption Long(const char* name, CURLoption id, qint64 value, const char* symbol = nullptr)
{
    CurlOption o;
    o.name = name;
    o.id = int(id);
    o.kind = CurlOption::Kind::Long;
    o.number = value;
    o.symbol = symbol ? QByteArray(symbol) : QByteArray::number(value) + 'L';
    return o;
}

CurlOption String(const char* name, CURLoption id, const QByteArray& value)
{
    CurlOption o;
    o.name = name;
    o.id = int(id);
    o.kind = CurlOption::Kind::String;
    o.text = value;
    return o;
}

// Transfers still running. When the application ends they are stopped and
// waited for (briefly), so no worker is inside libcurl while the process
// tears down what it uses.
struct Running {
    std::mutex lock;
    std::condition_variable ended;
    std::list<std::weak_ptr<RestSender::Transfer>> transfers;
};

Running& Workers()
{
    static Running* running = new Running; // outlives every worker
    return *running;
}

void StopAll();

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        qAddPostRoutine(StopAll);
    });
}

QByteArray HeaderValue(const Headers& headers, QByteArrayView name)
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

// The error buffer's words, else the code's. Connection failures name the
// milliseconds they took, which would make the text differ run by run.
QString Words(CURLcode code, const char* buffer)
{
    QString text = buffer && *buffer ? QString::fromUtf8(buffer) : QString::fromUtf8(curl_easy_strerror(code));
    const QLatin1String after(" after ");
    for (qsizetype at = text.indexOf(after); at >= 0; at = text.indexOf(after, at + 1)) {
        qsizetype end = at + after.size();
        while (end < text.size() && text.at(end).isDigit())
            ++end;
        if (end > at + after.size() && QStringView(text).mid(end).startsWith(QLatin1String(" ms")))
            text.remove(at, end + 3 - at);
    }
    return text.trimmed();
}

} // namespace

struct RestSender::Transfer {
    // Set by the sender before the worker starts, then only read.
    QList<CurlOption> options;
    QByteArray caFile;
    bool head = false;
    bool verify = true;
    bool follow = true;
    qint64 timeoutSeconds = 30;
    qint64 maxBody = RestResponse::MaxBodyBytes;

    std::atomic<bool> stop{false};

    // The worker's own, handed over when it ends.
    struct Head {
        int status = 0;
        QByteArray reason;
        Headers headers;
    };
    QList<Head> heads;          // every final (non-1xx) head, one per hop
    Head current;
    bool inHead = false;        // header lines belong to `current`
    bool interim = false;       // `current` is a 1xx head not (yet) taken as the answer
    QByteArrayList body;        // in pieces: no 50 MB array grown by doubling
    qint64 bodySize = 0;        // decoded
    qint64 rawSize = 0;         // as received
    std::unique_ptr<ContentDecoder> decoder;
    bool decoded = false;       // the final hop's body was decoded
    bool tooLarge = false;
    char errors[CURL_ERROR_SIZE] = {};
    RestReply reply;

    void StartHead(const QByteArray& line);
    // False to stop the transfer.
    bool HeadLine(const QByteArray& line);
    bool EndHead();
    bool Add(const char* data, size_t size);
    // Decodes what waits; false once the decoded body passed the cap.
    bool Drain();
    void Run();
};

void RestSender::Transfer::StartHead(const QByteArray& line)
{
    current = {};
    inHead = true;
    // "HTTP/1.1 200 OK": the code, then the reason as received.
    const qsizetype space = line.indexOf(' ');
    const QByteArray rest = space < 0 ? QByteArray() : line.mid(space + 1);
    const qsizetype next = rest.indexOf(' ');
    current.status = (next < 0 ? rest : rest.left(next)).toInt();
    current.reason = next < 0 ? QByteArray() : rest.mid(next + 1);
}

bool RestSender::Transfer::HeadLine(const QByteArray& line)
{
    if (line.startsWith("HTTP/")) {
        StartHead(line);
        return true;
    }
    if (!inHead)
        return true; // trailers after a chunked body
    if (line.isEmpty())
        return EndHead();
    if ((line.front() == ' ' || line.front() == '\t') && !current.headers.isEmpty()) {
        // A folded line continues the value before it.
        QByteArray& value = current.headers.last().second;
        value += ' ' + line.trimmed();
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon > 0)
        current.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    return true;
}

bool RestSender::Transfer::EndHead()
{
    inHead = false;
    // Each head's body starts afresh; only the last one is kept.
    body.clear();
    bodySize = 0;
    rawSize = 0;
    decoder.reset();
    decoded = false;
    // Usually an interim answer with the real one to follow; libcurl's
    // verdict at the end says whether it was the answer after all.
    interim = current.status >= 100 && current.status < 200;
    if (interim)
        return true;
    heads.append(current);
    if (head)
        return true;
    // A body announced over the cap is not read at all (the body of a
    // redirect that is followed is never read).
    const bool followed = follow && current.status >= 300 && current.status < 400
        && !HeaderValue(current.headers, "Location").isEmpty();
    bool known = false;
    const qint64 announced = HeaderValue(current.headers, "Content-Length").trimmed().toLongLong(&known);
    if (!followed && known && announced > maxBody) {
        tooLarge = true;
        return false;
    }
    // Decoded whether or not a coding was asked for: the pane shows text.
    if (const auto kind = ContentDecoder::ForCoding(HeaderValue(current.headers, "Content-Encoding"))) {
        decoder = std::make_unique<ContentDecoder>(*kind, maxBody);
        decoded = true;
    }
    return true;
}

bool RestSender::Transfer::Drain()
{
    while (decoder->HasWork()) {
        QByteArray out;
        decoder->Step(out);
        if (!out.isEmpty()) {
            bodySize += out.size();
            body.append(std::move(out));
        }
        if (decoder->GetState() == ContentDecoder::State::TooLarge) {
            tooLarge = true;
            return false;
        }
    }
    return true;
}

bool RestSender::Transfer::Add(const char* data, size_t size)
{
    if (stop.load())
        return false;
    rawSize += qint64(size);
    if (rawSize > maxBody) {
        tooLarge = true;
        return false;
    }
    if (!decoder) {
        body.append(QByteArray(data, qsizetype(size)));
        bodySize += qint64(size);
        return true;
    }
    // What follows a broken coding is read but not kept.
    if (decoder->GetState() != ContentDecoder::State::Working)
        return true;
    decoder->Add(QByteArrayView(data, qsizetype(size)));
    return Drain();
}

namespace {

size_t WriteBody(char* data, size_t, size_t size, void* user)
{
    return static_cast<RestSender::Transfer*>(user)->Add(data, size) ? size : 0;
}

size_t WriteHeader(char* data, size_t, size_t size, void* user)
{
    QByteArray line(data, qsizetype(size));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return static_cast<RestSender::Transfer*>(user)->HeadLine(line) ? size : 0;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

} // namespace

void RestSender::Transfer::Run()
{
    CURL* handle = curl_easy_init();
    if (!handle) {
        reply.error = QStringLiteral("The request failed: ") + Words(CURLE_FAILED_INIT, nullptr);
        return;
    }
    curl_slist* lines = nullptr;
    for (const CurlOption& o : options) {
        const auto id = CURLoption(o.id);
        switch (o.kind) {
        case CurlOption::Kind::Long:
            curl_easy_setopt(handle, id, long(o.number));
            break;
        case CurlOption::Kind::Size:
            curl_easy_setopt(handle, id, curl_off_t(o.number));
            break;
        case CurlOption::Kind::String:
            curl_easy_setopt(handle, id, o.text.constData());
            break;
        case CurlOption::Kind::List:
            for (const QByteArray& line : o.lines)
                lines = curl_slist_append(lines, line.constData());
            curl_easy_setopt(handle, id, lines);
            break;
        }
    }
    // A test's own authority in place of the system's.
    if (verify && !caFile.isEmpty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.constData());
    // Plumbing: none of it changes what goes out.
    const QByteArray guard = RestSender::ProtocolGuard();
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, guard.constData());
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, guard.constData());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // A stopped transfer does not wait for a slow name lookup on cleanup.
    curl_easy_setopt(handle, CURLOPT_QUICK_EXIT, 1L);
    // A proxy's answer to CONNECT is not one of the hops.
    curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, WriteHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &stop);

    QElapsedTimer clock;
    clock.start();
    const CURLcode code = curl_easy_perform(handle);
    reply.millis = clock.elapsed();

    long redirects = 0;
    curl_easy_getinfo(handle, CURLINFO_REDIRECT_COUNT, &redirects);
    char* effective = nullptr;
    curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective);
    long verifyResult = 0;
    curl_easy_getinfo(handle, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
    long responseCode = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &responseCode);
    curl_off_t length = -1;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    reply.redirects = int(redirects);
    reply.finalUrl = effective ? QUrl::fromEncoded(QByteArray(effective)) : QUrl();
    reply.certificateIgnored = !verify && verifyResult != 0;
    curl_easy_cleanup(handle);
    curl_slist_free_all(lines);
    if (stop.load())
        return; // cancelled or stopped by the backstop: the sender already said so

    // The handle's own limit: whatever arrived before it is not a response.
    if (code == CURLE_OPERATION_TIMEDOUT) {
        reply.error = RestSender::TimedOutText(timeoutSeconds);
        return;
    }

    // The decoder's verdict on a body that arrived whole.
    if (code == CURLE_OK && decoder && decoder->GetState() == ContentDecoder::State::Working) {
        decoder->End();
        Drain();
    }
    if (tooLarge) {
        reply.error = RestSender::TooLargeText(maxBody);
        return;
    }
    if (code == CURLE_TOO_MANY_REDIRECTS) {
        reply.error = QStringLiteral("The server redirected more than %1 times.").arg(RestSender::MaxRedirects);
        return;
    }
    // libcurl ended a whole transfer on a 1xx head (a 101 it did not ask
    // for): that head is the answer, and what followed it the body.
    if (code == CURLE_OK && interim && responseCode == current.status) {
        heads.append(current);
        interim = false;
    }
    if (heads.size() <= redirects) {
        // No answer to the last request sent.
        if (redirects > 0 && (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_URL_MALFORMAT))
            reply.error = QStringLiteral("The server redirected to an address that cannot be followed.");
        else if (code == CURLE_OK)
            reply.error = QStringLiteral("The request failed: the server sent no status line.");
        else
            reply.error = QStringLiteral("The request failed: ") + Words(code, errors);
        return;
    }
    // The last head is the answer that went with the body, also where
    // libcurl sent a request again on its own.
    const Head& final = heads.last();
    reply.ok = true;
    reply.status = final.status;
    reply.reason = QString::fromUtf8(final.reason);
    reply.headers = final.headers;
    if (decoded) // the announced length was the coded one
        reply.headers.removeIf([](const QPair<QByteArray, QByteArray>& h) {
            return h.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
        });

    RestResponse::Transfer t;
    t.head = head;
    t.status = final.status;
    if (decoded)
        t.contentEncoding = HeaderValue(final.headers, "Content-Encoding");
    t.transferEncoding = HeaderValue(final.headers, "Transfer-Encoding");
    // libcurl's own reading of the length: none for a chunked body or a 1xx.
    t.announced = decoded ? -1 : qint64(length);
    t.received = bodySize;
    using TF = RestResponse::Transfer::Failure;
    if (decoder && decoder->GetState() == ContentDecoder::State::Failed) {
        t.failure = TF::Decoding;
        t.failureText = decoder->ErrorText();
    } else if (code == CURLE_PARTIAL_FILE) {
        t.failure = TF::ConnectionClosed;
        t.failureText = QStringLiteral("the connection closed.");
    } else if (code != CURLE_OK) {
        t.failure = TF::Other;
        t.failureText = Words(code, errors);
    }
    reply.transferError = RestResponse::TransferError(t);
    reply.partial = !reply.transferError.isEmpty();

    reply.body = body.size() == 1 ? body.first() : body.join();
    body.clear();
    const RestResponse::Body shown = RestResponse::ShowBody(reply.body);
    reply.shownText = shown.text;
    reply.shownIsJson = shown.isJson;
    reply.shownNote = shown.note;
}

namespace {

void StopAll()
{
    Running& running = Workers();
    std::unique_lock<std::mutex> guard(running.lock);
    for (const auto& weak : running.transfers)
        if (const auto transfer = weak.lock())
            transfer->stop.store(true);
    running.ended.wait_for(guard, std::chrono::seconds(5), [&] { return running.transfers.empty(); });
}

} // namespace

QByteArray RestSender::ProtocolGuard()
{
    return QByteArrayLiteral("http,https");
}

QList<CurlOption> RestSender::HandleOptions(const RestSpec& spec)
{
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    QList<CurlOption> options;
    options << Long("CURLOPT_BUFFERSIZE", CURLOPT_BUFFERSIZE, 102400);
    const QString url = spec.NormalizedUrl();
    options << String("CURLOPT_URL", CURLOPT_URL, url.toUtf8());
    options << Long("CURLOPT_TIMEOUT_MS", CURLOPT_TIMEOUT_MS, spec.SentTimeoutSeconds() * 1000);
    // Methods are case-sensitive: the command's own GET and HEAD only when typed so.
    const QString method = spec.SentMethod();
    const bool head = method == QLatin1String("HEAD");
    if (head)
        options << Long("CURLOPT_NOBODY", CURLOPT_NOBODY, 1);
    if (spec.SendsBody()) {
        const QByteArray body = spec.EffectiveBody().toUtf8();
        options << String("CURLOPT_POSTFIELDS", CURLOPT_POSTFIELDS, body);
        CurlOption size;
        size.name = "CURLOPT_POSTFIELDSIZE_LARGE";
        size.id = int(CURLOPT_POSTFIELDSIZE_LARGE);
        size.kind = CurlOption::Kind::Size;
        size.number = body.size();
        options << size;
    }
    // Every -H word of the line, in its order: repeats, "Name;" for an
    // empty value, "Name:" to leave a header out.
    QList<QByteArray> lines;
    for (const QString& word : spec.HeaderWords())
        lines << word.toUtf8();
    if (!lines.isEmpty()) {
        CurlOption list;
        list.name = "CURLOPT_HTTPHEADER";
        list.id = int(CURLOPT_HTTPHEADER);
        list.kind = CurlOption::Kind::List;
        list.lines = lines;
        options << list;
    }
    options << String("CURLOPT_USERAGENT", CURLOPT_USERAGENT, QByteArray("curl/") + info->version);
    if (spec.FollowRedirects)
        options << Long("CURLOPT_FOLLOWLOCATION", CURLOPT_FOLLOWLOCATION, 1);
    options << Long("CURLOPT_MAXREDIRS", CURLOPT_MAXREDIRS, MaxRedirects);
    if (info->features & CURL_VERSION_HTTP2)
        options << Long("CURLOPT_HTTP_VERSION", CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_2TLS,
                        "(long)CURL_HTTP_VERSION_2TLS");
    // Certificates are checked against libcurl's own store, as the command
    // does when no CA variable is set in its environment.
    if (!spec.VerifyCertificates) {
        options << Long("CURLOPT_SSL_VERIFYPEER", CURLOPT_SSL_VERIFYPEER, 0);
        options << Long("CURLOPT_SSL_VERIFYHOST", CURLOPT_SSL_VERIFYHOST, 0);
    }
    if (RestSupport::HasDotSegment(url, false))
        options << Long("CURLOPT_PATH_AS_IS", CURLOPT_PATH_AS_IS, 1);
    // The POST a body implies goes without a custom method, so a 301, 302
    // or 303 goes on as a GET, as with the command's -d.
    if (!head && method != QLatin1String("GET") && !spec.SendsImpliedPost())
        options << String("CURLOPT_CUSTOMREQUEST", CURLOPT_CUSTOMREQUEST, method.toUtf8());
    if (head)
        options << Long("CURLOPT_FILETIME", CURLOPT_FILETIME, 1);
    options << Long("CURLOPT_FTP_SKIP_PASV_IP", CURLOPT_FTP_SKIP_PASV_IP, 1);
    options << Long("CURLOPT_TCP_KEEPALIVE", CURLOPT_TCP_KEEPALIVE, 1);
    return options;
}

RestSender::RestSender(QObject* parent)
    : QObject(parent), mTimer(new QTimer(this)), mBodyLimit(RestResponse::MaxBodyBytes)
{
    GlobalInit();
    mTimer->setSingleShot(true);
    connect(mTimer, &QTimer::timeout, this, &RestSender::TimeOut);
}

RestSender::~RestSender()
{
    Drop();
}

QString RestSender::Start(const RestSpec& spec)
{
    Cancel();
    // libcurl's own reading of the address decides whether it can go out.
    const QByteArray url = spec.NormalizedUrl().toUtf8();
    CURLU* parsed = curl_url();
    char* host = nullptr;
    char* scheme = nullptr;
    const bool valid = parsed && curl_url_set(parsed, CURLUPART_URL, url.constData(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK
        && curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host
        && curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK;
    const QByteArray schemeName = scheme ? QByteArray(scheme).toLower() : QByteArray();
    curl_free(host);
    curl_free(scheme);
    curl_url_cleanup(parsed);
    if (!valid)
        return QStringLiteral("that is not a valid address.");
    if (schemeName != "http" && schemeName != "https")
        return QStringLiteral("only http and https addresses can be sent.");

    // Line breaks or NUL in a method, header or credential would let the
    // text write headers of its own on the wire.
    const QString unsafe = spec.ControlCharacterProblem();
    if (!unsafe.isEmpty())
        return unsafe;

    mSpec = spec;
    auto transfer = std::make_shared<Transfer>();
    transfer->options = HandleOptions(spec);
    transfer->caFile = mCaFile.toLocal8Bit();
    transfer->head = spec.SentMethod() == QLatin1String("HEAD");
    transfer->verify = spec.VerifyCertificates;
    transfer->follow = spec.FollowRedirects;
    transfer->timeoutSeconds = spec.SentTimeoutSeconds();
    transfer->maxBody = mBodyLimit;
    mTransfer = transfer;
    mClock.start();
    // The handle ends the transfer at its time-out. This timer only frees
    // the view from a worker that stalls past it; it says the same words.
    mTimer->start(int(spec.SentTimeoutSeconds() * 1000 + BackstopGraceMillis));

    Running& running = Workers();
    std::list<std::weak_ptr<Transfer>>::iterator entry;
    {
        std::lock_guard<std::mutex> guard(running.lock);
        entry = running.transfers.insert(running.transfers.end(), transfer);
    }
    QThread* worker = QThread::create([transfer, entry, &running] {
        transfer->Run();
        std::lock_guard<std::mutex> guard(running.lock);
        running.transfers.erase(entry);
        running.ended.notify_all();
    });
    // finished is delivered on this object's thread, and not at all once
    // this object is gone.
    connect(worker, &QThread::finished, this, [this, transfer] { Done(transfer); });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    return {};
}

void RestSender::Done(const std::shared_ptr<Transfer>& transfer)
{
    if (transfer != mTransfer)
        return; // cancelled, timed out or replaced
    mTimer->stop();
    mTransfer.reset();
    RestReply reply = std::move(transfer->reply);
    emit Finished(reply);
}

void RestSender::TimeOut()
{
    if (!mTransfer)
        return;
    Drop();
    RestReply reply;
    reply.millis = mClock.elapsed();
    reply.error = TimedOutText(mSpec.SentTimeoutSeconds());
    emit Finished(reply);
}

QString RestSender::TimedOutText(qint64 seconds)
{
    return QStringLiteral("The request timed out after %1 seconds.").arg(seconds);
}

QString RestSender::TooLargeText(qint64 bytes)
{
    return QStringLiteral("The response is larger than %1 MB, so it was not read.")
        .arg(QString::number(double(bytes) / (1024 * 1024), 'g', 6));
}

void RestSender::Cancel()
{
    Drop();
}

void RestSender::Drop()
{
    mTimer->stop();
    if (mTransfer) {
        mTransfer->stop.store(true);
        mTransfer.reset();
    }
}
