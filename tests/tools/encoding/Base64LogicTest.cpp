#include "tools/encoding/Base64Logic.h"

#include <gtest/gtest.h>

using namespace Base64Logic;

namespace {

struct Case {
    const char* input; // UTF-8
    int mode;
    bool urlSafe;
    const char* output;
    const char* status;
    bool isError;
};

} // namespace

TEST(Base64LogicTest, ConvertTable)
{
    const Case cases[] = {
        // RFC 4648 section 10 vectors.
        {"f", Encode, false, "Zg==", "Encoded 1 bytes to 4 characters.", false},
        {"fo", Encode, false, "Zm8=", "Encoded 2 bytes to 4 characters.", false},
        {"foo", Encode, false, "Zm9v", "Encoded 3 bytes to 4 characters.", false},
        {"foobar", Encode, false, "Zm9vYmFy", "Encoded 6 bytes to 8 characters.", false},
        {"Zm9vYmE=", Decode, false, "fooba", "Decoded 5 bytes.", false},
        {"Zm9vYg", Decode, false, "foob", "Decoded 4 bytes.", false},
        // The sample and its URL-safe form.
        {"Hello from Gearloft!", Encode, false, "SGVsbG8gZnJvbSBHZWFybG9mdCE=", "Encoded 20 bytes to 28 characters.", false},
        {"Hello from Gearloft!", Encode, true, "SGVsbG8gZnJvbSBHZWFybG9mdCE", "Encoded 20 bytes to 27 characters.", false},
        {"Hello from Gearloft!", Decode, false, "", "Not valid Base64: unexpected character '!' at position 18.", true},
        {"\xC3\xA9", Encode, false, "w6k=", "Encoded 2 bytes to 4 characters.", false},
        {"   ", Encode, false, "ICAg", "Encoded 3 bytes to 4 characters.", false},
        // URL-safe alphabet on both sides, mixed alphabets decode too.
        {"?" "?>???", Encode, false, "Pz8+Pz8/", "Encoded 6 bytes to 8 characters.", false},
        {"?" "?>???", Encode, true, "Pz8-Pz8_", "Encoded 6 bytes to 8 characters.", false},
        {"Pz8-Pz8_", Decode, false, "?" "?>???", "Decoded 6 bytes.", false},
        {"-_8", Decode, false, "\xEF\xBF\xBD\xEF\xBF\xBD", "Decoded 2 bytes.", false},
        {"+_8=", Decode, false, "\xEF\xBF\xBD\xEF\xBF\xBD", "Decoded 2 bytes.", false},
        // Layout characters are ignored, padding restored, errors positioned.
        {" \r\n\t ", Decode, false, "", "Decoded 0 bytes.", false},
        {"====", Decode, false, "", "Decoded 0 bytes.", false},
        {"SGVs\r\nbG8=", Decode, false, "Hello", "Decoded 5 bytes.", false},
        {"SGVs\nbG8!", Decode, false, "", "Not valid Base64: unexpected character '!' at position 8.", true},
        {"abcde", Decode, false, "", "Not valid Base64: the length is not valid.", true},
        {"abcd=efghijk", Decode, false, "", "Not valid Base64: unexpected character '=' at position 5.", true},
        {"a=b!", Decode, false, "", "Not valid Base64: unexpected character '=' at position 2.", true},
        {"ab\xC3\xA9", Decode, false, "", "Not valid Base64: unexpected character '\xC3\xA9' at position 3.", true},
        {"ab\xF0\x9F\x98\x80", Decode, false, "", "Not valid Base64: unexpected character '\xF0\x9F\x98\x80' at position 3.", true},
        {"//4=", Decode, false, "\xEF\xBF\xBD\xEF\xBF\xBD", "Decoded 2 bytes.", false},
        // Empty input prompts in the current mode.
        {"", Encode, false, "", "Type or paste some text to encode.", false},
        {"", Decode, true, "", "Type or paste some text to decode.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const EncodingLogic::Result r = Convert(QString::fromUtf8(c.input), c.mode, c.urlSafe);
        EXPECT_EQ(r.output, QString::fromUtf8(c.output));
        EXPECT_EQ(r.status, QString::fromUtf8(c.status));
        EXPECT_EQ(r.isError, c.isError);
    }
}

TEST(Base64LogicTest, LengthsAndLargeNumbers)
{
    EXPECT_EQ(DecodeText(QStringLiteral("abcdef")).status, "Decoded 4 bytes.");
    EXPECT_EQ(DecodeText(QStringLiteral("abcdefg")).status, "Decoded 5 bytes.");
    const QString longBad = QString(1233, QLatin1Char('A')) + QStringLiteral("*");
    EXPECT_EQ(DecodeText(longBad).status, "Not valid Base64: unexpected character '*' at position 1,234.");
    const QString big(3000, QLatin1Char('x'));
    EXPECT_EQ(EncodeText(big, false).status, "Encoded 3,000 bytes to 4,000 characters.");
}

TEST(Base64LogicTest, RoundTripsLargeMixedTextAcrossPieces)
{
    QString text;
    const QString unit = QStringLiteral("line \u00E9\u20AC ") + QString::fromUcs4(U"\U0001F600", 1) + QStringLiteral("\n");
    while (text.size() < 3 * EncodingLogic::ChunkChars)
        text += unit;
    for (bool urlSafe : {false, true}) {
        const EncodingLogic::Result enc = EncodeText(text, urlSafe);
        ASSERT_FALSE(enc.isError);
        const QByteArray expected = text.toUtf8().toBase64(
            urlSafe ? QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals : QByteArray::Base64Encoding);
        EXPECT_EQ(enc.output, QString::fromLatin1(expected));
        EXPECT_EQ(DecodeText(enc.output).output, text);
    }
}

TEST(Base64LogicTest, CancelStopsTheRun)
{
    std::atomic<bool> cancel{true};
    EXPECT_THROW(Convert(QStringLiteral("abcd"), Encode, false, &cancel), EncodingLogic::Cancelled);
    EXPECT_THROW(Convert(QStringLiteral("abcd"), Decode, false, &cancel), EncodingLogic::Cancelled);
}
