#pragma once
// Sends one REST request at a time with libcurl and reports the response
// (any status, 4xx and 5xx included) or the failure. The handle gets the
// options the request's exported curl line gives the curl command, and no
// others that change what goes out, so both send the same bytes. The
// transfer runs on a worker thread; results come back on the thread that
// owns the sender.
#include "tools/network/RestSpec.h"
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <memory>

class QTimer;

struct RestReply {
    bool ok = false;            // a response arrived; otherwise `error` says why not
    QString error;
    int status = 0;
    QString reason;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    qint64 millis = 0;
    QUrl finalUrl;
    int redirects = 0;
    bool certificateIgnored = false; // TLS errors were ignored at the user's request
    // The body as the response pane shows it (RestResponse::ShowBody),
    // worked out off the UI thread.
    QString shownText;
    bool shownIsJson = false;
    QString shownNote; // why the body is shown other than the usual way
    // The body did not arrive in full (cut short, or its decoding failed):
    // `transferError` says how, and `body` holds what did arrive.
    bool partial = false;
    QString transferError;
};

// One curl_easy_setopt call, named and valued as `curl --libcurl` prints it.
struct CurlOption {
    enum class Kind { Long, String, Size, List };
    QByteArray name; // "CURLOPT_URL"
    int id = 0;      // the CURLoption
    Kind kind = Kind::Long;
    qint64 number = 0;        // Long and Size
    QByteArray text;          // String: the bytes, NUL included
    QList<QByteArray> lines;  // List
    // The value as `curl --libcurl` writes it for longs ("1L", "(long)NAME").
    QByteArray symbol;
};

class RestSender : public QObject {
    Q_OBJECT
public:
    // What curl -L follows at most.
    static constexpr int MaxRedirects = 50;
    // How long after the handle's own time-out the sender gives up on a
    // worker that has not ended.
    static constexpr int BackstopGraceMillis = 10000;

    explicit RestSender(QObject* parent = nullptr);
    ~RestSender() override;

    // The options a request's handle gets, in the order they are applied:
    // those `curl --libcurl` prints for the request's exported line. The
    // write, header and progress callbacks and the error buffer are
    // plumbing and are not listed, nor is the protocol guard (ProtocolGuard).
    static QList<CurlOption> HandleOptions(const RestSpec& spec);
    // Only http and https are sent and followed ("http,https").
    static QByteArray ProtocolGuard();

    // Starts the request; an empty result means it is on its way and
    // Finished will follow, otherwise the text says why it could not start.
    QString Start(const RestSpec& spec);
    // Stops the request in flight; Finished is not emitted for it.
    void Cancel();
    bool IsSending() const { return mTransfer != nullptr; }
    // What the backstop timer does when it fires: the request in flight
    // ends with the time-out's words, as when the handle ends it.
    void TimeOut();
    static QString TimedOutText(qint64 seconds);
    // Bodies larger than this are not read (by default the pane's
    // RestResponse::MaxBodyBytes); applies from the next Start.
    void SetBodyLimit(qint64 bytes) { mBodyLimit = bytes; }
    static QString TooLargeText(qint64 bytes);
    // Trusts the certificates in this file instead of the system's (for
    // tests with a local certificate authority); empty: the system's.
    void SetCaFile(const QString& path) { mCaFile = path; }

    struct Transfer; // the state one worker shares with the sender

signals:
    void Finished(const RestReply& reply);

private:
    void Done(const std::shared_ptr<Transfer>& transfer);
    // Lets the worker of the request in flight run out on its own.
    void Drop();

    std::shared_ptr<Transfer> mTransfer;
    QTimer* mTimer;
    QElapsedTimer mClock;
    RestSpec mSpec;
    QString mCaFile;
    qint64 mBodyLimit;
};
