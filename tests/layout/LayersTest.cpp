// Which folder of src/ may include which: the layers the README draws.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The folder a path below src/ belongs to: "editor/core", "tools/json",
// "tools/json/ui", "tools/network/subnet", "tools/shared/datetime", "app"...
QString AreaOf(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    // A file directly in src/ has no area. The empty name gets rank -1, so such a file is
    // reported.
    if (parts.size() < 2)
        return {};
    if (parts[0] == QLatin1String("editor"))
        return parts.mid(0, 2).join(QLatin1Char('/'));
    if (parts[0] != QLatin1String("tools"))
        return parts[0];
    // Everything below tools/catalog is one area, however deep it lies.
    if (parts.size() < 3 || parts[1] == QLatin1String("catalog"))
        return parts.mid(0, 2).join(QLatin1Char('/'));
    // The third part is the file itself here: tools/json/JSONNode.h belongs to tools/json, while
    // tools/json/ui/JsonCsvUI.h goes on to the line below and gives tools/json/ui.
    if (parts.size() == 3)
        return parts.mid(0, 2).join(QLatin1Char('/'));
    return parts.mid(0, 3).join(QLatin1Char('/'));
}

// An engine is what remains under tools/ without the catalog, the shared folders and the ui
// folders.
bool IsEngine(const QString& area)
{
    return area.startsWith(QLatin1String("tools/")) && area != QLatin1String("tools/catalog")
           && !area.startsWith(QLatin1String("tools/shared/")) && !area.endsWith(QLatin1String("/ui"));
}

// Bottom to top; -1 for a folder the table does not know yet.
int Rank(const QString& area)
{
    // Only the order of the numbers matters. Folders of equal rank can't include each other, and
    // the gaps at 2 and 3 are filled by the rules below for shared folders and engines.
    static const QHash<QString, int> ranks = {
        {"common", 0},        {"textutil", 1},       {"markdown", 1},      {"ui", 4},
        {"editor/text", 5},   {"editor/toml", 5},    {"editor/syntax", 6}, {"editor/core", 7},
        {"editor/control", 8}, {"app", 8},           {"toolkit", 9},       {"about", 10},
        {"tools/catalog", 11}, {"main", 12}};
    // The table comes first, so tools/catalog gets 11 before the rules for tools/ see it.
    if (ranks.contains(area))
        return ranks.value(area);
    if (area.startsWith(QLatin1String("tools/shared/")))
        return 2;
    // All tool ui folders share one rank, so they may use the toolkit at 9 but not one another.
    if (area.startsWith(QLatin1String("tools/")) && area.endsWith(QLatin1String("/ui")))
        return 10;
    if (IsEngine(area))
        return 3;
    return -1;
}

// Checks the exceptions first and compares ranks last. By rank alone app at 8 could include
// editor/core at 7, so that pair has to be refused before the comparison.
bool MayInclude(const QString& from, const QString& to)
{
    if (from == to)
        return true;
    const bool editorFrom = from.startsWith(QLatin1String("editor/"));
    const bool editorTo = to.startsWith(QLatin1String("editor/"));
    // The shell and the editor stand side by side.
    if ((from == QLatin1String("app") && editorTo) || (editorFrom && to == QLatin1String("app")))
        return false;
    // Engines may use each other's engines (security reads JSON).
    if (IsEngine(from) && IsEngine(to))
        return true;
    // The target must be strictly lower, and both folders must be known: without the check on the
    // target, its -1 would pass as the lowest layer of all.
    return Rank(from) >= 0 && Rank(to) >= 0 && Rank(to) < Rank(from);
}

struct LayerCase {
    const char* from;
    const char* to;
    bool allowed;
};

} // namespace

TEST(Layers, FoldersAndRules)
{
    const QList<QPair<QString, QString>> areas = {
        {"editor/core/EditorCore.h", "editor/core"},       {"tools/json/JSONNode.h", "tools/json"},
        {"tools/json/ui/JsonCsvUI.h", "tools/json/ui"},     {"tools/network/subnet/SubnetMath.h", "tools/network/subnet"},
        {"tools/shared/datetime/DateTimeUtil.h", "tools/shared/datetime"},
        {"tools/catalog/ToolCatalog.h", "tools/catalog"},   {"app/App.h", "app"}, {"main/main.cpp", "main"}};
    for (const auto& [path, area] : areas)
        EXPECT_EQ(AreaOf(path), area) << path.toStdString();

    // The last case shows that an unknown folder may not even include common, the bottom layer.
    const LayerCase cases[] = {
        {"editor/core", "ui", true},          {"editor/core", "app", false},
        {"app", "editor/control", false},     {"toolkit", "editor/control", true},
        {"tools/json", "ui", false},          {"tools/json", "toolkit", false},
        {"tools/security", "tools/json", true}, {"tools/json/ui", "tools/json", true},
        {"tools/json/ui", "tools/text/ui", false}, {"tools/cron", "tools/shared/datetime", true},
        {"tools/shared/datetime", "tools/cron", false}, {"ui", "app", false},
        {"common", "textutil", false},        {"tools/catalog", "tools/json/ui", true},
        {"unknown", "common", false}};
    for (const LayerCase& c : cases)
        EXPECT_EQ(MayInclude(c.from, c.to), c.allowed) << c.from << " -> " << c.to;
}

TEST(Layers, EveryIncludeGoesDownOrSideways)
{
    const QString src = QStringLiteral(GEARLOFT_SOURCE_DIR "/src/");
    // Matches quoted includes only, so headers in angle brackets are left out. The multiline
    // option lets ^ match at the start of each line and not just at the start of the file.
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                            QRegularExpression::MultilineOption);
    // Breaches are collected and compared at the end, so one run lists them all.
    QStringList wrong;
    int files = 0;
    QDirIterator it(src, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next().mid(src.size());
        const QString from = AreaOf(path);
        // A file in an unknown folder is noted once here, and its includes are still checked.
        if (Rank(from) < 0)
            wrong << path + QStringLiteral(": folder not in the layer table");
        QFile file(it.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = include.globalMatch(text); m.hasNext();) {
            const QString target = m.next().captured(1);
            if (!QFile::exists(src + target))
                continue; // not one of ours
            if (!MayInclude(from, AreaOf(target)))
                wrong << path + QStringLiteral(" includes ") + target;
        }
    }
    // With a wrong source path the loop would find nothing and the empty list below would pass, so
    // a minimum number of files is required.
    EXPECT_GT(files, 100); // the tree was found
    EXPECT_EQ(wrong, QStringList());
}
