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
