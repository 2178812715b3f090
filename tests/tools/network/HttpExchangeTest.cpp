/*
 * Tests how HTTP responses are read and requests written, byte for byte. Small builders compose
 * raw responses, coded or broken as needed, and Parse feeds them to a fresh HttpResponseParser cut
 * at chosen offsets. The main rule is that the outcome depends on the bytes and not on the cuts.
 * Coded bodies are decoded in separate steps, so the parser has to be drained after feeding before
 * its state, failure or body is final. The request tests compare the exact bytes to be sent, and
 * the last test runs a full exchange against a loopback server.
 */
#include "CodedBodies.h"
#include "RestTestServer.h"
#include "tools/network/HttpExchange.h"
#include <QtEndian>
#include <gtest/gtest.h>
#include <optional>

namespace {
using Failure = HttpResponseParser::Failure;
using State = HttpResponseParser::State;

// The CRC-32 that a gzip trailer carries, worked out bit by bit without a table. It starts from
// all ones and is inverted at the end; leaving out either step would make decoders reject every
// stream Gzip builds.
quint32 Crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : data) {
        // The cast matters where char is signed: a byte such as 0x8B would otherwise widen to
        // 0xFFFFFF8B and flip the upper 24 bits too.
        crc ^= uchar(c);
        // Subtracting the low bit from zero gives a mask of all ones when the bit is 1 and zero
        // when it is 0, so the polynomial is mixed in only for a 1 bit, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// qCompress gives a 4-byte length, then a zlib stream: CMF FLG, raw
// deflate, Adler-32.
QByteArray ZlibStream(const QByteArray& data)
{
    return qCompress(data, 9).mid(4);
}

// Bare deflate data: the zlib stream without its 2 header bytes and its 4 checksum bytes. Gzip
// wraps it in its own header and trailer, and one table row sends it as it is under "deflate".
QByteArray RawDeflate(const QByteArray& data)
{
    return ZlibStream(data).mid(2).chopped(4);
}

QByteArray Gzip(const QByteArray& data)
{
    // The length is given because the header holds zero bytes; measured as a C string it would end
    // after the third byte.
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    out += RawDeflate(data);
    char tail[8];
    // The trailer is the CRC-32 and then the length of the data before compression, modulo 2^32,
    // both low byte first whatever the host's byte order.
    qToLittleEndian<quint32>(Crc32(data), tail);
    qToLittleEndian<quint32>(quint32(data.size()), tail + 4);
    return out + QByteArray(tail, 8);
}

// Each field in `fields` must bring its own CRLF, since the CRLF added here is the blank line that
// ends the head. An empty `fields` gives a head with no fields at all.
QByteArray Head(const QByteArray& fields)
{
    return "HTTP/1.1 200 OK\r\n" + fields + "\r\n";
}

// The length counts the bytes of `body` as passed, so for a gzip body it is the coded size.
// Cutting the result afterwards makes a short answer: ten digits with chopped(4) still announce 10
// but deliver 6.
QByteArray WithLength(const QByteArray& fields, const QByteArray& body)
{
    return Head(fields + "Content-Length: " + QByteArray::number(body.size()) + "\r\n") + body;
}

// The room a head has, less its status line and the framing lines around
// one field.
qsizetype MaxHead()
{
    return HttpResponseParser::MaxHeaderBytes - 64;
}

// The caller writes the size lines, line breaks and last chunk itself, so that the framing can
// also be wrong or unfinished.
QByteArray Chunked(const QByteArray& chunks)
{
    return Head("Transfer-Encoding: chunked\r\n") + chunks;
}

// All that one parse shows to the outside, so two ways of cutting the same bytes can be compared
// as a whole.
struct Outcome {
    State state;
    Failure failure;
    bool hasHead;
    int status;
    QByteArray body;
    HttpHeaders headers;
    // How much of a body that failed to decode was handed on depends on
    // the pieces, so only whole bodies are compared.
    bool operator==(const Outcome& o) const
    {
        // A body over the cap is left out for the same reason as one that fails to decode. Bodies
        // of the other failures, such as a cut connection, must still match exactly.
        const bool bodies = failure != Failure::Decoding && failure != Failure::TooLarge;
        return state == o.state && failure == o.failure && hasHead == o.hasHead && status == o.status
            && (!bodies || body == o.body) && headers == o.headers;
    }
};

// Decodes what waits, a step at a time, as the exchange does between reads.
void Drain(HttpResponseParser& parser)
{
    // Ends only when nothing is pending, so each step has to use up input, finish the stream or
    // fail.
    while (parser.DecodePending())
        parser.DecodeStep();
}

// Feeds the bytes in pieces cut at `cuts` (offsets in order).
Outcome Parse(const QByteArray& bytes, bool close, bool head, bool decode, qint64 maxBody,
            const QList<qsizetype>& cuts = {})
{
    HttpResponseParser parser(head, decode, maxBody);
    QByteArray body;
    qsizetype at = 0;
    for (qsizetype cut : cuts) {
        // The cuts must rise and stay within the bytes, or sliced() is called out of range. For
        // cuts {3, 5} of 8 bytes the pieces are 0-2, 3-4 and, after the loop, 5-7.
        parser.Feed(QByteArrayView(bytes).sliced(at, cut - at));
        Drain(parser);
        // Adding up the parts is right only because TakeBody gives each byte once; what was taken
        // here is not returned again below.
        body += parser.TakeBody();
        at = cut;
    }
    parser.Feed(QByteArrayView(bytes).sliced(at));
    Drain(parser);
    body += parser.TakeBody();
    // The close comes after the last bytes are drained, as it decides how a body without a length
    // ends: complete if it runs until close, cut if more was announced. Ending the stream can
    // leave data to decode, hence another drain and take.
    if (close)
        parser.Close();
    Drain(parser);
    body += parser.TakeBody();
    // The header list is asked for only once a head is complete; otherwise an empty list stands in
    // for it, so that failed heads compare equal.
    return {parser.GetState(), parser.GetFailure(), parser.HasHead(), parser.Status(), body,
            parser.HasHead() ? parser.Headers() : HttpHeaders()};
}

// One row of the response table. The members from `head` on have defaults, so short rows can stop
// at `body`, but a row that sets `header` or `absent` has to spell out everything before it in
// this order.
struct Case {
    const char* name;
    QByteArray bytes;
    bool close;        // the connection closes after the bytes
    State state;
    Failure failure;
    int status;        // 0: no head
    QByteArray body;
    bool head = false; // a HEAD request
    // When false, a coded body comes through unchanged and its Content-Length stays among the
    // headers.
    bool decode = true;
    // Counts bytes after decoding: the row with 200,000 zeros fails at a cap of 100,000 although
    // its gzip form is far smaller.
    qint64 maxBody = 52428800;
    std::optional<QPair<QByteArray, QByteArray>> header = {}; // a field the head must hold
    const char* absent = nullptr;                              // a field it must not hold
};

// Builds the rows. A BadResponse row has status 0, as the head itself was refused; rows that fail
// later, in the framing, the cap or the decoding, keep the status of the head that was read.
std::vector<Case> Cases()
{
    const QByteArray text = "Text that compresses well, well, well, well, well.";
    const QByteArray gzip = Gzip(text);
    QByteArray manyFields;
    // A field takes at most 11 bytes, so all 1001 come to about 11 KB. That is far below the 256
    // KB bound on the head, so this row can fail only by the number of fields.
    for (int i = 0; i < 1001; ++i)
        manyFields += "X-" + QByteArray::number(i) + ": v\r\n";
    // The chunk size is written in hexadecimal, as the chunked coding demands. The x-gzip row cuts
    // this head off again and puts one with both fields before the same chunk.
    const QByteArray chunkedGzip = Chunked(QByteArray::number(gzip.size(), 16) + "\r\n" + gzip + "\r\n0\r\n\r\n");
    const Failure None = Failure::None;
    // Some rows fix finer rules. A length of -3 is a bad response, while one of digits too many
    // for 64 bits is TooLarge and keeps its head. A chunk size of 7FFFFFFF (2,147,483,647) fails
    // on its size line, before any data. "gzip ends early" loses 6 of the 8 trailer bytes, but its
    // Content-Length fits the shortened body, so the fault is Decoding and not Cut. Decoding drops
    // Content-Length from the headers, yet Content-Encoding remains.
    return {
        {"length", WithLength("", "hello"), false, State::Done, None, 200, "hello"},
        {"bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", false, State::Done, None, 200, "ok"},
        {"reason with blanks", "HTTP/1.0 404 Not  Found\r\nContent-Length: 0\r\n\r\n", false, State::Done, None, 404, ""},
        {"folded field", Head("X-F: a\r\n   b\r\n\tc\r\nContent-Length: 0\r\n"), false, State::Done, None, 200, "", false,
         true, 52428800, QPair<QByteArray, QByteArray>("X-F", "a b c")},
        {"interim answers", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n"
                            "HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok",
         false, State::Done, None, 201, "ok", false, true, 52428800, std::nullopt, "Link"},
        {"not http", "SSH-2.0-OpenSSH_9.2\r\n\r\n", false, State::Failed, Failure::BadResponse, 0, ""},
        {"no status code", "HTTP/1.1 OK\r\n\r\n", false, State::Failed, Failure::BadResponse, 0, ""},
        {"bad field", Head("No colon here\r\n"), false, State::Failed, Failure::BadResponse, 0, ""},
        {"fold first", "HTTP/1.1 200 OK\r\n folded\r\n\r\n", false, State::Failed, Failure::BadResponse, 0, ""},
        {"header too large", Head("X-Big: " + QByteArray(300 * 1024, 'a') + "\r\n"), false, State::Failed,
         Failure::BadResponse, 0, ""},
        {"too many fields", Head(manyFields), false, State::Failed, Failure::BadResponse, 0, ""},
        {"closed before answering", "", true, State::Failed, Failure::BadResponse, 0, ""},
        {"closed in the head", "HTTP/1.1 200 OK\r\nContent-", true, State::Failed, Failure::BadResponse, 0, ""},
        {"chunks with extensions and trailers",
         Chunked("5;name=value\r\nhello\r\n6 ; x=\"y\"\r\n world\r\n0;last\r\nX-Trailer: t\r\nX-More: u\r\n\r\n"), false,
         State::Done, None, 200, "hello world", false, true, 52428800, std::nullopt, "X-Trailer"},
        {"chunked without its end", Chunked("5\r\nhello\r\n"), true, State::Failed, Failure::Cut, 200, "hello"},
        {"cut inside a chunk", Chunked("A\r\nhello"), true, State::Failed, Failure::Cut, 200, "hello"},
        {"cut in the trailers", Chunked("5\r\nhello\r\n0\r\nX-T: 1\r\n"), true, State::Failed, Failure::Cut, 200,
         "hello"},
        {"chunk size overflows", Chunked("1FFFFFFFFFFFFFFFFF\r\n"), false, State::Failed, Failure::BadFraming, 200, ""},
        {"chunk size not hex", Chunked("zz\r\nhello\r\n"), false, State::Failed, Failure::BadFraming, 200, ""},
        {"chunk longer than its size", Chunked("5\r\nhelloXX\r\n0\r\n\r\n"), false, State::Failed, Failure::BadFraming,
         200, "hello"},
        {"chunk line too long", Chunked("5" + QByteArray(5000, ' ') + "\r\n"), false, State::Failed,
         Failure::BadFraming, 200, ""},
        {"chunk above the cap", Chunked("7FFFFFFF\r\n"), false, State::Failed, Failure::TooLarge, 200, ""},
        {"chunked wins over length", Head("Content-Length: 3\r\nTransfer-Encoding: chunked\r\n") +
                                         "5\r\nhello\r\n0\r\n\r\n",
         false, State::Done, None, 200, "hello"},
        {"differing lengths", Head("Content-Length: 3\r\nContent-Length: 4\r\n") + "abcd", false, State::Failed,
         Failure::BadResponse, 0, ""},
        {"differing lengths in one field", Head("Content-Length: 3, 4\r\n") + "abcd", false, State::Failed,
         Failure::BadResponse, 0, ""},
        {"repeated equal lengths", Head("Content-Length: 3\r\nContent-Length: 3\r\n") + "abc", false, State::Done,
         None, 200, "abc"},
        {"length not a number", Head("Content-Length: -3\r\n") + "abc", false, State::Failed, Failure::BadResponse,
         0, ""},
        {"length above the cap", Head("Content-Length: 60000000\r\n"), false, State::Failed, Failure::TooLarge, 200,
         ""},
        {"huge length", Head("Content-Length: 99999999999999999999999\r\n"), false, State::Failed,
         Failure::TooLarge, 200, ""},
        {"cut short", WithLength("", "0123456789").chopped(4), true, State::Failed, Failure::Cut, 200, "012345"},
        {"HEAD", Head("Content-Length: 1000\r\n"), false, State::Done, None, 200, "", true},
        {"204", "HTTP/1.1 204 No Content\r\nContent-Length: 10\r\n\r\n", false, State::Done, None, 204, ""},
        {"304", "HTTP/1.1 304 Not Modified\r\nTransfer-Encoding: chunked\r\n\r\n", false, State::Done, None, 304, ""},
        {"until close", Head("") + "all of it", true, State::Done, None, 200, "all of it"},
        {"until close above the cap", Head("") + QByteArray(200, 'x'), true, State::Failed, Failure::TooLarge, 200, "",
         false, true, 100},
        {"until close, open", Head("") + "so far", false, State::Body, None, 200, "so far"},
        {"other transfer coding", Head("Transfer-Encoding: gzip\r\n") + "raw", true, State::Done, None, 200, "raw"},
        {"gzip", WithLength("Content-Encoding: gzip\r\n", gzip), false, State::Done, None, 200, text, false, true,
         52428800, std::nullopt, "Content-Length"},
        {"x-gzip, chunked", Head("Content-Encoding: x-gzip\r\nTransfer-Encoding: chunked\r\n") +
                                chunkedGzip.mid(Head("Transfer-Encoding: chunked\r\n").size()),
         false, State::Done, None, 200, text, false, true, 52428800,
         QPair<QByteArray, QByteArray>("Content-Encoding", "x-gzip")},
        {"deflate, zlib", WithLength("Content-Encoding: deflate\r\n", ZlibStream(text)), false, State::Done, None, 200,
         text},
        {"deflate, raw", WithLength("Content-Encoding: deflate\r\n", RawDeflate(text)), false, State::Done, None, 200,
         text},
        {"gzip not asked for", WithLength("Content-Encoding: gzip\r\n", gzip), false, State::Done, None, 200, gzip,
         false, false, 52428800, QPair<QByteArray, QByteArray>("Content-Length", QByteArray::number(gzip.size()))},
        {"empty gzip body", WithLength("Content-Encoding: gzip\r\n", ""), false, State::Done, None, 200, ""},
        {"two gzip members", WithLength("Content-Encoding: gzip\r\n", gzip + Gzip("and more")), false, State::Done,
         None, 200, text + "and more"},
        {"two gzip members until close", Head("Content-Encoding: gzip\r\n") + gzip + Gzip("!"), true,
         State::Done, None, 200, text + "!"},
        {"gzip then other bytes", WithLength("Content-Encoding: gzip\r\n", gzip + "JUNK"), false, State::Failed,
         Failure::Decoding, 200, ""},
        {"deflate then other bytes", WithLength("Content-Encoding: deflate\r\n", ZlibStream(text) + "JUNK"), false,
         State::Failed, Failure::Decoding, 200, ""},
        {"broken gzip", WithLength("Content-Encoding: gzip\r\n", "this is not gzip at all"), false, State::Failed,
         Failure::Decoding, 200, ""},
        {"gzip ends early", WithLength("Content-Encoding: gzip\r\n", gzip.left(gzip.size() - 6)), false,
         State::Failed, Failure::Decoding, 200, ""},
        {"deflate broken", WithLength("Content-Encoding: deflate\r\n", QByteArray("\x78\x9c\xff\xff\xff\xff", 6)),
         false, State::Failed, Failure::Decoding, 200, ""},
        {"decoded body above the cap", WithLength("Content-Encoding: gzip\r\n", Gzip(QByteArray(200000, '0'))), false,
         State::Failed, Failure::TooLarge, 200, "", false, true, 100000},
    };
}
} // namespace

