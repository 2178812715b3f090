// Vertical caret moves after edits, the document-edge moves with a
// selection, and the column that Up, Down and clicks find on lines that
// start with blanks, whatever state the line's measurements are in.
#include "EditingFixture.h"
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>

using namespace SyntaxArea;

namespace {

QPoint PointAt(Editor& e, qint64 offset)
{
    double x = 0, y = 0;
    e.XYAtCharPos(offset, x, y);
    return QPoint(int(x), int(y - e.TextHeight() / 2));
}

// Text from another program dropped at an offset, through the viewport's
// own drag events.
void DropAt(Editor& e, qint64 offset, const QString& text)
{
    const QPoint at = PointAt(e, offset);
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e.viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e.viewport(), &drop);
}

// A script step that is not a key: "!clear" chooses Clear (the Edit and
// context menu item), "!drop:N:T" drops text T at offset N of the LF form.
void RunSteps(Editor& e, const QString& script)
{
    for (const QString& part : script.split(QLatin1Char('|'))) {
        const QString step = part.trimmed();
        if (step == QLatin1String("!clear")) {
            e.MenuAction(QStringLiteral("EditClear"));
        } else if (step.startsWith(QLatin1String("!drop:"))) {
            const QStringList f = step.split(QLatin1Char(':'));
            DropAt(e, EditingTest::FormOffset(e.Text(), f.at(1).toLongLong()), f.at(2));
        } else {
            EditingTest::RunKeys(&e, step);
        }
    }
}

struct KeyCase {
    const char* name;
    const char* text;      // LF form
    const char* clipboard; // or null
    const char* script;    // keys, with non-key steps between "|"
    const char* want;      // LF form
};

const char kAlphabet[] = "abc\ndef\nghijklmnop\nqrstuvwxyz";

const KeyCase kKeyCases[] = {
    // After an edit Up and Down aim at the caret's column there, not at a
    // position remembered before the edit.
    {"Cut", kAlphabet, nullptr, "Down Down Right Right S-Up C-X Down 'Q'", "abc\ndeijklmnop\nqrQstuvwxyz"},
    {"Clear", kAlphabet, nullptr, "Down Down Right Right S-Up | !clear | Down 'Q'", "abc\ndeijklmnop\nqrQstuvwxyz"},
    {"Paste", kAlphabet, "Z", "Down Down Right Right Right Right Right Right Up Up C-V Down Down 'Q'",
     "abcZ\ndef\nghijQklmnop\nqrstuvwxyz"},
    // The dropped text is selected: the first Down drops the selection at
    // its end, the second aims at the column of the drop's caret.
    {"Drop", kAlphabet, nullptr, "Down Down Right Right Right Right Right Right Up Up | !drop:1:Z | Down Down 'Q'",
     "aZbc\ndeQf\nghijklmnop\nqrstuvwxyz"},
    // Ctrl+End and Ctrl+Home go to the end and start of the text, also
    // when something is selected.
    {"CtrlEndWithSelection", kAlphabet, nullptr, "C-Home Down Home S-Down C-End 'Q'", "abc\ndef\nghijklmnop\nqrstuvwxyzQ"},
    {"CtrlHomeWithSelection", kAlphabet, nullptr, "C-End Up Right S-Up C-Home 'Q'", "Qabc\ndef\nghijklmnop\nqrstuvwxyz"},
    {"CtrlEndAfterDrop", kAlphabet, nullptr, "Down | !drop:5:Z | C-End 'Q'", "abc\ndZef\nghijklmnop\nqrstuvwxyzQ"},
    {"CtrlHomeAfterDrop", kAlphabet, nullptr, "Down | !drop:5:Z | C-Home 'Q'", "Qabc\ndZef\nghijklmnop\nqrstuvwxyz"},
    // With Shift they keep the anchor and reach the edge of the text.
    {"CtrlShiftEndKeepsAnchor", kAlphabet, nullptr, "Down Right S-Down CS-End BS", "abc\nd"},
    {"CtrlShiftHomeKeepsAnchor", kAlphabet, nullptr, "Down Down Right S-Up CS-Home BS", "hijklmnop\nqrstuvwxyz"},
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class VerticalAfterEdits : public ::testing::TestWithParam<std::tuple<KeyCase, const char*>> {};

TEST_P(VerticalAfterEdits, GiveTheText)
{
    const auto& [c, lineBreak] = GetParam();
    EditingTest::Clock clock(true);
    const QString br = QString::fromLatin1(lineBreak);
    auto e = EditingTest::MakeEditor(EditingTest::InForm(QString::fromLatin1(c.text), br));
    if (c.clipboard)
        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.clipboard));
    RunSteps(*e, QString::fromLatin1(c.script));
    EXPECT_EQ(EditingTest::Visible(e->Text()).toStdString(),
              EditingTest::Visible(EditingTest::InForm(QString::fromLatin1(c.want), br)).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Forms, VerticalAfterEdits,
                         ::testing::Combine(::testing::ValuesIn(kKeyCases), ::testing::ValuesIn(EditingTest::kBreakForms)),
                         [](const auto& info) {
                             const char* br = std::get<1>(info.param);
                             const char* form = br[0] == '\n' ? "LF" : br[1] ? "CRLF" : "CR";
                             return std::string(std::get<0>(info.param).name) + "_" + form;
                         });

} // namespace

