// The real catalogue as the registry holds it: order, lookup, search and the
// descriptors' own strings.
#include "app/ToolRegistry.h"
#include <QStringList>
#include <gtest/gtest.h>
#include <map>

namespace {

// Gives the names in the list's own order, so a failed comparison prints readable names instead of
// pointers and also catches tools that are present but out of place.
QStringList Names(const ToolRegistry::ToolList& tools)
{
    QStringList names;
    for (const ITool* t : tools)
        names << t->ToolName();
    return names;
}

// The list runs by category, then by name without regard to case, which is why "cURL to Code"
// stands before "IP / Subnet Calculator". A new tool needs its line at the matching place here,
// and the size and category counts below change with it.
const QStringList kRegistryOrder = {
    "Cron Parser",         "Number Base",          "Unix Time",
    "SQL Formatter",       "SQL Query",            "Color Palette Generator",
    "Color Picker",        "Contrast Checker",     "Backslash Escape",
    "Barcodes",            "Base64",               "HTML Entities",
    "URL Tools",           "ASCII Art",            "Fractal Explorer",
    "Game of Life",        "Dice Roller",          "GUID Generator",
    "Lorem Ipsum",         "Random Numbers",       "Random String Generator",
    "JSON and CSV",        "JSON Formatter",       "JSON Viewer",
    "cURL to Code",        "IP / Subnet Calculator", "REST Client",
    "Hash Generator",      "JWT Debugger",         "Clipboard Inspector",
    "System Info",         "HTML Preview",         "Line Sort and Dedupe",
    "Markdown Preview",    "RegExp Tester",        "String Case Converter",
    "String Inspector",    "Text Diff",            "XML Formatter",
    "Date Calculator",     "Time Zone Converter",  "World Clock",
};

} // namespace

TEST(ToolCatalog, RegistryOrder)
{
    const auto& all = ToolRegistry::All();
    // An assertion, since front() and back() below must not be called on an empty list.
    ASSERT_EQ(all.size(), 42u);
    EXPECT_EQ(Names(all), kRegistryOrder);
    EXPECT_EQ(all.front()->ToolName(), "Cron Parser");
    EXPECT_EQ(all.back()->ToolName(), "World Clock");
    // Ignoring case, "a" sorts before "F"; by plain character codes "F" (0x46) would come before
    // "a" (0x61) and turn the two around.
    EXPECT_LT(kRegistryOrder.indexOf("JSON and CSV"), kRegistryOrder.indexOf("JSON Formatter"));
}

TEST(ToolCatalog, AllIsLoadedOnce)
{
    // Equal addresses show that both calls hand out the same container, and the equal first
    // pointer shows that its tools were not built again in between.
    const auto& first = ToolRegistry::All();
    const ITool* tool = first.front();
    const auto& second = ToolRegistry::All();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.front(), tool);
}

TEST(ToolCatalog, CategoriesInOrderWithTheirCounts)
{
    QStringList categories;
    std::map<QString, int> counts;
    for (const ITool* t : ToolRegistry::All()) {
        // A name is added only where the category changes, so a category that came back after
        // another one would appear twice and break the comparison below.
        if (categories.isEmpty() || categories.last() != t->Category())
            categories << t->Category();
        ++counts[t->Category()];
    }
    const QStringList expected = {"Converters", "Database", "Design",   "Encoding", "Fun Stuff", "Generators",
                                  "JSON",       "Network",  "Security", "System",   "Text",      "Time"};
    // Each category forms one block, in this order.
    EXPECT_EQ(categories, expected);
    // Parallel to the expected names, entry by entry; the twelve counts add up to the 42 tools of
    // the registry.
    const int expectedCounts[] = {3, 2, 3, 5, 3, 5, 3, 3, 2, 2, 8, 3};
    // Looking up a category that no tool has yields 0 from the map, so it shows as a wrong count.
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(counts[expected[i]], expectedCounts[i]) << expected[i].toStdString();
}

TEST(ToolCatalog, NamesAreUniqueAndIconsShort)
{
    QStringList seen;
    for (const ITool* t : ToolRegistry::All()) {
        // Compared without case because Find ignores case too: of two names that differ only in
        // case, a lookup could return just one.
        EXPECT_FALSE(seen.contains(t->ToolName(), Qt::CaseInsensitive)) << t->ToolName().toStdString();
        seen << t->ToolName();
        EXPECT_GE(t->IconText().size(), 1) << t->ToolName().toStdString();
        EXPECT_LE(t->IconText().size(), 3) << t->ToolName().toStdString();
        EXPECT_FALSE(t->Description().isEmpty());
        EXPECT_FALSE(t->Keywords().isEmpty());
    }
}

