/*
 * Checks the random string generator with a repeatable byte source in place of real randomness.
 * The source hands out blocks of bytes, which RandomBelow turns into unbiased numbers below a
 * bound. Generate joins the chosen sets into a pool without duplicates and, on request, without
 * look-alikes, and returns the strings with the pool size, the bits and a status. Preset fills the
 * options from a built-in preset, so a test changes just the fields it is about.
 */
#include "tools/generators/RandomStringGenerator.h"
#include <QSet>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

using R = RandomStringGenerator;

namespace {
// Deterministic bytes from a seeded generator.
R::ByteSource SeededBytes(quint64 seed, int* fetches = nullptr)
{
    // Shared ownership lets copies of the returned function continue one sequence and keeps the
    // engine alive after this function returns.
    auto random = std::make_shared<std::mt19937_64>(seed);
    return [random, fetches](qsizetype n) {
        // The counter belongs to the caller and must outlive the source. Null means that fetches
        // aren't counted.
        if (fetches)
            ++*fetches;
        // Left uninitialised because the loop below writes every byte.
        QByteArray bytes(n, Qt::Uninitialized);
        for (qsizetype i = 0; i < n; ++i)
            bytes[i] = char((*random)() & 0xFF);
        return bytes;
    };
}

// Copies a preset into fresh options and asks for 5 strings. Look-alike removal isn't copied and
// keeps its default, so tests set it themselves. The index must be a valid one, as it isn't
// checked.
R::Options Preset(int index)
{
    const auto& p = R::Presets()[index];
    R::Options o;
    o.upper = p.upper;
    o.lower = p.lower;
    o.digits = p.digits;
    o.symbols = p.symbols;
    o.extra = p.extra;
    o.length = p.length;
    o.oneOfEach = p.oneOfEach;
    o.countText = QStringLiteral("5");
    return o;
}
} // namespace

TEST(RandomString, PresetStatuses)
{
    R gen(SeededBytes(1));
    // The bits are the length times log2 of the pool size, rounded. The third preset, with length
    // 32 and 16 characters, gives 32 x 4 = 128.
    const char* expected[] = {
        "5 strings from 86 characters, about 129 bits each.",
        "5 strings from 62 characters, about 95 bits each.",
        "5 strings from 16 characters, about 128 bits each.",
        "5 strings from 64 characters, about 192 bits each.",
        "5 strings from 10 characters, about 20 bits each.",
    };
    for (int i = 0; i < 5; ++i) {
        const R::Result r = gen.Generate(Preset(i));
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.status, QString::fromLatin1(expected[i])) << i;
        const QStringList lines = r.output.split(QLatin1Char('\n'));
        EXPECT_EQ(lines.size(), 5);
        for (const QString& line : lines)
            EXPECT_EQ(line.size(), R::Presets()[i].length);
    }
    R::Options o = Preset(0);
    o.noLookalikes = true;
    EXPECT_EQ(gen.Generate(o).status, QStringLiteral("5 strings from 81 characters, about 127 bits each."));
}

TEST(RandomString, PasswordHasOneOfEachSet)
{
    R gen(SeededBytes(2));
    R::Options o = Preset(0);
    o.countText = QStringLiteral("1000");
    const R::Result r = gen.Generate(o);
    for (const QString& line : r.output.split(QLatin1Char('\n'))) {
        // Chance alone would not pass this: a string of 20 misses the digits with probability
        // (76/86)^20, about 8%, so a missing guarantee would show quickly among 1000 strings.
        bool upper = false, lower = false, digit = false, symbol = false;
        for (QChar c : line) {
            upper |= R::UpperSet().contains(c);
            lower |= R::LowerSet().contains(c);
            digit |= R::DigitSet().contains(c);
            symbol |= R::SymbolSet().contains(c);
        }
        ASSERT_TRUE(upper && lower && digit && symbol) << line.toStdString();
    }
}

TEST(RandomString, CountsAndPools)
{
    R gen(SeededBytes(3));
    // The count is limited to 1 to 1000, and text that isn't a number ends up as 1.
    const struct { const char* count; const char* prefix; } counts[] = {
        {"1", "1 string from"}, {"0", "1 string from"}, {"-3", "1 string from"}, {"5000", "1000 strings from"}, {"abc", "1 string from"},
    };
    for (const auto& c : counts) {
        R::Options o = Preset(4);
        o.countText = QString::fromLatin1(c.count);
        EXPECT_TRUE(gen.Generate(o).status.startsWith(QString::fromLatin1(c.prefix))) << c.count;
    }
    // Lower-case extra adds nothing; "-_" overlaps the symbols.
    R::Options o = Preset(1);
    // With upper case and digits off, the 26 lower-case letters remain, and the extra letters are
    // already among them.
    o.upper = o.digits = false;
    o.extra = QStringLiteral("abcxyz");
    EXPECT_EQ(gen.Generate(o).poolSize, 26);
    o = Preset(3);
    o.symbols = true;
    // 62 letters and digits plus 24 symbols make 86. Counting the two shared characters twice
    // would give 88.
    EXPECT_EQ(gen.Generate(o).poolSize, 86);
    // One character: every string repeats it, about 0 bits.
    o = R::Options();
    o.upper = o.lower = o.digits = false;
    o.extra = QStringLiteral("z");
    o.length = 7;
    const R::Result one = gen.Generate(o);
    EXPECT_EQ(one.output.split(QLatin1Char('\n')).first(), QStringLiteral("zzzzzzz"));
    EXPECT_EQ(one.bits, 0);
    // Characters outside the BMP count once and are never split.
    o.extra = QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x81");
    o.length = 10;
    const R::Result emoji = gen.Generate(o);
    EXPECT_EQ(emoji.poolSize, 2);
    // toUcs4 counts whole characters; the same string holds 20 UTF-16 units.
    EXPECT_EQ(emoji.output.split(QLatin1Char('\n')).first().toUcs4().size(), 10);
}

