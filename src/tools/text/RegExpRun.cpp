#include "tools/text/RegExpRun.h"
#include "tools/text/RegExpSearchWire.h"
#include "common/Format.h"
#include "common/StartEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>


namespace RegExpRun {

QString SamplePattern() { return QStringLiteral("(\\w+)@(\\w+)\\.com"); }
QString SampleReplacement() { return QStringLiteral("\\2: \\1"); }
QString SampleText()
{
    return QStringLiteral("anna@example.com\nbert@mailhost.com\ncarla@nonprofit.org\nnot an email");
}
QString EmptyPrompt() { return QStringLiteral("Enter a regular expression."); }

namespace {

// The calling thread's work on the answer, counted: the cancel flag is
// looked at once every Interval units copied or walked (a match counts as
// MatchUnits), so the work between two looks is bounded by counts alone.
class Pace {
public:
    static constexpr qsizetype Interval = qsizetype(64) << 10;
    static constexpr qsizetype MatchUnits = 32;

    explicit Pace(const std::atomic<bool>* flag) : mFlag(flag) {}
    bool Raised() const { return mFlag && mFlag->load(std::memory_order_relaxed); }
    // Counts n units of work; true once the flag is seen raised.
    bool Stop(qsizetype n)
    {
        mDone += n;
        if (mDone < Interval)
            return false;
        mDone = 0;
        return Raised();
    }
    // Copies n units in pieces; false once the flag is seen raised (part
    // of them copied).
    bool Copy(char16_t* to, const char16_t* from, qsizetype n)
    {
        while (n > 0) {
            const qsizetype step = std::min(n, Interval);
            memcpy(to, from, size_t(step) * sizeof(char16_t));
            to += step;
            from += step;
            n -= step;
            if (Stop(step))
                return false;
        }
        return true;
    }
    // Appends n units to s in pieces; false once the flag is seen raised.
    bool Append(QString& s, const QChar* from, qsizetype n)
    {
        while (n > 0) {
            const qsizetype step = std::min(n, Interval);
            s.append(from, step);
            from += step;
            n -= step;
            if (Stop(step))
                return false;
        }
        return true;
    }

private:
    const std::atomic<bool>* mFlag;
    qsizetype mDone = 0;
};

// Code points of s[0, n): a surrogate pair counts once. Nothing if cancelled.
std::optional<qsizetype> CodePoints(const char16_t* s, qsizetype n, Pace& pace)
{
    qsizetype pairs = 0;
    for (qsizetype i = 0; i + 1 < n;) {
        const qsizetype stop = std::min(n - 1, i + Pace::Interval);
        const qsizetype from = i;
        for (; i < stop; ++i) {
            if ((s[i] & 0xFC00) == 0xD800 && (s[i + 1] & 0xFC00) == 0xDC00) {
                ++pairs;
                ++i;
            }
        }
        if (pace.Stop(i - from))
            return std::nullopt;
    }
    return n - pairs;
}

// UTF-16 index -> code-point index, walking from the last position asked for.
// Match positions mostly move forward, so a run stays linear, and the walk
// ends at the last listed match rather than at the end of the text.
class PositionMap {
public:
    explicit PositionMap(const QString& text) : mText(text) {}

    // Nothing if cancelled on the way.
    std::optional<qsizetype> ToCodePoint(qsizetype u16, Pace& pace)
    {
        if (u16 < mU16) {
            mU16 = 0;
            mCp = 0;
        }
        const char16_t* d = reinterpret_cast<const char16_t*>(mText.constData());
        const qsizetype n = mText.size();
        while (mU16 < u16) {
            const qsizetype stop = std::min(u16, mU16 + Pace::Interval);
            const qsizetype from = mU16;
            while (mU16 < stop) {
                if (QChar::isHighSurrogate(d[mU16]) && mU16 + 1 < n && QChar::isLowSurrogate(d[mU16 + 1]))
                    mU16 += 2;
                else
                    mU16 += 1;
                ++mCp;
            }
            if (pace.Stop(mU16 - from))
                return std::nullopt;
        }
        return mCp - (mU16 - u16);
    }

private:
    const QString& mText;
    qsizetype mU16 = 0;
    qsizetype mCp = 0;
};

// The replacement read once: \N (one or two digits, as many as name a
// group) stands for group N; any other backslash is kept as written.
class Replacement {
public:
    Replacement(const QString& repl, int groups)
    {
        const qsizetype n = repl.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = repl[i];
            if (c == u'\\' && i + 1 < n) {
                const int d1 = repl[i + 1].digitValue();
                if (d1 > 0 && d1 <= groups) {
                    int no = d1;
                    qsizetype used = 1;
                    if (i + 2 < n) {
                        const int d2 = repl[i + 2].digitValue();
                        if (d2 >= 0 && no * 10 + d2 <= groups) {
                            no = no * 10 + d2;
                            used = 2;
                        }
                    }
                    mParts.push_back({0, 0, no});
                    i += used;
                    continue;
                }
            }
            if (mParts.empty() || mParts.back().group != 0)
                mParts.push_back({mLiteral.size(), 0, 0});
            mLiteral += c;
            ++mParts.back().length;
        }
    }

