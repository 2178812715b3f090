/*
 * Writes one HTTP/1.1 request to a TCP or TLS socket and parses the answer as its bytes arrive.
 * Start builds the request and a fresh parser; ReadyRead feeds blocks to HttpResponseParser, and
 * Report turns the parser's state into signals: head first, then body, then the end. The parser
 * moves from Head to Body and on to Done or Failed, with Decoding between when compressed bytes
 * still wait. Feed and Close merely queue coded bytes, so DecodeStep has to be called until no
 * work is left. Signal handlers may stop or delete the exchange, which is why mDone and the socket
 * are checked again after signals.
 */
#include "tools/network/HttpExchange.h"
#include "tools/network/RestSpec.h"
#include <QLocale>
#include <algorithm>
#include <cctype>
#include <QSslError>
#include <QSslSocket>
#include <QTcpSocket>
#include <limits>

namespace {

bool SameName(const QByteArray& a, const char* b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// All values of a field, repeated fields joined with commas.
QByteArray FieldValues(const HttpHeaders& headers, const char* name)
{
    // A field sent twice as "5" comes back as "5,5", which EndOfHead splits again to compare the
    // parts. A missing field and an empty one both give an empty result.
    QByteArray out;
    for (const auto& h : headers) {
        if (!SameName(h.first, name))
            continue;
        if (!out.isEmpty())
            out += ',';
        out += h.second;
    }
    return out;
}

// The characters HTTP allows in a field name. A blank is not among them, so HeadLine refuses "Name
// : x".
bool IsTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

} // namespace

HttpResponseParser::HttpResponseParser(bool headRequest, bool decode, qint64 maxBody)
    : mHeadRequest(headRequest), mDecode(decode), mMaxBody(maxBody)
{
}

HttpResponseParser::~HttpResponseParser() = default;

void HttpResponseParser::Fail(Failure failure, const QString& text)
{
    // The first failure stays, and a response whose framing is over can no longer be failed from
    // here, for instance by a close after the last byte.
    if (mState == State::Failed || mState == State::Done || mState == State::Decoding)
        return;
    // TooLarge is not held back like this, and with nothing queued the failure takes effect at
    // once. DecodeStep raises the stored one when the queue is empty.
    if (mState == State::Body && mDecoder && mDecoder->HasWork()
        && (failure == Failure::Cut || failure == Failure::BadFraming)) {
        // What arrived before the cut is still decoded and handed on.
        mState = State::Decoding;
        mLateFailure = failure;
        mLateFailureText = text;
        return;
    }
    SetFailed(failure, text);
}

// Sets the state without the checks in Fail. DecodeStep needs that, because Fail ignores calls
// made in the Decoding state.
void HttpResponseParser::SetFailed(Failure failure, const QString& text)
{
    mState = State::Failed;
    mFailure = failure;
    mFailureText = text;
}

// Takes bytes up to a line feed into `line` (without CR LF).
HttpResponseParser::Line HttpResponseParser::ReadLine(QByteArrayView& bytes, QByteArray& line, qsizetype limit)
{
    const qsizetype end = bytes.indexOf('\n');
    const qsizetype take = end < 0 ? bytes.size() : end + 1;
    // The test comes before the append, so mLine never grows past the limit even if no line feed
    // ever arrives. With a limit of 4096 and 4000 bytes held, 97 more are refused. The line feed
    // counts too.
    if (mLine.size() + take > limit)
        return Line::TooLong;
    mLine.append(bytes.first(take));
    bytes = bytes.sliced(take);
    // The piece stays in mLine and the next call adds to it, so a line may be spread over several
    // Feed calls.
    if (end < 0)
        return Line::More;
    line = std::move(mLine);
    mLine = QByteArray();
    // The line feed goes first, then at most one CR, so lines ending in a bare LF are read as
    // well.
    line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return Line::Whole;
}

void HttpResponseParser::Feed(QByteArrayView bytes)
{
    // A round uses up bytes or ends the reading by a change of state. Bytes after the response's
    // end are left unread.
    while (!bytes.isEmpty() && (mState == State::Head || mState == State::Body)) {
        QByteArray line;
        if (mState == State::Head || (mChunked && mChunk == Chunk::Trailer)) {
            // Heads (interim ones and trailers included) share one bound.
            const qsizetype before = bytes.size();
            // mHeadBytes already counts the unfinished line's first pieces.
            const Line read = ReadLine(bytes, line, MaxHeaderBytes - mHeadBytes + mLine.size());
            // Counts what ReadLine took, whole line or not. With 1,000 bytes counted, 200 of them
            // in an unfinished line, the limit above is 262,144 - 1,000 + 200 = 261,344. ReadLine
            // takes the 200 off again, which leaves 261,144 new bytes.
            mHeadBytes += before - bytes.size();
            if (read == Line::TooLong) {
                // In the trailer the body has already been read, so the failure is one of framing,
                // and Fail lets queued coded bytes be decoded first.
                Fail(mState == State::Head ? Failure::BadResponse : Failure::BadFraming,
                     QStringLiteral("the response header is larger than 256 KB."));
                return;
            }
            if (read == Line::More)
                return;
            if (mState == State::Head)
                HeadLine(line);
            else
                TrailerLine(line);
            continue;
        }
        if (mChunked) {
            if (mChunk == Chunk::Data) {
                // A chunk may span several Feed calls, and one call may hold several chunks. With
                // 10 bytes left and 4 in view, 4 are taken and mChunkLeft drops to 6.
                const qsizetype take = qsizetype(qMin<qint64>(mChunkLeft, bytes.size()));
                Content(bytes.first(take));
                bytes = bytes.sliced(take);
                mChunkLeft -= take;
                // The line break behind the data is read as a line of its own, which must be
                // empty; then the next size line follows.
                if (mChunkLeft == 0)
                    mChunk = Chunk::DataEnd;
                continue;
            }
            const Line read = ReadLine(bytes, line, MaxChunkLine);
            if (read == Line::TooLong)
                Fail(Failure::BadFraming, QStringLiteral("a chunk line is too long."));
            if (read != Line::Whole)
                return;
            if (mChunk == Chunk::DataEnd) {
                if (!line.isEmpty()) {
                    Fail(Failure::BadFraming, QStringLiteral("a chunk does not end where its size says."));
                    return;
                }
                mChunk = Chunk::Size;
            } else {
                ChunkLine(line);
            }
            continue;
        }
        if (mAnnounced >= 0) {
            // With 10 bytes announced, 7 read and 5 in view, 3 are taken. Finish then changes the
            // state, so the loop ends and the other 2 are never treated as body.
            const qsizetype take = qsizetype(qMin<qint64>(mAnnounced - mRawSize, bytes.size()));
            Content(bytes.first(take));
            bytes = bytes.sliced(take);
            if (mState == State::Body && mRawSize == mAnnounced)
                Finish();
            continue;
        }
        // Neither chunks nor a length: whatever arrives is body until Close.
        Content(bytes);
        bytes = {};
    }
}

void HttpResponseParser::HeadLine(const QByteArray& line)
{
    if (!mStatusRead) {
        if (line.isEmpty())
            return; // stray blank lines before a response are skipped
        // HTTP/d.d SP ddd [SP reason]
        const bool ok = line.size() >= 12 && line.startsWith("HTTP/") && isdigit(uchar(line[5])) && line[6] == '.'
            && isdigit(uchar(line[7])) && line[8] == ' ' && isdigit(uchar(line[9])) && isdigit(uchar(line[10]))
            && isdigit(uchar(line[11])) && (line.size() == 12 || line[12] == ' ');
        // "HTTP/1.1 200" is the shortest line accepted, at 12 characters; the size test runs first
        // so the indexes stay in range. A 13th character has to be a space, so "HTTP/1.1 2000" is
        // refused.
        if (!ok) {
            Fail(Failure::BadResponse, QStringLiteral("the server's answer is not an HTTP response."));
            return;
        }
        mStatus = line.mid(9, 3).toInt();
        mReason = line.mid(13).trimmed();
        mStatusRead = true;
        mHeaders.clear();
        return;
    }
    if (line.isEmpty()) {
        EndOfHead();
        return;
    }
    // Tested before the search for a colon, since a continuation may hold a colon of its own or
    // none at all.
    if (line[0] == ' ' || line[0] == '\t') {
        // An obsolete folded line continues the previous field.
        if (mHeaders.isEmpty()) {
            Fail(Failure::BadResponse, QStringLiteral("a header line cannot be read."));
            return;
        }
        // "a" continued by "  b" becomes "a b". A blank continuation adds nothing, and an empty
        // value gets no leading space.
        QByteArray& value = mHeaders.last().second;
        const QByteArray more = line.trimmed();
        if (!more.isEmpty())
            value += value.isEmpty() ? more : ' ' + more;
        return;
    }
    const qsizetype colon = line.indexOf(':');
    const QByteArray name = line.left(colon);
    // Zero means an empty name and -1 a missing colon; both are refused.
    if (colon <= 0 || !std::all_of(name.begin(), name.end(), IsTokenChar)) {
        Fail(Failure::BadResponse, QStringLiteral("a header line cannot be read."));
        return;
    }
    if (mHeaders.size() >= MaxHeaderFields) {
        Fail(Failure::BadResponse, QStringLiteral("the response has more than 1,000 header fields."));
        return;
    }
    // Repeated fields stay separate and in order here; FieldValues joins them when a rule needs
    // the whole list.
    mHeaders.append({name, line.mid(colon + 1).trimmed()});
}

void HttpResponseParser::EndOfHead()
{
    // 101 is taken as the final answer, because no further HTTP response follows a protocol
    // switch.
    if (mStatus >= 100 && mStatus < 200 && mStatus != 101) {
        // An interim answer (100 Continue): the real one follows.
        mStatusRead = false;
        mHeaders.clear();
        return;
    }
    // Only 1xx, 204 and 304 answers have no body; a status below 100 (such
    // as 000) is an odd final answer that still has one.
    const bool bodyless = mHeadRequest || (mStatus >= 100 && mStatus < 200) || mStatus == 204 || mStatus == 304;

    const QByteArray transfer = FieldValues(mHeaders, "Transfer-Encoding");
    if (!transfer.trimmed().isEmpty()) {
        // Chunked framing wins over any Content-Length.
        mChunked = transfer.split(',').last().trimmed().compare("chunked", Qt::CaseInsensitive) == 0;
        mUntilClose = !mChunked;
    } else {
        const QByteArray lengths = FieldValues(mHeaders, "Content-Length");
        if (lengths.isEmpty()) {
            mUntilClose = true;
        } else {
            // -1 means no value seen yet. "5, 5" is accepted as 5, while "5, 6" fails if a body is
            // due.
            qint64 length = -1;
            for (const QByteArray& part : lengths.split(',')) {
                const QByteArray digits = part.trimmed();
                qint64 value = 0;
                bool ok = !digits.isEmpty();
                for (char c : digits) {
                    if (c < '0' || c > '9') {
                        ok = false;
                        break;
                    }
                    // Sticks at half the maximum instead of overflowing. Up to max / 20 another
                    // digit still fits; beyond it the value becomes max / 2, which is itself above
                    // max / 20, so later digits leave it there. The comparison with mMaxBody then
                    // treats it as a huge length.
                    value = value > std::numeric_limits<qint64>::max() / 20 ? std::numeric_limits<qint64>::max() / 2
                                                                           : value * 10 + (c - '0');
                }
                if (bodyless && (!ok || (length >= 0 && value != length))) {
                    length = -1; // no body follows, so its length does not matter
                    break;
                }
                if (!ok) {
                    Fail(Failure::BadResponse, QStringLiteral("the response's Content-Length cannot be read."));
                    return;
                }
                if (length >= 0 && value != length) {
                    Fail(Failure::BadResponse, QStringLiteral("the response has differing Content-Length values."));
                    return;
                }
                length = value;
            }
            // Also kept when no body follows, so Announced() still tells the length a HEAD answer
            // named.
            mAnnounced = length;
        }
    }
    // Set ahead of the size check below, so a body refused as too large still has its head
    // reported. The Content-Length failures above return earlier and leave it false.
    mHasHead = true;
    if (bodyless) {
        Finish();
        return;
    }
    // Reached only when a body may follow, so bodyless answers have no decoder and Finish takes
    // them straight to Done. mAnnounced keeps the coded length, which the framing in Feed still
    // needs.
    if (mDecode) {
        if (const auto kind = ContentDecoder::ForCoding(FieldValues(mHeaders, "Content-Encoding")))
            mDecoder = std::make_unique<ContentDecoder>(*kind, mMaxBody);
        // The length no longer describes the body that is handed on.
        if (mDecoder)
            mHeaders.removeIf([](const auto& h) { return SameName(h.first, "Content-Length"); });
    }
    // Refuses an oversized body before any of it is read. An unannounced length is -1 and passes;
    // Content checks the running total.
    if (!mChunked && mAnnounced > mMaxBody) {
        Fail(Failure::TooLarge, QString());
        return;
    }
    mState = State::Body;
    // Feed acts only on bytes, and none need arrive for an empty body, so the end is declared
    // here.
    if (!mChunked && mAnnounced == 0)
        Finish();
}

void HttpResponseParser::ChunkLine(const QByteArray& line)
{
    // size [; extensions]
    const qsizetype semicolon = line.indexOf(';');
    // Extensions after the semicolon are ignored: "1a;x=1" gives 1 * 16 + 10 = 26 bytes.
    const QByteArray digits = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
    if (digits.isEmpty()) {
        Fail(Failure::BadFraming, QStringLiteral("a chunk line cannot be read."));
        return;
    }
    qint64 size = 0;
    for (char c : digits) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else {
            Fail(Failure::BadFraming, QStringLiteral("a chunk line cannot be read."));
            return;
        }
        // Checked before multiplying: up to max >> 4, size * 16 + 15 still fits in a qint64.
        if (size > (std::numeric_limits<qint64>::max() >> 4)) {
            Fail(Failure::BadFraming, QStringLiteral("a chunk size is out of range."));
            return;
        }
        size = size * 16 + digit;
    }
    // The zero chunk ends the data but not the response; TrailerLine finishes it at the next empty
    // line.
    if (size == 0) {
        mChunk = Chunk::Trailer;
        return;
    }
    // Compared by subtraction, since mRawSize + size could overflow. With a cap of 100 and 80
    // read, a chunk of 21 is refused on its size line, before its data arrives.
    if (size > mMaxBody - mRawSize) {
        Fail(Failure::TooLarge, QString());
        return;
    }
    // Never 0 here, so the Data state has at least one byte to take before it can end.
    mChunkLeft = size;
    mChunk = Chunk::Data;
}

