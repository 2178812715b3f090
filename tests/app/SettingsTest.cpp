#include "TestSupport.h"
#include "app/Favorites.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>

TEST_F(ShellTest, SettingsWithoutFileGiveDefaultsAndSaveOnlySetKeys)
{
    EXPECT_EQ(Settings::GetInteger("windowWidth", 7), 7);
    EXPECT_EQ(Settings::GetString("lastTool", "x"), "x");
    EXPECT_TRUE(QDir(SettingsFolder()).exists());
    Settings::SetInteger("sidebarView", 1);
    Settings::SetString("lastTool", QString::fromUtf8("JSON Formatter \xE2\x99\xA5"));
    Settings::Save();
    const QJsonObject saved = QJsonDocument::fromJson(ReadSettingsFile()).object();
    EXPECT_EQ(saved.keys(), QStringList({"lastTool", "sidebarView"}));
    Settings::ResetForTesting();
    EXPECT_EQ(Settings::GetInteger("sidebarView", 0), 1);
    EXPECT_EQ(Settings::GetString("lastTool", ""), QString::fromUtf8("JSON Formatter \xE2\x99\xA5"));
}

TEST_F(ShellTest, CorruptSettingsFilesStartEmptyAndAreReplaced)
{
    for (const QByteArray& bad : {QByteArray(), QByteArray("[]"), QByteArray("{not json"), QByteArray("\"text\"")}) {
        Settings::ResetForTesting();
        WriteSettingsFile(bad);
        EXPECT_EQ(Settings::GetInteger("windowLeft", -1), -1) << bad.constData();
        Settings::SetInteger("windowLeft", 5);
        Settings::Save();
        EXPECT_TRUE(QJsonDocument::fromJson(ReadSettingsFile()).isObject()) << bad.constData();
    }
}

TEST_F(ShellTest, UnknownAndNestedEntriesSurviveSaves)
{
    WriteSettingsFile(R"({"custom": {"a": [1, 2.5, null]}, "flag": true, "windowTop": 12})");
    EXPECT_EQ(Settings::GetInteger("windowTop", 0), 12);
    Settings::SetInteger("windowTop", 13);
    Settings::Save();
    const QJsonObject saved = QJsonDocument::fromJson(ReadSettingsFile()).object();
    EXPECT_EQ(saved.value("custom").toObject().value("a").toArray().size(), 3);
    EXPECT_TRUE(saved.value("flag").toBool());
    EXPECT_EQ(saved.value("windowTop").toInteger(), 13);
}

TEST_F(ShellTest, SetWithoutSaveLeavesFileAndSavesUseNoFixedTemporary)
{
    Settings::SetInteger("windowLeft", 1);
    Settings::Save();
    Settings::SetInteger("windowLeft", 2);
    EXPECT_EQ(Settings::GetInteger("windowLeft", 0), 2);
    EXPECT_EQ(QJsonDocument::fromJson(ReadSettingsFile()).object().value("windowLeft").toInteger(), 1);
    // Whatever holds the old fixed temporary name (another running copy, or
    // a folder there) cannot stop a save, and a save leaves nothing behind.
    ASSERT_TRUE(QDir(SettingsFolder()).mkdir("settings.json.tmp"));
    Settings::Save();
    EXPECT_EQ(QJsonDocument::fromJson(ReadSettingsFile()).object().value("windowLeft").toInteger(), 2);
    EXPECT_EQ(QDir(SettingsFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"settings.json", "settings.json.tmp"}));
}

TEST_F(ShellTest, FavoritesCompareExactlyAndKeepStoredOrder)
{
    EXPECT_FALSE(Favorites::IsFavorite("Base64"));
    Favorites::Toggle("Base64");
    EXPECT_EQ(Settings::GetString("favorites", ""), "Base64");

    Settings::SetString("favorites", "||JSON Formatter||");
    EXPECT_EQ(Favorites::Names(), QStringList({"JSON Formatter"}));
    EXPECT_FALSE(Favorites::IsFavorite("json formatter"));
    EXPECT_FALSE(Favorites::IsFavorite(""));
    Favorites::SetFavorite("Unix Time", true);
    EXPECT_EQ(Settings::GetString("favorites", ""), "JSON Formatter|Unix Time");
    Favorites::SetFavorite("JSON Formatter", true); // moves to the end
    EXPECT_EQ(Settings::GetString("favorites", ""), "Unix Time|JSON Formatter");

    Settings::SetString("favorites", "A|B|A");
    Favorites::Toggle("A"); // both copies go in one step
    EXPECT_EQ(Settings::GetString("favorites", ""), "B");
    // Saved at once.
    EXPECT_EQ(QJsonDocument::fromJson(ReadSettingsFile()).object().value("favorites").toString(), "B");
}
