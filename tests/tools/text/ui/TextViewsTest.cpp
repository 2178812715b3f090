/*
 * Drives the text tool views the way a user would, by clicks, keys, received text and files, and
 * reads back their output areas, status line, clipboard and stored settings. Small inputs are
 * mostly checked straight after the action; runs that go to a view's BackgroundRunner have to be
 * settled first, or the old result would be read. Later tests force work onto the worker, replace
 * or cancel a run midway, and check that late results are not shown. The rest exercises InputPause
 * and TextArea on their own: which sizes wait, when raw text is kept, and how large texts arrive
 * in slices. Settings that a view reads on opening are written before the view is made.
 */
#include "RunnerWait.h"
#include "TextViewFixture.h"
#include "EventWait.h"
#include <sys/stat.h>
#include "ViewTestSupport.h"
#include "FakeDialogs.h"
#include "app/Dialogs.h"
#include "ui/SegmentedButton.h"
#include "app/Settings.h"
#include "toolkit/TransformView.h"
#include "editor/control/Editor.h"
#include "tools/text/ui/CaseConverterTool.h"
#include "tools/text/LineSortLogic.h"
#include "tools/text/TextDiffLogic.h"
#include "tools/text/ui/LineSortTool.h"
#include "tools/text/ui/RegExpTool.h"
#include "tools/text/ui/StringInspectorTool.h"
#include "tools/text/ui/TextDiffTool.h"
#include "tools/text/ui/XmlFormatterTool.h"
#include "tools/text/ui/CaseConverterUI.h"
#include "tools/text/ui/LineSortUI.h"
#include "tools/text/ui/RegExpUI.h"
#include "tools/text/ui/StringInspectorUI.h"
#include "tools/text/ui/TextArea.h"
#include "tools/text/ui/TextDiffUI.h"
#include "tools/text/ui/XmlFormatterUI.h"
#include "tools/text/ui/InputPause.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QTreeWidget>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace {

const QColor kError(220, 60, 50);

// The press and release are delivered before this returns, so directly connected slots have run
// and a test can check their effect on its next line.
void Click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

QString Clipboard()
{
    return QGuiApplication::clipboard()->text();
}

class TextViewTest : public TextViewFixture {};

TEST_F(TextViewTest, TextDiffSampleSwapAndClear)
{
    TextDiffTool tool;
    EXPECT_EQ(tool.Detect("anything\nat\nall"), 0);
    auto view = OpenView<TextDiffUI>(tool);
    ASSERT_TRUE(view);
    EXPECT_EQ(Status(view.get()), "Enter or paste the two texts to compare.");
    // There is no single box for a file to go to; files enter this view through the separate left
    // and right open buttons.
    EXPECT_FALSE(view->CanOpenFile());

    Click(view->SampleButton());
    EXPECT_EQ(view->LeftArea()->Text(), TextDiff::OriginalSample());
    EXPECT_EQ(view->RightArea()->Text(), TextDiff::ChangedSample());
    // The counts must agree with the status below: 3 removed + 2 unchanged are the 5 original
    // lines, and 3 added + 2 unchanged are the 5 changed ones.
    EXPECT_EQ(view->SummaryLabel()->text(), "+3 added   -3 removed   2 unchanged");
    EXPECT_EQ(Status(view.get()), "Compared 5 and 5 lines.");
    // A widget has focus only while its window is active, which a test run cannot count on, so an
    // inactive window passes too.
    EXPECT_TRUE(view->LeftArea()->hasFocus() || !view->isActiveWindow());

    Click(view->SwapButton());
    EXPECT_EQ(view->LeftArea()->Text(), TextDiff::ChangedSample());
    // After the swap the changed sample is on the left, so a line found only in it now carries the
    // "- " of a removed line.
    EXPECT_EQ(view->DiffArea()->Text().split('\n')[1], "- A toolbox for developers");

    // Ticked here so that the check after Clear can show that clearing empties both texts but
    // leaves the options as the user set them.
    view->IgnoreCaseCheck()->setChecked(true);
    Click(view->CopyButton());
    EXPECT_EQ(Clipboard(), view->DiffArea()->Text());

    Click(view->ClearButton());
    EXPECT_TRUE(view->LeftArea()->Text().isEmpty());
    EXPECT_TRUE(view->RightArea()->Text().isEmpty());
    EXPECT_TRUE(view->IgnoreCaseCheck()->isChecked());
    EXPECT_EQ(Status(view.get()), "Enter or paste the two texts to compare.");
    EXPECT_FALSE(IsError(view.get()));
}

