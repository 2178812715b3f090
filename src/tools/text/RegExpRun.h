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
// The largest replaced text a run gives, in UTF-16 units (about 100 MB of
// ASCII), whatever makes it that large: a short match with a long
// replacement could otherwise grow without end. A larger one is an error.
inline constexpr qsizetype MaxReplacedChars = 104857600;
// The engine's own limits, the only bounds of a search: they count the same
// on every run and at any load. A pattern past them gets the engine's error.
inline constexpr int MatchLimit = 2000000;
inline constexpr int DepthLimit = 10000;
inline constexpr int HeapLimitKiB = 256 * 1024;
inline constexpr int JitStackMin = 32 * 1024;
inline constexpr int JitStackMax = 1024 * 1024;

struct Options {
    bool ignoreCase = false;
    bool multiline = false;
    bool dotAll = false;
    // Called on the calling thread with the search process's id once it
    // has taken the search (tests cancel or end it from here).
    std::function<void(qint64 process)> started;
    // Called on the calling thread while the search's answer is turned into
    // the result (tests raise the cancel flag from here): with Match once a
    // match has come, before it is used; with Whole once the whole answer
    // is in, before the text after the last match is copied.
    enum class Answer { Match, Whole };
    std::function<void(Answer)> answered;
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

// Runs pattern over text: the plain search of the whole text, one engine
// call per match from the end of the one before. The search runs in a
// program of its own (its own address space), which the run reaches through
// a socket, a pipe and a shared copy of the text, kept between runs so that
// a new run of the same text copies nothing. Cancel (polled while it runs)
// ends that process at once however long one engine call takes, and the
// kernel takes back all it held; the next run starts another. The result
// is then empty and marked cancelled. What the search program answers is
// checked before use; anything no search gives is an error in words.
Result Run(const QString& pattern, const QString& replacement, const QString& text, const Options& options,
           const std::atomic<bool>* cancel = nullptr);

// Ends the search processes waiting between runs and frees their copies of
// the text (a view that closes, or a test that counts what is held).
void EndSearchProcesses();

// The search program runs use: beside the program, or where an install
// puts it (../libexec/gearloft from the program's folder), else the one
// the build made.
QString SearchProgramPath();
// For tests: runs use the search program at path from now on (empty: the
// usual one); the processes waiting for the old one end.
void UseSearchProgram(const QString& path);

QString SamplePattern();
QString SampleReplacement();
QString SampleText();
QString EmptyPrompt();

} // namespace RegExpRun
