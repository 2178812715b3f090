// The RegExp Tester view handing a run's result to the window.
#include "RunnerWait.h"
#include "TextViewFixture.h"
#include "ViewTestSupport.h"
#include "tools/text/ui/InputPause.h"
#include "tools/text/ui/RegExpTool.h"
#include "tools/text/ui/RegExpUI.h"
#include "tools/text/ui/TextArea.h"
#include "EventWait.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QClipboard>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QScrollBar>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <tuple>

#include <unistd.h>

namespace {

class RegExpViewTest : public TextViewFixture {};

void Click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

// Waits, event by event, until the view shows everything of its latest
// input: the test text is in (and, when large, the typing pause over), the
// search delivered, the result areas filled and the colours laid.
bool SettleView(RegExpUI* view)
{
    for (int step = 0; step < 50; ++step) {
        for (TextArea* area : {view->TestArea(), view->MatchesArea(), view->ResultArea()}) {
            if (!TextViewFixture::WaitLoaded(area))
                return false;
        }
        if (view->Pause()->Timer()->isActive()) {
            if (!TextViewFixture::WaitPause(view->Pause()))
                return false;
            continue;
        }
        if (view->Runner()->IsBusy()) {
            if (!SettleRunner(view->Runner()))
                return false;
            continue;
        }
        if (view->Highlighter()->Pending()) {
            QSignalSpy done(view->Highlighter(), &RegExpHighlighter::Done);
            if (!WaitForNext(done))
                return false;
            continue;
        }
        if (view->TestArea()->Loading() || view->MatchesArea()->Loading() || view->ResultArea()->Loading())
            continue;
        return true;
    }
    return false;
}

// Turns the event loop one step at a time until the test text is in,
// calling check after each turn; gives the number of turns (bounded by a
// count, not the clock).
int StepFill(RegExpUI* view, const std::function<void()>& check = {})
{
    int turns = 0;
    while (view->TestArea()->Loading() && turns < 1000000) {
        QCoreApplication::processEvents();
        ++turns;
        if (check)
            check();
    }
    return turns;
}

bool Coloured(const QTextBlock& block)
{
    for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
        if (r.format.foreground().color() == QColor(45, 125, 210))
            return true;
    }
    return false;
}

// One match over 60,000 lines: the result reaches the window at once, and
// the lines are coloured a part at a time in later turns of the event loop,
// so keys and paints in between are answered.
TEST_F(RegExpViewTest, AMatchOverALongTextIsColouredPartByPart)
{
    RegExpTool tool;
    auto view = OpenView<RegExpUI>(tool);
    view->DotAllCheck()->setChecked(true);
    view->TestArea()->SetText(QString("word word\n").repeated(60000), false);
    ASSERT_TRUE(SettleRunner(view->Runner()));
    QTextDocument* doc = view->TestArea()->document();
    const QTextBlock last = doc->lastBlock().previous();
    ASSERT_TRUE(last.isValid());

    bool handed = false;
    bool lastColouredWhenHanded = true;
    QObject::connect(view->Runner(), &BackgroundRunner::Finished, view.get(), [&] {
        handed = true;
        lastColouredWhenHanded = Coloured(last);
    });
    view->PatternField()->setText(".+");
    ASSERT_TRUE(SettleRunner(view->Runner()));
    ASSERT_TRUE(handed);
    EXPECT_EQ(Status(view.get()), "1 match.");
    EXPECT_FALSE(lastColouredWhenHanded);
    EXPECT_TRUE(Coloured(doc->firstBlock()));

    // The rest follows; the bound only guards against a hang.
    QSignalSpy done(view->Highlighter(), &RegExpHighlighter::Done);
    if (view->Highlighter()->Pending())
        ASSERT_TRUE(WaitForNext(done));
    EXPECT_TRUE(Coloured(last));

    // A new pattern takes the colours away again, part by part as well.
    view->PatternField()->setText("nothing here");
    ASSERT_TRUE(SettleRunner(view->Runner()));
    if (view->Highlighter()->Pending())
        ASSERT_TRUE(WaitForNext(done));
    EXPECT_FALSE(Coloured(doc->firstBlock()));
    EXPECT_FALSE(Coloured(last));
}

// An edit before a coloured match moves it: the next run clears the colour
// where the match now is, not where it was.
TEST_F(RegExpViewTest, AnEditThatMovesAMatchLeavesNoColourBehind)
{
    RegExpTool tool;
    auto view = OpenView<RegExpUI>(tool);
    view->TestArea()->SetText(QString("a\n\n\nbar"), false);
    ASSERT_TRUE(SettleRunner(view->Runner()));
    view->PatternField()->setText("\\Aa\\n+\\Kbar");
    ASSERT_TRUE(SettleRunner(view->Runner()));
    QTextDocument* doc = view->TestArea()->document();
    QSignalSpy done(view->Highlighter(), &RegExpHighlighter::Done);
    if (view->Highlighter()->Pending())
        ASSERT_TRUE(WaitForNext(done));
    ASSERT_EQ(Status(view.get()), "1 match.");
    ASSERT_TRUE(Coloured(doc->lastBlock()));

    QTextCursor cursor(doc);
    cursor.insertText("zzzzzzzzzz");
    ASSERT_TRUE(SettleRunner(view->Runner()));
    if (view->Highlighter()->Pending())
        ASSERT_TRUE(WaitForNext(done));
    EXPECT_EQ(Status(view.get()), "No matches.");
    EXPECT_FALSE(Coloured(doc->lastBlock()));

    // A match the edit runs into loses its colour as well.
    view->TestArea()->SetText(QString("xx\nbar"), false);
    view->PatternField()->setText("bar");
    ASSERT_TRUE(SettleRunner(view->Runner()));
    if (view->Highlighter()->Pending())
        ASSERT_TRUE(WaitForNext(done));
    ASSERT_TRUE(Coloured(doc->lastBlock()));
    QTextCursor inside(doc);
    inside.setPosition(4);
    inside.insertText("q");
    ASSERT_TRUE(SettleRunner(view->Runner()));
    if (view->Highlighter()->Pending())
        ASSERT_TRUE(WaitForNext(done));
    EXPECT_EQ(Status(view.get()), "No matches.");
    EXPECT_FALSE(Coloured(doc->lastBlock()));
}

