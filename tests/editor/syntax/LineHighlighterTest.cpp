#include "FakeEditor.h"
#include "RunWaiter.h"

#include "editor/syntax/LineHighlighter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <thread>

using namespace SyntaxArea;
using SyntaxTest::FakeEditor;
using SyntaxTest::RunWaiter;

namespace {

class Recorder : public MessageReceiver {
public:
    ~Recorder() override { UnregisterReceiver(this); }
    void ReceiveMessage(Message& m) override
    {
        std::lock_guard<std::mutex> g(mMutex);
        Kinds.push_back(m.Kind());
        Lines.push_back(m.Info(2).toLongLong());
    }
    std::vector<qint64> LinesOfKind(qint64 kind)
    {
        std::lock_guard<std::mutex> g(mMutex);
        std::vector<qint64> out;
        for (size_t i = 0; i < Kinds.size(); ++i)
            if (Kinds[i] == kind)
                out.push_back(Lines[i]);
        return out;
    }
    qint64 Count(qint64 kind)
    {
        std::lock_guard<std::mutex> g(mMutex);
        return std::count(Kinds.begin(), Kinds.end(), kind);
    }
    void Clear()
    {
        std::lock_guard<std::mutex> g(mMutex);
        Kinds.clear();
        Lines.clear();
    }

private:
    std::mutex mMutex;
    std::vector<qint64> Kinds;
    std::vector<qint64> Lines;
};

class Background : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor.AddStyle(QStringLiteral("comment"), 0xFF0000A4);
        def = HighlightDefinition::Create(&editor);
        def->LoadFromTOML(QStringLiteral("name = 't'\nengineVersion = '2.0.0'\n"
                                         "[contexts.keyword]\nkeywords = ['if']\n"
                                         "[contexts.comment]\nstart = '/\\*'\nend = '\\*/'\n"
                                         "[blocks.brace]\nstart = '\\{\\s*$'\nend = '^\\s*\\}'\nindent = 1\n"));
        highlighter = LineHighlighter::Create(&editor, def, &editor.Changed, editor.mBuffer, editor.mLines);
        RegisterForMessage(&recorder, highlighter.get());
        runs = std::make_unique<RunWaiter>(*highlighter, editor.Changed);
    }
    void TearDown() override
    {
        highlighter->Stop();
        runs.reset();
        while (MessageCentre::DeliverNextQueuedMessage()) {
        }
    }

    void SetLines(int count, const QString& line = QStringLiteral("if x"))
    {
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << line;
        editor.SetText(lines.join(QLatin1Char('\r')));
    }

    void MarkAll() { editor.Changed.AddRange(0, editor.mLines->Count()); }

    // Waits for the run that the last Start() asked for.
    bool WaitForRun() { return runs->Wait(); }

    // Every line is either highlighted or still waits in the changed set.
    void ExpectNoLineLost()
    {
        LinesLock guard(*editor.mLines);
        const auto ranges = editor.Changed.Ranges();
        for (qint64 i = 0; i < editor.mLines->Count(); ++i) {
            if (editor.mLines->GetLine(i)->IsHighlighted())
                continue;
            bool waiting = false;
            for (const auto& r : ranges)
                waiting = waiting || (i >= r.Offset() && i < r.Offset() + r.Length());
            ASSERT_TRUE(waiting) << "line " << i << " is neither highlighted nor waiting";
        }
    }

    // Every line is highlighted, and its stored context is what its text
    // gives after the context stored on the line above.
    void ExpectConverged()
    {
        LinesLock guard(*editor.mLines);
        HighlightContextPtr previous;
        for (qint64 i = 0; i < editor.mLines->Count(); ++i) {
            TextLinePtr line = editor.mLines->GetLine(i);
            if (line->Length() == 0) {
                previous = line->Context;
                continue;
            }
            ASSERT_TRUE(line->IsHighlighted()) << "line " << i;
            Text text = editor.mBuffer->GetText(line->Offset(), line->Length());
            text.push_back(CR);
            SegmentList segs;
            PlaceholderList phs;
            const HighlightContextPtr expected = def->Highlight(text, segs, phs, previous);
            ASSERT_EQ(line->Context, expected) << "line " << i;
            previous = line->Context;
        }
    }

    FakeEditor editor;
    std::shared_ptr<HighlightDefinition> def;
    std::shared_ptr<LineHighlighter> highlighter;
    Recorder recorder;
    std::unique_ptr<RunWaiter> runs;
};

} // namespace

