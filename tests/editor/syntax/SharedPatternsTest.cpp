// Equal expression requests share one compiled pattern: options still keep
// them apart, and definitions of one language highlight alike while their
// threads match with the shared code at the same time.
#include "FakeEditor.h"
#include "editor/syntax/SyntaxUtil.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <tuple>
#include <vector>

using namespace SyntaxArea;
using SyntaxTest::FakeEditor;

// Rows sharing a pattern differ only in their options and expect different captures, so reusing an
// expression compiled for other options fails. Ignoring case, "abc" finds "ABC" at offset 1,
// before the exact "abc" at 4. Without dotAll the dot refuses the line feed in "a\nc a-c", so
// "a-c" is the first match.
TEST(SharedPatterns, OptionsKeepRequestsApart)
{
    struct Case {
        const char* pattern;
        bool caseSensitive, dotAll;
        const char* text;
        const char* want;
    } cases[] = {
        {"abc", true, false, "xABCabc", "abc"},
        {"abc", false, false, "xABCabc", "ABC"},
        {"a.c", false, false, "a\nc a-c", "a-c"},
        {"a.c", false, true, "a\nc a-c", "a\nc"},
        {"^b$", true, false, "a\rb\rc", "b"}, // CR ends a line
    };
    // The second round gets the kept expressions.
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            const QRegularExpression rx = MakeRegex(QString::fromLatin1(c.pattern), c.caseSensitive, c.dotAll);
            ASSERT_TRUE(rx.isValid()) << c.pattern;
            EXPECT_EQ(rx.match(QString::fromLatin1(c.text)).captured(0), QString::fromLatin1(c.want))
                << c.pattern << " round " << round;
        }
}

TEST(SharedPatterns, DefinitionsOfOneLanguageHighlightAtOnce)
{
    const QString document = QStringLiteral(
        "name = 'shared'\nengineVersion = '2.0.0'\n"
        "[contexts.keyword]\nkeywords = ['if', 'else', 'while']\n"
        "[contexts.number]\nregex = '\\b\\d+(?:\\.\\d+)?\\b'\n"
        "[contexts.string]\nstart = '\"'\nend = '\"'\n"
        "[contexts.comment]\nstart = '/\\*'\nend = '\\*/'\n");
    std::vector<QString> lines;
    for (int i = 0; i < 200; ++i)
        lines.push_back(QStringLiteral("if (x%1 > %2) { s = \"a %1 b\"; } /* c %2 */ else while 3.5")
                            .arg(i)
                            .arg(i * 7));

    // Declared before the definitions and so destroyed after them, since each definition is
    // created with its editor's address.
    std::array<FakeEditor, 2> editors;
    std::array<std::shared_ptr<HighlightDefinition>, 2> definitions;
    for (size_t i = 0; i < editors.size(); ++i) {
        editors[i].AddStyle(QStringLiteral("keyword"), 0xFF0000A1);
        editors[i].AddStyle(QStringLiteral("number"), 0xFF0000A2);
        editors[i].AddStyle(QStringLiteral("string"), 0xFF0000A3);
        editors[i].AddStyle(QStringLiteral("comment"), 0xFF0000A4);
        definitions[i] = HighlightDefinition::Create(&editors[i]);
        definitions[i]->LoadFromTOML(document);
    }
    // Each line starts with no open context and fresh lists, so calls share nothing but the
    // definition and the read-only lines.
    auto colours = [&lines](HighlightDefinition& definition) {
        std::vector<std::tuple<qint64, qint64, Color>> out;
        for (const QString& line : lines) {
            SegmentList segments;
            PlaceholderList placeholders;
            definition.Highlight(line, segments, placeholders, nullptr);
            for (const auto& s : segments)
                out.emplace_back(s->Offset(), s->Length(), s->TextColor);
        }
        return out;
    };
    // Computed before a thread exists and only read afterwards, so the threads can compare against
    // it without a lock.
    const auto want = colours(*definitions[0]);
    // Empty results would compare equal too; 200 lines must give more than 1000 segments.
    ASSERT_GT(want.size(), lines.size() * 5);

    // Each thread writes its own element. Array elements are separate objects, which the packed
    // bits of a std::vector<bool> would not be.
    std::array<bool, 2> alike{};
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while earlier threads run.
    for (size_t i = 0; i < definitions.size(); ++i)
        threads.emplace_back([&, i] {
            bool same = true;
            for (int round = 0; round < 10; ++round)
                same = same && colours(*definitions[i]) == want;
            alike[i] = same;
        });
    // Joining first makes the threads' writes to alike visible to the checks below.
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE(alike[0]);
    EXPECT_TRUE(alike[1]);
}