// Each row is first checked against its expected values in one piece; that outcome is then the
// measure for the cut-up runs.
TEST(HttpResponseParser, ReadsResponsesInAnyPieces)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Outcome whole = Parse(c.bytes, c.close, c.head, c.decode, c.maxBody);
        EXPECT_EQ(whole.state, c.state);
        EXPECT_EQ(whole.failure, c.failure);
        EXPECT_EQ(whole.hasHead, c.status != 0);
        // Without a head the status is compared with itself, so what Status() gives then is left
        // open.
        EXPECT_EQ(whole.status, c.status == 0 ? whole.status : c.status);
        if (c.failure != Failure::Decoding && c.failure != Failure::TooLarge)
            EXPECT_EQ(whole.body, c.body);
        if (c.header)
            EXPECT_TRUE(whole.headers.contains(*c.header));
        if (c.absent)
            for (const auto& h : whole.headers)
                EXPECT_NE(h.first.toLower(), QByteArray(c.absent).toLower());

        // One byte at a time, and split in two at every offset of the short
        // ones: the same outcome.
        QList<qsizetype> everyByte;
        // Offsets 1 to size - 1 give pieces of one byte each. For larger inputs the list stays
        // empty, and the next check just parses them whole a second time.
        if (c.bytes.size() < 20000)
            for (qsizetype i = 1; i < c.bytes.size(); ++i)
                everyByte << i;
        EXPECT_EQ(Parse(c.bytes, c.close, c.head, c.decode, c.maxBody, everyByte), whole) << "byte by byte";
        // This makes one full parse for every offset, so the work grows with the square of the
        // size; the limit keeps the 11 KB row out. The ASSERT ends the test at the first bad
        // offset instead of reporting hundreds.
        if (c.bytes.size() < 1000)
            for (qsizetype i = 1; i < c.bytes.size(); ++i)
                ASSERT_EQ(Parse(c.bytes, c.close, c.head, c.decode, c.maxBody, {i}), whole) << "split at " << i;
    }
}