void HttpResponseParser::TrailerLine(const QByteArray& line)
{
    // Trailer fields are read for their bounds and dropped.
    if (line.isEmpty()) {
        Finish();
        return;
    }
    // Folded lines pass without a colon; other lines need a name of at least one character before
    // it.
    if (line[0] != ' ' && line[0] != '\t' && line.indexOf(':') <= 0) {
        Fail(Failure::BadFraming, QStringLiteral("a trailer line cannot be read."));
        return;
    }
    // Header fields and trailer lines share one limit, and a folded trailer line counts as a line
    // too.
    if (mHeaders.size() + ++mTrailers > MaxHeaderFields)
        Fail(Failure::BadFraming, QStringLiteral("the response has more than 1,000 header fields."));
}

void HttpResponseParser::Content(QByteArrayView data)
{
    if (data.isEmpty())
        return;
    // Counts bytes as received, so the cap holds for the compressed size as well. Announced
    // lengths and chunk sizes were checked beforehand, which leaves bodies that run until the
    // close to exceed it here. Pieces already handed on are not taken back.
    mRawSize += data.size();
    if (mRawSize > mMaxBody) {
        Fail(Failure::TooLarge, QString());
        return;
    }
    // Coded bytes are queued in the decoder; mBody and mBodySize grow when DecodeStep runs.
    if (mDecoder) {
        mDecoder->Add(data);
        return;
    }
    mBody.append(data);
    mBodySize += data.size();
}

