#include "app/App.h"
#include "ui/Appearance.h"
#include "app/MainMenuBar.h"
#include "app/MainWindow.h"
#include "CheckTools.h"
#include "common/FileIO.h"
#include "common/Memory.h"
#include "common/ProgramArguments.h"
#include "common/StartEnvironment.h"
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include "app/Tray.h"
#include "editor/core/CodeEditors.h"
#include "tools/catalog/ToolCatalog.h"
#include "tools/text/RegExpRun.h"
#include "tools/preview/ui/PageEngine.h"
#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#ifdef GEARLOFT_HAS_ABOUT
#include "about/AboutSubsystem.h"
#endif

namespace {

// gearloft --check-search-program: which search program the RegExp Tester
// runs, and one search through it (for an installed copy); 0 if it answered.
int CheckSearchProgram(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const auto r = RegExpRun::Run(QStringLiteral("(b)"), QStringLiteral("<\\1>"), QStringLiteral("abcabc"), {});
    const bool answered = !r.isError && r.replaced == QStringLiteral("a<b>ca<b>c");
    std::printf("search program: %s\nsearch of (b) over abcabc: %s\n",
                RegExpRun::SearchProgramPath().toLocal8Bit().constData(), r.status.toLocal8Bit().constData());
    return answered ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything else: before a thread starts or a large block is made.
    Gearloft::TuneAllocator();
    // What children are given, before any library can add to it.
    Gearloft::KeepStartEnvironment();
    if (argc == 2 && std::strcmp(argv[1], "--check-search-program") == 0)
        return CheckSearchProgram(argc, argv);
    // Under a file size limit a save past it fails and is reported; the
    // signal would end the program and lose the text open in every tool.
    Gearloft::KeepRunningPastTheFileSizeLimit();
    // gearloft --check-tools: the window opens each tool, then quits.
    QString checkTools;
    const bool checkingTools = argc == 2 && CheckTools::Parse(argv[1], checkTools);
    if (checkingTools)
        argc = 1;
    // Kept with room for the web engine's switches, which go there rather
    // than into the environment every child inherits.
    Gearloft::ProgramArguments arguments(argc, argv);
    GearloftApplication application(arguments.Count(), arguments.Values());
    application.setApplicationName(QStringLiteral("Gearloft"));
    application.setApplicationVersion(QStringLiteral(GEARLOFT_VERSION));
    ToolCatalog::Install();
    // The UI font the layouts were measured with, when installed.
    Appearance::UseUiFontAndStyle();
    // Code editors take the theme of the new appearance when the desktop switches.
    Appearance::OnApplicationPaletteChange([] { CodeEditors::CheckAppearance(); });
    // GEARLOFT_APPEARANCE=dark runs with a dark palette, as on a dark desktop.
    if (qEnvironmentVariable("GEARLOFT_APPEARANCE").compare(QLatin1String("dark"), Qt::CaseInsensitive) == 0)
        Appearance::UseDarkPalette();
    QPixmap icon;
    icon.loadFromData(QByteArray::fromBase64(TrayController::IconBase64()), "PNG");
    application.setWindowIcon(QIcon(icon));

    App app;
    MainMenuBar::Instance();
#ifdef GEARLOFT_HAS_ABOUT
    AboutSubsystem::Install();
#endif

    MainWindow* window = MainWindow::Instance();
    window->show();
    app.Event_Opening();
    // The web engine's check starts once the window is up, so that its
    // verdict is often there when the first preview opens; nothing waits
    // for it.
    QTimer::singleShot(0, window, [] { PageEngine::StartCheck(); });
    if (checkingTools)
        CheckTools::Start(window, checkTools);
    // With a tray icon the program keeps running after its window closes.
    application.setQuitOnLastWindowClosed(!(app.Tray() && app.Tray()->IsInstalled()));
    QObject::connect(&application, &QApplication::aboutToQuit, &app, [&app] { app.Event_Closing(); });
    const int ran = application.exec();
    return checkingTools ? CheckTools::ExitCode(ran) : ran;
}
