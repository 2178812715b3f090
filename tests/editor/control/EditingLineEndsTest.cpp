// Editing text whose lines end in LF, CR LF or a mix through key events:
// undo and redo give back the exact text, and a seeded random session of
// keys keeps every line break whole.
#include "EditingFixture.h"
#include "editor/text/LineManager.h"
#include <QClipboard>
#include <random>
#include <set>

using namespace SyntaxArea;
using EditingTest::RunKeys;
using EditingTest::Visible;

namespace {

// Line breaks as the editor counts them: CR LF, a lone CR, a lone LF.
qint64 LineBreaks(const QString& text)
{
    qint64 n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\r')) {
            ++n;
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (text.at(i) == QLatin1Char('\n')) {
            ++n;
        }
    }
    return n;
}

void Click(Editor& e, qint64 offset)
{
    double x = 0, y = 0;
    e.XYAtCharPos(offset, x, y);
    QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(int(std::lround(x)), int(y - e.TextHeight() / 2)));
}

struct UndoCase {
    const char* name;
    const char* text;
    qint64 click;        // caret placed by a click there
    const char* keys;
    const char* expected;
    bool canUndo;        // after the keys
};

void PrintTo(const UndoCase& c, std::ostream* os)
{
    *os << c.name;
}

class UndoScripts : public ::testing::TestWithParam<UndoCase> {};

TEST_P(UndoScripts, GiveBackTheText)
{
    const UndoCase& c = GetParam();
    EditingTest::Clock clock(true);
    QGuiApplication::clipboard()->setText(QStringLiteral("p\nq"));
    auto e = EditingTest::MakeEditor(QString::fromUtf8(c.text));
    Click(*e, c.click);
    ASSERT_EQ(e->CaretPos(), c.click);
    RunKeys(e.get(), QString::fromLatin1(c.keys));
    EXPECT_EQ(Visible(e->Text()), Visible(QString::fromUtf8(c.expected)));
    EXPECT_EQ(e->CanUndo(), c.canUndo);
    EXPECT_EQ(e->Lines()->Count(), LineBreaks(e->Text()) + 1);
}

