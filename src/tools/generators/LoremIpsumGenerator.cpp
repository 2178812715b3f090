/*
 * Builds placeholder text by paragraphs, sentences or words from a fixed word list. Generate
 * limits the count, builds the text for the unit and adds a status line; paragraphs are made of
 * sentences, and sentences of random words. Random choices pass through Draw to one generator,
 * which is made on first use and kept, so later calls continue its sequence. Even with a fixed
 * seed, the text therefore depends on the calls made before.
 */
#include "tools/generators/LoremIpsumGenerator.h"
#include "tools/generators/GeneratorText.h"
#include "common/Format.h"
#include <algorithm>

const QString& LoremIpsumGenerator::WordList()
{
    static const QString words = QStringLiteral(
        "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore et dolore magna "
        "aliqua enim ad minim veniam quis nostrud exercitation ullamco laboris nisi aliquip ex ea commodo consequat duis aute "
        "irure in reprehenderit voluptate velit esse cillum eu fugiat nulla pariatur excepteur sint occaecat cupidatat non "
        "proident sunt culpa qui officia deserunt mollit anim id est laborum");
    return words;
}

const QString& LoremIpsumGenerator::ClassicSentence()
{
    static const QString sentence = QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit.");
    return sentence;
}

qint64 LoremIpsumGenerator::LargestCount(int unit)
{
    switch (unit) {
    case Paragraphs:
        return 100;
    case Sentences:
        return 500;
    // An unknown unit counts as words, as it does in Generate.
    default:
        return 5000;
    }
}

qint64 LoremIpsumGenerator::ClampCount(int unit, qint64 value)
{
    return std::max<qint64>(1, std::min(LargestCount(unit), value));
}

std::mt19937_64& LoremIpsumGenerator::Random()
{
    // A stored seed makes the sequence repeatable; without one the generator starts from system
    // entropy.
    if (!mRandom)
        mRandom = mSeed ? std::mt19937_64(*mSeed) : GeneratorText::NewSeededGenerator();
    return *mRandom;
}

qint64 LoremIpsumGenerator::Draw(qint64 low, qint64 high)
{
    // Both ends are included, and low must not exceed high.
    return std::uniform_int_distribution<qint64>(low, high)(Random());
}

QString LoremIpsumGenerator::Capitalised(const QString& word)
{
    if (word.isEmpty())
        return word;
    return word.left(1).toUpper() + word.mid(1);
}

LoremIpsumGenerator::Result LoremIpsumGenerator::Generate(int unit, qint64 requestedCount, bool classicStart, bool html)
{
    Result result;
    const qint64 count = ClampCount(unit, requestedCount);
    // Holds the count after limiting, which can differ from the requested one.
    result.count = count;
    // Draws nothing, but makes sure the generator exists even if the classic sentence is all that
    // is needed.
    Random();
    QString text;
    if (unit == Paragraphs) {
        QStringList paragraphs;
        for (qint64 i = 1; i <= count; ++i) {
            const QString p = Paragraph(i == 1 && classicStart);
            paragraphs << (html ? QStringLiteral("<p>") + p + QStringLiteral("</p>") : p);
        }
        // Plain paragraphs need a blank line between them; with tags, the line break just keeps
        // the source readable.
        text = paragraphs.join(html ? QStringLiteral("\n") : QStringLiteral("\n\n"));
    } else {
        if (unit == Sentences) {
            QStringList sentences;
            for (qint64 i = 1; i <= count; ++i)
                sentences << Sentence(i == 1 && classicStart);
            text = sentences.join(QLatin1Char(' '));
        } else {
            text = WordsText(count, classicStart);
        }
        // Sentences and words form one block, so a single pair of tags encloses them.
        if (html)
            text = QStringLiteral("<p>") + text + QStringLiteral("</p>");
    }
    result.text = text;

    QString unitWord;
    switch (unit) {
    case Paragraphs:
        unitWord = count == 1 ? QStringLiteral("paragraph") : QStringLiteral("paragraphs");
        break;
    case Sentences:
        unitWord = count == 1 ? QStringLiteral("sentence") : QStringLiteral("sentences");
        break;
    default:
        unitWord = count == 1 ? QStringLiteral("word") : QStringLiteral("words");
        break;
    }
    result.status = QStringLiteral("Generated ") + Gearloft::FormatCount(count) + QLatin1Char(' ') + unitWord + QLatin1Char('.');
    return result;
}

QString LoremIpsumGenerator::Paragraph(bool classicFirst)
{
    // The classic sentence counts as one of the four to seven.
    const qint64 n = Draw(4, 7);
    QStringList sentences;
    for (qint64 i = 1; i <= n; ++i)
        sentences << Sentence(i == 1 && classicFirst);
    return sentences.join(QLatin1Char(' '));
}

QString LoremIpsumGenerator::Sentence(bool classic)
{
    if (classic)
        return ClassicSentence();
    const qint64 n = Draw(8, 16);
    QStringList words;
    for (qint64 i = 0; i < n; ++i) {
        QString word = RandomWord();
        // Draws again until the word differs from the one before. This comes ahead of the comma
        // and the capital, which would upset the comparison.
        while (!words.isEmpty() && word == words.last())
            word = RandomWord();
        words << word;
    }
    // Sentences of ten or more words get a comma two times in three. With n = 10 the index runs
    // from 3 to 6, so at least three words stand before the marked word and three after it.
    if (n >= 10 && Draw(0, 2) >= 1) {
        const qint64 position = Draw(3, n - 4);
        words[position] += QLatin1Char(',');
    }
    words[0] = Capitalised(words[0]);
    return words.join(QLatin1Char(' ')) + QLatin1Char('.');
}

QString LoremIpsumGenerator::RandomWord()
{
    // The list is split once and kept for later draws.
    if (mWords.isEmpty())
        mWords = WordList().split(QLatin1Char(' '));
    return mWords[Draw(0, mWords.size() - 1)];
}

QString LoremIpsumGenerator::WordsText(qint64 count, bool classic)
{
    QStringList words;
    if (classic) {
        // The first eight list words are those of the classic sentence; a count of 3 takes just
        // lorem ipsum dolor.
        const QStringList classicWords = WordList().split(QLatin1Char(' ')).mid(0, 8);
        for (qsizetype i = 0; i < classicWords.size() && i < count; ++i)
            words << classicWords[i];
    }
    // After the eight classic words, a count of 20 needs 12 more.
    while (words.size() < count)
        words << RandomWord();
    // A count of 0 would leave the list empty and words[0] out of range, though Generate passes at
    // least 1.
    if (!words.isEmpty())
        words[0] = Capitalised(words[0]);
    return words.join(QLatin1Char(' '));
}