// Bytes after the coded stream are a decoding fault, and what was decoded
// before them is kept.
TEST(HttpResponseParser, KeepsWhatDecodedBeforeOtherBytes)
{
    const QByteArray text = "Text that compresses well, well, well, well, well.";
    for (const bool chunked : {false, true}) {
        // The extra bytes are counted in the Content-Length or chunk size below, so the framing is
        // sound and only the decoder can object.
        const QByteArray coded = Gzip(text) + "JUNK";
        HttpResponseParser parser(false, true, 1000);
        parser.Feed(chunked ? Head("Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n")
                                  + QByteArray::number(coded.size(), 16) + "\r\n" + coded + "\r\n0\r\n\r\n"
                            : WithLength("Content-Encoding: gzip\r\n", coded));
        Drain(parser);
        EXPECT_EQ(parser.GetState(), State::Failed);
        EXPECT_EQ(parser.GetFailure(), Failure::Decoding);
        EXPECT_EQ(parser.FailureText(), QStringLiteral("the gzip data is followed by other bytes."));
        // The failed state must not discard the output: the body can still be taken after the
        // fault was reported.
        EXPECT_EQ(parser.TakeBody(), text);
    }
}

// The 256 KB bound on the head holds the same whether a long header line
// arrives whole or in pieces.
TEST(HttpResponseParser, HeaderBoundIsTheSameInPieces)
{
    // The second row comes close to the bound: its value is 128 bytes short of it and the rest of
    // the head takes 43, which leaves 85. The last has 300 lines of 1,010 bytes, 303,000 in all,
    // so it goes past 262,144 though no single line is long.
    const struct { const char* name; QByteArray bytes; State state; } cases[] = {
        {"one line of 200 KB", WithLength("X-Big: " + QByteArray(200 * 1024, 'a') + "\r\n", "ok"), State::Done},
        {"one line just under the bound", WithLength("X: " + QByteArray(MaxHead() - 64, 'a') + "\r\n", "ok"),
         State::Done},
        {"one line of 300 KB", WithLength("X-Big: " + QByteArray(300 * 1024, 'a') + "\r\n", "ok"), State::Failed},
        {"many lines past the bound", WithLength(QByteArray("X-Line: " + QByteArray(1000, 'b') + "\r\n").repeated(300), "ok"),
         State::Failed},
    };
    for (const auto& c : cases) {
        for (const qsizetype piece : {c.bytes.size(), qsizetype(65536), qsizetype(1000), qsizetype(7)}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            HttpResponseParser parser(false, true, 1000);
            // The last piece may be shorter, hence the qMin. The loop keeps feeding after a
            // failure, so Feed must leave the state and text of a failed parser as they are.
            for (qsizetype at = 0; at < c.bytes.size(); at += piece)
                parser.Feed(QByteArrayView(c.bytes).sliced(at, qMin(piece, c.bytes.size() - at)));
            EXPECT_EQ(parser.GetState(), c.state);
            if (c.state == State::Failed)
                EXPECT_EQ(parser.FailureText(), QStringLiteral("the response header is larger than 256 KB."));
            else
                EXPECT_EQ(parser.TakeBody(), "ok");
        }
    }
}

