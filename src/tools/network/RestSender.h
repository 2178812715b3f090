#pragma once
// Sends one REST request at a time and reports the response (any status,
// 4xx and 5xx included) or the failure. http and https go through our own
// exchange: the request line is ours (the target as typed), and its
// framing checks see every body that was cut short.
#include "tools/network/ContentDecoder.h"
#include "tools/network/HttpExchange.h"
#include "tools/network/RestSpec.h"
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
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

class RestSender : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxRedirects = 20;

    explicit RestSender(QObject* parent = nullptr);
    ~RestSender() override;

    // Starts the request; an empty result means it is on its way and
    // Finished will follow, otherwise the text says why it could not start.
    QString Start(const RestSpec& spec);
    // Stops the request in flight; Finished is not emitted for it.
    void Cancel();
    bool IsSending() const { return mExchange != nullptr || mDecoding; }
    // What the time-out timer does when it fires.
    void TimeOut();

signals:
    void Finished(const RestReply& reply);

private:
    struct Hop {
        QUrl url;
        QByteArray method;
        QByteArray body;
        QList<QPair<QString, QString>> headers;
        QStringList removed; // left out, the client's defaults included
        QByteArray target;   // the path and query as typed; empty: from `url`
    };
    // What one hop brought.
    struct HopResult {
        bool responded = false; // a status arrived; else `failure` says why not
        QString failure;
        int status = 0;
        QString reason;
        QList<QPair<QByteArray, QByteArray>> headers;
        QString transferError;  // the body was cut or did not decode
    };
    void StartHop();
    void StartExchangeHop();
    // Adds body bytes; false once the body passed the cap.
    bool AddBody(const QByteArray& data);
    void ExchangeFinished(HttpExchange::Failure failure, const QString& text);
    void HopDone(const HopResult& hop);
    void Finish(RestReply reply);
    void Decode(RestReply reply, QByteArrayList body);
    void Cleanup();
    // Stops and lets go of the exchange of the current hop.
    void DropTransport();

    QPointer<HttpExchange> mExchange;
    QTimer* mTimer;
    QElapsedTimer mClock;
    Hop mHop;
    RestSpec mSpec;
    // The body as it arrived, in pieces: one array grown to 50 MB would be
    // copied (and its fresh pages touched) on this thread each time it
    // doubles. The worker joins them.
    QByteArrayList mBody;
    qint64 mBodySize = 0;
    int mRedirects = 0;
    bool mTimedOut = false;
    bool mTooLarge = false;
    bool mCertificateIgnored = false;
    bool mDecoding = false;
    quint64 mGeneration = 0; // a decoded body of an older request is dropped
};