TEST_F(Background, HighlightsEveryChangedLineAndReportsTheRun)
{
    SetLines(200);
    MarkAll();
    highlighter->Start();
    ASSERT_TRUE(WaitForRun());
    ExpectConverged();
    EXPECT_EQ(recorder.Count(LineHighlighter::LineDone), 200);
    EXPECT_EQ(recorder.Count(LineHighlighter::ScreenLinesDone), 1);
    EXPECT_EQ(runs->Runs(), (std::vector<quint64>{1}));

    // Each pass reports the run it began with.
    editor.Changed.AddRange(5, 1);
    highlighter->Start();
    ASSERT_TRUE(WaitForRun());
    EXPECT_EQ(runs->Runs(), (std::vector<quint64>{1, 2}));
    EXPECT_EQ(recorder.Count(LineHighlighter::LineDone), 201);
}

// A run asked for while a pass is under way is not reported by that pass:
// the pass reports its own (now stale) run, and a further pass the new one.
TEST_F(Background, APassOvertakenByLaterWorkReportsItsOwnRun)
{
    SetLines(50);
    MarkAll();
    highlighter->Start();
    ASSERT_TRUE(WaitForRun());
    const quint64 first = highlighter->RequestedRun();
    while (highlighter->IsBusy())
        std::this_thread::yield(); // the reported pass may not have returned yet
    {
        LinesLock guard(*editor.mLines); // the next pass waits for this lock
        highlighter->Start();
        while (!highlighter->IsBusy())
            std::this_thread::yield(); // the pass has taken its run number
        editor.Changed.AddRange(3, 1);
        editor.Changed.AddRange(7, 1);
        highlighter->Start();
    }
    ASSERT_TRUE(WaitForRun());
    EXPECT_EQ(runs->Runs(), (std::vector<quint64>{first, first + 1, first + 2}));
    EXPECT_EQ(highlighter->RequestedRun(), first + 2);
    ExpectConverged();
}