// Colouring a long text takes several turns of the event loop. Each turn
// only paints: it is no input, so the pattern given in one step makes one
// run, and nothing runs again once the colours are laid.
TEST_F(RegExpViewTest, ColouringALongTextIsNoInput)
{
    for (int lines : {2001, 2500, 6000, 30000}) {
        SCOPED_TRACE(lines);
        RegExpTool tool;
        auto view = OpenView<RegExpUI>(tool);
        view->DotAllCheck()->setChecked(true);
        const QString text = QString("word word\n").repeated(lines);
        QGuiApplication::clipboard()->setText(text);
        Click(view->ClipboardButton());
        ASSERT_TRUE(SettleView(view.get()));
        ASSERT_EQ(view->TestArea()->Text(), text);
        QSignalSpy delivered(view->Runner(), &BackgroundRunner::Finished);
        QSignalSpy coloured(view->Highlighter(), &RegExpHighlighter::Done);
        const int runs = view->RunCount();

        view->PatternField()->setText(".+");
        ASSERT_TRUE(SettleView(view.get()));
        EXPECT_EQ(view->RunCount(), runs + 1);
        EXPECT_EQ(delivered.count(), 1);
        EXPECT_EQ(coloured.count(), 1);
        EXPECT_EQ(Status(view.get()), "1 match.");
        QTextDocument* doc = view->TestArea()->document();
        EXPECT_TRUE(Coloured(doc->firstBlock()));
        EXPECT_TRUE(Coloured(doc->lastBlock().previous()));

        // Nothing is waiting to run again.
        QCoreApplication::processEvents();
        EXPECT_FALSE(view->Pause()->Timer()->isActive());
        EXPECT_FALSE(view->Runner()->IsBusy());
        EXPECT_FALSE(view->Highlighter()->Pending());
        EXPECT_EQ(view->RunCount(), runs + 1);
        EXPECT_EQ(view->TestArea()->Text(), text);
    }
}

struct GivenTextCase {
    const char* name;
    std::function<void(RegExpUI*)> act;
};

// The text searched is the text given, CR LF and lone CR included, on every
// run and whatever the order of the inputs; colouring it changes nothing.
TEST_F(RegExpViewTest, TheTextSearchedIsTheTextGiven)
{
    const QString text = "a1\r\nb2\r\nc3\r\n";
    auto paste = [text](RegExpUI* view) {
        QGuiApplication::clipboard()->setText(text);
        Click(view->ClipboardButton());
    };
    const GivenTextCase cases[] = {
        {"text, then the pattern",
         [&](RegExpUI* v) {
             paste(v);
             ASSERT_TRUE(SettleView(v));
             v->PatternField()->setText("\\r\\n");
         }},
        {"the pattern, then the text",
         [&](RegExpUI* v) {
             v->PatternField()->setText("\\r\\n");
             ASSERT_TRUE(SettleView(v));
             paste(v);
         }},
        {"text, then the pattern key by key",
         [&](RegExpUI* v) {
             paste(v);
             ASSERT_TRUE(SettleView(v));
             QTest::keyClicks(v->PatternField(), "\\r\\n");
         }},
        {"text, then the pattern key by key with runs between",
         [&](RegExpUI* v) {
             paste(v);
             for (const char* key : {"\\", "r", "\\", "n"}) {
                 ASSERT_TRUE(SettleView(v));
                 QTest::keyClicks(v->PatternField(), key);
             }
         }},
    };
    for (const GivenTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        RegExpTool tool;
        auto view = OpenView<RegExpUI>(tool);
        c.act(view.get());
        ASSERT_TRUE(SettleView(view.get()));
        EXPECT_EQ(Status(view.get()), "3 matches.");

        view->IgnoreCaseCheck()->setChecked(true);
        ASSERT_TRUE(SettleView(view.get()));
        EXPECT_EQ(Status(view.get()), "3 matches.");
        EXPECT_EQ(view->ResultArea()->Text(), "a1b2c3");

        view->PatternField()->setText("\\d");
        ASSERT_TRUE(SettleView(view.get()));
        EXPECT_EQ(Status(view.get()), "3 matches.");
        EXPECT_EQ(view->ResultArea()->Text(), "a\r\nb\r\nc\r\n");
        EXPECT_EQ(view->TestArea()->Text(), text);

        // A lone CR is a line of its own and stays one.
        view->ReceiveText("x\ry\r\n");
        view->PatternField()->setText("\\r(?!\\n)");
        ASSERT_TRUE(SettleView(view.get()));
        EXPECT_EQ(Status(view.get()), "1 match.");
        EXPECT_EQ(view->MatchesArea()->Text(), "#1  [1-2]  \r");
        EXPECT_EQ(view->TestArea()->Text(), "x\ry\r\n");
    }
}

