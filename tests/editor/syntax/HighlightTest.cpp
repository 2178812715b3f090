/*
 * Checks how HighlightDefinition splits single lines into coloured segments and which context it
 * leaves open at the line's end. The fixture loads a small TOML definition and gives each style
 * its own colour, so a segment's colour tells which style it got. Run highlights one line,
 * flattens the segments into Seg values and checks that they follow each other without gaps;
 * feeding its result into the next call carries a region across lines.
 */
#include "FakeEditor.h"

#include <gtest/gtest.h>

using namespace SyntaxArea;
using SyntaxTest::FakeEditor;

namespace {

constexpr Color kKeyword = 0xFF0000A1;
constexpr Color kNumber = 0xFF0000A2;
constexpr Color kWhitespace = 0xFF0000A3;
constexpr Color kComment = 0xFF0000A4;
constexpr Color kFallback = 0xFF0000A5;
constexpr Color kString = 0xFF0000A6;
constexpr Color kPlaceholder = 0xFF0000A7;
constexpr Color kText = 0xFF020202; // FakeEditor's text colour
constexpr Color kDefault = 0xFF010101;

// In the expected lists type 0 is text, 1 a space, 2 a tab, 3 the closing carriage return and 4 a
// placeholder. Keywords and plain text share type 0, so only the colour tells them apart.
struct Seg {
    qint64 offset, length, type;
    Color color;
    bool operator==(const Seg& o) const
    {
        return offset == o.offset && length == o.length && type == o.type && color == o.color;
    }
};

std::ostream& operator<<(std::ostream& os, const Seg& s)
{
    return os << "(" << s.offset << "," << s.length << ",t" << s.type << "," << std::hex << s.color << std::dec << ")";
}

class Highlighting : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor.AddStyle(QStringLiteral("keyword"), kKeyword);
        editor.AddStyle(QStringLiteral("number"), kNumber);
        editor.AddStyle(QStringLiteral("fieldwhitespace"), kWhitespace);
        editor.AddStyle(QStringLiteral("comment"), kComment);
        editor.AddStyle(QStringLiteral("other"), kFallback);
        editor.AddStyle(QStringLiteral("string"), kString);
        editor.AddStyle(QStringLiteral("ph"), kPlaceholder);
        def = HighlightDefinition::Create(&editor);
        def->LoadFromTOML(QStringLiteral(
            "name = 'test'\nengineVersion = '2.0.0'\n"
            "[contexts.keyword]\nkeywords = ['if', 'else']\n"
            "[contexts.number]\nregex = '\\d+'\n"
            "[contexts.comment]\nstart = '/\\*'\nend = '\\*/'\nfallback = 'other'\ncaseSensitive = true\n"
            "[contexts.comment.todo]\nregex = 'TODO'\n"
            "[contexts.script]\nstart = '<s>'\nend = '</s>'\n"
            "[contexts.script.string]\nstart = '\"'\nend = '\"'\n"
            "[placeholders.ph]\nregex = '<#(.*?)#>'\n"));
    }

    // Passing no open context starts the line outside any region. The placeholders land in phs,
    // which is emptied first and so describes only the latest line; callers add the closing
    // carriage return themselves.
    std::vector<Seg> Run(const QString& line, HighlightContextPtr open = nullptr, HighlightContextPtr* result = nullptr)
    {
        SegmentList segs;
        phs.clear();
        HighlightContextPtr r = def->Highlight(line, segs, phs, open);
        if (result)
            *result = r;
        std::vector<Seg> out;
        qint64 covered = 0;
        for (const auto& s : segs) {
            // For "if 42\r" covered goes 0, 2, 3, 5 and ends at 6. The end is not compared with
            // the line's length here; RandomLinesAreCoveredExactly does that.
            EXPECT_EQ(s->Offset(), covered) << "gap or overlap in " << line.toStdString();
            covered = s->Offset() + s->Length();
            out.push_back({s->Offset(), s->Length(), s->Type, s->TextColor});
        }
        return out;
    }

    // Gives the definition's own context object, which tests compare by pointer with what
    // Highlight returns; null if no context has that name.
    HighlightContextPtr Context(const char* name)
    {
        for (const auto& c : def->AllContexts())
            if (c->Name() == QLatin1String(name))
                return c;
        return nullptr;
    }

    // Declared before def, which is created with its address, so that the editor is destroyed
    // last.
    FakeEditor editor;
    std::shared_ptr<HighlightDefinition> def;
    PlaceholderList phs;
};

} // namespace

