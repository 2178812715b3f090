// Test entry point: a Qt application object, a fixed locale and test-mode
// standard paths, so no test ever touches the user's real settings.
#include <QCoreApplication>
#include <QLocale>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <cstdlib>

#ifdef GEARLOFT_TEST_GUI
#include <QApplication>
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
#ifdef GEARLOFT_TEST_GUI
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    app.setOrganizationName(QStringLiteral("GearloftTests"));
    app.setApplicationName(QStringLiteral("GearloftTests"));
    return RUN_ALL_TESTS();
}
