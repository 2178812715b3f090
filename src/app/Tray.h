#pragma once
// The tray icon and its menu. Skipped quietly where the desktop has no tray.
#include "app/AppServices.h"
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

class TrayController : public QObject {
    Q_OBJECT
public:
    // Menu choices go to `services`, the running application by default.
    explicit TrayController(IAppServices* services = IAppServices::Running());
    ~TrayController() override;

    QMenu* RootMenu() const { return mRootMenu.get(); }
    bool IsInstalled() const { return mTrayIcon != nullptr; }

    void Install();
    void Rebuild();
    void Remove();
    // Carries out a menu choice unless it repeats the last one within 0.3 s.
    void Choose(const QString& tag);
    void ActivateApp() {}

    // The built-in 32 x 32 PNG, as Base64 text.
    static const char* IconBase64();

private:
    std::unique_ptr<QMenu> MakeMenu();
    QAction* NewItem(QMenu* menu, const QString& caption, const QString& tag);

    IAppServices* mServices = nullptr;
    std::unique_ptr<QMenu> mRootMenu;
    QSystemTrayIcon* mTrayIcon = nullptr;
    QString mLastTag;
    qint64 mLastTicks = 0;
    bool mHasChosen = false;
};