TEST_F(Background, VisibleLinesComeFirst)
{
    SetLines(300);
    editor.SetVisibleLineRange(DataRange(100, 40));
    editor.MaxVisible = 30;
    MarkAll();
    highlighter->Start();
    ASSERT_TRUE(WaitForRun());
    const std::vector<qint64> order = recorder.LinesOfKind(LineHighlighter::LineDone);
    ASSERT_EQ(order.size(), 300u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(order[size_t(i)], 100 + i);
    EXPECT_EQ(order[40], 0);
}

// Lines more than two screens from the visible range keep only their state
// (context, symbols); their runs come back from the context of the line above.
TEST_F(Background, LinesFarFromTheScreenDropTheirRuns)
{
    const QString pattern[] = {QStringLiteral("if /* a"), QStringLiteral("b"), QStringLiteral("c */ if y")};
    QStringList text;
    for (int i = 0; i < 300; ++i)
        text << pattern[i % 3];
    editor.SetText(text.join(QLatin1Char('\r')));
    editor.SetVisibleLineRange(DataRange(100, 40));
    editor.MaxVisible = 30; // the range is longer: 40 lines, and 80 more on each side
    MarkAll();
    highlighter->Start();
    ASSERT_TRUE(WaitForRun());
    ExpectConverged();
    LinesLock guard(*editor.mLines);
    for (qint64 i = 0; i < 300; ++i) {
        TextLinePtr line = editor.mLines->GetLine(i);
        const bool far = i < 20 || i >= 220;
        ASSERT_EQ(line->RunsDropped(), far) << "line " << i;
        EXPECT_TRUE(line->IsHighlighted());
        EXPECT_EQ(line->Words().empty(), far);
        if (!far)
            continue;
        TextLine fresh(line->Offset(), line->Length(), line->DelimiterLength, line->TabWidth(), 0);
        const HighlightContextPtr above = editor.mLines->GetLine(i - 1) ? editor.mLines->GetLine(i - 1)->Context : nullptr;
        fresh.Highlight(def.get(), *editor.mBuffer, i > 0 ? above : nullptr, 0);
        const HighlightContextPtr context = line->Context;
        EXPECT_TRUE(highlighter->EnsureRuns(*line, i % 2 ? i : -1)); // -1: found by offset
        EXPECT_FALSE(line->RunsDropped());
        EXPECT_EQ(line->Context, context);
        ASSERT_EQ(line->Words().size(), fresh.Words().size()) << "line " << i;
        for (size_t k = 0; k < fresh.Words().size(); ++k) {
            EXPECT_EQ(line->Words()[k]->Offset(), fresh.Words()[k]->Offset());
            EXPECT_EQ(line->Words()[k]->Length(), fresh.Words()[k]->Length());
            EXPECT_EQ(line->Words()[k]->TextColor, fresh.Words()[k]->TextColor);
        }
        EXPECT_FALSE(highlighter->EnsureRuns(*line, i)); // nothing left to do
    }
    // Invalidated runs are not re-created: the line waits for highlighting.
    TextLinePtr line = editor.mLines->GetLine(250);
    ASSERT_TRUE(line->DropRuns());
    line->InvalidateWords();
    EXPECT_FALSE(line->RunsDropped());
    EXPECT_FALSE(highlighter->EnsureRuns(*line, 250));
}

// Lines given their runs back drop them again once enough others were, if
// the screen is far from them by then.
TEST_F(Background, RecreatedLinesFarFromTheScreenDropTheirRunsAgain)
{
    const qint64 k = qint64(LineHighlighter::kRecreatedLines);
    SetLines(int(4 * k));
    editor.SetVisibleLineRange(DataRange(0, 10));
    MarkAll();
    highlighter->Start();
    ASSERT_TRUE(WaitForRun());
    LinesLock guard(*editor.mLines);
    auto line = [&](qint64 i) { return editor.mLines->GetLine(i); };
    // The screen moves to line 1000 and is painted, then far down.
    editor.SetVisibleLineRange(DataRange(1000, 10));
    for (qint64 i = 1000; i < 1010; ++i)
        ASSERT_TRUE(highlighter->EnsureRuns(*line(i), i));
    editor.SetVisibleLineRange(DataRange(2 * k, 10));
    for (qint64 i = 2 * k; i < 4 * k - 10; ++i)
        ASSERT_TRUE(highlighter->EnsureRuns(*line(i), i));
    // One trim ran: the older half (lines 1000-1009 and those from 2k on)
    // dropped its runs where far from the screen.
    EXPECT_TRUE(line(1000)->RunsDropped());
    EXPECT_TRUE(line(2 * k + 100)->RunsDropped());
    for (qint64 i = 2 * k; i < 2 * k + 30; ++i)
        EXPECT_FALSE(line(i)->RunsDropped()) << "line " << i; // near the screen
    EXPECT_FALSE(line(4 * k - 11)->RunsDropped()); // newer half
    EXPECT_FALSE(line(3 * k)->RunsDropped());
}

TEST_F(Background, OpeningAndClosingACommentWalksTheLinesBelow)
{
    SetLines(30, QStringLiteral("x y"));
    MarkAll();
    highlighter->Start();
    ASSERT_TRUE(WaitForRun());
    recorder.Clear();

    // Open a comment on line 10, close it on line 14.
    {
        LinesLock guard(*editor.mLines);
        editor.ReplaceText(editor.mLines->LineOffset(14), 0, QStringLiteral("*/"));
        editor.ReplaceText(editor.mLines->LineOffset(10), 0, QStringLiteral("/*"));
    }
    highlighter->HighlightLine(10);
    EXPECT_EQ(recorder.LinesOfKind(LineHighlighter::LineDone), (std::vector<qint64>{10, 11, 12, 13, 14}));
    EXPECT_TRUE(editor.InvalidatedLines().contains(15));
    const auto ranges = editor.Changed.Ranges();
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].Offset(), 15);
    EXPECT_TRUE(editor.mLines->GetLine(12)->Context);

    // Again: lines that already carry the open comment are skipped.
    recorder.Clear();
    highlighter->HighlightLine(10);
    EXPECT_EQ(recorder.LinesOfKind(LineHighlighter::LineDone), (std::vector<qint64>{10, 14}));

    // Remove the opening again: the lines that carried it are redone.
    editor.Changed.Clear();
    recorder.Clear();
    {
        LinesLock guard(*editor.mLines);
        editor.ReplaceText(editor.mLines->LineOffset(10), 2, QString());
    }
    highlighter->HighlightLine(10);
    EXPECT_EQ(recorder.LinesOfKind(LineHighlighter::LineDone), (std::vector<qint64>{10, 11, 12, 13}));
    EXPECT_FALSE(editor.mLines->GetLine(12)->Context);
    EXPECT_EQ(editor.Changed.Ranges()[0].Offset(), 14);
    highlighter->HighlightLine(14);
    ExpectConverged();
}

