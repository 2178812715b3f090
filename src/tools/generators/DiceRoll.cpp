/*
 * Turns dice notation into a random total and a readable breakdown. Roll first splits the text
 * into signed terms, then evaluates each as dice or a plain number, adding to the total and the
 * detail. The dice limits are checked term by term, so a bad later term can fail after earlier
 * dice were drawn from the generator. HistoryLine and PrependHistory turn a result into text with
 * the newest roll on top.
 */
#include "tools/generators/DiceRoll.h"
#include "tools/generators/GeneratorText.h"
#include <QList>
#include <QStringList>

namespace DiceRoll {

bool IsDigits(const QString& text)
{
    // Nine digits reach 999,999,999 at most, so a later toLongLong can't overflow.
    if (text.isEmpty() || text.size() > 9)
        return false;
    for (QChar c : text) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    }
    return true;
}

namespace {
// The text is not empty and carries no sign; the sign is 1 or -1.
struct Term {
    QString text;
    int sign;
};

QString NotUnderstood(const QString& term)
{
    return QStringLiteral("Can't understand '") + term + QStringLiteral("'.");
}
} // namespace

QString Roll(const QString& notation, qint64& total, QString& detail, std::mt19937_64& random)
{
    const QString text = notation.toLower().remove(QLatin1Char(' '));
    if (text.isEmpty())
        return QStringLiteral("Enter dice notation such as 2d6+3.");

    QList<Term> terms;
    QString current;
    int sign = 1;
    // A term is stored when the next operator arrives, and the last one after the loop: 2d6+3
    // stores 2d6 at the +, then 3. A sign at position 0 belongs to the first term, so -d6 is valid
    // while 2--3 is refused.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
            if (current.isEmpty() && i > 0)
                return QStringLiteral("Two operators in a row. Check the + and - signs.");
            if (i > 0) {
                terms.append({current, sign});
                current.clear();
            }
            sign = c == QLatin1Char('-') ? -1 : 1;
        } else {
            current += c;
        }
    }
    if (current.isEmpty())
        return QStringLiteral("The notation can't end with + or -.");
    terms.append({current, sign});
    if (terms.size() > MaxTerms)
        return QStringLiteral("Use at most 20 terms.");

    total = 0;
    QStringList pieces;
    for (const Term& term : std::as_const(terms)) {
        qint64 value = 0;
        QString termText;
        // The first d splits the term; in 2d6d8 the sides become 6d8, which fails the digit check.
        const qsizetype d = term.text.indexOf(QLatin1Char('d'));
        if (d >= 0) {
            QString countText = term.text.left(d);
            const QString sidesText = term.text.mid(d + 1);
            // A bare d20 means one die.
            if (countText.isEmpty())
                countText = QStringLiteral("1");
            if (!IsDigits(countText) || !IsDigits(sidesText))
                return NotUnderstood(term.text);
            const qint64 count = countText.toLongLong();
            const qint64 sides = sidesText.toLongLong();
            if (count < 1 || count > MaxDice)
                return QStringLiteral("Roll between 1 and 100 dice at a time.");
            if (sides < 2 || sides > MaxSides)
                return QStringLiteral("Dice need between 2 and 1,000,000 sides.");
            std::uniform_int_distribution<qint64> die(1, sides);
            QStringList dice;
            for (qint64 i = 0; i < count; ++i) {
                const qint64 roll = die(random);
                value += roll;
                dice << QString::number(roll);
            }
            termText = QLatin1Char('[') + dice.join(QStringLiteral(", ")) + QLatin1Char(']');
        } else {
            if (!IsDigits(term.text))
                return NotUnderstood(term.text);
            value = term.text.toLongLong();
            termText = term.text;
        }
        // At most 20 terms, each no larger than 999,999,999, stay far inside 64 bits.
        total += term.sign * value;
        // The first piece shows a sign just when it is negative, without a space. Rolls of 4 and 2
        // for 2d6+3 give the detail [4, 2] + 3 and the total 9.
        if (pieces.isEmpty())
            pieces << (term.sign < 0 ? QStringLiteral("-") : QString()) + termText;
        else
            pieces << (term.sign < 0 ? QStringLiteral("- ") : QStringLiteral("+ ")) + termText;
    }
    detail = pieces.join(QLatin1Char(' '));
    return {};
}

QString Roll(const QString& notation, qint64& total, QString& detail)
{
    std::mt19937_64 random = GeneratorText::NewSeededGenerator();
    return Roll(notation, total, detail, random);
}

QString HistoryLine(const QString& notation, qint64 total, const QString& detail)
{
    return notation.trimmed() + QStringLiteral(" = ") + QString::number(total) + QStringLiteral("    ") + detail + QLatin1Char('\n');
}

QString PrependHistory(const QString& line, const QString& history)
{
    // The cut counts code points from the newest end, so the oldest text drops off, possibly in
    // the middle of a line.
    return GeneratorText::LeftCodePoints(line + history, MaxHistory);
}

} // namespace DiceRoll
