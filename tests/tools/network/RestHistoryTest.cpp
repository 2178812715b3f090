#include "tools/network/RestHistory.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {
QString S(const char* text)
{
    return QString::fromUtf8(text);
}
RestSpec Get(const QString& url)
{
    RestSpec s;
    s.Url = url;
    return s;
}
} // namespace

TEST(RestHistory, NeverStoresSecrets)
{
    RestSpec s;
    s.Method = S("POST");
    s.Url = S("https://ann:pa%40ss@api.test:8443/items?x=1");
    s.Headers = S("Accept: */*\nauthorization: Bearer abc\n# Cookie: sid=1\nCOOKIE: a=b\nProxy-Authorization: Basic x\n"
                  "X-Cookie-Note: fine");
    s.AuthKind = 1;
    s.AuthUser = S("ann");
    s.AuthPass = S("secret");
    s.AuthToken = S("tok");
    s.Body = S("{}");
    const QString stored = RestHistory::Add(QString(), s);
    for (const char* secret : {"secret", "tok", "abc", "sid=1", "a=b", "pa%40ss", "Basic x"})
        EXPECT_FALSE(stored.contains(S(secret))) << secret;
    const QList<RestSpec> back = RestHistory::Load(stored);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].Url, S("https://api.test:8443/items?x=1"));
    EXPECT_EQ(back[0].Headers, S("Accept: */*\nX-Cookie-Note: fine"));
    EXPECT_EQ(back[0].AuthKind, 1);
    EXPECT_EQ(back[0].AuthUser, S("ann"));
    EXPECT_TRUE(back[0].AuthPass.isEmpty() && back[0].AuthToken.isEmpty());
    EXPECT_EQ(back[0].Body, S("{}"));

    const struct { const char* in; const char* out; } urls[] = {
        {"http://u@h.test/a@b", "http://h.test/a@b"}, {"u:p@h.test", "h.test"},
        {"https://h.test/?q=a@b", "https://h.test/?q=a@b"}, {"https://a:b@c@h.test", "https://h.test"},
    };
    for (const auto& u : urls)
        EXPECT_EQ(RestHistory::Sanitized(Get(S(u.in))).Url, S(u.out)) << u.in;
}

TEST(RestHistory, NewestFirstCappedAndWithoutRepeats)
{
    QString stored;
    for (int i = 0; i < 60; ++i)
        stored = RestHistory::Add(stored, Get(QStringLiteral("https://h.test/%1").arg(i)));
    QList<RestSpec> list = RestHistory::Load(stored);
    ASSERT_EQ(list.size(), 50);
    EXPECT_EQ(list.first().Url, S("https://h.test/59"));
    EXPECT_EQ(list.last().Url, S("https://h.test/10"));

    stored = RestHistory::Add(stored, Get(S("https://h.test/30")));
    list = RestHistory::Load(stored);
    ASSERT_EQ(list.size(), 50);
    EXPECT_EQ(list.first().Url, S("https://h.test/30"));
    EXPECT_EQ(list.count(Get(S("https://h.test/30"))), 1);
    EXPECT_EQ(list.last().Url, S("https://h.test/10"));
}

TEST(RestHistory, LoadsOnlyArraysOfObjects)
{
    for (const char* text : {"", "not json", "{\"url\": \"x\"}", "[1, \"a\", null]", "[", "\"text\""})
        EXPECT_TRUE(RestHistory::Load(S(text)).isEmpty()) << text;
    const QList<RestSpec> list =
        RestHistory::Load(S("[7, {\"url\": \"h.test\", \"authKind\": 9, \"bodyType\": -1, \"timeoutSeconds\": 500,"
                            " \"authPass\": \"leak\", \"headers\": \"Authorization: x\"}, {}]"));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].Url, S("h.test"));
    EXPECT_EQ(list[0].Method, S(""));
    EXPECT_EQ(list[0].AuthKind, 2);
    EXPECT_EQ(list[0].BodyType, 0);
    EXPECT_EQ(list[0].TimeoutSeconds, 60);
    EXPECT_TRUE(list[0].AuthPass.isEmpty());
    EXPECT_TRUE(list[0].Headers.isEmpty());
    EXPECT_TRUE(list[1].FollowRedirects && list[1].VerifyCertificates);
}

