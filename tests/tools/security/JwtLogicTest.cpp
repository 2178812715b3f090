/*
 * Tests the decoding and checking of JSON Web Tokens. Decode takes the pasted text, a secret and
 * the current time, and returns a status, the readable header and payload, a list of claims and a
 * verdict on the signature. The time is passed in as a number, so texts such as "12 years ago"
 * stay the same whenever the tests run. Further tests call the pieces directly: Verify,
 * ClaimsText, Describe, Pad, Base64UrlDecode and ConstantTimeEquals.
 */
#include "tools/security/JwtLogic.h"
#include <gtest/gtest.h>

using namespace JwtLogic;

namespace {
// Tokens signed by an independent JWT library with the secrets beside them.
const char* const kHs256 = "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiJ1MSIsImV4cCI6MTcwMDAwMDAwMH0."
                           "Y7ob2Uq8pDA76oFK-ii0EXwOYkfAYYqT2ZJljC6_qnc"; // s3cret
const char* const kHs512 = "eyJhbGciOiJIUzUxMiIsInR5cCI6IkpXVCJ9.eyJpc3MiOiJnZWFybG9mdCIsImF1ZCI6WyJhIiwiYiJdLCJuYmYiOjE2MDAwMDAwMDB9."
                           "ghneoe9D6EetPLKdnu4r2SZcuupURCgJOrftjsb7If0xtCzwD9ahGEbTix77FbekcRq7Nad-HA7ARindpv5MDY"; // "another secret with spaces "
// The key of 300 bytes is longer than the 128-byte block of SHA-512, so HMAC hashes it before use.
const char* const kHs512LongKey = "eyJhbGciOiJIUzUxMiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiJ4In0."
                                  "bj-_xBqGjllvvr6Vw3EaDja9W11BAOx943Ouzgyzr05-5paKzTNP7ddQKlP0VXM9SozfSVRx8wDfkoWtPLjcTg"; // 300 x k
const char* const kHs384 = "eyJhbGciOiJIUzM4NCIsInR5cCI6IkpXVCJ9.eyJzdWIiOiJ4In0."
                           "6hBnR1Ssb9dJSyuPhPxf5jRa6XTbWilIWbd6mkCXQAiwt3XcWEyfJT_09EgkDjmv";
const char* const kUnicode = "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiJ4IiwibmFtZSI6IlpvXHUwMGViIFx1ZDgzZFx1ZGU4MCJ9."
                             "Tf7ZF3FN9-nvWBJJrIMUdVLnWvlVHgsq5YTdsnKIi1M"; // clé
// The example of RFC 7519 section 3.1 / RFC 7515 appendix A.1 and its key.
const char* const kRfc = "eyJ0eXAiOiJKV1QiLA0KICJhbGciOiJIUzI1NiJ9."
                         "eyJpc3MiOiJqb2UiLA0KICJleHAiOjEzMDA4MTkzODAsDQogImh0dHA6Ly9leGFtcGxlLmNvbS9pc19yb290Ijp0cnVlfQ."
                         "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
// The key is raw bytes written as Base64url; the test decodes it before use, since this text
// itself is not the key.
const char* const kRfcKey = "AyM1SysPpbyDfgZld3umj1qzKObwVMkoqQ-EstJQLr_T-1qS0gZH75aKtMN3Yj0iPS4hcgUuTwjAzZr1Z9CAow";

QString B64(const char* json)
{
    // Token parts use the URL alphabet without padding. Plain toBase64 could put '+', '/' or '='
    // into them, which the decoder refuses.
    return QString::fromLatin1(QByteArray(json).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
// The signature goes in as given, not encoded and not computed, so a token built here suits tests
// of messages, not of a successful check.
QString Token(const char* header, const char* payload, const char* sig = "sig")
{
    return B64(header) + QLatin1Char('.') + B64(payload) + QLatin1Char('.') + QLatin1String(sig);
}
// 2023-11-14 22:13:20 UTC, the fixed present for the relative times below.
constexpr double kNow = 1700000000;
} // namespace

TEST(JwtLogic, VerifiesTokensOfAnIndependentLibrary)
{
    // The secret is used as typed, without trimming: a space added to the HS256 secret or taken
    // from the HS512 one makes the signature Invalid. An empty secret gives a Note instead, since
    // nothing was checked, and so does HS384 even with a secret.
    const struct { const char* token; QString secret; Verdict::Style style; const char* text; } cases[] = {
        {kHs256, QStringLiteral("s3cret"), Verdict::Verified, "Signature verified (HS256)"},
        {kHs256, QStringLiteral("s3cret "), Verdict::Invalid, "Invalid signature (HS256)"},
        {kHs256, QString(), Verdict::Note, "Enter the secret above to check the HS256 signature."},
        {kHs512, QStringLiteral("another secret with spaces "), Verdict::Verified, "Signature verified (HS512)"},
        {kHs512, QStringLiteral("another secret with spaces"), Verdict::Invalid, "Invalid signature (HS512)"},
        {kHs512LongKey, QString(300, QLatin1Char('k')), Verdict::Verified, "Signature verified (HS512)"},
        {kUnicode, QStringLiteral("cl\u00e9"), Verdict::Verified, "Signature verified (HS256)"},
        {kHs384, QStringLiteral("s3cret"), Verdict::Note, "Algorithm HS384: HS384 signatures can't be checked here (only HS256 and HS512 are)."},
    };
    for (const auto& c : cases) {
        const Result r = Decode(QString::fromLatin1(c.token), c.secret, kNow);
        EXPECT_EQ(r.status, QStringLiteral("Decoded."));
        ASSERT_TRUE(r.hasVerdict);
        EXPECT_EQ(r.verdict.style, c.style) << c.token;
        EXPECT_EQ(r.verdict.text, QString::fromUtf8(c.text));
    }
}

TEST(JwtLogic, RfcExampleDecodesAndVerifiesWithBinaryKey)
{
    const QString token = QString::fromLatin1(kRfc);
    const Result r = Decode(token, QString(), kNow);
    // The JSON is indented by two spaces and its members keep the order of the token; sorted,
    // "alg" would come before "typ".
    EXPECT_EQ(r.header, QStringLiteral("{\n  \"typ\": \"JWT\",\n  \"alg\": \"HS256\"\n}"));
    EXPECT_EQ(r.payload, QStringLiteral("{\n  \"iss\": \"joe\",\n  \"exp\": 1300819380,\n  \"http://example.com/is_root\": true\n}"));
    // 1700000000 - 1300819380 is 399,180,620 seconds, or 12.66 years of 365 days, and the fraction
    // is dropped.
    EXPECT_EQ(r.claims, QStringLiteral("iss:  joe\nexp:  2011-03-22 18:43:00 UTC (12 years ago)  EXPIRED"));
    QString header;
    // Verify is called directly because it takes the key as bytes, while Decode takes the secret
    // as text. It wants the three raw parts, still encoded, together with the decoded header.
    ASSERT_TRUE(Base64UrlDecode(token.section(QLatin1Char('.'), 0, 0), header));
    const QByteArray key = QByteArray::fromBase64(kRfcKey, QByteArray::Base64UrlEncoding);
    EXPECT_EQ(Verify(token.split(QLatin1Char('.')), header, key).style, Verdict::Verified);
    QString tampered = token;
    // Without its last character the signature no longer holds the full 32 bytes of an
    // HMAC-SHA256.
    tampered.chop(1);
    EXPECT_EQ(Verify(tampered.split(QLatin1Char('.')), header, key).style, Verdict::Invalid);
}

TEST(JwtLogic, StatusOfMalformedTokens)
{
    // Blank input asks for a token and is no error. Line breaks around the parts are accepted, but
    // a tab inside one is not, nor are '=', '+' and '/'. Two bare dots still make three parts, and
    // since empty text is valid Base64 the status is "Decoded."; whether the header is JSON is
    // left to the verdict.
    const struct { QString token; const char* status; bool error; } cases[] = {
        {QStringLiteral(" \n\r  "), "Paste a JSON Web Token", false},
        {QStringLiteral("abc"), "A JWT has three parts separated by dots; this has 1.", true},
        {QStringLiteral("a.b.c.d.e"), "A JWT has three parts separated by dots; this has 5.", true},
        {QStringLiteral("eyJ\tx.e30.x"), "The header or payload is not valid Base64.", true},
        {QStringLiteral("e30=.e30.x"), "The header or payload is not valid Base64.", true},
        {QStringLiteral("e30.e3+0.x"), "The header or payload is not valid Base64.", true},
        {QStringLiteral("e30.e3/0.x"), "The header or payload is not valid Base64.", true},
        {QStringLiteral(".."), "Decoded.", false},
        {QStringLiteral("e30.\ne30\r\n. "), "Decoded.", false},
    };
    for (const auto& c : cases) {
        const Result r = Decode(c.token, QStringLiteral("x"), kNow);
        EXPECT_TRUE(r.status.startsWith(QString::fromUtf8(c.status))) << c.token.toStdString() << " -> " << r.status.toStdString();
        EXPECT_EQ(r.statusIsError, c.error);
        // A refused token must leave no half-filled result: the three texts stay empty and there
        // is no verdict.
        if (r.status != QLatin1String("Decoded.")) {
            EXPECT_TRUE(r.header.isEmpty() && r.payload.isEmpty() && r.claims.isEmpty());
            EXPECT_FALSE(r.hasVerdict);
        }
    }
    EXPECT_EQ(Decode(QStringLiteral(" "), QString(), kNow).status,
              QStringLiteral("Paste a JSON Web Token (it looks like xxxxx.yyyyy.zzzzz)."));
}

TEST(JwtLogic, EdgeTokens)
{
    // Two dots: empty header and payload, header reported as not JSON.
    Result r = Decode(QStringLiteral(".."), QString(), kNow);
    EXPECT_TRUE(r.header.isEmpty() && r.payload.isEmpty() && r.claims.isEmpty());
    EXPECT_EQ(r.verdict.style, Verdict::Invalid);
    EXPECT_EQ(r.verdict.text, QStringLiteral("The header is not valid JSON, so the signature can't be checked."));

    // "Bearer " glued to the first part: shown as text, header not JSON.
    r = Decode(QStringLiteral("Bearer ") + QString::fromLatin1(kHs256), QStringLiteral("s3cret"), kNow);
    EXPECT_EQ(r.status, QStringLiteral("Decoded."));
    EXPECT_EQ(r.verdict.text, QStringLiteral("The header is not valid JSON, so the signature can't be checked."));

    // alg none ignores the third part; a missing alg is the empty name.
    r = Decode(Token(R"({"alg":"none"})", "{}", ""), QString(), kNow);
    EXPECT_EQ(r.verdict.text, QStringLiteral("Unsecured token (alg: none): there is no signature to check."));
    r = Decode(Token(R"({"typ":"JWT"})", "{}"), QString(), kNow);
    EXPECT_EQ(r.verdict.text, QStringLiteral("Algorithm : the signature is not checked (it needs a public key)."));
    r = Decode(Token(R"({"alg":"RS256"})", "{}"), QStringLiteral("x"), kNow);
    EXPECT_EQ(r.verdict.text, QStringLiteral("Algorithm RS256: the signature is not checked (it needs a public key)."));
    EXPECT_EQ(r.verdict.style, Verdict::Note);
    // Case of alg is ignored and echoed; the key "ALG" does not count.
    r = Decode(Token(R"({"alg":"hs256"})", "{}"), QString(), kNow);
    EXPECT_EQ(r.verdict.text, QStringLiteral("Enter the secret above to check the hs256 signature."));
    r = Decode(Token(R"({"ALG":"HS256"})", "{}"), QString(), kNow);
    EXPECT_EQ(r.verdict.text, QStringLiteral("Algorithm : the signature is not checked (it needs a public key)."));

    // A label value of markup stays plain text in the verdict.
    r = Decode(Token(R"({"alg":"<img src=x>"})", "{}"), QString(), kNow);
    EXPECT_EQ(r.verdict.text, QStringLiteral("Algorithm <img src=x>: the signature is not checked (it needs a public key)."));

    // Padding or standard alphabet in the signature never matches.
    QString padded = QString::fromLatin1(kHs256) + QLatin1Char('=');
    // The secret is the right one, so the added '=' alone turns the verdict to Invalid.
    EXPECT_EQ(Decode(padded, QStringLiteral("s3cret"), kNow).verdict.style, Verdict::Invalid);

    // A payload that is not JSON is shown as text with no claims.
    r = Decode(B64(R"({"alg":"HS256"})") + QLatin1Char('.') + B64("not json") + QStringLiteral(".x"), QString(), kNow);
    EXPECT_EQ(r.payload, QStringLiteral("not json"));
    EXPECT_TRUE(r.claims.isEmpty());
    EXPECT_EQ(r.status, QStringLiteral("Decoded."));
}

TEST(JwtLogic, Claims)
{
    const double now = 1700000000;
    // The first row is 90 seconds past, cut to 1 minute. An exp equal to now has not expired. A
    // string is shown without a date, and so are numbers too far out, though a far negative exp
    // still counts as EXPIRED; 1e400, beyond the range of a double, keeps its written form. The
    // long row shows that claims come in a fixed order, not that of the payload, that names are
    // case-sensitive, that the first of two "iss" wins and that an array leaves the value empty.
    const struct { const char* payload; const char* claims; } cases[] = {
        {R"({"exp":1699999910})", "exp:  2023-11-14 22:11:50 UTC (1 minute ago)  EXPIRED"},
        {R"({"exp":1700000000})", "exp:  2023-11-14 22:13:20 UTC (in 0 seconds)"},
        {R"({"iat":1700000000.75,"nbf":1600000000})",
         "iat:  2023-11-14 22:13:20 UTC (in 0 seconds)\nnbf:  2020-09-13 12:26:40 UTC (3 years ago)"},
        {R"({"exp":"1600000000"})", "exp:  1600000000"},
        {R"({"exp":253402000000})", "exp:  253402000000"},
        {R"({"exp":-253402000000})", "exp:  -253402000000  EXPIRED"},
        {R"({"exp":1e400})", "exp:  1e400"},
        {R"({"x":1,"exp":1700007200,"jti":"j","aud":["a"],"sub":true,"iss":"i\u00e9","ISS":"no","iss":"second"})",
         "iss:  i\u00e9\nsub:  true\naud:  \njti:  j\nexp:  2023-11-15 00:13:20 UTC (in 2 hours)"},
        {R"({"nbf":null,"iat":false})", "iat:  false\nnbf:  null"},
        {R"([1,2])", ""},
        {"{\"sub\":\"" "aaaaaaaaaa" "\"}", "sub:  aaaaaaaaaa"},
        {R"(not json)", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClaimsText(QString::fromUtf8(c.payload), now), QString::fromUtf8(c.claims)) << c.payload;
}

TEST(JwtLogic, DescribeAndPad)
{
    // The largest unit that fits is used and the rest is cut, not rounded: 59.9 gives 59 seconds
    // and 86,399, one second short of a day, gives 23 hours. A year is 365 days (31,536,000
    // seconds). Zero counts as the future, and 1 takes the singular.
    const struct { double seconds; const char* text; } cases[] = {
        {-90, "1 minute ago"}, {0, "in 0 seconds"}, {59.9, "in 59 seconds"}, {7200, "in 2 hours"},
        {-86399, "23 hours ago"}, {-31536000, "1 year ago"}, {63072000, "in 2 years"}, {1, "in 1 second"},
        {86400 * 3, "in 3 days"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
    EXPECT_EQ(Pad(7), QStringLiteral("07"));
    EXPECT_EQ(Pad(12), QStringLiteral("12"));
}

TEST(JwtLogic, Base64Url)
{
    // A refused input must leave out untouched, which the old value "kept" shows. Empty input is a
    // success and clears it.
    QString out = QStringLiteral("kept");
    EXPECT_FALSE(Base64UrlDecode(QStringLiteral("ab=c"), out));
    EXPECT_EQ(out, QStringLiteral("kept"));
    EXPECT_FALSE(Base64UrlDecode(QStringLiteral("\u00e9"), out));
    EXPECT_TRUE(Base64UrlDecode(QString(), out));
    EXPECT_TRUE(out.isEmpty());
    // The '_' stands for the '/' of standard Base64, so this passes only with the URL alphabet.
    EXPECT_TRUE(Base64UrlDecode(QStringLiteral("eyJhIjoiPz4_In0"), out));
    EXPECT_EQ(out, QStringLiteral("{\"a\":\"?>?\"}"));
    EXPECT_TRUE(Base64UrlDecode(QStringLiteral("e30"), out) && out == QStringLiteral("{}"));
    EXPECT_TRUE(Base64UrlDecode(QStringLiteral("e30xx"), out)); // remainder of one: the lone character is dropped
    // A leading byte-order mark is part of the decoded text.
    EXPECT_TRUE(Base64UrlDecode(QStringLiteral("77u_e30"), out));
    EXPECT_EQ(out, QStringLiteral("\uFEFF{}"));
}

TEST(JwtLogic, ConstantTimeCompare)
{
    EXPECT_TRUE(ConstantTimeEquals("abc", "abc"));
    EXPECT_TRUE(ConstantTimeEquals("", ""));
    EXPECT_FALSE(ConstantTimeEquals("abc", "abd"));
    // The length is given so that the closing NUL counts as a fourth byte; a comparison that
    // stopped at NUL would call the two equal.
    EXPECT_FALSE(ConstantTimeEquals("abc", QByteArray("abc\0", 4)));
    EXPECT_FALSE(ConstantTimeEquals("abc", "ab"));
    EXPECT_FALSE(ConstantTimeEquals("", "a"));
}

TEST(JwtLogic, SampleVerifies)
{
    EXPECT_EQ(SampleSecret().size(), 19);
    const QStringList parts = SampleToken().split(QLatin1Char('.'));
    ASSERT_EQ(parts.size(), 3);
    // The lengths pin the built-in sample: 36 characters carry 27 bytes, 91 carry 68, and 43 carry
    // the 32 bytes of an HMAC-SHA256. The size check before this keeps the indexing within the
    // list.
    EXPECT_EQ(parts[0].size(), 36);
    EXPECT_EQ(parts[1].size(), 91);
    EXPECT_EQ(parts[2].size(), 43);
    const Result r = Decode(SampleToken(), SampleSecret(), kNow);
    EXPECT_EQ(r.verdict.style, Verdict::Verified);
    EXPECT_EQ(r.verdict.text, QStringLiteral("Signature verified (HS256)"));
    EXPECT_TRUE(r.claims.startsWith(QStringLiteral("sub:  1234567890\niat:  2023-11-14 22:13:20 UTC")));
}

TEST(JwtLogic, LongClaimIsCut)
{
    // The value is cut to MaxClaimChars, which has to be below 5,000 for this test, and the note
    // after the ellipsis gives the full length, not the length shown. The time 0 plays no part, as
    // sub is not a date.
    const QString payload = QStringLiteral("{\"sub\":\"") + QString(5000, QLatin1Char('a')) + QStringLiteral("\"}");
    EXPECT_EQ(ClaimsText(payload, 0), QStringLiteral("sub:  ") + QString(MaxClaimChars, QLatin1Char('a')) + QStringLiteral("\u2026 (5,000 characters)"));
}