// A status below 100 is a final answer with a body, framed as any other.
TEST(HttpResponseParser, StatusBelowOneHundredHasABody)
{
    // Codes from 100 to 199 can be interim and are skipped in favour of the next head; a plain
    // "below 200" test would wrongly skip these two as well.
    for (const QByteArray status : {"000", "099"}) {
        for (const bool chunked : {false, true}) {
            HttpResponseParser parser(false, true, 1000);
            parser.Feed("HTTP/1.1 " + status + " Odd\r\n"
                        + (chunked ? "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"
                                   : "Content-Length: 5\r\n\r\nhello"));
            EXPECT_EQ(parser.GetState(), State::Done) << status.constData();
            // toInt reads base 10 by default, so "099" is 99 and not a bad octal number.
            EXPECT_EQ(parser.Status(), status.toInt());
            EXPECT_EQ(parser.TakeBody(), "hello");
        }
    }
}

TEST(HttpResponseParser, ReportsWhyAsText)
{
    HttpResponseParser cut(false, true, 1000);
    cut.Feed(WithLength("", "0123456789").chopped(4));
    // Until the close the parser is only waiting for the other 4 bytes; the close turns that into
    // a failure. Announced and BodySize then still tell 10 expected and 6 received.
    cut.Close();
    EXPECT_EQ(cut.FailureText(), QStringLiteral("the connection closed."));
    EXPECT_EQ(cut.Announced(), 10);
    EXPECT_EQ(cut.BodySize(), 6);

    HttpResponseParser lengths(false, true, 1000);
    // No close or drain is needed here, since the clash is found in the head.
    lengths.Feed(Head("Content-Length: 3\r\nContent-Length: 4\r\n"));
    EXPECT_EQ(lengths.FailureText(), QStringLiteral("the response has differing Content-Length values."));

    HttpResponseParser gzip(false, true, 1000);
    gzip.Feed(WithLength("Content-Encoding: gzip\r\n", "not gzip"));
    Drain(gzip);
    // Only the start of the text is fixed, so the detail after it can change freely.
    EXPECT_TRUE(gzip.FailureText().startsWith(QStringLiteral("the gzip data is broken")))
        << gzip.FailureText().toStdString();
}