// A search never runs on the UI thread: while it is under way the status
// line says so and Cancel ends it; a newer input ends it as well.
TEST_F(RegExpViewTest, SearchesRunOnTheWorkerAndCancelEndsThem)
{
    RegExpTool tool;
    auto view = OpenView<RegExpUI>(tool);
    EXPECT_EQ(Status(view.get()), "Enter a regular expression.");
    EXPECT_FALSE(view->CancelButton()->isEnabled());
    view->ReceiveText("banana");
    ASSERT_TRUE(SettleView(view.get()));

    view->PatternField()->setText("a");
    EXPECT_TRUE(view->Runner()->IsBusy());
    EXPECT_TRUE(view->Searching());
    EXPECT_EQ(Status(view.get()), RegExpUI::SearchingText());
    EXPECT_TRUE(view->CancelButton()->isEnabled());
    ASSERT_TRUE(SettleView(view.get()));
    EXPECT_EQ(Status(view.get()), "3 matches.");
    EXPECT_FALSE(view->CancelButton()->isEnabled());

    // A newer input drops the search over the older one.
    QSignalSpy dropped(view->Runner(), &BackgroundRunner::Dropped);
    auto droppedGeneration = [&](quint64 g) {
        while (!std::any_of(dropped.begin(), dropped.end(),
                            [&](const QList<QVariant>& a) { return a.at(0).toULongLong() == g; })) {
            if (!WaitForNext(dropped))
                return false;
        }
        return true;
    };
    view->PatternField()->setText("an");
    const quint64 older = view->Runner()->Generation();
    view->PatternField()->setText("n");
    ASSERT_TRUE(SettleView(view.get()));
    EXPECT_EQ(Status(view.get()), "2 matches.");
    ASSERT_TRUE(droppedGeneration(older));
    EXPECT_EQ(Status(view.get()), "2 matches.");

    // Cancel: nothing of the search is shown, nor of the input before it.
    view->PatternField()->setText("b");
    const quint64 cancelled = view->Runner()->Generation();
    Click(view->CancelButton());
    EXPECT_FALSE(view->Runner()->IsBusy());
    EXPECT_FALSE(view->CancelButton()->isEnabled());
    EXPECT_EQ(Status(view.get()), RegExpUI::CancelledText());
    ASSERT_TRUE(droppedGeneration(cancelled));
    ASSERT_TRUE(SettleView(view.get()));
    EXPECT_EQ(Status(view.get()), RegExpUI::CancelledText());
    EXPECT_TRUE(view->MatchesArea()->Text().isEmpty());
    EXPECT_TRUE(view->ResultArea()->Text().isEmpty());
    EXPECT_TRUE(view->Highlighter()->Pieces().empty());
    EXPECT_EQ(view->TestArea()->Text(), "banana");
}

// Millions of short result lines reach the area a bounded slice at a time;
// Copy Result gives the whole result meanwhile.
TEST_F(RegExpViewTest, ALargeResultIsShownInSlices)
{
    RegExpTool tool;
    auto view = OpenView<RegExpUI>(tool);
    view->ReceiveText(QString("ab cd\n").repeated(20000));
    ASSERT_TRUE(SettleView(view.get()));
    view->PatternField()->setText("\\w");
    ASSERT_TRUE(SettleRunner(view->Runner()));
    const QString replaced = QString(" \n").repeated(20000);
    EXPECT_TRUE(view->ResultArea()->Loading());
    EXPECT_LE(view->ResultArea()->document()->blockCount(), TextArea::SliceLines + 1);
    Click(view->CopyButton());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), replaced);
    ASSERT_TRUE(SettleView(view.get()));
    EXPECT_EQ(view->ResultArea()->document()->blockCount(), 20001);
    EXPECT_EQ(Status(view.get()), "500 matches. (Showing the first 500.)");
}

// From the moment a pasted text starts going in, nothing of the old text's
// result is on screen, on any turn of the fill: not the status, not the list,
// not the replaced text, not the colours; a search of the old text still
// running at the paste is dropped. Only the new text's result follows.
TEST_F(RegExpViewTest, NothingOfTheOldResultIsShownWhileAPastedTextGoesIn)
{
    for (bool running : {false, true}) {
        SCOPED_TRACE(running ? "a search of the old text still running" : "the old result shown");
        RegExpTool tool;
        auto view = OpenView<RegExpUI>(tool);
        view->ReceiveText("banana");
        view->PatternField()->setText("a");
        ASSERT_TRUE(SettleView(view.get()));
        ASSERT_EQ(Status(view.get()), "3 matches.");
        ASSERT_TRUE(view->MatchesArea()->Text().startsWith("#1  [1-2]  a"));
        if (running) {
            view->ReplaceField()->setText("o");
            ASSERT_TRUE(view->Runner()->IsBusy());
        }
        QGuiApplication::clipboard()->setText(QString("xyz\n").repeated(40000));
        Click(view->ClipboardButton());
        ASSERT_TRUE(view->TestArea()->Loading());
        // The old search ends on its worker while the fill has barely begun:
        // whatever it hands back is queued among the turns below.
        if (running)
            QThreadPool::globalInstance()->waitForDone();

        int turn = 0;
        QStringList seen;
        auto check = [&] {
            QStringList wrong;
            if (Status(view.get()) != RegExpUI::SearchingText())
                wrong << "status " + Status(view.get());
            for (TextArea* area : {view->MatchesArea(), view->ResultArea()}) {
                if (!area->Text().isEmpty() || !area->document()->isEmpty())
                    wrong << area->objectName() + " " + area->Text().left(12).replace('\n', ' ');
            }
            if (!view->Highlighter()->Pieces().empty())
                wrong << "colours";
            if (!wrong.isEmpty())
                seen << QString("turn %1: %2").arg(turn).arg(wrong.join(", "));
            ++turn;
        };
        check();
        const int turns = StepFill(view.get(), check);
        EXPECT_GT(turns, 1);
        EXPECT_TRUE(seen.isEmpty()) << seen.size() << " of " << turn << " checks, " << seen.join("; ").left(400).toStdString();

        ASSERT_TRUE(SettleView(view.get()));
        EXPECT_EQ(Status(view.get()), "No matches.");
        EXPECT_TRUE(view->MatchesArea()->Text().isEmpty());
        EXPECT_EQ(view->ResultArea()->Text(), QString("xyz\n").repeated(40000));
    }
}

