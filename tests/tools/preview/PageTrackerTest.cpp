// The viewer's page tracking against a model of the engine whose reports of
// two or three overlapping loads come in every order, dropped, late or
// twice: the newest page always ends counted as shown, once, while the
// engine's document is that page and complete, with a bounded number of
// requests.
#include "tools/preview/PreviewLogic.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <deque>
#include <numeric>
#include <random>
#include <sstream>
#include <vector>

using namespace PreviewLogic;

namespace {

using Act = PageTracker::Action;
using End = PageTracker::LoadEnd;

const QString kScheme = QStringLiteral("gearloft-preview");
const QString kHost = QStringLiteral("html");
// The page shown before the loads: its process may reload it again and again.
const QUrl kOldPage(QStringLiteral("gearloft-preview://html/page-0.html"));

enum class Kind {
    Navigates,                     // the engine asks whether the load may go; the view lets it
    Started, Asked, Served, Ended, // reports of a load
    OldReload,                     // the old page reloads itself: refused, started, then stopped
    OldNavigates,                  // the same, refused without a report (the engine counts itself loading)
    Commit, Complete,              // the engine's document becomes the load's, then completes
    ProcessStart, ProcessGone,     // a fresh process runs / the ended one is gone
    Tick,
    Idle, // nothing happens but the answers to the questions asked
};

enum class Mode { Normal, Drop, Late, Double };

struct Item {
    Kind kind;
    int load = -1;
    End end = End::Succeeded;
    Mode mode = Mode::Normal;
};

enum class Engine {
    Keeps,         // the newest load commits and completes
    LosesIt,       // the newest first request is lost without a word; later ones arrive
    ReloadingOld,  // the old page reloads itself and cuts every request in its process
    // The same, with no load report at all once the request's bytes were
    // served: the engine counts itself still loading the old page.
    ReloadingOldSilently,
};

const char* EngineName(Engine e)
{
    switch (e) {
    case Engine::Keeps: return "keeps";
    case Engine::LosesIt: return "loses the first request";
    case Engine::ReloadingOld: return "old page reloads itself";
    case Engine::ReloadingOldSilently: return "old page reloads itself without a report";
    }
    return "";
}

struct Document {
    QUrl url;
    bool noted = true;
    bool complete = false;
};

class EngineModel {
public:
    explicit EngineModel(Engine engine, bool perturbRequestsAgain = false, quint32 seed = 0)
        : mEngine(engine), mPerturbAgain(perturbRequestsAgain), mRandom(seed)
    {
        mDoc.url = kOldPage;
        mDoc.complete = true;
    }

    // The view asks for `pages` pages in a row; returns their loads.
    std::vector<int> Request(int pages)
    {
        std::vector<int> loads;
        for (int i = 0; i < pages; ++i) {
            mScripted = true;
            Carry(tracker.NewPage());
            mScripted = false;
            loads.push_back(int(mLoads.size()) - 1);
        }
        mRequestsOfNewest = 1;
        mNewestFirst = loads.back();
        return loads;
    }

    // Runs the schedule, then ticks until the newest page is shown (or
    // plainly never will be), then whatever came late.
    void Run(std::deque<Item> schedule)
    {
        mItems = std::move(schedule);
        int ticksRun = 0;
        while (!mItems.empty() || (shown == 0 && !stopped && ticksRun < kMaxTicks)) {
            Item item;
            if (!mItems.empty()) {
                item = mItems.front();
                mItems.pop_front();
            } else if (!mQuestions.empty()) {
                // The engine answers without a tick.
                item.kind = Kind::Idle;
            } else {
                item.kind = Kind::Tick;
                ++ticksRun;
            }
            Deliver(item);
        }
    }

    PageTracker tracker{kScheme, kHost};
    int shown = 0;
    int ticks = 0; // ticks delivered before the newest page was shown
    bool shownRight = true; // each count came while the document was the newest page, complete
    bool stopped = false;
    int endProcesses = 0;
    int RequestsOfNewest() const { return mRequestsOfNewest; }
    std::string Trace() const { return mTrace.str(); }

private:
    static constexpr int kMaxTicks = 200;

    struct Question {
        quint64 id;
        int pid;
    };

