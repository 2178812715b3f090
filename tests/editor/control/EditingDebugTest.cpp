/*
 * Prints, for positions 0 to 6 of a short text, the coordinates from XYAtCharPos and the positions
 * CharPosAtXY maps them back to, then margins and font; nothing is asserted.
 */
#include "EditingFixture.h"
TEST(EditingDebug, Positions)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("hello world"));
    for (int i = 0; i <= 6; ++i) {
        double x = 0, y = 0;
        e->XYAtCharPos(i, x, y);
        printf("%d: x=%f y=%f th=%f -> %lld, %lld\n", i, x, y, e->TextHeight(), (long long)e->CharPosAtXY(qint64(x), qint64(y - e->TextHeight()/2)), (long long)e->CharPosAtXY(qint64(x)+1, 5));
    }
    printf("LNO=%lld LMO=%lld font=%s %lld\n", (long long)e->LineNumberOffset(), (long long)e->LeftMarginOffset(), qPrintable(e->FontName()), (long long)e->FontSize());
}
