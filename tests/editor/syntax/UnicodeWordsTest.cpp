// The program's language definitions treat letters and digits of every script
// as word characters: a name, keyword or number ends where the word does,
// not at the first letter beyond ASCII.
#include "FakeEditor.h"
#include "editor/syntax/SyntaxUtil.h"

#include <gtest/gtest.h>

using namespace SyntaxArea;
using SyntaxTest::FakeEditor;

namespace {

constexpr Color kText = 0xFF020202; // FakeEditor's text colour

struct Styles {
    const char* name;
    Color color;
};

const Styles kStyles[] = {
    {"identifier", 0xFF0000B1},  {"directive", 0xFF0000B2},          {"string", 0xFF0000B3},
    {"number", 0xFF0000B4},      {"keyword", 0xFF0000B5},            {"lowercaseIdentifier", 0xFF0000B6},
    {"uppercaseIdentifier", 0xFF0000B7}, {"emphasis", 0xFF0000B8},     {"xmlEntity", 0xFF0000B9},
};

Color StyleColor(const char* name)
{
    for (const Styles& s : kStyles)
        if (QLatin1String(s.name) == QLatin1String(name))
            return s.color;
    return kText;
}

std::shared_ptr<HighlightDefinition> LoadDefinition(FakeEditor& editor, const char* file)
{
    for (const Styles& s : kStyles)
        editor.AddStyle(QString::fromLatin1(s.name), s.color);
    return HighlightDefinition::FromTOMLFile(QStringLiteral(GEARLOFT_DEFINITIONS_DIR "/") + QString::fromLatin1(file),
                                             &editor);
}

// The colour of every code point of the line.
std::vector<Color> Colours(HighlightDefinition& def, const QString& line)
{
    SegmentList segs;
    PlaceholderList phs;
    def.Highlight(line, segs, phs, nullptr);
    std::vector<Color> out;
    for (const auto& s : segs)
        for (qint64 i = 0; i < s->Length(); ++i)
            out.push_back(s->TextColor);
    return out;
}

struct Row {
    const char* file;
    const char* line;   // UTF-8
    qint64 from, count; // code points
    const char* style;  // expected on all of them; nullptr for the plain text colour
};

} // namespace

TEST(UnicodeWords, DefinitionsColourWholeWords)
{
    const Row rows[] = {
        // The element name is coloured to its end, whatever its script.
        {"xml.toml", "<oraș attr=\"x\">", 1, 4, "identifier"},
        {"xml.toml", "<oraș attr=\"x\">", 6, 4, "directive"},
        {"xml.toml", "<città>", 1, 5, "identifier"},
        {"xml.toml", "<δοκιμή/>", 1, 6, "identifier"},
        {"xml.toml", "<名前 ключ=\"1\">", 1, 2, "identifier"},
        {"xml.toml", "<名前 ключ=\"1\">", 4, 4, "directive"},
        {"xml.toml", "<x٣>", 1, 2, "identifier"},
        {"xml.toml", "&bœuf;", 0, 6, "xmlEntity"},
        // A keyword or a number is no word's tail or head.
        {"javascript.toml", "ifș = 1", 0, 3, "lowercaseIdentifier"},
        {"javascript.toml", "café2 = 3", 0, 5, "lowercaseIdentifier"},
        {"javascript.toml", "Élan = 3", 0, 4, nullptr},
        {"javascript.toml", "x = 3", 4, 1, "number"},
        {"javascript.toml", "x = ٣", 4, 1, nullptr},
        {"json.toml", "[1, ٣]", 1, 1, "number"},
        {"json.toml", "[1, ٣]", 4, 1, nullptr}, // number literals have ASCII digits only
        // Underscores inside a word open no emphasis.
        {"markdown.toml", "ș_a_ b", 0, 4, nullptr},
        {"markdown.toml", "ș _a_ b", 2, 3, "emphasis"},
    };
    for (const Row& r : rows) {
        FakeEditor editor;
        auto def = LoadDefinition(editor, r.file);
        const QString line = QString::fromUtf8(r.line);
        const std::vector<Color> colours = Colours(*def, line);
        ASSERT_GE(qint64(colours.size()), r.from + r.count) << r.file << ": " << r.line;
        const Color want = r.style ? StyleColor(r.style) : kText;
        for (qint64 i = r.from; i < r.from + r.count; ++i)
            EXPECT_EQ(colours[size_t(i)], want) << r.file << ": " << r.line << " at " << i;
    }
}

TEST(UnicodeWords, PatternsSeeUnicodeWordsAndAsciiDigitClasses)
{
    const struct {
        const char* pattern;
        const char* text;
        const char* want;
    } cases[] = {
        {"\\w+", "(oraș)", "oraș"},
        {"\\bif\\b", "ifș if", "if"},
        {"<(\\w+)", "<δοκιμή>", "<δοκιμή"},
        {"[0-9]+", "٣3", "3"},
    };
    for (const auto& c : cases) {
        const QRegularExpression rx = MakeRegex(QString::fromUtf8(c.pattern), true, false);
        const QRegularExpressionMatch m = rx.match(QString::fromUtf8(c.text));
        ASSERT_TRUE(m.hasMatch()) << c.pattern;
        EXPECT_EQ(m.captured(0), QString::fromUtf8(c.want)) << c.pattern;
        if (QLatin1String(c.pattern) == QLatin1String("\\bif\\b"))
            EXPECT_EQ(m.capturedStart(0), 4);
    }
}