struct HeldCancelCase {
    const char* name;
    // The input that follows Cancel: during the fill, or once it is in.
    bool duringFill;
    std::function<void(RegExpUI*)> act;
    QString status;
};

// Cancel pressed while a pasted text goes in holds once the last slice is in:
// no search runs until the next input, which searches as usual.
TEST_F(RegExpViewTest, CancelWhileAPastedTextGoesInHolds)
{
    const QString all = "500 matches. (Showing the first 500.)";
    const HeldCancelCase cases[] = {
        {"nothing", false, nullptr, RegExpUI::CancelledText()},
        {"an option changed", false, [](RegExpUI* v) { v->IgnoreCaseCheck()->setChecked(false); }, all},
        {"typing", false, [](RegExpUI* v) { QTest::keyClicks(v->TestArea(), "x"); }, all},
        {"a new paste", false,
         [](RegExpUI* v) {
             QGuiApplication::clipboard()->setText("x x");
             Click(v->ClipboardButton());
         },
         "2 matches."},
        {"an option changed while the text goes in", true,
         [](RegExpUI* v) { v->MultilineCheck()->setChecked(true); }, all},
    };
    for (int lines : {5000, 70000}) {
        const QString text = QString("xyz\n").repeated(lines);
        for (const HeldCancelCase& c : cases) {
            SCOPED_TRACE(QString("%1 lines, then %2").arg(lines).arg(c.name).toStdString());
            RegExpTool tool;
            auto view = OpenView<RegExpUI>(tool);
            view->PatternField()->setText("x");
            ASSERT_TRUE(SettleView(view.get()));
            QGuiApplication::clipboard()->setText(text);
            Click(view->ClipboardButton());
            QCoreApplication::processEvents();
            ASSERT_TRUE(view->TestArea()->Loading());
            view->IgnoreCaseCheck()->setChecked(true);
            ASSERT_TRUE(view->CancelButton()->isEnabled());
            Click(view->CancelButton());
            ASSERT_EQ(Status(view.get()), RegExpUI::CancelledText());
            ASSERT_TRUE(view->TestArea()->Loading());
            const int runs = view->RunCount();
            const quint64 generation = view->Runner()->Generation();

            int notHeld = 0;
            if (c.duringFill)
                c.act(view.get());
            else
                StepFill(view.get(), [&] { notHeld += Status(view.get()) != RegExpUI::CancelledText(); });
            StepFill(view.get());
            EXPECT_EQ(notHeld, 0);
            ASSERT_TRUE(SettleView(view.get()));
            ASSERT_EQ(view->TestArea()->Text(), text);
            if (!c.duringFill) {
                EXPECT_EQ(Status(view.get()), RegExpUI::CancelledText());
                EXPECT_EQ(view->RunCount(), runs);
                EXPECT_EQ(view->Runner()->Generation(), generation);
                EXPECT_FALSE(view->Searching());
                EXPECT_TRUE(view->MatchesArea()->Text().isEmpty());
                EXPECT_TRUE(view->ResultArea()->Text().isEmpty());
                if (c.act) {
                    c.act(view.get());
                    ASSERT_TRUE(SettleView(view.get()));
                }
            }
            EXPECT_EQ(Status(view.get()), c.status);
            EXPECT_EQ(view->RunCount() > runs, c.act != nullptr);
        }
    }
}

bool ColouredAny(const QTextBlock& block)
{
    for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
        const QColor c = r.format.foreground().color();
        if (c == QColor(45, 125, 210) || c == QColor(214, 110, 20))
            return true;
    }
    return false;
}

// The blocks the area shows, first to last.
std::pair<QTextBlock, QTextBlock> ShownBlocks(TextArea* area)
{
    const QWidget* port = area->viewport();
    return {area->cursorForPosition(QPoint(0, 0)).block(),
            area->cursorForPosition(QPoint(port->width() - 1, port->height() - 1)).block()};
}

