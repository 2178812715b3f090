#pragma once
// Line-by-line comparison of two texts through a longest-common-subsequence
// table, without widgets.
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <vector>

namespace TextDiff {

enum Kind : quint8 { Unchanged = 0, Added = 1, Removed = 2 };

// n x m above this is refused (2,000 lines against 2,000 is the largest square).
inline constexpr qint64 MaxCells = 4000000;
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

// Compares the two texts. cancel, when given, is polled during the table fill;
// a set flag ends the run with state Cancelled.
Result Compare(const QString& left, const QString& right, bool ignoreCase, bool ignoreSpace,
               const std::atomic<bool>* cancel = nullptr);

QString OriginalSample();
QString ChangedSample();

QString EmptyPrompt();

} // namespace TextDiff
