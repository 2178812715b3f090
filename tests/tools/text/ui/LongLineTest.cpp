// A text of one line of millions of characters goes into every text tool
// without a long turn of the event loop: no turn lays out more than a
// bounded number of characters, however long the line, and the tool then
// shows its result for the whole text.
#include "TextViewFixture.h"
#include "ViewTestSupport.h"
#include "tools/text/CaseConverter.h"
#include "tools/text/ui/CaseConverterTool.h"
#include "tools/text/ui/CaseConverterUI.h"
#include "tools/text/ui/LineSortTool.h"
#include "tools/text/ui/LineSortUI.h"
#include "tools/text/ui/RegExpTool.h"
#include "tools/text/ui/RegExpUI.h"
#include "tools/text/ui/StringInspectorTool.h"
#include "tools/text/ui/StringInspectorUI.h"
#include "tools/text/ui/TextDiffTool.h"
#include "tools/text/ui/TextDiffUI.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QScrollBar>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTreeWidget>

#include <functional>
#include <unordered_map>

namespace {

// Characters a block's layout holds.
int LaidOut(const QTextLayout* layout)
{
    const int lines = layout->lineCount();
    // A block that has not been laid out has no lines, so there is no last line to ask.
    if (lines == 0)
        return 0;
    // The lines follow one another through the block, so the end of the last one is the count: a
    // last line that starts at 960 and holds 64 characters gives 1,024.
    const QTextLine last = layout->lineAt(lines - 1);
    return last.textStart() + last.textLength();
}

// Runs the event loop until ready() holds. At the end of every turn it
// counts the characters whose layout the turn made: the blocks of the view's
// text areas laid out anew or at another length. Stops at the first turn
// over `bound`.
struct TurnWatch {
    // The largest count of a single turn. Run adds to these fields without clearing them, so a
    // watch serves one Run.
    int mostPerTurn = 0;
    int turns = 0;
    // What isReady() said when the loop stopped; false means that the bound was passed first.
    bool ready = false;