TEST_F(TextViewTest, TextDiffLayoutAndFiles)
{
    TextDiffTool tool;
    auto view = OpenView<TextDiffUI>(tool);
    // The widths follow from 745: two margins of 12 and a gap of 12 leave 709 for both boxes. That
    // is odd, so the left gets 354 and the right 355. The right box starts at 12 + 354 + 12 = 378
    // and ends at 733, which is 12 short of the edge.
    view->resize(745, 716);
    EXPECT_EQ(view->LeftArea()->geometry(), QRect(12, 100, 354, 200));
    EXPECT_EQ(view->RightArea()->geometry(), QRect(378, 100, 355, 200));
    EXPECT_EQ(view->SummaryLabel()->x(), 745 - 12 - 332);

    QTemporaryDir dir;
    const QString notes = dir.filePath("notes.txt");
    QFile f(notes);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One CR LF and one LF: the box must give back both kinds of break unchanged, not a normalised
    // text.
    f.write("a\r\nb\n");
    f.close();
    dialogs.openFile = notes;
    Click(view->OpenRightButton());
    EXPECT_EQ(view->RightArea()->Text(), "a\r\nb\n");
    EXPECT_EQ(Status(view.get()), "Loaded notes.txt into the changed box.");
    // The final line break does not open a third line, and the empty left text counts as no lines,
    // so the result is two added and none removed.
    EXPECT_EQ(view->SummaryLabel()->text(), "+2 added   -0 removed   0 unchanged");

    // A folder is passed directly, past the dialog, to reach the refusal; the box stays empty and
    // the status turns to the error colour.
    view->ReadFileInto(view->LeftArea(), dir.path());
    EXPECT_EQ(Status(view.get()), "That is a folder, not a file.");
    EXPECT_TRUE(IsError(view.get()));
    EXPECT_TRUE(view->LeftArea()->Text().isEmpty());

    // With no path to hand back from the dialog, the open button must leave the earlier status
    // standing instead of clearing it or reporting a new failure.
    dialogs.openFile.clear();
    Click(view->OpenLeftButton());
    EXPECT_EQ(Status(view.get()), "That is a folder, not a file.");
}

TEST_F(TextViewTest, LineSortSampleWithOptions)
{
    LineSortTool tool;
    // Three lines are enough to be offered as a list. "a\nb\n" has only two items, as its final
    // break does not count as a third.
    EXPECT_EQ(tool.Detect("a\nb\nc"), 20);
    EXPECT_EQ(tool.Detect("a\nb\n"), 0);
    auto view = OpenView<LineSortUI>(tool);
    EXPECT_EQ(Status(view.get()), "Enter or paste a list, one item per line.");
    Click(view->SampleButton());
    // With the options as they stand at first, sorting alone drops nothing: 10 in, 10 out.
    EXPECT_EQ(Status(view.get()), "10 lines in, 10 out.");
    view->DedupeCheck()->setChecked(true);
    view->IgnoreCaseCheck()->setChecked(true);
    view->BlankCheck()->setChecked(true);
    // In text order "10" comes before "9", since '1' sorts before '9'. The three options together
    // take out 4 of the 10 lines, which the status reports as removed.
    EXPECT_EQ(view->OutputArea()->Text(), "10\n9\napple\nbanana\ncherry\npear");
    EXPECT_EQ(Status(view.get()), "10 lines in, 6 out (4 removed).");
    // In numeric order 9 comes before 10, and lines that are not numbers come ahead of both. The
    // words are not put in alphabetical order among themselves: pear stands before apple.
    Click(view->SortMenu()->Segment(LineSort::Numeric));
    EXPECT_EQ(view->OutputArea()->Text(), "pear\napple\nbanana\ncherry\n9\n10");
    Click(view->CopyButton());
    EXPECT_EQ(Clipboard(), "pear\napple\nbanana\ncherry\n9\n10");
    Click(view->ClearButton());
    EXPECT_TRUE(view->OutputArea()->Text().isEmpty());
    EXPECT_EQ(Status(view.get()), "Enter or paste a list, one item per line.");
}

