// Very long lines: only their start is highlighted, so neither a direct
// highlight nor the background thread works over the whole line.
#include "FakeEditor.h"
#include "RunWaiter.h"

#include "editor/syntax/LineHighlighter.h"

#include <gtest/gtest.h>

#include <thread>

using namespace SyntaxArea;
using SyntaxTest::FakeEditor;

namespace {

constexpr qint64 kCut = HighlightDefinition::kMaxHighlightedLength;
constexpr Color kKeyword = 0xFF0000A1;
constexpr Color kComment = 0xFF0000A4;
constexpr Color kText = 0xFF020202; // FakeEditor's text colour

const char* const kDefinition = "name = 't'\nengineVersion = '2.0.0'\n"
                                "[contexts.keyword]\nkeywords = ['if']\n"
                                "[contexts.comment]\nstart = '/\\*'\nend = '\\*/'\n";

Text Repeat(const Text& piece, qint64 length)
{
    Text t;
    while (static_cast<qint64>(t.size()) < length)
        t += piece;
    t.resize(static_cast<size_t>(length));
    return t;
}

struct Run {
    qint64 Offset, Length, Type;
    Color TextColor;
    bool operator==(const Run& o) const
    {
        return Offset == o.Offset && Length == o.Length && Type == o.Type && TextColor == o.TextColor;
    }
};

std::vector<Run> Runs(const SegmentList& segments)
{
    std::vector<Run> out;
    for (const auto& s : segments)
        out.push_back({s->Offset(), s->Length(), s->Type, s->TextColor});
    return out;
}

class LongLines : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor.AddStyle(QStringLiteral("keyword"), kKeyword);
        editor.AddStyle(QStringLiteral("comment"), kComment);
        def = HighlightDefinition::Create(&editor);
        def->LoadFromTOML(QString::fromLatin1(kDefinition));
    }

    // Highlights text + CR the way TextLine does.
    HighlightContextPtr HighlightText(const Text& text, SegmentList& segments, const HighlightContextPtr& open = nullptr)
    {
        Text s = text;
        s.push_back(CR);
        PlaceholderList placeholders;
        return def->Highlight(s, segments, placeholders, open);
    }

    FakeEditor editor;
    std::shared_ptr<HighlightDefinition> def;
};

} // namespace

TEST_F(LongLines, LinesUpToTheLimitAreHighlightedInFull)
{
    const Text line = Repeat(Text(U"if x "), kCut);
    SegmentList direct;
    HighlightText(line, direct);
    // The same as highlighting through the UTF-16 entry, which has no limit.
    SegmentList full;
    PlaceholderList placeholders;
    def->Highlight(ToQString(line) + QChar(u'\r'), full, placeholders, nullptr);
    EXPECT_EQ(Runs(direct), Runs(full));
    ASSERT_FALSE(direct.empty());
    EXPECT_EQ(direct.back()->Type, SegmentLineEnd);
}

TEST_F(LongLines, TheRestOfAVeryLongLineIsOnePlainRun)
{
    const qint64 length = 3 * kCut + 17;
    const Text line = Repeat(Text(U"if x "), length);
    SegmentList segments;
    HighlightText(line, segments);

    // Up to the cut: exactly what the first kCut code points give alone.
    SegmentList head;
    HighlightText(line.substr(0, static_cast<size_t>(kCut)), head);
    while (!head.empty() && head.back()->Offset() >= kCut)
        head.pop_back(); // the run of the CR added to the head
    ASSERT_EQ(segments.size(), head.size() + 1);
    for (size_t i = 0; i < head.size(); ++i)
        EXPECT_TRUE(Runs({segments[i]}) == Runs({head[i]})) << "segment " << i;
    // Then one plain run over the rest (the added CR included).
    const auto& tail = segments.back();
    EXPECT_EQ(tail->Offset(), kCut);
    EXPECT_EQ(tail->Length(), length + 1 - kCut);
    EXPECT_EQ(tail->Type, SegmentText);
    EXPECT_EQ(tail->TextColor, kText);
}

TEST_F(LongLines, ContextOpenAtTheCutIsCarriedOn)
{
    // A comment opened before the cut and closed after it: the line is
    // treated as ending at the cut, so the comment stays open.
    const Text line = Text(U"/*") + Repeat(Text(U"if x "), 2 * kCut) + Text(U"*/ if");
    SegmentList segments;
    const HighlightContextPtr open = HighlightText(line, segments);
    ASSERT_NE(open, nullptr);
    SegmentList head;
    EXPECT_EQ(HighlightText(line.substr(0, static_cast<size_t>(kCut)), head), open);
    for (const auto& s : segments)
        EXPECT_TRUE(s->EndOffset() <= kCut || s->Offset() == kCut) << s->Offset();
}

TEST_F(LongLines, TextLineKeepsTheRunsWithinTheLine)
{
    const Text text = Repeat(Text(U"if x "), 2 * kCut) + Text(U"\rif");
    editor.SetText(ToQString(text));
    LinesLock guard(*editor.mLines);
    TextLinePtr line = editor.mLines->GetLine(0);
    ASSERT_EQ(line->Length(), 2 * kCut + 1);
    line->Highlight(def.get(), *editor.mBuffer, nullptr, 0);
    ASSERT_TRUE(line->IsHighlighted());
    const SegmentList& words = line->Words();
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.back()->Offset(), kCut);
    EXPECT_EQ(words.back()->EndOffset(), line->Length());
    EXPECT_EQ(words.back()->TextColor, kText);
}

// The editor keeps editing a huge line (taking the line lock each time)
// while the background thread highlights it again and again; each
// highlight only looks at the start of the line, so the lock is free
// between them and every edit gets its turn.
TEST_F(LongLines, EditsInterleaveWithTheBackgroundHighlightOfAHugeLine)
{
    const Text huge = Text(U"/*") + Repeat(Text(U"if x \t"), 40 * kCut) + Text(U"*/\rif y");
    editor.SetText(ToQString(huge));
    auto highlighter = LineHighlighter::Create(&editor, def, &editor.Changed, editor.mBuffer, editor.mLines);
    SyntaxTest::RunWaiter runs(*highlighter, editor.Changed);
    editor.Changed.AddRange(0, editor.mLines->Count());
    highlighter->Start();

    for (int i = 0; i < 40; ++i) {
        {
            LinesLock guard(*editor.mLines);
            editor.ReplaceText(5 + i, 0, QStringLiteral("a"));
            editor.Changed.AddRange(0, 1);
        }
        highlighter->Start();
        std::this_thread::yield();
    }
    // The run asked for after the last edit.
    ASSERT_TRUE(runs.Wait());
    highlighter->Stop();
    while (MessageCentre::DeliverNextQueuedMessage()) {
    }
    ASSERT_TRUE(editor.Changed.IsEmpty());

    LinesLock guard(*editor.mLines);
    TextLinePtr line = editor.mLines->GetLine(0);
    ASSERT_TRUE(line->IsHighlighted());
    EXPECT_EQ(line->Words().back()->Offset(), kCut);
    EXPECT_EQ(line->Words().back()->EndOffset(), line->Length());
    // The comment is still open at the cut, so the next line is in it.
    EXPECT_NE(line->Context, nullptr);
    TextLinePtr next = editor.mLines->GetLine(1);
    ASSERT_TRUE(next->IsHighlighted());
    ASSERT_FALSE(next->Words().empty());
    EXPECT_EQ(next->Words().front()->TextColor, kComment);
}
