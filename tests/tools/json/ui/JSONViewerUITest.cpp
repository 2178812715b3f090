/*
 * Drives the JSON viewer through its own widgets and checks what a user would see: tree rows,
 * status line, selection and clipboard. The fixture opens a fresh view for each test with a sample
 * of three teams in it, so tests that load nothing depend on the shape of that sample. The tree is
 * a flat list of visible rows: the root is row 0 and expanding a node puts its children right
 * below it. Row numbers therefore shift as nodes open and close, while paths such as "$[1]" stay
 * the same. The selected row decides the usual status text and what the copy buttons take.
 */
#include "JsonUiTestSupport.h"
#include "tools/json/ui/JSONViewerTool.h"
#include "tools/json/ui/JSONViewerUI.h"
#include "tools/json/ui/JsonTreeModel.h"
#include "tools/json/ui/JsonTreeView.h"
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QDropEvent>
#include <QKeyEvent>
#include <QUrl>
#include <QPushButton>
#include <QTemporaryDir>

using namespace JsonUiTest;

namespace {

// Holds one tool and one view per test. The helpers ask the view at the moment of the call, so
// they can be used again after each action.
class JSONViewerUITest : public ::testing::Test {
protected:
    void SetUp() override { view = OpenView<JSONViewerUI>(tool); }

    QString Status() const { return view->StatusLabel()->text(); }
    int Rows() const { return view->TreeModel()->rowCount(); }
    // Returns a reference, not a copy, so use the result at once and call again after anything
    // that changes the rows.
    const JsonTreeRows::Row& Row(int i) const { return view->TreeModel()->Rows().At(i); }
    QString Cell(int row, int column) const
    {
        return view->TreeModel()->index(row, column).data().toString();
    }
    int Selected() const { return view->JSONTree()->SelectedRow(); }
    // The search has run by the time this returns: the tests read the matches and the status right
    // after it, with no wait.
    void Find(const QString& text) { view->FindField()->setText(text); }

    // Declared before the view so that it outlives it: members are destroyed in reverse order.
    JSONViewerTool tool;
    std::unique_ptr<JSONViewerUI> view;
};

// Each element equals its own index, so NumberArray(3) gives "[0,1,2]" and a row can be checked by
// its label alone.
QString NumberArray(int count)
{
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << QString::number(i);
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace

TEST_F(JSONViewerUITest, OpensWithTheSampleExpandedAndTheRootSelected)
{
    ASSERT_EQ(Rows(), 4);
    EXPECT_EQ(Cell(0, 0), "(root)");
    EXPECT_EQ(Cell(0, 1), "[3 items]");
    EXPECT_EQ(Cell(0, 2), "array");
    EXPECT_EQ(Cell(1, 0), "[0]");
    EXPECT_EQ(Cell(3, 0), "[2]");
    // The root takes row 0, so with the elements closed, element i sits at row i + 1: row 2 is
    // "$[1]".
    EXPECT_EQ(Row(2).path, "$[1]");
    EXPECT_TRUE(Row(0).expanded);
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(Status(), "$   (array)");
    auto* model = view->TreeModel();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Key");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Value");
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Type");
    EXPECT_EQ(view->JSONTree()->header()->sectionSize(0), 260);
    EXPECT_EQ(view->JSONTree()->header()->sectionSize(2), 80);
    // The value column takes the rest, also after the user widens the key column.
    QHeaderView* header = view->JSONTree()->header();
    const int width = view->JSONTree()->viewport()->width();
    EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2), width);
    header->resizeSection(0, 300);
    // The type column keeps its 80 pixels while the key column grows to 300, so the value column
    // gets width - 300 - 80.
    EXPECT_EQ(header->sectionSize(1), width - 380);
    header->resizeSection(1, width - 420);
    // Narrowing the value column gives the space to the type column: width - 300 - (width - 420) =
    // 120.
    EXPECT_EQ(header->sectionSize(2), 120);
    EXPECT_EQ(view->OpenButton()->text(), QString::fromUtf8("Open File\u2026"));
    EXPECT_EQ(view->FindField()->placeholderText(), "Find in JSON");
    EXPECT_TRUE(view->CanOpenFile());
    EXPECT_EQ(tool.Detect(QStringLiteral("{\"a\":1}")), 0);
}

