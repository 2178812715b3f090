#include "TestSupport.h"
#include "FileSizeLimit.h"
#include "ChildProcess.h"
#include "SettingsTestSupport.h"
#include "app/App.h"
#include "app/AboutHooks.h"
#include "app/Favorites.h"
#include "app/MainWindow.h"
#include <QFileInfo>
#include <QTemporaryDir>
#include <QMenu>
#include <sys/file.h>
#include <sys/wait.h>
#include <sys/sysmacros.h>
#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <iostream>
#include <algorithm>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <memory>
#include <unistd.h>
#include "common/FileIO.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QRegularExpression>

namespace {
// A folder's entries, less the lock files (".NAME.lock") that settings saves
// keep beside the file they write; the lock's own tests look at those.
QStringList EntriesOf(const QString& folder, QDir::Filters filters)
{
    static const QRegularExpression lockFile(QStringLiteral("^\\..+\\.lock$"));
    QStringList names = QDir(folder).entryList(filters, QDir::Name);
    names.removeIf([](const QString& name) { return lockFile.match(name).hasMatch(); });
    return names;
}
} // namespace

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

// A number in the file that no 64-bit integer holds (a fraction, or one
// out of range, as a hand edit may leave) reads as the default, as any
// other value the key cannot hold; integers at the ends of the range read
// as they are.
TEST_F(ShellTest, NumbersNoIntegerHoldsReadAsTheDefault)
{
    struct Case {
        const char* text;
        qint64 integer; // what GetInteger gives with the default 7
        const char* string; // what GetString gives with the default "d"
    };
    const Case cases[] = {
        {"1e300", 7, "d"},
        {"-1e19", 7, "d"},
        {"1.5", 7, "d"},
        {"9223372036854775808", 7, "d"},
        {"9223372036854775807", std::numeric_limits<qint64>::max(), "9223372036854775807"},
        {"-9223372036854775808", std::numeric_limits<qint64>::min(), "-9223372036854775808"},
        {"-0.0", 0, "0"},
        {"42", 42, "42"},
    };
    for (const Case& c : cases) {
        Settings::ResetForTesting();
        WriteSettingsFile("{\"n\": " + QByteArray(c.text) + "}");
        EXPECT_EQ(Settings::GetInteger("n", 7), c.integer) << c.text;
        EXPECT_EQ(Settings::GetString("n", "d"), QString::fromLatin1(c.string)) << c.text;
    }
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
    EXPECT_EQ(EntriesOf(SettingsFolder(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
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

namespace {
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

QStringList SettingsEntries()
{
    return EntriesOf(SettingsFolder(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

QByteArray Nested(int depth)
{
    return "{\"favorites\": \"A|B\", \"deep\": " + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
}
} // namespace

TEST_F(ShellTest, UnreadableSettingsAreKeptAsideAndReportedOnce)
{
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"stray comma", R"({"favorites": "A|B", "windowLeft": 5,})"},
        {"cut off", R"({"favorites": "A|B", "restHistory": "[{\"url\": \"http://exa)"},
        {"NaN", R"({"favorites": "A|B", "zoom": NaN})"},
        {"nested too deep for the reader", Nested(5000)},
        {"an array", R"([{"favorites": "A|B"}])"},
        {"a string", R"("favorites")"},
    };
    for (const Case& c : cases) {
        QDir(SettingsFolder()).removeRecursively();
        Settings::ResetForTesting();
        WriteSettingsFile(c.bytes);
        EXPECT_EQ(Settings::GetString("favorites", "none"), "none") << c.what;
        const QString notice = Settings::TakeRecoveryNotice();
        const QString kept = QDir::toNativeSeparators(SettingsFolder() + "/settings.json.bad");
        EXPECT_TRUE(notice.contains("The old file was kept as " + kept + ".")) << c.what << ": " << notice.toStdString();
        EXPECT_EQ(Settings::TakeRecoveryNotice(), QString()) << c.what; // told once
        // The first save writes a fresh file; the user's file stays as it was.
        Settings::SetString("lastTool", "Base64");
        Settings::Save();
        EXPECT_EQ(QJsonDocument::fromJson(ReadSettingsFile()).object().value("lastTool").toString(), "Base64") << c.what;
        EXPECT_EQ(ReadFile(SettingsFolder() + "/settings.json.bad"), c.bytes) << c.what;
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(SettingsFolder() + "/settings.json.bad").constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << c.what;
    }

    // A link to a settings file that is not there yet is no unreadable
    // file: the first save creates its target.
    QDir(SettingsFolder()).removeRecursively();
    Settings::ResetForTesting();
    QDir().mkpath(SettingsFolder());
    ASSERT_TRUE(QFile::link(SettingsFolder() + "/dotfiles.json", SettingsFolder() + "/settings.json"));
    EXPECT_EQ(Settings::GetString("favorites", "none"), "none");
    EXPECT_EQ(Settings::TakeRecoveryNotice(), QString());
    Settings::SetString("favorites", "A");
    Settings::Save();
    EXPECT_TRUE(QFileInfo(SettingsFolder() + "/settings.json").isSymLink());
    EXPECT_TRUE(ReadFile(SettingsFolder() + "/dotfiles.json").contains("\"favorites\": \"A\""));

    // Nesting the reader takes is kept, not moved.
    QDir(SettingsFolder()).removeRecursively();
    Settings::ResetForTesting();
    WriteSettingsFile(Nested(100));
    EXPECT_EQ(Settings::GetString("favorites", "none"), "A|B");
    EXPECT_EQ(Settings::TakeRecoveryNotice(), QString());
}

TEST_F(ShellTest, AnEarlierKeptSettingsFileIsNeverOverwritten)
{
    const QByteArray first = "{\"favorites\": \"first\",";
    const QByteArray second = "{\"favorites\": \"second\",";
    const QByteArray third = "{\"favorites\": \"third\",";
    for (const QByteArray& bad : {first, second, third}) {
        Settings::ResetForTesting();
        WriteSettingsFile(bad);
        Settings::EnsureLoaded();
    }
    EXPECT_TRUE(Settings::TakeRecoveryNotice().contains(QDir::toNativeSeparators(SettingsFolder() + "/settings.json.bad-3")));
    EXPECT_EQ(ReadFile(SettingsFolder() + "/settings.json.bad"), first);
    EXPECT_EQ(ReadFile(SettingsFolder() + "/settings.json.bad-2"), second);
    EXPECT_EQ(ReadFile(SettingsFolder() + "/settings.json.bad-3"), third);
    // An empty file holds nothing to keep.
    Settings::ResetForTesting();
    WriteSettingsFile("  \n");
    Settings::EnsureLoaded();
    EXPECT_EQ(Settings::TakeRecoveryNotice(), QString());
    EXPECT_EQ(SettingsEntries(), QStringList({"settings.json", "settings.json.bad", "settings.json.bad-2", "settings.json.bad-3"}));
}

TEST_F(ShellTest, OpeningTellsWhereTheUnreadableSettingsWereKept)
{
    WriteSettingsFile("{\"favorites\": \"A|B\",");
    App app;
    app.Event_Opening();
    ASSERT_EQ(dialogs.messages, QStringList({"Gearloft could not read its settings."}));
    EXPECT_TRUE(dialogs.explanations[0].contains(QDir::toNativeSeparators(SettingsFolder() + "/settings.json.bad")));
    // Undo the separator for later tests in this process.
    QMenu* file = MainMenuBar::Instance().FileMenu();
    file->removeAction(file->actions().at(1));
    delete MainWindow::Existing();
}

TEST_F(ShellTest, ASettingsSaveThatFailsPartWayKeepsTheOldFile)
{
    Settings::SetString("favorites", "A|B");
    Settings::Save();
    const QByteArray old = ReadSettingsFile();
    ASSERT_TRUE(old.contains("A|B"));
    Settings::SetString("restHistory", QString(10 * 1024, QLatin1Char('h')));
    {
        FileSizeLimit limit(4096);
        Settings::Save();
        Settings::WaitForSaves();
    }
    EXPECT_EQ(Settings::LastSaveError(), qt_error_string(EFBIG));
    EXPECT_EQ(ReadSettingsFile(), old);
    EXPECT_EQ(SettingsEntries(), QStringList({"settings.json"}));
    // The next start still has every setting.
    Settings::ResetForTesting();
    EXPECT_EQ(Settings::GetString("favorites", ""), "A|B");
}

TEST_F(ShellTest, SettingsAreWrittenForTheUserOnly)
{
    WriteSettingsFile(R"({"favorites": "A"})");
    ASSERT_EQ(::chmod(QFile::encodeName(SettingsFolder() + "/settings.json").constData(), 0644), 0);
    Settings::SetString("restHistory", "[]");
    Settings::Save();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(SettingsFolder() + "/settings.json").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QDir(SettingsFolder()).removeRecursively();
    Settings::ResetForTesting();
    Settings::SetInteger("windowLeft", 1);
    Settings::Save();
    ASSERT_EQ(::stat(QFile::encodeName(SettingsFolder() + "/settings.json").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ShellTest, SavesWriteTheSameTextAsBeforeAndKeepBigUnknownMembers)
{
    // The text is what QJsonDocument writes for the whole object.
    const QByteArray original = R"({"zeta": {"a": [1, 2.5, null, {"b": "c"}]}, "flag": true,
        "\u00e9t\u00e9": "summer", "Upper": 3, "windowTop": 12, "empty": {}, "list": []})";
    WriteSettingsFile(original);
    Settings::SetInteger("windowTop", 13);
    Settings::SetString("lastTool", QString::fromUtf8("JSON \xE2\x99\xA5"));
    Settings::Save();
    QJsonObject expected = QJsonDocument::fromJson(original).object();
    expected.insert("windowTop", 13);
    expected.insert("lastTool", QString::fromUtf8("JSON \xE2\x99\xA5"));
    EXPECT_EQ(ReadSettingsFile(), QJsonDocument(expected).toJson(QJsonDocument::Indented));
    Settings::ResetForTesting();
    QDir(SettingsFolder()).removeRecursively();
    Settings::Save();
    EXPECT_EQ(ReadSettingsFile(), QJsonDocument(QJsonObject()).toJson(QJsonDocument::Indented));

    // A big member the program does not use goes to the background writer
    // and arrives whole, with the later changes, in the order of the saves.
    Settings::ResetForTesting();
    const QString big(3 * 1024 * 1024, QLatin1Char('b'));
    QJsonObject withBig{{"unknownBig", big}, {"nested", QJsonObject{{"big", big}}}, {"windowLeft", 1}};
    WriteSettingsFile(QJsonDocument(withBig).toJson(QJsonDocument::Indented));
    for (int left = 2; left <= 4; ++left) {
        Settings::SetInteger("windowLeft", left);
        Settings::Save();
        QCoreApplication::processEvents(); // texts the writer made come back
    }
    Settings::WaitForSaves();
    withBig.insert("windowLeft", 4);
    EXPECT_EQ(ReadSettingsFile(), QJsonDocument(withBig).toJson(QJsonDocument::Indented));
    EXPECT_EQ(Settings::LastSaveError(), QString());
}

TEST_F(ShellTest, ASaveKeepsWhatAnotherCopyWroteMeanwhile)
{
    WriteSettingsFile(R"({"favorites": "Base64", "lastTool": "Base64", "caseStyle": 2})");
    EXPECT_EQ(Settings::GetString("lastTool", ""), "Base64"); // this copy has read the file
    // Another copy adds a favourite, keeps a request in its history, drops a
    // key and quits.
    const QByteArray other = R"({"favorites": "Base64|Hash Generator", "lastTool": "Base64",
        "restHistory": "[{\"url\": \"http://localhost/\"}]"})";
    QString error;
    ASSERT_TRUE(Gearloft::WriteFileWhole(SettingsFolder() + "/settings.json", other, &error)) << error.toStdString();
    // Then this copy changes one key and quits.
    Settings::SetString("lastTool", "JSON Formatter");
    Settings::Save();
    Settings::WaitForSaves();
    const QJsonObject saved = QJsonDocument::fromJson(ReadSettingsFile()).object();
    EXPECT_EQ(saved.value("favorites").toString(), "Base64|Hash Generator");
    EXPECT_EQ(saved.value("restHistory").toString(), "[{\"url\": \"http://localhost/\"}]");
    EXPECT_EQ(saved.value("lastTool").toString(), "JSON Formatter");
    EXPECT_FALSE(saved.contains("caseStyle"));
    // This copy reads them too from now on.
    EXPECT_EQ(Settings::GetString("favorites", ""), "Base64|Hash Generator");
    EXPECT_EQ(Settings::GetInteger("caseStyle", -1), -1);
    EXPECT_EQ(Settings::GetString("lastTool", ""), "JSON Formatter");
}

TEST_F(ShellTest, AFailedSettingsSaveIsToldOnceWithItsReason)
{
    App app;
    app.Event_Opening();
    ASSERT_TRUE(dialogs.messages.isEmpty());
    const QString file = QDir::toNativeSeparators(SettingsFolder() + "/settings.json");
    Settings::SetString("favorites", "Base64");
    {
        // A full disk: no save gets past its first bytes.
        FileSizeLimit limit(8);
        Settings::Save();
        for (int i = 0; i < 1000 && dialogs.messages.isEmpty(); ++i) {
            Settings::WaitForSaves();
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(dialogs.messages, QStringList({"Gearloft could not save its settings."}));
        EXPECT_TRUE(dialogs.explanations[0].contains(file + " (" + qt_error_string(EFBIG) + ")")) << dialogs.explanations[0].toStdString();
        // Later failures are not told again, but the last one at quitting is.
        Settings::SetString("lastTool", "Base64");
        Settings::Save();
        Settings::WaitForSaves();
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs.messages.size(), 1);
        app.Event_Closing();
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_TRUE(dialogs.explanations[1].contains(file + " (" + qt_error_string(EFBIG) + ")")) << dialogs.explanations[1].toStdString();
    // The changes were kept and go with the next save that works.
    Settings::Save();
    Settings::WaitForSaves();
    const QJsonObject saved = QJsonDocument::fromJson(ReadSettingsFile()).object();
    EXPECT_EQ(saved.value("favorites").toString(), "Base64");
    EXPECT_EQ(saved.value("lastTool").toString(), "Base64");
    QMenu* menu = MainMenuBar::Instance().FileMenu();
    menu->removeAction(menu->actions().at(1));
    delete MainWindow::Existing();
}

TEST_F(ShellTest, ASettingsSaveThatFailsAtQuittingIsTold)
{
    const QString file = SettingsFolder() + "/settings.json";
    struct Case {
        const char* what;
        std::function<void()> make;
        QString reason;
        bool needsUser;
    };
    std::unique_ptr<FileSizeLimit> limit;
    const Case cases[] = {
        {"full disk", [&] { limit = std::make_unique<FileSizeLimit>(8); }, qt_error_string(EFBIG), false},
        {"read-only file", [&] { ::chmod(QFile::encodeName(file).constData(), 0444); }, "it is read-only", false},
        // Root may write in any folder.
        {"read-only folder", [&] { ::chmod(QFile::encodeName(SettingsFolder()).constData(), 0555); }, qt_error_string(EACCES), true},
    };
    for (const Case& c : cases) {
        if (c.needsUser && ::geteuid() == 0)
            continue;
        ::chmod(QFile::encodeName(SettingsFolder()).constData(), 0700);
        QDir(SettingsFolder()).removeRecursively();
        Settings::ResetForTesting();
        dialogs.messages.clear();
        dialogs.explanations.clear();
        WriteSettingsFile(R"({"favorites": "Base64"})");
        Settings::SetString("lastTool", "Base64");
        c.make();
        {
            App app;
            app.Event_Closing();
        }
        limit.reset();
        ::chmod(QFile::encodeName(SettingsFolder()).constData(), 0700);
        ASSERT_EQ(dialogs.messages, QStringList({"Gearloft could not save its settings."})) << c.what;
        EXPECT_TRUE(dialogs.explanations[0].contains(QDir::toNativeSeparators(file) + " (" + c.reason + ")"))
            << c.what << ": " << dialogs.explanations[0].toStdString();
        EXPECT_EQ(QJsonDocument::fromJson(ReadSettingsFile()).object().value("favorites").toString(), "Base64") << c.what;
    }
}

TEST_F(ShellTest, TemporaryFilesOfAKilledSaveAreRemovedAtStart)
{
    WriteSettingsFile(R"({"favorites": "A"})");
    auto put = [](const QString& name, qint64 size) {
        QFile f(SettingsFolder() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
    };
    put(".settings.json.0badc0de.tmp", 4 * 1024 * 1024);
    put(".settings.json.12345678.tmp", 10);
    // Not left by a settings save: kept.
    put(".settings.json.tmp", 1);
    put(".settings.json.0badc0de.tmp.old", 1);
    put(".notes.json.0badc0de.tmp", 1);
    put("settings.json.0badc0de.tmp", 1);
    const QStringList others({".notes.json.0badc0de.tmp", ".settings.json.0badc0de.tmp.old", ".settings.json.tmp",
                              "settings.json", "settings.json.0badc0de.tmp"});

    // While another copy saves (it holds the folder's lock) its file stays.
    {
        const int folder = ::open(QFile::encodeName(SettingsFolder()).constData(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(folder, 0);
        ASSERT_EQ(::flock(folder, LOCK_EX), 0);
        Settings::EnsureLoaded();
        ::close(folder);
        EXPECT_EQ(SettingsEntries().size(), others.size() + 2);
    }
    Settings::ResetForTesting();
    Settings::EnsureLoaded();
    EXPECT_EQ(SettingsEntries(), others);
    EXPECT_EQ(Settings::GetString("favorites", ""), "A");
}

TEST_F(ShellTest, TwoCopiesOnOneFileKeepEachOthersSettings)
{
    const QString path = SettingsFolder() + "/settings.json";
    WriteSettingsFile(R"({"favorites": "Base64", "caseStyle": 2, "old": 1})");
    auto saved = [this] { return QJsonDocument::fromJson(ReadSettingsFile()).object(); };
    Settings::Store b(path); // started first
    b.EnsureLoaded();
    Settings::Store a(path);
    a.EnsureLoaded();

    // A adds a favourite and a history too big to be written at once (its
    // writer saves it), and quits.
    const QString history = "[\"" + QString(128 * 1024, QLatin1Char('h')) + "\"]";
    a.SetString("favorites", "Base64|Hash Generator");
    a.SetString("restHistory", history);
    a.Save();
    a.WaitForSaves();
    // B changes a key, removes one, and quits.
    b.SetInteger("windowLeft", 40);
    b.Remove("old");
    b.Save();
    b.WaitForSaves();
    QJsonObject file = saved();
    EXPECT_EQ(file.value("favorites").toString(), "Base64|Hash Generator");
    EXPECT_EQ(file.value("restHistory").toString(), history);
    EXPECT_EQ(file.value("windowLeft").toInteger(), 40);
    EXPECT_EQ(file.value("caseStyle").toInteger(), 2);
    EXPECT_FALSE(file.contains("old"));
    EXPECT_EQ(b.GetString("favorites", ""), "Base64|Hash Generator");
    EXPECT_EQ(b.LastSaveError(), QString());

    // A key both change goes as the later save has it; what B removed stays
    // removed when A, which still had it, saves again.
    a.SetInteger("caseStyle", 3);
    b.SetInteger("caseStyle", 4);
    b.Save();
    a.Save();
    a.WaitForSaves();
    b.WaitForSaves();
    file = saved();
    EXPECT_EQ(file.value("caseStyle").toInteger(), 3);
    EXPECT_EQ(file.value("windowLeft").toInteger(), 40);
    EXPECT_EQ(file.value("restHistory").toString(), history);
    EXPECT_FALSE(file.contains("old"));
    EXPECT_EQ(a.GetInteger("windowLeft", 0), 40);
    EXPECT_EQ(a.GetInteger("old", -1), -1);

    // A change B makes after asking for a save is not undone by what that
    // save read (the save waits while a third copy holds the folder).
    a.SetString("lastTool", "Base64");
    a.Save();
    a.WaitForSaves();
    const int folder = ::open(QFile::encodeName(SettingsFolder()).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, LOCK_EX), 0);
    b.SetString("sqlCase", "x");
    b.Save();
    b.SetString("lastTool", "JSON Formatter");
    ::close(folder);
    b.WaitForSaves();
    EXPECT_EQ(b.GetString("lastTool", ""), "JSON Formatter");
    b.Save();
    b.WaitForSaves();
    EXPECT_EQ(saved().value("lastTool").toString(), "JSON Formatter");
    EXPECT_EQ(SettingsEntries(), QStringList({"settings.json"}));
}

TEST_F(ShellTest, AFileThatAnotherCopyLeftUnreadableIsKeptWhenSaving)
{
    WriteSettingsFile(R"({"favorites": "Base64"})");
    Settings::SetString("lastTool", "Base64");
    Settings::Save();
    Settings::WaitForSaves();
    WriteSettingsFile(R"({"favorites": "Base64|Hash Gen)");
    Settings::SetInteger("windowLeft", 3);
    Settings::Save();
    Settings::WaitForSaves();
    EXPECT_EQ(ReadFile(SettingsFolder() + "/settings.json.bad"), QByteArray(R"({"favorites": "Base64|Hash Gen)"));
    const QJsonObject file = QJsonDocument::fromJson(ReadSettingsFile()).object();
    EXPECT_EQ(file.value("favorites").toString(), "Base64");
    EXPECT_EQ(file.value("windowLeft").toInteger(), 3);
    EXPECT_TRUE(Settings::TakeRecoveryNotice().contains(QDir::toNativeSeparators(SettingsFolder() + "/settings.json.bad")));
}

TEST_F(ShellTest, ASaveNeverGoesPastAnotherCopysLock)
{
    const QString path = SettingsFolder() + "/settings.json";
    WriteSettingsFile(R"({"favorites": "Base64"})");
    Settings::Store t(path);
    t.EnsureLoaded();
    // Copy S holds the folder while it writes, longer than T waits.
    const int folder = ::open(QFile::encodeName(SettingsFolder()).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, LOCK_EX), 0);
    t.SetLockWait(0);
    t.SetString("lastTool", "JSON Formatter");
    t.Save();
    t.WaitForSaves();
    // Nothing written, and the save is not told as done.
    EXPECT_EQ(ReadSettingsFile(), QByteArray(R"({"favorites": "Base64"})"));
    EXPECT_EQ(t.LastSaveError(), "another running copy of Gearloft kept the settings folder locked");
    EXPECT_TRUE(t.TakeSaveFailureNotice().contains("kept the settings folder locked"));
    EXPECT_EQ(SettingsEntries(), QStringList({"settings.json"}));
    // S renames its merge into place and lets go.
    QString error;
    ASSERT_TRUE(Gearloft::WriteFileWhole(path, R"({"favorites": "Base64|Hash Generator"})", &error)) << error.toStdString();
    ::close(folder);
    // T's change goes with its next save, over S's file.
    t.Save();
    t.WaitForSaves();
    EXPECT_EQ(t.LastSaveError(), QString());
    const QJsonObject file = QJsonDocument::fromJson(ReadSettingsFile()).object();
    EXPECT_EQ(file.value("favorites").toString(), "Base64|Hash Generator");
    EXPECT_EQ(file.value("lastTool").toString(), "JSON Formatter");
    EXPECT_EQ(t.GetString("favorites", ""), "Base64|Hash Generator");
}

TEST_F(ShellTest, TemporaryFilesBesideALinkedSettingsFileAreRemovedAtStart)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString target = elsewhere.filePath("target.json");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"favorites": "A"})");
    }
    QDir().mkpath(SettingsFolder());
    ASSERT_TRUE(QFile::link(target, SettingsFolder() + "/settings.json"));
    auto put = [](const QString& path, qint64 size) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
    };
    put(elsewhere.filePath(".target.json.0badc0de.tmp"), 4 * 1024 * 1024);
    put(SettingsFolder() + "/.settings.json.12345678.tmp", 10);
    // Not left by a settings save: kept.
    put(elsewhere.filePath(".target.json.tmp"), 1);
    put(elsewhere.filePath(".other.json.0badc0de.tmp"), 1);
    put(elsewhere.filePath(".settings.json.0badc0de.tmp"), 1);
    const QStringList others({".other.json.0badc0de.tmp", ".settings.json.0badc0de.tmp", ".target.json.tmp", "target.json"});
    auto entries = [&] {
        return EntriesOf(elsewhere.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    };

    // While another copy saves (it holds the folder it writes in, the
    // target's) its file stays.
    {
        const int folder = ::open(QFile::encodeName(elsewhere.path()).constData(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(folder, 0);
        ASSERT_EQ(::flock(folder, LOCK_EX), 0);
        Settings::EnsureLoaded();
        ::close(folder);
        EXPECT_EQ(entries().size(), others.size() + 1);
    }
    Settings::ResetForTesting();
    Settings::EnsureLoaded();
    EXPECT_EQ(entries(), others);
    EXPECT_EQ(SettingsEntries(), QStringList({"settings.json"}));
    EXPECT_EQ(Settings::GetString("favorites", ""), "A");
    // A save goes through the link and leaves nothing behind.
    Settings::SetString("favorites", "B");
    Settings::Save();
    Settings::WaitForSaves();
    EXPECT_TRUE(QFileInfo(SettingsFolder() + "/settings.json").isSymLink());
    EXPECT_EQ(entries(), others);
}

namespace {
// Holds a folder's lock as another running copy does while it saves.
class HeldFolder {
public:
    explicit HeldFolder(const QString& folder)
        : mFd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        mHeld = mFd >= 0 && ::flock(mFd, LOCK_EX) == 0;
    }
    ~HeldFolder() { Release(); }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    bool Held() const { return mHeld; }
    void Release()
    {
        if (mFd >= 0)
            ::close(mFd);
        mFd = -1;
    }

private:
    int mFd = -1;
    bool mHeld = false;
};

const QString kLocked = QStringLiteral("another running copy of Gearloft kept the settings folder locked");
} // namespace

// Failures are told once per run, but a quit save that fails loses the
// changes since the last good save: it is told whatever was told before.
TEST_F(ShellTest, AFailedQuitSaveIsToldAfterAnEarlierFailureWasTold)
{
    const QString file = QDir::toNativeSeparators(SettingsFolder() + "/settings.json");
    App app;
    app.Event_Opening();
    Settings::SetLockWait(0);
    Settings::SetString("favorites", "Base64");
    {
        FileSizeLimit limit(8);
        Settings::Save();
        Settings::WaitForSaves();
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(dialogs.messages, QStringList({"Gearloft could not save its settings."}));
    Settings::Save();
    ASSERT_EQ(Settings::LastSaveError(), QString());
    ASSERT_TRUE(ReadSettingsFile().contains("Base64"));

    // At quitting another copy holds the folder past the wait (or was
    // stopped while holding it).
    Settings::SetString("lastTool", "JSON Formatter");
    HeldFolder other(SettingsFolder());
    ASSERT_TRUE(other.Held());
    app.Event_Closing();
    ASSERT_EQ(dialogs.messages, QStringList({"Gearloft could not save its settings.", "Gearloft could not save its settings."}));
    EXPECT_TRUE(dialogs.explanations[1].contains(file + " (" + kLocked + ")")) << dialogs.explanations[1].toStdString();
    EXPECT_FALSE(ReadSettingsFile().contains("lastTool"));
    // Told once, not again from the event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.messages.size(), 2);
    QMenu* menu = MainMenuBar::Instance().FileMenu();
    menu->removeAction(menu->actions().at(1));
    delete MainWindow::Existing();
}

// Configuration folders whose settings.json are links to one file (directly,
// through another link, or to a file not there yet) lock the folder of that
// file, where their saves write, so they exclude each other.
TEST_F(ShellTest, SavesThroughLinksLockTheFolderOfTheFileTheLinksName)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString shared = root.filePath("shared");
    const QString target = shared + "/settings.json";
    const QByteArray original = R"({"favorites": "Base64"})";
    ASSERT_TRUE(QDir().mkpath(shared));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    struct Case {
        const char* folder;
        QString linksTo;
        QString writes;
    };
    const Case cases[] = {
        {"a", "../shared/settings.json", target},
        {"b", target, target},
        {"c", root.filePath("b/settings.json"), target}, // a chain
        {"d", shared + "/new.json", shared + "/new.json"}, // dangling
    };
    std::vector<std::unique_ptr<Settings::Store>> stores;
    for (const Case& c : cases) {
        const QString folder = root.filePath(c.folder);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::link(c.linksTo, folder + "/settings.json")) << c.folder;
        stores.push_back(std::make_unique<Settings::Store>(folder + "/settings.json"));
        stores.back()->SetLockWait(0);
        stores.back()->EnsureLoaded();
    }
    auto sharedEntries = [&] { return EntriesOf(shared, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); };

    // Another copy writes the shared file: no save goes past its lock.
    HeldFolder other(shared);
    ASSERT_TRUE(other.Held());
    for (size_t i = 0; i < stores.size(); ++i) {
        stores[i]->SetString(QStringLiteral("key-") + cases[i].folder, "x");
        stores[i]->Save();
        EXPECT_EQ(stores[i]->LastSaveError(), kLocked) << cases[i].folder;
    }
    EXPECT_EQ(ReadFile(target), original);
    EXPECT_EQ(sharedEntries(), QStringList({"settings.json"}));

    // Once it lets go, each save goes over the others' and every key is kept.
    other.Release();
    for (size_t i = 0; i < stores.size(); ++i) {
        stores[i]->Save();
        EXPECT_EQ(stores[i]->LastSaveError(), QString()) << cases[i].folder;
    }
    const QJsonObject file = QJsonDocument::fromJson(ReadFile(target)).object();
    EXPECT_EQ(file.keys(), QStringList({"favorites", "key-a", "key-b", "key-c"}));
    EXPECT_EQ(QJsonDocument::fromJson(ReadFile(shared + "/new.json")).object().keys(), QStringList({"key-d"}));
    for (const Case& c : cases)
        EXPECT_TRUE(QJsonDocument::fromJson(ReadFile(c.writes)).object().contains(QStringLiteral("key-") + c.folder)) << c.folder;
    for (const Case& c : cases)
        EXPECT_TRUE(QFileInfo(root.filePath(c.folder) + "/settings.json").isSymLink()) << c.folder;

    // A shared file left unreadable is kept aside where it is, at a save and
    // at a start, and the links keep leading to the new one.
    const QByteArray broken = R"({"favorites": "Base64|Hash Gen)";
    for (const QString& name : QStringList({"settings.json.bad", "settings.json.bad-2"})) {
        ASSERT_TRUE(Gearloft::WriteFileWhole(target, broken, nullptr));
        if (name.endsWith("bad")) {
            stores[0]->SetInteger("windowLeft", 3);
            stores[0]->Save();
            EXPECT_EQ(stores[0]->LastSaveError(), QString());
            EXPECT_TRUE(stores[0]->TakeRecoveryNotice().contains(QDir::toNativeSeparators(shared + "/" + name)));
            EXPECT_EQ(QJsonDocument::fromJson(ReadFile(target)).object().value("windowLeft").toInteger(), 3);
        } else {
            Settings::Store fresh(root.filePath("b/settings.json"));
            EXPECT_EQ(fresh.GetString("favorites", "none"), "none");
            EXPECT_TRUE(fresh.TakeRecoveryNotice().contains(QDir::toNativeSeparators(shared + "/" + name)));
        }
        EXPECT_EQ(ReadFile(shared + "/" + name), broken) << name.toStdString();
        EXPECT_TRUE(QFileInfo(root.filePath("a/settings.json")).isSymLink());
        EXPECT_TRUE(QFileInfo(root.filePath("b/settings.json")).isSymLink());
    }
}

// A settings file behind a link in a linked folder: the link's text leads
// from the folder the system reaches, so saves write, lock and set aside the
// file the store reads, and what is told as saved is there at the next start.
TEST_F(ShellTest, ASettingsFileBehindLinksInLinkedFoldersIsTheOneWritten)
{
    struct Case {
        const char* what;
        QByteArray file; // empty: the link's file is not there yet
    };
    const Case cases[] = {
        {"an existing file", R"({"favorites": "Base64"})"},
        {"a file not there yet", QByteArray()},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString work = QFileInfo(root.path()).canonicalFilePath() + "/work";
        const QString home = QFileInfo(root.path()).canonicalFilePath() + "/home";
        ASSERT_TRUE(QDir().mkpath(work + "/proj"));
        ASSERT_TRUE(QDir().mkpath(home));
        ASSERT_TRUE(QFile::link("../work/proj", home + "/proj"));
        ASSERT_TRUE(QFile::link("../settings.json", work + "/proj/settings.json"));
        if (!c.file.isEmpty())
            ASSERT_TRUE(Gearloft::WriteFileWhole(work + "/settings.json", c.file, nullptr));
        const QString path = home + "/proj/settings.json";
        auto entries = [](const QString& folder) {
            return EntriesOf(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        };
        const QStringList workEntries = c.file.isEmpty() ? QStringList({"proj"}) : QStringList({"proj", "settings.json"});

        Settings::Store s(path);
        s.SetLockWait(0);
        EXPECT_EQ(s.GetString("favorites", "none"), c.file.isEmpty() ? "none" : "Base64") << c.what;
        {
            // While another copy saves in the folder of the file, nothing is written.
            HeldFolder other(work);
            ASSERT_TRUE(other.Held());
            s.SetString("lastTool", "JSON Formatter");
            s.Save();
            EXPECT_EQ(s.LastSaveError(), kLocked) << c.what;
            EXPECT_EQ(entries(work), workEntries) << c.what;
        }
        s.Save();
        EXPECT_EQ(s.LastSaveError(), QString()) << c.what;
        EXPECT_EQ(entries(home), QStringList({"proj"})) << c.what;
        EXPECT_EQ(entries(work), QStringList({"proj", "settings.json"})) << c.what;
        EXPECT_TRUE(QFileInfo(home + "/proj").isSymLink()) << c.what;
        EXPECT_TRUE(QFileInfo(work + "/proj/settings.json").isSymLink()) << c.what;
        {
            Settings::Store fresh(path);
            EXPECT_EQ(fresh.GetString("lastTool", "none"), "JSON Formatter") << c.what;
            EXPECT_EQ(fresh.GetString("favorites", "none"), c.file.isEmpty() ? "none" : "Base64") << c.what;
        }

        // Left unreadable, the file is set aside beside itself; the links stay.
        const QByteArray broken = R"({"favorites": "Base64|Hash Gen)";
        ASSERT_TRUE(Gearloft::WriteFileWhole(work + "/settings.json", broken, nullptr));
        {
            Settings::Store fresh(path);
            EXPECT_EQ(fresh.GetString("lastTool", "none"), "none") << c.what;
            EXPECT_TRUE(fresh.TakeRecoveryNotice().contains(QDir::toNativeSeparators(work + "/settings.json.bad"))) << c.what;
            fresh.SetString("lastTool", "Base64");
            fresh.Save();
            EXPECT_EQ(fresh.LastSaveError(), QString()) << c.what;
        }
        EXPECT_EQ(ReadFile(work + "/settings.json.bad"), broken) << c.what;
        EXPECT_EQ(entries(home), QStringList({"proj"})) << c.what;
        EXPECT_TRUE(QFileInfo(work + "/proj/settings.json").isSymLink()) << c.what;
        Settings::Store again(path);
        EXPECT_EQ(again.GetString("lastTool", "none"), "Base64") << c.what;
    }
}

// A quit save that cannot even be tried (the unreadable file could not be
// kept aside, so it is never written over) is told when it loses changes.
TEST_F(ShellTest, AQuitSaveThatCannotBeTriedIsToldWhenItLosesChanges)
{
    const QString path = SettingsFolder() + "/settings.json";
    WriteSettingsFile("{\"favorites\": \"A|B\",");
    for (int n = 1; n <= 1000; ++n) {
        QFile f(path + (n == 1 ? QStringLiteral(".bad") : QStringLiteral(".bad-%1").arg(n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Settings::Store s(path);
    s.EnsureLoaded();
    ASSERT_TRUE(s.TakeRecoveryNotice().contains("will not be saved"));
    EXPECT_EQ(s.SaveBeforeQuitting(), QString());
    s.SetString("lastTool", "Base64");
    EXPECT_TRUE(s.SaveBeforeQuitting().contains(QDir::toNativeSeparators(path) + " (the settings file could not be read and was left as it is)"));
    EXPECT_EQ(ReadSettingsFile(), QByteArray("{\"favorites\": \"A|B\","));
}

namespace {
// The stamp a copy judges the file by: inode, size and modification time.
struct stat StatOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Rewrites the file in place: its inode stays.
void WriteInto(const QString& path, const QByteArray& text)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, text.constData(), size_t(text.size()), 0), ssize_t(text.size()));
    ASSERT_EQ(::ftruncate(fd, text.size()), 0);
    ::close(fd);
}

// Gives the file at `path` the times of `seen`, as a file system with
// coarse times does for two writes within one tick.
void SetTimes(const QString& path, const struct stat& seen)
{
    const struct timespec times[2] = {seen.st_atim, seen.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}
} // namespace

// Another copy writes the file with the same size within one tick of the
// time this copy last saw: the stamp (inode, size, time) is the same, yet
// the text is not. The save of this copy takes the other's change first,
// so every change told as saved stays; as for the file rewritten in place,
// so for one replaced by a rename whose new file got the old inode.
TEST_F(ShellTest, ChangesOfAnotherCopyWithinOneTickAreKept)
{
    enum How { InPlace, RenamedOntoTheOldInode };
    struct Case {
        const char* what;
        How how;
        qsizetype history; // a big history goes to the background writer
    };
    const Case cases[] = {
        {"rewritten in place", InPlace, 10},
        {"rewritten in place, saved in the background", InPlace, 2 * 1024 * 1024},
        {"replaced by a rename onto the old inode", RenamedOntoTheOldInode, 10},
        {"replaced by a rename onto the old inode, saved in the background", RenamedOntoTheOldInode, 2 * 1024 * 1024},
    };
    const QString path = SettingsFolder() + "/settings.json";
    for (const Case& c : cases) {
        QDir(SettingsFolder()).removeRecursively();
        const QString history = QString(c.history, QLatin1Char('h'));
        {
            Settings::Store first(path);
            first.SetInteger("caseStyle", 1);
            first.SetInteger("windowLeft", 1);
            first.SetString("restHistory", history);
            first.Save();
        }
        Settings::Store a(path);
        a.EnsureLoaded();
        Settings::Store b(path);
        b.EnsureLoaded();
        const struct stat seen = StatOf(path);
        const QString kept = SettingsFolder() + "/kept";

        // A changes one key to a value of the same length.
        if (c.how == InPlace) {
            // As a copy that may write but not own the file saves it.
            WriteInto(path, ReadFile(path).replace("\"caseStyle\": 1", "\"caseStyle\": 2"));
            a.SetInteger("caseStyle", 2); // told as saved by the write above
        } else {
            // The old inode is moved aside, and a copy of its text saved
            // over; the old inode is given A's new text once A renamed it
            // into place. (It is not held under a second name: a settings
            // file that has another name is never written.)
            ASSERT_EQ(::rename(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()), 0);
            ASSERT_TRUE(PutWithMode(path, ReadFile(kept), 0600)) << c.what;
            a.SetInteger("caseStyle", 2);
            a.Save();
            ASSERT_EQ(a.LastSaveError(), QString()) << c.what;
            ASSERT_NE(StatOf(path).st_ino, seen.st_ino) << c.what;
            WriteInto(kept, ReadFile(path));
            ASSERT_EQ(::rename(QFile::encodeName(kept).constData(), QFile::encodeName(path).constData()), 0);
        }
        SetTimes(path, seen);
        const struct stat now = StatOf(path);
        ASSERT_EQ(now.st_ino, seen.st_ino) << c.what;
        ASSERT_EQ(now.st_size, seen.st_size) << c.what;
        ASSERT_EQ(now.st_mtim.tv_sec, seen.st_mtim.tv_sec) << c.what;
        ASSERT_EQ(now.st_mtim.tv_nsec, seen.st_mtim.tv_nsec) << c.what;
        ASSERT_TRUE(ReadFile(path).contains("\"caseStyle\": 2")) << c.what;

        // B, which still has A's key as it was, changes another one.
        b.SetInteger("windowLeft", 3);
        b.Save();
        EXPECT_EQ(b.LastSaveError(), QString()) << c.what;
        const QJsonObject file = QJsonDocument::fromJson(ReadFile(path)).object();
        EXPECT_EQ(file.value("caseStyle").toInteger(), 2) << c.what;
        EXPECT_EQ(file.value("windowLeft").toInteger(), 3) << c.what;
        EXPECT_EQ(file.value("restHistory").toString().size(), history.size()) << c.what;
        EXPECT_EQ(b.GetInteger("caseStyle", 0), 2) << c.what;

        // And A, whose view is now behind B's, saves again: both stay.
        a.SetInteger("sqlIndent", 1);
        a.Save();
        EXPECT_EQ(a.LastSaveError(), QString()) << c.what;
        Settings::Store fresh(path);
        EXPECT_EQ(fresh.GetInteger("caseStyle", 0), 2) << c.what;
        EXPECT_EQ(fresh.GetInteger("windowLeft", 0), 3) << c.what;
        EXPECT_EQ(fresh.GetInteger("sqlIndent", 0), 1) << c.what;
        EXPECT_EQ(fresh.GetString("restHistory", "").size(), history.size()) << c.what;
        EXPECT_EQ(SettingsEntries(), QStringList({"settings.json"})) << c.what;
    }
}

// A settings file behind a link whose text is not UTF-8: read from that
// file and saved to it, so what is told saved is there at the next start.
TEST_F(ShellTest, SettingsBehindALinkWithANonUtf8NameAreSavedThere)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QByteArray folder = QFile::encodeName(root.path()) + '/';
    const QByteArray real = "r\xe9" "al.json";
    {
        const int fd = ::open((folder + real).constData(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "{\"theme\": \"dark\"}\n", 18), 18);
        ::close(fd);
    }
    ASSERT_EQ(::symlink(real.constData(), (folder + "settings.json").constData()), 0);
    const QString path = root.filePath("settings.json");
    {
        Settings::Store s(path);
        EXPECT_EQ(s.GetString("theme", "none"), "dark");
        s.SetString("lastTool", "Base64");
        s.Save();
        EXPECT_EQ(s.LastSaveError(), QString());
    }
    Settings::Store again(path);
    EXPECT_EQ(again.GetString("lastTool", "none"), "Base64");
    EXPECT_EQ(again.GetString("theme", "none"), "dark");
    // No file of another name was made.
    QByteArrayList names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* e = ::readdir(dir)) {
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, QByteArrayList({real, "settings.json"}));
    // Removed by its bytes: QDir cannot name it.
    ::unlink((folder + real).constData());
    ::unlink((folder + "." + real + ".lock").constData());
}

// A settings path that leads to a folder, a pipe or a device (a link to
// ../Documents, to /dev/null to keep no settings) is not a settings file:
// it is never set aside nor replaced, nothing is saved there, and the user
// is told so at the start and when quitting loses changes.
TEST_F(ShellTest, WhatASettingsLinkNamesIsNeverSetAsideUnlessItIsARegularFile)
{
    enum Kind { LinkToFolder, LinkToPipe, LinkToDevice, Folder };
    struct Case {
        const char* what;
        Kind kind;
        const char* is;
    };
    const Case cases[] = {
        {"a link to a folder", LinkToFolder, "a folder"},
        {"a link to a pipe", LinkToPipe, "a device, a pipe or a socket"},
        {"a link to a device", LinkToDevice, "a device, a pipe or a socket"},
        {"a folder in the settings file's place", Folder, "a folder"},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir().mkpath(root.filePath("cfg")));
        const QString thing = c.kind == Folder ? root.filePath("cfg/settings.json") : root.filePath("Documents");
        const QByteArray native = QFile::encodeName(thing);
        switch (c.kind) {
        case LinkToFolder:
        case Folder: {
            ASSERT_TRUE(QDir().mkpath(thing));
            QFile letter(thing + "/letter.txt");
            ASSERT_TRUE(letter.open(QIODevice::WriteOnly));
            letter.write("mine");
            break;
        }
        case LinkToPipe:
            ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
            break;
        case LinkToDevice:
            if (::mknod(native.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                std::cout << "(no device could be made here: " << c.what << " not tried)\n";
                continue;
            }
            break;
        }
        if (c.kind != Folder)
            ASSERT_TRUE(QFile::link("../Documents", root.filePath("cfg/settings.json")));
        struct stat before {};
        ASSERT_EQ(::stat(native.constData(), &before), 0);
        const QString path = root.filePath("cfg/settings.json");

        Settings::Store s(path);
        s.EnsureLoaded();
        const QString notice = s.TakeRecoveryNotice();
        EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(path) + " is " + c.is + ", not a regular file, so settings "
                                    "cannot be saved there")) << c.what << ": " << notice.toStdString();
        s.SetString("lastTool", "Base64");
        s.Save();
        EXPECT_EQ(s.LastSaveError(), "it is not a regular file, so settings cannot be saved there") << c.what;
        EXPECT_TRUE(s.SaveBeforeQuitting().contains("cannot be saved there")) << c.what;

        struct stat after {};
        ASSERT_EQ(::stat(native.constData(), &after), 0) << c.what;
        EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.what;
        if (c.kind == LinkToFolder || c.kind == Folder)
            EXPECT_EQ(ReadFile(thing + "/letter.txt"), QByteArray("mine")) << c.what;
        const QStringList all =
            QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        EXPECT_EQ(all, c.kind == Folder ? QStringList({"cfg"}) : QStringList({"Documents", "cfg"})) << c.what;
        const QStringList cfg =
            QDir(root.filePath("cfg")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        EXPECT_EQ(cfg, QStringList({"settings.json"})) << c.what;
    }
}

namespace {
// Runs `work` in a child process as user `uid` (when root; as this user
// otherwise) and returns what it returned.
QByteArray RunInChild(uid_t uid, gid_t gid, const std::function<QByteArray()>& work)
{
    const auto become = [&] {
        return ::geteuid() != 0
            || (::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 && ::setresuid(uid, uid, uid) == 0);
    };
    return RunInChildProcess(become, work, "(could not become the user)");
}

// A settings folder `cfg` under `root` holding settings.json, that the user
// RunInChild acts as may write and enter but not list.
struct UnlistableFolder {
    QString cfg;
    QString path;
    uid_t uid;
    gid_t gid;
};

UnlistableFolder MakeUnlistableFolder(const QTemporaryDir& root)
{
    UnlistableFolder f{root.filePath("cfg"), root.filePath("cfg/settings.json"), ::geteuid() == 0 ? 65534 : ::geteuid(),
                       ::geteuid() == 0 ? 65534 : ::getegid()};
    QDir().mkpath(f.cfg);
    // The user's alone, whatever the umask.
    PutWithMode(f.path, R"({"base": 1})", 0600);
    ::chmod(QFile::encodeName(root.path()).constData(), 0755);
    if (::geteuid() == 0) {
        ::chown(QFile::encodeName(f.cfg).constData(), f.uid, f.gid);
        ::chown(QFile::encodeName(f.path).constData(), f.uid, f.gid);
    }
    ::chmod(QFile::encodeName(f.cfg).constData(), 0300);
    return f;
}

Settings::Store* gOtherCopy = nullptr;
QString gOtherCopyError = QStringLiteral("(did not save)");

// Another running copy saves its own change while this one is between
// making its new file and renaming it into place.
void OtherCopySavesMeanwhile(Gearloft::SaveStep step, const QString&)
{
    Settings::Store* other = std::exchange(gOtherCopy, nullptr);
    if (step != Gearloft::SaveStep::TemporaryCreated || !other)
        return;
    other->SetString("other", "x");
    other->Save();
    other->WaitForSaves();
    gOtherCopyError = other->LastSaveError();
}
} // namespace

// The lock works wherever the settings file can be written: in a folder its
// user may write and enter but not list (0300) as in any other. A copy that
// saves while another is between reading and renaming is held off and told,
// and its change goes with its next save: no change told saved is lost.
TEST_F(ShellTest, CopiesSavingInAFolderTheyMayNotListKeepEachOthersChanges)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const UnlistableFolder folder = MakeUnlistableFolder(root);
    const QString path = folder.path;
    const QByteArray out = RunInChild(folder.uid, folder.gid, [&] {
        // As a user the folder's mode binds (root is not bound by it).
        if (DIR* dir = ::opendir(QFile::encodeName(folder.cfg).constData())) {
            ::closedir(dir);
            return QByteArray("(the folder can be listed)");
        }
        Settings::Store a(path);
        Settings::Store b(path);
        a.EnsureLoaded();
        b.EnsureLoaded();
        a.SetLockWait(0);
        b.SetLockWait(0);
        gOtherCopy = &b;
        Gearloft::SetSaveStepWatcherForTesting(OtherCopySavesMeanwhile);
        a.SetString("mine", "x");
        a.Save();
        a.WaitForSaves();
        Gearloft::SetSaveStepWatcherForTesting(nullptr);
        auto inFile = [&](const char* key) {
            return QJsonDocument::fromJson(ReadFile(path)).object().contains(QLatin1String(key));
        };
        // Told saved means in the file.
        auto judge = [&](const QString& error, const char* key) {
            return error.isEmpty() ? QByteArray(inFile(key) ? "kept" : "LOST") : "told: " + error.toUtf8();
        };
        QByteArray result = "a: " + judge(a.LastSaveError(), "mine") + "; b: " + judge(gOtherCopyError, "other");
        b.Save();
        b.WaitForSaves();
        result += "; b again: " + judge(b.LastSaveError(), "other");
        return result + (inFile("base") && inFile("mine") ? "; all there" : "; some gone");
    });
    ::chmod(QFile::encodeName(folder.cfg).constData(), 0700);
    EXPECT_EQ(out, "a: kept; b: told: " + kLocked.toUtf8() + "; b again: kept; all there");
}

// Where no lock can be taken at all (here: the folder cannot be listed and
// the lock file's name is taken by a pipe) the settings are still saved,
// and the user is told, once, that other copies may write over them.
// A store whose folder cannot be made writes nothing: each save says so,
// never ok.
TEST_F(ShellTest, ASaveWhoseFolderCannotBeMadeIsAFailedSave)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QFile blocker(root.path() + "/cfg");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = root.path() + "/cfg/settings.json";
    Settings::Store s(path);
    s.SetString("lastTool", "Base64");
    s.Save();
    // Which folder, and why.
    const QString why = "its folder " + QDir::toNativeSeparators(root.path() + "/cfg") + " could not be made: "
        + QString::fromLocal8Bit(std::strerror(ENOTDIR));
    EXPECT_EQ(s.LastSaveError(), why);
    const QString told = s.TakeSaveFailureNotice();
    EXPECT_TRUE(told.startsWith("Gearloft could not write its settings file " + QDir::toNativeSeparators(path) + " (" + why + ")."))
        << told.toStdString();
    EXPECT_TRUE(s.SaveBeforeQuitting().contains("(" + why + ") while quitting"));

    // A link of the user's on the way that leads to a file: the folder is
    // named as the path names it, and so is the file the way leads to.
    const QString page = root.path() + "/index.html";
    ASSERT_TRUE(QFile(root.path() + "/cfg").rename(page));
    ASSERT_TRUE(QFile::link(page, root.path() + "/linked"));
    Settings::Store linked(root.path() + "/linked/Gearloft/settings.json");
    linked.SetString("lastTool", "Base64");
    linked.Save();
    EXPECT_EQ(linked.LastSaveError(), "its folder " + QDir::toNativeSeparators(root.path() + "/linked/Gearloft")
                                          + " could not be made: the way to it leads to " + QDir::toNativeSeparators(page)
                                          + ", which is not a folder");
}