TEST(RandomString, EmptyPoolIsAnError)
{
    R gen(SeededBytes(4));
    R::Options o;
    o.upper = o.lower = o.digits = o.symbols = false;
    R::Result r = gen.Generate(o);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.output.isEmpty());
    EXPECT_EQ(r.status, QStringLiteral("Choose at least one set of characters."));
    // All five characters are look-alikes, so the pool becomes empty only through the removal, and
    // the check for an empty pool has to come after it.
    o.extra = QStringLiteral("0O1lI");
    o.noLookalikes = true;
    EXPECT_EQ(gen.Generate(o).status, QStringLiteral("Choose at least one set of characters."));
}

TEST(RandomString, OneOfEachNeedsRoomForEverySet)
{
    R gen(SeededBytes(5));
    // Four sets and length 3: nothing guaranteed, still 3 pool characters.
    R::Options o = Preset(0);
    o.length = 3;
    o.countText = QStringLiteral("200");
    const R::Result r = gen.Generate(o);
    ASSERT_TRUE(r.ok);
    // About 37% of strings of three, (62/86)^3, have no symbol. Among 200 at least one should lack
    // it once the guarantee is off.
    bool missing = false;
    for (const QString& line : r.output.split(QLatin1Char('\n'))) {
        ASSERT_EQ(line.size(), 3);
        missing |= !std::any_of(line.begin(), line.end(), [](QChar c) { return R::SymbolSet().contains(c); });
    }
    EXPECT_TRUE(missing);
    // A set emptied by look-alike removal counts towards the length test only.
    o = R::Options();
    o.upper = o.lower = o.symbols = false;
    o.digits = true;
    o.extra = QStringLiteral("0O");
    o.noLookalikes = true;
    o.oneOfEach = true;
    // The two chosen sets just fit a length of 2. The digits lose 0 and 1 and keep 8, while the
    // extra set ends up empty and must not be drawn from.
    o.length = 2;
    const R::Result d = gen.Generate(o);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.poolSize, 8);
}

TEST(RandomString, RemoveLookalikesAndDedupe)
{
    // Small o, small i and the bar stay, as they don't count as look-alikes here.
    EXPECT_EQ(R::RemoveLookalikes(QStringLiteral("0O1lIoi|A")), QStringLiteral("oi|A"));
    // Case matters, and the first occurrence keeps its place.
    EXPECT_EQ(R::Dedupe(QStringLiteral("aAbaBA")), QStringLiteral("aAbB"));
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The emoji takes two UTF-16 units, which must be kept or dropped together.
    EXPECT_EQ(R::Dedupe(pair + pair + QStringLiteral("x")), pair + QStringLiteral("x"));
}

TEST(RandomString, RandomBelowConsumesTwoBytesAndRefills)
{
    int fetches = 0;
    R gen(SeededBytes(6, &fetches));
    // Bounds of 0 and 1 leave nothing to choose, so the answer is 0 without a fetch and without
    // using any bytes.
    EXPECT_EQ(gen.RandomBelow(0), 0);
    EXPECT_EQ(gen.RandomBelow(1), 0);
    EXPECT_EQ(gen.Position(), 0);
    EXPECT_EQ(fetches, 0);
    // 65,536 accepts every value, so each call is exactly one attempt.
    for (int i = 0; i < 2048; ++i)
        gen.RandomBelow(65536);
    // 2048 calls of two bytes use up one block of 4096. The refill waits until the next call needs
    // bytes, and that call then leaves the position at 2.
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(gen.Position(), 4096);
    gen.RandomBelow(65536);
    EXPECT_EQ(fetches, 2);
    EXPECT_EQ(gen.Position(), 2);
}