TEST_F(JSONViewerUITest, SelectingARowShowsItsPathAndKind)
{
    view->TreeModel()->Expand(1); // [0]: players, Team
    // The first child of row 1 lands on row 2. The assert ends the test here if the sample's
    // member order changes, before a wrong row is selected.
    ASSERT_EQ(Row(2).label, "players");
    view->JSONTree()->SelectRow(2);
    EXPECT_EQ(Status(), "$[0].players   (array)");
}

TEST_F(JSONViewerUITest, LoadStatesAndFailures)
{
    // One text to load and the state expected after it. All cases go through the same view, so
    // each load must also clear what the one before left, such as the error colour.
    struct Case {
        QString text;
        // Counts the root, so "42" gives 1 and "[true]" gives 2. Blank text and text that fails to
        // parse both give 0, but only the failure is an error.
        int rows;
        QString status;
        bool error;
    } cases[] = {
        {"42", 1, "$   (number)", false},
        {"  \n\t ", 0, "Open a file or paste some JSON.", false},
        {"{}", 1, "$   (object)", false},
        {"[1,]", 0, "Line 1, column 4: Trailing commas are not allowed", true},
        {"// c\n{}", 0, "", true},
        {QString(QChar(0xFEFF)) + " [true]", 2, "$   (array)", false},
    };
    for (const Case& c : cases) {
        view->LoadText(c.text);
        EXPECT_EQ(Rows(), c.rows) << c.text.toStdString();
        // A case without a status text checks just the rows and the colour. In the trailing comma
        // case, column 4 is the closing bracket: "[" is 1, "1" is 2 and "," is 3.
        if (!c.status.isEmpty())
            EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(TextColor(view->StatusLabel()) == kError, c.error) << c.text.toStdString();
        // The root value and the rows go together: a failed or blank load leaves neither, so no
        // old document stays behind an empty tree.
        EXPECT_EQ(view->Root().IsNil(), c.rows == 0);
    }
    // An empty container's root row cannot expand and shows its summary.
    view->LoadText("[]");
    EXPECT_FALSE(Row(0).expandable);
    EXPECT_EQ(Cell(0, 1), "[0 items]");
}

TEST_F(JSONViewerUITest, LargeArrayShowsFiveThousandRowsAndAnUntaggedSummary)
{
    view->LoadText(NumberArray(12345));
    // The root, the first 5,000 elements and one last row that stands for the rest: 12,345 - 5,000
    // = 7,345.
    ASSERT_EQ(Rows(), 1 + 5000 + 1);
    EXPECT_EQ(Cell(5000, 0), "[4999]");
    EXPECT_EQ(Cell(5001, 0), QString::fromUtf8("\u2026 7,345 more not shown"));
    EXPECT_EQ(Cell(5001, 1), "");
    // The last row holds no value, so it has no value colour, unlike the number in row 1.
    EXPECT_FALSE(view->TreeModel()->index(5001, 1).data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(view->TreeModel()->index(1, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(45, 125, 210));
    // The last row has no path of its own and reports that of the array it belongs to.
    view->JSONTree()->SelectRow(5001);
    EXPECT_EQ(Status(), "$   (array)");
    // A known text shows that neither copy button touches the clipboard while this row is
    // selected. An empty clipboard could not tell "nothing copied" from "empty text copied".
    SetClipboard("before");
    Click(view->CopyPathButton());
    Click(view->CopyValueButton());
    EXPECT_EQ(Clipboard(), "before");
}

TEST_F(JSONViewerUITest, ArrowClicksAndKeysExpandWithoutDuplicates)
{
    auto* tree = view->JSONTree();
    const QRect arrow = tree->ArrowRect(1);
    // An empty rectangle would mean the row has no arrow, and the click below would then test
    // nothing.
    ASSERT_FALSE(arrow.isEmpty());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, arrow.center());
    ASSERT_EQ(Rows(), 6);
    EXPECT_EQ(Cell(2, 0), "players");
    EXPECT_EQ(Cell(3, 0), "Team");
    // The arrow's place is asked for again, since the rows were laid out anew by the expansion.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->ArrowRect(1).center());
    EXPECT_EQ(Rows(), 4);
    tree->SelectRow(1);
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Right);
    EXPECT_EQ(Rows(), 6);
    QTest::keyClick(tree, Qt::Key_Left);
    EXPECT_EQ(Rows(), 4);
    QTest::keyClick(tree, Qt::Key_Right);
    EXPECT_EQ(Rows(), 6);
    // After opening a second time, rows 2 and 3 are the two children and row 4 is the next
    // element. Children inserted twice would push "[1]" further down.
    EXPECT_EQ(Cell(4, 0), "[1]");
}

