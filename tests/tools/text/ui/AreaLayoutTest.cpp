// A text area's layout keeps the width of its widest line through edits,
// finding the next widest a slice of blocks a turn in a large text.
#include "tools/text/ui/AreaLayout.h"
#include "tools/text/ui/TextArea.h"

#include <QCoreApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Every block laid out; the widest of their lines, margins included.
qreal LayAllAndMeasure(TextArea& area)
{
    QTextDocument* doc = area.document();
    const qreal margins = 2 * doc->documentMargin();
    qreal widest = 0;
    for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next()) {
        doc->documentLayout()->blockBoundingRect(b);
        for (int i = 0; i < b.layout()->lineCount(); ++i)
            widest = std::max(widest, b.layout()->lineAt(i).naturalTextWidth() + margins);
    }
    return widest;
}

// Turns the event loop until the layout knows its widest line again
// (bounded by a count of turns, not the clock).
bool Found(const AreaLayout* layout)
{
    for (int turns = 0; layout->WidestLine() < 0 && turns < 100000; ++turns)
        QCoreApplication::processEvents();
    return layout->WidestLine() >= 0;
}

TEST(AreaLayoutTest, TheWidestLineIsKnownAgainAfterEveryEdit)
{
    enum Edit { Shorten, DeleteLine, Grow, UndoShorten };
    const struct {
        const char* what;
        int lines;
        Edit edit;
        bool searches; // in a large text: looked for in later turns
    } rows[] = {
        {"widest line shortened, few lines", 100, Shorten, false},
        {"widest line shortened, many lines", 3 * AreaLayout::SearchBlocks, Shorten, true},
        {"widest line deleted, many lines", 3 * AreaLayout::SearchBlocks, DeleteLine, true},
        {"a line grows widest, many lines", 3 * AreaLayout::SearchBlocks, Grow, false},
        {"a shortening undone, many lines", 3 * AreaLayout::SearchBlocks, UndoShorten, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const int longLine = row.lines / 2;
        QString text;
        for (int i = 0; i < row.lines; ++i)
            text += QStringLiteral("ab ").repeated(i == longLine ? 60 : 10 + i % 5) + QLatin1Char('\n');
        TextArea area(nullptr, QStringLiteral("Area"), true, false, false);
        // The view keeps its size: a resize lays every block out afresh.
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area.resize(300, 200);
        area.show();
        area.SetText(text, false);
        for (int turns = 0; turns < 20; ++turns)
            QCoreApplication::processEvents();
        auto* layout = qobject_cast<AreaLayout*>(area.document()->documentLayout());
        ASSERT_NE(layout, nullptr);
        const qreal before = LayAllAndMeasure(area);
        ASSERT_TRUE(Found(layout));
        ASSERT_EQ(layout->WidestLine(), before);

        QTextDocument* doc = area.document();
        const QTextBlock block = doc->findBlockByNumber(longLine);
        QTextCursor cursor(doc);
        switch (row.edit) {
        case Shorten:
        case UndoShorten:
            cursor.setPosition(block.position() + 30);
            cursor.setPosition(block.position() + 150, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            break;
        case DeleteLine:
            cursor.setPosition(block.position());
            cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            break;
        case Grow:
            cursor.setPosition(doc->findBlockByNumber(5).position());
            cursor.insertText(QStringLiteral("xy ").repeated(100));
            break;
        }
        const qreal after = LayAllAndMeasure(area);
        if (row.edit == UndoShorten) {
            EXPECT_TRUE(Found(layout));
            doc->undo();
        }
        const qreal want = row.edit == UndoShorten ? LayAllAndMeasure(area) : after;
        EXPECT_EQ(layout->WidestLine() < 0, row.searches);
        ASSERT_TRUE(Found(layout));
        EXPECT_EQ(layout->WidestLine(), want);
        if (row.edit == Grow)
            EXPECT_GT(want, before);
        else if (row.edit != UndoShorten)
            EXPECT_LT(want, before);
        else
            EXPECT_EQ(want, before);
        // The area scrolls at least as far as the widest line asks.
        EXPECT_GE(layout->documentSize().width(), want);
    }
}

} // namespace