void HttpResponseParser::Finish()
{
    // Makes a second call harmless and keeps a failed response from turning into a finished one.
    if (mState != State::Head && mState != State::Body)
        return;
    if (mDecoder) {
        // Whole as framed; done once the decoder has judged the rest.
        mDecoder->End();
        mState = State::Decoding;
        return;
    }
    mState = State::Done;
}

bool HttpResponseParser::DecodePending() const
{
    // Body is included, so decoding goes on while the rest of the response is still arriving.
    return mDecoder && (mState == State::Body || mState == State::Decoding) && mDecoder->HasWork();
}

void HttpResponseParser::DecodeStep(qsizetype maxBytes)
{
    if (!DecodePending())
        return;
    // Step appends its output to mBody. If the decoder fails, what it produced stays there for
    // TakeBody; if the result is too large, the part not yet taken is dropped.
    mBodySize += mDecoder->Step(mBody, maxBytes);
    switch (mDecoder->GetState()) {
    case ContentDecoder::State::Failed:
        SetFailed(Failure::Decoding, mDecoder->ErrorText());
        return;
    case ContentDecoder::State::TooLarge:
        mBody.clear();
        SetFailed(Failure::TooLarge, QString());
        return;
    case ContentDecoder::State::Done:
        // While the framing is still in Body, its own end decides, not the decoder's.
        if (mState == State::Decoding)
            mState = State::Done;
        return;
    case ContentDecoder::State::Working:
        // The bytes from before the cut are now decoded, so the failure Fail put aside can be
        // raised.
        if (mState == State::Decoding && !mDecoder->HasWork() && mLateFailure != Failure::None)
            SetFailed(mLateFailure, mLateFailureText);
        return;
    }
}