TEST(RandomString, RandomBelowIsUnbiased)
{
    // 40,000 and 3 leave large remainders in 65,536, so modulo without
    // rejection would over-weight the low values.
    R gen(SeededBytes(7));
    // With a plain remainder for 40,000, the values below 25,536 (65,536 - 40,000) would come up
    // twice as often as the others.
    for (qint64 n : {3LL, 10LL, 40000LL}) {
        const int samples = 300000;
        const int buckets = 10;
        std::vector<int> counts(buckets, 0);
        for (int i = 0; i < samples; ++i) {
            const qint64 v = gen.RandomBelow(n);
            ASSERT_TRUE(v >= 0 && v < n);
            ++counts[size_t(v * buckets / n)];
        }
        // Chi-square over the buckets; 9 degrees of freedom, 0.1% critical value 27.9.
        double expectedPerBucket[10];
        for (int b = 0; b < buckets; ++b) {
            // Both divisions round up, so hi - lo is the number of values that land in bucket b.
            // For n = 3 the values 0, 1 and 2 go to buckets 0, 3 and 6, which expect 100,000 each,
            // and the other buckets expect 0.
            qint64 lo = (b * n + buckets - 1) / buckets, hi = ((b + 1) * n + buckets - 1) / buckets;
            expectedPerBucket[b] = double(samples) * double(hi - lo) / double(n);
        }
        double chi = 0;
        for (int b = 0; b < buckets; ++b) {
            // Buckets that no value can reach are skipped, as they would divide by zero.
            if (expectedPerBucket[b] > 0)
                chi += std::pow(counts[size_t(b)] - expectedPerBucket[b], 2) / expectedPerBucket[b];
        }
        // The limit is looser than the critical value, and the fixed seed makes the outcome
        // repeatable.
        EXPECT_LT(chi, 40.0) << n;
    }
}

TEST(RandomString, RandomBelowServesBoundsAbove65536)
{
    R gen(SeededBytes(8));
    // The bounds run from just past what two bytes can hold to just past 2^62, where little
    // headroom is left in a signed 64-bit number.
    const qint64 bounds[] = {65537, 100000, 1114112, (qint64(1) << 32), (qint64(1) << 32) + 1, (qint64(1) << 62) + 3};
    for (qint64 n : bounds) {
        qint64 high = 0;
        for (int i = 0; i < 5000; ++i) {
            const qint64 v = gen.RandomBelow(n);
            ASSERT_TRUE(v >= 0 && v < n) << n;
            high = std::max(high, v);
        }
        // Values reach the top part of the range, not just the first 65,536.
        EXPECT_GT(high, n / 2) << n;
    }
    // Upper and lower halves balance over a bound just above 65,536.
    int upper = 0;
    // A two-byte draw ends at 65,535 and would leave upper at 0. For 100,000 fair draws the
    // standard deviation is about 158, far inside the 1500 allowed.
    for (int i = 0; i < 100000; ++i)
        upper += gen.RandomBelow(65537 * 2) >= 65537;
    EXPECT_NEAR(upper, 50000, 1500);
}

TEST(RandomString, ExtraSetWiderThan65536CharactersTerminates)
{
    R gen(SeededBytes(9));
    // Characters from 0x10000 upwards take a surrogate pair each, so 70,000 of them fill 140,000
    // UTF-16 units.
    QString extra;
    for (char32_t c = 0x10000; c < 0x10000 + 70000; ++c)
        extra += QString::fromUcs4(&c, 1);
    R::Options o;
    o.upper = o.lower = o.digits = false;
    o.extra = extra;
    o.length = 8;
    o.countText = QStringLiteral("3");
    // Two-byte draws with rejection could not finish here: 65,536 - 65,536 % 70,000 is 0, so no
    // draw would ever be accepted.
    const R::Result r = gen.Generate(o);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.poolSize, 70000);
    EXPECT_EQ(r.output.split(QLatin1Char('\n')).size(), 3);
}

// U+FEFF is an ordinary character of a custom set: QString::fromUcs4 would drop
// it at the start of each string (and from the pool altogether).
TEST(RandomString, ByteOrderMarkInTheExtraSetIsKept)
{
    const QChar bom(0xFEFF);
    EXPECT_EQ(R::Dedupe(QString(bom) + QStringLiteral("a") + QString(bom)), QString(bom) + QStringLiteral("a"));
    // Only the 0 goes. The mark has to survive at the very front, which is where a conversion
    // could swallow it.
    EXPECT_EQ(R::RemoveLookalikes(QString(bom) + QStringLiteral("0x")), QString(bom) + QStringLiteral("x"));
    R gen(SeededBytes(5));
    R::Options o;
    o.upper = o.lower = o.digits = o.symbols = false;
    o.extra = QString(bom);
    o.length = 6;
    o.countText = QStringLiteral("3");
    const R::Result r = gen.Generate(o);
    ASSERT_TRUE(r.ok) << r.status.toStdString();
    // A pool of one character makes the result certain, so each line can be compared with six
    // marks exactly.
    EXPECT_EQ(r.poolSize, 1);
    for (const QString& line : r.output.split(QLatin1Char('\n')))
        EXPECT_EQ(line, QString(6, bom));
}