    void Deliver(const Item& item)
    {
        if (item.mode == Mode::Drop)
            return;
        if (item.mode == Mode::Late) {
            Item later = item;
            later.mode = Mode::Normal;
            mItems.push_back(later);
            return;
        }
        // Questions asked before this step are answered after it, by the
        // document as it is then.
        const std::vector<Question> asked(mQuestions.begin(), mQuestions.end());
        mQuestions.clear();
        Handle(item);
        if (item.mode == Mode::Double)
            Handle(item);
        for (const Question& q : asked) {
            DocumentAnswer a;
            a.valid = q.pid == mPid && mPid != 0; // a process gone answers nothing
            if (a.valid) {
                a.note = mDoc.noted ? mDoc.url.toString() : QString();
                a.url = mDoc.url.isEmpty() ? QStringLiteral("about:blank") : mDoc.url.toString();
                a.readyState = mDoc.complete ? QStringLiteral("complete") : QStringLiteral("loading");
                a.freshProcess = mPid != mPidAtRequest;
            }
            mTrace << " answer" << q.id << (a.valid ? "" : "(none)");
            Carry(tracker.Answer(q.id, a));
        }
    }

    void Handle(const Item& item)
    {
        const QUrl url = item.load >= 0 ? mLoads[size_t(item.load)] : QUrl();
        switch (item.kind) {
        case Kind::Navigates:
            mTrace << " N" << item.load;
            Carry(tracker.NavigationAsked(url, url == tracker.Pending()));
            break;
        case Kind::Started:
            mTrace << " S" << item.load;
            Carry(tracker.LoadStarted(url));
            break;
        case Kind::Asked:
            mTrace << " A" << item.load;
            Carry(tracker.BytesAsked(url));
            break;
        case Kind::Served:
            mTrace << " V" << item.load;
            Carry(tracker.BytesServed(url));
            break;
        case Kind::Ended:
            mTrace << " E" << item.load << "/" << int(item.end);
            Carry(tracker.LoadEnded(url, item.end));
            break;
        case Kind::OldReload:
            if (mPid != 1)
                break; // the old page's process is gone
            mTrace << " R";
            Carry(tracker.NavigationAsked(kOldPage, false));
            Carry(tracker.LoadStarted(kOldPage));
            Carry(tracker.LoadEnded(kOldPage, End::Stopped));
            break;
        case Kind::OldNavigates:
            if (mPid != 1)
                break;
            mTrace << " r";
            Carry(tracker.NavigationAsked(kOldPage, false));
            break;
        case Kind::Commit:
            if (mLoadPids[size_t(item.load)] != mPid)
                break; // its process is gone, and its load with it
            mTrace << " C" << item.load;
            mDoc.url = url;
            mDoc.noted = mPid == 1; // the engine runs no note in a process started after one was ended
            mDoc.complete = false;
            break;
        case Kind::Complete:
            mTrace << " D" << item.load;
            if (mDoc.url == url)
                mDoc.complete = true;
            break;
        case Kind::ProcessStart:
            if (mPid != 0)
                break;
            mTrace << " P";
            mPid = 2;
            Carry(tracker.ProcessChanged());
            break;
        case Kind::ProcessGone:
            mTrace << " G";
            Carry(tracker.ProcessGone(false));
            break;
        case Kind::Idle:
            break;
        case Kind::Tick:
            mTrace << " T";
            if (shown == 0)
                ++ticks;
            Carry(tracker.Tick(false));
            break;
        }
    }

    void Carry(Act action)
    {
        switch (action) {
        case Act::None:
            break;
        case Act::AskDocument:
            mQuestions.push_back({tracker.Question(), mPid});
            break;
        case Act::RequestPage:
            mLoads.push_back(tracker.Pending());
            mLoadPids.push_back(mPid == 0 ? 2 : mPid); // with none, the next one starts
            mPidAtRequest = mPid;
            mTrace << " [request " << mLoads.size() - 1 << "]";
            if (!mScripted) {
                ++mRequestsOfNewest;
                Schedule(int(mLoads.size()) - 1);
            }
            break;
        case Act::EndProcess:
            ++endProcesses;
            mTrace << " [end process]";
            mPid = 0;
            mDoc = Document{};
            mItems.push_front(Item{Kind::ProcessGone});
            break;
        case Act::CountShown:
            ++shown;
            mTrace << " [shown]";
            // Any request of the newest page carries its text.
            shownRight = shownRight && IsNewest(mDoc.url) && tracker.Current() == mDoc.url && mDoc.complete;
            break;
        case Act::Stop:
            stopped = true;
            mTrace << " [stopped]";
            break;
        }
    }

    bool IsNewest(const QUrl& url) const
    {
        const auto at = std::find(mLoads.begin(), mLoads.end(), url);
        return at != mLoads.end() && at - mLoads.begin() >= mNewestFirst;
    }