void HttpResponseParser::Close()
{
    // mHeadBytes tells a server that sent nothing from one that stopped in the middle of its
    // header.
    if (mState == State::Head) {
        Fail(Failure::BadResponse, mHeadBytes == 0
                                       ? QStringLiteral("the server closed the connection without answering.")
                                       : QStringLiteral("the connection closed before the response header was complete."));
        return;
    }
    // In Decoding, Done and Failed the framing is already settled, so a close changes nothing.
    if (mState != State::Body)
        return;
    if (mUntilClose)
        Finish();
    else
        Fail(Failure::Cut, QStringLiteral("the connection closed."));
}

QByteArray HttpResponseParser::TakeBody()
{
    QByteArray out = std::move(mBody);
    // A moved-from array has no promised content, so it is emptied explicitly for the next bytes.
    mBody = QByteArray();
    return out;
}

// ---------------------------------------------------------------------------

HttpExchange::HttpExchange(QObject* parent) : QObject(parent) {}

HttpExchange::~HttpExchange()
{
    // Detaches and stops the socket first, so none of its signals reach a half-destroyed object.
    Abort();
}

QByteArray HttpExchange::AcceptLanguage()
{
    QString name = QLocale::system().name();
    if (name == QLatin1String("C") || name.isEmpty())
        return "en,*";
    // "de_DE" becomes "de-DE,en,*", and "en_US" becomes "en-US,*" because English is already
    // named.
    name.replace(QLatin1Char('_'), QLatin1Char('-'));
    if (name.startsWith(QLatin1String("en-")) || name == QLatin1String("en"))
        return name.toLatin1() + ",*";
    return name.toLatin1() + ",en,*";
}

