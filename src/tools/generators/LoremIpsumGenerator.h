#pragma once
// Placeholder text from a fixed list of 63 words.
#include <QString>
#include <QStringList>
#include <optional>
#include <random>

class LoremIpsumGenerator {
public:
    // Unit indexes, as the segments of the unit control.
    enum Unit { Paragraphs = 0, Sentences = 1, Words = 2 };

    static const QString& WordList();
    static const QString& ClassicSentence();

    struct Result {
        qint64 count = 0; // the count used, after clamping
        QString text;
        QString status;
    };

    LoremIpsumGenerator() = default;
    // A fixed seed makes the text reproducible (tests).
    explicit LoremIpsumGenerator(quint64 seed) : mSeed(seed) {}

    static qint64 LargestCount(int unit);
    static qint64 ClampCount(int unit, qint64 value);

    Result Generate(int unit, qint64 requestedCount, bool classicStart, bool html);
    QString Paragraph(bool classicFirst);
    QString Sentence(bool classic);
    QString RandomWord();
    QString WordsText(qint64 count, bool classic);

private:
    qint64 Draw(qint64 low, qint64 high);
    std::mt19937_64& Random();
    static QString Capitalised(const QString& word);

    std::optional<std::mt19937_64> mRandom;
    std::optional<quint64> mSeed;
    QStringList mWords;
};
