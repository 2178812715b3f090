// Typing characters that widen the text's cells, far apart in a big text,
// then undoing and redoing them: the text comes back exactly each time.
#include "EditingFixture.h"

using EditingTest::Clock;
using EditingTest::MakeEditor;

TEST(EditingWideCharUndo, UndoAndRedoAcrossWidenedBlocks)
{
    Clock clock;
    QString text;
    for (int i = 0; i < 4000; ++i)
        text += QStringLiteral("line %1 of plain ascii text {x}\r").arg(i);
    auto e = MakeEditor(text);
    const QString original = e->Text();

    struct Step {
        double Where;
        QString Typed;
    };
    const Step steps[] = {
        {0.9, QStringLiteral("caf\u00e9")},
        {0.1, QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac")},
        {0.5, QString::fromUtf8("\xf0\x9f\x9a\x80 go")},
        {0.0, QStringLiteral("\u0416\r\u00fc")},
        {1.0, QString::fromUtf8("end \xf0\x9d\x84\x9e")},
    };
    std::vector<QString> after;
    for (const Step& s : steps) {
        const qint64 at = qint64(double(e->TextLength()) * s.Where);
        e->CurrentEventID = qint64(after.size()) + 1; // one undo step each
        e->Insert(at, s.Typed);
        QString expect = after.empty() ? original : after.back();
        // Offsets count code points; the QString side counts UTF-16 units.
        const qsizetype at16 = qsizetype(SyntaxArea::ToQString(SyntaxArea::ToText(expect).substr(0, size_t(at))).size());
        expect.insert(at16, s.Typed);
        ASSERT_EQ(e->Text(), expect) << at;
        after.push_back(expect);
    }
    for (size_t k = after.size(); k-- > 0;) {
        e->Undo();
        EXPECT_EQ(e->Text(), k == 0 ? original : after[k - 1]) << k;
    }
    for (size_t k = 0; k < after.size(); ++k) {
        e->Redo();
        EXPECT_EQ(e->Text(), after[k]) << k;
    }
    // The lines still agree with the text.
    EXPECT_EQ(e->LineCount(), qint64(after.back().count(QLatin1Char('\r')) + 1));
}