TEST_F(ShellTest, ASaveWithoutALockIsTold)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const UnlistableFolder folder = MakeUnlistableFolder(root);
    const QByteArray pipe = QFile::encodeName(folder.cfg + "/.settings.json.lock");
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    ASSERT_EQ(::lchown(pipe.constData(), folder.uid, folder.gid), 0);
    const QByteArray out = RunInChild(folder.uid, folder.gid, [&] {
        Settings::Store s(folder.path);
        s.SetString("lastTool", "Base64");
        s.Save();
        QByteArray result = s.LastSaveError().isEmpty() ? "saved" : "failed: " + s.LastSaveError().toUtf8();
        result += "; told: " + s.TakeUnlockedNotice().toUtf8();
        s.SetString("lastTool", "Hash Generator");
        s.Save();
        result += "; again: " + s.TakeUnlockedNotice().toUtf8();
        return result + "; failure: " + s.TakeSaveFailureNotice().toUtf8();
    });
    ::chmod(QFile::encodeName(folder.cfg).constData(), 0700);
    EXPECT_EQ(out, "saved; told: Gearloft saved its settings file " + QFile::encodeName(folder.path)
                       + " without a lock (its lock file " + pipe
                       + " is not a regular file). Settings that other running copies of Gearloft save at the same time "
                         "may overwrite these, or be overwritten.; again: ; failure: ");
    EXPECT_EQ(QJsonDocument::fromJson(ReadFile(folder.path)).object().value("lastTool").toString(), "Hash Generator");
    struct stat st {};
    ASSERT_EQ(::lstat(pipe.constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Two users sharing one settings file in a folder of one of them that the
// other may write in (0733): neither trusts it. The other user's copy finds
// the folder another's, the owner's finds it open to others; each is told,
// and neither reads, writes or leaves a lock file there.
TEST_F(ShellTest, ASettingsFileTwoUsersShareIsTrustedByNeither)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    const QString cfg = root.filePath("cfg");
    const QString path = cfg + "/settings.json";
    const QByteArray original = R"({"base": 1})";
    ASSERT_TRUE(QDir().mkpath(cfg));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    const uid_t a = 1234, b = 65534;
    ASSERT_EQ(::chown(QFile::encodeName(cfg).constData(), b, b), 0);
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), b, b), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(cfg).constData(), 0733), 0);
    for (const uid_t user : {a, b}) {
        const QByteArray out = RunInChild(user, user, [&] {
            Settings::Store s(path);
            QByteArray result = s.GetString("base", "-").toUtf8();
            s.SetString("mine", "x");
            s.Save();
            s.WaitForSaves();
            result += "; " + s.LastSaveError().toUtf8();
            return result + (s.TakeSaveFailureNotice().contains(QDir::toNativeSeparators(path)) ? "; told" : "; not told");
        });
        const QByteArray why = user == a ? "the folder " + QFile::encodeName(cfg) + " belongs to another user (" + UserNamed(b).toUtf8() + ")"
                                         : "other users may write in the folder " + QFile::encodeName(cfg) + " (mode 0733)";
        EXPECT_EQ(out, "-; " + why + "; told") << user;
    }
    ::chmod(QFile::encodeName(cfg).constData(), 0700);
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_EQ(QDir(cfg).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList({"settings.json"}));
}

