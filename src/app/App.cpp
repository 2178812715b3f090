#include "app/App.h"
#include "app/AboutHooks.h"
#include "app/Dialogs.h"
#include "app/Favorites.h"
#include "app/MainMenuBar.h"
#include "app/MainWindow.h"
#include "app/Settings.h"
#include "app/ToolRegistry.h"
#include "app/Tray.h"
#include "common/Exceptions.h"
#include "common/Ticks.h"
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QThread>
#include <algorithm>
#include <memory>
#include <typeinfo>
#include <utility>

namespace {
App* gApp = nullptr;

// Each said once: a settings file that could not be read was kept aside
// (where), a save of the settings failed (why), and a save went ahead
// without a lock.
void ReportSettingsProblems()
{
    const QString kept = Settings::TakeRecoveryNotice();
    if (!kept.isEmpty())
        Dialogs::Service().ShowMessage(QStringLiteral("Gearloft could not read its settings."), kept);
    const QString failed = Settings::TakeSaveFailureNotice();
    if (!failed.isEmpty())
        Dialogs::Service().ShowMessage(QStringLiteral("Gearloft could not save its settings."), failed);
    const QString unlocked = Settings::TakeUnlockedNotice();
    if (!unlocked.isEmpty())
        Dialogs::Service().ShowMessage(QStringLiteral("Gearloft saved its settings without a lock."), unlocked);
}
} // namespace

ToolMenuItem::ToolMenuItem(const QString& caption, const QString& tag, QObject* parent) : QAction(caption, parent)
{
    setData(tag);
    setCheckable(true);
    MainMenuBar::SetAutoEnable(this, false);
    setEnabled(true);
    connect(this, &QAction::triggered, this, [this] {
        if (App* app = App::Instance())
            app->ActivateTool(Tag());
    });
}

App::App()
{
    gApp = this;
    SetRunning(this);
    if (MainWindow* window = MainWindow::Existing())
        window->SetAppServices(this);
}

App::~App()
{
    // A judgement still running reads the tools, which outlive this object;
    // wait for it rather than leave a running thread behind.
    for (QThread* worker : std::as_const(mDetectThreads)) {
        worker->disconnect(this);
        worker->wait();
        delete worker;
        QGuiApplication::restoreOverrideCursor();
    }
    if (gApp == this)
        gApp = nullptr;
    if (Running() == this)
        SetRunning(nullptr);
    if (MainWindow* window = MainWindow::Existing(); window && window->AppServices() == this)
        window->SetAppServices(nullptr);
    Settings::SetProblemHandler(nullptr);
}

App* App::Instance()
{
    return gApp;
}

void App::Event_Opening()
{
    QMenu* file = MainMenuBar::Instance().FileMenu();
    const auto actions = file->actions();
    QAction* sep = new QAction(file);
    sep->setSeparator(true);
    file->insertAction(actions.size() > 1 ? actions.at(1) : nullptr, sep);

    mTray = std::make_unique<TrayController>(this);
    mTray->Install();
    RebuildToolsMenu();
    // Settings problems found so far are told now, later ones when they happen.
    Settings::SetProblemHandler(ReportSettingsProblems);
    ReportSettingsProblems();
    if (AboutHooks::Current().CheckAtLaunch)
        AboutHooks::Current().CheckAtLaunch();
}

void App::Event_Closing()
{
    // The last save reaches the disk before the program ends. When it fails
    // the changes since the last good save are gone: the user hears of it
    // before that, even when a failure was told earlier in this run.
    const QString failed = Settings::SaveBeforeQuitting();
    ReportSettingsProblems();
    if (!failed.isEmpty())
        Dialogs::Service().ShowMessage(QStringLiteral("Gearloft could not save its settings."), failed);
    if (mTray)
        mTray->Remove();
}

bool App::Event_UnhandledException(const QString& className, const QString& message)
{
    if (mReportingError || mQuietUntilTicks > double(Ticks::Now()))
        return true;
    mReportingError = true;
    const QString explanation = QStringLiteral("Something unexpected happened, so the last action may not have finished. Gearloft will keep running.")
                                + QStringLiteral("\n\n") + className + QStringLiteral(": ") + message;
    Dialogs::Service().ShowMessage(QStringLiteral("Gearloft ran into a problem."), explanation);
    mReportingError = false;
    mQuietUntilTicks = double(Ticks::Now()) + 180;
    return true;
}

void App::PasteAndDetect()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) {
        Dialogs::Service().ShowMessage(QStringLiteral("There is no text on the clipboard."));
        emit PasteAndDetectFinished();
        return;
    }
    const QString text = data->text();
    // A judgement still running is for an older clipboard: its answer is dropped.
    ++mDetectGeneration;
    if (text.size() <= DetectOnWorkerChars) {
        mWaitingText = QString();
        ShowDetected(ToolRegistry::DetectBest(ToolRegistry::All(), text), text);
        return;
    }
    // One judgement at a time, so memory stays at one text's: a newer huge
    // text waits for the running one and replaces any that waited before it.
    mWaitingText = text;
    if (mDetectThreads.isEmpty())
        StartDetecting();
}