    // The groups it names, each once.
    std::vector<int> Groups() const
    {
        std::vector<int> groups;
        for (const Part& p : mParts) {
            if (p.group != 0 && std::find(groups.begin(), groups.end(), p.group) == groups.end())
                groups.push_back(p.group);
        }
        return groups;
    }

    // Units the replacement of the match in ov takes.
    qsizetype Length(const PCRE2_SIZE* ov) const
    {
        qsizetype n = 0;
        for (const Part& p : mParts)
            n += p.group == 0 ? p.length : GroupLength(ov, p.group);
        return n;
    }

    // Writes it at o (Length units of room) and returns the end, or null if
    // cancelled meanwhile. A group that took no part in the match writes
    // nothing; its offsets are unset, so no pointer is formed from them.
    char16_t* Write(char16_t* o, const char16_t* subject, const PCRE2_SIZE* ov, Pace& pace) const
    {
        const char16_t* literal = reinterpret_cast<const char16_t*>(mLiteral.constData());
        for (const Part& p : mParts) {
            const qsizetype n = p.group == 0 ? p.length : GroupLength(ov, p.group);
            if (n > 0 && !pace.Copy(o, p.group == 0 ? literal + p.start : subject + ov[2 * p.group], n))
                return nullptr;
            o += n;
            if (pace.Stop(1))
                return nullptr;
        }
        return o;
    }

private:
    static qsizetype GroupLength(const PCRE2_SIZE* ov, int g)
    {
        return ov[2 * g] == PCRE2_UNSET ? 0 : qsizetype(ov[2 * g + 1] - ov[2 * g]);
    }