TEST_F(TextViewTest, CaseConverterStoresStyleAndConverts)
{
    // A stored style past the end of the menu must not leave it without a selection: 99 opens as
    // index 13. It is stored first because the view picks its style when it opens.
    Settings::SetInteger("caseStyle", 99);
    CaseConverterTool tool;
    EXPECT_EQ(tool.Detect("my_function_name"), 15);
    auto view = OpenView<CaseConverterUI>(tool);
    EXPECT_EQ(view->StyleMenu()->currentIndex(), 13);
    // The view opens with a text already converted. This style flips the case of each letter, so
    // "jumpsOver" in the input reads "JUMPSoVER" here.
    EXPECT_EQ(view->OutputArea()->Text(), "THE QUICK BROWN FOX JUMPSoVER THElAZY_DOG");
    view->StyleMenu()->setCurrentIndex(0);
    // Choosing a style writes it to the settings at once; the default of -1 would show up here if
    // nothing had been stored.
    EXPECT_EQ(Settings::GetInteger("caseStyle", -1), 0);
    Click(view->SampleButton());
    // Each line is converted by itself, so the first word of every line starts in lower case and
    // the line breaks stay.
    EXPECT_EQ(view->OutputArea()->Text(), "theQuickBrownFoxJumpsOverTheLazyDog\nmyFunctionName\nhttpServerError");
    Click(view->CopyButton());
    EXPECT_EQ(Status(view.get()), "Copied.");
    view->ReceiveText("a\r\nb");
    // Output lines are joined with LF even when the input used CR LF, and the new conversion also
    // clears the "Copied." left in the status.
    EXPECT_EQ(view->OutputArea()->Text(), "a\nb");
    EXPECT_TRUE(Status(view.get()).isEmpty());
    Click(view->ClearButton());
    EXPECT_EQ(Status(view.get()), "Type or paste some text to convert it.");
}

TEST_F(TextViewTest, CaseConverterClampsNegativeStyle)
{
    // The other end of the range: a negative stored style is taken as 0. The opening text is split
    // at spaces, underscores and changes of case, so "theLazy_dog" ends as "TheLazyDog".
    Settings::SetInteger("caseStyle", -5);
    CaseConverterTool tool;
    auto view = OpenView<CaseConverterUI>(tool);
    EXPECT_EQ(view->StyleMenu()->currentIndex(), 0);
    EXPECT_EQ(view->OutputArea()->Text(), "theQuickBrownFoxJumpsOverTheLazyDog");
}

TEST_F(TextViewTest, RegExpRunsOncePerChange)
{
    RegExpTool tool;
    EXPECT_EQ(tool.Detect("(\\w+)"), 0);
    auto view = OpenView<RegExpUI>(tool);
    EXPECT_EQ(Status(view.get()), "Enter a regular expression.");
    EXPECT_EQ(view->PrimaryInput(), view->PatternField());

    view->ReceiveText("banana");
    // Taken after the text is in, so that the difference measures the one key typed into the
    // pattern and not the run that the text may have caused.
    const int before = view->RunCount();
    QTest::keyClicks(view->PatternField(), "a");
    EXPECT_EQ(view->RunCount(), before + 1);
    ASSERT_TRUE(SettleRunner(view->Runner()));
    // The ranges count from 0 and leave out their end: in "banana" the letter a is at 1, 3 and 5,
    // so the first match reads [1-2].
    EXPECT_EQ(view->MatchesArea()->Text(), "#1  [1-2]  a\n#2  [3-4]  a\n#3  [5-6]  a");
    EXPECT_EQ(Status(view.get()), "3 matches.");
    ASSERT_EQ(view->Highlighter()->Pieces().size(), 3u);
    EXPECT_EQ(view->Highlighter()->Pieces()[0].start, 1);
    // The colours are read from the block's layout, where a syntax highlighter puts them; they are
    // not part of the document's own character formats.
    const auto formats = view->TestArea()->document()->firstBlock().layout()->formats();
    ASSERT_EQ(formats.size(), 3);
    EXPECT_EQ(formats[0].start, 1);
    EXPECT_EQ(formats[0].format.foreground().color(), QColor(45, 125, 210));

    // The match "ban" is cut into pieces by its groups: b at 0 and a at 1 are group pieces, and
    // the n left over at 2 is a plain piece of the match.
    view->PatternField()->setText("(b)(a)n");
    ASSERT_TRUE(SettleRunner(view->Runner()));
    const auto pieces = view->Highlighter()->Pieces();
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_TRUE(pieces[0].group);
    EXPECT_EQ(pieces[2].start, 2);
    EXPECT_FALSE(pieces[2].group);

    // A pattern that does not compile must also clear what the last good one showed, or old
    // results and highlights would stand beside the error.
    view->PatternField()->setText("(a");
    ASSERT_TRUE(SettleRunner(view->Runner()));
    EXPECT_TRUE(Status(view.get()).startsWith("Invalid pattern: "));
    EXPECT_TRUE(IsError(view.get()));
    EXPECT_TRUE(view->ResultArea()->Text().isEmpty());
    EXPECT_TRUE(view->Highlighter()->Pieces().empty());

    Click(view->SampleButton());
    ASSERT_TRUE(SettleRunner(view->Runner()));
    EXPECT_EQ(Status(view.get()), "2 matches.");
    EXPECT_EQ(view->ResultArea()->Text().split('\n')[0], "example: anna");
    Click(view->CopyButton());
    EXPECT_EQ(Clipboard(), view->ResultArea()->Text());

    // CR LF counts as one break in the area: highlights still land on the match.
    view->PatternField()->setText("b");
    view->ReceiveText("a\r\nb");
    ASSERT_TRUE(SettleRunner(view->Runner()));
    ASSERT_EQ(view->Highlighter()->Pieces().size(), 1u);
    // In the raw text b is at index 3, with CR and LF as two units. In the document the pair is
    // one block break, so the highlight has to start at 2.
    EXPECT_EQ(view->Highlighter()->Pieces()[0].start, 2);
}