TEST_F(Highlighting, KeywordsNumbersAndBlanks)
{
    HighlightContextPtr result;
    EXPECT_EQ(Run(QStringLiteral("if 42\r"), nullptr, &result),
              (std::vector<Seg>{{0, 2, 0, kKeyword}, {2, 1, 1, kWhitespace}, {3, 2, 0, kNumber}, {5, 1, 3, kWhitespace}}));
    EXPECT_FALSE(result);
    // The keywords are listed in lower case, yet IF and Else match too; the tab takes the
    // whitespace colour but has its own type.
    EXPECT_EQ(Run(QStringLiteral("IF\tElse\r")),
              (std::vector<Seg>{{0, 2, 0, kKeyword}, {2, 1, 2, kWhitespace}, {3, 4, 0, kKeyword}, {7, 1, 3, kWhitespace}}));
    // A keyword only as a whole word.
    EXPECT_EQ(Run(QStringLiteral("ifx\r"))[0], (Seg{0, 3, 0, kText}));
}

TEST_F(Highlighting, UnclaimedTextIsPlain)
{
    EXPECT_EQ(Run(QStringLiteral("a = b\r")),
              (std::vector<Seg>{{0, 1, 0, kText}, {1, 1, 1, kWhitespace}, {2, 1, 0, kText}, {3, 1, 1, kWhitespace},
                                {4, 1, 0, kText}, {5, 1, 3, kWhitespace}}));
}

TEST_F(Highlighting, BlockCommentAcrossLines)
{
    const HighlightContextPtr comment = Context("comment");
    HighlightContextPtr result;
    // Opens and stays open; blanks inside take the comment's own name.
    EXPECT_EQ(Run(QStringLiteral("1 /* a\r"), nullptr, &result),
              (std::vector<Seg>{{0, 1, 0, kNumber}, {1, 1, 1, kWhitespace}, {2, 2, 0, kComment},
                                {4, 1, 1, kComment}, {5, 1, 0, kComment}, {6, 1, 3, kComment}}));
    EXPECT_EQ(result, comment);
    // A line inside the comment.
    EXPECT_EQ(Run(QStringLiteral("x\r"), comment, &result),
              (std::vector<Seg>{{0, 1, 0, kComment}, {1, 1, 3, kComment}}));
    EXPECT_EQ(result, comment);
    // The closing line: the region ends after the mark, the rest is highlighted.
    EXPECT_EQ(Run(QStringLiteral("a */ 7\r"), comment, &result),
              (std::vector<Seg>{{0, 1, 0, kComment}, {1, 1, 1, kComment}, {2, 2, 0, kComment},
                                {4, 1, 1, kWhitespace}, {5, 1, 0, kNumber}, {6, 1, 3, kWhitespace}}));
    EXPECT_FALSE(result);
    EXPECT_EQ(Run(QStringLiteral("*/\r"), comment, &result),
              (std::vector<Seg>{{0, 2, 0, kComment}, {2, 1, 3, kWhitespace}}));
    EXPECT_FALSE(result);
    // The end is searched only after the start.
    Run(QStringLiteral("/*/\r"), nullptr, &result);
    // The star at offset 1 belongs to the start mark and cannot also begin the end mark, so the
    // comment stays open.
    EXPECT_EQ(result, comment);
}

TEST_F(Highlighting, SubContextsUseTheirOwnCase)
{
    const std::vector<Seg> upper = Run(QStringLiteral("/* TODO */\r"));
    EXPECT_EQ(upper[2], (Seg{3, 4, 0, kFallback})); // no "todo" style: the inherited fallback
    const std::vector<Seg> lower = Run(QStringLiteral("/* todo */\r"));
    EXPECT_EQ(lower[2], (Seg{3, 4, 0, kComment})); // not matched: the comment's text
}

TEST_F(Highlighting, Placeholders)
{
    // The placeholder spans offsets 2 to 9, marks included, while TextRange covers only the
    // regex's captured group, abcd at 4 to 7.
    const std::vector<Seg> segs = Run(QStringLiteral("x <#abcd#> y\r"));
    ASSERT_EQ(phs.size(), 1u);
    EXPECT_EQ(phs[0]->Offset(), 2);
    EXPECT_EQ(phs[0]->Length(), 8);
    EXPECT_EQ(phs[0]->Type, 4);
    EXPECT_EQ(phs[0]->TextRange.Offset(), 4);
    EXPECT_EQ(phs[0]->TextRange.Length(), 4);
    EXPECT_EQ(phs[0]->TextColor, kPlaceholder);
    EXPECT_EQ(phs[0]->PlaceholderBackgroundColor, TextPlaceholder::DefaultBackground);
    EXPECT_EQ(segs[2], (Seg{2, 8, 4, kPlaceholder}));
}

TEST_F(Highlighting, DisabledContextsGiveNoSegments)
{
    def->SetContextEnabled(QStringLiteral("number"), false);
    EXPECT_EQ(Run(QStringLiteral("42\r"))[0], (Seg{0, 2, 0, kText}));
}