TEST(HttpExchange, RequestOnTheWire)
{
    // Taken from the exchange instead of being written out, so the expected bytes follow whatever
    // value it gives.
    const QByteArray language = "Accept-Language: " + HttpExchange::AcceptLanguage() + "\r\n";
    const QByteArray defaults = "Connection: close\r\nAccept-Encoding: gzip, deflate\r\n" + language
        + "User-Agent: Mozilla/5.0\r\n";
    using Headers = QList<QPair<QString, QString>>;
    // `decode` is the flag RequestBytes hands back: true in the rows where the default
    // Accept-Encoding went out, false where the user set or removed that field. `removed` names
    // defaults that must not be added.
    struct WireCase {
        const char* name;
        QByteArray method;
        QString url;
        Headers headers;
        QByteArray body;
        QByteArray wire;
        bool decode;
        QStringList removed = {};
    };
    // The whole request is compared, so the order counts: Host, the user's fields, Content-Length,
    // the defaults. In "the user's own" a field given twice keeps its first spelling and last
    // value, while Connection, Content-Length and Transfer-Encoding are not the user's to set. The
    // port is left out of Host only when it is the scheme's own: 443 goes for https, 80 stays. An
    // empty POST or PATCH announces length 0, GET and DELETE nothing. Removed names match in any
    // letter case.
    const WireCase cases[] = {
        {"get", "GET", "http://example.test/a%20b?q=1&r=%C3%A9#frag", {}, "",
         "GET /a%20b?q=1&r=%C3%A9 HTTP/1.1\r\nHost: example.test\r\n" + defaults + "\r\n", true},
        {"no path, a port", "GET", "http://127.0.0.1:8080", {}, "",
         "GET / HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n" + defaults + "\r\n", true},
        {"IPv6", "HEAD", "http://[::1]:81/x", {}, "", "HEAD /x HTTP/1.1\r\nHost: [::1]:81\r\n" + defaults + "\r\n",
         true},
        {"post", "POST", "http://h/p", {{"X-A", "1"}, {"Content-Type", "application/json"}}, "{}",
         "POST /p HTTP/1.1\r\nHost: h\r\nX-A: 1\r\nContent-Type: application/json\r\nContent-Length: 2\r\n" + defaults
             + "\r\n{}",
         true},
        {"empty post", "POST", "http://h/p", {}, "",
         "POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\n" + defaults
             + "Content-Type: application/x-www-form-urlencoded\r\n\r\n",
         true},
        {"empty patch", "PATCH", "http://h/p", {}, "",
         "PATCH /p HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\n" + defaults + "\r\n", true},
        {"delete", "DELETE", "http://h/p", {}, "", "DELETE /p HTTP/1.1\r\nHost: h\r\n" + defaults + "\r\n", true},
        {"the user's own", "GET", "http://h:80/",
         {{"host", "other.test"}, {"Accept-Encoding", "br"}, {"User-Agent", "me"}, {"Accept-Language", "de"},
          {"Connection", "keep-alive"}, {"Content-Length", "99"}, {"Transfer-Encoding", "chunked"},
          {"X-Twice", "1"}, {"x-twice", "2"}},
         "",
         "GET / HTTP/1.1\r\nhost: other.test\r\nAccept-Encoding: br\r\nUser-Agent: me\r\nAccept-Language: de\r\n"
         "X-Twice: 2\r\nConnection: close\r\n\r\n",
         false},
        {"https, its own port", "GET", "https://h:443/s", {}, "",
         "GET /s HTTP/1.1\r\nHost: h\r\n" + defaults + "\r\n", true},
        {"https, another port", "GET", "https://h:80/s", {}, "",
         "GET /s HTTP/1.1\r\nHost: h:80\r\n" + defaults + "\r\n", true},
        // Left out on purpose ("Name:"): none of our defaults either.
        {"left out", "POST", "http://h/p", {{"X-A", "1"}}, "a=1",
         "POST /p HTTP/1.1\r\nHost: h\r\nX-A: 1\r\nContent-Length: 3\r\nConnection: close\r\n\r\na=1", false,
         {"Content-Type", "user-agent", "Accept-Encoding", "Accept-Language"}},
    };
    for (const WireCase& c : cases) {
        // Starts as the opposite of what is expected, so a call that never writes the flag fails
        // the check below.
        bool decode = !c.decode;
        EXPECT_EQ(HttpExchange::RequestBytes(c.method, QUrl(c.url), c.headers, c.body, &decode, c.removed), c.wire)
            << c.name;
        EXPECT_EQ(decode, c.decode) << c.name;
    }
}

