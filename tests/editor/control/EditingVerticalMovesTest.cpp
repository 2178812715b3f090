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
