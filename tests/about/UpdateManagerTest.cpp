/*
 * Follows UpdateManager from its settings to what the user gets to see. The fixture points the
 * feed address at a local server and freezes the clock; a test then starts a check, waits until
 * the manager is idle and reads the recorded dialogs, offers and settings. Two questions run
 * through the cases: whether a check starts, and whether its outcome is shown or kept quiet, which
 * depends on who asked for it. The pure rules are tested without the fixture, as they take all
 * their input as arguments.
 */
#include "AboutTestSupport.h"
#include "FeedServer.h"
#include "about/FeedChecker.h"

namespace {

// A fixed time in seconds. It leaves room to go back a day or more without reaching zero.
constexpr qint64 kNow = 1800000000;

class UpdateManagerTest : public AboutTest {
protected:
    void SetUp() override
    {
        // The base comes first because it wipes the settings; the feed address written below would
        // be lost otherwise.
        AboutTest::SetUp();
        UpdateManager::SetClockForTesting([] { return kNow; });
        Settings::SetString(QStringLiteral("updateFeedURL"), server.Url());
    }
    // Waits until the running check has ended.
    bool WaitIdle() { return WaitFor([] { return !UpdateManager::IsChecking(); }); }

    // A member, so it is destroyed only after TearDown has reset the manager.
    FeedServer server;
};

// An address stored as empty is a value of its own and does not bring back the built-in one; only
// a missing setting does.
TEST_F(UpdateManagerTest, VersionAndFeedAddress)
{
    EXPECT_EQ(UpdateManager::CurrentVersion(), "1.1.0");
    // Removes the address the fixture stored, so that the built-in one shows.
    Settings::ResetForTesting();
    EXPECT_EQ(UpdateManager::FeedURL(), "https://gearloft.example.org/gearloft/latest.json");
    Settings::SetString(QStringLiteral("updateFeedURL"), QString());
    EXPECT_EQ(UpdateManager::FeedURL(), QString());
    Settings::SetString(QStringLiteral("updateFeedURL"), QStringLiteral("https://mirror.example.net/feed.json"));
    EXPECT_EQ(UpdateManager::FeedURL(), "https://mirror.example.net/feed.json");
}

// A check is due once 86400 seconds have passed: at 86399 it is not, at exactly 86400 it is. A
// stored time in the future gives a negative age and is not due. With checks switched off, no age
// helps.
TEST(UpdateManagerRule, LaunchCheckDueTable)
{
    struct Case {
        bool enabled;
        qint64 last;
        qint64 now;
        bool due;
    } cases[] = {
        {true, 0, kNow, true},
        {true, kNow - 86399, kNow, false},
        {true, kNow - 86400, kNow, true},
        {true, kNow - 86401, kNow, true},
        {true, kNow, kNow, false},
        {true, kNow + 5000, kNow, false}, // clock behind the stored time
        {false, 0, kNow, false},
        {false, kNow - 999999, kNow, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateManager::LaunchCheckDue(c.enabled, c.last, c.now), c.due) << c.enabled << " " << c.last;
}

// The launch check against stored settings: whether a request goes out.
TEST_F(UpdateManagerTest, CheckAtLaunchTable)
{
    // A missing switch counts as on, but of the stored values only 1 does: 0, 2 and -1 all keep
    // the check from starting. A missing time makes the check due.
    struct Case {
        const char* enabled; // nullptr: not stored
        qint64 last;         // -1: not stored
        bool starts;
    } cases[] = {
        {nullptr, -1, true}, {"1", -1, true}, {"0", -1, false}, {"2", -1, false}, {"-1", -1, false},
        {nullptr, kNow - 86399, false}, {nullptr, kNow - 86400, true}, {"1", kNow + 60, false},
    };
    // Held answers keep a started check running, so IsChecking can be read without a race and no
    // outcome is written to the settings.
    server.SetDefault(Held());
    int expectedRequests = 0;
    for (const auto& c : cases) {
        Settings::ResetForTesting();
        QDir(SettingsFolder()).removeRecursively();
        // The wipe above also removed the feed address, and the built-in one would lead away from
        // the local server.
        Settings::SetString(QStringLiteral("updateFeedURL"), server.Url());
        if (c.enabled)
            Settings::SetInteger(QStringLiteral("updateCheckEnabled"), QByteArray(c.enabled).toLongLong());
        if (c.last >= 0)
            Settings::SetInteger(QStringLiteral("updateLastCheck"), c.last);
        UpdateManager::CheckAtLaunch();
        EXPECT_EQ(UpdateManager::IsChecking(), c.starts) << (c.enabled ? c.enabled : "absent") << " " << c.last;
        if (c.starts) {
            ++expectedRequests;
            // The request must have arrived before the reset below ends the check, or the count
            // would fall short.
            ASSERT_TRUE(WaitFor([&] { return server.RequestCount() == expectedRequests; }));
        }
        // Ends a running check, so that the next row starts from idle.
        UpdateManager::ResetForTesting();
    }
    // Catches a request from a row that should not have sent one.
    EXPECT_EQ(server.RequestCount(), expectedRequests);
}

// One finished check and its visible effects. An offer and a dialog exclude each other in these
// rows, and a quiet outcome has neither.
struct OutcomeCase {
    const char* name;
    bool userInitiated;
    int status;
    const char* body;
    const char* skipped; // nullptr: none stored
    const char* message; // nullptr: no dialog
    const char* explanation;
    bool offered;
    // True whenever a usable answer came, even if nothing is shown; false after a failure, so that
    // the old time stays.
    bool lastCheckWritten;
};

void PrintTo(const OutcomeCase& c, std::ostream* os)
{
    *os << c.name;
}


// The fixture already derives from the GoogleTest base class, so only the parameter interface is
// added; TestWithParam would bring in that base a second time.
class UpdateManagerOutcomeTest : public UpdateManagerTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(UpdateManagerOutcomeTest, ShowsWhatTheCheckFound)
{
    const auto& c = GetParam();
    server.SetDefault(Answer(c.status, QByteArray(c.body)));
    // A marker that differs from the frozen time, so an untouched value and a written one can be
    // told apart.
    Settings::SetInteger(QStringLiteral("updateLastCheck"), 42);
    if (c.skipped)
        Settings::SetString(QStringLiteral("updateSkipVersion"), QString::fromUtf8(c.skipped));
    UpdateManager::Start(c.userInitiated);
    // Nothing has run the event loop since Start, so the answer cannot have been handled yet.
    ASSERT_TRUE(UpdateManager::IsChecking());
    ASSERT_TRUE(WaitIdle());

    if (c.message) {
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_EQ(dialogs.messages[0], QString::fromUtf8(c.message));
        EXPECT_EQ(dialogs.explanations[0], QString::fromUtf8(c.explanation));
    } else {
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(QLatin1Char('|')).toStdString();
    }
    ASSERT_EQ(offers.size(), c.offered ? 1u : 0u);
    if (c.offered) {
        EXPECT_EQ(offers[0].currentVersion, "1.1.0");
        EXPECT_EQ(offers[0].release->Version, QJsonDocument::fromJson(c.body).object().value("version").toString().trimmed());
    }
    const qint64 last = Settings::GetInteger(QStringLiteral("updateLastCheck"), 0);
    EXPECT_EQ(last, c.lastCheckWritten ? kNow : 42);
    // Reads the file as well, because a value that lives only in memory would be lost at the next
    // launch.
    if (c.lastCheckWritten)
        EXPECT_EQ(SavedSettings().value("updateLastCheck").toVariant().toLongLong(), kNow);
}

// Begins with a blank because it is appended to the failure text.
const char* const kRetry = " Please check your internet connection and try again.";

INSTANTIATE_TEST_SUITE_P(Table, UpdateManagerOutcomeTest,
    ::testing::Values(
        OutcomeCase{"UserError", true, 404, "", nullptr, "Gearloft could not check for updates.",
                    "The update server answered with status 404. Please check your internet connection and try again.", false, false},
        OutcomeCase{"AutoError", false, 404, "", nullptr, nullptr, nullptr, false, false},
        OutcomeCase{"UserUnreadable", true, 200, "{", nullptr, "Gearloft could not check for updates.",
                    "The update information could not be read. Please check your internet connection and try again.", false, false},
        OutcomeCase{"UserUpToDate", true, 200, R"({"version":"1.1.0"})", nullptr, "Gearloft is up to date.",
                    "You have version 1.1.0, which is the latest version.", false, true},
        OutcomeCase{"AutoUpToDate", false, 200, R"({"version":"1.1.0"})", nullptr, nullptr, nullptr, false, true},
        OutcomeCase{"UserNewer", true, 200, R"({"version":"1.2.0","product":"QZV"})", nullptr, nullptr, nullptr, true, true},
        OutcomeCase{"AutoNewer", false, 200, R"({"version":"1.2.0"})", nullptr, nullptr, nullptr, true, true},
        OutcomeCase{"AutoSkipped", false, 200, R"({"version":"1.2.0"})", "1.2.0", nullptr, nullptr, false, true},
        OutcomeCase{"UserSkipped", true, 200, R"({"version":"1.2.0"})", "1.2.0", nullptr, nullptr, true, true},
        OutcomeCase{"SkipIsCaseSensitive", false, 200, R"({"version":"v1.2.0"})", "V1.2.0", nullptr, nullptr, true, true},
        OutcomeCase{"SkipIsExact", false, 200, R"({"version":"1.2.0.0"})", "1.2.0", nullptr, nullptr, true, true},
        OutcomeCase{"SkipOtherVersion", false, 200, R"({"version":"1.3.0"})", "1.2.0", nullptr, nullptr, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The check ends inside CheckNow: without any wait the dialog is there, the manager is idle and
// the server has seen nothing.
TEST_F(UpdateManagerTest, EmptyFeedAddressFailsAtOnce)
{
    Settings::SetString(QStringLiteral("updateFeedURL"), QString());
    UpdateManager::CheckNow();
    EXPECT_FALSE(UpdateManager::IsChecking());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.explanations[0], ReleaseFeed::Messages::Unreachable() + QString::fromUtf8(kRetry));
    EXPECT_EQ(server.RequestCount(), 0);
}

// A full stop is added only where the failure has no closing mark: the question mark stays alone.
// Blanks at the end go before the stop is set. An empty failure leaves just the advice, without a
// blank in front.
TEST(UpdateManagerRule, RetryExplanationEndsTheFailureWithOneStop)
{
    const struct {
        const char* failure;
        const char* explanation;
    } cases[] = {
        {"Host gearloft.example.org not found", "Host gearloft.example.org not found. Please check your internet connection and try again."},
        {"The update information could not be read.", "The update information could not be read. Please check your internet connection and try again."},
        {"Connection refused ", "Connection refused. Please check your internet connection and try again."},
        {"Is the server up?", "Is the server up? Please check your internet connection and try again."},
        {"", "Please check your internet connection and try again."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateManager::RetryExplanation(QString::fromUtf8(c.failure)), QString::fromUtf8(c.explanation)) << c.failure;
}

TEST_F(UpdateManagerTest, SystemFailureMessageGetsItsFullStop)
{
    // A port nobody listens on: the system reports the refused connection
    // in its own words, without a full stop.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    // The port was free a moment ago and is closed again before use, so a connection to it is
    // refused.
    const quint16 port = closed.serverPort();
    closed.close();
    Settings::SetString(QStringLiteral("updateFeedURL"), QStringLiteral("http://127.0.0.1:%1/latest.json").arg(port));
    UpdateManager::CheckNow();
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(dialogs.explanations.size(), 1);
    const QString text = dialogs.explanations[0];
    EXPECT_TRUE(text.endsWith(QStringLiteral(". Please check your internet connection and try again."))) << qPrintable(text);
    // The stop must not be doubled if the system's own text already ends with one.
    EXPECT_FALSE(text.contains(QStringLiteral(".. "))) << qPrintable(text);
}

// The explanation is the refusal alone, without the advice to check the connection, since trying
// again would not change the outcome.
TEST_F(UpdateManagerTest, HttpFeedInSettingsIsRefusedAndSaidSo)
{
    Settings::SetString(QStringLiteral("updateFeedURL"), QStringLiteral("http://gearloft.example.org/latest.json"));
    UpdateManager::CheckNow();
    EXPECT_FALSE(UpdateManager::IsChecking());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0], QStringLiteral("Gearloft could not check for updates."));
    EXPECT_EQ(dialogs.explanations[0], ReleaseFeed::Messages::InsecureFeed());
    EXPECT_TRUE(dialogs.explanations[0].contains(QStringLiteral("http:")));
}

// A manual request neither replaces the running check nor waits behind it. The held answer keeps
// the launch check running while both calls are made.
TEST_F(UpdateManagerTest, ManualCheckWhileLaunchCheckRunsIsDropped)
{
    server.SetDefault(Held());
    UpdateManager::CheckAtLaunch();
    ASSERT_TRUE(UpdateManager::IsChecking());
    ASSERT_TRUE(WaitFor([&] { return server.RequestCount() == 1; }));
    UpdateManager::CheckNow();
    UpdateManager::CheckNow();
    server.ReleaseHeld();
    ASSERT_TRUE(WaitIdle());
    // Leaves a moment in which a request that was only put off would still show up in the count.
    QTest::qWait(20);
    EXPECT_EQ(server.RequestCount(), 1);
    // The running check stays automatic: up to date shows nothing.
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(Settings::GetInteger(QStringLiteral("updateLastCheck"), 0), kNow);
}

// The manager must already be idle when it makes the offer; otherwise the check started from here
// would be dropped and the second offer would not come.
TEST_F(UpdateManagerTest, NextCheckMayStartFromTheOutcome)
{
    server.SetDefault(Answer(200, R"({"version":"2.0"})"));
    int seen = 0;
    UpdateManager::SetOfferFunction([&](std::shared_ptr<const ReleaseFeed::Release>, const QString&) {
        ++seen;
        EXPECT_FALSE(UpdateManager::IsChecking());
        // Only the first offer starts another check, which keeps the chain at two.
        if (seen == 1)
            UpdateManager::CheckNow();
    });
    UpdateManager::CheckNow();
    ASSERT_TRUE(WaitFor([&] { return seen == 2; }));
    // The offer function refers to a local counter, so no check may still be running when the test
    // body ends.
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(server.RequestCount(), 2);
}

// Each setter is followed by a look at the file on disk, so saving must not wait until the program
// closes. The fallback -9 tells a missing entry from a stored 0.
TEST_F(UpdateManagerTest, SettingsWrittenAndSavedAtOnce)
{
    EXPECT_TRUE(UpdateManager::AutoCheckEnabled());
    UpdateManager::SetAutoCheckEnabled(false);
    EXPECT_FALSE(UpdateManager::AutoCheckEnabled());
    EXPECT_EQ(SavedSettings().value("updateCheckEnabled").toInt(-9), 0);
    UpdateManager::SetAutoCheckEnabled(true);
    EXPECT_EQ(SavedSettings().value("updateCheckEnabled").toInt(-9), 1);
    UpdateManager::SkipVersion(QStringLiteral("1.2.0"));
    EXPECT_EQ(SavedSettings().value("updateSkipVersion").toString(), "1.2.0");
    // Only 1 means on. Any other stored number, as 2 or -1 here, reads as off.
    for (qint64 stored : {0, 2, -1}) {
        Settings::SetInteger(QStringLiteral("updateCheckEnabled"), stored);
        EXPECT_FALSE(UpdateManager::AutoCheckEnabled()) << stored;
    }
}

// Three launches at the same frozen time. The 503 stores no time, so the second launch checks
// again; its success stores the time, and the third finds an age of 0 seconds and stays idle.
TEST_F(UpdateManagerTest, FailedAutomaticCheckIsRetriedNextLaunch)
{
    server.SetDefault(Answer(503));
    UpdateManager::CheckAtLaunch();
    ASSERT_TRUE(WaitIdle());
    // Getting the fallback -5 back shows that no time was stored, not even a zero.
    EXPECT_EQ(Settings::GetInteger(QStringLiteral("updateLastCheck"), -5), -5);
    server.SetDefault(Answer(200, R"({"version":"1.1.0"})"));
    UpdateManager::CheckAtLaunch();
    EXPECT_TRUE(UpdateManager::IsChecking());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Settings::GetInteger(QStringLiteral("updateLastCheck"), 0), kNow);
    UpdateManager::CheckAtLaunch();
    EXPECT_FALSE(UpdateManager::IsChecking());
}

} // namespace
