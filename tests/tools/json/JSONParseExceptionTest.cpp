/*
 * Checks where a parse failure is reported: line and column, byte offset, character offset, and
 * the excerpt with a caret beneath it. The first tests use fixed texts with known positions; the
 * last one generates random, often broken JSON and compares each outcome with python3's json
 * module. Offset counts UTF-8 bytes while CharOffset, Column and the caret count code points, so
 * texts with multi-byte characters tell the units apart.
 */
#include "tools/json/JSONParser.h"

#include "../text/PythonPerDocument.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

#include <random>

namespace {

// If the text parses, the test is marked as failed but goes on with a blank exception, as a fatal
// assertion cannot be used in a function that returns a value.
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
    // The excerpt is 100 characters between two ellipses: 50 before the fault, the fault itself
    // and 49 after it, here characters 69 to 168. The leading ellipsis shifts the fault to index
    // 51, which is also the caret's indent.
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
    // The fault is character 62, so the 50 before it start at 12: 48 from the first line, then CR
    // and LF as one space each. Replacing them one for one keeps the caret aligned. No ellipsis
    // follows, as x ends the text.
    const QString expectedExcerpt = Ellipsis + text.mid(12, 48) + QStringLiteral("  x");
    EXPECT_EQ(ctx, expectedExcerpt + QStringLiteral("\n") + QString(51, QLatin1Char(' ')) + QLatin1Char('^'));
}

TEST(JSONParseExceptionTest, MultiByteCharactersCountOnceForTheCaret)
{
    // Before x stand 8 characters but 13 bytes, since each accented letter takes 2 and the emoji
    // 4. In UTF-16 the emoji is two units, so a caret counted in QString units would sit one place
    // too far right.
    const QString text = QStringLiteral("[\"\u00e9\u00e9\U0001F600\", x]");
    const JSONParseException e = Fault(text);
    EXPECT_EQ(e.Offset(), 13);        // bytes
    EXPECT_EQ(e.Column(), 9);         // code points
    EXPECT_EQ(e.CharOffset(text), 8);
    EXPECT_EQ(e.Context(text).split(QLatin1Char('\n')).at(1), QString(8, QLatin1Char(' ')) + QLatin1Char('^'));
}

// The mark is a character of the text but no column of its line.
TEST(JSONParseExceptionTest, ByteOrderMarkCountsInOffsetsNotInTheColumn)
{
    const QString text = QStringLiteral("\uFEFFx");
    const JSONParseException e = Fault(text);
    EXPECT_EQ(e.Column(), 1);
    EXPECT_EQ(e.Description(), "Line 1, column 1: Unexpected character 'x'");
    EXPECT_EQ(e.Offset(), 3);
    EXPECT_EQ(e.CharOffset(text), 1);
}

TEST(JSONParseExceptionTest, OffsetInsideACharacterPointsAtIt)
{
    // The open comment is reported at the last byte of the text, offset 7, which is the second
    // byte of the accented letter. The character offset has to round down to that letter, at 6.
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
        EXPECT_EQ(e.Column(), 7);
        EXPECT_EQ(e.Context(text), text + "\n      ^");
    }
}

namespace {

// Random JSON with non-ASCII text, line breaks of every kind and at most one
// fault of a kind whose place python3's json and this reader agree on: a
// value that cannot start a value, a missing colon or comma, a raw control
// character in a string, content after the root.
class BrokenJson {
public:
    explicit BrokenJson(quint64 seed) : mRng(seed) {}