    struct Part {
        qsizetype start; // in mLiteral
        qsizetype length;
        int group;       // 0: literal text
    };
    QString mLiteral;
    std::vector<Part> mParts;
};

// The replaced text, written straight into its buffer. When replacements
// make it longer than that, it goes on in blocks of its own: a buffer that
// grew in place would be moved whole, in one step the cancel flag cannot
// break into. The blocks are joined at the end. All of it is copied in
// pieces, between looks at the flag.
class Writer {
public:
    // No huge-page advice: on a busy machine the first run stalls while
    // memory is compacted for them.
    Writer(qsizetype size, Pace& pace) : mText(size, Qt::Uninitialized), mPace(pace) { mBase = Base(mText); }
    char16_t* Room(qsizetype n)
    {
        if (mUsed + n > Capacity()) {
            mFull.push_back(mUsed);
            mDone += mUsed;
            mMore.emplace_back(std::max(n, Block), Qt::Uninitialized);
            mBase = Base(mMore.back());
            mUsed = 0;
        }
        return mBase + mUsed;
    }
    // False if cancelled meanwhile.
    bool Put(const char16_t* from, qsizetype n)
    {
        while (n > 0) {
            const qsizetype step = std::min({n, std::max<qsizetype>(Capacity() - mUsed, 0), Pace::Interval});
            if (step == 0) {
                Room(std::min(n, Block));
                continue;
            }
            memcpy(mBase + mUsed, from, size_t(step) * sizeof(char16_t));
            mUsed += step;
            from += step;
            n -= step;
            if (mPace.Stop(step))
                return false;
        }
        return true;
    }
    void Done(char16_t* end) { mUsed = end - mBase; }
    qsizetype Used() const { return mDone + mUsed; }
    // The whole text, or nothing if cancelled while the blocks were joined
    // (what was joined so far is still held).
    std::optional<QString> Take()
    {
        if (mMore.empty()) {
            mText.truncate(mUsed);
            return std::move(mText);
        }
        mWhole = QString(Used(), Qt::Uninitialized);
        mFull.push_back(mUsed);
        char16_t* to = Base(mWhole);
        for (size_t k = 0; k <= mMore.size(); ++k) {
            QString& from = k == 0 ? mText : mMore[k - 1];
            if (!mPace.Copy(to, Base(from), mFull[k]))
                return std::nullopt;
            to += mFull[k];
            from = QString();
        }
        return std::move(mWhole);
    }
    // Units of memory it holds.
    qsizetype Held() const
    {
        qsizetype n = mText.size() + mWhole.size();
        for (const QString& block : mMore)
            n += block.size();
        return n;
    }

private:
    static constexpr qsizetype Block = qsizetype(4) << 20;
    static char16_t* Base(QString& s) { return reinterpret_cast<char16_t*>(s.data()); }
    qsizetype Capacity() const { return mMore.empty() ? mText.size() : mMore.back().size(); }
    QString mText;
    std::vector<QString> mMore;
    QString mWhole;               // the blocks joined
    std::vector<qsizetype> mFull; // units used in mText and in each full block
    qsizetype mDone = 0;          // their sum
    char16_t* mBase = nullptr;
    qsizetype mUsed = 0;
    Pace& mPace;
};

// What a cancelled run built, freed on a thread of its own when it is
// large: giving hundreds of MB back to the system takes tens of ms of the
// calling thread. Small ones, or all when no thread can be had, go as the
// caller's own.
template<typename... Held>
void FreeApart(qsizetype units, Held&&... held)
{
    constexpr qsizetype Large = qsizetype(8) << 20;
    if (units < Large)
        return;
    try {
        auto bag = std::make_shared<std::tuple<std::decay_t<Held>...>>(std::move(held)...);
        std::thread([bag = std::move(bag)]() mutable { bag.reset(); }).detach();
    } catch (const std::system_error&) {
    }
}

QString Failure()
{
    return QStringLiteral("Could not run that pattern: the search hit the engine's backtracking limit. "
                          "Simplify the pattern (nested repeats such as (a+)+ can take exponential time).");
}

QString Failed(const QString& why) { return QStringLiteral("Could not run that pattern: ") + why; }

QString EngineMessage(int code)
{
    char16_t buffer[256];
    const int n = pcre2_get_error_message_16(code, reinterpret_cast<PCRE2_UCHAR16*>(buffer), 256);
    return n > 0 ? QString::fromUtf16(buffer, n) : QStringLiteral("error %1").arg(code);
}

QString SystemError(const char* what, int error)
{
    return Failed(QString::fromLatin1(what) + QStringLiteral(" (") + QString::fromLocal8Bit(strerror(error))
                  + QStringLiteral(")."));
}

struct CodeFree {
    void operator()(pcre2_code_16* c) const { pcre2_code_free_16(c); }
};

using RegExpSearchWire::EndMark;
static_assert(sizeof(PCRE2_SIZE) == sizeof(size_t));
static_assert(RegExpSearchWire::MaxListed == MaxListed);

// The search program: beside the program (a build), where an install puts
// it relative to the program, else the one this build made.
std::string DefaultSearchProgram()
{
    static const std::string path = [] {
        if (QCoreApplication::instance()) {
            const QString dir = QCoreApplication::applicationDirPath();
            for (const QString& at :
                 {dir + QStringLiteral("/gearloft-regexp-search"),
                  dir + QStringLiteral("/" GEARLOFT_REGEXP_SEARCH_RELATIVE "/gearloft-regexp-search")}) {
                if (QFileInfo(at).isExecutable())
                    return QDir::cleanPath(at).toStdString();
            }
        }
        return std::string(GEARLOFT_REGEXP_SEARCH_PROGRAM);
    }();
    return path;
}

std::mutex programMutex;
std::string programChosen;

std::string SearchProgram()
{
    std::lock_guard<std::mutex> lock(programMutex);
    return programChosen.empty() ? DefaultSearchProgram() : programChosen;
}

// The search process: a program of its own (its own address space), which
// waits for searches on a socket and answers through a pipe. Started once
// and kept between runs; ended at once by a cancel, which leaves nothing of
// it behind, and started again by the next run.
class SearchProcess {
public:
    SearchProcess() = default;
    ~SearchProcess() { End(); }
    SearchProcess(const SearchProcess&) = delete;
    SearchProcess& operator=(const SearchProcess&) = delete;

    pid_t Pid() const { return mPid; }
    int Requests() const { return mRequests; }
    int Answers() const { return mAnswers; }
    const std::string& Program() const { return mProgram; }
    // Its greeting was read and names this program's exchange.
    bool Greeted() const { return mGreeted; }
    void SetGreeted() { mGreeted = true; }

    // Running and waiting for a search (it may still end any moment).
    bool Ready()
    {
        if (mPid > 0 && !Ended())
            return true;
        End();
        return false;
    }