QByteArray HttpExchange::RequestBytes(const QByteArray& method, const QUrl& url,
                                      const QList<QPair<QString, QString>>& headers, const QByteArray& body,
                                      bool* decode, const QStringList& removed, const QByteArray& typedTarget)
{
    HttpHeaders fields;
    for (const auto& h : headers) {
        const QByteArray name = h.first.toUtf8();
        // The framing is ours: one request per connection, its real length.
        if (SameName(name, "Content-Length") || SameName(name, "Transfer-Encoding") || SameName(name, "Connection"))
            continue;
        // Names are compared without regard to case, so "accept" after "Accept" replaces the value
        // and the first spelling stays.
        auto same = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return SameName(f.first, name.constData()); });
        if (same != fields.end())
            same->second = h.second.toUtf8();
        else
            fields.append({name, h.second.toUtf8()});
    }
    // Given, or left out on purpose: either way no default of ours.
    auto has = [&](const char* name) {
        return std::any_of(fields.begin(), fields.end(), [&](const auto& f) { return SameName(f.first, name); })
            || removed.contains(QLatin1String(name), Qt::CaseInsensitive);
    };

    QByteArray target = typedTarget;
    if (target.isEmpty()) {
        // Fully encoded text is ASCII, so toLatin1 loses nothing. An address ending in a bare "?"
        // keeps it, since hasQuery is true for an empty query.
        target = url.path(QUrl::FullyEncoded).toLatin1();
        if (target.isEmpty())
            target = "/";
        if (url.hasQuery())
            target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    }
    QByteArray out = method + ' ' + target + " HTTP/1.1\r\n";
    // Looks at the given fields alone, not at `removed`: HTTP/1.1 requires a Host, so it is added
    // even if named there.
    if (!std::any_of(fields.begin(), fields.end(), [](const auto& f) { return SameName(f.first, "Host"); })) {
        QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
        // QUrl gives an IPv6 host without brackets. "::1" on port 8080 becomes "[::1]:8080", and a
        // scheme's standard port is left out.
        if (host.contains(':'))
            host = '[' + host + ']';
        const int standard = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
        const int port = url.port(standard);
        if (port != standard)
            host += ':' + QByteArray::number(port);
        out += "Host: " + host + "\r\n";
    }
    for (const auto& f : fields)
        out += f.first + ": " + f.second + "\r\n";
    // An empty POST says "Content-Length: 0", so the server does not wait for a body. A GET gets
    // the field only when it has one.
    if (!body.isEmpty() || (method != "GET" && method != "HEAD" && method != "DELETE"))
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: close\r\n";
    // The defaults Qt's own HTTP client sends, so servers see the requests
    // they saw before (only the codings we can undo).
    const bool ourCodings = !has("Accept-Encoding"); // and none when left out
    if (ourCodings)
        out += "Accept-Encoding: gzip, deflate\r\n";
    if (!has("Accept-Language"))
        out += "Accept-Language: " + AcceptLanguage() + "\r\n";
    if (!has("User-Agent"))
        out += "User-Agent: Mozilla/5.0\r\n";
    if (method == "POST" && !has("Content-Type"))
        out += "Content-Type: application/x-www-form-urlencoded\r\n";
    out += "\r\n";
    out += body;
    // If the user wrote or removed Accept-Encoding, the parser builds no decoder and hands the
    // body on as received.
    if (decode)
        *decode = ourCodings;
    return out;
}

