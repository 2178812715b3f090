// A jump in a big text moves the buffer's gap to the caret between events.
#include "EditingFixture.h"
#include "editor/text/GapBuffer.h"

using namespace SyntaxArea;

TEST(GapPlacement, JumpMovesTheGapBetweenEvents)
{
    QString text;
    for (int i = 0; i < 60000; ++i)
        text += QStringLiteral("{\"id\": %1, \"name\": \"caf\u00E9 %1\"}\n").arg(i);
    auto e = EditingTest::MakeEditor(text);
    const auto& storage = e->TextStorage();
    // Settle wherever the open left things.
    for (int i = 0; i < 10000 && e->GapPlacementPending(); ++i)
        QCoreApplication::processEvents();

    for (const qint64 target : {storage->Length() - 7, qint64(11), storage->Length() / 2}) {
        e->ChangeSelection(target, 0);
        EXPECT_TRUE(e->GapPlacementPending()) << target;
        // Each step moves a bounded slice; the loop waits for the last one.
        for (int i = 0; i < 10000 && e->GapPlacementPending(); ++i)
            QCoreApplication::processEvents();
        EXPECT_FALSE(e->GapPlacementPending());
        EXPECT_EQ(storage->GapStart(), target);
        EXPECT_EQ(e->Text(), text) << target;
    }
    // A near move is left to the next edit.
    const qint64 gap = storage->GapStart();
    e->ChangeSelection(gap + 100, 0);
    EXPECT_FALSE(e->GapPlacementPending());
    QTest::keyClick(e.get(), 'q');
    text.insert(int(gap + 100), QLatin1Char('q'));
    EXPECT_EQ(e->Text(), text);
}