    // 0, or the errno of what failed.
    int Start()
    {
        End();
        int requests[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, requests) != 0)
            return errno;
        int answers[2];
        if (pipe2(answers, O_CLOEXEC) != 0) {
            const int e = errno;
            close(requests[0]);
            close(requests[1]);
            return e;
        }
        // Fewer round trips for searches with many matches; the default works too.
        fcntl(answers[0], F_SETPIPE_SZ, 1 << 20);
        int theirs[2] = {requests[1], answers[1]};
        int error = 0;
        // Its ends go to 3 and 4: first moved above both, so that neither
        // is overwritten by the other.
        for (int& fd : theirs) {
            if (fd > RegExpSearchWire::AnswerFd)
                continue;
            const int up = fcntl(fd, F_DUPFD_CLOEXEC, RegExpSearchWire::AnswerFd + 1);
            if (up < 0) {
                error = errno;
                break;
            }
            close(fd);
            fd = up;
        }
        pid_t pid = -1;
        if (error == 0) {
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, theirs[0], RegExpSearchWire::RequestFd);
            posix_spawn_file_actions_adddup2(&actions, theirs[1], RegExpSearchWire::AnswerFd);
            posix_spawn_file_actions_addclosefrom_np(&actions, RegExpSearchWire::AnswerFd + 1);
            // No signal of the program's blocked or handled in it.
            const Gearloft::PlainSignals attributes;
            mProgram = SearchProgram();
            const std::string& program = mProgram;
            char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
            // The environment the program was started with: the web engine
            // adds to the process's own once it runs.
            error = posix_spawn(&pid, program.c_str(), &actions, attributes.Get(), argv,
                                const_cast<char* const*>(Gearloft::StartEnvironment()));
            posix_spawn_file_actions_destroy(&actions);
        }
        close(theirs[0]);
        close(theirs[1]);
        if (error != 0) {
            close(requests[0]);
            close(answers[0]);
            return error;
        }
        fcntl(answers[0], F_SETFL, fcntl(answers[0], F_GETFL) | O_NONBLOCK);
        mPid = pid;
        mRequests = requests[0];
        mAnswers = answers[0];
        return 0;
    }

    // True once the process has ended (it is then reaped).
    bool Ended()
    {
        if (mPid > 0)
            Reap(WNOHANG);
        return mPid <= 0;
    }

    // Ends it, whatever it was doing, and waits until it has gone.
    void End()
    {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            Reap(0);
        }
        Forget();
    }

    // In a copy of the program made by fork: the process is the original's.
    void Forget()
    {
        mPid = -1;
        mGreeted = false;
        if (mRequests >= 0)
            close(mRequests);
        if (mAnswers >= 0)
            close(mAnswers);
        mRequests = mAnswers = -1;
    }

private:
    void Reap(int how)
    {
        for (;;) {
            const pid_t got = waitpid(mPid, nullptr, how);
            if (got < 0 && errno == EINTR)
                continue;
            // 0: still running; otherwise ended, or reaped by someone else.
            if (got != 0)
                mPid = -1;
            return;
        }
    }

    pid_t mPid = -1;
    int mRequests = -1;
    int mAnswers = -1;
    bool mGreeted = false;
    std::string mProgram;
};

// The text as the search process reads it: a shared memory segment of the
// program's, which the search process maps read-only. A System V segment,
// as its size is set once and no file-size limit applies to it. Marked for
// removal at once: it goes with its last mapping, whatever ends the
// processes. A new run of the same characters copies nothing: the segment
// is compared with the text, and no reference to the text is kept (the
// text area would copy its whole text on the next key to edit it).
class TextMemory {
public:
    TextMemory() = default;
    ~TextMemory() { Free(); }
    TextMemory(const TextMemory&) = delete;
    TextMemory& operator=(const TextMemory&) = delete;

    int Id() const { return mId; }
    quint64 Version() const { return mVersion; }
    // The same characters as the text.
    bool Holds(const QString& text) const
    {
        if (!mWhole || mHeldSize != text.size())
            return false;
        return text.isEmpty() || memcmp(mBase, text.constData(), size_t(text.size()) * sizeof(char16_t)) == 0;
    }

    // 0 once it holds the text; the errno of what failed; -1 if cancelled
    // meanwhile.
    template<typename Cancelled>
    int Load(const QString& text, const Cancelled& cancelled)
    {
        if (Holds(text))
            return 0;
        mWhole = false;
        mHeldSize = 0;
        // Numbered across all segments: a search process that checked a
        // text knows it again by this alone.
        static std::atomic<quint64> versions{0};
        mVersion = ++versions;
        const size_t bytes = size_t(text.size()) * sizeof(char16_t);
        constexpr size_t Step = size_t(2) << 20;
        const size_t wanted = (bytes + bytes / 8 + Step - 1) / Step * Step;
        // A segment far larger than the text gives its pages back.
        if (mBase && (mBytes < bytes || mBytes > 2 * wanted + 4 * Step))
            Free();
        if (!mBase && bytes > 0) {
            const int id = shmget(IPC_PRIVATE, wanted, IPC_CREAT | 0600);
            if (id < 0)
                return errno;
            void* p = shmat(id, nullptr, 0);
            const int e = errno;
            shmctl(id, IPC_RMID, nullptr);
            if (p == reinterpret_cast<void*>(-1))
                return e;
            mId = id;
            mBase = static_cast<char*>(p);
            mBytes = wanted;
            mPopulated = 0;
        }
        // In pieces, looking at the cancel flag between them; the pages of
        // each piece made in one go rather than one fault at a time.
        const char* from = reinterpret_cast<const char*>(text.constData());
        constexpr size_t Piece = size_t(256) << 10;
        for (size_t at = 0; at < bytes; at += Piece) {
            if (cancelled())
                return -1;
            const size_t n = std::min(Piece, bytes - at);
            if (at + n > mPopulated) {
                madvise(mBase + at, n, MADV_POPULATE_WRITE);
                mPopulated = at + n;
            }
            memcpy(mBase + at, from + at, n);
        }
        mHeldSize = text.size();
        mWhole = true;
        return 0;
    }

