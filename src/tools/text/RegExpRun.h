#pragma once
// One run of the RegExp Tester: matches with their groups, highlight ranges,
// the replaced text and the status, without widgets.
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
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
// search, all engine calls together, gets a budget of work counted by the
// run itself (start positions tried, backtracking steps allowed, characters
// seen, and for watched calls every item the engine runs), BudgetBase plus
// BudgetPerChar for each character of text. Past it the run ends with an
// error and no partial result. Nothing of a run reads a clock, so the same
// input gives the same outcome on every machine at any load.
inline constexpr quint64 BudgetBase = quint64(1) << 29;
inline constexpr quint64 BudgetPerChar = 256;
quint64 Budget(qsizetype textLength);
// How a search is cut so that no engine call runs long unwatched: the plain
// pattern runs in slices of at most SliceLimit start positions, each call
// seeing only Window characters past its slice and allowing FastSteps
// backtracking steps an attempt. An attempt that needs more steps gets four
// times as many, on a quarter of the slice, up to fastStepsCap (then it is
// watched: a callout before every item); one that needs more text runs in
// complete calls whose starts times the text they see stay bounded.
inline constexpr int FastSteps = 256;
inline constexpr int FastStepsCap = 1024;
inline constexpr int SliceLimit = 4096;
inline constexpr int Window = 16384;
// With back references one step may compare a group as long as the text a
// call sees, so the steps alone do not bound a call: each fast call keeps
// starts x steps x characters seen within RefWork (some tens of milliseconds
// of comparing at the worst; a character compared without case counts 16),
// and an attempt that needs more is watched. Such a search starts with
// fewer steps, and a window cut to leave its slices room under the bound.
// A search from a fixed start (see Run) grows its calls up to LongSpan
// characters from that start, then goes on watched.
inline constexpr int RefWork = 1 << 26;
inline constexpr int LongSpan = 1 << 18;
inline constexpr quint64 ProgressWork = quint64(1) << 20;

struct Options {
    bool ignoreCase = false;
    bool multiline = false;
    bool dotAll = false;
    // Work budget of the whole search; 0 takes Budget(text length).
    quint64 budget = 0;
    // How the search is cut (tests shrink them to reach every seam);
    // fastSteps 0 watches every search item by item.
    int fastSteps = FastSteps;
    int sliceLimit = SliceLimit;
    int window = Window;
    // Steps past which an attempt of the fast path is watched; at
    // MatchLimit it ends the run with the engine's error instead. The
    // engine counts a step where it backtracks, not each character a repeat
    // gives back, so an attempt past a few of them may scan for long.
    int fastStepsCap = FastStepsCap;
    // Bound of a fast call where the pattern has back references (above).
    int refWork = RefWork;
    // Span from a fixed start past which a search goes on watched.
    int longSpan = LongSpan;
    // Called on the searching thread each time another ProgressWork of
    // work has been counted (to show progress, or to cancel from a test).
    std::function<void()> progress;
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
    quint64 work = 0;  // work the run counted (see Budget)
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