namespace {

// The states a line's measurements can be in when a key or a click comes:
// painted (every run measured), not painted yet (the background pass has
// made the runs, nothing has measured them), and painted in another font
// (the runs hold the widths of the old one).
enum class Measured { Painted, NotYet, OtherFont };

std::unique_ptr<Editor> EditorIn(Measured state, const QString& text)
{
    if (state != Measured::NotYet) {
        auto e = EditingTest::MakeEditor(text);
        if (state == Measured::OtherFont)
            e->SetFontSize(e->FontSize() + 7);
        return e;
    }
    auto e = std::make_unique<Editor>();
    e->resize(600, 400);
    e->SetUndoManager(std::make_shared<UndoCore::UndoManager>());
    EditingTest::ChangeAndWaitForHighlighting(*e, [&] { e->SetText(text); });
    return e;
}

const char* StateName(Measured state)
{
    return state == Measured::Painted ? "painted" : state == Measured::NotYet ? "not painted" : "other font";
}

const Measured kStates[] = {Measured::Painted, Measured::NotYet, Measured::OtherFont};

} // namespace

TEST(LeadingBlanks, UpAndDownKeepTheColumnInEveryMeasuringState)
{
    struct Case {
        const char* text;
        const char* script;
        const char* want;
    };
    const Case cases[] = {
        {"a\n\tb\nc", "Down 'Q'", "a\nQ\tb\nc"},
        {"a\n\tb\nc", "Down Down Up 'Q'", "a\nQ\tb\nc"},
        {"ab\n  \tb\nc", "Right Right Down 'Q'", "ab\n  Q\tb\nc"},
        {"\tb\n\tc", "Right Down 'Q'", "\tb\n\tQc"},
        {"x\n  \t  aa ", "End Down 'Q'", "x\n Q \t  aa "},
    };
    for (const Case& c : cases) {
        for (const char* lineBreak : EditingTest::kBreakForms) {
            const QString br = QString::fromLatin1(lineBreak);
            for (Measured state : kStates) {
                SCOPED_TRACE(std::string(c.script) + " on " + EditingTest::Visible(EditingTest::InForm(QString::fromLatin1(c.text), br)).toStdString()
                             + ", " + StateName(state));
                EditingTest::Clock clock(true);
                auto e = EditorIn(state, EditingTest::InForm(QString::fromLatin1(c.text), br));
                EditingTest::RunKeys(e.get(), QString::fromLatin1(c.script));
                EXPECT_EQ(EditingTest::Visible(e->Text()).toStdString(),
                          EditingTest::Visible(EditingTest::InForm(QString::fromLatin1(c.want), br)).toStdString());
            }
        }
    }
}

TEST(LeadingBlanks, AClickAtOnePixelGivesOneColumnInEveryMeasuringState)
{
    const QString text = QStringLiteral("x\n  \t  aa ");
    const qint64 line = 2; // offset of the second line's first character
    for (Measured state : kStates) {
        EditingTest::Clock clock;
        auto e = EditorIn(state, text);
        for (qint64 column = 0; column <= 8; ++column) {
            SCOPED_TRACE(std::string(StateName(state)) + ", column " + std::to_string(column));
            // One pixel right of the boundary: well left of the next
            // character's middle.
            const QPoint p = PointAt(*e, line + column) + QPoint(1, 0);
            clock.now += 1000; // never a double click
            QTest::mouseClick(e->viewport(), Qt::LeftButton, Qt::NoModifier, p);
            EXPECT_EQ(e->CaretPos(), line + column);
        }
    }
}