// What the view shows of a result: the status, the lists, the colours of
// every block (allBlocks) or of those on screen. Empty: nothing but
// "Searching…".
QStringList ResultShown(RegExpUI* view, bool allBlocks)
{
    QStringList shown;
    if (view->StatusLabel()->text() != RegExpUI::SearchingText())
        shown << "status " + view->StatusLabel()->text();
    for (TextArea* area : {view->MatchesArea(), view->ResultArea()}) {
        if (!area->Text().isEmpty() || !area->document()->isEmpty())
            shown << area->objectName() + " " + area->Text().left(12).replace('\n', ' ');
    }
    if (!view->Highlighter()->Pieces().empty())
        shown << "pieces";
    QTextDocument* doc = view->TestArea()->document();
    auto [first, last] = ShownBlocks(view->TestArea());
    if (allBlocks) {
        first = doc->firstBlock();
        last = doc->lastBlock();
    }
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        if (ColouredAny(b)) {
            shown << QString("colours on block %1").arg(b.blockNumber());
            break;
        }
        if (b == last)
            break;
    }
    return shown;
}

struct TurnLog {
    int turns = 0;      // turns of the event loop until the result was shown
    int wrongTurns = 0; // checks that saw something of a result
    QStringList first;  // the first few of them
    bool shown = false;
};

// Makes the change, then turns the event loop (a zero-interval timer fires
// once a turn) until the view says the outcome of the latest input is
// shown, checking right after the change and on every turn. Bounded by a
// count of turns, not the clock.
TurnLog WatchTurns(RegExpUI* view, const std::function<void()>& change, bool allBlocks)
{
    TurnLog log;
    auto check = [&] {
        const QStringList shown = ResultShown(view, allBlocks);
        if (shown.isEmpty())
            return;
        ++log.wrongTurns;
        if (log.first.size() < 4)
            log.first << QString("turn %1: %2").arg(log.turns).arg(shown.join(", "));
    };
    QEventLoop loop;
    const QMetaObject::Connection done = QObject::connect(view, &RegExpUI::Shown, &loop, [&] {
        log.shown = true;
        loop.quit();
    });
    change();
    if (!log.shown) {
        check();
        QTimer tick;
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (log.shown)
                return;
            ++log.turns;
            check();
            if (log.turns >= 50000000)
                loop.quit();
        });
        tick.start();
        loop.exec();
    }
    QObject::disconnect(done);
    return log;
}

QString Lines(int lines, int length, QChar c = 'x')
{
    return (QString(length, c) + '\n').repeated(lines);
}

// About 300 K units of "banana " in lines of 1,022 units and a line feed.
QString Bananas()
{
    return (QString("banana ").repeated(146) + '\n').repeated(300);
}

struct ChangeCase {
    const char* name;
    QString text;    // the test text before the change
    QString pattern;
    std::function<void(RegExpUI*)> change;
    bool replacesText; // every block of the test text is new: all are checked
    QString status;    // after the change; empty: as before it
    QString matchesStart;
};

// From any change of the text, the pattern, the replacement or an option on,
// nothing of the old result shows on any turn of the event loop: not the
// status, not the lists, not the replaced text, not the colours; the status
// says "Searching…" until the new result. Texts that go in at once (under
// 1 M units and 1,024 lines), typing into a large text and the typing pause
// included.
TEST_F(RegExpViewTest, NoTurnShowsTheOldResultAfterAChange)
{
    const QString paste600 = Lines(600, 1023);
    // 1 M - 1 units in 1,000 lines.
    const QString paste1M = Lines(999, 1048) + QString(624, 'x');
    ASSERT_EQ(paste1M.size(), (qsizetype(1) << 20) - 1);
    auto paste = [](const QString& text) {
        return [text](RegExpUI* v) {
            QGuiApplication::clipboard()->setText(text);
            Click(v->ClipboardButton());
        };
    };
    auto typeAtStart = [](RegExpUI* v) {
        QTextCursor cursor = v->TestArea()->textCursor();
        cursor.movePosition(QTextCursor::Start);
        v->TestArea()->setTextCursor(cursor);
        QTest::keyClicks(v->TestArea(), "x");
    };
    const QString bananas = Bananas();
    const QString many = "500 matches. (Showing the first 500.)";
    const ChangeCase cases[] = {
        {"Clipboard, 600 lines of 1,023 x", "banana", "a", paste(paste600), true, "No matches.", ""},
        {"Clipboard, 1 M - 1 units in 1,000 lines", "banana", "a", paste(paste1M), true, "No matches.", ""},
        {"Clipboard, a short text", "banana", "a", paste("xax"), true, "1 match.", "#1  [1-2]  a"},
        {"a text sent from another tool", "banana", "a", [&](RegExpUI* v) { v->ReceiveText(paste600); }, true,
         "No matches.", ""},
        {"Clear", "banana", "a", [](RegExpUI* v) { Click(v->ClearButton()); }, true, "No matches.", ""},
        {"Sample", "banana", "a", [](RegExpUI* v) { Click(v->SampleButton()); }, true, "2 matches.",
         "#1  [0-16]  anna@example.com"},
        {"typing into a 300 K text", bananas, "a", typeAtStart, false, many, "#1  [2-3]  a"},
        {"typing into a short text", "banana", "a", typeAtStart, false, "3 matches.", "#1  [2-3]  a"},
        {"the pattern, 300 K text", bananas, "a", [](RegExpUI* v) { v->PatternField()->setText("n"); }, false,
         many, "#1  [2-3]  n"},
        {"the pattern typed", "banana", "a", [](RegExpUI* v) { QTest::keyClicks(v->PatternField(), "n"); }, false,
         "2 matches.", "#1  [1-3]  an"},
        {"the replacement", "banana", "a", [](RegExpUI* v) { v->ReplaceField()->setText("o"); }, false, "",
         "#1  [1-2]  a"},
        {"Ignore case", "bAnana", "a", [](RegExpUI* v) { v->IgnoreCaseCheck()->setChecked(true); }, false,
         "3 matches.", "#1  [1-2]  A"},
        {"Multiline", "ba\nna", "a$", [](RegExpUI* v) { v->MultilineCheck()->setChecked(true); }, false,
         "2 matches.", "#1  [1-2]  a"},
        {"Dot matches newline, 300 K text", bananas, "a.", [](RegExpUI* v) { v->DotAllCheck()->setChecked(true); },
         false, many, "#1  [1-3]  an"},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        RegExpTool tool;
        auto view = OpenView<RegExpUI>(tool);
        view->ReceiveText(c.text);
        view->PatternField()->setText(c.pattern);
        ASSERT_TRUE(SettleView(view.get()));
        const QString before = Status(view.get());
        ASSERT_NE(before, RegExpUI::SearchingText());
        ASSERT_FALSE(view->MatchesArea()->Text().isEmpty());
        bool coloured = false;
        for (QTextBlock b = view->TestArea()->document()->firstBlock(); b.isValid() && !coloured; b = b.next())
            coloured = ColouredAny(b);
        ASSERT_TRUE(coloured);

        const TurnLog log = WatchTurns(view.get(), [&] { c.change(view.get()); }, c.replacesText);
        ASSERT_TRUE(log.shown) << log.turns << " turns";
        EXPECT_EQ(log.wrongTurns, 0) << "of " << log.turns + 1 << " checks: " << log.first.join("; ").toStdString();

        ASSERT_TRUE(SettleView(view.get()));
        EXPECT_EQ(Status(view.get()), c.status.isEmpty() ? before : c.status);
        if (c.matchesStart.isEmpty()) {
            EXPECT_TRUE(view->MatchesArea()->Text().isEmpty());
        } else {
            EXPECT_TRUE(view->MatchesArea()->Text().startsWith(c.matchesStart))
                << view->MatchesArea()->Text().left(40).toStdString();
            EXPECT_TRUE(ColouredAny(view->TestArea()->document()->firstBlock()));
        }
    }
}

