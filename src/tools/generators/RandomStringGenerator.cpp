/*
 * Builds random strings from chosen character sets. Generate cleans the sets, merges them into one
 * pool and calls MakeString for each string, which picks characters through RandomBelow. That in
 * turn takes bytes from NextBytes, which serves them from a buffered block and fetches a new block
 * when too few are left. The buffer and its position are changed by each draw without locking, so
 * one object must not be used from several threads at once.
 */
#include "tools/generators/RandomStringGenerator.h"
#include "tools/generators/GeneratorText.h"
#include "common/Utf8.h"
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

// The system generator fills whole 32-bit words, so the count is rounded up: 5 bytes need 2 words,
// of which the first 5 bytes are copied.
QByteArray SystemBytes(qsizetype count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QList<quint32> words((count + 3) / 4);
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    std::memcpy(bytes.data(), words.constData(), size_t(count));
    return bytes;
}

// Splits by code point, so a character stored as a surrogate pair stays one choice and is never
// cut in half.
QList<char32_t> Characters(const QString& s)
{
    QList<char32_t> out;
    const QList<uint> ucs4 = s.toUcs4();
    out.reserve(ucs4.size());
    for (uint c : ucs4)
        out << char32_t(c);
    return out;
}

} // namespace

const QString& RandomStringGenerator::UpperSet()
{
    static const QString s = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    return s;
}

const QString& RandomStringGenerator::LowerSet()
{
    static const QString s = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    return s;
}

const QString& RandomStringGenerator::DigitSet()
{
    static const QString s = QStringLiteral("0123456789");
    return s;
}

const QString& RandomStringGenerator::SymbolSet()
{
    static const QString s = QStringLiteral("!@#$%^&*()-_=+[]{}:;,.?~");
    return s;
}

const QString& RandomStringGenerator::Lookalikes()
{
    static const QString s = QStringLiteral("0O1lI");
    return s;
}

// The values follow the field order of Preset: caption, upper, lower, digits, symbols, extra,
// length, oneOfEach. Row order matters, as presets are picked by index.
const QList<RandomStringGenerator::Preset>& RandomStringGenerator::Presets()
{
    static const QList<Preset> presets = {
        {QStringLiteral("Password"), true, true, true, true, QString(), 20, true},
        {QStringLiteral("Alphanumeric"), true, true, true, false, QString(), 16, false},
        {QStringLiteral("Hex"), false, false, false, false, QStringLiteral("0123456789abcdef"), 32, false},
        {QStringLiteral("URL-safe token"), true, true, true, false, QStringLiteral("-_"), 32, false},
        {QStringLiteral("Numeric PIN"), false, false, true, false, QString(), 6, false},
    };
    return presets;
}

// An empty source falls back to the system generator, so mSource can be called without a check.
RandomStringGenerator::RandomStringGenerator(ByteSource source) : mSource(std::move(source))
{
    if (!mSource)
        mSource = SystemBytes;
}

// The characters are tested one by one here and not read from Lookalikes(), so a change to one
// must be made in the other.
QString RandomStringGenerator::RemoveLookalikes(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (char32_t c : s.toUcs4()) {
        if (c != U'0' && c != U'O' && c != U'1' && c != U'l' && c != U'I')
            out += Gearloft::TextFromCodePoint(c);
    }
    return out;
}

// Keeps the first occurrence of each code point, in order. A repeat left in would be drawn more
// often: in "aab" the a would have two chances in three.
QString RandomStringGenerator::Dedupe(const QString& s)
{
    QSet<char32_t> seen;
    QString out;
    out.reserve(s.size());
    for (char32_t c : s.toUcs4()) {
        if (seen.contains(c))
            continue;
        seen.insert(c);
        out += Gearloft::TextFromCodePoint(c);
    }
    return out;
}

// Length times the base 2 logarithm of the pool size, rounded. For example, 16 characters with
// length 32 give 4 * 32 = 128 bits, and 62 with length 16 give about 95.
qint64 RandomStringGenerator::Bits(qint64 poolSize, qint64 length)
{
    if (poolSize < 1)
        return 0;
    return qint64(std::llround(std::log(double(poolSize)) * double(length) / std::log(2.0)));
}

// Reads width bytes as one number, highest byte first, so 0x12 and 0x34 give 0x1234. At most 8
// bytes fit the result.
quint64 RandomStringGenerator::NextBytes(int width)
{
    // Too short a remainder is thrown away rather than joined to the next block: with 1 byte left,
    // a 2 byte read starts a new block.
    if (mBuffer.isEmpty() || mBuffer.size() < mPosition + width) {
        mBuffer = mSource(BlockSize);
        mPosition = 0;
        ++mFetches;
        if (mBuffer.size() < width)
            mBuffer = SystemBytes(BlockSize); // a short source must not stall the draw
    }
    quint64 v = 0;
    for (int i = 0; i < width; ++i)
        v = (v << 8) | quint8(mBuffer[mPosition + i]);
    mPosition += width;
    return v;
}