TEST_F(TextViewTest, StringInspectorAnalysesAndCopies)
{
    StringInspectorTool tool;
    auto view = OpenView<StringInspectorUI>(tool);
    EXPECT_TRUE(view->CanOpenFile());
    EXPECT_EQ(Status(view.get()), "Type or paste some text to inspect it.");
    EXPECT_EQ(view->SummaryList()->topLevelItemCount(), 19);
    EXPECT_EQ(view->HintLabel()->text(), "Categories are approximate.");

    Click(view->SampleButton());
    EXPECT_EQ(Status(view.get()), "2 invisible or control character(s) found. See the Characters tab.");
    EXPECT_TRUE(IsError(view.get()));
    // Row 15 holds the line ending counts; more than one kind is present, hence "(mixed)".
    EXPECT_EQ(view->SummaryList()->topLevelItem(15)->text(1), "LF 3,  CRLF 1,  CR 0   (mixed)");

    // Copy follows the list on show: after the switch to the second segment the clipboard gets the
    // character table, tab-separated, with its header first.
    Click(view->ViewMenu()->Segment(1));
    EXPECT_TRUE(view->CharsList()->isVisible());
    EXPECT_FALSE(view->SummaryList()->isVisible());
    Click(view->CopyButton());
    EXPECT_EQ(Status(view.get()), "Copied.");
    EXPECT_TRUE(Clipboard().startsWith("#\tChar\tCode point\tDecimal\tUTF-8\tUTF-16\tCategory\tName / HTML entity\n1\tC\t"));

    // Typing waits for the pause: the timer's slot runs the analysis.
    QTest::keyClicks(view->InputArea(), "xy");
    EXPECT_TRUE(view->AnalyzeTimer()->isActive());
    // Called directly so the test need not wait out the pause. The slot has to stop the timer
    // itself, or the same text would be analysed again when it ran out.
    view->AnalyzeTimerFired();
    EXPECT_FALSE(view->AnalyzeTimer()->isActive());

    Click(view->ClearButton());
    EXPECT_EQ(Status(view.get()), "Type or paste some text to inspect it.");
    EXPECT_FALSE(IsError(view.get()));
}

TEST_F(TextViewTest, StringInspectorSpaceMarkStaysInItsRow)
{
    StringInspectorTool tool;
    auto view = OpenView<StringInspectorUI>(tool);
    // The view gets a size and is shown before any row is measured, because visualItemRect depends
    // on the list's layout.
    view->resize(744, 716);
    view->show();
    view->ReceiveText(QStringLiteral("a b"));
    view->Analyze(); // small: at once
    Click(view->ViewMenu()->Segment(1));
    QTreeWidget* list = view->CharsList();
    ASSERT_GE(list->topLevelItemCount(), 3);
    QTreeWidgetItem* space = list->topLevelItem(1);
    // U+2423, the open box, stands in for the space, which would otherwise be invisible in its
    // row. Its ink lies low, so it is the mark most at risk of touching the next row.
    ASSERT_EQ(space->text(1), QString(QChar(0x2423)));
    // The mark's ink, placed as the row centres its text, keeps clear of
    // the row's bottom edge (and so of the next row's text).
    const QFontMetricsF fm(list->font());
    const QRect row = list->visualItemRect(space);
    // Text centred in a row has half the spare height above it. With a row at 20 that is 22 high,
    // a font height of 16 and an ascent of 12, the baseline is 20 + 3 + 12 = 35.
    const qreal baseline = row.top() + (row.height() - fm.height()) / 2 + fm.ascent();
    // tightBoundingRect is measured from the baseline with y growing downwards, so its bottom is
    // how far the ink reaches below the baseline.
    const qreal inkBottom = baseline + fm.tightBoundingRect(space->text(1)).bottom();
    EXPECT_LE(inkBottom, row.bottom() - 1.5) << "row " << row.top() << ".." << row.bottom() << ", ink to " << inkBottom;
    EXPECT_GE(row.height(), fm.height() + 4);
}

