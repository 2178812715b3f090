#pragma once
// Line Sort and Dedupe without widgets: filters, dedupe and the seven orders.
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace LineSort {

enum Order { None = 0, AToZ = 1, ZToA = 2, Length = 3, Numeric = 4, Reverse = 5, Shuffle = 6 };

struct Options {
    bool dedupe = false;
    bool ignoreCase = false;
    bool trim = false;
    bool dropBlanks = false;
    int order = AToZ; // -1: no segment selected, treated as None
};

struct Result {
    QString output;
    QString status;
    qint64 linesIn = 0;
    qint64 linesOut = 0;
};

QStringList SegmentNames();

// The list, last item first; items is left unchanged.
QStringList Reversed(const QStringList& items);

// Leading number of a line: [spaces][sign]digits[.digits][exponent], or a
// fraction .digits; anything else reads as 0.
double LeadingNumber(QStringView line);

Result Process(const QString& input, const Options& options);

QString Sample();
QString EmptyPrompt();

} // namespace LineSort
