/*
 * Checks dice notation from text to total: which inputs are refused and with what message, how
 * totals and their details are built, and how the roll history is kept. Rolls draw from a seeded
 * generator, so a failure can be repeated. Where the numbers are random, the dice are read back
 * out of the detail text and added up again, which ties the two outputs together.
 */
#include "tools/generators/DiceRoll.h"
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
// Gathers what one roll gives back. An empty message means success; otherwise it holds the text
// for the user.
struct Outcome {
    QString message;
    qint64 total = 0;
    QString detail;
};
Outcome RollText(const QString& notation, quint64 seed = 7)
{
    std::mt19937_64 random(seed);
    Outcome o;
    o.message = DiceRoll::Roll(notation, o.total, o.detail, random);
    return o;
}
} // namespace

TEST(DiceRoll, IsDigits)
{
    EXPECT_TRUE(DiceRoll::IsDigits(QStringLiteral("0")));
    EXPECT_TRUE(DiceRoll::IsDigits(QStringLiteral("999999999")));
    // Ten digits are refused even though the value is 0: the limit of nine is on length, leading
    // zeros included.
    EXPECT_FALSE(DiceRoll::IsDigits(QStringLiteral("0000000000")));
    EXPECT_FALSE(DiceRoll::IsDigits(QString()));
    EXPECT_FALSE(DiceRoll::IsDigits(QStringLiteral("1a")));
    // A digit in Unicode, but not one of 0 to 9.
    EXPECT_FALSE(DiceRoll::IsDigits(QStringLiteral("\u0663")));
}

TEST(DiceRoll, Messages)
{
    const QString twenty = QStringLiteral("1+").repeated(19) + QStringLiteral("1");
    // Has 21 terms, 20 of them unreadable. The expected message is about the count, so the number
    // of terms is checked before any term is parsed.
    const QString twentyOneWithBad = QStringLiteral("x+").repeated(20) + QStringLiteral("1");
    // Spaces are removed and letters lowered before parsing, so '2 X 6' is reported as '2x6',
    // while a tab stays in and makes its term unreadable. Double operators are looked for before a
    // leading sign is accepted, hence the message for '+-3'. In '2d6+x' just the bad term is
    // quoted.
    const struct { QString notation; const char* message; } cases[] = {
        {QString(), "Enter dice notation such as 2d6+3."},
        {QStringLiteral("   "), "Enter dice notation such as 2d6+3."},
        {QStringLiteral("2d6++3"), "Two operators in a row. Check the + and - signs."},
        {QStringLiteral("2d6+-3"), "Two operators in a row. Check the + and - signs."},
        {QStringLiteral("+-3"), "Two operators in a row. Check the + and - signs."},
        {QStringLiteral("2d6+"), "The notation can't end with + or -."},
        {QStringLiteral("+"), "The notation can't end with + or -."},
        {QStringLiteral("-"), "The notation can't end with + or -."},
        {twentyOneWithBad, "Use at most 20 terms."},
        {QStringLiteral("0d6"), "Roll between 1 and 100 dice at a time."},
        {QStringLiteral("000d6"), "Roll between 1 and 100 dice at a time."},
        {QStringLiteral("101d6"), "Roll between 1 and 100 dice at a time."},
        {QStringLiteral("1d1"), "Dice need between 2 and 1,000,000 sides."},
        {QStringLiteral("1d0"), "Dice need between 2 and 1,000,000 sides."},
        {QStringLiteral("1d1000001"), "Dice need between 2 and 1,000,000 sides."},
        {QStringLiteral("d"), "Can't understand 'd'."},
        {QStringLiteral("d%"), "Can't understand 'd%'."},
        {QStringLiteral("2d"), "Can't understand '2d'."},
        {QStringLiteral("2 X 6"), "Can't understand '2x6'."},
        {QStringLiteral("2d6d"), "Can't understand '2d6d'."},
        {QStringLiteral("1.5"), "Can't understand '1.5'."},
        {QStringLiteral("2d6+x"), "Can't understand 'x'."},
        {QStringLiteral("1\td6"), "Can't understand '1\td6'."},
        {QStringLiteral("0000000001d6"), "Can't understand '0000000001d6'."},
        {QStringLiteral("1d0000000006"), "Can't understand '1d0000000006'."},
        {QStringLiteral("1234567890"), "Can't understand '1234567890'."},
    };
    for (const auto& c : cases) {
        const Outcome o = RollText(c.notation);
        EXPECT_EQ(o.message, QString::fromUtf8(c.message)) << c.notation.toStdString();
    }
    // Exactly 20 terms is still accepted.
    EXPECT_TRUE(RollText(twenty).message.isEmpty());
    EXPECT_EQ(RollText(twenty).total, 20);
}

