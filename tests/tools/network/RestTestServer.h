#pragma once
// A loopback HTTP/1.1 server for the REST client's tests: it records every
// request, with its bytes as they arrived, and answers through a handler,
// one request per connection. Bodies come with Content-Length or chunked;
// "Expect: 100-continue" gets its interim answer at once.
#include <QByteArray>
#include <QEventLoop>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Counts a signal's emissions and waits for them by running the event loop
// until they arrived. No limit of its own: on a busy machine a reply may take
// long, and ctest's time-out ends a test that hangs.
class SignalWaiter {
public:
    template <typename Object, typename Signal>
    SignalWaiter(Object* object, Signal signal)
    {
        mConnection = QObject::connect(object, signal, &mLoop, [this] {
            ++count;
            mLoop.quit();
        });
    }
    ~SignalWaiter() { QObject::disconnect(mConnection); }
    bool Wait(int total = 1)
    {
        while (count < total)
            mLoop.exec();
        return true;
    }
    int count = 0;

private:
    QEventLoop mLoop;
    QMetaObject::Connection mConnection;
};

struct SeenRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;  // chunked bodies without their framing
    QByteArray raw;   // request line, head and body exactly as received

    // The value of a header, name compared ignoring case; null when absent.
    QByteArray Header(const QByteArray& name) const
    {
        for (const auto& h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
    bool Has(const QByteArray& name) const
    {
        for (const auto& h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
};

class RestTestServer : public QObject {
    Q_OBJECT
public:
    // Raw bytes to answer with; an empty answer keeps the connection open
    // without replying (for time-outs and cancels).
    using Handler = std::function<QByteArray(const SeenRequest&)>;
    // Answers on the socket itself (pieces, pauses, closing) instead.
    using RawHandler = std::function<void(QTcpSocket*, const SeenRequest&)>;

    // With a TLS configuration the server speaks HTTPS.
    explicit RestTestServer(Handler handler = {}, const QSslConfiguration* tls = nullptr)
        : mHandler(std::move(handler)), mTls(tls != nullptr)
    {
        // Loopback requests never go through a proxy named in the environment.
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
            qunsetenv(name);
        if (tls) {
            auto* server = new QSslServer;
            server->setSslConfiguration(*tls);
            mServer.reset(server);
        } else {
            mServer = std::make_unique<QTcpServer>();
        }
        mServer->listen(QHostAddress::LocalHost, 0);
        connect(mServer.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = mServer->nextPendingConnection())
                Serve(socket);
        });
    }

    quint16 Port() const { return mServer->serverPort(); }
    QString Base() const { return QStringLiteral("%1://127.0.0.1:%2").arg(mTls ? "https" : "http").arg(Port()); }
    void SetHandler(Handler handler) { mHandler = std::move(handler); }
    void SetRawHandler(RawHandler handler) { mRawHandler = std::move(handler); }
    QList<SeenRequest> requests;

    static QByteArray Answer(int status, const QByteArray& reason, const QByteArray& body,
                             const QList<QPair<QByteArray, QByteArray>>& headers = {})
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
        for (const auto& h : headers)
            out += h.first + ": " + h.second + "\r\n";
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        return out;
    }

signals:
    void RequestSeen();
    // A client closed its connection.
    void ConnectionClosed();

private:
    // The body of a chunked request that starts at `from`: its data, and
    // where its framing ends; nothing while it is incomplete.
    static std::optional<std::pair<QByteArray, qsizetype>> Unchunk(const QByteArray& bytes, qsizetype from)
    {
        QByteArray data;
        qsizetype at = from;
        for (;;) {
            const qsizetype eol = bytes.indexOf("\r\n", at);
            if (eol < 0)
                return std::nullopt;
            bool ok = false;
            const qint64 size = bytes.mid(at, eol - at).split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok)
                return std::make_pair(data, bytes.size()); // not chunked after all: take what there is
            at = eol + 2;
            if (size == 0) {
                const qsizetype end = bytes.indexOf("\r\n\r\n", at - 2);
                if (end < 0)
                    return std::nullopt;
                return std::make_pair(data, end + 4);
            }
            if (bytes.size() < at + size + 2)
                return std::nullopt;
            data += bytes.mid(at, size);
            at += size + 2;
        }
    }

    void Serve(QTcpSocket* socket)
    {
        auto* buffer = new QByteArray;
        auto continued = std::make_shared<bool>(false);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, buffer] {
            emit ConnectionClosed();
            delete buffer;
            socket->deleteLater();
        });
        auto read = [this, socket, buffer, continued] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            SeenRequest r;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            r.method = first.value(0);
            r.target = first.value(1);
            qsizetype length = 0;
            bool chunked = false;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines.at(i).trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0)
                    continue;
                r.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
                const QByteArray name = line.left(colon).trimmed();
                const QByteArray value = line.mid(colon + 1).trimmed();
                if (name.compare("content-length", Qt::CaseInsensitive) == 0)
                    length = value.toLongLong();
                if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0 && value.toLower().contains("chunked"))
                    chunked = true;
                if (name.compare("expect", Qt::CaseInsensitive) == 0 && value.toLower() == "100-continue"
                    && !*continued) {
                    *continued = true;
                    socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                }
            }
            if (chunked) {
                const auto body = Unchunk(*buffer, end + 4);
                if (!body)
                    return;
                r.body = body->first;
                r.raw = buffer->left(body->second);
            } else {
                if (buffer->size() < end + 4 + length)
                    return;
                r.body = buffer->mid(end + 4, length);
                r.raw = buffer->left(end + 4 + length);
            }
            buffer->clear();
            requests.append(r);
            if (mRawHandler) {
                mRawHandler(socket, r);
                emit RequestSeen();
                return;
            }
            const QByteArray answer = mHandler ? mHandler(r) : Answer(200, "OK", "ok");
            if (!answer.isEmpty()) {
                socket->write(answer);
                socket->disconnectFromHost();
            }
            emit RequestSeen();
        };
        connect(socket, &QTcpSocket::readyRead, this, read);
        if (socket->bytesAvailable() > 0)
            read();
    }

    std::unique_ptr<QTcpServer> mServer;
    Handler mHandler;
    RawHandler mRawHandler;
    bool mTls;
};

// A request as it arrived, with its head's lines sorted: cURL puts -A's
// User-Agent and -u's Authorization among its own headers, the import
// sends them as typed headers after those. Each line keeps its blanks.
inline QByteArray SortedHead(const QByteArray& raw)
{
    const qsizetype end = raw.indexOf("\r\n\r\n");
    QList<QByteArray> lines;
    for (qsizetype at = 0; at < end;) {
        const qsizetype next = raw.indexOf("\r\n", at);
        lines << raw.mid(at, next - at);
        at = next + 2;
    }
    const QByteArray first = lines.takeFirst();
    std::sort(lines.begin(), lines.end());
    return first + '\n' + lines.join('\n') + "\n\n" + raw.mid(end + 4);
}