namespace {
struct PlantedCase {
    const char* what;
    bool othersFolder; // made by another user (else by the user the store runs as)
    mode_t folderMode;
    gid_t folderGroup; // 0: its maker's
    bool othersFile;
    mode_t fileMode;
    QString why; // why it is not used; empty: used as before
};
} // namespace

// A settings folder or file that another user owns, or that others may
// write, is neither read nor written: the store starts with its defaults (a
// planted feed address is not used), each save is refused with the reason,
// the user is told where and why, the changed settings last for the run,
// and nothing is left there. The settings folder sits in a shared sticky
// config folder (one pointed into /tmp), where another user may make it first.
TEST_F(ShellTest, SettingsThatAnotherUserOwnsOrMayWriteAreNeitherReadNorWritten)
{
    const bool asRoot = ::geteuid() == 0;
    const uid_t me = asRoot ? 4444 : ::geteuid();
    const gid_t myGroup = asRoot ? 4444 : ::getegid();
    const uid_t other = 65534;
    const QString belongs = "the folder %1 belongs to another user (" + UserNamed(other) + ")";
    const QString openFolder = QStringLiteral("other users may write in the folder %1 (mode %2)");
    const PlantedCase cases[] = {
        {"another user's 0777 folder and 0666 file", true, 0777, 0, true, 0666, belongs},
        {"another user's 1777 folder", true, 01777, 0, true, 0666, belongs},
        {"another user's 0755 folder", true, 0755, 0, true, 0644, belongs},
        {"another user's 0700 folder", true, 0700, 0, true, 0600, belongs},
        {"another user's file in this user's folder", false, 0700, 0, true, 0644, "it belongs to another user (" + UserNamed(other) + ")"},
        {"this user's folder, open to all", false, 0777, 0, false, 0600, openFolder.arg("%1", "0777")},
        {"this user's folder, open to another group", false, 0770, 4445, false, 0600,
         openFolder.arg("%1", "0770 gives " + GroupNamed(4445) + " rwx")},
        {"this user's file, open to all", false, 0700, 0, false, 0666, "other users may write to it (mode 0666)"},
        {"this user's 0700 folder and 0600 file", false, 0700, 0, false, 0600, QString()},
    };
    const QByteArray planted = "{\"planted\": \"x\", \"updateFeedURL\": \"http://127.0.0.1:9/planted-feed\"}\n";
    for (const PlantedCase& c : cases) {
        if (!asRoot && (c.othersFolder || c.othersFile || c.folderGroup)) {
            std::cout << "(needs root to act as other users: " << c.what << " not tried)\n";
            continue;
        }
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
        // The shared config folder the test mode of the system paths uses.
        const QString home = root.filePath("home");
        const QString config = home + "/.qttest/config";
        // The user must enter each, whatever the umask.
        ASSERT_TRUE(MakeFoldersWithMode(config, 0755));
        ASSERT_EQ(::chmod(QFile::encodeName(config).constData(), 01777), 0);
        const QString folder = config + "/Gearloft";
        const QString file = folder + "/settings.json";
        const QByteArray nativeFolder = QFile::encodeName(folder);
        const QByteArray nativeFile = QFile::encodeName(file);
        ASSERT_EQ(::mkdir(nativeFolder.constData(), 0700), 0);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(planted);
        }
        if (asRoot) {
            ASSERT_EQ(::chown(nativeFolder.constData(), c.othersFolder ? other : me,
                              c.folderGroup ? c.folderGroup : c.othersFolder ? other : myGroup), 0);
            ASSERT_EQ(::chown(nativeFile.constData(), c.othersFile ? other : me, c.othersFile ? other : myGroup), 0);
        }
        ASSERT_EQ(::chmod(nativeFolder.constData(), c.folderMode), 0);
        ASSERT_EQ(::chmod(nativeFile.constData(), c.fileMode), 0);
        struct stat before {};
        ASSERT_EQ(::stat(nativeFile.constData(), &before), 0);

        const QByteArray out = RunInChild(me, myGroup, [&] {
            qputenv("HOME", QFile::encodeName(home));
            Settings::ResetForTesting();
            int told = 0;
            Settings::SetProblemHandler([&] { ++told; });
            QByteArrayList r;
            r << (Settings::SettingsFile() == file ? "the shared config folder's" : QFile::encodeName(Settings::SettingsFile()));
            r << Settings::GetString("planted", "-").toUtf8() + " " + Settings::GetString("updateFeedURL", "-").toUtf8();
            QCoreApplication::processEvents();
            r << QByteArray::number(told);
            r << Settings::TakeSaveFailureNotice().toUtf8();
            Settings::SetString("lastTool", "Base64");
            Settings::Save();
            Settings::WaitForSaves();
            r << Settings::LastSaveError().toUtf8();
            r << Settings::GetString("lastTool", "-").toUtf8();
            r << (Settings::SaveBeforeQuitting().isEmpty() ? "quit saved" : "quit told");
            Settings::SetProblemHandler(nullptr);
            Settings::ResetForTesting();
            return r.join('\n');
        });
        const QByteArrayList r = out.split('\n');
        ASSERT_EQ(r.size(), 7) << c.what << ": " << out.constData();
        EXPECT_EQ(r[0], "the shared config folder's") << c.what;
        EXPECT_EQ(r[5], "Base64") << c.what;
        if (c.why.isEmpty()) {
            EXPECT_EQ(r[1], "x http://127.0.0.1:9/planted-feed") << c.what;
            EXPECT_EQ(r[2] + r[3] + r[4], "0") << c.what;
            EXPECT_EQ(r[6], "quit saved") << c.what;
            const QJsonObject saved = QJsonDocument::fromJson(ReadFile(file)).object();
            EXPECT_EQ(saved.keys(), QStringList({"lastTool", "planted", "updateFeedURL"})) << c.what;
            continue;
        }
        const QString why = c.why.contains("%1") ? c.why.arg(folder) : c.why;
        EXPECT_EQ(r[1], "- -") << c.what;
        EXPECT_EQ(r[2], "1") << c.what;
        EXPECT_TRUE(QString::fromUtf8(r[3]).startsWith("Gearloft did not read its settings file " + file
                                                       + " and does not save its settings there, because " + why + ":"))
            << c.what << ": " << r[3].constData();
        EXPECT_EQ(QString::fromUtf8(r[4]), why) << c.what;
        EXPECT_EQ(r[6], "quit told") << c.what;
        EXPECT_EQ(ReadFile(file), planted) << c.what;
        struct stat after {};
        ASSERT_EQ(::stat(nativeFile.constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
        EXPECT_EQ(after.st_uid, before.st_uid) << c.what;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.what;
        ::chmod(nativeFolder.constData(), 0700);
        const auto all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
        EXPECT_EQ(QDir(folder).entryList(all), QStringList({"settings.json"})) << c.what;
        EXPECT_EQ(QDir(config).entryList(all), QStringList({"Gearloft"})) << c.what;
    }
}

// A umask of 002 gives the user's group the write bit on all the user
// makes. Where no other account is in that group (as a member, or by its
// primary group), that lets no one else in: such a folder and file are
// used as before.
TEST_F(ShellTest, SettingsOpenOnlyToTheUsersOwnGroupAreUsed)
{
    const uid_t me = ::geteuid();
    const passwd* user = ::getpwuid(me);
    const gid_t gid = user ? user->pw_gid : 0;
    const group* own = user ? ::getgrgid(gid) : nullptr;
    bool alone = own != nullptr;
    for (char** member = own ? own->gr_mem : nullptr; alone && member && *member; ++member) {
        const passwd* account = ::getpwnam(*member);
        alone = account && (account->pw_uid == me || account->pw_uid == 0);
    }
    ::setpwent();
    for (const passwd* account; alone && (account = ::getpwent());)
        alone = account->pw_gid != gid || account->pw_uid == me || account->pw_uid == 0;
    ::endpwent();
    if (!alone)
        GTEST_SKIP() << "this user has no group of its own";
    if (gid == 0 && ::access("/proc/self/gid_map", R_OK) != 0)
        GTEST_SKIP() << "without /proc, root's group cannot be told from a group a user namespace shows as gid 0";
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString cfg = root.filePath("cfg");
    const QString path = cfg + "/settings.json";
    ASSERT_EQ(::mkdir(QFile::encodeName(cfg).constData(), 0770), 0);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"favorites": "Base64"})");
    }
    for (const QString& made : {cfg, path}) {
        ASSERT_EQ(::chown(QFile::encodeName(made).constData(), ::geteuid(), gid), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(made).constData(), made == cfg ? 0770 : 0660), 0);
    }
    Settings::Store s(path);
    EXPECT_EQ(s.GetString("favorites", "none"), "Base64");
    s.SetString("lastTool", "Base64");
    s.Save();
    EXPECT_EQ(s.LastSaveError(), QString());
    EXPECT_EQ(s.TakeSaveFailureNotice(), QString());
    EXPECT_EQ(QJsonDocument::fromJson(ReadFile(path)).object().keys(), QStringList({"favorites", "lastTool"}));

    // An access list that lets another user write (the group bits are then
    // its mask) lets others in, and is named.
    struct Entry {
        quint16 tag, perm;
        quint32 id;
    };
    const Entry entries[] = {{0x01, 7, ~0u}, {0x02, 7, 4445}, {0x04, 7, ~0u}, {0x10, 7, ~0u}, {0x20, 0, ~0u}};
    QByteArray acl("\x02\0\0\0", 4);
    for (const Entry& e : entries) {
        acl.append(reinterpret_cast<const char*>(&e.tag), 2).append(reinterpret_cast<const char*>(&e.perm), 2);
        acl.append(reinterpret_cast<const char*>(&e.id), 4);
    }
    if (::setxattr(QFile::encodeName(cfg).constData(), "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0) != 0) {
        std::cout << "(no access lists here: " << std::strerror(errno) << ")\n";
        return;
    }
    Settings::Store again(path);
    again.EnsureLoaded();
    const passwd* other = ::getpwuid(4445);
    const QString named = other ? QStringLiteral("user %1 (uid 4445)").arg(QString::fromLocal8Bit(other->pw_name)) : "user with uid 4445";
    const QString notice = again.TakeSaveFailureNotice();
    EXPECT_TRUE(notice.contains("because other users may write in the folder " + cfg + " (its access list gives " + named + " rwx)"))
        << notice.toStdString();
    EXPECT_EQ(again.GetString("favorites", "none"), "none");
}

// A settings file that another user planted, open to all, in a shared sticky
// folder the settings are kept in (a settings folder pointed into /tmp): the
// folder is not this user's, so the save is refused whatever
// fs.protected_regular says, and the user's settings never go into a file
// its planter reads.
TEST_F(ShellTest, SettingsAreNotSavedIntoAFileAnotherUserPlantedInASharedStickyFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    const QString shared = root.filePath("S");
    ASSERT_EQ(::mkdir(QFile::encodeName(shared).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString path = shared + "/settings.json";
    const QByteArray planted = "{\"planted\": \"x\"}\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(planted);
    }
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);

    const QByteArray out = RunInChild(4444, 4444, [&] {
        Settings::Store s(path);
        s.EnsureLoaded();
        s.SetString("secret", "the user's");
        s.Save();
        s.WaitForSaves();
        return s.LastSaveError().isEmpty() ? QByteArray("saved") : "failed: " + s.LastSaveError().toUtf8();
    });
    EXPECT_EQ(out, "failed: the folder " + QFile::encodeName(shared) + " belongs to another user (" + UserNamed(0).toUtf8() + ")");
    EXPECT_EQ(ReadFile(path), planted);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
}