TEST_F(TextViewTest, XmlFormatterFormatsAndKeepsStoredIndent)
{
    // 5 matches no segment. The view falls back to segment 2 for display but must not write that
    // back: the stored value stays 5 until the user picks an indent.
    Settings::SetInteger("xmlIndent", 5);
    XmlFormatterTool tool;
    // An XML declaration scores high despite leading spaces and odd case, and a matched pair of
    // tags scores less. An HTML doctype, a lone closing tag and a lone empty element score
    // nothing.
    EXPECT_EQ(tool.Detect("  <?XML version='1.0'?><r/>"), 85);
    EXPECT_EQ(tool.Detect("<a>x</a>"), 35);
    EXPECT_EQ(tool.Detect("<!DOCTYPE html><p></p>"), 0);
    EXPECT_EQ(tool.Detect("</a>"), 0);
    EXPECT_EQ(tool.Detect("<a/>"), 0);
    auto view = OpenView<XmlFormatterUI>(tool);
    EXPECT_EQ(view->IndentMenu()->SelectedSegmentIndex(), 2);
    EXPECT_EQ(Settings::GetInteger("xmlIndent", -1), 5);
    EXPECT_EQ(Status(view.get()), "Paste or type some XML to format it.");
    EXPECT_TRUE(view->CanOpenFile());

    view->ReceiveText("<a><b/></a>");
    // Segment 2 indents with a tab. The 14 bytes in the status are 3 + 1 for the first line, 1 + 4
    // + 1 for the second and 4 for the last, line breaks included.
    EXPECT_EQ(view->OutputText(), "<a>\n\t<b/>\n</a>");
    EXPECT_EQ(Status(view.get()), "Well-formed XML: 11 bytes in, 14 out, 3 lines.");

    Click(view->IndentMenu()->Segment(0));
    EXPECT_EQ(Settings::GetInteger("xmlIndent", -1), 0);
    EXPECT_EQ(view->OutputText(), "<a>\n  <b/>\n</a>");

    Click(view->ModeMenu()->Segment(1));
    EXPECT_EQ(view->OutputText(), "<a><b/></a>");

    // Neither tag is closed; the message names the inner one and counts its line from 1. The
    // output of the previous text must go as well.
    view->ReceiveText("<a>\n<b>");
    EXPECT_EQ(Status(view.get()), "<b> opened on line 2 is never closed.");
    EXPECT_TRUE(IsError(view.get()));
    EXPECT_TRUE(view->OutputText().isEmpty());
    Click(view->CopyButton());
    EXPECT_EQ(Status(view.get()), "Copied.");
    // With no output there is nothing to save, so the save dialog must not even be asked.
    Click(view->SaveButton());
    EXPECT_EQ(dialogs.saveCalls, 0);
}

// Waits for the view's latest run to be shown.
bool Settle(KitView* view)
{
    return SettleRunner(view->Runner());
}

