// The RegExp Tester's search program. The program starts it and sends it
// searches one at a time; it runs each as the plain loop over the whole
// text, in an address space of its own, so that the program can end it at
// any instant (a cancel) and the kernel takes back all it held. It ends by
// itself once the program has gone, even in the middle of a search.
#include "tools/text/RegExpSearchWire.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

namespace {

using namespace RegExpSearchWire;

// A program that no longer reads has gone: this process ends.
void Send(const size_t* from, size_t words)
{
    if (!WriteAll(AnswerFd, from, words * sizeof(size_t)))
        _exit(1);
}

// The request socket closes when the program ends, however it ends.
void WatchProgram()
{
    pollfd p{RequestFd, POLLRDHUP, 0};
    for (;;) {
        if (poll(&p, 1, -1) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)))
            _exit(0);
    }
}

// The text's segment, kept attached between searches of the same text.
struct Text {
    int64_t id = -1;
    const char16_t* base = nullptr;
    size_t units = 0; // what the segment can hold
    // The version of its text that the engine found to be valid UTF-16: a
    // new search of it need not check it again.
    uint64_t valid = 0;

    // 0, or the errno of the failure.
    int Attach(const Request& q)
    {
        if (q.segment != id) {
            if (base)
                shmdt(base);
            base = nullptr;
            id = -1;
            units = 0;
            valid = 0;
            if (q.segment < 0)
                return 0;
            shmid_ds about{};
            if (shmctl(int(q.segment), IPC_STAT, &about) != 0)
                return errno;
            void* p = shmat(int(q.segment), nullptr, SHM_RDONLY);
            if (p == reinterpret_cast<void*>(-1))
                return errno;
            base = static_cast<const char16_t*>(p);
            id = q.segment;
            units = about.shm_segsz / sizeof(char16_t);
            if (q.length <= units) {
                // The pages in one go rather than one fault at a time.
                madvise(p, size_t(q.length) * sizeof(char16_t), MADV_POPULATE_READ);
            }
        }
        // Never a text longer than its segment: it would be read past the end.
        return q.segment >= 0 && q.length > units ? EINVAL : 0;
    }
};

void Finish(std::vector<size_t>& buffer, size_t& used, long long rc)
{
    if (used + 2 > buffer.size()) {
        Send(buffer.data(), used);
        used = 0;
    }
    buffer[used++] = EndMark;
    buffer[used++] = size_t(rc);
    Send(buffer.data(), used);
    used = 0;
}

