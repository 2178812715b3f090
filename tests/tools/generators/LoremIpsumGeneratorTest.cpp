/*
 * Checks the filler text generator from its word list up to whole results. Each generator gets a
 * fixed seed, so runs are repeatable, and random text is tested against rules except where the
 * classic opening makes it fixed. Generate takes a unit, a count, the classic flag and the HTML
 * flag, and returns the text with the limited count and a status. Sentence and Paragraph are also
 * called directly to sample many pieces.
 */
#include "tools/generators/LoremIpsumGenerator.h"
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using L = LoremIpsumGenerator;

TEST(LoremIpsum, WordListHas63DistinctWords)
{
    // A doubled space in the list would show up here as an extra, empty word.
    const QStringList words = L::WordList().split(QLatin1Char(' '));
    EXPECT_EQ(words.size(), 63);
    EXPECT_EQ(QSet<QString>(words.begin(), words.end()).size(), 63);
}

TEST(LoremIpsum, CountsClampPerUnitAndStatusGroupsThousands)
{
    // The limits are 100 paragraphs, 500 sentences and 5000 words, and the lowest count is 1. An
    // unknown unit such as -1 is handled as words.
    const struct { int unit; qint64 value; qint64 count; const char* status; } cases[] = {
        {L::Paragraphs, 0, 1, "Generated 1 paragraph."}, {L::Paragraphs, -4, 1, "Generated 1 paragraph."},
        {L::Paragraphs, 3, 3, "Generated 3 paragraphs."}, {L::Paragraphs, 250, 100, "Generated 100 paragraphs."},
        {L::Sentences, 1, 1, "Generated 1 sentence."}, {L::Sentences, 250, 250, "Generated 250 sentences."},
        {L::Sentences, 99999, 500, "Generated 500 sentences."}, {L::Words, 99999, 5000, "Generated 5,000 words."},
        {L::Words, 1, 1, "Generated 1 word."}, {-1, 7, 7, "Generated 7 words."},
    };
    L gen(1);
    for (const auto& c : cases) {
        const L::Result r = gen.Generate(c.unit, c.value, false, false);
        EXPECT_EQ(r.count, c.count) << c.unit << " " << c.value;
        EXPECT_EQ(r.status, QString::fromLatin1(c.status));
    }
}

TEST(LoremIpsum, ClassicWordsAndSentences)
{
    L gen(2);
    // Up to eight words come straight from the classic opening, without the comma that the
    // sentence has after "amet", so the seed plays no part.
    const struct { qint64 count; const char* text; } words[] = {
        {1, "Lorem"}, {5, "Lorem ipsum dolor sit amet"}, {8, "Lorem ipsum dolor sit amet consectetur adipiscing elit"},
    };
    for (const auto& c : words)
        EXPECT_EQ(gen.Generate(L::Words, c.count, true, false).text, QString::fromLatin1(c.text));
    // The ninth word is random, so only the fixed start and the number of words are checked.
    const QString nine = gen.Generate(L::Words, 9, true, false).text;
    EXPECT_TRUE(nine.startsWith(QStringLiteral("Lorem ipsum dolor sit amet consectetur adipiscing elit ")));
    EXPECT_EQ(nine.split(QLatin1Char(' ')).size(), 9);

    EXPECT_EQ(gen.Generate(L::Sentences, 1, true, false).text, L::ClassicSentence());
    EXPECT_EQ(gen.Generate(L::Sentences, 1, true, true).text, QStringLiteral("<p>") + L::ClassicSentence() + QStringLiteral("</p>"));
    const QString three = gen.Generate(L::Sentences, 3, false, true).text;
    EXPECT_TRUE(three.startsWith(QStringLiteral("<p>")) && three.endsWith(QStringLiteral("</p>")));
    // The sentences share a single pair of paragraph tags, and each adds one full stop.
    EXPECT_EQ(three.count(QStringLiteral("<p>")), 1);
    EXPECT_EQ(three.count(QLatin1Char('.')), 3);
}

TEST(LoremIpsum, WordsWithoutClassicStartHaveNoPunctuation)
{
    L gen(3);
    const QString text = gen.Generate(L::Words, 200, false, false).text;
    const QStringList words = text.split(QLatin1Char(' '));
    EXPECT_EQ(words.size(), 200);
    EXPECT_TRUE(words[0][0].isUpper());
    EXPECT_FALSE(text.contains(QLatin1Char('.')) || text.contains(QLatin1Char(',')));
}

TEST(LoremIpsum, SentencesFollowTheirRules)
{
    L gen(4);
    const QStringList vocabulary = L::WordList().split(QLatin1Char(' '));
    for (int i = 0; i < 2000; ++i) {
        const QString s = gen.Sentence(false);
        ASSERT_TRUE(s.endsWith(QLatin1Char('.')));
        ASSERT_TRUE(s[0].isUpper());
        // The closing full stop comes off first, or the last word would not be found in the
        // vocabulary.
        QStringList words = s.chopped(1).split(QLatin1Char(' '));
        ASSERT_GE(words.size(), 8);
        ASSERT_LE(words.size(), 16);
        int commas = 0;
        for (int k = 0; k < words.size(); ++k) {
            if (words[k].endsWith(QLatin1Char(','))) {
                ++commas;
                // A comma may follow the fourth word at the earliest and must leave at least three
                // words after it. In a sentence of 10 words that allows indexes 3 to 6.
                ASSERT_GE(k, 3);
                ASSERT_LE(k, words.size() - 4);
                ASSERT_GE(words.size(), 10);
                words[k].chop(1);
            }
            // Comma and capital are removed in place, so the next round compares with an already
            // bare word when it looks for repeats.
            words[k] = words[k].toLower();
            ASSERT_TRUE(vocabulary.contains(words[k])) << words[k].toStdString();
            if (k > 0)
                ASSERT_NE(words[k], words[k - 1]);
        }
        ASSERT_LE(commas, 1);
    }
}

TEST(LoremIpsum, ParagraphsAndTheirSeparators)
{
    L gen(5);
    // Matches a full stop before a space or at the end of the text, which gives one match per
    // sentence.
    const QRegularExpression sentenceEnd(QStringLiteral("\\.( |$)"));
    for (int i = 0; i < 300; ++i) {
        const qsizetype n = gen.Paragraph(false).count(sentenceEnd);
        ASSERT_TRUE(n >= 4 && n <= 7) << n;
    }
    const QString plain = gen.Generate(L::Paragraphs, 3, true, false).text;
    EXPECT_TRUE(plain.startsWith(L::ClassicSentence() + QLatin1Char(' ')));
    EXPECT_EQ(plain.split(QStringLiteral("\n\n")).size(), 3);
    // Three paragraphs have two gaps of two line breaks each.
    EXPECT_EQ(plain.count(QLatin1Char('\n')), 4);
    EXPECT_FALSE(plain.endsWith(QLatin1Char('\n')));

    const QString html = gen.Generate(L::Paragraphs, 4, false, true).text;
    // HTML paragraphs are separated by a single line break, so splitting there gives one tagged
    // paragraph per line.
    const QStringList lines = html.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.size(), 4);
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("<p>")) && line.endsWith(QStringLiteral("</p>")));
}

TEST(LoremIpsum, SameSeedGivesSameText)
{
    L a(99), b(99);
    // A draw from any source outside the seeded state would make the two texts differ.
    EXPECT_EQ(a.Generate(L::Paragraphs, 5, false, false).text, b.Generate(L::Paragraphs, 5, false, false).text);
}
