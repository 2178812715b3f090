/*
 * Checks how a feed check ends: its result, its message, its release, and how often the handler
 * runs. A test scripts a local FeedServer, starts a Checker with a Recorder, waits until the call
 * count rises and compares the copied outcome. The server answers from the test's own thread, so a
 * request only makes progress while the test waits. Refused addresses are the exception: they
 * finish inside Start and need no wait. Tests about silence wait a short while after the late
 * answer is released and expect the count to stay put.
 */
#include "FeedServer.h"
#include "about/FeedChecker.h"
#include "EventWait.h"
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using ReleaseFeed::Checker;
namespace Messages = ReleaseFeed::Messages;

namespace {

// Runs one check against the server and waits for its handler.
struct Outcome {
    // A count instead of a flag, so that a handler called twice is noticed.
    int calls = 0;
    // Starts at a value that is none of the expected results 0, 1 and 2, so an untouched record
    // cannot pass for a real one.
    qint64 result = -1;
    QString message;
    std::shared_ptr<const ReleaseFeed::Release> release;
};

bool WaitFor(const std::function<bool()>& condition)
{
    return WaitUntilTrue(condition);
}

// The handler keeps a reference to the record, so the record must outlive the check. It copies the
// fields because the next Start clears the message and the release on the checker.
Checker::FinishedDelegate Recorder(Outcome& out)
{
    return [&out](Checker& c) {
        ++out.calls;
        out.result = c.Result;
        out.message = c.ErrorMessage;
        out.release = c.Release;
    };
}

// One scripted answer and the expected end of the check. The result is 0 for up to date, 1 for a
// newer version and 2 for a failure; the rows with 2 also name the exact message.
struct AnswerCase {
    const char* name;
    int status;
    const char* body;
    const char* product;
    const char* current;
    qint64 result;
    const char* message; // nullptr: empty
};

// GoogleTest finds this by argument type and prints the row's name in failure output instead of
// the raw bytes of the struct.
void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}


class CheckerAnswers : public ::testing::TestWithParam<AnswerCase> {};

// Runs one row from request to handler. A release is expected for results 0 and 1, so an up to
// date answer still hands over what was parsed; a failure leaves it null.
TEST_P(CheckerAnswers, EndAsExpected)
{
    const auto& c = GetParam();
    FeedServer server;
    ASSERT_TRUE(server.IsListening());
    server.SetDefault(Answer(c.status, QByteArray(c.body)));
    Checker checker(server.Url(), QString::fromUtf8(c.current), QString::fromUtf8(c.product));
    Outcome out;
    checker.Start(Recorder(out));
    ASSERT_TRUE(WaitFor([&] { return out.calls > 0; }));
    // One more turn of the event loop gives an unwanted second call the chance to arrive before
    // the count is compared.
    QTest::qWait(0);
    EXPECT_EQ(out.calls, 1);
    EXPECT_EQ(out.result, c.result);
    EXPECT_EQ(out.message, c.message ? QString::fromUtf8(c.message) : QString());
    EXPECT_EQ(out.release != nullptr, c.result != Checker::Failed);
    // The outcome stays on the checker until the next start.
    EXPECT_EQ(checker.Result, c.result);
    EXPECT_EQ(checker.ErrorMessage, out.message);
    EXPECT_FALSE(checker.IsRunning());
}

