#pragma once
// The application object: version data, the tray, Paste and Detect, tool
// activation, the Tools menu and the unhandled-exception report.
#include "app/AppServices.h"
#include <QAction>
#include <QApplication>
#include <QObject>
#include <QString>
#include <exception>
#include <QList>
#include <memory>

class TrayController;
class QThread;
class ITool;
class QMenu;

// A Tools-menu item that opens the tool named by its tag.
class ToolMenuItem : public QAction {
    Q_OBJECT
public:
    ToolMenuItem(const QString& caption, const QString& tag, QObject* parent = nullptr);
    QString Tag() const { return data().toString(); }
};

class App : public QObject, public IAppServices {
    Q_OBJECT
public:
    App();
    ~App() override;
    static App* Instance();

    // The version comes from the build (CMake's project version).
    static constexpr int MajorVersion = GEARLOFT_VERSION_MAJOR;
    static constexpr int MinorVersion = GEARLOFT_VERSION_MINOR;
    static constexpr int BugVersion = GEARLOFT_VERSION_PATCH;
    static constexpr int NonReleaseVersion = GEARLOFT_BUILD;
    static QString ShortVersion() { return QStringLiteral(GEARLOFT_VERSION); }
    static QString Description() { return QStringLiteral("Gearloft - Developer tools in one box"); }

    void Event_Opening();
    void Event_Closing();
    bool Event_UnhandledException(const QString& className, const QString& message);

    // Hands the clipboard's text to the tool that claims it most. Texts of
    // more than DetectOnWorkerChars are judged on a worker thread, so a
    // huge clipboard never stalls the window; the tool opens when the
    // judging is done (PasteAndDetectFinished), and a newer Paste and Detect
    // replaces one still being judged.
    void PasteAndDetect() override;
    static constexpr qsizetype DetectOnWorkerChars = 256 * 1024;
    bool IsDetecting() const { return !mDetectThreads.isEmpty(); }
    void ActivateTool(const QString& name) override;
    void RebuildToolsMenu();
    void RefreshToolsMenuChecks() override;
    void FavoritesChanged() override;
    static void SetCheck(QAction* item, const QString& name);

    TrayController* Tray() const { return mTray.get(); }
    qint64 ToolsMenuTopItems() const { return mToolsMenuTopItems; }

    bool MenuAction(const QString& itemName) override;
    bool MenuItemEnabled(const QString& itemName) override;

signals:
    // Paste and Detect is done: the text went to its tool, or a message said
    // why not.
    void PasteAndDetectFinished();

private:
    bool _EditPasteAndDetect_Action();
    void ShowDetected(ITool* winner, const QString& text);
    void StartDetecting();

    QList<QThread*> mDetectThreads;
    quint64 mDetectGeneration = 0;
    QString mWaitingText; // a huge text waiting for the running judgement; null when none

    std::unique_ptr<TrayController> mTray;
    double mQuietUntilTicks = 0;
    bool mReportingError = false;
    qint64 mToolsMenuTopItems = 0;
};

// The application class: routes exceptions that escape an event handler to
// App::Event_UnhandledException, so the program keeps running.
class GearloftApplication : public QApplication {
public:
    GearloftApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
