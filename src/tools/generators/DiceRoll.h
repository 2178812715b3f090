#pragma once
// Dice notation such as 2d6+3: parsing, rolling and the roll history.
#include <QString>
#include <random>

namespace DiceRoll {

constexpr int MaxTerms = 20;
constexpr int MaxDice = 100;
constexpr qint64 MaxSides = 1000000;
constexpr qsizetype MaxHistory = 20000;

// 1 to 9 characters, all ASCII digits.
bool IsDigits(const QString& text);

// Rolls the notation. Returns an empty text on success, with total and
// detail filled in; otherwise the message for the user (total and detail
// then mean nothing).
QString Roll(const QString& notation, qint64& total, QString& detail, std::mt19937_64& random);
// Same, with a freshly seeded generator.
QString Roll(const QString& notation, qint64& total, QString& detail);

// "<notation as typed, trimmed> = <total>    <detail>\n"
QString HistoryLine(const QString& notation, qint64 total, const QString& detail);
// The line on top of the history, cut to MaxHistory characters (oldest end).
QString PrependHistory(const QString& line, const QString& history);

} // namespace DiceRoll