// Versions are compared part by part as numbers, so 1.10 beats 1.9 because 10 is greater than 9.
// The product must match exactly, including case, but only when both sides name one. Statuses 201
// and 204 fail like 404 and 500, even when the body holds a usable release.
INSTANTIATE_TEST_SUITE_P(Table, CheckerAnswers,
    ::testing::Values(
        AnswerCase{"Newer", 200, R"({"version":"1.2.0","product":"QZV"})", "QZV", "1.1.0", 1, nullptr},
        AnswerCase{"Equal", 200, R"({"version":"1.1.0","product":"QZV"})", "QZV", "1.1.0", 0, nullptr},
        AnswerCase{"Older", 200, R"({"version":"1.0.9"})", "QZV", "1.1.0", 0, nullptr},
        AnswerCase{"LeadingV", 200, R"({"version":"v1.1.0"})", "QZV", "1.1.0", 0, nullptr},
        AnswerCase{"NumericParts", 200, R"({"version":"1.10"})", "QZV", "1.9", 1, nullptr},
        AnswerCase{"NoProductAccepted", 200, R"({"version":"2.0"})", "QZV", "1.1.0", 1, nullptr},
        AnswerCase{"EmptyCheckerProduct", 200, R"({"version":"2.0","product":"XYZ"})", "", "1.1.0", 1, nullptr},
        AnswerCase{"ProductCase", 200, R"({"version":"2.0","product":"qzv"})", "QZV", "1.1.0", 2,
                   "The update information is for a different product."},
        AnswerCase{"OtherProduct", 200, R"({"version":"2.0","product":"ABC"})", "QZV", "1.1.0", 2,
                   "The update information is for a different product."},
        AnswerCase{"NotJson", 200, "<html>maintenance</html>", "QZV", "1.1.0", 2, "The update information could not be read."},
        AnswerCase{"EmptyBody", 200, "", "QZV", "1.1.0", 2, "The update information could not be read."},
        AnswerCase{"NotFound", 404, R"({"version":"9.9"})", "QZV", "1.1.0", 2, "The update server answered with status 404."},
        AnswerCase{"NoContent", 204, "", "QZV", "1.1.0", 2, "The update server answered with status 204."},
        AnswerCase{"ServerError", 500, "oops", "QZV", "1.1.0", 2, "The update server answered with status 500."},
        AnswerCase{"Created", 201, R"({"version":"9.9"})", "QZV", "1.1.0", 2, "The update server answered with status 201."}),
    [](const auto& info) { return std::string(info.param.name); });

// Compares the name the checker reports with the header that really reached the server. An empty
// product is replaced by App, so the part before the slash is not blank.
TEST(Checker, SendsUserAgent)
{
    struct Case {
        const char* product;
        const char* expected;
    } cases[] = {{"QZV", "QZV/1.1.0 (linux)"}, {"", "App/1.1.0 (linux)"}};
    for (const auto& c : cases) {
        FeedServer server;
        Checker checker(server.Url(), QStringLiteral("1.1.0"), QString::fromUtf8(c.product));
        EXPECT_EQ(checker.UserAgent(), QString::fromUtf8(c.expected));
        Outcome out;
        checker.Start(Recorder(out));
        ASSERT_TRUE(WaitFor([&] { return out.calls > 0; }));
        EXPECT_EQ(server.Header(0, "User-Agent"), QByteArray(c.expected));
        // value(0) gives an empty array when no request was recorded, so the test fails here
        // instead of reading past the end.
        EXPECT_TRUE(server.Requests().value(0).startsWith("GET /gearloft/latest.json HTTP/1.1"));
    }
}

// The count is read right after Start, without a wait, so the handler must already have run by
// then. Code that calls Start has to be ready for its handler before Start returns.
TEST(Checker, RefusedAddressFinishesInsideStart)
{
    for (const char* url : {"", "not an address", "ftp://127.0.0.1/feed.json", "file:///etc/passwd", "https://", "javascript:alert(1)"}) {
        Checker checker(QString::fromUtf8(url), QStringLiteral("1.1.0"), QStringLiteral("QZV"));
        Outcome out;
        checker.Start(Recorder(out));
        EXPECT_EQ(out.calls, 1) << url;
        EXPECT_EQ(out.result, Checker::Failed) << url;
        EXPECT_EQ(out.message, Messages::Unreachable()) << url;
        EXPECT_FALSE(checker.IsRunning());
    }
}

// The refusal comes inside Start and has its own message, apart from the one for unreachable
// addresses. An upper case scheme, a private network address and an IPv6 host make no difference.
// The last part shows that the same scheme is accepted for a loopback server.
TEST(Checker, PlainHttpFeedIsRefusedExceptOnThisMachine)
{
    // An unauthenticated answer could offer any download address.
    for (const char* url : {"http://gearloft.example.org/latest.json", "HTTP://10.0.0.1/feed.json", "http://[2001:db8::1]/f"}) {
        Checker checker(QString::fromUtf8(url), QStringLiteral("1.1.0"), QStringLiteral("QZV"));
        Outcome out;
        checker.Start(Recorder(out));
        EXPECT_EQ(out.calls, 1) << url;
        EXPECT_EQ(out.result, Checker::Failed) << url;
        EXPECT_EQ(out.message, Messages::InsecureFeed()) << url;
        EXPECT_FALSE(checker.IsRunning());
    }
    FeedServer server;   // http://127.0.0.1:port
    server.SetDefault(Answer(200, R"({"version":"1.1.0"})"));
    Checker checker(server.Url(), QStringLiteral("1.1.0"), QStringLiteral("QZV"));
    Outcome out;
    checker.Start(Recorder(out));
    ASSERT_TRUE(WaitFor([&] { return out.calls > 0; }));
    EXPECT_EQ(out.result, Checker::UpToDate);
}

