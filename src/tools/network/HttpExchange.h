#pragma once
// One HTTP/1.1 request over a TCP connection (TLS for https), with its
// response read and checked byte by byte: the framing (Content-Length,
// chunks, close) is ours, so a body cut short is always seen as such, and
// so is the request line, so the target goes out as typed. QtCore and
// QtNetwork.
#include "tools/network/ContentDecoder.h"
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

class QTcpSocket;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// Reads a response from the bytes as they arrive, in pieces of any size.
class HttpResponseParser {
public:
    static constexpr qsizetype MaxHeaderBytes = 256 * 1024;
    static constexpr int MaxHeaderFields = 1000;
    static constexpr qsizetype MaxChunkLine = 4096;

    // Decoding: the framing is over (whole, or cut) and coded bytes that
    // arrived still wait for DecodeStep.
    enum class State { Head, Body, Decoding, Done, Failed };
    enum class Failure {
        None,
        BadResponse, // no usable response: bad status line or header section
        TooLarge,    // the body is larger than the cap
        Cut,         // the connection closed before the body's end
        BadFraming,  // a chunk line that cannot be read
        Decoding,    // the content coding could not be undone
    };

    // `headRequest`: the request was HEAD, so no body follows. `decode`:
    // gzip, x-gzip and deflate bodies are decompressed, by DecodeStep only,
    // a bounded amount at a time (Feed and Close just queue coded bytes).
    HttpResponseParser(bool headRequest, bool decode, qint64 maxBody);
    ~HttpResponseParser();
    HttpResponseParser(const HttpResponseParser&) = delete;
    HttpResponseParser& operator=(const HttpResponseParser&) = delete;

    void Feed(QByteArrayView bytes);
    // The connection closed: a body without framing ends here, any other
    // unfinished response is cut.
    void Close();
    // True while coded bytes wait to be decoded.
    bool DecodePending() const;
    // Decodes at most `maxBytes` of the body.
    void DecodeStep(qsizetype maxBytes = ContentDecoder::StepBytes);

    State GetState() const { return mState; }
    Failure GetFailure() const { return mFailure; }
    QString FailureText() const { return mFailureText; }
    // Set once the final (non-1xx) head is read.
    bool HasHead() const { return mHasHead; }
    int Status() const { return mStatus; }
    QByteArray Reason() const { return mReason; }
    // The fields as received (folded lines joined with a space); without
    // Content-Length when the body was decompressed.
    const HttpHeaders& Headers() const { return mHeaders; }
    // Content-Length, -1 when the body is chunked or not announced.
    qint64 Announced() const { return mAnnounced; }
    bool Chunked() const { return mChunked; }
    bool Decoded() const { return mDecoder != nullptr; }
    // Body bytes (decoded) since the last call.
    QByteArray TakeBody();
    qint64 BodySize() const { return mBodySize; }

private:
    // A failure of the framing waits, while decoding, until the bytes that
    // arrived before it are decoded.
    void Fail(Failure failure, const QString& text);
    void SetFailed(Failure failure, const QString& text);
    enum class Line { Whole, More, TooLong };
    Line ReadLine(QByteArrayView& bytes, QByteArray& line, qsizetype limit);
    void HeadLine(const QByteArray& line);
    void EndOfHead();
    void ChunkLine(const QByteArray& line);
    void TrailerLine(const QByteArray& line);
    void Content(QByteArrayView data);
    void Finish();

    enum class Chunk { Size, Data, DataEnd, Trailer };
    bool mHeadRequest;
    bool mDecode;
    qint64 mMaxBody;
    State mState = State::Head;
    Failure mFailure = Failure::None;
    QString mFailureText;
    QByteArray mLine;        // an unfinished line
    qsizetype mHeadBytes = 0;
    bool mStatusRead = false;
    bool mHasHead = false;
    int mStatus = 0;
    QByteArray mReason;
    HttpHeaders mHeaders;
    qint64 mAnnounced = -1;
    bool mChunked = false;
    bool mUntilClose = false;
    Chunk mChunk = Chunk::Size;
    qint64 mChunkLeft = 0;
    int mTrailers = 0;
    qint64 mRawSize = 0;     // body bytes as framed, before decoding
    qint64 mBodySize = 0;
    QByteArray mBody;
    std::unique_ptr<ContentDecoder> mDecoder;
    Failure mLateFailure = Failure::None; // a cut found while bytes wait to be decoded
    QString mLateFailureText;
};

class HttpExchange : public QObject {
    Q_OBJECT
public:
    using Failure = HttpResponseParser::Failure;

    explicit HttpExchange(QObject* parent = nullptr);
    ~HttpExchange() override;

    // The request as it goes on the wire. The user's headers come in order
    // (a repeated name keeps its first place and last value) after Host,
    // unless they hold one; Content-Length, Transfer-Encoding and
    // Connection are ours. Defaults the user did not write are added,
    // except those named in `removed` (Accept-Encoding, Accept-Language,
    // User-Agent, a POST's Content-Type). `decode` says whether the body
    // may be decompressed (we asked for the coding ourselves). `target` is
    // the path and query to send; empty, they come from `url`.
    static QByteArray RequestBytes(const QByteArray& method, const QUrl& url,
                                   const QList<QPair<QString, QString>>& headers, const QByteArray& body,
                                   bool* decode = nullptr, const QStringList& removed = {},
                                   const QByteArray& target = {});
    // The path and query of an absolute address as typed ("/" when it has
    // no path): dot segments and percent escapes stay as they are (QUrl
    // would decode %2E and others), and only what cannot go on a request
    // line (controls, blanks, non-ASCII) is percent-encoded as UTF-8.
    static QByteArray TypedTarget(const QString& url);
    // "en,*" for the C locale, else the locale's name and English.
    static QByteArray AcceptLanguage();

    // Connects (the name looked up without blocking), sends and reads; an
    // https address goes over TLS, whose certificate errors are let through
    // only when `verifyCertificates` is false.
    void Start(const QByteArray& method, const QUrl& url, const QList<QPair<QString, QString>>& headers,
               const QByteArray& body, qint64 maxBody, const QStringList& removed = {},
               const QByteArray& target = {}, bool verifyCertificates = true);
    // True once a certificate error was let through.
    bool CertificateIgnored() const { return mCertificateIgnored; }
    // Stops at once; no signal follows.
    void Abort();
    // The response read so far (head, framing, failure).
    const HttpResponseParser* Parser() const { return mParser.get(); }

signals:
    void HeadArrived(int status, const QByteArray& reason, const HttpHeaders& headers, qint64 announced);
    void DataArrived(const QByteArray& data);
    // `failure` None: the response arrived whole. A connection failure or an
    // unreadable response before any head has HasHead() false.
    void Finished(HttpExchange::Failure failure, const QString& text);

private:
    void ReadyRead();
    void Closed();
    void SocketError();
    void Report();
    void DecodeStep();

    QPointer<QTcpSocket> mSocket;
    std::unique_ptr<HttpResponseParser> mParser;
    QByteArray mRequest;
    QString mHost;
    bool mHeadSent = false;
    bool mDone = false;
    bool mStepQueued = false;
    bool mCertificateIgnored = false;
};
