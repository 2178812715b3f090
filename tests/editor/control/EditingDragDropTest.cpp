// Text drag and drop: moving within the editor, dropping from elsewhere,
// files, and the drag picture.
#include "EditingFixture.h"
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

using namespace SyntaxArea;

namespace {

void DropOwn(Editor& e, qint64 start, qint64 length, qint64 at)
{
    e.ChangeSelection(start, length);
    e.DragTextSelection = DataRange(start, length);
    e.DragSource = &e;
    e.DragTextPos = at;
    QMimeData data;
    data.setText(e.SelectionText());
    e.Event_DropObject(&data);
}

} // namespace

TEST(EditingDragDrop, MoveTextBeforeAndAfter)
{
    struct Case {
        qint64 start, length, at;
        const char* expected;
        qint64 selStart;
    };
    const Case cases[] = {
        {6, 5, 0, "worldhello ", 0},   // before the dragged text
        {0, 5, 11, " worldhello", 6},  // after it: less the dragged length
    };
    for (const Case& c : cases) {
        EditingTest::Clock clock(true);
        auto e = EditingTest::MakeEditor(QStringLiteral("hello world"));
        DropOwn(*e, c.start, c.length, c.at);
        EXPECT_EQ(e->Text(), QString::fromLatin1(c.expected));
        EXPECT_EQ(e->SelectionStart(), c.selStart);
        EXPECT_EQ(e->SelectionLength(), 5);
        e->Undo();
        EXPECT_EQ(e->Text(), QStringLiteral("hello world"));
    }
}

TEST(EditingDragDrop, MovedTextEndingInsideCrLfTakesThePair)
{
    EditingTest::Clock clock(true);
    auto e = EditingTest::MakeEditor(QStringLiteral("ab\r\ncd ef"));
    DropOwn(*e, 1, 2, 7); // "b" and the CR, dropped before "e"
    EXPECT_EQ(EditingTest::Visible(e->Text()), QStringLiteral("acd b\\ref"));
    EXPECT_EQ(e->SelectionStart(), 4);
    EXPECT_EQ(e->SelectionLength(), 2);
    e->Undo();
    EXPECT_EQ(EditingTest::Visible(e->Text()), QStringLiteral("ab\\r\\ncd ef"));
}

TEST(EditingDragDrop, DropOntoItselfChangesNothing)
{
    for (qint64 at : {0, 3, 5}) {
        auto e = EditingTest::MakeEditor(QStringLiteral("hello world"));
        DropOwn(*e, 0, 5, at);
        EXPECT_EQ(e->Text(), QStringLiteral("hello world")) << at;
        EXPECT_FALSE(e->CanUndo());
    }
}

TEST(EditingDragDrop, ForeignTextIsInsertedAndSelected)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("ab"));
    e->Event_DragOver(0, 0);
    e->DragTextPos = 1;
    QMimeData data;
    data.setText(QStringLiteral("x\r\ny"));
    e->Event_DropObject(&data);
    EXPECT_EQ(e->Text(), QStringLiteral("ax\ryb"));
    EXPECT_EQ(e->SelectionStart(), 1);
    EXPECT_EQ(e->SelectionLength(), 3);
    EXPECT_FALSE(e->DragSource);
}

TEST(EditingDragDrop, FilesGoToTheHost)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("ab"));
    QString dropped;
    e->SetFileDroppedHandler([&](const QString& file) { dropped = file; });
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/some file.json"))});
    data.setText(QStringLiteral("ignored"));
    e->Event_DropObject(&data);
    EXPECT_EQ(dropped, QStringLiteral("/tmp/some file.json"));
    EXPECT_EQ(e->Text(), QStringLiteral("ab"));
}

TEST(EditingDragDrop, DragOverFollowsPointerForForeignDrags)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("hello"));
    double x = 0, y = 0;
    e->XYAtCharPos(3, x, y);
    e->Event_DragOver(qint64(x), qint64(y - e->TextHeight() / 2));
    EXPECT_EQ(e->DragTextPos, 3);
    EXPECT_EQ(e->CaretPos(), 3);
    EXPECT_TRUE(e->CaretVisible);
}

TEST(EditingDragDrop, DragPictureLabelAndSize)
{
    auto e = EditingTest::MakeEditor(QString(200, QLatin1Char('a')) + QStringLiteral("b"), 300, 200);
    e->ChangeSelection(0, 200);
    EXPECT_EQ(e->DragImageLabel(), QString(200, QLatin1Char('a')) + QLatin1Char(' '));
    e->ChangeSelection(0, 201);
    EXPECT_EQ(e->DragImageLabel(), QString(200, QLatin1Char('a')) + QStringLiteral(" ..."));
    const QPixmap p = e->SelectedTextDragImage();
    EXPECT_LE(p.width(), e->width());
    EXPECT_GT(p.height(), int(e->TextHeight())); // wrapped onto several rows
}

TEST(EditingDragDrop, QtDropEventsOnTheViewport)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("hello"));
    double x = 0, y = 0;
    e->XYAtCharPos(2, x, y);
    const QPointF at(x, y - e->TextHeight() / 2);
    QMimeData data;
    data.setText(QStringLiteral("XY"));
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e->viewport(), &move);
    EXPECT_EQ(e->CaretPos(), 2);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e->viewport(), &drop);
    EXPECT_EQ(e->Text(), QStringLiteral("heXYllo"));
    EXPECT_EQ(e->SelectionStart(), 2);
    EXPECT_EQ(e->SelectionLength(), 2);
}