TEST(DiceRoll, TotalsAndDetails)
{
    // A number keeps its typed form in the detail, so 007 counts as 7 but still reads 007. A
    // leading plus is dropped, while a leading minus stays against its term; later operators get a
    // space on both sides.
    const struct { const char* notation; qint64 total; const char* detail; } constants[] = {
        {"5", 5, "5"}, {"0", 0, "0"}, {"007", 7, "007"}, {"-2", -2, "-2"}, {"+3 - 1", 2, "3 - 1"},
        {"999999999+999999999", 1999999998, "999999999 + 999999999"},
    };
    for (const auto& c : constants) {
        const Outcome o = RollText(QString::fromUtf8(c.notation));
        EXPECT_TRUE(o.message.isEmpty()) << c.notation;
        EXPECT_EQ(o.total, c.total) << c.notation;
        EXPECT_EQ(o.detail, QString::fromUtf8(c.detail)) << c.notation;
    }
}

TEST(DiceRoll, DiceStayInRangeAndDetailMatchesTotal)
{
    for (quint64 seed = 0; seed < 200; ++seed) {
        const Outcome o = RollText(QStringLiteral("2D6 + 3"), seed);
        ASSERT_TRUE(o.message.isEmpty());
        // Both dice are captured from the detail: rolls of 4 and 2 read '[4, 2] + 3' and must
        // total 9.
        const QRegularExpression re(QStringLiteral("^\\[(\\d+), (\\d+)\\] \\+ 3$"));
        const auto m = re.match(o.detail);
        ASSERT_TRUE(m.hasMatch()) << o.detail.toStdString();
        const int a = m.captured(1).toInt();
        const int b = m.captured(2).toInt();
        // Asserted rather than expected, so the loop ends at the first seed that rolls outside 1
        // to 6.
        ASSERT_TRUE(a >= 1 && a <= 6 && b >= 1 && b <= 6);
        EXPECT_EQ(o.total, a + b + 3);

        // With no count before the d, one die is rolled. The minus applies to the whole term: a 15
        // reads '-[15] - 2' and totals -17.
        const Outcome neg = RollText(QStringLiteral("-d20-2"), seed);
        const QRegularExpression nre(QStringLiteral("^-\\[(\\d+)\\] - 2$"));
        const auto nm = nre.match(neg.detail);
        ASSERT_TRUE(nm.hasMatch()) << neg.detail.toStdString();
        EXPECT_EQ(neg.total, -nm.captured(1).toInt() - 2);
    }
    // 100 dice and the largest and smallest side counts are accepted.
    EXPECT_TRUE(RollText(QStringLiteral("100d6")).message.isEmpty());
    EXPECT_TRUE(RollText(QStringLiteral("1d2")).message.isEmpty());
    const Outcome big = RollText(QStringLiteral("1d1000000"));
    EXPECT_TRUE(big.message.isEmpty());
    EXPECT_TRUE(big.total >= 1 && big.total <= 1000000);
    // Leading zeros are allowed within nine digits: this is 7 dice of 6 sides, and 7 results are
    // separated by 6 commas.
    EXPECT_EQ(RollText(QStringLiteral("007d06")).detail.count(QLatin1Char(',')), 6);
}

TEST(DiceRoll, BothBoundsOfADieTurnUp)
{
    // Made once, outside the loop, so that rolls continue one sequence. A new generator with the
    // same seed in each pass would repeat a single result 200 times.
    std::mt19937_64 random(11);
    // Indexed by the roll itself, so entry 0 stays unused. The assertion on total below keeps the
    // index inside the array.
    bool seen[3] = {};
    for (int i = 0; i < 200; ++i) {
        qint64 total = 0;
        QString detail;
        ASSERT_TRUE(DiceRoll::Roll(QStringLiteral("d2"), total, detail, random).isEmpty());
        ASSERT_TRUE(total == 1 || total == 2);
        seen[total] = true;
    }
    EXPECT_TRUE(seen[1] && seen[2]);
}

TEST(DiceRoll, HistoryLineAndCap)
{
    // Spaces around the notation are trimmed, but its inner space and capital letter stay as
    // typed.
    EXPECT_EQ(DiceRoll::HistoryLine(QStringLiteral("  D 20 "), 17, QStringLiteral("[17]")), QStringLiteral("D 20 = 17    [17]\n"));
    QString history;
    // The lines are 15 to 18 characters long and 2000 of them come to 34890, enough to go past the
    // cap. The newest must remain at the front, so the oldest text is what gets cut.
    for (int i = 0; i < 2000; ++i)
        history = DiceRoll::PrependHistory(DiceRoll::HistoryLine(QStringLiteral("1d6"), i, QStringLiteral("[x]")), history);
    EXPECT_EQ(history.size(), DiceRoll::MaxHistory);
    EXPECT_TRUE(history.startsWith(QStringLiteral("1d6 = 1999    [x]\n")));
    // Characters are code points: a pair is never split at the cut.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xB2");
    // Each emoji takes two UTF-16 units. 20001 of them are cut to 20000 code points, which is the
    // 40000 units that size() reports.
    const QString capped = DiceRoll::PrependHistory(emoji.repeated(20001), QString());
    EXPECT_EQ(capped.size(), 40000);
}
