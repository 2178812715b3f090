#include "tools/network/RestResponse.h"
#include "common/Format.h"
#include <gtest/gtest.h>

namespace {
QString S(const char* text)
{
    return QString::fromUtf8(text);
}
} // namespace

TEST(RestResponse, FormatSizeAndResultLine)
{
    const struct { qint64 bytes; const char* text; } sizes[] = {
        {0, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KB"}, {4300, "4.2 KB"}, {5 * 1024 * 1024 + 512 * 1024, "5.5 MB"},
    };
    for (const auto& c : sizes)
        EXPECT_EQ(Gearloft::FormatBytes(c.bytes), S(c.text));
    EXPECT_EQ(RestResponse::ResultLine(200, S("OK"), 123, 4300, false), S("200 OK · 123 ms · 4.2 KB"));
    EXPECT_EQ(RestResponse::ResultLine(404, QString(), 7, 0, true), S("404 · 7 ms · 0 B · certificate not verified"));
    EXPECT_EQ(RestResponse::ResultLine(0, S("Odd"), 1, 5, false), S("000 Odd · 1 ms · 5 B"));
}

TEST(RestResponse, ShowBody)
{
    const struct { QByteArray content; const char* text; bool json; } cases[] = {
        {"{\"b\":1,\"a\":[1,2.50,{}],\"s\":\"x, \\\"y\\\": {z}\",\"e\":[]}",
         "{\n  \"b\": 1,\n  \"a\": [\n    1,\n    2.50,\n    {}\n  ],\n  \"s\": \"x, \\\"y\\\": {z}\",\n  \"e\": []\n}",
         true},
        {"  [ ]  ", "[]", true},
        {"\xef\xbb\xbf{\"k\":\"\xc3\xa9\"}", "{\n  \"k\": \"é\"\n}", true},
        {"{\"broken\": ", "{\"broken\": ", false},
        {"plain text\nline 2", "plain text\nline 2", false},
        {"", "", false},
        {QByteArray("\xff\xfe\x00\x01", 4), "(Binary response, 4 B. Not shown.)", false},
        {QByteArray("a\0b", 3), "(Binary response, 3 B. Not shown.)", false},
    };
    for (const auto& c : cases) {
        const RestResponse::Body body = RestResponse::ShowBody(c.content);
        EXPECT_EQ(body.text, S(c.text)) << c.content.toStdString();
        EXPECT_EQ(body.isJson, c.json) << c.content.toStdString();
    }
    // Large JSON is shown as received.
    QByteArray big = "[" + QByteArray(2000000, '1') + "]";
    const RestResponse::Body body = RestResponse::ShowBody(big);
    EXPECT_FALSE(body.isJson);
    EXPECT_EQ(body.text.size(), big.size());
}

TEST(RestResponse, HeaderLines)
{
    EXPECT_EQ(RestResponse::HeaderLines({{"Content-Type", "application/json"}, {"X-Name", "caf\xc3\xa9"}}),
              S("Content-Type: application/json\nX-Name: café"));
    EXPECT_EQ(RestResponse::HeaderLines({}), QString());
}

// 1,000 nested arrays around 990,000 elements: indenting every element by
// up to 2,000 blanks would take about 2 G characters. The size is counted
// first and the body is shown as received, with a note.
TEST(RestResponse, DeepJsonIsShownAsReceivedWhenIndentingWouldBeTooLarge)
{
    QByteArray deep = QByteArray(1000, '[');
    deep.reserve(2000000);
    for (int i = 0; i < 990000; ++i)
        deep += i + 1 < 990000 ? "0," : "0";
    deep += QByteArray(1000, ']');
    ASSERT_LT(deep.size(), RestResponse::MaxPrettyBytes);
    EXPECT_GT(RestResponse::PrettySize(QString::fromLatin1(deep)), 1000000000);
    const RestResponse::Body body = RestResponse::ShowBody(deep);
    EXPECT_FALSE(body.isJson);
    EXPECT_EQ(body.text, QString::fromLatin1(deep));
    EXPECT_FALSE(body.note.isEmpty());

    // Ordinary JSON is indented as before, and the count is exact.
    const QString json = S("{\"a\":[1,{\"b\":[]},\"x, y\"],\"c\":{}}");
    EXPECT_EQ(RestResponse::PrettySize(json), RestResponse::PrettyJson(json).size());
    EXPECT_TRUE(RestResponse::ShowBody(json.toUtf8()).isJson);
    EXPECT_TRUE(RestResponse::ShowBody(json.toUtf8()).note.isEmpty());
    EXPECT_EQ(RestResponse::PrettyCap(1000), 1000 * RestResponse::PrettyGrowth + RestResponse::PrettySlack);
    EXPECT_EQ(RestResponse::PrettyCap(100000000), RestResponse::MaxPrettyChars);
}

TEST(RestResponse, EndedEarly)
{
    EXPECT_EQ(RestResponse::EndedEarly(10, 1000), S("The response ended early: 10 of 1,000 bytes."));
    EXPECT_EQ(RestResponse::EndedEarly(1234, -1), S("The response ended early after 1,234 bytes."));
}

// Which transfers count as failed, and the words for each.
TEST(RestResponse, TransferError)
{
    using T = RestResponse::Transfer;
    using F = T::Failure;
    struct Case {
        const char* name;
        T transfer;
        const char* error; // "" for a whole transfer
    };
    auto make = [](int status, const char* coding, const char* framing, qint64 announced, qint64 received,
                   F failure, bool head = false) {
        T t;
        t.head = head;
        t.status = status;
        t.contentEncoding = coding;
        t.transferEncoding = framing;
        t.announced = announced;
        t.received = received;
        t.failure = failure;
        t.failureText = QStringLiteral("Connection closed");
        return t;
    };
    const Case cases[] = {
        {"whole", make(200, "", "", 5, 5, F::None), ""},
        {"whole chunked", make(200, "", "chunked", -1, 5, F::None), ""},
        // libcurl ended it without a failure: whole, whatever a header said.
        {"whole by the network layer's verdict", make(200, "", "", 1000, 10, F::None), ""},
        {"whole chunked with a length", make(200, "", "chunked", 3, 2, F::None), ""},
        {"cut chunked with a length", make(200, "", "chunked", 30, 2, F::ConnectionClosed),
         "The response ended early: the connection closed before the final chunk, after 2 bytes."},
        {"whole 101", make(101, "", "", -1, 5, F::None), ""},
        {"short and closed", make(200, "identity", "", 1000, 10, F::ConnectionClosed),
         "The response ended early: 10 of 1,000 bytes."},
        {"cut chunked", make(200, "", "chunked", -1, 5, F::ConnectionClosed),
         "The response ended early: the connection closed before the final chunk, after 5 bytes."},
        {"cut chunked gzip", make(200, "gzip", "gzip, Chunked", -1, 1234, F::ConnectionClosed),
         "The response ended early: the connection closed before the final chunk, after 1,234 bytes."},
        {"cut chunked error status", make(500, "", "chunked", -1, 3, F::ConnectionClosed),
         "The response ended early: the connection closed before the final chunk, after 3 bytes."},
        {"closed without framing", make(200, "", "", -1, 7, F::ConnectionClosed),
         "The response ended early after 7 bytes: Connection closed"},
        {"bad gzip", make(200, "gzip", "", 30, 30, F::Decoding), "The response could not be decoded: Connection closed"},
        {"gzip short of its length", make(200, "gzip", "", 30, 3, F::Other),
         "The response ended early after 3 bytes: Connection closed"},
        {"error status", make(404, "", "chunked", -1, 7, F::StatusError), ""},
        {"HEAD with a length", make(200, "", "", 1000, 0, F::None, true), ""},
        {"HEAD chunked closed", make(200, "", "chunked", -1, 0, F::ConnectionClosed, true),
         "The response ended early after 0 bytes: Connection closed"},
        {"304 with a length", make(304, "", "", 1000, 0, F::None), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RestResponse::TransferError(c.transfer), S(c.error)) << c.name;
}