// The search of a large text still waits for a pause in typing; the old
// result is gone meanwhile, and Cancel ends the wait.
TEST_F(RegExpViewTest, TypingIntoALargeTextDropsTheResultAndWaitsForThePause)
{
    RegExpTool tool;
    auto view = OpenView<RegExpUI>(tool);
    view->ReceiveText(Bananas());
    view->PatternField()->setText("a");
    ASSERT_TRUE(SettleView(view.get()));
    const int runs = view->RunCount();
    const quint64 generation = view->Runner()->Generation();

    QTest::keyClicks(view->TestArea(), "xy");
    EXPECT_TRUE(view->Pause()->Timer()->isActive());
    EXPECT_EQ(view->RunCount(), runs);
    EXPECT_FALSE(view->Runner()->IsBusy());
    EXPECT_TRUE(ResultShown(view.get(), false).isEmpty()) << ResultShown(view.get(), false).join(", ").toStdString();
    EXPECT_TRUE(view->Searching());
    ASSERT_TRUE(WaitPause(view->Pause()));
    EXPECT_EQ(view->RunCount(), runs + 1);
    ASSERT_TRUE(SettleView(view.get()));
    EXPECT_EQ(Status(view.get()), "500 matches. (Showing the first 500.)");
    EXPECT_TRUE(view->MatchesArea()->Text().startsWith("#1  [3-4]  a"));

    QTest::keyClicks(view->TestArea(), "z");
    ASSERT_TRUE(view->Pause()->Timer()->isActive());
    Click(view->CancelButton());
    EXPECT_FALSE(view->Pause()->Timer()->isActive());
    EXPECT_EQ(Status(view.get()), RegExpUI::CancelledText());
    ASSERT_TRUE(SettleView(view.get()));
    EXPECT_EQ(Status(view.get()), RegExpUI::CancelledText());
    EXPECT_TRUE(view->MatchesArea()->Text().isEmpty());
    EXPECT_GT(view->Runner()->Generation(), generation);
    EXPECT_EQ(view->RunCount(), runs + 1);
}

// Pixels of the match and group colours in the area's picture.
int ColouredPixels(TextArea* area)
{
    const QImage image = area->viewport()->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if ((c.blue() > 150 && c.red() < 110 && c.green() > 80 && c.green() < 170)
                || (c.red() > 170 && c.green() > 70 && c.green() < 150 && c.blue() < 80))
                ++n;
        }
    }
    return n;
}

