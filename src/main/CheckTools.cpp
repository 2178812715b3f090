/*
 * Walks through a list of tools in a running window, opening and painting one at a time, and turns
 * the result into an exit code. Start fills a Walk with names and queues the first Step; each Step
 * prints one tool's outcome and queues the next until the names run out. The queued lambdas share
 * ownership of the Walk, so it lives as long as a step is pending. The result passes through
 * gExitCode, so ExitCode has to be called after the event loop returns.
 */
#include "CheckTools.h"

#include "app/MainMenuBar.h"
#include "app/MainWindow.h"
#include "app/ToolRegistry.h"
#include "toolkit/KitView.h"
#include "ui/ToolWidgets.h"

#include <QAction>
#include <QCoreApplication>
#include <QPixmap>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

namespace CheckTools {

bool Parse(const char* argument, QString& names)
{
    static constexpr char Flag[] = "--check-tools";
    // sizeof counts the terminating null, so the length is 13 characters.
    constexpr std::size_t length = sizeof Flag - 1;
    if (!argument || std::strncmp(argument, Flag, length) != 0)
        return false;
    if (argument[length] == '\0') {
        names.clear();
        return true;
    }
    // Rejects a longer flag that merely begins the same, such as --check-toolset.
    if (argument[length] != '=')
        return false;
    names = QString::fromLocal8Bit(argument + length + 1);
    return true;
}

namespace {

struct Walk {
    MainWindow* window = nullptr;
    QStringList names;
    qsizetype next = 0;
    int failed = 0;
};

// Starts as 1, so a loop that ends before the walk does counts as a failure.
int gExitCode = 1;

// The open tool's status line, as it reads right after the tool opened.
void PrintStatus(MainWindow* window)
{
    if (const auto* view = dynamic_cast<const KitView*>(window->CurrentView())) {
        if (const StatusLine* status = view->StatusLabel())
            std::printf("  status: %s\n", status->text().simplified().toLocal8Bit().constData());
    }
}

void Step(const std::shared_ptr<Walk>& walk)
{
    if (walk->next == 0 && !walk->window->CurrentToolName().isEmpty()) {
        std::printf("shown at start: %s\n", walk->window->CurrentToolName().toLocal8Bit().constData());
        PrintStatus(walk->window);
    }
    if (walk->next >= walk->names.size()) {
        std::printf("tools opened: %lld of %lld\n", static_cast<long long>(walk->names.size() - walk->failed),
                    static_cast<long long>(walk->names.size()));
        std::fflush(stdout);
        // An empty list fails too: "," splits into no names, prints 0 of 0 and yields 1.
        gExitCode = walk->failed == 0 && !walk->names.isEmpty() ? 0 : 1;
        // Ended as the user ends it: File > Exit.
        if (QAction* exit = MainMenuBar::Instance().Item(QStringLiteral("FileQuit")))
            exit->trigger();
        else
            QCoreApplication::exit(gExitCode);
        return;
    }
    const QString name = walk->names.at(walk->next++);
    std::printf("opening %s\n", name.toLocal8Bit().constData());
    // Flushed before the tool opens, so that the output names the tool if opening it ends the
    // program.
    std::fflush(stdout);
    walk->window->ShowTool(name, QString());
    // Painted as shown: the tool list, the header and the tool's view.
    const QPixmap shown = walk->window->grab();
    const bool opened = walk->window->CurrentToolName().compare(name, Qt::CaseInsensitive) == 0 && !shown.isNull();
    walk->failed += opened ? 0 : 1;
    std::printf("tool %s: %s\n", name.toLocal8Bit().constData(), opened ? "opened" : "NOT OPENED");
    PrintStatus(walk->window);
    std::fflush(stdout);
    // The next one after the events this one raised.
    QTimer::singleShot(0, walk->window, [walk] { Step(walk); });
}

} // namespace

int ExitCode(int ran)
{
    // A nonzero result of the loop itself takes precedence.
    return ran != 0 ? ran : gExitCode;
}

void Start(MainWindow* window, const QString& names)
{
    auto walk = std::make_shared<Walk>();
    walk->window = window;
    if (names.trimmed().isEmpty()) {
        for (const ITool* tool : ToolRegistry::All())
            walk->names.append(tool->ToolName());
    } else {
        for (const QString& name : names.split(QLatin1Char(','), Qt::SkipEmptyParts))
            walk->names.append(name.trimmed());
    }
    QTimer::singleShot(0, window, [walk] { Step(walk); });
}

} // namespace CheckTools
