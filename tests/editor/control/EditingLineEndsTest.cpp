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
using EditingTest::FormOffset;
using EditingTest::InForm;
using EditingTest::kBreakForms;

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

// The text with every line break as LF.
QString AsLf(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// An offset in text as the same offset in AsLf(text); -1 between a CR and
// its LF.
qint64 LfOffset(const QString& text, qint64 at)
{
    if (at > 0 && at < text.size() && text.at(at - 1) == QLatin1Char('\r') && text.at(at) == QLatin1Char('\n'))
        return -1;
    return at - QStringView(text).left(at).count(QStringLiteral("\r\n"));
}

// Where the selection and the caret are, in offsets of the LF form.
struct Spot {
    qint64 start, length, caret;
    bool operator==(const Spot&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Spot& s)
{
    return os << s.start << "+" << s.length << " caret " << s.caret;
}

Spot SpotOf(Editor& e)
{
    const QString text = e.Text();
    const qint64 start = LfOffset(text, e.SelectionStart());
    const qint64 end = LfOffset(text, e.SelectionStart() + e.SelectionLength());
    return {start, end < 0 || start < 0 ? -1 : end - start, LfOffset(text, e.CaretPos())};
}

// Character and line keys with and without Shift take the same text on
// LF, CR and CR LF lines: a CR LF counts as one character and the caret
// end of a selection moves, never the other.
TEST(LineEndSelection, ShiftKeysTakeTheSameTextInEveryForm)
{
    struct Case {
        const char* text; // LF form
        qint64 caret;     // in the LF form
        const char* keys;
        const char* expected;
        Spot spot; // after the keys, LF offsets
    };
    const Case cases[] = {
        {"ab\ncd", 5, "S-Home S-Left", "ab\ncd", {2, 3, 5}},
        {"ab\ncd", 5, "S-Home S-Left 'x'", "abx", {3, 0, 3}},
        {"ab\ncd", 5, "S-Home S-Left S-Left 'x'", "ax", {2, 0, 2}},
        {"ab\n\ncd", 3, "S-Left S-Left", "ab\n\ncd", {1, 2, 3}},
        {"ab\n\ncd", 3, "S-Left S-Left Del", "a\ncd", {1, 0, 1}},
        {"c(\n\tb", 3, "CS-Left S-Right", "c(\n\tb", {3, 0, 3}},
        {"c(\n\tb", 3, "CS-Left S-Right BS", "c(\tb", {2, 0, 2}},
        {"ab\ncd", 2, "S-Right", "ab\ncd", {2, 1, 2}},
        {"ab\ncd", 2, "S-Right Del", "abcd", {2, 0, 2}},
        {"ab\ncd", 1, "S-Right S-Right S-Right 'x'", "axd", {2, 0, 2}},
        {"ab\ncd", 2, "S-Right S-Left 'x'", "abx\ncd", {3, 0, 3}},
        {"ab\ncd", 3, "S-Left S-Left S-Right", "ab\ncd", {2, 1, 3}},
        {"ab\ncd", 3, "S-Left S-Left S-Right 'x'", "abxcd", {3, 0, 3}},
        {"ab\ncd", 2, "S-Right S-Right S-Left S-Left", "ab\ncd", {2, 0, 2}},
        {"ab\ncd", 2, "S-End S-Down S-Left S-Left S-Left", "ab\ncd", {2, 0, 2}},
        {"ab\ncd", 3, "S-Up S-Home S-Right S-Right S-Right", "ab\ncd", {3, 0, 3}},
        {"ab\ncd\n", 1, "C-A S-Left", "ab\ncd\n", {0, 5, 1}},
        {"ab\ncd\n", 1, "C-A S-Left 'x'", "x\n", {1, 0, 1}},
        {"\nab\ncd", 4, "C-A S-Right", "\nab\ncd", {1, 5, 4}},
        {"ab\ncd", 2, "Right 'x'", "ab\nxcd", {4, 0, 4}},
        {"ab\ncd", 3, "Left 'x'", "abx\ncd", {3, 0, 3}},
        {"ab\n\ncd", 2, "Right Right Left 'x'", "ab\nx\ncd", {4, 0, 4}},
        // After an undo, Down aims from the caret the undo left.
        {"ab\ncd", 0, "Ret C-Z Down 'x'", "ab\nxcd", {4, 0, 4}},
    };
    for (const char* form : kBreakForms) {
        const QString lineBreak = QString::fromLatin1(form);
        for (const Case& c : cases) {
            const QString lfText = QString::fromLatin1(c.text);
            const QString text = InForm(lfText, lineBreak);
            SCOPED_TRACE(Visible(text).toStdString() + " caret " + std::to_string(c.caret) + ": " + c.keys);
            EditingTest::Clock clock(true);
            auto e = EditingTest::MakeEditor(text);
            e->ChangeSelection(FormOffset(text, c.caret), 0, false);
            RunKeys(e.get(), QString::fromLatin1(c.keys));
            EXPECT_EQ(Visible(AsLf(e->Text())), Visible(QString::fromLatin1(c.expected)));
            EXPECT_EQ(SpotOf(*e), c.spot);
        }
    }
}

// One seeded run of keys on the LF, CR and CR LF forms of one text: after
// every key the three give the same text, selection and caret, and a key
// that extends the selection from the caret leaves the caret where it is.
void SameKeysInEveryForm(const QString& lfText, unsigned seed, int steps)
{
    SCOPED_TRACE(Visible(lfText).toStdString() + " seed " + std::to_string(seed));
    EditingTest::Clock clock; // one time for all: the three group their undo steps alike
    std::vector<std::unique_ptr<Editor>> editors;
    for (const char* form : kBreakForms)
        editors.push_back(EditingTest::MakeEditor(InForm(lfText, QString::fromLatin1(form))));
    std::mt19937 random(seed);
    const char* const keys[] = {
        "Left",    "Right",   "S-Left",  "S-Right", "S-Left",  "S-Right", "C-Left", "C-Right", "CS-Left",
        "CS-Right", "Home",   "End",     "S-Home",  "S-End",   "Up",      "Down",   "S-Up",    "S-Down",
        "C-Home",  "CS-End",  "BS",      "Del",     "C-BS",    "C-Del",   "'x'",    "'(_'",    "Ret",
        "Tab",     "C-A",     "C-Z",     "C-Y",
    };
    for (int i = 0; i < steps; ++i) {
        const QString key = QString::fromLatin1(keys[random() % std::size(keys)]);
        const bool extends = key.startsWith(QStringLiteral("S-")) || key.startsWith(QStringLiteral("CS-"));
        SCOPED_TRACE("step " + std::to_string(i) + " " + key.toStdString() + " on "
                     + Visible(AsLf(editors[0]->Text())).toStdString());
        const Spot before = SpotOf(*editors[0]);
        const bool caretAtAnEnd =
            before.caret == before.start || before.caret == before.start + before.length;
        for (auto& e : editors) {
            // Up and Down aim at a pixel column: settle each line's runs first.
            EditingTest::ChangeAndWaitForHighlighting(*e, [&] { RunKeys(e.get(), key); });
            e->viewport()->repaint();
        }
        const QString lf = AsLf(editors[0]->Text());
        const Spot spot = SpotOf(*editors[0]);
        if (extends && caretAtAnEnd)
            ASSERT_EQ(spot.caret, before.caret);
        for (size_t f = 1; f < editors.size(); ++f) {
            SCOPED_TRACE(Visible(QString::fromLatin1(kBreakForms[f])).toStdString());
            ASSERT_EQ(Visible(AsLf(editors[f]->Text())), Visible(lf));
            ASSERT_EQ(SpotOf(*editors[f]), spot);
        }
    }
}

TEST(LineEndSelection, RandomKeysGiveTheSameInEveryForm)
{
    SameKeysInEveryForm(QStringLiteral("one two\nthree\n\n\tfour(five)\n\nsix\n"), 11, 400);
    SameKeysInEveryForm(QStringLiteral("\na\n\n\nb c\n"), 12, 400);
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
