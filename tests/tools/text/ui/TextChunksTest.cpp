// TextChunks against a flat string: random replaces of every size, reads
// of every kind, and copies that keep the text they were taken with.
#include "tools/text/ui/TextChunks.h"

#include <gtest/gtest.h>

#include <random>

namespace {

QString RandomText(std::mt19937_64& rng, qsizetype n)
{
    std::uniform_int_distribution<int> letter(0, 25);
    QString s(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        s[i] = QChar(u'a' + letter(rng));
    return s;
}

TEST(TextChunksTest, ReplacesReadLikeAFlatString)
{
    std::mt19937_64 rng(20261216);
    for (const qsizetype start : {qsizetype(0), qsizetype(100), qsizetype(50000)}) {
        QString flat = RandomText(rng, start);
        TextChunks pieces(flat);
        std::vector<std::pair<TextChunks, QString>> kept;
        for (int step = 0; step < 3000; ++step) {
            const qsizetype n = flat.size();
            std::uniform_int_distribution<qsizetype> at(0, n);
            const qsizetype from = at(rng);
            // Mostly keys, now and then a large stretch.
            const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
            const qsizetype most = kind == 0 ? 20000 : 3;
            const qsizetype length = std::uniform_int_distribution<qsizetype>(0, std::min(most, n - from))(rng);
            const QString put = RandomText(rng, std::uniform_int_distribution<qsizetype>(0, most)(rng));
            flat.replace(from, length, put);
            pieces.Replace(from, length, put);
            ASSERT_EQ(pieces.size(), flat.size()) << step;
            if (step % 97 == 0) {
                ASSERT_EQ(pieces.Flat(), flat) << step;
                kept.emplace_back(pieces, flat);
            }
            if (flat.isEmpty())
                continue;
            const qsizetype i = std::uniform_int_distribution<qsizetype>(0, flat.size() - 1)(rng);
            ASSERT_EQ(pieces.at(i), flat.at(i)) << step;
            const qsizetype j = std::uniform_int_distribution<qsizetype>(i, flat.size())(rng);
            ASSERT_EQ(pieces.Mid(i, j), flat.mid(i, j - i)) << step;
            ASSERT_EQ(pieces.Sub(i, j).Flat(), flat.mid(i, j - i)) << step;
            ASSERT_TRUE(pieces.Equals(i, QStringView(flat).mid(i, j - i))) << step;
            if (j > i)
                ASSERT_FALSE(pieces.Equals(i, QString(j - i, QLatin1Char('!')))) << step;
        }
        // Copies are unchanged by the edits that followed them.
        for (const auto& [copy, text] : kept)
            EXPECT_EQ(copy.Flat(), text);
    }
}

TEST(TextChunksTest, KeysInALargeTextKeepPiecesFew)
{
    // Keys typed and deleted all over a large text: the text set stays
    // shared, and the pieces stay few (two side by side hold more than
    // MergeUnits).
    const QString large = QString(1 << 20, QLatin1Char('a'));
    TextChunks pieces(large);
    EXPECT_TRUE(pieces.Flat().isSharedWith(large));
    QString flat = large;
    std::mt19937_64 rng(7);
    for (int step = 0; step < 2000; ++step) {
        const qsizetype at = std::uniform_int_distribution<qsizetype>(0, flat.size() - 1)(rng);
        if (step % 2 == 0) {
            flat.insert(at, QLatin1Char('b'));
            pieces.Replace(at, 0, u"b");
        } else {
            flat.remove(at, 1);
            pieces.Replace(at, 1, {});
        }
    }
    EXPECT_EQ(pieces.Flat(), flat);
    EXPECT_LE(pieces.Count(), size_t(2 * flat.size() / TextChunks::MergeUnits + 1));
}

} // namespace
