#pragma once
// Line-by-line comparison of two texts, without widgets. The listing is the
// one a longest-common-subsequence table gives when its walk takes a match
// first and, between a removal and an addition that both stay minimal, the
// removal; it is found in O((N + M) D) time and O(N + M) memory (D the number
// of removed and added lines that the comparison has to search for).
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <vector>

namespace TextDiff {

enum Kind : quint8 { Unchanged = 0, Added = 1, Removed = 2 };

// Steps (diagonals visited plus lines compared) one comparison may take; past
// them it is refused. Lines found in only one text are set aside before the
// search and never count, so the steps grow with D, the number of other
// differences, times the width of the band the path can wander in (at most
// D), not with the length of the texts. Two 50 MB texts with 5% of their
// lines changed take 1 to 2.5 billion; the bound is reached after 8-18 s on a
// busy 8-core machine, on the worker and cancellable. Memory stays linear in
// the texts whatever the bound.
inline constexpr qint64 MaxSteps = qint64(2500000000);
// Outputs with more lines than this are shown without colours.
inline constexpr qint64 MaxColouredLines = 4000;

struct Result {
    enum State { Empty, TooLarge, Compared, Cancelled };
    State state = Empty;
    QString text;              // output lines joined by LF
    std::vector<quint8> kinds; // one Kind per output line
    qint64 added = 0;
    qint64 removed = 0;
    qint64 unchanged = 0;
    qint64 leftLines = 0;
    qint64 rightLines = 0;
    QString summary;           // "No differences" or the three counts
    QString status;
    bool isError = false;
    bool coloured = false;     // output short enough to colour
};

// Lines without their ends: CR LF and lone CR count as LF; one trailing line
// end adds no line; an empty text has no lines.
QStringList SplitLines(const QString& text);

// Comparison key of a line: spaces and tabs removed when ignoreSpace, then
// lower-cased when ignoreCase.
QString KeyOf(const QString& line, bool ignoreCase, bool ignoreSpace);

// Compares the two texts. cancel, when given, is polled throughout; a set
// flag ends the run with state Cancelled.
// maxSteps bounds the search (tests lower it).
Result Compare(const QString& left, const QString& right, bool ignoreCase, bool ignoreSpace,
               const std::atomic<bool>* cancel = nullptr, qint64 maxSteps = MaxSteps);

QString OriginalSample();
QString ChangedSample();

QString EmptyPrompt();
QString TooLargeMessage();

} // namespace TextDiff