void Search(const Request& q, const std::vector<int32_t>& named, const std::u16string& pattern, Text& text,
            std::vector<size_t>& buffer)
{
    size_t used = 0;
    if (const int e = text.Attach(q)) {
        Finish(buffer, used, e);
        return;
    }
    static const char16_t none[1] = {0};
    const PCRE2_SPTR16 subject = reinterpret_cast<PCRE2_SPTR16>(text.base ? text.base : none);
    const PCRE2_SIZE length = PCRE2_SIZE(text.base ? q.length : 0);
    int code = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code_16* re = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern.data()), pattern.size(), q.options,
                                         &code, &errorOffset, nullptr);
    if (!re) {
        Finish(buffer, used, code);
        return;
    }
    // Where the JIT cannot take a pattern the interpreter runs it, as in any
    // plain search.
    pcre2_jit_compile_16(re, PCRE2_JIT_COMPLETE);
    uint32_t groups = 0;
    pcre2_pattern_info_16(re, PCRE2_INFO_CAPTURECOUNT, &groups);
    uint32_t newline = 0;
    pcre2_pattern_info_16(re, PCRE2_INFO_NEWLINE, &newline);
    const bool crlf = newline == PCRE2_NEWLINE_CRLF || newline == PCRE2_NEWLINE_ANY || newline == PCRE2_NEWLINE_ANYCRLF;
    pcre2_match_data_16* data = pcre2_match_data_create_from_pattern_16(re, nullptr);
    pcre2_match_context_16* context = pcre2_match_context_create_16(nullptr);
    pcre2_jit_stack_16* stack = pcre2_jit_stack_create_16(q.jitStackMin, q.jitStackMax, nullptr);
    if (!data || !context || !stack || 2 * size_t(groups + 1) != q.listedWords) {
        Finish(buffer, used, PCRE2_ERROR_NOMEMORY);
    } else {
        pcre2_set_match_limit_16(context, q.matchLimit);
        pcre2_set_depth_limit_16(context, q.depthLimit);
        pcre2_set_heap_limit_16(context, q.heapLimitKiB);
        pcre2_jit_stack_assign_16(context, nullptr, stack);
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer_16(data);
        PCRE2_SIZE offset = 0;
        uint32_t flags = 0;
        // The first call checks the whole text, unless an earlier search
        // checked this same text; only then may the others skip it.
        const bool known = q.version != 0 && text.valid == q.version;
        uint32_t checked = known ? PCRE2_NO_UTF_CHECK : 0;
        int found = 0;
        int rc;
        for (;;) {
            rc = pcre2_match_16(re, subject, length, offset, flags | checked, data, context);
            if (checked == 0) {
                checked = PCRE2_NO_UTF_CHECK;
                // Past the check, whatever the answer, unless it was the
                // check's own.
                text.valid = rc <= PCRE2_ERROR_UTF16_ERR1 && rc >= PCRE2_ERROR_UTF16_ERR3 ? 0 : q.version;
            }
            if (rc == PCRE2_ERROR_NOMATCH && flags != 0) {
                // No non-empty match where the empty one was: one character
                // on, a pair or a CR LF kept whole being one.
                ++offset;
                if (offset < length
                    && ((subject[offset] & 0xFC00) == 0xDC00
                        || (crlf && subject[offset - 1] == u'\r' && subject[offset] == u'\n')))
                    ++offset;
                flags = 0;
                continue;
            }
            if (rc < 0)
                break;
            if (found < MaxListed) {
                // Straight from the engine's offsets, after what is buffered.
                ++found;
                Send(buffer.data(), used);
                used = 0;
                Send(ov, q.listedWords);
            } else {
                if (used + q.listedWords > buffer.size()) {
                    Send(buffer.data(), used);
                    used = 0;
                }
                buffer[used++] = ov[0];
                buffer[used++] = ov[1];
                for (int32_t g : named) {
                    buffer[used++] = ov[2 * g];
                    buffer[used++] = ov[2 * g + 1];
                }
            }
            if (ov[1] == ov[0]) {
                if (ov[1] >= length) {
                    rc = PCRE2_ERROR_NOMATCH;
                    break;
                }
                flags = PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
            } else {
                flags = 0;
            }
            offset = ov[1];
        }
        Finish(buffer, used, rc);
    }
    pcre2_jit_stack_free_16(stack);
    pcre2_match_context_free_16(context);
    pcre2_match_data_free_16(data);
    pcre2_code_free_16(re);
}

} // namespace

int main()
{
    signal(SIGPIPE, SIG_IGN);
    std::thread(WatchProgram).detach();
    // First the exchange this program speaks, which the program checks.
    const Greeting hello;
    static_assert(sizeof hello % sizeof(size_t) == 0);
    Send(reinterpret_cast<const size_t*>(&hello), sizeof hello / sizeof(size_t));
    Text text;
    std::vector<size_t> buffer;
    for (;;) {
        Request q;
        if (!ReadAll(RequestFd, &q, sizeof q))
            return 0;
        // A request of another exchange is not read any further.
        if (q.magic != Magic || q.exchange != Exchange || q.namedCount > 65536 || q.listedWords < 2
            || q.listedWords > 2 * 65536)
            return 1;
        std::vector<int32_t> named(q.namedCount);
        std::u16string pattern(q.patternUnits, u'\0');
        if (!ReadAll(RequestFd, named.data(), named.size() * sizeof(int32_t))
            || !ReadAll(RequestFd, pattern.data(), pattern.size() * sizeof(char16_t)))
            return 0;
        for (int32_t g : named) {
            if (g < 1 || size_t(g) >= q.listedWords / 2)
                return 1;
        }
        buffer.resize(std::max<size_t>(size_t(1) << 15, q.listedWords + 2));
        // Taken: from here on an end of this process is the search's.
        const size_t taken[2] = {TakenMark, size_t(q.serial)};
        Send(taken, 2);
        Search(q, named, pattern, text, buffer);
    }
}