TEST(ReleaseFeedAddress, OnlyHttpsOrThisMachineIsSecure)
{
    const struct {
        const char* address;
        bool secure;
        // True only for plain HTTP to another machine, which is why it cannot be derived from the
        // field above.
        bool insecure;
    } cases[] = {
        {"https://gearloft.example.org/latest.json", true, false},
        {" HTTPS://e.org/x ", true, false},
        {"http://e.org/latest.json", false, true},
        {"http://127.0.0.1:8080/f", true, false},
        {"http://127.8.9.10/f", true, false},
        {"http://[::1]:81/f", true, false},
        {"http://LocalHost/f", true, false},
        {"http://localhost.e.org/f", false, true},
        {"http://127.0.0.1.e.org/f", false, true},
        {"ftp://e.org/f", false, false},
        {"file:///etc/passwd", false, false},
        {"https://", false, false},
        {"javascript:alert(1)", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReleaseFeed::IsSecureWebAddress(QString::fromUtf8(c.address)), c.secure) << c.address;
        EXPECT_EQ(ReleaseFeed::IsInsecureWebAddress(QString::fromUtf8(c.address)), c.insecure) << c.address;
    }
}

// With nowhere to go, the redirect is reported like any other unwanted status, here 301.
TEST(Checker, RedirectWithoutLocationIsAnError)
{
    FeedServer server;
    server.SetDefault(Answer(301, ""));
    Checker checker(server.Url(), QStringLiteral("1.1.0"), QStringLiteral("QZV"));
    Outcome out;
    checker.Start(Recorder(out));
    ASSERT_TRUE(WaitFor([&] { return out.calls > 0; }));
    EXPECT_EQ(out.result, Checker::Failed);
    EXPECT_EQ(out.message, Messages::Status(301));
}

// The first request takes the queued 302 and the second the queued 200. A request count of 2
// together with the newer version proves that the second address was really fetched.
TEST(Checker, FollowsRedirectToTheSameSafety)
{
    FeedServer server;
    FeedResponse moved = Answer(302, "");
    moved.headers << qMakePair(QByteArray("Location"), server.Url(QStringLiteral("/moved.json")).toUtf8());
    server.Enqueue(moved);
    server.Enqueue(Answer(200, R"({"version":"3.0"})"));
    Checker checker(server.Url(), QStringLiteral("1.1.0"), QStringLiteral("QZV"));
    Outcome out;
    checker.Start(Recorder(out));
    ASSERT_TRUE(WaitFor([&] { return out.calls > 0; }));
    EXPECT_EQ(out.result, Checker::NewerAvailable);
    EXPECT_EQ(server.RequestCount(), 2);
}

// The default limit of 15000 ms is checked first and then cut to 200 ms, so that the test ends
// quickly. The server holds the request, which leaves the time limit as the only way for the check
// to end.
TEST(Checker, TimeOutEndsTheCheck)
{
    FeedServer server;
    server.SetDefault(Held());
    Checker checker(server.Url(), QStringLiteral("1.1.0"), QStringLiteral("QZV"));
    EXPECT_EQ(checker.TimeoutMs, 15000);
    checker.TimeoutMs = 200;
    Outcome out;
    checker.Start(Recorder(out));
    ASSERT_TRUE(WaitFor([&] { return out.calls > 0; }));
    EXPECT_EQ(out.result, Checker::Failed);
    EXPECT_EQ(out.message, Messages::TimedOut());
    // A late answer changes nothing.
    server.ReleaseHeld();
    // Gives the released answer time to travel; without the wait the count would be compared
    // before it could do harm.
    QTest::qWait(50);
    EXPECT_EQ(out.calls, 1);
}