    void Free()
    {
        if (mBase)
            shmdt(mBase);
        mBase = nullptr;
        mId = -1;
        mBytes = 0;
        mPopulated = 0;
        mHeldSize = 0;
        mWhole = false;
    }

private:
    int mId = -1;
    char* mBase = nullptr;
    size_t mBytes = 0;
    size_t mPopulated = 0; // bytes from the start whose pages are made
    quint64 mVersion = 0;
    qsizetype mHeldSize = 0; // the units of the text it holds
    bool mWhole = false;
};

struct Slot {
    SearchProcess process;
    TextMemory text;
};

// Search processes waiting between runs, each with its text. Runs on
// several threads take one each; a few are kept.
class Slots {
public:
    static Slots& Get()
    {
        // Never destroyed: at the program's end its descriptors close, and
        // the search processes end on that.
        static Slots* const kept = new Slots;
        return *kept;
    }

    std::unique_ptr<Slot> Take(const QString& text)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mOwner != getpid()) {
            // A copy of the program made by fork: what is here is the
            // original's, which goes on using it.
            for (auto& s : mIdle) {
                s->process.Forget();
                s->text.Free();
            }
            mIdle.clear();
            mOwner = getpid();
        }
        if (mIdle.empty())
            return std::make_unique<Slot>();
        auto it = std::find_if(mIdle.begin(), mIdle.end(), [&](const auto& s) { return s->text.Holds(text); });
        if (it == mIdle.end())
            it = mIdle.end() - 1;
        std::unique_ptr<Slot> s = std::move(*it);
        mIdle.erase(it);
        return s;
    }

    void Give(std::unique_ptr<Slot> s)
    {
        std::unique_ptr<Slot> extra;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (mOwner != getpid()) {
                s->process.Forget();
                return;
            }
            mIdle.push_back(std::move(s));
            if (mIdle.size() > Kept) {
                extra = std::move(mIdle.front());
                mIdle.erase(mIdle.begin());
            }
        }
    }

    void EndIdle()
    {
        std::vector<std::unique_ptr<Slot>> idle;
        std::lock_guard<std::mutex> lock(mMutex);
        if (mOwner == getpid())
            idle.swap(mIdle);
    }

private:
    static constexpr size_t Kept = 2;
    std::mutex mMutex;
    pid_t mOwner = getpid();
    std::vector<std::unique_ptr<Slot>> mIdle;
};