TEST_F(JSONViewerUITest, ExpandAllStopsAtTheRowLimit)
{
    QStringList objects;
    for (int o = 0; o < 10; ++o) {
        QStringList members;
        for (int m = 0; m < 3000; ++m)
            members << QStringLiteral("\"k%1\":%1").arg(m);
        objects << QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    view->LoadText(QLatin1Char('[') + objects.join(QLatin1Char(',')) + QLatin1Char(']'));
    Click(view->ExpandAllButton());
    // The start is 11 rows: the root and 10 objects. Six opened objects give 11 + 6 x 3,000 =
    // 18,011, still under the limit, so a seventh is opened in full and gives 21,011. The limit
    // stops further expansion but does not cut a container short.
    EXPECT_EQ(Rows(), 21011);
    EXPECT_EQ(Status(), "Stopped expanding at 20,000 rows.");
    EXPECT_EQ(Selected(), 0);

    Click(view->CollapseAllButton());
    EXPECT_EQ(Rows(), 11);
    // The root stays open, which leaves its 10 children visible: 11 rows, not 1.
    EXPECT_TRUE(Row(0).expanded);
}

TEST_F(JSONViewerUITest, ExpandAllOnASmallDocumentKeepsTheStatus)
{
    view->JSONTree()->SelectRow(2);
    const QString before = Status();
    Click(view->ExpandAllButton());
    // 1 root + 3 teams + 3 x (players, Team, 2 players x (player, Name, position)).
    EXPECT_EQ(Rows(), 1 + 3 + 3 * (2 + 2 * 3));
    EXPECT_EQ(Status(), before);
    // The selection follows the node, not the row number. Element 1 moves from row 2 to row 10,
    // because element 0 now has 8 rows below it.
    EXPECT_EQ(Row(Selected()).path, "$[1]");
    Click(view->CollapseAllButton());
    EXPECT_EQ(Rows(), 4);
    EXPECT_EQ(Status(), before);
}

TEST_F(JSONViewerUITest, FindRevealsMatchesAndNextCycles)
{
    // One character starts no search: the sample has "1B" values that contain it, yet nothing
    // matches and the status goes on showing the selection.
    Find("1");
    EXPECT_TRUE(view->Matches().isEmpty());
    EXPECT_EQ(Status(), "$   (array)");

    Find(" 1b ");
    // Spaces around the text are dropped and case is ignored. A match is a chain of child
    // positions from the root: "0/0/0/1" is element 0, its first member "players", the first
    // player, and that player's second member "position".
    ASSERT_EQ(view->Matches(), QStringList({"0/0/0/1", "1/0/0/1", "2/0/0/1"}));
    EXPECT_EQ(Status(), "Match 1 of 3   $[0].players[0].position");
    EXPECT_EQ(Row(Selected()).path, "$[0].players[0].position");
    EXPECT_EQ(Cell(Selected(), 1), "\"1B\"");

    Click(view->NextButton());
    EXPECT_EQ(Status(), "Match 2 of 3   $[1].players[0].position");
    Click(view->NextButton());
    EXPECT_EQ(Status(), "Match 3 of 3   $[2].players[0].position");
    EXPECT_EQ(Row(Selected()).path, "$[2].players[0].position");
    // Collapsing between presses does no harm: rows are found again.
    Click(view->CollapseAllButton());
    // Goes on from match 3, so it wraps round to match 1, and the closed parents have to be opened
    // again to select it.
    Click(view->NextButton());
    EXPECT_EQ(Status(), "Match 1 of 3   $[0].players[0].position");
    EXPECT_EQ(view->MatchIndex(), 0);

    Find("PLAYERS");
    // Keys are searched as well as values.
    EXPECT_EQ(view->Matches().size(), 3);
    EXPECT_EQ(Status(), "Match 1 of 3   $[0].players");

    Find("zzz");
    EXPECT_EQ(Status(), "No matches.");
    // Finding nothing is a normal result and keeps the normal colour.
    EXPECT_NE(TextColor(view->StatusLabel()), kError);
    Click(view->NextButton());
    EXPECT_EQ(Status(), "No matches.");
}

TEST_F(JSONViewerUITest, FindMatchesADottedCapitalI)
{
    // Lower case of U+0130 in full Unicode mapping is two code points, "i" and a combining dot.
    // Comparing such forms directly would leave the dot in the way of a plain "i", which the last
    // case types and expects to match.
    view->LoadText(QStringLiteral("{\"city\":\"\u0130stanbul\",\"\u015e\u0130\u015e\":1}"));
    const QString shared = QStringLiteral("$.\u015e\u0130\u015e");
    const struct {
        QString find;
        QString status;
    } cases[] = {
        {QStringLiteral("\u0130stanbul"), QStringLiteral("Match 1 of 1   $.city")},
        {QStringLiteral("\u0130st"), QStringLiteral("Match 1 of 1   $.city")},
        {QStringLiteral("stanbul"), QStringLiteral("Match 1 of 1   $.city")},
        {QStringLiteral("\u015e\u0130\u015e"), QStringLiteral("Match 1 of 1   ") + shared},
        {QStringLiteral("\u015fi\u015f"), QStringLiteral("Match 1 of 1   ") + shared},
    };
    for (const auto& c : cases) {
        // Empties the field first, since the key events below add to what it holds.
        Find(QString());
        view->FindField()->setFocus();
        // Typed one character at a time, as a keyboard layout sends them.
        for (const uint cp : c.find.toUcs4()) {
            const char32_t one = cp;
            // The key code is 0 and the character travels in the event's text, so the field has to
            // take its input from the text.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(&one, 1));
            QCoreApplication::sendEvent(view->FindField(), &press);
        }
        EXPECT_EQ(view->FindField()->text(), c.find);
        EXPECT_EQ(Status(), c.status) << c.find.toStdString();
    }
}

TEST_F(JSONViewerUITest, MatchCountsAndUnreachableMatches)
{
    QStringList items;
    for (int i = 0; i < 1500; ++i)
        items << QStringLiteral("\"name%1\"").arg(i);
    view->LoadText(QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']'));
    Find("name");
    // The list of matches stops at 1,000 of the 1,500, and the "+" in the status tells the user
    // that there may be more.
    EXPECT_EQ(view->Matches().size(), 1000);
    EXPECT_EQ(Status(), "Match 1 of 1,000+   $[0]");
    Find("name999");
    EXPECT_EQ(Status(), "Match 1 of 1   $[999]");
    // Element 999 sits one row lower because of the root.
    EXPECT_EQ(Selected(), 1000);
    EXPECT_EQ(view->JSONTree()->ScrollPosition(), 997);

    // Element 6,000 has no row: navigation stops there and changes nothing.
    QStringList big;
    for (int i = 0; i < 6001; ++i)
        big << (i == 0 || i == 6000 ? QStringLiteral("\"needle\"") : QStringLiteral("0"));
    view->LoadText(QLatin1Char('[') + big.join(QLatin1Char(',')) + QLatin1Char(']'));
    // Loading drops the matches, which point into the old document, but keeps the search text in
    // the field.
    EXPECT_TRUE(view->Matches().isEmpty());
    EXPECT_EQ(view->FindField()->text(), "name999");
    Find("needle");
    // The search covers the document and not just its rows, so it finds element 6,000 although
    // rows end at element 4,999.
    ASSERT_EQ(view->Matches(), QStringList({"0", "6000"}));
    EXPECT_EQ(Status(), "Match 1 of 2   $[0]");
    Click(view->NextButton());
    EXPECT_EQ(Status(), "Match 1 of 2   $[0]");
    EXPECT_EQ(Selected(), 1);
    // A second press tries the same unreachable match and again leaves the position at 1 of 2.
    Click(view->NextButton());
    EXPECT_EQ(Status(), "Match 1 of 2   $[0]");

    // A scalar document matches at the root.
    view->LoadText("\"a needle here\"");
    Find("needle ");
    EXPECT_EQ(Status(), "Match 1 of 1   $");
}