TEST_F(Background, CommentRunningOffTheEndAddsNothing)
{
    SetLines(5);
    MarkAll();
    highlighter->Start();
    ASSERT_TRUE(WaitForRun());
    editor.Changed.Clear();
    {
        LinesLock guard(*editor.mLines);
        editor.ReplaceText(editor.mLines->LineOffset(4), 0, QStringLiteral("/*"));
    }
    highlighter->HighlightLine(4);
    EXPECT_TRUE(editor.Changed.IsEmpty());
    recorder.Clear();
    highlighter->HighlightLine(99);
    highlighter->HighlightLine(-1);
    EXPECT_EQ(recorder.Count(LineHighlighter::LineDone), 0);
}

TEST_F(Background, FoldingCheckKeepsFoldAndHiddenLinesInStep)
{
    editor.SetText(QStringLiteral("a {\rb\r}\rc"));
    auto prepare = [&] {
        LinesLock guard(*editor.mLines);
        for (qint64 i = 0; i < editor.mLines->Count(); ++i) {
            TextLinePtr line = editor.mLines->GetLine(i);
            Text t = editor.mBuffer->GetText(line->Offset(), line->Length() - line->DelimiterLength);
            line->UpdateIndentationState(def.get(), QString(), t);
        }
        ASSERT_EQ(editor.mLines->ToggleLineFolding(0), 0);
        ASSERT_FALSE(editor.mLines->GetLine(1)->Visible);
        editor.mLines->GetLine(0)->Folded = false; // out of step with the hidden lines
    };
    prepare();
    editor.Folding = false;
    highlighter->HighlightLine(0);
    EXPECT_FALSE(editor.mLines->GetLine(0)->Folded); // no check without folding

    editor.Folding = true;
    highlighter->HighlightLine(0);
    EXPECT_EQ(editor.mLines->GetLine(0)->Folded, !editor.mLines->GetLine(2)->Visible);
}