// The text for a lost connection is not fixed here, so the test only asks that there is one and
// that it does not claim the server answered with a status.
TEST(Checker, ConnectionDroppedWithoutAnswer)
{
    FeedServer server;
    FeedResponse drop;
    drop.closeAtOnce = true;
    server.SetDefault(drop);
    Checker checker(server.Url(), QStringLiteral("1.1.0"), QStringLiteral("QZV"));
    Outcome out;
    checker.Start(Recorder(out));
    ASSERT_TRUE(WaitFor([&] { return out.calls > 0; }));
    EXPECT_EQ(out.result, Checker::Failed);
    EXPECT_FALSE(out.message.isEmpty());
    EXPECT_FALSE(out.message.startsWith(QStringLiteral("The update server answered")));
}

TEST(Checker, HttpsIsVerifiedAndNeverFallsBackToPlainHttp)
{
    // A plain HTTP server cannot complete a TLS handshake: the check fails
    // instead of reading the answer unprotected.
    FeedServer server;
    FeedResponse plain = Answer(200, R"({"version":"9.0"})");
    // A TLS greeting is not an HTTP request and need not contain the blank line the server waits
    // for. Answering the first bytes makes the plain answer reach the client in the middle of the
    // handshake.
    plain.immediate = true;
    server.SetDefault(plain);
    Checker checker(server.Url().replace(QStringLiteral("http://"), QStringLiteral("https://")), QStringLiteral("1.1.0"),
                    QStringLiteral("QZV"));
    Outcome out;
    checker.Start(Recorder(out));
    ASSERT_TRUE(WaitFor([&] { return out.calls > 0; }));
    EXPECT_EQ(out.result, Checker::Failed);
    EXPECT_FALSE(out.message.isEmpty());
    EXPECT_EQ(out.release, nullptr);
}

// The limit is inclusive: 1000 bytes pass and 1001 fail. The third row sends 5000 bytes without a
// declared length, so the size can only be noticed while the body arrives.
TEST(Checker, BodyCap)
{
    struct Case {
        int bodySize;
        bool declareLength;
        qint64 result;
    } cases[] = {{1000, true, Checker::NewerAvailable}, {1001, true, Checker::Failed}, {5000, false, Checker::Failed}};
    for (const auto& c : cases) {
        FeedServer server;
        QByteArray body = R"({"version":"2.0","notes":")";
        // Fills the notes so that the body has exactly the wanted size. The opening text is 26
        // bytes and the closing one 2, so a size of 1000 needs 972 filler bytes.
        body += QByteArray(c.bodySize - body.size() - 2, 'x');
        body += "\"}";
        ASSERT_EQ(body.size(), c.bodySize);
        FeedResponse response = Answer(200, body);
        response.omitLength = !c.declareLength;
        server.SetDefault(response);
        Checker checker(server.Url(), QStringLiteral("1.1.0"), QStringLiteral("QZV"));
        checker.MaxBodyBytes = 1000;
        Outcome out;
        checker.Start(Recorder(out));
        ASSERT_TRUE(WaitFor([&] { return out.calls > 0; }));
        EXPECT_EQ(out.result, c.result) << c.bodySize;
        if (c.result == Checker::Failed)
            EXPECT_EQ(out.message, Messages::TooLarge());
    }
}

TEST(Checker, DefaultCapIsOneMegabyte)
{
    FeedServer server;
    // The filler alone is 1048576 bytes and the JSON around it adds 28. MaxBodyBytes is left
    // alone, so it is the default that has to refuse this.
    QByteArray body = R"({"version":"2.0","notes":")" + QByteArray(1024 * 1024, 'x') + "\"}";
    server.SetDefault(Answer(200, body));
    Checker checker(server.Url(), QStringLiteral("1.1.0"), QStringLiteral("QZV"));
    Outcome out;
    checker.Start(Recorder(out));
    ASSERT_TRUE(WaitFor([&] { return out.calls > 0; }));
    EXPECT_EQ(out.result, Checker::Failed);
    EXPECT_EQ(out.message, Messages::TooLarge());
}

