// A search program that answers wrongly, for the RegExp tests: what it
// says is chosen by the name it is started under (a link to it).
#include "tools/text/RegExpSearchWire.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace RegExpSearchWire;

void Send(const std::vector<size_t>& words)
{
    if (!WriteAll(AnswerFd, words.data(), words.size() * sizeof(size_t)))
        _exit(1);
}

// Until the program closes the socket (or ends this process).
[[noreturn]] void WaitForTheEnd()
{
    char c;
    for (ssize_t r; (r = read(RequestFd, &c, 1)) != 0;) {
        if (r < 0 && errno != EINTR)
            break;
    }
    _exit(0);
}

} // namespace

int main(int, char** argv)
{
    signal(SIGPIPE, SIG_IGN);
    std::string name = argv[0];
    name = name.substr(name.rfind('/') + 1);
    constexpr size_t Far = size_t(1) << 40;

    if (name == "silent-exit")
        return 0;
    if (name == "wrong-exchange")
        Send({GreetingMark, Exchange + 1});
    else if (name == "random-greeting")
        Send({0x1234, 0x5678});
    else
        Send({GreetingMark, Exchange});

    Request q;
    if (!ReadAll(RequestFd, &q, sizeof q))
        return 0;
    std::vector<int32_t> named(q.namedCount > 64 ? 0 : q.namedCount);
    std::u16string pattern(q.patternUnits, u'\0');
    if (!ReadAll(RequestFd, named.data(), named.size() * sizeof(int32_t))
        || !ReadAll(RequestFd, pattern.data(), pattern.size() * sizeof(char16_t)))
        return 0;
    const size_t length = q.length;
    const size_t groups = q.listedWords / 2 - 1;
    Send({TakenMark, name == "wrong-serial" ? size_t(q.serial + 1) : size_t(q.serial)});

    // A listed match at [s, e], every group the same (or at [gs, ge]).
    auto listed = [&](size_t s, size_t e, size_t gs, size_t ge) {
        std::vector<size_t> w{s, e};
        for (size_t g = 0; g < groups; ++g) {
            w.push_back(gs);
            w.push_back(ge);
        }
        return w;
    };
    auto then = [](std::vector<size_t> a, const std::vector<size_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<size_t> end{EndMark, size_t(-1)}; // no more matches
    if (name == "far")
        Send(then(listed(Far, Far + 1, Far, Far + 1), end));
    else if (name == "past-end")
        Send(then(listed(0, length + 20000, 0, 1), end));
    else if (name == "group-past")
        Send(then(listed(0, 1, length + 5, length + 6), end));
    else if (name == "start-after-end")
        Send(then(listed(3, 1, EndMark, EndMark), end));
    else if (name == "half-unset-group")
        Send(then(listed(0, 1, EndMark, 1), end));
    else if (name == "backwards")
        Send(then(then(listed(5, 6, 5, 6), listed(2, 3, 2, 3)), end));
    else if (name == "empty-again") {
        // The same empty match again and again: never an end.
        for (;;)
            Send(listed(0, 0, 0, 0));
    } else if (name == "late-group-past") {
        // Listed matches, then unlisted ones whose named group leaves the text.
        std::vector<size_t> w;
        for (size_t k = 0; k < 600; ++k) {
            if (k < size_t(MaxListed)) {
                w = then(w, listed(k, k + 1, k, k + 1));
                continue;
            }
            w.push_back(k);
            w.push_back(k + 1);
            for (size_t n = 0; n < named.size(); ++n) {
                w.push_back(k == 550 ? length : k);
                w.push_back(k == 550 ? Far : k + 1);
            }
        }
        Send(then(w, end));
    } else if (name == "odd-end")
        Send(then(listed(0, 1, 0, 1), {EndMark, Far}));
    else if (name == "after-end")
        Send(then(then(listed(0, 1, 0, 1), end), {7, 8}));
    else if (name == "random") {
        std::mt19937_64 random(82);
        std::vector<size_t> w(4096);
        for (size_t& x : w)
            x = random();
        Send(w);
    }
    WaitForTheEnd();
}
