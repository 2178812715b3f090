#pragma once
// One run of the RegExp Tester: matches with their groups, highlight ranges,
// the replaced text and the status, without widgets.
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <vector>

namespace RegExpRun {

inline constexpr int MaxListed = 500;
// The replaced text stops at this many UTF-16 units (about 100 MB of ASCII):
// a short match with a long replacement could otherwise grow without end.
inline constexpr qsizetype MaxReplacedChars = 104857600;
// Backtracking steps one attempt may take before PCRE2 gives up; keeps a
// pathological pattern from freezing the tool.
inline constexpr int MatchLimit = 2000000;
inline constexpr int DepthLimit = 10000;
inline constexpr int HeapLimitKiB = 256 * 1024;
// Attempts add up (n starts of an n-step attempt are n^2 steps): the whole
// search, all attempts together, gets a time budget of BudgetBaseMs plus
// BudgetPerMillionMs per million characters of text (2.9 s at the 50 MB
// limit), read from the tick clock (Ticks) while the engine works. Past it
// the run ends with an error and no partial result. Real searches need a
// small part of it: PCRE2's JIT scans tens of megabytes a second at the least.
inline constexpr int BudgetBaseMs = 250;
inline constexpr int BudgetPerMillionMs = 50;
// How a search is cut so that no engine call runs long unwatched: the plain
// pattern runs in slices of at most SliceLimit start positions, each call
// seeing only Window characters past its slice and allowing FastSteps
// backtracking steps an attempt. An attempt that needs more steps gets four
// times as many, on a quarter of the slice, while calls stay quick (then it
// is watched: a callout before every item); one that needs more text runs
// in complete calls that grow while they stay quick.
inline constexpr int FastSteps = 256;
inline constexpr int SliceLimit = 512;
inline constexpr int Window = 16384;
// With back references one step may compare a group as long as the text a
// call sees, so the steps alone do not bound a call: each fast call keeps
// starts x steps x characters seen within RefWork (a few milliseconds of
// comparing at the worst; a character compared without case counts 64),
// and an attempt that needs more is watched. Such a search starts with
// fewer steps, and a window cut to leave its slices room under the bound.
inline constexpr int RefWork = 1 << 25;
qint64 BudgetMs(qsizetype textLength);

struct Options {
    bool ignoreCase = false;
    bool multiline = false;
    bool dotAll = false;
    // Time budget of the whole search; 0 takes BudgetMs(text length).
    qint64 budgetMs = 0;
    // How the search is cut (tests shrink them to reach every seam);
    // fastSteps 0 watches every search item by item.
    int fastSteps = FastSteps;
    int sliceLimit = SliceLimit;
    int window = Window;
    // Steps past which an attempt of the fast path is watched; at
    // MatchLimit it ends the run with the engine's error instead.
    int fastStepsCap = MatchLimit;
    // Bound of a fast call where the pattern has back references (above).
    int refWork = RefWork;
    // An engine call that took this long is slow (its attempt is watched
    // rather than given more steps); a call of a search that must start
    // where the whole-text search starts (see Run) is long past
    // longCallMs, and the rest of that search is watched. Tests set 0 to
    // take the watched side at every choice, or a large value to never.
    int slowCallMs = 8;
    int longCallMs = 100;
};

// A range of the test text to colour, in UTF-16 units (what a QTextDocument
// counts). Groups come after their match.
struct Highlight {
    qsizetype start = 0;
    qsizetype length = 0;
    bool group = false;
};

struct Result {
    QString matches;   // the match list
    QString replaced;  // the test text with every match replaced
    QString status;
    bool isError = false;
    int count = 0;     // listed matches (at most MaxListed)
    std::vector<Highlight> highlights;
    bool cancelled = false;
};

// Runs pattern over text. cancel, when given, is polled between engine calls
// and at every callout, and stops a search at once (the result is empty and
// marked cancelled).
Result Run(const QString& pattern, const QString& replacement, const QString& text, const Options& options,
           const std::atomic<bool>* cancel = nullptr);

QString SamplePattern();
QString SampleReplacement();
QString SampleText();
QString EmptyPrompt();

} // namespace RegExpRun
