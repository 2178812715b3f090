/*
 * Turns three typed numbers into a list of random integers and the joined text to show. A request
 * is checked first as text, then for its order and limits, and the first failed check ends it with
 * a message. A valid request takes one of three drawing methods, depending on whether repeats are
 * allowed and how wide the range is. The values keep the order in which they were drawn.
 */
#include "tools/generators/RandomNumberLogic.h"
#include "tools/generators/GeneratorText.h"
#include "common/Format.h"
#include <QSet>
#include <QStringList>
#include <utility>
#include <vector>

namespace RandomNumberLogic {

// Accepts " -42 " but rejects "+5", "1.5" and a lone "-". Digits are compared by code, because
// QChar::isDigit would also let through digits of other scripts.
bool IsIntegerText(const QString& text)
{
    QString s = text.trimmed();
    if (s.startsWith(QLatin1Char('-')))
        s.remove(0, 1);
    if (s.isEmpty() || s.size() > 15)
        return false;
    for (QChar c : std::as_const(s)) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    }
    return true;
}

// Any index other than Comma or Space, including one out of range, gives a line break.
QString SeparatorText(int index)
{
    switch (index) {
    case Comma:
        return QStringLiteral(", ");
    case Space:
        return QStringLiteral(" ");
    default:
        return QStringLiteral("\n");
    }
}

// Leaves ok false and the output and values empty.
static Result Failure(const QString& message)
{
    Result r;
    r.message = message;
    return r;
}

Result Generate(const Request& request, std::mt19937_64& random)
{
    if (!IsIntegerText(request.minText) || !IsIntegerText(request.maxText) || !IsIntegerText(request.countText))
        return Failure(QStringLiteral("Min, Max and Count must be whole numbers (up to 15 digits)."));
    // At most 15 digits each, so nothing below can overflow.
    const qint64 min = request.minText.trimmed().toLongLong();
    const qint64 max = request.maxText.trimmed().toLongLong();
    const qint64 count = request.countText.trimmed().toLongLong();
    if (max < min)
        return Failure(QStringLiteral("Min must not be greater than Max."));
    // Text such as "0" or "-5" passes the digit check, so it has to be caught here.
    if (count < 1 || count > MaxCount)
        return Failure(QStringLiteral("Count must be between 1 and ") + Gearloft::FormatCount(MaxCount) + QLatin1Char('.'));
    // Both bounds can be drawn, hence the 1: from 1 to 100 there are 100 values.
    const qint64 range = max - min + 1;
    if (request.unique && range < count)
        return Failure(QStringLiteral("Can't pick ") + QString::number(count) + QStringLiteral(" different numbers from only ")
                       + Gearloft::FormatCount(range) + QStringLiteral(" possible values."));

    Result result;
    result.values.reserve(count);
    if (!request.unique) {
        std::uniform_int_distribution<qint64> draw(min, max);
        for (qint64 i = 0; i < count; ++i)
            result.values << draw(random);
    } else if (range <= PoolLimit) {
        // Partial Fisher-Yates shuffle of the whole range.
        std::vector<qint64> pool(static_cast<size_t>(range));
        for (qint64 i = 0; i < range; ++i)
            pool[size_t(i)] = min + i;
        for (qint64 i = 0; i < count; ++i) {
            // Positions before i hold finished picks, so k starts at i. With 1 to 5 and a first k
            // of 3, the pool becomes 4, 2, 3, 1, 5 and the next draw leaves the 4 alone.
            const qint64 k = std::uniform_int_distribution<qint64>(i, range - 1)(random);
            std::swap(pool[size_t(i)], pool[size_t(k)]);
            result.values << pool[size_t(i)];
        }
    } else {
        // The range is at least ten times the count, so redraws stay rare.
        std::uniform_int_distribution<qint64> draw(min, max);
        QSet<qint64> seen;
        seen.reserve(count);
        // Must end, since the range check above guarantees at least count different values.
        while (result.values.size() < count) {
            const qint64 v = draw(random);
            if (!seen.contains(v)) {
                seen.insert(v);
                result.values << v;
            }
        }
    }

    QStringList texts;
    texts.reserve(result.values.size());
    for (qint64 v : std::as_const(result.values))
        texts << QString::number(v);
    result.output = texts.join(SeparatorText(request.separator));
    result.ok = true;
    result.message = QStringLiteral("Generated ") + Gearloft::FormatCount(count) + (count == 1 ? QStringLiteral(" number") : QStringLiteral(" numbers"))
        + QStringLiteral(" from ") + QString::number(min) + QStringLiteral(" to ") + QString::number(max) + QLatin1Char('.');
    return result;
}

// Two calls with the same request do not share a generator; pass one to the other overload to
// control the sequence.
Result Generate(const Request& request)
{
    std::mt19937_64 random = GeneratorText::NewSeededGenerator();
    return Generate(request, random);
}

} // namespace RandomNumberLogic
