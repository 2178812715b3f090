#pragma once
// A loopback HTTP/1.1 server for the REST client's tests: it records every
// request and answers through a handler, one request per connection.
#include <QByteArray>
#include <QEventLoop>
#include <QTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>

// Counts a signal's emissions and waits for them by running the event loop
// until they arrived (the guard only stops a broken test from hanging).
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
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &mLoop, [this] { mTimedOut = true; mLoop.quit(); });
        guard.start(60000);
        while (count < total && !mTimedOut)
            mLoop.exec();
        return count >= total;
    }
    int count = 0;

private:
    QEventLoop mLoop;
    QMetaObject::Connection mConnection;
    bool mTimedOut = false;
};

struct SeenRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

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

private:
    void Serve(QTcpSocket* socket)
    {
        auto* buffer = new QByteArray;
        connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
            delete buffer;
            socket->deleteLater();
        });
        auto read = [this, socket, buffer] {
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
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines.at(i).trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0)
                    continue;
                r.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
                if (line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0)
                    length = line.mid(colon + 1).trimmed().toLongLong();
            }
            if (buffer->size() < end + 4 + length)
                return;
            r.body = buffer->mid(end + 4, length);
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
