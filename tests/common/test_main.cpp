// Test entry point: a Qt application object, a fixed locale and test-mode
// standard paths, so no test ever touches the user's real settings.
#include "common/ProgramArguments.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>

#ifdef GEARLOFT_TEST_GUI
#include <QApplication>
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // A listing (how ctest finds the tests) needs no application object: it
    // starts no platform, whatever QT_QPA_PLATFORM says, and does little work.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    // Each test process gets its own home, so tests running in parallel never
    // share a settings folder (and never touch the user's real one).
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/gearloft-test-XXXXXX"));
    if (home.isValid()) {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
        qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toUtf8());
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // As the program makes it: the web engine's switches go there.
    Gearloft::ProgramArguments arguments(argc, argv);
#ifdef GEARLOFT_TEST_GUI
    QApplication app(arguments.Count(), arguments.Values());
#else
    QCoreApplication app(arguments.Count(), arguments.Values());
#endif
    app.setOrganizationName(QStringLiteral("GearloftTests"));
    app.setApplicationName(QStringLiteral("GearloftTests"));
    return RUN_ALL_TESTS();
}