    void Run(QWidget* view, const std::function<void()>& act, const std::function<bool()>& isReady, int bound)
    {
        std::unordered_map<const QTextLayout*, int> seen;
        // The areas are gathered once, before act() runs, so a text area made later would not be
        // counted.
        const QList<TextArea*> areas = view->findChildren<TextArea*>();
        auto count = [&] {
            int made = 0;
            for (TextArea* area : areas) {
                for (QTextBlock b = area->document()->firstBlock(); b.isValid(); b = b.next()) {
                    const int laid = LaidOut(b.layout());
                    // A layout not met before starts at 0, so its first laying out counts in full.
                    // A change of length counts in full too, not by the difference: going from
                    // 1,024 to 1,023 characters adds 1,023.
                    int& before = seen[b.layout()];
                    if (laid > 0 && laid != before)
                        made += laid;
                    // Stored even when it is 0, so that a layout found empty at the end of one
                    // turn and filled again in a later one is counted again.
                    before = laid;
                }
            }
            return made;
        };
        // The first count only fills `seen`: what was laid out before act() is not charged to the
        // first turn.
        count();
        QEventLoop loop;
        QTimer turn;
        // A timer of interval 0 fires each time the event loop comes round, which is what makes
        // one timeout stand for one turn.
        turn.setInterval(0);
        QObject::connect(&turn, &QTimer::timeout, [&] {
            ++turns;
            mostPerTurn = std::max(mostPerTurn, count());
            // There is no limit on the number of turns: Run returns only when isReady() comes true
            // or a turn passes the bound.
            if (mostPerTurn > bound || isReady()) {
                ready = isReady();
                loop.quit();
            }
        });
        turn.start();
        // The action runs before the loop starts, so whatever it lays out directly is counted in
        // the first turn.
        act();
        loop.exec();
    }
};

// Counts the paint events of the widget it is installed on. The filter returns false, so the
// widget still gets each event and draws as usual.
struct PaintCount : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

bool Idle(const QList<TextArea*>& areas)
{
    return std::none_of(areas.begin(), areas.end(), [](TextArea* a) { return a->Loading(); });
}

class LongLineTest : public TextViewFixture {};

TEST_F(LongLineTest, AOneLineTextGoesInWithBoundedTurnsAndGivesTheWholeResult)
{
    // "ab " x 1,048,576: 3,145,728 units, no line break.
    const QString text = QStringLiteral("ab ").repeated(1 << 20);
    // One tool's run: open makes the view, put hands it the text under the watch, ready says when
    // the tool has finished, and check compares the result. An ASSERT that fails inside check
    // leaves only that function, and the test goes on to the scrolling.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<KitView>()> open;
        std::function<void(KitView*)> put;
        std::function<bool(KitView*)> ready;
        std::function<void(KitView*)> check;
    };
    CaseConverterTool caseTool;
    LineSortTool sortTool;
    RegExpTool regExpTool;
    StringInspectorTool inspectorTool;
    TextDiffTool diffTool;
    // True once the wait after an input has run out. It is asked together with IsBusy(), because
    // during that wait the runner may have nothing to do yet although the result is still to come.
    auto paused = [](InputPause* p) { return !p->Timer()->isActive(); };
    const Case cases[] = {
        {"regexp",
         [&] {
             auto view = OpenView<RegExpUI>(regExpTool);
             // The pattern is set while the view is opened, before the watch starts, so the
             // watched turns begin with the long text.
             view->PatternField()->setText("a");
             return std::unique_ptr<KitView>(std::move(view));
         },
         [&](KitView* v) {
             QGuiApplication::clipboard()->setText(text);
             v->ClipboardButton()->click();
         },
         [&](KitView* v) {
             auto* r = static_cast<RegExpUI*>(v);
             return Idle(r->findChildren<TextArea*>()) && paused(r->Pause()) && !r->Runner()->IsBusy()
                    && !r->Highlighter()->Pending() && Status(r) != RegExpUI::SearchingText();
         },
         [&](KitView* v) {
             auto* r = static_cast<RegExpUI*>(v);
             EXPECT_TRUE(r->TestArea()->Text() == text);
             // Match k, counted from 0, stands at 3k, so the 500th is at 1497-1498. The list stops
             // there, but the result does not: all 1,048,576 `a` are gone from it.
             EXPECT_EQ(Status(r), "500 matches. (Showing the first 500.)");
             EXPECT_TRUE(r->MatchesArea()->Text().endsWith("\n#500  [1497-1498]  a"));
             EXPECT_TRUE(r->ResultArea()->Text() == QStringLiteral("b ").repeated(1 << 20));
             // The first 500 `a` are coloured where they stand, in the
             // joined blocks too.
             const QTextDocument* doc = r->TestArea()->document();
             ASSERT_GT(doc->blockCount(), 2);
             int coloured = 0;
             // Lets the first match, at offset 0, pass the same "three after the last" check as
             // the others.
             qsizetype last = -3;
             for (QTextBlock block = doc->firstBlock(); block.isValid(); block = block.next()) {
                 for (const QTextLayout::FormatRange& f : block.layout()->formats()) {
                     ASSERT_EQ(f.length, 1);
                     ASSERT_EQ(block.text().at(f.start), QLatin1Char('a')) << block.blockNumber();
                     // The text's offset: every break before is a join.
                     const qsizetype at = block.position() - block.blockNumber() + f.start;
                     EXPECT_EQ(at, last + 3);
                     last = at;
                     ++coloured;
                 }
             }
             EXPECT_EQ(coloured, 500);
             EXPECT_EQ(last, 1497);
             // Those 500 lie in the first two blocks, each coloured once
             // however many pieces it holds.
             EXPECT_EQ(doc->findBlock(1497 + 1).blockNumber(), 1);
             EXPECT_EQ(r->Highlighter()->BlocksRedone(), 2u);
         }},
        {"case converter", [&] { return std::unique_ptr<KitView>(OpenView<CaseConverterUI>(caseTool)); },
         [&](KitView* v) { v->ReceiveText(text); },
         [&](KitView* v) {
             auto* c = static_cast<CaseConverterUI*>(v);
             return Idle(c->findChildren<TextArea*>()) && paused(c->Pause()) && !c->Runner()->IsBusy();
         },
         [&](KitView* v) {
             auto* c = static_cast<CaseConverterUI*>(v);
             EXPECT_TRUE(c->InputArea()->Text() == text);
             const QString expected = CaseConverter::Convert(text, c->StyleMenu()->currentIndex());
             // Keeps the comparison below from passing on an empty or cut conversion.
             EXPECT_GT(expected.size(), 1 << 20);
             EXPECT_TRUE(c->OutputArea()->Text() == expected);
         }},
        {"line sort", [&] { return std::unique_ptr<KitView>(OpenView<LineSortUI>(sortTool)); },
         [&](KitView* v) { v->ReceiveText(text); },
         [&](KitView* v) {
             auto* s = static_cast<LineSortUI*>(v);
             return Idle(s->findChildren<TextArea*>()) && paused(s->Pause()) && !s->Runner()->IsBusy();
         },
         [&](KitView* v) {
             auto* s = static_cast<LineSortUI*>(v);
             EXPECT_TRUE(s->InputArea()->Text() == text);
             // A single line has nothing to be sorted against, so it must come out unchanged, its
             // last space included.
             EXPECT_TRUE(s->OutputArea()->Text() == text);
             EXPECT_EQ(Status(s), "1 lines in, 1 out.");
         }},
        {"string inspector", [&] { return std::unique_ptr<KitView>(OpenView<StringInspectorUI>(inspectorTool)); },
         [&](KitView* v) { v->ReceiveText(text); },
         [&](KitView* v) {
             auto* s = static_cast<StringInspectorUI*>(v);
             return Idle(s->findChildren<TextArea*>()) && !s->AnalyzeTimer()->isActive() && !s->Runner()->IsBusy();
         },
         [&](KitView* v) {
             auto* s = static_cast<StringInspectorUI*>(v);
             EXPECT_TRUE(s->InputArea()->Text() == text);
             const QString summary = StringInspectorUI::ListAsText(s->SummaryList());
             // One word for each "ab ", and a longest line of 3 x 1,048,576 units: the joins
             // inside the area must not count as line breaks.
             EXPECT_TRUE(summary.contains("Words\t1,048,576\n")) << summary.toStdString();
             EXPECT_TRUE(summary.contains("Longest line\t3,145,728")) << summary.toStdString();
         }},
        {"text diff", [&] { return std::unique_ptr<KitView>(OpenView<TextDiffUI>(diffTool)); },
         [&](KitView* v) { static_cast<TextDiffUI*>(v)->LeftArea()->SetText(text); },
         [&](KitView* v) {
             auto* d = static_cast<TextDiffUI*>(v);
             return Idle(d->findChildren<TextArea*>()) && paused(d->Pause()) && !d->Runner()->IsBusy()
                    && !d->Colouring();
         },
         [&](KitView* v) {
             auto* d = static_cast<TextDiffUI*>(v);
             EXPECT_TRUE(d->LeftArea()->Text() == text);
             // Only the left side was filled. Its thousands of joined blocks count as one removed
             // line.
             EXPECT_EQ(d->SummaryLabel()->text(), "+0 added   -1 removed   0 unchanged");
             EXPECT_TRUE(d->DiffArea()->Text().contains(text));
             // The removed line is red in every one of its blocks.
             int red = 0;
             for (QTextBlock b = d->DiffArea()->document()->firstBlock(); b.isValid(); b = b.next()) {
                 // Blocks without any of the text are passed over; the count below makes sure that
                 // enough blocks were really checked.
                 if (!b.text().contains(QLatin1String("ab")))
                     continue;
                 for (auto it = b.begin(); !it.atEnd(); ++it)
                     ASSERT_EQ(it.fragment().charFormat().foreground().color(), QColor(220, 60, 50)) << b.blockNumber();
                 ++red;
             }
             // At 1,024 units a block, 3,145,728 units need at least 3,072 blocks.
             EXPECT_GE(red, text.size() / TextArea::JoinedUnits);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<KitView> view = c.open();
        TurnWatch watch;
        watch.Run(
            view.get(), [&] { c.put(view.get()); }, [&] { return c.ready(view.get()); }, int(TextArea::SliceUnits));
        EXPECT_LE(watch.mostPerTurn, TextArea::SliceUnits);
        // Stopped over the bound, the tool has not finished, so its result is not checked and the
        // next case begins.
        if (!watch.ready) {
            ADD_FAILURE() << "stopped after " << watch.turns << " turns";
            continue;
        }
        c.check(view.get());

        // Scrolled to its end, the input draws the end of the line, laid out
        // a block at a time.
        TextArea* input = nullptr;
        // The input is found by its content, with the cheap comparison of sizes first. Where the
        // output holds the same text, as in the line sort, the last area found is the one
        // scrolled.
        for (TextArea* area : view->findChildren<TextArea*>()) {
            if (area->Text().size() == text.size() && area->Text() == text)
                input = area;
        }
        ASSERT_TRUE(input);
        PaintCount painted;
        // A scroll area draws on its viewport, so that is where the paint events arrive.
        input->viewport()->installEventFilter(&painted);
        TurnWatch scroll;
        scroll.Run(
            view.get(), [&] { input->verticalScrollBar()->setValue(input->verticalScrollBar()->maximum()); },
            [&] { return painted.count > 0; }, int(TextArea::SliceUnits));
        EXPECT_LE(scroll.mostPerTurn, TextArea::SliceUnits);
        EXPECT_TRUE(scroll.ready);
        // The last block has lines only if it has been laid out.
        EXPECT_GT(input->document()->lastBlock().layout()->lineCount(), 0);
    }
}

// A long line shows as joined blocks of bounded length; the text, the keys
// and the clipboard still treat it as one line.
TEST(TextArea, ALongLineIsJoinedBlocksThatEditAsOneLine)
{
    const qsizetype unit = TextArea::JoinedUnits;
    // A surrogate pair across the place of a join, CR LF and lone CR breaks.
    const QString smile = QString::fromUcs4(U"\U0001F600");
    // The pair takes units unit - 1 and unit, so a join at exactly `unit` would cut it in two.
    const QString raw = QString(unit - 1, 'w') + smile + QString(unit, 'v') + "\r\nshort\r" + QString(3 * unit, 'z')
                        + "\n";
    TextArea whole(nullptr, "W", true, false, true);
    whole.SetText(raw);
    EXPECT_EQ(whole.Text(), raw);
    int longest = 0;
    for (QTextBlock b = whole.document()->firstBlock(); b.isValid(); b = b.next())
        longest = std::max(longest, b.length() - 1);
    // One unit over is allowed for a pair kept whole: unit - 1 `w` and the two halves make unit +
    // 1. A block's length() includes its separator, hence the - 1 above.
    EXPECT_LE(longest, unit + 1);
    // Two blocks for the first line, one for "short", three for the `z` and an empty one after the
    // last break: 7.
    EXPECT_EQ(whole.document()->blockCount(), 1 + 1 + 1 + 2 + 1 + 1);
    for (qsizetype j : whole.Joins())
        EXPECT_FALSE(raw.at(j).isLowSurrogate() || raw.at(j) == '\n' || raw.at(j) == '\r') << j;
    // Once edited, the text is the document's, joins left out.
    whole.moveCursor(QTextCursor::End);
    whole.insertPlainText("e");
    QString edited = raw;
    // CR LF goes first; the other way round, each would become two line breaks.
    edited.replace("\r\n", "\n").replace('\r', '\n');
    EXPECT_EQ(whole.Text(), edited + "e");

    const QString line = QStringLiteral("ab ").repeated(1000); // joins at 1,024 and 2,048
    struct Case {
        const char* name;
        std::function<void(TextArea&)> act;
        QString expected;
    };
    // Selects from anchor to pos (document positions).
    auto at = [](TextArea& a, int pos, int anchor = -1) {
        QTextCursor c(a.document());
        c.setPosition(anchor < 0 ? pos : anchor);
        c.setPosition(pos, QTextCursor::KeepAnchor);
        a.setTextCursor(c);
    };
    // From here to the next join, a document position is one more than the offset in the text. So
    // second - 3 to second + 3 spans six positions but only five characters, from unit - 2, and
    // second - 100 to second + 100 holds 199, from unit - 99.
    const int second = int(unit) + 1; // the second block's start
    const Case cases[] = {
        {"backspace at a join", [&](TextArea& a) { at(a, second); QTest::keyClick(&a, Qt::Key_Backspace); },
         QString(line).remove(unit - 1, 1)},
        {"delete at a join", [&](TextArea& a) { at(a, second - 1); QTest::keyClick(&a, Qt::Key_Delete); },
         QString(line).remove(unit, 1)},
        {"return in a joined block", [&](TextArea& a) { at(a, second + 10); QTest::keyClick(&a, Qt::Key_Return); },
         QString(line).insert(unit + 10, '\n')},
        {"return before a join",
         [&](TextArea& a) { at(a, second - 1); QTest::keyClick(&a, Qt::Key_Return); },
         QString(line).insert(unit, '\n')},
        {"paste lines into a joined block",
         [&](TextArea& a) {
             at(a, second + 5);
             QGuiApplication::clipboard()->setText("p\r\nq\n");
             a.paste();
         },
         QString(line).insert(unit + 5, "p\nq\n")},
        {"typing over a selection across a join",
         [&](TextArea& a) { at(a, second + 3, second - 3); QTest::keyClicks(&a, "X"); },
         QString(line).replace(unit - 2, 5, "X")},
        {"undo", [&](TextArea& a) { at(a, second); QTest::keyClick(&a, Qt::Key_Backspace); a.undo(); }, line},
        {"copy across a join",
         [&](TextArea& a) {
             at(a, second + 100, second - 100);
             a.copy();
             a.moveCursor(QTextCursor::End);
             a.paste();
         },
         line + line.mid(unit - 99, 199)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextArea area(nullptr, "E", true, false, true);
        area.SetText(line);
        // 3,000 units make blocks of 1,024, 1,024 and 952.
        ASSERT_EQ(area.document()->blockCount(), 3);
        c.act(area);
        EXPECT_EQ(area.Text(), c.expected);
        // The joins found in the document are where the text continues.
        const std::vector<qsizetype> joins = area.Joins();
        ASSERT_FALSE(joins.empty());
        QString shown = area.document()->toRawText();
        // Goes from the last join to the first, since removing a separator moves everything after
        // it.
        for (qsizetype k = qsizetype(joins.size()) - 1; k >= 0; --k) {
            // Each of the k joins before this one adds a position: joins at 1,024 and 2,048 have
            // their separators at 1,024 and 2,049.
            const qsizetype pos = joins[size_t(k)] + k; // the join's separator in the document
            ASSERT_EQ(shown.at(pos), QChar(0x2029));
            shown.remove(pos, 1);
        }
        // With the joins taken out, the separators that remain are real line breaks.
        shown.replace(QChar(0x2029), '\n');
        EXPECT_EQ(shown, c.expected);
    }
}

} // namespace
