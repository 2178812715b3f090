#pragma once
// What the program and the RegExp Tester's search program say to each
// other. Once started, the search program writes its Greeting on
// descriptor 4 (a pipe): GreetingMark and the Exchange it speaks; the
// program checks it before the first search. The program sends a request
// on the search program's descriptor 3 (a socket): a Request, the groups an
// unlisted match sends (int32 each), then the pattern (UTF-16). The search
// program checks it and answers on descriptor 4 in words of PCRE2_SIZE:
// TakenMark and the request's serial once it has the whole request; for
// each match its start and end, then the start and end of every group for
// the first MaxListed matches and of the named groups for the others; after
// the last match EndMark and its last answer: the engine's (no match, or
// its error), or, above zero, the errno of a failure to reach the text. The
// text is in a shared memory segment of the program's (System V), mapped
// read-only by the search program.
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include <unistd.h>

namespace RegExpSearchWire {

inline constexpr int RequestFd = 3;
inline constexpr int AnswerFd = 4;
// Changes whenever anything either side says changes, so that a search
// program of another build is known before it is asked anything.
inline constexpr uint64_t Exchange = 2;
inline constexpr uint32_t Magic = 0x67727832;
inline constexpr size_t GreetingMark = 0x67726c7872787367;
inline constexpr size_t TakenMark = 0x67726c7874616b6e;
inline constexpr int MaxListed = 500;
inline constexpr size_t EndMark = ~size_t(0);
// The largest errno an answer may carry.
inline constexpr long long MaxErrno = 4095;

struct Greeting {
    size_t mark = GreetingMark;
    size_t exchange = Exchange;
};

struct Request {
    uint32_t magic = Magic;
    uint32_t options = 0;      // PCRE2 compile options
    uint64_t exchange = Exchange;
    uint64_t serial = 0;       // echoed after TakenMark
    int64_t segment = -1;      // the text's segment, -1: none (empty text)
    uint64_t length = 0;       // the text, in UTF-16 units
    uint64_t version = 0;      // changes whenever the segment's text does
    uint32_t patternUnits = 0;
    uint32_t listedWords = 0;  // words of a listed match: 2 per group and the match
    uint32_t namedCount = 0;
    uint32_t matchLimit = 0;
    uint32_t depthLimit = 0;
    uint32_t heapLimitKiB = 0;
    uint32_t jitStackMin = 0;
    uint32_t jitStackMax = 0;
};

// Whole reads and writes on the exchange's descriptors; false once the
// other side has gone.
inline bool ReadAll(int fd, void* to, size_t n)
{
    char* p = static_cast<char*>(to);
    while (n > 0) {
        const ssize_t r = read(fd, p, n);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

inline bool WriteAll(int fd, const void* from, size_t n)
{
    const char* p = static_cast<const char*>(from);
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

} // namespace RegExpSearchWire
