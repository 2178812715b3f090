#include "tools/json/JSONParser.h"

#include <gtest/gtest.h>

namespace {

JSONParseException Fault(const QString& text)
{
    JSONParser parser;
    try {
        parser.Parse(text);
    } catch (const JSONParseException& e) {
        return e;
    }
    ADD_FAILURE() << "parsed";
    return {};
}

const QString Ellipsis(QChar(0x2026));

} // namespace

TEST(JSONParseExceptionTest, DefaultsAndDescription)
{
    const JSONParseException blank;
    EXPECT_EQ(blank.Line(), 0);
    EXPECT_EQ(blank.Column(), 0);
    EXPECT_EQ(blank.Offset(), -1);
    EXPECT_EQ(blank.CharOffset("abc"), 0);
    EXPECT_EQ(blank.Context("abc"), "abc\n^");
    EXPECT_EQ(JSONParseException("Expected ':' after the property name", 3, 14, 40).Description(),
              "Line 3, column 14: Expected ':' after the property name");
    EXPECT_EQ(Fault("x").Description(), "Line 1, column 1: Unexpected character 'x'");
}

TEST(JSONParseExceptionTest, FaultAtEndOfText)
{
    const QString text = QStringLiteral("\"abc");
    const JSONParseException e = Fault(text);
    EXPECT_EQ(e.CharOffset(text), 4);
    EXPECT_EQ(e.Context(text), "\"abc\n    ^");
}

TEST(JSONParseExceptionTest, LongLineGetsLeadAndTail)
{
    // 119 characters in, on a 300-character line: an unexpected 'x'.
    QString line = QStringLiteral("[");
    for (int i = 0; i < 59; ++i)
        line += QStringLiteral("1,");
    line += QLatin1Char('x');
    while (line.size() < 300)
        line += QLatin1Char(' ');
    const JSONParseException e = Fault(line);
    ASSERT_EQ(e.Offset(), 119);
    const QString ctx = e.Context(line);
    const QStringList parts = ctx.split(QLatin1Char('\n'));
    ASSERT_EQ(parts.size(), 2);
    EXPECT_TRUE(parts[0].startsWith(Ellipsis));
    EXPECT_TRUE(parts[0].endsWith(Ellipsis));
    EXPECT_EQ(parts[0].size(), 102);
    EXPECT_EQ(parts[1], QString(51, QLatin1Char(' ')) + QLatin1Char('^'));
    EXPECT_EQ(parts[0].at(51), QLatin1Char('x'));
}

TEST(JSONParseExceptionTest, LineBreaksBecomeSpacesAndCaretFollowsCharacters)
{
    // A 60-character first line with CR LF, the fault at the start of line 2.
    const QString first = QStringLiteral("[") + QString(58, QLatin1Char(' ')) + QLatin1Char('1');
    const QString text = first + QStringLiteral("\r\nx");
    const JSONParseException e = Fault(text);
    EXPECT_EQ(e.Line(), 2);
    EXPECT_EQ(e.Column(), 1);
    const QString ctx = e.Context(text);
    const QString expectedExcerpt = Ellipsis + text.mid(12, 48) + QStringLiteral("  x");
    EXPECT_EQ(ctx, expectedExcerpt + QStringLiteral("\n") + QString(51, QLatin1Char(' ')) + QLatin1Char('^'));
}

TEST(JSONParseExceptionTest, MultiByteCharactersCountOnceForTheCaret)
{
    const QString text = QStringLiteral("[\"\u00e9\u00e9\U0001F600\", x]");
    const JSONParseException e = Fault(text);
    EXPECT_EQ(e.Column(), 1 + 1 + 1 + 2 + 2 + 4 + 1 + 1 + 1);   // bytes
    EXPECT_EQ(e.CharOffset(text), 8);                           // code points
    EXPECT_EQ(e.Context(text).split(QLatin1Char('\n')).at(1), QString(8, QLatin1Char(' ')) + QLatin1Char('^'));
}

TEST(JSONParseExceptionTest, ByteOrderMarkCounts)
{
    const QString text = QStringLiteral("\uFEFFx");
    const JSONParseException e = Fault(text);
    EXPECT_EQ(e.Column(), 4);
    EXPECT_EQ(e.Offset(), 3);
    EXPECT_EQ(e.CharOffset(text), 1);
}

TEST(JSONParseExceptionTest, OffsetInsideACharacterPointsAtIt)
{
    const QString text = QStringLiteral("[1, /*\u00e9");
    JSONParser parser;
    parser.SetLenient(true);
    try {
        parser.Parse(text);
        FAIL();
    } catch (const JSONParseException& e) {
        EXPECT_EQ(e.Message(), "Unterminated comment");
        EXPECT_EQ(e.Offset(), 7);
        EXPECT_EQ(e.CharOffset(text), 6);
        EXPECT_EQ(e.Context(text), text + "\n      ^");
    }
}
