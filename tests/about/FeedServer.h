/*
 * Plays a script to HTTP clients: a request takes the head of the queue, or the default once the
 * queue is empty, and is then answered, held or dropped. Accept collects the bytes of a connection
 * until the request head is complete, and Respond writes one answer and closes. Held requests wait
 * in a list until ReleaseHeld. The work is done in signal handlers, so the owning thread must run
 * its event loop, and answers have to be set before the request arrives.
 */
#pragma once
// A tiny HTTP server on 127.0.0.1 that answers feed requests as told.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QQueue>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

struct FeedResponse {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool hold = false;        // keep the connection open without answering
    bool closeAtOnce = false; // drop the connection without any answer
    bool omitLength = false;  // body ends when the connection closes
    bool immediate = false;   // answer the first bytes, whatever they are
};

inline FeedResponse Answer(int status, const QByteArray& body = {})
{
    FeedResponse r;
    r.status = status;
    r.body = body;
    return r;
}

// The argument is the answer that goes out once ReleaseHeld is called; until then the client just
// waits.
inline FeedResponse Held(const FeedResponse& later = Answer(200, R"({"version":"1.1.0"})"))
{
    FeedResponse r = later;
    r.hold = true;
    return r;
}

class FeedServer : public QObject {
public:
    FeedServer()
    {
        // Port 0 lets the system pick a free port, which Url reads back. A failed listen shows
        // only in IsListening.
        mServer.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&mServer, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so they are taken until none
            // is left.
            while (QTcpSocket* socket = mServer.nextPendingConnection())
                Accept(socket);
        });
    }

    bool IsListening() const { return mServer.isListening(); }
    QString Url(const QString& path = QStringLiteral("/gearloft/latest.json")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(mServer.serverPort()).arg(path);
    }

    void Enqueue(const FeedResponse& response) { mQueue.enqueue(response); }
    void SetDefault(const FeedResponse& response) { mDefault = response; }

    // Answers every held connection with its response.
    void ReleaseHeld()
    {
        // The list is copied and emptied first, so that a change to it during the loop cannot
        // disturb the iteration.
        const auto held = mHeld;
        mHeld.clear();
        for (const auto& item : held) {
            // The guarded pointer is null if the client left and its socket was deleted in the
            // meantime.
            if (item.first)
                Respond(item.first, item.second);
        }
    }

    int RequestCount() const { return int(mRequests.size()); }
    int DisconnectCount() const { return mDisconnects; }
    const QList<QByteArray>& Requests() const { return mRequests; }

    // Value of a header in the nth request (case-insensitive name).
    QByteArray Header(int index, const QByteArray& name) const
    {
        if (index >= mRequests.size())
            return {};
        // Splitting at the line feed leaves a carriage return at the end of each line, which the
        // trimming of the value removes.
        for (const QByteArray& line : mRequests[index].split('\n')) {
            const int colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }

private:
    void Accept(QTcpSocket* socket)
    {
        socket->setParent(this);
        // A request may arrive in pieces. The handler shares ownership of this buffer, so it lives
        // as long as the connection needs it.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            ++mDisconnects;
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // Only looks at the next response; it is taken from the queue once the request head is
            // complete.
            const bool immediate = !mQueue.isEmpty() ? mQueue.head().immediate : mDefault.immediate;
            int end = buffer->indexOf("\r\n\r\n");
            if (end < 0 && immediate)
                end = int(buffer->size());
            if (end < 0 || socket->property("handled").toBool())
                return;
            // Later bytes on the same connection must not count as a second request or use up
            // another response.
            socket->setProperty("handled", true);
            mRequests << buffer->left(end);
            const FeedResponse response = mQueue.isEmpty() ? mDefault : mQueue.dequeue();
            if (response.closeAtOnce) {
                socket->abort();
                return;
            }
            if (response.hold) {
                FeedResponse later = response;
                later.hold = false;
                mHeld << qMakePair(QPointer<QTcpSocket>(socket), later);
                return;
            }
            Respond(socket, response);
        });
    }

    static void Respond(QTcpSocket* socket, const FeedResponse& r)
    {
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + " Answer\r\n";
        bool hasLength = false;
        for (const auto& h : r.headers) {
            head += h.first + ": " + h.second + "\r\n";
            if (h.first.toLower() == "content-length")
                hasLength = true;
        }
        // A length given among the headers wins, so a test can also declare one that differs from
        // the body.
        if (!hasLength && !r.omitLength)
            head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
        head += "Content-Type: application/json\r\nConnection: close\r\n\r\n";
        socket->write(head + r.body);
        socket->flush();
        // Closes only after the pending bytes are written. With no declared length, this close
        // marks the end of the body.
        socket->disconnectFromHost();
    }

    QTcpServer mServer;
    QQueue<FeedResponse> mQueue;
    FeedResponse mDefault = Answer(200, R"({"version":"1.1.0"})");
    QList<QPair<QPointer<QTcpSocket>, FeedResponse>> mHeld;
    QList<QByteArray> mRequests;
    int mDisconnects = 0;
};