// The request target is the address's path and query as typed: dot
// segments and percent escapes stay (QUrl would decode %2E, %7E and %41 and
// change the escapes' letter case), the fragment goes, and only what cannot
// stand on a request line is escaped.
TEST(HttpExchange, TheTargetIsThePathAndQueryAsTyped)
{
    // Typed escapes keep their case, as in %c3%a9, while bytes escaped here come out in capitals:
    // "é" becomes %C3%A9, a blank %20 and a tab %09. A missing path becomes "/", also before a
    // query, and user name and password never reach the target.
    const struct { const char* url; QByteArray target; } cases[] = {
        {"http://h/a/../b", "/a/../b"}, {"http://h/a/./b", "/a/./b"}, {"http://h/a/%2e%2e/b", "/a/%2e%2e/b"},
        {"https://h:8443/a/%2E/b?x=%41#f", "/a/%2E/b?x=%41"}, {"http://h/..", "/.."}, {"http://h/a/.", "/a/."},
        {"http://h", "/"}, {"http://h?q=1", "/?q=1"}, {"http://h#f", "/"}, {"http://u:p@h:1/x?y#z", "/x?y"},
        {"http://[::1]:81/%c3%a9/%7e", "/%c3%a9/%7e"}, {"http://h/é x\t", "/%C3%A9%20x%09"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HttpExchange::TypedTarget(QString::fromUtf8(c.url)), c.target) << c.url;
        // The typed target goes in as the last argument because the QUrl beside it may already
        // have changed the path. The null pointer shows that a caller may ignore the decode flag.
        const QByteArray wire = HttpExchange::RequestBytes("GET", QUrl(QString::fromUtf8(c.url)), {}, {}, nullptr, {},
                                                           HttpExchange::TypedTarget(QString::fromUtf8(c.url)));
        EXPECT_TRUE(wire.startsWith("GET " + c.target + " HTTP/1.1\r\n")) << wire.left(80).constData();
    }
}