// Every text view run on a worker shows the same result it shows when run
// at once, says "Working…" meanwhile, and keeps its input.
TEST_F(TextViewTest, LargeInputsRunOnAWorker)
{
    // One view under test: open makes it, act gives it the input that starts a run, and input and
    // output read it back. An empty expectedStatus means the final status is not checked, and
    // busyStatus is set only where a view has its own wording.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<KitView>()> open;
        std::function<void(KitView*)> act;
        std::function<QString(KitView*)> input;
        std::function<QString(KitView*)> output;
        QString expectedOutput;
        QString expectedStatus;
        QString busyStatus = KitView::BusyText();
    };
    // The tools are declared ahead of the cases because the lambdas hold them by reference and
    // make their views from them later, in the loop.
    CaseConverterTool caseTool;
    LineSortTool sortTool;
    RegExpTool regExpTool;
    StringInspectorTool inspectorTool;
    TextDiffTool diffTool;
    XmlFormatterTool xmlTool;
    const std::vector<Case> cases = {
        {"case converter", [&] { return std::unique_ptr<KitView>(OpenView<CaseConverterUI>(caseTool)); },
         [](KitView* v) { v->ReceiveText("hello big world"); },
         [](KitView* v) { return static_cast<CaseConverterUI*>(v)->InputArea()->Text(); },
         [](KitView* v) { return static_cast<CaseConverterUI*>(v)->OutputArea()->Text(); }, "helloBigWorld", ""},
        {"line sort", [&] { return std::unique_ptr<KitView>(OpenView<LineSortUI>(sortTool)); },
         [](KitView* v) { v->ReceiveText("pear\napple\nfig"); },
         [](KitView* v) { return static_cast<LineSortUI*>(v)->InputArea()->Text(); },
         [](KitView* v) { return static_cast<LineSortUI*>(v)->OutputArea()->Text(); }, "apple\nfig\npear",
         "3 lines in, 3 out."},
        {"regexp",
         [&] {
             // The pattern goes in while the view is being opened, so any run it causes is settled
             // before the threshold drops and the text alone starts the run being tested.
             auto view = OpenView<RegExpUI>(regExpTool);
             view->PatternField()->setText("a");
             return std::unique_ptr<KitView>(std::move(view));
         },
         [](KitView* v) { v->ReceiveText("banana"); },
         [](KitView* v) { return static_cast<RegExpUI*>(v)->TestArea()->Text(); },
         [](KitView* v) { return static_cast<RegExpUI*>(v)->MatchesArea()->Text(); },
         "#1  [1-2]  a\n#2  [3-4]  a\n#3  [5-6]  a", "3 matches.", RegExpUI::SearchingText()},
        {"string inspector", [&] { return std::unique_ptr<KitView>(OpenView<StringInspectorUI>(inspectorTool)); },
         [](KitView* v) { v->ReceiveText("ab"); },
         [](KitView* v) { return static_cast<StringInspectorUI*>(v)->InputArea()->Text(); },
         [](KitView* v) { return QString::number(static_cast<StringInspectorUI*>(v)->CharsList()->topLevelItemCount()); },
         "2", ""},
        {"text diff", [&] { return std::unique_ptr<KitView>(OpenView<TextDiffUI>(diffTool)); },
         [](KitView* v) { Click(static_cast<TextDiffUI*>(v)->SampleButton()); },
         [](KitView* v) { return static_cast<TextDiffUI*>(v)->LeftArea()->Text(); },
         [](KitView* v) { return static_cast<TextDiffUI*>(v)->SummaryLabel()->text(); },
         "+3 added   -3 removed   2 unchanged", "Compared 5 and 5 lines."},
        {"xml formatter", [&] { return std::unique_ptr<KitView>(OpenView<XmlFormatterUI>(xmlTool)); },
         [](KitView* v) { v->ReceiveText("<a><b/></a>"); },
         [](KitView* v) { return static_cast<XmlFormatterUI*>(v)->InputArea()->Text(); },
         [](KitView* v) { return static_cast<XmlFormatterUI*>(v)->OutputText(); }, "<a>\n  <b/>\n</a>",
         "Well-formed XML: 11 bytes in, 15 out, 3 lines."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<KitView> view = c.open();
        // Opening a view can itself start a run; it has to be over before the threshold changes,
        // or the busy check below could see the wrong run.
        ASSERT_TRUE(Settle(view.get()));
        // A threshold of 0 sends even these few characters to the worker, so the busy state can be
        // tested without large texts.
        view->Runner()->SetThreshold(0);
        c.act(view.get());
        // Read while the run is in progress, to be compared with the input once the result is
        // shown.
        const QString input = c.input(view.get());
        ASSERT_TRUE(view->Runner()->IsBusy());
        EXPECT_EQ(Status(view.get()), c.busyStatus);
        ASSERT_TRUE(Settle(view.get()));
        // Showing the result must not start another run.
        QCoreApplication::processEvents();
        EXPECT_FALSE(view->Runner()->IsBusy());
        EXPECT_EQ(c.output(view.get()), c.expectedOutput);
        if (!c.expectedStatus.isEmpty())
            EXPECT_EQ(Status(view.get()), c.expectedStatus);
        EXPECT_EQ(c.input(view.get()), input);
    }
}