// A slot in use by a run: back to the waiting ones when the run ends; its
// search process ended first if it was sent a search and did not give its
// whole answer.
class Lease {
public:
    explicit Lease(const QString& text) : mSlot(Slots::Get().Take(text)) {}
    ~Lease()
    {
        if (mBusy)
            mSlot->process.End();
        Slots::Get().Give(std::move(mSlot));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Slot* operator->() const { return mSlot.get(); }
    void Sent() { mBusy = true; }
    void Answered() { mBusy = false; }

private:
    std::unique_ptr<Slot> mSlot;
    bool mBusy = false;
};

bool SendAll(int fd, const void* from, size_t n)
{
    const char* p = static_cast<const char*>(from);
    while (n > 0) {
        const ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

} // namespace

void EndSearchProcesses() { Slots::Get().EndIdle(); }

void UseSearchProgram(const QString& path)
{
    {
        std::lock_guard<std::mutex> lock(programMutex);
        programChosen = path.toStdString();
    }
    Slots::Get().EndIdle();
}

QString SearchProgramPath() { return QString::fromStdString(SearchProgram()); }

Result Run(const QString& pattern, const QString& replacement, const QString& text, const Options& o,
           const std::atomic<bool>* cancel)
{
    Result r;
    if (pattern.isEmpty()) {
        r.status = EmptyPrompt();
        return r;
    }
    auto cancelled = [&] { return cancel && cancel->load(std::memory_order_relaxed); };
    auto error = [](const QString& status) {
        Result e;
        e.status = status;
        e.isError = true;
        return e;
    };
    auto stopped = [] {
        Result c;
        c.cancelled = true;
        return c;
    };
    // The dialect and switches of QRegularExpression: UTF, and the three options.
    quint32 options = PCRE2_UTF;
    if (o.ignoreCase)
        options |= PCRE2_CASELESS;
    if (o.dotAll)
        options |= PCRE2_DOTALL;
    if (o.multiline)
        options |= PCRE2_MULTILINE;
    // Compiled here for its message and its groups; the search process
    // compiles it again for its search.
    int code = 0;
    PCRE2_SIZE errorOffset = 0;
    const std::unique_ptr<pcre2_code_16, CodeFree> re(pcre2_compile_16(
        reinterpret_cast<PCRE2_SPTR16>(pattern.utf16()), PCRE2_SIZE(pattern.size()), options, &code, &errorOffset, nullptr));
    if (!re)
        return error(QStringLiteral("Invalid pattern: ") + EngineMessage(code));
    quint32 groupsInfo = 0;
    pcre2_pattern_info_16(re.get(), PCRE2_INFO_CAPTURECOUNT, &groupsInfo);
    const int groups = int(groupsInfo);

    const Replacement replace(replacement, groups);
    const std::vector<int> named = replace.Groups();
    const size_t listedWords = 2 * size_t(groups + 1);
    const size_t otherWords = 2 + 2 * named.size();

    if (cancelled())
        return stopped();
    Lease slot(text);
    SearchProcess& process = slot->process;
    // A process of a search program other than the one now chosen is ended.
    bool fresh = false;
    if (!process.Ready() || process.Program() != SearchProgram()) {
        if (const int e = process.Start())
            return error(SystemError("the search could not be started", e));
        fresh = true;
    }
    if (const int e = slot->text.Load(text, cancelled)) {
        if (e < 0)
            return stopped();
        return error(SystemError("the text could not be handed to the search", e));
    }
    RegExpSearchWire::Request q;
    q.options = options;
    q.segment = text.isEmpty() ? -1 : slot->text.Id();
    q.length = quint64(text.size());
    q.version = slot->text.Version();
    q.patternUnits = quint32(pattern.size());
    q.listedWords = quint32(listedWords);
    q.namedCount = quint32(named.size());
    q.matchLimit = MatchLimit;
    q.depthLimit = DepthLimit;
    q.heapLimitKiB = HeapLimitKiB;
    q.jitStackMin = JitStackMin;
    q.jitStackMax = JitStackMax;
    std::vector<char> request(sizeof q + named.size() * sizeof(int32_t) + size_t(pattern.size()) * sizeof(char16_t));
    for (size_t k = 0; k < named.size(); ++k) {
        const int32_t g = named[k];
        memcpy(request.data() + sizeof q + k * sizeof g, &g, sizeof g);
    }
    memcpy(request.data() + sizeof q + named.size() * sizeof(int32_t), pattern.utf16(),
           size_t(pattern.size()) * sizeof(char16_t));

    // What the search program says is outside input: each word is checked
    // before it is used, and anything no search gives ends the run with a
    // message that names the program.
    auto said = [&](const QString& what) {
        return error(Failed(QStringLiteral("the search program ") + QString::fromStdString(process.Program())
                            + QLatin1Char(' ') + what));
    };
    auto notASearch = [&](const char* why) {
        return said(QStringLiteral("gave an answer no search gives (") + QLatin1String(why)
                    + QStringLiteral("); it may be another build's."));
    };

    const size_t inWords = std::max<size_t>(size_t(1) << 17, 2 * (listedWords + 2));
    const std::unique_ptr<PCRE2_SIZE[]> in(new PCRE2_SIZE[inWords]);
    char* const bytes = reinterpret_cast<char*>(in.get());
    const size_t room = inWords * sizeof(PCRE2_SIZE);
    size_t held = 0;
    bool gone = false;
    int answers = -1;
    int readError = 0;
    // Reads more of the answer, looking at the cancel flag, and every few
    // milliseconds while nothing comes, at the process itself. 1: more came;
    // 0: cancelled; -1: the process ended and all it wrote is read; -2: a
    // read failed (readError).
    auto readMore = [&]() -> int {
        for (;;) {
            if (cancelled())
                return 0;
            const ssize_t n = read(answers, bytes + held, room - held);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN) {
                if (gone)
                    return -1;
                // The end of the pipe may not show (a process started
                // meanwhile elsewhere holds it too), so the process itself
                // is looked at; once it has ended, all it wrote is in the pipe.
                pollfd p{answers, POLLIN, 0};
                if (poll(&p, 1, 10) == 0 && process.Ended())
                    gone = true;
                continue;
            }
            if (n < 0) {
                readError = errno;
                return -2;
            }
            if (n == 0)
                return -1;
            held += size_t(n);
            return 1;
        }
    };
    auto drop = [&](size_t words) {
        held -= words * sizeof(PCRE2_SIZE);
        memmove(bytes, bytes + words * sizeof(PCRE2_SIZE), held);
    };

    // Sends the request; a waiting process that ended before it took it is
    // replaced by a new one, once. Greeting and taken mark are read first.
    static std::atomic<quint64> serials{0};
    for (;;) {
        q.serial = ++serials;
        memcpy(request.data(), &q, sizeof q);
        slot.Sent();
        // A process that has gone fails the send, or leaves the request unread.
        SendAll(process.Requests(), request.data(), request.size());
        answers = process.Answers();
        held = 0;
        gone = false;
        const size_t first = process.Greeted() ? 2 : 4;
        int got = 1;
        while (held < first * sizeof(PCRE2_SIZE) && (got = readMore()) == 1) {
        }
        if (got == 0)
            return stopped();
        if (got == -2)
            return error(SystemError("the search could not be read", readError));
        size_t at = 0;
        if (!process.Greeted() && held >= 2 * sizeof(PCRE2_SIZE)) {
            if (in[0] != RegExpSearchWire::GreetingMark || in[1] != RegExpSearchWire::Exchange)
                return said(QStringLiteral("speaks another exchange than this Gearloft; it may be another build's."));
            process.SetGreeted();
            at = 2;
        }
        if (got == -1) {
            if (!fresh) {
                // It was waiting and ended before it took the search.
                if (const int e = process.Start())
                    return error(SystemError("the search could not be started", e));
                fresh = true;
                continue;
            }
            if (!process.Greeted())
                return said(QStringLiteral("ended before it said what exchange it speaks; it may be another build's."));
            return said(QStringLiteral("ended before it took the search."));
        }
        if (in[at] != RegExpSearchWire::TakenMark || in[at + 1] != q.serial)
            return notASearch("not the mark of the search asked for");
        drop(at + 2);
        break;
    }
    if (o.started)
        o.started(qint64(process.Pid()));

    const QChar* subject = text.constData();
    const char16_t* const subject16 = reinterpret_cast<const char16_t*>(subject);
    const PCRE2_SIZE length = PCRE2_SIZE(text.size());
    // Everything the answer is turned into is built in counted steps
    // between looks at the flag: positions, the list, the replaced text.
    Pace pace(cancel);
    PositionMap pos(text);
    QString list;
    std::optional<Writer> out;
    PCRE2_SIZE copied = 0;
    qint64 total = 0;
    // One match as the engine's offsets: all groups for a listed match, the
    // named ones otherwise (the others stay unset).
    std::vector<PCRE2_SIZE> ov(listedWords, PCRE2_UNSET);
    // The bound is on the whole replaced text: the text less what matches
    // cover plus their replacements. What is written so far is part of it,
    // so a run stops as soon as that alone passes the bound.
    const QString tooLarge = QStringLiteral("The replaced text would be too large to show (the limit is 100 MB).");
    enum class Took { Match, TooLarge, Cancelled };
    auto take = [&]() {
        const PCRE2_SIZE start = ov[0];
        const PCRE2_SIZE end = ov[1];
        if (pace.Stop(Pace::MatchUnits))
            return Took::Cancelled;
        if (r.count < MaxListed) {
            ++r.count;
            const std::optional<qsizetype> cpStart = pos.ToCodePoint(qsizetype(start), pace);
            const std::optional<qsizetype> cpLength =
                cpStart ? CodePoints(subject16 + start, qsizetype(end - start), pace) : std::nullopt;
            if (!cpLength)
                return Took::Cancelled;
            if (!list.isEmpty())
                list += QLatin1Char('\n');
            list += QLatin1Char('#') + QString::number(r.count) + QStringLiteral("  [") + QString::number(*cpStart)
                + QLatin1Char('-') + QString::number(*cpStart + *cpLength) + QStringLiteral("]  ");
            if (!pace.Append(list, subject + start, qsizetype(end - start)))
                return Took::Cancelled;
            if (end > start)
                r.highlights.push_back({qsizetype(start), qsizetype(end - start), false});
            for (int g = 1; g <= groups; ++g) {
                if (pace.Stop(Pace::MatchUnits))
                    return Took::Cancelled;
                list += QStringLiteral("\n      group ") + QString::number(g) + QStringLiteral(": ");
                if (ov[2 * g] == PCRE2_UNSET)
                    continue;
                const qsizetype n = qsizetype(ov[2 * g + 1] - ov[2 * g]);
                if (!pace.Append(list, subject + ov[2 * g], n))
                    return Took::Cancelled;
                if (n > 0)
                    r.highlights.push_back({qsizetype(ov[2 * g]), n, true});
            }
        }
        if (++total == 1)
            out.emplace(text.size() + 64, pace);
        const qsizetype size = replace.Length(ov.data());
        const qsizetype grown = qsizetype(start - copied) + size;
        if (out->Used() + grown > MaxReplacedChars)
            return Took::TooLarge;
        if (!out->Put(subject16 + copied, qsizetype(start - copied)))
            return Took::Cancelled;
        char16_t* const written = replace.Write(out->Room(size), subject16, ov.data(), pace);
        if (!written)
            return Took::Cancelled;
        out->Done(written);
        copied = end;
        return Took::Match;
    };
    auto dropped = [&] {
        FreeApart(list.size() + (total == 0 ? 0 : r.replaced.size()) + (out ? out->Held() : 0), std::move(list),
                  std::move(out), std::move(r));
        return stopped();
    };

    // A pair of offsets within the text, start first.
    auto within = [&](PCRE2_SIZE start, PCRE2_SIZE end) { return start <= end && end <= length; };
    // Where an empty match was, so that it is not given twice.
    PCRE2_SIZE emptyAt = PCRE2_UNSET;
    // Matches come in order, each from where the one before ended, an empty
    // one at most once in a place: at most twice as many as the text has
    // units, plus two.
    auto badMatch = [&](PCRE2_SIZE start, PCRE2_SIZE end) -> const char* {
        if (start > end)
            return "a match that ends before it starts";
        if (end > length)
            return "a match past the end of the text";
        if (start < copied || (start == end && start == emptyAt))
            return "a match where the search had already been";
        return nullptr;
    };

    // Read what the search sends and use each match as it comes, so that
    // what the run keeps stays within its bounds however many matches there
    // are; between reads, as the matches are used, and every few
    // milliseconds while it sends nothing, look at the cancel flag.
    bool ended = false;
    long long rc = 0;
    while (!ended) {
        const size_t words = held / sizeof(PCRE2_SIZE);
        size_t at = 0;
        while (at < words) {
            if (in[at] == EndMark) {
                if (at + 2 > words)
                    break;
                rc = qint64(in[at + 1]);
                ended = true;
                at += 2;
                break;
            }
            if (at + 2 > words)
                break;
            if (const char* wrong = badMatch(in[at], in[at + 1]))
                return notASearch(wrong);
            if (total < MaxListed) {
                if (at + listedWords > words)
                    break;
                std::copy_n(in.get() + at, listedWords, ov.data());
                at += listedWords;
                for (int g = 1; g <= groups; ++g) {
                    if (!(ov[2 * g] == PCRE2_UNSET && ov[2 * g + 1] == PCRE2_UNSET) && !within(ov[2 * g], ov[2 * g + 1]))
                        return notASearch("a group outside the text");
                }
            } else {
                if (at + otherWords > words)
                    break;
                ov[0] = in[at];
                ov[1] = in[at + 1];
                for (size_t k = 0; k < named.size(); ++k) {
                    const PCRE2_SIZE gs = in[at + 2 + 2 * k];
                    const PCRE2_SIZE ge = in[at + 3 + 2 * k];
                    if (!(gs == PCRE2_UNSET && ge == PCRE2_UNSET) && !within(gs, ge))
                        return notASearch("a group outside the text");
                    ov[2 * named[k]] = gs;
                    ov[2 * named[k] + 1] = ge;
                }
                at += otherWords;
            }
            emptyAt = ov[0] == ov[1] ? ov[0] : PCRE2_UNSET;
            if (o.answered)
                o.answered(Options::Answer::Match);
            const Took took = take();
            if (took == Took::TooLarge)
                return pace.Raised() ? dropped() : error(tooLarge);
            if (took == Took::Cancelled)
                return dropped();
        }
        drop(at);
        if (ended)
            break;
        const int got = readMore();
        if (got == 0)
            return dropped();
        if (got == -2)
            return error(SystemError("the search could not be read", readError));
        if (got == -1)
            return error(Failed(QStringLiteral("the search ended without an answer.")));
    }
    // Nothing after the last answer: the next run's answer starts clean.
    if (held != 0)
        return notASearch("words after its end");
    const bool engine = rc == PCRE2_ERROR_NOMATCH || (rc < 0 && rc >= -1000);
    if (!engine && !(rc > 0 && rc <= RegExpSearchWire::MaxErrno))
        return notASearch("an end that is neither the engine's nor the system's");
    // The whole answer is in: the search process waits for the next run.
    slot.Answered();

    if (rc > 0)
        return error(SystemError("the search could not read the text", int(rc)));
    if (rc != PCRE2_ERROR_NOMATCH) {
        // Never a partial result: the whole run gives way to the message.
        if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT)
            return error(Failure());
        return error(Failed(EngineMessage(int(rc))));
    }
    if (o.answered)
        o.answered(Options::Answer::Whole);
    const qsizetype rest = qsizetype(length - copied);
    if ((total == 0 ? 0 : out->Used()) + rest > MaxReplacedChars)
        return error(tooLarge);
    r.matches = list;
    if (total == 0) {
        // Nothing replaced: the text itself, shared rather than copied.
        r.replaced = text;
    } else {
        std::optional<QString> replaced;
        if (out->Put(subject16 + copied, rest))
            replaced = out->Take();
        if (!replaced)
            return dropped();
        r.replaced = std::move(*replaced);
    }
    if (r.count == 0) {
        r.status = QStringLiteral("No matches.");
    } else {
        r.status = Gearloft::FormatCount(r.count) + (r.count == 1 ? QStringLiteral(" match.") : QStringLiteral(" matches."));
        if (r.count >= MaxListed)
            r.status += QStringLiteral(" (Showing the first ") + Gearloft::FormatCount(MaxListed) + QStringLiteral(".)");
    }
    // A flag raised at any point of the run: no result.
    if (pace.Raised())
        return dropped();
    return r;
}

} // namespace RegExpRun