TEST_F(JSONViewerUITest, CopyPathAndValue)
{
    view->LoadText(R"({"obj":{"a":[1,2]},"s":"a\u0041","n":1e3,"first name":true})");
    Click(view->CopyPathButton());
    EXPECT_EQ(Clipboard(), "$");
    view->JSONTree()->SelectRow(1);
    Click(view->CopyValueButton());
    EXPECT_EQ(Clipboard(), "{\n    \"a\": [\n        1,\n        2\n    ]\n}");
    view->JSONTree()->SelectRow(2);
    Click(view->CopyValueButton());
    // A string value is copied decoded and without its quotes.
    EXPECT_EQ(Clipboard(), "aA");
    view->JSONTree()->SelectRow(3);
    Click(view->CopyValueButton());
    // A number is copied as it was written, not as 1000.
    EXPECT_EQ(Clipboard(), "1e3");
    view->JSONTree()->SelectRow(4);
    Click(view->CopyPathButton());
    EXPECT_EQ(Clipboard(), "$[\"first name\"]");
    EXPECT_EQ(Status(), "$[\"first name\"]   (boolean)");

    // Keys keep their escapes as written, in the cell and in the path.
    view->LoadText(R"({"\there":1})");
    EXPECT_EQ(Cell(1, 0), "\\there");
    view->JSONTree()->SelectRow(1);
    Click(view->CopyPathButton());
    EXPECT_EQ(Clipboard(), "$[\"\\there\"]");
}

