#pragma once
// Whole numbers drawn between two inclusive bounds, with or without repeats.
#include <QString>
#include <QList>
#include <random>

namespace RandomNumberLogic {

// Separator indexes, as the segments of the separator control.
enum Separator { NewLine = 0, Comma = 1, Space = 2 };

constexpr qint64 MaxCount = 10000;
// Up to this range size a shuffled pool is used, above it a set of drawn values.
constexpr qint64 PoolLimit = 100000;

struct Request {
    QString minText;
    QString maxText;
    QString countText;
    bool unique = false;
    int separator = NewLine;
};

struct Result {
    bool ok = false;
    QString message; // the status: a summary on success, else the error
    QString output;  // meaningful only when ok
    QList<qint64> values;
};

// An optional minus sign followed by 1 to 15 ASCII digits, after trimming.
bool IsIntegerText(const QString& text);
QString SeparatorText(int index);

Result Generate(const Request& request, std::mt19937_64& random);
// Same, with a freshly seeded generator.
Result Generate(const Request& request);

} // namespace RandomNumberLogic