const UndoCase kUndoCases[] = {
    {"DeleteAllOfLfText", "ab\ncd", 1, "C-A Del C-Z", "ab\ncd", false},
    {"DeleteAllOfCrLfText", "ab\r\ncd", 1, "C-A Del C-Z", "ab\r\ncd", false},
    {"DeleteAllOfMixedText", "a\rb\nc\r\nd", 1, "C-A Del C-Z", "a\rb\nc\r\nd", false},
    {"BackspaceOverCrLf", "ab\r\ncd", 4, "BS C-Z", "ab\r\ncd", false},
    {"BackspaceOverCrLfRedo", "ab\r\ncd", 4, "BS C-Z C-Y", "abcd", true},
    {"DeleteOverCrLf", "ab\r\ncd", 2, "Del C-Z", "ab\r\ncd", false},
    {"TypedThenDeletedAllUndoneTwice", "ab\r\ncd", 5, "'X' C-A Del C-Z C-Z", "ab\r\ncd", false},
    {"TypedThenDeletedAllRedoneTwice", "ab\r\ncd", 5, "'X' C-A Del C-Z C-Z C-Y C-Y", "", true},
    {"TypedThenDeletedAllRedoneOnce", "ab\r\ncd", 5, "'X' C-A Del C-Z C-Z C-Y", "ab\r\ncXd", true},
    {"ReturnInLfLineUndone", "ab\ncd", 0, "End Ret 'x' C-Z", "ab\ncd", false},
    {"CutOfCrLfUndone", "ab\r\ncd", 1, "S-Right S-Right C-X C-Z", "ab\r\ncd", false},
    {"PasteOfLfTextIntoCrLfUndone", "ab\r\ncd", 1, "C-V C-Z", "ab\r\ncd", false},
    {"PasteOfLfTextIntoCrLfText", "ab\r\ncd", 1, "C-V", "ap\r\nqb\r\ncd", true},
    {"PasteIntoLfText", "ab\ncd", 4, "C-V", "ab\ncp\nqd", true},
    {"JoinGuardUndone", "a\rX\nb", 3, "BS C-Z", "a\rX\nb", false},
    {"WordDeleteUndone", "ab\r\ncd ef", 4, "C-Del C-Del C-Z C-Z", "ab\r\ncd ef", false},
};
INSTANTIATE_TEST_SUITE_P(LineEnds, UndoScripts, ::testing::ValuesIn(kUndoCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Word steps and word deletes across a line break: the same keys take the
// same text whether the break is LF, CR LF or CR ("x ab" + break + "cd y",
// caret at the end of the first line or the start of the second).
TEST(LineEndWords, WordKeysCountEachBreakAsOne)
{
    struct Case {
        const char* keys;
        bool atLineStart;
        const char* expected; // the break as "|"; nullptr: unchanged
        // Offsets in the LF text; past the break, one more for CR LF.
        qint64 selStart, selEnd, caret;
    };
    const Case cases[] = {
        {"C-BS", true, "x cd y", 2, 2, 2},
        {"C-Del", false, "x ab y", 4, 4, 4},
        {"C-Left", true, nullptr, 2, 2, 2},
        {"C-Right", false, nullptr, 7, 7, 7},
        {"CS-Left", true, nullptr, 2, 5, 5},
        {"CS-Right", false, nullptr, 4, 7, 4},
        {"C-Left C-Right", true, nullptr, 4, 4, 4},
        {"C-Right C-Left", false, nullptr, 5, 5, 5},
    };
    const char* const breaks[] = {"\n", "\r\n", "\r"};
    for (const char* br : breaks) {
        const QString lineBreak = QString::fromLatin1(br);
        const qint64 extra = lineBreak.size() - 1;
        auto offset = [&](qint64 at) { return at > 4 ? at + extra : at; };
        const QString text = QStringLiteral("x ab") + lineBreak + QStringLiteral("cd y");
        for (const Case& c : cases) {
            SCOPED_TRACE(Visible(lineBreak).toStdString() + " " + c.keys);
            EditingTest::Clock clock(true);
            auto e = EditingTest::MakeEditor(text);
            e->ChangeSelection(c.atLineStart ? 5 + extra : 4, 0, false);
            RunKeys(e.get(), QString::fromLatin1(c.keys));
            const QString expected =
                c.expected ? QString::fromLatin1(c.expected).replace(QLatin1Char('|'), lineBreak) : text;
            EXPECT_EQ(Visible(e->Text()), Visible(expected));
            EXPECT_EQ(e->SelectionStart(), offset(c.selStart));
            EXPECT_EQ(e->SelectionLength(), offset(c.selEnd) - offset(c.selStart));
            EXPECT_EQ(e->CaretPos(), offset(c.caret));
            EXPECT_EQ(e->CanUndo(), c.expected != nullptr);
            if (c.expected) {
                RunKeys(e.get(), QStringLiteral("C-Z"));
                EXPECT_EQ(Visible(e->Text()), Visible(text));
                RunKeys(e.get(), QStringLiteral("C-Y"));
                EXPECT_EQ(Visible(e->Text()), Visible(expected));
            }
        }
    }
}

// One random key of the session.
struct Step {
    const char* key;
    int weight;
};

void RandomSession(const QString& start, unsigned seed, int steps)
{
    SCOPED_TRACE(Visible(start).toStdString() + " seed " + std::to_string(seed));
    EditingTest::Clock clock(true);
    auto e = EditingTest::MakeEditor(start);
    std::mt19937 random(seed);
    const Step keys[] = {
        {"'a'", 6},   {"'b'", 3},   {"'_'", 2},     {"Ret", 5},      {"BS", 5},       {"Del", 5},
        {"C-BS", 2},  {"C-Del", 2}, {"Left", 4},    {"Right", 4},    {"Up", 2},       {"Down", 2},
        {"Home", 1},  {"End", 2},   {"S-Left", 2},  {"S-Right", 3},  {"S-Down", 1},   {"S-Up", 1},
        {"CS-Right", 1}, {"C-V", 3}, {"C-X", 1},    {"C-Z", 5},      {"C-Y", 3},      {"click", 2},
    };
    const QString pastes[] = {QStringLiteral("x\ny"), QStringLiteral("\r\n"), QStringLiteral("p\r"),
                              QStringLiteral("\nq"), QStringLiteral("z"), QStringLiteral("\r\r\n\n")};
    int total = 0;
    for (const Step& s : keys)
        total += s.weight;
    std::set<QString> seen{e->Text()};
    for (int i = 0; i < steps; ++i) {
        int pick = std::uniform_int_distribution<int>(0, total - 1)(random);
        const Step* step = keys;
        while (pick >= step->weight)
            pick -= (step++)->weight;
        const QString key = QString::fromLatin1(step->key);
        const QString before = e->Text();
        const bool selected = e->SelectionLength() > 0;
        const qint64 caretBefore = e->CaretPos();
        SCOPED_TRACE("step " + std::to_string(i) + " " + key.toStdString() + " on " + Visible(before).toStdString()
                     + " caret " + std::to_string(caretBefore));
        if (key == QLatin1String("click")) {
            const qint64 at = std::uniform_int_distribution<qint64>(0, e->TextLength())(random);
            e->ChangeSelection(at, 0, false); // may fall inside a CR LF: moved out
        } else {
            if (key == QLatin1String("C-V"))
                QGuiApplication::clipboard()->setText(pastes[random() % std::size(pastes)]);
            RunKeys(e.get(), key);
        }
        const QString after = e->Text();
        ASSERT_EQ(e->Lines()->Count(), LineBreaks(after) + 1);
        ASSERT_FALSE(e->CaretPos() > 0 && e->CaretPos() < after.size() && after.at(e->CaretPos() - 1) == '\r'
                     && after.at(e->CaretPos()) == '\n');
        if (key == QLatin1String("C-Z") || key == QLatin1String("C-Y")) {
            ASSERT_TRUE(seen.count(after)) << Visible(after).toStdString();
        } else if (!selected && key == QLatin1String("Ret")) {
            ASSERT_EQ(LineBreaks(after), LineBreaks(before) + 1) << Visible(after).toStdString();
        } else if (!selected && (key == QLatin1String("'a'") || key == QLatin1String("'b'"))) {
            ASSERT_EQ(LineBreaks(after), LineBreaks(before));
            ASSERT_EQ(after.size(), before.size() + 1);
        } else if (!selected && (key == QLatin1String("BS") || key == QLatin1String("Del"))) {
            // One character or one line break, never more, never a new one.
            ASSERT_GE(LineBreaks(after), LineBreaks(before) - 1);
            ASSERT_LE(LineBreaks(after), LineBreaks(before));
        }
        seen.insert(after);
    }
    // The whole history back to the start and forward again, exactly.
    const QString last = e->Text();
    std::vector<QString> undone{last};
    while (e->CanUndo()) {
        e->Undo();
        ASSERT_TRUE(seen.count(e->Text())) << Visible(e->Text()).toStdString();
        undone.push_back(e->Text());
    }
    EXPECT_EQ(Visible(e->Text()), Visible(start));
    for (size_t i = undone.size() - 1; i-- > 0;) {
        ASSERT_TRUE(e->CanRedo());
        e->Redo();
        ASSERT_EQ(Visible(e->Text()), Visible(undone[i]));
    }
    EXPECT_FALSE(e->CanRedo());
}

TEST(LineEndSessions, RandomKeysOnLfText)
{
    RandomSession(QStringLiteral("one two\nthree\n\nfour five\nsix"), 1, 400);
}

TEST(LineEndSessions, RandomKeysOnCrLfText)
{
    RandomSession(QStringLiteral("one two\r\nthree\r\n\r\nfour five\r\nsix\r\n"), 2, 400);
}

TEST(LineEndSessions, RandomKeysOnMixedText)
{
    RandomSession(QStringLiteral("a\rb\nc\r\n\n\r\rd e\r\nf"), 3, 400);
    RandomSession(QStringLiteral("x\r\ny\nz\r"), 4, 400);
}

TEST(LineEndSessions, RandomKeysOnEditorText)
{
    RandomSession(QStringLiteral("one two\rthree\r\rfour"), 5, 300);
}

TEST(LineEndCopy, CopyAndCutOfCrLfTextGivePlatformLineEnds)
{
    EditingTest::Clock clock(true);
    auto e = EditingTest::MakeEditor(QStringLiteral("ab\r\ncd\nef\rg"));
    e->SelectAll();
    RunKeys(e.get(), QStringLiteral("C-C"));
#ifdef Q_OS_WIN
    EXPECT_EQ(Visible(QGuiApplication::clipboard()->text()), Visible(QStringLiteral("ab\r\ncd\r\nef\r\ng")));
#else
    EXPECT_EQ(Visible(QGuiApplication::clipboard()->text()), Visible(QStringLiteral("ab\ncd\nef\ng")));
#endif
    e->ChangeSelection(1, 2, false); // "b" and the CR of the pair: the cut takes the pair
    RunKeys(e.get(), QStringLiteral("C-X"));
    EXPECT_EQ(Visible(e->Text()), Visible(QStringLiteral("acd\nef\rg")));
    RunKeys(e.get(), QStringLiteral("C-Z"));
    EXPECT_EQ(Visible(e->Text()), Visible(QStringLiteral("ab\r\ncd\nef\rg")));
}

} // namespace