TEST_F(Highlighting, OffsetsCountCodePoints)
{
    const std::vector<Seg> accented = Run(QStringLiteral("\u00E9 if\r"));
    EXPECT_EQ(accented[2], (Seg{2, 2, 0, kKeyword}));
    // The emoji is one code point but two UTF-16 units, so in QString terms "if" would start at 3,
    // not 2, and the carriage return at 12, not 10.
    const std::vector<Seg> astral = Run(QStringLiteral("\U0001F600 if /* \U0001F600 \r"));
    EXPECT_EQ(astral[0], (Seg{0, 1, 0, kText}));
    EXPECT_EQ(astral[2], (Seg{2, 2, 0, kKeyword}));
    EXPECT_EQ(astral.back(), (Seg{10, 1, 3, kComment}));
}

TEST_F(Highlighting, NestedRegionIsCutAtTheEnclosingEnd)
{
    HighlightContextPtr result;
    // The script's end mark at 6 to 9 wins over the string that was never closed, so the string
    // cannot run on to the digit at 10 and neither region stays open.
    const std::vector<Seg> segs = Run(QStringLiteral("a<s>\"x</s>1\r"), nullptr, &result);
    EXPECT_FALSE(result);
    // The string runs from its quote to the end of the script region.
    EXPECT_EQ(segs[2], (Seg{4, 6, 0, kString}));
    EXPECT_EQ(segs[3], (Seg{10, 1, 0, kNumber}));
}

TEST_F(Highlighting, SameLineTwiceGivesSameResult)
{
    HighlightContextPtr r1, r2;
    const QString line = QStringLiteral("if /* x\r");
    EXPECT_EQ(Run(line, nullptr, &r1), Run(line, nullptr, &r2));
    // A pointer comparison: both calls must return the same context object, not just an equal one.
    EXPECT_EQ(r1, r2);
}

TEST(HighlightingEdges, EmptyMatchesAndSelfNesting)
{
    FakeEditor editor;
    auto def = HighlightDefinition::Create(&editor);
    // x* and y* can match nothing and $ has no width, so a highlighter that did not step past
    // empty matches could loop for ever.
    def->LoadFromTOML(QStringLiteral("name = 't'\nengineVersion = '2.0.0'\n"
                                     "[contexts.stars]\nregex = 'x*'\n"
                                     "[contexts.region]\nstart = '\\['\nend = '$'\n"
                                     "[contexts.region.inner]\nregex = 'y*'\n"));
    SegmentList segs;
    PlaceholderList phs;
    const QString line = QStringLiteral("abxxc [yyz\r");
    def->Highlight(line, segs, phs, nullptr);
    qint64 covered = 0;
    for (const auto& s : segs) {
        EXPECT_EQ(s->Offset(), covered);
        covered = s->Offset() + s->Length();
    }
    EXPECT_EQ(covered, line.size());

    // A long line of a pathological mix still ends.
    segs.clear();
    // Every bracket matches the region's start pattern, so the region could nest in itself; the
    // test asks only that the call returns with segments.
    def->Highlight(QString(20000, QLatin1Char('[')) + QStringLiteral("\r"), segs, phs, nullptr);
    EXPECT_FALSE(segs.empty());
}

TEST_F(Highlighting, RandomLinesAreCoveredExactly)
{
    // A fixed seed gives the same lines on each run. The unsigned arithmetic wraps at 2^32, and
    // the shift drops the low bits, which repeat with short periods in such a generator.
    quint32 seed = 99;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const QString pieces[] = {QStringLiteral("if"), QStringLiteral("/*"), QStringLiteral("*/"), QStringLiteral("<s>"),
                              QStringLiteral("</s>"), QStringLiteral("\""), QStringLiteral("<#"), QStringLiteral("#>"),
                              QStringLiteral(" "), QStringLiteral("\t"), QStringLiteral("42"), QStringLiteral("TODO"),
                              QStringLiteral("\u00E9"), QString::fromUcs4(U"\U0001F600"), QStringLiteral("x")};
    HighlightContextPtr open;
    for (int round = 0; round < 2000; ++round) {
        QString line;
        const int n = int(next() % 12);
        for (int i = 0; i < n; ++i)
            line += pieces[next() % std::size(pieces)];
        line += QLatin1Char('\r');
        HighlightContextPtr result;
        const std::vector<Seg> segs = Run(line, open, &result);
        ASSERT_FALSE(segs.empty());
        // Counted in code points: a line of one emoji and the carriage return has 2, where
        // line.size() would give 3.
        EXPECT_EQ(segs.back().offset + segs.back().length, line.toUcs4().size()) << line.toStdString();
        EXPECT_EQ(segs.back().type, 3);
        // Carries the open region on, so the 2000 rounds act as one long document and marks can
        // pair up across lines.
        open = result;
    }
}
