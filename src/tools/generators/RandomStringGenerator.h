#pragma once
// Random strings from chosen character sets, drawn without bias from a
// pooled block of cryptographically secure bytes.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class RandomStringGenerator {
public:
    // Returns the requested number of random bytes.
    using ByteSource = std::function<QByteArray(qsizetype)>;

    static constexpr qsizetype BlockSize = 4096;
    static constexpr qint64 MaxCount = 1000;
    static constexpr int MinLength = 1;
    static constexpr int MaxLength = 256;

    static const QString& UpperSet();
    static const QString& LowerSet();
    static const QString& DigitSet();
    static const QString& SymbolSet();
    static const QString& Lookalikes();

    struct Preset {
        QString caption;
        bool upper;
        bool lower;
        bool digits;
        bool symbols;
        QString extra;
        int length;
        bool oneOfEach;
    };
    // The five presets, in menu order ("Custom" is not one of them).
    static const QList<Preset>& Presets();

    struct Options {
        bool upper = true;
        bool lower = true;
        bool digits = true;
        bool symbols = false;
        QString extra;
        bool noLookalikes = false;
        bool oneOfEach = false;
        int length = 20;
        QString countText = QStringLiteral("5");
    };

    struct Result {
        bool ok = false;
        QString output;
        QString status;
        qint64 count = 0;
        qint64 poolSize = 0;
        qint64 bits = 0;
    };

    // Without a source the system's secure generator is used.
    explicit RandomStringGenerator(ByteSource source = {});

    Result Generate(const Options& options);
    QString MakeString(qint64 length, const QStringList& sets, const QString& chars, bool oneOfEach);
    // Uniform in 0 to n - 1; 0 without consuming bytes when n is at most 1.
    qint64 RandomBelow(qint64 n);

    static QString RemoveLookalikes(const QString& s);
    static QString Dedupe(const QString& s);
    static qint64 Bits(qint64 poolSize, qint64 length);

    qsizetype Position() const { return mPosition; }
    int Fetches() const { return mFetches; }

private:
    QString MakeString(qint64 length, const QList<QList<char32_t>>& sets, const QList<char32_t>& pool, bool oneOfEach);
    quint64 NextBytes(int width);

    ByteSource mSource;
    QByteArray mBuffer;
    qsizetype mPosition = 0;
    int mFetches = 0;
};