TEST(RestHistory, MenuTitle)
{
    RestSpec s;
    s.Method = QString();
    s.Url = S("https://h.test/a");
    EXPECT_EQ(RestHistory::MenuTitle(s), S("GET  https://h.test/a"));
    s.Method = S("DELETE");
    s.Url = S("https://h.test/") + QString(45, QLatin1Char('x'));
    EXPECT_EQ(RestHistory::MenuTitle(s).size(), 60);
    s.Url += S("y");
    const QString cut = RestHistory::MenuTitle(s);
    EXPECT_TRUE(cut.endsWith(S("x…")));
    EXPECT_EQ(cut.toUcs4().size(), 60);
    s.Url = S("https://h.test/") + QString::fromUcs4(std::u32string(50, U'😀').data(), 50);
    EXPECT_EQ(RestHistory::MenuTitle(s).toUcs4().size(), 60);
}

TEST(RestHistory, SecretLookingNames)
{
    const struct { const char* name; bool secret; } names[] = {
        {"X-Api-Key", true}, {"X-Auth-Token", true}, {"api_key", true}, {"password", true}, {"PASSWD", true},
        {"client_secret", true}, {"SessionId", true}, {"X-Amz-Signature", true}, {"aws_credentials", true},
        {"Authorization", true}, {"access_token", true}, {"Accept", false}, {"Content-Type", false},
        {"X-Cookie-Note", false}, {"page", false}, {"user", false}, {"name", false}, {"q", false},
    };
    for (const auto& n : names)
        EXPECT_EQ(RestHistory::LooksSecretName(S(n.name)), n.secret) << n.name;
}

// Secret-looking headers, query parameters and top-level body fields keep
// their names but lose their values; nothing secret reaches the stored text.
TEST(RestHistory, DropsSecretLookingValues)
{
    const struct {
        const char* headers; const char* url; qint64 bodyType; const char* body;
        const char* headersOut; const char* urlOut; const char* bodyOut; const char* leftOut;
    } cases[] = {
        {"Accept: */*\nX-Api-Key: k1\nx-auth-token: k2\n# X-Session: k3", "https://h.test/a?api_key=k4&page=2#top", 0,
         "{\"name\": \"ann\", \"Password\": \"k5\", \"nested\": {\"token\": 1}, \"secrets\": [\"k6\", {\"a\": 1}]}",
         "Accept: */*\nX-Api-Key:\nx-auth-token:\n# X-Session:", "https://h.test/a?api_key=&page=2#top", "{\"name\": \"ann\", \"Password\": \"\", \"nested\": {\"token\": 1}, \"secrets\": \"\"}",
         "X-Api-Key, x-auth-token, X-Session, api_key, Password, secrets"},
        {"", "https://h.test/?access%5Ftoken=k7&q=a", 1, "user=ann\npasswd=k8\nnote=x=y", "", "https://h.test/?access%5Ftoken=&q=a",
         "user=ann\npasswd=\nnote=x=y", "access_token, passwd"},
        {"", "https://h.test/?q=1", 2, "{ \"client_secret\" : 12 , \"id\":3}", "", "https://h.test/?q=1",
         "{ \"client_secret\" : \"\" , \"id\":3}", "client_secret"},
        {"Accept: text/plain", "https://h.test/", 2, "token=abc", "Accept: text/plain", "https://h.test/", "token=abc", ""},
    };
    for (const auto& c : cases) {
        RestSpec s;
        s.Method = S("POST");
        s.Headers = S(c.headers);
        s.Url = S(c.url);
        s.BodyType = c.bodyType;
        s.Body = S(c.body);
        const QString stored = RestHistory::Add(QString(), s);
        for (const char* secret : {"k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8"})
            EXPECT_FALSE(stored.contains(S(secret))) << secret;
        const QList<RestSpec> back = RestHistory::Load(stored);
        ASSERT_EQ(back.size(), 1);
        EXPECT_EQ(back[0].Headers, S(c.headersOut));
        EXPECT_EQ(back[0].Url, S(c.urlOut));
        EXPECT_EQ(back[0].Body, S(c.bodyOut));
        QStringList leftOut;
        RestHistory::Sanitized(s, &leftOut);
        EXPECT_EQ(leftOut.join(S(", ")), S(c.leftOut));
    }
}
