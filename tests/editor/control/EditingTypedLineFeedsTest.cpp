// An editor whose typed line ends are LF (SetTypedLineEnds): every break
// typed, pasted, dropped or given to ReplaceAllText is stored as LF, the
// loaded text's own bytes stay, a CR never meets a new LF as one CR LF
// break (the LFs go before it), and undo and redo give back exactly the
// bytes they took. The default form is unchanged.
#include "EditingFixture.h"
#include "editor/text/LineManager.h"
#include <QClipboard>
#include <QMimeData>

using namespace SyntaxArea;
using EditingTest::RunKeys;
using EditingTest::Visible;

namespace {

// CR LF, a lone CR and a lone LF each count one.
qint64 LineBreaks(const QString& text)
{
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n').count(u'\n');
}

struct FormCase {
    const char* name;
    const char* text;
    qint64 caret;
    const char* keys;
    const char* expected;
    qint64 caretAfter;
    const char* clipboard = "";
    bool lineFeeds = true; // false: the default form
};

void PrintTo(const FormCase& c, std::ostream* os)
{
    *os << c.name;
}

class TypedLineFeeds : public ::testing::TestWithParam<FormCase> {};

TEST_P(TypedLineFeeds, StoreNewBreaksAsLineFeedsAndKeepTheRest)
{
    const FormCase& c = GetParam();
    EditingTest::Clock clock(true);
    QGuiApplication::clipboard()->setText(QString::fromLatin1(c.clipboard));
    auto e = EditingTest::MakeEditor(QString::fromLatin1(c.text));
    if (c.lineFeeds)
        e->SetTypedLineEnds(LineEndForm::LF);
    e->ChangeSelection(c.caret, 0);
    RunKeys(e.get(), QString::fromLatin1(c.keys));
    EXPECT_EQ(Visible(e->Text()), Visible(QString::fromLatin1(c.expected)));
    EXPECT_EQ(e->CaretPos(), c.caretAfter);
    EXPECT_EQ(e->SelectionLength(), 0);
    EXPECT_EQ(e->LineCount(), LineBreaks(e->Text()) + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TypedLineFeeds,
    ::testing::Values(
        FormCase{"ReturnOnALoneCrLine", "ab\rcd", 1, "Ret", "a\nb\rcd", 2},
        FormCase{"ReturnOnACrLfLine", "ab\r\ncd", 1, "Ret", "a\nb\r\ncd", 2},
        FormCase{"ReturnOnAnLfLine", "ab\ncd", 4, "Ret", "ab\nc\nd", 5},
        FormCase{"ReturnAtTheEndOfACrText", "ab\rcd", 5, "Ret 'x'", "ab\rcd\nx", 7},
        // The file's CR stays the end of its line: the new break goes
        // before it, the caret stays at the start of "cd".
        FormCase{"ReturnAfterALoneCr", "ab\rcd", 3, "Ret", "ab\n\rcd", 4},
        FormCase{"TwoReturnsAfterALoneCr", "ab\rcd", 3, "Ret Ret 'x'", "ab\n\n\rxcd", 6},
        FormCase{"ReturnAfterACrLf", "ab\r\ncd", 4, "Ret", "ab\r\n\ncd", 5},
        FormCase{"ReturnAfterLoneCrs", "\r\rb", 1, "Ret", "\n\r\rb", 2},
        FormCase{"PasteAfterALoneCr", "ab\rcd", 3, "C-V", "ab\n\rx\nycd", 7, "\r\nx\ry"},
        FormCase{"PasteOfEveryBreak", "ab", 1, "C-V", "a\n\n\nb", 4, "\r\n\n\r"},
        FormCase{"PasteInACrLfText", "ab\r\ncd", 1, "C-V", "ap\nq\nb\r\ncd", 5, "p\r\nq\r"},
        // Deleting the only character between a lone CR and an LF: both
        // breaks stay, the LF before the CR.
        FormCase{"DeleteBetweenALoneCrAndAnLf", "a\rX\nb", 2, "Del", "a\n\rb", 2},
        FormCase{"BackspaceBetweenALoneCrAndAnLf", "a\rX\nb", 3, "BS", "a\n\rb", 2},
        FormCase{"DeleteBeforeSeveralLfs", "a\rX\n\nb", 2, "Del", "a\n\n\rb", 2},
        FormCase{"SelectionReplacedByReturn", "a\rX\nb", 2, "S-Right Ret", "a\n\n\rb", 3},
        FormCase{"DeleteUndone", "a\rX\nb", 2, "Del C-Z", "a\rX\nb", 2},
        FormCase{"DeleteUndoneAndRedone", "a\rX\nb", 2, "Del C-Z C-Y", "a\n\rb", 3},
        FormCase{"ReturnAfterALoneCrUndone", "ab\rcd", 3, "Ret C-Z", "ab\rcd", 3},
        FormCase{"ReturnAfterALoneCrRedone", "ab\rcd", 3, "Ret C-Z C-Y", "ab\n\rcd", 4},
        // After a run of lone CRs the LFs go before the whole run: right
        // after any CR of it they would make one CR LF break of two.
        FormCase{"ReturnAfterTwoLoneCrs", "a\r\rb", 3, "Ret", "a\n\r\rb", 4},
        FormCase{"ReturnsAfterThreeLoneCrs", "a\r\r\rb", 4, "Ret Ret 'x'", "a\n\n\r\r\rxb", 7},
        FormCase{"ReturnAfterLoneCrsAfterACrLf", "a\r\n\r\rb", 5, "Ret", "a\r\n\n\r\rb", 6},
        FormCase{"PasteAfterTwoLoneCrs", "a\r\rb", 3, "C-V", "a\n\r\rxb", 5, "\r\nx"},
        FormCase{"DeleteAfterTwoLoneCrs", "a\r\rX\nb", 3, "Del", "a\n\r\rb", 3},
        FormCase{"BackspaceAfterTwoLoneCrs", "a\r\rX\nb", 4, "BS", "a\n\r\rb", 3},
        FormCase{"SelectionAfterTwoLoneCrsReplacedByReturn", "a\r\rX\nb", 3, "S-Right Ret", "a\n\n\r\rb", 4},
        FormCase{"DeleteAfterTwoLoneCrsUndoneAndRedone", "a\r\rX\nb", 3, "Del C-Z C-Y", "a\n\r\rb", 4},
        FormCase{"ReturnAfterTwoLoneCrsUndone", "a\r\rb", 3, "Ret C-Z", "a\r\rb", 3},
        FormCase{"ReturnAfterTwoLoneCrsRedone", "a\r\rb", 3, "Ret C-Z C-Y", "a\n\r\rb", 4},
        // Backspace takes the break before the caret: there, the file's CR.
        FormCase{"BackspaceAfterReturnAfterALoneCr", "ab\rcd", 3, "Ret BS", "ab\ncd", 3},
        // The default form: the break of the line, a CR getting an LF of its own.
        FormCase{"DefaultReturnOnALoneCrLine", "ab\rcd", 1, "Ret", "a\rb\rcd", 2, "", false},
        FormCase{"DefaultReturnOnACrLfLine", "ab\r\ncd", 1, "Ret", "a\r\nb\r\ncd", 3, "", false},
        FormCase{"DefaultDeleteBetweenALoneCrAndAnLf", "a\rX\nb", 2, "Del", "a\r\n\nb", 3, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TypedLineFeedsWhole, ReplaceAllTextStoresLineFeedsAtAnySize)
{
    EditingTest::Clock clock(true);
    for (const qsizetype repeat : {qsizetype(1), Editor::BulkReplaceUnits / 8}) {
        auto e = EditingTest::MakeEditor(QStringLiteral("a\rb"));
        e->SetTypedLineEnds(LineEndForm::LF);
        const QString piece = QStringLiteral("x\r\ny\rz\n\x03");
        const QString lf = QStringLiteral("x\ny\nz\n\n");
        e->ReplaceAllText(piece.repeated(repeat));
        ASSERT_EQ(e->Text(), lf.repeated(repeat)) << repeat;
        EXPECT_EQ(e->LineCount(), 4 * repeat + 1);
        e->Undo();
        EXPECT_EQ(Visible(e->Text()), QStringLiteral("a\\rb"));
        e->Redo();
        EXPECT_EQ(e->Text(), lf.repeated(repeat));
    }
    // The default form keeps the editor's CR.
    auto d = EditingTest::MakeEditor(QStringLiteral("a"));
    d->ReplaceAllText(QStringLiteral("x\r\ny\nz"));
    EXPECT_EQ(Visible(d->Text()), QStringLiteral("x\\ry\\rz"));
}

// After a long run of CRs the LFs go in before it and the CRs stay where
// they are: Delete, Return and paste change only their own characters, and
// undo and redo give back exactly.
TEST(TypedLineFeedsWhole, BreaksAfterALongRunOfCrsLeaveTheRunInPlace)
{
    EditingTest::Clock clock(true);
    const qsizetype n = 100000;
    const QString crs(n, u'\r');
    const QString text = QStringLiteral("a") + crs + QStringLiteral("X\nb");
    auto e = EditingTest::MakeEditor(text);
    e->SetTypedLineEnds(LineEndForm::LF);
    qsizetype changed = 0;
    e->OnTextInserted = [&changed](qint64, const QString& t) { changed += t.size(); };
    e->OnTextRemoved = [&changed](qint64, const QString& t) { changed += t.size(); };
    e->ChangeSelection(n + 1, 0);
    RunKeys(e.get(), QStringLiteral("Del"));
    ASSERT_EQ(e->Text(), QStringLiteral("a\n") + crs + QStringLiteral("b"));
    EXPECT_EQ(e->CaretPos(), n + 1);
    e->ChangeSelection(n + 2, 0);
    QGuiApplication::clipboard()->setText(QStringLiteral("\ny"));
    RunKeys(e.get(), QStringLiteral("Ret C-V"));
    const QString edited = QStringLiteral("a\n\n\n") + crs + QStringLiteral("yb");
    ASSERT_EQ(e->Text(), edited);
    EXPECT_EQ(e->CaretPos(), n + 5);
    EXPECT_EQ(e->LineCount(), n + 4);
    // The LF moved and X for Delete, an LF for Return, an LF and y for the paste.
    EXPECT_EQ(changed, 6);
    RunKeys(e.get(), QStringLiteral("C-Z C-Z C-Z"));
    EXPECT_EQ(e->Text(), text);
    RunKeys(e.get(), QStringLiteral("C-Y C-Y C-Y"));
    EXPECT_EQ(e->Text(), edited);
}

TEST(TypedLineFeedsWhole, DroppedTextTakesLineFeedsAndOwnTextMovesAsStored)
{
    EditingTest::Clock clock(true);
    auto e = EditingTest::MakeEditor(QStringLiteral("ab\rcd"));
    e->SetTypedLineEnds(LineEndForm::LF);
    // From elsewhere, landing right after the lone CR.
    QMimeData data;
    data.setText(QStringLiteral("\r\np\rq"));
    e->DragTextPos = 3;
    e->Event_DropObject(&data);
    EXPECT_EQ(Visible(e->Text()), QStringLiteral("ab\\n\\rp\\nqcd"));
    EXPECT_EQ(e->LineCount(), LineBreaks(e->Text()) + 1);

    // Own text with a CR at its end, moved before an LF: the CR goes after it.
    auto o = EditingTest::MakeEditor(QStringLiteral("x\ry\nz"));
    o->SetTypedLineEnds(LineEndForm::LF);
    o->ChangeSelection(0, 2);
    o->DragTextSelection = DataRange(0, 2);
    o->DragSource = o.get();
    o->DragTextPos = 3;
    QMimeData own;
    own.setText(o->SelectionText());
    o->Event_DropObject(&own);
    EXPECT_EQ(Visible(o->Text()), QStringLiteral("yx\\n\\rz"));
    EXPECT_EQ(o->LineCount(), 3);
    o->Undo();
    EXPECT_EQ(Visible(o->Text()), QStringLiteral("x\\ry\\nz"));

    // Own text ending in two CRs: both go after the LF.
    auto r = EditingTest::MakeEditor(QStringLiteral("x\r\ry\nz"));
    r->SetTypedLineEnds(LineEndForm::LF);
    r->ChangeSelection(0, 3);
    r->DragTextSelection = DataRange(0, 3);
    r->DragSource = r.get();
    r->DragTextPos = 4;
    QMimeData run;
    run.setText(r->SelectionText());
    r->Event_DropObject(&run);
    EXPECT_EQ(Visible(r->Text()), QStringLiteral("yx\\n\\r\\rz"));
    EXPECT_EQ(r->LineCount(), 4);
    r->Undo();
    EXPECT_EQ(Visible(r->Text()), QStringLiteral("x\\r\\ry\\nz"));

    // Dropped after two lone CRs, from elsewhere: its LF goes before both.
    auto d = EditingTest::MakeEditor(QStringLiteral("a\r\rb"));
    d->SetTypedLineEnds(LineEndForm::LF);
    QMimeData lf;
    lf.setText(QStringLiteral("\r\n"));
    d->DragTextPos = 3;
    d->Event_DropObject(&lf);
    EXPECT_EQ(Visible(d->Text()), QStringLiteral("a\\n\\r\\rb"));
    EXPECT_EQ(d->LineCount(), 4);
}

} // namespace