TEST(ToolCatalog, ExactStrings)
{
    struct Expected {
        const char* name;
        const char* category;
        const char* description;
        const char* keywords;
        const char* icon;
    };
    // In these literals each pair of backslashes is one character of the text, so the first icon
    // holds two and its keywords hold two before the "n".
    const Expected cases[] = {
        {"Backslash Escape", "Encoding", "Escape and unescape strings for JSON, C, Python, regex, shell and SQL",
         "backslash escape unescape string quote json javascript python regex shell sql unicode \\\\n tab newline literal",
         "\\\\"},
        {"Game of Life", "Fun Stuff", "Conway's cellular automaton with classic starting patterns",
         "conway life cellular automaton game glider fun", "GoL"},
        {"IP / Subnet Calculator", "Network",
         "Work out the network, broadcast, host range and mask for an IPv4 or IPv6 CIDR block, and split it into subnets",
         "ip subnet cidr netmask mask wildcard network broadcast host range ipv4 ipv6 vlsm prefix", "IP"},
        {"JSON Formatter", "JSON", "Pretty-print, minify, validate and sort JSON",
         "beautify prettify minify compact validate lint sort indent", "{ }"},
        {"cURL to Code", "Network",
         "Turn a cURL command into JavaScript, Python, PHP, Go, C#, Java, Swift, Xojo or PowerShell",
         "curl convert code snippet fetch requests http api javascript python php go csharp java swift xojo powershell",
         "</>"},
        {"Random Numbers", "Generators", "Generate random whole numbers in a range, optionally without duplicates",
         "random number integer range lottery pick", "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ITool* t = ToolRegistry::Find(QString::fromUtf8(c.name));
        // Leaves the whole test when a tool is not found, as the checks below would follow a null
        // pointer.
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->ToolName(), QString::fromUtf8(c.name));
        EXPECT_EQ(t->Category(), QString::fromUtf8(c.category));
        EXPECT_EQ(t->Description(), QString::fromUtf8(c.description));
        EXPECT_EQ(t->Keywords(), QString::fromUtf8(c.keywords));
        EXPECT_EQ(t->IconText(), QString::fromUtf8(c.icon));
    }
    // Two backslash characters, not one.
    EXPECT_EQ(ToolRegistry::Find("Backslash Escape")->IconText().size(), 2);
}

// Find takes the whole name and hands back the registry's own tool, so the spellings can be
// compared by pointer. An empty name, a part of a name or a leading space finds nothing.
TEST(ToolCatalog, FindIgnoresCaseOnly)
{
    const ITool* formatter = ToolRegistry::Find("JSON Formatter");
    ASSERT_NE(formatter, nullptr);
    EXPECT_EQ(formatter->ToolName(), "JSON Formatter");
    EXPECT_EQ(ToolRegistry::Find("json formatter"), formatter);
    EXPECT_EQ(ToolRegistry::Find("JSON FORMATTER"), formatter);
    EXPECT_EQ(ToolRegistry::Find(""), nullptr);
    EXPECT_EQ(ToolRegistry::Find("JSON"), nullptr);
    EXPECT_EQ(ToolRegistry::Find(" JSON Formatter"), nullptr);
    EXPECT_NE(ToolRegistry::Find("curl to code"), nullptr);
}

TEST(ToolCatalog, Search)
{
    // Each space-separated term has to occur somewhere in a tool, in any order and any case. White
    // space around the query is dropped. Hits keep the registry order with no ranking, so "ip"
    // lists "Backslash Escape" ahead of "IP / Subnet Calculator".
    struct Case {
        const char* query;
        QStringList expected;
    };
    // These tools are found through their category: "Random Numbers", for one, has no "generators"
    // in its name, description or keywords.
    const QStringList generators = {"Dice Roller", "GUID Generator", "Lorem Ipsum", "Random Numbers",
                                     "Random String Generator"};
    const Case cases[] = {
        // Matches inside words count ("javascript", "explorer", "ipsum" ...).
        {"ip",
         {"Backslash Escape", "Fractal Explorer", "Lorem Ipsum", "cURL to Code", "IP / Subnet Calculator",
          "Clipboard Inspector", "System Info", "HTML Preview"}},
        {"sha256", {"Hash Generator"}},
        {"SHA256", {"Hash Generator"}},
        {"\tsha256\n", {"Hash Generator"}},
        {"json csv", {"JSON and CSV"}},
        {"  json   csv  ", {"JSON and CSV"}},
        {"csv json", {"JSON and CSV"}},
        {"generators", generators},
        // A tab is not a separator: one term that no tool holds.
        {"json\tcsv", {}},
        {"no such tool anywhere", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(Names(ToolRegistry::Search(QString::fromUtf8(c.query))), c.expected);
    }
}

TEST(ToolCatalog, BlankQueryGivesEverything)
{
    // With no terms left there is nothing to filter by, so the full list comes back in its usual
    // order.
    EXPECT_EQ(Names(ToolRegistry::Search("")), kRegistryOrder);
    EXPECT_EQ(Names(ToolRegistry::Search("   ")), kRegistryOrder);
}