TEST_F(Background, EditsWhileTheThreadRunsConverge)
{
    SetLines(3000, QStringLiteral("if x /* y */ z"));
    MarkAll();
    highlighter->Start();
    for (int round = 0; round < 200; ++round) {
        {
            LinesLock guard(*editor.mLines);
            const qint64 line = (round * 37) % editor.mLines->Count();
            const qint64 offset = editor.mLines->LineOffset(line);
            // Alternately open comments and insert plain text.
            editor.ReplaceText(offset, 0, round % 3 == 0 ? QStringLiteral("/*") : QStringLiteral("q "));
            editor.Changed.AddRange(line, 1);
        }
        highlighter->Start();
        if (round % 20 == 0)
            highlighter->HighlightLine((round * 37) % 3000); // the caret line, on this thread
    }
    ASSERT_TRUE(WaitForRun());
    ExpectConverged();
}

TEST_F(Background, StopMidPassWhileHoldingTheLock)
{
    SetLines(20000, QStringLiteral("if x if y if z"));
    MarkAll();
    highlighter->Start();
    while (recorder.Count(LineHighlighter::LineDone) == 0)
        std::this_thread::yield(); // the pass is under way
    {
        LinesLock guard(*editor.mLines);
        highlighter->Stop(); // must not deadlock
    }
    EXPECT_FALSE(highlighter->IsRunning());
    ExpectNoLineLost();
    // Restart and finish.
    highlighter->Start();
    ASSERT_TRUE(WaitForRun());
    ExpectConverged();
}

TEST_F(Background, DestroyedWhileRunning)
{
    SetLines(20000);
    MarkAll();
    highlighter->Start();
    while (recorder.Count(LineHighlighter::LineDone) == 0)
        std::this_thread::yield(); // the pass is under way
    UnregisterReceiver(&recorder);
    runs.reset();
    highlighter.reset(); // joins the thread
    ExpectNoLineLost();
    while (MessageCentre::DeliverNextQueuedMessage()) {
    } // nothing of the old highlighter reaches the new one
    // A new highlighter over the same lines finishes the job.
    highlighter = LineHighlighter::Create(&editor, def, &editor.Changed, editor.mBuffer, editor.mLines);
    runs = std::make_unique<RunWaiter>(*highlighter, editor.Changed);
    highlighter->Start();
    ASSERT_TRUE(WaitForRun());
    ExpectConverged();
}

TEST(BackgroundOwner, GoneEditorEndsTheRunQuietly)
{
    auto editor = std::make_unique<FakeEditor>();
    auto def = HighlightDefinition::Create(editor.get());
    def->LoadFromTOML(QStringLiteral("name = 't'\nengineVersion = '2.0.0'\n[contexts.a]\nregex = 'a'\n"));
    ModifiedLineRangeManager changed;
    auto lines = editor->mLines;
    auto h = LineHighlighter::Create(editor.get(), def, &changed, editor->mBuffer, lines);
    editor.reset();
    EXPECT_EQ(h->Owner(), nullptr);
    changed.AddRange(0, 1);
    h->Start();
    h->Stop();
    EXPECT_EQ(MessageCentre::IsMessageInQueue(h.get(), 1, qint64(LineHighlighter::AllDone)), false);
}

TEST_F(Background, LongWalksAreHandedToTheThread)
{
    SetLines(5000, QStringLiteral("x"));
    MarkAll();
    highlighter->Start();
    ASSERT_TRUE(WaitForRun());
    highlighter->Stop();
    editor.Changed.Clear();
    recorder.Clear();
    {
        LinesLock guard(*editor.mLines);
        editor.ReplaceText(0, 0, QStringLiteral("/*"));
    }
    highlighter->HighlightLine(0);
    const qint64 walked = recorder.Count(LineHighlighter::LineDone);
    EXPECT_EQ(walked, 1 + LineHighlighter::kWalkLines);
    ASSERT_EQ(editor.Changed.Ranges().size(), 1u);
    EXPECT_EQ(editor.Changed.Ranges()[0].Offset(), walked);
    // The thread finishes the walk; every line ends inside the comment.
    highlighter->Start();
    ASSERT_TRUE(WaitForRun());
    ExpectConverged();
    EXPECT_TRUE(editor.mLines->GetLine(4999)->Context);
}