void App::StartDetecting()
{
    // Every tool reads the whole text, which takes seconds for tens of
    // megabytes: a worker judges it, one tool after the other (so memory
    // stays at one tool's need), and the answer comes back queued to this
    // object on the UI thread. The tools' Detect functions only read the
    // text they are given.
    const QString text = std::exchange(mWaitingText, QString());
    const quint64 generation = mDetectGeneration;
    const ToolRegistry::ToolList tools = ToolRegistry::All();
    auto winner = std::make_shared<ITool*>(nullptr);
    QThread* worker = QThread::create([tools, text, winner] { *winner = ToolRegistry::DetectBest(tools, text); });
    // The busy cursor says the command is under way until the last judgement ends.
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    mDetectThreads.append(worker);
    connect(worker, &QThread::finished, this, [this, worker, winner, text, generation] {
        mDetectThreads.removeOne(worker);
        worker->deleteLater();
        QGuiApplication::restoreOverrideCursor();
        if (generation == mDetectGeneration)
            ShowDetected(*winner, text);
        else if (!mWaitingText.isNull())
            StartDetecting();
    });
    worker->start();
}

void App::ShowDetected(ITool* winner, const QString& text)
{
    if (!winner) {
        Dialogs::Service().ShowMessage(QStringLiteral("Gearloft could not tell which tool this text is for."));
        emit PasteAndDetectFinished();
        return;
    }
    MainWindow* window = MainWindow::Instance();
    window->show();
    window->ShowTool(winner->ToolName(), text);
    if (mTray)
        mTray->ActivateApp();
    emit PasteAndDetectFinished();
}

void App::ActivateTool(const QString& name)
{
    MainWindow* window = MainWindow::Instance();
    window->show();
    if (!name.isEmpty())
        window->ShowTool(name, QString());
    if (mTray)
        mTray->ActivateApp();
}

void App::RebuildToolsMenu()
{
    QMenu* tools = MainMenuBar::Instance().ToolsMenu();
    for (qint64 i = 0; i < mToolsMenuTopItems; ++i) {
        const auto actions = tools->actions();
        if (actions.isEmpty())
            break;
        QAction* first = actions.first();
        tools->removeAction(first);
        first->deleteLater();
    }
    mToolsMenuTopItems = 0;

    const QStringList names = Favorites::SortedNames();
    auto insertAt = [tools](qint64 index, QAction* action) {
        const auto actions = tools->actions();
        tools->insertAction(index < actions.size() ? actions.at(int(index)) : nullptr, action);
    };
    if (!names.isEmpty()) {
        for (int k = 0; k < names.size(); ++k)
            insertAt(k, new ToolMenuItem(names[k], names[k], tools));
        mToolsMenuTopItems = names.size();
    } else {
        auto* none = new QAction(QStringLiteral("No favorites yet"), tools);
        MainMenuBar::SetAutoEnable(none, false);
        none->setEnabled(false);
        insertAt(0, none);
        mToolsMenuTopItems = 1;
    }
    auto* sep = new QAction(tools);
    sep->setSeparator(true);
    insertAt(mToolsMenuTopItems, sep);
    mToolsMenuTopItems += 1;

    QMenu* all = MainMenuBar::Instance().ToolsAllMenu();
    if (all->actions().isEmpty()) {
        QString previous;
        for (ITool* tool : ToolRegistry::All()) {
            if (QString::compare(tool->Category(), previous, Qt::CaseInsensitive) != 0) {
                if (!previous.isEmpty())
                    all->addSeparator();
                auto* header = new QAction(tool->Category().toUpper(), all);
                MainMenuBar::SetAutoEnable(header, false);
                header->setEnabled(false);
                all->addAction(header);
                previous = tool->Category();
            }
            all->addAction(new ToolMenuItem(tool->ToolName(), tool->ToolName(), all));
        }
    }
    RefreshToolsMenuChecks();
}

void App::RefreshToolsMenuChecks()
{
    MainWindow* window = MainWindow::Instance();
    const QString name = window ? window->CurrentToolName() : QString();
    QMenu* tools = MainMenuBar::Instance().ToolsMenu();
    for (int i = 0; i < tools->actions().size(); ++i)
        SetCheck(tools->actions().at(i), name);
    QMenu* all = MainMenuBar::Instance().ToolsAllMenu();
    for (int i = 0; i < all->actions().size(); ++i)
        SetCheck(all->actions().at(i), name);
}

void App::FavoritesChanged()
{
    if (mTray)
        mTray->Rebuild();
    RebuildToolsMenu();
}

void App::SetCheck(QAction* item, const QString& name)
{
    if (auto* tool = qobject_cast<ToolMenuItem*>(item))
        tool->setChecked(tool->Tag() == name);
}

bool App::_EditPasteAndDetect_Action()
{
    PasteAndDetect();
    return true;
}

bool App::MenuAction(const QString& itemName)
{
    if (itemName == QLatin1String("EditPasteAndDetect"))
        return _EditPasteAndDetect_Action();
    return false;
}

bool App::MenuItemEnabled(const QString& itemName)
{
    return itemName == QLatin1String("EditPasteAndDetect");
}

GearloftApplication::GearloftApplication(int& argc, char** argv) : QApplication(argc, argv)
{
}

bool GearloftApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        if (App* app = App::Instance())
            return app->Event_UnhandledException(Gearloft::ExceptionClassName(e), Gearloft::ExceptionMessage(e));
    } catch (...) {
        if (App* app = App::Instance())
            return app->Event_UnhandledException(QStringLiteral("RuntimeException"), QString());
    }
    return false;
}