// A gzip bomb from a loopback server: the body is handed on in pieces of at
// most one decoding step, one step per turn of the event loop, and the
// exchange ends over the cap.
TEST(HttpExchange, BombsAreDecodedInBoundedSteps)
{
    const qint64 cap = 50LL * 1024 * 1024;
    // Decodes to 65,536,000 bytes, a quarter over the cap of 52,428,800, so the limit is reached
    // well before the data runs out. In zlib's convention, 16 added to the window bits selects the
    // gzip wrapper, which matches the Content-Encoding sent below.
    const QByteArray bomb = CodedBodies::Bomb(cap + cap / 4, 16 + MAX_WBITS);
    RestTestServer server([&](const SeenRequest&) {
        return RestTestServer::Answer(200, "OK", bomb, {{"Content-Encoding", "gzip"}});
    });
    HttpExchange exchange;
    QList<qsizetype> pieces;
    HttpExchange::Failure failure = HttpExchange::Failure::None;
    QObject::connect(&exchange, &HttpExchange::DataArrived, [&](const QByteArray& data) { pieces << data.size(); });
    QObject::connect(&exchange, &HttpExchange::Finished,
                     [&](HttpExchange::Failure f, const QString&) { failure = f; });
    // Created before Start so that no signal is missed, and after the handler above: Qt calls
    // direct slots in the order they were connected, so `failure` is already set when the wait
    // ends.
    SignalWaiter finished(&exchange, &HttpExchange::Finished);
    exchange.Start("GET", QUrl(server.Base() + QStringLiteral("/bomb")), {}, {}, cap);
    ASSERT_TRUE(finished.Wait());
    EXPECT_EQ(failure, HttpExchange::Failure::TooLarge);
    // Pieces no larger than a step have to be at least this many to reach the cap. One is allowed
    // to be missing, as the step that goes over the cap need not be handed on.
    EXPECT_GE(pieces.size(), cap / ContentDecoder::StepBytes - 1);
    for (const qsizetype piece : pieces)
        ASSERT_LE(piece, ContentDecoder::StepBytes);
}