    // How the engine takes up a request the tracking made.
    void Schedule(int load)
    {
        std::vector<Item> items;
        if (mPid == 0)
            items.push_back({Kind::ProcessStart});
        items.push_back({Kind::Navigates, load});
        const bool silent = mEngine == Engine::ReloadingOldSilently && mPid == 1;
        if (!silent)
            items.push_back({Kind::Started, load});
        items.push_back({Kind::Asked, load});
        items.push_back({Kind::Served, load});
        if (mEngine == Engine::ReloadingOld && mPid == 1) {
            items.push_back({Kind::OldReload});
        } else if (silent) {
            items.push_back({Kind::OldNavigates});
            items.push_back({Kind::OldNavigates});
        } else {
            items.push_back({Kind::Commit, load});
            items.push_back({Kind::Complete, load});
            items.push_back({Kind::Ended, load, End::Succeeded});
        }
        for (Item& item : items) {
            if (mPerturbAgain && item.kind != Kind::Commit && item.kind != Kind::Complete
                && item.kind != Kind::ProcessStart)
                item.mode = Mode(mRandom() % 4);
            mItems.push_back(item);
        }
    }

    Engine mEngine;
    bool mPerturbAgain;
    std::mt19937 mRandom;
    Document mDoc;
    int mPid = 1;
    int mPidAtRequest = 1;
    bool mScripted = false;
    int mRequestsOfNewest = 0;
    int mNewestFirst = 0;
    std::vector<QUrl> mLoads;
    std::vector<int> mLoadPids;
    std::deque<Item> mItems;
    std::deque<Question> mQuestions;
    std::ostringstream mTrace;
};

// The reports of overlapping loads: every one but the newest is cut by the
// next (it ends failed or stopped); the newest ends succeeded.
std::vector<Item> LoadReports(const std::vector<int>& loads)
{
    std::vector<Item> reports;
    for (size_t i = 0; i < loads.size(); ++i) {
        const bool newest = i + 1 == loads.size();
        reports.push_back({Kind::Started, loads[i]});
        reports.push_back({Kind::Asked, loads[i]});
        reports.push_back({Kind::Served, loads[i]});
        reports.push_back({Kind::Ended, loads[i], newest ? End::Succeeded : (i % 2 ? End::Stopped : End::Failed)});
    }
    return reports;
}

// Puts the engine's document changes for the newest load in place: it
// commits right after its bytes were served, and completes right after that
// or only at the end (its end report may come first).
std::deque<Item> WithDocument(const std::vector<Item>& reports, int newest, Engine engine, bool completeAtEnd)
{
    std::deque<Item> out;
    for (const Item& r : reports) {
        out.push_back(r);
        if (engine == Engine::Keeps && r.kind == Kind::Served && r.load == newest) {
            out.push_back({Kind::Commit, newest});
            if (!completeAtEnd)
                out.push_back({Kind::Complete, newest});
        }
    }
    if (engine == Engine::Keeps && completeAtEnd)
        out.push_back({Kind::Complete, newest});
    if (engine == Engine::ReloadingOld || engine == Engine::ReloadingOldSilently) {
        // The old page's reloads come between the reports.
        std::deque<Item> mixed;
        for (const Item& item : out) {
            mixed.push_back(item);
            mixed.push_back({engine == Engine::ReloadingOld ? Kind::OldReload : Kind::OldNavigates});
        }
        out = mixed;
    }
    return out;
}

// Each load's navigation is let go before anything else is heard of it.
std::deque<Item> WithNavigations(std::deque<Item> schedule, const std::vector<int>& loads)
{
    for (auto load = loads.rbegin(); load != loads.rend(); ++load)
        schedule.push_front({Kind::Navigates, *load});
    return schedule;
}

void ExpectShownOnce(const EngineModel& m, const std::string& what)
{
    EXPECT_EQ(m.shown, 1) << what << "\n" << m.Trace();
    EXPECT_TRUE(m.shownRight) << what << "\n" << m.Trace();
    EXPECT_FALSE(m.stopped) << what << "\n" << m.Trace();
    EXPECT_LE(m.RequestsOfNewest(), PageTracker::kMaxRequests) << what << "\n" << m.Trace();
    EXPECT_LE(m.endProcesses, PageTracker::kMaxProcessEnds) << what << "\n" << m.Trace();
}

// Every order of the reports of two overlapping loads; across the orders
// each report is in turn delivered as it comes, dropped, late or twice.
TEST(PageTracker, EveryOrderOfTwoOverlappingLoadsEndsOnTheNewestShown)
{
    for (Engine engine : {Engine::Keeps, Engine::LosesIt, Engine::ReloadingOld, Engine::ReloadingOldSilently}) {
        for (bool completeAtEnd : {false, true}) {
            if (engine != Engine::Keeps && completeAtEnd)
                continue;
            std::vector<int> order(8);
            std::iota(order.begin(), order.end(), 0);
            int run = 0;
            int failures = 0;
            do {
                EngineModel m(engine);
                const std::vector<int> loads = m.Request(2);
                const std::vector<Item> natural = LoadReports(loads);
                std::vector<Item> reports;
                for (int i : order)
                    reports.push_back(natural[size_t(i)]);
                reports[size_t(run % 8)].mode = Mode((run / 8) % 4);
                m.Run(WithNavigations(WithDocument(reports, loads.back(), engine, completeAtEnd), loads));
                std::ostringstream what;
                what << EngineName(engine) << ", order " << run;
                ExpectShownOnce(m, what.str());
                failures += m.shown != 1 || !m.shownRight;
                ++run;
            } while (failures < 3 && std::next_permutation(order.begin(), order.end()));
            EXPECT_EQ(failures, 0);
        }
    }
}

// Three overlapping loads in random orders (always the same ones), each
// report of them and of the requests made again dropped, late, twice or as
// it comes, with ticks between the reports or not.
TEST(PageTracker, ThreeOverlappingLoadsWithReportsDroppedLateOrTwiceEndOnTheNewestShown)
{
    std::mt19937 random(20261216);
    int failures = 0;
    for (int run = 0; run < 30000 && failures < 3; ++run) {
        const Engine engine = Engine(run % 4);
        EngineModel m(engine, true, quint32(run));
        const std::vector<int> loads = m.Request(2 + run % 2);
        std::vector<Item> reports = LoadReports(loads);
        std::shuffle(reports.begin(), reports.end(), random);
        for (Item& r : reports)
            r.mode = Mode(random() % 4);
        std::deque<Item> schedule =
            WithNavigations(WithDocument(reports, loads.back(), engine, random() % 2 == 0), loads);
        if (run % 4 == 0) {
            std::deque<Item> ticked;
            for (const Item& item : schedule) {
                ticked.push_back(item);
                ticked.push_back({Kind::Tick});
            }
            schedule = ticked;
        }
        m.Run(schedule);
        std::ostringstream what;
        what << EngineName(engine) << ", run " << run;
        ExpectShownOnce(m, what.str());
        failures += m.shown != 1 || !m.shownRight;
    }
    EXPECT_EQ(failures, 0);
}

// The states the engine was seen to leave the view in, one by one.
struct StateCase {
    const char* name;
    Engine engine;
    std::vector<Item> schedule; // loads: 0 the new page
    int requests;               // requests of the new page it takes
    int endProcesses = -1;      // process ends it takes (-1: any within the bound)
    int ticks = -1;             // ticks it takes before the page is shown (-1: any)
};

void PrintTo(const StateCase& c, std::ostream* os)
{
    *os << c.name;
}

class TrackerStates : public ::testing::TestWithParam<StateCase> {};

TEST_P(TrackerStates, HaveAWayOut)
{
    const StateCase& c = GetParam();
    EngineModel m(c.engine);
    m.Request(1);
    m.Run(std::deque<Item>(c.schedule.begin(), c.schedule.end()));
    ExpectShownOnce(m, c.name);
    EXPECT_EQ(m.RequestsOfNewest(), c.requests) << m.Trace();
    if (c.endProcesses >= 0)
        EXPECT_EQ(m.endProcesses, c.endProcesses) << m.Trace();
    if (c.ticks >= 0)
        EXPECT_EQ(m.ticks, c.ticks) << m.Trace();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrackerStates,
    ::testing::Values(
        // Asked for and served, then only the old page's reloads, stopped:
        // asked for again, and in a fresh process once the old one keeps
        // cutting it.
        StateCase{"ServedNeitherCommittedNorEnded", Engine::ReloadingOld,
                  {{Kind::Started, 0}, {Kind::Asked, 0}, {Kind::Served, 0}, {Kind::OldReload}}, 5},
        // Seen on a busy machine: the request's navigation let go, its bytes
        // asked for and served, then nothing but the old page's reloads,
        // each refused without a report, and no commit. The old page
        // wins every such race in its process: its process is ended at
        // once, without a tick, and the page comes in a fresh one.
        StateCase{"ServedThenOnlyTheOldPagesRefusedReloads", Engine::ReloadingOldSilently,
                  {{Kind::Navigates, 0}, {Kind::Asked, 0}, {Kind::Served, 0}, {Kind::OldNavigates},
                   {Kind::OldNavigates}},
                  2, 1, 0},
        // The same before the bytes were even asked for.
        StateCase{"LetGoThenOnlyTheOldPagesRefusedReloads", Engine::ReloadingOldSilently,
                  {{Kind::Navigates, 0}, {Kind::OldNavigates}, {Kind::OldNavigates}, {Kind::OldNavigates}},
                  2, 1, 0},
        // Refused reloads of the old page before the request comes in: the
        // document answers as the new page, which is counted in its process.
        StateCase{"RefusedReloadsThenTheRequestComesIn", Engine::Keeps,
                  {{Kind::Navigates, 0}, {Kind::Asked, 0}, {Kind::Served, 0}, {Kind::OldNavigates},
                   {Kind::OldNavigates}, {Kind::Commit, 0}, {Kind::Complete, 0}},
                  1, 0},
        // A late failure of the closed page, then a success while the
        // document is not complete, and no end after it.
        StateCase{"SuccessWhileIncomplete", Engine::Keeps,
                  {{Kind::Ended, -1, End::Failed}, {Kind::Started, 0}, {Kind::Served, 0}, {Kind::Commit, 0},
                   {Kind::Ended, 0, End::Succeeded}, {Kind::Tick}, {Kind::Complete, 0}},
                  1},
        // The old page's reloads cut the request, and the request made
        // again too; the later one's place is taken by the one before it,
        // which comes in after all.
        StateCase{"AnEarlierRequestOfThePageComesIn", Engine::ReloadingOld,
                  {{Kind::Started, 0}, {Kind::Asked, 0}, {Kind::Served, 0}, {Kind::OldReload}, {Kind::Tick},
                   {Kind::Started, 1}, {Kind::Asked, 1}, {Kind::Served, 1}, {Kind::OldReload}, {Kind::Tick},
                   {Kind::Commit, 1}, {Kind::Tick}, {Kind::Complete, 1}, {Kind::Tick}, {Kind::Tick}},
                  3},
        // The document came in, and the engine said nothing at all.
        StateCase{"NoReportAtAll", Engine::Keeps, {{Kind::Commit, 0}, {Kind::Complete, 0}}, 1},
        // A process that answers, but the load went nowhere and nothing is
        // reported: asked for again after silent ticks.
        StateCase{"AnsweringButIdleProcess", Engine::LosesIt, {{Kind::Started, 0}}, 2},
        // Its own load failed before it came in.
        StateCase{"ItsOwnLoadFailed", Engine::LosesIt, {{Kind::Started, 0}, {Kind::Ended, 0, End::Failed}}, 2},
        // Reports twice over, after the page came in.
        StateCase{"EverythingTwice", Engine::Keeps,
                  {{Kind::Started, 0, End::Succeeded, Mode::Double}, {Kind::Commit, 0}, {Kind::Complete, 0},
                   {Kind::Ended, 0, End::Succeeded, Mode::Double}, {Kind::Ended, 0, End::Succeeded, Mode::Late}},
                  1}),
    [](const auto& info) { return std::string(info.param.name); });

// A page that hangs by itself is closed, not loaded again; a process that
// dies under it gives it a fresh process a bounded number of times.
TEST(PageTracker, AProcessGoneLoadsThePageAgainABoundedNumberOfTimes)
{
    PageTracker own(kScheme, kHost);
    ASSERT_EQ(own.NewPage(), Act::RequestPage);
    EXPECT_EQ(own.ProcessGone(true), Act::Stop);
    EXPECT_TRUE(own.Pending().isEmpty());

    PageTracker dies(kScheme, kHost);
    ASSERT_EQ(dies.NewPage(), Act::RequestPage);
    int requests = 1;
    while (dies.ProcessGone(false) == Act::RequestPage)
        ++requests;
    EXPECT_EQ(requests, 1 + PageTracker::kMaxFreshLoads);
    EXPECT_TRUE(dies.Pending().isEmpty());
    // Each request has its own address; the shown page's process going
    // closes it.
    PageTracker shown(kScheme, kHost);
    shown.NewPage();
    const QUrl first = shown.Pending();
    shown.ProcessGone(false);
    EXPECT_NE(shown.Pending(), first);
    EXPECT_EQ(shown.Pending().host(), kHost);
}

} // namespace
