#include "tools/text/RegExpRun.h"
#include "common/Format.h"
#include "textutil/UnicodeUtil.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <linux/falloc.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define GEARLOFT_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define GEARLOFT_THREAD_SANITIZER 1
#endif

namespace RegExpRun {

QString SamplePattern() { return QStringLiteral("(\\w+)@(\\w+)\\.com"); }
QString SampleReplacement() { return QStringLiteral("\\2: \\1"); }
QString SampleText()
{
    return QStringLiteral("anna@example.com\nbert@mailhost.com\ncarla@nonprofit.org\nnot an email");
}
QString EmptyPrompt() { return QStringLiteral("Enter a regular expression."); }

namespace {

// UTF-16 index -> code-point index, walking from the last position asked for.
// Match positions mostly move forward, so a run stays linear, and the walk
// ends at the last listed match rather than at the end of the text.
class PositionMap {
public:
    explicit PositionMap(const QString& text) : mText(text) {}

    qsizetype ToCodePoint(qsizetype u16)
    {
        if (u16 < mU16) {
            mU16 = 0;
            mCp = 0;
        }
        const char16_t* d = reinterpret_cast<const char16_t*>(mText.constData());
        const qsizetype n = mText.size();
        while (mU16 < u16) {
            if (QChar::isHighSurrogate(d[mU16]) && mU16 + 1 < n && QChar::isLowSurrogate(d[mU16 + 1]))
                mU16 += 2;
            else
                mU16 += 1;
            ++mCp;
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

    // Writes it at o (Length units of room) and returns the end. A group
    // that took no part in the match writes nothing; its offsets are unset,
    // so no pointer is formed from them.
    char16_t* Write(char16_t* o, const char16_t* subject, const PCRE2_SIZE* ov) const
    {
        const char16_t* literal = reinterpret_cast<const char16_t*>(mLiteral.constData());
        for (const Part& p : mParts) {
            if (p.group == 0) {
                memcpy(o, literal + p.start, size_t(p.length) * sizeof(char16_t));
                o += p.length;
                continue;
            }
            const qsizetype n = GroupLength(ov, p.group);
            if (n > 0) {
                memcpy(o, subject + ov[2 * p.group], size_t(n) * sizeof(char16_t));
                o += n;
            }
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

// The replaced text, written straight into its buffer; grows by half when
// replacements make it longer than the text.
class Writer {
public:
    // No huge-page advice: on a busy machine the first run stalls while
    // memory is compacted for them.
    explicit Writer(qsizetype size) : mText(size, Qt::Uninitialized) { mBase = Base(); }
    char16_t* Room(qsizetype n)
    {
        if (mUsed + n > mText.size()) {
            mText.resize(std::max(mUsed + n, mText.size() + mText.size() / 2 + 64));
            mBase = Base();
        }
        return mBase + mUsed;
    }
    void Put(const char16_t* from, qsizetype n)
    {
        memcpy(Room(n), from, size_t(n) * sizeof(char16_t));
        mUsed += n;
    }
    void Done(char16_t* end) { mUsed = end - mBase; }
    qsizetype Used() const { return mUsed; }
    QString Take()
    {
        mText.truncate(mUsed);
        return std::move(mText);
    }

private:
    char16_t* Base() { return reinterpret_cast<char16_t*>(mText.data()); }
    QString mText;
    char16_t* mBase = nullptr;
    qsizetype mUsed = 0;
};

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
struct JitStackFree {
    void operator()(pcre2_jit_stack_16* s) const { pcre2_jit_stack_free_16(s); }
};

// What the search process sends through its pipe, in words of PCRE2_SIZE:
// for each match its start and end, then the start and end of every group
// for the first MaxListed matches, and of the groups the replacement names
// for the others; after the last match EndMark and the engine's last answer
// (no match, or its error). A match starts no later than it ends, so its
// start is never EndMark.
constexpr PCRE2_SIZE EndMark = PCRE2_UNSET;

// The search process shares the program's memory (no copy of the text, no
// new page tables to fill) and nothing else of the calling thread. Where
// that cannot be made safe (another architecture, ThreadSanitizer, an
// engine whose entry points cannot be bound beforehand) it is a copy of the
// program instead.
#if defined(__x86_64__) && !defined(GEARLOFT_THREAD_SANITIZER)
#define GEARLOFT_SHARED_SEARCH 1
#endif

// Code the search process runs: it uses the calling thread's thread data
// (stack protector) but never writes it, so no errno and no libc: system
// calls are made here, and only the engine and these functions run.
// Kept out of the sanitizers' reach, whose runtime keeps state per thread.
#define GEARLOFT_SEARCH_PROCESS __attribute__((no_sanitize("address", "thread", "undefined")))

// A system call that writes nothing of the thread: the result, or -errno.
GEARLOFT_SEARCH_PROCESS inline long Sys(long n, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0, long f = 0)
{
#ifdef __x86_64__
    long r;
    register long r10 __asm__("r10") = d;
    register long r8 __asm__("r8") = e;
    register long r9 __asm__("r9") = f;
    __asm__ volatile("syscall"
                     : "=a"(r)
                     : "a"(n), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8), "r"(r9)
                     : "rcx", "r11", "memory");
    return r;
#else
    const long r = syscall(n, a, b, c, d, e, f);
    return r == -1 ? -errno : r;
#endif
}

GEARLOFT_SEARCH_PROCESS inline bool SysFailed(long r) { return r < 0 && r > -4096; }

// The engine's memory, asked for as the engine asks and given back as it
// frees: blocks of a file in memory of the run's own, mapped one by one,
// its pages released on free. Nothing is set aside beforehand. A search
// ended at any point leaves its blocks mapped; the run finds them by the
// file and unmaps them.
struct Memory {
    int fd = -1;
    unsigned long inode = 0;
    size_t next = 0; // file offset of the next block
    size_t size = 0; // file size
};

constexpr size_t BlockHeader = 16;
constexpr size_t PageSize = 4096;

GEARLOFT_SEARCH_PROCESS void* MemoryAllocate(size_t n, void* data)
{
    Memory* m = static_cast<Memory*>(data);
    if (n > m->size)
        return nullptr;
    const size_t size = (n + BlockHeader + PageSize - 1) & ~(PageSize - 1);
    if (size > m->size - m->next)
        return nullptr;
    const size_t offset = m->next;
    m->next += size;
    const long p = Sys(SYS_mmap, 0, long(size), PROT_READ | PROT_WRITE, MAP_SHARED, m->fd, long(offset));
    if (SysFailed(p))
        return nullptr;
    size_t* header = reinterpret_cast<size_t*>(p);
    header[0] = size;
    header[1] = offset;
    return reinterpret_cast<char*>(p) + BlockHeader;
}

GEARLOFT_SEARCH_PROCESS void MemoryFree(void* block, void* data)
{
    if (!block)
        return;
    const Memory* m = static_cast<const Memory*>(data);
    size_t* header = reinterpret_cast<size_t*>(static_cast<char*>(block) - BlockHeader);
    const size_t size = header[0];
    const size_t offset = header[1];
    Sys(SYS_munmap, long(header), long(size));
    Sys(SYS_fallocate, m->fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, long(offset), long(size));
}

// The engine's objects of one run, in its own memory. Freed by the engine
// when the search ended with its answer; otherwise the search may have
// stopped inside the engine, and every block still mapped goes.
class Engine {
public:
    Engine()
    {
        mMemory.fd = memfd_create("gearloft-search", MFD_CLOEXEC);
        if (mMemory.fd < 0)
            return;
        struct stat st;
        rlimit fileSize;
        // Sparse: only blocks in use hold pages. Within the file-size limit,
        // whose signal would otherwise end the program.
        size_t size = size_t(64) << 30;
        if (getrlimit(RLIMIT_FSIZE, &fileSize) == 0 && fileSize.rlim_cur != RLIM_INFINITY)
            size = std::min<size_t>(size, size_t(fileSize.rlim_cur) & ~(PageSize - 1));
        if (fstat(mMemory.fd, &st) != 0 || ftruncate(mMemory.fd, off_t(size)) != 0)
            return;
        mMemory.inode = st.st_ino;
        mMemory.size = size;
        general = pcre2_general_context_create_16(MemoryAllocate, MemoryFree, &mMemory);
    }
    ~Engine()
    {
        if (mWhole) {
            pcre2_match_context_free_16(context);
            pcre2_match_data_free_16(data);
            pcre2_general_context_free_16(general);
        } else {
            UnmapAll();
        }
        if (mMemory.fd >= 0)
            close(mMemory.fd);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    int Fd() const { return mMemory.fd; }
    // A search process uses the engine's objects from now on.
    void InUse() { mWhole = false; }
    // The search ended with its answer: the engine's objects are whole.
    void Whole() { mWhole = true; }

    pcre2_general_context_16* general = nullptr;
    pcre2_match_data_16* data = nullptr;
    pcre2_match_context_16* context = nullptr;

private:
    void UnmapAll() const
    {
        if (mMemory.inode == 0)
            return;
        FILE* maps = fopen("/proc/self/maps", "re");
        if (!maps)
            return;
        std::vector<std::pair<quintptr, quintptr>> ranges;
        char line[512];
        while (fgets(line, sizeof line, maps)) {
            unsigned long long start = 0, end = 0, offset = 0, inode = 0;
            char perms[8];
            unsigned major = 0, minor = 0;
            if (sscanf(line, "%llx-%llx %7s %llx %x:%x %llu", &start, &end, perms, &offset, &major, &minor, &inode) == 7
                && inode == mMemory.inode && strstr(line, "/memfd:gearloft-search"))
                ranges.emplace_back(quintptr(start), quintptr(end));
        }
        fclose(maps);
        for (const auto& [start, end] : ranges)
            munmap(reinterpret_cast<void*>(start), end - start);
    }

    Memory mMemory;
    bool mWhole = true;
};

// Binds every entry point of the engine's library now, as the dynamic
// linker would on first call. A search process that shares the program's
// memory must never bind one itself: the linker marks the calling thread's
// data while it binds, and a process killed then leaves the mark set for
// good (every later dlopen and thread start would wait for it).
#ifdef GEARLOFT_SHARED_SEARCH
bool BindEngine()
{
    Dl_info info;
    link_map* map = nullptr;
    if (!dladdr1(reinterpret_cast<void*>(&pcre2_match_16), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP)
        || !map || !map->l_ld)
        return false;
    const ElfW(Addr) base = map->l_addr;
    // The linker may have made the table's addresses absolute already.
    auto at = [base](ElfW(Addr) a) { return a >= base ? a : base + a; };
    const ElfW(Rela)* relocations = nullptr;
    size_t relocationBytes = 0;
    bool rela = true;
    const ElfW(Sym)* symbols = nullptr;
    const char* strings = nullptr;
    const ElfW(Half)* versions = nullptr;
    const ElfW(Verneed)* needed = nullptr;
    for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
        case DT_JMPREL:
            relocations = reinterpret_cast<const ElfW(Rela)*>(at(d->d_un.d_ptr));
            break;
        case DT_PLTRELSZ:
            relocationBytes = d->d_un.d_val;
            break;
        case DT_PLTREL:
            rela = d->d_un.d_val == DT_RELA;
            break;
        case DT_SYMTAB:
            symbols = reinterpret_cast<const ElfW(Sym)*>(at(d->d_un.d_ptr));
            break;
        case DT_STRTAB:
            strings = reinterpret_cast<const char*>(at(d->d_un.d_ptr));
            break;
        case DT_VERSYM:
            versions = reinterpret_cast<const ElfW(Half)*>(at(d->d_un.d_ptr));
            break;
        case DT_VERNEED:
            needed = reinterpret_cast<const ElfW(Verneed)*>(at(d->d_un.d_ptr));
            break;
        default:
            break;
        }
    }
    if (relocationBytes == 0)
        return true;
    if (!relocations || !rela || !symbols || !strings)
        return false;
    auto versionName = [&](ElfW(Half) index) -> const char* {
        for (const ElfW(Verneed)* n = needed; n;
             n = n->vn_next ? reinterpret_cast<const ElfW(Verneed)*>(reinterpret_cast<const char*>(n) + n->vn_next) : nullptr) {
            const char* a = reinterpret_cast<const char*>(n) + n->vn_aux;
            for (ElfW(Half) k = 0; k < n->vn_cnt; ++k) {
                const ElfW(Vernaux)* aux = reinterpret_cast<const ElfW(Vernaux)*>(a);
                if (aux->vna_other == index)
                    return strings + aux->vna_name;
                a += aux->vna_next;
            }
        }
        return nullptr;
    };
    for (size_t k = 0; k < relocationBytes / sizeof(ElfW(Rela)); ++k) {
        const ElfW(Rela)& r = relocations[k];
        const auto type = ELF64_R_TYPE(r.r_info);
        if (type == R_X86_64_IRELATIVE)
            continue; // bound when the library was loaded
        if (type != R_X86_64_JUMP_SLOT)
            return false;
        const size_t index = ELF64_R_SYM(r.r_info);
        const char* name = strings + symbols[index].st_name;
        const ElfW(Half) v = versions ? ElfW(Half)(versions[index] & 0x7fff) : 0;
        const char* version = v > 1 ? versionName(v) : nullptr;
        // The linker's lookup takes the first definition in the global
        // scope, an unversioned one (an interposer) included, which dlsym
        // gives; where the version asked for names another, this is not
        // the same lookup, and the search does not share the memory.
        void* value = dlsym(RTLD_DEFAULT, name);
        if (!value || (version && dlvsym(RTLD_DEFAULT, name, version) != value))
            return false;
        void** slot = reinterpret_cast<void**>(base + r.r_offset);
        if (__atomic_load_n(slot, __ATOMIC_RELAXED) != value)
            __atomic_store_n(slot, value, __ATOMIC_RELAXED);
    }
    return true;
}

bool EngineBound()
{
    static const bool bound = BindEngine();
    return bound;
}
#endif

struct Search {
    int fd;
    int memoryFd;
    const pcre2_code_16* code;
    pcre2_match_data_16* data;
    pcre2_match_context_16* context;
    const PCRE2_SIZE* ov;
    PCRE2_SPTR16 subject;
    PCRE2_SIZE length;
    size_t listedWords;            // a listed match
    const int* named;              // groups an unlisted match sends
    size_t namedCount;
    bool crlf;                     // the newline convention keeps CR LF whole
    PCRE2_SIZE* buffer;            // room for one listed match at least
    size_t capacity;
    long parent;
    int (*match)(const pcre2_code_16*, PCRE2_SPTR16, PCRE2_SIZE, PCRE2_SIZE, uint32_t, pcre2_match_data_16*,
                 pcre2_match_context_16*);
};

GEARLOFT_SEARCH_PROCESS [[noreturn]] void Exit(int code)
{
    for (;;)
        Sys(SYS_exit_group, code);
}

// Writes words to the pipe; a run that has gone ends the process.
GEARLOFT_SEARCH_PROCESS void Send(const Search& s, const PCRE2_SIZE* from, size_t words)
{
    const char* p = reinterpret_cast<const char*>(from);
    size_t n = words * sizeof(PCRE2_SIZE);
    while (n > 0) {
        const long w = Sys(SYS_write, s.fd, long(p), long(n));
        if (w <= 0)
            Exit(1);
        p += w;
        n -= size_t(w);
    }
}

// The search process: the plain loop over the whole text. Its signals are
// blocked from the start (the caller blocks them around its creation).
GEARLOFT_SEARCH_PROCESS int SearchMain(void* arg)
{
    const Search& s = *static_cast<const Search*>(arg);
    // Ends with the thread that started it, should that end first.
    Sys(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL);
    if (Sys(SYS_getppid) != s.parent)
        Exit(1);
    // It holds none of the program's files but its pipe and its memory: a
    // socket or pipe the program closes meanwhile closes at once.
    const int low = s.fd < s.memoryFd ? s.fd : s.memoryFd;
    const int high = s.fd < s.memoryFd ? s.memoryFd : s.fd;
    if (low > 0)
        Sys(SYS_close_range, 0, low - 1, 0);
    if (high > low + 1)
        Sys(SYS_close_range, low + 1, high - 1, 0);
    Sys(SYS_close_range, high + 1, long(~0u), 0);
    size_t used = 0;
    const PCRE2_SIZE* ov = s.ov;
    PCRE2_SIZE offset = 0;
    quint32 flags = 0;
    // The first call checks the whole text; only then may the others skip it.
    quint32 checked = 0;
    int found = 0;
    int rc;
    for (;;) {
        rc = s.match(s.code, s.subject, s.length, offset, flags | checked, s.data, s.context);
        checked = PCRE2_NO_UTF_CHECK;
        if (rc == PCRE2_ERROR_NOMATCH && flags != 0) {
            // No non-empty match where the empty one was: one character on,
            // a pair or a CR LF kept whole being one.
            ++offset;
            if (offset < s.length
                && ((s.subject[offset] & 0xFC00) == 0xDC00
                    || (s.crlf && s.subject[offset - 1] == u'\r' && s.subject[offset] == u'\n')))
                ++offset;
            flags = 0;
            continue;
        }
        if (rc < 0)
            break;
        if (found < MaxListed) {
            // Straight from the engine's offsets, after what is buffered.
            ++found;
            Send(s, s.buffer, used);
            used = 0;
            Send(s, ov, s.listedWords);
        } else {
            if (used + s.listedWords > s.capacity) {
                Send(s, s.buffer, used);
                used = 0;
            }
            s.buffer[used++] = ov[0];
            s.buffer[used++] = ov[1];
            for (size_t k = 0; k < s.namedCount; ++k) {
                s.buffer[used++] = ov[2 * s.named[k]];
                s.buffer[used++] = ov[2 * s.named[k] + 1];
            }
        }
        if (ov[1] == ov[0]) {
            if (ov[1] >= s.length) {
                rc = PCRE2_ERROR_NOMATCH;
                break;
            }
            flags = PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
        } else {
            flags = 0;
        }
        offset = ov[1];
    }
    if (used + 2 > s.capacity) {
        Send(s, s.buffer, used);
        used = 0;
    }
    s.buffer[used++] = EndMark;
    s.buffer[used++] = PCRE2_SIZE(qint64(rc));
    Send(s, s.buffer, used);
    Exit(0);
}

// The search process's stack, above a guard that no access passes; address
// space only, its pages come as they are used.
constexpr size_t StackSize = size_t(1) << 20;
constexpr size_t StackGuard = size_t(64) << 10;

class Stack {
public:
    explicit Stack(bool wanted)
    {
#ifdef GEARLOFT_SHARED_SEARCH
        if (!wanted)
            return;
        void* p = mmap(nullptr, StackGuard + StackSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
        if (p == MAP_FAILED)
            return;
        mBase = static_cast<char*>(p);
        mprotect(mBase, StackGuard, PROT_NONE);
#else
        (void)wanted;
#endif
    }
    ~Stack()
    {
        if (mBase)
            munmap(mBase, StackGuard + StackSize);
    }
    Stack(const Stack&) = delete;
    Stack& operator=(const Stack&) = delete;
    char* Top() const { return mBase ? mBase + StackGuard + StackSize : nullptr; }

private:
    char* mBase = nullptr;
};

// Starts the search process with every signal blocked, so that no handler
// of the program ever runs in it: in the program's memory on its own stack
// where it can share it, else as a copy of the program.
pid_t StartSearch(Search& search, const Stack& stack)
{
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pid_t pid;
#ifdef GEARLOFT_SHARED_SEARCH
    if (stack.Top()) {
        pid = clone(SearchMain, stack.Top(), CLONE_VM | SIGCHLD, &search);
    } else
#endif
    {
        (void)stack;
#ifdef GEARLOFT_THREAD_SANITIZER
        // The sanitizer's own fork leaves its runtime usable in the copy.
        pid = fork();
#else
        // No fork handlers, no waiting for malloc's locks: the copy only
        // searches.
        pid = _Fork();
#endif
        if (pid == 0)
            SearchMain(&search);
    }
    const int error = errno;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = error;
    return pid;
}

// The search process seen from the calling thread: ended and reaped when
// the run no longer needs it, whatever it was doing, and so before the
// memory it uses is freed.
class Child {
public:
    Child(pid_t pid, int fd) : mPid(pid), mFd(fd) {}
    ~Child()
    {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            Reap(0);
        }
        close(mFd);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    int Fd() const { return mFd; }
    // True once the process has ended (it is then reaped).
    bool Ended()
    {
        if (mPid > 0)
            Reap(WNOHANG);
        return mPid <= 0;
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

    pid_t mPid;
    int mFd;
};

} // namespace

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
    // The dialect and switches of QRegularExpression: UTF, and the three options.
    quint32 options = PCRE2_UTF;
    if (o.ignoreCase)
        options |= PCRE2_CASELESS;
    if (o.dotAll)
        options |= PCRE2_DOTALL;
    if (o.multiline)
        options |= PCRE2_MULTILINE;
    int code = 0;
    PCRE2_SIZE errorOffset = 0;
    const std::unique_ptr<pcre2_code_16, CodeFree> re(pcre2_compile_16(
        reinterpret_cast<PCRE2_SPTR16>(pattern.utf16()), PCRE2_SIZE(pattern.size()), options, &code, &errorOffset, nullptr));
    if (!re)
        return error(QStringLiteral("Invalid pattern: ") + EngineMessage(code));
    // Where the JIT cannot take a pattern the interpreter runs it, as in any
    // plain search.
    pcre2_jit_compile_16(re.get(), PCRE2_JIT_COMPLETE);
    quint32 groupsInfo = 0;
    pcre2_pattern_info_16(re.get(), PCRE2_INFO_CAPTURECOUNT, &groupsInfo);
    const int groups = int(groupsInfo);
    quint32 newline = 0;
    pcre2_pattern_info_16(re.get(), PCRE2_INFO_NEWLINE, &newline);
    const bool crlf = newline == PCRE2_NEWLINE_CRLF || newline == PCRE2_NEWLINE_ANY || newline == PCRE2_NEWLINE_ANYCRLF;

    Engine engine;
    if (engine.general) {
        engine.data = pcre2_match_data_create_from_pattern_16(re.get(), engine.general);
        engine.context = pcre2_match_context_create_16(engine.general);
    }
    pcre2_match_context_16* const context = engine.context;
    const std::unique_ptr<pcre2_jit_stack_16, JitStackFree> stack(
        pcre2_jit_stack_create_16(JitStackMin, JitStackMax, nullptr));
    if (!engine.data || !context || !stack)
        return error(Failed(QStringLiteral("out of memory.")));
    pcre2_set_match_limit_16(context, MatchLimit);
    pcre2_set_depth_limit_16(context, DepthLimit);
    pcre2_set_heap_limit_16(context, HeapLimitKiB);
    pcre2_jit_stack_assign_16(context, nullptr, stack.get());

    const Replacement replace(replacement, groups);
    const std::vector<int> named = replace.Groups();
    const size_t listedWords = 2 * size_t(groups + 1);
    const size_t otherWords = 2 + 2 * named.size();
    // Everything the search process uses exists before it starts, left
    // uninitialised: a page is touched only when used.
    const size_t outWords = std::max<size_t>(size_t(1) << 12, listedWords + 2);
    const std::unique_ptr<PCRE2_SIZE[]> outBuffer(new PCRE2_SIZE[outWords]);

    if (cancelled()) {
        r.cancelled = true;
        return r;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return error(SystemError("the search could not be started", errno));
    // Fewer round trips for searches with many matches; the default works too.
    fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
#ifdef GEARLOFT_SHARED_SEARCH
    const Stack processStack(EngineBound());
#else
    const Stack processStack(false);
#endif
    Search search{fds[1], engine.Fd(), re.get(), engine.data, context, pcre2_get_ovector_pointer_16(engine.data),
                  reinterpret_cast<PCRE2_SPTR16>(text.utf16()), PCRE2_SIZE(text.size()), listedWords, named.data(),
                  named.size(), crlf, outBuffer.get(), outWords, long(getpid()), pcre2_match_16};
    const pid_t pid = StartSearch(search, processStack);
    const int startError = errno;
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return error(SystemError("the search could not be started", startError));
    }
    engine.InUse();
    Child child(pid, fds[0]);
    fcntl(child.Fd(), F_SETFL, fcntl(child.Fd(), F_GETFL) | O_NONBLOCK);
    if (o.started)
        o.started(qint64(pid));

    const QChar* subject = text.constData();
    const char16_t* const subject16 = reinterpret_cast<const char16_t*>(subject);
    const PCRE2_SIZE length = PCRE2_SIZE(text.size());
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
    // False when the replaced text would pass its bound.
    auto take = [&]() {
        const PCRE2_SIZE start = ov[0];
        const PCRE2_SIZE end = ov[1];
        if (r.count < MaxListed) {
            ++r.count;
            const QStringView w(subject + start, qsizetype(end - start));
            const qsizetype cpStart = pos.ToCodePoint(qsizetype(start));
            const qsizetype cpEnd = cpStart + UnicodeUtil::CodePointCount(w);
            if (!list.isEmpty())
                list += QLatin1Char('\n');
            list += QLatin1Char('#') + QString::number(r.count) + QStringLiteral("  [") + QString::number(cpStart)
                + QLatin1Char('-') + QString::number(cpEnd) + QStringLiteral("]  ");
            list += w;
            if (!w.isEmpty())
                r.highlights.push_back({qsizetype(start), w.size(), false});
            for (int g = 1; g <= groups; ++g) {
                list += QStringLiteral("\n      group ") + QString::number(g) + QStringLiteral(": ");
                if (ov[2 * g] == PCRE2_UNSET)
                    continue;
                const QStringView gv(subject + ov[2 * g], qsizetype(ov[2 * g + 1] - ov[2 * g]));
                list += gv;
                if (!gv.isEmpty())
                    r.highlights.push_back({qsizetype(ov[2 * g]), gv.size(), true});
            }
        }
        if (++total == 1)
            out.emplace(text.size() + 64);
        const qsizetype size = replace.Length(ov.data());
        const qsizetype grown = qsizetype(start > copied ? start - copied : 0) + size;
        if (out->Used() + grown > MaxReplacedChars)
            return false;
        // \K can put a match's start after its end; nothing is copied twice.
        if (start > copied)
            out->Put(subject16 + copied, qsizetype(start - copied));
        out->Done(replace.Write(out->Room(size), subject16, ov.data()));
        copied = std::max(copied, end);
        return true;
    };

    // Room for a read and an unfinished match, made after the search
    // process: pages it shares with the program would be copied on writing.
    const size_t inWords = std::max<size_t>(size_t(1) << 17, 2 * (listedWords + 2));
    const std::unique_ptr<PCRE2_SIZE[]> in(new PCRE2_SIZE[inWords]);
    // Read what the search sends and use each match as it comes, so that
    // what the run keeps stays within its bounds however many matches there
    // are; between reads, and every few milliseconds while it sends nothing,
    // look at the cancel flag.
    char* const bytes = reinterpret_cast<char*>(in.get());
    const size_t room = inWords * sizeof(PCRE2_SIZE);
    size_t held = 0;
    bool ended = false;
    bool gone = false;
    int rc = 0;
    while (!ended) {
        if (cancelled()) {
            Result c;
            c.cancelled = true;
            return c;
        }
        const ssize_t n = read(child.Fd(), bytes + held, room - held);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            if (gone)
                return error(Failed(QStringLiteral("the search ended without an answer.")));
            // The end of the pipe may not show (a process started meanwhile
            // elsewhere holds it too), so the process itself is looked at;
            // once it has ended, all it wrote is in the pipe.
            pollfd p{child.Fd(), POLLIN, 0};
            if (poll(&p, 1, 10) == 0 && child.Ended())
                gone = true;
            continue;
        }
        if (n < 0)
            return error(SystemError("the search could not be read", errno));
        if (n == 0)
            return error(Failed(QStringLiteral("the search ended without an answer.")));
        held += size_t(n);
        const size_t words = held / sizeof(PCRE2_SIZE);
        size_t at = 0;
        while (at < words) {
            if (in[at] == EndMark) {
                if (at + 2 > words)
                    break;
                rc = int(qint64(in[at + 1]));
                ended = true;
                // A copy of the program wrote the engine's objects in blocks
                // it shares with it, pointing to blocks of its own: those are
                // unmapped, never freed through the engine.
                if (processStack.Top())
                    engine.Whole();
                at += 2;
                break;
            }
            if (total < MaxListed) {
                if (at + listedWords > words)
                    break;
                std::copy_n(in.get() + at, listedWords, ov.data());
                at += listedWords;
            } else {
                if (at + otherWords > words)
                    break;
                ov[0] = in[at];
                ov[1] = in[at + 1];
                for (size_t k = 0; k < named.size(); ++k) {
                    ov[2 * named[k]] = in[at + 2 + 2 * k];
                    ov[2 * named[k] + 1] = in[at + 3 + 2 * k];
                }
                at += otherWords;
            }
            if (!take())
                return error(tooLarge);
        }
        held -= at * sizeof(PCRE2_SIZE);
        memmove(bytes, bytes + at * sizeof(PCRE2_SIZE), held);
    }

    if (rc != PCRE2_ERROR_NOMATCH) {
        // Never a partial result: the whole run gives way to the message.
        if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT)
            return error(Failure());
        return error(Failed(EngineMessage(rc)));
    }
    const qsizetype rest = qsizetype(length - copied);
    if ((total == 0 ? 0 : out->Used()) + rest > MaxReplacedChars)
        return error(tooLarge);
    r.matches = list;
    if (total == 0) {
        // Nothing replaced: the text itself, shared rather than copied.
        r.replaced = text;
    } else {
        out->Put(subject16 + copied, rest);
        r.replaced = out->Take();
    }
    if (r.count == 0) {
        r.status = QStringLiteral("No matches.");
    } else {
        r.status = Gearloft::FormatCount(r.count) + (r.count == 1 ? QStringLiteral(" match.") : QStringLiteral(" matches."));
        if (r.count >= MaxListed)
            r.status += QStringLiteral(" (Showing the first ") + Gearloft::FormatCount(MaxListed) + QStringLiteral(".)");
    }
    return r;
}

} // namespace RegExpRun