QByteArray HttpExchange::TypedTarget(const QString& url)
{
    const QByteArray typed = RestSupport::RequestTarget(url).toUtf8();
    QByteArray target;
    // An address with a query but no path, giving "?a=1", is sent as "/?a=1".
    if (!typed.startsWith('/'))
        target = "/";
    // Works on UTF-8 bytes: "é" becomes "%C3%A9", and a tab is padded to "%09". "%" passes as it
    // is, so escapes already typed are not escaped twice.
    for (const char c : typed) {
        const uchar u = uchar(c);
        if (u > 0x20 && u < 0x7F)
            target += c;
        else
            target += '%' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
    }
    return target;
}

void HttpExchange::Start(const QByteArray& method, const QUrl& url, const QList<QPair<QString, QString>>& headers,
                         const QByteArray& body, qint64 maxBody, const QStringList& removed,
                         const QByteArray& target, bool verifyCertificates)
{
    // Drops any exchange still running. It sets mDone, so the flags have to be reset after it.
    Abort();
    mDone = false;
    mHeadSent = false;
    mStepQueued = false;
    mCertificateIgnored = false;
    bool decode = false;
    // Comes before the parser is made, because RequestBytes fills in `decode`.
    mRequest = RequestBytes(method, url, headers, body, &decode, removed, target);
    mParser = std::make_unique<HttpResponseParser>(method == "HEAD", decode, maxBody);
    mHost = url.host();
    const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    QTcpSocket* socket = nullptr;
    if (tls) {
        auto* secure = new QSslSocket(this);
        // The request goes once the handshake is done; a certificate that
        // does not verify ends the connection unless the user let it through.
        connect(secure, &QSslSocket::encrypted, this, [this] { mSocket->write(mRequest); });
        // Qt ends the handshake on such errors unless ignoreSslErrors is called from a slot of
        // this signal, so the call cannot be put off.
        if (!verifyCertificates)
            connect(secure, &QSslSocket::sslErrors, this, [this, secure](const QList<QSslError>& errors) {
                mCertificateIgnored = true;
                secure->ignoreSslErrors(errors);
            });
        socket = secure;
    } else {
        socket = new QTcpSocket(this);
        connect(socket, &QTcpSocket::connected, this, [this] { mSocket->write(mRequest); });
    }
    mSocket = socket;
    connect(socket, &QTcpSocket::readyRead, this, &HttpExchange::ReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &HttpExchange::Closed);
    connect(socket, &QTcpSocket::errorOccurred, this, &HttpExchange::SocketError);
    // Started from the event loop, so even a failure the socket reports at
    // once reaches the caller after Start returned.
    const quint16 port = quint16(url.port(tls ? 443 : 80));
    // The socket is the context object, so the call is dropped if the socket is destroyed first.
    // All signals are connected before it runs.
    QMetaObject::invokeMethod(
        socket,
        [socket, host = mHost, port, tls] {
            if (tls)
                static_cast<QSslSocket*>(socket)->connectToHostEncrypted(host, port);
            else
                socket->connectToHost(host, port);
        },
        Qt::QueuedConnection);
}