    QString Make()
    {
        mFaulty = false;
        QString out = Pick(4) == 0 ? QString(QChar(0xFEFF)) : QString();
        out += Space();
        Value(0, out);
        if (Fault())
            out += Space() + Choose({u"x", u"]", u",", u"\"z\""});
        return out + Space();
    }

private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(mRng); }
    // Views, not UTF-8: QString::fromUtf8 would drop a leading U+FEFF.
    QString Choose(std::initializer_list<QStringView> items)
    {
        return items.begin()[Pick(int(items.size()))].toString();
    }
    // One fault per text, at a random one of its chances.
    bool Fault()
    {
        // Once a fault is placed no more are drawn, so both readers have one place to stop at.
        // Until then each chance is taken one time in five.
        if (mFaulty || Pick(5) != 0)
            return false;
        mFaulty = true;
        return true;
    }
    QString Space()
    {
        QString s;
        for (int n = Pick(4); n > 0; --n)
            s += Choose({u" ", u"\t", u"\n", u"\r\n", u"\r", u"  "});
        return s;
    }
    QString String()
    {
        QString s = QStringLiteral("\"");
        for (int n = Pick(6); n > 0; --n) {
            if (Fault())
                s += Choose({u"\t", u"\x01", u"\x1f"});
            // Characters of one to four UTF-8 bytes make byte and character offsets drift apart,
            // and U+2028 checks that a Unicode line separator does not count as a line break.
            s += Choose({u"a", u"Z", u" ", u"\u00e9", u"\u20ac", u"\u4e2d", u"\U0001F600", u"\u00a0", u"\ufeff", u"\u2028",
                         u"\\n", u"\\u20AC", u"\\\"", u"\\\\"});
        }
        return s + QLatin1Char('"');
    }
    void Value(int depth, QString& out)
    {
        if (Fault()) {
            out += Choose({u"x", u"\u00e9", u"@", u"\U0001F600", u"'a'"});
            return;
        }
        // Containers occur down to depth 2; from depth 3 on the draw starts at 2 and gives just
        // strings, numbers and literals, which ends the recursion.
        switch (depth < 3 ? Pick(8) : 2 + Pick(6)) {
        case 0:
            out += QLatin1Char('[') + Space();
            for (int n = Pick(4), i = 0; i < n; ++i) {
                // A dropped comma does not always break the text: -12 and 0 with no space between
                // them become the valid number -120. The comparison allows for this, as it takes
                // the verdict from python.
                if (i > 0)
                    out += Space() + (Fault() ? QString() : QStringLiteral(",")) + Space();
                Value(depth + 1, out);
            }
            out += Space() + QLatin1Char(']');
            return;
        case 1:
            out += QLatin1Char('{') + Space();
            for (int n = Pick(4), i = 0; i < n; ++i) {
                if (i > 0)
                    out += Space() + (Fault() ? QString() : QStringLiteral(",")) + Space();
                out += String() + Space() + (Fault() ? QString() : QStringLiteral(":")) + Space();
                Value(depth + 1, out);
            }
            out += Space() + QLatin1Char('}');
            return;
        case 2:
        case 3:
            out += String();
            return;
        case 4:
            out += Choose({u"0", u"-12", u"3.25", u"1e5", u"-0.5E-3"});
            return;
        default:
            out += Choose({u"true", u"false", u"null"});
            return;
        }
    }

    std::mt19937_64 mRng;
    bool mFaulty = false;
};

} // namespace

// Line and column as python3's json gives them: in characters of the text,
// the byte-order mark not counted (python reads the bytes as "utf-8-sig").
TEST(JSONParseExceptionTest, LineAndColumnAgreeWithPython)
{
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    // Prints one line per document: ok, or position, line and column. Documents are split at NUL
    // bytes, which the generator never emits.
    const QString script = "import sys, json\n"
                           "for d in sys.stdin.buffer.read().split(b'\\0'):\n"
                           "    try:\n"
                           "        json.loads(d)\n"
                           "        print('ok')\n"
                           "    except json.JSONDecodeError as e:\n"
                           "        print(e.pos, e.lineno, e.colno)\n";
    BrokenJson gen(20261215);
    QStringList docs;
    for (int i = 0; i < 4000; ++i)
        docs << gen.Make();
    QStringList lines;
    QString errors;
    // A fatal failure in the helper leaves just the helper, so it has to be checked here. The size
    // check then makes it valid to index the output by document.
    ASSERT_NO_FATAL_FAILURE(RunPythonPerDocument(python, script, docs, &lines, &errors));
    ASSERT_EQ(lines.size(), docs.size()) << errors.toStdString();
    int faults = 0, beyondFirstLine = 0, pastNonAscii = 0;
    // Whether the fault's line holds non-ASCII text before the fault.
    auto nonAsciiBefore = [](const QString& doc, qint64 charOffset) {
        // Code points, so that the index matches the character offset.
        const QList<uint> cps = doc.toUcs4();
        for (qint64 k = charOffset - 1; k >= 0 && cps[k] != '\n'; --k) {
            if (cps[k] >= 0x80 && !(k == 0 && cps[k] == 0xFEFF))
                return true;
        }
        return false;
    };
    for (qsizetype i = 0; i < docs.size(); ++i) {
        const QString& doc = docs[i];
        const std::string shown = doc.toStdString();
        JSONParser parser;
        try {
            parser.Parse(doc);
            EXPECT_EQ(lines[i], "ok") << shown;
        } catch (const JSONParseException& e) {
            const QStringList ref = lines[i].split(' ');
            ASSERT_EQ(ref.size(), 3) << shown << " " << e.Description().toStdString();
            // Python's position leaves out the mark while CharOffset counts it: for a mark
            // followed by x they are 0 and 1.
            const qint64 bom = doc.startsWith(QChar(0xFEFF)) ? 1 : 0;
            EXPECT_EQ(e.CharOffset(doc) - bom, ref[0].toLongLong()) << shown << " " << e.Description().toStdString();
            EXPECT_EQ(e.Line(), ref[1].toLongLong()) << shown;
            EXPECT_EQ(e.Column(), ref[2].toLongLong()) << shown << " " << e.Description().toStdString();
            ++faults;
            beyondFirstLine += e.Line() > 1;
            pastNonAscii += nonAsciiBefore(doc, e.CharOffset(doc));
        }
    }
    // Most texts have a fault, many after a line break or non-ASCII text.
    EXPECT_GT(faults, 1500);
    // These floors keep the comparison meaningful if the generator changes, since a run with few
    // faults, or with faults on first lines alone, would pass without testing much.
    EXPECT_GT(beyondFirstLine, 800);
    EXPECT_GT(pastNonAscii, 200);
}
