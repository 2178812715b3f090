// Starts as the program does (its arguments kept, with room for the web
// engine's switches), opens HTML Preview and says what became of it on its
// output: "kept <value>" for the engine's variable in the start environment
// (what children get), then "shown" once a page is shown, or "status <text>"
// with the status line where the engine cannot start.
#include "common/ProgramArguments.h"
#include "common/StartEnvironment.h"
#include "tools/preview/ui/HtmlPreviewTool.h"
#include "tools/preview/ui/HtmlPreviewUI.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    Gearloft::KeepStartEnvironment();
    for (char* const* e = Gearloft::StartEnvironment(); *e; ++e) {
        static const char name[] = "QTWEBENGINE_CHROMIUM_FLAGS=";
        if (std::strncmp(*e, name, sizeof name - 1) == 0)
            std::printf("kept %s\n", *e + sizeof name - 1);
    }
    // Settings go to a home of its own.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/gearloft-test-XXXXXX"));
    if (home.isValid()) {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
        qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toUtf8());
    }
    QStandardPaths::setTestModeEnabled(true);
    Gearloft::ProgramArguments arguments(argc, argv);
    QApplication application(arguments.Count(), arguments.Values());

    HtmlPreviewTool tool;
    std::unique_ptr<HtmlPreviewUI> view(dynamic_cast<HtmlPreviewUI*>(tool.CreateView()));
    if (!view) {
        std::printf("no view\n");
        return 2;
    }
    QObject::connect(view.get(), &HtmlPreviewUI::PageShown, &application, &QCoreApplication::quit);
    view->resize(744, 716);
    view->show();
    view->Open();
    // The engine's verdict comes as an event.
    if (view->EngineWaiting()) {
        QObject::connect(view.get(), &HtmlPreviewUI::EngineDecided, &application, &QCoreApplication::quit);
        application.exec();
    }
    if (!view->EngineProblem().isEmpty()) {
        std::printf("status %s\n", view->StatusLabel()->text().toLocal8Bit().constData());
        return 3;
    }
    application.exec();
    std::printf("shown\n");
    return 0;
}