void HttpExchange::Abort()
{
    // Also stops a DecodeStep that is already queued. The parser is kept, so Parser() still shows
    // what was read.
    mDone = true;
    if (mSocket) {
        QTcpSocket* socket = mSocket;
        mSocket = nullptr;
        // abort() can emit disconnected at once, so the slots are detached before it; otherwise
        // Closed would run in the middle of this.
        socket->disconnect(this);
        socket->abort();
        // Not deleted directly, because Abort may be running inside one of this socket's own
        // signals.
        socket->deleteLater();
    }
}

void HttpExchange::ReadyRead()
{
    if (mDone || !mSocket)
        return;
    // Report may end the exchange and clear mSocket, so both are tested again for each block of up
    // to 65,536 bytes.
    while (mSocket && mSocket->bytesAvailable() > 0 && !mDone) {
        const QByteArray bytes = mSocket->read(65536);
        if (bytes.isEmpty())
            break;
        mParser->Feed(bytes);
        Report();
    }
}

void HttpExchange::Closed()
{
    if (mDone)
        return;
    // Bytes may still be buffered when the close is noticed. They are read first, or a complete
    // body would be reported as cut.
    ReadyRead();
    if (mDone)
        return;
    mParser->Close();
    Report();
}

void HttpExchange::SocketError()
{
    if (mDone || !mSocket)
        return;
    const QAbstractSocket::SocketError error = mSocket->error();
    // Once an answer has begun, a network error is handled like a close, so what arrived still
    // counts and the parser judges whether it is complete.
    const bool answered = mParser->GetState() != HttpResponseParser::State::Head || mSocket->bytesAvailable() > 0;
    if (error == QAbstractSocket::RemoteHostClosedError || (answered && error == QAbstractSocket::NetworkError)) {
        Closed();
        return;
    }
    // For other errors, too, the waiting bytes are read first; they may complete the response, and
    // then no error is reported.
    ReadyRead();
    if (mDone)
        return;
    if (mParser->GetState() != HttpResponseParser::State::Head) {
        // A reset in the middle of the body cuts it like a close.
        mParser->Close();
        Report();
        return;
    }
    // Taken before Abort, which clears mSocket.
    const QString text = error == QAbstractSocket::HostNotFoundError
        ? QStringLiteral("Host %1 not found").arg(mHost)
        : mSocket->errorString();
    mDone = true;
    Abort();
    emit Finished(Failure::BadResponse, text);
}

void HttpExchange::Report()
{
    // A handler may delete this object, so after each signal `self` is tested before any member is
    // touched.
    QPointer<HttpExchange> self(this);
    if (mParser->HasHead() && !mHeadSent) {
        mHeadSent = true;
        emit HeadArrived(mParser->Status(), mParser->Reason(), mParser->Headers(), mParser->Announced());
        if (!self || mDone)
            return;
    }
    // Body bytes go out before the state is looked at, so data decoded ahead of a failure arrives
    // before Finished.
    const QByteArray data = mParser->TakeBody();
    if (!data.isEmpty()) {
        emit DataArrived(data);
        if (!self || mDone)
            return;
    }
    const HttpResponseParser::State state = mParser->GetState();
    if (state == HttpResponseParser::State::Done || state == HttpResponseParser::State::Failed) {
        // The socket is given up before the signal, and nothing is touched after it, so the
        // handler may start a new exchange or delete this one.
        Abort();
        emit Finished(mParser->GetFailure(), mParser->FailureText());
        return;
    }
    // One bounded step of decoding per turn of the event loop, so a body
    // that inflates to the cap never holds the thread for long.
    if (mParser->DecodePending() && !mStepQueued) {
        mStepQueued = true;
        QMetaObject::invokeMethod(this, &HttpExchange::DecodeStep, Qt::QueuedConnection);
    }
}

void HttpExchange::DecodeStep()
{
    // Cleared before Report, which queues the next step if coded bytes still wait.
    mStepQueued = false;
    if (mDone || !mParser)
        return;
    mParser->DecodeStep();
    Report();
}