// Takes the remainder of a random number, but first rejects numbers from the incomplete last
// group, which would favour small results. The narrowest of 2, 4 or 8 bytes that covers the bound
// is used, to save random bytes.
qint64 RandomStringGenerator::RandomBelow(qint64 n)
{
    if (n <= 1)
        return 0;
    const quint64 bound = quint64(n);
    if (bound <= 65536) {
        // The largest multiple of bound within 65536. For 10 it is 65530, so 65530 to 65535 are
        // redrawn; kept, they would make 0 to 5 slightly more likely.
        const quint64 limit = 65536 - (65536 % bound);
        for (;;) {
            const quint64 v = NextBytes(2);
            if (v < limit)
                return qint64(v % bound);
        }
    }
    // Wider bounds: the same rejection over 4 or 8 bytes.
    if (bound <= (quint64(1) << 32)) {
        const quint64 span = quint64(1) << 32;
        const quint64 limit = span - (span % bound);
        for (;;) {
            const quint64 v = NextBytes(4);
            if (v < limit)
                return qint64(v % bound);
        }
    }
    // 2^64 mod bound, computed without overflowing.
    const quint64 remainder = (std::numeric_limits<quint64>::max() % bound + 1) % bound;
    // Numbers below 2^64 minus the remainder are accepted. A remainder of 0 is tested first,
    // because the sum would then wrap to 0 and reject everything.
    for (;;) {
        const quint64 v = NextBytes(8);
        if (remainder == 0 || v < std::numeric_limits<quint64>::max() - remainder + 1)
            return qint64(v % bound);
    }
}

// Splits the texts into code points and passes them on. The sets and characters are used as given,
// so repeats in them raise their odds.
QString RandomStringGenerator::MakeString(qint64 length, const QStringList& sets, const QString& chars, bool oneOfEach)
{
    QList<QList<char32_t>> setChars;
    for (const QString& set : sets)
        setChars << Characters(set);
    return MakeString(length, setChars, Characters(chars), oneOfEach);
}

QString RandomStringGenerator::MakeString(qint64 length, const QList<QList<char32_t>>& sets, const QList<char32_t>& pool, bool oneOfEach)
{
    std::vector<char32_t> list;
    list.reserve(size_t(std::max<qint64>(length, 0)));
    // With more sets than positions the guarantee is dropped altogether: 5 sets and length 4 give
    // a plain draw from the pool. An empty set counts in this test but adds no character.
    if (oneOfEach && sets.size() <= length) {
        for (const QList<char32_t>& set : sets) {
            if (!set.isEmpty())
                list.push_back(set[RandomBelow(set.size())]);
        }
    }
    // An empty pool would leave nothing to pick, so the string then stays shorter than asked.
    while (!pool.isEmpty() && qint64(list.size()) < length)
        list.push_back(pool[RandomBelow(pool.size())]);
    // Fisher-Yates shuffle from the end. Without it the guaranteed characters would stand at the
    // front in set order, for instance an uppercase letter always first.
    for (qsizetype k = qsizetype(list.size()) - 1; k >= 1; --k)
        std::swap(list[size_t(k)], list[size_t(RandomBelow(k + 1))]);
    return Gearloft::TextFromCodePoints(list.data(), qsizetype(list.size()));
}

RandomStringGenerator::Result RandomStringGenerator::Generate(const Options& options)
{
    Result result;
    QStringList sets;
    if (options.upper)
        sets << UpperSet();
    if (options.lower)
        sets << LowerSet();
    if (options.digits)
        sets << DigitSet();
    if (options.symbols)
        sets << SymbolSet();
    if (!options.extra.isEmpty())
        sets << options.extra;
    QString pool;
    // Works on references, so the sets themselves are cleaned too. Otherwise a pick for one of
    // each set could bring back a look-alike that the pool no longer has.
    for (QString& set : sets) {
        if (options.noLookalikes)
            set = RemoveLookalikes(set);
        set = Dedupe(set);
        pool += set;
    }
    // Sets can overlap: extra characters "abc" next to the lowercase set would otherwise give
    // those three letters double weight.
    pool = Dedupe(pool);
    // Also reached when a set was chosen but lost all its characters, such as extra "01" without
    // look-alikes. The result then has ok false and no output.
    if (pool.isEmpty()) {
        result.status = QStringLiteral("Choose at least one set of characters.");
        return result;
    }
    const qint64 length = std::clamp(options.length, MinLength, MaxLength);
    // The count is limited to 1 to 1000 without an error; the status reports the number used.
    const qint64 count = std::clamp<qint64>(GeneratorText::TextToInt64(options.countText), 1, MaxCount);
    const qint64 poolSize = GeneratorText::CodePointCount(pool);


    // Split once, not once per string.
    QList<QList<char32_t>> setChars;
    for (const QString& set : std::as_const(sets))
        setChars << Characters(set);
    const QList<char32_t> poolChars = Characters(pool);
    QStringList strings;
    strings.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        strings << MakeString(length, setChars, poolChars, options.oneOfEach);
    result.ok = true;
    result.output = strings.join(QLatin1Char('\n'));
    result.count = count;
    result.poolSize = poolSize;
    result.bits = Bits(poolSize, length);
    result.status = QString::number(count) + (count == 1 ? QStringLiteral(" string") : QStringLiteral(" strings"))
        + QStringLiteral(" from ") + QString::number(poolSize) + QStringLiteral(" characters, about ")
        + QString::number(result.bits) + QStringLiteral(" bits each.");
    return result;
}