TEST_F(JSONViewerUITest, PasteAndFiles)
{
    SetClipboard("[\"pasted\"]");
    Click(view->PasteButton());
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Cell(1, 1), "\"pasted\"");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("doc.json");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"fromFile\":1}");
    // Closing writes the buffered text to disk before the view reads the file.
    f.close();
    // Has to be in place before the button is pressed, so that the fake answers with the path
    // instead of a real dialog waiting for a user.
    DialogsScope dialogs;
    dialogs.fake.openFile = file;
    Click(view->OpenButton());
    EXPECT_EQ(Cell(1, 0), "fromFile");
    EXPECT_EQ(Status(), "$   (object)");

    // A file dropped on the tree is loaded.
    const QString dropped = dir.filePath("dropped.json");
    QFile d(dropped);
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    d.write("[\"dropped\"]");
    d.close();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dropped)});
    // The events go to the viewport, the child widget of a scroll area that receives drops, and
    // not to the tree itself.
    QWidget* viewport = view->JSONTree()->viewport();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    EXPECT_EQ(Cell(1, 1), "\"dropped\"");

    // A folder is refused; the tree stays.
    dialogs.fake.openFile = dir.path();
    view->OpenFile();
    EXPECT_EQ(Status(), "That is a folder, not a file.");
    EXPECT_EQ(TextColor(view->StatusLabel()), kError);
    EXPECT_EQ(Rows(), 2);
    // The next normal status restores the colour.
    view->JSONTree()->SelectRow(1);
    EXPECT_NE(TextColor(view->StatusLabel()), kError);
}