TEST_F(TextViewTest, ANewInputDropsTheRunOverTheOldOne)
{
    LineSortTool tool;
    auto view = OpenView<LineSortUI>(tool);
    view->Runner()->SetThreshold(0);
    // The spy has to exist before the first run starts, so that a drop reported early is not
    // missed.
    QSignalSpy dropped(view->Runner(), &BackgroundRunner::Dropped);
    view->ReceiveText("c\nb\na");
    const quint64 first = view->Runner()->Generation();
    // Sent without settling the first run. The generation number rises with the new run, and that
    // is how the two are told apart below.
    view->ReceiveText("z\ny");
    EXPECT_GT(view->Runner()->Generation(), first);
    ASSERT_TRUE(Settle(view.get()));
    EXPECT_EQ(view->OutputArea()->Text(), "y\nz");
    EXPECT_EQ(view->InputArea()->Text(), "z\ny");
    EXPECT_EQ(Status(view.get()), "2 lines in, 2 out.");
    // Dropped carries the generation of the run as its first argument. The signals already caught
    // are searched before each wait, because the one wanted may have come while the second run was
    // settling.
    while (!std::any_of(dropped.begin(), dropped.end(),
                        [&](const QList<QVariant>& a) { return a.at(0).toULongLong() == first; }))
        ASSERT_TRUE(WaitForNext(dropped));
    // Checked again now that the old run has ended: its late result must not have replaced the
    // newer one.
    EXPECT_EQ(view->OutputArea()->Text(), "y\nz");
}

TEST(InputPause, SmallInputsRunAtOnceLargeOnesAfterThePause)
{
    int runs = 0;
    QObject owner;
    InputPause pause(&owner, 100, [&] { ++runs; });
    // The bound belongs to the large side: 99 runs at once, while 100 already waits. The two large
    // changes that follow share one pause and add one run, from 1 to 2.
    pause.Changed(99);
    EXPECT_EQ(runs, 1);
    pause.Changed(100);
    pause.Changed(5000);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(pause.Timer()->isActive());
    pause.TimerFired();
    EXPECT_FALSE(pause.Timer()->isActive());
    EXPECT_EQ(runs, 2);
}

TEST(InputPause, ALargeChangeCancelsTheRunInProgress)
{
    KitView view;
    BackgroundRunner& runner = *view.Runner();
    QSignalSpy dropped(&runner, &BackgroundRunner::Dropped);
    InputPause pause(&view, 100, [] {}, &view);
    // The gate keeps the worker inside its task, so the run is certain to be unfinished when the
    // change comes. It is shared with the task, which may still need it on the other thread.
    auto gate = std::make_shared<QSemaphore>(0);
    bool delivered = false;
    // The task ignores its cancel flag and returns a value anyway, so it is the runner that has to
    // withhold the result, not the task that stops early.
    const quint64 g = runner.Start([gate](const BackgroundRunner::CancelFlag&) { gate->acquire(); return 1; },
                                   [&](int) { delivered = true; });
    pause.Changed(500);
    // Cancelling takes effect at once for the view: it is no longer busy although the worker is
    // still blocked at the gate.
    EXPECT_FALSE(runner.IsBusy());
    // Opened only after the cancel has been checked; until then the worker cannot finish its task.
    gate->release();
    while (!std::any_of(dropped.begin(), dropped.end(), [&](const QList<QVariant>& a) { return a.at(0).toULongLong() == g; }))
        ASSERT_TRUE(WaitForNext(dropped));
    EXPECT_FALSE(delivered);
}

TEST(TextArea, KeepsRawTextUntilEdited)
{
    TextArea area(nullptr, "A", true, false, true);
    // After an edit the text comes from the document, where CR LF and a lone CR have both become
    // one break. The no-break space must survive, though Qt's toPlainText would turn it into a
    // plain space.
    const QString raw = QString("a\r\nb") + QChar(0xA0) + "\rc";
    area.SetText(raw);
    EXPECT_EQ(area.Text(), raw);
    area.moveCursor(QTextCursor::End);
    area.insertPlainText("d");
    EXPECT_EQ(area.Text(), QString("a\nb") + QChar(0xA0) + "\ncd");
}