// Cancel must end the check without calling the handler and without writing a result, and it must
// close the connection as well, which the server sees as a disconnect.
TEST(Checker, CancelSilencesTheHandler)
{
    FeedServer server;
    server.SetDefault(Held());
    Checker checker(server.Url(), QStringLiteral("1.1.0"), QStringLiteral("QZV"));
    // A marker no check produces. If it is still there at the end, neither Start nor Cancel has
    // touched the result.
    checker.Result = 7;
    Outcome out;
    checker.Start(Recorder(out));
    // Cancelling before the request arrived would not test a running transfer, and the disconnect
    // expected below might not be seen.
    ASSERT_TRUE(WaitFor([&] { return server.RequestCount() == 1; }));
    checker.Cancel();
    EXPECT_FALSE(checker.IsRunning());
    ASSERT_TRUE(WaitFor([&] { return server.DisconnectCount() == 1; }));
    server.ReleaseHeld();
    QTest::qWait(50);
    EXPECT_EQ(out.calls, 0);
    EXPECT_EQ(checker.Result, 7);
    checker.Cancel(); // idle: nothing happens
}

// The first request is held with version 5.0 and the second is answered with 1.0. After the
// replacement, only the second handler may run, and the late 5.0 must not overwrite the release.
TEST(Checker, SecondStartReplacesTheFirst)
{
    FeedServer server;
    server.Enqueue(Held(Answer(200, R"({"version":"5.0"})")));
    server.Enqueue(Answer(200, R"({"version":"1.0"})"));
    Checker checker(server.Url(), QStringLiteral("1.1.0"), QStringLiteral("QZV"));
    Outcome first;
    Outcome second;
    checker.Start(Recorder(first));
    // Makes sure the first request has taken the held answer from the queue before the second one
    // asks.
    ASSERT_TRUE(WaitFor([&] { return server.RequestCount() == 1; }));
    checker.Start(Recorder(second));
    ASSERT_TRUE(WaitFor([&] { return second.calls > 0; }));
    server.ReleaseHeld();
    QTest::qWait(50);
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.result, Checker::UpToDate);
    ASSERT_NE(second.release, nullptr);
    EXPECT_EQ(second.release->Version, "1.0");
    EXPECT_EQ(checker.Release->Version, "1.0");
}

// A check can be started from the handler of the one before. Start clears the message and the
// release at once, but the old result stays until the new check ends, so code that needs to know
// whether a check runs must ask IsRunning.
TEST(Checker, StartClearsTheLastOutcomeAndHandlerMayRestart)
{
    FeedServer server;
    server.Enqueue(Answer(404));
    server.Enqueue(Answer(200, R"({"version":"2.0"})"));
    Checker checker(server.Url(), QStringLiteral("1.1.0"), QStringLiteral("QZV"));
    QList<qint64> results;
    // Needs a name and a fixed type so that the lambda can pass itself to Start. It refers to
    // itself and to the list, so both must outlive the checks.
    std::function<void(Checker&)> handler = [&](Checker& c) {
        results << c.Result;
        if (results.size() == 1) {
            // Only the first outcome, the 404, starts another check; the second one ends the
            // chain.
            c.Start(handler);
            EXPECT_TRUE(c.ErrorMessage.isEmpty());
            EXPECT_EQ(c.Release, nullptr);
            EXPECT_EQ(c.Result, Checker::Failed); // written only when the check ends
        }
    };
    checker.Start(handler);
    ASSERT_TRUE(WaitFor([&] { return results.size() == 2; }));
    EXPECT_EQ(results, (QList<qint64>{Checker::Failed, Checker::NewerAvailable}));
}

TEST(Checker, DestroyedWhileRunning)
{
    FeedServer server;
    server.SetDefault(Held());
    // Declared outside the block, so that a stray call after the checker is gone would be counted
    // instead of writing to a dead object.
    Outcome out;
    {
        // Goes out of scope while its request is still held, so the destructor has to end the
        // check quietly.
        Checker checker(server.Url(), QStringLiteral("1.1.0"), QStringLiteral("QZV"));
        checker.Start(Recorder(out));
        ASSERT_TRUE(WaitFor([&] { return server.RequestCount() == 1; }));
    }
    server.ReleaseHeld();
    QTest::qWait(50);
    EXPECT_EQ(out.calls, 0);
}

} // namespace