// A match over a long text is uncoloured a part at a time after an edit;
// whatever part of it comes on screen meanwhile (a scroll) shows no colour.
TEST_F(RegExpViewTest, AfterAnEditNoScrollShowsTheOldColours)
{
    RegExpTool tool;
    auto view = OpenView<RegExpUI>(tool);
    view->DotAllCheck()->setChecked(true);
    view->ReceiveText(Lines(3 * RegExpHighlighter::BlocksPerTurn, 40, 'w'));
    view->PatternField()->setText(".+");
    ASSERT_TRUE(SettleView(view.get()));
    ASSERT_EQ(Status(view.get()), "1 match.");
    QScrollBar* bar = view->TestArea()->verticalScrollBar();
    for (int at : {bar->maximum() / 2, bar->maximum(), 0}) {
        bar->setValue(at);
        ASSERT_GT(ColouredPixels(view->TestArea()), 0) << at;
    }

    QTest::keyClicks(view->TestArea(), "x");
    EXPECT_TRUE(ResultShown(view.get(), false).isEmpty()) << ResultShown(view.get(), false).join(", ").toStdString();
    EXPECT_EQ(ColouredPixels(view->TestArea()), 0);
    for (int at : {bar->maximum() / 2, bar->maximum()}) {
        bar->setValue(at);
        EXPECT_EQ(ColouredPixels(view->TestArea()), 0) << at;
        const QStringList shown = ResultShown(view.get(), false);
        EXPECT_TRUE(shown.isEmpty()) << shown.join(", ").toStdString();
    }
    // The test reached the screen before the colours were all gone.
    EXPECT_TRUE(view->Highlighter()->Pending());
    ASSERT_TRUE(SettleView(view.get()));
    EXPECT_EQ(Status(view.get()), "1 match.");
    EXPECT_GT(ColouredPixels(view->TestArea()), 0);
}

// What a block's layout carries: (start, length, group) of each coloured run.
std::vector<std::tuple<int, int, bool>> LaidColours(const QTextBlock& block)
{
    std::vector<std::tuple<int, int, bool>> laid;
    for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
        const QColor c = r.format.foreground().color();
        if (c == QColor(45, 125, 210) || c == QColor(214, 110, 20))
            laid.emplace_back(r.start, r.length, c == QColor(214, 110, 20));
    }
    return laid;
}

// Random pieces, edits, on-screen redos and partial turns of the event loop
// in any order: once the queue is done, every block carries exactly the
// latest pieces' colours (none after an edit), and nothing else.
TEST_F(RegExpViewTest, ColoursEndAsTheLatestPiecesWhateverTheOrder)
{
    std::mt19937_64 random(20261215);
    auto pick = [&](qsizetype lo, qsizetype hi) { return std::uniform_int_distribution<qsizetype>(lo, hi)(random); };
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        QPlainTextEdit area;
        area.resize(400, 200);
        area.show();
        QString text;
        const int lines = int(pick(1, 3 * RegExpHighlighter::BlocksPerTurn));
        for (int i = 0; i < lines; ++i)
            text += QString(int(pick(0, 12)), QChar('a' + i % 26)) + '\n';
        area.setPlainText(text);
        RegExpHighlighter highlighter(area.document());
        QTextDocument* doc = area.document();
        for (int step = 0; step < 12; ++step) {
            const qsizetype size = doc->characterCount() - 1;
            switch (pick(0, 3)) {
            case 0: {
                std::vector<RegExpHighlighter::Piece> pieces;
                qsizetype at = pick(0, std::max<qsizetype>(0, size / 4));
                while (at < size && pieces.size() < 600) {
                    const qsizetype end = std::min(size, at + pick(1, size / 8 + 1));
                    pieces.push_back({at, end, pick(0, 1) == 1});
                    at = end + pick(0, size / 20 + 1);
                }
                highlighter.SetPieces(std::move(pieces));
                break;
            }
            case 1: {
                QTextCursor cursor(doc);
                cursor.setPosition(int(pick(0, size)));
                cursor.setPosition(int(std::min(size, cursor.position() + pick(0, 30))), QTextCursor::KeepAnchor);
                cursor.insertText(pick(0, 1) ? QString("x\ny") : QString());
                break;
            }
            case 2: {
                const QTextBlock first = doc->findBlockByNumber(int(pick(0, doc->blockCount() - 1)));
                QTextBlock last = first;
                for (qsizetype k = pick(0, 200); k > 0 && last.next().isValid(); --k)
                    last = last.next();
                highlighter.RedoNow(first, last);
                break;
            }
            default:
                for (qsizetype k = pick(0, 3); k > 0; --k)
                    QCoreApplication::processEvents();
            }
        }
        QSignalSpy done(&highlighter, &RegExpHighlighter::Done);
        for (int k = 0; highlighter.Pending() && k < 1000; ++k)
            ASSERT_TRUE(WaitForNext(done));
        ASSERT_FALSE(highlighter.Pending());

        const std::vector<RegExpHighlighter::Piece>& pieces = highlighter.Pieces();
        int wrong = 0;
        QString first;
        for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next()) {
            std::vector<std::tuple<int, int, bool>> due;
            const qsizetype start = b.position();
            const qsizetype end = start + b.length() - 1;
            for (const RegExpHighlighter::Piece& p : pieces) {
                const qsizetype s = std::max(p.start, start);
                const qsizetype e = std::min(p.end, end);
                if (s < e)
                    due.emplace_back(int(s - start), int(e - s), p.group);
            }
            if (LaidColours(b) != due && wrong++ == 0)
                first = QString("block %1: %2 laid, %3 due").arg(b.blockNumber()).arg(LaidColours(b).size()).arg(due.size());
        }
        EXPECT_EQ(wrong, 0) << first.toStdString();
    }
}


// The pieces a search of `a(n|p)` gives for a text of LF breaks: the `a`
// blue, the group orange.
std::vector<RegExpHighlighter::Piece> AnApPieces(const QString& text)
{
    std::vector<RegExpHighlighter::Piece> pieces;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == 'a' && (text[i + 1] == 'n' || text[i + 1] == 'p')) {
            pieces.push_back({i, i + 1, false});
            pieces.push_back({i + 1, i + 2, true});
        }
    }
    return pieces;
}