TEST(TextArea, AddsALargeTextInSlicesWithTheSameResult)
{
    QString big;
    // Holds what a badly placed cut could damage: a surrogate pair, a CR LF pair, a lone CR and a
    // no-break space. It is repeated until the text is past the slicing bound by three slices.
    const QString piece = QString("line \u00e9 ") + QString::fromUcs4(U"\U0001F600") + QChar(0xA0) + "x\r\nnext\rlone\n";
    while (big.size() < TextArea::SlicedFrom + 3 * TextArea::SliceUnits)
        big += piece;
    big += QString(TextArea::SliceUnits + 5, QChar('w')); // a slice without a line break
    big += "\r\nend";
    TextArea whole(nullptr, "W", true, false, true);
    // This area is the yardstick: the sliced one must end with the same block count and the same
    // raw text.
    whole.SetText(big, false);
    TextArea sliced(nullptr, "S", true, false, true);
    QSignalSpy changed(&sliced, &QPlainTextEdit::textChanged);
    QSignalSpy loaded(&sliced, &TextArea::Loaded);
    sliced.SetText(big);
    EXPECT_TRUE(sliced.Loading());
    // Read-only while loading, so that typing cannot mix with slices still to come; the area
    // becomes editable again once the last is in.
    EXPECT_TRUE(sliced.isReadOnly());
    // Text() already gives the whole text while the document holds only part of it, and
    // textChanged is held back to one signal at the end, so listeners do not work on a partial
    // text.
    EXPECT_EQ(sliced.Text(), big);
    EXPECT_EQ(changed.count(), 0);
    ASSERT_TRUE(WaitForNext(loaded));
    EXPECT_FALSE(sliced.Loading());
    EXPECT_FALSE(sliced.isReadOnly());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(sliced.Text(), big);
    EXPECT_EQ(sliced.document()->blockCount(), whole.document()->blockCount());
    EXPECT_EQ(sliced.document()->toRawText(), whole.document()->toRawText());

    // A newer text replaces a load in progress.
    sliced.SetText(big);
    sliced.SetText("short");
    EXPECT_FALSE(sliced.Loading());
    EXPECT_EQ(sliced.document()->toRawText(), "short");
    // Gives any slice of the large text that is still queued its chance to run; if the load had
    // not been dropped, it would be added to "short".
    QCoreApplication::processEvents();
    EXPECT_EQ(sliced.document()->toRawText(), "short");
}

// Each line is a block of the document, and a block costs far more than a
// character: a text of many short lines is added a bounded number of lines
// at a time, though it is short in characters.
TEST(TextArea, ManyShortLinesAreAddedInBoundedSlices)
{
    struct Case {
        const char* name;
        QString line;
    };
    // Each of these holds exactly one line break, so 100000 repeats make 100001 blocks whichever
    // kind is used.
    const Case cases[] = {{"LF", " \n"}, {"CR LF", "x\r\n"}, {"lone CR", "\ry"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = c.line.repeated(100000);
        // Keeps the test honest: the text must be too short to be sliced for its length, so that
        // the number of lines is the reason for slicing.
        ASSERT_LT(text.size(), TextArea::SlicedFrom);
        TextArea area(nullptr, "R", false, false, true);
        // Starts at 1 because an empty document already has one block.
        int blocks = 1;
        int mostAdded = 0;
        // The layout reports a new size as blocks go in, so the growth between two reports shows
        // how many lines were added together. Counts of 1, 501 and 1001 would give a largest step
        // of 500.
        QObject::connect(area.document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, &area,
                         [&] {
                             const int count = area.document()->blockCount();
                             mostAdded = std::max(mostAdded, count - blocks);
                             blocks = count;
                         });
        QSignalSpy changed(&area, &QPlainTextEdit::textChanged);
        QSignalSpy loaded(&area, &TextArea::Loaded);
        area.SetText(text);
        EXPECT_TRUE(area.Loading());
        EXPECT_EQ(area.Text(), text);
        ASSERT_TRUE(WaitForNext(loaded));
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(area.Text(), text);
        EXPECT_EQ(area.document()->blockCount(), 100001);
        EXPECT_LE(mostAdded, TextArea::SliceLines);
        // Without this the upper bound would also pass if the layout had never reported a change.
        EXPECT_GT(mostAdded, 0);
    }
}

} // namespace

TEST_F(TextViewTest, TextDiffRefusesPipesAndSaysWhenTextWasNotUtf8)
{
    TextDiffTool tool;
    auto view = OpenView<TextDiffUI>(tool);
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening a pipe for reading can block until someone writes, and /dev/zero never ends, so the
    // kind of file has to be settled before any reading starts.
    for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
        view->ReadFileInto(view->LeftArea(), path);
        EXPECT_EQ(Status(view.get()), "That is not a regular file.") << path.toStdString();
        EXPECT_TRUE(IsError(view.get()));
        EXPECT_TRUE(view->LeftArea()->Text().isEmpty());
    }
    const QString latin = dir.filePath("latin.txt");
    QFile f(latin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // E9 is é in Latin-1, but in UTF-8 it announces a longer sequence that never follows, so
    // exactly one byte is invalid.
    f.write("caf\xE9");
    f.close();
    view->ReadFileInto(view->LeftArea(), latin);
    EXPECT_EQ(Status(view.get()), "Loaded latin.txt into the original box. 1 byte was not valid UTF-8 and was replaced.");
    // The text is loaded all the same; the error colour draws attention to the replaced byte,
    // since what the box shows is no longer what the file holds.
    EXPECT_TRUE(IsError(view.get()));
}
