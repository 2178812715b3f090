#pragma once
// Modal dialogs and opening addresses in the browser go through one
// replaceable service, so tests run headless without blocking.
#include <QColor>
#include <QString>
#include <QUrl>

class QWidget;

class DialogService {
public:
    virtual ~DialogService() = default;
    // Simple modal message box with one OK button.
    virtual void ShowMessage(const QString& message, const QString& explanation = {});
    // Returns the chosen file, or an empty text when cancelled.
    virtual QString GetOpenFileName(QWidget* parent);
    virtual QString GetSaveFileName(QWidget* parent, const QString& suggestedName);
    // Returns an invalid colour when cancelled.
    virtual QColor PickColor(QWidget* parent, const QColor& initial);
    // Opens an address with the desktop's application for it; false, with
    // the reason in `error` (or on the program's error output), where none
    // could be started.
    virtual bool OpenUrl(const QUrl& url, QString* error = nullptr);
};

namespace Dialogs {
DialogService& Service();
// Replaces the service (tests); nullptr restores the real one. Not owned.
void SetService(DialogService* service);
} // namespace Dialogs