bool ColoursDone(RegExpHighlighter& highlighter)
{
    QSignalSpy done(&highlighter, &RegExpHighlighter::Done);
    for (int k = 0; highlighter.Pending() && k < 1000; ++k) {
        if (!WaitForNext(done))
            return false;
    }
    return !highlighter.Pending();
}

// An edit of a coloured text, then the pieces of the edited text: every
// block ends with the colours a document made afresh from the edited text
// gets, whatever the edit, and whether the old colours were all laid or
// the new pieces wait until the old ones are gone.
TEST_F(RegExpViewTest, ColoursAfterAnEditAreTheColoursOfTheEditedTextAfresh)
{
    const int lines = 3 * RegExpHighlighter::BlocksPerTurn;
    QString original;
    for (int i = 0; i < lines; ++i)
        original += QStringLiteral("an ab ap%1 xx\n").arg(i % 7 == 0 ? QStringLiteral(" an") : QString());
    const qsizetype size = original.size();
    const qsizetype mid = original.indexOf(QStringLiteral("an"), size / 2);
    const struct {
        const char* what;
        qsizetype at;
        qsizetype removed;
        QString put;
        bool laidFirst;  // the old colours all laid before the edit
        bool newAtOnce;  // the new pieces set right after the edit
    } edits[] = {
        {"Backspace in a line", mid + 4, 1, {}, true, true},
        {"Backspace of a line break", original.indexOf(QLatin1Char('\n'), mid), 1, {}, true, false},
        {"Delete in a match", mid + 1, 1, {}, true, true},
        {"Ctrl+X over lines", mid - 20, 40, {}, true, false},
        {"a match typed", mid + 3, 0, QStringLiteral("ap"), true, true},
        {"lines pasted at the start", 0, 0, QStringLiteral("an\nap\nx"), true, false},
        {"a match cut in two", mid + 1, 0, QStringLiteral("\n"), false, true},
        {"everything from the middle on", mid, size - mid, {}, true, false},
        {"everything", 0, size, QStringLiteral("xan"), true, true},
        {"an edit while the colours go in", mid + 4, 2, QStringLiteral("q"), false, false},
        {"the last line break", size - 1, 1, {}, false, true},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.what);
        QPlainTextEdit area;
        area.resize(400, 200);
        area.show();
        area.setPlainText(original);
        RegExpHighlighter highlighter(area.document());
        highlighter.SetPieces(AnApPieces(original));
        if (e.laidFirst)
            ASSERT_TRUE(ColoursDone(highlighter));
        QTextCursor cursor(area.document());
        cursor.setPosition(int(e.at));
        cursor.setPosition(int(e.at + e.removed), QTextCursor::KeepAnchor);
        cursor.insertText(e.put);
        const QString edited = area.toPlainText();
        ASSERT_EQ(edited, QString(original).replace(e.at, e.removed, e.put));
        if (!e.newAtOnce) {
            // The old colours go from every block, the stale ones too.
            ASSERT_TRUE(ColoursDone(highlighter));
            int coloured = 0;
            for (QTextBlock b = area.document()->firstBlock(); b.isValid(); b = b.next())
                coloured += LaidColours(b).empty() ? 0 : 1;
            EXPECT_EQ(coloured, 0);
        }
        highlighter.SetPieces(AnApPieces(edited));
        ASSERT_TRUE(ColoursDone(highlighter));

        QPlainTextEdit afresh;
        afresh.setPlainText(edited);
        RegExpHighlighter fresh(afresh.document());
        fresh.SetPieces(AnApPieces(edited));
        ASSERT_TRUE(ColoursDone(fresh));
        ASSERT_EQ(area.document()->blockCount(), afresh.document()->blockCount());
        int wrong = 0;
        QString first;
        QTextBlock theirs = afresh.document()->firstBlock();
        for (QTextBlock b = area.document()->firstBlock(); b.isValid(); b = b.next(), theirs = theirs.next()) {
            if (LaidColours(b) != LaidColours(theirs) && wrong++ == 0)
                first = QString("block %1: %2 laid, %3 afresh")
                            .arg(b.blockNumber())
                            .arg(LaidColours(b).size())
                            .arg(LaidColours(theirs).size());
        }
        EXPECT_EQ(wrong, 0) << first.toStdString();
    }
}

// The search processes this program started and has not yet reaped.
int SearchProcesses()
{
    int n = 0;
    const QString self = QString::number(getpid());
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (line.contains("(gearloft-regexp") && rest.size() > 1 && rest.at(1) == self.toUtf8())
            ++n;
    }
    return n;
}

// Closing the view ends the search processes it kept waiting.
TEST_F(RegExpViewTest, ClosingTheViewEndsItsWaitingSearchProcesses)
{
    if (!QFile::exists(QStringLiteral("/proc/self/stat")))
        GTEST_SKIP() << "no /proc";
    RegExpTool tool;
    auto view = OpenView<RegExpUI>(tool);
    view->ReceiveText("banana");
    view->PatternField()->setText("a");
    ASSERT_TRUE(SettleView(view.get()));
    ASSERT_EQ(Status(view.get()), "3 matches.");
    EXPECT_GE(SearchProcesses(), 1);
    view.reset();
    EXPECT_EQ(SearchProcesses(), 0);
}

} // namespace
