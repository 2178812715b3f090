#pragma once
// The String Inspector's analysis, without widgets: nineteen statistics, the
// first rows of the character list, the hint and the status.
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <vector>

namespace StringInspection {

inline constexpr qsizetype MaxRows = 2000;

struct Stat {
    QString label;
    QString value;
};

struct Result {
    std::vector<Stat> stats;               // always nineteen
    std::vector<QStringList> rows;         // at most MaxRows, eight cells each
    QString hint;
    QString status;
    bool statusIsError = false;
    qint64 codePoints = 0;
    bool cancelled = false;
};

QStringList SummaryHeaders();
QStringList CharsHeaders();

// One row of the character list for code point cp at 0-based index.
QStringList CharRow(qsizetype index, char32_t cp);

// Analyses text in one pass over its code points. cancel, when given, is
// polled now and then; a set flag ends the run with cancelled set.
Result Analyze(const QString& text, const std::atomic<bool>* cancel = nullptr);

// Header and rows joined by tabs, lines by LF, no final line break.
QString ListAsText(const QStringList& headers, const std::vector<QStringList>& rows);

QString Sample();
QString EmptyPrompt();

} // namespace StringInspection
